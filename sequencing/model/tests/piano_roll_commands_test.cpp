/*
 * Runs the editing commands of PianoRollDocument on small documents and compares the resulting
 * notes, markers, lane points, selection and undo stack with values worked out by hand. Notes are
 * kept ordered by start, so an index used after a command refers to the new order, not to the
 * order of adding. A command called alone records its own undo entry if it changes something,
 * while calls between beginContinuousEdit and commit or cancel are measured from the state at the
 * begin. Two table-driven tests then cover entry names, refusals and extreme arguments, the latter
 * checked through expectInvariants.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sequencing/model/piano_roll_document.h"
#include "sequencing/model/tests/piano_roll_test_notes.h"

namespace {

using namespace qv::seq;

using namespace qv::seq::prtest;

// Returns a std::string so that the tests compare text and not pointers. An empty stack gives "",
// which makes an expectation fail instead of calling back() on an empty vector.
std::string lastEntry(const PianoRollDocument& d) {
    return d.undoStack.empty() ? "" : d.undoStack.back().name;
}

// With nothing selected the shift applies to all notes. The delta is cut for the notes as a whole,
// so their spacing survives: -100 becomes -40 because the first note starts at 40, giving 0 and
// 60. The second call is cut to zero and must then leave neither an undo entry nor a new revision.
TEST(PianoRollCommands, ShiftClampsAtZeroAndRefusesNothing) {
    PianoRollDocument d;
    d.addNote(note(40, 10), false);
    d.addNote(note(100, 10), false);
    d.shift(-100);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 60}));
    const size_t entries = d.undoStack.size();
    const uint32_t revision = d.revision;
    d.shift(-100);
    EXPECT_EQ(d.undoStack.size(), entries);
    EXPECT_EQ(d.revision, revision);
}

// Transposing is all or nothing, unlike shifting: 131 is the top pitch, so +1 is refused for both
// notes although 60 alone could move. With -60 the notes go to 71 and 0, which is still inside the
// range.
TEST(PianoRollCommands, TransposeOutOfRangeIsRefused) {
    PianoRollDocument d;
    d.addNote(note(0, 10, 131), false);
    d.addNote(note(0, 10, 60), false);
    const size_t entries = d.undoStack.size();
    d.transpose(1);
    EXPECT_EQ(d.notes[0].pitch, 131);
    EXPECT_EQ(d.notes[1].pitch, 60);
    EXPECT_EQ(d.undoStack.size(), entries);
    d.transpose(-60);
    EXPECT_EQ(d.notes[1].pitch, 0);
}

// The time selection sets the clipboard's origin and length: from 50 to 200 is 150, and the notes
// at 0 and 100 are held at -50 and 50. Pasting at 0 drops the one at -50, yet it still consumes
// nextId, so the surviving note gets nextId + 1. The document then holds starts 0, 50 and 100,
// with just the pasted note selected.
TEST(PianoRollCommands, PasteDropsNegativeNotesButUsesTheirIds) {
    PianoRollDocument d;
    d.addNote(note(0, 10), false);
    d.addNote(note(100, 10), false);
    d.setTimeSelection(50, 200);
    ASSERT_TRUE(d.copy());
    EXPECT_EQ(d.clipboard.length, 150);
    const uint32_t nextId = d.nextNoteId;
    d.paste(0);
    EXPECT_EQ(d.nextNoteId, nextId + 2);
    ASSERT_EQ(d.notes.size(), 3u);
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(d.notes[1].start, 50);
    EXPECT_EQ(d.notes[1].id, nextId + 1);
}

// Pasted notes must not join the group they were copied from, nor that of an earlier paste. The
// set therefore ends up with the source group and one new id per paste; 0 would mean that a note
// lost its group.
TEST(PianoRollCommands, PastingGroupsTwiceGivesTwoGroups) {
    PianoRollDocument d;
    d.addNote(note(0, 10), true);
    d.addNote(note(5, 10), true);
    d.group();
    const uint16_t source = d.notes[0].group;
    d.copy();
    d.paste(100);
    d.paste(200);
    std::set<uint16_t> groups;
    for (const auto& n : d.notes) groups.insert(n.group);
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_TRUE(groups.count(source));
    EXPECT_FALSE(groups.count(0));
}

// Copies keep the grouping among themselves under new ids: groups 5, 5 and 9 become 10, 10 and 11
// when nextGroupId is 10. The copies, not the originals, are selected afterwards, so group() puts
// them under the next free id, 12.
TEST(PianoRollCommands, CopyDragGivesNewGroupsAndGroupTakesAFurtherId) {
    PianoRollDocument d;
    for (int i = 0; i < 3; ++i) d.addNote(note(i * 10, 10), true);
    d.notes[0].group = 5;
    d.notes[1].group = 5;
    d.notes[2].group = 9;
    // The groups were written straight into the notes, so the counter has to be moved past 9 by
    // hand.
    d.nextGroupId = 10;
    d.beginContinuousEdit("Copy");
    d.moveSelection(2, 100, true);
    d.commitContinuousEdit();
    ASSERT_EQ(d.notes.size(), 6u);
    EXPECT_EQ(d.notes[3].group, 10);
    EXPECT_EQ(d.notes[4].group, 10);
    EXPECT_EQ(d.notes[5].group, 11);
    EXPECT_EQ(d.notes[3].pitch, 62);
    EXPECT_EQ(d.selectedCount, 3);
    d.group();
    EXPECT_EQ(d.notes[3].group, 12);
}

// The time delta is limited by the earliest selected note: -500 becomes -100, and the notes keep
// their distance of 100. Pitch stops at 131 at the top and at 0 at the bottom, where transpose
// would refuse the whole command.
TEST(PianoRollCommands, MoveSelectionClampsDeltas) {
    PianoRollDocument d;
    d.addNote(note(100, 10, 2), true);
    d.addNote(note(200, 10, 130), true);
    d.moveSelection(5, -500, false);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 100}));
    EXPECT_EQ(d.notes[1].pitch, 131);
    d.moveSelection(-10, 0, false);
    EXPECT_EQ(d.notes[0].pitch, 0);
}

// Without a time selection the copy is offset by the span rounded up, to beats for a short span
// and to whole bars for one longer than a bar. One and a half beats give two beats; five beats
// give two bars, not six beats or five.
TEST(PianoRollCommands, DuplicateRoundsToBeatsOrBars) {
    struct Case {
        int64_t span;
        int64_t offset;
    };
    for (const Case c : {Case{kBeat * 3 / 2, 2 * kBeat}, Case{5 * kBeat, 2 * kBar}}) {
        PianoRollDocument d;
        d.addNote(note(kBar, c.span), true);
        d.duplicate(0, 0);
        ASSERT_EQ(d.notes.size(), 2u);
        EXPECT_EQ(d.notes[1].start, kBar + c.offset);
        EXPECT_TRUE(d.notes[1].selected());
        EXPECT_FALSE(d.notes[0].selected());
        EXPECT_EQ(lastEntry(d), "Duplicate");
    }
    // With a time selection its exact length is the offset, without rounding: the note at 10 is
    // repeated at 110, while the one at 120 lies outside and is not copied. The selection moves on
    // to 100..200, so a repeated call would continue from there.
    PianoRollDocument t;
    t.addNote(note(10, 5), false);
    t.addNote(note(120, 5), false);
    t.setTimeSelection(0, 100);
    t.duplicate(0, 0);
    EXPECT_EQ(starts(t), (std::vector<int64_t>{10, 110, 120}));
    EXPECT_EQ(t.timeSelectionStart, 100);
    EXPECT_EQ(t.timeSelectionEnd, 200);
}

// The removed range is [100, 200). A note that ends inside it is cut at 100, and one that spans it
// loses the full 100, from 300 to 200. Markers follow the same rule: the one at 150 disappears and
// the one at 300 moves to 200.
TEST(PianoRollCommands, DeleteSpaceCutsAndShrinks) {
    PianoRollDocument d;
    d.addNote(note(0, 150), false);  // ends inside [100, 200)
    d.addNote(note(50, 300), false); // ends after it
    d.addNote(note(120, 10), false); // inside: removed
    d.addNote(note(250, 10), false); // after: moves back
    d.addMarker(PianoRollMarker{.position = 150});
    d.addMarker(PianoRollMarker{.position = 300});
    d.deleteSpace(100, 100);
    ASSERT_EQ(d.notes.size(), 3u);
    EXPECT_EQ(d.notes[0].length, 100);
    EXPECT_EQ(d.notes[1].length, 200);
    EXPECT_EQ(d.notes[2].start, 150);
    ASSERT_EQ(d.markers.size(), 1u);
    EXPECT_EQ(d.markers[0].position, 200);
}

// No note crosses 50, so the first call only moves the later note from 100 to 1100.
TEST(PianoRollCommands, SliceAndInsertSpaceIsOneEntry) {
    PianoRollDocument d;
    d.addNote(note(0, 10), false);
    d.addNote(note(100, 10), false);
    const size_t entries = d.undoStack.size();
    d.sliceAndInsertSpace(50, 1000);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 1100}));
    ASSERT_EQ(d.undoStack.size(), entries + 1);
    EXPECT_EQ(lastEntry(d), "Slice & insert space");
    // Here the cut at 5 splits the note 0..10, and its second half moves by 10 to start at 15. One
    // undo must take back both the split and the inserted space.
    d.sliceAndInsertSpace(5, 10);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 15, 1110}));
    EXPECT_EQ(d.notes[0].length, 5);
    EXPECT_EQ(d.notes[1].length, 5);
    d.undo();
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 1100}));
}

// The three touching notes 0..10, 10..20 and 20..25 become one of length 25. The fourth also
// touches, at 25, but its colour differs, so it stays separate.
TEST(PianoRollCommands, GlueJoinsOnlySamePitchAndColour) {
    PianoRollDocument d;
    d.addNote(note(0, 10), false);
    d.addNote(note(10, 10), false);
    d.addNote(note(20, 5), false);
    PianoRollNote other = note(25, 10);
    other.color = 3;
    d.addNote(other, false);
    d.glue();
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].length, 25);
    EXPECT_EQ(d.notes[1].color, 3);
    EXPECT_EQ(lastEntry(d), "Glue");
}

// The stroke is given as two points of time and pitch. A level stroke at 60.5 lies within the row
// of pitch 60, and both notes there are cut at 50, which leaves 0..50, 50..100, 40..50 and
// 50..140. The return value counts the notes cut, not the pieces.
TEST(PianoRollCommands, HorizontalSliceCutsEveryNoteOfThePitch) {
    PianoRollDocument d;
    d.addNote(note(0, 100, 60), false);
    d.addNote(note(40, 100, 60), false);
    d.addNote(note(0, 100, 61), false);
    EXPECT_EQ(d.slice(50, 60.5, 0, 60.5, 0, false), 2);
    EXPECT_EQ(d.notes.size(), 5u);
    for (const PianoRollNote& n : d.notes) {
        if (n.pitch == 60) {
            EXPECT_TRUE(n.start == 50 || n.end() == 50);
        }
    }
    // With a snap of 20 the cut at 37 moves to 40. The last argument discards a piece, here 0..40,
    // so a single note 40..100 remains.
    PianoRollDocument g;
    g.addNote(note(0, 100, 60), false);
    EXPECT_EQ(g.slice(37, 60.5, 0, 60.5, 20, true), 1);
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_EQ(g.notes[0].start, 40);
    EXPECT_EQ(g.notes[0].length, 60);
}

// Markers are not sorted again while one is moved, since the caller holds its index across the
// drag. If they were, the second moveMarker(0, 300) would take hold of the marker at 200.
TEST(PianoRollCommands, MoveMarkerKeepsItsIndexPastANeighbour) {
    PianoRollDocument d;
    d.addMarker(PianoRollMarker{.position = 100});
    d.addMarker(PianoRollMarker{.position = 200});
    d.beginContinuousEdit("Move marker");
    d.moveMarker(0, 250);
    d.moveMarker(0, 300);
    d.commitContinuousEdit();
    EXPECT_EQ(d.markers[0].position, 300);
    EXPECT_EQ(d.markers[1].position, 200);
    EXPECT_EQ(d.addMarker(PianoRollMarker{.position = 250}), 2); // after 200, though 300 stands before it
}

TEST(PianoRollCommands, WriteLaneRamp) {
    PianoRollDocument d;
    d.lanes.emplace_back();
    d.lanes[0].points = {{0, 0.1f}, {150, 0.2f}, {500, 0.3f}};
    d.writeLaneRamp(0, 400, 2.0f, 100, -1.0f, 100);
    ASSERT_EQ(d.lanes[0].points.size(), 6u); // 0, 100..400, 500
    EXPECT_EQ(d.lanes[0].points[1].position, 100);
    EXPECT_FLOAT_EQ(d.lanes[0].points[1].value, 0.0f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[2].value, 0.0f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[3].value, 1.0f);
    EXPECT_FLOAT_EQ(d.lanes[0].points[4].value, 1.0f);
    EXPECT_EQ(d.lanes[0].points[5].position, 500);
    // A ramp of zero width writes one point with the first value, replacing the point already at
    // 0, so the count stays at 6.
    d.writeLaneRamp(0, 0, 0.5f, 0, 0.9f, 10);
    EXPECT_FLOAT_EQ(d.lanes[0].points[0].value, 0.5f);
    d.writeLaneRamp(5, 0, 0, 10, 1, 1); // no such lane
    d.writeLaneRamp(0, 0, 0, 10, 1, 0); // no step
    EXPECT_EQ(d.lanes[0].points.size(), 6u);
}

// Every command's entry name, and no entry when it is refused.
TEST(PianoRollCommands, EntryNamesAndRefusals) {
    using Command = void (*)(PianoRollDocument&);
    struct Case {
        const char* name;
        Command run;
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers and sit in
    // one array.
    const Case cases[] = {
        {"Add note", [](PianoRollDocument& d) { d.addNote(note(0, 1), false); }},
        {"Delete note", [](PianoRollDocument& d) { d.deleteNote(0); }},
        {"Delete", [](PianoRollDocument& d) { d.deleteSelected(); }},
        {"Delete all", [](PianoRollDocument& d) { d.deleteAll(); }},
        {"Cut", [](PianoRollDocument& d) { d.cut(); }},
        {"Paste", [](PianoRollDocument& d) { d.copy(), d.paste(kBar); }},
        {"Duplicate", [](PianoRollDocument& d) { d.duplicate(0, 0); }},
        {"Transpose", [](PianoRollDocument& d) { d.transpose(2); }},
        {"Shift", [](PianoRollDocument& d) { d.shift(5); }},
        {"Rotate", [](PianoRollDocument& d) { d.rotate(kBeat); }},
        {"Discard lengths", [](PianoRollDocument& d) { d.discardLengths(5); }},
        {"Change color", [](PianoRollDocument& d) { d.changeColor(3); }},
        {"Mute", [](PianoRollDocument& d) { d.toggleMute(0); }},
        {"Change notes", [](PianoRollDocument& d) { d.setMuted(true); }},
        {"Group", [](PianoRollDocument& d) { d.group(); }},
        {"Ungroup", [](PianoRollDocument& d) { d.ungroup(); }},
        {"Note velocity", [](PianoRollDocument& d) { d.changeProperty(1, 5); }},
        {"Insert space", [](PianoRollDocument& d) { d.insertSpace(0, 10); }},
        {"Delete space", [](PianoRollDocument& d) { d.deleteSpace(0, 10); }},
        {"Trim selection", [](PianoRollDocument& d) { d.trimSelection(); }},
        {"Glue", [](PianoRollDocument& d) { d.glue(); }},
        {"Slice", [](PianoRollDocument& d) { d.slice(kBeat / 2, 0, kBeat / 2, 131, 0, false); }},
        {"Add marker", [](PianoRollDocument& d) { d.addMarker(PianoRollMarker{}); }},
        {"Move marker", [](PianoRollDocument& d) { d.moveMarker(0, 7); }},
        {"Edit marker", [](PianoRollDocument& d) { d.editMarker(0, PianoRollMarker{.position = 9}); }},
        {"Delete marker", [](PianoRollDocument& d) { d.deleteMarker(0); }},
    };
    for (const Case& c : cases) {
        PianoRollDocument d;
        d.addNote(note(10, kBeat, 60), true);
        d.addNote(note(kBeat, kBeat, 62), true);
        d.addMarker(PianoRollMarker{.position = 3});
        // The setup itself recorded entries; they are cleared so that the size of 1 below counts
        // the command alone. A command built from several steps must still produce one entry.
        d.undoStack.clear();
        c.run(d);
        ASSERT_EQ(d.undoStack.size(), 1u) << c.name;
        EXPECT_EQ(lastEntry(d), c.name);
    }
    // Refused: nothing selected, out of range, empty, no change.
    const Command refused[] = {
        [](PianoRollDocument& d) { d.deleteNote(5); },
        [](PianoRollDocument& d) { d.deleteSelected(); },
        [](PianoRollDocument& d) { d.group(); },
        [](PianoRollDocument& d) { d.ungroup(); },
        [](PianoRollDocument& d) { d.trimSelection(); },
        [](PianoRollDocument& d) { d.rotate(0); },
        [](PianoRollDocument& d) { d.insertSpace(0, 0); },
        [](PianoRollDocument& d) { d.deleteSpace(0, 0); },
        [](PianoRollDocument& d) { d.sliceAndInsertSpace(0, 0); },
        [](PianoRollDocument& d) { d.toggleMute(-1); },
        [](PianoRollDocument& d) { d.moveMarker(3, 0); },
        [](PianoRollDocument& d) { d.editMarker(3, PianoRollMarker{}); },
        [](PianoRollDocument& d) { d.deleteMarker(3); },
        [](PianoRollDocument& d) { d.transpose(200); },
        [](PianoRollDocument& d) { d.paste(0); },
        [](PianoRollDocument& d) {
            // The stack is cleared between the two cuts, so only the second, on a document already
            // emptied, is judged.
            d.cut();
            d.undoStack.clear();
            d.cut();
        },
    };
    // The single note is unselected. Commands such as deleteSelected and group need a selection
    // and refuse, whereas shift and transpose fall back to all notes; transpose(200) is refused
    // for its range instead.
    for (const Command run : refused) {
        PianoRollDocument d;
        d.addNote(note(0, kBeat, 60), false);
        d.undoStack.clear();
        d.clipboard = {};
        run(d);
        EXPECT_TRUE(d.undoStack.empty());
    }
    // These commands have nothing to act on in a document without notes, and must not record an
    // entry that would undo nothing.
    PianoRollDocument empty;
    empty.deleteAll();
    empty.changeColor(1);
    empty.discardLengths(1);
    empty.setMuted(true);
    empty.changeProperty(0, 1);
    empty.duplicate(5, 5);
    EXPECT_TRUE(empty.undoStack.empty());
}

// The notes lie within one bar of four beats. Rotating by a beat takes beat 3 to 4, which wraps to
// 0, so pitch 62 now comes first. Rotating by -2 then takes beats 0 and 1 to 2 and 3, so negative
// remainders must wrap upwards too.
TEST(PianoRollCommands, RotateWrapsInsideTheBars) {
    PianoRollDocument d;
    d.addNote(note(0, kBeat, 60), false);
    d.addNote(note(3 * kBeat, kBeat, 62), false);
    d.rotate(kBeat);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, kBeat}));
    EXPECT_EQ(d.notes[0].pitch, 62);
    d.rotate(-2 * kBeat);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{2 * kBeat, 3 * kBeat}));
}

TEST(PianoRollCommands, TrimResizeAndScale) {
    PianoRollDocument d;
    d.addNote(note(100, 50), true);
    d.addNote(note(200, 50), true);
    d.addNote(note(300, 50), false);
    d.beginContinuousEdit("Resize");
    // The delta changes the length and true moves the left edge, so the end stays put. A length of
    // 50 less 100 is held at the minimum of 10, which moves the starts to 140 and 240.
    d.resizeSelection(-100, true, 10);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{140, 240, 300}));
    // Measured from the state at the begin: 50 + 100 gives 150. Adding to the previous call's
    // result would give 110 instead.
    d.resizeSelection(100, true, 10);
    EXPECT_EQ(d.notes[0].start, 0);
    EXPECT_EQ(d.notes[0].length, 150);
    // Also measured from the begin, around the pivot 100: the start at 200 goes to 100 + 100 * 2 =
    // 300, and lengths double to 100.
    d.scaleSelectionTime(100, 2.0, 1);
    EXPECT_EQ(starts(d), (std::vector<int64_t>{100, 300, 300}));
    EXPECT_EQ(d.notes[0].length, 100);
    d.cancelContinuousEdit();
    // The cancel has restored starts 100, 200 and 300. Trimming keeps the selected notes, moves
    // the earliest to 0 and drops the unselected one.
    d.trimSelection();
    EXPECT_EQ(starts(d), (std::vector<int64_t>{0, 100}));
}

} // namespace

namespace {

using namespace qv::seq;
using namespace qv::seq::prtest;

// The cached statistics and the order hold after any command.
void expectInvariants(const PianoRollDocument& d) {
    // Recounts from the notes what the document keeps cached, so that an edit which forgets to
    // refresh selectedCount or longestNoteLength is caught here.
    int32_t selected = 0;
    int64_t longest = 0;
    for (size_t i = 0; i < d.notes.size(); ++i) {
        EXPECT_GE(d.notes[i].start, 0);
        EXPECT_GE(d.notes[i].length, 0);
        EXPECT_LE(d.notes[i].pitch, 131);
        if (i > 0) {
            EXPECT_LE(d.notes[i - 1].start, d.notes[i].start);
        }
        selected += d.notes[i].selected() ? 1 : 0;
        longest = std::max(longest, d.notes[i].length);
    }
    EXPECT_EQ(d.selectedCount, selected);
    EXPECT_EQ(d.longestNoteLength, longest);
    ASSERT_FALSE(d.meterSegments.empty());
    EXPECT_EQ(d.meterSegments[0].start, 0);
}

// Extreme arguments saturate instead of overflowing (the sanitizer build
// reports any overflow) and leave a consistent document.
TEST(PianoRollCommands, ExtremeArgumentsStayDefined) {
    // As constexpr constants passed by value, these can be used in the lambdas without a capture.
    // kMin matters on its own because negating it does not fit in int64_t.
    constexpr int64_t kMax = INT64_MAX;
    constexpr int64_t kMin = INT64_MIN;
    using Command = void (*)(PianoRollDocument&);
    const Command commands[] = {
        [](PianoRollDocument& d) { d.shift(kMax); },
        [](PianoRollDocument& d) { d.shift(kMin); },
        [](PianoRollDocument& d) { d.rotate(kMin); },
        [](PianoRollDocument& d) { d.insertSpace(0, kMax); },
        [](PianoRollDocument& d) { d.deleteSpace(kMin / 2, kMax); },
        [](PianoRollDocument& d) { d.paste(kMax); },
        [](PianoRollDocument& d) { d.duplicate(0, kMax); },
        [](PianoRollDocument& d) { d.moveSelection(1000, kMax, true); },
        [](PianoRollDocument& d) { d.resizeSelection(kMax, true, 0); },
        [](PianoRollDocument& d) { d.scaleSelectionTime(kMax, 1e30, 1); },
        [](PianoRollDocument& d) { d.slice(kMin, 0, kMax, 131, kMax, false); },
        [](PianoRollDocument& d) {
            // Markers of kind 2 feed the meter segments, so this one puts a segment boundary at
            // the very end of the time range.
            d.addMarker(PianoRollMarker{.position = kMax, .kind = 2, .denominator = 255});
        },
        [](PianoRollDocument& d) { d.sliceAndInsertSpace(kMax - 5, kMax); },
        [](PianoRollDocument& d) { d.writeLaneRamp(0, kMin, 0, kMax, 1, kMax); },
        [](PianoRollDocument& d) {
            QuantizeParams p;
            p.mode = 0;
            p.swing = 1e9f;
            d.quantize(p, kMax);
        },
        [](PianoRollDocument& d) {
            ChopParams p;
            p.timeMul = 3;
            d.chop(p, kMax);
        },
        [](PianoRollDocument& d) { d.strum(StrumParams{.timeStrength = 1}, kMax); },
        [](PianoRollDocument& d) { d.flam(FlamParams{.count = 4}, kMax, kMax); },
        [](PianoRollDocument& d) { d.clawMachine(ClawMachineParams{.period = kMax}); },
        [](PianoRollDocument& d) {
            ArpeggiateParams p;
            p.timeMul = 3;
            d.arpeggiate(p, kMax);
        },
        [](PianoRollDocument& d) { d.writeLfo(LfoParams{}, 0, kMin, kMax, 1, 1); },
    };
    // Each command gets a fresh document with one selected and one unselected note, a lane to
    // write to, and a filled clipboard so that the paste has something to place.
    for (const Command run : commands) {
        PianoRollDocument d;
        d.lanes.emplace_back();
        d.addNote(note(kBeat, kBar, 60), true);
        d.addNote(note(2 * kBeat, kBeat, 64), false);
        d.copy();
        run(d);
        expectInvariants(d);
        // The lane starts empty, so its size is what the command wrote. The LFO is asked to cover
        // the full int64_t range, and only the cap keeps the number of points bounded.
        EXPECT_LE(int64_t(d.lanes[0].points.size()), PianoRollDocument::kMaxWrittenPoints);
    }
}

// clipboardInUse normally points at the document's own member. A memberwise copy would leave b
// pointing into a, and dangling once a is gone, so copying has to redirect it.
TEST(PianoRollCommands, CopiedDocumentUsesItsOwnClipboard) {
    PianoRollDocument a;
    a.addNote(note(0, 10), true);
    a.copy();
    PianoRollDocument b = a;
    EXPECT_EQ(b.clipboardInUse, &b.clipboard);
    // A clipboard outside the document is meant to be shared, so in this case the copy keeps the
    // same pointer.
    NoteClipboard shared;
    a.clipboardInUse = &shared;
    PianoRollDocument c = a;
    EXPECT_EQ(c.clipboardInUse, &shared);
}

} // namespace
