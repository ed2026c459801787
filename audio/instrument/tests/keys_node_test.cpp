#include "audio/instrument/keys_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/processor.h"

namespace ostrel {
namespace {

struct KeysRun {
    KeysNode keys;
    std::vector<double> gate;
    std::vector<int32_t> note;

    explicit KeysRun(uint32_t delay = 10) {
        keys.gateDelay = delay;
        keys.reset();
    }
    // One block of n frames at a factor with the given events.
    void block(uint32_t n, std::vector<qva::EventRecord> events, uint32_t factor = 1) {
        gate.assign(n * factor, -1.0);
        note.assign(n * factor, -1);
        keys.process(events.data(), static_cast<uint32_t>(events.size()), n, factor, 0, n * factor,
                     gate.data(), note.data());
    }
};

qva::EventRecord on(uint32_t at, uint8_t n, float v = 0.8f) {
    return {at, qva::kEventNoteOn, n, 0, 0, v};
}
qva::EventRecord off(uint32_t at, uint8_t n) {
    return {at, qva::kEventNoteOff, n, 0, 0, 0.0f};
}

TEST(KeysNode, LegatoWithHighestNotePriority) {
    KeysRun r;
    r.block(100, {on(0, 60), on(30, 64), on(40, 55), off(50, 64), off(70, 60), off(80, 55)});
    EXPECT_EQ(r.gate[0], 3.5); // counter starts at the delay: opens on the key's sample
    EXPECT_EQ(r.note[29], 60);
    EXPECT_EQ(r.note[30], 64);
    EXPECT_EQ(r.note[45], 64); // a lower key does not take over
    EXPECT_EQ(r.note[50], 60); // releasing the top key returns to the highest held one
    for (int j = 0; j < 80; ++j) ASSERT_EQ(r.gate[j], 3.5) << j;
    EXPECT_EQ(r.note[75], 55); // the only key still held
    EXPECT_EQ(r.gate[80], 0.0);
    EXPECT_EQ(r.note[99], 55); // the last note is kept after release
}

TEST(KeysNode, GateStaysClosedForTheDelayAfterRelease) {
    KeysRun r(10);
    r.block(60, {on(0, 60), off(20, 60), on(24, 62)});
    EXPECT_EQ(r.gate[19], 3.5);
    for (int j = 20; j < 30; ++j) EXPECT_EQ(r.gate[j], 0.0) << j;
    EXPECT_EQ(r.gate[30], 3.5);
    EXPECT_EQ(r.note[24], 62);
}

// A new gate delay (a new oversampling factor) leaves the counter where it
// is: a counter at rest on the old delay counts on to the new one.
TEST(KeysNode, ANewGateDelayLeavesTheCounter) {
    KeysRun rested(10);
    rested.keys.gateDelay = 40;
    rested.block(40, {on(0, 60)});
    for (int j = 0; j < 30; ++j) ASSERT_EQ(rested.gate[j], 0.0) << j;
    EXPECT_EQ(rested.gate[30], 3.5);

    KeysRun shorter(10);
    shorter.block(4, {on(0, 60), off(1, 60)}); // closed at 1, counted to 3 by the end
    shorter.keys.gateDelay = 6;
    shorter.block(10, {on(0, 64)});
    EXPECT_EQ(shorter.gate[2], 0.0);
    EXPECT_EQ(shorter.gate[3], 3.5);
}

TEST(KeysNode, RepressingTheOnlyKeyRetriggers) {
    KeysRun r(10);
    r.block(40, {on(0, 60), on(15, 60)});
    EXPECT_EQ(r.gate[14], 3.5);
    for (int j = 15; j < 25; ++j) EXPECT_EQ(r.gate[j], 0.0) << j;
    EXPECT_EQ(r.gate[25], 3.5);
    // A new key on the same sample as the last release also retriggers.
    KeysRun s(10);
    s.block(40, {on(0, 60), off(15, 60), on(15, 67)});
    EXPECT_EQ(s.gate[15], 0.0);
    EXPECT_EQ(s.gate[25], 3.5);
    EXPECT_EQ(s.note[15], 67);
}

TEST(KeysNode, VelocityZeroIsNoteOffAndOtherEventsAreIgnored) {
    KeysRun r;
    r.block(30, {on(0, 60), {5, qva::kEventControlChange, 60, 0, 0, 1.0f}, on(10, 60, 0.0f)});
    EXPECT_EQ(r.gate[9], 3.5);
    EXPECT_EQ(r.gate[10], 0.0);
    EXPECT_EQ(r.keys.heldCount(), 0);
}

TEST(KeysNode, EventPositionsAndFactor) {
    struct Case {
        uint32_t offset, factor, blockLength, opensAt;
    };
    for (const Case c : {Case{7, 1, 20, 7}, Case{7, 4, 20, 28}, Case{25, 1, 20, 19}, Case{20, 2, 20, 38}}) {
        KeysRun r(0);
        r.block(c.blockLength, {on(c.offset, 60)}, c.factor);
        EXPECT_EQ(r.gate[c.opensAt - 1], 0.0) << c.offset << " x" << c.factor;
        EXPECT_EQ(r.gate[c.opensAt], 3.5) << c.offset << " x" << c.factor;
    }
}

TEST(KeysNode, ThirtyThirdKeyIsIgnoredAndPowerOffDropsKeys) {
    KeysRun r;
    std::vector<qva::EventRecord> ev;
    for (uint8_t n = 20; n < 53; ++n) ev.push_back(on(0, n));
    r.block(4, ev);
    EXPECT_EQ(r.keys.heldCount(), 32);
    EXPECT_EQ(r.keys.currentNote(), 51);
    r.keys.releaseAll();
    r.block(4, {});
    EXPECT_EQ(r.keys.heldCount(), 0);
    EXPECT_EQ(r.gate[0], 0.0);
    EXPECT_EQ(r.keys.currentNote(), 51);
}

TEST(KeysNode, ProcessingInPiecesMatchesOneRun) {
    const std::vector<qva::EventRecord> ev = {on(3, 60), on(9, 72), off(12, 72), off(17, 60), on(19, 48)};
    KeysRun whole(4);
    whole.block(24, ev);
    KeysNode pieces;
    pieces.gateDelay = 4;
    pieces.reset();
    std::vector<double> gate(24);
    std::vector<int32_t> note(24);
    for (uint32_t j = 0; j < 24; ++j)
        pieces.process(ev.data(), static_cast<uint32_t>(ev.size()), 24, 1, j, 1, gate.data(), note.data());
    EXPECT_EQ(gate, whole.gate);
    EXPECT_EQ(note, whole.note);
}

} // namespace
} // namespace ostrel
