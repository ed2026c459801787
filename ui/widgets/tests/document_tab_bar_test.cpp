// The document tab bar: selection on press, drag reordering through the
// owner, middle-press and close-element closing, context menus, the strip's
// size and the spacer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tab_test_support.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/document_tab_bar.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// The owner the callbacks report to; it keeps the bar's array in step.
struct Owner {
    // Must be set before a drag, since reorder() passes it on unchecked.
    QVDocumentTabBar* bar = nullptr;
    // Kept in call order and compared whole, so an extra, missing or swapped callback fails a
    // test.
    std::vector<std::string> calls;
    // The callbacks are plain functions without captures, so the owner travels as an integer in
    // the bar's userData and is cast back here.
    static Owner& of(uintptr_t d) { return *reinterpret_cast<Owner*>(d); }
    static void select(uintptr_t d, int32_t i) { of(d).calls.push_back("select " + std::to_string(i)); }
    static void close(uintptr_t d, int32_t i) { of(d).calls.push_back("close " + std::to_string(i)); }
    // The bar only reports the step; the move itself is done here. That is why a drag over two
    // tabs logs "0 1" and then "1 2": after the first move the dragged tab really is at index 1.
    static void reorder(uintptr_t d, int32_t from, int32_t to) {
        Owner& o = of(d);
        o.calls.push_back("reorder " + std::to_string(from) + " " + std::to_string(to));
        moveDocumentTab(o.bar, from, to);
    }
    static void menu(uintptr_t d, int32_t i, QVWidget*, WidgetPoint) {
        of(d).calls.push_back("menu " + std::to_string(i));
    }
};

// Appends `count` document tabs 80 x 24 pixels each.
void fillTabs(QVDocumentTabBar* bar, int count) {
    LayoutParams lp;
    // Equal minimum, preferred and maximum leave the layout no freedom, so tab positions can be
    // worked out by hand.
    lp.minWidth = lp.prefWidth = lp.maxWidth = 80;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
    for (int i = 0; i < count; ++i) {
        auto* tab = new QVDocumentTab;
        tab->setLayoutParams(lp);
        bar->appendTab(tab);
    }
}

// A 600 pixel bar with three 80 pixel tabs, so nothing has to scroll, and with every callback
// wired to the recording owner.
class DocumentTabBarTest : public StandardWidgetsTest {
protected:
    DocumentTabBarTest() {
        bar = place<QVDocumentTabBar>(panel, {0, 0, 600, 30});
        owner.bar = bar;
        bar->userData = reinterpret_cast<uintptr_t>(&owner);
        bar->onSelect = &Owner::select;
        bar->onClose = &Owner::close;
        bar->onReorder = &Owner::reorder;
        bar->onContextMenu = &Owner::menu;
        fillTabs(bar, 3);
        // Tabs have no usable rectangles until this pass has run, and centre() depends on them.
        root()->layoutWindowTree();
    }
    // Gives root coordinates, read from the current layout; a point taken before a reorder does
    // not follow the tab.
    WidgetPoint centre(int32_t i) {
        const jx::Rect r = bar->tabs[size_t(i)]->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    QVDocumentTabBar* bar = nullptr;
    Owner owner;
};

TEST_F(DocumentTabBarTest, BuiltAsAStripWithASpacer) {
    EXPECT_EQ(bar->strip.parent, bar);
    EXPECT_EQ(bar->strip.lastChild(), &bar->spacer);
    EXPECT_TRUE(bar->hasClass(QVID("doc-tab-bar")));
    EXPECT_TRUE(bar->strip.hasClass(QVID("doc-tab-strip")));
    EXPECT_EQ(bar->spacerState, 8);
    EXPECT_EQ(bar->spacer.getRect().width, 8);
    PreferredSize s;
    bar->strip.calculateContentPreferredSize(s, AvailableSize{});
    // The strip asks for no width although its tabs need 240 pixels. A bar can therefore be
    // narrower than its tabs.
    EXPECT_EQ(s.minWidth, 0);
    EXPECT_EQ(s.prefWidth, 0);
    jx::ImmutableString name;
    EXPECT_EQ(bar->getCssTypeName(name).sv(), "QVDocumentTabBar");
    EXPECT_EQ(bar->strip.getCssTypeName(name).sv(), "QVDocumentTabStrip");
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVDocumentTabBar");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(e->properties, processWidgetFactories().findFactory("QVBoxLayout")->properties);
}

TEST_F(DocumentTabBarTest, PressSelectsAndSmallMovesReorderNothing) {
    const WidgetPoint p = centre(0);
    ASSERT_GT(bar->tabs[0]->getRect().width, 0);
    press(p.x, p.y);
    // Checked before the release: selection comes with the press.
    EXPECT_EQ(owner.calls, std::vector<std::string>{"select 0"});
    move(p.x + 5, p.y);
    release(p.x + 5, p.y);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"select 0"});
}

TEST_F(DocumentTabBarTest, DragRightReportsEachStepOnce) {
    const WidgetPoint p = centre(0);
    press(p.x, p.y);
    // Eighteen moves of 10 pixels, ending 170 to the right, a little more than two tab widths. The
    // layout after each move brings the rectangles in line with the new order before the next one
    // is judged.
    for (int32_t x = p.x; x <= p.x + 170; x += 10) {
        move(x, p.y);
        root()->layoutWindowTree();
    }
    release(p.x + 170, p.y);
    const std::vector<std::string> expected{"select 0", "reorder 0 1", "reorder 1 2"};
    EXPECT_EQ(owner.calls, expected);
    EXPECT_EQ(bar->dragIndex, -1);
    EXPECT_FALSE(bar->dragging);
}

TEST_F(DocumentTabBarTest, MiddlePressClosesWithoutSelectingOrDragging) {
    const WidgetPoint p = centre(1);
    press(p.x, p.y, 2);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"close 1"});
    // Checked while the button is still down, because a release also leaves the index at -1 and
    // would hide a drag that had started.
    EXPECT_EQ(bar->dragIndex, -1);
    release(p.x, p.y, 2);
}

TEST_F(DocumentTabBarTest, CloseElementClosesAndContextMenuReports) {
    // The events are built by hand and given straight to the bar, so the target is exact and no
    // hit testing takes part.
    auto* tab = static_cast<QVDocumentTab*>(bar->tabs[2]);
    WidgetEvent down(kEventMouseDown);
    down.target = &tab->closeButton;
    down.button = 1;
    bar->onEvent(down);
    EXPECT_EQ(bar->dragIndex, -1) << "the close element starts no drag";
    EXPECT_TRUE(owner.calls.empty()) << "and selects nothing";
    // Closing waits for the click; the press before it left the log empty.
    WidgetEvent click(kEventClick);
    click.target = &tab->closeButton;
    EXPECT_TRUE(bar->onEvent(click));
    WidgetEvent menu(kEventContextMenu);
    menu.target = bar->tabs[1];
    EXPECT_TRUE(bar->onEvent(menu));
    const std::vector<std::string> expected{"close 2", "menu 1"};
    EXPECT_EQ(owner.calls, expected);
    WidgetEvent elsewhere(kEventClick);
    elsewhere.target = &bar->spacer;
    EXPECT_FALSE(bar->onEvent(elsewhere)) << "a click off the tabs goes to the box layout";
}

TEST_F(DocumentTabBarTest, RevealScrollsTheTabIntoView) {
    // Four tabs need at least 320 pixels and only 100 are there, so the last one starts out of
    // view.
    auto* narrow = place<QVDocumentTabBar>(panel, {0, 40, 100, 30});
    fillTabs(narrow, 4);
    root()->layoutWindowTree();
    EXPECT_EQ(narrow->strip.getScrollOffset(), 0);
    // A static switch shared by all widgets: it makes the offset readable right after the layout,
    // and it is put back before the checks so that later tests do not inherit it.
    QVWidget::scrollInstantMode = true;
    narrow->revealTab(3);
    root()->layoutWindowTree();
    QVWidget::scrollInstantMode = false;
    // Back at -1 after the layout pass, so the reveal is not repeated by later ones.
    EXPECT_EQ(narrow->revealIndex, -1);
    EXPECT_GT(narrow->strip.getScrollOffset(), 0);
}

} // namespace
} // namespace qv::test
