#pragma once
// QVValueChip: a compact text-only value control, an optional label and the
// current value's text. Clicks step it (Shift backwards), drags and the
// wheel move it, a double click restores the default, and a chip built
// from items opens a menu (ValueChipMenu) of every step that previews the
// value while the keyboard moves through it. A chip can instead hold a
// content widget right of its label; it then only lays the two out.
//
// Colours and lengths, custom properties of the style:
//   "--qv-value-chip-label", "--qv-value-chip-value", "--qv-value-chip-menu-inset".
#include <cstdint>
#include <memory>

#include "audio_ui/meter_support.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget.h"
#include "ui/menus/menu_window.h"

namespace qv {

class GradientStops;
class QVValueChip;

constexpr uint32_t kValueChipItemBase = 0x76636D00u;

// The menu of a chip's steps; id "value-chip-dropdown", class "value-chip-menu".
class ValueChipMenu : public QVMenuWindow {
    QVOBJECT(ValueChipMenu, QVMenuWindow)

public:
    explicit ValueChipMenu(QVValueChip* chip);
    // A keyboard preview that ends without a click puts the opening value back.
    void onDie() override;

private:
    WidgetSafePtrT<QVWidget> chip_;
};

// The rows of a chip's menu; with a swatch provider each row's part 2 is a
// QVGradientSwatch showing the provider's gradient for that step.
class ValueChipMenuItems : public MenuItemSource {
    QVOBJECT(ValueChipMenuItems, MenuItemSource)

public:
    explicit ValueChipMenuItems(QVValueChip* chip) : chip_(chip) {}
    void describeColumn(int32_t column, ColumnInfo& out) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;

private:
    QVValueChip* chip_;
};

class QVValueChip : public QVWidget {
    QVOBJECT(QVValueChip, QVWidget)

public:
    using LabelProvider = void (*)(uint64_t context, double value, char* buffer, size_t size);
    using SwatchProvider = const GradientStops* (*)(uint64_t context, int32_t item);

    QVValueChip();
    ~QVValueChip() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void setValueDouble(double value) override;
    double getValueDouble() const override { return value_; }
    uint32_t getValueType(QVID) const override { return 2; }

    void setItems(const char* const* items, int32_t count);
    void setLabelProvider(LabelProvider provider, uint64_t context);
    void setLabel(const char* label);
    void setLayoutCount(int32_t count);
    void setSwatchProvider(SwatchProvider provider, uint64_t context);
    void setRange(double minimum, double maximum);
    void setStepCount(int32_t count);
    void setContentWidget(QVWidget* widget);
    // The value a double click restores (quantized like the value).
    void setDefaultValue(double value);
    // Whether a click opens the menu of the steps (set by setItems as well).
    void setMenuChip(bool on) { menuChip_ = on ? 1 : 0; }

    double quantize(double value) const;
    int32_t stepIndex() const;
    void stepBy(int32_t steps, bool wrap);
    // The text of a value, at most 63 bytes.
    std::string formatValue(double value) const;
    void selectMenuItem(uint32_t id, bool commit);
    void openMenu();

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double defaultValue() const { return default_; }
    int32_t stepCount() const { return steps_; }
    bool isMenuChip() const { return menuChip_ && steps_ >= 2 && !content_; }
    ValueChipMenu* menu() const { return static_cast<ValueChipMenu*>(menu_.get()); }
    ValueChipMenuItems* menuItems() const { return items_.get(); }
    const GradientStops* swatchFor(int32_t item) const {
        return swatch_ ? swatch_(swatchContext_, item) : nullptr;
    }
    bool hasSwatches() const { return swatch_ != nullptr; }

private:
    friend class ValueChipMenu;
    void requantize();
    void relayout();
    bool onMenuEvent(WidgetEvent& event);
    bool onPress(const WidgetEvent& event);
    bool onDrag(WidgetEvent& event);
    bool onWheel(const WidgetEvent& event);
    float labelWidth(Font* font) const;
    float labelPartWidth(Font* font) const;
    float widestValueWidth(Font* font) const;

    QVWidget* content_ = nullptr;
    WidgetSafePtrT<QVWidget> menu_;
    std::unique_ptr<ValueChipMenuItems> items_;
    const char* label_ = "";
    const char* const* table_ = nullptr;
    LabelProvider labelProvider_ = nullptr;
    uint64_t labelContext_ = 0;
    SwatchProvider swatch_ = nullptr;
    uint64_t swatchContext_ = 0;
    double minimum_ = 0, maximum_ = 1, value_ = 0, default_ = 0, openingValue_ = 0;
    float dragRemainder_ = 0, wheelRemainder_ = 0;
    int32_t steps_ = 0, itemCount_ = 0, layoutCount_ = 0;
    uint8_t gesture_ = 0, menuChip_ = 0, previewPending_ = 0;
    int64_t colourStamp_ = -1;
    uint32_t seenText_ = 0, labelColour_ = 0, valueColour_ = 0;
};

} // namespace qv
