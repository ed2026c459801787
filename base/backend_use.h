#pragma once
// The bound back end (base/wake_up.h) held across a call from any thread.
//
// A thread other than the back end's owner reaches the back end only inside
// a BackendUse. Binding another back end (or none) returns once no use that
// may hold the one it replaces is alive, so the owner may destroy that back
// end as soon as bindBackend(nullptr) returns, even while a worker of a pool
// that outlives the UI is still posting to it. The use is wait free (an
// atomic count and a load), so it may be taken on an audio thread; only
// bindBackend waits, and never from inside a use.
#include "base/backend_interface.h"

namespace qv {

class BackendUse {
public:
    BackendUse();
    ~BackendUse();
    BackendUse(const BackendUse&) = delete;
    BackendUse& operator=(const BackendUse&) = delete;

    // The back end bound when the use began, or null.
    BackendI* get() const { return backend_; }

private:
    BackendI* backend_;
};

} // namespace qv
