// Strokes per second for the shapes a typical instrument panel draws every
// frame: 1 px anti-aliased borders of rounded rectangles, wider borders,
// knob arcs with round caps and thin separator lines, each through the path
// tessellator (path commands, transform, stroke, sink).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vector/path_tessellator.h"

namespace {

using namespace qv;

// Feeds typical panel shapes through the path tessellator and counts what comes out instead of
// drawing it. Each shape function sets the scale, adds its path and strokes it into the fixture's
// sink, taking an index that shifts or resizes the shape so that successive strokes differ. The
// single-shape benchmarks are one template over those functions, and the panel frame mixes them;
// the polyline goes straight to the Stroker.
struct CountingSink {
    uint64_t vertices = 0, indices = 0;
    static void fn(void* u, const MeshPoint*, uint32_t vc, const uint32_t*, uint32_t, const uint16_t*,
                   uint32_t ic, const float*) {
        auto* s = static_cast<CountingSink*>(u);
        s->vertices += vc;
        s->indices += ic;
    }
    // Hands out its own address, which fn casts back, so the sink must stay in place while a
    // stroke runs.
    MeshSink sink() { return MeshSink{this, &CountingSink::fn}; }
};

// The first six numbers are the identity transform, so path coordinates are output coordinates.
const DrawState kState{{1, 0, 0, 1, 0, 0}, 1.0f, 4.0f};
constexpr uint32_t kRoundCap = kCapRound << StrokeFlags::kCapShift;

// Owns the tessellator and gives it back through destroy(). A copy would destroy it twice, so the
// shapes take the fixture by reference.
struct Fixture {
    PathTessellator* t = PathTessellator::create(&vgu::DefaultAllocator::instance(), 65536);
    CountingSink sink;
    ~Fixture() { t->destroy(); }
};

void borderThin(Fixture& f, int i) {
    f.t->setScale(1.0f, 0.25f, 1.0f);
    // The half-pixel offset lets a 1 px stroke cover whole pixels: centred on 10.5 it spans 10 to
    // 11.
    f.t->getPath()->roundedRect(10.5f + i, 20.5f, 120, 28, 4);
    // The colour for the thin stroke is worked out first, from the same state, width and flags
    // that stroke() then gets.
    const uint32_t c = f.t->thinStrokeColor(kState, 1.0f, 0, 0xFF808080);
    f.t->stroke(kState, 1.0f, 0, 1, c, nullptr, f.sink.sink());
}

void borderWide(Fixture& f, int i) {
    f.t->setScale(1.0f, 0.25f, 1.0f);
    // Whole coordinates suit the 2 px width: centred on 10 it spans 9 to 11.
    f.t->getPath()->roundedRect(10 + i, 20, 160, 90, 8);
    f.t->stroke(kState, 2.0f, 0, 1, 0xFF404040, nullptr, f.sink.sink());
}

void knobArc(Fixture& f, int i) {
    f.t->setScale(1.0f, 0.25f, 1.0f);
    // Starts at 135 degrees and sweeps 30 to 79 percent of 270 degrees. For i = 0 the sweep is 0.3
    // * 4.712 = 1.41 radians; i = 50 starts over at that value.
    f.t->getPath()->addArc(40 + i, 40, 22, 2.356f, 2.356f + 4.712f * (0.3f + 0.01f * (i % 50)), 1);
    f.t->stroke(kState, 3.0f, kRoundCap, 1, 0xFF20A0F0, nullptr, f.sink.sink());
}

void separator(Fixture& f, int i) {
    f.t->setScale(1.0f, 0.25f, 1.0f);
    f.t->getPath()->moveTo(0, 100.5f + i);
    f.t->getPath()->lineTo(800, 100.5f + i);
    f.t->stroke(kState, 1.0f, 0, 1, 0xFF303030, nullptr, f.sink.sink());
}

template <void (*Shape)(Fixture&, int)> void BM_Stroke(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        Shape(f, i);
        // Wraps 63 to 0, so positions stay within 64 px however many iterations run.
        i = (i + 1) & 63;
    }
    benchmark::DoNotOptimize(f.sink.vertices);
    state.SetItemsProcessed(state.iterations());
    // The fixture is new for each run, so its total belongs to exactly these iterations and the
    // quotient is a mean per stroke.
    state.counters["vertices/stroke"] = double(f.sink.vertices) / double(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Stroke, borderThin)->Name("stroke/rounded_border_1px_aa");
BENCHMARK_TEMPLATE(BM_Stroke, borderWide)->Name("stroke/rounded_border_2px_aa");
BENCHMARK_TEMPLATE(BM_Stroke, knobArc)->Name("stroke/knob_arc_3px_round_caps");
BENCHMARK_TEMPLATE(BM_Stroke, separator)->Name("stroke/separator_line_1px_aa");

// One panel frame: 60 thin borders, 20 wide borders, 40 knob arcs and 20
// separators (140 strokes); items are strokes.
void BM_PanelFrame(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) borderThin(f, i);
        for (int i = 0; i < 20; ++i) borderWide(f, i);
        for (int i = 0; i < 40; ++i) knobArc(f, i);
        for (int i = 0; i < 20; ++i) separator(f, i);
    }
    benchmark::DoNotOptimize(f.sink.vertices);
    // 60 + 20 + 40 + 20 = 140 strokes in a frame.
    state.SetItemsProcessed(state.iterations() * 140);
}
BENCHMARK(BM_PanelFrame)->Name("stroke/panel_frame_140_strokes");

// A long plain polyline (a waveform plot), split into batches.
void BM_LongPolyline(benchmark::State& state) {
    Stroker* s = Stroker::create(&vgu::DefaultAllocator::instance(), 65535);
    // Static, to keep 20,000 points off the stack.
    static MeshPoint pts[20000];
    // A repeatable zigzag: x advances by half a pixel and y stays from 100 to below 140. For i =
    // 1, 7919 % 97 = 62, so y is about 125.6.
    for (int i = 0; i < 20000; ++i) pts[i] = MeshPoint{i * 0.5f, 100 + 40 * float((i * 7919) % 97) / 97.0f};
    uint64_t v = 0;
    // Called once per batch, so the count has to be added up across calls.
    MeshCallback cb{&v, [](void* u, const MeshBatch& b) { *static_cast<uint64_t*>(u) += b.vertexCount; }};
    for (auto _ : state) s->strokeAA(pts, 20000, 0, 0xFFFFFFFF, 1.5f, kCapButt, kJoinMiter, 4, 0, cb);
    benchmark::DoNotOptimize(v);
    // Items are points here, not strokes.
    state.SetItemsProcessed(state.iterations() * 20000);
    s->destroy();
}
BENCHMARK(BM_LongPolyline)->Name("stroke/aa_polyline_points");

} // namespace

BENCHMARK_MAIN();
