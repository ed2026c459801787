/*
 * Turns a parsed SVG into straight-alpha RGBA8 pixels, one shape at a time in list order, fill
 * before stroke. Each fill or stroke is flattened into points and then edges, its paint becomes a
 * colour table, and a scanline pass with five subsample lines per pixel row accumulates coverage
 * and blends into the bitmap. The bitmap holds premultiplied colour while shapes are drawn, and
 * one last pass un-premultiplies it and gives transparent border pixels a neighbour's colour. The
 * SvgRasterizer carries the growing buffers from shape to shape and call to call, so its counters
 * are reset before each fill or stroke, and its coverage row and run marks must be all zero
 * between rows.
 */
#include "ui/image/svg/svg_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/image_buffer.h"
#include "ui/image/svg/svg_raster_state.h"

namespace qv {

namespace svg {

namespace {

// Capacity starts at `first` and doubles: 65 items with first = 64 give 128. When realloc fails,
// items and capacity keep their old values, so the old block is still owned and is freed later. T
// is moved bytewise, so it has to stay trivially copyable.
template <typename T> bool grow(T*& items, int32_t& capacity, int32_t needed, int32_t first) {
    if (needed <= capacity) return true;
    int32_t cap = capacity ? capacity : first;
    while (cap < needed) cap *= 2;
    auto* grown = static_cast<T*>(std::realloc(items, size_t(cap) * sizeof(T)));
    if (!grown) return false;
    items = grown;
    capacity = cap;
    return true;
}

// Stores an edge with y0 < y1; the direction it had before the swap survives only in dir, which
// the non-zero rule sums. y is in fifths of a pixel here. Edges left or right of the bitmap are
// kept, since one to the left still changes the winding of the pixels after it.
void pushEdge(SvgRasterizer& r, double x0, double y0, double x1, double y1, int32_t dir) {
    if (y0 == y1 || !spendWork(r)) return;
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    const double rows = double(r.height) * 5;
    if (y1 <= 0 || y0 >= rows) return; // wholly above or below: no subsample line meets it
    // Each subsample line an edge crosses inside the bitmap costs a step
    // of the scan; many tall edges (a stroke of huge width cut into tiny
    // dashes) would keep the scan busy for minutes.
    r.scanWork += std::clamp(y1, 0.0, rows) - std::clamp(y0, 0.0, rows);
    // A 400 x 400 bitmap gives 20 x 160000 = 3200000, so the floor of 4194304 applies; 1000 x 1000
    // gives 20000000. An edge running from -50 to 600 over 100 pixel rows (500 lines) is charged
    // only the 500 lines inside.
    const double scanLimit =
        std::max(kMinShapeScanWork, kScanWorkPerPixel * double(r.width) * double(r.height));
    if (r.scanWork > scanLimit || r.nedges >= kMaxShapeEdges || !grow(r.edges, r.cedges, r.nedges + 1, 64)) {
        r.full = true;
        return;
    }
    r.edges[r.nedges++] = {float(x0), float(y0), float(x1), float(y1), dir};
}

} // namespace

// Counts one point or edge against the shape's bound. Once full is set, every later call fails
// until resetShape, so the loops that feed it end early and what was stored so far is still drawn.
bool spendWork(SvgRasterizer& r) {
    if (r.full) return false;
    if (++r.work > kMaxShapeWork) {
        r.full = true;
        return false;
    }
    return true;
}

// Edges go in final coordinates: x moved by the offset, y moved and in
// fifth-pixel units. x is kept within the band: the part of an edge beyond
// it becomes a vertical piece on the border, which keeps the winding.
void addEdge(SvgRasterizer& r, float fx0, float fy0, float fx1, float fy1) {
    if (r.full) return;
    const double x0 = double(fx0) + r.offsetX, y0 = (double(fy0) + r.offsetY) * 5.0;
    const double x1 = double(fx1) + r.offsetX, y1 = (double(fy1) + r.offsetY) * 5.0;
    // Horizontal edges cross no subsample line and leave the winding alone. Non-finite coordinates
    // must stop here: they would break the ordering that the sort in scanEdges relies on.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1)
        return;
    const int32_t dir = y1 > y0 ? 1 : -1;
    if (std::fabs(x0) <= kEdgeBand && std::fabs(x1) <= kEdgeBand) return pushEdge(r, x0, y0, x1, y1, dir);
    // Split parameters: 0, at most one crossing per border, and 1, so four slots suffice. An edge
    // from x = 0 to 2^21 over y = 0..10 crosses the right border at t = 0.5 and becomes
    // (0,0)-(2^20,5) and the vertical (2^20,5)-(2^20,10).
    double ts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double border : {-kEdgeBand, kEdgeBand}) {
        const double t = (border - x0) / (x1 - x0);
        // The x1 != x0 test discards the infinity or NaN that the division gives for a vertical
        // edge outside the band.
        if (x1 != x0 && t > 0 && t < 1) ts[n++] = t;
    }
    ts[n++] = 1;
    // The borders are tried left then right, but an edge running leftwards meets them the other
    // way round, so the crossings are put in order along the edge.
    for (int i = 1; i < n; ++i)
        for (int k = i; k > 0 && ts[k] < ts[k - 1]; --k) std::swap(ts[k], ts[k - 1]);
    auto at = [&](double t, double& x, double& y) {
        x = std::clamp(x0 + (x1 - x0) * t, -kEdgeBand, kEdgeBand);
        // The last piece ends on y1 itself and not on a rounded value, so the pieces together
        // cover the same subsample lines as the whole edge and leave no gap to the next one.
        y = t >= 1 ? y1 : y0 + (y1 - y0) * t;
    };
    for (int i = 0; i + 1 < n; ++i) {
        double ax, ay, bx, by;
        at(ts[i], ax, ay);
        at(ts[i + 1], bx, by);
        pushEdge(r, ax, ay, bx, by, dir);
    }
}

// Adds a point in scaled coordinates, without the offset. One nearer than distTol to the last
// point is merged into it: (10.005, 5) after (10, 5) has a squared distance of 0.000025, below
// 0.0001, so only its flags are added and the earlier position stays.
void addPoint(SvgRasterizer& r, float x, float y, uint8_t flags) {
    PointList& l = r.points;
    if (l.count > 0) {
        Point& last = l.items[l.count - 1];
        const float dx = x - last.x, dy = y - last.y;
        if (dx * dx + dy * dy < r.distTol * r.distTol) {
            last.flags |= flags;
            return;
        }
    }
    if (!spendWork(r) || !grow(l.items, l.capacity, l.count + 1, 64)) {
        r.full = true;
        return;
    }
    l.items[l.count++] = {x, y, 0, 0, 0, 0, 0, flags};
}

// Halves the curve until it is flat, then adds only its end point: the caller must have added the
// start. Levels 0 to 10 may add a point, which bounds one curve to 1024 points; a piece still not
// flat at level 10 adds none.
void flattenCubic(SvgRasterizer& r, const float* c, int level, uint8_t flags) {
    if (level > 10 || r.full) return;
    const float x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3], x3 = c[4], y3 = c[5], x4 = c[6], y4 = c[7];
    // A curve that is a single point never meets the flatness test: its
    // halves down to the last level add nothing, so it is passed over now.
    if (x1 == x2 && x1 == x3 && x1 == x4 && y1 == y2 && y1 == y3 && y1 == y4) return;
    const float dx = x4 - x1, dy = y4 - y1;
    // Each value is a control point's distance from the chord times the chord's length, so the
    // test needs no division. It passes when the two distances sum to less than sqrt(tessTol),
    // half a pixel: a chord of 10 with both points 0.2 off gives (2 + 2)^2 = 16 < 25. With equal
    // end points both sides are 0, the strict comparison fails, and a loop is split rather than
    // dropped.
    const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    if ((d2 + d3) * (d2 + d3) < r.tessTol * (dx * dx + dy * dy)) {
        addPoint(r, x4, y4, flags);
        return;
    }
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    const float first[8] = {x1, y1, x12, y12, x123, y123, x1234, y1234};
    const float second[8] = {x1234, y1234, x234, y234, x34, y34, x4, y4};
    // The midpoint is a point of the curve's interior, so it gets no flags; those of the end point
    // travel with the second half.
    flattenCubic(r, first, level + 1, 0);
    flattenCubic(r, second, level + 1, flags);
}

namespace {

// Turns each path into a closed ring of edges, whether or not the path was closed. Points of all
// paths share r.points, which restarts per path, while the edges pile up for one common scan, so
// that inner paths can cut holes.
void flattenFill(SvgRasterizer& r, const SvgShape& shape, float scale) {
    for (const SvgPath* path = shape.paths; path && !r.full; path = path->next) {
        r.points.count = 0;
        addPoint(r, path->pts[0] * scale, path->pts[1] * scale, 0);
        for (int32_t i = 0; i + 3 < path->npts; i += 3) {
            float c[8];
            for (int k = 0; k < 8; ++k) c[k] = path->pts[i * 2 + k] * scale;
            flattenCubic(r, c, 0, 0);
        }
        const PointList& l = r.points;
        if (l.count == 0) continue;
        // A copy, not a reference: addPoint below may reallocate the list that holds it.
        const Point first = l.items[0];
        addPoint(r, first.x, first.y, 0);
        // Starts with the edge from the last point to the first. If the closing point was stored,
        // that edge has no height and is dropped; if it was merged into a last point within
        // distTol, this edge closes the small gap. A path that reached a bound adds no edges, as
        // addEdge returns at once, but those of earlier paths remain.
        for (int32_t i = l.count - 1, j = 0; j < l.count; i = j++)
            addEdge(r, l.items[i].x, l.items[i].y, l.items[j].x, l.items[j].y);
    }
}

// Cached paint of one fill or stroke.
struct Paint {
    // For a plain colour only entry 0 of both tables is set, and xform is left as it was.
    uint8_t type;
    float xform[6];
    uint32_t colors[256];
    uint32_t premultiplied[256]; // what a full cell of each colour leaves on a cleared pixel
};

// iop runs from 0 to 256, so 256 keeps the alpha unchanged, where a top of 255 would lose a step.
// An alpha of 255 at iop 128 becomes 127.
uint32_t withAlpha(uint32_t c, uint32_t iop) {
    return (c & 0x00FFFFFFu) | (((c >> 24) * iop) >> 8) << 24;
}

// Mixes each of the four bytes on its own, with iu from 0 (all a) to 256 (all b). The weights sum
// to 256, so no byte can carry into the next.
uint32_t lerpColor(uint32_t a, uint32_t b, uint32_t iu) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        out |= ((ca * (256 - iu) + cb * iu) >> 8) << shift;
    }
    return out;
}

int32_t rampIndex(float offset) {
    return int32_t(std::clamp(offset, 0.0f, 1.0f) * 255.0f);
}

} // namespace

void buildPaintTable(const SvgPaint& paint, float opacity, uint32_t* colors) {
    // The NaN test comes first because clamp would pass a NaN on to the integer conversion.
    const float op = std::clamp(std::isnan(opacity) ? 0.0f : opacity, 0.0f, 1.0f);
    const uint32_t iop = uint32_t(op * 256.0f);
    if (paint.type == kSvgPaintColor) {
        colors[0] = withAlpha(paint.color, iop);
        return;
    }
    const SvgGradient& g = *paint.gradient;
    if (g.nstops <= 1) {
        std::fill(colors, colors + 256, g.nstops ? withAlpha(g.stops[0].color, iop) : 0u);
        return;
    }
    // Entries before the first stop take its colour, and those from the last stop on take the last
    // colour. With stops at 0 and 0.5, entries 0..126 are mixed and 127..255 hold the second
    // colour.
    const int32_t first = rampIndex(g.stops[0].offset);
    const uint32_t c0 = withAlpha(g.stops[0].color, iop);
    for (int32_t i = 0; i < first; ++i) colors[i] = c0;
    int32_t ib = first;
    uint32_t cb = c0;
    for (int32_t s = 0; s + 1 < g.nstops; ++s) {
        const uint32_t ca = withAlpha(g.stops[s].color, iop);
        cb = withAlpha(g.stops[s + 1].color, iop);
        const int32_t ia = rampIndex(g.stops[s].offset);
        ib = rampIndex(g.stops[s + 1].offset);
        const int32_t count = ib - ia;
        // Two stops on the same entry give a count of 0: the loop and its division are skipped and
        // the colour changes abruptly.
        for (int32_t k = 0; k < count; ++k) {
            const float u = std::clamp(float(k) / float(count), 0.0f, 1.0f);
            colors[ia + k] = lerpColor(ca, cb, uint32_t(u * 256.0f));
        }
    }
    for (int32_t i = ib; i < 256; ++i) colors[i] = cb;
}

namespace {

// The floor of v / 255 for every product of two bytes (0..65025), without a division: 254 gives 0,
// 255 gives 1 and 65025 gives 255.
uint32_t div255(uint32_t v) {
    return ((v + 1) * 257) >> 16;
}

// Must follow any change of paint or opacity, since the tables have the opacity worked in. The
// premultiplied entries use the same div255 as blend, so that the shortcut in blendOnto gives
// identical pixels.
void initPaint(Paint& cache, const SvgPaint& paint, float opacity) {
    cache.type = paint.type;
    if (paint.type != kSvgPaintColor) std::memcpy(cache.xform, paint.gradient->xform, sizeof cache.xform);
    buildPaintTable(paint, opacity, cache.colors);
    const int32_t n = paint.type == kSvgPaintColor ? 1 : 256;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t c = cache.colors[i], a = c >> 24;
        cache.premultiplied[i] = div255((c & 255) * a) | div255(((c >> 8) & 255) * a) << 8 |
                                 div255(((c >> 16) & 255) * a) << 16 | a << 24;
    }
}

// Source-over on a premultiplied destination with a straight-alpha source. An opaque 255 at
// coverage 128 over an opaque 200 gives 128 + div255(127 x 200) = 128 + 99 = 227. Both terms round
// down and their weights sum to 255, so a byte cannot overflow.
[[gnu::always_inline]] inline void blend(uint8_t* dst, uint32_t color, uint32_t coverage) {
    const uint32_t a = div255(coverage * (color >> 24)), ia = 255 - a;
    if (a == 255) { // what the general form gives for an opaque source
        dst[0] = uint8_t(color), dst[1] = uint8_t(color >> 8), dst[2] = uint8_t(color >> 16), dst[3] = 255;
        return;
    }
    dst[0] = uint8_t(div255((color & 255) * a) + div255(ia * dst[0]));
    dst[1] = uint8_t(div255(((color >> 8) & 255) * a) + div255(ia * dst[1]));
    dst[2] = uint8_t(div255(((color >> 16) & 255) * a) + div255(ia * dst[2]));
    dst[3] = uint8_t(a + div255(ia * dst[3]));
}

// A full cell on a cleared pixel gives the premultiplied colour (what the
// general form gives with a destination of 0).
[[gnu::always_inline]] inline void blendOnto(uint8_t* dst, uint32_t color, uint32_t premultiplied,
                                             uint32_t coverage) {
    if (coverage == 255) {
        uint32_t d;
        std::memcpy(&d, dst, 4);
        if (d == 0) return std::memcpy(dst, &premultiplied, 4), void();
    }
    blend(dst, color, coverage);
}

// Values at or below 0 take the first entry and those from 1 up the last, so the end colours
// extend outwards. The negated comparison sends NaN to entry 0 too.
int32_t gradientEntry(float v) {
    const float e = v * 255.0f;
    if (!(e > 0)) return 0;
    return e >= 255.0f ? 255 : int32_t(e);
}

// Paints n pixels of one colour. Eight coverage bytes are tested as one word, and only while eight
// remain, so nothing past the span is read. A colour of alpha 255 is its own premultiplied form,
// which is why it can be stored unblended.
void paintColorSpan(uint8_t* dst, const uint8_t* cover, int32_t n, uint32_t color, uint32_t premultiplied) {
    const bool opaque = color >> 24 == 255;
    for (int32_t i = 0; i < n;) {
        uint64_t eight;
        if (i + 8 <= n && (std::memcpy(&eight, cover + i, 8), eight == 0 || (opaque && eight == ~0ull))) {
            if (eight) // fully covered and opaque: the general form's result, stored at once
                for (int k = 0; k < 8; ++k) std::memcpy(dst + (i + k) * 4, &color, 4);
            i += 8;
            continue;
        }
        if (opaque && cover[i] == 255)
            std::memcpy(dst + i * 4, &color, 4);
        else if (cover[i])
            blendOnto(dst + i * 4, color, premultiplied, cover[i]);
        ++i;
    }
}

// The table entries of m pixels from pixel index `first` of a span: the
// value is gy (linear) or the length of (gx, gy) (radial), each growing by
// its step per pixel.
void gradientEntries(int32_t* out, int32_t m, float first, float gy0, float dgy, float gx0, float dgx,
                     bool radial) {
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 lane = _mm_set_ps(3, 2, 1, 0), zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    // Each block computes its position from the pixel index and does not add a step to the
    // previous value, so rounding errors do not build up along a wide span.
    for (; k + 4 <= m; k += 4) {
        const __m128 i = _mm_add_ps(_mm_set1_ps(first + float(k)), lane);
        __m128 v = _mm_add_ps(_mm_set1_ps(gy0), _mm_mul_ps(i, _mm_set1_ps(dgy)));
        if (radial) {
            const __m128 gx = _mm_add_ps(_mm_set1_ps(gx0), _mm_mul_ps(i, _mm_set1_ps(dgx)));
            v = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(gx, gx), _mm_mul_ps(v, v)));
        }
        // NaN and values at or below 0 give entry 0, as gradientEntry does.
        const __m128 e = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, top), zero), top);
        // Truncation matches the integer conversion in gradientEntry, so the up to three pixels
        // left for the scalar loop continue the ramp evenly. _mm_max_ps returns its second operand
        // for a NaN, so zero has to stay second.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_cvttps_epi32(e));
    }
#endif
    for (; k < m; ++k) {
        const float i = first + float(k);
        const float gy = gy0 + i * dgy;
        float v = gy;
        if (radial) {
            const float gx = gx0 + i * dgx;
            v = std::sqrt(gx * gx + gy * gy);
        }
        out[k] = gradientEntry(v);
    }
}

// Paints columns x0..x1, both included, from the coverage row, which resolveRuns must have
// completed. The gradient matrix works in the document's coordinates, so pixel positions first
// lose the offset and the scale.
void paintSpan(SvgRasterizer& r, const Paint& paint, int32_t y, int32_t x0, int32_t x1, float scale) {
    uint8_t* dst = r.bitmap + int64_t(y) * r.stride + int64_t(x0) * 4;
    const uint8_t* cover = r.scanline + x0;
    if (paint.type == kSvgPaintColor)
        return paintColorSpan(dst, cover, x1 - x0 + 1, paint.colors[0], paint.premultiplied[0]);
    const float* t = paint.xform;
    const float step = 1.0f / scale;
    float fx = (float(x0) - r.offsetX) / scale;
    const float fy = (float(y) - r.offsetY) / scale;
    // With t[1] at 0 the value does not depend on x, so the row needs one entry and can use the
    // faster colour path.
    if (paint.type == kSvgPaintLinear && t[1] == 0) { // along y only: one colour a row
        const int32_t entry = gradientEntry(fy * t[3] + t[5]);
        return paintColorSpan(dst, cover, x1 - x0 + 1, paint.colors[entry], paint.premultiplied[entry]);
    }
    // Span-wise: the gradient's value changes by a constant step from pixel
    // to pixel; a block's entries first, then its pixels.
    const bool radial = paint.type == kSvgPaintRadial;
    const float gy0 = fx * t[1] + fy * t[3] + t[5], dgy = step * t[1];
    const float gx0 = fx * t[0] + fy * t[2] + t[4], dgx = step * t[0];
    constexpr int32_t kBlock = 64;
    int32_t entries[kBlock];
    const int32_t n = x1 - x0 + 1;
    for (int32_t at = 0; at < n; at += kBlock) {
        const int32_t m = std::min(kBlock, n - at);
        uint64_t any = 0;
        for (int32_t k = 0; k + 8 <= m && !any; k += 8) {
            uint64_t eight;
            std::memcpy(&eight, cover + at + k, 8);
            any |= eight;
        }
        // Only a full block may be skipped on this test: 64 is a multiple of 8, so every byte was
        // seen, whereas a shorter block can end in up to 7 bytes that the loop did not look at.
        if (!any && m == kBlock) continue;
        gradientEntries(entries, m, float(at), gy0, dgy, gx0, dgx, radial);
        for (int32_t k = 0; k < m; ++k) {
            const uint32_t c = cover[at + k];
            if (!c) continue;
            const int32_t e = entries[k];
            blendOnto(dst + int64_t(at + k) * 4, paint.colors[e], paint.premultiplied[e], c);
        }
    }
}

// Adds one subsample line's span, in 1/1024 pixel, to the row. A full cell gets 51, so five lines
// give 255. From 2.5 to 5.25 (2560 to 5376), cell 2 gains 512 x 51 >> 10 = 25, cell 5 gains 12,
// and cells 3 and 4 get +51 through marks at 3 and 5.
void fillSpan(SvgRasterizer& r, int64_t x0, int64_t x1, int64_t& xmin, int64_t& xmax) {
    constexpr int64_t kWeight = 51;
    int64_t i = x0 >> 10, j = x1 >> 10;
    const int64_t width = r.width;
    // Widened before the range test, so these can lie outside the bitmap; scanEdges clamps them.
    xmin = std::min(xmin, i);
    xmax = std::max(xmax, j);
    if (i >= width || x1 < 0) return;
    uint8_t* cells = r.scanline;
    if (i == j) {
        cells[i] = uint8_t(cells[i] + (((x1 - x0) * kWeight) >> 10));
        return;
    }
    if (i >= 0)
        cells[i] = uint8_t(cells[i] + (((1024 - (x0 & 1023)) * kWeight) >> 10));
    else
        i = -1;
    if (j < width)
        cells[j] = uint8_t(cells[j] + (((x1 & 1023) * kWeight) >> 10));
    else
        j = width;
    // The full cells between are added once per row (resolveRuns); bytes
    // wrap alike in either order.
    if (i + 1 < j) {
        // For a span entering from the left i is -1, so the run starts at column 0; for one
        // leaving on the right the closing mark lands at index width, which is the extra byte of
        // the marks.
        r.runs[i + 1] = uint8_t(r.runs[i + 1] + kWeight);
        r.runs[j] = uint8_t(r.runs[j] - kWeight);
    }
}

// Adds the runs of full cells of this row's subsamples to the coverage of
// columns x0..x1 and clears the marks.
void resolveRuns(SvgRasterizer& r, int32_t x0, int32_t x1) {
    uint8_t run = 0;
    uint8_t* cells = r.scanline;
    uint8_t* marks = r.runs;
    int32_t x = x0;
    while (x <= x1) {
        uint64_t word;
        if (x + 8 <= x1 + 1 && (std::memcpy(&word, marks + x, 8), word == 0)) {
            // Most marks are zero: eight cells take the same run at once.
            if (run)
                for (int k = 0; k < 8; ++k) cells[x + k] = uint8_t(cells[x + k] + run);
            x += 8;
            continue;
        }
        run = uint8_t(run + marks[x]);
        marks[x] = 0;
        cells[x] = uint8_t(cells[x] + run);
        ++x;
    }
    // A run cut at the right border has its closing mark one past x1. It is cleared as well, or a
    // later call with a wider bitmap would read it as part of a row.
    marks[x1 + 1] = 0;
}

// Insertion sort, as the edges stay nearly in order from one line to the next. Where many cross at
// once the moves could grow with the square of n, so after 8n + 64 of them (864 for 100 edges)
// std::sort takes over.
void sortActive(ActiveEdge* a, int32_t n) {
    int64_t budget = int64_t(n) * 8 + 64;
    auto less = [](const ActiveEdge& l, const ActiveEdge& m) { return l.x < m.x; };
    for (int32_t i = 1; i < n; ++i) {
        const ActiveEdge key = a[i];
        int32_t j = i;
        while (j > 0 && key.x < a[j - 1].x) {
            a[j] = a[j - 1];
            --j;
            if (--budget < 0) {
                // The held edge goes back into the gap first; without it the array would contain
                // its neighbour twice and lose this edge.
                a[j] = key;
                std::sort(a, a + n, less);
                return;
            }
        }
        a[j] = key;
    }
}

// Rounds to 1/1024 pixel. The clamp at 2^40 keeps the steep slopes of nearly horizontal edges
// within range and leaves room for millions of additions of dx in 64 bits.
int64_t toFixed(double v) {
    constexpr double kLimit = double(int64_t(1) << 40);
    return int64_t(std::llround(std::clamp(v * 1024.0, -kLimit, kLimit)));
}

// Needs the n active edges sorted by x. Rule 0 is non-zero: a span opens when the winding leaves 0
// and closes when it returns, so directions +1, +1, -1, -1 give one span from the first edge to
// the last. Any other value is even-odd, which pairs the edges and would give two spans here.
void coverRow(SvgRasterizer& r, int32_t n, uint8_t fillRule, int64_t& xmin, int64_t& xmax) {
    const ActiveEdge* a = r.active;
    if (fillRule == 0) {
        int32_t winding = 0;
        int64_t x0 = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (winding == 0) x0 = a[i].x;
            winding += a[i].dir;
            if (winding == 0) fillSpan(r, x0, a[i].x, xmin, xmax);
        }
    } else {
        for (int32_t i = 0; i + 1 < n; i += 2) fillSpan(r, a[i].x, a[i + 1].x, xmin, xmax);
    }
}

void scanEdges(SvgRasterizer& r, const Paint& paint, uint8_t fillRule, float scale) {
    if (r.nedges == 0) return;
    // Room for all edges at once: the active list can never outgrow them, so the loop below
    // appends without checks. If this fails, the shape is not painted.
    if (!grow(r.active, r.cactive, r.nedges, 64)) return;
    std::sort(r.edges, r.edges + r.nedges, [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    float maxY = r.edges[0].y1;
    for (int32_t i = 1; i < r.nedges; ++i) maxY = std::max(maxY, r.edges[i].y1);
    const float firstRow = std::floor(r.edges[0].y0 / 5.0f), lastRow = std::ceil(maxY / 5.0f);
    // The limits are compared as floats before the conversion, because a far-off edge can lie
    // outside the range of int32_t.
    const int32_t y0 = firstRow <= 0 ? 0 : (firstRow >= float(r.height) ? r.height : int32_t(firstRow));
    const int32_t y1 = lastRow >= float(r.height) ? r.height : (lastRow <= 0 ? 0 : int32_t(lastRow));
    int32_t cursor = 0, nactive = 0;
    int32_t clearFrom = 0, clearTo = -1;
    for (int32_t y = y0; y < y1; ++y) {
        if (clearTo >= clearFrom) std::memset(r.scanline + clearFrom, 0, size_t(clearTo - clearFrom + 1));
        clearTo = -1;
        // An empty range: a row without spans keeps xmin at the width, above any clamped xmax, and
        // is not painted.
        int64_t xmin = r.width, xmax = 0;
        for (int s = 0; s < 5; ++s) {
            // Lines are sampled at their middle: row 2 has 10.5, 11.5, 12.5, 13.5 and 14.5.
            const float sy = float(y) * 5.0f + float(s) + 0.5f;
            int32_t kept = 0;
            for (int32_t i = 0; i < nactive; ++i) {
                ActiveEdge e = r.active[i];
                if (e.ey <= sy) continue;
                // One step of dx equals one subsample line, so the loop must visit every line in
                // order, without skipping any, while edges are active.
                e.x += e.dx;
                r.active[kept++] = e;
            }
            nactive = kept;
            for (; cursor < r.nedges && r.edges[cursor].y0 <= sy; ++cursor) {
                const Edge& e = r.edges[cursor];
                // An edge lying between two lines is passed over. This also guarantees y0 <= sy <
                // y1 for the division below, even for an edge whose ends became equal when stored
                // as floats.
                if (e.y1 <= sy) continue;
                const double dxdy = (double(e.x1) - e.x0) / (double(e.y1) - e.y0);
                // x is evaluated at the sample line, not at the edge's top, which also covers
                // edges that begin above the bitmap. From (0, 0) to (10, 50) the slope is 0.2, so
                // x at 0.5 is 0.1, stored as 102, with a step of 205.
                r.active[nactive++] = {toFixed(e.x0 + dxdy * (double(sy) - e.y0)), toFixed(dxdy), e.y1,
                                       e.dir};
            }
            sortActive(r.active, nactive);
            coverRow(r, nactive, fillRule, xmin, xmax);
        }
        xmin = std::max<int64_t>(xmin, 0);
        xmax = std::min<int64_t>(xmax, r.width - 1);
        if (xmin <= xmax) {
            resolveRuns(r, int32_t(xmin), int32_t(xmax));
            paintSpan(r, paint, y, int32_t(xmin), int32_t(xmax), scale);
            // Columns painted by every shape so far are merged here; unpremultiply visits no
            // others but for a border of one column.
            r.rowSpans[2 * y] = std::min(r.rowSpans[2 * y], int32_t(xmin));
            r.rowSpans[2 * y + 1] = std::max(r.rowSpans[2 * y + 1], int32_t(xmax));
            clearFrom = int32_t(xmin);
            clearTo = int32_t(xmax);
        }
        // The edges are sorted by y0, so with none pending and none active, the rows below are
        // empty.
        if (cursor == r.nedges && nactive == 0) break;
    }
    // The early exit can leave the last painted row's coverage behind, and the next shape expects
    // zeros.
    if (clearTo >= clearFrom) std::memset(r.scanline + clearFrom, 0, size_t(clearTo - clearFrom + 1));
}

// The alpha bytes of four pixels of a row, in the top byte of each word.
uint64_t alphas4(const uint8_t* px, uint64_t& other) {
    uint64_t w[2];
    std::memcpy(w, px, 16);
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    other = w[1] & kAlpha;
    return w[0] & kAlpha;
}

bool allOpaque4(const uint8_t* px) {
    constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
    uint64_t high;
    return (alphas4(px, high) & high) == kAlpha;
}

bool allTransparent4(const uint8_t* px) {
    uint64_t high;
    return (alphas4(px, high) | high) == 0;
}

bool noneTransparent4(const uint8_t* px) {
    return px[3] && px[7] && px[11] && px[15];
}

// v × 255 / a for every alpha a and byte v, as a multiplication: with
// m = 2^24 / a + 1, (n × m) >> 24 is n / a for every n below 2^16.
struct Reciprocals {
    uint32_t m[256];
    constexpr Reciprocals() : m() {
        for (uint32_t a = 1; a < 256; ++a) m[a] = (1u << 24) / a + 1;
    }
};
constexpr Reciprocals kReciprocals;

#if defined(__SSE2__)
// 255 / a in float, and 1 for the alphas that leave a pixel unchanged.
struct ChannelScales {
    float s[256];
    ChannelScales() {
        s[0] = s[255] = 1;
        for (int a = 1; a < 255; ++a) s[a] = 255.0f / float(a);
    }
};

// Four pixels at once: v × (255 / a), floored, is v × 255 / a exactly once
// a bias below the smallest fraction a quotient can have (1 / 255) covers
// the float error (about 255 × 2^-23).
void unpremultiplyFour(uint8_t* px) {
    // Spreads the 16 bytes to 32-bit lanes, scales the three colours of each pixel and packs them
    // again. The alpha lane has scale 1 and no bias, so it passes unchanged, as do whole pixels of
    // alpha 0 or 255.
    static const ChannelScales scales;
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(in, zero), hi = _mm_unpackhi_epi8(in, zero);
    const __m128i p[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                          _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
    __m128i out[4];
    for (int i = 0; i < 4; ++i) {
        const uint32_t a = px[4 * i + 3];
        const float k = scales.s[a], bias = a == 0 || a == 255 ? 0.0f : 0.001f;
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(p[i]), _mm_set_ps(1, k, k, k)),
                                    _mm_set_ps(0, bias, bias, bias));
        out[i] = _mm_cvttps_epi32(_mm_min_ps(v, _mm_set1_ps(255.0f)));
    }
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), packed);
}
#endif

void unpremultiplyRow(uint8_t* row, int32_t x0, int32_t x1) {
    // Neighbours are often the same pixel (fills of one colour, gradients
    // that change slowly): the last one converted is kept.
    uint32_t lastIn = 0, lastOut = 0;
    for (int32_t x = x0; x <= x1; ++x) {
        uint8_t* px = row + x * 4;
        if (x + 3 <= x1 && (allOpaque4(px) || allTransparent4(px))) {
            // The loop's own increment adds the fourth pixel.
            x += 3;
            continue;
        }
#if defined(__SSE2__)
        if (x + 3 <= x1) {
            unpremultiplyFour(px);
            x += 3;
            continue;
        }
#endif
        const uint32_t a = px[3];
        if (a == 0 || a == 255) continue;
        uint32_t in;
        std::memcpy(&in, px, 4);
        // Pixels of alpha 0 never get here, so the initial lastIn of 0 cannot match by mistake.
        if (in != lastIn) {
            // Built in a register and stored once (a read of bytes just
            // stored one by one would wait for them).
            const uint64_t m = kReciprocals.m[a];
            uint32_t out = in & 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                out |= uint32_t(std::min<uint64_t>(255, (uint64_t(((in >> (8 * c)) & 255) * 255u) * m) >> 24))
                       << (8 * c);
            lastIn = in;
            lastOut = out;
        }
        std::memcpy(px, &lastOut, 4);
    }
}

// Transparent pixels take the mean colour of their non-transparent
// neighbours; the rows above and below are already unpremultiplied.
void defringeRow(uint8_t* image, int32_t y, int32_t x0, int32_t x1, int32_t w, int32_t h, int32_t stride) {
    uint8_t* row = image + int64_t(y) * stride;
    for (int32_t x = x0; x <= x1; ++x) {
        uint8_t* px = row + x * 4;
        if (x + 3 <= x1) {
            if (noneTransparent4(px)) {
                x += 3;
                continue;
            }
            // Four transparent pixels with no other neighbours keep their colour.
            if (allTransparent4(px) && (x == 0 || px[-1] == 0) && (x + 4 >= w || px[19] == 0) &&
                (y == 0 || allTransparent4(px - stride)) && (y + 1 >= h || allTransparent4(px + stride))) {
                x += 3;
                continue;
            }
        }
        if (px[3] != 0) continue;
        uint32_t sum[3] = {0, 0, 0}, n = 0;
        auto take = [&](const uint8_t* q) {
            if (q[3] == 0) return;
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
            ++n;
        };
        if (x > 0) take(px - 4);
        if (x + 1 < w) take(px + 4);
        if (y > 0) take(px - stride);
        if (y + 1 < h) take(px + stride);
        // With no coloured neighbour the pixel is left alone, which also avoids a division by
        // zero.
        if (n == 0) continue;
        for (int c = 0; c < 3; ++c) px[c] = uint8_t(sum[c] / n);
    }
}

// Un-premultiplies every row, then defringes it once its neighbours are
// un-premultiplied (one row behind); defringing changes only transparent
// pixels, which no neighbour reads.
// Only the columns painted in a row (spans: first and last per row, first
// above last when nothing was) can hold colour; a row's defringe reaches
// one column past its own and its neighbours' painted columns.
void unpremultiply(uint8_t* image, int32_t w, int32_t h, int32_t stride, const int32_t* spans) {
    // Rows outside the image report an empty span (w and -1), which drops out of the min and max
    // below.
    auto first = [&](int32_t y) { return y >= 0 && y < h ? spans[2 * y] : w; };
    auto last = [&](int32_t y) { return y >= 0 && y < h ? spans[2 * y + 1] : -1; };
    // Runs one step past the last row, because row y - 1 is defringed at step y and row h - 1
    // would otherwise be missed. If only row 10 was painted, in columns 5..8, rows 9 to 11 are
    // defringed over columns 4..9.
    for (int32_t y = 0; y <= h; ++y) {
        if (y < h && first(y) <= last(y)) unpremultiplyRow(image + int64_t(y) * stride, first(y), last(y));
        if (y == 0) continue;
        const int32_t x0 = std::max(0, std::min({first(y - 2), first(y - 1), first(y)}) - 1);
        const int32_t x1 = std::min(w - 1, std::max({last(y - 2), last(y - 1), last(y)}) + 1);
        if (x0 <= x1) defringeRow(image, y - 1, x0, x1, w, h, stride);
    }
}

// Clears the counters but keeps the allocated buffers for the next shape. Without it, a shape that
// reached a bound would leave full set and stop all that follow.
void resetShape(SvgRasterizer& r) {
    r.nedges = 0;
    r.scanWork = 0;
    r.full = false;
    r.work = 0;
}

} // namespace

} // namespace svg

using namespace svg;

// Returns null when memory runs out. The block comes from malloc, so it must go to
// deleteSvgRasterizer and not to delete.
SvgRasterizer* createSvgRasterizer() {
    auto* r = static_cast<SvgRasterizer*>(std::malloc(sizeof(SvgRasterizer)));
    if (r) new (r) SvgRasterizer();
    return r;
}

void deleteSvgRasterizer(SvgRasterizer* r) {
    if (!r) return;
    std::free(r->edges);
    std::free(r->points.items);
    std::free(r->points2.items);
    std::free(r->active);
    // runs points into this same block and must not be freed on its own.
    std::free(r->scanline);
    std::free(r->rowSpans);
    r->~SvgRasterizer();
    std::free(r);
}

// Draws the image at `scale` pixels per document unit, moved by the offset in pixels, over a
// bitmap of at least height x stride bytes that it clears first. When a row buffer cannot be
// allocated it returns before touching the bitmap.
void rasterizeSvg(SvgRasterizer* r, const SvgImage* image, float offsetX, float offsetY, float scale,
                  uint8_t* bitmap, int32_t width, int32_t height, int32_t stride) {
    if (!r || !image || !bitmap || width <= 0 || height <= 0) return;
    if (width > r->cscanline) {
        // One block for both rows: a width of 100 takes 201 bytes, 100 of coverage and 101 of
        // marks. It is zeroed whole, since the marks begin at a new place after growing.
        const size_t bytes = size_t(width) * 2 + 1;
        auto* row = static_cast<uint8_t*>(std::realloc(r->scanline, bytes));
        if (!row) return;
        std::memset(row, 0, bytes);
        r->scanline = row;
        r->runs = row + width;
        r->cscanline = width;
    }
    r->bitmap = bitmap, r->width = width, r->height = height, r->stride = stride;
    r->offsetX = offsetX, r->offsetY = offsetY;
    if (height > r->crowSpans) {
        auto* spans = static_cast<int32_t*>(std::realloc(r->rowSpans, size_t(height) * 2 * sizeof(int32_t)));
        if (!spans) return;
        r->rowSpans = spans;
        r->crowSpans = height;
    }
    for (int32_t y = 0; y < height; ++y) {
        std::memset(bitmap + int64_t(y) * stride, 0, size_t(width) * 4);
        // First above last marks a row as unpainted; the min and max in scanEdges then widen it
        // from there.
        r->rowSpans[2 * y] = width;
        r->rowSpans[2 * y + 1] = -1;
    }
    Paint paint;
    for (const SvgShape* shape = image->shapes; shape; shape = shape->next) {
        if (!(shape->flags & kSvgShapeVisible)) continue;
        if (shape->fill.type != kSvgPaintNone) {
            resetShape(*r);
            flattenFill(*r, *shape, scale);
            initPaint(paint, shape->fill, shape->opacity);
            scanEdges(*r, paint, shape->fillRule, scale);
        }
        // Strokes thinner than a hundredth of a pixel are skipped, and so is a NaN width, for
        // which the comparison is false.
        if (shape->stroke.type != kSvgPaintNone && scale * shape->strokeWidth > 0.01f) {
            resetShape(*r);
            flattenStroke(*r, *shape, scale);
            initPaint(paint, shape->stroke, shape->opacity);
            // Strokes use the non-zero rule whatever the shape's own fill rule is, since even-odd
            // would leave holes where pieces of the outline overlap.
            scanEdges(*r, paint, 0, scale);
        }
    }
    unpremultiply(bitmap, width, height, stride, r->rowSpans);
    r->bitmap = nullptr;
}

// Parses, sizes and rasterises in one call; returns 0, or 2 for every kind of failure. The low 16
// bits of dpi set the scale (96 gives 1), unless maxSize, with the width in its low half and the
// height in its high half, has both sides positive: then the document is fitted into that box,
// enlarged if need be. A 200 x 100 document in 400 x 400 gets scale 2.
int32_t rasterizeSvgToBuffer(const uint8_t* data, uint64_t length, uint32_t dpi, ImageBuffer& buffer,
                             uint64_t maxSize) {
    if (!data || length < 1 || length > (uint64_t(1) << 31)) return 2;
    auto* text = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (!text) return 2;
    std::memcpy(text, data, size_t(length));
    // The parser takes no length, so the text is copied to add the terminating zero.
    text[length] = 0;
    SvgImage* image = parseSvg(text, "px", 96.0f);
    std::free(text);
    if (!image) return 2;
    float scale = float(dpi & 0xFFFF) / 96.0f;
    const int32_t maxW = int32_t(uint32_t(maxSize)), maxH = int32_t(uint32_t(maxSize >> 32));
    if (maxW > 0 && maxH > 0 && image->width > 0 && image->height > 0)
        scale = std::min(float(maxH) / image->height, float(maxW) / image->width);
    // Compared before any conversion, so sizes out of range or not finite fail.
    const float w = image->width * scale, h = image->height * scale;
    // The bounds match the rounding below: 0.5 rounds to 1 and anything under 8192.5 to at most
    // 8192. Written as a negated test, it rejects NaN as well.
    if (!(w >= 0.5f && w < 8192.5f && h >= 0.5f && h < 8192.5f)) {
        deleteSvgImage(image);
        return 2;
    }
    const int32_t ow = int32_t(std::round(w)), oh = int32_t(std::round(h));
    SvgRasterizer* r = createSvgRasterizer();
    // deleteSvgRasterizer accepts null, so one exit serves both a failed rasteriser and a failed
    // buffer.
    if (!r || !buffer.resize(ImageBuffer::packSize(ow, oh), ImageBuffer::kFormatRGBA8) || !buffer.pixels()) {
        deleteSvgRasterizer(r);
        deleteSvgImage(image);
        return 2;
    }
    rasterizeSvg(r, image, 0, 0, scale, static_cast<uint8_t*>(buffer.pixels()), ow, oh, ow * 4);
    deleteSvgRasterizer(r);
    deleteSvgImage(image);
    return 0;
}

} // namespace qv
