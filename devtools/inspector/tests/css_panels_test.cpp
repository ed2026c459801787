// The CSS tabs over a real cascade: an application sheet styles a label
// in a box; the rule rows carry origin, specificity, overridden and
// important marks and the inherited headings; the filters fold ASCII
// letters only; the box-model view's numbers and lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/debug_window/tests/debug_window_support.h"
#include "devtools/inspector/box_model_view.h"
#include "devtools/inspector/css_panels.h"
#include "render/draw_commands.h"
#include "ui/core/box_layout.h"
#include "ui/editors/color_swatch.h"
#include "ui/text/tests/draw_record.h"
#include "ui/widgets/windows/css_root_widget.h"

namespace qv::test {
namespace {

// The label matches three rules and its box two. Equal selectors are split over several rules so
// that source order, and not just specificity, decides the order of the rows.
const char kAppSheet[] = ".outer { color: #00ff00; margin-left: 3px } "
                         ".outer { font-size: 12px } "
                         ".item { color: #ff0000; padding: 2px 5px } "
                         "QVLabel.item { color: #112233 !important } "
                         ".item { background-color: #445566 }";

// Builds app > outer > label with fixed rectangles and resolves the styles before each test body
// runs. The two panels are members and start without a widget, so each test either calls rebuild
// on a source or setWidget on a panel first.
class CSSPanelsTest : public DebugWindowTest {
protected:
    void SetUp() override {
        app = new QVCSSRootWidget();
        root()->insertChild(app, 0, nullptr, 0);
        app->setRect({0, 0, 400, 300});
        ASSERT_TRUE(app->addStyleSheetText(kAppSheet, 400));
        outer = new QVBoxLayout(QVBoxLayout::kAxisY);
        outer->setCssClass(jx::ImmutableString("outer"));
        app->insertChild(outer, 0, nullptr, 0);
        outer->setRect({0, 0, 300, 200});
        label = new QVLabel();
        label->setCssClass(jx::ImmutableString("item"));
        label->setText(jx::ImmutableString("x"));
        outer->insertChild(label, 0, nullptr, 0);
        label->setRect({0, 0, 100, 20});
        // The cascade is resolved from the top down: outer is updated before label, because label
        // inherits from it.
        app->resolveStyle();
        outer->updateStylesNow();
        label->updateStylesNow();
    }
    void TearDown() override { delete app; }
    // "kind:text1|text2" of every row in display order.
    std::vector<std::string> rulesWith(const char* filter) {
        // The filter text has to be in place before rebuild, which makes the rows from it. Rows
        // are flattened from two levels, and the two leading spaces of a declaration are what the
        // filter test later counts by.
        ItemSourceCSSRules& s = styles.rulesSource;
        s.filterText = jx::ImmutableString(filter);
        s.rebuild(label);
        std::vector<std::string> out;
        for (int32_t t = 0; t < s.childCount(s.rootIndex()); ++t) {
            const ItemIndex top = s.childAt(t, s.rootIndex());
            const CSSRuleRow* r = s.rowOf(top);
            out.push_back(std::to_string(r->kind) + ":" + std::string(r->text1.sv()) + "|" +
                          std::string(r->text2.sv()));
            for (int32_t d = 0; d < s.childCount(top); ++d) {
                const CSSRuleRow* dr = s.rowOf(s.childAt(d, top));
                out.push_back("  " + std::string(dr->text1.sv()) + "=" + std::string(dr->text2.sv()) +
                              (dr->overridden ? " (over)" : ""));
            }
        }
        return out;
    }
    QVCSSRootWidget* app = nullptr;
    QVBoxLayout* outer = nullptr;
    QVLabel* label = nullptr;
    CSSStylesPanel styles;
    CSSComputedPanel computed;
};

// The !important colour of QVLabel.item (one class and one type, 0,1,1) strikes out #ff0000 from
// .item and the inherited #00ff00. Among rules of equal specificity the later one in the sheet
// comes first, so background-color precedes the padding rule and font-size precedes color. The
// shorthand 2px 5px appears as four declarations, and margin-left of .outer is absent because
// margins do not inherit.
TEST_F(CSSPanelsTest, RuleRowsCarryOriginSpecificityAndMarks) {
    // Own rules strongest first, then the ancestor's inherited declarations
    // under one heading for its two consecutive groups.
    const std::vector<std::string> expected = {
        "1:<selector>|app (0,1,1)",   "  color=#112233 !important",    "1:<selector>|app (0,1,0)",
        "  background-color=#445566", "1:<selector>|app (0,1,0)",      "  color=#ff0000 (over)",
        "  padding-top=2px",          "  padding-right=5px",           "  padding-bottom=2px",
        "  padding-left=5px",         "0:Inherited from QVBoxLayout|", "1:<selector>|app (0,1,0)",
        "  font-size=12px",           "1:<selector>|app (0,1,0)",      "  color=#00ff00 (over)",
    };
    EXPECT_EQ(rulesWith(""), expected);
}

// A filter keeps the declarations that match in name or value, and drops rules and headings left
// with none. "Color" finds color in three rules and background-color in a fourth, one of them
// inherited, which gives 1 heading, 4 rules and 4 declarations. "important" matches only in a
// value.
TEST_F(CSSPanelsTest, FiltersNarrowTheRulesAndFoldAsciiOnly) {
    struct Case {
        const char* filter;
        int headings, rules, declarations;
    };
    const Case cases[] = {
        {"zzz", 0, 0, 0},       {"important", 0, 1, 1},  {"Color", 1, 4, 4},
        {"PADDING-L", 0, 1, 1}, {"background", 0, 1, 1},
    };
    for (const Case& k : cases) {
        int h = 0, r = 0, d = 0;
        for (const std::string& row : rulesWith(k.filter)) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test, and its bool result adds 0 or 1.
            h += row.rfind("0:", 0) == 0;
            r += row.rfind("1:", 0) == 0;
            d += row.rfind("  ", 0) == 0;
        }
        EXPECT_EQ(h, k.headings) << k.filter;
        EXPECT_EQ(r, k.rules) << k.filter;
        EXPECT_EQ(d, k.declarations) << k.filter;
    }
    EXPECT_TRUE(containsAsciiFolded("Color", "COLOR"));
    // These are the UTF-8 bytes of a small and a capital e with acute. Their second bytes, A9 and
    // 89, differ by 0x20 just as ASCII letter cases do, so a fold without a range check would
    // wrongly match them.
    EXPECT_FALSE(containsAsciiFolded("\xc3\xa9", "\xc3\x89")) << "only A to Z fold";
    EXPECT_TRUE(containsAsciiFolded("abc", ""));
}

TEST_F(CSSPanelsTest, AColourValueShowsASwatchBeforeItsText) {
    ItemSourceCSSRules& s = styles.rulesSource;
    // This filter leaves one rule with one declaration, so the first child of the first child is
    // the background-color row.
    s.filterText = jx::ImmutableString("background");
    s.rebuild(label);
    const ItemIndex rule = s.childAt(0, s.rootIndex());
    const ItemIndex decl = s.childAt(0, rule);
    int32_t extra = 0;
    QVWidget* cell = s.createItemWidget(decl, 1, nullptr, nullptr, extra);
    ASSERT_NE(cell, nullptr);
    auto* swatch = jx::typedObjectCast<QVColorSwatch>(cell->firstChild());
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->getLayoutParams()->prefWidth, 22);
    EXPECT_EQ(swatch->getLayoutParams()->maxHeight, 12);
    auto* text = jx::typedObjectCast<QVLabel>(swatch->nextSibling());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText().sv(), "#445566");
    EXPECT_TRUE(text->hasClass(QVID("css-inspect-value")));
    // The cell was never inserted into a widget tree, so the test has to delete it.
    delete cell;
}

TEST_F(CSSPanelsTest, NoWidgetGivesNoRows) {
    // Rows of a widget first, so that taking it away has something to empty.
    styles.setWidget(label);
    computed.setWidget(label);
    ASSERT_GT(styles.rulesSource.childCount(styles.rulesSource.rootIndex()), 0);
    ASSERT_GT(computed.computedSource.rows.size(), 0u);
    // The same panels are emptied here, not fresh ones, so rows left over from the label would
    // show up.
    styles.setWidget(nullptr);
    EXPECT_EQ(styles.rulesSource.childCount(styles.rulesSource.rootIndex()), 0);
    computed.setWidget(nullptr);
    EXPECT_EQ(computed.computedSource.rows.size(), 0u);
}

TEST_F(CSSPanelsTest, ComputedRowsFollowTheDumpAndTheFilter) {
    computed.setWidget(label);
    const size_t all = computed.computedSource.rows.size();
    ASSERT_GT(all, 10u);
    computed.computedSource.filterText = jx::ImmutableString("COLOR");
    computed.computedSource.rebuild(label);
    const auto& rows = computed.computedSource.rows;
    ASSERT_FALSE(rows.empty());
    // Fewer rows than before shows that the filter took effect, since the loop below would not
    // notice a list that is merely short of matches.
    EXPECT_LT(rows.size(), all);
    // Set when the row named exactly "color" turns up. Without it the test would pass with only
    // rows such as background-color, and the value check would never run.
    bool colour = false;
    for (const CSSComputedRow& r : rows) {
        EXPECT_TRUE(containsAsciiFolded(r.name.sv(), "color") || containsAsciiFolded(r.value.sv(), "color"));
        if (r.name.sv() == "color") {
            colour = true;
            EXPECT_TRUE(r.hasColor);
            // The computed value is the bare winning colour, without the !important that the rule
            // row shows.
            EXPECT_EQ(r.value.sv(), "#112233");
        }
    }
    EXPECT_TRUE(colour);
}

// The insets are ordered left, top, right, bottom, so padding 2px 5px reads 5, 2, 5, 2. The
// content is what remains of the 100 x 20 rectangle: 100 - 5 - 5 = 90 and 20 - 2 - 2 = 16.
TEST_F(CSSPanelsTest, TheBoxModelViewsNumbersAndLines) {
    CSSBoxModelView view;
    view.setWidget(label);
    EXPECT_EQ(view.margins, (jx::EdgeInset{0, 0, 0, 0})) << "a widget without margins shows four 0";
    EXPECT_EQ(view.paddings, (jx::EdgeInset{5, 2, 5, 2}));
    EXPECT_EQ(view.contentWidth, 90);
    EXPECT_EQ(view.contentHeight, 16);
    EXPECT_EQ(view.sizeLine().rfind("border box 100 x 20   dep ", 0), 0u) << view.sizeLine();
    EXPECT_NE(view.constraintLine().find(" / -   h "), std::string::npos) << view.constraintLine();
    // A maximum of 10000 is written as a dash for no limit, while 9999 is still printed as a
    // number.
    EXPECT_EQ(formatRangeTriple(1, 2, 10000), "1 / 2 / -");
    EXPECT_EQ(formatRangeTriple(1, 2, 9999), "1 / 2 / 9999");
    // The skip ends the test here, after the checks that need no font have already run.
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const CSSBoxModelView::Measures at96 = view.measure();
    PreferredSize size;
    view.calculateContentPreferredSize(size, {});
    // The cast cuts off the fraction, so the expected size has to be truncated in the same way and
    // not rounded.
    EXPECT_EQ(size.prefHeight, int32_t(at96.totalHeight + 30));
    EXPECT_EQ(size.prefWidth, int32_t(at96.totalWidth));
    view.setScale(2.0f, true);
    EXPECT_GE(view.measure().ringWidth, 32.0f);
    EXPECT_EQ(view.paddings, (jx::EdgeInset{5, 2, 5, 2})) << "the numbers stay in design pixels";
}

// The drawing is centred when it fits and starts at 0 when it does not, so its left part is never
// cut off. With a total of 200, a width of 1000 would give (1000 - 200) / 2 = 400, and a width of
// 20 would give 0 instead of -90.
TEST_F(CSSPanelsTest, ANarrowViewStartsTheDrawingAtItsLeftEdge) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CSSBoxModelView view;
    view.setWidget(label);
    const float total = view.measure().totalWidth;
    for (const int32_t width : {20, 1000}) {
        view.setRect({0, 0, width, 200});
        RecordingList rec;
        PaintProps props;
        view.onPaint(rec.list, props);
        // Each rectangle yields four floats, with the left edge at index 0 and the width at index
        // 2. The first one spans the full total, so it is the outermost ring.
        const auto rects = rec.floatsOf(kOpRect, 4);
        ASSERT_EQ(rects.size(), 4u) << "four rings";
        const float expected = width < total ? 0.0f : (float(width) - total) / 2;
        EXPECT_FLOAT_EQ(rects[0][0], expected) << width;
        EXPECT_FLOAT_EQ(rects[0][2], total) << width;
    }
}

TEST_F(CSSPanelsTest, WithoutAWidgetTheViewSaysSo) {
    if (!fontsOpen) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    CSSBoxModelView view;
    view.setRect({0, 0, 100, 100});
    view.setWidget(nullptr);
    RecordingList rec;
    PaintProps props;
    view.onPaint(rec.list, props);
    const std::vector<GlyphCommand> glyphs = rec.glyphs();
    ASSERT_EQ(glyphs.size(), 1u);
    // The packed colour holds alpha, blue, green and red from the top byte down: 0x80 is blue 128,
    // and the two 0x78 are green and red 120.
    EXPECT_EQ(glyphs[0].colour, 0xFF807878u) << "rgb(120, 120, 128)";
}

} // namespace
} // namespace qv::test
