/*
 * Checks concave fills from contour to recorded mesh: triangle counts, covered area, winding
 * rules, the anti-aliasing fringe, batch splitting and arena growth. Each test feeds contours to a
 * Stroker between begin and finish, or calls contourFringe directly, and measures the copies a
 * Recorder took of the batches. Expected areas come from plain geometry, so the tests don't depend
 * on how the tessellator places its triangles. Areas are compared by absolute value, which leaves
 * the triangles' orientation open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vector/tests/mesh_checker.h"

namespace qv {
namespace {

using test::Recorder;
using test::StrokerHolder;

// Runs in the direction that triArea counts as positive, the same as circle, and doesn't repeat
// the first point at the end.
std::vector<MeshPoint> squarePoints(float x, float y, float s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

std::vector<MeshPoint> circle(uint32_t n, float r) {
    std::vector<MeshPoint> p;
    for (uint32_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        p.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return p;
}

TEST(ConcaveFill, SquareAndWindingFlag) {
    StrokerHolder s;
    Recorder r;
    const auto sq = squarePoints(0, 0, 10);
    s->beginConcaveFill();
    s->addContour(sq.data(), 4);
    ASSERT_TRUE(s->finishConcaveFill(false, r.callback()));
    ASSERT_EQ(r.batches.size(), 1u);
    EXPECT_EQ(r.batches[0].pos.size(), 4u);
    // Two triangles cover a square, and its four corners are shared between them.
    EXPECT_EQ(r.batches[0].idx.size(), 6u);
    EXPECT_TRUE(r.batches[0].colors.empty());
    EXPECT_NEAR(std::fabs(test::signedArea(r)), 100.0, 1e-4);

    // Two nested squares in the same direction: even-odd leaves the hole.
    const auto inner = squarePoints(3, 3, 4);
    // Both passes reuse the Stroker of the first fill, so a finished fill must leave it ready for
    // another begin.
    for (bool evenOdd : {false, true}) {
        Recorder n;
        s->beginConcaveFill();
        s->addContour(sq.data(), 4);
        s->addContour(inner.data(), 4);
        ASSERT_TRUE(s->finishConcaveFill(evenOdd, n.callback()));
        // The point lies in the inner square, which has winding number 2: non-zero covers it once,
        // even-odd leaves it out. It is off both diagonals of either square, as coverCount ignores
        // points on triangle edges.
        EXPECT_EQ(test::coverCount(n, 5.3, 4.1), evenOdd ? 0 : 1);
        // The hole takes 4 x 4 = 16 from 100.
        EXPECT_NEAR(std::fabs(test::signedArea(n)), evenOdd ? 84.0 : 100.0, 1e-4);
    }
    // No contours: nothing is drawn and the fill reports it.
    Recorder none;
    s->beginConcaveFill();
    EXPECT_FALSE(s->finishConcaveFill(false, none.callback()));
    EXPECT_TRUE(none.batches.empty());
}

TEST(ConcaveFill, AntiAliasedFringeComesFirstAndLiesOutside) {
    StrokerHolder s;
    const uint32_t colour = 0x80336699;
    const auto sq = squarePoints(0, 0, 10);
    Recorder r;
    s->beginConcaveFill();
    s->addContour(sq.data(), 4);
    ASSERT_TRUE(s->finishConcaveFillAA(colour, false, r.callback()));
    ASSERT_EQ(r.batches.size(), 2u);
    ASSERT_TRUE(test::wellFormed(r, 65535));
    const test::RecordedBatch& fringe = r.batches[0];
    // Each corner gives one vertex on the contour and one outside; four edges of two triangles
    // each make 24 indices.
    EXPECT_EQ(fringe.pos.size(), 8u);
    EXPECT_EQ(fringe.idx.size(), 24u);
    for (size_t i = 0; i < fringe.pos.size(); ++i) {
        const MeshPoint p = fringe.pos[i];
        const bool onSquare = (p.x == 0 || p.x == 10) && (p.y == 0 || p.y == 10);
        if (fringe.colors[i] == colour) {
            EXPECT_TRUE(onSquare);
        } else {
            // Same colour with zero alpha, here 0x00336699, so the fringe fades out without
            // changing hue.
            EXPECT_EQ(fringe.colors[i], colour & 0x00FFFFFFu);
            // The miter vertex lies outside, sqrt(2) fringe widths off the corner.
            EXPECT_TRUE(p.x < 0 || p.x > 10) << p.x;
            EXPECT_TRUE(p.y < 0 || p.y > 10) << p.y;
            // Rounding finds the nearest corner coordinate: -1 is measured from 0 and 11 from 10,
            // both one default fringe width away.
            EXPECT_NEAR(std::fabs(p.x - std::round(p.x / 10) * 10), 1.0, 1e-4);
        }
    }
    // The band: the 12 x 12 square less the 10 x 10 one.
    Recorder band;
    band.batches.push_back(fringe);
    EXPECT_NEAR(std::fabs(test::signedArea(band)), 44.0, 1e-3);
    const test::RecordedBatch& interior = r.batches[1];
    EXPECT_EQ(interior.pos.size(), 4u);
    for (uint32_t c : interior.colors) EXPECT_EQ(c, colour);
}

TEST(ConcaveFill, FringeRingStaysClosedAcrossBatches) {
    // The same contour fringe in one batch and in many small ones covers the
    // same band: the closing quad is drawn in both.
    const auto ring = circle(40, 50);
    double area[2];
    for (int k = 0; k < 2; ++k) {
        // At two vertices a point the ring needs at least 80, so a limit of 20 must split it into
        // four batches or more.
        StrokerHolder s(k == 0 ? 65535 : 20);
        Recorder r;
        s->vertexCount = 0;
        s->indexCount = 0;
        s->contourFringe(ring.data(), uint32_t(ring.size()), 0xFF000000, r.callback());
        // contourFringe leaves its last vertices in the current batch, so the test has to flush
        // them itself.
        s->flush(r.callback(), true, false);
        ASSERT_TRUE(test::wellFormed(r, k == 0 ? 65535 : 20));
        if (k == 1) {
            ASSERT_GT(r.batches.size(), 3u);
        }
        area[k] = std::fabs(test::signedArea(r));
    }
    // A fringe one unit wide covers roughly the circumference, about 314. This bound keeps two
    // equally incomplete rings from passing the comparison below, where a single lost quad would
    // change the area by nearly 8.
    EXPECT_GT(area[0], 2 * M_PI * 50 * 0.9);
    EXPECT_NEAR(area[1], area[0], 1e-3);
}

TEST(ConcaveFill, FillBeyondTheFirstArenaStillDraws) {
    StrokerHolder s;
    const auto big = circle(100000, 1000);
    Recorder r;
    s->beginConcaveFill();
    s->addContour(big.data(), uint32_t(big.size()));
    ASSERT_TRUE(s->finishConcaveFill(false, r.callback()));
    // arenaSize includes overflow chunks, so a value above kArenaBytes shows that the fill outgrew
    // the first arena.
    EXPECT_GT(s->arenaSize(), Stroker::kArenaBytes);
    ASSERT_TRUE(test::wellFormed(r, 65535));
    // A simple polygon of n points splits into n - 2 triangles. Splitting into batches may repeat
    // vertices but must not add or lose triangles.
    EXPECT_EQ(r.indices(), 3u * (100000 - 2));
    EXPECT_NEAR(std::fabs(test::signedArea(r)), M_PI * 1000 * 1000, 0.001 * M_PI * 1e6);

    // Anti-aliased: one boundary contour of 100000 points, past what 16-bit
    // contour records could address; its fringe band is the whole perimeter.
    Recorder aa;
    s->beginConcaveFill();
    s->addContour(big.data(), uint32_t(big.size()));
    ASSERT_TRUE(s->finishConcaveFillAA(0xFF00FF00, false, aa.callback()));
    ASSERT_TRUE(test::wellFormed(aa, 65535));
    Recorder fringe, interior;
    for (const test::RecordedBatch& b : aa.batches) {
        // The fill colour is opaque, so a vertex with zero alpha can only come from the fringe.
        const bool isFringe =
            std::any_of(b.colors.begin(), b.colors.end(), [](uint32_t c) { return c >> 24 == 0; });
        if (isFringe) {
            ASSERT_TRUE(interior.batches.empty()) << "fringe batches come first";
        }
        (isFringe ? fringe : interior).batches.push_back(b);
    }
    EXPECT_GE(fringe.batches.size(), 3u);
    // The ring between radii 1000 and 1001 has area pi x (1001² - 1000²) = 2001 pi, hence the
    // extra M_PI.
    EXPECT_NEAR(std::fabs(test::signedArea(fringe)), 2 * M_PI * 1000 + M_PI, 1.0);
    EXPECT_NEAR(std::fabs(test::signedArea(interior)), M_PI * 1000 * 1000, 0.001 * M_PI * 1e6);

    // The next fill works in the grown arena, and releasing frees it.
    Recorder next;
    const auto sq = squarePoints(0, 0, 10);
    s->beginConcaveFill();
    s->addContour(sq.data(), 4);
    ASSERT_TRUE(s->finishConcaveFillAA(0xFFFFFFFF, true, next.callback()));
    EXPECT_EQ(next.batches.size(), 2u);
    s->releaseConcaveBuffers();
    // The holder's destroy calls releaseConcaveBuffers again at the end of the test, so releasing
    // twice has to work.
    EXPECT_EQ(s->arenaSize(), 0u);
}

} // namespace
} // namespace qv
