/*
 * Unhooks a listener from its owner, swaps a feed's source with each acquire matched by a release,
 * and turns pulled samples into calls on a listener.
 */
#include "analyzers/audio_listener.h"

namespace qv {

AudioListener::~AudioListener() {
    detachFromOwner();
}

void AudioListener::detachFromOwner() {
    if (AudioListenerOwner* o = owner) {
        // Cleared before the call, so that a detach made again from inside the owner finds nothing
        // to do.
        owner = nullptr;
        o->detachListener(this);
    }
}

void VisualizerFeed::setAudioSource(qva::VisualizerAudioSource* newSource) {
    if (newSource == source) return;
    if (source) source->releaseReader();
    source = newSource;
    primed = false;
    if (source) source->acquire();
}

void VisualizerFeed::detach() {
    if (!source) return;
    source->releaseReader();
    source = nullptr;
    primed = false;
}

void pullSamplesInto(VisualizerFeed& feed, AudioListener& listener) {
    feed.pullSamples([&](double rate) { listener.prepare(static_cast<int32_t>(rate), 2); },
                     [&](const AudioBlock& block) { listener.processBlock(block); });
}

} // namespace qv
