#pragma once
// The columns of the developer tools' property tree: title and column flag.
#include <cstdint>

namespace qv {

struct PropertyTreeColumn {
    const char* title;
    uint32_t flag;
};
inline constexpr PropertyTreeColumn kPropertyTreeColumns[4] = {
    {"Name", 0},
    {"Value", 1},
    {"Kind", 0},
    {"Target Class", 0},
};

} // namespace qv
