#pragma once
// A small EWMH window manager for the X layer tests: it redirects the
// root's children, announces itself through _NET_SUPPORTING_WM_CHECK and
// _NET_SUPPORTED, maps and configures windows as asked (no frames), and
// honours _NET_WM_STATE (full screen, maximised, above, skip-taskbar,
// modal), WM_CHANGE_STATE (iconify: unmapped, WM_STATE iconic until mapped
// again) and _NET_ACTIVE_WINDOW client messages. It runs on a thread with
// a connection of its own.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::platform::x11::xtest {

class MiniWindowManager {
public:
    MiniWindowManager() = default;
    ~MiniWindowManager() { stop(); }
    MiniWindowManager(const MiniWindowManager&) = delete;
    MiniWindowManager& operator=(const MiniWindowManager&) = delete;

    // Takes over the display's root; false when another manager has it.
    bool start(const std::string& displayName);
    void stop();
    // How many _NET_WM_STATE and _NET_ACTIVE_WINDOW messages arrived.
    int stateMessages() const { return stateMessages_.load(); }
    int activeMessages() const { return activeMessages_.load(); }

private:
    void run();
    void handle(void* event);
    void changeState(unsigned long window, long action, unsigned long first, unsigned long second);
    void setWmState(unsigned long window, long state);
    void applyGeometry(unsigned long window);

    struct Managed {
        unsigned long window;
        int x, y, width, height; // placement to return to
        bool fullscreen, maximised;
    };
    Managed* managed(unsigned long window);

    void* display_ = nullptr;
    unsigned long root_ = 0, check_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::thread thread_;
    std::vector<Managed> windows_;
    std::atomic<int> stateMessages_{0}, activeMessages_{0};
};

} // namespace qv::platform::x11::xtest
