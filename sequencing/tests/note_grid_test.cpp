// The note grid: names, snapping, gestures, keys, the two menus, the time
// items, refitting and the gestures' protection from keys and lost captures.
#include <gtest/gtest.h>

#include "seq_fixture.h"
#include "sequencing/note_grid.h"
#include "ui/core/item_flags.h"
#include "ui/core/item_source_array_list.h"

namespace qv::test {
namespace {

using seq::NoteGridModel;
// Ticks per sixteenth, kept in 64 bits because note times in a longer sequence go beyond the
// 32-bit range.
constexpr int64_t kSixteenth = 201326592;

// Gestures are sent in pixels through xAt and yOf, and their results are read from the model, the
// undo stack and the two callback records. The zoom and scroll are set directly and visibleSpan is
// left alone, so the numbers do not depend on a refit.
class NoteGridTest : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        // After a skip in the base SetUp there may be nothing to build the grid in, and the skip
        // itself does not stop this function.
        if (IsSkipped()) return;
        notes = make<QVNoteGrid>({0, 0, 800, 288});
        notes->setModel(&model);
        notes->setOnChanged([this] { ++changes; });
        notes->setOnPreviewNote([this](int32_t p, int32_t v) { previews.push_back({p, v}); });
        // 50 pixels per sixteenth, rows of 12.
        notes->view.pixelsPerTick = 50.0 / double(kSixteenth);
        notes->view.scrollY = 660; // pitches 72 down to 49 in view, 60 in the middle
        notes->drawMode = false;
    }
    int32_t xAt(double sixteenths) const { return int32_t(sixteenths * 50); }
    // The middle of a pitch's row, pitch 60 at 150. The scroll of 660 is written in, so the result
    // is right only while the view keeps the position set above.
    int32_t yOf(int32_t pitch) const { return (127 - pitch) * 12 - 660 + 6; }
    NoteGridModel model;
    QVNoteGrid* notes = nullptr;
    int changes = 0;
    std::vector<std::pair<int, int>> previews;
};

// The octave is pitch / 12 + 1 and the name comes from the remainder: 60 gives 5 + 1 with
// remainder 0, C6, and 127 gives 10 + 1 with remainder 7, G11.
TEST(NoteNames, PitchClassAndOctaveFromOne) {
    EXPECT_EQ(formatNoteName(60), "C6");
    EXPECT_EQ(formatNoteName(0), "C1");
    EXPECT_EQ(formatNoteName(127), "G11");
    EXPECT_EQ(formatNoteName(61), "C#6");
}

TEST_F(NoteGridTest, CaretSnapsDownAndCtrlInverts) {
    // One and a half sixteenths is x 75, and the caret goes down to the line at 50.
    click(xAt(1.5), yOf(60));
    EXPECT_EQ(notes->caretTime, kSixteenth);
    click(xAt(1.5) + 1, yOf(60), kModCtrl);
    EXPECT_EQ(notes->caretTime, notes->timeAt(xAt(1.5) + 1)) << "Ctrl: exactly under the pointer";
    notes->view.snap = false;
    click(xAt(2.5), yOf(60), kModCtrl);
    EXPECT_EQ(notes->caretTime, 2 * kSixteenth) << "snap off: Ctrl snaps";
    // Snapping is still off here, so the time comes back with its 7 extra ticks.
    EXPECT_EQ(notes->view.snapTime(kSixteenth + 7, true), kSixteenth + 7) << "but not a drag";
}

TEST_F(NoteGridTest, MoveByNearestGridLines) {
    model.addNote(60, 0, 4 * kSixteenth, 100, false);
    // Press and pointer are each taken to their nearest line before subtracting: 1.0 stays 1 and
    // 2.6 becomes 3, so the note moves by 2.
    drag({{xAt(1.0), yOf(60)}, {xAt(2.6), yOf(60)}});
    ASSERT_EQ(model.notes.size(), 1u);
    EXPECT_EQ(model.notes[0].start, 2 * kSixteenth) << "moved by two sixteenths (3 - 1)";
    // Pressing or dragging a note previews it with its own pitch and velocity.
    EXPECT_EQ(previews.back(), (std::pair<int, int>{60, 100}));
}

TEST_F(NoteGridTest, ClickShiftClickDeselectAndDrag) {
    model.addNote(60, 0, 4 * kSixteenth, 100, false);
    model.addNote(64, 0, 4 * kSixteenth, 100, false);
    model.addNote(67, 0, 4 * kSixteenth, 100, false);
    click(xAt(2), yOf(60));
    EXPECT_EQ(model.selectedCount(), 1);
    click(xAt(2), yOf(64), kModShift);
    EXPECT_EQ(model.selectedCount(), 2) << "Shift adds";
    click(xAt(2), yOf(67));
    EXPECT_EQ(model.selectedCount(), 1) << "a plain click selects only it";
    // Only pitch 67 is selected here. The first Shift+click adds 60 and the second removes it
    // again, which leaves one.
    click(xAt(2), yOf(60), kModShift);
    click(xAt(2), yOf(60), kModShift);
    EXPECT_EQ(model.selectedCount(), 1) << "Shift+click on a selected note deselects it";
    // Taken after the clicks, so the difference below counts the drag alone.
    const size_t undo = model.undoStack.size();
    // Purely vertical: two rows up raise the pitch from 67 to 69 and leave the start as it is.
    drag({{xAt(2), yOf(67)}, {xAt(2), yOf(69)}});
    EXPECT_EQ(model.notes.back().pitch, 69);
    EXPECT_EQ(model.undoStack.size(), undo + 1);
    click(xAt(10), yOf(50));
    EXPECT_EQ(model.selectedCount(), 0) << "a click on empty space deselects all";
}

TEST_F(NoteGridTest, AltDragCopiesAndShiftBandAdds) {
    model.addNote(60, 0, 2 * kSixteenth, 100, false);
    press(xAt(1), yOf(60));
    // Alt is not held at the press, only from the first move on, so the choice between moving and
    // copying is made during the drag.
    move(xAt(5), yOf(60), kModAlt);
    EXPECT_EQ(notes->getCursor().kind, 13);
    release(xAt(5), yOf(60), 1, kModAlt);
    ASSERT_EQ(model.notes.size(), 2u);
    // The original stays at 0 and loses its selection; the copy lands 5 - 1 = 4 sixteenths later
    // and is selected.
    EXPECT_EQ(model.notes[0].start, 0);
    EXPECT_FALSE(model.notes[0].selected);
    EXPECT_EQ(model.notes[1].start, 4 * kSixteenth);
    EXPECT_TRUE(model.notes[1].selected);
    // The press is on row 62, which has no note, so it starts a band. The band ends at x 150 and
    // touches only the original, while the copy starts at 200; a count of two therefore shows that
    // Shift kept the copy selected.
    drag({{xAt(0) + 1, yOf(62)}, {xAt(3), yOf(58)}}, kModShift);
    EXPECT_EQ(model.selectedCount(), 2) << "Shift rubber band adds";
}

TEST_F(NoteGridTest, DrawModePaintsOnePerCellAndAltKeepsThePitch) {
    notes->drawMode = true;
    // Four points in three cells: x 102 and 120 share the third cell, so the last point must not
    // add a note.
    drag({{xAt(0) + 2, yOf(60)}, {xAt(1) + 2, yOf(61)}, {xAt(2) + 2, yOf(62)}, {xAt(2) + 20, yOf(62)}});
    ASSERT_EQ(model.notes.size(), 3u);
    EXPECT_EQ(model.notes[2].pitch, 62);
    EXPECT_EQ(model.undoStack.size(), 1u) << "one stroke, one undo step";
    // Empties the list directly, so the next stroke starts with no notes to press on.
    model.notes.clear();
    // The pointer climbs to 65 and 70, but with Alt held the pitch of the press, 60, is used
    // throughout.
    drag({{xAt(0) + 2, yOf(60)}, {xAt(1) + 2, yOf(65)}, {xAt(2) + 2, yOf(70)}}, kModAlt);
    ASSERT_EQ(model.notes.size(), 3u);
    for (const auto& n : model.notes) EXPECT_EQ(n.pitch, 60);
    // The notes from the Alt stroke are still there. The path goes over those in cells 1 and 2 and
    // leaves the one in cell 0.
    drag({{xAt(1) + 2, yOf(60)}, {xAt(2) + 2, yOf(60)}});
    EXPECT_EQ(model.notes.size(), 1u) << "a press on a note erases along the path";
}

TEST_F(NoteGridTest, CaretKeysAndStrum) {
    // The key events below go to the focused widget.
    notes->setFocusedWidget(notes, 2);
    // Starts between two lines: the first Left goes down to 0, and the second must stay there
    // instead of turning negative.
    notes->caretTime = kSixteenth / 2;
    tap(key::kLeft);
    EXPECT_EQ(notes->caretTime, 0);
    tap(key::kLeft);
    EXPECT_EQ(notes->caretTime, 0);
    for (int i = 0; i < 3; ++i) tap(key::kRight);
    EXPECT_EQ(notes->caretTime, 3 * kSixteenth);
    tap(22);
    EXPECT_EQ(notes->caretTime, notes->view.sequenceLength);
    model.addNote(60, 0, kSixteenth, 100, true);
    model.addNote(64, 0, kSixteenth, 100, true);
    model.addNote(67, 0, kSixteenth, 100, true);
    // Shift+Up raises the selected notes by an octave, 60 to 72.
    tap(key::kUp, kModShift);
    EXPECT_EQ(model.notes[0].pitch, 72);
    tap(key::kDigit0);
    EXPECT_TRUE(model.notes[0].flags & NoteGridModel::kMutedFlag);
    WidgetEvent strum(kEventClick);
    // Stands in for a click in the context menu: the grid gets the event with a target whose id is
    // that of the menu and a refId naming the chosen item.
    QVWidget menuWindow;
    menuWindow.id = QVID("midimenu");
    strum.target = &menuWindow;
    strum.refId = QVID("strumup").value;
    EXPECT_TRUE(notes->onEvent(strum));
    // Each note starts later than the one before by an eighth of a sixteenth, 0x1800000 ticks,
    // plus one. The delay adds up, so the third note is twice that far from the first.
    EXPECT_EQ(model.notes[1].start - model.notes[0].start, 0x1800001);
    EXPECT_EQ(model.notes[2].start - model.notes[1].start, 0x1800001);
}

// Counts the separators among the top-level items only; entries of submenus are not visited.
int separators(MenuItemSource& s) {
    int n = 0;
    for (int i = 0; i < s.rootItem().childCount(); ++i) n += s.rootItem().childAt(i)->hasFlag(kItemSeparator);
    return n;
}

// Looks the item up by its id, so the answer does not depend on its label or position.
bool hasNextSlot(MenuItemSource& s) {
    for (int i = 0; i < s.rootItem().childCount(); ++i)
        if (s.rootItem().childAt(i)->id == QVID("dupslot")) return true;
    return false;
}

// The item list is shared between grids, and whichever grid opens the menu while the list is empty
// decides whether the "next slot" item is in it. Both orders are tried, and then the item is
// clicked from each grid.
TEST_F(NoteGridTest, OneMenuListForEveryGridFilledByTheFirstToOpenIt) {
    auto* other = make<QVNoteGrid>({0, 300, 400, 200});
    other->setModel(&model);
    int slots = 0;
    other->setOnDuplicateToNextSlot([&] { ++slots; });
    WidgetEvent e(kEventContextMenu);
    e.x = 10, e.y = 10;
    MenuItemSource& shared = QVNoteGrid::menuSource();
    struct Case {
        bool withCallbackFirst;
        int items;
    };
    // The order of the cases matters: the second leaves the list with the extra item in it, and
    // the clicks after the loop need that item.
    for (const Case c : {Case{false, 27 + 4}, Case{true, 28 + 4}}) {
        SCOPED_TRACE(c.withCallbackFirst ? "the grid with the callback first" : "the grid without it first");
        // The list outlives a single menu and may have been filled already, so it is emptied to
        // make the next grid to open it the first.
        shared.clearItems();
        QVNoteGrid* first = c.withCallbackFirst ? other : notes;
        QVNoteGrid* second = c.withCallbackFirst ? notes : other;
        first->onEvent(e);
        ASSERT_NE(topMenu(), nullptr);
        EXPECT_EQ(topMenu()->id, QVID("midimenu"));
        EXPECT_EQ(topMenu()->getSource(), &shared);
        topMenu()->close();
        EXPECT_EQ(shared.rootItem().childCount(), c.items);
        EXPECT_EQ(separators(shared), 4);
        EXPECT_EQ(hasNextSlot(shared), c.withCallbackFirst);
        EXPECT_EQ(shared.rootItem().childAt(0)->text.sv(), "Cut");
        EXPECT_EQ(shared.rootItem().childAt(c.items - 1)->text.sv(), "Select Muted Notes");
        // The other grid shows the same list, unchanged.
        second->onEvent(e);
        ASSERT_NE(topMenu(), nullptr);
        EXPECT_EQ(topMenu()->getSource(), &shared);
        EXPECT_EQ(shared.rootItem().childCount(), c.items);
        topMenu()->close();
    }
    // The item is the twelfth row; chosen from the grid with the callback it
    // calls it, from the grid without one it does nothing.
    EXPECT_EQ(shared.rootItem().childAt(11)->text.sv(), "Duplicate to Next Slot");
    other->onEvent(e);
    ASSERT_NE(topMenu(), nullptr);
    // Row 11 counts from zero and so is the twelfth item. The menu must be open before its row
    // position can be asked for.
    clickAt(rowCentre(topMenu(), 11));
    EXPECT_EQ(slots, 1);
    notes->onEvent(e);
    ASSERT_NE(topMenu(), nullptr);
    clickAt(rowCentre(topMenu(), 11));
    EXPECT_EQ(slots, 1);
}

TEST_F(NoteGridTest, TimeItemsActOnTheSelectionsRange) {
    model.addNote(60, 2 * kSixteenth, 2 * kSixteenth, 100, true);
    model.addNote(62, 8 * kSixteenth, kSixteenth, 100, false);
    QVWidget menuWindow;
    menuWindow.id = QVID("midimenu");
    WidgetEvent e(kEventClick);
    // The event is built once and sent again with other selections and ids. Its target carries the
    // menu's id, as in a real menu choice.
    e.target = &menuWindow;
    e.refId = QVID("instime").value;
    const int before = changes;
    EXPECT_TRUE(notes->onEvent(e));
    // The selection spans 2 to 4, so two sixteenths are inserted at 2 and the unselected note
    // moves from 8 to 10.
    EXPECT_EQ(model.notes[1].start, 10 * kSixteenth) << "two sixteenths inserted at the range's start";
    EXPECT_GT(changes, before);
    model.deselectAll();
    // The return value says whether the item is known, not whether anything changed: true without
    // a selection, false for an unknown id.
    EXPECT_TRUE(notes->onEvent(e)) << "known item";
    EXPECT_EQ(model.notes[1].start, 10 * kSixteenth) << "nothing without a selection";
    e.refId = QVID("nosuch").value;
    EXPECT_FALSE(notes->onEvent(e));
}

TEST_F(NoteGridTest, ResizeRefitsOnlyWithAVisibleSpan) {
    // An arbitrary zoom that a refit would replace, so finding it unchanged proves that none took
    // place.
    notes->view.pixelsPerTick = 0.25;
    notes->setRect({0, 0, 800, 287});
    EXPECT_EQ(notes->view.pixelsPerTick, 0.25) << "visibleSpan 0 leaves the zoom";
    notes->visibleSpan = NoteGridModel::kWholeNote;
    notes->setRect({0, 0, 800, 288});
    EXPECT_EQ(notes->view.rowHeight, 12);
    EXPECT_DOUBLE_EQ(notes->view.scrollY, 660);
    // The whole span now fills the width. The 288 pixels of height hold 24 rows of 12, with the
    // top of pitch 60 on the middle.
    EXPECT_DOUBLE_EQ(notes->view.pixelsPerTick, 800.0 / double(NoteGridModel::kWholeNote));
}

TEST_F(NoteGridTest, KeysAndUndoDuringADragChangeNothing) {
    model.addNote(60, 0, 2 * kSixteenth, 100, true);
    notes->setFocusedWidget(notes, 2);
    press(xAt(1), yOf(60));
    move(xAt(3), yOf(60));
    // Ctrl+Z, key down and key up, in the middle of a drag. Undo or Delete here could take away
    // the note the gesture is moving.
    key(key::kA + 25, true, kModCtrl, 'z');
    key(key::kA + 25, false, kModCtrl, 'z');
    tap(key::kDel);
    tap(key::kRight);
    EXPECT_EQ(model.notes.size(), 1u);
    // The keys must not end the gesture either; the move after them carries on from the original
    // press, 4 - 1 = 3 sixteenths in all.
    EXPECT_TRUE(model.dragActive);
    move(xAt(4), yOf(60));
    release(xAt(4), yOf(60));
    EXPECT_EQ(model.notes[0].start, 3 * kSixteenth);
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(model.notes[0].start, 0) << "after the gesture undo works";
}

TEST_F(NoteGridTest, LostCaptureEndsTheGesture) {
    model.addNote(60, 0, 2 * kSixteenth, 100, true);
    const size_t undo = model.undoStack.size();
    press(xAt(1), yOf(60));
    move(xAt(3), yOf(60));
    // Takes the capture away with the button still down. The move made so far is kept and recorded
    // as one undo step, not rolled back.
    QVWidget::releaseCaptureIfHeld(notes);
    EXPECT_EQ(notes->dragMode(), 0);
    EXPECT_FALSE(model.dragActive);
    EXPECT_EQ(model.undoStack.size(), undo + 1);
    // Read after the capture is lost, so the next move is compared with the place where the
    // gesture left the note.
    const int64_t start = model.notes[0].start;
    move(xAt(6), yOf(60));
    EXPECT_EQ(model.notes[0].start, start) << "plain motion moves nothing";
    release(xAt(6), yOf(60));
    model.undo();
    EXPECT_EQ(model.notes[0].start, 0) << "the gesture was recorded";
    // A rubber band that loses the capture selects nothing.
    model.deselectAll();
    // The band runs from empty space over the note on pitch 60 and would select it if finished.
    // Unlike a move, a band that loses the capture is dropped.
    press(xAt(10), yOf(50));
    move(xAt(0), yOf(70));
    QVWidget::releaseCaptureIfHeld(notes);
    EXPECT_EQ(model.selectedCount(), 0);
    release(xAt(0), yOf(70));
}

TEST_F(NoteGridTest, WithoutAModelNothingHappens) {
    // Detaches the model the fixture set. Painting must then record nothing, and a press must be
    // reported as not handled.
    notes->setModel(nullptr);
    paint(notes);
    EXPECT_TRUE(rec.opcodes().empty());
    WidgetEvent e(kEventMouseDown);
    e.target = notes, e.button = 1;
    EXPECT_FALSE(notes->onEvent(e));
}

} // namespace
} // namespace qv::test
