// The edit controller: parameters, values, texts, the handler and the
// editor's gestures.

#include <gtest/gtest.h>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "testing/process_env/decimal_comma_locale.h"

namespace {

using namespace mini_host;
using testing_runtime::testDescriptor;

// The buffer holds 127 units and a terminator, so longer texts come back cut. The result is a
// mutable string because getParamValueByString takes a non-const pointer.
std::u16string u16(const char* s) {
    char16_t buffer[128];
    qva::toString128(s, buffer);
    return buffer;
}

class Vst3Controller : public ::testing::Test {
protected:
    // The recorder is shared between tests, so it is reset on both sides of each one. The
    // controller pointer is fetched only after a successful start; if the start fails, the test
    // body does not run.
    void SetUp() override {
        testing_runtime::resetRecorder();
        ASSERT_TRUE(instance.start());
        c = instance.controller();
    }
    void TearDown() override { testing_runtime::resetRecorder(); }
    uint32_t idOf(uint32_t index) { return instance.runtime().parameters().row(index).id; }

    Instance instance;
    IEditController* c = nullptr;
};

// The 174 parameters are 43 of the instrument (0 to 42), 130 MIDI proxies (43 to 172) and the
// program parameter at 173. Adding an instrument parameter shifts every index in the table below,
// while the ids stay.
TEST_F(Vst3Controller, ParameterList) {
    ASSERT_EQ(c->getParameterCount(), 174);
    struct Case {
        int32_t index;
        uint32_t id;
        const char* title;
        int32_t flags;
        int32_t steps;
        double defaultValue;
    } cases[] = {
        {43, 0x40000000, "MIDI CC 0", 0x10, 0, 0.0},
        {170, 0x4000007F, "MIDI CC 127", 0x10, 0, 0.0},
        {171, 0x40000080, "MIDI Aftertouch", 0x10, 0, 0.0},
        {172, 0x40000081, "MIDI Pitch Bend", 0x10, 0, 0.5},
        {173, 0x3FFFFFFF, "Program", 0x8008, 15, 0.0},
    };
    for (const Case& k : cases) {
        ParameterInfo info;
        ASSERT_EQ(c->getParameterInfo(k.index, info), kResultOk) << k.index;
        EXPECT_EQ(info.id, k.id);
        EXPECT_EQ(utf8(info.title), k.title);
        EXPECT_EQ(utf8(info.shortTitle), k.title);
        EXPECT_EQ(info.flags, k.flags);
        EXPECT_EQ(info.stepCount, k.steps);
        EXPECT_EQ(info.defaultNormalizedValue, k.defaultValue);
        EXPECT_EQ(info.unitId, 0);
    }
    const qva::ParameterTable& table = instance.runtime().parameters();
    for (int32_t index = 0; index < 43; ++index) {
        ParameterInfo info;
        ASSERT_EQ(c->getParameterInfo(index, info), kResultOk);
        const qva::ParameterRow& row = table.row(index);
        EXPECT_EQ(info.id, row.id);
        EXPECT_EQ(utf8(info.title), row.name);
        EXPECT_EQ(info.stepCount, row.steps);
        EXPECT_FLOAT_EQ(float(info.defaultNormalizedValue), table.toNormalized(index, row.defaultValue));
        // kCanAutomate is the lowest flag bit, so the masked value is 0 or 1 and can be compared
        // directly.
        EXPECT_EQ(info.flags & ParameterInfo::kCanAutomate, (row.flags & qva::kParamAutomatable) ? 1 : 0);
    }
    ParameterInfo untouched;
    // The fill pattern shows whether a refused call wrote to the record: after the two indexes
    // just outside the list, 174 and -1, the id must still read 0x33333333.
    std::memset(&untouched, 0x33, sizeof untouched);
    for (int32_t index : {174, -1}) {
        EXPECT_EQ(c->getParameterInfo(index, untouched), kInvalidArgument);
        EXPECT_EQ(untouched.id, 0x33333333u);
    }
}

TEST_F(Vst3Controller, TheProgramParameter) {
    RecordingHandler handler;
    c->setComponentHandler(&handler);
    const size_t edits = instance.runtime().queuedHostEdits();
    // 0.5 lies between program 7 (7/15, about 0.467) and program 8 (8/15, about 0.533). Program 8
    // is chosen, and the parameter then reads back as 8/15, not as the 0.5 that was set.
    EXPECT_EQ(c->setParamNormalized(qva::kProgramParamId, 0.5), kResultOk);
    EXPECT_EQ(instance.runtime().currentProgram(), 8);
    EXPECT_TRUE(handler.calls.empty()); // never inside the host's own call
    // No tick of ours here: the host's next call pays first; the program
    // already current raises nothing more.
    EXPECT_EQ(c->setParamNormalized(qva::kProgramParamId, 0.5), kResultOk);
    // The one call recorded is the restart owed by the first set, paid at the start of the second.
    // The second set owes nothing, so the getParameterCount below must leave the count at one.
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].kind, 'r');
    EXPECT_EQ(handler.calls[0].value, 4.0);
    c->getParameterCount();
    EXPECT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(instance.runtime().queuedHostEdits(), edits); // no host-edit record
    EXPECT_DOUBLE_EQ(c->getParamNormalized(qva::kProgramParamId), 8.0 / 15.0);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(qva::kProgramParamId, 3.0), 0.2);
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(qva::kProgramParamId, 1.0), 15.0);
    // The value -1 lies outside the normalized range, so it shows whether the call wrote a result.
    // A known name replaces it, and an unknown one must leave it as it was.
    ParamValue v = -1.0;
    std::u16string init = u16("Init");
    EXPECT_EQ(c->getParamValueByString(qva::kProgramParamId, init.data(), v), kResultOk);
    EXPECT_EQ(v, 0.0);
    std::u16string unknown = u16("No such program");
    v = -1.0;
    EXPECT_EQ(c->getParamValueByString(qva::kProgramParamId, unknown.data(), v), kResultFalse);
    EXPECT_EQ(v, -1.0);
    String128 name;
    ASSERT_EQ(c->getParamStringByValue(qva::kProgramParamId, 1.0 / 15.0, name), kResultOk);
    EXPECT_EQ(utf8(name), ostrel::factoryPrograms()[1].name);
    // The handler is a local and dies before the fixture's instance, so it has to be detached
    // first.
    c->setComponentHandler(nullptr);
}

TEST_F(Vst3Controller, ValuesAndTextsOfInstrumentParameters) {
    const uint32_t id = idOf(ostrel::kVolume);
    EXPECT_EQ(c->setParamNormalized(id, 0.25), kResultOk);
    EXPECT_FLOAT_EQ(float(c->getParamNormalized(id)),
                    instance.runtime().parameters().normalized(ostrel::kVolume));
    // A stepped parameter's text comes back as its value.
    const uint32_t reg = idOf(ostrel::kReg1);
    String128 text;
    ASSERT_EQ(c->getParamStringByValue(reg, 0.5, text), kResultOk);
    ParamValue back = -1.0;
    std::u16string typed(text);
    // The round trip compares texts rather than values: 0.5 need not fall on a step, and the value
    // that comes back may be the position of the step whose text was shown.
    ASSERT_EQ(c->getParamValueByString(reg, typed.data(), back), kResultOk);
    String128 again;
    ASSERT_EQ(c->getParamStringByValue(reg, back, again), kResultOk);
    EXPECT_EQ(std::u16string(again), typed);
    EXPECT_EQ(c->setParamNormalized(0x7777, 0.5), kInvalidArgument);
    EXPECT_EQ(c->getParamStringByValue(0x7777, 0.5, text), kInvalidArgument);
    EXPECT_EQ(c->getParamStringByValue(qva::kMidiProxyParamBase, 0.5, text), kInvalidArgument);
    // These two getters return a plain value with no result code, so an unknown id can only answer
    // 0.0, whereas the calls above report kInvalidArgument.
    EXPECT_EQ(c->getParamNormalized(0x7777), 0.0);
    EXPECT_EQ(c->normalizedParamToPlain(0x7777, 0.5), 0.0);
    // Proxies keep the last value from either side.
    EXPECT_EQ(c->setParamNormalized(qva::kMidiProxyParamBase + 3, 0.625), kResultOk);
    // 0.625 is 5/8, exact in binary floating point, so strict equality holds even if the value is
    // kept as a float.
    EXPECT_EQ(c->getParamNormalized(qva::kMidiProxyParamBase + 3), 0.625);
}

// A host whose process runs in its user's decimal-comma locale shows and
// types the same texts and exchanges the same states as one in C.
TEST_F(Vst3Controller, TextsAndStatesInADecimalCommaHostAreThoseOfTheCLocale) {
    // The defaulted comparison demands the same text and exactly the same parsed value, with no
    // tolerance between the two locales.
    struct Seen {
        std::u16string text;
        ParamValue back;
        bool operator==(const Seen&) const = default;
    };
    // Collects five entries for each parameter. The positions are passed in directly, so the
    // result does not depend on the parameters' current values, and the volume change further down
    // cannot disturb the comparison.
    auto texts = [&] {
        std::vector<Seen> seen;
        for (uint32_t i = 0; i < instance.runtime().parameters().count(); ++i)
            for (double v : {0.0, 0.13, 0.5, 0.77, 1.0}) {
                String128 text;
                EXPECT_EQ(c->getParamStringByValue(idOf(i), v, text), kResultOk);
                Seen s{text, -1.0};
                EXPECT_EQ(c->getParamValueByString(idOf(i), s.text.data(), s.back), kResultOk) << utf8(text);
                seen.push_back(s);
            }
        return seen;
    };
    auto state = [&] {
        MemoryStream s;
        EXPECT_EQ(instance.component()->getState(&s), kResultOk);
        return s.bytes;
    };
    c->setParamNormalized(idOf(ostrel::kVolume), 0.123);
    c->setParamNormalized(idOf(ostrel::kLfoRate), 0.771);
    // Both references are taken before the locale object is created; taken later, they would
    // compare the decimal-comma locale with itself.
    const std::vector<Seen> plain = texts();
    const std::vector<uint8_t> saved = state();
    // Moves the volume away from the saved 0.123, so that the check after setState proves a
    // restore and not a value left in place.
    c->setParamNormalized(idOf(ostrel::kVolume), 0.9);
    kmo_test::DecimalCommaLocale german;
    if (!german.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
    EXPECT_EQ(texts(), plain);
    MemoryStream in(saved);
    ASSERT_EQ(instance.component()->setState(&in), kResultOk);
    EXPECT_FLOAT_EQ(float(c->getParamNormalized(idOf(ostrel::kVolume))), 0.123f);
    EXPECT_EQ(state(), saved);
}

TEST_F(Vst3Controller, HostTextsAreReadAtMost128Units) {
    // The string has 300 units, so its own terminator lies far beyond the limit; the parse must
    // still succeed on the leading part, 0.777 and so on.
    std::u16string longText(300, u'7'); // no terminator within 128 units
    longText[0] = u'0';
    longText[1] = u'.';
    ParamValue v = -1.0;
    EXPECT_EQ(c->getParamValueByString(idOf(ostrel::kVolume), longText.data(), v), kResultOk);
    char16_t lone[3] = {0xD800, u'1', 0}; // an unpaired surrogate
    // The digit after the lone surrogate does not rescue the text: the whole of it is refused.
    EXPECT_EQ(c->getParamValueByString(idOf(ostrel::kVolume), lone, v), kResultFalse);
}

TEST_F(Vst3Controller, ParameterGesturesOfTheEditorWin) {
    const uint32_t index = ostrel::kVolume;
    instance.runtime().beginParameterEdit(index);
    const float held = instance.runtime().parameters().normalized(index);
    // The host's value is picked on the far side of the held one: 0.1 if that is above 0.5,
    // otherwise 0.9. A write that slipped through would therefore be seen. The host is still told
    // kResultOk, although its value is dropped during the gesture.
    EXPECT_EQ(c->setParamNormalized(idOf(index), held > 0.5f ? 0.1 : 0.9), kResultOk);
    EXPECT_EQ(instance.runtime().parameters().normalized(index), held);
    instance.runtime().endParameterEdit(index);
}

TEST_F(Vst3Controller, FlushDeliversTheEditorsGesturesInOrder) {
    const uint32_t index = ostrel::kVolume;
    qva::PluginRuntime& rt = instance.runtime();
    rt.beginParameterEdit(index);
    rt.setParameter(index, rt.parameters().fromNormalized(index, 0.3f));
    rt.endParameterEdit(index);
    const size_t queued = rt.queuedHostEdits();
    // One gesture makes three records: begin, value and end.
    ASSERT_EQ(queued, 3u);
    instance.plugin().flushHostNotifications(); // no handler: nothing consumed
    EXPECT_EQ(rt.queuedHostEdits(), queued);
    RecordingHandler handler;
    c->setComponentHandler(&handler);
    instance.plugin().flushHostNotifications();
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
    ASSERT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[0].kind, 'b');
    EXPECT_EQ(handler.calls[1].kind, 'p');
    EXPECT_EQ(handler.calls[2].kind, 'e');
    for (const HandlerCall& call : handler.calls) EXPECT_EQ(call.id, idOf(index));
    // The expected value takes the same path as the edit, from 0.3 to plain, through the quantizer
    // and back to normalized, since the result of rounding may differ slightly from 0.3.
    const float plain = rt.parameters().quantize(index, rt.parameters().fromNormalized(index, 0.3f));
    EXPECT_FLOAT_EQ(float(handler.calls[1].value), rt.parameters().toNormalized(index, plain));
    c->setComponentHandler(nullptr);
}

// A handler whose every endEdit sees the editor make another gesture: the
// ring refills as fast as the host reads it.
class RefillingHandler final : public RecordingHandler {
public:
    // Only a reference to the runtime is kept, so the runtime must outlive the handler.
    RefillingHandler(qva::PluginRuntime& rt, uint32_t index) : rt_(rt), index_(index) {}
    tresult endEdit(ParamID id) override {
        // The new gesture is queued before the end is recorded, while the flush is still running.
        // Each three records read are thus replaced by three more, and the queue does not shrink
        // until the refills run out.
        if (refills < kRefills) {
            ++refills;
            gesture(rt_, index_);
        }
        return RecordingHandler::endEdit(id);
    }
    // Queues one whole gesture of three records. The test also uses it for the first filling, 30
    // gestures or 90 records.
    static void gesture(qva::PluginRuntime& rt, uint32_t index) {
        rt.beginParameterEdit(index);
        rt.setParameter(index, 0.5f);
        rt.endParameterEdit(index);
    }
    // A finite limit: a flush without a cap of its own would end after some 60000 records and fail
    // the size check, instead of hanging the test.
    static constexpr int kRefills = 20000;
    int refills = 0;

private:
    qva::PluginRuntime& rt_;
    uint32_t index_;
};

TEST_F(Vst3Controller, OneFlushTakesAtMostARingsWorthWhileTheEditorRefills) {
    const uint32_t index = ostrel::kVolume;
    qva::PluginRuntime& rt = instance.runtime();
    for (int k = 0; k < 30; ++k) RefillingHandler::gesture(rt, index);
    RefillingHandler handler(rt, index);
    c->setComponentHandler(&handler);
    instance.plugin().flushHostNotifications();
    EXPECT_EQ(handler.calls.size(), size_t(qva::PluginRuntime::kHostRingSize));
    EXPECT_GT(rt.queuedHostEdits(), 0u);
    // The editor stops; the next ticks deliver the rest, gestures whole.
    handler.refills = RefillingHandler::kRefills;
    // Ten rounds at most, so a queue that never drains fails the next check rather than looping
    // forever.
    for (int k = 0; k < 10 && rt.queuedHostEdits() > 0; ++k) instance.plugin().flushHostNotifications();
    EXPECT_EQ(rt.queuedHostEdits(), 0u);
    // A capped flush may stop in the middle of a gesture, so order and completeness are checked
    // over the calls of all flushes together: call 0 is b, 1 is p, 2 is e, 3 is b again.
    EXPECT_EQ(handler.calls.size() % 3, 0u);
    for (size_t k = 0; k < handler.calls.size(); ++k) EXPECT_EQ(handler.calls[k].kind, "bpe"[k % 3]) << k;
    c->setComponentHandler(nullptr);
}

TEST_F(Vst3Controller, TheHandlersMenuInterfaceSetsTheHostMenuFlag) {
    RecordingHandler3 handler;
    c->setComponentHandler(&handler);
    EXPECT_TRUE(instance.runtime().hostContextMenu());
    EXPECT_EQ(handler.refs, 2); // one reference held
    RecordingHandler plain;
    c->setComponentHandler(&plain);
    EXPECT_FALSE(instance.runtime().hostContextMenu());
    // Replacing the handler must give back the reference held on the old one, leaving the single
    // reference it began with.
    EXPECT_EQ(handler.refs, 1);
    c->setComponentHandler(nullptr);
}

TEST_F(Vst3Controller, ProgramNamesReachTheHostAsUtf16) {
    IUnitInfo* units = instance.as<IUnitInfo>(kIUnitInfoIid);
    ASSERT_NE(units, nullptr);
    String128 name;
    // The arguments are the program list's id and the program's index. This name mixes Latin and
    // Cyrillic letters, so a byte-by-byte widening of the UTF-8 text would fail here.
    ASSERT_EQ(units->getProgramName(1, 1, name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"01 Clarinet (Кларнет)");
}

TEST(Vst3SwitchText, SwitchWordsAndNumbers) {
    // The descriptor keeps a pointer to this row, so it is static. The row is blanked first, and
    // only the fields that make a one-step switch are then set.
    static qva::ParameterRow rows[1];
    rows[0] = qva::ParameterRow{};
    rows[0].id = 5;
    rows[0].name = "Switch";
    rows[0].flags = qva::kParamAutomatable | qva::kParamStepped;
    rows[0].steps = 1;
    testing_runtime::resetRecorder();
    qva::PluginDescriptor& d = testDescriptor();
    d.parameterCount = 1;
    d.parameters = rows;
    d.programCount = 0;
    d.programs = nullptr;
    {
        // The inner scope destroys the instance before the reset below changes the descriptor it
        // was opened from.
        Instance i(testing_runtime::testEntryPoints());
        ASSERT_TRUE(i.start());
        IEditController* c = i.controller();
        // One switch and the 130 proxies; with programCount at 0 the program parameter is left
        // out.
        EXPECT_EQ(c->getParameterCount(), 1 + 130); // no program parameter
        struct Case {
            const char* text;
            tresult result;
            double value;
        } cases[] = {{"on", kResultOk, 1.0},    {"TRUE", kResultOk, 1.0},    {"Off", kResultOk, 0.0},
                     {"false", kResultOk, 0.0}, {"maybe", kResultFalse, -1}, {"0.7", kResultOk, 1.0}};
        // Words match in either case. The number 0.7 lands on the nearer of the two positions,
        // 1.0, and an unknown word leaves v at -1.
        for (const Case& k : cases) {
            std::u16string t = u16(k.text);
            ParamValue v = -1.0;
            EXPECT_EQ(c->getParamValueByString(5, t.data(), v), k.result) << k.text;
            EXPECT_EQ(v, k.value) << k.text;
        }
    }
    testing_runtime::resetRecorder();
}

} // namespace
