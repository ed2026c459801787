// Replay of a draw list's command stream into GPU batches: paths through the
// path tessellator, rectangles and meshes directly, state changes on the
// drawing-state stack, paints into the frame's tables.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/draw_context.h"
#include "render/geometry_cache.h"
#include "render/stream_geometry.h"
#include "vector/path_tessellator.h"
#include "vector/vector_path.h"

namespace qv {

namespace {

// Gives the colour's top byte times a, truncated and left in the range 0 to 255, not shifted back
// into place. Alpha 128 at 0.5 gives 64; alpha 1 at 0.9 gives 0, so callers that test for 0 also
// drop draws that only round down to nothing.
uint32_t scaledAlpha(uint32_t colour, float a) {
    return uint32_t(float(colour >> 24) * a);
}

// The scale is derived from the matrix and held beside it, so it goes stale when the matrix
// changes. walkList calls this when a transform command reports that the scale changed.
void recomputeScale(ReplayState& s) {
    s.scale = averagedScale(s.m);
}

// Hands the tessellator a copy of only the matrix, scale and miter limit. Alpha, scissor and
// blending are left out.
DrawState tessellatorState(const ReplayState& s) {
    DrawState d;
    std::memcpy(d.m, s.m, sizeof d.m);
    d.scale = s.scale;
    d.miterLimit = s.miterLimit;
    return d;
}

void multiply(float r[6], const float a[6], const float b[6]) {
    multiplyTransform(r, a, b);
}

// A determinant below 1e-12 in size yields the identity and false, so the divisions below never
// see zero and a collapsed transform still gives finite numbers. {2, 0, 0, 2, 10, 20} has
// determinant 4 and inverts to {0.5, 0, 0, 0.5, -5, -10}. The result is built in a local array, so
// r may be the same array as m.
bool invert(float r[6], const float m[6]) {
    const double det = double(m[0]) * m[3] - double(m[2]) * m[1];
    if (std::fabs(det) < 1e-12) {
        const float id[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(r, id, sizeof id);
        return false;
    }
    const double inv = 1.0 / det;
    const float t[6] = {float(m[3] * inv),
                        float(-m[1] * inv),
                        float(-m[2] * inv),
                        float(m[0] * inv),
                        float((double(m[2]) * m[5] - double(m[3]) * m[4]) * inv),
                        float((double(m[1]) * m[4] - double(m[0]) * m[5]) * inv)};
    std::memcpy(r, t, sizeof t);
    return true;
}

// Widens the six-number transform to a 3 by 3 matrix, column after column, with 0, 0, 1 as the
// third row.
void toColumns(float out[9], const float m[6]) {
    const float t[9] = {m[0], m[1], 0, m[2], m[3], 0, m[4], m[5], 1};
    std::memcpy(out, t, sizeof t);
}

// The lowest byte becomes out[0] and the alpha byte out[3], each divided by 255: 0x80FF0000 gives
// {0, 0, 1, 0.502}. The state's alpha is not multiplied in here.
void colourToFloats(float out[4], uint32_t c) {
    for (int k = 0; k < 4; ++k) out[k] = float((c >> (8 * k)) & 0xFF) / 255.0f;
}

// What a sink needs to route one path's meshes, handed through the tessellator as an untyped
// pointer. It lives on the stack of fillPath or strokePath, so it and what it points to hold only
// for the length of that tessellator call. A null dash means a solid stroke and a null capture
// means nothing is recorded.
struct SinkContext {
    DrawContext* context;
    const FillStyle* style;
    bool stencil;
    const float* dash;
    GeometryCache* capture;
};

// A colour mesh into the clip shape being recorded or a colour batch.
void emitPlain(const SinkContext& s, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
               uint32_t colorCount, const uint16_t* indices, uint32_t indexCount) {
    // Meshes that build a clip shape carry no colours: only their coverage goes on to the stencil.
    if (s.stencil)
        s.context->emitStencil(positions, n, indices, indexCount);
    else
        s.context->emitColored(positions, n, colors, colorCount, indices, indexCount);
}

// Receives each mesh of a path and sends it on by style kind: 1 to a gradient slot, 2 to a pattern
// slot, anything else as plain colour or stencil. strokeBatchSink also ends here when there is
// nothing to dash.
void fillBatchSink(void* user, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                   uint32_t colorCount, const uint16_t* indices, uint32_t indexCount, const float*) {
    const SinkContext& s = *static_cast<SinkContext*>(user);
    // Recorded before any shifting, so the cache gets the mesh once; fillPath adds the offsets to
    // the cached item afterwards with appendExtras.
    if (s.capture)
        s.context->addCounter(kStatCachedBytes, int64_t(s.capture->appendMesh(
                                                    positions, n, colors, colorCount, indices, indexCount)));
    switch (s.style->kind) {
    case 1:
        s.context->emitGradient(s.style->slot, positions, n, colors, colorCount, indices, indexCount);
        break;
    case 2:
        s.context->emitPattern(s.style->slot, positions, n, colors, colorCount, indices, indexCount);
        break;
    default:
        if (s.style->offsetCount == 0) {
            emitPlain(s, positions, n, colors, colorCount, indices, indexCount);
            break;
        }
        // One shifted copy per offset, the offset taken through the linear
        // part of the drawing transform.
        const float* m = s.context->state().m;
        // One scratch buffer serves all the copies, so each has to be emitted before the next
        // overwrites it. The translation m[4], m[5] is left out because the positions already
        // contain it: under a scale of 2, offset (1, 3) shifts the mesh by (2, 6).
        MeshPoint* shifted = s.context->pointScratch(n);
        for (uint32_t k = 0; k < s.style->offsetCount; ++k) {
            const MeshPoint o = s.style->offsets[k];
            const float dx = o.x * m[0] + o.y * m[2], dy = o.x * m[1] + o.y * m[3];
            for (uint32_t v = 0; v < n; ++v) shifted[v] = {positions[v].x + dx, positions[v].y + dy};
            emitPlain(s, shifted, n, colors, colorCount, indices, indexCount);
        }
    }
}

void strokeBatchSink(void* user, const MeshPoint* positions, uint32_t n, const uint32_t* colors,
                     uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                     const float* distances) {
    const SinkContext& s = *static_cast<SinkContext*>(user);
    // Only a plain colour stroke outside clip recording is emitted dashed. The others go to the
    // fill sink, which does its own capturing; returning here before the capture below keeps a
    // mesh from being recorded twice.
    if (s.style->kind != 0 || s.stencil || !s.dash) {
        fillBatchSink(user, positions, n, colors, colorCount, indices, indexCount, distances);
        return;
    }
    if (s.capture)
        s.context->addCounter(kStatCachedBytes, int64_t(s.capture->appendMesh(
                                                    positions, n, colors, colorCount, indices, indexCount)));
    s.context->emitDashed(positions, n, colors, colorCount, indices, indexCount, distances, s.dash[0],
                          s.dash[1], s.dash[2]);
}

// Turns a recorded handle into a table index. The low 16 bits are the index and bit 16 marks it as
// relative to the list, in which case base, the table's fill when the walk began, is added:
// 0x00010002 with base 5 gives 7, while 0x00000002 stays 2. kNoPaint becomes the all-ones slot.
uint32_t relative(uint32_t handle, uint32_t base) {
    if (handle == kNoPaint) return 0xFFFFFFFF;
    const uint32_t index = handle & 0xFFFF;
    return (handle >> 16) & 1 ? index + base : index;
}

// Column strips: the strip builder's batches, moved into device space by
// the drawing transform and emitted with their own colours or into a
// gradient paint's batches.
struct StripSink {
    DrawContext* context;
    uint32_t slot; // 0xFFFFFFFF: colour form
};

// Called by the strip builder once per batch. The builder works in the list's own coordinates, so
// the transform is applied here, into scratch that the next batch reuses. A batch without colours
// is sent with a single white one that stands for all its vertices.
void stripSink(void* user, const MeshBatch& batch) {
    const StripSink& s = *static_cast<StripSink*>(user);
    if (batch.vertexCount == 0) return;
    const ReplayState& st = s.context->state();
    MeshPoint* pts = s.context->pointScratch(batch.vertexCount);
    for (uint32_t k = 0; k < batch.vertexCount; ++k) {
        const MeshPoint q = batch.positions[k];
        pts[k] = {st.m[0] * q.x + st.m[2] * q.y + st.m[4], st.m[1] * q.x + st.m[3] * q.y + st.m[5]};
    }
    const uint32_t white = 0xFFFFFFFFu;
    const uint32_t* colors = batch.colors ? batch.colors : &white;
    const uint32_t colorCount = batch.colors ? batch.vertexCount : 1;
    if (s.slot == 0xFFFFFFFF)
        s.context->emitColored(pts, batch.vertexCount, colors, colorCount, batch.indices, batch.indexCount);
    else
        s.context->emitGradient(s.slot, pts, batch.vertexCount, colors, colorCount, batch.indices,
                                batch.indexCount);
}

// Leans on the numeric order of the opcodes: 24 to 29 draw by region, 30 to 36 by texture. An
// image opcode added outside these ranges would not take part in the merging decided in
// replayCommand.
bool isImageFamily(uint32_t op, bool texture) {
    return texture ? (op >= 30 && op <= 36) : (op >= 24 && op <= 29);
}

} // namespace

// The new top starts as a copy of the old one, so a save changes no drawing state and needs no
// batch break.
void DrawContext::saveState() {
    ViewportFrame& f = *vframe_;
    // Saves beyond the stack are dropped; their restores are then unmatched
    // and are bounded below.
    if (f.stateIndex + 1 >= f.states.size()) return;
    f.states[f.stateIndex + 1] = f.states[f.stateIndex];
    ++f.stateIndex;
}

// Going back to an earlier state breaks batching only if the last batch was made under different
// state words. A save and restore around draws that left scissor, sampling and blending alone
// therefore lets the next draw join the same batch. With no batch yet there is nothing to compare.
void DrawContext::restoreState() {
    ViewportFrame& f = *vframe_;
    if (f.stateIndex == 0) return;
    --f.stateIndex;
    if (f.batchCount == 0) return;
    const GpuBatch& b = f.batches[f.batchCount - 1];
    const ReplayState& s = state();
    bool same = b.sampling == uint16_t(s.sampling) && b.blendWord == uint32_t(s.blend[4]);
    // Scissors are compared as whole numbers, so edges of 10.2 and 10.7 count as equal and cause
    // no break. All four scissor and blend words must agree.
    for (int k = 0; k < 4; ++k)
        same = same && int16_t(b.scissor[k]) == int16_t(int32_t(s.scissor[k])) &&
               b.blend[k] == uint32_t(s.blend[k]);
    if (!same) f.breakMain = f.breakStencil = true;
}

// Intersects the scissor, held in device pixels as x, y, width, height, with the transformed
// rectangle. With scissor {0, 0, 100, 100} and a scale of 2, the rectangle (10, 10, 60, 20) spans
// 20 to 140 by 20 to 60 and leaves {20, 20, 80, 40}. The result says whether at least one pixel is
// left each way, which a culling walk uses to skip draws.
bool DrawContext::clipRect(float x, float y, float w, float h) {
    ReplayState& s = state();
    const float ox = s.m[0] * x + s.m[2] * y + s.m[4], oy = s.m[1] * x + s.m[3] * y + s.m[5];
    const float fx = ox + s.m[0] * w + s.m[2] * h, fy = oy + s.m[1] * w + s.m[3] * h;
    const float left = std::max(ox, s.scissor[0]), right = std::min(fx, s.scissor[0] + s.scissor[2]);
    const float top = std::max(oy, s.scissor[1]), bottom = std::min(fy, s.scissor[1] + s.scissor[3]);
    s.scissor[0] = left;
    s.scissor[1] = top;
    // Rectangles that do not meet leave a size of zero instead of a negative one, and any further
    // clip of that stays empty until a restore brings the wider scissor back.
    s.scissor[2] = std::max(right - left, 0.0f);
    s.scissor[3] = std::max(bottom - top, 0.0f);
    vframe_->breakMain = vframe_->breakStencil = true;
    return s.scissor[2] >= 1 && s.scissor[3] >= 1;
}

// Moves a clip given by centre and half size into device space and merges it with the one in
// force, so a draw needs only a single rounded rectangle however deep the nesting. roundedCurrent
// is an index plus one, with 0 for no clip.
void DrawContext::pushRoundedClip(float cx, float cy, float hw, float hh, const float radii[4]) {
    ViewportFrame& f = *vframe_;
    if (f.roundedDepth >= 16) return;
    const ReplayState& s = state();
    RoundedClip c{s.m[0] * cx + s.m[2] * cy + s.m[4],
                  s.m[1] * cx + s.m[3] * cy + s.m[5],
                  std::fabs(s.m[0] * hw + s.m[2] * hh),
                  std::fabs(s.m[1] * hw + s.m[3] * hh),
                  {radii[0], radii[1], radii[2], radii[3]}};
    if (f.roundedCurrent) {
        const RoundedClip o = f.roundedClips[f.roundedCurrent - 1];
        const float nl = c.cx - c.hw, nr = c.cx + c.hw, nt = c.cy - c.hh, nb = c.cy + c.hh;
        const float ol = o.cx - o.hw, orr = o.cx + o.hw, ot = o.cy - o.hh, ob = o.cy + o.hh;
        // The right and bottom edges are held at or beyond the left and top ones, so clips that do
        // not overlap give a rectangle of zero size.
        const float l = std::max(nl, ol), r = std::max(std::min(nr, orr), l);
        const float t = std::max(nt, ot), b = std::max(std::min(nb, ob), t);
        auto near = [](float a, float b2) { return std::fabs(a - b2) <= 0.0001f; };
        // Corners run top left, top right, bottom right, bottom left. A corner keeps a clip's
        // radius only if both edges meeting there come from that clip; if both clips supply it,
        // the larger radius wins. An old clip of 0 to 100 each way with radius 10, cut by a new
        // one of 50 to 150 across and 0 to 100 down with radius 20, gives 20 on the left corners
        // and 10 on the right ones.
        const bool newX[4] = {near(nl, l), near(nr, r), near(nr, r), near(nl, l)};
        const bool newY[4] = {near(nt, t), near(nt, t), near(nb, b), near(nb, b)};
        const bool oldX[4] = {near(ol, l), near(orr, r), near(orr, r), near(ol, l)};
        const bool oldY[4] = {near(ot, t), near(ot, t), near(ob, b), near(ob, b)};
        for (int k = 0; k < 4; ++k) {
            float radius = newX[k] && newY[k] ? c.radii[k] : 0.0f;
            if (oldX[k] && oldY[k]) radius = std::max(radius, o.radii[k]);
            c.radii[k] = radius;
        }
        c = RoundedClip{(l + r) * 0.5f,
                        (t + b) * 0.5f,
                        (r - l) * 0.5f,
                        (b - t) * 0.5f,
                        {c.radii[0], c.radii[1], c.radii[2], c.radii[3]}};
    }
    // Records are only appended, and the saved stack remembers which was in force before, so a pop
    // has nothing to recompute.
    f.roundedClips.push_back(c);
    f.roundedSaved[f.roundedDepth++] = f.roundedCurrent;
    f.roundedCurrent = uint16_t(f.roundedClips.size());
    f.breakMain = true;
}

// Goes back to the clip in force before the matching push. The popped record stays in the table,
// and a pop with nothing pushed changes nothing.
void DrawContext::popRoundedClip() {
    ViewportFrame& f = *vframe_;
    if (f.roundedDepth == 0) return;
    f.roundedCurrent = f.roundedSaved[--f.roundedDepth];
    f.breakMain = true;
}

// Gives the cache to record into, or null. The nesting check keeps a list drawn from inside the
// recorded one out of its cache: its paths are still drawn, but they are not items of the outer
// list.
GeometryCache* DrawContext::captureFor(bool allowCapture) {
    ViewportFrame& f = *vframe_;
    return allowCapture && f.recording && f.recordingNesting == f.nesting ? f.recording : nullptr;
}

// Tessellates the current path and streams its meshes through fillBatchSink. A gradient takes its
// colours from the paint record, so its vertices are given opaque black in place of style.colour.
void DrawContext::fillPath(const FillStyle& style, uint32_t flags, bool allowCapture) {
    const ReplayState& s = state();
    const bool clipRecording = vframe_->stencilRecording;
    GeometryCache* capture = captureFor(allowCapture);
    uint32_t colour = style.kind == 1 ? 0xFF000000u : style.colour;
    // An invisible fill is passed over only when nothing is being captured. A cached walk counts
    // its geometry commands and fetches meshes by that count, so each one needs its item even if
    // it shows nothing this time.
    if (!capture && style.kind != 1 && scaledAlpha(colour, s.alpha) == 0) return;
    // While a clip shape is recorded the fill's own colour must not thin the mask, so it becomes
    // opaque; the next line turns edge smoothing off for the same shapes.
    if (clipRecording && style.kind == 0) colour = 0xFF000000u;
    const uint8_t aa = (flags & FillFlags::kAntiAlias) && !clipRecording ? 1 : 0;
    SinkContext sc{this, &style, clipRecording && style.kind == 0, nullptr, capture};
    // The item has to be open before the tessellator runs, as the sink appends to it from inside
    // the call. The matrix goes with it because the recorded meshes were made under that
    // transform.
    if (capture) capture->beginItem(s.m);
    tessellator_->fill(tessellatorState(s), flags, aa, colour, MeshSink{&sc, fillBatchSink});
    if (capture && style.kind == 0) capture->appendExtras(style.offsets, style.offsetCount);
}

// The stroke counterpart of fillPath, with the same rule that a captured command is never skipped
// for being invisible. Only plain colour strokes can be dashed.
void DrawContext::strokePath(const FillStyle& style, float width, uint32_t flags, const float* dash,
                             bool allowCapture) {
    const ReplayState& s = state();
    const bool clipRecording = vframe_->stencilRecording;
    GeometryCache* capture = captureFor(allowCapture);
    const DrawState ds = tessellatorState(s);
    uint32_t colour = 0xFF000000u;
    if (style.kind != 1) {
        // The colour is adjusted for thin lines before the alpha test, so the test judges the
        // colour that would really be drawn.
        colour = tessellator_->thinStrokeColor(ds, width, flags, style.colour);
        if (!capture && scaledAlpha(colour, s.alpha) == 0) return;
    }
    if (clipRecording) colour = 0xFF000000u;
    const uint8_t aa = (flags & StrokeFlags::kAntiAlias) && !clipRecording ? 1 : 0;
    float dashParams[3];
    const float* useDash = nullptr;
    if (dash && style.kind == 0) {
        // The dash period is given in drawing units and turned into device units here: a period of
        // 8 at scale 2 becomes 16. When the flags say the width is already in device units, the
        // period is taken as it is.
        dashParams[0] = flags & StrokeFlags::kDeviceWidth ? dash[0] : dash[0] * s.scale;
        dashParams[1] = dash[1];
        dashParams[2] = dash[2];
        useDash = dashParams;
    }
    // Shifted copies are for fills: a stroke is drawn once.
    FillStyle once = style;
    once.offsets = nullptr;
    once.offsetCount = 0;
    SinkContext sc{this, &once, clipRecording && style.kind == 0, useDash, capture};
    if (capture) capture->beginItem(s.m);
    // The dash goes to the tessellator as well as to the sink, which emits it together with the
    // distances the tessellator reports for each vertex.
    tessellator_->stroke(ds, width, flags, aa, colour, useDash, MeshSink{&sc, strokeBatchSink});
}

// Writes the quad straight into the batch's vertex and index memory, without the tessellator or
// emitColored. That is why the state's alpha has to be worked into the colour here: 0xFF112233 at
// alpha 0.5 becomes 0x7F112233. At alpha 1 the colour is left untouched.
void DrawContext::fillRect(float x, float y, float w, float h, uint32_t colour) {
    const ReplayState& s = state();
    if (s.alpha < 1) colour = (colour & 0x00FFFFFFu) | (scaledAlpha(colour, s.alpha) << 24);
    const uint16_t texture = atlasTexture_ == kNoHandle ? 0xFFFF : atlasTexture_;
    // A null result means there was no room, and the rectangle is dropped. Otherwise the batch can
    // take four vertices and six indices beyond its present counts, which are only advanced at the
    // end.
    GpuBatch* b = reserveBatch(4, 6, kBatchColorTexture, texture);
    if (!b) return;
    // The corners (x, y), (x + w, y), (x + w, y + h), (x, y + h), worked out
    // from copies (the stores below could alias the matrix and the texel).
    const float a = s.m[0], bm = s.m[1], c = s.m[2], d = s.m[3], e = s.m[4], f = s.m[5];
    // All four corners use the same texture coordinate, so the quad samples a single spot of the
    // atlas and can share a batch with textured draws.
    const float u = halfTexelX_, v = halfTexelY_;
    const float x1 = x + w, y1 = y + h;
    VertexPage& pg = vframe_->pages[b->page];
    const uint32_t at = b->firstVertex + b->vertexCount;
    float* pos = pg.positions + size_t(at) * 2;
    const float corners[8] = {a * x + c * y + e,   bm * x + d * y + f,  a * x1 + c * y + e,
                              bm * x1 + d * y + f, a * x1 + c * y1 + e, bm * x1 + d * y1 + f,
                              a * x + c * y1 + e,  bm * x + d * y1 + f};
    std::memcpy(pos, corners, sizeof corners);
    const float uv[8] = {u, v, u, v, u, v, u, v};
    std::memcpy(pg.texcoords + size_t(at) * 2, uv, sizeof uv);
    const uint32_t colours[4] = {colour, colour, colour, colour}; // the alpha is already applied
    std::memcpy(pg.colors + at, colours, sizeof colours);
    uint16_t* dst =
        vframe_->indexBuffers[vframe_->currentIndexBuffer].indices + b->firstIndex + b->indexCount;
    // The indices count from the batch's first vertex, so they must be written while vertexCount
    // still holds the number of vertices before this quad.
    writeQuadIndices(dst, b->vertexCount);
    b->vertexCount += 4;
    b->indexCount += 6;
}

// Sends the rectangle through the tessellator's path, after the same setScale call that
// kOpBeginPath makes. It passes false for capturing, so it never adds an item to a geometry cache.
void DrawContext::strokeRect(float x, float y, float w, float h, uint32_t colour, float lineWidth) {
    const ReplayState& s = state();
    tessellator_->setScale(s.scale, tessellationTolerance, hairlineWidth);
    tessellator_->getPath()->rect(x, y, w, h);
    const FillStyle style{0, 0, colour, nullptr, 0, nullptr, 0};
    strokePath(style, lineWidth, 8, nullptr, false);
}

// Transforms the vertices and appends them with their indices to a textured batch. Texture 0xFFFF
// means the atlas, and a mesh without texture coordinates gets the same single spot that fillRect
// uses. The indices are not checked here: the caller must make sure each is below n, as replayMesh
// does.
void DrawContext::drawMesh(const float* positions, const float* uvs, uint32_t n, const uint32_t* colors,
                           uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                           uint16_t texture) {
    if (texture == 0xFFFF) texture = atlasTexture_;
    const ReplayState& s = state();
    GpuBatch* b = reserveBatch(n, indexCount, kBatchColorTexture, texture);
    if (!b) return;
    VertexPage& pg = vframe_->pages[b->page];
    const uint32_t at = b->firstVertex + b->vertexCount;
    for (uint32_t k = 0; k < n; ++k) {
        const float x = positions[2 * k], y = positions[2 * k + 1];
        pg.positions[(at + k) * 2] = s.m[0] * x + s.m[2] * y + s.m[4];
        pg.positions[(at + k) * 2 + 1] = s.m[1] * x + s.m[3] * y + s.m[5];
        pg.texcoords[(at + k) * 2] = uvs ? uvs[2 * k] : halfTexelX_;
        pg.texcoords[(at + k) * 2 + 1] = uvs ? uvs[2 * k + 1] : halfTexelY_;
    }
    writeVertexColors(pg.colors + at, colors, colorCount, n);
    uint16_t* dst =
        vframe_->indexBuffers[vframe_->currentIndexBuffer].indices + b->firstIndex + b->indexCount;
    // Indices are shifted by what the batch already holds: with 8 vertices in it, index 2 becomes
    // 10.
    for (uint32_t k = 0; k < indexCount; ++k) dst[k] = uint16_t(indices[k] + b->vertexCount);
    b->vertexCount += n;
    b->indexCount += indexCount;
}

// Paint tables. G is the paint's own transform; the stored matrix maps
// device pixels back into paint space.
static PaintRecord* takePaint(ViewportFrame& f) {
    // Slots are handed out in order and a full table gives null. That order matters, because
    // recorded handles name paints by position. Records are reused, so the old content is cleared,
    // and length starts at 1 instead of 0.
    if (f.paintCount >= f.paints.size()) return nullptr;
    PaintRecord* p = &f.paints[f.paintCount++];
    std::memset(p, 0, sizeof *p);
    p->length = 1;
    return p;
}

// The transform in force at this moment is frozen into the paint; transforms replayed later move
// the shapes but not the gradient. If the combined matrix cannot be inverted, invert supplies the
// identity.
static void setPaintMatrix(PaintRecord& p, const ReplayState& s, const float g[6]) {
    float full[6], inv[6];
    multiply(full, s.m, g);
    invert(inv, full);
    toColumns(p.matrix, inv);
}

// Expresses the gradient as one edge of a huge box, so it uses the same fields as boxGradient.
// From (0, 0) to (0, 100) the direction is (0, 1) and the box is centred at y = -100000 with half
// height 100050. Its edge lies at y = 50, the middle of the gradient, and the feather of 100 is
// its length.
uint16_t DrawContext::linearGradient(float sx, float sy, float ex, float ey, uint32_t inner, uint32_t outer) {
    PaintRecord* p = takePaint(*vframe_);
    if (!p) return 0xFFFF;
    float dx = ex - sx, dy = ey - sy;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Start and end that nearly coincide have no direction to divide out, so the gradient then
    // runs straight down.
    if (length > 0.0001f) {
        dx /= length;
        dy /= length;
    } else {
        dx = 0;
        dy = 1;
    }
    constexpr float kLarge = 100000.0f;
    const float g[6] = {dy, -dx, dx, dy, sx - dx * kLarge, sy - dy * kLarge};
    setPaintMatrix(*p, state(), g);
    p->extent[0] = kLarge;
    p->extent[1] = kLarge + length * 0.5f;
    p->radius = 0;
    // At least one unit of feather, so that a gradient of no length does not store a zero width.
    p->feather = std::max(length, 1.0f);
    colourToFloats(p->inner, inner);
    colourToFloats(p->outer, outer);
    return uint16_t(vframe_->paintCount - 1);
}

// Builds the two-colour gradient from the first and last colour, then adds the stops to the same
// record. At most 8 stops are stored and their offsets are clamped to 0 to 1. Without stops it
// returns before any slot is taken.
uint16_t DrawContext::linearGradientStops(float sx, float sy, float ex, float ey, const uint32_t* colors,
                                          const float* offsets, uint32_t count, uint8_t flag) {
    if (count == 0 || !colors || !offsets) return 0xFFFF;
    const uint16_t h = linearGradient(sx, sy, ex, ey, colors[0], colors[count - 1]);
    if (h == 0xFFFF) return h;
    PaintRecord& p = vframe_->paints[h];
    const uint32_t n = std::min<uint32_t>(count, 8);
    for (uint32_t k = 0; k < n; ++k) {
        colourToFloats(p.stopColors[k], colors[k]);
        p.stopOffsets[k] = std::clamp(offsets[k], 0.0f, 1.0f);
    }
    p.length = std::max(std::hypot(ex - sx, ey - sy), 1.0f);
    p.stopCount = uint8_t(n);
    p.stopFlag = flag;
    return h;
}

// The paint's origin is put at the centre of the box, so half sizes are enough: x = 10 with w = 40
// gives centre 30 and extent 20. The feather is kept at 1 or more.
uint16_t DrawContext::boxGradient(float x, float y, float w, float h, float radius, float feather,
                                  uint32_t inner, uint32_t outer) {
    PaintRecord* p = takePaint(*vframe_);
    if (!p) return 0xFFFF;
    const float g[6] = {1, 0, 0, 1, x + w * 0.5f, y + h * 0.5f};
    setPaintMatrix(*p, state(), g);
    p->extent[0] = w * 0.5f;
    p->extent[1] = h * 0.5f;
    p->radius = radius;
    p->feather = std::max(feather, 1.0f);
    colourToFloats(p->inner, inner);
    colourToFloats(p->outer, outer);
    return uint16_t(vframe_->paintCount - 1);
}

// A box whose half sizes equal its corner radius is a circle. Its edge is placed halfway between
// the radii and the feather spans their difference: 10 and 30 give radius 20 and feather 20.
uint16_t DrawContext::radialGradient(float cx, float cy, float r0, float r1, uint32_t inner, uint32_t outer) {
    PaintRecord* p = takePaint(*vframe_);
    if (!p) return 0xFFFF;
    const float g[6] = {1, 0, 0, 1, cx, cy};
    setPaintMatrix(*p, state(), g);
    const float r = (r0 + r1) * 0.5f;
    p->extent[0] = p->extent[1] = r;
    p->radius = r;
    p->feather = std::max(r1 - r0, 1.0f);
    colourToFloats(p->inner, inner);
    colourToFloats(p->outer, outer);
    return uint16_t(vframe_->paintCount - 1);
}

// Patterns have a table and count of their own, apart from the paints, so their handles are
// resolved against patternBase. Without a texture, or with the table full, no slot is used.
uint16_t DrawContext::imagePattern(float x, float y, float w, float h, float angle, uint16_t texture) {
    ViewportFrame& f = *vframe_;
    if (texture == 0xFFFF || f.patternCount >= f.patterns.size()) return 0xFFFF;
    ImagePatternRecord& p = f.patterns[f.patternCount++];
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float g[6] = {cs, sn, -sn, cs, x, y};
    float full[6], inv[6];
    multiply(full, state().m, g);
    invert(inv, full);
    // First row (a, c, e) over the width, second row (b, d, f) over the height.
    inv[0] /= w;
    // Dividing the rows makes the matrix give fractions of the image instead of pixels. For a
    // pattern at x = 10 with width 40, no rotation and an identity transform, device x = 30 comes
    // out as 30/40 - 10/40 = 0.5.
    inv[2] /= w;
    inv[4] /= w;
    inv[1] /= h;
    inv[3] /= h;
    inv[5] /= h;
    toColumns(p.matrix, inv);
    p.texture = texture;
    return uint16_t(f.patternCount - 1);
}

// Reads 13 four-byte fields, so the caller must have checked for 52 bytes, as replayCommand does.
// The shadow is one quad in its own batch kind; the shape is described by a paint record.
void DrawContext::drawBoxShadow(const uint8_t* p) {
    ViewportFrame& f = *vframe_;
    auto F = [&](uint32_t i) { return readField<float>(p, 4 * i); };
    float x = F(0), y = F(1), w = F(2), h = F(3);
    const float radius = F(4), blur = F(5);
    const uint32_t colour = readField<uint32_t>(p, 24);
    const bool inset = readField<uint32_t>(p, 28) != 0;
    const float iw = F(8), ih = F(9), ir = F(10), ox = F(11), oy = F(12);
    // A negative size collapses to zero around its middle: x = 10 with w = -4 becomes x = 8 with w
    // = 0.
    if (w < 0) x += w * 0.5f, w = 0;
    if (h < 0) y += h * 0.5f, h = 0;
    // The slot is taken before the visibility test below, so the paints that follow get the same
    // index whether or not this shadow shows.
    PaintRecord* paint = takePaint(f);
    if (!paint) return;
    const uint32_t slot = f.paintCount - 1;
    const ReplayState& s = state();
    if (scaledAlpha(colour, s.alpha) == 0) return; // the slot stays taken
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    const float g[6] = {1, 0, 0, 1, cx, cy};
    setPaintMatrix(*paint, s, g);
    paint->extent[0] = w * 0.5f;
    paint->extent[1] = h * 0.5f;
    // The corner radius can be neither negative nor more than half the shorter side.
    paint->radius = std::min({w * 0.5f, h * 0.5f, std::max(radius, 0.0f)});
    paint->feather = std::max(blur, 0.5f);
    colourToFloats(paint->inner, colour);
    // For shadows the outer colour's four floats are reused: the inset mark, the half width and
    // half height of the inner shape, and its corner radius. The last three stay zero unless the
    // shadow is inset with a real inner size.
    const bool inner = inset && iw > 0 && ih > 0;
    paint->outer[0] = inset ? 1.0f : 0.0f;
    paint->outer[1] = inner ? iw * 0.5f : 0.0f;
    paint->outer[2] = inner ? ih * 0.5f : 0.0f;
    paint->outer[3] = inner ? std::min({iw * 0.5f, ih * 0.5f, std::max(ir, 0.0f)}) : 0.0f;
    // The quad reaches past the shape to leave room for the blur: a blur of 4 adds 13 units on
    // each side. An inset shadow instead grows its quad from the inner shape, moved by its offset.
    const float grow = 3 * paint->feather + 1;
    float qx0 = x - grow, qy0 = y - grow, qx1 = x + w + grow, qy1 = y + h + grow;
    if (inset) {
        const float icx = cx + ox, icy = cy + oy;
        qx0 = icx - iw * 0.5f - grow;
        qx1 = icx + iw * 0.5f + grow;
        qy0 = icy - ih * 0.5f - grow;
        qy1 = icy + ih * 0.5f + grow;
    }
    const float xs[4] = {qx0, qx1, qx1, qx0}, ys[4] = {qy0, qy0, qy1, qy1};
    MeshPoint pts[4];
    for (int k = 0; k < 4; ++k)
        pts[k] = {s.m[0] * xs[k] + s.m[2] * ys[k] + s.m[4], s.m[1] * xs[k] + s.m[3] * ys[k] + s.m[5]};
    // The shadow's colour sits in the paint record without the state's alpha, so the vertices are
    // white and carry that alpha alone.
    const uint32_t white =
        s.alpha < 1 ? (uint32_t(255.0f * std::max(s.alpha, 0.0f)) << 24) | 0xFFFFFFu : 0xFFFFFFFFu;
    GpuBatch* b = reserveBatch(4, 6, kBatchBoxShadow, uint16_t(slot));
    if (!b) return;
    const float data[3] = {ox, oy, 0};
    std::memcpy(b->kindData, data, sizeof data);
    VertexPage& pg = f.pages[b->page];
    const uint32_t at = b->firstVertex + b->vertexCount;
    std::memcpy(pg.positions + size_t(at) * 2, pts, sizeof pts);
    for (int k = 0; k < 4; ++k) pg.colors[at + k] = white;
    static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    uint16_t* dst = f.indexBuffers[f.currentIndexBuffer].indices + b->firstIndex + b->indexCount;
    for (int k = 0; k < 6; ++k) dst[k] = uint16_t(kQuad[k] + b->vertexCount);
    b->vertexCount += 4;
    b->indexCount += 6;
}

// Draws one list, itself possibly called from another list's kOpDrawLayer. The nesting limit ends
// a list that reaches itself again, and captureFor uses the same count to tell whose commands are
// being replayed. The count must go back down on every path past the increment.
void DrawContext::replayList(uint16_t list) {
    ViewportFrame& f = *vframe_;
    if (f.nesting >= config_.maxNesting) return;
    DrawListRecord* record = listRecord(list);
    if (!record) return;
    ++f.nesting;
    if (record->listFlags & 1)
        replayCacheable(*record);
    else
        walkList(*record, nullptr, false);
    --f.nesting;
}

// The commands of one walk: the stream in order or, from a geometry cache,
// the recorded offsets of the commands that are not path building. A
// recording walk records those offsets as it reads them.
class DrawContext::ListCursor {
public:
    ListCursor(const DrawListRecord& record, const GeometryCache* cached, GeometryCache* capture)
        : record_(record), reader_(record.commands, record.commandUsed), cached_(cached), capture_(capture) {}

    // Both sources look the same to walkList. While capturing, path-building commands (opcodes up
    // to 13) are left out of the offsets, because a cached walk has their finished meshes.
    __attribute__((always_inline)) bool next(WalkCommand& c) {
        if (cached_) return nextCached(c);
        if (!reader_.next(c.op, c.p, c.size)) return false;
        if (capture_ && c.op > 13) capture_->commandOffsets.push_back(reader_.commandOffset());
        return true;
    }

    // Reads the stream on from a byte offset (past a skipped effect layer);
    // an offset past the end ends it.
    void resumeAt(uint32_t end) {
        // skipEffectLayer gives 0 when the layer's payload was too short to hold an end offset;
        // the rest of the stream is then dropped, since it is not known where the layer stops.
        const uint32_t at = end == 0 || end > record_.commandUsed ? record_.commandUsed : end;
        reader_ = CommandReader(record_.commands + at, record_.commandUsed - at);
    }

private:
    __attribute__((always_inline)) bool nextCached(WalkCommand& c) {
        while (cachedAt_ < cached_->commandOffsets.size()) {
            const uint32_t at = cached_->commandOffsets[cachedAt_++];
            // Offsets and sizes are checked against the record before anything is read. The sum is
            // made in 64 bits so it cannot wrap, and it also ensures that the subtraction two
            // steps on does not go below zero. An entry that does not fit is passed over.
            if (uint64_t(at) + kCommandHeaderSize > record_.commandUsed) continue;
            DrawCommandHeader h;
            std::memcpy(&h, record_.commands + at, sizeof h);
            if (h.payloadSize > record_.commandUsed - at - kCommandHeaderSize) continue;
            c.op = h.opcode;
            c.p = record_.commands + at + kCommandHeaderSize;
            c.size = h.payloadSize;
            return true;
        }
        return false;
    }

    const DrawListRecord& record_;
    CommandReader reader_;
    const GeometryCache* cached_;
    GeometryCache* capture_;
    size_t cachedAt_ = 0;
};

namespace {

// Fills and strokes: the commands a geometry cache keeps meshes of.
bool isGeometryCommand(uint32_t op) {
    // These are the commands that advance itemIndex in walkList. The numbering during a cached
    // walk must match the order in which the items were captured, so a change of opcodes has to
    // keep this range right.
    return op >= 14 && op <= 23;
}

} // namespace

// Replays one list, from its stream or its cache. Path, transform and rectangle commands are
// handled in the loop itself; the rest go to replayCommand. Commands are read one ahead, so each
// branch must leave next and haveNext at the command that follows.
void DrawContext::walkList(const DrawListRecord& record, const GeometryCache* cached, bool recording) {
    ViewportFrame& f = *vframe_;
    ListCursor cursor(record, cached, recording ? f.recording : nullptr);
    // The table counts on entry become the bases for this list's relative paint and pattern
    // handles. Culling needs bit 1 of the flags and is off while recording, since the cache must
    // receive every mesh and not just those visible now.
    WalkState walk{f.paintCount, f.patternCount, (record.listFlags & 2) != 0 && !recording, false};
    uint32_t itemIndex = 0;
    WalkCommand c, next;
    // One command of look-ahead decides whether image quads merge.
    bool have = cursor.next(c);
    while (have) {
        bool haveNext = cursor.next(next);
        if (cached && isGeometryCommand(c.op)) {
            // From the cache: the recorded meshes of this command.
            const uint32_t item = itemIndex++;
            // The item number was already used up above, so skipping a hidden command does not
            // shift the meshes of those after it.
            if (!walk.skip) drawCachedCommand(*cached, item, c.op, c.p, walk.paintBase, walk.patternBase);
        } else if (walk.skip && isGeometryCommand(c.op)) {
            // culled: fills and strokes are passed over
        } else if (c.op >= kOpMoveTo && c.op <= kOpClosePath) {
            // Path commands are applied even while draws are skipped, so the path is complete if a
            // restore makes drawing visible again before it is filled.
            applyPathCommand(*tessellator_->getPath(), c.op, c.p, c.size,
                             [&](uint32_t n) { return pointScratch(n); });
        } else if (c.op >= kOpScale && c.op <= kOpTransform) {
            bool scaleChanged = false;
            applyTransformCommand(state().m, c.op, c.p, c.size, scaleChanged);
            if (scaleChanged) recomputeScale(state());
        } else if (c.op == kOpFillRect) {
            // A run of rectangles (a scale's ticks, say) is drawn here
            // instead of going round the dispatch for each.
            replayFillRect(c.p);
            while (haveNext && next.op == kOpFillRect) {
                replayFillRect(next.p);
                // The run ends with next at the first command that is not a rectangle, which the
                // shared step at the bottom then takes up.
                haveNext = cursor.next(next);
            }
        } else if (c.op == kOpBeginEffectLayer) {
            if (beginEffectLayer(c.p, c.size)) {
                // Skipped (or drawn from a reused target): go on after its end.
                cursor.resumeAt(skipEffectLayer(c.p, c.size));
                // The look-ahead was read from inside the skipped layer, so it is replaced by the
                // first command after it.
                haveNext = cursor.next(next);
            }
            // The clip is judged again here, and once more at the layer's end, in case the layer
            // changed the scissor.
            if (walk.culling) walk.skip = scissorEmpty();
        } else {
            replayCommand(walk, c, haveNext ? &next : nullptr, record);
        }
        c = next;
        have = haveNext;
    }
}

// The walk's steps below are inlined into it (they run once per command),
// as the one function they were split from was.
__attribute__((always_inline)) inline void DrawContext::replayFillRect(const uint8_t* p) {
    auto F = [&](uint32_t i) { return readField<float>(p, 4 * i); };
    fillRect(F(0), F(1), F(2), F(3), readField<uint32_t>(p, 16));
}

__attribute__((always_inline)) inline bool DrawContext::scissorEmpty() {
    // The same one-pixel limit that clipRect reports, so that restores and layers agree with clips
    // on what is hidden.
    return state().scissor[2] < 1 || state().scissor[3] < 1;
}

uint32_t DrawContext::skipEffectLayer(const uint8_t* p, uint32_t size) {
    // The paints and patterns of the skipped commands are counted as taken,
    // keeping later relative paint handles aligned.
    ViewportFrame& f = *vframe_;
    const bool whole = size >= kEffectPayloadSize;
    f.paintCount += whole ? readField<uint16_t>(p, kEffectPaintCount) : 0;
    f.patternCount += whole ? readField<uint16_t>(p, kEffectPatternCount) : 0;
    // The counts come from the stream, so they are held to the table sizes; takePaint and
    // imagePattern then simply find the tables full.
    f.paintCount = std::min<uint32_t>(f.paintCount, uint32_t(f.paints.size()));
    f.patternCount = std::min<uint32_t>(f.patternCount, uint32_t(f.patterns.size()));
    return whole ? readField<uint32_t>(p, kEffectEndOffset) : 0;
}

// Dispatches the commands that walkList does not handle itself. The look-ahead command, null at
// the end of the stream, serves only to decide whether image quads merge. Unknown opcodes are
// passed over.
__attribute__((always_inline)) inline void DrawContext::replayCommand(WalkState& walk, const WalkCommand& c,
                                                                      const WalkCommand* next,
                                                                      const DrawListRecord& record) {
    const uint8_t* p = c.p;
    auto F = [&](uint32_t i) { return readField<float>(p, 4 * i); };
    auto U = [&](uint32_t i) { return readField<uint32_t>(p, 4 * i); };
    switch (c.op) {
    case kOpBeginPath:
        // Curve tolerance follows the scale in force when the path begins; a transform in the
        // middle of a path does not set it again.
        tessellator_->setScale(state().scale, tessellationTolerance, hairlineWidth);
        break;
    case kOpFillColor:
    case kOpFillPaint:
    case kOpFillPaintTinted:
    case kOpStrokeColor:
    case kOpStrokePaint:
    case kOpStrokePaintDashed:
    case kOpStrokePaintTinted:
    case kOpStrokeColorDashed:
        replayFillOrStroke(c.op, p, walk.paintBase, walk.patternBase);
        break;
    case kOpRegionImage:
    case kOpRegionImageRegion:
    case kOpRegionNineSlice:
    case kOpRegionNineSliceFrame:
    case kOpTextureImage:
    case kOpTextureImageRegion:
    case kOpTextureNineSlice:
    case kOpTextureNineSliceFrame:
    case kOpTextureNineSliceBorder: {
        // Quads of one image merge with the next command's when it draws
        // the same region (or texture from the same source).
        const bool texture = c.op >= 30;
        bool flush = true;
        // The first four bytes name the image or region. Two draws of the same region leave the
        // first unflushed so that the second can join it; the last of a run finds a different
        // command, or none, and flushes. Texture draws must also agree on the two bytes that
        // follow.
        if (next && isImageFamily(next->op, texture) && readField<uint32_t>(next->p, 0) == U(0))
            flush = texture && readField<uint16_t>(next->p, 4) != readField<uint16_t>(p, 4);
        replayImage(c.op, p, c.size, flush);
        break;
    }
    case kOpMesh:
        replayMesh(p, c.size);
        break;
    case kOpGlyphs:
        replayGlyphs(record, p, c.size);
        break;
    case kOpColumnStrip:
        drawColumnStrip(p, c.size, false, walk.paintBase);
        break;
    case kOpColumnStripPaint:
        drawColumnStrip(p, c.size, true, walk.paintBase);
        break;
    case kOpBoxShadow:
        if (c.size >= 52) drawBoxShadow(p);
        break;
    case kOpStrokeRect:
        strokeRect(F(0), F(1), F(2), F(3), U(4), F(5));
        break;
    case kOpBeginClipShape:
    case kOpApplyClipShape:
    case kOpEndClipShape:
        replayClipShape(c.op, p);
        break;
    case kOpPushClipRoundedRect: {
        const float radii[4] = {F(4), F(5), F(6), F(7)};
        pushRoundedClip(F(0), F(1), F(2), F(3), radii);
        break;
    }
    case kOpPopClipRoundedRect:
        popRoundedClip();
        break;
    case kOpLinearGradient:
        // The returned slot is not kept. Draw commands name their paints by the order in which
        // these commands took slots, and relative() adds the list's base.
        linearGradient(F(0), F(1), F(2), F(3), U(4), U(5));
        break;
    case kOpLinearGradientStops:
        replayGradientStops(p, c.size);
        break;
    case kOpBoxGradient:
        boxGradient(F(0), F(1), F(2), F(3), F(4), F(5), U(6), U(7));
        break;
    case kOpRadialGradient:
        radialGradient(F(0), F(1), F(2), F(3), U(4), U(5));
        break;
    case kOpImagePattern:
        imagePattern(F(0), F(1), F(2), F(3), F(4), readField<uint16_t>(p, 20));
        break;
    case kOpSave:
    case kOpRestore:
    case kOpClipRect:
    case kOpMiterLimit:
    case kOpMultiplyAlpha:
    case kOpImageSampling:
    case kOpBlendMode:
        replayStateCommand(walk, c.op, p);
        break;
    case kOpEndEffectLayer:
        endEffectLayerReplay();
        if (walk.culling) walk.skip = scissorEmpty();
        break;
    case kOpDrawLayer: {
        const uint16_t nested = readField<uint16_t>(p, 0);
        // The layer handle was stored when the list was recorded, so it is checked again at
        // replay; a list no longer live draws nothing.
        if (nested != 0xFFFF && isListLive(nested)) replayList(nested);
        break;
    }
    default:
        break;
    }
}

// Unpacks the payload into a FillStyle whose first three values are kind, slot and colour.
// Gradients count from paintBase and patterns from patternBase, as the two tables fill separately.
__attribute__((always_inline)) inline void
DrawContext::replayFillOrStroke(uint32_t op, const uint8_t* p, uint32_t paintBase, uint32_t patternBase) {
    auto F = [&](uint32_t i) { return readField<float>(p, 4 * i); };
    auto U = [&](uint32_t i) { return readField<uint32_t>(p, 4 * i); };
    switch (op) {
    case kOpFillColor:
        fillPath(FillStyle{0, 0, U(1), nullptr, 0, nullptr, 0}, U(0), true);
        break;
    case kOpFillPaint:
        fillPath(FillStyle{1, relative(U(1), paintBase), 0, nullptr, 0, nullptr, 0}, U(0), true);
        break;
    case kOpFillPaintTinted:
        fillPath(FillStyle{2, relative(U(2), patternBase), U(1), nullptr, 0, nullptr, 0}, U(0), true);
        break;
    case kOpStrokeColor:
        strokePath(FillStyle{0, 0, U(2), nullptr, 0, nullptr, 0}, F(0), U(1), nullptr, true);
        break;
    case kOpStrokePaint:
    // Both paint forms are drawn without a dash, because strokePath applies one only to plain
    // colour.
    case kOpStrokePaintDashed:
        strokePath(FillStyle{1, relative(U(2), paintBase), 0, nullptr, 0, nullptr, 0}, F(0), U(1), nullptr,
                   true);
        break;
    case kOpStrokePaintTinted:
        strokePath(FillStyle{2, relative(U(3), patternBase), U(2), nullptr, 0, nullptr, 0}, F(0), U(1),
                   nullptr, true);
        break;
    case kOpStrokeColorDashed: {
        const float dash[3] = {F(3), F(4), F(5)};
        strokePath(FillStyle{0, 0, U(2), nullptr, 0, nullptr, 0}, F(0), U(1), dash, true);
        break;
    }
    default:
        break;
    }
}

__attribute__((always_inline)) inline void DrawContext::replayClipShape(uint32_t op, const uint8_t* p) {
    ViewportFrame& f = *vframe_;
    switch (op) {
    case kOpBeginClipShape:
        beginClipShapeReplay(readField<uint32_t>(p, 0));
        break;
    case kOpApplyClipShape:
        // Closes the shape begun last: its batches are those added since the beginning, so 3 at
        // the start and 5 now make a count of 2. Only from here on does the shape mask what is
        // drawn. A level without a record leaves the outer clip in force.
        if (!f.clipStack.empty() && f.clipStack.back().record) {
            ClipShapeRecord& c = f.clipShapes[f.clipStack.back().record - 1];
            c.count = f.stencilBatchCount - c.first;
            f.clipShape = f.clipStack.back().record;
        }
        if (f.stencilFirst >= 0) f.stencilCount = f.stencilBatchCount - uint32_t(f.stencilFirst);
        f.stencilRecording = false;
        f.breakMain = true;
        break;
    default: // kOpEndClipShape
        endClipShapeReplay();
        break;
    }
}

// A clip shape inside another masks by both: its record keeps the one in
// force, which stays in force for what is drawn while its shape is built.
void DrawContext::beginClipShapeReplay(uint32_t mode) {
    ViewportFrame& f = *vframe_;
    uint32_t depth = 0;
    // Follows the chain of outer shapes to find the depth. Clip shape numbers are index plus one,
    // so 0 ends the chain, and the limit bounds the loop as well.
    for (uint32_t c = f.clipShape; c && depth <= kMaxClipShapeDepth; c = f.clipShapes[c - 1].outer) ++depth;
    ClipShapeLevel level{0, f.clipShape};
    // Beyond the depth limit the level gets no record but is still pushed below, so its end
    // command pairs with it and not with the shape around it.
    if (depth < kMaxClipShapeDepth) {
        if (f.clipShapeCount == f.clipShapes.size())
            f.clipShapes.resize(std::max<size_t>(16, f.clipShapes.size() * 2));
        // The table may have moved in the resize, which is why shapes refer to each other by
        // number and not by pointer.
        f.clipShapes[f.clipShapeCount++] = ClipShapeRecord{mode, f.stencilBatchCount, 0, f.clipShape};
        level.record = f.clipShapeCount;
    }
    f.clipStack.push_back(level);
    f.stencilMode = mode;
    f.stencilFirst = int32_t(f.stencilBatchCount);
    f.stencilCount = 0;
    f.stencilRecording = true;
    f.breakMain = f.breakStencil = true;
}

// The clip shape around the one that ends is in force again.
void DrawContext::endClipShapeReplay() {
    ViewportFrame& f = *vframe_;
    f.stencilRecording = false;
    if (f.clipStack.empty()) return;
    // Copied before the pop, as the level is still needed afterwards. An end without a begin has
    // already returned, having only stopped the recording.
    const ClipShapeLevel level = f.clipStack.back();
    f.clipStack.pop_back();
    const uint32_t before = f.clipShape;
    f.clipShape = level.outer;
    // The separate stencil fields mirror the record in force, so they are filled again from the
    // outer shape, or set to no shape at all.
    if (f.clipShape) {
        const ClipShapeRecord& c = f.clipShapes[f.clipShape - 1];
        f.stencilMode = c.mode;
        f.stencilFirst = int32_t(c.first);
        f.stencilCount = c.count;
    } else {
        f.stencilFirst = -1;
        f.stencilCount = 0;
    }
    if (before != f.clipShape || level.record) f.breakMain = true;
}

// Save, restore, clip and the state words; a culling walk learns from
// restores and clips whether the draws that follow can show.
__attribute__((always_inline)) inline void DrawContext::replayStateCommand(WalkState& walk, uint32_t op,
                                                                           const uint8_t* p) {
    ViewportFrame& f = *vframe_;
    auto F = [&](uint32_t i) { return readField<float>(p, 4 * i); };
    auto U = [&](uint32_t i) { return readField<uint32_t>(p, 4 * i); };
    switch (op) {
    case kOpSave:
        saveState();
        break;
    case kOpRestore:
        restoreState();
        if (walk.culling) walk.skip = scissorEmpty();
        break;
    case kOpClipRect: {
        const bool visible = clipRect(F(0), F(1), F(2), F(3));
        if (walk.culling) walk.skip = !visible;
        break;
    }
    case kOpMiterLimit:
        state().miterLimit = F(0);
        break;
    case kOpMultiplyAlpha:
        // Factors multiply up, so two of 0.5 leave 0.25; a restore is what brings back the earlier
        // alpha.
        state().alpha *= F(0);
        break;
    case kOpImageSampling:
        // Setting the mode already in force must not split the batch. Blend words, by contrast,
        // break it even when they are the same.
        if (int32_t(U(0)) != state().sampling) {
            state().sampling = int32_t(U(0));
            f.breakMain = f.breakStencil = true;
        }
        break;
    default: // kOpBlendMode
        for (int k = 0; k < 5; ++k) state().blend[k] = int32_t(U(k));
        f.breakMain = f.breakStencil = true;
        break;
    }
}

void DrawContext::replayGlyphs(const DrawListRecord& record, const uint8_t* p, uint32_t size) {
    // font, x, y, colour, then the run's offset and count in the list's
    // glyph buffer.
    if (size < 28) return;
    Font* font = readField<Font*>(p, 0);
    const uint32_t at = readField<uint32_t>(p, 20), n = readField<uint32_t>(p, 24);
    // The sum is made in 64 bits, so a huge count cannot wrap round and pass the check. The run
    // offset is in bytes. The records are then copied into scratch that is reused from run to run.
    if (uint64_t(at) + uint64_t(n) * sizeof(GlyphRecord) > record.glyphUsed || !record.glyphs) return;
    std::vector<GlyphRecord>& run = vframe_->glyphScratch;
    run.resize(n);
    std::memcpy(run.data(), record.glyphs + at, size_t(n) * sizeof(GlyphRecord));
    drawGlyphRun(font, run.data(), n, readField<float>(p, 8), readField<float>(p, 12),
                 readField<uint32_t>(p, 16));
}

void DrawContext::drawColumnStrip(const uint8_t* p, uint32_t size, bool paintForm, uint32_t paintBase) {
    // n, n value pairs, start x, x step, then two colours (colour form) or
    // a paint, and the anti-alias word.
    if (size < 4) return;
    const uint32_t n = readField<uint32_t>(p, 0);
    const uint64_t tail = paintForm ? 16 : 20;
    // The length is checked before the values are touched: three pairs in colour form need 4 + 24
    // + 20 = 48 bytes. A strip needs at least two columns.
    if (n < 2 || 4 + uint64_t(n) * 8 + tail > size) return;
    const uint32_t at = 4 + 8 * n;
    const float startX = readField<float>(p, at), step = readField<float>(p, at + 4);
    const float alpha = state().alpha;
    StripSink sink{this, 0xFFFFFFFF};
    uint32_t second = 0xFFFFFFFFu, first = 0xFFFFFFFFu;
    bool aa;
    if (paintForm) {
        const uint32_t paint = readField<uint32_t>(p, at + 8);
        aa = readField<uint32_t>(p, at + 12) != 0;
        // Written as "not greater" so that an alpha that is not a number is refused too. In the
        // colour form the strip is dropped only if both colours are invisible.
        if (!(alpha > 0) || paint == kNoPaint || (paint & 0xFFFF) == 0xFFFF) return;
        sink.slot = relative(paint, paintBase);
    } else {
        second = readField<uint32_t>(p, at + 8);
        first = readField<uint32_t>(p, at + 12);
        aa = readField<uint32_t>(p, at + 16) != 0;
        if (scaledAlpha(second, alpha) == 0 && scaledAlpha(first, alpha) == 0) return;
    }
    // The pairs are read in place: copy them out when the payload is not
    // float-aligned for the builder.
    std::vector<float> pairs(size_t(n) * 2);
    std::memcpy(pairs.data(), p + 4, size_t(n) * 8);
    Stroker* stroker = tessellator_->getStroker();
    const MeshCallback cb{&sink, stripSink};
    if (aa)
        stroker->lineStripAA(pairs.data(), n, startX, step, second, first, cb);
    else
        stroker->lineStrip(pairs.data(), n, startX, step, second, first, cb);
}

void DrawContext::replayMesh(const uint8_t* p, uint32_t size) {
    // n, positions, uv count, uvs, colour count, colours, index count,
    // indices, texture; every count is checked against the payload.
    uint64_t o = 0;
    // Reads one count, steps o over the array behind it and says whether the array fits. As o is
    // then at the array's end, the pointers below are found by stepping back by its size. 64-bit
    // sums keep a large count from wrapping.
    auto count = [&](uint64_t elementSize, uint32_t& out) {
        if (o + 4 > size) return false;
        out = readField<uint32_t>(p, uint32_t(o));
        o += 4;
        const uint64_t start = o;
        o += elementSize * out;
        return o <= size && start <= size;
    };
    uint32_t n = 0, uvCount = 0, c = 0, m = 0;
    if (!count(8, n)) return;
    const uint8_t* positions = p + 4;
    if (!count(8, uvCount)) return;
    const uint8_t* uvs = p + (o - 8ull * uvCount);
    if (!count(4, c)) return;
    const uint8_t* colors = p + (o - 4ull * c);
    if (!count(2, m)) return;
    const uint8_t* indices = p + (o - 2ull * m);
    // Texture coordinates come either for all the vertices or not at all, and two bytes must
    // remain for the texture.
    if (o + 2 > size || n == 0 || (uvCount && uvCount != n)) return;
    const uint16_t texture = readField<uint16_t>(p, uint32_t(o));
    std::vector<float> pos(size_t(n) * 2), uv(size_t(uvCount) * 2);
    std::memcpy(pos.data(), positions, size_t(n) * 8);
    if (uvCount) std::memcpy(uv.data(), uvs, size_t(uvCount) * 8);
    std::vector<uint32_t> col(std::max<uint32_t>(c, 1), 0xFFFFFFFFu);
    if (c) std::memcpy(col.data(), colors, size_t(c) * 4);
    std::vector<uint16_t> idx(m);
    if (m) std::memcpy(idx.data(), indices, size_t(m) * 2);
    for (uint16_t i : idx)
        if (i >= n) return; // an index past the vertices would read beyond the batch
    // Colours are used one per vertex only when the counts match. Otherwise the first serves the
    // whole mesh, and it is white if none were recorded: four vertices with three colours are
    // drawn in the first one.
    drawMesh(pos.data(), uvCount ? uv.data() : nullptr, n, col.data(), c == n ? n : 1, idx.data(), m,
             texture);
}

void DrawContext::replayGradientStops(const uint8_t* p, uint32_t size) {
    // start, end, count, flag, then (colour, offset) per stop.
    if (size < 24) return;
    const uint32_t n = readField<uint32_t>(p, 16);
    const uint8_t flag = uint8_t(readField<uint32_t>(p, 20));
    // Each stop takes 8 bytes after a 24-byte head, so two stops need 40. The test comes before
    // the vectors are sized from the recorded count.
    if (24 + uint64_t(n) * 8 > size) return;
    std::vector<uint32_t> colors(n);
    std::vector<float> offsets(n);
    for (uint32_t i = 0; i < n; ++i) {
        colors[i] = readField<uint32_t>(p, 24 + 8 * i);
        offsets[i] = readField<float>(p, 28 + 8 * i);
    }
    linearGradientStops(readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8),
                        readField<float>(p, 12), colors.data(), offsets.data(), n, flag);
}

} // namespace qv
