#include "audio_ui/audio_visualizer.h"

#include "ui/core/widget.h"

namespace qv {

int32_t attachVisualizers(QVWidget* widget, qva::VisualizerAudioSource* source) {
    if (!widget) return 0;
    int32_t count = 0;
    if (IAudioVisualizer* v = queryAudioVisualizer(widget)) {
        v->setAudioSource(source);
        count = 1;
    }
    for (QVWidget* child = widget->firstChild(); child; child = child->nextSibling())
        count += attachVisualizers(child, source);
    return count;
}

} // namespace qv
