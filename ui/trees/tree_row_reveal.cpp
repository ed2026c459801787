// The geometry of row containers whose subtree is opening or closing:
// which visible indices the fills may realise, how far the first shown
// row is cut, and where such a container puts its rows and how tall it is.
#include <algorithm>
#include <cmath>

#include "ui/trees/tree_row_engine.h"
#include "ui/trees/tree_view.h"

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

} // namespace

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
