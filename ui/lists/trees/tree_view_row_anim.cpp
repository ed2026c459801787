// Rows growing in and removed rows shrinking out: the view's list of row
// animations, planning, stepping and stopping them, the insert effect the
// rows measure themselves with and the ghost rows hosts carry.
#include <algorithm>
#include <cmath>

#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

constexpr uint32_t kInputOff = QVWidget::kIgnoreDirectInput | QVWidget::kIgnoreInput;

bool listed(const std::vector<TreeRowAnim*>& list, const TreeRowAnim* a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

// The look of a row at a fraction of its height: "collapse" changes
// nothing, the fades change the opacity, "zoom-fade" also scales it.
void applyLook(QVWidget* w, RowAnimEffect effect, double value) {
    if (effect == RowAnimEffect::Collapse) return;
    w->opacity = float(value);
    RenderTransform t;
    if (effect == RowAnimEffect::ZoomFade) t.scale = float(0.6 + 0.4 * value);
    w->setRenderTransform(t);
}

void clearLook(QVWidget* w) {
    w->opacity = 1.0f;
    w->setRenderTransform(RenderTransform{});
}

} // namespace

// ---- TreeRowAnim ----

double TreeRowAnim::ghostFraction(size_t k) const {
    double before = 0;
    for (size_t i = 0; i < k && i < ghosts.size(); ++i) before += ghosts[i].rows;
    const double r = k < ghosts.size() ? ghosts[k].rows : 0;
    return r <= 0 ? 0.0 : std::clamp((extent - before) / r, 0.0, 1.0);
}

static double extentAt(const TreeRowAnim& a, double eased) {
    const double cap = a.cappedRows();
    if (a.isGhost) return std::clamp(cap - cap * eased, 0.0, cap);
    if (a.resumeProgress > 0) {
        const double t = a.resumeProgress >= 1
                             ? 1.0
                             : std::clamp((eased - a.resumeProgress) / (1 - a.resumeProgress), 0.0, 1.0);
        return a.resumeExtent + (cap - a.resumeExtent) * t;
    }
    return std::clamp(cap * eased, 0.0, cap);
}

bool TreeRowAnim::retarget() {
    if (!view) return false;
    if (isGhost) return firstItem.index().isValid();
    const ItemIndex f = firstItem.index(), l = lastItem.index();
    if (!f.isValid() || !l.isValid() || !(f.parentIndex() == l.parentIndex())) return false;
    const int32_t first = view->engine.visibleIndex(f);
    const int32_t n = view->engine.subtreeEndIndex(l) - first + 1;
    if (first < 0 || n <= 0 || n != l.row - f.row + 1) return false;
    rowCount = n;
    extent = extentAt(*this, progress);
    firstRowIndex = first;
    indexGeneration = uint32_t(view->structureGeneration);
    return true;
}

void TreeRowAnim::onAnimationUpdate(double eased) {
    if (!view) return;
    if (generation != uint32_t(view->structureGeneration)) {
        // A failed check leaves the generation stale: the next pass stops
        // the run.
        if (!retarget()) return view->requestAnimatedPass();
        generation = uint32_t(view->structureGeneration);
    }
    progress = eased;
    extent = extentAt(*this, eased);
    view->requestAnimatedPass();
}

void TreeRowAnim::onAnimationStop(bool aborted) {
    if (!view) return;
    if (aborted && (starting || !listed(view->rowAnimations, this))) return;
    view->removeRowAnimation(this);
    if (isGhost) view->releaseGhosts(this);
    view->relayoutRowAnimation(this);
}

// ---- the view's side ----

bool QVTreeView::isRowAnimationEnabled(bool inserting) {
    if (!(inserting ? insertAnim : removeAnim)) return false;
    if (rowAnimDuration <= 0 && expandAnimDuration <= 0 && defaultTreeAnimDuration() <= 0) return false;
    AnimationManager* m = animationManagerIfAny();
    return m && m->instantDepth() == 0;
}

bool QVTreeView::removeRowAnimation(TreeRowAnim* a) {
    auto it = std::find(rowAnimations.begin(), rowAnimations.end(), a);
    if (it == rowAnimations.end()) return false;
    rowAnimations.erase(it);
    engine.spansDirty = 1;
    engine.animationsChanged = 1;
    return true;
}

static void runRowAnimation(QVTreeView& v, TreeRowAnim* a) {
    const double base = v.getRowAnimDuration() > 0      ? v.getRowAnimDuration()
                        : v.getExpandAnimDuration() > 0 ? v.getExpandAnimDuration()
                                                        : defaultTreeAnimDuration();
    const jx::Easing e = v.getRowAnimEasing() != jx::Easing::Default      ? v.getRowAnimEasing()
                         : v.getExpandAnimEasing() != jx::Easing::Default ? v.getExpandAnimEasing()
                                                                          : jx::Easing::Default;
    const int32_t easing = e != jx::Easing::Default ? int32_t(e) : defaultTreeAnimEasing();
    const double vh = std::max(v.engine.viewportHeight(), 1);
    const double size = std::clamp(std::max(v.averageRowHeight, 1.0) * a->rowCount / vh, 0.5, 1.0);
    a->starting = 1;
    animationManager().startAnimation(a, easing, base * size, AnimationManager::kStartOnFirstUpdate);
    a->starting = 0;
    v.requestAnimatedPass();
}

bool QVTreeView::startInsertAnimation(const ItemIndex& first, const ItemIndex& last, int32_t rowCount) {
    if (animationCount() >= kMaxAnimations || rowCount <= 0 || !first.isValid() || !last.isValid())
        return false;
    auto* a = new TreeRowAnim;
    a->view = this;
    a->firstItem = ItemRef(first);
    a->lastItem = ItemRef(last);
    a->rowCount = rowCount;
    a->rowCap = expandRowCap(nullptr, rowCount);
    a->effect = uint8_t(rowAnimEffect);
    a->generation = uint32_t(structureGeneration);
    rowAnimations.push_back(a);
    engine.spansDirty = 1;
    runRowAnimation(*this, a);
    return true;
}

TreeRowAnim* QVTreeView::createRemoveAnimation(QVVirtualTreeRow* host, bool below) {
    if (!host || animationCount() >= kMaxAnimations) return nullptr;
    auto* a = new TreeRowAnim;
    a->view = this;
    a->isGhost = 1;
    a->side = below ? 1 : 0;
    a->effect = uint8_t(rowAnimEffect);
    a->generation = uint32_t(structureGeneration);
    a->host = host;
    a->firstItem = ItemRef(host->item);
    host->ghostHost = 1;
    rowAnimations.push_back(a);
    return a;
}

// The ghosts that a row carries on one side move to the new animation
// while they still show; the others go away.
static void mergeGhostAnimations(QVTreeView& v, TreeRowAnim* into, QVVirtualTreeRow* row, uint8_t side) {
    const std::vector<TreeRowAnim*> list = v.rowAnimations;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TreeRowAnim* o = *it;
        if (o == into || !o->isGhost || o->host.get() != row || o->side != side) continue;
        for (size_t k = 0; k < o->ghosts.size(); ++k) {
            TreeRowAnim::Ghost& g = o->ghosts[k];
            const double f = o->ghostFraction(k);
            if (g.row->parent) g.row->parent->removeChild(g.row, 0);
            if (f > 0 && g.height > 0 && int32_t(into->ghosts.size()) < TreeRowAnim::kMaxGhosts &&
                into->host.get()) {
                into->host->insertChild(g.row, 0, nullptr, 0);
                into->ghosts.push_back({g.row, g.height, f * g.rows});
                into->rowCount += f * g.rows;
            } else {
                clearLook(g.row);
                v.retireWidget(g.row);
            }
        }
        into->extent = into->rowCount;
        o->ghosts.clear();
        o->rowCount = o->extent = 0;
        o->host = nullptr;
        v.stopRowAnimation(o);
    }
}

bool QVTreeView::addGhostRow(TreeRowAnim* a, QVVirtualTreeRow* row) {
    QVVirtualTreeRow* host = a ? a->host.get() : nullptr;
    if (!host || !row || row == host) return false;
    const int32_t own = std::min(row->rect.height, row->ownHeight()) - ghostRowsHeight(row);
    const int32_t full = row->ownPreferredHeight() - ghostRowsHeight(row);
    const double fraction = full <= 0 ? 1.0 : std::clamp(double(own) / full, 0.0, 1.0);
    if (row->ghostHost) mergeGhostAnimations(*this, a, row, 0);
    bool taken = false;
    if (int32_t(a->ghosts.size()) < TreeRowAnim::kMaxGhosts && own > 0 && fraction > 0) {
        if (row->parent) row->parent->removeChild(row, 0);
        releaseChildContainer(row);
        forgetRow(row);
        detachRowNode(row);
        row->item = ItemIndex{};
        row->setExpandedMark(false);
        row->innerRow.setState(row->innerRow.widgetState &
                               ~uint32_t(QVWidget::kStateHovered | kStateSelected));
        row->flags |= kInputOff;
        row->heightOverride = own;
        row->insertEffect = 0;
        host->insertChild(row, 0, nullptr, 0);
        a->ghosts.push_back({row, own, fraction});
        a->rowCount += fraction;
        a->extent = a->rowCount;
        taken = true;
    }
    if (row->ghostHost) mergeGhostAnimations(*this, a, row, 1);
    row->ghostHost = 0;
    return taken;
}

static void recomputeGhostMark(QVTreeView& v, QVVirtualTreeRow* host) {
    if (!host) return;
    host->ghostHost = std::any_of(v.rowAnimations.begin(), v.rowAnimations.end(), [&](TreeRowAnim* o) {
        return o->isGhost && o->host.get() == host && !o->ghosts.empty();
    });
    host->invalidateLayout(2, true);
}

void QVTreeView::startRemoveAnimation(TreeRowAnim* a) {
    if (!a) return;
    QVVirtualTreeRow* host = a->host.get();
    if (a->ghosts.empty() || !host) {
        removeRowAnimation(a);
        recomputeGhostMark(*this, host);
        delete a;
        return;
    }
    int32_t total = 0;
    for (const TreeRowAnim::Ghost& g : a->ghosts) total += g.height;
    jx::Rect r = host->getRect();
    if (a->side == 0) r.y -= total;
    r.height += total;
    host->setRect(r);
    host->invalidateLayout(2, true);
    engine.spansDirty = 1;
    runRowAnimation(*this, a);
}

void QVTreeView::releaseGhosts(TreeRowAnim* a) {
    for (const TreeRowAnim::Ghost& g : a->ghosts) {
        clearLook(g.row);
        if (g.row->parent) g.row->parent->removeChild(g.row, 0);
        retireWidget(g.row);
    }
    a->ghosts.clear();
    recomputeGhostMark(*this, a->host.get());
}

void QVTreeView::relayoutRowAnimation(TreeRowAnim* a) {
    if (QVVirtualTreeRow* host = a->host.get()) host->invalidateLayout(2, true);
    for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(false))
        if (r->insertEffect) r->invalidateLayout(2, true);
    engine.relayoutRequested = 1;
    rowContainer.invalidateLayout(3, true);
    invalidateLayout(1, true);
}

void QVTreeView::stopRowAnimation(TreeRowAnim* a) {
    if (!removeRowAnimation(a)) return;
    a->progress = 1;
    if (a->isGhost) {
        a->extent = 0;
        releaseGhosts(a);
    } else {
        a->extent = a->rowCount;
    }
    relayoutRowAnimation(a);
    animationManager().abort(a, true);
}

void QVTreeView::stopAllRowAnimations() {
    while (!rowAnimations.empty()) stopRowAnimation(rowAnimations.back());
}

void QVTreeView::stopInsertAnimationsUnder(const ItemIndex& item) {
    const std::vector<TreeRowAnim*> list = rowAnimations;
    for (TreeRowAnim* a : list)
        if (!a->isGhost && listed(rowAnimations, a) && isItemAncestor(item, a->firstItem.index()))
            stopRowAnimation(a);
}

void QVTreeView::stopGhostAnimationsOf(QVVirtualTreeRow* row) {
    if (!row || !row->ghostHost) return;
    const std::vector<TreeRowAnim*> list = rowAnimations;
    for (TreeRowAnim* a : list)
        if (a->isGhost && a->host.get() == row && listed(rowAnimations, a)) stopRowAnimation(a);
    row->ghostHost = 0;
}

int32_t QVTreeView::ghostRowsHeight(const QVVirtualTreeRow* row, int32_t side) const {
    if (!row || !row->ghostHost) return 0;
    int32_t h = 0;
    for (const TreeRowAnim* a : rowAnimations) {
        if (!a->isGhost || a->host.get() != row || (side >= 0 && a->side != side)) continue;
        for (const TreeRowAnim::Ghost& g : a->ghosts) h += std::max(g.row->heightOverride, 0);
    }
    return h;
}

int32_t QVTreeView::rowAnimationIndex(TreeRowAnim* a) {
    if (a->indexGeneration != uint32_t(structureGeneration) || a->firstRowIndex < 0) {
        a->firstRowIndex = engine.visibleIndex(a->firstItem.index());
        a->indexGeneration = uint32_t(structureGeneration);
    }
    return a->firstRowIndex;
}

// The smallest shown fraction of the row among the growing blocks that
// cover it, with the animation it comes from.
static double insertFraction(QVTreeView& v, QVVirtualTreeRow* row, TreeRowAnim** from) {
    double best = 1;
    *from = nullptr;
    if (v.rowAnimations.empty() || !row->item.isValid()) return best;
    const int32_t i = v.engine.visibleIndex(row->item);
    for (TreeRowAnim* a : v.rowAnimations) {
        if (a->isGhost) continue;
        const int32_t first = v.rowAnimationIndex(a);
        if (first < 0 || i - first < 0 || i - first >= a->rowCount) continue;
        const double f = std::clamp(a->extent - (i - first), 0.0, 1.0);
        if (f < best) {
            best = f;
            *from = a;
        }
    }
    return best;
}

RowAnimEffect QVTreeView::insertEffectOfRow(QVVirtualTreeRow* row) {
    if (!row) return RowAnimEffect::Collapse;
    for (const TreeRowAnim* a : rowAnimations)
        if (a->isGhost)
            for (const TreeRowAnim::Ghost& g : a->ghosts)
                if (g.row == row) return RowAnimEffect(a->effect);
    TreeRowAnim* from = nullptr;
    insertFraction(*this, row, &from);
    return from ? RowAnimEffect(from->effect) : RowAnimEffect::Collapse;
}

int32_t QVTreeView::applyInsertEffect(QVVirtualTreeRow* row, int32_t fullHeight) {
    // Until the pass applies the source's changes a row may name an item
    // that is gone: it keeps its height.
    if (!row || !row->item.isValid() || engine.changesPending) return row ? row->heightOverride : -1;
    TreeRowAnim* from = nullptr;
    const double f = insertFraction(*this, row, &from);
    if (from && f < 1) {
        row->heightOverride = int32_t(std::lround(fullHeight * f));
        row->insertEffect = 1;
        applyLook(row, RowAnimEffect(from->effect), f);
        return row->heightOverride;
    }
    if (row->insertEffect) {
        row->insertEffect = 0;
        row->heightOverride = -1;
        clearLook(row);
    }
    return -1;
}

bool QVTreeView::layoutRowAnimation(TreeRowAnim* a) {
    if (!a->isGhost) {
        // The block's rows measure themselves with the insert effect.
        for (QVVirtualTreeRow* r = rowContainer.rowAt(0); r; r = r->nextRowInOrder(false)) {
            TreeRowAnim* from = nullptr;
            insertFraction(*this, r, &from);
            if (from == a || r->insertEffect) r->invalidateLayout(2, true);
        }
        const ItemIndex f = a->firstItem.index(), l = a->lastItem.index();
        if (!f.isValid()) return false;
        return engine.restackBlock(engine.realisedRowOf(f), l.isValid() ? l.row : f.row);
    }
    QVVirtualTreeRow* host = a->host.get();
    if (!host) return a->ghosts.empty() && a->firstItem.index().isValid();
    for (size_t k = 0; k < a->ghosts.size(); ++k) {
        const TreeRowAnim::Ghost& g = a->ghosts[k];
        const double f = a->ghostFraction(k);
        g.row->heightOverride = int32_t(std::lround(g.height * f));
        applyLook(g.row, RowAnimEffect(a->effect), std::min(g.rows, 1.0) * f);
        g.row->invalidateLayout(2, true);
    }
    host->invalidateLayout(2, true);
    return engine.restackBlock(host, host->item.row);
}

// ---- blocks changing under running insert animations ----

void QVTreeView::growInsertAnimationsForInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    for (TreeRowAnim* a : rowAnimations) {
        const ItemIndex f = a->firstItem.index(), l = a->lastItem.index();
        if (a->isGhost || !f.isValid() || !l.isValid() || !(f.parentIndex() == parent)) continue;
        bool grew = false;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const auto [position, count] = ranges[i];
            if (position <= f.row || position > l.row || count <= 0) continue;
            a->rowCount += count;
            if (position - f.row < a->extent) a->extent += count;
            grew = true;
        }
        if (!grew) continue;
        a->resumeExtent = a->extent;
        a->resumeProgress = std::clamp(a->progress, 0.0, 1.0);
        a->indexGeneration = 0;
    }
}

void QVTreeView::shrinkInsertAnimationsForRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    for (TreeRowAnim* a : rowAnimations) {
        const ItemIndex f = a->firstItem.index(), l = a->lastItem.index();
        if (a->isGhost || !f.isValid() || !l.isValid() || !(f.parentIndex() == parent)) continue;
        int32_t survivors = 0, removedBefore = 0;
        int32_t firstRow = -1, lastRow = -1;
        double shown = 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const int32_t from = std::max(ranges[i].first, 0), to = std::min(ranges[i].second, f.row - 1);
            if (from <= to) removedBefore += to - from + 1;
        }
        for (int32_t r = f.row; r <= l.row; ++r) {
            bool gone = false;
            for (size_t i = 0; i < ranges.size() && !gone; ++i)
                gone = r >= ranges[i].first && r <= ranges[i].second;
            if (gone) {
                ++removedBefore;
                continue;
            }
            ++survivors;
            shown += std::clamp(a->extent - (r - f.row), 0.0, 1.0);
            if (firstRow < 0) firstRow = r - removedBefore;
            lastRow = r - removedBefore;
        }
        if (survivors == l.row - f.row + 1) continue;
        a->survivorFirstRow = firstRow;
        a->survivorLastRow = lastRow;
        if (survivors == 0) {
            a->rowCount = a->extent = 0;
            continue;
        }
        a->rowCount = survivors;
        a->extent = a->resumeExtent = std::min(a->rowCap > 0 ? a->rowCap : double(survivors), shown);
        a->resumeProgress = std::clamp(a->progress, 0.0, 1.0);
        a->indexGeneration = 0;
    }
}

void QVTreeView::resolveInsertAnimationsAfterRemove(const ItemIndex& parent) {
    ItemSource* src = source();
    for (TreeRowAnim* a : rowAnimations) {
        if (a->isGhost || a->survivorFirstRow < 0) continue;
        // A removed first or last item leaves its reference invalid: the
        // block goes on from the items that now stand at its ends.
        a->firstItem = src ? src->childAt(a->survivorFirstRow, parent) : ItemIndex{};
        a->lastItem = src ? src->childAt(a->survivorLastRow, parent) : ItemIndex{};
        a->survivorFirstRow = a->survivorLastRow = -1;
    }
}

} // namespace qv
