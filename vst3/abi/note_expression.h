/*
 * Defines how a host asks a controller which per-note expressions it offers and how their values
 * read as text. The host takes the count for a bus and channel, fetches a description for each
 * index, then uses the typeId found there in the two conversion methods. That same typeId links a
 * description to the expression events of a note.
 */
#pragma once
// Note expression: the types a controller offers and their value texts.

#include <cstddef>

#include "vst3/abi/controller.h"
#include "vst3/abi/events.h"

namespace vst3 {

// Three doubles and an integer take 28 bytes, padded to 32 to keep 8-byte alignment.
struct NoteExpressionValueDescription {
    NoteExpressionValue defaultValue;
    NoteExpressionValue minimum;
    NoteExpressionValue maximum;
    int32_t stepCount;
};
static_assert(sizeof(NoteExpressionValueDescription) == 32);

// The strings end at 4 + 768 = 772, and unitId brings valueDesc to 776, already a multiple of 8,
// so no padding is needed.
struct NoteExpressionTypeInfo {
    enum : int32_t {
        kIsBipolar = 1 << 0,
        kIsOneShot = 1 << 1,
        kIsAbsolute = 1 << 2,
        // associatedParameterId has meaning only when this bit is set.
        kAssociatedParameterIDValid = 1 << 3
    };
    NoteExpressionTypeID typeId;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t unitId;
    NoteExpressionValueDescription valueDesc;
    ParamID associatedParameterId;
    int32_t flags;
};
static_assert(sizeof(NoteExpressionTypeInfo) == 816);
static_assert(offsetof(NoteExpressionTypeInfo, unitId) == 772);
static_assert(offsetof(NoteExpressionTypeInfo, valueDesc) == 776);
static_assert(offsetof(NoteExpressionTypeInfo, associatedParameterId) == 808);
static_assert(offsetof(NoteExpressionTypeInfo, flags) == 812);

class INoteExpressionController : public FUnknown {
public:
    virtual int32_t getNoteExpressionCount(int32_t busIndex, int16_t channel) = 0;
    virtual tresult getNoteExpressionInfo(int32_t busIndex, int16_t channel, int32_t noteExpressionIndex,
                                          NoteExpressionTypeInfo& info) = 0;
    virtual tresult getNoteExpressionStringByValue(int32_t busIndex, int16_t channel, NoteExpressionTypeID id,
                                                   NoteExpressionValue valueNormalized, String128 string) = 0;
    virtual tresult getNoteExpressionValueByString(int32_t busIndex, int16_t channel, NoteExpressionTypeID id,
                                                   const TChar* string,
                                                   NoteExpressionValue& valueNormalized) = 0;
};

inline constexpr Uid kINoteExpressionControllerIid = makeUid(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);

} // namespace vst3
