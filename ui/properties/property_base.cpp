/*
 * Implements the property descriptions shared by widget classes, the lists that hold them and the
 * contexts that say which object and element an operation acts on. Appending to a list links a
 * property to its owning compound; those parent links later serve sub-property lookup and in-place
 * addressing. Contexts are stepped down or up by copying, carrying a direct address of the
 * sub-value when one can be had. Typed transfers pick the C++ type from the property's kind and
 * then call the mapped property. PropertyTable sorts properties into two lists and starts a
 * derived class from its base's entries.
 */
#include "ui/properties/property_base.h"

#include "base/text_id.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"

namespace qv {

const char* propertyKindName(int32_t kind) {
    static const char* const kNames[] = {"Void", "Id",    "String", "Bool",  "Float",
                                         "Int",  "Color", "Enum",   "Flags", "Multi"};
    // The array order must follow the PropertyKind values, as the kind is the index:
    // kPropertyFloat is 4 and gives "Float". A kind outside 0 to kPropertyMulti gives an empty
    // string, not null.
    return kind >= 0 && kind <= kPropertyMulti ? kNames[kind] : "";
}

// ---- PropertyContext ----

void PropertyContext::initForWidget(QVWidget* w, QVWidget* container, const PropertyBase* p, int32_t i) {
    *this = PropertyContext();
    // The reset above clears the parent, its index and the sub-value, so nothing from an earlier
    // use leaks into the new context.
    property = p;
    widget = w;
    layoutContainer = container;
    index = i;
    kind = kWidgetContext;
}

void PropertyContext::init(const PropertyBase* p, void* object, int32_t contextKind, int32_t i) {
    *this = PropertyContext();
    property = p;
    widget = object;
    index = i;
    kind = contextKind;
}

PropertyContext PropertyContext::withProperty(const PropertyBase* p, int32_t i) const {
    PropertyContext c = *this;
    // With no current property there is no level to step down from: p becomes the current one, and
    // the widget itself serves as its sub-value if p is readable in place.
    if (!property) {
        c.property = p;
        c.index = i;
        c.subValue = p && p->inPlaceReadable() ? widget : nullptr;
        return c;
    }
    // One parent level is kept, so the previous parent is overwritten here.
    c.parent = property;
    c.parentIndex = index;
    c.property = p;
    c.index = i;
    // The widget is a valid base only for a property without a parent. A nested one needs the
    // address already found for it; lacking that, the sub-value stays null. For a readable
    // top-level list at index 2, withProperty(p, 0) asks for getSubValueAddress(widget, 2, 0).
    void* base = subValue ? subValue : (property->parent() ? nullptr : widget);
    c.subValue = property->inPlaceReadable() && base ? property->getSubValueAddress(base, index, i) : nullptr;
    return c;
}

// The grandparent is not recorded, so the copy has no parent, and a second step up yields a
// context without a property. The sub-value belonged to the lower level and is dropped.
PropertyContext PropertyContext::parentContext() const {
    PropertyContext c = *this;
    c.property = parent;
    c.index = parentIndex;
    c.parent = nullptr;
    c.parentIndex = 0;
    c.subValue = nullptr;
    return c;
}

PropertyContext PropertyContext::forSubProperty(const PropertyBase* p, int32_t i) const {
    PropertyContext c = *this;
    // Uses this context's own index for the enclosing element and i for the part inside it.
    // Without a sub-value, or when the current property is not a compound readable in place, the
    // result has no direct address.
    c.subValue = subValue && property && property->kind() == kPropertyMulti && property->inPlaceReadable()
                     ? property->getSubValueAddress(subValue, index, i)
                     : nullptr;
    c.property = p;
    c.index = i;
    c.parent = nullptr;
    c.parentIndex = 0;
    return c;
}

void PropertyContext::setIndex(int32_t i) {
    index = i;
    // For a top-level list readable in place, choosing an element makes the widget the base
    // address; a sub-value already set is kept.
    if (property && !property->parent() && property->isList() && property->inPlaceReadable() && !subValue)
        subValue = widget;
}

bool PropertyContext::isDetachedSubProperty() const {
    // The declaration has a parent but the context carries none, as after forSubProperty with a
    // nested property.
    return property && property->parent() && !parent;
}

// ---- PropertyList ----

void PropertyList::assign(const PropertyList& other) {
    // Copies entries only: this list keeps its owner, and the properties' parent links and indices
    // stay as they were.
    if (this != &other) entries_.copyAssign(other.entries_);
}

void PropertyList::append(PropertyBase* property) {
    // A property met on the owner's chain of parents is appended below
    // itself. It is never attached there, so the parent links stay a chain
    // without cycles, also for a property that had no parent yet.
    bool below = false;
    for (const PropertyBase* p = owner_; p; p = p->parent_) {
        if (p == property) {
            below = true;
            break;
        }
    }
    if (below) {
        property->isRecursive_ = true;
    } else if (!property->parent_) {
        property->parent_ = owner_;
        // Taken before the push below, so the size is the position the new entry will get.
        property->indexInParent_ = static_cast<int32_t>(entries_.size());
        // Depth and list marks are computed once from the owner's present state: an owner at depth
        // 1 gives 2, no owner gives 1.
        property->depth_ = owner_ ? owner_->depth_ + 1 : 1;
        property->isInsideList_ = owner_ && (owner_->isList_ || owner_->isInsideList_);
        // Needs isInsideList_, so it must follow the line above.
        property->isTopLevelList_ = property->isList_ && !property->isInsideList_;
    }
    entries_.push_back(Entry{property, -1, property->keyHash_});
    // While empty, the owner may have cached an ancestor's list in getSubProperties. It now has an
    // entry of its own, so the cache is cleared and the next read looks again.
    if (owner_) owner_->effectiveSubProperties_.store(nullptr, std::memory_order_release);
}

int32_t PropertyList::indexOf(const PropertyBase* property) const {
    if (!property) return -1;
    // A property attached to this owner knows its position. The scan below serves lists without an
    // owner and properties whose parent is another compound.
    if (owner_ && property->parent() == owner_) return property->indexInParent();
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].property == property) return static_cast<int32_t>(i);
    return -1;
}

// The first match wins when names repeat. Every entry must hold a property, since its name is read
// unchecked.
int32_t PropertyList::findByName(jx::StringView name) const {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (jx::StringView::equals(entries_[i].property->name().view(), name)) return static_cast<int32_t>(i);
    return -1;
}

// ---- PropertyBase ----

namespace {
uint32_t keyHashOf(const jx::ImmutableString& key) {
    return key.empty() ? 0u : QVID(key.view()).value;
}
} // namespace

PropertyBase::PropertyBase(const jx::ImmutableString& key, int32_t kind, bool childLayout, bool list,
                           bool optional)
    : name_(key), key_(key), keyHash_(keyHashOf(key)), kind_(kind), isChildLayout_(childLayout),
      isList_(list), isOptional_(optional) {}

void PropertyBase::setKey(const jx::ImmutableString& key) {
    // The name stays as constructed, so findByName still finds the property under it after a key
    // change.
    key_ = key;
    keyHash_ = keyHashOf(key);
}

PropertyBase::~PropertyBase() {
    destroyFields();
}

void PropertyBase::destroyFields() {
    displayName_.clear();
    itemName_.clear();
    description_.clear();
    category_.clear();
    ownerClassName_.clear();
    name_.clear();
    key_.clear();
}

// Null for anything that is not a compound. A compound always gets a list, which is empty when
// neither it nor a compound ancestor has entries.
const PropertyList* PropertyBase::getSubProperties() const {
    const auto* self = jx::typedObjectCast<MultiPropertyBase>(this);
    if (!self) return nullptr;
    // Acquire pairs with the release store below. Two threads that both miss the cache walk the
    // same parent chain and store the same pointer, so no lock is needed.
    if (const PropertyList* cached = self->effectiveSubProperties_.load(std::memory_order_acquire))
        return cached;
    const PropertyList* found = &self->subProperties_;
    if (found->empty()) {
        for (const MultiPropertyBase* p = parent_; p; p = p->parent()) {
            if (p->kind() == kPropertyMulti && !p->subProperties_.empty()) {
                found = &p->subProperties_;
                break;
            }
        }
    }
    self->effectiveSubProperties_.store(found, std::memory_order_release);
    return found;
}

namespace {

// Get and Set of one mapped type.
template <class M>
bool transferMapped(const PropertyBase& p, const PropertyContext& context, int32_t op, void* storage) {
    // The cast guards the untyped storage: if the property does not map to M, the call fails
    // before storage is read or written.
    const auto* mapped = jx::typedObjectCast<PropertyMappedT<M>>(&p);
    if (!mapped || !storage) return false;
    if (op == kTransferGet) {
        auto* get = static_cast<PropertyTransferGet*>(storage);
        std::optional<M> v = mapped->getMappedValue(context, get->display);
        // Checked before the assignment, so an absent value leaves the destination untouched.
        if (!v || !get->destination) return false;
        *static_cast<M*>(get->destination) = std::move(*v);
        return true;
    }
    mapped->setMappedValue(context, *static_cast<const M*>(storage));
    return true;
}

bool transferTyped(const PropertyBase& p, const PropertyContext& context, int32_t op, void* storage) {
    switch (p.kind()) {
    case kPropertyId:
        return transferMapped<QVID>(p, context, op, storage);
    case kPropertyString:
        return transferMapped<jx::ImmutableString>(p, context, op, storage);
    case kPropertyBool:
        return transferMapped<bool>(p, context, op, storage);
    case kPropertyFloat:
        return transferMapped<double>(p, context, op, storage);
    case kPropertyInt:
        return transferMapped<int32_t>(p, context, op, storage);
    case kPropertyColor:
        return transferMapped<jx::Color>(p, context, op, storage);
    // Both kinds share int64_t, so callers must pass storage of that width for an enum as well.
    case kPropertyEnum:
    case kPropertyFlags:
        return transferMapped<int64_t>(p, context, op, storage);
    default:
        return false; // Void and Multi have no typed value
    }
}

} // namespace

// Storage must match the operation and be non-null for the count and variant operations; the typed
// path checks for null itself. Count and ToVariant always answer true, while FromVariant passes on
// the property's own answer.
bool PropertyBase::transferValue(const PropertyContext& context, int32_t op, void* storage) const {
    switch (op) {
    case kTransferCount:
        *static_cast<int32_t*>(storage) = getElementCount(context);
        return true;
    case kTransferGet:
    case kTransferSet:
        return transferTyped(*this, context, op, storage);
    case kTransferToVariant:
        getValueVariant(context, *static_cast<jx::Variant*>(storage), false);
        return true;
    case kTransferFromVariant:
        return setValueVariant(context, *static_cast<const jx::Variant*>(storage));
    default:
        return false;
    }
}

bool PropertyBase::hasFlagBits(const PropertyContext& context, int64_t mask) const {
    const auto* mapped = jx::typedObjectCast<PropertyMappedT<int64_t>>(this);
    if (!mapped) return false;
    const std::optional<int64_t> v = mapped->getMappedValue(context, false);
    // One shared bit is enough: value 6 with mask 4 gives true, with mask 1 false. A mask of 0 is
    // false for every value.
    return v && (*v & mask) != 0;
}

void MultiPropertyBase::appendSubProperty(PropertyBase* property) {
    subProperties_.append(property);
    // Access is only ever taken away here, and the flags sit on the property itself, so the loss
    // shows in every list that holds it. They are read at this moment; restricting the compound
    // later does not reach sub-properties already appended.
    if (!inPlaceReadable()) property->setInPlaceReadable(false);
    if (!inPlaceWritable()) property->setInPlaceWritable(false);
}

// ---- PropertyTable ----

void PropertyTable::copyFromBase(const PropertyTable& base) {
    // What follows replaces this table's category, lists and inflate targets, so a derived class
    // copies first and adds its own properties afterwards. The entries point to the same property
    // objects as the base's.
    if (&base == this) return;
    category_ = base.category_;
    ownProperties_.assign(base.ownProperties_);
    childLayoutProperties_.assign(base.childLayoutProperties_);
    inflateTargets_.copyAssign(base.inflateTargets_);
}

void PropertyTable::addProperty(PropertyBase* property) {
    (property->isChildLayout() ? childLayoutProperties_ : ownProperties_).append(property);
}

} // namespace qv
