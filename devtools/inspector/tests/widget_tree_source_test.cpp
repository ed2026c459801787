// The widget tree source: rows and cells, exclusion, and the live updates
// as a viewer that mirrors the notifications sees them.
#include <gtest/gtest.h>

#include "devtools/inspector/tests/mirror_viewer.h"
#include "devtools/inspector/widget_tree_source.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/lists/list_view.h"
#include "ui/text/label.h"

namespace qv::test {
namespace {

// A popup that names its owner as its logical parent.
class OwnedPopup : public QVWidget {
public:
    QVWidget* owner = nullptr;
    QVWidget* getEventParent() const override { return owner ? owner : QVWidget::getEventParent(); }
};

// The tree under test is root with the children a and b, in that order, and a1 below a. Row
// numbers in the tests follow from this.
class WidgetTreeSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = new QVWidget();
        a = add(root);
        b = add(root);
        a1 = add(a);
    }
    void TearDown() override {
        // The source lets go of the tree first, so that deleting it is not reported as a lost
        // root.
        source.setRoot(nullptr);
        delete root;
    }
    // Appends a widget, making a plain one when none is given, and returns it. The parent takes
    // part in the live signals, so an attached source hears of the addition.
    static QVWidget* add(QVWidget* parent, QVWidget* w = nullptr) {
        if (!w) w = new QVWidget();
        parent->addChild(w, 0, nullptr, 0);
        return w;
    }
    // Declared before the source and therefore destroyed after it: the context outlives everything
    // that listens to it.
    ScopedWidgetContext scoped;
    ItemSourceWidgetTree source;
    QVWidget* root = nullptr;
    QVWidget *a = nullptr, *b = nullptr, *a1 = nullptr;
};

TEST_F(WidgetTreeSourceTest, RowsNameTheClassAndAnUnavailableId) {
    source.setRoot(root);
    b->id = QVID("knob");
    // Row 1 is b, which has an id; row 0 is a, which has none and shows the bare class name.
    EXPECT_STREQ(source.getItemString(source.childAt(1, source.rootIndex()), 0).c_str(),
                 "QVWidget#(unavailable)");
    EXPECT_STREQ(source.getItemString(source.childAt(0, source.rootIndex()), 0).c_str(), "QVWidget");
    EXPECT_TRUE(source.getItemValue(source.childAt(0, source.rootIndex()), 1).isNone());
    ColumnInfo info;
    source.describeColumn(0, info);
    EXPECT_STREQ(info.name.c_str(), "Widget");

    // The cell: a horizontal box of two labels, the second gone without an id.
    int32_t extra = 0;
    QVWidget* cell =
        source.createItemWidget(source.childAt(0, source.rootIndex()), 0, nullptr, nullptr, extra);
    auto* box = jx::typedObjectCast<QVBoxLayout>(cell);
    ASSERT_NE(box, nullptr);
    auto* name = jx::typedObjectCast<QVLabel>(box->firstChild());
    auto* id = jx::typedObjectCast<QVLabel>(box->lastChild());
    // A box with a single label would return the same widget as first and last child, so the two
    // are compared as well.
    ASSERT_TRUE(name && id && name != id);
    EXPECT_STREQ(name->getText().c_str(), "QVWidget");
    EXPECT_EQ(id->getVisibility(), 2);
    EXPECT_TRUE(id->hasClass(QVID("widget-tree-id")));
    // Reused for the row with an id.
    QVWidget* again = source.createItemWidget(source.childAt(1, source.rootIndex()), 0, cell, nullptr, extra);
    EXPECT_EQ(again, cell);
    EXPECT_STREQ(id->getText().c_str(), "#(unavailable)");
    EXPECT_EQ(id->getVisibility(), 0);
    // No list has taken the cell, so the test frees it.
    delete cell;
}

TEST_F(WidgetTreeSourceTest, InsertionsAndRemovalsFollowTheTree) {
    source.setRoot(root);
    MirrorViewer viewer(&source);
    viewer.expectInStep();
    // Before a sibling: announced at the sibling's position.
    QVWidget* c = new QVWidget();
    root->insertChild(c, 0, b, 0);
    // The pair is the first and last row of the inserted range. With the children a and b,
    // inserting before b puts c at 1, hence (1, 1).
    EXPECT_EQ(viewer.lastInsert, std::make_pair(1, 1));
    viewer.expectInStep();
    // Appended: at the old child count.
    QVWidget* d = add(a);
    // Here a already had a1 at row 0, so d arrives at row 1 of a.
    EXPECT_EQ(viewer.lastInsert, std::make_pair(1, 1));
    viewer.expectInStep();
    add(d);
    viewer.expectInStep();
    a->removeChild(a1, 0);
    EXPECT_EQ(viewer.lastRemove, std::make_pair(0, 0));
    viewer.expectInStep();
    // Removing a1 took it out of the tree but left it alive, so the test deletes it.
    delete a1;
    c->removeAndDelete();
    viewer.expectInStep();
    // Every change was passed on as a row insertion or removal; a reset would also keep the mirror
    // in step but would hide a wrong range.
    EXPECT_EQ(viewer.resets, 0);
    EXPECT_EQ(source.openBatchCount(), 0u);
}

TEST_F(WidgetTreeSourceTest, ExcludedWidgetsAndTreeViewersHaveNoChildren) {
    source.setRoot(root);
    source.exclude(a);
    MirrorViewer viewer(&source);
    // An excluded widget keeps its own row and index; what disappears is everything beneath it.
    const ItemIndex ia = source.indexOfWidget(a);
    ASSERT_TRUE(ia.isValid());
    EXPECT_EQ(source.childCount(ia), 0);
    EXPECT_FALSE(source.hasChildren(ia));
    EXPECT_FALSE(source.firstChild(ia).isValid());
    viewer.clearCounts();
    add(a1);
    add(a);
    EXPECT_EQ(viewer.inserts, 0);
    viewer.expectInStep();
    EXPECT_FALSE(source.indexOfWidget(a1).isValid());
    QVWidget foreign;
    EXPECT_FALSE(source.indexOfWidget(&foreign).isValid());
    EXPECT_TRUE(source.indexOfWidget(root).isRoot());
    // With true the question is whether the widget lies beneath an excluded one, so a itself does
    // not count but a1 does. With false the widget itself counts too.
    EXPECT_FALSE(source.isExcluded(a, true));
    EXPECT_TRUE(source.isExcluded(a, false));
    EXPECT_TRUE(source.isExcluded(a1, true));
    OwnedPopup popup;
    popup.owner = a;
    QVWidget popupRoot;
    popupRoot.addChild(&popup, 0, nullptr, 0);
    EXPECT_TRUE(source.isExcluded(&popup, true)) << "owned logically by an excluded widget";
    EXPECT_FALSE(source.isExcluded(b, true));
    // Both are stack objects and popupRoot is destroyed first, so the popup is taken out by hand.
    popupRoot.removeChild(&popup, 0);

    // A list view that shows a widget tree is listed without children.
    auto* list = new QVListView();
    add(b, list);
    ItemSourceWidgetTree other;
    list->setSource(&other);
    const ItemIndex il = source.indexOfWidget(list);
    ASSERT_TRUE(il.isValid()) << "the viewer itself is still listed";
    // The list has real child widgets, which shows that the zero below comes from the exclusion
    // and not from an empty list.
    EXPECT_GT(list->childCount(), 0);
    EXPECT_EQ(source.childCount(il), 0);
    EXPECT_FALSE(source.hasChildren(il));
    EXPECT_TRUE(source.isExcluded(list, false));
    EXPECT_FALSE(source.isExcluded(list, true));
    EXPECT_TRUE(source.isExcluded(list->firstChild(), true));
    // The list lives until TearDown while the other source ends with this test, so the link is cut
    // here.
    list->setSource(nullptr);
    viewer.expectInStep();
}

TEST_F(WidgetTreeSourceTest, LosingTheRootEmptiesTheSourceInOneReset) {
    QVWidget top;
    top.addChild(root, 0, nullptr, 0);
    struct Case {
        const char* name;
        int how;
    };
    for (const Case c :
         {Case{"ancestor removed", 0}, Case{"removed", 1}, Case{"dying", 2}, Case{"deleted", 3}}) {
        SCOPED_TRACE(c.name);
        // Earlier cases may leave root without a parent; each case starts with it attached.
        if (!root->parent) top.addChild(root, 0, nullptr, 0);
        source.setRoot(root);
        ASSERT_TRUE(source.isConnected());
        MirrorViewer viewer(&source);
        if (c.how == 0) {
            // The change happens above root, whose own parent stays the same, so the source must
            // keep its root and report nothing.
            QVWidget outer;
            outer.addChild(&top, 0, nullptr, 0);
            outer.removeChild(&top, 0);
            EXPECT_EQ(viewer.structural(), 0);
            EXPECT_EQ(source.root(), root);
            continue;
        }
        if (c.how == 1) top.removeChild(root, 0);
        if (c.how == 2) {
            // A listener that vetoes keeps the dying widget alive.
            struct Keep : WidgetListener {
                bool onWidgetDying(QVWidget*) override { return true; }
            } keep;
            root->addListener(&keep);
            root->removeAndDelete();
            // The listener is local to this block and must leave the widget's list before it goes
            // out of scope.
            keep.unlink();
            // The widget survived the veto, so the dying mark is cleared to make it usable for the
            // next case.
            root->flags &= ~QVWidget::kDying;
        }
        if (c.how == 3) {
            top.removeChild(root, 0);
            // Removing root has already emptied the source once. It is set again and the counts
            // are cleared, so that the single reset expected below belongs to the deletion.
            source.setRoot(root);
            viewer.clearCounts();
            delete root;
            // TearDown deletes root, so it needs a live widget to point at.
            root = new QVWidget();
        }
        EXPECT_EQ(viewer.resets, 1);
        EXPECT_EQ(source.root(), nullptr);
        EXPECT_FALSE(source.isConnected());
        EXPECT_EQ(source.childCount(source.rootIndex()), 0);
        viewer.expectInStep();
    }
    // The local top is destroyed before TearDown deletes root, so it must not still hold it.
    if (root->parent) top.removeChild(root, 0);
}

TEST_F(WidgetTreeSourceTest, ACompletionThatIsNotOnTopIsIgnored) {
    source.setRoot(root);
    MirrorViewer viewer(&source);
    WidgetContext& ctx = scoped.context;
    QVWidget stray;
    // Both signals announce the end of a change whose start was not announced. The source has no
    // open batch to match them with and must neither close one nor notify the viewer.
    ctx.childAdded.emit(root, &stray, 0);
    ctx.childRemoved.emit(root, &stray, 0);
    EXPECT_EQ(source.openBatchCount(), 0u);
    EXPECT_EQ(viewer.structural(), 0);
    viewer.expectInStep();
}

} // namespace
} // namespace qv::test
