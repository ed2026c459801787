// The border, outline, rule, scroll-fade and text-decoration shorthands.
#include "ui/css/css_parser.h"

namespace qv::css {

namespace {

constexpr uint16_t kKeywordSolid = 2, kKeywordDashed = 3, kKeywordDotted = 4, kKeywordDouble = 20,
                   kKeywordZigzag = 21, kKeywordHidden = 36;

struct Components {
    StyleValue width, style, color;
    bool hasWidth = false, hasStyle = false, hasColor = false;

    void add(const StyleValue& v) {
        if (v.type == kValueColor)
            color = v, hasColor = true;
        else if (v.type == kValueKeyword)
            style = v, hasStyle = true;
        else
            width = v, hasWidth = true;
    }
    bool styleHides() const {
        return hasStyle && (style.payload == kKeywordNone || style.payload == kKeywordHidden);
    }
};

StyleValue px(int v) {
    return StyleValue::integer(v, kUnitPx);
}

} // namespace

int CSSParser::readShorthandComponents(StyleValue* out, int& count, int maximum) {
    count = 0;
    while (count < maximum && !atValueEnd()) {
        const int32_t before = consumedTokens;
        const StyleValue read = parseComponentValue();
        const StyleValue v = resolveVariable(read);
        if (v.type == kValueNone) {
            if (read.type == kValueVarRef || v.needsVariable()) {
                skipValue();
                return 1;
            }
            if (consumedTokens == before) break;
            return 2;
        }
        out[count++] = v;
    }
    return 0;
}

bool CSSParser::startShorthand(std::span<const uint8_t> ids, int maximum, StyleValue* out, int& count) {
    if (isInherit()) {
        for (uint8_t id : ids) addDeclaration(id, StyleValue::inherit());
        finishDeclaration();
        return false;
    }
    const int result = readShorthandComponents(out, count, maximum);
    if (result == 1) {
        for (uint8_t id : ids) addDeclaration(id, StyleValue::keyword(kKeywordUnset));
        finishDeclaration();
        return false;
    }
    if (result == 2) return abandonDeclaration(), false;
    return true;
}

bool CSSParser::parseBorderShorthand(uint8_t side) {
    // side 0-3 one side, 4 every side, 5 the outline.
    static constexpr uint8_t kAll[12] = {14, 15, 16, 17, 22, 23, 24, 25, 18, 19, 20, 21};
    const uint8_t one[3] = {uint8_t(14 + side % 4), uint8_t(22 + side % 4), uint8_t(18 + side % 4)};
    static constexpr uint8_t kOutline[3] = {30, 32, 31};
    const uint8_t* ids = side == 4 ? kAll : side == 5 ? kOutline : one;
    const size_t idCount = side == 4 ? 12 : 3;
    lineWidthKeywords = 1;
    StyleValue values[3];
    int count = 0;
    if (!startShorthand(std::span<const uint8_t>(ids, idCount), 3, values, count)) return true;
    Components c;
    for (int i = 0; i < count; ++i) c.add(values[i]);
    const StyleValue width = c.styleHides() ? px(0) : c.hasWidth ? c.width : c.hasStyle ? px(3) : px(0);
    const StyleValue color = c.hasColor ? c.color : StyleValue::keyword(kKeywordCurrentColor);
    const int sides = side == 4 ? 4 : 1;
    for (int i = 0; i < sides; ++i) addDeclaration(side == 4 ? uint8_t(14 + i) : ids[0], width);
    if (c.hasStyle)
        for (int i = 0; i < sides; ++i) addDeclaration(side == 4 ? uint8_t(22 + i) : ids[1], c.style);
    for (int i = 0; i < sides; ++i) addDeclaration(side == 4 ? uint8_t(18 + i) : ids[2], color);
    return finishDeclaration();
}

bool CSSParser::parseRuleShorthand(bool column, bool row) {
    uint8_t ids[6];
    size_t n = 0;
    if (column) ids[n++] = 34, ids[n++] = 36, ids[n++] = 35;
    if (row) ids[n++] = 37, ids[n++] = 39, ids[n++] = 38;
    lineWidthKeywords = 1;
    StyleValue values[3];
    int count = 0;
    if (!startShorthand(std::span<const uint8_t>(ids, n), 3, values, count)) return true;
    Components c;
    for (int i = 0; i < count; ++i) c.add(values[i]);
    StyleValue width, style;
    if (c.styleHides()) {
        width = px(0), style = c.style;
    } else if (c.hasWidth) {
        width = c.width, style = c.hasStyle ? c.style : StyleValue::keyword(kKeywordNone);
    } else if (c.hasStyle) {
        width = px(3), style = c.style;
    } else {
        width = px(0), style = StyleValue::keyword(kKeywordNone);
    }
    const StyleValue color = c.hasColor ? c.color : StyleValue::keyword(kKeywordCurrentColor);
    for (size_t i = 0; i < n; i += 3) {
        addDeclaration(ids[i], width);
        addDeclaration(ids[i + 1], style);
        addDeclaration(ids[i + 2], color);
    }
    return finishDeclaration();
}

bool CSSParser::parseScrollFade() {
    static constexpr uint8_t kIds[2] = {80, 81};
    StyleValue values[2];
    int count = 0;
    if (!startShorthand(kIds, 2, values, count)) return true;
    StyleValue size, color;
    bool hasSize = false, hasColor = false;
    for (int i = 0; i < count; ++i) {
        const StyleValue& v = values[i];
        if (v.type == kValueColor)
            color = v, hasColor = true;
        else if (v.type == kValueKeyword && v.payload == kKeywordNone)
            size = StyleValue::number(0), hasSize = true;
        else
            size = v, hasSize = true;
    }
    if (hasSize) addDeclaration(80, size);
    if (hasColor) addDeclaration(81, color);
    return finishDeclaration();
}

bool CSSParser::parseTextDecoration() {
    static constexpr uint8_t kIds[4] = {67, 68, 69, 70};
    StyleValue values[3];
    int count = 0;
    if (!startShorthand(kIds, 3, values, count)) return true;
    StyleValue line = StyleValue::keyword(kKeywordNone), style = StyleValue::keyword(kKeywordSolid);
    StyleValue color = StyleValue::keyword(kKeywordCurrentColor);
    for (int i = 0; i < count; ++i) {
        const StyleValue& v = values[i];
        if (v.type == kValueColor) {
            color = v;
        } else if (v.type == kValueKeyword) {
            const uint32_t k = v.payload;
            const bool isStyle = k == kKeywordSolid || k == kKeywordDashed || k == kKeywordDotted ||
                                 k == kKeywordDouble || k == kKeywordZigzag;
            (isStyle ? style : line) = v;
        }
    }
    addDeclaration(67, line);
    addDeclaration(68, style);
    addDeclaration(69, color);
    addDeclaration(70, StyleValue::number(0));
    return finishDeclaration();
}

} // namespace qv::css
