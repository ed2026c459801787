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
    WidgetFramework() : manager(&context) {
        context.core = &core;
        context.viewports = &manager;
        core.contexts.push_back(&context);
    }
    ~WidgetFramework() override { manager.destroyAll(); }

    UIContext* handle() { return reinterpret_cast<UIContext*>(&context); }
    UIContext* allocateUIContext(void*) override {
        WidgetContext::setCurrent(&context);
        main = manager.allocateViewport();
        main->context = handle();
        main->hasRoot = true;
        manager.setActiveViewport(main->id);
        return handle();
    }
    void releaseUIContext(UIContext*) override {}
    void setCurrentUIContext(UIContext* c) override { WidgetContext::setCurrent(c ? &context : nullptr); }
    UIContext* currentUIContext() override { return WidgetContext::current() ? handle() : nullptr; }
    std::vector<UIContext*> uiContexts() override { return {handle()}; }
    BackendViewport* activeViewport(UIContext*) override { return main; }
    std::vector<BackendViewport*> viewports(UIContext*) override { return {main}; }
    void invalidateViewport(BackendViewport* v) override { v->needsPresentation = 1; }
    void processInputQueue() override { core.processInputQueue(); }

    void postPointerMove(BackendViewport* v, uint64_t p, int32_t mods) override {
        core.postPointerMove(static_cast<Viewport*>(v), int32_t(p), int32_t(p >> 32), mods);
    }
    void postPointerButton(BackendViewport* v, uint64_t p, int32_t button, bool pressed, int32_t mods) override {
        core.postPointerButton(static_cast<Viewport*>(v), int32_t(p), int32_t(p >> 32), button, pressed, mods);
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
    std::function<int32_t()> body = [&]() -> int32_t {
        BackendDetached b("qv", &platform, &fw);
        b.start(0, nullptr, detached::StartOptions{});
        Viewport* v = fw.main;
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
        layer.inject([](platform::DetachedPlatform& p) {
            platform::postMouseButtonEvent(p.eventQueue(), 0, 60, 45, 0, 0, 1, 1, 0);
            platform::postMouseButtonEvent(p.eventQueue(), 0, 61, 45, 0, 0, 1, 0, 0);
        });
        for (int i = 0; i < 400 && clicks == 0; ++i)
            if (!b.frame()) break;
        platform.requestDestroyWindow(0);
        while (b.frame()) {
        }
        return b.stop();
    };
    platform.setUIThreadEntry(
        [](platform::DetachedPlatform*, int, char**, const detached::StartOptions&, void* user) {
            return (*static_cast<std::function<int32_t()>*>(user))();
        },
        &body);
    layer.setPlatform(&platform);
    platform::setPlatformInstance(&platform);
    std::thread windowThread([&] {
        if (platform.start(0, 0, nullptr, 1280, 720, nullptr)) code = platform.runMessageLoop();
    });
    windowThread.join();
    platform::setPlatformInstance(nullptr);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickedAt.x, 21); // released at x 61, the button starts at 40
    EXPECT_EQ(clickedAt.y, 15);
    (void)code;
}

} // namespace
} // namespace qv::test
