// The filter-response graph: grid, magnitude and comparison curves, the
// spectrum fill, the phase view with its wraps and the frequency marker.
#include "audio_ui/filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_ui/tests/plot_recording.h"

namespace qv {
namespace {

using test::Stroke;
using test::TraceRecording;

class FilterResponseTest : public ::testing::Test {
protected:
    FilterResponseTest() {
        graph.setRect({0, 0, 310, 110}); // inner rectangle {5, 5, 300, 100}
        graph.hasData = true;
        for (int32_t i = 0; i < QVFilterResponse::kPoints; ++i) {
            // A straight ramp from -42 dB at entry 0 to +18 dB at entry 255. It covers the
            // displayed range exactly, so the curve must run from the bottom left corner to the
            // top right and any entry's height is easy to work out.
            graph.magnitude[i] = -42.0f + 60.0f * float(i) / 255.0f;
            graph.spectrum[i] = -30.0f;
        }
    }
    std::vector<Stroke> paint() {
        // rec keeps the latest paint. Tests that ask it for counts therefore read the paint made
        // by the last helper they called.
        rec.list.clear();
        PaintProps props;
        graph.onPaint(rec.list, props);
        return rec.strokes();
    }
    // Paints anew on each call, so it shows the graph's fields as they are at that moment.
    std::vector<Stroke> strokesIn(uint32_t colour) {
        std::vector<Stroke> out;
        for (const Stroke& s : paint())
            if (s.colour == colour) out.push_back(s);
        return out;
    }
    // Vertical two-point strokes of a colour: the marker.
    std::vector<float> markerXs() {
        std::vector<float> xs;
        // The marker shares its colour with the curve, so it is recognised by shape: two points
        // with the same x.
        for (const Stroke& s : strokesIn(graph.curveColour))
            if (s.points.size() == 2 && s.points[0].x == s.points[1].x) xs.push_back(s.points[0].x);
        return xs;
    }

    TraceRecording rec;
    QVFilterResponse graph;
};

TEST_F(FilterResponseTest, GridLinesAtTheDecadesAndZeroDb) {
    const auto grid = strokesIn(graph.gridColour);
    ASSERT_EQ(grid.size(), 4u);
    // 100, 1000 and 10000 Hz on a logarithmic axis from 20 to 20000 Hz; for 100 Hz that is log(5)
    // / log(1000) = 0.233.
    const float fractions[3] = {0.233f, 0.566f, 0.900f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((grid[i].points[0].x - 5.0f) / 300.0f, fractions[i], 0.001f);
        EXPECT_EQ(grid[i].points[0].y, 5.0f);
        EXPECT_EQ(grid[i].points[1].y, 105.0f);
        EXPECT_EQ(grid[i].width, 1.0f);
    }
    // 0 dB lies 18 dB under the top of a 60 dB range, and 18 / 60 of 100 pixels is 30.
    EXPECT_EQ(grid[3].points[0].y, 5.0f + 30.0f) << "0 dB at 0.3 of the height";
    graph.hasData = false;
    EXPECT_TRUE(paint().empty());
    graph.hasData = true;
    graph.setRect({0, 0, 12, 110});
    EXPECT_TRUE(paint().empty()) << "an inner width of 2 draws nothing";
}

TEST_F(FilterResponseTest, MagnitudeViewWithComparisonAndSpectrum) {
    graph.showComparison = true;
    auto strokes = paint();
    EXPECT_EQ(rec.count(kOpFillColor), 0) << "no spectrum in mode 0";
    const auto compare = strokesIn(graph.compareColour);
    ASSERT_EQ(compare.size(), 1u);
    EXPECT_FLOAT_EQ(compare[0].width, 0.8f * 1.6f);
    auto curve = strokesIn(graph.curveColour);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0].points.size(), 256u);
    // Entry 0 holds -42 dB and sits on the bottom edge; entry 255 holds +18 dB and sits on the top
    // edge.
    EXPECT_FLOAT_EQ(curve[0].points[0].y, 105.0f);
    EXPECT_FLOAT_EQ(curve[0].points[255].y, 5.0f);
    // Mode 2 without phase data: the magnitude view, with the spectrum.
    graph.mode = QVFilterResponse::kModePhase;
    graph.spectrumValid = true;
    curve = strokesIn(graph.curveColour);
    // Reads the paint made by the strokesIn call just above, so the two lines must stay in this
    // order.
    EXPECT_EQ(rec.count(kOpFillColor), 1);
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0].points.size(), 256u);
}

TEST_F(FilterResponseTest, PhaseRunsBreakAtWraps) {
    graph.mode = QVFilterResponse::kModePhase;
    graph.phaseValid = true;
    // The jump from -170 to 175 is 345 degrees and splits the curve between entries 10 and 11. The
    // first run has entries 0 to 10, 11 points, and the second has 11 to 255, 245 points.
    graph.phase[10] = -170.0f;
    graph.phase[11] = 175.0f;
    // The marker gets a kind and a frequency that do show in the magnitude view, so its absence
    // here is due to the phase view.
    graph.markerKind = 45;
    graph.markerFrequency = 1000.0f;
    const auto curves = strokesIn(graph.curveColour);
    ASSERT_EQ(curves.size(), 2u) << "no marker in the phase view";
    EXPECT_EQ(curves[0].points.size(), 11u);
    EXPECT_EQ(curves[1].points.size(), 245u);
    // Phase is drawn around the middle at y 55 with 50 pixels for 180 degrees: -170 lands at
    // 102.2, 175 at 6.4.
    EXPECT_FLOAT_EQ(curves[0].points.back().y, 55.0f + 170.0f / 180.0f * 50.0f);
    EXPECT_FLOAT_EQ(curves[1].points.front().y, 55.0f - 175.0f / 180.0f * 50.0f);
    const auto grid = strokesIn(graph.gridColour);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[4].points[0].y, 55.0f) << "the mid line";
}

TEST_F(FilterResponseTest, MarkerOnlyInsideAndForItsKinds) {
    graph.markerKind = 45;
    graph.markerFrequency = 1000.0f;
    auto xs = markerXs();
    ASSERT_EQ(xs.size(), 1u);
    // 1000 / 20 = 50 and 20000 / 20 = 1000, so the marker stands at 0.566 of the width, x 174.9.
    EXPECT_NEAR(xs[0], 5.0f + 300.0f * float(std::log(50.0) / std::log(1000.0)), 1e-3f);
    // Below the axis, above it and negative: the marker is left out, not held at an edge.
    for (float f : {15.0f, 25000.0f, -1.0f}) {
        graph.markerFrequency = f;
        EXPECT_TRUE(markerXs().empty()) << f;
    }
    // Back to a frequency that shows, so that the kind alone decides in the loop below.
    graph.markerFrequency = 1000.0f;
    for (int32_t kind : {-1, 43, 47}) {
        graph.markerKind = kind;
        EXPECT_TRUE(markerXs().empty()) << kind;
    }
    graph.markerKind = 46;
    EXPECT_EQ(markerXs().size(), 1u);
}

TEST_F(FilterResponseTest, NarrowGraphsSampleTheNearestEntries) {
    graph.setRect({0, 0, 110, 110}); // inner width 100
    const auto curve = strokesIn(graph.curveColour);
    ASSERT_EQ(curve.size(), 1u);
    // One point per pixel of inner width here, while the 300 pixel graph stops at the table's 256
    // entries.
    ASSERT_EQ(curve[0].points.size(), 100u);
    // Point 1 takes entry round(255 / 99) = 3.
    EXPECT_NEAR(curve[0].points[1].y, 5.0f + 100.0f * (1.0f - 3.0f / 255.0f), 1e-3f);
    EXPECT_NEAR(curve[0].points[1].x, 5.0f + 100.0f / 99.0f, 1e-4f);
    EXPECT_NEAR(QVFilterResponse::entryFrequency(255), 20000.0, 1e-9);
}

} // namespace
} // namespace qv
