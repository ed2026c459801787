#pragma once
// The class tables of the number fields and range pairs, and the
// sub-properties "min" and "max" of a number field's clamp.
#include "ui/editors/number_edit.h"
#include "ui/properties/property_detail.h"

namespace qv {

template <class V> struct SubPropertyRegistration<NumberEditClampT<V>> {
    static void run(MultiPropertyBase& owner);
};

PropertyTable* numberEditIntPropertyTable();
PropertyTable* numberEditFloatPropertyTable();
PropertyTable* numberEditRangeIntPropertyTable();
PropertyTable* numberEditRangeFloatPropertyTable();

} // namespace qv
