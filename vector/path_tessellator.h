#pragma once
// PathTessellator: the face of the vector tessellator toward the draw-list
// replay. It owns one VectorPath and one Stroker, keeps the path's points
// transformed into device coordinates, and turns a finished path into
// triangle meshes by a fill or a stroke, handed to the caller's MeshSink.
#include <cstdint>

#include "base/vgu_allocator.h"
#include "vector/mesh.h"
#include "vector/stroker.h"
#include "vector/vector_path.h"

namespace qv {

class PathTessellator {
public:
    static PathTessellator* create(vgu::AllocatorI* allocator, uint32_t maxBatchVertices);
    void destroy();

    // Begins a new path.
    void setScale(float scale, float tolerance, float fringeWidth);
    VectorPath* getPath() { return path; }

    // The path's points in device coordinates, transformed by the state's
    // matrix at the first call after setScale and cached until the next one
    // (or until the path gains or loses points).
    // Points that are not finite after the transform are left out;
    // transformedSubPaths() then describes the remaining points.
    const MeshPoint* transformedPoints(const DrawState& state);
    const SubPath* transformedSubPaths() const { return transformedSubPathsPtr; }
    uint32_t transformedSubPathCount() const { return transformedSubPathCount_; }

    void fill(const DrawState& state, uint32_t fillFlags, uint8_t antiAlias, uint32_t colour, MeshSink sink);
    uint32_t thinStrokeColor(const DrawState& state, float width, uint32_t strokeFlags,
                             uint32_t colour) const;
    // dash: the dash parameters or null; only whether it is given matters
    // here (distances along the path are then written for every vertex).
    void stroke(const DrawState& state, float width, uint32_t strokeFlags, uint8_t antiAlias, uint32_t colour,
                const void* dash, MeshSink sink);

    uint32_t concaveFillCount() const { return stroker->concaveFillCount(); }
    uint32_t getBufferCapacity() const { return stroker->arenaSize(); }
    void releaseBuffers() { stroker->releaseConcaveBuffers(); }
    uint32_t getVertexCount() const { return stroker->vertexCount; }

    Stroker* getStroker() { return stroker; }
    float thinStrokeWidth = 1.0f;

private:
    PathTessellator() = default;
    float deviceWidth(const DrawState& state, float width, uint32_t strokeFlags) const;

    vgu::AllocatorI* allocator = nullptr;
    VectorPath* path = nullptr;
    Stroker* stroker = nullptr;
    MeshPoint* transformed = nullptr;
    uint32_t transformedCapacity = 0;
    uint8_t transformedValid = 0;
    uint32_t transformedPointCount = 0;   // path's point count when transformed
    uint32_t transformedPathSubPaths = 0; // and its sub-path count
    // Sub-path records of the transformed points: the path's own records,
    // or ours when non-finite points had to be left out.
    SubPath* ownSubPaths = nullptr;
    uint32_t ownSubPathCapacity = 0;
    const SubPath* transformedSubPathsPtr = nullptr;
    uint32_t transformedSubPathCount_ = 0;
};

} // namespace qv
