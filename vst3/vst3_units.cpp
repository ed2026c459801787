// Units, the program list, MIDI controller mapping and note expression.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_numbers.h"
#include "vst3/host_args.h"
#include "vst3/text16.h"
#include "vst3/vst3_plugin.h"

namespace qva {

using namespace vst3;

namespace {

// One row of the table that getNoteExpressionInfo copies out to the host. defaultValue is on the
// host's 0..1 scale, not in the unit that units names.
struct ExpressionRow {
    NoteExpressionTypeID typeId;
    const char* title;
    const char* shortTitle;
    const char* units;
    double defaultValue;
    int32_t flags;
};

constexpr int32_t kBipolar = NoteExpressionTypeInfo::kIsBipolar;
constexpr int32_t kAbsolute = NoteExpressionTypeInfo::kIsAbsolute;

// The row's position is the index the host asks by, so the row count must agree with the 4 in
// getNoteExpressionCount and the index limit in getNoteExpressionInfo. The defaults are the
// neutral points of the text conversions below: volume 0.25 is a gain of 1.0, so 0 dB, and tuning
// 0.5 is 0 semitones.
const ExpressionRow kExpressions[4] = {
    {kTuningTypeID, "Tuning", "Tun", "st", 0.5, kBipolar},
    {kBrightnessTypeID, "Brightness", "Brt", "", 0.5, kAbsolute},
    {kVolumeTypeID, "Volume", "Vol", "dB", 0.25, kAbsolute},
    {kPanTypeID, "Pan", "Pan", "", 0.5, kBipolar | kAbsolute},
};

} // namespace

// A plugin with pitch names but no programs still gets a list of one entry, because the host asks
// for pitch names by program. A result above 0 also proves that descriptor_ is set, and the
// methods below rely on that before they read it.
uint16_t Vst3Plugin::programListSize() const {
    if (descriptor_ == nullptr) return 0;
    if (descriptor_->programCount > 0) return descriptor_->programCount;
    return runtime_.hasPitchNames() || (descriptor_->pitchNameCount > 0 && descriptor_->pitchNames) ? 1 : 0;
}

int32_t Vst3Plugin::getUnitCount() {
    return (descriptor_ ? descriptor_->groupCount : 0) + 1;
}

tresult Vst3Plugin::getUnitInfo(int32_t index, UnitInfo& info) {
    if (absent(&info)) return kInvalidArgument;
    const int32_t groups = descriptor_ ? descriptor_->groupCount : 0;
    // index equal to groups is valid: the root takes index 0 and group i sits at i + 1, so 3
    // groups answer indexes 0 to 3.
    if (index < 0 || index > groups) return kInvalidArgument;
    if (index == 0) {
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        toString128("Root", info.name);
        // 1 is the id of the single program list, the one the program methods below accept. Only
        // the root unit carries it.
        info.programListId = programListSize() > 0 ? 1 : kNoProgramListId;
        return kResultOk;
    }
    const ParameterGroup& g = descriptor_->groups[index - 1];
    info.id = g.id;
    // g.parent is a position in the groups array, not a unit id, so it is translated; a position
    // out of range hangs the group under the root.
    info.parentUnitId = g.parent >= 0 && g.parent < groups ? descriptor_->groups[g.parent].id : kRootUnitId;
    toString128(g.name, info.name);
    info.programListId = kNoProgramListId;
    return kResultOk;
}

int32_t Vst3Plugin::getProgramListCount() {
    return programListSize() > 0 ? 1 : 0;
}

tresult Vst3Plugin::getProgramListInfo(int32_t listIndex, ProgramListInfo& info) {
    if (absent(&info)) return kInvalidArgument;
    if (listIndex != 0 || programListSize() == 0) return kInvalidArgument;
    info.id = 1;
    toString128(descriptor_->programCount > 0 ? "Factory Presets" : "Programs", info.name);
    info.programCount = programListSize();
    return kResultOk;
}

tresult Vst3Plugin::getProgramName(ProgramListID listId, int32_t index, String128 name) {
    if (listId != 1 || index < 0 || index >= programListSize() || name == nullptr) return kInvalidArgument;
    // The one entry of a list without programs takes the plugin's own name.
    toString128(descriptor_->programCount > 0 ? descriptor_->programs[index].name : descriptor_->name, name);
    return kResultOk;
}

tresult Vst3Plugin::getProgramInfo(ProgramListID, int32_t, CString, String128) {
    return kResultFalse;
}

tresult Vst3Plugin::hasProgramPitchNames(ProgramListID listId, int32_t index) {
    if (listId != 1 || index < 0 || index >= programListSize()) return kInvalidArgument;
    return runtime_.hasPitchNames() ? kResultTrue : kResultFalse;
}

// index is only checked for range: the names are the same for each program. A processor that has
// pitch names is the sole source, so a pitch it leaves unnamed gives kResultFalse with no fallback
// to the descriptor's table.
tresult Vst3Plugin::getProgramPitchName(ProgramListID listId, int32_t index, int16_t pitch, String128 name) {
    if (listId != 1 || index < 0 || index >= programListSize() || name == nullptr) return kInvalidArgument;
    char text[128] = {};
    Processor* p = runtime_.processor();
    if (p != nullptr && p->hasPitchNames()) {
        if (!p->getPitchName(pitch, text, sizeof text) || text[0] == 0) return kResultFalse;
        // Ends the text even if the processor filled the whole buffer.
        text[sizeof text - 1] = 0;
    } else {
        const PitchName* found = nullptr;
        // The first entry for a pitch wins, and a null table ends the loop before it is read.
        for (uint16_t i = 0; i < descriptor_->pitchNameCount && descriptor_->pitchNames; ++i)
            if (descriptor_->pitchNames[i].pitch == pitch) {
                found = &descriptor_->pitchNames[i];
                break;
            }
        if (found == nullptr || found->name == nullptr) return kResultFalse;
        std::snprintf(text, sizeof text, "%s", found->name);
    }
    toString128(text, name);
    return kResultOk;
}

UnitID Vst3Plugin::getSelectedUnit() {
    return kRootUnitId;
}

// Checks that the unit exists but stores nothing: getSelectedUnit goes on answering the root.
tresult Vst3Plugin::selectUnit(UnitID id) {
    if (id == kRootUnitId) return kResultOk;
    for (uint16_t i = 0; descriptor_ && i < descriptor_->groupCount; ++i)
        if (descriptor_->groups[i].id == id) return kResultOk;
    return kInvalidArgument;
}

tresult Vst3Plugin::getUnitByBus(MediaType, BusDirection, int32_t, int32_t, UnitID& unitId) {
    if (absent(&unitId)) return kInvalidArgument;
    unitId = kRootUnitId;
    return kResultOk;
}

tresult Vst3Plugin::setUnitProgramData(int32_t, int32_t, IBStream*) {
    return kNotImplemented;
}

tresult Vst3Plugin::getMidiControllerAssignment(int32_t busIndex, int16_t channel, CtrlNumber number,
                                                ParamID& id) {
    if (absent(&id)) return kInvalidArgument;
    if (!hasEventInput() || busIndex != 0 || channel != 0) return kResultFalse;
    // The cast turns a negative number into a large one, so this single test refuses both ends: -1
    // becomes 65535. Numbers 0 to 129 map to consecutive parameter ids from kMidiProxyParamBase.
    if (static_cast<uint16_t>(number) > 129) return kResultFalse;
    id = kMidiProxyParamBase + static_cast<uint16_t>(number);
    return kResultOk;
}

int32_t Vst3Plugin::getNoteExpressionCount(int32_t busIndex, int16_t) {
    return busIndex == 0 && descriptor_ && descriptor_->noteExpression ? 4 : 0;
}

tresult Vst3Plugin::getNoteExpressionInfo(int32_t busIndex, int16_t, int32_t index,
                                          NoteExpressionTypeInfo& info) {
    if (absent(&info) || busIndex != 0 || !descriptor_ || !descriptor_->noteExpression || index < 0 ||
        index > 3)
        return kInvalidArgument;
    const ExpressionRow& row = kExpressions[index];
    // Fields not assigned below read as zero instead of whatever the host's struct held.
    std::memset(&info, 0, sizeof info);
    info.typeId = row.typeId;
    toString128(row.title, info.title);
    toString128(row.shortTitle, info.shortTitle);
    toString128(row.units, info.units);
    info.unitId = -1;
    info.valueDesc.defaultValue = row.defaultValue;
    info.valueDesc.minimum = 0.0;
    info.valueDesc.maximum = 1.0;
    info.valueDesc.stepCount = 0;
    info.associatedParameterId = 0;
    info.flags = row.flags;
    return kResultOk;
}

// Turns a 0..1 value into text in the expression's own unit; getNoteExpressionValueByString holds
// the inverse formulas, so the two must change together.
tresult Vst3Plugin::getNoteExpressionStringByValue(int32_t, int16_t, NoteExpressionTypeID id,
                                                   NoteExpressionValue v, String128 string) {
    if (string == nullptr) return kInvalidArgument;
    char text[64];
    switch (id) {
    case kVolumeTypeID: {
        const float g = static_cast<float>(v) * 4.0f;
        // Full scale is a gain of 4: 1.0 shows as 12.0 and 0.25 as 0.0. Zero gain gets a floor of
        // -144, as its logarithm would be minus infinity.
        const float db = g <= 0.0f ? -144.0f : 20.0f * std::log10(g);
        jx::snprintfC(text, sizeof text, "%.1f", double(db));
        break;
    }
    case kPanTypeID:
        jx::snprintfC(text, sizeof text, "%.2f", double(static_cast<float>(v) * 2.0f - 1.0f));
        break;
    case kTuningTypeID:
        // The range is 120 semitones either way from the centre: 0.55 shows as +12.00.
        jx::snprintfC(text, sizeof text, "%+.2f", double((static_cast<float>(v) - 0.5f) * 240.0f));
        break;
    case kBrightnessTypeID:
        jx::snprintfC(text, sizeof text, "%.2f", double(static_cast<float>(v)));
        break;
    default:
        return kInvalidArgument;
    }
    toString128(text, string);
    return kResultOk;
}

tresult Vst3Plugin::getNoteExpressionValueByString(int32_t, int16_t, NoteExpressionTypeID id,
                                                   const TChar* string, NoteExpressionValue& v) {
    if (string == nullptr || absent(&v)) return kInvalidArgument;
    char text[64];
    size_t n = 0;
    // Stops at 63 characters to leave room for the terminator; longer input is cut.
    while (n < 63 && string[n] != 0) {
        text[n] = static_cast<char>(string[n] & 0x7F);
        ++n;
    }
    text[n] = 0;
    char* end = nullptr;
    const double x = jx::strtodC(text, &end);
    // No number at the start of the text is an error, but what follows a number is ignored, so "-6
    // dB" reads as -6. v stays untouched on this path.
    if (end == text) return kInvalidArgument;
    double r = 0.0;
    switch (id) {
    case kVolumeTypeID:
        // 0 dB gives 0.25; -6 dB gives about 0.125.
        r = std::pow(10.0, x / 20.0) * 0.25;
        break;
    case kPanTypeID:
        r = (x + 1.0) * 0.5;
        break;
    case kTuningTypeID:
        r = x / 240.0 + 0.5;
        break;
    case kBrightnessTypeID:
        r = x;
        break;
    default:
        return kInvalidArgument;
    }
    // NaN is caught first because clamp would let it through, its comparisons all being false.
    // Numbers beyond the range go to the nearest end: a tuning of 240 gives 1.5, stored as 1.0.
    v = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
    return kResultOk;
}

} // namespace qva
