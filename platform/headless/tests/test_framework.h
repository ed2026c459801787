/*
 * Records the calls a platform back end makes as lines of text and runs the platform on a thread
 * of its own, so a test can compare those lines with what it expects. The framework double owns
 * its contexts and viewports, hands contexts out as opaque pointers and numbers the viewports from
 * one shared counter; the log lines name them by that number. Render calls and input go to
 * separate lists, so the order between the two is not recorded, and neither list is locked.
 * Harness::run blocks until its window thread has ended and needs body set beforehand.
 */
#pragma once
// Test doubles of the framework above the back end: UI contexts with one
// main viewport each, a renderer that logs, and a log of everything posted
// to the input core. A harness runs a platform over the headless layer
// with the test's body on the UI thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/backend_detached.h"
#include "platform/headless/headless_window_layer.h"

namespace kmo_test {

// Stands behind the opaque UIContext pointer. The main viewport is a member, so its address is
// valid exactly as long as the context.
struct FakeContext {
    qv::BackendViewport main;
    void* userData = nullptr;
    uint8_t keyStates[512] = {};
};

// A plain cast, valid only for pointers that ui() made from a FakeContext. Null stays null both
// ways, which currentUIContext() relies on when nothing is current.
inline FakeContext* fake(qv::UIContext* c) {
    return reinterpret_cast<FakeContext*>(c);
}
inline qv::UIContext* ui(FakeContext* c) {
    return reinterpret_cast<qv::UIContext*>(c);
}

// Draws nothing. It writes through a pointer to a list it doesn't own, which must outlive it.
class FakeRenderer : public qv::RendererViewportI {
public:
    explicit FakeRenderer(std::vector<std::string>* log) : log_(log) {}
    void attachViewport(qv::BackendViewport* vp) override {
        log_->push_back(fmt::format("attach vp{}", vp->id));
    }
    void detachViewport(qv::BackendViewport* vp) override {
        log_->push_back(fmt::format("detach vp{}", vp->id));
    }
    void platformSetWindowSize(qv::BackendViewport* vp, uint64_t packed) override {
        // The low 32 bits are printed first, then the high ones: 0x000000C80000012C gives 300x200.
        log_->push_back(
            fmt::format("setWindowSize vp{} {}x{}", vp->id, uint32_t(packed), uint32_t(packed >> 32)));
    }
    void drawViewport(qv::BackendViewport* vp, uint64_t) override {
        log_->push_back(fmt::format("draw vp{}", vp->id));
    }
    void presentViewport(qv::BackendViewport* vp, uint64_t, bool) override {
        log_->push_back(fmt::format("present vp{}", vp->id));
    }
    void endFrame() override { log_->push_back("endFrame"); }

private:
    std::vector<std::string>* log_;
};

class FakeFramework : public qv::BackendFrameworkI {
public:
    // The renderer keeps the address of renderLog, so the framework must stay where it was built.
    FakeFramework() : renderer_(&renderLog) {}

    bool offerContexts = true;
    bool offerRenderer = true;
    // One answer for all contexts; the pointer passed to allocateUIContext is kept in the context
    // and not returned here.
    void* contextUserData = nullptr; // what backendUserData answers
    std::vector<std::string> log;    // input and notices
    std::vector<std::string> renderLog;
    std::vector<std::unique_ptr<FakeContext>> contexts;
    // Not owning: points into contexts or is null. Allocating a context leaves it unchanged.
    FakeContext* current = nullptr;
    uint32_t featureFlags = 0;
    std::string backendName;
    std::vector<std::unique_ptr<qv::BackendViewport>> extraViewports;
    // Releasing the current context makes the first one left current.
    bool releaseKeepsAnotherCurrent = false;
    // Viewports that hold the focused widget.
    std::vector<qv::BackendViewport*> focusedWidgetIn;

    // Adds a viewport beside the owner's main one. The framework keeps ownership; the returned
    // pointer survives growth of the list, since the list moves only the unique_ptr and not the
    // viewport.
    qv::BackendViewport* newViewport(FakeContext* owner, uint32_t flags) {
        auto vp = std::make_unique<qv::BackendViewport>();
        // Shares the counter with main viewports: after a first context with vp1, the next
        // viewport made here is vp2.
        vp->id = nextId_++;
        vp->context = ui(owner);
        vp->flags = flags;
        vp->hasRoot = true;
        vp->x = vp->y = -5555;
        vp->width = vp->framebufferWidth = 300;
        vp->height = vp->framebufferHeight = 200;
        extraViewports.push_back(std::move(vp));
        return extraViewports.back().get();
    }

    void setBackendInfo(const char* name, uint16_t, uint32_t flags) override {
        backendName = name;
        featureFlags = flags;
    }
    // Hands out the same member on each call, so the caller must not delete it. Null plays a
    // renderer that can't be created.
    qv::RendererViewportI* createRenderer() override { return offerRenderer ? &renderer_ : nullptr; }

    qv::UIContext* allocateUIContext(void* userData) override {
        // A refusal leaves no log line and uses up no id.
        if (!offerContexts) return nullptr;
        auto c = std::make_unique<FakeContext>();
        c->userData = userData;
        c->main.id = nextId_++;
        c->main.active = 1;
        c->main.hasRoot = true;
        // Moving the unique_ptr into the list below doesn't move the context, so this back pointer
        // stays right.
        c->main.context = ui(c.get());
        contexts.push_back(std::move(c));
        log.push_back(fmt::format("context vp{}", contexts.back()->main.id));
        return ui(contexts.back().get());
    }
    void releaseUIContext(qv::UIContext* c) override {
        // Logged first because the erase below destroys the context and its id with it.
        log.push_back(fmt::format("release vp{}", fake(c)->main.id));
        if (current == fake(c)) current = nullptr;
        std::erase_if(contexts, [&](const std::unique_ptr<FakeContext>& p) { return p.get() == fake(c); });
        // Runs after the erase, so the front can't be the context just released. With vp1 current
        // and vp2 also there, releasing vp1 leaves vp2 current if the flag is set, otherwise none.
        // It also picks one when none was current before.
        if (!current && releaseKeepsAnotherCurrent && !contexts.empty()) current = contexts.front().get();
    }
    void setCurrentUIContext(qv::UIContext* c) override { current = fake(c); }
    qv::UIContext* currentUIContext() override { return ui(current); }
    std::vector<qv::UIContext*> uiContexts() override {
        std::vector<qv::UIContext*> out;
        for (auto& c : contexts) out.push_back(ui(c.get()));
        return out;
    }
    void* backendUserData(qv::UIContext*) override { return contextUserData; }
    qv::KeyStateBytes keyStates(qv::UIContext* c) override { return {fake(c)->keyStates, 2}; }
    qv::BackendViewport* activeViewport(qv::UIContext* c) override { return c ? &fake(c)->main : nullptr; }
    bool viewportHasFocusedWidget(qv::BackendViewport* vp) override {
        return std::find(focusedWidgetIn.begin(), focusedWidgetIn.end(), vp) != focusedWidgetIn.end();
    }
    std::vector<qv::BackendViewport*> viewports(qv::UIContext* c) override {
        // The main viewport comes first, then the extra ones of this context in order of creation.
        std::vector<qv::BackendViewport*> out{&fake(c)->main};
        for (auto& vp : extraViewports)
            if (vp->context == c) out.push_back(vp.get());
        return out;
    }
    // Leaves only the flag on the viewport, no log line; a test has to look at needsPresentation.
    void invalidateViewport(qv::BackendViewport* vp) override { vp->needsPresentation = 1; }

    void postKey(qv::BackendViewport* vp, int32_t key, bool repeat, int32_t mods, bool pressed, int32_t,
                 int32_t, int32_t physical) override {
        log.push_back(fmt::format("key vp{} {} {} mods {:#x} repeat {} physical {}", vp->id, key,
                                  pressed ? "down" : "up", mods, repeat ? 1 : 0, physical));
    }
    void postChar(qv::BackendViewport* vp, uint32_t c, bool, int32_t mods) override {
        log.push_back(fmt::format("char vp{} {:#x} mods {:#x}", vp->id, c, mods));
    }
    void postWheel(qv::BackendViewport* vp, uint64_t, float dx, float dy, int32_t) override {
        log.push_back(fmt::format("wheel vp{} {} {}", vp->id, dx, dy));
    }
    void postPointerMove(qv::BackendViewport* vp, uint64_t p, int32_t) override {
        // Points carry x in the low and y in the high 32 bits, both signed: 0xFFFFFFFF0000000A is
        // logged as 10,-1.
        log.push_back(fmt::format("move vp{} {},{}", vp->id, int32_t(p), int32_t(p >> 32)));
    }
    void postPointerButton(qv::BackendViewport* vp, uint64_t p, int32_t button, bool pressed,
                           int32_t) override {
        log.push_back(fmt::format("button vp{} {},{} {} {}", vp->id, int32_t(p), int32_t(p >> 32), button,
                                  pressed ? "down" : "up"));
    }
    void postFocusChanged(qv::BackendViewport* vp, bool focused) override {
        log.push_back(fmt::format("focus vp{} {}", vp->id, focused ? 1 : 0));
    }
    void postColorScheme(uint8_t scheme) override { log.push_back(fmt::format("scheme {}", scheme)); }
    void postTouchCancel(qv::BackendViewport* vp, int32_t id) override {
        log.push_back(fmt::format("touch-cancel vp{} {}", vp->id, id));
    }
    void postDragBegin(qv::BackendViewport* vp, const std::vector<jx::ImmutableString>& paths, uint64_t p,
                       int32_t mods) override {
        // The modifier part appears only when nonzero: two paths at 10,20 give "drag-begin vp1 2
        // 10,20", and with mods 1 the line ends in " mods 0x1".
        log.push_back(fmt::format("drag-begin vp{} {} {},{}{}", vp->id, paths.size(), int32_t(p),
                                  int32_t(p >> 32), mods ? fmt::format(" mods {:#x}", mods) : std::string()));
    }
    void postDragOver(qv::BackendViewport* vp, uint64_t p, int32_t mods) override {
        log.push_back(fmt::format("drag-over vp{} {},{}{}", vp->id, int32_t(p), int32_t(p >> 32),
                                  mods ? fmt::format(" mods {:#x}", mods) : std::string()));
    }
    void postDragLeave(qv::BackendViewport* vp) override {
        log.push_back(fmt::format("drag-leave vp{}", vp->id));
    }
    void postDragDrop(qv::BackendViewport* vp, const std::vector<jx::ImmutableString>& paths,
                      uint64_t) override {
        // Only the first path is logged, without the count or the point. An empty list leaves the
        // line ending in a space after the viewport.
        log.push_back(
            fmt::format("drop vp{} {}", vp->id, paths.empty() ? std::string() : std::string(paths[0].sv())));
    }
    void postPanUpdate(qv::BackendViewport* vp, uint64_t d, int32_t mods) override {
        // Unlike the drag lines, this one has the modifiers even when they are zero, as "mods
        // 0x0".
        log.push_back(fmt::format("pan vp{} {},{} mods {:#x}", vp->id, int32_t(d), int32_t(d >> 32), mods));
    }
    void postPinchZoom(qv::BackendViewport* vp, float scale, float, float) override {
        log.push_back(fmt::format("pinch vp{} {}", vp->id, scale));
    }
    void postFileDialogResult(int32_t value, bool accepted,
                              const std::vector<jx::ImmutableString>& paths) override {
        // Logs how many paths came back, not which.
        log.push_back(fmt::format("filedialog {} {} {}", value, accepted ? 1 : 0, paths.size()));
    }

private:
    FakeRenderer renderer_;
    uint16_t nextId_ = 1;
};

// A platform over the headless layer: the window thread is a thread of the
// test, the UI thread runs body.
struct Harness {
    // Declared before platform, which holds its address, so it is built first and destroyed last.
    qv::platform::HeadlessWindowLayer layer;
    qv::platform::DetachedPlatform platform{&layer};
    // Must be set before run(): calling an empty std::function throws, here on the UI thread.
    std::function<int32_t(int argc, char** argv, const detached::StartOptions&)> body;
    // The window the main window lives in (0: a window of its own).
    qv::platform::NativeWindow host = 0;

    int32_t run(int argc = 0, char** argv = nullptr, void* userData = nullptr) {
        layer.setPlatform(&platform);
        qv::platform::setPlatformInstance(&platform);
        // The entry lambda captures nothing and gets the harness through its last argument. The
        // userData given to run() takes another way, through start().
        platform.setUIThreadEntry([](qv::platform::DetachedPlatform*, int ac, char** av,
                                     const detached::StartOptions& o,
                                     void* u) { return static_cast<Harness*>(u)->body(ac, av, o); },
                                  this);
        // Stays -1 when start() fails, because the message loop is then not entered.
        int32_t code = -1;
        std::thread windowThread([&] {
            if (platform.start(host, argc, argv, 1280, 720, userData)) code = platform.runMessageLoop();
        });
        // The join makes code safe to read and keeps the platform instance set until the window
        // thread is done.
        windowThread.join();
        qv::platform::setPlatformInstance(nullptr);
        return code;
    }

    // UI thread: waits until the event queue holds at least n events.
    void waitQueued(int64_t n) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Gives up after ten seconds and returns just as on success, so a caller that depends on
        // the count must check it afterwards. The steady clock keeps changes of the system time
        // out of the limit.
        while (platform.eventQueue().count() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

} // namespace kmo_test
