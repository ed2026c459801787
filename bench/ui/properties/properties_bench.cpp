// Enumeration lookups and flag-set text: the linear scans over the name
// tables and the one-allocation join of flag-set names.
#include <benchmark/benchmark.h>

#include "ui/properties/enum_tables.h"
#include "ui/properties/text_part_list.h"

using namespace qv;

static void BM_FlagSetWrite(benchmark::State& state) {
    const VirtualEnumInfoI& info = enumInfo<WidgetState>();
    jx::ImmutableString out;
    for (auto _ : state) {
        info.writeText(0x400e1, out, " ");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FlagSetWrite);

static void BM_FlagSetParse(benchmark::State& state) {
    const VirtualEnumInfoI& info = enumInfo<WidgetState>();
    for (auto _ : state)
        benchmark::DoNotOptimize(info.parseText("disabled pressed child-pressed key-edit", 0));
}
BENCHMARK(BM_FlagSetParse);

static void BM_NameOfLastEasing(benchmark::State& state) {
    const VirtualEnumInfoI& info = enumInfo<jx::Easing>();
    for (auto _ : state) benchmark::DoNotOptimize(info.nameOfValue(43));
}
BENCHMARK(BM_NameOfLastEasing);

static void BM_ParseLastEasing(benchmark::State& state) {
    const VirtualEnumInfoI& info = enumInfo<jx::Easing>();
    for (auto _ : state) benchmark::DoNotOptimize(info.parseText("EaseOutInBounce", 0));
}
BENCHMARK(BM_ParseLastEasing);

static void BM_TextPartJoin(benchmark::State& state) {
    const jx::ImmutableString shared("shared part");
    for (auto _ : state) {
        TextPartList parts;
        for (int i = 0; i < state.range(0); ++i) {
            parts.appendView("view", 4);
            parts.appendString(shared);
        }
        benchmark::DoNotOptimize(parts.join().data());
    }
}
BENCHMARK(BM_TextPartJoin)->Arg(2)->Arg(8);
BENCHMARK_MAIN();
