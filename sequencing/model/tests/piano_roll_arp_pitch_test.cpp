/*
 * Checks the arpeggiator, limit, flip, level scaling and LFO of PianoRollDocument on small
 * documents whose results can be worked out by hand. Notes or lane points are set up, one tool
 * runs, and the starts and pitches of the list, or the points of the lane, are compared with the
 * expected order. Calling undo between two runs of a tool gives the second run the same notes as
 * the first. Arpeggio times are in sixteenths, k16, with four to a beat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/tests/piano_roll_test_notes.h"

namespace {

using namespace qv::seq;
using namespace qv::seq::prtest;

constexpr int64_t k16 = kPrSixteenth;

PianoRollDocument triad(int64_t length) {
    PianoRollDocument d;
    for (int p : {60, 64, 67}) d.addNote(note(0, length, p), false);
    return d;
}

TEST(PianoRollArpeggiator, HeldNoteOverTwoOctaves) {
    PianoRollDocument d;
    d.addNote(note(0, 2 * kBeat, 60), false);
    ArpeggiateParams p;
    p.range = 2;
    d.arpeggiate(p, k16);
    EXPECT_EQ(pitches(d), (std::vector<int>{60, 72, 60, 72, 60, 72, 60, 72}));
    for (size_t i = 0; i < d.notes.size(); ++i) {
        EXPECT_EQ(d.notes[i].start, int64_t(i) * k16);
        EXPECT_EQ(d.notes[i].length, k16);
    }
    EXPECT_EQ(d.undoStack.back().name, std::string("Arpeggiate"));
}

TEST(PianoRollArpeggiator, PatternOrders) {
    struct Case {
        uint32_t order;
        int64_t length;
        std::vector<int> expected;
    };
    // A beat has four steps, so the chord of three wraps round to its first note. Order 2 runs up
    // and then down and repeats both ends; six steps show its whole cycle.
    const Case cases[] = {
        {0, kBeat, {60, 64, 67, 60}},
        {1, kBeat, {67, 64, 60, 67}},
        {2, 6 * k16, {60, 64, 67, 67, 64, 60}},
    };
    for (const Case& c : cases) {
        PianoRollDocument d = triad(c.length);
        ArpeggiateParams p;
        p.order = c.order;
        d.arpeggiate(p, k16);
        EXPECT_EQ(pitches(d), c.expected) << c.order;
    }
}

TEST(PianoRollArpeggiator, OverlapsSplitTheArpeggio) {
    PianoRollDocument d;
    d.addNote(note(0, 4 * k16, 60), false);
    d.addNote(note(2 * k16, 4 * k16, 64), false);
    // The step count goes on across the changes of chord: step 2 picks 2 % 2 = 0, the 60, and step
    // 3 picks 1, the 64.
    d.arpeggiate(ArpeggiateParams{}, k16);
    // [0,2): 60 alone; [2,4): 60 and 64; [4,6): 64 alone. Time sync keeps Z counting.
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, k16, 2 * k16, 3 * k16, 4 * k16, 5 * k16}));
    EXPECT_EQ(pitches(d), (std::vector<int>{60, 60, 60, 64, 64, 64}));
}

TEST(PianoRollArpeggiator, SyncRestarts) {
    // Two blocks with a gap, the second off the first note's grid.
    struct Case {
        uint8_t sync;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {0, {0, 3 * k16}},                  // time: the grid of the first note
        {1, {0, 5 * k16 / 2, 7 * k16 / 2}}, // block: restarts with the second block
    };
    for (const Case& c : cases) {
        PianoRollDocument d;
        d.addNote(note(0, k16, 60), false);
        // In sixteenths this note covers [2.5, 4). On the first note's grid only 3 falls inside
        // it; restarting at 2.5 gives 2.5 and 3.5.
        d.addNote(note(5 * k16 / 2, k16 * 3 / 2, 62), false);
        ArpeggiateParams p;
        p.sync = c.sync;
        d.arpeggiate(p, k16);
        EXPECT_EQ(starts(d), c.expected) << int(c.sync);
    }
    // Chord sync restarts when the chord changes without a gap.
    PianoRollDocument d;
    d.addNote(note(0, 4 * k16, 60), false);
    // This note joins at 1.5 sixteenths while the first still sounds. Chord sync starts again
    // there, giving 1.5, 2.5 and 3.5.
    d.addNote(note(k16 + k16 / 2, k16 * 5 / 2, 64), false);
    ArpeggiateParams p;
    p.sync = 2;
    d.arpeggiate(p, k16);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, k16, k16 + k16 / 2, 2 * k16 + k16 / 2, 3 * k16 + k16 / 2}));
    p.sync = 1;
    PianoRollDocument b;
    b.addNote(note(0, 4 * k16, 60), false);
    b.addNote(note(k16 + k16 / 2, k16 * 5 / 2, 64), false);
    b.arpeggiate(p, k16);
    EXPECT_EQ(starts(b), (std::vector<int64_t>{0, k16, 2 * k16, 3 * k16}));
}

TEST(PianoRollArpeggiator, HoldStepAndGate) {
    // The first pattern note is as long as the whole pattern, which makes it a held step: the gate
    // does not shorten it, and it lasts the full 3 sixteenths. The gate halves the others, 1 to
    // 0.5 and 3 to 1.5.
    std::vector<PianoRollNote> pattern = {note(0, 4 * k16, 60), note(0, k16, 60), note(2 * k16, 3 * k16, 67)};
    PianoRollDocument d;
    d.addNote(note(0, 3 * k16, 60), false);
    ArpeggiateParams p;
    p.pattern = ToolPattern{pattern.data(), 3, 4 * k16};
    p.gate = 0.5f;
    d.arpeggiate(p, k16);
    ASSERT_EQ(d.notes.size(), 3u);
    EXPECT_EQ(d.notes[0].length, 3 * k16); // held through the segment
    EXPECT_EQ(d.notes[1].length, k16 / 2);
    EXPECT_EQ(d.notes[2].pitch, 67);
    EXPECT_EQ(d.notes[2].start, 2 * k16);
    EXPECT_EQ(d.notes[2].length, k16); // 1.5 16ths cut at the segment end
}

TEST(PianoRollArpeggiator, SlideAndEmptyNotesStay) {
    PianoRollDocument d;
    PianoRollNote slide = note(0, kBeat, 60);
    slide.flags = PianoRollNote::kSlide;
    d.addNote(slide, false);
    d.addNote(note(0, 0, 62), false);
    // Neither a slide note nor one of length 0 feeds the arpeggio, so the list must compare equal
    // to this copy.
    const auto before = d.notes;
    d.arpeggiate(ArpeggiateParams{}, k16);
    EXPECT_TRUE(d.notes == before);
}

TEST(PianoRollPitchTools, LimitFoldsIntoTheRangeAndKey) {
    PianoRollDocument d;
    d.addNote(note(0, 1, 100), false);
    d.addNote(note(1, 1, 20), false);
    LimitParams p;
    p.rangeLow = 48;
    p.rangeHigh = 79;
    // Pitches move by whole octaves until they fit 48 to 79: 100 - 24 = 76 and 20 + 36 = 56.
    d.limit(p);
    EXPECT_EQ(pitches(d), (std::vector<int>{76, 56}));
    PianoRollDocument k;
    for (int i = 0; i < 3; ++i) k.addNote(note(i, 1, 61), false);
    LimitParams s;
    s.scale = 0;
    s.snap = 2;
    k.limit(s);
    EXPECT_EQ(pitches(k), (std::vector<int>{62, 60, 62}));
    s.snap = 0;
    s.wrapToBottom = 1;
    s.rangeLow = 60;
    s.transpose = 12;
    // Undo brings back three notes at 61. Transpose by 12 and the fold into the octave from 60
    // cancel out, and snap 0 takes the upper neighbour 62 each time instead of alternating.
    k.undo();
    k.limit(s);
    EXPECT_EQ(pitches(k), (std::vector<int>{62, 62, 62}));
}

TEST(PianoRollPitchTools, FlipMirrorsPitchAndTime) {
    PianoRollDocument d;
    d.addNote(note(0, 10, 60), false);
    d.addNote(note(20, 30, 64), false);
    d.addNote(note(40, 60, 67), false);
    FlipParams p;
    p.vertically = 1;
    p.horizontally = 1;
    // In time each start becomes 100 minus the old end, so [40, 100) goes to 0. Each pitch becomes
    // 60 + 67 minus itself, so 64 turns into 63 and the outer two trade places.
    d.flip(p);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 50, 90}));
    EXPECT_EQ(pitches(d), (std::vector<int>{60, 63, 67}));
    p.vertically = 0;
    p.preserveStartTimes = 1;
    d.undo();
    d.flip(p);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 20, 40}));
    EXPECT_EQ(pitches(d), (std::vector<int>{67, 64, 60}));
}

TEST(PianoRollPitchTools, LevelCurveAndScaling) {
    const LevelScalingParams identity{0, 0, 1, 0};
    for (float x : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f})
        EXPECT_FLOAT_EQ(PianoRollDocument::levelCurve(x, identity), x);
    // The third value scales the distance from the centre: 0.5 + 0.25 x 2 = 1.
    EXPECT_FLOAT_EQ(PianoRollDocument::levelCurve(0.75f, {0, 0, 2, 0}), 1.0f);
    EXPECT_FLOAT_EQ(PianoRollDocument::levelCurve(0.75f, {0, 0.5f, 1, 0}), 0.5f + 0.5f * std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(PianoRollDocument::levelCurve(0.5f, {1, 0, 1, 0}), 0.5f);

    PianoRollDocument d;
    d.addNote(note(0, 1), false);
    // A scale of 0 puts every level on the centre 0.5, and the offset 0.25 lifts it to 0.75; 96 is
    // 0.75 x 128.
    d.scaleLevels({0, 0, 0, 0.25f}, 1); // every velocity to 0.75 of the range
    EXPECT_EQ(d.notes[0].velocity, 96);
    d.lanes.emplace_back();
    d.lanes[0].points = {{0, 0.2f}, {10, 0.4f}, {20, 0.6f}};
    // The range [5, 20) leaves out the point at 20. The equal bounds in the next call stand for
    // the whole lane instead, so the points at 0 and 20 both rise.
    d.scaleLaneLevels({0, 0, 1, 0.1f}, 0, 5, 20);
    EXPECT_FLOAT_EQ(d.lanes[0].points[0].value, 0.2f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[1].value, 0.5f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[2].value, 0.6f);
    d.scaleLaneLevels({0, 0, 1, 0.1f}, 0, 20, 20);
    EXPECT_FLOAT_EQ(d.lanes[0].points[0].value, 0.3f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[2].value, 0.7f);
    const size_t entries = d.undoStack.size();
    d.scaleLaneLevels({}, 4, 0, 0);
    EXPECT_EQ(d.undoStack.size(), entries);
}

TEST(PianoRollPitchTools, SquareLfoAlternates) {
    PianoRollDocument d;
    d.lanes.emplace_back();
    d.lanes[0].points = {{-5, 0.3f}, {50, 0.3f}, {200, 0.3f}};
    LfoParams p;
    p.shape = 2;
    p.startRange = 1;
    p.startValue = 0.5f;
    p.startSpeed = 1;
    // Step 10 over unit 20 advances half a cycle per point, so the square wave flips each time.
    // The 20 new points replace the one at 50 but not those at -5 and 200, as the end is
    // exclusive: 1 + 20 + 1 = 22.
    d.writeLfo(p, 0, 0, 200, 10, 20);
    const auto& pts = d.lanes[0].points;
    ASSERT_EQ(pts.size(), 22u);
    EXPECT_EQ(pts[0].position, -5);
    for (size_t h = 0; h < 20; ++h) {
        EXPECT_EQ(pts[h + 1].position, int64_t(h) * 10);
        EXPECT_FLOAT_EQ(pts[h + 1].value, h % 2 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(pts[21].position, 200);
    EXPECT_EQ(d.undoStack.back().name, std::string("LFO"));
}

// Sine and triangle waves around the centre, their phase and its advance
// of speed x step / unit per point.
TEST(PianoRollPitchTools, LfoShapesStartAtThePhaseAndAdvancePerPoint) {
    struct Case {
        uint8_t shape;
        float phase;
        float speed;
        float range;
        int64_t step, unit;
        std::vector<float> values;
    };
    const Case cases[] = {
        // A quarter cycle per point: 0, top, 0, bottom of the wave.
        {0, 0.0f, 1, 1, 5, 20, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
        {1, 0.0f, 1, 1, 5, 20, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
        // Starting a quarter in.
        {0, 0.25f, 1, 1, 5, 20, {1.0f, 0.5f, 0.0f, 0.5f, 1.0f}},
        // The triangle between its corners: half way up, down, and back.
        {1, 0.125f, 1, 1, 5, 20, {0.75f, 0.75f, 0.25f, 0.25f, 0.75f}},
        // Twice the speed: half a cycle per point.
        {0, 0.25f, 2, 1, 5, 20, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
        // The same advance from a longer step over a longer unit; half range.
        {1, 0.0f, 1, 0.5f, 10, 40, {0.5f, 0.75f, 0.5f, 0.25f, 0.5f}},
        // A phase past one wraps.
        {1, 1.25f, 1, 1, 5, 20, {1.0f, 0.5f, 0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << " phase " << c.phase << " speed " << c.speed
                                        << " step " << c.step << "/" << c.unit);
        PianoRollDocument d;
        d.lanes.emplace_back();
        LfoParams p;
        p.shape = c.shape;
        p.phase = c.phase;
        p.startSpeed = c.speed;
        p.startRange = c.range;
        p.startValue = 0.5f;
        // No point is written at the end itself, so this range gives exactly one point per
        // expected value.
        const int64_t to = c.step * int64_t(c.values.size());
        d.writeLfo(p, 0, 0, to, c.step, c.unit);
        const auto& pts = d.lanes[0].points;
        ASSERT_EQ(pts.size(), c.values.size());
        for (size_t h = 0; h < pts.size(); ++h) {
            EXPECT_EQ(pts[h].position, int64_t(h) * c.step);
            EXPECT_NEAR(pts[h].value, c.values[h], 1e-5) << "point " << h;
        }
    }
}

} // namespace
