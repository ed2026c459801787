// The row engine's passes: the update pass with its anchoring rules, the
// jump to the estimate, the scroll range and position, sticky rows, the
// anchor-top and scroll-into-view passes and revealing an item.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/core/widget_context.h"
#include "ui/lists/trees/tree_row_engine.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

QVVirtualTreeRow* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVVirtualTreeRow>(w) : nullptr;
}

int64_t roundAway(double v) {
    return int64_t(std::llround(v));
}

} // namespace

// ---- the trace ----

void TreePassTrace::begin(const char* why, bool resetWasPending) {
    // Passes nest, since update can end in scrollIntoView: the outermost begin sets the reason and
    // clears the lists, and a reset pending at an inner level silences the whole pass.
    if (!enabled) return;
    if (depth++ == 0) {
        reason = why;
        quiet = resetWasPending;
        createdItems.clear();
        releasedItems.clear();
    } else {
        quiet = quiet || resetWasPending;
    }
}

void TreePassTrace::end() {
    if (!enabled || depth <= 0) return;
    // The lists are compared once, when the outermost pass closes. An item both released and
    // created within one pass counts as churn; after a reset that is expected, so quiet passes
    // skip it.
    if (--depth != 0 || quiet) return;
    for (const ItemRef& r : releasedItems)
        for (const ItemRef& c : createdItems)
            if (!r.isEmpty() && !c.isEmpty() && r.index() == c.index()) {
                ++churn;
                ++churnTotal;
                break;
            }
}

void TreePassTrace::noteCreated(const ItemIndex& item) {
    if (!enabled) return;
    ++rowsCreated;
    createdItems.emplace_back(item);
}

void TreePassTrace::noteReleased(const ItemIndex& item) {
    if (!enabled) return;
    ++rowsReleased;
    releasedItems.emplace_back(item);
}

// ---- the band ----

void TreeRowEngine::computeBand() {
    // The band grows on the side the rows scroll out of, so rows that just left can still lie
    // within it. With lo 100, hi 400, 100 kept on both sides and a scroll down of 250, the pass
    // allows 350 above and 100 below. Capping the distance at hi first keeps a large jump within
    // int32_t.
    const int64_t delta = clampedY() - view->lastScrollY;
    const int32_t lo = view->minCacheExtentPx, hi = std::max(view->maxCacheExtentPx, lo);
    const int32_t m = int32_t(std::min<int64_t>(std::llabs(delta), hi));
    if (!top().firstChild()) keptExtentAbove = keptExtentBelow = lo;
    passExtentAbove = std::clamp(keptExtentAbove + (delta > 0 ? m : 0), lo, hi);
    passExtentBelow = std::clamp(keptExtentBelow + (delta < 0 ? m : 0), lo, hi);
}

// The next pass starts from what the rows still reach beyond the edges, held between
// minCacheExtentPx and this pass's extent. A pass extent of 350 with rows reaching 220 above and a
// minimum of 100 keeps 220, so the growth wears off after a scroll.
void TreeRowEngine::updateKeptExtents() {
    QVWidget* first = top().firstChild();
    QVWidget* last = top().lastChild();
    const int32_t above = first ? -(layoutOffset() + first->rect.y) : 0;
    const int32_t below = last ? layoutOffset() + last->rect.y + last->rect.height - viewportHeight() : 0;
    const int32_t lo = view->minCacheExtentPx;
    keptExtentAbove = passExtentAbove < above ? passExtentAbove : std::max(above, lo);
    keptExtentBelow = passExtentBelow < below ? passExtentBelow : std::max(below, lo);
}

// ---- the update pass ----

void TreeRowEngine::endPassFlags() {
    extentsChanged = relayoutRequested = 0;
}

void TreeRowEngine::update() {
    view->applyScrollCompensation();
    const int32_t pt = paddingTop();
    if (pt != lastPaddingTop) {
        // Realised rows shift with the padding now, so the pass lays out from positions that
        // already match it.
        if (top().firstChild()) layoutOffset() += pt - lastPaddingTop;
        lastPaddingTop = pt;
        relayoutRequested = 1;
    }
    // With nothing but the average height still settling, no rows are laid out: the range is
    // recomputed, which moves the average one step closer. The flag goes down first because
    // updateAverage raises it again while another step is due.
    if (heightUnsettled && !changesPending && !extentsChanged && !relayoutRequested && !animationsChanged) {
        heightUnsettled = 0;
        if (top().firstChild()) updateScrollExtents(nullptr);
        return;
    }
    if (!passPending()) return;
    HoldPropagation hold(top());
    PassMark mark(*this);
    trace.begin("update", resetPending);
    computeBand();
    const bool resetWas = resetPending;
    int64_t Y = clampedY();
    if (changesPending && !resetPending) recordAnchorCandidates(Y);
    RowPassContext context(*this);
    applyChanges();
    processQueuedItems();
    {
        DeferralScope scope(*this);
        if (view->expandAnimations.empty()) view->expandQueuedItems();
        // Stopping runs can rewrite the scroll position, so Y is read again before it serves as an
        // anchor.
        if (updateAnimations()) Y = clampedY();
        if (!view->source()) {
            updateScrollExtents(nullptr);
            endPassFlags();
        } else {
            // Changes applied at the start of the pass re-anchor only where
            // they touched realised rows (which asks for a relayout).
            if (changesPending || extentsChanged || relayoutRequested)
                anchorRows(Y, Y - view->lastScrollY, resetWas);
            finishPass();
        }
    }
    trace.end();
}

// Items queued for a collapsed state node or a refresh, and realised rows
// whose state node was expanded or collapsed behind their back (through
// the tree state directly) follow their node.
void TreeRowEngine::processQueuedItems() {
    ListviewTreeState& state = view->treeState;
    std::vector<ItemRef> collapsed, refresh;
    // The queues are swapped out first, so items queued during this work land in the emptied
    // members and do not disturb the loops.
    collapsed.swap(collapsedItems);
    refresh.swap(rowsToRefresh);
    for (const ItemRef& r : collapsed) {
        const ItemIndex item = r.index();
        if (!item.isValid() || !state.findNode(item).isNull()) continue;
        state.setExpanded(item, false);
        view->noteStructureChange();
        refresh.push_back(r);
    }
    for (const ItemRef& r : refresh)
        if (QVVirtualTreeRow* row = realisedRowOf(r.index())) refreshRowExpansion(row);
    // The walk over the rows runs once per structure generation. Taking the number before the
    // refreshes means that a change they make is seen by the next pass.
    if (syncedGeneration == view->structureGeneration || !view->getTree()) return;
    syncedGeneration = view->structureGeneration;
    std::vector<WidgetSafePtrT<QVVirtualTreeRow>> stale;
    for (QVVirtualTreeRow* r = top().rowAt(0); r; r = r->nextRowInOrder(false)) {
        if (!r->item.isValid() || view->findExpandAnimation(r->item)) continue;
        const ListviewTreeState::Node n = r->node != 0xFFFF ? state.cursor(r->node) : state.findNode(r->item);
        if (!n.isNull() && n.data().data.expanded != bool(r->expanded)) stale.emplace_back(r);
    }
    // The rows were collected first because a refresh can change the rows being walked. Pointer
    // and item are tested again here to skip those that went meanwhile.
    for (auto& r : stale)
        if (QVVirtualTreeRow* row = r.get(); row && row->item.isValid()) refreshRowExpansion(row);
}

// The animations' numbers become row heights: stale runs are checked
// against the tree (and stopped when they no longer fit), ghosts shrink
// and growing rows measure again and are restacked in place; a block that
// cannot be restacked leaves the rows to the pass's relayout.
bool TreeRowEngine::updateAnimations() {
    if (!animationsChanged) return false;
    animationsChanged = 0;
    const bool rangeMoved = stopRunsWithoutRows();
    if (!view->expandAnimations.empty()) relayoutRequested = 1;
    if (view->rowAnimations.empty()) return rangeMoved;
    // A pass lays out at most as many as the view lets run at once.
    constexpr size_t kRowAnimationsPerPass = size_t(QVTreeView::kMaxAnimations);
    // Works on a copy, because stopping or laying out a run may change the list. listed compares
    // addresses before a is dereferenced, so a run removed meanwhile is skipped.
    const std::vector<TreeRowAnim*> list(view->rowAnimations.begin(),
                                         view->rowAnimations.begin() +
                                             std::min(view->rowAnimations.size(), kRowAnimationsPerPass));
    const auto listed = [&](TreeRowAnim* a) {
        return std::find(view->rowAnimations.begin(), view->rowAnimations.end(), a) !=
               view->rowAnimations.end();
    };
    bool laidOut = false, failed = false;
    for (TreeRowAnim* a : list) {
        if (!listed(a)) continue;
        if (a->generation != uint32_t(view->structureGeneration)) {
            // The tree changed since the run last fitted it: either retarget succeeds or the run
            // ends. Storing the generation keeps the check from repeating until the next change.
            if (!a->retarget()) {
                view->stopRowAnimation(a);
                continue;
            }
            a->generation = uint32_t(view->structureGeneration);
        }
        if (view->layoutRowAnimation(a)) {
            laidOut = true;
        } else {
            failed = true;
            relayoutRequested = 1;
        }
    }
    // Rows that only changed height settle at the edges; anything else
    // waits for the pass's own layout.
    const bool layoutPending = changesPending || extentsChanged || relayoutRequested;
    if (laidOut && !failed && view->expandAnimations.empty() && !layoutPending) fillAndTrim(0);
    return rangeMoved;
}

// Runs whose item lost its realised row end at once. When that ended the
// last one, the scroll range is recomputed and the scrolling done since
// the last pass is kept on top of the new position.
bool TreeRowEngine::stopRunsWithoutRows() {
    auto& list = view->expandAnimations;
    bool stopped = false;
    // Goes backwards with a second bounds test, so the loop holds even when one stop takes several
    // runs out of the list.
    for (size_t i = list.size(); i-- > 0;) {
        if (i >= list.size()) continue;
        TreeExpandAnim* a = list[i];
        if (realisedRowOf(a->item.index())) continue;
        view->stopExpandAnimation(a, true);
        stopped = true;
    }
    if (!stopped || !list.empty()) return false;
    const ScrollInfo before = view->getScrollInfo();
    // Scrolling that no pass has seen yet, overscroll left out. If the last pass ended at 500, the
    // position is 530 and the new range puts it at 420, it becomes 450; as lastScrollY is then
    // 420, the pass still sees its 30.
    const int64_t moved = before.y - view->lastScrollY - overscroll();
    if (top().firstChild()) updateScrollExtents(nullptr);
    const ScrollInfo after = view->getScrollInfo();
    if (moved != 0) view->setVerticalRange(after.yMax, after.y + moved);
    return true;
}

// ---- the anchor row of expand animations ----

static bool laidOutRow(QVVirtualTreeRow* row) {
    for (QVVirtualTreeRow* r = row; r; r = r->parentRow())
        if (r->parked) return false;
    return row != nullptr;
}

void TreeRowEngine::setAnchorRow(QVVirtualTreeRow* row) {
    // A row inside an animating container moves with the run and cannot hold the others in place.
    if (!row || !row->item.isValid() || isInAnimatingContainer(row->parent) || !laidOutRow(row)) return;
    anchorItem = ItemRef(row->item);
    anchorItemY = rowViewportY(row);
}

// Must follow a layout that moved the rows on purpose, or the next keepAnchorItem would pull them
// back to the old place. An anchor without a laid out row is dropped.
void TreeRowEngine::refreshAnchorItemY() {
    if (anchorItem.isEmpty()) return;
    QVVirtualTreeRow* row = realisedRowOf(anchorItem.index());
    if (laidOutRow(row))
        anchorItemY = rowViewportY(row);
    else
        anchorItem.release();
}

bool TreeRowEngine::anchorItemLaidOut() {
    return !anchorItem.isEmpty() && laidOutRow(realisedRowOf(anchorItem.index()));
}

bool TreeRowEngine::keepAnchorItem(int64_t Y) {
    // Scrolling down moves the row up: from 500 to 530 an anchor at 200 belongs at 170.
    anchorItemY += int32_t(view->lastScrollY - Y);
    // After a scroll longer than band and viewport together the anchor is far out of view, so it
    // is dropped and anchorRows goes on with its other rules.
    if (std::llabs(Y - view->lastScrollY) > int64_t(passExtentAbove) + passExtentBelow + viewportHeight()) {
        anchorItem.release();
        return false;
    }
    QVVirtualTreeRow* row = realisedRowOf(anchorItem.index());
    if (!row) return false;
    layoutOffset() += anchorItemY - rowViewportY(row);
    extraBand = int32_t(roundAway(2 * std::max(view->averageRowHeight, 24.0)));
    const bool kept = layoutKeeping(row, 0);
    extraBand = 0;
    return kept;
}

// The ends while subtrees open and close: no gap above the first item, and
// the rows pulled down when the last item ends above the bottom edge.
void TreeRowEngine::settleExpandAnimations() {
    auto* first = asRow(top().firstChild());
    if (first && !first->parked && closeGapAbove()) {
        relayoutKeepingAnchor(2, false);
        refreshAnchorItemY();
    } else {
        alignFirstItem();
    }
    first = asRow(top().firstChild());
    QVVirtualTreeRow* last = lastRowShown();
    QVWidget* lastTop = top().lastChild();
    if (!first || !last || !lastTop) return;
    const bool isLastItem = last->item == lastItem();
    const ScrollInfo s = view->getScrollInfo();
    if (animatingAncestor(last, true)) {
        // The opening subtree grows the rows by itself; only a scroll down
        // past the last item is taken back, so the end stays put.
        const int64_t d = s.y - (view->lastScrollY + overscroll());
        const int32_t gap =
            viewportHeight() - paddingBottom() - (layoutOffset() + lastTop->rect.y + lastTop->rect.height);
        if (d <= 0 || !isLastItem || gap <= 0) return;
        const int32_t taken = int32_t(std::min<int64_t>(gap, d));
        layoutOffset() += taken;
        view->setVerticalRange(s.yMax, s.y - taken);
        return refreshAnchorItemY();
    }
    // With the first row already at the top padding or below it, pulling the rows down would just
    // open a gap above them.
    if (layoutOffset() + first->rect.y >= paddingTop() || !isLastItem) return;
    const int32_t before = layoutOffset();
    if (!closeGapBelow()) return;
    const int32_t moved = layoutOffset() - before;
    relayoutKeepingAnchor(1, false);
    if (!asRow(top().firstChild())->parked) closeGapAbove();
    alignFirstItem();
    refreshAnchorItemY();
    if (anchorItemLaidOut()) {
        const ScrollInfo now = view->getScrollInfo();
        // The rows went down by moved pixels, so the position drops by as much.
        view->setVerticalRange(now.yMax, now.y - moved);
    }
}

void TreeRowEngine::finishPass() {
    LaidOutBand band;
    bool haveBand = false;
    if (top().firstChild()) {
        band = measureBand();
        haveBand = true;
        // Rows are realised but the band measured empty, so the layout starts over at the estimate
        // and, if that is empty too, at the first item.
        if (band.empty()) {
            freeScroll = 0;
            jumpToEstimate(!view->layoutFromBottom);
            band = measureBand();
            if (band.empty()) {
                placeFirstAtTop(0);
                haveBand = false;
            }
        }
    }
    if (!view->expandAnimations.empty()) {
        settleExpandAnimations();
        haveBand = false;
    } else {
        // The anchor serves expand runs; kept longer, it would pin rows to a stale place in a
        // later run.
        anchorItem.release();
    }
    if (keepRowPending) {
        keepRowPending = 0;
        // A one-time request: the row goes back to the viewport y recorded for it, unless it has
        // lost its item or container.
        auto* kept = asRow(keptRow.get());
        if (kept && kept->item.isValid() && kept->ownerContainer()) {
            const int32_t d = keptRowY - rowViewportY(kept);
            if (d != 0) {
                layoutOffset() += d;
                haveBand = false;
            }
        }
    }
    // The band is reused if nothing moved the rows since it was measured; otherwise null makes
    // updateScrollExtents measure again.
    updateScrollExtents(haveBand ? &band : nullptr);
    alignFirstItem();
    updateKeptExtents();
    updateStickyRows();
    endPassFlags();
    if (!pendingScrollItem.isEmpty() && view->expandAnimations.empty()) {
        const ItemIndex item = pendingScrollItem.index();
        // Released before the call, because scrollIntoView can run update, which ends here again.
        pendingScrollItem.release();
        scrollIntoView(item, pendingScrollMargin);
    }
}

void TreeRowEngine::placeFirstAtTop(int32_t originY) {
    ItemSource* src = view->source();
    if (!src) return;
    const ItemIndex first = src->firstChild(view->rootItem());
    layoutOffset() = 0;
    QVVirtualTreeRow* row = ensureRowFor(view->treeState.locationOfItem(first), true);
    if (!row) return;
    layoutOffset() = originY;
    layoutAround(row, 0, {0, viewportHeight()});
    fillAndTrim(0);
}

void TreeRowEngine::placeLastAtBottom(int64_t Y) {
    const ItemIndex last = lastItem();
    layoutOffset() = 0;
    QVVirtualTreeRow* row = ensureRowFor(view->treeState.locationOfItem(last), true);
    if (!row) return;
    const int64_t maximum = view->getScrollInfo().yMax;
    // Maximum 1000, Y 1000, padding 10, viewport 600 and a row of 20 give 570: the row ends at 590
    // with the padding below it. The origin belongs to the row's own container because the last
    // item may be nested.
    row->ownerContainer()->origin =
        int32_t(maximum - (Y + paddingBottom())) + viewportHeight() - row->ownPreferredHeight();
    layoutAround(row, 0, {0, viewportHeight()});
    fillAndTrim(0);
}

bool TreeRowEngine::anchorLayoutFromBottom() {
    QVVirtualTreeRow* anchor = nullptr;
    int32_t overflow = 0;
    const int32_t vh = viewportHeight();
    // Finds the last row in display order that starts above the bottom edge and notes how far it
    // reaches past it. An expanded row counts with its own height, without its children.
    for (QVVirtualTreeRow* r = top().rowAt(0); r; r = r->nextRowInOrder(true)) {
        if (r->parked) continue;
        const int32_t y = rowViewportY(r);
        if (y >= vh) continue;
        anchor = r;
        overflow = y + (r->expanded ? r->ownPreferredHeight() : r->rect.height) - vh;
    }
    if (!anchor) return false;
    layoutOffset() = 0;
    QVVirtualTreeRow* row = ensureRowFor(anchor->rowLocation(), true);
    if (!row) return false;
    // Keeps the row's bottom edge where it was even if its height changed: overflow 14 in a
    // viewport of 600 puts a row of 24 at 590 and one of 30 at 584, both ending at 614.
    row->ownerContainer()->origin = overflow + vh - row->ownPreferredHeight();
    layoutAround(row, 0, {0, vh});
    fillAndTrim(0);
    return true;
}

// Tries its rules in turn and stops at the first that fits: the anchor of expand runs, the
// stick-to-end settings on a relayout, the bottom row of a list laid out from below, a jump to the
// estimate, and at last shifting the rows by the scrolled distance.
void TreeRowEngine::anchorRows(int64_t Y, int64_t delta, bool resetWas) {
    const int32_t pt = paddingTop(), pb = paddingBottom();
    if (!view->expandAnimations.empty() && anchorItemLaidOut()) {
        if (Y < 1) {
            placeFirstAtTop(int32_t(pt - Y));
            return refreshAnchorItemY();
        }
        if (keepAnchorItem(Y)) return;
    }
    if (relayoutRequested) {
        const bool atTop = view->stickToTop && Y <= pt;
        const bool atBottom = view->stickToBottom && Y >= view->getScrollInfo().yMax - pb;
        if (atTop && !(atBottom && view->layoutFromBottom)) return placeFirstAtTop(int32_t(pt - Y));
        if (atBottom) return placeLastAtBottom(Y);
    }
    QVWidget* first = top().firstChild();
    QVWidget* last = top().lastChild();
    const int64_t D = first ? int64_t(last->rect.y) + last->rect.height - first->rect.y : 0;
    const bool jump = D < 1 || std::llabs(delta) >= D;
    if (view->layoutFromBottom && relayoutRequested && delta == 0 && !jump && anchorLayoutFromBottom())
        return;
    const bool thumbHeld = QVWidget::getCapturedWidget() == &view->vBar;
    // Free scrolling trusts the realised rows more than the estimate: it skips the check below and
    // lets updateScrollExtents keep room beyond the position. A reset, applied changes, running
    // animations or a held thumb rule it out.
    const bool fs = !resetWas && !changesApplied && !animationsRunning() && !thumbHeld;
    if (jump) return jumpToEstimate(!view->layoutFromBottom);
    const double avg = view->averageRowHeight;
    if (!fs && delta != 0 && avg > 0) {
        const double est = double(Y - pt) / avg;
        QVVirtualTreeRow* f = firstRowInOrder(false);
        QVVirtualTreeRow* l = lastRowShown();
        const double fi = visibleIndex(f ? f->item : ItemIndex{});
        const double n = estimatedSpan(f, l);
        const double tol = 8.0 / avg;
        // Estimate and realised rows may differ by 8 px. At average 20, with row 100 expected at
        // the top while rows 90 to 94 are realised, 90 + 5 + 0.4 is below 100, so shifting would
        // show the wrong part of the list and the pass jumps.
        if (est < fi - tol || est > fi + n + tol) return jumpToEstimate(!view->layoutFromBottom);
    }
    freeScroll = fs ? 1 : 0;
    layoutOffset() -= int32_t(delta);
    const int32_t direction = delta > 0 ? 2 : 1;
    relayoutKeepingAnchor(direction, relayoutRequested);
    fillAndTrim(relayoutRequested ? 0 : direction);
}

void TreeRowEngine::jumpToEstimate(bool fromTop) {
    if (!view->rootItem().isValid() || !view->source()) return;
    const double n = estimatedRowCount();
    if (n <= 0) {
        top().releaseAllRows();
        return;
    }
    const int32_t vh = viewportHeight(), pt = paddingTop(), pb = paddingBottom();
    double h = view->averageRowHeight;
    double topY = double(clampedY());
    if (h <= 0) {
        // Without an average, rows are taken as 20 px: 100 rows in a viewport of 600 without
        // padding start at 1400 when laid out from the bottom.
        topY = fromTop ? 0 : double(std::max<int64_t>(roundAway(n * 20) + pt + pb - vh, 0));
        h = 20;
    }
    topY -= pt;
    // rest is the part of the position that lies outside the rows; it is applied as a plain shift
    // once they are laid out. At Y 0 with a padding of 10, topY is -10 and the shift of -10 moves
    // the first row down to 10. Past the end, topY stops at the end and rest holds the overshoot.
    double rest = topY;
    const double hh = std::max(h, 1.0);
    if (topY > 0) {
        const double end = double(roundAway(hh * n)) - vh;
        if (topY < end) {
            rest = 0;
        } else {
            rest = topY - end;
            topY = end;
        }
    } else {
        topY = 0;
    }
    const double p = std::clamp((fromTop ? topY : topY + vh) / hh, 0.0, n - 1);
    int32_t t = int32_t(p);
    double v = t;
    if (animationsRunning()) {
        // Rows that running animations hide or add: the estimate maps back.
        const int32_t last = (view->getTree() ? view->treeState.visibleRowCount()
                                              : view->source()->childCount(view->rootItem())) -
                             1;
        t = indexAtEstimatedPosition(p, std::max(last, 0));
        // t is a visible index, but the origin below needs its estimated position, and the two
        // differ while rows are hidden or added.
        v = estimatedPositionOfIndex(t);
    }
    const ListviewTreeState::RowLocation loc =
        view->getTree()
            ? view->treeState.itemAtRow(t)
            : ListviewTreeState::RowLocation{view->source()->childAt(t, view->rootItem()), {}, {}};
    layoutOffset() = 0;
    QVVirtualTreeRow* row = ensureRowFor(loc, true);
    if (!row) return;
    const double r = row->ownPreferredHeight();
    // The cut share of the row carries over to its real height: topY 250 at 20 px is row 12.5, so
    // row 12, if 30 px high, starts at 30 * (12 - 12.5) = -15, half hidden.
    row->ownerContainer()->origin = fromTop ? int32_t(roundAway(r * (v - topY / hh)))
                                            : vh + int32_t(roundAway(r * (v - (topY + vh) / hh)));
    layoutAround(row, 0, {0, vh});
    layoutOffset() -= int32_t(rest);
    fillAndTrim(0);
}

// mode says what y is measured from: 0 puts the row's top at y, 1 centres the inner row and 2
// lines up the bottom. In a viewport of 600 with y 0, an inner row of 40 is centred at 280 and a
// row of 20 starts at 580.
void TreeRowEngine::placeItemAt(const ItemIndex& item, int32_t mode, int32_t y) {
    if (!view->rootItem().isValid()) return;
    const ListviewTreeState::RowLocation loc = view->treeState.locationOfItem(item);
    if (!loc.isValid()) return;
    layoutOffset() = 0;
    QVVirtualTreeRow* row = ensureRowFor(loc, true);
    if (!row) return;
    const int32_t vh = viewportHeight();
    int32_t origin = y;
    if (mode == 1)
        origin =
            y +
            (vh - measureWidget(row->innerRow, {uint16_t(viewportWidth()), kUnconstrained}).prefHeight) / 2;
    if (mode == 2) origin = y + vh - row->ownPreferredHeight();
    row->ownerContainer()->origin = origin;
    layoutAround(row, 0, {0, vh});
    fillAndTrim(0);
}

// ---- scroll range ----

void TreeRowEngine::applyScrollRange(int64_t maximum, int64_t position, int64_t over) {
    const ScrollInfo s = view->getScrollInfo();
    if (s.yMin != 0 || s.yMax != maximum || s.y != position) {
        view->setVerticalRange(maximum, position);
        view->updateScrollBars();
    }
    // The next pass measures its delta from here against a position without overscroll, so it is
    // taken out.
    view->lastScrollY = position - over;
    view->retargetScrollToItem();
}

void TreeRowEngine::updateScrollExtents(const LaidOutBand* given) {
    // freeScroll holds for one computation: it is saved and cleared ahead of the returns below.
    const bool wasFree = freeScroll;
    freeScroll = 0;
    const LaidOutBand b = given ? *given : measureBand();
    if (b.empty()) {
        view->averageRowHeight = 0;
        view->contentHeight = 0;
        spansDirty = 1;
        view->lastScrollY = 0;
        top().firstIndex = top().lastIndex = -1;
        applyScrollRange(0, 0, 0);
        view->stopScrollToItem();
        return;
    }
    updateAverage(b);
    const int32_t vh = viewportHeight(), pt = paddingTop(), pb = paddingBottom();
    const double avg = view->averageRowHeight;
    const double count = estimatedRowCountNow();
    view->contentHeight = roundAway(avg * count) + pt + pb;
    QVWidget* firstTop = top().firstChild();
    QVWidget* lastTop = top().lastChild();
    const int32_t realised = lastTop->rect.y + lastTop->rect.height - firstTop->rect.y;
    QVVirtualTreeRow* deepest = lastRowShown();
    bool exact = false;
    // If the list is realised from first to last item, at rest and barely larger than the
    // viewport, its real height replaces the estimate.
    if (!animationsRunning() && asRow(firstTop)->item.row == 0 && deepest && deepest->item == lastItem() &&
        realised + pt + pb <= vh + view->minCacheExtentPx) {
        view->contentHeight = realised + pt + pb;
        exact = true;
    }
    const int64_t over = overscroll();
    if (view->contentHeight <= vh) return applyScrollRange(0, 0, 0);
    const int32_t T = rowViewportY(b.firstVisibleRow), B = rowViewportY(b.lastVisibleRow);
    const int32_t hF = b.firstVisibleRow->ownHeight(), hL = b.lastVisibleRow->ownHeight();
    const bool topAnchored = b.firstItemRealised && b.firstVisibleRow == b.firstRow && T >= 0;
    const bool bottomAnchored = b.lastItemRealised && b.lastVisibleRow == b.lastRow && B + hL <= vh;
    // When an end of the list shows, the gap beside it is taken out first, so that empty space
    // does not distort the cuts. A cut is the share of a row beyond the edge: T -5 and a row of 20
    // give 0.25.
    const int32_t g = topAnchored ? T : bottomAnchored ? B + hL - vh : 0;
    const double cutTop = std::clamp(double(g - T) / std::max(hF, 1), 0.0, 1.0);
    const double cutBottom = std::clamp(double(B + hL - g - vh) / std::max(hL, 1), 0.0, 1.0);
    const double visibleRows = estimatedSpan(b.firstVisibleRow, b.lastVisibleRow) - cutTop - cutBottom;
    // The viewport is counted in average rows rather than pixels: with average 20 and 30.25 rows
    // visible, 605 is subtracted. Position and maximum then use the same scale and meet when the
    // last row is reached.
    int64_t maximum = std::max<int64_t>(view->contentHeight - (exact ? vh : roundAway(avg * visibleRows)), 0);
    int64_t p = 0;
    if (!view->expandAnimations.empty()) {
        // The scroll position follows the row kept in place.
        if (QVVirtualTreeRow* ar = anchorItemLaidOut() ? realisedRowOf(anchorItem.index()) : nullptr) {
            // The position that the anchor's place implies. The range widens to hold it, so a
            // maximum that lags behind does not push the anchor away.
            const int64_t L = topAnchored ? pt - T
                                          : roundAway(avg * estimatedRowPosition(anchorItem.index())) + pt -
                                                rowViewportY(ar);
            maximum = std::max<int64_t>(maximum, std::max<int64_t>(L, 0));
            return applyScrollRange(maximum, std::max<int64_t>(L, 0) + over, over);
        }
        const int64_t position = view->getScrollInfo().y;
        return applyScrollRange(maximum, std::clamp<int64_t>(position - over, 0, maximum) + over, over);
    }
    const bool rowsAnimating = !view->rowAnimations.empty();
    if (exact) {
        p = pt - (layoutOffset() + firstTop->rect.y);
    } else {
        // The order runs from exact to rough: a visible end fixes the position, a free scroll
        // during row animations keeps what it has, a realised first item gives its distance in
        // pixels, and the average serves last. A first row at -40 with padding 8 gives 48.
        if (topAnchored)
            p = pt - T;
        else if (bottomAnchored)
            p = maximum - (B + hL - vh) - pb;
        else if (wasFree && rowsAnimating)
            p = clampedY();
        else if (b.firstItemRealised && !rowsAnimating)
            p = pt + std::max(0, -rowViewportY(b.firstRow));
        else
            p = roundAway(avg * estimatedFirstRow(b, cutTop)) + pt;
        // A free scroll away from the bottom keeps at least one pixel of range beyond it, so a low
        // estimate cannot stop it before the last item shows.
        if (wasFree && p > 0) maximum = std::max(maximum, bottomAnchored ? p : p + 1);
        if (!bottomAnchored && !rowsAnimating) {
            const int32_t below = std::clamp(rowViewportY(b.lastRow) + b.lastRow->ownHeight() - vh, 0, vh);
            const double after = std::max(count - estimatedRowPosition(b.lastRow->item) - 1, 0.0);
            // The range must reach what is known below: rows realised 100 px past the edge and 10
            // more at average 20 ask for at least p + 300 plus the padding.
            maximum = std::max(maximum, p + below + pb + roundAway(avg * after));
        }
    }
    p = std::clamp<int64_t>(p, 0, maximum) + over;
    applyScrollRange(maximum, p, over);
}

// The estimated row, fractions included, at the viewport top. Rows that
// grow in or shrink out stand where the estimate does not count them: the
// position is read from the first row whose estimate is whole.
double TreeRowEngine::estimatedFirstRow(const LaidOutBand& b, double cutTop) {
    QVVirtualTreeRow* fv = b.firstVisibleRow;
    const double e = estimatedRowPosition(fv->item);
    const double avg = view->averageRowHeight;
    if (view->rowAnimations.empty() || avg <= 0) return e + cutTop;
    const auto innerY = [&](QVVirtualTreeRow* r) { return rowViewportY(r) + r->innerRow.rect.y; };
    // Read from the inner row, since ghosts can stand above it: e 10, an inner row at 30 and
    // average 20 give 8.5.
    if (fv->ghostHost) return e - innerY(fv) / avg;
    QVVirtualTreeRow* next = fv->nextRowInOrder(true);
    while (next && next->parked) next = next->nextRowInOrder(true);
    if (!next) return e + cutTop;
    const double e2 = estimatedRowPosition(next->item);
    // A next row exactly one row further means the estimate counts the first one whole. Otherwise
    // the next row gives the position: e2 10.4 at 8 px and average 20 give 10.
    if (std::fabs(e2 - (e + 1)) <= 0.001) return e + cutTop;
    return e2 - (next->ghostHost ? innerY(next) : rowViewportY(next)) / avg;
}

void TreeRowEngine::updateAverage(const LaidOutBand& b) {
    const int32_t fi = visibleIndex(b.firstRow->item), li = visibleIndex(b.lastRow->item);
    const bool expanding = !view->expandAnimations.empty();
    // A band that shares no row with the last one measured starts a new average instead of
    // blending with the old.
    const bool disjoint = !expanding && (li < measuredFirstIndex || fi > measuredLastIndex);
    measuredFirstIndex = fi;
    measuredLastIndex = li;
    const double m = b.measuredRowHeight, a = view->averageRowHeight;
    // Rows cut by running animations measure nothing reliable: the average
    // holds until they end (unless the source changed or the band moved).
    const bool hold = a > 0 && (expanding || (!view->rowAnimations.empty() && !disjoint && !changesApplied));
    changesApplied = 0;
    if (hold) return;
    if (m == a) return;
    // Moves 35 percent of the way: from 20 towards 30 gives 23.5. Until the rest is within 0.001
    // another pass is requested, so the change spreads over several passes.
    double next = (a > 0 && !disjoint && m > 0) ? a + 0.35 * (m - a) : m;
    if (std::fabs(next - m) > 0.001) {
        heightUnsettled = 1;
        view->invalidateLayout(1, true);
    } else {
        next = m;
    }
    view->averageRowHeight = next;
    spansDirty = 1;
}

// ---- sticky rows ----

void TreeRowEngine::unpinAllSticky() {
    for (auto& e : view->stickyRows)
        if (auto* r = asRow(e.row.get())) r->unpinSticky();
    view->stickyRows.clear();
    view->stickyHeight = 0;
}

static QVVirtualTreeRow* rowSpanning(QVTreeViewContainer* c, int32_t y) {
    for (QVWidget* w = c->firstChild(); w; w = w->nextSibling())
        if (w->getVisibility() == QVWidget::kVisible && w->rect.y <= y && y < w->rect.y + w->rect.height)
            return asRow(w);
    return nullptr;
}

void TreeRowEngine::updateStickyRows() {
    struct Entry {
        QVVirtualTreeRow* row;
        int32_t offset, y;
    };
    std::vector<Entry> entries;
    int32_t b = 0;
    if (view->stickyScroll && view->getTree()) {
        // Walks down from the top container through the row under the point just below the headers
        // stacked so far. cy is that point before the current container's origin is taken off, b
        // the height of the stack.
        QVTreeViewContainer* c = &top();
        int32_t cy = 0;
        const int32_t half = viewportHeight() / 2;
        while (c) {
            const int32_t at = cy - c->origin;
            QVVirtualTreeRow* row = rowSpanning(c, at);
            // A row that closes animated keeps its header while its
            // children are still shown.
            if (!row || !row->childContainer || !(row->expanded || row->childContainer->animating)) break;
            const int32_t e = row->stickyHeaderHeight();
            // h is how far the point lies inside the row, rest how far the header can slide before
            // the row ends. A row of 200 with a header of 20 has rest 180; at h 190 the header is
            // pushed up by 10 and, as the first one, shows its lower 10 px.
            const int32_t h = at - row->rect.y, rest = row->rect.height - e;
            const int32_t l = b - std::max(h - rest, 0), m = l + e;
            // Ends the stack when a header is pushed out fully or would make the stack taller than
            // half the viewport.
            if (m < 1 || m > half) break;
            const int32_t mn = std::min(h, rest);
            if (mn == 0 && !row->parked && entries.empty() && clampedY() == 0) break;
            entries.push_back({row, mn, l});
            const int32_t before = b;
            b = m;
            // Nothing is pinned beneath a header that stands at its natural place or is pushed up
            // by its row's end.
            if ((mn == 0 && !row->parked) || l < before ||
                int32_t(entries.size()) >= view->stickyScrollMaxRows)
                break;
            // The child container starts below the row's own part; subtracting that and the row's
            // y turns the point into the child's coordinates.
            const int32_t childY = row->parked ? 0 : row->ownPreferredHeight();
            cy = at + e - childY - row->rect.y;
            c = row->childContainer;
        }
    }
    // Rows that stay in the stack are not unpinned in between; they just get their new offset
    // below.
    for (auto& old : view->stickyRows) {
        auto* r = asRow(old.row.get());
        if (r && std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.row == r; }))
            r->unpinSticky();
    }
    view->stickyRows.clear();
    for (const Entry& e : entries) {
        e.row->pinSticky(e.offset);
        view->stickyRows.push_back({WidgetSafePtrT<QVWidget>(e.row), e.y});
    }
    view->stickyHeight = b;
}

// ---- anchor-top and scroll into view ----

void TreeRowEngine::anchorItemTop(const ItemIndex& item, int32_t y) {
    if (!item.isValid() || item.isRoot() || item.source != view->source()) return;
    // An item hidden under a collapsed parent has no row to place, so the call ends without a
    // change.
    if (!(view->treeState.nearestVisibleItem(item) == item)) return;
    anchorItem.release();
    HoldPropagation hold(top());
    PassMark mark(*this);
    trace.begin("anchor-top", resetPending);
    UIContextNestingGuard nesting;
    applyChanges();
    unpinAllSticky();
    RowPassContext context(*this);
    {
        DeferralScope scope(*this);
        const int32_t vh = viewportHeight(), pt = paddingTop(), pb = paddingBottom();
        auto fits = [&] {
            return vh >= roundAway(estimatedRowCountNow() * view->averageRowHeight) + pt + pb;
        };
        if (fits()) {
            placeFirstAtTop(pt);
            updateScrollExtents(nullptr);
        } else {
            placeItemAt(item, 0, y);
            // Ghost rows above the item's own part: its inner row goes to y.
            QVVirtualTreeRow* row = realisedRowOf(item);
            // The first placement shows how far down the inner row sits; a second one takes that
            // off, so y 0 with 24 px above becomes -24.
            if (row && row->innerRow.rect.y != 0 && rowViewportY(row) == y)
                placeItemAt(item, 0, y - row->innerRow.rect.y);
            updateScrollExtents(nullptr);
            ItemSource* src = view->source();
            // Real heights can show that the list fits after all; then it goes back to the top,
            // unless the item is the first one anyway.
            if (view->contentHeight <= vh && !(src->firstChild(view->rootItem()) == item)) {
                placeFirstAtTop(pt);
                updateScrollExtents(nullptr);
            }
        }
        updateStickyRows();
        endPassFlags();
    }
    trace.end();
}

// Finds the container by recursing to the parent's row, so a single ancestor that is not realised
// or does not show its children yields null. In a flat view just the root's children can match.
QVVirtualTreeRow* TreeRowEngine::realisedRowOf(const ItemIndex& item) {
    ItemSource* src = view->source();
    if (!src || !item.isValid() || item.source != src) return nullptr;
    const ItemIndex parent = src->parentOf(item);
    QVTreeViewContainer* c = nullptr;
    if (parent == view->rootItem()) {
        c = &top();
    } else {
        QVVirtualTreeRow* p = view->getTree() ? realisedRowOf(parent) : nullptr;
        if (!p || !p->showsChildren()) return nullptr;
        c = p->childContainer;
    }
    QVVirtualTreeRow* r = c->rowAtIndex(item.row);
    return r && r->item == item ? r : nullptr;
}

void TreeRowEngine::scrollIntoView(const ItemIndex& wanted, int32_t margin) {
    if (!wanted.isValid() || wanted.isRoot() || wanted.source != view->source()) return;
    // A pending pass runs first, so the target is judged against rows that match the tree.
    if (passPending()) update();
    HoldPropagation hold(top());
    PassMark mark(*this);
    trace.begin("scroll-into-view", resetPending);
    UIContextNestingGuard nesting;
    applyChanges();
    RowPassContext context(*this);
    {
        DeferralScope scope(*this);
        const ItemIndex item = view->getTree() ? view->treeState.nearestVisibleItem(wanted) : wanted;
        if (item.isValid()) scrollIntoViewNow(item, margin);
    }
    trace.end();
}

void TreeRowEngine::scrollIntoViewNow(const ItemIndex& item, int32_t margin) {
    QVVirtualTreeRow* row = realisedRowOf(item);
    const int32_t vh = viewportHeight(), pt = paddingTop();
    const bool laidOut = laidOutRow(row);
    if (!view->expandAnimations.empty() && (!laidOut || isInAnimatingContainer(row->parent))) {
        // Where the row ends up is known once the runs are over.
        pendingScrollItem = ItemRef(item);
        pendingScrollMargin = margin;
        return;
    }
    if (laidOut) {
        const int64_t old = view->getScrollInfo().y;
        const int64_t target = rowScrollTarget(row, margin);
        // The anchor would hold the rows against this scroll, so it goes as soon as there is
        // movement. Below, rows and position shift by the same distance.
        if (target != old) anchorItem.release();
        view->setVerticalRange(view->getScrollInfo().yMax, target);
        layoutOffset() -= int32_t(target - old);
        const int32_t direction = target > old ? 2 : 1;
        relayoutKeepingAnchor(direction, relayoutRequested);
        fillAndTrim(relayoutRequested ? 0 : direction);
        updateScrollExtents(nullptr);
    } else {
        const int64_t Y = clampedY();
        const int32_t s = estimatedStickyHeight(item);
        const double e = view->getTree() ? std::max(estimatedRowPosition(item), 0.0) : item.row;
        const double h = view->averageRowHeight > 0 ? std::max(view->averageRowHeight, 1.0) : 20.0;
        const int64_t topY = pt + roundAway(h * e), bottomY = pt + roundAway(h * e + h);
        // If the estimate already places the item fully between the sticky headers and the bottom
        // edge, nothing is moved.
        if (topY >= Y + std::min(view->stickyHeight, vh / 2) && bottomY <= Y + vh) return;
        anchorItem.release();
        layoutOffset() = 0;
        QVVirtualTreeRow* r = ensureRowFor(view->getTree() ? view->treeState.locationOfItem(item)
                                                           : ListviewTreeState::RowLocation{item, {}, {}},
                                           true);
        if (!r) return;
        const bool above = topY < Y + std::min(view->stickyHeight, vh / 2) && bottomY <= Y + vh;
        // An item from above lands below the expected sticky headers, one from below at the bottom
        // edge: viewport 600, margin 10 and a row of 20 give 570.
        r->ownerContainer()->origin = above ? margin + s : vh - margin - r->ownPreferredHeight();
        layoutAround(r, 0, {0, vh});
        fillAndTrim(0);
        updateScrollExtents(nullptr);
    }
    updateStickyRows();
    endPassFlags();
}

int64_t TreeRowEngine::scrollTargetFor(const ItemIndex& item, int32_t margin, int64_t from) {
    // While inserts or removals are pending, item numbers need not match the realised rows, so the
    // estimate is used.
    QVVirtualTreeRow* row = insertRemovePending ? nullptr : realisedRowOf(item);
    return laidOutRow(row) ? rowScrollTarget(row, margin, from) : estimatedScrollTarget(item, margin, from);
}

int64_t TreeRowEngine::judgedFrom(int64_t from) const {
    return from < 0 ? clampedY() : std::min<int64_t>(from, std::max<int64_t>(view->getScrollInfo().yMax, 0));
}

// Stays at Y if the item is in view, else scrolls as little as shows it; under the sticky headers
// counts as out of view. Without margins, a row at 700 to 720 seen from 0 in a viewport of 600
// gives min(120, 700) = 120, and one at 500 to 520 seen from 1000 gives max(-80, 500) = 500. An
// item taller than the viewport shows its top: 700 to 1500 gives min(900, 700).
static int64_t targetFrom(int64_t Y, int64_t topY, int64_t bottomY, int32_t v, int32_t sticky, int32_t mTop,
                          int32_t mBottom, int64_t maximum) {
    const int32_t half = v / 2;
    const int64_t alignBottom = bottomY - (v - mBottom), alignTop = topY - mTop;
    int64_t target = Y;
    if (topY < Y + std::min(sticky, half))
        target = bottomY > Y + v ? std::min(alignBottom, alignTop) : std::max(alignBottom, alignTop);
    else if (bottomY > Y + v)
        target = std::min(alignBottom, alignTop);
    return std::clamp<int64_t>(target, 0, std::max<int64_t>(maximum, 0));
}

int64_t TreeRowEngine::rowScrollTarget(QVVirtualTreeRow* row, int32_t margin, int64_t from) {
    const int64_t Y = clampedY();
    const int32_t v = viewportHeight(), half = v / 2;
    int32_t s = 0;
    if (view->stickyScroll && view->getTree()) {
        int32_t n = 0;
        for (QVVirtualTreeRow* a = row->parentRow(); a && n < view->stickyScrollMaxRows;
             a = a->parentRow(), ++n) {
            // Sums the ancestors' headers that can stick above the row, within the limits
            // updateStickyRows uses: half the viewport and stickyScrollMaxRows.
            const int32_t h = a->stickyHeaderHeight();
            if (s + h > half) break;
            s += h;
        }
    }
    // rowViewportY is relative to the current position, so the row's place in the content comes
    // from clampedY and not from the position it is judged from.
    const int64_t topY = Y + rowViewportY(row);
    const int64_t bottomY = topY + view->getRowSpacing() + row->innerRow.getRect().height;
    const int32_t mTop = std::clamp(s + margin, 0, half), mBottom = std::clamp(margin, 0, half);
    return targetFrom(judgedFrom(from), topY, bottomY, v, view->stickyHeight, mTop, mBottom,
                      view->getScrollInfo().yMax);
}

int64_t TreeRowEngine::estimatedScrollTarget(const ItemIndex& item, int32_t margin, int64_t from) {
    const int64_t Y = judgedFrom(from);
    if (view->averageRowHeight <= 0) return Y;
    const int32_t v = viewportHeight(), half = v / 2;
    const int32_t s = estimatedStickyHeight(item);
    const int32_t mTop = std::clamp(s + margin, 0, half), mBottom = std::clamp(margin, 0, half);
    const double h = std::max(view->averageRowHeight, 1.0), p = estimatedRowPosition(item);
    const int64_t topY = roundAway(h * p) + paddingTop(), bottomY = roundAway(h * p + h) + paddingTop();
    return targetFrom(Y, topY, bottomY, v, view->stickyHeight, mTop, mBottom, view->getScrollInfo().yMax);
}

int32_t TreeRowEngine::estimatedStickyHeight(const ItemIndex& item) {
    if (!view->stickyScroll || !view->getTree() || !item.source) return 0;
    int32_t n = 0;
    // Counts the ancestors below the root, whose headers may stick: three at average 24 give 72,
    // capped at half the viewport.
    for (ItemIndex a = item.source->parentOf(item);
         a.isValid() && !(a == view->rootItem()) && n < view->stickyScrollMaxRows;
         a = item.source->parentOf(a))
        ++n;
    const double h = view->averageRowHeight > 0 ? view->averageRowHeight : 20.0;
    return int32_t(std::min<int64_t>(roundAway(n * h), viewportHeight() / 2));
}

ListviewTreeState::RowLocation TreeRowEngine::revealItem(const ItemIndex& item) {
    ItemSource* src = view->source();
    if (!src || !item.isValid() || item.source != src) return {};
    const ItemIndex root = view->rootItem();
    const ItemIndex parent = src->parentOf(item);
    if (parent == root) return view->treeState.locationOfItem(item);
    if (!view->getTree()) return {};
    std::vector<ItemIndex> chain;
    for (ItemIndex a = parent; a.isValid() && !(a == root); a = src->parentOf(a)) chain.push_back(a);
    // Outermost first: realisedRowOf finds the row of an inner parent only if the parents around
    // it show their children.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (view->treeState.isExpanded(*it)) continue;
        if (QVVirtualTreeRow* row = realisedRowOf(*it)) {
            row->setExpanded(true, false);
        } else {
            view->treeState.setExpanded(*it, true);
            view->noteStructureChange();
        }
    }
    return view->treeState.locationOfItem(item);
}

} // namespace qv
