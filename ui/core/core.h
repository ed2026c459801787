#pragma once
// The input core's wake timeout: how long the UI thread may sleep after the
// current frame. It is raised to kNoWakeTimeout before the UI contexts are
// updated, lowered by them, and read by the back end as the longest wait.
#include <cstdint>

namespace qv {

struct Core {
    static constexpr int32_t kNoWakeTimeout = 2147483647;

    // Milliseconds.
    int32_t wakeTimeout = kNoWakeTimeout;
};

} // namespace qv
