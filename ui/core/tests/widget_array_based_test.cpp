/*
 * These tests check a widget that keeps its children in an array as well as in the sibling list.
 * Inserts and removals must leave both in the same order, including when the array is detached for
 * a while and then handed back.
 */
#include <gtest/gtest.h>

#include "test_widgets.h"
#include "ui/core/widget_array_based.h"

using namespace qv;
using namespace qv::test;

using WidgetArrayBasedTest = WidgetTest;

namespace {

// Compares both orders in one walk. A longer sibling list fails inside the loop, before the array
// is read out of range; a longer array fails at the final count.
bool arrayMatchesSiblings(const QVWidgetArrayBased& w) {
    size_t i = 0;
    for (QVWidget* c = w.firstChild(); c; c = c->nextSibling(), ++i)
        if (i >= w.childArray().size() || w.childArray()[i] != c) return false;
    return i == w.childArray().size();
}

} // namespace

TEST_F(WidgetArrayBasedTest, ArrayFollowsInsertionAndRemoval) {
    QVWidgetArrayBased box;
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    auto* c = new QVWidget;
    auto* d = new QVWidget;
    box.insertChild(a, 0, nullptr, 0); // appends
    box.insertChild(b, 1, nullptr, 0); // prepends
    box.insertChild(c, 0, a, 0);       // before a
    box.insertChild(d, 1, b, 0);       // after b
    EXPECT_TRUE(arrayMatchesSiblings(box));
    // The four inserts give the order b, d, c, a, so c sits at index 2.
    EXPECT_EQ(box.getChildIndex(c), 2);
    EXPECT_EQ(box.getChildAt(0), b);
    EXPECT_EQ(box.getChildAt(-1), nullptr);
    EXPECT_EQ(box.getChildAt(4), nullptr);
    box.removeChild(a, 0); // the last one
    box.removeChild(d, 0); // a middle one
    EXPECT_TRUE(arrayMatchesSiblings(box));
    delete a;
    delete d;
    // A reference that is not a child places the pointer where the list puts it.
    QVWidget stranger;
    auto* e = new QVWidget;
    box.insertChild(e, 1, &stranger, 0);
    EXPECT_TRUE(arrayMatchesSiblings(box));
    EXPECT_EQ(box.getChildAt(0), e);
}

TEST_F(WidgetArrayBasedTest, DetachedArrayAndBulkRemoval) {
    QVWidgetArrayBased box;
    box.insertChild(new QVWidget, 0, nullptr, 0);
    // Despite the names, endChildUpdate detaches the array and beginChildUpdate attaches it again.
    // In between, inserts reach only the sibling list, so the caller must bring the array up to
    // date itself.
    std::vector<QVWidget*>& array = box.endChildUpdate();
    auto* late = new QVWidget;
    box.insertChild(late, 0, nullptr, 0);
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(box.getChildIndex(late), 1); // answered from the sibling list
    array.push_back(late);
    box.beginChildUpdate(array);
    EXPECT_TRUE(arrayMatchesSiblings(box));
    box.deleteAllChildren();
    EXPECT_TRUE(box.childArray().empty());
    EXPECT_TRUE(box.flags2 & QVWidget::kArrayBased);
    box.insertChild(new QVWidget, 0, nullptr, 0);
    EXPECT_EQ(box.childArray().size(), 1u);
}
