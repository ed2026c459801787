#include <gtest/gtest.h>

#include <cmath>

#include "audio/midi_event.h"

namespace {

using qva::EventRecord;

TEST(MidiEvent, ParsesShortMessages) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t type, data, channel;
        float value;
    } cases[] = {
        {{0x90, 60, 127}, qva::kEventNoteOn, 60, 0, 1.0f},
        {{0x90, 60, 0}, qva::kEventNoteOff, 60, 0, 0.0f},
        {{0x83, 61, 90}, qva::kEventNoteOff, 61, 3, 0.0f},
        {{0xB1, 7, 64}, qva::kEventControlChange, 7, 1, 64 / 127.0f},
        {{0xA2, 5, 127}, qva::kEventPolyPressure, 5, 2, 1.0f},
        {{0xC5, 10}, qva::kEventProgramChange, 10, 5, 0.0f},
        {{0xDF, 127}, qva::kEventChannelPressure, 0, 15, 1.0f},
        {{0xE0, 0x00, 0x40}, qva::kEventPitchBend, 0, 0, 0.0f},
        {{0xE0, 0x7F, 0x7F}, qva::kEventPitchBend, 0, 0, 8191.0f / 8192.0f},
        {{0xE0, 0x00, 0x00}, qva::kEventPitchBend, 0, 0, -1.0f},
    };
    for (const Case& c : cases) {
        EventRecord e;
        e.offset = 99;
        ASSERT_TRUE(qva::parseMidiMessage(c.bytes.data(), uint32_t(c.bytes.size()), e)) << int(c.bytes[0]);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.data, c.data);
        EXPECT_EQ(e.channel, c.channel);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.offset, 0u);
        EXPECT_EQ(e.zero, 0);
    }
}

TEST(MidiEvent, RejectsShortAndNonChannelMessages) {
    const uint8_t program[2] = {0xC5, 10};
    const uint8_t note[3] = {0x90, 60, 100};
    const uint8_t clock[1] = {0xF8};
    const uint8_t data[1] = {0x40};
    EventRecord e;
    EXPECT_FALSE(qva::parseMidiMessage(program, 1, e));
    EXPECT_FALSE(qva::parseMidiMessage(note, 2, e));
    EXPECT_FALSE(qva::parseMidiMessage(clock, 1, e));
    EXPECT_FALSE(qva::parseMidiMessage(data, 1, e));
    EXPECT_FALSE(qva::parseMidiMessage(nullptr, 3, e));
    EXPECT_FALSE(qva::parseMidiMessage(note, 0, e));
}

TEST(MidiEvent, EncodesEventsAndRoundTrips) {
    EventRecord on;
    on.type = qva::kEventNoteOn, on.data = 60, on.channel = 2, on.value = 0.5f;
    uint8_t b[3];
    ASSERT_EQ(qva::eventToMidi(on, b), 3u);
    EXPECT_EQ(b[0], 0x92);
    EXPECT_EQ(b[1], 60);
    EXPECT_EQ(b[2], 64);

    EventRecord bend;
    bend.type = qva::kEventPitchBend;
    bend.value = 1.0f;
    ASSERT_EQ(qva::eventToMidi(bend, b), 3u);
    EXPECT_EQ(b[1], 0x7F);
    EXPECT_EQ(b[2], 0x7F);
    bend.value = -1.0f;
    qva::eventToMidi(bend, b);
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x00);
    bend.value = NAN; // garbage values still give a valid message
    qva::eventToMidi(bend, b);
    EXPECT_EQ(b[2], 0x40);

    EventRecord bad;
    bad.type = 7;
    EXPECT_EQ(qva::eventToMidi(bad, b), 0u);
    EventRecord huge;
    huge.type = qva::kEventControlChange, huge.data = 200, huge.value = 1e9f;
    qva::eventToMidi(huge, b);
    EXPECT_EQ(b[1], 200 & 0x7F);
    EXPECT_EQ(b[2], 127);

    // Every message kind survives parse -> encode -> parse.
    const std::vector<std::vector<uint8_t>> messages = {
        {0x91, 64, 33}, {0x85, 64, 0},      {0xB0, 74, 127},    {0xA4, 60, 12},    {0xC9, 99},
        {0xD1, 55},     {0xE7, 0x7F, 0x7F}, {0xE7, 0x00, 0x00}, {0xE7, 0x21, 0x40}};
    for (const auto& m : messages) {
        EventRecord e, again;
        ASSERT_TRUE(qva::parseMidiMessage(m.data(), uint32_t(m.size()), e));
        uint8_t out[3];
        const uint32_t n = qva::eventToMidi(e, out);
        ASSERT_EQ(n, m.size());
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), m) << int(m[0]);
        ASSERT_TRUE(qva::parseMidiMessage(out, n, again));
        EXPECT_EQ(again.value, e.value);
    }
}

} // namespace
