/*
 * Checks thin anti-aliased strokes by the vertices, colours, indices and distances that
 * strokeThinAA hands to its callback. A plain cross-section has three vertices, a transparent one
 * on either side of an opaquer centre, and four triangles join two neighbouring sections.
 * Recorders collect the batches, which are compared with hand-computed values or with the same
 * path drawn under a larger batch limit.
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

constexpr uint32_t kFull = 0x80FFFFFF, kClear = 0x00FFFFFF;

TEST(ThinStroke, OpenLineButtAndCapped) {
    StrokerHolder s;
    const MeshPoint seg[] = {{0, 0}, {10, 0}};
    const std::vector<uint16_t> idx{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4};
    struct Case {
        uint32_t cap;
        std::vector<MeshPoint> pos;
    } cases[] = {
        {kCapButt, {{0, 1}, {0, 0}, {0, -1}, {10, 1}, {10, 0}, {10, -1}}},
        {kCapRound, {{-1, 1}, {0, 0}, {-1, -1}, {11, 1}, {10, 0}, {11, -1}}},
        {kCapSquare, {{-1, 1}, {0, 0}, {-1, -1}, {11, 1}, {10, 0}, {11, -1}}},
    };
    // Round and square caps share one shape here: the centre stays on the end point while both
    // fringe vertices move out by 1, to x = -1 and x = 11. The index list does not depend on the
    // cap.
    for (const Case& c : cases) {
        Recorder r;
        s->strokeThinAA(seg, 2, 0, kFull, c.cap, kJoinMiter, 4, 0, r.callback());
        ASSERT_EQ(r.batches.size(), 1u);
        const auto& b = r.batches[0];
        ASSERT_EQ(b.pos.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(b.pos[i].x, c.pos[i].x) << c.cap << ":" << i;
            EXPECT_FLOAT_EQ(b.pos[i].y, c.pos[i].y) << c.cap << ":" << i;
        }
        EXPECT_EQ(b.colors, (std::vector<uint32_t>{kClear, kFull, kClear, kClear, kFull, kClear}));
        EXPECT_EQ(b.idx, idx);
    }
}

TEST(ThinStroke, ClosedSquareJoints) {
    StrokerHolder s;
    const MeshPoint sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Recorder miter;
    s->strokeThinAA(sq, 4, 1, kFull, kCapButt, kJoinMiter, 4, 0, miter.callback());
    ASSERT_EQ(miter.batches.size(), 1u);
    // Each corner is one miter section of three vertices, and each of the four segments, the
    // closing one included, takes 12 indices: 4 * 3 = 12 and 4 * 12 = 48.
    EXPECT_EQ(miter.vertices(), 12u);
    EXPECT_EQ(miter.indices(), 48u);
    const auto& b = miter.batches[0];
    EXPECT_FLOAT_EQ(b.pos[0].x, 1);
    EXPECT_FLOAT_EQ(b.pos[0].y, 1);
    EXPECT_FLOAT_EQ(b.pos[1].x, 0);
    EXPECT_FLOAT_EQ(b.pos[2].x, -1);
    EXPECT_FLOAT_EQ(b.pos[2].y, -1);
    // Peak alpha 0x80 along the outline, zero one fringe either side.
    EXPECT_NEAR(test::weightedArea(miter), 40.0 * 2 * 0.5 * (128.0 / 255.0), 1e-3);

    Recorder bevel;
    // A miter limit of 1 is too low for a right angle, so the join falls back to a bevel with four
    // vertices per corner instead of three.
    s->strokeThinAA(sq, 4, 1, kFull, kCapButt, kJoinMiter, 1, 0, bevel.callback());
    EXPECT_EQ(bevel.vertices(), 16u);
    EXPECT_EQ(bevel.indices(), 15u * 4 - 12u + 12u) << "the first joint only saves its entry";
    Recorder roundJoin;
    s->strokeThinAA(sq, 4, 1, kFull, kCapRound, kJoinRound, 4, 0, roundJoin.callback());
    EXPECT_EQ(roundJoin.vertices(), 16u) << "round joins are bevels when thin";

    // With distances every corner takes the overlap form with a miter vertex.
    Recorder d;
    s->strokeThinAA(sq, 4, 1, kFull, kCapButt, kJoinMiter, 4, 1, d.callback());
    const auto& db = d.batches.at(0);
    // Six vertices per corner plus a closing section of three. That section lies on the first
    // corner again, but at distance 50, one perimeter of 40 after the corner's own 10, so the two
    // cannot share vertices.
    ASSERT_EQ(db.pos.size(), 4u * 6 + 3);
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(db.dist[corner * 6 + k], 10.0f * (corner + 1), 1e-4);
    for (int k = 24; k < 27; ++k) EXPECT_NEAR(db.dist[k], 50.0f, 1e-4);
    ASSERT_TRUE(test::wellFormed(d, 65535));
}

TEST(ThinStroke, ReversalAndFlushedClosedLine) {
    StrokerHolder s;
    const MeshPoint back[] = {{0, 0}, {10, 0}, {0, 0}};
    Recorder r;
    s->strokeThinAA(back, 3, 0, kFull, kCapButt, kJoinMiter, 4, 0, r.callback());
    // The reversal fails the miter test and overlaps: five joint vertices.
    EXPECT_EQ(r.vertices(), 3u + 5u + 3u);

    // A closed line flushed midway appends its saved first section again.
    std::vector<MeshPoint> ring;
    for (int i = 0; i < 40; ++i)
        ring.push_back(MeshPoint{50 + 40 * std::cos(i * 0.15707963f), 50 + 40 * std::sin(i * 0.15707963f)});
    StrokerHolder small(30), big;
    Recorder cut, whole;
    small->strokeThinAA(ring.data(), 40, 1, kFull, kCapButt, kJoinBevel, 4, 0, cut.callback());
    big->strokeThinAA(ring.data(), 40, 1, kFull, kCapButt, kJoinBevel, 4, 0, whole.callback());
    ASSERT_TRUE(test::wellFormed(cut, 30));
    ASSERT_GT(cut.batches.size(), 2u);
    // Cutting repeats vertices at the seams but no triangles, so the index totals agree.
    EXPECT_EQ(cut.indices(), whole.indices());
    EXPECT_NEAR(test::weightedArea(cut), test::weightedArea(whole), 1e-2);
    const auto& last = cut.batches.back();
    const auto& first = whole.batches[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(last.pos[last.pos.size() - 3 + k].x, first.pos[k].x);
        EXPECT_EQ(last.pos[last.pos.size() - 3 + k].y, first.pos[k].y);
    }
}

} // namespace
} // namespace qv
