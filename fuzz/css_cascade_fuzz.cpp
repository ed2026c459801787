// Style-sheet text of any bytes loaded into an engine context and cascaded
// over a small element tree in both colour schemes: nothing may crash, and
// every element must end with a variant set whose base record exists.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "base/text_id.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/css/tests/node_tree_support.h"
#include "ui/style/css_node.h"

namespace {

using namespace qv;

using Tree = css::testing::NodeTree;

void styleAll(css::EngineStyleContext& context, Tree& tree) {
    for (CssNode& n : tree.nodes) {
        const css::ComputedStyle* parent = n.parentNode && n.parentNode->styleVariants
                                               ? n.parentNode->styleVariants->baseVariant()
                                               : nullptr;
        context.updateWidgetStyle(n, parent);
        if (!n.styleVariants || !n.styleVariants->baseVariant()) std::abort();
        for (uint32_t state : {0x4000u, 0x8000u | 0x4000u, 0x20u, 0x1u})
            (void)n.styleVariants->computedStyleFor(state);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    css::SharedStyleSheetList list;
    {
        css::EngineStyleContext context;
        Tree tree;
        CssNode& root = tree.add(nullptr, "root", {"panel"});
        CssNode& row = tree.add(&root, "row", {"row"});
        for (const char* cls : {"cell", "cell", "accent", "cell"}) tree.add(&row, "w", {cls, "x"});
        tree.add(&root, "box", {"empty"});
        css::loadStyleSheet(list, &context, "fuzz.css", text, 400, nullptr, nullptr);
        styleAll(context, tree);
        context.setColorScheme(2);
        styleAll(context, tree);
        for (CssNode& n : tree.nodes) context.releaseWidgetStyle(n);
        context.shutdown();
    }
    css::destroySharedStyleSheets(list);
    return 0;
}
