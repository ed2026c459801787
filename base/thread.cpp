#include "base/thread.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

namespace jx {

namespace {

std::atomic<uint32_t> gNextThreadId{1};

} // namespace

void* Thread::body(void* raw) {
    Thread* thread = static_cast<Thread*>(raw);
    // The owner stores handle and id after the thread exists; the entry
    // function sees them only once they are there.
    while (thread->published_.load(std::memory_order_acquire) == 0) thread->published_.wait(0);
    if (thread->name_[0]) {
        // The kernel keeps at most 15 characters of a thread's name.
        char shortName[16];
        std::strncpy(shortName, thread->name_, 15);
        shortName[15] = 0;
        pthread_setname_np(pthread_self(), shortName);
    }
    const int32_t result = thread->entry_(thread, thread->user_);
    thread->result_ = result;
    thread->running_.store(0, std::memory_order_release);
    return nullptr;
}

bool Thread::start(Entry entry, void* user, const char* name) {
    if (running_.load(std::memory_order_acquire) != 0) return false;
    if (joinable_) join(); // a finished run that was never joined
    entry_ = entry;
    user_ = user;
    if (name) {
        std::strncpy(name_, name, kMaxNameLength);
        name_[kMaxNameLength] = 0;
    }
    result_ = 0;
    published_.store(0, std::memory_order_relaxed);
    running_.store(1, std::memory_order_release);
    pthread_t handle;
    const int err = pthread_create(&handle, nullptr, &Thread::body, this);
    if (err != 0) {
        running_.store(0, std::memory_order_release);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    handle_ = handle;
    joinable_ = true;
    threadId_ = gNextThreadId.fetch_add(1);
    if (threadId_ == 0) threadId_ = gNextThreadId.fetch_add(1);
    published_.store(1, std::memory_order_release);
    published_.notify_one();
    return true;
}

void Thread::join() {
    if (!joinable_) return;
    if (pthread_equal(handle_, pthread_self())) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    }
    if (pthread_join(handle_, nullptr) != 0) {
        throw std::system_error(std::make_error_code(std::errc::no_such_process));
    }
    handle_ = pthread_t{};
    joinable_ = false;
    threadId_ = 0;
}

Thread::~Thread() {
    try {
        join();
    } catch (...) {
        std::fputs("Thread: join failed in the destructor\n", stderr);
        std::abort();
    }
    if (joinable_) std::abort();
}

int64_t threadCpuTime() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace jx
