// Colour values: hexadecimal colours and the colour functions.
#include <algorithm>
#include <cmath>

#include "base/color.h"
#include "ui/css/css_parser.h"
#include "ui/css/value_helpers.h"

namespace qv::css {

namespace {

constexpr float kPi = 3.14159265358979f;

float hueTurns(float degrees) {
    float h = std::fmod(degrees, 360.0f);
    if (h < 0) h += 360.0f;
    if (h != h) h = 0;
    return h / 360.0f;
}

float clampf(float v, float lo, float hi) {
    return v != v ? lo : std::clamp(v, lo, hi);
}

// The alpha of a plain hsl(), hwb(), oklab(), oklch() or color(): 1, or the
// fourth value (a percentage of 1).
float plainAlpha(int count, const float v[4], const bool pct[4]) {
    if (count < 4) return 1.0f;
    return clampf(pct[3] ? v[3] * 0.01f : v[3], 0, 1);
}

uint32_t packed(jx::Color c) {
    return c.packed();
}

StyleValue needsVariableValue() {
    return StyleValue::none(kValueNeedsVariable);
}

} // namespace

StyleValue CSSParser::parseHexColor(const CSSToken& hash) {
    const std::string_view t = hash.view();
    const size_t n = t.size();
    bool ok = n == 3 || n == 4 || n == 6 || n == 8;
    for (char c : t) ok = ok && hexDigitValue(c) >= 0;
    if (!ok) {
        reportError("invalid hex color");
        return StyleValue::none();
    }
    uint32_t ch[4] = {0, 0, 0, 255};
    if (n <= 4) {
        for (size_t i = 0; i < n; ++i) ch[i] = uint32_t(hexDigitValue(t[i]) * 17);
    } else {
        for (size_t i = 0; i < n / 2; ++i)
            ch[i] = uint32_t(hexDigitValue(t[2 * i]) * 16 + hexDigitValue(t[2 * i + 1]));
    }
    return StyleValue::color(packColor(ch[0], ch[1], ch[2], ch[3]));
}

int CSSParser::readColorArgument(uint32_t& color) {
    const StyleValue read = parseComponentValue();
    const StyleValue v = resolveVariable(read);
    if (v.type == kValueColor) {
        color = v.payload;
        return 0;
    }
    if (read.type == kValueVarRef || v.needsVariable()) return 1;
    reportError("Expected a color argument");
    return 2;
}

int CSSParser::readColorChannels(float values[4], bool percent[4], int maximum, bool& slash) {
    int count = 0;
    while (count < maximum) {
        const CSSToken& t = peek();
        switch (t.type) {
        case CSSTokenType::RightParen:
        case CSSTokenType::Eof:
            return count;
        case CSSTokenType::Number:
            values[count++] = consume().value;
            break;
        case CSSTokenType::Dimension:
            values[count++] = angleToDegrees(consume());
            break;
        case CSSTokenType::Percentage:
            percent[count] = true;
            values[count++] = consume().value;
            break;
        case CSSTokenType::Slash:
            slash = true;
            consume();
            break;
        case CSSTokenType::Function:
            consume();
            skipFunctionArguments();
            break;
        default:
            consume();
            break;
        }
    }
    return count;
}

StyleValue CSSParser::parseRgbFunction() {
    uint32_t origin = 0;
    if (const int relative = readRelativeOrigin(origin); relative != 0) {
        if (relative == 2) return needsVariableValue();
        ChannelTable table{{"r", "g", "b", "alpha"},
                           {float(origin & 0xFF), float((origin >> 8) & 0xFF), float((origin >> 16) & 0xFF),
                            float(origin >> 24) / 255.0f},
                           {255, 255, 255, 1}};
        float rgb[3], alpha = 0;
        if (!readRelativeChannels(table, true, rgb, alpha)) return needsVariableValue();
        return StyleValue::color(packColor(byteFromChannel(rgb[0]), byteFromChannel(rgb[1]),
                                           byteFromChannel(rgb[2]), byteFromFraction(alpha)));
    }
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    uint8_t ch[3];
    for (int i = 0; i < 3; ++i) ch[i] = byteFromChannel(pct[i] ? v[i] * 2.55f : v[i]);
    uint8_t a = 255;
    if (count == 4) {
        if (pct[3])
            a = byteFromFraction(v[3] * 0.01f);
        else if (v[3] > 1 && !slash)
            a = byteFromChannel(v[3]);
        else
            a = byteFromFraction(v[3]);
    }
    return StyleValue::color(packColor(ch[0], ch[1], ch[2], a));
}

StyleValue CSSParser::parseHslFunction() {
    uint32_t origin = 0;
    if (const int relative = readRelativeOrigin(origin); relative != 0) {
        if (relative == 2) return needsVariableValue();
        const jx::HueColor hsl = jx::colorToHsl(jx::Color::fromPacked(origin));
        ChannelTable table{
            {"h", "s", "l", "alpha"}, {hsl.h * 360.0f, hsl.s * 100.0f, hsl.l * 100.0f, hsl.a}, {}};
        float c[3], alpha = 0;
        if (!readRelativeChannels(table, false, c, alpha)) return needsVariableValue();
        return StyleValue::color(
            packed(jx::hslToRgbComponents(hueTurns(c[0]), c[1] * 0.01f, c[2] * 0.01f, clampf(alpha, 0, 1))));
    }
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    return StyleValue::color(
        packed(jx::hslToRgbComponents(hueTurns(v[0]), clampf(v[1], 0, 100) * 0.01f,
                                      clampf(v[2], 0, 100) * 0.01f, plainAlpha(count, v, pct))));
}

StyleValue CSSParser::parseHwbFunction() {
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    float w = clampf(v[1], 0, 100), b = clampf(v[2], 0, 100);
    if ((w + b) * 0.01f > 1) {
        const float sum = w + b;
        w /= sum, b /= sum;
    } else {
        w *= 0.01f, b *= 0.01f;
    }
    const jx::Color hue = jx::hslToRgbComponents(hueTurns(v[0]), 1.0f, 0.5f, 1.0f);
    auto channel = [&](uint8_t c) {
        return byteFromFraction(clampf((1 - w - b) * float(c) / 255.0f + w, 0, 1));
    };
    return StyleValue::color(packColor(channel(hue.r), channel(hue.g), channel(hue.b),
                                       byteFromFraction(plainAlpha(count, v, pct))));
}

StyleValue CSSParser::parseOklabFunction() {
    uint32_t origin = 0;
    if (const int relative = readRelativeOrigin(origin); relative != 0) {
        if (relative == 2) return needsVariableValue();
        ChannelTable table{
            {"l", "a", "b", "alpha"}, {0, 0, 0, float(origin >> 24) / 255.0f}, {1, 0.4f, 0.4f, 1}};
        srgbToOklab(origin, table.values[0], table.values[1], table.values[2]);
        float c[3], alpha = 0;
        if (!readRelativeChannels(table, true, c, alpha)) return needsVariableValue();
        return oklabToColor(c[0], c[1], c[2], alpha);
    }
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    const float L = pct[0] ? v[0] * 0.01f : v[0];
    const float a = pct[1] ? v[1] * 0.01f * 0.4f : v[1];
    const float b = pct[2] ? v[2] * 0.01f * 0.4f : v[2];
    return oklabToColor(L, a, b, count == 4 ? (pct[3] ? v[3] * 0.01f : v[3]) : 1.0f);
}

StyleValue CSSParser::parseOklchFunction() {
    uint32_t origin = 0;
    if (const int relative = readRelativeOrigin(origin); relative != 0) {
        if (relative == 2) return needsVariableValue();
        float L = 0, a = 0, b = 0;
        srgbToOklab(origin, L, a, b);
        float hue = std::atan2(b, a) * 180.0f / kPi;
        if (hue < 0) hue += 360.0f;
        ChannelTable table{{"l", "c", "h", "alpha"},
                           {L, std::sqrt(a * a + b * b), hue, float(origin >> 24) / 255.0f},
                           {1, 0.4f, 360, 1}};
        float c[3], alpha = 0;
        if (!readRelativeChannels(table, true, c, alpha)) return needsVariableValue();
        return oklabToColor(c[0], c[1] * std::cos(c[2] * kPi / 180.0f), c[1] * std::sin(c[2] * kPi / 180.0f),
                            alpha);
    }
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    const float L = pct[0] ? v[0] * 0.01f : v[0];
    const float C = pct[1] ? v[1] * 0.01f * 0.4f : v[1];
    const float H = v[2] * kPi / 180.0f;
    return oklabToColor(L, C * std::cos(H), C * std::sin(H),
                        count == 4 ? (pct[3] ? v[3] * 0.01f : v[3]) : 1.0f);
}

StyleValue CSSParser::parseColorFunction() {
    std::string_view space;
    if (peekIs(CSSTokenType::Ident)) space = consume().view();
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    bool slash = false;
    const int count = readColorChannels(v, pct, 4, slash);
    if (peekIs(CSSTokenType::RightParen)) consume();
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = pct[i] ? v[i] * 0.01f : v[i];
    const uint8_t a = byteFromFraction(plainAlpha(count, v, pct));
    if (equalsLower(space, "srgb-linear"))
        return StyleValue::color(
            packColor(linearToSrgbByte(c[0]), linearToSrgbByte(c[1]), linearToSrgbByte(c[2]), a));
    if (equalsLower(space, "display-p3")) {
        float lin[3];
        for (int i = 0; i < 3; ++i) {
            const float x = clampf(c[i], 0, 1);
            lin[i] = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        }
        const float rgb[3] = {1.2249401f * lin[0] - 0.2249404f * lin[1],
                              -0.0420569f * lin[0] + 1.0420572f * lin[1],
                              -0.0196376f * lin[0] - 0.0786361f * lin[1] + 1.0982735f * lin[2]};
        uint8_t out[3];
        for (int i = 0; i < 3; ++i) {
            const float x = clampf(rgb[i], 0, 1);
            out[i] =
                byteFromFraction(x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f);
        }
        return StyleValue::color(packColor(out[0], out[1], out[2], a));
    }
    return StyleValue::color(
        packColor(byteFromFraction(c[0]), byteFromFraction(c[1]), byteFromFraction(c[2]), a));
}

StyleValue CSSParser::parseColorMix() {
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++colorMixDepth};
    if (colorMixDepth > kMaxColorMixDepth) {
        reportError("color-mix() nesting too deep");
        skipToCloseParen();
        return StyleValue::color(0);
    }
    while (!peekIs(CSSTokenType::Comma) && !peekIs(CSSTokenType::RightParen) && !peekIs(CSSTokenType::Eof))
        consume();
    optionalComma();
    StyleValue colors[2];
    float p[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        colors[i] = parseComponentValue();
        if (peekIs(CSSTokenType::Percentage)) p[i] = consume().value * 0.01f;
        if (i == 0) optionalComma();
    }
    skipToCloseParen();
    float w1, w2;
    if (p[1] >= 0) {
        w2 = p[1];
        w1 = p[0] >= 0 ? p[0] : 1 - p[1];
    } else if (p[0] >= 0) {
        w1 = p[0], w2 = 1 - p[0];
    } else {
        w1 = w2 = 0.5f;
    }
    w1 = std::max(w1, 0.0f), w2 = std::max(w2, 0.0f);
    const float s = w1 + w2;
    float m = 1;
    if (s > 0) {
        w1 /= s, w2 /= s;
        if (s < 1) m = s;
    }
    StyleValue resolved[2];
    bool variableFailed = false;
    for (int i = 0; i < 2; ++i) {
        resolved[i] = resolveVariable(colors[i]);
        if (resolved[i].type != kValueColor &&
            (colors[i].type == kValueVarRef || resolved[i].needsVariable()))
            variableFailed = true;
    }
    if (resolved[0].type != kValueColor || resolved[1].type != kValueColor)
        return variableFailed ? needsVariableValue() : StyleValue::none();
    const uint32_t c1 = resolved[0].payload, c2 = resolved[1].payload;
    const float a1 = float(c1 >> 24), a2 = float(c2 >> 24);
    const float a = w1 * a1 / 255.0f + w2 * a2 / 255.0f;
    uint8_t out[3] = {0, 0, 0};
    if (a > 0.0001f)
        for (int i = 0; i < 3; ++i) {
            const float x1 = float((c1 >> (8 * i)) & 0xFF), x2 = float((c2 >> (8 * i)) & 0xFF);
            out[i] = byteFromFraction(clampf((w1 * x1 * a1 + w2 * x2 * a2) / 255.0f / 255.0f / a, 0, 1));
        }
    return StyleValue::color(packColor(out[0], out[1], out[2], byteFromFraction(clampf(a * m, 0, 1))));
}

StyleValue CSSParser::parseAlphaFunction() {
    uint32_t color = 0;
    if (const int r = readColorArgument(color); r != 0) {
        skipToCloseParen();
        return r == 1 ? needsVariableValue() : StyleValue::none();
    }
    optionalComma();
    const float factor = readNumberOrPercent(1.0f);
    skipToCloseParen();
    const uint8_t a = byteFromFraction(clampf(float(color >> 24) / 255.0f * factor, 0, 1));
    return StyleValue::color((color & 0x00FFFFFFu) | uint32_t(a) << 24);
}

StyleValue CSSParser::parseMixFunction() {
    uint32_t c[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (const int r = readColorArgument(c[i]); r != 0) {
            skipToCloseParen();
            return r == 1 ? needsVariableValue() : StyleValue::none();
        }
        optionalComma();
    }
    const float w = clampf(readNumberOrPercent(0.5f), 0, 1);
    skipToCloseParen();
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x1 = float((c[0] >> shift) & 0xFF), x2 = float((c[1] >> shift) & 0xFF);
        out |= uint32_t(int(x1 + (x2 - x1) * w + 0.5f)) << shift;
    }
    return StyleValue::color(out);
}

StyleValue CSSParser::parseShadeFunction(float factor, bool readFactor) {
    uint32_t color = 0;
    if (const int r = readColorArgument(color); r != 0) {
        skipToCloseParen();
        return r == 1 ? needsVariableValue() : StyleValue::none();
    }
    if (readFactor) {
        optionalComma();
        factor = readNumberOrPercent(1.0f);
    }
    skipToCloseParen();
    jx::HueColor hsl = jx::colorToHsl(jx::Color::fromPacked(color));
    hsl.s = clampf(hsl.s * factor, 0, 1);
    hsl.l = clampf(hsl.l * factor, 0, 1);
    jx::Color out = jx::hslToColor(hsl);
    out.a = uint8_t(color >> 24);
    return StyleValue::color(out.packed());
}

} // namespace qv::css
