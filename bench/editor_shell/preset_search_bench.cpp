// The preset manager's search over a generated library of 10,000 presets
// in 100 banks (ten top-level banks of nine sub-banks each), with names,
// bank ids and tags in each preset's search text; and the real drawer's
// list rebuilt for "All Presets" over that library, its tree view laid out
// after each rebuild.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "testing/process_env/least_process_env.h"
#include "ui/core/widget_context.h"

namespace {

const char* const kWords[] = {"lead", "pad", "bass", "keys", "pluck", "brass", "string", "drone"};

qva::LibraryData makeLibrary() {
    qva::LibraryData data;
    for (int top = 0; top < 10; ++top) {
        qva::BankRec b;
        b.id = "Bank " + std::to_string(top);
        data.banks.push_back(b);
        const int32_t parent = int32_t(data.banks.size()) - 1;
        for (int sub = 0; sub < 9; ++sub) {
            qva::BankRec c;
            c.id = b.id + "/Sub " + std::to_string(sub);
            c.parent = parent;
            data.banks.push_back(c);
            data.banks[size_t(parent)].children.push_back(int32_t(data.banks.size()) - 1);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        qva::PresetRec p;
        p.bank = i % 100;
        p.name = std::string(kWords[i % 8]) + " " + std::to_string(i);
        p.searchText = p.name + "\n" + data.banks[size_t(p.bank)].id + "\n" + kWords[(i / 8) % 8];
        for (char& ch : p.searchText)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
        data.presets.push_back(p);
        data.banks[size_t(p.bank)].presets.push_back(i);
    }
    return data;
}

void BM_SearchTwoWords(benchmark::State& state) {
    const qva::LibraryData data = makeLibrary();
    qv::PresetQuery query;
    query.text = "Lead pad";
    std::vector<int32_t> out;
    for (auto _ : state) {
        qv::searchPresets(data, query, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(out.size());
}
BENCHMARK(BM_SearchTwoWords)->Unit(benchmark::kMicrosecond);

void BM_AllPresetsRows(benchmark::State& state) {
    const qva::LibraryData data = makeLibrary();
    qv::PresetQuery query;
    std::vector<int32_t> found;
    std::vector<qv::PresetRow> rows;
    for (auto _ : state) {
        qv::searchPresets(data, query, found);
        rows.clear();
        for (int32_t p : found)
            rows.push_back({p, data.presets[size_t(p)].bank, uint32_t(data.presets[size_t(p)].slot)});
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_AllPresetsRows)->Unit(benchmark::kMicrosecond);

// The drawer over the generated library, 1200 x 660 inside a root of its
// own, showing "All Presets"; the list's rows are laid out once.
struct ManagerFixture {
    ManagerFixture() {
        library.data = makeLibrary();
        root.setRect({0, 0, 1224, 700});
        manager = new qv::PresetManager();
        root.insertChild(manager, 0, nullptr, 0);
        manager->library = &library;
        manager->setRect({12, 20, 1200, 660});
        manager->currentBank = -1;
        manager->rebuildList(false);
        root.layoutWindowTree();
    }
    ~ManagerFixture() { root.deleteAllChildren(); }

    kmo_test::LeastProcessEnv env;
    qv::ScopedWidgetContext scoped;
    qv::QVWidget root;
    qva::PresetLibrary library;
    qv::PresetManager* manager = nullptr;
};

void BM_RebuildAllPresets(benchmark::State& state) {
    ManagerFixture f;
    for (auto _ : state) {
        f.manager->rebuildList(false);
        f.root.layoutWindowTree();
        benchmark::DoNotOptimize(f.manager->rows.data());
    }
    state.counters["rows"] = double(f.manager->rows.size());
}
BENCHMARK(BM_RebuildAllPresets)->Unit(benchmark::kMicrosecond);

// The chips, the details pane's tag buttons and the field widgets made
// again from vocabularies of 1,000 to 65,535 tags (the most the metadata
// reader takes), laid out: bounded whatever the vocabulary's length.
void BM_RebuildChips(benchmark::State& state) {
    ManagerFixture f;
    for (int64_t i = 0; i < state.range(0); ++i) f.library.data.tagIndex("tag " + std::to_string(i), true);
    for (auto _ : state) {
        f.manager->rebuildChips();
        f.root.layoutWindowTree();
        benchmark::DoNotOptimize(f.manager->chipButtons.data());
    }
    state.counters["tags"] = double(f.library.data.tagNames.size());
}
BENCHMARK(BM_RebuildChips)->Arg(1000)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
