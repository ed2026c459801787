// The framework window: chrome, settings, moving, resizing, maximize.
#include <gtest/gtest.h>

#include "ui/core/widget_animation.h"
#include "ui/core/widget_event.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/widgets/windows/window.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Fixture for the window tests. Pointer helpers such as press and move take root coordinates,
// while hitTest and hitTestResizeEdge take coordinates relative to the window, so a window at
// 100,100 sees a press at 101,175 as 1,75.
class WindowTest : public AnimatedWidgetsTest {
protected:
    // A window in the panel, placed with animations instant.
    QVWindow* window(jx::Rect r) {
        // The scope ends with this helper: the rect is final on return, but whatever a test
        // changes afterwards is animated again unless it opens a scope of its own.
        InstantAnimationScope instant;
        auto* w = new QVWindow;
        panel->insertChild(w, 0, nullptr, 0);
        w->setRect(r);
        return w;
    }
    // The title bar gets a height of its own without a style sheet.
    static void giveTitleHeight(QVWindow* w, int32_t h) {
        // Equal minimum, preferred and maximum leave the layout no choice of height.
        LayoutParams lp;
        lp.minHeight = lp.prefHeight = lp.maxHeight = h;
        w->titleLayout.setLayoutParams(lp);
        // Passing the unchanged content rect makes the window place its parts again, so the title
        // container has the new height on return, without a layout pass.
        w->onContentRectChanged(w->getContentRect());
    }
};

TEST_F(WindowTest, InnerPartsCarryTheirClassesAndIds) {
    QVWindow* w = window({10, 10, 300, 200});
    EXPECT_EQ(w->settings, 0x211Fu);
    EXPECT_TRUE(w->mover.hasClass(QVID("mover")));
    EXPECT_TRUE(w->titleLayout.hasClass(QVID("title-layout")));
    EXPECT_TRUE(w->title.hasClass(QVID("title")));
    EXPECT_TRUE(w->maximizeButton.hasClass(QVID("maximize-btn")));
    EXPECT_TRUE(w->closeButton.hasClass(QVID("close-btn")));
    EXPECT_TRUE(w->closeButton.flags & QVWidget::kNoActivateOnPress);
    // The sibling order is the order along the title bar: title, maximize button, close button.
    EXPECT_EQ(w->titleLayout.firstChild(), &w->title);
    EXPECT_EQ(w->title.nextSibling(), &w->maximizeButton);
    EXPECT_EQ(w->maximizeButton.nextSibling(), &w->closeButton);
    EXPECT_EQ(w->resizer.parent, w);
    EXPECT_EQ(w->titleContainer.getToggle(), QVToggleContainer::kDrawerTop);
    jx::ImmutableString name;
    EXPECT_EQ(w->getCssTypeName(name).sv(), "QVWindow");
}

TEST_F(WindowTest, SettingsBitsSwitchTheChromeAtOnce) {
    QVWindow* w = window({10, 10, 300, 200});
    // The grip is switched by attaching or detaching the resizer, so "grip" is about its parent.
    // "gripVisible" is compared only while it is attached: with 0x80 added it stays a child but is
    // hidden.
    struct Case {
        uint32_t settings;
        bool titleOpen, grip, close, maximize, moves, gripVisible, restoreClass;
    } cases[] = {
        {0x211F, true, true, true, true, true, true, false},
        {0x0, false, false, false, false, false, false, false},
        {0x211F | 0x20, true, true, true, true, false, true, false},
        {0x211F | 0x80, true, true, true, true, false, false, true},
        {0x211F | 0x800, true, true, true, true, false, true, false},
        {0x2, false, true, false, false, false, true, false},
    };
    // The rows run on one window, so each also tests the change from the row before it: the third
    // must bring back all that 0x0 switched off.
    for (const Case& c : cases) {
        w->setSettings(c.settings);
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(w->titleContainer.isShown(), c.titleOpen);
        EXPECT_EQ(w->resizer.parent == w, c.grip);
        EXPECT_EQ(w->closeButton.getVisibility() != QVWidget::kGone, c.close);
        EXPECT_EQ(w->maximizeButton.getVisibility() != QVWidget::kGone, c.maximize);
        EXPECT_EQ(w->mover.isEnabled(), c.moves);
        if (c.grip) {
            EXPECT_EQ(w->resizer.getVisibility() == QVWidget::kVisible, c.gripVisible);
        }
        // These two lines together demand exactly one of the two classes: restore-btn and
        // maximize-btn are never both set or both missing.
        EXPECT_EQ(w->maximizeButton.hasClass(QVID("restore-btn")), c.restoreClass);
        EXPECT_NE(w->maximizeButton.hasClass(QVID("maximize-btn")), c.restoreClass);
    }
    // Inside a root the mover moves the window; in its own platform window
    // it leaves the move to the viewport root.
    w->setSettings(0x211F | 0x800);
    EXPECT_TRUE(w->mover.dragMoves && w->mover.dragMovesPlatform);
    EXPECT_FALSE(w->resizer.isEnabled());
    w->setSettings(0x211F);
    EXPECT_FALSE(w->mover.dragMoves || w->mover.dragMovesPlatform);
}

TEST_F(WindowTest, ResizeEdgesAndCursors) {
    QVWindow* w = window({100, 100, 200, 100});
    // Points are relative to the 200 x 100 window. The edge codes are 0 none, 1 top, 2 bottom, 3
    // left, 4 right, 5 top left, 6 top right, 7 bottom left and 8 bottom right. The border reaches
    // 10 px outside for the mouse and 40 px for touch, both inclusive: -10 is still the left edge,
    // -11 is nothing.
    struct Case {
        int32_t x, y;
        bool touch;
        int32_t edge;
    } cases[] = {
        {0, 0, false, 5},     {-10, 50, false, 3}, {-11, 50, false, 0},  {200, 50, false, 4},
        {210, 100, false, 8}, {100, 0, false, 1},  {100, 100, false, 2}, {0, 100, false, 7},
        {200, 0, false, 6},   {100, 50, false, 0}, {-40, 50, true, 3},   {-41, 50, true, 0},
        {5, 5, false, 5}, // left wins over right, top over bottom in a small window
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->hitTestResizeEdge({c.x, c.y}, c.touch), c.edge) << c.x << "," << c.y;
    // The hit area reaches outside only for resizable, non-platform windows.
    EXPECT_NE(w->hitTest({-10, 50}, false), 0);
    // The window must claim the same outer strip that hitTestResizeEdge accepts, or a press there
    // would not reach it.
    EXPECT_EQ(w->hitTest({-11, 50}, false), 0);
    EXPECT_NE(w->hitTest({-40, 50}, true), 0);
    w->setSetting(QVBaseWindow::kHostedByRoot, true);
    // The corner gave edge 5 before the setting; now neither a resize edge nor the outer strip is
    // left, so -5 misses too.
    EXPECT_EQ(w->hitTestResizeEdge({0, 0}, false), 0);
    EXPECT_EQ(w->hitTest({-5, 50}, false), 0);
    w->setSetting(QVBaseWindow::kHostedByRoot, false);
    // Hovering the right border shows "e-resize".
    move(100 + 199, 150);
    // Root x 299 is 199 in the window, so the border is also hit on its inner side. The cursor is
    // resolved from the hover that the move left behind.
    EXPECT_EQ(QVWidget::resolveCursor(w).kind, 19);
    move(100 + 1, 100 + 1);
    EXPECT_EQ(QVWidget::resolveCursor(w).kind, 22); // nw-resize
}

// The hit area grows on each side by the larger of the style margin and,
// for a resizable window, the border hit size.
class MarginWindowTest : public WindowTest {
protected:
    // The order counts: the holder gives the panel its context first, then the sheet is loaded
    // into that context, where windows placed in the panel find it.
    MarginWindowTest() {
        panel->flags2 |= QVWidget::kOwnStyleContext;
        holder.ensureOwnContext(*panel);
        sheetLoaded = css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                              ".wide { margin: 20px 0 0 0 } .narrow { margin: 4px }", 1);
    }
    // The destructor body runs before the holder member and the base fixture are destroyed, so the
    // detach still has both.
    ~MarginWindowTest() override { holder.detach(*panel); }
    css::StyleContextHolder holder;
    // A constructor cannot use ASSERT macros, so the result is kept here for the test to assert.
    bool sheetLoaded = false;
};

TEST_F(MarginWindowTest, HitAreaTakesTheLargerOfMarginAndBorder) {
    ASSERT_TRUE(sheetLoaded);
    // Worked cases: "wide" and resizable reaches max(20, 10) = 20 px above and max(0, 10) = 10 px
    // to the left. "narrow" and not resizable covers x from -4 to 203; 204 = 200 + 4 is the first
    // x past the right side.
    struct Case {
        const char* cssClass;
        uint32_t settings;
        int32_t x, y;
        bool hit;
    };
    // "wide": a 20 px top margin; "narrow": 4 px all round; 0x211F is
    // resizable (border size 10), 0x0 is not.
    const Case cases[] = {
        {"wide", 0x211F, 50, -20, true},   {"wide", 0x211F, 50, -21, false}, {"wide", 0x211F, -10, 50, true},
        {"wide", 0x211F, -11, 50, false},  {"wide", 0x0, 50, -20, true},     {"wide", 0x0, -1, 50, false},
        {"narrow", 0x211F, -10, 50, true}, {"narrow", 0x0, -4, 50, true},    {"narrow", 0x0, 204, 50, false},
        {"narrow", 0x0, 203, 50, true},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps classes and settings from adding up.
        QVWindow* w = window({100, 100, 200, 100});
        w->addClass(QVID(c.cssClass));
        w->setSettings(c.settings);
        // The margin comes from the style, so this must follow addClass and precede the hit test.
        panel->resolveStyle();
        EXPECT_EQ(w->hitTest({c.x, c.y}, false) != 0, c.hit)
            << c.cssClass << " settings " << c.settings << " at " << c.x << "," << c.y;
        InstantAnimationScope instant;
        // removeChild hands the window back without deleting it, which leaves the delete to the
        // test.
        panel->removeChild(w, 0);
        delete w;
    }
}

TEST_F(WindowTest, LeftEdgeResizeStopsAtTheMinimumWithTheRightEdgeFixed) {
    QVWindow* w = window({100, 100, 200, 150});
    const WidgetSize minimum = w->getMinimumSize();
    EXPECT_EQ(minimum.width, 50); // no title bar height: 50 design pixels
    // Local x 1 lies on the left border. The drag of 30 px moves the left edge from 100 to 130 and
    // takes 30 from the width, so the right edge stays at 300.
    press(101, 175);
    move(131, 175);
    EXPECT_EQ(w->getRect(), (jx::Rect{130, 100, 170, 150}));
    // Following the pointer would carry the left edge past the right one. The width stops at 50
    // instead, which puts x at 300 - 50 = 250.
    move(400, 175);
    EXPECT_EQ(w->getRect(), (jx::Rect{300 - minimum.width, 100, minimum.width, 150}));
    release(400, 175);
    // The right edge grows by the movement.
    press(299, 175);
    move(300 + 19, 175);
    // The press was at 299 and the pointer is now at 319, so the right edge goes from 300 to 320.
    EXPECT_EQ(w->getRect().x + w->getRect().width, 320);
    release(319, 175);
}

TEST_F(WindowTest, DraggingTheTitleMovesTheWindowUnlessDocked) {
    QVWindow* w = window({100, 100, 200, 150});
    giveTitleHeight(w, 20);
    ASSERT_EQ(w->titleContainer.getRect().height, 20);
    // Local 100,10 is inside the 20 px title. The two moves add up to 30,20 from the press, and
    // the window goes from 100,100 to 130,120.
    press(200, 110);
    move(215, 120);
    move(230, 130);
    release(230, 130);
    EXPECT_EQ(w->getRect(), (jx::Rect{130, 120, 200, 150}));
    w->setSetting(QVBaseWindow::kDocked, true);
    // The same spot of the title as before, now under the pointer at 230,130; a docked window must
    // stay where it is.
    press(230, 130);
    move(260, 150);
    release(260, 150);
    EXPECT_EQ(w->getRect(), (jx::Rect{130, 120, 200, 150}));
}

TEST_F(WindowTest, TitleBarOnTheLeftCountsInThePreferredWidth) {
    QVWindow* w = window({0, 0, 100, 300});
    // The bar stands beside the content here, so its fixed 24 px add to the width while the height
    // is the content's alone.
    LayoutParams lp;
    lp.minWidth = lp.prefWidth = lp.maxWidth = 24;
    w->setTitlePosition(QVWindow::kTitleLeft);
    w->titleLayout.setLayoutParams(lp);
    auto* content = new QVWidget;
    LayoutParams clp;
    clp.minWidth = clp.prefWidth = 60;
    clp.minHeight = clp.prefHeight = 250;
    content->setLayoutParams(clp);
    w->addChild(content, 0, nullptr, 0);
    PreferredSize p;
    w->calculatePreferredSize(p, AvailableSize{});
    EXPECT_EQ(p.prefWidth, 60 + 24);
    EXPECT_EQ(p.prefHeight, 250);
    EXPECT_EQ(w->titleContainer.getToggle(), QVToggleContainer::kDrawerLeft);
    EXPECT_EQ(w->title.getTextDirection(), 2);
    EXPECT_EQ(w->titleLayout.getAxis(), QVBoxLayout::kAxisY);
}

TEST_F(WindowTest, DoubleClickOnTheTitleMaximizesAndRestores) {
    QVWindow* w = window({100, 100, 200, 150});
    giveTitleHeight(w, 20);
    press(200, 110);
    release(200, 110);
    core.postPointerButton(main, 200, 110, 1, true, 0); // the second press of a double click
    // The posted press only waits in the queue until it is drained; the release must come after
    // it.
    core.drainInputQueue();
    release(200, 110);
    // The state changes at once, while the rect is still animating towards the root's content
    // rect.
    ASSERT_TRUE(w->isMaximized());
    ASSERT_NE(w->getPlaceholder(), nullptr);
    EXPECT_TRUE(w->maximizeButton.hasClass(QVID("restore-btn")));
    // Gives the id of the rect animation running on the window, or an empty id when there is none,
    // so a missing animation fails the comparison instead of crashing.
    auto animationId = [w] {
        WidgetAnimationObject* a = WidgetAnimations::findAnimation(w, WidgetAnimationRect::staticTypeId());
        return a ? a->id : QVID();
    };
    EXPECT_EQ(animationId(), QVID("QVWindow.maximize"));
    frames(0.1, 2);
    EXPECT_GT(w->getRect().width, 200); // on its way
    frames(0.4, 8);
    EXPECT_EQ(w->getRect(), root()->getContentRect());
    w->setMaximized(false);
    EXPECT_EQ(animationId(), QVID("QVWindow.restore"));
    frames(0.5, 10);
    // The end of the restore is checked after the frames have run: the placeholder is gone and the
    // window is back in the panel with its old rect.
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->getPlaceholder(), nullptr);
    EXPECT_EQ(w->parent, panel);
    EXPECT_EQ(w->getRect(), (jx::Rect{100, 100, 200, 150}));
    EXPECT_EQ(QVBaseActivatingWidget::getActive(), w);
    // Not maximizable: a double click does nothing.
    w->setSetting(QVBaseWindow::kMaximizable, false);
    WidgetEvent e(kEventMouseDown);
    e.count = 2, e.button = 1;
    // The event goes straight to the mover, so the result does not depend on the pointer position
    // or the input queue.
    QVWidget::invokeEvent(&w->mover, e);
    EXPECT_FALSE(w->isMaximized());
}

TEST_F(WindowTest, MaximizingWithoutAParentOnlySetsTheBit) {
    // A window on the stack with no parent has no place to keep, hence no placeholder.
    QVWindow w;
    w.setMaximized(true);
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.getPlaceholder(), nullptr);
}

TEST_F(WindowTest, ThePlatformWindowTakesTitleAndMaximize) {
    QVWindow* w = window({0, 0, 300, 200});
    // As the root's active window it is shown by the main viewport itself, so title and maximize
    // become calls to the platform backend, counted below by their log text.
    panel->removeChild(w, 0);
    root()->insertChild(w, 0, nullptr, 0);
    root()->setActiveWindow(w);
    ASSERT_EQ(w->getViewport(), main);
    w->setText(jx::ImmutableString::fromStaticCString("Settings"));
    const std::string vp = " vp" + std::to_string(main->id);
    EXPECT_EQ(backend.count("title" + vp), 1);
    w->setMaximized(true);
    EXPECT_EQ(backend.count("state 2" + vp), 1);
    EXPECT_TRUE(w->isMaximized());
    // The platform window does the maximizing, so the widget keeps its place and needs no
    // placeholder.
    EXPECT_EQ(w->getPlaceholder(), nullptr);
    w->setMaximized(false);
    EXPECT_EQ(backend.count("state 0" + vp), 1);
    EXPECT_FALSE(w->isMaximized());
    // The root gives up the active window before the window is removed and deleted.
    root()->setActiveWindow(nullptr);
    root()->removeChild(w, 0);
    delete w;
}

TEST_F(WindowTest, CloseButtonEscapeAndTheDockedShortcut) {
    QVWindow* w = window({100, 100, 200, 150});
    bool refuse = true;
    // The handler reads "refuse" by reference, so one handler serves both the refused and the
    // accepted close.
    w->setCloseRequestHandler([&refuse](CloseRequest& r) {
        if (refuse) r.refuse();
    });
    // This pointer empties when the widget is deleted, which lets the test ask whether the window
    // lives without touching it.
    WidgetSafePtrT<QVWidget> watch(w);
    WidgetEvent click(kEventClick);
    QVWidget::invokeEvent(&w->closeButton, click);
    EXPECT_TRUE(watch);
    WidgetEvent shortcut(kEventShortcut);
    shortcut.refId = QVID("close").value;
    w->setSetting(QVBaseWindow::kDocked, true);
    refuse = false;
    // Fails only if the shortcut was handled and also deleted the window; whether a docked window
    // reports it as handled is left open.
    EXPECT_FALSE(QVWidget::invokeEvent(w, shortcut) && !watch);
    EXPECT_TRUE(watch); // docked: ignored
    w->setSetting(QVBaseWindow::kDocked, false);
    QVWidget::invokeEvent(w, shortcut);
    // An accepted close marks the window as dying but keeps it alive for the fade; the frames
    // below run that to its end.
    ASSERT_TRUE(watch);
    EXPECT_TRUE(w->flags & QVWidget::kDying); // fading out
    frames(0.25, 5);
    EXPECT_FALSE(watch);
}

TEST_F(WindowTest, ActiveWindowShowsItsState) {
    QVWindow* a = window({0, 0, 100, 100});
    QVWindow* b = window({200, 0, 100, 100});
    // Activation shows as the "active" class and as a state bit on the window and its mover;
    // activating the second window must take the class from the first.
    activateWindowOf(a, 0, 0);
    EXPECT_TRUE(a->hasClass(QVID("active")));
    EXPECT_TRUE(a->mover.widgetState & 0x400);
    EXPECT_FALSE(b->hasClass(QVID("active")));
    activateWindowOf(b, 0, 0);
    EXPECT_FALSE(a->hasClass(QVID("active")));
    EXPECT_TRUE(b->hasClass(QVID("active")));
    EXPECT_TRUE(b->widgetState & 0x400);
}

TEST_F(WindowTest, TitlePositionFromResourceText) {
    // Names must match as a whole and in lower case. Other text, like "Left" or "lefty", gives
    // position 0, the same as "top".
    struct Case {
        const char* text;
        int32_t position;
    } cases[] = {{"left", 1}, {"right", 2}, {"bottom", 3}, {"top", 0}, {"Left", 0}, {"lefty", 0}};
    for (const Case& c : cases) {
        QVWidget* w = load(std::string("QVWindow\n\ttitle-position ") + c.text + "\n");
        auto* win = jx::typedObjectCast<QVWindow>(w);
        ASSERT_NE(win, nullptr) << c.text;
        EXPECT_EQ(win->getTitlePosition(), c.position) << c.text;
        InstantAnimationScope instant;
        win->removeAndDelete();
    }
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Content that fills the window keeps filling it when the window is
// resized while out of every parent (moved between roots, docked).
TEST_F(WindowTest, ContentFollowsAResizeMadeWithoutAParent) {
    QVWindow* w = window({10, 10, 160, 120});
    giveTitleHeight(w, 24);
    auto* content = new QVWidget;
    content->setGravity(15);
    w->insertChild(content, 0, nullptr, 0);
    content->setRect(w->getContentRect());
    // The content starts below the 24 px title: 120 - 24 = 96.
    ASSERT_EQ(content->getRect(), (jx::Rect{0, 24, 160, 96}));
    {
        InstantAnimationScope instant;
        panel->removeChild(w, 0);
        // The narrow step in between must not stick: the content has to end up 240 wide, not at
        // something derived from 20.
        w->setRect({0, 0, 20, 360});
        w->setRect({0, 0, 240, 360});
        panel->insertChild(w, 0, nullptr, 0);
    }
    // The content catches up in this layout pass: 240 wide and 360 - 24 = 336 high.
    root()->layoutWindowTree();
    EXPECT_EQ(content->getRect(), w->getContentRect());
    EXPECT_EQ(content->getRect(), (jx::Rect{0, 24, 240, 336}));
}

TEST_F(WindowTest, OwnedWindowsMoveToANewParentWithTheirOwn) {
    QVWindow* owner = window({0, 0, 100, 100});
    QVWindow* owned = window({0, 0, 50, 50});
    QVWindow* ownedOfOwned = window({0, 0, 20, 20});
    QVWindow* docked = window({0, 0, 20, 20});
    owned->setOwnerWindow(owner);
    ownedOfOwned->setOwnerWindow(owned);
    docked->setOwnerWindow(owner);
    docked->setSetting(QVBaseWindow::kDocked, true);
    auto* elsewhere = place(root(), {0, 0, 400, 400});
    // The move follows the owner links down: the second window is owned by the first, the third by
    // the second, and both arrive in the new parent.
    owner->visitChildWindows(elsewhere);
    EXPECT_EQ(owned->parent, elsewhere);
    EXPECT_EQ(ownedOfOwned->parent, elsewhere);
    EXPECT_EQ(docked->parent, panel); // docked windows stay
}

TEST_F(WindowTest, SizedRectsByMode) {
    QVWindow* w = window({10, 20, 500, 500});
    auto* content = new QVWidget;
    LayoutParams lp;
    lp.minWidth = 40, lp.prefWidth = 120, lp.maxWidth = 200;
    lp.minHeight = 30, lp.prefHeight = 90, lp.maxHeight = 150;
    content->setLayoutParams(lp);
    w->addChild(content, 0, nullptr, 0);
    // Mode 0 takes the preferred size, 1 the minimum and 2 the maximum, each at the window's
    // present position. The title bar has no height here, so the sizes are those of the content.
    EXPECT_EQ(w->getSizedRect(0), (jx::Rect{10, 20, 120, 90}));
    EXPECT_EQ(w->getSizedRect(1), (jx::Rect{10, 20, 40, 30}));
    EXPECT_EQ(w->getSizedRect(2), (jx::Rect{10, 20, 200, 150}));
    w->resizeToMode(0);
    EXPECT_EQ(w->getRect(), (jx::Rect{10, 20, 120, 90}));
}

} // namespace
} // namespace qv::test
