/*
 * Lets the user pick one of several options laid out in a grid, by pointer, arrow keys or hover.
 * Input is turned into a cell, the cell into an option index, and the index goes to selectIndex,
 * which clamps it, stores it and sends the change event. The outside value is the index plus a
 * minimum, so setValueDouble and getValueDouble convert between the two. Geometry is worked out
 * from the content rectangle on each use, with the same inset for cell rectangles and hit testing.
 */
#include "audio_ui/selector.h"

#include <algorithm>
#include <cmath>

#include "ui/core/pointer_state.h"
#include "ui/widgets/button.h"

namespace qv {

SelectorGrid::SelectorGrid(int32_t n, int32_t columnSetting, bool hFirst)
    : count(n), columns(n > 0 ? std::min(std::max(columnSetting, 1), n) : 1), horizontalFirst(hFirst) {
    // Rounds up, so 7 options in 3 columns take 3 rows with two empty cells. With no options there
    // is one column and no rows, so callers that divide by the rows must check the count first.
    rows = (count + columns - 1) / columns;
}

QV_CSS_TYPE_NAMED(QVSelector)

QVSelector::QVSelector() {
    flags |= kFocusable;
}

const jx::ImmutableString& QVSelector::optionImage(int32_t i) const {
    // A static empty string gives an out-of-range index something lasting to refer to.
    static const jx::ImmutableString kNone;
    return i >= 0 && i < int32_t(optionImages_.size()) ? optionImages_[size_t(i)] : kNone;
}

void QVSelector::setOptions(const char* const* labels, int32_t count) {
    options_.clear();
    // Images belong to the old options and are dropped, so setOptionImages has to be called after
    // this.
    optionImages_.clear();
    for (int32_t i = 0; i < count; ++i)
        options_.push_back(jx::ImmutableString(labels && labels[i] ? labels[i] : ""));
    // A shorter list pulls the selection to its last option, or to -1 for an empty list, without
    // sending a change event.
    if (selectedIndex_ >= count) selectedIndex_ = count - 1;
    fitFontSize();
    invalidate();
}

void QVSelector::setOptionImages(const char* const* names, int32_t count) {
    // Sized to the options, not to the given names: surplus names are ignored and options without
    // a name keep an empty image.
    optionImages_.assign(options_.size(), jx::ImmutableString());
    for (int32_t i = 0; i < count && i < optionCount(); ++i)
        if (names && names[i] && names[i][0]) optionImages_[size_t(i)] = jx::ImmutableString(names[i]);
    invalidate();
}

void QVSelector::setColumns(int32_t n) {
    columns_ = n < 2 ? 1 : n;
    fitFontSize();
    invalidate();
}

void QVSelector::setHorizontalFirst(bool on) {
    if (on == horizontalFirst_) return;
    horizontalFirst_ = on;
    invalidate();
}

void QVSelector::setFontSize(float size) {
    fontSize_ = size;
    fitFontSize();
    invalidate();
}

void QVSelector::setPreviousSelected(int32_t i) {
    if (i == previousSelected_) return;
    previousSelected_ = i;
    invalidate();
}

void QVSelector::selectIndex(int32_t index, bool pending) {
    index = std::max(index, allowNoSelection_ ? -1 : 0);
    // The upper limit applies just when options exist, so an index set on an empty selector is
    // kept until setOptions trims it.
    if (optionCount() > 0 && index >= optionCount()) index = optionCount() - 1;
    // Dragging within one cell therefore sends a single change event.
    if (index == selectedIndex_) return;
    selectedIndex_ = index;
    invalidate();
    // Sent after the index is stored, so a handler that reads the value sees the new one. The
    // repeat field tells a pending change (1) from a final one (0).
    WidgetEvent changed(kEventChanged);
    changed.repeat = pending ? 1 : 0;
    invokeEvent(this, changed);
}

void QVSelector::setValueDouble(double x) {
    if (std::isnan(x)) return;
    const double d = x - minimum_;
    // Rounds halves away from zero: with a minimum of 1, the value 3.5 is 2.5 above it and selects
    // index 3. The clamp below keeps the conversion to int in range.
    const double rounded = d >= 0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5);
    selectIndex(int32_t(std::clamp(rounded, -2147483647.0, 2147483647.0)), false);
}

double QVSelector::getValueDouble() const {
    // No selection reads the same as the first option being selected.
    return double(std::max(selectedIndex_, 0)) + minimum_;
}

// ---- geometry ----

int32_t QVSelector::gridInset() const {
    const jx::Rect c = getContentRect();
    // A twentieth of the shorter side, kept within 2 to 8 pixels: a 100 by 60 area gets 3.
    return std::clamp(std::min(c.width, c.height) / 20, 2, 8);
}

jx::Rect QVSelector::cellRect(int32_t index) const {
    const SelectorGrid g = grid();
    const jx::Rect c = getContentRect();
    const int32_t inset = gridInset();
    // Cell sizes stay fractional until the end so that truncation does not add up. With 96 usable
    // pixels in 7 columns, column 6 starts 82 pixels in, where whole 13-pixel cells would put it
    // at 78.
    const float cw = float(c.width - 2 * inset) / float(g.columns),
                ch = float(c.height - 2 * inset) / float(g.rows);
    const int32_t col = g.columnOf(index), row = g.rowOf(index);
    return {int32_t(float(c.x + inset) + float(col) * cw), int32_t(float(c.y + inset) + float(row) * ch),
            int32_t(cw), int32_t(ch)};
}

int32_t QVSelector::optionAt(WidgetPoint p) const {
    const SelectorGrid g = grid();
    const jx::Rect c = getContentRect();
    const int32_t inset = gridInset(), w = c.width - 2 * inset, h = c.height - 2 * inset;
    if (g.count == 0 || w <= 0 || h <= 0) return -1;
    // Clamping gives points in the inset, or outside the widget, to the nearest edge cell. Callers
    // that care about leaving the widget must test for it themselves.
    const int32_t col = std::clamp(g.columns * (p.x - inset - c.x) / w, 0, g.columns - 1);
    const int32_t row = std::clamp((p.y - inset - c.y) * g.rows / h, 0, g.rows - 1);
    const int32_t index = g.indexAt(col, row);
    // Empty cells at the end of the grid are no option.
    return index < g.count ? index : -1;
}

void QVSelector::moveSelection(int32_t dx, int32_t dy) {
    const SelectorGrid g = grid();
    if (g.count == 0) return;
    // With nothing selected, movement starts from the previous selection, or from the first
    // option.
    const int32_t start = selectedIndex_ >= 0 ? selectedIndex_ : std::max(previousSelected_, 0);
    int32_t col = g.columnOf(start), row = g.rowOf(start);
    // Steps on over empty cells, with the cell count bounding the search. With 7 options laid row
    // by row in 3 columns, moving right from the last one passes two empty cells and wraps to the
    // first.
    for (int32_t step = 0; step < g.columns * g.rows; ++step) {
        if (dy != 0) {
            row += dy;
            if (row >= g.rows) row = 0, col = (col + 1) % g.columns;
            if (row < 0) row = g.rows - 1, col = (col - 1 + g.columns) % g.columns;
        } else {
            col += dx;
            if (col >= g.columns) col = 0, row = (row + 1) % g.rows;
            if (col < 0) col = g.columns - 1, row = (row - 1 + g.rows) % g.rows;
        }
        const int32_t index = g.indexAt(col, row);
        if (index >= 0 && index < g.count) {
            // The minimum is added because setValueDouble subtracts it again. This path makes
            // keyboard changes final, unlike pointer changes, which carry pointerPending_.
            setValueDouble(double(index) + minimum_);
            return;
        }
    }
}

// ---- events ----

void QVSelector::onHoverChanged(bool hovered, bool byTouch) {
    QVWidget::onHoverChanged(hovered, byTouch);
    if (!hovered && hoveredIndex_ >= 0) {
        hoveredIndex_ = -1;
        invalidate();
    }
}

bool QVSelector::onPointer(WidgetEvent& event) {
    // Only the primary button or touch turns the selector: a middle or right
    // drag leaves it alone (a move carries the button that is held).
    const bool primary =
        event.button == 1 || event.touch || event.type == kEventTouchDown || event.type == kEventTouchMove;
    const bool pressEvent = event.type == kEventMouseDown || event.type == kEventTouchDown;
    // A move counts as a drag when there is a pointer record for this widget; plain hovering stops
    // at the test below.
    const bool drag = (event.type == kEventMouseMove || event.type == kEventTouchMove) &&
                      InputEvent::getPointerRecord(this, event);
    if (!primary || !(pressEvent || drag)) return false;
    const WidgetPoint p{event.x, event.y};
    const bool outside = p.x < 0 || p.y < 0 || p.x >= rect.width || p.y >= rect.height;
    // Dragging out clears the selection where that is allowed. Otherwise optionAt clamps the
    // point, and the selection follows the pointer along the nearest edge.
    if (drag && outside && allowNoSelection_) {
        selectIndex(-1, pointerPending_);
        return true;
    }
    const int32_t index = optionAt(p);
    // Pressing an empty cell keeps the selection, yet the event is still consumed.
    if (index >= 0) selectIndex(index, pointerPending_);
    return true;
}

bool QVSelector::onEvent(WidgetEvent& event) {
    if (event.type == kEventShortcut && allowNoSelection_ && event.refId == QVID("close").value) {
        setValueDouble(double(previousSelected_) + minimum_);
        // The previous selection is restored, but the shortcut is reported as unhandled.
        return false;
    }
    if (event.type == kEventKeyDown) {
        switch (event.key) {
        case key::kUp:
            moveSelection(0, -1);
            return true;
        case key::kDown:
            moveSelection(0, 1);
            return true;
        case key::kLeft:
            moveSelection(-1, 0);
            return true;
        case key::kRight:
            moveSelection(1, 0);
            return true;
        default:
            break;
        }
    }
    if (event.type == kEventMouseMove) {
        const WidgetPoint p{event.x, event.y};
        const bool outside = p.x < 0 || p.y < 0 || p.x >= rect.width || p.y >= rect.height;
        const int32_t hovered = outside ? -1 : optionAt(p);
        if (hovered != hoveredIndex_) {
            hoveredIndex_ = hovered;
            invalidate();
        }
        // While this widget has the capture, selecting is left to the drag handling in onPointer,
        // which the move reaches below because this block does not return.
        if (changeOnHover_ && getCapturedWidget() != this) {
            if (hovered >= 0)
                selectIndex(hovered, pointerPending_);
            else if (allowNoSelection_)
                selectIndex(-1, pointerPending_);
        }
    }
    return onPointer(event);
}

} // namespace qv
