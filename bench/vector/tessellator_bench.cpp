// The polygon tessellator and the GLU tessellator on the same polygons
// (non-zero rule, triangles out): a star, random polygons of 10, 100 and
// 1000 vertices, and a glyph-like outline with two holes. Before the
// benchmarks run, the ratio GLU time / our time is printed per polygon.
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <vector>

#include "bench/side_by_side.h"
#include "vector/mesh.h"
#include "vector/polygon_tessellator.h"
#include "vector/stroker.h"

namespace {

using qv::MeshPoint;
using Contour = std::vector<MeshPoint>;
using Polygon = std::vector<Contour>;

// Runs the same polygons through the toolkit's tessellator, through the Stroker's concave fill and
// through GLU, and counts triangles so that the results can be set side by side. The polygons are
// built once and picked by index. main first prints its own table from timePerRun and then hands
// over to the registered benchmarks. The three runners differ in what they reuse: runOurs creates
// a tessellator per run, while the Stroker and the GLU state are kept by the caller.
Polygon star() {
    Contour c;
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        c.push_back({float(100 * std::cos(a)), float(100 * std::sin(a))});
    }
    return {c};
}

Polygon randomPolygon(int n) {
    // Seeded from n, so a given size yields the same polygon in every run. Its edges cross freely,
    // which makes the tessellators find the intersections.
    std::mt19937 rng(uint32_t(n) * 7919u);
    std::uniform_real_distribution<float> d(0.0f, 1000.0f);
    Contour c;
    for (int i = 0; i < n; ++i) c.push_back({d(rng), d(rng)});
    return {c};
}

// Appends a cubic curve from the contour's last point, flattened in 8 steps.
void cubic(Contour& c, float x1, float y1, float x2, float y2, float x3, float y3) {
    // The contour must not be empty. The point is copied, since push_back may move the storage
    // while the loop still needs it.
    const MeshPoint p0 = c.back();
    for (int i = 1; i <= 8; ++i) {
        // At i = 8, t is 1 and u is 0, so the last point is exactly (x3, y3) and the next curve
        // can start from it.
        const float t = i / 8.0f, u = 1 - t;
        c.push_back({u * u * u * p0.x + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                     u * u * u * p0.y + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3});
    }
}

// A "B"-like outline: a stem and two bowls, each bowl with a counter.
Polygon glyph() {
    Contour outer{{0, 0}, {0, 700}};
    outer.push_back({300, 700});
    cubic(outer, 420, 700, 500, 640, 500, 530);
    cubic(outer, 500, 450, 450, 390, 390, 370);
    cubic(outer, 480, 350, 540, 280, 540, 190);
    cubic(outer, 540, 60, 440, 0, 310, 0);
    Contour upper{{100, 410}, {290, 410}};
    cubic(upper, 360, 410, 400, 450, 400, 505);
    cubic(upper, 400, 570, 360, 610, 290, 610);
    upper.push_back({100, 610});
    Contour lower{{100, 90}, {310, 90}};
    cubic(lower, 390, 90, 440, 130, 440, 200);
    cubic(lower, 440, 280, 390, 320, 310, 320);
    lower.push_back({100, 320});
    std::reverse(upper.begin(), upper.end());
    std::reverse(lower.begin(), lower.end());
    return {outer, upper, lower};
}

// ---- ours ----

size_t runOurs(const Polygon& p) {
    // Creation and destruction are part of each run, so their cost is in the measured time.
    qv::PolyAllocator heap{};
    qv::PolygonTessellator* t = qv::PolygonTessellator::create(heap);
    for (const Contour& c : p) t->addContour(c.data(), sizeof(MeshPoint), uint32_t(c.size()));
    t->tessellate(1, 0, 3, 2, nullptr);
    // The count is read before destroy() ends the tessellator that holds it.
    const size_t n = t->outElementCount();
    t->destroy();
    return n;
}

// The concave fill as drawing uses it: the Stroker's arena.
struct Counter {
    size_t triangles = 0;
    static void onBatch(void* u, const qv::MeshBatch& b) {
        static_cast<Counter*>(u)->triangles += b.indexCount / 3;
    }
};

// The calls go begin, contours, finish. The batches arrive during finish, as the total is read
// from the local counter right after it. The caller keeps the Stroker, so memory gained in one run
// can serve the next.
size_t runStroker(qv::Stroker* s, const Polygon& p) {
    Counter c;
    s->beginConcaveFill();
    for (const Contour& k : p) s->addContour(k.data(), uint32_t(k.size()));
    s->finishConcaveFill(false, qv::MeshCallback{&c, &Counter::onBatch});
    return c.triangles;
}

// ---- GLU ----

struct GluState {
    GLUtesselator* tess;
    // A deque, because GLU keeps pointers to the combined vertices until the polygon ends:
    // push_back leaves existing elements where they are, while a vector could move them.
    std::deque<std::array<double, 3>> store;
    // Filled completely in newGlu and not resized afterwards, so runGlu may pass pointers into it.
    std::vector<std::array<double, 3>> input;
    size_t vertices = 0;
};

void gluBeginCb(GLenum, void*) {}
void gluEndCb(void*) {}
// Does nothing, but its registration makes GLU emit separate triangles instead of fans and strips;
// the division by 3 in runGlu depends on it.
void gluEdgeFlagCb(GLboolean, void*) {}
void gluVertexCb(void*, void* data) {
    ++static_cast<GluState*>(data)->vertices;
}
// GLU calls this where edges cross or points coincide and needs a vertex to use there. Without it,
// polygons with crossing edges such as the star would end in an error.
void gluCombineCb(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
    auto* s = static_cast<GluState*>(data);
    s->store.push_back({coords[0], coords[1], coords[2]});
    *out = s->store.back().data();
}

GluState* newGlu(const Polygon& p) {
    auto* s = new GluState;
    s->tess = gluNewTess();
    using Fn = void (*)();
    // The _DATA forms receive the pointer given to gluTessBeginPolygon, which is how the callbacks
    // reach the GluState.
    gluTessCallback(s->tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&gluBeginCb));
    gluTessCallback(s->tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&gluEndCb));
    gluTessCallback(s->tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&gluEdgeFlagCb));
    gluTessCallback(s->tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&gluVertexCb));
    gluTessCallback(s->tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&gluCombineCb));
    gluTessProperty(s->tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // All points lie at z = 0; a given normal spares GLU from working out the plane itself.
    gluTessNormal(s->tess, 0, 0, -1);
    for (const Contour& c : p)
        for (const MeshPoint& q : c) s->input.push_back({q.x, q.y, 0.0});
    return s;
}

size_t runGlu(GluState* s, const Polygon& p) {
    // Drops the combined vertices of the last run; by now GLU no longer refers to them.
    s->store.clear();
    s->vertices = 0;
    gluTessBeginPolygon(s->tess, s);
    // Runs on across the contours, in the order newGlu stored them, so p must be the polygon that
    // s was made for.
    size_t k = 0;
    for (const Contour& c : p) {
        gluTessBeginContour(s->tess);
        for (size_t i = 0; i < c.size(); ++i, ++k)
            gluTessVertex(s->tess, s->input[k].data(), s->input[k].data());
        gluTessEndContour(s->tess);
    }
    gluTessEndPolygon(s->tess);
    // Three counted vertices make one triangle.
    return s->vertices / 3;
}

struct Named {
    const char* name;
    Polygon polygon;
};

// The order matters: the benchmark arguments 0 to 4 index this list, and BM_FreshArenaVsWarm takes
// index 3, random1000.
const std::vector<Named>& polygons() {
    static const std::vector<Named> all = {{"star", star()},
                                           {"random10", randomPolygon(10)},
                                           {"random100", randomPolygon(100)},
                                           {"random1000", randomPolygon(1000)},
                                           {"glyph", glyph()}};
    return all;
}

void BM_Ours(benchmark::State& state) {
    const Polygon& p = polygons()[size_t(state.range(0))].polygon;
    for (auto _ : state) benchmark::DoNotOptimize(runOurs(p));
    state.SetLabel(polygons()[size_t(state.range(0))].name);
}

void BM_OursInArena(benchmark::State& state) {
    const Polygon& p = polygons()[size_t(state.range(0))].polygon;
    qv::Stroker* s = qv::Stroker::create(&vgu::DefaultAllocator::instance(), 65535);
    for (auto _ : state) benchmark::DoNotOptimize(runStroker(s, p));
    s->destroy();
    state.SetLabel(polygons()[size_t(state.range(0))].name);
}

void BM_Glu(benchmark::State& state) {
    const Polygon& p = polygons()[size_t(state.range(0))].polygon;
    // The input is converted to doubles here, outside the timed loop.
    GluState* g = newGlu(p);
    for (auto _ : state) benchmark::DoNotOptimize(runGlu(g, p));
    // The tessellator is deleted separately, as GluState has no destructor that would do it.
    gluDeleteTess(g->tess);
    delete g;
    state.SetLabel(polygons()[size_t(state.range(0))].name);
}

// Goal: no first-use cliff. The random 1000-vertex polygon needs more than
// the first arena; a fresh Stroker's fill (ours) against the same fill in a
// Stroker that filled it before (the reference), at most 1.1x.
void BM_FreshArenaVsWarm(benchmark::State& state) {
    const Polygon& p = polygons()[3].polygon;
    qv::Stroker* warm = qv::Stroker::create(&vgu::DefaultAllocator::instance(), 65535);
    // One untimed fill, so that the reference has already met this polygon before the comparison
    // begins.
    runStroker(warm, p);
    kmo_bench::sideBySide(
        state, 1.1, 1,
        [&] {
            // The fresh side pays for creating and destroying its Stroker as well as for the fill.
            qv::Stroker* fresh = qv::Stroker::create(&vgu::DefaultAllocator::instance(), 65535);
            benchmark::DoNotOptimize(runStroker(fresh, p));
            fresh->destroy();
        },
        [&] { benchmark::DoNotOptimize(runStroker(warm, p)); });
    warm->destroy();
}
BENCHMARK(BM_FreshArenaVsWarm)->Iterations(4)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Ours)->DenseRange(0, 4);
BENCHMARK(BM_OursInArena)->DenseRange(0, 4);
BENCHMARK(BM_Glu)->DenseRange(0, 4);

// Best of several batches of about 20 ms each: seconds per run.
template <class F> double timePerRun(F&& f) {
    using Clock = std::chrono::steady_clock;
    // Doubles the batch until it takes over 20 ms, which keeps clock resolution out of the result.
    // A 1 ms run goes 1, 2, 4, 8, 16 and stops at 32. The cap ends the search for work too short
    // to measure.
    size_t reps = 1;
    for (;;) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < reps; ++i) benchmark::DoNotOptimize(f());
        if (Clock::now() - t0 > std::chrono::milliseconds(20) || reps > (1u << 24)) break;
        reps *= 2;
    }
    // Takes the fastest of seven batches, since interruptions can only add time.
    double best = 1e30;
    for (int k = 0; k < 7; ++k) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < reps; ++i) benchmark::DoNotOptimize(f());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / double(reps));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // One Stroker serves all polygons in the table, so later rows may reuse memory gained in
    // earlier ones.
    qv::Stroker* s = qv::Stroker::create(&vgu::DefaultAllocator::instance(), 65535);
    std::printf("%-12s %12s %12s %12s %10s %10s %s\n", "polygon", "ours us", "arena us", "GLU us", "GLU/ours",
                "GLU/arena", "triangles ours/arena/GLU");
    for (const Named& n : polygons()) {
        GluState* g = newGlu(n.polygon);
        const double ours = timePerRun([&] { return runOurs(n.polygon); });
        const double arena = timePerRun([&] { return runStroker(s, n.polygon); });
        const double glu = timePerRun([&] { return runGlu(g, n.polygon); });
        // Seconds become microseconds, and a ratio above 1 means GLU was slower: 50 us against 25
        // us prints 2.00. The triangle counts come from one more run of each.
        std::printf("%-12s %12.2f %12.2f %12.2f %10.2f %10.2f %zu/%zu/%zu\n", n.name, ours * 1e6, arena * 1e6,
                    glu * 1e6, glu / ours, glu / arena, runOurs(n.polygon), runStroker(s, n.polygon),
                    runGlu(g, n.polygon));
        gluDeleteTess(g->tess);
        delete g;
    }
    s->destroy();
    // Reads the benchmark flags only after the table, so a filter does not shorten it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
