/*
 * Wraps a C-style callback in a closure for the pool, and reports a null callback as done without
 * queuing it.
 */
#include "render/thread_pool_jobs.h"

#include "base/thread_pool.h"

namespace qv {

bool submitToThreadPool(void* pool, void (*function)(void*), void* argument) {
    auto* threads = static_cast<async::ThreadPool*>(pool);
    if (!function) return true;
    if (threads && threads->enqueue([function, argument] { function(argument); })) return true;
    function(argument);
    return true;
}

} // namespace qv
