#pragma once
// Wake-up requests and the process clock.
//
// The framework UI thread sleeps between frames for the wake timeout. Any
// thread that hands it work asks it to wake through requestWakeUp; every due
// time of the framework is measured on currentTime. Both go through the back
// end bound by the process environment.
//
// Two flags tie requests to the UI thread's frame:
// - waiting: 1 while the UI thread may be asleep or about to sleep. The first
//   request that finds it set takes it (atomic exchange) and calls the back
//   end's wake; later requests see 0 and cost nothing.
// - pending: 1 when work was requested since the current frame began; a
//   frame that ends with it set does not sleep.
// endWakeFrame raises the waiting flag before it looks at the pending flag a
// last time, so a request racing with the end of the frame is either seen
// there (no sleep) or finds the waiting flag raised (wake call). The back
// end's wake is level-triggered (WakeEvent), so a wake that lands before the
// UI thread enters its wait still ends that wait at once.
#include <cstdint>

#include "base/backend_interface.h"

namespace qv {

// Binds the back end (ProcessEnv::initialize) or unbinds it (null, at
// ProcessEnv::shutdown). Not owned.
void bindBackend(BackendI* backend);
BackendI* boundBackend();

// Seconds of the bound back end's clock; 0 when none is bound.
double currentTime();

// Any thread. Marks work as pending and wakes the UI thread when it may be
// waiting. Nothing is woken while no back end is bound.
void requestWakeUp();

// UI thread, at the start of a frame: clears the pending flag.
void beginWakeFrame();
// UI thread, after every UI context was updated: sets wakeTimeout to 0 when
// work was requested during the frame, and raises the waiting flag when the
// UI thread is going to sleep (wakeTimeout not 0).
void endWakeFrame(int32_t& wakeTimeout);
// Resetting the input core: waiting 1, pending 0.
void resetWakeFlags();

bool wakeWaitingFlag();
bool wakePendingFlag();

// Seconds of CLOCK_MONOTONIC; back ends build their clock on it.
double monotonicSeconds();

// A level-triggered wake-up signal on an eventfd. Any thread may signal;
// the owning thread waits on it (or polls fd() together with other
// descriptors and then calls consume()).
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool isValid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void signal();
    // Clears the signal; answers whether it was set.
    bool consume();
    // Waits up to timeoutMs (negative: no limit) for a signal and clears it.
    // Answers true when signalled, false on timeout.
    bool wait(int32_t timeoutMs);

private:
    int fd_ = -1;
};

} // namespace qv
