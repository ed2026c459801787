#pragma once
// A MIDI driver for tests and benchmarks: it hands over the manager's input
// ring, into which the caller plays messages as a sequencer would.
#include "audio/drivers/midi_driver.h"

namespace ostrel::test {

class RingDriver : public qva::MidiDriver {
public:
    explicit RingDriver(qva::MidiRing** ring) : ring_(ring) {}
    bool openInput(const char*, qva::MidiManager& owner) override {
        *ring_ = owner.inputRing();
        return true;
    }
    bool openOutput(const char*) override { return false; }
    void send(const uint8_t*, uint32_t) override {}
    void close() override { *ring_ = nullptr; }

private:
    qva::MidiRing** ring_;
};

} // namespace ostrel::test
