// The piano roll's tool panel: layout and texts, values, presets and seeds,
// live preview from the notes at opening, Accept as one undo entry, Esc
// restoring everything, and the panel keeping its edit to itself.
#include <gtest/gtest.h>

#include <string>

#include "piano_roll_fixture.h"
#include "sequencing/piano_roll_tool_panel.h"

namespace qv::test {
namespace {

using seq::PianoRollNote;
// Exercises the roll's tool panels through the widget itself: a command opens one, rows are
// changed by setValue or by posted clicks, wheel and keys, and the document is then compared with
// copies taken earlier. While a panel is open its result is only a preview inside the document's
// continuous edit. Accepting turns that preview into one undo entry, and cancelling puts the old
// state back with no entry. The tests share the fixture's roll and document, so snapshots of the
// notes and the undo depth have to be taken before the command that opens the panel.
constexpr int64_t kStep = seq::kPrSixteenth, kBeat = seq::kPrQuarter, kBar = seq::kPrWholeNote;

class ToolPanelTest : public PianoRollFixture {
protected:
    // The cast is unchecked and a failed EXPECT_TRUE does not stop the test, so toolPanel has to
    // hold a QVPianoRollPanel or null when the command returns. The pointer is borrowed from the
    // roll. Opening another panel replaces this one, so a test goes on with the newest pointer.
    QVPianoRollPanel* open(int32_t command) {
        EXPECT_TRUE(roll->runCommand(command));
        return static_cast<QVPianoRollPanel*>(roll->toolPanel);
    }
    // Pressed at a point of the panel, in its own coordinates.
    void clickPanel(QVPianoRollPanel* p, int32_t x, int32_t y, int32_t button = 1, int32_t mods = 0) {
        // Moves the clock past the double-click time, so two clicks on the same spot count as two
        // single presses.
        later();
        press(p->rect.x + x, p->rect.y + y, button, mods);
        // The panel's rect is read again after the press, so a panel that closes on the press must
        // still be alive here.
        release(p->rect.x + x, p->rect.y + y, button, mods);
    }
    // The two points step a choice in opposite directions: 4 pixels inside the right edge goes up,
    // 10 pixels right of the centre goes down. For a row at {8, 28, 242, 20} these are x 246 and x
    // 139, both at y 38.
    void clickRowValue(QVPianoRollPanel* p, int32_t row, bool right) {
        const jx::Rect r = p->rowRect(row);
        clickPanel(p, right ? r.x + r.width - 4 : r.x + r.width / 2 + 10, r.y + r.height / 2);
    }
    // Returns a copy, so a result kept in a test does not follow later changes of the document.
    std::vector<PianoRollNote> notes() const { return roll->document->notes; }
};

TEST_F(ToolPanelTest, LayoutAtThousandBySixHundred) {
    QVPianoRollPanel* q = open(42);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->rect, (jx::Rect{696, 86, 266, 306}));
    EXPECT_STREQ(q->getClassName(), "QVPianoRollPanel");
    EXPECT_EQ(jx::typedObjectCast<QVPianoRollPanel>(static_cast<QVWidget*>(q)), q);
    jx::ImmutableString css;
    EXPECT_EQ(std::string(q->getCssTypeName(css).sv()), "QVPianoRollPanel");
    EXPECT_TRUE(q->flags & QVWidget::kFocusable);
    EXPECT_STREQ(pianoroll::panelKind(16).title, "Quantizer") << "an unknown kind is the first";
    ASSERT_EQ(pianoroll::scaleNoneList().size(), size_t(seq::kScaleCount + 1));
    EXPECT_STREQ(pianoroll::scaleNoneList().front(), "(none)");
    EXPECT_EQ(&pianoroll::scaleNoneList(), &pianoroll::scaleNoneList()) << "built once";
    // The bottom buttons sit 28 above the panel's lower edge (306 - 28 = 278), with Accept 8 from
    // the right side (266 - 74 - 8 = 184). The close box fills the top right corner (266 - 22 =
    // 244).
    EXPECT_EQ(q->buttonRect(pianoroll::kButtonReset), (jx::Rect{8, 278, 74, 22}));
    EXPECT_EQ(q->buttonRect(pianoroll::kButtonAccept), (jx::Rect{184, 278, 74, 22}));
    EXPECT_EQ(q->buttonRect(pianoroll::kButtonClose), (jx::Rect{244, 0, 22, 22}));
    EXPECT_EQ(q->buttonRect(pianoroll::kButtonSeed).width, 0) << "no seed button on the Quantizer";
    EXPECT_EQ(q->rowRect(0), (jx::Rect{8, 28, 242, 20}));
    // Row 17 heads the second column: same y as row 0, but 250 further right.
    EXPECT_EQ(q->rowRect(17), (jx::Rect{258, 28, 242, 20}));
    EXPECT_EQ(QVWidget::getFocusedWidget(), q);
    QVPianoRollPanel* riff = open(36);
    // A second column adds 250 to the width, and the right edge stays where the Quantizer had it:
    // 446 + 516 and 696 + 266 are both 962.
    EXPECT_EQ(riff->rect, (jx::Rect{446, 86, 516, 406}));
    EXPECT_EQ(riff->buttonRect(pianoroll::kButtonSeed), (jx::Rect{90, 378, 90, 22}));
    // Shrinking the roll under an open panel must pull the panel back in. The width of 516 still
    // fits into 600, the height of 406 does not fit into 300, so only the top edge can be kept
    // visible.
    roll->setRect({0, 0, 600, 300});
    EXPECT_LE(riff->rect.x + riff->rect.width, 600);
    EXPECT_GE(riff->rect.x, 0);
    EXPECT_EQ(riff->rect.y, 0) << "taller than the roll: kept at the top";
}

TEST_F(ToolPanelTest, FormattedValues) {
    struct Case {
        int32_t command, row;
        const char* text;
    } cases[] = {{42, 0, "100%"},      {42, 3, "Quantize end time"},
                 {54, 3, "1.00 /bar"}, {50, 4, "C4"},
                 {36, 12, "2 oct"},    {50, 6, "0 st"},
                 {50, 1, "(none)"},    {52, 5, "Major (Ionian)"}};
    // Control 100 addresses lane 0, which is created on the next line so that the LFO panel of
    // command 54 has a lane to work on.
    roll->targetControl = 100;
    roll->document->lanes.emplace_back();
    for (const Case& c : cases) {
        QVPianoRollPanel* p = open(c.command);
        ASSERT_TRUE(p);
        // Sets the octaves explicitly, so the expected text does not rest on the row's default.
        if (c.command == 36) p->setValue(12, 2);
        EXPECT_EQ(p->formatValue(c.row), c.text) << c.command << " row " << c.row;
    }
}

TEST_F(ToolPanelTest, SetValueClampsRoundsAndIgnores) {
    add(60, 5, kStep, true);
    QVPianoRollPanel* p = open(50);
    // Row 6 ends at 48, so 100 is clamped to it, and 2.6 is rounded to the nearest integer, 3, not
    // cut to 2.
    p->setValue(6, 100);
    EXPECT_EQ(p->values[6], 48);
    p->setValue(6, 2.6f);
    EXPECT_EQ(p->values[6], 3);
    // Choice rows hold an index. With "(none)" at index 0 the list has kScaleCount + 1 entries and
    // the last index is kScaleCount; the Randomizer's list has no such entry, so its last index is
    // one lower.
    EXPECT_EQ(p->rowMaximum(1), float(seq::kScaleCount)) << "\"(none)\" and the scales";
    QVPianoRollPanel* r = open(52);
    EXPECT_EQ(r->rowMaximum(5), float(seq::kScaleCount - 1));
    const size_t undo = roll->document->undoStack.size();
    r->setValue(0, 1);
    EXPECT_EQ(r->values[0], 0) << "headings keep no value";
    EXPECT_EQ(roll->document->undoStack.size(), undo);
}

TEST_F(ToolPanelTest, PresetsAndSeeds) {
    QVPianoRollPanel* a = open(39);
    // Row 0 is the preset and writes the rows it governs, here 25 into row 1 and 0 into row 2.
    // Changing a governed row by hand later turns the preset's text into "(custom)", while the
    // seed in row 4 is not governed and leaves it alone.
    a->setValue(0, 3);
    EXPECT_EQ(a->values[1], 25);
    EXPECT_EQ(a->values[2], 0);
    a->setValue(4, 7);
    EXPECT_EQ(a->values[0], 3) << "the seed keeps the preset";
    a->setValue(2, 10);
    EXPECT_EQ(a->formatValue(0), "(custom)");
    // 9999 is the last seed, so one more press of the button starts again at 1, not 0.
    a->setValue(4, 9999);
    const jx::Rect seed = a->buttonRect(pianoroll::kButtonSeed);
    clickPanel(a, seed.x + 4, seed.y + 4);
    EXPECT_EQ(a->values[4], 1) << "the seed button wraps";
    QVPianoRollPanel* f = open(48);
    // Rows 3 and 4 first get values that differ from the preset's 1 and 50, which proves that
    // choosing the preset overwrites them.
    f->setValue(3, 0);
    f->setValue(4, 10);
    f->setValue(0, 2);
    EXPECT_EQ(f->values[1], 15);
    EXPECT_EQ(f->values[4], 50);
    EXPECT_EQ(f->values[3], 1);
    f->setValue(0, 1);
    EXPECT_EQ(f->values[1], 25);
}

TEST_F(ToolPanelTest, PostedInputOnRows) {
    QVPianoRollPanel* c = open(44);
    clickRowValue(c, 0, true);
    EXPECT_EQ(c->values[0], 4);
    c->setValue(0, 0);
    clickRowValue(c, 0, false);
    EXPECT_EQ(c->formatValue(0), "8x slower") << "stepping below the first wraps to the last";
    const jx::Rect sw = c->rowRect(9);
    clickPanel(c, sw.x + sw.width - 5, sw.y + 10);
    EXPECT_EQ(c->values[9], 1);
    QVPianoRollPanel* l = open(50);
    const jx::Rect low = l->rowRect(4);
    // The row opens at 48, the pitch shown as "C4" in FormattedValues, and one step up with Shift
    // gives 48 + 10 = 58.
    clickPanel(l, low.x + low.width - 4, low.y + 10, 1, kModShift);
    EXPECT_EQ(l->values[4], 58) << "Shift steps integers by ten";
    QVPianoRollPanel* q = open(42);
    const jx::Rect s = q->rowRect(1);
    later();
    // The wheel event goes straight to the panel's handler, so its point is in panel coordinates,
    // without the rect offset that clickPanel adds.
    WidgetEvent w(kEventWheel);
    w.target = q, w.x = s.x + 10, w.y = s.y + 10, w.wheelY = 1;
    q->onEvent(w);
    // The range is 100, so one notch moves the value by 2, and a positive wheelY lowers it from
    // 100 to 98.
    EXPECT_EQ(q->values[1], 98) << "a fiftieth of the range";
    clickPanel(q, s.x + s.width - 5, s.y + 10, 3);
    EXPECT_EQ(q->values[1], 100) << "a right press resets a slider";
}

TEST_F(ToolPanelTest, PreviewFromTheNotesAtOpening) {
    // One note starts a quarter of a step late and the other an eighth of a step early, so
    // snapping has to move notes in both directions.
    add(60, kStep + kStep / 4, kStep);
    add(64, 3 * kStep - kStep / 8, kStep);
    const auto before = notes();
    QVPianoRollPanel* q = open(42);
    const auto snapped = notes();
    EXPECT_NE(snapped, before) << "opening applies at once";
    // Each change is computed from the notes as they were at opening, not from the last preview.
    // If partial snaps were stacked, going through 40 and 70 would leave a different result than a
    // single 100.
    q->setValue(0, 40);
    q->setValue(0, 70);
    q->setValue(0, 100);
    EXPECT_EQ(notes(), snapped) << "three changes and back equal none";
    const size_t undo = roll->document->undoStack.size();
    // Clears the notifications raised by the preview, so the count below covers the acceptance
    // alone.
    changes = 0;
    tap(key::kEnter);
    EXPECT_EQ(roll->toolPanel, nullptr);
    ASSERT_EQ(roll->document->undoStack.size(), undo + 1);
    EXPECT_STREQ(roll->document->undoStack.back().name, "Quantizer");
    EXPECT_EQ(changes, 1);
    // The closed panel is parked in retiredWidgets instead of being deleted at once, because the
    // Enter key that closed it is handled by the panel itself.
    EXPECT_EQ(roll->retiredWidgets.size(), 1u);
    // One undo has to bring back the notes from before the panel opened, not some state between
    // two previews.
    roll->document->undo();
    EXPECT_EQ(notes(), before);
}

TEST_F(ToolPanelTest, EscRestoresNotesMarkersAndLanes) {
    add(60, 0, kBeat, true);
    add(64, kBeat, kBeat, true);
    roll->document->lanes.emplace_back();
    roll->document->lanes[0].points = {{0, 0.25f}, {kBeat, 0.75f}};
    roll->targetControl = 100;
    const auto before = notes();
    const auto points = roll->document->lanes[0].points;
    const size_t undo = roll->document->undoStack.size();
    QVPianoRollPanel* a = open(39);
    a->setValue(0, 3);
    EXPECT_LT(roll->document->notes[0].length, kBeat) << "staccato shortens live";
    tap(key::kEsc);
    EXPECT_EQ(notes(), before);
    // The LFO writes its curve into lane 0 as soon as it opens, without a change to any row.
    open(54);
    EXPECT_NE(roll->document->lanes[0].points, points);
    // Opening a panel over another cancels the first one. Esc then cancels the time signature
    // panel, which had written no marker, so both lane and markers end as they began.
    open(127);
    tap(key::kEsc);
    EXPECT_EQ(roll->document->lanes[0].points, points) << "opening another panel discarded the LFO";
    EXPECT_TRUE(roll->document->markers.empty());
    EXPECT_EQ(roll->document->undoStack.size(), undo);
}

TEST_F(ToolPanelTest, TimeSignatureChange) {
    roll->document->setTimeSelection(0, 2 * kBar);
    QVPianoRollPanel* t = open(127);
    EXPECT_EQ(t->values[0], 4);
    // Row 1 holds an index, not the denominator itself: the value 1 becomes the denominator 4 in
    // the marker below.
    EXPECT_EQ(t->values[1], 1);
    t->setValue(0, 3);
    EXPECT_TRUE(roll->document->markers.empty()) << "nothing before Accept";
    // Accepting writes two markers of kind 2: 3/4 at the start of the selection, and one at its
    // end that returns to the former numerator of 4, so the bars after the selection keep their
    // meter.
    roll->closeToolPanel(true);
    const auto& m = roll->document->markers;
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, 2);
    EXPECT_EQ(m[0].position, 0);
    EXPECT_EQ(m[0].numerator, 3);
    EXPECT_EQ(m[0].denominator, 4);
    EXPECT_EQ(m[1].position, 2 * kBar);
    EXPECT_EQ(m[1].numerator, 4);
    EXPECT_STREQ(roll->document->undoStack.back().name, "Time signature change");
}

TEST_F(ToolPanelTest, LaneAndPropertyTargets) {
    add(60, 0, kBeat, true);
    // Control 1 targets the notes' velocity, while 100 and above address the lanes, counted from
    // 100.
    roll->targetControl = 1;
    const auto before = notes();
    QVPianoRollPanel* l = open(53);
    l->setValue(2, 50);
    EXPECT_LT(roll->document->notes[0].velocity, before[0].velocity) << "scales velocity";
    roll->closeToolPanel(false);
    // The lanes are set up only after the first panel has been cancelled, so its restore cannot
    // touch them.
    roll->document->lanes.resize(2);
    roll->document->lanes[0].points = {{0, 0.5f}};
    roll->document->lanes[1].points = {{0, 0.1f}};
    roll->targetControl = 100;
    QVPianoRollPanel* o = open(54);
    const auto lane1 = roll->document->lanes[1].points;
    // The LFO panel keeps the target it had at opening. Pointing the roll at lane 1 must not
    // redirect the next change, or lane 1 would be altered and lane 0 left with a preview that
    // nobody restores.
    roll->setTargetControl(101);
    o->setValue(1, 80);
    EXPECT_EQ(roll->document->lanes[1].points, lane1) << "lane 1 untouched";
    EXPECT_GT(roll->document->lanes[0].points.size(), 1u) << "still writing lane 0";
}

TEST_F(ToolPanelTest, FlamAndClawUnits) {
    roll->tempo = 120;
    add(60, kBeat, kBeat, true);
    QVPianoRollPanel* f = open(48);
    f->setValue(2, 1);
    f->setValue(1, 100);
    ASSERT_EQ(roll->document->notes.size(), 2u);
    // A beat at tempo 120 lasts 500 ms, so 100 ms is a fifth of a beat, 161061273 time units. The
    // added note starts earlier than the original and therefore comes first in the document.
    EXPECT_EQ(roll->document->notes[0].start, kBeat - 161061273) << "100 ms at tempo 120";
    roll->closeToolPanel(false);
    QVPianoRollPanel* c = open(49);
    c->setValue(0, 0);
    c->setValue(1, 0);
    EXPECT_EQ(c->formatValue(0), "1/2 beat");
}

TEST_F(ToolPanelTest, NoteProperties) {
    seq::PianoRollDocument& d = *roll->document;
    QVPianoRollPanel* none = open(56);
    EXPECT_EQ(none->formatValue(1), "78%");
    EXPECT_EQ(none->formatValue(2), "50%");
    roll->closeToolPanel(true);
    PianoRollNote t = d.templateNote;
    t.start = 0, t.length = kBeat;
    d.addNote(t, true);
    QVPianoRollPanel* one = open(56);
    EXPECT_EQ(one->formatValue(1), "80%");
    EXPECT_EQ(one->formatValue(2), "50%");
    EXPECT_EQ(one->values[8], 1);
    EXPECT_EQ(one->visibleRows(), 16);
    roll->closeToolPanel(false);
    add(62, kBeat, kBeat, true);
    add(64, 2 * kBeat, kBeat, true);
    // Gives the notes different pan and release values, so writing every row back to all notes
    // would flatten them and fail the loop below.
    d.notes[1].pan = 10, d.notes[2].release = 99;
    const auto before = d.notes;
    QVPianoRollPanel* many = open(56);
    // One note shows 16 rows, several notes only nine.
    EXPECT_EQ(many->visibleRows(), 9);
    many->setValue(1, 50);
    for (size_t i = 0; i < 3; ++i) {
        PianoRollNote expect = before[i];
        // 50% is stored as velocity 64. Everything else is compared with the note's own earlier
        // state, not with that of the first note.
        expect.velocity = 64;
        EXPECT_EQ(d.notes[i], expect) << "only the velocity moved, note " << i;
    }
    roll->closeToolPanel(true);
}

TEST_F(ToolPanelTest, NotePropertiesKeepExactTimesAfterAMeterChange) {
    seq::PianoRollDocument& d = *roll->document;
    seq::PianoRollMarker m;
    m.kind = 2, m.position = kBar, m.numerator = 3, m.denominator = 4;
    d.addMarker(m);
    // The first bar is 4/4 and ends at kBar, the second is 3/4 and ends three beats later, so this
    // start lies just inside bar 3. The odd 12345 and 777 are finer than the 0x800000 grid on
    // which the panel's time rows work.
    const int64_t start = kBar + 3 * kBeat + 12345, length = kBeat + 777;
    add(60, start, length, true);
    QVPianoRollPanel* p = open(56);
    EXPECT_EQ(p->values[10], 3) << "the third bar";
    // Changing pan or any other unrelated row must not rebuild start and length from the rounded
    // time rows, or the 12345 and 777 would be lost.
    p->setValue(0, 50);
    EXPECT_EQ(d.notes[0].start, start);
    EXPECT_EQ(d.notes[0].length, length);
    p->setValue(10, 4);
    // Changing the bar does rebuild the start: bar 4 begins two 3/4 bars after kBar, and the
    // offset is cut to multiples of 0x800000, so 12345 becomes 0. The length was not edited and
    // keeps its 777.
    EXPECT_EQ(d.notes[0].start, kBar + 2 * (3 * kBeat) + (start - kBar - 3 * kBeat) / 0x800000 * 0x800000)
        << "bar 4 of the 3/4 segment";
    EXPECT_EQ(d.notes[0].length, length);
}

TEST_F(ToolPanelTest, OtherEditsCloseThePanelFirst) {
    add(60, kStep / 3, kStep, true);
    seq::PianoRollDocument& d = *roll->document;
    const size_t undo = d.undoStack.size();
    open(42);
    // Moves the focus from the panel to the roll, so the next key runs a command of the roll.
    QVWidget::setFocusedWidget(roll, 2);
    tap(key::kUp, kModShift);
    EXPECT_EQ(roll->toolPanel, nullptr);
    // The edit first accepts the panel and then adds its own entry, hence Quantizer at index undo
    // and the transpose after it.
    ASSERT_EQ(d.undoStack.size(), undo + 2);
    EXPECT_STREQ(d.undoStack[undo].name, "Quantizer");
    const auto afterTranspose = d.notes;
    open(42);
    QVWidget::setFocusedWidget(roll, 2);
    tap(key::kPgUp);
    EXPECT_NE(roll->toolPanel, nullptr) << "a view command leaves it open";
    EXPECT_TRUE(d.continuousEdit);
    // Ctrl+Z is the exception to accepting: the preview is dropped without an entry, and the
    // transpose is undone in the same press, which leaves only the Quantizer entry.
    tap(key::kA + ('Z' - 'A'), kModCtrl);
    EXPECT_EQ(roll->toolPanel, nullptr);
    EXPECT_EQ(d.undoStack.size(), undo + 1) << "the transpose was undone, the preview dropped";
    EXPECT_NE(d.notes, afterTranspose);
    QVPianoRollPanel* p = open(42);
    // Another owner begins a continuous edit while the panel is open. The panel must notice at its
    // next change, write nothing and close, since applying its preview would overwrite notes that
    // now belong to the other edit.
    d.beginContinuousEdit("elsewhere");
    const auto now = d.notes;
    p->setValue(0, 10);
    EXPECT_TRUE(p->finished) << "a panel whose edit was taken leaves";
    EXPECT_EQ(d.notes, now);
    EXPECT_EQ(roll->toolPanel, nullptr);
}

TEST_F(ToolPanelTest, APointerEditClosesThePanelKeepingItsResult) {
    add(60, kStep / 3, kStep, true);
    seq::PianoRollDocument& d = *roll->document;
    const size_t undo = d.undoStack.size();
    QVPianoRollPanel* p = open(42);
    ASSERT_NE(p, nullptr);
    // An empty cell of the note area outside the panel.
    int32_t x = int32_t(roll->xOfTime(double(12 * kStep)) + 2), y = int32_t(roll->yOfRow(72) + 2);
    // Goes down six pitches at a time until the point lies outside the panel. The search can run
    // out at pitch 24, so the assertions after it check the point before it is used.
    for (int32_t pitch = 72; pitch > 24 && p->rect.containsPoint(x, y); pitch -= 6)
        y = int32_t(roll->yOfRow(pitch) + 2);
    ASSERT_FALSE(p->rect.containsPoint(x, y));
    ASSERT_TRUE(roll->noteAreaRect.containsPoint(x, y));
    later();
    press(x, y);
    release(x, y);
    EXPECT_EQ(roll->toolPanel, nullptr);
    ASSERT_GE(d.undoStack.size(), undo + 2);
    EXPECT_STREQ(d.undoStack[undo].name, "Quantizer") << "the panel's result was kept";
    EXPECT_FALSE(d.continuousEdit);
    // The press that closes the panel is not swallowed: it also draws, giving one note plus one.
    EXPECT_EQ(d.notes.size(), 2u) << "the press drew a note once the panel had closed";
}

TEST_F(ToolPanelTest, EveryPanelEscRestoresAndAcceptLeavesOneEntry) {
    const struct {
        int32_t command;
        const char* title;
    } panels[] = {{42, "Quantizer"},
                  {44, "Chopper"},
                  {46, "Arpeggiator"},
                  {47, "Strumizer"},
                  {48, "Flamer"},
                  {49, "Claw machine"},
                  {50, "Limiter / transposer"},
                  {51, "Score flipper"},
                  {52, "Randomizer"},
                  {53, "Level scaling"},
                  {54, "LFO"},
                  {39, "Articulator"},
                  {36, "Riff machine"},
                  {37, "Chord progression"},
                  {56, "Note properties"},
                  {127, "Time signature change"},
                  {139, "Time signature change"}};
    seq::PianoRollDocument& d = *roll->document;
    // Two notes sharing a start, a third one later, a lane with a point and a time selection give
    // the different tools something to work on.
    add(60, kStep / 3, kBeat, true);
    add(64, kStep / 3, kBeat, true);
    add(67, kBeat + kStep / 2, kStep, true);
    d.lanes.emplace_back();
    d.lanes[0].points = {{0, 0.5f}};
    roll->targetControl = 100;
    d.setTimeSelection(0, kBar);
    for (const auto& c : panels) {
        const auto before = notes();
        const auto points = d.lanes[0].points;
        const auto markers = d.markers;
        const size_t undo = d.undoStack.size();
        QVPianoRollPanel* p = open(c.command);
        ASSERT_NE(p, nullptr) << c.title;
        EXPECT_STREQ(p->title, c.title);
        for (int32_t row = 0; row < p->rowCount; ++row) {
            const pianoroll::PanelRow& r = p->rows[row];
            if (r.kind == pianoroll::kRowHeading) continue;
            // Moves each slider to a third of the sum of its limits, such as 33 for 0 to 100, and
            // the other rows one up from their present value, leaving the limits to setValue.
            p->setValue(row,
                        r.kind == pianoroll::kRowSlider ? (r.minimum + r.maximum) / 3 : p->values[row] + 1);
        }
        tap(key::kEsc);
        EXPECT_EQ(roll->toolPanel, nullptr) << c.title;
        EXPECT_EQ(notes(), before) << c.title;
        EXPECT_EQ(d.lanes[0].points, points) << c.title;
        EXPECT_EQ(d.markers, markers) << c.title;
        EXPECT_EQ(d.undoStack.size(), undo) << c.title;
        p = open(c.command);
        // A switch in row 0 stays as it opened. Row 1 is written last by the next line, so it is
        // set to its minimum in either case.
        p->setValue(p->rows[0].kind == pianoroll::kRowSwitch ? 1 : 0, p->rowMaximum(0));
        p->setValue(1, p->rows[1].minimum);
        const std::vector<PianoRollNote> preview = notes();
        roll->closeToolPanel(true);
        EXPECT_EQ(notes(), preview) << c.title << ": Accept keeps the preview";
        // Accepting a result equal to the starting state adds no entry. The undo runs only when an
        // entry was added, as it would otherwise take back something older.
        if (d.undoStack.size() != undo) {
            EXPECT_EQ(d.undoStack.size(), undo + 1) << c.title;
            EXPECT_STREQ(d.undoStack.back().name, c.title);
            d.undo();
        }
        EXPECT_EQ(notes(), before) << c.title;
    }
}

TEST_F(ToolPanelTest, TemplateFromTheLoadedNote) {
    seq::PianoRollDocument& d = *roll->document;
    d.templateNote.flags = PianoRollNote::kSlide;
    add(60, 0, kBeat, true);
    d.notes[0].velocity = 40, d.notes[0].color = 5;
    QVPianoRollPanel* p = open(56);
    // The colour row counts from 1 while the note stores from 0: colour 5 shows as 6, and choosing
    // 3 stores 2.
    EXPECT_EQ(p->values[8], 6);
    p->setValue(8, 3);
    roll->closeToolPanel(true);
    EXPECT_EQ(d.notes[0].color, 2);
    EXPECT_EQ(d.templateNote.color, 2);
    // The template also takes values that were merely loaded from the note, such as the velocity
    // of 40, whose row was never changed.
    EXPECT_EQ(d.templateNote.velocity, 40);
    EXPECT_EQ(d.templateNote.flags & PianoRollNote::kSlide, PianoRollNote::kSlide)
        << "the template keeps its slide";
}

TEST_F(ToolPanelTest, TitleBarMovesThePanelInsideTheRoll) {
    QVPianoRollPanel* p = open(42);
    const jx::Rect at = p->rect;
    later();
    // Takes hold of the title bar above the first row. The panel follows the pointer's offset from
    // this press, so 30 to the left moves it by 30.
    press(at.x + 40, at.y + 8);
    move(at.x + 10, at.y + 4);
    EXPECT_EQ(p->rect.x, at.x - 30);
    // Far beyond the roll the panel stops at the edges: x at 1000 - 266 = 734 and y at 600 - 306 =
    // 294.
    move(at.x + 900, at.y + 900);
    release(at.x + 900, at.y + 900);
    EXPECT_EQ(p->rect.x + p->rect.width, 1000);
    EXPECT_EQ(p->rect.y + p->rect.height, 600);
    std::vector<int32_t> transport;
    roll->onTransport = [&](uint8_t c) { transport.push_back(c); };
    // The panel has the focus, yet it passes Space on to the roll's transport callback and stays
    // open.
    tap(key::kSpace);
    EXPECT_EQ(transport.size(), 1u) << "Space plays from the panel";
    EXPECT_NE(roll->toolPanel, nullptr);
    const jx::Rect close = p->buttonRect(pianoroll::kButtonClose);
    clickPanel(p, close.x + 5, close.y + 5);
    EXPECT_EQ(roll->toolPanel, nullptr);
    EXPECT_TRUE(roll->document->undoStack.empty()) << "the close box cancels";
}

} // namespace
} // namespace qv::test
