// A connection whose socket is shut down under it: Xlib's fatal I/O path
// returns, the connection is marked lost, its owner is told once, and the
// connection still closes (from another thread too); a host's own
// connections keep the host's handler.
#include <gtest/gtest.h>
// After GoogleTest: X's headers define None.
#include <X11/extensions/XInput2.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/x11/tests/x11_test_support.h"
#include "platform/x11/x11_connection_loss.h"

namespace qv::platform::x11::xtest {
namespace {

Display* openTestDisplay() {
    XInitThreads();
    return XOpenDisplay(XvfbServer::instance().display().c_str());
}

void loseConnection(Display* d) {
    shutdown(ConnectionNumber(d), SHUT_RDWR);
}

TEST(ConnectionWatch, MarksTheLossTellsOnceAndTheDisplayClosesFromAnotherThread) {
    ASSERT_TRUE(XvfbServer::instance().running()) << XvfbServer::instance().reason();
    installIOErrorHandler(false);
    Display* d = openTestDisplay();
    ASSERT_NE(d, nullptr);
    ConnectionWatch watch;
    std::atomic<int> told{0};
    watch.watch(d, [&] { ++told; });
    registerOwnDisplay(d);
    EXPECT_FALSE(watch.lost());
    XSync(d, False);
    EXPECT_FALSE(watch.lost());

    loseConnection(d);
    // Each of these meets the loss; none ends the process.
    XSync(d, False);
    XPending(d);
    XSync(d, False);
    EXPECT_TRUE(watch.lost());
    EXPECT_EQ(told.load(), 1);
    // The lock Xlib took for the exit is given back: another thread closes.
    unregisterOwnDisplay(d);
    std::thread closer([d] { XCloseDisplay(d); });
    closer.join();
}

// A loss met inside an extension library's first request comes back to
// the caller, told once: libXi's version query, asked on a connection lost
// before it, would go on to read the reply that never came.
TEST(ConnectionWatch, ALossInsideAnExtensionsFirstRequestComesBackToTheCaller) {
    ASSERT_TRUE(XvfbServer::instance().running()) << XvfbServer::instance().reason();
    installIOErrorHandler(false);
    Display* d = openTestDisplay();
    ASSERT_NE(d, nullptr);
    ConnectionWatch watch;
    int told = 0;
    watch.watch(d, [&] { ++told; });
    registerOwnDisplay(d);
    bool asked = false;
    auto live = [&] {
        XSync(d, False);
        asked = true;
    };
    EXPECT_TRUE(callUntilLost(watch, live));
    EXPECT_TRUE(asked);
    loseConnection(d);
    bool returned = false;
    auto version = [&] {
        int major = 2, minor = 4;
        XIQueryVersion(d, &major, &minor);
        returned = true;
    };
    EXPECT_FALSE(callUntilLost(watch, version));
    EXPECT_FALSE(returned) << "the loss went on inside libXi";
    EXPECT_TRUE(watch.lost());
    EXPECT_EQ(told, 1);
    // Known lost: nothing more is asked.
    asked = false;
    EXPECT_FALSE(callUntilLost(watch, live));
    EXPECT_FALSE(asked);
    // Its locks as the failed request left them: kept, never closed.
    unregisterOwnDisplay(d);
    closeWatchedDisplay(d, watch);
}

int gHostCalls = 0;
int hostHandler(Display*) {
    ++gHostCalls;
    return 0;
}
void hostExit(Display* d, void*) {
    settleAfterLoss(d);
}

TEST(ConnectionWatch, AHostsConnectionsKeepTheHostsHandlerAndGetItBack) {
    ASSERT_TRUE(XvfbServer::instance().running()) << XvfbServer::instance().reason();
    XIOErrorHandler before = XSetIOErrorHandler(hostHandler);
    installIOErrorHandler(true);
    struct Case {
        bool own;
        int hostCalls;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
        gHostCalls = 0;
        Display* d = openTestDisplay();
        ASSERT_NE(d, nullptr);
        ConnectionWatch watch;
        if (c.own) {
            watch.watch(d);
            registerOwnDisplay(d);
        } else {
            // The host's own connection, whose exit the host has made harmless.
            XSetIOErrorExitHandler(d, hostExit, nullptr);
        }
        loseConnection(d);
        XSync(d, False);
        EXPECT_EQ(gHostCalls, c.hostCalls) << (c.own ? "ours" : "the host's");
        EXPECT_EQ(watch.lost(), c.own);
        if (c.own) unregisterOwnDisplay(d);
        XCloseDisplay(d);
    }
    restoreHostIOErrorHandler();
    EXPECT_EQ(XSetIOErrorHandler(before), hostHandler);
}

// The window layer's loop on a lost connection: it makes no more requests,
// hands no descriptor to a loop driven from outside, and still serves what
// is posted to it.
TEST(ConnectionWatch, TheWindowLayerStopsUsingALostConnection) {
    ASSERT_TRUE(XvfbServer::instance().running()) << XvfbServer::instance().reason();
    X11WindowLayer layer;
    std::string error;
    ASSERT_TRUE(layer.open(XvfbServer::instance().display().c_str(), error)) << error;
    EXPECT_GE(layer.connectionFd(), 0);
    loseConnection(layer.display());
    layer.pumpEvents(0);
    EXPECT_TRUE(layer.connectionLost());
    EXPECT_EQ(layer.connectionFd(), -1);
    layer.handlePendingEvents();
    bool ran = false;
    WindowMessage m;
    m.call = [&] { ran = true; };
    ASSERT_TRUE(layer.postMessage(std::move(m)));
    WindowMessage got;
    ASSERT_TRUE(layer.getMessage(got));
    ASSERT_TRUE(got.call);
    got.call();
    EXPECT_TRUE(ran);
    layer.postQuit(4);
    EXPECT_FALSE(layer.getMessage(got));
}

// A display that answers the connection's setup and then goes away, as a
// server does when it ends a moment after a client connected: it hands the
// real server's setup reply on and shuts the socket before any request.
class VanishingDisplay {
public:
    explicit VanishingDisplay(const std::string& real) {
        // A name of its own each time: a loss is told once for each name.
        static int made = 0;
        number_ = 180 + int((getpid() + made++) % 60);
        path_ = "/tmp/.X11-unix/X" + std::to_string(number_);
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", path_.c_str());
        ready_ =
            bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(listener_, 1) == 0;
        const std::string realPath = "/tmp/.X11-unix/X" + real.substr(real.find(':') + 1);
        if (ready_) thread_ = std::thread([this, realPath] { serve(realPath); });
    }
    ~VanishingDisplay() {
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(listener_);
        unlink(path_.c_str());
    }
    bool ready() const { return ready_; }
    std::string name() const { return ":" + std::to_string(number_); }

private:
    static bool readAll(int fd, uint8_t* to, size_t n) {
        while (n > 0) {
            const ssize_t got = read(fd, to, n);
            if (got <= 0) return false;
            to += got, n -= size_t(got);
        }
        return true;
    }
    static bool writeAll(int fd, const uint8_t* from, size_t n) {
        while (n > 0) {
            const ssize_t put = write(fd, from, n);
            if (put <= 0) return false;
            from += put, n -= size_t(put);
        }
        return true;
    }
    void serve(const std::string& realPath) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", realPath.c_str());
        uint8_t head[12];
        if (connect(server, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && readAll(client, head, 12)) {
            // The setup request: its header, then the authorisation's name
            // and data, each padded to four bytes.
            const size_t nameLength = size_t(head[6] | head[7] << 8),
                         dataLength = size_t(head[8] | head[9] << 8);
            std::vector<uint8_t> request(head, head + 12);
            request.resize(12 + ((nameLength + 3) & ~size_t(3)) + ((dataLength + 3) & ~size_t(3)));
            uint8_t reply[8];
            if (readAll(client, request.data() + 12, request.size() - 12) &&
                writeAll(server, request.data(), request.size()) && readAll(server, reply, 8)) {
                std::vector<uint8_t> body(size_t(reply[6] | reply[7] << 8) * 4);
                if (readAll(server, body.data(), body.size())) {
                    writeAll(client, reply, 8);
                    writeAll(client, body.data(), body.size());
                }
            }
        }
        close(server);
        shutdown(client, SHUT_RDWR);
        close(client);
    }

    int number_ = 0;
    std::string path_;
    int listener_ = -1;
    bool ready_ = false;
    std::thread thread_;
};

// Xlib's own allocations of a connection abandoned half way (a GC made
// for a screen when the server went) have nothing left that points at
// them: not a leak a caller could give back, so LeakSanitizer (where it
// runs) does not count them.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));
struct AbandonedXlibAllocations {
    AbandonedXlibAllocations() {
        if (__lsan_disable) __lsan_disable();
    }
    ~AbandonedXlibAllocations() {
        if (__lsan_enable) __lsan_enable();
    }
};

// The server gone while the connection is being set up (inside
// XOpenDisplay, before a watch can hold it): the loss is told in its one
// line and the open answers null, where Xlib alone would end the process.
TEST(ConnectionWatch, AServerGoneWhileTheConnectionOpensIsToldAndEndsNothing) {
    ASSERT_TRUE(XvfbServer::instance().running()) << XvfbServer::instance().reason();
    installIOErrorHandler(false);
    XInitThreads();
    VanishingDisplay vanishing(XvfbServer::instance().display());
    ASSERT_TRUE(vanishing.ready());
    ConnectionWatch watch;
    testing::internal::CaptureStderr();
    _XDisplay* d = nullptr;
    {
        AbandonedXlibAllocations abandoned;
        d = openWatchedDisplay(vanishing.name().c_str(), watch);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(told, "The connection to the X display \"" + vanishing.name() + "\" was lost.\n");
    // Told once for its name: the other connections to it, refused as it
    // goes, know it was told.
    EXPECT_TRUE(connectionLossTold(vanishing.name().c_str()));
    EXPECT_FALSE(connectionLossTold((vanishing.name() + "9").c_str()));
    // The next connection to a live server opens and is watched.
    ConnectionWatch live;
    _XDisplay* real = openWatchedDisplay(XvfbServer::instance().display().c_str(), live);
    ASSERT_NE(real, nullptr);
    XSync(real, False);
    EXPECT_FALSE(live.lost());
    XCloseDisplay(real);
}

} // namespace
} // namespace qv::platform::x11::xtest
