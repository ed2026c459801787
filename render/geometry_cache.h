#pragma once
// Tessellated geometry of a cacheable draw list, kept in the list's local
// coordinates so that later frames at a similar scale replay it without
// tessellating again: one item per fill or stroke command with its meshes,
// and the offsets of the commands that are not path building.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vector/mesh.h"

namespace qv {

struct TessellationJob;

struct CachedMesh {
    std::vector<MeshPoint> positions;
    std::vector<uint32_t> colors; // empty: one colour for every vertex
    std::vector<uint16_t> indices;
    uint32_t colour = 0;
};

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

    // Starts the item of one fill or stroke drawn under the transform m.
    void beginItem(const float m[6]);
    // Appends a mesh to the last item, its positions taken back into local
    // coordinates; the bytes it took.
    size_t appendMesh(const MeshPoint* positions, uint32_t n, const uint32_t* colors, uint32_t colorCount,
                      const uint16_t* indices, uint32_t indexCount);
    void clear();
    size_t meshBytes() const;
    size_t tableBytes() const;
};

} // namespace qv
