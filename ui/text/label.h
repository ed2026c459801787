#pragma once
// QVLabel: the framework's single-line text widget, embedded by buttons,
// check boxes, window titles and readouts. Its text state is a LabelText;
// the label resolves its font from the widget's font description, sizes
// itself to the measured text, shows an ellipsis (or a tooltip) when the
// text does not fit, and draws horizontally or rotated.
#include <cstdint>

#include "ui/core/widget.h"
#include "ui/text/label_text.h"

namespace qv {

class QVLabel : public QVWidget {
    QVOBJECT(QVLabel, QVWidget)

public:
    QVLabel() = default;

    PropertyTable* getProperties() override;
    // Style sheets select labels as "QVLabel".
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onInflate(const ResourceNode* info) override;

    void setLetterSpacing(float spacing) override;
    void setWordSpacing(float spacing) override;
    void setLineHeight(float height) override;
    void setTextTransform(uint8_t transform, uint16_t faceHandle) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onFontChanged() override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    void setText(const jx::ImmutableString& text) override;
    jx::ImmutableString getText() const override { return label.text; }
    void setTextAlign(int32_t align) override { label.textAlign = align; }
    int32_t getTextAlign() const override { return label.textAlign; }
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setTextDirection(int32_t direction);
    int32_t getTextDirection() const { return label.textDirection; }
    void setTextVertFit(int32_t fit);
    int32_t getTextVertFit() const { return label.textVertFit; }
    void setEllipsisMode(uint8_t mode);
    uint8_t getEllipsisMode() const { return label.ellipsisMode; }
    void setSqueezable(bool on);
    bool getSqueezable() const { return squeezable; }
    void setTextAlignToParent(bool on);
    bool getTextAlignToParent() const { return textAlignToParent; }
    void setHitOnlyText(bool on) { hitOnlyText = on; }
    bool getHitOnlyText() const { return hitOnlyText; }
    void setStartAtNewline(bool on);
    bool getStartAtNewline() const { return label.startAtNewline; }
    void setOverflowTooltip(bool on) { overflowTooltip = on; }
    bool getOverflowTooltip() const { return overflowTooltip; }

    // Resolves the font and the render mode of the widget's viewport DPI.
    void ensureFont();
    // Whether x lies on the drawn text (false for empty text).
    bool isPointOnText(int32_t x, int32_t y);
    // The content rectangle is at least as wide as the text.
    bool contentExceedsSize() const { return getContentRect().width >= label.cachedWidth; }
    // The text's origin in the content rectangle, after a layout.
    void textOrigin(int32_t& x, int32_t& y);

    LabelText label;
    int32_t currentDefaultAlign = 1;
    int32_t defaultAlign = 1;
    bool squeezable = false;
    bool textAlignToParent = false;
    bool hitOnlyText = true;
    bool fontResolved = false;
    bool overflowTooltip = true;

private:
    void fullRelayout() { invalidateLayout(3, true); }
    void setSpacing(float& field, float spacing);
    jx::Rect alignmentRect() const;
};

// QVLabel's class table: the widget base properties, then the label's eight.
PropertyTable* labelPropertyTable();

// Registers the text library's widget types ("QVLabel", value type 1) with
// a widget factory registry; runs once per registry.
class WidgetFactoryRegistry;
void registerTextWidgetClasses(WidgetFactoryRegistry& registry);

} // namespace qv
