// The virtual list view: source and selection reactions, the operations
// other code calls and the scroll container slots. The row engine is in
// virtual_list_rows.cpp.
#include "ui/lists/list_view_virtual.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/process_services.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// Turns notices from an item source into recorded row changes, and selection notices into row
// state bits and a change event. Inserts, removals and item changes go into the row container's
// tracker and mark its layout stale; syncRows() applies them later, from layout, size calculation
// or a call that needs current rows. Until then realised row numbers may differ from the source's,
// so selection and scrolling code asks trackerBusy() before using row widgets. Items are held
// through item refs and row widgets through plain pointers, which refreshRowPointers() looks up
// again from the refs. The vertical scroll range belongs to the row container, and the base
// class's values for it are overridden here.
constexpr uint32_t kStateSelected = 0x400;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kFlagSeparator = 0x02;

// The inner max keeps the bounds in order, which std::clamp requires: with yMin 0 and yMax -5 the
// answer is 0.
int64_t clampedY(const ScrollInfo& s) {
    return std::clamp(s.y, s.yMin, std::max(s.yMin, s.yMax));
}

} // namespace

QVListViewVirtual::QVListViewVirtual() {
    columnGravityFromCells = 0;
    ScrollAxisOptions axis;
    axis.scrollbar = ScrollbarMode::Auto;
    setScrollAxisOptions(axis);
    setOverflowFadeout(true);
    predominantAxis = true;
    // The rows are positioned by the row engine, not by the scroll position.
    root.fixedVertical = true;
    rowContainer.setGravity(kAllSides);
    rowContainer.setRectInMargins(root.getContentRect());
    root.insertChild(&rowContainer, 0, nullptr, 0);
    flags |= kFocusable | kClickOnCommitKey;
    flags2 |= kNoDefaultFocus;
    rowContainer.flags2 |= kNavigationLeaf;
    setSelectionSource(&selection);
}

// Row widgets can be in three places: under the row container, in retiredWidgets or in rowPool.
// The container is a member, so it is unhooked from its parent before member destruction, and the
// sources are dropped while the rows still exist.
QVListViewVirtual::~QVListViewVirtual() {
    if (rowContainer.parent) rowContainer.parent->removeChild(&rowContainer, 0);
    setSelectionSource(nullptr);
    setSourceAndDelegate(nullptr, nullptr, true);
    // Removing the child before deleting it is what makes lastChild() advance and the loop end.
    while (QVWidget* child = rowContainer.lastChild()) {
        rowContainer.removeChild(child, 0);
        delete child;
    }
    for (QVWidget* w : retiredWidgets) delete w;
    for (QVVirtualListRow* r : rowPool) delete r;
    retiredWidgets.clear();
    rowPool.clear();
}

QVID QVListViewVirtual::getCssTypeId(QVID& out) {
    out = QVID("QVListViewVirtual");
    return out;
}

jx::ImmutableString& QVListViewVirtual::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVListViewVirtual");
    return out;
}

// ---- source ----

void QVListViewVirtual::setSourceAndRoot(ItemSource* src, const ItemIndex& root, ItemViewerDelegate* dlg) {
    if (src == source() && dlg == delegate() && root == rootItemRef.index()) return;
    beforeSourceChange();
    setSourceAndDelegate(src, dlg, false);
    // Stored between the two calls because beforeSourceChange() releases rootItemRef; set any
    // earlier, the new root would be lost.
    rootItemRef = root;
    afterSourceChange();
}

// An explicit root wins while its index is valid; otherwise the source's own root is used, and
// without a source the index is invalid.
ItemIndex QVListViewVirtual::rootItem() const {
    if (!rootItemRef.isEmpty() && rootItemRef.index().isValid()) return rootItemRef.index();
    if (ItemSource* s = source()) return s->rootIndex();
    return ItemIndex::invalid();
}

// Drops what the view knows about its rows but leaves the row widgets under the container. The
// item refs also stay, so after a plain reset refreshRowPointers() can find the current and first
// selected rows again.
void QVListViewVirtual::forgetRows() {
    rowContainer.forgetRealisedRange();
    firstSelectedRow = currentRow = hoveredRow = nullptr;
    rowContainer.tracker.markReset();
    rowContainer.invalidateLayout(2, true);
}

// Also runs when the source is deleted. Once the selection is detached here, its callbacks return
// early for as long as its source differs from the view's.
void QVListViewVirtual::beforeSourceChange() {
    currentItemRef.release();
    firstSelectedItemRef.release();
    hoveredItemRef.release();
    forgetRows();
    selection.setSource(nullptr);
    rootItemRef.release();
}

void QVListViewVirtual::afterSourceChange() {
    clearColumns();
    ItemSource* src = source();
    // With no source there is nothing to attach, so the rows are brought up to date at once and
    // the selection keeps the null source it got in beforeSourceChange().
    if (!src) {
        syncRows();
        return;
    }
    takeColumnsFrom(*src);
    selection.setSource(src);
}

void QVListViewVirtual::beginReset() {
    forgetRows();
}

void QVListViewVirtual::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    // The list is flat: changes below any parent other than the root item do not alter its rows.
    if (!(parent == rootItem())) return;
    rowContainer.tracker.addChanged(ranges);
    rowContainer.invalidateLayout(2, true);
}

void QVListViewVirtual::beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!(parent == rootItem())) return;
    rowContainer.tracker.addInserted(ranges);
    rowContainer.invalidateLayout(2, true);
}

void QVListViewVirtual::beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    // When adjustIndex() answers true for the explicit root, the view resets and releases that
    // root, so rootItem() falls back to the source's own root.
    if (!rootItemRef.isEmpty() && rootItemRef.index().isValid() &&
        ranges.adjustIndex(parent, rootItemRef.index(), rootItemRef.index().row)) {
        beginReset();
        rootItemRef.release();
        return;
    }
    if (!(parent == rootItem())) return;
    rowContainer.tracker.addRemoved(ranges);
    rowContainer.invalidateLayout(2, true);
}

// ---- selection ----

void QVListViewVirtual::setRowState(QVVirtualListRow* row, uint32_t bit, bool on) {
    // Accepts a null row, which is what the lookups give for an item that is not realised. An
    // unchanged bit returns before invalidate(), so no repaint is requested.
    if (!row || bool(row->widgetState & bit) == on) return;
    row->setStateBits(bit, on);
    row->invalidate();
}

void QVListViewVirtual::applySelectedState(QVVirtualListRow* row) {
    setRowState(row, kStateSelected, row->item.isValid() && selection.isItemSelected(row->item));
}

void QVListViewVirtual::applySelectionToRows(const SelectionRangeSet& ranges, bool on) {
    const ItemIndex root = rootItem();
    for (size_t i = 0; i < ranges.size(); ++i) {
        const SelectionRange& r = ranges[i];
        if (r.parent.isEmpty() || !(r.parent.index() == root)) continue;
        // Cuts the range down to the realised rows: 5..20 with rows 10..15 realised visits 10..15.
        // With nothing realised both limits are -1, so b is at most -1, and the a >= 0 test stops
        // the one remaining case where r.first is -1 too.
        const int32_t a = std::max(r.first, rowContainer.firstRealisedRow);
        const int32_t b = std::min(r.last, rowContainer.lastRealisedRow);
        for (int32_t row = a; row <= b && a >= 0; ++row)
            setRowState(rowContainer.rowWidgetAt(row), kStateSelected, on);
    }
}

void QVListViewVirtual::selectionChanged(const SelectionRangeSet& deselected,
                                         const SelectionRangeSet& selected, SelectReason reason) {
    if (!source() || selection.source() != source()) return;
    const ItemIndex first = selection.firstSelectedItem().index();
    if (!(first == firstSelectedItemRef.index())) firstSelectedItemRef = first;
    // With removals, inserts or a reset waiting, row numbers cannot be matched to widgets, so the
    // row states are left alone; syncRows() refreshes the pointers later.
    const bool busy = rowContainer.trackerBusy();
    if (!busy) refreshRowPointers();
    // Selection shifts caused by the source's own inserts, removals or sorting update the refs and
    // pointers but send no change event.
    if (reason == SelectReason::ItemsInserted || reason == SelectReason::ItemsRemoved ||
        reason == SelectReason::ItemsSorted)
        return;
    if (!busy) {
        applySelectionToRows(deselected, false);
        applySelectionToRows(selected, true);
    }
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.item = firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index();
    changed.refId = selectReasonToId(reason).value;
    invokeEvent(this, changed);
}

void QVListViewVirtual::currentItemChanged(const ItemIndex&, const ItemIndex& newItem, SelectReason) {
    if (!source() || selection.source() != source()) return;
    if (newItem == currentItemRef.index()) return;
    currentItemRef = newItem;
    if (!rowContainer.trackerBusy()) refreshRowPointers();
}

// Follows the refs to their present widgets, giving null for an item without a realised row. The
// old current row loses its focused bit before the pointer moves; otherwise two rows could show
// focus. hoveredRow is not handled here.
void QVListViewVirtual::refreshRowPointers() {
    const bool focused = QVWidget::getFocusedWidget() == this;
    QVVirtualListRow* cur =
        currentItemRef.isEmpty() ? nullptr : rowContainer.rowWidgetOfItem(currentItemRef.index());
    if (cur != currentRow) {
        setRowState(currentRow, kStateFocused, false);
        currentRow = cur;
    }
    setRowState(currentRow, kStateFocused, focused);
    firstSelectedRow =
        firstSelectedItemRef.isEmpty() ? nullptr : rowContainer.rowWidgetOfItem(firstSelectedItemRef.index());
}

bool QVListViewVirtual::selectItem(const ItemIndex& item, SelectReason reason) {
    if (!selection.canSelectFor(source(), selectMode, reason)) return false;
    return selection.setCurrentItem(item, SelectActionReplace, reason, false);
}

void QVListViewVirtual::selectRow(int32_t row, SelectReason reason) {
    if (!selection.canSelectFor(source(), selectMode, reason)) return;
    ItemSource* src = source();
    // Without a source an invalid item is passed on, still with the replace action.
    const ItemIndex item = src ? src->childAt(row, rootItem()) : ItemIndex::invalid();
    selection.setCurrentItem(item, SelectActionReplace, reason, false);
}

void QVListViewVirtual::setValue(int32_t row) {
    selectRow(row, SelectReason::Unknown);
}

int32_t QVListViewVirtual::getValue() const {
    if (firstSelectedItemRef.isEmpty()) return -1;
    const ItemIndex& i = firstSelectedItemRef.index();
    return i.isValid() ? i.row : -1;
}

bool QVListViewVirtual::isItemNavigable(const ItemIndex& item) const {
    ItemSource* src = source();
    return src && item.isValid() && !(src->getItemFlags(item) & kNotNavigable);
}

bool QVListViewVirtual::activateItem(const ItemIndex& item, int32_t count) {
    if (!item.isValid() || item.source != source()) return false;
    // Pending changes are applied first so the lookup uses current row numbers. The row can still
    // be null when the item lies outside the realised band.
    syncRows();
    return activateItemAt(item, rowContainer.rowWidgetOfItem(item), count, 0);
}

// Scrolls by the least amount that brings the row inside the margins. Answers true also when no
// scrolling was needed, and false for an invalid item, another source or rows still waiting for
// their update.
bool QVListViewVirtual::scrollItemIntoView(const ItemIndex& item, int32_t top, int32_t bottom) {
    if (!item.isValid() || item.source != source() || rowContainer.trackerBusy()) return false;
    const int64_t P = clampedY(info_);
    const int32_t ch = rowContainer.rect.height;
    const int32_t V = std::max(ch, 1);
    // Margins that would fill the viewport are shrunk in proportion so at least one pixel remains.
    // For a height of 101 with margins 120 and 80, k is 100 / 200 = 0.5, giving 60 and 40.
    if (top + bottom >= V && top + bottom > 0) {
        const double k = double(std::max(ch - 1, 0)) / double(top + bottom);
        top = int32_t(top * k);
        bottom = int32_t(bottom * k);
    }
    int64_t T = P;
    const int32_t padTop = std::max<int32_t>(padding[1], 0);
    if (QVVirtualListRow* row = rowContainer.rowWidgetOfItem(item)) {
        // y is the row's top measured from the top of the viewport. At P 500 and V 100, a row at y
        // 90 of height 30 with no bottom margin gives T = 500 + (90 + 30 - 100) = 520. The top
        // edge is tested first, so it wins for a row too tall to fit.
        const int32_t y = rowContainer.rowOffset + row->rect.y;
        if (y < top)
            T = P + (y - top);
        else if (y + row->rect.height > V - bottom)
            T = P + (y + row->rect.height + bottom - V);
    } else if (item.row < rowContainer.firstRealisedRow || rowContainer.firstRealisedRow < 0) {
        // A row above the realised ones is estimated and aligned to the top: row 50 at pitch 20
        // with top padding 4 and no margin gives 1004.
        T = std::llround(item.row * rowContainer.averagePitch) + padTop - top;
    } else {
        // A row below is aligned by its bottom edge, hence row + 1: row 50 at pitch 20, padding 4
        // and V 100 gives 1020 + 4 - 100 = 924.
        T = std::llround((item.row + 1) * rowContainer.averagePitch) + padTop - (V - bottom);
    }
    // Content of 1000 in a viewport of 100 limits T to 0..900; content shorter than the viewport
    // pins it to 0.
    T = std::clamp<int64_t>(T, 0, std::max<int64_t>(rowContainer.contentHeight - V, 0));
    if (T != P)
        scrollTo({int32_t(std::clamp(info_.x, info_.xMin, std::max(info_.xMin, info_.xMax))), int32_t(T)},
                 true);
    return true;
}

bool QVListViewVirtual::scrollItemToOffset(const ItemIndex& item, int32_t offset) {
    if (!item.isValid() || item.source != source() || rowContainer.trackerBusy()) return false;
    const int64_t P = clampedY(info_);
    const int32_t V = std::max(rowContainer.rect.height, 1);
    int64_t T;
    // The target is the row's top in both cases, so one estimate serves rows above and below the
    // band. At P 500, a realised row at y 40 with offset 10 gives 530, which leaves the row at 10.
    if (QVVirtualListRow* row = rowContainer.rowWidgetOfItem(item))
        T = P + (rowContainer.rowOffset + row->rect.y - offset);
    else
        T = std::llround(item.row * rowContainer.averagePitch) + std::max<int32_t>(padding[1], 0) - offset;
    T = std::clamp<int64_t>(T, 0, std::max<int64_t>(rowContainer.contentHeight - V, 0));
    if (T != P)
        scrollTo({int32_t(std::clamp(info_.x, info_.xMin, std::max(info_.xMin, info_.xMax))), int32_t(T)},
                 true);
    return true;
}

bool QVListViewVirtual::scrollToCurrentItem() {
    return !currentItemRef.isEmpty() && scrollItemIntoView(currentItemRef.index());
}

QVVirtualListRow* QVListViewVirtual::rowOfWidget(QVWidget* widget) {
    QVVirtualListRow* row = nullptr;
    for (QVWidget* w = widget; w; w = w->parent) {
        // Keeps the innermost row, then checks that the next virtual list view above it is this
        // one. A widget in a row of a nested list therefore gives null, not the outer row.
        if (!row) {
            if (auto* r = jx::typedObjectCast<QVVirtualListRow>(w)) row = r;
            continue;
        }
        if (jx::typedObjectCast<QVListViewVirtual>(w)) return w == this ? row : nullptr;
    }
    return nullptr;
}

ItemIndex QVListViewVirtual::itemOfWidget(QVWidget* widget) {
    QVVirtualListRow* row = rowOfWidget(widget);
    if (!row) return ItemIndex::invalid();
    // syncRows() may recycle or rebind the row, so it is watched across the call, and its item is
    // read only afterwards.
    WidgetSafePtrT<QVWidget> alive(row);
    syncRows();
    return alive ? row->item : ItemIndex::invalid();
}

void QVListViewVirtual::syncRows() {
    // Changes go first because applying them can recycle rows that the pointers still name.
    rowContainer.applyPendingChanges();
    refreshRowPointers();
}

void QVListViewVirtual::resetView() {
    forgetRows();
}

void QVListViewVirtual::setHighlightText(const jx::ImmutableString& text) {
    if (highlight.setText(text)) invalidate();
}

void QVListViewVirtual::setVisibleRowCount(int32_t count) {
    if (count == visibleRowCount) return;
    visibleRowCount = count;
    invalidateLayout(2, true);
}

int32_t QVListViewVirtual::scaleExtent(int32_t value, DpiScale dpi) {
    // Zero and unset lengths keep their meaning, and a zero source DPI would otherwise divide by
    // zero.
    if (value == 0 || value <= kUnsetLength || dpi.from == 0) return value;
    // Adding half the divisor rounds positive lengths to nearest: 7 from 96 to 120 DPI is (840 +
    // 48) / 96 = 9. The 64-bit product avoids overflow before the clamp.
    const int64_t v = (int64_t(value) * dpi.to + dpi.from / 2) / dpi.from;
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void QVListViewVirtual::setCacheExtent(int32_t extent) {
    if (extent == rowContainer.cacheExtent) return;
    rowContainer.cacheExtent = extent;
    rowContainer.cacheExtentPx = scaleExtent(extent, getDpi());
    rowContainer.invalidateLayout(2, true);
}

// ---- widget slots ----

void QVListViewVirtual::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    syncRows();
    QVListBoxBase::layoutChildren(context, force, underTransform);
    // Retired widgets are deleted only after the base pass, so those retired while rows are
    // updated or laid out stay valid until it ends.
    for (QVWidget* w : retiredWidgets) delete w;
    retiredWidgets.clear();
}

void QVListViewVirtual::onPaintChildren(DrawList& painter, PaintProps& props) {
    const bool pushed = pushContextHighlight(highlight, source());
    QVListBoxBase::onPaintChildren(painter, props);
    popContextHighlight(pushed);
}

void QVListViewVirtual::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVListBoxBase::onContentRectChanged(oldContentRect);
    rowContainer.invalidateLayout(2, true);
}

void QVListViewVirtual::onFocusChanged(bool focused, int32_t reason) {
    QVListBoxBase::onFocusChanged(focused, reason);
    setRowState(currentRow, kStateFocused, focused);
}

void QVListViewVirtual::onScrollChanged(WidgetPoint oldScroll) {
    QVListBoxBase::onScrollChanged(oldScroll);
    // No new pass is needed when the rows were already placed for this position, or when a full
    // relayout is already due.
    if (clampedY(info_) != rowContainer.appliedScrollY && !rowContainer.relayoutAll)
        rowContainer.invalidateLayout(2, true);
}

// Redirects a hit on a separator row to the nearest ordinary row on the pointer's side of its
// middle. In a separator 8 high, an offset of 3 looks upward and 4 looks downward. Siblings are
// realised rows only, and null is returned when that side has no ordinary one.
QVWidget* QVListViewVirtual::getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded) {
    QVWidget* hit = QVListBoxBase::getWidgetAt(x, y, deep, excluded);
    QVWidget* w = hit;
    while (w && w->parent != &rowContainer) w = w->parent;
    auto* row = w ? jx::typedObjectCast<QVVirtualListRow>(w) : nullptr;
    if (!row || !(row->itemFlags & kFlagSeparator)) return hit;
    const WidgetPoint middle = convertBetween(row, {0, row->rect.height / 2}, this);
    const bool up = y < middle.y;
    for (QVWidget* w = up ? row->previousSibling() : row->nextSibling(); w;
         w = up ? w->previousSibling() : w->nextSibling()) {
        auto* r = jx::typedObjectCast<QVVirtualListRow>(w);
        if (r && !(r->itemFlags & kFlagSeparator)) return r;
    }
    return nullptr;
}

void QVListViewVirtual::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    // Rows are updated and laid out before the base class asks for sizes, since
    // calculateScrolledContentSize() reads contentHeight and averagePitch from that pass.
    syncRows();
    rowContainer.layoutPass();
    QVListBoxBase::calculateContentPreferredSize(out, available);
}

bool QVListViewVirtual::calculateScrolledContentSize(PreferredSize& out, AvailableSize available,
                                                     WidgetSize& cap) {
    QVScrollContainer::calculateScrolledContentSize(out, available, cap);
    // The vertical paddings are taken off the engine's height: 1000 with paddings 4 and 4 reports
    // 992. The clamp keeps the 64-bit height within int32_t.
    const int64_t h = std::clamp<int64_t>(rowContainer.contentHeight - std::max<int32_t>(padding[1], 0) -
                                              std::max<int32_t>(padding[3], 0),
                                          0, std::numeric_limits<int32_t>::max());
    out.minHeight = out.prefHeight = out.maxHeight = int32_t(h);
    // Replaces just the preferred height, so it must follow the line above: 5 rows at pitch 24.5
    // give 122.5, rounded to 123.
    if (visibleRowCount > 0)
        out.prefHeight = int32_t(std::lround(visibleRowCount * rowContainer.averagePitch));
    return true;
}

void QVListViewVirtual::placeScrolledContent(const jx::Rect& r) {
    // The horizontal placement comes from r, but the vertical one from the root's content rect.
    // The container is thus as tall as the viewport, not the list, and the scrolling code relies
    // on that when it reads rect.height as the visible height.
    const jx::Rect c = root.getContentRect();
    rowContainer.setRectInMargins({r.x, c.y, r.width, c.height});
}

void QVListViewVirtual::updateScrollLimits(int32_t contentWidth, int32_t contentHeight) {
    // The base class may rewrite the vertical limits from the content size; saving and restoring
    // them keeps the values last set through setVerticalRange().
    const int64_t yMin = info_.yMin, yMax = info_.yMax, y = info_.y;
    QVListBoxBase::updateScrollLimits(contentWidth, contentHeight);
    info_.yMin = yMin;
    info_.yMax = yMax;
    info_.y = y;
}

WidgetSize QVListViewVirtual::getScrolledContentSize() {
    return {rowContainer.rect.width,
            int32_t(std::clamp<int64_t>(rowContainer.contentHeight, 0, std::numeric_limits<int32_t>::max()))};
}

// Writes the fields directly instead of going through scrollTo(). The position is stored as given;
// readers here limit it with clampedY().
void QVListViewVirtual::setVerticalRange(int64_t maximum, int64_t position) {
    info_.yMin = 0;
    info_.yMax = maximum;
    info_.y = position;
}

void QVListViewVirtual::setHeaderLayoutSuspended(bool on) {
    header.setLayoutPassFlag(on);
    rowContainer.inListBoxLayout = on;
}

void QVListViewVirtual::onRowSpacingChanged(int32_t) {
    rowContainer.invalidateLayout(2, true);
}

} // namespace qv
