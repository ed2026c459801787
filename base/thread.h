#pragma once
// A named operating-system thread that runs one entry function with one
// user pointer and records its result.
#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace jx {

class Thread {
public:
    using Entry = int32_t (*)(Thread* thread, void* user);

    Thread() = default;
    // Joins a joinable thread; the process ends when that fails.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False while a previous run is still going (nothing changes then).
    // Otherwise stores entry, user and the name (cut to 63 characters) and
    // starts the thread. A thread that cannot be created raises
    // std::system_error (resource unavailable, try again). A finished run
    // must be joined before the Thread starts again.
    bool start(Entry entry, void* user, const char* name = nullptr);
    // Waits for the thread; nothing when none is joinable. Raises
    // std::system_error for a join from the thread itself (deadlock) and
    // when the wait fails (no such process).
    void join();

    bool isRunning() const { return running_.load(std::memory_order_acquire) != 0; }
    bool isJoinable() const { return joinable_; }
    uint32_t threadId() const { return threadId_; }
    // The entry function's result; reliable after join.
    int32_t result() const { return result_; }
    const char* name() const { return name_; }
    void* user() const { return user_; }

    static constexpr int kMaxNameLength = 63;

private:
    static void* body(void* record);

    Entry entry_ = nullptr;
    void* user_ = nullptr;
    pthread_t handle_{};
    bool joinable_ = false;
    uint32_t threadId_ = 0;
    std::atomic<uint8_t> running_{0};
    std::atomic<uint8_t> published_{0};
    int32_t result_ = 0;
    char name_[64] = {};
};

// CPU time (kernel and user) used by the calling thread, in nanoseconds;
// 0 when it cannot be read.
int64_t threadCpuTime();

} // namespace jx
