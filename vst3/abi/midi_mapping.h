/*
 * Lets a host ask which parameter a MIDI controller on a given bus and channel drives; the answer
 * comes back through id.
 */
#pragma once
// MIDI controller to parameter mapping.

#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"

namespace vst3 {

class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;
};

inline constexpr Uid kIMidiMappingIid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

} // namespace vst3
