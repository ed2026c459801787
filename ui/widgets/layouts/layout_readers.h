#pragma once
// Resource-text readers the flex box and the grid share.
#include <cstdint>

#include "ui/creation/widgets_reader.h"
#include "ui/properties/enum_tables.h"

namespace qv {

// An exact enumeration name of E; the current value otherwise.
template <class E>
int32_t readLayoutEnum(QVNode& node, const char* key, int32_t current, jx::Logger& logger) {
    return int32_t(readEnumAttribute<uint32_t>(&node, key, uint32_t(current), EnumNames<E>::table(), logger));
}
// An attribute's text; a value that resource text read as a list of words
// comes back as the words joined by blanks.
jx::ImmutableString readLayoutText(QVNode& node, const char* key, jx::Logger& logger);
// Reads a gap attribute (an integer prefix, unscaled); false when absent or empty.
bool readLayoutGap(QVNode& node, const char* key, jx::Logger& logger, int32_t& out);

} // namespace qv
