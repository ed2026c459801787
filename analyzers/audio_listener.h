#pragma once
// The listener base of the analysis processors, the block record they are
// handed, and the per-frame feed that pulls the samples written since the
// last frame out of a visualizer audio source. All of it runs on the UI
// thread; the audio thread only writes the source's rings.
#include <cmath>
#include <cstdint>

#include "audio/audio_tap.h"
#include "base/link_list.h"
#include "base/typed_object.h"

namespace qv {

// Two channels of samples; with one channel a listener reads channel 0 for
// both. The flag is always 1.
struct AudioBlock {
    const float* channel[2] = {nullptr, nullptr};
    uint32_t channelCount = 0;
    uint32_t frameCount = 0;
    uint8_t flag = 1;
};

class AudioListener;

// Whoever registered a listener; told when the listener goes away.
class AudioListenerOwner {
public:
    virtual ~AudioListenerOwner() = default;
    virtual void detachListener(AudioListener* listener) = 0;
};

class AudioListener : public jx::TypedObject, public jx::LinkOf<AudioListener> {
    QVOBJECT(AudioListener, jx::TypedObject)
public:
    AudioListener() = default;
    // Detaches from the owner first, when there is one.
    ~AudioListener() override;

    virtual void processBlock(const AudioBlock& /*block*/) {}
    virtual void prepare(int32_t /*sampleRate*/, int32_t /*channelCount*/) {}
    virtual void reset() {}
    virtual void spare() {}

    // Tells the owner (if any) to let go of this listener and forgets it.
    void detachFromOwner();

    AudioListenerOwner* owner = nullptr;
};

// Frame-by-frame pull from a source: once primed, every sample written since
// the last pull reaches the listener in blocks of at most kBlockFrames, at
// most kMaxFramesPerPull per pull (older ones are skipped).
class VisualizerFeed {
public:
    static constexpr uint32_t kBlockFrames = 1024;
    static constexpr uint64_t kMaxFramesPerPull = 8192;
    static constexpr double kMaxSampleRate = 10000000.0;

    VisualizerFeed() = default;
    ~VisualizerFeed() { detach(); }
    VisualizerFeed(const VisualizerFeed&) = delete;
    VisualizerFeed& operator=(const VisualizerFeed&) = delete;

    // The view's setAudioSource: the same source changes nothing; otherwise
    // the old one is released, the new one stored and acquired, and the feed
    // waits to be primed again.
    void setAudioSource(qva::VisualizerAudioSource* newSource);
    // Releases the source, if any.
    void detach();

    // Once per frame. prepareHook(rate) announces a (new) rate as a double;
    // blockHook(block) hands on one block.
    template <class PrepareHook, class BlockHook>
    void pullSamples(PrepareHook&& prepareHook, BlockHook&& blockHook);

    qva::VisualizerAudioSource* source = nullptr;
    uint64_t readPosition = 0;
    double lastSampleRate = 0.0;
    bool primed = false;
    float buffer[2][kBlockFrames] = {};
};

// The feed into a listener whose prepare takes the integer part of the rate
// (the oscilloscope's and the spectrum analyzer's).
void pullSamplesInto(VisualizerFeed& feed, AudioListener& listener);

template <class PrepareHook, class BlockHook>
void VisualizerFeed::pullSamples(PrepareHook&& prepareHook, BlockHook&& blockHook) {
    if (!source) return;
    const double rate = source->sampleRate();
    if (!(rate > 0.0 && rate < kMaxSampleRate)) {
        primed = false;
        return;
    }
    if (!primed || rate != lastSampleRate) {
        lastSampleRate = rate;
        primed = true;
        readPosition = source->writePosition();
        prepareHook(rate);
        return;
    }
    const uint64_t w = source->writePosition();
    if (w < readPosition) readPosition = w; // a source that started over
    if (w - readPosition > kMaxFramesPerPull) readPosition = w - kMaxFramesPerPull;
    while (readPosition != w) {
        const uint64_t left = w - readPosition;
        const uint32_t n = static_cast<uint32_t>(left < kBlockFrames ? left : kBlockFrames);
        source->readSamples(0, buffer[0], readPosition, n);
        source->readSamples(1, buffer[1], readPosition, n);
        readPosition += n;
        AudioBlock block;
        block.channel[0] = buffer[0];
        block.channel[1] = buffer[1];
        block.channelCount = 2;
        block.frameCount = n;
        blockHook(static_cast<const AudioBlock&>(block));
    }
}

} // namespace qv
