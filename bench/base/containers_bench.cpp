// The block allocator's per-frame pattern (allocate a batch of short-lived
// objects, free them newest first) against malloc/free, vectors on the block
// allocator against std::vector, hash table lookups, small-vector appends
// and slot emission.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/block_alloc_vector.h"
#include "base/block_allocator.h"
#include "base/hash_table.h"
#include "base/open_hash_table.h"
#include "base/slot.h"
#include "base/small_vector.h"
#include "bench/side_by_side.h"

namespace {

constexpr int kFrameObjects = 64;

// Cycles through nine sizes from 16 to 208 bytes in steps of 24: index 0 gives 16, index 8 gives
// 208 and index 9 is back at 16. Both frame benchmarks use it, so they request the same sizes in
// the same order.
size_t frameSize(int i) {
    return 16 + static_cast<size_t>(i % 9) * 24;
}

void BM_BlockAllocatorFrame(benchmark::State& state) {
    // One allocator serves the whole run, so its construction is not timed and later frames meet
    // the state that earlier ones left.
    jx::BlockAllocator alloc(0x80000);
    void* live[kFrameObjects];
    for (auto _ : state) {
        for (int i = 0; i < kFrameObjects; ++i) live[i] = alloc.allocate(frameSize(i));
        benchmark::DoNotOptimize(live);
        for (int i = kFrameObjects - 1; i >= 0; --i) alloc.free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kFrameObjects);
    state.counters["heap_blocks"] = static_cast<double>(alloc.heapBlocksAllocated());
}
BENCHMARK(BM_BlockAllocatorFrame);

void BM_MallocFrame(benchmark::State& state) {
    void* live[kFrameObjects];
    for (auto _ : state) {
        for (int i = 0; i < kFrameObjects; ++i) live[i] = std::malloc(frameSize(i));
        // Makes the pointers count as used; otherwise the compiler may remove a malloc whose block
        // is only freed.
        benchmark::DoNotOptimize(live);
        // Frees in the same newest-first order as the block allocator's loop, so the two results
        // differ by allocator alone.
        for (int i = kFrameObjects - 1; i >= 0; --i) std::free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kFrameObjects);
}
BENCHMARK(BM_MallocFrame);

// Starts from an empty vector without reserving, so the time includes growth and the release at
// the end. The type needs only push_back and data().
template <class Vector> void vectorPushOnce(int n) {
    Vector v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
}

template <class Vector> void vectorPush(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) vectorPushOnce<Vector>(n);
    state.SetItemsProcessed(state.iterations() * n);
}
void BM_BlockAllocVectorPush(benchmark::State& state) {
    vectorPush<jx::BlockAllocVector<int>>(state);
}
void BM_StdVectorPush(benchmark::State& state) {
    vectorPush<std::vector<int>>(state);
}
void BM_SmallVectorPush(benchmark::State& state) {
    // The template argument 16 equals the smaller test size, while 1,024 elements go far beyond
    // it.
    vectorPush<jx::SmallVector<int, 16>>(state);
}
BENCHMARK(BM_BlockAllocVectorPush)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdVectorPush)->Arg(16)->Arg(1024);
BENCHMARK(BM_SmallVectorPush)->Arg(16)->Arg(1024);

// Goal: appending 1,024 elements costs at most what std::vector takes,
// each run 64 vectors filled on ours and on std::vector in turn.
template <class Vector> void pushSideBySide(benchmark::State& state) {
    // Both sides run the same function and differ only in the vector type.
    kmo_bench::sideBySide(
        state, 1.0, 64, [] { vectorPushOnce<Vector>(1024); }, [] { vectorPushOnce<std::vector<int>>(1024); });
}
void BM_BlockAllocVectorPushVsStd(benchmark::State& state) {
    pushSideBySide<jx::BlockAllocVector<int>>(state);
}
void BM_SmallVectorPushVsStd(benchmark::State& state) {
    pushSideBySide<jx::SmallVector<int, 16>>(state);
}
BENCHMARK(BM_BlockAllocVectorPushVsStd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallVectorPushVsStd)->Unit(benchmark::kMicrosecond);

// Scatters small indices over 32 bits. The multiplier is odd, so indices below 2^32 never collide
// after the mask: 0 gives 0, 1 gives 0x9E3779B1 and 2 gives 0x3C6EF362.
uint64_t textIdLikeKey(uint64_t i) {
    return (i * 0x9E3779B1u) & 0xFFFFFFFFu;
}

void BM_HashTableGet(benchmark::State& state) {
    const uint64_t n = static_cast<uint64_t>(state.range(0));
    jx::HashTable table;
    // The stored pointer is just a number and is never followed. Adding 1 keeps the entry for
    // index 0 from being null.
    for (uint64_t i = 0; i < n; ++i) table.add(textIdLikeKey(i), reinterpret_cast<void*>(i + 1));
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.get(textIdLikeKey(i)));
        // Goes through the keys in insertion order and wraps, so only lookups of present keys are
        // measured, not misses.
        if (++i == n) i = 0;
    }
}
BENCHMARK(BM_HashTableGet)->Arg(64)->Arg(4096)->Arg(262144);

void BM_OpenHashTableFind(benchmark::State& state) {
    const uint64_t n = static_cast<uint64_t>(state.range(0));
    // Filled before the timed loop, so growing to the larger sizes does not count towards the
    // lookups.
    jx::OpenHashTable table(64);
    for (uint64_t i = 0; i < n; ++i) table.insert(textIdLikeKey(i), static_cast<uint32_t>(i));
    uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(textIdLikeKey(i)));
        if (++i == n) i = 0;
    }
}
BENCHMARK(BM_OpenHashTableFind)->Arg(64)->Arg(4096)->Arg(262144);

void BM_SlotEmit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    jx::SlotList<int> list;
    // The vector gets its full size before any slot is connected, since growing it later would
    // move slots the list already knows. Being declared after the list, the slots are also
    // destroyed before it.
    std::vector<jx::Slot<int>> slots(static_cast<size_t>(n));
    int sum = 0;
    for (auto& s : slots) {
        // Every callback adds to the same sum, so one emit(1) to 16 slots raises it by 16.
        s.setCallback([&sum](int v) { sum += v; });
        list.connect(s);
    }
    for (auto _ : state) {
        list.emit(1);
        benchmark::DoNotOptimize(sum);
    }
    // An item is one callback run, not one emit, so the rates for 1 and 16 slots compare per slot.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SlotEmit)->Arg(1)->Arg(16);

} // namespace
BENCHMARK_MAIN();
