#include "platform/x11/x11_dnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/drop_data.h"
#include "platform/platform_events.h"
#include "platform/x11/x11_selection.h"
#include "platform/x11/x11_transfer_data.h"

namespace qv::platform::x11 {

namespace {

constexpr int kVersion = 5;
constexpr double kFinishWait = 3.0; // seconds a target may take to read a drop
constexpr double kStatusWait = 2.0; // seconds a released drag waits for the latest status

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::vector<unsigned long> atomList(Display* d, Window w, Atom property) {
    std::vector<unsigned long> out;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data && format == 32)
        out = atomItems(std::string(reinterpret_cast<const char*>(data), items * sizeof(long)));
    if (data) XFree(data);
    return out;
}

// One protocol message of five values to window to.
void sendXdnd(Display* d, Window to, Atom type, std::array<long, 5> values) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    for (size_t i = 0; i < values.size(); ++i) ev.xclient.data.l[i] = values[i];
    XSendEvent(d, to, False, NoEventMask, &ev);
    XFlush(d);
}

std::string localHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace

XdndAtoms::XdndAtoms(Display* d) {
    auto a = [d](const char* n) { return XInternAtom(d, n, False); };
    aware = a("XdndAware");
    enter = a("XdndEnter");
    position = a("XdndPosition");
    status = a("XdndStatus");
    leave = a("XdndLeave");
    drop = a("XdndDrop");
    finished = a("XdndFinished");
    selection = a("XdndSelection");
    typeList = a("XdndTypeList");
    actionList = a("XdndActionList");
    copy = a("XdndActionCopy");
    move = a("XdndActionMove");
    link = a("XdndActionLink");
    ask = a("XdndActionAsk");
    uriList = a("text/uri-list");
}

// --- Target ---------------------------------------------------------------

XdndTarget::XdndTarget(Display* d, Post post) : display_(d), post_(std::move(post)), atoms_(d) {
    data_ = XInternAtom(d, "KMO_XDND_DATA", False);
}

void XdndTarget::makeAware(unsigned long window) {
    Atom version = kVersion;
    XChangeProperty(display_, window, atoms_.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    aware_.insert(window);
}

void XdndTarget::forget(unsigned long window) {
    aware_.erase(window);
    if (drag_.target == window) drag_ = Drag{};
}

uint32_t XdndTarget::effectOfAction(unsigned long action) const {
    if (action == atoms_.copy) return kDropCopy;
    if (action == atoms_.move) return kDropMove;
    if (action == atoms_.link) return kDropLink;
    return kDropNone;
}

unsigned long XdndTarget::actionOfEffect(uint32_t effect) const {
    if (effect == kDropCopy) return atoms_.copy;
    if (effect == kDropMove) return atoms_.move;
    return None;
}

int32_t XdndTarget::heldModifiers() {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    int32_t bits = 0;
    if (mask & ControlMask) bits |= detached::kModLeftCtrl;
    if (mask & ShiftMask) bits |= detached::kModLeftShift;
    if (mask & Mod1Mask) bits |= detached::kModLeftAlt;
    if (mask & Mod4Mask) bits |= detached::kModLeftSuper;
    return bits;
}

uint32_t XdndTarget::offeredEffects(unsigned long action) {
    // The action asked for, and with "ask" the source's list of actions.
    uint32_t offered = effectOfAction(action);
    for (Atom a : atomList(display_, drag_.source, atoms_.actionList)) offered |= effectOfAction(a);
    return offered;
}

void XdndTarget::sendStatus() {
    bool accept = drag_.accepting && drag_.effect != kDropNone;
    // Bit 1: every move wanted, not only those leaving a rectangle.
    sendXdnd(
        display_, drag_.source, atoms_.status,
        {long(drag_.target), (accept ? 1 : 0) | 2, 0, 0, accept ? long(actionOfEffect(drag_.effect)) : 0});
}

void XdndTarget::sendFinished(bool accepted) {
    sendXdnd(display_, drag_.source, atoms_.finished,
             {long(drag_.target), accepted ? 1 : 0, accepted ? long(actionOfEffect(drag_.effect)) : 0, 0, 0});
}

void XdndTarget::askForFiles(unsigned long time) {
    drag_.asked = true;
    XDeleteProperty(display_, drag_.target, data_);
    XConvertSelection(display_, atoms_.selection, atoms_.uriList, data_, drag_.target, time);
    XFlush(display_);
}

bool XdndTarget::handleClientMessage(const XEvent& event) {
    if (event.type != ClientMessage) return false;
    const XClientMessageEvent& m = event.xclient;
    Atom type = m.message_type;
    if (type != atoms_.enter && type != atoms_.position && type != atoms_.leave && type != atoms_.drop)
        return false;
    XdndItems items;
    if (!aware_.count(m.window) || !xdndItems(m.format, m.data.l, items)) return true;
    const Window source = Window(items.l[0]) & 0xFFFFFFFFul;
    if (type == atoms_.enter) {
        const XdndEnter enter = decodeXdndEnter(items);
        drag_ = Drag{};
        drag_.source = enter.source;
        drag_.target = m.window;
        drag_.version = enter.version;
        const std::vector<unsigned long> types =
            enter.typeList ? atomList(display_, enter.source, atoms_.typeList) : enter.types;
        for (Atom t : types) {
            if (t == atoms_.uriList) drag_.offersFiles = true;
            char* name = XGetAtomName(display_, t);
            if (!name) continue;
            std::string n = name;
            XFree(name);
            if (n == "UTF8_STRING" || n == "STRING" || n == "TEXT" || n.rfind("text/plain", 0) == 0)
                drag_.offersText = true;
        }
        drag_.accepting = drag_.offersFiles || drag_.offersText;
        return true;
    }
    if (source != drag_.source || m.window != drag_.target) return true;
    if (type == atoms_.position) {
        const XdndPosition at = decodeXdndPosition(items);
        Window child;
        int cx = 0, cy = 0;
        XTranslateCoordinates(display_, DefaultRootWindow(display_), drag_.target, at.rootX, at.rootY, &cx,
                              &cy, &child);
        drag_.x = cx;
        drag_.y = cy;
        drag_.time = at.time;
        drag_.offered = offeredEffects(at.action);
        drag_.modifiers = heldModifiers();
        uint32_t keys = 0;
        if (drag_.modifiers & detached::kModLeftCtrl) keys |= kDropKeyCtrl;
        if (drag_.modifiers & detached::kModLeftShift) keys |= kDropKeyShift;
        drag_.effect = drag_.accepting ? chooseDropEffect(keys, drag_.offered) : kDropNone;
        if (!drag_.accepting) {
            sendStatus();
            return true;
        }
        if (drag_.offersFiles && !drag_.havePaths) {
            // The answer waits for the file list; it calls the enter hook.
            if (!drag_.asked) askForFiles(drag_.time);
            return true;
        }
        if (!drag_.entered) {
            drag_.entered = true;
        } else if (post_) {
            post_(drag_.target, 1, drag_.x, drag_.y, {}, drag_.modifiers);
        }
        sendStatus();
        return true;
    }
    if (type == atoms_.leave) {
        if (post_) post_(drag_.target, 2, 0, 0, {}, 0);
        drag_ = Drag{};
        return true;
    }
    // Drop.
    drag_.time = decodeXdndDrop(items, drag_.version).time; // CurrentTime before version 1
    if (!drag_.accepting || drag_.effect == kDropNone) {
        sendFinished(false);
        drag_ = Drag{};
        return true;
    }
    if (drag_.offersFiles && !drag_.havePaths) {
        drag_.dropPending = true;
        if (!drag_.asked) askForFiles(drag_.time);
        return true;
    }
    drop();
    return true;
}

void XdndTarget::drop() {
    if (!drag_.paths.empty() && post_) post_(drag_.target, 3, drag_.x, drag_.y, drag_.paths, drag_.modifiers);
    sendFinished(true);
    drag_ = Drag{};
}

void XdndTarget::pathsArrived() {
    drag_.havePaths = true;
    if (drag_.dropPending) {
        drop();
        return;
    }
    drag_.entered = true;
    if (!drag_.paths.empty() && post_) post_(drag_.target, 0, drag_.x, drag_.y, drag_.paths, drag_.modifiers);
    sendStatus();
}

bool XdndTarget::handleSelectionNotify(const XEvent& event) {
    if (event.type != SelectionNotify || event.xselection.selection != atoms_.selection) return false;
    if (!drag_.asked || event.xselection.requestor != drag_.target) return true;
    drag_.paths.clear();
    if (event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // The list comes from another program: a megabyte holds thousands
        // of paths, and a longer one is refused whole rather than cut
        // inside a name.
        if (XGetWindowProperty(display_, drag_.target, data_, 0, kMaxDropListBytes / 4, True, AnyPropertyType,
                               &type, &format, &items, &after, &data) == Success &&
            data && format == 8 && after == 0)
            drag_.paths = pathsFromUriList(std::string_view(reinterpret_cast<const char*>(data), items),
                                           localHostName());
        if (data) XFree(data);
        if (after != 0) XDeleteProperty(display_, drag_.target, data_);
    }
    pathsArrived();
    return true;
}

// --- Source ---------------------------------------------------------------

XdndSource::XdndSource(Display* d) : display_(d), atoms_(d) {
    root_ = DefaultRootWindow(d);
    int event = 0, error = 0;
    if (!XQueryExtension(d, "XInputExtension", &xiOpcode_, &event, &error)) xiOpcode_ = -1;
}

bool XdndSource::begin(unsigned long window, const std::vector<std::string>& paths) {
    uriList_ = uriListFromPaths(paths);
    if (uriList_.empty() || !window) return false;
    window_ = window;
    target_ = 0;
    result_ = 0;
    accepted_ = dropped_ = waitingStatus_ = pendingMove_ = answered_ = releasing_ = false;
    XSetSelectionOwner(display_, atoms_.selection, window_, CurrentTime);
    Atom actions[] = {atoms_.copy, atoms_.move};
    XChangeProperty(display_, window_, atoms_.actionList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions), 2);
    Atom types[] = {atoms_.uriList};
    XChangeProperty(display_, window_, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types), 1);
    XGrabPointer(display_, window_, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display_);
    return true;
}

void XdndSource::end() {
    if (!window_) return;
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
    window_ = 0;
    target_ = 0;
}

// A release while the target's answer to the latest position is on its way
// waits for that answer; a target that never answered is left at once.
void XdndSource::release(unsigned long time) {
    if (dropped_ || releasing_) return;
    if (target_ && waitingStatus_ && answered_) {
        releasing_ = true;
        releaseTime_ = time;
        releasedAt_ = seconds();
        return;
    }
    finishRelease(time);
}

void XdndSource::finishRelease(unsigned long time) {
    releasing_ = false;
    dropped_ = true;
    droppedAt_ = seconds();
    if (target_ && accepted_) {
        dropTime_ = time;
        sendMessage(target_, atoms_.drop, 0, long(dropTime_), 0, 0);
        XFlush(display_);
    } else {
        if (target_) sendMessage(target_, atoms_.leave, 0, 0, 0, 0);
        end();
    }
}

void XdndSource::tick() {
    if (window_ && releasing_ && seconds() - releasedAt_ > kStatusWait) {
        // The answer never came: the target is taken to refuse.
        accepted_ = false;
        result_ = kDropNone;
        finishRelease(releaseTime_);
    }
    if (window_ && dropped_ && seconds() - droppedAt_ > kFinishWait) end();
}

void XdndSource::sendMessage(unsigned long to, unsigned long type, long a1, long a2, long a3, long a4) {
    sendXdnd(display_, to, type, {long(window_), a1, a2, a3, a4});
}

unsigned long XdndSource::findTarget(int32_t rootX, int32_t rootY, int& version) {
    Window w = root_, child = None;
    int x = 0, y = 0;
    // Down from the root to the deepest window under the pointer that is aware.
    for (int depth = 0; depth < 32; ++depth) {
        if (!XTranslateCoordinates(display_, root_, w, rootX, rootY, &x, &y, &child) || child == None) break;
        w = child;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, atoms_.aware, 0, 1, False, XA_ATOM, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1) {
            version = int(std::min<long>(*reinterpret_cast<long*>(data), kVersion));
            XFree(data);
            return w;
        }
        if (data) XFree(data);
    }
    return 0;
}

void XdndSource::moveTo(int32_t rootX, int32_t rootY, unsigned long time) {
    int version = 0;
    Window target = findTarget(rootX, rootY, version);
    if (target != target_) {
        if (target_) sendMessage(target_, atoms_.leave, 0, 0, 0, 0);
        target_ = target;
        targetVersion_ = version;
        // What the window left answered is no answer of the new one.
        result_ = kDropNone;
        accepted_ = false;
        waitingStatus_ = false;
        answered_ = false;
        if (target_)
            sendMessage(target_, atoms_.enter, long(uint64_t(version) << 24), long(atoms_.uriList), 0, 0);
    }
    if (!target_) return;
    if (waitingStatus_) {
        // One position at a time; the latest is sent with the next status.
        pendingMove_ = true;
        pendingX_ = rootX;
        pendingY_ = rootY;
        return;
    }
    sendMessage(target_, atoms_.position, 0, long(uint32_t(rootX) << 16 | uint32_t(rootY & 0xFFFF)),
                long(time), long(atoms_.move));
    waitingStatus_ = true;
    XFlush(display_);
}

void XdndSource::serve(XEvent& event) {
    XSelectionRequestEvent& req = event.xselectionrequest;
    Atom answer = None;
    if (req.target == atoms_.uriList && req.property != None) {
        XChangeProperty(display_, req.requestor, req.property, atoms_.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList_.data()), int(uriList_.size()));
        answer = req.property;
    }
    answerSelectionRequest(display_, event, answer);
}

bool XdndSource::handleEvent(XEvent& ev) {
    if (ev.type == SelectionRequest && ev.xselectionrequest.selection == atoms_.selection) {
        serve(ev); // also after the drag, while the target still reads
        return true;
    }
    if (!window_) return false;
    if (ev.type == GenericEvent && ev.xcookie.extension == xiOpcode_) {
        // Windows that select XInput pointer events get them during the grab too.
        int type = ev.xcookie.evtype;
        if (type != XI_Motion && type != XI_ButtonPress && type != XI_ButtonRelease) return false;
        if (!XGetEventData(display_, &ev.xcookie)) return true;
        const auto* e = static_cast<const XIDeviceEvent*>(ev.xcookie.data);
        int32_t x = int32_t(e->root_x), y = int32_t(e->root_y);
        Time time = e->time;
        int button = e->detail;
        XFreeEventData(display_, &ev.xcookie);
        if (type == XI_Motion && !dropped_ && !releasing_) moveTo(x, y, time);
        if (type == XI_ButtonRelease && button == 1) release(time);
        return true;
    }
    switch (ev.type) {
    case MotionNotify:
        if (!dropped_ && !releasing_) moveTo(ev.xmotion.x_root, ev.xmotion.y_root, ev.xmotion.time);
        return true;
    case ButtonRelease:
        if (ev.xbutton.button == 1) release(ev.xbutton.time);
        return true;
    case KeyPress:
        if (XLookupKeysym(&ev.xkey, 0) == XK_Escape && !dropped_) {
            if (target_) sendMessage(target_, atoms_.leave, 0, 0, 0, 0);
            result_ = kDropNone; // cancelled
            end();
        }
        return true;
    case KeyRelease:
    case ButtonPress:
        return true;
    case ClientMessage: {
        XdndItems items;
        if (!xdndItems(ev.xclient.format, ev.xclient.data.l, items)) return false;
        if (ev.xclient.message_type == atoms_.status && decodeXdndStatus(items).target == target_) {
            const XdndReply status = decodeXdndStatus(items);
            waitingStatus_ = false;
            answered_ = true;
            accepted_ = status.accepted;
            const Atom action = status.action;
            result_ = !accepted_              ? uint32_t(kDropNone)
                      : action == atoms_.copy ? uint32_t(kDropCopy)
                                              : uint32_t(kDropMove);
            if (pendingMove_ && !dropped_) {
                pendingMove_ = false;
                moveTo(pendingX_, pendingY_, CurrentTime);
            }
            if (releasing_ && !(waitingStatus_ && answered_)) finishRelease(releaseTime_);
            return true;
        }
        if (ev.xclient.message_type == atoms_.finished && decodeXdndFinished(items).target == target_) {
            if (targetVersion_ >= 5 && !decodeXdndFinished(items).accepted) result_ = 0;
            end();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace qv::platform::x11
