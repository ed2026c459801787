// Plain text rows of item sources: with the text library installed they are
// text areas that measure and draw their text, reused for the next item.
#include <gtest/gtest.h>

#include "label_test_support.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/item_widget.h"
#include "ui/text/text_area.h"
#include "ui/text/text_library.h"

namespace qv::test {
namespace {

PreferredSize sizeOf(QVWidget* w) {
    PreferredSize s;
    w->calculateContentPreferredSize(s, {});
    return s;
}

TEST(ItemTextCells, PlainRowsAreTextAreasThatMeasureTheirText) {
    LabelFonts fonts;
    if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
    StringItemSource items;
    items.addString(jx::ImmutableString("Square"), true);
    items.addString(jx::ImmutableString("Sawtooth"), true);
    const ItemIndex first = items.childAt(0, items.rootIndex());
    const ItemIndex second = items.childAt(1, items.rootIndex());
    int32_t extra = 0;

    // The widget core's own cell has no size.
    setItemTextCellMaker(nullptr);
    std::unique_ptr<QVWidget> bare(items.createItemWidget(first, 0, nullptr, nullptr, extra));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(sizeOf(bare.get()).prefHeight, 0);

    setItemTextCellMaker(&makeItemTextCell);
    std::unique_ptr<QVWidget> cell(items.createItemWidget(first, 0, nullptr, nullptr, extra));
    auto* area = jx::typedObjectCast<QVTextArea>(cell.get());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getText(), jx::ImmutableString("Square"));
    EXPECT_TRUE(area->getSqueezable());
    EXPECT_TRUE(area->getOverflowEllipsis());
    EXPECT_FALSE(area->getTextSelect()) << "a press selects the row, not text";
    EXPECT_EQ(area->getTextAlign(), 1);
    // Style sheets select the cell by its own type name.
    jx::ImmutableString type;
    EXPECT_EQ(area->getCssTypeName(type).sv(), "QVTextArea");
    QVID typeId;
    EXPECT_EQ(area->getCssTypeId(typeId), QVID("QVTextArea"));
    const PreferredSize one = sizeOf(area);
    EXPECT_GT(one.prefHeight, 0);
    EXPECT_GT(one.prefWidth, 0);
    // The next item reuses the text area and takes its text.
    EXPECT_EQ(items.createItemWidget(second, 0, cell.get(), nullptr, extra), cell.get());
    EXPECT_EQ(area->getText(), jx::ImmutableString("Sawtooth"));
    EXPECT_GT(sizeOf(area).prefWidth, one.prefWidth);
    setItemTextCellMaker(nullptr);
}

} // namespace
} // namespace qv::test
