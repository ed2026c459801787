// Rescanning 2,000 user presets in 40 folders with a 2,000-section metadata
// file, writing the metadata text of that library, and writing a bank of
// 128 presets to a bank file and reading it back as a new bank; a tag
// click's metadata write on a disk whose fsync takes 3 s, in place and
// off the UI thread (the longest step the UI thread takes). Then the
// hostile sizes: the first scan over a metadata file of 65,535 tags and
// 200,000 tag references (8.7 MB), the import of 8,000 records of one name,
// and the import of a bank whose record lists 65,535 tags.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/background_writer.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
#include "presets/bank_file.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace {

namespace fs = std::filesystem;

struct World {
    std::string temp;
    qva::PluginRuntime runtime;

    World() {
        char name[] = "/tmp/kmo-presets-bench-XXXXXX";
        temp = mkdtemp(name);
        setenv("HOME", temp.c_str(), 1);
        // The Trash the benchmarks move presets into is theirs too.
        setenv("XDG_DATA_HOME", (temp + "/data").c_str(), 1);
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (files.state()->mounts.empty()) files.mount(new jx::PlatformFileSystem("./"), QVID("platform"));
        runtime.initialize(ostrel::pluginEntryPoints());
    }
    ~World() { fs::remove_all(temp); }

    // A library on its own folder holding count presets in folders folders.
    void fill(qva::PresetLibrary& lib, const std::string& folder, int count, int folders, bool tagged) {
        qva::configureLibrary(lib);
        lib.runtime = &runtime;
        lib.folderOverride = temp + "/" + folder;
        for (int i = 0; i < count; ++i)
            runtime.saveStateFile(lib.folderOverride + "/Bank " + std::to_string(i % folders) + "/Preset " +
                                  std::to_string(i) + ".ostrelpreset");
        lib.rescan();
        if (!tagged) return;
        for (size_t i = 0; i < lib.data.presets.size(); ++i) {
            qva::PresetRec& p = lib.data.presets[i];
            if (p.program >= 0) continue;
            p.meta.tags = {uint16_t(i % 9)};
            p.meta.fields["author"] = "Someone";
            p.meta.fields["order"] = std::to_string(i % 50);
        }
        lib.saveMetadata();
    }
};

World& world() {
    static World w;
    return w;
}

void BM_RescanOf2000Presets(benchmark::State& state) {
    qva::PresetLibrary lib;
    world().fill(lib, "rescan", 2000, 40, true);
    for (auto _ : state) {
        qva::PresetLibrary fresh;
        qva::configureLibrary(fresh);
        fresh.runtime = &world().runtime;
        fresh.folderOverride = lib.folderOverride;
        fresh.rescan();
        benchmark::DoNotOptimize(fresh.data.presets.size());
    }
}
BENCHMARK(BM_RescanOf2000Presets)->Unit(benchmark::kMillisecond);

// A tag click on a slow disk (each fsync 3 s, put in through the file
// layer's faults), as the UI thread meets it at 16 ms frames: in place the
// click's frame waits for the file's and the folder's fsync; with the
// writer the longest step of the UI thread (the hand-in, then one look a
// frame until the write is taken in) stays short while the disk works.
void metadataWriteOnASlowDisk(benchmark::State& state, bool offTheUIThread) {
    qva::PresetLibrary lib;
    world().fill(lib, offTheUIThread ? "slow-writer" : "slow-in-place", 200, 4, true);
    jx::BackgroundWriter writer;
    if (offTheUIThread) lib.metadataWriter = &writer;
    jx::setWriteFaults({0, 0, 3000, 0, lib.folderOverride});
    using Clock = std::chrono::steady_clock;
    double longest = 0, frames = 0;
    for (auto _ : state) {
        qva::PresetRec& p = lib.data.presets[size_t(lib.data.presets.size() - 1)];
        p.meta.tags = {uint16_t(p.meta.tags.empty() || p.meta.tags[0] != 3 ? 3 : 4)};
        Clock::time_point step = Clock::now();
        lib.saveMetadata();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - step).count());
        while (lib.metadataWriteUnderWay()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            step = Clock::now();
            lib.takeMetadataWrites();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - step).count());
            ++frames;
        }
    }
    jx::clearWriteFaults();
    state.counters["longest_ui_step_ms"] = longest;
    state.counters["frames_while_writing"] = frames;
}
BENCHMARK_CAPTURE(metadataWriteOnASlowDisk, in_place, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(metadataWriteOnASlowDisk, off_the_ui_thread, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A preset save (SAVE in the dialog over a preset of that name) and a bank
// export on the same slow disk, at 16 ms frames: in place the UI thread
// waits for the file's and the folder's fsync (and the save for the
// metadata's too); with the writer it hands the bytes in and looks once a
// frame until the writes are taken in. Also a preset into the Trash right
// after its save (in place the move waited for the save's write, then the
// metadata's), a bank's rename and a bank import of 50 presets.
enum class SlowWrite { Save, Export, Trash, BankRename, Import };
const char* slowWriteName(SlowWrite what) {
    switch (what) {
    case SlowWrite::Save:
        return "save-";
    case SlowWrite::Export:
        return "export-";
    case SlowWrite::Trash:
        return "trash-";
    case SlowWrite::BankRename:
        return "rename-";
    default:
        return "import-";
    }
}
void fileWriteOnASlowDisk(benchmark::State& state, SlowWrite what, bool offTheUIThread) {
    qva::PresetLibrary lib;
    world().fill(lib, std::string(slowWriteName(what)) + (offTheUIThread ? "w" : "p"), 200, 4, true);
    jx::BackgroundWriter writer;
    const int32_t bank = lib.data.bankIndexById("Bank 0");
    const std::string file = lib.folderOverride + "/Exported.ostrelbank";
    std::string error;
    // The bank file an import reads, written before the disk is slow.
    const std::string imported = world().temp + "/Imported-" + (offTheUIThread ? "w" : "p") + ".ostrelbank";
    if (what == SlowWrite::Import) lib.writeBankFile(bank, imported, error);
    if (offTheUIThread) lib.metadataWriter = &writer;
    jx::setWriteFaults({0, 0, 3000, 0, lib.folderOverride});
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double longest = 0, frames = 0;
    for (auto _ : state) {
        // What the trash waits for in place: the save before it.
        if (what == SlowWrite::Trash) lib.savePreset(lib.userBankIndex(), -1, "Doomed", true, error);
        Clock::time_point step = Clock::now();
        if (what == SlowWrite::Save) {
            lib.savePreset(lib.userBankIndex(), -1, "Saved", true, error);
        } else if (what == SlowWrite::Trash) {
            lib.trashPresets({lib.findUserPreset(lib.folderOverride + "/Doomed.ostrelpreset")});
        } else if (what == SlowWrite::BankRename) {
            const int32_t b = std::max(lib.data.bankIndexById("Bank 0"), lib.data.bankIndexById("Renamed"));
            lib.renameBank(b, lib.data.banks[size_t(b)].id == "Renamed" ? "Bank 0" : "Renamed", error);
        } else if (what == SlowWrite::Import) {
            // The drawer's frames: a step of 16 records each.
            const std::unique_ptr<qva::BankImport> import = qva::beginBankImport(lib, imported, error);
            while (import && !import->finished()) {
                longest = std::max(longest, ms(Clock::now() - step));
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                step = Clock::now();
                import->step(16);
            }
            if (import) import->finish(error);
        } else if (std::string bytes; offTheUIThread && lib.bankFileBytes(bank, bytes, error)) {
            lib.queueExport(file, std::move(bytes), "Bank 0");
        } else {
            lib.writeBankFile(bank, file, error);
        }
        longest = std::max(longest, ms(Clock::now() - step));
        while (writer.unfinished() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            step = Clock::now();
            lib.takeMetadataWrites();
            longest = std::max(longest, ms(Clock::now() - step));
            ++frames;
        }
        lib.takeMetadataWrites();
    }
    jx::clearWriteFaults();
    state.counters["longest_ui_step_ms"] = longest;
    state.counters["frames_while_writing"] = frames;
}
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, save_in_place, SlowWrite::Save, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, save_off_the_ui_thread, SlowWrite::Save, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, export_in_place, SlowWrite::Export, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, export_off_the_ui_thread, SlowWrite::Export, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, trash_in_place, SlowWrite::Trash, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, trash_off_the_ui_thread, SlowWrite::Trash, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, bank_rename_in_place, SlowWrite::BankRename, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, bank_rename_off_the_ui_thread, SlowWrite::BankRename, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, import_in_place, SlowWrite::Import, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(fileWriteOnASlowDisk, import_off_the_ui_thread, SlowWrite::Import, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_MetadataTextOf2000Presets(benchmark::State& state) {
    qva::PresetLibrary lib;
    world().fill(lib, "text", 2000, 40, true);
    for (auto _ : state) benchmark::DoNotOptimize(qva::writeMetadataText(lib.data));
}
BENCHMARK(BM_MetadataTextOf2000Presets)->Unit(benchmark::kMillisecond);

void BM_BankRoundTripOf128Presets(benchmark::State& state) {
    qva::PresetLibrary lib;
    world().fill(lib, "bank", 128, 1, true);
    const int32_t bank = lib.data.bankIndexById("Bank 0");
    const std::string file = world().temp + "/Round.ostrelbank";
    std::string error;
    for (auto _ : state) {
        lib.writeBankFile(bank, file, error);
        const int32_t made = qva::readBankFile(lib, file, error);
        state.PauseTiming();
        lib.deleteBank(made, error);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BankRoundTripOf128Presets)->Unit(benchmark::kMillisecond);

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

void appendText(std::string& out, const std::string& t) {
    appendU32(out, uint32_t(t.size()));
    out += t;
}

std::string tagName(uint32_t i) {
    char b[40];
    std::snprintf(b, sizeof b, "tag-%05u-of-the-vocabulary", i);
    return b;
}

// 65,535 tags, 2,000 sections of 100 tag references and a comment each.
void BM_FirstScanOfAnEightMegabyteMetadataFile(benchmark::State& state) {
    const std::string folder = world().temp + "/large-library";
    std::string text = "# preset metadata\ntags=";
    for (uint32_t i = 0; i < 65535; ++i) text += (i ? "," : "") + tagName(i);
    text += "\n";
    const std::string comment(600, 'c');
    for (uint32_t s = 0; s < 2000; ++s) {
        text += "[Bank/Preset " + std::to_string(s) + ".ostrelpreset]\ntags=";
        for (uint32_t k = 0; k < 100; ++k) text += (k ? "," : "") + tagName((s * 100 + k) % 65535);
        text += "\ncomment=" + comment + "\n";
    }
    writeBytes(folder + "/.library", text);
    for (auto _ : state) {
        qva::PresetLibrary lib;
        qva::configureLibrary(lib);
        lib.runtime = &world().runtime;
        lib.folderOverride = folder;
        lib.rescan();
        benchmark::DoNotOptimize(lib.data.tagNames.size());
    }
    state.counters["file_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_FirstScanOfAnEightMegabyteMetadataFile)->Unit(benchmark::kMillisecond)->Iterations(1);

// Imports a bank file into a library of its own, then deletes the bank
// again outside the timing.
void importEachIteration(benchmark::State& state, const std::string& name, const std::string& bytes) {
    qva::PresetLibrary lib;
    world().fill(lib, name, 0, 1, false);
    const std::string file = world().temp + "/" + name + ".ostrelbank";
    writeBytes(file, bytes);
    for (auto _ : state) {
        std::string error;
        const int32_t made = lib.importFile(file, error);
        if (made < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        lib.deleteBank(made, error);
        state.ResumeTiming();
    }
}

void BM_ImportOf4096RecordsOfOneName(benchmark::State& state) {
    qva::PluginRuntime& runtime = world().runtime;
    std::string blob(size_t(runtime.stateSize()), '\0');
    blob.resize(size_t(runtime.writeState(reinterpret_cast<uint8_t*>(blob.data()), blob.size())));
    std::string bytes("APBANK1\n");
    appendText(bytes, "");
    appendText(bytes, "Same");
    // As many records as one bank file may carry.
    appendU32(bytes, uint32_t(qva::kMaxBankPresets));
    for (size_t i = 0; i < qva::kMaxBankPresets; ++i) {
        appendU32(bytes, 0xFFFFFFFFu);
        appendText(bytes, "Lead");
        appendText(bytes, "");
        appendText(bytes, blob);
    }
    importEachIteration(state, "same-name", bytes);
}
BENCHMARK(BM_ImportOf4096RecordsOfOneName)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportOfABankListing65535Tags(benchmark::State& state) {
    qva::PluginRuntime& runtime = world().runtime;
    std::string blob(size_t(runtime.stateSize()), '\0');
    blob.resize(size_t(runtime.writeState(reinterpret_cast<uint8_t*>(blob.data()), blob.size())));
    std::string tags;
    for (uint32_t i = 0; i < 65535; ++i) tags += (i ? "," : "") + std::to_string(i);
    std::string bytes("APBANK1\n");
    appendText(bytes, "");
    appendText(bytes, "Tags");
    appendU32(bytes, 1);
    appendU32(bytes, 0xFFFFFFFFu);
    appendText(bytes, "Tagged");
    appendText(bytes, "[p]\ntags=" + tags + "\n");
    appendText(bytes, blob);
    importEachIteration(state, "many-tags", bytes);
    state.counters["file_KB"] = double(bytes.size()) / 1e3;
}
BENCHMARK(BM_ImportOfABankListing65535Tags)->Unit(benchmark::kMillisecond)->Iterations(1);

// The copy a metadata write hands to its thread, and the check of its
// end that the library still holds what it wrote, at the metadata file's
// 50,000 presets: one in four with tags and fields, and as many sections
// ahead of a move's arrivals (marked) as the library holds such presets.
qva::LibraryData metadataOf50000Presets() {
    qva::LibraryData data;
    data.tagNames = {"Pad", "Lead"};
    for (int i = 0; i < 50000; ++i) {
        qva::PresetRec& p = data.presets.emplace_back();
        p.key = "A Many/M" + std::to_string(i) + ".ostrelpreset";
        p.path = "/home/someone/.config/KM-Ostrel/presets/" + p.key;
        p.name = "M" + std::to_string(i);
        if (i % 4 != 0) continue;
        p.meta.tags = {0};
        p.meta.fields["rating"] = "3";
        p.meta.fields["comment"] = "a comment";
        qva::PresetMeta& ahead = data.orphanMeta["A Target/M" + std::to_string(i) + ".ostrelpreset"];
        ahead = p.meta;
        ahead.fields["arriving"] = p.key;
    }
    return data;
}

void BM_MetadataSnapshotOf50000Presets(benchmark::State& state) {
    const qva::LibraryData data = metadataOf50000Presets();
    for (auto _ : state) {
        std::optional<qva::MetadataSnapshot> copy(std::in_place, data);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MetadataSnapshotOf50000Presets)->Unit(benchmark::kMillisecond);

void BM_SameMetadataOf50000Presets(benchmark::State& state) {
    const qva::LibraryData data = metadataOf50000Presets();
    const qva::MetadataSnapshot copy(data);
    for (auto _ : state) benchmark::DoNotOptimize(copy.sameAs(data));
}
BENCHMARK(BM_SameMetadataOf50000Presets)->Unit(benchmark::kMillisecond);

// A folder of 50,000 preset files listed afresh, as the folder watch's
// check lists a bank's folder just after a big edit (no listing kept).
void BM_ListingOf50000PresetFiles(benchmark::State& state) {
    const std::string folder = world().temp + "/listing";
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        for (int i = 0; i < 50000; ++i)
            std::ofstream(folder + "/Preset " + std::to_string(i) + ".ostrelpreset") << "x";
    }
    for (auto _ : state) {
        state.PauseTiming();
        qva::forgetFolderListings();
        state.ResumeTiming();
        benchmark::DoNotOptimize(qva::listPresetFiles(folder, ".ostrelpreset", false));
    }
}
BENCHMARK(BM_ListingOf50000PresetFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
