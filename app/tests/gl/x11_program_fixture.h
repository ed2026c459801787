#pragma once
// The start the X11 end-to-end tests share: a private Xvfb (the test is
// skipped without one), the framework's libraries, the test's application,
// the detached back end over the framework with the GL renderer maker and
// the first window's size, all undone when the test ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"
#include "platform/x11/tests/x11_test_support.h"

namespace kmo_test::x11 {

// The content root of the active viewport, on the UI thread; null before
// there is one.
inline qv::QVWidget* activeContentRoot(qv::Viewport** viewport = nullptr) {
    qv::UIContext* ui = qv::currentUIContext();
    qv::Viewport* v = ui ? ui->viewports().getActiveViewport() : nullptr;
    if (viewport) *viewport = v;
    return v && v->root ? v->root->getContentRoot() : nullptr;
}

// 0xRRGGBB of an ABGR colour.
constexpr uint32_t rgbOf(uint32_t abgr) {
    return ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
}

// A widget that fills its box with its colour.
class Patch : public qv::QVWidget {
    QVOBJECT(Patch, qv::QVWidget)
public:
    void onPaint(qv::DrawList& list, qv::PaintProps& props) override {
        list.fillRect(0, 0, float(rect.width), float(rect.height), colour);
        qv::QVWidget::onPaint(list, props);
    }
    uint32_t colour = 0xFF000000u;
};

// Makes the test's application.
template <class App> class AppFactoryOf : public qv::ApplicationFactory {
public:
    qv::BaseApplication* create(int32_t) override { return new App; }
};

class X11ProgramTest : public ::testing::Test {
protected:
    // Check IsSkipped() after it.
    void startProgram(qv::ApplicationFactory& factory, int32_t width, int32_t height) {
        qv::platform::x11::xtest::XvfbServer& server = qv::platform::x11::xtest::XvfbServer::instance();
        if (!server.running()) GTEST_SKIP() << server.reason();
        qv::installFrameworkLibraries();
        factory_ = &factory;
        qv::registerApplicationFactory(factory_);
        qv::setBackendFramework(&framework_);
        qv::setInitialWindowSize(width, height);
        framework_.setRendererMaker(&maker_);
    }
    void TearDown() override {
        if (!factory_) return;
        framework_.setRendererMaker(nullptr);
        qv::setBackendFramework(nullptr);
        qv::unregisterApplicationFactory(factory_);
        factory_ = nullptr;
    }

    qv::FrameworkBackend framework_{qv::ProcessEnv::instance()};
    qv::X11GLRendererMaker maker_;

private:
    qv::ApplicationFactory* factory_ = nullptr;
};

// Runs the program on the test server while watch drives it from an X
// connection of its own and answers what failed ("" for nothing); then the
// main window (as mainWindow answers it) is closed as a window manager
// would. The program's result.
inline int32_t runWatchedProgram(const std::function<std::string(Display*)>& watch,
                                 const std::function<uint64_t()>& mainWindow, std::string& failure) {
    const std::string display = qv::platform::x11::xtest::XvfbServer::instance().display();
    std::thread watcher([&] {
        Display* d = XOpenDisplay(display.c_str());
        if (!d) {
            failure = "no test connection";
            return;
        }
        failure = watch(d);
        closeLikeAWindowManager(d, Window(mainWindow()));
        XCloseDisplay(d);
    });
    const int32_t result =
        qv::platform::x11::runX11Program(0, nullptr, nullptr, nullptr, nullptr, display.c_str());
    watcher.join();
    return result;
}

} // namespace kmo_test::x11
