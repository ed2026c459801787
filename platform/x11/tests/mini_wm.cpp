#include "platform/x11/tests/mini_wm.h"

#include "platform/x11/x11_connection_loss.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv::platform::x11::xtest {

namespace {

bool gRedirectFailed = false;
int redirectError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) gRedirectFailed = true;
    return 0;
}

// Errors on the manager's own connection: a window can go between the
// event that names it and the request that answers it; a manager goes on.
// Errors of the other connections go to the handler that was there.
std::atomic<Display*> gManagerDisplay{nullptr};
XErrorHandler gOtherErrors = nullptr;
int managerError(Display* d, XErrorEvent* e) {
    if (d == gManagerDisplay.load()) return 0;
    return gOtherErrors ? gOtherErrors(d, e) : 0;
}

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

const char* const kSupported[] = {
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_MODAL",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
};

} // namespace

bool MiniWindowManager::start(const std::string& displayName) {
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return false;
    display_ = d;
    root_ = DefaultRootWindow(d);
    gRedirectFailed = false;
    XErrorHandler previous = XSetErrorHandler(redirectError);
    XSelectInput(d, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (gRedirectFailed) {
        XCloseDisplay(d);
        display_ = nullptr;
        return false;
    }
    gManagerDisplay = d;
    if (XErrorHandler was = XSetErrorHandler(managerError); was != managerError) gOtherErrors = was;
    check_ = XCreateSimpleWindow(d, root_, -10, -10, 1, 1, 0, 0, 0);
    Window check = check_;
    Atom checkAtom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, root_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    XChangeProperty(d, check_, checkAtom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    const char name[] = "mini-wm";
    XChangeProperty(d, check_, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name), int(sizeof name - 1));
    std::vector<Atom> supported;
    for (const char* s : kSupported) supported.push_back(XInternAtom(d, s, False));
    XChangeProperty(d, root_, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported.data()), int(supported.size()));
    XSync(d, False);
    if (pipe(wakeFds_) != 0) {
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void MiniWindowManager::stop() {
    if (thread_.joinable()) {
        char c = 1;
        ssize_t n = write(wakeFds_[1], &c, 1);
        (void)n;
        thread_.join();
    }
    for (int& fd : wakeFds_)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    if (Display* d = dpy(display_)) {
        XDeleteProperty(d, root_, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
        XDeleteProperty(d, root_, XInternAtom(d, "_NET_SUPPORTED", False));
        XDestroyWindow(d, check_);
        XSync(d, False);
        XCloseDisplay(d);
        display_ = nullptr;
        gManagerDisplay = nullptr;
    }
}

void MiniWindowManager::run() {
    Display* d = dpy(display_);
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            handle(&ev);
        }
        // The flush can read events into the queue, where the descriptor
        // no longer shows them: those are taken before any wait.
        if (flushBeforeWait(d)) continue;
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) return;
    }
}

MiniWindowManager::Managed* MiniWindowManager::managed(unsigned long window) {
    for (Managed& m : windows_)
        if (m.window == window) return &m;
    return nullptr;
}

void MiniWindowManager::applyGeometry(unsigned long window) {
    Display* d = dpy(display_);
    Managed* m = managed(window);
    if (!m) return;
    int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    if (m->fullscreen || m->maximised)
        XMoveResizeWindow(d, window, 0, 0, unsigned(sw), unsigned(sh));
    else
        XMoveResizeWindow(d, window, m->x, m->y, unsigned(m->width), unsigned(m->height));
}

void MiniWindowManager::setWmState(unsigned long window, long state) {
    Display* d = dpy(display_);
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    long value[2] = {state, 0};
    XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value),
                    2);
}

// One message changes up to two states and the property is written once,
// as managers do: a window maximised both ways is never seen half-maximised.
void MiniWindowManager::changeState(unsigned long window, long action, unsigned long first,
                                    unsigned long second) {
    if (!first && !second) return;
    Display* d = dpy(display_);
    Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
    std::vector<Atom> states;
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data)
        states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    if (data) XFree(data);
    Managed* m = managed(window);
    const bool wasEnlarged = m && (m->fullscreen || m->maximised);
    for (Atom state : {Atom(first), Atom(second)}) {
        if (!state) continue;
        bool has = std::find(states.begin(), states.end(), state) != states.end();
        bool on = action == 1 || (action == 2 && !has);
        std::erase(states, state);
        if (on) states.push_back(state);
        if (!m) continue;
        if (state == XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)) m->fullscreen = on;
        if (state == XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False) ||
            state == XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False))
            m->maximised = on;
    }
    XChangeProperty(d, window, netState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
    if (m && wasEnlarged != (m->fullscreen || m->maximised)) applyGeometry(window);
}

void MiniWindowManager::handle(void* event) {
    Display* d = dpy(display_);
    XEvent& ev = *static_cast<XEvent*>(event);
    switch (ev.type) {
    case MapRequest: {
        Window w = ev.xmaprequest.window;
        if (!managed(w)) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d, w, &a)) break;
            windows_.push_back({w, a.x, a.y, a.width, a.height, false, false});
        }
        XMapWindow(d, w);
        setWmState(w, NormalState);
        // States written before mapping take effect now.
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            std::vector<Atom> states(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
            for (Atom s : states) changeState(w, 1, s, 0);
        }
        if (data) XFree(data);
        break;
    }
    case ConfigureRequest: {
        XConfigureRequestEvent& r = ev.xconfigurerequest;
        XWindowChanges c{};
        c.x = r.x;
        c.y = r.y;
        c.width = r.width;
        c.height = r.height;
        c.border_width = r.border_width;
        c.sibling = r.above;
        c.stack_mode = r.detail;
        Managed* m = managed(r.window);
        if (m && !m->fullscreen && !m->maximised) {
            if (r.value_mask & CWX) m->x = r.x;
            if (r.value_mask & CWY) m->y = r.y;
            if (r.value_mask & CWWidth) m->width = r.width;
            if (r.value_mask & CWHeight) m->height = r.height;
        }
        XConfigureWindow(d, r.window, unsigned(r.value_mask), &c);
        break;
    }
    case DestroyNotify:
        std::erase_if(windows_, [&](const Managed& m) { return m.window == ev.xdestroywindow.window; });
        break;
    case ClientMessage: {
        XClientMessageEvent& c = ev.xclient;
        if (c.message_type == XInternAtom(d, "_NET_WM_STATE", False)) {
            ++stateMessages_;
            changeState(c.window, c.data.l[0], static_cast<unsigned long>(c.data.l[1]),
                        static_cast<unsigned long>(c.data.l[2]));
        } else if (c.message_type == XInternAtom(d, "WM_CHANGE_STATE", False) && c.data.l[0] == IconicState &&
                   managed(c.window)) {
            // Iconified: unmapped until the client maps it again.
            XUnmapWindow(d, c.window);
            setWmState(c.window, IconicState);
        } else if (c.message_type == XInternAtom(d, "_NET_ACTIVE_WINDOW", False)) {
            ++activeMessages_;
            XRaiseWindow(d, c.window);
            XSetInputFocus(d, c.window, RevertToPointerRoot, CurrentTime);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace qv::platform::x11::xtest
