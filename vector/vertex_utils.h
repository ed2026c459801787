#pragma once
// Stateless vertex helpers for quads, glyph runs and meshes. Matrices are
// 2x3: x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5.
#include <cstdint>

#include "vector/mesh.h"

namespace qv {

// out[i] = m * in[i]; in and out may be the same array.
void transformPoints(const MeshPoint* in, uint32_t count, MeshPoint* out, const float m[6]);
// Each record is eight floats: a position rectangle (left, top, right,
// bottom) and a texture rectangle. Writes four transformed corners per
// record: (left, top), (right, top), (right, bottom), (left, bottom).
void transformVertexPositions(const float* quads, uint32_t count, const float m[6], MeshPoint* out);
// out[i] = in[i] + base, wrapping at 16 bits.
void offsetIndices(const uint16_t* in, uint32_t count, uint16_t* out, int16_t base);
// Per quad b, b+1, b+2, b, b+2, b+3, then b += 4.
void fillQuadIndices(uint16_t* out, uint32_t quadCount, uint16_t base);
// Inverse of a 2x3 matrix; false and the identity for a determinant
// strictly between -1e-6 and 1e-6.
bool invertTransform(const float in[6], float out[6]);
void fillVertexColors(uint32_t* out, uint32_t count, const uint32_t* colour);
// out holds count (u, v) pairs.
void fillVertexUVs(float* out, uint32_t count, const float* uv);

} // namespace qv
