// The analyzer view on the GL renderer (EGL surfaceless), end to end: a
// real audio tap reaches the analyzers on the view's stage, and a palette
// picked from the spectrogram panel's "MAP" menu is what the read-back
// spectrogram frame shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyzers/analyzer_registration.h"
#include "analyzers/analyzer_view.h"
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
    int32_t analyzers = 0;
    for (int32_t m = 0; m < 3; ++m) analyzers += view->analyzer(m) != nullptr;
    EXPECT_GE(analyzers, 2);
    player.start(tap, 44100, 256, 441.0, 0.5);
    EXPECT_EQ(attachVisualizers(&top, &tap), 1 + analyzers);
    EXPECT_EQ(tap.readerCount(), analyzers);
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

} // namespace
} // namespace qv
