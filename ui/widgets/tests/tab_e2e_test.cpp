// The tab container and the document tab bar end to end: a container read
// from resource text, styled (without a style sheet and with the CSS
// engine), laid out and painted, then driven through the input core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "tab_test_support.h"
#include "ui/core/widget_event.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/document_tab_bar.h"
#include "ui/widgets/tab_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

constexpr int32_t kTab = 12;

// The titles are single letters so that tabTexts() and pageTexts() spell an order as one word,
// such as BACD after the drag. Indices count from zero, so value 1 makes B current.
constexpr const char* kTabs = "QVTabContainer\n"
                              "\tvalue 1\n\tmovable-tabs true\n\ttabs-closable true\n"
                              "\tQVWidget\n\t\ttab-title A\n"
                              "\tQVWidget\n\t\ttab-title B\n"
                              "\tQVWidget\n\t\ttab-title C\n"
                              "\tQVWidget\n\t\ttab-title D\n";

// A colour other than white, so that a styled insertion marker can be told from the white one
// painted without a sheet.
constexpr const char* kSheet = "QVTabButtonLayout { color: #336699 }";

// The parameter decides whether the panel gets a style context of its own with kSheet loaded. The
// same test bodies run both ways, so an expectation that depends on style has to ask GetParam().
class TabsEndToEndTest : public StandardWidgetsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        vm.platformWindowOption = false;
        if (GetParam()) {
            panel->flags2 |= QVWidget::kOwnStyleContext;
            holder.ensureOwnContext(*panel);
            // A sheet that fails to load is a fatal failure in SetUp, so the test body does not
            // run against an unstyled panel.
            ASSERT_TRUE(
                css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context), kSheet, 1));
        }
        tabs = jx::typedObjectCast<QVTabContainer>(load(kTabs));
        ASSERT_NE(tabs, nullptr);
        tabs->setRect({0, 0, 400, 300});
        // The tests measure no fonts: every tab and close button gets a size.
        for (int32_t i = 0; QVButton* t = tabs->getTabButton(i); ++i) {
            // Three equal widths and three equal heights leave no room to stretch or shrink a tab,
            // so the points that the tests press do not depend on text.
            t->setLayoutParams({80, 80, 80, 24, 24, 24});
            if (QVWidget* close = t->getWidget(QVID("tab-close")))
                close->setLayoutParams({16, 16, 16, 16, 16, 16});
        }
        settle();
    }
    void TearDown() override {
        // Closing a tab detaches its page without deleting it, so the test owns what it put in
        // this list.
        for (QVWidget* p : removed) delete p;
        if (GetParam()) holder.detach(*panel);
    }
    // Styles, lays out and paints the tree; answers the marker rectangles painted.
    std::vector<std::pair<jx::Rect, uint32_t>> settle() {
        // Layout needs the resolved style and paint needs the laid-out rectangles, hence this
        // order. Tests also call settle() just to refresh the rectangles before they take a
        // centre().
        if (GetParam()) panel->resolveStyle();
        root()->layoutWindowTree();
        DrawList list;
        // The paint records under this handle, and markerFills() looks the same handle up in the
        // context to read the commands back.
        list.listHandle = draw.context->allocateList(0);
        PaintProps props;
        root()->paintRoot(list, props);
        return markerFills(draw.context, list);
    }
    WidgetPoint centre(const QVWidget* w) const {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    ContextFixture draw;
    css::StyleContextHolder holder;
    QVTabContainer* tabs = nullptr;
    std::vector<QVWidget*> removed;
};

TEST_P(TabsEndToEndTest, SelectStepDragAndCloseTabs) {
    EXPECT_EQ(tabs->getValue(), 1) << "B is current after inflation";
    EXPECT_EQ(pageTexts(tabs), "ABCD");

    // A press on C selects it and sends Changed.
    const int changes = panel->countFrom(kEventChanged, tabs);
    WidgetPoint c = centre(tabs->getTabButton(2));
    press(c.x, c.y);
    // Checked before the release: the press alone selects the tab.
    EXPECT_EQ(tabs->getValue(), 2);
    EXPECT_EQ(panel->countFrom(kEventChanged, tabs), changes + 1);
    release(c.x, c.y);
    settle();

    // Ctrl+Tab to D, and once more it is not handled.
    QVWidget::setFocusedWidget(tabs->getTabButton(2), 0);
    key(kTab, true, kModCtrl);
    key(kTab, false, kModCtrl);
    EXPECT_EQ(tabs->getValue(), 3);
    // Taken after the handled step to D, so the one extra key down that the panel counts below
    // belongs to the second Ctrl+Tab.
    const int keysBefore = panel->count(kEventKeyDown);
    key(kTab, true, kModCtrl);
    key(kTab, false, kModCtrl);
    EXPECT_EQ(tabs->getValue(), 3);
    EXPECT_EQ(panel->count(kEventKeyDown), keysBefore + 1) << "no wrap-navigation: the key goes on";
    settle();

    // Dragging A past B's centre.
    QVWidget* a = tabs->getTabButton(0);
    const WidgetPoint from = centre(a);
    // Five pixels beyond B's centre, because crossing the centre is what moves the insertion
    // point.
    const int32_t past = centre(tabs->getTabButton(1)).x + 5;
    press(from.x, from.y);
    for (int32_t x = from.x + 20; x <= past; x += 20) move(x, from.y);
    // The loop moves in steps of 20 and may stop short. With centres 80 apart it ends at from.x +
    // 80, and this move covers the last 5.
    move(past, from.y);
    ASSERT_TRUE(tabs->isTabDragging());
    const std::vector<std::pair<jx::Rect, uint32_t>> markers = settle();
    ASSERT_EQ(markers.size(), 1u) << "the insertion marker";
    // The marker straddles the left edge of this tab: with the edge at x = 160, a 3 pixel marker
    // starts at 159 and ends before 162.
    const jx::Rect anchor = tabs->getTabButtonSkipping(1, tabs->getDragPlaceholder())->getRect();
    EXPECT_EQ(markers[0].first.width, 3);
    EXPECT_EQ(markers[0].first.x, anchor.x - 1);
    // markerFills() keeps only fills with alpha 0xDC, so these comparisons are really about the
    // red, green and blue parts.
    if (GetParam())
        EXPECT_NE(markers[0].second, 0xDCFFFFFFu) << "in the sheet's colour";
    else
        EXPECT_EQ(markers[0].second, 0xDCFFFFFFu) << "white without a colour";
    const int clicks = panel->count(kEventClick);
    release(past, from.y);
    EXPECT_EQ(tabTexts(tabs), "BACD");
    EXPECT_EQ(pageTexts(tabs), "BACD");
    EXPECT_FALSE(tabs->willSwallowNextClick()) << "the drop's click was taken";
    EXPECT_EQ(panel->count(kEventClick), clicks);
    // D was current before the drag. The press on A selected index 0, and the drop moved the
    // selection along with A to index 1.
    EXPECT_EQ(tabs->getValue(), 1) << "A is current at its new place";
    settle();
    EXPECT_TRUE(settle().empty()) << "no marker after the drop";

    // A click on D's close button removes D; C becomes current.
    tabs->setValue(3);
    settle();
    // Fetched before the close, since index 3 names no page afterwards and the test still has to
    // delete this one.
    QVWidget* d = tabs->getPage(3);
    QVWidget* close = tabs->getTabButton(3)->getWidget(QVID("tab-close"));
    ASSERT_NE(close, nullptr);
    const WidgetPoint x = centre(close);
    press(x.x, x.y);
    release(x.x, x.y);
    removed.push_back(d);
    EXPECT_EQ(d->parent, nullptr);
    EXPECT_EQ(pageTexts(tabs), "BAC");
    EXPECT_EQ(tabs->getPageTabText(tabs->getCurrentPage()).sv(), "C");
    settle();
}

// The owner of a document tab bar keeps its array in step with the reorders.
struct DocumentOwner {
    QVDocumentTabBar* bar = nullptr;
    std::vector<std::string> reorders;
    std::vector<int32_t> closed;
    static void close(uintptr_t data, int32_t index) {
        reinterpret_cast<DocumentOwner*>(data)->closed.push_back(index);
    }
    static void reorder(uintptr_t data, int32_t from, int32_t to) {
        // The bar hands its userData back as an integer, which holds the address of the owner. The
        // move is made inside the callback, so the next report counts from the new order: 0>1 is
        // followed by 1>2, not by 0>2.
        auto& o = *reinterpret_cast<DocumentOwner*>(data);
        o.reorders.push_back(std::to_string(from) + ">" + std::to_string(to));
        moveDocumentTab(o.bar, from, to);
    }
};

TEST_P(TabsEndToEndTest, ADocumentTabDraggedRightReportsEachStepOnce) {
    // Placed at y = 320, below the tab container that ends at 300, so the two do not compete for
    // the pointer.
    auto* bar = place<QVDocumentTabBar>(panel, {0, 320, 600, 30});
    DocumentOwner owner;
    owner.bar = bar;
    bar->userData = reinterpret_cast<uintptr_t>(&owner);
    bar->onReorder = &DocumentOwner::reorder;
    bar->onClose = &DocumentOwner::close;
    for (int i = 0; i < 3; ++i) {
        auto* tab = new QVDocumentTab;
        tab->setLayoutParams({80, 80, 80, 24, 24, 24});
        tab->closeButton.setLayoutParams({16, 16, 16, 16, 16, 16});
        bar->appendTab(tab);
    }
    settle();
    const WidgetPoint p = centre(bar->tabs[0]);
    press(p.x, p.y);
    // Moves 170 pixels in steps of 10, enough to pass two neighbours of 80 pixels. Settling after
    // each move gives the reordered tabs their new rectangles before the next move is judged.
    // Seventeen moves must still yield just two reports.
    for (int32_t x = p.x + 10; x <= p.x + 170; x += 10) {
        move(x, p.y);
        settle();
    }
    release(p.x + 170, p.y);
    EXPECT_EQ(owner.reorders, (std::vector<std::string>{"0>1", "1>2"}));
    // The pointer reaches a tab's close element.
    settle();
    // The reorders turned tabs 0, 1, 2 into 1, 2, 0, so index 1 is now the tab that was appended
    // last.
    const WidgetPoint x = centre(&static_cast<QVDocumentTab*>(bar->tabs[1])->closeButton);
    press(x.x, x.y);
    release(x.x, x.y);
    EXPECT_EQ(owner.closed, (std::vector<int32_t>{1}));
    EXPECT_EQ(owner.reorders.size(), 2u) << "its press starts no drag";
}

INSTANTIATE_TEST_SUITE_P(NoStyleAndCss, TabsEndToEndTest, ::testing::Values(false, true));

} // namespace
} // namespace qv::test
