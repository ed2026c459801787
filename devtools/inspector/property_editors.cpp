/*
 * Implements the editors for bool, string, id, number, enumeration and single-flag rows. Each owns
 * one widget, adopts it in the constructor and releases it in the destructor. refresh moves the
 * property's value into the widget while holding the editor's batch flag, so the widget's own
 * Changed event is not taken for user input; onEvent takes Changed events from that widget and
 * writes the value back. Events of other kinds or from other widgets go on to QVBoxLayout.
 */
#include "devtools/inspector/property_editors.h"

#include "ui/core/widget_event.h"
#include "ui/properties/enum_info.h"
#include "ui/properties/enum_types.h"
#include "ui/properties/number_limits.h"

namespace qv {

namespace {

constexpr uint32_t kFill = QVWidget::kGravityLeft | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr const char* kUnavailable = "(unavailable)";

void setUpTextField(QVEditFieldCustom& f) {
    f.setGravity(kFill);
    f.setFocusSelectAll(false);
    f.addClass(QVID("property"));
    f.setLayoutParams(standardEditorSize());
}

// The target is compared by address, so a Changed event from another widget is not written to the
// property.
bool isChangedFrom(const WidgetEvent& e, const QVWidget& w) {
    return e.type == kEventChanged && e.target == &w;
}

// Shows a text value, or the effective text as placeholder of an unset one.
template <class T, class ToText>
void showText(PropertyEditorMappedBaseT<T>& editor, QVEditField& field, ToText toText) {
    WidgetBatchScope hold(&editor);
    if (const std::optional<T> v = editor.getValue(false)) {
        field.setText(toText(*v));
        return;
    }
    // An unset property that has the display-form hint shows its effective value as a placeholder,
    // which keeps it distinct from a value really set.
    if (editor.propertyHints() & kHintDisplayForm)
        if (const std::optional<T> e = editor.getValue(true)) field.setPlaceholder(toText(*e));
    field.setText(jx::ImmutableString());
}

} // namespace

// ---- Bool ----

template <class W> PropertyEditorBoolT<W>::PropertyEditorBoolT() {
    control.setGravity(kFill);
    // Only the check box takes the standard editor width; the switch keeps its own size.
    if constexpr (std::is_same_v<W, QVCheckBox>) control.setLayoutParams(standardEditorSize());
    this->adoptChild(&control);
}

template <class W> PropertyEditorBoolT<W>::~PropertyEditorBoolT() {
    this->releaseChild(&control);
}

template <class W> void PropertyEditorBoolT<W>::refresh() {
    WidgetBatchScope hold(this);
    const std::optional<bool> v = this->getValue(false);
    // An unset or unreadable value looks the same as false.
    control.setValue(v && *v ? 1 : 0);
}

template <class W> bool PropertyEditorBoolT<W>::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, control)) return QVBoxLayout::onEvent(event);
    this->setValue(control.getValue() != 0, 0);
    return true;
}

// The member definitions live in this source file, so the variants used elsewhere have to be
// instantiated here.
template class PropertyEditorBoolT<QVCheckBox>;
template class PropertyEditorBoolT<QVSwitch>;

// ---- String and Id ----

template <class T> PropertyEditorTextFieldT<T>::PropertyEditorTextFieldT() {
    setUpTextField(field);
    this->adoptChild(&field);
}

template <class T> PropertyEditorTextFieldT<T>::~PropertyEditorTextFieldT() {
    this->releaseChild(&field);
}

template class PropertyEditorTextFieldT<jx::ImmutableString>;
template class PropertyEditorTextFieldT<QVID>;

void PropertyEditorString::refresh() {
    showText(*this, field, [](const jx::ImmutableString& s) { return s; });
}

bool PropertyEditorString::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, field)) return QVBoxLayout::onEvent(event);
    setValue(field.getText(), 0);
    return true;
}

void PropertyEditorId::refresh() {
    // An id keeps only its hash: the text behind it cannot be shown.
    showText(*this, field, [](QVID id) {
        // A nonzero id shows the fixed notice instead of its text, while a zero one leaves the
        // field blank.
        return id.value != 0 ? jx::ImmutableString(kUnavailable) : jx::ImmutableString();
    });
}

bool PropertyEditorId::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, field)) return QVBoxLayout::onEvent(event);
    const jx::ImmutableString text = field.getText();
    // Clearing the field writes a default id instead of hashing the text.
    setValue(text.empty() ? QVID() : QVID(text.c_str()), 0);
    return true;
}

// ---- Int and Float ----

template <class T, class F> PropertyEditorNumberT<T, F>::PropertyEditorNumberT() {
    setUpTextField(field);
    field.setDragClamp(false);
    this->adoptChild(&field);
}

template <class T, class F> PropertyEditorNumberT<T, F>::~PropertyEditorNumberT() {
    this->releaseChild(&field);
}

// Loads clamp, drag range, empty value and digits before refresh puts a number in. Without a
// property or an item source the limits stay those of a default NumberLimitsT.
template <class T, class F> void PropertyEditorNumberT<T, F>::configure() {
    WidgetBatchScope hold(this);
    NumberLimitsT r;
    if (this->target.property && this->itemSource) this->itemSource->getRowLimits(r, this->rowRef());
    const PropertyContext& t = this->target;
    if constexpr (F::kIsDouble) {
        field.setClamp({r.getMinDouble(t), r.getMaxDouble(t)});
        const auto d = r.getDragRangeDouble(t);
        // No drag range in the limits clears the field's own, so none is left over from the
        // previously bound row.
        field.setDragRange(d ? std::optional<jx::RangeT<T>>(jx::RangeT<T>{d->first, d->second})
                             : std::nullopt);
        field.setEmptyValue(r.getEmptyValueDouble());
    } else {
        field.setClamp({r.getMin(t), r.getMax(t)});
        const auto d = r.getDragRange(t);
        field.setDragRange(d ? std::optional<jx::RangeT<T>>(jx::RangeT<T>{d->first, d->second})
                             : std::nullopt);
        field.setEmptyValue(r.getEmptyValue());
    }
    field.setDigits(this->target.property ? r.digitsOrNone() : -1);
}

// Tries four sources in turn: the set value, the effective value if the display-form hint is
// present, the field's empty value, and finally 0.
template <class T, class F> void PropertyEditorNumberT<T, F>::refresh() {
    WidgetBatchScope hold(this);
    if (const std::optional<T> v = this->getValue(false)) {
        if constexpr (F::kIsDouble)
            field.setValueDouble(*v);
        else
            field.setValue(*v);
        return;
    }
    if (this->propertyHints() & kHintDisplayForm) {
        if (const std::optional<T> e = this->getValue(true)) {
            char text[128];
            // The effective value is formatted by the field itself, so the placeholder looks like
            // a typed number.
            field.formatValue(text, sizeof text, *e);
            // The field holds the effective number while its text is blank, so only the
            // placeholder shows it.
            field.setValueChecked(*e, false, false);
            field.setText(jx::ImmutableString());
            field.setPlaceholder(jx::ImmutableString(text));
            return;
        }
    }
    // The empty value was put into the field by configure, so this step depends on configure
    // having run for the current row.
    if (const std::optional<T> empty = field.getEmptyValue()) {
        if constexpr (F::kIsDouble)
            field.setValueDouble(*empty);
        else
            field.setValue(*empty);
        return;
    }
    if constexpr (F::kIsDouble)
        field.setValueDouble(0);
    else
        field.setValue(0);
    // Here 0 is a plain fallback and not an empty value, so the field is marked as not empty.
    field.setEmpty(false);
}

template <class T, class F> bool PropertyEditorNumberT<T, F>::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, field)) return QVBoxLayout::onEvent(event);
    // The event's repeat value travels on as the write's reason and reaches the item source's
    // change notification.
    if constexpr (F::kIsDouble)
        this->setValue(field.getValueDouble(), event.repeat);
    else
        this->setValue(field.getValue(), event.repeat);
    return true;
}

template class PropertyEditorNumberT<int32_t, QVNumberEditInt>;
template class PropertyEditorNumberT<double, QVNumberEditFloat>;

// ---- Enum ----

PropertyEditorEnumDropdown::PropertyEditorEnumDropdown() {
    combo.setGravity(kFill);
    combo.setTextAlign(static_cast<int32_t>(TextAlign::Left));
    combo.addClass(QVID("property"));
    combo.setLayoutParams(standardEditorSize());
    adoptChild(&combo);
}

PropertyEditorEnumDropdown::~PropertyEditorEnumDropdown() {
    releaseChild(&combo);
}

// Without an enumeration the list is detached, so entries of an earlier property cannot be offered
// for this one.
void PropertyEditorEnumDropdown::configure() {
    WidgetBatchScope hold(this);
    ItemSourceViewer& viewer = combo;
    const VirtualEnumInfoI* info = target.property ? enumeration() : nullptr;
    if (!info) {
        viewer.setSource(nullptr);
        return;
    }
    // The entries are filled before the viewer receives them as its source.
    entries.setEnum(*info);
    viewer.setSource(&entries);
}

void PropertyEditorEnumDropdown::refresh() {
    WidgetBatchScope hold(this);
    const VirtualEnumInfoI* info = enumeration();
    const std::optional<int64_t> v = getValue(false);
    // The combo box works with positions, not enumeration values. With the values 10, 20 and 40, a
    // property value of 20 selects position 1, and picking position 2 writes 40. An unset value
    // selects -1.
    combo.setValue(v && info ? info->indexOfValue(*v) : -1);
}

bool PropertyEditorEnumDropdown::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, combo)) return QVBoxLayout::onEvent(event);
    const VirtualEnumInfoI* info = enumeration();
    const int32_t i = combo.getValue();
    // A position of -1 or past the end writes nothing, though the event still counts as handled.
    if (info && i >= 0 && i < info->count()) setValue(info->valueAt(i), event.repeat);
    return true;
}

// ---- flag items ----

PropertyEditorFlagItemCheckbox::PropertyEditorFlagItemCheckbox() {
    check.setGravity(kFill);
    adoptChild(&check);
}

PropertyEditorFlagItemCheckbox::~PropertyEditorFlagItemCheckbox() {
    releaseChild(&check);
}

// Gives the bits of the flag this row stands for, found by the row's flag index in the
// enumeration. No value comes back when the row is gone or the index is past the last entry.
std::optional<int64_t> PropertyEditorFlagItemCheckbox::entryBits() const {
    const VirtualEnumInfoI* info = enumeration();
    const PropertyRow* row = rowRecord();
    if (!info || !row || row->flagIndex >= info->count()) return std::nullopt;
    return info->valueAt(row->flagIndex);
}

void PropertyEditorFlagItemCheckbox::refresh() {
    WidgetBatchScope hold(this);
    const std::optional<int64_t> v = getValue(false);
    const std::optional<int64_t> b = entryBits();
    // The box is checked only if every bit of the entry is set. For entry 0011, value 0111 checks
    // it, while 0110 does not because bit 0001 is absent. An entry without bits is checked for any
    // readable value.
    check.setValue(v && b && target.property && (*b & ~*v) == 0 ? 1 : 0);
}

bool PropertyEditorFlagItemCheckbox::onEvent(WidgetEvent& event) {
    if (!isChangedFrom(event, check)) return QVBoxLayout::onEvent(event);
    const bool on = check.getValue() != 0;
    // The whole flag word is read afresh, so the write below changes this entry's bits and keeps
    // the others as they are now.
    const std::optional<int64_t> v = getValue(false);
    const std::optional<int64_t> b = entryBits();
    // With no current value there is nothing to merge the bits into, so nothing is written.
    if (!v || !b || !target.property) return true;
    // With entry 0011, switching on turns 0100 into 0111, and switching off turns 0111 back into
    // 0100. Switching off clears all bits of the entry, including those it shares with other
    // entries.
    setValue(on ? (*v | *b) : (*v & ~*b), 0);
    return true;
}

} // namespace qv
