#pragma once
// The keys node: turns note events into the one voice's note and gate
// (highest-note priority, legato, gate delay) at the internal rate.

#include <cstdint>

namespace qva {
struct EventRecord;
}

namespace ostrel {

// Single-voice key assigner: highest-note priority, legato between held
// keys, and a gate that stays closed for at least the gate delay after the
// last key was released.
class KeysNode {
public:
    static constexpr int kMaxHeld = 32;
    static constexpr double kGateHigh = 3.5;

    void reset();
    // Held keys are dropped (Power off); the gate closes on the next sample.
    void releaseAll();

    // Processes internal-rate samples start .. start + count - 1 of a block of
    // blockLength base-rate frames at the given oversampling factor.
    void process(const qva::EventRecord* events, uint32_t eventCount, uint32_t blockLength, uint32_t factor,
                 uint32_t start, uint32_t count, double* gateOut, int32_t* noteOut);

    // Set by the processor for its internal rate; a new one leaves the
    // counter where it is.
    uint32_t gateDelay = 144;

    int heldCount() const { return heldCount_; }
    int32_t currentNote() const { return currentNote_; }
    bool gateOpen() const { return gate_; }
    bool retrigger() const { return retrigger_; }
    uint32_t counter() const { return counter_; }

private:
    void removeNote(uint8_t note);
    void apply(const qva::EventRecord& e);
    int32_t highestHeld() const;

    uint8_t held_[kMaxHeld] = {};
    int32_t heldCount_ = 0;
    int32_t currentNote_ = 60;
    bool gate_ = false;
    bool retrigger_ = false;
    uint32_t counter_ = 144;
};

} // namespace ostrel
