// End to end: a click made on the headless window layer travels through the
// platform's event queue, the detached back end, the Core's input queue and
// the viewport root to a widget's event handler.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/backend_detached.h"
#include "platform/detached_platform.h"
#include "platform/headless/headless_window_layer.h"
#include "platform/platform_events.h"
#include "test_widgets.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"

namespace qv::test {
namespace {

// The widget core's side of the back end for one context: its Core, its
// widget context and its viewport manager.
class WidgetFramework : public BackendFrameworkI {
public:
    // Members are built in the order they are declared: core, context, manager. The context
    // therefore exists when the manager receives its address, and the remaining links are set in
    // the body.
    WidgetFramework() : manager(&context) {
        context.core = &core;
        context.viewports = &manager;
        core.contexts.push_back(&context);
    }
    // Viewports go first, while the context and the Core they refer to are still alive.
    ~WidgetFramework() override { manager.destroyAll(); }

    // To the back end the context is an opaque handle. It is not dereferenced as a UIContext here;
    // comparing it with null is enough, because there is a single context.
    UIContext* handle() { return reinterpret_cast<UIContext*>(&context); }
    // Makes the context current before allocating the main viewport, then marks that viewport as
    // having a root and activates it. Until this has run, main is null, so the tests read it after
    // the back end's start.
    UIContext* allocateUIContext(void*) override {
        WidgetContext::setCurrent(&context);
        main = manager.allocateViewport();
        main->context = handle();
        main->hasRoot = true;
        manager.setActiveViewport(main->id);
        return handle();
    }
    // Nothing to free: the context is a member and lives as long as the framework.
    void releaseUIContext(UIContext*) override {}
    void setCurrentUIContext(UIContext* c) override { WidgetContext::setCurrent(c ? &context : nullptr); }
    UIContext* currentUIContext() override { return WidgetContext::current() ? handle() : nullptr; }
    std::vector<UIContext*> uiContexts() override { return {handle()}; }
    BackendViewport* activeViewport(UIContext*) override { return main; }
    // Lists what the manager holds at the time of the call, so a viewport a test allocates later
    // is included as well.
    std::vector<BackendViewport*> viewports(UIContext*) override {
        std::vector<BackendViewport*> all;
        manager.forEach([&](Viewport& v) { all.push_back(&v); });
        return all;
    }
    void invalidateViewport(BackendViewport* v) override { v->needsPresentation = 1; }
    // Decides by the viewport that contains the focused widget; with no focus the answer is false
    // for every viewport.
    bool viewportHasFocusedWidget(BackendViewport* v) override {
        return context.focused && manager.getViewportOfWidget(context.focused) == v;
    }
    void processInputQueue() override { core.processInputQueue(); }

    // The position arrives packed in 64 bits, x in the low half and y in the high half: x 60, y 45
    // is (45 << 32) | 60. Narrowing to int32_t also restores negative coordinates. The downcast
    // relies on the viewports all coming from this framework's manager.
    void postPointerMove(BackendViewport* v, uint64_t p, int32_t mods) override {
        core.postPointerMove(static_cast<Viewport*>(v), int32_t(p), int32_t(p >> 32), mods);
    }
    void postPointerButton(BackendViewport* v, uint64_t p, int32_t button, bool pressed,
                           int32_t mods) override {
        core.postPointerButton(static_cast<Viewport*>(v), int32_t(p), int32_t(p >> 32), button, pressed,
                               mods);
    }

    Core core;
    WidgetContext context;
    ViewportManager manager;
    Viewport* main = nullptr;
};

TEST(HeadlessInput, APlatformClickReachesAWidgetsHandler) {
    platform::HeadlessWindowLayer layer;
    platform::DetachedPlatform platform{&layer};
    WidgetFramework fw;
    int clicks = 0, downs = 0;
    WidgetPoint clickedAt;
    int32_t code = -1;
    // The body is the program's UI side. It refers to the test's locals, which stay valid because
    // the test waits in join until the run is over.
    std::function<int32_t()> body = [&]() -> int32_t {
        BackendDetached b("qv", &platform, &fw);
        b.start(0, nullptr, detached::StartOptions{});
        Viewport* v = fw.main;
        // Where the viewport has no size yet, the size passed to platform.start is used. The root
        // needs a rect that covers the window for the pointer to find the button in it.
        v->frameWidth = v->width > 0 ? v->width : 1280;
        v->frameHeight = v->height > 0 ? v->height : 720;
        v->root->setRect({0, 0, v->frameWidth, v->frameHeight});
        auto* button = new QVWidget();
        v->root->insertChild(button, 0, nullptr, 0);
        button->setRect({40, 30, 100, 40});
        button->addEventHandler(
            [&](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventMouseDown) ++downs;
                if (e.type == kEventClick) {
                    ++clicks;
                    clickedAt = {e.x, e.y};
                }
                return false;
            },
            nullptr);
        // Window 0 receives a press at 60,45 and a release at 61,45, both inside the button, which
        // covers 40 to 140 by 30 to 70. The differing x shows which of the two events the click
        // reports.
        layer.inject([](platform::DetachedPlatform& p) {
            platform::postMouseButtonEvent(p.eventQueue(), 0, 60, 45, 0, 0, 1, 1, 0);
            platform::postMouseButtonEvent(p.eventQueue(), 0, 61, 45, 0, 0, 1, 0, 0);
        });
        // The limit of 400 frames turns a click that never arrives into a failed expectation
        // instead of a hang.
        for (int i = 0; i < 400 && clicks == 0; ++i)
            if (!b.frame()) break;
        // The request does not end the loop by itself; frames must go on until frame() returns
        // false, and stop() comes after that.
        platform.requestDestroyWindow(0);
        while (b.frame()) {
        }
        return b.stop();
    };
    // The entry takes a plain user pointer, so this lambda captures nothing and reaches the body
    // through that pointer. The std::function must outlive the run.
    platform.setUIThreadEntry([](platform::DetachedPlatform*, int, char**, const detached::StartOptions&,
                                 void* user) { return (*static_cast<std::function<int32_t()>*>(user))(); },
                              &body);
    layer.setPlatform(&platform);
    platform::setPlatformInstance(&platform);
    // The message loop gets a thread of its own. If start fails, the loop is skipped and code
    // keeps its -1.
    std::thread windowThread([&] {
        if (platform.start(0, 0, nullptr, 1280, 720, nullptr)) code = platform.runMessageLoop();
    });
    windowThread.join();
    // The platform is a local of this test, so the global pointer to it must not stay behind.
    platform::setPlatformInstance(nullptr);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickedAt.x, 21); // released at x 61, the button starts at 40
    EXPECT_EQ(clickedAt.y, 15);
    (void)code;
}

// Runs body as the UI thread of a platform over the headless layer, the
// window thread being this one; answers the message loop's result.
int32_t runHeadlessProgram(platform::HeadlessWindowLayer& layer, platform::DetachedPlatform& platform,
                           std::function<int32_t()>& body) {
    // As the user pointer is the address of body, the caller's std::function is used directly, not
    // a copy, and must live until this function returns.
    platform.setUIThreadEntry([](platform::DetachedPlatform*, int, char**, const detached::StartOptions&,
                                 void* user) { return (*static_cast<std::function<int32_t()>*>(user))(); },
                              &body);
    layer.setPlatform(&platform);
    platform::setPlatformInstance(&platform);
    // Stays -1 if the platform does not start, which a caller can tell from a normal result of 0.
    int32_t code = -1;
    std::thread windowThread([&] {
        if (platform.start(0, 0, nullptr, 1280, 720, nullptr)) code = platform.runMessageLoop();
    });
    // Blocks the caller until the message loop has ended, so results written by the body can be
    // read once this function returns.
    windowThread.join();
    platform::setPlatformInstance(nullptr);
    return code;
}

// A widget that counts its clicks and keeps where the last one was.
struct ClickCounter {
    int clicks = 0;
    WidgetPoint at;
    // The handler keeps a pointer to this counter, so the counter must stay in place for as long
    // as the widget can receive events.
    QVWidget* attach(QVViewportRoot* root, jx::Rect rect) {
        auto* w = new QVWidget();
        root->insertChild(w, 0, nullptr, 0);
        w->setRect(rect);
        w->addEventHandler(
            [this](QVWidget*, const WidgetEvent& e) {
                if (e.type == kEventClick) {
                    ++clicks;
                    at = {e.x, e.y};
                }
                return false;
            },
            nullptr);
        return w;
    }
};

// Two windows, each with a widget: a click on each window reaches that
// window's widget only; both windows close and the program ends with the
// UI thread's result.
TEST(HeadlessInput, TwoWindowsClicksReachTheirOwnWidgetsAndTheProgramEnds) {
    platform::HeadlessWindowLayer layer;
    platform::DetachedPlatform platform{&layer};
    WidgetFramework fw;
    ClickCounter onMain, onSecond;
    uint16_t secondWindow = 0xFFFF;
    // The starting values here and below are the opposite of what is expected, so a body that
    // never ran would fail the checks.
    size_t windowsWhileOpen = 0, windowsAfterClose = 99;
    bool secondCaptures = false, mainCaptures = true;
    std::function<int32_t()> body = [&]() -> int32_t {
        BackendDetached b("qv", &platform, &fw);
        b.start(0, nullptr, detached::StartOptions{});
        // Runs frames until the condition holds, for at most 400 of them. The condition is
        // evaluated once more at the end, so success in the very last frame counts and a timeout
        // returns false.
        auto frameUntil = [&](auto cond) {
            for (int i = 0; i < 400 && !cond(); ++i)
                if (!b.frame()) break;
            return cond();
        };
        Viewport* v = fw.main;
        v->frameWidth = v->width > 0 ? v->width : 1280;
        v->frameHeight = v->height > 0 ? v->height : 720;
        v->root->setRect({0, 0, v->frameWidth, v->frameHeight});
        onMain.attach(v->root, {40, 30, 100, 40});

        // The manager supplies the viewport, and the back end then gives it a native window of 300
        // by 200.
        Viewport* second = fw.manager.allocateViewport();
        second->context = fw.handle();
        second->hasRoot = true;
        second->x = second->y = 200;
        second->width = second->framebufferWidth = 300;
        second->height = second->framebufferHeight = 200;
        b.createViewport(second, nullptr);
        // The window is not there as soon as createViewport returns; frames have to run until the
        // handle appears.
        EXPECT_TRUE(frameUntil([&] { return second->nativeHandle != 0; }));
        // Slots count from one and window numbers from zero, so slot 2 is window 1.
        secondWindow = static_cast<uint16_t>(second->backendSlot - 1);
        second->frameWidth = second->width;
        second->frameHeight = second->height;
        second->root->setRect({0, 0, second->frameWidth, second->frameHeight});
        QVWidget* secondWidget = onSecond.attach(second->root, {10, 10, 50, 20});
        windowsWhileOpen = layer.windowCount();

        // A plain copy lets the injected lambda capture the number by value.
        uint16_t w = secondWindow;
        // Positions are relative to the window, not the screen: the second window's place at
        // 200,200 does not enter into the 20,15 and 22,16 used here.
        layer.inject([w](platform::DetachedPlatform& p) {
            platform::postMouseButtonEvent(p.eventQueue(), w, 20, 15, 0, 0, 1, 1, 0);
            platform::postMouseButtonEvent(p.eventQueue(), w, 22, 16, 0, 0, 1, 0, 0);
        });
        EXPECT_TRUE(frameUntil([&] { return onSecond.clicks > 0; }));
        layer.inject([](platform::DetachedPlatform& p) {
            platform::postMouseButtonEvent(p.eventQueue(), 0, 50, 40, 0, 0, 1, 1, 0);
            platform::postMouseButtonEvent(p.eventQueue(), 0, 50, 40, 0, 0, 1, 0, 0);
        });
        EXPECT_TRUE(frameUntil([&] { return onMain.clicks > 0; }));

        // The window whose viewport holds the focused widget claims the keyboard.
        fw.context.focused = secondWidget;
        platform.requestUpdate();
        // One frame is run after the focus changes and before the capture flags are read.
        b.frame();
        secondCaptures = platform.keyCapture(secondWindow);
        mainCaptures = platform.keyCapture(0);
        // The focused widget belongs to the viewport destroyed next, so the pointer is cleared
        // first.
        fw.context.focused = nullptr;

        // The second window goes while the main one is still open; closing window 0 then lets the
        // frame loop end.
        b.destroyViewport(second);
        platform.requestDestroyWindow(0);
        while (b.frame()) {
        }
        // Counted after the last frame, when both windows should have been taken down.
        windowsAfterClose = layer.windowCount();
        return b.stop();
    };
    EXPECT_EQ(runHeadlessProgram(layer, platform, body), 0);
    EXPECT_EQ(windowsWhileOpen, 2u);
    EXPECT_EQ(windowsAfterClose, 0u);
    // Exactly one click on each counter also shows that neither window's click reached the other's
    // widget.
    EXPECT_EQ(onSecond.clicks, 1);
    EXPECT_EQ(onSecond.at.x, 12); // released at 22,16; the widget starts at 10,10
    EXPECT_EQ(onSecond.at.y, 6);
    EXPECT_EQ(onMain.clicks, 1);
    // The click at 50,40 less the widget's corner at 40,30 gives 10,10.
    EXPECT_EQ(onMain.at.x, 10);
    EXPECT_EQ(onMain.at.y, 10);
    EXPECT_NE(secondWindow, 0);
    EXPECT_TRUE(secondCaptures);
    EXPECT_FALSE(mainCaptures);
}

} // namespace
} // namespace qv::test
