#pragma once
// PolygonTessellator: tessellates closed contours (concave, self-crossing,
// nested or overlapping) under a winding rule. Contours become a half-edge
// mesh; a sweep in increasing x splits the plane at every crossing and marks
// each face filled or not; the filled faces are then written either as
// triangles in batches of a bounded vertex count (16-bit indices per batch)
// or as the boundary contours of the filled area.
//
// Winding rules: 0 odd, 1 non-zero, 2 positive, 3 negative, 4 magnitude two
// or more, 5 two or more. The sweep runs on (x, y) when the normal's z is
// positive and on (x, -y) otherwise; outputs give y back with its input sign.
#include <csetjmp>
#include <cstdint>

#include "vector/polygon_mesh.h"

namespace qv {

namespace poly {
struct EdgeDictionary;
struct EventQueue;
} // namespace poly

class PolygonTessellator {
public:
    enum OutputKind : uint32_t { kPolygons = 0, kPolygonsWithNeighbours = 1, kBoundaryContours = 2 };

    static PolygonTessellator* create(const PolyAllocator& allocator);
    void destroy();

    void setMaxBatchVertices(int32_t n) { maxBatchVertices = n; }
    // Adds one closed contour of count points (x, y floats, stride bytes
    // apart). A failed allocation drops every contour added so far.
    void addContour(const void* points, uint32_t stride, uint32_t count);
    // Tessellates the contours added since the last call. False when there
    // were none or when an allocation failed; the contours are consumed
    // either way.
    bool tessellate(int32_t fillRule, uint32_t outputKind, uint32_t maxPolygonVertices,
                    uint32_t coordinatesPerVertex, const float* normal);

    // Outputs of the last successful tessellation.
    const float* outVertices() const { return outVertices_; }
    const uint16_t* outInputIndices() const { return outInputIndices_; }
    uint32_t outVertexCount() const { return outVertexCount_; }
    // Polygons: maxPolygonVertices indices each (twice that with neighbours),
    // relative to their batch's first vertex, padded with 0xFFFF.
    const uint16_t* outElements() const { return outElements_; }
    // Polygon count, or for boundary output the contour count.
    uint32_t outElementCount() const { return outElementCount_; }
    // Boundary output: {first vertex, vertex count} per contour.
    const uint32_t* outContours() const { return outContours_; }
    // Polygon output: {first vertex, vertex count, first polygon, polygon count}.
    const uint32_t* outBatches() const { return outBatches_; }
    uint32_t outBatchCount() const { return outBatchCount_; }

    // Whether the last failure was a failed allocation (rather than no input).
    bool allocationFailed() const { return allocationFailed_ != 0; }

    float normal[3] = {0, 0, 0};
    float bounds[4] = {0, 0, 0, 0};
    uint32_t flipContours = 0;
    int32_t fillRule = 1;

    // Sweep state, used by the sweep functions.
    poly::PolyMesh* mesh = nullptr;
    poly::EdgeDictionary* dictionary = nullptr;
    poly::EventQueue* eventQueue = nullptr;
    poly::MeshVertex* currentVertex = nullptr;
    poly::MemoryPool* regionPool = nullptr;
    // Set when the sweep found its region order broken (it then fails).
    uint8_t sweepFailed = 0;
    PolyAllocator allocator{};
    std::jmp_buf errorReturn;

private:
    PolygonTessellator() = default;
    void freeOutputs();
    void triangulateMonotoneFaces();
    void triangulateFace(poly::MeshFace* f);
    bool writeBoundary(uint32_t coordinatesPerVertex);
    bool writePolygons(uint32_t outputKind, uint32_t maxPolygonVertices, uint32_t coordinatesPerVertex);
    bool writePolygonBatches(uint32_t maxPolygonVertices, uint32_t coordinatesPerVertex, uint32_t limit,
                             uint32_t faceCount);
    void writeVertex(float* out, uint32_t cpv, const poly::MeshVertex* v) const;

    bool guardedRun(uint32_t outputKind, uint32_t maxPolygonVertices, uint32_t coordinatesPerVertex);
    bool runTessellation(uint32_t outputKind, uint32_t maxPolygonVertices, uint32_t coordinatesPerVertex);
    void addContourPoints(const void* points, uint32_t stride, uint32_t count);
    void* outputArray(uint64_t bytes);

    uint16_t nextInputIndex = 0;
    uint8_t sweepFlipped_ = 0;
    uint8_t allocationFailed_ = 0;
    uint8_t contoursDropped_ = 0;
    int32_t maxBatchVertices = 0;
    float* outVertices_ = nullptr;
    uint16_t* outInputIndices_ = nullptr;
    uint32_t outVertexCount_ = 0;
    uint16_t* outElements_ = nullptr;
    uint32_t outElementCount_ = 0;
    uint32_t* outContours_ = nullptr;
    uint32_t* outBatches_ = nullptr;
    uint32_t outBatchCount_ = 0;
};

namespace poly {
// The sweep of a tessellator's mesh (see polygon_sweep.cpp). Allocation
// failures leave through the tessellator's errorReturn.
void sweepMesh(PolygonTessellator& t);
// Frees what an interrupted sweep left (its dictionary and event queue).
void releaseSweep(PolygonTessellator& t);
uint32_t sweepRegionSize();
bool windingIsInside(int32_t rule, int32_t n);
} // namespace poly

} // namespace qv
