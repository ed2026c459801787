#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vector/vector_path.h"

namespace qv {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = VectorPath::create(&vgu::DefaultAllocator::instance());
        path->reset(1.0f, 0.25f);
    }
    void TearDown() override { path->destroy(); }

    std::vector<MeshPoint> sub(uint32_t k) const {
        // Sized, then copied: the range constructor over two raw pointers
        // draws a false -Wfree-nonheap-object from g++ 12 at -O2.
        const SubPath& sp = path->subPaths()[k];
        std::vector<MeshPoint> out(sp.pointCount);
        std::copy_n(path->points() + sp.firstPoint, sp.pointCount, out.begin());
        return out;
    }
    bool allFinite() const {
        for (uint32_t i = 0; i < path->pointCount(); ++i)
            if (!std::isfinite(path->points()[i].x) || !std::isfinite(path->points()[i].y)) return false;
        return true;
    }

    VectorPath* path = nullptr;
};

TEST_F(PathTest, CircleIsOneClosedSubPathOfSixteenPointsOnTheRadius) {
    path->circle(0, 0, 10);
    ASSERT_EQ(path->subPathCount(), 1u);
    EXPECT_EQ(path->subPaths()[0].closed, 1);
    auto pts = sub(0);
    ASSERT_EQ(pts.size(), 16u);
    EXPECT_FLOAT_EQ(pts[0].x, 10.0f);
    EXPECT_FLOAT_EQ(pts[0].y, 0.0f);
    for (auto& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 1e-4);
    // Angles decrease by a sixteenth turn (y down: counter-clockwise on screen).
    EXPECT_NEAR(std::atan2(pts[1].y, pts[1].x), -2 * kPi / 16, 1e-5);

    // Twice the scale gives more segments.
    path->reset(2.0f, 0.25f);
    path->circle(0, 0, 10);
    EXPECT_GT(path->pointCount(), 16u);
}

TEST_F(PathTest, NearDuplicatePointsAreDroppedByScale) {
    struct Case {
        float scale, dx;
        uint32_t expected;
    } cases[] = {
        {1.0f, 0.31f, 1}, // sqrt(0.1) = 0.316
        {1.0f, 0.32f, 2},
        {2.0f, 0.15f, 1}, // threshold halves
        {2.0f, 0.16f, 2},
    };
    for (const Case& c : cases) {
        path->reset(c.scale, 0.25f);
        path->moveTo(5, 5);
        path->lineTo(5 + c.dx, 5);
        EXPECT_EQ(path->pointCount(), c.expected) << "scale " << c.scale << " dx " << c.dx;
    }
}

TEST_F(PathTest, ArcSweepsFollowDirection) {
    path->addArc(0, 0, 5, 1.0f, 1.0f, 1);
    auto same = sub(0);
    ASSERT_EQ(same.size(), 3u);
    for (auto& p : same) {
        EXPECT_NEAR(p.x, 5 * std::cos(1.0f), 1e-4);
        EXPECT_NEAR(p.y, 5 * std::sin(1.0f), 1e-4);
    }

    // 0 to -pi/2 with increasing angle runs three quarters of a turn.
    path->reset(1.0f, 0.25f);
    path->addArc(0, 0, 5, 0.0f, -kPi / 2, 1);
    auto pts = sub(0);
    ASSERT_GE(pts.size(), 4u);
    double swept = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        double a0 = std::atan2(pts[i - 1].y, pts[i - 1].x), a1 = std::atan2(pts[i].y, pts[i].x);
        double d = a1 - a0;
        if (d < -kPi) d += 2 * kPi;
        EXPECT_GT(d, 0.0);
        swept += d;
    }
    EXPECT_NEAR(swept, 1.5 * kPi, 1e-4);
    EXPECT_NEAR(pts.back().x, 0.0f, 1e-4);
    EXPECT_NEAR(pts.back().y, -5.0f, 1e-4);

    // The same angles with direction 0 run a quarter turn backwards.
    path->reset(1.0f, 0.25f);
    path->addArc(0, 0, 5, 0.0f, -kPi / 2, 0);
    auto back = sub(0);
    EXPECT_LT(back.size(), pts.size());
    EXPECT_NEAR(back.back().y, -5.0f, 1e-4);
}

TEST_F(PathTest, ArcToCornersAndDegenerateCorners) {
    // A right-angle corner: the arc lies on the circle of radius 2 around
    // (8, 2) and ends on the second tangent point (10, 2).
    path->moveTo(0, 0);
    path->arcTo(10, 0, 10, 10, 2);
    auto pts = sub(0);
    ASSERT_GE(pts.size(), 4u);
    EXPECT_NEAR(pts[1].x, 8.0f, 1e-4);
    EXPECT_NEAR(pts[1].y, 0.0f, 1e-4);
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_NEAR(std::hypot(pts[i].x - 8, pts[i].y - 2), 2.0, 1e-3);
    EXPECT_NEAR(pts.back().x, 10.0f, 1e-4);
    EXPECT_NEAR(pts.back().y, 2.0f, 1e-4);

    // The path turns back at (x1, y1): a line to the corner point.
    path->reset(1.0f, 0.25f);
    path->moveTo(0, 0);
    path->arcTo(10, 0, 5, 0, 2);
    auto turn = sub(0);
    ASSERT_EQ(turn.size(), 2u);
    EXPECT_FLOAT_EQ(turn[1].x, 10.0f);

    // Radius below 1e-5: a line.
    path->reset(1.0f, 0.25f);
    path->moveTo(0, 0);
    path->arcTo(10, 0, 10, 10, 0.0f);
    EXPECT_EQ(path->pointCount(), 2u);
}

TEST_F(PathTest, RectanglesAndRoundedRectangles) {
    path->rect(0, 0, 1e-6f, 10);
    EXPECT_EQ(path->pointCount(), 0u);

    path->rect(10, 0, -4, 2);
    auto r = sub(0);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_FLOAT_EQ(r[2].x, 6.0f);
    EXPECT_EQ(path->subPaths()[0].closed, 1);

    path->reset(1.0f, 0.25f);
    path->roundedRect(0, 0, 20, 10, 0.05f);
    EXPECT_EQ(path->pointCount(), 4u);

    // A radius above half the shorter side: the short sides become half
    // circles of radius 5 and every point stays inside the rectangle.
    path->reset(1.0f, 0.25f);
    path->roundedRect(0, 0, 20, 10, 50);
    auto rr = sub(0);
    EXPECT_EQ(path->subPaths()[0].closed, 1);
    for (auto& p : rr) {
        EXPECT_GE(p.x, -1e-4f);
        EXPECT_LE(p.x, 20.0001f);
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.y, 10.0001f);
        if (p.x < 5) {
            EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 5.0, 1e-3);
        }
    }
    // The closing point repeated the start and was left out.
    EXPECT_GT(std::hypot(rr.back().x - rr.front().x, rr.back().y - rr.front().y), 1e-3);

    // Varying radii: the sharp corner is the corner point itself.
    path->reset(1.0f, 0.25f);
    path->roundedRectVarying(0, 0, 20, 20, 4, 0, 4, 4);
    bool sharp = false;
    for (auto& p : sub(0)) sharp |= (p.x == 20.0f && p.y == 0.0f);
    EXPECT_TRUE(sharp);
}

TEST_F(PathTest, CurvesFlattenWithinToleranceAndClosedCubicAddsNothing) {
    path->moveTo(0, 0);
    path->bezierTo(0, 30, 40, 30, 40, 0);
    auto pts = sub(0);
    ASSERT_GT(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts.back().x, 40.0f);
    // Every flattened point lies on the curve's envelope (y between 0 and the
    // curve's peak of 22.5).
    for (auto& p : pts) {
        EXPECT_GE(p.y, -1e-4f);
        EXPECT_LE(p.y, 22.5001f);
    }

    path->reset(1.0f, 0.25f);
    path->moveTo(3, 3);
    path->bezierTo(50, -20, -40, 60, 3, 3);
    EXPECT_EQ(path->pointCount(), 1u);

    path->reset(1.0f, 0.25f);
    path->moveTo(0, 0);
    path->quadTo(10, 10, 20, 0);
    auto q = sub(0);
    EXPECT_GT(q.size(), 2u);
    EXPECT_FLOAT_EQ(q.back().x, 20.0f);
}

TEST_F(PathTest, CurvesOfHugeExtentEndOnTheirEndPoint) {
    // Far beyond any tolerance: pieces never become flat, yet the
    // flattening stops and the path reaches the end point.
    path->moveTo(1e30f, 1e30f);
    path->bezierTo(3e29f, 3e29f, -22, -60, -62, -99);
    auto pts = sub(0);
    EXPECT_LE(pts.size(), 8200u);
    EXPECT_FLOAT_EQ(pts.back().x, -62.0f);
    EXPECT_FLOAT_EQ(pts.back().y, -99.0f);
    path->moveTo(3e38f, -3e38f);
    path->quadTo(-3e38f, 3e38f, 3e38f, 3e38f);
    EXPECT_FLOAT_EQ(sub(1).back().y, 3e38f);
    EXPECT_TRUE(allFinite());
}

TEST_F(PathTest, CloseAndPolygon) {
    path->moveTo(0, 0);
    path->lineTo(10, 0);
    path->close();
    EXPECT_EQ(path->subPaths()[0].closed, 0) << "two points never close";

    path->lineTo(10, 10);
    path->lineTo(0.001f, 0.001f);
    path->close();
    EXPECT_EQ(path->subPaths()[0].closed, 1);
    EXPECT_EQ(path->subPaths()[0].pointCount, 3u) << "the repeated first point is left out";

    path->reset(1.0f, 0.25f);
    path->moveTo(1, 1);
    const MeshPoint poly[] = {{1, 1}, {2, 1}, {2, 2}};
    path->polygon(poly, 3);
    EXPECT_EQ(path->pointCount(), 3u);
}

TEST_F(PathTest, NonFiniteInputNeverEntersThePath) {
    path->moveTo(0, 0);
    path->lineTo(kNaN, 1);
    path->lineTo(kInf, 1);
    path->lineTo(5, 5);
    EXPECT_EQ(path->pointCount(), 2u);

    // A non-finite move starts a sub-path that the next point begins.
    path->moveTo(kInf, 0);
    path->lineTo(7, 7);
    ASSERT_EQ(path->subPathCount(), 2u);
    EXPECT_EQ(path->subPaths()[1].pointCount, 1u);

    path->addArc(0, 0, kNaN, 0, 1, 1);
    path->addArc(0, 0, 5, kInf, 1, 1);
    path->circle(kNaN, 0, 4);
    path->ellipse(0, 0, kInf, 2);
    path->rect(0, 0, kNaN, 3);
    path->roundedRect(kInf, 0, 3, 3, 1);
    const uint32_t before = path->pointCount();
    EXPECT_EQ(before, 3u);

    const MeshPoint poly[] = {{20, 20}, {kNaN, 3}, {30, 20}};
    path->polygon(poly, 3);
    EXPECT_EQ(path->pointCount(), before + 2);

    // A curve with a broken control point still reaches its end point.
    path->bezierTo(kNaN, 0, 1, 1, 40, 40);
    EXPECT_EQ(path->pointCount(), before + 3);
    // A non-finite radius makes a plain rectangle.
    path->roundedRect(0, 0, 10, 10, kNaN);
    EXPECT_EQ(path->pointCount(), before + 7);
    EXPECT_TRUE(allFinite());
}

TEST_F(PathTest, SegmentCountsStayBoundedForHugeRadii) {
    // s * r far above 4e6 makes the segment angle vanish.
    path->circle(0, 0, 1e9f);
    EXPECT_LE(path->pointCount(), 2 * VectorPath::kMaxQuarterSegments);
    EXPECT_GE(path->pointCount(), 16u);

    path->reset(1e6f, 0.25f);
    path->addArc(0, 0, 1e6f, 0, 6.0f, 1);
    EXPECT_LE(path->pointCount(), 4 * VectorPath::kMaxQuarterSegments + 1);

    // Zero radius at zero tolerance (0 / 0) takes the fewest segments.
    path->reset(1.0f, 0.0f);
    path->circle(0, 0, 0);
    EXPECT_LE(path->pointCount(), 4u);

    path->reset(1e6f, 0.0f);
    path->roundedRect(0, 0, 1e7f, 1e7f, 1e6f);
    EXPECT_LE(path->pointCount(), 4 * (VectorPath::kMaxQuarterSegments / 2 + 1));
    EXPECT_TRUE(allFinite());
}

// Arcs, corners and ellipses share the unit vectors of repeated angles and
// steps between shapes; drawn in any order after other shapes they must
// flatten to the points a path that never drew anything else gives them.
TEST(PathMemo, ShapesFlattenAlikeInAnyOrder) {
    using Draw = void (*)(VectorPath&);
    const std::vector<Draw> shapes = {
        [](VectorPath& p) { p.addArc(50, 50, 30, 2.4f, 7.0f, 1); },
        [](VectorPath& p) { p.addArc(50, 50, 30, 2.4f, 3.1f, 1); },
        [](VectorPath& p) { p.addArc(50, 50, 30, 2.4f, 5.0f, 0); },
        [](VectorPath& p) { p.addArc(50, 50, 30, 0.5f, 3.1f, 1); }, // the same count from another start
        [](VectorPath& p) { p.addArc(50, 50, 30, 1.0f, 3.6f, 1); },
        [](VectorPath& p) { p.addArc(-3, 8, 30, 2.4f, 7.0f, 1); },  // same angles, another place
        [](VectorPath& p) { p.addArc(0, 0, 4000, 0.1f, 6.0f, 1); }, // more points than are kept
        [](VectorPath& p) { p.roundedRect(4, 4, 92, 100, 6); },
        [](VectorPath& p) { p.roundedRect(0, 0, 300, 200, 40); },    // another step
        [](VectorPath& p) { p.roundedRect(0, 0, 3000, 2000, 900); }, // more than are kept
        [](VectorPath& p) { p.roundedRectVarying(1, 2, 80, 60, 6, 0, 12, 30); },
        [](VectorPath& p) { p.ellipse(10, 10, 20, 8); },
    };
    auto flatten = [](VectorPath& p, Draw d) {
        p.reset(1.0f, 0.25f);
        d(p);
        return std::vector<MeshPoint>(p.points(), p.points() + p.pointCount());
    };
    auto same = [](const std::vector<MeshPoint>& a, const std::vector<MeshPoint>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
        return true;
    };
    std::vector<std::vector<MeshPoint>> fresh;
    for (Draw d : shapes) {
        VectorPath* p = VectorPath::create(&vgu::DefaultAllocator::instance());
        fresh.push_back(flatten(*p, d));
        p->destroy();
    }
    VectorPath* p = VectorPath::create(&vgu::DefaultAllocator::instance());
    for (uint32_t round = 0; round < 3; ++round)
        for (size_t k = 0; k < shapes.size(); ++k) {
            const size_t i = (k * 7 + round * 3) % shapes.size(); // an order of its own each round
            EXPECT_TRUE(same(flatten(*p, shapes[i]), fresh[i])) << "shape " << i << " round " << round;
        }
    p->destroy();
}

} // namespace
} // namespace qv
