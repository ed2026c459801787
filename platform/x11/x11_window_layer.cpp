#include "platform/x11/x11_window_layer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_numbers.h"
#include "platform/x11/x11_connection_loss.h"
#include "platform/x11/x11_cursor_image.h"
#include "platform/x11/x11_file_dialog.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_window_hints.h"

namespace qv::platform::x11 {

namespace {

constexpr int32_t kDefaultX = 100, kDefaultY = 100, kDefaultWidth = 800, kDefaultHeight = 600;

// The last X error, so that a request whose failure matters (creating a
// window) can be checked after a round trip.
struct LastError {
    Display* display = nullptr;
    unsigned long serial = 0;
    int request = 0;
};
std::mutex gErrorMutex;
LastError gLastError;

// Forgets an earlier error of the display (a connection opened later may
// reuse the address of a closed one, with serials counting from 0 again).
void forgetLastError(Display* display) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    if (gLastError.display == display) gLastError = LastError{};
}

bool requestFailedSince(Display* display, unsigned long firstSerial, int request) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    return gLastError.display == display && gLastError.serial >= firstSerial && gLastError.request == request;
}

// Displays of this library's own (the layers' and the renderers'), and the
// handler that was installed before ours where ours is chained to a host's.
std::vector<Display*> gOwnDisplays;
XErrorHandler gPreviousHandler = nullptr;
bool gChained = false;

bool ownDisplay(Display* display) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    return !gChained || std::find(gOwnDisplays.begin(), gOwnDisplays.end(), display) != gOwnDisplays.end();
}

// X errors of a window that vanished meanwhile are not fatal here. In a
// host's process the errors of the host's own connections go to the
// host's handler.
int nonFatalErrorHandler(Display* display, XErrorEvent* error) {
    if (!ownDisplay(display)) {
        XErrorHandler previous;
        {
            std::lock_guard<std::mutex> lock(gErrorMutex);
            previous = gPreviousHandler;
        }
        return previous ? previous(display, error) : 0;
    }
    {
        std::lock_guard<std::mutex> lock(gErrorMutex);
        gLastError = {display, error->serial, error->request_code};
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
    return 0;
}

// Installs the handler: chained keeps the one installed before and hands
// it the errors of other connections.
void installErrorHandler(bool chained) {
    installIOErrorHandler(chained);
    XErrorHandler previous = XSetErrorHandler(nonFatalErrorHandler);
    std::lock_guard<std::mutex> lock(gErrorMutex);
    if (previous == nonFatalErrorHandler) return;
    gChained = chained;
    gPreviousHandler = chained ? previous : nullptr;
}

struct MotifHints {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};

} // namespace

void registerOwnDisplay(_XDisplay* display) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    if (display && std::find(gOwnDisplays.begin(), gOwnDisplays.end(), display) == gOwnDisplays.end())
        gOwnDisplays.push_back(display);
}

void unregisterOwnDisplay(_XDisplay* display) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    std::erase(gOwnDisplays, display);
}

bool isOwnDisplay(_XDisplay* display) {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    return std::find(gOwnDisplays.begin(), gOwnDisplays.end(), display) != gOwnDisplays.end();
}

namespace {
int32_t dpiOfResources(const char* rms) {
    int32_t dpi = 96;
    if (rms) {
        XrmDatabase db = XrmGetStringDatabase(rms);
        char* type = nullptr;
        XrmValue value;
        if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            dpi = dpiFromResource(value.addr);
        if (db) XrmDestroyDatabase(db);
    }
    return dpi;
}

int32_t screenDpiOf(Display* display) {
    return dpiOfResources(XResourceManagerString(display));
}
} // namespace

int32_t queryScreenDpi(const char* displayName) {
    XInitThreads();
    // Opened watched: a server that goes away meanwhile is told, not the
    // end of the host's process.
    ConnectionWatch watch;
    Display* display = openWatchedDisplay(displayName, watch);
    if (!display) return 0;
    registerOwnDisplay(display);
    XrmInitialize();
    const int32_t dpi = watch.lost() ? 0 : screenDpiOf(display);
    unregisterOwnDisplay(display);
    closeWatchedDisplay(display, watch);
    return dpi;
}

bool restoreHostErrorHandler() {
    restoreHostIOErrorHandler();
    XErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(gErrorMutex);
        if (!gChained) return false;
        previous = gPreviousHandler;
    }
    // Given back only while ours is still the one installed; a handler
    // installed after ours stays.
    XErrorHandler current = XSetErrorHandler(previous);
    if (current != nonFatalErrorHandler) XSetErrorHandler(current);
    std::lock_guard<std::mutex> lock(gErrorMutex);
    gChained = false;
    gPreviousHandler = nullptr;
    return current == nonFatalErrorHandler;
}

int32_t toScreenPixels(int32_t length, int32_t dpi, int32_t screenDpi) {
    if (dpi <= 0 || dpi == screenDpi) return length;
    return int32_t(std::lround(double(length) * screenDpi / dpi));
}

int32_t fromScreenPixels(int32_t pixels, int32_t dpi, int32_t screenDpi) {
    if (dpi <= 0 || dpi == screenDpi || screenDpi <= 0) return pixels;
    return int32_t(std::lround(double(pixels) * dpi / screenDpi));
}

int32_t dpiFromResource(const char* value) {
    if (!value || !*value) return 96;
    char* end = nullptr;
    double d = jx::strtodC(value, &end);
    if (end == value || !(d >= 24 && d <= 960)) return 96;
    return int32_t(std::lround(d));
}

X11WindowLayer::X11WindowLayer() = default;

X11WindowLayer::~X11WindowLayer() {
    services_.close();
    if (display_ && connection_.lost()) {
        unregisterOwnDisplay(display_);
        closeWatchedDisplay(display_, connection_);
    } else if (display_) {
        for (Cursor& c : cursors_)
            if (c) XFreeCursor(display_, c);
        if (hiddenCursor_) XFreeCursor(display_, hiddenCursor_);
        if (argbColormap_) XFreeColormap(display_, argbColormap_);
        for (auto& [w, rec] : windows_) {
            XDestroyWindow(display_, w);
            if (rec.colormap) XFreeColormap(display_, rec.colormap);
        }
        XSync(display_, False);
        unregisterOwnDisplay(display_);
        XCloseDisplay(display_);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool X11WindowLayer::open(const char* displayName, std::string& error, bool chainErrorHandler) {
    XInitThreads();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        error = "Cannot create the window loop's wake-up descriptor.";
        return false;
    }
    display_ = openWatchedDisplay(displayName, connection_, [this] {
        uint64_t one = 1;
        ssize_t n = write(wakeFd_, &one, sizeof one);
        (void)n;
    });
    if (!display_) {
        const char* name = displayName ? displayName : std::getenv("DISPLAY");
        error = name && *name ? "Cannot open the X display \"" + std::string(name) + "\"."
                              : std::string("Cannot open the X display: DISPLAY is not set.");
        return false;
    }
    displayName_ = DisplayString(display_);
    registerOwnDisplay(display_);
    installErrorHandler(chainErrorHandler);
    hosted_ = chainErrorHandler;
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    // The extension libraries fail badly on a connection that broke under
    // their first request: none is asked once the loss is known, and a loss
    // met inside one comes back here.
    auto ask = [this] { askServer(); };
    if (!callUntilLost(connection_, ask)) {
        lostWhileOpening(error);
        return false;
    }
    services_.open(this, display_, screenDpi_, [this] { return platform(); });
    return !lostWhileOpening(error);
}

// What the layer reads of the server as it opens; it stops where the
// connection is found lost.
void X11WindowLayer::askServer() {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    XrmInitialize();
    screenDpi_ = screenDpiOf(display_);
    // A desktop changes its scale by rewriting the root's resources.
    XSelectInput(display_, root_, PropertyChangeMask);
    int event = 0, errorBase = 0;
    // Xrender fills a connection's format list on first use, checking for
    // it before it takes the display lock: two threads making their first
    // image cursors at once would each fill it and one list would be lost.
    // It is filled here, before another thread uses the connection.
    if (connection_.lost()) return;
    if (XRenderQueryExtension(display_, &event, &errorBase)) XRenderQueryFormats(display_);
    if (connection_.lost()) return;
    xiOpcode_ = -1;
    if (XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &errorBase) && !connection_.lost()) {
        int major = 2, minor = 4; // 2.4 brings the touch-pad gestures
        if (XIQueryVersion(display_, &major, &minor) != Success || major < 2)
            xiOpcode_ = -1;
        else
            xiTouch_ = major > 2 || minor >= 2;
    } else {
        xiOpcode_ = -1;
    }
    if (connection_.lost()) return;
    chooseVisuals();
    wmDelete_ = atom("WM_DELETE_WINDOW");
    wmProtocols_ = atom("WM_PROTOCOLS");
}

// A server gone while the layer opens fails the open: the services' own
// connections would meet the loss next, and windows made on the lost
// connection would never show.
bool X11WindowLayer::lostWhileOpening(std::string& error) {
    if (!connection_.lost()) return false;
    error = "The connection to the X display \"" + displayName_ + "\" was lost.";
    return true;
}

// Opaque windows keep the screen's default visual, which the renderer's
// EGL configurations are matched against; translucent ones need depth 32.
void X11WindowLayer::chooseVisuals() {
    XVisualInfo argb{};
    if (XMatchVisualInfo(display_, screen_, 32, TrueColor, &argb)) {
        argbVisual_ = argb.visual;
        argbColormap_ = XCreateColormap(display_, root_, argb.visual, AllocNone);
    }
}

XId X11WindowLayer::atom(const char* name) {
    return XInternAtom(display_, name, False);
}

X11Window* X11WindowLayer::find(XId w) {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
}

DetachedPlatform* X11WindowLayer::platform() const {
    return platform_ ? platform_ : platformInstance();
}

EventQueue* X11WindowLayer::queue() {
    DetachedPlatform* p = platform();
    return p ? &p->eventQueue() : nullptr;
}

bool X11WindowLayer::windowRecord(NativeWindow window, X11Window& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    if (!w) return false;
    out = *w;
    return true;
}

// --- Loop ---------------------------------------------------------------

bool X11WindowLayer::postMessage(WindowMessage message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (message.target && !message.call && !windows_.count(Window(message.target))) return false;
        queue_.push_back(std::move(message));
    }
    uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
    return true;
}

int32_t X11WindowLayer::pumpEvents(int32_t timeoutMs) {
    int32_t handled = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (!connection_.lost() && XPending(display_)) {
            XEvent ev;
            XNextEvent(display_, &ev);
            handleEvent(ev);
            ++handled;
        }
        if (connection_.lost()) return handled;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return handled;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&fd, 1, int(left)) <= 0) return handled;
    }
}

bool X11WindowLayer::getMessage(WindowMessage& out) {
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_) return false;
            if (!queue_.empty()) {
                out = std::move(queue_.front());
                queue_.pop_front();
                return true;
            }
            Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            if (timers_.takeDue(now, out, next)) return true;
            if (next != Clock::time_point::max())
                timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1);
        }
        if (connection_.lost()) {
            reportConnectionLoss();
        } else if (XPending(display_)) {
            XEvent ev;
            XNextEvent(display_, &ev);
            handleEvent(ev);
            continue;
        } else if (flushBeforeWait(display_)) {
            continue;
        }
        // A lost connection's descriptor stays readable: only the wake-up
        // descriptor is waited on then.
        const bool lost = connection_.lost();
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {lost ? -1 : ConnectionNumber(display_), POLLIN, 0}};
        poll(fds, 2, timeout);
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            ssize_t n = read(wakeFd_, &v, sizeof v);
            (void)n;
        }
    }
}

bool X11WindowLayer::serverHungUp() const {
    const int fd = connectionFd();
    if (fd < 0) return connection_.lost();
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

int X11WindowLayer::connectionFd() const {
    return display_ && !connection_.lost() ? ConnectionNumber(display_) : -1;
}

void X11WindowLayer::reportConnectionLoss() {
    if (lossReported_) return;
    lossReported_ = true;
    // In a host's process the host removes the editor; nothing closes here.
    if (hosted_) return;
    DetachedPlatform* p = platform();
    EventQueue* q = queue();
    if (!p || !q) return;
    uint16_t index = 0xFFFF;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (X11Window* w = find(Window(p->getMainWindow()))) index = w->index;
    }
    if (index != 0xFFFF) postSimpleEvent(*q, index, detached::kCloseEvent);
}

void X11WindowLayer::handlePendingEvents() {
    if (connection_.lost()) return;
    // The host waits on the descriptor next: nothing may stay queued.
    do {
        while (!connection_.lost() && XPending(display_)) {
            XEvent ev;
            XNextEvent(display_, &ev);
            handleEvent(ev);
        }
    } while (!connection_.lost() && flushBeforeWait(display_));
}

bool X11WindowLayer::takePendingMessage(WindowMessage& out) {
    uint64_t v;
    ssize_t n = read(wakeFd_, &v, sizeof v);
    (void)n;
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_ || queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    // More to come: the descriptor stays readable for the next round.
    if (!queue_.empty()) {
        uint64_t one = 1;
        n = write(wakeFd_, &one, sizeof one);
    }
    return true;
}

bool X11WindowLayer::foreignWindowSize(NativeWindow window, int32_t& width, int32_t& height) {
    if (!window) return false;
    forgetLastError(display_);
    unsigned long firstSerial = NextRequest(display_);
    XWindowAttributes attrs{};
    Status ok = XGetWindowAttributes(display_, Window(window), &attrs);
    if (!ok || requestFailedSince(display_, firstSerial, X_GetWindowAttributes)) return false;
    width = attrs.width;
    height = attrs.height;
    return true;
}

bool X11WindowLayer::windowLive(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    return w && !w->gone;
}

bool X11WindowLayer::windowOnServer(NativeWindow window) {
    if (!windowLive(window)) return false;
    int32_t width = 0, height = 0;
    return foreignWindowSize(window, width, height);
}

int32_t X11WindowLayer::currentScreenDpi() {
    if (!display_) return screenDpi_;
    // The root's resources as they are now: the string Xlib keeps is the
    // one of the connection's opening.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int32_t dpi = 96;
    if (XGetWindowProperty(display_, root_, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == XA_STRING && format == 8) {
        std::string text(reinterpret_cast<const char*>(data), count);
        dpi = dpiOfResources(text.c_str());
    }
    if (data) XFree(data);
    return dpi;
}

// A new Xft.dpi moves every window to it as a monitor of another DPI does:
// each keeps its size at the old DPI, now in the new DPI's pixels (a
// hosted child, a maximised or full-screen window keep the size given them),
// and the monitors are listed again.
void X11WindowLayer::followScreenDpi() {
    const int32_t dpi = currentScreenDpi();
    if (dpi == screenDpi_) return;
    const int32_t old = screenDpi_;
    screenDpi_ = dpi;
    services_.screenDpiChanged(dpi);
    std::vector<std::pair<XId, X11Window*>> moved;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [window, w] : windows_) {
            if (w.gone) continue;
            w.dpi = dpi;
            moved.emplace_back(window, &w);
        }
    }
    for (auto& [window, w] : moved) {
        if (w->fullscreen) {
            // Back from full screen at its size at the new DPI.
            w->savedW = std::max(1, toScreenPixels(w->savedW, old, dpi));
            w->savedH = std::max(1, toScreenPixels(w->savedH, old, dpi));
        }
        const bool keepsSize = w->hosted || w->fullscreen || w->mode == 2;
        const int32_t width = keepsSize ? w->width : std::max(1, toScreenPixels(w->width, old, dpi));
        const int32_t height = keepsSize ? w->height : std::max(1, toScreenPixels(w->height, old, dpi));
        if (width == w->width && height == w->height) {
            postSizeMove(*w);
            continue;
        }
        // The size and the DPI reach the UI together, with the server's
        // word of the new size; the sizing hook is not asked about it.
        w->dpiWidth = width;
        w->dpiHeight = height;
        XResizeWindow(display_, window, unsigned(width), unsigned(height));
    }
    XFlush(display_);
}

void X11WindowLayer::setTimerSink(TimerSink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    timerSink_ = std::move(sink);
}

void X11WindowLayer::postQuit(int32_t code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        quitCode_ = code;
    }
    uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
}

int32_t X11WindowLayer::quitCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return quitCode_;
}

void X11WindowLayer::setTimer(NativeWindow window, uint32_t id, uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timerSink_) {
        TimerSink sink = timerSink_;
        lock.unlock();
        sink(window, id, std::max<uint32_t>(milliseconds, 1));
        return;
    }
    timers_.set(window, id, std::chrono::milliseconds(std::max<uint32_t>(milliseconds, 1)));
}

void X11WindowLayer::killTimer(NativeWindow window, uint32_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timerSink_) {
        TimerSink sink = timerSink_;
        lock.unlock();
        sink(window, id, 0);
        return;
    }
    timers_.kill(window, id);
}

// --- Windows ------------------------------------------------------------

NativeWindow X11WindowLayer::createWindow(const NativeWindowParams& p) {
    X11Window rec;
    rec.index = p.index;
    rec.flags = p.windowFlags;
    // The size asked for at the requested DPI becomes the screen's pixels
    // (0: no conversion), and the window works at the screen's DPI from
    // now on: its sizes are reported and asked for in its pixels. A child
    // inside a host's window is sized in the host's pixels already.
    const bool child = (p.windowFlags & kWindowChild) && p.parent;
    rec.dpi = screenDpi_;
    const int32_t requested = child ? rec.dpi : p.dpi;
    auto scaled = [&](int32_t v, int32_t fallback) {
        return v == kDefaultPosition || v <= 0 ? fallback
                                               : std::max(1, toScreenPixels(v, requested, rec.dpi));
    };
    rec.width = scaled(p.width, kDefaultWidth);
    rec.height = scaled(p.height, kDefaultHeight);
    rec.x = p.x == kDefaultPosition ? kDefaultX : p.x;
    rec.y = p.y == kDefaultPosition ? kDefaultY : p.y;
    bool popup = (p.windowFlags & kWindowPopup) != 0;
    rec.hosted = (p.windowFlags & kWindowChild) && p.parent;
    rec.parent = rec.hosted ? XId(p.parent) : 0;
    bool undecorated = (p.windowFlags & kWindowNoDecoration) != 0;
    rec.customFrame = undecorated && !popup && !(p.windowFlags & kWindowTransparency) && !rec.hosted;
    rec.frameWord = rec.customFrame ? 65536 : 0;
    rec.frameKind = rec.customFrame || (!undecorated && !popup && !rec.hosted) ? 3 : 0;
    if (rec.hosted) {
        if (p.x == kDefaultPosition) rec.x = 0;
        if (p.y == kDefaultPosition) rec.y = 0;
    }

    XSetWindowAttributes attrs{};
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                       StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    attrs.override_redirect = popup ? True : False;
    attrs.background_pixel = BlackPixel(display_, screen_);
    attrs.bit_gravity = NorthWestGravity;
    Window parent = rec.hosted ? Window(p.parent) : root_;
    unsigned long valueMask = CWEventMask | CWOverrideRedirect | CWBackPixel | CWBitGravity;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    if ((p.windowFlags & kWindowTransparency) && !rec.hosted && argbVisual_) {
        // A translucent window draws with alpha: a 32-bit visual, cleared to
        // transparent black.
        visual = static_cast<Visual*>(argbVisual_);
        depth = 32;
        attrs.colormap = argbColormap_;
        attrs.border_pixel = 0;
        attrs.background_pixel = 0;
        valueMask |= CWColormap | CWBorderPixel;
    }
    if (rec.hosted) {
        // A visual and colormap of its own: the host's window may have
        // another depth, and a GL visual inside it would not match.
        visual = DefaultVisual(display_, screen_);
        depth = DefaultDepth(display_, screen_);
        rec.colormap = XCreateColormap(display_, root_, visual, AllocNone);
        attrs.colormap = rec.colormap;
        attrs.border_pixel = 0;
        valueMask |= CWColormap | CWBorderPixel;
    }
    forgetLastError(display_);
    unsigned long firstSerial = NextRequest(display_);
    Window w = XCreateWindow(display_, parent, rec.x, rec.y, unsigned(rec.width), unsigned(rec.height), 0,
                             depth, InputOutput, visual, valueMask, &attrs);
    // The id comes back at once; whether the server made the window only
    // a round trip tells (a host window that is gone, a bad size).
    XSync(display_, False);
    if (!w || requestFailedSince(display_, firstSerial, X_CreateWindow)) {
        if (rec.colormap) XFreeColormap(display_, rec.colormap);
        return 0;
    }
    if (rec.hosted) {
        // Placed inside the host; the record keeps the screen position.
        Window child;
        XTranslateCoordinates(display_, w, root_, 0, 0, &rec.x, &rec.y, &child);
    }
    Atom protocols[1] = {wmDelete_};
    XSetWMProtocols(display_, w, protocols, 1);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = (p.windowFlags & (kWindowNoActivate | kWindowPopup)) ? False : True;
    XSetWMHints(display_, w, &wmHints);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_[w] = rec;
    }
    applyNormalHints(w, rec, 0, 0, 0, 0);
    if (!rec.hosted) {
        // Until the UI names it, and in a dark frame where the manager
        // draws one (the UI is dark whatever the desktop's theme).
        setTitle(w, "New Window");
        if (rec.frameKind == 3) {
            static const char kDark[] = "dark";
            XChangeProperty(display_, w, atom("_GTK_THEME_VARIANT"), atom("UTF8_STRING"), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(kDark), int(sizeof kDark - 1));
        }
    }
    selectInput2(w);
    if (rec.hosted) watchHostAncestors(w);
    if (undecorated) applyDecorations(w, false);
    if (p.windowFlags & kWindowNoTaskBarIcon) setNetState(w, "_NET_WM_STATE_SKIP_TASKBAR", true);
    if (p.windowFlags & kWindowTopMost) setTopMost(w, true);
    if (p.windowFlags & kWindowModal) setNetState(w, "_NET_WM_STATE_MODAL", true);
    if (p.windowFlags & kWindowNoInputs) setInputTransparent(w, true);
    if (p.parent && !rec.hosted) setOwner(w, p.parent);
    applyClassHints(display_, w, p.windowFlags, rec.hosted, screenDpi_);
    services_.windowCreated(w, p.windowFlags);
    XSync(display_, False);
    return w;
}

void X11WindowLayer::destroyWindow(NativeWindow window) {
    Window w = Window(window);
    XId colormap = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = windows_.find(w);
        if (it == windows_.end()) return;
        colormap = it->second.colormap;
        windows_.erase(it);
        timers_.killAll(window);
    }
    if (focus_ == w) focus_ = 0;
    if (connection_.lost()) {
        // Gone with the server: only the records go.
        if (dragWindow_ == w) dragWindow_ = 0;
        if (capture_ == w) capture_ = 0;
        return;
    }
    if (dragWindow_ == w) endDrag();
    if (capture_ == w) releaseCapture();
    services_.windowDestroyed(w);
    // A child whose host window is gone went with it; the error of the
    // second destroy is ours and not fatal.
    XDestroyWindow(display_, w);
    if (colormap) XFreeColormap(display_, colormap);
    XSync(display_, False);
}

bool X11WindowLayer::isWindow(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(Window(window)) != nullptr;
}

bool X11WindowLayer::queryWindow(NativeWindow window, NativeWindowInfo& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    if (!w) return false;
    out.clientWidth = w->width;
    out.clientHeight = w->height;
    out.x = w->x;
    out.y = w->y;
    out.dpi = w->dpi;
    out.visible = w->mapped;
    if (w->mapped && w->hosted) {
        // A hosted child shows only while all of the host's windows are mapped.
        XWindowAttributes attrs;
        out.visible = XGetWindowAttributes(display_, Window(window), &attrs) && attrs.map_state == IsViewable;
    }
    out.mode = w->fullscreen ? 3 : w->mode;
    out.frameWord = w->frameWord;
    out.frameKind = w->frameKind;
    return true;
}

void X11WindowLayer::setTitle(NativeWindow window, const std::string& utf8) {
    Window w = Window(window);
    if (!isWindow(window)) return;
    XChangeProperty(display_, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    XStoreName(display_, w, utf8.c_str());
    XFlush(display_);
}

void X11WindowLayer::setClientPosition(NativeWindow window, int32_t x, int32_t y) {
    std::unique_lock<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    if (!w) return;
    w->x = x;
    w->y = y;
    lock.unlock();
    XMoveWindow(display_, Window(window), x, y);
    XFlush(display_);
    // The server's ConfigureNotify now matches what the record holds and
    // reports nothing: the move is told here, or the framework keeps the
    // old position and places popups from it, far from their anchors.
    postSizeMove(*w);
}

void X11WindowLayer::setClientSize(NativeWindow window, int32_t width, int32_t height) {
    std::unique_lock<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    if (!w) return;
    // An X window cannot be empty: 1 x 1 at least.
    int32_t pw = std::max(1, width);
    int32_t ph = std::max(1, height);
    bool hosted = w->hosted;
    lock.unlock();
    ++resizeCalls_;
    if (hosted)
        XMoveResizeWindow(display_, Window(window), 0, 0, unsigned(pw), unsigned(ph));
    else
        XResizeWindow(display_, Window(window), unsigned(pw), unsigned(ph));
    XFlush(display_);
}

bool X11WindowLayer::hasClientSize(NativeWindow window, int32_t width, int32_t height) {
    std::unique_lock<std::mutex> lock(mutex_);
    X11Window* w = find(Window(window));
    if (!w) return false;
    // The size setClientSize would ask for.
    int32_t pw = std::max(1, width);
    int32_t ph = std::max(1, height);
    lock.unlock();
    int32_t sw = 0, sh = 0;
    return foreignWindowSize(window, sw, sh) && sw == pw && sh == ph;
}

void X11WindowLayer::showState(NativeWindow window, int32_t state) {
    Window w = Window(window);
    X11Window* rec;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rec = find(w);
        if (!rec) return;
    }
    switch (state) {
    case 0:
        rec->activateOnMap = false;
        XUnmapWindow(display_, w);
        break;
    case 1:
    case 2:
        // Minimised by a request that no manager carried out: shown now.
        if (rec->mode == 1 && rec->mapped) changeMode(*rec, 0);
        XMapRaised(display_, w);
        break;
    case 3:
    case 4:
        XIconifyWindow(display_, w, screen_);
        changeMode(*rec, 1);
        break;
    case 5:
        setNetState(w, "_NET_WM_STATE_MAXIMIZED_VERT", true, "_NET_WM_STATE_MAXIMIZED_HORZ");
        XMapRaised(display_, w);
        changeMode(*rec, 2);
        break;
    case 6:
        setNetState(w, "_NET_WM_STATE_MAXIMIZED_VERT", false, "_NET_WM_STATE_MAXIMIZED_HORZ");
        XMapRaised(display_, w);
        changeMode(*rec, 0);
        break;
    default:
        break;
    }
    XFlush(display_);
}

bool X11WindowLayer::windowManagerPresent() {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(display_, root_, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                      XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                   count == 1;
    if (data) XFree(data);
    return present;
}

// Both halves of maximising travel in one message, as the manager expects
// them: sent apart, the manager shows the half-maximised window in between,
// which reads as normal here (the mode would flip back for a moment, and a
// toggle in that moment would maximise again instead of restoring).
void X11WindowLayer::setNetState(XId window, const char* state, bool on, const char* alsoState) {
    X11Window* rec = find(window);
    if (!rec) return;
    Atom netState = atom("_NET_WM_STATE"), value = atom(state), also = alsoState ? atom(alsoState) : None;
    if (rec->mapped && windowManagerPresent()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = netState;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0;
        ev.xclient.data.l[1] = long(value);
        ev.xclient.data.l[2] = long(also);
        ev.xclient.data.l[3] = 1;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        return;
    }
    // Unmapped (or no window manager): edit the property the manager reads at map time.
    std::vector<Atom> states;
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data)
        states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    for (Atom a : {value, also}) {
        if (a == None) continue;
        states.erase(std::remove(states.begin(), states.end(), a), states.end());
        if (on) states.push_back(a);
    }
    XChangeProperty(display_, window, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
}

bool X11WindowLayer::setFullscreen(NativeWindow window, bool on) {
    Window w = Window(window);
    X11Window* rec = find(w);
    if (!rec || rec->fullscreen == on) return rec != nullptr;
    if (on) {
        rec->savedX = rec->x;
        rec->savedY = rec->y;
        rec->savedW = rec->width;
        rec->savedH = rec->height;
    }
    rec->fullscreen = on;
    if (windowManagerPresent() && rec->mapped) {
        setNetState(w, "_NET_WM_STATE_FULLSCREEN", on);
    } else if (on) {
        // The whole monitor the window is on, not the whole screen.
        const std::vector<MonitorRecord> list = services_.monitors();
        const MonitorRecord* m = monitorNearestRect(list, rec->x, rec->y, rec->width, rec->height);
        if (m)
            XMoveResizeWindow(display_, w, m->x, m->y, unsigned(std::max(1, m->width)),
                              unsigned(std::max(1, m->height)));
        else
            XMoveResizeWindow(display_, w, 0, 0, unsigned(DisplayWidth(display_, screen_)),
                              unsigned(DisplayHeight(display_, screen_)));
    }
    if (!on)
        XMoveResizeWindow(display_, w, rec->savedX, rec->savedY, unsigned(rec->savedW),
                          unsigned(rec->savedH));
    XFlush(display_);
    return true;
}

void X11WindowLayer::setTopMost(NativeWindow window, bool on) {
    X11Window* rec = find(Window(window));
    if (!rec) return;
    rec->topMost = on;
    setNetState(Window(window), "_NET_WM_STATE_ABOVE", on);
    XFlush(display_);
}

// Brought to the front, and given the keyboard unless it takes none (a
// popup, a window made not activatable).
void X11WindowLayer::raise(NativeWindow window) {
    if (!isWindow(window)) return;
    XRaiseWindow(display_, Window(window));
    bool takesFocus = true;
    if (XWMHints* hints = XGetWMHints(display_, Window(window))) {
        if (hints->flags & InputHint) takesFocus = hints->input != False;
        XFree(hints);
    }
    if (takesFocus) activate(window);
    XFlush(display_);
}

void X11WindowLayer::setOpacity(NativeWindow window, uint8_t alpha) {
    if (!isWindow(window)) return;
    Atom a = atom("_NET_WM_WINDOW_OPACITY");
    if (alpha == 255) {
        XDeleteProperty(display_, Window(window), a);
    } else {
        unsigned long value = uint32_t(alpha) * 0x01010101u;
        XChangeProperty(display_, Window(window), a, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    XFlush(display_);
}

void X11WindowLayer::setInputTransparent(NativeWindow window, bool on) {
    if (!isWindow(window)) return;
    if (on) {
        XserverRegion region = XFixesCreateRegion(display_, nullptr, 0);
        XFixesSetWindowShapeRegion(display_, Window(window), ShapeInput, 0, 0, region);
        XFixesDestroyRegion(display_, region);
    } else {
        XFixesSetWindowShapeRegion(display_, Window(window), ShapeInput, 0, 0, None);
    }
    XFlush(display_);
}

void X11WindowLayer::setActivatable(NativeWindow window, bool on) {
    if (!isWindow(window)) return;
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = on ? True : False;
    XSetWMHints(display_, Window(window), &hints);
    XFlush(display_);
}

void X11WindowLayer::applyNormalHints(XId window, X11Window& w, int32_t minW, int32_t minH, int32_t maxW,
                                      int32_t maxH) {
    XSizeHints hints{};
    hints.flags = PPosition | PWinGravity;
    hints.x = w.x;
    hints.y = w.y;
    hints.win_gravity = StaticGravity;
    if (minW > 0 || minH > 0) {
        hints.flags |= PMinSize;
        hints.min_width = std::max(1, minW);
        hints.min_height = std::max(1, minH);
    }
    if (maxW > 0 || maxH > 0) {
        hints.flags |= PMaxSize;
        hints.max_width = maxW > 0 ? maxW : 1 << 15;
        hints.max_height = maxH > 0 ? maxH : 1 << 15;
    }
    XSetWMNormalHints(display_, window, &hints);
}

void X11WindowLayer::setLimits(NativeWindow window, int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) {
    X11Window* rec = find(Window(window));
    if (!rec) return;
    applyNormalHints(Window(window), *rec, minW, minH, maxW, maxH);
    XFlush(display_);
}

void X11WindowLayer::setOwner(NativeWindow window, NativeWindow owner) {
    std::unique_lock<std::mutex> lock(mutex_);
    X11Window* rec = find(Window(window));
    if (!rec) return;
    rec->owner = Window(owner);
    lock.unlock();
    if (owner)
        XSetTransientForHint(display_, Window(window), Window(owner));
    else
        XDeleteProperty(display_, Window(window), XA_WM_TRANSIENT_FOR);
    XFlush(display_);
}

NativeWindow X11WindowLayer::owner(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    X11Window* rec = find(Window(window));
    return rec ? rec->owner : 0;
}

void X11WindowLayer::setEnabled(NativeWindow window, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (X11Window* rec = find(Window(window))) rec->enabled = on;
}

bool X11WindowLayer::isEnabled(NativeWindow window) {
    std::lock_guard<std::mutex> lock(mutex_);
    X11Window* rec = find(Window(window));
    return rec && rec->enabled;
}

void X11WindowLayer::applyDecorations(XId window, bool decorated) {
    MotifHints hints{};
    hints.flags = 2; // decorations
    hints.decorations = decorated ? 1 : 0;
    Atom a = atom("_MOTIF_WM_HINTS");
    XChangeProperty(display_, window, a, a, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

void X11WindowLayer::setFrameOption(NativeWindow window, bool on) {
    X11Window* rec = find(Window(window));
    // Only a decorated top-level window switches to the custom frame and
    // back; on X the client area keeps its size as the frame goes.
    if (!rec || rec->hosted || (rec->flags & (kWindowPopup | kWindowNoDecoration)) || rec->customFrame == on)
        return;
    rec->customFrame = on;
    rec->frameWord = on ? 65536 : 0;
    if (!on && rec->edgeHit) showFrameCursor(*rec, Window(window), kHitClient);
    applyDecorations(Window(window), !on);
    XFlush(display_);
}

void X11WindowLayer::setSizingHook(NativeWindow window, SizingHook hook, void* data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (X11Window* rec = find(Window(window))) {
        rec->hook = hook;
        rec->hookData = data;
    }
}

NativeWindow X11WindowLayer::activeWindow() {
    return focus_;
}

void X11WindowLayer::activate(NativeWindow window) {
    X11Window* rec = find(Window(window));
    if (!rec) return;
    // A window shown a moment ago (a dialog) is not mapped until the server
    // says so; the focus given to it before would be refused.
    if (!rec->mapped) {
        rec->activateOnMap = !rec->hosted;
        return;
    }
    rec->activateOnMap = false;
    if (windowManagerPresent()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = Window(window);
        ev.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else {
        XSetInputFocus(display_, Window(window), RevertToParent, CurrentTime);
    }
    XFlush(display_);
}

// --- Pointer ------------------------------------------------------------

void X11WindowLayer::setCapture(NativeWindow window) {
    if (!isWindow(window)) return;
    // Losing the capture to another window ends a drag.
    if (dragWindow_ && dragWindow_ != Window(window)) endDrag();
    capture_ = Window(window);
    XGrabPointer(display_, capture_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(display_);
}

void X11WindowLayer::releaseCapture() {
    endDrag();
    if (!capture_) return;
    capture_ = 0;
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

NativeWindow X11WindowLayer::captureWindow() {
    return capture_;
}

void X11WindowLayer::warpPointer(NativeWindow window, int32_t x, int32_t y) {
    if (!isWindow(window)) return;
    XWarpPointer(display_, None, Window(window), 0, 0, 0, 0, x, y);
    XFlush(display_);
}

bool X11WindowLayer::pointerPosition(NativeWindow window, int32_t& x, int32_t& y) {
    if (!isWindow(window)) return false;
    Window rootReturn, child;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(display_, Window(window), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask))
        return false;
    x = wx;
    y = wy;
    return true;
}

void X11WindowLayer::setRelativeMode(NativeWindow window, bool on) {
    X11Window* rec = find(Window(window));
    if (!rec) return;
    rec->relative = on;
    if (on) {
        int32_t px = 0, py = 0;
        rec->relativeFrom = NextRequest(display_);
        pointerPosition(window, px, py);
        rec->virtualX = rec->rawX = px;
        rec->virtualY = rec->rawY = py;
        rec->centred = false;
        recentre(*rec, Window(window));
        XFlush(display_);
    }
}

XId X11WindowLayer::cursorOfImage(const CursorImage& image, bool centred) {
    XcursorImage* xi = XcursorImageCreate(image.width, image.height);
    if (!xi) return 0;
    xi->xhot = XcursorDim(centred ? image.width / 2 : image.hotX);
    xi->yhot = XcursorDim(centred ? image.height / 2 : image.hotY);
    std::copy(image.pixels.begin(), image.pixels.end(), xi->pixels);
    Cursor c = XcursorImageLoadCursor(display_, xi);
    XcursorImageDestroy(xi);
    XFlush(display_);
    return c;
}

XId X11WindowLayer::createCursorFromMemory(const uint8_t* data, size_t size) {
    CursorImage image;
    std::string error;
    if (!display_ || !readCursorFile(data, size, image, error)) return 0;
    // Made like an icon: the hot spot sits in the middle.
    return cursorOfImage(image, true);
}

uint64_t X11WindowLayer::cursorFromFileBytes(const uint8_t* data, size_t size) {
    if (!display_) return 0;
    CursorImage image;
    std::string error;
    const int32_t wanted = int32_t(XcursorGetDefaultSize(display_));
    if (!readCursorFile(data, size, image, error, wanted > 0 ? wanted : 32)) return 0;
    return cursorOfImage(image, false);
}

XId X11WindowLayer::loadCursorFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    return readCursorPath(path, bytes) ? createCursorFromMemory(bytes.data(), bytes.size()) : 0;
}

void X11WindowLayer::freeCursor(uint64_t cursor) {
    if (!display_ || !cursor) return;
    XFreeCursor(display_, cursor);
    XFlush(display_);
}

XId X11WindowLayer::cursorForKind(int32_t kind) {
    if (kind < 0 || kind >= kCursorKinds || kind == 1) kind = 0;
    if (cursors_[kind]) return cursors_[kind];
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (embeddedCursorFile(kind, data, size))
        if (XId c = createCursorFromMemory(data, size)) return cursors_[kind] = c;
    int32_t found = -1;
    std::string name = resolveThemeCursor(
        kind,
        [&](const char* n) {
            Cursor c = XcursorLibraryLoadCursor(display_, n);
            if (c) XFreeCursor(display_, c);
            return c != 0;
        },
        found);
    Cursor c = name.empty() ? 0 : XcursorLibraryLoadCursor(display_, name.c_str());
    if (!c) {
        // Core font: the first kind of the chain that has a shape.
        int32_t k = kind;
        for (int step = 0; step < kCursorKinds && !coreCursorShape(k) && k != 0; ++step)
            k = nextCursorKind(k);
        uint32_t shape = coreCursorShape(k);
        c = XCreateFontCursor(display_, shape ? shape : coreCursorShape(0));
    }
    cursors_[kind] = c;
    return c;
}

void X11WindowLayer::setCursor(NativeWindow window, int32_t kind, uint64_t customHandle, bool visible) {
    X11Window* rec = find(Window(window));
    if (!rec) return;
    Cursor c;
    if (!visible || kind == 2) {
        if (!hiddenCursor_) {
            char zero = 0;
            Pixmap empty = XCreateBitmapFromData(display_, root_, &zero, 1, 1);
            XColor black{};
            hiddenCursor_ = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
            XFreePixmap(display_, empty);
        }
        c = hiddenCursor_;
    } else if (customHandle) {
        c = Cursor(customHandle);
    } else {
        c = cursorForKind(kind);
    }
    rec->cursor = c;
    // Over a frame band the resize cursor stays until the pointer leaves it.
    if (!rec->edgeHit) XDefineCursor(display_, Window(window), c);
    XFlush(display_);
}

void X11WindowLayer::showFrameCursor(X11Window& w, XId window, int32_t hit) {
    if (hit == w.edgeHit) return;
    w.edgeHit = hit;
    static constexpr int32_t kBandCursor[] = {0, 20, 22, 21}; // n-, nw-, ne-resize
    Cursor c = hit ? cursorForKind(kBandCursor[hit]) : (w.cursor ? Cursor(w.cursor) : cursorForKind(0));
    XDefineCursor(display_, window, c);
}

void X11WindowLayer::beginPointerDrag(NativeWindow window, int32_t kind, int32_t offsetX, int32_t offsetY,
                                      int32_t minWidth, int32_t minHeight) {
    endDrag();
    if (kind != kDragMove && kind != kDragResize) return;
    if (!find(Window(window))) return;
    dragKind_ = kind;
    dragWindow_ = Window(window);
    dragDx_ = offsetX;
    dragDy_ = offsetY;
    dragMinW_ = std::max(1, minWidth);
    dragMinH_ = std::max(1, minHeight);
}

void X11WindowLayer::holdSurface(NativeWindow window) {
    std::lock_guard<std::mutex> lock(surfaceMutex_);
    ++surfaces_[Window(window)];
}

void X11WindowLayer::releaseSurface(NativeWindow window) {
    {
        std::lock_guard<std::mutex> lock(surfaceMutex_);
        auto it = surfaces_.find(Window(window));
        if (it == surfaces_.end()) return;
        if (--it->second <= 0) surfaces_.erase(it);
    }
    surfaceReleased_.notify_all();
}

bool X11WindowLayer::surfaceHeld(NativeWindow window) {
    std::lock_guard<std::mutex> lock(surfaceMutex_);
    return surfaces_.count(Window(window)) != 0;
}

void X11WindowLayer::firstFramePresented() {
    WindowMessage open;
    open.call = [this] { services_.openInputMethod(); };
    postMessage(std::move(open));
}

void X11WindowLayer::awaitSurfaceRelease(NativeWindow window) {
    std::unique_lock<std::mutex> lock(surfaceMutex_);
    // The UI thread never waits on this one, so the release comes unless
    // the UI has stopped; then the window goes after all.
    if (!surfaceReleased_.wait_for(lock, std::chrono::seconds(5),
                                   [&] { return surfaces_.count(Window(window)) == 0; })) {
        std::fprintf(stderr, "X window 0x%lx destroyed while its surface was still held\n", Window(window));
        surfaces_.erase(Window(window));
    }
}

void X11WindowLayer::endDrag() {
    dragKind_ = kDragNone;
    dragWindow_ = 0;
}

// --- Services -----------------------------------------------------------

uint32_t X11WindowLayer::keyToCharacter(int32_t platformKey) {
    int32_t scan = keyToScanCode(platformKey);
    if (scan < 0) return 0;
    KeySym ks = XkbKeycodeToKeysym(display_, KeyCode(scan + 8), 0, 0);
    uint32_t c = keySymToCodePoint(ks);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return c;
}

std::string X11WindowLayer::readClipboardText() {
    return services_.readClipboardText();
}

std::string X11WindowLayer::readClipboardTextUpTo(size_t maxBytes) {
    return services_.readClipboardText(maxBytes);
}

bool X11WindowLayer::writeClipboardText(const std::string& utf8) {
    return services_.writeClipboardText(utf8);
}

bool X11WindowLayer::clipboardHasImage() {
    return services_.clipboardHasImage();
}

bool X11WindowLayer::readClipboardImage(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height) {
    return services_.readClipboardImage(rgba, width, height);
}

std::vector<MonitorRecord> X11WindowLayer::monitors() {
    return services_.monitors();
}

int32_t X11WindowLayer::messageBox(NativeWindow owner, const MessageBoxRequest& request) {
    return services_.messageBox(owner, request);
}

bool X11WindowLayer::hasFileDialogPortal() {
    return x11::fileChooserPortalAvailable();
}

int32_t X11WindowLayer::fileDialog(NativeWindow owner, const FileDialogOptions& options,
                                   std::vector<std::string>& paths) {
    return services_.fileDialog(owner, options, paths);
}

bool X11WindowLayer::startDrag(const std::vector<std::string>& paths) {
    return services_.startDrag(captureWindow(), paths);
}

// --- Events -------------------------------------------------------------

int32_t X11WindowLayer::modifiers() const {
    return modifiers_;
}

void X11WindowLayer::pointerTotals(float& wheelX, float& wheelY, int32_t& modifiers) {
    wheelX = wheelX_;
    wheelY = wheelY_;
    modifiers = modifiers_;
}

void X11WindowLayer::resyncModifiers() {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    int32_t mods = modifiers_ & detached::kModCapsLock;
    for (int code = 8; code < 256; ++code) {
        bool down = (keys[code / 8] >> (code % 8)) & 1;
        // A key seen down now may have gone down after the focus came, its
        // press still on its way: only what went up is taken from the map,
        // or that press would count as a repeat.
        if (!down) keyDown_[code] = false;
        if (!down) continue;
        mods |= modifierBitOfKey(keySymToKey(XkbKeycodeToKeysym(display_, KeyCode(code), 0, 0)));
    }
    modifiers_ = mods;
}

bool X11WindowLayer::focusFollowsPointer() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus == PointerRoot;
}

void X11WindowLayer::releaseKeysUpMeanwhile(unsigned long window, bool all) {
    char keys[32] = {};
    if (!all) XQueryKeymap(display_, keys);
    for (int code = 8; code < 256; ++code) {
        if (!keyDown_[code] || ((keys[code / 8] >> (code % 8)) & 1)) continue;
        XEvent release{};
        release.xkey.type = KeyRelease;
        release.xkey.display = display_;
        release.xkey.window = Window(window);
        release.xkey.root = root_;
        release.xkey.time = CurrentTime;
        release.xkey.keycode = unsigned(code);
        release.xkey.state = (modifiers_ & detached::kModCapsLock) ? LockMask : 0;
        release.xkey.same_screen = True;
        handleKey(release, false);
    }
}

void X11WindowLayer::postSizeMove(X11Window& w) {
    EventQueue* q = queue();
    if (!q) return;
    postSizeMoveEvent(*q, w.index, w.width, w.height, w.dpi, w.x, w.y, w.fullscreen ? 3 : w.mode,
                      w.mapped ? 1 : 0);
}

// A hosted child hears nothing when its host moves: its screen position is
// read again before each press.
void X11WindowLayer::refreshHostedPositions() {
    for (auto& [window, w] : windows_) {
        if (!w.hosted) continue;
        int32_t x = 0, y = 0;
        Window child;
        if (!XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child)) continue;
        if (x == w.x && y == w.y) continue;
        w.x = x;
        w.y = y;
        postSizeMove(w);
    }
}

// A host that closes its plug-in window often only hides it, or a window
// around it, and keeps the view: the child becomes unviewable and hears
// nothing of it. Its ancestors' structure events tell (selected beside
// whatever the host selects on them).
void X11WindowLayer::watchHostAncestors(XId window) {
    Window at = Window(window);
    for (int depth = 0; depth < 32; ++depth) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, at, &root, &parent, &kids, &n)) return;
        if (kids) XFree(kids);
        if (!parent || parent == root) return;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, parent, &a)) return;
        XSelectInput(display_, parent, a.your_event_mask | StructureNotifyMask);
        at = parent;
    }
}

// The server ends a pointer grab in a window that becomes unviewable: the
// capture is gone with it, and no release comes.
void X11WindowLayer::followHostVisibility() {
    for (auto& [window, w] : windows_) {
        if (!w.hosted || !w.mapped || w.gone) continue;
        XWindowAttributes a{};
        const bool hidden = XGetWindowAttributes(display_, window, &a) && a.map_state != IsViewable;
        if (hidden == w.hostHidden) continue;
        w.hostHidden = hidden;
        if (hidden && capture_ == window) releaseCapture();
        if (DetachedPlatform* p = platform()) p->setWindowVisible(w.index, !hidden);
    }
}

void X11WindowLayer::handleConfigure(XEvent& event, X11Window& w) {
    XConfigureEvent& ev = event.xconfigure;
    int32_t x = ev.x, y = ev.y;
    if (!ev.send_event) {
        // Real events are relative to the parent (a frame under a manager).
        Window child;
        XTranslateCoordinates(display_, ev.window, root_, 0, 0, &x, &y, &child);
    }
    int32_t width = ev.width, height = ev.height;
    if (ev.send_event && w.hosted) {
        // A host's embedding widget sends made-up events with the size it
        // means to give, possibly an old one; the server's own events carry
        // the size the window really has.
        width = w.width;
        height = w.height;
    }
    const bool resized = width != w.width || height != w.height;
    bool changed = resized || x != w.x || y != w.y;
    w.x = x;
    w.y = y;
    w.width = width;
    w.height = height;
    // The answer to a resize for a new DPI, or a size someone else gave; a
    // manager that keeps the size answers with a made-up event of it, and
    // the new DPI goes to the UI with that size.
    const bool dpiResize = w.dpiWidth == width && w.dpiHeight == height;
    if (w.dpiWidth && !dpiResize && ev.send_event) changed = true;
    if (dpiResize || (w.dpiWidth && (resized || ev.send_event))) w.dpiWidth = w.dpiHeight = 0;
    if (w.hook && !dpiResize) {
        int32_t hw = w.width, hh = w.height;
        w.hook(w.hookData, ev.window, &hw, &hh);
        if (hw != w.width || hh != w.height)
            XResizeWindow(display_, ev.window, unsigned(std::max(1, hw)), unsigned(std::max(1, hh)));
    }
    if (changed) postSizeMove(w);
}

void X11WindowLayer::noteActivity(const X11Window& w) {
    if (DetachedPlatform* p = platform()) p->noteWindowActivity(w.index);
}

bool X11WindowLayer::readManagedState(X11Window& w, XId window) {
    if (w.hosted) return false;
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool hidden = false, vertical = false, horizontal = false;
    if (XGetWindowProperty(display_, window, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
            Atom a = reinterpret_cast<Atom*>(data)[i];
            hidden |= a == atom("_NET_WM_STATE_HIDDEN");
            vertical |= a == atom("_NET_WM_STATE_MAXIMIZED_VERT");
            horizontal |= a == atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        }
    if (data) XFree(data);
    data = nullptr;
    Atom wmState = atom("WM_STATE");
    if (XGetWindowProperty(display_, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count >= 1)
        hidden |= reinterpret_cast<unsigned long*>(data)[0] == IconicState;
    if (data) XFree(data);
    // Iconified without a manager to say so: minimised until mapped again.
    int32_t mode = hidden || (w.mode == 1 && !w.mapped) ? 1 : vertical && horizontal ? 2 : 0;
    return changeMode(w, mode);
}

bool X11WindowLayer::changeMode(X11Window& w, int32_t mode) {
    if (mode == w.mode) return false;
    w.mode = mode;
    if (!w.fullscreen) postSizeMove(w);
    return true;
}

// A hosted child hands the keys its UI does not claim to the host window:
// the press decides, and its repeats and release follow it.
bool X11WindowLayer::forwardKey(XEvent& event, X11Window& w, bool down, bool repeat) {
    unsigned code = event.xkey.keycode & 0xFF;
    uint8_t bit = uint8_t(1u << (code % 8));
    bool forward;
    if (down && !repeat) {
        DetachedPlatform* p = platform();
        forward = !(p && p->keyCapture(w.index));
        if (forward)
            w.claimed[code / 8] &= uint8_t(~bit);
        else
            w.claimed[code / 8] |= bit;
    } else {
        forward = !(w.claimed[code / 8] & bit);
        if (!down) w.claimed[code / 8] &= uint8_t(~bit);
    }
    if (!forward || !w.parent) return forward;
    XEvent copy = event;
    copy.xkey.window = w.parent;
    copy.xkey.subwindow = 0;
    XSendEvent(display_, w.parent, True, down ? KeyPressMask : KeyReleaseMask, &copy);
    XFlush(display_);
    return true;
}

void X11WindowLayer::handleKey(XEvent& event, bool down) {
    XKeyEvent& ev = event.xkey;
    X11Window* w = find(ev.window);
    KeySym base = XkbKeycodeToKeysym(display_, KeyCode(ev.keycode), 0, 0);
    char text[16] = {};
    KeySym looked = NoSymbol;
    int n = XLookupString(&ev, text, sizeof text, &looked, nullptr);
    int32_t key = keySymToKey(base);
    if (base >= XK_KP_Space && base <= XK_KP_9) key = keySymToKey(looked);
    // Our own left and right modifier state; the X state has no sides.
    int32_t bit = modifierBitOfKey(key);
    if (bit) modifiers_ = down ? (modifiers_ | bit) : (modifiers_ & ~bit);
    if (ev.state & LockMask)
        modifiers_ |= detached::kModCapsLock;
    else
        modifiers_ &= ~detached::kModCapsLock;
    if (key == 0 && base == XK_Caps_Lock && down) modifiers_ ^= detached::kModCapsLock;
    uint8_t repeat = down && keyDown_[ev.keycode & 0xFF] ? 1 : 0;
    keyDown_[ev.keycode & 0xFF] = down;
    if (!w || !w->enabled) return;
    if (w->hosted && forwardKey(event, *w, down, repeat)) return;
    EventQueue* q = queue();
    if (!q) return;
    int32_t mods = modifiers();
    uint32_t character = keySymToCodePoint(base);
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    if (key)
        postKeyEvent(*q, w->index, key, mods, down ? 1 : 0, repeat, int32_t(character),
                     scanCodeToKey(int32_t(ev.keycode) - 8));
    if (!down) return;
    // Ctrl+key also reports the key's virtual-key code as a character.
    bool ctrl = mods & (detached::kModLeftCtrl | detached::kModRightCtrl);
    bool alt = mods & (detached::kModLeftAlt | detached::kModRightAlt);
    if (ctrl && !alt && key != kKeyLeftCtrl && key != kKeyRightCtrl) {
        uint32_t vk = keyToVirtualKeyCharacter(key);
        uint8_t bytes[4];
        int32_t len = vk ? encodeUtf8(vk, bytes) : 0;
        if (len > 0) postCharEvent(*q, w->index, uint8_t(len), bytes, mods, repeat);
    }
    // The character the key types.
    uint32_t cp = 0;
    if (n == 1 && (uint8_t(text[0]) < 0x20 || text[0] == 0x7F))
        cp = uint8_t(text[0]);
    else
        cp = keySymToCodePoint(looked);
    if (cp == 0 || (cp >= 0x20 && ctrl && !alt && n == 0)) return;
    uint8_t bytes[4];
    int32_t len = encodeUtf8(cp, bytes);
    if (len > 0) postCharEvent(*q, w->index, uint8_t(len), bytes, mods, repeat);
}

// Moves the window being dragged; answers true when the motion is used up
// by the drag (a move or a frame drag posts no ordinary move).
bool X11WindowLayer::followDrag(XId window, int32_t x, int32_t y, int32_t rootX, int32_t rootY) {
    X11Window* d = find(dragWindow_);
    if (!d || capture_ != dragWindow_) {
        endDrag();
        return false;
    }
    if (dragKind_ == kDragMove) {
        d->x = rootX - dragDx_;
        d->y = rootY - dragDy_;
        XMoveWindow(display_, dragWindow_, d->x, d->y);
        // The server's configure notice will find the position unchanged:
        // the UI hears of the move now.
        postSizeMove(*d);
        if (EventQueue* q = queue())
            postMouseMoveEvent(*q, d->index, dragDx_, dragDy_, wheelX_, wheelY_, modifiers());
        return true;
    }
    if (dragKind_ == kDragResize) {
        if (window == dragWindow_)
            XResizeWindow(display_, dragWindow_, unsigned(std::max(dragMinW_, dragDx_ + x)),
                          unsigned(std::max(dragMinH_, dragDy_ + y)));
        return false;
    }
    // Frame drags keep the bottom edge, and the edge opposite a corner.
    int32_t hit = dragKind_ - kDragFrame;
    int32_t dx = rootX - dragRootX_, dy = rootY - dragRootY_;
    int32_t top = std::min(dragY_ + dy, dragY_ + dragH_ - 1);
    int32_t left = dragX_, width = dragW_;
    if (hit == kHitTopLeft) {
        left = std::min(dragX_ + dx, dragX_ + dragW_ - 1);
        width = dragX_ + dragW_ - left;
    } else if (hit == kHitTopRight) {
        width = std::max(1, dragW_ + dx);
    }
    int32_t height = dragY_ + dragH_ - top;
    if (d->hook) {
        // The hook's size is placed against the edges that stay.
        d->hook(d->hookData, dragWindow_, &width, &height);
        width = std::max(1, width);
        height = std::max(1, height);
        top = dragY_ + dragH_ - height;
        if (hit == kHitTopLeft) left = dragX_ + dragW_ - width;
    }
    XMoveResizeWindow(display_, dragWindow_, left, top, unsigned(width), unsigned(height));
    return true;
}

// Puts the pointer back at the window's centre; the moves that reach us
// until the server has done it still count from where the pointer was.
void X11WindowLayer::recentre(X11Window& w, XId window) {
    w.centring = NextRequest(display_);
    w.centringPending = true;
    XWarpPointer(display_, None, window, 0, 0, 0, 0, w.width / 2, w.height / 2);
}

// A move in relative mode counts from where the pointer was when it was
// made. The server stamps each event with the serial of the latest request
// of ours it had handled, which tells the moves made before a re-centring
// took effect from those after. The first move after it off the centre
// counts from the centre for a mouse, but an absolute pointer (a tablet, a
// remote desktop, a test's pointer) puts the pointer back where it points,
// near where it was before: that move counts from the nearer of the two.
// A move made before the mode started is reported where it was made: the
// mode's start already holds it, but the moves of a quick drag (a press
// that locks the pointer and all its motion in one batch) would be lost.
void X11WindowLayer::relativeMotion(X11Window& w, XId window, int32_t x, int32_t y, int32_t rootX,
                                    int32_t rootY, unsigned long serial) {
    if (long(serial - w.relativeFrom) < 0) {
        if (EventQueue* q = queue()) postMouseMoveEvent(*q, w.index, x, y, wheelX_, wheelY_, modifiers());
        return;
    }
    const int32_t cx = w.width / 2, cy = w.height / 2;
    if (w.centringPending && long(serial - w.centring) >= 0) {
        w.centringPending = false;
        w.centred = true;
        w.beforeX = w.rawX, w.beforeY = w.rawY;
        w.rawX = cx, w.rawY = cy;
    }
    if (x == w.rawX && y == w.rawY) return; // the re-centring's own move, or none
    if (w.centred) {
        w.centred = false;
        const auto far = [&](int32_t fromX, int32_t fromY) {
            return int64_t(x - fromX) * (x - fromX) + int64_t(y - fromY) * (y - fromY);
        };
        if (far(w.beforeX, w.beforeY) < far(cx, cy)) w.rawX = w.beforeX, w.rawY = w.beforeY;
    }
    const int32_t dx = x - w.rawX, dy = y - w.rawY;
    w.rawX = x, w.rawY = y;
    if (dx == 0 && dy == 0) return;
    w.virtualX += dx;
    w.virtualY += dy;
    // Back to the centre before the pointer meets an edge of the window or
    // stops at one of the screen.
    const bool nearWindowEdge = std::abs(x - cx) > 3 * w.width / 8 || std::abs(y - cy) > 3 * w.height / 8;
    const bool atScreenEdge = rootX <= 0 || rootY <= 0 || rootX >= DisplayWidth(display_, screen_) - 1 ||
                              rootY >= DisplayHeight(display_, screen_) - 1;
    if (!w.centringPending && (nearWindowEdge || atScreenEdge)) recentre(w, window);
    if (EventQueue* q = queue())
        postMouseMoveEvent(*q, w.index, w.virtualX, w.virtualY, wheelX_, wheelY_, modifiers());
}

void X11WindowLayer::pointerMotion(X11Window& w, XId window, int32_t x, int32_t y, int32_t rootX,
                                   int32_t rootY, unsigned long serial) {
    if (dragKind_ && followDrag(window, x, y, rootX, rootY)) return;
    EventQueue* q = queue();
    if (w.relative) {
        relativeMotion(w, window, x, y, rootX, rootY, serial);
        return;
    }
    if (w.customFrame && !capture_) {
        // The top band belongs to the frame: no moves there, and entering
        // it leaves the client area.
        int32_t hit =
            w.fullscreen || w.mode == 2 ? kHitClient : customFrameHit(x, y, w.width, frameBorder(screenDpi_));
        showFrameCursor(w, window, hit);
        if (hit != kHitClient) {
            if (w.leaveArmed && q) postSimpleEvent(*q, w.index, detached::kMouseLeaveEvent);
            w.leaveArmed = false;
            return;
        }
    }
    w.leaveArmed = true;
    if (q) postMouseMoveEvent(*q, w.index, x, y, wheelX_, wheelY_, modifiers());
}

void X11WindowLayer::pointerButton(X11Window& w, XId window, int32_t x, int32_t y, unsigned b, bool down) {
    EventQueue* q = queue();
    if (b >= 4 && b <= 7) {
        if (!down || !q) return;
        if (b == 4) wheelY_ += 1;
        if (b == 5) wheelY_ -= 1;
        if (b == 6) wheelX_ -= 1;
        if (b == 7) wheelX_ += 1;
        postMouseMoveEvent(*q, w.index, x, y, wheelX_, wheelY_, modifiers());
        return;
    }
    int32_t button = b == 1 ? 1 : b == 2 ? 2 : b == 3 ? 3 : 0;
    if (!button) return;
    if (down) {
        refreshHostedPositions();
        if (button == 1 && w.customFrame && !capture_ && !w.fullscreen && w.mode != 2) {
            int32_t hit = customFrameHit(x, y, w.width, frameBorder(screenDpi_));
            if (hit != kHitClient) {
                // A press on the top band resizes the window; the UI never sees it.
                setCapture(window);
                dragKind_ = kDragFrame + hit;
                dragWindow_ = window;
                dragRootX_ = w.x + x;
                dragRootY_ = w.y + y;
                dragX_ = w.x;
                dragY_ = w.y;
                dragW_ = w.width;
                dragH_ = w.height;
                return;
            }
        }
        // A click in a hosted child gives it the keyboard (a host's own
        // window keeps the focus otherwise, and the keys the child hears
        // then go back to the host unclaimed); the keys its UI does not
        // claim still go to the host.
        if (w.hosted && !w.focused && w.mapped) XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        // The window keeps the pointer until the release.
        setCapture(window);
    } else {
        bool frameDrag = dragKind_ > kDragFrame;
        releaseCapture();
        if (frameDrag) return;
    }
    if (q) postMouseButtonEvent(*q, w.index, x, y, wheelX_, wheelY_, button, down ? 1 : 0, modifiers());
}

// --- XInput2: pointer with smooth scrolling, touches ---------------------

void X11WindowLayer::selectInput2(XId window) {
    if (xiOpcode_ < 0) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_DeviceChanged);
    if (xiTouch_) {
        XISetMask(bits, XI_TouchBegin);
        XISetMask(bits, XI_TouchUpdate);
        XISetMask(bits, XI_TouchEnd);
    }
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display_, window, &mask, 1);
}

bool X11WindowLayer::applyScroll(const void* deviceEvent) {
    const auto* d = static_cast<const XIDeviceEvent*>(deviceEvent);
    auto it = scroll_.find(d->sourceid);
    if (it == scroll_.end()) {
        ScrollValuators axes;
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, d->sourceid, &count);
        for (int i = 0; info && i < info->num_classes; ++i)
            if (info->classes[i]->type == XIScrollClass) {
                auto* sc = reinterpret_cast<XIScrollClassInfo*>(info->classes[i]);
                axes.addAxis(sc->number, sc->scroll_type == XIScrollTypeVertical, sc->increment);
            }
        // The current positions are the baseline.
        float ignoredX = 0, ignoredY = 0;
        for (int i = 0; info && i < info->num_classes; ++i)
            if (info->classes[i]->type == XIValuatorClass) {
                auto* vc = reinterpret_cast<XIValuatorClassInfo*>(info->classes[i]);
                axes.apply(vc->number, vc->value, ignoredX, ignoredY);
            }
        if (info) XIFreeDeviceInfo(info);
        it = scroll_.emplace(d->sourceid, std::move(axes)).first;
    }
    if (it->second.empty()) return false;
    bool changed = false;
    const double* value = d->valuators.values;
    for (int bit = 0; bit < d->valuators.mask_len * 8; ++bit)
        if (XIMaskIsSet(d->valuators.mask, bit)) changed |= it->second.apply(bit, *value++, wheelX_, wheelY_);
    return changed;
}

void X11WindowLayer::setScrollAxes(int32_t device, const ScrollValuators& axes) {
    scroll_[device] = axes;
}

void X11WindowLayer::handleInput2(XEvent& ev) {
    XGenericEventCookie* cookie = &ev.xcookie;
    if (cookie->extension != xiOpcode_ || !XGetEventData(display_, cookie)) return;
    if (cookie->evtype == XI_DeviceChanged)
        scroll_.erase(static_cast<XIDeviceChangedEvent*>(cookie->data)->sourceid);
    else
        handleDeviceEvent(cookie->evtype, cookie->data);
    XFreeEventData(display_, cookie);
}

void X11WindowLayer::handleDeviceEvent(int evtype, const void* deviceEvent) {
    const auto* d = static_cast<const XIDeviceEvent*>(deviceEvent);
    X11Window* w = find(d->event);
    if (!w) return;
    noteActivity(*w);
    if (!w->enabled) return;
    modifiers_ = reconcileModifiers(modifiers_, unsigned(d->mods.effective));
    EventQueue* q = queue();
    int32_t x = int32_t(std::lround(d->event_x)), y = int32_t(std::lround(d->event_y));
    switch (evtype) {
    case XI_ButtonPress:
    case XI_ButtonRelease:
        // Wheel buttons made up from smooth scrolling are counted by the valuators.
        if ((d->flags & XIPointerEmulated) && d->detail >= 4 && d->detail <= 7) break;
        pointerButton(*w, d->event, x, y, unsigned(d->detail), evtype == XI_ButtonPress);
        break;
    case XI_Motion:
        if (applyScroll(d)) {
            if (q) postMouseMoveEvent(*q, w->index, x, y, wheelX_, wheelY_, modifiers());
            break;
        }
        pointerMotion(*w, d->event, x, y, int32_t(std::lround(d->root_x)), int32_t(std::lround(d->root_y)),
                      d->serial);
        break;
    case XI_TouchBegin:
    case XI_TouchUpdate:
    case XI_TouchEnd: {
        int32_t phase = evtype == XI_TouchBegin ? 0 : evtype == XI_TouchEnd ? 1 : 2;
        if (q) postTouchEvent(*q, w->index, phase, x, y, int32_t(d->detail), modifiers());
        break;
    }
    default:
        break;
    }
}

void X11WindowLayer::updateTextArea(unsigned long window) {
    DetachedPlatform* p = platform();
    if (!p) return;
    const DetachedPlatform::ImeArea a = p->imeArea();
    const int32_t rect[4] = {a.x, a.y, a.width, a.height};
    if (window == textAreaWindow_ && a.enabled == textAreaEnabled_ && std::equal(rect, rect + 4, textArea_))
        return;
    textAreaWindow_ = window;
    textAreaEnabled_ = a.enabled;
    std::copy(rect, rect + 4, textArea_);
    services_.setTextArea(window, a.enabled, a.x, a.y, a.width, a.height);
}

namespace {

// Whether a focus event of a window tells that the focus came into it or
// its inner windows from outside, or left them: not a move between the
// window and a window inside it (NotifyInferior), not the window under the
// pointer while the focus is PointerRoot (NotifyPointer; the focus itself
// did not move to or from the window), and not the root windows' own
// details (NotifyPointerRoot, NotifyDetailNone).
bool crossesTheWindow(int detail) {
    return detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyNonlinear ||
           detail == NotifyNonlinearVirtual;
}

} // namespace

// The framework hears of a window's focus when it truly comes or goes. A
// keyboard grab (another client's, such as a window manager's window
// switcher, or our own) is a loss until it ends: its focus-out is NotifyGrab
// and its focus-in NotifyUngrab. A focus change while the keyboard is grabbed
// (NotifyWhileGrabbed) may repeat what the grab already told; only changes
// of the window's state go on, so every loss is followed by one return.
bool X11WindowLayer::pointerInside(const X11Window& w, unsigned long window) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = -1, y = -1;
    unsigned mask = 0;
    if (!XQueryPointer(display_, Window(window), &root, &child, &rx, &ry, &x, &y, &mask)) return false;
    return x >= 0 && y >= 0 && x < w.width && y < w.height;
}

void X11WindowLayer::handleFocus(XEvent& ev, X11Window& w, bool in) {
    // A hosted child hears the keys of the host's window that has the focus
    // while the pointer is in it (NotifyPointer); the focus going to a
    // host's window around it with the pointer inside (NotifyAncestor)
    // leaves it the keys.
    const bool viaPointer = w.hosted && ev.xfocus.detail == NotifyPointer;
    const bool keepsKeys =
        !in && w.hosted && ev.xfocus.detail == NotifyAncestor && pointerInside(w, ev.xfocus.window);
    // Whatever the detail, the keys go up where this window may not hear
    // them: a loss lets go of every key it holds (the focus given elsewhere
    // while the pointer stays, a grab, the focus following the pointer out
    // of it), and a return lets go of those that went up unheard meanwhile.
    releaseKeysUpMeanwhile(ev.xfocus.window, !in && !keepsKeys);
    if (in) resyncModifiers();
    if (keepsKeys) return;
    if (!(crossesTheWindow(ev.xfocus.detail) || viaPointer) || w.focused == in) return;
    w.focused = in;
    if (in)
        focus_ = ev.xfocus.window;
    else if (focus_ == ev.xfocus.window)
        focus_ = 0;
    if (EventQueue* q = queue()) postFocusChangedEvent(*q, w.index, in ? 1 : 0);
}

void X11WindowLayer::handleEvent(XEvent& ev) {
    // The composition window follows the text area the UI reported last.
    if (ev.type == KeyPress) updateTextArea(ev.xany.window);
    if (services_.filterEvent(ev)) return;
    if (ev.type == GenericEvent) {
        handleInput2(ev);
        return;
    }
    if (ev.type == PropertyNotify && ev.xproperty.window == root_) {
        if (ev.xproperty.atom == XA_RESOURCE_MANAGER) followScreenDpi();
        return;
    }
    X11Window* w = find(ev.xany.window);
    if (!w) {
        if (ev.type == MapNotify || ev.type == UnmapNotify) followHostVisibility();
        return;
    }
    EventQueue* q = queue();
    if (ev.type == Expose || ev.type == ButtonPress || ev.type == ButtonRelease || ev.type == MotionNotify)
        noteActivity(*w);
    switch (ev.type) {
    case KeyPress:
        handleKey(ev, true);
        break;
    case KeyRelease:
        handleKey(ev, false);
        break;
    case ButtonPress:
    case ButtonRelease:
        modifiers_ = reconcileModifiers(modifiers_, ev.xbutton.state);
        if (w->enabled)
            pointerButton(*w, ev.xbutton.window, ev.xbutton.x, ev.xbutton.y, ev.xbutton.button,
                          ev.type == ButtonPress);
        break;
    case MotionNotify:
        modifiers_ = reconcileModifiers(modifiers_, ev.xmotion.state);
        if (w->enabled)
            pointerMotion(*w, ev.xmotion.window, ev.xmotion.x, ev.xmotion.y, ev.xmotion.x_root,
                          ev.xmotion.y_root, ev.xmotion.serial);
        break;
    case EnterNotify:
        // Scroll positions are measured afresh after the pointer was away,
        // and keys released meanwhile (with the focus following the pointer
        // elsewhere) go up.
        for (auto& [device, axes] : scroll_) axes.reset();
        releaseKeysUpMeanwhile(ev.xcrossing.window, false);
        break;
    case LeaveNotify:
        // With the focus following the pointer (PointerRoot, as without a
        // window manager), or on a host's window around a hosted child, the
        // keys go where the pointer goes: the window hears them no more,
        // and every key it holds goes up.
        if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior &&
            ((w->hosted && !w->focused) || focusFollowsPointer()))
            releaseKeysUpMeanwhile(ev.xcrossing.window, true);
        if (ev.xcrossing.mode == NotifyNormal && w->leaveArmed) {
            w->leaveArmed = false;
            if (q) postSimpleEvent(*q, w->index, detached::kMouseLeaveEvent);
        }
        break;
    case Expose:
        if (ev.xexpose.count == 0 && q) postSimpleEvent(*q, w->index, detached::kRepaintEvent);
        break;
    case ConfigureNotify:
        handleConfigure(ev, *w);
        break;
    case MapNotify:
        w->mapped = true;
        // Shown again after being minimised: the manager's state says which.
        if (w->mode == 1) {
            w->mode = 0;
            if (!readManagedState(*w, ev.xmap.window)) postSizeMove(*w);
        }
        w->hostHidden = false;
        if (DetachedPlatform* p = platform()) p->setWindowVisible(w->index, true);
        if (w->hosted) followHostVisibility();
        if (w->activateOnMap) activate(NativeWindow(ev.xmap.window));
        break;
    case UnmapNotify:
        w->mapped = false;
        if (DetachedPlatform* p = platform()) p->setWindowVisible(w->index, false);
        break;
    case DestroyNotify:
        // A hosted child whose host destroyed its window: hidden from now
        // on; the record stays until the platform destroys the window.
        if (ev.xdestroywindow.window == ev.xany.window && w->hosted) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                w->gone = true;
                w->mapped = false;
            }
            if (DetachedPlatform* p = platform()) p->setWindowVisible(w->index, false);
        }
        break;
    case FocusIn:
    case FocusOut:
        handleFocus(ev, *w, ev.type == FocusIn);
        break;
    case PropertyNotify:
        if (ev.xproperty.atom == atom("_NET_WM_STATE") || ev.xproperty.atom == atom("WM_STATE"))
            readManagedState(*w, ev.xproperty.window);
        break;
    case ClientMessage:
        // Closing is the UI's decision: the window stays.
        if (ev.xclient.message_type == wmProtocols_ && Atom(ev.xclient.data.l[0]) == wmDelete_ && q)
            postSimpleEvent(*q, w->index, detached::kCloseEvent);
        break;
    default:
        break;
    }
}

} // namespace qv::platform::x11
