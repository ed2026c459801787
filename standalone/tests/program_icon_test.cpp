// The program's icon as the window layer takes it: ARGB words of the
// requested side, the panel's colours where the drawing has them and clear
// corners.
#include <gtest/gtest.h>

#include <vector>

#include "standalone/program_icon.h"

namespace {

TEST(ProgramIcon, DrawsEverySideTheLayerAsksForAsArgb) {
    struct Case {
        uint32_t side;
        uint32_t x, y; // a pixel wholly inside the inner panel, clear of the wave
    } const cases[] = {{16, 3, 13}, {24, 5, 20}, {32, 7, 27}, {48, 10, 40}, {64, 14, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        std::vector<uint32_t> argb;
        ASSERT_TRUE(ostrel::drawProgramIcon(c.side, argb));
        ASSERT_EQ(argb.size(), size_t(c.side) * c.side);
        EXPECT_EQ(argb[0] >> 24, 0u) << "the rounded corner is clear";
        EXPECT_EQ(argb[size_t(c.y) * c.side + c.x], 0xFF2A3038u) << "red in bits 16-23, blue lowest";
        size_t amber = 0;
        for (uint32_t p : argb) amber += (p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 0x90 && (p & 0xFF) < 0x60;
        EXPECT_GT(amber, size_t(c.side)) << "the wave is drawn";
    }
}

TEST(ProgramIcon, RefusesSidesItCannotDraw) {
    std::vector<uint32_t> argb;
    EXPECT_FALSE(ostrel::drawProgramIcon(0, argb));
    EXPECT_FALSE(ostrel::drawProgramIcon(100000, argb));
}

} // namespace
