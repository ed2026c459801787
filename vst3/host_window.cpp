#include "vst3/host_window.h"

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/logger.h"
#include "base/virtual_file_system.h"
#include "platform/detached_platform.h"
#include "platform/platform_events.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_window_layer.h"
#include "vst3/abi/gui.h"
#include "vst3/vst3_editor_app.h"
#include "vst3/vst3_plugin.h"

namespace qva {

namespace {

using qv::platform::DetachedPlatform;
using qv::platform::WindowMessage;
using qv::platform::x11::X11WindowLayer;
using vst3::kNoInterface;
using vst3::kResultOk;
using vst3::tresult;
using vst3::TUID;
using vst3::Uid;

// A handler object handed to the host's run loop; this library owns it,
// the host's references only count.
template <typename Interface> class RunLoopHandler : public Interface {
public:
    explicit RunLoopHandler(const Uid& iid) : iid_(iid) {}
    tresult queryInterface(const TUID id, void** obj) override {
        if (obj == nullptr) return kNoInterface;
        if (vst3::sameUid(id, vst3::kFUnknownIid) || vst3::sameUid(id, iid_)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++refs_; }
    uint32_t release() override { return --refs_; }

private:
    Uid iid_;
    std::atomic<uint32_t> refs_{1};
};

class DescriptorHandler final : public RunLoopHandler<vst3::Linux::IEventHandler> {
public:
    explicit DescriptorHandler(void (*onSet)())
        : RunLoopHandler(vst3::Linux::kIEventHandlerIid), onSet_(onSet) {}
    void onFDIsSet(vst3::Linux::FileDescriptor) override { onSet_(); }

private:
    void (*onSet_)();
};

// One of the layer's timers as a run-loop timer: its tick is the timer
// message of the window loop.
class LayerTimer final : public RunLoopHandler<vst3::Linux::ITimerHandler> {
public:
    LayerTimer(NativeWindow window, uint32_t id)
        : RunLoopHandler(vst3::Linux::kITimerHandlerIid), window(window), id(id) {}
    void onTimer() override;
    NativeWindow window;
    uint32_t id;
    bool registered = false;
};

void drainPosted();
void handleXEvents();

struct HostWindows {
    std::unique_ptr<X11WindowLayer> layer;
    DetachedPlatform* platform = nullptr;
    vst3::Linux::IRunLoop* runLoop = nullptr; // one reference held
    DescriptorHandler xEvents{&handleXEvents};
    DescriptorHandler posted{&drainPosted};
    bool xRegistered = false, postedRegistered = false;
    // Kept until the platform stops: a host may still hold one it fires.
    std::vector<std::unique_ptr<LayerTimer>> timers;
    bool ownThread = false;
    bool stopLoop = false; // own thread: set by the last message it runs
    std::thread windowThread;
    // Own thread: the window side is the producer of the UI thread's event
    // queue, so a quit asked for from elsewhere is pushed from that side.
    std::mutex quitMutex;
    bool windowLoopRunning = false;
    bool quitPending = false;
};

HostWindows* gHost = nullptr;
HostLayerMaker gLayerMaker = nullptr;

void handleXEvents() {
    if (!gHost || gHost->ownThread) return;
    gHost->layer->handlePendingEvents();
    // A lost connection's descriptor stays readable: the host's loop stops
    // watching it, and the editor stays inert until the host removes it.
    if (gHost->layer->connectionLost() && gHost->xRegistered) {
        gHost->runLoop->unregisterEventHandler(&gHost->xEvents);
        gHost->xRegistered = false;
    }
}

// Handles the messages posted to the window side so far; on that side.
void dispatchQueued() {
    WindowMessage m;
    while (gHost->layer->takePendingMessage(m)) gHost->platform->dispatch(m);
}

void drainPosted() {
    if (!gHost || gHost->ownThread) return;
    dispatchQueued();
    gHost->layer->handlePendingEvents();
}

void LayerTimer::onTimer() {
    if (!gHost || !registered) return;
    WindowMessage m;
    m.target = window;
    m.code = qv::platform::kTimerMessage;
    m.wParam = id;
    gHost->platform->dispatch(m);
    gHost->layer->handlePendingEvents();
}

void setLayerTimer(NativeWindow window, uint32_t id, uint32_t milliseconds) {
    if (!gHost || !gHost->runLoop) return;
    LayerTimer* timer = nullptr;
    for (auto& t : gHost->timers)
        if (t->window == window && t->id == id) timer = t.get();
    if (timer && timer->registered) {
        gHost->runLoop->unregisterTimer(timer);
        timer->registered = false;
    }
    if (milliseconds == 0) return;
    if (!timer) {
        gHost->timers.push_back(std::make_unique<LayerTimer>(window, id));
        timer = gHost->timers.back().get();
    }
    timer->registered = gHost->runLoop->registerTimer(timer, milliseconds) == kResultOk;
}

// Pushes a quit asked for by postQuitFromWindowSide; on the window side.
// A loop that is ending says so, and then takes no more requests.
void deliverPendingQuit(HostWindows* h, bool loopEnds) {
    std::lock_guard<std::mutex> lock(h->quitMutex);
    if (loopEnds) h->windowLoopRunning = false;
    if (!h->quitPending) return;
    h->quitPending = false;
    qv::platform::postQuitEvent(h->platform->eventQueue());
}

void windowThreadMain(HostWindows* h) {
    WindowMessage m;
    while (!h->stopLoop && h->layer->getMessage(m)) h->platform->dispatch(m);
    // A loop that ended on its own (a lost connection) still hands over a
    // quit that was asked for and not yet delivered.
    deliverPendingQuit(h, true);
}

// Tells the UI thread to leave its loop, from the side that produces its
// events (it may be posting a screen change at this moment).
void postQuitFromWindowSide(HostWindows* h) {
    if (h->ownThread) {
        std::lock_guard<std::mutex> lock(h->quitMutex);
        if (h->windowLoopRunning) {
            h->quitPending = true;
            WindowMessage m;
            m.call = [h] { deliverPendingQuit(h, false); };
            h->layer->postMessage(std::move(m));
            return;
        }
    }
    qv::platform::postQuitEvent(h->platform->eventQueue());
}

// Runs work where the window side runs: here on the host's thread, or
// posted to the plug-in's own window thread and waited for.
void onWindowSide(const std::function<void()>& work) {
    if (!gHost->ownThread) {
        work();
        drainPosted();
        return;
    }
    std::promise<void> done;
    WindowMessage m;
    m.call = [&] {
        work();
        done.set_value();
    };
    std::future<void> finished = done.get_future();
    if (gHost->layer->postMessage(std::move(m))) finished.wait();
}

bool registerWithRunLoop(HostWindows& h, vst3::Linux::IRunLoop* runLoop) {
    h.runLoop = runLoop;
    runLoop->addRef();
    h.xRegistered = runLoop->registerEventHandler(&h.xEvents, h.layer->connectionFd()) == kResultOk;
    h.postedRegistered = runLoop->registerEventHandler(&h.posted, h.layer->wakeFd()) == kResultOk;
    if (h.xRegistered && h.postedRegistered) {
        h.layer->setTimerSink(&setLayerTimer);
        return true;
    }
    if (h.xRegistered) runLoop->unregisterEventHandler(&h.xEvents);
    if (h.postedRegistered) runLoop->unregisterEventHandler(&h.posted);
    h.xRegistered = h.postedRegistered = false;
    runLoop->release();
    h.runLoop = nullptr;
    return false;
}

void unregisterFromRunLoop(HostWindows& h) {
    if (!h.runLoop) return;
    h.layer->setTimerSink(nullptr);
    for (auto& t : h.timers)
        if (t->registered) {
            h.runLoop->unregisterTimer(t.get());
            t->registered = false;
        }
    if (h.xRegistered) h.runLoop->unregisterEventHandler(&h.xEvents);
    if (h.postedRegistered) h.runLoop->unregisterEventHandler(&h.posted);
    h.xRegistered = h.postedRegistered = false;
    h.runLoop->release();
    h.runLoop = nullptr;
}

bool startHostWindows(vst3::Linux::IRunLoop* runLoop) {
    installEditorFramework();
    // Mounted here, before the UI thread starts: the host's thread reads the
    // mounts while it initialises instances (the UI thread's own mounting
    // then finds them in place).
    jx::virtualFileSystem().mountDefaults();
    std::unique_ptr<X11WindowLayer> layer = gLayerMaker ? gLayerMaker() : std::make_unique<X11WindowLayer>();
    std::string error;
    if (!layer->open(nullptr, error, true)) {
        jx::reportError("KMOstrel: the editor cannot open: %s\n", error.c_str());
        qv::platform::x11::restoreHostErrorHandler();
        return false;
    }
    auto* h = new HostWindows;
    h->layer = std::move(layer);
    h->platform = new DetachedPlatform(h->layer.get());
    h->layer->setPlatform(h->platform);
    h->platform->setUIThreadEntry(&editorThreadEntry, nullptr);
    qv::platform::setPlatformInstance(h->platform);
    gHost = h;
    if (!runLoop || !registerWithRunLoop(*h, runLoop)) {
        // No run loop to use: a window thread of the plug-in's own.
        h->ownThread = true;
        h->windowLoopRunning = true;
        h->windowThread = std::thread(&windowThreadMain, h);
    }
    return true;
}

} // namespace

void setHostLayerMaker(HostLayerMaker maker) {
    gLayerMaker = maker;
}

DetachedPlatform* hostPlatform() {
    return gHost ? gHost->platform : nullptr;
}

X11WindowLayer* hostWindowLayer() {
    return gHost ? gHost->layer.get() : nullptr;
}

int32_t openHostWindowCount() {
    return gHost ? gHost->platform->usedIndices() : 0;
}

bool hostWindowsOnOwnThread() {
    return gHost && gHost->ownThread;
}

void pumpHostWindows() {
    drainPosted();
}

float primaryMonitorScale() {
    int32_t dpi = gHost ? gHost->layer->currentScreenDpi() : qv::platform::x11::queryScreenDpi(nullptr);
    return dpi > 0 ? float(dpi) / 96.0f : 1.0f;
}

bool primaryWorkArea(int32_t& width, int32_t& height) {
    std::vector<qv::platform::MonitorRecord> monitors;
    if (gHost) {
        monitors = gHost->layer->monitors();
    } else {
        // Before the first editor: a connection of its own, for this answer.
        qv::platform::x11::X11Monitors asked;
        if (asked.open(nullptr, qv::platform::x11::queryScreenDpi(nullptr))) monitors = asked.list();
        asked.close();
    }
    // The list has the primary monitor first.
    if (monitors.empty()) return false;
    const qv::platform::MonitorRecord& m = monitors.front();
    width = m.workWidth > 0 ? m.workWidth : m.width;
    height = m.workHeight > 0 ? m.workHeight : m.height;
    return width > 0 && height > 0;
}

NativeWindow openHostChildWindow(NativeWindow parent, int32_t& width, int32_t& height, void* hostData,
                                 vst3::Linux::IRunLoop* runLoop) {
    if (!gHost && !startHostWindows(runLoop)) return 0;
    NativeWindow child = 0;
    onWindowSide([&] {
        DetachedPlatform& p = *gHost->platform;
        // The child fills the host's window.
        int32_t pw = 0, ph = 0;
        if (gHost->layer->foreignWindowSize(parent, pw, ph) && pw > 0 && ph > 0) {
            width = pw;
            height = ph;
        }
        child = p.started() ? p.addChildWindow(parent, width, height, hostData)
                            : p.start(parent, 0, nullptr, width, height, hostData);
        qv::platform::NativeWindowInfo info;
        if (child && gHost->layer->queryWindow(child, info) && info.clientWidth > 0 &&
            info.clientHeight > 0) {
            width = info.clientWidth;
            height = info.clientHeight;
        }
    });
    // A first window that could not be made leaves no platform behind.
    if (!child && !gHost->platform->uiThreadStarted()) stopPlatformThread();
    return child;
}

int32_t closeHostChildWindow(NativeWindow window) {
    if (!gHost) return 0;
    onWindowSide([&] {
        gHost->platform->destroyChildWindow(window);
        // The windows the editor's context had open beside its own (menus,
        // popups) go by requests it posted while it released: handled, and
        // their indices given back, before the windows are counted.
        dispatchQueued();
        gHost->platform->awaitReleases();
    });
    if (openHostWindowCount() == 0 && initializedPluginInstances() == 0) stopPlatformThread();
    return 0;
}

void resizeHostChildWindow(NativeWindow window, int32_t width, int32_t height) {
    if (!gHost || !window) return;
    onWindowSide([&] { gHost->platform->resizeChildWindow(window, width, height); });
}

void stopPlatformThread() {
    HostWindows* h = gHost;
    if (!h) return;
    // The UI thread leaves its loop; what it posted on the way out is
    // still handled by the window side.
    postQuitFromWindowSide(h);
    if (h->ownThread) {
        h->platform->joinUIThread();
        WindowMessage last;
        last.call = [h] { h->stopLoop = true; };
        if (h->layer->postMessage(std::move(last)))
            h->windowThread.join();
        else
            h->windowThread.detach();
    } else {
        h->platform->joinUIThread();
        drainPosted();
        unregisterFromRunLoop(*h);
    }
    qv::platform::setPlatformInstance(nullptr);
    gHost = nullptr;
    delete h->platform;
    h->layer.reset();
    qv::platform::x11::restoreHostErrorHandler();
    delete h;
}

void shutdownHostWindows() {
    if (gHost) {
        // Windows a host left open: each UI context stops before its window goes.
        for (int32_t i = 0; i < qv::platform::kMaxWindows; ++i) {
            NativeWindow w = gHost->platform->slot(uint16_t(i)).window;
            if (w) onWindowSide([&] { gHost->platform->destroyChildWindow(w); });
        }
        stopPlatformThread();
    }
    removeEditorFramework();
}

} // namespace qva
