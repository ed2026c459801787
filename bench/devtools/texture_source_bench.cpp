// The Textures page's per-frame work while nothing changes: one rebuild of
// the texture table over 500 live textures of mixed formats (released and
// retaken so the context lists them out of handle order). It must not
// allocate once the staging rows have their room.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "devtools/pages/texture_source.h"
#include "render/draw_context.h"
#include "testing/allocation_counter.h"

namespace {

using namespace qv;
using qv::bench::gAllocations;

void BM_TextureSourceRebuildUnchanged(benchmark::State& state) {
    DrawContextConfig config = DrawContextConfig::builtIn();
    config.textureHandles = 1024;
    DrawContext* context = DrawContext::create(nullptr, &config);
    const uint32_t formats[] = {kTextureA8, kTextureRGBA8, kTexture16A, kTexture16B, kTextureBC7};
    for (uint32_t i = 0; i < 500; ++i)
        context->createTexture(uint16_t(16 + i % 300), uint16_t(8 + i % 200), 0, formats[i % 5], nullptr);
    for (uint16_t h = 0; h < 500; h += 7) {
        const TextureEntry e = *context->textureEntry(h);
        context->releaseTexture(h);
        context->createTexture(e.width, e.height, 0, e.format, nullptr);
    }
    TextureSource source;
    source.sortByColumn(2, 1); // by area, descending: a full sort each frame
    source.rebuild(context);
    const uint64_t before = gAllocations.load(std::memory_order_relaxed);
    bool changed = false;
    for (auto _ : state) {
        changed |= source.rebuild(context);
        benchmark::DoNotOptimize(source.rows.data());
    }
    const uint64_t allocations = gAllocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/iter"] =
        state.iterations() ? double(allocations) / double(state.iterations()) : 0.0;
    state.counters["rows"] = double(source.rows.size());
    if (changed) state.SkipWithError("an unchanged rebuild reported a change");
    if (allocations > 0) state.SkipWithError("an unchanged rebuild allocated");
    context->releaseAllTextures();
    context->destroy();
}
BENCHMARK(BM_TextureSourceRebuildUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
