// The CSS box painter: a computed style's transform, shadows, background
// colour, borders and outline as draw-list commands.
#include <algorithm>

#include "render/bitmap_fragments.h"
#include "render/draw_list.h"
#include "ui/css/css_bitmap_cache.h"
#include "ui/css/css_blend.h"
#include "ui/css/css_box_geometry.h"
#include "ui/css/css_box_paint.h"
#include "ui/css/css_gradients.h"
#include "ui/css/css_image_paint.h"

namespace qv::css {

namespace {

// Paints one styled box from back to front: drop shadows, outer shadows, background colour,
// gradient, images, inset shadows, then the border or border image, and last the outline. paintBox
// works out the corner radii and the clip and origin boxes once and hands them to the steps, so
// all of them agree on the same shapes. When blending yields a composite image, it takes the place
// of the layers and the main image, and the colour step leaves out what it covers. The other entry
// points feed paintBox or are installed as hooks by installBoxPainter. A transform saves the
// list's state at the start, and paintBox must restore it at the end.
constexpr uint32_t kFillSimple = 4, kFillWithHole = 21, kStrokeDefault = 16;

bool outlineVisible(const ComputedStyle& s) {
    return borderStyleDrawn(s.outlineStyle) && s.outlineWidth > 0 && colorVisible(s.outlineColor);
}

// The same answer decides both the save in applyTransform and the restore at the end of paintBox,
// so a property added to one must be added here too.
bool hasTransform(const ComputedStyle& s) {
    return s.rotate != 0 || s.skewX != 0 || s.skewY != 0 || s.scaleX != 1 || s.scaleY != 1;
}

void applyTransform(DrawList& list, const jx::RectF& box, const ComputedStyle& s, float scale) {
    // A percentage origin is taken of the box and needs no scale, since the box is already in
    // scaled units. For x 10, width 200 and 50% the origin is 10 + 200 * 0.01 * 50 = 110.
    const float ox = box.x + (s.transformOriginXIsPercent ? box.width * 0.01f * s.transformOriginX
                                                          : s.transformOriginX * scale);
    const float oy = box.y + (s.transformOriginYIsPercent ? box.height * 0.01f * s.transformOriginY
                                                          : s.transformOriginY * scale);
    // Pairs with the restore at the end of paintBox.
    list.save();
    // Moving to the origin first and back last makes rotation, skew and scale turn about that
    // point instead of the list's own origin.
    list.translate(ox, oy);
    if (s.rotate != 0) list.rotateDegrees(s.rotate);
    if (s.skewX != 0 || s.skewY != 0) list.skew(s.skewX, s.skewY);
    if (s.scaleX != 1 || s.scaleY != 1) list.scale(s.scaleX, s.scaleY);
    list.translate(-ox, -oy);
}

void paintDropShadows(DrawList& list, const jx::RectF& box, const ComputedStyle& s, const float radii[4],
                      float scale) {
    // Painted last to first, so the first shadow in the list ends up on top.
    for (int i = int(s.dropShadowCount) - 1; i >= 0; --i) {
        const ShadowValue& sh = s.dropShadows[i];
        if (!colorVisible(sh.color)) continue;
        const jx::RectF r{box.x + sh.offsetX * scale, box.y + sh.offsetY * scale, box.width, box.height};
        // Boxes under one pixel still reach this step for their shadows, so a size of zero or less
        // has to be caught here.
        if (!(r.width > 0) || !(r.height > 0)) continue;
        if (sh.blur * scale > 0) {
            // A blurred shadow takes a single radius, the mean of the four, and half the scaled
            // blur; the sharp shadow below keeps the four radii apart.
            list.drawBoxShadowRect(r, shadowRadius(radii), sh.blur * scale * 0.5f, sh.color, 0);
            continue;
        }
        list.beginPath();
        list.roundedRectVarying(r.x, r.y, r.width, r.height, radii[0], radii[1], radii[2], radii[3]);
        list.fillColor(sh.color, kFillSimple);
    }
}

// What of the clip box a blended composite covers (step 7): the hole
// the background colour leaves when it is translucent.
struct CompositeCover {
    // Set when the composite covers the whole clip box, so that no background colour is painted at
    // all.
    bool skipColour = false;
    bool hasHole = false;
    // Tells the colour step to cut the hole with the origin box's radii; any other hole is a plain
    // rectangle.
    bool holeIsOrigin = false;
    // Meaningful only while hasHole is set.
    jx::RectF hole;
};

// Exact comparison is enough here: origin and clip both come from innerBox with the same inputs,
// so equal keywords give identical numbers.
bool sameRect(const jx::RectF& a, const jx::RectF& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool insideRect(const jx::RectF& inner, const jx::RectF& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Returns a default cover, meaning the colour is painted in full, when the composite has no size
// or lies outside the clip box.
CompositeCover compositeCover(const ComputedStyle& s, const BitmapFragment& composite,
                              const jx::RectF& origin, const jx::RectF& clip, float scale) {
    CompositeCover c;
    const uint32_t mode = s.backgroundRepeat;
    const bool stretched = mode == 0 || mode == 22;
    float tw = 0, th = 0;
    if (!stretched) {
        // A composite drawn at no size covers nothing, repeated or not.
        resolveBackgroundSize(s.backgroundSizeMode, s.backgroundSizeX, s.backgroundSizeY,
                              s.backgroundSizeXIsPercent, s.backgroundSizeYIsPercent,
                              float(imageWidth(composite.size)), float(imageHeight(composite.size)),
                              origin.width, origin.height, scale, tw, th);
        if (!(tw > 0) || !(th > 0)) return c;
    }
    if (stretched || mode == 23) {
        // The clip and origin boxes are nested, so an origin that does not fit inside the clip
        // must surround it, and the composite then reaches every part of the clip.
        if (sameRect(origin, clip) || !insideRect(origin, clip))
            c.skipColour = true;
        else
            c.hasHole = c.holeIsOrigin = true, c.hole = origin;
        return c;
    }
    // A percentage applies to the space left over, as CSS defines it: an origin 100 wide, an image
    // 40 wide and 50% give (100 - 40) * 0.01 * 50 = 30.
    const float ox = s.backgroundPositionXIsPercent ? (origin.width - tw) * 0.01f * s.backgroundPositionX
                                                    : s.backgroundPositionX * scale;
    const float oy = s.backgroundPositionYIsPercent ? (origin.height - th) * 0.01f * s.backgroundPositionY
                                                    : s.backgroundPositionY * scale;
    jx::RectF covered{origin.x + ox, origin.y + oy, tw, th};
    // Modes 24 and 25 repeat along one axis, so the covered strip spans the whole origin box in x
    // or in y and keeps the image's size in the other direction.
    if (mode == 24) covered.x = origin.x, covered.width = origin.width;
    if (mode == 25) covered.y = origin.y, covered.height = origin.height;
    // Only the part within the clip matters, because the colour is never painted outside it.
    covered = covered.intersect(clip);
    if (covered.isEmpty()) return c;
    if (insideRect(clip, covered))
        c.skipColour = true;
    else
        c.hasHole = true, c.hole = covered;
    return c;
}

// Step 8: the clip shape in the background colour, soft-edged when the
// style blurs a plain colour, around the composite's hole when the colour
// is translucent.
void paintBackgroundColor(DrawList& list, const ComputedStyle& s, const jx::RectF& clip,
                          const float clipRadii[4], bool rounded, uint32_t colour, float scale,
                          const CompositeCover& cover, const float originRadii[4]) {
    if (!colorVisible(colour) || clip.isEmpty() || cover.skipColour) return;
    const float blur = s.filterBlur * scale;
    // The soft edge is for a plain colour only; with a gradient or a main image the colour keeps
    // its sharp shape.
    if (blur > 0.5f && !s.hasGradient && s.backgroundImage == 0) {
        const float largest =
            std::max(std::max(clipRadii[0], clipRadii[1]), std::max(clipRadii[2], clipRadii[3]));
        list.beginPath();
        // The painted rectangle is larger than the clip to give the fade room outside it: a blur
        // of 4 on a clip 100 wide fills 108.
        list.rect(clip.x - blur, clip.y - blur, clip.width + 2 * blur, clip.height + 2 * blur);
        // The outer colour keeps the same red, green and blue with zero alpha, so the edge fades
        // out without shifting towards another hue.
        const PaintHandle paint = list.boxGradient(clip.x, clip.y, clip.width, clip.height, largest, 2 * blur,
                                                   colour, colour & 0x00FFFFFFu);
        list.fillPaint(paint, kFillSimple);
        return;
    }
    // A shortcut without a path, open only to a square border box with no hole and a negative
    // transformMark; every other case goes through the path below.
    if (!rounded && s.backgroundClip == kKwBorderBox && !cover.hasHole && list.transformMark < 0) {
        list.fillRect(clip.x, clip.y, clip.width, clip.height, colour);
        return;
    }
    list.beginPath();
    addBoxPath(list, clip, clipRadii, rounded);
    // An opaque colour is painted whole even where a hole was found; only a translucent one is
    // cut.
    const bool hole = cover.hasHole && (colour >> 24) != 0xFF;
    // The hole is a second sub-path in the same path, and kFillWithHole below goes with it. The
    // two must change together.
    if (hole) {
        if (cover.holeIsOrigin)
            addBoxPath(list, cover.hole, originRadii, rounded);
        else
            list.rect(cover.hole.x, cover.hole.y, cover.hole.width, cover.hole.height);
    }
    list.fillColor(colour, hole ? kFillWithHole : kFillSimple);
}

// Step 9: the style's stops with transparent ones expanded and every
// colour filtered, then the gradient painter.
void paintStyleGradient(DrawList& list, const ComputedStyle& s, const jx::RectF& origin,
                        const jx::RectF& clip, const float clipRadii[4], bool rounded, float scale) {
    if (!s.hasGradient || s.gradientStopCount == 0 || !s.gradientStops) return;
    // Local storage for the changed stops, so the style's own array is never written. The stops
    // pointer may refer to it until paintGradient returns.
    GradientStop expanded[kMaxExpandedStops];
    uint32_t count = 0;
    // Null means there are no blended stops to use, and the style's own stops and count are taken
    // instead.
    const GradientStop* stops = blendGradientStops(s, count);
    if (!stops) stops = s.gradientStops, count = s.gradientStopCount;
    uint32_t expandedCount = 0;
    if (expandTransparentStops(stops, count, expanded, expandedCount))
        stops = expanded, count = expandedCount;
    if (s.filterFunctionCount) {
        // The stops may already be in this buffer after the expansion; otherwise they are copied
        // in before the filter changes their colours.
        if (stops != expanded) std::copy(stops, stops + count, expanded);
        for (uint32_t i = 0; i < count; ++i) expanded[i].color = filteredColor(s, expanded[i].color);
        stops = expanded;
    }
    paintGradient(list, s, stops, count, origin, clip, clipRadii, rounded, scale);
}

// Grows the box by d on every side and the radii by the same amount, which keeps the curves
// parallel to the box: with d 3, a box 100 wide becomes 106 and a radius of 8 becomes 11. The
// caller does the stroking, centred on this path.
void buildOutlinePath(DrawList& list, float x, float y, float w, float h, const float radii[4], float d) {
    list.beginPath();
    if (radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0)
        list.roundedRectVarying(x - d, y - d, w + 2 * d, h + 2 * d, radii[0] + d, radii[1] + d, radii[2] + d,
                                radii[3] + d);
    else
        list.rect(x - d, y - d, w + 2 * d, h + 2 * d);
}

// Steps 10 and 11: the extra layers, last first, then the main image
// (or the composite that replaces both).
void paintBackgroundImages(DrawList& list, const ComputedStyle& s, ImageFragmentTable& images,
                           BitmapFragment* composite, const jx::RectF& origin, const float originRadii[4],
                           const jx::RectF& clip, const float clipRadii[4], bool rounded, float scale) {
    // Computed once and shared by the layers and the main image.
    const uint32_t tint = backgroundTint(s);
    // A composite already stands for the layers and the main image, so painting the layers as well
    // would show them twice.
    if (s.backgroundLayerCount > 0 && s.backgroundLayers && !composite) {
        // One rounded clip serves all the layers; the pop after the loop depends on the same flag,
        // so the two stay paired.
        if (rounded)
            list.pushClipRoundedRect(clip.x, clip.y, clip.width, clip.height, clipRadii[0], clipRadii[1],
                                     clipRadii[2], clipRadii[3]);
        // Last to first, so the first layer lies above the others, and the main image painted
        // afterwards lies above them all.
        for (int i = int(s.backgroundLayerCount) - 1; i >= 0; --i) {
            // A key of 0 means the layer has no image. Such a layer is skipped, as is one whose
            // image is not found or has no size, without stopping the rest.
            const uint32_t key = s.backgroundLayers[i].imageKey;
            BitmapFragment* f = key ? images.find(key) : nullptr;
            if (!f || imageWidth(f->size) <= 0 || imageHeight(f->size) <= 0) continue;
            paintBackgroundFragment(list, s, *f, origin, originRadii, clip, clipRadii, false, tint, scale);
        }
        if (rounded) list.popClipRoundedRect();
    }
    BitmapFragment* main = composite           ? composite
                           : s.backgroundImage ? images.find(s.backgroundImage)
                                               : nullptr;
    if (main && imageWidth(main->size) > 0 && imageHeight(main->size) > 0)
        paintBackgroundFragment(list, s, *main, origin, originRadii, clip, clipRadii, true, tint, scale);
}

void paintBox(DrawList& list, const jx::Rect& intBox, const ComputedStyle& s, ImageFragmentTable* images,
              float scale) {
    const bool outline = outlineVisible(s);
    const bool visibleBorder = hasVisibleBorder(s);
    const bool shadows = s.boxShadowCount > 0 || s.dropShadowCount > 0;
    // Leaves before anything touches the list when the style has nothing to show. A new kind of
    // decoration must be added to this test, or boxes that have only that would vanish.
    if (!colorVisible(s.backgroundColor) && s.backgroundImage == 0 && !visibleBorder && !outline &&
        !shadows && !hasVisibleBorderImage(s) && !s.hasGradient && s.backgroundLayerCount == 0)
        return;
    const jx::RectF box{float(intBox.x), float(intBox.y), float(intBox.width), float(intBox.height)};
    // A box under one pixel in either direction skips its background and inset shadows, but its
    // border, outline and outer shadows are still painted.
    const bool empty = box.width < 1 || box.height < 1;
    if (empty && !visibleBorder && !outline && !shadows) return;
    const bool transformed = hasTransform(s);
    // Both early returns lie above this line, so the saved state is always restored. A return
    // added further down would have to restore it first.
    if (transformed) applyTransform(list, box, s, scale);

    float radii[4], clipRadii[4], originRadii[4];
    outerRadii(s, box, scale, radii);
    const bool rounded = hasCornerRadius(s);
    const jx::RectF clip = innerBox(s, box, s.backgroundClip, scale, radii, clipRadii);
    const jx::RectF origin = innerBox(s, box, s.backgroundOrigin, scale, radii, originRadii);

    paintDropShadows(list, box, s, radii, scale);
    // Also last to first, and before the background, so that the fill covers whatever of a shadow
    // lies beneath it.
    for (int i = int(s.boxShadowCount) - 1; i >= 0; --i)
        paintOuterBoxShadow(list, box, s.boxShadows[i], radii, rounded, scale);
    if (!empty) {
        BitmapFragment* composite = nullptr;
        CompositeCover cover;
        // Blending needs blend modes, an image table and an installed cache; without any of them
        // composite stays null and the colour, layers and main image are painted separately.
        if (s.backgroundBlendModes != 0 && images)
            if (CSSBitmapCache* cache = CSSBitmapCache::installed())
                composite = cache->getBlendedBackground(s, images, &list);
        // Must run before the colour step, which reads the cover; without a composite the default
        // cover leaves the colour whole.
        if (composite) cover = compositeCover(s, *composite, origin, clip, scale);
        paintBackgroundColor(list, s, clip, clipRadii, rounded, filteredColor(s, s.backgroundColor), scale,
                             cover, originRadii);
        if (!origin.isEmpty()) paintStyleGradient(list, s, origin, clip, clipRadii, rounded, scale);
        if (images)
            paintBackgroundImages(list, s, *images, composite, origin, originRadii, clip, clipRadii, rounded,
                                  scale);
        // Inset shadows follow the images because they have to show on top of the background.
        for (int i = int(s.boxShadowCount) - 1; i >= 0; --i)
            paintInsetBoxShadow(list, box, s.boxShadows[i], radii, scale);
    }
    // The border image replaces the ordinary border only when paintBorderImage returns true;
    // otherwise the styled border is the fallback.
    const bool borderImage =
        hasVisibleBorderImage(s) && images && paintBorderImage(list, box, s, *images, scale);
    if (visibleBorder && !borderImage) {
        BorderSides sides = borderSidesOf(s, scale);
        // The filter is applied to this local copy of the sides, so paintBorders receives final
        // colours and the style stays unchanged.
        for (uint32_t& c : sides.color) c = filteredColor(s, c);
        paintBorders(list, box, radii, rounded, sides);
    }
    if (outline)
        paintCSSOutline(list, box.x, box.y, box.width, box.height, s.outlineWidth * scale,
                        filteredColor(s, s.outlineColor), s.outlineOffset * scale, s.outlineStyle, radii);
    if (transformed) list.restore();
}

} // namespace

// Lengths are expected already multiplied by the scale and the colour already filtered, as
// paintBox passes them.
void paintCSSOutline(DrawList& list, float x, float y, float w, float h, float strokeWidth, uint32_t colour,
                     float offset, uint32_t style, const float radii[4]) {
    if (!(strokeWidth > 0) || !colorVisible(colour)) return;
    // Two strokes, each a third of the width, with a third left open between them. For width 6 and
    // offset 0 they are centred at 1 and 5, covering 0 to 2 and 4 to 6. Below a width of 3 the
    // outline falls through to the single stroke.
    if (style == kKwDouble && strokeWidth >= 3) {
        buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth / 6);
        list.strokeColor(colour, strokeWidth / 3, kStrokeDefault);
        buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth - strokeWidth / 6);
        list.strokeColor(colour, strokeWidth / 3, kStrokeDefault);
        return;
    }
    // The path runs along the middle of the stroke, so its inner edge lies exactly at the offset:
    // width 4 and offset 2 put the centre at 4, covering 2 to 6.
    buildOutlinePath(list, x, y, w, h, radii, offset + strokeWidth / 2);
    strokeWithBorderStyle(list, style, colour, strokeWidth);
}

// With no image table the background images, the blended composite and the border image are left
// out; colour, gradient, shadows, borders and outline are still painted. A null style paints
// nothing.
void paintStyledBox(DrawList& list, const jx::Rect& box, const ComputedStyle* style, float scale) {
    if (style) paintBox(list, box, *style, nullptr, scale);
}

void paintStyledBox(DrawList& list, const jx::Rect& box, const ComputedStyle* style,
                    ImageFragmentTable* images, float scale) {
    if (style) paintBox(list, box, *style, images, scale);
}

// Points the shared hooks at this painter; the box hook's int32_t argument is ignored here.
void installBoxPainter() {
    installedBoxPainter = [](DrawList& list, const jx::Rect& box, const ComputedStyle& style, int32_t,
                             ImageFragmentTable* images,
                             float scale) { paintBox(list, box, style, images, scale); };
    installedIconPainter = &paintGeneratedContent;
    installedOutlinePainter = &paintCSSOutline;
    installedPaintPropsFiller = [](const ComputedStyle& style, PaintProps& props, float scale) {
        style.fillPaintProps(props, scale);
    };
    // Raised once the hooks are set, so a generation number remembered from before the
    // installation no longer matches.
    ++boxPainterCacheGeneration;
}

} // namespace qv::css
