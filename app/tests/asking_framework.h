#pragma once
// A framework back end for a whole program run that asks something on its
// second frame and closes the main window once answered (or once a bound of
// time has passed: frames that wait for nothing come within microseconds,
// so a count of them bounds too little time on a loaded machine).
#include <chrono>

#include "app/framework_backend.h"
#include "platform/detached_platform.h"
#include "platform/platform_events.h"

class AskingFrameworkBase : public qv::FrameworkBackend {
public:
    using qv::FrameworkBackend::FrameworkBackend;
    void processInputQueue() override {
        qv::FrameworkBackend::processInputQueue();
        ++frames;
        const auto now = std::chrono::steady_clock::now();
        if (frames == 1) started = now;
        if (frames == 2) ask();
        if ((answered || now - started > kBound) && !closing) {
            closing = true;
            // Through the window thread: it is the event queue's one producer.
            qv::platform::postToPlatformInstance(0, detached::kCloseEvent);
        }
    }
    virtual void ask() = 0;
    // Makes the first UI context current; false without one.
    bool makeFirstContextCurrent() {
        if (uiContexts().empty()) return false;
        setCurrentUIContext(uiContexts().front());
        return true;
    }

    static constexpr std::chrono::seconds kBound{30};
    int frames = 0;
    std::chrono::steady_clock::time_point started;
    bool answered = false, closing = false;
};
