#pragma once
// The per-instance engine shared by the standalone program and the plug-in:
// live parameter values, the processor, event rings, block processing,
// parameter edits towards the host, programs, MIDI learn, the state blob and
// the audio tap.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_tap.h"
#include "audio/parameter_table.h"
#include "audio/plugin_descriptor.h"
#include "audio/processor.h"

namespace qva {

enum HostEditKind : uint8_t {
    kHostEditBegin = 0,
    kHostEditPerform = 1,
    kHostEditEnd = 2,
};

// The unit of the UI-to-host ring.
struct HostEditRecord {
    uint16_t index = 0;
    uint8_t kind = 0; // HostEditKind
    uint8_t zero = 0;
    float value = 0.0f; // plain value
};
static_assert(sizeof(HostEditRecord) == 8);

// A parameter context-menu request; its layout belongs to the editor.
struct ContextMenuRequest {
    uint8_t bytes[2320] = {};
};

class PluginRuntime {
public:
    static constexpr uint32_t kMaxEvents = 2048;
    static constexpr uint32_t kInputRingSize = 128;
    static constexpr uint32_t kHostRingSize = 1024;
    static constexpr uint32_t kOutputEventCapacity = 4096;
    static constexpr uint32_t kEditHistory = 32;
    static constexpr int64_t kEchoHoldNs = 300'000'000;
    // Output gain limits; a stored gain outside them is clamped.
    static constexpr float kMinOutputGainDb = -96.0f;
    static constexpr float kMaxOutputGainDb = 24.0f;
    static constexpr uint32_t kMaxMonitors = 128;

    using ClockFn = int64_t (*)(); // steady-clock nanoseconds

    PluginRuntime();
    ~PluginRuntime();
    PluginRuntime(const PluginRuntime&) = delete;
    PluginRuntime& operator=(const PluginRuntime&) = delete;

    // --- lifecycle -------------------------------------------------------
    bool initialize(const PluginEntryPoints& entryPoints);
    void prepareStream(const StreamSetup& setup);
    // Audio thread. Output pointers list the main outputs, then two per extra
    // output bus. An unprepared runtime writes silence.
    void process(const float* const* inputs, float* const* outputs, uint32_t frames,
                 const TransportInfo& transport, const EventRecord* hostEvents, uint32_t hostEventCount,
                 const MidiMessage* packets, uint32_t packetCount);
    void processAudio(const float* const* inputs, float* const* outputs, uint32_t frames,
                      const TransportInfo& transport, const EventRecord* hostEvents, uint32_t hostEventCount,
                      const MidiMessage* packets, uint32_t packetCount) {
        process(inputs, outputs, frames, transport, hostEvents, hostEventCount, packets, packetCount);
    }
    // The same block processing on 64-bit channels. A runtime prepared for
    // 32-bit samples writes silence and drops the block's events.
    void process64(const double* const* inputs, double* const* outputs, uint32_t frames,
                   const TransportInfo& transport, const EventRecord* hostEvents, uint32_t hostEventCount,
                   const MidiMessage* packets, uint32_t packetCount);
    void processAudio64(const double* const* inputs, double* const* outputs, uint32_t frames,
                        const TransportInfo& transport, const EventRecord* hostEvents,
                        uint32_t hostEventCount, const MidiMessage* packets, uint32_t packetCount);
    void release();
    // The reset for activation: every parameter's block and smoothing values
    // jump to its current value, the processor resets, the output counts as
    // sounding again.
    void resetStream();

    // --- block bindings (audio thread, before a block) -------------------
    bool setAuxInputs(const float* const* pointers, uint32_t count);
    void setExtraBus(uint16_t bus, const float* const* pair);
    bool setAuxInputs64(const double* const* pointers, uint32_t count);
    void setExtraBus64(uint16_t bus, const double* const* pair);
    void clearAuxInputs();
    void clearExtraBuses();
    // Binds a monitored input for the next block and marks it active.
    void setMonitorInput(uint32_t index, const float* buffer, bool singleValue);
    void resetMonitors();
    bool monitorsChanged(uint32_t frames) const;
    void setPendingValue(void* nativeContext);
    bool transportChanged(const TransportInfo& transport) const;

    // --- note input ring (one producer thread) ----------------------------
    // Answers the new write count, or 128 when the ring is full. A note-off
    // whose note-on went through is never lost: with the ring full it waits
    // on the producer's side and enters the ring, in order, as room frees
    // (at the next push or flushInputEvents).
    uint64_t pushInputEvent(const EventRecord& event);
    void flushInputEvents();
    uint32_t pendingNoteOffs() const { return static_cast<uint32_t>(pendingOffs_.size()); }

    // --- editor geometry -------------------------------------------------
    // The editor (UI thread) sets the size rules; the window thread's sizing
    // hook reads them: a sequence-locked record, read whole or retried.
    void setEditorGeometry(int32_t extraWidth, int32_t extraHeight, float aspect);
    void constrainEditorSize(int32_t& width, int32_t& height, float scale) const;
    struct EditorGeometry {
        int32_t extraWidth, extraHeight;
        float aspect;
    };
    EditorGeometry editorGeometry() const;
    // The resize request: the editor raises it when it changed the size
    // rules; the host view takes it (answering whether it was raised) and
    // sizes its window again.
    void requestEditorResize() { resizeRequest_.store(true, std::memory_order_release); }
    bool takeEditorResizeRequest() { return resizeRequest_.exchange(false, std::memory_order_acq_rel); }

    // --- parameter edits, programs, MIDI learn ---------------------------
    void beginParameterEdit(uint32_t index);
    bool setParameter(uint32_t index, float plain);
    void endParameterEdit(uint32_t index);
    bool setParameterFromHost(uint32_t index, float plain);
    // A normalised value from the host, under the same gesture-and-echo rule
    // as setParameterFromHost. True when the selector table moved others.
    bool applyHostValue(uint32_t index, float normalized);
    void pushHostEdit(const HostEditRecord& record);
    // Moves queued edit records into the ring (and the pending note-offs into
    // the input ring); without a host reader it discards them.
    void flushUiEvents();
    // The host side's reader of the UI-to-host ring; answers the records taken.
    uint32_t readHostEdits(HostEditRecord* out, uint32_t max);
    // The standalone program has no host reading the edit records: it turns
    // this off and the records are dropped instead of piling up.
    void setHostEditReader(bool present);
    bool hasHostEditReader() const { return hostReader_; }
    size_t queuedHostEdits() const;
    bool applySelectorTable(uint32_t index, float previous, bool notify);
    bool applyProgram(uint32_t program, bool notify);
    bool selectProgram(int32_t program);
    // A program chosen by the host: applied without edit records (they would
    // echo the host's own change back to it), counted, and the processor told.
    bool selectProgramFromHost(int32_t program);
    // The processor names pitches, or the descriptor has a pitch-name table.
    bool hasPitchNames() const;
    void handleControllerChange(uint32_t controller, float value);
    // Controllers outside 0..127 leave the parameter without a controller.
    void assignController(uint32_t index, int32_t controller);
    int32_t controllerOf(uint32_t index) const;
    void armMidiLearn(int32_t index) { learnTarget_.store(index, std::memory_order_relaxed); }
    int32_t midiLearnTarget() const { return learnTarget_.load(std::memory_order_relaxed); }
    // Whether MIDI can reach the instrument: a host that opened no MIDI
    // input says so, and a learn then cannot complete. A plug-in's host
    // brings MIDI: true until told otherwise.
    void setMidiInputOpen(bool open) { midiInputOpen_.store(open, std::memory_order_relaxed); }
    bool midiInputOpen() const { return midiInputOpen_.load(std::memory_order_relaxed); }
    void setDefaultProgramRequest(int32_t program) { defaultProgramRequest_ = program; }

    // --- mailboxes ------------------------------------------------------
    void publishContextMenuRequest(const ContextMenuRequest& request);
    bool takeMenuRequestForHost(ContextMenuRequest& out);
    void publishMenuRequestForEditor(const ContextMenuRequest& request);
    bool fetchContextMenuRequest(ContextMenuRequest& out);
    void postMenuCommand(int32_t index, int32_t code);
    bool takeMenuCommand(int32_t& index, int32_t& code);

    // --- state blob -----------------------------------------------------
    // The one limit of every state the runtime reads and writes (the
    // standalone state file, a host's project, a preset file). A blob is
    // read only when the blob the runtime would write after it stays
    // within the limit, its parameters all saved and every one of them
    // given a controller; the writer refuses past the same bound, so what
    // is written reads back.
    static constexpr uint64_t kMaxStateBytes = uint64_t(64) << 20;
    uint64_t stateSize();
    // 0 when the blob does not fit the capacity or the limit.
    uint64_t writeState(uint8_t* buffer, uint64_t capacity);
    // Validates the whole blob first: a rejected blob changes nothing.
    bool readState(const uint8_t* bytes, uint64_t size);
    // What a read found, for the user: why the blob was refused, changing
    // nothing (empty when it was read), and what was changed to take it
    // (values out of range clamped, a processor section not taken), empty
    // when nothing was.
    struct StateReading {
        std::string refused;
        std::string note;
    };
    bool readState(const uint8_t* bytes, uint64_t size, StateReading* reading);
    // The whole-blob check of readState alone: true when readState would
    // take the blob; changes nothing.
    bool checkState(const uint8_t* bytes, uint64_t size) const;
    // Why readState refuses the blob ("is cut short", "holds a value that
    // is not a number for Cutoff", "was saved by a newer version ..."),
    // empty when it takes it; the rows whose values it would clamp go to
    // clamped when given.
    std::string stateRefusal(const uint8_t* bytes, uint64_t size,
                             std::vector<uint32_t>* clamped = nullptr) const;
    // The last word on a state a host gave (refused, or taken with a
    // change), for the editor to show; an empty text takes it back. The
    // count grows with each word.
    void noteStateReading(const std::string& text);
    std::string stateNotice() const;
    uint32_t stateNoticeCount() const { return stateNotices_.load(std::memory_order_acquire); }
    // The largest blob written with a processor section and extra data of
    // these sizes: its bound against kMaxStateBytes.
    uint64_t stateBound(uint64_t sectionSize, uint64_t extraSize) const;
    // The plain value of every parameter that reading the blob would leave:
    // the blob's values where it holds one, the current ones elsewhere.
    // Changes nothing; false (out empty) for a blob readState refuses.
    bool stateValues(const uint8_t* bytes, uint64_t size, std::vector<float>& out) const;
    // Whether two blobs hold the same sound: the same bytes but for their
    // extra data (the editor's size); blobs that cannot be taken apart are
    // compared whole.
    static bool sameSound(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
    void takeExtraData(std::vector<uint8_t>& out) const;
    void setExtraData(const uint8_t* bytes, size_t size);
    // The plug-in's editor data in the extra data: the editor's last size
    // in pixels and the screen's scale then (16 bytes: "QVES", i32 width,
    // i32 height, f32 scale, little-endian). decode answers false, out
    // untouched, for bytes that hold no such record or one out of range.
    struct EditorSizeRecord {
        int32_t width = 0, height = 0;
        float scale = 1.0f;
    };
    static constexpr size_t kEditorSizeRecordBytes = 16;
    static void encodeEditorSize(const EditorSizeRecord& record, uint8_t out[kEditorSizeRecordBytes]);
    static bool decodeEditorSize(const uint8_t* bytes, size_t size, EditorSizeRecord& out);
    uint32_t extraDataChanges() const { return extraChanges_.load(std::memory_order_relaxed); }
    // On failure why (when given) says for the user why.
    bool saveStateFile(const std::string& path, std::string* why = nullptr);
    bool loadStateFile(const std::string& path);
    void setLockSwitch(bool on) { lockSwitch_ = on ? 1u : 0u; }
    void setParameterLocked(uint32_t index, bool locked);

    // --- accessors ------------------------------------------------------
    const PluginDescriptor* descriptor() const { return descriptor_; }
    Processor* processor() { return processor_.get(); }
    ParameterTable& parameters() { return table_; }
    const ParameterTable& parameters() const { return table_; }
    const StreamSetup& streamSetup() const { return setup_; }
    bool prepared() const { return prepared_; }
    int32_t currentProgram() const { return currentProgram_.load(std::memory_order_relaxed); }
    void setCurrentProgram(int32_t program) { currentProgram_.store(program, std::memory_order_relaxed); }
    float outputGainDb() const { return outputGainDb_.load(std::memory_order_relaxed); }
    void setOutputGainDb(float db);
    uint32_t valueEditCount() const { return valueEdits_; }
    uint32_t programStateCount() const { return programStateChanges_.load(std::memory_order_relaxed); }
    int32_t openGestures() const { return openGestures_; }
    uint8_t touchState(uint32_t index) const {
        return touch_ ? touch_[index].load(std::memory_order_relaxed) : 0;
    }
    uint64_t skippedBlocks() const { return skipped_.load(std::memory_order_relaxed); }
    bool lastOutputSilent() const { return prevSilent_ != 0; }
    AudioTap* tap() { return tap_.get(); }
    const EventRecord* outputEvents() const { return outputEvents_.get(); }
    uint32_t outputEventCount() const { return context_.outputEventCount; }
    MidiMessageBatch* midiInputList() { return midiIn_.get(); }
    MidiMessageBatch* midiOutputList() { return midiOut_.get(); }
    int32_t bypassIndex() const { return bypassIndex_; }
    // Switched by the UI while the audio thread runs blocks.
    void setMeasureLoad(bool on) { measureLoad_.store(on, std::memory_order_relaxed); }
    bool measuresLoad() const { return measureLoad_.load(std::memory_order_relaxed); }
    float averageLoad() const { return averageLoad_.load(std::memory_order_relaxed); }
    float peakLoad() const { return peakLoad_.load(std::memory_order_relaxed); }
    void setMetering(bool on) { metering_.store(on, std::memory_order_relaxed); }
    float meterPeak() const { return meterPeak_.load(std::memory_order_relaxed); }
    float meterRms() const { return meterRms_.load(std::memory_order_relaxed); }
    uint32_t meterCount() const { return meterCount_.load(std::memory_order_relaxed); }
    void resetMeterPeak() { meterPeak_.store(0.0f, std::memory_order_relaxed); }
    void setClock(ClockFn clock) { clock_ = clock; }
    bool hostContextMenu() const { return hostContextMenu_; }
    void setHostContextMenu(bool on) { hostContextMenu_ = on; }

private:
    // The word on values out of range that a read clamped; empty for none.
    std::string clampedNote(const std::vector<uint32_t>& rows) const;
    int64_t now() const;
    bool hostValueAccepted(uint32_t index, float normalized);
    template <typename T> void silenceOutputs(T* const* outputs, uint32_t frames) const;
    template <typename T>
    void runBlock(const T* const* inputs, T* const* outputs, uint32_t frames, const TransportInfo& transport,
                  const EventRecord* hostEvents, uint32_t hostEventCount, const MidiMessage* packets,
                  uint32_t packetCount);
    template <typename T> bool feedTap(T* const* outputs, uint32_t frames);
    template <typename T> void applyGainAndMeters(T* const* outputs, uint32_t frames);
    template <typename T> void writeTap(const T* const* inputs, T* const* outputs, uint32_t frames, bool fed);
    bool tryPushToRing(const EventRecord& event);
    void moveOverflowIntoRing();
    void storeValue(uint32_t index, float plain);
    void growScratch(uint32_t frames);

    // Parameters and MIDI learn.
    std::atomic<int32_t> learnTarget_{-1};
    std::atomic<bool> midiInputOpen_{true};
    std::unique_ptr<std::atomic<uint8_t>[]> controllerOfParam_;
    std::unique_ptr<uint8_t[]> lockFlags_;
    uint32_t lockSwitch_ = 0;
    std::atomic<int16_t> paramOfController_[128];
    uint32_t valueEdits_ = 0;
    // The host may choose a program on its audio thread (a program
    // parameter) while its main thread restores a state.
    std::atomic<uint32_t> programStateChanges_{0};
    int32_t openGestures_ = 0;
    int32_t defaultProgramRequest_ = -2;

    // Wiring.
    PluginEntryPoints entry_{};
    const PluginDescriptor* descriptor_ = nullptr;
    bool descriptorAccepted_ = false; // passed the channel and layout checks
    std::unique_ptr<Processor> processor_;
    void* nativeContext_ = nullptr;
    bool nativePending_ = false;
    std::atomic<bool> measureLoad_{false};
    std::atomic<float> averageLoad_{0.0f};
    std::atomic<float> peakLoad_{0.0f};
    uint8_t prevSilent_ = 0;
    TransportInfo prevTransport_;
    uint32_t prevFrames_ = 0;
    std::atomic<uint64_t> skipped_{0};
    bool prepared_ = false;
    ParameterTable table_;
    uint32_t count_ = 0;

    // Edit tracking.
    std::unique_ptr<std::atomic<uint8_t>[]> touch_;
    std::unique_ptr<float[]> lastSent_;
    std::unique_ptr<float[]> history_; // kEditHistory per parameter
    std::unique_ptr<uint32_t[]> sentCount_;
    std::unique_ptr<int64_t[]> holdDeadline_;
    ClockFn clock_ = nullptr;

    std::unique_ptr<SmoothingRecord[]> smoothing_;
    std::unique_ptr<float[]> lastSeen_;
    std::unique_ptr<float[]> blockValues_;
    int32_t bypassIndex_ = -1;

    std::atomic<uint32_t> geometrySequence_{0};
    std::atomic<bool> resizeRequest_{false};
    std::atomic<int32_t> extraWidth_{0};
    std::atomic<int32_t> extraHeight_{0};
    std::atomic<float> aspect_{0.0f};

    StreamSetup setup_;
    bool setupKnown_ = false;
    BlockContext context_;

    // UI-to-host ring: one producer (editor), one consumer (host timer).
    HostEditRecord hostRing_[kHostRingSize];
    std::atomic<uint64_t> hostRead_{0};
    std::atomic<uint64_t> hostWrite_{0};
    std::vector<HostEditRecord> overflow_;
    size_t overflowRead_ = 0;
    bool hostReader_ = true;

    // Note input ring, with the producer's own queue of note-offs that
    // found the ring full and the notes it sent that still sound.
    EventRecord inputRing_[kInputRingSize];
    std::atomic<uint64_t> inputRead_{0};
    std::atomic<uint64_t> inputWrite_{0};
    std::vector<EventRecord> pendingOffs_;
    std::bitset<16 * 128> sounding_;

    std::unique_ptr<EventRecord[]> merged_;
    std::unique_ptr<EventRecord[]> outputEvents_;
    std::unique_ptr<MidiMessageBatch> midiIn_;
    std::unique_ptr<MidiMessageBatch> midiOut_;

    const float* auxPtrs_[16] = {};
    uint8_t auxBound_ = 0;
    const float* extraPtrs_[8] = {};
    uint32_t extraMask_ = 0;
    std::vector<float> zero_;
    uint32_t scratchFrames_ = 1; // samples in each zero and monitor buffer
    const double* auxPtrs64_[16] = {};
    const double* extraPtrs64_[8] = {};
    std::vector<double> zero64_;
    std::vector<float> tapConversion_;

    const float* monitorInputs_[kMaxMonitors] = {};
    float* monitorChannels_[kMaxMonitors] = {};
    uint64_t monitorActive_[2] = {0, 0};
    uint64_t monitorReserved_[2] = {0, 0};
    uint64_t monitorSingle_[2] = {0, 0};
    std::vector<float> monitorZero_;
    std::vector<float> monitorBuffers_;
    float lastMonitorSample_[kMaxMonitors] = {};

    std::unique_ptr<AudioTap> tap_;

    std::atomic<float> outputGainDb_{0.0f};
    std::atomic<int32_t> currentProgram_{-1};
    bool hostContextMenu_ = false;

    std::mutex menuMutex_;
    ContextMenuRequest requestForHost_;
    bool requestForHostNew_ = false;
    ContextMenuRequest requestForEditor_;
    bool requestForEditorNew_ = false;
    int32_t menuIndex_ = 0;
    int32_t menuCode_ = 0;
    bool menuCommandNew_ = false;

    mutable std::mutex extraMutex_;
    std::vector<uint8_t> extraData_;
    std::atomic<uint32_t> extraChanges_{0};
    std::string stateNotice_; // under extraMutex_
    std::atomic<uint32_t> stateNotices_{0};

    std::atomic<bool> metering_{false};
    std::atomic<float> meterPeak_{0.0f};
    std::atomic<float> meterRms_{0.0f};
    std::atomic<uint32_t> meterCount_{0};
};

} // namespace qva
