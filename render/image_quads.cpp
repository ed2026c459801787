// Textured rectangles: atlas regions, whole textures and their nine-slice
// forms. Quads gather in the context's quad list until a command with
// another colour or texture (or the end of a run) flushes them as one batch.
#include <algorithm>
#include <cstring>
#include <utility>

#include "render/draw_context.h"

namespace qv {

namespace {

// Bit 0 mirrors left to right, bit 1 top to bottom. Only the texture coordinates swap, so the
// rectangle keeps its place and its corner order.
void mirror(ImageQuad& q, uint16_t flags) {
    if (flags & 1) std::swap(q.s0, q.s1);
    if (flags & 2) std::swap(q.t0, q.t1);
}

// The lines of one axis of a nine-slice: positions p[0..3] and texture
// coordinates t[0..3] (outer, inner, inner, outer).
struct SliceAxis {
    float p[4];
    float t[4];
};

} // namespace

// Draws the first count gathered quads but leaves quadCount alone; finishImage() empties the list
// afterwards. Every quad gets the colour and texture passed here, whichever command added it, so
// commands gathered together must share both.
void DrawContext::flushQuads(uint32_t count, uint32_t colour, uint16_t texture) {
    ViewportFrame& f = *vframe_;
    count = std::min(count, f.quadCount);
    const ReplayState& s = state();
    // The state's alpha scales the top byte of the colour and the product is cut to a whole
    // number: 0x80 at alpha 0.5 gives 64. Clamping to 0..1 keeps the result within one byte for
    // the shift below.
    const uint32_t alpha = uint32_t(float(colour >> 24) * std::min(std::max(s.alpha, 0.0f), 1.0f));
    colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    if (alpha == 0 || count == 0) return;
    // 0xFFFF stands for the atlas texture here, which is how the atlas methods pass it.
    if (texture == 0xFFFF) texture = atlasTexture_;
    // Long lists are split to fit a batch: a limit of 1000 vertices gives chunks of 250 quads. The
    // minimum of one matters because a limit below four would otherwise make the loop advance by
    // zero and never end.
    const uint32_t chunk = std::max<uint32_t>(1, config_.maxBatchVertices / 4);
    for (uint32_t first = 0; first < count; first += chunk) {
        const uint32_t n = std::min(chunk, count - first);
        GpuBatch* b = reserveBatch(4 * n, 6 * n, kBatchColorTexture, texture);
        // Without a batch the rest of the list goes undrawn; chunks already written stay.
        if (!b) return;
        VertexPage& pg = vframe_->pages[b->page];
        // The batch may already hold vertices, so writing starts behind them. The indices count
        // from the batch's first vertex rather than from the start of the page, which is why they
        // use b->vertexCount and not this value.
        const uint32_t at = b->firstVertex + b->vertexCount;
        float* pos = pg.positions + size_t(at) * 2;
        float* uv = pg.texcoords + size_t(at) * 2;
        uint32_t* col = pg.colors + at;
        uint16_t* idx =
            vframe_->indexBuffers[vframe_->currentIndexBuffer].indices + b->firstIndex + b->indexCount;
        // Copies of the matrix and the quads: the vertex stores could alias them.
        const float m0 = s.m[0], m1 = s.m[1], m2 = s.m[2], m3 = s.m[3], m4 = s.m[4], m5 = s.m[5];
        const ImageQuad* quads = f.quads.data() + first;
        const uint32_t colours[4] = {colour, colour, colour, colour};
        for (uint32_t k = 0; k < n; ++k) {
            const ImageQuad q = quads[k];
            // The corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1). The texels below must keep
            // the same order, or the image would come out twisted.
            const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
            float corners[8];
            for (int c = 0; c < 4; ++c) {
                corners[2 * c] = m0 * xs[c] + m2 * ys[c] + m4;
                corners[2 * c + 1] = m1 * xs[c] + m3 * ys[c] + m5;
            }
            const float texels[8] = {q.s0, q.t0, q.s1, q.t0, q.s1, q.t1, q.s0, q.t1};
            std::memcpy(pos + 8 * k, corners, sizeof corners);
            std::memcpy(uv + 8 * k, texels, sizeof texels);
            std::memcpy(col + 4 * k, colours, sizeof colours);
            writeQuadIndices(idx + 6 * k, b->vertexCount + 4 * k);
        }
        b->vertexCount += 4 * n;
        b->indexCount += 6 * n;
    }
}

// With flush false the new quad waits in the list for a later command to draw it, which is right
// only if that command has the same colour and texture. With flush true the list is emptied even
// when flushQuads() drew nothing, for instance at alpha 0.
static void finishImage(DrawContext& c, uint32_t colour, uint16_t texture, bool flush) {
    if (!flush) return;
    c.flushQuads(c.frame().quadCount, colour, texture);
    c.frame().quadCount = 0;
}

void DrawContext::drawAtlasImage(uint16_t region, float X, float Y, float W, float H, uint32_t colour,
                                 uint16_t flags, bool flush) {
    // The region must be live before its record is read; a released handle draws nothing.
    if ((region & 0x8000) || !atlas_->isLive(region)) return;
    const AtlasRegion& r = atlas_->record(region);
    const float p = float(r.padding()), w = r.width, h = r.height;
    // Room has to be reserved first, because the store through quadCount++ below checks no bounds.
    reserveQuads(1);
    ImageQuad q;
    auto axis = [&](float pos, float size, float rx, float extent, float inv, float& q0, float& q1, float& t0,
                    float& t1) {
        // At or below its own size the image is drawn with its padding. The quad gains p pixels on
        // each side, and the texture range grows by p * size / extent, which is at most p and so
        // stays inside the padding. With size and extent both 64 and p 2, 68 pixels show 68
        // texels. An empty extent would divide by zero, hence the test.
        if (size <= extent) {
            const float grow = extent > 0 ? p * size / extent : 0;
            q0 = pos - p;
            q1 = pos + size + p;
            t0 = (rx - grow) * inv;
            t1 = (rx - grow + extent + 2 * grow) * inv;
        } else {
            // An enlarged image ends at its exact edges, without padding.
            q0 = pos;
            q1 = pos + size;
            t0 = rx * inv;
            t1 = (rx + extent) * inv;
        }
    };
    axis(X, W, r.x, w, atlas_->inverseWidth(), q.x0, q.x1, q.s0, q.s1);
    axis(Y, H, r.y, h, atlas_->inverseHeight(), q.y0, q.y1, q.t0, q.t1);
    mirror(q, flags);
    vframe_->quads[vframe_->quadCount++] = q;
    finishImage(*this, colour, 0xFFFF, flush);
}

void DrawContext::drawAtlasImageRegion(uint16_t region, float X, float Y, float W, float H, float sx,
                                       float sy, float sw, float sh, uint32_t colour, uint16_t flags,
                                       bool flush) {
    if ((region & 0x8000) || !atlas_->isLive(region)) return;
    const AtlasRegion& r = atlas_->record(region);
    const float p = float(r.padding());
    reserveQuads(1);
    ImageQuad q;
    auto axis = [&](float pos, float size, float rx, float extent, float src, float srcSize, float inv,
                    float& q0, float& q1, float& t0, float& t1) {
        // Padding is added only when the source spans the whole axis. Beside a smaller part lie
        // more texels of the same image, and widening the quad would show them. Each axis decides
        // for itself, so a full-width strip can be padded left and right but not above and below.
        if (srcSize >= extent && size <= extent) {
            const float grow = extent > 0 ? p * size / extent : 0;
            q0 = pos - p;
            q1 = pos + size + p;
            t0 = (rx + src - grow) * inv;
            t1 = (rx + src - grow + srcSize + 2 * grow) * inv;
        } else {
            q0 = pos;
            q1 = pos + size;
            t0 = (rx + src) * inv;
            t1 = (rx + src + srcSize) * inv;
        }
    };
    axis(X, W, r.x, r.width, sx, sw, atlas_->inverseWidth(), q.x0, q.x1, q.s0, q.s1);
    axis(Y, H, r.y, r.height, sy, sh, atlas_->inverseHeight(), q.y0, q.y1, q.t0, q.t1);
    mirror(q, flags);
    vframe_->quads[vframe_->quadCount++] = q;
    finishImage(*this, colour, 0xFFFF, flush);
}

// Appends the 4, 6, 8 or 9 pieces of a nine-slice from its two axes. With
// mirroring the axis runs the other way: the pieces keep their texture
// coordinates and swap places.
static void appendNineSlice(ViewportFrame& f, const SliceAxis& ax, const SliceAxis& ay, bool edgesX,
                            bool edgesY, bool centre) {
    // Row j and column i cover the span between lines j and j + 1, or i and i + 1; index 1 is the
    // stretched middle. The corners are always added, giving 4 pieces without edges, 6 with edges
    // on one axis, 8 with both and 9 with the centre. The caller must have reserved room for them.
    for (int j = 0; j < 3; ++j) {
        if (j == 1 && !edgesY) continue;
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && !edgesX) continue;
            if (i == 1 && j == 1 && !centre) continue;
            // Without edge pieces the clamped insets make the corners meet.
            ImageQuad q{ax.p[i], ay.p[j], ax.p[i + 1], ay.p[j + 1],
                        ax.t[i], ay.t[j], ax.t[i + 1], ay.t[j + 1]};
            f.quads[f.quadCount++] = q;
        }
    }
}

// One axis: outer edge at o0 and o1 (o1 < o0 when mirrored), insets a and b
// already clamped; texture from u0 to u1 with the insets in texture units
// ta and tb.
static SliceAxis sliceAxis(float o0, float o1, float a, float b, float u0, float u1, float ta, float tb,
                           bool mirrored) {
    SliceAxis s;
    // For o0 10, o1 50, a 5 and b 8 the lines are 10, 15, 42, 50. Mirrored they are 50, 45, 18, 10
    // with the same texture coordinates, so the first inset appears, still 5 wide, at the far end.
    const float dir = mirrored ? -1.0f : 1.0f;
    if (mirrored) std::swap(o0, o1);
    s.p[0] = o0;
    s.p[1] = o0 + dir * a;
    s.p[2] = o1 - dir * b;
    s.p[3] = o1;
    s.t[0] = u0;
    s.t[1] = u0 + ta;
    s.t[2] = u1 - tb;
    s.t[3] = u1;
    return s;
}

void DrawContext::drawAtlasNineSlice(uint16_t region, float X, float Y, float W, float H, uint16_t L,
                                     uint16_t T, uint16_t R, uint16_t B, uint32_t colour, bool frameOnly,
                                     uint16_t flags, bool flush) {
    if ((region & 0x8000) || !atlas_->isLive(region)) return;
    const AtlasRegion& r = atlas_->record(region);
    const float p = float(r.padding());
    // Padding is added to the inset as well as to the outer edge, so the inner line stays where
    // the inset puts it: X 100, L 8 and p 2 give an outer line at 98 and an inner one at 108. An
    // inset cut to half the rectangle is cut in the texture too, so the corner is cropped, not
    // squeezed.
    const float l = std::min<float>(L, W / 2) + p, rr = std::min<float>(R, W / 2) + p;
    const float t = std::min<float>(T, H / 2) + p, b = std::min<float>(B, H / 2) + p;
    const float iw = atlas_->inverseWidth(), ih = atlas_->inverseHeight();
    const SliceAxis ax = sliceAxis(X - p, X + W + p, l, rr, (r.x - p) * iw, (r.x + r.width + p) * iw, l * iw,
                                   rr * iw, flags & 1);
    const SliceAxis ay = sliceAxis(Y - p, Y + H + p, t, b, (r.y - p) * ih, (r.y + r.height + p) * ih, t * ih,
                                   b * ih, flags & 2);
    // The full insets are compared here, not the clamped ones. A width of 40 with L and R of 20
    // leaves nothing between the corners, so the middle column is dropped.
    const bool edgesX = W > float(L) + float(R), edgesY = H > float(T) + float(B);
    // Nine is the most that appendNineSlice() can add, and it does not check for room itself.
    reserveQuads(9);
    appendNineSlice(*vframe_, ax, ay, edgesX, edgesY, edgesX && edgesY && !frameOnly);
    finishImage(*this, colour, 0xFFFF, flush);
}

void DrawContext::drawTexture(uint16_t texture, float X, float Y, float W, float H, uint32_t colour,
                              uint16_t flags, bool flush) {
    // 0xFFFF has to stop here, since flushQuads() would draw the atlas for it.
    if (texture == 0xFFFF || !textureEntry(texture)) return;
    reserveQuads(1);
    ImageQuad q{X, Y, X + W, Y + H, 0, 0, 1, 1};
    mirror(q, flags);
    vframe_->quads[vframe_->quadCount++] = q;
    finishImage(*this, colour, texture, flush);
}

void DrawContext::drawTextureRegion(uint16_t texture, float X, float Y, float W, float H, float sx, float sy,
                                    float sw, float sh, uint32_t colour, uint16_t flags, bool flush) {
    const TextureEntry* e = texture == 0xFFFF ? nullptr : textureEntry(texture);
    // The size is a divisor below, so a texture with an empty side is refused.
    if (!e || e->width == 0 || e->height == 0) return;
    reserveQuads(1);
    const float tw = e->width, th = e->height;
    // The source rectangle is given in texels and scaled to 0..1: sx 16 and sw 32 in a texture 128
    // wide give 0.125 to 0.375.
    ImageQuad q{X, Y, X + W, Y + H, sx / tw, sy / th, (sx + sw) / tw, (sy + sh) / th};
    mirror(q, flags);
    vframe_->quads[vframe_->quadCount++] = q;
    finishImage(*this, colour, texture, flush);
}

void DrawContext::drawTextureNineSlice(uint16_t texture, float X, float Y, float W, float H, uint16_t L,
                                       uint16_t T, uint16_t R, uint16_t B, uint32_t colour, bool frameOnly,
                                       uint16_t flags, bool flush) {
    const TextureEntry* e = texture == 0xFFFF ? nullptr : textureEntry(texture);
    if (!e || e->width == 0 || e->height == 0) return;
    // The same inset is used for pixels and texels, so corners are drawn at one texel per pixel
    // whatever the size of the rectangle.
    const float l = std::min<float>(L, W / 2), rr = std::min<float>(R, W / 2);
    const float t = std::min<float>(T, H / 2), b = std::min<float>(B, H / 2);
    const float iw = 1.0f / e->width, ih = 1.0f / e->height;
    const SliceAxis ax = sliceAxis(X, X + W, l, rr, 0, 1, l * iw, rr * iw, flags & 1);
    const SliceAxis ay = sliceAxis(Y, Y + H, t, b, 0, 1, t * ih, b * ih, flags & 2);
    const bool edgesX = W > float(L) + float(R), edgesY = H > float(T) + float(B);
    reserveQuads(9);
    appendNineSlice(*vframe_, ax, ay, edgesX, edgesY, edgesX && edgesY && !frameOnly);
    finishImage(*this, colour, texture, flush);
}

void DrawContext::drawTextureNineSliceInsets(uint16_t texture, float X, float Y, float W, float H,
                                             const uint16_t source[4], const uint16_t border[4],
                                             uint32_t colour, bool frameOnly, uint16_t flags, bool flush) {
    const TextureEntry* e = texture == 0xFFFF ? nullptr : textureEntry(texture);
    if (!e || e->width == 0 || e->height == 0) return;
    const float tw = e->width, th = e->height;
    // Both arrays run left, top, right, bottom. The source insets choose the texels of a corner
    // and the border insets its drawn size: a source of 16 in a texture 64 wide covers 0.25 of it,
    // and a border of 8 shows that at half size. Each is clamped to half of its own extent, so
    // opposite corners cannot overlap.
    const float sl = std::min<float>(source[0], tw / 2) / tw, sr = std::min<float>(source[2], tw / 2) / tw;
    const float st = std::min<float>(source[1], th / 2) / th, sb = std::min<float>(source[3], th / 2) / th;
    const float l = std::min<float>(border[0], W / 2), rr = std::min<float>(border[2], W / 2);
    const float t = std::min<float>(border[1], H / 2), b = std::min<float>(border[3], H / 2);
    const SliceAxis ax = sliceAxis(X, X + W, l, rr, 0, 1, sl, sr, flags & 1);
    const SliceAxis ay = sliceAxis(Y, Y + H, t, b, 0, 1, st, sb, flags & 2);
    // Only the drawn border decides whether edge pieces exist; the source insets have no say.
    const bool edgesX = W > float(border[0]) + float(border[2]);
    const bool edgesY = H > float(border[1]) + float(border[3]);
    reserveQuads(9);
    appendNineSlice(*vframe_, ax, ay, edgesX, edgesY, edgesX && edgesY && !frameOnly);
    finishImage(*this, colour, texture, flush);
}

// Decodes one recorded image command and passes it to the matching draw method. Atlas commands
// hold the region handle behind the floats, while texture commands hold the texture at offset 4,
// so their floats start at 6 and are not aligned to four bytes.
void DrawContext::replayImage(uint32_t op, const uint8_t* p, uint32_t size, bool flush) {
    auto F = [&](uint32_t offset) { return readField<float>(p, offset); };
    auto H = [&](uint32_t offset) { return readField<uint16_t>(p, offset); };
    const uint32_t colour = readField<uint32_t>(p, 0);
    switch (op) {
    case kOpRegionImage:
        // Each size test covers the last field read, here two bytes at offset 22. A shorter
        // command is skipped.
        if (size >= 24) drawAtlasImage(H(20), F(4), F(8), F(12), F(16), colour, H(22), flush);
        break;
    case kOpRegionImageRegion:
        if (size >= 40)
            drawAtlasImageRegion(H(36), F(4), F(8), F(12), F(16), F(20), F(24), F(28), F(32), colour, H(38),
                                 flush);
        break;
    case kOpRegionNineSlice:
    case kOpRegionNineSliceFrame:
        if (size >= 32)
            drawAtlasNineSlice(H(28), F(4), F(8), F(12), F(16), H(20), H(22), H(24), H(26), colour,
                               op == kOpRegionNineSliceFrame, H(30), flush);
        break;
    case kOpTextureImage:
        if (size >= 24) drawTexture(H(4), F(6), F(10), F(14), F(18), colour, H(22), flush);
        break;
    case kOpTextureImageRegion:
        if (size >= 40)
            drawTextureRegion(H(4), F(6), F(10), F(14), F(18), F(22), F(26), F(30), F(34), colour, H(38),
                              flush);
        break;
    case kOpTextureNineSlice:
    case kOpTextureNineSliceFrame:
        if (size >= 32)
            drawTextureNineSlice(H(4), F(6), F(10), F(14), F(18), H(22), H(24), H(26), H(28), colour,
                                 op == kOpTextureNineSliceFrame, H(30), flush);
        break;
    case kOpTextureNineSliceBorder:
        if (size >= 42) {
            const uint16_t source[4] = {H(22), H(24), H(26), H(28)};
            const uint16_t border[4] = {H(30), H(32), H(34), H(36)};
            // This command carries its frame-only choice as a field; the other nine-slices take it
            // from the opcode.
            drawTextureNineSliceInsets(H(4), F(6), F(10), F(14), F(18), source, border, colour, H(38) != 0,
                                       H(40), flush);
        }
        break;
    default:
        break;
    }
}

} // namespace qv
