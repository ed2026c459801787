#pragma once
// A lost X connection (the server gone, the socket shut) ends nothing by
// itself: Xlib's fatal I/O path marks the connection lost and returns, and
// the thread that owns the connection stops using it (closing it is the
// one call left) and tells the framework.
#include <atomic>
#include <functional>

struct _XDisplay;

namespace qv::platform::x11 {

class ConnectionWatch {
public:
    ConnectionWatch() = default;
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Watches the display until it is closed; the watch outlives it.
    // The loss is told on stderr in one line, once for each display name
    // however many connections the process holds to it. onLost runs once, on whichever thread met the loss,
    // inside Xlib: it may only set flags and wake the owner.
    void watch(_XDisplay* display, std::function<void()> onLost = {});
    bool lost() const { return lost_.load(std::memory_order_acquire); }
    // Marks the loss of the watched display met elsewhere than in Xlib's
    // exit path: told once, onLost run once.
    void noteLoss(_XDisplay* display);

private:
    static void exitHandler(_XDisplay* display, void* self);

    std::atomic<bool> lost_{false};
    std::function<void()> onLost_;
};

// Closes a connection, unless the watch found it lost: then it is kept,
// untouched, until the process ends. Closing a connection that broke
// under an extension's first request runs that extension's close hook on
// a record it never filled, which crashes in libXext.
void closeWatchedDisplay(_XDisplay* display, const ConnectionWatch& watch);
// Keeps a connection known lost (by its owner's other signs) the same way.
void keepLostDisplay(_XDisplay* display);

// XOpenDisplay with the watch set at once, for this library's own
// connections: a server that goes away while the connection is being set
// up (before any watch could hold it) is told as a watch tells it, and null
// comes back, where Xlib alone would end the process (with the process-wide
// I/O error handler of installIOErrorHandler in place).
_XDisplay* openWatchedDisplay(const char* name, ConnectionWatch& watch, std::function<void()> onLost = {});

// Runs call(context), requests on the watched display alone, so that a
// loss met inside comes back here instead of going on in the extension
// libraries, some of which then read a reply the lost connection never
// gave (libXi's version query falls back on XGetExtensionVersion's null
// answer). False when the connection is lost, before or inside: a loss met
// inside is noted on the watch, and the connection is left as the failed
// request left it (its locks held), to be kept and never used again
// (closeWatchedDisplay). The installed I/O error handler must be ours.
bool callUntilLost(ConnectionWatch& watch, void (*call)(void*), void* context);
template <class Call> bool callUntilLost(ConnectionWatch& watch, Call& call) {
    return callUntilLost(
        watch, [](void* c) { (*static_cast<Call*>(c))(); }, &call);
}

// Tells the loss of the display on stderr, as a watch does: one line, the
// first time for the name.
void tellConnectionLoss(const char* displayName);
// Whether the loss of that display (null or empty: the one DISPLAY names)
// was told already.
bool connectionLossTold(const char* displayName);

// Sends what is buffered before the owner waits on the connection's
// descriptor. Xlib reads what the server has sent while it flushes, so
// events can sit in its queue with the descriptor no longer readable: true
// when some do, and the owner must take them instead of waiting.
bool flushBeforeWait(_XDisplay* display);

// What an exit handler that returns owes Xlib's locks (ours calls it; so
// must any other that returns, on libX11 1.7 and 1.8).
void settleAfterLoss(_XDisplay* display);

// The process-wide I/O error handler: quiet for this library's own
// connections (their watches handle the loss); chained, it hands any other
// connection's loss to the handler installed before it.
void installIOErrorHandler(bool chained);
// Gives the handler installed before a chained one back, when ours is
// still installed.
void restoreHostIOErrorHandler();

} // namespace qv::platform::x11
