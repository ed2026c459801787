#pragma once
// The records through which the plug-in runtime prepares and drives an audio
// processor, and the processor base class itself.

#include <cstddef>
#include <cstdint>

namespace qva {

class PluginRuntime;
class ParameterTable;
struct PluginDescriptor;

// Stream configuration handed to Processor::prepare.
struct StreamSetup {
    double sampleRate = 44100.0;
    uint32_t maxBlock = 0;
    uint16_t mainInputs = 0;
    uint16_t mainOutputs = 0;
    uint16_t extraOutputBuses = 0; // stereo pairs after the main outputs
    uint16_t auxInputs = 0;
    uint8_t doublePrecision = 0; // 1 when the host processes 64-bit samples
    uint8_t inputLayout = 0;     // channel layout codes; 0 = derived from the count
    uint8_t outputLayout = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(StreamSetup) == 24);

// Host transport of one block.
struct TransportInfo {
    double tempo = 120.0;
    double positionQuarters = 0.0;
    double barStartQuarters = 0.0;
    double cycleStartQuarters = 0.0;
    double cycleEndQuarters = 0.0;
    int64_t positionSamples = 0;
    int32_t timeSigNumerator = 4;
    int32_t timeSigDenominator = 4;
    uint8_t playing = 0;
    uint8_t recording = 0;
    uint8_t cycleActive = 0;
    uint8_t valid = 0; // the host supplied transport at all
    uint8_t barValid = 0;
    uint8_t cycleValid = 0;
    uint8_t samplePositionValid = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(TransportInfo) == 64);

enum EventType : uint8_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventControlChange = 2,
    kEventPitchBend = 3,
    kEventChannelPressure = 4,
    kEventPolyPressure = 5,
    kEventProgramChange = 6,
    // Per-note expression, only from hosts that offer it.
    kEventNoteTuning = 7,     // semitones
    kEventNoteBrightness = 8, // 0 .. 1
    kEventNoteVolume = 9,     // linear gain, 1 unchanged
    kEventNotePan = 10,       // -1 .. 1
};

// The 12-byte unit of every event list.
//   value: velocity / 127 for note on (0 for note off), controller value / 127,
//   pressure / 127, pitch bend -1 .. +1 (0 at the centre), 0 for program change.
struct EventRecord {
    uint32_t offset = 0; // sample offset within the block
    uint8_t type = 0;    // EventType
    uint8_t data = 0;    // note, controller or program number
    uint8_t channel = 0; // 0-15
    uint8_t zero = 0;
    float value = 0.0f;
};
static_assert(sizeof(EventRecord) == 12);

struct MidiMessage {
    uint32_t offset = 0;
    uint32_t length = 0;
    const uint8_t* bytes = nullptr;
};
static_assert(sizeof(MidiMessage) == 16);

// A block's list of raw MIDI packets with their own byte storage.
struct MidiMessageBatch {
    static constexpr uint32_t kMaxPackets = 1024;
    static constexpr uint32_t kMaxBytes = 65536;

    MidiMessage packets[kMaxPackets];
    uint8_t bytes[kMaxBytes];
    uint32_t count = 0;
    uint32_t used = 0;
    uint64_t dropped = 0; // never reset

    // Copies the bytes; a full list counts the packet as dropped and answers false.
    bool append(uint32_t offset, const uint8_t* data, uint32_t length);
    void clear() {
        count = 0;
        used = 0;
    }
    // Stable insertion sort by sample offset.
    void sort();
};

// Per-parameter smoothing state, written by the runtime and advanced by the
// processor on the audio thread.
struct SmoothingRecord {
    float current = 0.0f;
    float target = 0.0f;
    float rate = 0.0f;    // 1 / (smoothing ms * 0.001 * sample rate), 0 = jump
    float epsilon = 0.0f; // |max - min| * 1e-6
    uint32_t cachedLength = 0;
    float decay = 1.0f;
    uint8_t snap = 0;
};

// Everything a processor sees of one block.
struct BlockContext {
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr; // main outputs, then two per extra output bus
    const double* const* inputs64 = nullptr;
    double* const* outputs64 = nullptr;
    uint32_t frames = 0;
    TransportInfo transport;
    const EventRecord* events = nullptr;
    uint32_t eventCount = 0; // at most 2048
    const MidiMessageBatch* midiInput = nullptr;
    uint32_t midiInputCount = 0;
    uint8_t silentOutput = 0; // the processor sets 1 when its output is and stays silent
    const ParameterTable* table = nullptr;
    const float* values = nullptr; // plain values as of this block
    SmoothingRecord* smoothing = nullptr;
    uint32_t parameterCount = 0;
    int32_t bypassIndex = -1;
    EventRecord* outputEvents = nullptr;
    uint32_t outputEventCount = 0;
    uint32_t outputEventCapacity = 0;
    MidiMessageBatch* midiOutput = nullptr;
    const float* const* monitoredInputs = nullptr;
    float* const* monitorChannels = nullptr;
    uint16_t monitoredInputCount = 0;
    uint16_t monitorChannelCount = 0;
    uint64_t monitorActive[2] = {0, 0};
    uint64_t monitorReserved[2] = {0, 0};
    uint64_t monitorSingleValue[2] = {0, 0};
    const float* const* auxInputs = nullptr;
    const double* const* auxInputs64 = nullptr;
    uint16_t auxInputCount = 0;
    uint8_t auxInputsBound = 0;
    const float* const* extraInputs = nullptr; // two per extra input bus
    const double* const* extraInputs64 = nullptr;
    uint16_t extraInputBusCount = 0;
    uint32_t extraInputMask = 0;
};

// Base class of every audio processor the runtime drives.
//
// Calling order: construction, attach once; prepare (then parameterChanged
// for every parameter in index order); per block setNativeContext when a new
// context is pending, parameterChanged for the changed parameters, process.
// The state operations run between blocks on other threads.
class Processor {
public:
    virtual ~Processor() = default;
    virtual void attach(PluginRuntime& runtime) { (void)runtime; }
    virtual void prepare(const StreamSetup& setup) = 0;
    virtual void reset() {}
    virtual void process(BlockContext& context) = 0;
    virtual bool supportsDoublePrecision() const { return false; }
    virtual void processDouble(BlockContext& context) { (void)context; }
    virtual void parameterChanged(uint32_t index, float plain) { (void)index, (void)plain; }
    virtual uint32_t latencySamples() const { return 0; }
    virtual float tailSeconds() const { return 0.0f; }
    virtual void setNativeContext(void* context) { (void)context; }
    virtual void idle(PluginRuntime& runtime) { (void)runtime; }
    // Names of MIDI pitches (drum maps); getPitchName writes a terminated text.
    virtual bool hasPitchNames() const { return false; }
    virtual bool getPitchName(int32_t pitch, char* buffer, size_t size) {
        (void)pitch, (void)buffer, (void)size;
        return false;
    }
    // True when the processor applied the program's value of this parameter itself.
    virtual bool ownsProgramParameter(uint32_t index, const ParameterTable& table,
                                      const PluginDescriptor& descriptor) {
        (void)index, (void)table, (void)descriptor;
        return false;
    }
    virtual void willSaveState() {}
    virtual uint64_t stateSize() { return 0; }
    // Returns the bytes written; a result above the capacity fails the write.
    virtual uint64_t writeState(uint8_t* buffer, uint64_t capacity) {
        (void)buffer, (void)capacity;
        return 0;
    }
    virtual bool readState(const uint8_t* bytes, uint32_t size, uint32_t stateVersion) {
        (void)bytes, (void)size, (void)stateVersion;
        return true;
    }
    virtual void stateLoaded() {}
};

// The host's tail length in samples for a processor's tail in seconds.
uint64_t hostTailSamples(float tailSeconds, double sampleRate);

} // namespace qva
