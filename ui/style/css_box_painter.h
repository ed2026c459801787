#pragma once
// The CSS box painter as the widget core calls it: background, borders,
// shadows, outline and images of a box (part 0) or of its ::before (1) and
// ::after (2) pseudo-elements, and the text values a style hands to the
// paint props. Until the CSS engine installs its painter nothing is drawn,
// and a style hands on only its colour and text shadows; the CSS engine's
// painters are declared in ui/css/css_box_paint.h.
#include <atomic>
#include <cstdint>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "ui/style/computed_style.h"
#include "ui/style/paint_props.h"

namespace qv {
class DrawList;
class ImageFragmentTable;
} // namespace qv

namespace qv::css {

// `images`: the fragments image keys are looked up in (the style
// context's table the widget's variant set records); null skips every
// image.
using PaintCSSBoxFunction = void (*)(DrawList& list, const jx::Rect& box, const ComputedStyle& style,
                                     int32_t part, ImageFragmentTable* images, float scale);
inline PaintCSSBoxFunction installedBoxPainter = nullptr;

inline void paintCSSBox(DrawList& list, const jx::Rect& box, const ComputedStyle& style, int32_t part,
                        ImageFragmentTable* images, float scale) {
    if (installedBoxPainter) installedBoxPainter(list, box, style, part, images, scale);
}

// The content of a ::before or ::after pseudo-element (a literal or the
// element attribute its style names) placed in the widget's box: its own
// box painted, then its text in `colour`, aligned by alignMode (1 left,
// 2 centre, 3 right), in the style's font over the parent's.
using PaintCSSIconFunction = void (*)(DrawList& list, const jx::Rect& box, const ComputedStyle& style,
                                      uint32_t colour, int32_t alignMode, ImageFragmentTable* images,
                                      float scale, jx::StringView attributeText,
                                      const jx::FontDescription& parentFont, int32_t renderMode);
inline PaintCSSIconFunction installedIconPainter = nullptr;

inline void paintCSSIcon(DrawList& list, const jx::Rect& box, const ComputedStyle& style, uint32_t colour,
                         int32_t alignMode, ImageFragmentTable* images, float scale,
                         jx::StringView attributeText, const jx::FontDescription& parentFont,
                         int32_t renderMode) {
    if (installedIconPainter)
        installedIconPainter(list, box, style, colour, alignMode, images, scale, attributeText, parentFont,
                             renderMode);
}

// Strokes an outline around the box (x, y, width, height) at `offset`
// outside it, in device pixels, of the outline style keyword `style`
// (solid, dashed, dotted or double), its corners following `radii`
// (top left, top right, bottom right, bottom left). The widget core's
// focus ring draws through it; until the CSS engine installs its painter
// the widget core strokes a solid outline itself.
using PaintCSSOutlineFunction = void (*)(DrawList& list, float x, float y, float width, float height,
                                         float strokeWidth, uint32_t colour, float offset, uint32_t style,
                                         const float radii[4]);
inline PaintCSSOutlineFunction installedOutlinePainter = nullptr;

// The box painter's cache generation; it grows whenever the painter's
// caches are dropped and is mixed into the keys of cached effect layers.
// Atomic: style contexts of several UI threads drop their images at once.
inline std::atomic<uint32_t> boxPainterCacheGeneration{0};

// The style's text shadows into the props: its list when it has one, none
// when it sets an empty one, the inherited ones otherwise.
inline void fillTextShadowProps(const ComputedStyle& style, PaintProps& props) {
    if (!style.textShadowSet) return;
    props.textShadows = style.textShadowCount ? style.textShadows : nullptr;
    props.textShadowCount = style.textShadows ? style.textShadowCount : 0;
}

using FillPaintPropsFunction = void (*)(const ComputedStyle& style, PaintProps& props, float scale);
inline FillPaintPropsFunction installedPaintPropsFiller = nullptr;

// Writes text colour, second colour, decoration, alignment and text shadow of a style into the props.
inline void fillPaintProps(const ComputedStyle& style, PaintProps& props, float scale) {
    if (installedPaintPropsFiller) {
        installedPaintPropsFiller(style, props, scale);
        return;
    }
    if (style.colorSet) props.textColor = style.color;
    fillTextShadowProps(style, props);
}

} // namespace qv::css
