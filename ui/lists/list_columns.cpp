#include "ui/lists/list_columns.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/logger.h"
#include "ui/lists/column_solver.h"

namespace qv {

void ListColumnVector::growTo(size_t count) {
    const size_t old = columns_.size();
    if (count <= old) return;
    columns_.resize(count);
    for (size_t i = old; i < count; ++i) columns_[i].sizeOrWeight = adaptive_ ? 1.0 : 0.0;
}

bool ListColumnVector::accumulate(int32_t index, int32_t minWidth, int32_t prefWidth, int32_t maxWidth,
                                  uint32_t gravity) {
    if (index < 0 || index >= kMaxGrownColumns) {
        if (!overflowLogged_)
            jx::reportError("list box: a cell in column %d lies past the %d columns a list can have",
                            int(index), int(kMaxGrownColumns));
        overflowLogged_ = true;
        return false;
    }
    bool changed = false;
    if (size_t(index) >= columns_.size()) {
        growTo(size_t(index) + 1);
        changed = true;
    }
    ListColumn& c = columns_[size_t(index)];
    auto raise = [&changed](int32_t& field, int32_t value) {
        if (value > field) {
            field = value;
            changed = true;
        }
    };
    raise(c.minWidth, minWidth);
    raise(c.prefWidth, prefWidth);
    raise(c.maxWidth, maxWidth);
    const uint32_t bits = c.gravity | (gravity & 0xFu);
    if (bits != c.gravity) {
        c.gravity = bits;
        changed = true;
    }
    return changed;
}

void ListColumnVector::setDescriptions(std::span<const ColumnInfo> descriptions) {
    growTo(descriptions.size());
    for (size_t i = 0; i < descriptions.size(); ++i) descriptions[i].assign(columns_[i]);
}

namespace {

bool columnShown(const ListColumn& c) {
    return c.visible != 0 && !c.isHidden();
}

// The fixed-class bound of a dragged width: at most max(maximum, 1), at least
// max(minimum, 1).
int32_t boundDragWidth(const ListColumn& c, int32_t w) {
    const int32_t top = std::max(c.maxWidth, 1);
    return w > top ? top : std::max(w, std::max(c.minWidth, 1));
}

bool dragAdaptive(ListColumn& c, ListColumn& next, int32_t x, int32_t grabOffset, int32_t spacing) {
    const int32_t g = spacing;
    if (!(c.sizeOrWeight > 0) || !(next.sizeOrWeight > 0) || g + c.width <= 0 || g + next.width <= 0)
        return false;
    const int32_t limitRight = next.x + next.width - g;
    int32_t w = std::min(x - grabOffset, limitRight - next.minWidth) - c.x;
    w = boundDragWidth(c, w);
    w = std::min(w, std::max(1, limitRight - c.x - 1));
    if (w == c.width) return false;
    c.sizeOrWeight *= double(g + w) / double(g + c.width);
    next.sizeOrWeight *= double(g + next.width + c.width - w) / double(g + next.width);
    return true;
}

} // namespace

bool SkinSpacing::set(int32_t value, int32_t skinGap) {
    if (value == kDefault) {
        if (!explicit_) return false;
        explicit_ = false;
        value = skinGap;
    } else {
        explicit_ = true;
    }
    const bool changed = value != value_;
    value_ = value;
    return changed;
}

bool SkinSpacing::skinChanged(int32_t skinGap) {
    if (explicit_ || skinGap == value_) return false;
    value_ = skinGap;
    return true;
}

void changeColumnSizing(std::span<ListColumn> columns, ColumnSizing from, ColumnSizing to) {
    const LayoutGapDrag cls = columnSizingClass(to);
    if (cls == columnSizingClass(from)) return;
    for (ListColumn& c : columns) c.sizeOrWeight = cls == LayoutGapDrag::Adaptive ? 1.0 : 0.0;
}

CellSpanPlace placeCellSpan(std::span<const ListColumn> columns, int32_t first, int32_t span,
                            int32_t firstVisible, int32_t lastVisible, const CellSpanInsets& insets) {
    const int32_t n = int32_t(columns.size());
    CellSpanPlace out;
    if (first < 0 || first >= n) {
        out.gone = true;
        out.next = n;
        return out;
    }
    const bool fits = span > 0 && int64_t(first) + span - 1 < n - 1;
    const int32_t end = fits ? first + span - 1 : n - 1;
    out.next = fits ? first + span : n;
    const ListColumn& c = columns[size_t(first)];
    if (!columnShown(c)) {
        out.gone = true;
        return out;
    }
    int32_t last = end;
    while (last > first && !columnShown(columns[size_t(last)])) --last;
    int64_t width =
        last == first ? c.width : int64_t(columns[size_t(last)].x) + columns[size_t(last)].width - c.x;
    int64_t x = 0;
    if (first == firstVisible) {
        x = int64_t(c.x) + insets.left - insets.xOffset;
        width -= insets.left;
    } else {
        x = int64_t(c.x) - insets.xOffset - insets.leftExtension;
        width += insets.leftExtension;
    }
    width += last < lastVisible ? insets.rightExtension : -int64_t(insets.right);
    out.x = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    out.width = width < 1 ? 0 : int32_t(std::min<int64_t>(width, INT32_MAX));
    return out;
}

int32_t columnDividerAtX(std::span<const ListColumn> columns, int32_t x, int32_t gapHitWidth,
                         int32_t spacing) {
    const int32_t h = std::max(0, gapHitWidth - spacing) / 2;
    for (size_t i = 0; i + 1 < columns.size(); ++i) {
        const int64_t right = int64_t(columns[i].x) + columns[i].width;
        if (right - h <= x && x <= right + spacing + h) return int32_t(i);
    }
    return -1;
}

bool dragColumnDivider(std::span<ListColumn> columns, int32_t index, int32_t x, int32_t grabOffset,
                       LayoutGapDrag sizing, int32_t spacing) {
    if (index < 0 || size_t(index) >= columns.size() || sizing == LayoutGapDrag::Off) return false;
    ListColumn& c = columns[size_t(index)];
    if (!columnShown(c)) return false;
    ListColumn* next = nullptr;
    for (size_t j = size_t(index) + 1; j < columns.size() && !next; ++j)
        if (columnShown(columns[j])) next = &columns[j];
    if (!next) return false;
    if (sizing == LayoutGapDrag::Adaptive) return dragAdaptive(c, *next, x, grabOffset, spacing);
    const int32_t w = boundDragWidth(c, x - grabOffset - c.x);
    if (w == int32_t(std::lround(c.sizeOrWeight))) return false;
    c.sizeOrWeight = w;
    return true;
}

} // namespace qv
