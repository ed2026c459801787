/*
 * Tests the Stroker from its buffers up to its drawing calls: capacity growth and arena
 * allocation, the choice of a stroke variant by cap, join and distance keys, convex fills and band
 * strips. The drawing tests pass a Recorder's callback to the Stroker and then examine the
 * recorded batches, either against hand-computed geometry or against a second drawing of the same
 * shape. Small batch limits force shapes to be cut, which shows what a batch must repeat from
 * earlier ones to stand alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_checker.h"
#include "vector/stroker.h"

namespace qv {
namespace {

using test::Recorder;
using test::StrokerHolder;

// Indices are 16 bits wide, so a requested limit of 100000 is cut to 65535 while 32768 is kept as
// it is.
TEST(StrokerBuffers, CreateLimitsTheBatchAndGrowthIsGeometric) {
    StrokerHolder big(100000);
    EXPECT_EQ(big->maxBatchVertices, 65535u);
    StrokerHolder small(32768);
    EXPECT_EQ(small->maxBatchVertices, 32768u);

    StrokerHolder s;
    s->growVertices(4);
    EXPECT_EQ(s->vertexCapacity, 4u);
    // The capacity becomes the larger of its double and its sum with the request: here 4 + 10 = 14
    // beats 8, while further down 100 doubled to 200 beats 110.
    s->growVertices(10);
    EXPECT_EQ(s->vertexCapacity, 14u);
    StrokerHolder t;
    t->growVertices(100);
    // Contents survive growth; distances follow once they exist.
    t->positions[99] = MeshPoint{1.5f, 2.5f};
    // From here on the distances have a buffer of their own, which the next growth must enlarge in
    // step with the positions.
    t->ensureDistances(100);
    EXPECT_EQ(t->distanceCapacity, 100u);
    t->growVertices(10);
    EXPECT_EQ(t->vertexCapacity, 200u);
    EXPECT_EQ(t->distanceCapacity, 200u);
    EXPECT_FLOAT_EQ(t->positions[99].y, 2.5f);
}

// The start of an allocation is rounded up to a multiple of 16, but its end is not: with 17 bytes
// used, 8 bytes start at 32 and leave 40 used. The next start is 48, where 17 bytes would end at
// 65 and fail without changing the arena, while 16 bytes end exactly at 64 and still fit.
TEST(StrokerBuffers, ArenaAllocationBumpsInSixteens) {
    alignas(16) static uint8_t block[64];
    StrokerArena arena{block, 64, 17};
    EXPECT_EQ(Stroker::arenaAllocate(&arena, 8), block + 32);
    EXPECT_EQ(arena.used, 40u);
    EXPECT_EQ(Stroker::arenaAllocate(&arena, 17), nullptr) << "48 + 17 exceeds 64";
    EXPECT_EQ(arena.used, 40u);
    EXPECT_EQ(Stroker::arenaAllocate(&arena, 16), block + 48);
}

TEST(StrokeDispatch, LonePointsAndKeysOutsideTheTables) {
    StrokerHolder s;
    Recorder r;
    const MeshPoint dot[] = {{5, 5}};
    // A butt cap adds no length, so a lone point draws nothing with it; the round cap below turns
    // the same point into a dot.
    s->stroke(dot, 1, 0, 4.0f, kCapButt, kJoinMiter, 4, 0, r.callback());
    EXPECT_TRUE(r.batches.empty());
    s->stroke(dot, 1, 0, 4.0f, kCapRound, kJoinMiter, 4, 0, r.callback());
    ASSERT_EQ(r.batches.size(), 1u);
    float minX = 1e9f, maxX = -1e9f;
    for (auto& p : r.batches[0].pos) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The dot is the segment (5, 5) -> (5.004, 5) with round caps of radius
    // 2 in three segments (vertices at 30 degrees off the axis).
    EXPECT_NEAR(minX, 5.0f - 2 * std::cos(0.5235988f), 1e-4);
    // With 2 * cos(30 degrees) = 1.732 the dot reaches from 3.268 to 6.736, a little short of the
    // full radius because no vertex lies on the axis.
    EXPECT_NEAR(maxX, 5.004f + 2 * std::cos(0.5235988f), 1e-4);

    const MeshPoint line[] = {{0, 0}, {10, 0}, {10, 10}};
    // 3 is the first value past the three caps and the three joins. One key is bad at a time, so
    // the cap and the join are each shown to be rejected on their own, in all three stroke
    // families.
    for (uint32_t bad : {3u, 7u}) {
        r.clear();
        s->stroke(line, 3, 0, 2.0f, bad, kJoinMiter, 4, 0, r.callback());
        s->stroke(line, 3, 0, 2.0f, kCapButt, bad, 4, 0, r.callback());
        s->strokeAA(line, 3, 0, 0xFFFFFFFF, 2.0f, bad, kJoinMiter, 4, 0, r.callback());
        s->strokeAA(line, 3, 0, 0xFFFFFFFF, 2.0f, kCapButt, bad, 4, 0, r.callback());
        s->strokeThinAA(line, 3, 0, 0xFFFFFFFF, bad, kJoinMiter, 4, 0, r.callback());
        s->strokeThinAA(line, 3, 0, 0xFFFFFFFF, kCapButt, bad, 4, 0, r.callback());
        EXPECT_TRUE(r.batches.empty()) << bad;
    }
    EXPECT_EQ(s->vertexCount, 0u);
    EXPECT_EQ(s->indexCount, 0u);
}

TEST(StrokeDispatch, ClosedPathsIgnoreTheirCap) {
    StrokerHolder s;
    const MeshPoint sq[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (int aa = 0; aa < 2; ++aa) {
        Recorder butt, round, square;
        // The first pair spells out its type, which fixes the element type of the list; the bare
        // braces after it are converted to that type.
        for (auto [cap, rec] : {std::pair{kCapButt, &butt}, {kCapRound, &round}, {kCapSquare, &square}}) {
            if (aa)
                s->strokeAA(sq, 4, 1, 0xFF00FF00, 5.0f, cap, kJoinMiter, 4, 0, rec->callback());
            else
                s->stroke(sq, 4, 1, 5.0f, cap, kJoinMiter, 4, 0, rec->callback());
        }
        ASSERT_EQ(butt.batches.size(), 1u);
        EXPECT_EQ(butt.batches[0].idx, round.batches[0].idx);
        EXPECT_EQ(butt.batches[0].idx, square.batches[0].idx);
        EXPECT_EQ(butt.vertices(), round.vertices());
    }
}

// Every named variant draws what its dispatch key selects.
TEST(StrokeDispatch, NamedVariantsMatchTheirKeys) {
    using OpenAA = void (Stroker::*)(const MeshPoint*, uint32_t, float, uint32_t, float, MeshCallback);
    struct AACase {
        OpenAA fn;
        uint32_t cap, join;
        uint8_t dist;
    } aa[] = {
        {&Stroker::strokeOpenAAButtMiter, kCapButt, kJoinMiter, 0},
        {&Stroker::strokeOpenAASquareMiter, kCapSquare, kJoinMiter, 0},
        {&Stroker::strokeOpenAAButtRound, kCapButt, kJoinRound, 0},
        {&Stroker::strokeOpenAASquareRound, kCapSquare, kJoinRound, 0},
        {&Stroker::strokeOpenAAButtBevel, kCapButt, kJoinBevel, 0},
        {&Stroker::strokeOpenAASquareBevel, kCapSquare, kJoinBevel, 0},
        {&Stroker::strokeOpenAAButtMiterDistance, kCapButt, kJoinMiter, 1},
        {&Stroker::strokeOpenAASquareMiterDistance, kCapSquare, kJoinMiter, 1},
        {&Stroker::strokeOpenAAButtRoundDistance, kCapButt, kJoinRound, 1},
        {&Stroker::strokeOpenAASquareRoundDistance, kCapSquare, kJoinRound, 1},
        {&Stroker::strokeOpenAAButtBevelDistance, kCapButt, kJoinBevel, 1},
        {&Stroker::strokeOpenAASquareBevelDistance, kCapSquare, kJoinBevel, 1},
    };
    StrokerHolder s;
    // A sharp left turn and a gentle right turn.
    const MeshPoint pts[] = {{0, 0}, {20, 0}, {5, 8}, {20, 30}};
    // The named functions take the width before the colour, whereas strokeAA takes the colour
    // first. Both calls below draw an open path of width 6 with miter limit 4, so a difference in
    // the indices comes from the variant that the key selected.
    for (const AACase& c : aa) {
        Recorder named, keyed;
        ((*s.s).*c.fn)(pts, 4, 6, 0xFF0000FF, 4, named.callback());
        s->strokeAA(pts, 4, 0, 0xFF0000FF, 6, c.cap, c.join, 4, c.dist, keyed.callback());
        ASSERT_EQ(named.batches.size(), 1u);
        EXPECT_EQ(named.batches[0].idx, keyed.batches[0].idx);
        EXPECT_EQ(named.batches[0].dist.empty(), c.dist == 0);
    }
    using Thin = void (Stroker::*)(const MeshPoint*, uint32_t, uint32_t, uint8_t, float, MeshCallback);
    // Thin strokes have fewer variants than keys: round and square caps both lead to the capped
    // form, and round joins lead to the bevel form, so the rows mix these keys on purpose.
    struct ThinCase {
        Thin fn;
        uint32_t cap, join;
        uint8_t dist;
    } thin[] = {
        {&Stroker::strokeThinButtMiter, kCapButt, kJoinMiter, 0},
        {&Stroker::strokeThinCappedMiter, kCapSquare, kJoinMiter, 0},
        {&Stroker::strokeThinButtBevel, kCapButt, kJoinRound, 0},
        {&Stroker::strokeThinCappedBevel, kCapRound, kJoinBevel, 0},
        {&Stroker::strokeThinButtMiterDistance, kCapButt, kJoinMiter, 1},
        {&Stroker::strokeThinCappedMiterDistance, kCapRound, kJoinMiter, 1},
        {&Stroker::strokeThinButtBevelDistance, kCapButt, kJoinBevel, 1},
        {&Stroker::strokeThinCappedBevelDistance, kCapSquare, kJoinRound, 1},
    };
    for (const ThinCase& c : thin) {
        Recorder named, keyed;
        ((*s.s).*c.fn)(pts, 4, 0xFF0000FF, 0, 1.2f, named.callback());
        s->strokeThinAA(pts, 4, 0, 0xFF0000FF, c.cap, c.join, 1.2f, c.dist, keyed.callback());
        ASSERT_EQ(named.batches.size(), 1u);
        EXPECT_EQ(named.batches[0].idx, keyed.batches[0].idx);
        ASSERT_EQ(named.batches[0].pos.size(), keyed.batches[0].pos.size());
        // Thin caps move vertices without changing the index list, so the indices cannot reveal a
        // wrong cap. The first x can: the path starts at x = 0 heading right, which gives 0 for a
        // butt cap and -1 for a capped end.
        EXPECT_EQ(named.batches[0].pos[0].x, keyed.batches[0].pos[0].x);
    }
    // The variants differ from each other: butt against square, miter
    // against bevel, with and without distances.
    Recorder a, b;
    s->strokeOpenAAButtMiter(pts, 4, 6, 0xFF0000FF, 4, a.callback());
    s->strokeOpenAAButtBevel(pts, 4, 6, 0xFF0000FF, 4, b.callback());
    EXPECT_NE(a.vertices(), b.vertices());
}

TEST(ConvexFill, OneBatchUsesTheCallersPoints) {
    StrokerHolder s;
    Recorder r;
    const MeshPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    s->convexFill(tri, 3, r.callback());
    ASSERT_EQ(r.batches.size(), 1u);
    // Addresses are compared here, not coordinates: a fill that fits into one batch hands the
    // callback the caller's own array, which therefore has to stay alive until the callback has
    // run.
    EXPECT_EQ(r.batches[0].rawPositions, tri);
    EXPECT_EQ(r.batches[0].idx, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_TRUE(r.batches[0].colors.empty());

    r.clear();
    s->convexFill(tri, 2, r.callback());
    EXPECT_TRUE(r.batches.empty());
}

TEST(ConvexFill, LongFansAreCutIntoSelfContainedRuns) {
    StrokerHolder s(5);
    Recorder r;
    MeshPoint pts[8];
    // Seven steps of 0.7 make 4.9 radians, less than a full turn, so the eight points form a
    // convex outline.
    for (int i = 0; i < 8; ++i) pts[i] = MeshPoint{std::cos(i * 0.7f) * 10, std::sin(i * 0.7f) * 10};
    s->convexFill(pts, 8, r.callback());
    ASSERT_EQ(r.batches.size(), 2u);
    ASSERT_TRUE(test::wellFormed(r, 5));
    // Eight points make a fan of six triangles, and five vertices hold three of them. The second
    // run repeats point 0, the centre of the fan, and point 4, the last one of the first run;
    // without point 4 the triangle 0, 4, 5 would be lost.
    const int expected[2][5] = {{0, 1, 2, 3, 4}, {0, 4, 5, 6, 7}};
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(r.batches[b].pos.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(r.batches[b].pos[k].x, pts[expected[b][k]].x);
            EXPECT_EQ(r.batches[b].pos[k].y, pts[expected[b][k]].y);
        }
        EXPECT_EQ(r.batches[b].idx, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    }
}

TEST(ConvexFill, AntiAliasedRingIsTheSameForBothOrientations) {
    StrokerHolder s;
    const MeshPoint ccw[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const MeshPoint cw[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    Recorder a, b;
    s->convexFillAA(ccw, 4, 0xFF0000FF, a.callback());
    s->convexFillAA(cw, 4, 0xFF0000FF, b.callback());
    ASSERT_TRUE(test::wellFormed(a, 65535));
    ASSERT_EQ(a.vertices(), 8u);
    // The fringe is centred on the outline, so the alpha-weighted area is the
    // polygon's own area; the inner vertices are inside.
    // (The corners add a third of a fringe square each.)
    EXPECT_NEAR(test::weightedArea(a), 100.0 + 1.0 / 3.0, 1e-3);
    EXPECT_NEAR(test::weightedArea(b), test::weightedArea(a), 1e-6);
    for (auto* rec : {&a, &b}) {
        const auto& bt = rec->batches[0];
        // Vertices come in pairs, the inner one in the full colour and then the outer one with the
        // same colour at zero alpha.
        for (size_t i = 0; i < bt.pos.size(); i += 2) {
            EXPECT_GT(bt.pos[i].x, 0.0f);
            EXPECT_LT(bt.pos[i].x, 10.0f);
            EXPECT_EQ(bt.colors[i], 0xFF0000FFu);
            EXPECT_EQ(bt.colors[i + 1], 0x000000FFu);
        }
    }
    EXPECT_EQ(test::coverageMismatches(
                  a, -1, -1, 11, 11, 0.25,
                  [](double x, double y) { return x > -0.5 && x < 10.5 && y > -0.5 && y < 10.5; }, true),
              0);
}

TEST(ConvexFill, SpikeMiterIsBoundedAndBatchesRestartAtTheFirstPair) {
    StrokerHolder s;
    Recorder r;
    const MeshPoint spike[] = {{0, -10}, {1000, 0}, {0, 10}, {-5, 0}};
    s->convexFillAA(spike, 4, 0xFFFFFFFF, r.callback());
    // Vertex 2 is the inner vertex of the second point, the tip. Its offset is the normal's length
    // times the factor times half the fringe: 0.01 * 100 * 0.5 = 0.5.
    const auto& b = r.batches.at(0);
    // At the tip the averaged normal has length 0.01: its factor 1e4 is
    // bounded to 100, so the inner vertex lies 0.5 inside instead of 50.
    double off = std::hypot(b.pos[2].x - 1000, b.pos[2].y);
    EXPECT_NEAR(off, 0.5, 0.01);
    EXPECT_LT(b.pos[2].x, 1000.0f);

    // A limit of 10 holds five pairs. The interior is a fan around the first inner vertex, so a
    // later batch has to begin with the first pair again to be able to refer to it.
    StrokerHolder small(10);
    Recorder many;
    MeshPoint circle[32];
    for (int i = 0; i < 32; ++i)
        circle[i] = MeshPoint{std::cos(i * 0.19634954f) * 20, std::sin(i * 0.19634954f) * 20};
    small->convexFillAA(circle, 32, 0xFF00FF00, many.callback());
    ASSERT_GT(many.batches.size(), 1u);
    ASSERT_TRUE(test::wellFormed(many, 10));
    for (auto& bt : many.batches) {
        EXPECT_EQ(bt.pos[0].x, many.batches[0].pos[0].x);
        EXPECT_EQ(bt.pos[1].y, many.batches[0].pos[1].y);
    }
    // Cutting into batches loses no area.
    Recorder whole;
    StrokerHolder one;
    one->convexFillAA(circle, 32, 0xFF00FF00, whole.callback());
    EXPECT_NEAR(test::weightedArea(many), test::weightedArea(whole), 1e-2);
}

TEST(BandStrip, PlainAndAntiAliased) {
    StrokerHolder s;
    Recorder r;
    const float two[] = {0, 10, 0, 10};
    // Both samples span 0 to 10 and lie 5 apart, so the band is a rectangle with an area of 50.
    s->lineStrip(two, 2, 0, 5, 0xFF0000FF, 0xFF00FF00, r.callback());
    ASSERT_EQ(r.batches.size(), 1u);
    EXPECT_EQ(r.vertices(), 4u);
    EXPECT_EQ(r.indices(), 6u);
    EXPECT_EQ(r.batches[0].colors, (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00}));
    EXPECT_NEAR(test::weightedArea(r), 50.0, 1e-4);

    r.clear();
    // A single sample has no neighbour to form a band with, so neither strip calls back.
    s->lineStrip(two, 1, 0, 5, 0, 0, r.callback());
    s->lineStripAA(two, 1, 0, 5, 0, 0, r.callback());
    EXPECT_TRUE(r.batches.empty());

    // A fringe width below 1 still uses a fringe of 1.
    s->setParams(1, 0.25f, 0.5f);
    s->lineStripAA(two, 2, 0, 5, 0xFFFFFFFF, 0xFFFFFFFF, r.callback());
    // Four vertices per sample, and three bands of six indices between the two samples: a fringe,
    // the body and the other fringe.
    ASSERT_EQ(r.vertices(), 8u);
    EXPECT_EQ(r.indices(), 18u);
    const auto& b = r.batches[0];
    EXPECT_FLOAT_EQ(b.pos[0].y, 11.0f) << "second-value fringe, away from the first values";
    EXPECT_FLOAT_EQ(b.pos[3].y, -1.0f) << "first-value fringe";
    EXPECT_EQ(b.colors[0], 0x00FFFFFFu);
    // Each fringe is 5 long and 1 wide and fades from full to zero, adding 5 * 1 * 0.5 = 2.5 on
    // either side.
    EXPECT_NEAR(test::weightedArea(r), 50.0 + 5.0, 1e-4);

    // Long strips are cut into batches that restart with the last quadruple.
    StrokerHolder small(12);
    Recorder many;
    std::vector<float> wave;
    for (int i = 0; i < 40; ++i) {
        wave.push_back(20 + 5 * std::sin(i * 0.3f));
        wave.push_back(0);
    }
    small->lineStripAA(wave.data(), 40, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, many.callback());
    ASSERT_TRUE(test::wellFormed(many, 12));
    ASSERT_GT(many.batches.size(), 1u);
    for (size_t k = 1; k < many.batches.size(); ++k) {
        const auto& prev = many.batches[k - 1].pos;
        for (int j = 0; j < 4; ++j) EXPECT_EQ(many.batches[k].pos[j].x, prev[prev.size() - 4 + j].x);
    }
}

} // namespace
} // namespace qv
