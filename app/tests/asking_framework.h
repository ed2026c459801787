#pragma once
// A framework back end for a whole program run that asks something on its
// second frame and closes the main window once answered (or after a bound of
// frames).
#include "app/framework_backend.h"
#include "platform/detached_platform.h"
#include "platform/platform_events.h"

class AskingFrameworkBase : public qv::FrameworkBackend {
public:
    using qv::FrameworkBackend::FrameworkBackend;
    void processInputQueue() override {
        qv::FrameworkBackend::processInputQueue();
        ++frames;
        if (frames == 2) ask();
        if ((answered || frames > 400) && !closing) {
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

    int frames = 0;
    bool answered = false, closing = false;
};
