// One declaration of a rule block: custom properties, the property-name
// dispatch, single values and the box-like shorthands.
#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/css_tables.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

constexpr uint8_t kPropRowGap = 12, kPropColumnGap = 13;
constexpr uint8_t kPropBackgroundImage = 41, kPropBackgroundSize = 43, kPropExtraLayers = 47;
constexpr uint8_t kPropGradient = 49, kPropFontWeight = 53, kPropBackgroundPosition = 64;
constexpr uint8_t kPropPositionX = 65, kPropPositionY = 66, kPropBoxShadow = 110;

bool isLineWidthProperty(uint8_t id) {
    return (id >= 14 && id <= 17) || id == 30 || id == 34 || id == 37;
}

struct BoxShorthand {
    std::string_view name;
    uint8_t sides[4];
    bool lineWidths;
    bool slash;
};
constexpr BoxShorthand kBoxShorthands[] = {
    {"margin", {4, 5, 6, 7}, false, false},           {"padding", {0, 1, 2, 3}, false, false},
    {"border-width", {14, 15, 16, 17}, true, false},  {"border-color", {18, 19, 20, 21}, false, false},
    {"border-style", {22, 23, 24, 25}, false, false}, {"border-radius", {26, 27, 28, 29}, false, true},
};

} // namespace

int CSSParser::recover(const char* message) {
    if (message) reportError(message);
    skipDeclaration();
    return 0;
}

int CSSParser::abandonDeclaration() {
    pendingDeclarations.clear();
    return recover(nullptr);
}

int CSSParser::parseDeclaration() {
    const CSSToken name = consume();
    if (name.type == CSSTokenType::Semicolon) return 0;
    if (name.type != CSSTokenType::Ident) return recover("Expected property name");
    const std::string_view text = name.view();
    const bool custom = text.size() > 1 && text[0] == '-' && text[1] == '-';
    if (!peekIs(CSSTokenType::Colon)) return recover("Expected ':' after property name");
    consume();
    const uint8_t id = lookupPropertyId(text);
    lineWidthKeywords = isLineWidthProperty(id) || (custom && id == kUnknownProperty);
    if (id == kUnknownProperty && custom) {
        const StyleValue v = parseComponentValue();
        if (!atValueEnd()) return recover("Unsupported: multi-token custom property value");
        customProperties->add(QVID(text).value, v, mediaTag());
        if (peekIs(CSSTokenType::Exclamation)) skipDeclaration();
        if (peekIs(CSSTokenType::Semicolon)) consume();
        return 0;
    }
    if (id == kUnknownProperty) {
        if (equalsLower(text, "gap")) return parseGap() ? 1 : 0;
        for (const BoxShorthand& b : kBoxShorthands)
            if (equalsLower(text, b.name)) {
                lineWidthKeywords = b.lineWidths;
                return parseBoxShorthand(b.sides, b.slash) ? 1 : 0;
            }
        if (const int r = parseNamedShorthand(text); r >= 0) return r;
        if (equalsLower(text, "transition")) return parseTransitionShorthand() ? 1 : 0;
        if (equalsLower(text, "animation")) return parseAnimationShorthand() ? 1 : 0;
        if (equalsLower(text, "border-image")) return parseBorderImage() ? 1 : recover(nullptr);
        if (equalsLower(text, "transform-origin")) return parseTransformOrigin() ? 1 : 0;
        if (equalsLower(text, "background")) return parseBackgroundShorthand() ? 1 : 0;
        static constexpr std::string_view kAnimationLonghands[8] = {
            "animation-name",      "animation-duration",        "animation-timing-function",
            "animation-delay",     "animation-iteration-count", "animation-direction",
            "animation-fill-mode", "animation-play-state"};
        for (uint8_t i = 0; i < 8; ++i)
            if (equalsLower(text, kAnimationLonghands[i]))
                return parseAnimationLonghand(uint8_t(112 + i)) ? 1 : 0;
        static constexpr std::string_view kTransitionLonghands[4] = {
            "transition-property", "transition-duration", "transition-timing-function", "transition-delay"};
        for (uint8_t i = 0; i < 4; ++i)
            if (equalsLower(text, kTransitionLonghands[i]))
                return parseTransitionLonghand(uint8_t(106 + i)) ? 1 : 0;
        if (equalsLower(text, "font")) return parseFontShorthand() ? 1 : 0;
        return recover("Unknown property");
    }
    switch (id) {
    case kPropBackgroundSize:
        return parseBackgroundSize() ? 1 : 0;
    case kPropBoxShadow:
        return parseBoxShadow() ? 1 : 0;
    case kPropBackgroundImage:
        return parseBackgroundImage() ? 1 : 0;
    case 48:
        return parseBlendMode() ? 1 : 0;
    case 63:
        return parseTextShadow() ? 1 : 0;
    case 72:
        return parseContent() ? 1 : 0;
    case 51:
        return parseFontFamily() ? 1 : 0;
    case 55:
        return parseFontStretch() ? 1 : 0;
    case 56:
        return equalsLower(text, "font-feature-settings") ? (parseFontFeatureSettings() ? 1 : 0)
                                                          : (parseFontVariant() ? 1 : 0);
    case 74:
        return parseTransform() ? 1 : 0;
    case 90:
        return parseFilter() ? 1 : 0;
    case 93:
        return parseBackdropFilter() ? 1 : 0;
    case 94:
        return parseWillChange() ? 1 : 0;
    case kPropBackgroundPosition:
        return parseBackgroundPosition() ? 1 : 0;
    case kPropPositionX:
    case kPropPositionY:
        return parsePositionLonghand(id) ? 1 : 0;
    default:
        break;
    }
    return parseSingleValue(id) ? 1 : 0;
}

int CSSParser::parseNamedShorthand(std::string_view name) {
    static constexpr std::string_view kSides[6] = {"border-top",  "border-right", "border-bottom",
                                                   "border-left", "border",       "outline"};
    for (uint8_t side = 0; side < 6; ++side)
        if (equalsLower(name, kSides[side])) return parseBorderShorthand(side) ? 1 : 0;
    if (equalsLower(name, "column-rule")) return parseRuleShorthand(true, false) ? 1 : 0;
    if (equalsLower(name, "row-rule")) return parseRuleShorthand(false, true) ? 1 : 0;
    if (equalsLower(name, "gap-rule")) return parseRuleShorthand(true, true) ? 1 : 0;
    if (equalsLower(name, "scroll-fade")) return parseScrollFade() ? 1 : 0;
    if (equalsLower(name, "text-decoration")) return parseTextDecoration() ? 1 : 0;
    return -1;
}

bool CSSParser::parseSingleValue(uint8_t property) {
    StyleValue v;
    uint16_t weight = 0;
    if (property == kPropFontWeight && peekIs(CSSTokenType::Ident) && fontWeightWord(peek().view(), weight)) {
        consume();
        v = StyleValue::integer(weight);
    } else {
        v = parseComponentValue();
    }
    if (v.needsVariable()) {
        skipValue();
        addDeclaration(property, StyleValue::keyword(kKeywordUnset));
        return finishDeclaration();
    }
    if (v.type == kValueNone) {
        recover("Expected value");
        return false;
    }
    addDeclaration(property, v);
    if (property == kPropBackgroundImage) {
        addDeclaration(kPropGradient, StyleValue::keyword(kKeywordNone));
        addDeclaration(kPropExtraLayers, StyleValue::integer(0xFFFF));
    }
    return finishDeclaration();
}

bool CSSParser::parseGap() {
    StyleValue values[2];
    int count = 0;
    const int result = readBoxValues(values, count, 2, false);
    if (result == 2) {
        recover("Expected 1-2 values for gap");
        return false;
    }
    const StyleValue unset = StyleValue::keyword(kKeywordUnset);
    addDeclaration(kPropRowGap, result == 1 ? unset : values[0]);
    addDeclaration(kPropColumnGap, result == 1 ? unset : count == 2 ? values[1] : values[0]);
    return finishDeclaration();
}

} // namespace qv::css
