// The virtual list's rows and row engine: binding and recycling rows, the
// update pass that applies source changes, the layout pass that follows the
// scroll position, fills the band around the viewport and trims it, and the
// average-pitch estimate the scroll range is derived from.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/process_services.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/lists/virtual_list_internal.h"

namespace qv {

using namespace virtual_list;

namespace {

// Signed distance past the scroll range, 0 inside it. With a range of 0 to 500, y = 530 gives 30
// and y = -20 gives -20. An inverted range counts as ending at yMin.
int64_t overscroll(const ScrollInfo& s) {
    const int64_t mx = std::max(s.yMin, s.yMax);
    return s.y < s.yMin ? s.y - s.yMin : s.y > mx ? s.y - mx : 0;
}

// Keeps the list on the active stack for one scope. The destructor pops it, so early returns in
// the callers stay balanced.
struct ListBoxPush {
    explicit ListBoxPush(QVListBoxBase* lb) { activeListBoxes().push_back(lb); }
    ~ListBoxPush() { activeListBoxes().pop_back(); }
};

} // namespace

QVVirtualListRow::QVVirtualListRow() = default;
QVVirtualListRow::~QVVirtualListRow() = default;

int32_t QVVirtualListRow::onLayoutInvalidated(int32_t level) {
    const int32_t up = QVListRow::onLayoutInvalidated(level);
    return level > 1 ? std::max(up, 2) : up;
}

// ---- binding and recycling (the view's side) ----

QVVirtualListRow* QVListViewVirtual::obtainRow(const ItemIndex& item) {
    // A pooled row is bound again from scratch: item, remembered row pointers, flags, then cells.
    // The caller gets it without a parent and still has to insert and measure it.
    QVVirtualListRow* row = nullptr;
    if (!rowPool.empty()) {
        row = rowPool.back();
        rowPool.pop_back();
    } else {
        row = new QVVirtualListRow;
    }
    row->item = item;
    row->setGravity(kGravityLeft | kGravityRight | kGravityTop);
    row->setListBox(this);
    if (!item.isValid() || !source()) {
        while (QVWidget* c = row->firstChild()) retireCellWidget(c);
        return row;
    }
    const bool focused = QVWidget::getFocusedWidget() == this;
    if (!currentItemRef.isEmpty() && item == currentItemRef.index()) {
        currentRow = row;
        row->setStateBits(kStateFocused, focused);
    }
    if (!firstSelectedItemRef.isEmpty() && item == firstSelectedItemRef.index()) firstSelectedRow = row;
    if (!hoveredItemRef.isEmpty() && item == hoveredItemRef.index()) {
        hoveredRow = row;
        row->setStateBits(kStateHovered, true);
    }
    row->itemFlags = source()->getItemFlags(item);
    if (row->itemFlags & kFlagSeparator)
        row->addClass(QVID("separator"));
    else
        row->removeClass(QVID("separator"));
    row->setStateBits(kStateDisabled, row->itemFlags & kFlagDisabled);
    // A hidden item still gets a row, so child positions keep matching item rows. It builds no
    // cells, and pitchOf counts it as 0.
    if (row->itemFlags & kFlagHidden) {
        row->setVisibility(kGone);
        return row;
    }
    updateItemWidget(15, item, row);
    buildRowCells(row, item);
    onRowPrepared(row);
    return row;
}

// Two counters run here: c walks the source's columns and position walks the row's child widgets,
// which differ once a cell spans several columns. Each existing child is offered for reuse, and
// children left over at the end are retired.
void QVListViewVirtual::buildRowCells(QVVirtualListRow* row, const ItemIndex& item) {
    ItemSource* src = source();
    const int32_t count = src ? src->getColumnCount() : 0;
    int32_t position = 0;
    for (int32_t c = 0; c < count; ++position) {
        QVWidget* offered = row->getChildAt(position);
        int32_t span = 1;
        QVWidget* cell = createItemWidget(item, c, offered, span);
        if (!cell) break;
        // The new cell goes in before the offered one, which is then retired, so the child at this
        // position is the new cell and the next position is still right.
        if (cell != offered) {
            row->insertChild(cell, 0, offered, 0);
            if (offered) retireCellWidget(offered);
        }
        // A span below 1 means all remaining columns: with 5 columns and c = 2 the cell spans 3,
        // and c then becomes 7, which ends the loop.
        row->setChildColumnSpan(cell, span < 1 ? count - c : span);
        c += span < 1 ? count : span;
    }
    while (QVWidget* left = row->getChildAt(position)) retireCellWidget(left);
}

// Detaches the widget and parks it in retiredWidgets; nothing is deleted here.
void QVListViewVirtual::retireCellWidget(QVWidget* widget) {
    if (widget->parent) widget->parent->removeChild(widget, 0);
    retiredWidgets.push_back(widget);
}

// Unbinds a row. The view's remembered row pointers are cleared first, since the widget may soon
// show another item or be retired.
void QVListViewVirtual::recycleRow(QVVirtualListRow* row) {
    if (row->parent) row->parent->removeChild(row, 0);
    if (firstSelectedRow == row) firstSelectedRow = nullptr;
    if (currentRow == row) currentRow = nullptr;
    if (hoveredRow == row) hoveredRow = nullptr;
    QVWidget::resetForReuse(row);
    row->item = ItemIndex::invalid();
    row->itemFlags = 0;
    row->setVisibility(kVisible);
    // Every state and the separator class go: the next item the row shows
    // takes its own from the selection and the source.
    row->setState(0);
    row->removeClass(QVID("separator"));
    if (rowPool.size() < kRowPoolCap)
        rowPool.push_back(row);
    else
        retiredWidgets.push_back(row);
}

// ---- the container ----

QVListViewVirtualContainer::~QVListViewVirtualContainer() = default;

void QVListViewVirtualContainer::insertChild(QVWidget* child, int32_t relation, QVWidget* reference,
                                             InvokeInfo info) {
    // The flag is set while layoutPass runs. Any other insertion is dropped, with one warning per
    // container however often it happens.
    if (insertAllowed) return QVWidget::insertChild(child, relation, reference, info);
    if (!refusalLogged) {
        refusalLogged = true;
        threadLogger().warning("QVListViewVirtual: rows come from the item source; a child widget added to "
                               "the list was not inserted");
    }
}

void QVListViewVirtualContainer::layoutChildren(LayoutPassContext&, bool, bool) {
    ListBoxPush push(owner);
    // Column widths have to be settled before rows are measured against them, unless a list box
    // layout is already under way.
    if (useColumns && !inListBoxLayout) owner->updateColumnLayout();
    layoutPass();
}

void QVListViewVirtualContainer::onResized(WidgetSize) {
    relayoutAll = true;
    ListBoxPush push(owner);
    if (useColumns) {
        // Leaves the pass to the list box layout in progress; relayoutAll is already set, so the
        // next pass measures every realised row again.
        if (inListBoxLayout) return;
        owner->updateColumnLayout();
    }
    layoutPass();
}

int32_t QVListViewVirtualContainer::onLayoutInvalidated(int32_t level) {
    if (level > 1) relayoutAll = true;
    return QVWidget::onLayoutInvalidated(level);
}

// Collects vertical shifts until applyScrollCompensation uses them. A delta with a horizontal part
// is refused whole, its dy included. The sum is formed in 64 bits and clamped, so repeated deltas
// cannot overflow.
bool QVListViewVirtualContainer::acceptScrollDelta(QVWidget*, int32_t dx, int32_t dy) {
    if (dx != 0) return false;
    pendingScrollDelta = int32_t(std::clamp<int64_t>(int64_t(pendingScrollDelta) + dy, INT32_MIN, INT32_MAX));
    return true;
}

// Moves the scroll position, appliedScrollY and the rows together. With d = 40, y and
// appliedScrollY both rise by 40 while rowOffset falls by 40, so layoutPass does not see the shift
// as a scroll and apply it twice.
void QVListViewVirtualContainer::applyScrollCompensation() {
    if (!pendingScrollDelta) return;
    const int32_t d = pendingScrollDelta;
    pendingScrollDelta = 0;
    // A list laid out from the bottom and resting there drops the delta, because remeasureRows
    // already keeps its bottom edge in place.
    if (layoutFromBottom && atBottom) return;
    ScrollInfo& s = owner->scrollInfo();
    s.y += d;
    appliedScrollY += d;
    rowOffset -= d;
    if (!relayoutAll) invalidateLayout(2, true);
}

void QVListViewVirtualContainer::onLayoutUpdated() {
    applyScrollCompensation();
    const int64_t P = geometry().P;
    // Scrolling since the last pass is shown at once by shifting the rows, before the band is
    // refilled. A difference outside 32 bits is left for layoutPass, which can rebuild.
    const int64_t difference = P - appliedScrollY;
    if (difference != 0 && difference >= INT32_MIN && difference <= INT32_MAX) {
        rowOffset -= int32_t(difference);
        appliedScrollY = P;
        if (!relayoutAll) invalidateLayout(2, true);
    }
    QVWidget::onLayoutUpdated();
}

void QVListViewVirtualContainer::onScaleChanged(float oldScale) {
    cacheExtentPx = QVListViewVirtual::scaleExtent(cacheExtent, getDpi());
    QVWidget::onScaleChanged(oldScale);
}

// Overscroll is applied here and not in rowOffset, so the layout works with a clamped position.
// Content shorter than the viewport is also aligned: 300 high in 500 moves down 100 for Center and
// 200 for End.
WidgetPoint QVListViewVirtualContainer::getChildTranslation() const {
    int64_t y = int64_t(rowOffset) - overscroll(owner->scrollInfo());
    const int32_t V = viewportHeight();
    if (contentHeight > 0 && contentHeight < V) {
        const AlignContent align = owner->getScrollAxisY().align;
        if (align == AlignContent::Center) y += (V - contentHeight) / 2;
        if (align == AlignContent::End) y += V - contentHeight;
    }
    return {0, int32_t(y)};
}

void QVListViewVirtualContainer::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    ListBoxPush push(owner);
    QVWidget::calculateContentPreferredSize(out, available);
    if (!useColumns) return;
    const PreferredSize cols = owner->getColumnsWidthRange();
    out.minWidth = cols.minWidth;
    out.prefWidth = cols.prefWidth;
    out.maxWidth = std::max(cols.maxWidth, 10000);
}

// Works because realised rows are consecutive children: with firstRealisedRow at 7, row 9 is child
// 2. A negative firstRealisedRow means none are realised.
QVVirtualListRow* QVListViewVirtualContainer::rowWidgetAt(int32_t row) const {
    if (firstRealisedRow < 0 || row < firstRealisedRow || row > lastRealisedRow) return nullptr;
    QVWidget* w = getChildAt(row - firstRealisedRow);
    return w ? asRow(w) : nullptr;
}

QVVirtualListRow* QVListViewVirtualContainer::rowWidgetOfItem(const ItemIndex& item) const {
    if (!item.isValid() || !(item.parentIndex() == owner->rootItem())) return nullptr;
    QVVirtualListRow* row = rowWidgetAt(item.row);
    // The row number alone is not enough: the widget at that position may still be bound to a
    // different item.
    return row && row->item == item ? row : nullptr;
}

// ---- geometry ----

QVListViewVirtualContainer::Geometry QVListViewVirtualContainer::geometry() const {
    Geometry g;
    g.V = viewportHeight();
    g.CE = std::max(cacheExtentPx, 0);
    g.gap = std::max(owner->getRowSpacing(), 0);
    g.padTop = std::max<int32_t>(owner->padding[1], 0);
    g.padBottom = std::max<int32_t>(owner->padding[3], 0);
    const ScrollInfo& s = owner->scrollInfo();
    // P is the scroll position held inside the range; the outer max keeps the clamp's bounds
    // ordered when yMax lies below yMin.
    g.P = std::clamp(s.y, s.yMin, std::max(s.yMin, s.yMax));
    return g;
}

// Chooses the edge to hold when sizes change. A short list can be at both ends at once; top wins
// then, unless the list is laid out from the bottom and sticks to it.
int32_t QVListViewVirtualContainer::anchorMode() const {
    const bool exception = atBottom && stickToBottom && layoutFromBottom;
    if (atTop && stickToTop && !exception) return kAnchorTop;
    if (exception || (atBottom && stickToBottom)) return kAnchorBottom;
    return kAnchorKeep;
}

// The pitch is the distance to the next row's top: height plus gap. A gone row takes no gap
// either, so it leaves no space between its neighbours.
int32_t QVListViewVirtualContainer::pitchOf(const QVWidget* row, int32_t gap) const {
    if (row->getVisibility() == kGone) return 0;
    return std::max(row->rect.height + gap, -1000);
}

// Sets the row's width and height but keeps its y, so callers must place it afterwards. The width
// offered is capped at kMaxRowExtent, which also keeps it within the 16 bits of AvailableSize.
int32_t QVListViewVirtualContainer::measureRow(QVVirtualListRow* row) {
    const jx::Rect c = getContentRect();
    const int32_t W = std::clamp(c.width, 0, kMaxRowExtent);
    int32_t h = 0;
    if (row->getVisibility() != kGone) {
        PreferredSize ps;
        row->calculateLayoutConstraints(ps, AvailableSize{uint16_t(W), uint16_t(kMaxRowExtent)});
        h = std::clamp(ps.prefHeight, 0, kMaxRowExtent);
    }
    row->setRect({c.x, row->rect.y, c.width, h});
    return h;
}

// Inserts through the base class, past the container's own insertChild check. Selection is applied
// before measuring, so the measured height belongs to the state shown. The caller still has to set
// y.
QVVirtualListRow* QVListViewVirtualContainer::bindNewRow(const ItemIndex& item, QVWidget* before) {
    QVVirtualListRow* row = owner->obtainRow(item);
    owner->applySelectedState(row);
    if (before)
        QVWidget::insertChild(row, 0, before, 0);
    else
        QVWidget::insertChild(row, 0, nullptr, 0);
    measureRow(row);
    return row;
}

void QVListViewVirtualContainer::recycleAllRows() {
    rowOffset = 0;
    while (QVWidget* c = lastChild()) owner->recycleRow(asRow(c));
}

void QVListViewVirtualContainer::clearEmpty() {
    recycleAllRows();
    measuredRowCount = averagePitch = 0;
    contentHeight = 0;
    forgetRealisedRange();
    // An empty list counts as being at both ends, so anchorMode can pick either edge when items
    // arrive.
    atTop = atBottom = true;
    appliedScrollY = 0;
    owner->setVerticalRange(0, 0);
}

// ---- the layout pass ----

void QVListViewVirtualContainer::layoutPass() {
    // The guard also ends the permission on the early returns below.
    FlagGuard allow(insertAllowed);
    ItemSource* src = owner->source();
    const ItemIndex root = owner->rootItem();
    if (!src || !src->firstChild(root).isValid()) return clearEmpty();
    if (owner->layoutGeneration != columnGeneration) {
        columnGeneration = owner->layoutGeneration;
        relayoutAll = true;
    }
    // Must run before geometry() is read, because it moves the scroll position that P comes from.
    applyScrollCompensation();
    const Geometry g = geometry();
    // How far the view scrolled since rows were last placed; positive when scrolling down, which
    // moves rows up.
    int64_t f = g.P - appliedScrollY;
    if (firstChild()) {
        const bool paddingChanged = g.padTop != lastPadTop || g.padBottom != lastPadBottom;
        if (f == 0 && !relayoutAll && !paddingChanged) return;
        const int32_t m = anchorMode();
        const bool keepBottom = m == kAnchorBottom || (m == kAnchorKeep && layoutFromBottom);
        // When the bottom is to be kept, a viewport growing from 400 to 450 moves the rows down by
        // 50, so the same row stays at its lower edge.
        if (g.V != lastViewportHeight && lastViewportHeight > 0 && keepBottom)
            rowOffset += g.V - lastViewportHeight;
        // Padding that changed since the rows were placed (the list's own
        // style arriving after its first pass) moves them with it: the top
        // padding pushes them down, or the bottom one up where the list
        // keeps its bottom in place.
        if (paddingChanged) rowOffset += keepBottom ? lastPadBottom - g.padBottom : g.padTop - lastPadTop;
        QVWidget* last = lastChild();
        const int64_t span = int64_t(last->rect.y) + last->rect.height - firstChild()->rect.y;
        // With realised rows spanning 900, a scroll of 300 slides them and lets fillBand add the
        // rest. A scroll of 1000 leaves none worth keeping in place, so the band is rebuilt from
        // the estimate.
        if (std::llabs(f) > span) {
            rebuildFromEstimate(g);
        } else {
            if (relayoutAll) f += remeasureRows(g);
            rowOffset -= int32_t(f);
        }
    } else {
        rebuildFromEstimate(g);
    }
    fillBand(g);
    updateRealisedRange();
    updateScrollEstimate(g);
    owner->updateScrollBars();
    // Read again because updateScrollEstimate may have changed both the range and the position;
    // the end flags steer the anchoring of the next pass.
    const Geometry after = geometry();
    atTop = after.P <= g.padTop;
    atBottom = after.P >= owner->scrollInfo().yMax - g.padBottom;
    relayoutAll = false;
    lastViewportHeight = g.V;
    lastPadTop = g.padTop;
    lastPadBottom = g.padBottom;
}

// The band the rebuild fills, in the rows' own coordinates (0 is the top of
// the first row): from B to E, with the scroll position S between the
// paddings and what lies beyond the end kept as overshoot.
QVListViewVirtualContainer::RebuildBand QVListViewVirtualContainer::rebuildBand(const Geometry& g) const {
    RebuildBand b;
    // With P = 600, yMax = 1000, paddings of 10, V = 400 and CE = 200: S = 590, R = 980, and the
    // band runs from B = 390 to E = 1190.
    b.S = g.P - g.padTop;
    b.R = owner->scrollInfo().yMax - g.padTop - g.padBottom;
    if (b.S > 0) {
        if (b.S >= b.R) {
            b.overshoot = b.S - b.R;
            b.S = b.R;
            b.pastEnd = true;
        }
    } else {
        b.S = 0;
        b.pastEnd = b.R < 1;
    }
    b.B = b.S - g.CE;
    b.E = b.S + g.CE + g.V;
    // The band reaches the end of the content, so it is cut there. With the same numbers but P =
    // 1000, S is held at 980 with an overshoot of 10, and the band becomes 780 to 1380.
    if (b.E >= b.R + g.V) {
        b.B = std::max<int64_t>(std::min(b.S, b.R) - g.CE, 0);
        b.E = b.R + g.V;
        b.toEnd = true;
    }
    return b;
}

// Jumps further than the realised rows reach place the rows the average
// pitch maps to the band. Rows already bound to an item of the new range
// stay (re-measured and moved); the others are recycled.
void QVListViewVirtualContainer::rebuildFromEstimate(const Geometry& g) {
    ItemSource* src = owner->source();
    const ItemIndex root = owner->rootItem();
    const int32_t last = src->childCount(root) - 1;
    const RebuildBand b = rebuildBand(g);
    appliedScrollY = g.P;
    if (last < 0) return recycleAllRows();
    // A band touching the top starts at row 0 exactly and needs no estimate.
    if (b.B <= 0) {
        const int64_t fill = std::min(std::max<int64_t>(b.E, int64_t(g.CE) + g.V), b.R + g.V);
        return buildDownward(g, b, 0, 0.0, 0, fill);
    }
    // At least 1, since it is a divisor and there may be no average yet.
    const double p = std::max(averagePitch, 1.0);
    const double band = double(b.B) + g.V + 2.0 * g.CE;
    int32_t i0 = 0, i1 = last;
    double c = 0, d = 0;
    // For B = 390 and a pitch of 50, i0 = 7 and c = -0.8: row 7 starts at 350, 40 above the band
    // top. With a lower edge of 1190, i1 = 23 and d = 0.8. The limit to the last row is taken
    // before the cast, so a huge quotient cannot overflow it.
    if (!b.toEnd) {
        i0 = int32_t(std::min<double>(std::floor(double(b.B) / p), last));
        i1 = int32_t(std::min<double>(std::floor(band / p), last));
        c = std::min((i0 * p - double(b.B)) / p, 0.0);
        d = (band - i1 * p) / p;
    }
    // Near the end, building up from the last row puts that row exactly on the bottom edge; errors
    // in the estimate then fall at the top.
    if (b.toEnd || b.pastEnd || layoutFromBottom)
        buildUpward(g, b, i1, d);
    else
        buildDownward(g, b, i0, c, b.B, b.E - b.B);
}

// The realised row bound to the item, kept in place; null when none is.
QVVirtualListRow* QVListViewVirtualContainer::reuseOrBind(const ItemIndex& item, QVWidget*& cursor,
                                                          bool upward) {
    // Rows passed over (bound to other items) cannot be reused any more.
    while (cursor && asRow(cursor)->item.row != item.row &&
           (upward ? asRow(cursor)->item.row > item.row : asRow(cursor)->item.row < item.row)) {
        QVWidget* stale = cursor;
        cursor = upward ? cursor->previousSibling() : cursor->nextSibling();
        owner->recycleRow(asRow(stale));
    }
    // Both builders step the cursor in their own direction, so a reused row keeps its place among
    // its siblings and only needs measuring again.
    if (cursor && asRow(cursor)->item == item) {
        QVVirtualListRow* row = asRow(cursor);
        cursor = upward ? cursor->previousSibling() : cursor->nextSibling();
        measureRow(row);
        return row;
    }
    // Going up, the new row belongs right after the cursor. Once the cursor has run out, the
    // children are the rows already placed, so it goes before the first of them.
    QVWidget* before = upward ? (cursor ? cursor->nextSibling() : firstChild()) : cursor;
    return bindNewRow(item, before);
}

void QVListViewVirtualContainer::recycleRowsOutside(int32_t from, int32_t to) {
    for (QVWidget* w = firstChild(); w;) {
        // Taken before recycling, which detaches the row from its siblings.
        QVWidget* next = w->nextSibling();
        const int32_t row = asRow(w)->item.row;
        if (row < from || row > to) owner->recycleRow(asRow(w));
        w = next;
    }
}

// Rows from item i down, the first one's top a fraction c (at most 0) of its
// pitch above the band top, until the height to fill is placed.
void QVListViewVirtualContainer::buildDownward(const Geometry& g, const RebuildBand& b, int32_t i, double c,
                                               int64_t bandTop, int64_t fill) {
    ItemSource* src = owner->source();
    recycleRowsOutside(i, std::numeric_limits<int32_t>::max());
    QVWidget* cursor = firstChild();
    ItemIndex item = src->childAt(i, owner->rootItem());
    int64_t y = 0, F = 0;
    bool placed = false;
    while (item.isValid()) {
        QVVirtualListRow* row = reuseOrBind(item, cursor, false);
        placeAt(row, int32_t(y));
        const int32_t pitch = pitchOf(row, g.gap);
        // The estimated fraction is applied to the first row's real pitch: c = -0.8 on a pitch of
        // 60 gives F = -48. The loop must then place 48 more than the fill height, as that much
        // lies above the band.
        if (!placed) F = std::llround(pitch * c);
        placed = true;
        y += pitch;
        if (y >= fill - F) break;
        item = src->nextSibling(item);
    }
    while (cursor) {
        QVWidget* next = cursor->nextSibling();
        owner->recycleRow(asRow(cursor));
        cursor = next;
    }
    // Turns the band position into a viewport offset. With B = 390, F = -48 and S = 590, the first
    // row lands at -248: 200 of cache and 48 beyond it.
    rowOffset = placed ? int32_t(bandTop + F - b.S - b.overshoot) : 0;
}

// Rows from item i up, its top a fraction d of its pitch above the band
// bottom (at the end: its bottom on the band bottom), until the band top.
void QVListViewVirtualContainer::buildUpward(const Geometry& g, const RebuildBand& b, int32_t i, double d) {
    ItemSource* src = owner->source();
    recycleRowsOutside(std::numeric_limits<int32_t>::min(), i);
    QVWidget* cursor = lastChild();
    ItemIndex item = src->childAt(i, owner->rootItem());
    int64_t H = b.E - b.B, I = 0;
    int32_t bottomPitch = 0;
    bool placed = false;
    while (item.isValid()) {
        QVVirtualListRow* row = reuseOrBind(item, cursor, true);
        const int32_t pitch = pitchOf(row, g.gap);
        if (!placed) {
            bottomPitch = pitch;
            // At the end, the row's height is used without its gap. For the band 780 to 1380 and a
            // last row of height 50 and gap 4, its y is 546 and rowOffset is -206. Its bottom is
            // at 390 in a viewport of 400, leaving the bottom padding of 10.
            I = b.toEnd ? (row->getVisibility() == kGone ? 0 : row->rect.height) : std::llround(pitch * d);
        }
        placed = true;
        H -= pitch;
        placeAt(row, int32_t(H));
        if (H <= I - bottomPitch) break;
        item = src->previousSibling(item);
    }
    while (cursor) {
        QVWidget* prev = cursor->previousSibling();
        owner->recycleRow(asRow(cursor));
        cursor = prev;
    }
    // The bottom row's top lies I - its pitch above the band bottom.
    rowOffset = placed ? int32_t(b.B - b.S - b.overshoot - I + bottomPitch) : 0;
}

// Restacks the realised rows from the first one's unchanged top and returns the extra scroll
// distance, which layoutPass subtracts from rowOffset. If a bottom-held list grows by 30, the
// result includes 30 and the rows move up by as much.
int64_t QVListViewVirtualContainer::remeasureRows(const Geometry& g) {
    QVWidget* first = firstChild();
    QVWidget* oldLast = lastChild();
    const int64_t oldBottom = int64_t(oldLast->rect.y) + pitchOf(oldLast, g.gap);
    const int64_t before = geometry().P;
    int32_t y = first->rect.y;
    for (QVWidget* w = first; w; w = w->nextSibling()) {
        measureRow(asRow(w));
        placeAt(w, y);
        y += pitchOf(w, g.gap);
    }
    const int64_t d = geometry().P - before;
    if (!(layoutFromBottom && atBottom)) return d;
    // The bottom stays: the rows' growth moves them up.
    return d + (int64_t(y) - oldBottom);
}

// Closes gaps at the list's real ends and reports whether rows moved. The order matters: a list
// too short for the viewport is first pulled to the bottom, then the row 0 check brings it back to
// the top padding.
bool QVListViewVirtualContainer::clampToEnds(const Geometry& g) {
    const int32_t before = rowOffset;
    ItemSource* src = owner->source();
    QVVirtualListRow* last = asRow(lastChild());
    QVVirtualListRow* first = asRow(firstChild());
    if (!src->nextSibling(last->item).isValid()) {
        const int32_t bottom = last->rect.y + last->rect.height;
        if (rowOffset + bottom + g.padBottom < g.V) rowOffset = g.V - bottom - g.padBottom;
    }
    if (first->item.row == 0 && g.padTop < rowOffset + first->rect.y) rowOffset = g.padTop - first->rect.y;
    return rowOffset != before;
}

void QVListViewVirtualContainer::fillBand(const Geometry& g) {
    ItemSource* src = owner->source();
    // Adding rows can bring in a real end, and clamping to it shifts the rows and may open space
    // on the other side. The second round fills that.
    for (int32_t round = 0; round < 2; ++round) {
        clampToEnds(g);
        for (;;) {
            QVVirtualListRow* first = asRow(firstChild());
            if (rowOffset + first->rect.y <= -g.CE) break;
            const ItemIndex prev = src->previousSibling(first->item);
            if (!prev.isValid()) break;
            QVVirtualListRow* row = bindNewRow(prev, first);
            // Rows added above take smaller y values, negative if need be, so the rows already
            // placed do not have to move.
            placeAt(row, first->rect.y - pitchOf(row, g.gap));
        }
        for (;;) {
            QVVirtualListRow* last = asRow(lastChild());
            const int32_t next = last->rect.y + pitchOf(last, g.gap);
            if (int64_t(rowOffset) + next >= int64_t(g.V) + g.CE) break;
            const ItemIndex following = src->nextSibling(last->item);
            if (!following.isValid()) break;
            QVVirtualListRow* row = bindNewRow(following, nullptr);
            placeAt(row, next);
        }
        if (!clampToEnds(g)) break;
    }
    trimBand(g);
}

void QVListViewVirtualContainer::trimBand(const Geometry& g) {
    QVWidget* last = lastChild();
    // When the last row ends above the viewport's bottom, the upper limit is relaxed by the same
    // amount: 30 short with a cache of 200 keeps rows reaching down to -230. Both loops leave at
    // least one row, which later steps need.
    const int32_t L = std::min(rowOffset + last->rect.y + last->rect.height - g.V, 0);
    while (childCount() > 1) {
        QVWidget* first = firstChild();
        if (rowOffset + first->rect.y + pitchOf(first, g.gap) >= L - g.CE) break;
        owner->recycleRow(asRow(first));
    }
    while (childCount() > 1) {
        QVWidget* l = lastChild();
        const int32_t top = std::max(rowOffset + firstChild()->rect.y, 0);
        if (rowOffset + l->rect.y <= top + g.V + g.CE) break;
        owner->recycleRow(asRow(l));
    }
}

void QVListViewVirtualContainer::updateRealisedRange() {
    QVWidget* first = firstChild();
    if (!first) {
        forgetRealisedRange();
        rowOffset = 0;
        measuredRowCount = averagePitch = 0;
        return;
    }
    firstRealisedRow = asRow(first)->item.row;
    lastRealisedRow = asRow(lastChild())->item.row;
}

// The part of the band above the viewport that realised rows cover.
int32_t QVListViewVirtualContainer::bandCoverAbove(const Geometry& g) const {
    // A first row at -80 gives 80, one at -248 with a cache of 200 gives 200, and one below the
    // viewport top gives 0.
    return int32_t(std::clamp<int64_t>(-(int64_t(rowOffset) + firstChild()->rect.y), 0, g.CE));
}

// The average pitch of the rows inside the band: a row partly above the
// band top or below the band bottom counts by the fraction inside, and a
// gap before the first row or after the last is laid to the paddings first.
void QVListViewVirtualContainer::measureAveragePitch(const Geometry& g) {
    QVWidget* first = firstChild();
    if (!first) {
        measuredRowCount = averagePitch = 0;
        return;
    }
    QVWidget* last = lastChild();
    const int32_t firstPitch = pitchOf(first, g.gap), lastPitch = pitchOf(last, g.gap);
    // h is negative by the part of the first row above the band; r is positive by the part of the
    // last row below it.
    double h = double(bandCoverAbove(g)) + rowOffset + first->rect.y;
    double r = double(rowOffset) + last->rect.y + lastPitch - g.CE - g.V;
    if (h > 0) {
        const double a = std::min(h, double(g.padTop));
        h -= a;
        r -= a;
    } else if (r < -g.CE) {
        const double a = std::min(-r - g.CE, double(g.padBottom));
        h += a;
        r += a;
    }
    const int32_t rows = childCount();
    const double whole = double(last->rect.y) + lastPitch - first->rect.y;
    double n = rows, H = whole;
    // With a first pitch of 60, nine rows of 40 and h = -48, n is 9.2 and H is 372, so the average
    // is about 40.4 instead of 42.
    if (firstPitch > 0 && h < 0) {
        n += h / firstPitch;
        H += h;
    }
    if (lastPitch > 0 && r > 0) {
        n -= r / lastPitch;
        H -= r;
    }
    if (n > 0.00001 && H > 0) {
        measuredRowCount = n;
        averagePitch = H / n;
    } else {
        measuredRowCount = rows;
        averagePitch = whole > 0 ? whole / rows : 0;
    }
}

void QVListViewVirtualContainer::updateScrollEstimate(const Geometry& g) {
    QVWidget* first = firstChild();
    if (!first) return clearEmpty();
    // Saved before the range changes and added back to the new position, so an overscroll in
    // progress survives the update.
    const int64_t over = overscroll(owner->scrollInfo());
    QVWidget* last = lastChild();
    measureAveragePitch(g);
    ItemSource* src = owner->source();
    const int32_t count = src->childCount(owner->rootItem());
    // The last row has no gap after it. 100 rows with an average pitch of 54, gap 4 and paddings
    // of 10 give 5416, so a viewport of 400 can scroll 5016.
    contentHeight = std::llround(count * averagePitch) + g.padTop + g.padBottom - g.gap;
    const int64_t maximum = contentHeight - g.V;
    if (maximum <= 0) {
        appliedScrollY = 0;
        owner->setVerticalRange(0, 0);
        return;
    }
    const bool lastIsEnd = !src->nextSibling(asRow(last)->item).isValid();
    const int32_t lastBottom = rowOffset + last->rect.y + last->rect.height;
    const int32_t firstTop = rowOffset + first->rect.y;
    int64_t pos;
    // Where a real end is within reach, the position comes from that row's placement instead of
    // the average. If the last row ends inside the viewport, the end case takes precedence even
    // when row 0 is realised.
    if (firstRealisedRow == 0 && firstTop >= -g.CE && !(lastIsEnd && lastBottom <= g.V)) {
        pos = g.padTop - firstTop;
    } else if (lastIsEnd && lastBottom <= g.V + g.CE) {
        pos = maximum - (lastBottom - g.V) - g.padBottom;
    } else {
        const int32_t cover = bandCoverAbove(g);
        const int32_t firstPitch = pitchOf(first, g.gap);
        // Row 7 at -248 with a pitch of 60 and cover 200 gives b = 0.8. At an average of 50 that
        // is 390, plus top padding 10 and cover 200: position 600.
        const double b = firstPitch < 1 ? 0.0 : double(-cover - firstTop) / firstPitch;
        pos = std::llround((firstRealisedRow + b) * averagePitch) + g.padTop + cover;
    }
    pos = std::clamp<int64_t>(pos, 0, maximum);
    // Records the position the rows now stand for, so this correction is not taken for scrolling
    // by the next pass.
    appliedScrollY = pos;
    owner->setVerticalRange(maximum, pos + over);
}

} // namespace qv
