#pragma once
// A back end for tests: counts wake calls, keeps a clock the test sets by
// hand, collects the text output, and signals a real WakeEvent so that a
// test's UI loop can wait on it.
#include <atomic>
#include <mutex>
#include <string>

#include "base/message_queue.h"
#include "base/run_loop.h"
#include "base/wake_up.h"

namespace kmo_test {

class TestBackend : public qv::BackendI {
public:
    void wake() override {
        wakes.fetch_add(1);
        event.signal();
    }
    double clock() override { return now.load(); }
    void writeText(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex);
        output += text;
    }
    std::string takeOutput() {
        std::lock_guard<std::mutex> lock(mutex);
        std::string out;
        out.swap(output);
        return out;
    }

    std::atomic<int> wakes{0};
    std::atomic<double> now{0.0};
    qv::WakeEvent event;
    std::mutex mutex;
    std::string output;
};

// Binds a fresh test back end for the lifetime of the object, marks the
// calling thread as the UI thread and starts from clean wake flags and an
// empty list of calls posted to the UI thread.
class BoundBackend {
public:
    BoundBackend() {
        qv::async::markUIThread();
        qv::bindBackend(&backend);
        discardPosted();
        qv::resetWakeFlags();
        backend.wakes.store(0);
        backend.event.consume();
    }
    ~BoundBackend() {
        // Whatever a test left behind refers to its locals: drop it uncalled.
        discardPosted();
        qv::bindBackend(nullptr);
        qv::resetWakeFlags();
    }
    static void discardPosted() {
        qv::async::discardPostedToUIThread();
        qv::async::RunLoop::current().clearPosted();
    }

    TestBackend backend;
};

} // namespace kmo_test
