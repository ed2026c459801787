/*
 * Checks 8-bit RGBA colours: packing, hex text, conversion to and from floats, HSL, HSV and CMYK,
 * and the mixing of two colours. The expected bytes pin rounding to nearest, so half of full scale
 * is 128 and not 127. Alpha, channels and lightness beyond their range clamp, while hue wraps. The
 * colour models are tested largely as round trips, which must give back the very same bytes.
 */
#include "base/color.h"

#include <gtest/gtest.h>

#include "base/string_builder.h"

using jx::Color;

namespace {

TEST(Color, PackedLayout) {
    // Red is the lowest byte and alpha the highest, so the four arguments read back to front in
    // the packed number.
    Color c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.packed(), 0x44332211u);
    EXPECT_EQ(Color::fromPacked(0x44332211u), c);
}

TEST(Color, ParseHex) {
    // Short forms double each digit: #1a2 gives 0x11, 0xAA, 0x22, and the last digit of #F0a8
    // gives alpha 0x88. Without alpha digits the colour is opaque.
    struct Case {
        const char* text;
        bool ok;
        Color color;
    } cases[] = {
        {"#fff", true, Color(255, 255, 255, 255)},
        {"#0000", true, Color(0, 0, 0, 0)},
        {"#1a2", true, Color(0x11, 0xAA, 0x22, 255)},
        {"#F0a8", true, Color(0xFF, 0x00, 0xAA, 0x88)},
        {"#00000080", true, Color(0, 0, 0, 128)},
        {"#12AbEf", true, Color(0x12, 0xAB, 0xEF, 255)},
        {"#0000008", false, Color()}, // one digit missing
        {"#12345", false, Color()},
        {"123456", false, Color()},
        {"", false, Color()},
        {"#12345g", false, Color()},
        {"# 1 2 3", false, Color()}, // scanf would skip the spaces
        {"#-1-1-1", false, Color()}, // or take a sign
        {"#0x1234", false, Color()}, // or a base prefix
        {"#12 456", false, Color()},
    };
    for (const auto& c : cases) {
        // Starts as a colour that no case expects, so the failing cases prove that tryParseHex
        // resets its output to the default colour instead of leaving it alone.
        Color out(1, 2, 3, 4);
        EXPECT_EQ(Color::tryParseHex(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
        EXPECT_EQ(Color::parseHex(c.text), c.color) << c.text;
    }
}

TEST(Color, HexTextRoundTrips) {
    // Alpha is written only when it is not 255. The packed values below cover both lengths:
    // 0xFF0A0B0C gives six digits, 0x80402010 gives eight.
    EXPECT_EQ(Color(255, 0, 0).toHexString(), "#FF0000");
    EXPECT_EQ(Color(255, 0, 0, 128).toHexString(), "#FF000080");
    jx::StringBuilder b("c=");
    Color(0xAB, 0xCD, 0xEF, 0x01).formatHex(b);
    EXPECT_EQ(b.view(), "c=#ABCDEF01");
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0x80402010u, 0xFF0A0B0Cu}) {
        Color c = Color::fromPacked(v);
        EXPECT_EQ(Color::parseHex(c.toHexString()), c) << v;
    }
}

TEST(Color, AlphaAndFloats) {
    Color c(10, 20, 30, 200);
    EXPECT_EQ(c.withAlpha(1.5f).a, 255);
    EXPECT_EQ(c.withAlpha(-0.2f).a, 0);
    // 127.5 rounds up to 128. withAlpha replaces the old 200, whereas multiplyAlpha scales what is
    // there: 100 times 4 would be 400 and stops at 255.
    EXPECT_EQ(c.withAlpha(0.5f).a, 128);
    EXPECT_EQ(c.withAlpha(0.5f).r, 10);
    EXPECT_EQ(Color(0, 0, 0, 255).multiplyAlpha(0.5f).a, 128);
    EXPECT_EQ(Color(0, 0, 0, 100).multiplyAlpha(4.0f).a, 255);
    EXPECT_EQ(Color(0, 0, 0, 100).multiplyAlpha(-1.0f).a, 0);
    EXPECT_EQ(Color::fromFloats(-1.0f, 2.0f, 0.5f, 1.0f), Color(0, 255, 128, 255));
    for (int v = 0; v < 256; ++v) {
        Color g(static_cast<uint8_t>(v), 0, 0, 255);
        jx::ColorF f = g.toFloats();
        ASSERT_EQ(Color::fromFloats(f.r, f.g, f.b, f.a), g);
    }
}

TEST(Color, HslAndHsv) {
    jx::HueColor blue = jx::colorToHsl(Color(0, 0, 255));
    // Hue is a fraction of a full turn: blue, at 240 degrees, is 2/3.
    EXPECT_NEAR(blue.h, 2.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(blue.s, 1.0f);
    EXPECT_FLOAT_EQ(blue.l, 0.5f);
    EXPECT_FLOAT_EQ(blue.a, 1.0f);
    EXPECT_EQ(jx::hslToColor(blue), Color(0, 0, 255));
    jx::HueColor grey = jx::colorToHsl(Color(128, 128, 128, 7));
    // Equal channels have no spread to derive a hue from, so hue and saturation must be exact
    // zeros.
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);

    // Both models round-trip every colour of a coarse grid.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                Color c(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
                ASSERT_EQ(jx::hslToColor(jx::colorToHsl(c)), c) << r << "," << g << "," << b;
                ASSERT_EQ(jx::colorFromHsv(jx::colorToHsv(c)), c) << r << "," << g << "," << b;
            }
    jx::HueColor red = jx::colorToHsv(Color(255, 0, 0));
    EXPECT_NEAR(red.h, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    // For HSV the field l carries the value, the largest channel: 1 for pure red, whose HSL
    // lightness would be 0.5.
    EXPECT_FLOAT_EQ(red.l, 1.0f);
    EXPECT_EQ(jx::hsvToRgb(1.0f / 3.0f, 1.0f, 1.0f, 1.0f), Color(0, 255, 0));
    EXPECT_EQ(jx::hsvToRgb(1.5f, 0.0f, 0.5f, 1.0f), Color(128, 128, 128));
    EXPECT_EQ(jx::hsvToRgb(-0.5f, 1.0f, 1.0f, 1.0f), Color(0, 255, 255)); // hue wraps

    // Blue has lightness 0.5. Raised to 0.75, its channels span 0.5 to 1, hence 128 and 255;
    // lowered to 0.25, they span 0 to 0.5, hence 0 and 128. Adding 5 clamps at 1, which is white.
    EXPECT_EQ(Color(0, 0, 255).adjustLightness(0.25f), Color(128, 128, 255));
    EXPECT_EQ(Color(0, 0, 255).darken(0.25f), Color(0, 0, 128));
    EXPECT_EQ(Color(0, 0, 255).adjustLightness(5.0f), Color(255, 255, 255));
}

TEST(Color, Cmyk) {
    // With k = 1 there is no 1 - k left to divide by, so the other three inks must come out as
    // plain zeros.
    jx::CmykColor black = jx::colorToCmyk(Color(0, 0, 0));
    EXPECT_EQ(black.c, 0.0f);
    EXPECT_EQ(black.m, 0.0f);
    EXPECT_EQ(black.y, 0.0f);
    EXPECT_EQ(black.k, 1.0f);
    jx::CmykColor orange = jx::colorToCmyk(Color(255, 128, 0, 64));
    EXPECT_NEAR(orange.c, 0.0f, 1e-6);
    EXPECT_NEAR(orange.m, 127.0f / 255.0f, 1e-6);
    EXPECT_NEAR(orange.y, 1.0f, 1e-6);
    EXPECT_NEAR(orange.k, 0.0f, 1e-6);
    EXPECT_EQ(jx::cmykToColor(orange), Color(255, 128, 0, 64));
    EXPECT_EQ(jx::cmykToColor(black), Color(0, 0, 0));
}

TEST(Color, BlendMixAndContrast) {
    // Opaque over anything is itself; a zero factor leaves the base.
    Color base(0, 0, 255, 255);
    EXPECT_EQ(Color(255, 0, 0).blend(base, 1.0f), Color(255, 0, 0));
    EXPECT_EQ(Color(255, 0, 0).blend(base, 0.0f), base);
    EXPECT_EQ(Color(255, 0, 0).blend(base, 0.5f), Color(128, 0, 128, 255));
    // Nothing over nothing stays the base exactly.
    Color clear(9, 9, 9, 0);
    EXPECT_EQ(Color(255, 255, 255, 0).blend(clear, 1.0f), clear);

    // Channels are weighted by alpha: the transparent blue adds no colour, so red stays 255 and
    // only alpha is averaged, 127.5 to 128. Two transparent colours mix to all zeros, unlike
    // blend, which keeps its base.
    EXPECT_EQ(jx::mixColors(Color(255, 0, 0, 255), Color(0, 0, 255, 0), 0.5), Color(255, 0, 0, 128));
    EXPECT_EQ(jx::mixColors(Color(255, 0, 0), Color(0, 0, 255), 0.0), Color(255, 0, 0));
    EXPECT_EQ(jx::mixColors(Color(255, 0, 0), Color(0, 0, 255), 1.0), Color(0, 0, 255));
    EXPECT_EQ(jx::mixColors(Color(1, 2, 3, 0), Color(4, 5, 6, 0), 0.5), Color(0, 0, 0, 0));

    const Color white(255, 255, 255), black(0, 0, 0), mid(128, 128, 128);
    EXPECT_FLOAT_EQ(white.luminance(), 1.0f);
    EXPECT_FLOAT_EQ(black.luminance(), 0.0f);
    // Luminance is linear light: 128 / 255 is about 0.502 as stored, but 0.216 once the sRGB curve
    // is undone.
    EXPECT_NEAR(mid.luminance(), 0.21586f, 1e-4);
    EXPECT_EQ(white.pickContrasting(black, mid), black);
    EXPECT_EQ(white.pickContrasting(mid, black), black);
    EXPECT_EQ(white.pickContrasting(black, black), black);
    EXPECT_EQ(black.pickContrasting(white, mid), white);
    EXPECT_EQ(mid.minLuminance(white), mid);
    EXPECT_EQ(mid.maxLuminance(white), white);
}

} // namespace
