#pragma once
// The geometry side of a command stream, shared by the replay and the
// tessellation pass of cached lists: path building (opcodes 1 to 13) and
// the transform commands (61 to 65) applied to a 2 x 3 matrix.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/draw_commands.h"
#include "vector/mesh.h"
#include "vector/vector_path.h"

namespace qv {

// r = a * b (b applied first); r may be a or b.
inline void multiplyTransform(float r[6], const float a[6], const float b[6]) {
    const float t[6] = {a[0] * b[0] + a[2] * b[1],        a[1] * b[0] + a[3] * b[1],
                        a[0] * b[2] + a[2] * b[3],        a[1] * b[2] + a[3] * b[3],
                        a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5]};
    std::memcpy(r, t, sizeof t);
}

// The mean length of the linear part's rows: the drawing scale.
inline float averagedScale(const float m[6]) {
    return (std::sqrt(m[0] * m[0] + m[2] * m[2]) + std::sqrt(m[1] * m[1] + m[3] * m[3])) * 0.5f;
}

// Reads payload fields, 0 past the payload's end.
struct PayloadFields {
    const uint8_t* p;
    uint32_t size;
    float f(uint32_t i) const { return 4 * i + 4 <= size ? readField<float>(p, 4 * i) : 0.0f; }
    uint32_t u(uint32_t i) const { return 4 * i + 4 <= size ? readField<uint32_t>(p, 4 * i) : 0u; }
};

// Adds a path-building command (1 to 13) to the path; false for any other
// opcode. scratch(n) gives room for n points (polygons).
template <class Scratch>
bool applyPathCommand(VectorPath& path, uint32_t op, const uint8_t* p, uint32_t size, Scratch&& scratch) {
    const PayloadFields v{p, size};
    switch (op) {
    case kOpMoveTo:
        path.moveTo(v.f(0), v.f(1));
        return true;
    case kOpLineTo:
        path.lineTo(v.f(0), v.f(1));
        return true;
    case kOpBezierTo:
        path.bezierTo(v.f(0), v.f(1), v.f(2), v.f(3), v.f(4), v.f(5));
        return true;
    case kOpQuadTo:
        path.quadTo(v.f(0), v.f(1), v.f(2), v.f(3));
        return true;
    case kOpArcTo:
        path.arcTo(v.f(0), v.f(1), v.f(2), v.f(3), v.f(4));
        return true;
    case kOpArc:
        path.addArc(v.f(0), v.f(1), v.f(2), v.f(3), v.f(4), int(v.u(5)));
        return true;
    case kOpRect:
        path.rect(v.f(0), v.f(1), v.f(2), v.f(3));
        return true;
    case kOpRoundedRect:
        path.roundedRect(v.f(0), v.f(1), v.f(2), v.f(3), v.f(4));
        return true;
    case kOpRoundedRectVarying:
        path.roundedRectVarying(v.f(0), v.f(1), v.f(2), v.f(3), v.f(4), v.f(5), v.f(6), v.f(7));
        return true;
    case kOpCircle:
        path.circle(v.f(0), v.f(1), v.f(2));
        return true;
    case kOpEllipse:
        path.ellipse(v.f(0), v.f(1), v.f(2), v.f(3));
        return true;
    case kOpPolygon: {
        const uint32_t n = std::min(v.u(0), size >= 4 ? (size - 4) / 8 : 0u);
        MeshPoint* pts = scratch(n);
        if (n) std::memcpy(pts, p + 4, size_t(n) * 8);
        path.polygon(pts, n);
        return true;
    }
    case kOpClosePath:
        path.close();
        return true;
    default:
        return false;
    }
}

// Applies a transform command (61 to 65) to m; false for any other opcode.
// scaleChanged: whether the averaged scale must be computed again (all but
// translations).
inline bool applyTransformCommand(float m[6], uint32_t op, const uint8_t* p, uint32_t size,
                                  bool& scaleChanged) {
    const PayloadFields v{p, size};
    const float a = m[0], b = m[1], c = m[2], d = m[3];
    scaleChanged = true;
    switch (op) {
    case kOpScale:
        m[0] *= v.f(0), m[1] *= v.f(0), m[2] *= v.f(1), m[3] *= v.f(1);
        return true;
    case kOpTranslate:
        m[4] += a * v.f(0) + c * v.f(1);
        m[5] += b * v.f(0) + d * v.f(1);
        scaleChanged = false;
        return true;
    case kOpRotate: {
        const float sn = std::sin(v.f(0)), k = std::cos(v.f(0));
        m[0] = a * k + c * sn, m[1] = b * k + d * sn, m[2] = c * k - a * sn, m[3] = d * k - b * sn;
        return true;
    }
    case kOpSkew: {
        const float kx = v.f(0), ky = v.f(1);
        m[0] = a + ky * c, m[1] = b + ky * d, m[2] = c + kx * a, m[3] = d + kx * b;
        return true;
    }
    case kOpTransform: {
        const float t[6] = {v.f(0), v.f(1), v.f(2), v.f(3), v.f(4), v.f(5)};
        if (v.u(6) == 1)
            multiplyTransform(m, m, t);
        else
            multiplyTransform(m, t, m);
        return true;
    }
    default:
        scaleChanged = false;
        return false;
    }
}

} // namespace qv
