// Applying a stored window layout in the program, on a private Xvfb with
// the GL renderer: the green window docked in the main window floats out
// to the place the layout gives it, and the blue window the layout adds
// fills the docks, both seen in the main window's pixels once the motion
// has settled; the green window that floats out is a window made anew (a
// window crossing from the docks to floating is not handed over).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/framework_backend.h"
#include "app/process_env.h"
#include "app/static_registration.h"
#include "app/ui_context.h"
#include "app/x11_gl_renderer.h"
#include "base/text_id.h"
#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "docking/window_manager.h"
#include "docking/window_set.h"
#include "platform/backend_detached.h"
#include "platform/x11/x11_program.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_dock_support.h"
#include "app/tests/gl/x11_program_fixture.h"

namespace {

using namespace kmo_test::x11;
using qv::QVWidget;
using qv::platform::x11::xtest::XvfbServer;

constexpr int32_t kMainW = 480, kMainH = 360;
// In rgbOf's order kGreen becomes 0x40C020 and kBlue 0x2040D0; comparisons with screenshot pixels
// need that conversion.
constexpr uint32_t kGreen = 0xFF20C040u, kBlue = 0xFFD04020u; // ABGR
// Covers x 60 to 240 and y 50 to 190, well inside the 480 by 360 main window, so docks stay
// visible to its right and below.
const jx::Rect kFloatingRect{60, 50, 180, 140};

// What the UI thread publishes each frame, in the main window's pixels.
struct LayoutState {
    // Held by the UI thread to publish and by the watcher thread to read, so one locked read sees
    // the values of a single frame.
    std::mutex mutex;
    uint64_t mainWindow = 0;
    // The one field the watcher sets; the others are written by the UI thread in onFrame.
    bool applyAsked = false;
    bool applied = false;
    bool sameGreen = false;
    bool greenFloating = false;
    bool blueDocked = false;
    bool moving = false; // animations still run
    // greenWindow is the whole window's rectangle; green and blue are those of each window's last
    // child, the area sampled for colour.
    jx::Rect greenWindow, green, blue;
};

// The factory makes the application with no arguments, so the state reaches it through this
// pointer. It is set before the program runs, and onFrame does nothing while it is null.
LayoutState* gState = nullptr;

class LayoutApp : public qv::BaseApplication {
public:
    void initialize() override {
        // Floating windows leave the main window in X windows of their own.
        qv::uiConfig().enableViewports = 1;
        qv::Viewport* v = nullptr;
        QVWidget* content = activeContentRoot(&v);
        // manager_ stays null on this path, so onFrame publishes nothing and the watcher's first
        // wait runs out.
        if (!content) return;
        container_ = fillWithDockContainer(content);
        manager_ = std::make_unique<qv::WindowManager>();
        manager_->setDesktop(v->root);
        manager_->setMainDockContainer(container_);
        // The name matters: showWindowById, the registry lookup in onFrame and the nodes of the
        // stored layout all find the type by the QVID of this same string.
        manager_->registerWindowType(
            jx::ImmutableString("Green"),
            [] { return static_cast<qv::QVWindow*>(colouredDockWindow(kGreen)); }, 0, 0);
        manager_->registerWindowType(
            jx::ImmutableString("Blue"), [] { return static_cast<qv::QVWindow*>(colouredDockWindow(kBlue)); },
            0, 0);
        green_ = static_cast<qv::QVDockWindow*>(manager_->showWindowById(QVID("Green").value));
        if (green_) green_->dockIntoContainer(container_);
        // Remembers the window docked at the start, so that onFrame can tell whether the green
        // window open later is still that one.
        greenWatch_.set(green_);
        // Stored here but not applied: onFrame applies it by the id of its name, so that string
        // and the one set in floatingGreen must match.
        manager_->storeWindowSet(floatingGreen());
    }

    void onFrame() override {
        if (!gState || !manager_) return;
        bool apply = false;
        {
            // The inner scope ends this lock before the layout is applied. The mutex is not
            // recursive, so still holding it at the second lock below would hang the UI thread.
            std::lock_guard<std::mutex> lock(gState->mutex);
            apply = gState->applyAsked && !gState->applied;
        }
        if (apply) manager_->applyWindowSetById(QVID("floating green").value);
        qv::UIContext* ui = qv::currentUIContext();
        qv::Viewport* main = ui ? ui->viewports().getViewportOfWidget(container_) : nullptr;
        qv::QVWindow* green = nullptr;
        qv::QVWindow* blue = nullptr;
        // Whatever is not of the Green type counts as blue, which holds while just two types are
        // registered. With several windows of a type the last one listed wins.
        for (const qv::WindowManager::OpenWindow& w : manager_->openWindows())
            (w.type == manager_->registry().find(QVID("Green").value) ? green : blue) = w.window;
        std::lock_guard<std::mutex> lock(gState->mutex);
        // Set even when the main viewport is not found, so that the layout is applied at most
        // once.
        if (apply) gState->applied = true;
        if (!main) return;
        gState->mainWindow = main->nativeHandle;
        // Also false when no green window is open, so it says something only together with
        // greenFloating.
        gState->sameGreen = green && green == greenWatch_.get();
        // A floating window hangs directly under the viewport's root, while a docked one sits
        // deeper, inside the dock container.
        gState->greenFloating = green && green->parent == main->root;
        gState->blueDocked = blue && qv::parentDockSubLayout(blue) != nullptr;
        // A missing window publishes an empty rectangle, which the watcher's width checks take as
        // not there yet.
        gState->greenWindow = green ? green->getRectInRoot() : jx::Rect{};
        gState->green = green && green->lastChild() ? green->lastChild()->getRectInRoot() : jx::Rect{};
        gState->blue = blue && blue->lastChild() ? blue->lastChild()->getRectInRoot() : jx::Rect{};
        qv::AnimationManager* animations = qv::animationManagerIfAny();
        gState->moving = animations && animations->runningCount() > 0;
    }

private:
    // Green floating at its place, Blue alone in the docks.
    static std::unique_ptr<qv::WindowSet> floatingGreen() {
        using Kind = qv::WindowSetNode::Kind;
        // The tree built is root with two children: the Green window, and DockContainer, which
        // holds DockContainerMain, which holds the Blue window.
        auto set = std::make_unique<qv::WindowSet>();
        set->setName(jx::ImmutableString("floating green"));
        // Appends a new node under parent and returns its handle, which serves as the parent of
        // the next level. The container nodes pass a null type and get no id.
        auto add = [&](uint16_t parent, Kind kind, const char* type) {
            const uint16_t h = set->allocateNode();
            set->node(h).kind = kind;
            if (type) set->node(h).id = QVID(type).value;
            set->appendChild(parent, h);
            return h;
        };
        const uint16_t green = add(set->root(), Kind::Window, "Green");
        qv::WindowSetNode& g = set->node(green);
        g.gravity = 5;
        g.rect[0] = kFloatingRect.x, g.rect[1] = kFloatingRect.y;
        g.rect[2] = kFloatingRect.width, g.rect[3] = kFloatingRect.height;
        set->dockContainerHandle = add(set->root(), Kind::DockContainer, nullptr);
        set->dockContainerMainHandle = add(set->dockContainerHandle, Kind::DockContainerMain, nullptr);
        add(set->dockContainerMainHandle, Kind::Window, "Blue");
        return set;
    }

    qv::QVDockContainer* container_ = nullptr;
    qv::QVDockWindow* green_ = nullptr;
    qv::WidgetSafePtrT<QVWidget> greenWatch_;
    std::unique_ptr<qv::WindowManager> manager_;
};

class X11WindowLayout : public X11ProgramTest {
protected:
    void SetUp() override {
        startProgram(factory_, kMainW, kMainH);
        // The skip inside startProgram returns from that function alone, so it has to be asked for
        // here.
        if (!IsSkipped()) gState = &state_;
    }
    void TearDown() override {
        // Cleared first, since state_ goes away with the fixture and the application must not
        // reach it afterwards.
        gState = nullptr;
        X11ProgramTest::TearDown();
    }
    // Waits for the published state, moving the pointer over the main
    // window meanwhile so that the program runs frames.
    bool waitFor(Display* d, const std::function<bool(const LayoutState&)>& ok, int32_t seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int32_t i = 0; std::chrono::steady_clock::now() < until; ++i) {
            uint64_t main = 0;
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                // Runs with the mutex held, so ok must only look at the state it is given and
                // never lock the mutex itself.
                if (ok(state_)) return true;
                main = state_.mainWindow;
            }
            if (main) {
                // The low bits of i move x through 470 down to 463 at y 350, so each round is a
                // real motion. The spot lies outside kFloatingRect.
                XWarpPointer(d, None, Window(main), 0, 0, 0, 0, kMainW - 10 - (i & 7), kMainH - 10);
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The base class keeps a pointer to this object in its own private factory_ and unregisters it
    // in TearDown, which runs before members are destroyed.
    AppFactoryOf<LayoutApp> factory_;
    LayoutState state_;
};

// The colour at the centre of a rectangle of the main window.
uint32_t centreColour(const Screenshot& shot, const jx::Rect& r) {
    // For kFloatingRect this is 150,120. A centre outside the picture gives 0xFFFFFFFF, which
    // equals no rgbOf result because their top byte is zero.
    return shot.rgb(r.x + r.width / 2, r.y + r.height / 2);
}

// The program runs on the test's own thread while the watcher steers it through state_ and judges
// it by screenshots. The steps are: green docked, layout applied and settled, green floating as a
// new window, blue filling the docks.
TEST_F(X11WindowLayout, AppliedLayoutFloatsTheDockedWindowAndDocksTheNewOne) {
    const std::string display = XvfbServer::instance().display();
    std::string failure;
    // Declared outside the thread so that the last picture taken is still there for the failure
    // message after the join.
    Screenshot shot;
    std::thread watcher([&] {
        Display* d = XOpenDisplay(display.c_str());
        if (!d) {
            failure = "no test connection";
            return;
        }
        // Polls for up to 20 seconds, reading the rectangle and taking a new picture each round,
        // as either may lag behind the other. On failure seen describes the last mismatch, or
        // stays empty if no picture could be taken.
        auto shows = [&](jx::Rect LayoutState::*where, uint32_t colour, std::string& seen) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until) {
                uint64_t w = 0;
                jx::Rect r;
                {
                    std::lock_guard<std::mutex> lock(state_.mutex);
                    w = state_.mainWindow;
                    r = state_.*where;
                }
                if (w && r.width > 0 && takeScreenshot(d, Window(w), shot)) {
                    const uint32_t pixel = centreColour(shot, r);
                    if (pixel == rgbOf(colour)) return true;
                    char text[120];
                    std::snprintf(text, sizeof text, "%d,%d %dx%d shows %06x", r.x, r.y, r.width, r.height,
                                  pixel);
                    seen = text;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        };
        auto run = [&]() -> std::string {
            std::string seen;
            if (!waitFor(d, [](const LayoutState& s) { return s.mainWindow && s.green.width > 100; }))
                return "the docked green window never showed";
            if (!shows(&LayoutState::green, kGreen, seen)) return "the docked green window: " + seen;
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                state_.applyAsked = true;
            }
            // These must all hold in one published frame; a window passing through the right place
            // while an animation still runs does not count.
            if (!waitFor(d, [](const LayoutState& s) {
                    return s.applied && !s.moving && s.greenFloating && s.blueDocked &&
                           s.greenWindow == kFloatingRect;
                })) {
                std::lock_guard<std::mutex> lock(state_.mutex);
                const LayoutState& s = state_;
                char text[200];
                std::snprintf(text, sizeof text,
                              "applied %d moving %d floating %d docked %d green %d,%d %dx%d", s.applied,
                              s.moving, s.greenFloating, s.blueDocked, s.greenWindow.x, s.greenWindow.y,
                              s.greenWindow.width, s.greenWindow.height);
                return std::string("the layout did not settle: ") + text;
            }
            // Asked after greenFloating has held, because sameGreen would also be false with no
            // green window at all.
            if (!waitFor(
                    d, [](const LayoutState& s) { return !s.sameGreen; }, 1))
                return "the floating green window is the docked one handed over";
            // On success shot keeps the picture that matched, and the blue checks below read their
            // pixels from it.
            if (!shows(&LayoutState::greenWindow, kGreen, seen)) return "the floating green window: " + seen;
            // Below and right of the floating window the docked blue one.
            jx::Rect blue;
            {
                std::lock_guard<std::mutex> lock(state_.mutex);
                blue = state_.blue;
            }
            // Blue must be at least 440 by 280, which leaves some room for the parts of the docks
            // around its content.
            if (blue.width < kMainW - 40 || blue.height < kMainH - 80)
                return "the blue window does not fill the docks: " + std::to_string(blue.width) + "x" +
                       std::to_string(blue.height);
            // Right of the floating window and in the far corner.
            const int32_t xs[] = {kFloatingRect.x + kFloatingRect.width + 15, blue.x + blue.width - 20};
            const int32_t ys[] = {kFloatingRect.y + kFloatingRect.height / 2, blue.y + blue.height - 20};
            for (int32_t k = 0; k < 2; ++k) {
                const uint32_t pixel = shot.rgb(xs[k], ys[k]);
                if (pixel == rgbOf(kBlue)) continue;
                char text[64];
                std::snprintf(text, sizeof text, "the docks show %06x at %d,%d, not blue", pixel, xs[k],
                              ys[k]);
                return text;
            }
            return {};
        };
        failure = run();
        // Sent whether or not the checks passed, because runX11Program below blocks the test's
        // thread until the program ends.
        closeLikeAWindowManager(d, Window(state_.mainWindow));
        XCloseDisplay(d);
    });
    const int32_t result =
        qv::platform::x11::runX11Program(0, nullptr, nullptr, nullptr, nullptr, display.c_str());
    // failure and shot are written by the watcher without a lock, so they may be read only after
    // this.
    watcher.join();
    EXPECT_EQ(result, 0);
    // The streamed part is evaluated only when the expectation fails, so a passing run writes no
    // PNG.
    EXPECT_EQ(failure, "") << keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, "x11_window_layout");
}

} // namespace
