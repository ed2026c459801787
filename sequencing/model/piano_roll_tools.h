#pragma once
// What the piano-roll tools share: the seeded generator, the scale and
// stamp tables, note names, tool patterns, level blending and the snapping
// of times to a swung grid or a groove.
#include <cstdint>
#include <vector>

#include "sequencing/model/piano_roll_types.h"

namespace qv::seq {

class ToolRandom {
public:
    explicit ToolRandom(uint32_t seed) {
        state_ = seed * 0x9E3779B1u + 0x9E3779B9u;
        if (state_ == 0) state_ = 1;
    }
    uint32_t state() const { return state_; }
    void step() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
    }
    float unit() {
        step();
        return float(state_ >> 8) * (1.0f / 16777216.0f);
    }
    uint32_t index(uint32_t n) {
        step();
        return n == 0 ? 0 : state_ % n;
    }
    bool coin() {
        step();
        return (state_ >> 8) & 1u;
    }

private:
    uint32_t state_;
};

struct ScaleInfo {
    const char* name;
    uint16_t mask;
};

inline constexpr int32_t kScaleCount = 20;
const ScaleInfo& scaleInfo(int32_t index); // index clamped to 0..19
const char* noteName(int32_t pitchClass);  // class taken modulo 12

// Whether a scale index names a scale (-1 and the like are "no scale", whose
// mask holds every pitch class).
inline constexpr bool hasScale(int32_t scale) {
    return scale >= 0 && scale < kScaleCount;
}
uint32_t scaleMask(int32_t root, int32_t scale);
std::vector<int32_t> scaleDegrees(uint32_t mask);
int32_t snapToScale(int32_t pitch, uint32_t mask, int32_t direction);

struct StampRow {
    const char* name;
    uint8_t category; // 0 chords, 1 further chords, 2 scales, 3 percussion, 4 slides
    uint8_t count;
    int8_t pitch[12];
    uint8_t time[12];
    uint8_t slideMask;
};
inline constexpr int32_t kStampCount = 62;
const StampRow& stampRow(int32_t index);

int64_t toolPatternLength(const ToolPattern& pattern, int64_t unit);
void blendLevels(PianoRollNote& note, const PianoRollNote& patternNote, const LevelWeights& weights);
int64_t shiftByPower(int64_t t, int32_t k);
int64_t swingSnap(int64_t t, int64_t step, float swing);
int64_t grooveSnap(int64_t t, const std::vector<int64_t>& offsets, int64_t period);

// Rounds half away from zero, saturating at the 64-bit range.
int64_t roundAway(double v);
// Non-negative remainder; m must be positive.
inline int64_t floorMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}
inline int64_t floorDiv(int64_t a, int64_t m) {
    return (a - floorMod(a, m)) / m;
}

} // namespace qv::seq
