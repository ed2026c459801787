#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mesh_checker.h"
#include "vector/path_tessellator.h"
#include "vector/vertex_utils.h"

namespace qv {
namespace {

using test::Recorder;

const DrawState kIdentity{{1, 0, 0, 1, 0, 0}, 1.0f, 4.0f};

class TessellatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tess = PathTessellator::create(&vgu::DefaultAllocator::instance(), 65536);
        tess->setScale(1.0f, 0.25f, 1.0f);
    }
    void TearDown() override { tess->destroy(); }
    PathTessellator* tess = nullptr;
};

TEST_F(TessellatorTest, StrokeWidthsAndThinColour) {
    EXPECT_EQ(tess->getStroker()->maxBatchVertices, 65535u);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, 0.5f, 0, 0xFF0000FF), 0x3F0000FFu);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, 1.5f, 0, 0xFF0000FF), 0xFF0000FFu);
    DrawState half = kIdentity;
    half.scale = 0.5f;
    EXPECT_EQ(tess->thinStrokeColor(half, 1.0f, 0, 0xFF0000FF), 0x3F0000FFu) << "device width 0.5";
    EXPECT_EQ(tess->thinStrokeColor(half, 0.5f, StrokeFlags::kDeviceWidth, 0x80FFFFFF), 0x20FFFFFFu);
    // The fade follows the device width alone, whatever the fringe: with a
    // fringe of 0.5 (a high-density display) a half-pixel line keeps a
    // quarter of its alpha and a quarter-pixel line a sixteenth (15.94 cut
    // to 15); a line just wider than that fringe is not faded.
    tess->setScale(2.0f, 0.25f, 0.5f);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, 0.5f, StrokeFlags::kDeviceWidth, 0xFF0000FF), 0x3F0000FFu);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, 0.25f, StrokeFlags::kDeviceWidth, 0xFF0000FF), 0x0F0000FFu);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, 0.51f, StrokeFlags::kDeviceWidth, 0xFF0000FF), 0xFF0000FFu);
    // A device width below 0 is thin too and fades by its square; one whose
    // square is out of every range keeps no alpha (and is no undefined
    // conversion).
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, -0.5f, StrokeFlags::kDeviceWidth, 0xFF0000FF), 0x3F0000FFu);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, -1e30f, StrokeFlags::kDeviceWidth, 0xFF0000FF), 0x000000FFu);
    EXPECT_EQ(tess->thinStrokeColor(kIdentity, -1e6f, StrokeFlags::kDeviceWidth, 0xFF0000FF) >> 24,
              uint32_t(std::fmod(255.0f * 1e6f * 1e6f, 256.0f)));

    // Width 2000 is clamped to 1000 unless it is already in device units.
    for (uint32_t flags : {0u, StrokeFlags::kDeviceWidth}) {
        tess->setScale(1.0f, 0.25f, 1.0f);
        tess->getPath()->moveTo(0, 0);
        tess->getPath()->lineTo(100, 0);
        Recorder r;
        tess->stroke(kIdentity, 2000, flags, 0, 0xFFFFFFFF, nullptr, r.sink());
        ASSERT_EQ(r.batches.size(), 1u);
        EXPECT_FLOAT_EQ(std::fabs(r.batches[0].pos[0].y), flags ? 1000.0f : 500.0f);
        EXPECT_EQ(r.batches[0].colorCount, 1u);
    }
}

TEST_F(TessellatorTest, StrokeChoosesPlainThinOrWideAntiAliased) {
    auto run = [&](float width, uint8_t aa, uint32_t flags = 0) {
        tess->setScale(1.0f, 0.25f, 1.0f);
        tess->getPath()->moveTo(0, 0);
        tess->getPath()->lineTo(10, 0);
        Recorder r;
        tess->stroke(kIdentity, width, flags, aa, 0xFF00FF00, nullptr, r.sink());
        return r;
    };
    Recorder thin = run(0.5f, 1);
    ASSERT_EQ(thin.vertices(), 6u);
    EXPECT_FLOAT_EQ(thin.batches[0].pos[0].y, 1.0f);
    EXPECT_EQ(thin.batches[0].colorCount, 6u);
    Recorder wide = run(3.0f, 1);
    EXPECT_EQ(wide.vertices(), 8u);
    EXPECT_EQ(wide.batches[0].colorCount, 8u);
    Recorder plain = run(0.5f, 0);
    EXPECT_EQ(plain.vertices(), 4u);
    EXPECT_FLOAT_EQ(plain.batches[0].pos[0].y, 0.5f) << "plain strokes are at least the thin width";
    EXPECT_EQ(plain.batches[0].colorCount, 1u);
    EXPECT_EQ(plain.batches[0].colors[0], 0xFF00FF00u);

    // A dash record asks for distances.
    tess->setScale(1.0f, 0.25f, 1.0f);
    tess->getPath()->moveTo(0, 0);
    tess->getPath()->lineTo(10, 0);
    Recorder dashed;
    int dash = 1;
    tess->stroke(kIdentity, 3, 0, 1, 0xFF00FF00, &dash, dashed.sink());
    EXPECT_EQ(dashed.batches.at(0).dist.size(), dashed.batches[0].pos.size());
}

TEST_F(TessellatorTest, OnePointSubPathsNeedACap) {
    VectorPath* p = tess->getPath();
    p->moveTo(5, 5);
    p->moveTo(20, 20);
    p->lineTo(30, 20);
    Recorder butt, round;
    tess->stroke(kIdentity, 4, 0, 0, 0xFFFFFFFF, nullptr, butt.sink());
    tess->stroke(kIdentity, 4, kCapRound << StrokeFlags::kCapShift, 0, 0xFFFFFFFF, nullptr, round.sink());
    EXPECT_EQ(butt.batches.size(), 1u);
    EXPECT_EQ(round.batches.size(), 2u);
}

TEST_F(TessellatorTest, FillsAreIndependentFansOverTheTransformedPoints) {
    VectorPath* p = tess->getPath();
    p->rect(0, 0, 10, 10);
    p->rect(5, 5, 10, 10);
    p->moveTo(0, 0);
    p->lineTo(50, 50); // two points: never filled
    const DrawState shifted{{2, 0, 0, 2, 100, 0}, 2.0f, 4.0f};
    Recorder r;
    tess->fill(shifted, 0, 0, 0xFF112233, r.sink());
    ASSERT_EQ(r.batches.size(), 2u);
    ASSERT_TRUE(test::wellFormed(r, 65535));
    EXPECT_NEAR(std::fabs(test::signedArea(r)), 800.0, 1e-3) << "two 20x20 squares, overlap counted twice";
    EXPECT_FLOAT_EQ(r.batches[0].pos[0].x, 100.0f);
    EXPECT_EQ(r.batches[0].colors[0], 0xFF112233u);

    // A stroke after the fill uses the points as transformed for the fill,
    // whatever matrix it is given.
    Recorder s;
    tess->stroke(kIdentity, 1, StrokeFlags::kDeviceWidth, 0, 0xFFFFFFFF, nullptr, s.sink());
    float minX = 1e9f;
    for (auto& b : s.batches)
        for (auto& q : b.pos) minX = std::min(minX, q.x);
    EXPECT_NEAR(minX, 99.5f, 1e-4);

    // A path that grows after a fill is transformed again: the stroke sees
    // the new point (and never reads past the cached points).
    p->lineTo(50, 80);
    Recorder grown;
    tess->stroke(shifted, 1, StrokeFlags::kDeviceWidth, 0, 0xFFFFFFFF, nullptr, grown.sink());
    ASSERT_TRUE(test::wellFormed(grown, 65535));
    float maxY = 0;
    for (auto& b : grown.batches)
        for (auto& q : b.pos) maxY = std::max(maxY, q.y);
    EXPECT_NEAR(maxY, 160.0f, 1.0f);

    // Anti-aliased fills carry per-vertex colours.
    Recorder aa;
    tess->fill(shifted, 0, 1, 0xFF112233, aa.sink());
    EXPECT_EQ(aa.batches.at(0).colorCount, aa.batches[0].pos.size());

    // A concave fill tessellates the sub-paths together under the non-zero
    // rule: the squares (clockwise) and the grown triangle (counter-clockwise,
    // area 3000) cancel where one square overlaps the triangle (168.75 in
    // all) and stay filled where both do (45): 700 + 3000 - 2 * 168.75 + 45.
    // The fill is counted and keeps its arena.
    Recorder concave;
    const uint32_t before = tess->concaveFillCount();
    tess->fill(shifted, FillFlags::kConcave, 0, 0xFF112233, concave.sink());
    ASSERT_TRUE(test::wellFormed(concave, 65535));
    EXPECT_NEAR(std::fabs(test::signedArea(concave)), 3407.5, 1e-2);
    EXPECT_EQ(tess->concaveFillCount(), before + 1);
    EXPECT_EQ(tess->getBufferCapacity(), Stroker::kArenaBytes);
}

TEST_F(TessellatorTest, NonFinitePointsAfterTheTransformAreLeftOut) {
    VectorPath* p = tess->getPath();
    const MeshPoint poly[] = {{0, 0}, {1, 0}, {1e30f, 0.5f}, {1, 1}, {0, 1}};
    p->moveTo(0, 0);
    p->polygon(poly + 1, 4);
    p->close();
    // 1e30 * 1e10 overflows; the other points stay finite.
    const DrawState huge{{1e10f, 0, 0, 1e10f, 0, 0}, 1e10f, 4.0f};
    Recorder r;
    tess->fill(huge, 0, 1, 0xFFFFFFFF, r.sink());
    ASSERT_TRUE(test::wellFormed(r, 65535));
    ASSERT_EQ(tess->transformedSubPathCount(), 1u);
    EXPECT_EQ(tess->transformedSubPaths()[0].pointCount, 4u);

    Recorder st;
    tess->stroke(huge, 1, StrokeFlags::kDeviceWidth, 1, 0xFFFFFFFF, nullptr, st.sink());
    EXPECT_TRUE(test::wellFormed(st, 65535));

    // A NaN matrix leaves nothing to draw.
    tess->setScale(1.0f, 0.25f, 1.0f);
    tess->getPath()->rect(0, 0, 10, 10);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DrawState broken{{nan, 0, 0, 1, 0, 0}, 1.0f, 4.0f};
    Recorder none;
    tess->fill(broken, 0, 0, 0xFFFFFFFF, none.sink());
    tess->stroke(broken, 2, 0, 1, 0xFFFFFFFF, nullptr, none.sink());
    EXPECT_TRUE(none.batches.empty());
}

// A concave fill with points far beyond any drawable size, given as they
// are or as a tiny path under a huge matrix: the points beyond the largest
// magnitude are left out, under either rule, with and without anti-aliasing,
// in either direction, and what is drawn stays well formed and in range.
TEST_F(TessellatorTest, ConcaveFillOfHugeCoordinatesLeavesThemOut) {
    const std::vector<MeshPoint> contour = {{1e21f, 1e21f}, {1e20f, 1e20f}, {0, 30}, {10, 0}};
    const DrawState magnify{{1e21f, 0, 0, 1e21f, 0, 0}, 1e21f, 4.0f};
    for (bool scaled : {false, true})
        for (bool reversed : {false, true})
            for (uint32_t rule : {0u, FillFlags::kEvenOdd})
                for (uint8_t aa : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << scaled << reversed << rule << int(aa));
                    std::vector<MeshPoint> c = contour;
                    if (reversed) std::reverse(c.begin(), c.end());
                    if (scaled)
                        for (MeshPoint& q : c) q = {q.x * 1e-21f, q.y * 1e-21f};
                    tess->setScale(1.0f, 0.25f, 1.0f);
                    VectorPath* p = tess->getPath();
                    p->moveTo(c[0].x, c[0].y);
                    p->polygon(c.data() + 1, 3);
                    p->close();
                    p->rect(100, 100, 10, 10); // a sub-path that is drawn
                    Recorder r;
                    tess->fill(scaled ? magnify : kIdentity, FillFlags::kConcave | rule, aa, 0xFFFFFFFF,
                               r.sink());
                    ASSERT_TRUE(test::wellFormed(r, 65535));
                    for (const auto& b : r.batches)
                        for (const MeshPoint& q : b.pos) {
                            EXPECT_LE(std::fabs(q.x), kMaxMeshCoordinate);
                            EXPECT_LE(std::fabs(q.y), kMaxMeshCoordinate);
                        }
                    if (!scaled) {
                        EXPECT_FALSE(r.batches.empty()) << "the square is still drawn";
                    }
                }
}

TEST_F(TessellatorTest, SinkNeverSeesAnEmptyBatch) {
    VectorPath* p = tess->getPath();
    p->moveTo(3, 3);
    p->lineTo(3, 3);
    p->moveTo(1, 1);
    p->lineTo(1.0001f, 1);
    Recorder r;
    for (uint8_t aa = 0; aa < 2; ++aa)
        for (uint32_t flags : {0u, 0x4u, 0x8u, 0x5u, 0x6u}) {
            tess->stroke(kIdentity, 3, flags, aa, 0xFFFFFFFF, nullptr, r.sink());
            tess->fill(kIdentity, 0, aa, 0xFFFFFFFF, r.sink());
        }
    EXPECT_TRUE(test::wellFormed(r, 65535));
}

// The largest step of a stroke of this width at scale 1 and tolerance 0.25,
// with the vertices carried into a new batch: plain 2 T + 12, anti-aliased
// 4 T + 20 and thin 23, T the round segments of a half turn.
uint32_t strokeStep(float width, uint8_t aa) {
    if (aa && width <= 1.0f) return 23;
    const float h = std::max(aa ? (width - 1.0f) * 0.5f : std::max(width, 1.0f) * 0.5f, 1e-5f);
    const uint32_t t = std::clamp(uint32_t(std::ceil(1.5707964f / std::acos(h / (h + 0.25f)))), 2u, 1024u);
    return aa ? 4 * t + 20 : 2 * t + 12;
}

// Every batch a fill hands out holds at most the limit the tessellator was
// created with; a stroke's, whenever the limit holds its largest step. Every
// stroke is drawn whatever the limit, for every width, join, cap and path.
TEST(TessellatorBatches, NoBatchExceedsTheLimit) {
    for (uint32_t limit : {2u, 5u, 16u, 23u, 28u, 40u, 100u, 1000u}) {
        PathTessellator* t = PathTessellator::create(&vgu::DefaultAllocator::instance(), limit);
        auto build = [&](bool closed) {
            t->setScale(1.0f, 0.25f, 1.0f);
            VectorPath* p = t->getPath();
            p->moveTo(0, 0);
            for (int i = 1; i < 700; ++i) p->lineTo(float(i * 3), (i & 1) ? 40.0f : 0.0f);
            if (closed) p->close();
            p->circle(500, 500, 300);
        };
        for (bool closed : {false, true})
            for (float width : {0.5f, 3.0f, 40.0f, 900.0f})
                for (uint32_t join : {kJoinMiter, kJoinRound, kJoinBevel})
                    for (uint32_t cap : {kCapButt, kCapRound, kCapSquare})
                        for (uint8_t aa : {0, 1})
                            for (int dash : {0, 1}) {
                                SCOPED_TRACE(testing::Message()
                                             << limit << " " << closed << " " << width << " " << join << " "
                                             << cap << " " << int(aa) << dash);
                                build(closed);
                                Recorder r;
                                t->stroke(kIdentity, width, join | (cap << StrokeFlags::kCapShift), aa,
                                          0xFFFFFFFF, dash ? &dash : nullptr, r.sink());
                                // Within the limit whenever it holds the
                                // builder's largest step; drawn under any.
                                ASSERT_TRUE(test::wellFormed(r, std::max(limit, strokeStep(width, aa))));
                                EXPECT_FALSE(r.batches.empty());
                            }
        for (uint32_t flags : {0u, FillFlags::kConcave, FillFlags::kConcave | FillFlags::kEvenOdd})
            for (uint8_t aa : {0, 1}) {
                SCOPED_TRACE(testing::Message() << limit << " fill " << flags << int(aa));
                build(true);
                Recorder r;
                t->fill(kIdentity, flags, aa, 0xFFFFFFFF, r.sink());
                ASSERT_TRUE(test::wellFormed(r, limit));
                EXPECT_EQ(r.batches.empty(),
                          limit < (aa ? Stroker::kMinAAFillBatch : Stroker::kMinFillBatch));
            }
        t->destroy();
    }
}

TEST(VertexUtils, InverseIndicesAndQuads) {
    float inv[6];
    const float tiny[6] = {0.001f, 0, 0, 0.0005f, 0, 0};
    EXPECT_FALSE(invertTransform(tiny, inv));
    EXPECT_EQ(std::vector<float>(inv, inv + 6), (std::vector<float>{1, 0, 0, 1, 0, 0}));

    const float m[6] = {2, 1, -1, 3, 5, -7};
    ASSERT_TRUE(invertTransform(m, inv));
    MeshPoint p{3, 4}, q, back;
    transformPoints(&p, 1, &q, m);
    transformPoints(&q, 1, &back, inv);
    EXPECT_NEAR(back.x, 3, 1e-5);
    EXPECT_NEAR(back.y, 4, 1e-5);

    const uint16_t in[3] = {0xFFF8, 0, 7};
    uint16_t out[3];
    offsetIndices(in, 3, out, 0x10);
    EXPECT_EQ(out[0], 0x0008);
    EXPECT_EQ(out[2], 0x17);
    offsetIndices(in, 3, out, -1);
    EXPECT_EQ(out[1], 0xFFFF);

    uint16_t quads[12];
    fillQuadIndices(quads, 2, 10);
    EXPECT_EQ(std::vector<uint16_t>(quads, quads + 12),
              (std::vector<uint16_t>{10, 11, 12, 10, 12, 13, 14, 15, 16, 14, 16, 17}));

    const float rec[8] = {1, 2, 3, 4, 0, 0, 1, 1};
    const float shift[6] = {1, 0, 0, 1, 10, 20};
    MeshPoint corners[4];
    transformVertexPositions(rec, 1, shift, corners);
    const float ex[4][2] = {{11, 22}, {13, 22}, {13, 24}, {11, 24}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, ex[i][0]);
        EXPECT_EQ(corners[i].y, ex[i][1]);
    }

    uint32_t cols[3];
    const uint32_t c = 0x11223344;
    fillVertexColors(cols, 3, &c);
    EXPECT_EQ(cols[2], c);
    float uvs[6];
    const float uv[2] = {0.25f, 0.75f};
    fillVertexUVs(uvs, 3, uv);
    EXPECT_EQ(uvs[4], 0.25f);
    EXPECT_EQ(uvs[5], 0.75f);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Random path commands with non-finite and huge values, under ordinary and
// overflowing matrices: fills and strokes hand only finite, well-formed
// batches to the sink.
TEST(TessellatorRandom, NothingNonFiniteReachesTheSink) {
    std::mt19937 rng(4242);
    const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             1e30f,
                             -1e30f,
                             0.0f,
                             1e-30f};
    auto value = [&]() {
        if (rng() % 8 == 0) return special[rng() % 7];
        return std::uniform_real_distribution<float>(-100, 100)(rng);
    };
    PathTessellator* t = PathTessellator::create(&vgu::DefaultAllocator::instance(), 65536);
    for (int round = 0; round < 400; ++round) {
        t->setScale(1.0f, 0.25f, 1.0f);
        VectorPath* p = t->getPath();
        const int commands = 1 + int(rng() % 12);
        for (int c = 0; c < commands; ++c) {
            switch (rng() % 11) {
            case 0:
                p->moveTo(value(), value());
                break;
            case 1:
                p->lineTo(value(), value());
                break;
            case 2:
                p->bezierTo(value(), value(), value(), value(), value(), value());
                break;
            case 3:
                p->quadTo(value(), value(), value(), value());
                break;
            case 4:
                p->addArc(value(), value(), value(), value(), value(), int(rng() % 2));
                break;
            case 5:
                p->arcTo(value(), value(), value(), value(), value());
                break;
            case 6:
                p->rect(value(), value(), value(), value());
                break;
            case 7:
                p->roundedRect(value(), value(), value(), value(), value());
                break;
            case 8:
                p->roundedRectVarying(value(), value(), value(), value(), value(), value(), value(), value());
                break;
            case 9:
                p->ellipse(value(), value(), value(), value());
                break;
            default:
                p->close();
                break;
            }
        }
        for (uint32_t i = 0; i < p->pointCount(); ++i)
            ASSERT_TRUE(std::isfinite(p->points()[i].x) && std::isfinite(p->points()[i].y));
        const float k = rng() % 4 == 0 ? 1e37f : 1.5f;
        const DrawState st{{k, 0.1f, -0.2f, k, 3, 4}, k, 4.0f};
        Recorder r;
        t->fill(st, 0, uint8_t(rng() % 2), 0xFFFFFFFF, r.sink());
        const uint32_t flags = uint32_t(rng() % 64) & ~0x3u;
        t->stroke(st, std::uniform_real_distribution<float>(0.1f, 8.0f)(rng), flags | uint32_t(rng() % 3),
                  uint8_t(rng() % 2), 0xFFFFFFFF, rng() % 2 ? &round : nullptr, r.sink());
        ASSERT_TRUE(test::wellFormed(r, 65535)) << "round " << round;
    }
    t->destroy();
}

} // namespace
} // namespace qv
