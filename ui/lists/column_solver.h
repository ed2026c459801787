#pragma once
// The column solver of a list box: from the visible columns' width
// constraints, a distribution mode, a sizing class, the gap between columns
// and the available width it gives every visible column an x position and a
// width, and it reports the run's total minimum, preferred and maximum width.
// It follows the main-axis rules of the box layout's distribution modes, over
// column records instead of child widgets. Hidden columns keep their x and
// width and take no space.
#include <cstdint>
#include <span>

#include "ui/core/list_column.h"
#include "ui/properties/enum_types.h"

namespace qv {

struct ColumnSolverParams {
    LayoutDistribution distribution = LayoutDistribution::Gravity;
    LayoutGapDrag sizing = LayoutGapDrag::Off;
    int32_t spacing = 0;   // gap between neighbouring columns
    int32_t available = 0; // the width to fill (the caller clamps it to 0..30000)
    // Whether a column stretches by its cells' gravity (left and right both
    // set) rather than by its expand flag.
    bool gravityFromCells = false;
};

// The measure step's totals and the running values the place step takes over.
struct ColumnMeasure {
    int32_t minTotal = 0, prefTotal = 0, maxTotal = 0;
    int32_t overflow = 0, extra = 0;
    int32_t roomTotal = 0, shrinkTotal = 0;
};

ColumnMeasure measureColumnRecords(std::span<const ListColumn> columns, const ColumnSolverParams& params);
// Writes x and width of every visible column; returns the width of the run
// (the right edge of the last visible column, 0 without one).
int32_t placeColumnRecords(std::span<ListColumn> columns, const ColumnSolverParams& params,
                           const ColumnMeasure& measure);
// The sizing class of a column sizing: off, adaptive (header or full) or
// fixed (header or full).
LayoutGapDrag columnSizingClass(ColumnSizing sizing);

} // namespace qv
