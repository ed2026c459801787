// The device lists of the pickers and the settings window, the pickers'
// value of a side, and the gate the pickers' jobs pass.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "standalone/device_pickers.h"
#include "standalone/job_gate.h"
#include "standalone/tests/scripted_audio_driver.h"

namespace ostrel::test {
namespace {

// Checks how devices become picker rows, how a row's value is stored in the stream parameters, and
// how a choice is kept from a host that is shutting down. The list tests reduce a filled item
// source to plain rows and compare them with a table of cases. The same values recur throughout:
// -2 follows the system default, 0 is no device, and others are device ids read as signed numbers.
// The gate tests use real threads and flags to fix the order of events.
struct Row {
    std::string text;
    int32_t value;
    bool separator = false;
    bool operator==(const Row& o) const {
        return text == o.text && value == o.value && separator == o.separator;
    }
};

// GoogleTest finds this function by the argument's type and uses it to print rows when a
// comparison fails.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{\"" << r.text << "\", " << r.value << (r.separator ? ", separator}" : "}");
}

// Flattens the top level of the list. A separator gets the value 0 whatever its data is, so the
// expected rows can be written without caring about it.
std::vector<Row> rowsOf(qv::StringItemSource& items) {
    std::vector<Row> rows;
    const qv::ItemIndex root = items.rootIndex();
    for (int32_t i = 0; i < items.childCount(root); ++i) {
        const qv::ItemIndex item = items.childAt(i, root);
        const bool separator = (items.getItemFlags(item) & qv::kItemSeparator) != 0;
        const jx::Variant v = items.getItemData(item);
        rows.push_back(
            {std::string(items.getItemString(item, 0).sv()), separator ? 0 : v.getInt(), separator});
    }
    return rows;
}

// A loopback device has input channels only, so it can appear only among the inputs.
qva::AudioDeviceInfo loopback(uint32_t id, const char* name) {
    qva::AudioDeviceInfo d = device(id, name, 0, 2);
    d.isLoopback = true;
    return d;
}

struct ListCase {
    const char* name;
    std::vector<qva::AudioDeviceInfo> devices;
    bool output;
    std::vector<Row> rows;
};

// The table fixes the order of the rows and the choice of the default. When several devices are
// marked as default, the first one names the output entry but the last one names the input entry.
// Outputs never get a "None" row, while inputs start with it even without devices. The loopback id
// 0xFFFFFFFF appears as -1, the same bits read as a signed number.
std::vector<ListCase> listCases() {
    qva::AudioDeviceInfo speakers = device(1, "Speakers", 2, 0);
    qva::AudioDeviceInfo headset = device(2, "Headset", 2, 1);
    qva::AudioDeviceInfo mic = device(3, "Microphone", 0, 2);
    // A marked copy, so that the plain headset remains available for the cases without a default.
    // It has channels on both sides and therefore appears in both lists.
    qva::AudioDeviceInfo defaultHeadset = headset;
    defaultHeadset.isDefaultOutput = defaultHeadset.isDefaultInput = true;
    qva::AudioDeviceInfo defaultMic = mic;
    defaultMic.isDefaultInput = true;
    qva::AudioDeviceInfo defaultSpeakers = speakers;
    defaultSpeakers.isDefaultOutput = true;
    return {
        {"OutputsWithTheDefaultFirst",
         {speakers, defaultHeadset, mic},
         true,
         {{"System Default (Headset)", -2}, {"Speakers", 1}, {"Headset", 2}}},
        {"TheFirstDefaultOutputNamesTheEntry",
         {defaultSpeakers, defaultHeadset},
         true,
         {{"System Default (Speakers)", -2}, {"Speakers", 1}, {"Headset", 2}}},
        {"NoDefaultOutputNoSystemDefaultEntry",
         {speakers, headset, mic},
         true,
         {{"Speakers", 1}, {"Headset", 2}}},
        {"NoDevicesNoOutputEntries", {}, true, {}},
        {"InputsStartWithNoneAndTheLastDefault",
         {defaultHeadset, speakers, defaultMic},
         false,
         {{"None", 0}, {"System Default (Microphone)", -2}, {"Headset", 2}, {"Microphone", 3}}},
        {"OnlyLoopbackInputsFollowASeparator",
         {speakers, loopback(0xFFFFFFFFu, "System Audio (Loopback)"), loopback(7, "Monitor of Speakers")},
         false,
         {{"None", 0}, {"-", 0, true}, {"System Audio (Loopback)", -1}, {"Monitor of Speakers", 7}}},
        {"LoopbackInputsComeAfterTheDevices",
         {loopback(7, "Monitor of Speakers"), mic},
         false,
         {{"None", 0}, {"Microphone", 3}, {"-", 0, true}, {"Monitor of Speakers", 7}}},
        {"NoDevicesOnlyNone", {}, false, {{"None", 0}}},
    };
}

class DeviceLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceLists, ListTheHostsDevicesForOneSide) {
    const ListCase& c = GetParam();
    qva::AudioHost host;
    host.initialize(qva::kOpenDefaultOutput | qva::kOpenListLoopback,
                    std::make_unique<ScriptedAudioDriver>(c.devices));
    qv::StringItemSource items;
    // A leftover row shows that filling replaces the old content. Otherwise it would stay in
    // front, even in the case that expects no rows at all.
    items.addString(jx::ImmutableString("left from before"));
    if (c.output)
        fillOutputDeviceList(host, items);
    else
        fillInputDeviceList(host, items);
    EXPECT_EQ(rowsOf(items), c.rows);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Standalone, DeviceLists, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceChoice, AValueSetsTheSideAndItsFollowFlagAndReadsBack) {
    struct Case {
        bool output;
        int32_t value;
        uint32_t device;
        uint8_t follows;
    };
    // Both -2 and an input value of 0 store device 0; only the follow flag tells them apart. The
    // value -1 is stored as 0xFFFFFFFF and must read back as -1.
    const Case cases[] = {
        {true, -2, 0, 1}, {true, 5, 5, 0}, {false, -2, 0, 1}, {false, 0, 0, 0}, {false, -1, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        qva::AudioStreamParameters p;
        // Both sides start from values that no case expects, so a field that is not written, or
        // one written on the wrong side, shows up.
        p.inputDevice = 9, p.outputDevice = 9;
        p.inputChannels = 2, p.outputChannels = 2;
        // The flags start opposite to the expected result, so a call that leaves the flag alone
        // fails.
        p.inputFollowsDefault = p.outputFollowsDefault = uint8_t(c.follows ? 0 : 1);
        p.setDeviceChoice(c.output, c.value);
        EXPECT_EQ(c.output ? p.outputDevice : p.inputDevice, c.device) << c.value;
        EXPECT_EQ(c.output ? p.outputFollowsDefault : p.inputFollowsDefault, c.follows) << c.value;
        // A new choice also resets the side's channel count from 2 to 0, since the old count
        // belonged to the previous device.
        EXPECT_EQ(c.output ? p.outputChannels : p.inputChannels, 0u) << c.value;
        EXPECT_EQ(p.deviceChoice(c.output), c.value);
        // The other side is left alone.
        EXPECT_EQ(c.output ? p.inputDevice : p.outputDevice, 9u);
        EXPECT_EQ(c.output ? p.inputChannels : p.outputChannels, 2u);
    }
}

TEST(JobGate, ClosingWaitsForTheJobInsideAndTurnsLaterJobsAway) {
    JobGate gate;
    std::atomic<bool> inside{false}, leave{false}, closed{false};
    std::thread job([&] {
        // The pass keeps the job counted as inside until the lambda returns and destroys it.
        JobGate::Pass pass(gate);
        ASSERT_TRUE(pass);
        inside = true;
        while (!leave) std::this_thread::yield();
    });
    while (!inside) std::this_thread::yield();
    std::thread owner([&] {
        // This call blocks while the job is inside, so it needs its own thread. The gate already
        // reports itself closed during the wait, which is how the test knows that the owner has
        // got this far.
        gate.closeAndWait();
        closed = true;
    });
    while (!gate.closed()) std::this_thread::yield();
    // The owner cannot have passed while the job is inside.
    EXPECT_FALSE(closed);
    EXPECT_EQ(gate.inside(), 1u);
    {
        // A refused pass is not counted: the number inside stays at 1 both while it exists and
        // after it is gone.
        JobGate::Pass late(gate);
        EXPECT_FALSE(late);
    }
    EXPECT_EQ(gate.inside(), 1u);
    // Lets the job return, which destroys its pass and in turn ends the owner's wait.
    leave = true;
    job.join();
    owner.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(gate.inside(), 0u);
}

TEST(JobGate, AChoiceAppliedThroughAClosedGateOrWithoutItsPickerChangesNothing) {
    auto owned = std::make_unique<ScriptedAudioDriver>(
        std::vector<qva::AudioDeviceInfo>{device(1, "Speakers", 2, 0), device(2, "Headset", 2, 0)});
    // The host takes ownership of the driver below, so the plain pointer is taken first; it stays
    // valid as long as the host keeps the driver.
    ScriptedAudioDriver* driver = owned.get();
    qva::AudioHost host;
    host.initialize(qva::kOpenDefaultOutput, std::move(owned));
    // Stands for a living picker: a choice is applied only while its token still exists.
    auto token = std::make_shared<int>(0);
    JobGate gate;
    ASSERT_TRUE(applyDeviceChoice(host, gate, token, true, 2));
    EXPECT_EQ(host.streamParameters().outputDevice, 2u);
    // Counted after the one choice that is meant to succeed, so any later opening comes from a
    // choice that should have been refused.
    const int opens = driver->opens;

    std::weak_ptr<int> gone = std::make_shared<int>(0); // its picker is destroyed
    // Tried while the gate is still open, so the missing picker is the only reason for the
    // refusal. The call after closing uses the living token, which leaves the gate as the only
    // reason there.
    EXPECT_FALSE(applyDeviceChoice(host, gate, gone, true, 1));
    gate.closeAndWait();
    EXPECT_FALSE(applyDeviceChoice(host, gate, token, true, 1));
    EXPECT_EQ(host.streamParameters().outputDevice, 2u);
    EXPECT_EQ(driver->opens, opens);
}

} // namespace
} // namespace ostrel::test
