#pragma once
// The editor's per-frame poll list: objects that want a call every frame
// enter it on construction and leave it on destruction. The list is held
// in shared ownership by the editor root and by every listed object, so it
// outlives whichever of them goes last.
#include <memory>
#include <vector>

namespace qv {

class FramePolled;

class FramePoll {
public:
    // Calls onFrame on every listed object, walking by index and re-reading
    // the length at each step, so an object may leave during its call.
    void poll();
    const std::vector<FramePolled*>& entries() const { return entries_; }

    // Counts the events the editor sent the instrument from the UI thread
    // (the typing keyboard's notes), so that a polled view that shows their
    // effect knows to look again soon.
    void markEventSent() { ++eventsSent_; }
    uint32_t eventsSent() const { return eventsSent_; }

private:
    friend class FramePolled;
    std::vector<FramePolled*> entries_;
    uint32_t eventsSent_ = 0;
};

class FramePolled {
public:
    explicit FramePolled(std::shared_ptr<FramePoll> poll);
    virtual ~FramePolled();
    FramePolled(const FramePolled&) = delete;
    FramePolled& operator=(const FramePolled&) = delete;

    virtual void onFrame() = 0;
    const std::shared_ptr<FramePoll>& framePoll() const { return poll_; }

private:
    std::shared_ptr<FramePoll> poll_;
};

} // namespace qv
