/*
 * Sets up and tears down a Stroker, grows its mesh buffers, hands finished batches on and picks a
 * builder for each stroke. The three stroke entry points share one path: strokeInput checks the
 * arguments and may swap a lone point for a short segment, the flags are packed into a key, and
 * the function found under that key gets the Stroker itself to write into. Those buffers are
 * reused from batch to batch, since flush resets the counts but keeps the memory. Room for
 * vertices has to be made before room for distances, because the distance buffer takes its size
 * from the vertex capacity.
 */
#include "vector/stroker.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "base/logger.h"

#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

Stroker* Stroker::create(vgu::AllocatorI* allocator, uint32_t maxBatchVertices) {
    void* mem = allocator->reallocate(nullptr, sizeof(Stroker), 0);
    if (!mem) return nullptr;
    Stroker* s = new (mem) Stroker();
    s->allocator = allocator;
    // Capped at 65535 vertices, so the highest index in a full batch is 65534 and fits uint16_t.
    s->maxBatchVertices = std::min<uint32_t>(maxBatchVertices, 0xFFFF);
    return s;
}

void Stroker::destroy() {
    // Copied out first because the member is gone once the destructor has run, yet the object's
    // own memory still has to go back through it.
    vgu::AllocatorI* a = allocator;
    if (positions) a->reallocate(positions, 0, 16);
    if (colors) a->reallocate(colors, 0, 16);
    if (distances) a->reallocate(distances, 0, 16);
    if (indices) a->reallocate(indices, 0, 16);
    releaseConcaveBuffers();
    this->~Stroker();
    a->reallocate(this, 0, 0);
}

void Stroker::setParams(float scale_, float tolerance_, float fringeWidth_) {
    scale = scale_;
    tolerance = tolerance_;
    fringeWidth = fringeWidth_;
}

void Stroker::growVertices(uint32_t need) {
    // At least doubles, so repeated small requests seldom reallocate: from 0 a need of 8 gives 8,
    // then a need of 3 gives 16.
    uint32_t cap = std::max(2 * vertexCapacity, vertexCapacity + need);
    positions =
        static_cast<MeshPoint*>(allocator->reallocate(positions, size_t(cap) * sizeof(MeshPoint), 16));
    colors = static_cast<uint32_t*>(allocator->reallocate(colors, size_t(cap) * sizeof(uint32_t), 16));
    vertexCapacity = cap;
    // Once a distance buffer exists it grows in step with the vertices; until then strokes without
    // distances pay nothing for it.
    if (distances) {
        distances = static_cast<float*>(allocator->reallocate(distances, size_t(cap) * sizeof(float), 16));
        distanceCapacity = cap;
    }
}

void Stroker::ensureDistances(uint32_t k) {
    if (distanceCapacity < vertexCount + k) {
        // Takes the vertex capacity rather than k, so ensureVertices(k) must come first.
        distanceCapacity = vertexCapacity;
        distances = static_cast<float*>(
            allocator->reallocate(distances, size_t(distanceCapacity) * sizeof(float), 16));
    }
}

void Stroker::ensureIndices(uint32_t k) {
    if (indexCapacity < indexCount + k) {
        uint32_t cap = std::max(2 * indexCapacity, indexCapacity + k);
        indices = static_cast<uint16_t*>(allocator->reallocate(indices, size_t(cap) * sizeof(uint16_t), 16));
        indexCapacity = cap;
    }
}

void Stroker::flush(const MeshCallback& cb, bool withColours, bool withDistances) {
    if (vertexCount != 0) {
        // The batch points straight into the Stroker's buffers, which the next batch overwrites,
        // so a callback must copy whatever it keeps.
        MeshBatch b{positions,
                    withColours ? colors : nullptr,
                    withDistances ? distances : nullptr,
                    indices,
                    vertexCount,
                    indexCount};
        cb(b);
    }
    vertexCount = 0;
    indexCount = 0;
}

bool Stroker::refusesLimit(uint32_t minimum) const {
    if (maxBatchVertices >= minimum) return false;
    static std::atomic<bool> reported{false};
    // The flag is shared by all Strokers in the process; exchange returns the old value, so just
    // one caller reports even when several threads get here together.
    if (!reported.exchange(true))
        jx::reportError("vector: a batch limit of %u vertices is below the %u a step needs; not drawn\n",
                        maxBatchVertices, minimum);
    return true;
}

namespace {

// The checks every stroke dispatcher makes: nothing is drawn for a cap or
// join out of range, no points or a lone point without a cap. A lone point
// with a cap is drawn as a very short open segment along +x (`length` long,
// at least 1e-4), written to pair.
bool strokeInput(const MeshPoint*& points, uint32_t& count, uint8_t& closed, uint32_t cap, uint32_t join,
                 float length, MeshPoint (&pair)[2]) {
    if (cap > 2 || join > 2 || count == 0 || !points) return false;
    if (count == 1) {
        if (cap == kCapButt) return false;
        pair[0] = points[0];
        // Width 10 gives a length of 0.01; width 0.05 would give 0.00005 and is raised to 1e-4.
        // The array belongs to the caller because points still refers to it while the mesh is
        // built.
        pair[1] = MeshPoint{points[0].x + std::max(length, 1e-4f), points[0].y};
        points = pair;
        count = 2;
        closed = 0;
    }
    return true;
}

// The variant key of plain and anti-aliased strokes.
uint32_t variantKey(uint8_t closed, uint32_t cap, uint32_t join, uint8_t pathDistance) {
    // Closed is bit 0, cap bits 1-2, join bits 3-4 and distance bit 6; closed, cap 1, join 2 with
    // distances gives 1 + 2 + 16 + 64 = 83. Cap and join must already be within 0..2, or they
    // would spill into neighbouring bits.
    return (closed ? 1u : 0u) | cap << 1 | join << 3 | (pathDistance ? 1u : 0u) << 6;
}

} // namespace

void Stroker::stroke(const MeshPoint* points, uint32_t count, uint8_t closed, float width, uint32_t cap,
                     uint32_t join, float miterLimit, uint8_t pathDistance, MeshCallback callback) {
    MeshPoint pair[2];
    if (!strokeInput(points, count, closed, cap, join, width * 0.001f, pair)) return;
    // The key is built after strokeInput, which may have cleared closed. A null variant draws
    // nothing.
    if (PlainFn fn = plainVariant(variantKey(closed, cap, join, pathDistance)))
        fn(*this, points, count, width, miterLimit, callback);
}

void Stroker::strokeAA(const MeshPoint* points, uint32_t count, uint8_t closed, uint32_t colour, float width,
                       uint32_t cap, uint32_t join, float miterLimit, uint8_t pathDistance,
                       MeshCallback callback) {
    MeshPoint pair[2];
    if (!strokeInput(points, count, closed, cap, join, width * 0.001f, pair)) return;
    if (AAFn fn = aaVariant(variantKey(closed, cap, join, pathDistance)))
        fn(*this, points, count, width, colour, miterLimit, callback);
}

void Stroker::strokeThinAA(const MeshPoint* points, uint32_t count, uint8_t closed, uint32_t colour,
                           uint32_t cap, uint32_t join, float miterLimit, uint8_t pathDistance,
                           MeshCallback callback) {
    MeshPoint pair[2];
    // With no width argument, a lone point's length comes from the fringe width.
    if (!strokeInput(points, count, closed, cap, join, fringeWidth * 0.001f, pair)) return;
    // Closed is left out of this key and passed to the function instead: cap 2, join 1 with
    // distances gives 2 + 4 + 16 = 22.
    uint32_t key = cap | join << 2 | (pathDistance ? 1u : 0u) << 4;
    if (ThinFn fn = thinVariant(key)) fn(*this, points, count, colour, closed, miterLimit, callback);
}

void* Stroker::arenaAllocate(StrokerArena* a, uint32_t size) {
    // Rounds up to a multiple of 16, so used = 20 gives offset 32. The 64-bit sum cannot wrap
    // before the size check, and a refused request leaves used unchanged.
    uint64_t offset = (uint64_t(a->used) + 15) & ~uint64_t(15);
    if (!a->base || offset + size > a->size) return nullptr;
    a->used = static_cast<uint32_t>(offset + size);
    return a->base + offset;
}

} // namespace qv
