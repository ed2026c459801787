/*
 * Checks how PluginRuntime turns its state into bytes and takes it back: the exact layout, which
 * blobs are refused, which stored values are clamped, and what a refused or shortened blob leaves
 * alone. A blob comes either from save(), where the runtime writes itself out, or from Blob, which
 * lays fields down by hand; the result is read into a runtime and judged by its getters or by
 * saving again. The test processors report to one shared recorder(), so the section they write and
 * the counters they raise belong to no single runtime and have to be set or cleared between steps.
 * Fixed byte offsets in the tests rest on 43 saved parameters and on the length of the processor
 * section.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/instrument/instrument_parameters.h"
#include "audio/instrument/tests/test_processor.h"
#include "audio/plugin_runtime.h"

namespace {

using namespace testing_runtime;
using qva::PluginRuntime;
using Bytes = std::vector<uint8_t>;

// Builds blobs field by field.
struct Blob {
    Bytes b;
    // Appends the lowest byte first whatever the host's byte order, so 0x51564153 becomes 53 41 56
    // 51. Returning the blob lets calls chain, and the order of the calls is the order of the
    // fields.
    Blob& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern instead of converting the number, so NaN, infinities and exact
    // fractions reach the reader unchanged.
    Blob& f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u32(u);
    }
    Blob& raw(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Writes the 16 bytes in front of the parameter entries: the tag "SAVQ", the format version,
    // the state version and the entry count. The count is not tied to what follows, so a test can
    // announce more entries than it adds.
    Blob& header(uint32_t n) { return u32(0x51564153).u32(1).u32(1).u32(n); }
};

// Needs at + 4 <= b.size(), since nothing is checked here; callers assert the blob's size first.
// Each byte is widened before the shift because a plain uint8_t would promote to int, and a top
// byte of 128 or more would shift into its sign bit.
uint32_t u32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// stateSize() is the room to provide, while writeState() returns the bytes really used, which can
// be fewer. A refused write returns 0 and so gives an empty vector, not a blob of zeros.
Bytes save(PluginRuntime& rt) {
    Bytes out(rt.stateSize());
    out.resize(rt.writeState(out.data(), out.size()));
    return out;
}

class StateTest : public ::testing::Test {
protected:
    // The recorder outlives a single test, so it is reset before the first processor is set up. A
    // failed ASSERT here makes gtest skip the test body, so tests can rely on rt being
    // initialized.
    void SetUp() override {
        resetRecorder();
        ASSERT_TRUE(rt.initialize(instrumentWithTestProcessor()));
    }
    PluginRuntime rt;
};

TEST_F(StateTest, FreshStateIs380BytesAndReadsBack) {
    // 16 bytes of header, 43 entries of 8 bytes (344) ending at 360, then five 4-byte fields:
    // section size, gain, assignment count, program and extra data size. 16 + 344 + 20 = 380.
    EXPECT_EQ(rt.stateSize(), 380u);
    const Bytes blob = save(rt);
    ASSERT_EQ(blob.size(), 380u);
    EXPECT_EQ(std::memcmp(blob.data(), "SAVQ", 4), 0);
    EXPECT_EQ(u32At(blob, 4), 1u);
    EXPECT_EQ(u32At(blob, 8), 1u);
    EXPECT_EQ(u32At(blob, 12), 43u);
    for (uint32_t i = 0; i < 43; ++i) {
        // Stored ids are the table index plus one. Volume, at index 40, has id 41, and its value
        // lies at 20 + 8 * 40 = 340.
        EXPECT_EQ(u32At(blob, 16 + 8 * i), i + 1);
        float v;
        std::memcpy(&v, &blob[20 + 8 * i], 4);
        EXPECT_EQ(v, ostrel::parameterTable()[i].defaultValue);
    }
    EXPECT_EQ(u32At(blob, 360), 0u); // processor section
    EXPECT_EQ(u32At(blob, 364), 0u); // gain 0.0
    EXPECT_EQ(u32At(blob, 368), 0u); // no assignments
    EXPECT_EQ(u32At(blob, 372), 0u); // program 0
    EXPECT_EQ(u32At(blob, 376), 0u); // no extra data

    PluginRuntime other;
    ASSERT_TRUE(other.initialize(instrumentWithTestProcessor()));
    // Moves the second runtime away from the fresh state first; otherwise a readState() that did
    // nothing would pass the comparison below. The blob's empty assignment list has to remove this
    // controller too.
    other.selectProgram(5);
    other.setOutputGainDb(-3.0f);
    other.assignController(ostrel::kTune, 1);
    ASSERT_TRUE(other.readState(blob.data(), blob.size()));
    EXPECT_EQ(save(other), blob);
}

TEST_F(StateTest, EverySectionRoundTrips) {
    rt.selectProgram(3);
    rt.setParameter(ostrel::kVolume, 0.3f);
    rt.setOutputGainDb(4.5f);
    rt.assignController(ostrel::kVolume, 7);
    rt.assignController(ostrel::kReg2, 0);
    const Bytes extra = {1, 2, 3, 4, 5};
    rt.setExtraData(extra.data(), extra.size());
    // Both runtimes' processors write this same section, which is why saving the second one
    // further down can equal the blob byte for byte.
    recorder().section = {9, 8, 7};
    const Bytes blob = save(rt);
    // Two assignments take 8 bytes each (parameter id and controller), the section 3 and the extra
    // data 5, so the blob is 404 bytes long.
    ASSERT_EQ(blob.size(), 380u + 16 + 3 + 5);

    PluginRuntime other;
    ASSERT_TRUE(other.initialize(instrumentWithTestProcessor()));
    recorder().stateLoads = 0;
    ASSERT_TRUE(other.readState(blob.data(), blob.size()));
    EXPECT_EQ(recorder().readSection, (Bytes{9, 8, 7}));
    // The processor is told of a loaded state once for the whole blob, not once per section or
    // parameter.
    EXPECT_EQ(recorder().stateLoads, 1);
    EXPECT_EQ(other.parameters().plain(ostrel::kVolume), 0.3f);
    EXPECT_EQ(other.outputGainDb(), 4.5f);
    EXPECT_EQ(other.controllerOf(ostrel::kVolume), 7);
    EXPECT_EQ(other.controllerOf(ostrel::kReg2), 0);
    EXPECT_EQ(other.currentProgram(), 3);
    Bytes got;
    other.takeExtraData(got);
    EXPECT_EQ(got, extra);
    EXPECT_EQ(save(other), blob);
}

TEST_F(StateTest, ExtraDataSurvivesABufferOfExactlyTheStateSize) {
    const Bytes extra(100, 0x42);
    rt.setExtraData(extra.data(), extra.size());
    // With an empty section this is 380 + 100 = 480, and the last extra byte lands at index 479,
    // right at the end of the buffer.
    const uint64_t size = rt.stateSize();
    Bytes exact(size);
    ASSERT_EQ(rt.writeState(exact.data(), exact.size()), size);
    EXPECT_EQ(u32At(exact, 376), 100u);
    EXPECT_EQ(exact.back(), 0x42);
    // One byte less and the writer refuses instead of writing past the end.
    Bytes small(size - 1);
    EXPECT_EQ(rt.writeState(small.data(), small.size()), 0u);
}

TEST_F(StateTest, AProcessorThatOverrunsItsSizeCostsOnlyTheExtraData) {
    const Bytes extra(8, 0x42);
    rt.setExtraData(extra.data(), extra.size());
    recorder().section = {1, 2};
    recorder().overwrite = 6; // writes 8 bytes after announcing 2
    // The announced size is 380 + 2 + 8 = 390. With 8 section bytes instead of 2 the fixed fields
    // end at 388, which fits, but the 8 extra bytes would end at 396, so they are left out and
    // their size is written as 0.
    Bytes exact(rt.stateSize());
    const uint64_t written = rt.writeState(exact.data(), exact.size());
    ASSERT_GT(written, 0u);
    ASSERT_LE(written, exact.size());
    exact.resize(written);
    EXPECT_EQ(u32At(exact, 360), 8u);
    EXPECT_EQ(u32At(exact, exact.size() - 4), 0u); // extra data dropped
    PluginRuntime other;
    ASSERT_TRUE(other.initialize(instrumentWithTestProcessor()));
    EXPECT_TRUE(other.readState(exact.data(), exact.size()));
}

TEST_F(StateTest, RejectedBlobsChangeNothing) {
    rt.setParameter(ostrel::kVolume, 0.7f);
    rt.setOutputGainDb(-2.0f);
    rt.assignController(ostrel::kTune, 3);
    rt.selectProgram(2);
    // Set again because choosing a program replaces parameter values, and the state to protect
    // should hold this volume.
    rt.setParameter(ostrel::kVolume, 0.7f);
    const Bytes extra = {7, 7};
    rt.setExtraData(extra.data(), extra.size());
    const Bytes before = save(rt);

    // A valid blob with different values, then damaged copies of it.
    PluginRuntime source;
    ASSERT_TRUE(source.initialize(instrumentWithTestProcessor()));
    source.setParameter(ostrel::kVolume, 0.1f);
    recorder().section = {1, 2, 3, 4};
    const Bytes good = save(source);
    // rt writes the shared section as well, and `before` was saved while it was empty. Left
    // filled, it would make every later save differ even though rt had not changed.
    recorder().section.clear();

    std::vector<std::pair<const char*, Bytes>> bad;
    Bytes tag = good;
    tag[0] = 'X';
    bad.emplace_back("tag", tag);
    Bytes version = good;
    version[4] = 2;
    bad.emplace_back("version", version);
    Bytes count = good;
    count[12] = 200; // more entries than the blob holds
    bad.emplace_back("count", count);
    bad.emplace_back("cut in the entries", Bytes(good.begin(), good.begin() + 100));
    // The section's 4 bytes lie at 364 to 367, so a cut at 366 leaves two of them. For the same
    // reason the gain sits at 368 in this blob, not at 364.
    bad.emplace_back("cut in the section", Bytes(good.begin(), good.begin() + 366));
    Bytes section = good;
    section[360] = 0xFF; // section size beyond the blob
    bad.emplace_back("section size", section);
    // A gain that is not finite refuses the whole blob, whereas a finite one outside the range is
    // clamped and taken.
    for (float gain : {NAN, INFINITY, -INFINITY}) {
        Bytes g = good;
        std::memcpy(&g[368], &gain, 4);
        bad.emplace_back("gain", g);
    }
    // The shortest blob that is taken has 20 bytes, a header with no entries and a section size of
    // 0, so 19 is just too few.
    bad.emplace_back("short", Bytes(good.begin(), good.begin() + 19));
    Bytes newer = good;
    newer[8] = 2; // a state version this one does not know
    bad.emplace_back("newer", newer);
    for (float value : {NAN, INFINITY, -INFINITY}) {
        Bytes v = good;
        std::memcpy(&v[20 + 8 * 40], &value, 4); // Volume
        bad.emplace_back("value", v);
    }

    for (const auto& [what, blob] : bad) {
        recorder().stateReads = 0;
        EXPECT_FALSE(rt.checkState(blob.data(), blob.size())) << what;
        EXPECT_FALSE(rt.readState(blob.data(), blob.size())) << what;
        EXPECT_EQ(save(rt), before) << what;
        // The processor must not see its section until the whole blob has passed the checks,
        // because the runtime could not undo what the processor had already taken in.
        EXPECT_EQ(recorder().stateReads, 0) << what;
    }
    EXPECT_FALSE(rt.readState(nullptr, 380));
    EXPECT_FALSE(rt.checkState(nullptr, 380));
    // The check alone takes a good blob and changes nothing.
    recorder().stateReads = 0;
    EXPECT_TRUE(rt.checkState(good.data(), good.size()));
    EXPECT_EQ(save(rt), before);
    EXPECT_EQ(recorder().stateReads, 0);
}

TEST_F(StateTest, AProcessorRefusingItsSectionStillGetsTheRestApplied) {
    PluginRuntime source;
    ASSERT_TRUE(source.initialize(instrumentWithTestProcessor()));
    source.setParameter(ostrel::kVolume, 0.1f);
    source.setOutputGainDb(-4.0f);
    source.assignController(ostrel::kTune, 9);
    source.selectProgram(6);
    const Bytes extra = {5, 6, 7};
    source.setExtraData(extra.data(), extra.size());
    recorder().section = {1, 2, 3, 4};
    const Bytes good = save(source);
    recorder().section.clear();

    // The blob does not mention this assignment. Its loss below shows that a stored list replaces
    // the current one and is not merged into it.
    rt.assignController(ostrel::kLfoRate, 4);
    recorder().acceptState = false;
    recorder().stateReads = 0;
    recorder().stateLoads = 0;
    // False does not mean unchanged here: the blob itself was valid, so everything except the
    // processor's section is applied, and the processor is still told of the load.
    EXPECT_FALSE(rt.readState(good.data(), good.size()));
    EXPECT_EQ(recorder().stateReads, 1);
    EXPECT_EQ(recorder().stateLoads, 1);
    // Compared with the source and not with 0.1, since the source chose program 6 after setting
    // its volume.
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), source.parameters().plain(ostrel::kVolume));
    EXPECT_EQ(rt.outputGainDb(), -4.0f);
    EXPECT_EQ(rt.controllerOf(ostrel::kTune), 9);
    EXPECT_EQ(rt.controllerOf(ostrel::kLfoRate), -1);
    EXPECT_EQ(rt.currentProgram(), 6);
    Bytes got;
    rt.takeExtraData(got);
    EXPECT_EQ(got, extra);
    // What it wrote back is the source's state but for the refused section.
    Bytes expected = good;
    // Takes out the 4 section bytes and sets their size to 0, which moves the gain and all that
    // follows it back by 4.
    expected.erase(expected.begin() + 364, expected.begin() + 368);
    expected[360] = 0;
    EXPECT_EQ(save(rt), expected);
}

TEST_F(StateTest, ABlobCutAfterTheProcessorSectionLeavesTheRestAtDefaults) {
    rt.setOutputGainDb(-2.0f);
    rt.assignController(ostrel::kTune, 3);
    const Bytes extra = {7};
    rt.setExtraData(extra.data(), extra.size());
    Blob blob;
    // 16 + 8 + 4 = 28 bytes, ending before the gain. The missing gain and assignments keep their
    // current values, while the program becomes -1 and the extra data is emptied.
    blob.header(1).u32(41).f32(0.5f).u32(0); // volume 0.5, empty section
    ASSERT_TRUE(rt.readState(blob.b.data(), blob.b.size()));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.5f);
    EXPECT_EQ(rt.outputGainDb(), -2.0f);
    EXPECT_EQ(rt.controllerOf(ostrel::kTune), 3);
    EXPECT_EQ(rt.currentProgram(), -1);
    // Starts with a byte in it so that the check proves takeExtraData() empties the vector when
    // there is nothing to hand over.
    Bytes got{1};
    rt.takeExtraData(got);
    EXPECT_TRUE(got.empty());

    // 20 bytes, nothing in them.
    rt.selectProgram(4);
    rt.setExtraData(extra.data(), extra.size());
    Blob empty;
    empty.header(0).u32(0);
    ASSERT_TRUE(rt.readState(empty.b.data(), empty.b.size()));
    EXPECT_EQ(rt.currentProgram(), -1);
    rt.takeExtraData(got);
    EXPECT_TRUE(got.empty());

    // n = 3 in 30 bytes.
    Blob three;
    // Three entries need 24 bytes after the header, 40 in all, so the reader has to compare the
    // count with the length before it reads them.
    three.header(3).u32(1).f32(0.1f).u32(2).u32(0);
    three.b.resize(30);
    EXPECT_FALSE(rt.readState(three.b.data(), three.b.size()));
}

TEST_F(StateTest, StoredValuesAreCheckedLikeOutsideInput) {
    Blob blob;
    blob.header(4)
        .u32(41)
        .f32(7.0f) // volume beyond its range
        .u32(18)
        .f32(-50.0f) // register below its range
        .u32(999)
        .f32(0.5f) // unknown id
        .u32(19)
        .f32(1.6f)    // waveform quantised
        .u32(0)       // no section
        .f32(1000.0f) // gain far too high
        .u32(4)
        .u32(41)
        .u32(7)
        .u32(4)
        .u32(7) // controller 7 again: the later entry keeps it
        .u32(5)
        .u32(0xFFFFFFFB) // -5: no controller
        .u32(6)
        .u32(500)                       // beyond 127: no controller
        .u32(static_cast<uint32_t>(-9)) // program below -1
        .u32(1000)
        .u32(1); // extra size beyond the blob: empty
    // Bad ids, ranges and sizes do not refuse a blob: values go to the nearest limit or step, the
    // unknown id is skipped, and bad controllers, program and extra size fall back to none.
    ASSERT_TRUE(rt.readState(blob.b.data(), blob.b.size()));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f);
    EXPECT_EQ(rt.parameters().plain(ostrel::kReg1), 0.0f);
    // The stored 1.6 rounds to step 2, the top of the range, hence 1.0 when normalized.
    EXPECT_EQ(rt.parameters().plain(ostrel::kWave1), 2.0f);
    EXPECT_EQ(rt.parameters().normalized(ostrel::kWave1), 1.0f);
    EXPECT_EQ(rt.outputGainDb(), PluginRuntime::kMaxOutputGainDb);
    EXPECT_EQ(rt.controllerOf(ostrel::kVolume), -1);
    EXPECT_EQ(rt.controllerOf(ostrel::kTune), 7);
    EXPECT_EQ(rt.controllerOf(ostrel::kLfoRate), -1);
    EXPECT_EQ(rt.controllerOf(ostrel::kVoice1Level), -1);
    EXPECT_EQ(rt.currentProgram(), -1);

    Blob quiet;
    // The blob ends right after the gain, so the reader also takes one without assignments,
    // program or extra data.
    quiet.header(0).u32(0).f32(-1e6f);
    ASSERT_TRUE(rt.readState(quiet.b.data(), quiet.b.size()));
    EXPECT_EQ(rt.outputGainDb(), PluginRuntime::kMinOutputGainDb);
}

// A damaged state says why it is refused, and one taken with values out
// of range says which were clamped: the editor and the standalone pass
// the words on.
TEST_F(StateTest, ARefusedOrClampedStateSaysWhy) {
    rt.setParameter(ostrel::kVolume, 0.7f);
    const Bytes before = save(rt);
    const Bytes good = save(rt);
    const auto with = [&](size_t at, float value) {
        Bytes b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    Bytes newer = good;
    newer[8] = 3;
    Bytes format = good;
    format[4] = 2;
    const std::pair<Bytes, std::string> refused[] = {
        {with(20 + 8 * 40, NAN), "holds a value that is not a number for Volume"},
        {with(20 + 8 * 17, INFINITY), "holds a value that is not a number for Reg 1"},
        {newer, "was saved by a newer version (state version 3; this one reads up to 1)"},
        {format, "is in another format (version 2)"},
        {Bytes(good.begin(), good.begin() + 100), "is cut short"},
        {with(364, NAN), "holds an output gain that is not a number"},
    };
    for (const auto& [blob, why] : refused) {
        PluginRuntime::StateReading reading;
        EXPECT_FALSE(rt.readState(blob.data(), blob.size(), &reading)) << why;
        EXPECT_EQ(reading.refused, why);
        // readState(), stateRefusal() and stateValues() have to agree on each blob, and none of
        // them may alter the runtime.
        EXPECT_EQ(rt.stateRefusal(blob.data(), blob.size()), why);
        std::vector<float> values;
        EXPECT_FALSE(rt.stateValues(blob.data(), blob.size(), values)) << why;
        EXPECT_EQ(save(rt), before) << why;
    }
    // Out of range: taken, clamped, with a word naming them.
    const Bytes high = with(20 + 8 * 40, 1e30f);
    PluginRuntime::StateReading reading;
    ASSERT_TRUE(rt.readState(high.data(), high.size(), &reading));
    EXPECT_EQ(reading.refused, "");
    EXPECT_EQ(reading.note, "1 value was out of range and set to the nearest it can take: Volume");
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f);
    Bytes many = good;
    for (uint32_t i = 0; i < 5; ++i) {
        const float v = -1e30f;
        std::memcpy(&many[20 + 8 * i], &v, 4);
    }
    // The same reading is passed again on purpose: each call has to replace the earlier note, and
    // the clean blob at the end has to leave it empty.
    ASSERT_TRUE(rt.readState(many.data(), many.size(), &reading));
    EXPECT_NE(reading.note.find("5 values were out of range"), std::string::npos) << reading.note;
    // Three of the five names are written out and the others only counted, which keeps the note
    // short.
    EXPECT_NE(reading.note.find(" and 2 more"), std::string::npos) << reading.note;
    ASSERT_TRUE(rt.readState(good.data(), good.size(), &reading));
    EXPECT_EQ(reading.note, "");
}

TEST_F(StateTest, LockedParametersKeepTheirValueWhileTheSwitchIsOn) {
    Blob blob;
    blob.header(1).u32(41).f32(0.2f).u32(0);
    // A lock needs both the parameter's own mark and the switch. The mark stays set when the
    // switch goes off, yet the same blob then brings the volume to 0.2.
    rt.setParameterLocked(ostrel::kVolume, true);
    rt.setLockSwitch(true);
    ASSERT_TRUE(rt.readState(blob.b.data(), blob.b.size()));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 1.0f);
    rt.setLockSwitch(false);
    ASSERT_TRUE(rt.readState(blob.b.data(), blob.b.size()));
    EXPECT_EQ(rt.parameters().plain(ostrel::kVolume), 0.2f);
}

// One limit both ways: a blob is taken only when the blob written after it
// stays within the limit, and the writer never gives what the reader
// would refuse. The bound holds every saved parameter and a controller
// for each parameter, whatever the blob itself carried.
TEST_F(StateTest, WhatIsReadCanBeWrittenAndWhatIsWrittenReadsBack) {
    const uint64_t limit = PluginRuntime::kMaxStateBytes;
    const uint64_t room = limit - rt.stateBound(0, 0); // the extra data that fits
    // A blob of the limit's size with no parameters: its extra data alone
    // fills it, so the state written after it would not fit.
    const auto blobWithExtra = [](uint64_t extra) {
        Blob b;
        b.header(0).u32(0).f32(0.0f).u32(0).u32(0).u32(uint32_t(extra));
        b.b.resize(b.b.size() + extra, 0x5A);
        return b.b;
    };
    // The fields around the extra data take 36 bytes: 16 of header, then section size, gain,
    // assignment count, program and extra size at 4 each. That makes the blob exactly as long as
    // the limit.
    const Bytes full = blobWithExtra(limit - 36);
    ASSERT_EQ(full.size(), limit);
    EXPECT_FALSE(rt.checkState(full.data(), full.size()));
    EXPECT_FALSE(rt.readState(full.data(), full.size()));

    const Bytes fits = blobWithExtra(room);
    ASSERT_TRUE(rt.readState(fits.data(), fits.size()));
    // Gives each parameter a controller in the valid range 0 to 127, so the assignment list grows
    // well past the empty one that was read while the largest extra data is held.
    for (uint32_t c = 0; c < rt.parameters().count(); ++c) rt.assignController(c, int32_t(c % 128));
    const Bytes written = save(rt);
    ASSERT_FALSE(written.empty());
    EXPECT_LE(written.size(), limit);
    PluginRuntime other;
    ASSERT_TRUE(other.initialize(instrumentWithTestProcessor()));
    EXPECT_TRUE(other.readState(written.data(), written.size()));

    // Extra data past the bound is never written.
    const Bytes more(room + 1, 1);
    rt.setExtraData(more.data(), more.size());
    Bytes out(rt.stateSize());
    // The size is still reported for oversized extra data; it is the write that refuses, with 0.
    EXPECT_EQ(rt.writeState(out.data(), out.size()), 0u);
    // Anything larger than the limit is refused whatever it holds.
    Bytes over = fits;
    over.resize(limit + 1);
    EXPECT_FALSE(rt.readState(over.data(), over.size()));
}

TEST_F(StateTest, StateFilesSaveAndLoad) {
    // mkdtemp() overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/kmo-state-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Neither "deep" nor "er" exists yet, so saving has to create the missing folders.
    const std::string path = std::string(folder) + "/deep/er/state.qva";
    rt.setParameter(ostrel::kVolume, 0.4f);
    ASSERT_TRUE(rt.saveStateFile(path));
    PluginRuntime other;
    ASSERT_TRUE(other.initialize(instrumentWithTestProcessor()));
    ASSERT_TRUE(other.loadStateFile(path));
    EXPECT_EQ(other.parameters().plain(ostrel::kVolume), 0.4f);
    EXPECT_FALSE(other.loadStateFile(std::string(folder) + "/missing.qva"));
    std::system((std::string("rm -rf ") + folder).c_str());
}

} // namespace
