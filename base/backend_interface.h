#pragma once
// The back end that runs the framework UI thread, as the framework
// foundation sees it: waking the UI thread's wait, the process clock and the
// text output. A back end is bound to the process environment while it runs
// (see base/wake_up.h); the foundation calls it only through that pointer.
#include <cstdint>

namespace qv {

class BackendI {
public:
    virtual ~BackendI() = default;

    // Ends the UI thread's current or next wait early. Any thread may call it.
    virtual void wake() = 0;
    // Seconds since the back end started, from the monotonic clock. Any
    // thread may call it (delayed messages are posted from workers).
    virtual double clock() = 0;
    // Writes a NUL-terminated text to standard error; no newline is added.
    // Any thread may call it.
    virtual void writeText(const char* text) = 0;
    // The back end's feature bits.
    virtual uint32_t features() { return 0; }
    // Back-end data that the process environment may keep; null when none.
    virtual void* nativeData() { return nullptr; }
    // The character a key produces on the current keyboard layout; 0 for none.
    virtual uint32_t keyToCharacter(uint32_t /*keyCode*/) { return 0; }
};

} // namespace qv
