// Concave fills go through the sweep-line polygon tessellator. Its memory
// comes from the Stroker's bump arena: nothing is freed one by one, and each
// tessellation starts the arena from its beginning. A tessellation that runs
// out of arena goes on in further chunks (each as large as all before it,
// up to kArenaLimit in all) instead of starting again; the next fill merges
// them into one arena of their size.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "vector/polygon_tessellator.h"
#include "vector/stroker.h"

namespace qv {

struct ConcaveInput {
    MeshPoint* points;
    uint32_t pointCount;
    uint32_t pointCapacity;
    uint32_t* counts;
    uint32_t contourCount;
    uint32_t countCapacity;
};

namespace {

constexpr uint32_t kArenaLimit = 0x10000000; // 256 MiB

std::atomic<bool> arenaLimitLogged{false};

struct ArenaContext {
    StrokerArena arena;
    Stroker* stroker;
    bool failed;
};

// A chunk starts with the link to the chunk taken before it.
constexpr uint32_t kChunkHeader = 16;

// Continues the arena in a fresh chunk with room for `size` bytes.
bool takeChunk(Stroker& s, StrokerArena& a, uint32_t size) {
    const uint64_t total = uint64_t(s.arenaSize_) + s.arenaOverflowBytes;
    const uint64_t least = uint64_t(size) + kChunkHeader + 16;
    const uint64_t room = total < kArenaLimit ? kArenaLimit - total : 0;
    const uint64_t chunk = std::min(std::max(total, least), room);
    if (chunk < least) return false;
    auto* memory = static_cast<uint8_t*>(s.allocator->reallocate(nullptr, size_t(chunk), 16));
    if (!memory) return false;
    std::memcpy(memory, &s.arenaOverflow, sizeof(uint8_t*));
    s.arenaOverflow = memory;
    s.arenaOverflowBytes += uint32_t(chunk);
    a = StrokerArena{memory, uint32_t(chunk), kChunkHeader};
    return true;
}

void* arenaAllocate(void* context, uint32_t size) {
    auto* c = static_cast<ArenaContext*>(context);
    void* p = Stroker::arenaAllocate(&c->arena, size);
    if (!p && takeChunk(*c->stroker, c->arena, size)) p = Stroker::arenaAllocate(&c->arena, size);
    if (!p) c->failed = true;
    return p;
}

void freeOverflow(Stroker& s) {
    while (uint8_t* chunk = s.arenaOverflow) {
        std::memcpy(&s.arenaOverflow, chunk, sizeof(uint8_t*));
        s.allocator->reallocate(chunk, 0, 16);
    }
    s.arenaOverflowBytes = 0;
}

// After a run that overflowed, one arena as large as the arena and its
// chunks together (rounded up to a power of two, at most kArenaLimit).
void mergeOverflow(Stroker& s) {
    if (!s.arenaOverflow) return;
    const uint64_t total = uint64_t(s.arenaSize_) + s.arenaOverflowBytes;
    uint64_t size = Stroker::kArenaBytes;
    while (size < total && size < kArenaLimit) size *= 2;
    freeOverflow(s);
    s.allocator->reallocate(s.arena, 0, 16);
    s.arena = static_cast<uint8_t*>(s.allocator->reallocate(nullptr, size_t(size), 16));
    s.arenaSize_ = s.arena ? uint32_t(size) : 0;
    s.arenaUsed = 0;
}

void arenaRelease(void*, void*) {}

} // namespace

void Stroker::beginConcaveFill() {
    ++concaveFillCount_;
    polygonTessellator = nullptr; // lived in the arena
    if (!arena) {
        arena = static_cast<uint8_t*>(allocator->reallocate(nullptr, kArenaBytes, 16));
        arenaSize_ = arena ? kArenaBytes : 0;
    }
    arenaUsed = 0;
    if (!concaveInput) {
        concaveInput = static_cast<ConcaveInput*>(allocator->reallocate(nullptr, sizeof(ConcaveInput), 0));
        if (concaveInput) std::memset(concaveInput, 0, sizeof(ConcaveInput));
    }
    if (concaveInput) {
        concaveInput->pointCount = 0;
        concaveInput->contourCount = 0;
    }
}

void Stroker::addContour(const MeshPoint* points, uint32_t count) {
    ConcaveInput* in = concaveInput;
    if (!in || !points || count == 0) return;
    if (uint64_t(in->pointCount) + count > 0x7FFFFFFFu) return;
    if (in->pointCount + count > in->pointCapacity) {
        uint32_t cap = std::max(in->pointCapacity * 2, in->pointCount + count);
        auto* p =
            static_cast<MeshPoint*>(allocator->reallocate(in->points, size_t(cap) * sizeof(MeshPoint), 16));
        if (!p) return;
        in->points = p;
        in->pointCapacity = cap;
    }
    if (in->contourCount == in->countCapacity) {
        uint32_t cap = std::max(in->countCapacity * 2, 16u);
        auto* c =
            static_cast<uint32_t*>(allocator->reallocate(in->counts, size_t(cap) * sizeof(uint32_t), 16));
        if (!c) return;
        in->counts = c;
        in->countCapacity = cap;
    }
    std::memcpy(in->points + in->pointCount, points, size_t(count) * sizeof(MeshPoint));
    in->pointCount += count;
    in->counts[in->contourCount++] = count;
}

namespace {

// Tessellates the Stroker's contours in its arena (and the chunks it takes
// when the arena runs out). The tessellator returned lives there (and in
// `ctx`) until the next run.
PolygonTessellator* runConcave(Stroker& s, ArenaContext& ctx, int32_t rule, uint32_t outputKind,
                               uint32_t maxPolygonVertices, const float* normal) {
    ConcaveInput* in = s.concaveInput;
    if (!in || in->contourCount == 0) return nullptr;
    mergeOverflow(s);
    if (!s.arena) return nullptr;
    ctx.arena = StrokerArena{s.arena, s.arenaSize_, 0};
    ctx.stroker = &s;
    ctx.failed = false;
    s.polygonTessellator = nullptr;
    PolyAllocator pa{&arenaAllocate, nullptr, &arenaRelease, &ctx, 16, 16, 16, 16, 16, 256};
    PolygonTessellator* t = PolygonTessellator::create(pa);
    if (t) {
        t->setMaxBatchVertices(int32_t(s.maxBatchVertices));
        const MeshPoint* p = in->points;
        for (uint32_t c = 0; c < in->contourCount; ++c) {
            t->addContour(p, sizeof(MeshPoint), in->counts[c]);
            p += in->counts[c];
        }
        if (t->tessellate(rule, outputKind, maxPolygonVertices, 2, normal)) {
            s.arenaUsed = ctx.arena.used;
            s.polygonTessellator = t;
            return t;
        }
    }
    if (ctx.failed && !arenaLimitLogged.exchange(true))
        std::fprintf(stderr, "concave fill: tessellation ran out of arena (at most %u MiB); not drawn\n",
                     kArenaLimit >> 20);
    return nullptr;
}

void emitTriangles(const PolygonTessellator& t, const uint32_t* colours, MeshCallback& cb) {
    const uint32_t* b = t.outBatches();
    for (uint32_t i = 0; i < t.outBatchCount(); ++i, b += 4) {
        MeshBatch batch{reinterpret_cast<const MeshPoint*>(t.outVertices() + 2 * size_t(b[0])),
                        colours,
                        nullptr,
                        t.outElements() + 3 * size_t(b[2]),
                        b[1],
                        3 * b[3]};
        if (batch.vertexCount) cb(batch);
    }
}

} // namespace

bool Stroker::finishConcaveFill(bool evenOdd, MeshCallback callback) {
    vertexCount = 0;
    indexCount = 0;
    if (refusesLimit(kMinFillBatch)) return false;
    ArenaContext ctx{};
    PolygonTessellator* t =
        runConcave(*this, ctx, evenOdd ? 0 : 1, PolygonTessellator::kPolygons, 3, nullptr);
    if (!t) return false;
    emitTriangles(*t, nullptr, callback);
    polygonTessellator = nullptr;
    return true;
}

bool Stroker::finishConcaveFillAA(uint32_t colour, bool evenOdd, MeshCallback callback) {
    vertexCount = 0;
    indexCount = 0;
    if (refusesLimit(kMinAAFillBatch)) return false;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    const int32_t rule = evenOdd ? 0 : 1;
    ArenaContext ctx{};
    PolygonTessellator* t = runConcave(*this, ctx, rule, PolygonTessellator::kBoundaryContours, 1, normal);
    if (!t) return false;

    // The fringe along every boundary contour, then the contours become the
    // input of the interior so that the two meet exactly.
    ConcaveInput* in = concaveInput;
    in->pointCount = 0;
    in->contourCount = 0;
    const uint32_t* rec = t->outContours();
    for (uint32_t c = 0; c < t->outElementCount(); ++c) {
        const auto* pts = reinterpret_cast<const MeshPoint*>(t->outVertices() + 2 * size_t(rec[2 * c]));
        contourFringe(pts, rec[2 * c + 1], colour, callback);
        addContour(pts, rec[2 * c + 1]);
    }
    flush(callback, true, false);

    t = runConcave(*this, ctx, rule, PolygonTessellator::kPolygons, 3, normal);
    if (!t) return false;
    uint32_t most = 0;
    for (uint32_t i = 0; i < t->outBatchCount(); ++i) most = std::max(most, t->outBatches()[4 * i + 1]);
    vertexCount = 0;
    ensureVertices(most);
    std::fill(colors, colors + most, colour);
    emitTriangles(*t, colors, callback);
    vertexCount = 0;
    indexCount = 0;
    polygonTessellator = nullptr;
    return true;
}

void Stroker::releaseConcaveBuffers() {
    // The tessellator lived in the arena.
    polygonTessellator = nullptr;
    freeOverflow(*this);
    if (arena) allocator->reallocate(arena, 0, 16);
    arena = nullptr;
    arenaSize_ = 0;
    arenaUsed = 0;
    if (concaveInput) {
        if (concaveInput->points) allocator->reallocate(concaveInput->points, 0, 16);
        if (concaveInput->counts) allocator->reallocate(concaveInput->counts, 0, 16);
        allocator->reallocate(concaveInput, 0, 0);
        concaveInput = nullptr;
    }
}

} // namespace qv
