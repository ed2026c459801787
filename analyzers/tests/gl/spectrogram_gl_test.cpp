// The spectrogram's colouring on the GL renderer, read back on EGL
// surfaceless: rows of known levels are written into the view's image as
// the worker would, uploaded and rendered, and the target's pixels are
// compared with the palette's colour table at the level's position.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "analyzers/spectrogram_palettes.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/tests/gl/spectrogram_gl_support.h"
#include "analyzers/tests/gl/tone_player.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_visualizer.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr int32_t kWidth = 200, kHeight = 100;
constexpr int32_t kMagma = 1, kGrayscale = 19;

Rgba paletteAt(int32_t palette, double norm) {
    return test::spectrogramPaletteAt(palette, norm);
}

class SpectrogramOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (renderer.glVersion() < 33) GTEST_SKIP();
        layer.install(context, &renderer);
        view = std::make_unique<QVSpectrogram>();
        view->setRect({0, 0, kWidth, kHeight});
        view->scroll.smooth = false;
        view->applySampleRate(44100);
        view->octaves = std::log2(44100 * 0.5 / 100);
    }
    void TearDown() override {
        view.reset();
        layer.uninstall();
        GLTest::TearDown();
    }
    template <class F> void writeRows(int32_t rows, F level) {
        test::writeSpectrogramRows(*view, rows, level);
    }
    void render() {
        view->uploadNewRows();
        view->renderPass();
        ASSERT_NE(view->renderTarget, 0xFFFF);
        ASSERT_TRUE(renderer.readRenderTarget(view->renderTarget, frame));
    }
    Rgba pixel(int32_t x, int32_t y) const {
        const uint8_t* p = frame.data() + (size_t(y) * kWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    test::GLDrawingLayer layer;
    ScopedWidgetContext scoped;
    std::unique_ptr<QVSpectrogram> view;
    std::vector<uint8_t> frame;
};

TEST_F(SpectrogramOnGL, FloorAndTopOfTheRangeTakeThePalettesEnds) {
    view->processor.setPaused(true);
    for (const double level : {-120.0, -30.0, -10.0}) {
        writeRows(2000, [&](int64_t, int32_t) { return std::pair{level, -180.0}; });
        render();
        const double norm = (level + 120) / 90;
        for (int32_t x : {5, 100, 195})
            for (int32_t y : {2, 50, 97}) EXPECT_TRUE(near(pixel(x, y), paletteAt(0, norm), 2)) << level;
    }
    EXPECT_TRUE(near(pixel(10, 10), paletteAt(0, 1.0), 2));
}

TEST_F(SpectrogramOnGL, TiltLiftsTheTopOfTheAxis) {
    view->processor.setPaused(true);
    view->setPalette(kGrayscale);
    view->tiltDb = 3;
    writeRows(2000, [](int64_t, int32_t) { return std::pair{-100.0, -180.0}; });
    render();
    // Frequency rises upwards (f = 1 - y); the shader tilts by 3 dB x octaves x f.
    for (int32_t y : {0, 25, 50, 99}) {
        const double f = 1.0 - (y + 0.5) / kHeight;
        const double norm = (-100 + 3 * view->octaves * f + 120) / 90;
        EXPECT_NEAR(pixel(100, y).r, norm * 255, 2.5) << y;
    }
    EXPECT_NEAR(3 * view->octaves, 23.3, 0.1);
    EXPECT_GT(pixel(100, 0).r - pixel(100, 99).r, 60);
}

TEST_F(SpectrogramOnGL, StereoDrawsTheRightChannelWithRedAndBlueSwapped) {
    view->processor.setPaused(true);
    view->setPalette(kMagma);
    view->stereo = true;
    const struct { double left, right; } cases[] = {{-30, -180}, {-180, -30}, {-30, -75}};
    for (const auto& c : cases) {
        writeRows(2000, [&](int64_t, int32_t) { return std::pair{c.left, c.right}; });
        render();
        const Rgba l = paletteAt(kMagma, (c.left + 120) / 90), r = paletteAt(kMagma, (c.right + 120) / 90);
        const Rgba want{std::min(255, l.r + r.b), std::min(255, l.g + r.g), std::min(255, l.b + r.r), 255};
        EXPECT_TRUE(near(pixel(100, 50), want, 3)) << c.left << " " << c.right;
    }
}

TEST_F(SpectrogramOnGL, NewestRowsEnterAtTheDirectionsEdge) {
    view->processor.setPaused(true);
    view->setPalette(kGrayscale);
    // 1900 quiet rows, then 100 loud ones: the newest twentieth of the view.
    writeRows(1900, [](int64_t, int32_t) { return std::pair{-180.0, -180.0}; });
    writeRows(100, [](int64_t, int32_t) { return std::pair{0.0, 0.0}; });
    const struct {
        int32_t direction;
        int32_t newX, newY, oldX, oldY;
    } cases[] = {{0, 196, 50, 3, 50}, {1, 3, 50, 196, 50}, {2, 100, 1, 100, 98}, {3, 100, 98, 100, 1}};
    for (const auto& c : cases) {
        view->direction = c.direction;
        render();
        EXPECT_EQ(pixel(c.newX, c.newY).r, 255) << c.direction;
        EXPECT_EQ(pixel(c.oldX, c.oldY).r, 0) << c.direction;
    }
}

TEST_F(SpectrogramOnGL, MoreThanARingBetweenFramesUploadsTheNewestInTwoUpdates) {
    view->processor.setPaused(true);
    view->setPalette(kGrayscale);
    writeRows(4500, [](int64_t r, int32_t) { return std::pair{r >= 2500 ? 0.0 : -180.0, -180.0}; });
    const uint32_t before = view->regionUpdates;
    render();
    EXPECT_EQ(view->regionUpdates - before, 2u);
    EXPECT_EQ(view->processor.image().rowsRead.load(), 4500);
    for (int32_t x : {3, 100, 196}) EXPECT_EQ(pixel(x, 50).r, 255) << x;
}

// The colouring pass fills the whole target opaque, so the view covers what
// lies under it, and a faded view mixes the two by its alpha alone.
TEST_F(SpectrogramOnGL, TheTargetIsOpaqueAndFadesOnlyByTheViewsAlpha) {
    view->processor.setPaused(true);
    writeRows(2000, [](int64_t, int32_t) { return std::pair{-60.0, -180.0}; });
    render();
    for (size_t i = 3; i < frame.size(); i += 4) ASSERT_EQ(frame[i], 255) << "pixel " << i / 4;
    struct Case {
        float alpha;
        uint32_t under;
    };
    for (const Case c : {Case{1.0f, 0xFF0000FFu}, Case{1.0f, 0xFFFFFFFFu}, Case{0.5f, 0xFF00FF00u},
                         Case{0.5f, 0xFFFFFFFFu}}) {
        setSize(kWidth, kHeight);
        list().clear();
        list().fillRect(0, 0, kWidth, kHeight, c.under);
        list().save();
        list().multiplyAlpha(c.alpha);
        PaintProps props;
        view->onPaint(list(), props);
        list().restore();
        ASSERT_TRUE(capture());
        const int r = int(c.under & 0xFF), g = int(c.under >> 8 & 0xFF), b = int(c.under >> 16 & 0xFF);
        const auto mix = [&](int top, int under) {
            return int(std::lround(top * c.alpha + under * (1 - c.alpha)));
        };
        for (int32_t x : {5, 100, 195})
            for (int32_t y : {2, 50, 97}) {
                const Rgba p = pixel(x, y);
                EXPECT_TRUE(near(at(x, y), {mix(p.r, r), mix(p.g, g), mix(p.b, b), 255}, 2))
                    << "alpha " << c.alpha << " over " << std::hex << c.under << std::dec << " at " << x
                    << ", " << y;
            }
    }
}

TEST_F(SpectrogramOnGL, KeysRunAlongTheRightEdge) {
    view->processor.setPaused(true);
    view->processor.setLogFrequency(true);
    // Tall enough for every white key of the 7.8 octaves to get its pixels.
    constexpr int32_t kTall = 400;
    view->setRect({0, 0, kWidth, kTall});
    view->setPalette(kGrayscale);
    writeRows(2000, [](int64_t, int32_t) { return std::pair{-30.0, -180.0}; });
    render();
    const std::vector<uint8_t> plain = frame;
    const auto paintView = [&](bool keys) {
        view->showKeys = keys;
        setSize(kWidth, kTall);
        list().clear();
        PaintProps props;
        view->onPaint(list(), props);
        ASSERT_TRUE(capture());
    };
    paintView(false);
    for (int32_t y : {5, 200, 395}) EXPECT_TRUE(near(at(kWidth - 10, y), pixel(kWidth - 10, y), 1)) << y;
    paintView(true);
    // Left of the 34-pixel strip the image is untouched; inside it the keys.
    int32_t changed = 0;
    for (int32_t y = 0; y < kTall; ++y) {
        const uint8_t* p = plain.data() + (size_t(y) * kWidth + kWidth - 36) * 4;
        EXPECT_TRUE(near(at(kWidth - 36, y), {p[0], p[1], p[2], p[3]}, 1)) << y;
        const uint8_t* q = plain.data() + (size_t(y) * kWidth + kWidth - 17) * 4;
        if (!near(at(kWidth - 17, y), {q[0], q[1], q[2], q[3]}, 8)) ++changed;
    }
    EXPECT_GT(changed, kTall / 2);
}

// End to end: a 441 Hz sine at 44.1 kHz through a real tap, the view in a
// widget tree given the tap by attachVisualizers, laid out frame by frame.
class SpectrogramTapOnGL : public test::ViewTreeOnGL<QVSpectrogram> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        layer.install(context, &renderer);
        top.setRect({0, 0, kWidth, 300});
        view = new QVSpectrogram;
        top.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, kWidth, 300});
        view->setPalette(kGrayscale);
        // A range wide enough that the tone's main lobe does not saturate.
        view->rangeDb = 240;
        player.start(tap, 44100, 256, 441.0, 0.5);
    }
    // The brightest row of a column of the rendered target.
    int32_t brightestRow(int32_t x) {
        std::vector<uint8_t> rgba;
        if (view->renderTarget == 0xFFFF || !renderer.readRenderTarget(view->renderTarget, rgba)) return -1;
        int32_t best = 0;
        for (int32_t y = 1; y < 300; ++y)
            if (rgba[(size_t(y) * kWidth + x) * 4] > rgba[(size_t(best) * kWidth + x) * 4]) best = y;
        return rgba[(size_t(best) * kWidth + x) * 4] > 64 ? best : -1;
    }
};

TEST_F(SpectrogramTapOnGL, LightsTheRowOf441Hz) {
    ASSERT_EQ(attachVisualizers(&top, &tap), 1);
    // On the logarithmic axis 441 Hz lies log2(4.41) octaves above 100 Hz.
    const double octaves = std::log2(22050.0 / 100.0);
    const int32_t want = int32_t(std::lround(300.0 * (1.0 - std::log2(4.41) / octaves) - 0.5));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int32_t row = -1;
    while (std::chrono::steady_clock::now() < limit) {
        top.layoutWindowTree();
        row = brightestRow(kWidth - 20);
        if (row >= 0 && std::abs(row - want) <= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NEAR(row, want, 2);
    // And it stays there while the tone plays on.
    for (int frame = 0; frame < 30; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        top.layoutWindowTree();
        EXPECT_NEAR(brightestRow(kWidth - 20), want, 2) << frame;
    }
    EXPECT_NEAR(view->octaves, octaves, 1e-9);
    EXPECT_GT(view->scroll.newestRow, 0);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The spectrogram's program uses no storage buffers, so the 3.3 fallback
// builds it too.
TEST(SpectrogramProgram, BuildsOnTheThreeThreeFallback) {
    RendererGL renderer;
    if (!renderer.createDevice(nullptr, true)) {
        if (test::runningInCI())
            FAIL() << "EGL surfaceless OpenGL 3.3 is not available, and CI must run the GL tests";
        GTEST_SKIP() << "no EGL surfaceless OpenGL 3.3 context";
    }
    ShaderProgramDesc d;
    d.source = spectrogramShaderText();
    d.sourceLength = uint32_t(std::strlen(d.source));
    d.vertexEntry = "vs_post";
    d.pixelEntry = "fs_post";
    d.textureCount = 2;
    d.uniformSize = sizeof(SpectrogramUniform);
    EXPECT_NE(renderer.createShaderProgram(d), 0xFFFF);
}

} // namespace
} // namespace qv
