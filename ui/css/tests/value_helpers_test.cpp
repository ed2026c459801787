/*
 * Checks the CSS value helpers against fixed numbers, from unit conversion and rounding through
 * keyword lookups to gradient stops and colour transfer. Numeric text goes through a real
 * tokenizer to become one token, while gradient cases pass as plain position lists in which -1
 * marks a stop without a position. The tests share no state beyond the text buffer behind the
 * tokens.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/css/value_helpers.h"

using namespace qv::css;

namespace {

// The text is held in a static so that it outlives both the tokenizer and the returned token. The
// next call overwrites it, so use one token before making another.
CSSToken token(const std::string& text) {
    static std::string held;
    held = text;
    CSSTokenizer tz;
    tz.init(held.data(), held.size());
    return tz.consume();
}

std::vector<float> positions(std::vector<float> given, const std::vector<ColorHint>& hints = {}) {
    std::vector<ParsedStop> stops;
    for (float p : given) stops.push_back({0xFF000000u, p});
    normalizeGradientStops(stops, hints);
    std::vector<float> out;
    for (const ParsedStop& s : stops) out.push_back(s.position);
    return out;
}

} // namespace

TEST(ValueHelpers, AbsoluteLengthsAndAngles) {
    float px = 0;
    ASSERT_TRUE(absoluteLengthToPx(token("12q"), px));
    // A q is a quarter of a millimetre: 12q is 3mm, and 3 * 96 / 25.4 gives 11.3386.
    EXPECT_FLOAT_EQ(px, 11.338583f);
    ASSERT_TRUE(absoluteLengthToPx(token("1in"), px));
    EXPECT_FLOAT_EQ(px, 96);
    ASSERT_TRUE(absoluteLengthToPx(token("2PC"), px));
    EXPECT_FLOAT_EQ(px, 32);
    EXPECT_FALSE(absoluteLengthToPx(token("3em"), px));
    EXPECT_FLOAT_EQ(angleToDegrees(token("0.5turn")), 180);
    EXPECT_FLOAT_EQ(angleToDegrees(token("100grad")), 90);
    EXPECT_NEAR(angleToDegrees(token("3.14159rad")), 180, 0.01);
    EXPECT_FLOAT_EQ(angleToDegrees(token("45")), 45);
}

TEST(ValueHelpers, RoundingAndWords) {
    // Halves round away from zero, on both sides.
    EXPECT_EQ(roundToInt16(-2.5f), -3);
    EXPECT_EQ(roundToInt16(2.5f), 3);
    EXPECT_EQ(roundToInt16(40000), 32767);
    EXPECT_EQ(roundToInt16(-40000), -32768);
    uint16_t w = 0;
    EXPECT_TRUE(fontWeightWord("SemiBold", w));
    EXPECT_EQ(w, 600);
    EXPECT_FALSE(fontWeightWord("bold", w));
    EXPECT_EQ(positionKeywordPercent("bottom", false), 100);
    EXPECT_EQ(positionKeywordPercent("bottom", true), -1);
    EXPECT_EQ(positionKeywordValue("right"), StyleValue::number(100, kUnitPercent));
    std::vector<FontFeatureRecord> features;
    addFontFeature(features, "ss1", 2);
    // A three-letter tag is padded with a space, the final 0x20.
    EXPECT_EQ(features[0].tag, 0x73733120u);
    for (int i = 0; i < 300; ++i) addFontFeature(features, "liga", 1);
    // Repeated tags are kept as separate records, and additions beyond 255 are dropped.
    EXPECT_EQ(features.size(), 255u);
}

TEST(ValueHelpers, GradientStopPositions) {
    // Open ends become 0 and 100, and 20 is raised to 30 because positions may not fall.
    EXPECT_EQ(positions({-1, 30, 20, -1}), (std::vector<float>{0, 30, 30, 100}));
    EXPECT_EQ(positions({-1, -1, -1, 90}), (std::vector<float>{0, 30, 60, 90}));
    EXPECT_EQ(positions({-1, -1}, {{0, 0}}), (std::vector<float>{0, 100}))
        << "a hint at a neighbour inserts nothing";
    EXPECT_EQ(positions({-1, -1}, {{0, 25}}), (std::vector<float>{0, 25, 100}));
    std::vector<ParsedStop> stops = {{0xFF0000FFu, -1}, {0xFFFF0000u, -1}};
    normalizeGradientStops(stops, {{0, 50}});
    ASSERT_EQ(stops.size(), 3u);
    // Half of 255 is 127.5, which comes out as 0x7F, not 0x80.
    EXPECT_EQ(stops[1].color, 0xFF7F007Fu);
}

TEST(ValueHelpers, ColourTransfers) {
    EXPECT_EQ(linearToSrgbByte(0.5f), 188);
    EXPECT_EQ(linearToSrgbByte(-1), 0);
    EXPECT_EQ(linearToSrgbByte(2), 255);
    EXPECT_EQ(oklabToColor(1, 0, 0, 1), StyleValue::color(0xFFFFFFFFu));
    float L, a, b;
    srgbToOklab(0xFFFFFFFFu, L, a, b);
    EXPECT_NEAR(L, 1, 1e-3);
    EXPECT_NEAR(a, 0, 1e-3);
    srgbToOklab(0xFF0000FFu, L, a, b);
    EXPECT_EQ(oklabToColor(L, a, b, 1), StyleValue::color(0xFF0000FFu));
}
