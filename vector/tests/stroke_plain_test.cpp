#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "mesh_checker.h"
#include "vector/stroker.h"

namespace qv {
namespace {

using test::Recorder;
using test::StrokerHolder;

TEST(PlainStroke, RoundSegmentCountsFollowTheWidth) {
    // A two-point round-capped stroke has two caps of n vertices each and
    // 6n - 6 indices, so n is visible in its counts.
    struct Case {
        float width;
        uint32_t n;
    } cases[] = {{1, 2}, {2, 3}, {20, 8}};
    StrokerHolder s;
    const MeshPoint seg[] = {{0, 0}, {30, 0}};
    for (const Case& c : cases) {
        Recorder r;
        s->stroke(seg, 2, 0, c.width, kCapRound, kJoinMiter, 4, 0, r.callback());
        EXPECT_EQ(r.vertices(), 2 * c.n) << c.width;
        EXPECT_EQ(r.indices(), 6 * c.n - 6) << c.width;
        EXPECT_TRUE(r.batches[0].colors.empty());
        EXPECT_TRUE(r.batches[0].dist.empty());
    }
    // A scale that is not a number takes the fewest segments, not the most.
    s->setParams(std::nanf(""), 0.25f, 1.0f);
    Recorder r;
    s->stroke(seg, 2, 0, 20, kCapRound, kJoinMiter, 4, 0, r.callback());
    EXPECT_EQ(r.vertices(), 4u);
}

TEST(PlainStroke, StraightButtPolylineIsOneQuadPerSegment) {
    StrokerHolder s;
    for (uint32_t count : {2u, 3u, 7u}) {
        std::vector<MeshPoint> pts;
        for (uint32_t i = 0; i < count; ++i) pts.push_back(MeshPoint{float(i) * 10, 0});
        Recorder r;
        s->stroke(pts.data(), count, 0, 4, kCapButt, kJoinMiter, 4, 0, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        EXPECT_EQ(r.vertices(), 2 * count);
        EXPECT_EQ(r.indices(), 6 * (count - 1));
        EXPECT_NEAR(test::weightedArea(r), 4.0 * 10 * (count - 1), 1e-3);
    }
}

// Coverage of a stroked L against its exact outline, per join.
TEST(PlainStroke, JoinsCoverTheirOutline) {
    StrokerHolder s;
    const MeshPoint L[] = {{0, 0}, {20, 0}, {20, 20}};
    const double h = 3;
    auto nearPolyline = [&](double x, double y) {
        return test::segmentDistance(x, y, 0, 0, 20, 0) < h || test::segmentDistance(x, y, 20, 0, 20, 20) < h;
    };
    struct Case {
        uint32_t join;
        std::function<bool(double, double)> inside;
    } cases[] = {
        {kJoinMiter,
         [&](double x, double y) {
             return (x > 0 && x < 23 && y > -3 && y < 3) || (x > 17 && x < 23 && y > -3 && y < 20);
         }},
        {kJoinBevel,
         [&](double x, double y) {
             return nearPolyline(x, y) && x > 0 && y < 20 && !(x > 20 && y < 0 && (x - 20) - y > 3);
         }},
        {kJoinRound, [&](double x, double y) { return nearPolyline(x, y) && x > 0 && y < 20; }},
    };
    for (auto& c : cases) {
        Recorder r;
        s->stroke(L, 3, 0, 2 * h, kCapButt, c.join, 4, 0, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        const double step = c.join == kJoinRound ? 0.5 : 0.25;
        int bad = test::coverageMismatches(r, -5, -5, 25, 22, step, c.inside, false);
        // The flattened arc of a round join misses a few samples under its chords.
        EXPECT_LE(bad, c.join == kJoinRound ? 6 : 0) << "join " << c.join;
    }
}

TEST(PlainStroke, RoundJoinSegmentsAndReversal) {
    StrokerHolder s;
    // Width 20: n = 8; a right angle gets k = 3 (two arc vertices), a
    // reversal k = 7, on top of the split form's vertices.
    const MeshPoint right[] = {{0, 0}, {100, 0}, {100, 100}};
    Recorder r;
    s->stroke(right, 3, 0, 20, kCapButt, kJoinRound, 4, 0, r.callback());
    // start 2 + join (Mi, O0, 2 arc, O1) 5 + end 2
    EXPECT_EQ(r.vertices(), 9u);
    EXPECT_EQ(r.indices(), 6u + 3 * 3 + 6);

    const MeshPoint back[] = {{0, 0}, {100, 0}, {0, 0}};
    Recorder b;
    s->stroke(back, 3, 0, 20, kCapButt, kJoinRound, 4, 0, b.callback());
    // start 2 + split join (I0, P, O0, 6 arc, O1, I1) 11 + end 2
    EXPECT_EQ(b.vertices(), 15u);
    // The half disc runs round the front of the turning point, radius 10.
    float maxX = 0;
    for (auto& p : b.batches[0].pos) {
        maxX = std::max(maxX, p.x);
        if (p.x > 50) {
            EXPECT_LE(std::hypot(p.x - 100, p.y), 10.001);
        }
    }
    EXPECT_GT(maxX, 109.5f);
}

TEST(PlainStroke, ClosedSquareIsARing) {
    StrokerHolder s;
    const MeshPoint sq[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    Recorder r;
    s->stroke(sq, 4, 1, 4, kCapButt, kJoinMiter, 4, 0, r.callback());
    ASSERT_TRUE(test::wellFormed(r, 65535));
    EXPECT_EQ(r.vertices(), 8u);
    EXPECT_EQ(r.indices(), 24u);
    EXPECT_NEAR(test::weightedArea(r), 24.0 * 24 - 16 * 16, 1e-3);
    EXPECT_EQ(test::coverageMismatches(
                  r, -4, -4, 24, 24, 0.25,
                  [](double x, double y) {
                      bool outer = x > -2 && x < 22 && y > -2 && y < 22;
                      bool inner = x > 2 && x < 18 && y > 2 && y < 18;
                      return outer && !inner;
                  },
                  true),
              0);
}

TEST(PlainStroke, LongPolylinesAreCutIntoSelfContainedBatches) {
    const uint32_t limit = 64;
    std::vector<MeshPoint> zig;
    for (int i = 0; i < 200; ++i) zig.push_back(MeshPoint{float(i) * 5, (i % 2) ? 4.0f : 0.0f});
    for (int closed = 0; closed < 2; ++closed)
        for (int dist = 0; dist < 2; ++dist) {
            StrokerHolder small(limit), big;
            Recorder cut, whole;
            small->stroke(zig.data(), uint32_t(zig.size()), uint8_t(closed), 1, kCapRound, kJoinBevel, 4,
                          uint8_t(dist), cut.callback());
            big->stroke(zig.data(), uint32_t(zig.size()), uint8_t(closed), 1, kCapRound, kJoinBevel, 4,
                        uint8_t(dist), whole.callback());
            ASSERT_GT(cut.batches.size(), 3u);
            ASSERT_EQ(whole.batches.size(), 1u);
            ASSERT_TRUE(test::wellFormed(cut, limit));
            EXPECT_EQ(small->vertexCount, 0u);
            // The carried pair adds vertices but no triangles.
            EXPECT_EQ(cut.indices(), whole.indices()) << closed << dist;
            EXPECT_NEAR(test::weightedArea(cut), test::weightedArea(whole), 1e-2);
            for (size_t k = 1; k < cut.batches.size(); ++k) {
                const auto& prev = cut.batches[k - 1].pos;
                bool found = false; // the carried pair comes from the previous batch
                for (auto& p : prev)
                    found |= (p.x == cut.batches[k].pos[0].x && p.y == cut.batches[k].pos[0].y);
                EXPECT_TRUE(found);
            }
        }
}

TEST(PlainStroke, DistancesRunAlongThePath) {
    StrokerHolder s;
    const MeshPoint pts[] = {{0, 0}, {30, 0}, {30, 40}};
    Recorder r;
    s->stroke(pts, 3, 0, 4, kCapButt, kJoinMiter, 4, 1, r.callback());
    const auto& b = r.batches.at(0);
    ASSERT_EQ(b.dist.size(), b.pos.size());
    EXPECT_FLOAT_EQ(b.dist[0], 0.0f);
    EXPECT_FLOAT_EQ(b.dist.back(), 70.0f);
    // Every join vertex carries the join's distance (the projections of I0
    // and O0 onto the incoming segment land there too at a right angle).
    for (size_t i = 2; i + 2 < b.pos.size(); ++i) EXPECT_NEAR(b.dist[i], 30.0f, 1e-4) << i;

    // Closed: the walk starts at the last point, the closing copies carry
    // the full perimeter plus the closing segment.
    const MeshPoint sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Recorder c;
    s->stroke(sq, 4, 1, 2, kCapButt, kJoinMiter, 4, 1, c.callback());
    const auto& cb = c.batches.at(0);
    EXPECT_NEAR(cb.dist[1], 10.0f, 1e-4);
    EXPECT_NEAR(cb.dist[cb.dist.size() - 1], 50.0f, 1e-4);
    EXPECT_NEAR(cb.dist[cb.dist.size() - 2], 50.0f, 1e-4);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Both turn directions, every join, with and without distances: no holes in
// the stroke's body and (without the inner split) no double cover. For the
// thin strokes the body is the line's inner half fringe.
TEST(PlainStroke, BothTurnDirectionsLeaveNoHoles) {
    test::StrokerHolder s;
    const MeshPoint left[] = {{0, 0}, {30, 0}, {30, 30}, {60, 10}};
    const MeshPoint right[] = {{0, 30}, {30, 30}, {30, 0}, {60, 20}};
    for (int thin = 0; thin < 2; ++thin)
        for (const MeshPoint* pts : {left, right})
            for (uint32_t join : {kJoinMiter, kJoinRound, kJoinBevel})
                for (uint8_t dist = 0; dist < 2; ++dist) {
                    test::Recorder r;
                    if (thin)
                        s->strokeThinAA(pts, 4, 0, 0xFFFFFFFF, kCapButt, join, 4, dist, r.callback());
                    else
                        s->stroke(pts, 4, 0, 5, kCapButt, join, 4, dist, r.callback());
                    ASSERT_TRUE(test::wellFormed(r, 65535));
                    const double body = thin ? 0.45 : 2.45;
                    int holes = 0, doubles = 0;
                    for (double y = -4.37; y < 34; y += 0.25)
                        for (double x = 0.61; x < 60; x += 0.25) {
                            double d = 1e9;
                            for (int k = 0; k < 3; ++k)
                                d = std::min(d, test::segmentDistance(x, y, pts[k].x, pts[k].y, pts[k + 1].x,
                                                                      pts[k + 1].y));
                            const bool nearJoint = std::hypot(x - pts[1].x, y - pts[1].y) < 3 ||
                                                   std::hypot(x - pts[2].x, y - pts[2].y) < 3;
                            // Butt ends stop at the last point.
                            if (std::hypot(x - pts[3].x, y - pts[3].y) < 3) continue;
                            const int c = test::coverCount(r, x, y);
                            // Thin round joins are bevels; bevels cut the outer corner.
                            const bool bevelled = join == kJoinBevel || (thin && join == kJoinRound);
                            // Round joins take at least one segment per two flattening steps,
                            // so their chords may cut up to about 0.4 into the disc.
                            const double reach = join == kJoinRound && nearJoint ? body - 0.4 : body;
                            if (d < reach && c == 0 && !(bevelled && nearJoint)) ++holes;
                            if (c > 1) ++doubles;
                        }
                    EXPECT_EQ(holes, 0) << "thin " << thin << " join " << join << " dist " << int(dist)
                                        << (pts == left ? " left" : " right");
                    if (!dist) {
                        EXPECT_EQ(doubles, 0)
                            << "thin " << thin << " join " << join << (pts == left ? " left" : " right");
                    }
                }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(PlainStroke, CapsCoverTheirOutline) {
    test::StrokerHolder s;
    // A slanted segment, so that no cap is axis-aligned.
    const MeshPoint seg[] = {{10, 10}, {40, 30}};
    const double h = 4;
    const double len = std::hypot(30.0, 20.0);
    const double dx = 30 / len, dy = 20 / len;
    auto along = [&](double x, double y) { return (x - 10) * dx + (y - 10) * dy; };
    auto across = [&](double x, double y) { return std::fabs(-(x - 10) * dy + (y - 10) * dx); };
    struct Case {
        uint32_t cap;
        std::function<int(double, double)> inside; // 1 in, 0 out, -1 within the flattening band
    } cases[] = {
        {kCapButt,
         [&](double x, double y) { return int(across(x, y) < h && along(x, y) > 0 && along(x, y) < len); }},
        {kCapSquare,
         [&](double x, double y) {
             return int(across(x, y) < h && along(x, y) > -h && along(x, y) < len + h);
         }},
        {kCapRound,
         [&](double x, double y) {
             double d = test::segmentDistance(x, y, 10, 10, 40, 30);
             return d < h - 0.3 ? 1 : (d < h ? -1 : 0);
         }},
    };
    for (const Case& c : cases) {
        test::Recorder r;
        s->stroke(seg, 2, 0, 2 * h, c.cap, kJoinMiter, 4, 0, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        int bad = 0;
        for (double y = 0.37; y < 40; y += 0.25)
            for (double x = 0.61; x < 50; x += 0.25) {
                const int want = c.inside(x, y);
                if (want < 0) continue;
                const int got = test::coverCount(r, x, y);
                if ((got > 0) != (want == 1) || got > 1) ++bad;
            }
        EXPECT_EQ(bad, 0) << "cap " << c.cap;
    }
}

} // namespace
} // namespace qv
