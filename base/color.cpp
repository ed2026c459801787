#include "base/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/string_builder.h"

namespace jx {

namespace {

constexpr float kByteToFloat = 1.0f / 255.0f;

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint8_t floatToByte(float v) {
    return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Formats the hex text into buf (at least 10 bytes); returns its length.
int hexText(Color c, char* buf) {
    if (c.a == 255) return std::snprintf(buf, 10, "#%02X%02X%02X", c.r, c.g, c.b);
    return std::snprintf(buf, 10, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
}

} // namespace

void Color::toHexString(ImmutableString& target) const {
    char buf[10];
    int n = hexText(*this, buf);
    target.assign(StringView(buf, static_cast<size_t>(n)));
}

ImmutableString Color::toHexString() const {
    ImmutableString s;
    toHexString(s);
    return s;
}

void Color::formatHex(StringBuilder& out) const {
    char buf[10];
    int n = hexText(*this, buf);
    out.append(buf, static_cast<size_t>(n));
}

bool Color::tryParseHex(StringView text, Color& out) {
    out = Color();
    const size_t n = text.length();
    if (n != 9 && n != 7 && n != 5 && n != 4) return false;
    if (text[0] != '#') return false;
    int digits[8];
    for (size_t i = 1; i < n; ++i) {
        digits[i - 1] = hexDigit(text[i]);
        if (digits[i - 1] < 0) return false;
    }
    uint8_t v[4] = {0, 0, 0, 255};
    if (n == 9 || n == 7) {
        for (size_t k = 0; k < (n - 1) / 2; ++k)
            v[k] = static_cast<uint8_t>(digits[2 * k] * 16 + digits[2 * k + 1]);
    } else {
        for (size_t k = 0; k < n - 1; ++k) v[k] = static_cast<uint8_t>(digits[k] * 17);
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}

Color Color::parseHex(StringView text) {
    Color c;
    tryParseHex(text, c);
    return c;
}

void Color::toFloats(ColorF& out) const {
    out.r = r * kByteToFloat;
    out.g = g * kByteToFloat;
    out.b = b * kByteToFloat;
    out.a = a * kByteToFloat;
}

ColorF Color::toFloats() const {
    ColorF f;
    toFloats(f);
    return f;
}

Color Color::fromFloats(float red, float green, float blue, float alpha) {
    return Color(floatToByte(red), floatToByte(green), floatToByte(blue), floatToByte(alpha));
}

Color Color::withAlpha(float alpha) const {
    long v = std::lround(static_cast<double>(alpha) * 255.0);
    Color c = *this;
    c.a = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
    return c;
}

Color Color::multiplyAlpha(float factor) const {
    Color c = *this;
    c.a = static_cast<uint8_t>(clamp01(a * kByteToFloat * factor) * 255.0f + 0.5f);
    return c;
}

Color Color::adjustLightness(float amount) const {
    HueColor hsl = colorToHsl(*this);
    hsl.l = clamp01(hsl.l + amount);
    return hslToColor(hsl);
}

Color Color::blend(Color base, float factor) const {
    const float alpha = a * kByteToFloat * factor;
    const float baseAlpha = base.a * kByteToFloat;
    const float outAlpha = alpha + baseAlpha * (1.0f - alpha);
    if (!(outAlpha > 0.0f)) return base;
    auto channel = [&](uint8_t top, uint8_t bottom) {
        return (top * kByteToFloat * alpha + bottom * kByteToFloat * baseAlpha * (1.0f - alpha)) / outAlpha;
    };
    return fromFloats(channel(r, base.r), channel(g, base.g), channel(b, base.b), outAlpha);
}

namespace {

const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            double v = i / 255.0;
            t[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

} // namespace

float Color::luminance() const {
    const auto& t = linearTable();
    return 0.2126f * t[r] + 0.7152f * t[g] + 0.0722f * t[b];
}

Color Color::pickContrasting(Color ca, Color cb) const {
    auto ratio = [](float x, float y) {
        float hi = std::max(x, y), lo = std::min(x, y);
        return (hi + 0.05f) / (lo + 0.05f);
    };
    const float own = luminance();
    return ratio(own, ca.luminance()) > ratio(own, cb.luminance()) ? ca : cb;
}

HueColor colorToHsl(Color c) {
    const float r = c.r * kByteToFloat, g = c.g * kByteToFloat, b = c.b * kByteToFloat;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HueColor out(0.0f, 0.0f, (mx + mn) * 0.5f, c.a * kByteToFloat);
    if (mx == mn) return out;
    const float d = mx - mn;
    float s = out.l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    out.s = s > 1.0f ? 1.0f : s;
    float h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
    out.h = h;
    return out;
}

namespace {

float hslChannel(float p, float q, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

} // namespace

Color hslToRgbComponents(float h, float s, float l, float a) {
    if (s == 0.0f) return Color::fromFloats(l, l, l, a);
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    return Color::fromFloats(clamp01(hslChannel(p, q, h + 1.0f / 3.0f)), clamp01(hslChannel(p, q, h)),
                             clamp01(hslChannel(p, q, h - 1.0f / 3.0f)), a);
}

Color hslToColor(const HueColor& hsl) {
    return hslToRgbComponents(hsl.h, hsl.s, hsl.l, hsl.a);
}

HueColor colorToHsv(Color c) {
    float r = c.r * kByteToFloat, g = c.g * kByteToFloat, b = c.b * kByteToFloat;
    float k = 0.0f;
    if (g < b) {
        std::swap(g, b);
        k = -1.0f;
    }
    if (r < g) {
        std::swap(r, g);
        k = -1.0f / 3.0f - k;
    }
    const float chroma = r - std::min(g, b);
    HueColor out;
    out.h = std::fabs(k + (g - b) / (6.0f * chroma + 1e-20f));
    out.s = chroma / (r + 1e-20f);
    out.l = r;
    out.a = c.a * kByteToFloat;
    return out;
}

Color hsvToRgb(float h, float s, float v, float a) {
    if (s == 0.0f) return Color::fromFloats(v, v, v, a);
    h = h - std::floor(h);
    const int i = static_cast<int>(6.0f * h);
    const float f = 6.0f * h - static_cast<float>(i);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return Color::fromFloats(v, t, p, a);
    case 1:
        return Color::fromFloats(q, v, p, a);
    case 2:
        return Color::fromFloats(p, v, t, a);
    case 3:
        return Color::fromFloats(p, q, v, a);
    case 4:
        return Color::fromFloats(t, p, v, a);
    default:
        return Color::fromFloats(v, p, q, a);
    }
}

Color colorFromHsv(const HueColor& hsv) {
    return hsvToRgb(hsv.h, hsv.s, hsv.l, hsv.a);
}

CmykColor colorToCmyk(Color c) {
    const float r = c.r * kByteToFloat, g = c.g * kByteToFloat, b = c.b * kByteToFloat;
    const float mx = std::max({r, g, b});
    CmykColor out;
    out.a = c.a * kByteToFloat;
    out.k = 1.0f - mx;
    if (mx > 1.013279e-6f) {
        out.c = (1.0f - r - out.k) / mx;
        out.m = (1.0f - g - out.k) / mx;
        out.y = (1.0f - b - out.k) / mx;
    } else {
        out.k = 1.0f;
    }
    return out;
}

Color cmykToColor(const CmykColor& cmyk) {
    const float w = 1.0f - cmyk.k;
    return Color::fromFloats(w * (1.0f - cmyk.c), w * (1.0f - cmyk.m), w * (1.0f - cmyk.y), cmyk.a);
}

Color mixColors(Color a, Color b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    auto toByte = [](double v) {
        if (v > 254.5) return uint8_t(255);
        if (!(v > 0.0)) return uint8_t(0);
        return static_cast<uint8_t>(v + 0.5);
    };
    const double aa = a.a / 255.0, ba = b.a / 255.0;
    const double alpha = lerp(aa, ba);
    Color out(0, 0, 0, 0);
    if (alpha > 1e-6) {
        out.r = toByte(lerp(a.r * aa, b.r * ba) / alpha);
        out.g = toByte(lerp(a.g * aa, b.g * ba) / alpha);
        out.b = toByte(lerp(a.b * aa, b.b * ba) / alpha);
    }
    out.a = toByte(alpha * 255.0);
    return out;
}

} // namespace jx
