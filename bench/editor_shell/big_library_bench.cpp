// The editor root over user libraries of 1,000, 10,000 and 50,000 presets,
// all in one bank or spread over 100, each benchmark reporting its growth
// with the library's size: the start's scan (the root building the strip's
// browser and the drawer over the library), the strip's preset menu opened
// and drawn, the drawer opened and drawn, a paste of 1,000 presets into the
// User bank (and one of 1,000 presets of one name), one preset renamed,
// moved, deleted into the Trash and tagged, and the import of a bank file
// of 4,096 presets, and the frames of those two, of a move of 1,000 and of
// a delete of 1,000 into the Trash as the drawer runs them a step a
// frame. The libraries
// are made once per run in a temporary folder and reached through a link
// as the preset folder; what a benchmark adds is taken away again untimed.
// Each figure follows half a second of warm-up: the first pass over a
// library just written meets the system still writing it back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/disposal.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/tests/editor_root_fixture.h"
#include "presets/preset_bank.h"
#include "presets/preset_field.h"
#include "presets/preset_files.h"

namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"Warm", "Bright", "Dark", "Soft", "Hard", "Wide", "Thin", "Fat"};

// The libraries, a preset's bytes and the bank file of the import.
class Libraries {
public:
    Libraries() {
        char name[] = "/tmp/kmo-big-library-XXXXXX";
        folder_ = mkdtemp(name);
    }
    ~Libraries() { fs::remove_all(folder_); }

    // count presets in banks bank folders ("Bank 000" ...; one bank is
    // "Bank"), with tags, ratings and comments on one in four.
    const std::string& library(int64_t count, int64_t banks) {
        std::string& made = made_[{count, banks}];
        if (!made.empty()) return made;
        made = folder_ + "/lib-" + std::to_string(count) + "-" + std::to_string(banks);
        std::string meta = "tags=Bass,Keys,Lead,Pad\n";
        for (int64_t i = 0; i < count; ++i) {
            const std::string bank = banks > 1 ? "Bank " + number(i % banks) : std::string("Bank");
            if (i < banks) fs::create_directories(made + "/" + bank);
            const std::string file = bank + "/" + kWords[i % 8] + " " + std::to_string(i) + ".ostrelpreset";
            std::ofstream(made + "/" + file, std::ios::binary) << content();
            if (i % 4 == 0) meta += "[" + file + "]\ntags=Pad\nrating=3\ncomment=a comment\n";
        }
        std::ofstream(made + "/.library", std::ios::binary) << meta;
        return made;
    }
    // A preset's bytes: the instrument's state.
    const std::string& content() {
        if (!content_.empty()) return content_;
        qva::PluginRuntime runtime;
        runtime.initialize(ostrel::pluginEntryPoints());
        const std::string path = folder_ + "/state.ostrelpreset";
        runtime.saveStateFile(path);
        content_ = presets_test::readFile(path);
        return content_;
    }
    // A bank file of 4,096 presets, written from a library of its own.
    std::string bankFile(qva::PluginRuntime& runtime) {
        const std::string path = folder_ + "/Imported.ostrelbank";
        if (fs::exists(path)) return path;
        qva::PresetLibrary lib;
        qva::configureLibrary(lib);
        lib.runtime = &runtime;
        lib.folderOverride = library(4096, 1);
        lib.rescan();
        std::string error;
        lib.writeBankFile(lib.data.bankIndexById("Bank"), path, error);
        return path;
    }

private:
    static std::string number(int64_t i) {
        std::string s = std::to_string(i);
        return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
    }
    std::string folder_;
    std::string content_;
    std::map<std::pair<int64_t, int64_t>, std::string> made_;
};

Libraries& libraries() {
    static Libraries l;
    return l;
}

// The editor root's test fixture outside a test: the panel, the real
// runtime and a preset folder that links to one of the libraries.
class Editor : public qv::test::EditorRootTest {
public:
    Editor(int64_t count, int64_t banks) {
        SetUp();
        fs::remove(home.root);
        fs::create_symlink(libraries().library(count, banks), home.root);
    }
    ~Editor() override { TearDown(); }
    void TestBody() override {}

    // The library's writes go through the background writer, as in the
    // instrument's editor.
    void build() {
        buildEditor({0, 0, 1400, 700}, {0, 651, 1400, 49});
        editor->useMetadataWriter();
    }
    void drop() {
        panel->deleteAllChildren();
        editor = nullptr;
        strip = nullptr;
    }
    using EditorRootTest::editor;
    using EditorRootTest::home;
    using EditorRootTest::settle;
    std::optional<qv::InstantAnimationScope> instant;
};

void reportSize(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    state.counters["presets"] = double(state.range(0));
}

// The start's scan: the library, the strip's list and the drawer built,
// with no folder listing kept from before.
void BM_StartScan(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    for (auto _ : state) {
        e.build();
        state.PauseTiming();
        e.drop();
        qva::forgetFolderListings();
        state.ResumeTiming();
    }
    reportSize(state);
}

// The background writer's work finished and taken in (a frame of its own).
void takeInWrites(Editor& e) {
    if (jx::BackgroundWriter* writer = e.editor->library.metadataWriter)
        writer->waitForAll(std::chrono::seconds(30));
}

// Times act with the frame drawn after it and the frame that takes in
// what the writer did for it (the writer's own time left out); undo runs
// untimed.
template <class Act, class Undo> void timeEach(benchmark::State& state, Editor& e, Act act, Undo undo) {
    for (auto _ : state) {
        act();
        e.settle();
        state.PauseTiming();
        takeInWrites(e);
        state.ResumeTiming();
        e.editor->refreshPresets();
        e.settle();
        state.PauseTiming();
        undo();
        e.settle();
        takeInWrites(e);
        e.editor->refreshPresets();
        e.settle();
        // What the edit and its undo handed to the disposal thread is
        // freed before the next edit is timed, as in use, where edits
        // come seconds apart.
        jx::waitForDisposals();
        state.ResumeTiming();
    }
    reportSize(state);
}

// The drawer opened, animations instant from here on.
qv::PresetManager& openDrawer(Editor& e) {
    e.instant.emplace();
    e.editor->togglePresetManager();
    e.settle();
    return *e.editor->presetManager;
}

// A long edit running, or the upkeep its end left for the frames after it.
bool editGoesOn(const qv::PresetManager& m) {
    return m.longEditRunning() || m.settlingLongEdit();
}

// The frames after the first of a long paste or import, until it ends.
void runToTheEnd(Editor& e, qv::PresetManager& m) {
    while (editGoesOn(m)) {
        e.settle();
        e.editor->refreshPresets();
    }
}

// The strip's preset menu opened and drawn once.
void BM_StripMenuOpen(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qva::PresetBank& bank = e.editor->presetBank;
    timeEach(
        state, e, [&] { bank.openPresetMenu(bank.well); }, [&] { bank.freeMenus(); });
}

// The drawer opened (its rescan and lists) and drawn once.
void BM_ManagerOpen(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    const auto close = [&] {
        m.closeManager();
        m.setVisibility(qv::QVWidget::kInvisible);
    };
    close();
    timeEach(
        state, e, [&] { e.editor->togglePresetManager(); }, close);
}

// The clipboard pasted into the User bank with the drawer open on it, the
// pasted presets deleted again untimed; copied picks the clipboard.
void timePastes(benchmark::State& state, int64_t banks,
                const std::function<std::vector<qv::ClipboardEntry>(const qva::LibraryData&)>& copied) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::vector<qv::ClipboardEntry> clipboard = copied(lib.data);
    const auto paste = [&] {
        m.clipboard = clipboard;
        m.clipboardIsCut = false;
        m.currentBank = lib.userBankIndex();
        m.pasteClipboard();
        runToTheEnd(e, m);
    };
    const auto remove = [&] {
        lib.deletePresets(lib.data.banks[size_t(lib.userBankIndex())].presets);
        m.refreshFromLibrary();
    };
    timeEach(state, e, paste, remove);
}

// The paths of the first n user presets of the library.
std::vector<std::string> firstPaths(const qva::LibraryData& data, size_t n) {
    std::vector<std::string> out;
    for (const qva::PresetRec& p : data.presets)
        if (p.program < 0 && out.size() < n) out.push_back(p.path);
    return out;
}

std::vector<std::string> firstThousand(const qva::LibraryData& data) {
    return firstPaths(data, 1000);
}

// The clipboard's entries of these user presets, as a copy makes them
// (with the index each is copied from).
std::vector<qv::ClipboardEntry> entriesOf(const qva::LibraryData& data,
                                          const std::vector<std::string>& paths) {
    std::vector<qv::ClipboardEntry> out;
    for (const std::string& path : paths) out.push_back({-1, path, data.userPresetAt(path)});
    return out;
}

// The first 1,000 user presets of the library.
void BM_PasteOf1000(benchmark::State& state, int64_t banks) {
    timePastes(state, banks,
               [](const qva::LibraryData& data) { return entriesOf(data, firstThousand(data)); });
}

// One preset 1,000 times: a paste of 1,000 presets of one name, each
// needing a free name of its own.
void BM_PasteOf1000OfOneName(benchmark::State& state, int64_t banks) {
    timePastes(state, banks, [](const qva::LibraryData&) {
        return std::vector<qv::ClipboardEntry>(1000, qv::ClipboardEntry{0, std::string()});
    });
}

// The least edit: one preset renamed inline in the drawer (and back,
// untimed); the library scanned again, its metadata saved, the strip and
// the drawer brought up to date.
void BM_RenameOfOnePreset(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::string path =
        lib.data
            .presets[size_t(lib.data.banks[size_t(lib.data.bankIndexById(banks > 1 ? "Bank 000" : "Bank"))]
                                .presets.front())]
            .path;
    const std::string renamed = qva::folderOf(path) + "/Renamed.ostrelpreset";
    // As an inline rename ends: stored, then done by the next upkeep.
    const auto rename = [&](const std::string& from, const std::string& to) {
        m.pendingPresetRename = {true, from, to};
        m.updateFrame();
    };
    const std::string name = qva::baseNameOf(qva::fileNameOf(path));
    timeEach(
        state, e, [&] { rename(path, "Renamed"); }, [&] { rename(renamed, name.c_str()); });
}

// The path of the first preset of the first bank ("Bank 000" or "Bank").
std::string firstPresetPath(const qva::PresetLibrary& lib, int64_t banks) {
    const qva::BankRec& b = lib.data.banks[size_t(lib.data.bankIndexById(banks > 1 ? "Bank 000" : "Bank"))];
    return lib.data.presets[size_t(b.presets.front())].path;
}

// The drawer showing the first bank with the preset at the path selected.
void selectInFirstBank(qv::PresetManager& m, int64_t banks, const std::string& path) {
    m.currentBank = m.library->data.bankIndexById(banks > 1 ? "Bank 000" : "Bank");
    m.refreshSelecting({{-1, path}});
}

// One preset cut and pasted into the User bank through the drawer (and
// back, untimed).
void BM_MoveOfOnePreset(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::string path = firstPresetPath(lib, banks);
    const std::string moved = lib.rootFolder() + "/" + qva::fileNameOf(path);
    const auto move = [&](const std::string& from, int32_t to) {
        m.clipboard = {qv::ClipboardEntry{-1, from}};
        m.clipboardIsCut = true;
        m.currentBank = to;
        m.pasteClipboard();
        runToTheEnd(e, m);
    };
    const int32_t home = lib.data.bankIndexById(banks > 1 ? "Bank 000" : "Bank");
    timeEach(
        state, e, [&] { move(path, lib.userBankIndex()); }, [&] { move(moved, home); });
}

// One preset selected in the drawer deleted into the Trash (written back
// and scanned again, untimed).
void BM_TrashOfOnePreset(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::string path = firstPresetPath(lib, banks);
    const auto select = [&] { selectInFirstBank(m, banks, path); };
    select();
    timeEach(
        state, e,
        [&] {
            m.deleteSelectedPresets();
            runToTheEnd(e, m);
        },
        [&] {
            std::ofstream(path, std::ios::binary) << libraries().content();
            lib.rescan();
            select();
        });
}

// A tag set on one preset selected in the drawer (and taken off, untimed).
void BM_TagOfOnePreset(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    selectInFirstBank(m, banks, firstPresetPath(lib, banks));
    const int32_t tag = lib.data.tagIndex("Keys", true);
    const auto toggle = [&] {
        m.toggleTagOnSelection(tag);
        e.editor->refreshPresets();
    };
    timeEach(state, e, toggle, toggle);
}

// A bank file of 4,096 presets imported through the drawer.
void BM_ImportOf4096(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    const std::string file = libraries().bankFile(e.home.runtime);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const auto remove = [&] {
        std::string error;
        lib.deleteBank(lib.data.bankIndexById("Imported"), error);
        m.refreshFromLibrary();
    };
    timeEach(
        state, e,
        [&] {
            m.finishImport(file);
            runToTheEnd(e, m);
        },
        remove);
}

// The frames of a long paste or import, each step with the frame drawn
// after it, and the frames of the upkeep its end leaves: the figure is
// the whole edit, the counters its longest frame, its first (the plan),
// its longest step between, the one that ends it (the presets taken in)
// and the longest of those after it (the metadata's save, the strip's
// list, the writer's work taken in). Each run starts with the writer's
// work before it done.
template <class Start, class Undo>
void timeFrames(benchmark::State& state, Editor& e, qv::PresetManager& m, Start start, Undo undo) {
    using Clock = std::chrono::steady_clock;
    double longest = 0, first = 0, between = 0, last = 0, after = 0;
    for (auto _ : state) {
        std::vector<double> frames;
        size_t ended = 0;
        // Until the writer's work for it is done and taken in, one frame
        // after the writer has nothing left.
        jx::BackgroundWriter& writer = *e.editor->library.metadataWriter;
        for (bool started = false, last = false; !started || !last;) {
            last = started && !editGoesOn(m) && writer.unfinished() == 0;
            const Clock::time_point t0 = Clock::now();
            const bool running = m.longEditRunning();
            if (started)
                e.editor->refreshPresets();
            else
                start();
            started = true;
            e.settle();
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (running && !m.longEditRunning()) ended = frames.size() - 1;
        }
        first = std::max(first, frames.front());
        last = std::max(last, frames[ended]);
        for (size_t i = 1; i < ended; ++i) between = std::max(between, frames[i]);
        for (size_t i = ended + 1; i < frames.size(); ++i) after = std::max(after, frames[i]);
        for (double f : frames) longest = std::max(longest, f);
        state.PauseTiming();
        undo();
        e.settle();
        takeInWrites(e);
        e.editor->refreshPresets();
        e.settle();
        // What the edit and its undo handed to the disposal thread is
        // freed before the next edit is timed, as in use, where edits
        // come seconds apart.
        jx::waitForDisposals();
        state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["first_frame_ms"] = first;
    state.counters["step_frame_ms"] = between;
    state.counters["last_frame_ms"] = last;
    state.counters["after_frame_ms"] = after;
    reportSize(state);
}

// A paste of the first `count` user presets into the User bank, a frame
// at a time.
void timePasteFrames(benchmark::State& state, int64_t banks, int64_t count) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::vector<qv::ClipboardEntry> clipboard =
        entriesOf(lib.data, firstPaths(lib.data, size_t(count)));
    const auto paste = [&] {
        m.clipboard = clipboard;
        m.clipboardIsCut = false;
        m.currentBank = lib.userBankIndex();
        m.pasteClipboard();
    };
    const auto remove = [&] {
        lib.deletePresets(lib.data.banks[size_t(lib.userBankIndex())].presets);
        m.refreshFromLibrary();
    };
    timeFrames(state, e, m, paste, remove);
}

void BM_PasteOf1000Frames(benchmark::State& state, int64_t banks) {
    timePasteFrames(state, banks, 1000);
}

// A paste of 20,000 presets: many frames' worth of names to choose and of
// records to take in.
void BM_PasteOf20000Frames(benchmark::State& state, int64_t banks) {
    timePasteFrames(state, banks, 20000);
}

// The import of a bank file of 4,096 presets, a frame at a time.
void BM_ImportOf4096Frames(benchmark::State& state, int64_t banks) {
    Editor e(state.range(0), banks);
    const std::string file = libraries().bankFile(e.home.runtime);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const auto remove = [&] {
        std::string error;
        lib.deleteBank(lib.data.bankIndexById("Imported"), error);
        m.refreshFromLibrary();
    };
    timeFrames(
        state, e, m, [&] { m.finishImport(file); }, remove);
}

// A cut of the first `count` user presets pasted into the User bank, a
// frame at a time; moved back to their banks the same way, untimed.
void timeMoveFrames(benchmark::State& state, int64_t banks, size_t count) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::vector<std::string> from = firstPaths(lib.data, count);
    const auto move = [&](const std::vector<std::string>& paths, int32_t bank) {
        m.clipboard = entriesOf(lib.data, paths);
        m.clipboardIsCut = true;
        m.currentBank = bank;
        m.pasteClipboard();
    };
    const auto back = [&] {
        std::map<std::string, std::vector<std::string>> byFolder;
        for (const std::string& path : from)
            byFolder[qva::folderOf(path)].push_back(lib.rootFolder() + "/" + qva::fileNameOf(path));
        for (const auto& [folder, paths] : byFolder) {
            move(paths, lib.bankIndexByFolder(folder));
            runToTheEnd(e, m);
            takeInWrites(e);
        }
    };
    timeFrames(
        state, e, m, [&] { move(from, lib.userBankIndex()); }, back);
}

void BM_MoveOf1000Frames(benchmark::State& state, int64_t banks) {
    timeMoveFrames(state, banks, 1000);
}

void BM_MoveOf20000Frames(benchmark::State& state, int64_t banks) {
    timeMoveFrames(state, banks, 20000);
}

// Up to `count` presets of the first bank selected in the drawer and
// deleted into the Trash, a frame at a time; written back and scanned
// again, untimed.
void timeTrashFrames(benchmark::State& state, int64_t banks, size_t count) {
    Editor e(state.range(0), banks);
    e.build();
    qv::PresetManager& m = openDrawer(e);
    qva::PresetLibrary& lib = e.editor->library;
    const std::string first = qva::folderOf(firstPresetPath(lib, banks));
    std::vector<std::string> paths = firstPaths(lib.data, count);
    std::erase_if(paths, [&](const std::string& path) { return qva::folderOf(path) != first; });
    const auto select = [&] {
        qv::PresetManager::PresetKeys keys;
        for (const std::string& path : paths) keys.emplace_back(-1, path);
        m.currentBank = lib.bankIndexByFolder(first);
        m.refreshSelecting(keys);
    };
    select();
    const auto back = [&] {
        takeInWrites(e);
        e.editor->refreshPresets();
        for (const std::string& path : paths) std::ofstream(path, std::ios::binary) << libraries().content();
        lib.rescan();
        select();
    };
    timeFrames(
        state, e, m, [&] { m.deleteSelectedPresets(); }, back);
}

void BM_TrashOf1000Frames(benchmark::State& state, int64_t banks) {
    timeTrashFrames(state, banks, 1000);
}

void BM_TrashOf20000Frames(benchmark::State& state, int64_t banks) {
    timeTrashFrames(state, banks, 20000);
}

#define KMO_BIG_LIBRARY(fn)                                                                                  \
    BENCHMARK_CAPTURE(fn, one_bank, 1)                                                                       \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(50000)                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->MinWarmUpTime(0.5)                                                                                 \
        ->Complexity();                                                                                      \
    BENCHMARK_CAPTURE(fn, hundred_banks, 100)                                                                \
        ->Arg(1000)                                                                                          \
        ->Arg(10000)                                                                                         \
        ->Arg(50000)                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->MinWarmUpTime(0.5)                                                                                 \
        ->Complexity()

KMO_BIG_LIBRARY(BM_StartScan);
KMO_BIG_LIBRARY(BM_StripMenuOpen);
KMO_BIG_LIBRARY(BM_ManagerOpen);
KMO_BIG_LIBRARY(BM_PasteOf1000);
KMO_BIG_LIBRARY(BM_PasteOf1000OfOneName);
KMO_BIG_LIBRARY(BM_ImportOf4096);
KMO_BIG_LIBRARY(BM_RenameOfOnePreset);
KMO_BIG_LIBRARY(BM_MoveOfOnePreset);
KMO_BIG_LIBRARY(BM_TrashOfOnePreset);
KMO_BIG_LIBRARY(BM_TagOfOnePreset);
KMO_BIG_LIBRARY(BM_PasteOf1000Frames);
KMO_BIG_LIBRARY(BM_ImportOf4096Frames);
KMO_BIG_LIBRARY(BM_MoveOf1000Frames);
KMO_BIG_LIBRARY(BM_TrashOf1000Frames);
// Edits of 20,000 presets, at 50,000 only. A delete takes the first
// bank's, all of 500 in 100 banks.
#define KMO_BIG_EDIT(fn)                                                                                     \
    BENCHMARK_CAPTURE(fn, one_bank, 1)->Arg(50000)->Unit(benchmark::kMillisecond);                           \
    BENCHMARK_CAPTURE(fn, hundred_banks, 100)->Arg(50000)->Unit(benchmark::kMillisecond)

KMO_BIG_EDIT(BM_PasteOf20000Frames);
KMO_BIG_EDIT(BM_MoveOf20000Frames);
KMO_BIG_EDIT(BM_TrashOf20000Frames);

} // namespace

BENCHMARK_MAIN();
