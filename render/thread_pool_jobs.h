#pragma once
// The draw context's job entry on the process's thread pool: given as
// RendererCallbacks::submitJob with the pool as jobUser by whoever owns the
// pool, so the drawing code never reaches for the process environment.
#include "render/renderer.h"

namespace qv::async {
class ThreadPool;
}

namespace qv {

// Queues function(argument) on the pool (a qv::async::ThreadPool); a
// refused job (pool shut down, or no pool) runs at once on the calling
// thread. Always true: the work is done either way.
bool submitToThreadPool(void* pool, void (*function)(void*), void* argument);

inline RendererCallbacks withThreadPool(RendererCallbacks callbacks, async::ThreadPool* pool) {
    callbacks.submitJob = &submitToThreadPool;
    callbacks.jobUser = pool;
    return callbacks;
}

} // namespace qv
