// The completion candidates' filter: 10,000 candidates of 8 to 32
// characters (identifiers with capitals, digits, "-" and "_"), filtered and
// ordered for typed words of 1, 3 and 8 characters. The lowered texts are
// made once when the candidates arrive; only setFilter is timed. And one
// keystroke's filter over a million candidates.
#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <string>

#include "base/text_id.h"
#include "devtools/text_editor/completion_controller.h"

namespace {

using namespace qv;

CompletionList makeCandidates(size_t n) {
    std::mt19937 random(106);
    // Pieces of identifiers as style sheets and code have them, and noise.
    const char* const pieces[] = {"set", "get",   "Color", "color", "bg",      "Border", "-",
                                  "_",   "width", "Text",  "on",    "Changed", "max",    "min",
                                  "x",   "2",     "font",  "Size",  "item",    "q"};
    std::uniform_int_distribution<size_t> length(8, 32), piece(0, std::size(pieces) - 1), letter(0, 25);
    CompletionList list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t len = length(random);
        std::string label;
        while (label.size() < len) {
            if (letter(random) < 8)
                label += char('a' + letter(random));
            else
                label += pieces[piece(random)];
        }
        label.resize(len);
        CompletionItem item;
        item.label = jx::ImmutableString(jx::StringView(label.data(), label.size()));
        item.preselect = i % 997 == 0;
        list.push_back(std::move(item));
    }
    return list;
}

void BM_SetFilter(benchmark::State& state) {
    static const CompletionList list = makeCandidates(10000);
    static const char* const queries[] = {"", "c", "bgc", "setColor"};
    CompletionRecency recency;
    for (size_t i = 0; i < list.size(); i += 50) recency.touch(QVID(list[i].label.view()));
    CompletionCandidates candidates(&recency);
    candidates.append(list);
    const char* query = queries[state.range(0) == 1 ? 1 : state.range(0) == 3 ? 2 : 3];
    for (auto _ : state) {
        candidates.setFilter(query);
        benchmark::DoNotOptimize(candidates.visibleCount());
    }
    state.counters["kept"] = double(candidates.visibleCount());
}
BENCHMARK(BM_SetFilter)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

// A million candidates, one keystroke each: the filter keeps the best rows
// the popup offers.
void BM_SetFilterMillion(benchmark::State& state) {
    static const CompletionList list = makeCandidates(1000000);
    CompletionCandidates candidates;
    candidates.append(list);
    const char* const queries[] = {"s", "se", "set"};
    size_t q = 0;
    for (auto _ : state) {
        candidates.setFilter(queries[q++ % 3]);
        benchmark::DoNotOptimize(candidates.visibleCount());
    }
    state.counters["kept"] = double(candidates.visibleCount());
}
BENCHMARK(BM_SetFilterMillion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
