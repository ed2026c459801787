/*
 * Drives NoteGridModel call by call and compares its public lists with results worked out by hand.
 * Notes enter through addNote, which clamps, sorts and resolves overlaps, or through put, which
 * lays them in the list untouched. Results are read back as (start, end, pitch) triples or by note
 * id. Many cases also compare the size of undoStack around a call, since a call that changes
 * nothing must leave no entry. In the drag cases each step between beginDrag and endDrag counts
 * from the notes as the drag began.
 */
#include "sequencing/model/note_grid_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace {

using qv::seq::NoteCurvePoint;
using qv::seq::NoteGridModel;
using qv::seq::NoteGridNote;

// (start, end, pitch) of every note in list order.
using Span = std::tuple<int64_t, int64_t, int>;
std::vector<Span> spans(const NoteGridModel& m) {
    std::vector<Span> out;
    for (const NoteGridNote& n : m.notes) out.emplace_back(n.start, n.start + n.length, n.pitch);
    return out;
}

std::vector<int64_t> starts(const NoteGridModel& m) {
    std::vector<int64_t> out;
    for (const NoteGridNote& n : m.notes) out.push_back(n.start);
    return out;
}

// The pointer goes into m.notes, so it holds only until the list next changes; null means that the
// note is no longer there.
const NoteGridNote* byId(const NoteGridModel& m, int32_t id) {
    for (const NoteGridNote& n : m.notes)
        if (n.id == id) return &n;
    return nullptr;
}

// A note laid into the list as it stands, without overlap resolution.
int32_t put(NoteGridModel& m, int pitch, int64_t start, int64_t length, bool selected = false) {
    NoteGridNote n;
    n.pitch = int16_t(pitch);
    n.start = start;
    n.length = length;
    n.id = m.nextId++;
    n.selected = selected;
    m.notes.push_back(n);
    return n.id;
}

void fill(NoteGridModel& m, int32_t count, int64_t length = 10) {
    // Each block of 128 notes uses every pitch once, and the next block starts 100 lengths later,
    // so no two notes of a pitch overlap and none is lost: 1024 notes of length 10 start at 0,
    // 1000 and on to 7000.
    for (int32_t i = 0; i < count; ++i) m.addNote(i % 128, int64_t(i / 128) * 100 * length, length, 100);
}

TEST(NoteGridModelAdd, ArgumentsAreClampedAndTheFullListRefuses) {
    NoteGridModel m;
    EXPECT_EQ(m.length, NoteGridModel::kWholeNote);
    // Pitch 200 becomes 127, start -5 becomes 0 and length 0 becomes 1, while velocity 0 turns
    // into 100 rather than into a lowest value.
    const int32_t id = m.addNote(200, -5, 0, 0);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(m.notes.size(), 1u);
    const NoteGridNote& n = m.notes[0];
    EXPECT_EQ(n.pitch, 127);
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(n.length, 1);
    EXPECT_EQ(n.velocity, 100);
    EXPECT_EQ(n.percent, 100);
    // The second note sorts before the first, as both start at 0 and the lower pitch comes first.
    // Adding it may also move the storage, so the reference n is not used after this.
    EXPECT_EQ(m.addNote(-3, 0, 5, 200), 2);
    EXPECT_EQ(m.notes[0].pitch, 0);
    EXPECT_EQ(m.notes[0].velocity, 127);

    NoteGridModel full;
    fill(full, 1024);
    const size_t undo = full.undoStack.size();
    const int32_t next = full.nextId;
    full.changed = false;
    EXPECT_EQ(full.addNote(60, 0, 5, 100), 0);
    EXPECT_EQ(full.notes.size(), 1024u);
    EXPECT_EQ(full.undoStack.size(), undo);
    EXPECT_EQ(full.nextId, next);
    EXPECT_FALSE(full.changed);
}

TEST(NoteGridModelAdd, ANewNoteResolvesOverlapsOfItsPitch) {
    NoteGridModel m;
    const int32_t longer = put(m, 60, 0, 100);
    const int32_t covered = put(m, 60, 45, 10);
    const int32_t tail = put(m, 60, 55, 40);
    const int32_t other = put(m, 61, 40, 100);
    // The new note covers [40, 60). At pitch 60 the note [45, 55) lies wholly inside and goes, and
    // [55, 95) keeps its end but starts at 60, which leaves 35. Pitch 61 is untouched although it
    // overlaps in time.
    m.addNote(60, 40, 20, 100);
    EXPECT_EQ(byId(m, longer)->length, 40); // cut where the new note begins; its tail is gone
    EXPECT_EQ(byId(m, covered), nullptr);
    EXPECT_EQ(byId(m, tail)->start, 60);
    EXPECT_EQ(byId(m, tail)->length, 35);
    EXPECT_EQ(byId(m, other)->length, 100);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 40, 60}, {40, 60, 60}, {40, 140, 61}, {60, 95, 60}}));
}

TEST(NoteGridModelSelection, SelectionAndQueries) {
    NoteGridModel m;
    const int32_t a = m.addNote(60, 0, 10, 100);
    const int32_t b = m.addNote(62, 10, 10, 100);
    const int32_t c = m.addNote(60, 30, 10, 100);
    m.notes[2].flags = NoteGridModel::kMutedFlag;
    const size_t undo = m.undoStack.size();
    m.selectInRect(59, 61, 5, 35, false); // a and c overlap [5, 35)
    EXPECT_EQ(m.selectedCount(), 2);
    m.selectNote(b, true);
    EXPECT_EQ(m.selectedCount(), 3);
    m.selectNote(a, false);
    EXPECT_EQ(m.selectedCount(), 1);
    m.selectSamePitch();
    EXPECT_TRUE(byId(m, c)->selected);
    EXPECT_FALSE(byId(m, b)->selected);
    m.selectMuted();
    EXPECT_EQ(m.selectedCount(), 1);
    int64_t first = 0, end = 0;
    ASSERT_TRUE(m.selectionRange(first, end));
    EXPECT_EQ(first, 30); // c alone
    EXPECT_EQ(end, 40);
    m.deselectAll();
    ASSERT_TRUE(m.selectionRange(first, end));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 40);
    // Notes are half open: [10, 20) contains 19 but not 20.
    EXPECT_EQ(m.noteAt(62, 19), 1);
    EXPECT_EQ(m.noteAt(62, 20), -1);
    // With a tolerance of 2 on [10, 20), 11 is at the start edge (-1), 18 at the end edge (1) and
    // 15 at neither; an index without a note also gives 0.
    EXPECT_EQ(m.edgeAt(1, 11, 2), -1);
    EXPECT_EQ(m.edgeAt(1, 15, 2), 0);
    EXPECT_EQ(m.edgeAt(1, 18, 2), 1);
    EXPECT_EQ(m.edgeAt(7, 18, 2), 0);
    EXPECT_EQ(m.undoStack.size(), undo);
}

TEST(NoteGridModelClipboard, PasteSelectsTheCopiesAtTheGivenTime) {
    NoteGridModel m;
    m.addNote(60, 100, 10, 100, true);
    m.addNote(64, 120, 10, 90, true);
    m.copySelection();
    EXPECT_EQ(m.clipboardStart, 100);
    m.cutSelection();
    EXPECT_TRUE(m.notes.empty());
    m.paste(50);
    EXPECT_EQ(spans(m), (std::vector<Span>{{50, 60, 60}, {70, 80, 64}}));
    EXPECT_EQ(m.selectedCount(), 2);
    m.undo();
    m.undo();
    EXPECT_EQ(m.notes.size(), 2u);
    EXPECT_EQ(m.clipboard.size(), 2u); // undo leaves the clipboard
    m.deselectAll();
    m.copySelection();
    EXPECT_EQ(m.clipboardStart, 0);
    const size_t undo = m.undoStack.size();
    m.paste(0);
    EXPECT_EQ(m.undoStack.size(), undo);
}

TEST(NoteGridModelTime, InsertDeleteAndDuplicateTime) {
    NoteGridModel m;
    m.length = 100;
    m.addNote(60, 0, 50, 100);  // across the whole deleted range: ends at 20
    m.addNote(61, 10, 15, 100); // ends inside it
    m.addNote(62, 20, 5, 100);  // starts inside it
    m.addNote(63, 40, 10, 100); // after it
    // A note that reaches past the deleted range is cut where the range begins, not shortened by
    // its length: [0, 50) becomes [0, 20), not [0, 40).
    m.deleteTime(20, 10);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 20, 60}, {10, 20, 61}, {30, 40, 63}}));
    EXPECT_EQ(m.length, 90);
    m.insertTime(10, 5);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 20, 60}, {15, 25, 61}, {35, 45, 63}}));
    EXPECT_EQ(m.length, 95);
    // Only notes that start inside [15, 35) are copied, 20 later: [15, 25) gives [35, 45), the
    // note at 35 moves to 55, and the note from 0 gets no copy although it sounds into the range.
    m.duplicateTime(15, 20);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 20, 60}, {15, 25, 61}, {35, 45, 61}, {55, 65, 63}}));
    EXPECT_EQ(m.length, 115);
    m.deleteTime(0, 1000);
    EXPECT_TRUE(m.notes.empty());
    EXPECT_EQ(m.length, 1);
    const size_t undo = m.undoStack.size();
    m.insertTime(-1, 5);
    m.deleteTime(0, 0);
    m.duplicateTime(0, -3);
    EXPECT_EQ(m.undoStack.size(), undo);
}

TEST(NoteGridModelEdits, MoveResizeTransposeMuteAndGroups) {
    NoteGridModel m;
    const int32_t a = m.addNote(60, 100, 50, 100, true);
    m.addNote(70, 0, 10, 100);
    m.moveSelected(-300);
    EXPECT_EQ(byId(m, a)->start, 0);
    m.resizeSelected(20, true); // the start edge cannot pass 0
    EXPECT_EQ(byId(m, a)->start, 0);
    EXPECT_EQ(byId(m, a)->length, 50);
    m.resizeSelected(-60, false);
    EXPECT_EQ(byId(m, a)->length, 1);
    m.transposeSelected(100);
    EXPECT_EQ(byId(m, a)->pitch, 127);
    m.toggleMute();
    EXPECT_EQ(byId(m, a)->flags, NoteGridModel::kMutedFlag);
    m.assignGroup();
    EXPECT_EQ(byId(m, a)->group, 1);
    m.ungroup();
    EXPECT_EQ(byId(m, a)->group, 0);
}

TEST(NoteGridModelEdits, AssignGroupWithEveryGroupInUseChangesNothing) {
    NoteGridModel m;
    for (int g = 1; g <= 16; ++g) {
        // All notes start at 0 with rising pitch, so each new one sorts last and back() reaches
        // it; notes[3] is therefore the one in group 4.
        m.addNote(g, 0, 10, 100);
        m.notes.back().group = uint8_t(g);
    }
    m.addNote(100, 0, 10, 100, true);
    const size_t undo = m.undoStack.size();
    m.changed = false;
    m.assignGroup();
    EXPECT_EQ(m.undoStack.size(), undo);
    EXPECT_FALSE(m.changed);
    EXPECT_EQ(m.notes.back().group, 0);
    m.notes[3].group = 0; // group 4 is free again
    m.assignGroup();
    EXPECT_EQ(m.notes.back().group, 4);
}

TEST(NoteGridModelTools, QuantizeRoundsHalfAwayFromZero) {
    // Strength scales the distance to the nearest multiple of 8, and that step is rounded too: 3
    // at half strength moves by -1.5, rounded to -2, and gives 1. Strength above 1 counts as 1: 12
    // goes to 16, not to 20.
    struct Case {
        int64_t start;
        float strength;
        int64_t want;
    };
    const Case cases[] = {{4, 1.0f, 8}, {3, 1.0f, 0}, {3, 0.5f, 1},
                          {5, 0.5f, 7}, {7, 0.0f, 7}, {12, 2.0f, 16}};
    for (const Case& c : cases) {
        NoteGridModel m;
        m.addNote(60, c.start, 1, 100);
        m.quantize(8, c.strength);
        EXPECT_EQ(m.notes[0].start, c.want) << c.start << " at " << c.strength;
    }
}

TEST(NoteGridModelTools, JoinKeepsTheFirstNote) {
    NoteGridModel m;
    const int32_t first = put(m, 60, 0, 10, true);
    m.notes.back().velocity = 80;
    put(m, 60, 20, 10, true);
    // This one overlaps the first note at the same pitch, which addNote would have resolved. The
    // joined note runs from the earliest start to the latest end, across the gap from 10 to 20.
    put(m, 60, 5, 3, true);
    put(m, 61, 40, 3, true); // alone at its pitch
    m.join();
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 30, 60}, {40, 43, 61}}));
    EXPECT_EQ(m.notes[0].id, first);
    EXPECT_EQ(m.notes[0].velocity, 80);
}

TEST(NoteGridModelTools, ChopAndSplitCutAtTheGivenTimes) {
    NoteGridModel m;
    const int32_t id = m.addNote(60, 2, 9, 100);
    m.notes[0].curve = {{0, 1.0f, 1}, {3, 2.0f, 1}, {6, 3.0f, 1}};
    // Cuts fall on multiples of 4 in the pattern, not counted from the note: [2, 11) is cut at 4
    // and 8. The first piece keeps the id, and each curve point goes to the piece that covers its
    // time, with its offset counted from that piece's start.
    m.chop(4);
    EXPECT_EQ(spans(m), (std::vector<Span>{{2, 4, 60}, {4, 8, 60}, {8, 11, 60}}));
    EXPECT_EQ(m.notes[0].id, id);
    EXPECT_NE(m.notes[1].id, id);
    EXPECT_NE(m.notes[2].id, m.notes[1].id);
    ASSERT_EQ(m.notes[0].curve.size(), 1u);
    ASSERT_EQ(m.notes[1].curve.size(), 1u);
    EXPECT_EQ(m.notes[1].curve[0].offset, 1); // 3 from the old start is 1 into [4, 8)
    ASSERT_EQ(m.notes[2].curve.size(), 1u);
    EXPECT_EQ(m.notes[2].curve[0].offset, 0);

    NoteGridModel s;
    s.addNote(60, 0, 10, 100);
    s.addNote(62, 8, 10, 100);
    s.notes[0].curve = {{2, 1.0f, 0}, {7, 2.0f, 0}};
    s.split(6);
    EXPECT_EQ(spans(s), (std::vector<Span>{{0, 6, 60}, {6, 10, 60}, {8, 18, 62}}));
    ASSERT_EQ(s.notes[1].curve.size(), 1u);
    EXPECT_EQ(s.notes[1].curve[0].offset, 1);
    const size_t undo = s.undoStack.size();
    s.split(100);
    s.chop(0);
    EXPECT_EQ(s.undoStack.size(), undo);
}

TEST(NoteGridModelTools, AtTheNoteLimitNotesWhosePiecesDoNotFitStayWhole) {
    NoteGridModel m;
    fill(m, 1016, 4);
    m.addNote(20, 100000, 16, 100, true); // four pieces of 4: three new notes
    m.addNote(21, 100000, 8, 100, true);  // two pieces: one new note
    m.addNote(22, 100000, 40, 100, true); // ten pieces: does not fit
    m.addNote(23, 100000, 4, 100, true);  // not cut
    ASSERT_EQ(m.notes.size(), 1020u);
    // After 1020 additions the stack is already at its limit of 256, where a further push would
    // not show in its size, so it is emptied first.
    m.undoStack.clear();
    const size_t undo = 0;
    m.chop(4);
    EXPECT_EQ(m.undoStack.size(), undo + 1);
    EXPECT_EQ(m.notes.size(), 1024u);
    int64_t longest = 0;
    for (const NoteGridNote& n : m.notes)
        if (n.pitch == 22) longest = std::max(longest, n.length);
    EXPECT_EQ(longest, 40); // still whole
    m.chop(4);              // nothing fits now: no snapshot
    EXPECT_EQ(m.undoStack.size(), undo + 1);
    m.split(100002);
    EXPECT_EQ(m.undoStack.size(), undo + 1);
}

TEST(NoteGridModelTools, GlideWritesPitchCurvesFromThePreviousNote) {
    NoteGridModel m;
    m.addNote(40, 0, 100, 100);
    m.addNote(100, 200, 30, 100);
    m.notes[0].curve = {{5, 0.5f, 0}, {1, 9.0f, 2}};
    m.notes[1].curve = {{0, 7.0f, 3}, {50, 1.0f, 0}};
    // Glide replaces the points of kind 0 and keeps the others. From pitch 100 back to 40 the
    // distance is -60, limited to -48. The first note, with none before it, gets no new points.
    m.glide(60);
    ASSERT_EQ(m.notes[0].curve.size(), 1u);
    EXPECT_EQ(m.notes[0].curve[0].kind, 2);
    const std::vector<NoteCurvePoint>& c = m.notes[1].curve;
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].kind, 0);
    EXPECT_EQ(c[0].offset, 0);
    EXPECT_EQ(c[0].value, -48.0f);
    EXPECT_EQ(c[1].kind, 0);
    EXPECT_EQ(c[1].offset, 30); // the note is shorter than the glide
    EXPECT_EQ(c[1].value, 0.0f);
    EXPECT_EQ(c[2].kind, 3);
}

TEST(NoteGridModelTools, LegatoReverseArpeggiateAndStrum) {
    NoteGridModel m;
    m.addNote(60, 0, 5, 100);
    m.addNote(64, 0, 5, 100);
    m.addNote(67, 20, 5, 100);
    // Each note runs to the next later start, so the two notes at 0 do not cut each other; the
    // last runs to the given end, 100.
    m.legato(100);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 20, 60}, {0, 20, 64}, {20, 100, 67}}));
    m.reverse();
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 80, 67}, {80, 100, 60}, {80, 100, 64}}));
    // The chord at 80 is spread from the top: 64 stays and 60 starts 3 later, both keeping their
    // length of 20.
    m.strum(3, true);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 80, 67}, {80, 100, 64}, {83, 103, 60}}));
    m.arpeggiate(10, false);
    EXPECT_EQ(spans(m), (std::vector<Span>{{0, 10, 60}, {10, 20, 64}, {20, 30, 67}}));
}

TEST(NoteGridModelTools, HumanizeAndVelocitiesFollowTheirFormulas) {
    EXPECT_EQ(NoteGridModel::humanizeOffset(50331648, 1, 60, 0), 40543321);
    EXPECT_EQ(NoteGridModel::humanizeOffset(50331648, -7, 64, 805306368), -3450148);
    EXPECT_EQ(NoteGridModel::humanizeOffset(1000, 123456, 0, (int64_t(1) << 40) + 5), -816);
    EXPECT_EQ(NoteGridModel::randomVelocity(20, 1, 60, 0, 100), 102);
    EXPECT_EQ(NoteGridModel::randomVelocity(20, -7, 64, 805306368, 100), 99);

    NoteGridModel a, b;
    // The starts lie 16 times the humanize amount apart, so the shifted notes keep their order and
    // notes[0] stays the one at pitch 60.
    for (NoteGridModel* m : {&a, &b}) {
        m->addNote(60, 0, 10, 100);
        m->addNote(62, 805306368, 10, 100);
        m->addNote(64, 1610612736, 10, 100);
    }
    a.humanize(50331648, 1);
    b.humanize(50331648, 1);
    EXPECT_EQ(starts(a), starts(b));
    EXPECT_EQ(a.notes[0].start, 40543321);
    a.randomizeVelocities(20, 1);
    // Humanize moved this note, and the start feeds the random value, so only the lower bound 100
    // - 20 is checked; v uses an unmoved note for the exact value.
    EXPECT_GE(a.notes[0].velocity, 80);
    NoteGridModel v;
    v.addNote(60, 0, 10, 100);
    v.randomizeVelocities(20, 1);
    EXPECT_EQ(v.notes[0].velocity, 102);
    const size_t undo = v.undoStack.size();
    v.humanize(0, 1);
    v.randomizeVelocities(-1, 1);
    EXPECT_EQ(v.undoStack.size(), undo);
}

TEST(NoteGridModelUndo, TheStackKeeps256) {
    NoteGridModel m;
    for (int i = 0; i < 257; ++i) m.pushUndo();
    EXPECT_EQ(m.undoStack.size(), 256u);
    m.addNote(60, 0, 1, 100); // 257th push of a real state
    int undone = 0;
    for (int i = 0; i < 300; ++i) {
        const size_t before = m.undoStack.size();
        m.undo();
        undone += m.undoStack.size() < before;
    }
    EXPECT_EQ(undone, 256);
    EXPECT_EQ(m.redoStack.size(), 256u);
    m.redo();
    m.addNote(61, 0, 1, 100);
    EXPECT_TRUE(m.redoStack.empty());
}

TEST(NoteGridModelDrag, OneUndoEntryPerDragAndNoUndoDuringIt) {
    NoteGridModel m;
    m.addNote(60, 0, 10, 100, true);
    m.addNote(62, 50, 10, 100);
    const std::vector<Span> before = spans(m);
    const size_t undo = m.undoStack.size();
    m.beginDrag();
    m.dragMove(5, 100);
    // The second step replaces the first: the result is 60 + 2 and 0 + 200, not 67 and 300.
    m.dragMove(2, 200);
    const std::vector<Span> dragged = spans(m);
    EXPECT_EQ(dragged, (std::vector<Span>{{50, 60, 62}, {200, 210, 62}}));
    m.changed = false;
    m.undo();
    m.redo();
    EXPECT_FALSE(m.changed);
    m.dragMove(2, 201);
    m.dragMove(2, 200);
    EXPECT_EQ(spans(m), dragged);
    m.endDrag();
    EXPECT_EQ(m.undoStack.size(), undo + 1);
    m.undo();
    EXPECT_EQ(spans(m), before);
    m.redo();
    EXPECT_EQ(spans(m), dragged);
}

TEST(NoteGridModelDrag, ADragBackToItsStartStillLeavesAnEntryAndASortedList) {
    NoteGridModel m;
    m.addNote(60, 50, 10, 100);
    m.addNote(62, 0, 10, 100);
    std::swap(m.notes[0], m.notes[1]); // out of order, as no edit leaves it
    m.selectAll();
    const size_t undo = m.undoStack.size();
    m.beginDrag();
    m.dragMove(3, 40);
    m.dragMove(0, 0);
    m.endDrag();
    EXPECT_EQ(m.undoStack.size(), undo + 1);
    EXPECT_EQ(starts(m), (std::vector<int64_t>{0, 50}));
}

TEST(NoteGridModelDrag, ResizeStretchAndDuplicateRebuildFromTheOrigin) {
    NoteGridModel m;
    m.addNote(60, 100, 20, 100, true);
    m.beginDrag();
    m.dragResize(30, true);
    EXPECT_EQ(spans(m), (std::vector<Span>{{70, 120, 60}}));
    m.dragResize(10, false);
    EXPECT_EQ(spans(m), (std::vector<Span>{{100, 130, 60}}));
    m.dragStretch(0, 0.5);
    EXPECT_EQ(spans(m), (std::vector<Span>{{50, 60, 60}}));
    // At factor 0.01, [100, 120) would be [1, 1.2), so the length is raised to 1.
    m.dragStretch(0, -1.0); // at least 0.01
    EXPECT_EQ(spans(m), (std::vector<Span>{{1, 2, 60}}));
    // From here the selected copy moves and the original stays: the next step gives pitch 61 while
    // 60 keeps its place, and the resizes and stretches before leave no trace.
    m.dragDuplicate();
    m.dragMove(1, 0);
    m.endDrag();
    EXPECT_EQ(spans(m), (std::vector<Span>{{100, 120, 60}, {100, 120, 61}}));
    std::set<int32_t> ids{m.notes[0].id, m.notes[1].id};
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_FALSE(m.notes[0].selected);
    EXPECT_TRUE(m.notes[1].selected);
}

TEST(NoteGridModelDrag, AStepOfAnotherKindIsNeverSkipped) {
    NoteGridModel m;
    m.addNote(60, 100, 20, 100, true);
    m.beginDrag();
    m.dragResize(10, false);
    // If this step were skipped as unchanged, the resized end at 130 would remain.
    m.dragMove(0, 0); // the move deltas are still the initial ones
    m.endDrag();
    EXPECT_EQ(spans(m), (std::vector<Span>{{100, 120, 60}}));
}

TEST(NoteGridModelEdges, ExtremeArgumentsSaturate) {
    NoteGridModel m;
    m.addNote(60, INT64_MAX - 5, INT64_MAX, 100, true);
    m.addNote(61, 0, INT64_MAX, 100);
    m.moveSelected(INT64_MAX);
    m.resizeSelected(INT64_MIN, true);
    m.insertTime(0, INT64_MAX);
    m.duplicateTime(0, INT64_MAX);
    m.humanize(INT64_MAX, 3);
    m.quantize(INT64_MAX, 1.0f);
    m.chop(1);
    m.arpeggiate(INT64_MAX, false);
    m.beginDrag();
    m.dragStretch(INT64_MIN, 1e300);
    m.dragMove(INT32_MIN, INT64_MIN);
    m.endDrag();
    // Exact places are not checked: each call works on what the last one left, and only the bounds
    // of start and length must hold at the end.
    for (const NoteGridNote& n : m.notes) {
        EXPECT_GE(n.start, 0);
        EXPECT_GE(n.length, 1);
    }
}

} // namespace
