#pragma once
// The mini host's editor side: its own Xvfb, a top-level window as the
// host's window, a run loop (poll over the registered descriptors and
// timers on the test's thread, which plays the host's UI thread), a frame
// whose resizeView sizes that window and then calls the view's onSize, and
// a recording handler whose createContextMenu gives recording menus.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mini_host.h"
#include "platform/x11/tests/x11_test_support.h"
#include "vst3/abi/gui.h"
#include "vst3/host_window.h"
#include "vst3/text16.h"
#include <X11/Xatom.h>

namespace mini_host {

using Clock = std::chrono::steady_clock;

class RunLoop final : public CountedRunLoop {
public:
    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        if (!handler || fd < 0) return kInvalidArgument;
        handler->addRef();
        fds.push_back({handler, fd, true});
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler* handler) override {
        bool found = false;
        for (Fd& f : fds)
            if (f.handler == handler && f.live) {
                f.live = false;
                handler->release();
                found = true;
            }
        return found ? kResultOk : kInvalidArgument;
    }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        if (!handler || ms == 0) return kInvalidArgument;
        handler->addRef();
        timers.push_back(
            {handler, std::chrono::milliseconds(ms), Clock::now() + std::chrono::milliseconds(ms), true, 0});
        ++timerRegistrations;
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override {
        bool found = false;
        for (Timer& t : timers)
            if (t.handler == handler && t.live) {
                t.live = false;
                handler->release();
                found = true;
            }
        return found ? kResultOk : kInvalidArgument;
    }

    // Runs the loop for ms milliseconds (at least one round).
    void run(int ms) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            round(end);
        } while (Clock::now() < end);
    }
    // Runs until done() holds or ms passed (by default a clock that only
    // bounds a failure: a loaded machine runs the editor seconds late);
    // answers done().
    template <typename F> bool runUntil(F done, int ms = qv::platform::x11::xtest::kStateWaitMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() >= end) return false;
            round(std::min(end, Clock::now() + std::chrono::milliseconds(20)));
        }
        return true;
    }
    size_t liveTimers() const {
        return size_t(std::count_if(timers.begin(), timers.end(), [](const Timer& t) { return t.live; }));
    }
    size_t liveHandlers() const {
        return size_t(std::count_if(fds.begin(), fds.end(), [](const Fd& f) { return f.live; }));
    }
    // Ticks a timer had, by handler (0 when none).
    int ticksOf(Linux::ITimerHandler* handler) const {
        int n = 0;
        for (const Timer& t : timers)
            if (t.handler == handler) n += t.ticks;
        return n;
    }
    std::vector<Linux::ITimerHandler*> liveTimerHandlers() const {
        std::vector<Linux::ITimerHandler*> out;
        for (const Timer& t : timers)
            if (t.live) out.push_back(t.handler);
        return out;
    }

    int timerRegistrations = 0;

private:
    struct Fd {
        Linux::IEventHandler* handler;
        int fd;
        bool live;
    };
    struct Timer {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds period;
        Clock::time_point due;
        bool live;
        int ticks;
    };

    void round(Clock::time_point end) {
        Clock::time_point next = end;
        for (const Timer& t : timers)
            if (t.live) next = std::min(next, t.due);
        std::vector<pollfd> p;
        std::vector<size_t> which;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].live) {
                p.push_back({fds[i].fd, POLLIN, 0});
                which.push_back(i);
            }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        poll(p.data(), p.size(), int(std::max<int64_t>(0, wait)));
        // Handlers may register and unregister while they run: by index.
        for (size_t k = 0; k < p.size(); ++k)
            if ((p[k].revents & POLLIN) && fds[which[k]].live)
                fds[which[k]].handler->onFDIsSet(fds[which[k]].fd);
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].live && timers[i].due <= now) {
                timers[i].due = now + timers[i].period;
                ++timers[i].ticks;
                timers[i].handler->onTimer();
            }
    }

    std::vector<Fd> fds;
    std::vector<Timer> timers;
};

// The host's frame: resizeView sizes the host's window, then calls onSize.
class Frame final : public IPlugFrame {
public:
    Frame(Display* display, Window window, RunLoop* loop) : display_(display), window_(window), loop_(loop) {}
    tresult queryInterface(const TUID id, void** obj) override {
        if (sameUid(id, kFUnknownIid) || sameUid(id, kIPlugFrameIid)) {
            *obj = this;
            return kResultOk;
        }
        if (loop_ && sameUid(id, Linux::kIRunLoopIid)) return loop_->queryInterface(id, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        resizes.push_back(*r);
        if (refuse || windowGone) return kResultFalse;
        XResizeWindow(display_, window_, unsigned(std::max(1, r->getWidth())),
                      unsigned(std::max(1, r->getHeight())));
        XSync(display_, False);
        view->onSize(r);
        return kResultOk;
    }
    std::vector<ViewRect> resizes;
    bool refuse = false;
    bool windowGone = false; // the host destroyed its window

private:
    Display* display_;
    Window window_;
    RunLoop* loop_;
};

// The host's connection and its top-level windows.
class HostDisplay {
public:
    bool open() {
        auto& server = qv::platform::x11::xtest::XvfbServer::instance();
        if (!server.running()) return false;
        setenv("DISPLAY", server.display().c_str(), 1);
        display = XOpenDisplay(server.display().c_str());
        return display != nullptr;
    }
    ~HostDisplay() {
        if (display) XCloseDisplay(display);
    }
    Window makeWindow(int w, int h) {
        Window win = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h),
                                         0, 0, 0x202020);
        XSelectInput(display, win, StructureNotifyMask);
        XMapWindow(display, win);
        XSync(display, False);
        return win;
    }
    // A host window that embeds as an XEmbed socket does: the children's
    // configure requests come to the host (serveConfigureRequests), which
    // decides their size.
    Window makeEmbeddingWindow(int w, int h) {
        Window win = makeWindow(w, h);
        XSelectInput(display, win, StructureNotifyMask | SubstructureNotifyMask | SubstructureRedirectMask);
        XSync(display, False);
        return win;
    }
    // Maps the children that asked to be mapped, grants the size of each
    // configure request that reached the host and tells the child with a
    // made-up ConfigureNotify, as a socket does; drops the host's other
    // events.
    void serveConfigureRequests() {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapRequest) XMapWindow(display, e.xmaprequest.window);
            if (e.type != ConfigureRequest) continue;
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges c{};
            c.width = r.width;
            c.height = r.height;
            XConfigureWindow(display, r.window, unsigned(r.value_mask & (CWWidth | CWHeight)), &c);
            XEvent told{};
            told.xconfigure.type = ConfigureNotify;
            told.xconfigure.event = told.xconfigure.window = r.window;
            told.xconfigure.width = r.width;
            told.xconfigure.height = r.height;
            XSendEvent(display, r.window, False, StructureNotifyMask, &told);
        }
        XSync(display, False);
    }
    // The children of a host window (the plug-in's child window).
    std::vector<Window> children(Window w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(display, w, &root, &parent, &kids, &n)) {
            out.assign(kids, kids + n);
            if (kids) XFree(kids);
        }
        return out;
    }
    bool size(Window w, int& width, int& height) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, w, &a)) return false;
        width = a.width;
        height = a.height;
        return true;
    }
    // Waits until the server has the window at that size (another
    // connection asked for it); answers whether it came.
    bool waitForSize(Window w, int width, int height, int ms = qv::platform::x11::xtest::kStateWaitMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        int cw = 0, ch = 0;
        while (size(w, cw, ch) && (cw != width || ch != height) && Clock::now() < end) usleep(5000);
        return cw == width && ch == height;
    }
    // The Xft.dpi of the screen, as desktops set it.
    void setDpi(int dpi) {
        std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                        int(text.size()));
        XSync(display, False);
    }
    Display* display = nullptr;
};

} // namespace mini_host
