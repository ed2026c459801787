#pragma once
// Conversion between ALSA sequencer events and raw MIDI messages, for the
// sequencer driver's reader thread (events in) and sender thread (messages
// out). One codec per driver; each side is used by one thread only.

#include <alsa/asoundlib.h>

#include <cstdint>

#include "audio/midi/midi_stream_parser.h"

namespace qva {

struct MidiRing;

class AlsaSeqCodec {
public:
    // Largest piece of a system-exclusive message in one outgoing event.
    static constexpr size_t kSysExChunk = 1024;

    AlsaSeqCodec();
    ~AlsaSeqCodec();
    AlsaSeqCodec(const AlsaSeqCodec&) = delete;
    AlsaSeqCodec& operator=(const AlsaSeqCodec&) = delete;
    bool valid() const { return decoder_ != nullptr && encoder_ != nullptr && parser_.valid(); }

    // Reader side. Writes the message of one event into ring with time 0:
    // short messages whole (status byte always included), system-exclusive
    // chunks through the stream parser, which joins them. Events that are
    // not MIDI messages are ignored.
    void deliver(const snd_seq_event_t& event, MidiRing& ring);
    // Forgets a half-received system-exclusive message.
    void resetInput();

    // Sender side. Encodes one whole message into events and hands each to
    // output, which answers false to stop (the rest is dropped). Answers
    // true when every event was taken.
    using EventSink = bool (*)(void* argument, snd_seq_event_t& event);
    bool encode(const uint8_t* bytes, uint32_t length, EventSink output, void* argument);

private:
    snd_midi_event_t* decoder_ = nullptr;
    snd_midi_event_t* encoder_ = nullptr;
    MidiBuffer parser_;
};

} // namespace qva
