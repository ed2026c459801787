#pragma once
// How an item shows its checked state: not at all, as a check mark, or as
// a radio dot. Items (item_records.h) store it in their flags; the property
// system lists it among its enumerations.
#include <cstdint>

namespace qv {

enum class ItemCheckKind : uint32_t { None, Checkmark, Radio };

} // namespace qv
