// The filter-and-sort proxy over 100,000 flat rows (filter narrowing and
// widening, sorting both ways), the keep-ancestors filter over a tree of
// 10,000 items, and the filter predicate beside strcasestr. Every timed
// change includes the notifications to one counting viewer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/core/item_source_array_list.h"
#include "ui/lists/proxy_source.h"

namespace {

using qv::ItemIndex;
using qv::ItemRangeList;
using qv::ItemRef;

// Insertions add totalCount(), changes and removals add size(), and a reorder adds one however
// many items it moves. The sum is a sign that notifications arrived and gives the benchmarks a
// result to keep, so compare it only between runs of the same kind.
struct CountingViewer : qv::ItemSourceViewer {
    int64_t rows = 0;
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList& r) override { rows += int64_t(r.size()); }
    void beginInsert(const ItemIndex&, const ItemRangeList& r) override { rows += r.totalCount(); }
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex&, const ItemRangeList& r) override { rows += int64_t(r.size()); }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override { ++rows; }
    void endReorder(std::span<const ItemRef>) override {}
};

std::string randomText(std::mt19937& rng) {
    // The length is 3 to 8 and the letters are a to d. With so small an alphabet, short filter
    // texts such as "ab" match a good share of the rows.
    std::string s(3 + rng() % 6, 'a');
    for (char& c : s) c = char('a' + rng() % 4);
    return s;
}

struct FlatProxy {
    qv::StringItemSource input;
    qv::ProxySourceFilterSort proxy;
    CountingViewer viewer;
    std::vector<std::string> texts;

    FlatProxy() {
        // The fixed seed gives the same texts in every run, so figures can be compared between
        // runs.
        std::mt19937 rng(21);
        for (int i = 0; i < 100000; ++i) {
            texts.push_back(randomText(rng));
            input.addString(jx::ImmutableString(texts.back().c_str()), true);
        }
        // The proxy gets its input after all rows are in, and the viewer joins last, so filling
        // adds nothing to the viewer's count.
        proxy.setInput(&input);
        viewer.setSource(&proxy);
    }
};

FlatProxy& flat() {
    // Built on the first call and shared by the flat benchmarks. Filter text and sort order carry
    // over from one benchmark to the next, so a benchmark that depends on either must set it
    // itself.
    static FlatProxy f;
    return f;
}

// From one filter text to another (narrowing: only removals; widening:
// only insertions).
void BM_ProxyFilterChange(benchmark::State& st, const char* from, const char* to) {
    FlatProxy& f = flat();
    for (auto _ : st) {
        st.PauseTiming();
        // Puts the starting filter back untimed. For a_to_ab, "a" is applied here and only the
        // step to "ab" is measured.
        f.proxy.setFilterText(jx::ImmutableString(from));
        st.ResumeTiming();
        f.proxy.setFilterText(jx::ImmutableString(to));
    }
    benchmark::DoNotOptimize(f.viewer.rows);
}
BENCHMARK_CAPTURE(BM_ProxyFilterChange, a_to_ab, "a", "ab")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProxyFilterChange, ab_to_a, "ab", "a")->Unit(benchmark::kMillisecond);

void BM_ProxySortAscendingThenDescending(benchmark::State& st) {
    FlatProxy& f = flat();
    f.proxy.setFilterText(jx::ImmutableString(""));
    const int32_t order = int32_t(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        // Moves the proxy to the other order first: order 1 is preceded by 2, and order 2 by 1.
        // Without this, each iteration after the first would ask for the sort already in force.
        f.proxy.sort(order == 1 ? 2 : 1, -1);
        st.ResumeTiming();
        f.proxy.sort(order, 0);
    }
    benchmark::DoNotOptimize(f.viewer.rows);
}
BENCHMARK(BM_ProxySortAscendingThenDescending)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// 20 top-level items of 20 children of 24 children: 10,020 items.
struct TreeProxy {
    qv::StringItemSource input;
    qv::ProxySourceFilterSort proxy;
    CountingViewer viewer;

    TreeProxy() {
        std::mt19937 rng(22);
        for (int i = 0; i < 20; ++i) {
            const ItemIndex t = input.addString(jx::ImmutableString(randomText(rng).c_str()), true);
            for (int j = 0; j < 20; ++j) {
                const ItemIndex m = input.appendItem(
                    t, new qv::StringItem(jx::ImmutableString(randomText(rng).c_str())), true);
                for (int k = 0; k < 24; ++k)
                    input.appendItem(m, new qv::StringItem(jx::ImmutableString(randomText(rng).c_str())),
                                     true);
            }
        }
        // The whole tree exists before the proxy sees it, and the filter mode is set before the
        // viewer is connected, so neither step reaches the count.
        proxy.setInput(&input);
        proxy.setFilterMode(true);
        viewer.setSource(&proxy);
    }
    // Walks depth first through the proxy, not the input, so the proxy has been asked for the
    // children of each item it shows. The recursion ends where firstChild() returns an invalid
    // index, three levels down in this tree.
    void openAll(const ItemIndex& parent) {
        for (ItemIndex i = proxy.firstChild(parent); i.isValid(); i = proxy.nextSibling(i)) openAll(i);
    }
};

void BM_ProxyKeepAncestorsFilter(benchmark::State& st) {
    // The library may call this function several times to settle its iteration count; the static
    // tree is built only once.
    static TreeProxy t;
    for (auto _ : st) {
        st.PauseTiming();
        t.proxy.setFilterText(jx::ImmutableString(""));
        // Visits the tree again after each filter reset, untimed, so every timed change starts
        // from a proxy whose levels have all been read.
        t.openAll(t.proxy.rootIndex());
        st.ResumeTiming();
        t.proxy.setFilterText(jx::ImmutableString("abca"));
    }
    benchmark::DoNotOptimize(t.viewer.rows);
}
BENCHMARK(BM_ProxyKeepAncestorsFilter)->Unit(benchmark::kMillisecond);

void BM_ProxyFilterAcceptsItem(benchmark::State& st) {
    FlatProxy& f = flat();
    f.proxy.setFilterText(jx::ImmutableString("cab"));
    const ItemIndex root = f.input.rootIndex();
    for (auto _ : st) {
        int hits = 0;
        // The predicate takes indexes of the input, not of the proxy, so all 100,000 rows are
        // tested whatever the current filter hides.
        for (int32_t r = 0; r < 100000; ++r) hits += f.proxy.filterAcceptsItem(f.input.childAt(r, root));
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ProxyFilterAcceptsItem)->Unit(benchmark::kMillisecond);

void BM_Strcasestr(benchmark::State& st) {
    FlatProxy& f = flat();
    for (auto _ : st) {
        int hits = 0;
        // Same texts and same search term as the predicate benchmark, but on plain strings, with
        // no item index to look up.
        for (const std::string& s : f.texts) hits += strcasestr(s.c_str(), "cab") != nullptr;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_Strcasestr)->Unit(benchmark::kMillisecond);

} // namespace
