// The X layer with a window manager on the display: window states go to
// the manager as client messages and come back as placements.
#include <X11/Xatom.h>

#include <algorithm>

#include "platform/x11/tests/mini_wm.h"
#include "platform/x11/tests/x11_test_support.h"

using namespace qv::platform;
using namespace qv::platform::x11;
using namespace qv::platform::x11::xtest;

namespace {

class X11ManagedTest : public X11LayerTest {
protected:
    void SetUp() override {
        X11LayerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(wm_.start(XvfbServer::instance().display()));
    }
    void TearDown() override {
        wm_.stop();
        X11LayerTest::TearDown();
    }

    std::vector<std::string> netStates(NativeWindow w) {
        Display* d = layer_.display();
        std::vector<std::string> out;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, Window(w), XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data)
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                out.push_back(name);
                XFree(name);
            }
        if (data) XFree(data);
        std::sort(out.begin(), out.end());
        return out;
    }

    bool hasState(NativeWindow w, const char* state) {
        auto s = netStates(w);
        return std::find(s.begin(), s.end(), state) != s.end();
    }

    XWindowAttributes attributes(NativeWindow w) {
        XWindowAttributes a{};
        XGetWindowAttributes(layer_.display(), Window(w), &a);
        return a;
    }

    // Lets the manager's thread act and the layer take the results.
    void settleManaged() {
        for (int i = 0; i < 3; ++i) settle();
    }

    MiniWindowManager wm_;
};

TEST_F(X11ManagedTest, FullScreenGoesThroughTheManagerAndRestoresThePlacement) {
    NativeWindow w = openWindow(0, 320, 240);
    ASSERT_TRUE(layer_.isWindow(w));
    layer_.setClientPosition(w, 70, 80);
    settleManaged();
    int before = wm_.stateMessages();
    ASSERT_TRUE(layer_.setFullscreen(w, true));
    settleManaged();
    EXPECT_GT(wm_.stateMessages(), before);
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(attributes(w).width, 1280);
    EXPECT_EQ(attributes(w).height, 1024);
    NativeWindowInfo info;
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 3);
    ASSERT_TRUE(layer_.setFullscreen(w, false));
    settleManaged();
    EXPECT_FALSE(hasState(w, "_NET_WM_STATE_FULLSCREEN"));
    XWindowAttributes a = attributes(w);
    EXPECT_EQ(a.x, 70);
    EXPECT_EQ(a.y, 80);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 0);
    EXPECT_EQ(info.clientWidth, 320);
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, StatesOfMappedWindowsAreAskedOfTheManager) {
    NativeWindow w = openWindow(1, 200, 150);
    int before = wm_.stateMessages();
    layer_.setTopMost(w, true);
    layer_.showState(w, 5); // maximise
    settleManaged();
    EXPECT_EQ(wm_.stateMessages(), before + 3);
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(hasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_EQ(attributes(w).width, 1280);
    NativeWindowInfo info;
    layer_.queryWindow(w, info);
    EXPECT_EQ(info.mode, 2);
    layer_.showState(w, 6); // restore
    layer_.setTopMost(w, false);
    settleManaged();
    EXPECT_EQ(netStates(w), std::vector<std::string>{});
    EXPECT_EQ(attributes(w).width, 200);
    EXPECT_EQ(attributes(w).height, 150);
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, StatesOfUnmappedWindowsAreWrittenForTheManagerToReadAtMapTime) {
    int before = wm_.stateMessages();
    NativeWindowParams p;
    p.index = 2;
    p.x = 10;
    p.y = 10;
    p.width = 120;
    p.height = 90;
    p.windowFlags = kWindowNoTaskBarIcon | kWindowTopMost;
    NativeWindow w = layer_.createWindow(p);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(netStates(w), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}));
    layer_.showState(w, 1);
    settleManaged();
    EXPECT_EQ(wm_.stateMessages(), before);
    X11Window rec;
    ASSERT_TRUE(layer_.windowRecord(w, rec));
    EXPECT_TRUE(rec.mapped);
    EXPECT_EQ(netStates(w), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}));
    layer_.destroyWindow(w);
}

TEST_F(X11ManagedTest, ActivationIsAskedOfTheManager) {
    NativeWindow a = openWindow(3, 100, 100);
    NativeWindow b = openWindow(4, 100, 100);
    int before = wm_.activeMessages();
    layer_.activate(a);
    settleManaged();
    EXPECT_EQ(wm_.activeMessages(), before + 1);
    EXPECT_EQ(layer_.activeWindow(), a);
    auto events = settle();
    layer_.activate(b);
    events = settle();
    settleManaged();
    EXPECT_EQ(layer_.activeWindow(), b);
    layer_.destroyWindow(a);
    layer_.destroyWindow(b);
}

} // namespace
