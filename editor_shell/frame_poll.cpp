#include "editor_shell/frame_poll.h"

#include <algorithm>

namespace qv {

void FramePoll::poll() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        FramePolled* p = entries_[i];
        p->onFrame();
        // The object left during its call: the next one now sits at i.
        if (i < entries_.size() && entries_[i] != p) --i;
    }
}

FramePolled::FramePolled(std::shared_ptr<FramePoll> poll) : poll_(std::move(poll)) {
    if (poll_) poll_->entries_.push_back(this);
}

FramePolled::~FramePolled() {
    if (!poll_) return;
    auto& e = poll_->entries_;
    e.erase(std::remove(e.begin(), e.end(), this), e.end());
}

} // namespace qv
