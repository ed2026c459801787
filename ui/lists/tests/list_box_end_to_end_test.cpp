// A list box end to end: resource text through the widgets reader, layout
// in a 400 x 300 viewport, painting with real glyph runs, and posted input
// that drags a column divider, moves focus across the header buttons,
// clicks a button and scrolls with the wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "list_box_fixture.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"

namespace qv::test {
namespace {

std::string listText() {
    std::string t = "QVBoxLayout\n\tid outer\n\taxis y\n"
                    "\tQVListBox\n\t\tid list\n\t\tshow-header true\n\t\tcolumn-sizing full-fixed\n"
                    "\t\tcolumn-spacing 4px\n"
                    "\t\tcolumns\n\t\t\tcolumn\n\t\t\t\tname Name\n\t\t\t\texpand true\n"
                    "\t\t\tcolumn\n\t\t\t\tname Size\n";
    for (int i = 0; i < 40; ++i)
        t += "\t\tQVListRow\n\t\t\tQVLabel\n\t\t\t\ttext File " + std::to_string(i) +
             "\n\t\t\tQVLabel\n\t\t\t\ttext Size " + std::to_string(i * 10) + "\n";
    return t;
}

class ListEndToEnd : public ListBoxTest {
protected:
    void SetUp() override {
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        setFrame(main, 100, 50, 400, 300);
        panel->setRect({0, 0, 400, 300});
        outer = load(listText());
        ASSERT_NE(outer, nullptr);
        outer->setRect({0, 0, 400, 300});
        lb = jx::typedObjectCast<QVListBox>(panel->getWidget(QVID("list")));
        ASSERT_NE(lb, nullptr);
        lb->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventClick) clicks.push_back(e.target);
                return false;
            },
            this);
        layout();
    }
    void TearDown() override {
        if (lb) lb->removeEventHandlers(this);
        // The labels let go of their fonts before the registry goes.
        panel->deleteAllChildren();
    }
    std::vector<PaintedRun> paint() {
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        return rec.paintedRuns();
    }
    QVListRow* row(int32_t i) { return jx::typedObjectCast<QVListRow>(lb->rowLayout.getChildAt(i)); }
    QVWidget* button(int32_t i) { return lb->header.getChildAt(i); }
    int32_t xInRoot(const QVWidget* w) { return w->getRectInRoot().x; }
    static bool runAt(const std::vector<PaintedRun>& runs, int32_t x, int32_t y0, int32_t y1) {
        for (const PaintedRun& r : runs)
            if (std::fabs(r.x - float(x)) <= 1.0f && r.y >= float(y0) && r.y <= float(y1) && r.glyphs > 0)
                return true;
        return false;
    }

    LabelFonts fonts;
    QVWidget* outer = nullptr;
    QVListBox* lb = nullptr;
    std::vector<QVWidget*> clicks;
};

TEST_F(ListEndToEnd, RowsAndHeaderFollowTheColumnsThroughDragsKeysClicksAndTheWheel) {
    ASSERT_EQ(lb->rowLayout.childCount(), 40);
    ASSERT_EQ(lb->columnCount(), 2);
    ASSERT_EQ(lb->header.childCount(), 2);
    EXPECT_EQ(lb->getColumnSpacing(), 4);
    const ListColumn name = lb->columns()[0];
    const ListColumn size = lb->columns()[1];
    EXPECT_GT(name.width, 0);
    EXPECT_EQ(size.x, name.x + name.width + 4);
    const int32_t origin = xInRoot(&lb->rowLayout) + lb->rowLayout.padding[0];

    // Painted: every visible row's labels start at their columns; the header titles show.
    std::vector<PaintedRun> runs = paint();
    const int32_t headerY = lb->header.getRectInRoot().y;
    const int32_t headerBottom = headerY + lb->header.getRect().height;
    EXPECT_TRUE(runAt(runs, xInRoot(button(0)->getContentRoot()), headerY, headerBottom)) << "Name";
    EXPECT_TRUE(runAt(runs, xInRoot(button(1)->getContentRoot()), headerY, headerBottom)) << "Size";
    EXPECT_EQ(button(0)->getText().sv(), "Name");
    EXPECT_EQ(button(1)->getText().sv(), "Size");
    for (int32_t i = 0; i < 3; ++i) {
        const jx::Rect r = row(i)->getRectInRoot();
        EXPECT_EQ(xInRoot(cell(row(i), 0)), origin + name.x);
        EXPECT_EQ(xInRoot(cell(row(i), 1)), origin + size.x);
        EXPECT_TRUE(runAt(runs, origin + name.x, r.y, r.y + r.height)) << i;
        EXPECT_TRUE(runAt(runs, origin + size.x, r.y, r.y + r.height)) << i;
    }

    // A drag of the divider between the columns, 30 pixels to the right.
    const int32_t dividerX = origin + name.x + name.width + 2;
    const int32_t rowY = row(1)->getRectInRoot().y + 5;
    const int32_t sizeButtonX = xInRoot(button(1));
    press(dividerX, rowY);
    ASSERT_TRUE(lb->resizing);
    move(dividerX + 10, rowY);
    move(dividerX + 30, rowY);
    release(dividerX + 30, rowY);
    EXPECT_TRUE(clicks.empty()) << "a divider drag is no click";
    layout();
    EXPECT_EQ(lb->columns()[0].width, name.width + 30);
    EXPECT_EQ(xInRoot(button(1)), sizeButtonX + 30);
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_EQ(xInRoot(cell(row(i), 1)), origin + size.x + 30) << "every Size cell moved, row " << i;

    // Tab reaches the Name button; Right goes to Size and wraps back to Name.
    QVWidget::setFocusedWidget(nullptr, 0);
    key(key::kTab, true);
    key(key::kTab, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(0));
    key(18, true);
    key(18, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(1));
    key(18, true);
    key(18, false);
    EXPECT_EQ(QVWidget::getFocusedWidget(), button(0));

    // A click on the Size button reaches the list box's handlers.
    const jx::Rect sb = button(1)->getRectInRoot();
    click(sb.x + sb.width / 2, sb.y + sb.height / 2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0]->id, QVID("HeaderButton"));
    EXPECT_EQ(QVListBoxBase::columnIndexOfWidget(&lb->header, clicks[0]), 1);

    // A wheel turn over the header scrolls the rows.
    const std::vector<PaintedRun> before = paint();
    core.postWheel(main, sb.x + 2, sb.y + 2, 0, 1, 0);
    core.drainInputQueue();
    layout();
    // The list box adapts its height to its rows (both axes adapt to the
    // content), so inside the 300 px column it is as tall as its rows and
    // the column scrolls it; a list box given less height scrolls itself.
    EXPECT_GT(lb->getScrollInfo().y + static_cast<QVBoxLayout*>(outer)->getScrollOffset(), 0);
    const std::vector<PaintedRun> after = paint();
    bool changed = before.size() != after.size();
    for (size_t i = 0; !changed && i < before.size(); ++i) changed = before[i].y != after[i].y;
    EXPECT_TRUE(changed) << "the painted rows moved";
}

} // namespace
} // namespace qv::test
