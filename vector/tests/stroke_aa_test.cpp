#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh_checker.h"
#include "vector/stroker.h"

namespace qv {
namespace {

using test::Recorder;
using test::StrokerHolder;

constexpr uint32_t kFull = 0xFF2040A0, kClear = 0x002040A0;

void expectPoints(const test::RecordedBatch& b, size_t first, std::vector<MeshPoint> expected) {
    ASSERT_GE(b.pos.size(), first + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(b.pos[first + i].x, expected[i].x, 1e-5) << "vertex " << first + i;
        EXPECT_NEAR(b.pos[first + i].y, expected[i].y, 1e-5) << "vertex " << first + i;
    }
}

TEST(AAStroke, ButtAndSquareSegment) {
    StrokerHolder s;
    const MeshPoint seg[] = {{0, 0}, {10, 0}};
    Recorder r;
    s->strokeAA(seg, 2, 0, kFull, 3, kCapButt, kJoinMiter, 4, 0, r.callback());
    ASSERT_EQ(r.batches.size(), 1u);
    const auto& b = r.batches[0];
    expectPoints(b, 0, {{-1, 2}, {0, 1}, {0, -1}, {-1, -2}, {11, 2}, {10, 1}, {10, -1}, {11, -2}});
    EXPECT_EQ(b.colors, (std::vector<uint32_t>{kClear, kFull, kFull, kClear, kClear, kFull, kFull, kClear}));
    EXPECT_EQ(b.idx, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 1, 2, 6,
                                            1, 6, 5, 2, 3, 7, 2, 7, 6, 4, 5, 6, 4, 6, 7}));
    EXPECT_TRUE(b.dist.empty());

    Recorder q;
    s->strokeOpenAASquareMiter(seg, 2, 3, kFull, 4, q.callback());
    expectPoints(q.batches.at(0), 0,
                 {{-2, 2}, {-1, 1}, {-1, -1}, {-2, -2}, {12, 2}, {11, 1}, {11, -1}, {12, -2}});
}

// Round caps in every direction: cap vertex j lies at the angle of the
// cap's first normal plus (start) or minus (end) j * pi / (n - 1), for the
// anti-aliased pair (core, fringe) and for the plain stroke's outline.
TEST(AAStroke, RoundCapsTurnFromTheNormalInEveryDirection) {
    StrokerHolder s;
    for (float width : {2.0f, 5.0f, 21.0f, 300.0f})
        for (int k = 0; k < 24; ++k) {
            const float angle = float(k) * 0.2618f + 0.01f;
            const MeshPoint P{3.5f, -7.25f}, Q{P.x + 40 * std::cos(angle), P.y + 40 * std::sin(angle)};
            const MeshPoint seg[] = {P, Q};
            const float dx = (Q.x - P.x) / 40, dy = (Q.y - P.y) / 40;
            const double alpha = std::atan2(double(dx), double(-dy));
            auto expectCap = [&](const test::RecordedBatch& b, uint32_t first, uint32_t n, uint32_t stride,
                                 MeshPoint C, double a0, double sign, const float* radii) {
                for (uint32_t j = 0; j < n; ++j) {
                    const double t = a0 + sign * double(j) * (M_PI / double(n - 1));
                    for (uint32_t r = 0; r < stride; ++r) {
                        const MeshPoint& v = b.pos.at(first + j * stride + r);
                        EXPECT_NEAR(v.x, C.x + radii[r] * std::cos(t), 2e-5 * radii[r]) << width << " " << k;
                        EXPECT_NEAR(v.y, C.y + radii[r] * std::sin(t), 2e-5 * radii[r]) << width << " " << k;
                    }
                }
            };
            Recorder aa;
            s->strokeAA(seg, 2, 0, kFull, width, kCapRound, kJoinMiter, 4, 0, aa.callback());
            ASSERT_EQ(aa.batches.size(), 1u);
            const uint32_t n = uint32_t(aa.batches[0].pos.size() / 4);
            const float aaRadii[2] = {(width - 1) / 2, (width + 1) / 2};
            expectCap(aa.batches[0], 0, n, 2, P, alpha, 1, aaRadii);
            expectCap(aa.batches[0], 2 * n, n, 2, Q, alpha, -1, aaRadii);

            Recorder plain;
            s->stroke(seg, 2, 0, width, kCapRound, kJoinMiter, 4, 0, plain.callback());
            ASSERT_EQ(plain.batches.size(), 1u);
            const uint32_t m = uint32_t(plain.batches[0].pos.size() / 2);
            const float plainRadius[1] = {width / 2};
            expectCap(plain.batches[0], 0, m, 1, P, alpha, 1, plainRadius);
            expectCap(plain.batches[0], m, m, 1, Q, alpha, -1, plainRadius);
        }
}

TEST(AAStroke, RoundCappedSegmentCounts) {
    struct Case {
        float width;
        uint32_t vertices, indices;
    } cases[] = {{2, 8, 30}, {5, 16, 66}, {21, 32, 138}};
    StrokerHolder s;
    const MeshPoint seg[] = {{0, 0}, {40, 0}};
    for (const Case& c : cases) {
        Recorder r;
        s->strokeAA(seg, 2, 0, kFull, c.width, kCapRound, kJoinMiter, 4, 0, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        EXPECT_EQ(r.vertices(), c.vertices) << c.width;
        EXPECT_EQ(r.indices(), c.indices) << c.width;
        // Core vertices on the core radius, fringe vertices one fringe further.
        const auto& b = r.batches[0];
        const float hc = (c.width - 1) / 2;
        for (size_t i = 0; i < b.pos.size(); ++i) {
            const float cx = b.pos[i].x < 20 ? 0.0f : 40.0f;
            const float rad = std::hypot(b.pos[i].x - cx, b.pos[i].y);
            EXPECT_NEAR(rad, b.colors[i] == kFull ? hc : hc + 1, 1e-4);
        }
    }
}

TEST(AAStroke, ThroughAMiddlePointPerJoin) {
    struct Case {
        uint32_t join;
        uint8_t dist;
        uint32_t vertices, indices;
    } cases[] = {
        {kJoinMiter, 0, 12, 48}, {kJoinBevel, 0, 14, 57}, {kJoinRound, 0, 16, 66}, {kJoinMiter, 1, 19, 69}};
    StrokerHolder s;
    const MeshPoint pts[] = {{0, 0}, {5, 0}, {10, 0}};
    for (const Case& c : cases) {
        Recorder r;
        s->strokeAA(pts, 3, 0, kFull, 3, kCapButt, c.join, 4, c.dist, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        EXPECT_EQ(r.vertices(), c.vertices) << c.join << "/" << int(c.dist);
        EXPECT_EQ(r.indices(), c.indices) << c.join << "/" << int(c.dist);
        // A straight stroke: its rectangle, half a fringe at each end and the
        // third of a fringe square that each end corner adds.
        EXPECT_NEAR(test::weightedArea(r), 33.0 + 1.0 / 3.0, 1e-3) << c.join;
        const auto& b = r.batches[0];
        if (c.join == kJoinMiter && !c.dist) expectPoints(b, 4, {{5, 2}, {5, 1}, {5, -1}, {5, -2}});
        if (c.dist) {
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b.dist[i], 0.0f);
            for (int i = 4; i < 15; ++i) EXPECT_NEAR(b.dist[i], 5.0f, 1e-5) << i;
            for (int i = 15; i < 19; ++i) EXPECT_FLOAT_EQ(b.dist[i], 10.0f);
        }
    }
}

TEST(AAStroke, ClosedSquarePerJoin) {
    struct Case {
        uint32_t join;
        float miterLimit;
        uint8_t dist;
        uint32_t vertices, indices;
    } cases[] = {{kJoinMiter, 1.5f, 0, 16, 72},
                 {kJoinMiter, 1.4f, 0, 24, 108},
                 {kJoinBevel, 4, 0, 24, 108},
                 {kJoinRound, 4, 0, 32, 144},
                 {kJoinMiter, 1.5f, 1, 48, 153}};
    StrokerHolder s;
    const MeshPoint sq[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    for (const Case& c : cases) {
        Recorder r;
        s->strokeAA(sq, 4, 1, kFull, 5, kCapButt, c.join, c.miterLimit, c.dist, r.callback());
        ASSERT_TRUE(test::wellFormed(r, 65535));
        EXPECT_EQ(r.vertices(), c.vertices) << c.join << " " << c.miterLimit;
        EXPECT_EQ(r.indices(), c.indices) << c.join << " " << c.miterLimit;
    }
    Recorder r;
    s->strokeAA(sq, 4, 1, kFull, 5, kCapButt, kJoinMiter, 4, 0, r.callback());
    const auto& b = r.batches[0];
    expectPoints(b, 0, {{3, 3}, {2, 2}, {-2, -2}, {-3, -3}});
    EXPECT_EQ(b.colors[0], kClear);
    EXPECT_EQ(b.colors[1], kFull);
    // The ring's alpha integral is its nominal area (25^2 - 15^2), in either
    // orientation and for every join (the bevel and round ones cut or round
    // the outer corners a little).
    EXPECT_NEAR(test::weightedArea(r), 400.0, 1e-3);
    const MeshPoint cw[] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
    for (uint32_t join : {kJoinMiter, kJoinRound, kJoinBevel}) {
        Recorder a, b;
        s->strokeAA(sq, 4, 1, kFull, 5, kCapButt, join, 4, 0, a.callback());
        s->strokeAA(cw, 4, 1, kFull, 5, kCapButt, join, 4, 0, b.callback());
        EXPECT_EQ(a.vertices(), b.vertices());
        EXPECT_NEAR(test::weightedArea(a), test::weightedArea(b), 1e-3) << join;
        // Bevels cut a right triangle of leg 2.5 off each corner, round joins
        // leave the quarter disc (less a little for the flattening).
        const double expected = join == kJoinMiter   ? 400.0
                                : join == kJoinBevel ? 400.0 - 4 * 3.125
                                                     : 400.0 - (4 - 3.14159265) * 6.25;
        EXPECT_NEAR(test::weightedArea(a), expected, join == kJoinMiter ? 1e-3 : 2.5) << join;
        if (join == kJoinMiter) {
            // The mesh spans one fringe beyond the core on both sides, once.
            EXPECT_EQ(test::coverageMismatches(
                          b, -5, -5, 25, 25, 0.25,
                          [](double x, double y) {
                              const bool outer = x > -3 && x < 23 && y > -3 && y < 23;
                              const bool hole = x > 3 && x < 17 && y > 3 && y < 17;
                              return outer && !hole;
                          },
                          true),
                      0);
        }
    }

    // Distances: corners 20, 40, 60, 80 (the walk starts at (0, 20)), the
    // appended closing section 100.
    Recorder d;
    s->strokeAA(sq, 4, 1, kFull, 5, kCapButt, kJoinMiter, 1.5f, 1, d.callback());
    const auto& db = d.batches[0];
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 2; k < 11; ++k) EXPECT_NEAR(db.dist[corner * 11 + k], 20.0f * (corner + 1), 1e-4);
    for (int k = 44; k < 48; ++k) EXPECT_NEAR(db.dist[k], 100.0f, 1e-4);
}

TEST(AAStroke, JointTests) {
    StrokerHolder s;
    // Right angle with long segments: miter pair kept at 1.5, lost at 1.4, and
    // a limit of 1.0 acts as 1.01.
    const MeshPoint right[] = {{0, 0}, {20, 0}, {20, 20}};
    auto count = [&](const MeshPoint* p, float width, uint32_t join, float limit) {
        Recorder r;
        s->strokeAA(p, 3, 0, kFull, width, kCapButt, join, limit, 0, r.callback());
        return r.vertices();
    };
    EXPECT_EQ(count(right, 3, kJoinMiter, 1.5f), 12u);
    EXPECT_EQ(count(right, 3, kJoinMiter, 1.4f), 14u);
    EXPECT_EQ(count(right, 3, kJoinMiter, 1.0f), count(right, 3, kJoinMiter, 1.01f));

    // Overlap: right angle between segments of length 1 overlaps, of length 2 not.
    const MeshPoint short1[] = {{0, 0}, {1, 0}, {1, 1}};
    const MeshPoint short2[] = {{0, 0}, {2, 0}, {2, 2}};
    EXPECT_EQ(count(short1, 3, kJoinBevel, 4), 8u + 9u);
    EXPECT_EQ(count(short2, 3, kJoinBevel, 4), 8u + 6u);

    // Reversal: fan joint with overlap whose centre is the midpoint of the
    // outer core points, (10 - f, 0).
    const MeshPoint back[] = {{0, 0}, {10, 0}, {0, 0}};
    Recorder r;
    s->strokeAA(back, 3, 0, kFull, 3, kCapButt, kJoinBevel, 4, 0, r.callback());
    const auto& b = r.batches[0];
    EXPECT_EQ(r.vertices(), 8u + 9u);
    EXPECT_NEAR(b.pos[6].x, 9.0f, 1e-5);
    EXPECT_NEAR(b.pos[6].y, 0.0f, 1e-5);
}

// Joints of both turn directions cover the core of the stroke without holes
// and, unless the inner side overlaps, without double cover. (Bevels cut the
// outer corner, and at turns sharper than 90 degrees pull their core points
// back along the segments, so the neighbourhood of a bevelled joint is left
// out of the hole count.)
TEST(AAStroke, JointsCoverTheCoreWithoutOverlap) {
    StrokerHolder s;
    const MeshPoint left[] = {{0, 0}, {30, 0}, {30, 30}, {60, 10}};
    const MeshPoint right[] = {{0, 30}, {30, 30}, {30, 0}, {60, 20}};
    const float hc = 2;
    for (const MeshPoint* pts : {left, right})
        for (uint32_t cap : {kCapButt, kCapRound, kCapSquare})
            for (uint32_t join : {kJoinMiter, kJoinRound, kJoinBevel})
                for (uint8_t dist = 0; dist < 2; ++dist) {
                    Recorder r;
                    s->strokeAA(pts, 4, 0, kFull, 5, cap, join, 4, dist, r.callback());
                    ASSERT_TRUE(test::wellFormed(r, 65535));
                    int holes = 0, doubles = 0;
                    for (double y = -6.37; y < 36; y += 0.5)
                        for (double x = -6.39; x < 66; x += 0.5) {
                            double d = 1e9;
                            for (int k = 0; k < 3; ++k)
                                d = std::min(d, test::segmentDistance(x, y, pts[k].x, pts[k].y, pts[k + 1].x,
                                                                      pts[k + 1].y));
                            const int c = test::coverCount(r, x, y);
                            if (c > 1) ++doubles;
                            const bool nearJoint = std::hypot(x - pts[1].x, y - pts[1].y) < 3.5 ||
                                                   std::hypot(x - pts[2].x, y - pts[2].y) < 3.5;
                            const bool nearEnd = std::hypot(x - pts[0].x, y - pts[0].y) < 3.5 ||
                                                 std::hypot(x - pts[3].x, y - pts[3].y) < 3.5;
                            if (join == kJoinBevel && nearJoint) continue;
                            if (cap == kCapButt && nearEnd) continue; // butt ends stop at the end point
                            // Flattened round caps cut a little into the disc.
                            const double reach = cap == kCapRound && nearEnd ? hc - 0.3 : hc - 0.05;
                            if (d < reach && c == 0) ++holes;
                        }
                    EXPECT_EQ(holes, 0) << "cap " << cap << " join " << join << " dist " << int(dist)
                                        << (pts == left ? " left" : " right");
                    if (!dist) {
                        EXPECT_EQ(doubles, 0)
                            << "cap " << cap << " join " << join << (pts == left ? " left" : " right");
                    }
                }
}

TEST(AAStroke, BatchesCarryTheCurrentSection) {
    // Width 2: T = 2, joint reserve 24; with a limit of 40 a joint at 20
    // vertices flushes first.
    std::vector<MeshPoint> zig;
    for (int i = 0; i < 60; ++i) zig.push_back(MeshPoint{float(i) * 6, (i % 2) ? 5.0f : 0.0f});
    for (uint32_t join : {kJoinMiter, kJoinRound, kJoinBevel})
        for (int closed = 0; closed < 2; ++closed)
            for (uint8_t dist = 0; dist < 2; ++dist) {
                StrokerHolder small(40), big;
                Recorder cut, whole;
                small->strokeAA(zig.data(), 60, uint8_t(closed), kFull, 2, kCapRound, join, 4, dist,
                                cut.callback());
                big->strokeAA(zig.data(), 60, uint8_t(closed), kFull, 2, kCapRound, join, 4, dist,
                              whole.callback());
                ASSERT_TRUE(test::wellFormed(cut, 40));
                ASSERT_GT(cut.batches.size(), 2u);
                EXPECT_EQ(small->vertexCount, 0u);
                EXPECT_EQ(cut.indices(), whole.indices());
                EXPECT_NEAR(test::weightedArea(cut), test::weightedArea(whole), 1e-2);
                for (size_t k = 1; k < cut.batches.size(); ++k) {
                    const auto& nb = cut.batches[k];
                    EXPECT_EQ(nb.colors[0], kClear);
                    EXPECT_EQ(nb.colors[1], kFull);
                    EXPECT_EQ(nb.colors[2], kFull);
                    EXPECT_EQ(nb.colors[3], kClear);
                    EXPECT_EQ(nb.dist.empty(), dist == 0);
                }
            }
}

} // namespace
} // namespace qv
