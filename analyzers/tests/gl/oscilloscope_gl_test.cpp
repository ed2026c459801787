// The oscilloscope view on the GL renderer, read back on EGL surfaceless:
// the trace drawn by the phosphor where its level lies, the plot root's own
// trace with the painted graticule on the 3.3 renderer, and a real tap fed
// by a playing thread showing a still trace in zero-crossing mode.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "analyzers/oscilloscope_view.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "analyzers/tests/gl/tone_player.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_visualizer.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

constexpr int32_t kW = 200, kH = 100;

class OscilloscopeOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        layer.install(context, &renderer);
        top.setRect({0, 0, kW, kH});
        view = new QVOscilloscope;
        top.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, kW, kH});
        top.layoutWindowTree();
    }
    void TearDown() override {
        if (view) {
            view->setAudioSource(nullptr);
            top.removeChild(view, 0);
            delete view;
        }
        layer.uninstall();
        GLTest::TearDown();
    }
    // The brightest row of a column of a colour target (green channel).
    int32_t brightestRow(uint16_t target, int32_t x, int32_t& level) {
        std::vector<uint8_t> rgba;
        if (!renderer.readRenderTarget(target, rgba)) return -1;
        const int32_t w = view->phosphor.width, h = view->phosphor.height;
        int32_t best = 0;
        for (int32_t y = 1; y < h; ++y)
            if (rgba[(size_t(y) * w + x) * 4 + 1] > rgba[(size_t(best) * w + x) * 4 + 1]) best = y;
        level = rgba[(size_t(best) * w + x) * 4 + 1];
        return best;
    }

    test::GLDrawingLayer layer;
    ScopedWidgetContext scoped;
    QVWidget top;
    QVOscilloscope* view = nullptr;
};

TEST_F(OscilloscopeOnGL, PhosphorDrawsTheTraceAtItsLevel) {
    if (renderer.glVersion() < 43) GTEST_SKIP() << "the phosphor needs GL 4.3";
    kmo_test::ScriptedSource source;
    view->setAudioSource(&source);
    view->phosphor.bloomEnabled = false;
    view->setTriggerMode(OscilloscopeProcessor::kFreeRunning);
    kmo_test::feed(view->processor, std::vector<float>(8192, 0.5f));
    top.layoutWindowTree();
    top.layoutWindowTree(); // the grid goes to the phosphor once its programs exist
    ASSERT_TRUE(view->phosphor.hasComposite());
    EXPECT_FALSE(view->root.isTraceEnabled()) << "the phosphor draws the trace";
    EXPECT_TRUE(view->graticule.drawnByPhosphor);
    EXPECT_NE(view->phosphor.gridTexture, 0xFFFF);
    EXPECT_EQ(view->phosphor.outputTarget, view->phosphor.bloomTarget) << "the grid goes through the screen";
    // 0.5 of -1 .. 1 lies a quarter down from the top.
    const int32_t h = view->phosphor.height;
    int32_t level = 0;
    const int32_t row = brightestRow(view->phosphor.outputTarget, view->phosphor.width / 3, level);
    EXPECT_NEAR(row, h / 4, 1);
    EXPECT_GT(level, 128);
    // Now at -0.5, three quarters down (the old trace has faded away).
    kmo_test::feed(view->processor, std::vector<float>(8192, -0.5f));
    view->phosphor.persistence = 0;
    top.layoutWindowTree();
    EXPECT_NEAR(brightestRow(view->phosphor.outputTarget, view->phosphor.width / 3, level), 3 * h / 4, 1);
    EXPECT_GT(level, 128);
}

// Without 4.3 the phosphor builds nothing it can show: the plot root draws
// its own trace, the graticule paints itself and the face is filled.
class OscilloscopeOn33 : public OscilloscopeOnGL {
protected:
    OscilloscopeOn33() { deviceOnly33 = true; }
};

TEST_F(OscilloscopeOn33, PlotRootTraceAndPaintedGraticule) {
    kmo_test::ScriptedSource source;
    view->setAudioSource(&source);
    view->phosphor.faceColor = 0x80202020u;
    kmo_test::feed(view->processor, std::vector<float>(8192, 0.5f));
    top.layoutWindowTree();
    EXPECT_FALSE(view->phosphor.hasComposite());
    EXPECT_TRUE(view->root.isTraceEnabled());
    EXPECT_FALSE(view->graticule.drawnByPhosphor);
    const jx::Rect r = view->root.getContentRect();
    setSize(r.width, r.height);
    PaintProps props;
    view->root.onPaint(list(), props);
    ASSERT_TRUE(capture());
    // The face, opaque, under a grid line at 1/10 of the width (white 0x18).
    EXPECT_TRUE(test::near(at(r.width / 10 + 3, r.height - 5), {0x20, 0x20, 0x20, 255}, 1));
    const int32_t gx = int32_t(std::lround(r.width / 10.0));
    const int32_t grid = 0x20 + (0xFF - 0x20) * 0x18 / 255;
    EXPECT_TRUE(test::near(at(gx, r.height - 5), {grid, grid, grid, 255}, 2));
    // The trace lies a quarter down.
    bool lit = false;
    for (int32_t y = r.height / 4 - 2; y <= r.height / 4 + 2; ++y) lit = lit || at(r.width / 3, y).g > 0x60;
    EXPECT_TRUE(lit);
}

// A thread plays a 441 Hz sine into a real tap; in zero-crossing mode the
// trace stands still from frame to frame.
class OscilloscopeTapOnGL : public OscilloscopeOnGL {
protected:
    void TearDown() override {
        player.stop();
        OscilloscopeOnGL::TearDown();
    }
    std::vector<uint8_t> frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        top.layoutWindowTree();
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(renderer.readRenderTarget(view->phosphor.outputTarget, rgba));
        return rgba;
    }

    qva::AudioTap tap;
    test::TonePlayer player;
};

TEST_F(OscilloscopeTapOnGL, ZeroCrossingModeShowsTheSameTraceTenFramesApart) {
    if (renderer.glVersion() < 43) GTEST_SKIP() << "the phosphor needs GL 4.3";
    // Half a sample of phase keeps every sample off the crossings (a sample
    // that rounds to a tiny negative zero would move the crossing by one).
    player.start(tap, 44100, 256, 441.0, 0.5, std::numbers::pi / 100);
    ASSERT_EQ(attachVisualizers(&top, &tap), 1);
    view->setTriggerMode(OscilloscopeProcessor::kZeroCrossing);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (view->processor.ring(0).count.load() < 16384 && std::chrono::steady_clock::now() < limit) frame();
    ASSERT_GE(view->processor.ring(0).count.load(), 16384u);
    for (int i = 0; i < 20; ++i) frame(); // the persistence settles
    const std::vector<uint8_t> first = frame();
    for (int i = 0; i < 9; ++i) frame();
    const std::vector<uint8_t> tenth = frame();
    ASSERT_EQ(first.size(), tenth.size());
    int32_t worst = 0, lit = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        worst = std::max(worst, std::abs(int32_t(first[i]) - int32_t(tenth[i])));
        lit += (i % 4 == 1) && first[i] > 128;
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(lit, kW) << "a trace is on screen";
}

} // namespace
} // namespace qv
