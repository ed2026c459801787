/*
 * Translates between sequencer events and MIDI bytes with two separate snd_midi_event coders, so
 * the two directions share no state. Incoming system-exclusive data bypasses the decoder and goes
 * to the stream parser, which keeps a partial message between calls. Other events are decoded in
 * one step.
 */
#include "audio/drivers/alsa_seq_codec.h"

#include "audio/midi/midi_ring.h"

namespace qva {

AlsaSeqCodec::AlsaSeqCodec() {
    if (snd_midi_event_new(16, &decoder_) < 0) decoder_ = nullptr;
    if (snd_midi_event_new(kSysExChunk, &encoder_) < 0) encoder_ = nullptr;
    // Without this the decoder leaves out repeated status bytes (running
    // status), and such messages would be refused as data without status.
    if (decoder_) snd_midi_event_no_status(decoder_, 1);
}

AlsaSeqCodec::~AlsaSeqCodec() {
    if (decoder_) snd_midi_event_free(decoder_);
    if (encoder_) snd_midi_event_free(encoder_);
}

void AlsaSeqCodec::resetInput() {
    parser_.reset();
    if (decoder_) snd_midi_event_reset_decode(decoder_);
}

void AlsaSeqCodec::deliver(const snd_seq_event_t& event, MidiRing& ring) {
    if (event.type == SND_SEQ_EVENT_SYSEX) {
        if ((event.flags & SND_SEQ_EVENT_LENGTH_MASK) != SND_SEQ_EVENT_LENGTH_VARIABLE) return;
        MidiStreamParser::parse(parser_, static_cast<const uint8_t*>(event.data.ext.ptr), event.data.ext.len,
                                ring);
        return;
    }
    if (!decoder_) return;
    uint8_t bytes[16];
    const long n = snd_midi_event_decode(decoder_, bytes, sizeof bytes, &event);
    if (n <= 0) return; // port and client notices, queue control and the like
    writeShortMidiMessage(ring, bytes, uint32_t(n));
}

bool AlsaSeqCodec::encode(const uint8_t* bytes, uint32_t length, EventSink output, void* argument) {
    if (!encoder_ || bytes == nullptr || length == 0 || output == nullptr) return false;
    // An earlier message may have ended early and left bytes in the encoder; without the reset
    // they would run into this one.
    snd_midi_event_reset_encode(encoder_);
    const uint8_t* p = bytes;
    long left = long(length);
    // Each pass consumes at most one event's worth of bytes: a 2500-byte system-exclusive message
    // leaves as chunks of 1024, 1024 and 452.
    while (left > 0) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        const long used = snd_midi_event_encode(encoder_, p, left, &event);
        if (used <= 0) return false;
        p += used;
        left -= used;
        if (event.type == SND_SEQ_EVENT_NONE) continue; // the message goes on
        if (!output(argument, event)) return false;
    }
    return true;
}

} // namespace qva
