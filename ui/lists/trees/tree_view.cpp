// The tree view's row pool: acquiring, binding and releasing rows and their
// child containers, expander visibility and indentation.
#include "ui/lists/trees/tree_view.h"

#include <algorithm>
#include <climits>

#include "base/logger.h"
#include "base/process_services.h"
#include "ui/core/box_layout.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"
#include "ui/style/computed_style.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {
// Bits of ItemSource::getItemFlags() that bindRow() and isExpanderShown() act on. A hidden item
// keeps its row at zero height, and a separator has neither cells nor an expander.
constexpr uint32_t kFlagSeparator = 0x2, kFlagDisabled = 0x20, kFlagHidden = 0x40,
                   kFlagChildrenUnknown = 0x100;

// Rounds to the nearest pixel through a whole dpi number: 10 at scale 1.25 gives dpi 120 and (1200
// + 48) / 96 = 13. Unset lengths and 0 pass through unchanged, so an unset value is still
// recognisable after scaling.
int32_t scaleDesign(int32_t v, float dpiScale) {
    if (v <= kUnsetLength || v == 0) return v;
    const int64_t dpi = int64_t(dpiScale * 96.0f + 0.5f);
    return int32_t(std::clamp<int64_t>((int64_t(v) * dpi + 48) / 96, -32767, 32767));
}
} // namespace

QV_CSS_TYPE_NAMED(QVTreeView)

QVTreeView::QVTreeView() {
    columnGravityFromCells = 0;
    ScrollAxisOptions axis;
    axis.scrollbar = ScrollbarMode::Auto;
    setScrollAxisOptions(axis);
    setOverflowFadeout(true);
    root.fixedVertical = true;
    rowContainer.setRectInMargins(root.getContentRect());
    root.insertChild(&rowContainer, 0, nullptr, 0);
    setSelectionSource(&selection);
    // The callback captures this, so the destructor has to clear it before it takes anything else
    // apart.
    treeState.nodeRemovedCallback = [this](ListviewTreeState::Node n) { onTreeNodeRemoved(n); };
    flags |= kFocusable | kClickOnCommitKey;
    flags2 |= kNoDefaultFocus;
    rowContainer.flags2 |= kNavigationLeaf;
}

// The order matters. The node callback goes first so that no removed node calls back into a view
// that is half gone. The rows are released before the pool is emptied, because releaseRow() puts
// them in freeRows or, once that is full, in rowsToDestroy; both lists are then drained. The row
// container is a member, so it is only unlinked from the root, not deleted.
QVTreeView::~QVTreeView() {
    treeState.nodeRemovedCallback = nullptr;
    endInlineEdit(false, false, false);
    stopAllExpandAnimations(false, false);
    stopAllRowAnimations();
    clearDropTarget();
    setSelectionSource(nullptr);
    viewer_.setSource(nullptr);
    selection.setSource(nullptr);
    rowContainer.releaseAllRows();
    for (QVVirtualTreeRow* r : freeRows) delete r;
    freeRows.clear();
    engine.trackers.detachAll();
    destroyRetiredWidgets();
    root.removeChild(&rowContainer, 0);
}

void QVTreeView::setSource(ItemSource* src, ItemViewerDelegate* delegate) {
    setSource(src, ItemIndex{}, delegate);
}

// A root is accepted only when it is a valid item of src other than the source's own root;
// anything else becomes an empty index, which stands for the whole source. It travels in
// nextSourceRoot because takeSource() has no parameter and is also reached through
// Viewer::afterSourceChange().
void QVTreeView::setSource(ItemSource* src, const ItemIndex& root, ItemViewerDelegate* delegate) {
    const ItemIndex wanted =
        src && root.isValid() && root.source == src && !root.isRoot() ? root : ItemIndex{};
    nextSourceRoot = wanted;
    if (src == source() && delegate == viewer_.delegate()) {
        // Only the root changes: the view is rebuilt as for a new source.
        if (!(wanted == sourceRoot.index())) {
            dropSource(false);
            takeSource();
        }
        // Cleared on both paths even if takeSource() did not run, so that a leftover root cannot
        // be applied to a later source.
        nextSourceRoot = {};
        return;
    }
    viewer_.setSource(src, delegate);
    nextSourceRoot = {};
}

// Fills the view from the source that is now set. The root item has to be known before its
// ancestors can be expanded and its children fetched. With no source, only the columns are cleared
// and pending row work is finished.
void QVTreeView::takeSource() {
    // The columns are the source's own: what it describes replaces what
    // the view held before.
    clearColumns();
    ItemSource* src = source();
    if (!src) {
        flushPendingRowUpdates();
        return;
    }
    takeColumnsFrom(*src);
    treeState.setSource(src);
    // The source is compared again because an index means nothing in a source other than its own.
    if (nextSourceRoot.isValid() && nextSourceRoot.source == src) sourceRoot = nextSourceRoot;
    nextSourceRoot = {};
    treeState.setRootItem(sourceRoot.index().isValid() ? sourceRoot.index() : src->rootIndex());
    selection.setSource(src);
    selection.setTreeSelection(viewer_.sourceHasCapability2());
    // The root item shows its children, and so does every item above it.
    const ItemIndex root = rootItem();
    treeState.setExpanded(root, true);
    for (ItemIndex p = root.parentIndex(); p.isValid() && !p.isRoot(); p = p.parentIndex())
        treeState.setExpanded(p, true);
    engine.requestReset();
    destroyRetiredWidgets();
    // A source that loads lazily starts on the top level.
    src->fetchChildren(root);
}

// The base places the containers first, and the engine then brings the rows up to date against
// those sizes. Retired widgets are destroyed on both sides of the pass: those left from earlier
// events before it, those the pass itself retired after it.
void QVTreeView::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    destroyRetiredWidgets();
    QVListBoxBase::layoutChildren(context, force, underTransform);
    engine.update();
    refreshStaleRowStates();
    destroyRetiredWidgets();
    dragUpkeep();
}

// Brings the rows up to date outside a layout pass, for callers that need them now. The engine
// runs only when a pass is pending.
void QVTreeView::flushPendingRowUpdates() {
    if (engine.passPending()) engine.update();
    refreshStaleRowStates();
}

// A selection or current item that changed while source changes waited
// for the pass reaches the rows once the pass has run.
void QVTreeView::refreshStaleRowStates() {
    // While the engine still has changes to take in, the mark stays set and a later call tries
    // again. It is cleared before the refresh, so a change noted during the refresh is not lost.
    if (!rowStatesStale || engine.changesPending) return;
    rowStatesStale = 0;
    refreshRowStates();
}

// Vertical deltas are added up, saturating at the int32 limits, and wait for
// applyScrollCompensation() instead of scrolling at once. Any horizontal part makes the view
// refuse the whole delta, dy included.
bool QVTreeView::acceptScrollDelta(QVWidget*, int32_t dx, int32_t dy) {
    if (dx != 0) return false;
    pendingScrollDelta = int32_t(std::clamp<int64_t>(int64_t(pendingScrollDelta) + dy, INT32_MIN, INT32_MAX));
    if (dy != 0) rowContainer.invalidateLayout(2, true);
    return true;
}

void QVTreeView::applyScrollCompensation() {
    if (!pendingScrollDelta) return;
    const int32_t d = pendingScrollDelta;
    // Reset before scrollTo(), so a nested call cannot apply the same delta twice.
    pendingScrollDelta = 0;
    const int64_t Y = engine.clampedY();
    // A view that sticks to the bottom and is there already drops the delta. With yMax 500, Y 490
    // and a bottom padding of 12, the remaining 10 counts as being at the end.
    if (stickToBottom && info_.yMax - Y <= engine.paddingBottom()) return;
    // The sum is made in 64 bits and held inside the range: Y 100 with a delta of -150 gives 0.
    const int64_t target = std::clamp<int64_t>(Y + d, 0, std::max<int64_t>(info_.yMax, 0));
    if (target != Y) scrollTo({int32_t(info_.x), int32_t(target)}, false);
}

// Items held by reference are let go and the view is reset before the mode flips, so edits and
// animations end under the mode they started in.
void QVTreeView::setTree(bool on) {
    if (bool(tree) == on) return;
    selection.clearSelection(true);
    hoveredItem.release();
    pendingExpandItem.release();
    engine.anchorItem.release();
    engine.pendingScrollItem.release();
    resetView();
    treeState.endReset();
    tree = on ? 1 : 0;
    invalidateLayout(2, true);
}

// Ends whatever refers to individual rows and asks the engine for a rebuild. The rows themselves
// are not released here; dropSource() does that before it calls this.
void QVTreeView::resetView() {
    endInlineEdit(false, false, false);
    // The runs end in their final state, their rows to be measured again.
    stopAllExpandAnimations(false, true);
    stopAllRowAnimations();
    pendingExpandItem.release();
    stopScrollToItem();
    // Each call checks all three references, so a row that is current, selected and hovered leaves
    // all of them at the first one. A null row matches only references that are empty already.
    forgetRow(currentRow.get());
    forgetRow(firstSelectedRow.get());
    forgetRow(hoveredRow.get());
    engine.requestReset();
    setVerticalRange(0, 0);
}

// ---- scrolling: the row engine owns the vertical range ----

void QVTreeView::setVerticalRange(int64_t maximum, int64_t position) {
    info_.yMin = 0;
    info_.yMax = maximum;
    info_.y = position;
}

void QVTreeView::onResized(WidgetSize oldSize) {
    engine.extentsChanged = 1;
    QVListBoxBase::onResized(oldSize);
}

void QVTreeView::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVListBoxBase::onContentRectChanged(oldContentRect);
    engine.extentsChanged = 1;
    rowContainer.invalidateLayout(2, true);
}

// The highlight applies to the children alone; pushed tells the pop whether there is anything to
// undo.
void QVTreeView::onPaintChildren(DrawList& painter, PaintProps& props) {
    const bool pushed = pushContextHighlight(highlight, source());
    QVListBoxBase::onPaintChildren(painter, props);
    popContextHighlight(pushed);
}

namespace {

// The four fade bands of a box and their colour, from the view's style.
float fadeSize(QVTreeView& view) {
    const css::ComputedStyle* style = view.getComputedStyle();
    // A negative size counts as not set and falls back to 8, while 0 is kept. The value is in
    // style units; fadeBands() scales it.
    return style && style->scrollFadeSize >= 0 ? style->scrollFadeSize : 8.0f;
}

// Fills the four bands for the box from the current scroll position and returns their colour. The
// style's colour counts only when it is marked as set, so an explicit zero is respected.
uint32_t fadeBands(QVTreeView& view, const jx::Rect& box, jx::Rect bands[4]) {
    const css::ComputedStyle* style = view.getComputedStyle();
    QVBoxLayout::computeEdgeShadowRects(box, view.getScrollInfo(), view.scaleStyleLength(fadeSize(view)),
                                        bands);
    return style && style->scrollFadeColorSet ? style->scrollFadeColor : 0x96000000u;
}

bool headersPinned(const QVTreeView& view) {
    return view.stickyHeight > 0 && !view.stickyRows.empty();
}

} // namespace

// With pinned headers, band 2 is left out here because paintPinnedAreaFade() draws it against the
// box it is given. The column header gets bands of its own.
void QVTreeView::paintOverflowFadeout(DrawList& painter) {
    if (!headersPinned(*this)) return QVListBoxBase::paintOverflowFadeout(painter);
    jx::Rect bands[4];
    const uint32_t colour = fadeBands(*this, getViewportRect(), bands);
    bands[2] = jx::Rect{};
    QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
    if (headerRoot.getVisibility() == kVisible && headerRoot.firstChild()) {
        // A copy with an empty vertical range, so that the header's bands depend on horizontal
        // scrolling only and info_ stays as it is.
        ScrollInfo horizontal = info_;
        horizontal.yMin = horizontal.yMax = horizontal.y = 0;
        QVBoxLayout::computeEdgeShadowRects(headerRoot.getRect(), horizontal,
                                            scaleStyleLength(fadeSize(*this)), bands);
        QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
    }
}

// The counterpart of paintOverflowFadeout(): it keeps just band 2, the one left out there, and
// draws nothing unless headers are pinned.
void QVTreeView::paintPinnedAreaFade(DrawList& painter, const jx::Rect& box) {
    if (!getOverflowFadeout() || !headersPinned(*this)) return;
    jx::Rect bands[4];
    const uint32_t colour = fadeBands(*this, box, bands);
    bands[0] = bands[1] = bands[3] = jx::Rect{};
    QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
}

void QVTreeView::onScaleChanged(float oldScale) {
    QVListBoxBase::onScaleChanged(oldScale);
    // A scale change that rounds to the same pixel extents needs no new row pass from here.
    if (scaleCacheExtents()) rowContainer.invalidateLayout(2, true);
}

void QVTreeView::onScrollChanged(WidgetPoint oldScroll) {
    QVListBoxBase::onScrollChanged(oldScroll);
    takeCaptureWhileDragging();
    // Sideways scrolling, or a move that clamps to the position already handled, leaves the set of
    // rows alone. The capture check above still runs for such moves.
    if (engine.clampedY() == lastScrollY) return;
    engine.extentsChanged = 1;
    rowContainer.invalidateLayout(2, true);
}

// A drag that began on a row's content scrolls rows away, and the row that
// holds the pointer may be recycled: the view takes the pointer and the
// drag goes on from it without a fling in between.
void QVTreeView::takeCaptureWhileDragging() {
    QVWidget* captured = QVWidget::getCapturedWidget();
    // Only a capture held by something inside the row container is taken over, since only that
    // widget can be recycled by the scroll.
    if (!captured || captured == this || !QVWidget::isAncestorOf(&rowContainer, captured)) return;
    const KineticScroller* k = QVWidget::getScrollPoolEntry(this);
    if (!k || k->state() != KineticScroller::kDragging) return;
    WidgetContext* c = WidgetContext::current();
    if (!c) return;
    // The drag mark leaves the old holder before the capture moves, and is put back if the move
    // did not succeed, so a refused move leaves the drag where it was.
    const uint32_t dragging = captured->flags & kKineticDrag;
    captured->flags &= ~kKineticDrag;
    // Button 1 stands in when the context has no captured button recorded.
    QVWidget::setCapturedWidget(this, c->capturedButton ? c->capturedButton : 1, c->inputFlags & 0x1);
    if (QVWidget::getCapturedWidget() != this) {
        captured->flags |= dragging;
        return;
    }
    flags |= kKineticDrag;
    QVWidget::setCancelClick(true);
    // The step that scrolled still marks the widget as dragging when it
    // returns; the next pointer event, the view's, clears that.
    dragHandedOver = captured;
}

// Works once per hand-over, as the reference is cleared first. A widget that holds the capture
// again keeps its mark, which may by then belong to a new drag.
void QVTreeView::settleHandedOverDrag() {
    QVWidget* w = dragHandedOver.get();
    dragHandedOver = nullptr;
    if (w && w != QVWidget::getCapturedWidget()) w->flags &= ~kKineticDrag;
}

void QVTreeView::onRowSpacingChanged(int32_t) {
    engine.relayoutRequested = 1;
    relayoutRowWidgets();
}

namespace {

// Nested rows first, then the row; the climbs stop at the held container.
void invalidateRowsIn(QVWidget& container) {
    for (QVWidget* w = container.firstChild(); w; w = w->nextSibling()) {
        auto* row = jx::typedObjectCast<QVVirtualTreeRow>(w);
        if (!row) continue;
        if (QVTreeViewContainer* c = row->childContainer) {
            invalidateRowsIn(*c);
            c->invalidateLayout(2, false);
        }
        row->invalidateLayout(2, false);
    }
}

} // namespace

// The boundary bit makes the container stop each row's invalidation from climbing further, so the
// ancestors are told once at the end instead of once per row.
void QVTreeView::relayoutRowWidgets() {
    const uint32_t held = rowContainer.flags2 & kPropagationBoundary;
    rowContainer.flags2 |= kPropagationBoundary;
    invalidateRowsIn(rowContainer);
    // Only the boundary bit returns to its earlier value; other bits of flags2 that changed during
    // the walk are kept.
    rowContainer.flags2 = (rowContainer.flags2 & ~uint32_t(kPropagationBoundary)) | held;
    rowContainer.invalidateLayout(2, true);
}

// contentHeight includes the vertical padding, which is taken off here: 500 with paddings of 10
// and 6 gives 484. Negative padding counts as 0. The three heights are equal, so the height cannot
// stretch or shrink; the width comes from the base.
bool QVTreeView::calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) {
    QVScrollContainer::calculateScrolledContentSize(out, available, cap);
    const int64_t h = std::clamp<int64_t>(
        contentHeight - std::max<int32_t>(padding[1], 0) - std::max<int32_t>(padding[3], 0), 0, INT32_MAX);
    out.minHeight = out.prefHeight = out.maxHeight = int32_t(h);
    return true;
}

// Only x and width follow the scrolled rectangle. Top and height come from the root's content box,
// so vertical scrolling does not move the container.
void QVTreeView::placeScrolledContent(const jx::Rect& r) {
    const jx::Rect c = root.getContentRect();
    rowContainer.setRectInMargins({r.x, c.y, r.width, c.height});
}

// The base recalculates the limits of both axes, so the vertical ones, which setVerticalRange()
// maintains, are saved around the call and put back.
void QVTreeView::updateScrollLimits(int32_t contentWidth, int32_t contentHeight_) {
    const int64_t yMin = info_.yMin, yMax = info_.yMax, y = info_.y;
    QVListBoxBase::updateScrollLimits(contentWidth, contentHeight_);
    info_.yMin = yMin;
    info_.yMax = yMax;
    info_.y = y;
}

WidgetSize QVTreeView::getScrolledContentSize() {
    return {rowContainer.rect.width, int32_t(std::clamp<int64_t>(contentHeight, 0, INT32_MAX))};
}

// ---- cache extents ----

int32_t QVTreeView::scaledExtent(int32_t v) const {
    // Rounds like scaleDesign() but keeps the full int32 range, since a cache extent may exceed
    // 32767 pixels. For example, 300 at scale 1.5 gives (43200 + 48) / 96 = 450.
    if (v <= kUnsetLength || v == 0) return v;
    const int64_t dpi = int64_t(getScale() * 96.0f + 0.5f);
    if (dpi == 96) return v;
    return int32_t(std::clamp<int64_t>((int64_t(v) * dpi + 48) / 96, INT32_MIN, INT32_MAX));
}

// The values are kept as given, and scaleCacheExtents() derives the pixel values from them, so a
// later scale change starts from unrounded numbers.
void QVTreeView::setCacheExtents(int32_t minimum, int32_t maximum) {
    if (minimum == minCacheExtent && maximum == maxCacheExtent) return;
    minCacheExtent = minimum;
    maxCacheExtent = maximum;
    scaleCacheExtents();
    engine.extentsChanged = 1;
    rowContainer.invalidateLayout(2, true);
}

// Returns whether a pixel value changed. The minimum is at least 0 and the maximum at least the
// minimum: at scale 1, a pair of 400 and 100 becomes 400 and 400.
bool QVTreeView::scaleCacheExtents() {
    const int32_t minimum = std::max(scaledExtent(minCacheExtent), 0);
    const int32_t maximum = std::max(scaledExtent(maxCacheExtent), minimum);
    if (minimum == minCacheExtentPx && maximum == maxCacheExtentPx) return false;
    minCacheExtentPx = minimum;
    maxCacheExtentPx = maximum;
    engine.extentsChanged = 1;
    return true;
}

// Hook that does nothing by default. acquireRow() calls it after binding a new or pooled row, but
// not for a deferred row that it gets back still bound.
void QVTreeView::onRowBound(QVVirtualTreeRow*) {}
void QVTreeView::onInlineEditEnded(const ItemIndex&, int32_t, bool) {}

// Without a cell, the rectangle is that of the inner row, so the row's child container is not part
// of it. The column argument has no effect here, and a null row gives an empty rectangle.
jx::Rect QVTreeView::rowRectOf(QVVirtualTreeRow* row, int32_t, QVWidget* cell) {
    if (!row) return {};
    return QVWidget::getScrolledRectIn(cell ? cell : &row->innerRow, &root, false);
}

bool QVTreeView::selectItem(const ItemIndex& item, SelectReason reason) {
    return selectItemWithAction(item, SelectActionReplace, reason);
}

bool QVTreeView::selectItemWithAction(const ItemIndex& item, SelectAction action, SelectReason reason) {
    if (!selection.canSelectFor(source(), selectMode, reason)) return false;
    return selection.setCurrentItem(item, action, reason, false);
}

// Pending changes are applied first so that the answer matches the source. That can run a row
// pass, so row pointers obtained before this call may no longer stand for the same items.
QVVirtualTreeRow* QVTreeView::rowWidgetOf(const ItemIndex& item) {
    flushPendingRowUpdates();
    return engine.realisedRowOf(item);
}
void QVTreeView::onRowExpansionChanged(QVVirtualTreeRow* row) {
    if (!row) return;
    // The item is copied out of the row because a listener may change the tree, after which the
    // row may be recycled or bound to something else.
    const ItemRef item(row->item);
    expansionChanged.emit(item);
}

// The number is a position among the root item's direct children, not a count of displayed rows.
void QVTreeView::setValue(int32_t row) {
    if (!selection.canSelectFor(source(), selectMode, SelectReason::Unknown)) return;
    const ItemIndex item = source()->childAt(row, rootItem());
    selection.setCurrentItem(item, SelectActionReplace, SelectReason::Unknown, false);
}

// Gives the first selected item's position within its own parent, so a nested item can return the
// same number as a top-level one. With no valid selection the result is -1.
int32_t QVTreeView::getValue() const {
    const ItemRef& first = selection.firstSelectedItem();
    return first.isEmpty() || !first.index().isValid() ? -1 : first.index().row;
}

// For changes in the view's own structure: it asks for a relayout and schedules a pass, which
// noteSourceEdit() leaves to others.
void QVTreeView::noteStructureChange() {
    ++structureGeneration;
    engine.relayoutRequested = 1;
    engine.spansDirty = 1;
    rowContainer.invalidateLayout(2, true);
}

// Takes ownership but delays deletion until destroyRetiredWidgets(), as the widget may still be in
// use further up the call stack. A widget must be retired only once, since each entry is deleted.
void QVTreeView::retireWidget(QVWidget* widget) {
    if (widget) rowsToDestroy.push_back(widget);
}

void QVTreeView::destroyRetiredWidgets() {
    std::vector<QVWidget*> doomed;
    // The list is swapped out first: a destructor that retires more widgets then adds to a fresh
    // list, which the next call handles, and does not disturb this loop.
    doomed.swap(rowsToDestroy);
    for (QVWidget* w : doomed) {
        if (w->parent) w->parent->removeChild(w, 0);
        delete w;
    }
}

void QVTreeView::noteRefusedChild(QVWidget* child) {
    // One warning per view is enough; later refusals are silent.
    if (refusedLogged) return;
    refusedLogged = 1;
    jx::ImmutableString type;
    if (child) child->getCssTypeName(type);
    threadLogger().log(
        jx::kLogWarning,
        "QVTreeView: a %s cannot be a child of the row container; rows come from the item source",
        type.c_str());
}

// ---- expander and indentation ----

bool QVTreeView::isExpanderShown(const ItemIndex& item) {
    if (!tree || expanderIndent == ExpanderIndent::None || !item.source || !item.isValid()) return false;
    if (item.source->hasChildren(item)) return true;
    // Known children were handled above. A source that cannot tell yet shows an expander only if
    // the view opted in.
    return showExpanderWhenUnknown && (item.source->getItemFlags(item) & kFlagChildrenUnknown);
}

bool QVTreeView::isExpandedOrDefault(const ItemIndex& item) {
    const ListviewTreeState::Node n = treeState.findNode(item);
    // An item without a node in the tree state has no recorded choice, so the view's default
    // applies.
    return n.isNull() ? bool(autoExpand) : n.data().data.expanded;
}

int32_t QVTreeView::indentStep() const {
    return scaleDesign(indentPerLevel, getScale());
}

int32_t QVTreeView::rowIndent(const QVVirtualTreeRow* row) {
    if (!tree || !row) return 0;
    // Depth counts from 0, so top-level rows have no indent; a step of 20 puts depth 3 at 60.
    return indentStep() * int32_t(row->depth());
}

// Where the row's content starts: the level indent plus, depending on the mode, the expander's
// width. With an indent of 40 and an expander 16 wide, a Branch row starts at 56 if its expander
// is visible and at 40 if not. Modes other than None and Branch reserve the width in both cases,
// so leaves line up with branches.
int32_t QVTreeView::rowContentIndent(QVVirtualTreeRow* row) {
    if (!tree || !row) return 0;
    const int32_t indent = rowIndent(row);
    if (expanderIndent == ExpanderIndent::None) return indent;
    if (expanderIndent == ExpanderIndent::Branch && row->expander.getVisibility() != kVisible) return indent;
    const PreferredSize p = measureWidget(row->expander, {kUnconstrained, kUnconstrained});
    return p.prefWidth + indent;
}

void QVTreeView::refreshExpanders() {
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(false)) {
        r->expander.setVisibility(isExpanderShown(r->item) ? kVisible : kInvisible);
        // The expander's state can change the content indent, so the inner row needs a new layout
        // as well as the row around it.
        r->innerRow.invalidateLayout(2, false);
        r->invalidateLayout(2, false);
    }
    invalidate();
}

void QVTreeView::setTreeLines(bool on) {
    if (bool(treeLines) == on) return;
    treeLines = on ? 1 : 0;
    rowContainer.invalidate();
}

void QVTreeView::setPaintRowSpaces(bool on) {
    if (bool(paintRowSpaces) == on) return;
    paintRowSpaces = on ? 1 : 0;
    rowContainer.invalidate();
}

void QVTreeView::setIgnoreHideFlag(bool on) {
    if (bool(ignoreHideFlag) == on) return;
    ignoreHideFlag = on ? 1 : 0;
    // Binding a row that becomes hidden releases the rows beneath it. The walk survives that
    // because it steps on from r, which itself stays in place.
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(false))
        bindRow(r, r->item, kBindFlags);
    engine.requestReset();
}

void QVTreeView::setStickyScroll(bool on) {
    if (bool(stickyScroll) == on) return;
    stickyScroll = on ? 1 : 0;
    // Switching off unpins at once; switching on takes effect in the pass requested below.
    if (!on) engine.unpinAllSticky();
    engine.extentsChanged = 1;
    rowContainer.invalidateLayout(2, true);
}

void QVTreeView::setStickyScrollMaxRows(int32_t rows) {
    // At least one row can be pinned; turning the feature off is the job of setStickyScroll().
    rows = std::max(rows, 1);
    if (rows == stickyScrollMaxRows) return;
    stickyScrollMaxRows = rows;
    engine.extentsChanged = 1;
    rowContainer.invalidateLayout(2, true);
}

void QVTreeView::setShowExpanderWhenUnknown(bool on) {
    if (bool(showExpanderWhenUnknown) == on) return;
    showExpanderWhenUnknown = on ? 1 : 0;
    refreshExpanders();
}

void QVTreeView::setExpanderIndent(ExpanderIndent mode) {
    if (mode == expanderIndent) return;
    expanderIndent = mode;
    refreshExpanders();
}

// ---- rows ----

QVVirtualTreeRow* QVTreeView::acquireRow(const ItemIndex& item, uint32_t depth) {
    // A row that was set aside for this same item is still bound to it, so depth and cached states
    // are all it needs, and its cells are kept.
    QVVirtualTreeRow* row = engine.reclaimDeferredRow(item);
    if (row) {
        row->setDepth(depth);
        applyCachedStates(row);
        return row;
    }
    engine.trace.noteCreated(item);
    if (!freeRows.empty()) {
        row = freeRows.back();
        freeRows.pop_back();
    } else {
        row = new QVVirtualTreeRow(this);
    }
    row->setDepth(depth);
    row->innerRow.setListBox(this);
    // A pooled row last stood for another item, so everything is bound anew. The cached states
    // come after this because they are looked up through row->item.
    bindRow(row, item, kBindAll);
    applyCachedStates(row);
    onRowBound(row);
    return row;
}

// Current, selected and hovered are remembered per item, while row widgets come and go. This
// points the row references at the new widget and sets its state bits. The selected bit is written
// either way; focus and hover are only ever switched on here.
void QVTreeView::applyCachedStates(QVVirtualTreeRow* row) {
    const ItemIndex& item = row->item;
    if (item.isValid() && selection.currentItem().index() == item) {
        currentRow = row;
        if (widgetState & kStateFocused) row->innerRow.setStateBits(kStateFocused, true);
    }
    if (item.isValid() && selection.firstSelectedItem().index() == item) firstSelectedRow = row;
    row->innerRow.setStateBits(kStateSelected, item.isValid() && engine.isItemSelected(item));
    if (item.isValid() && hoveredItem.index() == item) {
        hoveredRow = row;
        row->innerRow.setStateBits(kStateHovered, true);
    }
}

// Brings a row in line with its item. The bits say what the caller knows has changed; differences
// found here are added before the viewer gets them. The old row->itemFlags are compared before
// being overwritten, or a change of flags would go unnoticed.
void QVTreeView::bindRow(QVVirtualTreeRow* row, const ItemIndex& item, uint32_t bits) {
    const uint32_t flags = item.isValid() && item.source ? item.source->getItemFlags(item) : 0;
    row->expander.setVisibility(isExpanderShown(item) ? kVisible : kInvisible);
    const bool full = bits & kBindFull;
    // A hidden item keeps its row, so its place in the order remains, but its nested rows go back
    // and its height becomes 0 without waiting for a layout.
    if ((flags & kFlagHidden) && !ignoreHideFlag) {
        row->setVisibility(kGone);
        if (row->childContainer) row->childContainer->releaseAllRows();
        row->setRect({row->rect.x, row->rect.y, row->rect.width, 0});
    } else if (full || ((flags ^ row->itemFlags) & kFlagHidden) || row->getVisibility() == kGone) {
        // Reached on a full bind, on a change of the hidden bit (flags 0x60 against 0x20 differ in
        // 0x40), or for a row that is still gone although its flags are the same, as after
        // ignoreHideFlag is switched on.
        row->setVisibility(kVisible);
    }
    if (full || !(item == row->item)) {
        bits |= kBindItem;
        row->item = item;
    }
    if (full || flags != row->itemFlags) {
        bits |= kBindFlags;
        row->itemFlags = flags;
    }
    row->innerRow.setStateBits(kStateDisabled, flags & kFlagDisabled);
    QVListRow& inner = row->innerRow;
    const bool separator = flags & kFlagSeparator;
    if (separator) {
        inner.addClass(QVID("separator"));
        // The expander belongs to the row permanently and is only hidden; every other child is
        // released. The previous sibling is read first because releasing a cell unlinks it.
        for (QVWidget* c = inner.lastChild(); c;) {
            QVWidget* prev = c->previousSibling();
            if (c != &row->expander) releaseCell(&inner, c);
            c = prev;
        }
        row->expander.setVisibility(kGone);
    } else {
        inner.removeClass(QVID("separator"));
    }
    viewer_.updateItemWidget(bits, item, &inner);
    // Cells cost the most to make, so rows that are gone or fully transparent do not get them.
    if (!separator && row->getVisibility() == kVisible && row->opacity > 0.0f) buildCells(row, item);
    row->layoutValid = 0;
    row->invalidateLayout(2, true);
}

// Unlinked at once, so the row no longer lays it out, but deleted later through rowsToDestroy.
void QVTreeView::releaseCell(QVListRow* inner, QVWidget* cell) {
    inner->removeChild(cell, 0);
    retireWidget(cell);
}

// Matches the row's cells to the columns from left to right. Each existing cell is offered to the
// viewer for reuse: if it comes back it stays, and if another widget comes back, that one takes
// its place and the old one is retired. The expander is a child too, and nextCell() steps over it.
void QVTreeView::buildCells(QVVirtualTreeRow* row, const ItemIndex& item) {
    QVListRow& inner = row->innerRow;
    auto nextCell = [&](QVWidget* from) {
        while (from && from == &row->expander) from = from->nextSibling();
        return from;
    };
    QVWidget* existing = nextCell(inner.firstChild());
    const int32_t columns = item.source ? item.source->getColumnCount() : 0;
    for (int32_t col = 0; col < columns;) {
        int32_t span = 1;
        QVWidget* cell = item.isValid() ? viewer_.createItemWidget(item, col, existing, span) : nullptr;
        // A null cell ends the row: later columns stay empty, and the cells that are left are
        // released below.
        if (!cell) break;
        // A span below 1 means the rest of the row: with 5 columns, at column 2 it becomes 3.
        if (span < 1) span = columns - col;
        if (cell != existing) {
            inner.insertChild(cell, 0, existing, 0);
            if (existing) {
                QVWidget* after = nextCell(existing->nextSibling());
                releaseCell(&inner, existing);
                existing = after;
            }
        } else {
            existing = nextCell(existing->nextSibling());
        }
        inner.setChildColumnSpan(cell, span);
        // Columns covered by a span are not asked for. Spans of 1, 2 and 1 over 4 columns request
        // cells at 0, 1 and 3.
        col += span;
    }
    // Cells remaining from an earlier binding with more cells are not needed any more.
    while (existing) {
        QVWidget* after = nextCell(existing->nextSibling());
        releaseCell(&inner, existing);
        existing = after;
    }
}

// The nested rows are released first so that they do not go down with the container, which is
// deleted here directly and not retired.
void QVTreeView::releaseChildContainer(QVVirtualTreeRow* row) {
    if (!row || !row->childContainer) return;
    QVTreeViewContainer* c = row->childContainer;
    c->releaseAllRows();
    row->removeChild(c, 0);
    row->childContainer = nullptr;
    delete c;
}

// Does nothing in list mode or when the row already has a container. The row holds the pointer
// until releaseChildContainer() deletes it.
void QVTreeView::createChildContainer(QVVirtualTreeRow* row) {
    if (!tree || !row || row->childContainer) return;
    auto* c = new QVTreeViewContainer(this, row->depth() + 1, false);
    row->childContainer = c;
    row->insertChild(c, 1, &row->innerRow, 0);
}

void QVTreeView::collapseRow(QVVirtualTreeRow* row) {
    if (!row) return;
    // A pinned header that closes stays where it was pinned: at the end of
    // its collapse run, or at once when none runs.
    const auto entry = std::find_if(stickyRows.begin(), stickyRows.end(),
                                    [row](const StickyRowEntry& e) { return e.row.get() == row; });
    // Pin state, offset and item are read before setExpanded(), which can change the sticky
    // entries and the row itself.
    const bool wasPinned = entry != stickyRows.end();
    const int32_t offset = wasPinned ? entry->y : 0;
    const ItemIndex item = row->item;
    row->setExpanded(false, true);
    if (!wasPinned) return;
    // During a collapse animation the offset is stored with the run and used when it ends; without
    // one, the anchor is set at once.
    if (TreeExpandAnim* a = findExpandAnimation(item)) {
        a->keepAnchor = 1;
        a->anchorOffset = offset;
    } else {
        engine.anchorItemTop(item, offset);
    }
}

void QVTreeView::forgetRow(QVVirtualTreeRow* row) {
    if (currentRow.get() == row) currentRow = nullptr;
    if (firstSelectedRow.get() == row) firstSelectedRow = nullptr;
    if (hoveredRow.get() == row) hoveredRow = nullptr;
}

void QVTreeView::detachRowNode(QVVirtualTreeRow* row) {
    // 0xFFFF marks a row that has no node.
    if (row->node == 0xFFFF) return;
    ListviewTreeState::Node n = treeState.cursor(row->node);
    // The node may already point to another row for the same item, and that link must not be cut.
    if (n.data().data.rowWidget.get() == row) n.data().data.rowWidget = nullptr;
    row->node = 0xFFFF;
}

// Descendants go first, then every reference to this row, then the row enters the pool. Releasing
// a row twice would list it twice in freeRows, and acquireRow() would hand one widget to two
// items.
void QVTreeView::releaseRow(QVVirtualTreeRow* row) {
    if (!row) return;
    if (dropTargetRow.get() == row) loseDropHighlight();
    stopGhostAnimationsOf(row);
    releaseChildContainer(row);
    if (row->parent) row->parent->removeChild(row, 0);
    engine.forgetAnchorCandidate(row);
    forgetRow(row);
    detachRowNode(row);
    row->resetForPool();
    // The pool is capped at kMaxFreeRows; surplus rows are retired, not deleted on the spot, as
    // the caller may still be using them.
    if (int32_t(freeRows.size()) < kMaxFreeRows)
        freeRows.push_back(row);
    else
        retireWidget(row);
}

// ---- traversal ----

QVVirtualTreeRow* QVTreeView::firstVisibleRow(int32_t extent) {
    // The extent widens the viewport upwards. A row of height 20 at -30 ends at -10: it is missed
    // with extent 0 and found with extent 16. Parked rows are skipped, as their position is not
    // their normal one.
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(true))
        if (!r->parked && engine.rowViewportY(r) + r->ownHeight() > -extent) return r;
    return nullptr;
}

QVVirtualTreeRow* QVTreeView::lastVisibleRow(int32_t extent) {
    QVVirtualTreeRow* found = nullptr;
    const int32_t vh = engine.viewportHeight();
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(true)) {
        if (r->parked) continue;
        // Rows are visited in display order, so the first one past the lower edge ends the search.
        if (engine.rowViewportY(r) >= vh + extent) break;
        found = r;
    }
    return found;
}

namespace {

bool rowShown(const QVWidget* w) {
    // A fully transparent row counts as not shown even though it is visible to layout.
    return w->getVisibility() == QVWidget::kVisible && w->opacity > 0.0f;
}

// The row after a row's subtree in display order, inside the view's rows.
QVVirtualTreeRow* rowAfterSubtree(QVVirtualTreeRow* row) {
    for (QVVirtualTreeRow* r = row; r; r = r->parentRow())
        if (QVWidget* s = r->nextSibling()) return jx::typedObjectCast<QVVirtualTreeRow>(s);
    return nullptr;
}

// The row before a row in display order: the deepest last row of the
// shown sibling before it, else the row that owns its container.
QVVirtualTreeRow* rowBefore(QVVirtualTreeRow* row) {
    QVWidget* s = row->previousSibling();
    while (s && !rowShown(s)) s = s->previousSibling();
    auto* r = s ? jx::typedObjectCast<QVVirtualTreeRow>(s) : nullptr;
    if (!r) return row->parentRow();
    while (r->showsChildren()) {
        QVWidget* c = r->childContainer->lastChild();
        while (c && c->getVisibility() == QVWidget::kGone) c = c->previousSibling();
        if (!c) break;
        r = jx::typedObjectCast<QVVirtualTreeRow>(c);
    }
    return r;
}

} // namespace

QVVirtualTreeRow* QVTreeView::findRowDownFrom(QVVirtualTreeRow* row, int32_t y) {
    for (QVVirtualTreeRow* r = row; r;) {
        const int32_t top = engine.rowViewportY(r);
        // A row's rectangle includes its child container, so a subtree that ends at or above y is
        // skipped whole. With a row of own height 20 and a total of 100 at top 0, y 150 skips the
        // subtree, while y 50 goes on into the children.
        if (!rowShown(r) || top + r->rect.height <= y) {
            r = rowAfterSubtree(r);
            continue;
        }
        if (!r->parked && top + r->ownHeight() > y) return r;
        r = r->nextRowInOrder(false);
    }
    return nullptr;
}

// Searches backwards for a shown row whose inner row starts above y. If there is none, the answer
// is the container's last row, not null as in findRowDownFrom().
QVVirtualTreeRow* QVTreeView::findRowUpFrom(QVVirtualTreeRow* row, int32_t y) {
    for (QVVirtualTreeRow* r = row; r; r = rowBefore(r))
        if (rowShown(r) && !r->parked && engine.rowViewportY(r) + r->innerRow.getRect().y < y) return r;
    return rowContainer.lastRowInOrder(true);
}

// ---- source notifications ----

void QVTreeView::dropSource(bool gone) {
    // Lets go of everything tied to the current source. When gone is set, the source is being
    // deleted, so the edit, trackers and deferred rows are dealt with before the rows are
    // released, and the tree state is cleared before it is detached.
    hoveredItem.release();
    sourceRoot.release();
    if (gone) {
        endInlineEdit(false, false, false);
        engine.trackers.detachAll();
        engine.recycleDeferredRows();
    }
    // The rows go before the reset, as in the destructor: a reset with
    // rows still shown can hand a row to the free list a second time here.
    rowContainer.releaseAllRows();
    resetView();
    engine.trackers.detachAll();
    if (gone) treeState.clear();
    treeState.setSource(nullptr);
    selection.setSource(nullptr);
    treeState.setRootItem({});
    // The pool does not outlive the source, so rows for the next one are built from scratch.
    // Swapping first leaves freeRows empty while the rows are being deleted.
    std::vector<QVVirtualTreeRow*> recycled;
    recycled.swap(freeRows);
    for (QVVirtualTreeRow* r : recycled) delete r;
    destroyRetiredWidgets();
}

// Marks the structure as changed after a source edit. Only running animations need a pass
// requested here.
void QVTreeView::noteSourceEdit() {
    ++structureGeneration;
    engine.spansDirty = 1;
    if (animationCount() > 0) requestAnimatedPass();
}

void QVTreeView::Viewer::onSourceDeleted() {
    view_.dropSource(true);
}

// Paired with afterSourceChange(): the old source is let go before the switch, and the new one is
// taken up after it.
void QVTreeView::Viewer::beforeSourceChange() {
    view_.dropSource(false);
}

void QVTreeView::Viewer::afterSourceChange() {
    view_.takeSource();
}

void QVTreeView::Viewer::beginReset() {
    view_.resetView();
}

void QVTreeView::Viewer::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    view_.engine.onItemsChanged(parent, ranges);
}

// The engine hears of the insertion first, while the tree state still has its old shape.
void QVTreeView::Viewer::beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    view_.engine.onItemsInserted(parent, ranges);
    view_.treeState.prepareInsert(parent, ranges);
}

void QVTreeView::Viewer::beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    // The view's root item, or one of its ancestors, going away: nothing
    // of what the view shows remains.
    ItemRangeList sorted = ranges;
    // The ranges are const, so a normalised copy serves the coverage tests, while the engine and
    // the tree state get the original.
    sorted.normalize();
    // An edit of an item that goes away ends, without committing and
    // without taking the focus back.
    const ItemIndex edited = view_.editItem.index();
    // A negative editColumn means that no edit is running. The end is requested and not carried
    // out in the middle of the notification.
    if (view_.editColumn >= 0 && edited.isValid() && sorted.coversItem(parent, edited))
        view_.requestInlineEdit(4);
    const ItemIndex root = view_.rootItem();
    // The engine is not told about the ranges here, because resetView() already asks for a full
    // rebuild. The tree state still has to be prepared, as endRemove() will complete the removal
    // there.
    if (!root.isRoot() && sorted.coversItem(parent, root)) {
        view_.sourceRoot.release();
        view_.treeState.setRootItem({});
        view_.resetView();
        view_.treeState.prepareRemove(parent, ranges);
        return;
    }
    view_.engine.onItemsRemoved(parent, ranges);
    view_.treeState.prepareRemove(parent, ranges);
}

// Rows are not moved one by one: a reorder rebuilds the view, and the tree state alone carries the
// items across.
void QVTreeView::Viewer::beginReorder(std::span<const ItemRef> parents) {
    view_.resetView();
    view_.treeState.prepareReorder(parents);
}

void QVTreeView::Viewer::endReset() {
    view_.engine.requestReset();
    view_.treeState.endReset();
    // After a reset the top level may be unloaded again, so it is fetched as in takeSource().
    if (ItemSource* src = source()) src->fetchChildren(view_.rootItem());
}

// The tree state takes in the new children first, so the steps that follow already find them.
void QVTreeView::Viewer::endInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    view_.treeState.endInsert(parent);
    view_.growRevealsForInsert(parent, ranges);
    view_.noteSourceEdit();
    view_.onChildrenArrived(parent);
}

void QVTreeView::Viewer::endRemove(const ItemIndex& parent, const ItemRangeList&) {
    // Animations are settled while the tree state has not yet finished the removal; after
    // endRemove() its nodes may have changed.
    view_.resolveInsertAnimationsAfterRemove(parent);
    view_.treeState.endRemove(parent);
    view_.noteSourceEdit();
}

void QVTreeView::Viewer::endReorder(std::span<const ItemRef>) {
    // Asked for again, although beginReorder() did so through resetView(), so that the rows follow
    // the new order even if a pass ran in between.
    view_.engine.requestReset();
    view_.treeState.endReorder();
    view_.noteSourceEdit();
}

} // namespace qv
