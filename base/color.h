#pragma once
// Packed 8-bit RGBA colour, its hex text forms, float / HSL / HSV / CMYK
// conversions and the blending, mixing, lightness and contrast operations.
#include <cstdint>

#include "base/immutable_string.h"

namespace jx {

class StringBuilder;

// Four floats 0..1.
struct ColorF {
    float r = 0, g = 0, b = 0, a = 0;
};

// Hue (0..1, one full turn), saturation, lightness or value, alpha.
struct HueColor {
    float h = 0, s = 0, l = 0, a = 0;
    HueColor() = default;
    HueColor(float hue, float saturation, float lightnessOrValue, float alpha)
        : h(hue), s(saturation), l(lightnessOrValue), a(alpha) {}
};

struct CmykColor {
    float c = 0, m = 0, y = 0, k = 0, a = 0;
    CmykColor() = default;
    CmykColor(float cyan, float magenta, float yellow, float black, float alpha)
        : c(cyan), m(magenta), y(yellow), k(black), a(alpha) {}
};

// Red, green, blue, alpha bytes; as one little-endian 32-bit value red is the
// low byte and alpha the high byte (0xAABBGGRR). Alpha 255 is opaque.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color fromPacked(uint32_t v) {
        return Color(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24));
    }
    constexpr uint32_t packed() const {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }

    // "#RRGGBB" when opaque, else "#RRGGBBAA" (upper-case digits).
    void toHexString(ImmutableString& target) const;
    ImmutableString toHexString() const;
    void formatHex(StringBuilder& out) const;

    // "#RRGGBBAA", "#RRGGBB", "#RGBA" or "#RGB" (each short digit times 17),
    // chosen by length; anything else, or any non-hex digit, fails.
    static Color parseHex(StringView text);
    static bool tryParseHex(StringView text, Color& out);

    void toFloats(ColorF& out) const;
    ColorF toFloats() const;
    // Each component clamped to 0..1, times 255, plus 0.5, truncated.
    static Color fromFloats(float red, float green, float blue, float alpha);

    Color withAlpha(float alpha) const;
    Color multiplyAlpha(float factor) const;
    Color adjustLightness(float amount) const;
    Color darken(float amount) const { return adjustLightness(-amount); }
    // This colour, its alpha scaled by factor, composited over base.
    Color blend(Color base, float factor) const;

    // Relative luminance of the linearised channels.
    float luminance() const;
    Color minLuminance(Color other) const { return luminance() < other.luminance() ? *this : other; }
    Color maxLuminance(Color other) const { return luminance() > other.luminance() ? *this : other; }
    // The candidate with the higher contrast ratio against this colour; b on a tie.
    Color pickContrasting(Color a, Color b) const;

    friend constexpr bool operator==(Color x, Color y) { return x.packed() == y.packed(); }
};
static_assert(sizeof(Color) == 4);

HueColor colorToHsl(Color c);
Color hslToColor(const HueColor& hsl);
Color hslToRgbComponents(float h, float s, float l, float a);

HueColor colorToHsv(Color c);
Color colorFromHsv(const HueColor& hsv);
Color hsvToRgb(float h, float s, float v, float a);

CmykColor colorToCmyk(Color c);
Color cmykToColor(const CmykColor& cmyk);

// Interpolation with premultiplied alpha (a transparent end adds no hue).
Color mixColors(Color a, Color b, double t);

} // namespace jx
