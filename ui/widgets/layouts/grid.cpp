// The grid: item values, placement on tracks, track sizing, alignment,
// the layout pass and the measurement.
#include "ui/widgets/layouts/grid.h"

#include <algorithm>
#include <cmath>

#include "ui/widgets/layouts/flex_box.h"

namespace qv {

// ---- item value ----

namespace {

void storeGridValue(QVWidget* child, uint64_t value) {
    child->parentData.setInt64(value);
    if (child->parent) child->parent->invalidateLayout(3, true);
}

void setGridBits(QVWidget* child, uint32_t shift, uint64_t mask, uint64_t value) {
    if (!child) return;
    const uint64_t word = gridItemValue(child);
    storeGridValue(child, (word & ~(mask << shift)) | ((value & mask) << shift));
}

void setGridLine(QVWidget* child, uint32_t shift, int32_t line) {
    setGridBits(child, shift, 0xFF, uint8_t(int8_t(std::clamp(line, -127, 127))));
}

int32_t gridLine(const QVWidget* child, uint32_t shift) {
    return int8_t(uint8_t(gridItemValue(child) >> shift));
}

} // namespace

uint64_t gridItemValue(const QVWidget* child) {
    if (!child || child->parentData.type() != jx::kVariantUInt64) return 0;
    return child->parentData.getUInt64();
}

void setGridColumnStart(QVWidget* child, int32_t line) {
    setGridLine(child, 0, line);
}
int32_t getGridColumnStart(const QVWidget* child) {
    return gridLine(child, 0);
}
void setGridColumnEnd(QVWidget* child, int32_t line) {
    setGridLine(child, 8, line);
}
int32_t getGridColumnEnd(const QVWidget* child) {
    return gridLine(child, 8);
}
void setGridRowStart(QVWidget* child, int32_t line) {
    setGridLine(child, 16, line);
}
int32_t getGridRowStart(const QVWidget* child) {
    return gridLine(child, 16);
}
void setGridRowEnd(QVWidget* child, int32_t line) {
    setGridLine(child, 24, line);
}
int32_t getGridRowEnd(const QVWidget* child) {
    return gridLine(child, 24);
}
void setGridJustifySelf(QVWidget* child, int32_t align) {
    setGridBits(child, 32, 7, uint32_t(align));
}
int32_t getGridJustifySelf(const QVWidget* child) {
    return int32_t((gridItemValue(child) >> 32) & 7);
}
void setGridAlignSelf(QVWidget* child, int32_t align) {
    setGridBits(child, 35, 7, uint32_t(align));
}
int32_t getGridAlignSelf(const QVWidget* child) {
    return int32_t((gridItemValue(child) >> 35) & 7);
}
void setGridOrder(QVWidget* child, int32_t order) {
    setGridBits(child, 48, 0xFFF, uint32_t(std::clamp(order, -2048, 2047)));
}

// ---- line decoding and placement ----

bool decodeGridLines(int32_t s, int32_t e, int32_t& first, int32_t& last, int32_t& span) {
    span = 1;
    if (s > 0) {
        first = s - 1;
        last = e > s ? e - 1 : e < 0 ? s - 1 - e : s;
        return true;
    }
    if (s < 0 && e > 0) {
        first = std::max(0, e - 1 + s);
        last = first - s;
        return true;
    }
    if (s == 0 && e >= 1) {
        // An end on line 1 with an automatic start takes the first track.
        first = std::max(0, e - 2);
        last = first + 1;
        return true;
    }
    span = s < 0 ? -s : e < 0 ? -e : 1;
    first = last = -1;
    return false;
}

namespace {

// One bit per cell, rows of whole 64-bit words; cells outside are free.
class GridOccupancy {
public:
    GridOccupancy(int32_t columns, int32_t rows) { resize(columns, rows); }
    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }

    void resize(int32_t columns, int32_t rows) {
        const int32_t words = (columns + 63) / 64;
        if (words != words_) {
            jx::SmallVector<uint64_t, 16> next;
            next.resize(uint64_t(words) * uint64_t(std::max(rows, rows_)));
            for (auto& w : next) w = 0;
            for (int32_t r = 0; r < rows_; ++r)
                for (int32_t w = 0; w < std::min(words, words_); ++w)
                    next[uint32_t(r * words + w)] = bits_[uint32_t(r * words_ + w)];
            bits_ = std::move(next);
            words_ = words;
        }
        if (rows > rows_) {
            const uint32_t old = bits_.size();
            bits_.resize(uint64_t(words_) * uint64_t(rows));
            for (uint32_t i = old; i < bits_.size(); ++i) bits_[i] = 0;
        }
        columns_ = std::max(columns_, columns);
        rows_ = std::max(rows_, rows);
    }
    bool isFree(int32_t c0, int32_t c1, int32_t r0, int32_t r1) const {
        for (int32_t r = r0; r < std::min(r1, rows_); ++r)
            for (int32_t c = c0; c < std::min(c1, columns_); ++c)
                if (bits_[uint32_t(r * words_ + c / 64)] & (uint64_t(1) << (c % 64))) return false;
        return true;
    }
    void mark(int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
        if (r1 > rows_) resize(columns_, r1);
        for (int32_t r = std::max(r0, 0); r < r1; ++r)
            for (int32_t c = std::max(c0, 0); c < std::min(c1, columns_); ++c)
                bits_[uint32_t(r * words_ + c / 64)] |= uint64_t(1) << (c % 64);
    }

private:
    jx::SmallVector<uint64_t, 16> bits_;
    int32_t columns_ = 0, rows_ = 0, words_ = 0;
};

void placeRowFlow(GridItem& it, GridOccupancy& occ, bool dense, int32_t& curRow, int32_t& curCol) {
    if (it.columnSpan > occ.columns()) occ.resize(it.columnSpan, occ.rows());
    const int32_t startRow = dense ? 0 : curRow, startCol = dense ? 0 : curCol;
    for (int32_t r = startRow;; ++r) {
        for (int32_t c = r == startRow ? startCol : 0; c + it.columnSpan <= occ.columns(); ++c) {
            if (!occ.isFree(c, c + it.columnSpan, r, r + it.rowSpan)) continue;
            it.columnFirst = c, it.columnLast = c + it.columnSpan;
            it.rowFirst = r, it.rowLast = r + it.rowSpan;
            occ.mark(c, it.columnLast, r, it.rowLast);
            curRow = r, curCol = it.columnLast;
            if (curCol >= occ.columns()) curRow = r + 1, curCol = 0;
            return;
        }
    }
}

void placeColumnFlow(GridItem& it, GridOccupancy& occ, bool dense, int32_t& curRow, int32_t& curCol) {
    const int32_t startRow = dense ? 0 : curRow, startCol = dense ? 0 : curCol;
    for (int32_t c = startCol;; ++c) {
        if (c + it.columnSpan > occ.columns()) occ.resize(c + it.columnSpan, occ.rows());
        const int32_t r0 = c == startCol ? startRow : 0;
        for (int32_t r = r0;; ++r) {
            if (r + it.rowSpan > occ.rows()) {
                if (r != r0) break;
                occ.resize(occ.columns(), r + it.rowSpan);
            }
            if (!occ.isFree(c, c + it.columnSpan, r, r + it.rowSpan)) continue;
            it.columnFirst = c, it.columnLast = c + it.columnSpan;
            it.rowFirst = r, it.rowLast = r + it.rowSpan;
            occ.mark(c, it.columnLast, r, it.rowLast);
            curCol = c, curRow = it.rowLast;
            if (curRow >= occ.rows()) curCol = c + 1, curRow = 0;
            return;
        }
    }
}

} // namespace

void placeGridItems(GridItems& items, int32_t autoFlow, int32_t& columns, int32_t& rows) {
    int32_t C = std::max(columns, 1), R = std::max(rows, 0);
    for (const GridItem& it : items) {
        if (it.columnFirst >= 0) C = std::max(C, it.columnLast);
        if (it.rowFirst >= 0) R = std::max(R, it.rowLast);
    }
    GridOccupancy occ(C, R);
    for (const GridItem& it : items)
        if (it.columnFirst >= 0 && it.rowFirst >= 0)
            occ.mark(it.columnFirst, it.columnLast, it.rowFirst, it.rowLast);
    for (GridItem& it : items) {
        if ((it.columnFirst >= 0) == (it.rowFirst >= 0)) continue;
        if (it.columnFirst >= 0) {
            int32_t r = 0;
            while (!occ.isFree(it.columnFirst, it.columnLast, r, r + it.rowSpan)) ++r;
            it.rowFirst = r, it.rowLast = r + it.rowSpan;
        } else {
            int32_t c = 0;
            while (!occ.isFree(c, c + it.columnSpan, it.rowFirst, it.rowLast)) ++c;
            it.columnFirst = c, it.columnLast = c + it.columnSpan;
            if (it.columnLast > occ.columns()) occ.resize(it.columnLast, occ.rows());
        }
        occ.mark(it.columnFirst, it.columnLast, it.rowFirst, it.rowLast);
    }
    const bool columnFlow = autoFlow == QVGrid::kFlowColumn || autoFlow == QVGrid::kFlowColumnDense;
    const bool dense = autoFlow == QVGrid::kFlowRowDense || autoFlow == QVGrid::kFlowColumnDense;
    int32_t curRow = 0, curCol = 0;
    for (GridItem& it : items) {
        if (it.columnFirst >= 0 && it.rowFirst >= 0) continue;
        if (columnFlow)
            placeColumnFlow(it, occ, dense, curRow, curCol);
        else
            placeRowFlow(it, occ, dense, curRow, curCol);
    }
    columns = occ.columns();
    rows = occ.rows();
}

// ---- track sizing ----

namespace {

struct AxisView {
    int32_t axis;
    int32_t first(const GridItem& it) const { return axis == 0 ? it.columnFirst : it.rowFirst; }
    int32_t last(const GridItem& it) const { return axis == 0 ? it.columnLast : it.rowLast; }
    float minimum(const GridItem& it) const { return float(axis == 0 ? it.minWidth : it.minHeight); }
    float preferred(const GridItem& it) const { return float(axis == 0 ? it.prefWidth : it.prefHeight); }
    float maximum(const GridItem& it) const { return float(axis == 0 ? it.maxWidth : it.maxHeight); }
};

void raiseLimitsToBases(GridTracks& tracks) {
    for (GridTrack& t : tracks)
        if (!t.infiniteLimit && t.growthLimit < t.baseSize) t.growthLimit = t.baseSize;
}

} // namespace

void buildGridTracks(GridTracks& tracks, int32_t count, const GridTrackList& templ,
                     const GridTrackSize& autoSize) {
    tracks.clear();
    tracks.reserve(uint64_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        GridTrack t;
        t.size = uint32_t(i) < templ.size() ? templ[uint32_t(i)] : autoSize;
        t.baseSize = t.size.minimum.kind == kBreadthLength ? t.size.minimum.value : 0;
        t.infiniteLimit = t.size.maximum.kind != kBreadthLength;
        t.growthLimit = t.infiniteLimit ? 0 : t.size.maximum.value;
        tracks.push_back(t);
    }
}

void sizeSingleSpanItems(GridTracks& tracks, const GridItems& items, int32_t axis) {
    const AxisView v{axis};
    const int32_t n = int32_t(tracks.size());
    for (const GridItem& it : items) {
        const int32_t f = v.first(it);
        if (f < 0 || f >= n || v.last(it) != f + 1) continue;
        GridTrack& t = tracks[uint32_t(f)];
        const uint8_t mn = t.size.minimum.kind, mx = t.size.maximum.kind;
        if (mn == kBreadthAuto || mn == kBreadthMinContent) t.baseSize = std::max(t.baseSize, v.minimum(it));
        if (mn == kBreadthMaxContent) t.baseSize = std::max(t.baseSize, v.preferred(it));
        float contribution = -1;
        if (mx == kBreadthAuto || mx == kBreadthMaxContent) contribution = v.preferred(it);
        if (mx == kBreadthMinContent) contribution = v.minimum(it);
        if (mx == kBreadthFitContent) contribution = std::min(t.size.maximum.value, v.preferred(it));
        if (contribution < 0) continue;
        if (t.infiniteLimit) {
            t.growthLimit = contribution;
            t.infiniteLimit = 0;
        } else {
            t.growthLimit = std::max(t.growthLimit, contribution);
        }
    }
    raiseLimitsToBases(tracks);
}

void sizeSpanningItems(GridTracks& tracks, const GridItems& items, int32_t axis, float gap) {
    const AxisView v{axis};
    const int32_t n = int32_t(tracks.size());
    for (const GridItem& it : items) {
        const int32_t f = v.first(it), l = std::min(v.last(it), n);
        const int32_t span = v.last(it) - f;
        if (f < 0 || span < 2 || f >= l) continue;
        const float G = gap * float(span - 1);
        float bases = 0, limits = 0;
        int32_t flexMin = 0, flexMax = 0;
        for (int32_t i = f; i < l; ++i) {
            const GridTrack& t = tracks[uint32_t(i)];
            bases += t.baseSize;
            limits += t.infiniteLimit ? t.baseSize : t.growthLimit;
            flexMin += t.size.minimum.kind != kBreadthLength;
            flexMax += t.size.maximum.kind != kBreadthLength;
        }
        const float e = v.minimum(it) - (G + bases);
        if (e > 0) {
            const int32_t m = flexMin ? flexMin : span;
            for (int32_t i = f; i < l; ++i) {
                GridTrack& t = tracks[uint32_t(i)];
                if (m == span || t.size.minimum.kind != kBreadthLength) t.baseSize += e / float(m);
            }
        }
        const float p = v.preferred(it) - (G + limits);
        if (p > 0) {
            const int32_t m = flexMax ? flexMax : span;
            for (int32_t i = f; i < l; ++i) {
                GridTrack& t = tracks[uint32_t(i)];
                if (m != span && t.size.maximum.kind == kBreadthLength) continue;
                t.growthLimit = (t.infiniteLimit ? t.baseSize : t.growthLimit) + p / float(m);
                t.infiniteLimit = 0;
            }
        }
    }
    raiseLimitsToBases(tracks);
}

namespace {

// Freezes fr tracks whose base exceeds their share; answers whether one froze.
bool freezeOversized(GridTracks& tracks, float unit, float& frSum, float& rest) {
    bool removed = false;
    for (GridTrack& t : tracks) {
        if (!t.flexible || !(t.baseSize > t.size.maximum.value * unit)) continue;
        t.flexible = 0;
        t.growthLimit = t.baseSize;
        t.infiniteLimit = 0;
        frSum -= t.size.maximum.value;
        rest -= t.baseSize;
        removed = true;
    }
    return removed;
}

} // namespace

void expandFlexibleTracks(GridTracks& tracks, float available, float gap) {
    const int32_t n = int32_t(tracks.size());
    if (n == 0) return;
    float used = n >= 2 ? gap * float(n - 1) : 0, frSum = 0;
    for (GridTrack& t : tracks) {
        t.flexible = t.size.maximum.kind == kBreadthFr;
        if (t.flexible) {
            frSum += t.size.maximum.value;
            continue;
        }
        if (!t.infiniteLimit) t.baseSize = t.growthLimit;
        used += t.baseSize;
    }
    if (!(frSum > 0)) {
        for (GridTrack& t : tracks) {
            t.flexible = 0;
            if (t.infiniteLimit) {
                t.growthLimit = t.baseSize;
                t.infiniteLimit = 0;
            } else {
                t.baseSize = t.growthLimit;
            }
        }
        return;
    }
    const float freeSpace = std::max(0.0f, available - used);
    float unit = freeSpace / frSum, rest = freeSpace;
    if (freezeOversized(tracks, unit, frSum, rest) && frSum > 0) {
        unit = rest / frSum;
        if (freezeOversized(tracks, unit, frSum, rest) && frSum > 0) unit = rest / frSum;
    }
    int32_t lastSized = -1;
    for (int32_t i = 0; i < n; ++i) {
        GridTrack& t = tracks[uint32_t(i)];
        if (!t.flexible || t.baseSize > t.size.maximum.value * unit) continue;
        const float size = std::floor(t.size.maximum.value * unit);
        t.baseSize = t.growthLimit = size;
        t.infiniteLimit = 0;
        rest -= size;
        lastSized = i;
    }
    int64_t k = int64_t(std::floor(std::clamp(rest, 0.0f, kMaxGridTrackValue)));
    for (int32_t i = lastSized; i >= 0 && k > 0; --i) {
        GridTrack& t = tracks[uint32_t(i)];
        if (!t.flexible || t.baseSize > t.size.maximum.value * unit) continue;
        t.baseSize += 1;
        t.growthLimit += 1;
        --k;
    }
}

void alignGridTracks(GridTracks& tracks, float available, float gap, int32_t alignContent) {
    const int32_t n = int32_t(tracks.size());
    if (n == 0) return;
    float used = gap * float(n - 1);
    for (const GridTrack& t : tracks) used += t.baseSize;
    const float freeSpace = std::max(0.0f, available - used);
    float o = 0, s = 0;
    switch (alignContent) {
    case QVGrid::kContentCenter:
        o = freeSpace * 0.5f;
        break;
    case QVGrid::kContentEnd:
        o = freeSpace;
        break;
    case QVGrid::kContentStretch: {
        int32_t m = 0;
        auto isAuto = [](const GridTrack& t) {
            return t.size.minimum.kind == kBreadthAuto || t.size.maximum.kind == kBreadthAuto;
        };
        for (const GridTrack& t : tracks) m += isAuto(t);
        if (m > 0)
            for (GridTrack& t : tracks)
                if (isAuto(t)) t.baseSize += freeSpace / float(m);
        break;
    }
    case QVGrid::kContentSpaceBetween:
        s = n >= 2 ? freeSpace / float(n - 1) : 0;
        break;
    case QVGrid::kContentSpaceAround:
        s = freeSpace / float(n);
        o = s * 0.5f;
        break;
    case QVGrid::kContentSpaceEvenly:
        o = s = freeSpace / float(n + 1);
        break;
    default:
        break;
    }
    float pos = o;
    for (GridTrack& t : tracks) {
        t.position = pos;
        pos += t.baseSize + gap + s;
    }
}

// ---- the widget ----

QVGrid::QVGrid() {
    flags2 = (flags2 & ~kGravityMask) | (15u << kGravityShift);
    flags2 = (flags2 & ~kFlowDirectionMask) | (1u << kFlowDirectionShift);
}

QVID QVGrid::getCssTypeId(QVID& out) {
    out = QVID("QVGrid");
    return out;
}

jx::ImmutableString& QVGrid::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVGrid");
    return out;
}

void QVGrid::setField(uint32_t shift, uint32_t mask, int32_t value) {
    const uint32_t v = uint32_t(value) & mask;
    if (((gridFlags >> shift) & mask) == v) return;
    gridFlags = (gridFlags & ~(mask << shift)) | (v << shift);
    invalidateLayout(3, true);
}

void QVGrid::setColumnGap(int32_t gap) {
    if (columnGap == int16_t(gap)) return;
    columnGap = int16_t(gap);
    invalidateLayout(3, true);
}

void QVGrid::setRowGap(int32_t gap) {
    if (rowGap == int16_t(gap)) return;
    rowGap = int16_t(gap);
    invalidateLayout(3, true);
}

void QVGrid::setTemplateColumns(std::string_view text) {
    parseGridTrackList(text, templateColumns);
    invalidateLayout(3, true);
}

void QVGrid::setTemplateRows(std::string_view text) {
    parseGridTrackList(text, templateRows);
    invalidateLayout(3, true);
}

void QVGrid::setAutoColumns(const GridTrackSize& size) {
    autoColumns = size;
    invalidateLayout(3, true);
}

void QVGrid::setAutoRows(const GridTrackSize& size) {
    autoRows = size;
    invalidateLayout(3, true);
}

void QVGrid::setTemplateAreas(const GridAreaList& list) {
    areas = list;
    invalidateLayout(3, true);
}

const GridArea* QVGrid::findArea(std::string_view name) const {
    for (const GridArea& a : areas)
        if (a.name.sv() == name) return &a;
    return nullptr;
}

void QVGrid::onChildAdded(QVWidget* child, InvokeInfo) {
    if (child) child->parentData.setInt64(0);
    invalidateLayout(3, true);
}

void QVGrid::onChildRemoving(QVWidget* child, InvokeInfo) {
    if (child) child->parentData.clear();
    invalidateLayout(3, true);
}

int32_t QVGrid::onLayoutInvalidated(int32_t level) {
    if (level > 1) gridFlags |= kLayoutPending;
    return QVWidget::onLayoutInvalidated(level);
}

void QVGrid::onResized(WidgetSize) {
    gridFlags |= kLayoutPending;
}

void QVGrid::onScaleChanged(float) {
    gridFlags |= kLayoutPending;
}

void QVGrid::onContentRectChanged(const jx::Rect&) {
    gridFlags |= kLayoutPending;
}

void QVGrid::layoutChildren(LayoutPassContext&, bool, bool) {
    layoutAtSize(AvailableSize{uint16_t(std::clamp(rect.width, 0, kUnconstrained)),
                               uint16_t(std::clamp(rect.height, 0, kUnconstrained))});
}

void QVGrid::buildItems(GridItems& items, AvailableSize constraint) {
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (c->getVisibility() == kGone) continue;
        PreferredSize ps;
        c->calculateLayoutConstraints(ps, constraint);
        const uint64_t word = gridItemValue(c);
        auto line = [word](uint32_t shift) { return int32_t(int8_t(uint8_t(word >> shift))); };
        GridItem it;
        it.widget = c;
        decodeGridLines(line(0), line(8), it.columnFirst, it.columnLast, it.columnSpan);
        decodeGridLines(line(16), line(24), it.rowFirst, it.rowLast, it.rowSpan);
        it.prefWidth = ps.prefWidth, it.prefHeight = ps.prefHeight;
        it.minWidth = ps.minWidth, it.minHeight = ps.minHeight;
        it.maxWidth = ps.maxWidth, it.maxHeight = ps.maxHeight;
        it.order = int16_t(getFlexOrder(c));
        it.justifySelf = int32_t((word >> 32) & 7);
        it.alignSelf = int32_t((word >> 35) & 7);
        items.push_back(it);
    }
}

namespace {

// Start and length of an item's area on one axis after its self alignment.
void alignInArea(const GridTracks& tracks, int32_t first, int32_t last, float gap, int32_t align,
                 float preferred, float maximum, float& start, float& length) {
    const int32_t n = int32_t(tracks.size());
    start = first < n ? tracks[uint32_t(first)].position : 0;
    float w = gap * float(last - first - 1);
    for (int32_t i = first; i < std::min(last, n); ++i) w += tracks[uint32_t(i)].baseSize;
    w = std::max(w, 0.0f);
    switch (align) {
    case QVGrid::kItemsStretch:
        length = std::min(maximum, w);
        break;
    case QVGrid::kItemsStart:
        length = preferred;
        break;
    case QVGrid::kItemsCenter:
        start += (w - preferred) * 0.5f;
        length = preferred;
        break;
    case QVGrid::kItemsEnd:
        start += w - preferred;
        length = preferred;
        break;
    default:
        length = w;
        break;
    }
}

int32_t truncatePixels(float v) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -float(kMaxLayoutLength), float(kMaxLayoutLength)));
}

} // namespace

void QVGrid::layoutAtSize(AvailableSize constraint) {
    if (!(gridFlags & kLayoutPending)) return;
    gridFlags &= ~kLayoutPending;
    const jx::Rect content = getContentRect();
    GridItems items;
    buildItems(items, constraint);
    sortItemsByOrder(items);
    int32_t columns = int32_t(templateColumns.size()), rows = int32_t(templateRows.size());
    placeGridItems(items, getAutoFlow(), columns, rows);
    const float gc = float(scaleLayoutGap(columnGap, scale)), gr = float(scaleLayoutGap(rowGap, scale));
    GridTracks cols, rws;
    buildGridTracks(cols, columns, templateColumns, autoColumns);
    sizeSingleSpanItems(cols, items, 0);
    sizeSpanningItems(cols, items, 0, gc);
    expandFlexibleTracks(cols, float(content.width), gc);
    buildGridTracks(rws, rows, templateRows, autoRows);
    sizeSingleSpanItems(rws, items, 1);
    sizeSpanningItems(rws, items, 1, gr);
    expandFlexibleTracks(rws, float(content.height), gr);
    alignGridTracks(cols, float(content.width), gc, getJustifyContent());
    alignGridTracks(rws, float(content.height), gr, getAlignContent());
    for (const GridItem& it : items) {
        if (it.columnFirst < 0 || it.rowFirst < 0) continue;
        float x, w, y, h;
        alignInArea(cols, it.columnFirst, it.columnLast, gc,
                    it.justifySelf ? it.justifySelf - 1 : getJustifyItems(), float(it.prefWidth),
                    float(it.maxWidth), x, w);
        alignInArea(rws, it.rowFirst, it.rowLast, gr, it.alignSelf ? it.alignSelf - 1 : getAlignItems(),
                    float(it.prefHeight), float(it.maxHeight), y, h);
        it.widget->setRectInMargins({content.x + truncatePixels(x), content.y + truncatePixels(y),
                                     std::max(truncatePixels(w), 0), std::max(truncatePixels(h), 0)});
    }
}

namespace {

float measuredLength(const GridTracks& tracks, float gap) {
    float sum = tracks.size() >= 2 ? gap * float(tracks.size() - 1) : 0;
    for (const GridTrack& t : tracks)
        sum += t.size.maximum.kind == kBreadthFr ? 10.0f * t.size.maximum.value : t.baseSize;
    return sum;
}

void settleMeasuredTracks(GridTracks& tracks) {
    for (GridTrack& t : tracks)
        if (t.size.maximum.kind != kBreadthFr && !t.infiniteLimit) t.baseSize = t.growthLimit;
}

} // namespace

void QVGrid::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    GridItems items;
    buildItems(items, available);
    int32_t C = std::max<int32_t>(int32_t(templateColumns.size()), 1);
    int32_t R = std::max<int32_t>(int32_t(templateRows.size()), 1);
    for (uint32_t d = 0; d < items.size(); ++d) {
        GridItem& it = items[d];
        if (it.columnFirst < 0) {
            it.columnFirst = int32_t(d) % C;
            it.columnLast = it.columnFirst + it.columnSpan;
        }
        if (it.rowFirst < 0) {
            it.rowFirst = int32_t(d) / C;
            it.rowLast = it.rowFirst + it.rowSpan;
        }
        C = std::max(C, it.columnLast);
        R = std::max(R, it.rowLast);
    }
    const float gc = float(scaleLayoutGap(columnGap, scale)), gr = float(scaleLayoutGap(rowGap, scale));
    GridTracks cols, rws;
    buildGridTracks(cols, C, templateColumns, autoColumns);
    sizeSingleSpanItems(cols, items, 0);
    sizeSpanningItems(cols, items, 0, gc);
    buildGridTracks(rws, R, templateRows, autoRows);
    sizeSingleSpanItems(rws, items, 1);
    sizeSpanningItems(rws, items, 1, gr);
    settleMeasuredTracks(cols);
    settleMeasuredTracks(rws);
    out = {0, truncatePixels(measuredLength(cols, gc)), kUnlimitedSize,
           0, truncatePixels(measuredLength(rws, gr)),  kUnlimitedSize,
           0};
}

} // namespace qv
