// The pitch and level tools of the piano-roll document: limit, flip, level
// scaling of notes and lanes, and the LFO written into a lane.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// Rounds up only for a >= 0 and b > 0, since integer division truncates toward zero. ceilDiv(12,
// 12) is 23 / 12 = 1 and ceilDiv(13, 12) is 24 / 12 = 2.
int64_t ceilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

// Phase counts cycles, and floor wraps negative values too, so -0.25 reads as 0.75. The result
// spans -1 to 1; a shape other than 1 or 2 gives the sine.
double lfoWave(uint8_t shape, double phase) {
    const double f = phase - std::floor(phase);
    if (shape == 1) return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4;
    if (shape == 2) return f < 0.5 ? 1.0 : -1.0;
    return std::sin(2 * std::numbers::pi * f);
}

} // namespace

void PianoRollDocument::limit(const LimitParams& p) {
    startTool("Limit");
    limitOp(p);
}

void PianoRollDocument::limitOp(const LimitParams& p) {
    const uint32_t mask = scaleMask(p.key, p.scale);
    const int64_t low = std::clamp(p.rangeLow, 0, kPrMaxPitch);
    const int64_t high = std::clamp(p.rangeHigh, 0, kPrMaxPitch);
    const int64_t lo = std::min(low, high);
    const int64_t hi = std::max(low, high);
    bool toggle = false;
    // A downward transpose can make g negative, and the shift count has to stay within 0 to 11,
    // hence floorMod instead of %.
    auto inMask = [mask](int64_t g) { return (mask >> floorMod(g, 12)) & 1u; };
    for (PianoRollNote& n : notes) {
        if (!inScope(n)) continue;
        int64_t g = int64_t(n.pitch) + p.transpose;
        // 4095 has all twelve bits set, so no pitch class is excluded and the search is skipped.
        if (mask != 4095 && !inMask(g)) {
            // Snap 1 searches down and snap 2 alternates, going up first; toggle flips only on
            // notes that needed snapping. Twelve steps visit each pitch class once, so the loop
            // ends even on an empty mask.
            const int64_t dir = p.snap == 1 ? -1 : p.snap == 2 && toggle ? -1 : 1;
            for (int32_t i = 0; i < 12 && !inMask(g); ++i) g += dir;
            toggle = !toggle;
        }
        // Folding by whole octaves keeps the pitch class: with hi = 60, 61 drops to 49. The lower
        // bound is applied second, so it wins when the range is narrower than an octave.
        if (g > hi) g -= ceilDiv(g - hi, 12) * 12;
        if (g < lo) g += ceilDiv(lo - g, 12) * 12;
        // Collapses everything into the octave that begins at lo: with lo = 48, 67 becomes 48 + 7
        // = 55.
        if (p.wrapToBottom) g = lo + floorMod(g - lo, 12);
        n.pitch = uint8_t(std::clamp<int64_t>(g, 0, kPrMaxPitch));
    }
    finishEdit();
}

void PianoRollDocument::flip(const FlipParams& p) {
    startTool("Flip");
    flipOp(p);
}

void PianoRollDocument::flipOp(const FlipParams& p) {
    const SelectionBounds b = selectionBounds();
    if (!b.found) return finishEdit();
    int64_t latestStart = 0;
    for (const PianoRollNote& n : notes)
        if (inScope(n)) latestStart = std::max(latestStart, n.start);
    for (PianoRollNote& n : notes) {
        if (!inScope(n)) continue;
        // With preserveStartTimes the starts are mirrored, so the earliest and latest swap places.
        // Otherwise the whole extent is mirrored: in bounds 0 to 100, a note at 10 with length 20
        // moves to 70.
        if (p.horizontally)
            n.start = std::max<int64_t>(0, p.preserveStartTimes ? b.start + (latestStart - n.start)
                                                                : b.start + (b.end - n.start - n.length));
        if (p.vertically) n.pitch = uint8_t(b.minPitch + b.maxPitch - n.pitch);
    }
    finishEdit();
}

// Center -1 to 1 becomes a pivot a between 0 and 1, and tension bends the distance from it. For
// center 0 and tension 0.5, x = 0.625 is 0.25 of the way out, the exponent 0.5 makes that 0.5, and
// the result is 0.75 before multiply and offset.
float PianoRollDocument::levelCurve(float x, const LevelScalingParams& p) {
    const double a = 0.5 * double(p.center) + 0.5;
    double v = double(x) - a;
    const double b = std::max(a, 1.0 - a);
    if (p.tension != 0.0f && b > 0) {
        const double d = std::min(1.0, std::fabs(v) / b);
        v = (v < 0 ? -1.0 : 1.0) * std::pow(d, std::pow(4.0, -double(p.tension))) * b;
    }
    return float(std::clamp(v * double(p.multiply) + a + double(p.offset), 0.0, 1.0));
}

void PianoRollDocument::scaleLevels(const LevelScalingParams& p, int32_t property) {
    startTool("Scale levels");
    const NotePropertyInfo& info = notePropertyInfo(property);
    const double lo = info.minimum;
    const double r = info.maximum - info.minimum;
    for (PianoRollNote& n : notes) {
        if (!inScope(n)) continue;
        const double v = noteProperty(n, property);
        const double curved = double(levelCurve(float((v - lo) / r), p));
        setNoteProperty(n, property, int32_t(roundAway(curved * r) + info.minimum));
    }
    finishEdit();
}

void PianoRollDocument::scaleLaneLevels(const LevelScalingParams& p, int32_t lane, int64_t from, int64_t to) {
    if (lane < 0 || size_t(lane) >= lanes.size()) return;
    pushUndo("Scale levels");
    // An empty or inverted range means the whole lane; otherwise to is exclusive.
    for (LanePoint& point : lanes[size_t(lane)].points)
        if (from >= to || (point.position >= from && point.position < to))
            point.value = levelCurve(point.value, p);
    finishEdit();
}

void PianoRollDocument::writeLfo(const LfoParams& p, int32_t lane, int64_t from, int64_t to, int64_t step,
                                 int64_t unit) {
    if (lane < 0 || size_t(lane) >= lanes.size() || from >= to || step <= 0 || unit <= 0) return;
    pushUndo("LFO");
    deleteLanePoints(lane, from, to - 1);
    const int64_t span = subTicks(to, from);
    // Rounds up so that a partial last step still gets a point: span 100 and step 24 give 5
    // points, the last at 96.
    const int64_t count = std::min(kMaxWrittenPoints, (span - 1) / step + 1);
    std::vector<LanePoint> wave;
    wave.reserve(size_t(count));
    double phase = p.phase;
    for (int64_t h = 0; h < count; ++h) {
        // h * step stays below span, so o approaches 1 without reaching it.
        const double o = p.endEnabled ? double(h) * double(step) / double(span) : 0.0;
        const double centre = p.startValue + o * (double(p.endValue) - p.startValue);
        const double amplitude = p.startRange + o * (double(p.endRange) - p.startRange);
        double speed = p.startSpeed;
        // A geometric sweep needs both speeds positive; halfway from 1 to 4 it gives 2, where the
        // linear branch gives 2.5.
        if (p.endEnabled && p.log && p.startSpeed > 0 && p.endSpeed > 0)
            speed = p.startSpeed * std::pow(double(p.endSpeed) / p.startSpeed, o);
        else if (p.endEnabled)
            speed = p.startSpeed + o * (double(p.endSpeed) - p.startSpeed);
        const double value = centre + lfoWave(p.shape, phase) * amplitude * 0.5;
        wave.push_back({from + h * step, float(std::clamp(value, 0.0, 1.0))});
        // Speed is in cycles per unit. Accumulating the phase keeps the wave continuous while the
        // speed changes.
        phase += speed * double(step) / double(unit);
    }
    insertLanePoints(lanes[size_t(lane)], from, std::move(wave));
    finishEdit();
}

} // namespace qv::seq
