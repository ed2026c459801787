#pragma once
// The style inspector's text: the rules that match a widget with their
// declarations (own and inherited, overridden ones marked), the computed
// values of its current state, and a selector-like description of it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "ui/style/computed_style.h"
#include "ui/style/style_value.h"

namespace qv {
class QVWidget;
}

namespace qv::css {

class StyleSheet;

struct StylePropertyRow {
    std::string_view name;
    jx::ImmutableString value;
    uint8_t flagA = 0; // computed rows: a colour; rule rows: !important
    uint8_t flagB = 0; // rule rows: overridden
    uint8_t flagC = 0; // rule rows: the declared value is a colour
    uint32_t color = 0;
};

struct MatchedRuleRow {
    jx::ImmutableString selector;
    std::string_view origin;
    uint32_t specificity = 0;
    jx::ImmutableString inheritedFrom;
    std::vector<StylePropertyRow> properties;
};

void dumpMatchedRules(QVWidget& widget, std::vector<MatchedRuleRow>& out);
void dumpComputedStyleProperties(QVWidget& widget, std::vector<StylePropertyRow>& out);
jx::ImmutableString describeWidgetSelector(QVWidget& widget);
jx::ImmutableString formatDeclaredValue(const StyleSheet* sheet, uint8_t property, StyleValue value);
jx::ImmutableString formatColor(uint32_t color);
jx::ImmutableString formatTimingFunction(uint8_t kind, uint8_t timingVariant, uint16_t stepCount,
                                         uint8_t jumpTerm, float x1, float y1, float x2, float y2);
std::string_view keywordText(uint32_t id);
std::string_view unitSuffix(uint8_t unit);
std::string_view originLabel(uint16_t origin);

} // namespace qv::css
