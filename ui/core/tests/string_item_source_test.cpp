/*
 * Drives a string item source through its own calls and reads the outcome back in two ways: by
 * walking the top-level items index by index, and by the counts that an attached viewer gathered.
 * Each test builds fresh sources on the stack, so no state passes between tests. Some fields, such
 * as an item's id, image and sub-source, are written straight onto the item, and the source's
 * getters are then expected to see them. The last test turns items into widgets, which the caller
 * must own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/item_source_array_list.h"
#include "ui/core/item_widget.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

// Counts the notifications a viewer hears.
struct CountingViewer : ItemSourceViewer {
    // Only the begin half of a paired notification is counted, so one reset, removal or reorder
    // adds exactly one.
    int resets = 0, changes = 0, removals = 0, reorders = 0;
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override { ++resets; }
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override { ++changes; }
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList&) override { ++removals; }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override { ++reorders; }
    void endReorder(std::span<const ItemRef>) override {}
};

// Follows the sibling links of the top level until an invalid index ends the walk; items nested
// deeper would not appear. Each view is copied into an owning string, so the result stays usable
// after the source is sorted again.
std::vector<std::string> texts(StringItemSource& s) {
    std::vector<std::string> out;
    for (ItemIndex i = s.firstChild(s.rootIndex()); i.isValid(); i = s.nextSibling(i))
        out.emplace_back(s.getItemString(i, 0).sv());
    return out;
}

TEST(StringItemSource, EmptySourceAndTypeChain) {
    StringItemSource s;
    CountingViewer v;
    v.setSource(&s);
    EXPECT_EQ(s.childCount(s.rootIndex()), 0);
    EXPECT_FALSE(s.firstChild(s.rootIndex()).isValid());
    // Clearing a source that is already empty must not bother the viewer with a reset.
    s.clearItems();
    EXPECT_EQ(v.resets, 0);
    const auto names = s.typeNameChain();
    const std::vector<std::string> chain(names.begin(), names.end());
    // The chain runs from the base class to the most derived one. Template levels keep ItemT
    // unreplaced in their names, which is why the menu source below has the same entry at index 3.
    EXPECT_EQ(chain, (std::vector<std::string>{
                         "TypedObject", "ItemSource", "QVOBJECT_TEMPLATE(ItemSourceArrayListBaseT<ItemT>)",
                         "QVOBJECT_TEMPLATE(ItemSourceArrayListT<ItemT>)", "StringItemSource"}));
    MenuItemSource m;
    EXPECT_EQ(std::string(m.typeNameChain()[3]), "QVOBJECT_TEMPLATE(ItemSourceArrayListT<ItemT>)");
}

TEST(StringItemSource, FlagsImagesAndSilentRemoval) {
    StringItemSource s;
    CountingViewer v;
    const ItemIndex a = s.addString(jx::ImmutableString("a"));
    v.setSource(&s);
    // A mask that includes the fixed bit is refused as a whole: kItemChecked is not applied
    // either, and no change is announced.
    EXPECT_FALSE(s.setItemFlags(a, kItemFixedBit | kItemChecked, true));
    EXPECT_EQ(s.getItemFlags(a), 0u);
    EXPECT_EQ(v.changes, 0);
    EXPECT_TRUE(s.setItemFlags(a, kItemChecked, true));
    EXPECT_EQ(s.getItemFlags(a), kItemChecked);
    EXPECT_EQ(v.changes, 1) << "the change is announced";

    s.rootItem().childAt(0)->image = QVID("pic");
    EXPECT_EQ(s.getItemImage(a, 0), QVID("pic"));
    // The item's image belongs to column 0; another column answers the empty id.
    EXPECT_EQ(s.getItemImage(a, 1), QVID());
    // With true as the second argument the item goes, but the viewer does not hear of it.
    s.removeItem(a, true);
    EXPECT_EQ(v.removals, 0);
    EXPECT_EQ(s.childCount(s.rootIndex()), 0);

    StringItem item(jx::ImmutableString("-"));
    item.id = QVID("x");
    // Initialising from text drops the id set just before, and a lone dash stays ordinary text
    // with no flag.
    item.initFromText(jx::ImmutableString("-"));
    EXPECT_EQ(item.text.sv(), "-");
    EXPECT_EQ(item.flags, 0u);
    EXPECT_EQ(item.id, QVID());
}

TEST(StringItemSource, StableSortBothWays) {
    StringItemSource s;
    for (const char* t : {"b", "a", "ab", "a"}) s.addString(jx::ImmutableString(t), true);
    // Tags the first of the two equal "a" items, so that their order can be told apart after
    // sorting.
    s.rootItem().childAt(1)->id = QVID("first a");
    CountingViewer v;
    v.setSource(&s);
    EXPECT_TRUE(s.sortByColumn(1, 0));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"a", "a", "ab", "b"}));
    EXPECT_EQ(s.rootItem().childAt(0)->id, QVID("first a")) << "equal items keep their order";
    // Descending order is not the ascending result reversed: a reversal would put the tagged item
    // at index 3, while a stable sort leaves it at 2, ahead of its equal.
    EXPECT_TRUE(s.sortByColumn(2, 0));
    EXPECT_EQ(texts(s), (std::vector<std::string>{"b", "ab", "a", "a"}));
    EXPECT_EQ(s.rootItem().childAt(2)->id, QVID("first a"));
    EXPECT_EQ(v.reorders, 2);
    EXPECT_TRUE(s.sortByColumn(1, -1));
    EXPECT_EQ(v.reorders, 2) << "no column: nothing moves";

    // 10,000 items sort in text order, stably.
    StringItemSource big;
    // 7919 leaves 919 modulo 1000, which shares no factor with 1000, so the values 0 to 999 come
    // up ten times each in scattered order. They compare as text, so "10" sorts before "2".
    for (int i = 0; i < 10000; ++i)
        big.addString(jx::ImmutableString(std::to_string((i * 7919) % 1000)), true);
    big.sortByColumn(1, 0);
    const auto sorted = texts(big);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST(StringItemSource, DefaultWidgetTakesTheItemIdAndShowsTheSubSource) {
    StringItemSource s;
    StringItemSource sub;
    const ItemIndex ok = s.addString(jx::ImmutableString("OK"), true);
    s.rootItem().childAt(0)->id = QVID("ok");
    const ItemIndex more = s.addString(jx::ImmutableString("More"), true);
    s.rootItem().childAt(1)->subSource = &sub;
    EXPECT_EQ(s.getSubSource(more), &sub);
    EXPECT_EQ(s.getSubSource(ok), nullptr);

    int32_t extra = 0;
    // The caller owns the widget it gets back, hence the unique pointers.
    std::unique_ptr<QVWidget> w(s.createItemWidget(ok, 0, nullptr, nullptr, extra));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->id, QVID("ok"));
    std::unique_ptr<QVWidget> m(s.createItemWidget(more, 0, nullptr, nullptr, extra));
    // An item with a sub-source becomes a row with an arrow. The cast gives null for another
    // widget type, so it is asserted before the arrow is read.
    auto* row = jx::typedObjectCast<QVSimpleLayoutItemWidget>(m.get());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->arrow->hasClass(QVID("menu-arrow")));
    // An invalid index yields no widget.
    EXPECT_EQ(s.createItemWidget(ItemIndex{}, 0, nullptr, nullptr, extra), nullptr);
}

} // namespace
} // namespace qv
