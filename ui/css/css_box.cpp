// Box shorthands (padding, margin, border widths, colours, styles and
// radii), and background-position and background-size.
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// Turns the tokens of a shorthand into declarations for single properties, with the parser's token
// position as the state the methods share. Box shorthands go through readBoxValues(), which
// collects up to four values and hands a slash part to readVerticalRadii(); sideOf() then spreads
// the list over the four sides. Background position reads up to two components and sorts them into
// x and y, while background size fills two slots that start as auto. Where a value hangs on a
// variable that can't be resolved here, the shorthands and the position declare unset for their
// properties.
constexpr uint8_t kPropBackgroundSize = 43;
constexpr uint8_t kPropBackgroundSizeY = 44;
constexpr uint8_t kPropBackgroundPositionX = 65;
constexpr uint8_t kPropBackgroundPositionY = 66;

// The value of side i (0..3) of a list of `count` values by the shorthand rule.
const StyleValue& sideOf(const StyleValue* v, int count, int i) {
    // With three values a b c the sides get a, b, c, b: the left side falls back to the right one.
    // The result refers into v, so the list must outlive it and stay unchanged while in use.
    if (i == 0 || count == 1) return v[0];
    if (i == 1) return v[1];
    if (i == 2) return count >= 3 ? v[2] : v[0];
    return count == 4 ? v[3] : v[1];
}

// The unit is ignored, so 0px and 0% both count as zero.
bool isZero(const StyleValue& v) {
    return v.isNumeric() && v.numeric() == 0;
}

StyleValue unsetValue() {
    return StyleValue::keyword(kKeywordUnset);
}

} // namespace

// The ids in sides follow the order of the value list, clockwise from the top side or the top left
// corner. On a syntax error nothing is declared and the rest of the declaration is skipped.
bool CSSParser::parseBoxShorthand(const uint8_t sides[4], bool slashAllowed) {
    StyleValue values[4];
    int count = 0;
    const int result = readBoxValues(values, count, 4, slashAllowed);
    if (result == 2) {
        reportError("Expected 1-4 values");
        skipDeclaration();
        return false;
    }
    // Result 1 leaves values incomplete, so it must not be read then; the four properties become
    // unset instead.
    for (int i = 0; i < 4; ++i)
        addDeclaration(sides[i], result == 1 ? unsetValue() : sideOf(values, count, i));
    return finishDeclaration();
}

// Returns 0 for a usable list, 1 if a variable is still needed and 2 for a syntax error, an empty
// list included. The buffer must hold maximum values, and four whenever a slash is allowed,
// because the merge fills all four corners.
int CSSParser::readBoxValues(StyleValue* out, int& count, int maximum, bool slashAllowed) {
    count = 0;
    while (count < maximum && !atValueEnd() && !(slashAllowed && peekIs(CSSTokenType::Slash))) {
        const StyleValue v = parseComponentValue();
        if (v.needsVariable()) {
            skipValue();
            return 1;
        }
        if (v.type == kValueNone) return 2;
        out[count++] = v;
    }
    if (count == 0) return 2;
    if (!slashAllowed || !peekIs(CSSTokenType::Slash)) return 0;
    consume();
    int result = 0;
    if (!readVerticalRadii(out, count, result)) return result;
    return 0;
}

// The '/' part of border-radius, merged into the four corners of `out`.
bool CSSParser::readVerticalRadii(StyleValue* out, int& count, int& result) {
    // A corner keeps a single radius, so the vertical list is read apart and then merged with the
    // horizontal one.
    StyleValue vertical[4];
    int n = 0;
    for (; n < 4 && !atValueEnd(); ++n) {
        const StyleValue read = parseComponentValue();
        const StyleValue v = resolveVariable(read);
        if (v.type == kValueNone) {
            skipValue();
            result = 1;
            return false;
        }
        if (!v.isNumeric() && v.type != kValueCalc) {
            result = 2;
            return false;
        }
        vertical[n] = v;
    }
    if (n == 0 || !atValueEnd()) {
        result = 2;
        return false;
    }
    // Merging goes through a copy because sideOf() refers into out. For 10px 20px / 5px 5px 30px
    // 30px, corner 2 takes its horizontal value from out[0]; written in place, that would already
    // be 5px instead of 10px.
    StyleValue merged[4];
    for (int i = 0; i < 4; ++i) {
        const StyleValue& h = sideOf(out, count, i);
        const StyleValue& v = sideOf(vertical, n, i);
        // A zero on either axis makes the corner square, so it wins. Otherwise the smaller value
        // is taken, but only when the units match: 10px / 5px gives 5px, while 10px / 5% keeps
        // 10px.
        if (isZero(v))
            merged[i] = v;
        else if (h.isNumeric() && v.isNumeric() && !isZero(h) && h.unit == v.unit &&
                 v.numeric() < h.numeric())
            merged[i] = v;
        else
            merged[i] = h;
    }
    for (int i = 0; i < 4; ++i) out[i] = merged[i];
    count = 4;
    return true;
}

// The axis is 0 for a horizontal keyword, 1 for a vertical one and 255 for a value that fits both;
// 254 marks an unknown word, which is left unconsumed. needsVariable is only ever set here, so the
// caller must clear it first.
PositionComponent CSSParser::readPositionComponent(bool& needsVariable, bool& matched) {
    matched = false;
    const CSSToken& t = peek();
    if (t.type == CSSTokenType::Ident) {
        const std::string_view w = t.view();
        const uint8_t axis = (equalsLower(w, "left") || equalsLower(w, "right"))   ? 0
                             : (equalsLower(w, "top") || equalsLower(w, "bottom")) ? 1
                             : equalsLower(w, "center")                            ? 255
                                                                                   : 254;
        if (axis == 254) return {};
        const StyleValue v = positionKeywordValue(w);
        consume();
        matched = true;
        return {v, axis};
    }
    if (t.type != CSSTokenType::Number && t.type != CSSTokenType::Percentage &&
        t.type != CSSTokenType::Dimension && t.type != CSSTokenType::Function)
        return {};
    const StyleValue read = parseComponentValue();
    StyleValue v = resolveVariable(read);
    if (v.isNumeric()) {
        // A bare number counts as pixels, so 10 becomes 10px.
        if (v.unit == kUnitNone) v.unit = kUnitPx;
        matched = true;
        return {v, 255};
    }
    if (v.type == kValueNone && (read.type == kValueVarRef || v.needsVariable())) needsVariable = true;
    return {};
}

bool CSSParser::parseBackgroundPosition() {
    if (atValueEnd()) return finishDeclaration();
    bool needsVariable = false, matched1 = false, matched2 = false;
    const PositionComponent first = readPositionComponent(needsVariable, matched1);
    PositionComponent second;
    if (matched1 && !atValueEnd()) second = readPositionComponent(needsVariable, matched2);
    // One unresolved component makes both axes unset, even if the other one was read.
    if (needsVariable) {
        skipValue();
        addDeclaration(kPropBackgroundPositionX, unsetValue());
        addDeclaration(kPropBackgroundPositionY, unsetValue());
        return finishDeclaration();
    }
    if (!matched1) return finishDeclaration();
    const StyleValue center = StyleValue::number(50, kUnitPercent);
    StyleValue x, y;
    // A lone value leaves the other axis centred: top gives x 50% and y top, 10px gives x 10px and
    // y 50%.
    if (!matched2) {
        x = first.axis == 1 ? center : first.value;
        y = first.axis == 1 ? first.value : center;
    } else if (first.axis == 1 || second.axis == 0) {
        // Keywords may come in either order: top left swaps by its first word, center left by its
        // second.
        x = second.value, y = first.value;
    } else {
        x = first.value, y = second.value;
    }
    addDeclaration(kPropBackgroundPositionX, x);
    addDeclaration(kPropBackgroundPositionY, y);
    return finishDeclaration();
}

bool CSSParser::parseBackgroundSize() {
    // These keywords size both axes at once, so no separate vertical size is declared.
    if (peekIdent("cover") || peekIdent("contain")) {
        const bool cover = equalsLower(consume().view(), "cover");
        addDeclaration(kPropBackgroundSize, StyleValue::keyword(cover ? kKeywordCover : kKeywordContain));
        return finishDeclaration();
    }
    StyleValue size[2] = {StyleValue::keyword(kKeywordAuto), StyleValue::keyword(kKeywordAuto)};
    for (int i = 0; i < 2 && !atValueEnd(); ++i) {
        const CSSTokenType t = peek().type;
        if (t != CSSTokenType::Number && t != CSSTokenType::Percentage && t != CSSTokenType::Dimension &&
            t != CSSTokenType::Function) {
            // Other tokens, auto among them, use up a slot and leave it at auto: auto 50% sets
            // only the second size.
            consume();
            continue;
        }
        StyleValue v = resolveVariable(parseComponentValue());
        // Integers become floats first, since the next test accepts floats only.
        if (v.type == kValueInt) v = StyleValue::number(float(v.asInt()), v.unit);
        if (v.type == kValueFloat) size[i] = v;
    }
    addDeclaration(kPropBackgroundSize, size[0]);
    addDeclaration(kPropBackgroundSizeY, size[1]);
    return finishDeclaration();
}

// A percentage becomes a fraction, 50% giving 0.5, and a dimension loses its unit. With the
// fallback no token is consumed.
float CSSParser::readNumberOrPercent(float fallback) {
    const CSSToken& t = peek();
    if (t.type == CSSTokenType::Percentage) return consume().value * 0.01f;
    if (t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension) return consume().value;
    return fallback;
}

} // namespace qv::css
