// Corner, border and shadow geometry of styled boxes.
#include "ui/css/css_box_geometry.h"

#include <algorithm>

#include "render/draw_list.h"

namespace qv::css {

namespace {

// Reads side widths, corner radii and inner boxes out of a computed style and draws borders and
// box shadows from them into the draw list. borderSidesOf() and outerRadii() supply scaled values
// that the painting functions take as they are. paintBorders() picks the cheapest form that fits:
// beveled regions, one stroke around the whole box, or single strokes per side with or without
// arcs. The strokes end in strokeWithBorderStyle(), which needs the path to be built first. Sides
// are ordered top, right, bottom, left, and corners clockwise from the top left.
constexpr uint32_t kFillSimple = 4, kStrokeDefault = 16, kStrokeDots = 21;

float positive(float v) {
    return v > 0 ? v : 0.0f;
}

// The raw values, neither scaled nor resolved: a percent radius is still its percentage here.
const float* storedRadii(const ComputedStyle& s, float out[4]) {
    out[0] = s.borderTopLeftRadius, out[1] = s.borderTopRightRadius;
    out[2] = s.borderBottomRightRadius, out[3] = s.borderBottomLeftRadius;
    return out;
}

void clampRadii(float w, float h, float r[4]) {
    clampCornerRadii(w, h, r[0], r[1], r[2], r[3]);
}

} // namespace

// A side whose style isn't drawn gets width 0 but keeps its style and colour, so later code can
// test the width alone.
BorderSides borderSidesOf(const ComputedStyle& s, float scale) {
    BorderSides b;
    const float widths[4] = {s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth, s.borderLeftWidth};
    const uint8_t styles[4] = {s.borderTopStyle, s.borderRightStyle, s.borderBottomStyle, s.borderLeftStyle};
    const uint32_t colours[4] = {s.borderTopColor, s.borderRightColor, s.borderBottomColor,
                                 s.borderLeftColor};
    for (int i = 0; i < 4; ++i) {
        b.style[i] = styles[i];
        b.color[i] = colours[i];
        b.width[i] = borderStyleDrawn(styles[i]) ? positive(widths[i] * scale) : 0.0f;
    }
    return b;
}

// Tests the stored values, so a percent radius counts before its length is known.
bool hasCornerRadius(const ComputedStyle& s) {
    float r[4];
    storedRadii(s, r);
    return r[0] > 0 || r[1] > 0 || r[2] > 0 || r[3] > 0;
}

// Scale 1 is enough here, since only the sign of the widths matters.
bool hasVisibleBorder(const ComputedStyle& s) {
    const BorderSides b = borderSidesOf(s, 1.0f);
    for (int i = 0; i < 4; ++i)
        if (b.width[i] > 0 && colorVisible(b.color[i])) return true;
    return false;
}

bool hasVisibleBorderImage(const ComputedStyle& s) {
    const BorderImageValue* bi = s.borderImage;
    if (!bi || bi->imageKey == 0) return false;
    const BorderSides b = borderSidesOf(s, 1.0f);
    bool anyStyle = false;
    for (int i = 0; i < 4; ++i) anyStyle |= borderStyleDrawn(b.style[i]);
    // At least one side needs a drawn style, even when the image fills the middle; past this
    // check, a filled image counts as visible whatever the widths.
    if (!anyStyle) return false;
    if (bi->fill) return true;
    for (int i = 0; i < 4; ++i) {
        // Without widths of its own the image takes those of the border.
        if (!bi->hasWidths) {
            if (b.width[i] > 0) return true;
            continue;
        }
        // widthUnits holds two bits per side, and code 1 means a multiple of the border width. For
        // widthUnits = 4, side 1 reads (4 >> 2) & 3 = 1, so that side shows only if its border
        // width isn't 0.
        const bool multiple = ((bi->widthUnits >> (2 * i)) & 3) == 1;
        if (borderStyleDrawn(b.style[i]) && bi->widths[i] > 0 && (!multiple || b.width[i] > 0)) return true;
    }
    return false;
}

void outerRadii(const ComputedStyle& s, const jx::RectF& box, float scale, float radii[4]) {
    // Percent radii refer to the shorter side, 100 for a box of 200 × 100, on both axes.
    const float reference = std::min(box.width, box.height);
    const uint8_t percent[4] = {s.borderTopLeftRadiusIsPercent, s.borderTopRightRadiusIsPercent,
                                s.borderBottomRightRadiusIsPercent, s.borderBottomLeftRadiusIsPercent};
    float stored[4];
    storedRadii(s, stored);
    for (int i = 0; i < 4; ++i)
        radii[i] = resolveLength(stored[i], percent[i] ? kUnitPercent : 0, reference, scale);
    // Clamping comes after resolving and scaling, because it compares the radii with the size of
    // the scaled box.
    if (hasCornerRadius(s)) clampRadii(box.width, box.height, radii);
}

// The border box has no inset, the content box is inset by border and padding, and other modes by
// the border alone. box and outer must already be scaled; only the style's own lengths are
// multiplied by scale here.
jx::RectF innerBox(const ComputedStyle& s, const jx::RectF& box, uint32_t mode, float scale,
                   const float outer[4], float inner[4]) {
    float in[4] = {0, 0, 0, 0}; // top, right, bottom, left
    if (mode != kKwBorderBox) {
        in[0] = s.borderTopWidth, in[1] = s.borderRightWidth, in[2] = s.borderBottomWidth,
        in[3] = s.borderLeftWidth;
        if (mode == kKwContentBox)
            in[0] += s.paddingTop, in[1] += s.paddingRight, in[2] += s.paddingBottom, in[3] += s.paddingLeft;
        for (float& v : in) v *= scale;
    }
    jx::RectF r{box.x + in[3], box.y + in[0], positive(box.width - in[1] - in[3]),
                positive(box.height - in[0] - in[2])};
    // A corner touches two sides and loses the larger inset: radius 20 with top 4 and left 10
    // leaves 10. It ends at 0 when the inset is larger than the radius.
    inner[0] = positive(outer[0] - std::max(in[0], in[3]));
    inner[1] = positive(outer[1] - std::max(in[0], in[1]));
    inner[2] = positive(outer[2] - std::max(in[1], in[2]));
    inner[3] = positive(outer[3] - std::max(in[2], in[3]));
    // Without an inset the radii stay as the caller clamped them; a smaller box may need them
    // clamped again.
    const bool inset = in[0] > 0 || in[1] > 0 || in[2] > 0 || in[3] > 0;
    if (hasCornerRadius(s) && inset) clampRadii(r.width, r.height, inner);
    return r;
}

void paintOuterBoxShadow(DrawList& list, const jx::RectF& box, const ShadowValue& sh, const float radii[4],
                         bool rounded, float scale) {
    if (sh.inset || !colorVisible(sh.color)) return;
    // The spread grows the box on both sides, so 5 turns a width of 100 into 110 and moves x back
    // by 5. A negative spread can use up the box, and then nothing is drawn.
    const float spread = sh.spread * scale, blur = sh.blur * scale;
    const jx::RectF r{box.x + sh.offsetX * scale - spread, box.y + sh.offsetY * scale - spread,
                      box.width + 2 * spread, box.height + 2 * spread};
    if (!(r.width > 0) || !(r.height > 0)) return;
    if (blur > 0) {
        // The blurred form takes one radius for the whole box, so differing corners are reduced to
        // one by shadowRadius(). Without blur, each corner keeps its own.
        list.drawBoxShadowRect(r, positive(shadowRadius(radii) + spread), blur * 0.5f, sh.color, 0);
        return;
    }
    list.beginPath();
    if (!rounded && spread == 0) {
        list.rect(r.x, r.y, r.width, r.height);
    } else {
        list.roundedRectVarying(r.x, r.y, r.width, r.height, positive(radii[0] + spread),
                                positive(radii[1] + spread), positive(radii[2] + spread),
                                positive(radii[3] + spread));
    }
    list.fillColor(sh.color, kFillSimple);
}

void paintInsetBoxShadow(DrawList& list, const jx::RectF& box, const ShadowValue& sh, const float radii[4],
                         float scale) {
    if (!sh.inset || !colorVisible(sh.color)) return;
    const float spread = sh.spread * scale, ox = sh.offsetX * scale, oy = sh.offsetY * scale,
                blur = sh.blur * scale;
    // With these at zero the shadow's edge coincides with the box, leaving no band to shade.
    if (spread == 0 && ox == 0 && oy == 0 && blur == 0) return;
    const float radius = shadowRadius(radii);
    // The first rectangle is the box shrunk by the spread and shifted by the offset. The box's own
    // size and radius follow with the negated offset, which leads from the shifted centre back to
    // the centre of the box.
    list.drawBoxShadow(box.x + spread + ox, box.y + spread + oy, box.width - 2 * spread,
                       box.height - 2 * spread, positive(radius - spread), blur * 0.5f, sh.color, 1,
                       box.width, box.height, radius, -ox, -oy);
}

// Strokes the current path. The dash lengths grow with the width: for a width of 2, dashed passes
// 12 and dotted 4. Other styles come out as a solid line.
void strokeWithBorderStyle(DrawList& list, uint32_t style, uint32_t colour, float width) {
    if (style == kKwDashed)
        list.strokeColorDashed(colour, width, kStrokeDefault, 6 * width, 0.5f, 0);
    else if (style == kKwDotted)
        list.strokeColorDashed(colour, width, kStrokeDots, 2 * width, 0.4f, 0);
    else
        list.strokeColor(colour, width, kStrokeDefault);
}

// Adds to the current path without starting one, unlike buildBorderStrokePath(), so the caller
// must call beginPath() where a new path is wanted.
void addBoxPath(DrawList& list, const jx::RectF& b, const float r[4], bool rounded) {
    if (rounded)
        list.roundedRectVarying(b.x, b.y, b.width, b.height, r[0], r[1], r[2], r[3]);
    else
        list.rect(b.x, b.y, b.width, b.height);
}

// Here d is the distance from the box edge to the middle of the stroke. The radii shrink by the
// same amount, which keeps the curves concentric with the box corners.
void buildBorderStrokePath(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded,
                           float d) {
    list.beginPath();
    const float x = box.x + d, y = box.y + d, w = box.width - 2 * d, h = box.height - 2 * d;
    if (!rounded)
        list.rect(x, y, w, h);
    else
        list.roundedRectVarying(x, y, w, h, positive(radii[0] - d), positive(radii[1] - d),
                                positive(radii[2] - d), positive(radii[3] - d));
}

void paintUniformBorder(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded,
                        uint32_t style, uint32_t colour, float w) {
    if (style == kKwDouble && w >= 3) {
        // Two lines of a third of the width each, centred at 1/6 and 5/6. For w = 6 they are 2
        // wide at 1 and 5, covering 0 to 2 and 4 to 6.
        buildBorderStrokePath(list, box, radii, rounded, w / 6);
        list.strokeColor(colour, w / 3, kStrokeDefault);
        buildBorderStrokePath(list, box, radii, rounded, w - w / 6);
        list.strokeColor(colour, w / 3, kStrokeDefault);
        return;
    }
    buildBorderStrokePath(list, box, radii, rounded, w / 2);
    strokeWithBorderStyle(list, style, colour, w);
}

void strokeBorderSides(DrawList& list, const jx::RectF& box, const float radii[4], const BorderSides& sides) {
    // The centre lines of all sides lie on one rectangle, inset by half the widest width, so that
    // neighbouring sides meet at the same corner points.
    const float W =
        std::max(std::max(sides.width[0], sides.width[1]), std::max(sides.width[2], sides.width[3]));
    const float spanX = box.width - W, spanY = box.height - W;
    if (!(spanX > 0) || !(spanY > 0)) return;
    const float L = box.x + W / 2, T = box.y + W / 2, R = L + spanX, B = T + spanY;
    float r[4];
    for (int i = 0; i < 4; ++i) r[i] = positive(radii[i] - W / 2);
    // Clamped to the smaller centre-line rectangle, so that the two arcs on one side don't
    // overlap.
    clampRadii(spanX, spanY, r);
    const jx::Vec2F corner[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
    // The direction of travel along each side, clockwise; dir[prev] therefore points into the
    // starting corner.
    const jx::Vec2F dir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        if (!(sides.width[i] > 0)) continue;
        const int j = (i + 1) & 3, prev = (i + 3) & 3;
        const jx::Vec2F a = corner[i], b = corner[j];
        list.beginPath();
        // A side draws the arcs at both of its ends, so a corner stays complete if the neighbour
        // has no width. For the top side the path starts at (L, T + r[0]), turns to (L + r[0], T),
        // runs to (R - r[1], T) and turns to (R, T + r[1]).
        if (r[i] > 0) {
            list.moveTo(a.x - r[i] * dir[prev].x, a.y - r[i] * dir[prev].y);
            list.arcTo(a.x, a.y, a.x + r[i] * dir[i].x, a.y + r[i] * dir[i].y, r[i]);
        } else {
            list.moveTo(a.x, a.y);
        }
        list.lineTo(b.x - r[j] * dir[i].x, b.y - r[j] * dir[i].y);
        if (r[j] > 0) list.arcTo(b.x, b.y, b.x + r[j] * dir[j].x, b.y + r[j] * dir[j].y, r[j]);
        strokeWithBorderStyle(list, sides.style[i], sides.color[i], W);
    }
}

void strokeStraightSides(DrawList& list, const jx::RectF& box, const BorderSides& sides) {
    const float x = box.x, y = box.y, w = box.width, h = box.height;
    for (int i = 0; i < 4; ++i) {
        // A stroke spreads evenly around its path, so the line is moved inward by half the width:
        // a top border of 4 runs at y + 2 and covers y to y + 4. Lines span the full edge, so they
        // overlap in the corners and later sides cover earlier ones.
        const float half = sides.width[i] / 2;
        if (!(half > 0)) continue;
        list.beginPath();
        if (i == 0) list.moveTo(x, y + half), list.lineTo(x + w, y + half);
        if (i == 1) list.moveTo(x + w - half, y), list.lineTo(x + w - half, y + h);
        if (i == 2) list.moveTo(x, y + h - half), list.lineTo(x + w, y + h - half);
        if (i == 3) list.moveTo(x + half, y), list.lineTo(x + half, y + h);
        strokeWithBorderStyle(list, sides.style[i], sides.color[i], sides.width[i]);
    }
}

// Lowers the brightest channel by 0.33 of full scale and the others by the same factor, which
// keeps the hue. White has m = 1 and k = 0.67, so its channels become 171. Colours with m up to
// 0.33 turn black, and alpha is kept.
uint32_t darkenBorderColor(uint32_t c) {
    const float ch[3] = {float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF)};
    const float m = std::max(std::max(ch[0], ch[1]), ch[2]) / 255.0f;
    // Black has nothing to darken, and m = 0 would divide by zero below.
    if (!(m > 0)) return c;
    const float k = std::max(0.0f, (m - 0.33f) / m);
    uint32_t out = c & 0xFF000000u;
    for (int i = 0; i < 3; ++i) out |= uint32_t(ch[i] * k + 0.5f) << (8 * i);
    return out;
}

bool needsBeveledBorders(const BorderSides& sides) {
    // The range test relies on groove, ridge, inset and outset having consecutive ids. One such
    // side is enough to send the whole box down the beveled path, whatever its width.
    for (uint8_t s : sides.style)
        if (s >= kKwGroove && s <= kKwOutset) return true;
    return false;
}

void paintBorders(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded,
                  const BorderSides& sides) {
    if (needsBeveledBorders(sides)) {
        paintBeveledBorders(list, box, radii, sides);
        return;
    }
    // One stroke can serve the whole box only if style, width and colour match on the four sides.
    // A top width of 0 rules this out, and the per-side code then skips the sides without width.
    bool uniform = sides.width[0] > 0;
    for (int i = 1; i < 4; ++i)
        uniform = uniform && sides.style[i] == sides.style[0] && sides.width[i] == sides.width[0] &&
                  sides.color[i] == sides.color[0];
    if (uniform) {
        // A uniform border in an invisible colour ends here with nothing drawn.
        if (colorVisible(sides.color[0]))
            paintUniformBorder(list, box, radii, rounded, sides.style[0], sides.color[0], sides.width[0]);
        return;
    }
    if (radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0)
        strokeBorderSides(list, box, radii, sides);
    else
        strokeStraightSides(list, box, sides);
}

} // namespace qv::css
