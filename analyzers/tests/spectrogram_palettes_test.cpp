// The spectrogram's palettes: names in order, colour tables built from the
// stops, and the answers for indices outside the table.
#include "analyzers/spectrogram_palettes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv {
namespace {

// Reads the palettes through their public lookups and compares them with known names, colours and
// stops. One colour is turned into hex text, four bytes from offset j * 4, so a failed check shows
// the whole entry. The tests go from names to table contents to indices outside 0 to 23, where
// names become empty but palettes and tables fall back to number 0.
std::string entry(int32_t palette, int32_t j) {
    const uint8_t* p = spectrogramPaletteLut(palette) + j * 4;
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", p[0], p[1], p[2], p[3]);
    return text;
}

TEST(SpectrogramPalettes, NamesInTableOrder) {
    const char* names[] = {"Viridis",  "Magma",     "Inferno", "Plasma",    "Cividis",   "Turbo",
                           "Parula",   "Jet",       "Hot",     "Gist Heat", "Cool",      "Coolwarm",
                           "Spectral", "RdYlBu",    "Rainbow", "HSV",       "Cubehelix", "Bone",
                           "Copper",   "Grayscale", "Spring",  "Summer",    "Autumn",    "Winter"};
    // This has to stop the test on a mismatch, since the loop below relies on 24 names.
    ASSERT_EQ(spectrogramPaletteCount(), 24);
    for (int32_t i = 0; i < 24; ++i) EXPECT_STREQ(spectrogramPaletteName(i), names[i]) << i;
    EXPECT_STREQ(spectrogramPaletteName(24), "");
    EXPECT_STREQ(spectrogramPaletteName(-1), "");
}

TEST(SpectrogramPalettes, TablesFollowTheStops) {
    EXPECT_EQ(entry(0, 0), "44 01 54 FF");
    EXPECT_EQ(entry(0, 255), "FD E7 25 FF");
    EXPECT_EQ(entry(7, 255), "80 00 00 FF"); // Jet ends in dark red
    EXPECT_EQ(entry(15, 0), entry(15, 255)); // HSV wraps around to red
    for (int32_t j = 0; j < 256; ++j) {
        // Palette 19 is Grayscale, so entry j must be the grey of value j at full opacity, with no
        // rounding error along the ramp.
        const uint8_t* p = spectrogramPaletteLut(19) + j * 4;
        EXPECT_EQ(p[0], j);
        EXPECT_EQ(p[1], j);
        EXPECT_EQ(p[2], j);
        EXPECT_EQ(p[3], 255);
    }
    const Gradient& viridis = spectrogramPalette(0);
    ASSERT_EQ(viridis.stops.count(), 8u);
    for (uint32_t j = 0; j < 8; ++j) {
        // Eight stops are spread evenly from 0 to 1, so stop 7 lies at exactly 1.
        EXPECT_FLOAT_EQ(viridis.stops[j].position, float(j) / 7.0f);
        EXPECT_FLOAT_EQ(viridis.stops[j].midpoint, 0.5f);
        EXPECT_EQ(viridis.stops[j].colour.a, 255);
    }
    EXPECT_EQ(spectrogramPalette(9).stops.count(), 6u);
}

TEST(SpectrogramPalettes, OutsideIndicesGivePaletteZero) {
    // The addresses are compared: an outside index gives the very same object, not an equal copy.
    EXPECT_EQ(&spectrogramPalette(24), &spectrogramPalette(0));
    EXPECT_EQ(&spectrogramPalette(-3), &spectrogramPalette(0));
    // 1024 bytes are the whole table, 256 entries of 4 bytes.
    EXPECT_EQ(std::memcmp(spectrogramPaletteLut(24), spectrogramPaletteLut(0), 1024), 0);
    EXPECT_NE(std::memcmp(spectrogramPaletteLut(1), spectrogramPaletteLut(0), 1024), 0);
}

} // namespace
} // namespace qv
