// The arpeggiator of the piano-roll document: held notes and chords become
// a rhythmic arpeggio over one or more octaves, stepped by a grid or by a
// drawn pattern.
#include <algorithm>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

struct ArpStep {
    int64_t offset = 0;
    int64_t length = 0;
    int32_t pitchOffset = 0;
    bool ignoreRange = false;
    bool hold = false;
    // Points into the pattern's own notes, so the steps must not outlive the pattern. It is null
    // for the plain grid step, which has no note to take levels from.
    const PianoRollNote* source = nullptr;
};

// Integer division may bring a short step down to 0 (a step of 6 with timeMul -3 gives 6 / 8 = 0);
// arpeggiateOp then leaves the notes as they are.
int64_t arpStep(int64_t step, int32_t timeMul) {
    switch (timeMul) {
    case 1:
        return mulTicks(step, 2);
    case 2:
        return mulTicks(step, 3);
    case 3:
        return mulTicks(step, 4);
    case -1:
        return step / 2;
    case -2:
        return step / 4;
    case -3:
        return step / 8;
    default:
        return step;
    }
}

double patternFactor(int32_t timeMul) {
    switch (timeMul) {
    case 1:
        return 2.0;
    case 2:
        return 3.0;
    case 3:
        return 4.0;
    case -3:
        return 0.125;
    case -2:
        return 0.25;
    case -1:
        return 0.5;
    default:
        return 1.0;
    }
}

// The steps of a drawn pattern, and its period; empty when it gives none.
std::vector<ArpStep> patternSteps(const ToolPattern& pattern, int32_t timeMul, int64_t bar, int64_t& period) {
    std::vector<ArpStep> steps;
    if (!pattern.present()) return steps;
    const double f = patternFactor(timeMul);
    const int64_t e = toolPatternLength(pattern, bar);
    for (int32_t i = 0; i < pattern.count; ++i) {
        const PianoRollNote& pn = pattern.notes[i];
        if (pn.color == 12) continue;
        ArpStep s;
        s.offset = ticksFromDouble(double(pn.start) * f);
        s.length = ticksFromDouble(double(pn.length) * f);
        // Pitch 60 is the neutral row: a pattern note at 63 plays the chosen source note 3
        // semitones higher.
        s.pitchOffset = int32_t(pn.pitch) - 60;
        s.ignoreRange = pn.color == 8;
        // A note that starts at 0 and spans the whole pattern is no step in the rhythm; it asks
        // for the full chord to sound underneath.
        s.hold = pn.start == 0 && pn.length >= e;
        s.source = &pn;
        if (s.length > 0) steps.push_back(s);
    }
    period = ticksFromDouble(double(e) * f);
    // A period of 0 would keep the caller's time loop from advancing, so such a pattern counts as
    // none and the grid step takes over.
    if (period <= 0) steps.clear();
    return steps;
}

} // namespace

// During a continuous edit startTool puts the base notes back first, so repeated calls with new
// parameters start from the same chord and do not arpeggiate their own output.
void PianoRollDocument::arpeggiate(const ArpeggiateParams& p, int64_t step) {
    startTool("Arpeggiate");
    arpeggiateOp(p, step);
}

void PianoRollDocument::arpeggiateOp(const ArpeggiateParams& p, int64_t step) {
    std::vector<PianoRollNote> sources;
    std::vector<PianoRollNote> out;
    for (const PianoRollNote& n : notes) {
        // Notes that fail this test go straight to the output unchanged; the sources are replaced
        // by what is generated below.
        const bool source = inScope(n) && n.length >= 1 && !n.slide();
        (source ? sources : out).push_back(n);
    }
    step = arpStep(step, p.timeMul);
    if (sources.empty() || step < 1) return finishEdit();

    int64_t period = 0;
    std::vector<ArpStep> steps = patternSteps(p.pattern, p.timeMul, meterSegments.front().barLength, period);
    const bool usePattern = !steps.empty();
    if (!usePattern) {
        period = step;
        steps.push_back({0, step, 0, false, false, nullptr});
    }
    const bool anyHold = std::any_of(steps.begin(), steps.end(), [](const ArpStep& s) { return s.hold; });
    const int64_t range = std::clamp(p.range, 1, 8);
    const double gate = std::clamp(double(p.gate), 0.02, 1.0);
    const int64_t k = int64_t(steps.size());

    // Between two neighbouring bounds the set of sounding sources is constant, so each such
    // segment can be treated as one fixed chord.
    std::vector<int64_t> bounds;
    for (const PianoRollNote& n : sources) {
        bounds.push_back(n.start);
        bounds.push_back(n.end());
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    int64_t origin = sources.front().start;
    bool inBlock = false;
    uint16_t blockGroup = 0;
    std::vector<size_t> remembered;
    size_t nextSource = 0; // sources are in start order
    std::vector<size_t> sounding;
    for (size_t b = 0; b + 1 < bounds.size(); ++b) {
        const int64_t segStart = bounds[b];
        const int64_t segEnd = bounds[b + 1];
        while (nextSource < sources.size() && sources[nextSource].start <= segStart)
            sounding.push_back(nextSource++);
        // Each end is itself a bound, so an end before segEnd means the note stopped at segStart
        // or earlier. With bounds 0, 96 and 192, a note from 0 to 96 is dropped for the segment
        // from 96 to 192.
        std::erase_if(sounding, [&](size_t i) { return sources[i].end() < segEnd; });
        std::vector<size_t> active = sounding;
        std::stable_sort(active.begin(), active.end(),
                         [&](size_t x, size_t y) { return sources[x].pitch < sources[y].pitch; });
        if (active.empty()) {
            inBlock = false;
            remembered.clear();
            continue;
        }
        // A block is an unbroken run of segments with something sounding. Sync 1 restarts the step
        // count at each block, sync 2 also whenever the chord changes, and other values keep
        // counting from the first source.
        if (inBlock) {
            if (p.sync == 2 && active != remembered) origin = segStart;
        } else {
            inBlock = true;
            blockGroup = p.groupNotes ? newGroupId() : 0;
            if (p.sync == 1 || p.sync == 2) origin = segStart;
        }
        remembered = active;
        auto groupOf = [&](const PianoRollNote& n) { return blockGroup != 0 ? blockGroup : n.group; };
        if (anyHold) {
            for (size_t i : active) {
                PianoRollNote c = sources[i];
                c.start = segStart;
                c.length = segEnd - segStart;
                c.id = takeNoteId();
                c.group = groupOf(sources[i]);
                out.push_back(c);
            }
        }
        const int64_t n = int64_t(active.size());
        const int64_t u = n * range;
        // Begins at the period boundary at or before the segment, so a period cut by a chord
        // change is visited from both sides; the range test on e lets each side take just its own
        // steps.
        for (int64_t t = segStart - floorMod(segStart - origin, period); t < segEnd;
             t = addTicks(t, period)) {
            const int64_t x = floorDiv(t - origin, period);
            for (int64_t s = 0; s < k; ++s) {
                const ArpStep& st = steps[size_t(s)];
                const int64_t e = addTicks(t, st.offset);
                if (st.hold || e < segStart || e >= segEnd) continue;
                // Steps are numbered on from the origin. With 3 notes and range 2, u is 6: step 4
                // gives octave 1, index 1, and step 6 opens cycle 1, where order 2 turns index 0
                // into 2.
                const int64_t z = s + x * k;
                const int64_t cycle = floorDiv(z, u);
                int64_t octave = floorMod(z, u) / n;
                int64_t index = floorMod(z, u) % n;
                if (p.order == 1 || (p.order == 2 && (cycle & 1))) index = n - 1 - index;
                if (p.rangePattern == 1 || (p.rangePattern == 2 && (cycle & 1))) octave = range - 1 - octave;
                const PianoRollNote& src = sources[active[size_t(index)]];
                const int64_t pitch =
                    int64_t(src.pitch) + st.pitchOffset + (st.ignoreRange ? 0 : 12 * octave);
                // The step is already counted, so a pitch out of range leaves a rest and does not
                // move later notes forward.
                if (pitch < 0 || pitch > kPrMaxPitch) continue;
                PianoRollNote c = src;
                c.id = takeNoteId();
                c.pitch = uint8_t(pitch);
                c.start = e;
                // A step of 48 with gate 0.5 lasts 24 ticks, but only 10 if the chord changes 10
                // ticks later.
                c.length =
                    std::max<int64_t>(1, std::min(ticksFromDouble(double(st.length) * gate), segEnd - e));
                c.group = groupOf(src);
                if (usePattern) blendLevels(c, *st.source, p.levels);
                out.push_back(c);
            }
        }
    }
    // The output is in order of generation, not of time; finishEdit sorts it.
    notes = std::move(out);
    finishEdit();
}

} // namespace qv::seq
