/*
 * Connects an editor to one property row. bind stores the row's target and then lets the subclass
 * configure and refresh its widget; the subclass reads through readInto and writes through
 * writeFrom. Both reach the property directly, except for detached sub-properties, which go
 * through the item source. itemSource and rowHandle have to be set before bind, because the limits
 * index is looked up through them.
 */
#include "devtools/inspector/property_editor_base.h"

#include "base/animation_manager.h"
#include "ui/core/widget.h"
#include "ui/properties/property_detail.h"

namespace qv {

LayoutParams standardEditorSize() {
    LayoutParams p;
    p.minWidth = 20;
    p.prefWidth = 150;
    p.maxWidth = 150;
    return p;
}

PropertyEditorBase::PropertyEditorBase() : QVBoxLayout(kAxisX) {}

PropertyEditorBase::~PropertyEditorBase() = default;

void PropertyEditorBase::configure() {}

void PropertyEditorBase::adoptChild(QVWidget* child) {
    insertChild(child, 0, nullptr, 0);
}

// Editing widgets are members of the subclasses, so each subclass destructor calls this while its
// member still exists. The parent test makes it harmless for a child that has already left.
void PropertyEditorBase::releaseChild(QVWidget* child) {
    if (child->parent == this) removeChild(child, 0);
}

bool PropertyEditorBase::sameTarget(const PropertyContext& a, const PropertyContext& b) {
    return a.property == b.property && a.parent == b.parent && a.widget == b.widget &&
           a.layoutContainer == b.layoutContainer && a.subValue == b.subValue && a.index == b.index &&
           a.parentIndex == b.parentIndex && a.kind == b.kind;
}

PropertyRowRef PropertyEditorBase::rowRef() const {
    return {itemSource ? &itemSource->rows() : nullptr, rowHandle};
}

// The handle is checked against the tree on each call, since the row it names may be gone.
const PropertyRow* PropertyEditorBase::rowRecord() const {
    if (!itemSource || !itemSource->rows().isRow(rowHandle)) return nullptr;
    return &itemSource->rows().data(rowHandle);
}

const VirtualEnumInfoI* PropertyEditorBase::enumeration() const {
    const auto* e = jx::typedObjectCast<EnumPropertyBase>(target.property);
    return e ? e->enumInfo() : nullptr;
}

uint32_t PropertyEditorBase::propertyHints() const {
    return target.property ? target.property->hints() : 0;
}

// The limits index comes from the row that rowHandle names, not from the row passed in. When
// nothing differs the call returns without refreshing, so a mere change of value needs a separate
// refresh.
void PropertyEditorBase::bind(const PropertyRow& row, int32_t number) {
    const PropertyRow* own = rowRecord();
    const int32_t limits = own ? own->limitsIndex : -1;
    if (sameTarget(row.target, target) && number == rowNumber && limits == limitsIndex) return;
    // The new target must be in place before configure and refresh, which both read it.
    target = row.target;
    rowNumber = number;
    limitsIndex = limits;
    InstantAnimationScope instant;
    configure();
    refresh();
}

// The barrier flag means a write or refresh is under way. Otherwise focus and capture count only
// once the editor has written something, so merely focusing it does not block refreshes.
bool PropertyEditorBase::isBusy() const {
    if (flags & kWidgetEventBarrier) return true;
    if (!edited) return false;
    // Marks a removal or a deletion asked for are brought up to date first.
    updateCapturedChain(false);
    updateFocusedChain(false);
    return (flags2 & (kContainsCaptured | kContainsFocused)) != 0;
}

// The destination must point to a value of the property's own type, as nothing here checks it.
bool PropertyEditorBase::readInto(void* destination, bool effective) const {
    if (!target.property || !target.widget) return false;
    PropertyTransferGet get{destination, effective};
    if (target.isDetachedSubProperty() && itemSource)
        return itemSource->accessRowValue(rowRef(), kTransferGet, &get);
    return target.property->transferValue(target, kTransferGet, &get);
}

void PropertyEditorBase::writeFrom(const void* value, uint8_t reason) {
    if (!target.property || !target.widget) return;
    edited = true;
    // The hold lasts until the function returns and so covers the notification below: a listener
    // that asks isBusy meanwhile gets true.
    WidgetBatchScope hold(this);
    void* v = const_cast<void*>(value);
    if (target.isDetachedSubProperty() && itemSource)
        itemSource->accessRowValue(rowRef(), kTransferSet, v);
    else
        target.property->transferValue(target, kTransferSet, v);
    if (target.kind == PropertyContext::kWidgetContext && target.widget)
        static_cast<QVWidget*>(target.widget)->invalidate();
    // Comes last, so that listeners read the value already written.
    if (itemSource) itemSource->notifyRowValueChanged(rowRef(), reason);
}

} // namespace qv
