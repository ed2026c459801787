// The analyzer view on the GL renderer (EGL surfaceless), end to end: a
// real audio tap reaches the analyzers on the view's stage, and a palette
// picked from the spectrogram panel's "MAP" menu is what the read-back
// spectrogram frame shows, and a look picked for the oscilloscope is what
// its read-back screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyzers/analyzer_registration.h"
#include "analyzers/analyzer_view.h"
#include "analyzers/oscilloscope_view.h"
#include "analyzers/spectrogram_palettes.h"
#include "analyzers/spectrogram_view.h"
#include "analyzers/tests/gl/spectrogram_gl_support.h"
#include "analyzers/tests/gl/tone_player.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_visualizer.h"
#include "audio_ui/icon_button.h"
#include "audio_ui/value_chip.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr int32_t kWidth = 320, kHeight = 200;
constexpr int32_t kMagma = 1;

class AnalyzerViewOnGL : public test::ViewTreeOnGL<QVAnalyzerView> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (renderer.glVersion() < 33) GTEST_SKIP();
        layer.install(context, &renderer);
        provideAnalyzerWidgetClasses();
        top.setRect({0, 0, kWidth, kHeight});
        view = new QVAnalyzerView;
        top.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, kWidth, kHeight});
        top.layoutWindowTree();
    }
    // The spectrogram's frame after rows of one level.
    void renderLevel(double db) {
        QVSpectrogram* g = view->spectrogram();
        test::writeSpectrogramRows(*g, 2000, [&](int64_t, int32_t) { return std::pair{db, -180.0}; });
        g->uploadNewRows();
        g->renderPass();
        ASSERT_NE(g->renderTarget, 0xFFFF);
        ASSERT_TRUE(renderer.readRenderTarget(g->renderTarget, frame));
    }
    Rgba pixel(int32_t x, int32_t y) const {
        const int32_t w = view->spectrogram()->getRect().width;
        const uint8_t* p = frame.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    std::vector<uint8_t> frame;
};

TEST_F(AnalyzerViewOnGL, TheTapReachesEveryAnalyzerOnTheStage) {
    for (int32_t m = 0; m < 3; ++m) EXPECT_NE(view->analyzer(m), nullptr) << m;
    player.start(tap, 44100, 256, 441.0, 0.5);
    EXPECT_EQ(attachVisualizers(&top, &tap), 4); // the view and its three analyzers
    EXPECT_EQ(tap.readerCount(), 3);
    for (int i = 0; i < 5; ++i) top.layoutWindowTree();
    player.stop();
    top.removeChild(view, 0);
    delete view;
    view = nullptr;
    EXPECT_EQ(tap.readerCount(), 0);
}

TEST_F(AnalyzerViewOnGL, MagmaPickedFromThePanelColoursTheSpectrogram) {
    view->modeButton(1)->setValue(1);
    EXPECT_EQ(view->mode(), 1);
    view->settingsButton()->setValue(1);
    EXPECT_TRUE(view->settingsOpen());
    top.layoutWindowTree();
    QVSpectrogram* g = view->spectrogram();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getRect().width, kWidth);
    g->processor.setPaused(true);
    renderLevel(-60);
    // The first palette until Magma is picked from the menu of steps.
    const double norm = (-60.0 - g->floorDb) / g->rangeDb;
    EXPECT_TRUE(near(pixel(g->getRect().width / 2, 20), test::spectrogramPaletteAt(0, norm), 2));
    QVValueChip* map = view->holder(kRowMap);
    map->openMenu();
    ASSERT_NE(map->menu(), nullptr);
    map->selectMenuItem(kValueChipItemBase + kMagma, true);
    EXPECT_TRUE(view->settingsOpen());
    EXPECT_EQ(g->paletteIndex, kMagma);
    renderLevel(-60);
    for (int32_t x : {10, g->getRect().width / 2, g->getRect().width - 60})
        EXPECT_TRUE(near(pixel(x, 20), test::spectrogramPaletteAt(kMagma, norm), 2)) << x;
    map->menu()->removeAndDelete();
}

// The "LAB CYAN" look, picked from the oscilloscope's look menu, turns the
// screen's empty parts from black to its lit, vignetted blue-green face.
TEST_F(AnalyzerViewOnGL, LabCyanLookGivesTheScreenItsFace) {
    if (renderer.glVersion() < 43) GTEST_SKIP() << "the phosphor needs GL 4.3";
    view->modeButton(2)->setValue(1);
    ASSERT_EQ(view->mode(), 2);
    auto* osc = static_cast<QVOscilloscope*>(view->analyzer(2));
    view->setAudioSource(&tap); // silent: the trace stays on the zero line
    const auto screen = [&] {
        for (int i = 0; i < 3; ++i) top.layoutWindowTree();
        EXPECT_TRUE(osc->phosphor.hasComposite());
        EXPECT_TRUE(renderer.readRenderTarget(osc->phosphor.outputTarget, frame));
    };
    // Between grid lines, off the zero line: the centre of a division near
    // the middle and one near a corner.
    const auto at = [&](double fx, double fy) {
        const int32_t w = osc->phosphor.width, h = osc->phosphor.height;
        const size_t i = (size_t(fy * h) * size_t(w) + size_t(fx * w)) * 4;
        return Rgba{frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    };
    screen();
    const Rgba before = at(0.45, 0.31);
    EXPECT_LT(before.r + before.g + before.b, 24) << "black before";

    QVValueChip* looks = view->picker(AnalyzerMode::Oscilloscope)->chooser;
    looks->openMenu();
    ASSERT_NE(looks->menu(), nullptr);
    looks->selectMenuItem(kValueChipItemBase + 1, true); // "LAB CYAN"
    looks->menu()->removeAndDelete();
    EXPECT_EQ(view->catalog(AnalyzerMode::Oscilloscope).selected, 1);
    EXPECT_EQ(view->scope.faceColor, swapRedBlue(0xFF2A7682u));
    EXPECT_EQ(osc->phosphor.faceColor, swapRedBlue(0xFF2A7682u));
    screen();
    const Rgba middle = at(0.45, 0.31), corner = at(0.05, 0.06);
    // Blue-green like 0x2A7682: green and blue well above red, blue highest.
    EXPECT_GT(middle.g, middle.r + 40);
    EXPECT_GT(middle.b, middle.r + 50);
    EXPECT_GE(middle.b, middle.g);
    EXPECT_GT(int(middle.g), 0x76 / 2) << "lit";
    EXPECT_LT(corner.g + corner.b, middle.g + middle.b) << "vignetted";
}

} // namespace
} // namespace qv
