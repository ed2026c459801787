// Units, programs, MIDI mapping and note expression.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/instrument/tests/test_processor.h"
#include "mini_host.h"
#include "testing/process_env/decimal_comma_locale.h"

namespace {

using namespace mini_host;
using testing_runtime::testDescriptor;

// Tests in this fixture write straight into the shared descriptor that testDescriptor() returns,
// so each one sets the fields it depends on before it makes its Instance. The recorder is reset on
// both sides of a test, so calls recorded by one test do not count in the next.
class Vst3Units : public ::testing::Test {
protected:
    void SetUp() override { testing_runtime::resetRecorder(); }
    void TearDown() override { testing_runtime::resetRecorder(); }
};

// Runs against the real instrument rather than the test descriptor. Units and lists are enumerated
// by index but addressed by id afterwards: the only list has index 0 and id 1, and the only unit
// has index 0 and id 0.
TEST_F(Vst3Units, TheInstrumentsUnitAndProgramList) {
    Instance i;
    ASSERT_TRUE(i.start());
    IUnitInfo* u = i.as<IUnitInfo>(kIUnitInfoIid);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getUnitCount(), 1);
    UnitInfo unit;
    ASSERT_EQ(u->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(utf8(unit.name), "Root");
    EXPECT_EQ(unit.id, 0);
    // In VST3 a parent id of -1 marks a unit without a parent, which the root must report.
    EXPECT_EQ(unit.parentUnitId, -1);
    EXPECT_EQ(unit.programListId, 1);
    EXPECT_EQ(u->getUnitInfo(1, unit), kInvalidArgument);
    EXPECT_EQ(u->getUnitInfo(-1, unit), kInvalidArgument);
    EXPECT_EQ(u->getProgramListCount(), 1);
    ProgramListInfo list;
    ASSERT_EQ(u->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, 1);
    EXPECT_EQ(list.programCount, 16);
    EXPECT_EQ(utf8(list.name), "Factory Presets");
    EXPECT_EQ(u->getProgramListInfo(1, list), kInvalidArgument);
    String128 name;
    ASSERT_EQ(u->getProgramName(1, 0, name), kResultOk);
    EXPECT_EQ(utf8(name), "Init");
    // With 16 programs the last index is 15, so 16 is the first one refused. The next call keeps a
    // good program index and changes only the list id, which shows that the first argument is
    // checked too.
    EXPECT_EQ(u->getProgramName(1, 16, name), kInvalidArgument);
    EXPECT_EQ(u->getProgramName(2, 0, name), kInvalidArgument);
    // This list and program exist but have no pitch names or attributes, and that answer is
    // kResultFalse. kInvalidArgument is kept for ids and indexes that do not exist.
    EXPECT_EQ(u->hasProgramPitchNames(1, 0), kResultFalse);
    EXPECT_EQ(u->getProgramInfo(1, 0, "name", name), kResultFalse);
    EXPECT_EQ(u->getSelectedUnit(), 0);
    EXPECT_EQ(u->selectUnit(0), kResultOk);
    EXPECT_EQ(u->selectUnit(3), kInvalidArgument);
    // Starts at a value that is no unit's id, so the 0 expected below proves that the call wrote
    // its output.
    int32_t unitId = 9;
    EXPECT_EQ(u->getUnitByBus(kEvent, kInput, 0, 0, unitId), kResultOk);
    EXPECT_EQ(unitId, 0);
    EXPECT_EQ(u->setUnitProgramData(1, 0, nullptr), kNotImplemented);
}

// With no programs but some pitch names, the plug-in still needs a program to hang the names on.
// It reports a list of one program that carries the plug-in's own name.
TEST_F(Vst3Units, APitchNameTableMakesAOneProgramList) {
    // Static because the descriptor stores only the pointer. The row for pitch 40 has a null name
    // on purpose and must read like a pitch that has no row.
    static const qva::PitchName pitches[] = {{36, "Kick"}, {38, "Snare"}, {40, nullptr}};
    qva::PluginDescriptor& d = testDescriptor();
    d.programCount = 0;
    d.programs = nullptr;
    d.pitchNameCount = 3;
    d.pitchNames = pitches;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_TRUE(i.start());
    IUnitInfo* u = i.as<IUnitInfo>(kIUnitInfoIid);
    ASSERT_NE(u, nullptr);
    ProgramListInfo list;
    ASSERT_EQ(u->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(utf8(list.name), "Programs");
    EXPECT_EQ(list.programCount, 1);
    String128 name;
    ASSERT_EQ(u->getProgramName(1, 0, name), kResultOk);
    EXPECT_EQ(utf8(name), d.name);
    EXPECT_EQ(u->hasProgramPitchNames(1, 0), kResultTrue);
    ASSERT_EQ(u->getProgramPitchName(1, 0, 36, name), kResultOk);
    EXPECT_EQ(utf8(name), "Kick");
    // Pitch 37 has no row and pitch 40 has a row without a name; both give kResultFalse. Program 1
    // lies past the single program, so it is a bad argument instead.
    EXPECT_EQ(u->getProgramPitchName(1, 0, 37, name), kResultFalse);
    EXPECT_EQ(u->getProgramPitchName(1, 0, 40, name), kResultFalse);
    EXPECT_EQ(u->getProgramPitchName(1, 1, 36, name), kInvalidArgument);
}

TEST_F(Vst3Units, NeitherProgramsNorPitchNamesMeansNoList) {
    qva::PluginDescriptor& d = testDescriptor();
    d.programCount = 0;
    d.programs = nullptr;
    Instance i(testing_runtime::testEntryPoints());
    ASSERT_TRUE(i.start());
    // The unit interface is not handed out at all without a list, so the remaining checks call the
    // plug-in object directly. Its root unit still exists there, with -1 for no program list.
    EXPECT_EQ(i.as<IUnitInfo>(kIUnitInfoIid), nullptr);
    EXPECT_EQ(i.plugin().getProgramListCount(), 0);
    ProgramListInfo list;
    EXPECT_EQ(i.plugin().getProgramListInfo(0, list), kInvalidArgument);
    UnitInfo unit;
    ASSERT_EQ(i.plugin().getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.programListId, -1);
}

TEST_F(Vst3Units, MidiControllersMapToTheProxies) {
    Instance i;
    ASSERT_TRUE(i.start());
    IMidiMapping* m = i.as<IMidiMapping>(kIMidiMappingIid);
    ASSERT_NE(m, nullptr);
    ParamID id = 0;
    ASSERT_EQ(m->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
    // A proxy's parameter id is 0x40000000 plus the controller number: 7 gives 0x40000007, and
    // 129, the pitch bend, gives 0x40000081.
    EXPECT_EQ(id, 0x40000007u);
    ASSERT_EQ(m->getMidiControllerAssignment(0, 0, 129, id), kResultOk);
    EXPECT_EQ(id, 0x40000081u);
    // Each tuple breaks one condition: a number one past the last controller (129), a second
    // channel, a second bus and a negative number. Having no assignment is an ordinary answer,
    // hence kResultFalse.
    for (auto [bus, channel, number] :
         {std::tuple{0, 0, 130}, std::tuple{0, 1, 7}, std::tuple{1, 0, 7}, std::tuple{0, 0, -1}})
        EXPECT_EQ(m->getMidiControllerAssignment(bus, int16_t(channel), int16_t(number), id), kResultFalse);
}

// Adds a started instance and its note expression interface, with helpers that convert on bus 0
// and channel 0.
class Vst3NoteExpression : public Vst3Units {
protected:
    void SetUp() override {
        Vst3Units::SetUp();
        // Must come before the instance is made and started, because the interface asked for below
        // depends on this setting.
        testDescriptor().noteExpression = 1;
        instance = std::make_unique<Instance>(testing_runtime::testEntryPoints());
        ASSERT_TRUE(instance->start());
        n = instance->as<INoteExpressionController>(kINoteExpressionControllerIid);
        ASSERT_NE(n, nullptr);
    }
    void TearDown() override {
        // The instance goes before the base class resets the recorder, so that anything its
        // destruction records is cleared as well. From here on n must not be used.
        instance.reset();
        Vst3Units::TearDown();
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    std::string text(NoteExpressionTypeID type, double v) {
        String128 s;
        EXPECT_EQ(n->getNoteExpressionStringByValue(0, 0, type, v, s), kResultOk);
        return utf8(s);
    }
    double value(NoteExpressionTypeID type, const char* t, tresult expected = kResultOk) {
        char16_t s[128];
        qva::toString128(t, s);
        // -1.0 lies outside the 0 to 1 range of expression values, so a test that gets it back
        // knows that a refused text left the output alone.
        double v = -1.0;
        EXPECT_EQ(n->getNoteExpressionValueByString(0, 0, type, s, v), expected) << t;
        return v;
    }
    std::unique_ptr<Instance> instance;
    INoteExpressionController* n = nullptr;
};

TEST_F(Vst3NoteExpression, TheFourExpressions) {
    EXPECT_EQ(n->getNoteExpressionCount(0, 5), 4);
    EXPECT_EQ(n->getNoteExpressionCount(1, 0), 0);
    NoteExpressionTypeInfo info;
    // Fills the record with a non-zero pattern, so that any field the call leaves unwritten shows
    // up in the checks below.
    std::memset(&info, 0x44, sizeof info);
    ASSERT_EQ(n->getNoteExpressionInfo(0, 0, 2, info), kResultOk);
    EXPECT_EQ(info.typeId, kVolumeTypeID);
    EXPECT_EQ(utf8(info.title), "Volume");
    EXPECT_EQ(utf8(info.shortTitle), "Vol");
    EXPECT_EQ(utf8(info.units), "dB");
    EXPECT_EQ(info.valueDesc.defaultValue, 0.25);
    EXPECT_EQ(info.valueDesc.maximum, 1.0);
    EXPECT_EQ(info.flags, 4);
    EXPECT_EQ(info.unitId, -1);
    EXPECT_EQ(info.associatedParameterId, 0u);
    EXPECT_EQ(info.title[127], 0); // zeroed whole
    EXPECT_EQ(n->getNoteExpressionInfo(0, 0, 4, info), kInvalidArgument);
    EXPECT_EQ(n->getNoteExpressionInfo(0, 0, -1, info), kInvalidArgument);
    EXPECT_EQ(n->getNoteExpressionInfo(1, 0, 0, info), kInvalidArgument);
}

TEST_F(Vst3NoteExpression, TextsInADecimalCommaHostKeepTheirPoint) {
    // Holds the comma locale for this scope. Number formatting and parsing in the C library follow
    // the locale, so plain use of them would give "12,0" here and stop reading "-0.5" at the
    // point.
    kmo_test::DecimalCommaLocale german;
    if (!german.active()) GTEST_SKIP() << "no decimal-comma locale (scripts/install-deps.sh makes one)";
    EXPECT_EQ(text(kVolumeTypeID, 1.0), "12.0");
    EXPECT_EQ(text(kTuningTypeID, 0.75), "+60.00");
    EXPECT_EQ(text(kPanTypeID, 0.25), "-0.50");
    EXPECT_EQ(text(kBrightnessTypeID, 0.5), "0.50");
    EXPECT_DOUBLE_EQ(value(kPanTypeID, "-0.5"), 0.25);
    EXPECT_DOUBLE_EQ(value(kBrightnessTypeID, "0.75"), 0.75);
}

// Volume is a gain divided by 4: 0.25 is 0 dB and 1.0 is 20 * log10(4), about 12.04 dB. Tuning
// spans 240 semitones around 0.5, so 0.75 is +60. Pan is 2v - 1, so the text 0.5 reads back as
// 0.75.
TEST_F(Vst3NoteExpression, ValuesToTextAndBack) {
    EXPECT_EQ(text(kVolumeTypeID, 0.25), "0.0");
    EXPECT_EQ(text(kVolumeTypeID, 1.0), "12.0");
    // The logarithm of a zero gain is minus infinity, so silence has a finite floor as its text.
    EXPECT_EQ(text(kVolumeTypeID, 0.0), "-144.0");
    EXPECT_EQ(text(kTuningTypeID, 0.5), "+0.00");
    EXPECT_EQ(text(kTuningTypeID, 0.75), "+60.00");
    EXPECT_EQ(text(kPanTypeID, 0.0), "-1.00");
    EXPECT_EQ(text(kBrightnessTypeID, 0.5), "0.50");
    String128 s;
    // Type 3 is refused although four expressions exist: this argument is a type id, not an index.
    EXPECT_EQ(n->getNoteExpressionStringByValue(0, 0, 3, 0.5, s), kInvalidArgument);
    EXPECT_DOUBLE_EQ(value(kVolumeTypeID, "0"), 0.25);
    EXPECT_NEAR(value(kVolumeTypeID, "+12"), std::pow(10.0, 0.6) / 4.0, 1e-12);
    // 24 dB would be 10^1.2 / 4, about 3.96, and is held at the maximum of 1.0.
    EXPECT_EQ(value(kVolumeTypeID, "24"), 1.0);
    EXPECT_EQ(value(kTuningTypeID, "-120"), 0.0);
    EXPECT_DOUBLE_EQ(value(kPanTypeID, " 0.5"), 0.75);
    EXPECT_EQ(value(kVolumeTypeID, "loud", kInvalidArgument), -1.0);
    EXPECT_EQ(value(3, "1", kInvalidArgument), -1.0);
}

} // namespace
