// One process call: the host's parameter changes and events become the
// runtime's records, its buffers and transport the runtime's block, and the
// runtime's results output events and silence flags.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "audio/midi_event.h"
#include "vst3/host_args.h"
#include "vst3/vst3_plugin.h"

namespace qva {

using namespace vst3;

namespace {

// A negative host offset counts as the block's start: cast unchecked, -5 would become 4294967291.
// There is no upper bound here, since the block length is not known at this point.
uint32_t offsetOf(int32_t sampleOffset) {
    return sampleOffset > 0 ? static_cast<uint32_t>(sampleOffset) : 0;
}

// Rounds 0..1 to the nearest of 0..127: 0.5 gives 63.5 + 0.5 = 64. The clamp and the NaN test run
// on the double, because casting a value outside int8_t's range is undefined.
int8_t midiValue(float v) {
    const double x = std::trunc(double(v) * 127.0 + 0.5);
    return static_cast<int8_t>(std::isnan(x) ? 0 : std::clamp(x, 0.0, 127.0));
}

// Fills in the type and the matching union member only; the caller has zeroed the event and set
// its sample offset. Notes go out with note id -1, as the records carry no id.
void toOutputEvent(const EventRecord& r, Event& e) {
    const auto channel = static_cast<int16_t>(r.channel);
    switch (r.type) {
    case kEventNoteOn:
        e.type = Event::kNoteOnEvent;
        e.noteOn = NoteOnEvent{channel, r.data, 0.0f, r.value, 0, -1};
        return;
    case kEventNoteOff:
        e.type = Event::kNoteOffEvent;
        e.noteOff = NoteOffEvent{channel, r.data, r.value, -1, 0.0f};
        return;
    case kEventPolyPressure:
        e.type = Event::kPolyPressureEvent;
        e.polyPressure = PolyPressureEvent{channel, r.data, r.value, -1};
        return;
    default:
        break;
    }
    // What is neither a note nor poly pressure leaves as a legacy controller event, where channel
    // pressure, program change and pitch bend have controller numbers above the 127 of plain MIDI.
    e.type = Event::kLegacyMIDICCOutEvent;
    e.midiCCOut.channel = static_cast<int8_t>(r.channel);
    if (r.type == kEventControlChange || r.type == kEventChannelPressure) {
        e.midiCCOut.controlNumber = r.type == kEventControlChange ? r.data : uint8_t(kAfterTouch);
        e.midiCCOut.value = midiValue(r.value);
    } else if (r.type == kEventProgramChange) {
        e.midiCCOut.controlNumber = kCtrlProgramChange;
        e.midiCCOut.value = static_cast<int8_t>(r.data & 0x7F);
    } else {
        // Maps -1..1 to the 14-bit range: 0 gives 8191.5 + 0.5 = 8192, sent as low seven bits 0
        // and high seven bits 64. NaN becomes the centre, not an extreme.
        const double x = std::trunc((double(r.value) * 0.5 + 0.5) * 16383.0 + 0.5);
        const int32_t v = static_cast<int32_t>(std::isnan(x) ? 8192.0 : std::clamp(x, 0.0, 16383.0));
        e.midiCCOut.controlNumber = kPitchBend;
        e.midiCCOut.value = static_cast<int8_t>(v & 0x7F);
        e.midiCCOut.value2 = static_cast<int8_t>(v >> 7);
    }
}

} // namespace

// Spreads n programs over n - 1 equal steps and rounds to the nearest: with 5 programs, 0.6 gives
// 2.4 + 0.5, so index 2. Values past the ends give the first or last program, and the bounds are
// tested before the cast.
int32_t Vst3Plugin::programIndexOf(double v) const {
    const int32_t n = descriptor_ ? descriptor_->programCount : 0;
    if (n <= 1) return 0;
    const double x = std::trunc(v * (n - 1) + 0.5);
    if (!(x >= 0.0)) return 0; // negative or NaN
    return x >= n ? n - 1 : static_cast<int32_t>(x);
}

// With the list full, a note-off displaces the latest record that is not a
// note-off: a lost note-off would leave its note sounding for good.
bool Vst3Plugin::appendRecord(const EventRecord& record) {
    if (eventCount_ < kMaxEvents) {
        events_[eventCount_++] = record;
        return true;
    }
    // Only a note-off may push something out; callers learn from false that their record was not
    // stored.
    if (record.type != kEventNoteOff) return false;
    for (uint32_t i = kMaxEvents; i-- > 0;) {
        if (events_[i].type == kEventNoteOff) continue;
        // Closes the gap by moving the later records down one place, so their order holds and the
        // new note-off becomes the last. The count stays at kMaxEvents; when the last record is
        // the one displaced, zero bytes move.
        std::memmove(&events_[i], &events_[i + 1], sizeof(EventRecord) * (kMaxEvents - 1 - i));
        events_[kMaxEvents - 1] = record;
        return true;
    }
    // Reached only when the full list holds nothing but note-offs.
    return false;
}

// Takes the last point of each queue and ignores the earlier ones, so a parameter changes at most
// once per queue in a block. The id then decides the way: a MIDI proxy becomes an event record,
// the program parameter selects a program, and other known ids go to the runtime's parameter
// table.
void Vst3Plugin::applyParameterChanges(ProcessData& data) {
    IParameterChanges* changes = data.inputParameterChanges;
    if (changes == nullptr) return;
    const int32_t queues = changes->getParameterCount();
    for (int32_t q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr) continue;
        const int32_t points = queue->getPointCount();
        int32_t offset = 0;
        ParamValue value = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk) continue;
        const ParamID id = queue->getParameterId();
        // The subtraction is unsigned, so an id below the base wraps to a huge number and the one
        // comparison below checks both ends. Id 0x40000081 gives 129, the pitch bend proxy.
        const uint32_t k = id - kMidiProxyParamBase;
        if (k < kMidiProxyCount) {
            // Stored even if the event list turns out to be full, so midiProxyValue() reports what
            // the host last sent. Relaxed order is enough, as each value stands alone.
            midiProxyValues_[k].store(static_cast<float>(value), std::memory_order_relaxed);
            EventRecord r;
            r.offset = offsetOf(offset);
            if (k < 128) {
                r.type = kEventControlChange;
                r.data = static_cast<uint8_t>(k);
                r.value = static_cast<float>(value);
            } else if (k == 128) {
                r.type = kEventChannelPressure;
                r.value = static_cast<float>(value);
            } else {
                r.type = kEventPitchBend;
                // The host's 0..1 becomes -1..1, so its resting 0.5 is a bend of 0.
                r.value = static_cast<float>(2.0 * value - 1.0);
            }
            if (eventCount_ < kMaxEvents) events_[eventCount_++] = r;
            continue;
        }
        if (id == kProgramParamId && descriptor_->programCount > 0) {
            const int32_t program = programIndexOf(value);
            // The host hears of it as of its setParamNormalized: one
            // restart owed to its UI thread (an atomic flag: no lock, no
            // allocation here), no edit.
            if (program != runtime_.currentProgram() && runtime_.selectProgramFromHost(program))
                oweHostRestartFromAudio(kParamValuesChanged);
            continue;
        }
        const int32_t index = runtime_.parameters().indexOfId(id);
        // An id the parameter table does not know is ignored.
        if (index < 0) continue;
        if (!runtime_.applyHostValue(static_cast<uint32_t>(index), static_cast<float>(value))) continue;
        // Once applyHostValue has returned true, the current values of the selector's targets are
        // reported to the host at this point's offset, so that its copies follow the runtime's.
        // Without a selector or an output list there is nothing to report.
        const SelectorTable* s = descriptor_->selector;
        if (s == nullptr || data.outputParameterChanges == nullptr) continue;
        for (uint32_t t = 0; t < s->targetCount; ++t) {
            const uint32_t target = s->targets[t];
            if (target >= runtime_.parameters().count()) continue;
            const ParamID targetId = runtime_.parameters().row(target).id;
            int32_t slot = 0;
            IParamValueQueue* out = data.outputParameterChanges->addParameterData(targetId, slot);
            if (out == nullptr) continue;
            const ParameterTable& table = runtime_.parameters();
            // The table holds plain values while the host expects normalized ones, hence the
            // conversion on the way out.
            out->addPoint(offset, table.toNormalized(target, table.plain(target)), slot);
        }
    }
}

// Copies one SysEx message into the batch and adds the framing bytes F0 and F7 where the host left
// them out. The length must be at least 1, since the first and last bytes are read at once;
// collectEvents checks that.
void Vst3Plugin::appendSysEx(uint32_t offset, const uint8_t* bytes, uint32_t length) {
    MidiMessageBatch& m = *midiInput_;
    const bool lead = bytes[0] != 0xF0, tail = bytes[length - 1] != 0xF7;
    // Computed in 64 bits, so a length near the 32-bit limit cannot wrap to a small size and pass
    // the test below. Three bare payload bytes make 3 + 1 + 1 = 5.
    const uint64_t size = uint64_t(length) + lead + tail;
    // A message that does not fit is dropped whole and counted, never cut short. Comparing with
    // the room left avoids a sum that could overflow.
    if (m.count >= MidiMessageBatch::kMaxPackets || size > MidiMessageBatch::kMaxBytes - m.used) {
        ++m.dropped;
        return;
    }
    uint8_t* to = m.bytes + m.used;
    if (lead) *to++ = 0xF0;
    std::memcpy(to, bytes, length);
    if (tail) to[length] = 0xF7;
    // The packet's pointer is taken before used advances, so it marks the message's first byte;
    // swapping these two lines would point it past the end.
    m.packets[m.count++] = MidiMessage{offset, static_cast<uint32_t>(size), m.bytes + m.used};
    m.used += static_cast<uint32_t>(size);
}

void Vst3Plugin::collectEvents(IEventList* list) {
    if (list == nullptr) return;
    const bool expression = descriptor_->noteExpression != 0;
    const int32_t count = list->getEventCount();
    for (int32_t i = 0; i < count; ++i) {
        Event e;
        // Cleared first, so that a field the host leaves unset reads as zero.
        std::memset(&e, 0, sizeof e);
        if (list->getEvent(i, e) != kResultOk) continue;
        const uint32_t offset = offsetOf(e.sampleOffset);
        if (e.type == Event::kDataEvent) {
            if (e.data.type == DataEvent::kMidiSysEx && e.data.bytes != nullptr && e.data.size > 0)
                appendSysEx(offset, e.data.bytes, e.data.size);
            continue;
        }
        EventRecord r;
        r.offset = offset;
        switch (e.type) {
        case Event::kNoteOnEvent: {
            r.type = kEventNoteOn;
            r.data = static_cast<uint8_t>(e.noteOn.pitch);
            r.channel = static_cast<uint8_t>(e.noteOn.channel);
            r.value = e.noteOn.velocity;
            // The note id is remembered only if the note-on got into the list and the plugin uses
            // note expression; otherwise there is no note for a later expression event to address.
            if (!appendRecord(r) || !expression) break;
            noteIds_.insert(e.noteOn.noteId, r.data, r.channel);
            // The note's tuning follows as a record of its own, right behind the note-on at the
            // same offset. The host gives cents and the record takes semitones: 50 becomes 0.5.
            if (e.noteOn.tuning != 0.0f && eventCount_ < kMaxEvents) {
                r.type = kEventNoteTuning;
                r.value = e.noteOn.tuning * 0.01f;
                appendRecord(r);
            }
            break;
        }
        case Event::kNoteOffEvent: {
            r.type = kEventNoteOff;
            r.data = static_cast<uint8_t>(e.noteOff.pitch);
            r.channel = static_cast<uint8_t>(e.noteOff.channel);
            r.value = e.noteOff.velocity;
            if (!appendRecord(r) || !expression) break;
            // The id names the note exactly. When it is negative or unknown, the oldest entry with
            // the same pitch and channel is taken instead.
            uint32_t slot = e.noteOff.noteId >= 0 ? noteIds_.find(e.noteOff.noteId) : NoteIdTable::kNone;
            if (slot == NoteIdTable::kNone) slot = noteIds_.findOldest(r.data, r.channel);
            noteIds_.remove(slot);
            break;
        }
        case Event::kPolyPressureEvent:
            r.type = kEventPolyPressure;
            r.data = static_cast<uint8_t>(e.polyPressure.pitch);
            r.channel = static_cast<uint8_t>(e.polyPressure.channel);
            r.value = e.polyPressure.pressure;
            appendRecord(r);
            break;
        case Event::kNoteExpressionValueEvent: {
            if (!expression) break;
            // An expression event carries just a note id, so pitch and channel come from the entry
            // made at the note-on. Without an entry the event is dropped.
            const uint32_t slot = noteIds_.find(e.noteExpressionValue.noteId);
            if (slot == NoteIdTable::kNone) break;
            r.data = noteIds_.slot(slot).pitch;
            r.channel = noteIds_.slot(slot).channel;
            const double v = e.noteExpressionValue.value;
            switch (e.noteExpressionValue.typeId) {
            case kVolumeTypeID:
                // Normalized volume spans gains of 0 to 4, so 0.25 is unity.
                r.type = kEventNoteVolume, r.value = static_cast<float>(4.0 * v);
                break;
            case kPanTypeID:
                // Centre is 0.5, which becomes 0; the ends become -1 and 1.
                r.type = kEventNotePan, r.value = static_cast<float>(2.0 * v - 1.0);
                break;
            case kTuningTypeID:
                // Covers 120 semitones either way: 0.5 is no change, and 0.55 gives 0.05 * 240 =
                // 12, an octave up.
                r.type = kEventNoteTuning, r.value = static_cast<float>((v - 0.5) * 240.0);
                break;
            case kBrightnessTypeID:
                r.type = kEventNoteBrightness, r.value = static_cast<float>(v);
                break;
            default:
                // Continues the event loop rather than leaving the switch, so that an unsupported
                // expression type does not reach the appendRecord below.
                continue;
            }
            appendRecord(r);
            break;
        }
        default:
            break; // text, chord, scale, legacy controller output
        }
    }
}

// A zero-length block's events wait for the next block, at its start.
void Vst3Plugin::carryEvents() {
    // An offset has no meaning once its block is over; 0 puts the record at the first sample of
    // the block that takes it.
    for (uint32_t i = 0; i < eventCount_; ++i) events_[i].offset = 0;
    for (uint32_t i = 0; i < midiInput_->count; ++i) midiInput_->packets[i].offset = 0;
    carried_ = eventCount_;
}

template <typename T> bool Vst3Plugin::processBlock(ProcessData& data, const TransportInfo& transport) {
    constexpr bool wide = std::is_same_v<T, double>;
    auto buffers = [](AudioBusBuffers& b) -> T** {
        if constexpr (wide)
            return b.channelBuffers64;
        else
            return b.channelBuffers32;
    };
    const uint32_t n = static_cast<uint32_t>(data.numSamples);
    // The runtime was prepared for at most maxBlock samples. A longer block is not processed: each
    // output channel present is filled with silence, and false tells process() to send no events
    // and set no flags.
    if (n > runtime_.streamSetup().maxBlock) {
        for (int32_t b = 0; data.outputs != nullptr && b < data.numOutputs; ++b) {
            T** ch = buffers(data.outputs[b]);
            for (int32_t c = 0; ch != nullptr && c < data.outputs[b].numChannels; ++c)
                if (ch[c] != nullptr) std::memset(ch[c], 0, sizeof(T) * n);
        }
        return false;
    }
    const StreamSetup& s = runtime_.streamSetup();
    const T* inputs[16];
    // Room for 16 main channels and 16 stereo extra buses, 48 pointers in all.
    T* outputs[16 + 2 * 16];
    if (s.mainInputs > 0) {
        if (data.numInputs < 1 || data.inputs == nullptr || data.inputs[0].numChannels < s.mainInputs ||
            buffers(data.inputs[0]) == nullptr)
            return false;
        // The map turns the runtime's channel order into the host's: runtime channel i reads host
        // channel inputMap_[i].
        for (uint32_t i = 0; i < s.mainInputs; ++i) inputs[i] = buffers(data.inputs[0])[inputMap_[i]];
    }
    if (s.mainOutputs > 0) {
        if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].numChannels < s.mainOutputs ||
            buffers(data.outputs[0]) == nullptr)
            return false;
        for (uint32_t i = 0; i < s.mainOutputs; ++i) outputs[i] = buffers(data.outputs[0])[outputMap_[i]];
        // Extra buses the host does not supply all write to this same scratch pair, left at the
        // start and right n samples later. The content is never read, so sharing it does no harm.
        T* scratch = reinterpret_cast<T*>(auxScratch_.get());
        for (uint32_t k = 0; k < s.extraOutputBuses; ++k) {
            // Bus 0 is the main output, so extra bus k is host bus k + 1; it needs two channels,
            // both with buffers.
            T** host = static_cast<int32_t>(k + 1) < data.numOutputs && data.outputs[k + 1].numChannels >= 2
                           ? buffers(data.outputs[k + 1])
                           : nullptr;
            const bool usable = host != nullptr && host[0] != nullptr && host[1] != nullptr;
            outputs[s.mainOutputs + 2 * k] = usable ? host[0] : scratch;
            outputs[s.mainOutputs + 2 * k + 1] = usable ? host[1] : scratch + n;
        }
    }
    // These are 0 or 1 and serve as bus offsets: the host's inputs run main, sidechain, extras.
    // With both present the sidechain is bus 1 and the first extra bus 2.
    const int32_t in = mainIn() > 0, sc = sidechain() > 0;
    if (sc) {
        const T* const* list = nullptr;
        if (sidechainActive_ && in < data.numInputs && data.inputs != nullptr &&
            data.inputs[in].numChannels >= sidechain())
            list = buffers(data.inputs[in]);
        // Called in every block, with null for an inactive or missing bus, so that the runtime
        // does not go on with pointers from an earlier block.
        if constexpr (wide)
            runtime_.setAuxInputs64(list, sidechain());
        else
            runtime_.setAuxInputs(list, sidechain());
    }
    // Read once, so that all extra buses of this block go by the same set of flags; bit k belongs
    // to extra bus k.
    const uint32_t active = extraInputsActive_.load(std::memory_order_relaxed);
    for (uint16_t k = 0; k < extraIns(); ++k) {
        const int32_t bus = in + sc + k;
        const T* const* list = nullptr;
        if ((active >> k & 1u) && bus < data.numInputs && data.inputs != nullptr &&
            data.inputs[bus].numChannels >= 2)
            list = buffers(data.inputs[bus]);
        if constexpr (wide)
            runtime_.setExtraBus64(k, list);
        else
            runtime_.setExtraBus(k, list);
    }
    // With no main channels the pointer array was never filled, so null is passed in its place.
    const T* const* inputList = s.mainInputs > 0 ? inputs : nullptr;
    T* const* outputList = s.mainOutputs > 0 ? outputs : nullptr;
    if constexpr (wide)
        runtime_.processAudio64(inputList, outputList, n, transport, events_, eventCount_,
                                midiInput_->packets, midiInput_->count);
    else
        runtime_.processAudio(inputList, outputList, n, transport, events_, eventCount_, midiInput_->packets,
                              midiInput_->count);
    return true;
}

// Merges the runtime's event records and raw MIDI messages into one list by offset, relying on
// each being in order already. On equal offsets the record goes first: records at 0 and 64 with a
// message at 64 leave as 0, 64, then the message.
void Vst3Plugin::sendOutputEvents(IEventList* out) {
    const EventRecord* records = runtime_.outputEvents();
    const uint32_t recordCount = records != nullptr ? runtime_.outputEventCount() : 0;
    const MidiMessageBatch* messages = runtime_.midiOutputList();
    const uint32_t messageCount = messages != nullptr ? messages->count : 0;
    uint32_t r = 0, m = 0;
    while (r < recordCount || m < messageCount) {
        // The count tests come before the offsets, so neither list is read past its end, nor a
        // null one at all.
        const bool takeRecord =
            m >= messageCount || (r < recordCount && records[r].offset <= messages->packets[m].offset);
        Event e;
        std::memset(&e, 0, sizeof e);
        if (takeRecord) {
            e.sampleOffset = static_cast<int32_t>(records[r].offset);
            toOutputEvent(records[r++], e);
            out->addEvent(e);
            continue;
        }
        const MidiMessage& msg = messages->packets[m++];
        e.sampleOffset = static_cast<int32_t>(msg.offset);
        if (msg.length == 0 || msg.bytes == nullptr) continue;
        if (msg.bytes[0] == 0xF0) {
            e.type = Event::kDataEvent;
            // The event points at the message's own bytes; nothing is copied here.
            e.data = DataEvent{msg.length, DataEvent::kMidiSysEx, msg.bytes};
        } else if ((msg.bytes[0] & 0xF0) == 0xC0 && msg.length >= 2) {
            e.type = Event::kLegacyMIDICCOutEvent;
            // Built straight from the bytes: C3 05 becomes program 5 on channel 3.
            e.midiCCOut.controlNumber = kCtrlProgramChange;
            e.midiCCOut.channel = static_cast<int8_t>(msg.bytes[0] & 0x0F);
            e.midiCCOut.value = static_cast<int8_t>(msg.bytes[1] & 0x7F);
        } else {
            EventRecord decoded;
            // Other messages go through the parser and the same mapping as the runtime's records;
            // what it does not accept is not sent.
            if (!parseMidiMessage(msg.bytes, msg.length, decoded)) continue;
            toOutputEvent(decoded, e);
        }
        out->addEvent(e);
    }
}

tresult Vst3Plugin::process(ProcessData& data) {
    if (absent(&data)) return kInvalidArgument;
    if (!initialized_ || descriptor_ == nullptr) return kResultOk;
    // Records carried from zero-length blocks stay at the list's start.
    eventCount_ = carried_;
    if (carried_ == 0) midiInput_->clear();
    // Reset before anything is collected, so carried records are delivered once. If this block is
    // empty too, carryEvents counts them again together with the new ones.
    carried_ = 0;
    applyParameterChanges(data);
    collectEvents(data.inputEvents);
    // Tested only after parameters and events were taken in, so a host may call with no samples
    // just to deliver changes.
    if (data.numSamples <= 0) {
        carryEvents();
        return kResultOk;
    }

    // Fields whose validity flag the host has not set keep the initial values of TransportInfo, as
    // does the whole structure when there is no context.
    TransportInfo t;
    if (const ProcessContext* c = data.processContext) {
        t.valid = 1;
        t.samplePositionValid = 1;
        t.playing = (c->state & ProcessContext::kPlaying) != 0;
        t.recording = (c->state & ProcessContext::kRecording) != 0;
        t.positionSamples = c->projectTimeSamples;
        if (c->state & ProcessContext::kTempoValid) t.tempo = c->tempo;
        if (c->state & ProcessContext::kProjectTimeMusicValid) t.positionQuarters = c->projectTimeMusic;
        if (c->state & ProcessContext::kBarPositionValid) {
            t.barStartQuarters = c->barPositionMusic;
            t.barValid = 1;
        }
        if (c->state & ProcessContext::kCycleValid) {
            t.cycleStartQuarters = c->cycleStartMusic;
            t.cycleEndQuarters = c->cycleEndMusic;
            t.cycleValid = 1;
            t.cycleActive = (c->state & ProcessContext::kCycleActive) != 0;
        }
        if (c->state & ProcessContext::kTimeSigValid) {
            t.timeSigNumerator = c->timeSigNumerator;
            t.timeSigDenominator = c->timeSigDenominator;
        }
    }

    // Any sample size other than kSample64 is handled as 32-bit float.
    const bool processed =
        data.symbolicSampleSize == kSample64 ? processBlock<double>(data, t) : processBlock<float>(data, t);
    if (!processed) return kResultOk;
    if (data.outputEvents != nullptr && hasMidiOutput()) sendOutputEvents(data.outputEvents);
    const bool silent = runtime_.lastOutputSilent();
    for (int32_t b = 0; data.outputs != nullptr && b < data.numOutputs; ++b) {
        const int32_t ch = data.outputs[b].numChannels;
        // One bit per channel: a silent stereo bus gets (1 << 2) - 1 = 3. Shifting a 64-bit value
        // by 64 is undefined, hence the separate case. When there is sound, 0 is written, so no
        // old flag stays behind.
        data.outputs[b].silenceFlags =
            !silent || ch <= 0 ? 0 : (ch >= 64 ? ~uint64_t(0) : (uint64_t(1) << ch) - 1);
    }
    return kResultOk;
}

template bool Vst3Plugin::processBlock<float>(ProcessData&, const TransportInfo&);
template bool Vst3Plugin::processBlock<double>(ProcessData&, const TransportInfo&);

} // namespace qva
