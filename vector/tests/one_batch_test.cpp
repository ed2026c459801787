// Strokes and fills that fit one batch are written in one pass with their
// room reserved up front; the same shapes under a batch limit that sends
// them through the per-step path (with hand-overs) must give the same
// triangles, vertex for vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_checker.h"
#include "vector/stroker.h"

namespace qv {
namespace {

using test::Recorder;
using test::StrokerHolder;

// One triangle as its three vertices' bits (x, y, colour each).
using Triangle = std::array<uint32_t, 9>;

// Every batch's triangles, sorted: the hand-overs of the per-step path
// reorder the fill's fan, and write carried vertices again.
std::vector<Triangle> triangles(const Recorder& r) {
    std::vector<Triangle> out;
    for (const auto& b : r.batches)
        for (size_t i = 0; i + 2 < b.idx.size(); i += 3) {
            Triangle t{};
            for (int k = 0; k < 3; ++k) {
                const uint16_t v = b.idx[i + k];
                std::memcpy(&t[3 * k], &b.pos.at(v).x, 4);
                std::memcpy(&t[3 * k + 1], &b.pos.at(v).y, 4);
                t[3 * k + 2] = b.colors.empty() ? 0 : b.colors.at(v);
            }
            out.push_back(t);
        }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<MeshPoint> arcPoints(float cx, float cy, float r, float a0, float a1, uint32_t n) {
    std::vector<MeshPoint> p;
    for (uint32_t i = 0; i <= n; ++i) {
        const float t = a0 + (a1 - a0) * float(i) / float(n);
        p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return p;
}

struct StrokeCase {
    const char* name;
    std::vector<MeshPoint> points;
    float width;
    uint32_t cap, join;
};

TEST(OneBatch, OpenAAStrokesMatchThePerStepPath) {
    const std::vector<StrokeCase> cases = {
        {"knob arc", arcPoints(50, 50, 30, 2.4f, 7.0f, 18), 3, kCapRound, kJoinMiter},
        {"short arc", arcPoints(10, 10, 6, 0.3f, 1.1f, 3), 2.5f, kCapButt, kJoinMiter},
        // Sharp turns: miters past the limit and joints whose offset lines
        // reach past their segments take the fan joints.
        {"zigzag", {{0, 0}, {10, 1}, {0, 2}, {10, 3}, {9, 30}, {9.5f, 30.2f}}, 4, kCapSquare, kJoinMiter},
        {"round joins", arcPoints(0, 0, 40, 0, 5, 12), 6, kCapRound, kJoinRound},
        {"bevel joins", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 3}}, 5, kCapButt, kJoinBevel},
    };
    for (const StrokeCase& c : cases) {
        const uint32_t n = uint32_t(c.points.size());
        StrokerHolder whole;
        Recorder one;
        whole->strokeAA(c.points.data(), n, 0, 0xFF30A0FF, c.width, c.cap, c.join, 4, 0, one.callback());
        ASSERT_EQ(one.batches.size(), 1u) << c.name;
        // The round segments of a half turn follow from the scale (1) and
        // the tolerance (0.25) alone; a joint's step is 4 T + 16 vertices
        // after the 4 carried over. Under a limit below that the stroke is
        // still drawn whole, each batch holding one step.
        const float hc = std::max((c.width - 1.0f) * 0.5f, 1e-5f);
        const uint32_t halfTurn =
            std::clamp(uint32_t(std::ceil(1.5707964f / std::acos(hc / (hc + 0.25f)))), 2u, 1024u);
        const uint32_t step = 4 * halfTurn + 20;
        for (uint32_t limit : {one.vertices(), one.vertices() / 2, step + 8, step, step - 1, step / 2, 4u}) {
            StrokerHolder stepped(limit);
            Recorder r;
            stepped->strokeAA(c.points.data(), n, 0, 0xFF30A0FF, c.width, c.cap, c.join, 4, 0, r.callback());
            EXPECT_TRUE(test::wellFormed(r, std::max(limit, step))) << c.name << " limit " << limit;
            EXPECT_EQ(triangles(r), triangles(one)) << c.name << " limit " << limit;
        }
    }
}

TEST(OneBatch, AAConvexFillsMatchThePerStepPath) {
    const std::vector<std::vector<MeshPoint>> shapes = {
        arcPoints(50, 54, 46, 0, 6.2f, 15), // a plate's outline
        {{0, 0}, {10, 0}, {14, 5}, {10, 10}, {0, 10}, {-3, 4}},
        arcPoints(0, 0, 300, 6.2f, 0, 60), // clockwise
    };
    for (const auto& shape : shapes) {
        const uint32_t n = uint32_t(shape.size());
        StrokerHolder whole;
        Recorder one;
        whole->convexFillAA(shape.data(), n, 0xFF404040, one.callback());
        ASSERT_EQ(one.batches.size(), 1u) << n;
        for (uint32_t wanted : {2 * n - 1, n, Stroker::kMinAAFillBatch}) {
            const uint32_t limit = std::max(wanted, Stroker::kMinAAFillBatch);
            StrokerHolder stepped(limit);
            Recorder r;
            stepped->convexFillAA(shape.data(), n, 0xFF404040, r.callback());
            EXPECT_TRUE(test::wellFormed(r, limit)) << n << " limit " << limit;
            EXPECT_GT(r.batches.size(), 1u) << n << " limit " << limit;
            // The fringe (every triangle with a clear vertex) is the same;
            // the per-step path closes each batch's fan on its own, so the
            // opaque interior is compared by its area.
            auto fringe = [](std::vector<Triangle> t) {
                t.erase(
                    std::remove_if(t.begin(), t.end(),
                                   [](const Triangle& x) { return x[2] >> 24 && x[5] >> 24 && x[8] >> 24; }),
                    t.end());
                return t;
            };
            EXPECT_EQ(fringe(triangles(r)), fringe(triangles(one))) << n << " limit " << limit;
            EXPECT_NEAR(test::weightedArea(r), test::weightedArea(one), 1e-6 * test::weightedArea(one))
                << n << " limit " << limit;
        }
    }
}

} // namespace
} // namespace qv
