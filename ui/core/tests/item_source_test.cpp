#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/item_source.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/item_widget.h"

namespace qv {
namespace {

// Records every notification as "<name>.<call>".
class RecordingViewer : public ItemSourceViewer {
public:
    RecordingViewer(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void onSourceDeleted() override { put("deleted"); }
    void beforeSourceChange() override { put("before"); }
    void afterSourceChange() override { put("after"); }
    void beginReset() override { put("beginReset"); }
    void endReset() override { put("endReset"); }
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& r) override {
        put("changed" + std::to_string(parent.row) + ":" + std::to_string(r[0].first));
    }
    void beginInsert(const ItemIndex&, const ItemRangeList&) override { put("beginInsert"); }
    void endInsert(const ItemIndex&, const ItemRangeList&) override { put("endInsert"); }
    void beginRemove(const ItemIndex&, const ItemRangeList&) override { put("beginRemove"); }
    void endRemove(const ItemIndex&, const ItemRangeList&) override { put("endRemove"); }
    void beginReorder(std::span<const ItemRef>) override { put("beginReorder"); }
    void endReorder(std::span<const ItemRef>) override { put("endReorder"); }

private:
    void put(const std::string& what) { log_.push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>& log_;
};

std::unique_ptr<StringItemSource> makeSource(int n) {
    auto s = std::make_unique<StringItemSource>();
    for (int i = 0; i < n; ++i) s->addString(jx::ImmutableString(std::to_string(i).c_str()), true);
    return s;
}

std::vector<std::string> texts(StringItemSource& s) {
    std::vector<std::string> out;
    for (ItemIndex i = s.firstChild(s.rootIndex()); i.isValid(); i = s.nextSibling(i))
        out.emplace_back(s.getItemString(i, 0).sv());
    return out;
}

TEST(ItemRefTest, InsertionsShiftByPosition) {
    struct Case {
        int position;
        int expected;
    };
    for (Case c : {Case{3, 7}, Case{5, 7}, Case{6, 5}}) {
        auto s = makeSource(8);
        ItemRef ref(s->childAt(5, s->rootIndex()));
        ItemRef deep(s->appendItem(s->childAt(5, s->rootIndex()), new StringItem("child"), true));
        s->beginInsert(s->rootIndex(), ItemRangeList{{c.position, 2}});
        ItemIndex at = s->childAt(c.position, s->rootIndex());
        s->insertItemBefore(at, new StringItem("x"), true);
        s->insertItemBefore(s->childAt(c.position, s->rootIndex()), new StringItem("y"), true);
        s->endInsert();
        EXPECT_EQ(ref.index().row, c.expected) << "insert at " << c.position;
        EXPECT_EQ(s->getItemString(ref.index(), 0).sv(), "5");
        EXPECT_EQ(deep.index().row, 0);
        EXPECT_EQ(s->parentOf(deep.index()), ref.index());
    }
}

TEST(ItemRefTest, RemovalsShiftOrInvalidate) {
    auto s = makeSource(8);
    ItemRef ref(s->childAt(5, s->rootIndex()));
    ItemRef other(s->childAt(7, s->rootIndex()));
    s->removeItem(s->childAt(1, s->rootIndex()), false);
    s->removeItem(s->childAt(1, s->rootIndex()), false);
    EXPECT_EQ(ref.index().row, 3);
    EXPECT_EQ(other.index().row, 5);

    ItemRef child(s->appendItem(ref.index(), new StringItem("c"), true));
    ASSERT_TRUE(child.index().isValid());
    s->beginRemove(s->rootIndex(), ItemRangeList{{3, 3}});
    s->rootItem().children->deleteAt(3);
    s->endRemove();
    EXPECT_FALSE(ref.index().isValid());
    EXPECT_FALSE(child.index().isValid());
    EXPECT_EQ(other.index().row, 4);

    // A removal batch with no ranges changes nothing.
    std::vector<std::string> log;
    RecordingViewer v("A", log);
    v.setSource(s.get());
    log.clear();
    s->beginRemove(s->rootIndex(), ItemRangeList{});
    s->endRemove();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(other.index().row, 4);
    EXPECT_EQ(s->openBatchCount(), 0u);
}

TEST(ItemRefTest, ResetAndDestructionInvalidateRefs) {
    auto s = makeSource(3);
    ItemRef a(s->childAt(1, s->rootIndex()));
    ItemRef copy = a;
    s->clearItems();
    EXPECT_FALSE(a.index().isValid());
    EXPECT_FALSE(copy.index().isValid());
    EXPECT_EQ(s->index().nodeCount(), 0u);
    s->addString("n");
    ItemRef b(s->childAt(0, s->rootIndex()));
    s.reset();
    EXPECT_FALSE(b.index().isValid());
    b.release(); // frees its node
}

TEST(ItemRefTest, ReorderMovesRefsAndReleasePrunesNodes) {
    auto s = std::make_unique<StringItemSource>();
    for (const char* t : {"b", "a", "B", "a"}) s->addString(t, true);
    ItemRef first(s->childAt(0, s->rootIndex()));  // "b"
    ItemRef second(s->childAt(2, s->rootIndex())); // "B"
    EXPECT_TRUE(s->sortByColumn(1, 0));
    EXPECT_EQ(texts(*s), (std::vector<std::string>{"B", "a", "a", "b"}));
    EXPECT_EQ(first.index().row, 3);
    EXPECT_EQ(second.index().row, 0);
    EXPECT_TRUE(s->sortByColumn(2, 0));
    EXPECT_EQ(texts(*s), (std::vector<std::string>{"b", "a", "a", "B"}));
    EXPECT_EQ(first.index().row, 0);
    EXPECT_TRUE(s->sortByColumn(1, -1));
    EXPECT_EQ(texts(*s), (std::vector<std::string>{"b", "a", "a", "B"}));

    first.release();
    second.release();
    EXPECT_EQ(s->index().nodeCount(), 0u); // the root's node went with its last child
}

TEST(ItemRangeListTest, NormalizeContainsAndCounts) {
    ItemRangeList a{{5, 7}, {0, 2}, {3, 4}, {-1, 9}};
    a.normalize();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], (ItemRangeList::Pair{0, 7}));

    ItemRangeList b{{0, 2}, {4, 5}};
    b.normalize();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b.contains(3));
    EXPECT_TRUE(b.contains(4));
    EXPECT_EQ(b.totalCount(), 7);
    EXPECT_EQ(b.countBefore(3), 2);
}

TEST(ItemIndexTest, HashAndEquality) {
    auto s = makeSource(2);
    ItemIndex a = s->childAt(0, s->rootIndex());
    ItemIndex b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.source = nullptr;
    EXPECT_EQ(a.hash(), b.hash()); // the source takes no part
    b.tag = 1;
    EXPECT_NE(a.hash(), b.hash());
    for (uint64_t key = 0; key < 20000; ++key)
        for (int32_t row : {-1, 0, 1}) EXPECT_NE((ItemIndex{key, nullptr, row, 0}).hash(), ~uint64_t(0));
    EXPECT_FALSE(ItemIndex::invalid().isValid());
    EXPECT_FALSE(s->parentOf(s->rootIndex()).isValid());
}

TEST(ItemSourceTest, SearchAndAncestry) {
    auto s = std::make_unique<StringItemSource>();
    for (const char* t : {"", "xab", "ABC", "abc"}) s->addString(t, true);
    EXPECT_EQ(s->findItemByPrefix("ab").row, 2);
    EXPECT_EQ(s->findItemByPrefix("").row, 1); // skips the empty text
    EXPECT_FALSE(s->findItemByPrefix("abcd").isValid());
    s->rootItem().childAt(3)->id = QVID("last");
    EXPECT_EQ(s->findItemById(QVID("last")).row, 3);
    jx::Variant data;
    data.setInt(7);
    s->rootItem().childAt(2)->value = data;
    EXPECT_EQ(s->findItemByData(data).row, 2);
    jx::Variant asDouble;
    asDouble.setDouble(7);
    EXPECT_FALSE(s->findItemByData(asDouble).isValid());
    EXPECT_FALSE(s->findItemByData(jx::Variant()).isValid());

    ItemIndex parent = s->childAt(1, s->rootIndex());
    ItemIndex child = s->appendItem(parent, new StringItem("c"), false);
    ItemIndex grandchild = s->appendItem(child, new StringItem("g"), false);
    EXPECT_EQ(s->getItemDepth(grandchild), 3);
    EXPECT_EQ(grandchild.depth(), 3);
    EXPECT_EQ(ItemIndex::invalid().depth(), 0);
    EXPECT_EQ(s->commonAncestor(child, parent), parent);
    EXPECT_EQ(s->commonAncestor(grandchild, s->childAt(3, s->rootIndex())), s->rootIndex());
    auto other = makeSource(1);
    EXPECT_FALSE(s->commonAncestor(child, other->childAt(0, other->rootIndex())).isValid());
    EXPECT_TRUE(s->isItemOrAncestor(grandchild, parent));
    EXPECT_FALSE(s->isItemOrAncestor(parent, grandchild));
    EXPECT_EQ(grandchild.childOfAncestor(s->rootIndex()), parent);
}

TEST(ItemSourceTest, SelectableNavigationSkipsMarkedItems) {
    auto s = makeSource(5);
    s->setItemFlags(s->childAt(0, s->rootIndex()), kItemDisabled, true);
    s->setItemFlags(s->childAt(2, s->rootIndex()), kItemHidden, true);
    s->rootItem().childAt(3)->setText("-");
    EXPECT_FALSE(s->setItemFlags(s->childAt(1, s->rootIndex()), kItemFixedBit | kItemChecked, true));
    ItemIndex first = s->rootIndex().firstSelectableChild();
    EXPECT_EQ(first.row, 1);
    EXPECT_EQ(first.nextSelectableSibling().row, 4);
    EXPECT_EQ(s->childAt(4, s->rootIndex()).previousSelectableSibling().row, 1);
    EXPECT_FALSE(first.previousSelectableSibling().isValid());
}

TEST(ItemViewerTest, BatchesNestAcrossViewers) {
    std::vector<std::string> log;
    auto s = makeSource(2);
    RecordingViewer a("A", log), b("B", log);
    a.setSource(s.get());
    b.setSource(s.get());
    log.clear();
    s->addString("n");
    s->notifyItemChanged(s->childAt(1, s->rootIndex()));
    EXPECT_EQ(log, (std::vector<std::string>{"A.beginInsert", "B.beginInsert", "B.endInsert", "A.endInsert",
                                             "B.changed0:1", "A.changed0:1"}));

    // Same source, new delegate: told, not relinked.
    log.clear();
    struct NullDelegate : ItemViewerDelegate {
        QVWidget* createItemWidget(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t, QVWidget*,
                                   int32_t&) override {
            return nullptr;
        }
        void updateItemWidget(ItemSource*, ItemSourceViewer*, uint32_t, ItemIndex, QVWidget*) override {}
        QVWidget* createInlineEditor(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t) override {
            return nullptr;
        }
        bool applyInlineEditor(ItemSource*, ItemSourceViewer*, ItemIndex, int32_t, QVWidget*) override {
            return false;
        }
        bool sourceHasCapability2(ItemSource*, ItemSourceViewer*) override { return true; }
        uint32_t getAdornmentMask(ItemSource*, ItemSourceViewer*, ItemIndex) override { return 6; }
        QVWidget* createAdornment(ItemSource*, ItemSourceViewer*, ItemIndex, uint32_t, QVWidget*) override {
            return nullptr;
        }
    } delegate;
    a.setSource(s.get(), &delegate);
    EXPECT_EQ(log, (std::vector<std::string>{"A.before", "A.after"}));
    EXPECT_EQ(a.getAdornmentMask(s->rootIndex()), 6u);
    EXPECT_TRUE(a.sourceHasCapability2());
    EXPECT_FALSE(b.sourceHasCapability2());

    log.clear();
    s.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"A.beginReset", "B.beginReset", "B.endReset", "A.endReset",
                                             "B.deleted", "B.before", "B.after", "A.deleted", "A.before",
                                             "A.after"}));
    EXPECT_EQ(a.source(), nullptr);
    EXPECT_EQ(a.delegate(), nullptr);
}

TEST(ItemWidgetTest, SeparatorTextCellAndRowUpdates) {
    MenuItemSource s;
    ItemIndex sep = s.appendItem(s.rootIndex(), new MenuItem("-"), true);
    ItemIndex plain = s.appendItem(s.rootIndex(), new MenuItem("Open"), true);
    auto* withImage = new MenuItem("Save");
    withImage->image = QVID("disk");
    ItemIndex imaged = s.appendItem(s.rootIndex(), withImage, true);
    EXPECT_TRUE(s.getItemFlags(sep) & kItemSeparator);
    s.rootItem().childAt(0)->setText("File");
    EXPECT_FALSE(s.getItemFlags(sep) & kItemSeparator);
    s.rootItem().childAt(0)->setText("-");

    int32_t extra = 5;
    EXPECT_EQ(s.createItemWidget(sep, 1, nullptr, nullptr, extra), nullptr);
    std::unique_ptr<QVWidget> sepCell(s.createItemWidget(sep, 0, nullptr, nullptr, extra));
    EXPECT_EQ(extra, 0);
    auto* sepTyped = jx::typedObjectCast<ItemSeparatorCell>(sepCell.get());
    ASSERT_NE(sepTyped, nullptr);
    EXPECT_EQ(sepTyped->getAxis(), 1);
    EXPECT_EQ(sepTyped->getGravity(), QVWidget::kGravityLeft | QVWidget::kGravityRight);

    std::unique_ptr<QVWidget> text(s.createItemWidget(plain, 0, nullptr, nullptr, extra));
    ASSERT_NE(jx::typedObjectCast<ItemTextCell>(text.get()), nullptr);
    EXPECT_EQ(text->getText().sv(), "Open");

    std::unique_ptr<QVWidget> rowWidget(s.createItemWidget(imaged, 0, nullptr, nullptr, extra));
    auto* row = jx::typedObjectCast<QVSimpleLayoutItemWidget>(rowWidget.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->firstChild(), row->icon);
    EXPECT_EQ(row->lastChild(), row->label);
    EXPECT_EQ(row->label->getText().sv(), "Save");

    // The reused row loses its image and gains a submenu.
    s.rootItem().childAt(2)->image = QVID();
    MenuItemSource submenu; // owned elsewhere
    s.rootItem().childAt(2)->submenu = &submenu;
    EXPECT_EQ(s.createItemWidget(imaged, 0, row, nullptr, extra), row);
    EXPECT_EQ(row->firstChild(), row->label);
    EXPECT_EQ(row->lastChild(), row->arrow);
    EXPECT_TRUE(row->arrow->hasClass(QVID("menu-arrow")));
    // And then its submenu, while an image comes back before the label.
    row->update(QVID("disk"), "Save", false);
    EXPECT_EQ(row->childCount(), 2);
    EXPECT_EQ(row->firstChild(), row->icon);
    EXPECT_EQ(row->arrow->parent, nullptr);
}

} // namespace
} // namespace qv
