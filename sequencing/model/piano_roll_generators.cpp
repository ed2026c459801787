// The generators of the piano-roll document and their stamp table: stamps,
// scale chords, chord progressions, randomize and the riff machine, with the
// naming of the selected chord and the detection of the notes' key.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/ticks.h"

namespace qv::seq {

namespace {

// Builds notes from rules and adds them to the document, and reads chord names and keys back out
// of existing notes. Each generator starts with startTool, appends notes with fresh ids and ends
// in finishEdit, which restores the sort order and statistics. The private stages append or alter
// notes without an undo step, so randomize and riffMachine can chain several under one entry. The
// chord rows that stamping places are also the ones chordName matches against, so a change to the
// table affects both. Random choices come from generators seeded by the parameters, and the order
// of draws shapes the result.
constexpr int32_t kFixedStamps = 42;

// Columns are name, category, note count, semitone offsets, step offsets and a bit mask of sliding
// notes. Categories 0 and 1 are chords that chordName can report. An omitted list is all zeros, so
// a rhythm row repeats one pitch and a chord row starts all its notes together. Mask 2 sets bit 1,
// making the second note the slide.
constexpr StampRow kFixedRows[kFixedStamps] = {
    {"Major", 0, 3, {0, 4, 7}, {}, 0},
    {"Minor", 0, 3, {0, 3, 7}, {}, 0},
    {"Diminished", 0, 3, {0, 3, 6}, {}, 0},
    {"Augmented", 0, 3, {0, 4, 8}, {}, 0},
    {"Sus2", 0, 3, {0, 2, 7}, {}, 0},
    {"Sus4", 0, 3, {0, 5, 7}, {}, 0},
    {"Major 6", 0, 4, {0, 4, 7, 9}, {}, 0},
    {"Minor 6", 0, 4, {0, 3, 7, 9}, {}, 0},
    {"Dominant 7", 0, 4, {0, 4, 7, 10}, {}, 0},
    {"Major 7", 0, 4, {0, 4, 7, 11}, {}, 0},
    {"Minor 7", 0, 4, {0, 3, 7, 10}, {}, 0},
    {"Power (5th)", 0, 2, {0, 7}, {}, 0},
    {"Octave", 0, 2, {0, 12}, {}, 0},
    {"Minor Major 7", 1, 4, {0, 3, 7, 11}, {}, 0},
    {"Diminished 7", 1, 4, {0, 3, 6, 9}, {}, 0},
    {"Half-diminished 7", 1, 4, {0, 3, 6, 10}, {}, 0},
    {"Augmented 7", 1, 4, {0, 4, 8, 10}, {}, 0},
    {"7 Sus4", 1, 4, {0, 5, 7, 10}, {}, 0},
    {"7 Flat 5", 1, 4, {0, 4, 6, 10}, {}, 0},
    {"7 Flat 9", 1, 5, {0, 4, 7, 10, 13}, {}, 0},
    {"7 Sharp 9", 1, 5, {0, 4, 7, 10, 15}, {}, 0},
    {"Add 9", 1, 4, {0, 4, 7, 14}, {}, 0},
    {"Minor Add 9", 1, 4, {0, 3, 7, 14}, {}, 0},
    {"6/9", 1, 5, {0, 4, 7, 9, 14}, {}, 0},
    {"Dominant 9", 1, 5, {0, 4, 7, 10, 14}, {}, 0},
    {"Major 9", 1, 5, {0, 4, 7, 11, 14}, {}, 0},
    {"Minor 9", 1, 5, {0, 3, 7, 10, 14}, {}, 0},
    {"Dominant 11", 1, 6, {0, 4, 7, 10, 14, 17}, {}, 0},
    {"Minor 11", 1, 6, {0, 3, 7, 10, 14, 17}, {}, 0},
    {"Dominant 13", 1, 6, {0, 4, 7, 10, 14, 21}, {}, 0},
    {"Major 13", 1, 6, {0, 4, 7, 11, 14, 21}, {}, 0},
    {"Four on the floor", 3, 4, {}, {0, 4, 8, 12}, 0},
    {"Backbeat", 3, 2, {}, {4, 12}, 0},
    {"Offbeats", 3, 4, {}, {2, 6, 10, 14}, 0},
    {"Eighths", 3, 8, {}, {0, 2, 4, 6, 8, 10, 12, 14}, 0},
    {"Tresillo", 3, 3, {}, {0, 3, 6}, 0},
    {"Son clave", 3, 5, {}, {0, 3, 6, 10, 12}, 0},
    {"Rumba clave", 3, 5, {}, {0, 3, 7, 10, 12}, 0},
    {"Gallop", 3, 9, {}, {0, 2, 3, 4, 6, 7, 8, 10, 11}, 0},
    {"Slide up", 4, 2, {0, 12}, {}, 2},
    {"Slide down", 4, 2, {0, -12}, {}, 2},
    {"Slide up a fifth", 4, 2, {0, 7}, {}, 2},
};

// Built once, on first use; a function-local static is initialised safely
// when two threads get here together.
const std::array<StampRow, kStampCount>& stampTable() {
    static const std::array<StampRow, kStampCount> table = [] {
        std::array<StampRow, kStampCount> t{};
        // The fixed rows keep their positions and the scales follow, so scale s sits at index
        // kFixedStamps + s. Inserting a fixed row shifts the index of each scale stamp.
        for (int32_t i = 0; i < kFixedStamps; ++i) t[size_t(i)] = kFixedRows[i];
        for (int32_t s = 0; s < kScaleCount; ++s) {
            StampRow& row = t[size_t(kFixedStamps + s)];
            row.name = scaleInfo(s).name;
            row.category = 2;
            const std::vector<int32_t> degrees = scaleDegrees(scaleInfo(s).mask);
            row.count = uint8_t(degrees.size());
            for (size_t k = 0; k < degrees.size(); ++k) {
                row.pitch[k] = int8_t(degrees[k]);
                // Degree k falls on step k, so a scale stamp plays as a rising run, not a cluster.
                row.time[k] = uint8_t(k);
            }
        }
        return t;
    }();
    return table;
}

// Entries are zero-based scale degrees, not semitones: {0, 4, 5, 3} in a major scale is I, V, vi,
// IV. Eight rows match the three random bits that choose one.
constexpr uint8_t kProgressions[8][4] = {
    {0, 4, 5, 3}, {0, 5, 3, 4}, {5, 3, 0, 4}, {0, 3, 4, 3},
    {1, 4, 0, 0}, {0, 2, 3, 4}, {0, 3, 1, 4}, {5, 4, 3, 4},
};

// A new note of a generator: the template's properties at a time and pitch.
PianoRollNote generated(const PianoRollNote& templ, int64_t start, int64_t length, int32_t pitch,
                        uint16_t group, uint8_t clearFlags) {
    // The copy carries the template's id as well, so the caller must assign a new one before
    // storing the note.
    PianoRollNote n = templ;
    n.start = std::max<int64_t>(0, start);
    n.length = std::max<int64_t>(0, length);
    // The pitch is narrowed without a clamp; callers drop values outside 0 to kPrMaxPitch first,
    // since a negative one would wrap to a high key.
    n.pitch = uint8_t(pitch);
    n.group = group;
    n.flags = uint8_t(templ.flags & ~clearFlags);
    return n;
}

// The pitch of scale step k over n degrees, from the root class r.
int64_t scaleStepPitch(const std::vector<int32_t>& degrees, int64_t k, int32_t r) {
    const int64_t n = int64_t(degrees.size());
    if (n == 0) return r;
    // Floor division lets negative steps run down into lower octaves. With the seven major degrees
    // and r = 0, step 9 gives octave 1, degree 2, pitch 16; step -1 gives octave -1, degree 6,
    // pitch -1.
    const int64_t octave = floorDiv(k, n);
    return 12 * octave + degrees[size_t(k - n * octave)] + r;
}

} // namespace

// Out-of-range indexes are clamped, not rejected: a negative one yields the first row, and one
// past the end yields the last scale.
const StampRow& stampRow(int32_t index) {
    const auto& table = stampTable();
    if (index < 0) return table[0];
    if (index > kFixedStamps - 1)
        return table[size_t(kFixedStamps + std::min(index - kFixedStamps, kScaleCount - 1))];
    return table[size_t(index)];
}

int32_t PianoRollDocument::stampPattern(int32_t index, int32_t pitch, int64_t start, int64_t length,
                                        int64_t step, const PianoRollNote& templ, uint32_t keyMask,
                                        bool makeGroup) {
    // This has to precede any change to the notes: it either records them for undo or, during a
    // continuous edit, puts the base notes back so repeated previews do not pile up.
    startTool("Stamp");
    const StampRow& row = stampRow(index);
    const uint16_t group = makeGroup ? newGroupId() : 0;
    int32_t added = 0;
    for (int32_t i = 0; i < row.count; ++i) {
        const int64_t wide = int64_t(pitch) + row.pitch[i];
        // A note off the keyboard is skipped by itself, so the rest of the stamp still lands and
        // the returned count can be below the row's count.
        if (wide < 0 || wide > kPrMaxPitch) continue;
        int32_t p = int32_t(wide);
        // A mask with all twelve pitch classes needs no snapping. Otherwise notes below the
        // clicked pitch snap downward and the others upward, following the direction of their
        // offset.
        if ((keyMask & 0xFFF) != 0xFFF) p = snapToScale(p, keyMask, row.pitch[i] < 0 ? -1 : 1);
        const bool slide = (row.slideMask >> i) & 1;
        // A slide covers the second half of the stamp and ends with it even for odd lengths: with
        // length 97 it starts at 48 and lasts 49. Other notes use their step offset, so Backbeat
        // at a step of 24 lands at 96 and 288.
        const int64_t s = slide ? addTicks(start, length / 2) : addTicks(start, mulTicks(step, row.time[i]));
        PianoRollNote n = generated(templ, s, slide ? length - length / 2 : length, p, group,
                                    PianoRollNote::kSlide | PianoRollNote::kSelected);
        if (slide) n.flags |= PianoRollNote::kSlide;
        n.id = takeNoteId();
        notes.push_back(n);
        ++added;
    }
    finishEdit();
    return added;
}

int32_t PianoRollDocument::stampScaleChord(int32_t pitch, int64_t start, int64_t length,
                                           const PianoRollNote& templ, int32_t root, int32_t scale,
                                           bool topDown) {
    if (scale < 0 || scale >= kScaleCount) scale = 0;
    const uint32_t mask = scaleMask(root, scale);
    const std::vector<int32_t> degrees = scaleDegrees(scaleInfo(scale).mask);
    const int64_t n = int64_t(degrees.size());
    const int32_t r = int32_t(floorMod(root, 12));
    // The clicked pitch is moved onto the scale first, so that it can be expressed as a degree
    // below. The snap goes the same way as the chord is built.
    const int32_t g = snapToScale(pitch, mask, topDown ? -1 : 1);
    const int64_t octave = floorDiv(int64_t(g) - r, 12);
    const int32_t semitone = int32_t(int64_t(g) - r - 12 * octave);
    int64_t m = 0;
    for (size_t k = 0; k < degrees.size(); ++k)
        if (degrees[k] == semitone) m = int64_t(k);
    startTool("Stamp");
    const uint16_t group = newGroupId();
    int32_t added = 0;
    for (int64_t i = 0; i < 3; ++i) {
        // Stacks every second scale degree from the snapped note. In C major, pitch 64 is octave
        // 5, degree 2, so steps 37, 39 and 41 give 64, 67, 71; top down, steps 37, 35 and 33 give
        // 64, 60, 57.
        const int64_t p = scaleStepPitch(degrees, m + n * octave + (topDown ? -2 * i : 2 * i), r);
        if (p < 0 || p > kPrMaxPitch) continue;
        PianoRollNote note = generated(templ, start, length, int32_t(p), group, PianoRollNote::kSelected);
        note.id = takeNoteId();
        notes.push_back(note);
        ++added;
    }
    finishEdit();
    return added;
}

void PianoRollDocument::chordProgression(const ChordProgressionParams& p, int64_t start,
                                         const PianoRollNote& templ) {
    startTool("Chord progression");
    const std::vector<int32_t> degrees = scaleDegrees(scaleInfo(p.scale).mask);
    const int64_t d = int64_t(degrees.size());
    // Kept at one or more because it serves as a divisor and as the bound of a random index, even
    // when the scale has no degrees.
    const uint32_t m = uint32_t(std::max<int64_t>(1, d));
    const int32_t count = std::clamp(p.count, 1, 64);
    const int32_t base = int32_t(floorMod(p.key, 12)) + 12 * std::clamp(p.octave, -20, 20);
    ToolRandom random(uint32_t(p.seed));
    random.step();
    const uint8_t* progression = kProgressions[random.state() & 7];
    const double x = p.adventurous;
    for (int32_t c = 0; c < count; ++c) {
        int64_t r = 0;
        bool seventh = false;
        // Each chord either draws a free degree, possibly with a seventh, or follows the chosen
        // row, which repeats every four chords. At adventurous 0.5 the seventh is added when its
        // draw is below 0.75.
        if (x > double(random.unit())) {
            r = random.index(m);
            seventh = 0.5 * x + 0.5 > double(random.unit());
        } else {
            r = progression[c % 4] % m;
        }
        std::vector<int64_t> tones;
        for (int64_t k = 0; k <= 6; k += 2) {
            // The first three tones are always pushed, so the voicing code can index tones[1]. For
            // base 60 in major, degree 4 gives 67, 71, 74. Voicing 3 forces the fourth tone.
            if (k == 6 && !seventh && p.voicing != 3) break;
            tones.push_back(scaleStepPitch(degrees, r + k, 0) + base);
        }
        if (p.voicing == 1) tones[1] += 12;
        if (p.voicing == 2) tones.push_back(tones[0] + 12);
        if (p.bassNote) tones.push_back(tones[0] - 12);
        const uint16_t group = newGroupId();
        const int64_t at = addTicks(start, mulTicks(c, p.chordLength));
        for (int64_t tone : tones) {
            if (tone < 0 || tone > kPrMaxPitch) continue;
            PianoRollNote n =
                generated(templ, at, p.chordLength, int32_t(tone), group, PianoRollNote::kSelected);
            n.id = takeNoteId();
            notes.push_back(n);
        }
    }
    finishEdit();
}

void PianoRollDocument::randomize(const RandomizeParams& p, int64_t step, int64_t from, int64_t to,
                                  const PianoRollNote& templ) {
    startTool("Randomize");
    // Read after startTool, which may restore an earlier selection, and before notes are erased,
    // so the level stage is scoped by the selection the tool started with.
    const bool wasSelection = selectedCount != 0;
    std::vector<uint32_t> made;
    randomizeNotesOp(p, step, from, to, templ, made);
    if (p.levelsEnabled) randomizeLevelsOp(p, made, wasSelection);
    finishEdit();
}

void PianoRollDocument::randomizeNotesOp(const RandomizeParams& p, int64_t step, int64_t from, int64_t to,
                                         const PianoRollNote& templ, std::vector<uint32_t>& made) {
    // A step below one could keep the loop from advancing. Returning here leaves made empty, so
    // the level stage then treats every note as an existing one.
    if (!p.patternEnabled || step < 1 || from >= to) return;
    // Judged by start alone: a note that begins before the range and rings into it stays.
    std::erase_if(notes, [&](const PianoRollNote& n) { return n.start >= from && n.start < to; });
    const uint32_t mask = scaleMask(p.key, p.scale);
    const int64_t p0 = floorMod(p.key, 12) + 12 * int64_t(std::clamp(p.octave, -20, 20));
    const int64_t p1 = p0 + 12 * int64_t(std::clamp(p.range, 1, 20));
    std::vector<int32_t> candidates;
    // Both ends count: key 0, octave 5 and range 1 offer the scale's notes from 60 through 72.
    for (int64_t q = std::max<int64_t>(0, p0); q <= p1 && q < kPrKeys; ++q)
        if ((mask >> (q % 12)) & 1u) candidates.push_back(int32_t(q));
    ToolRandom random(uint32_t(p.seed));
    const int64_t steps = std::max(1, p.length);
    const int32_t stack = std::clamp(p.stack, 1, 8);
    const size_t first = notes.size();
    for (int64_t t = from; t < to && !candidates.empty();) {
        if (double(random.unit()) >= double(p.population)) {
            t = addTicks(t, step);
            continue;
        }
        int64_t noteSteps = steps;
        // A negative variation shortens and a positive one lengthens: 4 steps at -0.5 with a draw
        // of 0.5 become 3. The minimum of one step below keeps time moving forward.
        if (p.variation < 0.0f)
            noteSteps += ticksFromDouble(double(p.variation) * double(random.unit()) * double(steps));
        else if (p.variation > 0.0f)
            noteSteps += ticksFromDouble(double(steps) * double(p.variation) * double(random.unit()) + 0.5);
        const int64_t length = std::min(mulTicks(step, std::max<int64_t>(1, noteSteps)), to - t);
        std::vector<int32_t> picked;
        for (int32_t k = 0; k < stack; ++k) {
            const int32_t pitch = candidates[random.index(uint32_t(candidates.size()))];
            // A repeated pitch is skipped without a redraw, so a chord can hold fewer notes than
            // stack asks for.
            if (std::find(picked.begin(), picked.end(), pitch) != picked.end()) continue;
            picked.push_back(pitch);
            PianoRollNote n =
                generated(templ, t, length, pitch, 0, PianoRollNote::kPortamento | PianoRollNote::kSelected);
            if (p.randomPortamento && random.coin()) n.flags |= PianoRollNote::kPortamento;
            n.id = takeNoteId();
            notes.push_back(n);
        }
        t = addTicks(t, length);
    }
    if (p.glueSameNotes) {
        std::vector<uint8_t> removed(notes.size(), 0);
        for (size_t i = first; i < notes.size(); ++i) {
            if (removed[i]) continue;
            // New notes were appended in time order, so the growing end of note i meets each
            // successor in a single pass: three touching notes of 24 ticks become one of 72.
            // Starting at first leaves the older notes unglued.
            for (size_t j = i + 1; j < notes.size(); ++j)
                if (!removed[j] && notes[j].pitch == notes[i].pitch && notes[j].start == notes[i].end()) {
                    notes[i].length += notes[j].length;
                    removed[j] = 1;
                }
        }
        dropNotes(removed);
    }
    // Collected after gluing, so no id of a dropped note is handed on. Nothing before first was
    // removed, so the index still marks the first new note.
    for (size_t i = first; i < notes.size(); ++i) made.push_back(notes[i].id);
}

void PianoRollDocument::randomizeLevelsOp(const RandomizeParams& p, const std::vector<uint32_t>& made,
                                          bool wasSelection) {
    // The seed is altered so that equal pattern and level seeds do not start both generators from
    // the same value.
    ToolRandom random(uint32_t(p.levelsSeed) ^ 0x5BD1E995u);
    std::vector<uint32_t> sortedMade = made;
    std::sort(sortedMade.begin(), sortedMade.end());
    for (PianoRollNote& n : notes) {
        const bool isNew = std::binary_search(sortedMade.begin(), sortedMade.end(), n.id);
        // New notes are created unselected, so they are recognised by id; older ones take part if
        // selected, or if nothing was selected.
        if (!isNew && wasSelection && !n.selected()) continue;
        for (int32_t k = 0; k < 6; ++k) {
            const NotePropertyInfo& info = notePropertyInfo(k);
            if (p.resetBeforeProcessing) setNoteProperty(n, k, info.defaultValue);
            const float amount = p.levelAmounts[k];
            if (amount == 0.0f) continue;
            double u = random.unit();
            if (p.bipolar) u = 2 * u - 1;
            // A bipolar draw of 0.75 becomes 0.5, so a range of 128 at amount 0.25 changes the
            // value by 16. The clamps bound the sum before it is narrowed.
            const int64_t change = std::clamp<int64_t>(
                roundAway(double(info.maximum - info.minimum) * u * double(amount)), -512, 512);
            setNoteProperty(n, k, int32_t(std::clamp<int64_t>(noteProperty(n, k) + change, -1, 512)));
        }
    }
}

void PianoRollDocument::riffChordStage(const RandomizeParams& p, int32_t chordSize) {
    const std::vector<int32_t> degrees = scaleDegrees(scaleMask(0, p.scale));
    const int64_t n = int64_t(degrees.size());
    const int32_t l = int32_t(floorMod(p.key, 12));
    // Fixed before the loop so that added chord tones are not harmonised in turn.
    const size_t present = notes.size();
    for (size_t i = 0; i < present && n > 0; ++i) {
        const int32_t rel = int32_t(floorMod(int32_t(notes[i].pitch) - l, 12));
        const auto at = std::find(degrees.begin(), degrees.end(), rel);
        if (at == degrees.end()) continue;
        const int64_t t = at - degrees.begin();
        const int64_t o = floorDiv(int32_t(notes[i].pitch) - l, 12);
        // Adds up to four copies, two scale degrees apart, keeping the source's timing and flags.
        // In C major, 62 is octave 5, degree 1, so a chord size of 3 adds 65 and 69. Notes outside
        // the scale were skipped above.
        for (int32_t j = 1; j < std::min(chordSize, 5); ++j) {
            const int64_t pitch = scaleStepPitch(degrees, o * n + t + 2 * j, l);
            if (pitch < 0 || pitch > kPrMaxPitch) continue;
            PianoRollNote c = notes[i];
            c.id = takeNoteId();
            c.pitch = uint8_t(pitch);
            notes.push_back(c);
        }
    }
    finishEdit();
}

void PianoRollDocument::riffMachine(const RiffMachineParams& p, int64_t step, const PianoRollNote& templ) {
    startTool("Riff machine");
    // A stage runs if it is enabled and this number reaches its own. The order matters, as each
    // stage works on the notes the previous one left. The Op forms are used because the public
    // tools would each call startTool, and in a continuous edit that would undo the earlier
    // stages.
    const int32_t s = p.previewUpToStep;
    // The first meter segment sets the bar length for the whole riff, whatever meter changes
    // follow; the segment list must not be empty.
    const int64_t length = mulTicks(std::max(1, p.lengthBars), meterSegments.front().barLength);
    RandomizeParams r = p.randomize;
    if (p.noteProgression && !p.workOnExistingScore && s >= 1) {
        notes.clear();
        // Refreshes the statistics after clearing, so the selection count no longer refers to
        // removed notes.
        finishEdit();
        r.patternEnabled = 1;
        r.levelsEnabled = 0;
        std::vector<uint32_t> made;
        randomizeNotesOp(r, step, 0, length, templ, made);
        finishEdit();
    }
    if (p.chordProgression && s >= 2) riffChordStage(r, p.chordSize);
    if (p.arpeggiation && s >= 3) arpeggiateOp(p.arpeggiate, step);
    if (p.mirroring && s >= 4) flipOp(p.flip);
    if (p.levelsAndPanning && s >= 5) {
        r.patternEnabled = 0;
        r.levelsEnabled = 1;
        randomizeLevelsOp(r, {}, selectedCount != 0);
    }
    if (p.articulation && s >= 6) articulateOp(p.articulate);
    if (p.groove && s >= 7) quantizeOp(p.quantize, step);
    if (p.fit && s >= 8) limitOp(p.limit);
    finishEdit();
}

void PianoRollDocument::chordName(char* buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) return;
    buffer[0] = '\0';
    uint32_t set = 0;
    int32_t lowest = kPrKeys;
    int32_t count = 0;
    for (const PianoRollNote& n : notes) {
        if (!n.selected()) continue;
        set |= 1u << (n.pitch % 12);
        lowest = std::min<int32_t>(lowest, n.pitch);
        ++count;
    }
    // Counts notes, not pitch classes, so two notes an octave apart still qualify and match the
    // Octave row. With fewer notes or no match the buffer stays an empty string.
    if (count < 2) return;
    const int32_t b = lowest % 12;
    // Tries the lowest note as root first, then the classes above it. C E G A is therefore Major 6
    // over a low C but Minor 7 over a low A, while E G C finds no row on E and is named C Major
    // with E as the bass.
    for (int32_t j = 0; j < 12; ++j) {
        const int32_t root = (b + j) % 12;
        if (!((set >> root) & 1u)) continue;
        for (int32_t i = 0; i < kStampCount; ++i) {
            const StampRow& row = stampRow(i);
            if (row.category > 1) continue;
            uint32_t rowSet = 0;
            for (int32_t k = 0; k < row.count; ++k) rowSet |= 1u << floorMod(row.pitch[k] + root, 12);
            if (rowSet != set) continue;
            if (j == 0)
                std::snprintf(buffer, size_t(size), "%s %s", noteName(root), row.name);
            else
                std::snprintf(buffer, size_t(size), "%s %s / %s", noteName(root), row.name, noteName(b));
            return;
        }
    }
}

bool PianoRollDocument::detectKey(int32_t& root, int32_t& scale) const {
    double w[12] = {};
    // Weighs each pitch class by whole quarters plus one, so a short note counts 1 and a half note
    // 3.
    for (const PianoRollNote& n : notes)
        if (inScope(n) && !n.slide()) w[n.pitch % 12] += double(n.length / kPrQuarter + 1);
    // Fewer than three distinct classes say too little about a key; the output arguments are then
    // left untouched.
    if (std::count_if(std::begin(w), std::end(w), [](double v) { return v > 0; }) < 3) return false;
    double best = -std::numeric_limits<double>::infinity();
    // The last scale of the table is left out of the search and so is never reported.
    for (int32_t j = 0; j < kScaleCount - 1; ++j)
        for (int32_t k = 0; k < 12; ++k) {
            const uint32_t mask = scaleMask(k, j);
            // The bonus for the root's own weight separates keys that share the same notes, such
            // as C major and A minor.
            double score = 0.25 * w[k];
            for (int32_t c = 0; c < 12; ++c) {
                const bool in = (mask >> c) & 1u;
                // Unused scale degrees cost a little and notes outside the scale cost double. C, E
                // and G at weight 1 score 3 - 4 * 0.35 + 0.25 = 1.85 for C major.
                score += in ? (w[c] > 0 ? w[c] : -0.35) : -2 * w[c];
            }
            // The margin keeps rounding noise from deciding a tie, so the earlier scale, then the
            // lower root, wins.
            if (score > best + 1e-9) {
                best = score;
                root = k;
                scale = j;
            }
        }
    return true;
}

} // namespace qv::seq
