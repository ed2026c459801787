/*
 * Defines what a host and an audio processor exchange: speaker arrangements, the setup, and the
 * record passed for each block. The host agrees on the arrangements and sample size, calls
 * setupProcessing while the component is inactive, then activates it, and then calls process
 * repeatedly. ProcessData gathers the block's buffers, parameter changes, events and timing by
 * pointer. The sample size chosen at setup decides which buffer pointer type is valid.
 */
#pragma once
// The audio processor: setup, process data, bus buffers, the process
// context and the speaker bits.

#include <cstddef>

#include "vst3/abi/component.h"

namespace vst3 {

// The headers that define these classes include this one, so including them here would be
// circular. Pointers need only the declarations.
class IParameterChanges;
class IEventList;

using SpeakerArrangement = uint64_t;
using Speaker = uint64_t;
using ParamID = uint32_t;
using ParamValue = double;

namespace speaker {
// Each speaker is one bit, so an arrangement is an OR of them and its channel count is the number
// of bits set. The bit numbers have gaps and must not be used as channel indices.
inline constexpr Speaker kL = 1ull << 0;
inline constexpr Speaker kR = 1ull << 1;
inline constexpr Speaker kC = 1ull << 2;
inline constexpr Speaker kLfe = 1ull << 3;
inline constexpr Speaker kLs = 1ull << 4;
inline constexpr Speaker kRs = 1ull << 5;
inline constexpr Speaker kSl = 1ull << 9;
inline constexpr Speaker kSr = 1ull << 10;
inline constexpr Speaker kTfl = 1ull << 12;
inline constexpr Speaker kTfr = 1ull << 14;
inline constexpr Speaker kTrl = 1ull << 15;
inline constexpr Speaker kTrr = 1ull << 17;
inline constexpr Speaker kM = 1ull << 19;
inline constexpr Speaker kTsl = 1ull << 24;
inline constexpr Speaker kTsr = 1ull << 25;
inline constexpr Speaker kLw = 1ull << 59;
inline constexpr Speaker kRw = 1ull << 60;
// Ambisonic channel n: ACN0..3 are bits 20..23, ACN4..24 bits 38..58.
constexpr Speaker acn(unsigned n) {
    // The two ranges are not adjacent: ACN3 is bit 23, but ACN4 is bit 34 + 4 = 38. n must stay at
    // or below 24, as 25 would give bit 59, which is kLw.
    return n < 4 ? 1ull << (20 + n) : 1ull << (34 + n);
}
} // namespace speaker

inline constexpr SpeakerArrangement kStereo = speaker::kL | speaker::kR;
// Mono has its own bit, so it equals neither the left nor the centre speaker.
inline constexpr SpeakerArrangement kMono = speaker::kM;

enum : int32_t { kSample32 = 0, kSample64 = 1 };
enum : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

// Describes one bus. Bit n of silenceFlags marks channel n as silent, and symbolicSampleSize tells
// which union member to read, as nothing in this record does.
struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);

struct ProcessContext {
    // The Valid bits say which fields below hold real data, so test the bit before reading the
    // field: tempo counts only with kTempoValid. The first three bits are transport states
    // instead.
    enum : uint32_t {
        kPlaying = 1u << 1,
        kCycleActive = 1u << 2,
        kRecording = 1u << 3,
        kSystemTimeValid = 1u << 8,
        kProjectTimeMusicValid = 1u << 9,
        kTempoValid = 1u << 10,
        kBarPositionValid = 1u << 11,
        kCycleValid = 1u << 12,
        kTimeSigValid = 1u << 13,
        kSmpteValid = 1u << 14,
        kClockValid = 1u << 15,
        kContTimeValid = 1u << 17,
        kChordValid = 1u << 18,
    };
    uint32_t state;
    double sampleRate;
    int64_t projectTimeSamples;
    int64_t systemTime;
    int64_t continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    struct {
        uint8_t keyNote;
        uint8_t rootNote;
        int16_t chordMask;
    } chord;
    int32_t smpteOffsetSubframes;
    struct {
        uint32_t framesPerSecond;
        uint32_t flags;
    } frameRate;
    // Ends at byte 108. The record is padded to 112 because its doubles need 8-byte alignment.
    int32_t samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);

// Five integers take 20 bytes, padding moves the first pointer to 24, and seven pointers end the
// record at 24 + 56 = 80.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    // Counts buses, the length of the inputs array. The channels are counted inside each entry.
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // The change lists, event lists and context are optional, so check each pointer for null
    // before use.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, processContext) == 72);

class IAudioProcessor : public FUnknown {
public:
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // numSamples can vary from call to call up to maxSamplesPerBlock, and may be 0 when the host
    // only delivers parameter changes.
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

class IProcessContextRequirements : public FUnknown {
public:
    // These bits are numbered differently from the state bits of ProcessContext: kNeedTempo is bit
    // 6 while kTempoValid is bit 10, so the two masks cannot be compared directly.
    enum : uint32_t {
        kNeedSystemTime = 1u << 0,
        kNeedContinousTimeSamples = 1u << 1,
        kNeedProjectTimeMusic = 1u << 2,
        kNeedBarPositionMusic = 1u << 3,
        kNeedCycleMusic = 1u << 4,
        kNeedSamplesToNextClock = 1u << 5,
        kNeedTempo = 1u << 6,
        kNeedTimeSignature = 1u << 7,
        kNeedChord = 1u << 8,
        kNeedFrameRate = 1u << 9,
        kNeedTransportState = 1u << 10,
    };
    virtual uint32_t getProcessContextRequirements() = 0;
};

inline constexpr Uid kIAudioProcessorIid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIProcessContextRequirementsIid =
    makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid kIAudioPresentationLatencyIid = makeUid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);

} // namespace vst3
