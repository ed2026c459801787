// The widget core's style pass on the real engine: a style root with its
// own context, a row of cells, a sheet loaded from text or from a file,
// and the values read back through the widget core's accessors.
#include <gtest/gtest.h>

#include <string>

#include "base/virtual_file_system.h"
#include "draw_list_support.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_loading.h"
#include "ui/style/paint_props.h"

namespace {

using qv::QVWidget;

const std::string kSheet = ".row { padding: 4px 8px } "
                           ".cell { color: #336699; margin: 2px; font-size: 20px } "
                           ".cell:first-child { color: red } "
                           ".row:hover > .cell { background-color: #fff } "
                           ".cell:hover { border: 1px solid blue } "
                           ":root { --accent: #0f0 } "
                           ".cell.accent { color: var(--accent) } "
                           "@media (prefers-color-scheme: dark) { .cell { color: white } }";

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
        for (QVWidget*& c : cells) {
            c = new QVWidget;
            row->insertChild(c, 0, nullptr, 0);
            c->setCssClass(jx::ImmutableString("cell"));
        }
        holder.ensureOwnContext(root);
        root.setScale(scale, true);
    }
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

void checkPanel(Panel& p) {
    p.pass();
    EXPECT_EQ(p.row->padding[0], 8);
    EXPECT_EQ(p.row->padding[1], 4);
    EXPECT_EQ(p.colour(0), 0xFF0000FFu);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(p.colour(i), 0xFF996633u) << i;
    EXPECT_EQ(p.cells[1]->styleFont.sizeQuarters(), 80u);
    EXPECT_EQ(p.cells[1]->styleNode.styleVariants, p.cells[2]->styleNode.styleVariants);
    EXPECT_NE(p.cells[0]->styleNode.styleVariants, p.cells[1]->styleNode.styleVariants);

    // Hover of the row: the cells' parent-hovered variant, without a re-match.
    const qv::StyleVariantSet* before = p.cells[1]->styleNode.styleVariants;
    p.scoped.context.hovered = p.row;
    p.pass();
    EXPECT_EQ(p.cells[1]->styleNode.styleVariants, before);
    // The row hands its hover down: its rules' descendants look at it.
    const qv::StyleVariantSet& rowSet = *p.row->styleNode.styleVariants;
    EXPECT_EQ(rowSet.descendantStateMask, 0x4000u);
    qv::PaintProps props;
    props.ancestorStateBits = rowSet.descendantStateMask & p.row->computeStyleState();
    for (QVWidget* c : p.cells) {
        const qv::StyleVariantSet& set = *c->styleNode.styleVariants;
        const uint32_t key = c->computePaintStateKey(c->computeStyleState(), props, set);
        EXPECT_EQ(set.computedStyleFor(key)->backgroundColor, 0xFFFFFFFFu);
    }
    EXPECT_EQ(p.cells[1]->getComputedStyle()->backgroundColor, 0u);
    // Hover of a cell: its own variant has the border.
    p.scoped.context.hovered = p.cells[2];
    const qv::css::ComputedStyle* hovered = p.cells[2]->getComputedStyle();
    EXPECT_EQ(hovered->borderTopWidth, 1.0f);
    EXPECT_EQ(hovered->borderTopColor, 0xFFFF0000u);
    EXPECT_EQ(p.cells[1]->getComputedStyle()->borderTopWidth, 0.0f);
    p.scoped.context.hovered = nullptr;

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
    EXPECT_EQ(p.row->padding[0], 12);
    EXPECT_EQ(p.row->padding[1], 6);
}

TEST(WidgetStyleOnTheEngine, ASheetFromAMemoryFile) {
    jx::virtualFileSystem().mountDefaults();
    static const std::string text = kSheet;
    jx::virtualFileSystem().addMemoryFile("/panel/panel.css", text.data(), int64_t(text.size()));
    Panel p;
    ASSERT_TRUE(qv::css::loadStyleSheetFile(&p.context(), "/panel/panel.css", 1));
    checkPanel(p);
}

} // namespace

namespace {

// A widget whose content asks for a fixed size.
struct Sized : QVWidget {
    void calculateContentPreferredSize(qv::PreferredSize& out, qv::AvailableSize) override {
        out = {10, 20, 30000, 5, 8, 30000, 0};
    }
};

qv::PreferredSize measureWith(const std::string& sheet, float scale = 1.0f) {
    qv::ScopedWidgetContext scoped;
    QVWidget root;
    root.flags2 |= QVWidget::kOwnStyleContext;
    auto* child = new Sized;
    root.insertChild(child, 0, nullptr, 0);
    child->setCssClass(jx::ImmutableString("c"));
    qv::css::StyleContextHolder holder;
    holder.ensureOwnContext(root);
    root.setScale(scale, true);
    EXPECT_TRUE(
        qv::css::loadStyleSheetText(static_cast<qv::css::EngineStyleContext*>(holder.context), sheet, 1));
    root.resolveStyle();
    qv::PreferredSize out;
    child->calculateLayoutConstraints(out, {1000, 1000});
    holder.detach(root);
    return out;
}

} // namespace

TEST(WidgetStyleOnTheEngine, StyleLengthsSizeTheWidgetAndInsetsSurroundIt) {
    struct Case {
        const char* sheet;
        float scale;
        qv::PreferredSize size; // min, pref, max width; min, pref, max height
    };
    const Case cases[] = {
        // No lengths: the content's size, padding added.
        {".c { padding: 2px }", 1, {14, 24, 30004, 9, 12, 30004, 0}},
        // width and height fix the preferred size and raise the minimum.
        {".c { width: 50px; height: 40px }", 1, {50, 50, 30000, 40, 40, 30000, 0}},
        {".c { width: 50px; padding: 5px }", 1, {60, 60, 30010, 15, 18, 30010, 0}},
        // max lowers the minimum and the preferred size; min raises them.
        {".c { max-width: 15px; min-height: 30px }", 1, {10, 15, 15, 30, 30, 30000, 0}},
        {".c { width: 50px; max-width: 40px }", 1, {40, 40, 40, 5, 8, 30000, 0}},
        // Margins and borders go around the measured box.
        {".c { width: 50px; margin: 3px; border: 2px solid red }", 1, {60, 60, 30010, 15, 18, 30010, 0}},
        // border-box: the length less the margins is the widget's own box
        // (padding included); borders and margins go around it.
        {".c { box-sizing: border-box; width: 50px; padding: 5px; border: 2px solid red }",
         1,
         {54, 54, 30014, 19, 22, 30014, 0}},
        {".c { box-sizing: border-box; width: 50px; margin: 3px; border: 2px solid red }",
         1,
         {54, 54, 30010, 15, 18, 30010, 0}},
        // Lengths follow the DPI scale.
        {".c { width: 50px; height: 10px }", 1.5f, {75, 75, 30000, 15, 15, 30000, 0}},
    };
    for (const Case& c : cases) {
        const qv::PreferredSize s = measureWith(c.sheet, c.scale);
        EXPECT_EQ(s.minWidth, c.size.minWidth) << c.sheet;
        EXPECT_EQ(s.prefWidth, c.size.prefWidth) << c.sheet;
        EXPECT_EQ(s.maxWidth, c.size.maxWidth) << c.sheet;
        EXPECT_EQ(s.minHeight, c.size.minHeight) << c.sheet;
        EXPECT_EQ(s.prefHeight, c.size.prefHeight) << c.sheet;
        EXPECT_EQ(s.maxHeight, c.size.maxHeight) << c.sheet;
    }
}

namespace {

// A class the parent gains or loses changes which rules its children
// match, also when their own names stay the same.
TEST(WidgetStyleOnTheEngine, AClassOfTheParentRestylesTheChildren) {
    Panel p;
    ASSERT_TRUE(
        qv::css::loadStyleSheetText(&p.context(), ".x > .cell { color: #00f } .x .cell { margin: 3px }", 1));
    p.pass();
    EXPECT_FALSE(p.cells[1]->getComputedStyle()->colorSpecified);
    p.row->addClass("x");
    p.pass();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.colour(i), 0xFFFF0000u) << i;
    EXPECT_EQ(p.cells[1]->getComputedStyle()->marginLeft, 3.0f);
    p.row->removeClass("x");
    p.pass();
    EXPECT_FALSE(p.cells[1]->getComputedStyle()->colorSpecified);
    EXPECT_EQ(p.cells[1]->getComputedStyle()->marginLeft, 0.0f);
}

// The paint slot of a styled widget receives the text values of its
// style: alignment, decoration and icon colour as well as the colour.
TEST(WidgetStyleOnTheEngine, ThePaintSlotReceivesTheStylesTextValues) {
    struct Seen : QVWidget {
        qv::PaintProps props;
        void onPaint(qv::DrawList&, qv::PaintProps& given) override { props = given; }
    };
    qv::css::installStyleEngine();
    qv::css::testing::PaintFixture f;
    Panel p;
    auto* seen = new Seen;
    p.row->insertChild(seen, 0, nullptr, 0);
    seen->setCssClass(jx::ImmutableString("t"));
    ASSERT_TRUE(qv::css::loadStyleSheetText(&p.context(),
                                            ".t { color: #405060; icon-color: #102030; text-align: center; "
                                            "text-decoration: underline }",
                                            1));
    p.pass();
    p.root.setRect({0, 0, 100, 40});
    p.row->setRect({0, 0, 100, 40});
    seen->setRect({0, 0, 50, 20});
    qv::PaintProps props;
    p.root.paintRoot(f.list, props);
    EXPECT_EQ(seen->props.textColor, 0xFF605040u);
    EXPECT_EQ(seen->props.secondColor, 0xFF302010u);
    EXPECT_EQ(seen->props.textAlign, 2u);
    EXPECT_EQ(seen->props.decorationBits & 0xFu, 2u) << "underline";
}

} // namespace

namespace {

// A "~" rule takes the state of the earlier siblings its source compound
// names, not of every earlier sibling whose state some other rule watches.
TEST(WidgetStyleOnTheEngine, ALaterSiblingTakesOnlyTheNamedSiblingsState) {
    Panel p;
    ASSERT_TRUE(qv::css::loadStyleSheetText(
        &p.context(), ".a:hover ~ .d { color: #0000ff } .c:hover ~ .e { color: #00ff00 }", 1));
    const char* names[4] = {"a", "c", "d", "e"};
    for (int i = 0; i < 4; ++i) p.cells[i]->addClass(names[i]);
    p.pass();
    auto colourWith = [&p](int i) {
        const qv::StyleVariantSet& set = *p.cells[i]->styleNode.styleVariants;
        const uint32_t key = p.cells[i]->computePaintStateKey(p.cells[i]->computeStyleState(), {}, set);
        return set.computedStyleFor(key)->color;
    };
    const struct {
        int hovered;
        uint32_t d, e;
    } cases[] = {
        {-1, 0xFF000000u, 0xFF000000u},
        {0, 0xFFFF0000u, 0xFF000000u}, // .a hovered: only .d
        {1, 0xFF000000u, 0xFF00FF00u}, // .c hovered: only .e
    };
    for (const auto& c : cases) {
        p.scoped.context.hovered = c.hovered < 0 ? nullptr : p.cells[c.hovered];
        EXPECT_EQ(colourWith(2), c.d) << c.hovered;
        EXPECT_EQ(colourWith(3), c.e) << c.hovered;
    }
}

} // namespace

namespace {

// A child that comes or goes moves its siblings: a counted position, the
// last place and the siblings a "+" or "~" rule sees all change, and the
// next style pass shows it without any other change to the row.
TEST(WidgetStyleOnTheEngine, AnInsertedOrRemovedChildRestylesItsSiblings) {
    constexpr uint32_t kBlue = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlack = 0xFF000000u;
    const struct {
        const char* sheet;
        bool asMark; // the new child carries "mark" instead of "cell"
        int before;  // the cell the new child goes before
        uint32_t after[4], removed[4];
    } cases[] = {
        {".cell:nth-child(3) { color: #0000ff }",
         false,
         0,
         {kBlack, kBlue, kBlack, kBlack},
         {kBlack, kBlack, kBlue, kBlack}},
        {".cell:nth-last-child(3) { color: #0000ff }",
         false,
         3,
         {kBlack, kBlack, kBlue, kBlack},
         {kBlack, kBlue, kBlack, kBlack}},
        {".mark + .cell { color: #00ff00 }",
         true,
         2,
         {kBlack, kBlack, kGreen, kBlack},
         {kBlack, kBlack, kBlack, kBlack}},
        {".mark ~ .cell { color: #00ff00 }",
         true,
         1,
         {kBlack, kGreen, kGreen, kGreen},
         {kBlack, kBlack, kBlack, kBlack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Panel p;
        ASSERT_TRUE(qv::css::loadStyleSheetText(&p.context(), c.sheet, 1));
        // As a holder does when it adds a sheet: the row's marks are read anew.
        p.context().restyleSubtree(p.root.styleNode);
        p.pass();
        auto* added = new QVWidget;
        added->addClass(c.asMark ? "mark" : "cell");
        p.row->insertChild(added, 0, p.cells[c.before], 0);
        p.pass();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.colour(i), c.after[i]) << "inserted, cell " << i;
        p.row->removeChild(added, 0);
        delete added;
        p.pass();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p.colour(i), c.removed[i]) << "removed, cell " << i;
    }
}

} // namespace
