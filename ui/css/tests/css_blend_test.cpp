/*
 * Tests colour filters, the blend of a single pixel, and the compositing of whole layers into one
 * bitmap. The pixel blend is first pinned down by identities with known answers. After that it
 * serves as the reference for compositeLayers, whose output must equal a pixel by pixel
 * recomputation: the background colour first, then the layers in order. The output size follows
 * from layer sizes, repeat and explicit background size, so the compositing tests check it before
 * they index into the result.
 */
#include "ui/css/css_blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv::css {
namespace {

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

TEST(ColorFilters, AmountsClampAndCompose) {
    const FilterFunction gray1{kFilterGrayscale, 1}, gray2{kFilterGrayscale, 2};
    const uint32_t c = rgba(200, 40, 90, 255);
    // An amount of 2 is clamped to full grayscale, so both calls agree.
    EXPECT_EQ(applyFilterFunctions(c, &gray2, 1), applyFilterFunctions(c, &gray1, 1));
    const FilterFunction bright{kFilterBrightness, 2};
    // Doubling gives 200, 40 and 400; the last is clamped to 255 and alpha is left alone.
    EXPECT_EQ(applyFilterFunctions(rgba(100, 20, 200, 128), &bright, 1), rgba(200, 40, 255, 128));
    const FilterFunction invert{kFilterInvert, 1};
    EXPECT_EQ(applyFilterFunctions(rgba(0, 255, 100, 255), &invert, 1), rgba(255, 0, 155, 255));
    const FilterFunction opacity{kFilterOpacity, 0.5f};
    // 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(applyFilterFunctions(rgba(10, 20, 30, 255), &opacity, 1) >> 24, 128u);
    const FilterFunction hue{kFilterHueRotate, 360};
    const uint32_t turned = applyFilterFunctions(c, &hue, 1);
    // A full turn should change nothing, but rounding in the hue rotation may cost one step.
    EXPECT_NEAR(double(turned & 0xFF), 200, 1);
    EXPECT_NEAR(double((turned >> 16) & 0xFF), 90, 1);
    const FilterFunction unknown{9, 3}, nan{kFilterBrightness, std::nanf("")};
    EXPECT_EQ(applyFilterFunctions(c, &unknown, 1), c);
    // Alpha is masked off because only the colour channels are expected to become 0.
    EXPECT_EQ(applyFilterFunctions(c, &nan, 1) & 0xFFFFFF, 0u) << "NaN channels clamp to 0";
    const FilterFunction both[2] = {{kFilterGrayscale, 1}, {kFilterInvert, 1}};
    const uint32_t g = applyFilterFunctions(c, both, 2);
    // After grayscale the channels are equal, and inverting keeps them equal.
    EXPECT_EQ(g & 0xFF, (g >> 8) & 0xFF);
}

TEST(BlendModes, IdentitiesAndAlpha) {
    const uint32_t image = rgba(30, 140, 220, 255);
    EXPECT_EQ(blendPixel(kBlendMultiply, rgba(255, 255, 255, 255), image, false), image);
    EXPECT_EQ(blendPixel(kBlendScreen, rgba(0, 0, 0, 255), image, false), image);
    EXPECT_EQ(blendPixel(kBlendNormal, rgba(1, 2, 3, 255), image, true), image);
    EXPECT_EQ(blendPixel(kBlendMultiply, 0, 0, false), 0u) << "both transparent";
    // Source over a transparent backdrop is the source whatever the mode.
    for (uint32_t m = 1; m <= 15; ++m) EXPECT_EQ(blendPixel(m, 0, image, false), image) << m;
    // The backdrop comes before the source: |0.25 - 1| = 0.75. For dodge and burn the backdrop's
    // extreme wins over the source's, so a black backdrop stays 0 and a white one stays 1, with no
    // division by zero.
    EXPECT_FLOAT_EQ(blendChannel(kBlendDifference, 0.25f, 1), 0.75f);
    EXPECT_FLOAT_EQ(blendChannel(kBlendColorDodge, 0, 1), 0);
    EXPECT_FLOAT_EQ(blendChannel(kBlendColorBurn, 1, 0), 1);
    // Pure red has luminosity 0.3. Adding the missing 0.2 to every channel would push red to 1.2,
    // so the colour must be pulled back into range without losing the target luminosity.
    const RGBf grey = setLuminosity({1, 0, 0}, 0.5f);
    EXPECT_NEAR(0.3f * grey.r + 0.59f * grey.g + 0.11f * grey.b, 0.5f, 1e-5f);
    EXPECT_LE(grey.r, 1.0f);
}

std::vector<uint32_t> solid(int32_t w, int32_t h, uint32_t c) {
    return std::vector<uint32_t>(size_t(w * h), c);
}

TEST(BlendComposite, TilePeriodsAndStretch) {
    ComputedStyle s;
    s.backgroundColor = rgba(255, 255, 255, 255);
    s.backgroundRepeat = 24; // repeat-x
    auto a = solid(3, 2, rgba(255, 0, 0, 255)), b = solid(4, 2, rgba(0, 255, 0, 128));
    BlendLayer layers[2] = {{a.data(), 3, 2, kBlendNormal}, {b.data(), 4, 2, kBlendMultiply}};
    std::vector<uint32_t> out;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(compositeLayers(s, layers, 2, out, w, h));
    // Widths 3 and 4 repeat together every 12 columns, their least common multiple.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(out[11], blendPixel(kBlendMultiply, a[0], b[0], false)) << "both tile to the period";

    auto c = solid(300, 1, rgba(0, 0, 255, 255)), d = solid(301, 1, rgba(0, 0, 255, 255));
    // 300 and 301 have a least common multiple of 90300, so tiling is given up and the wider layer
    // sets the width.
    BlendLayer big[2] = {{c.data(), 300, 1, kBlendNormal}, {d.data(), 301, 1, kBlendNormal}};
    ASSERT_TRUE(compositeLayers(s, big, 2, out, w, h));
    EXPECT_EQ(w, 301) << "an lcm above 512 stretches";
    EXPECT_EQ(out[300], rgba(0, 0, 255, 255));

    s.backgroundRepeat = 26; // no-repeat: the rest of a row stays the colour
    BlendLayer small[2] = {{a.data(), 3, 2, kBlendNormal}, {b.data(), 4, 2, kBlendNormal}};
    ASSERT_TRUE(compositeLayers(s, small, 2, out, w, h));
    EXPECT_EQ(w, 4);
    // Column 3 lies beyond the 3 pixel layer, so the second layer meets the bare background colour
    // there.
    EXPECT_EQ(out[3], blendPixel(kBlendNormal, s.backgroundColor, b[0], true));

    auto huge = solid(1, 1, 0);
    // A layer that claims zero width must still yield a bitmap at least one pixel wide.
    BlendLayer lying{huge.data(), 0, 5, kBlendNormal};
    ASSERT_TRUE(compositeLayers(s, &lying, 1, out, w, h));
    EXPECT_EQ(w, 1);
    // With no layers there is nothing to composite, and the call says so by returning false.
    EXPECT_FALSE(compositeLayers(s, nullptr, 0, out, w, h));
}

TEST(BlendComposite, RowsMatchThePixelBlendInEveryMode) {
    // Pixels of every kind the rows meet: opaque, translucent, transparent,
    // equal channels (ties in the non-separable modes), 0 and 255. A width
    // that is not a multiple of four reaches the row's last pixels too.
    const uint32_t values[] = {0, 1, 64, 127, 128, 200, 254, 255};
    std::vector<uint32_t> back(37 * 5), top(37 * 5);
    uint32_t seed = 12345;
    // A fixed seed and unsigned wraparound give the same sequence on every run. Shifting by 29
    // keeps the top three bits, an index from 0 to 7 into the eight values; the low bits of such a
    // generator repeat quickly.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (size_t i = 0; i < back.size(); ++i) {
        const uint32_t r = values[next() >> 29], g = i % 7 == 0 ? r : values[next() >> 29];
        back[i] = rgba(r, g, values[next() >> 29], values[next() >> 29]);
        top[i] = rgba(values[next() >> 29], g, i % 5 == 0 ? g : values[next() >> 29], values[next() >> 29]);
    }
    // The range goes one past the fifteen blend modes, so rows and single pixels must also agree
    // on a mode number outside them.
    for (uint32_t mode = 0; mode <= 16; ++mode) {
        ComputedStyle s;
        // The translucent colour makes the lowest level of the composite matter to the result.
        s.backgroundColor = rgba(30, 60, 90, 200);
        const BlendLayer layers[2] = {{back.data(), 37, 5, kBlendNormal}, {top.data(), 37, 5, mode}};
        std::vector<uint32_t> out;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(compositeLayers(s, layers, 2, out, w, h));
        ASSERT_EQ(w, 37);
        ASSERT_EQ(h, 5);
        int wrong = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // Recomputes the stack in the order of the compositor, rounding to 8 bits after each
            // level. The comparison below is exact, so a different order or a postponed rounding
            // would fail.
            const uint32_t under = blendPixel(kBlendNormal, s.backgroundColor, back[i], true);
            const uint32_t want = blendPixel(mode, under, top[i], mode == kBlendNormal);
            // All mismatches are counted, but only the first three are printed.
            if (out[i] != want && ++wrong <= 3)
                ADD_FAILURE() << "mode " << mode << " pixel " << i << std::hex << ": " << out[i] << " for "
                              << want;
        }
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST(BlendComposite, StretchedAndTiledRowsTakeTheirColumns) {
    ComputedStyle s;
    s.backgroundColor = rgba(255, 255, 255, 255);
    std::vector<uint32_t> wide(10), narrow(3);
    for (uint32_t i = 0; i < 10; ++i) wide[i] = rgba(20 * i, 255 - 20 * i, 7 * i, 255);
    for (uint32_t i = 0; i < 3; ++i) narrow[i] = rgba(80 * i, 40, 200, 160);
    // Stretched (an explicit size): the narrow layer's columns spread
    // over the wide one's.
    s.backgroundSizeX = 10;
    const BlendLayer layers[2] = {{wide.data(), 10, 1, kBlendNormal}, {narrow.data(), 3, 1, kBlendScreen}};
    std::vector<uint32_t> out;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(compositeLayers(s, layers, 2, out, w, h));
    ASSERT_EQ(w, 10);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(out[size_t(x)],
                  blendPixel(kBlendScreen, wide[size_t(x)], narrow[size_t(x * 3 / 10)], false))
            << x;
    // Tiled along x: both layers repeat to their common period.
    s.backgroundSizeX = -1;
    s.backgroundRepeat = 24; // repeat-x
    const BlendLayer tiled[2] = {{wide.data(), 10, 1, kBlendNormal}, {narrow.data(), 3, 1, kBlendDarken}};
    ASSERT_TRUE(compositeLayers(s, tiled, 2, out, w, h));
    // Widths 10 and 3 share no factor, so the period is 30. Its last column, 29, takes columns 9
    // and 2.
    ASSERT_EQ(w, 30);
    for (int32_t x = 0; x < 30; ++x) {
        const uint32_t under = blendPixel(kBlendNormal, s.backgroundColor, wide[size_t(x % 10)], true);
        EXPECT_EQ(out[size_t(x)], blendPixel(kBlendDarken, under, narrow[size_t(x % 3)], false)) << x;
    }
}

} // namespace
} // namespace qv::css
