/*
 * Defines the event record passed to and from a processor within one block, and the list that
 * carries it. Event is a tagged union: a common header gives the bus, the time and the type, and
 * the type decides which payload may be read. Text and data payloads hold only pointers, so
 * copying an event does not copy what they refer to.
 */
#pragma once
// Events of one block: notes, data (SysEx), poly pressure, note expression
// and legacy MIDI controller output.

#include <cstddef>

#include "vst3/abi/processing.h"

namespace vst3 {

// These continue after the MIDI controller numbers 0 to 127, so a single CtrlNumber can name a
// controller, channel pressure or pitch bend.
enum : int16_t { kAfterTouch = 128, kPitchBend = 129, kCtrlProgramChange = 130 };
using CtrlNumber = int16_t;
using NoteExpressionTypeID = uint32_t;
using NoteExpressionValue = double;

enum : NoteExpressionTypeID {
    kVolumeTypeID = 0,
    kPanTypeID = 1,
    kTuningTypeID = 2,
    kVibratoTypeID = 3,
    kExpressionTypeID = 4,
    kBrightnessTypeID = 5,
};

struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning; // cents
    float velocity;
    int32_t length;
    int32_t noteId;
};

// The fields are not in NoteOnEvent order: velocity sits at offset 4 here but at 8 there, so a
// payload read through the wrong member gives wrong values.
struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

// size counts the bytes behind the pointer. Code that keeps the event beyond the pointer's
// lifetime has to copy them separately.
struct DataEvent {
    enum : uint32_t { kMidiSysEx = 0 };
    uint32_t size;
    uint32_t type;
    const uint8_t* bytes;
};

struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure;
    int32_t noteId;
};

struct NoteExpressionValueEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    NoteExpressionValue value;
};

// Three 4-byte fields, 4 bytes of padding and a pointer make 24 bytes, the largest payload, which
// therefore sets the size of the union.
struct NoteExpressionTextEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    uint32_t textLen;
    const TChar* text;
};

struct ChordEvent {
    int16_t root;
    int16_t bassNote;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

struct ScaleEvent {
    int16_t root;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8_t controlNumber;
    int8_t channel;
    int8_t value;
    int8_t value2;
};

struct Event {
    enum : uint16_t { kIsLive = 1, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    enum : uint16_t {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    uint16_t type;
    // The header ends at 20, but the pointers and doubles inside need 8-byte alignment, so the
    // union starts at 24 and the record ends at 24 + 24 = 48.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};
static_assert(sizeof(NoteOnEvent) == 20);
static_assert(sizeof(NoteExpressionTextEvent) == 24);
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);

class IEventList : public FUnknown {
public:
    virtual int32_t getEventCount() = 0;
    // Fills the caller's record. Valid indices run from 0 to getEventCount() - 1.
    virtual tresult getEvent(int32_t index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

inline constexpr Uid kIEventListIid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

} // namespace vst3
