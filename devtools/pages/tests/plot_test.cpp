// The plot's line over a recording draw list: where each sample lands, the
// clipping to the range, the start index and a plot of one sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devtools/pages/plot.h"
#include "render/draw_commands.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

// Paints a plot into a recording list and checks the coordinates of the line without any renderer.
// The path is one move to the first sample followed by a line to every sample, the first included,
// and one stroke. The plot only points at its samples, so each test keeps them alive until it has
// painted.
struct Drawn {
    std::vector<std::vector<float>> moves, lines, strokes;
};

Drawn paint(Plot& plot) {
    RecordingList rec;
    PaintProps props;
    plot.onPaint(rec.list, props);
    // Two floats are read from each record: x and y for moves and lines. For strokes only the
    // first, the line width, is meaningful as a float.
    return {rec.floatsOf(kOpMoveTo, 2), rec.floatsOf(kOpLineTo, 2), rec.floatsOf(kOpStrokeColor, 2)};
}

class PlotTest : public ::testing::Test {
protected:
    PlotTest() {
        plot.setRect({0, 0, 200, 100});
        plot.minimum = 0;
        plot.maximum = 0.04f;
    }
    Plot plot;
};

TEST_F(PlotTest, FrameTimesLandAtTheirHeight) {
    // The height is value / 0.04 * 100, limited to the plot: 0.0167 gives 41.75, 0.05 stops at 100
    // and -1 at 0. As y grows downwards, it is subtracted from 100 before comparing.
    struct Case {
        float value, heightFromBottom;
    };
    for (const Case c :
         {Case{0.0167f, 41.75f}, Case{0.05f, 100}, Case{0.04f, 100}, Case{-1, 0}, Case{0.02f, 50}}) {
        const std::vector<float> samples{c.value, c.value};
        plot.samples = samples.data();
        plot.count = 2;
        const Drawn d = paint(plot);
        ASSERT_EQ(d.lines.size(), 2u);
        EXPECT_NEAR(100.0f - d.lines[1][1], c.heightFromBottom, 1e-3) << c.value;
        EXPECT_FLOAT_EQ(d.lines[1][0], 200.0f);
    }
}

TEST_F(PlotTest, RunsFromTheStartIndexAcrossTheWidth) {
    const std::vector<float> samples{0.01f, 0.02f, 0.03f, 0.04f, 0.0f};
    plot.samples = samples.data();
    plot.count = 5;
    // Reading starts at index 3 and wraps round, giving the order 3, 4, 0, 1, 2. Five points have
    // four gaps, so they are 200 / 4 = 50 apart.
    plot.start = 3;
    const Drawn d = paint(plot);
    ASSERT_EQ(d.moves.size(), 1u);
    ASSERT_EQ(d.lines.size(), 5u) << "every point, the first again included";
    const float expected[] = {0.04f, 0.0f, 0.01f, 0.02f, 0.03f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(d.lines[size_t(i)][0], 50.0f * float(i));
        EXPECT_NEAR(d.lines[size_t(i)][1], 100.0f * (1.0f - expected[i] / 0.04f), 1e-3) << i;
    }
    ASSERT_EQ(d.strokes.size(), 1u);
}

TEST_F(PlotTest, OneSampleDrawsAFlatLineAndNoneDrawsNothing) {
    const float sample = 0.01f;
    plot.samples = &sample;
    plot.count = 1;
    const Drawn d = paint(plot);
    ASSERT_EQ(d.moves.size(), 1u);
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_FLOAT_EQ(d.moves[0][0], 0.0f);
    EXPECT_FLOAT_EQ(d.lines[0][0], 200.0f);
    EXPECT_FLOAT_EQ(d.moves[0][1], 75.0f);
    EXPECT_FLOAT_EQ(d.lines[0][1], 75.0f);
    // One sample has no gaps to divide the width by, so the coordinates must not become infinite
    // or NaN.
    for (const auto& p : {d.moves[0], d.lines[0]})
        for (float v : p) EXPECT_TRUE(std::isfinite(v));
    plot.count = 0;
    EXPECT_TRUE(paint(plot).strokes.empty());
}

TEST_F(PlotTest, EqualRangeAndScaledLineWidth) {
    const std::vector<float> samples{5.0f, 7.0f};
    plot.samples = samples.data();
    plot.count = 2;
    // With equal limits the range is zero and can't be divided by; both samples go to the bottom,
    // though they lie above the maximum.
    plot.minimum = plot.maximum = 1.0f;
    const Drawn d = paint(plot);
    for (const auto& p : d.lines) EXPECT_FLOAT_EQ(p[1], 100.0f) << "no range: the bottom";
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_FLOAT_EQ(d.strokes[0][0], 3.0f);
    // The scale multiplies the line width: 3 * 2 = 6.
    plot.scale = 2.0f;
    const Drawn wide = paint(plot);
    ASSERT_EQ(wide.strokes.size(), 1u);
    EXPECT_FLOAT_EQ(wide.strokes[0][0], 6.0f);
}

} // namespace
} // namespace qv::test
