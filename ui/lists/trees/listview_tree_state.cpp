#include "ui/lists/trees/listview_tree_state.h"

#include <algorithm>

#include "ui/lists/selection_range.h"

namespace qv {

namespace {} // namespace

ListviewTreeState::~ListviewTreeState() {
    rootItem_.release();
    lastDescendantKey_.release();
    lastDescendantValue_.release();
    nodeDetachingCallback = nullptr;
    nodeRemovedCallback = nullptr;
}

int32_t ListviewTreeState::childCountOf(const ItemIndex& item) const {
    return item.isValid() ? item.source->childCount(item) : 0;
}

int32_t ListviewTreeState::contribution(Node n) {
    if (n.isNull() || !n.data().data.expanded) return 0;
    return n.data().data.itemChildCount + n.data().data.expandedRows;
}

void ListviewTreeState::onNodeAdded(Node n) {
    auto& d = n.data();
    d.data.itemChildCount = childCountOf(d.item);
    for (Node c = n.firstChild(); c; c = c.nextSibling()) d.data.expandedRows += contribution(c);
    if (d.item.isRoot()) d.data.expanded = true;
}

void ListviewTreeState::onNodeDetaching(Node n) {
    if (n.isNull() || n.isRoot()) return;
    if (nodeDetachingCallback) nodeDetachingCallback(n);
    adjustExpandedRows(n.parent(), -contribution(n));
}

void ListviewTreeState::onNodeRemoved(Node n) {
    if (nodeRemovedCallback) nodeRemovedCallback(n);
}

// ---- expansion and counts ----

bool ListviewTreeState::isExpanded(const ItemIndex& item) {
    const Node n = findNode(item);
    return !n.isNull() && n.data().data.expanded;
}

ListviewTreeState::Node ListviewTreeState::setExpanded(const ItemIndex& item, bool expanded) {
    const Node n = expanded ? nodeForItem(item) : findNode(item);
    if (!n.isNull()) setNodeExpanded(n, expanded);
    return n;
}

void ListviewTreeState::setNodeExpanded(Node n, bool expanded) {
    if (n.isNull() || n.data().data.expanded == expanded) return;
    dropCache();
    const int32_t before = contribution(n);
    n.data().data.expanded = expanded;
    if (!n.isRoot()) adjustExpandedRows(n.parent(), contribution(n) - before);
}

void ListviewTreeState::setChildCount(Node n, int32_t count) {
    if (n.isNull()) return;
    dropCache();
    auto& d = n.data().data;
    const int32_t delta = d.expanded ? count - d.itemChildCount : 0;
    d.itemChildCount = count;
    if (!n.isRoot()) adjustExpandedRows(n.parent(), delta);
}

void ListviewTreeState::adjustExpandedRows(Node n, int32_t delta) {
    for (; !n.isNull() && delta != 0; n = n.parent()) {
        n.data().data.expandedRows += delta;
        if (n.isRoot() || !n.data().data.expanded) return;
    }
}

void ListviewTreeState::refreshRootChildCount() {
    if (!source) return;
    auto& d = rootNode().data().data;
    d.itemChildCount = source->childCount(source->rootIndex());
    d.expanded = true;
}

int32_t ListviewTreeState::visibleRowCount() {
    const ItemIndex root = rootItem();
    if (!root.isValid()) return 0;
    const Node n = findNode(root);
    if (n.isNull()) return childCountOf(root);
    return n.data().data.itemChildCount + n.data().data.expandedRows;
}

int32_t ListviewTreeState::subtreeRowCount(const ItemIndex& item) {
    const Node n = findNode(item);
    if (n.isNull()) return childCountOf(item);
    return n.data().data.itemChildCount + n.data().data.expandedRows;
}

// ---- root item and source ----

ItemIndex ListviewTreeState::rootItem() const {
    const ItemIndex& r = rootItem_.index();
    if (r.isValid()) return r;
    return source ? source->rootIndex() : ItemIndex{};
}

bool ListviewTreeState::isRootItem(const ItemIndex& item) const {
    if (item.source && item.isRoot()) return true;
    return !rootItem_.isEmpty() && item == rootItem_.index();
}

void ListviewTreeState::setRootItem(const ItemIndex& item) {
    rootItem_ = item;
    dropCache();
    if (item.isValid() && source) setExpanded(item, true);
}

void ListviewTreeState::setSource(ItemSource* s) {
    if (s != source) resetForSource(s);
    rootItem_.release();
    dropCache();
    refreshRootChildCount();
}

// ---- rows ----

ListviewTreeState::RowLocation ListviewTreeState::itemAtRow(int32_t row) {
    const ItemIndex root = rootItem();
    if (row < 0 || !root.isValid()) return {};
    Node n = findNode(root);
    if (n.isNull()) return {root.childAt(row), {}, {}};
    for (;;) {
        sortChildren(n);
        int32_t s = 0;
        bool descended = false;
        for (uint16_t c = n.links().firstChild; c != kNone; c = tree.links(c).nextSibling) {
            const NodeData& cd = tree.data(c);
            const int32_t r = cd.item.row;
            const int32_t d = row - s;
            if (d == r) return {cd.item, n, cursor(c)};
            if (d < r) return {n.data().item.childAt(d), n, {}};
            const int32_t u = cd.data.expanded ? cd.data.itemChildCount + cd.data.expandedRows : 0;
            if (r + u >= d) {
                row -= r + s + 1;
                n = cursor(c);
                descended = true;
                break;
            }
            s += u;
        }
        if (!descended) {
            const ItemIndex item = n.data().item.childAt(row - s);
            return item.isValid() ? RowLocation{item, n, {}} : RowLocation{};
        }
    }
}

ListviewTreeState::RowLocation ListviewTreeState::locationOfItem(const ItemIndex& item) {
    if (!item.isValid() || item.source != source) return {};
    if (const Node n = findNode(item)) return {item, n.parent(), n};
    return {item, findNode(item.parentIndex()), {}};
}

ListviewTreeState::RowLocation ListviewTreeState::parentLocation(const RowLocation& loc) {
    if (loc.parentNode.isNull()) return {};
    return {loc.parentNode.data().item, loc.parentNode.parent(), loc.parentNode};
}

int32_t ListviewTreeState::contributionsBefore(Node parent, int32_t row) {
    sortChildren(parent);
    int32_t sum = 0;
    for (uint16_t c = parent.links().firstChild; c != kNone; c = tree.links(c).nextSibling) {
        const NodeData& d = tree.data(c);
        if (d.item.row >= row) break;
        if (d.data.expanded) sum += d.data.itemChildCount + d.data.expandedRows;
    }
    return sum;
}

int32_t ListviewTreeState::rowOfItem(const ItemIndex& item) {
    if (!item.isValid() || isRootItem(item)) return 0;
    ItemIndex i = item;
    ItemIndex p = i.parentIndex();
    Node n = findNode(p);
    while (n.isNull() && p.isValid() && !isRootItem(p)) {
        i = p;
        p = i.parentIndex();
        n = findNode(p);
    }
    if (n.isNull()) return i.row;
    int32_t result = -1;
    for (;;) {
        const ItemIndex& ni = n.data().item;
        if (ni.isRoot() || ni == rootItem_.index()) return result + i.row + 1 + contributionsBefore(n, i.row);
        if (!n.data().data.expanded)
            result = -1;
        else
            result += i.row + 1 + contributionsBefore(n, i.row);
        i = ni;
        n = n.parent();
        if (n.isNull()) return result;
    }
}

int32_t ListviewTreeState::rowOfLocation(const RowLocation& loc) {
    if (!loc.item.isValid() || loc.parentNode.isNull()) return 0;
    ItemIndex i = loc.item;
    Node n = loc.parentNode;
    int32_t result = -1;
    for (;;) {
        const ItemIndex& ni = n.data().item;
        if (ni.isRoot() || ni == rootItem_.index()) return result + i.row + 1 + contributionsBefore(n, i.row);
        if (!n.data().data.expanded) return 0;
        result += i.row + 1 + contributionsBefore(n, i.row);
        i = ni;
        n = n.parent();
        if (n.isNull()) return result;
    }
}

int32_t ListviewTreeState::rowSpan(const ItemIndex& a, const ItemIndex& b) {
    if (!a.isValid() || !b.isValid() || isRootItem(b)) return 0;
    if (a == b) return 1;
    if (isRootItem(a)) return rowOfItem(b) + 1;
    const int32_t span = rowOfItem(b) - rowOfItem(a) + 1;
    return span > 0 ? span : 0;
}

int32_t ListviewTreeState::rowSpanOfLocations(const RowLocation& a, const RowLocation& b) {
    if (!a.item.isValid() || !b.item.isValid()) return 0;
    if (a.item == b.item) return 1;
    if (!a.parentNode.isNull() && a.parentNode == b.parentNode) {
        // Either order gives the same span: walk from the smaller row.
        const RowLocation& lo = a.item.row <= b.item.row ? a : b;
        const int32_t loRow = std::min(a.item.row, b.item.row), hiRow = std::max(a.item.row, b.item.row);
        sortChildren(a.parentNode);
        int32_t span = hiRow - loRow + 1;
        Node c = lo.itemNode.isNull() ? a.parentNode.firstChild() : lo.itemNode;
        for (; c && c.data().item.row < hiRow; c = c.nextSibling())
            if (c.data().item.row >= loRow) span += contribution(c);
        return span;
    }
    const int32_t span = rowOfLocation(b) - rowOfLocation(a) + 1;
    return span > 0 ? span : 0;
}

ItemIndex ListviewTreeState::nearestVisibleItem(const ItemIndex& item) {
    if (!item.isValid()) return {};
    ItemIndex candidate = item;
    ItemIndex p = item.parentIndex();
    Node n;
    while (p.isValid()) {
        n = findNode(p);
        if (n) break;
        candidate = p;
        p = p.parentIndex();
    }
    if (!p.isValid()) return candidate;
    for (; n && !n.isRoot(); n = n.parent()) {
        const ItemIndex& ni = n.data().item;
        if (ni.isRoot() || ni == rootItem_.index()) break;
        if (!n.data().data.expanded) candidate = ni;
    }
    return candidate;
}

ItemIndex ListviewTreeState::lastVisibleDescendant(const ItemIndex& item) {
    if (!item.isValid()) return {};
    if (!lastDescendantKey_.isEmpty() && lastDescendantKey_.index() == item &&
        lastDescendantValue_.index().isValid())
        return lastDescendantValue_.index();
    if (!isExpanded(item)) return {};
    ItemIndex d = item.source->lastChild(item);
    if (!d.isValid()) return {};
    while (isExpanded(d)) {
        const ItemIndex last = d.source->lastChild(d);
        if (!last.isValid()) break;
        d = last;
    }
    lastDescendantKey_ = item;
    lastDescendantValue_ = d;
    return d;
}

ItemIndex ListviewTreeState::nextVisibleItem(const ItemIndex& item) {
    if (!item.isValid()) return {};
    if (isExpanded(item)) {
        const ItemIndex f = item.source->firstChild(item);
        if (f.isValid()) return f;
    }
    if (isRootItem(item)) return {};
    for (ItemIndex i = item; i.isValid() && !isRootItem(i); i = i.parentIndex()) {
        const ItemIndex next = i.source->nextSibling(i);
        if (next.isValid()) return next;
    }
    return {};
}

ItemIndex ListviewTreeState::previousVisibleItem(const ItemIndex& item) {
    if (!item.isValid() || isRootItem(item)) return {};
    const ItemIndex prev = item.source->previousSibling(item);
    if (!prev.isValid()) {
        const ItemIndex p = item.parentIndex();
        return p.isValid() && !isRootItem(p) ? p : ItemIndex{};
    }
    const ItemIndex last = lastVisibleDescendant(prev);
    return last.isValid() ? last : prev;
}

ItemIndex ListviewTreeState::nextNavigableItem(const ItemIndex& item) {
    ItemIndex n = nextVisibleItem(item);
    while (n.isValid() && !(n == item) && (n.source->getItemFlags(n) & kItemSkipMask)) n = nextVisibleItem(n);
    return n;
}

ItemIndex ListviewTreeState::previousNavigableItem(const ItemIndex& item) {
    ItemIndex n = previousVisibleItem(item);
    while (n.isValid() && !(n == item) && (n.source->getItemFlags(n) & kItemSkipMask))
        n = previousVisibleItem(n);
    return n.isValid() && n.isRoot() ? ItemIndex{} : n;
}

void ListviewTreeState::rangesOfAllRows(SelectionRangeSet& out) {
    out.clear();
    const ItemIndex root = rootItem();
    if (!root.isValid()) return;
    const int32_t count = childCountOf(root);
    if (count > 0) out.append(SelectionRange::fromRows(root, 0, count - 1));
    const Node n = findNode(root);
    for (Node c = n.firstChild(); c; c = c.nextSibling()) collectRowsUntil(*this, c, out, {}, {});
}

// ---- selection ranges over the display order ----

bool ListviewTreeState::collectRowsUntil(ListviewTreeState& state, Node node, SelectionRangeSet& out,
                                         const ItemIndex& stop, const ItemIndex& stopParent) {
    const ItemIndex item = node.data().item;
    if (stop.isValid() && item == stop) return false;
    if (!node.data().data.expanded) return true;
    state.sortChildren(node);
    const ItemIndex f = item.isValid() ? item.source->firstChild(item) : ItemIndex{};
    if (!f.isValid()) return true;
    if (stop.isValid() && item == stopParent) {
        out.append(SelectionRange::fromRows(item, f.row, stop.row));
        for (Node c = node.firstChild(); c && c.data().item.row < stop.row; c = c.nextSibling())
            collectRowsUntil(state, c, out, {}, {});
        out.unsorted = true;
        return false;
    }
    for (Node c = node.firstChild(); c; c = c.nextSibling())
        if (!collectRowsUntil(state, c, out, stop, stopParent)) {
            out.append(SelectionRange::fromRows(item, f.row, c.data().item.row));
            out.unsorted = true;
            return false;
        }
    out.append(SelectionRange::fromRows(item, f.row, item.source->lastChild(item).row));
    out.unsorted = true;
    return true;
}

bool ListviewTreeState::collectRowsDownTo(ListviewTreeState& state, Node node, SelectionRangeSet& out,
                                          const ItemIndex& stop) {
    return collectRowsUntil(state, node, out, stop, stop.parentIndex());
}

void ListviewTreeState::rangesBetween(ListviewTreeState& state, ItemIndex a, ItemIndex b,
                                      SelectionRangeSet& out) {
    out.clear();
    if (a.source != state.source) a = {};
    if (b.source != state.source) b = {};
    if (!a.isValid()) {
        out.setSingleItem(b);
        return;
    }
    if (!b.isValid() || a == b) {
        out.setSingleItem(a);
        return;
    }
    const ItemIndex c = a.source->commonAncestor(a, b);
    if (!c.isValid()) return;
    if (c == a || c == b) {
        out.setSingleItem(c);
        if (const Node n = state.findNode(c)) collectRowsDownTo(state, n, out, c == a ? b : a);
        return;
    }
    ItemIndex ac = a.parentIndex() == c ? a : a.childOfAncestor(c);
    ItemIndex bc = b.parentIndex() == c ? b : b.childOfAncestor(c);
    if (bc.row < ac.row) {
        std::swap(a, b);
        std::swap(ac, bc);
    }
    if (ac == a && bc == b) {
        out.setSingle(SelectionRange::fromRows(c, a.row, b.row));
        if (const Node p = state.findNode(c)) {
            state.sortChildren(p);
            for (Node ch = p.firstChild(); ch && ch.data().item.row < b.row; ch = ch.nextSibling())
                if (ch.data().item.row >= a.row) collectRowsUntil(state, ch, out, {}, {});
        }
        return;
    }
    for (ItemIndex x = a; x.isValid() && !(x == c); x = x.parentIndex()) {
        int32_t s = a.row;
        if (!(x == a)) {
            const ItemIndex next = x.source->nextSibling(x);
            if (!next.isValid()) continue;
            s = next.row;
        }
        const ItemIndex p = x.parentIndex();
        const Node pn = state.findNode(p);
        if (!p.isValid() || pn.isNull()) break;
        state.sortChildren(pn);
        if (p == c) {
            out.append(SelectionRange::fromRows(c, s, bc.row));
            for (Node ch = pn.firstChild(); ch; ch = ch.nextSibling()) {
                const int32_t r = ch.data().item.row;
                if (r > bc.row) break;
                if (r == bc.row) {
                    collectRowsUntil(state, ch, out, b, b.parentIndex());
                    break;
                }
                if (r >= s) collectRowsUntil(state, ch, out, {}, {});
            }
        } else {
            out.append(SelectionRange::fromRows(p, s, p.source->lastChild(p).row));
            for (Node ch = pn.firstChild(); ch; ch = ch.nextSibling())
                if (ch.data().item.row >= s) collectRowsUntil(state, ch, out, {}, {});
        }
    }
    out.unsorted = true;
}

// ---- animation support ----

double ListviewTreeState::animatedRowsOf(Node c) {
    const auto& d = c.data().data;
    if (d.animatedRows != ListviewTreeNodeState::kNoAnimation) {
        const double real = d.itemChildCount + d.expandedRows;
        return std::clamp(static_cast<double>(d.animatedRows), 0.0, real);
    }
    return animatedSubtreeRows(c);
}

double ListviewTreeState::animatedSubtreeRows(Node n) {
    if (n.isNull()) return 0;
    double rows = n.data().data.itemChildCount;
    for (Node c = n.firstChild(); c; c = c.nextSibling())
        if (c.data().data.expanded) rows += animatedRowsOf(c);
    return rows;
}

double ListviewTreeState::animatedToRealOffset(Node n, double x, bool& animatedOut) {
    animatedOut = false;
    if (n.isNull() || x <= 0) return x;
    const double a = animatedSubtreeRows(n);
    const auto& d = n.data().data;
    if (a >= d.itemChildCount + d.expandedRows) return x;
    double r = mapThroughChildren(n, std::min(a, x), d.revealMode != 1, false, animatedOut);
    if (x > a) r += x - a;
    return r;
}

double ListviewTreeState::mapThroughChildren(Node n, double x, bool down, bool inherited, bool& out) {
    sortChildren(n);
    std::vector<Node> kids;
    for (Node c = n.firstChild(); c; c = c.nextSibling())
        if (c.data().data.expanded) kids.push_back(c);
    if (!down) std::reverse(kids.begin(), kids.end());
    double r = 0;
    double h = down ? 0 : n.data().data.itemChildCount - 1;
    for (Node c : kids) {
        const double o = c.data().item.row;
        const double t = down ? o - h : h - o;
        if (x <= t) {
            out = inherited;
            return r + x;
        }
        const auto& cd = c.data().data;
        const double v = cd.itemChildCount + cd.expandedRows;
        const double w = animatedRowsOf(c);
        const double A = r + t;
        const double xp = x - t;
        h = down ? o + 1 : o - 1;
        r = A + v + 1;
        if (w + 1 <= xp) {
            x = xp - (w + 1);
            continue;
        }
        const bool B = inherited || cd.animatedRows != ListviewTreeNodeState::kNoAnimation;
        if (down) {
            if (xp > 1) return A + 1 + mapThroughChildren(c, xp - 1, true, B, out);
            out = B;
            return A + xp;
        }
        if (xp > w) {
            out = B;
            return A + v + xp - w;
        }
        return A + mapThroughChildren(c, xp, false, B, out);
    }
    out = inherited;
    return r + x;
}

// ---- reactions to the source ----

void ListviewTreeState::endReset() {
    resetForSource(source);
    dropCache();
    refreshRootChildCount();
    if (rootItem_.index().isValid() && source) setExpanded(rootItem_.index(), true);
}

void ListviewTreeState::endInsert(const ItemIndex& parent) {
    dropCache();
    HIndexMapT::endInsert();
    if (const Node n = findNode(parent)) setChildCount(n, childCountOf(parent));
}

void ListviewTreeState::endRemove(const ItemIndex& parent) {
    dropCache();
    HIndexMapT::endRemove();
    if (const Node n = findNode(parent)) setChildCount(n, childCountOf(parent));
}

void ListviewTreeState::endReorder() {
    dropCache();
    HIndexMapT::endReorder();
}

} // namespace qv
