/*
 * Checks the tools that create piano-roll notes, such as stamps, scale chords, chord progressions,
 * randomizing and the riff machine, along with chord naming and key detection. Documents are local
 * to a test, so no state passes from one test to another; a tool gets a template note and the
 * resulting notes are compared field by field or as lists. Expected pitches are written out as
 * numbers, which ties the tests to the contents of the stamp and scale tables. The last test feeds
 * extreme arguments and checks bounds and sorting instead of exact notes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/tests/piano_roll_test_notes.h"

namespace {

using namespace qv::seq;
using namespace qv::seq::prtest;

constexpr int64_t k16 = kPrSixteenth;

// Carries both kSelected and kMuted so a test can tell the two apart: generated notes keep the
// mute and the velocity of 90 but come out unselected.
PianoRollNote templ() {
    PianoRollNote t;
    t.length = k16;
    t.velocity = 90;
    t.flags = PianoRollNote::kSelected | PianoRollNote::kMuted;
    return t;
}

// Both lists sound at the same time in one document, but only the first is selected, so unselected
// notes that leaked into the name would show up in the result.
std::string chordOf(std::vector<int> selected, std::vector<int> others = {}) {
    PianoRollDocument d;
    for (int p : selected) d.addNote(note(0, 10, p), true);
    for (int p : others) d.addNote(note(0, 10, p), false);
    char text[64];
    d.chordName(text, sizeof text);
    return text;
}

TEST(PianoRollGenerators, StampTable) {
    // Rows outside the table clamp to its ends: -3 reads the first row and 100 reads row 61, the
    // last.
    EXPECT_STREQ(stampRow(-3).name, "Major");
    EXPECT_STREQ(stampRow(100).name, "Chromatic");
    EXPECT_STREQ(stampRow(61).name, "Chromatic");
    EXPECT_EQ(stampRow(61).count, 12);
    EXPECT_STREQ(stampRow(42).name, "Major (Ionian)");
    EXPECT_EQ(stampRow(42).category, 2);
    // Times count steps and pitches count semitones above the root, so the seventh note of this
    // scale falls on step 6, 11 semitones up.
    EXPECT_EQ(stampRow(42).time[6], 6);
    EXPECT_EQ(stampRow(42).pitch[6], 11);
    EXPECT_STREQ(stampRow(41).name, "Slide up a fifth");
    EXPECT_STREQ(stampRow(38).name, "Gallop");
    EXPECT_EQ(stampRow(38).time[8], 11);
}

TEST(PianoRollGenerators, StampSlideUpAndClippedChord) {
    PianoRollDocument d;
    // The mask 0xFFF allows all twelve pitch classes, so nothing is snapped. The stamp gives a
    // full-length note at 60 and a slide note an octave higher that fills the second half of the
    // beat.
    EXPECT_EQ(d.stampPattern(39, 60, 0, kBeat, k16, templ(), 0xFFF, false), 2);
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].pitch, 60);
    EXPECT_EQ(d.notes[0].length, kBeat);
    EXPECT_FALSE(d.notes[0].slide());
    EXPECT_EQ(d.notes[1].pitch, 72);
    EXPECT_EQ(d.notes[1].start, kBeat / 2);
    EXPECT_EQ(d.notes[1].length, kBeat / 2);
    EXPECT_TRUE(d.notes[1].slide());
    EXPECT_FALSE(d.notes[1].selected());
    EXPECT_TRUE(d.notes[1].flags & PianoRollNote::kMuted);
    EXPECT_EQ(d.notes[1].velocity, 90);

    PianoRollDocument m;
    // From root 120 the chord may reach no further than 131, the top key, and the return value
    // counts the notes really added. The final argument asks for a common group, hence the nonzero
    // group id.
    EXPECT_EQ(m.stampPattern(30, 120, 0, kBeat, k16, templ(), 0xFFF, true), 4);
    EXPECT_EQ(pitches(m), (std::vector<int>{120, 124, 127, 131}));
    EXPECT_NE(m.notes[0].group, 0);

    PianoRollDocument k; // snapped into C major, upward
    // The plain major chord on 61 would be 61, 65, 68. Snapping upward into C major turns 61 into
    // 62 and 68 into 69, while 65 already belongs to the scale.
    k.stampPattern(0, 61, 0, kBeat, k16, templ(), scaleMask(0, 0), false);
    EXPECT_EQ(pitches(k), (std::vector<int>{62, 65, 69}));
    PianoRollDocument r;
    r.stampPattern(31, 36, 0, k16, k16, templ(), 0xFFF, false);
    EXPECT_EQ(starts(r), (std::vector<int64_t>{0, 4 * k16, 8 * k16, 12 * k16}));
}

TEST(PianoRollGenerators, ScaleChordBothWays) {
    PianoRollDocument d;
    // The chord takes every second degree of the scale, starting from E: upward that is E, G, B.
    EXPECT_EQ(d.stampScaleChord(64, 0, kBeat, templ(), 0, 0, false), 3);
    EXPECT_EQ(pitches(d), (std::vector<int>{64, 67, 71}));
    PianoRollDocument t;
    // The last argument stacks the thirds below the given note, which gives E, C, A; it does not
    // invert the upward chord.
    t.stampScaleChord(64, 0, kBeat, templ(), 0, 0, true);
    EXPECT_EQ(pitches(t), (std::vector<int>{64, 60, 57}));
    EXPECT_EQ(t.notes[0].group, t.notes[2].group);
}

TEST(PianoRollGenerators, ChordNames) {
    // C, E, G, A could also be read as an A minor seventh, but the expected name takes the lowest
    // note as the root.
    EXPECT_EQ(chordOf({60, 64, 67, 69}), "C Major 6");
    EXPECT_EQ(chordOf({64, 67, 72}), "C Major / E");
    EXPECT_EQ(chordOf({57, 60, 64}), "A Minor");
    // One selected note is no chord, even though the unselected ones would complete C major.
    EXPECT_EQ(chordOf({60}, {64, 67}), "");
    EXPECT_EQ(chordOf({60, 61}), "");
    PianoRollDocument d;
    d.addNote(note(0, 1, 60), true);
    d.addNote(note(0, 1, 64), true);
    d.addNote(note(0, 1, 67), true);
    // Filling the buffer with x makes a missing terminator visible. Four bytes leave room for
    // three characters of "C Major" and the final zero.
    char small[4] = {'x', 'x', 'x', 'x'};
    d.chordName(small, 4);
    EXPECT_STREQ(small, "C M");
}

TEST(PianoRollGenerators, DetectKey) {
    PianoRollDocument d;
    d.addNote(note(0, kBeat, 60), false);
    d.addNote(note(0, kBeat, 67), false);
    int32_t root = -1;
    int32_t scale = -1;
    // Two pitch classes are too few to settle on a key.
    EXPECT_FALSE(d.detectKey(root, scale));
    for (int p : {62, 64, 65, 69, 71}) d.addNote(note(0, kBeat, p), false);
    // A minor uses the same seven pitch classes, so the extra four-beat C weighs the material
    // toward C major.
    d.addNote(note(0, 4 * kBeat, 60), false);
    ASSERT_TRUE(d.detectKey(root, scale));
    EXPECT_EQ(root, 0);
    EXPECT_EQ(scale, 0);
}

TEST(PianoRollGenerators, ChordProgressionDefaults) {
    PianoRollDocument d;
    ChordProgressionParams p; // 4 chords, octave 4, C major, 25 %, bass note, block, seed 1
    d.chordProgression(p, 0, templ());
    std::vector<int> got;
    // Collects the pitches bar by bar. Within a bar they keep document order, so the expected list
    // also fixes that the chord tones come before the bass.
    for (int64_t c = 0; c < 4; ++c)
        for (const PianoRollNote& n : d.notes)
            if (n.start == c * kBar) got.push_back(n.pitch);
    // Each group of four is a triad and its root an octave lower: 48, 52, 55 with 36, then the
    // chords on F, G and B.
    EXPECT_EQ(got, (std::vector<int>{48, 52, 55, 36, 53, 57, 60, 41, 55, 59, 62, 43, 59, 62, 65, 47}));
    EXPECT_EQ(d.undoStack.back().name, std::string("Chord progression"));
}

TEST(PianoRollGenerators, RandomizeRemovesAndFills) {
    PianoRollDocument d;
    d.addNote(note(k16, k16, 60), false);
    // This note starts exactly at the end of the range. The range is half open, so it survives
    // while the note at k16 is removed, and a population of 0 adds nothing new.
    d.addNote(note(kBar, k16, 60), false);
    RandomizeParams p;
    p.population = 0.0f;
    d.randomize(p, k16, 0, kBar, templ());
    EXPECT_EQ(starts(d), (std::vector<int64_t>{kBar}));

    PianoRollDocument f;
    p.population = 1.0f;
    p.stack = 3;
    p.range = 1;
    f.randomize(p, k16, 0, kBar, templ());
    ASSERT_FALSE(f.notes.empty());
    for (const PianoRollNote& n : f.notes) {
        // Shifting the C major mask by the pitch class leaves that class's bit lowest; pitch 62
        // has class 2, whose bit is set.
        EXPECT_TRUE((scaleMask(0, 0) >> (n.pitch % 12)) & 1u);
        EXPECT_GE(n.pitch, 48);
        EXPECT_LE(n.pitch, 60);
        EXPECT_EQ(n.length, k16);
        EXPECT_FALSE(n.selected());
    }
    // A full population puts at least one note on each of the 16 steps in the bar, and stacking
    // can add more.
    EXPECT_GE(f.notes.size(), 16u);
    // Same seed, same notes.
    PianoRollDocument g;
    g.randomize(p, k16, 0, kBar, templ());
    // Ids are cleared because only the musical content has to match.
    for (auto* doc : {&f, &g})
        for (PianoRollNote& n : doc->notes) n.id = 0;
    EXPECT_TRUE(f.notes == g.notes);
}

TEST(PianoRollGenerators, RandomizeGlueAndLevels) {
    RandomizeParams p;
    p.population = 1.0f;
    p.scale = 20; // all classes
    p.octave = 5;
    p.range = 1;
    p.key = 0;
    p.glueSameNotes = 1;
    PianoRollDocument d;
    d.randomize(p, k16, 0, kBar, templ());
    // With all steps filled, equal pitches would often touch. Gluing must merge them, so no note
    // may start exactly where another of the same pitch ends.
    for (size_t i = 0; i < d.notes.size(); ++i)
        for (size_t j = 0; j < d.notes.size(); ++j)
            EXPECT_FALSE(d.notes[i].pitch == d.notes[j].pitch && d.notes[j].start == d.notes[i].end());

    PianoRollDocument l;
    l.addNote(note(0, k16, 60), false);
    l.notes[0].velocity = 10;
    RandomizeParams q;
    // With the pattern part off the existing note stays, so only its levels are processed.
    q.patternEnabled = 0;
    q.levelsEnabled = 1;
    q.resetBeforeProcessing = 1;
    l.randomize(q, k16, 0, kBar, templ());
    EXPECT_EQ(l.notes[0].velocity, 102);
    // The reset first restores 102, and the random amount may then only raise the velocity, not
    // lower it.
    q.levelAmounts[1] = 1.0f;
    l.randomize(q, k16, 0, kBar, templ());
    EXPECT_GE(l.notes[0].velocity, 102);
}

TEST(PianoRollGenerators, RiffMachine) {
    PianoRollDocument d;
    d.addNote(note(0, kBeat, 60), false);
    d.addNote(note(kBeat, kBeat, 64), false);
    // The copy includes the ids, so replacing a note with an identical new one would also fail the
    // comparison.
    const auto before = d.notes;
    RiffMachineParams p;
    // The preview stops after the first step, so the progression and arpeggio switched on below
    // must leave no trace.
    p.previewUpToStep = 1;
    p.workOnExistingScore = 1;
    p.chordProgression = 1;
    p.arpeggiation = 1;
    d.riffMachine(p, k16, templ());
    EXPECT_TRUE(d.notes == before);

    // The whole chain leaves one entry.
    PianoRollDocument all;
    all.addNote(note(0, kBeat, 60), false);
    // Emptied so that the size checked later counts only what riffMachine records.
    all.undoStack.clear();
    RiffMachineParams q;
    q.randomize.population = 1.0f;
    q.randomize.length = 4;
    q.chordProgression = 1;
    q.arpeggiation = 1;
    q.mirroring = 1;
    q.flip.vertically = 1;
    q.levelsAndPanning = 1;
    q.randomize.levelAmounts[0] = 0.5f;
    q.articulation = 1;
    q.articulate.multiply = 0.5f;
    q.groove = 1;
    q.quantize.swing = 0.5f;
    q.fit = 1;
    q.limit.rangeLow = 50;
    q.limit.rangeHigh = 70;
    all.riffMachine(q, k16, templ());
    ASSERT_EQ(all.undoStack.size(), 1u);
    EXPECT_EQ(all.undoStack[0].name, std::string("Riff machine"));
    ASSERT_FALSE(all.notes.empty());
    for (const PianoRollNote& n : all.notes) {
        EXPECT_GE(n.pitch, 50);
        EXPECT_LE(n.pitch, 70);
    }
    // Inside a continuous edit it restarts from the base notes each time.
    PianoRollDocument c;
    c.addNote(note(0, kBeat, 60), false);
    c.beginContinuousEdit("Riff machine");
    c.riffMachine(q, k16, templ());
    // If the second run took the first run's output as its input, the notes would be chopped and
    // arpeggiated again and the count could change.
    const size_t once = c.notes.size();
    c.riffMachine(q, k16, templ());
    EXPECT_EQ(c.notes.size(), once);
}

} // namespace

namespace {

using namespace qv::seq;
using namespace qv::seq::prtest;

// Extreme arguments saturate instead of overflowing (the sanitizer build
// reports any overflow), and every pitch stays on the keyboard.
TEST(PianoRollGenerators, ExtremeArgumentsStayDefined) {
    constexpr int64_t kMax = INT64_MAX;
    using Tool = void (*)(PianoRollDocument&);
    // Lambdas without captures convert to plain function pointers, so the table needs no wrapper
    // type.
    const Tool tools[] = {
        [](PianoRollDocument& d) {
            // With start, length and step all at the maximum, any unguarded sum of two of them
            // overflows.
            d.stampPattern(30, INT32_MAX, kMax, kMax, kMax, PianoRollNote{}, 0x0AB5, true);
        },
        [](PianoRollDocument& d) {
            d.stampPattern(40, INT32_MIN, 0, kMax, kMax, PianoRollNote{}, 0x0AB5, true);
        },
        [](PianoRollDocument& d) {
            d.stampScaleChord(INT32_MAX, kMax, kMax, PianoRollNote{}, INT32_MIN, 99, true);
        },
        [](PianoRollDocument& d) {
            d.stampScaleChord(INT32_MIN, 0, 1, PianoRollNote{}, INT32_MAX, -5, false);
        },
        [](PianoRollDocument& d) {
            ChordProgressionParams p;
            p.count = INT32_MAX;
            p.octave = INT32_MAX;
            p.chordLength = kMax;
            p.key = INT32_MIN;
            p.adventurous = 1.0f;
            p.voicing = 2;
            d.chordProgression(p, kMax, PianoRollNote{});
        },
        [](PianoRollDocument& d) {
            RandomizeParams p;
            p.octave = INT32_MIN;
            p.range = INT32_MAX;
            p.length = INT32_MAX;
            p.variation = 1.0f;
            p.population = 1.0f;
            p.stack = INT32_MAX;
            p.levelsEnabled = 1;
            // Converting a float this large straight to an integer is undefined, so it has to be
            // limited while still a float.
            p.levelAmounts[3] = 1e30f;
            // A step of kMax / 4 divides the huge range into only about four steps, which keeps
            // the run short.
            d.randomize(p, kMax / 4, 0, kMax, PianoRollNote{});
        },
        [](PianoRollDocument& d) {
            LimitParams p;
            p.transpose = INT32_MAX;
            p.rangeLow = INT32_MIN;
            p.rangeHigh = INT32_MAX;
            p.scale = 3;
            d.limit(p);
        },
        [](PianoRollDocument& d) {
            ArticulateParams p;
            // INT64_MIN has no positive counterpart, so negating it would overflow.
            p.gap = INT64_MIN;
            p.variation = 1e30f;
            d.articulate(p);
        },
        [](PianoRollDocument& d) {
            RiffMachineParams p;
            p.lengthBars = INT32_MAX;
            p.chordProgression = 1;
            p.chordSize = INT32_MAX;
            p.randomize.population = 0.01f;
            p.arpeggiation = 1;
            p.arpeggiate.range = INT32_MAX;
            d.riffMachine(p, kMax / 8, PianoRollNote{});
        },
    };
    for (const Tool run : tools) {
        PianoRollDocument d;
        // Gives limit and articulate, which only change existing notes, something to work on.
        d.addNote(note(kBeat, kBar, 60), false);
        run(d);
        for (size_t i = 0; i < d.notes.size(); ++i) {
            EXPECT_LE(d.notes[i].pitch, 131);
            EXPECT_GE(d.notes[i].start, 0);
            // Equal starts are allowed; only a note that starts before its predecessor breaks the
            // order.
            if (i > 0) {
                EXPECT_LE(d.notes[i - 1].start, d.notes[i].start);
            }
        }
    }
    // 2147483647 modulo 12 is 7, a class in the mask, so the value is already in the scale and no
    // upward step is needed.
    EXPECT_EQ(snapToScale(INT32_MAX, 0xAB5, 1), INT32_MAX);
}

} // namespace
