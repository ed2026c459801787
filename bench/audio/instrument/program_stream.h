#pragma once
// A plug-in runtime of the instrument playing one factory program: set up
// as the benchmarks here need it, with no host reading its edit records.

#include <cstdint>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"

namespace ostrel::bench {

// Initialises runtime with the instrument, applies the program and the
// oversampling choice (0, 1, 2: 1x, 2x, 4x) and prepares a stereo stream.
// False when the runtime did not initialise.
inline bool startProgram(qva::PluginRuntime& runtime, uint32_t program, float oversample, double rate,
                         uint32_t maxBlock) {
    if (!runtime.initialize(pluginEntryPoints())) return false;
    runtime.setHostEditReader(false);
    runtime.applyProgram(program, false);
    runtime.setParameterFromHost(kOversample, oversample);
    qva::StreamSetup setup;
    setup.sampleRate = rate;
    setup.maxBlock = maxBlock;
    setup.mainOutputs = 2;
    runtime.prepareStream(setup);
    return true;
}

} // namespace ostrel::bench
