// The timing tools of the piano-roll document: quantize, chop, articulate,
// strum, flam and the claw machine. Each command is the tool's operation
// behind startTool, so that the riff machine can chain the operations under
// its own single entry.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// Caps both the pieces made from one note and the pattern repeats tried on it, so a tiny step
// under a long note cannot grow without bound.
constexpr int32_t kMaxPiecesPerNote = 8192;

// One slice of the chop pattern, relative to the start of a period. The source pointer borrows
// from the pattern in ChopParams, so a piece must not outlive those params. It is null for the
// plain step piece, whose cutOnly flag keeps it from being dereferenced.
struct ChopPiece {
    int64_t offset;
    int64_t length;
    bool cutOnly;
    int32_t pitchOffset;
    const PianoRollNote* source;
};

// Distinct sorted values.
std::vector<int64_t> distinctSorted(std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The first value of a sorted list above t, or -1 when there is none.
int64_t firstAbove(const std::vector<int64_t>& sorted, int64_t t) {
    auto it = std::upper_bound(sorted.begin(), sorted.end(), t);
    return it == sorted.end() ? -1 : *it;
}

int64_t roundEven(double v) {
    if (std::isnan(v)) return 0;
    if (std::fabs(v) >= 9.2e18) return ticksFromDouble(v);
    return std::llrint(v);
}

// Bends a 0 to 1 position while leaving both ends fixed. For e = 0.25, tension 0.5 gives the
// exponent 0.5 and the result 0.5, while tension -0.5 gives the exponent 2 and 0.0625.
double tensionCurve(double e, double tension) {
    if (tension == 0.0 || e <= 0.0 || e >= 1.0) return e;
    return std::pow(e, std::pow(2.0, -2.0 * tension));
}

// The floor of 1 holds even for a zero or negative factor, so scaling cannot produce velocity 0.
uint8_t scaledVelocity(uint8_t velocity, double factor) {
    return uint8_t(std::clamp<int64_t>(roundAway(double(velocity) * factor), 1, 128));
}

} // namespace

void PianoRollDocument::quantize(const QuantizeParams& p, int64_t step) {
    startTool("Quantize");
    quantizeOp(p, step);
}

// Each start is snapped first, then the length is settled by mode: 0 pulls the duration toward
// whole steps, 1 pulls the end toward the grid, 3 holds the original end, and other modes leave
// the length alone.
void PianoRollDocument::quantizeOp(const QuantizeParams& p, int64_t step) {
    if (step <= 0) return finishEdit();
    const bool groove = p.groove.present();
    int64_t period = 0;
    std::vector<int64_t> grooveStarts;
    std::vector<int64_t> grooveEnds;
    if (groove) {
        period = toolPatternLength(p.groove, meterSegments.front().barLength);
        for (int32_t i = 0; i < p.groove.count; ++i) {
            grooveStarts.push_back(p.groove.notes[i].start);
            grooveEnds.push_back(p.groove.notes[i].end());
        }
    }
    // The reach is half a step scaled by sensitivity, plus one tick: step 24 at 0.5 gives 7 ticks.
    // From sensitivity 1 upward the distance test below is bypassed.
    const int64_t capture = ticksFromDouble(double(step / 2) * std::max(0.0f, p.sensitivity)) + 1;
    auto snap = [&](int64_t t, const std::vector<int64_t>& offsets) {
        if (!groove) return swingSnap(t, step, p.swing);
        return period >= 1 ? grooveSnap(t, offsets, period) : t;
    };
    std::vector<uint8_t> removed(notes.size(), 0);
    for (size_t i = 0; i < notes.size(); ++i) {
        PianoRollNote& n = notes[i];
        if (!inScope(n)) continue;
        const int64_t s = n.start;
        const int64_t w = n.length;
        const int64_t end = n.end();
        const int64_t c = snap(s, grooveStarts);
        if (groove) {
            // c % period can be negative, so the period is added before the second modulo: c = -24
            // with period 384 gives 360.
            const int64_t e = period >= 1 ? (period + c % period) % period : 0;
            const PianoRollNote* hit = nullptr;
            // No early exit, so the last groove note with a matching start is the one used.
            for (int32_t g = 0; g < p.groove.count; ++g)
                if (p.groove.notes[g].start == e) hit = &p.groove.notes[g];
            // A groove note of velocity 0 deletes the notes that snap to it. The snap target alone
            // decides this, before sensitivity is considered.
            if (hit != nullptr && hit->velocity == 0) {
                removed[i] = 1;
                continue;
            }
            if (hit != nullptr) blendLevels(n, *hit, p.levels);
        }
        // startTime is the share of the distance covered: from 10 toward 24 at 0.5 the start lands
        // on 17.
        if (p.sensitivity >= 1.0f || std::llabs(subTicks(c, s)) <= capture)
            n.start = std::max<int64_t>(0, addTicks(s, roundEven(double(c - s) * p.startTime)));
        const int64_t s2 = n.start;
        if (p.mode == 0) {
            // Rounds to the nearest step but never below one. Length 40 with step 24 targets 48,
            // and duration 0.5 stops at 44.
            const int64_t whole = std::max(step, mulTicks(addTicks(w, step / 2) / step, step));
            n.length = std::max<int64_t>(0, addTicks(w, roundEven(double(whole - w) * p.duration)));
        } else if (p.mode == 1) {
            // Works from the end saved before the start moved, so a shifted start does not drag
            // the target along.
            const int64_t target =
                groove ? grooveSnap(end, grooveEnds, period) : swingSnap(end, step, p.swing);
            const int64_t newEnd = addTicks(end, roundEven(double(target - end) * p.duration));
            // If the new end does not fall after the new start, the old length is kept, raised to
            // one step if shorter.
            if (newEnd > s2)
                n.length = newEnd - s2;
            else if (n.length < step)
                n.length = step;
        } else if (p.mode == 3 && s2 < end) {
            n.length = end - s2;
        }
    }
    // Removal waits until the loop is done, because the flags are matched to notes by index.
    dropNotes(removed);
    finishEdit();
}

void PianoRollDocument::chop(const ChopParams& p, int64_t step) {
    startTool("Chop");
    chopOp(p, step);
}

void PianoRollDocument::chopOp(const ChopParams& p, int64_t step) {
    if (step <= 0) return finishEdit();
    // The same timeMul goes through shiftByPower for the step, the period and each piece's start
    // and length, which keeps a pattern in proportion.
    step = shiftByPower(step, p.timeMul);
    std::vector<ChopPiece> pieces;
    int64_t period = step;
    if (p.pattern.present()) {
        period = shiftByPower(toolPatternLength(p.pattern, meterSegments.front().barLength), p.timeMul);
        for (int32_t i = 0; i < p.pattern.count; ++i) {
            const PianoRollNote& pn = p.pattern.notes[i];
            const int64_t length = shiftByPower(pn.length, p.timeMul);
            // Only colours 0 and 4 take part. Colour 4 just cuts; colour 0 also transposes
            // relative to pitch 60, so a pattern note at 67 adds 7, and blends in its levels.
            if ((pn.color != 0 && pn.color != 4) || length <= 0) continue;
            const bool cutOnly = pn.color == 4;
            pieces.push_back(
                {shiftByPower(pn.start, p.timeMul), length, cutOnly, cutOnly ? 0 : pn.pitch - 60, &pn});
        }
    } else {
        pieces.push_back({0, step, true, 0, nullptr});
    }
    if (period <= 0 || pieces.empty()) return finishEdit();
    // Results go to a separate vector because one note can become many, and growing notes during
    // the loop would invalidate n.
    std::vector<PianoRollNote> out;
    out.reserve(notes.size());
    for (const PianoRollNote& n : notes) {
        if (!inScope(n) || n.length <= 0) {
            out.push_back(n);
            continue;
        }
        const int64_t end = n.end();
        // The absolute pattern starts at the period multiple at or before the note: start 100 with
        // period 48 begins at 96. The part ahead of the note is clipped by ps.
        int64_t m = p.absolutePattern ? n.start - n.start % period : n.start;
        const uint16_t group = p.groupNotes ? newGroupId() : n.group;
        int32_t made = 0;
        for (int32_t round = 0; m < end && made < kMaxPiecesPerNote && round < kMaxPiecesPerNote; ++round) {
            for (const ChopPiece& piece : pieces) {
                const int64_t b = addTicks(m, piece.offset);
                const int64_t ps = std::max(b, n.start);
                const int64_t pe = std::min(end, addTicks(b, piece.length));
                if (pe <= ps || made >= kMaxPiecesPerNote) continue;
                PianoRollNote c = n;
                c.start = ps;
                c.length = pe - ps;
                c.pitch = uint8_t(std::clamp(int32_t(n.pitch) + piece.pitchOffset, 0, kPrMaxPitch));
                c.group = group;
                // The first piece inherits the id and later ones take new ids, so the pieces do
                // not share one.
                c.id = made == 0 ? n.id : takeNoteId();
                if (!piece.cutOnly) blendLevels(c, *piece.source, p.levels);
                out.push_back(c);
                ++made;
            }
            m = addTicks(m, period);
        }
        // A note lying wholly in a gap of the pattern is kept as it was instead of vanishing.
        if (made == 0) out.push_back(n);
    }
    notes = std::move(out);
    finishEdit();
}

// Cuts each note at the next distinct start in scope. Notes starting together share that next
// start, so a chord stays aligned: with starts 0, 0 and 48 and lengths of 96, the first two shrink
// to 48. There is no startTool here, since articulateOp and strumOp run it as their first step.
void PianoRollDocument::chopChords() {
    std::vector<int64_t> starts;
    for (const PianoRollNote& n : notes)
        if (inScope(n)) starts.push_back(n.start);
    starts = distinctSorted(std::move(starts));
    for (PianoRollNote& n : notes) {
        if (!inScope(n) || n.length <= 0) continue;
        const int64_t next = firstAbove(starts, n.start);
        if (next >= 0 && next < n.end()) n.length = next - n.start;
    }
    finishEdit();
}

void PianoRollDocument::articulate(const ArticulateParams& p) {
    startTool("Articulate");
    articulateOp(p);
}

void PianoRollDocument::articulateOp(const ArticulateParams& p) {
    if (p.chopChords) chopChords();
    std::vector<int64_t> starts;
    if (!p.useLengths) {
        // Decides whose starts may end a note. Normally notes outside the scope count too; with
        // this flag only selected ones do.
        const bool onlySelected = p.onlyWithSelection && selectedCount != 0;
        for (const PianoRollNote& n : notes)
            if (!onlySelected || n.selected()) starts.push_back(n.start);
        starts = distinctSorted(std::move(starts));
    }
    ToolRandom random(uint32_t(p.seed));
    const double multiply = std::clamp(double(p.multiply), 0.1, 1.0);
    for (PianoRollNote& n : notes) {
        if (!inScope(n) || n.slide()) continue;
        int64_t d = n.length;
        if (!p.useLengths) {
            const int64_t next = firstAbove(starts, n.start);
            // Stretches or shortens the note to reach the next start. After the last start there
            // is nothing to reach, so the note keeps its own length.
            if (next >= 0) d = next - n.start;
        }
        const double g = double(d) * multiply;
        int64_t h = ticksFromDouble(g);
        if (p.variation > 0.0f) h = ticksFromDouble((1.0 - double(random.unit()) * double(p.variation)) * g);
        // The gap comes off after scaling: 96 ticks at multiply 0.5 with a gap of 6 leave 42. The
        // next line keeps at least one tick.
        h = subTicks(h, p.gap);
        n.length = h >= 2 ? h : 1;
    }
    finishEdit();
}

void PianoRollDocument::strum(const StrumParams& p, int64_t unit) {
    startTool("Strum");
    strumOp(p, unit);
}

void PianoRollDocument::strumOp(const StrumParams& p, int64_t unit) {
    if (p.chopChords) chopChords();
    std::vector<size_t> scope;
    for (size_t i = 0; i < notes.size(); ++i)
        if (inScope(notes[i])) scope.push_back(i);
    int32_t chord = 0;
    for (size_t a = 0; a < scope.size();) {
        // A chord is a run of neighbouring in-scope notes with equal starts, so the grouping
        // depends on such notes being adjacent in the list.
        size_t b = a + 1;
        while (b < scope.size() && notes[scope[b]].start == notes[scope[a]].start) ++b;
        // Single notes are skipped without advancing the chord counter, so they do not disturb the
        // alternation. This also keeps last at 1 or more for the division below.
        if (b - a < 2) {
            a = b;
            continue;
        }
        std::vector<size_t> members(scope.begin() + ptrdiff_t(a), scope.begin() + ptrdiff_t(b));
        a = b;
        bool reversed = p.timeStrength < 0.0f;
        // On every second chord the direction is the opposite of the one the sign of timeStrength
        // gives.
        if (p.alternateDirection && (chord & 1)) reversed = p.timeStrength >= 0.0f;
        ++chord;
        // Only the indices are sorted; the notes stay where they are in the list.
        std::stable_sort(members.begin(), members.end(),
                         [this](size_t x, size_t y) { return notes[x].pitch < notes[y].pitch; });
        if (reversed) std::reverse(members.begin(), members.end());
        const double last = double(members.size() - 1);
        for (size_t j = 0; j < members.size(); ++j) {
            PianoRollNote& n = notes[members[j]];
            const double e = double(j) / last;
            if (p.startEnabled) {
                const double v = std::fabs(double(p.timeStrength));
                const double h = tensionCurve(e, p.timeTension);
                // With triggerAhead the stroke is centred on the beat. For unit 96, strength 0.5
                // and no tension, offsets run from -24 to 24 instead of 0 to 48.
                const int64_t offset = ticksFromDouble(double(unit) * v * (p.triggerAhead ? h - 0.5 : h));
                const int64_t oldEnd = n.end();
                const int64_t moved = addTicks(n.start, offset);
                n.start = std::max<int64_t>(0, moved);
                // Three cases hold the old end: a start at or past it leaves one tick, a start
                // clamped to 0 makes the length equal oldEnd, and otherwise the length shrinks by
                // the offset.
                if (p.preserveEnd) {
                    if (n.start >= oldEnd)
                        n.length = 1;
                    else if (moved < 0)
                        n.length = oldEnd;
                    else
                        n.length = subTicks(n.length, offset);
                }
                // The first note of the stroke has e = 0 and keeps its velocity; the effect grows
                // toward the last.
                n.velocity = scaledVelocity(n.velocity, 1.0 - double(p.velocityStrength) *
                                                                  tensionCurve(e, p.velocityTension));
            }
            if (p.endEnabled) {
                const double grow =
                    double(p.endTimeStrength) * tensionCurve(e, p.endTimeTension) * double(unit);
                // Applied after preserveEnd, so the growth adds to whatever length that step left.
                n.length = std::max<int64_t>(1, addTicks(n.length, ticksFromDouble(grow)));
            }
        }
    }
    finishEdit();
}

void PianoRollDocument::flam(const FlamParams& p, int64_t relativeUnit, int64_t absoluteUnit) {
    startTool("Flam");
    flamOp(p, relativeUnit, absoluteUnit);
}

void PianoRollDocument::flamOp(const FlamParams& p, int64_t relativeUnit, int64_t absoluteUnit) {
    const int32_t count = std::clamp(p.count, 1, 4);
    const int64_t g = ticksFromDouble(double(p.absolute ? absoluteUnit : relativeUnit) * double(p.time));
    if (g <= 0) return finishEdit();
    // The count is taken before graces are appended, so they are not given graces of their own.
    const size_t present = notes.size();
    for (size_t i = 0; i < present; ++i) {
        if (!inScope(notes[i]) || notes[i].slide()) continue;
        // A copy is needed: the main note is changed before the graces are derived from it, and
        // push_back may reallocate. For the same reason the reference n must not be used once the
        // inner loop has started.
        const PianoRollNote original = notes[i];
        const uint16_t group = p.groupNotes ? newGroupId() : original.group;
        PianoRollNote& n = notes[i];
        // The graces take over the original start and the main note moves behind them with its end
        // kept. For start 0, length 96, g = 12 and count 2, graces sit at 0 and 12 and the main
        // note runs from 24 for 72 ticks.
        if (!p.before) {
            n.start = addTicks(original.start, mulTicks(g, count));
            const int64_t length = subTicks(original.end(), n.start);
            n.length = length > 0 ? length : 1;
        }
        n.group = group;
        for (int32_t j = 1; j <= count; ++j) {
            const int64_t u = p.before ? subTicks(original.start, mulTicks(g, j))
                                       : addTicks(original.start, mulTicks(g, j - 1));
            // A grace that would fall before tick 0 is dropped, not moved to 0.
            if (u < 0) continue;
            PianoRollNote grace = original;
            grace.start = u;
            grace.length = g;
            grace.id = takeNoteId();
            grace.group = group;
            grace.velocity = scaledVelocity(original.velocity, p.velocity);
            notes.push_back(grace);
        }
    }
    finishEdit();
}

void PianoRollDocument::clawMachine(const ClawMachineParams& p) {
    startTool("Claw machine");
    clawMachineOp(p);
}

void PianoRollDocument::clawMachineOp(const ClawMachineParams& p) {
    // At least two divisions means cut is at most half the period, so period - cut stays positive
    // in the factor below.
    const int64_t n = std::max<int64_t>(2, p.divisions);
    const int64_t period = p.period;
    const int64_t cut = period / n;
    const SelectionBounds bounds = selectionBounds();
    // Also catches a period of zero, a negative one, or one smaller than n, before anything
    // divides by it.
    if (cut <= 0 || !bounds.found) return finishEdit();
    // timeDist picks the slice to remove, from the first at -1 to the last at 1: with n = 4, a
    // value of 1 gives a = 3 * cut.
    const int64_t a = cut * roundAway((double(p.timeDist) + 1.0) * 0.5 * double(n - 1));
    const double factor = p.stretchToCompensate ? double(period) / double(period - cut) : 1.0;
    const int64_t origin = floorDiv(bounds.start, period) * period;
    // Maps a time to its place, relative to origin, once the slice is gone from each period; times
    // inside the slice collapse onto a. With period 384, cut 96, a = 192, origin 0 and factor 1, t
    // = 700 has w = 316, which becomes 220, plus 288 for the earlier period: 508.
    auto mapped = [&](int64_t t) {
        const int64_t rel = t - origin;
        const int64_t w = floorMod(rel, period);
        const int64_t wk = w <= a ? w : w < a + cut ? a : w - cut;
        return ticksFromDouble(double(addTicks(wk, mulTicks(floorDiv(rel, period), period - cut))) * factor);
    };
    std::vector<uint8_t> removed(notes.size(), 0);
    for (size_t i = 0; i < notes.size(); ++i) {
        PianoRollNote& note = notes[i];
        if (!inScope(note)) continue;
        const int64_t phase = floorMod(note.start - origin, period);
        // Only the start decides removal. A note that begins earlier and reaches into the slice
        // survives, shortened through its mapped end.
        if (a <= phase && phase < a + cut) {
            removed[i] = 1;
            continue;
        }
        const int64_t s = mapped(note.start);
        const int64_t length = std::max<int64_t>(0, mapped(note.end()) - s);
        if (p.removeShortNotes && length < kPr128th) {
            removed[i] = 1;
            continue;
        }
        // mapped returns times relative to origin, so it is added back here.
        note.start = origin + s;
        note.length = length;
    }
    dropNotes(removed);
    finishEdit();
}

} // namespace qv::seq
