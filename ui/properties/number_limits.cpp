/*
 * Keeps numeric limits (bounds, drag range, empty value, digits) as records in one process-wide
 * list and works out which limits apply to a table entry. PropertyTable::editLimits copies an
 * entry's current limits into a new record, points the entry at it and returns a reference whose
 * chained setters fill that record. Reading goes through getPropertyLimits, which copies a record
 * out by index or, without a usable index, derives one from the property itself. The getters then
 * choose between provider, stored value and no limit. The list's mutex is held for each append,
 * lookup, copy and count.
 */
#include "ui/properties/number_limits.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "ui/properties/property_detail.h"

namespace qv {

namespace {

// Appended to while class tables are filled, read afterwards; the lock
// keeps two tables filled on different threads from tearing the list.
struct LimitsList {
    std::mutex lock;
    std::deque<NumberLimitsT> records; // elements never move
};

// Built on first use, so a table filled during static initialisation of another source file still
// finds a constructed list.
LimitsList& globalLimitsList() {
    static LimitsList list;
    return list;
}

int32_t appendRecord(const NumberLimitsT& record) {
    LimitsList& list = globalLimitsList();
    std::lock_guard<std::mutex> hold(list.lock);
    list.records.push_back(record);
    // The size is read under the same lock as the push, so no other append can shift it: the first
    // record gets index 0, the fourth index 3.
    return static_cast<int32_t>(list.records.size() - 1);
}

} // namespace

double NumberLimitsT::Slot::asDouble() const {
    double d;
    // Copies the bit pattern instead of converting the integer: the double 1.0 is kept as
    // 0x3FF0000000000000, not as 1.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void NumberLimitsT::Slot::setDouble(double v) {
    std::memcpy(&bits, &v, sizeof v);
}

std::optional<int32_t> NumberLimitsT::getMin(const PropertyContext& context) const {
    if (minProvider) return static_cast<int32_t>(minProvider(context));
    // Reads the low 32 bits only, so the slot must have been written for a non-Float kind. A slot
    // written as the double 1.0 has a zero low half and is meant for getMinDouble.
    if (hasMin) return min.asInt();
    return std::nullopt;
}
std::optional<int32_t> NumberLimitsT::getMax(const PropertyContext& context) const {
    if (maxProvider) return static_cast<int32_t>(maxProvider(context));
    if (hasMax) return max.asInt();
    return std::nullopt;
}
std::optional<int32_t> NumberLimitsT::getEmptyValue() const {
    if (hasEmptyValue) return emptyValue.asInt();
    return std::nullopt;
}
std::optional<std::pair<int32_t, int32_t>> NumberLimitsT::getDragRange(const PropertyContext& context) const {
    const std::optional<std::pair<double, double>> r = getDragRangeDouble(context);
    if (!r) return std::nullopt;
    // Drag bounds are kept as doubles for every kind, so the int form converts here: {0.5, 9.9}
    // becomes {0, 9}.
    return std::pair<int32_t, int32_t>{static_cast<int32_t>(r->first), static_cast<int32_t>(r->second)};
}
std::optional<double> NumberLimitsT::getMinDouble(const PropertyContext& context) const {
    if (minProvider) return minProvider(context);
    if (hasMin) return min.asDouble();
    return std::nullopt;
}
std::optional<double> NumberLimitsT::getMaxDouble(const PropertyContext& context) const {
    if (maxProvider) return maxProvider(context);
    if (hasMax) return max.asDouble();
    return std::nullopt;
}
std::optional<double> NumberLimitsT::getEmptyValueDouble() const {
    if (hasEmptyValue) return emptyValue.asDouble();
    return std::nullopt;
}
std::optional<std::pair<double, double>>
NumberLimitsT::getDragRangeDouble(const PropertyContext& context) const {
    if (dragRangeProvider) return dragRangeProvider(context);
    if (hasDragRange) return std::pair<double, double>{dragLow, dragHigh};
    return std::nullopt;
}

// Resolves the reference: a direct pointer wins, then the index; a negative or too large index
// gives null. The lock covers only the lookup. The returned pointer outlives it because push_back
// on a deque leaves existing elements in place and nothing erases records.
NumberLimitsT* NumberLimitsRef::record() const {
    if (recordPointer) return recordPointer;
    if (index < 0) return nullptr;
    LimitsList& list = globalLimitsList();
    std::lock_guard<std::mutex> hold(list.lock);
    if (static_cast<size_t>(index) >= list.records.size()) return nullptr;
    return &list.records[static_cast<size_t>(index)];
}

namespace {
// The kind decides the slot's format, and readers must use the matching getter. For a non-Float
// kind 2.9 is stored as 2, and the truncated value has to fit an int32_t.
void storeSlot(NumberLimitsT::Slot& slot, int32_t kind, double v) {
    if (kind == kPropertyFloat)
        slot.setDouble(v);
    else
        slot.setInt(static_cast<int32_t>(v));
}
} // namespace

NumberLimitsRef& NumberLimitsRef::setMin(int32_t v) {
    // Going through double loses nothing, as it holds every int32_t exactly. The reference's kind
    // then picks the format, so setMin(5) on a Float entry stores 5.0.
    return setMinDouble(v);
}
NumberLimitsRef& NumberLimitsRef::setMax(int32_t v) {
    return setMaxDouble(v);
}
NumberLimitsRef& NumberLimitsRef::setMinDouble(double v) {
    // Without a record the call changes nothing but still returns the reference, so a chain
    // started from an unknown name runs through without effect.
    if (NumberLimitsT* r = record()) {
        storeSlot(r->min, kind, v);
        r->hasMin = true;
    }
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setMaxDouble(double v) {
    if (NumberLimitsT* r = record()) {
        storeSlot(r->max, kind, v);
        r->hasMax = true;
    }
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setDragRange(double low, double high) {
    if (NumberLimitsT* r = record()) {
        r->dragLow = low;
        r->dragHigh = high;
        r->hasDragRange = true;
    }
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setDigits(uint8_t digits) {
    if (NumberLimitsT* r = record()) {
        r->digits = digits;
        r->hasDigits = true;
    }
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setMinProvider(NumberLimitsT::ValueProvider f) {
    // The stored minimum stays in the record; setting a null provider later makes the getters use
    // it again.
    if (NumberLimitsT* r = record()) r->minProvider = f;
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setMaxProvider(NumberLimitsT::ValueProvider f) {
    if (NumberLimitsT* r = record()) r->maxProvider = f;
    return *this;
}
NumberLimitsRef& NumberLimitsRef::setDragRangeProvider(NumberLimitsT::RangeProvider f) {
    if (NumberLimitsT* r = record()) r->dragRangeProvider = f;
    return *this;
}

uint32_t globalLimitsCount() {
    LimitsList& list = globalLimitsList();
    std::lock_guard<std::mutex> hold(list.lock);
    return static_cast<uint32_t>(list.records.size());
}

namespace {
// M is the property's mapped type, and the slot format is chosen from it. Only limits that are
// present set their flag, so an absent one stays distinguishable from a limit of 0.
template <class M> void fillFrom(NumberLimitsT& out, const PropertyMappedT<M>& p) {
    const MappedLimits<M> l = p.getLimits();
    const int32_t kind = std::is_same_v<M, double> ? kPropertyFloat : kPropertyInt;
    if (l.min) {
        storeSlot(out.min, kind, *l.min);
        out.hasMin = true;
    }
    if (l.max) {
        storeSlot(out.max, kind, *l.max);
        out.hasMax = true;
    }
    if (l.dragRange) {
        out.dragLow = static_cast<double>(l.dragRange->first);
        out.dragHigh = static_cast<double>(l.dragRange->second);
        out.hasDragRange = true;
    }
    if (l.digits) {
        out.digits = *l.digits;
        out.hasDigits = true;
    }
    if (const std::optional<M> d = p.getDefaultValue()) {
        storeSlot(out.emptyValue, kind, static_cast<double>(*d));
        out.hasEmptyValue = true;
    }
}
} // namespace

NumberLimitsT deriveDefaultLimits(const PropertyBase* property) {
    NumberLimitsT out;
    if (!property) return out;
    // The kind picks which mapped type to try, and the cast confirms it. A property of matching
    // kind but another class leaves the record empty.
    if (property->kind() == kPropertyFloat) {
        if (auto* p = dynamic_cast<const PropertyMappedT<double>*>(property)) fillFrom(out, *p);
    } else if (property->kind() == kPropertyInt) {
        if (auto* p = dynamic_cast<const PropertyMappedT<int32_t>*>(property)) fillFrom(out, *p);
    }
    return out;
}

NumberLimitsT getPropertyLimits(const PropertyBase* property, int32_t index) {
    if (index >= 0) {
        LimitsList& list = globalLimitsList();
        std::lock_guard<std::mutex> hold(list.lock);
        if (static_cast<size_t>(index) < list.records.size()) return list.records[static_cast<size_t>(index)];
    }
    return deriveDefaultLimits(property);
}

NumberLimitsRef PropertyTable::editLimits(jx::StringView name) {
    PropertyList* lists[2] = {&ownProperties_, &childLayoutProperties_};
    for (PropertyList* list : lists) {
        const int32_t i = list->findByName(name);
        if (i < 0) continue;
        PropertyList::Entry& entry = list->entryAt(static_cast<uint32_t>(i));
        // getPropertyLimits releases the list's mutex before appendRecord takes it; std::mutex is
        // not recursive, so the two must not be nested.
        const NumberLimitsT start = getPropertyLimits(entry.property, entry.limitsIndex);
        // Each edit appends a record, even for an entry that already had one. If a base table's
        // entry uses record 3, a derived copy starts with 3 too; editing the copy might move it to
        // 4 while the base still reads 3.
        entry.limitsIndex = appendRecord(start);
        NumberLimitsRef ref;
        ref.index = entry.limitsIndex;
        ref.kind = entry.property ? entry.property->kind() : 0;
        return ref;
    }
    return {};
}

} // namespace qv
