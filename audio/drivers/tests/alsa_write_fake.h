#pragma once
// Stand-ins for snd_pcm_writei and snd_pcm_recover, linked into the test
// program ahead of libasound: they pass every call through, unless switched
// on, when a write takes only part of its frames and some writes answer an
// under-run or a suspend (whose recovery the fake answers itself).
#include <atomic>
#include <cstdint>

namespace kmo_test {

struct AlsaWriteFake {
    std::atomic<bool> on{false};
    // Every how many calls one answers -EPIPE (nothing written), and every
    // how many one answers -ESTRPIPE; 0: never.
    uint32_t pipeEvery = 0;
    uint32_t suspendEvery = 0;
    std::atomic<uint32_t> calls{0};
    std::atomic<uint32_t> shortened{0};
    std::atomic<uint32_t> errors{0};
    std::atomic<uint32_t> recovered{0};
};

extern AlsaWriteFake gAlsaWrites;

} // namespace kmo_test
