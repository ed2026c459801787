// Tooltips: the manager's delays, switching, follow mode, hiding and the
// attached mode; the tooltip's placement beside the pointer and a rectangle.
#include <gtest/gtest.h>

#include "ui/core/widget_context.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/windows/popup_window.h"
#include "ui/widgets/windows/tooltip.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Drives a TooltipManager through simulated pointer moves, a manual clock and hand-emitted frames,
// and checks which tooltip is shown, for which widget and where. Moves change the hovered widget
// and queue timed show, switch and hide messages; nothing happens until runUntil() sets the clock
// and delivers what is due. frameAt() additionally emits the frame signal, on which the manager
// checks a shown tooltip against its target and the pointer. Two tipped widgets, `a` at x 100 to
// 220 and `b` at x 300 to 420, serve most tests. Placement is also tested directly on tooltips of
// a fixed size, and fading with a separate animation clock.
class TooltipTest : public StandardWidgetsTest {
protected:
    TooltipTest() {
        // The tests expect the tooltip to be a child of the root, for instance as
        // root()->lastChild(), so platform windows are turned off before the manager is attached.
        vm.platformWindowOption = false;
        manager.attach(&ctx());
        a = tipped({100, 100, 120, 30}, "Opens the file");
        b = tipped({300, 100, 120, 30}, "Saves the file");
    }
    // Runs before the manager member and then the base fixture's queue and context are destroyed,
    // so the manager lets go of both while they still exist.
    ~TooltipTest() override { manager.detach(); }
    QVWidget* tipped(jx::Rect r, const char* text) {
        QVWidget* w = place(panel, r);
        QVWidget::setTooltip(w, jx::ImmutableString::fromStaticCString(text));
        return w;
    }
    QVTooltip* tip() const { return manager.currentTooltip(); }
    // Null both when no tooltip is shown and when the shown one has no target; tests that must
    // tell the two apart check tip() as well.
    QVWidget* tipTarget() const { return tip() ? tip()->getTarget() : nullptr; }
    // Rests the pointer on a point at a time and delivers what is due.
    void moveAt(double t, int32_t x, int32_t y) {
        // The clock goes first: messages due up to `t` are delivered with the pointer still at its
        // old place, and the delays the move starts count from `t`.
        runUntil(t);
        move(x, y);
    }
    // Due messages are delivered before the frame signal, so the frame check sees the state as of
    // `t`.
    void frameAt(double t) {
        runUntil(t);
        ctx().platformFrame.emit();
    }

    TooltipManager manager{&queue};
    QVWidget* a = nullptr;
    QVWidget* b = nullptr;
};

// The show delay is one second from the move at 0.0: nothing at 0.99, shown at 1.0. The tooltip's
// corner is the pointer plus (20, 25), so (150, 110) gives (170, 135).
TEST_F(TooltipTest, FirstTooltipAfterTheShowDelayBesideThePointer) {
    EXPECT_EQ(TooltipManager::of(&ctx()), &manager);
    moveAt(0.0, 150, 110);
    runUntil(0.99);
    EXPECT_EQ(tip(), nullptr);
    runUntil(1.0);
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(tipTarget(), a);
    EXPECT_EQ(root()->lastChild(), tip()) << "the last child of the root";
    EXPECT_EQ(tip()->getRect().x, 170);
    EXPECT_EQ(tip()->getRect().y, 135);
    EXPECT_EQ(tip()->getText(), jx::ImmutableString::fromStaticCString("Opens the file"));
    EXPECT_TRUE(tip()->hasTextField());
    EXPECT_TRUE(tip()->flags & QVWidget::kIgnoreInput);
    EXPECT_EQ(tip()->settings, uint32_t(QVBaseWindow::kStayOnTop));
}

// The switch delay is 0.01 s. The move at 2.0 leaves the tooltip on `a`, and the message due at
// 2.01 gives the same tooltip object the target and text of `b`.
TEST_F(TooltipTest, MovingToTheNextWidgetSwitchesAfterTheSwitchDelay) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    QVTooltip* first = tip();
    ASSERT_NE(first, nullptr);
    moveAt(2.0, 350, 110);
    EXPECT_EQ(tipTarget(), a) << "not before the switch delay";
    runUntil(2.01);
    EXPECT_EQ(tipTarget(), b);
    EXPECT_EQ(tip(), first) << "with follow mode the tooltip is re-used";
    EXPECT_EQ(tip()->getText(), jx::ImmutableString::fromStaticCString("Saves the file"));
}

// Both delays after a close are covered. The first close is at 1.0 and `b` is hovered at 1.2, so
// 0.01 s is enough. The second close is at 1.21 and `a` is hovered at 3.0, 1.79 s later, so the
// full second applies and the tooltip comes at 4.0.
TEST_F(TooltipTest, ShortlyAfterACloseTheNextComesAfterTheSwitchDelay) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    click(150, 110);
    EXPECT_EQ(tip(), nullptr) << "a press closes the tooltip";
    // A stop on the bare panel makes the following move enter a widget anew instead of staying on
    // the one just clicked.
    moveAt(1.1, 20, 20);
    moveAt(1.2, 350, 110);
    runUntil(1.21);
    EXPECT_EQ(tipTarget(), b) << "within the gap grace time";
    click(350, 110);
    moveAt(2.0, 20, 20);
    moveAt(3.0, 150, 110);
    runUntil(3.5);
    EXPECT_EQ(tip(), nullptr) << "after the grace time: the show delay";
    runUntil(4.0);
    EXPECT_EQ(tipTarget(), a);
}

// The tooltip opens with the pointer at x 110. Moving to 160 is exactly 50 px and keeps it; moving
// to 200 is 90 px and closes it, although 200 is still inside `a`, which ends at 220.
TEST_F(TooltipTest, WithoutFollowModeItStaysAndHidesFarFromWhereItOpened) {
    ctx().config.tooltipFollowMouse = 0;
    moveAt(0.0, 110, 110);
    runUntil(1.0);
    ASSERT_NE(tip(), nullptr);
    const jx::Rect opened = tip()->getRect();
    // Child widgets of `a` change the hovered widget without leaving the tooltip widget.
    QVWidget* inner = place(a, {40, 0, 80, 30});
    moveAt(1.1, 160, 110);
    ASSERT_NE(tip(), nullptr) << "50 px or less: still shown";
    EXPECT_EQ(tip()->getRect().x, opened.x) << "it stays put";
    // Nested in `inner`, this one covers x 170 to 220 of the root, so the move to 200 enters yet
    // another widget without a tooltip of its own.
    place(inner, {30, 0, 50, 30});
    moveAt(1.2, 200, 110);
    EXPECT_EQ(tip(), nullptr) << "more than 50 px from the opening point";
}

// A menu at the root, and one in a layer the root holds (a host at its
// origin): the widgets inside the open menu show their help as anywhere;
// the help of a control beneath it closes when the menu opens, so none is
// drawn over the menu.
TEST_F(TooltipTest, HelpShowsInsideAnOpenMenuAndNotBeneathIt) {
    for (QVWidget* host : {static_cast<QVWidget*>(nullptr), static_cast<QVWidget*>(panel)}) {
        SCOPED_TRACE(host ? "in a layer" : "at the root");
        // Ten seconds after the previous pass, the grace time of an earlier tooltip is over, so
        // each pass starts with the full show delay: hovered at t + 0.1, shown at t + 1.1.
        const double t = clock.now + 10;
        moveAt(t, 20, 20);
        moveAt(t + 0.1, 150, 110);
        runUntil(t + 1.1);
        ASSERT_NE(tip(), nullptr);
        auto* menu = new QVPopupWindow(b, 0);
        if (host) menu->parentOverride.set(host);
        QVWidget* row = new QVWidget;
        menu->insertChild(row, 0, nullptr, 0);
        QVWidget::setTooltip(row, jx::ImmutableString::fromStaticCString("Cuts the row"));
        ASSERT_TRUE(menu->show(PopupPlacement::initAt({360, 200}, PopupPlacement::kBelow)));
        ASSERT_EQ(menu->parent, host ? host : root());
        // Fixed rectangles replace whatever size the menu took on opening, so the point aimed at
        // below is certain to lie in the row.
        menu->setRect({360, 200, 120, 40});
        row->setRect({0, 0, 120, 20});
        // The pointer has not moved since t + 0.1; it is the frame signal, not a hover change,
        // that gets the tooltip closed here.
        frameAt(t + 1.2);
        frameAt(t + 1.3);
        EXPECT_EQ(tip(), nullptr) << "a menu opening closes the help of a control beneath it";
        // Taken in root coordinates, because move() works in those and the menu's parent differs
        // between the two passes.
        const jx::Rect inRoot = row->getRectInRoot();
        moveAt(t + 1.4, 20, 20);
        moveAt(t + 1.5, inRoot.x + 5, inRoot.y + 10);
        runUntil(t + 3.0);
        EXPECT_EQ(ctx().hovered, row);
        EXPECT_EQ(tipTarget(), row) << "help for a widget inside the menu";
        // A further frame check must leave the row's tooltip open: being inside the menu, it is
        // not help beneath it.
        frameAt(t + 3.1);
        EXPECT_EQ(tipTarget(), row);
        menu->close();
        runUntil(t + 3.5);
        moveAt(t + 3.6, 20, 20);
        moveAt(t + 3.7, 150, 110);
        runUntil(t + 6.0);
        EXPECT_EQ(tipTarget(), a) << "help again once the menu is closed";
    }
}

// Attached mode lasts until the tooltip of its own target is closed. Pointer moves, clicks and the
// clock running to 5.0 leave it alone, and closeTooltipOf() with another widget, `b`, does not
// match; with `a` it closes the tooltip and ends the mode.
TEST_F(TooltipTest, APressClosesItUnlessAWidgetAttachedItsOwn) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    press(500, 400);
    EXPECT_EQ(tip(), nullptr);
    release(500, 400);
    auto* own = new QVTooltip(a);
    own->setText(jx::ImmutableString::fromStaticCString("42 %"));
    manager.attachTooltip(own, {150, 110});
    EXPECT_TRUE(manager.isAttachedMode());
    EXPECT_EQ(tip(), own);
    click(500, 400);
    moveAt(2.0, 350, 110);
    runUntil(5.0);
    EXPECT_EQ(tip(), own) << "hover and presses leave an attached tooltip alone";
    manager.closeTooltipOf(b);
    EXPECT_EQ(tip(), own);
    EXPECT_EQ(manager.getTooltipFor(a), own);
    manager.closeTooltipOf(a);
    EXPECT_EQ(tip(), nullptr);
    EXPECT_FALSE(manager.isAttachedMode());
}

// The show duration counts from the showing, not from the hover: shown at 1.0, still there at
// 7.99, gone at 8.0. Leaving a widget starts a shorter delay of 0.15 s, from 11.0 to 11.15.
TEST_F(TooltipTest, ItHidesAfterTheShowDurationAndShortlyAfterLeaving) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    runUntil(7.99);
    EXPECT_NE(tip(), nullptr);
    runUntil(8.0);
    EXPECT_EQ(tip(), nullptr) << "hidden after 7 s";
    moveAt(9.0, 350, 110);
    runUntil(10.0);
    ASSERT_EQ(tipTarget(), b);
    moveAt(11.0, 500, 400);
    EXPECT_NE(tip(), nullptr);
    runUntil(11.14);
    EXPECT_NE(tip(), nullptr);
    runUntil(11.15);
    EXPECT_EQ(tip(), nullptr) << "0.15 s after the pointer left";
}

TEST_F(TooltipTest, AShowAfterThePointerMovedOnDoesNothing) {
    moveAt(0.0, 150, 110);
    // Changes the hovered widget without a pointer move, while the show message for `a` is still
    // queued. When it falls due at 1.0 the widget is no longer hovered, and the message must have
    // no effect.
    QVWidget::setHoveredWidget(panel, false);
    runUntil(1.5);
    EXPECT_EQ(tip(), nullptr);
}

TEST_F(TooltipTest, TheFrameCheckClosesATooltipWhoseTargetDied) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    ASSERT_NE(tip(), nullptr);
    // Sets the time of the last move to 1.0. The frame at 1.01 is too close to it for the check to
    // run; the one at 1.2 is past the 0.05 s limit.
    moveAt(1.0, 151, 110);
    a->removeAndDelete();
    // The fixture's raw pointer would otherwise refer to a deleted widget.
    a = nullptr;
    frameAt(1.01);
    EXPECT_NE(tip(), nullptr) << "not within 0.05 s of the last move";
    frameAt(1.2);
    EXPECT_EQ(tip(), nullptr);
}

TEST_F(TooltipTest, TheFrameCheckHidesWhenThePointerIsNoLongerOverTheTarget) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    // The widget leaves the pointer, not the other way round, so no move event reports it. The
    // frame at 1.2 finds out and starts the 0.15 s hide delay, which ends at 1.35, just before the
    // check at 1.36.
    a->setRect({100, 300, 120, 30});
    frameAt(1.2);
    runUntil(1.36);
    EXPECT_EQ(tip(), nullptr);
}

TEST_F(TooltipTest, DetachClosesTheTooltipAndDropsPendingMessages) {
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    // Leaves a switch to `b` pending, due at 1.51, so that detach() has both a shown tooltip and a
    // queued message to deal with.
    moveAt(1.5, 350, 110);
    manager.detach();
    EXPECT_EQ(tip(), nullptr);
    EXPECT_EQ(TooltipManager::of(&ctx()), nullptr);
    EXPECT_EQ(manager.findMessage(TooltipManager::kShowMessage), nullptr);
    // Well past the time of the dropped message: had it stayed queued, it would be delivered here.
    // The fixture's destructor then calls detach() a second time, on a manager already detached.
    runUntil(3.0);
    EXPECT_EQ(tip(), nullptr);
}

// A widget with a tooltip for each half of it, as a toolbar drawn in one
// widget has one for each of its buttons.
class HalvesWidget : public QVWidget {
public:
    // The answer depends on `half` alone, not on the pointer, so a test changes the part by
    // setting `half` and then telling the manager. With a negative value it returns false and
    // leaves `out` untouched.
    bool getTooltipText(jx::ImmutableString& out, QVWidget** = nullptr) override {
        if (half < 0) return false;
        out = jx::ImmutableString::fromStaticCString(half == 0 ? "Left half" : "Right half");
        return true;
    }
    int32_t half = -1;
};

// The hovered widget stays the same throughout, so tooltipChangedUnderPointer() has to stand in
// for the hover change. The delays count from that call: told at 2.0, shown at 3.0, although the
// pointer arrived at 0.0.
TEST_F(TooltipTest, AWidgetsOwnPartsSwitchTheTooltipAsWidgetsDo) {
    auto* w = place<HalvesWidget>(panel, {100, 300, 200, 40});
    moveAt(0.0, 150, 310);
    runUntil(2.0);
    EXPECT_EQ(tip(), nullptr) << "no part with a tooltip yet";
    w->half = 0;
    manager.tooltipChangedUnderPointer(w);
    runUntil(2.99);
    EXPECT_EQ(tip(), nullptr) << "not before the show delay";
    runUntil(3.0);
    ASSERT_EQ(tipTarget(), w);
    EXPECT_EQ(tip()->getText(), jx::ImmutableString::fromStaticCString("Left half"));
    QVTooltip* first = tip();
    moveAt(4.0, 250, 310);
    w->half = 1;
    manager.tooltipChangedUnderPointer(w);
    runUntil(4.01);
    EXPECT_EQ(tip(), first) << "switched after the switch delay, re-used";
    EXPECT_EQ(tip()->getText(), jx::ImmutableString::fromStaticCString("Right half"));
    // A widget the pointer is not on changes nothing.
    manager.tooltipChangedUnderPointer(a);
    runUntil(5.0);
    EXPECT_EQ(tip(), first);
    w->half = -1;
    manager.tooltipChangedUnderPointer(w);
    runUntil(5.15);
    EXPECT_EQ(tip(), nullptr) << "hidden 0.15 s after the part without a tooltip";
}

// A tooltip of a fixed preferred size.
class SizedTooltip : public QVTooltip {
public:
    // Sets only the preferred size, which the placement starts from but may still reduce, as with
    // the 1000 px wide case below.
    SizedTooltip(QVWidget* target, int32_t w, int32_t h) : QVTooltip(target) {
        LayoutParams lp;
        lp.prefWidth = w, lp.prefHeight = h;
        setLayoutParams(lp);
    }
};

// The root is 800 by 600. Below the pointer at y 590 there is no room, so the tooltip goes above
// it: 590 - 25 - 40 = 525. At x 780 it is pushed back to 800 - 100 = 700. The width limit of 480
// is 60 characters of 8 px.
TEST_F(TooltipTest, PlacementBesideThePointer) {
    struct Case {
        const char* what;
        WidgetPoint pointer;
        int32_t w, h;
        jx::Rect expected;
    } cases[] = {
        {"below right of the pointer", {150, 110}, 100, 40, {170, 135, 100, 40}},
        {"above near the bottom", {400, 590}, 100, 40, {420, 525, 100, 40}},
        {"clamped at the right edge", {780, 110}, 100, 40, {700, 135, 100, 40}},
        {"at most 60 average characters wide", {10, 110}, 1000, 40, {30, 135, 480, 40}},
    };
    for (const Case& c : cases) {
        SizedTooltip t(a, c.w, c.h);
        const jx::Rect r = t.placeAtPointer(c.pointer);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.height, c.expected.height) << c.what;
    }
}

// Side 2 asks for below and side 1 for above, and a gap of -1 means the default. Above is 100 - 10
// - 40 = 50. From y 20 that would be -30, so it flips to 20 + 30 + 10 = 60. From y 540, below
// would end at 620, past the root's 600, so it goes to 490.
TEST_F(TooltipTest, PlacementBesideARectangle) {
    SizedTooltip t(a, 100, 40);
    const jx::Rect below = t.placeAtRect({100, 100, 120, 30}, 2, -1);
    EXPECT_EQ(below.y, 133) << "the default gap of 3 below";
    const jx::Rect above = t.placeAtRect({100, 100, 120, 30}, 1, 10);
    EXPECT_EQ(above.y, 50) << "side 1 prefers above";
    const jx::Rect flipped = t.placeAtRect({100, 20, 120, 30}, 1, 10);
    EXPECT_EQ(flipped.y, 60) << "no room above: below";
    const jx::Rect up = t.placeAtRect({100, 540, 120, 30}, 2, 10);
    EXPECT_EQ(up.y, 490) << "no room below: above";
    EXPECT_TRUE(t.showAtRect({100, 540, 120, 30}, 2, 10));
    EXPECT_EQ(t.parent, root());
    EXPECT_EQ(t.getRect().y, 490);
    // The tooltip lives on the stack, so it must leave the root before it goes out of scope.
    root()->removeChild(&t, 0);
}

// A widget that asks for an anchored tooltip gets it at its rectangle,
// below by its own gap, and the tooltip stays there while the pointer moves.
TEST_F(TooltipTest, AnAnchoredWidgetsTooltipSitsBelowItAndStays) {
    struct Case {
        int8_t gap;
        int32_t y;
    };
    const Case cases[] = {{-1, 133}, {6, 136}};
    double t = 0.0;
    for (const Case& c : cases) {
        a->flags2 |= QVWidget::kTooltipAnchored;
        a->tooltipPlacement = c.gap;
        moveAt(t, 150, 110);
        runUntil(t + 1.0);
        ASSERT_NE(tip(), nullptr);
        EXPECT_TRUE(tip()->anchored);
        EXPECT_TRUE(tip()->placedAtRect);
        EXPECT_EQ(tip()->getRect().x, 100) << "at the widget's left edge";
        EXPECT_EQ(tip()->getRect().y, c.y) << "gap " << int(c.gap);
        // These moves stay inside `a`, from x 155 to 170. A following tooltip would end at x 190.
        for (int32_t step = 1; step <= 4; ++step) moveAt(t + 1.0 + 0.01 * step, 150 + step * 5, 112);
        EXPECT_EQ(tip()->getRect().x, 100) << "it does not follow the pointer";
        moveAt(t + 1.1, 20, 20);
        runUntil(t + 3.0);
        // The next pass needs a fresh tooltip placed with its own gap, so the old one must be gone
        // first.
        ASSERT_EQ(tip(), nullptr);
        t += 4.0;
    }
}

// Coming from a widget whose following tooltip is shown, an anchored
// widget still gets its tooltip at its rectangle: the following one is not
// re-used for it.
TEST_F(TooltipTest, AnAnchoredWidgetIsAnchoredAfterAFollowingTooltip) {
    a->flags2 |= QVWidget::kTooltipAnchored;
    moveAt(0.0, 350, 110);
    runUntil(1.0);
    ASSERT_NE(tip(), nullptr);
    ASSERT_EQ(tipTarget(), b);
    EXPECT_FALSE(tip()->anchored);
    // The steps are x 300, 250, 200 and 150: the edge of `b`, the bare panel between the two, then
    // `a` twice.
    for (int32_t step = 1; step <= 4; ++step) moveAt(1.0 + 0.01 * step, 350 - step * 50, 110);
    // Also past 1.17, when a hide started by leaving `b` at 1.02 would fall due; the anchored
    // tooltip must outlast it.
    runUntil(1.2);
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(tipTarget(), a);
    EXPECT_TRUE(tip()->anchored);
    EXPECT_EQ(tip()->getRect().x, 100);
    EXPECT_EQ(tip()->getRect().y, 133);
}

// A widget that hands a tooltip window of its own: the manager shows that
// window (closing the one it showed) and marks it attached.
class OwnTooltipWidget : public QVWidget {
public:
    // The window is built on the first call that passes `ownWindow` and handed out again on later
    // ones. A caller that passes null gets the text only, and no window is made.
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override {
        out = jx::ImmutableString::fromStaticCString("42 %");
        if (ownWindow) {
            if (!window) {
                window = new QVTooltip(this);
                window->setText(out);
            }
            *ownWindow = window;
        }
        return true;
    }
    QVTooltip* window = nullptr;
};

TEST_F(TooltipTest, AWidgetsOwnTooltipWindowIsTheOneShown) {
    auto* w = place<OwnTooltipWidget>(panel, {100, 300, 200, 40});
    moveAt(0.0, 150, 110);
    runUntil(1.0);
    QVTooltip* made = tip();
    ASSERT_NE(made, nullptr);
    // `made` may be deleted when the other window is shown, so its state is read later through
    // this pointer, which turns null with the widget.
    WidgetSafePtrT<QVWidget> madeAlive(made);
    moveAt(2.0, 150, 310);
    runUntil(2.01);
    ASSERT_NE(w->window, nullptr);
    EXPECT_EQ(tip(), w->window) << "the widget's own window";
    EXPECT_TRUE(tip()->attached);
    EXPECT_EQ(tip()->parent, root());
    EXPECT_EQ(tip()->getText(), jx::ImmutableString::fromStaticCString("42 %"));
    EXPECT_TRUE(!madeAlive || (madeAlive->flags & QVWidget::kDying)) << "the tooltip shown before is closed";
}

// The text field follows the text: set to something, it is there as a child of the tooltip; set to
// empty again, it is gone.
TEST_F(TooltipTest, EmptyTextShowsNoTextField) {
    QVTooltip t(a);
    EXPECT_FALSE(t.hasTextField());
    t.setText(jx::ImmutableString::fromStaticCString("x"));
    EXPECT_TRUE(t.hasTextField());
    EXPECT_EQ(t.textField().parent, &t);
    EXPECT_TRUE(t.textField().getStyling());
    EXPECT_FALSE(t.textField().getInlineWidgets()) << "outside text never builds widgets";
    t.setText(jx::ImmutableString());
    EXPECT_FALSE(t.hasTextField());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

class TooltipFadeTest : public AnimatedWidgetsTest {
protected:
    TooltipFadeTest() {
        vm.platformWindowOption = false;
        manager.attach(&ctx());
        a = place(panel, {100, 100, 120, 30});
        QVWidget::setTooltip(a, jx::ImmutableString::fromStaticCString("Opens the file"));
    }
    ~TooltipFadeTest() override { manager.detach(); }
    // Hides the base fixture's animation manager of the same name; frames() is a method of the
    // base and still steps that one.
    TooltipManager manager{&queue};
    QVWidget* a = nullptr;
};

// Two clocks are at work: runUntil() brings the show message, and frames() alone advances the
// fade. Three frames over 0.05 s reach the middle of the 0.1 s fade, and 0.06 s more completes it.
TEST_F(TooltipFadeTest, FadesInFollowsThePointerAndFadesOut) {
    move(150, 110);
    runUntil(1.0);
    QVTooltip* tip = manager.currentTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_LT(tip->opacity, 0.01f) << "the fade starts transparent";
    frames(0.05, 3);
    EXPECT_GT(tip->opacity, 0.01f);
    EXPECT_LT(tip->opacity, 1.0f);
    frames(0.06, 3);
    EXPECT_EQ(tip->opacity, 1.0f) << "in over 0.1 s";
    move(160, 115);
    EXPECT_EQ(tip->getRect().x, 180) << "with follow mode it moves with the pointer";
    EXPECT_EQ(tip->getRect().y, 140);
    WidgetSafePtrT<QVWidget> alive(tip);
    // The manager forgets the tooltip at once, while the widget itself lives on until its fade out
    // ends and frames() runs the deferred deletions.
    manager.closeTooltip();
    EXPECT_EQ(manager.currentTooltip(), nullptr);
    EXPECT_TRUE(alive) << "still fading out";
    frames(0.12, 6);
    EXPECT_FALSE(alive) << "removed once faded out";
}

} // namespace
} // namespace qv::test
