#pragma once
// IAudioVisualizer: what a view that shows audio offers to whoever attaches
// the audio source. Views implement it beside their widget base and answer
// isOfTypeIdOrInterface and queryInterface for its type id, so the code that
// walks widget trees and the views need not know each other.
#include <cstdint>

#include "base/typed_object.h"

namespace qva {
class VisualizerAudioSource;
}

namespace qv {

class QVWidget;

class IAudioVisualizer {
public:
    virtual ~IAudioVisualizer() = default;
    // The source to read from, or null to stop reading.
    virtual void setAudioSource(qva::VisualizerAudioSource* source) = 0;

    static jx::TypeId interfaceTypeId() { return &marker_; }

private:
    static inline const char marker_ = 0;
};

// The object's visualizer interface, or null (also for null).
inline IAudioVisualizer* queryAudioVisualizer(jx::TypedObject* object) {
    if (object == nullptr || !object->isOfTypeIdOrInterface(IAudioVisualizer::interfaceTypeId()))
        return nullptr;
    return static_cast<IAudioVisualizer*>(object->queryInterface(IAudioVisualizer::interfaceTypeId()));
}

// Hands the source (null: none) to every view of the tree that shows
// audio, the children of such a view included; answers how many it reached.
int32_t attachVisualizers(QVWidget* widget, qva::VisualizerAudioSource* source);

} // namespace qv
