// Offscreen layers over many frames of the real program loop: a widget
// that paints itself through a half-transparent effect layer every frame
// needs a render target each frame, which only stays possible while the
// frame update lets the texture cache give back what went unused. The
// window is read back with XGetImage.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "render/draw_commands.h"
#include "render/draw_list.h"
#include "render/texture_cache.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_program_fixture.h"

namespace {

using kmo_test::x11::activeContentRoot;
using kmo_test::x11::AppFactoryOf;
using kmo_test::x11::keepScreenshot;
using kmo_test::x11::runWatchedProgram;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;
using kmo_test::x11::X11ProgramTest;
using qv::QVWidget;

constexpr int32_t kWindowW = 200, kWindowH = 150;
constexpr int32_t kFramesWanted = 90;

// What the UI thread publishes for the test thread.
struct LayerRun {
    std::mutex mutex;
    uint64_t window = 0;
    bool renderer = false;
    int32_t paints = 0;
    int32_t probeX = -1, probeY = -1;
    uint32_t cacheFailures = 0;
    uint32_t cacheFrames = 0;
    uint32_t liveTargets = 0;
};

LayerRun* gLayers = nullptr;

void putFloat(qv::EffectLayerParams& p, uint32_t offset, float v) {
    std::memcpy(p.parameters + offset, &v, sizeof v);
}

// Black, then red through a layer at half opacity: the layer's target is
// taken again every time the widget paints.
class LayeredPatch : public QVWidget {
    QVOBJECT(LayeredPatch, QVWidget)
public:
    void onPaint(qv::DrawList& list, qv::PaintProps& props) override {
        const float w = float(rect.width), h = float(rect.height);
        list.fillRect(0, 0, w, h, 0xFF000000u);
        qv::EffectLayerParams params{};
        putFloat(params, 8, w);
        putFloat(params, 12, h);
        putFloat(params, 32, 0.5f);
        list.beginEffectLayer(params);
        list.fillRect(0, 0, w, h, 0xFF0000FFu);
        list.endEffectLayer();
        QVWidget::onPaint(list, props);
        ++paints;
    }
    int32_t paints = 0;
};

void registerLayeredPatch(qv::WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("LayeredPatch")) registry.registerClass<LayeredPatch>("LayeredPatch", 0);
}

class LayerApp : public qv::BaseApplication {
public:
    void initialize() override {
        QVWidget* content = activeContentRoot();
        if (!content) return;
        if (!qv::widgetsReader().loadResourceText(content,
                                                  "LayeredPatch\n\tlp\n\t\twidth 80\n\t\theight 60\n"))
            return;
        patch_ = dynamic_cast<LayeredPatch*>(content->firstChild());
    }
    void onFrame() override {
        qv::UIContext* ui = qv::currentUIContext();
        qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
        if (!gLayers || !v || !patch_) return;
        const qv::TextureCache& cache = qv::getRenderGlobals();
        uint32_t live = 0;
        for (uint16_t i = 0; i < qv::TextureCache::kEntries; ++i)
            if (cache.entry(i).target != 0xFFFF) ++live;
        const jx::Rect r = patch_->getRectInRoot();
        if (!started_) {
            // The cache is the process's: count from this run's start.
            started_ = true;
            failuresBefore_ = cache.failures();
            frameBefore_ = cache.frame();
        }
        std::lock_guard<std::mutex> lock(gLayers->mutex);
        gLayers->window = v->nativeHandle;
        gLayers->renderer = qv::ProcessEnv::instance().renderer() != nullptr;
        gLayers->paints = patch_->paints;
        gLayers->probeX = r.width > 4 ? r.x + r.width / 2 : -1;
        gLayers->probeY = r.y + r.height / 2;
        gLayers->cacheFailures = cache.failures() - failuresBefore_;
        gLayers->cacheFrames = cache.frame() - frameBefore_;
        gLayers->liveTargets = live;
        // Paint again next frame, until the test has seen enough of them.
        if (patch_->paints < kFramesWanted) patch_->invalidate();
    }

private:
    LayeredPatch* patch_ = nullptr;
    bool started_ = false;
    uint32_t failuresBefore_ = 0, frameBefore_ = 0;
};

class X11EffectLayers : public X11ProgramTest {
protected:
    void SetUp() override {
        startProgram(factory_, kWindowW, kWindowH);
        if (IsSkipped()) return;
        qv::addStartupWidgetBatch(&registerLayeredPatch);
        gLayers = &run_;
    }
    void TearDown() override {
        gLayers = nullptr;
        X11ProgramTest::TearDown();
    }
    uint64_t window() {
        std::lock_guard<std::mutex> lock(run_.mutex);
        return run_.window;
    }
    // Waits until the widget painted the frames wanted and the window
    // shows the half-red patch; answers what was missing.
    std::string watch(Display* d, Screenshot& shot) {
        std::string missing = "the patch never painted enough frames";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            int32_t paints = 0, x = -1, y = -1;
            uint64_t w = 0;
            {
                std::lock_guard<std::mutex> lock(run_.mutex);
                paints = run_.paints;
                x = run_.probeX;
                y = run_.probeY;
                w = run_.window;
            }
            if (paints >= kFramesWanted && x >= 0 && w && takeScreenshot(d, Window(w), shot)) {
                const uint32_t rgb = shot.rgb(x, y);
                const uint32_t red = rgb >> 16, rest = rgb & 0xFFFF;
                char text[96];
                std::snprintf(text, sizeof text, "(%d,%d) is %06X, not half red", x, y, rgb);
                missing = red >= 118 && red <= 138 && rest < 0x0A0A ? "" : text;
                if (missing.empty()) return missing;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return missing;
    }

    AppFactoryOf<LayerApp> factory_;
    LayerRun run_;
};

TEST_F(X11EffectLayers, ALayerPaintedEveryFrameKeepsGettingItsTarget) {
    Screenshot shot;
    std::string failure;
    const int32_t result =
        runWatchedProgram([&](Display* d) { return watch(d, shot); }, [&] { return window(); }, failure);
    EXPECT_EQ(result, 0);
    std::lock_guard<std::mutex> lock(run_.mutex);
    if (!run_.renderer) {
        const char* ci = std::getenv("CI");
        if (ci && *ci && std::strcmp(ci, "false") != 0) FAIL() << "no GL renderer, and CI must run this test";
        GTEST_SKIP() << "no EGL OpenGL context on Xvfb";
    }
    EXPECT_EQ(failure, "") << keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "x11_effect_layers");
    EXPECT_GE(run_.paints, kFramesWanted);
    EXPECT_EQ(run_.cacheFailures, 0u) << "every frame's layer got a target";
    EXPECT_GE(run_.cacheFrames, uint32_t(kFramesWanted) - 1) << "the frame update counts the cache's frames";
    EXPECT_LE(run_.liveTargets, 3u) << "targets that went unused were given back";
}

} // namespace
