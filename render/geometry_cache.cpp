#include "render/geometry_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "render/renderer.h"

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

void GeometryCache::appendExtras(const MeshPoint* offsets, uint32_t k) {
    if (k == 0 || items.empty()) return;
    if (uint64_t(extraCount) + k > extraCapacity) {
        const uint64_t grown = std::max<uint64_t>(uint64_t(extraCount) + k, 2 * uint64_t(extraCapacity));
        if (grown > 0xFFFFFFFFu) return;
        std::unique_ptr<MeshPoint[]> larger(new (std::nothrow) MeshPoint[grown]);
        if (!larger) return;
        if (extraCount) std::memcpy(larger.get(), extras.get(), size_t(extraCount) * sizeof(MeshPoint));
        extras = std::move(larger);
        extraCapacity = uint32_t(grown);
    }
    std::memcpy(extras.get() + extraCount, offsets, size_t(k) * sizeof(MeshPoint));
    const CacheItem& item = items.back();
    for (uint32_t m = item.firstMesh; m < item.firstMesh + item.meshCount && m < meshes.size(); ++m) {
        meshes[m].extrasOffset = extraCount;
        meshes[m].extrasCount = k;
    }
    extraCount += k;
}

bool GeometryCache::upload(const RendererCallbacks& callbacks) {
    if (!callbacks.createMesh || meshes.empty()) return false;
    uint64_t vertices = 0, indices = 0;
    for (const CachedMesh& m : meshes) vertices += m.positions.size(), indices += m.indices.size();
    if (indices == 0 || vertices > 0x7FFFFFFF || indices > 0x7FFFFFFF) return false;
    const uint32_t indexSize = vertices <= 65536 ? 2 : 4;
    const MeshRequest request{uint32_t(vertices), uint32_t(indices), indexSize, extraCount};
    MeshPiece out{};
    void* mesh = callbacks.createMesh(callbacks.user, request, 1, &out);
    if (!mesh) return false;
    if (out.extras && extraCount)
        std::memcpy(out.extras, extras.get(), size_t(extraCount) * sizeof(MeshPoint));
    auto* positions = static_cast<uint8_t*>(out.vertices);
    auto* colors = static_cast<uint32_t*>(out.colors);
    auto* index = static_cast<uint8_t*>(out.indices);
    uint32_t g = 0, f = 0;
    for (CachedMesh& m : meshes) {
        const uint32_t n = uint32_t(m.positions.size());
        if (positions) std::memcpy(positions + size_t(g) * 8, m.positions.data(), size_t(n) * 8);
        if (colors) {
            if (m.colors.empty())
                std::fill(colors + g, colors + g + n, m.colour);
            else
                std::memcpy(colors + g, m.colors.data(), size_t(n) * 4);
        }
        if (index)
            for (size_t k = 0; k < m.indices.size(); ++k) {
                const uint32_t v = g + m.indices[k];
                if (indexSize == 2) {
                    const uint16_t v16 = uint16_t(v);
                    std::memcpy(index + (size_t(f) + k) * 2, &v16, 2);
                } else {
                    std::memcpy(index + (size_t(f) + k) * 4, &v, 4);
                }
            }
        m.firstIndex = f;
        f += uint32_t(m.indices.size());
        g += n;
    }
    gpuMesh = mesh;
    gpuBytes = int32_t(uint64_t(indexSize) * indices + 8 * uint64_t(extraCount) + 12 * vertices);
    return true;
}

size_t GeometryCache::dropCpuMeshes() {
    if (meshesDropped) return 0;
    const size_t bytes = meshBytes();
    itemSummaries.assign(items.size(), CacheItemRange{});
    for (size_t i = 0; i < items.size(); ++i) {
        const CacheItem& item = items[i];
        CacheItemRange& r = itemSummaries[i];
        bool first = true;
        for (uint32_t m = item.firstMesh; m < item.firstMesh + item.meshCount && m < meshes.size(); ++m) {
            if (meshes[m].indices.empty()) continue;
            if (first) {
                r.firstIndex = meshes[m].firstIndex;
                r.extrasOffset = meshes[m].extrasOffset;
                r.extrasCount = meshes[m].extrasCount;
                first = false;
            }
            r.indexCount += uint32_t(meshes[m].indices.size());
        }
    }
    std::vector<CachedMesh>().swap(meshes);
    std::vector<CacheItem>().swap(items);
    extras.reset();
    extraCount = 0;
    extraCapacity = 0;
    meshesDropped = true;
    return bytes;
}

void GeometryCache::clear() {
    meshes.clear();
    items.clear();
    itemSummaries.clear();
    extras.reset();
    extraCount = 0;
    extraCapacity = 0;
    meshesDropped = false;
    uploadTried = false;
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
           size_t(extraCapacity) * 8 + commandOffsets.capacity() * 4 + itemSummaries.capacity() * 16;
}

} // namespace qv
