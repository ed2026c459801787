#pragma once
// Another program dragging files over ours: an XDND source on its own
// connection to the display, which finds the target's window, checks that
// it takes drops, enters it with a list of types, moves over it and drops,
// and hands the file list over whenever the target asks for the data.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_selection.h"

namespace qv::platform::x11::xtest {

// The viewable top-level window (a child of the root) with that title, 0
// for none.
inline Window topLevelTitled(Display* d, const char* title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name && std::string(name) == title &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

class OtherProgramDrag {
public:
    OtherProgramDrag(const std::string& display, std::string uriList)
        : d_(XOpenDisplay(display.c_str())), list_(std::move(uriList)) {
        if (!d_) return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        for (auto [atom, name] : {std::pair{&aware_, "XdndAware"},
                                  {&enter_, "XdndEnter"},
                                  {&position_, "XdndPosition"},
                                  {&status_, "XdndStatus"},
                                  {&drop_, "XdndDrop"},
                                  {&finished_, "XdndFinished"},
                                  {&selection_, "XdndSelection"},
                                  {&uriListType_, "text/uri-list"}})
            *atom = XInternAtom(d_, name, False);
        XSetSelectionOwner(d_, selection_, w_, CurrentTime);
        XSync(d_, False);
    }
    ~OtherProgramDrag() {
        if (!d_) return;
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    OtherProgramDrag(const OtherProgramDrag&) = delete;
    OtherProgramDrag& operator=(const OtherProgramDrag&) = delete;

    bool open() const { return d_ != nullptr; }
    Atom atom(const char* name) { return XInternAtom(d_, name, False); }
    Atom uriListType() const { return uriListType_; }

    Window topLevel(const char* title) { return topLevelTitled(d_, title); }
    // The XDND version the window's XdndAware property offers, 0 for none.
    long awareVersion(Window target) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long version = 0;
        if (XGetWindowProperty(d_, target, aware_, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &data) ==
                Success &&
            data && type == XA_ATOM && format == 32 && n == 1)
            version = long(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return version;
    }
    // Enter offering at most three types (version 5).
    void enter(Window target, std::vector<Atom> types) {
        types.resize(3, 0);
        send(target, enter_, 5L << 24, long(types[0]), long(types[1]), long(types[2]));
    }
    // A position in screen coordinates with the action; the target's
    // XdndStatus in out.
    bool moveTo(Window target, int x, int y, Atom action, XClientMessageEvent& out) {
        send(target, position_, 0, long(x) << 16 | long(y), CurrentTime, long(action));
        return waitFor(status_, out);
    }
    // The drop; the target's XdndFinished in out.
    bool dropOn(Window target, XClientMessageEvent& out) {
        send(target, drop_, 0, CurrentTime, 0, 0);
        return waitFor(finished_, out);
    }

private:
    void send(Window to, Atom type, long l1, long l2, long l3, long l4) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = to;
        ev.xclient.message_type = type;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(w_);
        ev.xclient.data.l[1] = l1;
        ev.xclient.data.l[2] = l2;
        ev.xclient.data.l[3] = l3;
        ev.xclient.data.l[4] = l4;
        XSendEvent(d_, to, False, NoEventMask, &ev);
        XFlush(d_);
    }
    // Hands the file list to whoever asks for it until a message of that
    // type comes (a loaded machine running a debug build may take seconds).
    bool waitFor(Atom type, XClientMessageEvent& out) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            if (XPending(d_) == 0) {
                pollfd fd{ConnectionNumber(d_), POLLIN, 0};
                poll(&fd, 1, 100);
                continue;
            }
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type == SelectionRequest) {
                const XSelectionRequestEvent& req = ev.xselectionrequest;
                XChangeProperty(d_, req.requestor, req.property, uriListType_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list_.data()), int(list_.size()));
                answerSelectionRequest(d_, ev, req.property);
            } else if (ev.type == ClientMessage && ev.xclient.message_type == type) {
                out = ev.xclient;
                return true;
            }
        }
        return false;
    }

    Display* d_ = nullptr;
    Window w_ = 0;
    std::string list_;
    Atom aware_ = 0, enter_ = 0, position_ = 0, status_ = 0, drop_ = 0, finished_ = 0, selection_ = 0,
         uriListType_ = 0;
};

} // namespace qv::platform::x11::xtest
