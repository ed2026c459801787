#pragma once
// QVSelector: a grid of labelled options keeping one selected. Its value is
// the selected index plus the lower bound of a value range. Options run down
// each column first unless horizontal-first; the pointer, drags and the arrow
// keys choose them, and every change is a Changed event that may be marked
// in progress while a pointer interaction goes on.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/range.h"
#include "ui/core/widget.h"
#include "ui/style/css_node.h"

namespace qv {

class Font;
class ImageFragmentTable;
class StyleContext;
namespace css {
struct ComputedStyle;
}

// A style-only element of type "QVSelectorOption" placed as a child of its
// selector: styled by the selector's style context for a state word, with
// no widget of its own. Holds a reference on the context while set up.
class SelectorOptionStyle {
public:
    SelectorOptionStyle() = default;
    ~SelectorOptionStyle() { release(); }
    SelectorOptionStyle(const SelectorOptionStyle&) = delete;
    SelectorOptionStyle& operator=(const SelectorOptionStyle&) = delete;

    // Binds to the owner's style context with the class (none when empty);
    // false while the owner has none.
    bool setUp(QVWidget& owner, const char* className);
    bool ready() const { return context_ != nullptr; }
    StyleContext* context() const { return context_; }
    // The image table of the element's styles (null before styling).
    ImageFragmentTable* images() const;
    // The computed style for a state word (0x4000 hovered); null when none.
    const css::ComputedStyle* styleFor(uint32_t state);
    // Gives the cached style back and drops the context.
    void release();

private:
    CssNode node_;
    StyleContext* context_ = nullptr;
};

// The option grid of a count and a column setting.
struct SelectorGrid {
    int32_t count = 0, columns = 1, rows = 0;
    bool horizontalFirst = false;
    SelectorGrid(int32_t count, int32_t columnSetting, bool horizontalFirst);
    int32_t columnOf(int32_t i) const { return horizontalFirst ? i % columns : i / rows; }
    int32_t rowOf(int32_t i) const { return horizontalFirst ? i / columns : i % rows; }
    int32_t indexAt(int32_t column, int32_t row) const {
        return horizontalFirst ? row * columns + column : column * rows + row;
    }
};

class QVSelector : public QVWidget {
    QVOBJECT(QVSelector, QVWidget)

public:
    QVSelector();
    ~QVSelector() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onHoverChanged(bool hovered, bool byTouch) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* node) override;
    void setValueDouble(double x) override;
    double getValueDouble() const override;
    uint32_t getValueType(QVID) const override { return 2; }

    void setOptions(const char* const* labels, int32_t count);
    void setOptionImages(const char* const* names, int32_t count);
    int32_t optionCount() const { return int32_t(options_.size()); }
    const jx::ImmutableString& optionImage(int32_t i) const;
    void setColumns(int32_t n);
    int32_t getColumns() const { return columns_; }
    void setHorizontalFirst(bool on);
    bool getHorizontalFirst() const { return horizontalFirst_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setAllowNoSelection(bool on) { allowNoSelection_ = on; }
    bool getAllowNoSelection() const { return allowNoSelection_; }
    void setChangeOnHover(bool on) { changeOnHover_ = on; }
    bool getChangeOnHover() const { return changeOnHover_; }
    void setPointerPending(bool on) { pointerPending_ = on; }
    bool getPointerPending() const { return pointerPending_; }
    void setPreviousSelected(int32_t i);
    int32_t getPreviousSelected() const { return previousSelected_; }
    void setRange(const jx::RangeD& range) { minimum_ = range.min, maximum_ = range.max; }
    jx::RangeD getRange() const { return {minimum_, maximum_}; }
    void selectIndex(int32_t index, bool pending);
    void setSelectedIndex(int32_t i) { setValueDouble(double(i) + minimum_); }
    int32_t getSelectedIndex() const { return selectedIndex_; }
    int32_t getHoveredIndex() const { return hoveredIndex_; }
    // The option under a point in selector coordinates; -1 for none.
    int32_t optionAt(WidgetPoint p) const;
    // One cell along a row (dx) or a column (dy), wrapping over the grid.
    void moveSelection(int32_t dx, int32_t dy);
    SelectorGrid grid() const { return {optionCount(), columns_, horizontalFirst_}; }
    // The cell's rectangle in selector coordinates (before its 2-pixel inset).
    jx::Rect cellRect(int32_t index) const;
    // The label size: the "font-size" setting, else the largest size at
    // which the widest label fits its cell, within 5..22.
    void fitFontSize();
    float getOptionFontSize() const { return optionFontSize_; }
    // Draws a named image fitted and centred into a rectangle through the
    // widget's style context's image table; false when nothing was drawn.
    static bool drawOptionImage(QVWidget& widget, DrawList& list, const jx::ImmutableString& name,
                                const jx::Rect& r, uint32_t tint, int32_t dpi);
    // The style-only option elements: plain, "selected" and "previous".
    SelectorOptionStyle& optionStyle(int32_t which) { return optionStyles_[which]; }

private:
    bool onPointer(WidgetEvent& event);
    int32_t gridInset() const;
    // The widget's font at a pixel size (one reference for the caller).
    Font* labelFont(float size);
    void paintOption(DrawList& painter, int32_t index, uint32_t baseColour, Font* font);

    std::vector<jx::ImmutableString> options_;
    std::vector<jx::ImmutableString> optionImages_;
    double minimum_ = 0.0, maximum_ = 1.0;
    int32_t columns_ = 1;
    int32_t selectedIndex_ = -1, hoveredIndex_ = -1, previousSelected_ = -1;
    float fontSize_ = 0.0f;
    float optionFontSize_ = 12.0f;
    SelectorOptionStyle optionStyles_[3];
    bool horizontalFirst_ = false, allowNoSelection_ = false, changeOnHover_ = false, pointerPending_ = false;
};

PropertyTable* selectorPropertyTable();
// The widget's resolved font at a pixel size (one reference for the caller);
// null without a font registry.
Font* widgetFontAtSize(QVWidget& widget, float size);

} // namespace qv
