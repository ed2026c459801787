// The file browser's tree view adapter answers from a QVTreeView.
#include <gtest/gtest.h>

#include "ui/core/widget_context.h"
#include "ui/filebrowser/tree_view_adapter.h"
#include "ui/lists/trees/tests/test_tree_source.h"

namespace qv::fbtest {
namespace {

// The target row is a child of folder 30 of 40, far below a view 100 high and inside a folder that
// is still collapsed.
TEST(FileBrowserTreeViewAdapter, AnswersFromTheTreeView) {
    ScopedWidgetContext scoped;
    QVWidget root;
    root.setRect({0, 0, 300, 100});
    auto* view = new QVTreeView;
    root.insertChild(view, 0, nullptr, 0);
    view->setRect({0, 0, 300, 100});
    qv::testing::TestTreeSource src;
    src.fill(src.root(), 40);
    src.fill(src.root()->kids[30].get(), 3);
    view->setSource(&src);
    root.layoutWindowTree();
    FileBrowserTreeViewAdapter adapter(*view);
    EXPECT_EQ(adapter.viewer(), &view->viewer());
    const ItemIndex folder = src.childIndex(src.root(), 30);
    EXPECT_FALSE(adapter.isShownExpanded(folder));
    const ItemIndex child = src.childIndex(src.root()->kids[30].get(), 2);
    adapter.scrollItemIntoView(child);
    // Scrolling has to expand the parent as well; the row widget is looked up only after another
    // layout.
    root.layoutWindowTree();
    EXPECT_TRUE(adapter.isShownExpanded(folder));
    EXPECT_NE(view->engine.realisedRowOf(child), nullptr);
    // The source is a local declared after the root, so it is destroyed first; the view lets go of
    // it before that.
    view->setSource(nullptr);
    root.deleteAllChildren();
}

} // namespace
} // namespace qv::fbtest
