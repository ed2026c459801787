// The widget core's style pass on the real engine: a style root with its
// own context, a row of cells, a sheet loaded from text or from a file,
// and the values read back through the widget core's accessors.
#include <gtest/gtest.h>

#include <string>

#include "base/virtual_file_system.h"
#include "css/style_context_holder.h"
#include "css/style_loading.h"
#include "ui/core/paint_props.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace {

using qv::QVWidget;

// The dark rule has the same specificity as the plain .cell rule and wins by coming later, so it
// must stay behind it. The two-part selectors outrank both wherever they stand.
const std::string kSheet = ".row { padding: 4px 8px } "
                           ".cell { color: #336699; margin: 2px; font-size: 20px } "
                           ".cell:first-child { color: red } "
                           ".row:hover > .cell { background-color: #fff } "
                           ".cell:hover { border: 1px solid blue } "
                           ":root { --accent: #0f0 } "
                           ".cell.accent { color: var(--accent) } "
                           "@media (prefers-color-scheme: dark) { .cell { color: white } }";

// Members are destroyed in reverse order, so the holder goes before the root and the widget
// context outlives both.
struct Panel {
    qv::ScopedWidgetContext scoped;
    QVWidget root;
    qv::css::StyleContextHolder holder;
    QVWidget* row = new QVWidget;
    QVWidget* cells[4] = {};
    explicit Panel(float scale = 1.0f) {
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.insertChild(row, 0, nullptr, 0);
        row->setCssClass(jx::ImmutableString("row"));
        // The checks count on cells[0] ending up as the first child, the one .cell:first-child
        // matches.
        for (QVWidget*& c : cells) {
            c = new QVWidget;
            row->insertChild(c, 0, nullptr, 0);
            c->setCssClass(jx::ImmutableString("cell"));
        }
        holder.ensureOwnContext(root);
        root.setScale(scale, true);
    }
    // The hovered pointer may name the row or a cell, so it is cleared before they go. The holder
    // is detached while the root is still alive.
    ~Panel() {
        scoped.context.hovered = nullptr;
        delete row;
        holder.detach(root);
    }
    qv::css::EngineStyleContext& context() {
        return *static_cast<qv::css::EngineStyleContext*>(holder.context);
    }
    void pass() { root.resolveStyle(); }
    uint32_t colour(int i) { return cells[i]->getComputedStyle()->color; }
};

// The steps build on each other and leave the accent class and the dark scheme in place, so a
// panel can go through this only once.
void checkPanel(Panel& p) {
    p.pass();
    // Index 0 is a horizontal side and index 1 a vertical one: "4px 8px" reads back as 8, then 4.
    EXPECT_EQ(p.row->padding[0], 8);
    EXPECT_EQ(p.row->padding[1], 4);
    EXPECT_EQ(p.colour(0), 0xFF0000FFu);
    // Colours are stored with red in the lowest byte, so #336699 becomes 0xFF996633.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(p.colour(i), 0xFF996633u) << i;
    // Sizes count in quarter pixels: 20 * 4 = 80.
    EXPECT_EQ(p.cells[1]->styleFont.sizeQuarters(), 80u);
    // Cells 1 and 2 match the same rules and share one set; :first-child gives cell 0 another.
    EXPECT_EQ(p.cells[1]->styleNode.styleVariants, p.cells[2]->styleNode.styleVariants);
    EXPECT_NE(p.cells[0]->styleNode.styleVariants, p.cells[1]->styleNode.styleVariants);

    // Hover of the row: the cells' parent-hovered variant, without a re-match.
    const qv::StyleVariantSet* before = p.cells[1]->styleNode.styleVariants;
    p.scoped.context.hovered = p.row;
    p.pass();
    EXPECT_EQ(p.cells[1]->styleNode.styleVariants, before);
    qv::PaintProps props;
    // The row's hover reaches a cell's key only through these bits. The plain getComputedStyle
    // call further down passes none, so it still finds no background.
    props.ancestorStateBits = p.row->computeStyleState();
    for (QVWidget* c : p.cells) {
        const qv::StyleVariantSet& set = *c->styleNode.styleVariants;
        const uint32_t key = c->computePaintStateKey(c->computeStyleState(), props, set);
        EXPECT_EQ(set.computedStyleFor(key)->backgroundColor, 0xFFFFFFFFu);
    }
    EXPECT_EQ(p.cells[1]->getComputedStyle()->backgroundColor, 0u);
    // Hover of a cell: its own variant has the border.
    p.scoped.context.hovered = p.cells[2];
    // No pass is needed after moving the hover, since the variant is picked from the current state
    // on reading.
    const qv::css::ComputedStyle* hovered = p.cells[2]->getComputedStyle();
    EXPECT_EQ(hovered->borderTopWidth, 1.0f);
    EXPECT_EQ(hovered->borderTopColor, 0xFFFF0000u);
    EXPECT_EQ(p.cells[1]->getComputedStyle()->borderTopWidth, 0.0f);
    p.scoped.context.hovered = nullptr;

    // A new class changes which rules match, so this time a pass must come before the read.
    p.cells[3]->addClass("accent");
    p.pass();
    EXPECT_EQ(p.colour(3), 0xFF00FF00u);

    p.context().setColorScheme(2);
    p.pass();
    EXPECT_EQ(p.colour(1), 0xFFFFFFFFu);
    EXPECT_EQ(p.colour(2), 0xFFFFFFFFu);
    EXPECT_EQ(p.colour(0), 0xFF0000FFu); // :first-child is more specific
    EXPECT_EQ(p.colour(3), 0xFF00FF00u); // and so is .cell.accent
}

TEST(WidgetStyleOnTheEngine, ASheetFromText) {
    Panel p;
    ASSERT_TRUE(qv::css::loadStyleSheetText(&p.context(), kSheet, 1));
    checkPanel(p);
}

TEST(WidgetStyleOnTheEngine, LengthsFollowTheDpiScale) {
    Panel p(1.5f);
    ASSERT_TRUE(qv::css::loadStyleSheetText(&p.context(), kSheet, 1));
    p.pass();
    // 8 * 1.5 = 12 and 4 * 1.5 = 6.
    EXPECT_EQ(p.row->padding[0], 12);
    EXPECT_EQ(p.row->padding[1], 6);
}

TEST(WidgetStyleOnTheEngine, ASheetFromAMemoryFile) {
    jx::virtualFileSystem().mountDefaults();
    // Static, so the bytes handed over by pointer outlive the test, as the file system itself
    // does.
    static const std::string text = kSheet;
    jx::virtualFileSystem().addMemoryFile("/panel/panel.css", text.data(), int64_t(text.size()));
    Panel p;
    ASSERT_TRUE(qv::css::loadStyleSheetFile(&p.context(), "/panel/panel.css", 1));
    checkPanel(p);
}

} // namespace
