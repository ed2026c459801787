// The inspector's rows: matched rules with overridden declarations marked,
// inherited rules of the ancestors, and the computed values of a widget.
#include <string>

#include "base/font_description.h"
#include "base/string_format.h"
#include "ui/core/widget.h"
#include "ui/css/css_tables.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_inspector.h"
#include "ui/css/style_sheet.h"

namespace qv::css {

namespace {

// Bits kept per property while rows are made from highest to lowest priority. All but kSetByNearer
// describe the element being dumped and are cleared after it; kSetByNearer survives to tell
// ancestors further up that a nearer element gave the property.
enum : uint8_t { kSetByNearer = 1, kNormalShown = 2, kImportantShown = 4, kImportantExists = 8 };

// An ancestor's declaration outside these ranges gets no row: id 50, the text colour, is in, while
// 71, opacity, is not. A new inherited property has to be added here, or the ancestors' rules for
// it stay out of the list.
bool inheritedProperty(uint8_t id) {
    return (id >= 50 && id <= 63) || (id >= 67 && id <= 70) || (id >= 77 && id <= 79);
}

// The rows of one element's rules, highest priority first.
void dumpElement(EngineStyleContext& context, const CssNode& node, bool ancestor, uint8_t (&state)[120],
                 jx::ImmutableString label, std::vector<MatchedRuleRow>& out) {
    // The row loop reads this list from its end, so it counts on the matches coming in rising
    // priority.
    std::vector<MatchedRule> matched;
    context.collectMatchingRules(node, matched);
    // Both ends are clamped to the sheet's array, so a rule record reaching past it gives a
    // shorter or empty span: first 8 with count 5 in an array of 10 yields entries 8 and 9. The
    // span points into the sheet and copies nothing.
    auto declarations = [](const MatchedRule& m) {
        const RuleRecord& rule = m.sheet->rules[m.rule];
        const size_t first = std::min<size_t>(rule.firstDeclaration, m.sheet->declarations.size());
        const size_t end = std::min<size_t>(first + rule.declarationCount, m.sheet->declarations.size());
        return std::span<const Declaration>(m.sheet->declarations.data() + first, end - first);
    };
    // Importance needs a pass of its own, because the row loop may meet a normal declaration
    // before the important one that beats it. If the strongest rule sets property 50 normally and
    // a weaker one sets it !important, this bit lets the first row be marked overridden when it is
    // made.
    for (const MatchedRule& m : matched)
        for (const Declaration& d : declarations(m))
            if (d.important && d.property < 120 && (!ancestor || inheritedProperty(d.property)))
                state[d.property] |= kImportantExists;
    for (size_t i = matched.size(); i-- > 0;) {
        const MatchedRule& m = matched[i];
        MatchedRuleRow row;
        row.selector = jx::ImmutableString("<selector>");
        row.origin = originLabel(m.origin);
        row.specificity = m.specificity;
        row.inheritedFrom = label;
        for (const Declaration& d : declarations(m)) {
            if (d.property >= 120 || (ancestor && !inheritedProperty(d.property))) continue;
            uint8_t& s = state[d.property];
            StylePropertyRow p;
            p.name = propertyName(d.property);
            p.value = formatDeclaredValue(m.sheet, d.property, d.value);
            p.flagA = d.important ? 1 : 0;
            p.flagC = d.value.type == kValueColor ? 1 : 0;
            p.color = p.flagC ? d.value.payload : 0;
            // An important declaration loses only to a nearer element or to an important one
            // already shown; a normal one also loses to any declaration already shown and to an
            // important one anywhere in this element's matches. The test precedes the update of
            // the bits, or each row would mark itself overridden.
            p.flagB = (s & kSetByNearer) ||
                              (d.important ? (s & kImportantShown) : (s & (kNormalShown | kImportantExists)))
                          ? 1
                          : 0;
            // Set for important declarations too, so the bit means shown at all; the folding at
            // the end relies on that.
            s |= kNormalShown;
            if (d.important) s |= kImportantShown;
            row.properties.push_back(p);
        }
        // The widget's own rules are listed even when empty, an ancestor's only if they have
        // something to inherit.
        if (!ancestor || !row.properties.empty()) out.push_back(std::move(row));
    }
    // Fold the element's result for the next ancestor. Dropping kImportantExists matters: an
    // ancestor's !important does not beat a nearer element's plain value.
    for (uint8_t& s : state) {
        if (s & kNormalShown) s |= kSetByNearer;
        s &= kSetByNearer;
    }
}

jx::ImmutableString ancestorLabel(const CssNode& node) {
    std::string label =
        node.owner ? node.owner->getClassName() : (node.cssTypeId.value ? "(unavailable)" : "");
    if (node.cssId.value) label += "#(unavailable)";
    return jx::ImmutableString(jx::StringView(label.data(), label.size()));
}

// Null both for a node without a context and for a context of another class, so callers test the
// result.
EngineStyleContext* engineOf(const CssNode& node) {
    return dynamic_cast<EngineStyleContext*>(node.styleContext);
}

} // namespace

void dumpMatchedRules(QVWidget& widget, std::vector<MatchedRuleRow>& out) {
    out.clear();
    EngineStyleContext* context = engineOf(widget.styleNode);
    if (!context) return;
    uint8_t state[120] = {};
    dumpElement(*context, widget.styleNode, false, state, {}, out);
    // Nearest ancestor first, since state records what closer elements have set. An ancestor
    // without an engine context of its own is matched through the widget's.
    for (const CssNode* a = widget.styleNode.parentNode; a; a = a->parentNode) {
        EngineStyleContext* own = engineOf(*a);
        dumpElement(own ? *own : *context, *a, true, state, ancestorLabel(*a), out);
    }
}

namespace {

struct ComputedRows {
    std::vector<StylePropertyRow>& out;
    void add(uint8_t id, jx::ImmutableString value) { out.push_back({propertyName(id), std::move(value)}); }
    void px(uint8_t id, float v) { add(id, jx::formatImmutable("{}px", v)); }
    // A negative value stands for unset and prints the keyword, while 0 is a real length.
    void pxOr(uint8_t id, float v, const char* k) { v >= 0 ? px(id, v) : add(id, jx::ImmutableString(k)); }
    void lengthOr(uint8_t id, float v, uint8_t pct, const char* k) {
        if (v < 0) return add(id, jx::ImmutableString(k));
        add(id, pct ? jx::formatImmutable("{}%", v) : jx::formatImmutable("{}px", v));
    }
    void keyword(uint8_t id, uint32_t k) {
        const std::string_view t = keywordText(k);
        add(id, jx::ImmutableString(jx::StringView(t.data(), t.size())));
    }
    void colour(uint8_t id, uint32_t c) { out.push_back({propertyName(id), formatColor(c), 1, 0, 0, c}); }
    void number(uint8_t id, float v) { add(id, jx::formatImmutable("{}", v)); }
};

} // namespace

void dumpComputedStyleProperties(QVWidget& widget, std::vector<StylePropertyRow>& out) {
    out.clear();
    const qv::StyleContext* context = widget.styleNode.styleContext;
    const StyleVariantSet* set = widget.styleNode.styleVariants;
    // Styles matched under another generation of the context are stale, so the list stays empty
    // until the widget is matched again.
    if (!context || !set || widget.styleNode.matchedGeneration != context->generation) return;
    const ComputedStyle* sp = set->computedStyleFor(QVWidget::styleStateKey(widget.computeStyleState()));
    if (!sp) return;
    const ComputedStyle& s = *sp;
    ComputedRows r{out};
    const float paddings[4] = {s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft};
    const float margins[4] = {s.marginTop, s.marginRight, s.marginBottom, s.marginLeft};
    // Ids run in the arrays' order of top, right, bottom, left: 0 to 3 for padding, 4 to 7 for
    // margins. The border loops build their ids the same way, so reordering an array mislabels its
    // rows.
    for (uint8_t i = 0; i < 4; ++i) r.px(i, paddings[i]);
    for (uint8_t i = 0; i < 4; ++i) r.px(uint8_t(4 + i), margins[i]);
    r.pxOr(8, s.minWidth, "auto"), r.pxOr(9, s.minHeight, "auto");
    r.pxOr(10, s.maxWidth, "none"), r.pxOr(11, s.maxHeight, "none");
    r.pxOr(75, s.prefWidth, "auto"), r.pxOr(76, s.prefHeight, "auto");
    r.lengthOr(100, s.width, s.widthIsPercent, "auto"), r.lengthOr(101, s.height, s.heightIsPercent, "auto");
    r.keyword(105, s.boxSizing);
    r.colour(50, s.color), r.colour(40, s.backgroundColor);
    r.keyword(45, s.backgroundClip), r.keyword(46, s.backgroundOrigin);
    // Mode 1 has two explicit sizes and fills rows 43 and 44; another mode is a single keyword
    // under 43, with no row 44.
    if (s.backgroundSizeMode == 1) {
        r.lengthOr(43, s.backgroundSizeX, s.backgroundSizeXIsPercent, "auto");
        r.lengthOr(44, s.backgroundSizeY, s.backgroundSizeYIsPercent, "auto");
    } else {
        r.keyword(43, s.backgroundSizeMode);
    }
    r.number(71, s.opacity);
    r.colour(77, s.iconColor), r.colour(78, s.placeholderColor);
    const float widths[4] = {s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth};
    const uint32_t colours[4] = {s.borderTopColor, s.borderRightColor, s.borderBottomColor,
                                 s.borderLeftColor};
    const uint8_t styles[4] = {s.borderTopStyle, s.borderRightStyle, s.borderBottomStyle, s.borderLeftStyle};
    for (uint8_t i = 0; i < 4; ++i) r.px(uint8_t(14 + i), widths[i]);
    for (uint8_t i = 0; i < 4; ++i) r.colour(uint8_t(18 + i), colours[i]);
    for (uint8_t i = 0; i < 4; ++i) r.keyword(uint8_t(22 + i), styles[i]);
    r.colour(79, s.caretColor);
    const float radii[4] = {s.borderTopLeftRadius, s.borderTopRightRadius, s.borderBottomRightRadius,
                            s.borderBottomLeftRadius};
    const uint8_t* radiusPct = &s.borderTopLeftRadiusIsPercent;
    for (uint8_t i = 0; i < 4; ++i) r.lengthOr(uint8_t(26 + i), radii[i], radiusPct[i], "0");
    r.px(30, s.outlineWidth), r.colour(31, s.outlineColor), r.keyword(32, s.outlineStyle),
        r.px(33, s.outlineOffset);
    r.px(12, s.rowGap), r.px(13, s.columnGap);
    // The font rows read the style's own font word, as every row here
    // reads the computed style (not the font drawn at the widget's scale).
    // Its style field holds 0 when the style gives none, 1 normal and 3
    // italic: only italic reads "italic".
    const jx::FontDescription font = s.font();
    // The size comes in quarter pixels: 54 reads 13.5px.
    r.px(52, float(font.sizeQuarters()) / 4.0f);
    r.number(53, float(jx::FontDescription::weightOfCode(int(font.weightCode()))));
    r.add(54, jx::ImmutableString(font.style() == jx::FontDescription::kStyleItalic ? "italic" : "normal"));
    r.keyword(57, s.textAlign);
    r.px(58, s.textIndent);
    r.keyword(95, s.position);
    // Ids 96 to 99 follow top, left, right, bottom, unlike the padding and margin order; the
    // percent flags must keep the same order.
    const float insets[4] = {s.top, s.left, s.right, s.bottom};
    const uint8_t insetPct[4] = {s.topIsPercent, s.leftIsPercent, s.rightIsPercent, s.bottomIsPercent};
    for (uint8_t i = 0; i < 4; ++i) r.lengthOr(uint8_t(96 + i), insets[i], insetPct[i], "0");
    r.keyword(102, s.overflow);
    r.number(103, float(s.zIndex));
}

jx::ImmutableString describeWidgetSelector(QVWidget& widget) {
    std::string out = widget.getClassName();
    if (widget.styleNode.cssId.value) out += "#(unavailable)";
    const std::string_view classes = widget.cssClassText.sv();
    // Splits on spaces alone; repeated and trailing ones add nothing, as j then equals i. The text
    // "a  b " gives " .a .b".
    for (size_t i = 0; i < classes.size();) {
        while (i < classes.size() && classes[i] == ' ') ++i;
        size_t j = i;
        while (j < classes.size() && classes[j] != ' ') ++j;
        if (j > i) out += " ." + std::string(classes.substr(i, j - i));
        i = j;
    }
    static constexpr struct {
        uint32_t bit;
        const char* name;
    } kStates[8] = {{0x4000, "hover"},      {0x20, "active"},  {0x4, "focus"},      {0x2, "focus-visible"},
                    {0x10, "focus-within"}, {0x1, "disabled"}, {0x1000, "checked"}, {0x400, "selected"}};
    const uint32_t state = widget.computeStyleState();
    // Names come out in table order, whatever the bit values: state 0x4020 appends " :hover
    // :active".
    for (const auto& s : kStates)
        if (state & s.bit) out += std::string(" :") + s.name;
    return jx::ImmutableString(jx::StringView(out.data(), out.size()));
}

} // namespace qv::css
