// STYLES: a widget's CSS view as JSON, from the same dumps as the
// inspector's CSS tabs.
#include <cstdio>
#include <string>
#include <vector>

#include "base/c_numbers.h"
#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/widget_description.h"
#include "ui/core/widget.h"
#include "ui/css/css_tables.h"
#include "ui/css/style_inspector.h"

namespace qv {

namespace {

// The pseudo-classes STYLES lists, in order, with the widget state bit
// each stands for.
struct StatePseudoClass {
    uint32_t pseudoClass;
    uint32_t stateBit;
};
// The order here is the order of the names in the reply. State 0x22, for example, matches the
// entries with bits 0x20 and 0x2 and so lists pseudo-classes 2 and 8.
constexpr StatePseudoClass kStatePseudoClasses[] = {{1, 0x4000}, {2, 0x20}, {4, 0x4},     {8, 0x2},
                                                    {16, 0x10},  {32, 0x1}, {64, 0x1000}, {128, 0x400}};

const char* boolText(bool on) {
    return on ? "true" : "false";
}

// One number with its short prefix (at most 40 bytes in all).
void appendNumber(jx::ByteBuffer& out, const char* format, uint32_t value) {
    // The format must take exactly one unsigned value. The longest prefix used here has 16
    // characters and a uint32_t at most 10 digits, so 48 bytes hold the text and its terminator.
    char text[48];
    jx::snprintfC(text, sizeof text, format, value);
    appendText(out, text);
}

void appendString(jx::ByteBuffer& out, std::string_view text) {
    appendJsonString(out, jx::StringView(text.data(), text.size()));
}

void appendStateNames(jx::ByteBuffer& out, uint32_t state) {
    appendText(out, "[");
    bool first = true;
    for (const StatePseudoClass& s : kStatePseudoClasses) {
        if (!(state & s.stateBit)) continue;
        if (!first) appendText(out, ",");
        appendString(out, css::pseudoClassName(s.pseudoClass));
        first = false;
    }
    appendText(out, "]");
}

void appendClassWords(jx::ByteBuffer& out, std::string_view text) {
    appendText(out, "[");
    bool first = true;
    size_t at = 0;
    while (at < text.size()) {
        // The min turns "not found" into the end of the text, so the last word needs no space
        // after it. "a  b" gives ["a","b"]: the second space yields an empty piece, which is
        // skipped.
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            if (!first) appendText(out, ",");
            appendString(out, text.substr(at, end - at));
            first = false;
        }
        at = end + 1;
    }
    appendText(out, "]");
}

} // namespace

void appendRuleJson(jx::ByteBuffer& out, const css::MatchedRuleRow& rule) {
    appendText(out, "{\"selector\":");
    appendString(out, rule.selector.sv());
    appendText(out, ",\"origin\":");
    appendString(out, rule.origin);
    // The specificity packs three counts into 8 bits each, highest first: 0x010203 is written as
    // [1,2,3].
    appendNumber(out, ",\"specificity\":[%u", (rule.specificity >> 16) & 0xFF);
    appendNumber(out, ",%u", (rule.specificity >> 8) & 0xFF);
    appendNumber(out, ",%u]", rule.specificity & 0xFF);
    appendText(out, ",\"declarations\":[");
    for (size_t i = 0; i < rule.properties.size(); ++i) {
        const css::StylePropertyRow& d = rule.properties[i];
        appendText(out, i ? ",{\"property\":" : "{\"property\":");
        appendString(out, d.name);
        appendText(out, ",\"value\":");
        appendString(out, d.value.sv());
        appendText(out, ",\"important\":");
        appendText(out, boolText(d.flagA));
        appendText(out, ",\"overridden\":");
        appendText(out, boolText(d.flagB));
        // "color" is written only when true, so a client must read its absence as false. Here
        // flagC carries it, while the computed rows below use flagA.
        appendText(out, d.flagC ? ",\"color\":true}" : "}");
    }
    appendText(out, "]}");
}

// Appends one complete JSON value in every case, so a caller can place it inside a larger
// document; a null widget becomes the literal null.
void appendWidgetStyles(jx::ByteBuffer& out, QVWidget* widget) {
    if (!widget) {
        appendText(out, "null");
        return;
    }
    appendText(out, "{\"type\":");
    appendJsonString(out, widget->getClassName());
    appendText(out, ",\"id\":");
    // Only the hash of the id is at hand, so a fixed placeholder stands in for its text and the
    // empty string means that the widget has no id.
    appendJsonString(out, widget->id.value ? "(unavailable)" : "");
    appendNumber(out, ",\"id_hash\":%u", widget->id.value);
    appendText(out, ",\"css_classes\":");
    appendClassWords(out, widget->cssClassText.sv());
    appendText(out, ",\"state\":");
    appendStateNames(out, QVWidget::computeStyleStateOf(widget));
    std::vector<css::MatchedRuleRow> rules;
    css::dumpMatchedRules(*widget, rules);
    appendText(out, ",\"matched_rules\":[");
    bool first = true;
    for (const css::MatchedRuleRow& r : rules) {
        // The dump mixes both kinds of rows; those with an inheritedFrom are left to the second
        // pass. The comma depends on first and not on the index, since skipped rows would
        // otherwise leave stray commas.
        if (!r.inheritedFrom.empty()) continue;
        if (!first) appendText(out, ",");
        appendRuleJson(out, r);
        first = false;
    }
    appendText(out, "],\"inherited\":[");
    // Points at the inheritedFrom of the last row written, null before the first. It refers into
    // rules, which must not change during the loop.
    const jx::ImmutableString* group = nullptr;
    for (const css::MatchedRuleRow& r : rules) {
        if (r.inheritedFrom.empty()) continue;
        // Only neighbouring rows are compared, so the grouping relies on the dump's order. Rows
        // from A, A, B give one object for A with two rules and one for B; a later A would open a
        // new object.
        if (!group || group->sv() != r.inheritedFrom.sv()) {
            appendText(out, group ? "]},{\"from\":" : "{\"from\":");
            appendString(out, r.inheritedFrom.sv());
            appendText(out, ",\"rules\":[");
        } else {
            appendText(out, ",");
        }
        appendRuleJson(out, r);
        group = &r.inheritedFrom;
    }
    // With no inherited row no object was opened, so only the array is closed; otherwise the last
    // "rules" array and its object must be closed first.
    appendText(out, group ? "]}]" : "]");
    std::vector<css::StylePropertyRow> computed;
    css::dumpComputedStyleProperties(*widget, computed);
    appendText(out, ",\"computed\":[");
    for (size_t i = 0; i < computed.size(); ++i) {
        appendText(out, i ? ",{\"property\":" : "{\"property\":");
        appendString(out, computed[i].name);
        appendText(out, ",\"value\":");
        appendString(out, computed[i].value.sv());
        appendText(out, computed[i].flagA ? ",\"color\":true}" : "}");
    }
    appendText(out, "]}");
}

} // namespace qv
