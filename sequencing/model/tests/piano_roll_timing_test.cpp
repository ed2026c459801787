/*
 * Checks the tools that move, cut or repeat existing notes in time, and the shared helpers for
 * random numbers, scales, level blending and snapping that are tested first. A tool test adds
 * notes to a local document, applies one tool with a parameter struct and compares starts, lengths
 * or pitches. The document keeps its notes sorted by start, so the expected lists follow time and
 * not the order of the addNote calls. The last test applies each tool once and three times inside
 * a continuous edit and expects equal results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/tests/piano_roll_test_notes.h"

namespace {

using namespace qv::seq;
using namespace qv::seq::prtest;

constexpr int64_t k16 = kPrSixteenth;

TEST(PianoRollShared, RandomSeedsAndSteps) {
    EXPECT_EQ(ToolRandom(1).state(), 0x3C6EF36Au);
    // The xorshift steps turn 0 into 0, so a generator with that state would never leave it; this
    // seed has to end at 1.
    EXPECT_EQ(ToolRandom(0x8BA68577u).state(), 1u);
    ToolRandom r(1);
    // Repeats one generator step by hand. Dropping the low 8 bits leaves 24, which a float holds
    // exactly, and dividing by 2^24 keeps the result below 1.
    uint32_t s = 0x3C6EF36Au;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    EXPECT_FLOAT_EQ(r.unit(), float(s >> 8) / 16777216.0f);
}

TEST(PianoRollShared, ScalesAndSnapping) {
    // Bit n stands for n semitones above C: 0xAB5 has bits 0, 2, 4, 5, 7, 9 and 11 set.
    EXPECT_EQ(scaleMask(0, 0), 0xAB5u);
    // Scale indexes 20 and -1 both yield all twelve classes, whatever the key.
    EXPECT_EQ(scaleMask(3, 20), 4095u);
    EXPECT_EQ(scaleMask(3, -1), 4095u);
    // Changing the key rotates the 12-bit mask. Moving up by 2 takes bit 11 round to bit 1, the C
    // sharp of D major.
    EXPECT_EQ(scaleMask(2, 0), ((0xAB5u >> 10) | (0xAB5u << 2)) & 0xFFFu); // D major
    // Keys wrap by octave, so -10 equals 2.
    EXPECT_EQ(scaleMask(-10, 0), scaleMask(2, 0));
    EXPECT_EQ(scaleDegrees(0xAB5), (std::vector<int32_t>{0, 2, 4, 5, 7, 9, 11}));
    const uint32_t major = scaleMask(0, 0);
    EXPECT_EQ(snapToScale(61, major, +1), 62);
    EXPECT_EQ(snapToScale(61, major, -1), 60);
    EXPECT_EQ(snapToScale(60, major, -1), 60);
    EXPECT_EQ(snapToScale(131, scaleMask(0, 0), +1), 131); // B
    EXPECT_EQ(snapToScale(130, 1u << 0, +1), 120);         // only C: 132 is out of range
    // An empty mask offers no pitch to snap to, so the input comes back unchanged.
    EXPECT_EQ(snapToScale(61, 0, +1), 61);
    EXPECT_STREQ(scaleInfo(19).name, "Chromatic");
    EXPECT_STREQ(noteName(13), "C#");
}

TEST(PianoRollShared, PatternLengthBlendAndSnaps) {
    std::vector<PianoRollNote> pat = {note(0, 10), note(100, 50)};
    ToolPattern tp{pat.data(), 2, 0};
    // The last note ends at 150, and the length rounds up to the next multiple of 64, which is
    // 192.
    EXPECT_EQ(toolPatternLength(tp, 64), 192);
    // A note with color 12 sets the pattern length itself, here 10, without rounding. The explicit
    // length set next takes precedence over both.
    pat[0].color = 12;
    EXPECT_EQ(toolPatternLength(tp, 64), 10);
    tp.length = 7;
    EXPECT_EQ(toolPatternLength(tp, 64), 7);

    PianoRollNote n;
    PianoRollNote target;
    n.velocity = 102;
    target.velocity = 0;
    target.pan = 0;
    LevelWeights w;
    w.w[1] = 0.25f;
    // Even a weight of 2 must leave pan at its target of 0 and not beyond it.
    w.w[0] = 2.0f;
    blendLevels(n, target, w);
    EXPECT_EQ(n.velocity, 76); // -25.5 rounds away from zero
    EXPECT_EQ(n.pan, 0);

    EXPECT_EQ(shiftByPower(16, 2), 64);
    EXPECT_EQ(shiftByPower(16, -2), 4);
    // The shift is limited: 1 grows to 256, not to 2^20.
    EXPECT_EQ(shiftByPower(1, 20), 256);
    EXPECT_EQ(swingSnap(k16 + k16 / 2 - 10, k16, 1.0f), k16 + k16 / 2);
    EXPECT_EQ(swingSnap(k16 / 2, k16, 0.0f), 0); // tie: the smaller index
    EXPECT_EQ(grooveSnap(95, {0, 40}, 100), 100);
    // The positions 0 and 40 repeat every 100, so 130 lies between 100 and 140 and goes to the
    // nearer 140.
    EXPECT_EQ(grooveSnap(130, {0, 40}, 100), 140);
    EXPECT_EQ(grooveSnap(-30, {0}, 100), 0);
}

TEST(PianoRollTiming, QuantizeSensitivityCapturesOnlyNearNotes) {
    PianoRollDocument d;
    // The first note is 0.1 step off the grid and the second 0.4. At a sensitivity of 0.5 only the
    // first is close enough to move.
    d.addNote(note(k16 * 4 + k16 / 10, k16), false);
    d.addNote(note(k16 * 8 + k16 * 4 / 10, k16), false);
    QuantizeParams p;
    p.sensitivity = 0.5f;
    d.quantize(p, k16);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{k16 * 4, k16 * 8 + k16 * 4 / 10}));
    EXPECT_EQ(d.undoStack.back().name, std::string("Quantize"));
}

TEST(PianoRollTiming, QuantizeSwingAndDurationModes) {
    PianoRollDocument d;
    d.addNote(note(k16 + k16 / 3, k16 * 3 / 2), false);
    QuantizeParams p;
    p.swing = 1.0f;
    p.mode = 0;
    p.duration = 1.0f;
    d.quantize(p, k16);
    EXPECT_EQ(d.notes[0].start, k16 + k16 / 2);
    // The length of 1.5 steps is quantized too, giving 2 steps.
    EXPECT_EQ(d.notes[0].length, 2 * k16);
    PianoRollDocument e;
    e.addNote(note(k16 - 5, k16 + 100), false);
    p.swing = 0.0f;
    // In this mode the start moves 5 ticks later and the length shrinks by the same 5.
    p.mode = 3;
    e.quantize(p, k16);
    EXPECT_EQ(e.notes[0].start, k16);
    EXPECT_EQ(e.notes[0].length, k16 + 95); // the end stays
}

TEST(PianoRollTiming, QuantizeGrooveDeletesOnSilentNotes) {
    std::vector<PianoRollNote> groove = {note(0, k16), note(2 * k16, k16)};
    // A groove note with velocity 0 deletes whatever snaps to it. The third note shows that this
    // also holds in later repeats of the groove.
    groove[1].velocity = 0;
    groove[0].velocity = 50;
    PianoRollDocument d;
    d.addNote(note(10, k16), false);
    d.addNote(note(2 * k16 - 10, k16), false);
    d.addNote(note(kBar + 2 * k16 + 3, k16), false);
    QuantizeParams p;
    p.groove = ToolPattern{groove.data(), 2, 4 * k16};
    // Level index 1 is velocity; at full weight the surviving note takes the groove's 50.
    p.levels.w[1] = 1.0f;
    d.quantize(p, k16);
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].start, 0);
    EXPECT_EQ(d.notes[0].velocity, 50);
}

TEST(PianoRollTiming, ChopPlainAndAbsolute) {
    PianoRollDocument d;
    const uint32_t id = d.addNote(note(0, kBeat), false);
    d.chop(ChopParams{}, k16);
    ASSERT_EQ(d.notes.size(), 4u);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, k16, 2 * k16, 3 * k16}));
    // The first piece keeps the original id, so references to the note stay valid; the later
    // pieces get new ones.
    EXPECT_EQ(d.notes[0].id, id);
    EXPECT_NE(d.notes[1].id, id);
    for (const auto& n : d.notes) EXPECT_EQ(n.length, k16);

    PianoRollDocument a;
    a.addNote(note(k16 + 1, k16 * 2), false);
    ChopParams p;
    // The cuts now fall on the absolute grid instead of counting from the note's start. A note at
    // k16 + 1 is cut at 2 * k16 and 3 * k16, which leaves pieces of k16 - 1, k16 and 1.
    p.absolutePattern = 1;
    a.chop(p, k16);
    ASSERT_EQ(a.notes.size(), 3u);
    EXPECT_EQ(a.notes[0].length, k16 - 1);
    EXPECT_EQ(a.notes[2].length, 1);
}

TEST(PianoRollTiming, ChopWithPatternPitchesAndGroups) {
    std::vector<PianoRollNote> pat = {note(0, k16, 60), note(k16, k16, 67)};
    pat[1].velocity = 10;
    PianoRollDocument d;
    d.addNote(note(0, 4 * k16, 50), false);
    ChopParams p;
    p.pattern = ToolPattern{pat.data(), 2, 2 * k16};
    p.groupNotes = 1;
    p.levels.w[1] = 1.0f;
    d.chop(p, k16);
    // The pattern's pitches act as intervals: 60 to 67 is 7 semitones, so 50 becomes 57. The
    // two-step pattern runs twice over the four-step note.
    EXPECT_EQ(pitches(d), (std::vector<int>{50, 57, 50, 57}));
    EXPECT_EQ(d.notes[1].velocity, 10);
    EXPECT_EQ(d.notes[0].group, d.notes[3].group);
    EXPECT_NE(d.notes[0].group, 0);
}

TEST(PianoRollTiming, ArticulateHalvesLegatoDistances) {
    PianoRollDocument d;
    d.addNote(note(0, 100), false);
    d.addNote(note(100, 300), false);
    d.addNote(note(400, 50), false);
    ArticulateParams p;
    p.multiply = 0.5f;
    d.articulate(p);
    std::vector<int64_t> lengths;
    for (const auto& n : d.notes) lengths.push_back(n.length);
    // The first two notes reach exactly to the next start, so their distances are 100 and 300. The
    // last has no successor, and its own length of 50 is halved.
    EXPECT_EQ(lengths, (std::vector<int64_t>{50, 150, 25}));
}

TEST(PianoRollTiming, StrumSpreadsAChord) {
    PianoRollDocument d;
    d.addNote(note(0, kBar, 67), false);
    d.addNote(note(0, kBar, 60), false);
    d.addNote(note(0, kBar, 64), false);
    StrumParams p;
    p.timeStrength = 1.0f;
    d.strum(p, kBeat);
    // The strum runs from the lowest pitch to the highest, whatever the order of adding, and
    // spreads the chord over one beat.
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, kBeat / 2, kBeat}));
    EXPECT_EQ(pitches(d), (std::vector<int>{60, 64, 67}));

    PianoRollDocument a;
    a.addNote(note(kBeat / 4, kBar, 60), false);
    a.addNote(note(kBeat / 4, kBar, 64), false);
    a.addNote(note(kBeat / 4, kBar, 67), false);
    p.triggerAhead = 1;
    p.preserveEnd = 1;
    a.strum(p, kBeat);
    // The spread is now centred on the original start at a quarter beat. The lowest note would
    // land at minus a quarter beat and is held at 0.
    EXPECT_EQ(starts(a), (std::vector<int64_t>{0, kBeat / 4, kBeat * 3 / 4}));
    // The ends stay put, so a later start shortens a note and an earlier one lengthens it.
    EXPECT_EQ(a.notes[0].end(), kBeat / 4 + kBar);
    EXPECT_EQ(a.notes[2].end(), kBeat / 4 + kBar);
}

TEST(PianoRollTiming, FlamGraceNotes) {
    FlamParams p;
    p.before = 1;
    p.count = 2;
    PianoRollDocument d;
    d.addNote(note(0, kBeat), false);
    d.flam(p, k16, 0);
    // A note at 0 has no room in front of it, so no grace notes are added.
    EXPECT_EQ(d.notes.size(), 1u);
    PianoRollDocument e;
    e.addNote(note(kBeat, kBeat), false);
    p.velocity = 0.5f;
    e.flam(p, k16, 0);
    EXPECT_EQ(starts(e), (std::vector<int64_t>{kBeat - 2 * k16, kBeat - k16, kBeat}));
    EXPECT_EQ(e.notes[0].velocity, 51);
    PianoRollDocument f;
    f.addNote(note(0, kBeat), false);
    p.before = 0;
    f.flam(p, k16, 0);
    EXPECT_EQ(starts(f), (std::vector<int64_t>{0, k16, 2 * k16}));
    // After the start, the repeats share the original length: the third begins two steps in and
    // still ends at kBeat.
    EXPECT_EQ(f.notes[2].length, kBeat - 2 * k16);
}

TEST(PianoRollTiming, ClawMachineTrashesFirstHalves) {
    PianoRollDocument d;
    d.addNote(note(0, 10, 60), false);
    d.addNote(note(kBeat / 2 + 5, 10, 61), false);
    d.addNote(note(kBeat + 1, 10, 62), false);
    d.addNote(note(kBeat * 3 / 2, 10, 63), false);
    ClawMachineParams p;
    p.period = kBeat;
    p.divisions = 2;
    p.timeDist = -1.0f;
    d.clawMachine(p);
    // Each beat splits in two and its first half is removed with the notes in it. The remaining
    // halves close up, so the note at 1.5 beats moves back a whole beat to 0.5.
    EXPECT_EQ(pitches(d), (std::vector<int>{61, 63}));
    EXPECT_EQ(starts(d), (std::vector<int64_t>{5, kBeat / 2}));
}

// Re-applying a tool inside a continuous edit starts from the base notes.
TEST(PianoRollTiming, ToolsReapplyFromTheBase) {
    using Tool = void (*)(PianoRollDocument&);
    const Tool tools[] = {
        [](PianoRollDocument& d) {
            QuantizeParams p;
            // Quantizing half way shows stacking clearly: a note 8 ticks off moves to 4, and a
            // second pass over that result would move it to 2.
            p.startTime = 0.5f;
            d.quantize(p, k16);
        },
        [](PianoRollDocument& d) { d.chop(ChopParams{}, k16); },
        [](PianoRollDocument& d) { d.articulate(ArticulateParams{.multiply = 0.5f}); },
        [](PianoRollDocument& d) { d.strum(StrumParams{.timeStrength = 0.5f}, kBeat); },
        [](PianoRollDocument& d) { d.flam(FlamParams{}, k16, 0); },
        [](PianoRollDocument& d) { d.clawMachine(ClawMachineParams{.period = kBeat}); },
    };
    for (const Tool tool : tools) {
        PianoRollDocument once;
        for (int i = 0; i < 6; ++i) once.addNote(note(i * 3 * k16 / 2 + 7, kBeat, 60 + i % 2 * 4), false);
        once.addNote(note(0, kBeat, 70), false);
        // Copied before the edit begins, so both documents start with the same notes, ids and undo
        // entries.
        PianoRollDocument thrice = once;
        once.beginContinuousEdit("Tool");
        tool(once);
        once.commitContinuousEdit();
        thrice.beginContinuousEdit("Tool");
        for (int i = 0; i < 3; ++i) tool(thrice);
        thrice.commitContinuousEdit();
        // Ids taken by the discarded applications stay used.
        for (auto* doc : {&once, &thrice})
            for (PianoRollNote& n : doc->notes) n.id = 0;
        EXPECT_TRUE(once.notes == thrice.notes);
        // Three applications must leave no more undo entries than one.
        EXPECT_EQ(once.undoStack.size(), thrice.undoStack.size());
    }
}

} // namespace
