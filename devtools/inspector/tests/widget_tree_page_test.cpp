// The Widget Tree page in a Debug Info window over the recording back
// end's viewport: the armed picker swallows the picking press and selects
// the widget's row; presses in the window work as usual; the overlay
// follows the pointer while armed; the filter and grouping reach the
// property rows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devtools/debug_window/tests/debug_window_support.h"
#include "devtools/inspector/widget_tree_page.h"
#include "ui/lists/list_view.h"
#include "ui/menus/combo_box.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qv::test {
namespace {

// Fixture for the picker tests. The probe covers (20, 20) to (120, 60) in the panel, so the point
// (60, 40) used throughout falls on it, while the debug window starts at x 300 and leaves it
// uncovered.
class WidgetTreePageTest : public DebugWindowTest {
protected:
    // The style pass has to come after the window is opened and placed: the page connects its
    // signals and adopts the root from inside its layout, so the checks on both would fail before
    // it.
    void SetUp() override {
        probe = place<RecordingWidget>(panel, {20, 20, 100, 40});
        probe->setId(QVID("probe"));
        window = openWindow();
        ASSERT_NE(window, nullptr);
        window->setRect({300, 0, 500, 600});
        page = window->widgetTreePage;
        ASSERT_NE(page, nullptr);
        stylePass();
        ASSERT_TRUE(page->isConnected()) << "the visible page connects on its first layout pass";
        ASSERT_EQ(page->inspectedRoot(), root());
    }
    // One turn of the page's per-frame work, then a layout. The hover target, the overlay and the
    // scroll countdown move on the signal; rows and the tree hover are refreshed by the pass that
    // follows.
    void frame() {
        ctx().platformFrame.emit();
        stylePass();
    }
    // Arms through the toggle instead of calling the page, so the link from the button to the page
    // is exercised as well.
    void arm() {
        window->inspectToggle->setValue(1);
        ASSERT_TRUE(page->isInspectArmed());
    }
    // The count of the proxy's top-level property rows.
    int32_t propertyRows() { return page->propertyProxy.childCount(page->propertyProxy.rootIndex()); }
    // Hands the change straight to the page. The page picks its reaction by the target's id, so
    // the target must be set; an event without one goes to the base class.
    void changed(QVWidget* w) {
        WidgetEvent e(kEventChanged);
        e.target = w;
        page->onEvent(e);
    }

    RecordingWidget* probe = nullptr;
    QVDebugWindow* window = nullptr;
    PageWidgetTree* page = nullptr;
};

// A picked row far down the tree is brought to the middle of the list, by
// an animated scroll.
TEST_F(WidgetTreePageTest, APickedRowIsScrolledToTheMiddleOfTheList) {
    // The fillers sit at y 700 to 859, far below the press at y 40, so they add rows to the tree
    // without covering the probe.
    for (int i = 0; i < 160; ++i) {
        auto* filler = new QVWidget;
        filler->setRect({0, 700 + i, 10, 1});
        panel->insertChild(filler, i < 80 ? 1 : 0, nullptr, 0); // 80 in front of the probe, 80 after
    }
    stylePass();
    arm();
    press(60, 40);
    release(60, 40);
    ASSERT_EQ(page->selectedWidget(), probe);
    const auto rowCentreOffset = [&]() -> int32_t {
        // A missing row yields a huge offset, which fails the final comparison instead of
        // dereferencing null.
        QVSubtreeLayout* row = page->treeList->rowOfItem(page->treeSource.indexOfWidget(probe), false);
        if (!row) return 100000;
        // The row's corner is converted to the list's coordinates so that its centre can be
        // compared with half the content height. A positive result means the row lies below the
        // middle.
        const WidgetPoint top = QVWidget::convertBetween(&row->row, {0, 0}, page->treeList);
        const int32_t centre = top.y + row->row.getRect().height / 2;
        return centre - page->treeList->getContentRect().height / 2;
    };
    // Frames until the animated scroll has settled (bounded).
    double lastY = -1;
    for (int i = 0; i < 600; ++i) {
        // The scroll is animated, so the clock is moved by hand with each frame; 600 frames allow
        // ten seconds of it.
        ctx().clock += 1.0 / 60.0;
        frame();
        const double y = page->treeList->getScrollInfo().y;
        // All three conditions are needed. The countdown at zero means the scroll was requested
        // for a row with a size, y above zero means movement has begun, and two equal positions
        // mean it has come to rest. Without the middle one, two frames at y 0 would end the loop
        // too early.
        if (page->scrollCountdown() == 0 && y > 0 && y == lastY) break;
        lastY = y;
    }
    EXPECT_EQ(page->scrollCountdown(), 0);
    // The list's header and padding move its middle by a few pixels; the
    // nearest-edge reveal would leave the row about half a view away.
    EXPECT_LE(std::abs(rowCentreOffset()), 6) << "centred vertically";
}

TEST_F(WidgetTreePageTest, AnArmedPressSelectsTheWidgetAndNeverReachesIt) {
    EXPECT_EQ(page->identityLabel->getText().sv(), "(no selection)");
    arm();
    press(60, 40);
    release(60, 40);
    EXPECT_EQ(probe->count(kEventMouseDown), 0);
    EXPECT_EQ(probe->count(kEventMouseUp), 0);
    EXPECT_EQ(probe->count(kEventClick), 0);
    EXPECT_EQ(page->selectedWidget(), probe);
    // The selector text of the moment of the pick (the press held it).
    EXPECT_EQ(page->identityLabel->getText().sv().rfind("QVWidget#(unavailable) :hover", 0), 0u)
        << page->identityLabel->getText().sv();
    EXPECT_FALSE(page->isInspectArmed());
    EXPECT_EQ(window->inspectToggle->getValue(), 0) << "the toggle pops out";
    QVSubtreeLayout* panelRow = page->treeList->rowOfItem(page->treeSource.indexOfWidget(panel), false);
    ASSERT_NE(panelRow, nullptr);
    EXPECT_TRUE(panelRow->expanded) << "the ancestors' rows are open";
    // No frame has run since the pick, so the countdown still holds its full starting value.
    EXPECT_EQ(page->scrollCountdown(), PageWidgetTree::kScrollFrames);
    for (int i = 0; i < PageWidgetTree::kScrollFrames && page->scrollCountdown() > 0; ++i) frame();
    EXPECT_EQ(page->scrollCountdown(), 0) << "the row is in view within 30 frames";

    // The page is still in its swallowing state here. This new mouse down ends that state and,
    // with the picker disarmed, passes through to the probe.
    press(60, 40);
    release(60, 40);
    EXPECT_EQ(probe->count(kEventMouseDown), 1) << "disarmed, presses reach the application again";
    EXPECT_EQ(probe->count(kEventClick), 1);
}

// The pick handler returns before it marks the event handled when the target lies in the debug
// window, so the tab gets its press and nothing is selected.
TEST_F(WidgetTreePageTest, PressesInsideTheDebugWindowWorkAndKeepThePickerArmed) {
    arm();
    QVButton* tab = window->tabs.getTabButton(0);
    ASSERT_NE(tab, nullptr);
    const jx::Rect r = tab->getRectInRoot();
    // A tab that has not been laid out would have no width, and the computed centre would not hit
    // it.
    ASSERT_GT(r.width, 0);
    press(r.x + r.width / 2, r.y + r.height / 2);
    release(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_TRUE(page->isInspectArmed());
    EXPECT_EQ(page->selectedWidget(), nullptr);
}

TEST_F(WidgetTreePageTest, TheWindowTheOverlayAndTheTreeListHaveNoChildRows) {
    arm();
    // The overlay is created on the first frame that has a target, so the pointer must be over the
    // probe before the frame runs.
    move(60, 40);
    frame();
    ASSERT_NE(page->overlay(), nullptr);
    EXPECT_EQ(page->hoverTarget(), probe);
    EXPECT_EQ(page->overlay()->target(), probe);
    EXPECT_EQ(page->overlay()->parent, root());
    for (QVWidget* w : {static_cast<QVWidget*>(window), static_cast<QVWidget*>(page->overlay()),
                        static_cast<QVWidget*>(page->treeList)}) {
        const ItemIndex i = page->treeSource.indexOfWidget(w);
        EXPECT_FALSE(page->treeSource.hasChildren(i)) << w->getClassName();
        EXPECT_EQ(page->treeSource.childCount(i), 0) << w->getClassName();
    }
}

// Once made, the overlay is kept and merely hidden. Disarming must therefore give it an empty
// target even though the last hovered widget was the probe.
TEST_F(WidgetTreePageTest, ArmingAndDisarmingOverTheToggleLeavesNoOverlay) {
    arm();
    move(60, 40);
    frame();
    ASSERT_NE(page->overlay(), nullptr);
    const jx::Rect r = window->inspectToggle->getRectInRoot();
    move(r.x + r.width / 2, r.y + r.height / 2);
    window->inspectToggle->setValue(0);
    frame();
    EXPECT_FALSE(page->isInspectArmed());
    EXPECT_EQ(page->overlay()->getVisibility(), QVWidget::kGone);
}

TEST_F(WidgetTreePageTest, TheFilterAndTheGroupingReachThePropertyRows) {
    arm();
    press(60, 40);
    release(60, 40);
    ASSERT_EQ(page->selectedWidget(), probe);
    const int32_t grouped = propertyRows();
    ASSERT_GT(grouped, 0);
    auto* grouping = jx::typedObjectCast<QVComboBox>(page->getWidget(QVID("grouping")));
    ASSERT_NE(grouping, nullptr);
    // The value is the index of the entry in the combo box: 0 is Flat, while the page starts with
    // 2, Class Hierarchy.
    grouping->setValue(0);
    changed(grouping);
    EXPECT_EQ(page->propertySource.groupingMode(), 0);
    const int32_t flat = propertyRows();
    EXPECT_GT(flat, grouped) << "flat lists every property at the top";
    auto* filter = jx::typedObjectCast<QVEditField>(page->getWidget(QVID("filter")));
    ASSERT_NE(filter, nullptr);
    filter->setText(jx::ImmutableString("visib"));
    changed(filter);
    const int32_t filtered = propertyRows();
    EXPECT_GT(filtered, 0);
    EXPECT_LT(filtered, flat);
    window->tabs.setCurrentIndex(0, true);
    page->rightTabs->setCurrentIndex(0, true);
    EXPECT_EQ(page->selectedWidget(), probe) << "switching tabs keeps the selection";
}

TEST_F(WidgetTreePageTest, TheLoadedLayoutCarriesTheListScrollBarsAndTheHeaderText) {
    struct Axis {
        ScrollbarMode scrollbar;
        bool overlay;
    };
    struct Case {
        const char* id;
        Axis x;
        Axis y;
    };
    const Case cases[] = {
        {"tree", {ScrollbarMode::Auto, false}, {ScrollbarMode::Auto, false}},
        {"property_list", {ScrollbarMode::Auto, false}, {ScrollbarMode::Auto, true}},
    };
    // The vertical axis of the tree is not set in the layout text, so its expected values are what
    // the list has without being told.
    for (const Case& c : cases) {
        auto* list = jx::typedObjectCast<QVListView>(page->getWidget(QVID(c.id)));
        ASSERT_NE(list, nullptr) << c.id;
        const ScrollAxisOptions& x = list->getScrollAxisX();
        const ScrollAxisOptions& y = list->getScrollAxisY();
        EXPECT_EQ(x.scrollbar, c.x.scrollbar) << c.id;
        EXPECT_EQ(x.overlay, c.x.overlay) << c.id;
        EXPECT_EQ(y.scrollbar, c.y.scrollbar) << c.id;
        EXPECT_EQ(y.overlay, c.y.overlay) << c.id;
        EXPECT_FALSE(x.autoHide) << c.id;
        EXPECT_FALSE(y.autoHide) << c.id;
    }
    const ScrollAxisOptions& treeX = page->treeList->getScrollAxisX();
    EXPECT_EQ(treeX.align, AlignContent::Start);
    EXPECT_EQ(treeX.adaptContent, AdaptContent::Grow);

    auto* header = jx::typedObjectCast<QVLabel>(page->getWidget(QVID("css_header")));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getTextAlign(), int32_t(TextAlign::Left));
    EXPECT_TRUE(header->getSqueezable());

    QVWidget* filter = page->getWidget(QVID("filter"));
    ASSERT_NE(filter, nullptr);
    auto* filterBox = jx::typedObjectCast<QVBoxLayout>(filter->parent);
    ASSERT_NE(filterBox, nullptr);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(filterBox->padding[side], 0) << side;
    EXPECT_EQ(filterBox->getSpacing(), kUnsetLength) << "the box keeps the style's spacing";
}

// The page must not keep a pointer to a deleted root. Both the source and the page drop it, and
// the next layout, finding none, adopts the root the page itself sits in.
TEST_F(WidgetTreePageTest, RemovingTheInspectedRootEmptiesTheTree) {
    auto* other = new QVWidget();
    other->setRect({0, 0, 100, 100});
    page->setInspectedRoot(other);
    EXPECT_EQ(page->treeSource.root(), other);
    delete other;
    EXPECT_EQ(page->treeSource.root(), nullptr);
    EXPECT_EQ(page->inspectedRoot(), nullptr);
    stylePass();
    EXPECT_EQ(page->inspectedRoot(), root()) << "the next layout shows the page's own root";
}

} // namespace
} // namespace qv::test
