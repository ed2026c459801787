#pragma once
// What one viewport frame hands to the renderer: vertex pages of fixed size,
// one 16-bit index buffer, and the batch records that describe the draw
// calls. Also the replay's drawing state and paint tables, which live beside
// them in the draw context.
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/draw_commands.h"
#include "vector/mesh.h"

namespace qv {

struct GeometryCache;

enum BatchKind : uint32_t {
    kBatchColorTexture = 0,
    kBatchGradient = 1,
    kBatchPattern = 2,
    kBatchStencil = 3,
    kBatchDashed = 5,
    kBatchBoxShadow = 6,
    kBatchRetainedMesh = 7,
};

constexpr uint32_t kNoStencilStart = 0xFFFFFFFF;
// Clip shapes nest this deep at most (the stencil plane counts them in
// eight bits); a clip shape begun deeper still takes its shape's geometry
// but masks nothing more.
constexpr uint32_t kMaxClipShapeDepth = 255;

// One clip shape of the batches handed over next: its batches in the stencil
// list, its mode, and the clip shape in force when it began (1-based in the
// frame's table, 0 none), which masks it and everything it masks.
struct ClipShapeRecord {
    uint32_t mode;
    uint32_t first;
    uint32_t count;
    uint32_t outer;
};

// A clip shape begun and not yet ended: its record (1-based, 0 when it has
// none: nested too deep, or its batches went to the renderer in mid-frame)
// and the clip shape in force before it.
struct ClipShapeLevel {
    uint32_t record;
    uint32_t outer;
};

struct VertexPage {
    float* positions; // two f32 per vertex
    float* texcoords; // two f32 per vertex
    uint32_t* colors;
    float* extras; // distance along a dashed stroke; null until first use
    uint32_t used;
};

// Blocks of one size; the lowest bit of a pointer marks a free block, a
// null place is empty.
struct BlockPool {
    std::vector<uintptr_t> blocks;
    uint32_t inUse = 0;
    uint32_t peak = 0;
    uint32_t previousInUse = 0; // at the last frame boundary
};

struct IndexBuffer {
    uint16_t* indices = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    uint32_t peak = 0;
    uint32_t frameUse = 0;    // the most used since the last frame boundary
    uint32_t previousUse = 0; // that figure of the frame before
};

struct GpuBatch {
    uint32_t kind;
    uint32_t stencilMode;
    uint32_t stencilStart;
    uint32_t stencilCount;
    // The clip shape in force as a 1-based record of the frame's clip-shape
    // table (0 none): the renderer masks by it and by the shapes around it.
    uint32_t stencilShape;
    uint32_t page;
    uint32_t firstVertex;
    uint32_t firstIndex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint16_t scissor[4];
    uint16_t texture;
    uint16_t sampling;
    uint16_t roundedClip;
    uint32_t blend[4];
    uint32_t blendWord;
    uint8_t kindData[64];
};

// The kind data of a retained-mesh batch: an index range of a cached list's
// GPU mesh, drawn with the transform and alpha in force (no repeats in this
// system: the repeat count is always 0).
struct RetainedMeshData {
    void* mesh;
    uint32_t firstIndex;
    uint32_t indexCount;
    float transform[6];
    float alpha;
    uint32_t repeatBase;
    uint32_t repeatCount;
};
static_assert(sizeof(RetainedMeshData) <= sizeof(GpuBatch::kindData));

enum BlendFactor : int32_t {
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcColor = 2,
    kBlendOneMinusSrcColor = 3,
    kBlendDstColor = 4,
    kBlendOneMinusDstColor = 5,
    kBlendSrcAlpha = 6,
    kBlendOneMinusSrcAlpha = 7,
    kBlendDstAlpha = 8,
    kBlendOneMinusDstAlpha = 9,
    kBlendSrcAlphaSaturate = 10,
};

// One entry of the replay's drawing-state stack.
struct ReplayState {
    float m[6]; // x' = a x + c y + e, y' = b x + d y + f
    float scissor[4];
    float alpha;
    float miterLimit;
    float scale;
    int32_t sampling;
    int32_t blend[5];
};

struct PaintRecord {
    float matrix[9]; // three columns: (a, b, 0), (c, d, 0), (e, f, 1)
    float extent[2];
    float radius;
    float feather;
    float inner[4];
    float outer[4];
    float stopColors[8][4];
    float stopOffsets[8];
    uint8_t stopCount;
    uint8_t stopFlag;
    float length;
};

struct ImagePatternRecord {
    float matrix[9];
    uint16_t texture;
};

struct RoundedClip {
    float cx, cy, hw, hh;
    float radii[4]; // top-left, top-right, bottom-right, bottom-left
};

// Texture-space rectangle with its texture coordinates (corners in the
// order (x0,y0), (x1,y0), (x1,y1), (x0,y1)).
struct ImageQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

// The two triangles (b, b + 1, b + 2) and (b, b + 2, b + 3) of a quad whose
// corners start at index b, written as one 8-byte and one 4-byte word (a
// copy of six separately stored halves would stall on the reload).
inline void writeQuadIndices(uint16_t* dst, uint32_t b) {
    static_assert(std::endian::native == std::endian::little, "the halves are packed low first");
    const uint64_t i0 = b & 0xFFFF, i1 = (b + 1) & 0xFFFF, i2 = (b + 2) & 0xFFFF, i3 = (b + 3) & 0xFFFF;
    const uint64_t first = i0 | i1 << 16 | i2 << 32 | i0 << 48;
    const uint32_t last = uint32_t(i2 | i3 << 16);
    std::memcpy(dst, &first, 8);
    std::memcpy(dst + 4, &last, 4);
}

// Fill or stroke style handed to DrawContext::fillPath / strokePath.
struct FillStyle {
    uint32_t kind; // 0 colour, 1 gradient paint, 2 image pattern
    uint32_t slot;
    uint32_t colour;
    const uint32_t* vertexColors;
    uint32_t vertexColorCount;
    // A colour fill with offsets is drawn as offsetCount copies, each moved
    // by one offset (in the drawing's own units); none: drawn once.
    const MeshPoint* offsets;
    uint32_t offsetCount;
};

// The offscreen target of an effect layer: (user, width, height, layer
// flags, key) -> success with the target's cache index, its texture handle
// and whether it still holds this key's pixels.
using OffscreenTargetFn = bool (*)(void* user, uint32_t width, uint32_t height, uint32_t flags, uint64_t key,
                                   uint16_t& cacheIndex, uint16_t& texture, bool& reused);

// One offscreen effect layer of the frame; the renderer draws batches
// [firstBatch, endBatch) into its target.
struct OffscreenLayer {
    uint64_t key;
    uint32_t firstBatch, endBatch, backdropStart;
    float opacity;
    float blurRadius;
    int32_t x, y, width, height;
    int32_t blur[4];
    uint16_t cacheIndex;
    uint16_t texture;
    uint8_t parent; // 255 = drawn into the frame itself
    uint32_t flags;
    bool reused;
    uint8_t offscreenWord;
};

struct LayerStackEntry {
    bool offscreen;
    uint8_t tableIndex;
    uint32_t stencilMode;
    int32_t stencilFirst;
    uint32_t stencilCount;
    uint32_t clipShape;
    uint32_t clipDepth;
    uint16_t roundedCurrent;
    uint32_t roundedDepth;
};

// The per-viewport-frame state of the draw context.
struct ViewportFrame {
    uint16_t width = 0, height = 0;
    float scale = 1, tolerance = 0.25f, inverseScale = 1;

    std::vector<VertexPage> pages;
    uint32_t pageCount = 0;
    std::vector<void*> pageBufferSets; // the renderer's, one per page
    BlockPool pool8, pool4, poolExtra;

    std::vector<IndexBuffer> indexBuffers;
    uint32_t currentIndexBuffer = 0;

    std::vector<GpuBatch> batches;
    uint32_t batchCount = 0;
    std::vector<GpuBatch> stencilBatches;
    uint32_t stencilBatchCount = 0;
    bool breakMain = true, breakStencil = true;
    bool handedOver = false;

    std::vector<MeshPoint> points;
    std::vector<ImageQuad> quads;
    uint32_t quadCount = 0;
    std::vector<float> quadFlush;
    std::vector<GlyphRecord> glyphScratch;

    // Replay state.
    std::vector<ReplayState> states;
    uint32_t stateIndex = 0;
    uint32_t nesting = 0;
    int32_t captureIndex = -1;
    std::vector<PaintRecord> paints;
    uint32_t paintCount = 0;
    std::vector<ImagePatternRecord> patterns;
    uint32_t patternCount = 0;
    uint32_t stencilMode = 0;
    int32_t stencilFirst = -1;
    uint32_t stencilCount = 0;
    bool stencilRecording = false;
    // Clip shapes: the records of the batches handed over next, the shapes
    // begun and not ended (innermost last), and the one in force (1-based, 0
    // none).
    std::vector<ClipShapeRecord> clipShapes;
    uint32_t clipShapeCount = 0;
    std::vector<ClipShapeLevel> clipStack;
    uint32_t clipShape = 0;
    std::vector<RoundedClip> roundedClips;
    uint32_t roundedDepth = 0;
    uint16_t roundedSaved[16] = {};
    uint16_t roundedCurrent = 0;

    // Effect layers.
    std::vector<OffscreenLayer> offscreenLayers;
    std::vector<uint8_t> layerOrder;
    LayerStackEntry layerStack[8] = {};
    uint32_t layerDepth = 0;
    uint32_t layersBeyond = 0;

    // Cached lists: the cache being recorded and the nesting level it
    // belongs to; rebuilds done in the current frame.
    GeometryCache* recording = nullptr;
    uint32_t recordingNesting = 0;
    uint32_t rebuilds = 0;
    uint32_t rebuildFrame = 0xFFFFFFFF;
};

} // namespace qv
