#include "render/geometry_cache.h"

#include <cmath>

namespace qv {

void GeometryCache::beginItem(const float m[6]) {
    CacheItem item;
    item.firstMesh = uint32_t(meshes.size());
    const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
    if (std::fabs(det) > 1e-6) {
        const double inv = 1.0 / det;
        item.inverse[0] = float(m[3] * inv);
        item.inverse[1] = float(-m[1] * inv);
        item.inverse[2] = float(-m[2] * inv);
        item.inverse[3] = float(m[0] * inv);
        item.inverse[4] = float((double(m[2]) * m[5] - double(m[3]) * m[4]) * inv);
        item.inverse[5] = float((double(m[1]) * m[4] - double(m[0]) * m[5]) * inv);
    }
    items.push_back(item);
}

size_t GeometryCache::appendMesh(const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                                 uint32_t colorCount, const uint16_t* indices, uint32_t indexCount) {
    if (items.empty()) return 0;
    CacheItem& item = items.back();
    const float* v = item.inverse;
    CachedMesh mesh;
    mesh.positions.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        mesh.positions[k] = {v[0] * positions[k].x + v[2] * positions[k].y + v[4],
                             v[1] * positions[k].x + v[3] * positions[k].y + v[5]};
    mesh.colour = colors ? colors[0] : 0xFFFFFFFFu;
    if (colors && colorCount == n && n > 1) mesh.colors.assign(colors, colors + n);
    mesh.indices.assign(indices, indices + indexCount);
    const size_t bytes = size_t(n) * 8 + mesh.colors.size() * 4 + size_t(indexCount) * 2;
    meshes.push_back(std::move(mesh));
    ++item.meshCount;
    return bytes;
}

void GeometryCache::clear() {
    meshes.clear();
    items.clear();
    commandOffsets.clear();
    buildScale = 0;
    builtInClipShape = false;
}

size_t GeometryCache::meshBytes() const {
    size_t bytes = 0;
    for (const CachedMesh& m : meshes)
        bytes += m.positions.size() * 8 + m.colors.size() * 4 + m.indices.size() * 2;
    return bytes;
}

size_t GeometryCache::tableBytes() const {
    return meshes.capacity() * sizeof(CachedMesh) + items.capacity() * sizeof(CacheItem) +
           commandOffsets.capacity() * 4;
}

} // namespace qv
