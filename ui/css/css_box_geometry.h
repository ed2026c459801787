#pragma once
// Geometry of a styled box: corner radii, the inner boxes used for clips and
// image origins, box shadows and the borders in every combination of
// widths, colours, styles and radii. Radii are in the order top-left,
// top-right, bottom-right, bottom-left; sides in the order top, right,
// bottom, left. Nothing here keeps state.
#include <cstdint>

#include "base/rect.h"
#include "ui/style/computed_style.h"

namespace qv {
class DrawList;
}

namespace qv::css {

// Border styles beyond those of computed_style.h.
enum : uint8_t { kKwGroove = 41, kKwRidge = 42, kKwInset = 43, kKwOutset = 44 };

inline bool colorVisible(uint32_t colour) {
    return (colour >> 24) != 0;
}
inline bool borderStyleDrawn(uint32_t style) {
    return style != kKwNone && style != kKwHidden;
}

// The four sides of a border as painted: widths already × scale (0 for none
// and hidden), styles and (filtered) colours.
struct BorderSides {
    float width[4] = {0, 0, 0, 0};
    uint8_t style[4] = {0, 0, 0, 0};
    uint32_t color[4] = {0, 0, 0, 0};
};
BorderSides borderSidesOf(const ComputedStyle& style, float scale);

// True when some stored corner radius is positive.
bool hasCornerRadius(const ComputedStyle& style);
bool hasVisibleBorder(const ComputedStyle& style);
bool hasVisibleBorderImage(const ComputedStyle& style);

// The corner radii resolved against the shorter side of the box and clamped
// so that none overlap.
void outerRadii(const ComputedStyle& style, const jx::RectF& box, float scale, float radii[4]);

// The box reduced by the insets of a background-clip or -origin keyword
// (border-box, padding-box or unset, content-box), with its radii.
jx::RectF innerBox(const ComputedStyle& style, const jx::RectF& box, uint32_t mode, float scale,
                   const float outer[4], float inner[4]);

// The one radius every shadow of a box uses: the mean of its corner radii.
inline float shadowRadius(const float r[4]) {
    return (r[0] + r[1] + r[2] + r[3]) * 0.25f;
}

// An outer (not inset) box shadow.
void paintOuterBoxShadow(DrawList& list, const jx::RectF& box, const ShadowValue& shadow,
                         const float radii[4], bool rounded, float scale);
// An inset box shadow; nothing when it has neither spread, offset nor blur.
void paintInsetBoxShadow(DrawList& list, const jx::RectF& box, const ShadowValue& shadow,
                         const float radii[4], float scale);

// Strokes the current path in a border style: dashed, dotted or solid.
void strokeWithBorderStyle(DrawList& list, uint32_t style, uint32_t colour, float width);
// Adds the box as a sub-path: rounded with the radii, or a rectangle.
void addBoxPath(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded);
// A new path along the box inset by d, rounded when `rounded`.
void buildBorderStrokePath(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded, float d);

// A border whose four sides are equal (width w already × scale).
void paintUniformBorder(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded,
                        uint32_t style, uint32_t colour, float w);
// Differing sides on a rounded box: each side an open stroke of the largest width.
void strokeBorderSides(DrawList& list, const jx::RectF& box, const float radii[4], const BorderSides& sides);
// Differing sides on a square box: each side a line along its centre.
void strokeStraightSides(DrawList& list, const jx::RectF& box, const BorderSides& sides);

// A box with horizontal and vertical corner radii, for beveled borders.
struct BorderFrame {
    float x = 0, y = 0, width = 0, height = 0;
    float rx[4] = {0, 0, 0, 0}, ry[4] = {0, 0, 0, 0};
};

// The cubic of one corner, clockwise around the frame; false for a square
// corner (four copies of the corner point).
bool cornerCurvePoints(const BorderFrame& frame, int corner, jx::Vec2F out[4]);
// The part of a frame's outline belonging to side i, from corner i's split
// point to corner i + 1's (or back when `backward`).
void addBorderSideSegment(DrawList& list, const BorderFrame& frame, const float fractions[4], int side,
                          bool backward, bool newSubPath);
// Borders in which a side is groove, ridge, inset or outset: every side as
// filled regions between inset frames.
void paintBeveledBorders(DrawList& list, const jx::RectF& box, const float radii[4], BorderSides sides);
bool needsBeveledBorders(const BorderSides& sides);

// The darker shade of groove, ridge, inset and outset sides.
uint32_t darkenBorderColor(uint32_t colour);

// The borders of a box by the rules above (beveled, uniform, rounded sides
// or straight sides).
void paintBorders(DrawList& list, const jx::RectF& box, const float radii[4], bool rounded,
                  const BorderSides& sides);

} // namespace qv::css
