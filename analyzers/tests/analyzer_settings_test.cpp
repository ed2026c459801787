// The analyzer view's settings table: its shape, the key lookup of look
// files, the chips' value texts and the conversions between chip positions
// and the analyzers' quantities.
#include "analyzers/analyzer_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace qv::test {
namespace {

// The formatter must not be null; callers check that first. The buffer starts zeroed and 64 bytes
// is more than the longest text expected below.
std::string text(AnalyzerValueFormatter f, double v) {
    char buffer[64] = {};
    f(nullptr, v, buffer, sizeof buffer);
    return buffer;
}

TEST(AnalyzerSettingsTest, TableShape) {
    // insert() reports whether the key was new, which is how a key used by two rows is caught.
    std::set<uint16_t> keys;
    int looks[3] = {0, 0, 0};
    for (int32_t i = 0; i < kAnalyzerSettingCount; ++i) {
        const AnalyzerSettingRow& r = kAnalyzerSettings[i];
        EXPECT_TRUE(keys.insert(r.key).second) << "duplicate key of row " << i;
        EXPECT_GE(r.key, 10) << i;
        EXPECT_LT(r.key, 92) << i;
        EXPECT_NE(r.key, 86);
        // The key lookup must lead back to the same row, so a row that is added or moved needs the
        // lookup to follow.
        EXPECT_EQ(analyzerRowOfKey(r.key), i);
        EXPECT_LE(r.minimum, r.maximum) << i;
        EXPECT_GE(r.defaultValue, r.minimum) << i;
        EXPECT_LE(r.defaultValue, r.maximum) << i;
        // A row with options shows their names, so it must not have a formatter as well.
        if (r.optionCount > 0) {
            EXPECT_EQ(r.formatter, nullptr) << i;
        }
        // Adding the flag counts the look rows of each mode, with the mode's number as the index.
        looks[int(r.mode)] += r.look;
    }
    EXPECT_EQ(looks[0], 10);
    EXPECT_EQ(looks[1], 0);
    EXPECT_EQ(looks[2], 21);
    // Keys in gaps of the table and keys far beyond its range, up to the largest 16-bit one, must
    // all answer -1 rather than some row.
    for (uint32_t key : {0u, 1u, 9u, 45u, 59u, 86u, 92u, 127u, 128u, 65535u})
        EXPECT_EQ(analyzerRowOfKey(key), -1);
    EXPECT_STREQ(kAnalyzerSettings[kRowScopeChan].options[4], "L|R");
    EXPECT_EQ(kAnalyzerSettings[kRowScopeCorr].defaultValue, 2);
}

TEST(AnalyzerSettingsTest, ValueTexts) {
    struct Case {
        int32_t row;
        double value;
        const char* text;
    };
    // Several chips are logarithmic. PERSIST at 0.75 is 0.5 ms * 4000^0.75, about 251 ms. The
    // scale is 2^(8v - 4), so 0.75 gives 4x and 0.25 gives 0.25x. The time chip sets a span of ten
    // divisions, so 50 ms reads as 5 ms/div.
    const Case cases[] = {
        {0, 5, "8192"},
        {kRowScopeCorr, 3, "8192"},
        {kRowScopeCorr, 2, "4096"},
        {1, 0, "+0 dB/oct"},
        {1, -18, "-18 dB/oct"},
        {7, -120, "-120 dB"},
        {9, 0, "OFF"},
        {9, 60, "60 dB/s"},
        {11, 4, "4.0 s"},
        {28, 0.4, "1.5 ms"},
        {28, 0, "8.3 ms"},
        {kRowMap, 0, "Viridis"},
        {kRowBeam, 15, "15 px"},
        {kRowWidth, 1.5, "1.5 px"},
        {20, 0.3, "30%"},
        {kRowPersist, 0.36119054063, "10.0 ms"},
        {kRowPersist, 1, "2.00 s"},
        {kRowPersist, 0.75, "251 ms"},
        {kRowScopeTime, 0.53979400087, "5 ms/div"},
        {kRowScopeTime, 1, "1 s/div"},
        {kRowScopeTime, 0, "10 µs/div"},
        {kRowScopeScale, 0.5, "1.0x"},
        {kRowScopeScale, 1, "16x"},
        {kRowScopeScale, 0.75, "4.0x"},
        {kRowScopeScale, 0.25, "0.25x"},
        {48, 1, "1.00"},
        {51, 0.8, "0.8"},
    };
    for (const Case& c : cases) {
        // Fatal, because text() would otherwise call through a null pointer.
        ASSERT_NE(kAnalyzerSettings[c.row].formatter, nullptr) << c.row;
        EXPECT_EQ(text(kAnalyzerSettings[c.row].formatter, c.value), c.text) << "row " << c.row;
    }
}

TEST(AnalyzerSettingsTest, FormattersAnswerWhatTheyWouldWrite) {
    char small[4] = {};
    // The answer is the length of the whole text, "+12 dB/oct", as with snprintf, while the buffer
    // gets three characters and the terminator.
    EXPECT_EQ(formatTilt(nullptr, 12, small, sizeof small), 10);
    EXPECT_STREQ(small, "+12");
    EXPECT_EQ(formatTimePerDivisionChip(nullptr, 0.5, nullptr, 0), 0);
}

TEST(AnalyzerSettingsTest, Conversions) {
    EXPECT_EQ(spectrumFftSizeOfStep(0), 256);
    EXPECT_EQ(spectrumFftSizeOfStep(6), 16384);
    // A step past the last one is held at 6: 256 * 2^6 = 16384.
    EXPECT_EQ(spectrumFftSizeOfStep(99), 16384);
    EXPECT_EQ(correlationSizeOfStep(4), 16384);
    EXPECT_DOUBLE_EQ(spectrogramHopSeconds(0), 1.0 / 120.0);
    // The hop shrinks by a factor of 70 across the chip, from 1/120 s at 0 to 1/8400 s at 1.
    EXPECT_DOUBLE_EQ(spectrogramHopSeconds(1), 1.0 / 120.0 / 70.0);
    EXPECT_FLOAT_EQ(oscilloscopeScaleOf(0), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(oscilloscopeScaleOf(1), 16.0f);
    EXPECT_NEAR(oscilloscopeSpanOf(0.53979400087), 0.05, 1e-9);
    EXPECT_NEAR(oscilloscopeSpanOf(1), 10.0, 1e-9);
    EXPECT_NEAR(persistenceSecondsOf(0.36119054063), 0.01, 1e-9);
    // The inverse of the span check above: 0.1 ms * 10^(5 * 0.5398) is 50 ms, and 50 ms leads back
    // to the same position.
    EXPECT_NEAR(timeChipOfSpan(0.05), 0.53979400087, 1e-9);
    EXPECT_EQ(timeChipOfSpan(100), 1.0);
    // Zero has no logarithm, so a span or gain of 0 must answer the low end of the chip, not minus
    // infinity.
    EXPECT_EQ(timeChipOfSpan(0), 0.0);
    EXPECT_NEAR(scaleChipOfGain(4), 0.75, 1e-12);
    EXPECT_EQ(scaleChipOfGain(0), 0.0);
    EXPECT_NEAR(persistChipOfSeconds(0.05), std::log(100.0) / std::log(4000.0), 1e-12);
    // Sizes are 1024 * 2^step, so 8192 is step 3; a size below 1024 is held at step 0.
    EXPECT_EQ(correlationChipOfSize(8192), 3.0);
    EXPECT_EQ(correlationChipOfSize(16), 0.0);
}

TEST(AnalyzerSettingsTest, OutsideValuesAreMadeSafe) {
    struct Case {
        int32_t row;
        double in;
        bool kept;
        double out;
    };
    // Values that are not finite are refused and finite ones are clamped to the row's range.
    // Option rows are also rounded to a whole index (0.6 to 1, 2.4 to 2), while a width keeps its
    // fraction.
    const Case cases[] = {
        {kRowPersist, 1e300, true, 1.0}, {kRowPersist, -5, true, 0.0},    {kRowBeam, NAN, false, 0},
        {kRowBeam, INFINITY, false, 0},  {kRowBeam, 0.2, true, 1.0},      {kRowFill, 0.6, true, 1.0},
        {kRowRampBy, 7, true, 1.0},      {kRowScopeChan, 2.4, true, 2.0}, {kRowWidth, 3.25, true, 3.25},
    };
    for (const Case& c : cases) {
        // sanitizeRowValue changes its argument in place, so it works on a copy. The result is
        // compared only if the value was kept.
        double v = c.in;
        EXPECT_EQ(sanitizeRowValue(kAnalyzerSettings[c.row], v), c.kept) << c.row;
        if (c.kept) {
            EXPECT_EQ(v, c.out) << c.row;
        }
    }
}

TEST(AnalyzerSettingsTest, ColourSwapAndDefaultTraces) {
    // Only the lowest and third bytes trade places; the top byte, alpha, and the green byte stay.
    // Applying it twice therefore gives back the original.
    EXPECT_EQ(swapRedBlue(0xB0102A34u), 0xB0342A10u);
    EXPECT_EQ(swapRedBlue(swapRedBlue(0x12345678u)), 0x12345678u);
    const OscilloscopeSettings s;
    ASSERT_EQ(s.gradient[0].count(), 3u);
    EXPECT_EQ(s.gradient[0][0].colour.packed(), 0xFF000000u);
    EXPECT_EQ(s.gradient[0][2].colour.packed(), 0xFFFFFF00u); // cyan, red lowest
    EXPECT_FLOAT_EQ(s.gradient[0][1].position, 0.35f);
    EXPECT_FALSE(s.customGradient[0]);
}

} // namespace
} // namespace qv::test
