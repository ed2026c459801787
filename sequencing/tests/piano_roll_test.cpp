// The piano roll: layout, view limits, snapping and scale, the command
// table and its keys, menus and their ids, the rename field, the wheel and
// the context-menu event, status and preview, palette and painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "piano_roll_fixture.h"
#include "render/draw_list.h"
#include "sequencing/piano_roll.h"
#include "ui/core/item_source_array_list.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/windows/tooltip.h"

namespace qv::test {
namespace {

using seq::PianoRollNote;
// The bar does not fit 32 bits: a step is 0x0C000000 units (the Step snap length checked in
// SnappingModes), so a bar of 16 steps is 0xC0000000. Keep positions built from these constants in
// int64_t, as bar numbers in the hundreds are multiplied in below.
constexpr int64_t kStep = seq::kPrSixteenth, kBeat = seq::kPrQuarter, kBar = seq::kPrWholeNote;

PianoRollNote note(int32_t pitch, int64_t start, int64_t length) {
    return rollNote(pitch, start, length);
}

class PianoRollTest : public PianoRollFixture {
protected:
    // Hands the event straight to the roll's onEvent, so no pointer dispatch or hit test of the
    // core takes part; the roll has to find the area from x and y itself. The event is returned as
    // onEvent left it.
    WidgetEvent wheel(int32_t x, int32_t y, float dy, int32_t mods = 0) {
        WidgetEvent e(kEventWheel);
        e.target = roll;
        e.x = x, e.y = y, e.wheelY = dy, e.modifiers = mods;
        roll->onEvent(e);
        return e;
    }
    // Like wheel(), this bypasses the core's dispatch. The coordinates alone decide which area of
    // the roll answers.
    void contextAt(int32_t x, int32_t y) {
        WidgetEvent e(kEventContextMenu);
        e.target = roll;
        e.x = x, e.y = y;
        roll->onEvent(e);
    }
    // Texts of the items of a menu source's root.
    static std::vector<std::string> texts(MenuItemSource& s) {
        // The texts are copied into strings, so the result stays usable after the menu and its
        // source are gone.
        std::vector<std::string> out;
        for (int32_t i = 0; i < s.childCount(s.rootIndex()); ++i) {
            const MenuItem* m = s.itemOf(s.childAt(i, s.rootIndex()));
            out.push_back(std::string(m->text.sv()));
        }
        return out;
    }
    // Closes from the top down, since a submenu or a newer menu lies over the older one. Call it
    // between two openContextMenu calls of a test, so that topMenu() and openMenuKind speak of one
    // menu only.
    void closeMenus() {
        while (QVMenuWindow* m = topMenu()) {
            // Without instant animations a closing window could still be the top menu when the
            // loop comes round.
            InstantAnimationScope instant;
            m->close();
            // If close() left the same window on top, another turn would find it again and the
            // loop would not end.
            if (topMenu() == m) break;
        }
    }
    // The root source of the menu opened last. It needs at least one entry in roll->menus, and the
    // reference is good only as long as the roll keeps that entry, so fetch it again after opening
    // another menu.
    MenuItemSource& lastRoot() { return *roll->menus.back().sources.front(); }
};

TEST_F(PianoRollTest, ObjectDefaultsAndTable) {
    EXPECT_STREQ(roll->getClassName(), "QVPianoRoll");
    EXPECT_TRUE(roll->flags & QVWidget::kFocusable);
    EXPECT_EQ(roll->tool, 0);
    EXPECT_EQ(roll->snap, 1);
    EXPECT_EQ(roll->mainSnap, 1);
    EXPECT_EQ(roll->scale, -1);
    EXPECT_EQ(roll->stamp, -1);
    EXPECT_EQ(roll->targetControl, 1);
    EXPECT_DOUBLE_EQ(roll->tempo, 120.0);
    EXPECT_FLOAT_EQ(roll->clickHoldDelay, 0.45f);
    EXPECT_EQ(roll->keepLabelsOnScreen, 1);
    EXPECT_EQ(roll->lanePanelOpen, 1);
    // Ids without a command yield an empty string and not a null pointer, so callers can print the
    // result unchecked. 180 is such an id; runCommand refuses it too.
    EXPECT_STREQ(pianoroll::commandName(180), "");
    EXPECT_STREQ(pianoroll::commandName(176), "Play / pause");
    // Compares the result of two calls for identity: a table rebuilt per call would fail here even
    // with equal contents.
    EXPECT_EQ(pianoroll::commands(), pianoroll::commands()) << "built once";
}

TEST_F(PianoRollTest, LayoutAtThousandBySixHundred) {
    // The rows hold references to the roll's own rectangles, while the expected values are plain
    // copies. Across, 64 for the keyboard and 14 for the scroll bar leave 1000 - 64 - 14 = 922.
    // Down, 26 + 14 + 30 = 70 pixels lie above the notes, and 600 - 96 - 5 = 499 is where the
    // separator starts.
    const struct {
        const jx::Rect& r;
        jx::Rect want;
    } rows[] = {{roll->toolbarRect, {0, 0, 1000, 26}},       {roll->cornerRect, {0, 26, 64, 44}},
                {roll->overviewRect, {64, 26, 922, 14}},     {roll->rulerRect, {64, 40, 922, 30}},
                {roll->rulerCornerRect, {986, 26, 14, 44}},  {roll->keyboardRect, {0, 70, 64, 429}},
                {roll->noteAreaRect, {64, 70, 922, 429}},    {roll->scrollBarRect, {986, 70, 14, 429}},
                {roll->separatorRect, {0, 499, 1000, 5}},    {roll->laneLabelRect, {0, 504, 64, 96}},
                {roll->laneRect, {64, 504, 922, 96}},        {roll->laneCornerRect, {986, 504, 14, 96}},
                {roll->channelFieldRect, {496, 0, 190, 26}}, {roll->hintRect, {692, 0, 274, 26}},
                {roll->colorBoxRect, {3, 29, 34, 38}},       {roll->portamentoButtonRect, {40, 28, 22, 20}},
                {roll->slideButtonRect, {40, 48, 22, 20}}};
    for (const auto& row : rows) EXPECT_EQ(row.r, row.want);
    // Buttons follow each other every 26 pixels; a jump of 34, as from 132 to 166, marks a gap
    // between groups. The last button stands apart at the right end.
    const int32_t xs[] = {2,   28,  54,  80,  106, 132, 166, 192, 218, 244,
                          270, 296, 322, 348, 374, 400, 434, 460, 972};
    ASSERT_EQ(roll->toolbarButtons.size(), std::size(xs));
    for (size_t i = 0; i < std::size(xs); ++i) EXPECT_EQ(roll->toolbarButtons[i].rect.x, xs[i]) << i;

    // Command 93 swaps the lane and the notes. The lane then starts at 70, the separator follows
    // at 70 + 96 = 166 and the notes at 166 + 5 = 171. Running it a second time restores the usual
    // order for the heights below.
    roll->runCommand(93);
    EXPECT_EQ(roll->laneRect.y, 70);
    EXPECT_EQ(roll->separatorRect.y, 166);
    EXPECT_EQ(roll->noteAreaRect.y, 171);
    roll->runCommand(93);
    // The lane gives way before the notes do. At height 200 it shrinks to 85, which leaves 200 -
    // 70 - 5 - 85 = 40 pixels of notes; at 110 only 40 pixels remain under the ruler and the lane
    // gets none.
    for (const auto& [height, lane] : {std::pair{200, 85}, std::pair{110, 0}}) {
        roll->setRect({0, 0, 1000, height});
        EXPECT_EQ(roll->laneRect.height, lane) << height;
    }
}

TEST_F(PianoRollTest, ZeroSizeHasNoAreas) {
    auto* empty = make<QVPianoRoll>({0, 0, 0, 0});
    // Laying out an empty rectangle must not count as the first layout: laidOut stays 0, so the
    // start zoom and scroll are still set when a real size arrives.
    empty->layoutAreas();
    EXPECT_EQ(empty->noteAreaRect, jx::Rect{});
    EXPECT_EQ(empty->areaAt(0, 0), 0);
    EXPECT_EQ(empty->laidOut, 0);
    empty->setRect({0, 0, 400, 300});
    EXPECT_EQ(empty->laidOut, 1) << "the first positive layout still sets the view";
    EXPECT_EQ(empty->rowHeight, 14);
}

TEST_F(PianoRollTest, ViewFirstLayoutLimitsAndZoom) {
    // The start view shows 24 pixels per step. Many pixel positions in the tests below rest on
    // this number.
    EXPECT_DOUBLE_EQ(roll->zoomX * double(kStep), 24.0);
    EXPECT_EQ(roll->rowHeight, 14);
    // Row 131 is the top of the content, so row r starts at (131 - r) * 14. Row 72 starts at 59 *
    // 14 = 826, which puts it exactly at the top edge of the note area.
    EXPECT_DOUBLE_EQ(roll->scrollY, 826);
    EXPECT_EQ(roll->rowAtY(roll->noteAreaRect.y), 72);
    // Positions far above or below clamp to the first and last of the 132 rows, so callers get a
    // valid row for any y.
    EXPECT_EQ(roll->rowAtY(-10000), 131);
    EXPECT_EQ(roll->rowAtY(100000), 0);

    auto* fresh = make<QVPianoRoll>({0, 0, 0, 0});
    // The notes go in while the roll still has no size, because only the first positive layout
    // looks at them to choose the scroll position.
    fresh->document->addNote(note(60, 0, kStep), false);
    fresh->document->addNote(note(64, 0, kStep), false);
    fresh->setRect({0, 0, 1000, 600});
    // Row 62, midway between the two notes, ends up in the centre: (131 - 62) * 14 + 7 = 973 is
    // its middle, less half the view height, 429 / 2 = 214, gives 759.
    EXPECT_DOUBLE_EQ(fresh->scrollY, 759);

    // Far more doublings than needed, so the zoom must stop at its limit: 600 pixels per step when
    // zooming in and, below, 1000 bars across the 922 pixels when zooming out.
    for (int i = 0; i < 60; ++i) roll->zoomXAt(2, 500);
    EXPECT_DOUBLE_EQ(roll->zoomX * double(kStep), 600.0);
    for (int i = 0; i < 120; ++i) roll->zoomXAt(0.5, 500);
    EXPECT_NEAR(roll->zoomX, 922.0 / (1000.0 * double(kBar)), 1e-20);
    for (int i = 0; i < 60; ++i) roll->zoomYAt(2, 200);
    EXPECT_EQ(roll->rowHeight, 48);
    for (int i = 0; i < 60; ++i) roll->zoomYAt(0.5, 200);
    // Row height is held between 5 and 48 pixels. The repeated halving and doubling would leave
    // this range after a few turns without the limit.
    EXPECT_EQ(roll->rowHeight, 5);

    roll->quickZoom(1);
    EXPECT_EQ(roll->visibleSpan(), kBar);
}

// A row height of 14 becomes 14 * 1.5 = 21, so the old scroll offset would show other rows. The
// offset has to be scaled along with the rows for the top row to stay in place, and the time zoom
// grows by the same factor.
TEST_F(PianoRollTest, DpiChangeKeepsTheTopRow) {
    const int32_t top = roll->rowAtY(roll->noteAreaRect.y);
    const double zoom = roll->zoomX;
    roll->QVWidget::setScale(1.5f, true); // setScale of the roll itself sets the key
    EXPECT_EQ(roll->rowHeight, 21);
    EXPECT_DOUBLE_EQ(roll->zoomX, zoom * 1.5);
    EXPECT_EQ(roll->rowAtY(roll->noteAreaRect.y), top);
}

TEST_F(PianoRollTest, PlayPositionScrollsOnlyWhenItLeaves) {
    roll->playing = 1;
    // The position lies a beat inside bar 20, counted from zero, far right of the view. The view
    // jumps to the start of that bar and not to the position itself.
    roll->setPlayPosition(kBar * 20 + kBeat);
    EXPECT_DOUBLE_EQ(roll->scrollTime, double(kBar * 20));
    // Moving the view away by hand shows whether the next call scrolls. The position equals the
    // stored one, so the call must leave a view the user has moved alone.
    roll->scrollTime = 0;
    roll->setPlayPosition(kBar * 20 + kBeat);
    EXPECT_DOUBLE_EQ(roll->scrollTime, 0) << "the same position again does nothing";
}

TEST_F(PianoRollTest, SnappingModes) {
    EXPECT_EQ(roll->snapLength(8, 0), 0x0C000000);
    // Snap value 10 yields the same length as value 8, a full step.
    EXPECT_EQ(roll->snapLength(10, 0), 0x0C000000);
    EXPECT_EQ(roll->gridStep(0), 0x06000000) << "Line: 12 pixels at the first zoom";
    roll->snap = 2;
    const int64_t cell = roll->gridStep(0);
    EXPECT_EQ(roll->snapTime(cell * 5 - 1, false, false), cell * 4) << "Cell rounds down";
    // Snap 8 goes to the nearest step instead of rounding down: one unit short of step 5 gives
    // step 5, where the Cell mode above would give 4.
    roll->snap = 8;
    EXPECT_EQ(roll->snapTime(kStep * 5 - 1, false, false), kStep * 5);
    roll->snap = 3;
    EXPECT_EQ(roll->snapTime(12345, false, false), 12345);
    // Snap 15 pulls towards notes, and only within 8 pixels. At 24 pixels per step that tolerance
    // is about a third of a step, so tol / 2 after the note's start returns to the start.
    roll->snap = 15;
    add(60, kStep * 4, kStep);
    const int64_t tol = int64_t(8 / roll->zoomX);
    EXPECT_EQ(roll->snapTime(kStep * 4 + tol / 2, false, false), kStep * 4);
    // Twice the tolerance is 16 pixels past the note's start and 8 pixels short of its end. The
    // time must come back unchanged at that distance from both.
    EXPECT_EQ(roll->snapTime(kStep * 4 + tol * 2, false, false), kStep * 4 + tol * 2) << "beyond dp(8)";
    // Snap 16 pulls towards markers with the same pixel tolerance; here a time just before the
    // marker moves forward onto it.
    roll->snap = 16;
    seq::PianoRollMarker m;
    m.position = kBar;
    roll->document->addMarker(m);
    EXPECT_EQ(roll->snapTime(kBar - tol / 3, false, false), kBar);
}

TEST_F(PianoRollTest, ScaleInEffect) {
    roll->setScale(0, 0);
    roll->snapNotesToScale = 1;
    // In C major, pitch 66 lies exactly between 65 and 67, both in the scale. The tie goes
    // upwards.
    EXPECT_EQ(roll->scalePitch(66, 0), 67);
    int32_t root = -1;
    EXPECT_EQ(roll->scaleAt(0, &root), seq::scaleMask(0, 0));
    // Kind 5 is a key marker. From its position on, its key takes the place of the roll's own
    // scale; times before it, such as 0 below, are not touched by it.
    roll->addMarkerAt(kBar, 5, "", false);
    seq::PianoRollMarker m = roll->document->markers.back();
    m.keyRoot = 14; // out of range from outside
    m.keyScale = 3;
    roll->document->editMarker(0, m);
    EXPECT_EQ(roll->scaleAt(kBar * 2, &root), seq::scaleMask(2, 3));
    // 14 modulo 12 is 2, both in the returned root and in the mask. The stored marker may hold any
    // byte, so readers must reduce it themselves.
    EXPECT_EQ(root, 2) << "the root is taken modulo 12";
    roll->setScale(0, -1);
    // With no scale chosen, highlight mode 2 falls back to the detected key. The query is at time
    // 0, before the marker, so the marker cannot be the source of the answer.
    roll->scaleHighlightMode = 2;
    roll->detectedRoot = 5, roll->detectedScale = 1;
    EXPECT_EQ(roll->scaleAt(0, &root), seq::scaleMask(5, 1));
    // A scale index beyond the table must be stored as -1. Otherwise the 55 would later serve as
    // an index into the scale table.
    roll->setScale(3, 55);
    EXPECT_EQ(roll->scale, -1);
    roll->setScale(3, -7);
    EXPECT_EQ(roll->scale, -1) << "every value outside the table is none";
}

TEST_F(PianoRollTest, ShortcutLabelsAndMatching) {
    const struct {
        int32_t id;
        const char* label;
    } rows[] = {{4, "Ctrl+Shift+M"}, {29, "Shift+Alt+M"}, {15, "Del"}, {30, "Ctrl+Ins"},
                {113, "PgUp"},       {176, "Space"},      {156, ""},   {115, "Shift+1"}};
    for (const auto& r : rows) EXPECT_EQ(pianoroll::shortcutLabel(r.id), r.label) << r.id;
    EXPECT_TRUE(pianoroll::commandMatchesKey(97, key::kA, kModCtrl));
    // Modifiers must match exactly: an extra Shift makes it another shortcut, and a missing Ctrl
    // makes it the plain letter.
    EXPECT_FALSE(pianoroll::commandMatchesKey(97, key::kA, kModCtrl | kModShift));
    EXPECT_FALSE(pianoroll::commandMatchesKey(97, key::kA, 0));
}

TEST_F(PianoRollTest, RunCommandRefusesAndOwnerCodes) {
    EXPECT_FALSE(roll->runCommand(0));
    EXPECT_FALSE(roll->runCommand(180));
    // Command 10 exists but has nothing to work on. runCommand reports false for this just as for
    // an unknown id.
    EXPECT_FALSE(roll->runCommand(10)) << "nothing to redo";
    // The two arrays run in parallel: ids[i] must send codes[i]. The codes are not in step with
    // the ids, for example 35 sends 7, 61 sends 10 and 144 sends 9, so add new entries to both at
    // the same place.
    const int32_t ids[] = {1, 2, 3, 4, 5, 6, 7, 35, 61, 144, 151, 152, 153, 154, 155};
    const int32_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 9, 12, 13, 14, 15, 16};
    // With no onOwnerCommand set, nobody could carry these commands out, so they must show as
    // disabled.
    for (int32_t id : ids) EXPECT_FALSE(roll->isCommandEnabled(id)) << id;
    std::vector<int32_t> sent;
    roll->onOwnerCommand = [&](uint8_t code, int32_t, int32_t) {
        sent.push_back(code);
        return true;
    };
    // Control 100 is the document's first lane, added on the next line. Both are in place before
    // the loop, in which all the ids have to report success.
    roll->targetControl = 100;
    roll->document->lanes.emplace_back();
    for (int32_t id : ids) EXPECT_TRUE(roll->runCommand(id)) << id;
    EXPECT_EQ(sent, std::vector<int32_t>(std::begin(codes), std::end(codes)));
    std::vector<int32_t> transport;
    roll->onTransport = [&](uint8_t c) { transport.push_back(c); };
    roll->runCommand(176);
    roll->runCommand(177);
    // Command 176 on a stopped roll asks for play, code 1, and 177 sends code 0. The roll only
    // asks; starting and stopping is left to the callback.
    EXPECT_EQ(transport, (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(roll->runCommand(42));
    EXPECT_EQ(roll->toolPanelKind(), 0) << "a panel command opens its panel";
}

TEST_F(PianoRollTest, UndoToggleAndAlternateMode) {
    add(60, 0, kStep);
    roll->document->selectAll();
    // Command 20 raises the selected notes by one pitch. Two runs make two undo steps, 60 to 61 to
    // 62, which lets the test tell a redo from a second undo.
    roll->runCommand(20);
    roll->runCommand(20);
    auto pitch = [&] { return int32_t(roll->document->notes[0].pitch); };
    EXPECT_EQ(pitch(), 62);
    // Letter keys are numbered in sequence from kA, so kA + 25 is Z.
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(pitch(), 61);
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(pitch(), 62) << "the second Ctrl+Z redoes";
    tap(key::kA + 25, kModCtrl);
    // Select all changes no pitch and adds no undo step, but as a command of its own it ends the
    // undo and redo pairing. The next Ctrl+Z therefore goes from 61 on to 60.
    roll->runCommand(97);
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(pitch(), 60) << "another command in between: undo again";
    roll->runCommand(9 + 1); // redo
    roll->runCommand(10);
    // The two redos above brought the pitch back to 62. With this flag each Ctrl+Z undoes, so two
    // presses reach 60; with the pairing they would end at 62 again.
    roll->alternateUndo = 1;
    tap(key::kA + 25, kModCtrl);
    tap(key::kA + 25, kModCtrl);
    EXPECT_EQ(pitch(), 60);
}

TEST_F(PianoRollTest, EditAndSelectCommands) {
    add(60, 0, kStep);
    add(62, kStep, kStep);
    roll->document->lanes.emplace_back();
    roll->document->lanes[0].points.push_back({0, 0.5f});
    // With nothing selected, command 15 deletes the whole content, lane points included, in a
    // single undo step.
    roll->runCommand(15);
    EXPECT_TRUE(roll->document->notes.empty());
    EXPECT_TRUE(roll->document->lanes[0].points.empty());
    EXPECT_STREQ(roll->document->undoStack.back().name, "Delete all");

    add(60, 0, kStep * 3);
    // Snap 3 means no snapping, so there is no grid length to fall back on. Command 24 then leaves
    // the length at 0, and the rest of the roll must cope with notes of zero length.
    roll->snap = 3;
    roll->runCommand(24);
    EXPECT_EQ(roll->document->notes[0].length, 0);

    for (int i = 0; i < 5; ++i) add(60 + i, kBar + i * kStep, kStep);
    roll->runCommand(97);
    EXPECT_EQ(roll->document->timeSelectionStart, 0);
    EXPECT_EQ(roll->document->timeSelectionEnd, roll->document->patternLength());
    // The seed is fixed, so the pick can be computed here with the same generator step.
    roll->randomState = 1;
    roll->runCommand(98);
    const uint32_t state = 1u * 1664525u + 1013904223u;
    // The state becomes 1015568748; dividing by 256 drops the low 8 bits and gives 3967065, and
    // modulo 6 notes that is index 3. The 6 are the note of length 0 and the five added after it.
    const size_t pick = (state / 256) % roll->document->notes.size();
    // The random pick replaces the earlier selection of all notes instead of adding to it.
    EXPECT_EQ(roll->document->selectedCount, 1);
    EXPECT_TRUE(roll->document->notes[pick].selected());
}

TEST_F(PianoRollTest, MarkerCommandsAndStamp) {
    // Three selected bars give one marker per bar, named from 1 on, so the last is "Bar 3" and
    // there is none at the end of the selection.
    roll->document->setTimeSelection(0, kBar * 3);
    roll->runCommand(123);
    ASSERT_EQ(roll->document->markers.size(), 3u);
    EXPECT_STREQ(roll->document->markers[0].name, "Bar 1");
    EXPECT_STREQ(roll->document->markers[2].name, "Bar 3");
    // At one marker per bar this would ask for 2000. The command stops at its limit, so a huge
    // selection cannot flood the document.
    roll->document->setTimeSelection(0, kBar * 2000);
    roll->runCommand(129);
    roll->runCommand(123);
    EXPECT_EQ(roll->document->markers.size(), 512u) << "at most 512 steps";

    roll->runCommand(161);
    EXPECT_EQ(roll->tool, 3);
    // A menu id is the base in the top byte, a group in the next byte and a value in the low 16
    // bits. Here group 5 picks a chord stamp and the value 2 is its index.
    EXPECT_TRUE(roll->handleMenuItem(pianoroll::kMenuIdBase | (5u << 16) | 2u));
    EXPECT_EQ(roll->stamp, 2);
    EXPECT_EQ(roll->tool, 0) << "a stamp with the Delete tool switches to Draw";
    EXPECT_FALSE(roll->isCommandChecked(94));
    roll->setCurrentChannel(0, true);
    EXPECT_TRUE(roll->handleMenuItem(pianoroll::kMenuIdBase | (7u << 16) | 0xFFFFu));
    // A foreign top byte and a group the roll does not handle both return false. That tells the
    // caller that the id was not consumed, so it can be offered elsewhere.
    EXPECT_FALSE(roll->handleMenuItem(0x5B000000u));
    EXPECT_FALSE(roll->handleMenuItem(pianoroll::kMenuIdBase | (14u << 16)));
}

TEST_F(PianoRollTest, MarkerKeyItemsIgnoreOutOfRange) {
    roll->addMarkerAt(0, 0, "x", false);
    roll->contextMarker = 0;
    // Group 12 sets the root of the marker under contextMarker and group 13 its scale. Roots end
    // at 11, so 40 must be dropped, as must scale 300, before either turns a plain marker into a
    // key marker.
    roll->handleMenuItem(pianoroll::kMenuIdBase | (12u << 16) | 40u);
    roll->handleMenuItem(pianoroll::kMenuIdBase | (13u << 16) | 300u);
    EXPECT_EQ(roll->document->markers[0].kind, 0) << "out-of-range values change nothing";
    // A valid root turns the marker into kind 5 and, as no scale was chosen yet, gives it scale 0.
    roll->handleMenuItem(pianoroll::kMenuIdBase | (12u << 16) | 7u);
    EXPECT_EQ(roll->document->markers[0].kind, 5);
    EXPECT_EQ(roll->document->markers[0].keyRoot, 7);
    EXPECT_EQ(roll->document->markers[0].keyScale, 0);
}

TEST_F(PianoRollTest, MenusTextsIdsAndOrder) {
    roll->openContextMenu(0, {100, 100});
    EXPECT_EQ(texts(lastRoot()), (std::vector<std::string>{"File",
                                                           "Edit",
                                                           "Tools",
                                                           "Stamp",
                                                           "View",
                                                           "Snap",
                                                           "Select",
                                                           "Group",
                                                           "Zoom",
                                                           "Time markers",
                                                           "Target channel",
                                                           "Target control",
                                                           "-",
                                                           "Auto locate channel",
                                                           "Auto smoothing",
                                                           "Preview notes during playback",
                                                           "Monophonic painting",
                                                           "Click-and-hold functions",
                                                           "Alternate undo mode",
                                                           "Center",
                                                           "Zoom to fit",
                                                           "Detached"}));
    closeMenus();
    roll->openContextMenu(2, {100, 100});
    MenuItemSource& snap = lastRoot();
    // Position in the menu and value in the id are different things: the item at place 17 carries
    // the value 14, which is 0x0E in group 1. Reordering the menu must not change the ids.
    const MenuItem* bar = snap.itemOf(snap.childAt(17, snap.rootIndex()));
    EXPECT_EQ(std::string(bar->text.sv()), "Bar");
    EXPECT_EQ(bar->id.value, 0x5A01000Eu);
    closeMenus();
    roll->openContextMenu(4, {100, 100});
    MenuItemSource& scales = lastRoot();
    MenuItem* scaleMenu = scales.itemOf(scales.childAt(5, scales.rootIndex()));
    ASSERT_NE(scaleMenu->submenu, nullptr);
    MenuItemSource& scaleList = *scaleMenu->submenu;
    // 0xFFFF in the low 16 bits stands for "none", here in group 4, the scales. Index 0 is a real
    // scale and could not serve for it.
    EXPECT_EQ(scaleList.itemOf(scaleList.childAt(0, scaleList.rootIndex()))->id.value, 0x5A04FFFFu);
    closeMenus();
    roll->openContextMenu(0, {100, 100});
    MenuItemSource& top = lastRoot();
    // The path follows the list of texts checked above: child 4 of the main menu is "View", its
    // first item opens the grid menu, and the fourth item there holds the bar choices.
    MenuItemSource& view = *top.itemOf(top.childAt(4, top.rootIndex()))->submenu;
    MenuItemSource& grid = *view.itemOf(view.childAt(0, view.rootIndex()))->submenu;
    EXPECT_EQ(texts(*grid.itemOf(grid.childAt(3, grid.rootIndex()))->submenu),
              (std::vector<std::string>{"None", "Bar", "2 bars", "4 bars", "8 bars", "16 bars"}));
    closeMenus();
    roll->openContextMenu(7, {100, 100});
    EXPECT_EQ(texts(lastRoot()).front(), "Color 1  (MIDI channel 1)");
    EXPECT_EQ(texts(lastRoot()).back(), "Color 16  (MIDI channel 16)");
    closeMenus();
    roll->openContextMenu(8, {100, 100});
    // The roll has no channels here. The menu shows one placeholder line rather than an empty
    // window.
    EXPECT_EQ(texts(lastRoot()), std::vector<std::string>{"(no channels)"});
    closeMenus();
    roll->openContextMenu(3, {100, 100});
    MenuItemSource& len = lastRoot();
    EXPECT_TRUE(len.itemOf(len.childAt(3, len.rootIndex()))->flags & 4) << "Step is the default length";
    closeMenus();
    roll->contextKey = 60;
    roll->openContextMenu(12, {100, 100});
    // The octave in a name is the pitch divided by 12, so pitch 60 is C5.
    EXPECT_EQ(texts(lastRoot()).front(), "Rename C5...");
    closeMenus();
    roll->openContextMenu(14, {100, 100});
    const std::vector<std::string> tools = texts(lastRoot());
    EXPECT_EQ(tools[0], "Draw");
    // Ten tool entries, places 0 to 9, come first; after a separator the items of the main menu
    // follow in the same menu.
    EXPECT_EQ(tools[10], "-");
    EXPECT_EQ(tools[11], "File");
    closeMenus();
}

TEST_F(PianoRollTest, MenuSourcesOutliveTheirWindow) {
    int32_t answered = 0;
    roll->openContextMenu(0, {100, 100});
    QVWidget* first = topMenu();
    ASSERT_NE(first, nullptr);
    // Returning true tells the roll that the owner showed the menu. The roll still builds and
    // counts it, but opens no window, so the first window stays on top.
    roll->onContextMenu = [&](uint8_t, WidgetPoint) { return ++answered, true; };
    roll->openContextMenu(1, {10, 10});
    roll->openContextMenu(2, {10, 10});
    roll->openContextMenu(3, {10, 10});
    EXPECT_EQ(answered, 3);
    EXPECT_EQ(roll->menuCount, 4);
    // The open window still reads from its sources. Dropping the oldest entries by count alone,
    // without asking whether their window is open, would leave it pointing at freed items.
    EXPECT_GT(roll->menus.front().sources.size(), 0u) << "kept while its window is open";
    EXPECT_EQ(topMenu(), first);
    closeMenus();
    // The callback is still set, so this fifth menu has no window either. Opening a menu is the
    // moment at which the roll drops entries it no longer needs.
    roll->openContextMenu(4, {10, 10});
    EXPECT_EQ(roll->menus.size(), 2u) << "closed and two newer: freed";
}

TEST_F(PianoRollTest, DestroyedWithAMenuOpen) {
    roll->openContextMenu(0, {100, 100});
    ASSERT_NE(topMenu(), nullptr);
    delete roll;
    // Cleared so that the fixture's member does not dangle after the delete. The menu must be gone
    // at once, with no timer or frame run in between.
    roll = nullptr;
    EXPECT_EQ(topMenu(), nullptr) << "its menus close with it, before their sources go";
}

TEST_F(PianoRollTest, WheelOverTheChannelField) {
    roll->channels.resize(4);
    // Only channel 3 has notes, so a plain wheel step has to jump over the empty ones. With Ctrl
    // the wheel stops at the next neighbour, here the empty channel 2.
    roll->channels[3].hasNotes = 1;
    std::vector<int32_t> picked;
    roll->onChannelSelected = [&](int32_t i) { picked.push_back(i); };
    const jx::Rect f = roll->channelFieldRect;
    wheel(f.x + 5, f.y + 5, 1);
    EXPECT_EQ(roll->currentChannel, 3) << "to the next channel with notes";
    wheel(f.x + 5, f.y + 5, -1, kModCtrl);
    EXPECT_EQ(roll->currentChannel, 2) << "with Ctrl any channel";
    EXPECT_EQ(picked, (std::vector<int32_t>{3, 2}));
}

TEST_F(PianoRollTest, KeysThroughTheCore) {
    add(60, 0, kStep);
    add(64, kStep, kStep);
    tap(key::kA + ('P' - 'A'));
    EXPECT_EQ(roll->tool, 0);
    tap(key::kA + ('E' - 'A'));
    EXPECT_EQ(roll->tool, 7);
    tap(key::kA, kModCtrl);
    EXPECT_EQ(roll->document->selectedCount, 2);
    // Esc drops the note selection and the time selection that select all made along with it. The
    // stamp is armed afterwards, so the second Esc has only that to clear.
    tap(key::kEsc);
    EXPECT_EQ(roll->document->selectedCount, 0);
    EXPECT_FALSE(roll->document->hasTimeSelection());
    roll->stamp = 3;
    tap(key::kEsc);
    EXPECT_EQ(roll->stamp, -1);
    roll->document->selectAll();
    // One pixel in time units, rounded up so that the move is at least one unit. Right, right and
    // left add up to one pixel, and going right first keeps the first note away from time 0, where
    // it could not move further left.
    const int64_t p = 1 + int64_t(1 / roll->zoomX);
    tap(key::kRight, kModAlt);
    tap(key::kRight, kModAlt);
    tap(key::kLeft, kModAlt);
    EXPECT_EQ(roll->document->notes[0].start, p);
    const double y = roll->scrollY;
    tap(key::kDown);
    // 28 pixels are two rows of 14.
    EXPECT_DOUBLE_EQ(roll->scrollY, y + 28);
    tap(key::kRight);
    // Without Alt the arrow scrolls and leaves the notes alone: four grid steps, each 12 pixels at
    // this zoom.
    EXPECT_DOUBLE_EQ(roll->scrollTime, 4.0 * 0x06000000);
    roll->channels.resize(3);
    roll->channels[2].hasNotes = 1;
    tap(key::kA + ('K' - 'A'), kModShift);
    EXPECT_EQ(roll->currentChannel, 1);
    tap(key::kA + ('H' - 'A'), kModShift);
    EXPECT_EQ(roll->currentChannel, 2);
    // clickedTime is the time last clicked, with -1 for none. Scrolling with the arrows keeps it,
    // while a command key or Enter makes it stale.
    roll->clickedTime = 5;
    tap(key::kUp);
    EXPECT_EQ(roll->clickedTime, 5) << "arrows keep it";
    tap(key::kA + ('Q' - 'A'));
    EXPECT_EQ(roll->clickedTime, -1);
    const int before = changes;
    tap(key::kDel, kModCtrl);
    EXPECT_EQ(changes, before) << "a disabled command's key is consumed";
    // Enter clears it with any of these modifiers, whether or not the combination belongs to a
    // command.
    for (const int32_t modifiers : {0, int32_t(kModShift), int32_t(kModCtrl)}) {
        roll->clickedTime = 5;
        tap(key::kEnter, modifiers);
        EXPECT_EQ(roll->clickedTime, -1) << "Enter too, modifiers " << modifiers;
    }
}

TEST_F(PianoRollTest, ShortcutEvents) {
    add(60, 0, kStep);
    const struct {
        const char* name;
        bool selects;
    } rows[] = {{"selectall", true}};
    for (const auto& r : rows) {
        WidgetEvent e(kEventShortcut);
        e.target = roll;
        // A shortcut event names its action by the QVID of a word, not by the roll's command
        // number.
        e.refId = QVID(r.name).value;
        EXPECT_TRUE(roll->onEvent(e));
        EXPECT_EQ(roll->document->selectedCount > 0, r.selects);
    }
    for (const char* name : {"copy", "cut", "paste", "undo", "redo"}) {
        WidgetEvent e(kEventShortcut);
        e.target = roll;
        e.refId = QVID(name).value;
        // These names are accepted whether or not there is something to undo or paste. Only a name
        // the roll does not know, like "find" below, returns false.
        EXPECT_TRUE(roll->onEvent(e)) << name;
    }
    WidgetEvent other(kEventShortcut);
    other.target = roll;
    other.refId = QVID("find").value;
    EXPECT_FALSE(roll->onEvent(other));
}

TEST_F(PianoRollTest, RenameKeyLabel) {
    roll->contextKey = 60;
    EXPECT_TRUE(roll->runCommand(81));
    ASSERT_NE(roll->renameField, nullptr);
    QVEditField* field = roll->renameField;
    // The field is 20 pixels high on a row of 14, so it starts 3 pixels above the row. Row 60 is
    // the 71st below the top one: 70 + 994 - 826 - 3 = 235.
    EXPECT_EQ(field->getRect(), (jx::Rect{0, 70 + 14 * 71 - 826 - 3, 140, 20}));
    EXPECT_EQ(QVWidget::getFocusedWidget(), field);
    field->setText(jx::ImmutableString("a label far longer than twenty-three bytes"));
    WidgetEvent enter(kEventKeyDown);
    enter.target = field;
    enter.key = key::kEnter;
    EXPECT_TRUE(roll->onEvent(enter));
    // The table grows from empty to one entry per row when the first label is stored, so code
    // reading it must allow for both sizes.
    ASSERT_EQ(roll->keyLabels.size(), 132u);
    // A label holds at most 23 bytes, and the cut text is exactly that long.
    EXPECT_EQ(roll->keyLabels[60], "a label far longer than");
    EXPECT_EQ(roll->renameField, nullptr);
    EXPECT_EQ(QVWidget::getFocusedWidget(), nullptr);
    // The closed field is only parked in retiredWidgets and freed at the next platform frame. It
    // is the target of the Enter event still being handled, so deleting it at once would pull it
    // away from under its own event.
    EXPECT_EQ(roll->retiredWidgets.size(), 1u);
    ctx().platformFrame.emit();
    EXPECT_TRUE(roll->retiredWidgets.empty());

    auto* bare = make<QVPianoRoll>({0, 0, 500, 400});
    bare->contextKey = 10;
    bare->runCommand(81);
    bare->renameField->setText(jx::ImmutableString(""));
    bare->closeRenameField(true);
    // An empty name on a roll without labels stores nothing, so the table is not created for it.
    EXPECT_TRUE(bare->keyLabels.empty());
    bare->contextKey = 10;
    bare->runCommand(81);
    bare->renameField->setText(jx::ImmutableString("gone"));
    WidgetEvent esc(kEventKeyDown);
    esc.target = bare->renameField;
    // The text differs from the old label, so a commit by mistake would show in the table.
    esc.key = key::kEsc;
    bare->onEvent(esc);
    EXPECT_TRUE(bare->keyLabels.empty()) << "Esc cancels";

    // Labels are cut at a character boundary: 22 bytes and a 2-byte character.
    roll->contextKey = 61;
    roll->runCommand(81);
    // In a C++ literal a hex escape takes in as many hex digits as follow. The x ends the second
    // escape; a letter from a to f in its place would become part of it. With a limit of 23 bytes
    // a plain cut would keep \xC3 and lose \xA9.
    roll->renameField->setText(jx::ImmutableString("0123456789012345678901\xC3\xA9x"));
    roll->closeRenameField(true);
    EXPECT_EQ(roll->keyLabels[61], "0123456789012345678901");
}

TEST_F(PianoRollTest, RenameMarker) {
    // The last argument opens the rename field on the new marker at once; the returned index finds
    // it again in the document.
    const int32_t m = roll->addMarkerAt(kBar, 0, "Verse", true);
    ASSERT_NE(roll->renameField, nullptr);
    roll->renameField->setText(jx::ImmutableString(std::string(60, 'n')));
    roll->closeRenameField(true);
    // Marker names are cut at 41 bytes, longer than the 23 of key labels.
    EXPECT_EQ(std::string(roll->document->markers[size_t(m)].name), std::string(41, 'n'));
}

TEST_F(PianoRollTest, WheelZoomScrollAndNotes) {
    const double zoom = roll->zoomX;
    const int32_t x = 400;
    const int64_t under = roll->timeAtX(x);
    wheel(x, 200, -1, kModCtrl);
    EXPECT_DOUBLE_EQ(roll->zoomX, zoom * 1.25);
    // The time under the pointer has to stay under it while zooming. One pixel of slack, 1 /
    // zoomX, allows for the rounding of positions to whole units.
    EXPECT_NEAR(double(roll->timeAtX(x)), double(under), 1 / roll->zoomX + 1);
    wheel(x, 200, 1, kModCtrl);
    EXPECT_NEAR(roll->zoomX, zoom, 1e-18);
    const double y = roll->scrollY;
    wheel(x, 200, 1);
    // One wheel step is three rows of 14 pixels.
    EXPECT_DOUBLE_EQ(roll->scrollY, y + 42);
    wheel(x, 200, 1, kModShift);
    EXPECT_GT(roll->scrollTime, 0);
    const int32_t h = roll->rowHeight;
    // The document has no notes yet, so Alt and the wheel change the row height: 14 * 1.15 = 16.1,
    // rounded to 16. Over a note the same wheel edits the note, as checked below.
    wheel(x, 200, -1, kModAlt);
    EXPECT_EQ(roll->rowHeight, int32_t(std::lround(h * 1.15)));

    roll->document->lanes.resize(2);
    wheel(10, 520, 1);
    EXPECT_EQ(roll->targetControl, 2);
    roll->targetControl = 6;
    wheel(10, 520, 1);
    // The built-in controls end at 6. The document's own lanes follow from 100 on, so the wheel
    // has to jump over the unused numbers in between.
    EXPECT_EQ(roll->targetControl, 100);

    // The wheel events above have scrolled and scaled the view. These lines restore the row layout
    // the next position is computed from.
    roll->targetControl = 1;
    roll->scrollTime = 0;
    roll->rowHeight = 14;
    roll->scrollY = 826;
    add(72, 0, kStep * 4);
    // One step into the four-step note and halfway down the top row, which at this scroll offset
    // is pitch 72, well clear of the note's edges.
    const int32_t nx = 64 + 24, ny = 70 + 7;
    wheel(nx, ny, -1, kModAlt);
    EXPECT_EQ(roll->document->notes[0].velocity, 102 + 4);
    EXPECT_STREQ(roll->document->undoStack.back().name, "Note velocity");
    wheel(nx, ny, -1, kModAlt | kModShift);
    // Adding Shift moves the note in time by one snap length instead of changing its velocity.
    // Both leave an undo step with a name of its own.
    EXPECT_EQ(roll->document->notes[0].start, roll->snapLengthOrDefault(0));
    EXPECT_STREQ(roll->document->undoStack.back().name, "Shift");
}

TEST_F(PianoRollTest, ContextMenuEventsByArea) {
    // Each point is picked from the layout at 1000 by 600; this one is on the keyboard. The row is
    // stored in contextKey, which the rename command reads later.
    contextAt(10, 300);
    EXPECT_EQ(roll->openMenuKind, 12);
    EXPECT_EQ(roll->contextKey, roll->rowAtY(300));
    closeMenus();
    contextAt(300, 60);
    EXPECT_EQ(roll->openMenuKind, 11);
    EXPECT_GE(roll->clickedTime, 0);
    closeMenus();
    roll->addMarkerAt(roll->timeAtX(300), 0, "M", false);
    // The marker stands at x 300 and its flag reaches down to y 55. This point is on the flag,
    // while the earlier one at y 60 was below it and opened the ruler's menu instead.
    contextAt(302, 45);
    EXPECT_EQ(roll->openMenuKind, 10);
    EXPECT_EQ(roll->contextMarker, 0);
    closeMenus();
    contextAt(10, 30);
    EXPECT_EQ(roll->openMenuKind, 7);
    closeMenus();
    contextAt(10, 530);
    EXPECT_EQ(roll->openMenuKind, 9);
    closeMenus();
    const int32_t count = roll->menuCount;
    // The separator covers y 499 to 503. A right click there toggles the lane panel and opens no
    // menu, so the count taken before must still hold after both clicks.
    contextAt(500, 501);
    EXPECT_EQ(roll->lanePanelOpen, 0) << "the separator flips";
    contextAt(500, 300);
    EXPECT_EQ(roll->menuCount, count) << "the note area keeps the right button";
}

TEST_F(PianoRollTest, TooltipsAndStatus) {
    const struct {
        int32_t button;
        const char* text;
    } rows[] = {{0, "Piano roll menu"},
                {1, "Tools (right-click: chord progression, middle-click: riff machine)"},
                {2, "Snap to grid (right-click: default note length)"},
                {3, "Snap to scale"},
                {5, "Undo / redo last edit"},
                {4, "Chord stamp"},
                {6, "Draw"},
                {18, "Ghost channel panel"}};
    for (const auto& r : rows) {
        // The roll takes the text from hoverButton alone, so the test sets it directly; the
        // numbers are places in toolbarButtons.
        roll->hoverButton = r.button;
        jx::ImmutableString t;
        EXPECT_EQ(roll->getTooltipText(t), r.text != nullptr) << r.button;
        if (r.text) {
            EXPECT_EQ(std::string(t.sv()), r.text);
        }
    }
    // While a drag is going on, the hovered button has no tooltip, though hoverButton is still
    // set.
    roll->dragMode = pianoroll::kDragPan;
    jx::ImmutableString none;
    EXPECT_FALSE(roll->getTooltipText(none));
    roll->dragMode = 0;

    add(60, 0, kStep);
    roll->showNoteInfo(0);
    roll->showNoteInfo(0);
    // Pitch 60 reads C5 and time 0 reads 1:01, as positions are shown counting from one. The
    // second call gives the same text and must not reach the owner again.
    EXPECT_EQ(statuses, std::vector<std::string>{"C5  1:01  vel 79%  color 1"}) << "only on change";
    roll->showStatus(std::string(200, 'x').c_str());
    // The status text is cut at 95 characters, however long the given one is.
    EXPECT_EQ(std::string(roll->statusText).size(), 95u);
}

TEST_F(PianoRollTest, PreviewPairsAndFocusLoss) {
    std::vector<std::pair<uint32_t, bool>> calls;
    roll->onNotePreview = [&](uint32_t p, uint32_t, uint32_t, bool on) { calls.push_back({p, on}); };
    roll->previewNote(60, 100, 0, false);
    roll->previewNote(60, 100, 0, false);
    roll->previewNote(62, 100, 0, false);
    roll->onFocusChanged(false, 0);
    // One key sounds at a time. The repeated 60 is swallowed, 62 first switches 60 off, and losing
    // the focus switches 62 off. Each on has its off, so no note is left hanging in the
    // synthesizer.
    EXPECT_EQ(calls,
              (std::vector<std::pair<uint32_t, bool>>{{60, true}, {60, false}, {62, true}, {62, false}}));
    EXPECT_EQ(roll->soundingKey, -1);
}

TEST_F(PianoRollTest, ChangedOncePerCommandNotDuringAnEdit) {
    add(60, 0, kStep);
    // Adding the note has marked the document as modified. Resetting the flag keeps that change
    // out of the count.
    roll->document->modified = false;
    roll->runCommand(97);
    roll->runCommand(20);
    // Select all leaves the document unmodified and sends no notice; only the pitch change counts.
    EXPECT_EQ(changes, 1);
    roll->document->beginContinuousEdit("x");
    roll->runCommand(20);
    // During a continuous edit the command still changes the notes, but the notice waits. After
    // the commit one call to notifyIfChanged reports it.
    EXPECT_EQ(changes, 1);
    roll->document->commitContinuousEdit();
    roll->notifyIfChanged();
    EXPECT_EQ(changes, 2);
}

TEST_F(PianoRollTest, HitHelpers) {
    add(72, 0, kStep * 2);
    add(72, kStep * 4, kStep);
    EXPECT_EQ(roll->noteUnderPointer(64 + 10, 70 + 5), 0);
    EXPECT_EQ(roll->noteUnderPointer(10, 75), -1) << "outside the note area";
    // The first note is two steps or 48 pixels wide, so offset 47 is its last pixel. The same
    // distance at the left end counts as body until allowResizeFromLeft is set.
    EXPECT_EQ(roll->noteHitPart(0, 64 + 47), pianoroll::kHitEndEdge);
    EXPECT_EQ(roll->noteHitPart(0, 64 + 2), pianoroll::kHitBody);
    roll->allowResizeFromLeft = 1;
    EXPECT_EQ(roll->noteHitPart(0, 64 + 2), pianoroll::kHitStartEdge);
    jx::Rect handle;
    roll->document->setNoteSelected(0, true);
    EXPECT_FALSE(roll->stretchHandleRect(handle)) << "one selected note has none";
    roll->document->selectAll();
    ASSERT_TRUE(roll->stretchHandleRect(handle));
    // The handle sits 2 pixels after the last selected end, five steps * 24 = 120 pixels, and is
    // 16 high, centred on the row whose middle is at 70 + 7.
    EXPECT_EQ(handle, (jx::Rect{64 + 120 + 2, 70 + 7 - 8, 7, 16}));
}

// ---- painting ----

class PianoRollPaintTest : public PianoRollTest {
protected:
    // Clears the recorder first, so that the checks see one paint only. Painting also refills
    // roll->palette and noteColors from the two colours given; read them after this call.
    void paintWith(uint32_t text, uint32_t background) {
        rec.list.clear();
        PaintProps props;
        props.textColor = text;
        props.secondColor = background;
        roll->onPaint(rec.list, props);
    }
    // Compares floats exactly. That works for edges on whole or half pixels, which these
    // rectangles have; for a computed position use a tolerance instead.
    bool hasRect(float x, float y, float w, float h, uint32_t colour) const {
        for (const RectCommand& r : rec.rects())
            if (r.x == x && r.y == y && r.w == w && r.h == h && r.colour == colour) return true;
        return false;
    }
    size_t countColour(uint32_t colour) const { return fillsOf(colour).size(); }
};

TEST(PianoRollPalette, NoteColoursByBackground) {
    EXPECT_EQ(pianoroll::generatedNoteColor(0, 0xFF000000u), 0xFF6FCC7Fu);
    EXPECT_EQ(pianoroll::generatedNoteColor(0, 0xFFFFFFFFu), 0xFF42BC56u);
    // 255 * 0.09 is 22.95, and the fraction is dropped: 22 is 0x16. Rounding instead would give
    // 0x17 and change the background checked in the next test.
    EXPECT_EQ(pianoroll::mixColor(0xFF000000u, 0xFFFFFFFFu, 0.09), 0xFF161616u);
}

TEST_F(PianoRollPaintTest, PaletteAndRows) {
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const pianoroll::Palette& p = roll->palette;
    EXPECT_EQ(p.noteAreaBackground, 0xFF161616u);
    EXPECT_EQ(p.keyHighlightColor, 0xFF6F87E7u);
    EXPECT_EQ(roll->noteColors[0], 0xFF6FCC7Fu);
    // Copied before the next paint: p refers to roll->palette itself, which that paint overwrites.
    const uint32_t bar = p.barLineColor, step = p.stepLineColor;
    roll->runCommand(65);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // On a black background with white text the low byte is enough to compare how bright two lines
    // are.
    EXPECT_LT(roll->palette.barLineColor & 0xFF, bar & 0xFF) << "inverted: faint bar lines";
    EXPECT_GT(roll->palette.stepLineColor & 0xFF, step & 0xFF);

    roll->noteGridHighlights = 0;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(countColour(roll->palette.darkRowColor), 0u) << "no scale, no highlights: no shading";
    roll->scaleHighlightMode = 1;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_GT(countColour(roll->palette.darkRowColor), 0u);
}

TEST_F(PianoRollPaintTest, NotesLabelsAndSeparator) {
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(countColour(roll->palette.iconColor) >= 7, true);
    size_t dots = 0;
    // The grip is made of 2 by 2 dots in the separator, which starts at 499. The exact y keeps
    // other small rectangles in the icon colour out of the count.
    for (const RectCommand& r : rec.rects())
        if (r.w == 2 && r.h == 2 && r.y == 499 + 2 - 1 && r.colour == roll->palette.iconColor) ++dots;
    EXPECT_EQ(dots, 7u);

    // Rounded notes are drawn as paths and would not appear among the rectangles.
    roll->roundedNotes = 0;
    add(72, 0, kStep);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // A step is 24 pixels wide, and a note is one pixel lower than its row of 14.
    EXPECT_TRUE(hasRect(64, 70, 24, 13, roll->palette.noteOutlineColor)) << "a step at pitch 72";
    // Set directly, past the zoom limits: a step is now a tiny fraction of a pixel wide, so only
    // the minimum width can make it visible.
    roll->zoomX = 1e-12;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    bool three = false;
    for (const RectCommand& r : rec.rects())
        if (r.y == 70 && r.w == 3 && r.h == 13) three = true;
    EXPECT_TRUE(three) << "a tiny note is still 3 pixels wide";
}

TEST_F(PianoRollPaintTest, MarkerTextsAsMended) {
    seq::PianoRollMarker m;
    const struct {
        uint8_t kind;
        int16_t scale;
        uint8_t root;
        const char* text;
    } rows[] = {{1, 0, 0, "Pattern length"},
                {3, 0, 0, "Start recording"},
                {4, 0, 0, "Stop recording"},
                {5, 0, 0, "C Major (Ionian)"},
                {5, -1, 0, "C"},
                {5, 200, 12, "C"}};
    for (const auto& r : rows) {
        // The last two rows hold a scale outside the table. The text then names the root only, and
        // root 12 wraps round to C.
        m.kind = r.kind, m.keyScale = r.scale, m.keyRoot = r.root;
        EXPECT_EQ(roll->markerText(m), r.text);
    }
    m.kind = 2, m.numerator = 3, m.denominator = 4;
    EXPECT_EQ(roll->markerText(m), "3/4");
}

TEST_F(PianoRollPaintTest, KeyboardLabelsAndPreviewedKey) {
    // Rows 72 (top) down to 42 are in view; C rows carry labels by default.
    auto labelRuns = [&] {
        size_t n = 0;
        for (const PaintedRun& r : rec.paintedRuns())
            if (r.x < 64 && r.y > 70 && r.y < 499) ++n;
        return n;
    };
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const size_t roots = labelRuns();
    EXPECT_EQ(roots, 3u) << "C5 (60), C4 (48) and C6 (72)";
    roll->runCommand(86);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_GT(labelRuns(), 25u) << "List labels every row";
    roll->runCommand(82);
    roll->runCommand(89);
    roll->runCommand(92);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const size_t white = labelRuns();
    roll->keyLabels.assign(132, std::string());
    // 61 is a black key, which has no label of its own in this mode. The table was filled by hand
    // with empty strings, and those must not hide the default labels of the other rows.
    roll->keyLabels[61] = "Snare";
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(labelRuns(), white + 1) << "a custom label shows on a black row";

    roll->previewNote(60, 100, 0, true);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // The sounding key is overlaid in the highlight colour with its alpha replaced by 0x90, across
    // the full width of the keyboard.
    const uint32_t lit = (roll->palette.keyHighlightColor & 0x00FFFFFFu) | 0x90000000u;
    EXPECT_TRUE(hasRect(0, float(roll->yOfRow(60)), 64, 14, lit));
}

TEST_F(PianoRollPaintTest, RootNoteLabelsAreTheScalesRootOrTheCRows) {
    // Rows 72 (top) down to 42 are in view.
    auto labelledRows = [&] {
        std::vector<int32_t> rows;
        for (const PaintedRun& r : rec.paintedRuns())
            if (r.x < 64 && r.y > 70 && r.y < 499) rows.push_back(roll->rowAtY(int32_t(r.y)));
        // Sorted because only the set of rows matters here, not the order in which they were
        // painted.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    roll->keyLabelMode = 2;
    // The root keeps its value while no scale is chosen, so it must not be used on its own.
    roll->scaleRoot = 2; // D, but no scale is chosen
    roll->scale = -1;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(labelledRows(), (std::vector<int32_t>{48, 60, 72})) << "the C rows";
    roll->scale = 0;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(labelledRows(), (std::vector<int32_t>{50, 62})) << "the D rows";
}

TEST_F(PianoRollPaintTest, ALaneIsCentredByItsFlagAfterTheName) {
    roll->document->lanes.resize(1);
    roll->targetControl = 100;
    // The drawing range of the lane runs from 4 pixels below its top to 3 above its bottom: R is
    // 597, S is 89, and the middle line lies at 552.5.
    const float R = float(roll->laneRect.y + roll->laneRect.height - 3);
    const float S = R - float(roll->laneRect.y + 4);
    const auto middleLineColour = [&] {
        for (const RectCommand& r : rec.rects())
            if (r.h == 1 && r.x == float(roll->laneRect.x) && r.y == R - S / 2) return r.colour;
        // With no line at the middle the result is 0, which matches neither palette colour, so a
        // missing line fails the check too.
        return 0u;
    };
    const struct {
        uint8_t before, after;
        // Only the second flag decides. All four combinations are painted so that a mix-up of the
        // two flags shows in the rows where they differ.
        bool centred;
    } cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, true}, {1, 1, true}};
    for (const auto& c : cases) {
        roll->document->lanes[0].laneFlag = c.before;
        roll->document->lanes[0].centredFlag = c.after;
        paintWith(0xFFFFFFFFu, 0xFF000000u);
        EXPECT_EQ(middleLineColour(), c.centred ? roll->palette.beatLineColor : roll->palette.laneGuideColor)
            << int(c.before) << " " << int(c.after);
    }
}

TEST_F(PianoRollPaintTest, RulerBarNumbersAndMeter) {
    auto rulerRuns = [&] {
        size_t n = 0;
        for (const PaintedRun& r : rec.paintedRuns())
            if (r.y >= 40 && r.y < 70) ++n;
        return n;
    };
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const size_t near = rulerRuns();
    EXPECT_GE(near, 3u) << "bar numbers and the meter";
    roll->runCommand(118);
    roll->document->addNote(note(60, kBar * 400, kStep), false);
    roll->runCommand(118);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // 922 / 34 allows 27 labels; the 2 on top leave room for one more at the edge and for the
    // meter.
    EXPECT_LT(rulerRuns(), 922u / 34 + 2) << "labels stay dp(34) apart";
    roll->scrollTime = double(kBar * 3);
    // Both counts below are taken with one bar in view, so the label of the meter is the only
    // thing that can differ between them.
    roll->quickZoom(1);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const size_t later = rulerRuns();
    roll->scrollTime = 0;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(rulerRuns(), later + 1) << "4/4 shows while the first bar line is in view";
}

TEST_F(PianoRollPaintTest, OverviewSamplesLargeDocuments) {
    // Written straight into the vector, so finishEdit has to follow to bring the document's
    // derived state up to date.
    for (int32_t i = 0; i < 10000; ++i) roll->document->notes.push_back(note(40 + i % 40, i * kStep, kStep));
    roll->document->finishEdit();
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    size_t drawn = 0;
    for (const RectCommand& r : rec.rects())
        if ((r.colour >> 24) == 0xB0 && r.y >= 26 && r.y < 40) ++drawn;
    EXPECT_EQ(drawn, 5000u) << "every 2nd note";
}

TEST_F(PianoRollPaintTest, CentredLaneGrowsStemsBothWays) {
    roll->targetControl = 0; // pan, centred
    PianoRollNote left = note(60, 0, kStep), right = note(60, kStep * 4, kStep);
    // The two ends of the pan range, so one stem has to go up from the middle and the other down.
    left.pan = 0, right.pan = 127;
    roll->document->addNote(left, false);
    roll->document->addNote(right, false);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const float R = float(roll->laneRect.y + roll->laneRect.height - 3);
    // U is the middle of the lane. The half pixel of tolerance below covers stems that start on a
    // whole pixel next to it.
    const float S = R - float(roll->laneRect.y + 4), U = R - S / 2;
    int above = 0, below = 0;
    for (const RectCommand& r : rec.rects())
        if (r.w == 1 && r.x >= 64 && r.y >= 504 && r.h > 2 && r.colour == roll->noteColors[0]) {
            if (r.y + r.h <= U + 0.5f) ++above;
            if (r.y >= U - 0.5f) ++below;
        }
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(PianoRollPaintTest, ToolbarTitleAndHint) {
    // The glyph counts of the texts along the toolbar.
    auto toolbarRuns = [&] {
        std::vector<size_t> out;
        for (const PaintedRun& p : rec.paintedRuns())
            if (p.y >= 0 && p.y < 26) out.push_back(p.glyphs);
        return out;
    };
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // The recorder yields glyph counts, not characters, so texts are recognised by length: 10 for
    // "Piano roll", 17 with " - Lead" added and 5 for "Glued".
    EXPECT_EQ(toolbarRuns(), std::vector<size_t>{10}) << "Piano roll";
    roll->channels.resize(1);
    std::strcpy(roll->channels[0].name, "Lead");
    roll->showStatus("Glued");
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(toolbarRuns(), (std::vector<size_t>{17, 5})) << "Piano roll - Lead, then the hint";
    roll->setRect({0, 0, 760, 600});
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // In the narrower roll the title wins and the hint is left out altogether rather than cut.
    EXPECT_EQ(toolbarRuns(), std::vector<size_t>{17}) << "no room for the hint";
}

TEST_F(PianoRollPaintTest, NoteDetailsByRoom) {
    // Widths in pixels at 24 per step: labels need dp(11) of room, names dp(22).
    const struct {
        int64_t length;
        // 8, 16 and 48 pixels wide. The first is too narrow for any text; the other two show the
        // pitch name of two glyphs, as the notes carry no name of their own.
        size_t glyphs;
    } rows[] = {{kStep / 3, 0}, {kStep * 2 / 3, 2}, {kStep * 2, 2}};
    roll->keyLabelMode = 0; // no key labels on the same row
    for (const auto& r : rows) {
        roll->document->deleteAll();
        roll->document->addNote(note(72, 0, r.length), false);
        paintWith(0xFFFFFFFFu, 0xFF000000u);
        size_t glyphs = 0;
        for (const PaintedRun& run : rec.paintedRuns())
            if (run.y > 70 && run.y < 84) glyphs += run.glyphs;
        EXPECT_EQ(glyphs, r.glyphs) << r.length;
    }
}

TEST_F(PianoRollPaintTest, RowLinesGridLinesAndRoundedNotes) {
    auto rowLines = [&] {
        size_t n = 0;
        for (const RectCommand& r : rec.rects())
            if (r.h == 1 && r.w == 922 && r.x == 64 && r.y >= 70 && r.y < 499) ++n;
        return n;
    };
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_GT(rowLines(), 20u);
    roll->rowHeight = 6;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(rowLines(), 0u) << "no row lines below dp(7)";

    // No two grid lines closer than 4.5 pixels, at any zoom.
    for (double zoom : {1e-6, 1e-7, 3e-8, 1e-9, 1e-11}) {
        roll->zoomX = zoom;
        roll->clampView();
        paintWith(0xFFFFFFFFu, 0xFF000000u);
        std::vector<float> xs;
        for (const RectCommand& r : rec.rects())
            if (r.w == 1 && r.h == 429 && r.y == 70 && r.x >= 64) xs.push_back(r.x);
        std::sort(xs.begin(), xs.end());
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 4.0f) << zoom;
    }

    auto paths = [&] {
        size_t n = 0;
        // Adds 1 for each fill of a path, as the comparison converts to 0 or 1. Icons are counted
        // too, which is why the limit for the square case below is 100 and not 0.
        for (uint32_t op : rec.opcodes()) n += op == kOpFillColor;
        return n;
    };
    // The zoom loop above has moved the view. All the notes added next lie on the same spot and
    // must be in view, since the limit counts visible notes.
    roll->rowHeight = 14;
    roll->scrollY = 826;
    roll->scrollTime = 0;
    roll->zoomX = 24.0 / double(kStep);
    // 2999 notes are one below the limit and still get a path each; one more switches the whole
    // view to plain rectangles.
    for (int32_t i = 0; i < 2999; ++i) roll->document->notes.push_back(note(72, 0, kStep));
    roll->document->finishEdit();
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    const size_t rounded = paths();
    roll->document->notes.push_back(note(72, 0, kStep));
    roll->document->finishEdit();
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_GE(rounded, 2999u);
    EXPECT_LT(paths(), 100u) << "3000 notes in view: square notes";
}

TEST_F(PianoRollPaintTest, HoveredMarkerAndMinimumThumbs) {
    roll->addMarkerAt(kBar, 0, "A", false);
    auto flagColour = [&] {
        // The flag is found by its place alone, so the colour is free to change between the two
        // paints.
        const float x = float(roll->xOfTime(double(kBar)));
        for (const RectCommand& r : rec.rects())
            if (r.x == x && r.y == 41 && r.h == 14) return r.colour;
        return 0u;
    };
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(flagColour(), roll->palette.markerColor);
    roll->hoverMarker = 0;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(flagColour(), roll->palette.playheadColor);

    // Far zoomed in over a long pattern: both thumbs keep dp(16).
    roll->document->addNote(note(60, kBar * 900, kStep), false);
    for (int i = 0; i < 30; ++i) roll->zoomXAt(2, 500);
    roll->setRect({0, 0, 1000, 200}); // a note area 40 pixels high
    // Rows end at the limit of 48, so all 132 take 6336 pixels and a view of 40 would give a thumb
    // less than a pixel high. Across, one and a half steps out of 900 bars would be as thin.
    for (int i = 0; i < 30; ++i) roll->zoomYAt(2, 100);
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    // The window in the overview uses the thumb colour with alpha 0x90, while the scroll bar's
    // thumb uses it unchanged; this tells the two apart.
    const uint32_t window = (roll->palette.thumbColor & 0x00FFFFFFu) | 0x90000000u;
    bool overview = false, scroll = false;
    for (const RectCommand& r : rec.rects()) {
        if (r.colour == window && r.y == 27 && r.w == 16) overview = true;
        if (r.colour == roll->palette.thumbColor && r.x == 987 && r.h == 16) scroll = true;
    }
    EXPECT_TRUE(overview);
    EXPECT_TRUE(scroll);
}

TEST_F(PianoRollPaintTest, IconsEmitPaths) {
    for (int32_t kind = 0; kind <= 23; ++kind) {
        rec.list.clear();
        roll->drawIcon(rec.list, kind, {0, 0, 14, 14}, 0xFFFFFFFFu);
        // Kinds 0 to 22 each draw something, while 23 draws nothing and must do so without
        // failing.
        EXPECT_EQ(rec.opcodes().empty(), kind == 23) << kind;
    }
}

TEST_F(PianoRollPaintTest, OddColourBytesStayInThePalette) {
    PianoRollNote n = note(72, 0, kStep);
    // Colour bytes can hold more than the 16 colours. Only the low four bits select one, so 200 is
    // painted as colour 8.
    n.color = 200;
    roll->document->addNote(n, false);
    roll->document->templateNote.color = 77;
    roll->runCommand(94);
    roll->runCommand(94);
    roll->targetControl = 1;
    paintWith(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_GT(countColour(roll->noteColors[200 & 15]), 0u);
}

// The toolbar's buttons are parts of the one roll widget: its tooltip
// follows the button under the pointer as it would follow widgets.
TEST_F(PianoRollTest, ToolbarTooltipsFollowThePointerFromButtonToButton) {
    // Runs on the fixture's queue, so its delays pass only when runUntil moves the time on.
    TooltipManager tips{&queue};
    tips.attach(&ctx());
    // Smaller than usual, so that the point 950, 550 used further down lies outside the roll.
    roll->setRect({0, 0, 900, 500});
    layout();
    auto centre = [&](size_t button) {
        const jx::Rect r = roll->toolbarButtons[button].rect;
        return WidgetPoint{r.x + r.width / 2, r.y + r.height / 2};
    };
    auto text = [&] {
        return tips.currentTooltip() ? std::string(tips.currentTooltip()->getText().sv()) : "";
    };
    double t = 100;
    // Sets t to the time of this move, so every later t + x counts from the last move and not from
    // the start of the test.
    auto moveAt = [&](double at, WidgetPoint p) {
        t = at;
        runUntil(t);
        move(p.x, p.y);
    };
    // From the note area onto "Draw": after the show delay.
    moveAt(t, {roll->noteAreaRect.x + 40, roll->noteAreaRect.y + 40});
    runUntil(t + 2);
    EXPECT_EQ(text(), "");
    moveAt(t + 2, centre(6));
    // This one-pixel move comes half a second after entering the button and must not restart the
    // delay. The text is due 1.0 after entering, which is t + 0.5 now that t has moved.
    moveAt(t + 0.5, {centre(6).x + 1, centre(6).y});
    runUntil(t + 0.49);
    EXPECT_EQ(text(), "") << "not before the show delay";
    runUntil(t + 0.5);
    EXPECT_EQ(text(), "Draw");
    QVTooltip* first = tips.currentTooltip();
    // On to "Paint" and "Snap to scale": after the switch delay, the same tooltip.
    const struct {
        size_t button;
        const char* text;
    } steps[] = {{7, "Paint"}, {3, "Snap to scale"}, {0, "Piano roll menu"}};
    for (const auto& step : steps) {
        // While a tooltip is up, changing buttons takes only a hundredth of a second, and the same
        // object gets the new text. The widget under the pointer does not change, so the text has
        // to be asked for again.
        moveAt(t + 1, centre(step.button));
        runUntil(t + 0.01);
        EXPECT_EQ(text(), step.text);
        EXPECT_EQ(tips.currentTooltip(), first);
    }
    // Between two buttons it hides after the hide delay.
    const jx::Rect before = roll->toolbarButtons[5].rect;
    // Button 5 is the last of its group, so 3 pixels past its right edge the pointer is on the
    // toolbar but on no button.
    moveAt(t + 1, {before.x + before.width + 3, before.y + before.height / 2});
    ASSERT_EQ(roll->hoverButton, -1);
    runUntil(t + 0.2);
    EXPECT_EQ(tips.currentTooltip(), nullptr);
    // Out of the roll from a button: no button stays lit.
    moveAt(t + 1, centre(6));
    ASSERT_EQ(roll->hoverButton, 6);
    moveAt(t + 1, {950, 550});
    EXPECT_EQ(roll->hoverButton, -1);
    runUntil(t + 0.2);
    // The tooltip must be gone before the next move. Otherwise the short switch delay would apply
    // and not the full show delay.
    ASSERT_EQ(tips.currentTooltip(), nullptr);
    // Straight from outside onto "Paint": after the show delay.
    moveAt(t + 2, centre(7));
    runUntil(t + 0.99);
    EXPECT_EQ(text(), "");
    runUntil(t + 1.0);
    EXPECT_EQ(text(), "Paint");
    // Detached while the context and the queue still exist, before tips is destroyed at the end of
    // the scope.
    tips.detach();
}

} // namespace
} // namespace qv::test
