// Shared pieces of the piano-roll tools: tables, snapping and blending.
#include "sequencing/model/piano_roll_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// Bit k of a mask marks the pitch class k semitones above the root, so bit 0 is the root. 0xAB5
// sets bits 0, 2, 4, 5, 7, 9 and 11, which is C D E F G A B from root C. A row's position is the
// scale index that callers pass, so moving rows changes what an index means.
constexpr ScaleInfo kScales[kScaleCount] = {
    {"Major (Ionian)", 0xAB5},
    {"Major Bebop", 0xBB5},
    {"Major Hexatonic", 0x2B5},
    {"Major Pentatonic", 0x295},
    {"Major Persian", 0x973},
    {"Minor Harmonic", 0x9AD},
    {"Minor Hungarian", 0x9CD},
    {"Minor Melodic", 0xAAD},
    {"Minor Natural (Aeolian)", 0x5AD},
    {"Minor Neapolitan", 0x9AB},
    {"Minor Pentatonic", 0x4A9},
    {"Dorian", 0x6AD},
    {"Phrygian", 0x5AB},
    {"Lydian", 0xAD5},
    {"Mixolydian", 0x6B5},
    {"Locrian", 0x56B},
    {"Blues", 0x4E9},
    {"Whole Tone", 0x555},
    {"Diminished", 0xB6D},
    {"Chromatic", 0xFFF},
};

constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

} // namespace

const ScaleInfo& scaleInfo(int32_t index) {
    return kScales[std::clamp(index, 0, kScaleCount - 1)];
}

const char* noteName(int32_t pitchClass) {
    return kNoteNames[floorMod(pitchClass, 12)];
}

uint32_t scaleMask(int32_t root, int32_t scale) {
    if (!hasScale(scale)) return 4095;
    const uint32_t mask = kScales[scale].mask;
    const int32_t r = int32_t(floorMod(root, 12));
    // Rotates the mask left by the root within twelve bits: what the left shift pushes past bit 11
    // comes back at the bottom through the right shift. Major on root 2 turns 0xAB5 into 0xAD6,
    // the classes C# D E F# G A B.
    return ((mask >> (12 - r)) | (mask << r)) & 0xFFF;
}

std::vector<int32_t> scaleDegrees(uint32_t mask) {
    std::vector<int32_t> out;
    for (int32_t k = 0; k < 12; ++k)
        if (mask & (1u << k)) out.push_back(k);
    return out;
}

int32_t snapToScale(int32_t pitch, uint32_t mask, int32_t direction) {
    if ((mask & 0xFFF) == 0) return pitch;
    auto inMask = [mask](int64_t p) { return (mask >> floorMod(p, 12)) & 1u; };
    const int64_t p = pitch;
    // Searches outward one semitone at a time; distances 0 to 11 meet every pitch class. On a tie
    // the upper pitch wins unless direction is negative: with 0xAB5, pitch 61 becomes 62, or 60
    // for direction -1.
    for (int64_t i = 0; i < 12; ++i) {
        const bool up = p + i <= kPrMaxPitch && inMask(p + i);
        const bool down = p - i >= 0 && inMask(p - i);
        if (up) return int32_t(down && direction < 0 ? p - i : p + i);
        if (down) return int32_t(p - i);
    }
    return pitch;
}

int64_t roundAway(double v) {
    return ticksFromDouble(std::round(v));
}

int64_t toolPatternLength(const ToolPattern& pattern, int64_t unit) {
    if (pattern.length > 0) return pattern.length;
    if (!pattern.present()) return 0;
    // With no explicit length, the first note of color 12 sets the length by its end, even when
    // other notes end later.
    for (int32_t i = 0; i < pattern.count; ++i)
        if (pattern.notes[i].color == 12) return pattern.notes[i].end();
    int64_t latest = 0;
    for (int32_t i = 0; i < pattern.count; ++i) latest = std::max(latest, pattern.notes[i].end());
    if (latest <= 0 || unit <= 0) return latest;
    // Rounds the latest end up to a whole unit: an end at 100 with unit 48 gives 3 units, 144.
    return mulTicks((latest + unit - 1) / unit, unit);
}

void blendLevels(PianoRollNote& note, const PianoRollNote& patternNote, const LevelWeights& weights) {
    for (int32_t k = 0; k < 6; ++k) {
        const float w = weights.w[k];
        // Written as a negated test so that a NaN weight is skipped along with zero and negative
        // ones.
        if (!(w > 0.0f)) continue;
        const int32_t v = PianoRollDocument::noteProperty(note, k);
        const int32_t target = PianoRollDocument::noteProperty(patternNote, k);
        // Capping the weight at 1 keeps the result from passing the target. A value of 100 with
        // target 64 and weight 0.5 moves by -18 to 82.
        const int64_t delta = roundAway(double(target - v) * std::min(double(w), 1.0));
        PianoRollDocument::setNoteProperty(note, k, int32_t(v + delta));
    }
}

int64_t shiftByPower(int64_t t, int32_t k) {
    // The exponent is held to 8 either way, so the factor stays between 1/256 and 256.
    if (k > 0) return mulTicks(t, int64_t(1) << std::min(k, 8));
    if (k < 0) return t >> std::min(-k, 8);
    return t;
}

int64_t swingSnap(int64_t t, int64_t step, float swing) {
    if (step <= 0) return t;
    const int64_t centre = t / step;
    // Odd grid points are delayed by up to half a step at swing 1. With step 100 and swing 0.5 the
    // grid runs 0, 125, 200, so time 110 snaps to 125.
    const int64_t late = ticksFromDouble(double(step) * 0.5 * double(swing));
    int64_t best = t;
    int64_t bestDistance = -1;
    // Both neighbours are tried because a time late in its cell can lie nearer the next point, and
    // a delayed point can leave the previous one nearer. The strict comparison below keeps the
    // earlier point on a tie.
    for (int64_t i = centre - 1; i <= centre + 1; ++i) {
        if (i < 0) continue;
        const int64_t point = addTicks(mulTicks(step, i), (i & 1) ? late : 0);
        const int64_t distance = std::llabs(subTicks(point, t));
        if (bestDistance < 0 || distance < bestDistance) best = point, bestDistance = distance;
    }
    return best;
}

int64_t grooveSnap(int64_t t, const std::vector<int64_t>& offsets, int64_t period) {
    if (period <= 0) return std::max<int64_t>(t, 0);
    const int64_t r = t % period;
    int64_t best = t;
    int64_t bestDistance = -1;
    for (int64_t j = -1; j <= 1; ++j)
        for (int64_t o : offsets) {
            // Takes the start of t's period, moves it by j periods and adds the offset. Period 96
            // with an offset of 0 lets time 95 reach 96, which belongs to the next period. With no
            // offsets t stays as it is, apart from the floor at 0.
            const int64_t c = addTicks(subTicks(addTicks(t, mulTicks(period, j)), r), o);
            const int64_t distance = std::llabs(subTicks(c, t));
            if (bestDistance < 0 || distance < bestDistance) best = c, bestDistance = distance;
        }
    return std::max<int64_t>(best, 0);
}

} // namespace qv::seq
