#pragma once
// What the X layer tests share: one private Xvfb server for the test
// program and a fixture with a layer and a platform on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/detached_platform.h"
#include "platform/x11/x11_window_layer.h"

// Xlib last: its macros (None, Bool, Status) clash with GoogleTest's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qv::platform::x11::xtest {

using namespace qv::platform;

// One Xvfb for the whole test program, on the first free display number.
class XvfbServer {
public:
    static XvfbServer& instance() {
        static XvfbServer server;
        return server;
    }
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }
    const std::string& reason() const { return reason_; }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    // A server of its own with another screen size ("WxHxD"); with
    // resetsWhenIdle it resets whenever its last client leaves, as Xvfb does
    // by default.
    explicit XvfbServer(const char* screen, bool resetsWhenIdle = false)
        : XvfbServer(std::string(screen), resetsWhenIdle) {}

private:
    explicit XvfbServer(std::string screen = "1280x1024x24", bool resetsWhenIdle = false) {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            reason_ = "Xvfb is not installed";
            return;
        }
        // Xvfb picks a free display itself and writes its number to the
        // pipe, so test programs running side by side never share a server.
        int fds[2];
        if (pipe(fds) != 0) {
            reason_ = "no pipe for Xvfb";
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            // The server ends with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", resetsWhenIdle ? "-reset" : "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid > 0 && !number.empty()) {
            std::string name = ":" + number;
            if (Display* d = XOpenDisplay(name.c_str())) {
                XCloseDisplay(d);
                pid_ = pid;
                display_ = name;
                return;
            }
        }
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        reason_ = "Xvfb did not start";
    }
    pid_t pid_ = -1;
    std::string display_;
    std::string reason_;
};

// How long a test waits for a state another client, a thread or the server
// brings about: it bounds a failure only, as a loaded machine may run the
// other side seconds late.
inline constexpr std::chrono::seconds kStateWait{30};
inline constexpr int32_t kStateWaitMs = 30000;

inline std::chrono::steady_clock::time_point stateDeadline() {
    return std::chrono::steady_clock::now() + kStateWait;
}

// Runs a shell command with DISPLAY set to the test server; its output.
inline std::string runWithDisplay(const std::string& command) {
    const std::string full = "export DISPLAY=" + XvfbServer::instance().display() + "; " + command;
    FILE* p = popen(full.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// Another program owning CLIPBOARD, on an X connection and a thread of its
// own: every event of that connection goes to handle(). A derived class
// calls start() last in its constructor and stop() first in its destructor,
// so handle() never runs on a part-built object.
class OtherClipboardOwner {
public:
    OtherClipboardOwner() {
        display_ = XOpenDisplay(XvfbServer::instance().display().c_str());
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False), window_, CurrentTime);
        XSync(display_, False);
    }
    virtual ~OtherClipboardOwner() {
        stop();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    OtherClipboardOwner(const OtherClipboardOwner&) = delete;
    OtherClipboardOwner& operator=(const OtherClipboardOwner&) = delete;

protected:
    virtual void handle(XEvent& ev) = 0;
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    Display* display_ = nullptr;
    Window window_ = 0;

private:
    void run() {
        while (!stop_) {
            if (!XPending(display_)) {
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, 20);
                continue;
            }
            XEvent ev;
            XNextEvent(display_, &ev);
            handle(ev);
        }
    }
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class X11LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        XvfbServer& server = XvfbServer::instance();
        if (!server.running()) GTEST_SKIP() << server.reason();
        std::string error;
        ASSERT_TRUE(layer_.open(server.display().c_str(), error)) << error;
        platform_ = std::make_unique<DetachedPlatform>(&layer_);
        layer_.setPlatform(platform_.get());
    }
    void TearDown() override {
        if (platform_) drain();
    }

    NativeWindow openWindow(uint16_t index, int32_t w = 300, int32_t h = 200, int32_t dpi = 96,
                            uint32_t flags = 0, NativeWindow parent = 0) {
        NativeWindowParams p;
        p.windowFlags = flags;
        p.parent = parent;
        p.index = index;
        p.x = 50;
        p.y = 60;
        p.width = w;
        p.height = h;
        p.dpi = dpi;
        NativeWindow win = layer_.createWindow(p);
        layer_.showState(win, 1);
        waitForTheMap(win);
        XSetInputFocus(layer_.display(), Window(win), RevertToParent, CurrentTime);
        XSync(layer_.display(), False);
        layer_.pumpEvents(50);
        drain();
        return win;
    }

    // A 200x100 window (its centre at 100,50) with the pointer at 10,10 in
    // it, for the relative mode; rec gets the window's record.
    NativeWindow openWithThePointerIn(X11Window& rec) {
        NativeWindow w = openWindow(7, 200, 100);
        EXPECT_TRUE(layer_.windowRecord(w, rec));
        Display* d = layer_.display();
        XTestFakeMotionEvent(d, DefaultScreen(d), rec.x + 10, rec.y + 10, CurrentTime);
        settle();
        return w;
    }

    // Pumps the layer until done(), or until the state clock ran out: what
    // the test sent reaches the server first, each time round.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = stateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            XSync(layer_.display(), False);
            layer_.pumpEvents(10);
        }
        return true;
    }

    // Pumps until the server (or the manager, where one runs) mapped the
    // window; a failure when it never does.
    bool waitForTheMap(NativeWindow win) {
        X11Window rec;
        const bool mapped = pumpUntil([&] { return !layer_.windowRecord(win, rec) || rec.mapped; }) &&
                            layer_.windowRecord(win, rec) && rec.mapped;
        EXPECT_TRUE(mapped) << "window " << win << " was never mapped";
        return mapped;
    }

    std::vector<std::unique_ptr<detached::Event>> drain() {
        std::vector<std::unique_ptr<detached::Event>> out;
        while (detached::Event* e = platform_->takeEvent(kNoWindow, 0)) out.emplace_back(e);
        return out;
    }

    template <typename T>
    std::vector<T*> only(std::vector<std::unique_ptr<detached::Event>>& events, uint32_t kind) {
        std::vector<T*> out;
        for (auto& e : events)
            if (e->kind == kind) out.push_back(static_cast<T*>(e.get()));
        return out;
    }

    void key(KeySym sym, bool down) {
        KeyCode code = XKeysymToKeycode(layer_.display(), sym);
        XTestFakeKeyEvent(layer_.display(), code, down, CurrentTime);
    }

    std::vector<std::unique_ptr<detached::Event>> settle() {
        XSync(layer_.display(), False);
        layer_.pumpEvents(100);
        return drain();
    }

    X11WindowLayer layer_;
    std::unique_ptr<DetachedPlatform> platform_;
};

} // namespace qv::platform::x11::xtest
