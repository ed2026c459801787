// Plain text rows of item sources: with the text library installed they are
// labels that measure and draw their text, reused for the next item.
#include <gtest/gtest.h>

#include "label_test_support.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/item_widget.h"
#include "ui/text/label.h"
#include "ui/text/text_library.h"

namespace qv::test {
namespace {

PreferredSize sizeOf(QVWidget* w) {
    PreferredSize s;
    w->calculateContentPreferredSize(s, {});
    return s;
}

TEST(ItemLabels, PlainRowsAreLabelsThatMeasureTheirText) {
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

    setItemTextCellMaker(&makeItemLabel);
    std::unique_ptr<QVWidget> cell(items.createItemWidget(first, 0, nullptr, nullptr, extra));
    auto* label = jx::typedObjectCast<QVLabel>(cell.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), jx::ImmutableString("Square"));
    EXPECT_TRUE(label->getSqueezable());
    const PreferredSize one = sizeOf(label);
    EXPECT_GT(one.prefHeight, 0);
    EXPECT_GT(one.prefWidth, 0);
    // The next item reuses the label and takes its text.
    EXPECT_EQ(items.createItemWidget(second, 0, cell.get(), nullptr, extra), cell.get());
    EXPECT_EQ(label->getText(), jx::ImmutableString("Sawtooth"));
    EXPECT_GT(sizeOf(label).prefWidth, one.prefWidth);
    setItemTextCellMaker(nullptr);
}

} // namespace
} // namespace qv::test
