// The tree view's settings, class table, resource-text reader and
// registration, and the refusal of children given to it.
#include <gtest/gtest.h>

#include <string>

#include "base/logger.h"
#include "tree_engine_fixture.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"

namespace qv::test {
namespace {

using TreeViewSettingsTest = TreeEngineTest;

TEST_F(TreeViewSettingsTest, NewViewHoldsItsDefaults) {
    QVTreeView v;
    EXPECT_EQ(v.getSelectMode(), ItemSelectMode::Multi);
    EXPECT_EQ(v.getClickMode(), TreeClickMode::ContentDown);
    EXPECT_TRUE(v.getStickyScroll());
    EXPECT_EQ(v.getStickyScrollMaxRows(), 7);
    EXPECT_TRUE(v.getTree());
    EXPECT_TRUE(v.getConsumeArrows());
    EXPECT_TRUE(v.getSelectOnPageNav());
    EXPECT_EQ(v.getExpandRevealMode(), ExpandRevealMode::Drawer);
    EXPECT_FLOAT_EQ(v.getExpandAnimMaxHeight(), 2.0f);
    EXPECT_DOUBLE_EQ(v.getExpandAnimPendingWindow(), 0.3);
    EXPECT_EQ(v.getMinCacheExtent(), 0);
    EXPECT_EQ(v.getMaxCacheExtent(), 0);
    EXPECT_EQ(v.getExpanderIndent(), ExpanderIndent::All);
    EXPECT_EQ(v.getRowAnimEffect(), RowAnimEffect::Collapse);
    // Cached values start at generation 0, so they are stale from the start.
    EXPECT_EQ(v.structureGeneration, 1);
    EXPECT_TRUE(v.flags & QVWidget::kClickOnCommitKey);
}

TEST_F(TreeViewSettingsTest, CacheExtentsKeepTheMinimumAtOrBelowTheMaximum) {
    view->setCacheExtent(50);
    EXPECT_EQ(view->getMinCacheExtent(), 50);
    EXPECT_EQ(view->getMaxCacheExtent(), 50);
    view->setMaxCacheExtent(20);
    EXPECT_EQ(view->getMaxCacheExtent(), 50);
    view->setMinCacheExtent(80);
    EXPECT_EQ(view->getMinCacheExtent(), 80);
    EXPECT_EQ(view->getMaxCacheExtent(), 80);
    EXPECT_EQ(view->getCacheExtent(), 80);
    // "cache-extent" shows the minimum: written back unchanged (by the
    // inspector, or resource text read on top), it keeps the maximum.
    view->setMaxCacheExtent(120);
    const PropertyTable* table = treeViewPropertyTable();
    const PropertyBase* whole = nullptr;
    for (const auto& e : table->ownProperties())
        if (e.property->key().sv() == "cache-extent") whole = e.property;
    ASSERT_NE(whole, nullptr);
    PropertyContext at;
    at.initForWidget(view, nullptr, nullptr, 0);
    jx::Variant shown;
    whole->getValueVariant(at.withProperty(whole, 0), shown, false);
    EXPECT_TRUE(whole->setValueVariant(at.withProperty(whole, 0), shown));
    EXPECT_EQ(view->getMinCacheExtent(), 80);
    EXPECT_EQ(view->getMaxCacheExtent(), 120);
    view->setCacheExtent(80);
    EXPECT_EQ(view->getMaxCacheExtent(), 120);
    view->setCacheExtent(90);
    EXPECT_EQ(view->getMinCacheExtent(), 90);
    EXPECT_EQ(view->getMaxCacheExtent(), 90);
    view->setStickyScrollMaxRows(0);
    EXPECT_EQ(view->getStickyScrollMaxRows(), 1);
    view->setStickyScrollMaxRows(-4);
    EXPECT_EQ(view->getStickyScrollMaxRows(), 1);
    view->setFocusScrollPadding(-3);
    EXPECT_EQ(view->getFocusScrollPadding(), 0);
}

TEST_F(TreeViewSettingsTest, ExpanderIndentNoneHidesEveryExpanderAndBranchKeepsItOnBranches) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 2);
    attach();
    view->setExpanderIndent(ExpanderIndent::None);
    for (QVVirtualTreeRow* r : shownRows()) EXPECT_NE(r->expander.getVisibility(), QVWidget::kVisible);
    view->setExpanderIndent(ExpanderIndent::Branch);
    for (QVVirtualTreeRow* r : shownRows())
        EXPECT_EQ(r->expander.getVisibility() == QVWidget::kVisible, r->item == item({1}));
}

TEST_F(TreeViewSettingsTest, ExpandedByDefaultWithoutANodeIsNotChangedBySetExpanded) {
    src.fill(src.root(), 3);
    attach();
    view->setAutoExpand(true);
    EXPECT_TRUE(view->isExpandedOrDefault(item({0})));
    view->setAutoExpand(false);
    EXPECT_FALSE(view->isExpandedOrDefault(item({0})));
}

TEST_F(TreeViewSettingsTest, SetExpandedLeavesAnItemThatOpensByDefault) {
    src.fill(src.root(), 40);
    src.fill(src.root()->kids[30].get(), 2);
    src.root()->kids[30]->flags = 0x200;
    attach();
    view->setExpanded(item({30}), true);
    EXPECT_TRUE(view->treeState.findNode(item({30})).isNull());
    view->scrollItemIntoView(item({30}));
    settle();
    EXPECT_TRUE(view->treeState.isExpanded(item({30})));
}

TEST_F(TreeViewSettingsTest, RemovingTheRootItemResetsTheView) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 4);
    view->setSource(&src);
    view->treeState.setRootItem(item({1}));
    settle();
    ASSERT_EQ(view->rowContainer.childCount(), 4);
    src.remove(view->source()->rootIndex(), {{1, 1}});
    settle();
    EXPECT_EQ(view->rowContainer.childCount(), 2);
    EXPECT_TRUE(view->rootItem().isRoot());
}

// A root item given with the source: the view shows its children, keeps
// it through other changes, and falls back to the source's own root when
// the item goes away or the source is given again without one.
TEST_F(TreeViewSettingsTest, ARootItemGivenWithTheSourceShowsItsChildren) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[1].get(), 4);
    src.fill(src.root()->kids[2].get(), 2);
    view->setSource(&src, item({1}));
    settle();
    EXPECT_EQ(view->rootItem(), item({1}));
    EXPECT_EQ(view->rowContainer.childCount(), 4);
    EXPECT_TRUE(view->isExpanded(item({1})));
    // Another root of the same source rebuilds the rows under it.
    view->setSource(&src, item({2}));
    settle();
    EXPECT_EQ(view->rootItem(), item({2}));
    EXPECT_EQ(view->rowContainer.childCount(), 2);
    // Rows inserted before the root keep it: the reference follows the item.
    const ItemIndex kept = item({2});
    src.insert(view->source()->rootIndex(), {{0, 1}});
    settle();
    EXPECT_EQ(view->rootItem().row, kept.row + 1);
    EXPECT_EQ(view->rowContainer.childCount(), 2);
    // The item goes away: the source's root again, with its three top rows.
    src.remove(view->source()->rootIndex(), {{3, 3}});
    settle();
    EXPECT_TRUE(view->rootItem().isRoot());
    EXPECT_EQ(view->rowContainer.childCount(), 3);
    // An item of another source, or none, means the source's root.
    view->setSource(&src, item({2}));
    settle();
    ASSERT_EQ(view->rowContainer.childCount(), 4);
    view->setSource(&src);
    settle();
    EXPECT_TRUE(view->rootItem().isRoot());
    EXPECT_EQ(view->rowContainer.childCount(), 3);
    qv::testing::TestTreeSource other;
    other.fill(other.root(), 1);
    view->setSource(&src, other.indexOf(other.root()->kids[0].get()));
    settle();
    EXPECT_TRUE(view->rootItem().isRoot());
}

TEST_F(TreeViewSettingsTest, SelectionChangesBySourceChangesSendNoChanged) {
    src.fill(src.root(), 5);
    attach();
    int32_t changed = 0;
    view->addEventHandler(
        [&](QVWidget*, const WidgetEvent& e) {
            changed += e.type == kEventChanged && e.target == view;
            return false;
        },
        this);
    view->selection.setCurrentItem(item({3}), SelectActionReplace, SelectReason::Click, false);
    EXPECT_EQ(changed, 1);
    src.insert(view->rootItem(), {{0, 2}});
    src.remove(view->rootItem(), {{0, 0}});
    settle();
    EXPECT_EQ(changed, 1);
    // Turning "tree" off clears the selection with one Changed.
    view->setTree(false);
    EXPECT_EQ(changed, 2);
    view->setTree(false);
    EXPECT_EQ(changed, 2);
    view->removeEventHandlers(this);
}

TEST_F(TreeViewSettingsTest, RowOperationsAnswerForRealisedRows) {
    src.fill(src.root(), 100);
    attach();
    scrollTo(300);
    QVVirtualTreeRow* r = view->rowWidgetOf(item({16}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(view->rowWidgetOf(item({90})), nullptr);
    const jx::Rect rr = view->rowRectOf(r, 0, nullptr);
    EXPECT_EQ(rr.y, viewportY(r));
    EXPECT_EQ(rr.height, 20);
    EXPECT_TRUE(view->selectItem(item({16}), SelectReason::Click));
    std::vector<ItemIndex> chosen;
    view->getSelectedItems(chosen);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], item({16}));
    view->setSelectMode(ItemSelectMode::None);
    EXPECT_FALSE(view->selectItem(item({17}), SelectReason::Click));
}

TEST_F(TreeViewSettingsTest, TreeOffShowsTheRootsChildrenFlat) {
    src.fill(src.root(), 3);
    src.fill(src.root()->kids[0].get(), 2);
    attach();
    rowOf(item({0}))->setExpanded(true, false);
    settle();
    ASSERT_NE(rowOf(item({0, 1})), nullptr);
    view->setTree(false);
    settle();
    std::vector<QVVirtualTreeRow*> rows = shownRows();
    ASSERT_EQ(rows.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(rows[size_t(i)]->item, item({i}));
    EXPECT_NE(rows[0]->expander.getVisibility(), QVWidget::kVisible);
}

// ---- the class table and the reader ----

TEST(TreeViewTable, ThirtySixRowsInOrderAfterTheListBoxBase) {
    const PropertyTable* table = treeViewPropertyTable();
    const uint32_t first = listBoxBasePropertyTable()->ownProperties().size();
    struct Row {
        const char* key;
        int32_t kind;
    };
    const Row rows[] = {
        {"layout-from-bottom", kPropertyBool},
        {"stick-to-bottom", kPropertyBool},
        {"stick-to-top", kPropertyBool},
        {"cache-extent", kPropertyInt},
        {"min-cache-extent", kPropertyInt},
        {"max-cache-extent", kPropertyInt},
        {"sticky-scroll", kPropertyBool},
        {"sticky-scroll-max-rows", kPropertyInt},
        {"select-mode", kPropertyEnum},
        {"consume-arrows", kPropertyBool},
        {"key-cycle", kPropertyBool},
        {"gamepad-cycle", kPropertyBool},
        {"select-on-hover", kPropertyBool},
        {"select-on-pagenav", kPropertyBool},
        {"click-mode", kPropertyEnum},
        {"ignore-hide-flag", kPropertyBool},
        {"auto-expand", kPropertyBool},
        {"tree", kPropertyBool},
        {"single-click-expand", kPropertyBool},
        {"drag-content-only", kPropertyBool},
        {"tree-lines", kPropertyBool},
        {"editing", kPropertyBool},
        {"expand-anim", kPropertyBool},
        {"expand-anim-duration", kPropertyFloat},
        {"expand-anim-easing", kPropertyEnum},
        {"expand-anim-max-height", kPropertyFloat},
        {"expand-anim-pending-window", kPropertyFloat},
        {"show-expander-when-unknown", kPropertyBool},
        {"expand-reveal-mode", kPropertyEnum},
        {"expander-indent", kPropertyEnum},
        {"insert-anim", kPropertyBool},
        {"remove-anim", kPropertyBool},
        {"row-anim-duration", kPropertyFloat},
        {"row-anim-easing", kPropertyEnum},
        {"row-anim-effect", kPropertyEnum},
        {"focus-scroll-padding", kPropertyInt},
    };
    ASSERT_EQ(table->ownProperties().size(), first + 36);
    for (uint32_t i = 0; i < 36; ++i) {
        const PropertyBase* p = table->ownProperties().at(first + i);
        EXPECT_EQ(p->key().sv(), rows[i].key) << i;
        EXPECT_EQ(p->kind(), rows[i].kind) << rows[i].key;
    }
    EXPECT_EQ(table->ownProperties().at(first + 17)->displayName().sv(), "Is Tree");
}

class TreeViewReaderTest : public TreeEngineTest {
protected:
    QVTreeView* read(const std::string& attributes) {
        auto* v = jx::typedObjectCast<QVTreeView>(load("QVTreeView\n" + attributes));
        EXPECT_NE(v, nullptr);
        return v;
    }
};

TEST_F(TreeViewReaderTest, CacheExtentAttributesReadInOrder) {
    QVTreeView* a = read("\tcache-extent 300\n\tmax-cache-extent 100\n");
    EXPECT_EQ(a->getMinCacheExtent(), 300);
    EXPECT_EQ(a->getMaxCacheExtent(), 300);
    QVTreeView* b = read("\tmin-cache-extent 200\n");
    EXPECT_EQ(b->getMinCacheExtent(), 200);
    EXPECT_EQ(b->getMaxCacheExtent(), 200);
}

TEST_F(TreeViewReaderTest, ReadsItsOwnKeysAndLeavesThePropertyOnlyOnes) {
    QVTreeView* v =
        read("\ttree false\n\tlayout-from-bottom true\n\tsticky-scroll false\n\tsticky-scroll-max-rows 3\n"
             "\tselect-mode single\n\tclick-mode click\n\tkey-cycle true\n\tauto-expand true\n"
             "\ttree-lines true\n\texpand-anim true\n\texpand-anim-duration 0.5\n\texpand-anim-easing "
             "EaseOutBounce\n"
             "\texpand-anim-max-height 3.5\n\texpand-reveal-mode top-first\n\texpander-indent branch\n"
             "\tediting true\n\tshow-expander-when-unknown true\n\tinsert-anim true\n\tremove-anim true\n"
             "\trow-anim-duration 2\n\trow-anim-effect slide-fade\n\tfocus-scroll-padding 9\n");
    EXPECT_FALSE(v->getTree());
    EXPECT_TRUE(v->getLayoutFromBottom());
    EXPECT_FALSE(v->getStickyScroll());
    EXPECT_EQ(v->getStickyScrollMaxRows(), 3);
    EXPECT_EQ(v->getSelectMode(), ItemSelectMode::Single);
    EXPECT_EQ(v->getClickMode(), TreeClickMode::Click);
    EXPECT_TRUE(v->getKeyCycle());
    EXPECT_TRUE(v->getAutoExpand());
    EXPECT_TRUE(v->getTreeLines());
    EXPECT_TRUE(v->getExpandAnim());
    EXPECT_DOUBLE_EQ(v->getExpandAnimDuration(), 0.5);
    EXPECT_EQ(int32_t(v->getExpandAnimEasing()), 41);
    EXPECT_FLOAT_EQ(v->getExpandAnimMaxHeight(), 3.5f);
    EXPECT_EQ(v->getExpandRevealMode(), ExpandRevealMode::TopFirst);
    EXPECT_EQ(v->getExpanderIndent(), ExpanderIndent::Branch);
    // Set through the property system only.
    EXPECT_FALSE(v->getEditing());
    EXPECT_FALSE(v->getShowExpanderWhenUnknown());
    EXPECT_FALSE(v->getInsertAnim());
    EXPECT_FALSE(v->getRemoveAnim());
    EXPECT_DOUBLE_EQ(v->getRowAnimDuration(), 0);
    EXPECT_EQ(v->getRowAnimEffect(), RowAnimEffect::Collapse);
    EXPECT_EQ(v->getFocusScrollPadding(), 0);
    // Names match whole and exactly.
    QVTreeView* w = read("\texpand-anim-easing easeoutbounce\n\tselect-mode Single\n");
    EXPECT_EQ(w->getExpandAnimEasing(), jx::Easing::Default);
    EXPECT_EQ(w->getSelectMode(), ItemSelectMode::Multi);
}

TEST_F(TreeViewReaderTest, RegisteredAsTreeViewWithValueType4AfterTheVirtualList) {
    const WidgetFactoryRegistry& r = processWidgetFactories();
    const WidgetFactoryEntry* list = r.findFactory("QVListViewVirtual");
    const WidgetFactoryEntry* tree = r.findFactory("QVTreeView");
    ASSERT_TRUE(list && tree);
    EXPECT_LT(list, tree);
    EXPECT_EQ(tree->valueType, 4);
    EXPECT_EQ(tree->properties, treeViewPropertyTable());
    QVWidget* made = tree->create();
    EXPECT_EQ(made->getTypeId(), QVTreeView::staticTypeId());
    delete made;
}

struct CapturedWarnings : jx::LogSink {
    CapturedWarnings() : jx::LogSink(jx::kLogTrace) { threadLogger().addSink(this, false); }
    ~CapturedWarnings() override { threadLogger().removeSink(this); }
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.data(), r.text.size()); }
    std::vector<std::string> lines;
};

TEST_F(TreeViewReaderTest, AButtonGivenInResourceTextIsRefusedDeletedAndNamed) {
    CapturedWarnings log;
    QVTreeView* v = read("\tQVButton\n\t\tid stray\n");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->rowContainer.childCount(), 0);
    for (QVWidget* w = v->firstChild(); w; w = w->nextSibling())
        EXPECT_EQ(jx::typedObjectCast<QVButton>(w), nullptr);
    bool named = false;
    for (const std::string& l : log.lines) named |= l.find("QVTreeView") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(TreeViewReaderTest, ItemsFromResourceTextShowWithoutASource) {
    QVTreeView* v = read("\titems\n\t\titem\n\t\t\ttext One\n\t\titem\n\t\t\ttext Two\n");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->source(), &v->itemList);
    EXPECT_EQ(v->itemList.childCount(v->itemList.rootIndex()), 2);
}

} // namespace
} // namespace qv::test
