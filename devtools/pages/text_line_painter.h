#pragma once
// TextLinePainter: a few printf-formatted diagnostic lines over a widget,
// in the default monospace font at the widget's scale, each on a padded
// box; overlapping boxes are merged so a translucent background keeps one
// even density. Lines are collected and drawn on flush (the destructor
// flushes), so a local painter inside a paint routine is the usual use.
#include <cstdint>
#include <string>
#include <vector>

#include "base/block_alloc_vector.h"
#include "base/rect.h"
#include "ui/core/widget_types.h"

namespace qv {

class DrawList;
class Font;
class QVWidget;

// The union of the boxes as cells of the grid their edges make: every cell
// whose centre lies inside a box (edges included), x intervals outermost.
// The cells do not overlap and cover the union exactly.
void decomposeRectUnion(const jx::RectT<int32_t>* boxes, size_t count,
                        jx::BlockAllocVector<jx::RectT<int32_t>>& out);

class TextLinePainter {
public:
    TextLinePainter(DrawList& list, QVWidget* widget);
    ~TextLinePainter();
    TextLinePainter(const TextLinePainter&) = delete;
    TextLinePainter& operator=(const TextLinePainter&) = delete;

    void setPosition(int32_t x, int32_t y) { originX = x, originY = y; }
    // One line of text (cut to 1023 bytes; empty when the format fails).
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Draws what was collected and forgets it; the cursor stays.
    void flush();

    bool clip = true;
    int32_t originX = 0, originY = 0;
    int32_t cursorX = 0, cursorY = 0;
    jx::RectT<int32_t> contentRect;
    // 0xAARRGGBB-style words as the draw list takes them; alpha 0 draws no boxes.
    uint32_t backgroundColour = 0x80000000u;
    uint32_t textColour = 0xFFFFFFFFu;
    DpiScale dpi;
    // 0 none, 1 right, 2 bottom, 3 right and bottom.
    int32_t anchor = 0;
    int32_t marginX = 0, marginY = 0;

    struct Line {
        std::string text;
        int32_t x = 0, y = 0;
    };
    const jx::BlockAllocVector<Line>& lines() const { return lines_; }
    const jx::BlockAllocVector<jx::RectT<int32_t>>& boxes() const { return boxes_; }
    Font* font() const { return font_; }

private:
    DrawList& list_;
    Font* font_ = nullptr;
    jx::BlockAllocVector<Line> lines_;
    jx::BlockAllocVector<jx::RectT<int32_t>> boxes_;
};

} // namespace qv
