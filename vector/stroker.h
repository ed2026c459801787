#pragma once
// Stroker: builds the triangle meshes of fills and strokes. It owns growable
// vertex, colour, distance and index buffers, cuts its output into batches of
// at most `maxBatchVertices` vertices so that 16-bit indices always suffice,
// and hands every finished batch to a MeshCallback.
//
// Batch contract of every builder: counts are zeroed at its start; before
// each step it checks the most vertices the step can add and flushes when the
// batch would overflow, writing the vertices the next step connects to again
// at the start of the new batch (so no batch refers to an earlier one); it
// flushes its last batch and leaves both counts at 0.
//
// A stroke builder holds "at most" whenever the limit is at least its
// largest step plus the vertices carried over (4 x T + 20 for anti-aliased
// strokes, T the round segments of a half turn, 2..1024); below that it
// still draws, a step to a batch. Fills need a limit of at least
// kMinFillBatch vertices, anti-aliased fills kMinAAFillBatch: a fill under
// a smaller one refuses it and draws nothing (reported once).
#include <cstdint>

#include "base/vgu_allocator.h"
#include "vector/mesh.h"

namespace qv {

class PolygonTessellator;
struct ConcaveInput;

// The concave fill's bump arena.
struct StrokerArena {
    uint8_t* base;
    uint32_t size;
    uint32_t used;
};

class Stroker {
public:
    static constexpr uint32_t kArenaBytes = 0x1000000;
    // The smallest limit each fill builder draws with (see above).
    static constexpr uint32_t kMinFillBatch = 3;
    static constexpr uint32_t kMinAAFillBatch = 8 + 2;

    static Stroker* create(vgu::AllocatorI* allocator, uint32_t maxBatchVertices);
    void destroy();

    void setParams(float scale, float tolerance, float fringeWidth);
    void growVertices(uint32_t need);

    // Stroke dispatch. cap and join are StrokeCap / StrokeJoin values; a
    // value of 3 (or any other outside 0..2) draws nothing.
    void stroke(const MeshPoint* points, uint32_t count, uint8_t closed, float width, uint32_t cap,
                uint32_t join, float miterLimit, uint8_t pathDistance, MeshCallback callback);
    void strokeAA(const MeshPoint* points, uint32_t count, uint8_t closed, uint32_t colour, float width,
                  uint32_t cap, uint32_t join, float miterLimit, uint8_t pathDistance, MeshCallback callback);
    void strokeThinAA(const MeshPoint* points, uint32_t count, uint8_t closed, uint32_t colour, uint32_t cap,
                      uint32_t join, float miterLimit, uint8_t pathDistance, MeshCallback callback);

    // Anti-aliased open strokes with butt and square caps.
    void strokeOpenAAButtMiter(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                               MeshCallback cb);
    void strokeOpenAASquareMiter(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                 MeshCallback cb);
    void strokeOpenAAButtRound(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                               MeshCallback cb);
    void strokeOpenAASquareRound(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                 MeshCallback cb);
    void strokeOpenAAButtBevel(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                               MeshCallback cb);
    void strokeOpenAASquareBevel(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                 MeshCallback cb);
    void strokeOpenAAButtMiterDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                       MeshCallback cb);
    void strokeOpenAASquareMiterDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                         MeshCallback cb);
    void strokeOpenAAButtRoundDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                       MeshCallback cb);
    void strokeOpenAASquareRoundDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                         MeshCallback cb);
    void strokeOpenAAButtBevelDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                       MeshCallback cb);
    void strokeOpenAASquareBevelDistance(const MeshPoint* p, uint32_t n, float w, uint32_t c, float ml,
                                         MeshCallback cb);

    // Thin anti-aliased strokes (device width up to the fringe width).
    void strokeThinButtMiter(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                             MeshCallback cb);
    void strokeThinCappedMiter(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                               MeshCallback cb);
    void strokeThinButtBevel(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                             MeshCallback cb);
    void strokeThinCappedBevel(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                               MeshCallback cb);
    void strokeThinButtMiterDistance(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                                     MeshCallback cb);
    void strokeThinCappedMiterDistance(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                                       MeshCallback cb);
    void strokeThinButtBevelDistance(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                                     MeshCallback cb);
    void strokeThinCappedBevelDistance(const MeshPoint* p, uint32_t n, uint32_t c, uint8_t closed, float ml,
                                       MeshCallback cb);

    // Convex fills and band strips. Band samples are pairs (first value,
    // second value) at x = x0 + step * i.
    void convexFill(const MeshPoint* points, uint32_t count, MeshCallback callback);
    void convexFillAA(const MeshPoint* points, uint32_t count, uint32_t colour, MeshCallback callback);
    void lineStrip(const float* samples, uint32_t count, float x0, float step, uint32_t secondColour,
                   uint32_t firstColour, MeshCallback callback);
    void lineStripAA(const float* samples, uint32_t count, float x0, float step, uint32_t secondColour,
                     uint32_t firstColour, MeshCallback callback);

    // Concave fill through the polygon tessellator: contours are collected
    // between begin and finish; finish answers false when nothing could be
    // tessellated (and then draws nothing).
    void beginConcaveFill();
    void addContour(const MeshPoint* points, uint32_t count);
    bool finishConcaveFill(bool evenOdd, MeshCallback callback);
    bool finishConcaveFillAA(uint32_t colour, bool evenOdd, MeshCallback callback);

    // The anti-aliasing fringe of one closed contour of a concave fill,
    // outside on the right of its direction; appended to the current batch,
    // which is handed on only when the contour would overflow it.
    void contourFringe(const MeshPoint* points, uint32_t count, uint32_t colour, MeshCallback callback);

    uint32_t concaveFillCount() const { return concaveFillCount_; }
    // The arena's bytes, its overflow chunks included.
    uint32_t arenaSize() const { return arena ? arenaSize_ + arenaOverflowBytes : 0; }
    void releaseConcaveBuffers();
    static void* arenaAllocate(StrokerArena* arena, uint32_t size);

    // Buffer helpers of the mesh builders.
    void ensureVertices(uint32_t k) {
        if (vertexCapacity < vertexCount + k) growVertices(k);
    }
    void ensureDistances(uint32_t k);
    void ensureIndices(uint32_t k);
    // Hands the current batch to the callback when it holds vertices and
    // zeroes both counts.
    void flush(const MeshCallback& cb, bool withColours, bool withDistances);
    // Whether the batch limit is below a builder's smallest step (reported once).
    bool refusesLimit(uint32_t minimum) const;

    vgu::AllocatorI* allocator = nullptr;
    MeshPoint* positions = nullptr;
    uint32_t* colors = nullptr;
    uint16_t* indices = nullptr;
    float* distances = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCapacity = 0;
    uint32_t distanceCapacity = 0;
    uint32_t indexCapacity = 0;
    uint32_t maxBatchVertices = 0;
    PolygonTessellator* polygonTessellator = nullptr;
    ConcaveInput* concaveInput = nullptr; // the contours of the concave fill being built
    uint32_t concaveFillCount_ = 0;
    uint8_t* arena = nullptr;
    uint32_t arenaSize_ = 0;
    uint32_t arenaUsed = 0;
    // Chunks a tessellation took when the arena ran out (the newest first,
    // each linking to the one before); the next fill starts in one arena of
    // their size together.
    uint8_t* arenaOverflow = nullptr;
    uint32_t arenaOverflowBytes = 0;
    float fringeWidth = 1.0f;
    float scale = 1.0f;
    float tolerance = 0.25f;
    // The last unbounded round segment count, its angular step and the half
    // width, scale and tolerance they were worked out for; and the turns of
    // a round cap's vertices (cos and sin of j * pi / (capN - 1)) for the
    // last cap size up to kCapTurns vertices.
    static constexpr uint32_t kCapTurns = 64;
    struct RoundMemo {
        float h = __builtin_nanf(""), scale = 0.0f, tolerance = 0.0f, a = 0.0f;
        uint32_t n = 0;
        uint32_t capN = 0;
        float capCos[kCapTurns], capSin[kCapTurns];
    };
    mutable RoundMemo roundMemo;

private:
    Stroker() = default;
};

} // namespace qv
