/*
 * Drives PluginRuntime from the editor's and the host's side without running audio blocks. Edits
 * made with setParameter change the value and queue records, which drain reads back as the host
 * would; values from the host take the opposite way and may be held off after a gesture. The
 * fixture installs a fake clock before it initialises the runtime, so time moves only when a test
 * advances gNow. Programs, controller assignment, the menu mailboxes and the selector table are
 * checked through the same runtime calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"

namespace {

using namespace testing_runtime;
using qva::HostEditRecord;
using qva::PluginRuntime;

// Fake time in nanoseconds; SetUp puts it back to 1000 ms so that no test inherits another's
// clock.
int64_t gNow = 0;
int64_t fakeClock() {
    return gNow;
}
constexpr int64_t kMs = 1'000'000;

class EditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetRecorder();
        gNow = 1000 * kMs;
        rt.setClock(fakeClock);
        ASSERT_TRUE(rt.initialize(instrumentWithTestProcessor()));
    }

    // Takes what one readHostEdits call returns and cuts the vector to that count. Records that
    // overflowed the ring are not part of it until flushUiEvents has moved them in.
    std::vector<HostEditRecord> drain() {
        std::vector<HostEditRecord> out(4096);
        out.resize(rt.readHostEdits(out.data(), static_cast<uint32_t>(out.size())));
        return out;
    }

    PluginRuntime rt;
};

TEST_F(EditsTest, GestureQueuesBeginPerformEnd) {
    const uint32_t volume = ostrel::kVolume;
    rt.beginParameterEdit(volume);
    EXPECT_EQ(rt.openGestures(), 1);
    // The touch state is 1 while the gesture is open and 2 after its end, when host echoes are
    // still held off.
    EXPECT_EQ(rt.touchState(volume), 1);
    rt.setParameter(volume, 0.3f);
    rt.endParameterEdit(volume);
    EXPECT_EQ(rt.openGestures(), 0);
    EXPECT_EQ(rt.touchState(volume), 2);
    // Only the value change counts here; the begin and end records do not.
    EXPECT_EQ(rt.valueEditCount(), 1u);
    const auto records = drain();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, qva::kHostEditBegin);
    // The begin record carries the value from before the edit.
    EXPECT_EQ(records[0].value, 1.0f);
    EXPECT_EQ(records[1].kind, qva::kHostEditPerform);
    EXPECT_EQ(records[1].value, 0.3f);
    EXPECT_EQ(records[2].kind, qva::kHostEditEnd);
    EXPECT_EQ(records[2].index, volume);
    EXPECT_EQ(rt.parameters().normalized(volume), 0.3f);
    rt.endParameterEdit(volume); // an extra end never drives the count negative
    EXPECT_EQ(rt.openGestures(), 0);
}

TEST_F(EditsTest, HostEchoesAreSuppressedForThreeHundredMilliseconds) {
    const uint32_t p = ostrel::kFilterRange;
    rt.beginParameterEdit(p);
    // While the gesture is open, host values are ignored.
    EXPECT_FALSE(rt.setParameterFromHost(p, 0.9f));
    EXPECT_EQ(rt.parameters().plain(p), 0.0f);
    for (float v : {0.2f, 0.4f, 0.6f}) rt.setParameter(p, v);
    rt.endParameterEdit(p);

    gNow += 100 * kMs;
    // At 100 ms the hold still runs and 0.4 was sent during the gesture, so it is ignored and 0.6
    // stays.
    rt.setParameterFromHost(p, 0.4f); // an older value of the gesture: an echo
    EXPECT_EQ(rt.parameters().plain(p), 0.6f);
    EXPECT_EQ(rt.touchState(p), 2);
    rt.setParameterFromHost(p, 0.6f); // the last value sent: taken, the hold ends
    EXPECT_EQ(rt.parameters().plain(p), 0.6f);
    EXPECT_EQ(rt.touchState(p), 0);

    // After the hold, an earlier value is a real host change.
    rt.beginParameterEdit(p);
    for (float v : {0.2f, 0.4f, 0.6f}) rt.setParameter(p, v);
    rt.endParameterEdit(p);
    // One millisecond past the 300 ms hold, the same 0.4 is accepted.
    gNow += 301 * kMs;
    rt.setParameterFromHost(p, 0.4f);
    EXPECT_EQ(rt.parameters().plain(p), 0.4f);
    EXPECT_EQ(rt.touchState(p), 0);

    // A value never sent is taken at once.
    rt.beginParameterEdit(p);
    rt.setParameter(p, 0.7f);
    rt.endParameterEdit(p);
    // The clock has not moved since the gesture ended, so 0.1 gets through because it matches no
    // sent value, not because the hold ran out.
    rt.setParameterFromHost(p, 0.1f);
    EXPECT_EQ(rt.parameters().plain(p), 0.1f);
}

TEST_F(EditsTest, FullRingOverflowsAndCoalescesPerforms) {
    const uint32_t p = ostrel::kVolume;
    // Setting the same value again still queues a record, which is how this loop fills the ring
    // exactly.
    for (uint32_t i = 0; i < PluginRuntime::kHostRingSize; ++i) rt.setParameter(p, 0.5f);
    rt.beginParameterEdit(ostrel::kTune);
    // With the ring full, these 100 performs for one parameter share a single waiting record that
    // keeps the newest value, 99 / 100 = 0.99. The begin before it and the end after it keep their
    // places.
    for (int i = 0; i < 100; ++i) rt.setParameter(p, i / 100.0f);
    rt.endParameterEdit(ostrel::kTune);
    // begin, one coalesced perform, end
    EXPECT_EQ(rt.queuedHostEdits(), PluginRuntime::kHostRingSize + 3);

    auto first = drain();
    EXPECT_EQ(first.size(), PluginRuntime::kHostRingSize);
    // The first drain made room; the flush moves the three waiting records into the ring.
    rt.flushUiEvents();
    const auto rest = drain();
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].kind, qva::kHostEditBegin);
    EXPECT_EQ(rest[1].kind, qva::kHostEditPerform);
    EXPECT_EQ(rest[1].value, 0.99f);
    EXPECT_EQ(rest[2].kind, qva::kHostEditEnd);
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
}

TEST_F(EditsTest, WithoutAHostReaderRecordsDoNotPileUp) {
    rt.setParameter(ostrel::kVolume, 0.5f);
    // Switching the reader off also discards the record that is already queued.
    rt.setHostEditReader(false);
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
    for (int i = 0; i < 5000; ++i) {
        rt.beginParameterEdit(ostrel::kVolume);
        rt.setParameter(ostrel::kVolume, (i % 100) / 100.0f);
        rt.endParameterEdit(ostrel::kVolume);
    }
    rt.flushUiEvents();
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
    // The edits themselves still apply: the last pass has i = 4999, and 4999 % 100 gives 0.99.
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.99f);
}

TEST_F(EditsTest, ProgramsApply) {
    // Clears the count so that only the load made by selectProgram is seen.
    recorder().stateLoads = 0;
    EXPECT_TRUE(rt.selectProgram(1));
    EXPECT_EQ(rt.currentProgram(), 1);
    EXPECT_EQ(rt.parameters().plain(ostrel::kReg1), 3.0f);
    EXPECT_FLOAT_EQ(rt.parameters().plain(ostrel::kFilterRange), 0.9f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kDecaySwitch), 0.0f);
    EXPECT_EQ(recorder().stateLoads, 1);
    EXPECT_EQ(rt.programStateCount(), 1u);
    // Selecting notifies the host: one perform per parameter.
    EXPECT_EQ(drain().size(), 43u);

    const uint32_t before = rt.programStateCount();
    // A refused index must leave the current program, the state count and the values as they were.
    EXPECT_FALSE(rt.selectProgram(16));
    EXPECT_FALSE(rt.applyProgram(16, false));
    EXPECT_FALSE(rt.selectProgram(-1));
    EXPECT_EQ(rt.currentProgram(), 1);
    EXPECT_EQ(rt.programStateCount(), before);
    EXPECT_EQ(rt.parameters().plain(ostrel::kReg1), 3.0f);

    EXPECT_TRUE(rt.applyProgram(0, false)); // without notification
    EXPECT_EQ(rt.parameters().plain(ostrel::kDecaySwitch), 1.0f);
    // The drain after selectProgram emptied the queue, so any record found here would come from
    // applyProgram.
    EXPECT_TRUE(drain().empty());
}

TEST_F(EditsTest, MidiLearnMovesAControllerBetweenParameters) {
    rt.assignController(ostrel::kTune, 7);
    EXPECT_EQ(rt.controllerOf(ostrel::kTune), 7);
    rt.armMidiLearn(ostrel::kVolume);
    // While learning is armed, the first controller change only makes the assignment: it takes 7
    // away from kTune, disarms learning, and its 0.2 is not applied.
    rt.handleControllerChange(7, 0.2f);
    EXPECT_EQ(rt.midiLearnTarget(), -1);
    EXPECT_EQ(rt.controllerOf(ostrel::kVolume), 7);
    EXPECT_EQ(rt.controllerOf(ostrel::kTune), -1);
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f); // learning does not move it

    rt.handleControllerChange(7, 0.25f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.25f);
    rt.handleControllerChange(8, 0.5f); // unassigned
    rt.handleControllerChange(300, 0.5f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.25f);

    // Learning a second controller releases the first one.
    rt.armMidiLearn(ostrel::kVolume);
    // The 0.0 that teaches controller 9 is not applied either, so the volume is still 0.25 below.
    rt.handleControllerChange(9, 0.0f);
    EXPECT_EQ(rt.controllerOf(ostrel::kVolume), 9);
    rt.handleControllerChange(7, 1.0f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.25f);

    // Stepped rows map through the normalised axis.
    rt.assignController(ostrel::kReg1, 20);
    rt.handleControllerChange(20, 1.0f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kReg1), 4.0f);
}

TEST_F(EditsTest, AssignControllerTreatsOutOfRangeAsNone) {
    // Some of these would look valid if narrowed before the range check: the low 16 bits of 1 <<
    // 20 are all zero, which would read as controller 0.
    for (int32_t bad : {-1, -5, -32768, 128, 255, 1 << 20}) {
        // Each pass assigns 11 first, so that the bad number has an assignment to remove.
        rt.assignController(ostrel::kVolume, 11);
        rt.assignController(ostrel::kVolume, bad);
        EXPECT_EQ(rt.controllerOf(ostrel::kVolume), -1) << bad;
        rt.handleControllerChange(11, 0.0f); // 11 no longer drives it
        EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f) << bad;
    }
    rt.assignController(99, 3); // not a parameter
    EXPECT_EQ(rt.controllerOf(99), -1);
    EXPECT_EQ(rt.controllerOf(ostrel::kVolume), -1);
}

TEST_F(EditsTest, MailboxesHandOverOnce) {
    qva::ContextMenuRequest request, out;
    std::memset(request.bytes, 0x5A, sizeof request.bytes);
    EXPECT_FALSE(rt.takeMenuRequestForHost(out));
    rt.publishContextMenuRequest(request);
    ASSERT_TRUE(rt.takeMenuRequestForHost(out));
    // A byte far into the request is compared, so a copy of only its front would be noticed.
    EXPECT_EQ(out.bytes[2319], 0x5A);
    EXPECT_FALSE(rt.takeMenuRequestForHost(out));
    // The two directions have separate mailboxes: this one is emptied by fetchContextMenuRequest,
    // the one above by takeMenuRequestForHost.
    rt.publishMenuRequestForEditor(request);
    EXPECT_TRUE(rt.fetchContextMenuRequest(out));
    EXPECT_FALSE(rt.fetchContextMenuRequest(out));
    int32_t index = 0, code = 0;
    EXPECT_FALSE(rt.takeMenuCommand(index, code));
    rt.postMenuCommand(4, 2);
    ASSERT_TRUE(rt.takeMenuCommand(index, code));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(rt.takeMenuCommand(index, code));
}

TEST(SelectorTable, MovesItsTargetsWhenTheSelectorStepChanges) {
    resetRecorder();
    static const uint32_t targets[2] = {ostrel::kVolume, ostrel::kTune};
    // One pair per selector step, one column per target: step 3 uses the fourth pair, 0.4 for
    // both.
    static const float values[5 * 2] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f};
    static const qva::SelectorTable table = {ostrel::kReg1, ostrel::kVibrato1, 2, targets, values};
    testDescriptor().selector = &table;
    PluginRuntime rt;
    ASSERT_TRUE(rt.initialize(testEntryPoints()));
    // The result is true when the selector moved its targets, and false for an unchanged step or
    // while the lock parameter is on.
    EXPECT_TRUE(rt.setParameter(ostrel::kReg1, 3.0f));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.4f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kTune), 0.4f);
    EXPECT_FALSE(rt.setParameter(ostrel::kReg1, 3.0f)); // same step
    rt.setParameter(ostrel::kVibrato1, 1.0f);           // locked
    EXPECT_FALSE(rt.setParameter(ostrel::kReg1, 0.0f));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.4f);
    rt.setParameter(ostrel::kVibrato1, 0.0f);
    // With the lock off, a value from the host moves the targets as well; step 1 gives 0.2.
    EXPECT_TRUE(rt.setParameterFromHost(ostrel::kReg1, 1.0f));
    EXPECT_EQ(rt.parameters().plain(ostrel::kTune), 0.2f);
}

} // namespace
