/*
 * Feeds colour text through ValueParser and compares the packed 32-bit result, so a wrong channel
 * order, rounding step or clamp shows up as a different number. The table tests build a fresh
 * parser for each row, which ties a diagnostic to the text that caused it. Other tests reuse one
 * parser on purpose, because custom properties and the last message live in its sheet and carry
 * over from one call to the next. The nesting tests read the parser's depth counters after a
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/color.h"
#include "base/text_id.h"
#include "css_test_support.h"

using namespace qv::css;
using qv::css::testing::ValueParser;

namespace {

// Red sits in the low byte and alpha in the high one, so rgba(255, 0, 0, 128) is 0x800000FF.
// Arguments are not masked; a value above 255 would spill into the next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}
uint32_t channel(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}

} // namespace

TEST(ColorValues, Hexadecimal) {
    ValueParser vp;
    EXPECT_EQ(vp.color("#fff"), 0xFFFFFFFFu);
    // Short forms double each digit: f, 0, 0, 8 become ff, 00, 00, 88, and alpha lands in the top
    // byte.
    EXPECT_EQ(vp.color("#f008"), 0x880000FFu);
    EXPECT_EQ(vp.color("#12345678"), 0x78563412u);
    EXPECT_TRUE(vp.sheet.diagnostics.empty());
    // A new parser for each bad string keeps the second message check from passing on the first
    // one's message.
    for (const char* bad : {"#12345", "#ggg"}) {
        ValueParser e;
        EXPECT_EQ(e.value(bad), StyleValue::none()) << bad;
        EXPECT_EQ(e.lastMessage(), "invalid hex color") << bad;
    }
}

TEST(ColorValues, Functions) {
    // Halves round up: 50% alpha is 127.5 and packs as 128. The comma form takes 128 as a byte
    // alpha, while after a slash it is clamped to 1 and gives 255. Whiteness and blackness of 60%
    // each add up to 120%, so they are scaled to 60/120, a mid grey. Mix weights of 20% and 20%
    // become equal halves, and their 40% sum becomes the alpha, 102. With red at 25%, blue takes
    // the remaining 75%: 63.75 and 191.25 give 64 and 191.
    const struct {
        const char* text;
        uint32_t color;
    } cases[] = {
        {"rgb(255 0 0 / 50%)", 0x800000FFu},
        {"rgba(255, 0, 0, 128)", rgba(255, 0, 0, 128)},
        {"rgb(255 0 0 / 128)", rgba(255, 0, 0)},
        {"rgb(100%, 0%, 0%)", rgba(255, 0, 0)},
        {"rgb(none 7 9)", rgba(7, 9, 0)},
        {"rgb(300 -5 0 / 0.5)", rgba(255, 0, 0, 128)},
        {"hsl(120 100% 50%)", rgba(0, 255, 0)},
        {"hsl(120, 100, 50)", rgba(0, 255, 0)},
        {"hsl(-120 100% 50%)", rgba(0, 0, 255)},
        {"hsla(240deg 100% 50% / 0.5)", rgba(0, 0, 255, 128)},
        {"hwb(0 60% 60%)", 0xFF808080u},
        {"hwb(0 0% 0%)", rgba(255, 0, 0)},
        {"color(srgb 0.5 0.5 0.5)", 0xFF808080u},
        {"color(srgb-linear 1 0 0)", rgba(255, 0, 0)},
        {"oklab(100% 0 0)", 0xFFFFFFFFu},
        {"oklch(0 0 0)", 0xFF000000u},
        {"color-mix(in srgb, red, blue)", 0xFF800080u},
        {"color-mix(in srgb, red 20%, blue 20%)", rgba(128, 0, 128, 102)},
        {"color-mix(in srgb, red 25%, blue)", rgba(64, 0, 191)},
        {"alpha(#ff0000, 0.5)", 0x800000FFu},
        {"alpha(red, 50%)", 0x800000FFu},
        {"mix(#000000, #ffffff)", 0xFF808080u},
        {"mix(black, white, 25%)", 0xFF404040u},
        {"RGB(0 0 255)", rgba(0, 0, 255)},
    };
    for (const auto& c : cases) {
        ValueParser vp;
        EXPECT_EQ(vp.color(c.text), c.color) << c.text;
        // A right colour is not enough; accepted syntax must also parse without a diagnostic.
        EXPECT_TRUE(vp.sheet.diagnostics.empty()) << c.text << ": " << vp.lastMessage();
    }
}

// Full P3 red lies outside sRGB: its converted red exceeds 1 and its green and blue fall below 0,
// so clamping yields pure sRGB red. Greys stay grey in both spaces, and 0.5 * 255 = 127.5 explains
// the tolerance of one.
TEST(ColorValues, DisplayP3IsClampedIntoSrgb) {
    ValueParser vp;
    const uint32_t c = vp.color("color(display-p3 1 0 0)");
    EXPECT_EQ(channel(c, 0), 255u);
    EXPECT_EQ(channel(c, 1), 0u);
    EXPECT_EQ(channel(c, 2), 0u);
    EXPECT_EQ(c >> 24, 255u);
    const uint32_t mid = vp.color("color(display-p3 0.5 0.5 0.5)");
    EXPECT_NEAR(double(channel(mid, 0)), 128, 1);
}

// The results are compared in HSL because the functions scale lightness. For #808080 the lightness
// is about 0.502, so lighter gives about 0.653 and darker about 0.351. The tolerance absorbs
// rounding back to 8-bit channels.
TEST(ColorValues, ShadeLighterDarker) {
    ValueParser vp;
    const uint32_t light = vp.color("lighter(#808080)");
    const jx::HueColor grey = jx::colorToHsl(jx::Color::fromPacked(0xFF808080u));
    const jx::HueColor raised = jx::colorToHsl(jx::Color::fromPacked(light));
    EXPECT_EQ(raised.s, 0);
    EXPECT_NEAR(raised.l, grey.l * 1.3f, 0.005);
    const jx::HueColor shaded = jx::colorToHsl(jx::Color::fromPacked(vp.color("shade(red, 50%)")));
    // Red starts at saturation 1 and lightness 0.5, and a 50% shade halves both.
    EXPECT_NEAR(shaded.s, 0.5f, 0.01);
    EXPECT_NEAR(shaded.l, 0.25f, 0.01);
    const jx::HueColor dark = jx::colorToHsl(jx::Color::fromPacked(vp.color("darker(#808080)")));
    EXPECT_NEAR(dark.l, grey.l * 0.7f, 0.005);
    EXPECT_EQ(vp.color("darker(#80808040)") >> 24, 0x40u);
}

TEST(ColorValues, NoValueCases) {
    ValueParser vp;
    // Without "in" and a colour space there is no value, yet the whole call must be consumed so
    // that parsing resumes at the following token.
    CSSParser& p = vp.on("color-mix(red, blue) next");
    EXPECT_EQ(p.parseComponentValue(), StyleValue::none());
    EXPECT_EQ(p.peek().view(), "next");
    // currentcolor parses to a keyword rather than a packed colour, so there are no channels here
    // for alpha() to change.
    EXPECT_EQ(vp.value("alpha(currentcolor, 0.5)"), StyleValue::none());
    EXPECT_EQ(vp.lastMessage(), "Expected a color argument");
    for (const char* text : {"lab(50% 40 59)", "lch(50% 70 60)"}) {
        ValueParser other;
        CSSParser& q = other.on(std::string(text) + " next");
        EXPECT_EQ(q.parseComponentValue(), StyleValue::none()) << text;
        EXPECT_EQ(q.peek().view(), "next") << text;
    }
    // An undefined variable gives a none value carrying kValueNeedsVariable, which keeps "cannot
    // be known yet" distinct from plain invalid input.
    EXPECT_EQ(vp.value("alpha(var(--nope))"), StyleValue::none(kValueNeedsVariable));
    EXPECT_EQ(vp.value("color-mix(in srgb, var(--nope), red)"), StyleValue::none(kValueNeedsVariable));
}

TEST(ColorValues, NestingLimits) {
    // The limit is tested from both sides: 65 levels are reported, 64 still produce a colour.
    std::string mix;
    for (int i = 0; i < 65; ++i) mix += "color-mix(in srgb, ";
    mix += "red, blue";
    for (int i = 0; i < 65; ++i) mix += ", blue)";
    ValueParser vp;
    vp.value(mix);
    EXPECT_TRUE(vp.reported("color-mix() nesting too deep"));
    // The counter has to unwind on the error path too, or later mixes in the same parser would
    // start with part of the limit used up.
    EXPECT_EQ(vp.parser.colorMixDepth, 0);

    std::string inner;
    for (int i = 0; i < 64; ++i) inner += "color-mix(in srgb, ";
    inner += "red, blue";
    for (int i = 0; i < 64; ++i) inner += ", blue)";
    ValueParser ok;
    EXPECT_EQ(ok.value(inner).type, kValueColor);
    EXPECT_FALSE(ok.reported("color-mix() nesting too deep"));
}

TEST(RelativeColors, Channels) {
    // Channel names stand for the origin colour's components, so they can be reordered, as "b g r"
    // turning red into blue. calc(r / 2) is 127.5 and rounds to 128, but a bare "r / 2" is no
    // division and red stays 255. A bare minus does compute: 255 - 55 = 200. Division by zero in
    // parentheses ends as channel 0, and adding 120 to red's hue of 0 gives green.
    const struct {
        const char* text;
        uint32_t color;
    } cases[] = {
        {"rgb(from red r g b)", rgba(255, 0, 0)},
        {"rgb(from red b g r)", rgba(0, 0, 255)},
        {"rgb(from red r g b / 50%)", rgba(255, 0, 0, 128)},
        {"rgb(from red r g b / 0.5)", rgba(255, 0, 0, 128)},
        {"rgb(from red calc(r / 2) g b)", rgba(128, 0, 0)},
        {"rgb(from red r / 2 g b)", rgba(255, 0, 0)},
        {"rgb(from #000 r g none)", rgba(0, 0, 0)},
        {"rgb(from #0f0 r g none)", rgba(0, 255, 0)},
        {"rgb(from red r)", rgba(255, 0, 0)},
        {"rgb(from red (r / 0) g b)", rgba(0, 0, 0)},
        {"rgb(from red r - 55 50% b)", rgba(200, 128, 0)},
        {"rgb(from rgb(from blue b g r) r g b / alpha)", rgba(255, 0, 0)},
        {"hsl(from red h s l)", rgba(255, 0, 0)},
        {"hsl(from red calc(h + 120) s l)", rgba(0, 255, 0)},
        {"oklab(from white l a b)", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ValueParser vp;
        EXPECT_EQ(vp.color(c.text), c.color) << c.text;
        EXPECT_TRUE(vp.sheet.diagnostics.empty()) << c.text << ": " << vp.lastMessage();
    }
}

TEST(RelativeColors, OklchRoundTrip) {
    ValueParser vp;
    const uint32_t c = vp.color("oklch(from #0000ff l c h)");
    // The cast to int comes before the subtraction because channel() is unsigned: a blue of 254
    // minus 255 would otherwise wrap to a huge number. One step of error is allowed for the trip
    // through OKLCH.
    EXPECT_LE(std::abs(int(channel(c, 0)) - 0), 1);
    EXPECT_LE(std::abs(int(channel(c, 1)) - 0), 1);
    EXPECT_LE(std::abs(int(channel(c, 2)) - 255), 1);
}

TEST(RelativeColors, VariablesAndLimits) {
    ValueParser vp;
    // These two checks need --x and --c to be undefined, so they must run before the property is
    // added below.
    EXPECT_EQ(vp.value("rgb(from red var(--x) g b)"), StyleValue::none(kValueNeedsVariable));
    EXPECT_EQ(vp.value("rgb(from var(--c) r g b)"), StyleValue::none(kValueNeedsVariable));
    vp.sheet.customProperties.add(QVID("--x"), StyleValue::integer(10));
    // The same text as before now resolves, with the integer 10 used directly as the red channel.
    EXPECT_EQ(vp.color("rgb(from red var(--x) g b)"), rgba(10, 0, 0));

    std::string deep;
    for (int i = 0; i < 65; ++i) deep += "rgb(from ";
    deep += "red";
    for (int i = 0; i < 65; ++i) deep += " r g b)";
    ValueParser limit;
    // The returned value is ignored; only the report and the unwound depth counter matter.
    limit.value(deep);
    EXPECT_TRUE(limit.reported("relative color nesting too deep"));
    EXPECT_EQ(limit.parser.relativeColorDepth, 0);
}
