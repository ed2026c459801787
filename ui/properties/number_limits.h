#pragma once
// Number limits that a class table's entry carries for a property, so a
// class can narrow an inherited property without a property object of its
// own. The records live in one process-wide list that only grows; an entry
// addresses its record by index.
#include <cstdint>
#include <optional>
#include <utility>

#include "ui/properties/property_base.h"

namespace qv {

struct NumberLimitsT {
    using ValueProvider = double (*)(const PropertyContext&);
    using RangeProvider = std::pair<double, double> (*)(const PropertyContext&);

    // A value slot holds a double for Float properties and an int in its
    // low half for the others.
    struct Slot {
        uint64_t bits = 0;
        double asDouble() const;
        int32_t asInt() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
        void setDouble(double v);
        void setInt(int32_t v) { bits = static_cast<uint32_t>(v); }
    };

    Slot min;
    bool hasMin = false;
    Slot max;
    bool hasMax = false;
    double dragLow = 0, dragHigh = 0;
    bool hasDragRange = false;
    Slot emptyValue;
    bool hasEmptyValue = false;
    uint8_t digits = 0;
    bool hasDigits = false;
    ValueProvider minProvider = nullptr;
    ValueProvider maxProvider = nullptr;
    RangeProvider dragRangeProvider = nullptr;

    // A set provider wins over the stored value; int forms truncate toward zero.
    std::optional<int32_t> getMin(const PropertyContext& context) const;
    std::optional<int32_t> getMax(const PropertyContext& context) const;
    std::optional<int32_t> getEmptyValue() const;
    std::optional<std::pair<int32_t, int32_t>> getDragRange(const PropertyContext& context) const;
    std::optional<double> getMinDouble(const PropertyContext& context) const;
    std::optional<double> getMaxDouble(const PropertyContext& context) const;
    std::optional<double> getEmptyValueDouble() const;
    std::optional<std::pair<double, double>> getDragRangeDouble(const PropertyContext& context) const;
    // Editors show -1 digits when none are set.
    int32_t digitsOrNone() const { return hasDigits ? digits : -1; }
};

// The record one edit of a table entry made, resolved on every use because
// the list moves when it grows.
struct NumberLimitsRef {
    NumberLimitsT* recordPointer = nullptr;
    int32_t index = -1;
    int32_t kind = 0;

    NumberLimitsT* record() const;
    NumberLimitsRef& setMin(int32_t v);
    NumberLimitsRef& setMax(int32_t v);
    NumberLimitsRef& setMinDouble(double v);
    NumberLimitsRef& setMaxDouble(double v);
    NumberLimitsRef& setDragRange(double low, double high);
    NumberLimitsRef& setDigits(uint8_t digits);
    NumberLimitsRef& setMinProvider(NumberLimitsT::ValueProvider f);
    NumberLimitsRef& setMaxProvider(NumberLimitsT::ValueProvider f);
    NumberLimitsRef& setDragRangeProvider(NumberLimitsT::RangeProvider f);
};

// Number of records made so far (records are never removed).
uint32_t globalLimitsCount();
// The property's own limits and default as a record: Float and Int
// properties only, every other kind (and null) the empty record.
NumberLimitsT deriveDefaultLimits(const PropertyBase* property);
// A copy of the record at index, or the derived defaults for -1 or an index
// past the list.
NumberLimitsT getPropertyLimits(const PropertyBase* property, int32_t index);
// The limits of a table entry.
inline NumberLimitsT getEntryLimits(const PropertyList::Entry& entry) {
    return getPropertyLimits(entry.property, entry.limitsIndex);
}

} // namespace qv
