#pragma once
// The CSS box painter as the widget core calls it: background, borders,
// shadows, outline and images of a box (part 0) or of its ::before (1) and
// ::after (2) pseudo-elements. Until the CSS engine installs its painter
// nothing is drawn.
#include <cstdint>

#include "base/rect.h"
#include "css/computed_style.h"

namespace qv {
class DrawList;
}

namespace qv::css {

using PaintCSSBoxFunction = void (*)(DrawList& list, const jx::Rect& box, const ComputedStyle& style,
                                     int32_t part, float scale);
inline PaintCSSBoxFunction installedBoxPainter = nullptr;

inline void paintCSSBox(DrawList& list, const jx::Rect& box, const ComputedStyle& style, int32_t part,
                        float scale) {
    if (installedBoxPainter) installedBoxPainter(list, box, style, part, scale);
}

} // namespace qv::css
