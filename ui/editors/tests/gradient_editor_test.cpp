// The gradient strip, swatch, panel and button: hits, drags, keys, bands,
// the panel's fields and buttons, and the button's popup.
#include "ui/editors/gradient_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "number_edit_support.h"
#include "paint_recording.h"
#include "ui/editors/gradient_panel.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv::test {
namespace {

// In the lists that changesOf() returns, 1 stands for a change still in progress, as during a
// drag, and 0 for a plain or final one. The tests clear panel->events after their setup so that
// only the step under test is counted.
class GradientEditorTest : public NumberEditTest {
protected:
    // Hits depend on the rectangles that layout assigns, so a test that uses the mouse runs this
    // after placing its widget and before the first press.
    void settle() { root()->layoutWindowTree(); }
    // A 200 x 40 strip at (10, 10): stop x = 10 + 200 p, centre line y 30.
    QVGradientEditor* strip() {
        auto* e = place<QVGradientEditor>(panel, {10, 10, 200, 40});
        settle();
        return e;
    }
    // Two complete press and release pairs at one point; the second pair is what turns the click
    // into a double click.
    void doubleClick(int32_t x, int32_t y) {
        click(x, y);
        press(x, y);
        release(x, y);
    }
    // Paints a swatch that belongs to no window straight into a recording and counts the meshes,
    // one for each colour band. Only the width varies between calls, so a different result can
    // come from nothing else.
    static int bandsOf(int32_t width) {
        QVGradientSwatch s;
        s.setRect({0, 0, width, 10});
        s.setGradient(defaultGradient());
        PaintRecording rec;
        PaintProps props;
        s.onPaint(rec.list, props);
        return int(rec.meshes().size());
    }
};

// The default stops at 0, 0.5 and 1 have their handles at x 10, 110 and 210, and the midpoint
// ticks lie halfway, at 60 and 160.
TEST_F(GradientEditorTest, PressBetweenStopsDoesNothingDoubleClickInserts) {
    auto* e = strip();
    panel->events.clear();
    click(85, 30); // between the first tick (60) and the middle handle (110)
    EXPECT_EQ(e->gradient.stops.count(), 3u);
    EXPECT_TRUE(changesOf(e).empty());
    // Lets time pass between the single click above and the double click below, so that the two
    // are separate gestures.
    runUntil(10.0);
    // The expected colour is read before the insertion, from the three stops alone. The double
    // click at x 40 means position (40 - 10) / 200 = 0.15, which falls between stops 0 and 1, so
    // the new stop gets index 1.
    const jx::Color expected = e->gradient.stops.colorAt(0.15f);
    doubleClick(40, 30);
    ASSERT_EQ(e->gradient.stops.count(), 4u);
    EXPECT_EQ(e->selected, 1);
    EXPECT_EQ(e->gradient.stops[1].colour.packed(), expected.packed());
    EXPECT_EQ(changesOf(e), std::vector<int>{0});
}

// A press on a handle selects its stop at once. x 260 would be position 1.25, past the neighbour
// at 1.0, and the dragged stop halts there without changing places with it.
TEST_F(GradientEditorTest, DragsStopAtNeighboursAndClampMidpoints) {
    auto* e = strip();
    panel->events.clear();
    press(110, 30); // the middle stop
    EXPECT_EQ(e->selected, 1);
    move(180, 30);
    move(260, 30);
    EXPECT_EQ(e->gradient.stops[1].position, 1.0f) << "stops on the right neighbour";
    release(260, 30);
    const std::vector<int> changes = changesOf(e);
    // Guards front() and back() below and demands at least one change during the drag besides the
    // final one.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front(), 1);
    EXPECT_EQ(changes.back(), 0);

    // The drag left the middle stop at 1.0, which would put the first tick at x 110. Restoring the
    // default gradient brings it back to 10 + 200 * 0.25 = 60.
    e->setGradient(defaultGradient());
    press(60, 30); // the tick of segment 0 (midpoint 0.5 of 0..0.5)
    // Both moves leave the segment, which spans x 10 to 110. The midpoint halts just inside 0 and
    // 1, at the same limits the stop list applies.
    move(0, 30);
    EXPECT_EQ(e->gradient.stops[0].midpoint, 0.0001f);
    move(300, 30);
    EXPECT_EQ(e->gradient.stops[0].midpoint, 0.9999f);
    release(300, 30);
}

// Removing the selected last stop moves the selection to index 1, the highest one left, so it
// still names an existing stop.
TEST_F(GradientEditorTest, DeleteKeysAndReverseKeepTheSelection) {
    auto* e = strip();
    QVWidget::setFocusedWidget(e, 0);
    e->selected = 2;
    tap(key::kDel);
    ASSERT_EQ(e->gradient.stops.count(), 2u);
    EXPECT_EQ(e->selected, 1) << "the new last stop";
    // The second delete goes straight to onEvent() because tap() above does not show whether the
    // key was handled. A gradient keeps at least two stops here, and the key is reported as not
    // handled.
    WidgetEvent del(kEventKeyDown);
    del.key = key::kDel;
    EXPECT_FALSE(e->onEvent(del)) << "two stops: not handled";
    e->setGradient(defaultGradient());
    e->selected = 0;
    // The selection follows the stop and not the index: red goes from index 0 to index 2, and so
    // does the selection.
    e->reverseStops();
    EXPECT_EQ(e->selected, 2);
    EXPECT_EQ(e->gradient.stops[2].colour.packed(), 0xFF0000FFu);
}

// One band for every two pixels, held between 32 and 128: width 100 gives 50, width 40 would give
// 20 and is raised to 32, width 1000 would give 500 and is cut to 128.
TEST_F(GradientEditorTest, StripBandsFollowTheWidth) {
    EXPECT_EQ(bandsOf(100), 50);
    EXPECT_EQ(bandsOf(40), 32);
    EXPECT_EQ(bandsOf(1000), 128);
}

// The fields show the editor's selected stop in percent. Setting `selected` directly does not
// refresh them, so syncFields() follows each such assignment whose result is read from a field.
TEST_F(GradientEditorTest, PanelFieldsAndButtons) {
    auto* p = place<QVGradientEditorPanel>(panel, {10, 10, 400, 200});
    QVGradientEditor& e = p->editor;
    auto disabled = [](const QVWidget& w) { return (w.widgetState & QVWidget::kStateDisabled) != 0; };
    e.selected = 2;
    p->syncFields();
    EXPECT_TRUE(disabled(p->midpoint)) << "the last stop has no midpoint";
    EXPECT_FALSE(disabled(p->position));
    e.selected = 1;
    p->syncFields();
    EXPECT_FALSE(disabled(p->midpoint));
    EXPECT_EQ(p->position.getNumber(), 50.0);
    // 50 percent of 255 is 127.5, which is rounded up to 128.
    p->opacity.setValueDouble(50);
    EXPECT_EQ(e.gradient.stops[1].colour.a, 128);

    // Inserting with the last stop selected has no segment to its right to divide; whichever stop
    // is selected afterwards must still lie at 1.0. The click event is built by hand, and its
    // target tells the panel which button was meant.
    e.selected = 2;
    WidgetEvent insert(kEventClick);
    insert.target = &p->insertButton;
    e.setStopPosition(2, 1.0f);
    p->onEvent(insert);
    EXPECT_EQ(e.gradient.stops[uint32_t(e.selected)].position, 1.0f);

    // An uneven gradient with the middle stop at 0.2. The copy must land just behind its source,
    // at 0.25 and index 2, with the same colour.
    Gradient g;
    g.stops.insertStop(0.0f, jx::Color(0, 0, 0, 255), 0.5f);
    g.stops.insertStop(0.2f, jx::Color(10, 200, 30, 255), 0.5f);
    g.stops.insertStop(1.0f, jx::Color(255, 255, 255, 255), 0.5f);
    e.setGradient(g);
    e.selected = 1;
    WidgetEvent copy(kEventClick);
    copy.target = &p->copyButton;
    p->onEvent(copy);
    ASSERT_EQ(e.gradient.stops.count(), 4u);
    EXPECT_FLOAT_EQ(e.gradient.stops[2].position, 0.25f);
    EXPECT_EQ(e.gradient.stops[2].colour.packed(), jx::Color(10, 200, 30, 255).packed());
}

// One run through the button's life: events from code, opening by click, updates in both
// directions between button and panel, and closing. The events are not cleared after the start, so
// the expected counts grow from 1 to 3.
TEST_F(GradientEditorTest, ButtonPopupFollowsCodeAndClosesOnSecondClick) {
    auto* b = place<QVGradientButton>(panel, {10, 10, 80, 24});
    settle();
    panel->events.clear();
    b->setGradient(b->getGradient());
    EXPECT_TRUE(changesOf(b).empty()) << "an equal gradient sends nothing";
    b->setGradient(defaultGradient());
    EXPECT_EQ(changesOf(b), std::vector<int>{0});
    click(50, 22);
    QVGradientEditorPanel* p = b->getPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, QVID("gradient_editor_panel"));
    // Pins the number that the id string yields, so a change of the string or of the way ids are
    // computed shows up here.
    EXPECT_EQ(p->id.value, 0x6235729Eu);
    // Selects the stop that the next gradient changes, so that the fields have something new to
    // show.
    p->editor.selected = 1;
    p->syncFields();

    Gradient g;
    g.stops.insertStop(0.0f, jx::Color(0, 0, 0, 255), 0.5f);
    g.stops.insertStop(0.3f, jx::Color(0, 0, 255, 64), 0.25f);
    g.stops.insertStop(1.0f, jx::Color(255, 255, 255, 255), 0.5f);
    b->setGradient(g);
    EXPECT_EQ(p->editor.gradient, g);
    // The position is stored as a float, and 0.3f is not exactly 0.3. The expected value therefore
    // takes the same route through float; a plain 30.0 would not compare equal.
    EXPECT_EQ(p->position.getNumber(), double(0.3f) * 100.0) << "the panel shows the new stop at once";
    EXPECT_EQ(p->midpoint.getNumber(), 25.0);
    // The stop's alpha is 64, yet the colour button shows opaque blue: alpha is left to the
    // opacity field.
    EXPECT_EQ(p->colourButton.getColor().packed(), 0xFFFF0000u);
    EXPECT_EQ(changesOf(b).size(), 2u) << "the panel's own update stays inside";

    // The opposite direction: an edit made inside the panel reaches the button's gradient and
    // sends one more change from the button.
    p->editor.insertStopAt(0.6f);
    EXPECT_EQ(b->getGradient().stops.count(), 4u) << "the button follows the panel";
    EXPECT_EQ(changesOf(b).size(), 3u);

    // Holds the popup without keeping it alive, so the pointer turns false once the popup is
    // destroyed. A raw pointer could not be tested after that.
    WidgetSafePtrT<QVWidget> alive(b->getPopup());
    click(50, 22);
    EXPECT_FALSE(alive) << "a second click closes the panel";
    EXPECT_EQ(b->getPopup(), nullptr);
}

// With typeSelectable at 0 the type row is hidden and the panel works on a linear gradient even
// though the button was given a radial one; the stops pass over unchanged. The option is set
// before openPopup() so that it is in force when the panel is built.
TEST_F(GradientEditorTest, WithoutTypeChoiceThePopupIsLinear) {
    auto* b = place<QVGradientButton>(panel, {10, 10, 80, 24});
    Gradient g = defaultGradient();
    g.type = GradientType::Radial;
    b->setGradient(g);
    b->typeSelectable = 0;
    b->openPopup();
    QVGradientEditorPanel* p = b->getPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->typeRow.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(p->editor.gradient.type, GradientType::Linear);
    EXPECT_EQ(p->editor.gradient.stops, g.stops);
}

} // namespace
} // namespace qv::test
