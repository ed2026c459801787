// A node tree in a tree view as the user sees it: painted by the paint
// pass, replayed by the GL renderer headless and read back. Colour values
// show their swatch in their own colour.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/node_tree.h"
#include "docking/item_source_node_tree.h"
#include "ui/css/tests/gl/widget_gl_fixture.h"
#include "ui/editors/color_swatch.h"
#include "ui/lists/list_view.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

class NodeTreeOnGL : public test::WidgetsOnGL {
protected:
    void frame() {
        root.resolveStyle();
        root.layoutWindowTree();
        paintAndCapture();
    }
    // The swatches under a widget, in tree order.
    static void swatchesOf(QVWidget* w, std::vector<QVColorSwatch*>& out) {
        for (QVWidget* c = w->firstChild(); c; c = c->nextSibling()) {
            if (auto* s = jx::typedObjectCast<QVColorSwatch>(c)) out.push_back(s);
            swatchesOf(c, out);
        }
    }
};

TEST_F(NodeTreeOnGL, ColourValuesShowTheirSwatchInTheirColour) {
    std::unique_ptr<QVNode> document(QVNode::create("document"));
    ASSERT_TRUE(document->readData(jx::StringView("background #336699\n\tborder #CC3300\nplain text\n")));
    ItemSourceNodeTree source;
    source.setRoot(document.get());
    auto* view = new QVListView;
    root.insertChild(view, 0, nullptr, 0);
    view->setRect({0, 0, 400, 300});
    view->setTree(true);
    view->setSource(&source);
    frame();
    view->expandAll(false);
    frame();
    std::vector<QVColorSwatch*> swatches;
    swatchesOf(view, swatches);
    ASSERT_EQ(swatches.size(), 2u) << "one per colour value, none for the plain text";
    const Rgba expected[] = {{0x33, 0x66, 0x99, 255}, {0xCC, 0x33, 0x00, 255}};
    for (size_t i = 0; i < swatches.size(); ++i) {
        const jx::Rect r = swatches[i]->getRectInRoot();
        EXPECT_GE(r.width, 40) << i;
        EXPECT_GT(r.height, 0) << i;
        EXPECT_TRUE(near(at(r.x + r.width / 2, r.y + r.height / 2), expected[i])) << "swatch " << i;
    }
    root.removeChild(view, 0);
    delete view;
}

} // namespace
} // namespace qv
