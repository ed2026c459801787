// The geometry of row containers whose subtree is opening or closing:
// which visible indices the fills may realise, how far the first shown
// row is cut, and where such a container puts its rows and how tall it is.
#include <algorithm>
#include <cmath>

#include "ui/lists/trees/tree_row_engine.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

QVVirtualTreeRow* asRow(QVWidget* w) {
    return w ? jx::typedObjectCast<QVVirtualTreeRow>(w) : nullptr;
}

// The state node of the row that owns a children container.
ListviewTreeNodeState* ownerNode(QVTreeView* view, QVTreeViewContainer* c) {
    if (!c || c->topLevel) return nullptr;
    auto* owner = asRow(c->parent);
    if (!owner || owner->node == 0xFFFF) return nullptr;
    return &view->treeState.cursor(owner->node).data().data;
}

bool hasAnimatedRows(const ListviewTreeNodeState* d) {
    return d && d->animatedRows != ListviewTreeNodeState::kNoAnimation;
}

int32_t roundAway(double v) {
    return int32_t(std::clamp<double>(std::round(v), -2147483647.0, 2147483647.0));
}

bool childrenShown(QVVirtualTreeRow* r) {
    QVTreeViewContainer* cc = r->childContainer;
    return cc && (r->expanded || cc->animating) && cc->getVisibility() != QVWidget::kGone;
}

} // namespace

RevealState TreeRowEngine::containerRevealState(QVTreeViewContainer* c) {
    RevealState s;
    auto* owner = c && !c->topLevel ? asRow(c->parent) : nullptr;
    if (!owner) return s;
    ListviewTreeState& state = view->treeState;
    if (TreeExpandAnim* a = view->findExpandAnimation(owner->item)) {
        if (a->node == 0xFFFF) return s;
        const ListviewTreeState::Node n = state.cursor(a->node);
        const ListviewTreeNodeState& d = n.data().data;
        const double full = d.itemChildCount + d.expandedRows;
        s.target = full;
        if (a->rowCap > 0)
            s.target = std::min(std::max(full, 1.0), std::max(a->rowCap + full - a->totalRows, 1.0));
        s.capped = full > s.target;
        s.drawer = d.revealMode == 1;
        s.overshoot = a->overshoot;
        double m = hasAnimatedRows(&d) ? double(d.animatedRows) : 0.0;
        if (!s.overshoot) m = std::clamp(m, 0.0, std::max(a->targetRows(), 0.0));
        bool animated = false;
        if (s.capped && s.drawer) {
            const double hiddenByCap = full - s.target;
            s.shown = state.animatedToRealOffset(n, std::min(state.animatedSubtreeRows(n), hiddenByCap + m),
                                                 animated) -
                      hiddenByCap;
        } else {
            s.shown = state.animatedToRealOffset(n, m, animated);
        }
        return s;
    }
    if (owner->node == 0xFFFF) return s;
    const ListviewTreeState::Node n = state.cursor(owner->node);
    const ListviewTreeNodeState& d = n.data().data;
    s.target = d.itemChildCount + d.expandedRows;
    s.drawer = d.revealMode == 1;
    bool animated = false;
    // A container whose run has let go of its count shows everything.
    s.shown = hasAnimatedRows(&d) ? state.animatedToRealOffset(n, d.animatedRows, animated) : s.target;
    return s;
}

AnimatedWindow TreeRowEngine::animatedWindow(QVTreeViewContainer* c) {
    AnimatedWindow w;
    if (view->expandAnimations.empty()) return w;
    // Every opening or closing container on the way up limits the rows.
    for (QVTreeViewContainer* k = c; k && !k->topLevel;) {
        auto* owner = asRow(k->parent);
        if (!owner) break;
        TreeExpandAnim* a = k->animating ? view->findExpandAnimation(owner->item) : nullptr;
        const ListviewTreeNodeState* d = a ? ownerNode(view, k) : nullptr;
        if (d && a->item.index().isValid()) {
            const RevealState s = containerRevealState(k);
            if (s.shown < d->itemChildCount + d->expandedRows) {
                const int32_t i = view->expandAnimationIndex(a);
                if (s.drawer) {
                    w.firstAllowed =
                        std::max(w.firstAllowed, int32_t(std::floor(s.target - s.shown)) + i + 1);
                    if (s.capped) w.lastAllowed = std::min(w.lastAllowed, i + int32_t(s.target));
                } else {
                    w.lastAllowed = std::min(w.lastAllowed, i + int32_t(std::ceil(s.shown)));
                }
            }
        }
        k = owner->ownerContainer();
    }
    return w;
}

// The row whose own part shows first: the first row, or the first row of
// the children it shows, down to a row without shown children.
QVVirtualTreeRow* TreeRowEngine::probeRow(QVTreeViewContainer* c) {
    QVVirtualTreeRow* r = asRow(c->firstChild());
    while (r && childrenShown(r) && asRow(r->childContainer->firstChild()))
        r = asRow(r->childContainer->firstChild());
    return r;
}

// The cut of a drawer's first shown row: the part of it still hidden,
// when it is the row the hidden rows end in.
int32_t TreeRowEngine::partialCut(int32_t height, double hidden, int32_t offsetInSubtree) {
    if (hidden < 0) return roundAway(height * hidden);
    const double whole = std::floor(hidden), f = hidden - whole;
    if (f > 0 && offsetInSubtree == int32_t(whole)) return roundAway(height * f);
    return 0;
}

int32_t TreeRowEngine::partialRowOffset(QVTreeViewContainer* c, const RevealState& s) {
    if (!s.drawer) return 0;
    QVVirtualTreeRow* probe = probeRow(c);
    if (!probe) return 0;
    const int32_t subtreeFirst = c->topLevel ? 0 : visibleIndex(c->parentItem()) + 1;
    return partialCut(std::max(probe->ownHeight(), 1), s.target - s.shown,
                      visibleIndex(probe->item) - subtreeFirst);
}

int32_t TreeRowEngine::placeAnimatedContainer(QVTreeViewContainer* c, int32_t bandBottom,
                                              const FillRecord& rec) {
    const RevealState s = containerRevealState(c);
    auto* first = asRow(c->firstChild());
    if (!first) {
        const int32_t limit = s.shown < 0 ? roundAway(std::max(view->averageRowHeight, 1.0) * s.shown) : 0;
        if (c->revealLimit != limit) {
            c->revealLimit = limit;
            c->invalidateLayout(3, true);
        }
        return c->origin;
    }
    int32_t cut = 0, top = first->rect.y;
    if (s.drawer && rec.found()) {
        const int32_t subtreeFirst = c->topLevel ? 0 : visibleIndex(c->parentItem()) + 1;
        top = rec.firstBottom - rec.firstHeight;
        cut = partialCut(rec.firstHeight, s.target - s.shown, rec.firstIndex - subtreeFirst);
    } else if (s.drawer) {
        cut = partialRowOffset(c, s);
        // The first row whose own part shows, below the parked ones.
        top = 0;
        QVVirtualTreeRow* r = first;
        while (r->parked && childrenShown(r) && r->childContainer->firstChild()) {
            top += r->rect.y + r->childContainer->origin;
            r = asRow(r->childContainer->firstChild());
        }
        top += r->rect.y;
    }
    QVVirtualTreeRow* probe = probeRow(c);
    const int32_t h1 = std::max(probe ? probe->ownHeight() : 1, 1);
    QVWidget* last = c->lastChild();
    const int32_t lastBottom = last->rect.y + last->rect.height;
    int32_t limit = roundAway(h1 * s.shown);
    if (s.shown >= 0) {
        const int32_t t = std::max(bandBottom + view->minCacheExtentPx - top, 0);
        if (s.drawer) {
            limit = std::min(lastBottom - top - cut, t + std::max(-cut, 0));
        } else {
            const int32_t rowsHeight = lastBottom - first->rect.y;
            limit = std::min(rowsHeight, t);
            std::vector<ProfileSegment> profile;
            if (s.shown < s.target && revealProfile(c, profile)) {
                const ListviewTreeNodeState* d = ownerNode(view, c);
                const double rows = hasAnimatedRows(d) ? std::max<double>(d->animatedRows, 0) : s.shown;
                limit = std::min(roundAway(profilePixels(profile, rows)), limit);
            }
            if ((s.capped || s.overshoot) && s.shown > s.target)
                limit += roundAway((s.shown - s.target) * h1);
        }
    }
    if (c->revealLimit != limit) {
        c->revealLimit = limit;
        // The container and the rows above it measure again.
        c->invalidateLayout(3, true);
    }
    c->origin = -cut - top;
    return c->origin;
}

// ---- the reveal profile ----

void TreeRowEngine::appendProfile(QVTreeViewContainer* c, bool drawer, std::vector<ProfileSegment>& out) {
    for (QVWidget* w = c->firstChild(); w; w = w->nextSibling()) {
        QVVirtualTreeRow* r = asRow(w);
        if (!r) continue;
        const bool shownKids = childrenShown(r);
        QVTreeViewContainer* cc = r->childContainer;
        double own = r->rect.height;
        if (r->heightOverride < 0)
            own = std::max(r->rect.height - (shownKids ? cc->rect.height : 0), r->ownHeight());
        if (!shownKids || !cc->firstChild()) {
            out.push_back({1, own});
            continue;
        }
        if (cc->animating) {
            out.push_back({1, own});
            const ListviewTreeNodeState* d =
                r->node != 0xFFFF ? &view->treeState.cursor(r->node).data().data : nullptr;
            const double full = d ? d->itemChildCount + d->expandedRows : 0;
            const double t =
                std::max(hasAnimatedRows(d) ? std::min<double>(d->animatedRows, full) : full, 0.0);
            std::vector<ProfileSegment> inner;
            if (t > 0 && revealProfile(cc, inner)) out.push_back({t, profilePixels(inner, t)});
            continue;
        }
        const bool oneRun = !cc->sparse && (drawer ? cc->lastIndex == view->source()->childCount(r->item) - 1
                                                   : cc->firstIndex == 0);
        if (!oneRun) {
            const double rows = 1 + view->treeState.subtreeRowCount(r->item);
            out.push_back({rows, double(std::max(preferredRowHeight(r), r->rect.height))});
            continue;
        }
        out.push_back({1, own});
        appendProfile(cc, drawer, out);
    }
}

bool TreeRowEngine::revealProfile(QVTreeViewContainer* c, std::vector<ProfileSegment>& out) {
    out.clear();
    if (!c || !c->firstChild() || !view->source()) return false;
    const ListviewTreeNodeState* d = ownerNode(view, c);
    const bool drawer = d && d->revealMode == 1;
    appendProfile(c, drawer, out);
    if (drawer) std::reverse(out.begin(), out.end());
    return !out.empty();
}

double TreeRowEngine::profilePixels(const std::vector<ProfileSegment>& profile, double rows) const {
    double px = 0;
    for (const ProfileSegment& s : profile) {
        if (rows <= 0) return px;
        if (rows >= s.rows) {
            px += s.pixels;
            rows -= s.rows;
        } else {
            px += s.rows > 0 ? rows / s.rows * s.pixels : 0;
            return px;
        }
    }
    return px + std::max(rows, 0.0) * std::max(view->averageRowHeight, 1.0);
}

int32_t TreeRowEngine::drawerOverlap(QVTreeViewContainer* c) {
    if (!c || !c->animating) return 0;
    const ListviewTreeNodeState* d = ownerNode(view, c);
    if (hasAnimatedRows(d) && d->revealMode == 0) return 0;
    auto* first = asRow(c->firstChild());
    if (!first) return int32_t(std::lround(std::max(view->averageRowHeight, 1.0)));
    return first->ownPreferredHeight();
}

bool TreeRowEngine::isDrawerAnimating(QVTreeViewContainer* c) {
    if (!c || !c->animating) return false;
    const ListviewTreeNodeState* d = ownerNode(view, c);
    return hasAnimatedRows(d) && d->revealMode == 1;
}

} // namespace qv
