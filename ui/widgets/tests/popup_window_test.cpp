// Popup windows: the placement engine, the settle loop, platform windows,
// the DPI follow-up, input swallowing, dismissal and the focus hand-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/run_loop.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"

#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/popup_window.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// A popup of a fixed preferred size.
class SizedPopup : public QVPopupWindow {
public:
    SizedPopup(QVWidget* target, int32_t options, int32_t w, int32_t h) : QVPopupWindow(target, options) {
        // The size goes in through the layout parameters, so the placement code gets it by the
        // same preferred-size path as for an ordinary widget.
        setSize(w, h);
    }
    void setSize(int32_t w, int32_t h) {
        // The parameters are built anew on each call, so a layout parameter set earlier goes back
        // to its default.
        LayoutParams lp;
        lp.prefWidth = w, lp.prefHeight = h;
        setLayoutParams(lp);
    }
};

// Grows by 10 pixels each time it is laid out: it never settles.
class GrowingPopup : public QVPopupWindow {
public:
    explicit GrowingPopup(QVWidget* target) : QVPopupWindow(target, 0) {}
    void calculatePreferredSize(PreferredSize& out, AvailableSize) override {
        out = PreferredSize{};
        // The width follows the number of layouts done so far: 100 before the first, 110 after it,
        // 140 after the fourth.
        out.prefWidth = 100 + 10 * layouts;
        out.prefHeight = 50;
        out.sizeDependency = 3;
    }
    // The count goes up and the cached size is dropped before the base class lays out. Without
    // clearing kSizeCacheValid the next measurement could reuse the old width, and the popup would
    // seem to settle.
    void layoutChildren(LayoutPassContext& c, bool force, bool t) override {
        ++layouts;
        flags &= ~kSizeCacheValid;
        QVPopupWindow::layoutChildren(c, force, t);
    }
    int layouts = 0;
};

// Runs popups inside the root's own viewport with a fixture that does not animate, so rectangles
// are in root coordinates and close() deletes the popup at once.
class PopupTest : public StandardWidgetsTest {
protected:
    PopupTest() { vm.platformWindowOption = false; }
    QVWidget* anchor(jx::Rect r) { return place(panel, r); }
    // Where the engine puts a popup of a size against an anchor in the 800 x 600 root.
    jx::Rect placed(QVWidget* a, int32_t w, int32_t h, const PopupPlacement& p) {
        // This popup lives on the stack and is not shown. It serves as the source of the preferred
        // size, so the result depends on the placement, the anchor and the 800 x 600 area at
        // offset 0, 0.
        SizedPopup popup(a, 0, w, h);
        return QVPopupWindow::placeRect(p, &popup, a, {800, 600}, {0, 0});
    }
    // The popup is allocated here and deletes itself when it closes, so callers must not use the
    // returned pointer after that. Tests that need to know whether it is gone hold a
    // WidgetSafePtrT, which turns false when the widget dies.
    SizedPopup* shown(QVWidget* a, int32_t w, int32_t h, const PopupPlacement& p, int32_t options = 0) {
        auto* popup = new SizedPopup(a, options, w, h);
        EXPECT_TRUE(popup->show(p));
        return popup;
    }
};

TEST_F(PopupTest, PlacementFlipsShrinksAndClamps) {
    // The alignments are 0 left, 1 above, 2 right and 3 below the anchor. The results keep 4
    // pixels free at the edges of the area. With an anchor from y 300 to 330 there are 596 - 330 =
    // 266 pixels below and 300 - 4 = 296 above, so a height of 400 goes above and shrinks to 296
    // at y 4.
    struct Case {
        const char* what;
        jx::Rect anchor;
        int32_t w, h, alignment;
        jx::Rect expected;
    } cases[] = {
        {"below, no room: above", {100, 560, 120, 30}, 200, 150, 3, {100, 410, 200, 150}},
        {"below, fits below", {100, 100, 120, 30}, 200, 150, 3, {100, 130, 200, 150}},
        {"below, more room above, full height", {100, 500, 120, 30}, 200, 300, 3, {100, 200, 200, 300}},
        {"below, shrinks to the larger space", {100, 300, 120, 30}, 200, 400, 3, {100, 4, 200, 296}},
        {"above, no room: below", {100, 20, 120, 30}, 200, 150, 1, {100, 50, 200, 150}},
        {"left, no room: right", {10, 100, 60, 30}, 150, 100, 0, {70, 100, 150, 100}},
        {"right, no room: left", {700, 100, 60, 30}, 150, 100, 2, {550, 100, 150, 100}},
        {"below a wide anchor: its width", {100, 100, 300, 30}, 200, 100, 3, {100, 130, 300, 100}},
        {"wider than the area: right edge inside", {-50, 100, 900, 30}, 200, 100, 3, {-104, 130, 900, 100}},
        {"right clamp", {700, 100, 60, 30}, 200, 100, 3, {596, 130, 200, 100}},
    };
    for (const Case& c : cases) {
        QVWidget* a = anchor(c.anchor);
        // When the popup is wider than the area, the right edge wins over the left one: a width of
        // 900 gives x = 796 - 900 = -104. A width of 200 at anchor x 700 is moved back to 796 -
        // 200 = 596.
        const jx::Rect r = placed(a, c.w, c.h, PopupPlacement::initUnplaced(c.alignment));
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.height, c.expected.height) << c.what;
    }
}

TEST_F(PopupTest, ExplicitPointDistanceOffsetMaxWidthAndMargins) {
    // The anchor is wider than the 200 pixel popup on purpose: a width of 300 in a result shows
    // that the target's width was matched, 200 that it was not.
    QVWidget* a = anchor({100, 100, 300, 30});
    // A context menu at a point of the anchor: no width matching.
    jx::Rect r = placed(a, 200, 100, PopupPlacement::initAt({20, 10}, 3));
    // The point counts from the anchor's corner: 100 + 20 and 100 + 10. The popup starts at that
    // point and not below the anchor's bottom edge at 130.
    EXPECT_EQ(r.x, 120);
    EXPECT_EQ(r.y, 110);
    EXPECT_EQ(r.width, 200);
    PopupPlacement p = PopupPlacement::initUnplaced(3);
    // For a popup below its anchor, distance moves it along y (130 + 5 = 135) and crossOffset
    // along x (100 + 7 = 107). The maximum width is applied after the match with the target, so it
    // can undercut the target's width.
    p.distance = 5, p.crossOffset = 7, p.maxWidth = 250;
    r = placed(a, 200, 100, p);
    EXPECT_EQ(r.x, 107);
    EXPECT_EQ(r.y, 135);
    EXPECT_EQ(r.width, 250) << "matched to 300, then limited";
    p = PopupPlacement::initUnplaced(3);
    // The bottom margin widens the gap on the side where the popup opens: 130 + 10 = 140.
    p.margins.bottom = 10;
    p.matchTargetWidth = 0;
    r = placed(a, 200, 100, p);
    EXPECT_EQ(r.y, 140);
    EXPECT_EQ(r.width, 200);
}

TEST_F(PopupTest, LimitWidgetKeepsThePopupInsideUnlessTooSmall) {
    QVWidget* a = anchor({300, 300, 60, 30});
    // The limit is an ordinary widget whose rectangle, y 200 to 400 here, takes the place of the
    // whole area in the fit test.
    QVWidget* box = anchor({200, 200, 300, 200});
    PopupPlacement p = PopupPlacement::initUnplaced(3);
    p.limit = box;
    // Inside the limit, less 4 pixels at each end, there are 396 - 330 = 66 pixels below the
    // anchor and 300 - 204 = 96 above. Neither holds 150, so the larger space is taken and the
    // height cut to 96.
    jx::Rect r = placed(a, 150, 150, p);
    // Below does not fit in the box (bottom 400): more room above within it.
    EXPECT_EQ(r.y, 300 - 96);
    EXPECT_EQ(r.height, 96);
    // A height of 7 is less than 4 + 4, so no space would remain inside this limit. The popup
    // falls back to the full area, where 150 pixels fit below the anchor.
    QVWidget* tiny = anchor({200, 200, 300, 7});
    p.limit = tiny;
    r = placed(a, 150, 150, p);
    EXPECT_EQ(r.y, 330) << "a limit thinner than twice the padding is ignored";
    EXPECT_EQ(r.height, 150);
}

TEST_F(PopupTest, ShownPopupIsTheRootsLastChildWithItsSettings) {
    QVWidget* a = anchor({100, 560, 120, 30});
    SizedPopup* popup = shown(a, 200, 150, PopupPlacement::initUnplaced(3));
    // The popup is a child of the root, not of its target, and being last it comes after its
    // siblings. The link to the target is kept apart from this, through getTarget() and
    // getEventParent().
    EXPECT_EQ(root()->lastChild(), popup);
    EXPECT_EQ(popup->getRect().x, 100);
    EXPECT_EQ(popup->getRect().y, 410);
    EXPECT_EQ(popup->getRect().width, 200);
    EXPECT_EQ(popup->settings, 0x400u);
    EXPECT_TRUE(popup->flags2 & QVWidget::kNoInheritFont);
    EXPECT_EQ(popup->getEventParent(), a);
    EXPECT_EQ(popup->getTarget(), a);
    EXPECT_TRUE(popup->wantsKeyboardInput());
    jx::ImmutableString name;
    EXPECT_EQ(popup->getCssTypeName(name).sv(), "QVPopupWindow");
    // The safe pointer is taken before close(), since the raw pointer dangles once the popup has
    // deleted itself.
    WidgetSafePtrT<QVWidget> alive(popup);
    popup->close();
    EXPECT_FALSE(alive);
}

TEST_F(PopupTest, SettleLoopStopsAfterTheFourthPass) {
    QVWidget* a = anchor({100, 100, 50, 30});
    auto* popup = new GrowingPopup(a);
    PopupPlacement p = PopupPlacement::initUnplaced(3);
    // With width matching off, the width comes from the popup's own measurement alone.
    p.matchTargetWidth = 0;
    popup->show(p);
    // Each pass measures a wider popup, so the rectangle keeps changing and the pass limit ends
    // the loop. The final width is 100 + 10 * 4 = 140, which means that the size measured after
    // the fourth layout was still applied.
    EXPECT_EQ(popup->layouts, 4);
    EXPECT_EQ(popup->getRect().width, 140) << "the last placed rectangle";
    popup->close();
}

TEST_F(PopupTest, InputIsSwallowedUnlessItPassesThrough) {
    QVWidget* a = anchor({100, 100, 50, 30});
    SizedPopup* popup = shown(a, 100, 100, PopupPlacement::initUnplaced(3));
    // True from onEvent means that the popup consumed the event, so it does not travel on to the
    // widgets behind it.
    for (uint32_t type : {kEventMouseDown, kEventMouseMove, kEventTouchDown, kEventKeyDown, kEventWheel}) {
        WidgetEvent e(type);
        EXPECT_TRUE(popup->onEvent(e)) << type;
    }
    // A change notification is not user input, so the popup lets it through even with its default
    // options.
    WidgetEvent changed(kEventChanged);
    EXPECT_FALSE(popup->onEvent(changed));
    popup->setOptions(QVPopupWindow::kPassInputThrough);
    WidgetEvent down(kEventMouseDown), wheel(kEventWheel);
    EXPECT_FALSE(popup->onEvent(down));
    EXPECT_TRUE(popup->onEvent(wheel)) << "the wheel always";
    WidgetSafePtrT<QVWidget> alive(popup);
    WidgetEvent shortcut(kEventShortcut);
    // The close command arrives as a shortcut event whose refId names it. Handling it deletes the
    // popup inside onEvent, so nothing may touch the popup after the call, and the check goes
    // through the safe pointer.
    shortcut.refId = QVID("close").value;
    EXPECT_TRUE(popup->onEvent(shortcut));
    EXPECT_FALSE(alive);
}

TEST_F(PopupTest, OutsidePressWheelAndContextMenuClose) {
    QVWidget* a = anchor({100, 100, 50, 30});
    QVWidget* other = anchor({500, 400, 50, 50});
    for (uint32_t type : {kEventMouseDown, kEventWheel, kEventContextMenu}) {
        // Each type needs a new popup, because the outside event at the end of the pass deletes
        // the current one.
        WidgetSafePtrT<QVWidget> alive(shown(a, 100, 100, PopupPlacement::initUnplaced(3)));
        WidgetEvent inside(type);
        QVWidget::invokeEvent(alive.get(), inside);
        EXPECT_TRUE(alive) << type;
        WidgetEvent outside(type);
        // The event is sent to a widget unrelated to the popup. The popup still learns of it, so
        // it must watch events beyond its own subtree.
        QVWidget::invokeEvent(other, outside);
        EXPECT_FALSE(alive) << type;
    }
    // A real press outside through the input core.
    WidgetSafePtrT<QVWidget> alive(shown(a, 100, 100, PopupPlacement::initUnplaced(3)));
    // The point lies in the other widget (500 to 550, 400 to 450) and clear of the popup, which
    // covers 100 to 200 by 130 to 230.
    press(520, 420);
    release(520, 420);
    EXPECT_FALSE(alive);
}

TEST_F(PopupTest, TargetCountsAsInsideWithOptionOne) {
    QVWidget* a = anchor({100, 100, 50, 30});
    // With option 1 a press on the target leaves the popup open, so a button that opened it can
    // handle the press itself. Without the option, the same press counts as outside and closes it.
    WidgetSafePtrT<QVWidget> with(shown(a, 100, 100, PopupPlacement::initUnplaced(3), 1));
    WidgetEvent down(kEventMouseDown);
    QVWidget::invokeEvent(a, down);
    EXPECT_TRUE(with);
    // The first popup survived the press, so it is closed here to leave the second one alone with
    // the next event.
    static_cast<QVPopupWindow*>(with.get())->close();
    WidgetSafePtrT<QVWidget> without(shown(a, 100, 100, PopupPlacement::initUnplaced(3), 0));
    WidgetEvent again(kEventMouseDown);
    QVWidget::invokeEvent(a, again);
    EXPECT_FALSE(without);
}

TEST_F(PopupTest, FocusOutsideAndADyingTargetClose) {
    QVWidget* a = anchor({100, 100, 50, 30});
    QVWidget* other = anchor({500, 400, 50, 50});
    other->flags |= QVWidget::kFocusable;
    SizedPopup* popup = shown(a, 100, 100, PopupPlacement::initUnplaced(3));
    // A focusable child is needed to tell the two cases apart: focus moving within the popup's
    // subtree keeps it open, focus going elsewhere closes it.
    QVWidget* inner = place(popup, {0, 0, 50, 50});
    inner->flags |= QVWidget::kFocusable;
    WidgetSafePtrT<QVWidget> alive(popup);
    QVWidget::setFocusedWidget(inner, 0);
    EXPECT_TRUE(alive) << "focus inside";
    QVWidget::setFocusedWidget(other, 0);
    EXPECT_FALSE(alive);

    QVWidget* holder = anchor({100, 300, 200, 100});
    // The target sits one level down, so deleting its holder tests more than the direct death of
    // the target. The popup hangs on the root and would not be deleted along with the holder by
    // parentage.
    QVWidget* t = place(holder, {0, 0, 50, 30});
    alive.set(shown(t, 100, 100, PopupPlacement::initUnplaced(3)));
    panel->removeChild(holder, 0);
    holder->removeAndDelete();
    EXPECT_FALSE(alive) << "an ancestor of the target died";
}

TEST_F(PopupTest, DeletionGivesFocusBackToThePreviousFocusElseTheTarget) {
    QVWidget* a = anchor({100, 100, 50, 30});
    a->flags |= QVWidget::kFocusable;
    QVWidget* before = anchor({300, 300, 50, 30});
    before->flags |= QVWidget::kFocusable;
    // Focus is set before the popup is shown, since show() notes the focused widget as the one to
    // return to.
    QVWidget::setFocusedWidget(before, 0);
    SizedPopup* popup = shown(a, 100, 100, PopupPlacement::initUnplaced(3));
    EXPECT_EQ(popup->getFocusReturnWidget(), before);
    QVWidget* inner = place(popup, {0, 0, 50, 50});
    inner->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(inner, 0);
    // Focus is inside the popup when it goes away, so it has to be handed on. It goes to the
    // widget noted at show time and not to the target, though the target can take focus too.
    popup->deleteWindow();
    EXPECT_EQ(QVWidget::getFocusedWidget(), before);

    // Clearing the focus first leaves show() with no earlier widget to note, which makes the
    // target the fallback.
    QVWidget::setFocusedWidget(nullptr, 0);
    popup = shown(a, 100, 100, PopupPlacement::initUnplaced(3));
    EXPECT_EQ(popup->getFocusReturnWidget(), a) << "nothing had focus: the target";
    inner = place(popup, {0, 0, 50, 50});
    inner->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(inner, 0);
    popup->deleteWindow();
    EXPECT_EQ(QVWidget::getFocusedWidget(), a);
}

TEST_F(PopupTest, ADisplayScaleChangeRescalesThePlacement) {
    QVWidget* a = anchor({100, 100, 60, 30});
    PopupPlacement p = PopupPlacement::initUnplaced(3);
    p.distance = 10, p.crossOffset = 4, p.maxWidth = 300, p.inset = 2;
    SizedPopup* popup = shown(a, 100, 100, p);
    EXPECT_EQ(popup->getTargetDpi(), 96);
    // The anchor's bottom is at 130, the inset of 2 takes 4 off and the distance adds 10, which
    // gives 136. The cross offset has no part in y.
    EXPECT_EQ(popup->getRect().y, 100 + 30 - 4 + 10);
    root()->setScale(2.0f, true);
    // The new scale is picked up by the popup's layout. From 96 to 192 DPI the factor is 2, and it
    // is applied to the stored placement itself: 10, 4, 300 and 2 become 20, 8, 600 and 4.
    popup->layoutWindowTree();
    EXPECT_EQ(popup->getTargetDpi(), 192);
    EXPECT_EQ(popup->getPlacement().distance, 20);
    EXPECT_EQ(popup->getPlacement().crossOffset, 8);
    EXPECT_EQ(popup->getPlacement().maxWidth, 600);
    EXPECT_EQ(popup->getPlacement().inset, 4);
    // The anchor stays at x 100, so the shift comes from the doubled cross offset alone.
    EXPECT_EQ(popup->getRect().x, 100 + 8);
    root()->setScale(1.0f, true);
    popup->close();
}

// With platform windows and a monitor whose work area is larger than the
// main viewport (at 100, 50, 800 x 600).
class PlatformPopupTest : public StandardWidgetsTest {
protected:
    PlatformPopupTest() { usePlatformWindows(); }
    Viewport* viewportOf(QVWidget* w) { return vm.getViewportOfWidget(w); }
};

TEST_F(PlatformPopupTest, APopupOutsideItsRootGetsAViewportOfItsOwn) {
    QVWidget* a = place(panel, {100, 560, 120, 30});
    auto* popup = new SizedPopup(a, 0, 200, 150);
    popup->show(PopupPlacement::initUnplaced(3));
    Viewport* v = viewportOf(popup);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v, main) << "below the button, on the monitor, outside the root";
    EXPECT_EQ(v->flags & 0x3Fu, 0x3Bu);
    // Viewport positions are in screen coordinates: the main viewport's origin (100, 50) is added
    // to the popup's place in the root (100, 590). Inside the root a height of 150 would not fit
    // below 590, but the larger work area has room, so there is no flip.
    EXPECT_EQ(v->x, 100 + 100);
    EXPECT_EQ(v->y, 50 + 590);
    EXPECT_EQ(vm.getOwnerViewport(v), main);
    // Re-placing moves the platform window.
    a->setRect({150, 560, 120, 30});
    // Moving the target does not move the popup by itself here: updateRect() places it again, and
    // the new x reaches the backend's window as 100 + 150.
    popup->updateRect(false);
    EXPECT_EQ(backend.slots[v->backendSlot].x, 100 + 150);
    EXPECT_EQ(backend.slots[v->backendSlot].y, 50 + 590);
    // A submenu-like popup whose target sits in the popup's platform window
    // gets one of its own too.
    QVWidget* inner = place(popup, {0, 0, 50, 20});
    auto* second = new SizedPopup(inner, 0, 50, 50);
    second->show(PopupPlacement::initUnplaced(2));
    Viewport* v2 = viewportOf(second);
    ASSERT_NE(v2, nullptr);
    EXPECT_NE(v2, v);
    // Ownership follows the target: the second viewport belongs to the first popup's viewport, not
    // to the main one. That is also why the inner popup is closed first below.
    EXPECT_EQ(vm.getOwnerViewport(v2), v);
    second->close();
    popup->close();
}

TEST_F(PlatformPopupTest, PlatformModesTwoAndThree) {
    QVWidget* a = place(panel, {100, 100, 120, 30});
    // The popup fits in the root in all four rows, so lack of room plays no part. Mode 2 asks for
    // a window of its own regardless, but the option switched off overrules it.
    struct Case {
        uint8_t mode;
        bool platformWindows;
        bool own;
    } cases[] = {{1, true, false}, {2, true, true}, {3, true, false}, {2, false, false}};
    for (const Case& c : cases) {
        vm.platformWindowOption = c.platformWindows;
        auto* popup = new SizedPopup(a, 0, 100, 100);
        PopupPlacement p = PopupPlacement::initUnplaced(3);
        p.platformMode = c.mode;
        popup->show(p);
        EXPECT_EQ(viewportOf(popup) != main, c.own) << int(c.mode) << c.platformWindows;
        popup->close();
    }
    // Mode 3 never, even where it does not fit in the root.
    vm.platformWindowOption = true;
    QVWidget* low = place(panel, {100, 560, 120, 30});
    auto* popup = new SizedPopup(low, 0, 200, 150);
    PopupPlacement p = PopupPlacement::initUnplaced(3);
    p.platformMode = 3;
    popup->show(p);
    EXPECT_EQ(viewportOf(popup), main);
    // Limited to the root, the popup flips above its target: 560 - 150 = 410. Against the work
    // area it would have stayed below at 590.
    EXPECT_EQ(popup->getRect().y, 410) << "placed within the root, not the work area";
    popup->close();
}

TEST_F(PlatformPopupTest, AViewportNeededDuringALayoutPassIsPostedOnce) {
    // The option is off while the popup is first shown, so that it starts in the main viewport and
    // the need for another one arises later, in updateRect().
    vm.platformWindowOption = false;
    QVWidget* a = place(panel, {100, 100, 120, 30});
    auto* popup = new SizedPopup(a, 0, 100, 100);
    popup->show(PopupPlacement::initUnplaced(3));
    ASSERT_EQ(viewportOf(popup), main);
    vm.platformWindowOption = true;
    popup->placement().platformMode = 2;
    // The flag is set by hand to imitate a call from within layout. Two calls in that state check
    // that the second request does not post a second creation.
    popup->stateWord |= QVWidget::kInLayoutPass;
    popup->updateRect(false);
    popup->updateRect(false);
    popup->stateWord &= ~QVWidget::kInLayoutPass;
    EXPECT_EQ(viewportOf(popup), main) << "not inside the layout pass";
    // The posted work runs here, after the flag has been cleared, and moves the popup into its new
    // viewport.
    async::RunLoop::current().pump();
    Viewport* v = viewportOf(popup);
    ASSERT_NE(v, main);
    int made = 0;
    for (const std::string& c : backend.calls)
        if (c.rfind("create ", 0) == 0) ++made;
    EXPECT_EQ(made, 1) << "posted once";
    popup->close();
}

TEST_F(PlatformPopupTest, PlatformFocusMovingAwayClosesThePopup) {
    QVWidget* a = place(panel, {100, 100, 120, 30});
    Viewport* other = vm.allocateViewport();
    setFrame(other, 1000, 50, 300, 300);
    // The safe pointer observes the popup without owning it; the popup still deletes itself on
    // close.
    WidgetSafePtrT<QVWidget> alive(new SizedPopup(a, 0, 100, 100));
    static_cast<QVPopupWindow*>(alive.get())->show(PopupPlacement::initUnplaced(3));
    vm.setFocusedViewport(main, true);
    EXPECT_TRUE(alive);
    vm.setFocusedViewport(other, true);
    EXPECT_FALSE(alive);
    alive.set(new SizedPopup(a, 0, 100, 100));
    static_cast<QVPopupWindow*>(alive.get())->show(PopupPlacement::initUnplaced(3));
    // The same viewport is passed with false, which reports a loss of focus, not a move to another
    // window. The popup closes in this case as well.
    vm.setFocusedViewport(other, false);
    EXPECT_FALSE(alive) << "the program lost the platform focus";
}

class AnimatedPopupTest : public AnimatedWidgetsTest {
protected:
    AnimatedPopupTest() { vm.platformWindowOption = false; }
};

TEST_F(AnimatedPopupTest, OpeningFadesAndClosingFadesOutBeforeDeletion) {
    QVWidget* a = place(panel, {100, 100, 120, 30});
    auto* popup = new SizedPopup(a, 0, 100, 100);
    popup->show(PopupPlacement::initUnplaced(3));
    // The animation already exists when show() returns, before a single frame has run.
    EXPECT_NE(WidgetAnimations::findAnimation(popup, WidgetAnimationOpacity::staticTypeId()), nullptr);
    EXPECT_EQ(WidgetAnimations::findAnimation(popup, WidgetAnimationRenderTransform::staticTypeId()), nullptr)
        << "no start scale or offset: no transform";
    frames(0.2, 12);
    EXPECT_FLOAT_EQ(popup->opacity, 1.0f);
    WidgetSafePtrT<QVWidget> alive(popup);
    // With animations on, close() starts the fade and returns while the popup still exists. The
    // deletion comes once the frames have run the fade to its end, so code after close() cannot
    // rely on the popup being gone.
    popup->close();
    EXPECT_TRUE(alive) << "fading out";
    frames(0.2, 12);
    EXPECT_FALSE(alive);
    {
        // Within this scope neither opening nor closing leaves a fade behind, so the popup needs
        // no further frames.
        InstantAnimationScope instant;
        popup = new SizedPopup(a, 0, 100, 100);
        popup->show(PopupPlacement::initUnplaced(3));
        EXPECT_EQ(WidgetAnimations::findAnimation(popup, WidgetAnimationOpacity::staticTypeId()), nullptr);
        popup->close();
    }
}

// Gives the panel a style context of its own with a start scale for popups. The load result is
// kept in a member and checked in the test body, as fatal assertions cannot be used in a
// constructor.
class StyledPopupTest : public AnimatedPopupTest {
protected:
    StyledPopupTest() {
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
        sheetLoaded = css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                              "QVPopupWindow { --popup-start-scale: 0.9 }", 1);
    }
    // The destructor body runs before the members and the base fixture are destroyed, so the panel
    // and the holder both still exist when they are separated.
    ~StyledPopupTest() override { holder.detach(*panel); }
    css::StyleContextHolder holder;
    bool sheetLoaded = false;
};

TEST_F(StyledPopupTest, ItAdoptsTheTargetsContextAndScalesInFromItsStyle) {
    ASSERT_TRUE(sheetLoaded);
    QVWidget* a = place(panel, {100, 100, 120, 30});
    // The panel's style is resolved before the popup is shown, so the target's context is in place
    // when the popup adopts it.
    panel->resolveStyle();
    auto* popup = new SizedPopup(a, 0, 100, 100);
    popup->show(PopupPlacement::initUnplaced(3));
    EXPECT_EQ(popup->styleNode.styleContext, holder.context) << "the target's own context";
    // The second argument is the fallback for a missing property. As 1.0 differs from the sheet's
    // 0.9, the result proves that the rule was found.
    EXPECT_FLOAT_EQ(popup->getStyleNumberByName(kPopupStartScale, 1.0f), 0.9f);
    EXPECT_NE(WidgetAnimations::findAnimation(popup, WidgetAnimationRenderTransform::staticTypeId()), nullptr)
        << "a start scale: the render transform animates too";
    frames(0.2, 12);
    InstantAnimationScope instant;
    popup->close();
}

TEST_F(PopupTest, TraceIsSilentUnlessTheVariableWasSet) {
    QVWidget* a = anchor({100, 100, 120, 30});
    // The skip comes before the capture starts, so that no capture is left open when the test
    // returns early.
    if (std::getenv("QV2_MENU_TRACE")) GTEST_SKIP() << "tracing is on in this run";
    testing::internal::CaptureStderr();
    shown(a, 100, 100, PopupPlacement::initUnplaced(3))->close();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[menu-trace]"), std::string::npos);
}

TEST_F(PopupTest, TraceLinesWithTheVariableSet) {
    // In the threadsafe style the child process starts the test program afresh, so the variable is
    // set before tracing is first looked up there, and it does not leak into the other tests. The
    // child leaves through _Exit, which runs no destructors, hence the explicit flush.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QVWidget* a = anchor({100, 560, 120, 30});
    EXPECT_EXIT(
        {
            setenv("QV2_MENU_TRACE", "1", 1);
            SizedPopup* p = shown(a, 200, 150, PopupPlacement::initUnplaced(3));
            p->updateRect(false);
            std::fflush(stderr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "popup 0x[0-9a-f]+ settle pass 0: 100,410 200x150 -> 100,410 200x150.*"
        "popup 0x[0-9a-f]+ \\(QVPopupWindow\\) SHOW rect 100,410 200x150 platform 0.*"
        "popup 0x[0-9a-f]+ updateRect anim 0 old 100,410 200x150");
}

} // namespace
} // namespace qv::test
