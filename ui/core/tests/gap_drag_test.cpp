// Dragging the gaps of box layouts: grab zones, the hover highlight's
// timing, cursors, fixed and adaptive drags and junctions.
#include <gtest/gtest.h>

#include "input_fixture.h"
#include "ui/core/box_layout.h"
#include "ui/core/gap_drag.h"
#include "ui/core/touch_input.h"

namespace qv::test {
namespace {

// The fixture builds box layouts under the root and drives them with pointer calls. Rects come
// from relayoutAtSize, so a test lays out before it reads one, and the drag and hover state is
// read through state().
class GapDragTest : public InputFixture {
protected:
    // A derived destructor runs before the base one, so touchDrag is dropped while the fixture's
    // context still exists.
    ~GapDragTest() override { ctx().touchDrag.reset(); }
    // The spacing of 4 set here is what the pixel numbers in the tests rest on: with a first child
    // of 100, the gap spans 100 to 104 and its middle is 102.
    QVBoxLayout* box(QVWidget* parent, jx::Rect r, int32_t axis, int32_t mode) {
        auto* b = place<QVBoxLayout>(parent, r);
        b->setAxis(axis);
        b->setSpacing(4);
        b->setDragResize(mode);
        return b;
    }
    // Adds a child whose size and limits apply along the box's own axis; the other axis keeps the
    // LayoutParams defaults. The axis is read when this is called, so the box must have its axis
    // set before.
    template <class T = RecordingWidget>
    T* child(QVBoxLayout* b, int32_t pref, int32_t min = 10, int32_t max = 300) {
        auto* w = new T();
        b->insertChild(w, 0, nullptr, 0);
        LayoutParams lp;
        const bool x = b->getAxis() == QVBoxLayout::kAxisX;
        (x ? lp.prefWidth : lp.prefHeight) = pref;
        (x ? lp.minWidth : lp.minHeight) = min;
        (x ? lp.maxWidth : lp.maxHeight) = max;
        w->setLayoutParams(lp);
        return w;
    }
    // Returns a reference, so every read sees the state as the latest pointer event or highlight
    // step left it. The pointer is dereferenced without a test for null.
    LayoutGapDragState& state() { return *layoutGapDragState(); }
    // Asks the box itself for its cursor, not the widget under the pointer, so the answer reflects
    // the last move or press the box saw.
    int32_t cursorAt(QVBoxLayout* b) { return b->getCursor().kind; }
};

TEST_F(GapDragTest, GrabZoneWidensTheGapByHalfOfWhatTheGrabSizeExceedsTheSpacing) {
    QVBoxLayout* b = box(root(), {0, 0, 400, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    child(b, 100);
    QVWidget* first = b->firstChild();
    child(b, 100);
    b->relayoutAtSize();
    ASSERT_EQ(first->getRect().width, 100);
    // The gap is 100..104; the mouse adds (9 - 4) / 2 = 2 and touch (40 - 4) / 2 = 18 on each side.
    struct Case {
        int32_t x;
        bool touch, hit;
    };
    // Both ends of the zone count as hits. For the mouse, 100 - 2 = 98 and 104 + 2 = 106 hit while
    // 97 and 107 miss; for touch the limits are 82 and 122. The mouse's half of 5 is rounded down
    // to 2.
    const Case cases[] = {{97, false, false}, {98, false, true}, {106, false, true}, {107, false, false},
                          {81, true, false},  {82, true, true},  {122, true, true},  {123, true, false}};
    for (const Case& c : cases) {
        // A gap is identified by the child in front of it, so a hit must return the first child.
        EXPECT_EQ(findGapAt(b, {c.x, 50}, c.touch) == first, c.hit) << c.x << " touch " << c.touch;
        // The box's hitTest must agree with findGapAt at each point; 2 is its answer for a gap.
        EXPECT_EQ(b->hitTest({c.x, 50}, c.touch) == 2, c.hit) << c.x;
    }
    // No gap after the last child, and none with dragging off.
    EXPECT_EQ(findGapAt(b, {205, 50}, false), nullptr);
    // 102 is in the middle of the gap, so the mode alone makes the difference here.
    b->setDragResize(QVBoxLayout::kGapDragOff);
    EXPECT_NE(b->hitTest({102, 50}, false), 2);
}

TEST_F(GapDragTest, HoverHighlightWaitsThenFadesInAndOut) {
    QVBoxLayout* b = box(root(), {0, 0, 400, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    child(b, 100);
    child(b, 100);
    b->relayoutAtSize();
    // The clock is set before the move because the delay is counted from the moment the pointer
    // enters the gap.
    ctx().clock = 10.0;
    move(102, 50);
    ASSERT_TRUE(state().hovering);
    EXPECT_EQ(state().hoverBox.get(), b);
    EXPECT_TRUE(b->boxFlags & QVBoxLayout::kGapHover);
    // Moves the clock to t, advances the highlight once and returns its strength. Calls must go
    // forward in time, as each one continues from the state the previous one left.
    auto at = [&](double t) {
        ctx().clock = t;
        const bool more = stepGapHighlight();
        (void)more;
        return state().highlight;
    };
    EXPECT_FLOAT_EQ(at(10.0), 0.0f);
    EXPECT_FLOAT_EQ(at(10.21), 0.0f);
    // Shown from 0.22 s, fully after another 0.1 s.
    EXPECT_NEAR(at(10.225), 0.15f, 1e-3);
    // Both samples lie on one straight ramp that reaches full strength in 0.1 s, counted from 0.21
    // s: (0.225 - 0.21) / 0.1 = 0.15 and (0.275 - 0.21) / 0.1 = 0.65.
    EXPECT_NEAR(at(10.275), 0.65f, 1e-3);
    EXPECT_FLOAT_EQ(at(10.33), 1.0f);
    ctx().clock = 11.0;
    // False means there is nothing left to animate: the highlight is full and the pointer still
    // rests in the gap.
    EXPECT_FALSE(stepGapHighlight());
    // Leaving the gap for a child fades out over 0.14 s.
    move(50, 50);
    EXPECT_FALSE(state().hovering);
    // The clock stood at 11.0 when the pointer left, so 11.07 is half of the 0.14 s fade.
    EXPECT_NEAR(at(11.07), 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(at(11.14), 0.0f);
    // The box and its flag are released when the fade is finished, not when the pointer leaves,
    // since the highlight is still visible until then.
    EXPECT_EQ(state().hoverBox.get(), nullptr);
    EXPECT_FALSE(b->boxFlags & QVBoxLayout::kGapHover);
}

TEST_F(GapDragTest, FixedModeClampsToTheChildsMinimumAndMaximum) {
    QVBoxLayout* b = box(root(), {0, 0, 600, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    // The minimum is 0 on purpose, to show below that the drag has a floor of its own.
    QVWidget* first = child(b, 100, 0, 150);
    child(b, 100);
    b->relayoutAtSize();
    press(102, 50);
    // With the box holding the capture, the later move to x = -50, outside the box, still reaches
    // the drag.
    EXPECT_EQ(QVWidget::getCapturedWidget(), b);
    EXPECT_EQ(state().dragBox.get(), b);
    // The highlight shows at once and the cursor says what is dragged.
    EXPECT_FLOAT_EQ(state().highlight, 1.0f);
    EXPECT_EQ(cursorAt(b), kCursorColResize);
    // The pointer travels 132 - 102 = 30, so the child grows from 100 to 130.
    move(132, 50);
    b->relayoutAtSize();
    EXPECT_EQ(first->getRect().width, 130);
    // The travel of 298 would give 398; the child's maximum stops it at 150.
    move(400, 50);
    b->relayoutAtSize();
    EXPECT_EQ(first->getRect().width, 150);
    move(-50, 50);
    b->relayoutAtSize();
    // 100 - 152 is negative and the child's minimum is 0, yet the width ends at 1: a fixed drag
    // leaves at least one pixel.
    EXPECT_EQ(first->getRect().width, 1);
    release(-50, 50);
    EXPECT_EQ(state().dragBox.get(), nullptr);
    EXPECT_FALSE(b->boxFlags & QVBoxLayout::kGapDragging);
}

TEST_F(GapDragTest, AdaptiveModeMovesTheGapByTheDragWithinHalfAPixel) {
    QVBoxLayout* b = box(root(), {0, 0, 404, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragAdaptive);
    // The available width is shared out: 404 less the spacing of 4 leaves 200 for each child,
    // although both prefer 100.
    b->setDistribution(QVBoxLayout::kDistributeAvailable);
    QVWidget* first = child(b, 100);
    QVWidget* second = child(b, 100);
    b->relayoutAtSize();
    ASSERT_EQ(first->getRect().width, 200);
    ASSERT_EQ(second->getRect().width, 200);
    // The second pass starts from the sizes the first one left: 220 and 180 with the gap's middle
    // at 222, then back to 200 and 200. This shows that a finished drag carries over into the
    // next.
    for (int32_t d : {20, -20}) {
        const int32_t w1 = first->getRect().width, w2 = second->getRect().width;
        const int32_t gap = first->getRect().x + w1 + 2;
        press(gap, 50);
        move(gap + d, 50);
        release(gap + d, 50);
        b->relayoutAtSize();
        // Widths are whole pixels, so a tolerance of 0.5 accepts just the exact value.
        EXPECT_NEAR(first->getRect().width, w1 + d, 0.5) << d;
        EXPECT_NEAR(second->getRect().width, w2 - d, 0.5) << d;
    }
}

TEST_F(GapDragTest, JunctionShowsMoveAndOneDragMovesBothGaps) {
    QVBoxLayout* h = box(root(), {0, 0, 500, 300}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    QVWidget* a = child(h, 100);
    auto* v = new QVBoxLayout(QVBoxLayout::kAxisY);
    h->insertChild(v, 0, nullptr, 0);
    v->setSpacing(4);
    v->setDragResize(QVBoxLayout::kGapDragFixed);
    LayoutParams lp;
    lp.prefWidth = 200;
    v->setLayoutParams(lp);
    QVWidget* v1 = child(v, 100);
    child(v, 100);
    // The outer box goes first because it gives the nested box the rect that box then divides.
    h->relayoutAtSize();
    v->relayoutAtSize();
    ASSERT_EQ(v->getRect().x, 104);
    ASSERT_EQ(v1->getRect().height, 100);
    // x = 102 is in the outer gap and still left of the nested box, which starts at 104; y = 102
    // is level with the nested gap at 100 to 104. Being near both makes it a junction.
    move(102, 102);
    EXPECT_EQ(cursorAt(h), kCursorMove);
    press(102, 102);
    EXPECT_EQ(state().dragBox.get(), h);
    // The outer box owns the drag, and the crossing gap is again named by the child in front of
    // it.
    EXPECT_EQ(state().dragCrossing2.get(), v1);
    EXPECT_EQ(cursorAt(h), kCursorMove);
    // The move of 20 across and 30 down is split between the gaps: 100 + 20 for the outer child's
    // width, 100 + 30 for the nested child's height.
    move(122, 132);
    h->relayoutAtSize();
    v->relayoutAtSize();
    EXPECT_EQ(a->getRect().width, 120);
    EXPECT_EQ(v1->getRect().height, 130);
    release(122, 132);
    // Away from the nested gap the same gap gives col-resize.
    move(122, 20);
    EXPECT_EQ(cursorAt(h), kCursorColResize);
}

// A gap whose child or successor a layout animation moves starts no drag.
TEST_F(GapDragTest, AnimatedChildrenStartNoDrag) {
    // This clock stays at 0, so the animation cannot run out before the press.
    double clock = 0;
    AnimationManager manager{&clock};
    for (int animated : {0, 1}) {
        QVBoxLayout* b = box(root(), {0, 0, 600, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
        QVWidget* kids[2] = {child(b, 100), child(b, 100)};
        b->relayoutAtSize();
        WidgetAnimationLayout* a = b->ensureLayoutAnimation(&manager);
        ASSERT_NE(a, nullptr);
        a->animateChild(kids[animated], 10.0, 0, false, false, WidgetAnimationLayout::kEndNone);
        b->relayoutAtSize();
        // The gap's middle is taken from the current rect, since the animation may have changed
        // the first child's place or size.
        const int32_t gapX = kids[0]->getRect().x + kids[0]->getRect().width + 2;
        press(gapX, 50);
        EXPECT_EQ(state().dragBox.get(), nullptr) << "animated child " << animated;
        release(gapX, 50);
        // The same press at the same point now starts a drag, which shows that the animation was
        // what held it back.
        b->stopLayoutAnimation();
        press(gapX, 50);
        EXPECT_EQ(state().dragBox.get(), b) << "after the animation, child " << animated;
        release(gapX, 50);
        // The next pass puts its box at the same place, so this one must be gone first.
        b->removeAndDelete();
    }
}

TEST_F(GapDragTest, RemovingTheDraggedChildEndsTheDragAtTheNextMove) {
    QVBoxLayout* b = box(root(), {0, 0, 400, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    QVWidget* first = child(b, 100);
    child(b, 100);
    b->relayoutAtSize();
    press(102, 50);
    ASSERT_EQ(state().dragBox.get(), b);
    // The removal happens in the middle of a drag; the following move is what finds the child
    // missing and lets go.
    first->removeAndDelete();
    move(130, 50);
    EXPECT_EQ(state().dragBox.get(), nullptr);
    EXPECT_FALSE(b->boxFlags & QVBoxLayout::kGapDragging);
}

TEST_F(GapDragTest, DestroyedBoxLetsGoOfTheDragAndTheHover) {
    QVBoxLayout* b = box(root(), {0, 0, 400, 100}, QVBoxLayout::kAxisX, QVBoxLayout::kGapDragFixed);
    child(b, 100);
    child(b, 100);
    b->relayoutAtSize();
    press(102, 50);
    // Unlike a removed child, a removed box must clear the state without waiting for another
    // pointer event, so no move follows here.
    b->removeAndDelete();
    EXPECT_EQ(state().dragBox.get(), nullptr);
    EXPECT_EQ(state().hoverBox.get(), nullptr);
    EXPECT_FALSE(state().hovering);
    EXPECT_FLOAT_EQ(state().highlight, 0.0f);
}

} // namespace
} // namespace qv::test
