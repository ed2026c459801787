#pragma once
// A style context's defaults block: the default font, the default spacing
// of layouts, the disabled opacity and the focus ring. A widget without a
// style context (or a context without a block) reads the built-in block.
#include <cstdint>

#include "base/font_description.h"

namespace qv::css {

struct StyleDefaults {
    jx::FontDescription defaultFont;
    int32_t spacing = 5; // design pixels
    float disabledOpacity = 0;
    // The focus ring: width in design pixels, 0 for none, and its switch;
    // its colour and its distance outside the box (design pixels).
    float focusBorder = 0;
    bool focusRingOn = true;
    uint32_t focusBorderColor = 0xff3139f8u;
    float focusBorderOffset = 1.0f;
    // Text colour and alignment (1 left, 2 centre, 3 right) where neither a
    // style nor its parent sets one.
    uint32_t textColor = 0xff838383u;
    int32_t textAlign = 1;
};

} // namespace qv::css
