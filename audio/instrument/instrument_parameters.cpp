#include "audio/instrument/instrument_parameters.h"

#include <array>

#include "audio/instrument/value_text.h"

namespace ostrel {

using qva::ParameterRow;

namespace {

constexpr uint32_t kAuto = qva::kParamAutomatable;
constexpr uint32_t kStep = qva::kParamAutomatable | qva::kParamStepped;

ParameterRow continuous(uint32_t id, const char* name, float def, qva::ValueTextFn text,
                        qva::SnapFn snap = nullptr) {
    ParameterRow r;
    r.id = id;
    r.name = name;
    r.minimum = 0.0f;
    r.maximum = 1.0f;
    r.defaultValue = def;
    r.flags = kAuto;
    r.smoothingMs = 20.0f;
    r.valueText = text;
    r.snap = snap;
    return r;
}

ParameterRow stepped(uint32_t id, const char* name, uint16_t steps, float def, qva::ValueTextFn text,
                     qva::TextToValueFn parse) {
    ParameterRow r;
    r.id = id;
    r.name = name;
    r.minimum = 0.0f;
    r.maximum = static_cast<float>(steps);
    r.defaultValue = def;
    r.flags = kStep;
    r.steps = steps;
    r.valueText = text;
    r.textToValue = parse;
    return r;
}

const std::array<ParameterRow, kParameterCount> kRows = {
    continuous(1, "Tune 1", 0.5f, formatSemitones, parameterSemitoneSnap),
    continuous(2, "Tune 2", 0.5f, formatSemitones, parameterSemitoneSnap),
    continuous(3, "Tune 3", 0.5f, formatSemitones, parameterSemitoneSnap),
    continuous(4, "Tune", 0.5f, formatCentsSigned),
    continuous(5, "Lfo Rate", 0.0f, formatLfoRate),
    continuous(6, "Voice 1 Level", 1.0f, formatVoiceLevel),
    continuous(7, "Voice 2 Level", 0.0f, formatVoiceLevel),
    continuous(8, "Voice 3 Level", 0.0f, formatVoiceLevel),
    continuous(9, "Vibrato Depth", 0.0f, formatVibratoDepth),
    continuous(10, "Tremolo Depth", 0.0f, formatTremoloDepth),
    continuous(11, "Unison 16", 0.0f, formatUnisonLevel),
    continuous(12, "Filter Range", 0.0f, formatFilterRange),
    continuous(13, "Filter Sharpness", 0.0f, formatPercent),
    continuous(14, "Filter Depth", 0.0f, formatFilterDepth),
    continuous(15, "Filter Attack", 0.0f, formatFilterAttack),
    continuous(16, "Filter Decay", 0.0f, formatFilterDecay),
    continuous(17, "Filter Level", 1.0f, formatVolts),
    stepped(18, "Reg 1", 4, 2.0f, formatFootage, parseFootage),
    stepped(19, "Wave 1", 2, 0.0f, formatWaveform, parseWaveform),
    stepped(20, "Vibrato 1", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(21, "Voice 1 On", 1, 1.0f, formatSwitch, parseSwitch),
    stepped(22, "Reg 2", 4, 2.0f, formatFootage, parseFootage),
    stepped(23, "Wave 2", 2, 0.0f, formatWaveform, parseWaveform),
    stepped(24, "Vibrato 2", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(25, "Voice 2 On", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(26, "Reg 3", 4, 2.0f, formatFootage, parseFootage),
    stepped(27, "Wave 3", 2, 0.0f, formatWaveform, parseWaveform),
    stepped(28, "Vibrato 3", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(29, "Voice 3 On", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(30, "Mod 1x3", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(31, "Lfo Wave", 3, 0.0f, formatLfoWave, parseLfoWave),
    stepped(32, "Key Track 1", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(33, "Key Track 2", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(34, "Tremolo", 1, 0.0f, formatSwitch, parseSwitch),
    stepped(35, "Decay Switch", 1, 1.0f, formatSwitch, parseSwitch),
    stepped(36, "Unison", 1, 0.0f, formatUnisonMode, parseUnisonMode),
    stepped(37, "Strings", 1, 0.0f, formatSwitch, parseSwitch),
    continuous(38, "Amp Attack", 0.0f, formatAmpAttack),
    continuous(39, "Amp Decay", 0.0f, formatAmpDecay),
    continuous(40, "Amp Level", 1.0f, formatVolts),
    continuous(41, "Volume", 1.0f, formatVolume),
    stepped(42, "Power", 1, 1.0f, formatPower, parsePower),
    stepped(43, "Oversample", 2, 0.0f, formatOversample, parseOversample),
};

// One factory program as it appears on the panel: positions on a 0-10 scale,
// switches and selectors as step values.
struct FactoryProgramSource {
    const char* name;
    struct Voice {
        int reg, wave, on;
        float level;
    } voices[3];
    int vibrato1, keyTrack1, keyTrack2, tremolo;
    float filterRange, sharpness, filterDepth, filterAttack, filterDecay, filterLevel;
    float ampAttack, ampDecay, ampLevel;
    int lfoWave, unison, strings;
    float lfoRate, vibratoDepth, tremoloDepth;
    float tune1, tune2, tune3;
};

const FactoryProgramSource kSources[15] = {
    {"01 Clarinet (Кларнет)",
     {{3, 0, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     0,
     1,
     0,
     0,
     9,
     5,
     3,
     2,
     3,
     6,
     3,
     1,
     6,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"02 Horn (Рожок)",
     {{4, 1, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     1,
     0,
     0,
     0,
     6,
     5,
     3,
     0,
     3,
     5,
     1,
     1,
     6,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"03 Bassoon (Фагот)",
     {{2, 1, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     1,
     1,
     0,
     0,
     6,
     3,
     3,
     1,
     0,
     0,
     1,
     1,
     8,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"04 Trumpet (Труба)",
     {{3, 2, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     1,
     1,
     1,
     0,
     9.5f,
     3,
     5,
     4,
     3,
     7,
     1,
     1,
     7,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"05 Trombone (Тромбон)",
     {{3, 2, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     1,
     1,
     0,
     0,
     8,
     0,
     2,
     2,
     3,
     7,
     1,
     1,
     7,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"06 Bowed Bass (Контрабас смычковый)",
     {{1, 2, 1, 6}, {1, 2, 1, 2}, {2, 0, 0, 0}},
     1,
     1,
     0,
     0,
     8,
     0,
     2,
     3,
     3,
     5,
     1,
     1,
     6,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"07 Plucked Bass (Контрабас струнный)",
     {{1, 2, 1, 9}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     1,
     1,
     0,
     0,
     8,
     0,
     0,
     0,
     0,
     0,
     2,
     2,
     1,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"08 Bass Guitar (Электрогитара)",
     {{1, 2, 1, 5}, {1, 0, 1, 6.5f}, {2, 0, 0, 0}},
     1,
     0,
     0,
     0,
     8,
     2,
     3,
     0,
     2,
     0,
     2,
     4,
     1,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"09 Balalaika (Балалайка)",
     {{4, 0, 1, 10}, {2, 0, 0, 0}, {2, 0, 0, 0}},
     0,
     0,
     0,
     1,
     2,
     5,
     0,
     0,
     0,
     0,
     2,
     3,
     6,
     3,
     0,
     0,
     5,
     0,
     10,
     5,
     5,
     5},
    {"10 Harpsichord (Клавесин)",
     {{3, 0, 1, 9}, {3, 1, 1, 9}, {3, 2, 1, 9}},
     1,
     1,
     0,
     1,
     6,
     2,
     3,
     0,
     6,
     0,
     1,
     2,
     1,
     0,
     0,
     0,
     7.5f,
     2,
     10,
     5,
     5,
     5},
    {"11 Strings (Скрипки)",
     {{4, 2, 1, 10}, {2, 1, 1, 2}, {2, 0, 0, 0}},
     1,
     0,
     1,
     0,
     2,
     4,
     0,
     0,
     0,
     0,
     3,
     1,
     5,
     0,
     1,
     1,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"12 Synthesizer (Синтезатор)",
     {{2, 0, 1, 9}, {4, 1, 1, 9}, {3, 2, 1, 9}},
     1,
     1,
     0,
     0,
     6,
     5,
     4,
     0,
     5,
     0,
     0,
     1,
     5,
     0,
     0,
     1,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"13 Decaying Timbre (С затуханием)",
     {{4, 0, 1, 9}, {4, 1, 1, 9}, {2, 2, 1, 9}},
     1,
     1,
     0,
     0,
     10,
     0,
     9,
     0,
     3,
     2,
     1,
     2,
     5,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"14 Trio (Трио)",
     {{2, 0, 1, 1}, {4, 0, 1, 1}, {2, 0, 1, 1}},
     1,
     0,
     0,
     0,
     7,
     4,
     2,
     0,
     2,
     0,
     0,
     1,
     1,
     1,
     0,
     0,
     7.5f,
     2,
     0,
     5,
     5,
     5},
    {"15 Fourth and Fifth (Оригинальное)",
     {{3, 2, 1, 10}, {3, 2, 1, 10}, {2, 2, 1, 10}},
     1,
     0,
     0,
     0,
     10,
     7,
     4,
     1,
     5,
     3,
     0,
     4,
     1,
     0,
     0,
     0,
     7.5f,
     2,
     0,
     0.8333335f,
     5,
     9.166666f},
};

struct Bank {
    float values[kFactoryProgramCount][kParameterCount];
    qva::FactoryProgram programs[kFactoryProgramCount];
};

void buildFactoryPrograms(Bank& bank) {
    for (uint32_t i = 0; i < kParameterCount; ++i) bank.values[0][i] = kRows[i].defaultValue;
    bank.programs[0] = {"Init", bank.values[0], nullptr, 0};

    for (uint32_t p = 1; p < kFactoryProgramCount; ++p) {
        const FactoryProgramSource& s = kSources[p - 1];
        float* v = bank.values[p];
        for (uint32_t i = 0; i < kParameterCount; ++i) v[i] = 0.0f;
        v[kTune1] = v[kTune2] = v[kTune3] = v[kTune] = 0.5f;
        v[kVoice1Level] = 1.0f;
        v[kReg1] = v[kReg2] = v[kReg3] = 2.0f;
        v[kVoice1On] = 1.0f;
        v[kFilterLevel] = v[kAmpLevel] = v[kVolume] = v[kPower] = 1.0f;

        const Param level[3] = {kVoice1Level, kVoice2Level, kVoice3Level};
        const Param reg[3] = {kReg1, kReg2, kReg3};
        const Param wave[3] = {kWave1, kWave2, kWave3};
        const Param on[3] = {kVoice1On, kVoice2On, kVoice3On};
        for (int k = 0; k < 3; ++k) {
            v[level[k]] = s.voices[k].level / 10.0f;
            v[reg[k]] = static_cast<float>(s.voices[k].reg);
            v[wave[k]] = static_cast<float>(s.voices[k].wave);
            v[on[k]] = static_cast<float>(s.voices[k].on);
        }
        v[kFilterRange] = s.filterRange / 10.0f;
        v[kFilterSharpness] = s.sharpness / 10.0f;
        v[kFilterDepth] = s.filterDepth / 10.0f;
        v[kFilterAttack] = s.filterAttack / 10.0f;
        v[kFilterDecay] = s.filterDecay / 10.0f;
        v[kFilterLevel] = s.filterLevel / 10.0f;
        v[kAmpAttack] = s.ampAttack / 10.0f;
        v[kAmpDecay] = s.ampDecay / 10.0f;
        v[kAmpLevel] = s.ampLevel / 10.0f;
        v[kLfoRate] = s.lfoRate / 10.0f;
        v[kVibratoDepth] = s.vibratoDepth / 10.0f;
        v[kTremoloDepth] = s.tremoloDepth / 10.0f;
        v[kTune1] = s.tune1 / 10.0f;
        v[kTune2] = s.tune2 / 10.0f;
        v[kTune3] = s.tune3 / 10.0f;
        v[kVibrato1] = static_cast<float>(s.vibrato1);
        v[kKeyTrack1] = static_cast<float>(s.keyTrack1);
        v[kKeyTrack2] = static_cast<float>(s.keyTrack2);
        v[kTremolo] = static_cast<float>(s.tremolo);
        v[kLfoWave] = static_cast<float>(s.lfoWave);
        v[kUnison] = static_cast<float>(s.unison);
        v[kStrings] = static_cast<float>(s.strings);
        v[kDecaySwitch] = 0.0f; // on only in "Init"
        bank.programs[p] = {s.name, v, nullptr, 0};
    }
}

const Bank& bank() {
    static const Bank instance = [] {
        Bank b{};
        buildFactoryPrograms(b);
        return b;
    }();
    return instance;
}

qva::PluginDescriptor makeDescriptor() {
    qva::PluginDescriptor d;
    d.name = "KM-Ostrel";
    d.vendor = "KelmorAudio";
    d.vendorUrl = "";
    d.version = 0x000100;
    d.classId[0] = 0x4B4D4F73;
    d.classId[1] = 0x7472656C;
    d.classId[2] = 0x9E31A7C4;
    d.classId[3] = 0x5D0B2F68;
    d.typeCode = 0x61756d75;    // 'aumu'
    d.subtypeCode = 0x6f73746c; // 'ostl'
    d.makerCode = 0x51763261;   // 'Qv2a'
    d.category = "Instrument|Synth";
    d.mainInputs = 0;
    d.mainOutputs = 2;
    d.parameterCount = kParameterCount;
    d.parameters = kRows.data();
    d.programCount = kFactoryProgramCount;
    d.programs = bank().programs;
    d.stateVersion = 1;
    d.editorWidth = 1400;
    d.editorHeight = 449;
    d.editorResizable = 1;
    d.minWidth = 900;
    d.minHeight = 289;
    d.maxWidth = 4000;
    d.maxHeight = 1284;
    d.tapSource = 2;
    d.acceptsMidiInput = 1;
    d.defaultProgram = -1;
    d.editorValues[0] = 871.9f;
    d.editorValues[1] = 261.67f;
    d.editorValues[2] = 18.51f;
    return d;
}

} // namespace

const qva::PluginDescriptor& pluginDescriptor() {
    static const qva::PluginDescriptor descriptor = makeDescriptor();
    return descriptor;
}

const ParameterRow* parameterTable() {
    return kRows.data();
}

uint32_t factoryProgramCount() {
    return kFactoryProgramCount;
}

const qva::FactoryProgram* factoryPrograms() {
    return bank().programs;
}

} // namespace ostrel
