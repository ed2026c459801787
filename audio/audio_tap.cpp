/*
 * Keeps recent audio in two rings that the audio thread fills and readers copy from without a
 * lock, and offers blocks to an installed watcher or consumer. The running frame total ties writer
 * and readers together: a block is stored first and the total published afterwards, and reads are
 * cut to the window that total implies. Callbacks are bracketed by a busy flag, which the setters
 * wait on when a callback object is removed.
 */
#include "audio/audio_tap.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace qva {

// The busy flags and the pointers use sequentially consistent operations: a
// remover that swapped the pointer out either is seen by the audio thread or
// sees the audio thread's busy flag.

AudioTap::AudioTap() {
    for (Ring& r : channels_)
        for (auto& s : r.samples) s.store(0.0f, std::memory_order_relaxed);
}

// Old samples stay in the rings; with the total back at 0, readSamples treats them as unwritten
// and returns zeros.
void AudioTap::configure(double sampleRate, uint32_t blockSize, uint32_t channels) {
    sampleRate_.store(sampleRate, std::memory_order_relaxed);
    blockSize_ = blockSize;
    channelCount_.store(std::clamp<uint32_t>(channels, 1, 2), std::memory_order_relaxed);
    total_.store(0, std::memory_order_release);
}

void AudioTap::write(const float* const* channels, uint32_t count, uint32_t frames) {
    if (channels == nullptr || count == 0 || frames == 0) return;
    const uint64_t total = total_.load(std::memory_order_relaxed);
    for (uint32_t c = 0; c < 2; ++c) {
        // A missing second channel falls back to the first, and if that is null too, zeros are
        // stored, so both rings advance together.
        const float* src = channels[c < count ? c : 0];
        if (src == nullptr) src = channels[0];
        Ring& ring = channels_[c];
        for (uint32_t j = 0; j < frames; ++j)
            ring.samples[(total + j) & kRingMask].store(src != nullptr ? src[j] : 0.0f,
                                                        std::memory_order_relaxed);
    }
    total_.store(total + frames, std::memory_order_release);
    if (watcher_.load(std::memory_order_acquire) != nullptr) feedWatcher(channels, count, frames);
}

void AudioTap::feedWatcher(const float* const* channels, uint32_t count, uint32_t frames) {
    watcherBusy_.exchange(true);
    // The pointer is loaded again after the busy flag is raised; the one seen in write() may have
    // been removed since.
    if (TapWatcher* w = watcher_.load()) {
        const int32_t wanted = w->wantedChannels(channels, count, frames);
        TapBlock b;
        b.channels[0] = channels[0];
        b.channels[1] = count < 2 ? channels[0] : channels[1];
        b.channelCount = wanted < 2 ? 1 : 2;
        b.frames = frames;
        w->block(b);
    }
    watcherBusy_.store(false, std::memory_order_release);
}

bool AudioTap::feedConsumer(float* const* channels, uint32_t count, uint32_t frames) {
    consumerBusy_.exchange(true);
    TapConsumer* c = consumer_.load();
    if (c != nullptr) {
        TapBlock b;
        b.channelCount = std::min<uint32_t>(count, 2);
        for (uint32_t i = 0; i < b.channelCount; ++i) b.channels[i] = channels[i];
        b.frames = frames;
        c->consume(b);
        for (uint32_t i = 2; i < count; ++i)
            if (channels[i] != nullptr) std::memset(channels[i], 0, sizeof(float) * frames);
    }
    consumerBusy_.store(false, std::memory_order_release);
    return c != nullptr;
}

void AudioTap::readSamples(uint32_t channel, float* destination, uint64_t start, uint64_t count) const {
    if (destination == nullptr || count == 0) return;
    const Ring& ring = channels_[channel & 1];
    const uint64_t total = total_.load(std::memory_order_acquire);
    if (start >= total) {
        std::fill(destination, destination + count, 0.0f);
        return;
    }
    // With total 40000 the oldest frame still held is 40000 - 32768 = 7232, so a read from 7000
    // begins with 232 zeros.
    const uint64_t oldest = total <= kRingSize ? 0 : total - kRingSize;
    uint64_t i = 0;
    uint64_t p = start;
    for (; i < count && p < oldest; ++i, ++p) destination[i] = 0.0f;
    for (; i < count && p < total; ++i, ++p)
        destination[i] = ring.samples[p & kRingMask].load(std::memory_order_relaxed);
    for (; i < count; ++i) destination[i] = 0.0f;
}

bool AudioTap::setWatcher(TapWatcher* watcher) {
    watcher_.exchange(watcher);
    // Once null is stored and the flag is seen clear, the audio thread can no longer be inside the
    // removed watcher.
    if (watcher == nullptr)
        while (watcherBusy_.load()) std::this_thread::yield();
    return true;
}

bool AudioTap::setConsumer(TapConsumer* consumer) {
    consumer_.exchange(consumer);
    if (consumer == nullptr)
        while (consumerBusy_.load()) std::this_thread::yield();
    return true;
}

} // namespace qva
