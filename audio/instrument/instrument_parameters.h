#pragma once
// The instrument's descriptor: its identity, 43 parameter rows and the
// factory program bank.

#include <cstdint>

#include "audio/plugin_descriptor.h"

namespace ostrel {

constexpr uint32_t kParameterCount = 43;
constexpr uint32_t kFactoryProgramCount = 16;

// Row indices of the instrument's parameter table.
enum Param : uint32_t {
    kTune1 = 0,
    kTune2,
    kTune3,
    kTune,
    kLfoRate,
    kVoice1Level,
    kVoice2Level,
    kVoice3Level,
    kVibratoDepth,
    kTremoloDepth,
    kUnison16,
    kFilterRange,
    kFilterSharpness,
    kFilterDepth,
    kFilterAttack,
    kFilterDecay,
    kFilterLevel,
    kReg1,
    kWave1,
    kVibrato1,
    kVoice1On,
    kReg2,
    kWave2,
    kVibrato2,
    kVoice2On,
    kReg3,
    kWave3,
    kVibrato3,
    kVoice3On,
    kMod1x3,
    kLfoWave,
    kKeyTrack1,
    kKeyTrack2,
    kTremolo,
    kDecaySwitch,
    kUnison,
    kStrings,
    kAmpAttack,
    kAmpDecay,
    kAmpLevel,
    kVolume,
    kPower,
    kOversample,
};

// The static descriptor (built once, thread-safe).
const qva::PluginDescriptor& pluginDescriptor();
// The 43 static rows.
const qva::ParameterRow* parameterTable();
uint32_t factoryProgramCount();
// The 16 programs: "Init" and the 15 factory programs (built on first call).
const qva::FactoryProgram* factoryPrograms();

} // namespace ostrel
