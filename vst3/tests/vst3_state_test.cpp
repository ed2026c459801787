// State exchange through the host's streams.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "mini_host.h"

namespace {

using namespace mini_host;

class Vst3State : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(instance.start()); }

    std::vector<uint8_t> state() {
        MemoryStream s;
        EXPECT_EQ(instance.component()->getState(&s), kResultOk);
        return s.bytes;
    }
    // The state the runtime holds, as the host cannot see it.
    std::vector<uint8_t> sound() {
        std::vector<uint8_t> b(instance.runtime().stateSize());
        b.resize(instance.runtime().writeState(b.data(), b.size()));
        return b;
    }
    void changeSomething() {
        IEditController* c = instance.controller();
        c->setParamNormalized(qva::kProgramParamId, 4.0 / 15.0);
        c->setParamNormalized(instance.runtime().parameters().row(ostrel::kVolume).id, 0.123);
    }

    Instance instance;
};

TEST_F(Vst3State, ARoundTripRestoresEveryParameterAndTheProgram) {
    changeSomething();
    const std::vector<uint8_t> saved = state();
    const int32_t program = instance.runtime().currentProgram();
    ASSERT_EQ(program, 4);
    instance.controller()->setParamNormalized(qva::kProgramParamId, 1.0);
    instance.controller()->setParamNormalized(instance.runtime().parameters().row(ostrel::kVolume).id, 0.9);
    MemoryStream in(saved);
    ASSERT_EQ(instance.component()->setState(&in), kResultOk);
    EXPECT_EQ(instance.runtime().currentProgram(), program);
    EXPECT_EQ(state(), saved);
    MemoryStream viaController;
    ASSERT_EQ(instance.controller()->getState(&viaController), kResultOk);
    EXPECT_EQ(viaController.bytes, saved);
    MemoryStream again(saved);
    EXPECT_EQ(instance.controller()->setState(&again), kResultOk);
    EXPECT_EQ(instance.controller()->setComponentState(&again), kResultOk);
}

TEST_F(Vst3State, StreamsWithoutALengthAreReadInChunksFromTheirStart) {
    changeSomething();
    std::vector<uint8_t> saved = state();
    const size_t blob = saved.size();
    instance.controller()->setParamNormalized(qva::kProgramParamId, 0.0);
    {
        MemoryStream s(saved);
        s.noSeek = true;
        ASSERT_EQ(instance.component()->setState(&s), kResultOk);
        EXPECT_EQ(s.reads, static_cast<int>((blob + 4095) / 4096) + 1); // the last read gives 0 bytes
        EXPECT_EQ(instance.runtime().currentProgram(), 4);
    }
    for (bool noLength : {false, true}) {
        instance.controller()->setParamNormalized(qva::kProgramParamId, 0.0);
        MemoryStream s(saved);
        s.noLength = noLength;
        s.pos = blob / 2; // the host left the stream in the middle
        s.maxRead = noLength ? 100 : 0;
        EXPECT_EQ(instance.component()->setState(&s), kResultOk);
        EXPECT_EQ(instance.runtime().currentProgram(), 4) << noLength;
    }
}

// A stream read in chunks whose read fails after some bytes: what came
// before the failure is parsed, so a stream that fails at its end instead
// of giving 0 bytes restores the state, and one cut short is refused whole.
TEST_F(Vst3State, AChunkedReadThatFailsParsesWhatCameBefore) {
    changeSomething();
    const std::vector<uint8_t> saved = state();
    instance.controller()->setParamNormalized(qva::kProgramParamId, 0.0);
    const std::vector<uint8_t> before = sound();
    MemoryStream cut(saved);
    cut.noSeek = true;
    cut.maxRead = 100;
    cut.failAt = int64_t(saved.size()) / 2;
    EXPECT_EQ(instance.component()->setState(&cut), kResultFalse) << "half a state";
    EXPECT_EQ(sound(), before) << "refused whole";
    MemoryStream s(saved);
    s.noSeek = true;
    s.maxRead = 100;
    s.failAtEnd = true;
    EXPECT_EQ(instance.component()->setState(&s), kResultOk);
    EXPECT_EQ(instance.runtime().currentProgram(), 4);
    EXPECT_EQ(state(), saved);
}

// Hosts whose streams hand out a few bytes per read, with or without a
// length: the state comes back as from one whole read. The controller's
// component state is this object's state already: it reads nothing.
TEST_F(Vst3State, ShortReadsRestoreWhatOneWholeReadRestores) {
    changeSomething();
    const std::vector<uint8_t> saved = state();
    const ParamID volume = instance.runtime().parameters().row(ostrel::kVolume).id;
    struct Path {
        const char* what;
        bool noSeek, noLength;
    } paths[] = {{"seekable", false, false}, {"no length", false, true}, {"no seek", true, false}};
    for (const Path& p : paths)
        for (size_t perRead : {1u, 7u, 100u}) {
            SCOPED_TRACE(std::string(p.what) + ", " + std::to_string(perRead) + " bytes a read");
            instance.controller()->setParamNormalized(qva::kProgramParamId, 0.0);
            instance.controller()->setParamNormalized(volume, 0.9);
            MemoryStream s(saved);
            s.noSeek = p.noSeek;
            s.noLength = p.noLength;
            s.maxRead = perRead;
            EXPECT_EQ(instance.component()->setState(&s), kResultOk);
            EXPECT_GE(s.reads, int(saved.size() / perRead));
            EXPECT_EQ(state(), saved);
            MemoryStream again(saved);
            again.noSeek = p.noSeek;
            again.maxRead = perRead;
            EXPECT_EQ(instance.controller()->setComponentState(&again), kResultOk);
            EXPECT_EQ(again.reads, 0);
            EXPECT_EQ(state(), saved);
        }
}

// A stream that ends before its state does, read in pieces, is refused and
// changes nothing: one whose length promises more bytes than it gives, one
// without a length cut inside the values, one whose read fails half-way.
TEST_F(Vst3State, AStreamThatEndsEarlyIsRefusedWhateverItsReads) {
    changeSomething();
    const std::vector<uint8_t> before = sound();
    instance.controller()->setParamNormalized(qva::kProgramParamId, 1.0);
    const std::vector<uint8_t> other = state();
    MemoryStream restore(before);
    ASSERT_EQ(instance.component()->setState(&restore), kResultOk);
    const std::vector<uint8_t> cut(other.begin(), other.begin() + 16 + 8 * 10);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        size_t fakeSize;
        bool noSeek;
        int64_t failAt;
    } cases[] = {
        {"the length promises more", other, other.size() + 16, false, -1},
        {"cut inside the values, no seek", cut, 0, true, -1},
        {"a read fails half-way", other, 0, false, int64_t(other.size() / 2)},
        {"a read fails half-way, no seek", other, 0, true, int64_t(other.size() / 2)},
    };
    for (const Case& c : cases)
        for (size_t perRead : {1u, 7u, 100u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(perRead) + " bytes a read");
            MemoryStream s(c.bytes);
            s.fakeSize = c.fakeSize;
            s.noSeek = c.noSeek;
            s.failAt = c.failAt;
            s.maxRead = perRead;
            EXPECT_EQ(instance.component()->setState(&s), kResultFalse);
            EXPECT_EQ(sound(), before);
        }
}

TEST_F(Vst3State, TheSizeBoundHoldsForBothPaths) {
    // A length-known stream of exactly 64 MiB is read whole (and rejected as
    // a blob); one byte more is read in chunks until the bound.
    MemoryStream exact;
    exact.bytes.assign(size_t(64) << 20, 0);
    EXPECT_EQ(instance.component()->setState(&exact), kResultFalse);
    EXPECT_EQ(exact.reads, 1);
    MemoryStream over;
    over.bytes.assign((size_t(64) << 20) + 1, 0);
    EXPECT_EQ(instance.component()->setState(&over), kResultFalse);
    EXPECT_EQ(over.reads, (64 << 20) / 4096 + 1);
}

// A state the host can set is one the host can get back: a valid blob of
// 64 MiB whose rewrite would not fit is refused, the largest one that
// fits comes back through getState and sets again.
TEST_F(Vst3State, WhatSetStateTakesGetStateGivesBack) {
    const auto blobWithExtra = [](uint64_t extra) {
        std::vector<uint8_t> b;
        const auto u32 = [&b](uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        };
        for (uint32_t v : {0x51564153u, 1u, 1u, 0u, 0u, 0u, 0u, 0u}) u32(v); // no parameters, gain 0
        u32(uint32_t(extra));
        b.resize(b.size() + extra, 0x33);
        return b;
    };
    const uint64_t limit = qva::PluginRuntime::kMaxStateBytes;
    MemoryStream full(blobWithExtra(limit - 36));
    ASSERT_EQ(full.bytes.size(), limit);
    EXPECT_EQ(instance.component()->setState(&full), kResultFalse);
    MemoryStream fits(blobWithExtra(limit - instance.runtime().stateBound(0, 0)));
    ASSERT_EQ(instance.component()->setState(&fits), kResultOk);
    MemoryStream out;
    ASSERT_EQ(instance.component()->getState(&out), kResultOk);
    EXPECT_LE(out.bytes.size(), limit);
    MemoryStream back(out.bytes);
    EXPECT_EQ(instance.component()->setState(&back), kResultOk);
}

TEST_F(Vst3State, BadStreamsAndBadBlobsChangeNothing) {
    changeSomething();
    const std::vector<uint8_t> before = sound();
    std::vector<uint8_t> other = before;
    other[0] = 'X';
    std::vector<uint8_t> cut(before.begin(), before.begin() + 24);
    std::vector<uint8_t> oversize = before;
    oversize[12] = 0xFF, oversize[13] = 0xFF; // parameter count beyond the blob
    // A blob that would change the program if it were applied.
    instance.controller()->setParamNormalized(qva::kProgramParamId, 1.0);
    const std::vector<uint8_t> program15 = state();
    MemoryStream restore(before);
    ASSERT_EQ(instance.component()->setState(&restore), kResultOk);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t failAt;
        bool noSeek;
    } cases[] = {
        {"another tag", other, -1, false},
        {"cut inside the values", cut, -1, false},
        {"oversize count", oversize, -1, false},
        {"failing known-length read", program15, 10, false},
        {"failing chunked read", program15, int64_t(program15.size()) - 3, true},
        {"empty", {}, -1, false},
        {"empty unseekable", {}, -1, true},
    };
    for (const Case& c : cases) {
        MemoryStream s(c.bytes);
        s.failAt = c.failAt;
        s.noSeek = c.noSeek;
        EXPECT_EQ(instance.component()->setState(&s), kResultFalse) << c.what;
        EXPECT_EQ(sound(), before) << c.what;
    }
    EXPECT_EQ(instance.component()->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(instance.component()->getState(nullptr), kInvalidArgument);
}

// A project's state that is damaged (a value that is not a number) or of
// a newer version is refused whole, the sound kept, and the editor gets
// the reason; values out of range are taken clamped, with a word.
TEST_F(Vst3State, ARefusedStateKeepsTheSoundAndLeavesTheReasonForTheEditor) {
    changeSomething();
    const std::vector<uint8_t> saved = state();
    const size_t volumeAt = 20 + 8 * size_t(ostrel::kVolume);
    const auto with = [&](size_t at, const void* bytes) {
        std::vector<uint8_t> b = saved;
        std::memcpy(&b[at], bytes, 4);
        return b;
    };
    const float nan = NAN, huge = 1e30f;
    const uint32_t newer = 2;
    instance.controller()->setParamNormalized(qva::kProgramParamId, 1.0);
    const std::vector<uint8_t> before = sound();
    const std::pair<std::vector<uint8_t>, std::string> refused[] = {
        {with(volumeAt, &nan), "it holds a value that is not a number for Volume"},
        {with(8, &newer), "it was saved by a newer version (state version 2; this one reads up to 1)"},
        {std::vector<uint8_t>(saved.begin(), saved.begin() + 40), "it is cut short"},
    };
    for (const auto& [bytes, why] : refused) {
        const uint32_t notices = instance.runtime().stateNoticeCount();
        MemoryStream in(bytes);
        EXPECT_EQ(instance.component()->setState(&in), kResultFalse) << why;
        EXPECT_EQ(sound(), before) << why;
        EXPECT_GT(instance.runtime().stateNoticeCount(), notices) << why;
        EXPECT_EQ(instance.runtime().stateNotice(), "state not loaded: " + why + "; the sound is kept");
    }
    MemoryStream high(with(volumeAt, &huge));
    EXPECT_EQ(instance.component()->setState(&high), kResultOk);
    EXPECT_EQ(instance.runtime().parameters().plain(ostrel::kVolume), 1.0f);
    EXPECT_EQ(instance.runtime().stateNotice(),
              "state loaded, 1 value was out of range and set to the nearest it can take: Volume");
    // A clean state takes the word back.
    MemoryStream clean(saved);
    EXPECT_EQ(instance.component()->setState(&clean), kResultOk);
    EXPECT_EQ(instance.runtime().stateNotice(), "");
}

// A state refused (a newer version's, a damaged one) is what the host's
// saves get back until the sound changes: saving the project keeps it.
// The editor's size alone is no change of the sound; a state taken after
// it, or an edit, ends it.
TEST_F(Vst3State, ARefusedStateIsGivenBackToTheHostsSavesUntilTheSoundChanges) {
    changeSomething();
    std::vector<uint8_t> newer = state();
    newer[8] = 2;
    const std::vector<uint8_t> cutShort(newer.begin(), newer.begin() + 40);
    double volume = 0.3;
    for (const std::vector<uint8_t>& refused : {newer, cutShort}) {
        volume += 0.2;
        MemoryStream in(refused);
        ASSERT_EQ(instance.component()->setState(&in), kResultFalse);
        const std::vector<uint8_t> ours = sound();
        EXPECT_EQ(state(), refused);
        EXPECT_EQ(state(), refused) << "a second save";
        instance.plugin().setEditorSize(900, 500, 1.5f);
        EXPECT_EQ(state(), refused) << "the editor resized";
        instance.controller()->setParamNormalized(instance.runtime().parameters().row(ostrel::kVolume).id,
                                                  volume);
        const std::vector<uint8_t> edited = state();
        EXPECT_NE(edited, refused);
        EXPECT_NE(edited, ours) << "the edit is in it";
        EXPECT_EQ(state(), edited) << "the refused state is gone";
    }
    MemoryStream in(newer);
    ASSERT_EQ(instance.component()->setState(&in), kResultFalse);
    const std::vector<uint8_t> taken = sound();
    MemoryStream clean(taken);
    ASSERT_EQ(instance.component()->setState(&clean), kResultOk);
    EXPECT_TRUE(qva::PluginRuntime::sameSound(state(), taken)) << "a state taken ends it";
}

} // namespace

namespace {

using namespace mini_host;

// A host that reads every parameter's value again at each restart, as a
// host's controls do: what it holds after the restores is what it shows
// and saves.
class ReadingHandler final : public RecordingHandler {
public:
    tresult restartComponent(int32_t flags) override {
        record('r', 0, flags);
        if ((flags & kParamValuesChanged) && controller)
            for (uint32_t k = 0; k < ids.size(); ++k) values[k] = controller->getParamNormalized(ids[k]);
        return kResultOk;
    }
    IEditController* controller = nullptr;
    std::vector<ParamID> ids;
    std::vector<double> values;
};

// A host restoring a project gives the object its program and its state,
// in either order, with no tick of the object's own between them (no
// view, no run loop): its next call on its UI thread pays what it is
// owed. The host then holds the state's values, not the program's: the
// state owes one restart (kParamValuesChanged) as the program does.
TEST(Vst3StateRestore, TheHostHoldsTheStatesValuesAfterTheProgramAndTheState) {
    std::vector<uint8_t> saved;
    int32_t program = 0;
    {
        Instance edited;
        ASSERT_TRUE(edited.start());
        edited.controller()->setParamNormalized(qva::kProgramParamId, 6.0 / 15.0);
        const qva::ParameterTable& t = edited.runtime().parameters();
        for (uint32_t k : {uint32_t(ostrel::kVolume), 0u, 3u})
            edited.controller()->setParamNormalized(t.row(k).id, 0.25 + 0.1 * k / t.count());
        program = edited.runtime().currentProgram();
        MemoryStream s;
        ASSERT_EQ(edited.component()->getState(&s), kResultOk);
        saved = s.bytes;
    }
    struct Case {
        const char* name;
        bool programFirst;
    } cases[] = {{"the program, then the state", true}, {"the state, then the program", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instance i;
        ASSERT_TRUE(i.start());
        ReadingHandler handler;
        handler.controller = i.controller();
        const qva::ParameterTable& t = i.runtime().parameters();
        for (uint32_t k = 0; k < t.count(); ++k) handler.ids.push_back(t.row(k).id);
        handler.values.assign(t.count(), -1.0);
        i.controller()->setComponentHandler(&handler);
        const double programValue = program / 15.0;
        MemoryStream in(saved);
        if (c.programFirst) {
            ASSERT_EQ(i.controller()->setParamNormalized(qva::kProgramParamId, programValue), kResultOk);
        }
        ASSERT_EQ(i.component()->setState(&in), kResultOk);
        if (!c.programFirst) {
            ASSERT_EQ(i.controller()->setParamNormalized(qva::kProgramParamId, programValue), kResultOk);
        }
        i.controller()->getParameterCount(); // the host's next call
        ASSERT_FALSE(handler.calls.empty()) << "the host was not told";
        EXPECT_EQ(handler.calls.back().kind, 'r');
        for (uint32_t k = 0; k < t.count(); ++k)
            EXPECT_DOUBLE_EQ(handler.values[k], i.controller()->getParamNormalized(t.row(k).id))
                << t.row(k).name;
        EXPECT_EQ(i.plugin().owedHostRestart(), 0);
        i.controller()->setComponentHandler(nullptr);
    }
}

// A host that keeps its own copy of each value (normalised) beside its
// controls: at a restart it reads every value and takes each one that
// differs from its copy for the object's own change, into its control.
class ShadowingHandler final : public RecordingHandler {
public:
    tresult restartComponent(int32_t flags) override {
        record('r', 0, flags);
        if (flags & kParamValuesChanged) reread();
        return kResultOk;
    }
    void reread() {
        for (uint32_t k = 0; k < ids.size(); ++k) {
            const double v = controller->getParamNormalized(ids[k]);
            if (v == copies[k]) continue;
            copies[k] = controls[k] = v;
            changes.push_back({k, v});
        }
    }
    // Its copy of a value it sets, converted from the plain value it saved.
    void setCopy(uint32_t k, double plain) { copies[k] = controller->plainParamToNormalized(ids[k], plain); }
    IEditController* controller = nullptr;
    std::vector<ParamID> ids;
    std::vector<double> copies, controls;
    std::vector<std::pair<uint32_t, double>> changes; // each control it moved, with its value
};

// A host reopening a project (Ardour 7.3's order): its controls from the
// project, each value set through a conversion of the plain value it
// saved; the program; the saved values again, one conversion each; the
// state, and the component state (after it, or before it); then it reads
// the values itself. No view and no run loop tick meanwhile. A restart
// paid inside one of those conversions showed the host the program's
// values between its own copies, and the state's later restart found
// nothing that differed from them: its controls of the edited values
// kept the program's. No control moves to a value the project did not
// hold, even for a moment (the host would mark its preset changed).
TEST(Vst3StateRestore, AHostsControlsKeepTheEditsThroughItsProgramValuesAndState) {
    std::vector<uint8_t> saved;
    std::vector<double> plains, normals;
    int32_t program = 0;
    {
        Instance edited;
        ASSERT_TRUE(edited.start());
        edited.controller()->setParamNormalized(qva::kProgramParamId, 11.0 / 15.0);
        const qva::ParameterTable& t = edited.runtime().parameters();
        for (uint32_t k : {uint32_t(ostrel::kVolume), 0u, 3u}) {
            const ParamID id = t.row(k).id;
            const double v = edited.controller()->getParamNormalized(id);
            edited.controller()->setParamNormalized(id, v > 0.5 ? v - 0.3871 : v + 0.3871);
        }
        program = edited.runtime().currentProgram();
        for (uint32_t k = 0; k < t.count(); ++k) {
            normals.push_back(edited.controller()->getParamNormalized(t.row(k).id));
            plains.push_back(edited.controller()->normalizedParamToPlain(t.row(k).id, normals.back()));
        }
        MemoryStream s;
        ASSERT_EQ(edited.component()->getState(&s), kResultOk);
        saved = s.bytes;
    }
    for (bool componentStateFirst : {false, true}) {
        SCOPED_TRACE(componentStateFirst ? "the component state first" : "the component state after");
        Instance i;
        ASSERT_TRUE(i.start());
        ShadowingHandler host;
        host.controller = i.controller();
        const qva::ParameterTable& t = i.runtime().parameters();
        for (uint32_t k = 0; k < t.count(); ++k) {
            host.ids.push_back(t.row(k).id);
            ParameterInfo info{};
            ASSERT_EQ(i.controller()->getParameterInfo(int32_t(k), info), kResultOk);
            host.copies.push_back(info.defaultNormalizedValue);
        }
        host.controls = normals;
        i.controller()->setComponentHandler(&host);
        for (uint32_t k = 0; k < t.count(); ++k) host.setCopy(k, plains[k]);
        ASSERT_EQ(i.controller()->setParamNormalized(qva::kProgramParamId, program / 15.0), kResultOk);
        for (uint32_t k = 0; k < t.count(); ++k) host.setCopy(k, plains[k]);
        MemoryStream in(saved), again(saved);
        if (componentStateFirst) {
            ASSERT_EQ(i.controller()->setComponentState(&again), kResultOk);
        }
        ASSERT_EQ(i.component()->setState(&in), kResultOk);
        if (!componentStateFirst) {
            ASSERT_EQ(i.controller()->setComponentState(&again), kResultOk);
        }
        host.reread();
        i.controller()->getParameterCount(); // the host's next call
        EXPECT_EQ(i.plugin().owedHostRestart(), 0);
        for (uint32_t k = 0; k < t.count(); ++k) {
            EXPECT_NEAR(i.controller()->getParamNormalized(host.ids[k]), normals[k], 1e-6) << t.row(k).name;
            EXPECT_NEAR(host.controls[k], normals[k], 1e-6) << "the host's control of " << t.row(k).name;
        }
        for (const auto& [k, v] : host.changes)
            EXPECT_NEAR(v, normals[k], 1e-6) << "the host's control of " << t.row(k).name << " moved";
        i.controller()->setComponentHandler(nullptr);
    }
}

} // namespace

namespace {

using namespace mini_host;

// The editor's size, however it came (the host's resize here), goes with
// the state and comes back with it: a view of the restored object answers
// it before attached, at the scale of its time. A state without it (one
// the standalone program wrote, an older project) leaves the size as it is.
TEST(Vst3StateRestore, TheEditorsSizeGoesWithTheState) {
    std::vector<uint8_t> saved, bare;
    {
        Instance edited;
        ASSERT_TRUE(edited.start());
        MemoryStream none;
        ASSERT_EQ(edited.component()->getState(&none), kResultOk);
        bare = none.bytes;
        edited.plugin().setEditorSize(1125, 361, 1.0f);
        MemoryStream s;
        ASSERT_EQ(edited.component()->getState(&s), kResultOk);
        saved = s.bytes;
    }
    Instance i;
    ASSERT_TRUE(i.start());
    MemoryStream in(saved);
    ASSERT_EQ(i.component()->setState(&in), kResultOk);
    int32_t w = 0, h = 0;
    i.plugin().editorSize(w, h, 1.0f);
    EXPECT_EQ(w, 1125);
    EXPECT_EQ(h, 361);
    i.plugin().editorSize(w, h, 1.5f);
    EXPECT_EQ(w, 1688);
    EXPECT_EQ(h, 542);
    IPlugView* view = i.controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect r;
    ASSERT_EQ(view->getSize(&r), kResultOk);
    if (qva::primaryMonitorScale() == 1.0f) {
        EXPECT_EQ(r.getWidth(), 1125);
        EXPECT_EQ(r.getHeight(), 361);
    }
    view->release();
    MemoryStream old(bare);
    ASSERT_EQ(i.component()->setState(&old), kResultOk);
    i.plugin().editorSize(w, h, 1.0f);
    EXPECT_EQ(w, 1125) << "a state without the size changed it";
    // A damaged record is no size.
    uint8_t record[qva::PluginRuntime::kEditorSizeRecordBytes];
    qva::PluginRuntime::encodeEditorSize({0, 361, 1.0f}, record);
    qva::PluginRuntime::EditorSizeRecord out;
    EXPECT_FALSE(qva::PluginRuntime::decodeEditorSize(record, sizeof record, out));
    qva::PluginRuntime::encodeEditorSize({900, 289, 1.5f}, record);
    EXPECT_FALSE(qva::PluginRuntime::decodeEditorSize(record, sizeof record - 1, out));
    ASSERT_TRUE(qva::PluginRuntime::decodeEditorSize(record, sizeof record, out));
    EXPECT_EQ(out.width, 900);
    EXPECT_EQ(out.scale, 1.5f);
}

} // namespace
