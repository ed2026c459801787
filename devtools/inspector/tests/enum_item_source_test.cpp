// The enumeration list: loading, entries and their flags, navigation, and
// the viewers' view of loads and of the source going away.
#include <gtest/gtest.h>

#include "devtools/inspector/enum_item_source.h"
#include "devtools/inspector/tests/mirror_viewer.h"
#include "ui/properties/enum_tables.h"

namespace qv::test {
namespace {

// Covers a source on which setEnum was never called. It has no valid child index to offer, so row0
// is put together by hand to show that item queries cope with a row that does not exist.
TEST(EnumItemSourceTest, AnEmptySourceHasNoItems) {
    ItemSourceEnumV source;
    const ItemIndex root = source.rootIndex();
    EXPECT_EQ(source.childCount(root), 0);
    EXPECT_FALSE(source.hasChildren(root));
    EXPECT_FALSE(source.childAt(0, root).isValid());
    EXPECT_FALSE(source.firstChild(root).isValid());
    EXPECT_FALSE(source.lastChild(root).isValid());
    EXPECT_EQ(source.getColumnCount(), 1);
    int32_t extra = 0;
    const ItemIndex row0{0, &source, 0, 0};
    EXPECT_EQ(source.createItemWidget(row0, 0, nullptr, nullptr, extra), nullptr);
    EXPECT_TRUE(source.getItemValue(row0, 0).isNone());
    EXPECT_EQ(source.getItemFlags(row0), 0u);
}

// TextAlign has four entries, and the same rows are reached by sibling steps, by position and from
// the end, which must all agree.
TEST(EnumItemSourceTest, ListsEntriesByNameInOrder) {
    ItemSourceEnumV source;
    source.setEnum(enumInfo<TextAlign>());
    const ItemIndex root = source.rootIndex();
    ASSERT_EQ(source.childCount(root), 4);
    const char* names[] = {"undefined", "left", "center", "right"};
    ItemIndex i = source.firstChild(root);
    // The sibling step also runs after the last entry, so i leaves the loop one past row 3 and is
    // expected to be invalid below.
    for (int32_t r = 0; r < 4; ++r, i = source.nextSibling(i)) {
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(i.row, r);
        EXPECT_EQ(source.childAt(r, root), i);
        EXPECT_EQ(source.parentOf(i), root);
        EXPECT_STREQ(source.getItemString(i, 0).c_str(), names[r]);
        // The column is not looked at.
        EXPECT_STREQ(source.getItemValue(i, 3).getString().c_str(), names[r]);
    }
    EXPECT_FALSE(i.isValid()) << "no sibling after the last entry";
    EXPECT_EQ(source.lastChild(root).row, 3);
    EXPECT_EQ(source.previousSibling(source.lastChild(root)).row, 2);
    EXPECT_FALSE(source.previousSibling(source.firstChild(root)).isValid());
    EXPECT_FALSE(source.parentOf(root).isValid());
    // The list is flat: an entry has the root as its parent and no children of its own.
    EXPECT_EQ(source.childCount(source.firstChild(root)), 0);
    EXPECT_FALSE(source.hasChildren(source.firstChild(root)));

    // The root and rows past the last entry have no value, flags or cell.
    const ItemIndex past{0, &source, 4, 0};
    EXPECT_TRUE(source.getItemValue(root, 0).isNone());
    EXPECT_TRUE(source.getItemValue(past, 0).isNone());
    EXPECT_EQ(source.getItemFlags(root), 0u);
    EXPECT_EQ(source.getItemFlags(past), 0u);
    EXPECT_FALSE(source.childAt(4, root).isValid());
    EXPECT_FALSE(source.childAt(-1, root).isValid());
    int32_t extra = 0;
    EXPECT_EQ(source.createItemWidget(past, 0, nullptr, nullptr, extra), nullptr);
}

TEST(EnumItemSourceTest, PlainEntriesAreRadioItemsNoneChecked) {
    ItemSourceEnumV source;
    source.setEnum(enumInfo<TextAlign>());
    const ItemIndex root = source.rootIndex();
    // "undefined" is unlisted: hidden, still counted, so rows keep indices.
    const uint32_t expected[] = {0x58, 0x18, 0x18, 0x18};
    // The values are made of bits: 0x40 hidden, 0x10 radio and 8 checkable, so the hidden first
    // entry is 0x58 and the others 0x18. Bit 4, the check mark, is set in none of them.
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(source.getItemFlags(source.childAt(r, root)), expected[r]) << "row " << r;
}

// Entries of a flag set can be combined, so they lack the radio bit 0x10 that the plain
// enumeration has. The expected flags are worked out from the enumeration's own table, then two
// rows are pinned to fixed numbers in case the table and the source are wrong together.
TEST(EnumItemSourceTest, FlagSetEntriesOfValueZeroAreChecked) {
    ItemSourceEnumV source;
    source.setEnum(enumInfo<Gravity>());
    const ItemIndex root = source.rootIndex();
    const VirtualEnumInfoI& g = enumInfo<Gravity>();
    ASSERT_EQ(source.childCount(root), g.count());
    for (int32_t r = 0; r < g.count(); ++r) {
        const uint32_t hidden = g.isListed(r) ? 0 : 0x40;
        const uint32_t checked = g.valueAt(r) == 0 ? 4 : 0;
        EXPECT_EQ(source.getItemFlags(source.childAt(r, root)), hidden | 8 | checked) << "row " << r;
    }
    // "none" (0) is hidden and checked; "left" plain checkable.
    EXPECT_EQ(source.getItemFlags(source.childAt(0, root)), 0x4Cu);
    EXPECT_EQ(source.getItemFlags(source.childAt(1, root)), 0x8u);
}

// The viewer is attached while the source is still empty, so it also counts the reset of the first
// load. Its mirror holds what a viewer would have copied, which shows that the new entries can
// already be read when the reset arrives.
TEST(EnumItemSourceTest, OnlyAnotherTypeResetsTheViewers) {
    ItemSourceEnumV source;
    MirrorViewer viewer(&source);
    source.setEnum(enumInfo<TextAlign>());
    EXPECT_EQ(viewer.resets, 1);
    ASSERT_EQ(viewer.mirror.children.size(), 4u);
    EXPECT_EQ(viewer.mirror.children[2].text0, "center");

    source.setEnum(enumInfo<TextAlign>());
    EXPECT_EQ(viewer.resets, 1) << "the same enumeration again sends nothing";

    source.setEnum(enumInfo<Visibility>());
    EXPECT_EQ(viewer.resets, 2);
    // Going from four entries to three also shows that no old entry stays behind in the mirror.
    ASSERT_EQ(viewer.mirror.children.size(), 3u);
    EXPECT_EQ(viewer.mirror.children[0].text0, "visible");
    EXPECT_EQ(source.enumeration()->getEnumTypeId(), enumInfo<Visibility>().getEnumTypeId());
    EXPECT_EQ(viewer.open, 0);
}

// The source is on the heap so that it can be destroyed while the viewer lives on. The viewer must
// end up with a null source and no entries, and not with a pointer to the deleted object.
TEST(EnumItemSourceTest, DestructionDetachesItsViewers) {
    auto* source = new ItemSourceEnumV();
    source->setEnum(enumInfo<Visibility>());
    MirrorViewer viewer(source);
    // Entries must be present first, or the empty mirror at the end would prove nothing.
    ASSERT_EQ(viewer.mirror.children.size(), 3u);
    delete source;
    EXPECT_EQ(viewer.source(), nullptr);
    EXPECT_TRUE(viewer.mirror.children.empty());
}

} // namespace
} // namespace qv::test
