/*
 * Transforms points, expands rectangles into corners and fills index, colour and
 * texture-coordinate arrays for meshes, and tests whether a coordinate is usable. The array
 * helpers write straight into storage the caller provides, without allocating or checking bounds,
 * so the output must have room for the given count. The only state kept between calls is the flag
 * that limits the out-of-range report to once.
 */
#include "vector/vertex_utils.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/logger.h"

namespace qv {

bool meshCoordinatesUsable(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (std::fabs(x) <= kMaxMeshCoordinate && std::fabs(y) <= kMaxMeshCoordinate) return true;
    static std::atomic<bool> reported{false};
    // exchange returns the previous value, so one caller alone sees false and logs, even with
    // several threads. Non-finite points return earlier and leave the flag untouched.
    if (!reported.exchange(true))
        jx::reportError("vector: points beyond %g after the transform are left out of fills and strokes\n",
                        double(kMaxMeshCoordinate));
    return false;
}

void transformPoints(const MeshPoint* in, uint32_t count, MeshPoint* out, const float m[6]) {
    const float a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    for (uint32_t i = 0; i < count; ++i) {
        // Both coordinates are read before the write, which is what allows in and out to be the
        // same array.
        const float x = in[i].x, y = in[i].y;
        out[i] = MeshPoint{a * x + c * y + e, b * x + d * y + f};
    }
}

void transformVertexPositions(const float* quads, uint32_t count, const float m[6], MeshPoint* out) {
    for (uint32_t i = 0; i < count; ++i) {
        const float* q = quads + 8 * size_t(i);
        const MeshPoint corners[4] = {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
        transformPoints(corners, 4, out + 4 * size_t(i), m);
    }
}

void offsetIndices(const uint16_t* in, uint32_t count, uint16_t* out, int16_t base) {
    if (base == 0) {
        if (in != out) std::memmove(out, in, size_t(count) * sizeof(uint16_t));
        return;
    }
    // A negative base becomes its 16-bit complement and the sum wraps: base -4 is 65532, and index
    // 10 gives 65542, stored as 6.
    const uint16_t b = static_cast<uint16_t>(base);
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(in[i] + b);
}

void fillQuadIndices(uint16_t* out, uint32_t quadCount, uint16_t base) {
    uint16_t b = base;
    for (uint32_t q = 0; q < quadCount; ++q, out += 6, b = static_cast<uint16_t>(b + 4)) {
        out[0] = b;
        out[1] = static_cast<uint16_t>(b + 1);
        out[2] = static_cast<uint16_t>(b + 2);
        out[3] = b;
        out[4] = static_cast<uint16_t>(b + 2);
        out[5] = static_cast<uint16_t>(b + 3);
    }
}

bool invertTransform(const float in[6], float out[6]) {
    const double m0 = in[0], m1 = in[1], m2 = in[2], m3 = in[3], m4 = in[4], m5 = in[5];
    const double det = m0 * m3 - m2 * m1;
    // NaN fails both range comparisons, so det != det is needed to send it to the identity result.
    if ((det > -1e-6 && det < 1e-6) || det != det) {
        const float id[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(out, id, sizeof(id));
        return false;
    }
    // The inputs were copied to doubles first, so out may be in. Scale 2 with x offset 10 has
    // determinant 4, giving r[0] = 2 / 4 = 0.5 and r[4] = -20 / 4 = -5.
    float r[6];
    r[0] = float(m3 / det);
    r[1] = float(-m1 / det);
    r[2] = float(-m2 / det);
    r[3] = float(m0 / det);
    r[4] = float((m2 * m5 - m4 * m3) / det);
    r[5] = float((m1 * m4 - m5 * m0) / det);
    std::memcpy(out, r, sizeof(r));
    return true;
}

void fillVertexColors(uint32_t* out, uint32_t count, const uint32_t* colour) {
    const uint32_t c = *colour;
    for (uint32_t i = 0; i < count; ++i) out[i] = c;
}

void fillVertexUVs(float* out, uint32_t count, const float* uv) {
    const float u = uv[0], v = uv[1];
    for (uint32_t i = 0; i < count; ++i) {
        out[2 * i] = u;
        out[2 * i + 1] = v;
    }
}

} // namespace qv
