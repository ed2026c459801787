// The row engine's estimates in row units: an item's position from its
// visible index, corrected for the rows running animations hide (collapse
// spans) and the ghost rows they add (insert spans), the total, the span
// between two rows and the last item in display order.
#include <algorithm>
#include <cmath>

#include "ui/lists/trees/tree_row_engine.h"
#include "ui/lists/trees/tree_view.h"

namespace qv {

namespace {

int64_t roundAway(double v) {
    return int64_t(std::llround(v));
}

ListviewTreeNodeState* nodeOf(QVTreeView* v, const TreeExpandAnim* a) {
    if (a->node == 0xFFFF) return nullptr;
    return &v->treeState.cursor(a->node).data().data;
}

// What a running expand animation shows of its subtree: shown rows,
// target (the capped count) and full count.
struct Reveal {
    double shown = 0, target = 0, full = 0;
    bool drawer = false;
    bool valid = false;
};

Reveal revealOf(QVTreeView* v, TreeExpandAnim* a) {
    Reveal r;
    const ItemIndex item = a->item.index();
    ListviewTreeNodeState* d = nodeOf(v, a);
    // A run whose item is gone, that has no state node or whose node holds kNoAnimation comes back
    // with valid false, and the callers skip it.
    if (!item.isValid() || !d || d->animatedRows == ListviewTreeNodeState::kNoAnimation) return r;
    r.full = v->treeState.subtreeRowCount(item);
    r.target = a->targetRows();
    r.shown = d->animatedRows;
    r.drawer = d->revealMode == 1;
    r.valid = true;
    return r;
}

} // namespace

bool TreeRowEngine::animationsRunning() const {
    return !view->expandAnimations.empty() || !view->rowAnimations.empty();
}

// Spans are ranges of visible indices, fractions included. They leave here sorted and without
// overlaps, since collapsedBefore stops at the first span past x and estimatedRowCount subtracts
// the lengths as they are.
void TreeRowEngine::collectCollapseSpans() {
    collapseSpans.clear();
    auto add = [&](double start, double length) {
        if (length <= 0 || collapseSpans.size() >= kMaxCollapseSpans) return;
        collapseSpans.push_back({start, length});
    };
    const double h = double(roundAway(view->averageRowHeight));
    for (TreeExpandAnim* a : view->expandAnimations) {
        const Reveal r = revealOf(view, a);
        if (!r.valid) continue;
        const double i = view->expandAnimationIndex(a);
        double d = std::clamp(r.shown, 0.0, r.target);
        // The shown part snaps to whole pixels of the rounded average height: with h 20, 2.53 rows
        // become 51 px and so 2.55 rows.
        if (h > 0) d = std::clamp(double(roundAway(h * d)) / h, 0.0, r.target);
        if (!r.drawer) {
            // The first d rows stay and the rest is hidden: with i 4, full 10 and d 3 the span
            // starts at 8 and is 7 long.
            add(i + 1 + d, r.full - d);
        } else {
            // A drawer shows the last d rows of its target instead. With i 4, target 6, full 10
            // and d 2, rows 5 to 8 are hidden here and rows 11 to 14 beyond the cap.
            add(i + 1, r.target - d);
            if (r.full > r.target) add(i + 1 + r.target, r.full - r.target);
        }
    }
    for (TreeRowAnim* a : view->rowAnimations) {
        if (a->isGhost || !a->firstItem.index().isValid()) continue;
        const double p = view->rowAnimationIndex(a);
        if (p >= 0 && a->rowCount > a->extent) add(p + a->extent, a->rowCount - a->extent);
    }
    std::sort(collapseSpans.begin(), collapseSpans.end(),
              [](const CollapseSpan& x, const CollapseSpan& y) { return x.start < y.start; });
    std::vector<CollapseSpan> merged;
    for (const CollapseSpan& c : collapseSpans) {
        // Nested blocks overlap and must not count twice: {5, 4} and {7, 6} become {5, 8}. Spans
        // that merely touch stay apart, which leaves the sum the same.
        if (!merged.empty() && c.start < merged.back().start + merged.back().length) {
            CollapseSpan& m = merged.back();
            m.length = std::max(m.start + m.length, c.start + c.length) - m.start;
        } else {
            merged.push_back(c);
        }
    }
    collapseSpans.swap(merged);
}

void TreeRowEngine::collectInsertSpans() {
    insertSpans.clear();
    for (TreeRowAnim* a : view->rowAnimations) {
        const ItemIndex host = a->firstItem.index();
        if (!a->isGhost || a->extent <= 0 || !host.isValid() || insertSpans.size() >= kMaxInsertSpans)
            continue;
        // Ghosts on side 1 stand behind the host's whole subtree, others before the host. The
        // third value ties trailing ghosts to the subtree's last row, so estimatedSpan counts them
        // when its range ends there.
        const double p = a->side == 1 ? subtreeEndIndex(host) + 1 : visibleIndex(host);
        insertSpans.push_back({p, a->extent, a->side == 1 ? p - 1 : p});
    }
    std::sort(insertSpans.begin(), insertSpans.end(),
              [](const InsertSpan& x, const InsertSpan& y) { return x.position < y.position; });
}

// Rows before x that the collapse spans leave out.
static double collapsedBefore(const std::vector<TreeRowEngine::CollapseSpan>& spans, double x) {
    double hidden = 0;
    for (const TreeRowEngine::CollapseSpan& c : spans) {
        if (c.start >= x) break;
        // A span that x cuts counts up to x: for {5, 4} an x of 7 gives 2 and an x of 12 gives 4.
        hidden += std::min(x - c.start, c.length);
    }
    return hidden;
}

static void refreshSpans(TreeRowEngine& e) {
    // The spans are rebuilt on first use after being marked dirty. A new average height marks them
    // too, as their ends are snapped to its pixels.
    if (!e.spansDirty) return;
    e.spansDirty = 0;
    e.collectCollapseSpans();
    e.collectInsertSpans();
}

double TreeRowEngine::estimatedRowPosition(const ItemIndex& item) {
    const double v = visibleIndex(item);
    if (!animationsRunning() || v < 0) return v;
    return estimatedPositionOfIndex(v);
}

double TreeRowEngine::estimatedPositionOfIndex(double v) {
    if (!animationsRunning()) return v;
    refreshSpans(*this);
    double extra = 0;
    for (const InsertSpan& s : insertSpans)
        if (s.position <= v) extra += s.extra;
    return v - collapsedBefore(collapseSpans, v) + extra;
}

// The estimate only grows with the visible index, so the last index whose
// estimated position is at or before p is the row that covers p.
int32_t TreeRowEngine::indexAtEstimatedPosition(double p, int32_t last) {
    int32_t lo = 0, hi = last, found = 0;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        // Rows hidden by a span share one position: with {5, 4} the indices 5 to 9 map to 5, and
        // taking the last picks 9, the first row shown after the gap. If index 0 already lies past
        // p, found stays 0.
        if (estimatedPositionOfIndex(mid) <= p) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

double TreeRowEngine::estimatedRowCount() {
    ItemSource* src = view->source();
    if (!src || !view->rootItem().isValid()) return 0;
    if (!view->getTree()) return src->childCount(view->rootItem());
    double n = view->treeState.visibleRowCount();
    if (!animationsRunning()) return n;
    refreshSpans(*this);
    for (const CollapseSpan& c : collapseSpans) n -= c.length;
    for (const InsertSpan& s : insertSpans) n += s.extra;
    return n;
}

// Adds the rows beyond an animation's cap in proportion to its progress, so the height grows to
// the full count instead of jumping at the end. With full 1000, target 50 and 25 shown, 25 are
// counted already and 950 * 25 / 50 = 475 are added.
double TreeRowEngine::estimatedRowCountNow() {
    double n = estimatedRowCount();
    if (!animationsRunning()) return n;
    for (TreeExpandAnim* a : view->expandAnimations) {
        const Reveal r = revealOf(view, a);
        if (r.valid && r.full > r.target && r.target > 0)
            n += (r.full - r.target) * std::clamp(r.shown, 0.0, r.target) / r.target;
    }
    for (TreeRowAnim* a : view->rowAnimations) {
        const double c = a->rowCap;
        if (!a->isGhost && c > 0 && c < a->rowCount && a->firstItem.index().isValid())
            n += (a->rowCount - c) * std::clamp(a->extent, 0.0, c) / c;
    }
    return n;
}

double TreeRowEngine::estimatedSpan(QVVirtualTreeRow* a, QVVirtualTreeRow* b) {
    if (!a || !b) return 0;
    if (!view->getTree()) return b->item.row - a->item.row + 1;
    if (!animationsRunning()) return view->treeState.rowSpanOfLocations(a->rowLocation(), b->rowLocation());
    refreshSpans(*this);
    const double va = visibleIndex(a->item), vb = visibleIndex(b->item);
    // Both ends are inclusive, hence vb + 1. With {5, 4} hidden, rows 3 to 10 give (11 - 4) - 3 =
    // 4.
    double n = (vb + 1 - collapsedBefore(collapseSpans, vb + 1)) - (va - collapsedBefore(collapseSpans, va));
    for (const InsertSpan& s : insertSpans)
        if (s.adjusted >= va && s.adjusted <= vb) n += s.extra;
    return n;
}

ItemIndex TreeRowEngine::lastItem() {
    ItemSource* src = view->source();
    const ItemIndex root = view->rootItem();
    if (!src || !root.isValid()) return {};
    if (!view->getTree()) return src->lastChild(root);
    const ItemIndex last = view->treeState.lastVisibleDescendant(root);
    if (!animationsRunning() || !last.isValid()) return last;
    if (cachedEndIndex < 0 || cachedEndGeneration != uint32_t(view->structureGeneration)) {
        cachedEndIndex = visibleIndex(last);
        cachedEndGeneration = uint32_t(view->structureGeneration);
    }
    const int32_t L = cachedEndIndex;
    // The estimated end may lie inside a block an animation shows only in
    // part: the earliest such block decides.
    int32_t decidedAt = -1;
    int32_t row = -1;
    bool itemItself = false;
    ItemIndex decided;
    for (TreeExpandAnim* a : view->expandAnimations) {
        const Reveal r = revealOf(view, a);
        // A drawer with no rows beyond its cap shows the end of its subtree first, so the last
        // item stands.
        if (!r.valid || (r.drawer && r.full <= r.target) || r.shown >= r.full) continue;
        const int32_t i = view->expandAnimationIndex(a);
        if (!(i < L && L <= i + int32_t(a->totalRows)) || (decidedAt >= 0 && i >= decidedAt)) continue;
        decidedAt = i;
        itemItself = r.shown <= 0;
        decided = a->item.index();
        // The last row shown, a partly shown one included: i 4 with 2.3 rows shown gives 7. With
        // nothing shown, itemItself makes the opening item the end.
        row = r.drawer ? i + int32_t(r.target) : i + std::max(int32_t(std::ceil(r.shown)), 1);
    }
    int32_t insertAt = -1;
    for (TreeRowAnim* a : view->rowAnimations) {
        if (a->isGhost || !a->firstItem.index().isValid()) continue;
        const int32_t p = view->rowAnimationIndex(a);
        if (p < 0 || !(p + a->extent <= L && L < p + a->rowCount)) continue;
        if ((insertAt >= 0 && p >= insertAt) || (decidedAt >= 0 && p >= decidedAt)) continue;
        insertAt = p;
        itemItself = false;
        // An extent of 1.5 at p 6 ends in row 7. With no extent the row before the block is last,
        // and for p 0 that is -1, which returns an empty index.
        row = a->extent > 0 ? p + std::max(int32_t(std::ceil(a->extent)) - 1, 0) : p - 1;
    }
    if (insertAt < 0 && decidedAt < 0) return last;
    if (itemItself) return decided;
    return row >= 0 ? view->treeState.itemAtRow(row).item : ItemIndex{};
}

} // namespace qv
