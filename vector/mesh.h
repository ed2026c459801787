#pragma once
// The mesh contract of the vector tessellator: what fills and strokes hand
// out (batches of positions, optional per-vertex colours and distances, and
// 16-bit triangle-list indices relative to the batch's first vertex), and the
// flag words recorded with fill and stroke commands.
#include <cstdint>

namespace qv {

struct MeshPoint {
    float x, y;
};

// One batch. `colors` null means one uniform colour that the receiver
// supplies; `distances` is the distance along the stroked path per vertex, or
// null. The arrays are only valid during the callback.
struct MeshBatch {
    const MeshPoint* positions;
    const uint32_t* colors;
    const float* distances;
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct MeshCallback {
    void* userData;
    void (*fn)(void* userData, const MeshBatch& batch);

    void operator()(const MeshBatch& batch) const { fn(userData, batch); }
};

// The caller's sink of a fill or stroke. A colour count of 1 means one colour
// for every vertex.
struct MeshSink {
    void* userData;
    void (*fn)(void* userData, const MeshPoint* positions, uint32_t vertexCount, const uint32_t* colors,
               uint32_t colorCount, const uint16_t* indices, uint32_t indexCount, const float* distances);
};

// The largest magnitude a fill or stroke point may have after the transform.
// Points beyond it are left out as non-finite ones are (and reported once):
// the tessellator's sweep multiplies coordinate differences, and products of
// such magnitudes would overflow and break its ordering.
constexpr float kMaxMeshCoordinate = 1e15f;

// Whether both coordinates are finite and within kMaxMeshCoordinate.
bool meshCoordinatesUsable(float x, float y);

// The replay's drawing state as fills and strokes read it: the 2x3 matrix
// (x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5), the mean row length of its
// linear part and the miter limit.
struct DrawState {
    float m[6];
    float scale;
    float miterLimit;
};

enum StrokeJoin : uint32_t { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };
enum StrokeCap : uint32_t { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };

// StrokeFlags: bits 0-1 join, bits 2-3 cap, bit 4 anti-alias, bit 5 width
// already in device units.
namespace StrokeFlags {
constexpr uint32_t kJoinMask = 0x3;
constexpr uint32_t kCapShift = 2;
constexpr uint32_t kCapMask = 0xC;
constexpr uint32_t kAntiAlias = 0x10;
constexpr uint32_t kDeviceWidth = 0x20;
} // namespace StrokeFlags

// FillFlags: bit 0 concave, bit 2 anti-alias (read by the replay), bit 4
// even-odd rule (else non-zero).
namespace FillFlags {
constexpr uint32_t kConcave = 0x1;
constexpr uint32_t kAntiAlias = 0x4;
constexpr uint32_t kEvenOdd = 0x10;
} // namespace FillFlags

} // namespace qv
