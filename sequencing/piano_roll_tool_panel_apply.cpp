// The tool panel's apply: its rows turned into the tools' parameter
// records, and the Note properties and lane panels, which edit directly.
#include <algorithm>
#include <cmath>

#include "sequencing/model/piano_roll_tools.h"
#include "sequencing/piano_roll.h"
#include "sequencing/piano_roll_tool_panel.h"

namespace qv {

using seq::PianoRollNote;

namespace {
// Reads the panel's float rows as fractions, switches and integers, and hands them to the
// document's tools. apply first checks that the panel still owns the open edit, then branches on
// kind to note properties, lanes or the general tools. Row numbers are written out here, so they
// must stay in step with the row tables behind panelKind. The lane and note-property paths put
// back the opening state before they write, which keeps repeated changes from adding up.
struct Rows {
    const float* v;
    // Percent to fraction: 75 becomes 0.75.
    float pct(int32_t r) const { return v[r] / 100.0f; }
    bool on(int32_t r) const { return v[r] > 0.5f; }
    // Truncates, which loses nothing on non-slider rows because setValue has already rounded them.
    int32_t i(int32_t r) const { return int32_t(v[r]); }
    // Reads six consecutive rows, so levels(6) covers rows 6 to 11.
    seq::LevelWeights levels(int32_t first) const {
        seq::LevelWeights w;
        for (int32_t k = 0; k < 6; ++k) w.w[k] = pct(first + k);
        return w;
    }
};

// Points into the buffer without copying, so the buffer must not change while the tool uses the
// pattern. An empty one gives a null pointer and a count of 0.
seq::ToolPattern patternOf(const pianoroll::PatternBuffer& b) {
    return {b.notes.empty() ? nullptr : b.notes.data(), int32_t(b.notes.size()), b.length};
}

seq::RandomizeParams randomizeParams(const Rows& r) {
    seq::RandomizeParams p;
    p.patternEnabled = r.on(1), p.octave = r.i(2), p.range = r.i(3), p.key = r.i(4), p.scale = r.i(5);
    p.length = r.i(6), p.variation = r.pct(7), p.population = r.pct(8), p.stack = r.i(9);
    p.randomPortamento = r.on(10), p.glueSameNotes = r.on(11), p.seed = r.i(12), p.levelsEnabled = r.on(14);
    // Level amounts come from rows 15 to 20.
    for (int32_t k = 0; k < 6; ++k) p.levelAmounts[k] = r.pct(15 + k);
    p.resetBeforeProcessing = r.on(21), p.bipolar = r.on(22), p.levelsSeed = r.i(23);
    return p;
}

seq::RiffMachineParams riffParams(const Rows& r) {
    seq::RiffMachineParams p;
    p.noteProgression = r.on(0), p.chordProgression = r.on(8), p.chordSize = r.i(9);
    p.arpeggiation = r.on(10), p.mirroring = r.on(14), p.levelsAndPanning = r.on(17);
    p.articulation = r.on(20), p.groove = r.on(22), p.fit = r.on(24);
    p.previewUpToStep = r.i(27), p.workOnExistingScore = r.on(28), p.lengthBars = r.i(29);
    seq::RandomizeParams& n = p.randomize;
    // Each nested record is reset to its defaults before its fields are set, so a field not named
    // here keeps its default.
    n = seq::RandomizeParams();
    n.patternEnabled = 1, n.octave = r.i(1), n.range = r.i(2), n.key = r.i(3), n.scale = r.i(4);
    n.length = r.i(6), n.population = r.pct(5), n.seed = r.i(7);
    n.variation = 0, n.stack = 1, n.randomPortamento = 0, n.glueSameNotes = 0, n.levelsEnabled = 0;
    // The rows are crossed: row 19 feeds amount 0 and row 18 feeds amount 1.
    n.levelAmounts[0] = r.pct(19), n.levelAmounts[1] = r.pct(18);
    // One seed row drives both seeds. The offset keeps them different: seed 5 gives a levels seed
    // of 22.
    n.resetBeforeProcessing = 0, n.bipolar = 1, n.levelsSeed = r.i(7) + 17;
    seq::ArpeggiateParams& a = p.arpeggiate;
    a = seq::ArpeggiateParams();
    a.order = uint32_t(r.i(11)), a.range = r.i(12), a.gate = r.pct(13);
    a.timeMul = 0, a.rangePattern = 0, a.sync = 1, a.groupNotes = 0;
    p.flip = {uint8_t(r.on(15)), 0, uint8_t(r.on(16))};
    seq::ArticulateParams& t = p.articulate;
    t = seq::ArticulateParams();
    t.multiply = r.pct(21), t.gap = 0, t.variation = 0, t.seed = 1, t.chopChords = 0, t.useLengths = 1;
    t.onlyWithSelection = 0;
    seq::QuantizeParams& q = p.quantize;
    q = seq::QuantizeParams();
    // The three strengths are fixed at full, leaving swing as the one quantize setting taken from
    // a row.
    q.startTime = q.sensitivity = q.duration = 1.0f, q.mode = 2, q.swing = r.pct(23);
    seq::LimitParams& l = p.limit;
    l = seq::LimitParams();
    // Uses the same key and scale rows as the randomize record above, so notes are limited to the
    // scale they were generated with.
    l.key = r.i(3), l.scale = r.i(4), l.snap = 0, l.wrapToBottom = 0, l.rangeLow = r.i(25);
    l.rangeHigh = r.i(26), l.transpose = 0;
    return p;
}
} // namespace

void QVPianoRollPanel::apply() {
    if (finished) return;
    if (!ownsEdit()) {
        // Someone else ended the edit: the panel leaves without touching it.
        finished = 1;
        ownEdit = 0;
        // finish sees the finished flag and returns before it reaches the document. The comparison
        // skips the call when the roll has already let go of this panel.
        if (roll->toolPanel == this) roll->closeToolPanel(false);
        return;
    }
    if (kind == 14)
        applyNoteProperties();
    else if (kind == 9 || kind == 10)
        applyLanes();
    else if (kind != 15)
        applyTool();
    roll->invalidate();
    invalidate();
}

void QVPianoRollPanel::applyTool() {
    seq::PianoRollDocument& d = *roll->document;
    const Rows r{values};
    // Taken at rangeStart, which initPanel fixed when the panel opened.
    const int64_t L = roll->snapLengthOrDefault(rangeStart);
    PianoRollNote T = d.templateNote;
    // T is a copy, so the fallback length doesn't alter the document's template note.
    if (T.length < 1) T.length = L;
    switch (kind) {
    case 0:
        d.quantize({r.pct(0), r.pct(1), r.pct(2), uint8_t(r.i(3)), r.pct(4), r.levels(6),
                    patternOf(roll->patternBuffers[0])},
                   L);
        break;
    case 1:
        d.chop(
            {r.i(0) - 3, uint8_t(r.on(8)), uint8_t(r.on(9)), r.levels(2), patternOf(roll->patternBuffers[1])},
            L);
        break;
    case 2:
        d.arpeggiate({uint32_t(r.i(0)), r.i(1) - 3, r.i(2), uint8_t(r.i(3)), uint8_t(r.i(4)), r.pct(5),
                      uint8_t(r.on(13)), r.levels(7), patternOf(roll->patternBuffers[2])},
                     L);
        break;
    case 3:
        d.strum({uint8_t(r.on(1)), r.pct(2), r.pct(3), r.pct(4), r.pct(5), uint8_t(r.on(6)), uint8_t(r.on(7)),
                 uint8_t(r.on(9)), r.pct(10), r.pct(11), uint8_t(r.on(13)), uint8_t(r.on(14))},
                seq::kPrQuarter);
        break;
    case 4:
        d.flam(
            {r.pct(1), uint8_t(r.on(2)), uint8_t(r.on(3)), r.pct(4), uint8_t(r.on(5)), std::max(1, r.i(0))},
            seq::kPrSixteenth, int64_t(roll->tempo * 805306368.0 / 600.0));
        break;
    case 5: {
        static const int64_t kMul[] = {1, 1, 2, 4, 8}, kDiv[] = {2, 1, 1, 1, 1}, kTrash[] = {2, 3, 4, 6, 8};
        // Both rows index five-entry tables, hence the clamps. Period row 0 gives half a quarter,
        // row 1 a quarter and row 4 eight quarters.
        const int32_t period = std::clamp(r.i(0), 0, 4), trash = std::clamp(r.i(1), 0, 4);
        d.clawMachine({kMul[period] * seq::kPrQuarter / kDiv[period], int32_t(kTrash[trash]), r.pct(2),
                       uint8_t(r.on(3)), uint8_t(r.on(4))});
        break;
    }
    case 6:
        // Takes off the one that initPanel added, so row value 0 passes -1 as the scale.
        d.limit({r.i(0), r.i(1) - 1, uint8_t(r.i(2)), uint8_t(r.on(3)), r.i(4), r.i(5), r.i(6)});
        break;
    case 7:
        d.flip({uint8_t(r.on(0)), uint8_t(r.on(1)), uint8_t(r.on(2))});
        break;
    case 8:
        d.randomize(randomizeParams(r), L, rangeStart, rangeEnd, T);
        break;
    case 11:
        // Row 2 is a percentage of 201326592, which equals 24 * 0x800000: 50 gives 100663296. The
        // product is formed in double because a float can't hold every integer of this size.
        d.articulate({r.pct(1), int64_t(double(values[2]) * 201326592.0 / 100.0), r.pct(3), r.i(4),
                      uint8_t(r.on(5)), uint8_t(r.on(6)), uint8_t(r.on(7))});
        break;
    case 12:
        d.riffMachine(riffParams(r), L, T);
        break;
    case 13: {
        // Starts from one bar of the meter at rangeStart; row 2 halves it at 0, keeps it at 1 and
        // doubles it at 2.
        int64_t length = d.meterSegmentAt(rangeStart).barLength;
        if (r.i(2) == 0) length /= 2;
        if (r.i(2) == 2) length *= 2;
        d.chordProgression(
            {r.i(0), r.i(1), length, r.i(3), r.i(4), r.pct(5), uint8_t(r.on(6)), r.i(7), r.i(8)}, rangeStart,
            T);
        break;
    }
    default:
        break;
    }
}

// Level scaling and LFO keep the target they opened with.
void QVPianoRollPanel::applyLanes() {
    seq::PianoRollDocument& d = *roll->document;
    const Rows r{values};
    // Checked again on each run, so a target beyond the current lanes is ignored rather than
    // indexed.
    const bool lane = target >= 100 && target - 100 < int32_t(d.lanes.size());
    // Targets 0 to 6 are handled for kind 9 alone; kind 10 with such a target falls through to the
    // return below.
    if (kind == 9 && target >= 0 && target <= 6) {
        d.scaleLevels({r.pct(0), r.pct(1), r.pct(2), r.pct(3)}, target);
        return;
    }
    if (!lane) return;
    const int32_t index = target - 100;
    // Without this each slider move would work on the previous result: scaling by 50% twice would
    // leave 25%.
    d.lanes[size_t(index)].points = savedLanePoints;
    if (kind == 9) {
        const bool sel = d.hasTimeSelection();
        // Without a time selection both bounds are passed as 0.
        d.scaleLaneLevels({r.pct(0), r.pct(1), r.pct(2), r.pct(3)}, index, sel ? d.timeSelectionStart : 0,
                          sel ? d.timeSelectionEnd : 0);
        return;
    }
    const int64_t L = roll->snapLengthOrDefault(rangeStart);
    const seq::LfoParams p{r.pct(1), r.pct(2),  values[3],        uint8_t(r.on(5)), r.pct(6),
                           r.pct(7), values[8], uint8_t(r.on(9)), uint8_t(r.i(11)), r.pct(12)};
    // A quarter of the snap length, held to at least 1 because the division gives 0 for lengths
    // below 4.
    d.writeLfo(p, index, rangeStart, rangeEnd, std::max<int64_t>(1, L / 4),
               d.meterSegmentAt(rangeStart).barLength);
}

// Writes only the rows changed since the note's values were loaded; a start
// or length is rebuilt through the meter segment that holds its bar.
void QVPianoRollPanel::applyNoteProperties() {
    seq::PianoRollDocument& d = *roll->document;
    // Must come before the loop: each run then starts from the base notes, and rows the user left
    // alone keep the notes' own values.
    d.restoreBase();
    const auto changed = [&](int32_t row) { return ((changedRows >> row) & 1u) != 0; };
    const auto rounded = [](double v, int32_t lo, int32_t hi) {
        // Rounds and clamps before narrowing, so an out-of-range result can't wrap around in the
        // byte. A pan of 50 gives 50 / 100 * 64 + 64 = 96.
        return uint8_t(std::clamp<int64_t>(std::llround(v), lo, hi));
    };
    const float* v = values;
    // A change to one of the three rows rebuilds the whole start from all three, which is why it
    // is limited to a single selected note.
    const bool startChanged = singleNote && (changed(10) || changed(11) || changed(12));
    const bool lengthChanged = singleNote && (changed(13) || changed(14) || changed(15));
    for (PianoRollNote& n : d.notes) {
        // The rows were loaded from the first selected note, but a changed row is written to the
        // whole selection.
        if (!n.selected()) continue;
        if (changed(0)) n.pan = rounded(v[0] / 100.0 * 64 + 64, 0, 128);
        if (changed(1)) n.velocity = rounded(v[1] / 100.0 * 128, 0, 128);
        if (changed(2)) n.release = rounded(v[2] / 100.0 * 128, 0, 128);
        if (changed(3)) n.cutoff = rounded(v[3] / 100.0 * 127 + 128, 0, 255);
        if (changed(4)) n.resonance = rounded(v[4] / 100.0 * 127 + 128, 0, 255);
        if (changed(5)) n.finePitch = rounded(v[5] / 10.0 + 120, 0, 240);
        if (changed(8)) n.color = uint8_t(int32_t(v[8]) - 1);
        // Replaces bit 0 and keeps the others; the next line does the same for bit 1.
        if (changed(6)) n.flags = uint8_t((n.flags & ~1u) | (v[6] > 0.5f ? 1u : 0u));
        if (changed(7)) n.flags = uint8_t((n.flags & ~2u) | (v[7] > 0.5f ? 2u : 0u));
        if (startChanged) {
            const int64_t bar = int64_t(v[10]) - 1;
            const seq::MeterSegment* seg = &d.meterSegments.front();
            // Keeps the last segment that begins at or before the bar, so segments must be in
            // ascending order. With one starting at bar index 8, row value 11 means index 10, two
            // bars into it.
            for (const seq::MeterSegment& s : d.meterSegments)
                if (s.firstBar <= bar) seg = &s;
            // Sixteenths count from 1 and hold 24 units of 0x800000 each: sixteenth 3 with 12
            // units adds (12 + 48) * 0x800000 to the start of the bar.
            n.start = seg->start + (bar - seg->firstBar) * seg->barLength +
                      (int64_t(v[12]) + (int64_t(v[11]) - 1) * 24) * 0x800000;
        }
        if (lengthChanged) {
            // Read after the start has been rewritten, so whole bars are measured in the meter at
            // the note's new position.
            const int64_t B = d.meterSegmentAt(n.start).barLength;
            // One bar, 2 sixteenths and 12 units give B + 60 * 0x800000.
            n.length = (int64_t(v[15]) + int64_t(v[14]) * 24) * 0x800000 + int64_t(v[13]) * B;
        }
    }
    // Called once, after the loop has updated the selected notes.
    d.finishEdit();
}

} // namespace qv
