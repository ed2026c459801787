#pragma once
// The column vector of a list box and the operations that grow it: the
// constraints of single-column cells, and column descriptions. Columns grown
// from cells stop at kMaxGrownColumns: a cell whose column index lies at or
// past it is not measured (resource text can give a cell any span, and the
// index of a cell is the sum of the spans before it).
#include <cstdint>
#include <span>
#include <vector>

#include "ui/core/list_column.h"
#include "ui/properties/enum_types.h"

namespace qv {

inline constexpr int32_t kMaxGrownColumns = 1024;

class ListColumnVector {
public:
    // Raises the column's minimum, preferred and maximum width and ORs in the
    // gravity, growing the vector to index + 1 first; true when anything
    // changed. An index below 0 or at or past the limit changes nothing (the
    // first such index is logged once per vector).
    bool accumulate(int32_t index, int32_t minWidth, int32_t prefWidth, int32_t maxWidth, uint32_t gravity);
    // Grows the vector to the description count when it is shorter, copies
    // name and flags into the first columns and keeps the rest.
    void setDescriptions(std::span<const ColumnInfo> descriptions);
    // With the adaptive sizing class new columns weigh 1.0, else they carry
    // no dragged width (0.0).
    void setAdaptive(bool adaptive) { adaptive_ = adaptive; }

    std::vector<ListColumn>& columns() { return columns_; }
    const std::vector<ListColumn>& columns() const { return columns_; }
    bool overflowLogged() const { return overflowLogged_; }

private:
    void growTo(size_t count);

    std::vector<ListColumn> columns_;
    bool adaptive_ = false;
    bool overflowLogged_ = false;
};

// A spacing that follows the skin's gap until set explicitly; -5555 brings
// the skin's gap back at once. The reported value is -5555 while it follows
// the skin.
class SkinSpacing {
public:
    static constexpr int32_t kDefault = -5555;
    // True when the effective spacing changed.
    bool set(int32_t value, int32_t skinGap);
    // A style change: a spacing set explicitly is never overridden.
    bool skinChanged(int32_t skinGap);
    int32_t effective() const { return value_; }
    int32_t reported() const { return explicit_ ? value_ : kDefault; }
    bool isExplicit() const { return explicit_; }

private:
    int32_t value_ = 0;
    bool explicit_ = false;
};

// A change of the column sizing: when the sizing class changes every
// column's sizeOrWeight is reset (1.0 adaptive, 0.0 otherwise); between the
// header and full forms of one class dragged widths and weights are kept.
void changeColumnSizing(std::span<ListColumn> columns, ColumnSizing from, ColumnSizing to);

// Where a row cell that starts at column index first with the given span
// lies: the last column it covers (span 0, or a span reaching past the last
// column, takes every remaining column), the next cell's column index, and
// its x and width from the first column's x to the right edge of the last
// visible column it covers. A cell at the list's first visible column starts
// after the owner's left inset; others reach leftExtension into the gap
// before them. A cell ending before the last visible column reaches
// rightExtension into the gap after it, else it ends before the right inset.
struct CellSpanInsets {
    int32_t left = 0, right = 0, leftExtension = 0, rightExtension = 0, xOffset = 0;
};
struct CellSpanPlace {
    bool gone = false; // the first column is hidden
    int32_t next = 0;  // the next cell's column index
    int32_t x = 0, width = 0;
};
CellSpanPlace placeCellSpan(std::span<const ListColumn> columns, int32_t first, int32_t span,
                            int32_t firstVisible, int32_t lastVisible, const CellSpanInsets& insets);

// The column whose right divider lies under x (row container content
// coordinates): right - h <= x <= right + spacing + h with right the column's
// right edge and h = max(0, gapHitWidth - spacing) / 2. Every column but the
// last is tried, hidden ones included; -1 when none.
int32_t columnDividerAtX(std::span<const ListColumn> columns, int32_t x, int32_t gapHitWidth,
                         int32_t spacing);

// One move of a divider drag of column index to pointer x (row container
// content coordinates) with the offset taken at the grab. Fixed sizing
// stores the new width in sizeOrWeight; adaptive sizing moves weight between
// the column and the next visible one, which keeps at least its minimum
// width and 1 pixel. False (nothing changed) when the drag cannot apply.
bool dragColumnDivider(std::span<ListColumn> columns, int32_t index, int32_t x, int32_t grabOffset,
                       LayoutGapDrag sizing, int32_t spacing);

} // namespace qv
