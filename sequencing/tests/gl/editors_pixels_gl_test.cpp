// The step grid, the note grid and the piano roll as the user sees them: painted by the
// paint pass, replayed by the GL renderer headless and read back.
#include <gtest/gtest.h>

#include "sequencing/note_grid.h"
#include "sequencing/piano_roll.h"
#include "sequencing/piano_roll_tool_panel.h"
#include "sequencing/step_grid.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_loading.h"
#include "ui/css/tests/gl/widget_gl_fixture.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

// An opaque grey with the same value in all three channels, for colours the widgets set in code
// instead of taking them from a style sheet.
Rgba grey(int v) {
    return {v, v, v, 255};
}

// Unpacks a packed colour with red in the lowest byte, so 0xFF403020 gives red 0x20, green 0x30
// and blue 0x40. The packed alpha is dropped and 255 returned, so a translucent colour has to be
// mixed with its background before it is passed here, as the rubber band test does.
Rgba rgba(uint32_t c) {
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), 255};
}

// Each test puts one widget under root, changes its model or fields, calls frame() and then reads
// pixels with at(). A change shows up in at() only after another frame().
class EditorsOnGL : public test::WidgetsOnGL {
protected:
    // Places the widget under root first and resolves styles last, so a sheet has to be loaded
    // before add() for that pass to see it. Nothing here deletes the widget, and the tests use the
    // returned pointer without owning it.
    template <class T> T* add(jx::Rect r) {
        auto* w = new T();
        root.insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        root.resolveStyle();
        return w;
    }
    void frame() { paintAndCapture(); }
    // The cast is unchecked and relies on the fixture's context being an EngineStyleContext. The
    // tests assert the result, because without the sheet their colour checks would compare against
    // unstyled defaults.
    bool loadSheet(const char* text) {
        return css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), text, 1);
    }
};

// 16 columns over 384 pixels and 12 rows over 192 make cells of 24 by 16. The steps stand on every
// other column, so each has an empty neighbour whose background and edges can be read.
TEST_F(EditorsOnGL, StepCellsShowTheirVelocityAndHiddenRowsShowNothing) {
    seq::StepEditModel model(16, 12);
    auto* grid = add<QVStepGrid>({0, 0, 384, 192});
    grid->setModel(&model);
    model.addStep(1, 2, 127, false);
    model.addStep(3, 2, 64, false);
    model.addStep(5, 2, 1, false);
    model.addStep(7, 2, 127, true);
    frame();
    // Half a cell, 12 and 8 pixels, is added to the cell's corner, which keeps the read clear of
    // grid lines and outlines.
    auto centre = [&](int c, int r) { return at(grid->columnX(c) + 12, grid->rowY(r) + 8); };
    // The three greys lie on a straight ramp: velocity 1 gives 120, 127 gives 180, and 64, halfway
    // between them, gives 150.
    EXPECT_TRUE(near(centre(1, 2), grey(0xb4))) << "velocity 127";
    EXPECT_TRUE(near(centre(3, 2), grey(0x96))) << "velocity 64";
    EXPECT_TRUE(near(centre(5, 2), grey(0x78))) << "velocity 1";
    EXPECT_TRUE(near(centre(2, 2), grey(0x3d))) << "an empty even row";
    EXPECT_TRUE(near(centre(2, 3), grey(0x37))) << "an empty odd row";
    // Column 4 holds no step at this point, so nothing covers the line at its left edge.
    EXPECT_TRUE(near(at(grid->columnX(4), 100), grey(0x55))) << "a beat line";
    // Only green is compared, and only with a lower bound, so the outline's exact colour is not
    // fixed. The same offset on the unselected step in column 1 must show plain row background,
    // which proves that the brightness comes from the selection.
    const Rgba outline = at(grid->columnX(7) + 1, grid->rowY(2) + 8);
    EXPECT_GT(outline.g, 150) << "the selection outline just outside the step";
    EXPECT_TRUE(near(at(grid->columnX(1) + 1, grid->rowY(2) + 8), grey(0x3d)))
        << "none on an unselected step";

    // Rows 0 and 2 shown: the step on row 1 is not drawn, not even as a sliver.
    model.clearAll();
    model.addStep(4, 1, 127, false);
    model.addStep(6, 2, 127, false);
    // Bit r of the mask shows row r: bits 0 and 2 are set, bit 1 is clear.
    grid->rowMask = 0b101;
    frame();
    EXPECT_TRUE(near(at(grid->columnX(6) + 12, grid->rowY(2) + 8), grey(0xb4)));
    // A hidden row could still leave a thin line where it collapses, so the pixels on both sides
    // of its position are read as well. The limit 0x70 lies below the darkest step grey, 0x78, and
    // above the row greys and the beat line's 0x55.
    for (int y = grid->rowY(1) - 1; y <= grid->rowY(1) + 1; ++y)
        EXPECT_LT(at(grid->columnX(4) + 12, y).r, 0x70) << "no step pixels at y " << y;
}

// Flag 1 makes a step reach over the next column. From column 14 that ends within the grid; from
// column 15, the last, it would run to 408 while the grid ends at 384.
TEST_F(EditorsOnGL, StepSpansAreClippedAtTheGridsEdge) {
    seq::StepEditModel model(16, 12);
    auto* grid = add<QVStepGrid>({0, 0, 384, 192});
    grid->setModel(&model);
    model.addStep(14, 4, 127, false);
    // The flag is written straight into the newest entry, which relies on addStep having put the
    // step at the back of the list.
    model.steps.back().flags = 1;
    model.addStep(15, 6, 127, false);
    model.steps.back().flags = 1;
    frame();
    const int y = grid->rowY(4) + 8;
    EXPECT_TRUE(near(at(grid->columnX(15) + 12, y), grey(0xb4))) << "over the next column";
    EXPECT_TRUE(near(at(383, grid->rowY(6) + 8), grey(0xb4))) << "to the edge";
    // Six pixels past the grid nothing else is painted, so anything but black would be the step
    // spilling over.
    EXPECT_TRUE(near(at(390, grid->rowY(6) + 8), grey(0))) << "clipped";
}

TEST_F(EditorsOnGL, NotesShowTheirVelocityRowsAndCaret) {
    seq::NoteGridModel model;
    auto* notes = add<QVNoteGrid>({0, 0, 400, 288});
    notes->setModel(&model);
    notes->visibleSpan = seq::NoteGridModel::kWholeNote / 2;
    // visibleSpan is set after add() has already given the widget its rectangle, so the height
    // goes to 287 and back to 288 to make a real size change that refits the view. Eight
    // sixteenths over 400 pixels give 50 each.
    notes->setRect({0, 0, 400, 287});
    notes->setRect({0, 0, 400, 288}); // 50 pixels per sixteenth, pitch 60 at rows 144 .. 155
    constexpr int64_t kSixteenth = 201326592;
    model.addNote(60, 0, kSixteenth * 2, 100, false);
    model.addNote(62, kSixteenth * 4, kSixteenth, 127, true);
    model.addNote(64, kSixteenth * 6, kSixteenth, 100, true);
    model.notes.back().flags |= seq::NoteGridModel::kMutedFlag;
    notes->caretTime = kSixteenth * 3;
    notes->playhead = -1;
    frame();
    // Pitch 127 is the top row and rows are 12 pixels high. For pitch 60 that is 67 * 12 - 660 =
    // 144, plus 5 for a pixel near the row's middle.
    auto rowMiddle = [&](int pitch) { return int((127 - pitch) * 12 - notes->view.scrollY) + 5; };
    // At 50 pixels per sixteenth the notes cover x 0 to 100, 200 to 250 and 300 to 350. The fills
    // are read at their middles, and the outline at the left edge of the third, with a wider
    // tolerance.
    EXPECT_TRUE(near(at(50, rowMiddle(60)), grey(0x93))) << "velocity 100";
    EXPECT_TRUE(near(at(225, rowMiddle(62)), grey(0x9a))) << "velocity 127";
    EXPECT_TRUE(near(at(325, rowMiddle(64)), grey(0x8c))) << "muted";
    EXPECT_TRUE(near(at(300, rowMiddle(64)), grey(0xff), 40)) << "the selected outline in white";
    EXPECT_TRUE(near(at(20, rowMiddle(59)), grey(0xad))) << "a white-key row";
    EXPECT_TRUE(near(at(20, rowMiddle(61)), grey(0xa2))) << "a black-key row";
    // Three sixteenths put the caret at x 150, and no note lies on pitch 57. The bound 0xc0 is
    // above both row greys, so the row alone cannot pass.
    const Rgba caret = at(150, rowMiddle(57));
    EXPECT_GT(caret.r, 0xc0) << "the caret line over the row";
}

// Checks the style in two stages: first that the custom properties reached the palette, then that
// the pixels match the palette. A failure therefore tells parsing apart from painting.
TEST_F(EditorsOnGL, PianoRollNotesKeysAndPanels) {
    setSize(600, 400);
    root.setRect({0, 0, 600, 400});
    // The palette's entries can be set by custom properties of the roll.
    ASSERT_TRUE(loadSheet("QVPianoRoll { color: #ffffff; --qv-pianoroll-note-area-background: #203040;"
                          " --qv-pianoroll-dark-row-color: #102030;"
                          " --qv-pianoroll-white-key-color: #e0e0d0;"
                          " --qv-pianoroll-black-key-color: #302010;"
                          " --qv-pianoroll-panel-background: #404850;"
                          " --qv-pianoroll-ruler-background: #505860 }"));
    auto* roll = add<QVPianoRoll>({0, 0, 600, 400});
    constexpr int64_t kStep = seq::kPrSixteenth;
    seq::PianoRollNote n;
    n.pitch = 72, n.start = kStep, n.length = kStep * 2;
    roll->document->addNote(n, false);
    n.pitch = 71, n.start = kStep * 6, n.length = kStep;
    roll->document->addNote(n, true);
    frame();
    const pianoroll::Palette& p = roll->palette;
    // The sheet writes red first while the palette keeps red in the lowest byte, so #203040 is
    // stored as 0xFF403020.
    EXPECT_EQ(p.noteAreaBackground, 0xFF403020u) << "from the style";
    EXPECT_EQ(p.darkRowColor, 0xFF302010u);
    EXPECT_EQ(p.whiteKeyColor, 0xFFD0E0E0u);
    EXPECT_EQ(p.blackKeyColor, 0xFF102030u);
    EXPECT_EQ(p.panelBackground, 0xFF504840u);
    EXPECT_EQ(p.rulerBackground, 0xFF605850u);
    EXPECT_EQ(p.textColor, 0xFFFFFFFFu);
    // Row 72 is the top row of the note area (y 70 .. 83), 24 pixels a step.
    EXPECT_TRUE(near(at(64 + 24 + 24, 76), rgba(pianoroll::mixColor(p.noteAreaBackground, roll->noteColors[0],
                                                                    0.45 + 102 * 0.55 / 128))))
        << "the note in its colour";
    EXPECT_TRUE(near(at(64 + 6 * 24 + 12, 90), rgba(p.selectedNoteColor))) << "the selected note";
    EXPECT_TRUE(near(at(64 + 300 + 6, 76), rgba(p.noteAreaBackground))) << "an empty white row";
    // Rows are 14 pixels high from y 70, so pitch 70 covers 98 to 111. The x used here is 306
    // pixels into the area, 18 past a step line.
    EXPECT_TRUE(near(at(64 + 300 + 6, 104), rgba(p.darkRowColor))) << "a black-key row (70) shaded";
    EXPECT_TRUE(near(at(50, 76), rgba(p.whiteKeyColor))) << "a white key";
    EXPECT_TRUE(near(at(10, 104), rgba(p.blackKeyColor))) << "a black key";
    EXPECT_TRUE(near(at(480, 13), rgba(p.panelBackground))) << "the toolbar";
    EXPECT_TRUE(near(at(300, 60), rgba(p.rulerBackground))) << "the ruler";
}

// Opens the panel by a command, compares its parts with the palette, then closes it and checks
// that the same spot no longer shows it.
TEST_F(EditorsOnGL, PianoRollToolPanelOverTheNotes) {
    setSize(800, 500);
    root.setRect({0, 0, 800, 500});
    ASSERT_TRUE(loadSheet("QVPianoRoll { color: #ffffff; --qv-pianoroll-note-area-background: #203040;"
                          " --qv-pianoroll-panel-background: #404850;"
                          " --qv-pianoroll-ghost-panel-background: #605040;"
                          " --qv-pianoroll-track-color: #207020 }"));
    auto* roll = add<QVPianoRoll>({0, 0, 800, 500});
    ASSERT_TRUE(roll->runCommand(42));
    auto* q = static_cast<QVPianoRollPanel*>(roll->toolPanel);
    ASSERT_NE(q, nullptr);
    frame();
    const pianoroll::Palette& p = roll->palette;
    ASSERT_EQ(p.ghostPanelBackground, 0xFF405060u) << "from the style";
    // If these colours were equal, a filled track would look like an empty one or like the body,
    // and the checks below would prove nothing.
    ASSERT_NE(p.ghostSwatchColor, p.trackColor);
    ASSERT_NE(p.ghostSwatchColor, p.ghostPanelBackground);
    // A copy, so the position can still be used after the panel is closed, without touching q.
    // Button and row rectangles are relative to the panel, so r.x and r.y are added to them.
    const jx::Rect r = q->rect;
    EXPECT_TRUE(near(at(r.x + 60, r.y + 3), rgba(p.panelBackground))) << "the title bar";
    EXPECT_TRUE(near(at(r.x + 4, r.y + 60), rgba(p.ghostPanelBackground))) << "the panel's body";
    const jx::Rect accept = q->buttonRect(pianoroll::kButtonAccept),
                   reset = q->buttonRect(pianoroll::kButtonReset);
    EXPECT_TRUE(near(at(r.x + accept.x + 3, r.y + accept.y + 3), rgba(p.ghostSwatchColor))) << "Accept";
    EXPECT_TRUE(near(at(r.x + reset.x + 3, r.y + reset.y + 3), rgba(p.trackColor))) << "Reset";
    // "Start time" at 100 %: its track is filled with the swatch colour to the end.
    const jx::Rect row = q->rowRect(0);
    // The track stops 52 pixels before the row's right end. Reading 6 pixels inside that end shows
    // the swatch colour only when the track is filled almost completely.
    const int32_t trackEnd = row.x + row.width - 52, cy = r.y + row.y + row.height / 2;
    EXPECT_TRUE(near(at(r.x + trackEnd - 6, cy), rgba(p.ghostSwatchColor)));
    // "Swing" at 0 %: only its track.
    const jx::Rect swing = q->rowRect(4);
    EXPECT_TRUE(near(at(r.x + trackEnd - 6, r.y + swing.y + swing.height / 2), rgba(p.trackColor)));
    roll->closeToolPanel(false);
    frame();
    EXPECT_FALSE(near(at(r.x + 4, r.y + 60), rgba(p.ghostPanelBackground))) << "gone once closed";
}

// A Select drag shows its rubber band over the notes while the button is
// held: a light wash of the frame colour inside, nothing outside, and
// nothing once released.
TEST_F(EditorsOnGL, PianoRollRubberBandWhileDragging) {
    setSize(600, 400);
    root.setRect({0, 0, 600, 400});
    ASSERT_TRUE(loadSheet("QVPianoRoll { color: #ffffff; --qv-pianoroll-note-area-background: #203040 }"));
    auto* roll = add<QVPianoRoll>({0, 0, 600, 400});
    roll->setTool(7);
    frame();
    const pianoroll::Palette& p = roll->palette;
    // Hands the event straight to the roll with button 1 set, on moves too, so the drag does not
    // depend on finding the widget under the pointer.
    auto send = [roll](uint32_t type, int32_t x, int32_t y) {
        WidgetEvent e;
        e.type = type;
        e.x = x, e.y = y;
        e.button = 1;
        e.target = roll;
        roll->onEvent(e);
    };
    // In the white row 72 (y 70 .. 83), away from the grid lines.
    const Rgba empty = rgba(p.noteAreaBackground), rightBefore = at(466, 78);
    EXPECT_TRUE(near(at(310, 78), empty));
    send(kEventMouseDown, 250, 74);
    send(kEventMouseMove, 330, 80);
    send(kEventMouseMove, 410, 94);
    // Makes sure the gesture began, so that a missing wash below points to the painting.
    ASSERT_EQ(roll->dragMode, pianoroll::kDragRectSelect);
    frame();
    // The band is translucent, so the expected pixel is the background with 40/255, about 16
    // percent, of the frame colour mixed in.
    const Rgba washed = rgba(pianoroll::mixColor(p.noteAreaBackground, p.selectionFrameColor, 0x28 / 255.0));
    EXPECT_TRUE(near(at(310, 78), washed)) << "inside the band";
    // If the wash were within tolerance of the background, the check above would pass with no band
    // drawn.
    EXPECT_FALSE(near(washed, empty)) << "the wash shows";
    EXPECT_TRUE(near(at(466, 78), rightBefore)) << "right of the band";
    send(kEventMouseUp, 410, 94);
    frame();
    EXPECT_TRUE(near(at(310, 78), empty)) << "gone once released";
}

} // namespace
} // namespace qv
