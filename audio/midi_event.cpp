/*
 * Translates MIDI channel messages into EventRecord values and back. Both directions scale 7-bit
 * amounts to 0..1 and the 14-bit pitch bend to -1 up to just under 1. A round trip can change the
 * bytes: 90 3C 00 is parsed as a note-off, so it is written back with status 80.
 */
#include "audio/midi_event.h"

#include <algorithm>
#include <cmath>

namespace qva {

bool parseMidiMessage(const uint8_t* b, uint32_t length, EventRecord& out) {
    if (b == nullptr || length == 0) return false;
    const uint8_t s = b[0];
    const uint8_t kind = s & 0xF0;
    // Filled locally and copied to out at the very end, so a rejected message leaves the caller's
    // record untouched.
    EventRecord e;
    e.channel = s & 0x0F;
    // Masking keeps a data byte within 0..127 even if its top bit is set: 90 would read as 10.
    auto byte = [&](uint32_t i) { return static_cast<uint8_t>(b[i] & 0x7F); };
    switch (kind) {
    case 0x90:
        if (length < 3) return false;
        e.data = byte(1);
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (byte(2) > 0) {
            e.type = kEventNoteOn;
            e.value = byte(2) / 127.0f;
        } else {
            e.type = kEventNoteOff;
        }
        break;
    case 0x80:
        if (length < 3) return false;
        // The release velocity is not carried over, though the third byte must be present.
        e.type = kEventNoteOff;
        e.data = byte(1);
        break;
    case 0xB0:
        if (length < 3) return false;
        e.type = kEventControlChange;
        e.data = byte(1);
        e.value = byte(2) / 127.0f;
        break;
    case 0xA0:
        if (length < 3) return false;
        e.type = kEventPolyPressure;
        e.data = byte(1);
        e.value = byte(2) / 127.0f;
        break;
    case 0xC0:
        if (length < 2) return false;
        e.type = kEventProgramChange;
        e.data = byte(1);
        break;
    case 0xD0:
        if (length < 2) return false;
        e.type = kEventChannelPressure;
        e.value = byte(1) / 127.0f;
        break;
    case 0xE0:
        if (length < 3) return false;
        e.type = kEventPitchBend;
        // The low seven bits come first. E0 00 40 gives 64 << 7 = 8192, the centre, and so 0.0; 7F
        // 7F gives 8191 / 8192.
        e.value = static_cast<float>(((byte(2) << 7) | byte(1)) - 8192) / 8192.0f;
        break;
    default:
        return false;
    }
    out = e;
    return true;
}

uint32_t eventToMidi(const EventRecord& e, uint8_t out[3]) {
    if (e.type > kEventProgramChange) return 0;
    // Indexed by event type, so the order must follow the numbering of the event kinds.
    static const uint8_t kBase[7] = {0x90, 0x80, 0xB0, 0xE0, 0xD0, 0xA0, 0xC0};
    const uint8_t status = static_cast<uint8_t>((e.channel & 0x0F) | kBase[e.type]);
    const uint8_t d = e.data & 0x7F;
    // NaN and out-of-range values clamp instead of reaching an undefined conversion.
    const double scaled = std::trunc(static_cast<double>(e.value) * 127.0 + 0.5);
    // Rounds to nearest: 0.5 gives 63.5 + 0.5 = 64.
    const uint8_t vel = std::isnan(scaled) ? 0 : static_cast<uint8_t>(std::clamp(scaled, 0.0, 127.0));
    out[0] = status;
    switch (e.type) {
    case kEventNoteOn:
    case kEventNoteOff:
    case kEventControlChange:
    case kEventPolyPressure:
        out[1] = d;
        out[2] = vel;
        return 3;
    case kEventChannelPressure:
        out[1] = vel;
        return 2;
    case kEventProgramChange:
        out[1] = d;
        return 2;
    default: { // pitch bend
        // Inverse of the parser's formula. 0.5 gives t = -4096 and code 12288, sent as 00 60. 1.0
        // would give 16384, one past 14 bits, and clamps to 16383; NaN becomes the centre.
        const double t = std::trunc(static_cast<double>(e.value) * -8192.0);
        const double c = std::isnan(t) ? 8192.0 : std::clamp(8192.0 - t, 0.0, 16383.0);
        const uint32_t code = static_cast<uint32_t>(c);
        out[1] = code & 0x7F;
        out[2] = (code >> 7) & 0x7F;
        return 3;
    }
    }
}

} // namespace qva
