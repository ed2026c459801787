/*
 * Keeps windows, timers, cursors and the clipboard as records in memory and notes many operations
 * as text lines, so that a test can drive the layer and read back what it was asked to do. Posted
 * messages and due timers leave through getMessage, and injected calls and user resizes enter by
 * the same queue. Dialogs and message boxes are answered from scripted lists. One mutex guards
 * these records; log and find do not take it and rely on the caller to hold it. The message loop
 * sleeps on cv_, held message boxes on boxCv_.
 */
#include "platform/headless/headless_window_layer.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/cursor_file.h"

namespace qv::platform {

namespace {
// Used by createWindow for a position or size given as -5555, and for a width or height of zero or
// less.
constexpr int32_t kDefaultX = 100, kDefaultY = 100, kDefaultWidth = 800, kDefaultHeight = 600;
}

HeadlessWindowLayer::HeadlessWindowLayer() = default;
HeadlessWindowLayer::~HeadlessWindowLayer() = default;

// Call with mutex_ held. It takes no lock itself, because its callers already own the mutex and
// std::mutex cannot be locked twice by one thread.
void HeadlessWindowLayer::log(std::string line) {
    log_.push_back(std::move(line));
}

// Call with mutex_ held, and use the pointer only while it stays held: destroyWindow can erase the
// record as soon as the lock is gone.
HeadlessWindow* HeadlessWindowLayer::find(NativeWindow window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

// --- Loop ---------------------------------------------------------------

bool HeadlessWindowLayer::postMessage(WindowMessage message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A message for an unknown window is refused. One that carries a call is queued whatever
        // its target, and so is one without a target.
        if (message.target && !message.call && !windows_.count(message.target)) return false;
        queue_.push_back(std::move(message));
    }
    cv_.notify_all();
    return true;
}

bool HeadlessWindowLayer::getMessage(WindowMessage& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Tested before the queue, so messages still waiting when postQuit is called are not
        // handed out.
        if (quit_) return false;
        // Posted messages go before timers: timers are looked at only once the queue is empty.
        if (!queue_.empty()) {
            out = std::move(queue_.front());
            queue_.pop_front();
            return true;
        }
        Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        if (timers_.takeDue(now, out, next)) return true;
        // A next of max means that no timer sets a deadline, so only a notification ends the wait.
        // After either wait the loop tests everything again, which also covers a spurious wakeup.
        if (next == Clock::time_point::max())
            cv_.wait(lock);
        else
            cv_.wait_until(lock, next);
    }
}

void HeadlessWindowLayer::postQuit(int32_t code) {
    {
        // The flag changes under the mutex the waiters use, so a waiter cannot test it, miss the
        // change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        quitCode_ = code;
    }
    cv_.notify_all();
    // Held message boxes sleep on their own condition variable and must be woken separately, or
    // messageBox would not return on quit.
    boxCv_.notify_all();
}

int32_t HeadlessWindowLayer::quitCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return quitCode_;
}

void HeadlessWindowLayer::setTimer(NativeWindow window, uint32_t id, uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.set(window, id, std::chrono::milliseconds(milliseconds));
}

void HeadlessWindowLayer::killTimer(NativeWindow window, uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.kill(window, id);
}

// --- Windows ------------------------------------------------------------

NativeWindow HeadlessWindowLayer::createWindow(const NativeWindowParams& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each forced failure uses up one count and returns 0 before a handle is taken, so
    // failNextCreates(2) makes the next two calls fail and the third succeed.
    if (failCreates_ > 0) {
        --failCreates_;
        log(fmt::format("create-failed {}", p.index));
        return 0;
    }
    HeadlessWindow w;
    w.index = p.index;
    // Each value falls back on its own: x -5555 with y 30 gives 100,30. Other negative positions
    // are kept as given.
    w.x = p.x == -5555 ? kDefaultX : p.x;
    w.y = p.y == -5555 ? kDefaultY : p.y;
    w.width = p.width == -5555 || p.width <= 0 ? kDefaultWidth : p.width;
    w.height = p.height == -5555 || p.height <= 0 ? kDefaultHeight : p.height;
    w.dpi = p.dpi;
    w.flags = p.windowFlags;
    w.parent = p.parent;
    // Handles come from a counter and are not taken back on destroy, so an old handle does not
    // come to name a newer window.
    NativeWindow handle = nextHandle_++;
    windows_[handle] = w;
    log(fmt::format("create {} flags {:#x}", p.index, p.windowFlags));
    return handle;
}

void HeadlessWindowLayer::destroyWindow(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Logged before the erase, since the index is read from the record.
    log(fmt::format("destroy {}", it->second.index));
    windows_.erase(it);
    // The active window, the capture and the timers refer to the window by handle and must be
    // cleared with it, or they would go on naming a window that is gone.
    if (active_ == window) active_ = 0;
    if (capture_ == window) capture_ = 0;
    timers_.killAll(window);
}

bool HeadlessWindowLayer::isWindow(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(window) != nullptr;
}

bool HeadlessWindowLayer::queryWindow(NativeWindow window, NativeWindowInfo& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    if (!w) return false;
    out.clientWidth = w->width;
    out.clientHeight = w->height;
    out.x = w->x;
    out.y = w->y;
    out.dpi = w->dpi;
    out.visible = w->visible;
    // Fullscreen is kept apart from mode and reported as 3 in its place. A window with mode 1
    // reports 3 while fullscreen and 1 again afterwards.
    out.mode = w->fullscreen ? 3 : w->mode;
    out.frameWord = 0;
    out.frameKind = 0;
    return true;
}

// Locks mutex_ and declares w in the enclosing scope, then leaves the whole function if the handle
// is unknown. It therefore fits only functions that return void, once per scope, and the lock
// lasts to the end of that scope. The final return is completed by the semicolon at the place of
// use.
#define WITH_WINDOW(handle)                                                                                  \
    std::lock_guard<std::mutex> lock(mutex_);                                                                \
    HeadlessWindow* w = find(handle);                                                                        \
    if (!w) return

void HeadlessWindowLayer::setTitle(NativeWindow window, const std::string& utf8) {
    WITH_WINDOW(window);
    w->title = utf8;
}

void HeadlessWindowLayer::setClientPosition(NativeWindow window, int32_t x, int32_t y) {
    WITH_WINDOW(window);
    w->x = x;
    w->y = y;
    log(fmt::format("position {} {},{}", w->index, x, y));
}

void HeadlessWindowLayer::setClientSize(NativeWindow window, int32_t width, int32_t height) {
    WITH_WINDOW(window);
    w->width = width;
    w->height = height;
    log(fmt::format("size {} {}x{}", w->index, width, height));
}

// States 1 and 5 also make the window active. State 2 shows it in the mode it had, and state 0
// hides it without changing the mode or the active window. Other values outside 0 to 6 are only
// logged.
void HeadlessWindowLayer::showState(NativeWindow window, int32_t state) {
    WITH_WINDOW(window);
    log(fmt::format("show {} {}", w->index, state));
    switch (state) {
    case 0:
        w->visible = false;
        break;
    case 1:
        w->visible = true;
        w->mode = 0;
        active_ = window;
        break;
    case 2:
        w->visible = true;
        break;
    case 3:
        w->visible = true;
        w->mode = 1;
        break;
    case 4:
        w->visible = true;
        w->mode = 1;
        break;
    case 5:
        w->visible = true;
        w->mode = 2;
        active_ = window;
        break;
    case 6:
        w->visible = true;
        w->mode = 0;
        break;
    default:
        break;
    }
}

bool HeadlessWindowLayer::setFullscreen(NativeWindow window, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    if (!w) return false;
    // mode is left alone, so the state from before fullscreen is still there when it is turned
    // off.
    w->fullscreen = on;
    log(fmt::format("fullscreen {} {}", w->index, on ? 1 : 0));
    return true;
}

void HeadlessWindowLayer::setTopMost(NativeWindow window, bool on) {
    WITH_WINDOW(window);
    w->topMost = on;
}

void HeadlessWindowLayer::raise(NativeWindow window) {
    WITH_WINDOW(window);
    active_ = window;
    log(fmt::format("raise {}", w->index));
}

void HeadlessWindowLayer::setOpacity(NativeWindow window, uint8_t alpha) {
    WITH_WINDOW(window);
    w->opacity = alpha;
}

void HeadlessWindowLayer::setInputTransparent(NativeWindow window, bool on) {
    WITH_WINDOW(window);
    w->inputTransparent = on;
}

void HeadlessWindowLayer::setActivatable(NativeWindow window, bool on) {
    WITH_WINDOW(window);
    w->activatable = on;
}

void HeadlessWindowLayer::setLimits(NativeWindow window, int32_t minW, int32_t minH, int32_t maxW,
                                    int32_t maxH) {
    WITH_WINDOW(window);
    w->minW = minW;
    w->minH = minH;
    w->maxW = maxW;
    w->maxH = maxH;
}

void HeadlessWindowLayer::setOwner(NativeWindow window, NativeWindow owner) {
    WITH_WINDOW(window);
    w->owner = owner;
}

NativeWindow HeadlessWindowLayer::owner(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    // An owner set by setOwner goes before the parent given at creation. The result is 0 if
    // neither is set or the window is unknown.
    return w ? (w->owner ? w->owner : w->parent) : 0;
}

void HeadlessWindowLayer::setEnabled(NativeWindow window, bool on) {
    WITH_WINDOW(window);
    w->enabled = on;
}

bool HeadlessWindowLayer::isEnabled(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    return w && w->enabled;
}

void HeadlessWindowLayer::setFrameOption(NativeWindow window, bool on) {
    WITH_WINDOW(window);
    w->frameOption = on;
}

// The hook is not kept, and userResize applies the size it is given without consulting one.
void HeadlessWindowLayer::setSizingHook(NativeWindow, SizingHook, void*) {}

NativeWindow HeadlessWindowLayer::activeWindow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

void HeadlessWindowLayer::activate(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown handle leaves the active window as it was.
    if (find(window)) active_ = window;
}

// --- Pointer ------------------------------------------------------------

void HeadlessWindowLayer::setCapture(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_ = window;
}

void HeadlessWindowLayer::releaseCapture() {
    std::lock_guard<std::mutex> lock(mutex_);
    capture_ = 0;
}

NativeWindow HeadlessWindowLayer::captureWindow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_;
}

void HeadlessWindowLayer::warpPointer(NativeWindow window, int32_t x, int32_t y) {
    WITH_WINDOW(window);
    w->pointerX = x;
    w->pointerY = y;
    log(fmt::format("warp {} {},{}", w->index, x, y));
}

// The inner scopes release the mutex before warpPointer, which locks it again; holding it across
// that call would deadlock. For an unknown window the first scope already returns from the
// function. Turning the mode on moves the pointer to the middle of the client area, 400,300 for
// 800x600, while turning it off leaves the pointer where it is.
void HeadlessWindowLayer::setRelativeMode(NativeWindow window, bool on) {
    {
        WITH_WINDOW(window);
        w->relative = on;
    }
    if (on) {
        int32_t width = 0, height = 0;
        {
            WITH_WINDOW(window);
            width = w->width, height = w->height;
        }
        warpPointer(window, width / 2, height / 2);
    }
}

bool HeadlessWindowLayer::isRelative(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    return w && w->relative;
}

bool HeadlessWindowLayer::pointerPosition(NativeWindow window, int32_t& x, int32_t& y) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(window);
    if (!w) return false;
    x = w->pointerX;
    y = w->pointerY;
    return true;
}

void HeadlessWindowLayer::setCursor(NativeWindow window, int32_t kind, uint64_t customHandle, bool visible) {
    WITH_WINDOW(window);
    // The cursor is only logged, not stored in the window record.
    log(fmt::format("cursor {} kind {} custom {} visible {}", w->index, kind, customHandle, visible ? 1 : 0));
}

uint64_t HeadlessWindowLayer::cursorFromFileBytes(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    CursorImage image;
    std::string error;
    // cursorSize_ is passed to the reader, so a change through setCursorSize affects cursors made
    // later, not those already stored. A refused file logs the reader's error and gives 0.
    if (!readCursorFile(data, size, image, error, cursorSize_)) {
        log("cursor refused: " + error);
        return 0;
    }
    // The record keeps the width as its size, along with the hot spot; the pixels are not kept.
    HeadlessCursor c{nextCursor_++, image.width, image.hotX, image.hotY};
    cursors_[c.handle] = c;
    log(fmt::format("cursor made {} size {} hot {},{}", c.handle, c.size, c.hotX, c.hotY));
    return c.handle;
}

void HeadlessWindowLayer::freeCursor(uint64_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged only if the handle was known, so freeing the same cursor twice leaves one line.
    if (cursors_.erase(handle)) log(fmt::format("cursor freed {}", handle));
}

void HeadlessWindowLayer::setCursorSize(int32_t pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    cursorSize_ = pixels;
}

bool HeadlessWindowLayer::cursor(uint64_t handle, HeadlessCursor& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cursors_.find(handle);
    if (it == cursors_.end()) return false;
    out = it->second;
    return true;
}

size_t HeadlessWindowLayer::cursorCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursors_.size();
}

#undef WITH_WINDOW

// --- Services -----------------------------------------------------------

uint32_t HeadlessWindowLayer::keyToCharacter(int32_t key) {
    if (key == 4) return ' ';
    if (key >= 40 && key <= 49) return '0' + uint32_t(key - 40);
    if (key >= 50 && key <= 59) return '0' + uint32_t(key - 50);
    if (key >= 60 && key <= 85) return 'a' + uint32_t(key - 60);
    return 0;
}

std::string HeadlessWindowLayer::readClipboardText() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clipboard_;
}

bool HeadlessWindowLayer::writeClipboardText(const std::string& utf8) {
    std::lock_guard<std::mutex> lock(mutex_);
    clipboard_ = utf8;
    return true;
}

std::vector<MonitorRecord> HeadlessWindowLayer::monitors() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Monitors set by the test replace the built-in one. An empty list brings it back: a primary
    // 1920x1080 monitor whose work area is 40 pixels shorter.
    if (!monitors_.empty()) return monitors_;
    MonitorRecord m;
    m.handle = 1;
    m.width = 1920;
    m.height = 1080;
    m.workWidth = 1920;
    m.workHeight = 1040;
    m.primary = true;
    return {m};
}

void HeadlessWindowLayer::setMonitors(std::vector<MonitorRecord> monitors) {
    std::lock_guard<std::mutex> lock(mutex_);
    monitors_ = std::move(monitors);
}

int32_t HeadlessWindowLayer::messageBox(NativeWindow, const MessageBoxRequest& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The request is logged and stored before any wait, so a test can read it through
    // lastMessageBox while the box is still held.
    log("messagebox " + request.text);
    lastMessageBox_ = request;
    if (holdBoxes_) {
        // The box stays on screen until the test closes it (or the loop quits).
        ++openBoxes_;
        // The wait gives up the mutex, so other threads can go on using the layer. Releases are
        // counted: one made before a box opens lets the next held box through at once, and each
        // box uses up one. On quit a box leaves without needing a release.
        boxCv_.wait(lock, [this] { return boxReleases_ > 0 || quit_; });
        if (boxReleases_ > 0) --boxReleases_;
        --openBoxes_;
    }
    // The answer is taken after the wait, so it can still be scripted while the box is open. With
    // nothing scripted the answer is 1.
    if (messageBoxScript_.empty()) return 1;
    int32_t b = messageBoxScript_.front();
    messageBoxScript_.pop_front();
    return b;
}

int32_t HeadlessWindowLayer::fileDialog(NativeWindow, const FileDialogOptions& options,
                                        std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastDialog_ = options;
    log(fmt::format("filedialog kind {}", options.kind));
    // Without a script the dialog gives 0, with the same paths presetDialogPaths would set: none
    // for kind 1, one empty path otherwise.
    if (dialogScript_.empty()) {
        paths.clear();
        if (options.kind != 1) paths.emplace_back();
        return 0;
    }
    auto answer = std::move(dialogScript_.front());
    dialogScript_.pop_front();
    paths = std::move(answer.second);
    return answer.first;
}

void HeadlessWindowLayer::pointerTotals(float& wheelX, float& wheelY, int32_t& modifiers) {
    std::lock_guard<std::mutex> lock(mutex_);
    wheelX = wheelX_;
    wheelY = wheelY_;
    modifiers = modifiers_;
}

void HeadlessWindowLayer::refreshHostedPositions() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only counted, so a test can tell through hostedRefreshes how often it was asked for.
    ++hostedRefreshes_;
}

int32_t HeadlessWindowLayer::hostedRefreshes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hostedRefreshes_;
}

void HeadlessWindowLayer::setPointerTotals(float wheelX, float wheelY, int32_t modifiers) {
    std::lock_guard<std::mutex> lock(mutex_);
    wheelX_ = wheelX;
    wheelY_ = wheelY;
    modifiers_ = modifiers;
}

bool HeadlessWindowLayer::startDrag(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two paths "/a" and "/b" log as "drag 2 /a /b".
    std::string line = fmt::format("drag {}", paths.size());
    for (const std::string& path : paths) line += " " + path;
    log(line);
    return true;
}

// --- Test side ----------------------------------------------------------

bool HeadlessWindowLayer::inject(std::function<void(DetachedPlatform&)> fn) {
    WindowMessage m;
    // platform_ is tested when the message runs, not when it is posted; without a platform at that
    // moment fn is skipped. The true from inject therefore says only that the call was queued.
    m.call = [this, fn = std::move(fn)] {
        if (platform_) fn(*platform_);
    };
    return postMessage(std::move(m));
}

bool HeadlessWindowLayer::userResize(uint16_t index, int32_t width, int32_t height) {
    // The work is queued, so the window is looked up and resized when the message runs. If its
    // record is gone by then, no event is posted.
    return inject([this, index, width, height](DetachedPlatform& p) {
        NativeWindow handle = p.slot(index).window;
        HeadlessWindow w;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            HeadlessWindow* rec = find(handle);
            if (!rec) return;
            rec->width = width;
            rec->height = height;
            // The record is copied under the lock so that the event below can be posted after the
            // lock is released, with values that belong together.
            w = *rec;
        }
        postSizeMoveEvent(p.eventQueue(), index, width, height, w.dpi, w.x, w.y, w.fullscreen ? 3 : w.mode,
                          w.visible ? 1 : 0);
    });
}

bool HeadlessWindowLayer::window(NativeWindow handle, HeadlessWindow& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    HeadlessWindow* w = find(handle);
    if (!w) return false;
    out = *w;
    return true;
}

NativeWindow HeadlessWindowLayer::windowOfIndex(uint16_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searches the records one by one and returns the first with this index, or 0 if there is
    // none.
    for (auto& [handle, w] : windows_)
        if (w.index == index) return handle;
    return 0;
}

size_t HeadlessWindowLayer::windowCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_.size();
}

std::vector<std::string> HeadlessWindowLayer::takeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // The swap leaves log_ empty, so each call returns only the lines added since the one before.
    out.swap(log_);
    return out;
}

void HeadlessWindowLayer::scriptFileDialog(int32_t result, std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers are used in the order they were scripted, one for each fileDialog call.
    dialogScript_.emplace_back(result, std::move(paths));
}

bool HeadlessWindowLayer::hasFileDialogPortal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return portal_;
}

void HeadlessWindowLayer::setFileDialogPortal(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    portal_ = on;
}

void HeadlessWindowLayer::scriptMessageBox(int32_t button) {
    std::lock_guard<std::mutex> lock(mutex_);
    messageBoxScript_.push_back(button);
}

void HeadlessWindowLayer::holdMessageBoxes(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read when a box opens: turning this off does not close boxes already held, which still need
    // closeHeldMessageBox or a quit.
    holdBoxes_ = on;
}

void HeadlessWindowLayer::closeHeldMessageBox() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++boxReleases_;
    }
    // Every waiting box wakes and tests the count again, but one release lets only one of them go.
    boxCv_.notify_all();
}

int32_t HeadlessWindowLayer::openMessageBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return openBoxes_;
}

MessageBoxRequest HeadlessWindowLayer::lastMessageBox() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastMessageBox_;
}

void HeadlessWindowLayer::failNextCreates(int32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the failures still outstanding instead of adding to them; 0 cancels them.
    failCreates_ = count;
}

FileDialogOptions HeadlessWindowLayer::lastFileDialogOptions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastDialog_;
}

} // namespace qv::platform
