#pragma once
// The record the paint pass hands down the widget tree and to onPaint:
// text values, the accumulated scale, the parent states for descendants'
// styles, the clip in the widget's coordinates and the paint marks.
#include <cstdint>

#include "base/rect.h"

namespace qv::css {
struct ShadowValue;
}

namespace qv {

class QVWidget;

struct PaintProps {
    uint32_t textColor = 0;
    uint32_t secondColor = 0;
    uint32_t backgroundColor = 0;
    uint32_t decorationBits = 0;
    uint32_t decorationColor = 0;
    float decorationThickness = 0;
    uint32_t textAlign = 0;
    // The text shadows in effect (offsets in unscaled pixels; painted last
    // to first under the text), pointing into the style that set them.
    const css::ShadowValue* textShadows = nullptr;
    uint8_t textShadowCount = 0;
    // A copy of the text at an offset in unscaled pixels, in its own colour,
    // painted after the shadows (an engraved or embossed look).
    uint8_t extraOffsetOn = 0;
    int16_t extraOffsetX = 0, extraOffsetY = 0;
    uint32_t extraOffsetColor = 0;
    float scale = 1.0f;
    int32_t textRenderMode = 2;
    // Parent states handed to descendants, and ancestor states their rules depend on.
    uint32_t stateBits = 0;
    uint32_t ancestorStateBits = 0;
    uint8_t noCulling = 0;
    uint8_t backgroundPainted = 0;
    uint8_t noLayerCaching = 0;
    uint8_t rerecordLayers = 0;
    // The part of the widget to paint, in its own coordinates, and the
    // first child to paint (null: the first one).
    jx::Rect clip;
    QVWidget* firstChild = nullptr;
};

// A 32-bit mix of every member of the props, the clip and whether the
// target list is itself a layer; equal inputs give equal keys.
uint32_t paintCacheKey(const PaintProps& props, const jx::Rect& clip, bool intoLayer);

} // namespace qv
