#include "audio_ui/waveform_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio_ui/tests/plot_recording.h"
#include "render/draw_list.h"

namespace qv {
namespace {

using test::Mesh;
using test::Strip;
using test::TraceRecording;

TraceStyle fillOnly() {
    TraceStyle s;
    s.fillTopColour = 0xFF0000FFu;
    s.fillBottomColour = 0xFF00FF00u;
    return s;
}

GradientStops stops(std::initializer_list<std::pair<float, uint32_t>> list) {
    GradientStops g;
    for (auto [p, c] : list) g.insertStop(p, jx::Color::fromPacked(c), 0.5f);
    return g;
}

TEST(WaveformTrace, KindsPlaceAWildValue) {
    const jx::RectT<int32_t> rect{0, 10, 50, 100};
    const PixelColumn values[2] = {{10.0f, 10.0f}, {10.0f, 10.0f}};
    const float trueY = 10.0f + 100.0f * (1.0f - 11.0f / 2.0f);
    struct Case {
        int32_t kind;
        float y;
    } cases[] = {{kTracePlain, 0.0f}, {kTraceDilated, trueY}, {kTraceCentreLine, trueY}};
    for (const Case& c : cases) {
        TraceRecording rec;
        const TraceStyle style = fillOnly();
        if (c.kind == kTracePlain) columnsToPixels(rec.list, rect, -1.0f, 1.0f, values, 2, style);
        if (c.kind == kTraceDilated) buildDilatedBand(rec.list, rect, -1.0f, 1.0f, values, 2, 0.0f, style);
        if (c.kind == kTraceCentreLine)
            buildCentreLineBand(rec.list, rect, -1.0f, 1.0f, values, 2, 0.0f, style);
        const auto strips = rec.strips();
        ASSERT_EQ(strips.size(), 1u) << c.kind;
        EXPECT_NEAR(strips[0].pairs[0].first, c.y, 1e-4f) << c.kind;
        EXPECT_NEAR(strips[0].pairs[1].first, c.y, 1e-4f) << c.kind;
        if (c.kind == kTracePlain) {
            EXPECT_NEAR(strips[0].pairs[1].second, c.y, 1e-4f);
        }
        EXPECT_EQ(strips[0].second, style.fillBottomColour);
        EXPECT_EQ(strips[0].first, style.fillTopColour);
        EXPECT_FLOAT_EQ(strips[0].stepX, 25.0f);
        EXPECT_EQ(strips[0].aa, 1u); // no stroke
    }
}

TEST(WaveformTrace, PenWidensTheBandByTheDisc) {
    const jx::RectT<int32_t> rect{0, 0, 5, 100};
    const PixelColumn values[5] = {{0, 0}, {0, 0}, {-0.5f, 0.5f}, {0, 0}, {0, 0}};
    TraceRecording rec;
    buildDilatedBand(rec.list, rect, -1.0f, 1.0f, values, 5, 4.0f, fillOnly());
    const auto strips = rec.strips();
    ASSERT_EQ(strips.size(), 1u);
    const auto& p = strips[0].pairs;
    // r = 2: the middle column is the band plus 2, its neighbours take the
    // disc's half-extent sqrt(3) at distance 1 and 0 at distance 2.
    EXPECT_FLOAT_EQ(p[2].first, 25.0f - 2.0f);
    EXPECT_FLOAT_EQ(p[2].second, 75.0f + 2.0f);
    EXPECT_FLOAT_EQ(p[1].first, 25.0f - std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(p[0].first, 25.0f);
    EXPECT_FLOAT_EQ(p[4].second, 75.0f);
    EXPECT_FLOAT_EQ(p[3].second, 75.0f + std::sqrt(3.0f));
    // The centre line keeps the band and draws the pen through the middle.
    TraceRecording centre;
    buildCentreLineBand(centre.list, rect, -1.0f, 1.0f, values, 5, 4.0f, fillOnly());
    const auto centreStrips = centre.strips();
    const auto& q = centreStrips[0].pairs;
    EXPECT_FLOAT_EQ(q[2].first, 25.0f);
    EXPECT_FLOAT_EQ(q[2].second, 75.0f);
    EXPECT_FLOAT_EQ(q[0].first, 48.0f);
}

TEST(WaveformTrace, NothingForDegenerateInput) {
    const PixelColumn values[2] = {{0, 0}, {0, 0}};
    TraceRecording rec;
    columnsToPixels(rec.list, {0, 0, 0, 10}, -1.0f, 1.0f, values, 2, fillOnly());
    columnsToPixels(rec.list, {0, 0, 10, 10}, 1.0f, 1.0f, values, 2, fillOnly());
    buildDilatedBand(rec.list, {0, 0, 10, 0}, -1.0f, 1.0f, values, 2, 1.0f, fillOnly());
    columnsToPixels(rec.list, {0, 0, 10, 10}, -1.0f, 1.0f, values, 0, fillOnly());
    const float v[1] = {0.5f};
    strokeCurve(rec.list, {0, 0, 100, 10}, 0.0f, 1.0f, v, 1, 0xFFFFFFFFu, 1.0f);
    EXPECT_TRUE(rec.strips().empty());
    EXPECT_TRUE(rec.pathPoints().empty());
}

TEST(WaveformTrace, EdgesStrokeLowerThenUpperAndGradientFillsWithPaint) {
    const PixelColumn values[3] = {{-0.5f, 0.5f}, {0, 0}, {-1, 1}};
    TraceStyle style = fillOnly();
    style.upperEdgeColour = 0xFF112233u;
    style.lowerEdgeColour = 0x00445566u; // no alpha: not stroked
    style.gradientOn = 1;
    style.gradientStops = stops({{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}});
    TraceRecording rec;
    columnsToPixels(rec.list, {0, 0, 30, 100}, -1.0f, 1.0f, values, 3, style);
    EXPECT_TRUE(rec.strips().empty());
    const auto painted = rec.strips(kOpColumnStripPaint);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].aa, 0u); // stroked at width 1
    EXPECT_EQ(rec.strokeColours(), std::vector<uint32_t>{0xFF112233u});
    const auto pts = rec.pathPoints();
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_FLOAT_EQ(pts[0].y, 25.0f);
    EXPECT_FLOAT_EQ(pts[2].x, 20.0f);
    EXPECT_FLOAT_EQ(pts[2].y, 0.0f);
}

// The level y's of the single quad column pair: the mesh's left vertices.
std::vector<float> leftLevels(const Mesh& m) {
    std::vector<float> y;
    for (size_t q = 0; q + 3 < m.positions.size(); q += 4) {
        if (y.empty()) y.push_back(m.positions[q].y);
        y.push_back(m.positions[q + 3].y);
    }
    return y;
}

TEST(WaveformTrace, GlowLevelsFollowTheEdgeOrThePlot) {
    const PixelColumn cols[2] = {{20.0f, 80.0f}, {20.0f, 80.0f}};
    const GradientStops g = stops({{0.0f, 0xFF0000FFu}, {0.5f, 0xFF00FF00u}, {1.0f, 0xFFFF0000u}});
    struct Case {
        float amount, follow;
        std::vector<float> levels;
    } cases[] = {
        {0.0f, 1.0f, {20.0f, 50.0f, 80.0f}}, // fixed vertical gradient over the plot
        {1.0f, 0.0f, {20.0f, 32.5f, 45.0f}}, // from the upper edge over D = 25 pixels
        {1.0f, 1.0f, {20.0f, 50.0f, 80.0f}}, // depth follows the band's height
    };
    for (const Case& c : cases) {
        TraceRecording rec;
        paintGlowBand(rec.list, {0, 0, 10, 100}, cols, 2, g, c.amount, 0.25f, c.follow, 0);
        const auto meshes = rec.meshes();
        ASSERT_EQ(meshes.size(), 1u);
        const std::vector<float> y = leftLevels(meshes[0]);
        ASSERT_EQ(y.size(), c.levels.size());
        for (size_t i = 0; i < y.size(); ++i) EXPECT_FLOAT_EQ(y[i], c.levels[i]) << c.amount << " " << i;
        EXPECT_EQ(meshes[0].colours[0], 0xFF0000FFu);
        EXPECT_EQ(meshes[0].colours.back(), 0xFFFF0000u);
    }
}

TEST(WaveformTrace, GlowTableDropsRepeatedPositionsAndAddsTheEnds) {
    const PixelColumn cols[2] = {{0.0f, 100.0f}, {0.0f, 100.0f}};
    TraceRecording rec;
    // Stops at 0.5 twice: the second is dropped; entries at 0 and 1 are added.
    const GradientStops g = stops({{0.25f, 0xFF0000FFu}, {0.5f, 0xFF00FF00u}, {0.5f, 0xFFFF0000u}});
    paintGlowBand(rec.list, {0, 0, 10, 100}, cols, 2, g, 0.0f, 0.25f, 1.0f, 0);
    const auto meshes = rec.meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(leftLevels(meshes[0]), (std::vector<float>{0.0f, 25.0f, 50.0f, 100.0f}));
    EXPECT_EQ(meshes[0].colours[4 * 1 + 2], 0xFF00FF00u); // level 2's colour is the first 0.5 stop
}

TEST(WaveformTrace, GlowSplitsIntoMeshesUnderTheBatchLimit) {
    std::vector<PixelColumn> cols(500, PixelColumn{10.0f, 90.0f});
    const GradientStops g = stops({{0.0f, 0xFF0000FFu}, {1.0f, 0xFFFF0000u}});
    TraceRecording rec(64);
    paintGlowBand(rec.list, {0, 0, 500, 100}, cols.data(), 500, g, 0.5f, 0.25f, 0.5f, 3);
    const auto meshes = rec.meshes();
    ASSERT_GT(meshes.size(), 1u);
    size_t quads = 0;
    for (const Mesh& m : meshes) {
        EXPECT_LE(m.positions.size(), 64u);
        for (uint16_t i : m.indices) EXPECT_LT(i, m.positions.size());
        quads += m.positions.size() / 4;
    }
    EXPECT_EQ(quads, 499u);
}

TEST(WaveformTrace, StrokeCurveSpansTheRectangle) {
    TraceRecording rec;
    const float two[2] = {0.0f, 1.0f};
    strokeCurve(rec.list, {10, 0, 100, 50}, 0.0f, 1.0f, two, 2, 0xFFFFFFFFu, 2.0f);
    const auto pts = rec.pathPoints();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FLOAT_EQ(pts[0].x, 10.0f);
    EXPECT_FLOAT_EQ(pts[0].y, 50.0f);
    EXPECT_FLOAT_EQ(pts[1].x, 110.0f);
    EXPECT_FLOAT_EQ(pts[1].y, 0.0f);
    // More values than pixels: one point per pixel at the nearest value.
    TraceRecording many;
    std::vector<float> v(1000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) / 999.0f;
    strokeCurve(many.list, {0, 0, 10, 100}, 0.0f, 1.0f, v.data(), 1000, 0xFFFFFFFFu, 1.0f);
    const auto p = many.pathPoints();
    ASSERT_EQ(p.size(), 10u);
    EXPECT_FLOAT_EQ(p[9].x, 10.0f);
    EXPECT_NEAR(p[3].y, 100.0f * (1.0f - 333.0f / 999.0f), 1e-3f);
}

} // namespace
} // namespace qv
