// A connection whose socket is shut down under it: Xlib's fatal I/O path
// returns, the connection is marked lost, its owner is told once, and the
// connection still closes (from another thread too); a host's own
// connections keep the host's handler.
#include <sys/socket.h>

#include <atomic>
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

} // namespace
} // namespace qv::platform::x11::xtest
