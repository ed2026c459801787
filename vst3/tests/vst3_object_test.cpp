// The object's identity, life cycle, buses, arrangements and setup.

#include <gtest/gtest.h>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "vst3/abi/gui.h"
#include "vst3/speakers.h"

namespace {

using namespace mini_host;
using testing_runtime::testDescriptor;

// The recorder and the test descriptor are process-wide, and tests edit them in place. Resetting
// before a test drops what an earlier one left, and resetting after it keeps edits from reaching
// the next suite. An Instance is local to the test body, so it is already gone when TearDown runs.
class Vst3Object : public ::testing::Test {
protected:
    void SetUp() override { testing_runtime::resetRecorder(); }
    void TearDown() override { testing_runtime::resetRecorder(); }
};

// Component and controller are two interfaces of one object, so the count moves once per object,
// whichever interface asks and however often. A terminate with no initialize before it must leave
// the count alone. b is never terminated by the test, so its share has to come back when the
// Instance goes out of scope.
TEST_F(Vst3Object, InitializeAndTerminateCountOnceThroughEitherInterface) {
    // The count covers the whole process, so the checks compare with its value on entry and not
    // with zero.
    const int32_t before = qva::initializedPluginInstances();
    {
        Instance a;
        EXPECT_EQ(a.component()->terminate(), kResultOk); // without initialize
        EXPECT_EQ(a.component()->initialize(nullptr), kResultOk);
        EXPECT_EQ(a.controller()->initialize(nullptr), kResultOk);
        EXPECT_EQ(qva::initializedPluginInstances(), before + 1);
        Instance b;
        ASSERT_EQ(b.component()->initialize(nullptr), kResultOk);
        EXPECT_EQ(qva::initializedPluginInstances(), before + 2);
        EXPECT_EQ(a.component()->terminate(), kResultOk);
        EXPECT_EQ(a.controller()->terminate(), kResultOk);
        EXPECT_EQ(qva::initializedPluginInstances(), before + 1);
    }
    EXPECT_EQ(qva::initializedPluginInstances(), before);
}

TEST_F(Vst3Object, QueryInterfaceAnswersTheMatchingTable) {
    Instance i;
    struct Case {
        const Uid* id;
        bool offered;
    } cases[] = {
        {&kFUnknownIid, true},
        {&kIPluginBaseIid, true},
        {&kIComponentIid, true},
        {&kIAudioProcessorIid, true},
        {&kIProcessContextRequirementsIid, true},
        {&kIEditControllerIid, true},
        {&kIMidiMappingIid, true},
        {&kIUnitInfoIid, true},
        {&kINoteExpressionControllerIid, false},
        {&kIConnectionPointIid, false},
        {&kIEditController2Iid, false},
        {&kIAudioPresentationLatencyIid, false},
    };
    for (const Case& c : cases) {
        // The start value is neither null nor a usable pointer, so a refused query passes only if
        // it writes null itself.
        void* obj = reinterpret_cast<void*>(1);
        const tresult r = i.plugin().queryInterface(iid(*c.id), &obj);
        if (c.offered) {
            EXPECT_EQ(r, kResultOk);
            ASSERT_NE(obj, nullptr);
            // Every table answers the same object.
            void* again = nullptr;
            EXPECT_EQ(static_cast<FUnknown*>(obj)->queryInterface(iid(kIComponentIid), &again), kResultOk);
            EXPECT_EQ(again, static_cast<IComponent*>(&i.plugin()));
            // Both successful queries took a reference. Without these two releases the count could
            // not reach zero and the object would outlive its Instance.
            static_cast<FUnknown*>(again)->release();
            static_cast<FUnknown*>(obj)->release();
        } else {
            EXPECT_EQ(r, kNoInterface);
            EXPECT_EQ(obj, nullptr);
        }
    }
    EXPECT_EQ(i.plugin().queryInterface(iid(kIComponentIid), nullptr), kNoInterface);
}

// A new object already holds one reference, which is why the first addRef answers 2. The last
// release destroys the object, so p must not be used after it answers 0.
TEST_F(Vst3Object, ReleaseDestroysAtTheLastReference) {
    auto* p = new qva::Vst3Plugin(ostrel::pluginEntryPoints());
    EXPECT_EQ(p->addRef(), 2u);
    EXPECT_EQ(p->release(), 1u);
    EXPECT_EQ(p->release(), 0u); // ASan reports a leak otherwise
}

TEST_F(Vst3Object, FixedComponentAnswers) {
    Instance i;
    char buffer[16];
    // The pattern shows that the refused call leaves the buffer alone. 0x5A is below 0x80, so the
    // comparison holds whether char is signed or not.
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(i.component()->getControllerClassId(buffer), kResultFalse);
    for (char c : buffer) EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(i.component()->setIoMode(kAdvanced), kResultOk);
    RoutingInfo in{}, out{};
    EXPECT_EQ(i.component()->getRoutingInfo(in, out), kNotImplemented);
    IPlugView* view = i.controller()->createView("editor");
    EXPECT_NE(view, nullptr);
    if (view) view->release();
    EXPECT_EQ(i.controller()->createView("Editor"), nullptr);
    EXPECT_EQ(i.controller()->createView(nullptr), nullptr);
}

TEST_F(Vst3Object, TheInstrumentsBuses) {
    Instance i;
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    IComponent* c = i.component();
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    BusInfo bus;
    ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(utf8(bus.name), "Output");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, BusInfo::kDefaultActive);
    ASSERT_EQ(c->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(utf8(bus.name), "Events");
    EXPECT_EQ(bus.channelCount, 16);
    // Filling the record with 0x11 bytes lets the last check see a write: four such bytes read as
    // the 32-bit channel count 0x11111111. The requests name either a direction with no bus or the
    // index just past the last one.
    std::memset(&bus, 0x11, sizeof bus);
    for (auto [type, dir, index] : {std::tuple{kAudio, kInput, 0}, std::tuple{kEvent, kOutput, 0},
                                    std::tuple{kEvent, kInput, 1}, std::tuple{kAudio, kOutput, 1}})
        EXPECT_EQ(c->getBusInfo(type, dir, index, bus), kInvalidArgument);
    EXPECT_EQ(bus.channelCount, 0x11111111); // nothing written
}

// The descriptor asks for a main pair, an auxiliary pair and two extra buses, which makes 1 + 1 +
// 2 = 4 audio inputs in that order. Index 0 alone is kMain, and the extra buses carry the numbers
// 2 and 3 in their names.
TEST_F(Vst3Object, InputBusesOfATestDescriptor) {
    qva::PluginDescriptor& d = testDescriptor();
    d.mainInputs = 2;
    d.auxInputs = 2;
    d.extraInputBuses = 2;
    {
        Instance i(testing_runtime::testEntryPoints());
        ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
        ASSERT_EQ(i.component()->getBusCount(kAudio, kInput), 4);
        EXPECT_EQ(i.component()->getBusCount(kEvent, kInput), 0);
        const char* names[] = {"Input", "Sidechain", "Audio In 2", "Audio In 3"};
        for (int b = 0; b < 4; ++b) {
            BusInfo bus;
            ASSERT_EQ(i.component()->getBusInfo(kAudio, kInput, b, bus), kResultOk);
            EXPECT_EQ(utf8(bus.name), names[b]);
            EXPECT_EQ(bus.channelCount, 2);
            EXPECT_EQ(bus.busType, b == 0 ? kMain : kAux);
        }
    }
    // Without a main input the auxiliary pair moves up to index 0, and its name changes from
    // "Sidechain" to "Audio In".
    d.mainInputs = 0;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    BusInfo bus;
    ASSERT_EQ(i.component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(utf8(bus.name), "Audio In");
}

// Index 5, the event input and index -1 all name buses this descriptor does not have, yet the host
// gets kResultOk for each and not an error. The index is signed, so it can be out of range on both
// sides.
TEST_F(Vst3Object, ActivateBusRecordsOnlyRealInputs) {
    qva::PluginDescriptor& d = testDescriptor();
    d.extraInputBuses = 1;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    EXPECT_EQ(i.component()->activateBus(kAudio, kInput, 5, 1), kResultOk);
    EXPECT_EQ(i.component()->activateBus(kEvent, kInput, 0, 0), kResultOk);
    EXPECT_EQ(i.component()->activateBus(kAudio, kInput, -1, 1), kResultOk);
}

// A well-formed request the instrument cannot meet answers kResultFalse: a mono output, or an
// input bus it lacks. A malformed one, such as a count of 1 with a null array or a bus index out
// of range, answers kInvalidArgument. After the refusals the stereo arrangement is still in place.
TEST_F(Vst3Object, ArrangementsOfTheInstrument) {
    Instance i;
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    IAudioProcessor* p = i.processor();
    SpeakerArrangement stereo = kStereo, mono = kMono;
    EXPECT_EQ(p->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    EXPECT_EQ(p->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(p->setBusArrangements(nullptr, 0, nullptr, 1), kInvalidArgument);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(p->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, kStereo);
    EXPECT_EQ(p->getBusArrangement(kInput, 0, arr), kInvalidArgument);
    EXPECT_EQ(p->getBusArrangement(kOutput, 1, arr), kInvalidArgument);
}

TEST_F(Vst3Object, A512ConfigurationTakesBothSpeakerOrders) {
    // A configuration packs two layout codes, input in the low byte and output in the high byte:
    // 10 << 8 is 2560, so input 0 and output 10. The array is static because the descriptor keeps
    // a pointer to it until TearDown resets it.
    static const uint16_t configs[] = {uint16_t(10 << 8)}; // no input, 5.1.2 output
    qva::PluginDescriptor& d = testDescriptor();
    d.mainOutputs = 8;
    d.busConfigCount = 1;
    d.busConfigs = configs;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    using namespace vst3::speaker;
    SpeakerArrangement side = kL | kR | kC | kLfe | kLs | kRs | kTsl | kTsr;
    SpeakerArrangement front = kL | kR | kC | kLfe | kLs | kRs | kTfl | kTfr;
    for (SpeakerArrangement a : {front, side}) {
        ASSERT_EQ(i.processor()->setBusArrangements(nullptr, 0, &a, 1), kResultOk);
        SpeakerArrangement back = 0;
        ASSERT_EQ(i.processor()->getBusArrangement(kOutput, 0, back), kResultOk);
        // The host must read back the very arrangement it set, not one fixed form for the layout,
        // because the speaker bits decide which channel is which in its buffers.
        EXPECT_EQ(back, a);
    }
}

// A new arrangement after setupProcessing is prepared at once, on the
// host's main thread: the activation that follows (from the host's audio
// thread) only resets the stream, and blocks see the new channel count.
TEST_F(Vst3Object, ANewArrangementAfterSetupIsPreparedBeforeTheActivation) {
    static const uint16_t configs[] = {uint16_t(3 << 8), uint16_t(2 << 8)}; // stereo, mono output
    qva::PluginDescriptor& d = testDescriptor();
    d.mainOutputs = 2;
    d.busConfigCount = 2;
    d.busConfigs = configs;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_TRUE(i.start(256, 48000.0));
    // The VST 3 standard allows a change of arrangement only while the component is inactive, so
    // the instance is switched off first.
    ASSERT_EQ(i.component()->setActive(0), kResultOk);
    const int prepares = testing_runtime::recorder().prepares;
    SpeakerArrangement mono = kMono;
    ASSERT_EQ(i.processor()->setBusArrangements(nullptr, 0, &mono, 1), kResultOk);
    EXPECT_EQ(testing_runtime::recorder().prepares, prepares + 1);
    EXPECT_EQ(i.runtime().streamSetup().mainOutputs, 1u);
    ASSERT_EQ(i.component()->setActive(1), kResultOk);
    EXPECT_EQ(testing_runtime::recorder().prepares, prepares + 1);
}

TEST(Vst3Speakers, ChannelMapsFollowTheHostsAscendingBits) {
    uint8_t map[16];
    // In the VST 3 bit order Ls and Rs come before Sl and Sr, while this layout has the side pair
    // first, so indices 3 and 4 trade places with 5 and 6. The map is its own inverse: it reads
    // the same from runtime to host as back.
    qva::channelOrderFor(8, 7, false, map); // 7.0: L R C Sl Sr Ls Rs
    EXPECT_EQ(std::vector<int>(map, map + 7), (std::vector<int>{0, 1, 2, 5, 6, 3, 4}));
    qva::channelOrderFor(3, 2, false, map);
    EXPECT_EQ(std::vector<int>(map, map + 2), (std::vector<int>{0, 1}));
    qva::channelOrderFor(1, 5, false, map); // discrete: identity
    EXPECT_EQ(std::vector<int>(map, map + 5), (std::vector<int>{0, 1, 2, 3, 4}));
    // Three discrete channels take the three lowest speaker bits: (1 << 3) - 1 = 7.
    EXPECT_EQ(qva::speakerArrangementFor(1, 3, false), 7u);
    EXPECT_EQ(qva::speakerArrangementForCount(2), kStereo);
    EXPECT_EQ(qva::speakerArrangementForCount(1), kMono);
    EXPECT_EQ(qva::speakerArrangementFor(40, 2, false), 0u); // unknown codes are "None"
    // Every layout's arrangement has as many bits as channels.
    for (uint8_t code = 2; code <= 17; ++code)
        EXPECT_EQ(std::popcount(qva::speakerArrangementFor(code, 0, false)),
                  std::popcount(qva::speakerArrangementFor(code, 0, qva::layoutHasVariant(code))))
            << int(code);
}

TEST_F(Vst3Object, SetupAnswers) {
    Instance i;
    ASSERT_EQ(i.component()->initialize(nullptr), kResultOk);
    EXPECT_EQ(
        i.as<IProcessContextRequirements>(kIProcessContextRequirementsIid)->getProcessContextRequirements(),
        0x4DCu);
    EXPECT_EQ(i.processor()->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(i.processor()->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(i.processor()->canProcessSampleSize(7), kResultFalse);
    ProcessSetup ok{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(i.processor()->setupProcessing(ok), kResultOk);
    // Block size and rate both differ from the accepted setup, so the checks below would show a
    // refused request that had been stored in part. An unsupported sample size answers
    // kResultFalse; the negative block size further down is malformed and answers
    // kInvalidArgument.
    ProcessSetup wide{kRealtime, kSample64, 1024, 96000.0};
    EXPECT_EQ(i.processor()->setupProcessing(wide), kResultFalse);
    EXPECT_EQ(i.runtime().streamSetup().maxBlock, 256u); // the previous setup stays
    EXPECT_EQ(i.runtime().streamSetup().sampleRate, 48000.0);
    ProcessSetup negative{kRealtime, kSample32, -1, 48000.0};
    EXPECT_EQ(i.processor()->setupProcessing(negative), kInvalidArgument);
    EXPECT_EQ(i.processor()->setProcessing(1), kResultOk);
    EXPECT_EQ(i.processor()->getLatencySamples(), 0u);
}

class TailProcessor final : public qva::Processor {
public:
    explicit TailProcessor(float tail) : tail_(tail) {}
    void prepare(const qva::StreamSetup&) override {}
    void process(qva::BlockContext&) override {}
    float tailSeconds() const override { return tail_; }

private:
    float tail_;
};

// The tail in seconds becomes samples at the prepared rate: 0.5 s at 48000 Hz is 24000. The result
// is unsigned, and C++ does not define the conversion of -1.0 to an unsigned integer, so a
// negative tail has to be turned into 0 first.
TEST_F(Vst3Object, TailSamplesFollowTheSampleRate) {
    for (auto [tail, expected] : {std::pair{0.5f, 24000u}, std::pair{-1.0f, 0u}, std::pair{0.0f, 0u}}) {
        // The factory lambda has no captures, so it cannot see the loop's tail. A static variable
        // needs no capture; it is set before the Instance is built, so that the factory finds the
        // value of this round.
        static float current = 0.0f;
        current = tail;
        qva::PluginEntryPoints entry{&testing_runtime::testDescriptorFn,
                                     [] { return static_cast<qva::Processor*>(new TailProcessor(current)); }};
        Instance i(entry);
        ASSERT_TRUE(i.start(256, 48000.0));
        EXPECT_EQ(i.processor()->getTailSamples(), expected) << tail;
    }
}

} // namespace

namespace {

using namespace mini_host;

// A C host calls through the tables with plain pointers, and a null out
// pointer must not be followed. Slots count from the table's start.
template <typename... Args> tresult callSlot(void* table, int slot, Args... args) {
    // The first word of a COM-style object is the address of its function table. The pointer
    // passed in must belong to the interface whose slots are counted, since each interface has a
    // table of its own.
    void** vtable = *static_cast<void***>(table);
    // The object goes in as the first argument, the way a C caller passes it. The argument types
    // are deduced and form the called signature, so callers cast integers and nulls to the exact
    // parameter types; a bare nullptr would describe a different function.
    return reinterpret_cast<tresult (*)(void*, Args...)>(vtable[slot])(table, args...);
}

TEST(Vst3HostArguments, NullOutPointersAreRefused) {
    Instance i;
    ASSERT_TRUE(i.start());
    void* component = i.component();
    void* processor = i.processor();
    void* controller = i.controller();
    void* units = i.as<IUnitInfo>(kIUnitInfoIid);
    void* mapping = i.as<IMidiMapping>(kIMidiMappingIid);
    // IComponent: FUnknown 0-2, IPluginBase 3-4, then getControllerClassId 5,
    // setIoMode 6, getBusCount 7, getBusInfo 8.
    EXPECT_EQ(callSlot(component, 8, kAudio, kOutput, int32_t(0), static_cast<BusInfo*>(nullptr)),
              kInvalidArgument);
    // IAudioProcessor: setBusArrangements 3, getBusArrangement 4, ...,
    // setupProcessing 7, setProcessing 8, process 9.
    EXPECT_EQ(callSlot(processor, 4, kOutput, int32_t(0), static_cast<SpeakerArrangement*>(nullptr)),
              kInvalidArgument);
    EXPECT_EQ(callSlot(processor, 7, static_cast<ProcessSetup*>(nullptr)), kInvalidArgument);
    EXPECT_EQ(callSlot(processor, 9, static_cast<ProcessData*>(nullptr)), kInvalidArgument);
    // IEditController: setComponentState 5 ... getParameterInfo 9,
    // getParamStringByValue 10, getParamValueByString 11.
    EXPECT_EQ(callSlot(controller, 9, int32_t(0), static_cast<ParameterInfo*>(nullptr)), kInvalidArgument);
    char16_t text[] = u"Init";
    EXPECT_EQ(callSlot(controller, 11, qva::kProgramParamId, static_cast<char16_t*>(text),
                       static_cast<ParamValue*>(nullptr)),
              kInvalidArgument);
    // IUnitInfo: getUnitCount 3, getUnitInfo 4, getProgramListCount 5,
    // getProgramListInfo 6.
    EXPECT_EQ(callSlot(units, 4, int32_t(0), static_cast<UnitInfo*>(nullptr)), kInvalidArgument);
    EXPECT_EQ(callSlot(units, 6, int32_t(0), static_cast<ProgramListInfo*>(nullptr)), kInvalidArgument);
    // IMidiMapping: getMidiControllerAssignment 3.
    EXPECT_EQ(callSlot(mapping, 3, int32_t(0), int16_t(0), int16_t(7), static_cast<ParamID*>(nullptr)),
              kInvalidArgument);
    // The same slots answer normally with real records.
    ParameterInfo info;
    // The same slot succeeds with a real record, which shows that its refusal above came from the
    // null pointer and not from a miscounted slot. Index 173 is where the program parameter sits
    // in the list.
    EXPECT_EQ(callSlot(controller, 9, int32_t(173), &info), kResultOk);
    EXPECT_EQ(info.id, qva::kProgramParamId);
}

} // namespace

namespace {

using namespace mini_host;

// Where a view starts: the editor's last size (else the default) at the
// scale of now, by the size rule, and within the monitor's work area, whose
// shape wins over the rule's smallest width.
TEST(Vst3EditorSize, AViewStartsAtTheLastSizeAtTodaysScaleWithinTheWorkArea) {
    Instance i;
    ASSERT_TRUE(i.start());
    // The rule's ratio is 2618 / 840.5176, about 3.1147 wide to 1 high. Heights follow by
    // rounding: 1400 / 3.1147 = 449.48 gives 449, and 2800 / 3.1147 = 898.96 gives 899.
    i.runtime().setEditorGeometry(0, 0, 2618.0f / 840.5176f);
    // From 900 x 289 at 1x, a scale of 1.5 gives 1350 x 433.5; the expected 1352 x 434 keeps the
    // ratio, since 434 x 3.1147 = 1351.8. A last size of 1035 x 500 keeps its width and gets a new
    // height. A width of 700 is raised to 900, yet a work area 800 wide brings it down to 800.
    struct Case {
        const char* name;
        int32_t lastW, lastH; // 0: no view took a size yet
        float lastScale, scale;
        int32_t workW, workH;
        int32_t wantW, wantH;
    } cases[] = {
        {"default at 1x", 0, 0, 1, 1.0f, 2560, 1440, 1400, 449},
        {"default at 1.5x on a large monitor", 0, 0, 1, 1.5f, 2560, 1440, 2100, 674},
        {"default at 2x on a large monitor", 0, 0, 1, 2.0f, 3840, 2160, 2800, 899},
        {"default at 1.5x on a 1920 x 1080 monitor", 0, 0, 1, 1.5f, 1920, 1080, 1920, 616},
        {"default at 2x on a 1920 x 1080 monitor", 0, 0, 1, 2.0f, 1920, 1080, 1920, 616},
        {"last size at the same scale", 1035, 332, 1, 1.0f, 1920, 1080, 1035, 332},
        {"last size off the rule", 1035, 500, 1, 1.0f, 1920, 1080, 1035, 332},
        {"last size at 1x, now at 1.5x", 900, 289, 1, 1.5f, 1920, 1080, 1352, 434},
        {"last size at 1.5x, now at 1x", 1350, 433, 1.5f, 1.0f, 1920, 1080, 900, 289},
        {"last size below the smallest", 700, 250, 1, 1.0f, 1920, 1080, 900, 289},
        {"no work area known", 0, 0, 1, 1.5f, 0, 0, 2100, 674},
        {"a work area narrower than the smallest width", 0, 0, 1, 1.0f, 800, 600, 800, 257},
    };
    for (const Case& c : cases) {
        // The rows share one instance, so each sets the last size anew; 0 x 0 brings the default
        // back after rows that set a real size. A work area of 0 x 0 sets no limit.
        i.plugin().setEditorSize(c.lastW, c.lastH, c.lastScale);
        int32_t w = 0, h = 0;
        i.plugin().startingEditorSize(w, h, c.scale, c.workW, c.workH);
        EXPECT_EQ(w, c.wantW) << c.name;
        EXPECT_EQ(h, c.wantH) << c.name;
    }
}

} // namespace
