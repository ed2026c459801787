#include "testing/ui_env/recording_drawing_env.h"

#include "base/wake_up.h"
#include "render/renderer_access.h"

namespace kmo_test {

namespace {
// Jobs of the drawing layer run at once on the calling thread.
bool runAtOnce(void*, void (*function)(void*), void* argument) {
    if (function) function(argument);
    return true;
}
} // namespace

RecordingDrawingEnv::RecordingDrawingEnv() {
    qv::bindBackend(&backend);
    if (layer.create(nullptr, nullptr, &runAtOnce, nullptr)) {
        qv::setThreadDrawingLayer(&layer);
        qv::bindRendererLayer(&layer);
    }
}

RecordingDrawingEnv::~RecordingDrawingEnv() {
    if (qv::threadDrawingLayer() == &layer) {
        layer.releaseAllTextures();
        qv::setThreadDrawingLayer(nullptr);
        qv::bindRendererLayer(nullptr);
        layer.destroy();
    }
    qv::bindBackend(nullptr);
}

} // namespace kmo_test
