// Dragging a dock window out of the main window and back, on a private
// Xvfb with XTest: the real X window layer, the detached back end and the
// GL renderer. Dragged past the main window, the floating dock window gets
// an X window of its own; dragged by its title back over the main window
// onto the dock container's right side button, it docks there again and
// its content shows in the main window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_dock_support.h"
#include "app/tests/gl/x11_program_fixture.h"

namespace {

// The end-to-end tests' helpers.
using namespace kmo_test::x11;
using qv::QVWidget;
using qv::platform::x11::xtest::XvfbServer;

constexpr int32_t kMainW = 480, kMainH = 360;
constexpr uint32_t kToolColour = 0xFF20C040u; // ABGR: green-ish
constexpr uint32_t kToolRGB = rgbOf(kToolColour);

// What the UI thread publishes each frame, in screen coordinates.
struct DockState {
    std::mutex mutex;
    uint64_t mainWindow = 0;
    jx::Rect mainRect;
    uint64_t toolWindow = 0; // the tool's own X window while it has one
    bool toolOwnedByMain = false;
    bool toolHosted = false;
    bool toolDockedRight = false;
    bool hoveringRightButton = false;
    jx::Rect title;       // the tool's title bar
    jx::Rect rightButton; // the container's right side button, when shown
    jx::Rect fillInMain;  // the tool's content, in the main window
    jx::Rect fillInOwn;   // the tool's content, in its own X window
};

DockState* gState = nullptr;

class DockApp : public qv::BaseApplication {
public:
    void initialize() override {
        // Floating windows leave the main window in X windows of their own.
        qv::uiConfig().enableViewports = 1;
        qv::Viewport* v = nullptr;
        QVWidget* content = activeContentRoot(&v);
        if (!content) return;
        container_ = fillWithDockContainer(content);
        tool_ = colouredDockWindow(kToolColour, &fill_);
        tool_->setText(jx::ImmutableString("Tool"));
        v->root->insertChild(tool_, 0, nullptr, 0);
        tool_->setRect({kMainW - 200, kMainH - 170, 160, 120});
        fill_->setRect(tool_->getContentRect());
    }

    void onFrame() override {
        qv::UIContext* ui = qv::currentUIContext();
        if (!gState || !ui || !tool_) return;
        qv::ViewportManager& vm = ui->viewports();
        qv::Viewport* main = vm.getViewportOfWidget(container_);
        qv::Viewport* own = vm.getViewportOfWidget(tool_);
        std::lock_guard<std::mutex> lock(gState->mutex);
        if (!main) return;
        gState->mainWindow = main->nativeHandle;
        gState->mainRect = onScreen(main, {0, 0, main->root->getRect().width, main->root->getRect().height});
        gState->toolHosted = tool_->isViewportHosted();
        gState->toolWindow = own && own != main ? own->nativeHandle : 0;
        gState->toolOwnedByMain = own && vm.getOwnerViewport(own) == main;
        gState->title = onScreen(own, tool_->mover.getRectInRoot());
        qv::QVDockSlotButton* right = container_->getSideButton(2);
        gState->rightButton = right ? onScreen(main, right->getRectInRoot()) : jx::Rect{};
        gState->hoveringRightButton = right && tool_->hoveredSlotButton.get() == right;
        auto* side = qv::parentDockSubLayout(tool_);
        gState->toolDockedRight = side && tool_->isDocked() && side->getGravity() == 14 && own == main;
        gState->fillInMain = own == main ? fill_->getRectInRoot() : jx::Rect{};
        gState->fillInOwn = own && own != main ? fill_->getRectInRoot() : jx::Rect{};
    }

private:
    static jx::Rect onScreen(qv::Viewport* v, jx::Rect r) {
        if (!v || !v->root) return {};
        return {v->x + v->root->getRect().x + r.x, v->y + v->root->getRect().y + r.y, r.width, r.height};
    }
    qv::QVDockContainer* container_ = nullptr;
    qv::QVDockWindow* tool_ = nullptr;
    Patch* fill_ = nullptr;
};

class X11DockDrag : public X11ProgramTest {
protected:
    void SetUp() override {
        startProgram(factory_, kMainW, kMainH);
        if (!IsSkipped()) gState = &state_;
    }
    void TearDown() override {
        gState = nullptr;
        X11ProgramTest::TearDown();
    }

    // Waits up to 30 s for the published state to satisfy the condition.
    bool waitFor(const std::function<bool(const DockState&)>& ok) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                if (ok(state_)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    template <typename T> T published(T DockState::*field) {
        std::lock_guard<std::mutex> lock(state_.mutex);
        return state_.*field;
    }
    static void pointerTo(Display* d, int32_t x, int32_t y) {
        XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Moves in steps of at most 8 px, as a hand does.
    static void glide(Display* d, int32_t& x, int32_t& y, int32_t toX, int32_t toY) {
        const int32_t steps = std::max(1, std::max(std::abs(toX - x), std::abs(toY - y)) / 8);
        const int32_t x0 = x, y0 = y;
        for (int32_t i = 1; i <= steps; ++i)
            pointerTo(d, x0 + (toX - x0) * i / steps, y0 + (toY - y0) * i / steps);
        x = toX, y = toY;
    }

    AppFactoryOf<DockApp> factory_;
    DockState state_;
};

// Polls a window's pixels until the published rectangle's centre shows
// the tool's colour; false after 20 s.
bool showsTool(Display* d, DockState& state, uint64_t DockState::*window, jx::Rect DockState::*fill,
               Screenshot& shot, std::string& seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        uint64_t w = 0;
        jx::Rect r;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            w = state.*window;
            r = state.*fill;
        }
        if (w && r.width > 0 && takeScreenshot(d, Window(w), shot)) {
            // The part inside the window.
            const int32_t x0 = std::max(r.x, 0), x1 = std::min(r.x + r.width, shot.width);
            const int32_t y0 = std::max(r.y, 0), y1 = std::min(r.y + r.height, shot.height);
            const uint32_t pixel = shot.rgb((x0 + x1) / 2, (y0 + y1) / 2);
            if (x0 < x1 && y0 < y1 && pixel == kToolRGB) return true;
            char text[120];
            std::snprintf(text, sizeof text, "content %d,%d %dx%d in a %dx%d window shows %06x", r.x, r.y,
                          r.width, r.height, shot.width, shot.height, pixel);
            seen = text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(X11DockDrag, OutOfTheMainWindowIntoItsOwnAndBackOntoTheRightSideButton) {
    const std::string display = XvfbServer::instance().display();
    std::string failure, seen;
    Screenshot shot;
    bool poppedOut = false, ownedByMain = false, docked = false;
    std::thread watcher([&] {
        Display* d = XOpenDisplay(display.c_str());
        if (!d) {
            failure = "no test connection";
            return;
        }
        auto run = [&]() -> std::string {
            if (!waitFor([](const DockState& s) { return s.mainWindow && s.title.height > 0; }))
                return "the tool's title never showed";
            const jx::Rect title = published(&DockState::title);
            int32_t x = title.x + 20, y = title.y + title.height / 2;
            pointerTo(d, x, y);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XFlush(d);
            // Past the main window's right edge, on the screen.
            glide(d, x, y, x + 120, y + 10);
            poppedOut = waitFor([](const DockState& s) { return s.toolHosted && s.toolWindow != 0; });
            if (!poppedOut) return "no X window of its own";
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                ownedByMain = state_.toolOwnedByMain;
            }
            // The X window follows the pointer, the grab point kept, and
            // shows the tool.
            glide(d, x, y, x + 30, y + 30);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            int32_t wx = 0, wy = 0;
            for (bool there = false; !there && std::chrono::steady_clock::now() < until;) {
                Window child;
                XTranslateCoordinates(d, Window(published(&DockState::toolWindow)), DefaultRootWindow(d), 0,
                                      0, &wx, &wy, &child);
                there = x - wx == 20 && y - wy == title.height / 2;
                if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (x - wx != 20 || y - wy != title.height / 2)
                return "the tool's X window is at " + std::to_string(wx) + "," + std::to_string(wy) +
                       ", the pointer at " + std::to_string(x) + "," + std::to_string(y);
            if (!showsTool(d, state_, &DockState::toolWindow, &DockState::fillInOwn, shot, seen))
                return "the tool's X window does not show it: " + seen;
            // Back over the main window: the side buttons show.
            const jx::Rect main = published(&DockState::mainRect);
            glide(d, x, y, main.x + main.width / 2, main.y + main.height / 2);
            if (!waitFor([](const DockState& s) { return s.rightButton.width > 0; }))
                return "no side buttons over the main window";
            // They slide in, by the clock: the pointer follows the button
            // until it rests on it and the button is hovered.
            bool hovering = false;
            const auto hoverUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (int i = 0; !hovering && std::chrono::steady_clock::now() < hoverUntil; ++i) {
                const jx::Rect button = published(&DockState::rightButton);
                const int32_t bx = button.x + button.width / 2, by = button.y + button.height / 2;
                if (std::abs(bx - x) > 1 || by != y)
                    glide(d, x, y, bx, by);
                else
                    pointerTo(d, x + (i & 1), y);
                std::lock_guard<std::mutex> lock(state_.mutex);
                hovering = state_.hoveringRightButton;
            }
            if (!hovering) return "the right side button is not hovered";
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XFlush(d);
            // Docked, its grow-in done: the content reaches the main
            // window's right and bottom edges.
            docked = waitFor([](const DockState& s) {
                const jx::Rect& f = s.fillInMain;
                return s.toolDockedRight && s.toolWindow == 0 && f.width >= 100 &&
                       f.x + f.width == s.mainRect.width && f.y + f.height == s.mainRect.height;
            });
            if (!docked) return "not docked at the right";
            if (!showsTool(d, state_, &DockState::mainWindow, &DockState::fillInMain, shot, seen))
                return "the docked tool does not show in the main window: " + seen;
            // Left of the docked window the container shows, not the tool.
            const jx::Rect fill = published(&DockState::fillInMain);
            if (shot.rgb(fill.x - 40, fill.y + fill.height / 2) == kToolRGB)
                return "the tool shows left of its place";
            return {};
        };
        failure = run();
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        closeLikeAWindowManager(d, Window(published(&DockState::mainWindow)));
        XCloseDisplay(d);
    });
    const int32_t result =
        qv::platform::x11::runX11Program(0, nullptr, nullptr, nullptr, nullptr, display.c_str());
    watcher.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(poppedOut) << "an X window of its own past the main window";
    EXPECT_TRUE(ownedByMain) << "its viewport is owned by the main window's";
    EXPECT_TRUE(docked);
    EXPECT_EQ(failure, "") << keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "x11_dock_drag");
}

} // namespace
