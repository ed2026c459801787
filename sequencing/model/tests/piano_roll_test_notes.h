/*
 * Names the beat and bar lengths in document ticks, builds notes from start, length and pitch, and
 * reads starts or pitches back in document order for comparing whole lists.
 */
#pragma once
// Small builders shared by the piano-roll document tests.
#include <cstdint>
#include <vector>

#include "sequencing/model/piano_roll_document.h"

namespace qv::seq::prtest {

inline constexpr int64_t kBeat = kPrQuarter;
inline constexpr int64_t kBar = kPrWholeNote;

inline PianoRollNote note(int64_t start, int64_t length, int pitch = 60) {
    PianoRollNote n;
    n.start = start;
    n.length = length;
    // The cast keeps the low eight bits, so 300 would become 44.
    n.pitch = uint8_t(pitch);
    return n;
}

inline std::vector<int64_t> starts(const PianoRollDocument& d) {
    std::vector<int64_t> out;
    for (const PianoRollNote& n : d.notes) out.push_back(n.start);
    return out;
}

inline std::vector<int> pitches(const PianoRollDocument& d) {
    std::vector<int> out;
    for (const PianoRollNote& n : d.notes) out.push_back(n.pitch);
    return out;
}

} // namespace qv::seq::prtest
