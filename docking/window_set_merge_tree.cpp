// Tree operations of the merge, tidying and normalising window sets.
#include <vector>

#include "base/text_id.h"
#include "docking/window_manager.h"
#include "docking/window_set_merge.h"
#include "ui/core/widget.h"

namespace qv {

namespace {
using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;

void moveChildren(WindowSet& set, uint16_t from, uint16_t to) {
    while (set.firstChild(from) != kNone) {
        const uint16_t c = set.firstChild(from);
        set.unlink(c);
        set.appendChild(to, c);
    }
}

void copyChildren(WindowSet& dst, uint16_t under, const WindowSet& src, uint16_t from) {
    for (uint16_t c = src.firstChild(from); c != kNone; c = src.nextSibling(c)) {
        const uint16_t h = dst.allocateNode();
        if (h == kNone) return;
        dst.node(h) = src.node(c);
        dst.appendChild(under, h);
        if (c == src.dockContainerHandle) dst.dockContainerHandle = h;
        if (c == src.dockContainerMainHandle) dst.dockContainerMainHandle = h;
        copyChildren(dst, h, src, c);
    }
}

bool isContainerKind(Kind kind) {
    return kind == Kind::DockContainer || kind == Kind::DockContainerMain || kind == Kind::ContainerWindow ||
           kind == Kind::Layout;
}
} // namespace

namespace window_set_ops {

void resetLayoutState(WindowSetNode& n) {
    n.layoutState = WindowSetNode::LayoutState{};
}

void insertBefore(WindowSet& set, uint16_t parent, uint16_t child, uint16_t sibling) {
    if (!set.isAllocated(sibling) || set.parent(sibling) != parent) {
        set.appendChild(parent, child);
        return;
    }
    set.insertAfter(parent, child, set.prevSibling(sibling));
}

bool isAncestorOrSelf(const WindowSet& set, uint16_t node, uint16_t below) {
    if (!set.isAllocated(node) || !set.isAllocated(below)) return false;
    for (uint16_t h = below; h != kNone; h = set.parent(h))
        if (h == node) return true;
    return false;
}

uint16_t commonAncestor(const WindowSet& set, uint16_t a, uint16_t b) {
    if (!set.isAllocated(a) || !set.isAllocated(b)) return kNone;
    for (uint16_t h = a; h != kNone; h = set.parent(h))
        if (isAncestorOrSelf(set, h, b)) return h;
    return kNone;
}

void insertByDiffIndex(WindowSet& set, uint16_t parent, uint16_t child) {
    const int32_t own = set.node(child).diffIndex;
    for (uint16_t c = set.firstChild(parent); c != kNone; c = set.nextSibling(c))
        if (set.node(c).diffIndex > own) {
            insertBefore(set, parent, child, c);
            return;
        }
    set.appendChild(parent, child);
}

uint16_t wrapNodeInLayout(WindowSet& set, uint16_t node, uint32_t axis, uint32_t autoDelete) {
    const uint16_t parent = set.parent(node);
    const uint16_t l = set.allocateNode();
    if (l == kNone || parent == kNone) {
        if (l != kNone) set.removeSubtree(l);
        return kNone;
    }
    WindowSetNode& n = set.node(node);
    WindowSetNode& w = set.node(l);
    w.kind = Kind::Layout;
    w.gravity = WindowSetNode::kGravityAll;
    w.axis = axis;
    w.autoDelete = autoDelete;
    w.dragScale = n.dragScale;
    for (int i = 0; i < 4; ++i) w.rect[i] = n.rect[i];
    w.layoutState = n.layoutState;
    const double x = n.layoutState.extentX, y = n.layoutState.extentY;
    resetLayoutState(n);
    n.layoutState.extentX = x;
    n.layoutState.extentY = y;
    n.dragScale = 1.0;
    const uint16_t prev = set.prevSibling(node);
    set.unlink(node);
    set.insertAfter(parent, l, prev);
    set.appendChild(l, node);
    return l;
}

uint16_t wrapChildrenInLayout(WindowSet& set, uint16_t node, uint32_t axis, uint32_t autoDelete) {
    const uint16_t l = set.allocateNode();
    if (l == kNone) return kNone;
    WindowSetNode& w = set.node(l);
    w.kind = Kind::Layout;
    w.gravity = WindowSetNode::kGravityAll;
    w.axis = axis;
    w.autoDelete = autoDelete;
    w.layoutState.extentX = set.node(node).layoutState.extentX;
    w.layoutState.extentY = set.node(node).layoutState.extentY;
    moveChildren(set, node, l);
    set.appendChild(node, l);
    return l;
}

void deleteNodeWithWidget(WindowSet& set, uint16_t node) {
    if (!set.isAllocated(node)) return;
    if (QVWidget* widget = set.node(node).widget.get()) {
        set.node(node).widget = nullptr;
        WidgetSafePtrT<QVWidget> alive(widget);
        widget->removeAndDelete();
        // A vetoed deletion leaves the widget standing; one deferred to the
        // end of a layout pass is on its way already.
        if (alive && !(alive->stateWord & QVWidget::kInLayoutPass)) {
            if (alive->parent) alive->parent->removeChild(widget, 0);
            delete widget;
        }
    }
    set.removeSubtree(node);
}

void copyWindowSet(WindowSet& dst, const WindowSet& src) {
    dst.clear();
    dst.setName(src.name());
    dst.setId(src.id());
    dst.node(dst.root()) = src.node(src.root());
    copyChildren(dst, dst.root(), src, src.root());
}

} // namespace window_set_ops

using namespace window_set_ops;

namespace {

void autoDeleteNode(WindowSet& set, uint16_t h) {
    WindowSetNode& n = set.node(h);
    const uint16_t parent = set.parent(h);
    if ((n.kind != Kind::Tabs && n.kind != Kind::Layout) || parent == kNone || n.autoDelete == 0) return;
    const uint16_t count = set.childCount(h);
    if (count > 1 || (count == 1 && n.autoDelete == WindowSetNode::kAutoDeleteZero)) return;
    if (count == 1) {
        const uint16_t child = set.firstChild(h);
        set.unlink(child);
        insertBefore(set, parent, child, h);
        set.node(child).layoutState = n.layoutState;
        set.node(child).dragScale = n.dragScale;
    }
    deleteNodeWithWidget(set, h);
}

// A removed and a new window of one type side by side: the removed one
// stays, kept. Returns the survivor.
uint16_t collapsePair(WindowSet& set, uint16_t c) {
    const uint16_t g = set.nextSibling(c);
    if (g == kNone) return c;
    WindowSetNode& x = set.node(c);
    WindowSetNode& y = set.node(g);
    if (x.kind != Kind::Window || y.kind != Kind::Window || x.id != y.id) return c;
    auto onlyNew = [](const WindowSetNode& n) {
        return (n.applyFlags & WindowSetNode::kApplyNew) && !(n.applyFlags & WindowSetNode::kApplyRemoved);
    };
    if ((x.applyFlags & WindowSetNode::kApplyRemoved) && onlyNew(y)) {
        x.applyFlags &= uint8_t(~WindowSetNode::kApplyRemoved);
        set.removeSubtree(g);
        return c;
    }
    if ((y.applyFlags & WindowSetNode::kApplyRemoved) && onlyNew(x)) {
        y.applyFlags &= uint8_t(~WindowSetNode::kApplyRemoved);
        set.removeSubtree(c);
        return g;
    }
    return c;
}

} // namespace

void tidyWindowSet(WindowSet& set, uint16_t node) {
    for (uint16_t c = set.firstChild(node); c != kNone;) {
        tidyWindowSet(set, c);
        const uint16_t survivor = collapsePair(set, c);
        const uint16_t next = set.nextSibling(survivor);
        autoDeleteNode(set, survivor);
        c = next;
    }
    const uint16_t only = set.firstChild(node);
    if (set.childCount(node) != 1 || set.node(only).kind != Kind::Layout) return;
    const Kind kind = set.node(node).kind;
    if ((kind == Kind::DockContainer || kind == Kind::DockContainerMain) && set.childCount(only) > 1) return;
    set.node(node).axis = set.node(only).axis;
    moveChildren(set, only, node);
    deleteNodeWithWidget(set, only);
}

namespace {

void normaliseAxes(WindowSet& set) {
    for (uint16_t h = set.root(); h != kNone; h = set.nextPreorder(h)) {
        WindowSetNode& n = set.node(h);
        if (n.kind == Kind::Root || n.kind == Kind::Tabs || n.kind == Kind::Window) {
            n.axis = 0;
            continue;
        }
        const uint16_t count = set.childCount(h);
        if (!isContainerKind(n.kind) || count == 0) continue;
        const bool loneLayout = count == 1 && set.node(set.firstChild(h)).kind == Kind::Layout;
        if (n.kind == Kind::Layout && n.gravity == WindowSetNode::kGravityAll) {
            if (count == 1) n.axis = 0;
            continue;
        }
        if (!loneLayout) wrapChildrenInLayout(set, h, n.axis, WindowSetNode::kAutoDeleteOne);
        set.node(h).axis = 0;
    }
}

uint16_t addContainer(WindowSet& set, uint16_t parent, Kind kind) {
    const uint16_t h = set.allocateNode();
    if (h == kNone) return kNone;
    WindowSetNode& n = set.node(h);
    n.kind = kind;
    n.applyFlags = WindowSetNode::kApplyNew;
    n.gravity = WindowSetNode::kGravityAll;
    n.autoDelete = WindowSetNode::kAutoDeleteNever;
    set.appendChild(parent, h);
    return h;
}

// The chain from the content container up to the dock container: strips
// of a level whose axis repeats are pulled down, levels of one child fold.
void straightenChain(WindowSet& set) {
    const uint16_t top = set.dockContainerHandle;
    uint16_t c = set.dockContainerMainHandle;
    for (int guard = 0; guard < 4 * kWindowSetMaxDepth && c != kNone; ++guard) {
        const uint16_t f = set.parent(c);
        if (f == kNone || f == top || c == top) return;
        const uint16_t l = set.parent(f);
        if (l == kNone) return;
        if (set.node(f).axis == set.node(l).axis) {
            const bool cFirst = set.prevSibling(c) == kNone, cLast = set.nextSibling(c) == kNone;
            const bool fFirst = set.prevSibling(f) == kNone, fLast = set.nextSibling(f) == kNone;
            if (cFirst && !cLast && !fFirst && fLast) {
                const uint16_t s = set.prevSibling(f);
                set.unlink(s);
                set.prependChild(f, s);
            } else if (cLast && !cFirst && !fLast && fFirst) {
                const uint16_t s = set.nextSibling(f);
                set.unlink(s);
                set.appendChild(f, s);
            }
        }
        if (set.childCount(l) == 1 && !(l == top && set.childCount(f) != 1)) {
            moveChildren(set, f, l);
            set.node(l).axis = set.node(f).axis;
            set.removeSubtree(f);
        } else {
            c = f;
        }
    }
}

void wrapContainer(WindowSet& set, uint16_t h, bool outer) {
    if (h == kNone) return;
    const uint32_t outerId = QVID("Outer").value;
    if (set.childCount(h) > 1) {
        const uint16_t w = wrapChildrenInLayout(set, h, set.node(h).axis, WindowSetNode::kAutoDeleteOne);
        if (outer && w != kNone) set.node(w).id = outerId;
    }
    const uint16_t only = set.firstChild(h);
    if (set.childCount(h) != 1) return;
    if (set.node(only).kind == Kind::Layout && set.node(only).axis == 0) return;
    const uint16_t w = wrapNodeInLayout(set, only, 0, WindowSetNode::kAutoDeleteOne);
    if (outer && w != kNone) set.node(w).id = outerId;
}

} // namespace

void normaliseWindowSet(WindowSet& set) {
    normaliseAxes(set);
    if (set.dockContainerHandle == kNone)
        set.dockContainerHandle = addContainer(set, set.root(), Kind::DockContainer);
    if (set.dockContainerMainHandle == kNone && set.dockContainerHandle != kNone)
        set.dockContainerMainHandle = addContainer(set, set.dockContainerHandle, Kind::DockContainerMain);
    const uint32_t outerId = QVID("Outer").value;
    if (set.dockContainerMainHandle == kNone) return;
    for (uint16_t p = set.parent(set.dockContainerMainHandle); p != kNone && set.node(p).kind == Kind::Layout;
         p = set.parent(p))
        set.node(p).id = outerId;
    straightenChain(set);
    wrapContainer(set, set.dockContainerHandle, true);
    wrapContainer(set, set.dockContainerMainHandle, false);
}

namespace {

struct TwinWindows {
    WindowSet& set;
    std::vector<uint16_t> spare;
    std::vector<uint16_t> wanting;

    void collect(uint16_t node, bool underRemoved) {
        for (uint16_t c = set.firstChild(node); c != kNone; c = set.nextSibling(c)) {
            const WindowSetNode& n = set.node(c);
            const bool removed = underRemoved || (n.applyFlags & WindowSetNode::kApplyRemoved);
            collect(c, removed);
            if (n.kind != Kind::Window) continue;
            if (!removed && !n.widget)
                wanting.push_back(c);
            else if (removed && usable(n.widget.get()))
                spare.push_back(c);
        }
    }
    static bool usable(const QVWidget* w) {
        return w && !jx::typedObjectCast<WindowManager::PlaceholderWindow>(w) && !QVWidget::isDyingInTree(w);
    }
    // The first spare node of the type whose window can go there.
    size_t find(uint16_t h) const {
        const bool docked = set.parent(h) != set.root();
        for (size_t k = 0; k < spare.size(); ++k) {
            const WindowSetNode& s = set.node(spare[k]);
            if (s.id == set.node(h).id && usable(s.widget.get()) && !(docked && s.viewport)) return k;
        }
        return spare.size();
    }
};

} // namespace

int32_t joinTwinWindows(WindowSet& set, const WindowTypeRegistry& registry) {
    TwinWindows twins{set, {}, {}};
    twins.collect(set.root(), false);
    int32_t joined = 0;
    for (uint16_t h : twins.wanting) {
        const WindowTypeEntry* type = registry.entry(registry.find(set.node(h).id));
        if (type && type->instanceLimit > 0) continue;
        const size_t k = twins.find(h);
        if (k == twins.spare.size()) continue;
        WindowSetNode& from = set.node(twins.spare[k]);
        set.node(h).widget = from.widget.get();
        from.widget = nullptr;
        twins.spare.erase(twins.spare.begin() + std::ptrdiff_t(k));
        ++joined;
    }
    return joined;
}

} // namespace qv
