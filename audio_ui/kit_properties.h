#pragma once
// Helpers of the kit's class tables.
#include "base/immutable_string.h"

namespace qv {

// Gives a property its display name and answers it for addProperty.
template <class P> P& namedKitProperty(P& property, const char* displayName) {
    property.setDisplayName(jx::ImmutableString(displayName));
    return property;
}

} // namespace qv
