/*
 * Draws a texture scaled and centred in a widget's content rectangle, by two routes that meet in
 * drawTexture. The dot matrix makes its own texture: setDots stores the dots and marks them dirty,
 * and the next onPaint turns them into pixels through upload before placeDotGrid finds the target
 * rectangle. The framebuffer view is handed a finished texture by setTexture and just places it
 * with placePicture. In both, an invalid texture or a rectangle that cannot be placed ends the
 * paint after the base widget's part.
 */
#include "audio_ui/dot_matrix.h"

#include <algorithm>
#include <cmath>

#include "render/draw_list.h"
#include "render/renderer_access.h"
#include "ui/style/computed_style.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {
constexpr uint32_t kPixelFormat = 5, kSampleNearest = 5, kSampleLinear = 6;
constexpr int32_t kMaxTextureSide = 0xFFFF;

// The source rectangle covers the whole texture, so dest alone decides the scale. Save and restore
// keep the sampling mode from reaching later drawing.
void drawTexture(DrawList& painter, uint16_t texture, const jx::RectF& dest, float width, float height,
                 bool nearest) {
    const float d[4] = {dest.x, dest.y, dest.width, dest.height};
    const float s[4] = {0, 0, width, height};
    painter.save();
    painter.setImageSampling(nearest ? kSampleNearest : kSampleLinear);
    painter.drawImageRect(d, s, texture);
    painter.restore();
}
} // namespace

// The smaller ratio is the one that fits both ways. Content of 130 x 70 with 32 x 16 dots gives
// min(4.06, 4.38); integer scale cuts that to 4, so the grid is 128 x 64 at offset (1, 3).
bool placeDotGrid(const jx::Rect& c, int32_t columns, int32_t rows, bool integerScale, jx::RectF& out) {
    if (columns <= 0 || rows <= 0 || c.width <= 0 || c.height <= 0) return false;
    float k = std::min(float(c.width) / float(columns), float(c.height) / float(rows));
    // Below 1, truncation would give a scale of 0, so a grid larger than its content keeps the
    // fractional one.
    if (integerScale && k >= 1) k = std::trunc(k);
    const float w = float(columns) * k, h = float(rows) * k;
    out = {std::trunc(float(c.x) + (float(c.width) - w) / 2),
           std::trunc(float(c.y) + (float(c.height) - h) / 2), w, h};
    return true;
}

// ---- dot matrix ----

QVDotMatrix::QVDotMatrix() {
    flags |= kIgnoreDirectInput;
}

QVDotMatrix::~QVDotMatrix() {
    releaseTexture(texture_);
}

QVID QVDotMatrix::getCssTypeId(QVID& out) {
    out = QVID("QVDotMatrix");
    return out;
}

jx::ImmutableString& QVDotMatrix::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVDotMatrix");
    return out;
}

void QVDotMatrix::setDots(int32_t columns, int32_t rows, std::vector<uint8_t> dots) {
    // Negative counts become 0, which onPaint treats as nothing to draw.
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    dots_ = std::move(dots);
    dirty_ = 1;
    invalidate();
}

void QVDotMatrix::setFilterNearest(bool on) {
    filterNearest_ = on;
    invalidate();
}

void QVDotMatrix::setIntegerScale(bool on) {
    integerScale_ = on;
    invalidate();
}

// Reads columns x rows entries of dots_, so the caller must have checked its length, as onPaint
// does.
bool QVDotMatrix::upload() {
    const size_t count = size_t(columns_) * size_t(rows_);
    staging_.resize(count);
    for (size_t i = 0; i < count; ++i) staging_[i] = dots_[i] ? onColour_ : offColour_;
    const TextureSize size = textureSize(texture_);
    if (textureIsValid(texture_) && size.width == columns_ && size.height == rows_)
        return updateTextureRegion(texture_, 0, 0, columns_, rows_, staging_.data());
    // A grid of another size needs a texture of its own size.
    releaseTexture(texture_);
    texture_ = createTexture(uint16_t(columns_), uint16_t(rows_), staging_.data(), kPixelFormat, 0);
    return textureIsValid(texture_);
}

void QVDotMatrix::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    // createTexture takes 16-bit sides; 65536 would wrap to 0.
    if (columns_ <= 0 || rows_ <= 0 || columns_ > kMaxTextureSide || rows_ > kMaxTextureSide) return;
    if (dots_.size() < size_t(columns_) * size_t(rows_)) return;
    const css::ComputedStyle* style = getComputedStyle();
    const uint32_t on = props.textColor, off = style ? style->backgroundColor : 0;
    // The two colours are baked into the uploaded pixels, so a colour change needs a new upload
    // even when the dots are the same.
    if (on != onColour_ || off != offColour_) {
        onColour_ = on, offColour_ = off;
        dirty_ = 1;
    }
    // Without a texture (no renderer yet) the next paint tries again.
    if (dirty_) dirty_ = !upload() && !textureIsValid(texture_);
    jx::RectF dest;
    if (!textureIsValid(texture_) || !placeDotGrid(getContentRect(), columns_, rows_, integerScale_, dest))
        return;
    drawTexture(painter, texture_, dest, float(columns_), float(rows_), filterNearest_);
}

// ---- framebuffer view ----

QVFramebufferView::QVFramebufferView() = default;

QVFramebufferView::~QVFramebufferView() {
    releaseTexture(texture_);
}

QVID QVFramebufferView::getCssTypeId(QVID& out) {
    out = QVID("QVFramebufferView");
    return out;
}

jx::ImmutableString& QVFramebufferView::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVFramebufferView");
    return out;
}

void QVFramebufferView::setTexture(uint16_t texture, int32_t width, int32_t height) {
    // Passing the texture already held, perhaps with a new size, must not release it.
    if (texture != texture_) releaseTexture(texture_);
    texture_ = texture;
    width_ = width, height_ = height;
    invalidate();
}

void QVFramebufferView::setAspectRatio(float aspect) {
    aspect_ = aspect;
    invalidate();
}

void QVFramebufferView::setFilterNearest(bool on) {
    filterNearest_ = on;
    invalidate();
}

void QVFramebufferView::setIntegerScale(bool on) {
    integerScale_ = on;
    invalidate();
}

// A 160 x 144 texture in 640 x 400 content, with aspect 0, gets height min(400, 576) = 400;
// integer scale lowers it to 2 x 144 = 288, so the picture is 320 x 288 at offset (160, 56).
bool QVFramebufferView::placePicture(const jx::Rect& c, int32_t width, int32_t height, float aspect,
                                     bool integerScale, jx::RectF& out) {
    if (width <= 0 || height <= 0 || c.width < 1 || c.height < 1) return false;
    const float a = aspect > 0 ? aspect : float(width) / float(height);
    const float W = float(c.width), H = float(c.height);
    float h = std::min(H, W / a);
    // Whole steps apply to the height; the width follows from the aspect ratio and need not be a
    // multiple of the texture's width.
    if (integerScale && h >= float(height)) h = float(height) * std::trunc(h / float(height));
    out = {std::floor(float(c.x) + (W - a * h) / 2 + 0.5f), std::floor(float(c.y) + (H - h) / 2 + 0.5f),
           a * h, h};
    return out.width > 0 && out.height > 0;
}

void QVFramebufferView::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    jx::RectF dest;
    if (!textureIsValid(texture_) ||
        !placePicture(getContentRect(), width_, height_, aspect_, integerScale_, dest))
        return;
    drawTexture(painter, texture_, dest, float(width_), float(height_), filterNearest_);
}

} // namespace qv
