// Contextual alternates: compiling Fira Code's and JetBrains Mono's GSUB
// 'calt' lookups on one core (time and table sizes), and the range matcher
// over 100 KB of source code in 80-byte lines in Fira Code beside
// HarfBuzz shaping the same lines with 'calt' on; the matcher's heap
// allocations per line are counted. Skips itself without the fonts.
#include <benchmark/benchmark.h>

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/virtual_file_system.h"
#include "testing/allocation_counter.h"
#include "text_bench_support.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/ligatures.h"
#include "ui/text/gsub/ligature_tables.h"

namespace {

using qv::bench::gAllocations;

const char* const kFira = "/usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf";
const char* const kJetBrains = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";

struct FaceDeleter {
    void operator()(qv::Face* f) const { delete f; }
};

// The system back end over a configuration without fonts: faces come from
// the files themselves.
struct System {
    System() {
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
        FcConfig* config = FcConfigCreate();
        backEnd = std::make_unique<qv::FontRendererFreeType>(config);
        FcConfigDestroy(config);
    }
    static System& instance() {
        static System s;
        return s;
    }
    std::unique_ptr<qv::Face, FaceDeleter> open(const char* path) {
        if (!std::ifstream(path).good()) return nullptr;
        return std::unique_ptr<qv::Face, FaceDeleter>(
            backEnd->createFaceFromFile(jx::StringView(path), 0, 0));
    }
    std::unique_ptr<qv::FontRendererFreeType> backEnd;
};

void BM_CompileLigatureTables(benchmark::State& state) {
    const char* path = state.range(0) == 0 ? kFira : kJetBrains;
    auto face = System::instance().open(path);
    std::vector<uint8_t> gsub;
    if (!face || !System::instance().backEnd->fontTable(*face, 0x47535542, gsub))
        return state.SkipWithError("fonts-firacode / fonts-jetbrains-mono are not installed");
    size_t lookups = 0, states = 0, transitions = 0, matches = 0;
    for (auto _ : state) {
        auto tables = std::make_unique<qv::LigatureTables>();
        qv::compileLigatureTables(*tables, gsub.data(), gsub.size(), nullptr);
        lookups = tables->lookups.size(), states = tables->states.size();
        transitions = tables->transitions.size(), matches = tables->matches.size();
        benchmark::DoNotOptimize(tables.get());
    }
    state.SetLabel(state.range(0) == 0 ? "Fira Code" : "JetBrains Mono");
    state.counters["lookups"] = double(lookups);
    state.counters["states"] = double(states);
    state.counters["transitions"] = double(transitions);
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_CompileLigatureTables)->Arg(0)->Arg(1)->ArgNames({"font"})->Unit(benchmark::kMillisecond);

// About 100 KB of source code (this repository's text sources) in lines of
// 80 bytes.
const std::vector<std::string>& sourceLines() {
    static const std::vector<std::string> lines = [] {
        std::string all;
        const std::string root = KMO_SOURCE_ROOT;
        for (const char* dir : {"/text/gsub/", "/text/fonts/", "/text/", "/css/", "/base/"}) {
            DIR* d = opendir((root + dir).c_str());
            if (!d) continue;
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() < 5 || name.substr(name.size() - 4) != ".cpp") continue;
                std::ifstream in(root + dir + name);
                for (std::string line; std::getline(in, line) && all.size() < 100 * 1024;)
                    if (!line.empty()) all += line + ' ';
            }
            closedir(d);
        }
        std::vector<std::string> out;
        for (size_t at = 0; at + 80 <= all.size(); at += 80) out.push_back(all.substr(at, 80));
        return out;
    }();
    return lines;
}

void BM_CollectLigatureRanges(benchmark::State& state) {
    auto face = System::instance().open(kFira);
    std::vector<uint8_t> gsub;
    if (!face || !System::instance().backEnd->fontTable(*face, 0x47535542, gsub))
        return state.SkipWithError("fonts-firacode is not installed");
    auto* tables = new qv::LigatureTables;
    qv::compileLigatureTables(*tables, gsub.data(), gsub.size(), nullptr);
    face->setLigatureTables(tables); // freed with the face
    face->setLigatureState(qv::Face::kLigaturesReady, 1);
    const std::vector<std::string>& lines = sourceLines();
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.reserve(256);
    for (const std::string& s : lines) qv::collectLigatureRanges(*face, s, ranges); // warm the caches
    uint64_t allocations = 0, found = 0;
    for (auto _ : state) {
        const uint64_t before = gAllocations.load();
        for (const std::string& s : lines) {
            qv::collectLigatureRanges(*face, jx::StringView(s.data(), s.size()), ranges);
            found += ranges.size();
        }
        allocations += gAllocations.load() - before;
    }
    state.counters["bytes_per_second"] = benchmark::Counter(
        double(lines.size() * 80) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations_per_line"] = double(allocations) / double(lines.size() * state.iterations());
    state.counters["ranges_per_line"] = double(found) / double(lines.size() * state.iterations());
}
BENCHMARK(BM_CollectLigatureRanges)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzShapeWithCalt(benchmark::State& state) {
    if (!std::ifstream(kFira).good()) return state.SkipWithError("fonts-firacode is not installed");
    qv::bench::HarfBuzzShaper hb(kFira);
    const std::vector<std::string>& lines = sourceLines();
    for (auto _ : state) benchmark::DoNotOptimize(hb.shape(lines));
    state.counters["bytes_per_second"] = benchmark::Counter(
        double(lines.size() * 80) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HarfBuzzShapeWithCalt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
