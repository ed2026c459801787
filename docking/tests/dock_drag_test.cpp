/*
 * Drives docking by simulated pointer input: a press on a title bar or tab, stepped moves, then a
 * release, with the dock tree, the drop preview and the captured widget checked on the way. Two
 * fixtures share the work: one keeps every window in the main viewport, the other lets windows
 * move into platform windows. Positions are read from laid out widgets, so a layout pass must come
 * between a change and the next point taken from it. Time moves only when a test advances the
 * clocks or runs frames, which is how the switching delay is measured. Dock changes are compared
 * as tree text once the animations have been run.
 */
#include <algorithm>
#include <functional>
#include <string>

#include "docking/dock_preview.h"
#include "docking/tests/dock_fixture.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv::test {
namespace {

class DockDragTest : public DockTest {
protected:
    DockDragTest() {
        // The headless back end keeps every window in the main viewport.
        vm.platformWindowOption = false;
        // The tests push this clock forward by hand, in pressAt() and in the delay test.
        clock.now = 100;
    }
    // Without a style sheet the title has no height: give it one.
    static void giveTitle(QVWindow* w) {
        // Equal minimum, preferred and maximum pin the height at 24, so no layout pass can squeeze
        // or stretch the title.
        LayoutParams lp;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
        w->titleLayout.setLayoutParams(lp);
    }
    // Hides the base fixture's method of the same name: the window also gets a title height and a
    // layout pass, so titlePoint() can be used on it straight away.
    QVDockWindow* floating(const char* title, jx::Rect r = {300, 200, 200, 150}) {
        QVDockWindow* w = DockTest::floating(title, r);
        giveTitle(w);
        root()->layoutWindowTree();
        return w;
    }
    // The title height is set before the layout pass and the rectangle after the insertion, so on
    // return the content lies below the title within `r`.
    QVDockContainerWindow* carrierAt(jx::Rect r) {
        auto* carrier = new QVDockContainerWindow;
        giveTitle(carrier);
        root()->insertChild(carrier, 0, nullptr, 0);
        carrier->setRect(r);
        root()->layoutWindowTree();
        return carrier;
    }
    // A window alone in a container window of that rectangle.
    QVDockWindow* inCarrierAt(const char* title, jx::Rect r) {
        // floating() puts the window under the root first, so it has to be removed there before
        // the container window can take it as a child.
        QVDockContainerWindow* carrier = carrierAt(r);
        QVDockWindow* w = floating(title);
        root()->removeChild(w, 0);
        carrier->addChild(w, 0, nullptr, 0);
        root()->layoutWindowTree();
        return w;
    }
    // A point on the window's title bar, `dx` from its left end.
    static WidgetPoint titlePoint(QVDockWindow* w, int32_t dx = 12) {
        // Reads the rectangle of the last layout pass; after docking or undocking, call
        // layoutWindowTree() first or the point belongs to the old place.
        const jx::Rect r = w->mover.getRectInRoot();
        return {r.x + dx, r.y + r.height / 2};
    }
    static WidgetPoint centreOf(const QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A press that never counts as the second of a double click.
    void pressAt(WidgetPoint p) {
        // Both clocks move on by 2, so successive presses in one test, even at the same point, are
        // far apart in time.
        clock.now += 2;
        ctx().clock += 2;
        press(p.x, p.y);
    }
    // Moves in steps, as a pointer does, with a layout pass after each.
    void dragTo(WidgetPoint from, WidgetPoint to, int steps = 4) {
        // Multiplying before dividing keeps the rounding from adding up, and the last step lands
        // exactly on `to`. From x 10 to 35 in 4 steps the pointer visits 16, 22, 28 and 35. The
        // layout pass gives preview widgets created by one move a rectangle before the next move
        // looks for them.
        for (int i = 1; i <= steps; ++i) {
            move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            root()->layoutWindowTree();
        }
    }
    // Drags the window by its title so that the pointer ends over the
    // widget's centre, waiting there for the preview; answers the pointer.
    WidgetPoint dragOnto(QVDockWindow* w, const std::function<QVWidget*()>& over, int32_t grab = 12) {
        // `over` is a function and not a widget because the buttons do not exist until the drag
        // has begun, and because the widget to aim at can change once the pointer reaches the
        // target.
        const WidgetPoint start = titlePoint(w, grab);
        pressAt(start);
        // This short first leg is what starts the drag and brings up the buttons; only after it
        // can over() find a side button.
        dragTo(start, {start.x + 20, start.y + 20});
        frames(0.5, 5);
        QVWidget* target = over();
        EXPECT_NE(target, nullptr);
        // The failure is already recorded; returning the start still gives the caller a point at
        // which to release the button.
        if (!target) return start;
        WidgetPoint p = centreOf(target);
        dragTo({start.x + 20, start.y + 20}, p);
        frames(0.5, 5);
        // The buttons may have slid or been re-centred: aim again.
        if ((target = over())) p = centreOf(target);
        // One more move, without travel if the aim is unchanged, lets the window hit test the
        // button at its final place and set its hovered button before the caller releases.
        dragTo(p, p, 1);
        return p;
    }
    // The cross is replaced or dropped as the target changes, so fetch it again after moves and
    // expect null when none is shown.
    QVDockSlotButtonContainer* crossOf(QVDockWindow* w) {
        return jx::typedObjectCast<QVDockSlotButtonContainer>(w->slotButtons.get());
    }
};

TEST_F(DockDragTest, ADockedWindowMovesOnlyPastTheUndockThreshold) {
    struct Case {
        bool touch;
        int32_t travel;
        bool undocks;
    };
    // The pairs close in on the limits from both sides: 9 and 11 px around 10 for the mouse, 39
    // and 41 px around 40 for touch.
    const Case cases[] = {{false, 9, false}, {false, 11, true}, {true, 39, false}, {true, 41, true}};
    for (const Case& c : cases) {
        QVDockWindow* a = floating("A");
        container->dockAtSide(a, kDockLeft);
        // The docking animation must end before the title is measured, or the press would miss the
        // settled title bar.
        frames(1.0, 4);
        root()->layoutWindowTree();
        const WidgetPoint p = titlePoint(a, 40);
        pressAt(p);
        ASSERT_EQ(QVWidget::getCapturedWidget(), &a->mover);
        // The travel is kept squared, so 39 becomes 1521 and 41 becomes 1681, on either side of 40
        // squared, 1600. The event goes straight to the mover since move() would make a mouse
        // move.
        if (c.touch) {
            // The press travel as the touch driver reports it.
            ctx().pressTravelSquared = c.travel * c.travel;
            WidgetEvent e(kEventMouseMove);
            e.touch = 1;
            e.x = c.travel;
            QVWidget::invokeEvent(&a->mover, e);
        } else {
            move(p.x + c.travel, p.y);
        }
        // An undocked window hangs directly under the root, while a docked one has a layout as its
        // parent, so the parent tells the two apart.
        EXPECT_EQ(a->parent == root(), c.undocks) << c.touch << " " << c.travel;
        EXPECT_EQ(a->isDocked(), !c.undocks);
        release(p.x + c.travel, p.y);
        // Each case docks a new window at the left, so the old one and its closing animation must
        // be gone first.
        a->removeAndDelete();
        frames(1.0, 4);
    }
}

TEST_F(DockDragTest, AFloatingWindowShowsTheSideButtonsAndTheCrossOverAnEmptyLayout) {
    QVDockWindow* b = floating("B");
    const WidgetPoint start = titlePoint(b);
    pressAt(start);
    // The first moves carry the pointer off B's starting place but keep it over the container,
    // whose content layout holds nothing yet.
    dragTo(start, {start.x - 100, start.y + 40});
    EXPECT_TRUE(b->titleDragActive);
    EXPECT_EQ(b->dropTarget.get(), &container->contentLayout) << "the empty content layout";
    EXPECT_EQ(b->sideButtonsOwner.get(), container);
    ASSERT_NE(container->getSideButton(0), nullptr);
    QVDockSlotButtonContainer* cross = crossOf(b);
    ASSERT_NE(cross, nullptr);
    // With no docked window there is nothing to dock beside, so the four direction buttons are
    // hidden and only index 4, the middle, can be used.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cross->buttons[i].getVisibility(), QVWidget::kInvisible);
    EXPECT_EQ(cross->buttons[4].getVisibility(), QVWidget::kVisible);
    // Over the middle button, released: docked into the layout.
    const WidgetPoint middle = centreOf(&cross->buttons[4]);
    dragTo({start.x - 100, start.y + 40}, middle);
    EXPECT_EQ(b->hoveredSlotButton.get(), &cross->buttons[4]);
    ASSERT_NE(b->regionIndicator.get(), nullptr);
    // A middle drop into the empty layout fills all of it, so the indicator covers the whole
    // rectangle and not a half.
    EXPECT_EQ(b->regionIndicator->getRect(), container->contentLayout.getRectInRoot());
    // The drop takes the cross down, so `cross` and its buttons must not be touched after this
    // release.
    release(middle.x, middle.y);
    EXPECT_EQ(b->parent, &container->contentLayout);
    EXPECT_EQ(b->slotButtons.get(), nullptr);
    EXPECT_EQ(b->regionIndicator.get(), nullptr);
    EXPECT_FALSE(b->titleDragActive);
    // The side buttons go by animation, so they are looked for only after these frames.
    frames(1.0, 4);
    EXPECT_EQ(container->getSideButton(0), nullptr) << "the side buttons went with the drop";
    EXPECT_EQ(QVWidget::getCapturedWidget(), nullptr);
}

TEST_F(DockDragTest, HoveringTheCrossKeepsTheTargetAndThePlaceholderOffersNone) {
    QVDockWindow* a = floating("A");
    QVDockWindow* a2 = floating("A2");
    a->dockIntoContainer(container);
    a2->dockIntoContainer(container);
    frames(1.0, 4);
    root()->layoutWindowTree();
    QVDockWindow* b = floating("B", {600, 450, 150, 100});
    const WidgetPoint start = titlePoint(b);
    pressAt(start);
    const WidgetPoint onA = centreOf(a);
    // 100 px below the centre keeps the pointer on A but off the cross, which sits centred on A.
    dragTo(start, {onA.x, onA.y + 100});
    ASSERT_EQ(b->dropTarget.get(), a);
    QVDockSlotButtonContainer* cross = crossOf(b);
    ASSERT_NE(cross, nullptr);
    // A corner of the cross: the target stays.
    const jx::Rect corner = cross->getContentRoot()->getChildAt(0)->getChildAt(0)->getRectInRoot();
    // The first cell of the top row holds no button, as the top button is the second cell. The
    // pointer is thus over the cross yet over no button, and the cross must not count as a new
    // target.
    dragTo({onA.x, onA.y + 100}, {corner.x + 1, corner.y + 1}, 1);
    EXPECT_EQ(b->dropTarget.get(), a);
    // Pending and current target being equal means that no switch is waiting.
    EXPECT_EQ(b->pendingDropTarget.get(), a);
    // The same pointer shows that the cross was kept and not built anew.
    EXPECT_EQ(crossOf(b), cross);
    // The same dock tree beside it: at once.
    const WidgetPoint onA2 = centreOf(a2);
    dragTo({corner.x + 1, corner.y + 1}, {onA2.x, onA2.y + 100}, 2);
    EXPECT_EQ(b->dropTarget.get(), a2);
    release(onA2.x, onA2.y + 100);
    EXPECT_EQ(b->parent, root()) << "released over no button: still floating";
    frames(1.0, 4);

    // A docked window dragged out leaves its placeholder under the pointer.
    root()->layoutWindowTree();
    const WidgetPoint p = titlePoint(a, 40);
    pressAt(p);
    // 12 px is just past the mouse threshold of 10, so A comes out while the pointer is still over
    // the gap it left.
    move(p.x + 12, p.y);
    ASSERT_EQ(a->parent, root());
    root()->layoutWindowTree();
    // The gap is no place to drop: it gives no target, and without one the side buttons stay away
    // as well.
    EXPECT_EQ(a->dropTarget.get(), nullptr);
    EXPECT_EQ(a->sideButtonsOwner.get(), nullptr);
    release(p.x + 12, p.y);
}

TEST_F(DockDragTest, AnotherDockTreeInFrontTakesOverOnlyAfterTheDelay) {
    QVDockWindow* a = floating("A");
    a->dockIntoContainer(container);
    frames(1.0, 4);
    root()->layoutWindowTree();
    // A container window over A holding P: another dock tree, in front.
    QVDockWindow* p = inCarrierAt("P", {100, 100, 300, 250});
    // The delay applies only to a window in front of the current target, so this order is a
    // precondition of the test.
    ASSERT_TRUE(QVWidget::compareTreeOrder(p, a));
    QVDockWindow* b = floating("B", {600, 450, 150, 100});
    const WidgetPoint start = titlePoint(b);
    pressAt(start);
    // The container window spans x 100 to 400 and y 100 to 350, so (500, 400) is over A alone.
    const WidgetPoint onA{500, 400};
    dragTo(start, onA);
    ASSERT_EQ(b->dropTarget.get(), a);
    const WidgetPoint onP = centreOf(p);
    // 60 px below P's centre is still inside P. The window under the pointer becomes the pending
    // target, but the current one does not change yet.
    dragTo(onA, {onP.x, onP.y + 60}, 2);
    EXPECT_EQ(b->dropTarget.get(), a) << "the old cross stays";
    EXPECT_EQ(b->pendingDropTarget.get(), p);
    // The two advances add up to 1.1 from the moment P became pending: at 0.5 the switch must
    // still wait, at 1.1 it must have happened. The 1 px move in between must not restart the
    // wait.
    clock.now += 0.5;
    dragTo({onP.x, onP.y + 60}, {onP.x + 1, onP.y + 60}, 1);
    EXPECT_EQ(b->dropTarget.get(), a) << "half the delay";
    clock.now += 0.6;
    // The pointer does not move here, so the switch has to come from the message queue; a user who
    // holds still gets the new cross too.
    queue.processMessages();
    root()->layoutWindowTree();
    EXPECT_EQ(b->dropTarget.get(), p) << "after the delay";
    // Back onto A, which is behind: at once.
    dragTo({onP.x + 1, onP.y + 60}, onA, 1);
    EXPECT_EQ(b->dropTarget.get(), a);
    release(onA.x, onA.y);
    frames(1.0, 4);
}

// Without a window of another tree in front of the target the cross moves
// at once: to a window of the same container, and to another tree's
// window that does not overlap the target.
TEST_F(DockDragTest, CandidatesOfTheSameTreeOrApartSwitchAtOnce) {
    QVDockWindow* a = floating("A");
    QVDockWindow* a2 = floating("A2");
    a->dockIntoContainer(container);
    // Splits the content into A above and A2 below, which lets P overlap one of them and stay
    // clear of the other.
    a2->dockBeside(a, kDockBottom);
    frames(1.0, 4);
    root()->layoutWindowTree();
    // Another dock tree in front, over A2 but clear of A.
    QVDockWindow* p = inCarrierAt("P", {100, 330, 300, 200});
    // The later steps rest on these two overlaps. If the split moved, the test would no longer
    // tell the immediate switch from the delayed one.
    ASSERT_FALSE(p->getRectInRoot().intersects(a->getRectInRoot()));
    ASSERT_TRUE(p->getRectInRoot().intersects(a2->getRectInRoot()));
    QVDockWindow* b = floating("B", {600, 450, 150, 100});
    const WidgetPoint start = titlePoint(b);
    pressAt(start);
    const jx::Rect ra = a->getRectInRoot(), ra2 = a2->getRectInRoot();
    // The points sit 10 px inside the left edges, away from the centred crosses. P starts at x
    // 100, so the point on A2 is over A2 and not over P, although their rectangles overlap.
    const WidgetPoint onA{ra.x + 10, ra.y + ra.height - 10}, onA2{ra2.x + 10, ra2.y + 10};
    dragTo(start, onA);
    ASSERT_EQ(b->dropTarget.get(), a);
    dragTo(onA, onA2, 1);
    EXPECT_EQ(b->dropTarget.get(), a2) << "the same container: at once";
    dragTo(onA2, onA, 1);
    ASSERT_EQ(b->dropTarget.get(), a);
    const jx::Rect rp = p->getRectInRoot();
    const WidgetPoint onP{rp.x + 10, rp.y + rp.height - 10};
    // The rectangles of P and the current target A decide here, not the pointer's path: P is in
    // front but does not touch A, so nothing of A's preview would be hidden.
    dragTo(onA, onP, 1);
    EXPECT_EQ(b->dropTarget.get(), p) << "another tree clear of the target: at once";
    // From A2, which P overlaps, the same move waits.
    dragTo(onP, onA2, 1);
    ASSERT_EQ(b->dropTarget.get(), a2);
    // Pointer end and candidate are the same as in the move from A; only the current target
    // differs, and A2 does intersect P.
    dragTo(onA2, onP, 1);
    EXPECT_EQ(b->dropTarget.get(), a2) << "in front and overlapping: the delay";
    release(onP.x, onP.y);
    frames(1.0, 4);
}

TEST_F(DockDragTest, TheTitleOfTheOnlyGroupOfAContainerWindowDragsThatWindow) {
    QVDockContainerWindow* carrier = carrierAt({200, 150, 300, 250});
    auto* group = new QVDockTabContainer;
    carrier->addChild(group, 0, nullptr, 0);
    QVDockWindow* p = floating("P");
    QVDockWindow* q = floating("Q");
    group->addTab(p);
    group->addTab(q);
    frames(1.0, 4);
    root()->layoutWindowTree();
    const WidgetPoint start = titlePoint(q, 30);
    pressAt(start);
    // The press on Q's title is handed to the container window's mover, as taking out the only
    // group would leave that window empty.
    EXPECT_EQ(QVWidget::getCapturedWidget(), &carrier->mover);
    const jx::Rect before = carrier->getRect();
    dragTo(start, {start.x + 30, start.y + 20});
    // The window moves by exactly the pointer's travel, 30 and 20, so the grabbed spot stays under
    // the pointer.
    EXPECT_EQ(carrier->getRect().x, before.x + 30);
    EXPECT_EQ(carrier->getRect().y, before.y + 20);
    EXPECT_EQ(dockTabContainerOf(q), group) << "the group stays in its window";
    release(start.x + 30, start.y + 20);
}

TEST_F(DockDragTest, DraggingADockedGroupByATitleTakesTheGroupOut) {
    QVDockWindow* a = floating("A");
    QVDockWindow* b = floating("B");
    a->dockIntoContainer(container);
    ASSERT_TRUE(b->dockBeside(a, kDockMiddle));
    frames(1.0, 4);
    root()->layoutWindowTree();
    QVDockTabContainer* group = dockTabContainerOf(b);
    ASSERT_NE(group, nullptr);
    const WidgetPoint start = titlePoint(b, 30);
    // The press is on B's title, but the group is what moves: A and B must still share it
    // afterwards.
    pressAt(start);
    dragTo(start, {start.x + 30, start.y + 30});
    // The group sits in a layout inside its new container window, hence the grandparent; the check
    // for a null parent keeps a failed undock from crashing the test.
    auto* carrier =
        jx::typedObjectCast<QVDockContainerWindow>(group->parent ? group->parent->parent : nullptr);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->parent, root());
    EXPECT_TRUE(carrier->titleDragActive);
    // The capture has passed to the new window's mover during the drag; otherwise the remaining
    // moves would not reach the window being dragged.
    EXPECT_EQ(QVWidget::getCapturedWidget(), &carrier->mover);
    EXPECT_EQ(tree(group), "tabs(A,B)");
    release(start.x + 30, start.y + 30);
    frames(1.0, 4);
    // What the group left behind in the content layout goes only when its animation ends, so the
    // count is taken after the frames.
    EXPECT_EQ(container->contentLayout.childCount(), 0);
}

// The operation stops quietly when a removal handler deletes the window it
// is moving.
TEST_F(DockDragTest, AWindowDeletedWhileItIsMovedStopsTheOperation) {
    QVDockWindow* victim = nullptr;
    bool deleted = false;
    // The flag is set before the delete because deleting a window can take it out of its parent
    // and call this handler again; without the flag the window would be deleted twice.
    jx::Slot<QVWidget*, QVWidget*, int32_t> handler([&](QVWidget*, QVWidget* child, int32_t) {
        if (child == victim && !deleted) {
            deleted = true;
            delete victim;
        }
    });
    ctx().childRemoving.connect(handler);
    // Undocked by its title.
    QVDockWindow* a = floating("A");
    QVDockWindow* a2 = floating("A2");
    a->dockIntoContainer(container);
    a2->dockIntoContainer(container);
    frames(1.0, 4);
    root()->layoutWindowTree();
    const WidgetPoint p = titlePoint(a, 40);
    pressAt(p);
    // Set only now, so that the removals made while docking A do not trigger the delete. From the
    // next move on `a` is dangling and must not be used.
    victim = a;
    move(p.x + 20, p.y + 20);
    EXPECT_TRUE(deleted);
    release(p.x + 20, p.y + 20);
    frames(1.0, 4);
    EXPECT_EQ(container->contentLayout.childCount(), 1) << "A2 alone";
    // Dropped beside a docked window, into tabs and at a side.
    using Drop = bool (*)(QVDockWindow*, QVDockWindow*, QVDockContainer*);
    // The lambdas capture nothing and so convert to plain function pointers; the three parameters
    // are common to all, whether used or not.
    const Drop drops[] = {
        [](QVDockWindow* w, QVDockWindow* t, QVDockContainer*) { return w->dockBeside(t, kDockRight); },
        [](QVDockWindow* w, QVDockWindow* t, QVDockContainer*) { return w->dockBeside(t, kDockMiddle); },
        [](QVDockWindow* w, QVDockWindow* t, QVDockContainer*) { return w->dockBeside(t, kDockBottom); },
        [](QVDockWindow* w, QVDockWindow*, QVDockContainer* c) {
            c->dockAtSide(w, kDockLeft);
            return true;
        },
    };
    for (Drop drop : drops) {
        deleted = false;
        victim = floating("V");
        // `victim` dangles after the drop, so the deletion is observed through a safe pointer,
        // which turns null.
        WidgetSafePtrT<QVDockWindow> held(victim);
        // The result is left unchecked: what matters is that the call returns after its window has
        // gone and that A2 keeps its place.
        drop(victim, a2, container);
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(held);
        frames(1.0, 4);
        EXPECT_NE(a2->parent, nullptr);
    }
    // No later removal, such as those of the fixture's teardown, can match a null victim.
    victim = nullptr;
}

TEST_F(DockDragTest, EndToEndByPostedPointerEvents) {
    // The three start without overlapping, so each title can be pressed whatever the stacking
    // order.
    QVDockWindow* a = floating("A", {300, 100, 200, 150});
    QVDockWindow* b = floating("B", {300, 280, 200, 150});
    QVDockWindow* c = floating("C", {550, 280, 200, 150});
    root()->layoutWindowTree();

    // A onto the container's left side button.
    WidgetPoint at = dragOnto(a, [&]() -> QVWidget* { return container->getSideButton(0); });
    EXPECT_EQ(a->hoveredSlotButton.get(), container->getSideButton(0));
    release(at.x, at.y);
    frames(1.0, 4);
    root()->layoutWindowTree();
    // The C at the end is the content layout, not the window titled C; "s" marks the side layout
    // created for A.
    EXPECT_EQ(mainTree(), "x[sx[A],C]");

    // B onto A's right cross button.
    at = dragOnto(b, [&]() -> QVWidget* {
        // Until A is the target this answers A itself, so the first aim brings up A's cross and
        // the second lands on its right button, index 2.
        auto* cross = crossOf(b);
        return cross && b->dropTarget.get() == a ? static_cast<QVWidget*>(&cross->buttons[2]) : a;
    });
    EXPECT_EQ(b->dropTarget.get(), a);
    release(at.x, at.y);
    frames(1.0, 4);
    root()->layoutWindowTree();
    EXPECT_EQ(mainTree(), "x[sx[A,B],C]");

    // C onto B's middle button.
    at = dragOnto(c, [&]() -> QVWidget* {
        // The same two-stage aim, now with index 4, the middle button, which joins B and C in
        // tabs.
        auto* cross = crossOf(c);
        return cross && c->dropTarget.get() == b ? static_cast<QVWidget*>(&cross->buttons[4]) : b;
    });
    EXPECT_EQ(c->dropTarget.get(), b);
    release(at.x, at.y);
    frames(1.0, 4);
    root()->layoutWindowTree();
    EXPECT_EQ(mainTree(), "x[sx[A,tabs(B,C)],C]");

    // C's tab out of the group.
    QVDockTabContainer* group = dockTabContainerOf(c);
    ASSERT_NE(group, nullptr);
    QVButton* tab = group->getTabButtonOfPage(c);
    ASSERT_NE(tab, nullptr);
    // The tabs need a fixed size here, as the titles did, for the press at a tab's centre to hit
    // that tab. The loop ends at the first index that has no button.
    LayoutParams tabSize;
    tabSize.minWidth = tabSize.prefWidth = tabSize.maxWidth = 80;
    tabSize.minHeight = tabSize.prefHeight = tabSize.maxHeight = 24;
    for (int32_t i = 0; QVButton* t = group->getTabButton(i); ++i) t->setLayoutParams(tabSize);
    root()->layoutWindowTree();
    const WidgetPoint t0 = centreOf(tab);
    pressAt(t0);
    // 200 px right and 150 px up is far enough to pull the page out and ends away from any drop
    // button.
    dragTo(t0, {t0.x + 200, t0.y - 150});
    release(t0.x + 200, t0.y - 150);
    frames(1.0, 4);
    root()->layoutWindowTree();
    // With one page left the group dissolves and B stands directly in the side layout; otherwise
    // the text would read "tabs(B)".
    EXPECT_EQ(mainTree(), "x[sx[A,B],C]");
    EXPECT_EQ(c->parent, root());
    EXPECT_FALSE(c->isDocked());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// With platform windows: the main viewport is at (100, 50) on a monitor
// whose work area is given per case.
class DockPopOutTest : public DockTest {
protected:
    // Enabled before any window is created, since the option decides whether a dragged window may
    // leave the main viewport.
    DockPopOutTest() { ctx().config.enableViewports = 1; }
};

TEST_F(DockPopOutTest, AWindowDraggedPastTheMainWindowGetsAPlatformWindow) {
    struct Case {
        int32_t dx;
        platform::MonitorRecord monitor;
        bool popsOut;
    };
    platform::MonitorRecord wide;
    wide.width = wide.workWidth = 1920;
    wide.height = wide.workHeight = 1080;
    // The monitor begins at x 100, exactly where the main window does, so there is no monitor area
    // to its left.
    platform::MonitorRecord endsAtTheMainWindow = wide;
    endsAtTheMainWindow.x = endsAtTheMainWindow.workX = 100;
    // The window starts at x 300, so a move of -302 puts its left edge at -2 and -310 puts it at
    // -10. With the viewport at x 100 the latter is 90 on the screen: inside the wide monitor,
    // outside the one that starts at 100.
    const Case cases[] = {
        {-302, wide, false},               // 2 px beyond the root
        {-310, wide, true},                // 10 px beyond, on the monitor
        {-310, endsAtTheMainWindow, false} // beyond the root but off the monitor
    };
    for (const Case& c : cases) {
        backend.monitors = {c.monitor};
        // The record of back end calls starts afresh, so the count of moves below belongs to this
        // case only.
        backend.calls.clear();
        QVDockWindow* w = floating("W", {300, 200, 200, 150});
        LayoutParams lp;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
        w->titleLayout.setLayoutParams(lp);
        root()->layoutWindowTree();
        const jx::Rect title = w->mover.getRectInRoot();
        const WidgetPoint start{title.x + 12, title.y + 12};
        ctx().clock += 2;
        press(start.x, start.y);
        ASSERT_EQ(QVWidget::getCapturedWidget(), &w->mover);
        // Two moves: the first leaves the window inside the root, so the outcome depends on the
        // second one.
        move(start.x + c.dx / 2, start.y);
        move(start.x + c.dx, start.y);
        EXPECT_EQ(w->isViewportHosted(), c.popsOut) << c.dx << " " << c.monitor.workX;
        EXPECT_EQ(w->viewportId != QVBaseWindow::kNoViewport, c.popsOut);
        if (c.popsOut) {
            Viewport* own = w->getViewport();
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own, main);
            EXPECT_EQ(vm.getOwnerViewport(own), main) << "owned by the main window's viewport";
            EXPECT_EQ(QVWidget::getCapturedWidget(), &w->mover) << "the title bar keeps the pointer";
            // rfind with position 0 matches only at the start, so it tests the prefix and ignores
            // the arguments recorded after it. Exactly one call means the move is handed over once
            // and not at every pointer move.
            EXPECT_EQ(std::count_if(backend.calls.begin(), backend.calls.end(),
                                    [](const std::string& call) { return call.rfind("beginMove", 0) == 0; }),
                      1)
                << "the platform window follows the pointer";
        }
        release(start.x + c.dx, start.y);
        // Taken before the removal, because the window may go at any point of the steps that
        // follow and `w` could not be asked any more.
        WidgetSafePtrT<QVDockWindow> held(w);
        w->removeAndDelete();
        frames(1.0, 4);
        vm.destroyRequested();
        EXPECT_FALSE(held);
    }
}

} // namespace
} // namespace qv::test
