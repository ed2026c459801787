/*
 * Manages a fixed set of window slots for two threads: the window thread, which owns the native
 * windows, and the UI thread, which runs the application. Requests from the UI thread become
 * messages to the main window, and dispatch turns them into calls on the window layer. Events
 * travel back through a queue that takeEvent reads. A destroyed window's index returns to the pool
 * once the UI thread's release notice is in. The mutex guards the index pool, the main window and
 * the slots' window handles, and is recursive because locked code calls other locking methods.
 * Requests need a main window, which start or addChildWindow sets.
 */
#include "platform/detached_platform.h"

#include <algorithm>
#include <atomic>

#include "base/startup_log.h"
#include "base/thread_heap.h"

namespace qv::platform {

namespace {

std::atomic<DetachedPlatform*> gPlatform{nullptr};

struct FlagRow {
    uint32_t request;
    uint32_t window;
};
// Request bits without a row give no window flag, such as the 2 that start passes for a window
// without a host. A request of 0x180 gives kWindowModal and kWindowChild.
constexpr FlagRow kRequestFlagRows[] = {
    {0x4, kWindowNoDecoration}, {0x8, kWindowNoActivate},     {0x10, kWindowNoTaskBarIcon},
    {0x20, kWindowTopMost},     {0x40, kWindowPopup},         {0x80, kWindowModal},
    {0x100, kWindowChild},      {0x200, kWindowTransparency}, {0x400, kWindowNoInputs},
};

int32_t lowSigned(intptr_t v) {
    // The cast to int16_t brings the sign back: 0xFFFB becomes -5.
    return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
}
int32_t highSigned(intptr_t v) {
    return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF);
}
// Packs two signed 16-bit values, low half first: -5 and 10 give 0x000AFFFB, which lowSigned and
// highSigned turn back into -5 and 10. Values outside -32768 to 32767 do not survive: 40000 comes
// back as -25536.
intptr_t packSigned(int32_t lo, int32_t hi) {
    return static_cast<intptr_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                 ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}

} // namespace

// An argument vector of one entry with the closing null, for a start without arguments. The entry
// points at a string literal, so it must not be written to.
char* DetachedPlatform::emptyArgv_[2] = {const_cast<char*>(""), nullptr};

DetachedPlatform* platformInstance() {
    // Pairs with the release store in setPlatformInstance: whoever gets the pointer also sees the
    // object as it was when it was set.
    return gPlatform.load(std::memory_order_acquire);
}
namespace {
// Held while an instance is set and during a whole post, so setPlatformInstance cannot return
// while a post still uses the former instance. A pointer from platformInstance has no such cover.
std::mutex gInstanceMutex;
} // namespace

void setPlatformInstance(DetachedPlatform* platform) {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gPlatform.store(platform, std::memory_order_release);
}

bool postToPlatformInstance(uint16_t window, uint32_t kind) {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    DetachedPlatform* p = gPlatform.load(std::memory_order_acquire);
    if (!p) return false;
    // The event queue has one producer, the window thread: the event is
    // pushed there, by a call that runs only while its loop does.
    WindowMessage m;
    // getMainWindow locks the platform's own mutex while gInstanceMutex is held. Code holding the
    // platform's mutex must therefore not call in here, or the two locks could be taken in
    // opposite orders.
    m.target = p->getMainWindow();
    m.call = [p, window, kind] { postSimpleEvent(p->eventQueue(), window, kind); };
    return p->layer()->postMessage(std::move(m));
}

uint32_t windowFlagsFromRequestFlags(uint32_t requestFlags) {
    uint32_t flags = 0;
    for (const FlagRow& row : kRequestFlagRows)
        if (requestFlags & row.request) flags |= row.window;
    return flags;
}

DetachedPlatform::DetachedPlatform(WindowLayerI* layer) : layer_(layer) {
    resetPool();
}

DetachedPlatform::~DetachedPlatform() {
    disabledWindows_.clear();
    for (int i = 0; i < kMaxWindows; ++i) resetSlot(static_cast<uint16_t>(i));
    // Waits until the UI thread's entry has returned, and nothing here asks it to; the quit event
    // comes from runMessageLoop or from the destruction of the main window.
    if (uiThread_.isJoinable()) uiThread_.join();
    // The queues free what they still hold (release notices, then events).
}

void DetachedPlatform::setUIThreadEntry(UIThreadEntry entry, void* user) {
    // To be set before start: the UI thread reads both fields without a lock as it begins.
    entry_ = entry;
    entryUser_ = user;
}

void DetachedPlatform::resetPool() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The first used_ entries of dense_ are the taken indices and the rest are the free ones.
    // position_ gives a taken index its place in dense_ and is kNoWindow for a free one; takeIndex
    // and freeIndex keep both in step.
    used_ = 0;
    for (int i = 0; i < kMaxWindows; ++i) {
        dense_[i] = static_cast<uint16_t>(i);
        position_[i] = kNoWindow;
    }
}

uint16_t DetachedPlatform::takeIndex() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // With capacity_ indices taken, callers get kNoWindow and have to check for it.
    if (used_ >= capacity_) return kNoWindow;
    uint16_t index = dense_[used_];
    position_[index] = used_;
    ++used_;
    return index;
}

void DetachedPlatform::freeIndex(uint16_t index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An index that is out of range or already free is ignored, so freeing twice does not upset
    // the count.
    if (index >= kMaxWindows || position_[index] == kNoWindow) return;
    --used_;
    uint16_t pos = position_[index];
    // The last taken index fills the gap. With 0, 1, 2 taken, freeing 0 moves 2 to the front and
    // puts 0 just behind the taken ones, so dense_ begins 2, 1, 0 and the next takeIndex returns
    // 0.
    uint16_t moved = dense_[used_];
    dense_[pos] = moved;
    position_[moved] = pos;
    dense_[used_] = index;
    // Has to come after the move: when the freed index is itself the last one, moved equals index
    // and the line above has just given it a position again.
    position_[index] = kNoWindow;
}

int32_t DetachedPlatform::usedIndices() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return used_;
}

void DetachedPlatform::resetSlot(uint16_t index) {
    WindowSlot& s = slots_[index];
    NativeWindow window = s.window;
    // The count of outstanding notices and the wish to free belong to the index, not to the
    // window, so they outlive the reset. Losing them would leave the index taken for good or free
    // it too early.
    uint8_t pending = s.releasePending, freeOnRelease = s.freeOnRelease;
    s = WindowSlot{};
    s.releasePending = pending;
    s.freeOnRelease = freeOnRelease;
    // The native window goes after the slot is cleared, so by now findWindowByHandle no longer
    // finds it. The index itself stays taken; freeing it is the caller's part.
    if (window && layer_) layer_->destroyWindow(window);
}

bool DetachedPlatform::slotHasWindow(uint16_t index) const {
    return index < kMaxWindows && slots_[index].window;
}

bool DetachedPlatform::slotAlive(uint16_t index) {
    // Asks the layer as well, since a slot can still hold the handle of a window that no longer
    // exists.
    return slotHasWindow(index) && layer_->isWindow(slots_[index].window);
}

NativeWindow DetachedPlatform::getMainWindow() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return mainWindow_;
}

uint16_t DetachedPlatform::findWindowByHandle(NativeWindow window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Refused before the search, because a taken slot whose window is not yet made holds 0 too and
    // would match.
    if (!window) return kNoWindow;
    for (uint16_t i = 0; i < used_; ++i)
        if (slots_[dense_[i]].window == window) return dense_[i];
    return kNoWindow;
}

int32_t DetachedPlatform::getWindowState(uint16_t index) {
    if (!slotHasWindow(index)) return 0;
    // Fullscreen wins over the mode the layer reports. The answer 0 also covers an empty slot, a
    // failed query and other modes, so it does not prove that a window exists.
    if (slots_[index].fullscreen) return 3;
    NativeWindowInfo info;
    if (!layer_->queryWindow(slots_[index].window, info)) return 0;
    return info.mode == 1 || info.mode == 2 ? info.mode : 0;
}

// --- Queues -------------------------------------------------------------

detached::Event* DetachedPlatform::takeEvent(uint16_t windowFilter, int64_t timeoutMs) {
    if (windowFilter != kNoWindow) {
        // A filtered take does not wait when the queue is empty or its head belongs to another
        // window; that event stays in place. Peeking and taking are two steps, so this relies on a
        // single thread taking events.
        detached::Event* next = events_.peek();
        if (!next || next->window != windowFilter) return nullptr;
    }
    return events_.take(timeoutMs);
}

ReleaseNotice* DetachedPlatform::takeReleaseNotice(int64_t timeoutMs) {
    return releases_.take(timeoutMs);
}

void DetachedPlatform::postReleaseNotice(uint16_t index, void* userData) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The notice belongs to whoever takes it from the queue. The index passes through int16_t and
    // is cast back to uint16_t by the readers, which restores it unchanged.
    releases_.pushEvent(new ReleaseNotice{static_cast<int16_t>(index), userData});
}

void DetachedPlatform::pushLocked(detached::Event* event) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    events_.pushEvent(event);
}

void DetachedPlatform::clearWindowUserData(uint16_t index, void* userData) {
    if (index >= kMaxWindows) return;
    // Cleared only while it is still the same pointer, so a late notice leaves other user data in
    // the slot alone.
    if (slots_[index].userData == userData) slots_[index].userData = nullptr;
}

void DetachedPlatform::waitForRelease(uint16_t index, void* userData) {
    // Without an index or user data there is nothing to wait for, and the call just drains the
    // notices that are already there.
    bool awaiting = index != kNoWindow && userData != nullptr;
    for (;;) {
        // The timeout is -1 until the wanted notice has come and 0 from then on, which collects
        // the rest without waiting. Notices of other windows met on the way are counted as well,
        // so none is lost.
        ReleaseNotice* notice = takeReleaseNotice(awaiting ? -1 : 0);
        if (!notice) return;
        uint16_t noticeIndex = static_cast<uint16_t>(notice->windowIndex);
        clearWindowUserData(noticeIndex, notice->userData);
        noticeTaken(*notice);
        if (awaiting && noticeIndex == index && notice->userData == userData) awaiting = false;
        delete notice;
    }
}

bool DetachedPlatform::releasePending() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const WindowSlot& s : slots_)
        if (s.releasePending > 0) return true;
    return false;
}

void DetachedPlatform::awaitReleases() {
    // Without a running UI thread nobody would send the notices, so the wait is skipped.
    while (uiThread_.isJoinable() && releasePending()) {
        ReleaseNotice* notice = takeReleaseNotice(-1);
        if (!notice) return;
        clearWindowUserData(static_cast<uint16_t>(notice->windowIndex), notice->userData);
        noticeTaken(*notice);
        delete notice;
    }
}

void DetachedPlatform::noticeTaken(const ReleaseNotice& notice) {
    uint16_t index = static_cast<uint16_t>(notice.windowIndex);
    if (index >= kMaxWindows) return;
    WindowSlot& s = slots_[index];
    // The index is freed by the last outstanding notice, and only if the slot was reset before it
    // came. If the notice comes first, the count is already 0 when the handler resets the slot and
    // the handler frees the index itself. Either way it is freed once.
    if (s.releasePending > 0 && --s.releasePending == 0 && s.freeOnRelease) {
        s.freeOnRelease = 0;
        freeIndex(index);
    }
}

// Posts the destroy event of a window and waits for its release (when the
// window has user data); the index is freed once its notice came back and
// the slot is reset, so a later create never gets an index whose destroy
// event the UI thread has not yet handled.
void DetachedPlatform::postDestroyAndRelease(uint16_t index, void* userData) {
    // Counted before the wait below, since noticeTaken does nothing for a slot whose count is 0.
    ++slots_[index].releasePending;
    postWindowDestroyEvent(events_, index);
    // A window without user data is not waited for; its notice is collected later, when dispatch
    // drains the queue.
    waitForRelease(index, userData);
}

// --- Start and loop -----------------------------------------------------

int32_t DetachedPlatform::uiThreadMain(jx::Thread*, void* user) {
    jx::startupMark("UI thread started");
    // The renderer's texture storage is filled here.
    jx::adviseHugePagesForThreadHeap();
    auto* self = static_cast<DetachedPlatform*>(user);
    int argc = self->argc_;
    char** argv = self->argv_;
    // A copy, so the application works on its own options.
    detached::StartOptions options = self->options_;
    if (self->entry_) return self->entry_(self, argc, argv, options, self->entryUser_);
    return runUIThreadApp(argc, argv, options);
}

NativeWindow DetachedPlatform::start(NativeWindow host, int argc, char** argv, int32_t width, int32_t height,
                                     void* userData) {
    // With the pool fresh, the main window gets index 0.
    resetPool();
    uint16_t index = takeIndex();
    started_ = true;
    if (width == kUseDefault) width = kDefaultPosition;
    if (height == kUseDefault) height = kDefaultPosition;
    createWindow(index, host, kDefaultPosition, kDefaultPosition, width, height, 96, host ? 0x100 : 2,
                 userData);
    if (host) slots_[index].hostedChild = 1;
    setKeyCapture(index, false);
    WindowSlot& s = slots_[index];
    if (!s.window) {
        // Nothing else has been started at this point: the index goes back and no UI thread runs.
        freeIndex(index);
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Set before the UI thread starts, because requests made without a main window are
        // refused.
        mainWindow_ = s.window;
    }
    if (argc >= 1 && argv) {
        // Only the pointer is kept, so the caller's argument vector has to stay valid while the UI
        // thread uses it.
        argc_ = argc;
        argv_ = argv;
    } else {
        argc_ = 1;
        argv_ = emptyArgv_;
    }
    // The options must be complete before the thread starts, since uiThreadMain copies them
    // without a lock. They hold the size the window really got, not the one asked for.
    options_.logicalWidth = options_.framebufferWidth = s.clientWidth;
    options_.logicalHeight = options_.framebufferHeight = s.clientHeight;
    options_.dpi = static_cast<uint32_t>(s.dpi);
    options_.userData = userData;
    options_.nativeHandle = s.window;
    uiThread_.start(&DetachedPlatform::uiThreadMain, this, "UI thread");

    postCreated(index);
    layer_->showState(s.window, 1);
    return s.window;
}

NativeWindow DetachedPlatform::addChildWindow(NativeWindow parent, int32_t width, int32_t height,
                                              void* userData) {
    uint16_t index = takeIndex();
    if (index == kNoWindow) return 0;
    createWindow(index, parent, kDefaultPosition, kDefaultPosition, width, height, 96, parent ? 0x100 : 2,
                 userData);
    WindowSlot& s = slots_[index];
    // Marks the window as one that can take over as main window in destroyChildWindow and whose
    // visibility can be polled.
    s.hostedChild = parent ? 1 : 0;
    setKeyCapture(index, false);
    if (!s.window) {
        // The index goes back: a window that could not be made costs none.
        resetSlot(index);
        freeIndex(index);
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The first child, or one added after the main window died, becomes the window that
        // requests are posted to.
        if (!mainWindow_ || !layer_->isWindow(mainWindow_)) mainWindow_ = s.window;
    }
    postCreated(index);
    layer_->showState(s.window, 1);
    return s.window;
}

void DetachedPlatform::destroyChildWindow(NativeWindow window) {
    uint16_t index = findWindowByHandle(window);
    if (index == kNoWindow) return;
    if (window == lockedWindow_) lockedWindow_ = 0;
    // Requests still go through this window while the UI thread releases
    // its context: the destroy requests of the context's other windows (its
    // menus and popups) are posted then and handled after this returns.
    // Without a window to post to they would be dropped, and those windows
    // would outlive the editor that opened them.
    postDestroyAndRelease(index, slots_[index].userData);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Now that the release is through, another hosted child takes over as the target for
        // requests. If there is none, requests are refused until addChildWindow sets a new main
        // window.
        if (mainWindow_ == window) {
            mainWindow_ = 0;
            for (int i = 0; i < kMaxWindows; ++i) {
                const WindowSlot& s = slots_[i];
                if (i != index && s.window && s.hostedChild && position_[i] != kNoWindow) {
                    mainWindow_ = s.window;
                    break;
                }
            }
        }
    }
    // The surface must be let go before resetSlot destroys the native window under it.
    layer_->awaitSurfaceRelease(window);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    resetSlot(index);
    // A count of 0 means the notice is already in and the index can go back now; otherwise
    // noticeTaken frees it when the last notice arrives. The lock spans the reset and this choice.
    if (slots_[index].releasePending == 0)
        freeIndex(index);
    else
        slots_[index].freeOnRelease = 1;
}

void DetachedPlatform::resizeChildWindow(NativeWindow window, int32_t width, int32_t height) {
    uint16_t index = findWindowByHandle(window);
    if (index == kNoWindow || !slots_[index].window) return;
    WindowSlot& s = slots_[index];
    s.clientWidth = width;
    s.clientHeight = height;
    // Compared with the size the window has, not the size last asked for:
    // a host may size its embedded window itself, or hold the request back
    // and decide (an X window that redirects its children's configure
    // requests).
    if (layer_->hasClientSize(window, width, height)) return;
    layer_->setClientSize(window, width, height);
}

// The create event of a slot's new window, with its record.
void DetachedPlatform::postCreated(uint16_t index) {
    const WindowSlot& s = slots_[index];
    detached::WindowStateRecord state;
    state.windowIndex = index;
    state.logicalWidth = state.framebufferWidth = s.clientWidth;
    state.logicalHeight = state.framebufferHeight = s.clientHeight;
    state.x = s.x;
    state.y = s.y;
    state.dpi = s.dpi;
    // Reported as visible ahead of time: callers post this event before they show the window.
    state.visible = 1;
    state.nativeHandle = s.window;
    state.userData = s.userData;
    postWindowCreateEvent(events_, index, state, s.frameWord, s.frameKind);
}

int32_t DetachedPlatform::runMessageLoop() {
    WindowMessage message;
    // Ends when handleDestroy has removed the main window or when the layer has no more messages
    // to give.
    while (!quitRequested_) {
        if (!layer_->getMessage(message)) break;
        dispatch(message);
    }
    postQuitEvent(events_);
    // The UI thread has to be finished before the slots are reset, since it may use the windows
    // until then.
    if (uiThread_.isJoinable()) uiThread_.join();
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        mainWindow_ = 0;
    }
    for (int i = 0; i < kMaxWindows; ++i) resetSlot(static_cast<uint16_t>(i));
    return uiThread_.result();
}

bool DetachedPlatform::createWindow(uint16_t index, NativeWindow parent, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t dpi, uint32_t requestFlags, void* userData) {
    // Fills the slot but neither posts the create event nor shows the window; callers do that with
    // postCreated and showState. On failure the slot is left as it was.
    if (index >= kMaxWindows) return false;
    NativeWindowParams params;
    params.index = index;
    params.x = x == kUseDefault ? kDefaultPosition : x;
    params.y = y == kUseDefault ? kDefaultPosition : y;
    params.width = width == kUseDefault ? kDefaultPosition : width;
    params.height = height == kUseDefault ? kDefaultPosition : height;
    params.dpi = dpi > 0 ? dpi : 96;
    params.windowFlags = windowFlagsFromRequestFlags(requestFlags);
    params.parent = parent;
    NativeWindow window = layer_->createWindow(params);
    WindowSlot& s = slots_[index];
    if (!window) return false;
    NativeWindowInfo info;
    layer_->queryWindow(window, info);
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Written under the lock because the UI thread also reads the handle, in
        // requestDestroyWindow.
        s.window = window;
    }
    // The slot records what the layer reports, which may differ from the size and place asked for.
    s.clientWidth = s.lastWidth = info.clientWidth;
    s.clientHeight = s.lastHeight = info.clientHeight;
    s.x = s.lastX = info.x;
    s.y = s.lastY = info.y;
    s.dpi = info.dpi;
    s.frameWord = info.frameWord;
    s.frameKind = info.frameKind;
    s.userData = userData;
    s.requestFlags = requestFlags;
    return true;
}

// --- Requests (UI thread) -----------------------------------------------

bool DetachedPlatform::post(uint32_t code, uint16_t index, intptr_t lParam) {
    NativeWindow main = getMainWindow();
    if (!main) return false;
    WindowMessage m;
    // Requests for every window are posted to the main window; the index in wParam tells which one
    // is meant.
    m.target = main;
    m.code = code;
    m.wParam = index;
    m.lParam = lParam;
    return layer_->postMessage(std::move(m));
}

bool DetachedPlatform::postRecord(uint32_t code, uint16_t index, WindowRequest* request) {
    if (!post(code, index, reinterpret_cast<intptr_t>(request))) {
        // Once posted, the record belongs to the window thread, which deletes it after serving. If
        // the post fails it is deleted here, so callers must not touch it after this call in
        // either case.
        delete request;
        return false;
    }
    return true;
}

uint16_t DetachedPlatform::requestCreateWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                               int32_t dpi, int16_t ownerIndex, void* userData,
                                               uint32_t requestFlags, const char* text) {
    if (!getMainWindow()) return kNoWindow;
    // The index is reserved here and returned before the window exists. The outcome follows as an
    // event: a create event, or a destroy event if the window could not be made.
    uint16_t index = takeIndex();
    if (index == kNoWindow) return kNoWindow;
    auto* r = new WindowRequest;
    r->x = x;
    r->y = y;
    r->width = width;
    r->height = height;
    r->dpi = dpi;
    r->ownerIndex = ownerIndex;
    r->userData = userData;
    r->requestFlags = requestFlags;
    if (text) r->text = text;
    if (!postRecord(kRequestCreateWindow, index, r)) {
        freeIndex(index);
        return kNoWindow;
    }
    return index;
}

void DetachedPlatform::requestDestroyWindow(uint16_t index) {
    if (index >= kMaxWindows) return;
    NativeWindow main = getMainWindow();
    if (!main) return;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Keeps this window from being picked as the next main window while its destruction is
        // under way.
        slots_[index].destroying = 1;
        // Another window takes over before the request is posted, so destroying the old main
        // window does not end the loop. With windows 0 (main), 1 and 2, and 1 already being
        // destroyed, closing 0 makes 2 the main window. If no window qualifies, 0 stays main and
        // handleDestroy then quits.
        if (slots_[index].window == main && used_ > 1) {
            for (int i = 0; i < kMaxWindows; ++i) {
                const WindowSlot& s = slots_[i];
                if (position_[i] != kNoWindow && s.window && s.window != main && !s.destroying) {
                    mainWindow_ = s.window;
                    break;
                }
            }
        }
    }
    // The index stays taken until the window thread has the release notice
    // (handleDestroy): a create that followed at once would otherwise take
    // this index, and the old window's destroy event would then wipe the new
    // window's record on the UI side.
    post(kRequestDestroyWindow, index, 0);
}

void DetachedPlatform::requestSetTitle(uint16_t index, const char* text) {
    if (!getMainWindow()) return;
    auto* r = new WindowRequest;
    // The text is copied into the record, because the window thread reads it after this call has
    // returned. A null text gives an empty title.
    if (text) r->text = text;
    postRecord(kRequestSetTitle, index, r);
}

void DetachedPlatform::requestSetPosition(uint16_t index, int32_t x, int32_t y) {
    if (!getMainWindow()) return;
    auto* r = new WindowRequest;
    r->x = x;
    r->y = y;
    postRecord(kRequestSetPosition, index, r);
}

void DetachedPlatform::requestSetSize(uint16_t index, int32_t width, int32_t height) {
    // The sides travel as unsigned 16-bit halves: 1280 by 720 becomes 0x02D00500. Unlike
    // packSigned values they are read back without a sign, so up to 65535 a side survives.
    post(kRequestSetSize, index,
         static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) |
                               ((static_cast<uint32_t>(height) & 0xFFFF) << 16)));
}

void DetachedPlatform::requestToggleFullscreen(uint16_t index) {
    post(kRequestToggleFullscreen, index, 0);
}
void DetachedPlatform::requestMouseLock(uint16_t index, bool on) {
    post(kRequestMouseLock, index, on ? 1 : 0);
}
void DetachedPlatform::requestMouseRestorePosition(uint16_t index, int32_t x, int32_t y) {
    // The window thread just stores the position for the end of the lock, so this has to be posted
    // before the request that unlocks.
    post(kRequestMouseRestorePosition, index, packSigned(x, y));
}

void DetachedPlatform::requestCursorKind(uint16_t index, int32_t kind, bool visible) {
    // The first message only stores the kind; the second one applies it together with the
    // visibility. Their order therefore matters, and the second is left out if the first could not
    // be posted.
    if (post(kRequestCursorKind, index, kind)) post(kRequestCursorVisible, index, visible ? 1 : 0);
}

void DetachedPlatform::requestCustomCursor(uint16_t index, uint64_t handle, bool visible) {
    if (post(kRequestCustomCursor, index, static_cast<intptr_t>(handle)))
        post(kRequestCursorVisible, index, visible ? 1 : 0);
}

bool DetachedPlatform::requestFileDialog(uint16_t index, const FileDialogOptions& options,
                                         int32_t requestId) {
    if (!getMainWindow()) return false;
    auto* r = new WindowRequest;
    r->fileDialog = options;
    // Comes back in the FileDialogEvent, so the application can match the answer to its request.
    r->fileDialogId = requestId;
    postRecord(kRequestFileDialog, index, r);
    return true;
}

void DetachedPlatform::requestOpacity(uint16_t index, float alpha) {
    float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // A NaN fails both comparisons above and would reach the conversion to an integer, which is
    // undefined for it; it becomes 0 instead. The conversion cuts fractions: 0.5 gives 127.
    if (!(alpha == alpha)) a = 0.0f;
    post(kRequestOpacity, index, static_cast<intptr_t>(a * 255.0f));
}

void DetachedPlatform::requestTopmost(uint16_t index, bool on) {
    post(kRequestTopmost, index, on ? 1 : 0);
}
void DetachedPlatform::requestRaiseWindow(uint16_t index) {
    post(kRequestRaiseWindow, index, 0);
}

void DetachedPlatform::requestDrag(const std::vector<std::string>& paths) {
    if (!getMainWindow()) return;
    auto* r = new WindowRequest;
    r->paths = paths;
    // The index 0 is a filler: startDrag finds the window by who holds the pointer capture.
    postRecord(kRequestDrag, 0, r);
}

// The offsets travel in lParam; the minimum size, 24 bits a side, above
// the window index in wParam.
void DetachedPlatform::requestBeginResize(uint16_t index, int32_t dx, int32_t dy, int32_t minWidth,
                                          int32_t minHeight) {
    NativeWindow main = getMainWindow();
    if (!main) return;
    // Clamping keeps a side from running into the bits of its neighbour. Index 3 with a minimum of
    // 640 by 480 gives 0x0001E00002800003, and dispatch still finds the index in the low 16 bits.
    const auto side = [](int32_t v) { return uint64_t(std::clamp(v, 0, 0xFFFFFF)); };
    WindowMessage m;
    m.target = main;
    m.code = kRequestBeginResize;
    m.wParam = uintptr_t(index | side(minWidth) << 16 | side(minHeight) << 40);
    m.lParam = packSigned(dx, dy);
    layer_->postMessage(std::move(m));
}
void DetachedPlatform::requestBeginMove(uint16_t index, int32_t dx, int32_t dy) {
    post(kRequestBeginMove, index, packSigned(dx, dy));
}
void DetachedPlatform::requestUpdate() {
    // Makes a round trip: the window thread answers with an update event in the event queue.
    post(kRequestUpdate, 0, 0);
}
void DetachedPlatform::requestShowState(uint16_t index, int32_t state) {
    post(kRequestShowState, index, state);
}

void DetachedPlatform::requestSetLimits(uint16_t index, int32_t minW, int32_t minH, int32_t maxW,
                                        int32_t maxH, bool clickThrough, bool activatable,
                                        int16_t ownerIndex) {
    if (!getMainWindow()) return;
    auto* r = new WindowRequest;
    r->minWidth = minW;
    r->minHeight = minH;
    r->maxWidth = maxW;
    r->maxHeight = maxH;
    r->clickThrough = clickThrough;
    r->activatable = activatable;
    r->limitsOwnerIndex = ownerIndex;
    postRecord(kRequestSetLimits, index, r);
}

void DetachedPlatform::requestSetMessageHook(uint16_t index, void* data, SizingHook hook) {
    if (!getMainWindow()) return;
    auto* r = new WindowRequest;
    r->hook = hook;
    r->hookData = data;
    postRecord(kRequestSetMessageHook, index, r);
}

void DetachedPlatform::requestModal(uint16_t index, bool on) {
    post(kRequestModal, index, on ? 1 : 0);
}

bool DetachedPlatform::requestMessageBox(uint16_t index, const MessageBoxRequest& request) {
    if (!getMainWindow()) return false;
    auto* r = new WindowRequest;
    r->messageBox = request;
    // False means that no answer will come. Otherwise the closing event carries the request's
    // ticket.
    return postRecord(kRequestMessageBox, index, r);
}

void DetachedPlatform::requestVisibilityPolling(uint16_t index, bool on) {
    post(kRequestVisibilityPolling, index, on ? 1 : 0);
}
void DetachedPlatform::requestFrameOption(uint16_t index, bool on) {
    post(kRequestFrameOption, index, on ? 1 : 0);
}

// --- Handlers (window thread) -------------------------------------------

void DetachedPlatform::setWindowVisible(uint16_t index, bool visible) {
    if (index >= kMaxWindows) return;
    WindowSlot& s = slots_[index];
    // Only a change makes an event, so the repeated calls from polling stay quiet.
    if (s.visible == (visible ? 1 : 0)) return;
    s.visible = visible ? 1 : 0;
    auto* e = new detached::VisibilityEvent(index);
    e->visible = s.visible;
    events_.pushEvent(e);
    anyWindowHidden_ = false;
    // Counted anew over all slots, since one window becoming visible does not tell whether another
    // is still hidden. Slots without a window do not count.
    for (const WindowSlot& other : slots_) anyWindowHidden_ |= other.window && !other.visible;
}

void DetachedPlatform::handleCreate(uint16_t index, WindowRequest* r) {
    NativeWindow parent = 0;
    // An owner index out of range, or one whose slot is empty, leaves the window without a parent.
    if (r->ownerIndex >= 0 && r->ownerIndex < kMaxWindows) parent = slots_[r->ownerIndex].window;
    // Copied because the record is deleted before the flags are tested below.
    uint32_t flags = r->requestFlags;
    bool created =
        createWindow(index, parent, r->x, r->y, r->width, r->height, r->dpi, r->requestFlags, r->userData);
    if (created && !r->text.empty()) layer_->setTitle(slots_[index].window, r->text);
    delete r;
    if (!created) {
        // No window: the UI learns it from a destroy event and the index
        // comes back once the release notice is in.
        postDestroyAndRelease(index, nullptr);
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        resetSlot(index);
        if (slots_[index].releasePending == 0)
            freeIndex(index);
        else
            slots_[index].freeOnRelease = 1;
        return;
    }
    const WindowSlot& s = slots_[index];
    // Posted before the modal loop, which does not return while the window exists; the UI thread
    // would otherwise learn of the window too late.
    postCreated(index);
    // 0x80 is the modal request bit. Without a parent such a window is shown like an ordinary one.
    if (parent && (flags & 0x80))
        runModalLoop(index, parent);
    else
        layer_->showState(s.window, 1);
}

void DetachedPlatform::handleDestroy(uint16_t index) {
    postDestroyAndRelease(index, slots_[index].userData);
    if (slots_[index].window) layer_->awaitSurfaceRelease(slots_[index].window);
    // These answers are gathered while the window still exists; after resetSlot the layer could no
    // longer be asked for its owner.
    NativeWindow main = getMainWindow();
    NativeWindow window = slots_[index].window;
    NativeWindow active = layer_->activeWindow();
    NativeWindow owner = window ? layer_->owner(window) : 0;
    bool ownerLive = owner && layer_->isWindow(owner);
    // The pointer capture is handed to the owner instead of being lost with the window.
    if (window && layer_->captureWindow() == window && ownerLive) {
        layer_->releaseCapture();
        layer_->setCapture(owner);
    }
    if (window == lockedWindow_) lockedWindow_ = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        resetSlot(index);
        if (slots_[index].releasePending == 0)
            freeIndex(index);
        else
            slots_[index].freeOnRelease = 1;
    }
    // Activation follows the destruction, and only when the closed window was the active one, so
    // that closing a background window does not steal the focus.
    if (window && active == window && ownerLive) layer_->activate(owner);
    // True only if requestDestroyWindow found no other window to take over as main, so the
    // application ends with its last window.
    if (window && window == main) {
        quitRequested_ = true;
        postQuitEvent(events_);
    }
}

void DetachedPlatform::handleMouseLock(uint16_t index, bool on) {
    if (!slotHasWindow(index)) return;
    NativeWindow target = on ? slots_[index].window : 0;
    // Covers a repeated lock of the same window and an unlock while nothing is locked, where both
    // sides are 0.
    if (target == lockedWindow_) return;
    NativeWindow previous = lockedWindow_;
    lockedWindow_ = target;
    if (on) {
        // A lock that moves from one window to another ends relative mode in the first, without
        // putting the pointer back.
        if (previous) layer_->setRelativeMode(previous, false);
        int32_t px = 0, py = 0;
        // The position is read before relative mode moves the pointer, so that unlocking can
        // return to it.
        layer_->pointerPosition(target, px, py);
        savedX_ = px;
        savedY_ = py;
        layer_->setCursor(target, cursorKind_, customCursor_, false);
        // The pointer goes to the centre and moves are reported as a
        // position that goes on from where it was: the lock shows as no jump.
        layer_->setRelativeMode(target, true);
    } else {
        NativeWindow w = slots_[index].window ? slots_[index].window : previous;
        layer_->setRelativeMode(w, false);
        // A lock that ends in a window out of sight leaves the pointer
        // where the user moved it since.
        if (slots_[index].visible)
            layer_->warpPointer(w, restorePending_ ? restoreX_ : savedX_,
                                restorePending_ ? restoreY_ : savedY_);
        // A requested restore position serves one unlock; the next one uses the saved position
        // unless a new request comes.
        restorePending_ = false;
        // Applies cursor requests that arrived during the lock, which were merely stored.
        layer_->setCursor(w, cursorKind_, customCursor_, cursorWanted_);
    }
}

void DetachedPlatform::setModalWindow(uint16_t index, bool on) {
    if (!slotHasWindow(index)) return;
    NativeWindow window = slots_[index].window;
    if (on) {
        if (modalWindow_ == window) return;
        modalWindow_ = window;
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (uint16_t i = 0; i < used_; ++i) {
            NativeWindow w = slots_[dense_[i]].window;
            // Windows that are already disabled are not recorded, so ending the modal state does
            // not enable them by mistake.
            if (dense_[i] != index && w && layer_->isWindow(w) && layer_->isEnabled(w)) {
                layer_->setEnabled(w, false);
                disabledWindows_.push_back(w);
            }
        }
    } else if (modalWindow_ == window) {
        // Reached only for the window that is currently modal. A recorded window may have been
        // destroyed since, hence the check.
        for (NativeWindow w : disabledWindows_)
            if (layer_->isWindow(w)) layer_->setEnabled(w, true);
        disabledWindows_.clear();
        modalWindow_ = 0;
    }
}

void DetachedPlatform::runModalLoop(uint16_t index, NativeWindow owner) {
    NativeWindow window = slots_[index].window;
    layer_->setOwner(window, owner);
    struct Disabled {
        NativeWindow window;
        bool wasEnabled;
    };
    // Kept per call, so nested modal loops each restore their own windows. An inner loop finds the
    // outer one's windows disabled and leaves them that way.
    std::vector<Disabled> recorded;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (uint16_t i = 0; i < used_; ++i) {
            NativeWindow w = slots_[dense_[i]].window;
            if (dense_[i] == index || !w || !layer_->isWindow(w)) continue;
            bool enabled = layer_->isEnabled(w);
            if (enabled) layer_->setEnabled(w, false);
            recorded.push_back({w, enabled});
        }
    }
    layer_->showState(window, 1);
    layer_->activate(window);
    auto reenable = [&] {
        for (const Disabled& d : recorded)
            if (d.wasEnabled && layer_->isWindow(d.window)) layer_->setEnabled(d.window, true);
        recorded.clear();
    };
    bool quit = false;
    WindowMessage message;
    // A loop of its own inside handleCreate: every message is still served, including those of
    // other windows, until this window is gone.
    while (layer_->isWindow(window)) {
        if (!layer_->getMessage(message)) {
            quit = true;
            break;
        }
        // The others are enabled again before the destroy request is served, because handleDestroy
        // activates the owner, which should be enabled by then. The list is empty after that, so
        // the call below the loop does nothing more.
        if (message.code == kRequestDestroyWindow && !message.call && message.wParam == index) reenable();
        dispatch(message);
    }
    reenable();
    // This loop has used up the quit, so it is posted again for the loop outside.
    if (quit) layer_->postQuit(layer_->quitCode());
}

namespace {

// Requests whose lParam is a WindowRequest; the dispatch deletes it after
// serving (creation keeps it).
bool carriesRecord(uint32_t code) {
    return code == kRequestCreateWindow || code == kRequestSetTitle || code == kRequestSetPosition ||
           code == kRequestFileDialog || code == kRequestDrag || code == kRequestSetLimits ||
           code == kRequestSetMessageHook || code == kRequestMessageBox;
}

// Requests served whatever their window index.
bool servesAnyWindow(uint32_t code) {
    return code == kRequestDrag || code == kRequestUpdate || code == kRequestMessageBox;
}

constexpr uint32_t kVisibilityTimer = 0x7456;

} // namespace

void DetachedPlatform::dispatch(const WindowMessage& m) {
    // Messages with a call carry neither code nor index and are finished here.
    if (m.call) {
        m.call();
        return;
    }
    // Notices that came back since the last message free their indices.
    waitForRelease(kNoWindow, nullptr);
    // Has to come before the index is read: wParam holds the timer's id here, not a window.
    if (m.code == kTimerMessage) {
        pollVisibility(m);
        return;
    }
    const uint16_t index = static_cast<uint16_t>(m.wParam & 0xFFFF);
    const bool hasRecord = carriesRecord(m.code);
    auto* record = hasRecord ? reinterpret_cast<WindowRequest*>(m.lParam) : nullptr;
    if (index >= kMaxWindows && !servesAnyWindow(m.code)) {
        // A refused request still owns its record, which nobody else would delete. For requests
        // without one the pointer is null and delete does nothing.
        delete record;
        return;
    }
    if (m.code == kRequestCreateWindow) {
        // handleCreate deletes the record itself, before it may enter a modal loop.
        handleCreate(index, record);
        return;
    }
    if (hasRecord)
        serveRecordRequest(m.code, index, record);
    else
        serveRequest(m, index);
    delete record;
}

void DetachedPlatform::pollVisibility(const WindowMessage& m) {
    uint16_t w = findWindowByHandle(m.target);
    NativeWindowInfo info;
    // The polling flag is tested as well, so a timer message still queued when polling ended has
    // no effect.
    if (m.wParam == kVisibilityTimer && w != kNoWindow && slots_[w].visibilityPolling &&
        layer_->queryWindow(m.target, info))
        setWindowVisible(w, info.visible);
}

void DetachedPlatform::serveRecordRequest(uint32_t code, uint16_t index, const WindowRequest* record) {
    switch (code) {
    case kRequestSetTitle:
        if (slotHasWindow(index)) layer_->setTitle(slots_[index].window, record->text);
        break;
    case kRequestSetPosition:
        if (slotHasWindow(index)) layer_->setClientPosition(slots_[index].window, record->x, record->y);
        break;
    case kRequestFileDialog:
        if (slotAlive(index)) answerFileDialog(index, *record);
        break;
    case kRequestDrag:
        startDrag(*record);
        break;
    case kRequestSetLimits:
        if (slotHasWindow(index)) applyLimits(index, *record);
        break;
    case kRequestSetMessageHook:
        if (slotHasWindow(index)) layer_->setSizingHook(slots_[index].window, record->hook, record->hookData);
        break;
    // Every code in carriesRecord without a case above ends up here, so a new record request needs
    // its own case.
    default: { // kRequestMessageBox
        NativeWindow owner = slotHasWindow(index) ? slots_[index].window : 0;
        // A request without a valid window is answered for window 0.
        auto* e = new detached::MessageBoxClosedEvent(index < kMaxWindows ? index : 0);
        e->ticket = record->messageBox.ticket;
        e->button = layer_->messageBox(owner, record->messageBox);
        events_.pushEvent(e);
        break;
    }
    }
}

void DetachedPlatform::serveRequest(const WindowMessage& m, uint16_t index) {
    switch (m.code) {
    case kRequestDestroyWindow:
        handleDestroy(index);
        break;
    case kRequestSetSize:
        if (slotHasWindow(index))
            layer_->setClientSize(slots_[index].window, static_cast<int32_t>(m.lParam & 0xFFFF),
                                  static_cast<int32_t>((m.lParam >> 16) & 0xFFFF));
        break;
    case kRequestToggleFullscreen:
        if (slotHasWindow(index)) toggleFullscreen(slots_[index]);
        break;
    case kRequestMouseLock:
        handleMouseLock(index, m.lParam != 0);
        break;
    case kRequestMouseRestorePosition:
        // Stored until handleMouseLock ends the lock.
        restoreX_ = lowSigned(m.lParam);
        restoreY_ = highSigned(m.lParam);
        restorePending_ = true;
        break;
    case kRequestCursorKind:
        cursorKind_ = static_cast<int32_t>(m.lParam);
        // Choosing a kind drops the custom cursor, which would otherwise still be handed to the
        // layer with it.
        customCursor_ = 0;
        break;
    case kRequestCustomCursor:
        customCursor_ = static_cast<uint64_t>(m.lParam);
        break;
    case kRequestCursorVisible:
        cursorWanted_ = m.lParam != 0;
        // During a lock the cursor stays hidden and the wish is kept for handleMouseLock to apply.
        if (slotHasWindow(index) && !lockedWindow_)
            layer_->setCursor(slots_[index].window, cursorKind_, customCursor_, cursorWanted_);
        break;
    case kRequestOpacity:
        if (slotAlive(index)) {
            uint8_t alpha = static_cast<uint8_t>(m.lParam < 0 ? 0 : (m.lParam > 255 ? 255 : m.lParam));
            layer_->setOpacity(slots_[index].window, alpha);
        }
        break;
    case kRequestTopmost:
        if (slotAlive(index)) layer_->setTopMost(slots_[index].window, m.lParam != 0);
        break;
    case kRequestRaiseWindow:
        if (slotAlive(index)) layer_->raise(slots_[index].window);
        break;
    case kRequestBeginResize:
    case kRequestBeginMove:
        // A running move or resize ends with a new request, whatever its slot.
        layer_->refreshHostedPositions();
        if (slotAlive(index))
            beginPointerDrag(slots_[index].window, m);
        else
            layer_->beginPointerDrag(0, WindowLayerI::kDragNone, 0, 0);
        break;
    case kRequestUpdate:
        postSimpleEvent(events_, 0, detached::kUpdateEvent);
        break;
    case kRequestShowState:
        if (slotHasWindow(index)) showState(index, static_cast<int32_t>(m.lParam));
        break;
    case kRequestModal:
        setModalWindow(index, m.lParam != 0);
        break;
    case kRequestVisibilityPolling:
        if (slotHasWindow(index) && slots_[index].hostedChild) setVisibilityPolling(index, m.lParam != 0);
        break;
    case kRequestFrameOption:
        if (slotAlive(index)) layer_->setFrameOption(slots_[index].window, m.lParam != 0);
        break;
    default:
        break;
    }
}

void DetachedPlatform::toggleFullscreen(WindowSlot& s) {
    if (!s.fullscreen) {
        // The flag follows the layer's answer on the way in, so a refused switch leaves the window
        // counted as not fullscreen and the next toggle tries again. On the way out it is cleared
        // whatever the layer does.
        if (layer_->setFullscreen(s.window, true)) s.fullscreen = true;
    } else {
        s.fullscreen = false;
        layer_->setFullscreen(s.window, false);
    }
}

void DetachedPlatform::answerFileDialog(uint16_t index, const WindowRequest& record) {
    std::vector<std::string> paths;
    int32_t result = layer_->fileDialog(slots_[index].window, record.fileDialog, paths);
    auto* e = new detached::FileDialogEvent(index);
    e->result = result;
    e->dialogKind = record.fileDialog.kind;
    e->requestId = record.fileDialogId;
    e->paths = std::move(paths);
    events_.pushEvent(e);
}

// An outside drag from the window holding the pointer; its press ends there.
// A host may have moved since: hosted positions are read again first.
void DetachedPlatform::startDrag(const WindowRequest& record) {
    layer_->refreshHostedPositions();
    NativeWindow captured = layer_->captureWindow();
    uint16_t w = findWindowByHandle(captured);
    // Without a capture, or with one held by a window that is not in the slots, there is nothing
    // to drag from.
    if (w == kNoWindow || !layer_->isWindow(captured)) return;
    layer_->startDrag(record.paths);
    int32_t px = 0, py = 0;
    // Read after the drag call, so the mouse event below carries the pointer's place from then and
    // not from the press.
    layer_->pointerPosition(captured, px, py);
    float wheelX = 0, wheelY = 0;
    int32_t modifiers = 0;
    layer_->pointerTotals(wheelX, wheelY, modifiers);
    postMouseButtonEvent(events_, w, px, py, wheelX, wheelY, 1, 0, modifiers);
}

void DetachedPlatform::beginPointerDrag(NativeWindow w, const WindowMessage& m) {
    if (layer_->captureWindow() != w) layer_->setCapture(w);
    // Widened to 64 bits so that the shift by 40 is defined whatever the width of wParam. A move
    // request carries just the index, so both minimum sides come out as 0.
    const auto wp = uint64_t(m.wParam);
    layer_->beginPointerDrag(
        w, m.code == kRequestBeginMove ? WindowLayerI::kDragMove : WindowLayerI::kDragResize,
        lowSigned(m.lParam), highSigned(m.lParam), int32_t(wp >> 16 & 0xFFFFFF),
        int32_t(wp >> 40 & 0xFFFFFF));
}

void DetachedPlatform::showState(uint16_t index, int32_t state) {
    // State 2 is passed on as it is only for a window whose state is 0; for one in state 1, 2 or 3
    // it becomes 6. Values outside 0 to 6 are dropped.
    if (state == 2 && getWindowState(index) != 0) state = 6;
    if (state >= 0 && state <= 6) layer_->showState(slots_[index].window, state);
}

void DetachedPlatform::applyLimits(uint16_t index, const WindowRequest& record) {
    NativeWindow w = slots_[index].window;
    // Anything below 1 is passed as 0, so -1 and 0 mean the same to the layer.
    auto lim = [](int32_t v) { return v < 1 ? 0 : v; };
    layer_->setLimits(w, lim(record.minWidth), lim(record.minHeight), lim(record.maxWidth),
                      lim(record.maxHeight));
    layer_->setInputTransparent(w, record.clickThrough != 0);
    layer_->setActivatable(w, record.activatable != 0);
    // A negative index removes the owner. An index out of range, of an empty slot or of the window
    // itself leaves the owner unchanged.
    int16_t o = record.limitsOwnerIndex;
    if (o < 0)
        layer_->setOwner(w, 0);
    else if (o < kMaxWindows && slots_[o].window && slots_[o].window != w)
        layer_->setOwner(w, slots_[o].window);
}

// A hosted child's visibility is polled by a timer while asked for.
void DetachedPlatform::setVisibilityPolling(uint16_t index, bool on) {
    WindowSlot& s = slots_[index];
    if (on) {
        s.visibilityPolling = 1;
        layer_->setTimer(s.window, kVisibilityTimer, 500);
        NativeWindowInfo info;
        // Asked once right away, so the first state does not wait for the timer.
        if (layer_->queryWindow(s.window, info)) setWindowVisible(index, info.visible);
    } else {
        s.visibilityPolling = 0;
        layer_->killTimer(s.window, kVisibilityTimer);
    }
}

} // namespace qv::platform
