/*
 * Joins a slider and a number field so that a change in either is written to the other and leaves
 * as one event of the composite. The field holds the value, the text, the clamp and the
 * formatting, and most accessors simply pass through to it; the slider holds the power, and its
 * range is derived from the field's. The composite listens to the field and hooks the slider's
 * presses, which is how the overlay placement switches between dragging and typing. The parts are
 * members, so they have to be detached before they are destroyed.
 */
#pragma once
// QVNumberEditSlider: a slider and a float number field in one widget that
// always show the same value. The field stands before or after the slider
// ("before", "after") or lies over it ("overlay": a plain press drags the
// slider, a Ctrl press types into the field).
#include <cstdint>
#include <optional>

#include "base/range.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_listener.h"
#include "ui/editors/number_edit.h"
#include "ui/properties/enum_types.h"
#include "ui/widgets/slider.h"

namespace qv {

class QVNumberEditSlider : public QVWidget, public WidgetListener {
    QVOBJECT(QVNumberEditSlider, QVWidget)

public:
    using Clamp = NumberEditClampT<double>;

    QVNumberEditSlider();
    ~QVNumberEditSlider() override;

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onInflate(const ResourceNode* node) override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return layout.getAxis(); }
    void setValue(int32_t v) override { edit.setValue(v); }
    int32_t getValue() const override { return edit.getValue(); }
    // Writes only to the field; the slider follows when the field's Changed event reaches onEvent.
    void setValueDouble(double v) override { edit.setValueDouble(v); }
    double getValueDouble() const override { return edit.getValueDouble(); }
    void setText(const jx::ImmutableString& text) override { edit.setText(text); }
    jx::ImmutableString getText() const override { return edit.getText(); }
    void setTextAlign(int32_t align) override { edit.setTextAlign(align); }

    // ---- WidgetListener (of the field) ----
    bool onWidgetInvokeEvent(QVWidget* widget, const WidgetEvent& event) override;
    void onWidgetFocusChanged(QVWidget* widget, bool focused, int32_t reason) override;

    // 0 before, 1 after, 2 overlay.
    void setEditPlacement(int32_t placement);
    int32_t getEditPlacement() const { return editPlacement; }
    void setPlacement(EditPlacement p) { setEditPlacement(int32_t(p)); }
    EditPlacement getPlacement() const { return EditPlacement(editPlacement); }
    void setClamp(const Clamp& clamp);
    Clamp getClamp() const { return edit.getClamp(); }
    // The range is kept as the field's drag range. Without one, the field's effective range
    // decides the slider's ends.
    void setSliderRange(std::optional<jx::RangeD> range);
    std::optional<jx::RangeD> getSliderRange() const { return edit.getDragRange(); }
    // Power bends only the slider, so it is kept there and not in the field.
    void setPower(double p) { slider.setPower(p); }
    double getPower() const { return slider.getPower(); }
    void setDigits(int32_t d) { edit.setDigits(d); }
    int32_t getDigits() const { return edit.getDigits(); }
    void setEmptyValue(std::optional<double> v) { edit.setEmptyValue(v); }
    std::optional<double> getEmptyValue() const { return edit.getEmptyValue(); }
    void setPlaceholderText(const jx::ImmutableString& text) { edit.setPlaceholder(text); }
    jx::ImmutableString getPlaceholderText() const { return edit.getPlaceholder(); }
    void setFormatStr(const jx::ImmutableString& f) { edit.setFormatStr(f); }
    jx::ImmutableString getFormatStr() const { return edit.getFormatStr(); }
    void setFocusSelectAll(bool on) { edit.setFocusSelectAll(on); }
    bool getFocusSelectAll() const { return edit.getFocusSelectAll(); }
    void setWheel(bool on) { wheel = on; }
    bool getWheel() const { return wheel; }

    // The layout is a child of the composite, and it holds the slider and, except in overlay
    // placement, the field.
    QVBoxLayout layout{QVBoxLayout::kAxisX};
    QVSlider slider;
    QVNumberEditFloat edit;
    // Has to match the order in which the constructor inserts the parts, as setting the same
    // placement again does nothing.
    int32_t editPlacement = 1;
    // True while one part is being set from the other; Changed events from the parts are not
    // passed on meanwhile.
    bool syncing = false;
    bool wheel = true;

private:
    // Returns true when the event was used. Callers check for placement 2 first, since the method
    // itself does not.
    bool overlayEvent(const WidgetEvent& event);
    // Counts the composite and everything below it, so the slider, its thumb and the field all
    // qualify.
    bool isInside(const QVWidget* target) const { return target == this || isAncestorOf(this, target); }
    // The overlaid field's display state: not focusable, no pointer input.
    void restOverlaidField();
};

PropertyTable* numberEditSliderPropertyTable();

} // namespace qv
