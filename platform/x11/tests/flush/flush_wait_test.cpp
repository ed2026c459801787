// Xlib reads what the server has sent while it flushes, so a thread that
// flushes and then waits on the connection's descriptor can sleep with an
// event already in Xlib's queue. XFlush is wrapped here: once armed, the
// next flush of the layer's connection has another client ask for the
// clipboard and reads the request into the queue before returning, which
// is what Xlib does when the request arrives during the flush.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>

extern "C" int __real_XFlush(Display* display);

namespace {

std::mutex gMutex;
std::condition_variable gChanged;
std::function<void()> gDuringFlush; // guarded by gMutex
Display* gOwnDisplay = nullptr;     // the test's connection: never injected into
bool gInjected = false;

} // namespace

extern "C" int __wrap_XFlush(Display* display) {
    std::function<void()> inject;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (display != gOwnDisplay && gDuringFlush) inject.swap(gDuringFlush);
    }
    const int result = __real_XFlush(display);
    if (!inject) return result;
    inject();
    // Wait until the server's event is on our socket, then let Xlib read
    // it into the queue, as a flush that meets it does.
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 5000);
    XEventsQueued(display, QueuedAfterReading);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gInjected = true;
    }
    gChanged.notify_all();
    return result;
}

namespace qv::platform::x11 {
namespace {

using xtest::XvfbServer;

// Waits on the other client's connection for the answer to its request.
bool answered(Display* d, Window w, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == SelectionNotify && ev.xselection.requestor == w)
                return ev.xselection.property != None;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

TEST(FlushBeforeWait, AClipboardRequestReadDuringTheFlushIsAnswered) {
    if (!XvfbServer::instance().running()) GTEST_SKIP() << XvfbServer::instance().reason();
    const char* name = XvfbServer::instance().display().c_str();
    Display* other = XOpenDisplay(name);
    ASSERT_NE(other, nullptr);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gOwnDisplay = other;
    }
    const Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom into = XInternAtom(other, "KMO_FLUSH_TEST", False);
    XSync(other, False);

    X11Clipboard clipboard;
    ASSERT_TRUE(clipboard.start(name, {}));
    ASSERT_TRUE(clipboard.writeText("held"));
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gInjected = false;
        gDuringFlush = [&] {
            XConvertSelection(other, selection, utf8, into, w, CurrentTime);
            XSync(other, False);
        };
    }
    // Served from what the clipboard holds: no flush of ours on the way, so
    // the armed one is the thread's own before it waits.
    EXPECT_EQ(clipboard.readText(), "held");
    {
        std::unique_lock<std::mutex> lock(gMutex);
        ASSERT_TRUE(gChanged.wait_for(lock, std::chrono::seconds(10), [] { return gInjected; }));
    }
    EXPECT_TRUE(answered(other, w, std::chrono::seconds(5)));
    clipboard.stop();
    XDestroyWindow(other, w);
    XCloseDisplay(other);
}

// A host waits on the layer's descriptor once handlePendingEvents returns:
// an event that came during its last flush is handled before it returns.
class FlushBeforeWaitLayer : public xtest::X11LayerTest {};

TEST_F(FlushBeforeWaitLayer, AHostsPumpLeavesNoEventQueued) {
    const NativeWindow win = openWindow(1, 300, 200);
    Display* other = XOpenDisplay(XvfbServer::instance().display().c_str());
    ASSERT_NE(other, nullptr);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gOwnDisplay = other;
        gInjected = false;
        gDuringFlush = [&] {
            XResizeWindow(other, Window(win), 320, 240);
            XSync(other, False);
        };
    }
    layer_.handlePendingEvents();
    {
        std::lock_guard<std::mutex> lock(gMutex);
        EXPECT_TRUE(gInjected);
        gDuringFlush = nullptr;
    }
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(win, rec));
    EXPECT_EQ(rec.width, 320);
    EXPECT_EQ(rec.height, 240);
    XCloseDisplay(other);
}

} // namespace
} // namespace qv::platform::x11
