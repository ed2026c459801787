// The X11 program path end to end: a private Xvfb, the X window layer, the
// detached back end over the framework, and the GL renderer (llvmpipe) made
// on the UI thread's own connection. A small application paints coloured
// rectangles through its widget tree; the window is read back with
// XGetImage and its probe pixels are checked. A failed run keeps its
// screenshot as a PNG under the build tree.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "render/gl/renderer_gl.h"
#include "render/image_buffer.h"
#include "render/renderer_access.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/image/png_encode.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_program_fixture.h"

#include <X11/Xutil.h>

namespace {

using kmo_test::x11::activeContentRoot;
using kmo_test::x11::AppFactoryOf;
using kmo_test::x11::closeLikeAWindowManager;
using kmo_test::x11::keepScreenshot;
using kmo_test::x11::Patch;
using kmo_test::x11::rgbOf;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;
using kmo_test::x11::X11ProgramTest;
using qv::QVWidget;
using qv::platform::x11::xtest::XvfbServer;

bool runningInCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::strcmp(ci, "false") != 0;
}

constexpr int32_t kWindowW = 200, kWindowH = 150;

// The picture: four patches in two rows, each its own colour (red in the
// low byte), so a flip, a shift or a channel swap shows.
constexpr uint32_t kPatchColours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF40C0E0u};

void registerPatch(qv::WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("Patch")) registry.registerClass<Patch>("Patch", 0);
}

const char* const kPictureText = "QVBoxLayout\n"
                                 "\taxis y\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tPatch\n\t\t\tlp\n\t\t\t\twidth 60\n\t\t\t\theight 40\n"
                                 "\t\tPatch\n\t\t\tlp\n\t\t\t\twidth 60\n\t\t\t\theight 40\n"
                                 "\tQVBoxLayout\n"
                                 "\t\tPatch\n\t\t\tlp\n\t\t\t\twidth 60\n\t\t\t\theight 40\n"
                                 "\t\tPatch\n\t\t\tlp\n\t\t\t\twidth 60\n\t\t\t\theight 40\n";

struct Probe {
    int32_t x, y;
    uint32_t rgb;
};

// What the UI thread publishes for the test thread.
struct RunState {
    std::mutex mutex;
    uint64_t window = 0;
    std::vector<Probe> probes; // the centre of every patch, once laid out
    bool rendererBound = false;
    int32_t rendererKind = -1;
    uint16_t renderTarget = qv::kInvalidRendererHandle;
    bool renderTargetMade = false;
    std::atomic<int> captureRequests{0};
    int capturesDone = 0;
    std::string capture = "not captured";
    bool sawNullRenderer = false;
};

RunState* gRun = nullptr;

// The probes that the pixels miss; empty when all match. pixel(x, y)
// answers 0xRRGGBB.
template <typename Pixel> std::string missedProbes(const std::vector<Probe>& probes, Pixel pixel) {
    std::string out;
    for (const Probe& p : probes) {
        const uint32_t got = pixel(p.x, p.y);
        if (got != p.rgb) {
            char line[96];
            std::snprintf(line, sizeof line, "(%d,%d) is %06X, not %06X; ", p.x, p.y, got, p.rgb);
            out += line;
        }
    }
    return out;
}

class PictureApp : public qv::BaseApplication {
public:
    void initialize() override {
        QVWidget* content = activeContentRoot();
        if (!content) return;
        if (!qv::widgetsReader().loadResourceText(content, kPictureText)) return;
        int i = 0;
        for (QVWidget* row = content->firstChild()->firstChild(); row; row = row->nextSibling())
            for (QVWidget* w = row->firstChild(); w; w = w->nextSibling())
                if (auto* p = dynamic_cast<Patch*>(w); p && i < 4) {
                    p->colour = kPatchColours[i];
                    patches_[i++] = p;
                }
    }

    void onFrame() override {
        qv::UIContext* ui = qv::currentUIContext();
        qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
        if (!gRun || !v) return;
        qv::RendererI* renderer = qv::ProcessEnv::instance().renderer();
        std::lock_guard<std::mutex> lock(gRun->mutex);
        gRun->window = v->nativeHandle;
        gRun->rendererBound = renderer != nullptr;
        gRun->rendererKind = qv::rendererKind();
        if (!renderer) gRun->sawNullRenderer = true;
        if (renderer && gRun->renderTarget == qv::kInvalidRendererHandle) {
            // The renderer's own objects reach the UI thread's calls.
            qv::RenderTargetDesc desc;
            desc.width = 16;
            desc.height = 16;
            gRun->renderTarget = qv::createRenderTarget(desc);
            gRun->renderTargetMade = gRun->renderTarget != qv::kInvalidRendererHandle;
        }
        publishProbes();
        if (renderer && gRun->captureRequests.load() > gRun->capturesDone) {
            gRun->capturesDone = gRun->captureRequests.load();
            gRun->capture = captureFailures(*renderer, *v);
        }
    }

    void stop() override {
        if (gRun && gRun->renderTarget != qv::kInvalidRendererHandle) {
            qv::destroyRenderTarget(gRun->renderTarget);
            gRun->renderTarget = qv::kInvalidRendererHandle;
        }
    }

private:
    void publishProbes() {
        std::vector<Probe> probes;
        for (int i = 0; i < 4; ++i) {
            if (!patches_[i]) return;
            const jx::Rect r = patches_[i]->getRectInRoot();
            if (r.width < 4 || r.height < 4) return;
            probes.push_back({r.x + r.width / 2, r.y + r.height / 2, rgbOf(kPatchColours[i])});
        }
        gRun->probes = probes;
    }

    // The renderer's read-back of the viewport against the probes.
    static std::string captureFailures(qv::RendererI& renderer, qv::Viewport& v) {
        qv::ImageBuffer image;
        if (!renderer.captureViewport(v.forBackend(), image)) return "no capture";
        const auto* px = static_cast<const uint8_t*>(image.pixels());
        const int32_t w = image.width(), h = image.height();
        return missedProbes(gRun->probes, [&](int32_t x, int32_t y) -> uint32_t {
            if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
            const uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
            return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        });
    }

    Patch* patches_[4] = {};
};

// One run of the X11 program with the picture application and the GL
// renderer maker; `watch` runs on a thread of its own with a test
// connection and ends the run by closing the window.
class X11GLProgram : public X11ProgramTest {
protected:
    void SetUp() override {
        startProgram(factory_, kWindowW, kWindowH);
        if (IsSkipped()) return;
        qv::addStartupWidgetBatch(&registerPatch);
        gRun = &run_;
    }
    void TearDown() override {
        gRun = nullptr;
        X11ProgramTest::TearDown();
    }

    template <typename Watch> int32_t runProgram(Watch watch) {
        const std::string display = XvfbServer::instance().display();
        std::thread watcher([&] {
            Display* d = XOpenDisplay(display.c_str());
            if (!d) return;
            watch(d);
            // However the watch went, the run ends.
            closeLikeAWindowManager(d, Window(publishedWindow()));
            XCloseDisplay(d);
        });
        const int32_t result =
            qv::platform::x11::runX11Program(0, nullptr, nullptr, nullptr, nullptr, display.c_str());
        watcher.join();
        return result;
    }

    uint64_t publishedWindow() {
        std::lock_guard<std::mutex> lock(run_.mutex);
        return run_.window;
    }

    // Waits up to 30 s (llvmpipe on a loaded machine draws seconds late)
    // until the screenshot shows every probe; answers the misses (empty
    // when it does).
    std::string waitForPicture(Display* d, Screenshot& shot) {
        std::string misses = "the window never showed";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            std::vector<Probe> probes;
            uint64_t window = 0;
            {
                std::lock_guard<std::mutex> lock(run_.mutex);
                probes = run_.probes;
                window = run_.window;
            }
            if (window && !probes.empty() && takeScreenshot(d, Window(window), shot)) {
                misses = missedProbes(probes, [&](int32_t x, int32_t y) { return shot.rgb(x, y); });
                if (misses.empty()) return backgroundMisses(shot);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return misses;
    }

    // Beyond the patches the window shows the viewport's clear colour.
    static std::string backgroundMisses(const Screenshot& shot) {
        const uint32_t corner = shot.rgb(shot.width - 3, shot.height - 3);
        if (shot.width != kWindowW || shot.height != kWindowH) return "the window is not the asked size";
        for (uint32_t c : kPatchColours)
            if (corner == rgbOf(c)) return "a patch's colour beyond the patches";
        return {};
    }

    // Asks the UI thread for the renderer's read-back and waits for it.
    std::string captureOnTheUIThread() {
        const int wanted = ++run_.captureRequests;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (qv::platform::DetachedPlatform* p = qv::platform::platformInstance()) p->requestUpdate();
            {
                std::lock_guard<std::mutex> lock(run_.mutex);
                if (run_.capturesDone >= wanted) return run_.capture;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "the UI thread did not capture";
    }

    AppFactoryOf<PictureApp> factory_;
    RunState run_;
};

TEST_F(X11GLProgram, TheWindowShowsTheTreesPictureThroughOpenGL) {
    Screenshot shot;
    std::string picture = "not watched", capture = "not captured";
    const int32_t result = runProgram([&](Display* d) {
        picture = waitForPicture(d, shot);
        if (picture.empty()) capture = captureOnTheUIThread();
    });
    EXPECT_EQ(result, 0);
    bool bound = false;
    {
        std::lock_guard<std::mutex> lock(run_.mutex);
        bound = run_.rendererBound;
        if (!bound) {
            if (runningInCI()) FAIL() << "no GL renderer on the window, and CI must run this test";
            GTEST_SKIP() << "no EGL OpenGL context on Xvfb (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
        }
        EXPECT_EQ(run_.rendererKind, qv::RendererGL::kKindGLSL) << "the drawing context's renderer";
        EXPECT_TRUE(run_.renderTargetMade) << "the renderer's objects reach the UI thread";
        EXPECT_EQ(run_.renderTarget, qv::kInvalidRendererHandle) << "destroyed at stop";
        EXPECT_FALSE(run_.sawNullRenderer);
    }
    EXPECT_EQ(picture, "") << keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "x11_gl_program_picture");
    EXPECT_EQ(capture, "") << "the renderer's own read-back of the viewport";
    EXPECT_EQ(maker_.renderer(), nullptr) << "destroyed when the back end stopped";
}

// A device opened ahead on a thread of its own draws the window once the
// UI thread takes it over; one opened for another name of the display, or
// for a display that does not answer, is let go and the UI thread opens
// its own. Either way the picture shows and no error is reported.
TEST_F(X11GLProgram, ADeviceOpenedAheadIsTakenOverOrLetGo) {
    const std::string display = XvfbServer::instance().display();
    struct Case {
        std::string ahead;
        const char* what;
    };
    const Case cases[] = {{display, "the same display"},
                          {display + ".0", "another name of the display"},
                          {":93", "a display that does not answer"}};
    for (const Case& c : cases) {
        run_.probes.clear();
        run_.window = 0;
        run_.rendererBound = false;
        maker_.openDeviceAhead(c.ahead);
        Screenshot shot;
        std::string picture = "not watched";
        testing::internal::CaptureStderr();
        const int32_t result = runProgram([&](Display* d) { picture = waitForPicture(d, shot); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << c.what;
        {
            std::lock_guard<std::mutex> lock(run_.mutex);
            if (!run_.rendererBound && !runningInCI()) GTEST_SKIP() << "no EGL OpenGL context on Xvfb";
            EXPECT_TRUE(run_.rendererBound) << c.what;
        }
        EXPECT_EQ(picture, "") << c.what << ": "
                               << keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "x11_gl_ahead");
        EXPECT_EQ(err.find("GL: "), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(maker_.renderer(), nullptr) << c.what << ": destroyed when the back end stopped";
    }
}

TEST_F(X11GLProgram, WithoutEGLOneLineSaysSoAndTheRunGoesOnWithoutARenderer) {
    maker_.simulateNoEGL(true);
    testing::internal::CaptureStderr();
    const int32_t result = runProgram([&](Display*) {
        // The run goes on: the UI thread keeps publishing its frames.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(run_.mutex);
                if (run_.window && !run_.probes.empty()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    std::lock_guard<std::mutex> lock(run_.mutex);
    EXPECT_NE(run_.window, 0u);
    EXPECT_FALSE(run_.probes.empty()) << "the tree was laid out";
    EXPECT_FALSE(run_.rendererBound);
    EXPECT_EQ(run_.rendererKind, 0);
    size_t lines = 0;
    for (size_t at = err.find("GL: "); at != std::string::npos; at = err.find("GL: ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find("the window stays black"), std::string::npos) << err;
}

} // namespace
