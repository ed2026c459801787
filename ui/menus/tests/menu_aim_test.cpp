// The pointer's aim at an open submenu: the triangle's geometry, and a row
// menu whose Tags submenu stays open while the pointer crosses the rows
// below Tags on its way there, until it rests or leaves the triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "ui/menus/menu_aim.h"

namespace qv::test {
namespace {

TEST(MenuAimTriangle, PointsTowardsTheNearEdgeAreInside) {
    struct Case {
        const char* what;
        WidgetPoint apex, top, bottom, p;
        bool inside;
    };
    // A submenu at x 100 from y 0 to 200 (right of the apex), and one at
    // x 0 (left of it).
    const Case cases[] = {
        {"straight across", {0, 10}, {100, 0}, {100, 200}, {50, 10}, true},
        {"down towards the bottom corner", {0, 10}, {100, 0}, {100, 200}, {50, 100}, true},
        {"steeper than the bottom corner", {0, 10}, {100, 0}, {100, 200}, {50, 120}, false},
        {"straight down", {0, 10}, {100, 0}, {100, 200}, {0, 40}, false},
        {"back, away from the submenu", {0, 10}, {100, 0}, {100, 200}, {-10, 10}, false},
        {"past the near edge", {0, 10}, {100, 0}, {100, 200}, {110, 50}, false},
        {"above the top corner", {0, 10}, {100, 0}, {100, 200}, {90, -5}, false},
        {"the apex itself", {0, 10}, {100, 0}, {100, 200}, {0, 10}, true},
        {"one pixel down the apex's column", {0, 10}, {100, 0}, {100, 200}, {0, 11}, true},
        {"on the near edge", {0, 10}, {100, 0}, {100, 200}, {100, 150}, true},
        {"a submenu on the left", {100, 10}, {0, 0}, {0, 200}, {50, 60}, true},
        {"on the left, moving right", {100, 10}, {0, 0}, {0, 200}, {120, 10}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insideAimTriangle(c.apex, c.top, c.bottom, c.p, QVMenuWindow::kAimSlack), c.inside)
            << c.what;
}

// Tags (a submenu of eight tags), then Copy, More (a submenu of its own),
// Cut and Delete: the preset manager's row menu in small. The pointer is
// moved in points of the screen, into whichever window lies there.
class MenuAimTest : public MenuTest {
protected:
    // Each viewport's root lies at the viewport's place on the screen, as
    // the program's services report it.
    struct Screens : WidgetServices {
        ViewportManager* vm = nullptr;
        bool viewportMapping(const QVWidget* root, ViewportMapping& out) override {
            bool found = false;
            vm->forEach([&](Viewport& v) {
                if (v.root != root) return;
                out = {v.x, v.y, v.frameWidth, v.width};
                found = true;
            });
            return found;
        }
    } screens;
    void SetUp() override {
        MenuTest::SetUp();
        if (IsSkipped()) return;
        screens.vm = &vm;
        ctx().services = &screens;
        anchor = place(panel, {100, 100, 80, 24});
        const ItemIndex tags = items.appendItem(new MenuItem(jx::ImmutableString("Tags"), QVID("Tags"), 0));
        for (int i = 0; i < 8; ++i) {
            const std::string name = "tag" + std::to_string(i);
            items.appendItem(tags, new MenuItem(jx::ImmutableString(name), QVID(name.c_str()), 0), false);
        }
        items.appendItem(new MenuItem(jx::ImmutableString("Copy"), QVID("Copy"), 0));
        const ItemIndex more = items.appendItem(new MenuItem(jx::ImmutableString("More"), QVID("More"), 0));
        items.appendItem(more, new MenuItem(jx::ImmutableString("Other"), QVID("Other"), 0), false);
        items.appendItem(new MenuItem(jx::ImmutableString("Cut"), QVID("Cut"), 0));
        items.appendItem(new MenuItem(jx::ImmutableString("Delete"), QVID("Delete"), 0));
    }
    void TearDown() override {
        MenuTest::TearDown();
        ctx().services = nullptr;
    }
    void layoutAll() {
        vm.forEach([](Viewport& v) {
            if (v.root) v.root->layoutWindowTree();
        });
    }
    // A row's centre (or a point dx from its left end) on the screen.
    WidgetPoint onScreen(QVMenuWindow* m, int32_t row, int32_t dx = -1) {
        QVWidget* w = rowWidget(m, row);
        EXPECT_NE(w, nullptr) << "row " << row;
        if (!w) return {};
        const jx::Rect r = w->getRect();
        return w->convertToScreen({dx < 0 ? r.width / 2 : dx, r.height / 2});
    }
    void pointAt(WidgetPoint p) {
        Viewport* v = vm.findViewportAtPoint(p);
        std::string all;
        vm.forEach([&](Viewport& w) {
            all += " vp" + std::to_string(w.id) + " " + std::to_string(w.x) + "," + std::to_string(w.y) +
                   " " + std::to_string(w.width) + "x" + std::to_string(w.height) + " f" +
                   std::to_string(w.flags);
        });
        ASSERT_NE(v, nullptr) << p.x << ", " << p.y << all;
        core.postPointerMove(v, p.x - v->x, p.y - v->y, 0);
        core.drainInputQueue();
    }
    // The menu with the Tags submenu opened by a hover on Tags.
    QVMenuWindow* openWithTags() {
        auto* m = new QVMenuWindow(anchor, QVID("rows"), 0);
        MenuShowRequest r;
        r.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
        r.source = &items;
        r.root = items.rootIndex();
        EXPECT_TRUE(m->showMenu(r));
        layoutAll();
        const WidgetPoint tags = onScreen(m, 0);
        pointAt({tags.x - 4, tags.y});
        pointAt(tags);
        runUntil(t += 0.31);
        layoutAll();
        EXPECT_NE(m->getOpenSubmenu(), nullptr) << "Tags opened";
        return m;
    }
    // Moves in 2-pixel steps, 10 ms apart, delivering due messages.
    void glide(WidgetPoint from, WidgetPoint to) {
        const int n = std::max(1, std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 2);
        for (int k = 1; k <= n; ++k) {
            pointAt({from.x + (to.x - from.x) * k / n, from.y + (to.y - from.y) * k / n});
            runUntil(t += 0.01);
            layoutAll();
        }
    }
    // From Tags down and right to tag4, across Copy, More and Cut; then a
    // click there.
    void aimAndChoose() {
        QVMenuWindow* m = openWithTags();
        QVMenuWindow* sub = m->getOpenSubmenu();
        ASSERT_NE(sub, nullptr);
        const WidgetPoint from = onScreen(m, 0), to = onScreen(sub, 4, 6);
        ASSERT_GT(to.y, onScreen(m, 3).y) << "the path crosses the rows below Tags";
        glide(from, to);
        ASSERT_EQ(m->getOpenSubmenu(), sub) << "the submenu stayed open on the way";
        EXPECT_EQ(sub->getOpenSubmenu(), nullptr);
        EXPECT_EQ(currentRow(m), 0) << "Tags stays the current row";
        EXPECT_EQ(currentRow(sub), 4);
        runUntil(t += 0.5);
        ASSERT_EQ(m->getOpenSubmenu(), sub) << "More opened nothing on the way";
        Viewport* v = vm.findViewportAtPoint(to);
        ASSERT_NE(v, nullptr);
        core.postPointerButton(v, to.x - v->x, to.y - v->y, 1, true, 0);
        core.postPointerButton(v, to.x - v->x, to.y - v->y, 1, false, 0);
        core.drainInputQueue();
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0], QVID("tag4").value);
    }
    QVWidget* anchor = nullptr;
    MenuItemSource items;
    double t = 0;
};

TEST_F(MenuAimTest, ADiagonalMoveToTheSubmenuKeepsItAndAClickInItLands) {
    aimAndChoose();
}

TEST_F(MenuAimTest, RestingOnTheWayHandsTheHoverToTheRowUnderThePointer) {
    QVMenuWindow* m = openWithTags();
    ASSERT_NE(m->getOpenSubmenu(), nullptr);
    const WidgetPoint from = onScreen(m, 0), copy = onScreen(m, 1);
    // Down and right onto Copy, short of the submenu, then still.
    glide(from, {copy.x + (copy.y - from.y), copy.y});
    EXPECT_EQ(currentRow(m), 0) << "on the way";
    EXPECT_TRUE(m->isAiming());
    runUntil(t += QVMenuWindow::kAimRestSeconds - 0.05);
    EXPECT_EQ(currentRow(m), 0) << "not yet rested";
    runUntil(t += 0.06);
    EXPECT_EQ(currentRow(m), 1) << "rested on Copy";
    EXPECT_NE(m->getOpenSubmenu(), nullptr);
    runUntil(t += QVMenuWindow::kCloseSubmenuDelay + 0.01);
    EXPECT_EQ(m->getOpenSubmenu(), nullptr) << "the usual close after the rest";
}

// A click on a row crossed on the way chooses that row.
TEST_F(MenuAimTest, AClickOnTheWayChoosesTheRowClicked) {
    QVMenuWindow* m = openWithTags();
    ASSERT_NE(m->getOpenSubmenu(), nullptr);
    const WidgetPoint from = onScreen(m, 0), copy = onScreen(m, 1);
    const WidgetPoint at{copy.x + (copy.y - from.y), copy.y};
    glide(from, at);
    ASSERT_TRUE(m->isAiming());
    Viewport* v = vm.findViewportAtPoint(at);
    ASSERT_NE(v, nullptr);
    core.postPointerButton(v, at.x - v->x, at.y - v->y, 1, true, 0);
    core.postPointerButton(v, at.x - v->x, at.y - v->y, 1, false, 0);
    core.drainInputQueue();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], QVID("Copy").value);
}

TEST_F(MenuAimTest, AMoveOutOfTheTriangleIsAnOrdinaryHover) {
    struct Case {
        const char* what;
        int32_t dx;  // from Tags' centre, in pixels per row crossed
        int32_t row; // the row the move ends on
    };
    const Case cases[] = {
        {"straight down to Cut", 0, 3},
        {"down and left to More", -8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVMenuWindow* m = openWithTags();
        WidgetSafePtrT<QVWidget> tags(m->getOpenSubmenu());
        ASSERT_TRUE(tags);
        const WidgetPoint from = onScreen(m, 0), end = onScreen(m, c.row);
        glide(from, {end.x + c.dx * c.row, end.y});
        EXPECT_EQ(currentRow(m), c.row) << "the row under the pointer is hovered at once";
        EXPECT_FALSE(m->isAiming());
        runUntil(t += QVMenuWindow::kCloseSubmenuDelay + 0.01);
        EXPECT_TRUE(!tags || (tags->flags & QVWidget::kDying)) << "Tags closed after the usual delay";
        if (c.row == 2) {
            runUntil(t += QVMenuWindow::kOpenSubmenuDelay);
            EXPECT_NE(m->getOpenSubmenu(), nullptr) << "More opened after its delay";
        }
        InstantAnimationScope instant;
        m->close();
        runUntil(t += 0.01);
    }
}

// The menu and its submenu each in a platform window of its own (the menu
// does not fit below its anchor in the main window): the aim holds from
// one window to the other.
class MenuAimPlatformTest : public MenuAimTest {
protected:
    void SetUp() override {
        MenuAimTest::SetUp();
        if (IsSkipped()) return;
        usePlatformWindows();
        anchor->setRect({100, 540, 80, 24});
    }
    void TearDown() override {
        vm.forEach([](Viewport& v) {
            if (!v.root) return;
            if (auto* w = jx::typedObjectCast<QVMenuWindow>(v.root->getActiveWindow())) {
                InstantAnimationScope instant;
                w->close();
            }
        });
        std::vector<Viewport*> popups;
        vm.forEach([&](Viewport& v) {
            if (&v != main) popups.push_back(&v);
        });
        for (Viewport* v : popups) vm.destroyViewport(v);
        MenuAimTest::TearDown();
    }
};

TEST_F(MenuAimPlatformTest, TheAimHoldsAcrossTheMenusWindows) {
    aimAndChoose();
    if (HasFailure()) return;
    Viewport* v = nullptr;
    vm.forEach([&](Viewport& w) {
        if (&w != main && w.root && jx::typedObjectCast<QVMenuWindow>(w.root->getActiveWindow())) v = &w;
    });
    EXPECT_NE(v, nullptr) << "the menus had windows of their own";
}

} // namespace
} // namespace qv::test
