// The note grid's painting: rows, time lines, region shading, layers,
// notes with their marks and names, the selection range, the caret, the
// playhead and the rubber band.
#include <algorithm>
#include <cmath>

#include "render/draw_list.h"
#include "sequencing/model/ticks.h"
#include "sequencing/note_grid.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {
// The top byte of each colour is its alpha. The shade, caret and band are translucent, so what was
// painted before them stays visible.
constexpr uint32_t kGroupBarColor = 0xFFDAC757u, kRegionShade = 0x60909090u, kCaretColor = 0xB0F0F0F0u,
                   kBandFill = 0x30FFFFFFu;

// Replaces the alpha instead of scaling it: 0xFFD8A8B6 with 0x24 becomes 0x24D8A8B6.
uint32_t withAlpha(uint32_t colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}
} // namespace

// Blends each channel from the edge colour towards the note colour by velocity, from 35% at
// velocity 0 to 100% at 127. With the default colours a channel runs from 110 to 154, so velocity
// 0 gives 125 and velocity 64 gives 139. Muted notes skip the blend.
uint32_t QVNoteGrid::noteFillColor(const seq::NoteGridNote& note) const {
    if (note.flags & seq::NoteGridModel::kMutedFlag) return mutedNoteColor;
    const float k = 0.35f + 0.65f * float(note.velocity) / 127.0f;
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const float e = float((noteEdgeColor >> shift) & 0xFFu), n = float((noteColor >> shift) & 0xFFu);
        // The clamp keeps a velocity above 127 from spilling one channel's bits into the next.
        out |= uint32_t(std::clamp(int32_t(e + k * (n - e)), 0, 255)) << shift;
    }
    return out;
}

void QVNoteGrid::paintRows(DrawList& d, const jx::Rect& r) {
    const float rh = float(view.rowHeight);
    // rowAt clamps to the existing rows, so an area taller than all rows ends at the last one. The
    // test against rowCount covers a grid without rows.
    for (int32_t row = view.rowAt(0); row <= view.rowAt(r.height) && row < view.rowCount; ++row) {
        const int32_t p = view.rowPitch[row];
        const float y = float(view.yOfPitch(p));
        // The second modulo keeps the pitch class in 0 to 11 for a negative pitch too. Pitch 61
        // gives 1, a black key.
        const int32_t c = ((p % 12) + 12) % 12;
        const bool black = c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
        d.fillRect(float(r.x), y, float(r.width), rh, black ? blackRowColor : whiteRowColor);
        // Bit c of the mask stands for pitch class c, and a mask of 0 turns the tint off.
        if (scaleMask != 0 && ((scaleMask >> c) & 1u))
            d.fillRect(float(r.x), y, float(r.width), rh - 1, withAlpha(scaleTintColor, 0x24));
        if (p % 12 == 0) d.fillRect(float(r.x), y, float(r.width), 1, barLineColor);
    }
}

void QVNoteGrid::paintTimeLines(DrawList& d, const jx::Rect& r) {
    // Lines closer than one pixel are left out. The negated comparison also rejects NaN, and
    // passing it means pixelsPerTick is above zero for the division below.
    if (view.gridStep <= 0 || view.beatLength <= 0 || view.barLength <= 0 ||
        !(view.pixelsPerTick * double(view.gridStep) >= 1))
        return;
    int64_t t = seq::ticksFromDouble(view.scrollX / view.pixelsPerTick);
    // Rounds down to a grid line, so the first one can lie left of the area and is skipped in the
    // loop.
    t -= t % view.gridStep;
    // Each x is worked out anew from its tick, so no rounding error builds up across the width.
    for (double x = view.xOf(t); x <= double(r.x + r.width); t += view.gridStep, x = view.xOf(t)) {
        if (x < double(r.x)) continue;
        // Bars are tested before beats, because a bar line usually falls on a beat as well: the
        // default bar is four beats long.
        const uint32_t colour = t % view.barLength == 0    ? barLineColor
                                : t % view.beatLength == 0 ? beatLineColor
                                                           : gridLineColor;
        d.fillRect(float(x), float(r.y), 1, float(r.height), colour);
    }
}

// Reference layers come first, so the model's own notes cover them. Notes shorter than two pixels
// are drawn two pixels wide to stay visible.
void QVNoteGrid::paintNotes(DrawList& d, const jx::Rect& r) {
    const float rh = float(view.rowHeight);
    const double left = double(r.x), right = double(r.x + r.width);
    for (const NoteGridLayer& layer : layers)
        for (const NoteGridLayerNote& n : layer.notes) {
            const double x = view.xOf(n.start), w = double(n.length) * view.pixelsPerTick;
            if (x + w < left || x > right) continue;
            d.fillRect(float(x), float(view.yOfPitch(n.pitch)), float(std::max(2.0, w)), rh - 1,
                       withAlpha(layer.color, 0x55));
        }
    const bool names = view.rowHeight >= px(11);
    const int32_t nameWidth = px(22);
    for (const seq::NoteGridNote& n : model_->notes) {
        const double x = view.xOf(n.start), w = double(n.length) * view.pixelsPerTick;
        if (x + w < left || x > right) continue;
        const float fx = float(x), fy = float(view.yOfPitch(n.pitch)), fw = float(std::max(2.0, w));
        d.fillRect(fx, fy, fw, rh - 1, noteFillColor(n));
        if (n.selected)
            d.strokeRect(fx, fy, fw, rh - 1, selectionColor, 2);
        else
            d.strokeRect(fx, fy, fw, rh - 1, noteEdgeColor, 1);
        if (n.percent < 100 && view.rowHeight >= 8) d.fillRect(fx + 1, fy + 1, 4, 4, labelColor);
        if (n.group != 0) d.fillRect(fx, fy, 2, rh - 1, kGroupBarColor);
        if (names && w >= double(nameWidth)) {
            d.save();
            // Clipping to the note keeps a long name from running over its neighbour.
            d.clipRectInt({int32_t(fx), int32_t(fy), int32_t(w), view.rowHeight});
            TextDrawParams text;
            text.initWithFontColorFlags(getFont(), labelColor, 17);
            drawText(d, text, fx + 3, fy + 1, formatNoteName(n.pitch));
            d.restore();
        }
    }
}

void QVNoteGrid::paintMarks(DrawList& d, const jx::Rect& r) {
    const double left = double(r.x), right = double(r.x + r.width);
    int64_t first = 0, end = 0;
    if (model_->selectedCount() > 0 && model_->selectionRange(first, end) && first < end) {
        const double x1 = view.xOf(first), x2 = view.xOf(end);
        if (x2 >= left && right >= x1) {
            const float h = float(px(7));
            d.fillRect(float(x1), float(r.y), float(x2 - x1), 2, withAlpha(selectionColor, 0x70));
            d.fillRect(float(x1), float(r.y), 3, h, selectionColor);
            // Both handles lie inside the range, so the right one starts three pixels before its
            // end.
            d.fillRect(float(x2 - 3), float(r.y), 3, h, selectionColor);
        }
    }
    const double caret = view.xOf(caretTime);
    if (left <= caret && caret <= right)
        d.fillRect(float(caret), float(r.y), 1, float(r.height), kCaretColor);
    if (playhead >= 0 && view.sequenceLength > 0) {
        // Wraps a running position into the sequence: with a length of 1000, a playhead at 2300 is
        // drawn at 300.
        const int64_t at = ((playhead % view.sequenceLength) + view.sequenceLength) % view.sequenceLength;
        const double x = view.xOf(at);
        if (left <= x && x <= right) d.fillRect(float(x), float(r.y), 1.5f, float(r.height), playheadColor);
    }
    // The drag corners can come in any order. The higher pitch gives the top edge, and one row
    // height is added so the lowest row is covered whole.
    if (dragMode_ == 4) {
        const double x1 = view.xOf(std::min(dragStartTime_, dragTime_));
        const double x2 = view.xOf(std::max(dragStartTime_, dragTime_));
        const double top = view.yOfPitch(std::max(dragStartPitch_, dragPitch_));
        const double bottom = view.yOfPitch(std::min(dragStartPitch_, dragPitch_)) + view.rowHeight;
        d.fillRect(float(x1), float(top), float(x2 - x1), float(bottom - top), kBandFill);
        d.strokeRect(float(x1), float(top), float(x2 - x1), float(bottom - top), selectionColor, 1);
    }
}

// Later steps paint over earlier ones: rows, time lines, region shading, notes, then marks.
// Without a model nothing is drawn, not even the rows.
void QVNoteGrid::onPaint(DrawList& d, PaintProps&) {
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0 || !model_) return;
    d.save();
    d.clipRectInt(r);
    paintRows(d, r);
    paintTimeLines(d, r);
    const double a = double(regionStart) * view.pixelsPerTick - view.scrollX;
    if (a > double(r.x))
        d.fillRect(float(r.x), float(r.y), float(std::min(double(r.x + r.width), a) - r.x), float(r.height),
                   kRegionShade);
    const double b = view.xOf(seq::addTicks(regionStart, view.sequenceLength));
    if (double(r.x + r.width) > b) {
        // When the region ends left of the view, the shading starts at the view's edge and covers
        // all of it.
        const double from = std::max(double(r.x), b);
        d.fillRect(float(from), float(r.y), float(double(r.x + r.width) - from), float(r.height),
                   kRegionShade);
    }
    paintNotes(d, r);
    paintMarks(d, r);
    d.restore();
}

} // namespace qv
