/*
 * Feeds contours to the polygon tessellator and compares the triangles or boundary contours it
 * returns with areas, counts and sample points worked out by hand. A shared helper creates a
 * tessellator, adds the contours, runs it, copies the results out and destroys it, so the checks
 * work on plain vectors that outlive it. The allocation test drives the tessellator directly
 * because it supplies its own heap, and takes its reference area from the helper.
 */
#include "vector/polygon_tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "vector/mesh.h"

namespace qv {
namespace {

using Contour = std::vector<MeshPoint>;

// A copy of one run's results. A failed run leaves the vectors empty, so its area is 0 and it
// covers no point.
struct Output {
    bool ok = false;
    std::vector<float> vertices;
    // One entry per output vertex: the index of the input point it came from, or 0xFFFF for a
    // vertex created at a crossing.
    std::vector<uint16_t> inputIndices;
    std::vector<uint16_t> elements;
    // First vertex, vertex count, first triangle, triangle count. {0, 4, 0, 2} means vertices 0 to
    // 3 and triangles 0 and 1.
    std::vector<uint32_t> batches;  // 4 per batch
    // First vertex and vertex count. Filled for kind 2, where elements and batches stay empty, so
    // area() and covers() say nothing about such a run.
    std::vector<uint32_t> contours; // 2 per contour
    // Triangles for kind 0, contours for kind 2.
    uint32_t elementCount = 0;

    MeshPoint v(uint32_t i) const { return {vertices[2 * i], vertices[2 * i + 1]}; }
    uint32_t batchCount() const { return uint32_t(batches.size() / 4); }
    // Sum of the triangles' absolute areas.
    double area() const {
        // Overlapping triangles are counted once each, so a 10 by 10 square filled twice would
        // give 200 instead of 100.
        double sum = 0;
        for (uint32_t b = 0; b < batchCount(); ++b) {
            const uint32_t first = batches[4 * b], tri0 = batches[4 * b + 2], tris = batches[4 * b + 3];
            for (uint32_t t = tri0; t < tri0 + tris; ++t) {
                MeshPoint p[3];
                // Element indices are relative to the batch, so the batch's first vertex has to be
                // added.
                for (int k = 0; k < 3; ++k) p[k] = v(first + elements[3 * t + k]);
                sum += std::fabs(0.5 * ((double(p[1].x) - p[0].x) * (double(p[2].y) - p[0].y) -
                                        (double(p[1].y) - p[0].y) * (double(p[2].x) - p[0].x)));
            }
        }
        return sum;
    }
    // Whether (x, y) lies strictly inside some output triangle.
    bool covers(double x, double y) const {
        for (uint32_t b = 0; b < batchCount(); ++b) {
            const uint32_t first = batches[4 * b], tri0 = batches[4 * b + 2], tris = batches[4 * b + 3];
            for (uint32_t t = tri0; t < tri0 + tris; ++t) {
                MeshPoint p[3];
                for (int k = 0; k < 3; ++k) p[k] = v(first + elements[3 * t + k]);
                // Cross product of the edge with the vector to (x, y): positive when the point is
                // left of the edge from a to c, zero when it is on the line.
                auto side = [&](MeshPoint a, MeshPoint c) {
                    return (double(c.x) - a.x) * (y - a.y) - (double(c.y) - a.y) * (x - a.x);
                };
                const double s0 = side(p[0], p[1]), s1 = side(p[1], p[2]), s2 = side(p[2], p[0]);
                // Three equal signs accept triangles of either direction. A point on an edge gives
                // a zero and is not covered, so sample points must stay off the diagonals that
                // split a shape.
                if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) return true;
            }
        }
        return false;
    }
};

// Kind 0 asks for triangles and kind 2 for boundary contours. The result pointers belong to the
// tessellator, so they are read only after success and copied before destroy().
Output run(const std::vector<Contour>& contours, int rule, uint32_t kind = 0, float normalZ = 1.0f,
           int32_t maxBatch = 0) {
    PolyAllocator heap{};
    PolygonTessellator* t = PolygonTessellator::create(heap);
    EXPECT_NE(t, nullptr);
    Output o;
    // The expectation above does not end the function, so a null tessellator has to be turned away
    // here.
    if (!t) return o;
    t->setMaxBatchVertices(maxBatch);
    for (const Contour& c : contours) t->addContour(c.data(), sizeof(MeshPoint), uint32_t(c.size()));
    const float normal[3] = {0, 0, normalZ};
    o.ok = t->tessellate(rule, kind, kind == 2 ? 1 : 3, 2, normal);
    if (o.ok) {
        o.vertices.assign(t->outVertices(), t->outVertices() + 2 * t->outVertexCount());
        o.inputIndices.assign(t->outInputIndices(), t->outInputIndices() + t->outVertexCount());
        o.elementCount = t->outElementCount();
        if (kind == 2) {
            o.contours.assign(t->outContours(), t->outContours() + 2 * t->outElementCount());
        } else {
            o.elements.assign(t->outElements(), t->outElements() + 3 * t->outElementCount());
            o.batches.assign(t->outBatches(), t->outBatches() + 4 * t->outBatchCount());
        }
    }
    t->destroy();
    return o;
}

// Runs counter-clockwise with y up, for winding +1 under a +z normal; tests reverse the points to
// get -1.
Contour square(float x, float y, float s) {
    return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
}

TEST(PolygonTessellator, SquareIsOneBatchOfTwoTriangles) {
    // The second pass gives an all-zero normal, which names no direction; the square must come out
    // the same.
    for (float nz : {1.0f, 0.0f}) {
        const Output o = run({square(0, 0, 10)}, 1, 0, nz);
        ASSERT_TRUE(o.ok);
        ASSERT_EQ(o.batches, (std::vector<uint32_t>{0, 4, 0, 2}));
        EXPECT_NEAR(o.area(), 100.0, 1e-4);
        // Four distinct inputs among four output vertices: each corner is used exactly once.
        std::set<uint16_t> inputs(o.inputIndices.begin(), o.inputIndices.end());
        EXPECT_EQ(inputs, (std::set<uint16_t>{0, 1, 2, 3}));
        // Output y has the input's sign whichever way the sweep ran.
        for (uint32_t i = 0; i < 4; ++i) EXPECT_GE(o.v(i).y, 0.0f);
    }
    // Nothing added, or only degenerate contours: no output.
    EXPECT_FALSE(run({}, 1).ok);
    // One point and a two-point line enclose nothing. Both a failed run and a successful one
    // without elements are accepted.
    const Output lone = run({{{3, 4}}, {{1, 1}, {5, 5}}}, 1);
    EXPECT_TRUE(!lone.ok || lone.elementCount == 0);
}

TEST(PolygonTessellator, FillRuleTable) {
    // winding counts -3..3, per rule
    const char* expected[] = {
        "1010101", // 0 odd
        "1110111", // 1 non-zero
        "0000111", // 2 positive
        "1110000", // 3 negative
        "1100011", // 4 |n| >= 2
        "0000011", // 5 n >= 2
        "0000000", // other
    };
    // Column n + 3 holds winding n: for rule 2 and n = 1, expected[2][4] is '1'. Rule 6 stands for
    // an unknown rule, which fills nothing.
    for (int rule = 0; rule <= 6; ++rule)
        for (int n = -3; n <= 3; ++n)
            EXPECT_EQ(poly::windingIsInside(rule, n), expected[rule][n + 3] == '1') << rule << " " << n;
}

TEST(PolygonTessellator, WindingRulesOnOverlapsAndNesting) {
    const Contour outer = square(0, 0, 10), inner = square(3, 3, 4);
    // Opposite direction to the outer square, so inside it the windings cancel: 1 - 1 = 0.
    Contour reversed(inner.rbegin(), inner.rend());
    // Square traversed twice: the doubled edges merge with winding 2, so
    // even the "magnitude two or more" rule fills it, once.
    Contour twice = outer;
    // Eight points going round the square twice in one contour.
    twice.insert(twice.end(), outer.begin(), outer.end());
    // The inner square has area 4 * 4 = 16 and the ring around it 100 - 16 = 84. Nested in the
    // same direction, the ring has winding 1 and the inner square 2, so odd fills 84, two or more
    // fills 16 and non-zero fills 100.
    struct Case {
        const char* name;
        std::vector<Contour> contours;
        int rule;
        double area;
        bool centreCovered;
    } cases[] = {
        {"doubled, non-zero", {twice}, 1, 100, true},
        {"doubled, |n|>=2", {twice}, 4, 100, true},
        {"doubled, odd", {twice}, 0, 0, false},
        {"nested same direction, non-zero", {outer, inner}, 1, 100, true},
        {"nested same direction, odd", {outer, inner}, 0, 84, false},
        {"nested same direction, two or more", {outer, inner}, 5, 16, true},
        {"nested opposite, non-zero", {outer, reversed}, 1, 84, false},
        {"nested opposite, positive", {outer, reversed}, 2, 84, false},
    };
    for (const Case& c : cases) {
        const Output o = run(c.contours, c.rule);
        ASSERT_TRUE(o.ok || c.area == 0) << c.name;
        EXPECT_NEAR(o.area(), c.area, 1e-3) << c.name;
        // The point lies in the inner square but off the diagonals of both squares; the exact
        // centre (5, 5) could fall on a triangle edge and count as uncovered.
        EXPECT_EQ(o.covers(5.3, 4.1), c.centreCovered) << c.name;
    }
    // The doubled square is filled once: no overlapping triangles.
    const Output o = run({twice}, 1);
    // The eight input points come out as four vertices, so coincident ones were merged.
    EXPECT_EQ(o.batches, (std::vector<uint32_t>{0, 4, 0, 2}));
}

TEST(PolygonTessellator, StarFigureEightAndCommonPoints) {
    // Five-point star in star order: the centre has winding 2.
    Contour star;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees from the top point (0, 50) visit every second tip, which makes the
        // edges cross.
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({float(50 * std::cos(a)), float(50 * std::sin(a))});
    }
    EXPECT_TRUE(run({star}, 1).covers(0, 0));
    EXPECT_FALSE(run({star}, 0).covers(0, 0));
    // (0, 40) is in the top arm, where the winding is 1, so the odd rule fills it even though it
    // leaves the centre empty.
    EXPECT_TRUE(run({star}, 0).covers(0, 40));

    // Figure eight: one crossing vertex, both lobes filled under both rules.
    const Contour eight = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    for (int rule : {0, 1}) {
        const Output o = run({eight}, rule);
        ASSERT_TRUE(o.ok);
        // The diagonals cross at (5, 5), leaving a left and a right triangle of area 25 each.
        // Their windings are +1 and -1, so both rules fill them.
        EXPECT_NEAR(o.area(), 50.0, 1e-3);
        EXPECT_TRUE(o.covers(2, 5) && o.covers(8, 5)) << rule;
        // The crossing is the one vertex without an input point.
        EXPECT_EQ(std::count(o.inputIndices.begin(), o.inputIndices.end(), 0xFFFF), 1) << rule;
    }

    // Three triangles through one point are merged there: 7 vertices.
    const Output three =
        run({{{0, 0}, {5, -2}, {5, 2}}, {{0, 0}, {-5, 2}, {-5, -2}}, {{0, 0}, {1, 5}, {-1, 5}}}, 1);
    ASSERT_TRUE(three.ok);
    // Nine corners, three of which share the origin.
    EXPECT_EQ(three.vertices.size() / 2, 7u);
    EXPECT_EQ(three.elementCount, 3u);
    EXPECT_NEAR(three.area(), 10 + 10 + 5, 1e-3);

    // A zero-length edge (a repeated point) changes nothing.
    const Contour l = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    Contour lDup = l;
    // Puts a second (4, 4) directly before the first, which makes an edge of length zero.
    lDup.insert(lDup.begin() + 3, l[3]);
    const Output a = run({l}, 1), b = run({lDup}, 1);
    EXPECT_EQ(a.batches, b.batches);
    // The repeated point shifts the input indices after it, so the runs are compared by the set of
    // positions.
    auto points = [](const Output& o) {
        std::set<std::pair<float, float>> s;
        for (uint32_t i = 0; i < o.vertices.size() / 2; ++i) s.insert({o.v(i).x, o.v(i).y});
        return s;
    };
    EXPECT_EQ(points(a), points(b));
    // A 10 by 10 square less the 6 by 6 notch: 100 - 36.
    EXPECT_NEAR(a.area(), 64.0, 1e-3);
}

TEST(PolygonTessellator, EqualXVerticesAndCollinearOverlaps) {
    // A comb whose teeth share x coordinates and whose edges overlap along
    // the base; with equal x the vertices must be taken in increasing y.
    const Contour comb = {{0, 0}, {9, 0}, {9, 3}, {7, 3}, {7, 1}, {5, 1},
                          {5, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    const Output o = run({comb}, 1);
    ASSERT_TRUE(o.ok);
    // The base strip is 9 by 1 and the teeth, 1, 2 and 2 wide, rise 2 above it: 9 + 5 * 2 = 19.
    EXPECT_NEAR(o.area(), 19, 1e-4);
    // Both unit squares lie within the base strip. They raise its winding to 2 there, which adds
    // nothing under the non-zero rule.
    const Output base = run({comb, square(0, 0, 1), square(2, 0, 1)}, 1);
    EXPECT_NEAR(base.area(), 19, 1e-4);
    // Rule 5 needs winding 2, so just the overlap with the unit square remains.
    EXPECT_NEAR(run({comb, square(0, 0, 1)}, 5).area(), 1, 1e-4);
}

TEST(PolygonTessellator, BatchesKeepEveryIndexBelowTheLimit) {
    // A fan-like polygon of 6 vertices (4 triangles) with a limit of 4.
    const Contour hexagon = {{0, 0}, {4, -2}, {8, 0}, {8, 4}, {4, 6}, {0, 4}};
    const Output one = run({hexagon}, 1);
    ASSERT_EQ(one.batchCount(), 1u);
    const Output o = run({hexagon}, 1, 0, 1.0f, 4);
    ASSERT_TRUE(o.ok);
    ASSERT_GE(o.batchCount(), 2u);
    // Running totals of the earlier batches. Matching each batch's start against them shows that
    // the batches follow one another without gaps or overlap.
    uint32_t vertices = 0, triangles = 0;
    for (uint32_t b = 0; b < o.batchCount(); ++b) {
        EXPECT_EQ(o.batches[4 * b], vertices) << "batches are consecutive";
        EXPECT_EQ(o.batches[4 * b + 2], triangles);
        EXPECT_LE(o.batches[4 * b + 1], 4u);
        for (uint32_t t = o.batches[4 * b + 2]; t < o.batches[4 * b + 2] + o.batches[4 * b + 3]; ++t)
            for (int k = 0; k < 3; ++k) EXPECT_LT(o.elements[3 * t + k], o.batches[4 * b + 1]);
        vertices += o.batches[4 * b + 1];
        triangles += o.batches[4 * b + 3];
    }
    EXPECT_EQ(vertices, o.vertices.size() / 2);
    EXPECT_EQ(triangles, 4u);
    // Cutting the hexagon into two quads, for example, repeats the two ends of the cut: 4 + 4 = 8
    // vertices.
    EXPECT_GT(vertices, 6u) << "shared vertices repeat per batch";
    EXPECT_NEAR(o.area(), one.area(), 1e-4);
}

TEST(PolygonTessellator, BoundaryContours) {
    const Contour outer = square(0, 0, 10), inner = square(3, 3, 4);
    Contour hole(inner.rbegin(), inner.rend());
    const Output o = run({outer, hole}, 1, 2);
    ASSERT_TRUE(o.ok);
    ASSERT_EQ(o.elementCount, 2u);
    double areas[2];
    uint32_t next = 0;
    for (int c = 0; c < 2; ++c) {
        // Contours lie back to back in the vertex array, each starting where the one before ended.
        EXPECT_EQ(o.contours[2 * c], next);
        const uint32_t n = o.contours[2 * c + 1];
        EXPECT_EQ(n, 4u);
        double a = 0;
        for (uint32_t i = 0; i < n; ++i) {
            MeshPoint p = o.v(next + i), q = o.v(next + (i + 1) % n);
            // Shoelace sum over the closed contour: positive when it runs counter-clockwise,
            // negative when clockwise.
            a += 0.5 * (double(p.x) * q.y - double(q.x) * p.y);
        }
        areas[c] = a;
        next += n;
    }
    // The filled area lies on the left of every contour: the outer one runs
    // counter-clockwise, the hole clockwise.
    std::sort(areas, areas + 2);
    EXPECT_NEAR(areas[0], -16, 1e-4);
    EXPECT_NEAR(areas[1], 100, 1e-4);

    // Overlapping squares: one contour around the union, with 8 corners.
    const Output u = run({square(0, 0, 4), square(2, 2, 4)}, 1, 2);
    ASSERT_EQ(u.elementCount, 1u);
    // Each square keeps three corners, its fourth lying inside the other square, and the outlines
    // cross at two points: 3 + 3 + 2 = 8.
    EXPECT_EQ(u.contours[1], 8u);
}

// Points whose products overflow a float are left out of the contour, so the
// sweep never sees them: under every rule, in both directions and for both
// kinds of output the tessellation ends (here with too little left to fill).
TEST(PolygonTessellator, HugeCoordinatesAreLeftOutUnderEveryRule) {
    // 1e21 squared is 1e42 and 1e20 squared is 1e40, both past the float maximum of about 3.4e38.
    // Without those points two remain, which enclose no area.
    const Contour huge = {{1e21f, 1e21f}, {1e20f, 1e20f}, {0, 30}, {10, 0}};
    const Contour reversed(huge.rbegin(), huge.rend());
    for (int rule = 0; rule <= 5; ++rule)
        for (const Contour* c : {&huge, &reversed})
            for (uint32_t kind : {0u, 2u}) {
                const Output o = run({*c}, rule, kind);
                // Success is not required here; a failed run has no vertices and passes the loop.
                for (float v : o.vertices) EXPECT_LE(std::fabs(v), kMaxMeshCoordinate) << rule;
                // With a square beside them the square is still filled.
                const Output s = run({*c, square(0, 0, 10)}, rule, kind);
                // The square has winding 1, so rules 0, 1 and 2 must fill it, while 3, 4 and 5
                // rightly leave it out.
                if (poly::windingIsInside(rule, 1)) {
                    ASSERT_TRUE(s.ok) << rule;
                    // 10 is the square's largest coordinate, so the leftover point (0, 30) would
                    // show up here if it reached the output.
                    for (float v : s.vertices) EXPECT_LE(std::fabs(v), 10.0f) << rule;
                }
            }
}

// A heap allocator that fails from its n-th allocation on and tracks what is
// still allocated.
struct FailingHeap {
    // Counted from 1, so 1 fails the very first allocation. The count keeps rising after that, so
    // later requests fail as well.
    uint32_t failAt;
    uint32_t count = 0;
    std::set<void*> live;
    static void* allocate(void* c, uint32_t size) {
        auto* h = static_cast<FailingHeap*>(c);
        if (++h->count >= h->failAt) return nullptr;
        void* p = std::malloc(size);
        h->live.insert(p);
        return p;
    }
    static void release(void* c, void* p) {
        auto* h = static_cast<FailingHeap*>(c);
        // Erasing yields 1 only for a block that is still allocated; 0 means a second release or a
        // foreign pointer.
        EXPECT_EQ(h->live.erase(p), 1u) << "freed twice or never allocated";
        std::free(p);
    }
};

TEST(PolygonTessellator, FailedAllocationsAnywhereLeaveNothingBehind) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0, 100);
    Contour c;
    for (int i = 0; i < 40; ++i) c.push_back({d(rng), d(rng)});
    const double reference = run({c}, 1).area();
    bool succeeded = false;
    // Moves the first failure one allocation later per round, so each allocation up to the first
    // complete fill gets its turn to fail. The bound of 5000 keeps the loop finite if no round
    // succeeds.
    for (uint32_t failAt = 1; !succeeded && failAt < 5000; ++failAt) {
        // Both kinds run in each round, even the last: success is tested by the outer loop alone.
        for (uint32_t kind : {0u, 2u}) {
            FailingHeap heap{failAt, 0, {}};
            // The heap's address is handed back to both callbacks as their first argument.
            PolyAllocator a{
                &FailingHeap::allocate, nullptr, &FailingHeap::release, &heap, 16, 16, 16, 16, 16, 8};
            PolygonTessellator* t = PolygonTessellator::create(a);
            if (!t) {
                // Creation allocates too. When it fails there is no object to destroy, so it must
                // already have released whatever it obtained.
                EXPECT_TRUE(heap.live.empty());
                continue;
            }
            t->addContour(c.data(), sizeof(MeshPoint), uint32_t(c.size()));
            const bool ok = t->tessellate(1, kind, 3, 2, nullptr);
            // The polygon has an area to fill, so a failed allocation is the one accepted reason
            // for no result, and a failed allocation may not pass as success.
            EXPECT_EQ(ok, !t->allocationFailed()) << failAt;
            if (ok && kind == 0) {
                succeeded = true;
                Output o;
                o.vertices.assign(t->outVertices(), t->outVertices() + 2 * t->outVertexCount());
                o.elements.assign(t->outElements(), t->outElements() + 3 * t->outElementCount());
                o.batches.assign(t->outBatches(), t->outBatches() + 4 * t->outBatchCount());
                // Once memory suffices, the fill must match the one made with the default
                // allocator.
                EXPECT_NEAR(o.area(), reference, 1e-3);
            }
            // A failure consumes the contours.
            if (!ok) {
                EXPECT_FALSE(t->tessellate(1, kind, 3, 2, nullptr));
            }
            t->destroy();
            // Checked after destroy(), which has to release everything on the failure path as well
            // as after success.
            EXPECT_TRUE(heap.live.empty()) << failAt;
        }
    }
    // Without this, a loop that used up all its rounds would pass without the area ever being
    // compared.
    EXPECT_TRUE(succeeded);
}

} // namespace
} // namespace qv
