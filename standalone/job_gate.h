#pragma once
// A gate that background jobs pass through while they use something the
// UI thread owns. A job enters before it touches the object and leaves when
// it is done; the owner closes the gate before it tears the object down,
// which waits for the jobs inside and turns every later job away. Any
// thread may enter; closeAndWait must not be called from inside the gate.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ostrel {

class JobGate {
public:
    // Held by a job for as long as it uses the guarded object.
    class Pass {
    public:
        explicit Pass(JobGate& gate) : gate_(gate), entered_(gate.enter()) {}
        ~Pass() {
            if (entered_) gate_.leave();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        // False when the gate was closed: the job must do nothing.
        explicit operator bool() const { return entered_; }

    private:
        JobGate& gate_;
        bool entered_;
    };

    // False (and nothing entered) once the gate is closed.
    bool enter();
    void leave();
    // Turns later jobs away, then waits until no job is inside.
    void closeAndWait();
    bool closed() const;
    uint32_t inside() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable empty_;
    uint32_t inside_ = 0;
    bool closed_ = false;
};

} // namespace ostrel
