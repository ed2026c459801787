// The virtual list's estimate of rows it has not built: the average pitch
// counted over the band, the rebuild after a jump further than the
// realised rows reach, and the re-measure of a list kept at its bottom.
#include <gtest/gtest.h>

#include <functional>

#include "list_view_virtual_fixture.h"

namespace qv::test {
namespace {

// Cells whose height depends on their item's row.
class RowHeightDelegate : public FixedCellDelegate {
public:
    QVWidget* createItemWidget(ItemSource*, ItemSourceViewer*, ItemIndex index, int32_t, QVWidget* reuse,
                               int32_t&) override {
        QVWidget* cell = reuse ? reuse : new QVWidget;
        cell->setLayoutParams(fixedSize(100, heightOf(index.row)));
        return cell;
    }
    std::function<int32_t(int32_t)> heightOf = [](int32_t) { return 20; };
};

class VirtualListEstimate : public VirtualListTest {
protected:
    QVListViewVirtual* makeSizedView(int32_t items, std::function<int32_t(int32_t)> heightOf) {
        heights.heightOf = std::move(heightOf);
        for (int32_t i = 0; i < items; ++i)
            strings.addString(jx::ImmutableString("Item " + std::to_string(i)), true);
        view = new QVListViewVirtual;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, 300, 200});
        view->setRowSpacing(0);
        view->setSourceAndRoot(&strings, strings.rootIndex(), &heights);
        layout();
        return view;
    }
    int32_t bottomOf(const QVWidget* row) const { return topOf(row) + row->rect.height; }
    RowHeightDelegate heights;
};

// A row partly above the band top or below the band bottom counts only by
// the part inside: a 100-pixel first row half above the viewport and a
// 20-pixel last row half below leave 8 rows over 200 pixels.
TEST_F(VirtualListEstimate, TheAveragePitchCountsTheRowsInsideTheBand) {
    makeSizedView(100, [](int32_t row) { return row == 0 ? 100 : 20; });
    scrollTo(50);
    ASSERT_EQ(firstRow()->item.row, 0);
    ASSERT_EQ(topOf(firstRow()), -50);
    ASSERT_EQ(lastRow()->item.row, 8);
    ASSERT_EQ(bottomOf(lastRow()), 210);
    EXPECT_DOUBLE_EQ(view->rowContainer.measuredRowCount, 8.0);
    EXPECT_DOUBLE_EQ(view->rowContainer.averagePitch, 25.0);
    EXPECT_EQ(view->rowContainer.contentHeight, 100 * 25);
}

// A jump to within the cache extent of the end builds the band up from the
// last row: the last row ends where the position says, and the distance
// left to the end stays what was asked, whatever the rows' heights.
TEST_F(VirtualListEstimate, AJumpNearTheEndBuildsUpFromTheLastRow) {
    makeSizedView(400, [](int32_t row) { return row % 3 == 0 ? 50 : 20; });
    view->setCacheExtent(100);
    layout();
    const int64_t before = view->getScrollInfo().yMax;
    ASSERT_GT(before, 1000);
    scrollTo(int32_t(before - 60));
    ASSERT_EQ(lastRow()->item.row, 399);
    EXPECT_EQ(bottomOf(lastRow()), 200 + 60) << "the last row ends 60 pixels below the viewport";
    const ScrollInfo s = view->getScrollInfo();
    EXPECT_EQ(s.yMax - s.y, 60) << "the distance to the end is kept";
    EXPECT_LE(topOf(firstRow()), -100) << "the band above the viewport is filled";
}

// At the end of a list whose last row is shorter than those above it, the
// last row ends on the bottom edge: the rows are placed from the bottom
// row's own pitch, so a taller row at the top of the band moves nothing.
TEST_F(VirtualListEstimate, AJumpToTheEndPutsTheLastRowOnTheBottomEdge) {
    makeSizedView(300, [](int32_t row) { return row == 299 ? 20 : 40; });
    struct Case {
        bool fromBottom;
        int32_t padBottom;
    } cases[] = {{false, 0}, {true, 0}, {false, 6}, {true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from bottom " << c.fromBottom << " padding " << c.padBottom);
        view->setLayoutFromBottom(c.fromBottom);
        view->setPadding(0, 0, 0, c.padBottom);
        scrollTo(0);
        scrollTo(1000000);
        ASSERT_EQ(lastRow()->item.row, 299);
        EXPECT_EQ(bottomOf(lastRow()), 200 - c.padBottom);
        const ScrollInfo s = view->getScrollInfo();
        EXPECT_EQ(s.y, s.yMax);
    }
}

// A list laid out from its bottom and kept there keeps its bottom when
// every row grows at a full re-measure: the rows grow upwards.
TEST_F(VirtualListEstimate, ARemeasureKeepsTheBottomOfAListLaidOutFromItsBottom) {
    int32_t rowHeight = 20;
    makeSizedView(60, [&](int32_t) { return rowHeight; });
    view->setLayoutFromBottom(true);
    view->setStickToBottom(true);
    scrollTo(1000000);
    ASSERT_EQ(lastRow()->item.row, 59);
    ASSERT_EQ(bottomOf(lastRow()), 200);
    rowHeight = 30;
    int32_t span = 1;
    for (QVWidget* w = view->rowContainer.firstChild(); w; w = w->nextSibling())
        heights.createItemWidget(nullptr, nullptr, static_cast<QVVirtualListRow*>(w)->item, 0,
                                 w->firstChild(), span);
    view->rowContainer.invalidateLayout(3, true);
    layout();
    EXPECT_EQ(lastRow()->item.row, 59);
    EXPECT_EQ(lastRow()->rect.height, 30);
    EXPECT_EQ(bottomOf(lastRow()), 200) << "the bottom stayed";
    const ScrollInfo s = view->getScrollInfo();
    EXPECT_EQ(s.y, s.yMax);
}

} // namespace
} // namespace qv::test
