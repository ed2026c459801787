#include "ui/editors/gradient_stops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

constexpr jx::Color kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255), kRed(255, 0, 0, 255);

TEST(GradientStops, InsertKeepsOrderAndClamps) {
    GradientStops g;
    EXPECT_EQ(g.insertStop(0.5f, kBlack, 0.5f), 0u);
    EXPECT_EQ(g.insertStop(0.5f, kWhite, 0.5f), 1u); // equal positions: the new one goes last
    EXPECT_EQ(g.insertStop(-3.0f, kRed, 2.0f), 0u);
    EXPECT_EQ(g.insertStop(NAN, kRed, NAN), 1u);
    EXPECT_EQ(g[0].position, 0.0f);
    EXPECT_EQ(g[0].midpoint, 0.9999f);
    EXPECT_EQ(g[1].midpoint, 0.0001f);
    EXPECT_EQ(g[3].colour.packed(), kWhite.packed());
}

TEST(GradientStops, ColourAtPositions) {
    GradientStops g;
    EXPECT_EQ(g.colorAt(0.5f).packed(), 0u);
    g.insertStop(0.2f, kRed, 0.5f);
    EXPECT_EQ(g.colorAt(-5.0f).packed(), kRed.packed()); // one stop: everywhere
    g.insertStop(0.6f, kBlack, 0.25f);
    g.insertStop(1.0f, kWhite, 0.5f);
    struct Case {
        float at;
        uint8_t red, green;
    } cases[] = {
        {0.0f, 255, 0},   {0.2f, 255, 0},    {0.4f, 128, 0},   // linear with midpoint 0.5
        {0.7f, 128, 128}, {0.99f, 252, 252}, {1.5f, 255, 255}, // midpoint 0.25: a quarter mixes half
        {NAN, 255, 0},
    };
    for (const Case& c : cases) {
        const jx::Color got = g.colorAt(c.at);
        EXPECT_NEAR(got.r, c.red, 1) << c.at;
        EXPECT_NEAR(got.g, c.green, 1) << c.at;
    }
}

TEST(GradientStops, HardEdgeTakesTheLaterColour) {
    GradientStops g;
    g.insertStop(0.0f, kBlack, 0.5f);
    g.insertStop(0.5f, kRed, 0.5f);
    g.insertStop(0.5f, kWhite, 0.5f);
    g.insertStop(1.0f, kWhite, 0.5f);
    EXPECT_EQ(g.colorAt(0.5f).packed(), kRed.packed());
    GradientStops h = g;
    EXPECT_TRUE(h == g);
    h.insertStop(0.1f, kRed, 0.5f);
    EXPECT_FALSE(h == g);
}

} // namespace
} // namespace qv
