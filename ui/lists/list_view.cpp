// The hierarchical list view: construction, settings, the reactions to
// its item source and selection model and the operations other code
// calls. Rows are in list_view_rows.cpp, their synchronisation with the
// source in list_view_sync.cpp, input in list_view_input.cpp.
#include "ui/lists/list_view.h"

#include <algorithm>

#include "base/process_services.h"
#include "ui/core/widget_event.h"
#include "ui/lists/proxy_source.h"

namespace qv {

// Keeps a tree of row widgets in step with an item source and a selection model, mostly by
// recording first and acting later. Source callbacks hand each change to rowStore and treeState
// and invalidate the layout; syncRows then brings the rows up to date before layout, measurement
// or a query that needs them. Selection callbacks maintain firstSelectedItemRef and currentRow,
// and are ignored unless the selection model is bound to the view's own source. Row pointers can
// go away with a rebuild, so code here synchronises before it reads them and keeps items, not
// rows, as the lasting reference.
QVListView::QVListView() {
    columnGravityFromCells = 0;
    ScrollAxisOptions axis;
    axis.scrollbar = ScrollbarMode::Auto;
    setScrollAxisOptions(axis);
    setOverflowFadeout(true);
    predominantAxis = true;
    rowLayout.guardRows = 1;
    setSourceAndDelegate(&itemList, nullptr, true);
    flags |= kFocusable | kClickOnCommitKey;
    setPaintRowSpaces(false);
    rowLayout.setPaintSpaces(false);
    setSelectionSource(&selection);
    flags2 |= kNoDefaultFocus;
    rowLayout.flags2 |= kNavigationLeaf;
}

// Rows hold a raw pointer to this view, and rowLayout belongs to the base class, which outlives
// the members declared here. The rows are therefore deleted now, while those members still exist,
// after the source is detached and the handler dropped.
QVListView::~QVListView() {
    setSourceAndDelegate(nullptr, nullptr, true);
    itemHandler = nullptr;
    insertingRow = true;
    rowLayout.deleteAllChildren();
    setSelectionSource(nullptr);
}

bool QVListView::isOfTypeIdOrInterface(jx::TypeId id) const {
    return id == ItemSourceViewer::interfaceTypeId() || QVListBox::isOfTypeIdOrInterface(id);
}

void* QVListView::queryInterface(jx::TypeId id) {
    // The cast matters: with several base classes the ItemSourceViewer part lies at its own
    // address, and the caller gets only a void pointer. The ids answered here must match
    // isOfTypeIdOrInterface.
    if (id == ItemSourceViewer::interfaceTypeId()) return static_cast<ItemSourceViewer*>(this);
    return QVListBox::queryInterface(id);
}

QVID QVListView::getCssTypeId(QVID& out) {
    out = QVID("QVListView");
    return out;
}

jx::ImmutableString& QVListView::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVListView");
    return out;
}

bool QVListView::acceptsRowChild(QVListBoxLayout*, QVWidget* child) {
    // insertingRow is how the view's own rows are told from foreign children. Those are refused,
    // with one warning per view rather than one per child.
    if (insertingRow) return true;
    if (!foreignChildLogged) {
        foreignChildLogged = true;
        threadLogger().warning("QVListView: rows come from the item source; a child widget added to the "
                               "list was not inserted");
    }
    (void)child;
    return false;
}

// ---- settings ----

void QVListView::setTree(bool on) {
    if (on == tree) return;
    ItemSource* src = source();
    ItemViewerDelegate* dlg = delegate();
    // Source and delegate are read beforehand, because they are detached while the mode changes
    // and then attached again. This sends the switch through the source change callbacks, which
    // also reset the root item and the remembered selection.
    setSourceAndDelegate(nullptr, nullptr, true);
    tree = on;
    setSourceAndDelegate(src, dlg, true);
    rowLayout.invalidateLayout(3, true);
}

void QVListView::setSelectable(bool on) {
    if (on == selectable) return;
    selectable = on;
    if (on) return;
    // Reset before the event at the end is sent, so that the event carries an invalid item instead
    // of the former selection.
    firstSelectedItemRef = ItemIndex::invalid();
    // The current item stays (clearing the selection keeps it); its row is
    // found again when the current item next changes.
    if (QVSubtreeLayout* r = currentRow.get()) setRowState(&r->row, kStateFocused, false);
    currentRow = nullptr;
    actionRow = nullptr;
    selection.clearSelection(true);
    if (!QVWidget::isAnnouncingChildAdded()) sendSelectionChanged(SelectReason::Unknown);
}

void QVListView::setIndentFirstLevel(bool on) {
    if (on == indentFirstLevel) return;
    indentFirstLevel = on;
    requestFullRebuild();
}

void QVListView::setNoKeyFocusItems(bool on) {
    if (on)
        rowLayout.flags2 |= kNavigationLeaf;
    else
        rowLayout.flags2 &= ~kNavigationLeaf;
}

void QVListView::requestFullRebuild() {
    rowStore.rebuildPending = false;
    rowStore.resetRecords();
    // Raised only after the records are reset, so it stands whatever resetRecords does to it.
    // Until the next synchronisation rowOfItem sees this flag and calls syncRows first.
    rowStore.rebuildPending = true;
    rowLayout.invalidateLayout(3, true);
}

// Gives level 1 no indentation when indentFirstLevel is off. The step is scaled with rounding to
// the nearest pixel, 48 being half of 96: for dpi.to = 120, (14 * 120 + 48) / 96 = 18, so level 3
// without first-level indentation yields 2 * 18 = 36. The product is formed in 64 bits and
// clamped.
int32_t QVListView::indentForLevel(int32_t level) const {
    const int32_t steps = indentFirstLevel ? level : std::max(level - 1, 0);
    const DpiScale dpi = getDpi();
    if (dpi.from == 0 || dpi.from == dpi.to) return steps * kIndentStep;
    const int64_t step = (int64_t(kIndentStep) * dpi.to + 48) / 96;
    return int32_t(std::clamp<int64_t>(steps * step, INT32_MIN, INT32_MAX));
}

// Visits the layouts of all rows built below the given widget, collapsed ones included, but not
// the widget itself. Callers therefore set rowLayout separately.
void QVListView::applyToRowLayouts(QVWidget* from, const std::function<void(QVListBoxLayout&)>& apply) {
    for (QVWidget* c = from->firstChild(); c; c = c->nextSibling()) {
        auto* sub = jx::typedObjectCast<QVSubtreeLayout>(c);
        if (!sub) continue;
        apply(*sub);
        apply(sub->childrenLayout);
        applyToRowLayouts(&sub->childrenLayout, apply);
    }
}

void QVListView::setPaintRowSpaces(bool on) {
    paintRowSpaces = on;
    rowLayout.setPaintSpaces(on);
    applyToRowLayouts(&rowLayout, [on](QVListBoxLayout& l) { l.setPaintSpaces(on); });
}

void QVListView::onRowSpacingChanged(int32_t spacing) {
    rowLayout.setSpacing(spacing);
    applyToRowLayouts(&rowLayout, [spacing](QVListBoxLayout& l) { l.setSpacing(spacing); });
}

// ---- items ----

ItemIndex QVListView::rootItem() const {
    // A root item that has become invalid falls back to the source's own root.
    if (!rootItemRef.isEmpty() && rootItemRef.index().isValid()) return rootItemRef.index();
    if (ItemSource* s = source()) return s->rootIndex();
    return ItemIndex::invalid();
}

bool QVListView::isItemNavigable(const ItemIndex& item) const {
    return item.isValid() && !(item.source->getItemFlags(item) & kNotNavigable);
}

bool QVListView::isItemExpandable(const ItemIndex& item) const {
    if (!item.source) return false;
    // Flags can make an item expandable although it has no children at the moment.
    return item.source->hasChildren(item) || (item.source->getItemFlags(item) & 0x900u);
}

bool QVListView::isRowInteractive(const QVWidget* w) {
    if (!w || (w->flags & (kIgnoreInput | kDying)) || (w->widgetState & kStateDisabled)) return false;
    if (w->parent && w->parent->getVisibility() != kVisible) return false;
    return w->getVisibility() == kVisible && w->opacity > 0.0f;
}

// Finds the parent's row first, recursively up to the root, then searches that one level. With
// build set, child rows missing on the way are created; without it, an item under a never expanded
// parent gives null. The root itself has no row. May synchronise, so row pointers obtained earlier
// can be gone afterwards.
QVSubtreeLayout* QVListView::rowOfItem(const ItemIndex& item, bool build) {
    if (rowStore.rebuildPending || rowStore.hasRecordedChanges()) syncRows();
    const ItemIndex root = rootItem();
    if (!item.isValid() || item == root || !source()) return nullptr;
    const ItemIndex parent = source()->parentOf(item);
    QVWidget* level = nullptr;
    if (parent == root) {
        level = &rowLayout;
    } else {
        QVSubtreeLayout* parentRow = rowOfItem(parent, build);
        if (!parentRow) return nullptr;
        if (build && !parentRow->childrenBuilt)
            buildChildRows(parent, &parentRow->childrenLayout, parentRow->level() + 1);
        level = &parentRow->childrenLayout;
    }
    for (QVWidget* c = level->firstChild(); c; c = c->nextSibling()) {
        auto* r = jx::typedObjectCast<QVSubtreeLayout>(c);
        if (!r) continue;
        if (r->item == item) return r;
        // Relies on the rows of a level being in ascending item order: looking for row 3 among 0,
        // 2 and 5 ends at 5. Code that inserts rows has to keep that order.
        if (r->item.row > item.row) return nullptr;
    }
    return nullptr;
}

ItemIndex QVListView::itemOfWidget(QVWidget* widget) {
    for (QVWidget* w = widget; w && w != this; w = w->parent) {
        if (!jx::typedObjectCast<QVListRow>(w)) continue;
        auto* sub = w->parent ? jx::typedObjectCast<QVSubtreeLayout>(w->parent) : nullptr;
        // The nearest list row decides. If it belongs to another view nested in this one, the
        // answer is invalid and the climb does not go on to the outer row.
        return sub && sub->view == this ? sub->item : ItemIndex::invalid();
    }
    return ItemIndex::invalid();
}

ItemIndex QVListView::normalizeItemIndex(const ItemIndex& item) {
    if (!item.isValid()) return item;
    if (tree) return treeState.nearestVisibleItem(item);
    // Without tree mode only direct children of the root are shown, so a deeper item has no
    // counterpart.
    return item.source->parentOf(item) == rootItem() ? item : ItemIndex::invalid();
}

ItemIndex QVListView::hoveredItem() {
    // Synchronising can replace rows, so it comes before hoveredRow is read.
    syncRows();
    QVListRow* r = hoveredRow.get();
    auto* sub = r && r->parent ? jx::typedObjectCast<QVSubtreeLayout>(r->parent) : nullptr;
    return sub ? sub->item : ItemIndex::invalid();
}

QVSubtreeLayout* QVListView::selectedRow() {
    syncRows();
    if (firstSelectedItemRef.isEmpty() || !firstSelectedItemRef.index().isValid()) return nullptr;
    return rowOfItem(firstSelectedItemRef.index(), false);
}

int32_t QVListView::selectedItemId() {
    if (!source() || firstSelectedItemRef.isEmpty() || !firstSelectedItemRef.index().isValid()) return 0;
    return int32_t(source()->getItemId(firstSelectedItemRef.index()).value);
}

void QVListView::expandAll(bool animate) {
    if (!tree) return;
    // Rows for recorded changes must exist before the loop, or they would be left out of the
    // expansion.
    syncRows();
    for (QVWidget* c = rowLayout.firstChild(); c; c = c->nextSibling())
        if (auto* r = jx::typedObjectCast<QVSubtreeLayout>(c)) r->expandToDepth(animate, -1);
}

void QVListView::scrollToRow(QVSubtreeLayout* row, int32_t xKind, int32_t yKind, bool animated) {
    if (!row) return;
    // Scrolling needs final positions, so outstanding layout is done first. The target is the
    // item's own row widget, not the subtree layout, whose height includes the child rows.
    runPendingLayout();
    QVWidget* target = &row->row;
    if (animated)
        QVWidget::revealChild(this, target, xKind, yKind);
    else
        QVWidget::revealChildNow(this, target, xKind, yKind);
}

void QVListView::scrollSelectedRowIntoView(bool animated) {
    scrollToRow(firstSelectedRow.get(), 3, 3, animated);
}

// ---- value ----

void QVListView::setValue(int32_t row) {
    ItemSource* src = source();
    if (!src) return;
    // A negative row clears the current item. The row counts among the root's children, so passing
    // back what getValue returned for a nested item selects its top-level ancestor instead.
    const ItemIndex item = row < 0 ? ItemIndex::invalid() : src->childAt(row, rootItem());
    selection.setCurrentItem(item, SelectActionReplace, SelectReason::Unknown, false);
}

int32_t QVListView::getValue() const {
    if (firstSelectedItemRef.isEmpty()) return -1;
    const ItemIndex& i = firstSelectedItemRef.index();
    if (!i.isValid() || !source()) return -1;
    // A nested item answers the row of its top-level ancestor.
    const ItemIndex top = i.childOfAncestor(rootItem());
    return top.isValid() ? top.row : -1;
}

// ---- events sent ----

bool QVListView::sendSelectionChanged(SelectReason reason) {
    WidgetEvent changed(kEventChanged);
    changed.target = this;
    changed.count = 1;
    changed.refId = selectReasonToId(reason).value;
    changed.item = firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index();
    return invokeEvent(this, changed);
}

bool QVListView::startDrag(bool touch) {
    WidgetEvent drag(kEventCustom);
    drag.target = this;
    drag.count = 1;
    drag.refId = QVID("drag_start").value;
    drag.touch = touch;
    drag.item = firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index();
    return invokeEvent(this, drag);
}

// ---- widget slots ----

void QVListView::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Rows must match the source before the base class lays them out, and the drag scroll comes
    // before it too, so the new scroll position counts in this pass.
    syncRows();
    dragAutoScroll();
    QVListBox::layoutChildren(context, force, underTransform);
}

void QVListView::dragAutoScroll() {
    if (!dragSource && !dropTarget) return;
    QVWidget* captured = QVWidget::getCapturedWidget();
    if (!captured) return;
    const DpiScale dpi = getDpi();
    const double r = dpi.scaleLength(30);
    const jx::Rect c = getContentRectInRoot();
    const int32_t y = QVWidget::getPointerPosition().y;
    double d = 0;
    int32_t sign = 0;
    if (y < c.y + r) d = c.y + r - y, sign = -1;
    // In a view lower than two edge zones the zones overlap, and this later test wins.
    if (y > c.y + c.height - r) d = y - (c.y + c.height - r), sign = 1;
    if (sign == 0 || d <= 0) return;
    const double cap = 3.0 * r * r / 60.0;
    // Speed grows with the square of the distance inside the zone, then linearly up to a cap. For
    // r = 30: d = 30 gives 15, d = 60 gives 15 + 10 = 25, and the cap of 45 is reached at d = 120.
    const double speed = d <= r ? d * d / 60.0 : std::min(r * r / 60.0 + (d - r) / 3.0, cap);
    QVWidget::scrollBy(this, 0, int32_t(sign * speed));
    // Asks for another layout pass, which calls this method again, so scrolling goes on while the
    // pointer rests near the edge. The early returns above end that cycle.
    invalidateLayout(1, true);
}

void QVListView::onPaintChildren(DrawList& painter, PaintProps& props) {
    const bool pushed = pushContextHighlight(highlight, source());
    QVListBox::onPaintChildren(painter, props);
    popContextHighlight(pushed);
}

void QVListView::onFocusChanged(bool focused, int32_t reason) {
    QVListBox::onFocusChanged(focused, reason);
    if (QVSubtreeLayout* r = currentRow.get()) setRowState(&r->row, kStateFocused, focused);
}

void QVListView::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    // Measurement can be requested while recorded changes are being applied to the rows; a nested
    // synchronisation must not start then.
    if (!rowStore.applying) syncRows();
    QVListBox::calculateContentPreferredSize(out, available);
}

void QVListView::setRowState(QVWidget* widget, uint32_t bits, bool on) {
    // Pass one bit at a time: with two bits of which one is set, the test reads as on and the
    // other would not be set.
    if (!widget || bool(widget->widgetState & bits) == on) return;
    widget->setStateBits(bits, on);
    widget->invalidate();
}

void QVListView::clearRowReferences() {
    currentRow = nullptr;
    firstSelectedRow = nullptr;
    actionRow = nullptr;
}

// ---- item source viewer ----

void QVListView::onSourceDeleted() {
    rowStore.sourceGone();
    treeState.clear();
    treeState.setSource(nullptr);
}

void QVListView::beforeSourceChange() {
    rowStore.setSource(nullptr);
    treeState.setSource(nullptr);
    selection.setSource(nullptr);
    invalidate();
    requestFullRebuild();
}

void QVListView::afterSourceChange() {
    ItemSource* src = source();
    rowStore.setSource(src);
    treeState.setSource(src);
    selection.setSource(src);
    // These references belong to the previous source and mean nothing in the new one.
    firstSelectedItemRef = ItemIndex::invalid();
    rootItemRef = ItemIndex::invalid();
    currentRow = nullptr;
    actionRow = nullptr;
    clearColumns();
    if (!src) {
        // Without a source the rebuild requested by beforeSourceChange is carried out at once,
        // instead of waiting for the next layout.
        syncRows();
        onColumnsChanged();
        return;
    }
    takeColumnsFrom(*src);
    onColumnsChanged();
}

void QVListView::beginReset() {
    rowStore.beginReset();
    // References go first, then the rows, immediately: their item indexes cannot be relied on
    // while the source resets. treeState hears of the reset only in endReset.
    clearRowReferences();
    insertingRow = true;
    rowLayout.deleteAllChildren();
    insertingRow = false;
    requestFullRebuild();
}

void QVListView::endReset() {
    rowStore.endReset();
    treeState.endReset();
    rowLayout.invalidateLayout(3, true);
}

void QVListView::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    // A change reported while rows are being filled is dropped, so it does not add to the records
    // being worked through.
    if (rowStore.applying) return;
    rowStore.itemsChanged(parent, ranges);
    rowLayout.invalidateLayout(3, true);
}

void QVListView::beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    rowStore.beginInsert(parent, ranges);
    treeState.prepareInsert(parent, ranges);
}

void QVListView::endInsert(const ItemIndex& parent, const ItemRangeList&) {
    rowStore.endInsert();
    treeState.endInsert(parent);
    // The layout is invalidated at the end of the change, not at its beginning, when the source
    // does not yet hold the new items.
    rowLayout.invalidateLayout(3, true);
}

void QVListView::beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    if (!rootItemRef.isEmpty() && rootItemRef.index().isValid() &&
        ranges.adjustIndex(parent, rootItemRef.index(), rootItemRef.index().row)) {
        // If the removal takes the item the view is rooted at, rootItem falls back to the source's
        // root and the selection is dropped. This happens before rowStore.beginRemove, because
        // requestFullRebuild resets the records and would wipe the removal.
        rootItemRef = ItemIndex::invalid();
        selection.clearSelection(false);
        firstSelectedItemRef.release();
        requestFullRebuild();
    }
    rowStore.beginRemove(parent, ranges);
    treeState.prepareRemove(parent, ranges);
}

void QVListView::endRemove(const ItemIndex& parent, const ItemRangeList&) {
    rowStore.endRemove();
    treeState.endRemove(parent);
    rowLayout.invalidateLayout(3, true);
}

void QVListView::beginReorder(std::span<const ItemRef> parents) {
    rowStore.beginReorder(parents);
    treeState.prepareReorder(parents);
    // A reorder is not applied row by row; the rows are rebuilt as a whole.
    requestFullRebuild();
}

void QVListView::endReorder(std::span<const ItemRef>) {
    rowStore.endReorder();
    treeState.endReorder();
    rowLayout.invalidateLayout(3, true);
}

// ---- selection viewer ----

void QVListView::selectionChanged(const SelectionRangeSet&, const SelectionRangeSet&, SelectReason reason) {
    // During a source change the selection model is detached first and attached last, so its
    // notifications in between are ignored here.
    if (!source() || selection.source() != source()) return;
    const ItemIndex first = selection.firstSelectedItem().index();
    if (!(first == (firstSelectedItemRef.isEmpty() ? ItemIndex::invalid() : firstSelectedItemRef.index()))) {
        firstSelectedItemRef = first;
        syncSelectedRow();
    }
    // These reasons mean the source moved or removed items, not that a choice was made. The
    // remembered item is already updated above, and no change event is sent.
    if (reason == SelectReason::ItemsInserted || reason == SelectReason::ItemsRemoved ||
        reason == SelectReason::ItemsSorted)
        return;
    // Row states are refreshed later, but the event goes out now, so a handler can run before the
    // rows show the new selection.
    selectionStatesStale = true;
    rowLayout.invalidateLayout(3, true);
    sendSelectionChanged(reason);
}

void QVListView::currentItemChanged(const ItemIndex&, const ItemIndex& newItem, SelectReason) {
    if (!source() || selection.source() != source()) return;
    QVSubtreeLayout* cur = currentRow.get();
    if (cur && newItem.isValid() && cur->shows(newItem)) return;
    if (cur) setRowState(&cur->row, kStateFocused, false);
    currentRow = nullptr;
    if (newItem.isValid()) {
        if (actionRow && actionRow->shows(newItem))
            currentRow = actionRow.get();
        else if (rowsSearchable())
            currentRow = rowOfItem(newItem, false);
    }
    if (QVSubtreeLayout* r = currentRow.get())
        setRowState(&r->row, kStateFocused, QVWidget::getFocusedWidget() == this);
}

} // namespace qv
