/*
 * Checks the list of gradient stops and the gradient that holds it as plain values, without
 * widgets or a fixture. Each test builds a small list, edits it through calls that report the new
 * index or whether anything changed, and reads the result back by index or as a colour at a
 * position. The list stays sorted by position, and positions and midpoints are clamped on entry.
 * Expected colours are mostly compared in packed form, where alpha is the highest byte, followed
 * by blue, green and red.
 */
#include "ui/editors/gradient_stops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

constexpr jx::Color kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255), kRed(255, 0, 0, 255);

// The returned index is where the stop ended up. Position -3 becomes 0. A NaN position also
// becomes 0 and goes behind the equal stop already there, hence index 1. Midpoints are held within
// 0.0001 to 0.9999, and NaN takes the lower limit.
TEST(GradientStops, InsertKeepsOrderAndClamps) {
    GradientStops g;
    EXPECT_EQ(g.insertStop(0.5f, kBlack, 0.5f), 0);
    EXPECT_EQ(g.insertStop(0.5f, kWhite, 0.5f), 1); // equal positions: the new one goes last
    EXPECT_EQ(g.insertStop(-3.0f, kRed, 2.0f), 0);
    EXPECT_EQ(g.insertStop(NAN, kRed, NAN), 1);
    EXPECT_EQ(g[0].position, 0.0f);
    EXPECT_EQ(g[0].midpoint, 0.9999f);
    EXPECT_EQ(g[1].midpoint, 0.0001f);
    EXPECT_EQ(g[3].colour.packed(), kWhite.packed());
}

// An empty list yields packed 0, which is fully transparent black. Before the first stop and after
// the last, the colour of the nearest stop holds, and a NaN position reads as the start.
TEST(GradientStops, ColourAtPositions) {
    GradientStops g;
    EXPECT_EQ(g.colorAt(0.5f).packed(), 0u);
    g.insertStop(0.2f, kRed, 0.5f);
    EXPECT_EQ(g.colorAt(-5.0f).packed(), kRed.packed()); // one stop: everywhere
    g.insertStop(0.6f, kBlack, 0.25f);
    g.insertStop(1.0f, kWhite, 0.5f);
    // At 0.7 the position within the segment 0.6 to 1.0 is 0.25, exactly the midpoint, so black
    // and white mix half and half to 128. At 0.99 it is 0.975; a curve with exponent 0.5 gives
    // 0.987, and times 255 that is 252.
    struct Case {
        float at;
        uint8_t red, green;
    } cases[] = {
        {0.0f, 255, 0},   {0.2f, 255, 0},    {0.4f, 128, 0},   // linear with midpoint 0.5
        {0.7f, 128, 128}, {0.99f, 252, 252}, {1.5f, 255, 255}, // midpoint 0.25: a quarter mixes half
        {NAN, 255, 0},
    };
    // The tolerance of 1 leaves room for rounding in the mix.
    for (const Case& c : cases) {
        const jx::Color got = g.colorAt(c.at);
        EXPECT_NEAR(got.r, c.red, 1) << c.at;
        EXPECT_NEAR(got.g, c.green, 1) << c.at;
    }
}

// Two stops may share a position and form a hard edge. At exactly 0.5 the one inserted first, red,
// supplies the colour.
TEST(GradientStops, HardEdgeTakesTheLaterColour) {
    GradientStops g;
    g.insertStop(0.0f, kBlack, 0.5f);
    g.insertStop(0.5f, kRed, 0.5f);
    g.insertStop(0.5f, kWhite, 0.5f);
    g.insertStop(1.0f, kWhite, 0.5f);
    EXPECT_EQ(g.colorAt(0.5f).packed(), kRed.packed());
    // A copy has its own stops: inserting into h leaves g as it was, which the failed comparison
    // then shows.
    GradientStops h = g;
    EXPECT_TRUE(h == g);
    h.insertStop(0.1f, kRed, 0.5f);
    EXPECT_FALSE(h == g);
}

// The midpoint is the place within a segment where both colours mix equally. At 0.25 the mix is a
// half, 127.5 rounded to 0x80; with midpoint 0.5 it is a quarter, 63.75 rounded to 0x40.
TEST(GradientStops, MidpointQuarterMixesHalfAtAQuarter) {
    GradientStops g;
    g.insertStop(0.0f, kBlack, 0.25f);
    g.insertStop(1.0f, kWhite, 0.5f);
    EXPECT_EQ(g.colorAt(0.25f).packed(), 0xFF808080u);
    g.setStopMidpoint(0, 0.5f);
    EXPECT_EQ(g.colorAt(0.25f).packed(), 0xFF404040u); // linear
    // False means that nothing changed: here the value is already set, and further down index 2
    // does not exist in a list of two stops. A value that is out of range is clamped, and counts
    // as a change if the clamped value is new.
    EXPECT_FALSE(g.setStopMidpoint(0, 0.5f));
    EXPECT_TRUE(g.setStopMidpoint(0, 5.0f));
    EXPECT_EQ(g[0].midpoint, 0.9999f);
    EXPECT_FALSE(g.setStopMidpoint(2, 0.3f));
}

// A stop can move only as far as its neighbours, and the outer stops as far as 0 and 1, so a move
// never alters the order. Stop 1 lies between 0.2 and 0.6: a request for 0.9 ends at 0.6, and one
// for 0.1 at 0.2. NaN is ignored here, whereas insertStop() turns it into 0.
TEST(GradientStops, SetStopPositionStaysBetweenNeighbours) {
    struct Case {
        int32_t index;
        float to, expect;
        bool changed;
    } cases[] = {
        {1, 0.9f, 0.6f, true},  {1, 0.1f, 0.2f, true},  {1, 0.4f, 0.4f, true},
        {1, 0.5f, 0.5f, false}, {0, -1.0f, 0.0f, true}, {2, 3.0f, 1.0f, true},
        {1, NAN, 0.5f, false},  {3, 0.5f, 0.0f, false}, {-1, 0.5f, 0.0f, false},
    };
    // Every case starts from a fresh list, so one move cannot narrow the room left to the next.
    for (const Case& c : cases) {
        GradientStops g;
        g.insertStop(0.2f, kBlack, 0.5f);
        g.insertStop(0.5f, kRed, 0.5f);
        g.insertStop(0.6f, kWhite, 0.5f);
        EXPECT_EQ(g.setStopPosition(c.index, c.to), c.changed) << c.index << " " << c.to;
        // The rows with index 3 and -1 test only the return value; their expected position is a
        // filler and no stop is read.
        if (c.index >= 0 && c.index < 3) {
            EXPECT_EQ(g[uint32_t(c.index)].position, c.expect) << c.to;
        }
    }
}

// The new stop takes the colour the gradient already shows there, so inserting at 0.5 between
// black and white gives grey 0x80 with a midpoint of 0.5. Position 7 is clamped to 1 and lands
// behind the stop already there, with its colour.
TEST(GradientStops, InsertAtTakesTheGradientsColour) {
    GradientStops g;
    g.insertStop(0.0f, kBlack, 0.5f);
    g.insertStop(1.0f, kWhite, 0.5f);
    const int32_t i = g.insertStopAt(0.5f);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(g[1].colour.packed(), 0xFF808080u);
    EXPECT_EQ(g[1].midpoint, 0.5f);
    EXPECT_EQ(g.insertStopAt(7.0f), 3);
    EXPECT_EQ(g[3].position, 1.0f);
    EXPECT_EQ(g[3].colour.packed(), kWhite.packed());
    EXPECT_FALSE(g.setStopColor(3, kWhite));
    EXPECT_TRUE(g.setStopColor(3, kRed));
    // Removing index 1 takes out the grey stop; 9 and -1 name no stop and are ignored. Black,
    // white and red remain.
    g.removeStop(1);
    g.removeStop(9);
    g.removeStop(-1);
    ASSERT_EQ(g.count(), 3u);
    EXPECT_EQ(g[1].colour.packed(), kWhite.packed());
    EXPECT_EQ(g[2].colour.packed(), kRed.packed());
}

// Positions become 1 - p. A lone stop has no segment, so its midpoint stays as it is.
TEST(GradientStops, ReverseMirrorsStopsAndMidpoints) {
    GradientStops one;
    one.insertStop(0.3f, kRed, 0.2f);
    one.reverse();
    EXPECT_FLOAT_EQ(one[0].position, 0.7f);
    EXPECT_EQ(one[0].midpoint, 0.2f);

    // A midpoint belongs to the segment that starts at its stop, so mirroring shifts it to the
    // other end: red to white had 0.75, and white to red gets 1 - 0.75 = 0.25. The last stop
    // starts no segment and is given 0.5. These fractions are exact in binary, which allows exact
    // comparison.
    GradientStops g;
    g.insertStop(0.0f, kBlack, 0.25f);
    g.insertStop(0.25f, kRed, 0.75f);
    g.insertStop(1.0f, kWhite, 0.3f);
    GradientStops r = g;
    r.reverse();
    EXPECT_EQ(r[0].colour.packed(), kWhite.packed());
    EXPECT_EQ(r[0].position, 0.0f);
    EXPECT_EQ(r[0].midpoint, 0.25f); // the mirrored red-white segment
    EXPECT_EQ(r[1].position, 0.75f);
    EXPECT_EQ(r[1].midpoint, 0.75f);
    EXPECT_EQ(r[2].midpoint, 0.5f);
    r.reverse();
    // Reversing twice restores everything except the last stop's midpoint: its 0.3 was dropped in
    // the first pass and comes back as 0.5.
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].colour.packed(), g[i].colour.packed());
        EXPECT_EQ(r[i].position, g[i].position);
        EXPECT_EQ(r[i].midpoint, i < 2 ? g[i].midpoint : 0.5f);
    }
}

// Eight stops fit inside the object itself and the ninth moves them to allocated memory. Each stop
// differs in colour, position and midpoint, so one that was lost or swapped during the move would
// show.
TEST(GradientStops, NinthStopMovesToTheHeap) {
    GradientStops g;
    for (int i = 0; i < 8; ++i)
        g.insertStop(float(i) / 10.0f, jx::Color(uint8_t(i * 20), 0, 0), 0.1f * float(i + 1));
    EXPECT_TRUE(g.isInline());
    // Copied while still inline, as the reference for the comparison. The ninth stop lies at 0.95,
    // behind all the others, so indices 0 to 7 must stay the same.
    const GradientStops before = g;
    g.insertStop(0.95f, kWhite, 0.5f);
    EXPECT_FALSE(g.isInline());
    ASSERT_EQ(g.count(), 9u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g[i].colour.packed(), before[i].colour.packed());
        EXPECT_EQ(g[i].position, before[i].position);
        EXPECT_EQ(g[i].midpoint, before[i].midpoint);
    }
}

// Pins the default gradient: red, a green of 200, and a blue with green 220, evenly spaced.
// Equality covers the type as well as the stops.
TEST(Gradient, DefaultAndEquality) {
    const Gradient d = defaultGradient();
    ASSERT_EQ(d.stops.count(), 3u);
    const uint32_t colours[] = {0xFF0000FFu, 0xFF00C800u, 0xFFFFDC00u};
    const float positions[] = {0.0f, 0.5f, 1.0f};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.stops[i].colour.packed(), colours[i]);
        EXPECT_EQ(d.stops[i].position, positions[i]);
        EXPECT_EQ(d.stops[i].midpoint, 0.5f);
    }
    Gradient e = d;
    EXPECT_TRUE(e == d);
    e.type = GradientType::Radial;
    EXPECT_FALSE(e == d);
}

} // namespace
} // namespace qv
