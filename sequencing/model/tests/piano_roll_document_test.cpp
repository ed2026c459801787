/*
 * Covers the parts of PianoRollDocument that its commands rest on: note order after an edit, the
 * undo budget, continuous edits, meter segments, selection queries, id counters and the clamping
 * of names and properties. Tests often write to notes or lanes directly to set up a state; when
 * notes are pushed this way, finishEdit has to follow to restore the order and the cached values.
 * Expected numbers are derived from beats and bars, so they hold for the time base in use.
 */
#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/tests/piano_roll_test_notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qv::seq;

using namespace qv::seq::prtest;

// Takes int for the meter so that callers can pass plain literals, and narrows to the byte fields
// here. In these tests kind 2 sets the meter, 1 the pattern's end and 5 a key; 0 does none of
// these.
PianoRollMarker marker(int64_t position, uint8_t kind, int num = 4, int den = 4) {
    PianoRollMarker m;
    m.position = position;
    m.kind = kind;
    m.numerator = uint8_t(num);
    m.denominator = uint8_t(den);
    return m;
}

// A note covers the half-open range from its start to its end, so a length of 0 covers no
// position. The last argument widens it for the hit test: with 10, positions 0 to 9 hit and 10
// misses.
TEST(PianoRollDocument, ZeroLengthNoteIsFoundOnlyThroughMinWidth) {
    PianoRollDocument d;
    d.addNote(note(0, 0), false);
    EXPECT_EQ(d.noteAt(60, 0, 0), -1);
    EXPECT_EQ(d.noteAt(60, 0, 10), 0);
    EXPECT_EQ(d.noteAt(60, 9, 10), 0);
    EXPECT_EQ(d.noteAt(60, 10, 10), -1);
    EXPECT_EQ(d.noteAt(61, 0, 10), -1);
}

// At 60 both 0..100 and 50..150 match, and the higher index is returned; at 40 only the first one
// covers the position.
TEST(PianoRollDocument, LaterNoteWinsTheHitTest) {
    PianoRollDocument d;
    d.addNote(note(0, 100), false);
    d.addNote(note(50, 100), false);
    EXPECT_EQ(d.noteAt(60, 60, 0), 1);
    EXPECT_EQ(d.noteAt(60, 40, 0), 0);
}

// Three notes share a start, and their order must survive moves by other notes. In the first round
// the chord stands at beat 2 after the shift; the single note jumps from beat 1 to 4 across it and
// back, which forces two reorderings, then undo and redo repeat the last one.
TEST(PianoRollDocument, EqualStartsKeepInsertionOrderThroughEdits) {
    PianoRollDocument d;
    const uint32_t a = d.addNote(note(kBeat, 10, 60), false);
    const uint32_t b = d.addNote(note(kBeat, 10, 64), false);
    const uint32_t c = d.addNote(note(kBeat, 10, 67), false);
    d.addNote(note(0, 10, 50), true);
    d.addNote(note(2 * kBeat, 10, 50), false);
    for (int i = 0; i < 5; ++i) {
        d.selectAll();
        d.shift(kBeat);
        d.transpose(1);
        d.selectOnly(0);
        d.moveSelection(0, 3 * kBeat, false);
        // Works although the note's index has changed, because the selection flag travels with the
        // note.
        d.moveSelection(0, -3 * kBeat, false);
        d.undo();
        d.redo();
    }
    std::vector<uint32_t> order;
    for (const PianoRollNote& n : d.notes)
        if (n.id == a || n.id == b || n.id == c) order.push_back(n.id);
    EXPECT_EQ(order, (std::vector<uint32_t>{a, b, c}));
}

// The merge-based re-sort against a full stable sort after random edits.
TEST(PianoRollDocument, FinishEditEqualsStableSortOnRandomEdits) {
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(7);
    PianoRollDocument d;
    for (int i = 0; i < 100000; ++i) {
        PianoRollNote n = note(int64_t(rng() % 4000) * kPrSixteenth / 4, kPrSixteenth, 20 + int(rng() % 90));
        // Distinct ids tell apart notes that share start, pitch and length. With 4000 possible
        // starts for 100000 notes, about 25 notes share each start, so an unstable merge has many
        // ties to get wrong.
        n.id = uint32_t(i + 1);
        d.notes.push_back(n);
    }
    std::stable_sort(d.notes.begin(), d.notes.end(),
                     [](const PianoRollNote& x, const PianoRollNote& y) { return x.start < y.start; });
    for (int round = 0; round < 12; ++round) {
        // Rounds 0 to 3 edit 1 to 4 notes, rounds 4 to 7 edit 1000 and the rest 50000, so both
        // nearly sorted and thoroughly disturbed lists are merged.
        const int edits = round < 4 ? 1 + round : round < 8 ? 1000 : 50000;
        for (int e = 0; e < edits; ++e) {
            PianoRollNote& n = d.notes[rng() % d.notes.size()];
            // The cast comes before the subtraction because rng() is unsigned: without it, 0 -
            // 1000 would wrap to a huge positive number.
            const int64_t delta = (int64_t(rng() % 2001) - 1000) * kPrSixteenth / 8;
            n.start = std::max<int64_t>(0, n.start + delta);
        }
        // Every third round also appends a note with an early start, so the list has grown and its
        // tail is out of order.
        if (round % 3 == 0) d.notes.push_back(note(int64_t(rng() % 1000), 1));
        // Taken before finishEdit, since ties must keep the order they have at this moment, not
        // the one from before the round.
        std::vector<PianoRollNote> expected = d.notes;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const PianoRollNote& x, const PianoRollNote& y) { return x.start < y.start; });
        d.finishEdit();
        ASSERT_TRUE(d.notes == expected) << "round " << round;
    }
}

// Each entry takes 3200080 bytes, which is 100000 times 32 plus 80. Fifteen make 48001200 and fit
// the budget; a sixteenth would make 51201280, so the oldest is dropped and undoBytes must fall
// with it.
TEST(PianoRollDocument, UndoBudgetDropsOldestButKeepsNewest) {
    PianoRollDocument d;
    for (int i = 0; i < 100000; ++i) d.notes.push_back(note(i, 1));
    d.finishEdit();
    for (int i = 0; i < 15; ++i) d.pushUndo("x");
    ASSERT_EQ(d.undoStack.size(), 15u);
    EXPECT_EQ(d.undoStack.front().size(), 3200080);
    EXPECT_EQ(d.undoBytes, 15 * 3200080);
    d.pushUndo("x");
    EXPECT_EQ(d.undoStack.size(), 15u);
    EXPECT_EQ(d.undoBytes, 15 * 3200080);

    // One entry of this document alone exceeds the budget. The second push drops "a" but keeps
    // "b", because the newest entry stays whatever its size; otherwise the latest edit could not
    // be undone.
    PianoRollDocument big;
    for (int i = 0; i < 1600000; ++i) big.notes.push_back(note(i, 1));
    big.finishEdit();
    big.pushUndo("a");
    big.pushUndo("b");
    ASSERT_EQ(big.undoStack.size(), 1u);
    EXPECT_GT(big.undoStack[0].size(), PianoRollDocument::kUndoBudget);
    EXPECT_STREQ(big.undoStack[0].name, "b");
}

// One undo does two things here: it discards the open drag, which has no entry yet, and then takes
// back the last recorded edit, the adding of the note at 20.
TEST(PianoRollDocument, UndoCancelsOpenEditThenUndoesLatest) {
    PianoRollDocument d;
    d.addNote(note(0, 10), false);
    d.addNote(note(20, 10), false);
    d.beginContinuousEdit("Drag");
    d.selectAll();
    d.moveSelection(0, 100, false);
    d.undo();
    EXPECT_FALSE(d.continuousEdit);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0}));
    d.redo();
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 20}));
    d.undo();
    // A new edit after an undo makes the undone state unreachable, so the redo that follows must
    // change nothing.
    d.addNote(note(5, 5), false);
    const auto before = starts(d);
    d.redo();
    EXPECT_EQ(starts(d), before);
    EXPECT_TRUE(d.redoStack.empty());
}

// The commit compares the document with its state at the begin and records an entry only if they
// differ.
TEST(PianoRollDocument, ContinuousEditLeavesEntryOnlyForChanges) {
    PianoRollDocument d;
    d.addNote(note(0, 10), false);
    ControllerLane lane;
    lane.points.push_back({0, 0.5f});
    d.lanes.push_back(lane);
    const size_t entries = d.undoStack.size();

    d.beginContinuousEdit("Nothing");
    d.selectAll();
    d.moveSelection(0, 50, false);
    // The delta counts from the begin, so 0 puts the note back at its start. The deselectAll below
    // likewise restores the selection, leaving nothing that differs.
    d.moveSelection(0, 0, false);
    d.deselectAll();
    d.commitContinuousEdit();
    EXPECT_EQ(d.undoStack.size(), entries);

    // Equal values with whatever padding bytes must compare equal.
    d.beginContinuousEdit("Same point");
    LanePoint same;
    std::memset(static_cast<void*>(&same), 0xAB, sizeof same);
    same.position = 0;
    same.value = 0.5f;
    d.lanes[0].points[0] = same;
    d.commitContinuousEdit();
    EXPECT_EQ(d.undoStack.size(), entries);

    d.beginContinuousEdit("Lane");
    // Inside the open edit the ramp records nothing itself; the commit makes the one entry, under
    // the name given at the begin.
    d.writeLaneRamp(0, 0, 0.25f, 0, 0.25f, 1);
    d.commitContinuousEdit();
    ASSERT_EQ(d.undoStack.size(), entries + 1);
    EXPECT_STREQ(d.undoStack.back().name, "Lane");
    d.undo();
    EXPECT_FLOAT_EQ(d.lanes[0].points[0].value, 0.5f);
}

// By the time of the cancel there is a copied note, a marker and a ramp of points at 0, 5 and 10.
// All three kinds of data must return to their state at the begin.
TEST(PianoRollDocument, CancelRestoresNotesMarkersAndLanes) {
    PianoRollDocument d;
    d.addNote(note(0, 10), true);
    d.lanes.emplace_back();
    d.beginContinuousEdit("x");
    d.moveSelection(3, 50, true);
    d.addMarker(marker(5, 0));
    d.writeLaneRamp(0, 0, 0, 10, 1, 5);
    d.cancelContinuousEdit();
    EXPECT_EQ(d.notes.size(), 1u);
    EXPECT_TRUE(d.markers.empty());
    EXPECT_TRUE(d.lanes[0].points.empty());
}

// An owner of a continuous edit tells by the token whether the open edit
// is still its own, even when another edit replaced it.
TEST(PianoRollDocument, EachContinuousEditHasItsOwnToken) {
    PianoRollDocument d;
    d.beginContinuousEdit("a");
    const uint32_t first = d.continuousEditToken;
    d.beginContinuousEdit("b");
    EXPECT_NE(d.continuousEditToken, first);
    // A copy carries the token along, so it compares equal to the original's until another edit
    // begins.
    const PianoRollDocument copy(d);
    EXPECT_EQ(copy.continuousEditToken, d.continuousEditToken);
    d.commitContinuousEdit();
    const uint32_t second = d.continuousEditToken;
    d.beginContinuousEdit("c");
    EXPECT_NE(d.continuousEditToken, second);
}

// A meter marker at 0 takes the place of the default segment instead of following an empty one.
// Its 3/4 bar lasts three beats.
TEST(PianoRollDocument, MeterSegmentsFromMarkers) {
    PianoRollDocument d;
    d.addMarker(marker(0, 2, 3, 4));
    ASSERT_EQ(d.meterSegments.size(), 1u);
    EXPECT_EQ(d.meterSegments[0].barLength, 3 * kBeat);

    // The 7/8 marker stands in the middle of bar 2, counted from 0. That bar is cut short, and the
    // new segment starts with bar 3; its beats are eighths, so a bar lasts 7/8 of kBar.
    PianoRollDocument e;
    e.addMarker(marker(kBar * 5 / 2, 2, 7, 8));
    ASSERT_EQ(e.meterSegments.size(), 2u);
    EXPECT_EQ(e.meterSegments[0].end, kBar * 5 / 2);
    EXPECT_EQ(e.meterSegments[1].firstBar, 3);
    EXPECT_EQ(e.meterSegments[1].beatLength, kBar / 8);
    EXPECT_EQ(e.meterSegments[1].end, kPrNoEnd);
    EXPECT_EQ(e.barBeatTick(kBar * 5 / 2 - 1).bar, 2);
    // One whole 7/8 bar, one eighth and 5 ticks past the marker: bar 3 + 1 = 4, with beat 1 being
    // the second beat.
    const BarBeatTick t = e.barBeatTick(kBar * 5 / 2 + 7 * kBar / 8 + kBar / 8 + 5);
    EXPECT_EQ(t.bar, 4);
    EXPECT_EQ(t.beat, 1);
    EXPECT_EQ(t.tick, 5);
    // The next bar line after the start of bar 2 is the marker itself, not the place where a full
    // bar would have ended.
    EXPECT_EQ(e.nextBarAfter(2 * kBar + 1), kBar * 5 / 2);
    EXPECT_EQ(e.barStart(kBar * 5 / 2 + 7 * kBar / 8 + 3), kBar * 5 / 2 + 7 * kBar / 8);
    // The search is strict: a position on a bar line gives the following one.
    EXPECT_EQ(e.nextBarAfter(kBar), 2 * kBar);
}

// The length is the end of the last note rounded up to a bar, so a single tick past the first bar
// gives two bars. A kind 1 marker overrides this, even at 3 beats with notes beyond it, but one at
// 0 is ignored as it would leave no length.
TEST(PianoRollDocument, PatternLength) {
    PianoRollDocument d;
    EXPECT_EQ(d.patternLength(), 3221225472);
    d.addNote(note(0, kBar), false);
    EXPECT_EQ(d.patternLength(), kBar);
    d.addNote(note(kBar, 1), false);
    EXPECT_EQ(d.patternLength(), 2 * kBar);
    d.addMarker(marker(0, 1));
    EXPECT_EQ(d.patternLength(), 2 * kBar);
    d.addMarker(marker(3 * kBeat, 1));
    EXPECT_EQ(d.patternLength(), 3 * kBeat);
}

// Off the beat means not exactly on a multiple of kBeat; even one tick late counts. With an
// existing selection only those notes are considered, so the second call keeps note 3, drops note
// 0 and does not pick up note 1 again.
TEST(PianoRollDocument, SelectOffBeat) {
    PianoRollDocument d;
    d.addNote(note(0, 1), false);
    d.addNote(note(kBeat / 2, 1), false);
    d.addNote(note(kBeat, 1), false);
    d.addNote(note(kBeat + 1, 1), false);
    d.selectOffBeat();
    EXPECT_EQ(d.selectedCount, 2);
    EXPECT_TRUE(d.notes[1].selected() && d.notes[3].selected());
    d.setNoteSelected(1, false);
    d.setNoteSelected(0, true);
    d.selectOffBeat(); // scope: notes 0 and 3
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_TRUE(d.notes[3].selected());
}

// Within a pitch the first note is the reference and stays unselected, while later ones that start
// inside its extent are selected and extend it. For pitch 60, the note 50..150 stretches 0..100 to
// 150, which catches the one at 120; the one at 200 lies beyond and becomes the new reference. In
// stacked mode a shared start is needed, so only the second note at 62 remains.
TEST(PianoRollDocument, SelectOverlappingPlainAndStacked) {
    PianoRollDocument d;
    d.addNote(note(0, 100, 60), false);
    d.addNote(note(50, 100, 60), false); // overlaps the first
    d.addNote(note(120, 10, 60), false); // inside the grown extent
    d.addNote(note(200, 10, 60), false); // new reference
    d.addNote(note(0, 100, 62), false);
    d.addNote(note(0, 100, 62), false); // stacked duplicate
    d.selectOverlapping(false);
    std::vector<bool> sel;
    for (const auto& n : d.notes) sel.push_back(n.selected());
    // Order by start: 0@60, 0@62, 0@62, 50@60, 120@60, 200@60.
    EXPECT_EQ(sel, (std::vector<bool>{false, false, true, true, true, false}));
    d.deselectAll();
    d.selectOverlapping(true);
    sel.clear();
    for (const auto& n : d.notes) sel.push_back(n.selected());
    EXPECT_EQ(sel, (std::vector<bool>{false, false, true, false, false, false}));
}

TEST(PianoRollDocument, SelectGroupsAndRange) {
    PianoRollDocument d;
    for (int i = 0; i < 4; ++i) d.addNote(note(i * 100, 50), false);
    d.notes[0].group = 3;
    d.notes[2].group = 3;
    // Groups are extended from the selected notes, so without a selection nothing happens; with
    // note 0 selected, its group partner at 200 joins.
    d.selectGroups();
    EXPECT_EQ(d.selectedCount, 0);
    d.selectOnly(0);
    d.selectGroups();
    EXPECT_EQ(d.selectedCount, 2);
    EXPECT_TRUE(d.notes[2].selected());

    // A long note starting well before the range is still found.
    PianoRollDocument r;
    r.addNote(note(0, 1000, 60), false);
    r.addNote(note(900, 10, 60), false);
    r.addNote(note(990, 5, 70), false);
    r.selectRange(950, 960, 55, 65, false);
    EXPECT_EQ(r.selectedCount, 1);
    EXPECT_TRUE(r.notes[0].selected());
    r.selectRange(995, 2000, 0, 131, true);
    EXPECT_EQ(r.selectedCount, 1); // 990 + 5 ends at 995: not after lo
    // Without the add flag the selection is replaced. The range reaches 0..1000, 900..910 and
    // 990..995, the last because it starts just before 991.
    r.selectTimeRange(900, 991, false);
    EXPECT_EQ(r.selectedCount, 3);
}

// Group 0 stands for no group, so the counter passes over it both when it starts at 0 and when it
// wraps from 65535. Note ids skip 0 in the same way, but the revision may become 0, as it serves
// only to show change.
TEST(PianoRollDocument, CountersWrapAndSkipZero) {
    PianoRollDocument d;
    d.nextGroupId = 0;
    EXPECT_EQ(d.newGroupId(), 1);
    EXPECT_EQ(d.nextGroupId, 2);
    d.nextGroupId = 65535;
    EXPECT_EQ(d.newGroupId(), 65535);
    EXPECT_EQ(d.newGroupId(), 1);
    d.nextNoteId = 0xFFFFFFFFu;
    EXPECT_EQ(d.addNote(note(0, 1), false), 0xFFFFFFFFu);
    EXPECT_EQ(d.addNote(note(0, 1), false), 1u);
    d.revision = 0xFFFFFFFFu;
    d.finishEdit();
    EXPECT_EQ(d.revision, 0u);
}

TEST(PianoRollDocument, NamesAreCutAtCharacterBoundaries) {
    const std::string longName = std::string(40, 'a') + "\xC3\xA9" + "zz"; // e-acute at bytes 40..41
    PianoRollDocument d;
    PianoRollMarker m = marker(0, 0);
    std::memset(m.name, 'x', sizeof m.name); // no terminator at all
    d.addMarker(m);
    EXPECT_EQ(std::strlen(d.markers[0].name), 41u);
    // The field holds 41 bytes and a terminator. Cutting at 41 would split the two-byte character
    // at 40..41, so the name ends at 40, and the remainder is filled with zeros over the earlier x
    // bytes.
    storeName(m.name, sizeof m.name, longName);
    EXPECT_EQ(std::string(m.name), std::string(40, 'a'));
    for (size_t i = 40; i < sizeof m.name; ++i) EXPECT_EQ(m.name[i], 0);
    ControllerLane lane;
    lane.setName("Cutoff \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"); // 7 + 9 bytes
    EXPECT_EQ(std::string(lane.name), "Cutoff \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    lane.setName("Cutoff xx \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"); // 19 bytes: the last character goes
    EXPECT_EQ(std::string(lane.name), "Cutoff xx \xE2\x82\xAC\xE2\x82\xAC");
    GhostChannel g;
    g.setText(std::string(50, 'g'));
    EXPECT_EQ(std::strlen(g.text), 31u);
}

// After the move the list holds 400, 200 and 300, so the queries have to compare positions and
// cannot stop at the first match. At 350 the nearest marker before is 300, but it is not a key
// marker, so the one at 200 is returned.
TEST(PianoRollDocument, QueriesOverMarkersAndLanes) {
    PianoRollDocument d;
    d.addMarker(marker(100, 5));
    d.addMarker(marker(300, 0));
    d.addMarker(marker(200, 5));
    d.moveMarker(0, 400); // now out of position order: 400, 200, 300
    EXPECT_EQ(d.nextMarkerAfter(150), 1);
    EXPECT_EQ(d.nextMarkerAfter(250), 2);
    EXPECT_EQ(d.keyMarkerAt(350), 1);
    EXPECT_EQ(d.keyMarkerAt(450), 0);
    EXPECT_EQ(d.keyMarkerAt(150), -1);
    ControllerLane lane;
    lane.defaultValue = 0.25f;
    lane.points = {{10, 0.5f}, {20, 0.75f}};
    d.lanes.push_back(lane);
    EXPECT_FLOAT_EQ(d.laneValueAt(0, 5), 0.25f);
    // Lane values are held until the next point, not interpolated: 15 still gives 0.5, where a
    // line between the points would give 0.625. Before the first point the lane's default applies.
    EXPECT_FLOAT_EQ(d.laneValueAt(0, 15), 0.5f);
    EXPECT_FLOAT_EQ(d.laneValueAt(0, 20), 0.75f);
    const SelectionBounds none = PianoRollDocument().selectionBounds();
    EXPECT_FALSE(none.found);
    // The empty bounds are inverted and lie just outside the pitches 0..131, so the first note
    // found would lower the minimum and raise the maximum.
    EXPECT_EQ(none.minPitch, 132);
    EXPECT_EQ(none.maxPitch, -1);
}

// Each row has its own upper limit, and the value is clamped before it is stored in the narrow
// field; 300 cast to a byte would become 44. An index beyond the table falls back to row 0, the
// pan with limit 128, both when setting and when looking up the name.
TEST(PianoRollDocument, NotePropertiesClampToTheirRows) {
    PianoRollNote n;
    PianoRollDocument::setNoteProperty(n, 3, 300);
    EXPECT_EQ(n.cutoff, 255);
    PianoRollDocument::setNoteProperty(n, 6, 20);
    EXPECT_EQ(n.repeat, 14);
    PianoRollDocument::setNoteProperty(n, 9, 200); // row 0
    EXPECT_EQ(n.pan, 128);
    EXPECT_STREQ(PianoRollDocument::notePropertyInfo(9).name, "Note pan");
}

} // namespace
