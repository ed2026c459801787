// The row engine's pool and placement: deferred rows, realising the row of
// an item with its ancestors, the fills around an anchor, trimming to the
// band, closing gaps at the ends and binding rows to their state nodes.
#include "ui/lists/trees/tree_row_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

// Accepts null, so sibling, parent and node-holder lookups can be passed in directly; a widget
// that is not a row also yields null.
QVVirtualTreeRow* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVVirtualTreeRow>(w) : nullptr;
}

// A fully transparent row counts as hidden even though its visibility is kVisible, so its children
// are not filled either.
bool shown(const QVWidget* w) {
    return w->getVisibility() == QVWidget::kVisible && w->opacity > 0.0f;
}

// Where the children start inside the row. Parking hides the row's own part, so the children move
// up to 0; code that changes the parked state must read this value before the change if it needs
// the old position.
int32_t childContainerY(QVVirtualTreeRow* row) {
    return row->parked ? 0 : row->ownPreferredHeight();
}

} // namespace

TreeRowEngine::TreeRowEngine(QVTreeView* v) : view(v) {}

// Rows still deferred go back through the view, so the view must still be usable when the engine
// is destroyed.
TreeRowEngine::~TreeRowEngine() {
    recycleDeferredRows();
}

// ---- the pass's selection snapshot ----

RowPassContext::RowPassContext(TreeRowEngine& engine) : engine_(engine) {
    // Only the outermost context installs itself. A nested one leaves the engine pointer alone,
    // and installed_ keeps its destructor from clearing the outer context early.
    if (engine_.passContext) return;
    engine_.passContext = this;
    installed_ = true;
}

RowPassContext::~RowPassContext() {
    if (installed_) engine_.passContext = nullptr;
}

// Drops the snapshot so that the next query fetches the selection again. ranges_ may point into
// the selection's own storage or at copy_, so it is cleared together with both the copy and the
// cursor.
void RowPassContext::forget() {
    fetched_ = false;
    ranges_ = nullptr;
    copy_.clear();
    cursorParent_ = {};
    cursor_ = -1;
}

// Answers from ranges fetched once per pass, on the first query for an item of the selection's
// source. Committed ranges are borrowed by pointer; when there are none, the effective ranges are
// written to copy_ and used from there.
bool RowPassContext::isSelected(const ItemIndex& item) {
    ItemSelectionSource& selection = engine_.view->selection;
    if (!item.isValid() || item.source != selection.source()) return false;
    if (!fetched_) {
        fetched_ = true;
        ++engine_.selectionFetches;
        ranges_ = selection.committedRanges();
        if (!ranges_) {
            selection.effectiveRanges(copy_);
            ranges_ = &copy_;
        }
    }
    const ItemIndex parent = item.source->parentOf(item);
    // The cursor is a search position within one parent's rows, so it starts over at -1 when the
    // parent changes. Rows queried in display order mostly share a parent and keep it.
    if (!(parent == cursorParent_)) {
        cursorParent_ = parent;
        cursor_ = -1;
    }
    return ranges_->findRow(parent, item.row, cursor_);
}

// Inside a pass the snapshot answers; outside one each call asks the selection directly.
bool TreeRowEngine::isItemSelected(const ItemIndex& item) {
    if (passContext) return passContext->isSelected(item);
    return item.isValid() && view->selection.isItemSelected(item);
}

// ---- geometry helpers ----

QVTreeViewContainer& TreeRowEngine::top() const {
    return view->rowContainer;
}

// Hands out the top container's origin by reference. Writing to it moves all the realised rows at
// once without touching their rects, which is how gaps are closed and anchors held.
int32_t& TreeRowEngine::layoutOffset() {
    return view->rowContainer.origin;
}

// The upper bound keeps the width inside uint16_t, to which preferredRowHeight casts it.
int32_t TreeRowEngine::viewportWidth() const {
    return std::clamp(top().rect.width, 0, 30000);
}

int32_t TreeRowEngine::viewportHeight() const {
    return std::clamp(top().rect.height, 0, 30000);
}

int32_t TreeRowEngine::paddingTop() const {
    return std::max<int32_t>(view->padding[1], 0);
}

int32_t TreeRowEngine::paddingBottom() const {
    return std::max<int32_t>(view->padding[3], 0);
}

// The scroll position without its overscroll, for example 500 when y is 530 and yMax is 500.
int64_t TreeRowEngine::clampedY() const {
    const ScrollInfo s = view->getScrollInfo();
    if (s.y > s.yMax) return s.yMax;
    if (s.y < s.yMin) return s.yMin;
    return s.y;
}

// Signed distance outside the scroll range: with a range of 0 to 500, y = 530 gives 30, y = -20
// gives -20, and a position in range gives 0.
int64_t TreeRowEngine::overscroll() const {
    const ScrollInfo s = view->getScrollInfo();
    if (s.y < s.yMin) return s.y - s.yMin;
    if (s.y > s.yMax) return s.y - s.yMax;
    return 0;
}

// A hidden row takes no space. The fixed override is used only while no insert effect or row
// animation runs, since those need the measured height; otherwise the row is measured at the
// viewport's width with free height.
int32_t TreeRowEngine::preferredRowHeight(QVVirtualTreeRow* row) {
    if (row->getVisibility() != QVWidget::kVisible) return 0;
    if (row->heightOverride >= 0 && !row->insertEffect && view->rowAnimations.empty())
        return row->heightOverride;
    const PreferredSize p = measureWidget(*row, {uint16_t(viewportWidth()), uint16_t(kUnconstrained)});
    return p.prefHeight;
}

// Clears the layout flag first so that the row is laid out anew even if its rect stays the same. A
// row of zero height does not get its parts placed.
void TreeRowEngine::setRowRect(QVVirtualTreeRow* row, int32_t y, int32_t h) {
    row->layoutValid = 0;
    row->setRect({0, y, viewportWidth(), h});
    if (h > 0) row->placeParts();
}

void TreeRowEngine::placeRow(QVVirtualTreeRow* row, int32_t y) {
    setRowRect(row, y, preferredRowHeight(row));
}

// The viewport y at which a container's shown coordinate 0 lies.
static int32_t containerViewportY(QVTreeViewContainer* c) {
    // Recurses to the top container, whose shown 0 is the viewport's 0. Each level adds the
    // enclosing container's origin, the owner's y and the owner's children offset. With a top
    // origin of -100 and an owner at y 150 with an own part of 20, the result is 70. The
    // container's own origin is not included.
    if (!c || c->topLevel) return 0;
    auto* owner = asRow(c->parent);
    QVTreeViewContainer* up = owner ? owner->ownerContainer() : nullptr;
    if (!owner || !up) return 0;
    return containerViewportY(up) + up->origin + owner->rect.y + childContainerY(owner);
}

// Adds the container's origin to its viewport position, so the result follows layoutOffset()
// changes at once. A row without a container gives 0.
int32_t TreeRowEngine::rowViewportY(QVVirtualTreeRow* row) {
    QVTreeViewContainer* c = row ? row->ownerContainer() : nullptr;
    if (!c) return 0;
    return containerViewportY(c) + c->origin + row->rect.y;
}

// Sums the rects as they are laid out, including the nested containers' own y and origins, but
// leaves out the origin of topContainer. Callers can therefore compare two results and put the
// difference into that origin.
int32_t TreeRowEngine::offsetInView(QVWidget* widget, QVTreeViewContainer* topContainer) {
    int32_t y = 0;
    for (QVWidget* w = widget; w && w != topContainer; w = w->parent) {
        y += w->rect.y;
        if (auto* c = jx::typedObjectCast<QVTreeViewContainer>(w->parent); c && c != topContainer)
            y += c->origin;
    }
    return y;
}

// Walks in display order, from an owner into its children, so with skipParked the result may be a
// nested row below a parked ancestor.
QVVirtualTreeRow* TreeRowEngine::firstRowInOrder(bool skipParked) {
    for (QVVirtualTreeRow* r = top().rowAt(0); r; r = r->nextRowInOrder(true))
        if (!skipParked || !r->parked) return r;
    return nullptr;
}

QVVirtualTreeRow* TreeRowEngine::lastRowShown() {
    return top().lastRowInOrder(true);
}

// ---- pool ----

QVVirtualTreeRow* TreeRowEngine::reclaimDeferredRow(const ItemIndex& item) {
    // Looks for a row set aside in this pass that still carries the same item. Order in the list
    // does not matter, so the last entry fills the hole; the caller takes the row over.
    for (size_t i = 0; i < deferredRows.size(); ++i) {
        QVVirtualTreeRow* r = deferredRows[i];
        if (!(r->item == item)) continue;
        deferredRows[i] = deferredRows.back();
        deferredRows.pop_back();
        return r;
    }
    return nullptr;
}

// Unbinds the row from its node and its container before it goes anywhere, so neither still refers
// to it. While deferring is set the row is set aside and reclaimDeferredRow can find it by item;
// otherwise it goes straight to the view.
void TreeRowEngine::giveBackRow(QVVirtualTreeRow* row) {
    if (!row) return;
    view->detachRowNode(row);
    if (row->parent) row->parent->removeChild(row, 0);
    view->forgetRow(row);
    if (!trace.suppressed) trace.noteReleased(row->item);
    if (deferring)
        deferredRows.push_back(row);
    else
        view->releaseRow(row);
}

void TreeRowEngine::recycleDeferredRows() {
    // The list is swapped out first, so the loop runs over a local vector that a change to
    // deferredRows during releaseRow cannot disturb.
    std::vector<QVVirtualTreeRow*> rows;
    rows.swap(deferredRows);
    for (QVVirtualTreeRow* r : rows) view->releaseRow(r);
}

// ---- node binding ----

bool TreeRowEngine::opensByDefault(const ItemIndex& item) {
    ItemSource* src = item.source;
    if (!view->getTree() || !src || !item.isValid() || !src->hasChildren(item)) return false;
    return view->autoExpand || (src->getItemFlags(item) & 0x200);
}

// Resolves the node in three steps: the one given, the one stored for the item, or a new expanded
// one if the item opens by default. With none of these the row is collapsed and stays unbound, and
// the null node is returned.
ListviewTreeState::Node TreeRowEngine::attachRowNode(QVVirtualTreeRow* row, ListviewTreeState::Node n) {
    ListviewTreeState& state = view->treeState;
    if (n.isNull()) n = state.findNode(row->item);
    if (n.isNull() && opensByDefault(row->item)) n = state.setExpanded(row->item, true);
    if (n.isNull()) {
        row->collapseQuietly();
        return n;
    }
    QVWidget* holder = n.data().data.rowWidget.get();
    // A node refers to one row at a time. The former holder is marked unbound with 0xFFFF before
    // the node is handed over, so two rows do not both claim it.
    if (auto* other = asRow(holder); other && other != row) other->node = 0xFFFF;
    row->node = n.handle;
    n.data().data.rowWidget = row;
    // A running animation decides the row's expansion, so the node's stored flag is applied only
    // when there is none.
    if (TreeExpandAnim* a = view->findExpandAnimation(row->item)) {
        attachAnimatingRow(row, a);
        return n;
    }
    row->setExpanded(n.data().data.expanded, false);
    return n;
}

// A row bound to an item whose subtree is opening or closing follows the
// run: the run's direction, its children container shown and animating.
void TreeRowEngine::attachAnimatingRow(QVVirtualTreeRow* row, TreeExpandAnim* a) {
    const bool opening = a->expanding;
    a->row = row;
    a->node = row->node;
    row->setExpandedMark(opening);
    row->setExpanderQuietly(opening);
    // The expansion callback may destroy the row, so it is watched and nothing of it is touched
    // once it is gone.
    WidgetSafePtrT<QVVirtualTreeRow> alive(row);
    view->onRowExpansionChanged(row);
    if (!alive) return;
    if (!row->childContainer) view->createChildContainer(row);
    QVTreeViewContainer* c = row->childContainer;
    if (!c) return;
    c->setVisibility(QVWidget::kVisible);
    c->animating = 1;
    // Puts the reveal limit back to -1. The input flags below depend on the direction: children
    // take input while opening and none while closing.
    c->revealLimit = -1;
    const uint32_t off = QVWidget::kIgnoreDirectInput | QVWidget::kIgnoreInput;
    c->flags = opening ? c->flags & ~off : c->flags | off;
}

// Returns the node of a bound row at once. An item without a node may first be queued behind an
// animating ancestor; then the null node comes back and the row stays collapsed.
ListviewTreeState::Node TreeRowEngine::bindRowNode(QVVirtualTreeRow* row) {
    if (row->node != 0xFFFF) return view->treeState.cursor(row->node);
    const ListviewTreeState::Node n = view->treeState.findNode(row->item);
    if (n.isNull() && queueForAnimatedParent(row)) return n;
    return attachRowNode(row, n);
}

// An item that opens by default, met inside an animating subtree, waits
// collapsed until the runs allow it to open; not so in the hidden part
// of a drawer (or its first shown row), where opening moves nothing.
bool TreeRowEngine::queueForAnimatedParent(QVVirtualTreeRow* row) {
    if (!opensByDefault(row->item) || !view->isExpandAnimationEnabled() ||
        !isInAnimatingContainer(row->parent))
        return false;
    int32_t index = -1;
    for (TreeExpandAnim* a : view->expandAnimations) {
        // Only runs on an ancestor of this item matter, and only those already bound to a node.
        if (a->node == 0xFFFF || !isItemAncestor(a->item.index(), row->item)) continue;
        const ListviewTreeNodeState& d = view->treeState.cursor(a->node).data().data;
        if (d.revealMode != 1 || d.animatedRows == ListviewTreeNodeState::kNoAnimation) continue;
        // The visible index is looked up once, when the first matching run needs it.
        if (index < 0) index = visibleIndex(row->item);
        const int32_t i = view->expandAnimationIndex(a);
        // With the animating item at index 4, 10 target rows and 3.5 rows revealed, floor(6.5) is
        // 6, so the limit is 11. Items up to index 11 open at once, and an item at 12 is queued
        // unless another run lets it open.
        if (index <= i + std::floor(a->targetRows() - d.animatedRows) + 1) return false;
    }
    view->queuePendingExpansion(row->item);
    row->collapseQuietly();
    return true;
}

void TreeRowEngine::refreshRowExpansion(QVVirtualTreeRow* row) {
    // An unbound row may have gained a node since it was made, so the binding is tried again
    // instead of comparing states.
    if (row->node == 0xFFFF) {
        attachRowNode(row, view->treeState.findNode(row->item));
        return;
    }
    // The run drives the row's expansion until it ends; setting it from the node here would cut
    // into it.
    if (view->findExpandAnimation(row->item)) return;
    const ListviewTreeState::Node n = view->treeState.cursor(row->node);
    if (n.data().data.expanded != bool(row->expanded)) row->setExpanded(n.data().data.expanded, false);
}

// ---- realising ----

QVVirtualTreeRow* TreeRowEngine::ensureRowFor(const ListviewTreeState::RowLocation& loc, bool isTarget) {
    ItemSource* src = view->source();
    const ItemIndex item = loc.item;
    if (!src || !item.isValid() || item.source != src) return nullptr;
    QVTreeViewContainer* c = &top();
    if (!(src->parentOf(item) == view->rootItem())) {
        if (!view->getTree()) return nullptr;
        QVVirtualTreeRow* parentRow = ensureRowFor(view->treeState.parentLocation(loc), false);
        if (!parentRow || !parentRow->childContainer) return nullptr;
        c = parentRow->childContainer;
    }
    QVVirtualTreeRow* candidate = nullptr;
    if (!loc.itemNode.isNull()) {
        candidate = asRow(loc.itemNode.data().data.rowWidget.get());
        // The node's row counts only if it sits in the container worked out above; a row left
        // elsewhere is ignored and the container is searched by index.
        if (candidate && candidate->parent != c) candidate = nullptr;
    }
    // Finds the item's row or the next realised one after it. In the second case the candidate
    // marks the place where the new row has to go to keep the rows in index order.
    if (!candidate) candidate = c->rowAtOrAfterIndex(item.row);
    QVVirtualTreeRow* row = candidate;
    if (candidate && candidate->item == item) {
        if (!loc.itemNode.isNull()) attachRowNode(row, loc.itemNode);
    } else {
        row = view->acquireRow(item, c->depth);
        if (candidate)
            c->placeRow(row, candidate);
        else
            c->placeRow(row, c->lastIndex >= item.row ? c->firstChild() : nullptr);
        // Ancestors are bound in any case, since they need their children container. A target that
        // has no node and does not open by default is left unbound here.
        if (!(isTarget && loc.itemNode.isNull() && !opensByDefault(item))) attachRowNode(row, loc.itemNode);
        // A negative firstIndex means that the container had no rows yet, so min() must not see
        // it.
        c->firstIndex = c->firstIndex < 0 ? item.row : std::min(c->firstIndex, item.row);
        c->lastIndex = std::max(c->lastIndex, item.row);
    }
    // Ancestors are parked: they are needed only to hold the target, and their own parts show once
    // layoutAround finds room for them.
    row->setParked(!isTarget);
    // A preliminary position: rows on the path start at y 0 with their children container's origin
    // at 0, and the fills around the anchor build outward from there.
    placeRow(row, 0);
    if (row->childContainer) row->childContainer->origin = 0;
    // Rows 3 and 7 alone give a count of 2 against a span of 5, so the container is sparse.
    // restackBlock refuses such a container, because its neighbours are not consecutive items.
    c->sparse = c->childCount() != c->lastIndex - c->firstIndex + 1;
    return row;
}

void TreeRowEngine::refreshExpander(QVVirtualTreeRow* row) {
    if (row->itemFlags & 0x2) return;
    row->expander.setVisibility(view->isExpanderShown(row->item) ? QVWidget::kVisible : QVWidget::kInvisible);
}

// Whether the band, not the end of the subtree or of the animated window,
// ended the rows of a row's children.
bool TreeRowEngine::childrenCutAtEnd(QVVirtualTreeRow* row) {
    QVTreeViewContainer* cc = row->childContainer;
    // Needs a row with a children container; callers test fillsChildren first.
    const AnimatedWindow w = animatedWindow(cc);
    const auto beyond = [&](int32_t index) { return w.hasLast() && index > w.lastAllowed; };
    auto* last = asRow(cc->lastChild());
    if (!last) {
        // A drawer that hides every child realises none: nothing was cut.
        const bool allHidden = w.hasFirst() && w.firstAllowed > subtreeEndIndex(row->item);
        return row->item.source->hasChildren(row->item) && !beyond(visibleIndex(row->item) + 1) && !allHidden;
    }
    // The index after the last child already lies outside the window, so the window ended the rows
    // and the band did not.
    if (beyond(visibleIndex(last->item) + 1)) return false;
    // The last child may be complete itself while its own subtree was cut, so the question is
    // passed down through last children.
    if (fillsChildren(last) && childrenCutAtEnd(last)) return true;
    const ItemIndex next = view->source()->nextSibling(last->item);
    return next.isValid() && !beyond(visibleIndex(next));
}

// An animating container counts even when the row is no longer expanded, so a closing subtree
// keeps its rows until the run ends.
bool TreeRowEngine::fillsChildren(QVVirtualTreeRow* row) {
    return view->getTree() && shown(row) && row->childContainer &&
           (row->expanded || row->childContainer->animating);
}

// ---- fills ----

static bool inWindow(const AnimatedWindow& w, int32_t index) {
    // Both ends are inclusive, and a missing end leaves that side open.
    return (!w.hasFirst() || index >= w.firstAllowed) && (!w.hasLast() || index <= w.lastAllowed);
}

// Rows just past where a fill stopped that go on with its run inside the
// animated window are kept, restacked, up to extraBand pixels; the result
// is the first row not kept.
QVWidget* TreeRowEngine::keepExtraRows(QVWidget* w, ItemIndex expected, int32_t y,
                                       const AnimatedWindow& window, bool downward) {
    ItemSource* src = view->source();
    // Each row is charged its height, but at least 1 so that rows of zero height cannot go on for
    // free. With extraBand 50 and rows of 20 the budget goes 50, 30, 10, -10, and three rows are
    // kept.
    for (int32_t budget = extraBand; w && budget > 0;
         w = downward ? w->nextSibling() : w->previousSibling()) {
        QVVirtualTreeRow* r = asRow(w);
        // The run must continue item by item. A gap, an open subtree or a row outside the window
        // ends it, since such rows cannot simply be restacked.
        if (!r || !expected.isValid() || !(r->item == expected) || fillsChildren(r) ||
            !inWindow(window, visibleIndex(r->item)))
            break;
        const int32_t h = preferredRowHeight(r);
        // Upward, y is the bottom edge of the row to place, so the height is taken off before
        // placing; downward, y is its top and grows afterwards.
        if (!downward) y -= h;
        setRowRect(r, y, h);
        if (downward) y += h;
        budget -= std::max(h, 1);
        expected = downward ? src->nextSibling(expected) : src->previousSibling(expected);
    }
    return w;
}

// Gives back w and all its siblings on one side. The caller has to recount the container's indices
// afterwards.
void TreeRowEngine::giveBackFrom(QVWidget* w, bool forward) {
    auto* c = w ? jx::typedObjectCast<QVTreeViewContainer>(w->parent) : nullptr;
    if (!c) return;
    QVTreeViewContainer::RowRecycling recycling(*c);
    recycling.detach();
    while (w) {
        // The neighbour is read first because giving the row back unlinks it.
        QVWidget* n = forward ? w->nextSibling() : w->previousSibling();
        giveBackRow(asRow(w));
        w = n;
    }
}

// Notes the row at the window's first index, met directly or in the
// record of a children container filled below its own part.
static void noteWindowRow(FillRecord& rec, int32_t firstAllowed, int32_t index, QVVirtualTreeRow* row,
                          const FillRecord* inner, int32_t innerTop) {
    // The first match stands, so rows met later do not overwrite it.
    if (rec.found()) return;
    if (index == firstAllowed) {
        rec = {row->ownHeight(), row->rect.y + row->ownHeight(), index};
    } else if (inner && inner->found() && inner->firstIndex == firstAllowed) {
        rec = *inner;
        // The inner record is in the children container's coordinates; adding innerTop moves its
        // bottom edge into those of this container.
        rec.firstBottom += innerTop;
    }
}

// Walks the items from fromRow, or from the container's first child, and matches them against the
// realised rows in step: matching rows are reused, missing ones acquired and leftovers given back.
// band is in the frame in which c's shown 0 lies. Open subtrees are filled recursively before
// their owner is placed.
void TreeRowEngine::fillDownward(RowBand band, QVTreeViewContainer* c, QVVirtualTreeRow* fromRow,
                                 bool isAnchor, FillRecord* record) {
    ItemSource* src = view->source();
    if (!src) return;
    ItemIndex item;
    int32_t y = 0;
    QVWidget* next = nullptr;
    if (fromRow) {
        item = fromRow->item;
        y = fromRow->rect.y;
        next = fromRow;
    } else {
        item = src->firstChild(c->parentItem());
        c->origin = 0;
        next = c->firstChild();
    }
    const AnimatedWindow window = animatedWindow(c);
    ItemIndex parkedStart;
    if (!fromRow) {
        if (window.hasFirst()) {
            // Starts at the first child whose subtree reaches into the window, so the children
            // wholly above it are skipped.
            item = childAtSubtreeEnd(c->parentItem(), window.firstAllowed);
            // Its own part lies above the revealed rows.
            if (visibleIndex(item) < window.firstAllowed) parkedStart = item;
        }
        if (c->animating) c->origin = -partialRowOffset(c, containerRevealState(c));
    }
    FillRecord rec;
    // Two limits differ on purpose: realised rows are kept further out than new ones are made.
    // With a band bottom of 600, passExtentBelow 300 and minCacheExtentPx 100, new rows start only
    // above 700 while existing ones stay up to 900. This saves giving rows back and making them
    // again.
    const int32_t keepLimit = band.bottom - c->origin + passExtentBelow;
    const int32_t createLimit = band.bottom - c->origin + view->minCacheExtentPx;
    while (item.isValid() && (!window.hasLast() || visibleIndex(item) <= window.lastAllowed)) {
        // Realised rows whose index lies before the wanted item are out of the run. fromRow is
        // exempt because it is the starting point itself.
        while (next && next != fromRow && asRow(next)->item.row < item.row) {
            QVWidget* after = next->nextSibling();
            giveBackRow(asRow(next));
            next = after;
        }
        QVVirtualTreeRow* row = nullptr;
        if (next && asRow(next)->item == item) {
            row = asRow(next);
            next = next->nextSibling();
            refreshExpander(row);
        } else {
            // Checked only for rows that would have to be made; a realised row at the same y is
            // still taken.
            if (y >= createLimit) break;
            row = view->acquireRow(item, c->depth);
            c->placeRow(row, item.row == 0 ? c->firstChild() : next);
            bindRowNode(row);
        }
        // The starting row's parked state belongs to the caller. Among the others only the one
        // that begins above the animated window is parked.
        if (row != fromRow) row->setParked(parkedStart.isValid() && row->item == parkedStart);
        FillRecord inner;
        // Past the first level of layoutAround, fromRow is an ancestor whose children were filled
        // on the level below. Filling them again from their first child would undo the placement
        // around the anchor.
        const bool filledKids = fillsChildren(row) && !(row == fromRow && !isAnchor);
        if (filledKids) {
            const int32_t own = childContainerY(row);
            // Moves the band into the children container's frame. With origin -40, y 200 and an
            // own part of 20 the shift is 180, so a band of 0 to 600 becomes -180 to 420; a
            // drawer's overlap extends only the bottom.
            const int32_t shift = c->origin + y + own;
            const int32_t overlap = drawerOverlap(row->childContainer);
            fillDownward({band.top - shift, band.bottom - shift + overlap}, row->childContainer, nullptr,
                         false, &inner);
        }
        // Comes after the children are filled, because the measured height includes them.
        placeRow(row, y);
        if (window.hasFirst())
            noteWindowRow(rec, window.firstAllowed, visibleIndex(row->item), row,
                          filledKids ? &inner : nullptr,
                          y + childContainerY(row) + (row->childContainer ? row->childContainer->origin : 0));
        y += row->rect.height;
        // Children cut off by the band end the fill: nothing may follow them.
        if (fillsChildren(row) && childrenCutAtEnd(row)) break;
        // Tested after placing, so the row that crosses the limit stays. Rows beyond it survive
        // only through extraBand.
        if (y >= keepLimit) {
            if (extraBand > 0) next = keepExtraRows(next, src->nextSibling(item), y, window, true);
            break;
        }
        item = src->nextSibling(item);
    }
    giveBackFrom(next, true);
    // Rows came and went, so first and last index are stale until this call; the code that follows
    // reads them.
    c->recountIndices();
    if (!fromRow && c->animating) placeAnimatedContainer(c, band.bottom, rec);
    if (record) *record = rec;
}

// Fills a row's children upward from their end and parks the row unless
// its own part shows.
void TreeRowEngine::fillChildrenUpward(QVVirtualTreeRow* row, RowBand band, int32_t bottom, int32_t keepLine,
                                       FillRecord* record) {
    QVTreeViewContainer* cc = row->childContainer;
    // The children are stacked upward from 0 at the row's bottom edge, so they get negative y.
    // Three rows of 20 put the first at -60, and an origin of 60 then brings it back to the
    // container's top.
    fillUpward({band.top - bottom, band.bottom - bottom}, cc, nullptr, record);
    QVWidget* first = cc->firstChild();
    QVWidget* last = cc->lastChild();
    if (!cc->animating) cc->origin = first ? -first->rect.y : 0;
    const int32_t childHeight = first ? last->rect.y + last->rect.height - first->rect.y : 0;
    // The own part sits right above the first child; it shows as soon as
    // any of it lies below the keep line, as a plain row would be kept.
    const int32_t ownBottom = bottom - childHeight;
    // Parked if children are realised but the fill did not reach child 0, or the own part would
    // end at or above the keep line. An animating drawer need not have reached child 0, and a row
    // with no realised children stays unparked.
    row->setParked(first && !((cc->firstIndex <= 0 || isDrawerAnimating(cc)) && ownBottom > keepLine));
}

// The mirror of fillDownward, stacking from the bottom. Unlike it, fromRow itself is not placed
// again: the walk begins at the sibling before it, with y at its top edge.
void TreeRowEngine::fillUpward(RowBand band, QVTreeViewContainer* c, QVVirtualTreeRow* fromRow,
                               FillRecord* record) {
    ItemSource* src = view->source();
    if (!src) return;
    ItemIndex item;
    int32_t y = 0;
    QVWidget* prev = nullptr;
    if (fromRow) {
        if (fromRow->parked) {
            // Its own part lies above the band, and so does everything
            // before it.
            giveBackFrom(fromRow->previousSibling(), false);
            c->recountIndices();
            return;
        }
        item = src->previousSibling(fromRow->item);
        y = fromRow->rect.y;
        prev = fromRow->previousSibling();
    } else {
        item = src->lastChild(c->parentItem());
        if (!c->animating) c->origin = 0;
        prev = c->lastChild();
    }
    // As in fillDownward, existing rows are kept down to one line and new ones made down to
    // another, here measured upward from the band's top.
    const int32_t keepLine = band.top - c->origin - passExtentAbove;
    const int32_t createLine = band.top - c->origin - view->minCacheExtentPx;
    const AnimatedWindow window = animatedWindow(c);
    // An opening container shows rows only up to its animated window's last
    // index: the fill starts there, and the realised rows after it are
    // given back as the walk passes them.
    if (!fromRow && window.hasLast()) item = childAtVisibleIndex(c->parentItem(), window.lastAllowed);
    FillRecord rec;
    // Stops at the keep line, or at the first item whose whole subtree lies above the animated
    // window.
    while (item.isValid() && y > keepLine &&
           (!window.hasFirst() || subtreeEndIndex(item) >= window.firstAllowed)) {
        while (prev && (!asRow(prev)->item.isValid() || asRow(prev)->item.row > item.row)) {
            QVWidget* before = prev->previousSibling();
            giveBackRow(asRow(prev));
            prev = before;
        }
        QVVirtualTreeRow* row = nullptr;
        if (prev && asRow(prev)->item == item) {
            row = asRow(prev);
            prev = prev->previousSibling();
            refreshExpander(row);
        } else {
            if (y <= createLine) break;
            row = view->acquireRow(item, c->depth);
            // Goes right behind the next earlier realised row, or to the front if there is none,
            // which keeps index order.
            c->placeRow(row, prev ? prev->nextSibling() : c->firstChild());
            bindRowNode(row);
        }
        bool cut = false;
        FillRecord inner;
        const bool filledKids = fillsChildren(row);
        if (filledKids) {
            // The children are filled first, ending at y, since the row's height and its parked
            // state both depend on them.
            fillChildrenUpward(row, {band.top - c->origin, band.bottom - c->origin}, y, keepLine, &inner);
            QVTreeViewContainer* cc = row->childContainer;
            // A parked row's own part lies above the band: nothing goes above it.
            // A drawer shows its owner's own part above whichever row it
            // shows first.
            cut = row->parked ||
                  (!isDrawerAnimating(cc) &&
                   (cc->firstIndex > 0 || (cc->firstChild() && asRow(cc->firstChild())->parked)));
        } else {
            // A closed row may still hold child rows from when it was open; they are released so
            // that they do not count as realised.
            row->setParked(false);
            if (row->childContainer && row->childContainer->firstChild())
                row->childContainer->releaseAllRows();
        }
        const int32_t h = preferredRowHeight(row);
        y -= h;
        setRowRect(row, y, h);
        if (window.hasFirst())
            noteWindowRow(rec, window.firstAllowed, visibleIndex(row->item), row,
                          filledKids ? &inner : nullptr,
                          y + childContainerY(row) + (row->childContainer ? row->childContainer->origin : 0));
        if (cut) break;
        item = src->previousSibling(item);
    }
    // Extra rows are kept only when the walk reached the keep line. After a cut, item still names
    // the cut row, so the row before it does not match and nothing is kept above the cut.
    if (extraBand > 0 && item.isValid() && y <= keepLine) prev = keepExtraRows(prev, item, y, window, false);
    giveBackFrom(prev, false);
    c->recountIndices();
    if (!fromRow && c->animating) placeAnimatedContainer(c, 0, rec);
    if (record) *record = rec;
}

// ---- around an anchor ----

static void restackAfter(TreeRowEngine& e, QVVirtualTreeRow* w) {
    // Needed when only the upward fill ran: w may have changed its height, and the rows after it
    // must follow its new bottom edge.
    int32_t y = w->rect.y + w->rect.height;
    for (QVWidget* s = w->nextSibling(); s; s = s->nextSibling()) {
        e.placeRow(asRow(s), y);
        y += s->rect.height;
    }
}

static void restackBefore(TreeRowEngine& e, QVVirtualTreeRow* w) {
    // Needed when only the downward fill ran; stacks the earlier rows upward from w's current top.
    int32_t y = w->rect.y;
    for (QVWidget* s = w->previousSibling(); s; s = s->previousSibling()) {
        const int32_t h = e.preferredRowHeight(asRow(s));
        y -= h;
        e.setRowRect(asRow(s), y, h);
    }
}

// Fills around the anchor in its own container and then around each owner up to the top container.
// Mode 0 fills both ways, 1 only upward and 2 only downward; the side not filled is just
// restacked. band is given in the frame of the anchor's container.
void TreeRowEngine::layoutAround(QVVirtualTreeRow* anchor, int32_t mode, RowBand band) {
    if (!anchor) return;
    anchor->setParked(false);
    for (QVVirtualTreeRow* w = anchor; w;) {
        QVTreeViewContainer* c = w->ownerContainer();
        if (!c) return;
        FillRecord above, below;
        if (mode != 2) fillUpward(band, c, w, &above);
        // Only the anchor has its children filled on this level; for an owner reached from below
        // they are already done.
        if (mode != 1) fillDownward(band, c, w, w == anchor, &below);
        if (mode == 1) restackAfter(*this, w);
        if (mode == 2) restackBefore(*this, w);
        if (c->topLevel) return;
        QVVirtualTreeRow* p = asRow(c->parent);
        if (!p) return;
        QVWidget* first = c->firstChild();
        // Read before setParked and the new origin, both of which change where the children lie
        // within the owner.
        const int32_t oldOrigin = c->origin, oldCy = childContainerY(p);
        // The owner's own part belongs directly above child 0, or above whichever row a drawer
        // shows first, and is shown only if that child's top lies below the upper cache edge.
        const bool unpark = first && (c->firstIndex <= 0 || isDrawerAnimating(c)) &&
                            band.top - view->minCacheExtentPx < first->rect.y + oldOrigin;
        p->setParked(!unpark);
        if (c->animating)
            placeAnimatedContainer(c, band.bottom, above.found() ? above : below);
        else
            c->origin = first ? -first->rect.y : 0;
        QVTreeViewContainer* pc = p->ownerContainer();
        // Uses the owner's y from before placeRow, because the band is still relative to that
        // position. Adding the shift carries the band into the frame of the next container up.
        const int32_t shift = p->rect.y + oldCy + (pc ? pc->origin : 0);
        // Keeps the children where they are on screen. An owner at 100 that was parked with origin
        // 0, and now has an own part of 20 and an origin of 40, moves to 100 - 20 - 40 = 40, so a
        // child at y -40 stays at 40 + 20 + 40 - 40 = 60.
        placeRow(p, p->rect.y + oldCy + oldOrigin - childContainerY(p) - c->origin);
        band.top += shift;
        band.bottom += shift;
        w = p;
    }
}

void TreeRowEngine::recordAnchorCandidates(int64_t Y) {
    anchorCandidateCount = 0;
    // Positions are stored as they will be at scroll position Y: with lastScrollY 200 and Y 230, a
    // row now at 90 is recorded at 60.
    const auto shift = int32_t(Y - view->lastScrollY);
    for (QVWidget* w = view->firstVisibleRow(); w && anchorCandidateCount < kAnchorCandidates;
         w = w->nextSibling()) {
        QVVirtualTreeRow* row = asRow(w);
        if (!row) continue;
        anchorCandidates[anchorCandidateCount] = row;
        anchorCandidateY[anchorCandidateCount] = rowViewportY(row) - shift;
        ++anchorCandidateCount;
    }
    // Clears the unused slots so that they do not hold on to rows from an earlier recording.
    for (int32_t i = anchorCandidateCount; i < kAnchorCandidates; ++i) anchorCandidates[i] = nullptr;
    haveAnchorCandidates = anchorCandidateCount > 0;
}

// Empties the slot but leaves the count alone, so the recorded y values keep their places;
// liveAnchorCandidate skips empty slots.
void TreeRowEngine::forgetAnchorCandidate(const QVWidget* row) {
    for (int32_t i = 0; i < anchorCandidateCount; ++i)
        if (anchorCandidates[i].get() == row) anchorCandidates[i] = nullptr;
}

QVVirtualTreeRow* TreeRowEngine::liveAnchorCandidate(int32_t& y) {
    for (int32_t i = 0; i < anchorCandidateCount; ++i) {
        QVVirtualTreeRow* row = asRow(anchorCandidates[i].get());
        // A row that was given back or lost its item cannot serve as an anchor, so the next
        // recorded one is tried.
        if (row && row->item.isValid() && row->ownerContainer()) {
            y = anchorCandidateY[i];
            return row;
        }
    }
    return nullptr;
}

// Chooses the row that must not move and lays out around it. A structural change fills both ways;
// otherwise direction is passed on as the fill mode. Recorded candidates are used only for
// structural changes while row animations run.
void TreeRowEngine::relayoutKeepingAnchor(int32_t direction, bool structural) {
    QVVirtualTreeRow* anchor = nullptr;
    int32_t recordedY = 0;
    bool recorded = false;
    if (structural && haveAnchorCandidates && !view->rowAnimations.empty()) {
        // The recording serves one layout only; its positions would be out of date for the next.
        haveAnchorCandidates = 0;
        anchor = liveAnchorCandidate(recordedY);
        recorded = anchor != nullptr;
    }
    if (structural && !anchor)
        anchor = direction == 2 && view->expandAnimations.empty() ? view->lastVisibleRow()
                                                                  : view->firstVisibleRow();
    if (!anchor) {
        if (direction == 2) {
            anchor = top().lastRowInOrder(true);
            while (anchor && anchor->parked) anchor = nullptr;
        }
        if (!anchor) anchor = firstRowInOrder(true);
    }
    layoutKeeping(anchor, structural ? 0 : direction, recorded ? &recordedY : nullptr);
}

// Lays out around the anchor and then shifts the top origin by whatever the anchor moved: from 120
// to 95 adds 25. With wantedY the anchor goes to that position instead and is remembered as the
// kept row. Returns false if there is no anchor or it did not survive.
bool TreeRowEngine::layoutKeeping(QVVirtualTreeRow* anchor, int32_t mode, const int32_t* wantedY) {
    if (!anchor) return false;
    WidgetSafePtrT<QVVirtualTreeRow> alive(anchor);
    const int32_t e = containerViewportY(anchor->ownerContainer());
    const int32_t oldY = rowViewportY(anchor);
    // Turns the viewport into the frame of the anchor's container, which is what layoutAround
    // expects.
    layoutAround(anchor, mode, {-e, viewportHeight() - e});
    // The fills may give rows back, so the anchor is checked before its position is read again.
    if (!alive || !anchor->ownerContainer()) return false;
    if (!wantedY) {
        layoutOffset() += oldY - rowViewportY(anchor);
        return true;
    }
    if (!anchor->item.isValid()) return false;
    layoutOffset() += *wantedY - rowViewportY(anchor);
    keptRow = anchor;
    keptRowY = *wantedY;
    keepRowPending = 1;
    return true;
}

// Tests w itself as well as its ancestors, and the top container too before stopping there.
bool TreeRowEngine::isInAnimatingContainer(QVWidget* w) {
    for (; w; w = w->parent) {
        auto* c = jx::typedObjectCast<QVTreeViewContainer>(w);
        if (c && c->animating) return true;
        if (c && c->topLevel) break;
    }
    return false;
}

// Finds the nearest animating container around the row, not counting the top container. With
// openingOnly a closing one is passed over and the search goes on outward.
QVTreeViewContainer* TreeRowEngine::animatingAncestor(QVVirtualTreeRow* row, bool openingOnly) {
    for (QVWidget* w = row ? row->parent : nullptr; w; w = w->parent) {
        auto* c = jx::typedObjectCast<QVTreeViewContainer>(w);
        if (!c) continue;
        if (c->topLevel) break;
        if (!c->animating) continue;
        if (!openingOnly) return c;
        auto* owner = asRow(c->parent);
        TreeExpandAnim* a = owner ? view->findExpandAnimation(owner->item) : nullptr;
        if (a && a->expanding) return c;
    }
    return nullptr;
}

// ---- gaps and trimming ----

bool TreeRowEngine::closeGapAbove() {
    QVWidget* first = top().firstChild();
    if (!first || layoutOffset() + first->rect.y <= paddingTop()) return false;
    layoutOffset() = paddingTop() - first->rect.y;
    return true;
}

// Moves the rows down so that the last one ends at the bottom padding line. This can leave a gap
// at the top, which callers handle afterwards.
bool TreeRowEngine::closeGapBelow() {
    QVWidget* last = top().lastChild();
    if (!last) return false;
    const int32_t line = viewportHeight() - paddingBottom();
    const int32_t bottom = last->rect.y + last->rect.height;
    if (layoutOffset() + bottom >= line) return false;
    layoutOffset() = line - bottom;
    return true;
}

// Positive when the first item starts below the viewport's top, negative when the last item ends
// above its bottom, otherwise 0. In a viewport of 600, a last item ending at 560 gives -40. The
// trims shift their limits by it.
int32_t TreeRowEngine::edgeGap() {
    auto* first = asRow(top().firstChild());
    QVWidget* last = top().lastChild();
    if (!first) return 0;
    const int32_t firstTop = layoutOffset() + first->rect.y;
    if (first->item.row == 0 && !first->parked && firstTop > 0) return firstTop;
    const int32_t bottom = layoutOffset() + last->rect.y + last->rect.height;
    QVVirtualTreeRow* deepest = lastRowShown();
    if (bottom < viewportHeight() && deepest && deepest->item == lastItem()) return bottom - viewportHeight();
    return 0;
}

void TreeRowEngine::alignFirstItem() {
    auto* first = asRow(top().firstChild());
    if (!first || first->item.row != 0) return;
    const int64_t Y = clampedY();
    // With padding 8 and a scroll position of 50 the first item may lie no higher than -42; if it
    // is at -60, all rows move down by 18. Rows are only moved down here, never up.
    const int32_t line = paddingTop() - int32_t(std::max<int64_t>(Y, 0));
    // While subtrees open and close the first item is held at the top of
    // the content however far the view is scrolled.
    if ((Y > 0 && view->expandAnimations.empty()) || layoutOffset() + first->rect.y >= line) return;
    const int32_t d = line - (layoutOffset() + first->rect.y);
    layoutOffset() += d;
    // The stored anchor position has to move with the rows, or the next placement by it would undo
    // the shift.
    if (!anchorItem.isEmpty()) anchorItemY += d;
}

bool TreeRowEngine::trimBelow(int32_t limit, QVTreeViewContainer* c, QVVirtualTreeRow* owner) {
    // Converts the limit into the container's content coordinates and adds the extent that the
    // fills may keep.
    const int32_t L = limit + drawerOverlap(c) - c->origin + passExtentBelow;
    bool here = false, any = false;
    {
        QVTreeViewContainer::RowRecycling recycling(*c);
        // At least one row stays, so the container still has something to place and measure from.
        for (QVVirtualTreeRow* last = asRow(c->lastChild()); last && last->rect.y >= L && c->childCount() > 1;
             last = asRow(c->lastChild())) {
            recycling.detach();
            giveBackRow(last);
            here = true;
        }
    }
    QVVirtualTreeRow* last = asRow(c->lastChild());
    if (last && last->rect.y + last->rect.height > L && fillsChildren(last)) {
        // The recursive call adds passExtentBelow again, so it is taken out here.
        const int32_t childLimit = L - passExtentBelow - last->rect.y - childContainerY(last);
        any |= trimBelow(childLimit, last->childContainer, last);
    }
    if (here) c->recountIndices();
    any |= here;
    // The owner's height includes the rows just removed, so it is measured again at the same y.
    if (any && owner) placeRow(owner, owner->rect.y);
    return any;
}

bool TreeRowEngine::trimAbove(int32_t limit, QVTreeViewContainer* c) {
    const int32_t L = limit - c->origin - passExtentAbove;
    bool here = false;
    {
        QVTreeViewContainer::RowRecycling recycling(*c);
        for (QVVirtualTreeRow* first = asRow(c->firstChild());
             first && first->rect.y + first->rect.height <= L && c->childCount() > 1;
             first = asRow(c->firstChild())) {
            recycling.detach();
            giveBackRow(first);
            here = true;
        }
    }
    QVVirtualTreeRow* first = asRow(c->firstChild());
    // The first remaining row reaches above the line with its own part wholly beyond it: the
    // children are trimmed and the own part is parked.
    if (first && first->rect.y < L && fillsChildren(first) &&
        (first->parked || first->rect.y + first->ownHeight() <= L)) {
        const int32_t oldH = first->rect.height, oldCy = childContainerY(first);
        const bool wasParked = first->parked;
        QVTreeViewContainer* cc = first->childContainer;
        trimAbove(limit - c->origin - first->rect.y - oldCy, cc);
        first->setParked(true);
        const int32_t newH = preferredRowHeight(first);
        if (newH != oldH || !wasParked) {
            // The row's bottom edge stays where it is, so the rows after it need not move. The
            // origin change on the next line makes up for the moved top and the vanished own part,
            // which leaves the children in place on screen.
            placeRow(first, first->rect.y + oldH - newH);
            cc->origin += oldCy + newH - oldH;
        }
    }
    if (here) c->recountIndices();
    return here;
}

// After a move in one direction, the gap at the opposite end is closed and the far side trimmed: 1
// closes above and trims below, 2 closes below and trims above. Any other value treats both ends.
void TreeRowEngine::fillAndTrim(int32_t direction) {
    const int32_t vh = viewportHeight();
    if (direction == 1) {
        // Closing the gap moves rows up and exposes space at the bottom, hence the fill mode 2,
        // which runs downward.
        if (closeGapAbove()) relayoutKeepingAnchor(2, false);
        trimBelow(edgeGap() + vh, &top(), nullptr);
        return;
    }
    if (direction == 2) {
        if (closeGapBelow()) {
            relayoutKeepingAnchor(1, false);
            // The content is too short to fill the viewport; it has been aligned to the top, and
            // nothing is left to trim.
            if (closeGapAbove()) return;
        }
        trimAbove(edgeGap(), &top());
        return;
    }
    bool trimBelowToo = true, trimAboveToo = true;
    const int32_t pt = paddingTop(), bottomLine = vh - paddingBottom();
    if (!view->expandAnimations.empty()) {
        // While subtrees open and close, the edges are filled before any
        // gap is closed: the rows that come in may close it themselves.
        auto* lastTop = asRow(top().lastChild());
        QVVirtualTreeRow* last = lastRowShown();
        if (lastTop && layoutOffset() + lastTop->rect.y + lastTop->rect.height < bottomLine &&
            !(last && last->item == lastItem())) {
            fillDownward({0, vh}, &top(), lastTop, false, nullptr);
            // The fill has just given back what lies past its limit, so trimming that side again
            // is not needed.
            trimBelowToo = false;
        }
        auto* firstTop = asRow(top().firstChild());
        if (firstTop && layoutOffset() + firstTop->rect.y > pt &&
            (firstTop->item.row != 0 || firstTop->parked)) {
            fillUpward({0, vh}, &top(), firstTop, nullptr);
            trimAboveToo = false;
        }
    }
    auto* first = asRow(top().firstChild());
    QVWidget* lastTop = top().lastChild();
    QVVirtualTreeRow* last = lastRowShown();
    // All the content is realised and fits between the paddings. Closing the bottom gap would push
    // a short list down only for the next step to pull it up again.
    const bool settled = first && first->item.row == 0 && !first->parked &&
                         layoutOffset() + first->rect.y >= pt && last && last->item == lastItem() &&
                         layoutOffset() + lastTop->rect.y + lastTop->rect.height <= bottomLine;
    // A subtree that opens or closes around the last row moves the bottom
    // edge on its own; closing the gap would fight it.
    const bool lastAnimates = last && ((last->childContainer && last->childContainer->animating) ||
                                       isInAnimatingContainer(last->parent));
    if (!settled && !lastAnimates) {
        if (closeGapBelow()) {
            relayoutKeepingAnchor(1, false);
            // The last row was brought to the bottom line, so no rows lie far below it.
            trimBelowToo = false;
        }
        if (closeGapAbove()) {
            relayoutKeepingAnchor(2, false);
            trimAboveToo = false;
        }
    }
    if (trimBelowToo) trimBelow(edgeGap() + vh, &top(), nullptr);
    if (trimAboveToo) trimAbove(edgeGap(), &top());
}

void TreeRowEngine::restackFrom(QVTreeViewContainer* c) {
    if (!c || c->getVisibility() == QVWidget::kGone) return;
    // The first visible row's position is noted now and restored through the top origin at the
    // end, so the rows on screen do not jump.
    QVVirtualTreeRow* firstVisible = view->firstVisibleRow();
    const int32_t before = firstVisible ? offsetInView(firstVisible, &top()) : 0;
    int32_t y = 0;
    for (QVWidget* w = c->firstChild(); w; w = w->nextSibling()) {
        placeRow(asRow(w), y);
        y += w->rect.height;
    }
    if (c->firstChild()) c->origin = 0;
    for (auto* row = asRow(c->parent); row && !c->topLevel; row = asRow(c->parent)) {
        const int32_t oldH = row->rect.height;
        placeRow(row, row->rect.y);
        c = row->ownerContainer();
        if (!c) break;
        // Only the rows after the owner move, and only by its change in height; then the same is
        // done one level up.
        if (const int32_t d = row->rect.height - oldH)
            for (QVWidget* s = row->nextSibling(); s; s = s->nextSibling()) placeRow(asRow(s), s->rect.y + d);
        if (c->topLevel) break;
    }
    if (firstVisible) layoutOffset() += before - offsetInView(firstVisible, &top());
}

// Rows of a block that grows in or shrinks out take their new heights in
// place: the rows after it and after each enclosing row move by the change.
bool TreeRowEngine::restackBlock(QVVirtualTreeRow* first, int32_t lastIndex) {
    QVTreeViewContainer* c = first ? first->ownerContainer() : nullptr;
    // Returns false without touching anything when the block cannot be updated in place: no
    // container, a parked first row, gaps between the realised rows or a container that is not
    // visible.
    if (!c || first->parked || c->sparse || c->getVisibility() != QVWidget::kVisible) return false;
    const auto moveBy = [](QVWidget* from, int32_t d) {
        for (QVWidget* s = from; s && d != 0; s = s->nextSibling())
            s->setRect({s->rect.x, s->rect.y + d, s->rect.width, s->rect.height});
    };
    // oldEnd follows the block's old bottom edge and y the new one. A block from 100 to 160 whose
    // rows now take 90 ends at 190, so the rows behind it move by 30. The top origin is left
    // alone, unlike in restackFrom.
    int32_t y = first->rect.y, oldEnd = first->rect.y;
    QVWidget* w = first;
    for (; w && asRow(w)->item.row <= lastIndex; w = w->nextSibling()) {
        oldEnd = w->rect.y + w->rect.height;
        placeRow(asRow(w), y);
        y += w->rect.height;
    }
    moveBy(w, y - oldEnd);
    for (auto* row = asRow(c->parent); row && !c->topLevel; row = asRow(c->parent)) {
        const int32_t oldH = row->rect.height;
        placeRow(row, row->rect.y);
        c = row->ownerContainer();
        if (!c) break;
        moveBy(row->nextSibling(), row->rect.height - oldH);
    }
    return true;
}

// ---- measuring and estimates ----

int32_t TreeRowEngine::heightAboveChildren(QVVirtualTreeRow* row) {
    // Takes the children container's height off the laid-out height of an open row, but does not
    // go below the row's own height.
    if (row->heightOverride >= 0 || row->parked) return row->ownHeight();
    int32_t h = row->rect.height;
    QVTreeViewContainer* cc = row->childContainer;
    if (cc && (row->expanded || cc->animating) && cc->getVisibility() != QVWidget::kGone)
        h -= cc->rect.height;
    return std::max(row->ownHeight(), h);
}

// Position among all the items currently open to view; in a flat list this is simply the row
// number, and an invalid item gives -1.
int32_t TreeRowEngine::visibleIndex(const ItemIndex& item) {
    if (!item.isValid()) return -1;
    if (!view->getTree()) return item.row;
    return view->treeState.rowOfItem(item);
}

// Index of the last visible row in the item's subtree: an expanded item at 5 with 3 rows below it
// gives 8, a collapsed one gives 5.
int32_t TreeRowEngine::subtreeEndIndex(const ItemIndex& item) {
    const int32_t v = visibleIndex(item);
    if (v < 0 || !view->getTree() || !view->treeState.isExpanded(item)) return v;
    return v + view->treeState.subtreeRowCount(item);
}

// Binary search for the last child whose index is at most n, relying on indices rising from
// sibling to sibling. With children at 1, 5 and 9, n = 7 finds the one at 5; n = 0 or no children
// gives an empty index.
ItemIndex TreeRowEngine::childAtVisibleIndex(const ItemIndex& parent, int32_t n) {
    ItemSource* src = view->source();
    const int32_t count = src ? src->childCount(parent) : 0;
    int32_t lo = 0, hi = count - 1, found = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (visibleIndex(src->childAt(mid, parent)) <= n) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found < 0 ? ItemIndex{} : src->childAt(found, parent);
}

// Binary search for the first child whose subtree ends at or after n. With children at 1, 5 and 9
// whose subtrees end at 4, 8 and 12, n = 7 finds the second one. Empty if all of them end earlier.
ItemIndex TreeRowEngine::childAtSubtreeEnd(const ItemIndex& parent, int32_t n) {
    ItemSource* src = view->source();
    const int32_t count = src ? src->childCount(parent) : 0;
    int32_t lo = 0, hi = count - 1, found = -1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (subtreeEndIndex(src->childAt(mid, parent)) >= n) {
            found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return found < 0 ? ItemIndex{} : src->childAt(found, parent);
}

// The first and last realised rows in display order that show their own
// part.
QVVirtualTreeRow* TreeRowEngine::firstRealisedRow() {
    for (QVVirtualTreeRow* r = top().rowAt(0); r; r = r->nextRowInOrder(true))
        if (!r->parked && shown(r)) return r;
    return nullptr;
}

// Measures how many rows the cached band holds and their average height, and finds the rows at the
// viewport's edges. With no realised rows to measure, the default band is returned, so firstRow
// has to be checked.
LaidOutBand TreeRowEngine::measureBand() {
    LaidOutBand b;
    const int32_t vh = viewportHeight(), ce = view->minCacheExtentPx;
    QVVirtualTreeRow* firstRow = view->firstVisibleRow(ce);
    QVVirtualTreeRow* lastRow = view->lastVisibleRow(ce);
    // No row reaches into the band: the realised rows measure it all the
    // same, wherever they lie.
    const bool inBand = firstRow && lastRow;
    if (!inBand) {
        firstRow = firstRealisedRow();
        lastRow = top().lastRowInOrder(true);
    }
    if (!firstRow || !lastRow) return b;
    b.firstRow = firstRow;
    b.lastRow = lastRow;
    b.firstItemRealised = firstRow->ownerContainer()->topLevel && firstRow->item.row == 0;
    b.lastItemRealised = lastRow->item == lastItem();
    const int32_t t1 = rowViewportY(firstRow), t2 = rowViewportY(lastRow);
    const int32_t h1 = firstRow->ownHeight(), h2 = lastRow->ownHeight();
    const int32_t H = vh + view->getRowSpacing();
    // The gap at an end of the content, signed as in edgeGap but with the row spacing counted at
    // the bottom. The band is shifted by it, so a gap about to be closed does not distort the
    // measurement.
    int32_t g = 0;
    if (b.firstItemRealised && t1 > 0)
        g = t1;
    else if (b.lastItemRealised && t2 + h2 < H)
        g = t2 + h2 - H;
    const int32_t bandTop = g - ce, bandBottom = g + H + ce;
    if (firstRow == lastRow) {
        b.rowsInBand = 1;
        b.measuredRowHeight = heightAboveChildren(firstRow);
    } else {
        // Parts of the edge rows outside the band are taken off as fractions: a first row 40 high
        // that starts 10 above the band counts as 0.75.
        const double cut1 = h1 > 0 ? std::max(bandTop - t1, 0) : 0;
        const double cut2 = h2 > 0 ? std::max(t2 + h2 - bandBottom, 0) : 0;
        b.rowsInBand = estimatedSpan(firstRow, lastRow) - cut1 / std::max(h1, 1) - cut2 / std::max(h2, 1);
        const double pixels = std::max(std::min(t2 + h2, bandBottom) - std::max(t1, bandTop), 0);
        // Average pixels for each row over the band; the test avoids dividing by zero when the
        // cuts leave no rows.
        b.measuredRowHeight = b.rowsInBand > 0 ? pixels / b.rowsInBand : 0;
    }
    // The rows at the viewport's edges, moved by the gap at an end.
    if (g > 0)
        b.firstVisibleRow = firstRow;
    else if (inBand && -g <= ce)
        b.firstVisibleRow = view->findRowDownFrom(firstRow, g);
    else
        b.firstVisibleRow = view->firstVisibleRow(-g);
    if (g < 0)
        b.lastVisibleRow = lastRow;
    else if (inBand && g <= ce)
        b.lastVisibleRow = view->findRowUpFrom(lastRow, vh + g);
    else
        b.lastVisibleRow = view->lastVisibleRow(g);
    return b;
}

} // namespace qv
