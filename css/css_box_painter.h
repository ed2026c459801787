#pragma once
// The CSS box painter as the widget core calls it: background, borders,
// shadows, outline and images of a box (part 0) or of its ::before (1) and
// ::after (2) pseudo-elements, and the text values a style hands to the
// paint props. Until the CSS engine installs its painter nothing is drawn,
// and a style hands on only its colour and text shadows.
#include <cstdint>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "css/computed_style.h"
#include "ui/core/paint_props.h"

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

// The style engine's painter (css_box_paint.cpp): shadows, the background
// colour, borders and outline of a border box, in the list's current
// coordinates; the list's state after the call equals the state before it.
// A null style paints nothing.
void paintStyledBox(DrawList& list, const jx::Rect& box, const ComputedStyle* style, float scale);
void paintStyledBox(DrawList& list, const jx::Rect& box, const ComputedStyle* style,
                    ImageFragmentTable* images, float scale);
// Strokes an outline around a box at a distance (device pixels): solid,
// dashed, dotted, or double when at least 3 wide.
void paintCSSOutline(DrawList& list, float x, float y, float width, float height, float strokeWidth,
                     uint32_t colour, float offset, uint32_t style, const float radii[4]);
// Makes paintCSSBox draw through paintStyledBox, paintCSSIcon through
// paintGeneratedContent and fillPaintProps through the style's own.
void installBoxPainter();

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

// The style engine's icon painter (css_icon_paint.cpp); nothing without
// content or with no opacity. Text measures and draws through css_text.h.
void paintGeneratedContent(DrawList& list, const jx::Rect& box, const ComputedStyle& style, uint32_t colour,
                           int32_t alignMode, ImageFragmentTable* images, float scale,
                           jx::StringView attributeText, const jx::FontDescription& parentFont,
                           int32_t renderMode);
// The font generated content draws in: the style's font over the parent's,
// 12 px when no size is set, times scale, and the "FontAwesome" family for
// a literal without a family (left unset when no such family is
// registered). `size` receives the unscaled size.
jx::FontDescription generatedContentFont(const ComputedStyle& style, const jx::FontDescription& parentFont,
                                         float scale, bool attributeText, float& size);

// The box painter's cache generation; it grows whenever the painter's
// caches are dropped and is mixed into the keys of cached effect layers.
inline uint32_t boxPainterCacheGeneration = 0;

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
