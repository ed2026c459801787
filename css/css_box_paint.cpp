// The CSS box painter: a computed style's transform, shadows, background
// colour, borders and outline as draw-list commands.
#include <algorithm>

#include "css/css_blend.h"
#include "css/css_box_geometry.h"
#include "css/css_box_painter.h"
#include "render/draw_list.h"

namespace qv::css {

namespace {

// Turns a computed style into draw-list commands for one box, from back to front: drop shadows,
// outer box shadows, background colour, inset shadows, borders, outline. paintBox first decides
// whether anything can show, then works out the outer radii and the background clip that the later
// steps share. Style lengths are multiplied by scale on the way; the box itself is taken as it
// comes. A transform is opened with a save and closed by the restore at the end of paintBox, so an
// early return between the two would leave the list unbalanced.
constexpr uint32_t kFillSimple = 4, kStrokeDefault = 16;

bool outlineVisible(const ComputedStyle& s) {
    return borderStyleDrawn(s.outlineStyle) && s.outlineWidth > 0 && colorVisible(s.outlineColor);
}

// Compares exactly with the identity values; a style that matches them all is painted without a
// save and restore. translateX and translateY are not consulted.
bool hasTransform(const ComputedStyle& s) {
    return s.rotate != 0 || s.skewX != 0 || s.skewY != 0 || s.scaleX != 1 || s.scaleY != 1;
}

void applyTransform(DrawList& list, const jx::RectF& box, const ComputedStyle& s, float scale) {
    // The pivot: a percentage is taken of the box, a length is scaled. With box.x 10 and width
    // 200, 50 percent gives 10 + 200 * 0.01 * 50 = 110, while a length of 20 at scale 2 gives 50.
    const float ox = box.x + (s.transformOriginXIsPercent ? box.width * 0.01f * s.transformOriginX
                                                          : s.transformOriginX * scale);
    const float oy = box.y + (s.transformOriginYIsPercent ? box.height * 0.01f * s.transformOriginY
                                                          : s.transformOriginY * scale);
    list.save();
    // Moving to the pivot, transforming and moving back by the same amount keeps the pivot in
    // place, so the later steps go on using plain box coordinates.
    list.translate(ox, oy);
    if (s.rotate != 0) list.rotateDegrees(s.rotate);
    if (s.skewX != 0 || s.skewY != 0) list.skew(s.skewX, s.skewY);
    if (s.scaleX != 1 || s.scaleY != 1) list.scale(s.scaleX, s.scaleY);
    list.translate(-ox, -oy);
}

void paintDropShadows(DrawList& list, const jx::RectF& box, const ComputedStyle& s, const float radii[4],
                      float scale) {
    // Runs from the last shadow to the first, so the first one listed ends up on top. The index is
    // signed so that a count of 0 starts at -1 and skips the loop.
    for (int i = int(s.dropShadowCount) - 1; i >= 0; --i) {
        const ShadowValue& sh = s.dropShadows[i];
        if (!colorVisible(sh.color)) continue;
        const jx::RectF r{box.x + sh.offsetX * scale, box.y + sh.offsetY * scale, box.width, box.height};
        // Written as negated comparisons so that a NaN size is rejected too.
        if (!(r.width > 0) || !(r.height > 0)) continue;
        if (sh.blur * scale > 0) {
            // A blurred shadow takes a single radius and half the scaled blur: blur 8 at scale 2
            // passes 8. The sharp path below keeps all four corner radii.
            list.drawBoxShadowRect(r, shadowRadius(radii), sh.blur * scale * 0.5f, sh.color, 0);
            continue;
        }
        list.beginPath();
        list.roundedRectVarying(r.x, r.y, r.width, r.height, radii[0], radii[1], radii[2], radii[3]);
        list.fillColor(sh.color, kFillSimple);
    }
}

// Step 8 without a composite: the clip shape in the background colour,
// soft-edged when the style blurs a plain colour.
void paintBackgroundColor(DrawList& list, const ComputedStyle& s, const jx::RectF& clip,
                          const float clipRadii[4], bool rounded, uint32_t colour, float scale) {
    if (!colorVisible(colour) || clip.isEmpty()) return;
    const float blur = s.filterBlur * scale;
    // Blurs of up to half a pixel are painted sharp. The rectangle grows by blur on each side to
    // leave room for the fade: a clip 100 wide with blur 4 fills 108, with a feather of 8. The
    // outer colour keeps its low three bytes, so only the top byte changes across the fade.
    if (blur > 0.5f && !s.hasGradient && s.backgroundImage == 0) {
        const float largest =
            std::max(std::max(clipRadii[0], clipRadii[1]), std::max(clipRadii[2], clipRadii[3]));
        list.beginPath();
        list.rect(clip.x - blur, clip.y - blur, clip.width + 2 * blur, clip.height + 2 * blur);
        const PaintHandle paint = list.boxGradient(clip.x, clip.y, clip.width, clip.height, largest, 2 * blur,
                                                   colour, colour & 0x00FFFFFFu);
        list.fillPaint(paint, kFillSimple);
        return;
    }
    if (!rounded && s.backgroundClip == kKwBorderBox && list.transformMark < 0) {
        list.fillRect(clip.x, clip.y, clip.width, clip.height, colour);
        return;
    }
    list.beginPath();
    if (rounded)
        list.roundedRectVarying(clip.x, clip.y, clip.width, clip.height, clipRadii[0], clipRadii[1],
                                clipRadii[2], clipRadii[3]);
    else
        list.rect(clip.x, clip.y, clip.width, clip.height);
    list.fillColor(colour, kFillSimple);
}

// Grows the box by d on each side and each radius by d, which keeps the curves concentric: 100 x
// 40 with radius 8 and d 3 becomes 106 x 46 with radius 11. If one corner is round, the square
// ones get radius d as well.
void buildOutlinePath(DrawList& list, float x, float y, float w, float h, const float radii[4], float d) {
    list.beginPath();
    if (radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0)
        list.roundedRectVarying(x - d, y - d, w + 2 * d, h + 2 * d, radii[0] + d, radii[1] + d, radii[2] + d,
                                radii[3] + d);
    else
        list.rect(x - d, y - d, w + 2 * d, h + 2 * d);
}

void paintBox(DrawList& list, const jx::Rect& intBox, const ComputedStyle& s, float scale) {
    const bool outline = outlineVisible(s);
    const bool visibleBorder = hasVisibleBorder(s);
    const bool shadows = s.boxShadowCount > 0 || s.dropShadowCount > 0;
    if (!colorVisible(s.backgroundColor) && s.backgroundImage == 0 && !visibleBorder && !outline &&
        !shadows && !hasVisibleBorderImage(s) && !s.hasGradient && s.backgroundLayerCount == 0)
        return;
    const jx::RectF box{float(intBox.x), float(intBox.y), float(intBox.width), float(intBox.height)};
    const bool empty = box.width < 1 || box.height < 1;
    // A box under one pixel on a side has no area for a background or inset shadows, but what lies
    // on or outside its edge can still show. Both early returns come before applyTransform, so
    // there is nothing to restore.
    if (empty && !visibleBorder && !outline && !shadows) return;
    const bool transformed = hasTransform(s);
    if (transformed) applyTransform(list, box, s, scale);

    float radii[4], clipRadii[4];
    outerRadii(s, box, scale, radii);
    const bool rounded = hasCornerRadius(s);
    // Needs the outer radii from outerRadii above, as clipRadii are derived from them for the area
    // backgroundClip selects.
    const jx::RectF clip = innerBox(s, box, s.backgroundClip, scale, radii, clipRadii);

    paintDropShadows(list, box, s, radii, scale);
    for (int i = int(s.boxShadowCount) - 1; i >= 0; --i)
        paintOuterBoxShadow(list, box, s.boxShadows[i], radii, rounded, scale);
    if (!empty) {
        paintBackgroundColor(list, s, clip, clipRadii, rounded, filteredColor(s, s.backgroundColor), scale);
        for (int i = int(s.boxShadowCount) - 1; i >= 0; --i)
            paintInsetBoxShadow(list, box, s.boxShadows[i], radii, scale);
    }
    if (visibleBorder) {
        BorderSides sides = borderSidesOf(s, scale);
        // sides is a local copy, so the filter changes its colours without touching the style,
        // which other boxes may share.
        for (uint32_t& c : sides.color) c = filteredColor(s, c);
        paintBorders(list, box, radii, rounded, sides);
    }
    if (outline)
        paintCSSOutline(list, box.x, box.y, box.width, box.height, s.outlineWidth * scale,
                        filteredColor(s, s.outlineColor), s.outlineOffset * scale, s.outlineStyle, radii);
    if (transformed) list.restore();
}

} // namespace

void paintCSSOutline(DrawList& list, float x, float y, float w, float h, float strokeWidth, uint32_t colour,
                     float offset, uint32_t style, const float radii[4]) {
    if (!(strokeWidth > 0) || !colorVisible(colour)) return;
    if (style == kKwDouble && strokeWidth >= 3) {
        // Two lines, each a third of the width, at the inner and outer edge of the band. With
        // width 6 and offset 2 the strokes are 2 wide and centred 3 and 7 outside the box,
        // covering 2 to 4 and 6 to 8.
        buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth / 6);
        list.strokeColor(colour, strokeWidth / 3, kStrokeDefault);
        buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth - strokeWidth / 6);
        list.strokeColor(colour, strokeWidth / 3, kStrokeDefault);
        return;
    }
    // A stroke is centred on its path, so half the width is added to keep its inner edge at
    // offset: width 4 and offset 2 put the path at 4 and cover 2 to 6.
    buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth / 2);
    strokeWithBorderStyle(list, style, colour, strokeWidth);
}

void paintStyledBox(DrawList& list, const jx::Rect& box, const ComputedStyle* style, float scale) {
    if (style) paintBox(list, box, *style, scale);
}

void installBoxPainter() {
    installedBoxPainter = [](DrawList& list, const jx::Rect& box, const ComputedStyle& style, int32_t,
                             float scale) { paintBox(list, box, style, scale); };
    ++boxPainterCacheGeneration;
}

} // namespace qv::css
