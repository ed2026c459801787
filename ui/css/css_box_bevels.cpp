// Beveled borders (groove, ridge, inset, outset) and the frame paths they
// are filled between.
#include <algorithm>

#include "render/draw_list.h"
#include "ui/css/css_box_geometry.h"

namespace qv::css {

namespace {

// Where the inner control points of a quarter ellipse lie, as a fraction of
// the radius from the corner point.
constexpr float kCornerControl = 0.44771528f;
// Paints each border side as a filled region between two nested frames, so that neighbouring sides
// can differ in width, style and colour and still meet inside a rounded corner.
// paintBeveledBorders() fits the widths into the box, insets the outer frame by parts of them and
// works out where each corner curve is divided. For each side with width and a visible colour it
// then picks frames and shades by style, and fillSideRegion() joins an outer and an inner edge
// from addBorderSideSegment() into one closed path. Sides and corners are both numbered clockwise,
// side i running from corner i to corner i + 1.
constexpr uint32_t kFillSimple = 4, kFillConcave = 5;

// NaN also gives 0, since the comparison fails.
float positive(float v) {
    return v > 0 ? v : 0.0f;
}

jx::Vec2F lerp(jx::Vec2F a, jx::Vec2F b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Splits a cubic at t into its first and second parts.
void splitCubic(const jx::Vec2F p[4], float t, jx::Vec2F first[4], jx::Vec2F second[4]) {
    // Repeated interpolation (de Casteljau) gives both parts exactly. They share the point m, so
    // two sides that split the same corner at the same t meet without a gap.
    const jx::Vec2F a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
    const jx::Vec2F ab = lerp(a, b, t), bc = lerp(b, c, t), m = lerp(ab, bc, t);
    first[0] = p[0], first[1] = a, first[2] = ab, first[3] = m;
    second[0] = m, second[1] = bc, second[2] = c, second[3] = p[3];
}

// The frame inset by fraction k of the side widths (top, right, bottom, left).
BorderFrame insetFrame(const BorderFrame& o, const float w[4], float k) {
    // With left and right widths of 10 and k = 0.5, x moves by 5 and the width shrinks by 10. A
    // corner radius shrinks by the widths of the two sides it touches, so a round corner may turn
    // elliptical, or square once a radius reaches 0.
    const float t = w[0], r = w[1], b = w[2], l = w[3];
    BorderFrame f;
    f.x = o.x + k * l, f.y = o.y + k * t;
    f.width = o.width - k * (l + r), f.height = o.height - k * (t + b);
    const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i)
        f.rx[i] = positive(o.rx[i] - k * dx[i]), f.ry[i] = positive(o.ry[i] - k * dy[i]);
    return f;
}

bool cornerSquare(const BorderFrame& f, int corner) {
    return !(f.rx[corner] > 0 && f.ry[corner] > 0);
}

// One side's region between two frames, filled in one colour.
void fillSideRegion(DrawList& list, const BorderFrame& outer, const BorderFrame& inner, const float fr[4],
                    int side, uint32_t colour) {
    if (!colorVisible(colour)) return;
    const int next = (side + 1) & 3;
    list.beginPath();
    // The outer edge runs forward and the inner one backward, so the two join into one outline
    // around the band rather than crossing over.
    addBorderSideSegment(list, outer, fr, side, false, true);
    addBorderSideSegment(list, inner, fr, side, true, false);
    list.closePath();
    // With four square corners the region is a plain quadrilateral. A rounded one has an inner
    // edge that curves into the region, which needs the concave fill.
    const bool square = cornerSquare(outer, side) && cornerSquare(outer, next) && cornerSquare(inner, side) &&
                        cornerSquare(inner, next);
    list.fillColor(colour, square ? kFillSimple : kFillConcave);
}

// Top and left sides are the "upper" ones that groove and inset darken.
bool upperSide(int side) {
    return side == 0 || side == 3;
}

} // namespace

// The points run clockwise, from the end of the previous side to the start of this one. For corner
// 0 of a frame at the origin with radii of 10 they are about (0, 10), (0, 4.48), (4.48, 0), (10,
// 0). Without a radius on both axes it returns false but still sets all four points to the corner,
// so callers can split them as usual.
bool cornerCurvePoints(const BorderFrame& f, int corner, jx::Vec2F out[4]) {
    const float x0 = f.x, y0 = f.y, x1 = f.x + f.width, y1 = f.y + f.height;
    const float rx = f.rx[corner], ry = f.ry[corner];
    const jx::Vec2F c = corner == 0   ? jx::Vec2F{x0, y0}
                        : corner == 1 ? jx::Vec2F{x1, y0}
                        : corner == 2 ? jx::Vec2F{x1, y1}
                                      : jx::Vec2F{x0, y1};
    if (!(rx > 0 && ry > 0)) {
        for (int i = 0; i < 4; ++i) out[i] = c;
        return false;
    }
    const float kx = rx * kCornerControl, ky = ry * kCornerControl;
    switch (corner) {
    case 0:
        out[0] = {x0, y0 + ry}, out[1] = {x0, y0 + ky}, out[2] = {x0 + kx, y0}, out[3] = {x0 + rx, y0};
        break;
    case 1:
        out[0] = {x1 - rx, y0}, out[1] = {x1 - kx, y0}, out[2] = {x1, y0 + ky}, out[3] = {x1, y0 + ry};
        break;
    case 2:
        out[0] = {x1, y1 - ry}, out[1] = {x1, y1 - ky}, out[2] = {x1 - kx, y1}, out[3] = {x1 - rx, y1};
        break;
    default:
        out[0] = {x0 + rx, y1}, out[1] = {x0 + kx, y1}, out[2] = {x0, y1 - ky}, out[3] = {x0, y1 - ry};
        break;
    }
    return true;
}

void addBorderSideSegment(DrawList& list, const BorderFrame& frame, const float fractions[4], int side,
                          bool backward, bool newSubPath) {
    // The side owns the second part of its starting corner and the first part of its ending
    // corner; the remaining parts belong to its neighbours.
    const int next = (side + 1) & 3;
    jx::Vec2F a[4], b[4], unused[4], keepA[4], keepB[4];
    const bool roundA = cornerCurvePoints(frame, side, a);
    const bool roundB = cornerCurvePoints(frame, next, b);
    splitCubic(a, fractions[side], unused, keepA); // second part of the starting corner
    splitCubic(b, fractions[next], keepB, unused); // first part of the ending corner
    // Without a new sub-path the first point is joined by a line to the current one, which closes
    // the mitre between the outer and inner edges.
    auto start = [&](jx::Vec2F p) { newSubPath ? list.moveToVec(p) : list.lineToVec(p); };
    if (!backward) {
        start(keepA[0]);
        if (roundA) list.bezierTo(keepA[1].x, keepA[1].y, keepA[2].x, keepA[2].y, keepA[3].x, keepA[3].y);
        list.lineToVec(keepB[0]);
        if (roundB) list.bezierTo(keepB[1].x, keepB[1].y, keepB[2].x, keepB[2].y, keepB[3].x, keepB[3].y);
        return;
    }
    // The same points in reverse order, control points included, so the curve has the same shape.
    start(keepB[3]);
    if (roundB) list.bezierTo(keepB[2].x, keepB[2].y, keepB[1].x, keepB[1].y, keepB[0].x, keepB[0].y);
    list.lineToVec(keepA[3]);
    if (roundA) list.bezierTo(keepA[2].x, keepA[2].y, keepA[1].x, keepA[1].y, keepA[0].x, keepA[0].y);
}

void paintBeveledBorders(DrawList& list, const jx::RectF& box, const float radii[4], BorderSides sides) {
    // Points into the by-value copy, so the caller's widths stay as they are.
    float* w = sides.width;
    // Widths that don't fit shrink in proportion: 20 and 40 in a box 30 wide become 10 and 20.
    // Otherwise the inset frames would get a negative size and turn inside out.
    if (w[3] + w[1] > box.width && w[3] + w[1] > 0) {
        const float f = positive(box.width) / (w[3] + w[1]);
        w[3] *= f, w[1] *= f;
    }
    if (w[0] + w[2] > box.height && w[0] + w[2] > 0) {
        const float f = positive(box.height) / (w[0] + w[2]);
        w[0] *= f, w[2] *= f;
    }
    BorderFrame outer;
    outer.x = box.x, outer.y = box.y, outer.width = box.width, outer.height = box.height;
    for (int i = 0; i < 4; ++i) outer.rx[i] = outer.ry[i] = positive(radii[i]);
    const BorderFrame third = insetFrame(outer, w, 1.0f / 3), half = insetFrame(outer, w, 0.5f),
                      twoThirds = insetFrame(outer, w, 2.0f / 3), inner = insetFrame(outer, w, 1.0f);
    const float t = w[0], r = w[1], b = w[2], l = w[3];
    auto split = [](float a, float sum) { return sum > 0 ? a / sum : 0.5f; };
    // The share of a corner's curve that goes to the side before it, by width. With left 30 and
    // top 10, three quarters of the top left curve belong to the left side. Two zero widths give
    // 0.5 and avoid dividing by zero.
    const float fr[4] = {split(l, t + l), split(t, r + t), split(r, b + r), split(b, l + b)};
    for (int side = 0; side < 4; ++side) {
        if (!(w[side] > 0)) continue;
        const uint32_t plain = sides.color[side];
        if (!colorVisible(plain)) continue;
        const uint32_t dark = darkenBorderColor(plain);
        const uint8_t style = sides.style[side];
        // Dashes and dots are stroked along the middle of the side on an open path, not filled.
        if (style == kKwDashed || style == kKwDotted) {
            list.beginPath();
            addBorderSideSegment(list, half, fr, side, false, true);
            strokeWithBorderStyle(list, style, plain, w[side]);
        } else if (style == kKwDouble && w[side] >= 3) {
            fillSideRegion(list, outer, third, fr, side, plain);
            fillSideRegion(list, twoThirds, inner, fr, side, plain);
        } else if (style == kKwGroove || style == kKwRidge) {
            // Groove darkens the outer half of the top and left sides and the inner half of the
            // other two; ridge does the reverse, through the same comparison.
            const bool outerDark = (style == kKwGroove) == upperSide(side);
            fillSideRegion(list, outer, half, fr, side, outerDark ? dark : plain);
            fillSideRegion(list, half, inner, fr, side, outerDark ? plain : dark);
        } else if (style == kKwInset || style == kKwOutset) {
            const bool darkSide = (style == kKwInset) == upperSide(side);
            fillSideRegion(list, outer, inner, fr, side, darkSide ? dark : plain);
        } else {
            fillSideRegion(list, outer, inner, fr, side, plain);
        }
    }
}

} // namespace qv::css
