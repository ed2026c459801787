#pragma once
// The least process environment of the tests that make textures or read
// the process's clock, in place of the process environment: the least
// process environment (file systems, UI thread, logger), a recording back
// end bound as the process's (its clock is currentTime) and a recording
// drawing layer, made as the process environment makes its own and bound
// as the calling thread's drawing layer and the renderer's. Each is undone
// in the reverse order when the object goes.
#include "testing/process_env/least_process_env.h"
#include "testing/ui_env/recording_layers.h"

namespace kmo_test {

class RecordingDrawingEnv {
public:
    RecordingDrawingEnv();
    ~RecordingDrawingEnv();
    RecordingDrawingEnv(const RecordingDrawingEnv&) = delete;
    RecordingDrawingEnv& operator=(const RecordingDrawingEnv&) = delete;

    LeastProcessEnv process;
    RecordingBackend backend;
    RecordingDrawingLayer layer;
};

} // namespace kmo_test
