// Gradients, text shadows, the background shorthand, background-image,
// the position longhands, background-blend-mode and content.
#include <cmath>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

constexpr uint8_t kPropTextShadow = 63, kPropGradient = 49, kPropExtraLayers = 47, kPropImage = 41;
constexpr size_t kMaxHints = 4, kMaxExtraLayers = 255;

bool isNumberToken(const CSSToken& t) {
    return t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension;
}
StyleValue keyword(uint32_t id) {
    return StyleValue::keyword(id);
}

// The first code point of a content string: an escape's hex digits, else
// the first UTF-8 character; U+FFFD for what is no character.
uint32_t contentCodePoint(std::string_view s) {
    // Returns 0 for an empty string, and also for a longer one whose backslash is not followed by
    // a hex digit. parseContent turns that 0 into 1.
    if (s.empty()) return 0;
    if (s.size() == 1) return uint8_t(s[0]) < 0x80 ? uint8_t(s[0]) : 0xFFFD;
    if (s[0] == '\\') {
        uint32_t v = 0;
        size_t i = 1;
        // An escape has at most six hex digits and ends at the first other character: "\2192"
        // gives U+2192.
        for (; i < s.size() && i <= 6; ++i) {
            const char c = s[i];
            const int d = hexDigitValue(c);
            if (d < 0) break;
            v = v * 16 + uint32_t(d);
        }
        return (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? 0xFFFD : v;
    }
    const uint8_t b0 = uint8_t(s[0]);
    if (b0 < 0x80) return b0;
    const int n = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || s.size() < size_t(n)) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte, and each continuation byte adds six more.
    // For the bytes C3 A9, C3 & 1F is 3, and 3 << 6 | 29 gives E9.
    uint32_t v = b0 & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        const uint8_t b = uint8_t(s[size_t(i)]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        v = v << 6 | (b & 0x3F);
    }
    // A value below the minimum for its length is an overlong form: E0 80 80 would decode to 0 and
    // gives U+FFFD instead.
    const uint32_t minimum = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (v < minimum || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    return v;
}

} // namespace

bool CSSParser::parseColorStops(std::vector<ParsedStop>& stops, std::vector<ColorHint>& hints, bool conic) {
    // A semicolon or the end of input also ends the list, so an unclosed gradient does not swallow
    // what follows the declaration.
    auto atListEnd = [this] {
        return peekIs(CSSTokenType::RightParen) || peekIs(CSSTokenType::Semicolon) ||
               peekIs(CSSTokenType::Eof);
    };
    while (!atListEnd()) {
        bool hasColor = false;
        uint32_t color = 0;
        // -1 stands for "no position given"; it is passed on in the stop for
        // normalizeGradientStops to deal with.
        float position = -1;
        while (!atListEnd() && !peekIs(CSSTokenType::Comma)) {
            const CSSToken& t = peek();
            if (t.type == CSSTokenType::Percentage) {
                position = consume().value;
            } else if (isNumberToken(t)) {
                const CSSToken n = consume();
                // Positions are kept in percent. The conic factor is 100/360, so 90 degrees
                // becomes about 25.
                if (conic)
                    position = angleToDegrees(n) * 0.2777778f;
                else
                    position = (n.type == CSSTokenType::Number && n.value <= 1) ? n.value * 100 : n.value;
            } else {
                const int32_t before = consumedTokens;
                const StyleValue v = resolveVariable(parseComponentValue());
                if (v.type == kValueColor && !hasColor) color = v.payload, hasColor = true;
                // When parseComponentValue reads nothing, one token is dropped here; otherwise the
                // loop would stay on it forever.
                if (v.type == kValueNone && consumedTokens == before) consume();
            }
        }
        // An entry with a colour is a stop. One with only a position is a hint, tied to the stop
        // before it: in "red, 30%, blue" the hint is {0, 30}. Hints before the first stop or
        // beyond kMaxHints are dropped.
        if (hasColor)
            stops.push_back({color, position});
        else if (position >= 0 && !stops.empty() && hints.size() < kMaxHints)
            hints.push_back({uint32_t(stops.size() - 1), position});
        if (!peekIs(CSSTokenType::Comma)) break;
        consume();
    }
    if (peekIs(CSSTokenType::RightParen)) consume();
    return !stops.empty();
}

bool CSSParser::storeGradient(GradientValue g, std::vector<ParsedStop>& stops,
                              const std::vector<ColorHint>& hints) {
    // Normalizing must come before the copy below, which keeps just the colour and position of
    // each stop.
    normalizeGradientStops(stops, hints);
    std::vector<GradientStop> out;
    out.reserve(stops.size());
    for (const ParsedStop& s : stops) out.push_back({s.color, s.position});
    addDeclaration(kPropGradient, StyleValue::integer(sheet->addGradient(g, out)));
    return true;
}

bool CSSParser::parseLinearGradient(bool repeating) {
    // With no direction given the gradient runs to the bottom, which is 180 degrees; 0 points up
    // and angles grow clockwise.
    float angle = 180;
    if (peekIdent("to")) {
        consume();
        // Flags make the word order irrelevant: "to right top" and "to top right" both give 45.
        // Corners are tested before single sides, since a corner sets two flags. The corner angles
        // are fixed and do not depend on the shape of the box.
        bool top = false, bottom = false, left = false, right = false;
        for (int i = 0; i < 2 && peekIs(CSSTokenType::Ident); ++i) {
            const std::string_view w = peek().view();
            if (!equalsLower(w, "top") && !equalsLower(w, "bottom") && !equalsLower(w, "left") &&
                !equalsLower(w, "right"))
                break;
            top |= equalsLower(w, "top"), bottom |= equalsLower(w, "bottom");
            left |= equalsLower(w, "left"), right |= equalsLower(w, "right");
            consume();
        }
        angle = top && right      ? 45
                : bottom && right ? 135
                : bottom && left  ? 225
                : top && left     ? 315
                : top             ? 0
                : right           ? 90
                : left            ? 270
                                  : 180;
        optionalComma();
    } else if (isNumberToken(peek())) {
        angle = angleToDegrees(consume());
        optionalComma();
    }
    std::vector<ParsedStop> stops;
    std::vector<ColorHint> hints;
    if (!parseColorStops(stops, hints, false)) return false;
    GradientValue g;
    g.kind = kGradientLinear, g.angle = angle, g.repeating = repeating;
    return storeGradient(g, stops, hints);
}

bool CSSParser::parseRadialGradient(bool repeating) {
    GradientValue g;
    g.kind = kGradientRadial, g.repeating = repeating;
    bool circle = false, prelude = false;
    // Shape, size and "at" may come in any order. The first word that is none of these, such as a
    // colour name, ends the prelude and is left for parseColorStops.
    while (peekIs(CSSTokenType::Ident)) {
        const std::string_view w = peek().view();
        if (equalsLower(w, "circle") || equalsLower(w, "ellipse")) {
            circle = equalsLower(w, "circle");
        } else if (equalsLower(w, "closest-side") || equalsLower(w, "closest-corner")) {
            g.sizeX = g.sizeY = 50;
        } else if (equalsLower(w, "farthest-side") || equalsLower(w, "farthest-corner")) {
            g.sizeX = g.sizeY = 100;
        } else if (equalsLower(w, "at")) {
            consume();
            prelude = true;
            // The horizontal position must be read first, as each call may consume a token. A
            // negative result leaves that coordinate of the centre at its default.
            const float x = readGradientPosition(true), y = readGradientPosition(false);
            if (x >= 0) g.centerX = x;
            if (y >= 0) g.centerY = y;
            // The words after "at" are already consumed, so the consume at the end of the loop
            // must be skipped.
            continue;
        } else {
            break;
        }
        consume();
        prelude = true;
    }
    if (prelude) optionalComma();
    // A circle needs equal radii, so both take the average. This waits until after the loop
    // because a size word may follow "circle".
    if (circle) g.sizeX = g.sizeY = (g.sizeX + g.sizeY) * 0.5f;
    g.ellipse = !circle;
    std::vector<ParsedStop> stops;
    std::vector<ColorHint> hints;
    if (!parseColorStops(stops, hints, false)) return false;
    return storeGradient(g, stops, hints);
}

bool CSSParser::parseConicGradient(bool repeating) {
    GradientValue g;
    g.kind = kGradientConic, g.repeating = repeating;
    // "from" and "at" are accepted in either order. A "from" without a number keeps the default
    // angle.
    while (peekIs(CSSTokenType::Ident)) {
        if (peekIdent("from")) {
            consume();
            if (isNumberToken(peek())) g.angle = angleToDegrees(consume());
        } else if (peekIdent("at")) {
            consume();
            const float x = readGradientPosition(true), y = readGradientPosition(false);
            if (x >= 0) g.centerX = x;
            if (y >= 0) g.centerY = y;
        } else {
            break;
        }
    }
    optionalComma();
    std::vector<ParsedStop> stops;
    std::vector<ColorHint> hints;
    // Passing true makes the stop positions angles, turned into percentages of a full turn.
    if (!parseColorStops(stops, hints, true)) return false;
    return storeGradient(g, stops, hints);
}

float CSSParser::readGradientPosition(bool horizontal) {
    const CSSToken& t = peek();
    if (t.type == CSSTokenType::Ident) {
        const float p = positionKeywordPercent(t.view(), horizontal);
        // A keyword that does not fit this axis is not consumed, so the caller can still try it on
        // the other axis.
        if (p >= 0) consume();
        return p;
    }
    if (isNumberToken(t) || t.type == CSSTokenType::Percentage) return consume().value;
    return -1;
}

// Returns -1 when the next token is not a gradient function, with nothing consumed, so the caller
// can try another reading. 0 means the function was entered but gave no colour stop, and 1 that
// its declaration has been added.
int CSSParser::parseGradientFunction() {
    const CSSToken& t = peek();
    if (t.type != CSSTokenType::Function) return -1;
    std::string_view n = t.view();
    const bool repeating = n.size() > 10 && equalsLower(n.substr(0, 10), "repeating-");
    if (repeating) n = n.substr(10);
    const bool linear = equalsLower(n, "linear-gradient"), radial = equalsLower(n, "radial-gradient");
    const bool conic = equalsLower(n, "conic-gradient");
    if (!linear && !radial && !conic) return -1;
    consume();
    const bool ok = linear   ? parseLinearGradient(repeating)
                    : radial ? parseRadialGradient(repeating)
                             : parseConicGradient(repeating);
    return ok ? 1 : 0;
}

bool CSSParser::parseTextShadow() {
    if (peekIdent("none")) {
        consume();
        addDeclaration(kPropTextShadow, StyleValue::integer(kNoId));
        return finishDeclaration();
    }
    std::vector<ShadowValue> shadows;
    while (!atValueEnd()) {
        float lengths[3] = {0, 0, 0};
        int count = 0;
        ShadowValue s;
        auto length = [&](float v) {
            // The lengths are the two offsets and the blur, in order of appearance; a fourth or
            // later one is ignored.
            if (count < 3) lengths[count++] = v;
        };
        while (!atValueEnd() && !peekIs(CSSTokenType::Comma)) {
            const CSSTokenType t = peek().type;
            if (t == CSSTokenType::Number || t == CSSTokenType::Dimension) {
                const StyleValue v = parseComponentValue();
                // A value that is not numeric still counts as a length of 0, so the lengths after
                // it keep their places.
                length(v.isNumeric() ? v.numeric() : 0.0f);
            } else if (t == CSSTokenType::Ident || t == CSSTokenType::Hash || t == CSSTokenType::AtKeyword ||
                       t == CSSTokenType::Function) {
                const StyleValue read = parseComponentValue();
                const StyleValue v = resolveVariable(read);
                if (v.type == kValueColor) {
                    s.color = v.payload;
                } else if (v.isNumeric()) {
                    length(v.numeric());
                } else if (v.type == kValueCalc) {
                    reportError("calc() is not supported in a text-shadow length");
                    // The zero holds the place of the calc() length. Without it a following blur
                    // would be read as an offset.
                    length(0);
                } else if ((read.type == kValueVarRef && v.type == kValueNone) || v.needsVariable()) {
                    // A variable that gives no value voids the whole declaration, including
                    // shadows already read: the property becomes unset.
                    skipValue();
                    addDeclaration(kPropTextShadow, keyword(kKeywordUnset));
                    return finishDeclaration();
                }
            } else {
                consume();
            }
        }
        // A shadow needs both offsets, so an item with fewer than two lengths is dropped. "1px 2px
        // red" passes with a blur of 0. The fourth length stays 0, as the syntax read here has
        // none.
        if (count >= 2) {
            const float four[4] = {lengths[0], lengths[1], lengths[2], 0};
            shadows.push_back(roundedShadow(four, s.color, 0));
        }
        if (!peekIs(CSSTokenType::Comma)) break;
        consume();
    }
    addDeclaration(kPropTextShadow, StyleValue::integer(sheet->addShadows(shadows)));
    return finishDeclaration();
}

bool CSSParser::parseBackgroundShorthand() {
    static constexpr uint8_t kIds[11] = {40, 41, 42, 65, 66, 43, 44, 45, 46, 49, 47};
    if (isInherit()) {
        for (uint8_t id : kIds) addDeclaration(id, StyleValue::inherit());
        return finishDeclaration();
    }
    StyleValue color = StyleValue::color(0), image = keyword(kKeywordNone), repeat = keyword(23), x, y;
    bool hasX = false, hasY = false, gradient = false;
    for (int n = 0; n < 6 && !atValueEnd(); ++n) {
        // A parsed gradient has already added its own declaration; the flag keeps the reset after
        // the loop from overriding it with "none".
        if (const int g = parseGradientFunction(); g >= 0) {
            if (g == 0) break;
            gradient = true;
            continue;
        }
        if (peekIs(CSSTokenType::Ident)) {
            const std::string_view w = peek().view();
            const bool side = equalsLower(w, "left") || equalsLower(w, "right") || equalsLower(w, "top") ||
                              equalsLower(w, "bottom") || equalsLower(w, "center");
            if (side) {
                consume();
                // Side words name their axis, so "top left" and "left top" agree. "center" takes x
                // unless x is already set, then y. In "center left" the later "left" replaces the
                // x that "center" had set, and y falls back to 50%.
                if (equalsLower(w, "left") || equalsLower(w, "right"))
                    x = positionKeywordValue(w), hasX = true;
                else if (equalsLower(w, "top") || equalsLower(w, "bottom"))
                    y = positionKeywordValue(w), hasY = true;
                else if (hasX)
                    y = StyleValue::number(50, kUnitPercent), hasY = true;
                else
                    x = StyleValue::number(50, kUnitPercent), hasX = true;
                continue;
            }
        }
        const int32_t before = consumedTokens;
        const StyleValue read = parseComponentValue();
        StyleValue v = resolveVariable(read);
        // An unresolved variable could stand for any component, so all eleven longhands become
        // unset, and what was read so far is not used.
        if (v.type == kValueNone && (read.type == kValueVarRef || v.needsVariable())) {
            skipValue();
            for (uint8_t id : kIds) addDeclaration(id, keyword(kKeywordUnset));
            return finishDeclaration();
        }
        // A component that read tokens and gave nothing spoils the declaration.
        if (v.type == kValueNone && consumedTokens != before) return abandonDeclaration(), false;
        if (v.type == kValueColor) {
            color = v;
        } else if (v.type == kValueIdent) {
            image = v;
        } else if (v.type == kValueKeyword) {
            if (v.payload == kKeywordNone) image = v;
            if (v.payload >= 22 && v.payload <= 26) repeat = v;
        } else if (v.isNumeric()) {
            // A bare number counts as pixels. The first length goes to x and the next to y, but
            // when x is already set by a side word, the first length goes to y.
            if (v.unit == kUnitNone) v.unit = kUnitPx;
            (hasX ? y : x) = v;
            (hasX ? hasY : hasX) = true;
        } else if (v.type == kValueNone) {
            // Nothing was consumed here, so another round would meet the same token.
            break;
        }
    }
    const StyleValue center = StyleValue::number(50, kUnitPercent);
    addDeclaration(40, color);
    addDeclaration(41, image);
    addDeclaration(42, repeat);
    // With one axis given the other is centred: "10px" alone means 10px and 50%. With neither,
    // both are 0.
    addDeclaration(65, hasX || hasY ? (hasX ? x : center) : StyleValue::number(0, kUnitPx));
    addDeclaration(66, hasX || hasY ? (hasY ? y : center) : StyleValue::number(0, kUnitPx));
    if (!gradient) addDeclaration(kPropGradient, keyword(kKeywordNone));
    // These are not taken from the text but still declared, so the shorthand also replaces what
    // earlier declarations set for them.
    addDeclaration(kPropExtraLayers, StyleValue::integer(0xFFFF));
    addDeclaration(43, keyword(kKeywordAuto));
    addDeclaration(44, keyword(kKeywordAuto));
    addDeclaration(45, keyword(29));
    addDeclaration(46, keyword(45));
    return finishDeclaration();
}

bool CSSParser::parseBackgroundImage() {
    if (const int g = parseGradientFunction(); g >= 0) {
        // The gradient itself is already declared. Image and extra layers are reset beside it, so
        // none from an earlier rule remains.
        if (g == 1) {
            addDeclaration(kPropImage, keyword(kKeywordNone));
            addDeclaration(kPropExtraLayers, StyleValue::integer(0xFFFF));
        }
        return finishDeclaration();
    }
    if (!peekIs(CSSTokenType::Url)) return parseSingleValue(kPropImage);
    StyleValue image;
    bool any = false;
    std::vector<BackgroundLayer> layers;
    while (!atValueEnd()) {
        if (!peekIs(CSSTokenType::Url)) {
            // Tokens between the URLs, commas included, are skipped, so each further URL counts as
            // a new layer.
            consume();
            continue;
        }
        const StyleValue v = parseComponentValue();
        if (v.type != kValueIdent) continue;
        // The first URL becomes the image itself and later ones the extra layers, up to
        // kMaxExtraLayers; further ones are read and dropped.
        if (!any)
            image = v, any = true;
        else if (layers.size() < kMaxExtraLayers)
            layers.push_back({v.payload, 0});
    }
    if (any) {
        addDeclaration(kPropImage, image);
        // The image replaces a gradient from an earlier declaration, as a gradient replaces the
        // image above.
        addDeclaration(kPropGradient, keyword(kKeywordNone));
    }
    addDeclaration(kPropExtraLayers, StyleValue::integer(sheet->addBackgroundLayers(layers)));
    return finishDeclaration();
}

bool CSSParser::parsePositionLonghand(uint8_t property) {
    const bool horizontal = property == 65;
    StyleValue v;
    if (peekIs(CSSTokenType::Ident) && positionKeywordPercent(peek().view(), horizontal) >= 0) {
        // Keywords are stored as percentages. One that belongs to the other axis gives a negative
        // percentage and falls through to the general parser below.
        v = StyleValue::number(positionKeywordPercent(consume().view(), horizontal), kUnitPercent);
    } else {
        v = parseComponentValue();
        if (v.needsVariable()) {
            skipValue();
            addDeclaration(property, keyword(kKeywordUnset));
            return finishDeclaration();
        }
        const bool keywordOk =
            v.type == kValueKeyword && (v.payload == kKeywordInitial || v.payload == kKeywordUnset);
        // Variable references and calc() pass this check and are stored as they are, without being
        // resolved here. Other values, such as a colour, end in recover and add no declaration.
        if (!v.isNumeric() && v.type != kValueInherit && v.type != kValueVarRef && v.type != kValueCalc &&
            !keywordOk) {
            recover("background-position expects a length, percentage or keyword");
            return false;
        }
        if (v.isNumeric() && v.unit == kUnitNone) v.unit = kUnitPx;
    }
    addDeclaration(property, v);
    return finishDeclaration();
}

bool CSSParser::parseBlendMode() {
    static constexpr std::string_view kModes[16] = {"normal",     "multiply",   "screen",      "overlay",
                                                    "darken",     "lighten",    "color-dodge", "color-burn",
                                                    "hard-light", "soft-light", "difference",  "exclusion",
                                                    "hue",        "saturation", "color",       "luminosity"};
    uint32_t packed = 0;
    int n = 0;
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type != CSSTokenType::Ident) continue;
        uint32_t code = 0;
        for (uint32_t i = 0; i < 16; ++i)
            if (equalsLower(t.view(), kModes[i])) code = i;
        // Each layer takes four bits, the first layer the lowest: "multiply, screen" is 1 | 2 << 4
        // = 33. An unknown word counts as "normal" and still takes its place, so later layers do
        // not shift. The limit of eight also keeps the shift below 32 bits.
        if (n < 8) packed |= code << (4 * n);
        ++n;
    }
    addDeclaration(48, StyleValue::integer(int32_t(packed)));
    return finishDeclaration();
}

bool CSSParser::parseContent() {
    if (peekIs(CSSTokenType::Function) && equalsLower(peek().view(), "attr")) {
        consume();
        uint32_t id = 0;
        // Only the id of the attribute name is stored, under its own property; 0 means no name was
        // given. Further arguments are skipped up to the closing parenthesis.
        if (peekIs(CSSTokenType::Ident)) id = QVID(consume().view()).value;
        skipToCloseParen();
        addDeclaration(73, StyleValue::integer(int32_t(id)));
        return finishDeclaration();
    }
    if (peekIs(CSSTokenType::String)) {
        const uint32_t cp = contentCodePoint(consume().view());
        // Just the first character of the string is kept. A code point of 0 becomes 1, because 0
        // is what the code below stores for content that is switched off.
        addDeclaration(72, StyleValue::integer(int32_t(cp ? cp : 1)));
        return finishDeclaration();
    }
    const StyleValue v = parseComponentValue();
    const bool off =
        v.type == kValueNone || v.type == kValueInherit ||
        (v.type == kValueKeyword && (v.payload == kKeywordNone || v.payload == 8 || v.payload == 14 ||
                                     v.payload == kKeywordInitial || v.payload == kKeywordUnset));
    // Other content, such as a function this parser does not turn into text, is recorded merely as
    // present with 1.
    addDeclaration(72, StyleValue::integer(off ? 0 : 1));
    return finishDeclaration();
}

} // namespace qv::css
