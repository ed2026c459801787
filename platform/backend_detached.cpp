/*
 * Connects the platform's windows and events to the UI framework and the renderer. One frame takes
 * the platform's events, which the handlers turn into framework posts, runs the application frame,
 * draws the viewports that need it, and sends changed cursor, pointer lock and input-method state
 * back as window requests. A table of records ties each window index to a viewport, while the
 * viewport's backendSlot holds that index plus one; the link counts only while both sides agree.
 * The start call has to come before the first frame, and the stop call releases the contexts, then
 * shuts the framework down, then destroys the renderer.
 */
#include "platform/backend_detached.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/startup_log.h"
#include "platform/input_translation.h"

namespace qv {

using platform::kMaxWindows;
using platform::kNoWindow;

namespace {

// One translation from a platform capability to a framework feature bit. The two layouts differ,
// so the bits can't be passed through: 0x2 becomes 0x4 and 0x10 becomes 0x1000.
struct CapabilityRow {
    uint32_t mask, flag;
};
constexpr CapabilityRow kCapabilityRows[] = {
    {0x1, 0x1},     {0x2, 0x4},     {0x4, 0x8},       {0x8, 0x10},      {0x10, 0x1000},
    {0x20, 0x20},   {0x40, 0x40},   {0x80, 0x80},     {0x100, 0x800},   {0x200, 0x100},
    {0x400, 0x200}, {0x800, 0x400}, {0x4000, 0x2000}, {0x8000, 0x4000},
};

struct ViewportFlagRow {
    uint32_t viewport, request;
};
// A viewport flag without a row here is dropped on the way to requestCreateWindow.
constexpr ViewportFlagRow kViewportFlagRows[] = {
    {kViewportNoDecoration, 0x4},   {kViewportNoActivate, 0x8}, {kViewportNoInputs, 0x400},
    {kViewportNoTaskBarIcon, 0x10}, {kViewportTopMost, 0x20},   {kViewportPopupWindow, 0x40},
    {kViewportTransparency, 0x200}, {kViewportModal, 0x80},     {kViewportChildWindow, 0x100},
};

// Zero stands for no size set; negative sizes are stored as zero too.
int32_t gInitialWidth = 0, gInitialHeight = 0;
// Read when runWithDetachedBackend builds the back end, so it has to be set before the run starts.
// This code never deletes it.
BackendFrameworkI* gFramework = nullptr;

// The attribute lets the compiler check the values, from argument 2 on, against the format in
// argument 1.
void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    std::fputc('\n', stderr);
}

std::vector<jx::ImmutableString> toStrings(const std::vector<std::string>& paths) {
    std::vector<jx::ImmutableString> out;
    out.reserve(paths.size());
    for (const std::string& p : paths) out.emplace_back(jx::StringView(p));
    return out;
}

} // namespace

uint32_t coreFeatureFlags(uint32_t capabilities) {
    uint32_t flags = 0;
    // A row counts only when its whole mask is present. Capabilities 0x3 match the first two rows
    // and give 0x1 | 0x4 = 0x5.
    for (const CapabilityRow& row : kCapabilityRows)
        if ((capabilities & row.mask) == row.mask) flags |= row.flag;
    return flags;
}

int32_t dpiFromScale(float scale) {
    double s = scale;
    // Written as a negated comparison so that a NaN scale also ends up at the lower bound. That
    // bound gives 0.75 dpi, which rounds to 1; the upper one gives 128 * 96 = 12288, the same as
    // 0x3000. A scale of 1.25 gives 120.
    if (!(s >= 0.0078125)) s = 0.0078125;
    if (s > 128.0) s = 128.0;
    double dpi = std::round(s * 96.0);
    if (dpi < 1) dpi = 1;
    if (dpi > 0x3000) dpi = 0x3000;
    return static_cast<int32_t>(dpi);
}

uint32_t requestFlagsFromViewportFlags(uint32_t viewportFlags) {
    uint32_t out = 0;
    for (const ViewportFlagRow& row : kViewportFlagRows)
        if (viewportFlags & row.viewport) out |= row.request;
    return out;
}

bool isMenuTraceEnabled() {
    static std::once_flag once;
    static bool enabled = false;
    // The environment is read on the first call only, so a later change to the variable has no
    // effect. Its presence switches the trace on, whatever its value.
    std::call_once(once, [] { enabled = std::getenv("QV2_MENU_TRACE") != nullptr; });
    return enabled;
}

void setInitialWindowSize(int32_t width, int32_t height) {
    gInitialWidth = width > 0 ? width : 0;
    gInitialHeight = height > 0 ? height : 0;
}

void getInitialWindowSize(int32_t& width, int32_t& height) {
    // Both arguments stay as they were unless a full size is stored, so the caller fills in its
    // defaults first. A stored 800 by 0 changes neither.
    if (gInitialWidth > 0 && gInitialHeight > 0) {
        width = gInitialWidth;
        height = gInitialHeight;
    }
}

void setBackendFramework(BackendFrameworkI* framework) {
    gFramework = framework;
}

uint64_t BackendDetached::createCursor(const uint8_t* data, size_t size) {
    platform::WindowLayerI* layer = platform_ ? platform_->layer() : nullptr;
    return layer && data && size ? layer->cursorFromFileBytes(data, size) : 0;
}

uint64_t BackendDetached::loadCursorFile(const char* utf8Path) {
    platform::WindowLayerI* layer = platform_ ? platform_->layer() : nullptr;
    return layer && utf8Path && *utf8Path ? layer->cursorFromFilePath(utf8Path) : 0;
}

void BackendDetached::freeCursor(uint64_t handle) {
    platform::WindowLayerI* layer = platform_ ? platform_->layer() : nullptr;
    if (!layer || !handle) return;
    if (handle == customCursor_) {
        // The window goes back to the cursor kind before the handle goes.
        customCursor_ = 0;
        const uint16_t w = windowOf(cursorViewport_);
        if (w != kNoWindow) platform_->requestCursorKind(w, cursorKind_, true);
    }
    // Freed on the window thread, after the requests that still name it.
    platform::WindowMessage m;
    // The message holds the raw layer pointer and a copy of the handle, so the layer has to be
    // alive when the call runs.
    m.call = [layer, handle] { layer->freeCursor(handle); };
    // If the layer doesn't take the message, no later call will free the handle, so it is freed
    // right here.
    if (!layer->postMessage(std::move(m))) layer->freeCursor(handle);
}

uint32_t BackendDetached::keyToCharacter(uint32_t keyCode) {
    // Codes above 0x7FFFFFFF would turn negative in the cast to the signed framework key.
    if (!platform_ || keyCode > 0x7FFFFFFFu) return 0;
    return platformCallbacks(platform_->layer()).keyToCharacter(int32_t(keyCode));
}

// The callbacks hold the raw layer pointer, so the layer must outlive the returned object. With a
// null layer they can still be called and answer 0, false or empty text.
PlatformCallbacks platformCallbacks(platform::WindowLayerI* layer) {
    PlatformCallbacks c;
    c.keyToCharacter = [layer](int32_t frameworkKey) -> uint32_t {
        if (!layer || frameworkKey == 0) return 0;
        // Inverts mapPlatformKey by search, since the layer wants its own key number. If several
        // platform keys map to the same framework key, the lowest number wins. Key 0 is turned
        // away above because it means no mapping (onKey drops it as well), and a search for it
        // would hit the first unmapped key.
        for (int32_t key = 0; key <= platform::kLastPlatformKey; ++key)
            if (platform::mapPlatformKey(key) == frameworkKey) return layer->keyToCharacter(key);
        return 0;
    };
    c.readClipboardText = [layer] {
        return layer ? jx::ImmutableString(jx::StringView(layer->readClipboardText()))
                     : jx::ImmutableString();
    };
    c.writeClipboardText = [layer](const char* text) {
        // Null is written as empty text, as a std::string can't be built from a null pointer.
        return layer && layer->writeClipboardText(text ? std::string(text) : std::string());
    };
    c.clipboardHasImage = [layer] { return layer && layer->clipboardHasImage(); };
    c.readClipboardImage = [layer](std::vector<uint8_t>& rgba, int32_t& w, int32_t& h) {
        return layer && layer->readClipboardImage(rgba, w, h);
    };
    return c;
}

int32_t runWithDetachedBackend(platform::DetachedPlatform* platform, int argc, char** argv,
                               const detached::StartOptions& options) {
    detached::createHeldKeyTable();
    int32_t result;
    {
        // The inner scope ends the back end before the held-key table is freed, so the table is
        // there for the whole run and for the destructor.
        BackendDetached backend("qv", platform, gFramework);
        result = detached::runDetachedApp(backend, argc, argv, options);
    }
    detached::freeHeldKeyTable();
    return result;
}

} // namespace qv

namespace qv::platform {

int32_t runUIThreadApp(int argc, char** argv, const detached::StartOptions& options) {
    return runWithDetachedBackend(platformInstance(), argc, argv, options);
}

} // namespace qv::platform

namespace qv {

// --- Construction, start and stop ---------------------------------------

BackendDetached::BackendDetached(const char* appName, platform::DetachedPlatform* platform,
                                 BackendFrameworkI* framework)
    : detached::AppI(appName, ""), platform_(platform), framework_(framework),
      constructed_(std::chrono::steady_clock::now()), clipboard_(platform ? platform->layer() : nullptr) {
    for (int i = 0; i < kMaxWindows; ++i) resetRecord(static_cast<uint16_t>(i));
}

BackendDetached::~BackendDetached() {
    // Another back end may have filled the slot since, so only this one's clipboard is taken out.
    // Left in place, the slot would point at a member that is about to be destroyed.
    if (clipboardBackendSlot() == &clipboard_) installClipboardBackend(nullptr);
}

void BackendDetached::resetRecord(uint16_t index) {
    records_[index] = BackendWindowRecord{};
    // Index 0 is a real window, the main one, so an empty record is marked with kNoWindow
    // explicitly.
    records_[index].state.windowIndex = kNoWindow;
}

void BackendDetached::makeCurrent(UIContext* context) {
    if (framework_) framework_->setCurrentUIContext(context);
}

bool BackendDetached::start(int argc, char** argv, const detached::StartOptions& options) {
    detached::resetDispatchedStates();
    // The main window exists already and is described by the options. Its handle and sizes go into
    // record 0 even without a framework, because pollPlatform compares later reports with them.
    BackendWindowRecord& main = records_[0];
    main.index = 0;
    main.state.windowIndex = 0;
    main.state.logicalWidth = options.logicalWidth;
    main.state.logicalHeight = options.logicalHeight;
    main.state.framebufferWidth = options.framebufferWidth;
    main.state.framebufferHeight = options.framebufferHeight;
    main.state.nativeHandle = options.nativeHandle;
    mainWindow_ = 0;
    detached::setMainWindowIndex(0);
    started_ = true;
    installClipboardBackend(&clipboard_);
    // With no framework there is no context or renderer to set up; frame() then just polls the
    // platform.
    if (!framework_) return true;
    framework_->setCommandLine(argc, argv);
    UIContext* context = framework_->allocateUIContext(options.userData);
    makeCurrent(context);
    framework_->setBackendInfo("Detached", 1, coreFeatureFlags(kPlatformCapabilities));
    framework_->setPlatformCallbacks(platformCallbacks(platform_ ? platform_->layer() : nullptr));
    refreshMonitors();
    if (context) {
        if (BackendViewport* vp = framework_->activeViewport(context)) {
            main.viewport = vp;
            main.context = context;
            main.ownsContext = 1;
            // Window 0 plus one; a slot of 0 would say that the viewport has no window.
            vp->backendSlot = 1;
            vp->nativeHandle = options.nativeHandle;
            vp->ownsWindow = 0;
            // 96 dpi is a scale of 1, so 144 dpi gives 1.5.
            vp->scale = static_cast<float>(options.dpi) / 96.0f;
            vp->width = options.logicalWidth;
            vp->height = options.logicalHeight;
            vp->framebufferWidth = options.framebufferWidth;
            vp->framebufferHeight = options.framebufferHeight;
        }
    }
    jx::startupMark("UI context allocated");
    renderer_ = framework_->createRenderer();
    jx::startupMark("renderer created or taken over");
    framework_->setRendererName("GL");
    // A null renderer is handed on as it is. The run then goes on without drawing, since
    // presentViewports returns at once.
    framework_->initialize(static_cast<BackendI*>(this), renderer_);
    jx::startupMark("framework initialised");
    // The main viewport gets its surface before attachUIContext, so the application starts with
    // somewhere to draw. onWindowCreated keeps the same order.
    if (renderer_ && main.viewport) renderer_->attachViewport(main.viewport);
    jx::startupMark("window surface attached");
    if (context) framework_->attachUIContext(context);
    jx::startupMark("UI context attached (application started)");
    return true;
}

int32_t BackendDetached::stop() {
    if (clipboardBackendSlot() == &clipboard_) installClipboardBackend(nullptr);
    // Without a renderer (headless, or no GL) the contexts still go and the
    // environment still shuts down, so nothing the run holds is left behind.
    if (!framework_) {
        started_ = false;
        return 0;
    }
    // Each context once, also when a framework keeps listing a released one.
    std::vector<UIContext*> released;
    // The list is fetched anew on each pass, because releasing a context may change it during a
    // walk. With A and B listed, the first pass releases A, the second B, and the third finds
    // nothing new and ends the loop. The released pointers are only compared, never followed.
    for (;;) {
        UIContext* c = nullptr;
        for (UIContext* listed : framework_->uiContexts())
            if (std::find(released.begin(), released.end(), listed) == released.end()) {
                c = listed;
                break;
            }
        if (!c) break;
        released.push_back(c);
        makeCurrent(c);
        framework_->detachUIContext(c);
        framework_->releaseUIContext(c);
    }
    framework_->shutdown();
    // The framework was given the renderer in initialize, so the renderer has to last until
    // shutdown has returned.
    if (renderer_) framework_->destroyRenderer(renderer_);
    renderer_ = nullptr;
    // The records stay filled until here, so windowOf can still find a window for calls that come
    // in while the contexts are being released.
    for (int i = 0; i < kMaxWindows; ++i) resetRecord(static_cast<uint16_t>(i));
    started_ = false;
    return 0;
}

// --- Frame --------------------------------------------------------------

bool BackendDetached::frame() {
    if (!pollPlatform()) return false;
    jx::startupMark("frame: the platform's events waited for and taken");
    // Once a quit is pending, no further application frame runs; later calls only go on taking
    // platform events.
    if (quitPending_) return true;
    if (monitorsChanged_) refreshMonitors();
    if (!framework_ || !framework_->currentUIContext()) {
        // A wait of 50 instead of an open one brings the loop back to look for a context even if
        // no event arrives.
        nextWait_ = 50;
        return true;
    }
    framework_->processInputQueue();
    jx::startupMark("frame: input and application frame");
    // Finished contexts give up their windows before drawing, so presentViewports finds none for
    // them. A slot of 0 means that the window has gone already.
    for (UIContext* finished : framework_->takeFinishedContexts()) {
        BackendViewport* vp = framework_->activeViewport(finished);
        if (vp && vp->backendSlot) destroyViewport(vp);
    }
    if (framework_->allContextsFinished()) {
        // The frame ends here without presenting, and the next poll ignores any requested wait.
        quitPending_ = 1;
        return true;
    }
    presentViewports();

    CoreFrameState& core = framework_->frameState();
    // Compared with the values last taken over, so an unchanged cursor costs no request. A custom
    // cursor, when set, wins over the cursor kind.
    if (core.cursorKind != cursorKind_ || core.customCursor != customCursor_ ||
        core.cursorViewport != cursorViewport_) {
        cursorKind_ = core.cursorKind;
        customCursor_ = core.customCursor;
        cursorViewport_ = core.cursorViewport;
        uint16_t w = windowOf(cursorViewport_);
        if (w != kNoWindow && platform_) {
            if (customCursor_)
                platform_->requestCustomCursor(w, customCursor_, true);
            else
                platform_->requestCursorKind(w, cursorKind_, true);
        }
    }
    // When the lock moves from viewport A to B, A first gets its pointer position back if one is
    // pending, then loses the lock, and only then is B locked. Two windows are therefore never
    // asked to hold it together. Either side may be null, which leaves just the unlock or just the
    // lock.
    if (core.pointerLockViewport != lockViewport_) {
        uint16_t old = windowOf(lockViewport_);
        if (old != kNoWindow && platform_) {
            if (core.restorePending) {
                platform_->requestMouseRestorePosition(old, core.restoreX, core.restoreY);
                framework_->clearRestorePending();
            }
            platform_->requestMouseLock(old, false);
        }
        uint16_t now = windowOf(core.pointerLockViewport);
        if (now != kNoWindow && platform_) platform_->requestMouseLock(now, true);
        lockViewport_ = core.pointerLockViewport;
    }
    if (platform_) {
        // Sent on every frame that gets this far, without a comparison like the one for the
        // cursor.
        platform_->setImeArea(core.imeEnabled, core.imeX, core.imeY, core.imeWidth, core.imeHeight);
        // A window claims the keyboard while one of its widgets has focus;
        // a hosted child hands every other key to its host.
        for (UIContext* c : framework_->uiContexts()) {
            // The focus is asked for with the viewport's own context current. The loop leaves the
            // last listed context current, not the one that was current before it.
            makeCurrent(c);
            for (BackendViewport* vp : framework_->viewports(c)) {
                uint16_t w = windowOf(vp);
                if (w != kNoWindow) platform_->setKeyCapture(w, framework_->viewportHasFocusedWidget(vp));
            }
        }
    }
    // The framework can only shorten the wait. A requested 16 replaces the 0x7FFFFFFF left by
    // pollPlatform, but not a 0 set there because a window changed.
    if (core.requestedWait < nextWait_) nextWait_ = core.requestedWait;
    if (core.presentSync != presentSync_) {
        presentSync_ = core.presentSync;
        // A new sync setting makes the next poll return without sleeping.
        nextWait_ = 0;
    }
    return true;
}

bool BackendDetached::pollPlatform() {
    if (!platform_) return true;
    detached::WindowStateRecord drained;
    // 0x7FFFFFFF stands for no wait asked for and is passed on as -1, as is the wait during a
    // pending quit.
    int64_t timeout = quitPending_ ? -1 : (nextWait_ == 0x7FFFFFFF ? -1 : nextWait_);
    if (!detached::dispatchPlatformEvents(*platform_, *this, timeout, drained)) return false;
    // Reset after the dispatch has used it; the rest of the frame then lowers it as needed.
    nextWait_ = 0x7FFFFFFF;
    uint16_t w = drained.windowIndex;
    if (w >= kMaxWindows) return true;
    BackendWindowRecord& rec = records_[w];
    // Taken over ahead of the early return below, since the dpi can change while the handle and
    // the framebuffer size stay the same.
    rec.dpi = drained.dpi;
    if (rec.viewport) rec.viewport->scale = static_cast<float>(drained.dpi) / 96.0f;
    bool sameHandle = drained.nativeHandle == rec.state.nativeHandle;
    bool sameSize = drained.framebufferWidth == rec.state.framebufferWidth &&
                    drained.framebufferHeight == rec.state.framebufferHeight;
    // The second half covers a window without a handle both before and now: its size may differ,
    // but there is no surface to update.
    if ((sameHandle && sameSize) || (drained.nativeHandle == 0 && rec.state.nativeHandle == 0)) return true;
    rec.state = drained;
    if (drained.nativeHandle) {
        if (BackendViewport* vp = rec.viewport) {
            if (isMenuTraceEnabled() && !vp->active)
                trace("[menu-trace] backend STATE vp%d at %d,%d size %dx%d (fb %dx%d)", vp->id, drained.x,
                      drained.y, drained.logicalWidth, drained.logicalHeight, drained.framebufferWidth,
                      drained.framebufferHeight);
            vp->width = drained.logicalWidth;
            vp->height = drained.logicalHeight;
            vp->framebufferWidth = drained.framebufferWidth;
            vp->framebufferHeight = drained.framebufferHeight;
            vp->backendSlot = static_cast<uint16_t>(w + 1);
            vp->nativeHandle = drained.nativeHandle;
            if (framework_) framework_->invalidateViewport(vp);
        }
    } else {
        // A handle that went to 0 means the window is gone. The record is cleared before the
        // search for a new main window, so windowOf can't pick the one that just went. The role
        // passes to the window of the current context's active viewport, or to kNoWindow if there
        // is none.
        resetRecord(w);
        if (w == mainWindow_) {
            uint16_t next = kNoWindow;
            if (framework_) {
                UIContext* c = framework_->currentUIContext();
                makeCurrent(c);
                BackendViewport* vp = c ? framework_->activeViewport(c) : nullptr;
                next = windowOf(vp);
            }
            mainWindow_ = next;
            detached::setMainWindowIndex(next);
        }
    }
    // The following poll won't sleep, so another frame comes right after the change.
    nextWait_ = 0;
    return true;
}

void BackendDetached::presentViewports() {
    if (!renderer_ || !framework_) return;
    bool presented = false;
    for (UIContext* c : framework_->uiContexts()) {
        makeCurrent(c);
        for (BackendViewport* vp : framework_->viewports(c)) {
            // needsPresentation is cleared only after a present. A viewport passed over here or
            // below, for want of a size, a window or a handle, keeps the mark and is tried again
            // in the next frame.
            if (!vp->needsPresentation || !vp->hasRoot || vp->framebufferWidth <= 0 ||
                vp->framebufferHeight <= 0)
                continue;
            uint16_t w = windowOf(vp);
            if (w == kNoWindow) continue;
            BackendWindowRecord& rec = records_[w];
            // A window that has been requested but not yet reported has a record and a slot, but
            // no native handle to draw to.
            if (!rec.state.nativeHandle || rec.state.framebufferWidth == 0 ||
                rec.state.framebufferHeight == 0)
                continue;
            // The renderer hears of a size only when it differs from the one last sent for this
            // window, so a second frame at the same size skips the call.
            if (vp->framebufferWidth != rec.presentedWidth || vp->framebufferHeight != rec.presentedHeight) {
                renderer_->platformSetWindowSize(vp, packPoint(vp->framebufferWidth, vp->framebufferHeight));
                rec.presentedWidth = vp->framebufferWidth;
                rec.presentedHeight = vp->framebufferHeight;
            }
            renderer_->drawViewport(vp, rec.state.nativeHandle);
            jx::startupMark("frame: viewport drawn");
            renderer_->presentViewport(vp, rec.state.nativeHandle, framework_->frameState().presentSync != 0);
            jx::startupLogDone("frame: presented (first present)");
            vp->needsPresentation = 0;
            presented = true;
        }
    }
    if (!presented) return;
    // Once for the whole pass, however many viewports were presented, and not at all if none was.
    renderer_->endFrame();
    // The layer is told of the first present once in the life of this back end.
    if (firstPresentDone_) return;
    firstPresentDone_ = true;
    if (platform::WindowLayerI* layer = platform_ ? platform_->layer() : nullptr)
        layer->firstFramePresented();
}

void BackendDetached::refreshMonitors() {
    // Cleared before the list is fetched, so that a change reported meanwhile sets it again and
    // isn't lost.
    monitorsChanged_ = 0;
    if (!framework_) return;
    std::vector<platform::MonitorRecord> list;
    if (platform_ && platform_->layer()) list = platform_->layer()->monitors();
    // Without a layer the framework gets an empty list, which replaces what it had.
    framework_->setMonitors(list);
    framework_->postEventKind27();
}

// --- Services -----------------------------------------------------------

void BackendDetached::requestWake() {
    if (platform_) platform_->requestUpdate();
}

bool BackendDetached::hasFileDialogPortal() {
    platform::WindowLayerI* layer = platform_ ? platform_->layer() : nullptr;
    return layer && layer->hasFileDialogPortal();
}

bool BackendDetached::showFileDialog(BackendViewport* viewport, const platform::FileDialogOptions& options,
                                     int32_t requestId) {
    const uint16_t w = windowOf(viewport);
    return w != kNoWindow && platform_ && platform_->requestFileDialog(w, options, requestId);
}

bool BackendDetached::showMessageBox(BackendViewport* viewport, const platform::MessageBoxRequest& request) {
    // Unlike a file dialog, a message box doesn't need a window: for a viewport without one the
    // request goes out with kNoWindow.
    return platform_ && platform_->requestMessageBox(windowOf(viewport), request);
}

int32_t BackendDetached::showNativeMenu(BackendViewport*, const void*) {
    return 0;
}

bool BackendDetached::startFileDrag(const std::vector<jx::ImmutableString>& paths) {
    if (paths.empty()) return false;
    std::vector<std::string> copy;
    copy.reserve(paths.size());
    for (const jx::ImmutableString& p : paths) copy.emplace_back(p.sv());
    // The true answer below says that there were paths to drag, not that a drag has begun.
    if (platform_) platform_->requestDrag(copy);
    return true;
}

double BackendDetached::elapsedSeconds() const {
    // The steady clock doesn't follow changes of the system time, so the result never runs
    // backwards. 1500000000 ns gives 1.5.
    auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - constructed_);
    return static_cast<double>(ns.count()) / 1e9;
}

void BackendDetached::writeOutput(const char* text) {
    if (text) std::fputs(text, stderr);
}

void BackendDetached::setVisibilityTracking(BackendViewport* viewport, bool on) {
    uint16_t w = windowOf(viewport);
    if (w != kNoWindow && platform_) platform_->requestVisibilityPolling(w, on);
}

// --- Windows of viewports -----------------------------------------------

// Looked up among this back end's own windows first, the viewport read
// only when it is one of them: a viewport the shared core names (the
// pointer lock's, the cursor's) may be another context's, one that has
// gone since. Its slot says whether it has a window now.
uint16_t BackendDetached::windowOf(BackendViewport* viewport) {
    if (!viewport) return kNoWindow;
    // Window 2 is the answer when record 2 names the viewport and the viewport's slot is 3.
    for (uint16_t w = 0; w < kMaxWindows; ++w)
        if (records_[w].viewport == viewport && viewport->backendSlot == w + 1) return w;
    return kNoWindow;
}

// The reverse of windowOf, used by the handlers to turn a reported window index into a viewport.
// An index out of range or a record without a viewport gives null, and the handler drops the
// report.
BackendViewport* BackendDetached::viewportOf(uint16_t window) {
    return window < kMaxWindows ? records_[window].viewport : nullptr;
}

void BackendDetached::createViewport(BackendViewport* vp, BackendViewport* parent) {
    if (!vp) return;
    // Each value is translated by itself, so a viewport with a set size and an unset position
    // keeps its size.
    auto unset = [](int32_t v) { return v == platform::kDefaultPosition ? platform::kUseDefault : v; };
    int32_t x = unset(vp->x), y = unset(vp->y), width = unset(vp->width), height = unset(vp->height);
    if (isMenuTraceEnabled())
        trace("[menu-trace] backend create vp%d pos %d,%d size %dx%d (fb %dx%d) popup %d", vp->id, x, y,
              width, height, vp->framebufferWidth, vp->framebufferHeight,
              (vp->flags & kViewportPopupWindow) ? 1 : 0);
    int32_t dpi = dpiFromScale(vp->scale);
    uint16_t parentWindow = windowOf(parent);
    void* userData = framework_ ? framework_->backendUserData(vp->context) : nullptr;
    uint16_t index =
        platform_
            ? platform_->requestCreateWindow(x, y, width, height, dpi,
                                             parentWindow == kNoWindow ? int16_t(-1) : int16_t(parentWindow),
                                             userData, requestFlagsFromViewportFlags(vp->flags), "")
            : kNoWindow;
    // No window was given out, so the viewport keeps its slot and stays without one.
    if (index >= kMaxWindows) return;
    // Only the index is known yet; the handle arrives with onWindowCreated. Linking both sides now
    // lets windowOf find the window at once, so a title or show request can follow directly. The
    // viewport in the record also tells onWindowCreated that the window was asked for here.
    vp->nativeHandle = 0;
    vp->backendSlot = static_cast<uint16_t>(index + 1);
    BackendWindowRecord& rec = records_[index];
    rec.viewport = vp;
    rec.index = index;
    rec.context = vp->context;
}

void BackendDetached::destroyViewport(BackendViewport* vp) {
    if (!vp) return;
    // Looked up before the slot is zeroed. Afterwards windowOf would answer kNoWindow, and the
    // unlock and destroy requests below would not be sent.
    uint16_t w = windowOf(vp);
    if (renderer_) renderer_->detachViewport(vp);
    vp->backendSlot = 0;
    vp->nativeHandle = 0;
    vp->platformWindow = 0;
    // A remembered pointer would outlive the viewport, and a new viewport at the same address
    // would then look unchanged to frame().
    if (cursorViewport_ == vp) cursorViewport_ = nullptr;
    if (lockViewport_ == vp) {
        if (w != kNoWindow && platform_) platform_->requestMouseLock(w, false);
        lockViewport_ = nullptr;
    }
    if (w != kNoWindow) {
        // Only the viewport link is cut. The context and its ownsContext mark stay in the record,
        // because onWindowDestroyed needs them to release an owned context once the window is
        // gone.
        records_[w].viewport = nullptr;
        if (platform_) platform_->requestDestroyWindow(w);
    }
}

void BackendDetached::showViewport(BackendViewport* vp, bool show) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow || !platform_) return;
    if (isMenuTraceEnabled() && !vp->active)
        trace("[menu-trace] backend %s vp%d at %d,%d size %dx%d (fb %dx%d)", show ? "SHOW" : "HIDE", vp->id,
              vp->x, vp->y, vp->width, vp->height, vp->framebufferWidth, vp->framebufferHeight);
    bool modal = vp->flags & kViewportModal;
    // Show state 0 hides, while 1 and 2 show, 2 being for windows that mustn't take activation.
    // Modality is set after showing and ended before hiding, so it is switched only after the
    // window has been asked to show.
    if (show) {
        platform_->requestShowState(w, (vp->flags & kViewportNoActivate) ? 2 : 1);
        if (modal) platform_->requestModal(w, true);
    } else {
        if (modal) platform_->requestModal(w, false);
        platform_->requestShowState(w, 0);
    }
}

void BackendDetached::setViewportPosition(BackendViewport* vp, int32_t x, int32_t y) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return;
    if (isMenuTraceEnabled()) trace("[menu-trace] backend setPos vp%d %d,%d", vp->id, x, y);
    platform_->requestSetPosition(w, x, y);
}

void BackendDetached::setViewportSize(BackendViewport* vp, int32_t width, int32_t height) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return;
    if (isMenuTraceEnabled()) trace("[menu-trace] backend setSize vp%d %dx%d", vp->id, width, height);
    platform_->requestSetSize(w, width, height);
}

void BackendDetached::setViewportRect(BackendViewport* vp, int32_t x, int32_t y, int32_t width,
                                      int32_t height) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return;
    if (isMenuTraceEnabled())
        trace("[menu-trace] backend setRect vp%d %d,%d %dx%d", vp->id, x, y, width, height);
    platform_->requestSetPosition(w, x, y);
    platform_->requestSetSize(w, width, height);
}

void BackendDetached::raiseViewport(BackendViewport* vp) {
    uint16_t w = windowOf(vp);
    if (w != kNoWindow) platform_->requestRaiseWindow(w);
}

bool BackendDetached::isViewportFocused(BackendViewport* vp) {
    // The null test matters when nothing has focus: a null viewport would otherwise equal a null
    // focus and count as focused.
    return vp && framework_ && framework_->focusedViewport() == vp;
}

void BackendDetached::setViewportTitle(BackendViewport* vp, const char* text) {
    uint16_t w = windowOf(vp);
    if (w != kNoWindow) platform_->requestSetTitle(w, text);
}

void BackendDetached::setViewportOpacity(BackendViewport* vp, float alpha) {
    uint16_t w = windowOf(vp);
    if (w != kNoWindow) platform_->requestOpacity(w, alpha);
}

const platform::MonitorRecord* BackendDetached::getViewportMonitor(BackendViewport* vp) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow || !framework_) return nullptr;
    // Judged by the window's rectangle as last recorded here, not by the viewport's own fields.
    const detached::WindowStateRecord& s = records_[w].state;
    return platform::monitorNearestRect(framework_->monitors(), s.x, s.y, s.logicalWidth, s.logicalHeight);
}

const std::vector<platform::MonitorRecord>* BackendDetached::monitorList() {
    // Points at the framework's own list, so what it shows changes with refreshMonitors.
    return framework_ ? &framework_->monitors() : nullptr;
}

int32_t BackendDetached::getWindowMode(BackendViewport* vp) {
    uint16_t w = windowOf(vp);
    return w == kNoWindow ? 0 : records_[w].state.windowMode;
}

void BackendDetached::setWindowMode(BackendViewport* vp, int32_t mode) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return;
    int32_t previous = records_[w].state.windowMode;
    // Recorded at once instead of on the window's report. getWindowMode answers with the new mode
    // right away, and onWindowState posts no mode event for a report that just repeats it.
    records_[w].state.windowMode = mode;
    bool noActivate = vp->flags & kViewportNoActivate;
    // Mode 3 is fullscreen, entered and left by the same toggle, so the previous mode decides
    // whether to send it. From 3 to 3 nothing is sent, as a toggle would leave fullscreen again.
    if (mode != 3) {
        if (previous == 3) platform_->requestToggleFullscreen(w);
        int32_t s;
        // Modes 0 and 1 have a second show state for windows that mustn't take activation; the
        // others ignore the flag. Going from 3 to 1 on an ordinary window sends the toggle and
        // then show state 3.
        switch (mode) {
        case 0:
            s = noActivate ? 2 : 6;
            break;
        case 1:
            s = noActivate ? 4 : 3;
            break;
        case 2:
            s = 5;
            break;
        default:
            s = 1;
            break;
        }
        platform_->requestShowState(w, s);
    } else if (previous != 3) {
        platform_->requestToggleFullscreen(w);
    }
}

BackendViewport* BackendDetached::findViewportAt(UIContext* context, int32_t x, int32_t y) {
    // Windows are tried in index order, not stacking order, so where two overlap the lower index
    // wins. A viewport being moved or resized is passed over, which lets the window beneath it be
    // found.
    for (int i = 0; i < kMaxWindows; ++i) {
        const BackendWindowRecord& rec = records_[i];
        BackendViewport* vp = rec.viewport;
        if (!vp || rec.context != context || !rec.state.visible || vp->beingMoved || vp->beingResized ||
            (vp->flags & kViewportNoInputs))
            continue;
        int32_t left = rec.state.x, top = rec.state.y;
        // Right and bottom edges are outside: a left of 100 and a width of 50 cover 100 to 149, so
        // windows side by side never both match.
        if (x >= left && x < left + vp->width && y >= top && y < top + vp->height) return vp;
    }
    return nullptr;
}

bool BackendDetached::beginWindowMove(BackendViewport* vp, int32_t grabX, int32_t grabY) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return false;
    // Negative grab offsets are raised to 0. The answer below tells whether the platform has a
    // main window, not whether the move has begun.
    platform_->requestBeginMove(w, grabX > 0 ? grabX : 0, grabY > 0 ? grabY : 0);
    return platform_->getMainWindow() != 0;
}

bool BackendDetached::beginWindowResize(BackendViewport* vp, int32_t minWidth, int32_t minHeight,
                                        int32_t grabX, int32_t grabY) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return false;
    platform_->requestBeginResize(w, grabX > 0 ? grabX : 0, grabY > 0 ? grabY : 0, minWidth, minHeight);
    return platform_->getMainWindow() != 0;
}

void BackendDetached::setViewportOptions(BackendViewport* vp, const ViewportOptions& o) {
    uint16_t w = windowOf(vp);
    if (w == kNoWindow) return;
    uint16_t owner = windowOf(o.owner);
    // The limits and flags are sent on each call, whereas a null title or a negative opacity below
    // leaves the window's present one alone.
    platform_->requestSetLimits(w, o.minWidth, o.minHeight, o.maxWidth, o.maxHeight, o.clickThrough != 0,
                                o.acceptsActivation != 0, owner == kNoWindow ? int16_t(-1) : int16_t(owner));
    if (o.title) platform_->requestSetTitle(w, o.title);
    if (o.opacity >= 0.0f) platform_->requestOpacity(w, o.opacity);
}

void BackendDetached::setViewportTopMost(BackendViewport* vp, bool on) {
    uint16_t w = windowOf(vp);
    if (w != kNoWindow) platform_->requestTopmost(w, on);
}

void BackendDetached::setViewportFrameOption(BackendViewport* vp, uint32_t option) {
    static constexpr bool kTable[8] = {false, true, true, false, false, false, false, false};
    uint16_t w = windowOf(vp);
    // The range test comes before the lookup and keeps the option inside the table. Options 1 and
    // 2 send true, the remaining ones false.
    if (w == kNoWindow || option > 7) return;
    platform_->requestFrameOption(w, kTable[option]);
}

void BackendDetached::setViewportMessageHook(BackendViewport* vp, void* data, platform::SizingHook hook) {
    uint16_t w = windowOf(vp);
    if (w != kNoWindow) platform_->requestSetMessageHook(w, data, hook);
}

// --- Window reports -----------------------------------------------------

void BackendDetached::onWindowCreated(uint16_t w, const detached::WindowStateRecord& state,
                                      uint64_t frameWord, uint32_t frameKind) {
    if (w >= kMaxWindows || !framework_) return;
    BackendWindowRecord& rec = records_[w];
    auto take = [&](BackendViewport* vp) {
        vp->nativeHandle = state.nativeHandle;
        vp->scale = static_cast<float>(state.dpi) / 96.0f;
        vp->width = state.logicalWidth;
        vp->height = state.logicalHeight;
        vp->framebufferWidth = state.framebufferWidth;
        vp->framebufferHeight = state.framebufferHeight;
        vp->x = state.x;
        vp->y = state.y;
        vp->frameWord = frameWord;
        vp->frameKind = static_cast<int32_t>(frameKind);
        // Only the mode goes into the record. Its handle and sizes are left alone, so the state
        // that pollPlatform drains for this window still counts as a change and is stored whole.
        rec.state.windowMode = state.windowMode;
    };
    // A viewport in the record means that createViewport asked for this window, so its context
    // exists and only the viewport has to be filled in.
    if (BackendViewport* vp = rec.viewport) {
        if (isMenuTraceEnabled())
            trace("[menu-trace] backend CREATED vp%d at %d,%d size %dx%d (fb %dx%d)", vp->id, state.x,
                  state.y, state.logicalWidth, state.logicalHeight, state.framebufferWidth,
                  state.framebufferHeight);
        take(vp);
        framework_->updateRootWindowFlags(vp);
        if (vp->wantsVisibilityTracking && platform_) platform_->requestVisibilityPolling(w, true);
        if (renderer_) renderer_->attachViewport(vp);
        return;
    }
    // No viewport was waiting for this window, so it gets a context of its own. The record is
    // marked as the owner, which makes onWindowDestroyed release that context along with the
    // window.
    UIContext* previous = framework_->currentUIContext();
    UIContext* context = framework_->allocateUIContext(state.userData);
    if (!context) return;
    makeCurrent(context);
    BackendViewport* vp = framework_->activeViewport(context);
    if (vp) {
        rec.viewport = vp;
        rec.context = context;
        rec.ownsContext = 1;
        rec.index = w;
        vp->backendSlot = static_cast<uint16_t>(w + 1);
        take(vp);
        if (renderer_) renderer_->attachViewport(vp);
    }
    framework_->attachUIContext(context);
    if (vp) framework_->invalidateViewport(vp);
    // With no context before this one (the last window closed while the
    // thread stayed up), the new one is current: the frame runs only a
    // current context.
    makeCurrent(previous ? previous : context);
}

void BackendDetached::onWindowState(uint16_t w, const detached::WindowStateRecord& state) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    BackendWindowRecord& rec = records_[w];
    // Compared with the record, which is updated in the same step, so a repeated report posts no
    // second event.
    if (state.x != rec.state.x || state.y != rec.state.y) {
        rec.state.x = vp->x = state.x;
        rec.state.y = vp->y = state.y;
        framework_->postEventKind23(vp);
    }
    if (state.windowMode != rec.state.windowMode) {
        rec.state.windowMode = state.windowMode;
        framework_->postEventKind21(vp, state.windowMode);
    }
    // Read by findViewportAt, which passes over hidden windows.
    rec.state.visible = state.visible;
    if (isMenuTraceEnabled() && !vp->active &&
        (state.logicalWidth != vp->width || state.logicalHeight != vp->height || state.x != vp->x ||
         state.y != vp->y))
        trace("[menu-trace] backend REPORT vp%d at %d,%d size %dx%d (fb %dx%d)", vp->id, state.x, state.y,
              state.logicalWidth, state.logicalHeight, state.framebufferWidth, state.framebufferHeight);
    // The new size goes to the viewport alone. The record keeps the old framebuffer size, against
    // which pollPlatform notices the resize and invalidates the viewport.
    vp->width = state.logicalWidth;
    vp->height = state.logicalHeight;
    vp->framebufferWidth = state.framebufferWidth;
    vp->framebufferHeight = state.framebufferHeight;
}

void BackendDetached::onWindowDestroyed(uint16_t w) {
    if (w >= kMaxWindows) return;
    BackendWindowRecord& rec = records_[w];
    // Copied out and cleared before any framework call, so calls made back into this object find
    // no window for the viewport, and a second report for the same index has nothing left to
    // release.
    BackendViewport* vp = rec.viewport;
    UIContext* context = rec.context;
    bool owns = rec.ownsContext;
    rec.viewport = nullptr;
    rec.context = nullptr;
    rec.ownsContext = 0;
    if (vp) {
        if (renderer_) renderer_->detachViewport(vp);
        vp->backendSlot = 0;
        vp->nativeHandle = 0;
        // The platform drops requests for a window that is gone, unanswered.
        if (framework_) framework_->viewportWindowGone(vp);
    }
    // The main window's context and those allocated in onWindowCreated are owned. A window made by
    // createViewport shares its viewport's context, which therefore outlives it.
    if (owns && context && framework_) {
        makeCurrent(context);
        framework_->detachUIContext(context);
        framework_->releaseUIContext(context);
    }
}

// --- Input --------------------------------------------------------------

void BackendDetached::onKey(uint16_t w, int32_t key, int32_t mods, bool pressed, bool repeat,
                            int32_t reserved, int32_t character, int32_t physical) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    int32_t k = platform::mapPlatformKey(key);
    if (k == 0) return;
    // Caps lock is a state and not a held key, so its entry is refreshed from the modifiers of
    // each mapped key event. This comes before postKey, so the key is handled with the current
    // lock state.
    if (const KeyStateBytes states = framework_->keyStates(vp->context); states.table) {
        uint8_t* entry = states.table + size_t(kCapsLockKeyState) * states.entrySize;
        entry[0] = (mods & detached::kModCapsLock) ? 1 : 0;
        entry[1] = 0;
    }
    framework_->postKey(vp, k, repeat, platform::mapModifiers(mods), pressed, reserved, character,
                        platform::mapPlatformKey(physical));
}

void BackendDetached::onChar(uint16_t w, uint8_t length, const uint8_t* bytes, int32_t mods, bool repeat) {
    BackendViewport* vp = viewportOf(w);
    if (!vp || !bytes || length == 0) return;
    uint32_t first = 0;
    bool got = false;
    // At most 4 bytes are decoded and only the first character is posted; whatever else they yield
    // is ignored.
    platform::decodeTextInput(reinterpret_cast<const char*>(bytes), length > 4 ? 4 : length, [&](uint32_t c) {
        if (!got) {
            first = c;
            got = true;
        }
    });
    if (got && platform::isPostableCharacter(first))
        framework_->postChar(vp, first, repeat, platform::mapModifiers(mods));
}

void BackendDetached::onTextInput(uint16_t w, const char* text, size_t length) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    makeCurrent(vp->context);
    // Posts each postable character of the text, without modifiers or repeat, where onChar stops
    // at the first.
    platform::decodeTextInput(text, length, [&](uint32_t c) {
        if (platform::isPostableCharacter(c)) framework_->postChar(vp, c, false, 0);
    });
}

void BackendDetached::onMarkedText(uint16_t w, const char* text, size_t length) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    // Null or empty text is delivered as an empty string and not dropped, so the framework learns
    // that no marked text is left.
    framework_->deliverTextInput(vp, text && length ? jx::ImmutableString::fromView(text, length)
                                                    : jx::ImmutableString());
}

void BackendDetached::onMouseMove(uint16_t w, int32_t x, int32_t y, float wheelX, float wheelY,
                                  int32_t mods) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    constexpr double kEpsilon = 1.1920929e-7;
    // The wheel values here are running totals, so the step is the difference from the last ones,
    // and differences below the threshold post nothing. The vertical sign is turned round: going
    // from 2 to 3 gives a dx of 1 but a dy of -1. The totals are shared by all windows.
    if (std::fabs(double(wheelX) - lastWheelX_) >= kEpsilon ||
        std::fabs(double(wheelY) - lastWheelY_) >= kEpsilon) {
        float dx = static_cast<float>(double(wheelX) - double(lastWheelX_));
        float dy = static_cast<float>(double(lastWheelY_) - double(wheelY));
        framework_->postWheel(vp, packPoint(x, y), dx, dy, platform::mapModifiers(mods));
        lastWheelX_ = wheelX;
        lastWheelY_ = wheelY;
    }
    framework_->postPointerMove(vp, packPoint(x, y), platform::mapModifiers(mods));
    lastPointerX_ = x;
    lastPointerY_ = y;
}

void BackendDetached::onMouseButton(uint16_t w, int32_t x, int32_t y, int32_t button, bool pressed,
                                    int32_t mods) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    // Anything but 2 and 3 is posted as button 1, so 0 and 7 both become 1.
    int32_t b = (button == 2 || button == 3) ? button : 1;
    framework_->postPointerButton(vp, packPoint(x, y), b, pressed, platform::mapModifiers(mods));
    lastPointerX_ = x;
    lastPointerY_ = y;
}

// Here dx and dy are steps already. They go on with their sign unchanged and don't touch the
// totals that onMouseMove keeps.
void BackendDetached::onMouseWheel(uint16_t w, int32_t x, int32_t y, float dx, float dy, int32_t mods) {
    if (BackendViewport* vp = viewportOf(w))
        framework_->postWheel(vp, packPoint(x, y), dx, dy, platform::mapModifiers(mods));
}

void BackendDetached::onMouseLeave(uint16_t w) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postMouseLeave(vp);
}

void BackendDetached::onCloseRequest(uint16_t w) {
    // Closes nothing by itself: the window stays until destroyViewport asks the platform to remove
    // it.
    if (BackendViewport* vp = viewportOf(w)) framework_->postCloseRequest(vp);
}

void BackendDetached::onRepaint(uint16_t w) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    // The window lost its pixels (exposed): its next present shows them all.
    vp->windowLostPixels = 1;
    framework_->invalidateViewport(vp);
}

void BackendDetached::onTouch(uint16_t w, int32_t phase, int32_t x, int32_t y, int32_t id, int32_t mods) {
    BackendViewport* vp = viewportOf(w);
    if (!vp) return;
    // Phase 3 is a cancel and carries only the touch id, no point. Phases outside 0 to 3 are
    // dropped.
    if (phase >= 0 && phase <= 2)
        framework_->postTouch(vp, phase, packPoint(x, y), id, platform::mapModifiers(mods));
    else if (phase == 3)
        framework_->postTouchCancel(vp, id);
}

void BackendDetached::onFileDialogResult(uint16_t, int32_t requestId, int32_t result,
                                         const std::vector<std::string>& paths) {
    // Only a result of 1 counts as accepted. The request id, not the window, links the answer to
    // its dialog, so it gets through even if that window has closed.
    if (framework_) framework_->postFileDialogResult(requestId, result == 1, toStrings(paths));
}

void BackendDetached::onMessageBoxClosed(int32_t result, uint64_t ticket) {
    if (framework_) framework_->deliverMessageBoxAnswer(result, ticket);
}

void BackendDetached::onMenuClosed(int32_t choice) {
    if (framework_) framework_->finishNativeMenu(choice);
}

void BackendDetached::onFocusChanged(uint16_t w, bool focused) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postFocusChanged(vp, focused);
}

void BackendDetached::onVisibilityChanged(uint16_t w, bool visible) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postEventKind22(vp, visible);
}

void BackendDetached::onColorSchemeChanged(uint8_t scheme) {
    if (framework_) framework_->postColorScheme(scheme);
}

void BackendDetached::onDragEnter(uint16_t w, const std::vector<std::string>& paths, int32_t x, int32_t y,
                                  int32_t mods) {
    if (BackendViewport* vp = viewportOf(w))
        framework_->postDragBegin(vp, toStrings(paths), packPoint(x, y), platform::mapModifiers(mods));
}

void BackendDetached::onDragOver(uint16_t w, int32_t x, int32_t y, int32_t mods) {
    if (BackendViewport* vp = viewportOf(w))
        framework_->postDragOver(vp, packPoint(x, y), platform::mapModifiers(mods));
}

void BackendDetached::onDragLeave(uint16_t w) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postDragLeave(vp);
}

void BackendDetached::onDrop(uint16_t w, const std::vector<std::string>& paths, int32_t x, int32_t y) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postDragDrop(vp, toStrings(paths), packPoint(x, y));
}

void BackendDetached::onPanBegin(uint16_t w, int32_t x, int32_t y, int32_t mods) {
    if (BackendViewport* vp = viewportOf(w))
        framework_->postPanBegin(vp, packPoint(x, y), platform::mapModifiers(mods));
}

void BackendDetached::onPanUpdate(uint16_t w, int32_t dx, int32_t dy, int32_t mods) {
    // The packed pair is a distance, not a position as in onPanBegin.
    if (BackendViewport* vp = viewportOf(w))
        framework_->postPanUpdate(vp, packPoint(dx, dy), platform::mapModifiers(mods));
}

void BackendDetached::onPanEnd(uint16_t w) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postPanEnd(vp);
}

void BackendDetached::onPinchBegin(uint16_t w, int32_t x, int32_t y) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postPinchBegin(vp, packPoint(x, y));
}

void BackendDetached::onPinchZoom(uint16_t w, float scale, float a, float b) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postPinchZoom(vp, scale, a, b);
}

void BackendDetached::onPinchEnd(uint16_t w) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postPinchEnd(vp);
}

void BackendDetached::onGestureFinished(uint16_t w, int32_t x, int32_t y) {
    if (BackendViewport* vp = viewportOf(w)) framework_->postGestureKind19(vp, packPoint(x, y));
}

void BackendDetached::onMonitorsChanged() {
    // Only leaves a mark. frame() refreshes after the dispatch, so several reports in one dispatch
    // lead to a single refresh.
    monitorsChanged_ = 1;
}

} // namespace qv
