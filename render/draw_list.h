#pragma once
// DrawList: the painter-facing drawing interface. A small value naming one
// command stream of the calling thread's DrawContext; every operation
// appends one command. It keeps what the stream cannot: the save depth and
// transform mark, the fonts its glyph runs point to and its uses of the
// bitmap cache.
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "render/draw_commands.h"

namespace qv {

class DrawContext;
class Font;

// Where a trimmed tile's content lies in the packed image, and where it sits
// in its logical cell.
struct SplitImageTile {
    uint16_t packedX, packedY;
    uint16_t width, height; // width 0: empty tile
    uint16_t offsetX, offsetY;
};

struct SplitImageEntry {
    uint32_t id; // key of the image fragment this entry describes
    uint16_t logicalWidth, logicalHeight;
    uint16_t packedWidth, packedHeight;
    uint16_t tileCount;
    uint16_t columns, rows;
    uint8_t rowMajor;
    const jx::RectT<int32_t>* rects; // explicit cells, or null for the grid
    const SplitImageTile* tiles;
};

// Sorted by id ascending.
struct SplitImageTable {
    const SplitImageEntry* entries;
    int32_t count;
};

// What a split-image draw needs of an image fragment: its key, its image
// reference and the pixel size it really holds.
struct SplitImageSource {
    uint32_t key;
    ImageRef image;
    float pixelWidth, pixelHeight;
};

class DrawList {
public:
    DrawList() = default;

    uint64_t contentKey = 0;
    uint16_t listHandle = 0xFFFF;
    uint8_t layerFlags = 0;
    uint8_t saveDepth = 0;
    int16_t transformMark = -1;
    uint16_t bitmapCacheUses = 0;

    // Paths.
    void beginPath();
    void moveTo(float x, float y);
    void moveToInt(int32_t x, int32_t y) { moveTo(float(x), float(y)); }
    void moveToVec(jx::Vec2F p) { moveTo(p.x, p.y); }
    void lineTo(float x, float y);
    void lineToInt(int32_t x, int32_t y) { lineTo(float(x), float(y)); }
    void lineToVec(jx::Vec2F p) { lineTo(p.x, p.y); }
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void arcTo(float x1, float y1, float x2, float y2, float radius);
    void arc(float cx, float cy, float r, float a0, float a1, uint32_t direction);
    void rect(float x, float y, float w, float h);
    void rectInt(const jx::RectT<int32_t>& r) {
        rect(float(r.x), float(r.y), float(r.width), float(r.height));
    }
    void rectF(const jx::RectT<float>& r) { rect(r.x, r.y, r.width, r.height); }
    void roundedRect(float x, float y, float w, float h, float radius);
    void roundedRectInt(const jx::RectT<int32_t>& r, float radius) {
        roundedRect(float(r.x), float(r.y), float(r.width), float(r.height), radius);
    }
    void roundedRectF(const jx::RectT<float>& r, float radius) {
        roundedRect(r.x, r.y, r.width, r.height, radius);
    }
    void roundedRectVarying(float x, float y, float w, float h, float r0, float r1, float r2, float r3);
    void circle(float cx, float cy, float r);
    void circleInt(int32_t cx, int32_t cy, float r) { circle(float(cx), float(cy), r); }
    void circleVec(jx::Vec2F c, float r) { circle(c.x, c.y, r); }
    void ellipse(float cx, float cy, float rx, float ry);
    void ellipseVec(jx::Vec2F c, float rx, float ry) { ellipse(c.x, c.y, rx, ry); }
    void ellipseInRect(const jx::RectT<int32_t>& r);
    void polygon(const jx::Vec2F* points, uint32_t n);
    void closePath();

    // Filling and stroking the current path.
    void fillColor(uint32_t colour, uint32_t fillFlags);
    void fillPaint(PaintHandle paint, uint32_t fillFlags);
    void fillPaintTinted(PaintHandle pattern, uint32_t tint, uint32_t fillFlags);
    void strokeColor(uint32_t colour, float width, uint32_t strokeFlags);
    void strokePaint(PaintHandle paint, float width, uint32_t strokeFlags);
    void strokePaintTinted(PaintHandle pattern, uint32_t tint, float width, uint32_t strokeFlags);
    void strokeColorDashed(uint32_t colour, float width, uint32_t strokeFlags, float period, float onFraction,
                           float offset);
    void strokePaintDashed(PaintHandle paint, float width, uint32_t strokeFlags, float period,
                           float onFraction, float offset);

    // Images.
    void drawImage(ImageRef image, float x, float y, float w, float h, uint32_t tint, uint32_t imageFlags);
    void drawImageRegion(ImageRef image, float dx, float dy, float dw, float dh, float sx, float sy, float sw,
                         float sh, uint32_t tint, uint32_t imageFlags);
    void drawImageNineSlice(ImageRef image, float x, float y, float w, float h, uint16_t l, uint16_t t,
                            uint16_t r, uint16_t b, uint32_t tint, uint32_t imageFlags);
    void drawImageNineSliceFrame(ImageRef image, float x, float y, float w, float h, uint16_t l, uint16_t t,
                                 uint16_t r, uint16_t b, uint32_t tint, uint32_t imageFlags);
    void drawImageNineSliceBorder(ImageRef image, float x, float y, float w, float h, const uint16_t slice[4],
                                  const uint16_t border[4], uint32_t tint, uint8_t frameOnly,
                                  uint32_t imageFlags);
    uint16_t drawImageRect(const float dst[4], const float src[4], uint16_t texture);
    uint16_t drawImageRectTinted(const float dst[4], const float src[4], uint16_t texture, uint32_t tint);
    uint16_t drawImageRectInt(const jx::RectT<int32_t>& dst, const jx::RectT<int32_t>& src, uint16_t texture);
    // Draws a source rectangle given in the logical coordinates of an image
    // whose tiles were trimmed and packed: one region draw per overlapped
    // tile; a fragment missing from the table is drawn as a plain region.
    void drawSplitImageRegion(const SplitImageTable& table, const SplitImageSource* fragment, float dx,
                              float dy, float dw, float dh, float sx, float sy, float sw, float sh,
                              uint32_t tint);

    // Ready geometry.
    void drawMesh(const jx::Vec2F* positions, const jx::Vec2F* uvs, uint32_t vertexCount,
                  const uint32_t* colors, uint32_t colorCount, const uint16_t* indices, uint32_t indexCount,
                  uint16_t texture);
    void fillRectCornerColors(float x, float y, float w, float h, uint32_t tl, uint32_t tr, uint32_t br,
                              uint32_t bl);
    void fillRectCornerColorsInt(const jx::RectT<int32_t>& r, uint32_t tl, uint32_t tr, uint32_t br,
                                 uint32_t bl) {
        fillRectCornerColors(float(r.x), float(r.y), float(r.width), float(r.height), tl, tr, br, bl);
    }
    void fillRect(float x, float y, float w, float h, uint32_t colour);
    void fillRectInt(const jx::RectT<int32_t>& r, uint32_t colour) {
        fillRect(float(r.x), float(r.y), float(r.width), float(r.height), colour);
    }
    void strokeRect(float x, float y, float w, float h, uint32_t colour, float lineWidth);
    void strokeRectInt(const jx::RectT<int32_t>& r, uint32_t colour, float lineWidth) {
        strokeRect(float(r.x), float(r.y), float(r.width), float(r.height), colour, lineWidth);
    }
    void fillColumnStrip(const float* pairs, uint32_t n, float startX, float stepX, uint32_t colourSecond,
                         uint32_t colourFirst, uint8_t antiAlias);
    void fillColumnStripPaint(const float* pairs, uint32_t n, float startX, float stepX, PaintHandle paint,
                              uint8_t antiAlias);
    void drawBoxShadow(float x, float y, float w, float h, float radius, float blur, uint32_t colour,
                       uint8_t inset, float innerW, float innerH, float innerRadius, float offX, float offY);
    // The rectangle form: the shaded shape is the rectangle itself.
    void drawBoxShadowRect(const jx::RectF& r, float radius, float blur, uint32_t colour, uint8_t inset);

    // Paints.
    PaintHandle linearGradient(float sx, float sy, float ex, float ey, uint32_t c0, uint32_t c1);
    PaintHandle linearGradientStops(float sx, float sy, float ex, float ey, const uint32_t* colors,
                                    const float* offsets, uint32_t count, uint8_t flag);
    PaintHandle boxGradient(float x, float y, float w, float h, float radius, float feather, uint32_t inner,
                            uint32_t outer);
    PaintHandle radialGradient(float cx, float cy, float r0, float r1, uint32_t inner, uint32_t outer);
    PaintHandle imagePattern(float ox, float oy, float w, float h, float angle, uint16_t texture);

    // Clipping.
    void beginClipShape(uint32_t mode);
    void applyClipShape();
    void endClipShape();
    void pushClipRoundedRect(float x, float y, float w, float h, float r0, float r1, float r2, float r3);
    void popClipRoundedRect();
    void clipRect(float x, float y, float w, float h);
    void clipRectInt(const jx::RectT<int32_t>& r) {
        clipRect(float(r.x), float(r.y), float(r.width), float(r.height));
    }

    // State and transform. Saves deeper than the context's state stack can
    // hold are counted but not recorded, and their restores likewise; a
    // restore without a save records nothing.
    void save();
    void restore();
    void setMiterLimit(float limit);
    void multiplyAlpha(float factor);
    void setImageSampling(uint32_t mode);
    void setBlendMode(uint32_t mode);
    // Source over for premultiplied colour (one, one minus source alpha):
    // what a render target's pixels hold, drawn as an image without being
    // multiplied by their alpha again. The state's alpha then scales all
    // four channels of the vertex colours.
    void setPremultipliedBlend();
    void scale(float sx, float sy);
    void translate(float dx, float dy);
    void translateInt(int32_t dx, int32_t dy) { translate(float(dx), float(dy)); }
    void translateVec(jx::Vec2F d) { translate(d.x, d.y); }
    void rotate(float radians);
    void rotateDegrees(float degrees);
    void skew(float xDegrees, float yDegrees);
    void transform(const float m[6], uint32_t mode);

    // Text, layers and the list itself.
    void drawGlyphs(float x, float y, Font* font, const GlyphRecord* glyphs, uint32_t count, uint32_t colour);
    void beginEffectLayer(const EffectLayerParams& params);
    void endEffectLayer();
    void drawLayer(uint16_t layerHandle);
    void clear();
    uint32_t getBatchVertexLimit() const;

    uint32_t unrecordedSaves() const { return unrecordedSaves_; }
    const std::vector<Font*>& retainedFonts() const { return retainedFonts_; }

private:
    uint8_t* append(uint32_t opcode, uint32_t size);
    void mark() {
        if (transformMark < 0) transformMark = saveDepth;
    }
    void imageCommand(ImageRef image, uint32_t regionOp, uint32_t textureOp, uint32_t size,
                      const float* fields, uint32_t fieldCount, const uint16_t* tail, uint32_t tailCount,
                      uint32_t tint, uint32_t imageFlags);

    std::vector<Font*> retainedFonts_;
    uint32_t unrecordedSaves_ = 0;
};

} // namespace qv
