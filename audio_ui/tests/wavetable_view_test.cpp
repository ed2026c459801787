// The wavetable view: marker, view, slice and threshold drags in sample
// mode, the column cache and its bounds on long samples, zones, frames and
// unison lines.
#include "audio_ui/wavetable_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio_ui/tests/plot_recording.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// At (20, 150) of the root; the inner rectangle is (6, 6, 600, 100).
class WavetableViewTest : public StandardWidgetsTest {
protected:
    void SetUp() override {
        view = place<QVWavetableView>(panel, {20, 150, 612, 112});
        samples.resize(1000);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(float(i) * 0.05f);
        view->samples = samples.data();
        view->sampleCount = int32_t(samples.size());
        view->sampleMode = true;
    }
    void TearDown() override {
        panel->removeChild(view, 0);
        delete view;
    }
    // The x of a sample position in local coordinates, then in the root.
    float xOf(float v) const { return view->mapPosition(view->innerRect(), v); }
    void pressAt(float x, float y, int32_t mods = 0) {
        press(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y)), 1, mods);
    }
    void moveTo(float x, float y) { move(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y))); }
    void releaseAt(float x, float y) { release(20 + int32_t(std::lround(x)), 150 + int32_t(std::lround(y))); }
    std::vector<Stroke> paint() {
        rec.list.clear();
        PaintProps props;
        view->onPaint(rec.list, props);
        return rec.strokes();
    }
    std::vector<Stroke> strokesIn(uint32_t colour) {
        std::vector<Stroke> out;
        for (const Stroke& s : paint())
            if (s.colour == colour) out.push_back(s);
        return out;
    }
    std::vector<uint32_t> fillColours() const {
        std::vector<uint32_t> out;
        rec.each([&](uint32_t op, const uint8_t* p) {
            if (op == kOpFillColor) out.push_back(readField<uint32_t>(p, 4));
        });
        return out;
    }

    QVWavetableView* view = nullptr;
    std::vector<float> samples;
    TraceRecording rec;
};

TEST_F(WavetableViewTest, MarkersNeverCross) {
    view->markerA = 0.2f, view->markerB = 0.5f;
    std::vector<std::pair<int32_t, float>> moved;
    std::vector<int32_t> gestures;
    view->markerCallback = [&](int32_t m, float v) { moved.push_back({m, v}); };
    view->markerGestureCallback = [&](int32_t m, bool b) { gestures.push_back(b ? m : -1 - m); };
    pressAt(xOf(0.2f), 50);
    moveTo(xOf(0.8f), 50);
    releaseAt(xOf(0.8f), 50);
    EXPECT_NEAR(view->markerA, 0.49f, 1e-5f) << "A stops at B - 0.01";
    view->markerA = 0.3f;
    pressAt(xOf(0.5f), 50);
    moveTo(xOf(0.05f), 50);
    releaseAt(xOf(0.05f), 50);
    EXPECT_NEAR(view->markerB, 0.31f, 1e-5f) << "B stops at A + 0.01";
    EXPECT_EQ(gestures, (std::vector<int32_t>{0, -1, 1, -2}));
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].first, 1);
    EXPECT_EQ(view->draggedMarker, -1);
}

TEST_F(WavetableViewTest, SnapOutsideTheRangeIsIgnored) {
    view->markerA = 0.2f, view->markerB = 0.9f;
    float answer = 0.25f;
    view->markerSnapCallback = [&](int32_t, float) { return answer; };
    pressAt(xOf(0.2f), 50);
    moveTo(xOf(0.6f), 50);
    EXPECT_FLOAT_EQ(view->markerA, 0.25f);
    answer = 1.5f;
    moveTo(xOf(0.6f) + 1, 50);
    EXPECT_NEAR(view->markerA, 0.6f + 1.0f / 600, 1e-4f) << "the raw position";
    answer = -0.1f;
    moveTo(xOf(0.4f), 50);
    EXPECT_NEAR(view->markerA, 0.4f, 1e-4f);
    releaseAt(xOf(0.4f), 50);
}

TEST_F(WavetableViewTest, VerticalDragZoomsAroundThePress) {
    view->setView(0.25f, 0.75f);
    pressAt(xOf(0.5f), 56);
    moveTo(xOf(0.5f), 56 - 100);
    EXPECT_NEAR(view->viewEnd - view->viewStart, 0.125f, 1e-4f) << "up: a quarter";
    EXPECT_NEAR(view->positionAt(view->innerRect(), 306), 0.5f, 1e-4f) << "the press position stays";
    moveTo(306, 56 - 400);
    EXPECT_NEAR(view->viewEnd - view->viewStart, 0.002f, 1e-5f);
    moveTo(306, 56 + 100);
    EXPECT_NEAR(view->viewStart, 0.0f, 1e-6f) << "down: four times, at most all";
    EXPECT_NEAR(view->viewEnd, 1.0f, 1e-6f);
    releaseAt(306, 156);
    EXPECT_FALSE(view->viewDragging);
    view->viewLocked = true;
    pressAt(306, 56);
    EXPECT_FALSE(view->viewDragging);
}

TEST_F(WavetableViewTest, SetViewKeepsTheSmallestSpanInside) {
    view->setView(0.9995f, 1.0f);
    EXPECT_FLOAT_EQ(view->viewStart, 0.998f);
    EXPECT_FLOAT_EQ(view->viewEnd, 1.0f);
    view->setView(0.6f, 0.2f);
    EXPECT_FLOAT_EQ(view->viewStart, 0.2f);
    EXPECT_FLOAT_EQ(view->viewEnd, 0.6f);
    view->setView(-1, 3);
    EXPECT_FLOAT_EQ(view->viewStart, 0);
    EXPECT_FLOAT_EQ(view->viewEnd, 1);
}

TEST_F(WavetableViewTest, SliceZeroAndSlicesAtTheEndsAreNotDrawn) {
    const int32_t positions[] = {500, 0, 500, 1000};
    view->slicePositions = positions;
    view->sliceCount = 4;
    view->sliceTotal = 1000;
    const auto slices = strokesIn(view->sliceColour);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_FLOAT_EQ(slices[0].points[0].x, 306);
    const jx::RectF r = view->innerRect();
    EXPECT_EQ(view->sliceAt(r, 306), 2) << "slice 0 is never hit";
    EXPECT_EQ(view->sliceAt(r, 6), 1);
    EXPECT_EQ(view->sliceAt(r, 200), -1);
    std::vector<int32_t> moves, removed;
    std::vector<float> added;
    view->sliceMoveCallback = [&](int32_t s, float) { moves.push_back(s); };
    view->sliceRemoveCallback = [&](int32_t s) { removed.push_back(s); };
    view->sliceAddCallback = [&](float p) { added.push_back(p); };
    pressAt(306, 50, kModAlt);
    releaseAt(306, 50);
    pressAt(156, 50, kModAlt);
    releaseAt(156, 50);
    pressAt(307, 50);
    moveTo(400, 50);
    releaseAt(400, 50);
    EXPECT_EQ(removed, (std::vector<int32_t>{2}));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NEAR(added[0], 0.25f, 1e-4f);
    EXPECT_EQ(moves, (std::vector<int32_t>{2}));
}

TEST_F(WavetableViewTest, ThresholdDragReportsTheLevel) {
    view->threshold = 0.5f; // the line at y 56
    std::vector<float> levels;
    view->thresholdCallback = [&](float v) { levels.push_back(v); };
    pressAt(200, 58);
    moveTo(200, 31);
    releaseAt(200, 31);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_NEAR(levels[0], 0.75f, 1e-5f);
    EXPECT_FALSE(view->thresholdDragging);
}

TEST_F(WavetableViewTest, OverlappingZonesAroundTheCurrentNote) {
    view->zoneMode = true;
    view->zoneCount = 2;
    view->zoneLow[0] = 60, view->zoneHigh[0] = 64;
    view->zoneLow[1] = 62, view->zoneHigh[1] = 70;
    view->currentNote = 63;
    const auto lines = strokesIn(view->lineColour);
    int lit = 0;
    for (uint32_t c : fillColours()) lit += c == ((0x8cu << 24) | (view->brightColour & 0xffffff));
    EXPECT_EQ(lit, 2);
    ASSERT_EQ(lines.size(), 3u) << "two outlines and the note line";
    EXPECT_NEAR(lines[2].points[0].x, 6 + 600 * 63.5f / 128, 1e-3f);
}

TEST_F(WavetableViewTest, UnisonLinesSpreadAcrossTheWidth) {
    view->sampleMode = false;
    view->hasFrames = true;
    EXPECT_TRUE(strokesIn(view->voiceColour).empty()) << "one voice";
    view->voiceCount = 3;
    view->voiceSpread = 1;
    const auto voices = strokesIn(view->voiceColour);
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_FLOAT_EQ(voices[0].points[0].x, 306 - 270);
    EXPECT_FLOAT_EQ(voices[1].points[0].x, 306);
    EXPECT_FLOAT_EQ(voices[2].points[0].x, 306 + 270);
}

TEST_F(WavetableViewTest, FramePressTogglesTheStackOrDraws) {
    view->sampleMode = false;
    view->hasFrames = true;
    pressAt(100, 50);
    releaseAt(100, 50);
    EXPECT_EQ(view->stack3d, 1);
    EXPECT_EQ(strokesIn(view->dimColour & 0xffffff).size(), 0u);
    EXPECT_EQ(paint().size(), 29u) << "28 background frames and the current one";
    pressAt(100, 50);
    releaseAt(100, 50);
    EXPECT_EQ(view->stack3d, 0);
    std::vector<std::pair<int32_t, float>> drawn;
    std::vector<bool> gestures;
    view->frameDrawCallback = [&](int32_t f, float v) { drawn.push_back({f, v}); };
    view->drawGestureCallback = [&](bool b) { gestures.push_back(b); };
    pressAt(6 + 600 * 0.99f, 6 + 25);
    moveTo(6, 6);
    releaseAt(6, 6);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, 15);
    EXPECT_NEAR(drawn[0].second, 0.5f, 1e-5f);
    EXPECT_EQ(drawn[1].first, 0);
    EXPECT_FLOAT_EQ(drawn[1].second, 1);
    EXPECT_EQ(gestures, (std::vector<bool>{true, false}));
    EXPECT_EQ(view->stack3d, 0);
}

TEST_F(WavetableViewTest, InPlaceChangesKeepTheColumnsUntilMarked) {
    paint();
    const float before = view->columnMaxima()[300];
    for (float& s : samples) s = 0.25f;
    paint();
    EXPECT_EQ(view->columnMaxima()[300], before) << "same array, count, columns and view";
    view->markSamplesChanged();
    paint();
    EXPECT_FLOAT_EQ(view->columnMaxima()[300], 0.25f);
    for (float& s : samples) s = -0.5f;
    view->setView(0, 0.5f);
    paint();
    EXPECT_FLOAT_EQ(view->columnMinima()[0], -0.5f) << "a new view computes anew";
}

TEST_F(WavetableViewTest, ShortSampleFillsEveryColumn) {
    const float few[3] = {-1, 0.5f, 1};
    view->samples = few;
    view->sampleCount = 3;
    view->updateColumns(600);
    for (int32_t i = 0; i < 600; ++i) {
        ASSERT_GE(view->columnMinima()[i], -1) << i;
        ASSERT_LE(view->columnMaxima()[i], 1) << i;
    }
    EXPECT_FLOAT_EQ(view->columnMaxima()[599], 1);
}

// A ramp of 28,800,000 values (10 minutes at 48 kHz): every column lies in
// its part of the ramp, so no read falls outside the array.
TEST(WavetableViewLongSample, ColumnsReadOnlyInsideTheArray) {
    const int32_t count = 28800000;
    std::vector<float> ramp(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) ramp[size_t(i)] = float(double(i) / count);
    QVWavetableView view;
    view.samples = ramp.data();
    view.sampleCount = count;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int round = 0; round < 6; ++round) {
        if (round == 0)
            view.setView(0, 1);
        else
            view.setView(unit(random), unit(random));
        view.updateColumns(600);
        for (int32_t i = 0; i < 600; ++i) {
            ASSERT_GE(view.columnMinima()[i], view.viewStart - 1e-3f) << round << " " << i;
            ASSERT_LE(view.columnMaxima()[i], std::min(1.0f, view.viewEnd + 1e-3f)) << round << " " << i;
            ASSERT_LE(view.columnMinima()[i], view.columnMaxima()[i]);
        }
    }
}

} // namespace
} // namespace qv::test
