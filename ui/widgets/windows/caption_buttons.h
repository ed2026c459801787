#pragma once
// Caption buttons for a platform window whose caption the program draws
// itself: QVWindowButton draws its glyph (close, minimize, maximize or
// restore) as one stroked path and acts on the platform window of the
// viewport it is shown in; QVWindowButtons is their row (minimize,
// maximize, close), shown only when that platform window has the program's
// own frame.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/widgets/button.h"

namespace qv {

struct Viewport;

class QVWindowButton : public QVButton {
    QVOBJECT(QVWindowButton, QVButton)

public:
    enum Kind : uint8_t { kClose = 0, kMinimize = 1, kMaximize = 2 };

    explicit QVWindowButton(uint8_t kind = kClose);
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Half the font size (at least 4); 8 design pixels without a font.
    int32_t glyphSize();
    uint8_t getKind() const { return kind_; }
    bool showsRestore() const { return restoreLook_ != 0; }

private:
    Viewport* viewport() const;
    uint8_t kind_;
    uint8_t restoreLook_ = 0;
};

class QVWindowButtons : public QVBoxLayout {
    QVOBJECT(QVWindowButtons, QVBoxLayout)

public:
    QVWindowButtons();
    ~QVWindowButtons() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    // Whether the row's viewport has a platform window with the program's own frame.
    bool wantsClientCaptions() const;

    QVWindowButton buttons[3]{QVWindowButton(QVWindowButton::kClose),
                              QVWindowButton(QVWindowButton::kMinimize),
                              QVWindowButton(QVWindowButton::kMaximize)};
};

} // namespace qv
