// transform (decomposed into seven channels), transform-origin, filter,
// backdrop-filter and will-change.
#include <cmath>

#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

// Turns the transform, filter and will-change family of properties into declarations with fixed
// ids, so one property in the source can become several. Each parse method reads tokens until
// atValueEnd(), gathers the results in locals, and only then calls addDeclaration() and
// finishDeclaration(). The argument readers take a token only when it fits; whatever a function
// leaves unread is passed over by skipFunctionArguments(), which must run once per function.
// Filter functions and shadows are stored in the sheet as lists, and the declaration carries the
// integer the sheet returns for them.
constexpr uint8_t kPropRotation = 74, kPropTranslateX = 82, kPropTranslateY = 83, kPropScaleX = 84;
constexpr uint8_t kPropScaleY = 85, kPropOriginX = 86, kPropOriginY = 87, kPropSkewX = 88, kPropSkewY = 89;
constexpr uint8_t kPropFilter = 90, kPropFilterFunctions = 91, kPropDropShadow = 92, kPropBackdrop = 93;
constexpr uint8_t kPropWillChange = 94;
// Applies to the filter functions and to the shadows separately. Entries past the limit are still
// parsed, so the cursor stays right, but they are dropped.
constexpr size_t kMaxFilterEntries = 255;

// A Percentage does not count, so the argument readers treat it like a missing argument and leave
// it unread.
bool isNumberToken(const CSSToken& t) {
    return t.type == CSSTokenType::Number || t.type == CSSTokenType::Dimension;
}

} // namespace

// A missing or unsuitable argument gives 0 and consumes nothing, which is how skew(10deg) gets a y
// of 0.
float CSSParser::readAngleArgument() {
    return isNumberToken(peek()) ? angleToDegrees(consume()) : 0.0f;
}

// Returns the bare value and ignores a unit. The fallback is the caller's default for an argument
// that is absent.
float CSSParser::readNumberArgument(float fallback) {
    return isNumberToken(peek()) ? consume().value : fallback;
}

// matrix(a, b, c, d, e, f) into the channels; false when it is singular.
bool CSSParser::readMatrix(StyleValue channels[7]) {
    // Starts as the identity, so arguments that are left out keep its values: matrix(2) is read as
    // 2, 0, 0, 1, 0, 0.
    float m[6] = {1, 0, 0, 1, 0, 0};
    for (float& slot : m) {
        if (isNumberToken(peek())) {
            slot = consume().value;
        } else if (peekIs(CSSTokenType::Minus)) {
            consume();
            if (isNumberToken(peek())) slot = -consume().value;
        }
        optionalComma();
    }
    // Runs before the determinant test, so the cursor is past the arguments on both return paths.
    skipFunctionArguments();
    float a = m[0], b = m[1], c = m[2], d = m[3];
    // matrix(1, 2, 2, 4, 0, 0) gives 1*4 - 2*2 = 0. Such a matrix is refused before any channel is
    // written, so the channels keep what earlier functions put there.
    const float det = a * d - b * c;
    if (det == 0) {
        reportError("matrix() is singular (determinant 0)");
        return false;
    }
    // The first column's length is the x scale, and its direction is the rotation. For matrix(0,
    // 2, -3, 0, 0, 0) sx is 2, (a, b) becomes (0, 1), and the rotation is atan2(1, 0), or 90
    // degrees.
    float sx = std::sqrt(a * a + b * b);
    if (sx != 0) a /= sx, b /= sx;
    // The part of the second column that lies along the first. Taking it away leaves the
    // perpendicular rest, whose length is the y scale. Dividing by sy afterwards makes the shear a
    // ratio: matrix(1, 0, 1, 1, 0, 0) gives shear 1 and sy 1, a skew of 45 degrees.
    float shear = a * c + b * d;
    const float c2 = c - a * shear, d2 = d - b * shear;
    const float sy = std::sqrt(c2 * c2 + d2 * d2);
    if (sy != 0) shear /= sy;
    if (det < 0) sx = -sx, a = -a, b = -b;
    // The factor is 180 divided by pi, since the channels hold degrees while atan2 and atan return
    // radians.
    channels[0] = StyleValue::number(std::atan2(b, a) * 57.295776f);
    channels[1] = StyleValue::number(m[4], kUnitPx);
    channels[2] = StyleValue::number(m[5], kUnitPx);
    channels[3] = StyleValue::number(sx);
    channels[4] = StyleValue::number(sy);
    channels[5] = StyleValue::number(std::atan(shear) * 57.295776f);
    // The whole shear is expressed as skew x, so skew y is cleared, also when an earlier skew()
    // had set it.
    channels[6] = StyleValue::number(0);
    return true;
}

// Functions write into channels and are not multiplied together: a later function replaces the
// channels it names, so translatex(10px) translatex(5px) ends at 5px. All seven channels are
// declared even if untouched, so scale(2) also puts rotation, translation and skew back to their
// defaults.
bool CSSParser::parseTransform() {
    // rotation, translate x, y, scale x, y, skew x, y
    StyleValue ch[7] = {StyleValue::number(0),
                        StyleValue::number(0, kUnitPercent),
                        StyleValue::number(0, kUnitPercent),
                        StyleValue::number(1),
                        StyleValue::number(1),
                        StyleValue::number(0),
                        StyleValue::number(0)};
    if (peekIdent("none")) consume();
    while (!atValueEnd()) {
        if (!peekIs(CSSTokenType::Function)) {
            // parseComponentValue() can return none without taking a token, for example on a stray
            // comma. The count shows whether it moved; without the extra consume() the loop would
            // never end.
            const int32_t before = consumedTokens;
            const StyleValue v = parseComponentValue();
            if (v.type != kValueNone)
                ch[0] = v;
            else if (consumedTokens == before)
                consume();
            continue;
        }
        const CSSToken f = peek();
        // The view points into the source text, so it stays valid after consume() moves on.
        const std::string_view n = f.view();
        const bool known = equalsLower(n, "translate") || equalsLower(n, "translatex") ||
                           equalsLower(n, "translatey") || equalsLower(n, "rotate") ||
                           equalsLower(n, "rotatez") || equalsLower(n, "scale") || equalsLower(n, "scalex") ||
                           equalsLower(n, "scaley") || equalsLower(n, "skew") || equalsLower(n, "skewx") ||
                           equalsLower(n, "skewy") || equalsLower(n, "matrix");
        // Lets functions such as var() or calc() supply the rotation. No progress check is needed
        // here, because parseComponentValue() takes a Function token in every case.
        if (!known) {
            const StyleValue v = parseComponentValue();
            if (v.type != kValueNone) ch[0] = v;
            continue;
        }
        consume();
        if (equalsLower(n, "translate")) {
            // Read as a component value so that percentages, kept units and var() survive, which a
            // bare number would lose.
            ch[1] = parseComponentValue();
            optionalComma();
            // translate(10px) has no second argument, so y becomes 0px.
            ch[2] =
                peekIs(CSSTokenType::RightParen) ? StyleValue::integer(0, kUnitPx) : parseComponentValue();
        } else if (equalsLower(n, "translatex")) {
            ch[1] = parseComponentValue();
        } else if (equalsLower(n, "translatey")) {
            ch[2] = parseComponentValue();
        } else if (equalsLower(n, "rotate") || equalsLower(n, "rotatez")) {
            ch[0] = StyleValue::number(readAngleArgument());
        } else if (equalsLower(n, "scale")) {
            const float x = readNumberArgument(1);
            optionalComma();
            // The x factor is the fallback, so scale(2) scales both axes by 2.
            const float y = readNumberArgument(x);
            ch[3] = StyleValue::number(x), ch[4] = StyleValue::number(y);
        } else if (equalsLower(n, "scalex") || equalsLower(n, "scaley")) {
            ch[equalsLower(n, "scalex") ? 3 : 4] = StyleValue::number(readNumberArgument(1));
        } else if (equalsLower(n, "skew")) {
            const float x = readAngleArgument();
            optionalComma();
            const float y = readAngleArgument();
            ch[5] = StyleValue::number(x), ch[6] = StyleValue::number(y);
        } else if (equalsLower(n, "skewx") || equalsLower(n, "skewy")) {
            ch[equalsLower(n, "skewx") ? 5 : 6] = StyleValue::number(readAngleArgument());
        } else {
            // The result can be ignored, since a singular matrix leaves ch as it was. Skipping
            // arguments again here would read beyond the closing parenthesis.
            readMatrix(ch);
            continue; // readMatrix consumed the arguments
        }
        skipFunctionArguments();
    }
    // Must stay in the order of ch. The ids are not consecutive, so they cannot be computed from
    // the index.
    static constexpr uint8_t kIds[7] = {kPropRotation, kPropTranslateX, kPropTranslateY, kPropScaleX,
                                        kPropScaleY,   kPropSkewX,      kPropSkewY};
    for (int i = 0; i < 7; ++i) addDeclaration(kIds[i], ch[i]);
    return finishDeclaration();
}

bool CSSParser::parseTransformOrigin() {
    if (isInherit()) {
        addDeclaration(kPropOriginX, StyleValue::inherit());
        addDeclaration(kPropOriginY, StyleValue::inherit());
        return finishDeclaration();
    }
    // Position keywords are tried first, because parseComponentValue() does not read them as
    // positions. An identifier that is not one stays unconsumed and is read there instead.
    auto component = [this] {
        if (peekIs(CSSTokenType::Ident)) {
            const StyleValue k = positionKeywordValue(peek().view());
            if (k.type != kValueNone) {
                consume();
                return k;
            }
        }
        return parseComponentValue();
    };
    // Turns away colours, hashed identifiers and other keywords. References and calc() pass
    // because their result is not known yet.
    auto acceptable = [](const StyleValue& v) {
        return v.isNumeric() || v.type == kValueInherit || v.type == kValueVarRef || v.type == kValueCalc ||
               (v.type == kValueKeyword && (v.payload == kKeywordInitial || v.payload == kKeywordUnset));
    };
    const StyleValue x = component();
    // With a single value, y defaults to 50%. Both values are checked before either is declared,
    // so a bad y does not leave an x behind.
    const StyleValue y = atValueEnd() ? StyleValue::number(50, kUnitPercent) : component();
    if (!acceptable(x) || !acceptable(y)) {
        recover("transform-origin expects a length, percentage or keyword");
        return false;
    }
    addDeclaration(kPropOriginX, x);
    addDeclaration(kPropOriginY, y);
    return finishDeclaration();
}

bool CSSParser::parseFilter() {
    float blur = 0;
    std::vector<FilterFunction> functions;
    std::vector<ShadowValue> shadows;
    if (peekIdent("none")) consume();
    static constexpr std::string_view kAmounts[] = {"brightness", "contrast", "grayscale", "invert",
                                                    "opacity",    "saturate", "sepia"};
    while (!atValueEnd()) {
        // Consuming before the type test guarantees progress; tokens outside a function are simply
        // dropped.
        const CSSToken f = consume();
        if (f.type != CSSTokenType::Function) continue;
        const std::string_view n = f.view();
        // The code is the index in kAmounts, so invert gives 3, and greyscale is an alternative
        // spelling of entry 2. Reordering the table would change the stored codes.
        int code = equalsLower(n, "greyscale") ? 2 : -1;
        for (int i = 0; i < 7 && code < 0; ++i)
            if (equalsLower(n, kAmounts[i])) code = i;
        if (equalsLower(n, "blur")) {
            if (isNumberToken(peek())) blur = consume().value;
        } else if (code >= 0) {
            const float amount = readNumberOrPercent(1.0f);
            if (functions.size() < kMaxFilterEntries) functions.push_back({uint8_t(code), amount});
        } else if (equalsLower(n, "hue-rotate")) {
            const float angle = readAngleArgument();
            if (functions.size() < kMaxFilterEntries) functions.push_back({kFilterHueRotate, angle});
        } else if (equalsLower(n, "drop-shadow")) {
            ShadowValue s;
            float lengths[3] = {0, 0, 0};
            int count = 0;
            // Lengths and the colour may come in any order. The first three numbers are kept
            // without regard to their unit, further ones are read and dropped, and Eof ends an
            // unclosed function.
            while (!peekIs(CSSTokenType::RightParen) && !peekIs(CSSTokenType::Eof)) {
                if (isNumberToken(peek())) {
                    const float v = consume().value;
                    if (count < 3) lengths[count++] = v;
                    continue;
                }
                const int32_t before = consumedTokens;
                const StyleValue read = parseComponentValue();
                // The shadow stores a packed colour and has no room for a reference, so a variable
                // has to be resolved now.
                const StyleValue v = resolveVariable(read);
                if (v.type == kValueColor) {
                    s.color = v.payload;
                } else if (v.type == kValueNone && (read.type == kValueVarRef || v.needsVariable())) {
                    skipValue();
                    for (uint8_t id : {kPropFilter, kPropFilterFunctions, kPropDropShadow})
                        addDeclaration(id, StyleValue::keyword(kKeywordUnset));
                    return finishDeclaration();
                } else if (consumedTokens == before) {
                    consume();
                }
            }
            const float four[4] = {lengths[0], lengths[1], lengths[2], 0};
            if (shadows.size() < kMaxFilterEntries) shadows.push_back(roundedShadow(four, s.color, 0));
        }
        skipFunctionArguments();
    }
    // All three are declared even when empty, so none also replaces the blur, functions and
    // shadows of an earlier filter.
    addDeclaration(kPropFilter, StyleValue::number(blur));
    addDeclaration(kPropFilterFunctions, StyleValue::integer(sheet->addFilters(functions)));
    addDeclaration(kPropDropShadow, StyleValue::integer(sheet->addShadows(shadows)));
    return finishDeclaration();
}

// Only blur() has an effect, and the last one wins. Other functions are skipped whole.
bool CSSParser::parseBackdropFilter() {
    float radius = 0;
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type != CSSTokenType::Function) continue;
        if (equalsLower(t.view(), "blur") && isNumberToken(peek())) radius = consume().value;
        skipFunctionArguments();
    }
    // A negative radius becomes 0: blur(-4px) stores 0.
    addDeclaration(kPropBackdrop, StyleValue::number(std::max(radius, 0.0f)));
    return finishDeclaration();
}

// Reduces the list to one flag. A single known name is enough, so "scroll-position, opacity"
// stores 1, while "auto" stores 0.
bool CSSParser::parseWillChange() {
    bool flag = false;
    while (!atValueEnd()) {
        const CSSToken t = consume();
        if (t.type != CSSTokenType::Ident) continue;
        for (std::string_view w : {"opacity", "transform", "filter", "backdrop-filter"})
            flag |= equalsLower(t.view(), w);
    }
    addDeclaration(kPropWillChange, StyleValue::number(flag ? 1.0f : 0.0f));
    return finishDeclaration();
}

} // namespace qv::css
