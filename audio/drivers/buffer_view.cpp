#include "audio/drivers/buffer_view.h"

#include <cstring>
#include <new>

namespace qva {

BufferView::~BufferView() {
    release();
}

void BufferView::release() {
    ::operator delete(storage_);
    storage_ = nullptr;
    capacity_ = 0;
    channels_[0] = channels_[1] = nullptr;
    channelCount_ = frameCount_ = 0;
    dirty_ = 0;
}

bool BufferView::setSize(uint32_t channels, uint32_t frames) {
    if (channels > kMaxChannels) channels = kMaxChannels;
    const uint64_t bytes = uint64_t(channels) * frames * sizeof(float);
    if (bytes > 0xFFFFFF00ull) {
        release();
        return false;
    }
    if (bytes > capacity_) {
        const uint32_t rounded = static_cast<uint32_t>((bytes + 255) & ~uint64_t(255));
        float* grown = static_cast<float*>(::operator new(rounded, std::nothrow));
        if (!grown) {
            release();
            return false;
        }
        ::operator delete(storage_);
        storage_ = grown;
        capacity_ = rounded;
    }
    channelCount_ = channels;
    frameCount_ = frames;
    dirty_ = 0;
    for (uint32_t i = 0; i < kMaxChannels; ++i)
        channels_[i] = (i < channels && frames > 0) ? storage_ + size_t(i) * frames : nullptr;
    if (bytes > 0) std::memset(storage_, 0, bytes);
    return true;
}

void BufferView::fill(const float* const* sources, uint32_t sourceCount, uint32_t frames) {
    if (frames != frameCount_ && !setSize(channelCount_, frames)) return;
    if (sourceCount == 0 || frames == 0) return;
    for (uint32_t i = 0; i < channelCount_; ++i) {
        const float* src = sources[i % sourceCount];
        if (src)
            std::memcpy(channels_[i], src, sizeof(float) * frames);
        else
            std::memset(channels_[i], 0, sizeof(float) * frames);
    }
    dirty_ = 1;
}

} // namespace qva
