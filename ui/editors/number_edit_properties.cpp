// The class tables of the number fields and the range pairs, each built
// once from a copy of its base class's table.
#include "ui/editors/number_edit_properties.h"

#include <type_traits>

#include "ui/editors/number_dropdown.h"
#include "ui/editors/number_edit.h"
#include "ui/editors/number_range.h"
#include "ui/editors/number_slider.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {
// The clamp's two sides as optional values of a copied record.
template <class V> std::optional<V> clampMinOf(NumberEditClampT<V>* r) {
    return r->min;
}
template <class V> void setClampMinOf(NumberEditClampT<V>* r, std::optional<V> v) {
    r->min = v;
}
template <class V> std::optional<V> clampMaxOf(NumberEditClampT<V>* r) {
    return r->max;
}
template <class V> void setClampMaxOf(NumberEditClampT<V>* r, std::optional<V> v) {
    r->max = v;
}
} // namespace

template <class V> void SubPropertyRegistration<NumberEditClampT<V>>::run(MultiPropertyBase& owner) {
    using R = NumberEditClampT<V>;
    static PropertyBase* const min =
        newDetailProperty<R>("min", &setClampMinOf<V>, &clampMinOf<V>, "NumberEditClampT");
    static PropertyBase* const max =
        newDetailProperty<R>("max", &setClampMaxOf<V>, &clampMaxOf<V>, "NumberEditClampT");
    owner.appendSubProperty(min);
    owner.appendSubProperty(max);
}
template struct SubPropertyRegistration<NumberEditClampT<int32_t>>;
template struct SubPropertyRegistration<NumberEditClampT<double>>;

namespace {

constexpr const char* kNumberEditOwner = "QVNumberEditT<ValueT>";
constexpr const char* kRangeOwner = "QVNumberEditRangeT<ValueT>";

#define NUMBER_PROPERTY(var, key, setter, getter, owner)                                                     \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

template <class V> void fillFieldTable(PropertyTable& table) {
    using F = QVNumberEditT<V>;
    // The integer field's main value is an integer, the floating one's a number.
    table.setCategory(std::is_integral_v<V> ? PropertyTable::kCategoryChoice
                                            : PropertyTable::kCategoryNumber);
    NUMBER_PROPERTY(clamp, "clamp", &F::setClamp, &F::getClamp, kNumberEditOwner);
    table.addProperty(&describeProperty(clamp, "Value Clamp", "Set the min, max clamp."));
    NUMBER_PROPERTY(range, "drag-range", &F::setDragRange, &F::getDragRange, kNumberEditOwner);
    table.addProperty(&describeProperty(range, "Drag Range", "Set the draggable range."));
    NUMBER_PROPERTY(dragClamp, "drag-clamp", &F::setDragClamp, &F::getDragClamp, kNumberEditOwner);
    table.addProperty(&describeProperty(
        dragClamp, "Drag Clamp",
        "Stop a drag at the ends of the drag range. Off, the range only scales the drag speed."));
    NUMBER_PROPERTY(digits, "digits", &F::setDigits, &F::getDigits, kNumberEditOwner);
    digits.limits().min = -1;
    digits.limits().max = 100;
    digits.limits().dragRange = std::pair<int32_t, int32_t>{0, 6};
    // -1 digits (the field's own default: as many as the value needs) is
    // what property editors show as blank.
    digits.setDefaultValue(-1);
    table.addProperty(&describeProperty(digits, "Digits", "Set the number of decimal digits."));
    NUMBER_PROPERTY(empty, "empty-value", &F::setEmptyValue, &F::getEmptyValue, kNumberEditOwner);
    table.addProperty(&describeProperty(empty, "Empty Value", "Set a value for which no text is displayed."));
    NUMBER_PROPERTY(format, "format-str", &F::setFormatStr, &F::getFormatStr, kNumberEditOwner);
    table.addProperty(&describeProperty(format, "Format String", ""));
    NUMBER_PROPERTY(draggable, "draggable", &F::setDraggable, &F::getDraggable, kNumberEditOwner);
    table.addProperty(&describeProperty(draggable, "Draggable", "Value can be changed by dragging."));
    NUMBER_PROPERTY(power, "power", &F::setPower, &F::getPower, kNumberEditOwner);
    table.addProperty(
        &describeProperty(power, "Power", "Response power. 1.0 = linear, >1.0 = more precision at low end."));
    NUMBER_PROPERTY(speed, "speed", &F::setSpeed, &F::getSpeed, kNumberEditOwner);
    table.addProperty(&describeProperty(speed, "Speed", "Scale the drag speed."));
    static auto layoutTarget = makeInflateTarget("layout", &F::innerLayout, 0);
    table.addInflateTarget(&layoutTarget);
}

template <class V> jx::RangeT<V> rangeOf(QVNumberEditRangeT<V>* pair) {
    return pair->range();
}
template <class V> void setRangeOf(QVNumberEditRangeT<V>* pair, const jx::RangeT<V>& r) {
    pair->setRange(r);
}

template <class V> void fillRangeTable(PropertyTable& table) {
    using P = QVNumberEditRangeT<V>;
    table.setCategory(PropertyTable::kCategoryNumber);
    NUMBER_PROPERTY(range, "range", &setRangeOf<V>, &rangeOf<V>, kRangeOwner);
    table.addProperty(&describeProperty(range, "Value Range", "Set the value range min, max."));
    NUMBER_PROPERTY(format, "format-str", &P::setFormatStr, &P::getFormatStr, kRangeOwner);
    table.addProperty(&describeProperty(format, "Format String", ""));
}

void fillSliderTable(PropertyTable& table) {
    using S = QVNumberEditSlider;
    constexpr const char* kOwner = "QVNumberEditSlider";
    table.setCategory(PropertyTable::kCategoryNumber);
    NUMBER_PROPERTY(placement, "edit-placement", &S::setPlacement, &S::getPlacement, kOwner);
    table.addProperty(&describeProperty(placement, "Edit Placement", ""));
    NUMBER_PROPERTY(clamp, "clamp", &S::setClamp, &S::getClamp, kOwner);
    table.addProperty(&describeProperty(clamp, "Value Clamp", "Set the min, max clamp."));
    NUMBER_PROPERTY(range, "range", &S::setSliderRange, &S::getSliderRange, kOwner);
    table.addProperty(&describeProperty(range, "Slider Range", "Set the value range of the slider."));
    NUMBER_PROPERTY(power, "power", &S::setPower, &S::getPower, kOwner);
    table.addProperty(&describeProperty(
        power, "Power",
        "Set the response of the slider. Set power to 1 for linear and power > 1 for log response."));
    NUMBER_PROPERTY(digits, "digits", &S::setDigits, &S::getDigits, kOwner);
    table.addProperty(&describeProperty(digits, "Digits", "Set the number of decimal digits."));
    NUMBER_PROPERTY(empty, "empty-value", &S::setEmptyValue, &S::getEmptyValue, kOwner);
    table.addProperty(&describeProperty(empty, "Empty Value", "Set a value for which no text is displayed."));
    NUMBER_PROPERTY(placeholder, "placeholder", &S::setPlaceholderText, &S::getPlaceholderText, kOwner);
    table.addProperty(
        &describeProperty(placeholder, "Placeholder text",
                          "Set the placeholder text.\nIt will be visible only when the textfield is empty."));
    NUMBER_PROPERTY(format, "format-str", &S::setFormatStr, &S::getFormatStr, kOwner);
    table.addProperty(&describeProperty(format, "Format String", ""));
    NUMBER_PROPERTY(focusAll, "focus-select-all", &S::setFocusSelectAll, &S::getFocusSelectAll, kOwner);
    table.addProperty(&describeProperty(focusAll, "Focus Select All",
                                        "Set to true if all text should be selected when the widget is "
                                        "focused."));
    NUMBER_PROPERTY(wheel, "wheel", &S::setWheel, &S::getWheel, kOwner);
    table.addProperty(&describeProperty(wheel, "Wheel", "Change the value by mouse wheel."));
    static auto layoutTarget = makeInflateTarget("layout", &S::layout, 0);
    static auto sliderTarget = makeInflateTarget("slider", &S::slider, 0);
    static auto editTarget = makeInflateTarget("editfield", &S::edit, 0);
    table.addInflateTarget(&layoutTarget);
    table.addInflateTarget(&sliderTarget);
    table.addInflateTarget(&editTarget);
}

#undef NUMBER_PROPERTY

template <class V> PropertyTable* fieldTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillFieldTable<V>(table); });
    return &table;
}

template <class V> PropertyTable* rangeTable() {
    static PropertyTable table(boxLayoutPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillRangeTable<V>(table); });
    return &table;
}

} // namespace

PropertyTable* numberEditIntPropertyTable() {
    return fieldTable<int32_t>();
}

PropertyTable* numberEditFloatPropertyTable() {
    return fieldTable<double>();
}

PropertyTable* numberEditRangeIntPropertyTable() {
    return rangeTable<int32_t>();
}

PropertyTable* numberEditRangeFloatPropertyTable() {
    return rangeTable<double>();
}

PropertyTable* numberEditSliderPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] { fillSliderTable(table); });
    return &table;
}

PropertyTable* numberEditDropdownPropertyTable() {
    static PropertyTable table(numberEditFloatPropertyTable());
    return &table;
}

PropertyTable* QVNumberEditDropdown::getProperties() {
    return numberEditDropdownPropertyTable();
}

PropertyTable* QVNumberEditSlider::getProperties() {
    return numberEditSliderPropertyTable();
}

PropertyTable* QVNumberEditInt::getProperties() {
    return numberEditIntPropertyTable();
}

PropertyTable* QVNumberEditFloat::getProperties() {
    return numberEditFloatPropertyTable();
}

PropertyTable* QVNumberEditRangeInt::getProperties() {
    return numberEditRangeIntPropertyTable();
}

PropertyTable* QVNumberEditRangeFloat::getProperties() {
    return numberEditRangeFloatPropertyTable();
}

} // namespace qv
