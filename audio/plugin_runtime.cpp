/*
 * Drives one plug-in processor block by block: host events, raw MIDI and an input ring are merged
 * into one list ordered by offset, parameter changes are reported, the processor runs, and gain,
 * metering and the tap follow on its output. initialize builds the parameter table, the
 * per-parameter arrays and the processor; prepareStream then sizes buffers for the stream, and
 * until it has completed blocks come out silent. The 32-bit and 64-bit entry points share
 * runBlock. Aux, extra bus and monitor bindings are set before a block and dropped at its end.
 * table_ holds the parameter values, and the arrays beside it keep the copies that each block
 * compares with it.
 */
#include "audio/plugin_runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "audio/channel_layout.h"
#include "audio/denormal_guard.h"
#include "audio/midi_event.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"

namespace qva {

namespace {

// Serves as the fallback for now(), while the load measurement in runBlock calls it directly, so a
// substituted clock_ does not alter load figures.
int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sorts in place without allocating, which suits the audio thread, and costs close to linear time
// on input that is nearly ordered. Offsets 0, 5, 3 become 0, 3, 5: the 5 shifts right one slot and
// the 3 drops into its place.
void insertionSort(EventRecord* events, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        const EventRecord e = events[i];
        uint32_t j = i;
        // The strict comparison keeps the sort stable, so events with equal offsets stay in merge
        // order: host, then MIDI, then ring. With >= a note-off and note-on at the same frame
        // could swap.
        while (j > 0 && events[j - 1].offset > e.offset) {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = e;
    }
}

// Compares exactly: negative zero counts as silence, while NaN does not and so keeps a block from
// being skipped. Zero frames give true.
template <typename T> bool allZero(const T* samples, uint32_t frames) {
    for (uint32_t j = 0; j < frames; ++j)
        if (samples[j] != T(0)) return false;
    return true;
}

// Host and ring events are outside input: keep channel, data byte and value
// inside the ranges processors index and scale with.
void sanitize(EventRecord& e, uint32_t last) {
    // For a block of 64 frames last is 63, so an offset of 100 becomes 63. runBlock passes 0 for
    // ring events, which puts them at the first frame.
    e.offset = std::min(e.offset, last);
    e.channel &= 0x0F;
    e.data &= 0x7F;
    e.zero = 0;
    // Has to be tested before the clamps, because std::clamp hands NaN back unchanged. A broken
    // volume falls back to unity gain instead of muting the note; the other types fall back to 0.
    if (!std::isfinite(e.value))
        e.value = e.type == kEventNoteVolume ? 1.0f : 0.0f;
    else if (e.type == kEventPitchBend || e.type == kEventNotePan)
        e.value = std::clamp(e.value, -1.0f, 1.0f);
    else if (e.type == kEventNoteTuning)
        e.value = std::clamp(e.value, -120.0f, 120.0f);
    else if (e.type == kEventNoteVolume)
        e.value = std::clamp(e.value, 0.0f, 4.0f);
    else
        e.value = std::clamp(e.value, 0.0f, 1.0f);
}

// The upper bits of the index pick the 64-bit word and the lower six the position: index 70 reads
// bit 6 of mask[1]. The index must stay below 128.
bool bit(const uint64_t mask[2], uint32_t i) {
    return (mask[i >> 6] >> (i & 63)) & 1u;
}

// Folds ASCII letters of a only, so b has to be passed in lower case already. A null a matches
// nothing.
bool foldedEquals(const char* a, const char* b) {
    if (a == nullptr) return false;
    for (; *a && *b; ++a, ++b) {
        char c = *a;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *b) return false;
    }
    // Both strings must have ended together: "Init" matches "init", but "Initial" stops at a
    // longer a and does not.
    return *a == *b;
}

} // namespace

PluginRuntime::PluginRuntime() {
    // Parameter 0 is a valid index, so an entry without a parameter holds -1 rather than 0.
    for (auto& p : paramOfController_) p.store(-1, std::memory_order_relaxed);
    setup_.sampleRate = 44100.0;
    context_.transport.tempo = 120.0;
}

PluginRuntime::~PluginRuntime() {
    release();
}

int64_t PluginRuntime::now() const {
    return clock_ ? clock_() : steadyNow();
}

// Can be called again, since it first releases whatever an earlier call built. When it returns
// false prepared_ is still false, so blocks that arrive anyway are silenced rather than processed.
bool PluginRuntime::initialize(const PluginEntryPoints& entryPoints) {
    release();
    // A plug-in loaded into a host starts with nothing mounted: its state
    // files need the disk.
    jx::VirtualFileSystem files = jx::virtualFileSystem();
    // Anything mounted already is left as it is and nothing is added, so an application with its
    // own mounts keeps them.
    if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
    if (entryPoints.descriptor == nullptr) return false;
    entry_ = entryPoints;
    descriptor_ = &entryPoints.descriptor();
    const PluginDescriptor& d = *descriptor_;
    if (!table_.build(d)) return false;
    // These limits match fixed storage used later: the 16 aux pointers, the 16-entry staging
    // arrays of the tap, and the 8 extra bus pointers, which are 4 buses of 2 channels.
    if (d.mainInputs > 16 || d.mainOutputs > 16 || d.extraOutputBuses > 16 || d.auxInputs > 16 ||
        d.extraInputBuses > 4 || !d.validateLayouts() || !d.validateGroups())
        return false;
    // From here on silenceOutputs may take channel counts from the descriptor. A descriptor that
    // failed the checks above stays in descriptor_ but is not used for that.
    descriptorAccepted_ = true;

    count_ = table_.count();
    smoothing_ = std::make_unique<SmoothingRecord[]>(count_);
    lastSeen_ = std::make_unique<float[]>(count_);
    blockValues_ = std::make_unique<float[]>(count_);
    controllerOfParam_ = std::make_unique<std::atomic<uint8_t>[]>(count_);
    lockFlags_ = std::make_unique<uint8_t[]>(count_);
    touch_ = std::make_unique<std::atomic<uint8_t>[]>(count_);
    lastSent_ = std::make_unique<float[]>(count_);
    // Holds kEditHistory floats per parameter in one allocation. Widening count_ to size_t first
    // keeps the product out of 32-bit arithmetic.
    history_ = std::make_unique<float[]>(size_t(count_) * kEditHistory);
    sentCount_ = std::make_unique<uint32_t[]>(count_);
    holdDeadline_ = std::make_unique<int64_t[]>(count_);
    bypassIndex_ = -1;
    for (uint32_t i = 0; i < count_; ++i) {
        const ParameterRow& r = table_.row(i);
        smoothing_[i] = SmoothingRecord{};
        smoothing_[i].current = smoothing_[i].target = r.defaultValue;
        lastSeen_[i] = blockValues_[i] = r.defaultValue;
        // If several rows carry the flag the last one wins; -1 means there is no bypass parameter.
        if (r.flags & kParamBypass) bypassIndex_ = static_cast<int32_t>(i);
        // Controller numbers have 7 bits, 0 to 127, so 255 cannot be mistaken for one and marks a
        // parameter without a controller.
        controllerOfParam_[i].store(255, std::memory_order_relaxed);
        touch_[i].store(0, std::memory_order_relaxed);
    }
    for (auto& p : paramOfController_) p.store(-1, std::memory_order_relaxed);
    lockSwitch_ = 0;

    // Allocated at full capacity up front so that merging events in runBlock needs no allocation.
    merged_ = std::make_unique<EventRecord[]>(kMaxEvents);
    pendingOffs_.clear();
    // pushInputEvent parks at most one note-off for each note bit in sounding_, so this reserve is
    // enough to keep its push_back from reallocating.
    pendingOffs_.reserve(sounding_.size());
    sounding_.reset();

    // The context holds raw pointers into the arrays allocated above, so it has to be filled after
    // them and again whenever they are replaced. Pointers to member arrays such as auxPtrs_ stay
    // put; their entries change with each block.
    context_ = BlockContext{};
    context_.transport.tempo = 120.0;
    context_.table = &table_;
    context_.values = blockValues_.get();
    context_.smoothing = smoothing_.get();
    context_.parameterCount = count_;
    context_.bypassIndex = bypassIndex_;
    context_.auxInputs = auxPtrs_;
    context_.auxInputs64 = auxPtrs64_;
    context_.auxInputCount = d.auxInputs;
    context_.extraInputs = extraPtrs_;
    context_.extraInputs64 = extraPtrs64_;
    context_.extraInputBusCount = d.extraInputBuses;
    context_.monitoredInputs = monitorInputs_;
    context_.monitorChannels = monitorChannels_;
    // Clamped because the monitor pointer arrays have kMaxMonitors entries, and the counts here
    // bound the loops over them.
    context_.monitoredInputCount = std::min<uint16_t>(d.monitoredInputs, kMaxMonitors);
    context_.monitorChannelCount = std::min<uint16_t>(d.monitorChannels, kMaxMonitors);

    if (d.eventOutput) {
        outputEvents_ = std::make_unique<EventRecord[]>(kOutputEventCapacity);
        context_.outputEvents = outputEvents_.get();
        context_.outputEventCapacity = kOutputEventCapacity;
    }
    if (d.midiPacketLists) {
        midiIn_ = std::make_unique<MidiMessageBatch>();
        // Outgoing MIDI needs both packet lists and event output; otherwise context_.midiOutput
        // stays null.
        if (d.eventOutput) {
            midiOut_ = std::make_unique<MidiMessageBatch>();
            context_.midiOutput = midiOut_.get();
        }
    }
    // A tapSource of 0 means no tap at all. Later, 1 selects the main inputs as its source and
    // other values the main outputs.
    if (d.tapSource != 0) tap_ = std::make_unique<AudioTap>();

    if (entryPoints.createProcessor == nullptr) return false;
    processor_.reset(entryPoints.createProcessor());
    if (!processor_) return false;
    processor_->attach(*this);

    // A request of -2 means nobody chose a program, so the descriptor decides, and if its default
    // is negative too a program named "init" is looked for. A request of -1 loads nothing, because
    // the name search also insists on -2; a request of 3 loads program 3.
    const int32_t t = defaultProgramRequest_ == -2 ? d.defaultProgram : defaultProgramRequest_;
    if (t >= 0) {
        applyProgram(static_cast<uint32_t>(t), false);
    } else if (defaultProgramRequest_ == -2 && d.programs != nullptr) {
        for (uint32_t p = 0; p < d.programCount; ++p) {
            if (foldedEquals(d.programs[p].name, "init")) {
                applyProgram(p, false);
                break;
            }
        }
    }
    return true;
}

// Comes after initialize and again whenever the stream format changes. Without a processor it
// still records the setup, but returns before prepared_ is set.
void PluginRuntime::prepareStream(const StreamSetup& setup) {
    setup_ = setup;
    // A layout of 0 means that none was given, so it is derived from the channel count. This
    // happens before the count is limited to 16 below, so the code reflects the count the caller
    // passed.
    if (setup_.inputLayout == 0 && setup_.mainInputs != 0)
        setup_.inputLayout = busLayoutCode(setup_.mainInputs);
    if (setup_.outputLayout == 0 && setup_.mainOutputs != 0)
        setup_.outputLayout = busLayoutCode(setup_.mainOutputs);
    // feedTap and writeTap index stack arrays of 16 channel pointers with these counts, so the
    // limit has to hold before a block runs.
    setup_.mainOutputs = std::min<uint16_t>(setup_.mainOutputs, 16);
    setup_.mainInputs = std::min<uint16_t>(setup_.mainInputs, 16);
    setup_.extraOutputBuses = std::min<uint16_t>(setup_.extraOutputBuses, 16);
    setupKnown_ = true; // even unprepared, blocks know how many outputs to silence
    if (!processor_ || count_ == 0 || descriptor_ == nullptr) return;
    const PluginDescriptor& d = *descriptor_;

    for (uint32_t i = 0; i < count_; ++i) {
        const ParameterRow& r = table_.row(i);
        SmoothingRecord& s = smoothing_[i];
        // The rate is the share of a ramp covered per sample: 10 ms at 48000 Hz is 480 samples,
        // giving 1/480 or about 0.00208. A rate of 0 means no smoothing, and runBlock then moves
        // current straight to the target.
        s.rate = r.smoothingMs > 0.0f && setup_.sampleRate > 0.0
                     ? static_cast<float>(1.0 / (r.smoothingMs * 0.001 * setup_.sampleRate))
                     : 0.0f;
        s.cachedLength = 0;
        // One millionth of the parameter's span, so a range of -60 to 0 gives 0.00006. The
        // absolute value keeps it from going negative if the bounds are reversed.
        s.epsilon = std::fabs(r.maximum - r.minimum) * 1e-6f;
    }
    // At least one frame, so the silent buffers are never assigned with length zero; an empty
    // vector means elsewhere that the feature is absent.
    const uint32_t block = std::max<uint32_t>(setup_.maxBlock, 1);
    scratchFrames_ = block;
    if (tap_) {
        const uint32_t channels = d.tapSource == 1 ? setup_.mainInputs : setup_.mainOutputs;
        tap_->configure(setup_.sampleRate, setup_.maxBlock, channels);
    }
    if (d.auxInputs > 0 || d.extraInputBuses > 0) zero_.assign(block, 0.0f);
    zero64_.clear();
    tapConversion_.clear();
    if (setup_.doublePrecision) {
        if (d.auxInputs > 0 || d.extraInputBuses > 0) zero64_.assign(block, 0.0);
        // One block for each channel of the wider side. With 512 frames, 2 inputs and 6 outputs
        // that is 3072 floats, and the tap code gets the 512 back as its stride by dividing by the
        // same channel maximum.
        if (tap_)
            tapConversion_.assign(
                size_t(block) * std::max<uint32_t>({setup_.mainInputs, setup_.mainOutputs, 1}), 0.0f);
    }
    // The assigns above may have moved the zero buffers, so the pointer tables are refilled only
    // now; done earlier they could point into freed storage.
    clearAuxInputs();
    clearExtraBuses();
    monitorZero_.clear();
    monitorBuffers_.clear();
    if (context_.monitoredInputCount > 0) monitorZero_.assign(block, 0.0f);
    if (context_.monitorChannelCount > 0)
        monitorBuffers_.assign(size_t(block) * context_.monitorChannelCount, 0.0f);
    std::fill(std::begin(lastMonitorSample_), std::end(lastMonitorSample_), 0.0f);
    // Uses scratchFrames_ as the channel stride and the addresses of both monitor buffers, so it
    // must follow their allocation.
    resetMonitors();

    // The processor learns the stream format before it receives the full set of parameter values.
    // Storing the same values in lastSeen_ keeps the first block from reporting them all a second
    // time.
    processor_->prepare(setup_);
    for (uint32_t i = 0; i < count_; ++i) {
        const float v = table_.plain(i);
        lastSeen_[i] = blockValues_[i] = v;
        smoothing_[i].current = smoothing_[i].target = v;
        processor_->parameterChanged(i, v);
    }
    prevTransport_ = TransportInfo{};
    // Zero makes the first block go through the processor even when its input is silent.
    prevSilent_ = 0;
    prevFrames_ = 0;
    skipped_.store(0, std::memory_order_relaxed);
    prepared_ = true;
    // Hands an already known native context over again before the next block, since
    // setPendingValue ignores a pointer that has not changed.
    nativePending_ = nativeContext_ != nullptr;
}

// Leaves setup_ and setupKnown_ alone, so silenceOutputs still knows how many channels to clear
// after a release. It can run repeatedly, and on an object that was never initialized.
void PluginRuntime::release() {
    smoothing_.reset();
    lastSeen_.reset();
    blockValues_.reset();
    controllerOfParam_.reset();
    lockFlags_.reset();
    touch_.reset();
    lastSent_.reset();
    history_.reset();
    sentCount_.reset();
    holdDeadline_.reset();
    processor_.reset();
    tap_.reset();
    midiIn_.reset();
    midiOut_.reset();
    merged_.reset();
    outputEvents_.reset();
    zero_.clear();
    zero64_.clear();
    tapConversion_.clear();
    monitorZero_.clear();
    monitorBuffers_.clear();
    table_.clear();
    descriptor_ = nullptr;
    descriptorAccepted_ = false;
    count_ = 0;
    prepared_ = false;
    nativeContext_ = nullptr;
    nativePending_ = false;
    // Replaced as a whole because its pointers refer to the arrays just freed.
    context_ = BlockContext{};
    context_.transport.tempo = 120.0;
}

// Ends running ramps by putting current on the target value, so smoothing does not carry over a
// break in the stream. The stream setup and buffers stay as they are.
void PluginRuntime::resetStream() {
    if (!processor_) return;
    for (uint32_t i = 0; i < count_; ++i) {
        const float v = table_.plain(i);
        lastSeen_[i] = blockValues_[i] = v;
        smoothing_[i].current = smoothing_[i].target = v;
    }
    processor_->reset();
    // Makes the next block run the processor, whatever it reported about silence before the reset.
    prevSilent_ = 0;
}

// Gives each declared input the host's buffer or, where that is missing, the shared zero buffer.
// With two inputs declared and a count of 1, the second reads silence. The result and auxBound_
// tell whether any real buffer came in.
bool PluginRuntime::setAuxInputs(const float* const* pointers, uint32_t count) {
    const uint32_t declared = descriptor_ ? std::min<uint32_t>(descriptor_->auxInputs, 16) : 0;
    const float* zero = zero_.empty() ? nullptr : zero_.data();
    const double* zero64 = zero64_.empty() ? nullptr : zero64_.data();
    bool bound = false;
    for (uint32_t i = 0; i < declared; ++i) {
        const float* p = pointers != nullptr && i < count ? pointers[i] : nullptr;
        auxPtrs_[i] = p != nullptr ? p : zero;
        // The 64-bit table is put back to silence, so it cannot keep a pointer from an earlier
        // binding.
        auxPtrs64_[i] = zero64;
        bound = bound || p != nullptr;
    }
    auxBound_ = bound ? 1 : 0;
    return bound;
}

// Each bus owns two neighbouring entries: bus 2 uses 4 and 5. One non-null channel is enough to
// set the bus's mask bit, and the other then reads zeros. A bus outside the declared range is
// ignored.
void PluginRuntime::setExtraBus(uint16_t bus, const float* const* pair) {
    if (descriptor_ == nullptr || bus >= std::min<uint16_t>(descriptor_->extraInputBuses, 4)) return;
    const float* zero = zero_.empty() ? nullptr : zero_.data();
    bool taken = false;
    for (uint32_t c = 0; c < 2; ++c) {
        const float* p = pair != nullptr ? pair[c] : nullptr;
        extraPtrs_[bus * 2 + c] = p != nullptr ? p : zero;
        taken = taken || p != nullptr;
    }
    if (taken)
        extraMask_ |= 1u << bus;
    else
        extraMask_ &= ~(1u << bus);
}

// Mirrors setAuxInputs for 64-bit samples and shares auxBound_ with it, so the later of the two
// calls decides the flag. The 32-bit table is not touched.
bool PluginRuntime::setAuxInputs64(const double* const* pointers, uint32_t count) {
    const uint32_t declared = descriptor_ ? std::min<uint32_t>(descriptor_->auxInputs, 16) : 0;
    const double* zero64 = zero64_.empty() ? nullptr : zero64_.data();
    bool bound = false;
    for (uint32_t i = 0; i < declared; ++i) {
        const double* p = pointers != nullptr && i < count ? pointers[i] : nullptr;
        auxPtrs64_[i] = p != nullptr ? p : zero64;
        bound = bound || p != nullptr;
    }
    auxBound_ = bound ? 1 : 0;
    return bound;
}

// Shares extraMask_ with the 32-bit setter; a call with a null pair takes the bus back out of the
// mask.
void PluginRuntime::setExtraBus64(uint16_t bus, const double* const* pair) {
    if (descriptor_ == nullptr || bus >= std::min<uint16_t>(descriptor_->extraInputBuses, 4)) return;
    const double* zero64 = zero64_.empty() ? nullptr : zero64_.data();
    bool taken = false;
    for (uint32_t c = 0; c < 2; ++c) {
        const double* p = pair != nullptr ? pair[c] : nullptr;
        extraPtrs64_[bus * 2 + c] = p != nullptr ? p : zero64;
        taken = taken || p != nullptr;
    }
    if (taken)
        extraMask_ |= 1u << bus;
    else
        extraMask_ &= ~(1u << bus);
}

// Resets all 16 entries instead of the declared ones alone, so no host pointer outlives its block.
// The entries are null when no zero buffer was allocated.
void PluginRuntime::clearAuxInputs() {
    const float* zero = zero_.empty() ? nullptr : zero_.data();
    const double* zero64 = zero64_.empty() ? nullptr : zero64_.data();
    for (uint32_t i = 0; i < 16; ++i) {
        auxPtrs_[i] = zero;
        auxPtrs64_[i] = zero64;
    }
    auxBound_ = 0;
}

void PluginRuntime::clearExtraBuses() {
    const float* zero = zero_.empty() ? nullptr : zero_.data();
    const double* zero64 = zero64_.empty() ? nullptr : zero64_.data();
    for (uint32_t i = 0; i < 8; ++i) {
        extraPtrs_[i] = zero;
        extraPtrs64_[i] = zero64;
    }
    extraMask_ = 0;
}

// The active bit tells a host buffer from the zero buffer put in its place. With singleValue the
// buffer needs to hold just one sample, which stands for the whole block. Index 70 lands on bit 6
// of the second mask word.
void PluginRuntime::setMonitorInput(uint32_t index, const float* buffer, bool singleValue) {
    if (index >= context_.monitoredInputCount) return;
    monitorInputs_[index] =
        buffer != nullptr ? buffer : (monitorZero_.empty() ? nullptr : monitorZero_.data());
    const uint64_t b = uint64_t(1) << (index & 63);
    if (buffer != nullptr)
        monitorActive_[index >> 6] |= b;
    else
        monitorActive_[index >> 6] &= ~b;
    if (singleValue)
        monitorSingle_[index >> 6] |= b;
    else
        monitorSingle_[index >> 6] &= ~b;
}

void PluginRuntime::growScratch(uint32_t frames) {
    // A host that exceeds the block it announced: the zero and monitor buffers
    // grow (this once allocates on the audio thread) so nothing reads or
    // writes past them; bindings into the old buffers move along.
    auto regrow = [frames](std::vector<float>& buffer, const float** pointers, size_t count,
                           const float** more, size_t moreCount) {
        // A buffer that was never allocated stays empty, so a stream without aux inputs or
        // monitors gains nothing here.
        if (buffer.empty()) return;
        // The old address is kept only for comparison, as assign may move the storage. Entries
        // equal to it move to the new buffer, and pointers supplied by the host differ from it and
        // stay.
        const float* old = buffer.data();
        buffer.assign(frames, 0.0f);
        for (size_t i = 0; i < count; ++i)
            if (pointers[i] == old) pointers[i] = buffer.data();
        for (size_t i = 0; i < moreCount; ++i)
            if (more[i] == old) more[i] = buffer.data();
    };
    regrow(zero_, auxPtrs_, 16, extraPtrs_, 8);
    regrow(monitorZero_, monitorInputs_, kMaxMonitors, nullptr, 0);
    if (!zero64_.empty()) {
        const double* old = zero64_.data();
        zero64_.assign(frames, 0.0);
        for (auto& p : auxPtrs64_)
            if (p == old) p = zero64_.data();
        for (auto& p : extraPtrs64_)
            if (p == old) p = zero64_.data();
    }
    // Raised so that later blocks of this size do not allocate again, and so that resetMonitors
    // uses the new stride.
    scratchFrames_ = frames;
    if (!monitorBuffers_.empty()) {
        monitorBuffers_.assign(size_t(frames) * context_.monitorChannelCount, 0.0f);
        // Channel starts depend on the block length: growing from 512 to 1024 frames moves channel
        // 1 from offset 512 to 1024, so the pointers are recomputed.
        for (uint32_t i = 0; i < context_.monitorChannelCount; ++i)
            monitorChannels_[i] = monitorBuffers_.data() + size_t(i) * frames;
    }
}

// Points each input at silence and each declared monitor channel at its own stretch of
// monitorBuffers_, one scratchFrames_ apart. Entries beyond the declared channels become null.
void PluginRuntime::resetMonitors() {
    const float* zero = monitorZero_.empty() ? nullptr : monitorZero_.data();
    const size_t block = scratchFrames_;
    for (uint32_t i = 0; i < kMaxMonitors; ++i) {
        monitorInputs_[i] = zero;
        monitorChannels_[i] = i < context_.monitorChannelCount && !monitorBuffers_.empty()
                                  ? monitorBuffers_.data() + i * block
                                  : nullptr;
    }
    monitorActive_[0] = monitorActive_[1] = 0;
    monitorReserved_[0] = monitorReserved_[1] = 0;
    monitorSingle_[0] = monitorSingle_[1] = 0;
}

// Compares with the last sample of the previous block, so a held value counts as unchanged: after
// 0.5, a buffer full of 0.5 gives false and a single 0.6 gives true. Inputs without a host buffer
// are passed over.
bool PluginRuntime::monitorsChanged(uint32_t frames) const {
    if (frames == 0) return false;
    for (uint32_t i = 0; i < context_.monitoredInputCount; ++i) {
        if (!bit(monitorActive_, i) || monitorInputs_[i] == nullptr) continue;
        // A single-value buffer may hold no more than one sample, so reading frames of it would
        // run past its end.
        const uint32_t n = bit(monitorSingle_, i) ? 1 : frames;
        for (uint32_t j = 0; j < n; ++j)
            if (monitorInputs_[i][j] != lastMonitorSample_[i]) return true;
    }
    return false;
}

// Only notes the pointer; runBlock passes it to the processor at the start of the next prepared
// block. Repeating the same pointer does nothing.
void PluginRuntime::setPendingValue(void* nativeContext) {
    if (nativeContext != nativeContext_) {
        nativeContext_ = nativeContext;
        nativePending_ = true;
    }
}

// Tells a jump or edit from ordinary playback. While the transport is stopped, a change of
// position alone does not count.
bool PluginRuntime::transportChanged(const TransportInfo& t) const {
    const TransportInfo& p = prevTransport_;
    if (t.valid != p.valid || t.playing != p.playing || t.tempo != p.tempo ||
        t.timeSigNumerator != p.timeSigNumerator || t.timeSigDenominator != p.timeSigDenominator ||
        t.cycleActive != p.cycleActive || t.cycleStartQuarters != p.cycleStartQuarters ||
        t.cycleEndQuarters != p.cycleEndQuarters)
        return true;
    if (t.playing && t.valid && setup_.sampleRate > 0.0) {
        // Extrapolates from the previous block: 512 frames at 120 beats per minute and 48000 Hz
        // advance 512 * 120 / (48000 * 60), about 0.02133 quarters. The small tolerance absorbs
        // rounding, while a seek or a loop jump exceeds it.
        const double expected = p.positionQuarters + prevFrames_ * p.tempo / (setup_.sampleRate * 60.0);
        return std::fabs(t.positionQuarters - expected) > 1e-7;
    }
    return false;
}

// A sequence-locked record without fences (ThreadSanitizer does not model
// them): the fields are stored with release order after the odd sequence,
// so a reader that acquires a field of a write in progress also sees the
// odd sequence, and its second sequence load (ordered after the field loads
// by their acquire) differs from the first.
void PluginRuntime::setEditorGeometry(int32_t extraWidth, int32_t extraHeight, float aspect) {
    // The plain load followed by a store assumes a single writer at a time; two at once could
    // start from the same sequence and spoil the odd and even marking.
    const uint32_t s = geometrySequence_.load(std::memory_order_relaxed);
    geometrySequence_.store(s + 1, std::memory_order_relaxed);
    extraWidth_.store(extraWidth, std::memory_order_release);
    extraHeight_.store(extraHeight, std::memory_order_release);
    aspect_.store(aspect, std::memory_order_release);
    geometrySequence_.store(s + 2, std::memory_order_release);
}

// Retries until it gets a consistent set of three fields, so it can spin for as long as a write is
// under way, but it never blocks the writer.
PluginRuntime::EditorGeometry PluginRuntime::editorGeometry() const {
    for (;;) {
        const uint32_t before = geometrySequence_.load(std::memory_order_acquire);
        const EditorGeometry g{extraWidth_.load(std::memory_order_acquire),
                               extraHeight_.load(std::memory_order_acquire),
                               aspect_.load(std::memory_order_acquire)};
        // An odd sequence marks a write in progress, and a changed one marks a write that
        // overlapped the loads; either way the fields may be mixed.
        if (!(before & 1) && geometrySequence_.load(std::memory_order_relaxed) == before) return g;
    }
}

// Limits and extras are unscaled and are multiplied by scale here, while w and h are already
// scaled. A limit of 0 means unlimited. With an aspect set, the incoming h is ignored and computed
// from w.
void PluginRuntime::constrainEditorSize(int32_t& w, int32_t& h, float scale) const {
    if (descriptor_ == nullptr) return;
    const float s = scale > 0.0f ? scale : 1.0f;
    auto sc = [s](int32_t v) {
        // Rounds to the nearest pixel: 101 at scale 1.5 is 151.5 and becomes 152. Zero is kept
        // apart so that it still means no limit.
        return v == 0 ? 0 : static_cast<int32_t>(std::trunc(s * static_cast<float>(v) + 0.5f));
    };
    int32_t minW = sc(descriptor_->minWidth), minH = sc(descriptor_->minHeight);
    int32_t maxW = sc(descriptor_->maxWidth), maxH = sc(descriptor_->maxHeight);
    const EditorGeometry g = editorGeometry();
    const int32_t ew = sc(g.extraWidth), eh = sc(g.extraHeight);
    const float a = g.aspect;
    if (a > 0.0f) {
        // Turns the height limits into width limits, since only the width is clamped. The aspect
        // excludes the extra area: with aspect 2, extra height 40 and no extra width, a minimum
        // height of 240 asks for a width of at least 400.
        if (minH > 0) minW = std::max(minW, ew + static_cast<int32_t>(std::lround(a * (minH - eh))));
        if (maxH > 0) {
            const int32_t limit = ew + static_cast<int32_t>(std::lround(a * (maxH - eh)));
            maxW = maxW == 0 ? limit : std::min(maxW, limit);
        }
        if (minW > 0) w = std::max(w, minW);
        // Applied after the minimum, so the maximum wins if the two cross.
        if (maxW > 0) w = std::min(w, maxW);
        // With aspect 2, extra height 40 and no extra width, a width of 800 gives 40 + 400 = 440.
        // The floor at 0 covers a width smaller than the extra part.
        h = eh + static_cast<int32_t>(std::lround(std::max(w - ew, 0) / a));
    } else {
        if (minW > 0) w = std::max(w, minW);
        if (maxW > 0) w = std::min(w, maxW);
        if (minH > 0) h = std::max(h, minH);
        if (maxH > 0) h = std::min(h, maxH);
    }
}

void PluginRuntime::setOutputGainDb(float db) {
    // NaN would pass through std::clamp, so a non-finite gain leaves the earlier setting in place.
    if (!std::isfinite(db)) return;
    outputGainDb_.store(std::clamp(db, kMinOutputGainDb, kMaxOutputGainDb), std::memory_order_relaxed);
}

void PluginRuntime::setParameterLocked(uint32_t index, bool locked) {
    // The array exists only between initialize and release; outside that time the call is ignored.
    if (lockFlags_ && index < count_) lockFlags_[index] = locked ? 1 : 0;
}

// --- note input ring ---------------------------------------------------------

bool PluginRuntime::tryPushToRing(const EventRecord& event) {
    // Both counters only grow and are reduced modulo the ring size on access, so their difference
    // is the fill level: write 10 and read 7 mean three waiting events. This thread alone advances
    // inputWrite_, which is why a relaxed load is enough.
    const uint64_t w = inputWrite_.load(std::memory_order_relaxed);
    if (w - inputRead_.load(std::memory_order_acquire) >= kInputRingSize) return false;
    inputRing_[w % kInputRingSize] = event;
    // The release store comes after the record is written, so a reader that acquires the new count
    // also sees the complete event.
    inputWrite_.store(w + 1, std::memory_order_release);
    return true;
}

// Moves parked note-offs into the ring in order and stops at the first that does not fit, leaving
// the rest for the next call.
void PluginRuntime::flushInputEvents() {
    size_t moved = 0;
    while (moved < pendingOffs_.size() && tryPushToRing(pendingOffs_[moved])) ++moved;
    if (moved > 0) pendingOffs_.erase(pendingOffs_.begin(), pendingOffs_.begin() + moved);
}

// When the ring is full other events are dropped, but the note-off of a sounding note is parked so
// that the note cannot hang. sounding_ records which notes have had their note-on accepted.
uint64_t PluginRuntime::pushInputEvent(const EventRecord& event) {
    flushInputEvents();
    // Gives each channel 128 slots: channel 2, note 60 is 2 * 128 + 60 = 316. The masks keep the
    // index within 16 channels of 128 notes.
    const size_t note = size_t(event.channel & 0x0F) * 128 + (event.data & 0x7F);
    const bool noteOff = event.type == kEventNoteOff;
    // Later events queue behind waiting note-offs so the order stays intact.
    if (pendingOffs_.empty() && tryPushToRing(event)) {
        if (event.type == kEventNoteOn)
            sounding_.set(note);
        else if (noteOff)
            sounding_.reset(note);
        return inputWrite_.load(std::memory_order_relaxed);
    }
    // A note-off without an accepted note-on has nothing to end and is dropped. Clearing the bit
    // prevents a second parked note-off for the same note.
    if (noteOff && sounding_.test(note)) {
        sounding_.reset(note);
        pendingOffs_.push_back(event);
    }
    return kInputRingSize;
}

template <typename T> void PluginRuntime::silenceOutputs(T* const* outputs, uint32_t frames) const {
    if (outputs == nullptr || frames == 0) return;
    // The host lays out its channel pointers after the stream it configured;
    // before any configuration the descriptor's channels are all we know.
    uint32_t channels = 0;
    if (setupKnown_)
        channels = setup_.mainOutputs + 2u * setup_.extraOutputBuses;
    else if (descriptor_ != nullptr && descriptorAccepted_)
        channels = descriptor_->mainOutputs + 2u * descriptor_->extraOutputBuses;
    // Main channels come first, then two per extra bus, so 2 main channels and 1 extra bus cover 4
    // pointers. The host's array must have that many entries, though each may be null.
    for (uint32_t c = 0; c < channels; ++c)
        if (outputs[c] != nullptr) std::memset(outputs[c], 0, sizeof(T) * frames);
}

// --- block processing --------------------------------------------------------

template <typename T> bool PluginRuntime::feedTap(T* const* outputs, uint32_t n) {
    const uint32_t mainOut = setup_.mainOutputs;
    // A true result means that the consumer took the block, and writeTap then records the outputs
    // even if the tap is set to the inputs.
    if (!tap_ || !tap_->hasConsumer() || outputs == nullptr || mainOut == 0 || n == 0) return false;
    if constexpr (std::is_same_v<T, float>) {
        return tap_->feedConsumer(outputs, mainOut, n);
    } else {
        // The consumer works in 32 bits: it gets the staging channels and
        // what it writes there is widened into the outputs.
        const size_t stride = tapConversion_.size() / std::max<uint32_t>({setup_.mainInputs, mainOut, 1});
        // tapConversion_ keeps its prepared size when a longer block arrives, so such a block
        // bypasses the consumer instead of overrunning the staging channels.
        if (stride < n) return false;
        float* staging[16];
        for (uint32_t ch = 0; ch < mainOut; ++ch) {
            staging[ch] = tapConversion_.data() + ch * stride;
            for (uint32_t j = 0; j < n; ++j)
                staging[ch][j] = outputs[ch] != nullptr ? static_cast<float>(outputs[ch][j]) : 0.0f;
        }
        // On refusal nothing is copied back, so the outputs keep the full 64-bit precision of the
        // processor.
        if (!tap_->feedConsumer(staging, mainOut, n)) return false;
        for (uint32_t ch = 0; ch < mainOut; ++ch)
            if (outputs[ch] != nullptr)
                for (uint32_t j = 0; j < n; ++j) outputs[ch][j] = staging[ch][j];
        return true;
    }
}

template <typename T> void PluginRuntime::applyGainAndMeters(T* const* outputs, uint32_t n) {
    // Runs after feedTap and before writeTap, so the gain also covers what the consumer wrote, and
    // the tap's readers get the scaled signal. Extra output buses are neither scaled nor metered.
    const uint32_t mainOut = setup_.mainOutputs;
    const float gainDb = outputGainDb_.load(std::memory_order_relaxed);
    const bool meter = metering_.load(std::memory_order_relaxed);
    if ((gainDb == 0.0f && !meter) || outputs == nullptr) return;
    // The 32-bit path scales in single precision, the 64-bit one in double.
    const T factor = gainDb == 0.0f ? T(1) : static_cast<T>(std::pow(10.0, 0.05 * gainDb));
    T peak = T(0);
    double sum = 0.0;
    uint64_t samples = 0;
    for (uint32_t ch = 0; ch < mainOut; ++ch) {
        T* out = outputs[ch];
        if (out == nullptr) continue;
        for (uint32_t j = 0; j < n; ++j) {
            if (factor != T(1)) out[j] *= factor;
            peak = std::max(peak, std::fabs(out[j]));
            // Summed in double because long blocks of squared floats would lose small terms in
            // single precision.
            sum += double(out[j]) * out[j];
        }
        samples += n;
    }
    if (meter) {
        const float p = static_cast<float>(peak);
        // The peak is held across blocks and only rises here, while the RMS value is replaced by
        // that of the current block, taken over all main channels together.
        if (p > meterPeak_.load(std::memory_order_relaxed)) meterPeak_.store(p, std::memory_order_relaxed);
        meterRms_.store(samples ? static_cast<float>(std::sqrt(sum / samples)) : 0.0f,
                        std::memory_order_relaxed);
        meterCount_.fetch_add(1, std::memory_order_relaxed);
    }
}

template <typename T>
void PluginRuntime::writeTap(const T* const* inputs, T* const* outputs, uint32_t n, bool fed) {
    // With no reader, watcher or consumer the conversion and copy are skipped.
    if (!tap_ || !(fed || tap_->readerCount() >= 1 || tap_->hasWatcher())) return;
    // After the consumer has taken a block its result lies in the outputs, so these are recorded
    // whatever the configured source.
    const bool fromInputs = descriptor_->tapSource == 1 && !fed;
    if constexpr (std::is_same_v<T, float>) {
        if (fromInputs)
            tap_->write(inputs, setup_.mainInputs, n);
        else
            tap_->write(outputs, setup_.mainOutputs, n);
    } else {
        const uint32_t channels = fromInputs ? setup_.mainInputs : setup_.mainOutputs;
        const T* const* source = fromInputs ? inputs : outputs;
        const size_t stride =
            tapConversion_.size() / std::max<uint32_t>({setup_.mainInputs, setup_.mainOutputs, 1});
        if (stride < n || stride == 0) return; // no staging buffer: the tap is not fed
        const float* staging[16];
        for (uint32_t ch = 0; ch < channels; ++ch) {
            float* to = tapConversion_.data() + ch * stride;
            const T* from = source != nullptr ? source[ch] : nullptr;
            for (uint32_t j = 0; j < n; ++j) to[j] = from != nullptr ? static_cast<float>(from[j]) : 0.0f;
            staging[ch] = to;
        }
        tap_->write(staging, channels, n);
    }
}

template <typename T>
void PluginRuntime::runBlock(const T* const* inputs, T* const* outputs, uint32_t n,
                             const TransportInfo& transport, const EventRecord* hostEvents,
                             uint32_t hostEventCount, const MidiMessage* packets, uint32_t packetCount) {
    constexpr bool wide = std::is_same_v<T, double>;
    // Stays in scope until the function returns, so it covers the processor, the tap and the gain
    // stage alike.
    DenormalGuard denormals;
    if (!prepared_) {
        // Bindings are dropped on this path too, so buffers set for an unprepared block are not
        // kept for a later one.
        clearAuxInputs();
        clearExtraBuses();
        silenceOutputs(outputs, n);
        resetMonitors();
        return;
    }
    // Goes before any use of the silent or monitor buffers, which are shorter than n until they
    // have grown.
    if (n > scratchFrames_) growScratch(n);
    if (nativePending_) {
        nativePending_ = false;
        processor_->setNativeContext(nativeContext_);
    }
    if (packets == nullptr) packetCount = 0;
    if (hostEvents == nullptr) hostEventCount = 0;

    // Merge: host events, then raw MIDI, then the input ring.
    const uint32_t last = n > 0 ? n - 1 : 0;
    EventRecord* events = merged_.get();
    // Host events beyond the capacity of merged_ are dropped, and the MIDI and ring loops stop at
    // the same limit.
    uint32_t count = std::min(hostEventCount, kMaxEvents);
    for (uint32_t i = 0; i < count; ++i) {
        events[i] = hostEvents[i];
        sanitize(events[i], last);
    }
    const uint32_t hostCount = count;
    for (uint32_t p = 0; p < packetCount && count < kMaxEvents; ++p) {
        EventRecord e;
        // Messages that do not translate into an event are left out here, but still reach midiIn_
        // as raw bytes below.
        if (parseMidiMessage(packets[p].bytes, packets[p].length, e)) {
            e.offset = std::min(packets[p].offset, last);
            events[count++] = e;
        }
    }
    const uint32_t rawEnd = count;
    {
        uint64_t r = inputRead_.load(std::memory_order_relaxed);
        const uint64_t w = inputWrite_.load(std::memory_order_acquire);
        // Ring events that no longer fit in merged_ stay queued for the next block rather than
        // being lost.
        while (count < kMaxEvents && r < w) {
            events[count] = inputRing_[r % kInputRingSize];
            sanitize(events[count], 0);
            ++count;
            ++r;
        }
        // Published only after the copies, because the producer may overwrite these slots as soon
        // as it sees the new read count.
        inputRead_.store(r, std::memory_order_release);
    }
    if (midiIn_) {
        midiIn_->clear();
        for (uint32_t i = 0; i < count; ++i) {
            // Events parsed from packets are skipped because their original bytes are appended
            // below, and they would otherwise appear twice. The index ranges hostCount and rawEnd
            // hold only while the list is unsorted, so this loop must come before insertionSort.
            if (i >= hostCount && i < rawEnd) continue;
            uint8_t bytes[3];
            const uint32_t len = eventToMidi(events[i], bytes);
            if (len > 0) midiIn_->append(events[i].offset, bytes, len);
        }
        for (uint32_t p = 0; p < packetCount; ++p)
            if (packets[p].length > 0 && packets[p].bytes != nullptr)
                midiIn_->append(std::min(packets[p].offset, last), packets[p].bytes, packets[p].length);
        midiIn_->sort();
    }
    if (midiOut_) midiOut_->clear();
    insertionSort(events, count);

    // Comes before the parameter scan, so that a value a controller writes to the table is picked
    // up in this same block. The sorted order lets the latest controller event have the last word.
    for (uint32_t i = 0; i < count; ++i)
        if (events[i].type == kEventControlChange) handleControllerChange(events[i].data, events[i].value);

    bool changed = false;
    for (uint32_t i = 0; i < count_; ++i) {
        const float v = table_.plain(i);
        // NaN counts as a change in each block, since it can never equal the stored copy.
        if (v != lastSeen_[i] || std::isnan(v)) {
            lastSeen_[i] = v;
            blockValues_[i] = v;
            SmoothingRecord& s = smoothing_[i];
            s.target = v;
            // Without a ramp, or with snap set, the value jumps; otherwise current stays behind
            // and only the target moves.
            if (s.rate == 0.0f || s.snap) s.current = v;
            changed = true;
            processor_->parameterChanged(i, v);
        }
    }

    BlockContext& c = context_;
    c.auxInputsBound = auxBound_;
    c.extraInputMask = extraMask_;
    std::copy(std::begin(monitorActive_), std::end(monitorActive_), c.monitorActive);
    std::copy(std::begin(monitorReserved_), std::end(monitorReserved_), c.monitorReserved);
    std::copy(std::begin(monitorSingle_), std::end(monitorSingle_), c.monitorSingleValue);
    if constexpr (wide) {
        // The pointers of the other sample format are nulled, so none from an earlier block in
        // that format remain.
        c.inputs = nullptr;
        c.outputs = nullptr;
        c.inputs64 = inputs;
        c.outputs64 = outputs;
    } else {
        c.inputs = inputs;
        c.outputs = outputs;
        c.inputs64 = nullptr;
        c.outputs64 = nullptr;
    }
    c.frames = n;
    c.transport = transport;
    c.events = events;
    c.eventCount = count;
    c.midiInput = midiIn_.get();
    c.midiInputCount = midiIn_ ? midiIn_->count : 0;
    c.outputEventCount = 0;

    const bool measuring = measureLoad_.load(std::memory_order_relaxed) && n > 0 && setup_.sampleRate > 0.0;
    const int64_t t0 = measuring ? steadyNow() : 0;

    // Decides whether the block brings anything new, with the cheap tests first and the sample
    // scans only if those pass. packetCount is tested separately because a packet may produce no
    // event and still carry bytes for the processor.
    bool quiet = count == 0 && packetCount == 0 && !changed && !transportChanged(transport);
    if (quiet && inputs != nullptr)
        for (uint32_t ch = 0; quiet && ch < setup_.mainInputs; ++ch)
            if (inputs[ch] != nullptr && !allZero(inputs[ch], n)) quiet = false;
    const T* const* aux;
    const T* const* extra;
    if constexpr (wide) {
        aux = auxPtrs64_;
        extra = extraPtrs64_;
    } else {
        aux = auxPtrs_;
        extra = extraPtrs_;
    }
    if (quiet && auxBound_)
        for (uint32_t ch = 0; quiet && ch < c.auxInputCount; ++ch)
            if (aux[ch] != nullptr && !allZero(aux[ch], n)) quiet = false;
    if (quiet && extraMask_ != 0)
        for (uint32_t ch = 0; quiet && ch < 2u * c.extraInputBusCount; ++ch)
            if (extra[ch] != nullptr && !allZero(extra[ch], n)) quiet = false;
    if (quiet && (monitorActive_[0] | monitorActive_[1]) != 0 && monitorsChanged(n)) quiet = false;

    // Updated for skipped blocks as well; otherwise the expected position would lag and the next
    // block would look like a jump.
    prevTransport_ = transport;
    prevFrames_ = n;

    // A block is skipped only if the processor declared its last output silent and nothing new has
    // arrived. A reverb tail therefore keeps running on silent input until the processor itself
    // reports silence.
    if (!prevSilent_ || !quiet) {
        // Cleared first, so the processor has to claim silence anew for each block it runs.
        c.silentOutput = 0;
        if constexpr (wide)
            processor_->processDouble(c);
        else
            processor_->process(c);
        prevSilent_ = c.silentOutput;
    } else {
        // The host's buffers may hold old data, so a skipped block still has to write zeros, to
        // the monitor channels as well.
        silenceOutputs(outputs, n);
        for (uint32_t m = 0; m < c.monitorChannelCount; ++m)
            if (monitorChannels_[m] != nullptr) std::memset(monitorChannels_[m], 0, sizeof(float) * n);
        skipped_.fetch_add(1, std::memory_order_relaxed);
    }

    const bool fed = feedTap(outputs, n);
    if (measuring) {
        const double elapsed = std::max<double>(0.0, (steadyNow() - t0) * 1e-9);
        // Time spent relative to the time the block lasts: 2 ms for 480 frames at 48000 Hz, a 10
        // ms block, is 0.2. The measured time includes feedTap.
        const float load = static_cast<float>(elapsed / (n / setup_.sampleRate));
        const float avg = averageLoad_.load(std::memory_order_relaxed);
        // Moves the average 5 percent of the way to the new load: from 0.10 with a load of 0.30 it
        // becomes 0.11.
        averageLoad_.store(avg + (load - avg) * 0.05f, std::memory_order_relaxed);
        if (load > peakLoad_.load(std::memory_order_relaxed))
            peakLoad_.store(load, std::memory_order_relaxed);
    }

    // The processor sets this count itself, so it is limited to the capacity before the sort reads
    // that many records.
    c.outputEventCount = std::min(c.outputEventCount, c.outputEventCapacity);
    if (c.outputEvents != nullptr) insertionSort(c.outputEvents, c.outputEventCount);
    if (midiOut_) midiOut_->sort();

    applyGainAndMeters(outputs, n);
    writeTap(inputs, outputs, n, fed);

    clearAuxInputs();
    clearExtraBuses();
    // Has to precede resetMonitors, which clears the pointers and bits read here. The stored
    // sample is what monitorsChanged compares with next time; an unbound input stores 0.
    for (uint32_t m = 0; m < c.monitoredInputCount; ++m)
        lastMonitorSample_[m] = n > 0 && bit(monitorActive_, m) && monitorInputs_[m] != nullptr
                                    ? monitorInputs_[m][bit(monitorSingle_, m) ? 0 : n - 1]
                                    : 0.0f;
    resetMonitors();
}

void PluginRuntime::process(const float* const* inputs, float* const* outputs, uint32_t frames,
                            const TransportInfo& transport, const EventRecord* hostEvents,
                            uint32_t hostEventCount, const MidiMessage* packets, uint32_t packetCount) {
    runBlock(inputs, outputs, frames, transport, hostEvents, hostEventCount, packets, packetCount);
}

void PluginRuntime::process64(const double* const* inputs, double* const* outputs, uint32_t frames,
                              const TransportInfo& transport, const EventRecord* hostEvents,
                              uint32_t hostEventCount, const MidiMessage* packets, uint32_t packetCount) {
    runBlock(inputs, outputs, frames, transport, hostEvents, hostEventCount, packets, packetCount);
}

void PluginRuntime::processAudio64(const double* const* inputs, double* const* outputs, uint32_t frames,
                                   const TransportInfo& transport, const EventRecord* hostEvents,
                                   uint32_t hostEventCount, const MidiMessage* packets,
                                   uint32_t packetCount) {
    // The 64-bit zero buffer and the tap conversion buffer are allocated only when the stream was
    // prepared for double precision, so other streams do not get as far as process64.
    if (setup_.doublePrecision) {
        process64(inputs, outputs, frames, transport, hostEvents, hostEventCount, packets, packetCount);
        return;
    }
    // Prepared for 32-bit samples: nothing is processed.
    silenceOutputs(outputs, frames);
    // The bindings made for this block are dropped as at the end of runBlock, even though no
    // samples were processed.
    clearAuxInputs();
    clearExtraBuses();
    resetMonitors();
}

} // namespace qva
