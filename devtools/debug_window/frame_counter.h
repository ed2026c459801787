#pragma once
// The frame counter: a small box of text that the UI context paints over
// every viewport while "Show frame rate" is on. With continuous repaint
// it shows the frame rate and the frame time, otherwise one digit that
// steps with every frame produced.
#include <cstdint>

#include "base/developer_overlays.h"

namespace qv {

class DrawList;
class QVWidget;
struct Viewport;

// The counter's text into a 32-byte buffer (31 characters at most).
void formatFrameCounter(char (&text)[32], const FrameCounterFigures& figures);
// Draws the counter into the root's corner (0 top left, 1 top right, 2
// bottom left, 3 bottom right; other values count as 0) at the insets in
// design pixels. Nothing without a font for the root.
void drawFrameCounter(DrawList& list, QVWidget* root, int32_t corner, int32_t insetX, int32_t insetY,
                      const FrameCounterFigures& figures);
// drawFrameCounter with the viewport's root.
void paintFrameCounterOverlay(DrawList& list, Viewport& viewport, int32_t corner, int32_t insetX,
                              int32_t insetY, const FrameCounterFigures& figures);

} // namespace qv
