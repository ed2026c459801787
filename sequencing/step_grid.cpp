// The step grid's geometry and painting.
#include "sequencing/step_grid.h"

#include <algorithm>
#include <cmath>

#include "render/draw_list.h"

namespace qv {

namespace {
constexpr uint32_t kFillFlags = 4, kStrokeFlags = 16;

int32_t channel(uint32_t c, int shift) {
    return int32_t((c >> shift) & 0xffu);
}

void fillRounded(DrawList& d, const jx::RectF& r, float radius, uint32_t colour) {
    d.beginPath();
    d.roundedRect(r.x, r.y, r.width, r.height, radius);
    d.fillColor(colour, kFillFlags);
}

void strokeRounded(DrawList& d, const jx::RectF& r, float radius, uint32_t colour, float width) {
    d.beginPath();
    d.roundedRect(r.x, r.y, r.width, r.height, radius);
    d.strokeColor(colour, width, kStrokeFlags);
}

// A negative amount shrinks the rect: -2 moves each edge in by 2 and takes 4 off the width and
// height.
jx::RectF grown(const jx::RectF& r, float g) {
    return {r.x - g, r.y - g, r.width + 2 * g, r.height + 2 * g};
}
} // namespace

QVStepGrid::QVStepGrid() {
    flags |= kFocusable;
}

QVStepGrid::~QVStepGrid() = default;

QVID QVStepGrid::getCssTypeId(QVID& out) {
    out = QVID("QVStepGrid");
    return out;
}

jx::ImmutableString& QVStepGrid::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVStepGrid");
    return out;
}

// Accepts null, which leaves the grid without content. The selection revision is taken over so
// that the new model's existing selection does not count as a change, and a running gesture is
// dropped because it belongs to the old steps. The widget's octave settings overwrite the model's.
void QVStepGrid::setModel(seq::StepEditModel* model) {
    model_ = model;
    seenSelectionRevision_ = model ? model->selectionRevision : 0;
    gesture_ = Gesture::None;
    pushPropertiesToModel();
    invalidateLayout(1, true);
}

void QVStepGrid::setOctaveWrap(bool on) {
    octaveWrap_ = on;
    pushPropertiesToModel();
}

void QVStepGrid::setRowsPerOctave(int16_t rows) {
    rowsPerOctave_ = rows;
    pushPropertiesToModel();
}

// The widget holds the settings and the model receives copies. Values set while there is no model
// are kept and pushed by setModel.
void QVStepGrid::pushPropertiesToModel() {
    if (!model_) return;
    model_->octaveWrap = octaveWrap_ ? 1 : 0;
    model_->rowsPerOctave = rowsPerOctave_;
}

// Device pixels per design unit, 1.5 for a scale from 96 to 144. An unset scale counts as 1.
float QVStepGrid::devicePerDesign() const {
    const DpiScale d = getDpi();
    return d.from ? float(d.to) / float(d.from) : 1.0f;
}

// ---- geometry ----

int32_t QVStepGrid::columnCount() const {
    // At least 1 even for an empty model, because columnX and columnAt divide by it.
    return model_ ? std::max(model_->stepCount(), 1) : 1;
}

bool QVStepGrid::rowVisible(int32_t row) const {
    // The mask has 64 bits, so it cannot hide rows from 64 up; they always count as visible.
    if (row >= 64) return true;
    if (row < 0) return false;
    int32_t counted = 0;
    visibleRowCount(counted);
    if (!counted) return true; // the mask is not in effect
    return (rowMask >> row) & 1u;
}

// The number of visible rows m; rowsCounted is 0 when every row counts as
// visible (no mask, or a mask that shows none of the rows).
int32_t QVStepGrid::visibleRowCount(int32_t& rowsCounted) const {
    const int32_t r = model_ ? std::max(model_->rowCount(), 1) : 1;
    rowsCounted = 0;
    if (rowMask == 0) return r;
    int32_t m = 0;
    for (int32_t i = 0; i < r; ++i)
        if (i >= 64 || ((rowMask >> i) & 1u)) ++m;
    // A mask that hits none of the rows is ignored instead of emptying the grid, which also keeps
    // the result above zero for the divisions in rowY and rowAt. With four rows, mask 0b101 gives
    // 2 visible rows; a mask with only bit 9 set gives all 4.
    if (m == 0) return r;
    rowsCounted = 1;
    return m;
}

int32_t QVStepGrid::gridWidth() const {
    return fitToSize ? getContentRect().width : columnCount() * stepWidth;
}

int32_t QVStepGrid::gridHeight() const {
    int32_t counted = 0;
    const int32_t m = visibleRowCount(counted);
    return fitToSize ? getContentRect().height : m * rowHeight;
}

int32_t QVStepGrid::columnX(int32_t i) const {
    const int64_t n = columnCount(), w = gridWidth();
    // Rounds to the nearest pixel in 64 bits, so the product cannot overflow. Three columns over
    // 100 pixels start at 0, 33 and 67 and end at 100. A column ends where the next begins, so
    // rounding leaves no gaps.
    return int32_t((int64_t(i) * w + n / 2) / n);
}

// Left of the grid gives -1, but beyond the right edge gives the last column, so callers must test
// only for the negative case.
int32_t QVStepGrid::columnAt(int32_t x) const {
    const int64_t n = columnCount(), w = gridWidth();
    if (w < 1) return 0;
    if (x < 0) return -1;
    return int32_t(std::min<int64_t>(n - 1, int64_t(x) * n / w));
}

// Counts the visible rows above i, so a hidden row starts where the next one does and has no
// height. With mask 0b101, three rows and a rowHeight of 20, the rows start at 0, 20 and 20, and
// the grid ends at 40.
int32_t QVStepGrid::rowY(int32_t i) const {
    int32_t counted = 0;
    const int64_t m = visibleRowCount(counted), h = gridHeight();
    int64_t v = 0;
    if (!counted) {
        v = std::max(i, 0);
    } else {
        for (int32_t r = 0; r < i; ++r)
            if (r >= 64 || ((rowMask >> r) & 1u)) ++v;
    }
    return int32_t((v * h + m / 2) / m);
}

int32_t QVStepGrid::rowAt(int32_t y) const {
    int32_t counted = 0;
    const int64_t m = visibleRowCount(counted), h = gridHeight();
    if (h < 1) return 0;
    if (y < 0) return -1;
    // First finds which visible row lies at y, then walks the mask to turn that into a model row.
    // In the example of rowY, y 25 is visible row 1, which is model row 2.
    const int32_t k = int32_t(std::min<int64_t>(m - 1, int64_t(y) * m / h));
    if (!counted) return k;
    const int32_t rows = model_ ? model_->rowCount() : 1;
    int32_t seen = 0;
    for (int32_t r = 0; r < rows; ++r)
        if (r >= 64 || ((rowMask >> r) & 1u)) {
            if (seen == k) return r;
            ++seen;
        }
    return rows - 1;
}

int32_t QVStepGrid::contentWidth() const {
    return model_ ? columnX(model_->stepCount()) : 0;
}

int32_t QVStepGrid::totalRowHeight() const {
    return rowY(model_ ? model_->rowCount() : 1);
}

// Leaves room for the grid lines: at scale 1, a step between columns at 0 and 20 runs from 2 to
// 19. The width stops at 0 when columns are too narrow for that. A set cell height is used only if
// it is above 1 and below the row pitch, and is centred in the row.
jx::RectF QVStepGrid::stepRect(int32_t column, int32_t row, int32_t span) const {
    const float s = devicePerDesign();
    const float left = float(columnX(column)) + 2 * s;
    const float right = float(columnX(column + span)) - s;
    const float width = std::max(right - left, 0.0f);
    const float pitch = float(rowY(row + 1) - rowY(row)) + s;
    float height = pitch;
    const float cell = look.cellHeight > float(kUnsetLength) ? getDpi().scaleLengthF(look.cellHeight) : 0.0f;
    if (cell > 1 && cell < pitch) height = cell;
    const float top = float(rowY(row)) + (pitch - height) / 2;
    return {left, top, width, height};
}

uint32_t QVStepGrid::velocityColor(int32_t velocity) const {
    // Starts at 0.3 so that the quietest step still differs from the low colour: with a channel
    // going from 0 to 200, velocity 0 gives 60. The result is opaque whatever alpha the two look
    // colours have.
    const float t = 0.3f + 0.7f * float(velocity) / 127.0f;
    uint32_t out = 0xff000000u;
    for (int shift : {0, 8, 16}) {
        const int32_t low = channel(look.lowVelocityColor, shift),
                      high = channel(look.highVelocityColor, shift);
        const int32_t v = std::clamp(int32_t(float(low) + t * float(high - low)), 0, 255);
        out |= uint32_t(v) << shift;
    }
    return out;
}

void QVStepGrid::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    const int32_t w = std::max(contentWidth(), 1), h = std::max(totalRowHeight(), 1);
    // Minimum, preferred and maximum are equal, so the grid asks for exactly its content size, and
    // for at least one pixel when empty.
    out.minWidth = out.prefWidth = out.maxWidth = w;
    out.minHeight = out.prefHeight = out.maxHeight = h;
}

void QVStepGrid::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    const jx::Rect c = getContentRect();
    if (!fitToSize || !model_ || c.width <= 0 || c.height <= 0 || model_->stepCount() <= 0 ||
        model_->rowCount() <= 0)
        return;
    int32_t counted = 0;
    const int32_t m = visibleRowCount(counted);
    // Keeps the fixed cell sizes in step with the fitted grid: 325 pixels over 16 steps give 20.
    // The division drops the remainder, but painting works from the full width and spreads it over
    // the columns.
    stepWidth = std::max(c.width / model_->stepCount(), 1);
    rowHeight = std::max(c.height / m, 1);
    invalidate();
}

// ---- painting ----

void QVStepGrid::paintGrid(DrawList& d, int32_t w, int32_t) {
    const float s = devicePerDesign();
    const int32_t rows = model_->rowCount(), steps = model_->stepCount();
    const int32_t total = totalRowHeight();
    for (int32_t r = 0; r < rows; ++r) {
        uint32_t colour = (r & 1) ? look.rowAltColor : look.rowColor;
        // The current row's highlight wins over both the piano colouring and the alternating one.
        if (look.highlightCurrentRow && r == currentRow) {
            colour = look.currentRowColor;
        } else if (look.pianoRows == 1) {
            // The top row is the highest note. With 12 rows and base note 0, row 0 is pitch class
            // 11, row 1 is 10, a black key, and row 11 is 0. The second modulo keeps the class
            // positive for a negative base note.
            const int32_t c = ((rows + look.baseNote - r - 1) % 12 + 12) % 12;
            const bool black = c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
            colour = black ? look.rowAltColor : look.rowColor;
        }
        const int32_t y = rowY(r);
        d.fillRect(0, float(y), float(w), float(rowY(r + 1) - y), colour);
    }
    for (int32_t i = 0; i <= steps; ++i) {
        if ((i == 0 || i == steps) && !look.drawEdgeLines) continue;
        // The test for 16 comes first, since every multiple of 16 is also one of 4.
        const uint32_t colour = i % 16 == 0  ? look.barLineColor
                                : i % 4 == 0 ? look.beatLineColor
                                             : look.stepLineColor;
        d.fillRect(float(columnX(i)), 0, s, float(total), colour);
    }
    const int32_t columnsWidth = contentWidth();
    for (int32_t i = 0; i <= rows; ++i)
        d.fillRect(0, float(rowY(i)), float(columnsWidth), s, look.stepLineColor);
    // A play column outside the steps, such as -1, draws nothing. It is painted before the steps,
    // so they stay on top of it.
    if (playColumn >= 0 && playColumn < steps) {
        const int32_t x = columnX(playColumn);
        d.fillRect(float(x), 0, float(columnX(playColumn + 1) - x), float(total), look.playColumnColor);
    }
}

void QVStepGrid::onPaint(DrawList& d, PaintProps&) {
    const jx::Rect c = getContentRect();
    // Returns before save(), so save and restore stay paired. paintGrid relies on this check and
    // uses the model without testing it again.
    if (c.width <= 0 || c.height <= 0 || !model_) return;
    const float s = devicePerDesign();
    d.save();
    d.clipRectInt({0, 0, c.width, c.height});
    d.fillRect(0, 0, float(c.width), float(c.height), look.backgroundColor);
    paintGrid(d, c.width, c.height);
    if (drawSteps) {
        const int32_t rows = model_->rowCount(), steps = model_->stepCount();
        for (const seq::EditStep& step : model_->steps) {
            if (step.row < 0 || step.row >= rows || step.step < 0 || step.step >= steps) continue;
            // Rows the mask hides have no height: their steps are not drawn.
            if (!rowVisible(step.row)) continue;
            paintStep(d, step);
        }
    }
    if (showRubberBand && gesture_ == Gesture::RubberBand) {
        // The smaller coordinate and the absolute distance give a proper rect whichever way the
        // band was dragged.
        const float x0 = float(std::min(pressPoint_.x, currentPoint_.x));
        const float y0 = float(std::min(pressPoint_.y, currentPoint_.y));
        const float w = float(std::abs(currentPoint_.x - pressPoint_.x));
        const float h = float(std::abs(currentPoint_.y - pressPoint_.y));
        d.fillRect(x0, y0, w, h, look.rubberBandColor);
        // The outline is inset by half its width so that it stays inside the band, and its alpha
        // is forced to full to stand out from the fill.
        d.strokeRect(x0 + s / 2, y0 + s / 2, std::max(w - s, 0.0f), std::max(h - s, 0.0f),
                     look.rubberBandColor | 0xff000000u, s);
    }
    d.restore();
}

void QVStepGrid::paintStep(DrawList& d, const seq::EditStep& step) {
    const float s = devicePerDesign();
    const DpiScale dpi = getDpi();
    // Bit 0 of the flags stretches the step over two columns.
    const int32_t span = (step.flags & 1) ? 2 : 1;
    jx::RectF r = stepRect(step.step, step.row, span);
    float radius = dpi.scaleLengthF(look.stepCornerRadius);
    if (look.dotShape == 1) {
        // The dot is a square centred in the step's rect, with its radius at half the side to make
        // a circle. One line width is left above and below unless that would leave a height of 1
        // or less.
        const float inner = r.height - 2 * s > 1 ? r.height - 2 * s : r.height;
        const float side = std::min(r.width, inner);
        r = {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
        radius = side / 2;
    }
    const bool bordered = (look.borderColor >> 24) != 0;
    const float b = bordered ? dpi.scaleLengthF(look.borderWidth) : 0.0f;
    // A border with zero alpha is off and takes no room. Otherwise the fill shrinks by the whole
    // border width and the border is stroked half a width in: with width 2 the fill starts at 2
    // and the stroke covers 0 to 2.
    const jx::RectF fill = grown(r, -b);
    fillRounded(d, fill, std::max(radius - b, 0.0f), velocityColor(step.velocity));
    if (step.ratchet > 1) {
        const float part = fill.width / float(step.ratchet);
        // Draws one line fewer than the ratchet count, so 4 gives three lines at the quarters, and
        // 1 or less gives none.
        for (int32_t i = 1; i < step.ratchet; ++i)
            d.fillRect(fill.x + float(i) * part, fill.y, s, fill.height, look.ratchetLineColor);
    }
    // Runs after the fill but before the border and selection outline, so custom drawing cannot
    // cover those two.
    paintStepHook(d, step, fill);
    if (bordered) strokeRounded(d, grown(r, -b / 2), std::max(radius - b / 2, 0.0f), look.borderColor, b);
    if (step.selected) {
        const float w = std::max(dpi.scaleLengthF(look.selectionWidth), 1.0f);
        // The sign puts the outline wholly outside or inside the step's edge: the path moves by
        // half the width, and the stroke fills the other half back to the edge.
        const float g = look.outlineOutside ? w : -w;
        strokeRounded(d, grown(r, g / 2), std::max(radius + g / 2, 0.0f), look.selectionColor, w);
    }
}

void QVStepGrid::paintStepHook(DrawList& d, const seq::EditStep& step, const jx::RectF& fill) {
    if (onPaintStep_) onPaintStep_(d, step, fill);
}

} // namespace qv
