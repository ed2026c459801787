#pragma once
// A planar view of up to two channels over storage the view owns. The
// storage only grows (to the needed size rounded up to 256 bytes); making the
// view smaller, even to 0 frames, keeps it, so a stream prepared for its
// largest block never allocates again.

#include <cstdint>

namespace qva {

class BufferView {
public:
    static constexpr uint32_t kMaxChannels = 2;

    BufferView() = default;
    ~BufferView();
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;

    // Sets the shape and zeroes the samples. False when the storage could
    // not grow (the view is then empty).
    bool setSize(uint32_t channels, uint32_t frames);
    // Copies planar source channels in (channel c at source + c * frames).
    // The view keeps its channel count; with fewer sources than view
    // channels, view channel i takes source channel i modulo the source count.
    void fill(const float* const* sources, uint32_t sourceCount, uint32_t frames);
    void release();

    float* channel(uint32_t i) { return i < kMaxChannels ? channels_[i] : nullptr; }
    const float* channel(uint32_t i) const { return i < kMaxChannels ? channels_[i] : nullptr; }
    uint32_t channelCount() const { return channelCount_; }
    uint32_t frameCount() const { return frameCount_; }
    bool dirty() const { return dirty_ != 0; }
    // The contents were cleared by the one who used them.
    void markClean() { dirty_ = 0; }
    uint32_t capacityBytes() const { return capacity_; }
    const float* storage() const { return storage_; }

private:
    float* channels_[kMaxChannels] = {nullptr, nullptr};
    uint32_t channelCount_ = 0;
    uint32_t frameCount_ = 0;
    uint8_t dirty_ = 0;
    float* storage_ = nullptr;
    uint32_t capacity_ = 0;
};

} // namespace qva
