// The window-set tree: handles, linking and removal.
#include "docking/window_set.h"

#include <vector>

#include "base/text_id.h"

namespace qv {

namespace {
struct KindRow {
    WindowSetNode::Kind kind;
    const char* name;
};
// The rows are searched by their `kind` field, not indexed by it, so their order need not follow
// the enum's values. Both name lookups read this one table, which keeps writing and reading of a
// kind in agreement.
constexpr KindRow kKindRows[] = {
    {WindowSetNode::Kind::None, ""},
    {WindowSetNode::Kind::Root, "Root"},
    {WindowSetNode::Kind::Window, "Window"},
    {WindowSetNode::Kind::DockContainer, "DockContainer"},
    {WindowSetNode::Kind::Layout, "Layout"},
    {WindowSetNode::Kind::Tabs, "Tabs"},
    {WindowSetNode::Kind::DockContainerMain, "DockContainerMain"},
    {WindowSetNode::Kind::ContainerWindow, "ContainerWindow"},
};
} // namespace

WindowSet::WindowSet() {
    rootHandle_ = allocateNode();
    node(rootHandle_).kind = Kind::Root;
}

WindowSet::~WindowSet() {
    tree_.destroyWithPages();
}

void WindowSet::clear() {
    tree_.allocator.reset();
    tree_.nodeData.resize(0);
    tree_.syncNodeData();
    rootHandle_ = allocateNode();
    node(rootHandle_).kind = Kind::Root;
    name_ = jx::ImmutableString();
    id_ = 0;
    dockContainerHandle = kNone;
    dockContainerMainHandle = kNone;
}

void WindowSet::setName(const jx::ImmutableString& name) {
    name_ = name;
    id_ = QVID(name).value;
    node(rootHandle_).kind = Kind::Root;
    node(rootHandle_).id = id_;
}

uint16_t WindowSet::allocateNode() {
    const uint16_t h = tree_.allocator.allocate();
    if (h == kNone) return kNone;
    // The allocator may just have grown, so the records are brought level with it before `node(h)`
    // reaches the new one.
    tree_.syncNodeData();
    node(h) = WindowSetNode{};
    return h;
}

// Leaves the links alone, so callers detach the node first. The two container handles are
// forgotten here because a freed handle can be given out again for another node.
void WindowSet::freeNode(uint16_t h) {
    if (dockContainerHandle == h) dockContainerHandle = kNone;
    if (dockContainerMainHandle == h) dockContainerMainHandle = kNone;
    node(h) = WindowSetNode{};
    tree_.allocator.free(h);
}

// The child must be unlinked: its old links are overwritten without telling a former parent.
void WindowSet::prependChild(uint16_t parent, uint16_t child) {
    Links& c = tree_.links(child);
    Links& p = tree_.links(parent);
    c.parent = parent;
    c.prevSibling = kNone;
    c.nextSibling = p.firstChild;
    c.indexInParent = 0;
    if (p.firstChild != kNone) {
        tree_.links(p.firstChild).prevSibling = child;
        // The old children each move up one place, so their stored indices no longer hold. In an
        // empty parent the new child's 0 is already right.
        p.childIndicesStale = true;
    } else {
        p.lastChild = child;
    }
    p.firstChild = child;
    ++p.childCount;
}

void WindowSet::insertAfter(uint16_t parent, uint16_t child, uint16_t sibling) {
    if (!isAllocated(sibling) || tree_.links(sibling).parent != parent) {
        prependChild(parent, child);
        return;
    }
    Links& p = tree_.links(parent);
    // Handing the last-child case to the append leaves `s.nextSibling` a real node below.
    if (p.lastChild == sibling) {
        tree_.appendChild(parent, child);
        return;
    }
    Links& s = tree_.links(sibling);
    Links& c = tree_.links(child);
    c.parent = parent;
    c.prevSibling = sibling;
    c.nextSibling = s.nextSibling;
    tree_.links(s.nextSibling).prevSibling = child;
    s.nextSibling = child;
    ++p.childCount;
    p.childIndicesStale = true;
}

// Goes down to a leaf, frees it and resumes at its parent, without recursion. With children A
// (holding A1, A2) and B under h, the order is A1, A2, A, B; h itself stays.
void WindowSet::removeChildren(uint16_t h) {
    uint16_t n = firstChild(h);
    while (n != kNone) {
        while (firstChild(n) != kNone) n = firstChild(n);
        // Read before the detach, which cuts the link the walk climbs by.
        const uint16_t p = parent(n);
        tree_.detach(n);
        freeNode(n);
        n = p == h ? firstChild(h) : p;
    }
}

void WindowSet::removeSubtree(uint16_t h) {
    if (!isAllocated(h)) return;
    removeChildren(h);
    tree_.detach(h);
    if (h == rootHandle_) rootHandle_ = kNone;
    freeNode(h);
}

uint16_t WindowSet::nextPreorder(uint16_t h) const {
    if (h == kNone) return kNone;
    if (firstChild(h) != kNone) return firstChild(h);
    // The climb starts at h itself and ends past the root, so a walk begun inside a subtree runs
    // on into what follows it.
    for (; h != kNone; h = parent(h))
        if (nextSibling(h) != kNone) return nextSibling(h);
    return kNone;
}

uint16_t WindowSet::findKind(uint16_t from, Kind kind) const {
    for (uint16_t h = from; h != kNone; h = nextPreorder(h))
        if (node(h).kind == kind) return h;
    return kNone;
}

// h keeps its own mode. Only unbroken chains of layouts are followed: one beneath a Tabs child,
// say, is not reached.
void WindowSet::setLayoutAutoDelete(uint16_t h, uint32_t mode) {
    std::vector<uint16_t> pending{h};
    while (!pending.empty()) {
        const uint16_t n = pending.back();
        pending.pop_back();
        for (uint16_t c = firstChild(n); c != kNone; c = nextSibling(c))
            if (node(c).kind == Kind::Layout) {
                node(c).autoDelete = mode;
                pending.push_back(c);
            }
    }
}

const char* WindowSet::kindName(Kind kind) {
    for (const KindRow& row : kKindRows)
        if (row.kind == kind) return row.name;
    return "";
}

// None's row is skipped, so no text reads as None; `kind` is untouched when the result is false.
bool WindowSet::kindFromName(jx::StringView name, Kind& kind) {
    for (const KindRow& row : kKindRows)
        if (row.kind != Kind::None && name == jx::StringView(row.name)) {
            kind = row.kind;
            return true;
        }
    return false;
}

} // namespace qv
