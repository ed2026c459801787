#pragma once
// The record the paint pass hands down the widget tree and to onPaint:
// text values, the accumulated scale, the parent states for descendants'
// styles, the clip in the widget's coordinates and the paint marks.
#include <cstdint>

#include "base/rect.h"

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
    uint32_t textShadow = 0;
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
