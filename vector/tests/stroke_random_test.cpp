// Random polylines (with repeated points, reversals and long runs) through
// every stroke family, key and closure, at a small batch limit: every batch
// stays well formed and within the limit, and the builders leave no state.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mesh_checker.h"
#include "vector/stroker.h"

namespace qv {
namespace {

// Each pass of the loop appends exactly one point, so the result has n points and callers can pass
// n as the count. A reversal copies the point before the last: after A, B it appends A, but after
// A, B, B it appends a third B, so longer runs of equal points arise this way too. The first point
// is random whatever k says, because both special cases need earlier points.
std::vector<MeshPoint> randomPolyline(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> coord(-50, 50);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<MeshPoint> pts;
    for (int i = 0; i < n; ++i) {
        const int k = kind(rng);
        if (k == 0 && !pts.empty()) {
            pts.push_back(pts.back()); // repeated point
        } else if (k == 1 && pts.size() >= 2) {
            pts.push_back(pts[pts.size() - 2]); // reversal
        } else {
            pts.push_back(MeshPoint{coord(rng), coord(rng)});
        }
    }
    return pts;
}

// One Stroker serves all 30 rounds of 36 closure, cap, join and distance combinations, so vertices
// or indices left behind by one call could end up in the batches of the next.
TEST(StrokeRandom, EveryFamilyStaysWithinItsBatches) {
    // The fixed seed repeats the run under the same standard library. Lengths, points, widths and
    // parameters share this generator, so an extra draw changes whatever follows it.
    std::mt19937 rng(12345);
    const uint32_t limit = 4200; // above every reserve (4 * 1024 + 16)
    test::StrokerHolder s(limit);
    for (int round = 0; round < 30; ++round) {
        // Lengths run from 1 to 400, so a lone point can take part as well.
        const int n = 1 + int(rng() % 400);
        auto pts = randomPolyline(rng, n);
        const float width = std::uniform_real_distribution<float>(0.2f, 30.0f)(rng);
        s->setParams(std::uniform_real_distribution<float>(0.5f, 4.0f)(rng), 0.25f, 1.0f);
        for (uint8_t closed = 0; closed < 2; ++closed)
            for (uint32_t cap = 0; cap < 3; ++cap)
                for (uint32_t join = 0; join < 3; ++join)
                    for (uint8_t dist = 0; dist < 2; ++dist) {
                        test::Recorder plain, aa, thin;
                        s->stroke(pts.data(), uint32_t(n), closed, width, cap, join, 4, dist,
                                  plain.callback());
                        s->strokeAA(pts.data(), uint32_t(n), closed, 0xFF00FFFF, width + 1, cap, join, 4,
                                    dist, aa.callback());
                        s->strokeThinAA(pts.data(), uint32_t(n), closed, 0xFF00FFFF, cap, join, 4, dist,
                                        thin.callback());
                        for (test::Recorder* r : {&plain, &aa, &thin}) {
                            ASSERT_TRUE(test::wellFormed(*r, limit))
                                << "round " << round << " closed " << int(closed) << " cap " << cap
                                << " join " << join;
                            for (auto& b : r->batches) EXPECT_EQ(b.dist.empty(), dist == 0);
                        }
                        EXPECT_EQ(s->vertexCount, 0u);
                        EXPECT_EQ(s->indexCount, 0u);
                    }
    }
}

// The random points need not form a convex outline, so this test judges the batches and not the
// covered area.
TEST(StrokeRandom, FillsAndStripsStayWithinTheirBatches) {
    std::mt19937 rng(777);
    // 8 is the smallest limit that holds two band sections (the anti-aliased
    // strip's connected step); smaller limits cannot be honoured.
    for (uint32_t limit : {8u, 9u, 64u, 65535u}) {
        test::StrokerHolder s(limit);
        for (int round = 0; round < 20; ++round) {
            const int n = 3 + int(rng() % 300);
            auto pts = randomPolyline(rng, n);
            test::Recorder a, b, c, d;
            s->convexFill(pts.data(), uint32_t(n), a.callback());
            s->convexFillAA(pts.data(), uint32_t(n), 0xFFFFFFFF, b.callback());
            // The strips read two values per sample: x serves as the first value and y as the
            // second, so n points give n samples, and the band crosses itself wherever the order
            // of x and y changes.
            std::vector<float> samples;
            for (auto& p : pts) {
                samples.push_back(p.x);
                samples.push_back(p.y);
            }
            s->lineStrip(samples.data(), uint32_t(n), 0, 1.5f, 0xFFFFFFFF, 0xFF000000, c.callback());
            s->lineStripAA(samples.data(), uint32_t(n), 0, 1.5f, 0xFFFFFFFF, 0xFF000000, d.callback());
            for (test::Recorder* r : {&a, &b, &c, &d}) ASSERT_TRUE(test::wellFormed(*r, limit)) << limit;
            EXPECT_EQ(s->vertexCount, 0u);
        }
    }
}

} // namespace
} // namespace qv
