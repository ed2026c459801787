// Background images, layers and border images of the box painter.
#include "ui/css/css_image_paint.h"

#include <algorithm>
#include <cmath>

#include "base/logger.h"
#include "base/process_services.h"
#include "render/bitmap_fragments.h"
#include "render/draw_list.h"
#include "ui/css/css_blend.h"
#include "ui/css/css_box_geometry.h"

namespace qv::css {

namespace {

enum : uint32_t {
    kStretch = 22,
    kRepeatBoth = 23,
    kRepeatX = 24,
    kRepeatY = 25,
    kNoRepeat = 26,
    kCover = 46,
    kContain = 47,
    kRound = 48,
    kSpace = 49
};
constexpr uint32_t kFillSimple = 4;

bool gAtlasTileWarning = false, gBorderTileWarning = false;

int32_t roundHalfAway(float v) {
    return int32_t(v >= 0 ? v + 0.5f : v - 0.5f);
}

bool isTexture(ImageRef id) {
    return imageIdRegion(id) == 0xFFFF;
}

// Position of a tile of size (tw, th) inside the origin box.
void tileOffset(const ComputedStyle& s, const jx::RectF& origin, float tw, float th, float scale, float& ox,
                float& oy) {
    ox = s.backgroundPositionXIsPercent ? (origin.width - tw) * 0.01f * s.backgroundPositionX
                                        : s.backgroundPositionX * scale;
    oy = s.backgroundPositionYIsPercent ? (origin.height - th) * 0.01f * s.backgroundPositionY
                                        : s.backgroundPositionY * scale;
}

// One axis of drawAtlasTiles: the first tile, the visible range and the
// tile count; false when nothing is visible.
bool tileRange(float offset, float tile, float originLength, bool repeat, float clipStart, float clipEnd,
               float& first, float& end, uint32_t& count) {
    float start = offset, rangeEnd = offset + tile;
    if (repeat) {
        start = std::fmod(offset, tile);
        if (start > 0) start -= tile;
        rangeEnd = originLength;
    }
    const float visibleStart = std::max(start, clipStart);
    first = start + std::floor((visibleStart - start) / tile) * tile;
    end = std::min(rangeEnd, clipEnd);
    if (!(visibleStart < end)) return false;
    count = uint32_t(std::max(1.0f, std::ceil((end - first) / tile)));
    first = std::max(first, start);
    return true;
}

// The corner radii of a rounded image region: the clip box's where the
// region's corner is the clip's, else the origin box's, else square.
void regionRadii(const jx::RectF& r, const jx::RectF& clip, const float clipRadii[4], const jx::RectF& origin,
                 const float originRadii[4], float out[4]) {
    auto near = [](float a, float b) { return std::fabs(a - b) <= 0.5f; };
    auto corner = [&](const jx::RectF& box, int i) {
        const bool right = i == 1 || i == 2, bottom = i >= 2;
        return near(right ? r.x + r.width : r.x, right ? box.x + box.width : box.x) &&
               near(bottom ? r.y + r.height : r.y, bottom ? box.y + box.height : box.y);
    };
    for (int i = 0; i < 4; ++i)
        out[i] = corner(clip, i) ? clipRadii[i] : corner(origin, i) ? originRadii[i] : 0;
}

} // namespace

uint32_t backgroundTint(const ComputedStyle& s) {
    const uint32_t tint = s.iconColorSet && colorVisible(s.iconColor) ? s.iconColor : 0xFFFFFFFFu;
    return filteredColor(s, tint);
}

void resolveBackgroundSize(uint32_t mode, float sizeX, float sizeY, bool xIsPercent, bool yIsPercent,
                           float iw, float ih, float bw, float bh, float scale, float& width, float& height) {
    width = iw, height = ih;
    if (!(iw > 0) || !(ih > 0)) return;
    if (mode == kCover || mode == kContain) {
        const float fx = bw / iw, fy = bh / ih;
        const float f = mode == kCover ? std::max(fx, fy) : std::min(fx, fy);
        width = iw * f, height = ih * f;
        return;
    }
    if (!(sizeX >= 0) && !(sizeY >= 0)) return;
    const float w = xIsPercent ? sizeX * 0.01f * bw : sizeX * scale;
    const float h = yIsPercent ? sizeY * 0.01f * bh : sizeY * scale;
    if (sizeX >= 0 && sizeY >= 0)
        width = w, height = h;
    else if (sizeX >= 0)
        width = w, height = w * ih / iw;
    else
        width = h * iw / ih, height = h;
}

void drawImageClipped(DrawList& list, ImageRef id, float x, float y, float w, float h, float iw, float ih,
                      bool allowWhole, const jx::RectF& clip, uint32_t tint) {
    if (!(w > 0) || !(h > 0)) return;
    const jx::RectF whole{x, y, w, h};
    const jx::RectF v = whole.intersect(clip);
    if (v.isEmpty()) return;
    if (allowWhole && v.x == x && v.y == y && v.width == w && v.height == h) {
        list.drawImage(id, x, y, w, h, tint, 0);
        return;
    }
    list.drawImageRegion(id, v.x, v.y, v.width, v.height, (v.x - x) * iw / w, (v.y - y) * ih / h,
                         v.width * iw / w, v.height * ih / h, tint, 0);
}

void drawAtlasTiles(DrawList& list, ImageRef id, const jx::RectF& origin, const jx::RectF& clip, float tw,
                    float th, float iw, float ih, float offsetX, float offsetY, bool repeatX, bool repeatY,
                    uint32_t tint) {
    if (!(tw > 0) || !(th > 0) || origin.isEmpty()) return;
    float firstX = 0, endX = 0, firstY = 0, endY = 0;
    uint32_t columns = 0, rows = 0;
    if (!tileRange(offsetX, tw, origin.width, repeatX, clip.x - origin.x, clip.x + clip.width - origin.x,
                   firstX, endX, columns) ||
        !tileRange(offsetY, th, origin.height, repeatY, clip.y - origin.y, clip.y + clip.height - origin.y,
                   firstY, endY, rows))
        return;
    const float visibleX = std::max(firstX, clip.x - origin.x),
                visibleY = std::max(firstY, clip.y - origin.y);
    if (uint64_t(rows) * columns > kMaxAtlasTiles) {
        columns = std::min(columns, kMaxAtlasTiles);
        rows = std::min(rows, std::max(1u, kMaxAtlasTiles / columns));
        if (!gAtlasTileWarning) {
            gAtlasTileWarning = true;
            threadLogger().warning(
                "CSS: a repeating background-image is atlas-packed and needs more tiles than the per-frame "
                "budget, so it is painted only in part. It could not be promoted to a standalone texture - "
                "check that its url() resolves.");
        }
    }
    const float sx = iw / tw, sy = ih / th;
    for (uint32_t row = 0; row < rows; ++row) {
        const float ty = firstY + float(row) * th;
        const float y0 = std::max(ty, visibleY), y1 = std::min(ty + th, endY);
        if (!(y1 > y0)) continue;
        for (uint32_t col = 0; col < columns; ++col) {
            const float tx = firstX + float(col) * tw;
            const float x0 = std::max(tx, visibleX), x1 = std::min(tx + tw, endX);
            if (!(x1 > x0)) continue;
            list.drawImageRegion(id, origin.x + x0, origin.y + y0, x1 - x0, y1 - y0, (x0 - tx) * sx,
                                 (y0 - ty) * sy, (x1 - x0) * sx, (y1 - y0) * sy, tint, 0);
        }
    }
}

void paintBackgroundFragment(DrawList& list, const ComputedStyle& s, const BitmapFragment& fragment,
                             const jx::RectF& origin, const float originRadii[4], const jx::RectF& clip,
                             const float clipRadii[4], bool main, uint32_t tint, float scale) {
    const float iw = float(imageWidth(fragment.size)), ih = float(imageHeight(fragment.size));
    const ImageRef id = fragment.imageId;
    float tw = 0, th = 0;
    resolveBackgroundSize(s.backgroundSizeMode, s.backgroundSizeX, s.backgroundSizeY,
                          s.backgroundSizeXIsPercent, s.backgroundSizeYIsPercent, iw, ih, origin.width,
                          origin.height, scale, tw, th);
    const uint32_t mode = s.backgroundRepeat == 0 ? kStretch : s.backgroundRepeat;
    const bool stretch = mode == kStretch;
    float ox = 0, oy = 0;
    if (!stretch) tileOffset(s, origin, tw, th, scale, ox, oy);
    const bool rx = mode == kRepeatBoth || mode == kRepeatX, ry = mode == kRepeatBoth || mode == kRepeatY;
    const jx::RectF tiled{rx ? origin.x : origin.x + ox, ry ? origin.y : origin.y + oy,
                          rx ? origin.width : tw, ry ? origin.height : th};
    if (main && hasCornerRadius(s) && isTexture(id) && tw > 0 && th > 0) {
        const jx::RectF region = (stretch ? origin : tiled).intersect(clip);
        if (region.isEmpty()) return;
        const PaintHandle paint =
            stretch
                ? list.imagePattern(origin.x, origin.y, origin.width, origin.height, 0, imageIdTexture(id))
                : list.imagePattern(origin.x + ox, origin.y + oy, tw, th, 0, imageIdTexture(id));
        float radii[4];
        regionRadii(region, clip, clipRadii, origin, originRadii, radii);
        list.beginPath();
        list.roundedRectVarying(region.x, region.y, region.width, region.height, radii[0], radii[1], radii[2],
                                radii[3]);
        list.fillPaintTinted(paint, tint, kFillSimple);
        return;
    }
    if (stretch) {
        drawImageClipped(list, id, origin.x, origin.y, origin.width, origin.height, iw, ih, true, clip, tint);
        return;
    }
    if (mode == kNoRepeat) {
        drawImageClipped(list, id, origin.x + ox, origin.y + oy, tw, th, iw, ih, false, clip, tint);
        return;
    }
    if (!(tw > 0) || !(th > 0)) return;
    if (isTexture(id)) {
        const PaintHandle paint =
            list.imagePattern(origin.x + ox, origin.y + oy, tw, th, 0, imageIdTexture(id));
        const jx::RectF area = tiled.intersect(clip);
        if (area.isEmpty()) return;
        list.beginPath();
        list.rect(area.x, area.y, area.width, area.height);
        list.fillPaintTinted(paint, tint, kFillSimple);
        return;
    }
    drawAtlasTiles(list, id, origin, clip, tw, th, iw, ih, ox, oy, rx, ry, tint);
}

void warnBorderImageTileBudget() {
    if (gBorderTileWarning) return;
    gBorderTileWarning = true;
    threadLogger().warning("CSS: a tiled border-image needs more tiles per edge than the budget allows; the "
                           "tile was grown to fit. Use a larger border-image-width or a larger slice.");
}

void rearmTilingWarningsForTesting() {
    gAtlasTileWarning = gBorderTileWarning = false;
}

void tileBorderImageEdge(DrawList& list, const BorderImageFrame& f, int edge, uint32_t mode, float a, float b,
                         float c, float d, float e) {
    if (!(b > 0) || !(c > 0.5f) || !(e > 0)) return;
    if (b > kMaxBorderImageEdgeTiles * c) {
        warnBorderImageTileBudget();
        c = b / kMaxBorderImageEdgeTiles;
    }
    auto tile = [&](float p, float length, float s, float sl) {
        switch (edge) {
        case 0:
            list.drawImageRegion(f.id, p, f.y, length, float(f.widths[0]), s, 0, sl, float(f.slice[0]),
                                 0xFFFFFFFFu, 0);
            break;
        case 1:
            list.drawImageRegion(f.id, p, f.y + f.height - float(f.widths[2]), length, float(f.widths[2]), s,
                                 f.ih - float(f.slice[2]), sl, float(f.slice[2]), 0xFFFFFFFFu, 0);
            break;
        case 2:
            list.drawImageRegion(f.id, f.x, p, float(f.widths[3]), length, 0, s, float(f.slice[3]), sl,
                                 0xFFFFFFFFu, 0);
            break;
        default:
            list.drawImageRegion(f.id, f.x + f.width - float(f.widths[1]), p, float(f.widths[1]), length,
                                 f.iw - float(f.slice[1]), s, float(f.slice[1]), sl, 0xFFFFFFFFu, 0);
        }
    };
    if (mode == kRound) {
        const int n = int(b / c + 0.5f);
        const float length = n > 0 ? b / float(n) : b;
        for (int i = 0; i < std::max(n, 1); ++i) tile(a + float(i) * length, length, d, e);
        return;
    }
    if (mode == kSpace) {
        const int n = int(b / c);
        const float step = c + (n < 2 ? 0 : (b - c * float(n)) / float(n - 1));
        for (int i = 0; i < n; ++i) tile(a + float(i) * step, c, d, e);
        return;
    }
    const float end = a + b;
    for (float t = a - (c * std::ceil(b / c) - b) / 2; t < end - 0.01f; t += c) {
        const float p0 = std::max(t, a), p1 = std::min(t + c, end);
        if (p1 - p0 > 0.01f) tile(p0, p1 - p0, d + (p0 - t) / c * e, (p1 - p0) / c * e);
    }
}

namespace {

void borderImageWidths(const ComputedStyle& s, const BorderImageValue& v, const jx::RectF& box, float scale,
                       int32_t out[4]) {
    const float border[4] = {s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth};
    float w[4];
    for (int i = 0; i < 4; ++i) {
        if (!v.hasWidths) {
            w[i] = border[i] * scale;
        } else {
            const uint32_t unit = (v.widthUnits >> (2 * i)) & 3;
            const float along = (i == 0 || i == 2) ? box.height : box.width;
            w[i] = unit == 1   ? v.widths[i] * border[i] * scale
                   : unit == 2 ? v.widths[i] * 0.01f * along
                               : v.widths[i] * scale;
        }
        w[i] = std::max(w[i], 0.0f);
    }
    float f = 1;
    if (w[0] + w[2] > box.height && w[0] + w[2] > 0) f = std::min(f, box.height / (w[0] + w[2]));
    if (w[1] + w[3] > box.width && w[1] + w[3] > 0) f = std::min(f, box.width / (w[1] + w[3]));
    for (float& x : w) x *= f;
    const int32_t h = roundHalfAway(box.height), wd = roundHalfAway(box.width);
    out[0] = std::max(0, std::min(h, roundHalfAway(w[0])));
    out[2] = std::max(0, std::min(h - out[0], roundHalfAway(w[2])));
    out[1] = std::max(0, std::min(wd, roundHalfAway(w[1])));
    out[3] = std::max(0, std::min(wd - out[1], roundHalfAway(w[3])));
}

void borderImageSlices(const BorderImageValue& v, float iw, float ih, int32_t out[4]) {
    auto slice = [&](int i, float size) {
        return roundHalfAway((v.slicePercentBits >> i) & 1 ? v.slice[i] * 0.01f * size : v.slice[i]);
    };
    const int32_t w = int32_t(iw), h = int32_t(ih);
    out[0] = std::clamp(slice(0, ih), 0, h);
    out[1] = std::clamp(slice(1, iw), 0, w);
    out[2] = std::clamp(slice(2, ih), 0, h - out[0]);
    out[3] = std::clamp(slice(3, iw), 0, w - out[1]);
}

void drawCornerRegion(DrawList& list, ImageRef id, float dx, float dy, float dw, float dh, float sx, float sy,
                      float sw, float sh) {
    if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
        list.drawImageRegion(id, dx, dy, dw, dh, sx, sy, sw, sh, 0xFFFFFFFFu, 0);
}

} // namespace

bool paintBorderImage(DrawList& list, const jx::RectF& border, const ComputedStyle& s,
                      ImageFragmentTable& images, float scale) {
    const BorderImageValue* v = s.borderImage;
    if (!v) return false;
    BitmapFragment* fragment = images.find(v->imageKey);
    if (!fragment) return false;
    BorderImageFrame f;
    f.id = fragment->imageId;
    f.iw = float(imageWidth(fragment->size)), f.ih = float(imageHeight(fragment->size));
    f.x = border.x - v->outsets[3] * scale, f.y = border.y - v->outsets[0] * scale;
    f.width = border.width + (v->outsets[1] + v->outsets[3]) * scale;
    f.height = border.height + (v->outsets[0] + v->outsets[2]) * scale;
    const jx::RectF box{f.x, f.y, f.width, f.height};
    borderImageSlices(*v, f.iw, f.ih, f.slice);
    borderImageWidths(s, *v, box, scale, f.widths);
    const int32_t *sl = f.slice, *w = f.widths;
    if (v->repeatMode == kStretch) {
        const bool same = w[0] == sl[0] && w[1] == sl[1] && w[2] == sl[2] && w[3] == sl[3];
        if (v->hasWidths || !same) {
            const uint16_t slice[4] = {uint16_t(sl[3]), uint16_t(sl[0]), uint16_t(sl[1]), uint16_t(sl[2])};
            const uint16_t dest[4] = {uint16_t(w[3]), uint16_t(w[0]), uint16_t(w[1]), uint16_t(w[2])};
            list.drawImageNineSliceBorder(f.id, f.x, f.y, f.width, f.height, slice, dest, 0xFFFFFFFFu,
                                          v->fill ? 0 : 1, 0);
        } else if (v->fill) {
            list.drawImageNineSlice(f.id, f.x, f.y, f.width, f.height, uint16_t(sl[3]), uint16_t(sl[0]),
                                    uint16_t(sl[1]), uint16_t(sl[2]), 0xFFFFFFFFu, 0);
        } else {
            list.drawImageNineSliceFrame(f.id, f.x, f.y, f.width, f.height, uint16_t(sl[3]), uint16_t(sl[0]),
                                         uint16_t(sl[1]), uint16_t(sl[2]), 0xFFFFFFFFu, 0);
        }
        return true;
    }
    const float dw = std::max(0.0f, f.width - float(w[3] + w[1])),
                dh = std::max(0.0f, f.height - float(w[0] + w[2]));
    const float sw = std::max(0.0f, f.iw - float(sl[3] + sl[1])),
                sh = std::max(0.0f, f.ih - float(sl[0] + sl[2]));
    const float right = f.x + f.width, bottom = f.y + f.height;
    drawCornerRegion(list, f.id, f.x, f.y, float(w[3]), float(w[0]), 0, 0, float(sl[3]), float(sl[0]));
    drawCornerRegion(list, f.id, right - float(w[1]), f.y, float(w[1]), float(w[0]), f.iw - float(sl[1]), 0,
                     float(sl[1]), float(sl[0]));
    drawCornerRegion(list, f.id, right - float(w[1]), bottom - float(w[2]), float(w[1]), float(w[2]),
                     f.iw - float(sl[1]), f.ih - float(sl[2]), float(sl[1]), float(sl[2]));
    drawCornerRegion(list, f.id, f.x, bottom - float(w[2]), float(w[3]), float(w[2]), 0, f.ih - float(sl[2]),
                     float(sl[3]), float(sl[2]));
    const uint32_t mode = v->repeatMode;
    if (dw > 0 && sw > 0 && w[0] >= 1)
        tileBorderImageEdge(list, f, 0, mode, f.x + float(w[3]), dw,
                            float(w[0]) / float(std::max(sl[0], 1)) * sw, float(sl[3]), sw);
    if (dw > 0 && sw > 0 && w[2] > 0)
        tileBorderImageEdge(list, f, 1, mode, f.x + float(w[3]), dw,
                            float(w[2]) / float(std::max(sl[2], 1)) * sw, float(sl[3]), sw);
    if (dh > 0 && sh > 0 && w[3] > 0)
        tileBorderImageEdge(list, f, 2, mode, f.y + float(w[0]), dh,
                            float(w[3]) / float(std::max(sl[3], 1)) * sh, float(sl[0]), sh);
    if (dh > 0 && sh > 0 && w[1] > 0)
        tileBorderImageEdge(list, f, 3, mode, f.y + float(w[0]), dh,
                            float(w[1]) / float(std::max(sl[1], 1)) * sh, float(sl[0]), sh);
    if (v->fill && dw > 0 && dh > 0 && sw > 0 && sh > 0)
        list.drawImageRegion(f.id, f.x + float(w[3]), f.y + float(w[0]), dw, dh, float(sl[3]), float(sl[0]),
                             sw, sh, 0xFFFFFFFFu, 0);
    return true;
}

} // namespace qv::css
