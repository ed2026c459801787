/*
 * Turns drawing calls into records in the list that listHandle names inside the current
 * DrawContext. Simple commands reserve an opcode with a fixed payload size and then fill the
 * payload field by field. Meshes, glyphs, shadows, paints and effect layers go to the context's
 * own encoders instead. Without a current context nothing is encoded, and calls that make a paint
 * return kNoPaint. The list itself tracks save depth, the transform mark and the fonts it holds
 * references to, and clear resets these along with the recorded commands.
 */
#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/font_face.h"
#include "render/bitmap_cache_hook.h"
#include "render/draw_context.h"
#include "render/layer_pool.h"

namespace qv {

namespace {

// Writes consecutive payload fields.
struct Fields {
    uint8_t* p;
    // Byte offset of the next field. It can start past zero to continue after an array, as in
    // Fields{p, 4 + 8 * n}. Nothing checks it against the payload size, so the size given to
    // append must cover the sum of the fields written.
    uint32_t o = 0;
    Fields& f(float v) {
        writeField(p, o, v);
        o += 4;
        return *this;
    }
    Fields& u(uint32_t v) {
        writeField(p, o, v);
        o += 4;
        return *this;
    }
    // Advances by two bytes only, so a float that follows an odd number of these lands on an
    // offset that isn't a multiple of four.
    Fields& h(uint16_t v) {
        writeField(p, o, v);
        o += 2;
        return *this;
    }
};

// Truncation toward zero that stays defined for any float.
int32_t truncToInt(float v) {
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(v == v)) return 0;
    // Both limits fit in int32_t, so the cast never sees an out-of-range float, which would be
    // undefined behaviour. For example 3.0e10 becomes 1000000000 and -2.7 becomes -2.
    return int32_t(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Fills an all-float payload. A null p means append reserved nothing, and the values are dropped.
// The caller's size must be four bytes per value: moveTo passes 8 for two floats.
void appendFloats(DrawList& list, uint8_t* p, std::initializer_list<float> values) {
    (void)list;
    if (!p) return;
    Fields w{p};
    for (float v : values) w.f(v);
}

} // namespace

// Reserves a record in the current context's list and returns its payload for the caller to fill,
// or null when there is no context. Callers that write a payload must test for null first;
// commands of size 0 ignore the result.
uint8_t* DrawList::append(uint32_t opcode, uint32_t size) {
    DrawContext* c = DrawContext::current();
    return c ? c->encode(listHandle, opcode, size) : nullptr;
}

void DrawList::beginPath() {
    append(kOpBeginPath, 0);
}
void DrawList::moveTo(float x, float y) {
    appendFloats(*this, append(kOpMoveTo, 8), {x, y});
}
void DrawList::lineTo(float x, float y) {
    appendFloats(*this, append(kOpLineTo, 8), {x, y});
}
void DrawList::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    appendFloats(*this, append(kOpBezierTo, 24), {c1x, c1y, c2x, c2y, x, y});
}
void DrawList::quadTo(float cx, float cy, float x, float y) {
    appendFloats(*this, append(kOpQuadTo, 16), {cx, cy, x, y});
}
void DrawList::arcTo(float x1, float y1, float x2, float y2, float r) {
    appendFloats(*this, append(kOpArcTo, 20), {x1, y1, x2, y2, r});
}
// Written with Fields rather than appendFloats because direction is stored as an integer after the
// five floats.
void DrawList::arc(float cx, float cy, float r, float a0, float a1, uint32_t direction) {
    if (uint8_t* p = append(kOpArc, 24)) Fields{p}.f(cx).f(cy).f(r).f(a0).f(a1).u(direction);
}
void DrawList::rect(float x, float y, float w, float h) {
    appendFloats(*this, append(kOpRect, 16), {x, y, w, h});
}
void DrawList::roundedRect(float x, float y, float w, float h, float r) {
    appendFloats(*this, append(kOpRoundedRect, 20), {x, y, w, h, r});
}
void DrawList::roundedRectVarying(float x, float y, float w, float h, float r0, float r1, float r2,
                                  float r3) {
    appendFloats(*this, append(kOpRoundedRectVarying, 32), {x, y, w, h, r0, r1, r2, r3});
}
void DrawList::circle(float cx, float cy, float r) {
    appendFloats(*this, append(kOpCircle, 12), {cx, cy, r});
}
void DrawList::ellipse(float cx, float cy, float rx, float ry) {
    appendFloats(*this, append(kOpEllipse, 16), {cx, cy, rx, ry});
}
void DrawList::ellipseInRect(const jx::RectT<int32_t>& r) {
    // Sums in integers and halves as float, so odd sizes keep their half: x = 10 and width = 5
    // give a centre of 12.5 and a radius of 2.5.
    const float cx = float(r.width + 2 * r.x) * 0.5f, cy = float(r.height + 2 * r.y) * 0.5f;
    ellipse(cx, cy, float(r.width) * 0.5f, float(r.height) * 0.5f);
}
void DrawList::polygon(const jx::Vec2F* points, uint32_t n) {
    // A null pointer is accepted only with n == 0, which still records a polygon with a count of
    // zero.
    if (n && !points) return;
    // Keeps 4 + 8 * n inside 32 bits: the largest accepted n gives 0x7FFFFFFC bytes. A larger
    // count could wrap to a small record that the loop would then overrun.
    if (n > 0x0FFFFFFF) return;
    uint8_t* p = append(kOpPolygon, 4 + 8 * n);
    if (!p) return;
    writeField(p, 0, n);
    // The points follow the count, so with n = 3 the record is 28 bytes and the points start at 4,
    // 12 and 20.
    for (uint32_t i = 0; i < n; ++i) Fields{p, 4 + 8 * i}.f(points[i].x).f(points[i].y);
}
void DrawList::closePath() {
    append(kOpClosePath, 0);
}

// The record stores the flags before the colour, the reverse of the parameter order. The fill
// variants share this start, and the stroke variants begin with width and then flags.
void DrawList::fillColor(uint32_t colour, uint32_t fillFlags) {
    if (uint8_t* p = append(kOpFillColor, 8)) Fields{p}.u(fillFlags).u(colour);
}
void DrawList::fillPaint(PaintHandle paint, uint32_t fillFlags) {
    if (uint8_t* p = append(kOpFillPaint, 8)) Fields{p}.u(fillFlags).u(paint);
}
void DrawList::fillPaintTinted(PaintHandle pattern, uint32_t tint, uint32_t fillFlags) {
    if (uint8_t* p = append(kOpFillPaintTinted, 12)) Fields{p}.u(fillFlags).u(tint).u(pattern);
}
void DrawList::strokeColor(uint32_t colour, float width, uint32_t flags) {
    if (uint8_t* p = append(kOpStrokeColor, 12)) Fields{p}.f(width).u(flags).u(colour);
}
void DrawList::strokePaint(PaintHandle paint, float width, uint32_t flags) {
    if (uint8_t* p = append(kOpStrokePaint, 12)) Fields{p}.f(width).u(flags).u(paint);
}
void DrawList::strokePaintTinted(PaintHandle pattern, uint32_t tint, float width, uint32_t flags) {
    if (uint8_t* p = append(kOpStrokePaintTinted, 16)) Fields{p}.f(width).u(flags).u(tint).u(pattern);
}
void DrawList::strokeColorDashed(uint32_t colour, float width, uint32_t flags, float period, float on,
                                 float off) {
    // The first 12 bytes match the plain stroke record; period, on and off follow them.
    if (uint8_t* p = append(kOpStrokeColorDashed, 24))
        Fields{p}.f(width).u(flags).u(colour).f(period).f(on).f(off);
}
void DrawList::strokePaintDashed(PaintHandle paint, float width, uint32_t flags, float period, float on,
                                 float off) {
    if (uint8_t* p = append(kOpStrokePaintDashed, 24))
        Fields{p}.f(width).u(flags).u(paint).f(period).f(on).f(off);
}

// Shared encoder for the image commands. The low 16 bits of an ImageRef hold a region and the high
// 16 a texture handle; a region of 0xFFFF selects the texture form, so 0x0005FFFF draws texture 5.
// The caller supplies an opcode for each form, plus the floats and 16-bit values that sit in the
// middle of the record.
void DrawList::imageCommand(ImageRef image, uint32_t regionOp, uint32_t textureOp, uint32_t,
                            const float* fields, uint32_t fieldCount, const uint16_t* tail,
                            uint32_t tailCount, uint32_t tint, uint32_t imageFlags) {
    const uint16_t region = uint16_t(image & 0xFFFF);
    if (region != 0xFFFF) {
        // The region goes near the end, after the floats and the tail: four bytes of tint, the
        // arrays, then two bytes each for region and flags. A plain drawImage takes 4 + 16 + 0 + 4
        // = 24 bytes.
        uint8_t* p = append(regionOp, 4 + 4 * fieldCount + 2 * tailCount + 4);
        if (!p) return;
        Fields w{p};
        w.u(tint);
        for (uint32_t i = 0; i < fieldCount; ++i) w.f(fields[i]);
        for (uint32_t i = 0; i < tailCount; ++i) w.h(tail[i]);
        w.h(region).h(uint16_t(imageFlags));
    } else {
        // Here the texture handle comes straight after the tint, so the floats start at offset 6.
        // The total equals that of the region form, but the layouts differ and each needs its own
        // opcode.
        uint8_t* p = append(textureOp, 6 + 4 * fieldCount + 2 * tailCount + 2);
        if (!p) return;
        Fields w{p};
        w.u(tint).h(uint16_t(image >> 16));
        for (uint32_t i = 0; i < fieldCount; ++i) w.f(fields[i]);
        for (uint32_t i = 0; i < tailCount; ++i) w.h(tail[i]);
        // Both forms store only the low 16 bits of the flags.
        w.h(uint16_t(imageFlags));
    }
}

void DrawList::drawImage(ImageRef image, float x, float y, float w, float h, uint32_t tint, uint32_t flags) {
    const float f[4] = {x, y, w, h};
    imageCommand(image, kOpRegionImage, kOpTextureImage, 0, f, 4, nullptr, 0, tint, flags);
}
void DrawList::drawImageRegion(ImageRef image, float dx, float dy, float dw, float dh, float sx, float sy,
                               float sw, float sh, uint32_t tint, uint32_t flags) {
    const float f[8] = {dx, dy, dw, dh, sx, sy, sw, sh};
    imageCommand(image, kOpRegionImageRegion, kOpTextureImageRegion, 0, f, 8, nullptr, 0, tint, flags);
}
void DrawList::drawImageNineSlice(ImageRef image, float x, float y, float w, float h, uint16_t l, uint16_t t,
                                  uint16_t r, uint16_t b, uint32_t tint, uint32_t flags) {
    const float f[4] = {x, y, w, h};
    const uint16_t insets[4] = {l, t, r, b};
    imageCommand(image, kOpRegionNineSlice, kOpTextureNineSlice, 0, f, 4, insets, 4, tint, flags);
}
void DrawList::drawImageNineSliceFrame(ImageRef image, float x, float y, float w, float h, uint16_t l,
                                       uint16_t t, uint16_t r, uint16_t b, uint32_t tint, uint32_t flags) {
    const float f[4] = {x, y, w, h};
    const uint16_t insets[4] = {l, t, r, b};
    imageCommand(image, kOpRegionNineSliceFrame, kOpTextureNineSliceFrame, 0, f, 4, insets, 4, tint, flags);
}
void DrawList::drawImageNineSliceBorder(ImageRef image, float x, float y, float w, float h,
                                        const uint16_t slice[4], const uint16_t border[4], uint32_t tint,
                                        uint8_t frameOnly, uint32_t flags) {
    const float f[4] = {x, y, w, h};
    // The same test as in imageCommand, so the 0 given for the other form's opcode is never
    // recorded. The region form carries the slice insets alone; border and frameOnly travel only
    // in the texture form.
    if ((image & 0xFFFF) != 0xFFFF) {
        imageCommand(image, kOpRegionNineSlice, 0, 0, f, 4, slice, 4, tint, flags);
        return;
    }
    const uint16_t tail[9] = {slice[0],  slice[1],  slice[2],  slice[3], border[0],
                              border[1], border[2], border[3], frameOnly};
    imageCommand(image, 0, kOpTextureNineSliceBorder, 0, f, 4, tail, 9, tint, flags);
}

// Draws a textured quad, with d and s each holding x, y, width and height and s measured in
// texels. Returns the texture, or 0xFFFF when the handle is 0xFFFF or there is no context.
uint16_t DrawList::drawImageRectTinted(const float d[4], const float s[4], uint16_t texture, uint32_t tint) {
    DrawContext* c = DrawContext::current();
    if (texture == 0xFFFF || !c) return 0xFFFF;
    uint16_t W = 0, H = 0;
    c->getTextureSize(texture, W, H);
    const float iw = 1.0f / float(W), ih = 1.0f / float(H);
    const float pos[8] = {d[0], d[1], d[0] + d[2], d[1], d[0] + d[2], d[1] + d[3], d[0], d[1] + d[3]};
    // Scales texels to the 0 to 1 range: on a texture 256 wide, s[0] = 64 and s[2] = 128 give u0 =
    // 0.25 and u1 = 0.75.
    const float u0 = s[0] * iw, v0 = s[1] * ih, u1 = (s[0] + s[2]) * iw, v1 = (s[1] + s[3]) * ih;
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    // Two triangles sharing the diagonal from corner 0 to corner 2. pos and uv must list the
    // corners in the same order: top left, top right, bottom right, bottom left.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    c->encodeMesh(listHandle, pos, uv, 4, &tint, 1, kQuad, 6, texture);
    return texture;
}
uint16_t DrawList::drawImageRect(const float d[4], const float s[4], uint16_t texture) {
    return drawImageRectTinted(d, s, texture, 0xFFFFFFFF);
}
uint16_t DrawList::drawImageRectInt(const jx::RectT<int32_t>& dst, const jx::RectT<int32_t>& src,
                                    uint16_t texture) {
    const float d[4] = {float(dst.x), float(dst.y), float(dst.width), float(dst.height)};
    const float s[4] = {float(src.x), float(src.y), float(src.width), float(src.height)};
    return drawImageRectTinted(d, s, texture, 0xFFFFFFFF);
}

// Draws a source region of an image that may be stored as packed tiles. It looks up the fragment's
// key in the table, clips each candidate tile to the region, and emits one drawImageRegion for
// each visible piece, mapped to its share of the destination. A key that isn't in the table is
// drawn as one ordinary image.
void DrawList::drawSplitImageRegion(const SplitImageTable& table, const SplitImageSource* fragment, float dx,
                                    float dy, float dw, float dh, float sx, float sy, float sw, float sh,
                                    uint32_t tint) {
    // Written as negated comparisons so that NaN is rejected as well as zero and negative sizes;
    // sw and sh are divisors below.
    if (!fragment || !(sw > 0) || !(sh > 0)) return;
    const SplitImageEntry* entry = nullptr;
    // Binary search, so the entries must be sorted by ascending id. A null table starts with high
    // = -1 and skips the loop.
    int32_t low = 0, high = table.entries ? table.count - 1 : -1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const uint32_t id = table.entries[middle].id;
        if (id == fragment->key) {
            entry = &table.entries[middle];
            break;
        }
        if (id < fragment->key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (!entry) {
        drawImageRegion(fragment->image, dx, dy, dw, dh, sx, sy, sw, sh, tint, 0);
        return;
    }
    const float right = sx + sw, bottom = sy + sh;
    // Destination units per source unit, kept separate for each axis.
    const float kx = dw / sw, ky = dh / sh;
    // Converts packed coordinates to the fragment's pixel units: a pixelWidth of 512 over a
    // packedWidth of 1024 gives 0.5. A zero packed size gives 0 instead of a division by zero.
    const float px = entry->packedWidth ? fragment->pixelWidth / float(entry->packedWidth) : 0.0f;
    const float py = entry->packedHeight ? fragment->pixelHeight / float(entry->packedHeight) : 0.0f;
    auto drawTile = [&](uint32_t t, float cx, float cy) {
        // The index is checked here because the grid path computes it from columns and rows, which
        // may reach beyond tileCount.
        if (!entry->tiles || t >= entry->tileCount) return;
        const SplitImageTile& tile = entry->tiles[t];
        if (tile.width == 0) return;
        const float left = cx + float(tile.offsetX), top = cy + float(tile.offsetY);
        // Intersects the tile with the requested region in source space. With sx = 50, sw = 100,
        // dw = 200 and a tile at left = 40 of width 30, L is 50 and R is 70. The piece lands at
        // dx, 40 wide, and reads 20 units starting at packedX + 10, both scaled by px.
        const float L = std::max(left, sx), R = std::min(left + float(tile.width), right);
        const float T = std::max(top, sy), B = std::min(top + float(tile.height), bottom);
        if (L >= R || T >= B) return;
        drawImageRegion(fragment->image, dx + kx * (L - sx), dy + ky * (T - sy), (R - L) * kx, (B - T) * ky,
                        (float(tile.packedX) + L - left) * px, (float(tile.packedY) + T - top) * py,
                        (R - L) * px, (B - T) * py, tint, 0);
    };
    // With explicit rectangles, rects[i] gives the cell origin of tiles[i], and every one is
    // tested. The comparisons are strict, so a cell that only touches the region's edge is
    // skipped.
    if (entry->rects) {
        for (uint32_t i = 0; i < entry->tileCount; ++i) {
            const jx::RectT<int32_t>& c = entry->rects[i];
            if (right > float(c.x) && sx < float(c.x + c.width) && bottom > float(c.y) &&
                sy < float(c.y + c.height))
                drawTile(i, float(c.x), float(c.y));
        }
        return;
    }
    if (entry->columns == 0 || entry->rows == 0) return;
    const float cw = float(entry->logicalWidth) / float(entry->columns);
    const float ch = float(entry->logicalHeight) / float(entry->rows);
    // Rejects cells without a positive size before they are used as divisors.
    if (!(cw > 0) || !(ch > 0)) return;
    // The 1/64 inset keeps a region that ends exactly on a cell boundary out of the next cell.
    // With cw = 64, sx = 64 and right = 128, c0 and c1 are both 1, while an uninset right edge
    // would give 2. The clamps hold the range inside the grid, and a region wholly past the last
    // column leaves c0 > c1 and draws nothing.
    const int32_t c0 = std::max(0, truncToInt((sx + 1.0f / 64) / cw));
    const int32_t c1 = std::min(int32_t(entry->columns) - 1, truncToInt((right - 1.0f / 64) / cw));
    const int32_t r0 = std::max(0, truncToInt((sy + 1.0f / 64) / ch));
    const int32_t r1 = std::min(int32_t(entry->rows) - 1, truncToInt((bottom - 1.0f / 64) / ch));
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r) {
            // Tiles are numbered along rows or down columns, depending on the entry. With 4
            // columns and 3 rows, column 1 of row 2 is tile 9 in row-major order and tile 5
            // otherwise.
            const uint32_t t =
                entry->rowMajor ? uint32_t(c + r * entry->columns) : uint32_t(r + c * entry->rows);
            drawTile(t, float(c) * cw, float(r) * ch);
        }
}

void DrawList::drawMesh(const jx::Vec2F* positions, const jx::Vec2F* uvs, uint32_t n, const uint32_t* colors,
                        uint32_t colorCount, const uint16_t* indices, uint32_t indexCount, uint16_t texture) {
    // The casts treat each Vec2F as two consecutive floats, so that type must stay exactly x
    // followed by y.
    if (DrawContext* c = DrawContext::current())
        c->encodeMesh(listHandle, reinterpret_cast<const float*>(positions),
                      reinterpret_cast<const float*>(uvs), n, colors, colorCount, indices, indexCount,
                      texture);
}

void DrawList::fillRectCornerColors(float x, float y, float w, float h, uint32_t tl, uint32_t tr, uint32_t br,
                                    uint32_t bl) {
    DrawContext* c = DrawContext::current();
    if (!c) return;
    const float pos[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    const float hx = c->halfTexelX(), hy = c->halfTexelY();
    // All four corners sample the same point of the atlas page, so the texture contributes one
    // constant value and only the corner colours vary across the quad.
    const float uv[8] = {hx, hy, hx, hy, hx, hy, hx, hy};
    const uint32_t colors[4] = {tl, tr, br, bl};
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    c->encodeMesh(listHandle, pos, uv, 4, colors, 4, kQuad, 6, c->atlasPageTexture());
}

void DrawList::fillRect(float x, float y, float w, float h, uint32_t colour) {
    if (uint8_t* p = append(kOpFillRect, 20)) Fields{p}.f(x).f(y).f(w).f(h).u(colour);
}
void DrawList::strokeRect(float x, float y, float w, float h, uint32_t colour, float lw) {
    if (uint8_t* p = append(kOpStrokeRect, 24)) Fields{p}.f(x).f(y).f(w).f(h).u(colour).f(lw);
}
void DrawList::fillColumnStrip(const float* pairs, uint32_t n, float startX, float stepX, uint32_t second,
                               uint32_t first, uint8_t aa) {
    // The same limits as in polygon: null is allowed only for an empty strip, and the bound keeps
    // 24 + 8 * n from wrapping.
    if ((n && !pairs) || n > 0x0FFFFFFF) return;
    uint8_t* p = append(kOpColumnStrip, 24 + 8 * n);
    if (!p) return;
    writeField(p, 0, n);
    // Skipped for n == 0, where pairs may be null and must not reach memcpy.
    if (n) std::memcpy(p + 4, pairs, 8ull * n);
    // The tail starts right after the pairs. With n = 2 it begins at byte 20 and its five fields
    // end at 40, which is 24 + 8 * 2. The one-byte aa is widened to 32 bits.
    Fields{p, 4 + 8 * n}.f(startX).f(stepX).u(second).u(first).u(aa);
}
void DrawList::fillColumnStripPaint(const float* pairs, uint32_t n, float startX, float stepX,
                                    PaintHandle paint, uint8_t aa) {
    if ((n && !pairs) || n > 0x0FFFFFFF) return;
    // Four bytes shorter than the colour version, because one paint handle replaces the two
    // colours.
    uint8_t* p = append(kOpColumnStripPaint, 20 + 8 * n);
    if (!p) return;
    writeField(p, 0, n);
    if (n) std::memcpy(p + 4, pairs, 8ull * n);
    Fields{p, 4 + 8 * n}.f(startX).f(stepX).u(paint).u(aa);
}
void DrawList::drawBoxShadow(float x, float y, float w, float h, float radius, float blur, uint32_t colour,
                             uint8_t inset, float iw, float ih, float ir, float ox, float oy) {
    DrawContext* c = DrawContext::current();
    if (!c) return;
    const float f[6] = {x, y, w, h, radius, blur};
    const float inner[5] = {iw, ih, ir, ox, oy};
    c->encodeBoxShadow(listHandle, f, colour, inset, inner);
}

void DrawList::drawBoxShadowRect(const jx::RectF& r, float radius, float blur, uint32_t colour,
                                 uint8_t inset) {
    // The inner shape takes the outer size and radius with no offset.
    drawBoxShadow(r.x, r.y, r.width, r.height, radius, blur, colour, inset, r.width, r.height, radius, 0, 0);
}

// Paints are built in a local buffer and passed to encodePaint, because the caller needs the
// returned handle for a later fill or stroke. The buffer size, the fields written and the size
// argument must agree: four floats and two colours make 24 bytes.
PaintHandle DrawList::linearGradient(float sx, float sy, float ex, float ey, uint32_t c0, uint32_t c1) {
    DrawContext* c = DrawContext::current();
    if (!c) return kNoPaint;
    uint8_t p[24];
    Fields{p}.f(sx).f(sy).f(ex).f(ey).u(c0).u(c1);
    return c->encodePaint(listHandle, kOpLinearGradient, p, 24);
}
PaintHandle DrawList::linearGradientStops(float sx, float sy, float ex, float ey, const uint32_t* colors,
                                          const float* offsets, uint32_t count, uint8_t flag) {
    DrawContext* c = DrawContext::current();
    return c ? c->encodeGradientStops(listHandle, sx, sy, ex, ey, colors, offsets, count, flag) : kNoPaint;
}
PaintHandle DrawList::boxGradient(float x, float y, float w, float h, float radius, float feather,
                                  uint32_t inner, uint32_t outer) {
    DrawContext* c = DrawContext::current();
    if (!c) return kNoPaint;
    uint8_t p[32];
    Fields{p}.f(x).f(y).f(w).f(h).f(radius).f(feather).u(inner).u(outer);
    return c->encodePaint(listHandle, kOpBoxGradient, p, 32);
}
PaintHandle DrawList::radialGradient(float cx, float cy, float r0, float r1, uint32_t inner, uint32_t outer) {
    DrawContext* c = DrawContext::current();
    if (!c) return kNoPaint;
    uint8_t p[24];
    Fields{p}.f(cx).f(cy).f(r0).f(r1).u(inner).u(outer);
    return c->encodePaint(listHandle, kOpRadialGradient, p, 24);
}
PaintHandle DrawList::imagePattern(float ox, float oy, float w, float h, float angle, uint16_t texture) {
    DrawContext* c = DrawContext::current();
    if (!c) return kNoPaint;
    // Five floats and a 16-bit texture handle make 22 bytes, with no padding at the end.
    uint8_t p[22];
    Fields{p}.f(ox).f(oy).f(w).f(h).f(angle).h(texture);
    return c->encodePaint(listHandle, kOpImagePattern, p, 22);
}

void DrawList::beginClipShape(uint32_t mode) {
    if (DrawContext* c = DrawContext::current()) c->beginClipShape(listHandle, mode);
}
void DrawList::applyClipShape() {
    append(kOpApplyClipShape, 0);
}
void DrawList::endClipShape() {
    append(kOpEndClipShape, 0);
}
void DrawList::pushClipRoundedRect(float x, float y, float w, float h, float r0, float r1, float r2,
                                   float r3) {
    // The record holds the centre and half extents rather than the corner and size: x = 10 and w =
    // 20 become 20 and 10. The four radii are passed through unchanged.
    appendFloats(*this, append(kOpPushClipRoundedRect, 32),
                 {std::fma(w, 0.5f, x), std::fma(h, 0.5f, y), w * 0.5f, h * 0.5f, r0, r1, r2, r3});
}
void DrawList::popClipRoundedRect() {
    append(kOpPopClipRoundedRect, 0);
}
void DrawList::clipRect(float x, float y, float w, float h) {
    appendFloats(*this, append(kOpClipRect, 16), {x, y, w, h});
}

// Records a save up to the context's depth limit and only counts those beyond it, so that restore
// can still pair them up. Without a context the limit is 255 and the depth is tracked all the
// same.
void DrawList::save() {
    DrawContext* c = DrawContext::current();
    const uint32_t limit = c ? c->maxSaveDepth() : 255;
    // Once one save has gone unrecorded, those nested inside it must be counted too, or restore
    // would undo them in the wrong order. With a limit of 2, three saves record two and count one;
    // the first restore then only lowers the counter, and the next two are recorded.
    if (unrecordedSaves_ || saveDepth >= limit) {
        ++unrecordedSaves_;
        return;
    }
    ++saveDepth;
    append(kOpSave, 0);
}

void DrawList::restore() {
    if (unrecordedSaves_) {
        --unrecordedSaves_;
        return;
    }
    // A restore without a matching save is ignored, so the depth can't drop below zero.
    if (saveDepth == 0) return;
    --saveDepth;
    // Going below the marked depth resets the mark to -1, the value clear also uses. With a mark
    // of 2, restoring from 3 to 2 keeps it and restoring from 2 to 1 drops it.
    if (saveDepth < transformMark) transformMark = -1;
    append(kOpRestore, 0);
}

void DrawList::setMiterLimit(float limit) {
    appendFloats(*this, append(kOpMiterLimit, 4), {limit});
}
void DrawList::multiplyAlpha(float factor) {
    appendFloats(*this, append(kOpMultiplyAlpha, 4), {factor});
}
void DrawList::setImageSampling(uint32_t mode) {
    if (uint8_t* p = append(kOpImageSampling, 4)) writeField(p, 0, mode);
}
// Records five blend factors from a table. Modes count from 1, so mode 5 reads row 4, and a mode
// outside 1 to 6 records nothing. Each row is copied as raw bytes, so it must stay five 32-bit
// values to match the 20-byte payload.
void DrawList::setBlendMode(uint32_t mode) {
    static constexpr uint32_t kFactors[6][5] = {
        {6, 7, 6, 7, 0}, {6, 1, 1, 1, 0}, {4, 7, 8, 7, 1}, {1, 3, 1, 7, 1}, {1, 0, 1, 0, 0}, {5, 0, 6, 0, 0},
    };
    if (mode < 1 || mode > 6) return;
    if (uint8_t* p = append(kOpBlendMode, 20)) std::memcpy(p, kFactors[mode - 1], 20);
}
void DrawList::setPremultipliedBlend() {
    static constexpr uint32_t kFactors[5] = {1, 7, 1, 7, 0};
    if (uint8_t* p = append(kOpBlendMode, 20)) std::memcpy(p, kFactors, 20);
}
void DrawList::scale(float sx, float sy) {
    // scale, rotate, skew and transform call mark() before they record; translate doesn't.
    mark();
    appendFloats(*this, append(kOpScale, 8), {sx, sy});
}
void DrawList::translate(float dx, float dy) {
    appendFloats(*this, append(kOpTranslate, 8), {dx, dy});
}
void DrawList::rotate(float radians) {
    mark();
    appendFloats(*this, append(kOpRotate, 4), {radians});
}
void DrawList::rotateDegrees(float degrees) {
    rotate(degrees * 0.017453294f);
}
void DrawList::skew(float xDegrees, float yDegrees) {
    mark();
    // The record holds tangents, not angles: 45 degrees is stored as about 1, and values grow
    // steeply towards 90.
    appendFloats(*this, append(kOpSkew, 8),
                 {std::tan(xDegrees * 0.017453292f), std::tan(yDegrees * 0.017453292f)});
}
void DrawList::transform(const float m[6], uint32_t mode) {
    if (!m) return;
    mark();
    if (uint8_t* p = append(kOpTransform, 28))
        Fields{p}.f(m[0]).f(m[1]).f(m[2]).f(m[3]).f(m[4]).f(m[5]).u(mode);
}

// Takes a reference on the font the first time this list uses it and keeps it until clear, so the
// font stays alive as long as commands in the list may name it. Later uses add no further
// reference, which matches the single release in clear.
void DrawList::drawGlyphs(float x, float y, Font* font, const GlyphRecord* glyphs, uint32_t count,
                          uint32_t colour) {
    if (font) {
        const bool known =
            (!retainedFonts_.empty() && retainedFonts_.back() == font) ||
            std::find(retainedFonts_.begin(), retainedFonts_.end(), font) != retainedFonts_.end();
        if (!known) {
            retainedFonts_.push_back(font);
            font->addRef();
        }
    }
    if (DrawContext* c = DrawContext::current())
        c->encodeGlyphs(listHandle, x, y, font, glyphs, count, colour);
}

void DrawList::beginEffectLayer(const EffectLayerParams& params) {
    DrawContext* c = DrawContext::current();
    if (!c) return;
    // The layout is 48 bytes of parameters followed by the two flags, each widened to 32 bits, at
    // offsets 48 and 52.
    uint8_t record[56];
    std::memcpy(record, params.parameters, 48);
    writeField<uint32_t>(record, 48, params.flag0);
    writeField<uint32_t>(record, 52, params.flag1);
    c->beginEffectLayer(listHandle, record);
}
void DrawList::endEffectLayer() {
    if (DrawContext* c = DrawContext::current()) c->endEffectLayer(listHandle);
}

void DrawList::drawLayer(uint16_t layerHandle) {
    DrawContext* c = DrawContext::current();
    LayerPool* pool = LayerPool::current();
    // Liveness is checked before the slot is read, so a handle that is no longer live records
    // nothing.
    if (!c || !pool || !pool->isLive(layerHandle)) return;
    c->encodeLayerRef(listHandle, pool->slot(layerHandle).listHandle);
}

// Empties the recorded commands and returns the list's own state to its starting values. Save
// depth, the unrecorded count and the mark must be reset together with the commands, since they
// describe saves and transforms that no longer exist.
void DrawList::clear() {
    if (DrawContext* c = DrawContext::current()) c->clearList(listHandle);
    // Runs after the context has cleared the list, so the font references outlast the glyph
    // commands recorded with them. It runs without a context too, so references are still given
    // back.
    for (Font* f : retainedFonts_) f->release();
    retainedFonts_.clear();
    saveDepth = 0;
    unrecordedSaves_ = 0;
    transformMark = -1;
    if (bitmapCacheUses) BitmapCacheHook::releaseListUses(&bitmapCacheUses);
}

uint32_t DrawList::getBatchVertexLimit() const {
    DrawContext* c = DrawContext::current();
    return c ? c->getBatchVertexLimit() : 0;
}

} // namespace qv
