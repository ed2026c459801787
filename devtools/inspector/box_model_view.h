#pragma once
// CSSBoxModelView: the selected widget's margin, border, padding and
// content drawn as nested rings with their numbers in design pixels, and
// under them two lines: the border-box size with the preferred-size
// dependency, and the layout constraints (minimum, preferred, maximum).
// The numbers are taken once per setWidget. Resource text creates it by
// its type name "CSSBoxModelView".
#include <cstdint>
#include <string>

#include "base/rect.h"
#include "ui/core/widget.h"

namespace qv {

class Font;
class WidgetFactoryRegistry;

// "{} / {} / {}" of minimum, preferred and maximum; a maximum of 10000 or
// more is written "-".
std::string formatRangeTriple(int32_t minimum, int32_t preferred, int32_t maximum);

class CSSBoxModelView : public QVWidget {
    QVOBJECT(CSSBoxModelView, QVWidget)

public:
    static constexpr int32_t kUnbounded = 10000;

    CSSBoxModelView();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setWidget(QVWidget* widget);
    // The font of the ring texts, 10 design pixels at the view's DPI.
    Font* labelFont();

    struct Measures {
        float ringWidth = 0, ringHeight = 0;
        float contentWidth = 0, contentHeight = 0;
        float totalWidth = 0, totalHeight = 0;
    };
    Measures measure();
    // The two text lines under the drawing.
    std::string sizeLine() const;
    std::string constraintLine() const;

    jx::EdgeInset margins, borders, paddings;
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t boxWidth = 0, boxHeight = 0;
    int32_t widthRange[3] = {0, 0, kUnbounded}, heightRange[3] = {0, 0, kUnbounded};
    int32_t dependency = 0;
    bool hasWidget = false;

private:
    Font* font_ = nullptr;
    int32_t fontSize_ = 0;
};

// The start-up batch of the developer tools' widget types for resource
// text: "CSSBoxModelView" and the log view's "QVLogWidget".
void registerDeveloperToolWidgets(WidgetFactoryRegistry& registry);

} // namespace qv
