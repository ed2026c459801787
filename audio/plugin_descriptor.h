#pragma once
// The static description of a plug-in: identity, channels, parameter rows,
// factory programs and editor sizes.

#include <cstddef>
#include <cstdint>

namespace qva {

class ParameterTable;
class Processor;

enum class CurveKind : uint8_t {
    Linear = 0,
    SquareRoot = 1,
    Square = 2,
    Logarithmic = 3,
    Power = 4,
    LogBelowOne = 5, // logarithmic below 1, linear above
    OffsetLog = 6,
    BipolarPower = 7,
};

enum ParameterFlags : uint32_t {
    kParamAutomatable = 0x01,
    kParamStepped = 0x02,
    kParamSwitch = 0x04,
    kParamBypass = 0x08,
    kParamHidden = 0x10,
    kParamNotSaved = 0x20, // not saved in states, not changed by programs
    kParamRoundSteps = 0x40,
};

using ValueTextFn = void (*)(float value, char* buffer, size_t size);
using TextToValueFn = bool (*)(const char* text, float* out);
using ValueTextWithTableFn = void (*)(const ParameterTable& table, float value, char* buffer, size_t size);
using SnapFn = float (*)(float normalized);

struct ParameterRow {
    uint32_t id = 0;
    const char* name = "";
    const char* unit = "";
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    CurveKind curve = CurveKind::Linear;
    uint32_t flags = 0;
    uint16_t steps = 0; // 0 continuous, n > 0: n + 1 values
    float smoothingMs = 0.0f;
    ValueTextFn valueText = nullptr;
    TextToValueFn textToValue = nullptr;
    float curveParameter = 0.0f;
    ValueTextWithTableFn valueTextWithTable = nullptr;
    SnapFn snap = nullptr;
};

struct FactoryProgram {
    const char* name = "";
    const float* values = nullptr; // one plain value per parameter row
    const uint8_t* extraData = nullptr;
    uint32_t extraSize = 0;
};

struct ParameterGroup {
    int32_t id = 0;
    const char* name = "";
    int16_t parent = -1; // -1 = top level
};

struct PitchName {
    uint8_t pitch = 0;
    const char* name = nullptr;
};

struct SelectorTable {
    uint32_t selector = 0; // parameter index of the selector
    int32_t lock = -1;     // parameter index that locks it, -1 none
    uint32_t targetCount = 0;
    const uint32_t* targets = nullptr;
    const float* values = nullptr; // (selector steps + 1) rows of targetCount values
};

struct PluginDescriptor {
    const char* name = "";
    const char* vendor = "";
    const char* vendorUrl = "";
    uint32_t version = 0; // bits 16-23 major, 8-15 minor, 0-7 patch
    uint32_t classId[4] = {0, 0, 0, 0};
    uint32_t typeCode = 0;
    uint32_t subtypeCode = 0;
    uint32_t makerCode = 0;
    const char* category = "";
    uint16_t mainInputs = 0;
    uint16_t mainOutputs = 0;
    uint16_t parameterCount = 0;
    const ParameterRow* parameters = nullptr;
    uint16_t programCount = 0;
    const FactoryProgram* programs = nullptr;
    uint32_t stateVersion = 1;
    uint16_t editorWidth = 0;
    uint16_t editorHeight = 0;
    uint8_t editorResizable = 0;
    uint16_t extraOutputBuses = 0;
    uint8_t eventOutput = 0;
    uint16_t minWidth = 0;
    uint16_t minHeight = 0;
    uint16_t maxWidth = 0;
    uint16_t maxHeight = 0;
    uint8_t tapSource = 0; // 0 no tap, 1 main inputs, otherwise main outputs
    uint8_t acceptsMidiInput = 0;
    uint16_t auxInputs = 0;
    uint16_t midiPacketLists = 0;
    int16_t defaultProgram = -1;
    uint16_t monitoredInputs = 0;
    uint16_t monitorChannels = 0;
    const SelectorTable* selector = nullptr;
    uint16_t extraInputBuses = 0;
    uint16_t groupCount = 0;
    const ParameterGroup* groups = nullptr;
    const uint16_t* parameterGroups = nullptr; // 0 = no group, g = group g - 1
    uint16_t busConfigCount = 0;
    const uint16_t* busConfigs = nullptr; // low byte input code, high byte output code
    float editorValues[3] = {0.0f, 0.0f, 0.0f};
    uint8_t eventsWithAudioInput = 0; // an event input beside a main audio input
    uint8_t noteExpression = 0;       // per-note tuning, brightness, volume and pan
    uint16_t pitchNameCount = 0;
    const PitchName* pitchNames = nullptr;

    // Bus configuration i as {input code | output code << 8}.
    uint16_t channelLayouts(uint16_t configuration) const;
    // First configuration whose codes match, -1 when none does.
    int32_t findLayout(uint8_t inputCode, uint8_t outputCode) const;
    bool validateLayouts() const;
    bool validateGroups() const;
    // Rows that states carry (flags without kParamNotSaved).
    uint16_t savedParameterCount() const;
};

// The table of a plug-in's entry functions that the runtime initialises from.
struct PluginEntryPoints {
    const PluginDescriptor& (*descriptor)() = nullptr;
    Processor* (*createProcessor)() = nullptr;
};

} // namespace qva
