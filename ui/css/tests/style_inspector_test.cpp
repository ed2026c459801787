// The style inspector's text: colours, timings, declared values, matched
// rules with overridden and inherited rows, computed rows, descriptions.
#include "ui/css/style_inspector.h"

#include <gtest/gtest.h>

#include <string>

#include "base/string_format.h"
#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/css/css_parser.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::QVWidget;
using qv::css::MatchedRuleRow;
using qv::css::StylePropertyRow;

std::string str(const jx::ImmutableString& s) {
    return std::string(s.sv());
}

TEST(StyleInspector, ColoursTimingsAndTexts) {
    EXPECT_EQ(str(qv::css::formatColor(0xFF3366CCu)), "#cc6633");
    EXPECT_EQ(str(qv::css::formatColor(0x80000000u)), "rgba(0, 0, 0, 0.502)");
    EXPECT_EQ(str(qv::css::formatTimingFunction(1, 0, 0, 0, 0.42f, 0, 1, 1)), "ease-in");
    EXPECT_EQ(str(qv::css::formatTimingFunction(1, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f)),
              "cubic-bezier(0.1, 0.2, 0.3, 0.4)");
    EXPECT_EQ(str(qv::css::formatTimingFunction(4, 0, 3, 1, 0, 0, 0, 0)), "steps(3, jump-end)");
    EXPECT_EQ(str(qv::css::formatTimingFunction(0, 2, 0, 0, 0, 0, 0, 0)), "linear");
    EXPECT_EQ(qv::css::keywordText(29), "border-box");
    EXPECT_EQ(qv::css::keywordText(12), "");
    EXPECT_EQ(qv::css::keywordText(50), "");
    EXPECT_EQ(qv::css::unitSuffix(6), "%");
    EXPECT_EQ(qv::css::unitSuffix(9), "");
    const std::pair<uint16_t, const char*> origins[] = {{100, "fallback"}, {200, "theme"}, {400, "app"},
                                                        {600, "widget"},   {800, "user"},  {7, "?"}};
    for (const auto& [origin, label] : origins) EXPECT_EQ(qv::css::originLabel(origin), label);
}

TEST(StyleInspector, DeclaredValuesOfPooledLists) {
    qv::css::StyleSheet sheet;
    qv::css::AnimationEntry twice, forever;
    twice.iterations = 512;
    forever.iterations = qv::css::kIterationInfinite;
    const uint16_t twiceId = sheet.addAnimations(std::span(&twice, 1));
    const uint16_t foreverId = sheet.addAnimations(std::span(&forever, 1));
    using qv::css::StyleValue;
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 116, StyleValue::integer(twiceId))), "2");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 116, StyleValue::integer(foreverId))), "infinite");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 110, StyleValue::integer(0xFFFF))), "none");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 56, StyleValue::integer(0xFFFF))), "normal");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 0, StyleValue::integer(4, qv::css::kUnitPx))), "4px");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 74, StyleValue::number(45))), "45deg");
    EXPECT_EQ(str(qv::css::formatDeclaredValue(&sheet, 50, StyleValue::varRef(0x1234, 0))),
              "var(<0x00001234>)");
}

struct Inspected {
    qv::ScopedWidgetContext scoped;
    QVWidget root;
    qv::css::StyleContextHolder holder;
    QVWidget* parent = new QVWidget;
    QVWidget* child = new QVWidget;
    explicit Inspected(const std::string& sheet) {
        root.flags2 |= QVWidget::kOwnStyleContext;
        root.insertChild(parent, 0, nullptr, 0);
        parent->insertChild(child, 0, nullptr, 0);
        parent->setCssClass(jx::ImmutableString("outer"));
        child->setCssClass(jx::ImmutableString("primary large"));
        holder.ensureOwnContext(root);
        qv::css::loadStyleSheetText(static_cast<qv::css::EngineStyleContext*>(holder.context), sheet, 400);
        root.resolveStyle();
    }
    ~Inspected() {
        delete parent;
        holder.detach(root);
    }
};

const StylePropertyRow* row(const MatchedRuleRow& r, std::string_view name) {
    for (const StylePropertyRow& p : r.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// The content attribute, as the sheet stores it (an integer id), reads
// attr(<id>) in the matched rules, not a signed number.
TEST(StyleInspector, TheContentAttributeReadsAsAttr) {
    Inspected t(".large::before { content: attr(title) }");
    std::vector<MatchedRuleRow> rows;
    qv::css::dumpMatchedRules(*t.child, rows);
    ASSERT_FALSE(rows.empty());
    const StylePropertyRow* attr = row(rows[0], "-qv-content-attr");
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(str(attr->value), str(jx::formatImmutable("attr(<{:#010x}>)", QVID("title").value)));
    using qv::css::StyleValue;
    EXPECT_EQ(str(qv::css::formatDeclaredValue(nullptr, 73, StyleValue::integer(int32_t(0x9a0b1c2du)))),
              "attr(<0x9a0b1c2d>)");
}

TEST(StyleInspector, MatchedRulesMarkOverriddenAndInheritedRows) {
    Inspected t(".large { color: blue } .primary { color: red !important } "
                ".outer { color: green; padding: 3px } .outer { margin: 1px }");
    std::vector<MatchedRuleRow> rows;
    qv::css::dumpMatchedRules(*t.child, rows);
    ASSERT_EQ(rows.size(), 3u);
    // Highest priority first: .primary (later, same specificity), then .large.
    const StylePropertyRow* important = row(rows[0], "color");
    ASSERT_NE(important, nullptr);
    EXPECT_EQ(important->flagA, 1);
    EXPECT_EQ(important->flagB, 0);
    const StylePropertyRow* normal = row(rows[1], "color");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->flagB, 1);
    EXPECT_EQ(normal->flagC, 1);
    EXPECT_EQ(normal->color, 0xFFFF0000u);
    EXPECT_EQ(str(normal->value), "#0000ff");
    EXPECT_EQ(str(rows[0].selector), "<selector>");
    EXPECT_EQ(rows[0].origin, "app");
    // The ancestor's colour is inherited and overridden; its padding and
    // the rule with only a margin are not shown.
    EXPECT_EQ(str(rows[2].inheritedFrom), "QVWidget");
    ASSERT_EQ(rows[2].properties.size(), 1u);
    EXPECT_EQ(rows[2].properties[0].name, "color");
    EXPECT_EQ(rows[2].properties[0].flagB, 1);
}

TEST(StyleInspector, ComputedRowsAndDescriptions) {
    Inspected t(".primary { min-width: auto; width: 50%; border-top-left-radius: 4px; color: #336699 }");
    std::vector<StylePropertyRow> rows;
    qv::css::dumpComputedStyleProperties(*t.child, rows);
    auto value = [&rows](std::string_view name) {
        for (const StylePropertyRow& r : rows)
            if (r.name == name) return str(r.value);
        return std::string("?");
    };
    EXPECT_EQ(value("min-width"), "auto");
    EXPECT_EQ(value("width"), "50%");
    EXPECT_EQ(value("border-top-left-radius"), "4px");
    EXPECT_EQ(value("color"), "#336699");
    EXPECT_EQ(value("padding-top"), "0px");
    EXPECT_EQ(value("z-index"), "0");
    EXPECT_EQ(str(qv::css::describeWidgetSelector(*t.child)), "QVWidget .primary .large");
    t.child->widgetState |= 0x4000 | 0x20;
    EXPECT_EQ(str(qv::css::describeWidgetSelector(*t.child)), "QVWidget .primary .large :hover :active");
    t.child->widgetState = 0;
    QVWidget named;
    named.styleNode.cssId = QVID("x");
    EXPECT_EQ(str(qv::css::describeWidgetSelector(named)), "QVWidget#(unavailable)");
}

std::string computedValue(QVWidget& w, std::string_view name) {
    std::vector<StylePropertyRow> rows;
    qv::css::dumpComputedStyleProperties(w, rows);
    for (const StylePropertyRow& r : rows)
        if (r.name == name) return str(r.value);
    return "?";
}

TEST(StyleInspector, FontRowsReadTheComputedStylesFontWord) {
    {
        // A style that gives no font style: drawn upright.
        Inspected t(".primary { font-size: 22px }");
        EXPECT_EQ(computedValue(*t.child, "font-style"), "normal");
        EXPECT_EQ(computedValue(*t.child, "font-size"), "22px");
        // At half scale the widget draws its text at 11px; the computed
        // size stays the style's.
        t.child->setScale(0.5f, true);
        t.root.resolveFont();
        ASSERT_TRUE(t.child->flags & QVWidget::kFontResolved);
        EXPECT_EQ(t.child->resolvedFont.size(), 11.0);
        EXPECT_EQ(computedValue(*t.child, "font-size"), "22px");
        EXPECT_EQ(computedValue(*t.child, "font-style"), "normal");
    }
    {
        // A quarter-pixel size reads in quarters.
        Inspected t(".primary { font-size: 10.75px }");
        EXPECT_EQ(computedValue(*t.child, "font-size"), "10.75px");
    }
    {
        Inspected t(".primary { font-style: italic; font-weight: bold }");
        EXPECT_EQ(computedValue(*t.child, "font-style"), "italic");
        EXPECT_EQ(computedValue(*t.child, "font-weight"), "700");
        t.root.resolveFont();
        EXPECT_EQ(computedValue(*t.child, "font-style"), "italic");
    }
    {
        Inspected t(".primary { font-style: normal }");
        EXPECT_EQ(computedValue(*t.child, "font-style"), "normal");
    }
}

} // namespace
