// Generators and transforms of the note grid model: chop, split, join,
// legato, quantize, humanize, velocity randomisation, reverse, arpeggiate,
// strum and glide.
#include <algorithm>
#include <cmath>
#include <utility>

#include "sequencing/model/note_grid_model.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// The avalanche of the two pseudo-random tools; unsigned 32-bit arithmetic,
// wrapping.
uint32_t mix(uint32_t h) {
    // Ends without a last shift; humanizeOffset and randomVelocity fold the high bits down
    // themselves with h ^ (h >> 16).
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

// The curve points of a note inside [from, to) of its own offsets, rebased
// to start at from.
std::vector<NoteCurvePoint> pointsIn(const std::vector<NoteCurvePoint>& curve, int64_t from, int64_t to) {
    // Half-open, so a point exactly on a cut goes to the later piece alone: with from 240, offset
    // 240 becomes 0.
    std::vector<NoteCurvePoint> out;
    for (const NoteCurvePoint& p : curve) {
        if (p.offset < from || p.offset >= to) continue;
        out.push_back(p);
        out.back().offset -= from;
    }
    return out;
}

// Stable insertion sort of indices by the notes' pitches.
void sortByPitch(std::vector<size_t>& list, const std::vector<NoteGridNote>& notes, bool descending) {
    auto after = [&](size_t a, size_t b) {
        return descending ? notes[a].pitch < notes[b].pitch : notes[a].pitch > notes[b].pitch;
    };
    for (size_t i = 1; i < list.size(); ++i) {
        const size_t moving = list[i];
        size_t j = i;
        for (; j > 0 && after(list[j - 1], moving); --j) list[j] = list[j - 1];
        list[j] = moving;
    }
}

// The first multiple of step after a note's start.
int64_t firstCut(const NoteGridNote& n, int64_t step) {
    // With step 240, a note at 100 gives 240 and one at 240 gives 480, so the first piece is never
    // empty.
    return addTicks(n.start - n.start % step, step);
}

// The number of pieces after the first that chopping [start, end) at every
// multiple of step makes, or 0 when the note is not cut.
int64_t chopPieces(const NoteGridNote& n, int64_t step) {
    // The last piece may be short, hence the rounding up: 100 to 600 with step 240 is first cut at
    // 240, leaving 360 ticks, so one full piece and one of 120.
    const int64_t first = firstCut(n, step);
    const int64_t end = n.end();
    if (first >= end) return 0;
    const int64_t rest = end - first;
    return rest / step + (rest % step ? 1 : 0);
}

} // namespace

// A note is cut only when all of its pieces fit under the note limit; the
// ones that do not fit stay whole.
void NoteGridModel::chop(int64_t step) {
    if (step <= 0) return;
    // New pieces wait in their own vector, which keeps these indices and the reference n valid
    // until the loop ends.
    const std::vector<size_t> list = targets();
    std::vector<NoteGridNote> pieces;
    bool cut = false;
    for (size_t i : list) {
        const int64_t count = chopPieces(notes[i], step);
        if (count == 0 || count > int64_t(kMaxNotes) - int64_t(notes.size() + pieces.size())) continue;
        // The undo entry is made at the first real cut, so a chop that changes nothing leaves
        // none.
        if (!cut) beginEdit();
        cut = true;
        NoteGridNote& n = notes[i];
        const int64_t end = n.end();
        const int64_t first = firstCut(n, step);
        for (int64_t from = first; from < end; from = addTicks(from, step)) {
            NoteGridNote piece = n;
            piece.start = from;
            piece.length = std::min(end, addTicks(from, step)) - from;
            piece.curve = pointsIn(n.curve, from - n.start, from - n.start + piece.length);
            piece.id = takeId();
            pieces.push_back(std::move(piece));
        }
        // The original shrinks to the first piece only now, because the loop above reads its full
        // curve.
        n.curve = pointsIn(n.curve, 0, first - n.start);
        n.length = first - n.start;
    }
    for (NoteGridNote& p : pieces) notes.push_back(std::move(p));
    if (cut) sortNotes();
}

void NoteGridModel::split(int64_t time) {
    const std::vector<size_t> list = targets();
    std::vector<NoteGridNote> parts;
    bool cut = false;
    for (size_t i : list) {
        NoteGridNote& n = notes[i];
        // A time on either edge makes no cut, as one part would have no length.
        if (!(n.start < time && time < n.end())) continue;
        if (notes.size() + parts.size() >= size_t(kMaxNotes)) continue;
        if (!cut) beginEdit();
        cut = true;
        const int64_t at = time - n.start;
        NoteGridNote second = n;
        second.start = time;
        // A note from 100 to 500 split at 340 has at 240, and the second part gets 160. This must
        // precede the shortening of n.
        second.length = n.length - at;
        second.curve = pointsIn(n.curve, at, n.length);
        second.id = takeId();
        parts.push_back(std::move(second));
        std::erase_if(n.curve, [&](const NoteCurvePoint& p) { return p.offset >= at; });
        n.length = at;
    }
    for (NoteGridNote& p : parts) notes.push_back(std::move(p));
    if (cut) sortNotes();
}

// Merges selected notes per pitch and bridges the gaps: 0 to 100 and 300 to 400 become 0 to 400.
// The first in list order survives with its own id, velocity and curve.
void NoteGridModel::join() {
    int32_t counts[128] = {};
    bool any = false;
    for (const NoteGridNote& n : notes)
        if (n.selected && n.pitch >= 0 && n.pitch <= 127) any |= ++counts[n.pitch] >= 2;
    if (!any) return;
    beginEdit();
    for (int32_t pitch = 0; pitch < 128; ++pitch) {
        if (counts[pitch] < 2) continue;
        auto member = [&](const NoteGridNote& n) { return n.selected && n.pitch == pitch; };
        auto first = std::find_if(notes.begin(), notes.end(), member);
        int64_t lo = first->start, hi = first->end();
        for (const NoteGridNote& n : notes) {
            if (!member(n)) continue;
            lo = std::min(lo, n.start);
            hi = std::max(hi, n.end());
        }
        first->start = lo;
        first->length = hi - lo;
        const int32_t keep = first->id;
        std::erase_if(notes, [&](const NoteGridNote& n) { return member(n) && n.id != keep; });
    }
    sortNotes();
}

// Ends each target at the next later start of any pitch, selected or not, or at limit when none
// comes sooner. With starts 0, 0 and 480 and limit 1920, the two chord notes get length 480 and
// the last 1440.
void NoteGridModel::legato(int64_t limit) {
    if (notes.empty()) return;
    beginEdit();
    for (size_t i : targets()) {
        NoteGridNote& n = notes[i];
        int64_t e = limit;
        for (const NoteGridNote& o : notes)
            if (o.start > n.start && o.start < e) e = o.start;
        if (n.start < e) n.length = e - n.start;
    }
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::quantize(int64_t grid, float strength) {
    if (grid <= 0 || notes.empty()) return;
    // NaN is caught first, since std::clamp would pass it through.
    const double s = std::isnan(strength) ? 0.0 : std::clamp(double(strength), 0.0, 1.0);
    beginEdit();
    for (size_t i : targets()) {
        NoteGridNote& n = notes[i];
        int64_t r = n.start % grid;
        if (r < 0) r += grid;
        const int64_t below = n.start - r;
        // With grid 240, a note at 350 has r 110 and goes down to 240, while one at 360 goes up to
        // 480.
        const int64_t line = r < grid - r ? below : addTicks(below, grid); // half-way moves later
        const int64_t d = subTicks(line, n.start);
        // Strength sets the share of the way covered: at 0.5 the note at 350 aims for 295.
        const double moved = s * double(d) + (d >= 0 ? 0.5 : -0.5);
        n.start = std::max<int64_t>(0, addTicks(n.start, ticksFromDouble(moved)));
    }
    resolveSelectedOverlaps();
    sortNotes();
}

int64_t NoteGridModel::humanizeOffset(int64_t range, int32_t seed, int32_t pitch, int64_t start) {
    const uint32_t s = (uint32_t(seed) ^ 0x484D5A54u) * 0x9E3779B1u;
    uint32_t h = mix((uint32_t(pitch) * 0x85EBCA77u) ^ s);
    h = mix(h ^ (h >> 16) ^ (uint32_t(uint64_t(start)) * 0xC2B2AE3Du));
    h ^= h >> 16;
    // Range 10 gives span 21, so the remainder 0 to 20 becomes an offset from -10 to 10. Needs a
    // range of 0 or more, which humanize ensures.
    const uint64_t span = 2 * uint64_t(range) + 1;
    return int64_t(uint64_t(h) % span) - range;
}

int32_t NoteGridModel::randomVelocity(int32_t range, int32_t seed, int32_t pitch, int64_t start,
                                      int32_t velocity) {
    const uint32_t s = uint32_t(seed) * 0x9E3779B1u;
    uint32_t h = mix((uint32_t(uint64_t(start)) * 0x85EBCA77u) ^ s);
    h = mix(h ^ (h >> 16) ^ (uint32_t(pitch) * 0xC2B2AE3Du));
    h ^= h >> 16;
    const uint32_t span = 2 * uint32_t(range) + 1;
    // Velocity 120 with range 20 gives 100 to 140, capped at 127. The floor of 1 means 0 never
    // results.
    const int64_t v = int64_t(h % span) + velocity - range;
    return int32_t(std::clamp<int64_t>(v, 1, 127));
}

void NoteGridModel::humanize(int64_t range, int32_t seed) {
    if (range <= 0 || notes.empty()) return;
    beginEdit();
    for (size_t i : targets()) {
        NoteGridNote& n = notes[i];
        n.start = std::max<int64_t>(0, addTicks(n.start, humanizeOffset(range, seed, n.pitch, n.start)));
    }
    sortNotes();
}

// No sorting follows, as the list order depends on start and pitch alone.
void NoteGridModel::randomizeVelocities(int32_t range, int32_t seed) {
    if (range <= 0 || notes.empty()) return;
    beginEdit();
    for (size_t i : targets()) {
        NoteGridNote& n = notes[i];
        n.velocity = uint8_t(randomVelocity(range, seed, n.pitch, n.start, n.velocity));
    }
}

void NoteGridModel::reverse() {
    const std::vector<size_t> list = targets();
    if (list.empty()) return;
    // The span is fixed before the mirroring: with 0 to 100 and 100 to 400, the first note ends up
    // at 300 and the second at 0, both with their lengths kept.
    int64_t lo = notes[list[0]].start, hi = notes[list[0]].end();
    for (size_t i : list) {
        lo = std::min(lo, notes[i].start);
        hi = std::max(hi, notes[i].end());
    }
    if (lo >= hi) return;
    beginEdit();
    for (size_t i : list) notes[i].start = std::max<int64_t>(0, lo + (hi - notes[i].end()));
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::arpeggiate(int64_t step, bool descending) {
    if (step <= 0) return;
    std::vector<size_t> list = targets();
    if (list.size() < 2) return;
    int64_t s0 = notes[list[0]].start;
    for (size_t i : list) s0 = std::min(s0, notes[i].start);
    // The targets form one run by pitch, whatever their old starts. Pitches 60, 64 and 67 from
    // tick 480 with step 120 start at 480, 600 and 720 when ascending.
    sortByPitch(list, notes, descending);
    beginEdit();
    for (size_t k = 0; k < list.size(); ++k) {
        notes[list[k]].start = addTicks(s0, mulTicks(int64_t(k), step));
        notes[list[k]].length = step;
    }
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::strum(int64_t step, bool descending) {
    if (step <= 0) return;
    const std::vector<size_t> list = targets();
    if (list.size() < 2) return;
    beginEdit();
    // Relies on the list being sorted by start, so that notes of one chord are neighbours. The
    // runs are complete before any start changes, as the grouping compares starts.
    std::vector<std::vector<size_t>> runs;
    for (size_t i : list) {
        if (runs.empty() || notes[i].start != notes[runs.back().front()].start) runs.emplace_back();
        runs.back().push_back(i);
    }
    for (std::vector<size_t>& run : runs) {
        if (run.size() < 2) continue;
        const int64_t start = notes[run.front()].start;
        sortByPitch(run, notes, descending);
        // A chord of three at 480 with step 30 spreads to 480, 510 and 540.
        for (size_t k = 0; k < run.size(); ++k)
            notes[run[k]].start = addTicks(start, mulTicks(int64_t(k), step));
    }
    resolveSelectedOverlaps();
    sortNotes();
}

void NoteGridModel::glide(int64_t time) {
    if (time <= 0) return;
    const std::vector<size_t> list = targets();
    if (list.size() < 2) return;
    beginEdit();
    // The first note has no predecessor to glide from, so it just loses its kind 0 points.
    std::erase_if(notes[list[0]].curve, [](const NoteCurvePoint& p) { return p.kind == 0; });
    for (size_t k = 1; k < list.size(); ++k) {
        NoteGridNote& n = notes[list[k]];
        // Each note begins offset to the previous note's pitch and reaches its own at g: after 60,
        // a note at 64 starts at -4. Jumps are limited to 48 semitones.
        const int32_t d = std::clamp(int32_t(notes[list[k - 1]].pitch) - n.pitch, -48, 48);
        const int64_t g = std::max<int64_t>(1, std::min(time, n.length));
        std::erase_if(n.curve, [](const NoteCurvePoint& p) { return p.kind == 0; });
        n.curve.push_back(NoteCurvePoint{0, float(d), 0});
        n.curve.push_back(NoteCurvePoint{g, 0.0f, 0});
        // Stable insertion sort by kind, then offset.
        for (size_t i = 1; i < n.curve.size(); ++i) {
            const NoteCurvePoint moving = n.curve[i];
            size_t j = i;
            for (; j > 0 && (n.curve[j - 1].kind > moving.kind ||
                             (n.curve[j - 1].kind == moving.kind && n.curve[j - 1].offset > moving.offset));
                 --j)
                n.curve[j] = n.curve[j - 1];
            n.curve[j] = moving;
        }
    }
}

} // namespace qv::seq
