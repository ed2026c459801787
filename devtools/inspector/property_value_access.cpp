// Reading and writing one row's value, directly or through the compound
// rows above it, and what the viewers hear after an editor wrote a row.
#include "devtools/inspector/property_tree_source.h"
#include "ui/core/widget.h"
#include "ui/properties/number_limits.h"

namespace qv {

// Climbs from the row until a row whose property has no parent or whose target already has one,
// collecting contexts leaf first. That last row's property then carries op along the path: for a
// row two levels below it, path is the row, then its parent. When the climb stops at the row
// itself, n is 0 and its own property does the transfer.
bool PropertyTreeItemSource::accessRowValue(PropertyRowRef ref, int32_t op, void* storage) {
    if (ref.tree != &tree_ || !tree_.isRow(ref.handle)) return false;
    const PropertyRow& r = row(ref.handle);
    const PropertyBase* p = r.target.property;
    if (!p || lacksContainer(r.target)) return false;
    const bool writes = op == kTransferSet || op == kTransferFromVariant;
    if (r.target.subValue && p->inPlaceReadable() && (!writes || p->inPlaceWritable()))
        return p->transferValue(r.target, op, storage);
    PropertyContext path[kMaxPathDepth];
    int32_t n = 0;
    uint16_t h = ref.handle;
    for (bool first = true;; first = false) {
        const PropertyRow& at = row(h);
        const PropertyBase* q = at.target.property;
        if (!q || !q->parent() || at.target.parent) break;
        // A list row without elementMark adds no step to the path, except when it is the accessed
        // row itself.
        if (first || !q->isList() || at.elementMark) {
            // Checked before storing, so a path that is too long is refused with neither storage
            // nor the value touched.
            if (n == kMaxPathDepth) return false;
            path[n++] = at.target;
        }
        h = tree_.links(h).parent;
        if (h == kNone) return false;
    }
    if (n == 0) return p->transferValue(r.target, op, storage);
    const PropertyRow& stop = row(h);
    if (!stop.target.property) return false;
    return stop.target.property->transferAlongPath(stop.target, path, n, op, storage);
}

void PropertyTreeItemSource::getRowLimits(NumberLimitsT& out, PropertyRowRef ref) {
    if (ref.tree != &tree_ || !tree_.isRow(ref.handle) || !row(ref.handle).target.property) {
        out = NumberLimitsT{};
        return;
    }
    const PropertyRow& r = row(ref.handle);
    out = getPropertyLimits(r.target.property, r.limitsIndex);
}

void PropertyTreeItemSource::notifyRowValueChanged(PropertyRowRef ref, uint8_t) {
    if (ref.tree != &tree_ || !tree_.isRow(ref.handle)) return;
    const PropertyRow& r = row(ref.handle);
    if (r.target.kind == PropertyContext::kWidgetContext && r.target.widget)
        static_cast<QVWidget*>(r.target.widget)->invalidate();
    const uint16_t parent = tree_.links(ref.handle).parent;
    ItemIndex P = indexOfRow({&tree_, parent});
    if (!P.source || P.row < 0 || P.isRoot()) return;
    const PropertyRow& pr = row(parent);
    const PropertyBase* pp = pr.target.property;
    const int32_t n = tree_.links(parent).childCount;
    // Writing one part of a compound can alter what its sibling rows show, so with 3 children the
    // range 0 to 2 is reported.
    if (n > 0 && pp && pp->kind() == kPropertyMulti && (pr.elementMark || !pp->isList())) {
        ItemRangeList all{{0, n - 1}};
        all.needsNormalize = false;
        notifyChanged(P, all);
    }
    // Each enclosing row is then reported to its own parent up to the root, because compound rows
    // show values made from their parts.
    while (!P.isRoot()) {
        const ItemIndex Q = parentOf(P);
        if (!Q.source || Q.row < 0) break;
        ItemRangeList one{{P.row, P.row}};
        one.needsNormalize = false;
        notifyChanged(Q, one);
        P = Q;
    }
}

} // namespace qv
