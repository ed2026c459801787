#pragma once
// Tessellated geometry of a cacheable draw list, kept in the list's local
// coordinates so that later frames at a similar scale replay it without
// tessellating again: one item per fill or stroke command with its meshes,
// and the offsets of the commands that are not path building.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vector/mesh.h"

namespace qv {

struct TessellationJob;

struct CachedMesh {
    std::vector<MeshPoint> positions;
    std::vector<uint32_t> colors; // empty: one colour for every vertex
    std::vector<uint16_t> indices;
    uint32_t colour = 0;
    uint32_t firstIndex = 0; // its place in the GPU mesh's indices, once uploaded
    // The shifted copies it is drawn as: extras [extrasOffset, +extrasCount)
    // of its cache; none (drawn once, where it is) when the count is 0.
    uint32_t extrasOffset = 0;
    uint32_t extrasCount = 0;
};

// What is left of a command's meshes once the CPU copies are dropped after
// an upload: its index range in the GPU mesh and its shifted copies (their
// offsets in the GPU mesh's extras).
struct CacheItemRange {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    uint32_t extrasOffset = 0;
    uint32_t extrasCount = 0;
};

struct RendererCallbacks;

struct CacheItem {
    uint32_t firstMesh = 0;
    uint32_t meshCount = 0;
    float inverse[6] = {1, 0, 0, 1, 0, 0};
};

struct GeometryCache {
    std::vector<CachedMesh> meshes;
    std::vector<CacheItem> items;
    std::vector<uint32_t> commandOffsets;
    float buildScale = 0; // 0: nothing built
    bool builtInClipShape = false;
    // The worker job building this cache's successor, or null. Not touched
    // by clear(): the owner settles or adopts it.
    TessellationJob* pendingJob = nullptr;
    // The renderer's GPU mesh of all meshes (createMesh), or null; its
    // bytes, and whether the upload was tried for this geometry. Not
    // touched by clear(): the draw context gives the mesh back first.
    void* gpuMesh = nullptr;
    int32_t gpuBytes = 0;
    bool uploadTried = false;
    // After an upload the CPU meshes and items may be dropped: one index
    // range per command is all that is kept.
    bool meshesDropped = false;
    std::vector<CacheItemRange> itemSummaries;
    // The offsets of shifted copies of fills (local coordinates): capacity
    // extraCapacity, the first extraCount in use.
    std::unique_ptr<MeshPoint[]> extras;
    uint32_t extraCount = 0;
    uint32_t extraCapacity = 0;

    // Starts the item of one fill or stroke drawn under the transform m.
    void beginItem(const float m[6]);
    // Appends a mesh to the last item, its positions taken back into local
    // coordinates; the bytes it took.
    size_t appendMesh(const MeshPoint* positions, uint32_t n, const uint32_t* colors, uint32_t colorCount,
                      const uint16_t* indices, uint32_t indexCount);
    // The last item's meshes are drawn as k copies, each shifted by one of
    // the offsets; nothing for k = 0.
    void appendExtras(const MeshPoint* offsets, uint32_t k);
    // One GPU mesh holding every mesh, their positions, colours (a mesh of
    // one colour has it written to every vertex) and indices (16-bit up to
    // 65536 vertices in all, else 32-bit), each mesh's first index noted;
    // false without meshes or indices, or when the renderer made none.
    bool upload(const RendererCallbacks& callbacks);
    // Frees the CPU meshes, items and extras, keeping one index range per
    // item (with its extras, which the GPU mesh holds);
    // the bytes freed (0 when already dropped).
    size_t dropCpuMeshes();
    // The recorded commands (items or, once dropped, ranges).
    size_t commandCount() const { return meshesDropped ? itemSummaries.size() : items.size(); }
    void clear();
    size_t meshBytes() const;
    size_t tableBytes() const;
};

} // namespace qv
