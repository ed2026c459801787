#include "platform/x11/x11_connection_loss.h"

#include <X11/Xlib.h>
#include <setjmp.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/x11/x11_window_layer.h"

// Last: it defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace qv::platform::x11 {

namespace {

std::mutex gIOMutex;
XIOErrorHandler gPreviousIOHandler = nullptr;
bool gIOChained = false;

// The displays whose loss was told: a program holds several connections
// to one server, and the user hears of its going once.
std::mutex gToldMutex;
std::set<std::string> gToldLosses;

} // namespace

void tellConnectionLoss(const char* displayName) {
    const std::string name = displayName ? displayName : "";
    {
        std::lock_guard<std::mutex> lock(gToldMutex);
        if (!gToldLosses.insert(name).second) return;
    }
    std::fprintf(stderr, "The connection to the X display \"%s\" was lost.\n", name.c_str());
}

bool connectionLossTold(const char* displayName) {
    const char* resolved = XDisplayName(displayName && *displayName ? displayName : nullptr);
    const std::string name = resolved ? resolved : "";
    std::lock_guard<std::mutex> lock(gToldMutex);
    return gToldLosses.count(name) != 0;
}

namespace {

// The connection this thread is opening, while XOpenDisplay runs (or
// asking under callUntilLost): a loss there comes back to the caller
// instead of ending the process or going on in Xlib.
struct OpeningGuard {
    sigjmp_buf back;
    Display* lost = nullptr;
};
thread_local OpeningGuard* tOpening = nullptr;

int ioErrorHandler(Display* display) {
    if (OpeningGuard* guard = tOpening) {
        tOpening = nullptr;
        guard->lost = display;
        siglongjmp(guard->back, 1);
    }
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(gIOMutex);
        if (gIOChained) previous = gPreviousIOHandler;
    }
    if (previous && !isOwnDisplay(display)) return previous(display);
    return 0;
}

} // namespace

void closeWatchedDisplay(_XDisplay* display, const ConnectionWatch& watch) {
    if (!display) return;
    if (!watch.lost()) {
        XCloseDisplay(display);
        return;
    }
    keepLostDisplay(display);
}

void keepLostDisplay(_XDisplay* display) {
    if (!display) return;
    static std::mutex keptMutex;
    static auto* kept = new std::vector<_XDisplay*>;
    std::lock_guard<std::mutex> lock(keptMutex);
    kept->push_back(display);
}

bool flushBeforeWait(_XDisplay* display) {
    XFlush(display);
    return XEventsQueued(display, QueuedAlready) > 0;
}

void ConnectionWatch::watch(_XDisplay* display, std::function<void()> onLost) {
    onLost_ = std::move(onLost);
    lost_.store(false, std::memory_order_release);
    XSetIOErrorExitHandler(display, &ConnectionWatch::exitHandler, this);
}

void ConnectionWatch::noteLoss(_XDisplay* display) {
    if (!lost_.exchange(true, std::memory_order_acq_rel)) {
        tellConnectionLoss(DisplayString(display));
        if (onLost_) onLost_();
    }
}

void ConnectionWatch::exitHandler(_XDisplay* display, void* self) {
    // Every later request on the connection meets the loss again.
    static_cast<ConnectionWatch*>(self)->noteLoss(display);
    settleAfterLoss(display);
}

void settleAfterLoss(_XDisplay* display) {
    // Xlib enters the exit handler holding the display's user lock (taken
    // for the exit it expects) and with its internal lock given up, and the
    // request that met the loss gives the internal lock up once more when
    // the handler returns. Give the user lock back, so the connection's
    // other threads and its closing do not wait on this thread forever, and
    // take the internal lock, so that last release is balanced.
    XUnlockDisplay(display);
    LockDisplay(display);
}

_XDisplay* openWatchedDisplay(const char* name, ConnectionWatch& watch, std::function<void()> onLost) {
    // Xlib ends the process when a connection that no watch holds yet meets
    // the loss (its default exit handler): a server gone while XOpenDisplay
    // sets the connection up would end it in silence, with status 1. Only
    // ours (installIOErrorHandler) comes back here.
    OpeningGuard guard;
    Display* volatile display = nullptr;
    if (sigsetjmp(guard.back, 0) == 0) {
        tOpening = &guard;
        display = XOpenDisplay(name);
    }
    tOpening = nullptr;
    if (guard.lost) {
        // Half made, its locks as the failed request left them: kept, never
        // used or closed.
        tellConnectionLoss(DisplayString(guard.lost));
        keepLostDisplay(guard.lost);
        return nullptr;
    }
    if (display) watch.watch(display, std::move(onLost));
    return display;
}

bool callUntilLost(ConnectionWatch& watch, void (*call)(void*), void* context) {
    if (watch.lost()) return false;
    OpeningGuard guard;
    if (sigsetjmp(guard.back, 0) == 0) {
        tOpening = &guard;
        call(context);
    }
    tOpening = nullptr;
    if (guard.lost) watch.noteLoss(guard.lost);
    return !watch.lost();
}

void installIOErrorHandler(bool chained) {
    XIOErrorHandler previous = XSetIOErrorHandler(ioErrorHandler);
    std::lock_guard<std::mutex> lock(gIOMutex);
    if (previous == ioErrorHandler) return;
    gIOChained = chained;
    gPreviousIOHandler = chained ? previous : nullptr;
}

void restoreHostIOErrorHandler() {
    XIOErrorHandler previous;
    {
        std::lock_guard<std::mutex> lock(gIOMutex);
        if (!gIOChained) return;
        previous = gPreviousIOHandler;
    }
    XIOErrorHandler current = XSetIOErrorHandler(previous);
    if (current != ioErrorHandler) XSetIOErrorHandler(current);
    std::lock_guard<std::mutex> lock(gIOMutex);
    gIOChained = false;
    gPreviousIOHandler = nullptr;
}

} // namespace qv::platform::x11
