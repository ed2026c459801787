#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_window_layer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/clipboard_png.h"
#include "platform/x11/x11_selection.h"
#include "platform/x11/x11_transfer_data.h"

namespace qv::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The largest list of targets taken from another program.
constexpr size_t kMaxTargetBytes = size_t(1) << 20;

// Reads a whole property of at most limit bytes; deletes it when asked.
bool readProperty(Display* d, Window w, Atom property, bool remove, std::string& data, Atom& type,
                  int& format, size_t limit) {
    data.clear();
    long offset = 0;
    for (;;) {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long items = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(d, w, property, offset, 1 << 20, False, AnyPropertyType, &actualType,
                               &actualFormat, &items, &after, &bytes) != Success) {
            return false;
        }
        type = actualType;
        format = actualFormat;
        if (actualType == None) {
            if (bytes) XFree(bytes);
            return false;
        }
        // Xlib hands 32-bit items as longs.
        size_t unit = actualFormat == 32 ? sizeof(long) : size_t(actualFormat / 8);
        const bool tooLarge = items * unit > limit - std::min(limit, data.size()) || after > limit;
        if (bytes && items && !tooLarge) data.append(reinterpret_cast<const char*>(bytes), items * unit);
        if (bytes) XFree(bytes);
        if (tooLarge) {
            data.clear();
            if (remove) XDeleteProperty(d, w, property);
            return false;
        }
        if (after == 0) break;
        offset += long(items * size_t(actualFormat) / 32);
    }
    if (remove) XDeleteProperty(d, w, property);
    return true;
}

} // namespace

X11Clipboard::X11Clipboard() = default;

X11Clipboard::~X11Clipboard() {
    stop();
}

bool X11Clipboard::start(const char* displayName, std::function<void()> screenChanged) {
    if (display_) return true;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Display* d = openWatchedDisplay(displayName, connection_, [this] { wake(); });
    if (!d) {
        close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    registerOwnDisplay(d);
    display_ = d;
    screenChanged_ = std::move(screenChanged);
    Window root = DefaultRootWindow(d);
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attrs);
    clipboard_ = XInternAtom(d, "CLIPBOARD", False);
    targets_ = XInternAtom(d, "TARGETS", False);
    utf8_ = XInternAtom(d, "UTF8_STRING", False);
    textPlain_ = XInternAtom(d, "text/plain;charset=utf-8", False);
    incr_ = XInternAtom(d, "INCR", False);
    property_ = XInternAtom(d, "KMO_CLIPBOARD", False);
    timestamp_ = XInternAtom(d, "TIMESTAMP", False);
    text_ = XInternAtom(d, "TEXT", False);
    stamp_ = XInternAtom(d, "KMO_TIMESTAMP", False);
    workArea_ = XInternAtom(d, "_NET_WORKAREA", False);
    int errorBase = 0;
    if (XRRQueryExtension(d, &randrBase_, &errorBase)) {
        XRRSelectInput(d, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    } else {
        randrBase_ = -1;
    }
    XSelectInput(d, root, PropertyChangeMask);
    XFlush(d);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void X11Clipboard::stop() {
    if (!display_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    if (!connection_.lost()) XDestroyWindow(display_, window_);
    unregisterOwnDisplay(display_);
    closeWatchedDisplay(display_, connection_);
    display_ = nullptr;
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& job : jobs_) job->done = true;
    jobs_.clear();
    cv_.notify_all();
}

void X11Clipboard::wake() {
    uint64_t one = 1;
    ssize_t n = write(wakeFd_, &one, sizeof one);
    (void)n;
}

bool X11Clipboard::submit(const std::shared_ptr<Job>& job) {
    if (!display_ || connection_.lost()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(job);
    lock.unlock();
    wake();
    lock.lock();
    // Each transfer of the job gives up after kTimeoutMs without progress;
    // this bound only guards against a thread that stopped answering.
    bool done = cv_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs * 4), [&] { return job->done; });
    if (!done) {
        // A transfer of this job still running stops at its next step.
        job->abandoned.store(true, std::memory_order_relaxed);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
        return false;
    }
    return job->ok;
}

std::string X11Clipboard::readText(size_t maxBytes) {
    auto job = std::make_shared<Job>();
    job->op = Op::ReadText;
    job->limit = maxBytes;
    if (!submit(job)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(job->text);
}

bool X11Clipboard::writeText(const std::string& utf8) {
    auto job = std::make_shared<Job>();
    job->op = Op::Write;
    try {
        job->text = utf8;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return submit(job);
}

bool X11Clipboard::hasImage() {
    auto job = std::make_shared<Job>();
    job->op = Op::Targets;
    if (!submit(job)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& t : job->targets)
        if (t == "image/png" || t == "image/bmp") return true;
    return false;
}

void X11Clipboard::setTransferLimits(size_t textBytes, size_t imageBytes) {
    textLimit_ = std::min(textBytes, kMaxTextBytes);
    imageLimit_ = std::min(imageBytes, kMaxImageBytes);
}

ClipboardImage X11Clipboard::readImage() {
    auto job = std::make_shared<Job>();
    job->op = Op::ReadImage;
    if (!submit(job)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(job->image);
}

// --- The clipboard thread -------------------------------------------------

void X11Clipboard::run() {
    Display* d = display_;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            if (!jobs_.empty()) {
                job = jobs_.front();
                jobs_.pop_front();
            }
        }
        if (job) {
            current_ = job.get();
            if (!connection_.lost()) perform(*job);
            current_ = nullptr;
            std::lock_guard<std::mutex> lock(mutex_);
            job->done = true;
            cv_.notify_all();
            continue;
        }
        while (!connection_.lost() && XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            handleEvent(ev);
        }
        const bool lost = connection_.lost();
        if (!lost && flushBeforeWait(d)) continue;
        pollfd fds[2] = {{lost ? -1 : ConnectionNumber(d), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            ssize_t n = read(wakeFd_, &v, sizeof v);
            (void)n;
        }
    }
}

void X11Clipboard::perform(Job& job) {
    Display* d = display_;
    switch (job.op) {
    case Op::Write: {
        Time t = serverTime();
        XSetSelectionOwner(d, clipboard_, window_, t);
        owning_ = XGetSelectionOwner(d, clipboard_) == window_;
        if (owning_) owned_ = std::move(job.text);
        job.ok = owning_;
        break;
    }
    case Op::ReadText: {
        const size_t limit = std::min<size_t>(job.limit, textLimit_);
        if (owning_ && XGetSelectionOwner(d, clipboard_) == window_) {
            job.ok = owned_.size() <= limit;
            if (job.ok) job.text = owned_;
            break;
        }
        std::string data;
        Atom type = None;
        // The next form only when the owner refused one; an owner that does
        // not answer is not asked again.
        job.ok = false;
        for (Atom target : {Atom(utf8_), Atom(textPlain_), Atom(XA_STRING)}) {
            if (fetch(target, data, type, limit)) {
                // Only text in one of the text forms; anything else the
                // owner put there is not taken for text.
                job.ok = type == utf8_ || type == textPlain_ || type == XA_STRING;
                if (!job.ok) data.clear();
                break;
            }
            if (timedOut_) break;
        }
        if (job.ok && type == XA_STRING) {
            // Latin-1 to UTF-8.
            std::string utf8;
            for (unsigned char c : data) {
                if (c < 0x80) {
                    utf8 += char(c);
                } else {
                    utf8 += char(0xC0 | (c >> 6));
                    utf8 += char(0x80 | (c & 0x3F));
                }
            }
            data.swap(utf8);
        }
        // Some owners end the text with a NUL; it is not part of it.
        while (!data.empty() && data.back() == '\0') data.pop_back();
        if (job.ok) job.text = std::move(data);
        break;
    }
    case Op::Targets:
        job.targets = targetNames();
        job.ok = true;
        break;
    case Op::ReadImage: {
        job.ok = true;
        std::vector<std::string> names = targetNames();
        auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
        std::string data;
        Atom type = None;
        std::vector<uint8_t> file;
        auto bytes = [&] { return reinterpret_cast<const uint8_t*>(data.data()); };
        if (has("image/png") && fetch(XInternAtom(d, "image/png", False), data, type, imageLimit_) &&
            bitmapFileFromPng(bytes(), data.size(), file)) {
            job.image.format = 2;
            job.image.bytes = std::move(file);
        } else if (has("image/bmp") && fetch(XInternAtom(d, "image/bmp", False), data, type, imageLimit_) &&
                   bitmapFileFromBmp(bytes(), data.size(), file)) {
            job.image.format = 2;
            job.image.bytes = std::move(file);
        }
        break;
    }
    }
}

std::vector<std::string> X11Clipboard::targetNames() {
    std::vector<std::string> out;
    if (owning_ && XGetSelectionOwner(display_, clipboard_) == window_) return {"UTF8_STRING"};
    std::string data;
    Atom type = None;
    if (!fetch(targets_, data, type, kMaxTargetBytes) || type != XA_ATOM) return out;
    for (const unsigned long atom : atomItems(data)) {
        char* name = XGetAtomName(display_, Atom(atom));
        if (name) {
            out.emplace_back(name);
            XFree(name);
        }
    }
    return out;
}

Time X11Clipboard::serverTime() {
    // A zero-length append makes the server report its time.
    XChangeProperty(display_, window_, stamp_, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent ev;
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (Clock::now() < deadline) {
        if (!waitEvent(ev, 100)) continue;
        if (ev.type == PropertyNotify && ev.xproperty.window == window_ && ev.xproperty.atom == stamp_)
            return ev.xproperty.time;
        handleEvent(ev);
    }
    return CurrentTime;
}

bool X11Clipboard::waitEvent(XEvent& ev, int32_t timeoutMs) {
    Display* d = display_;
    if (connection_.lost()) return false;
    if (XPending(d) && !connection_.lost()) {
        XNextEvent(d, &ev);
        return true;
    }
    if (connection_.lost()) return false;
    if (flushBeforeWait(d)) {
        XNextEvent(d, &ev);
        return true;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    if (!XPending(d) || connection_.lost()) return false;
    XNextEvent(d, &ev);
    return true;
}

bool X11Clipboard::fetch(Atom target, std::string& data, Atom& type, size_t limit) {
    Display* d = display_;
    data.clear();
    timedOut_ = false;
    if (XGetSelectionOwner(d, clipboard_) == None) return false;
    XDeleteProperty(d, window_, property_);
    XConvertSelection(d, clipboard_, target, property_, window_, CurrentTime);
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    bool incremental = false;
    IncrTransfer incr(limit);
    XEvent ev;
    // Past the limit, or once the caller gave up, the transfer is dropped:
    // nothing more is asked for and what came is let go.
    auto drop = [&] {
        data.clear();
        data.shrink_to_fit();
        timedOut_ = true;
        return false;
    };
    while (Clock::now() < deadline) {
        if (abandoned()) return drop();
        if (!waitEvent(ev, 50)) continue;
        // Only the answer to this request: a late one to an earlier request
        // (another target) is not taken for it.
        if (!incremental && ev.type == SelectionNotify && ev.xselection.requestor == window_ &&
            ev.xselection.selection == clipboard_ && ev.xselection.target == target) {
            if (ev.xselection.property != property_) return false; // refused
            int format = 0;
            if (!readProperty(d, window_, property_, false, data, type, format, limit)) {
                if (type == None) return false;
                XDeleteProperty(d, window_, property_);
                return drop();
            }
            if (type == incr_) {
                // The owner announces a lower bound of the size.
                // The property stays: deleting it would ask for a piece.
                if (incr.begin(data) == IncrTransfer::Step::Dropped) return drop();
                // Deleting the property asks for the first piece.
                incremental = true;
                data.clear();
                XDeleteProperty(d, window_, property_);
                XFlush(d);
                deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
                continue;
            }
            XDeleteProperty(d, window_, property_);
            return true;
        }
        if (incremental && ev.type == PropertyNotify && ev.xproperty.window == window_ &&
            ev.xproperty.atom == property_ && ev.xproperty.state == PropertyNewValue) {
            std::string piece;
            int format = 0;
            Atom pieceType = None;
            if (!readProperty(d, window_, property_, false, piece, pieceType, format, incr.room())) {
                if (pieceType == None) continue; // already gone
                return drop();
            }
            const IncrTransfer::Step step = incr.piece(piece);
            if (step == IncrTransfer::Step::Dropped) return drop();
            if (step == IncrTransfer::Step::Done) {
                XDeleteProperty(d, window_, property_);
                XFlush(d);
                data = std::move(incr.data());
                return true;
            }
            type = pieceType;
            // Deleting the property asks for the next piece.
            XDeleteProperty(d, window_, property_);
            XFlush(d);
            deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
            continue;
        }
        handleEvent(ev);
    }
    return drop();
}

void X11Clipboard::handleEvent(XEvent& ev) {
    Display* d = display_;
    if (randrBase_ >= 0 &&
        (ev.type == randrBase_ + RRScreenChangeNotify || ev.type == randrBase_ + RRNotify)) {
        XRRUpdateConfiguration(&ev);
        if (screenChanged_) screenChanged_();
        return;
    }
    switch (ev.type) {
    case SelectionRequest:
        serveRequest(ev);
        break;
    case SelectionClear:
        if (ev.xselectionclear.selection == clipboard_) {
            owning_ = false;
            owned_.clear();
            owned_.shrink_to_fit();
        }
        break;
    case PropertyNotify:
        if (ev.xproperty.window == DefaultRootWindow(d)) {
            if (ev.xproperty.atom == workArea_ && screenChanged_) screenChanged_();
        } else if (ev.xproperty.state == PropertyDelete) {
            continueOutgoing(ev.xproperty.window, ev.xproperty.atom);
        }
        break;
    default:
        break;
    }
}

void X11Clipboard::serveRequest(XEvent& event) {
    Display* d = display_;
    XSelectionRequestEvent& req = event.xselectionrequest;
    Atom answer = None;
    Atom property = req.property != None ? req.property : req.target; // old clients name no property
    if (req.selection == clipboard_ && owning_) {
        if (req.target == targets_) {
            Atom list[] = {targets_, utf8_, textPlain_, XA_STRING, text_, timestamp_};
            XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list), int(sizeof list / sizeof list[0]));
            answer = property;
        } else if (req.target == utf8_ || req.target == textPlain_ || req.target == XA_STRING ||
                   req.target == text_) {
            Atom type = req.target == text_ ? utf8_ : req.target;
            size_t limit = std::min<size_t>(kChunkBytes, size_t(XMaxRequestSize(d)) * 4 - 256);
            if (owned_.size() > limit) {
                // Announce the size; pieces follow as the requestor deletes the property.
                XSelectInput(d, req.requestor, PropertyChangeMask);
                long size = long(owned_.size());
                XChangeProperty(d, req.requestor, property, incr_, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                Outgoing& o = outgoing_[{req.requestor, property}];
                o.requestor = req.requestor;
                o.property = property;
                o.type = type;
                o.data = owned_;
                o.offset = 0;
            } else {
                XChangeProperty(d, req.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(owned_.data()), int(owned_.size()));
            }
            answer = property;
        }
    }
    answerSelectionRequest(d, event, answer);
}

void X11Clipboard::continueOutgoing(unsigned long requestor, unsigned long property) {
    auto it = outgoing_.find({requestor, property});
    if (it == outgoing_.end()) return;
    Outgoing& o = it->second;
    Display* d = display_;
    size_t n = std::min(kChunkBytes, o.data.size() - o.offset);
    XChangeProperty(d, requestor, property, o.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.data.data() + o.offset), int(n));
    o.offset += n;
    // The last piece is the empty one.
    if (n == 0) outgoing_.erase(it);
    XFlush(d);
}

} // namespace qv::platform::x11
