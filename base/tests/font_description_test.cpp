/*
 * Checks how a font description packs its fields into one 32-bit word: weight code in bits 0-4,
 * style in 5-6, stretch from bit 7, size in quarter units in 11-26, flags in 27-31. The family id
 * lives outside the word. key() keeps the low eleven bits and puts the family where the size was,
 * and setFromPacked reverses that without touching size or flags. A zero weight, style, stretch or
 * size means unset, which the completeness and default-filling tests build on.
 */
#include "base/font_description.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using jx::FontDescription;

TEST(FontDescription, WeightCodes) {
    // The pairs sit on both sides of each band's upper edge, halfway between two nominal weights:
    // 325 lies midway between 300 and 350 and still gets code 3, 326 gets 4.
    struct Case {
        int weight;
        int code;
    } cases[] = {
        {-5, 0},  {0, 0},   {1, 1},   {150, 1}, {151, 2},  {250, 2},  {251, 3},  {325, 3},
        {326, 4}, {375, 4}, {376, 5}, {450, 5}, {451, 6},  {550, 6},  {551, 7},  {650, 7},
        {651, 8}, {750, 8}, {751, 9}, {850, 9}, {851, 10}, {925, 10}, {926, 11}, {5000, 11},
    };
    for (const auto& c : cases) EXPECT_EQ(FontDescription::codeOfWeight(c.weight), c.code) << c.weight;

    const int weights[] = {0, 100, 200, 300, 350, 400, 500, 600, 700, 800, 900, 950, 0};
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(FontDescription::weightOfCode(code), weights[code]) << code;
    EXPECT_EQ(FontDescription::weightOfCode(-1), 0);
    EXPECT_EQ(FontDescription::weightOfCode(31), 0);
    // Round trips land on the band's weight.
    EXPECT_EQ(FontDescription::weightOfCode(FontDescription::codeOfWeight(400)), 400);
    EXPECT_EQ(FontDescription::weightOfCode(FontDescription::codeOfWeight(420)), 400);
    for (int code = 1; code <= 11; ++code)
        EXPECT_EQ(FontDescription::codeOfWeight(FontDescription::weightOfCode(code)), code);
}

TEST(FontDescription, FieldsPackIntoTheWord) {
    FontDescription d;
    // With the flags set first, a setter that spills out of its field shows up in the whole-word
    // comparison below.
    d.word = 0xF8000000u; // flags only
    d.setWeightCode(8);
    d.setStyle(FontDescription::kStyleItalic);
    d.setStretch(9);
    // 12.6 times 4 is 50.4, cut to 50 quarters, which reads back as 12.5.
    d.setSize(12.6);
    EXPECT_EQ(d.weightCode(), 8u);
    EXPECT_EQ(d.style(), 3u);
    EXPECT_EQ(d.stretch(), 9u);
    EXPECT_EQ(d.sizeQuarters(), 50u); // truncated quarter units
    EXPECT_EQ(d.size(), 12.5);
    EXPECT_EQ(d.word, 0xF8000000u | 8u | (3u << 5) | (9u << 7) | (50u << 11));
    // Sixteen bits hold at most 65535 quarters, so an oversized value is clamped instead of
    // running into the flags.
    d.setSize(1e9);
    EXPECT_EQ(d.size(), FontDescription::kMaxSize);
    EXPECT_EQ(d.word & FontDescription::kFlagsMask, 0xF8000000u);
    for (double bad : {-1.0, 0.0, std::nan("")}) {
        d.setSize(bad);
        EXPECT_EQ(d.sizeQuarters(), 0u) << bad;
    }
    EXPECT_EQ(d.weightCode(), 8u);
}

TEST(FontDescription, FaceKeys) {
    FontDescription none;
    none.word = 0xFFFFFFFFu;
    EXPECT_EQ(none.key(), 0x7FFu); // no family: 0 in bits 11-26, size and flags left out
    FontDescription back;
    back.familyId = 3;
    back.word = (7u << 11) | 0x08000000u;
    back.setFromPacked(none.key());
    EXPECT_EQ(back.familyId, FontDescription::kFamilyUnset);
    EXPECT_EQ(back.word, 0x7FFu | (7u << 11) | 0x08000000u); // size and flags kept

    struct Case {
        uint16_t family;
        uint32_t familyBits;
    } cases[] = {{0, 1}, {41, 42}, {0xFFFD, 0xFFFE}, {FontDescription::kFamilyUnknown, 0xFFFF}};
    for (const auto& c : cases) {
        FontDescription d;
        d.familyId = c.family;
        d.setWeightCode(6);
        d.setStyle(1);
        d.setStretch(5);
        d.setSize(20);
        uint32_t key = d.key();
        // The shift is not masked, so this also proves that no size or flag bit leaks in; family
        // 41 is stored as 42, leaving zero for no family.
        EXPECT_EQ(key >> 11, c.familyBits) << c.family;
        EXPECT_EQ(key & 0x7FFu, d.word & 0x7FFu);
        FontDescription r;
        r.setFromPacked(key);
        EXPECT_EQ(r.familyId, c.family);
        EXPECT_EQ(r.weightCode(), 6u);
        EXPECT_EQ(r.sizeQuarters(), 0u);
    }
}

TEST(FontDescription, CompletenessAndDefaults) {
    FontDescription d;
    d.fillDefaults();
    EXPECT_EQ(d.weightCode(), 5u);
    EXPECT_EQ(d.style(), 1u);
    EXPECT_EQ(d.stretch(), 5u);
    EXPECT_EQ(d.sizeQuarters(), 0u);
    EXPECT_FALSE(d.isComplete());
    d.setSize(10);
    EXPECT_TRUE(d.isComplete()); // the family does not count
    EXPECT_FALSE(d.hasFamily());

    FontDescription sizeOnly;
    sizeOnly.setSize(10);
    EXPECT_FALSE(sizeOnly.isComplete());

    // Set parts are kept.
    FontDescription given;
    given.setWeightCode(8);
    given.setStyle(3);
    given.setStretch(2);
    given.word |= 0x10000000u;
    const uint32_t before = given.word;
    given.fillStyleDefaults();
    EXPECT_EQ(given.word, before);

    EXPECT_TRUE(FontDescription().isUnset());
    EXPECT_EQ(FontDescription(), FontDescription());
    FontDescription other;
    other.spare = 9; // not part of equality
    EXPECT_EQ(other, FontDescription());
    // Zero is a valid family id, so setting it alone ends the unset state.
    other.familyId = 0;
    EXPECT_FALSE(other.isUnset());
}

} // namespace
