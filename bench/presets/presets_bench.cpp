// Rescanning 2,000 user presets in 40 folders with a 2,000-section metadata
// file, writing the metadata text of that library, and writing a bank of
// 128 presets to a bank file and reading it back as a new bank.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"
#include "base/platform_file_system.h"
#include "base/virtual_file_system.h"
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

} // namespace

BENCHMARK_MAIN();
