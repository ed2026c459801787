#pragma once
// The built-in cursor pictures of the X layer, kept as Windows cursor files
// (read with platform/cursor_file.h).
#include <cstddef>
#include <cstdint>

#include "platform/cursor_file.h"

namespace qv::platform::x11 {

// The built-in cursor file of a cursor kind; false for kinds without one.
bool embeddedCursorFile(int32_t kind, const uint8_t*& data, size_t& size);

} // namespace qv::platform::x11
