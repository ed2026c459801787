// Subtrees opening and closing: the view's list of running expand
// animations, their planning, stepping and completion.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ui_config.h"
#include "base/wake_up.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

constexpr uint32_t kInputOff = QVWidget::kIgnoreDirectInput | QVWidget::kIgnoreInput;
// How far a re-planned run is advanced in the step that re-plans it.
constexpr double kRetargetAdvance = 0.025;

} // namespace

bool isItemAncestor(const ItemIndex& a, ItemIndex b) {
    if (!a.isValid()) return false;
    for (int32_t guard = 0; guard < 4096 && b.isValid() && !b.isRoot(); ++guard) {
        b = b.parentIndex();
        if (b == a) return true;
    }
    return false;
}

double defaultTreeAnimDuration() {
    const UIConfig* c = threadUIConfig();
    return c ? c->treeViewExpandAnimDuration : 0.25;
}

int32_t defaultTreeAnimEasing() {
    const UIConfig* c = threadUIConfig();
    return c ? int32_t(c->treeViewExpandAnimEasing) : int32_t(jx::Easing::EaseOutQuad);
}

namespace {

ListviewTreeNodeState* nodeData(QVTreeView* view, uint16_t node) {
    if (!view || node == 0xFFFF) return nullptr;
    return &view->treeState.cursor(node).data().data;
}

void setContainerInput(QVTreeViewContainer* c, bool on) {
    if (on)
        c->flags &= ~kInputOff;
    else
        c->flags |= kInputOff;
}

// A container whose run ended: no longer animating, input back on.
void settleContainer(QVTreeViewContainer* c, bool resetOrigin) {
    c->animating = 0;
    c->revealLimit = -1;
    setContainerInput(c, true);
    if (resetOrigin) c->origin = 0;
    c->invalidateLayout(3, true);
}

// The passes lay out no rows inside a closing subtree: after a run inside
// one steps, the rows of every closing container up from its row take
// their heights again, stacked down from the first one.
void restackClosingContainers(TreeRowEngine& engine, QVVirtualTreeRow* row) {
    for (QVTreeViewContainer* c = row->ownerContainer(); c && !c->topLevel && c->animating;) {
        auto* owner = jx::typedObjectCast<QVVirtualTreeRow>(c->parent);
        if (!owner || owner->expanded) break;
        int32_t y = c->firstChild() ? c->firstChild()->rect.y : 0;
        for (QVWidget* w = c->firstChild(); w; w = w->nextSibling()) {
            if (auto* r = jx::typedObjectCast<QVVirtualTreeRow>(w)) engine.placeRow(r, y);
            y += w->rect.height;
        }
        c->invalidateLayout(3, true);
        c = owner->ownerContainer();
    }
}

// Whether a shown children container lies wholly above or below the
// viewport.
bool outsideViewport(QVTreeView* view, QVTreeViewContainer* c) {
    if (!c || c->getVisibility() == QVWidget::kGone) return false;
    TreeRowEngine& e = view->engine;
    const int32_t top = e.layoutOffset() + TreeRowEngine::offsetInView(c, &e.top());
    return top + c->rect.height <= 0 || top >= e.viewportHeight();
}

// An ended run's container out of sight takes its final geometry at once;
// the first visible row keeps its place on screen.
void restackOutOfSight(QVTreeView* view, QVTreeViewContainer* c) {
    HoldPropagation hold(view->engine.top());
    view->engine.restackFrom(c);
}

} // namespace

// ---- TreeExpandAnim ----

double TreeExpandAnim::targetRows() {
    QVTreeView* v = view.get();
    if (!v || node == 0xFFFF || !item.index().isValid()) return totalRows;
    const double full = v->treeState.subtreeRowCount(item.index());
    if (rowCap <= 0) return full;
    return std::min(std::max(full, 1.0), std::max(rowCap + full - totalRows, 1.0));
}

bool TreeExpandAnim::buildProfile(std::vector<ProfileSegment>& out) {
    out.clear();
    QVTreeView* v = view.get();
    QVVirtualTreeRow* r = row.get();
    if (!v || !r || rowCap > 0 || !r->childContainer || !r->childContainer->firstChild()) return false;
    return v->engine.revealProfile(r->childContainer, out);
}

double TreeExpandAnim::pixelsForRows(const std::vector<ProfileSegment>& profile, double rows) const {
    return view.get() ? view->engine.profilePixels(profile, rows) : 0.0;
}

// The inverse of pixelsForRows: a segment counts at least one pixel, rows
// past the profile the average row height each; never above the target.
double TreeExpandAnim::rowsForPixels(const std::vector<ProfileSegment>& profile, double pixels) {
    if (pixels <= 0 || !view.get()) return 0;
    double rows = 0;
    for (const ProfileSegment& s : profile) {
        const double h = std::max(s.pixels, 1.0);
        if (pixels < h) {
            rows += pixels / h * s.rows;
            pixels = 0;
            break;
        }
        rows += s.rows;
        pixels -= h;
    }
    if (pixels > 0) rows += pixels / std::max(view->averageRowHeight, 1.0);
    return std::min(rows, targetRows());
}

// Uncapped runs with realised rows move linearly in pixels: tall and short
// rows come and go at one speed.
double TreeExpandAnim::progressForRows(double rows) {
    const double a = targetRows();
    if (a <= 0) return expanding ? 0.0 : 1.0;
    std::vector<ProfileSegment> profile;
    if (rows > 0 && rows < a && buildProfile(profile)) {
        const double full = pixelsForRows(profile, a);
        if (full > 0) return std::clamp(pixelsForRows(profile, rows) / full, 0.0, 1.0);
    }
    return std::clamp(rows / a, 0.0, 1.0);
}

double TreeExpandAnim::rowsForProgress(double progress) {
    const double a = targetRows();
    std::vector<ProfileSegment> profile;
    if (progress > 0 && progress < 1 && buildProfile(profile))
        return rowsForPixels(profile, pixelsForRows(profile, a) * progress);
    return a * progress;
}

// Capped runs, the run's ends and runs without realised rows move
// linearly in the target. Otherwise the shown height moves from what is
// shown now to the end height over the progress still to go, so rows the
// shown part gained or lost since the last step (a nested run, an
// insertion, rows measured anew) stay and the block never jumps.
// lastProgress is the progress the shown rows belong to: the run's start
// right after planning, else the previous step's (the profile may have
// changed since, so it is not derived from the heights).
double TreeExpandAnim::steppedRows(double progress) {
    const double target = targetRows();
    ListviewTreeNodeState* d = nodeData(view.get(), node);
    std::vector<ProfileSegment> profile;
    if (progress <= 0 || progress >= 1 || !d || target <= 0 || !buildProfile(profile)) {
        lastPixelHeight = -1;
        lastProgress = std::clamp(progress, 0.0, 1.0);
        return target * progress;
    }
    const double full = pixelsForRows(profile, target);
    const double current = pixelsForRows(profile, std::clamp<double>(d->animatedRows, 0.0, target));
    const double endProgress = expanding ? 1.0 : 0.0;
    const double endHeight = expanding ? full : 0.0;
    const double left = endProgress - lastProgress;
    const double f = std::abs(left) <= 1e-9 ? 1.0 : (progress - lastProgress) / left;
    const double h = std::clamp(current + (endHeight - current) * f, 0.0, full);
    lastProgress = progress;
    lastPixelHeight = h;
    return rowsForPixels(profile, h);
}

void TreeExpandAnim::onAnimationUpdate(double eased) {
    QVTreeView* v = view.get();
    QVVirtualTreeRow* r = row.get();
    if (!v || !r || r->view != v) return;
    if (r->item != item.index()) {
        v->stopExpandAnimation(this, true);
        return;
    }
    v->processPendingExpansions();
    if (!isRunning()) return;
    const double rows = item.index().isValid() ? v->treeState.subtreeRowCount(item.index()) : 0;
    if (v->structureGeneration != generation || rows != totalRows) {
        generation = v->structureGeneration;
        if (!item.index().isValid() || rows <= 0) {
            v->stopExpandAnimation(this, true);
            return;
        }
        if (rows != totalRows) {
            // Rows arrived or left under the item: the run continues from
            // the rows shown now towards the new count.
            ListviewTreeNodeState* d = nodeData(v, node);
            if (rowCap > 0) rowCap = std::max(rowCap + rows - totalRows, 1.0);
            totalRows = rows;
            if (d) {
                const double limit = rowCap > 0 ? std::min(rowCap, rows) : rows;
                d->animatedRows = float(std::min<double>(d->animatedRows, limit));
                startProgress = progressForRows(d->animatedRows);
            }
            // The new run goes on at once by the time since the last
            // step (at most 0.025 s), so the block does not stall a frame.
            const double since = std::min(animationManager().now() - lastStepTime, kRetargetAdvance);
            const bool stepped = lastStepTime > 0;
            v->scheduleExpandAnimation(this, stepped ? std::max(since, 0.0) : 0.0);
            if (!stepped || since <= 0 || duration() <= 0) return;
            eased = curve() ? curve()(std::clamp(since / duration(), 0.0, 1.0)) : since / duration();
        }
    }
    const double end = expanding ? 1.0 : 0.0;
    const double progress = startProgress + (end - startProgress) * eased;
    overshoot = progress < 0 || progress > 1;
    if (ListviewTreeNodeState* d = nodeData(v, node)) {
        const double before = d->animatedRows;
        std::vector<TreeExpandAnim*> holders;
        if (v->expandAnimations.size() >= 2) holders = v->ancestorRunsShowing(this);
        d->animatedRows = float(steppedRows(progress));
        if (const double change = double(d->animatedRows) - before; change != 0)
            v->shiftShownRows(holders, change, false);
    }
    if (r->childContainer) r->childContainer->invalidateLayout(3, true);
    restackClosingContainers(v->engine, r);
    v->requestAnimatedPass();
    lastStepTime = animationManager().now();
}

void TreeExpandAnim::onAnimationStop(bool aborted) {
    QVTreeView* v = view.get();
    if (!v) return;
    if (row.get() && row->view == v) {
        const auto& list = v->expandAnimations;
        const bool listed = std::find(list.begin(), list.end(), this) != list.end();
        if (!aborted || (!restarting && listed)) v->completeExpandAnimation(this);
        return;
    }
    if (restarting) return;
    if (v->removeExpandAnimation(this)) v->finishExpandAnimation(this, false);
    v->requestAnimatedPass();
}

// ---- the view's side ----

bool QVTreeView::isExpandAnimationEnabled() {
    if (!expandAnim || !tree || layoutFromBottom) return false;
    if (expandAnimDuration <= 0 && defaultTreeAnimDuration() <= 0) return false;
    AnimationManager* m = animationManagerIfAny();
    return m && m->instantDepth() == 0;
}

TreeExpandAnim* QVTreeView::findExpandAnimation(const ItemIndex& item) {
    for (TreeExpandAnim* a : expandAnimations)
        if (a->item.index() == item) return a;
    return nullptr;
}

int32_t QVTreeView::expandAnimationIndex(TreeExpandAnim* a) {
    if (a->cachedIndex < 0 || a->indexGeneration != uint32_t(structureGeneration)) {
        a->cachedIndex = engine.visibleIndex(a->item.index());
        a->indexGeneration = uint32_t(structureGeneration);
    }
    return a->cachedIndex;
}

TreeExpandAnim* QVTreeView::expandAnimationOfRow(QVVirtualTreeRow* row) {
    for (TreeExpandAnim* a : expandAnimations)
        if (a->row.get() == row && row && a->item.index() == row->item) return a;
    return nullptr;
}

bool QVTreeView::removeExpandAnimation(TreeExpandAnim* animation) {
    auto it = std::find(expandAnimations.begin(), expandAnimations.end(), animation);
    if (it == expandAnimations.end()) return false;
    expandAnimations.erase(it);
    return true;
}

void QVTreeView::requestAnimatedPass() {
    engine.animationsChanged = 1;
    engine.spansDirty = 1;
    engine.relayoutRequested = 1;
    rowContainer.invalidateLayout(2, true);
    invalidateLayout(1, true);
}

double QVTreeView::expandRowCap(QVVirtualTreeRow* row, double rows) {
    const float m = expandAnimMaxHeight;
    if (m <= 0) return 0;
    double rowHeight = row ? row->ownHeight() : 0;
    if (rowHeight <= 0) rowHeight = std::max(averageRowHeight, 1.0);
    const double fit = std::floor(m * std::max(engine.viewportHeight(), 1) / rowHeight);
    return rows > fit ? std::max(fit, 1.0) : 0.0;
}

bool QVTreeView::startExpandAnimation(QVVirtualTreeRow* row, bool expanding) {
    if (!row || row->view != this || !row->item.isValid()) return false;
    const double rows = treeState.subtreeRowCount(row->item);
    if (rows <= 0) return false;
    const double cap = expandRowCap(row, rows);
    if (!expanding) stopRowAnimationsInBlock(row->item, rows);
    TreeExpandAnim* a = findExpandAnimation(row->item);
    double start = expanding ? 0.0 : 1.0;
    ExpandRevealMode mode = expandRevealMode;
    if (a) {
        a->rowCap = cap;
        if (bool(a->expanding) == expanding && a->isRunning()) return true;
        if (ListviewTreeNodeState* d = nodeData(this, a->node)) {
            mode = ExpandRevealMode(d->revealMode);
            a->expanding = expanding ? 1 : 0;
            if (a->targetRows() > 0) start = a->progressForRows(std::max<double>(d->animatedRows, 0));
        }
    } else {
        if (int32_t(expandAnimations.size()) >= kMaxExpandAnimations) {
            for (TreeExpandAnim* e : expandAnimations) {
                const ItemIndex& ei = e->item.index();
                if (!ei.isValid() || e->expanding || (ei != row->item && !isItemAncestor(ei, row->item))) {
                    stopExpandAnimation(e, true);
                    break;
                }
            }
            if (int32_t(expandAnimations.size()) >= kMaxExpandAnimations) return false;
        }
        a = new TreeExpandAnim;
        a->rowCap = cap;
        a->item = ItemRef(row->item);
        expandAnimations.push_back(a);
    }
    a->row = row;
    a->view = this;
    a->expanding = expanding ? 1 : 0;
    a->totalRows = rows;
    a->startProgress = start;
    a->node = row->node;
    a->generation = structureGeneration;
    if (ListviewTreeNodeState* d = nodeData(this, a->node)) {
        d->animatedRows = float(std::clamp(a->rowsForProgress(start), 0.0, a->targetRows()));
        d->revealMode = uint8_t(mode);
    }
    if (QVTreeViewContainer* c = row->childContainer) {
        c->animating = 1;
        c->revealLimit = -1;
        setContainerInput(c, expanding);
        c->invalidateLayout(3, true);
    }
    engine.setAnchorRow(row);
    requestAnimatedPass();
    scheduleExpandAnimation(a);
    return true;
}

// A closing block takes its growing and shrinking rows along: every row
// animation whose item (a ghost's host row's) is gone or lies inside the
// block's display rows stops, newest first.
void QVTreeView::stopRowAnimationsInBlock(const ItemIndex& item, double rows) {
    if (rowAnimations.empty()) return;
    const int32_t at = engine.visibleIndex(item);
    for (size_t k = rowAnimations.size(); k-- > 0;) {
        if (k >= rowAnimations.size()) continue;
        TreeRowAnim* o = rowAnimations[k];
        QVVirtualTreeRow* host = o->host.get();
        const ItemIndex of = o->isGhost ? (host ? host->item : ItemIndex{}) : o->firstItem.index();
        const int32_t i = of.isValid() ? engine.visibleIndex(of) : -1;
        if (!of.isValid() || (i > at && i <= at + rows)) stopRowAnimation(o);
    }
}

void QVTreeView::scheduleExpandAnimation(TreeExpandAnim* a, double advance) {
    const double base = expandAnimDuration > 0 ? expandAnimDuration : defaultTreeAnimDuration();
    const double vh = std::max(engine.viewportHeight(), 1);
    const double size = std::clamp(std::max(averageRowHeight, 1.0) * a->totalRows / vh, 0.5, 1.0);
    const double end = a->expanding ? 1.0 : 0.0;
    double duration = std::abs(end - a->startProgress) * base * size;
    // A tall block takes at least the time its pixels need at one
    // viewport height per base duration.
    std::vector<ProfileSegment> profile;
    ListviewTreeNodeState* d = nodeData(this, a->node);
    if (base > 0 && d && a->buildProfile(profile)) {
        const double target = a->targetRows();
        const double from = a->pixelsForRows(profile, std::clamp<double>(d->animatedRows, 0.0, target));
        const double to = a->expanding ? a->pixelsForRows(profile, target) : 0.0;
        duration = std::max(duration, std::min(vh, std::abs(to - from)) * base / vh);
    }
    AnimationManager& m = animationManager();
    for (TreeExpandAnim* o : expandAnimations) {
        if (o == a || !o->item.index().isValid() || !isItemAncestor(a->item.index(), o->item.index()))
            continue;
        const double left = o->lastStepTime <= 0 ? o->duration() : o->startTime() + o->duration() - m.now();
        duration = std::max(duration, std::max(left, 0.0));
    }
    const int32_t easing =
        expandAnimEasing != jx::Easing::Default ? int32_t(expandAnimEasing) : defaultTreeAnimEasing();
    a->lastPixelHeight = -1;
    a->lastProgress = std::clamp(a->startProgress, 0.0, 1.0);
    a->restarting = 1;
    if (advance > 0)
        m.startAnimation(a, easing, duration, AnimationManager::kStartAfterDelay, -advance);
    else
        m.startAnimation(a, easing, duration,
                         a->lastStepTime <= 0 ? AnimationManager::kStartOnFirstUpdate
                                              : AnimationManager::kStartNow);
    a->restarting = 0;
}

void QVTreeView::finishExpandAnimation(TreeExpandAnim* a, bool allowScrollFix, bool finalRelayout) {
    if (ListviewTreeNodeState* d = nodeData(this, a->node)) {
        const ItemIndex item = a->item.index();
        const double full = item.isValid() ? treeState.subtreeRowCount(item) : 0;
        const double shown = std::clamp<double>(d->animatedRows, 0.0, full);
        // The rest of the subtree shows (or the shown part leaves) at once:
        // the runs around it take the jump.
        const double jump = a->expanding ? full - shown : -shown;
        std::vector<TreeExpandAnim*> holders;
        if (item.isValid() && std::abs(jump) > std::max(full * 1.5e-7, 0.001))
            holders = ancestorRunsShowing(a);
        d->animatedRows = ListviewTreeNodeState::kNoAnimation;
        shiftShownRows(holders, jump, true);
    }
    QVVirtualTreeRow* row = a->row.get();
    if (row && row->item != a->item.index()) row = nullptr;
    QVTreeViewContainer* c = row ? row->childContainer : nullptr;
    const bool outside = allowScrollFix && outsideViewport(this, c);
    if (c) settleContainer(c, a->expanding);
    if (!a->expanding) {
        if (allowScrollFix && c) {
            HoldPropagation hold(engine.top());
            c->setVisibility(QVWidget::kGone);
            c->releaseAllRows();
        }
        if (a->item.index().isValid()) treeState.setExpanded(a->item.index(), false);
        noteStructureChange();
    }
    if (outside) restackOutOfSight(this, c);
    engine.spansDirty = 1;
    if (finalRelayout) requestAnimatedPass();
}

// The row of the run's item ends where it was: a collapsed pinned header
// where it was pinned, the kept row at its kept viewport y. A block out of
// sight was restacked keeping the first visible row, and the kept row
// moved with the rows as under a scroll.
void QVTreeView::completeExpandAnimation(TreeExpandAnim* a) {
    const ItemIndex anchor = engine.anchorItem.index();
    const int32_t anchorY = engine.anchorItemY;
    QVVirtualTreeRow* was = a->row.get();
    const bool outOfSight = was && was->item == a->item.index() && outsideViewport(this, was->childContainer);
    removeExpandAnimation(a);
    finishExpandAnimation(a, true);
    const ItemIndex item = a->item.index();
    if (!item.isValid()) return;
    if (!a->expanding && a->keepAnchor) return engine.anchorItemTop(item, a->anchorOffset);
    if (!(item == anchor) || outOfSight) return;
    QVVirtualTreeRow* row = a->row.get();
    const ScrollInfo s = getScrollInfo();
    const bool inPlace = row && row->item == item && engine.rowViewportY(row) == anchorY;
    if (!inPlace || s.y < 0 || s.yMax < 0) engine.anchorItemTop(item, anchorY);
}

void QVTreeView::stopExpandAnimation(TreeExpandAnim* a, bool allowScrollFix, bool finalRelayout) {
    if (!removeExpandAnimation(a)) return;
    finishExpandAnimation(a, allowScrollFix, finalRelayout);
    animationManager().abort(a, true);
}

void QVTreeView::stopAllExpandAnimations(bool allowScrollFix, bool finalRelayout) {
    while (!expandAnimations.empty())
        stopExpandAnimation(expandAnimations.front(), allowScrollFix, finalRelayout);
}

void QVTreeView::cancelExpandAnimation(TreeExpandAnim* a) {
    if (!removeExpandAnimation(a)) return;
    if (ListviewTreeNodeState* d = nodeData(this, a->node))
        d->animatedRows = ListviewTreeNodeState::kNoAnimation;
    QVVirtualTreeRow* row = a->row.get();
    QVTreeViewContainer* c = row && row->item == a->item.index() ? row->childContainer : nullptr;
    const bool outside = outsideViewport(this, c);
    if (c) settleContainer(c, true);
    if (outside) restackOutOfSight(this, c);
    // A cancelled collapse leaves its item collapsed in the state when
    // nothing else records it; the rows measure again either way.
    if (!a->expanding && a->item.index().isValid()) engine.collapsedItems.push_back(a->item);
    engine.relayoutRequested = 1;
    engine.spansDirty = 1;
    animationManager().abort(a, true);
}

// A node the tree state drops (its item went away, or the state was
// cleared): the run that writes into it ends where it is, and the row
// forgets the handle, which a new node may take next.
void QVTreeView::onTreeNodeRemoved(ListviewTreeState::Node n) {
    if (n.isNull()) return;
    for (TreeExpandAnim* a : expandAnimations) {
        if (a->node != n.handle) continue;
        a->node = 0xFFFF;
        removeExpandAnimation(a);
        QVVirtualTreeRow* row = a->row.get();
        if (row && row->childContainer && row->item == a->item.index())
            settleContainer(row->childContainer, true);
        engine.relayoutRequested = 1;
        engine.spansDirty = 1;
        animationManager().abort(a, true);
        break;
    }
    // The record itself is reset when the node is freed, right after this
    // call: only the row's handle is forgotten here.
    const auto& record = n.data().data;
    if (auto* row = jx::typedObjectCast<QVVirtualTreeRow>(record.rowWidget.get());
        row && row->node == n.handle)
        row->node = 0xFFFF;
}

void QVTreeView::growRevealsForInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    ItemSource* src = source();
    if (!src || expandAnimations.empty()) return;
    for (TreeExpandAnim* a : expandAnimations) {
        const ItemIndex top = a->item.index();
        ListviewTreeNodeState* d = nodeData(this, a->node);
        if (!d || d->animatedRows == ListviewTreeNodeState::kNoAnimation) continue;
        if (!(top == parent) && !isItemAncestor(top, parent)) continue;
        bool open = true;
        for (ItemIndex p = parent; open && p.isValid() && !(p == top); p = p.parentIndex())
            open = treeState.isExpanded(p);
        if (!open) continue;
        const double full = treeState.subtreeRowCount(top);
        const double shown = std::max<double>(d->animatedRows, 0);
        const int32_t first = engine.visibleIndex(top) + 1;
        double inserted = 0, added = 0;
        for (size_t i = 0; i < ranges.size(); ++i) inserted += std::max(ranges[i].second, 0);
        int32_t before = 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const auto [position, count] = ranges[i];
            const int32_t p = engine.visibleIndex(src->childAt(position + before, parent));
            before += count;
            if (p < 0 || count <= 0) continue;
            // The window is that of the subtree before the insertion.
            const double offset = p - first - (before - count);
            const bool inside = d->revealMode == 1 ? offset >= full - inserted - shown : offset < shown;
            if (inside) added += count;
        }
        if (added > 0) addShownRows(a, added);
    }
}

bool QVTreeView::inShownWindow(TreeExpandAnim* a, int32_t index) {
    const int32_t i = expandAnimationIndex(a);
    if (i < 0 || index <= i) return false;
    ListviewTreeNodeState* d = nodeData(this, a->node);
    // A run without a state node keeps no shown count: every row after
    // its own counts as shown.
    if (!d) return true;
    if (d->animatedRows == ListviewTreeNodeState::kNoAnimation) return false;
    const double full = treeState.subtreeRowCount(a->item.index());
    // The shown rows count nested runs by what they show; the window is
    // that many rows of the subtree as it stands, taken from its end in
    // drawer mode.
    bool nested = false;
    const double shown = treeState.animatedToRealOffset(treeState.findNode(a->item.index()),
                                                        std::max<double>(d->animatedRows, 0), nested);
    if (d->revealMode == 1) return index >= std::floor(full - shown) + i + 1;
    return index < i + std::ceil(shown);
}

void QVTreeView::addShownRows(TreeExpandAnim* a, double rows) {
    ListviewTreeNodeState* d = nodeData(this, a->node);
    if (!d || d->animatedRows == ListviewTreeNodeState::kNoAnimation) return;
    const double full = treeState.subtreeRowCount(a->item.index());
    const double limit =
        a->rowCap > 0 ? std::min(std::max(a->rowCap + full - a->totalRows, 1.0), full) : full;
    d->animatedRows = float(std::clamp(std::max<double>(d->animatedRows, 0) + rows, 0.0, limit));
}

std::vector<TreeExpandAnim*> QVTreeView::ancestorRunsShowing(TreeExpandAnim* a) {
    std::vector<TreeExpandAnim*> holders;
    const ItemIndex item = a->item.index();
    if (!item.isValid()) return holders;
    const int32_t index = engine.visibleIndex(item);
    for (TreeExpandAnim* o : expandAnimations)
        if (o != a && isItemAncestor(o->item.index(), item) && inShownWindow(o, index)) holders.push_back(o);
    return holders;
}

void QVTreeView::shiftShownRows(const std::vector<TreeExpandAnim*>& runs, double rows, bool replan) {
    for (TreeExpandAnim* o : runs) {
        if (std::find(expandAnimations.begin(), expandAnimations.end(), o) == expandAnimations.end())
            continue;
        addShownRows(o, rows);
        if (!replan || !o->isRunning()) continue;
        if (ListviewTreeNodeState* d = nodeData(this, o->node)) {
            o->startProgress = o->progressForRows(std::max<double>(d->animatedRows, 0));
            scheduleExpandAnimation(o);
        }
    }
}

void QVTreeView::queuePendingExpansion(const ItemIndex& item) {
    for (const ItemRef& r : pendingExpansions)
        if (r.index() == item) return;
    pendingExpansions.emplace_back(item);
}

void QVTreeView::processPendingExpansions() {
    if (engine.insidePass() || pendingExpansions.empty()) return;
    expandQueuedItems();
}

namespace {

TreeExpandAnim* nearestAncestorRun(QVTreeView* view, ItemIndex item) {
    for (int32_t guard = 0; guard < 4096 && item.isValid() && !item.isRoot(); ++guard) {
        item = item.parentIndex();
        if (TreeExpandAnim* a = view->findExpandAnimation(item)) return a;
    }
    return nullptr;
}

} // namespace

// A queued item opens where it stands: at once outside runs and inside a
// drawer (whose shown windows take its rows, so the block keeps still),
// animated inside a top-first run.
void QVTreeView::expandQueuedItems() {
    std::vector<ItemRef> items;
    items.swap(pendingExpansions);
    for (const ItemRef& ref : items) {
        const ItemIndex item = ref.index();
        if (!item.isValid() || item.source != source() || !treeState.findNode(item).isNull()) continue;
        QVVirtualTreeRow* row = engine.realisedRowOf(item);
        if (!row) {
            treeState.setExpanded(item, true);
            noteStructureChange();
            if (animationCount() > 0) requestAnimatedPass();
            continue;
        }
        TreeExpandAnim* nearest = nearestAncestorRun(this, item);
        ListviewTreeNodeState* d = nearest ? nodeData(this, nearest->node) : nullptr;
        if (d && d->revealMode == 0) {
            row->setExpanded(true, true);
            continue;
        }
        std::vector<TreeExpandAnim*> holders;
        if (nearest) {
            const int32_t index = engine.visibleIndex(item);
            for (TreeExpandAnim* a : expandAnimations)
                if (isItemAncestor(a->item.index(), item) && inShownWindow(a, index)) holders.push_back(a);
        }
        WidgetSafePtrT<QVVirtualTreeRow> alive(row);
        row->setExpanded(true, false);
        if (!alive || holders.empty()) continue;
        const double rows = treeState.subtreeRowCount(item);
        for (TreeExpandAnim* a : holders)
            if (std::find(expandAnimations.begin(), expandAnimations.end(), a) != expandAnimations.end())
                addShownRows(a, rows);
    }
}

void QVTreeView::notePendingExpand(QVVirtualTreeRow* row) {
    ItemSource* src = row->item.source;
    if (!src || expandAnimPendingWindow <= 0 || !(src->getItemFlags(row->item) & 0x100u)) return;
    pendingExpandItem = row->item;
    pendingExpandDeadline = currentTime() + expandAnimPendingWindow;
}

void QVTreeView::onChildrenArrived(const ItemIndex& parent) {
    if (!pendingExpandItem.index().isValid()) return;
    const bool inTime = currentTime() <= pendingExpandDeadline;
    if (pendingExpandItem.index() != parent) {
        if (!inTime) pendingExpandItem.release();
        return;
    }
    pendingExpandItem.release();
    QVVirtualTreeRow* row = engine.realisedRowOf(parent);
    if (inTime && row && row->expanded && row->childContainer && isExpandAnimationEnabled())
        startExpandAnimation(row, true);
}

} // namespace qv
