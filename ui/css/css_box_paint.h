#pragma once
// The CSS engine's painters behind the box painter's hooks
// (ui/style/css_box_painter.h): boxes, outlines and generated content.
#include <cstdint>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/rect.h"
#include "ui/style/computed_style.h"
#include "ui/style/css_box_painter.h"

namespace qv {
class DrawList;
class ImageFragmentTable;
} // namespace qv

namespace qv::css {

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

// The style engine's icon painter (css_icon_paint.cpp); nothing without
// content or with no opacity. Text measures and draws through css_text.h.
void paintGeneratedContent(DrawList& list, const jx::Rect& box, const ComputedStyle& style, uint32_t colour,
                           int32_t alignMode, ImageFragmentTable* images, float scale,
                           jx::StringView attributeText, const jx::FontDescription& parentFont,
                           int32_t renderMode);
// The font generated content draws in: the style's font over the parent's,
// 12 px when no size is set, times scale, and the "FontAwesome" family for
// a literal whose style names no family, whatever the parent's family
// (the inherited one when no such family is registered). `size` receives
// the unscaled size.
jx::FontDescription generatedContentFont(const ComputedStyle& style, const jx::FontDescription& parentFont,
                                         float scale, bool attributeText, float& size);

} // namespace qv::css
