// Carrying floating windows over and placing windows within the instance
// limits, between the merge and the rebuild.
#include "docking/window_set_place.h"

#include <algorithm>
#include <vector>

#include "docking/window_manager.h"
#include "docking/window_set_merge.h"
#include "ui/core/widget_animation.h"

namespace qv {

namespace {

using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;
constexpr uint8_t kNew = WindowSetNode::kApplyNew;
constexpr uint8_t kRemoved = WindowSetNode::kApplyRemoved;
constexpr uint8_t kPlaced = WindowSetNode::kApplyPlaced;

bool isPlaceholder(const QVWidget* widget) {
    return widget && jx::typedObjectCast<WindowManager::PlaceholderWindow>(widget) != nullptr;
}

// A real window that can still be moved or deleted.
bool isUsableWindow(const QVWidget* widget) {
    return widget && !isPlaceholder(widget) && !QVWidget::isDyingInTree(widget);
}

// Squared distance between the centres of two rects, read as x, y, width and height. The square
// root is left out because the caller only compares results. Values are widened to 64 bits before
// they are added, so the sums cannot wrap at 32 bits. Two 100 by 50 rects at (0, 0) and (30, 40)
// give dx -30, dy -40 and 2500.
int64_t centreDistance(const WindowSetNode& a, const WindowSetNode& b) {
    const int64_t dx = int64_t(a.rect[0]) + a.rect[2] / 2 - (int64_t(b.rect[0]) + b.rect[2] / 2);
    const int64_t dy = int64_t(a.rect[1]) + a.rect[3] / 2 - (int64_t(b.rect[1]) + b.rect[3] / 2);
    return dx * dx + dy * dy;
}

// Node handles of one window type: spare holds removed nodes that still have a real window,
// unfilled holds kept nodes that have none. Entries stay listed after they are used, so the later
// steps look at the node's widget to see what is still open.
struct TypeNodes {
    std::vector<uint16_t> spare;
    std::vector<uint16_t> unfilled;
    bool sorted = false;
};

// Runs in a fixed order: collect, then keepTypeLimits, then keepPoolLimit with the count the
// second step returned. The two lists outside types hold the same handles across all types.
struct Placement {
    WindowManager& manager;
    WindowSet& result;
    TypeNodes types[WindowTypeRegistry::kMaxTypes];
    std::vector<uint16_t> spare;
    std::vector<uint16_t> unfilled;

    // Children are listed before their parent. underRemoved passes the removed mark down, so a
    // window inside a removed subtree counts as spare even without a flag of its own.
    void collect(uint16_t node, bool underRemoved) {
        for (uint16_t c = result.firstChild(node); c != kNone; c = result.nextSibling(c)) {
            WindowSetNode& n = result.node(c);
            const bool removed = underRemoved || (n.applyFlags & kRemoved);
            collect(c, removed);
            if (n.kind != Kind::Window) continue;
            const uint16_t type = manager.registry().find(n.id);
            if (type == WindowTypeRegistry::kNone || type >= WindowTypeRegistry::kMaxTypes) continue;
            if (!removed) {
                if (QVWidget* w = n.widget.get(); isPlaceholder(w)) {
                    // The node lets go of the placeholder before it is deleted, and its empty
                    // widget then makes the next test list it as unfilled.
                    n.widget = nullptr;
                    w->removeAndDelete();
                }
                if (!n.widget) {
                    types[type].unfilled.push_back(c);
                    unfilled.push_back(c);
                }
            } else if (n.widget && !isPlaceholder(n.widget.get())) {
                types[type].spare.push_back(c);
                spare.push_back(c);
            }
        }
    }

    // Sort key for sortBySize. A node without a window gets a negative key, which puts it ahead of
    // windows with a positive area.
    int64_t area(uint16_t h) const {
        const QVWidget* w = result.node(h).widget.get();
        if (!w) return -100000;
        const jx::Rect r = w->getRect();
        const int64_t product = int64_t(r.width) * r.height;
        return r.width < 1 || r.height < 1 ? -product : product;
    }
    void sortBySize(std::vector<uint16_t>& nodes) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](uint16_t x, uint16_t y) { return area(x) < area(y); });
    }

    // The spare node's window goes to the unfilled node; a placeholder
    // with its type, gravity and rectangle takes its place.
    void move(uint16_t from, uint16_t to) {
        WindowSetNode& spareNode = result.node(from);
        QVWidget* window = spareNode.widget.get();
        if (!window) return;
        WidgetAnimations::finishAnimationsOf(window);
        result.node(to).widget = window;
        auto* placeholder = new WindowManager::PlaceholderWindow;
        placeholder->standFor(window, spareNode.id);
        // The spare node stays in the lists, but isUsableWindow refuses its placeholder. That
        // keeps keepPoolLimit from moving or deleting the same window again.
        spareNode.widget = placeholder;
    }

    // Per-type limits; returns how many unfilled nodes are left to create.
    int32_t keepTypeLimits() {
        int32_t left = int32_t(unfilled.size());
        for (uint16_t t = 0; t < WindowTypeRegistry::kMaxTypes; ++t) {
            const WindowTypeEntry* entry = manager.registry().entry(t);
            TypeNodes& nodes = types[t];
            const size_t limit = entry && entry->instanceLimit > 0 ? size_t(entry->instanceLimit) : 0;
            const size_t total = nodes.spare.size() + nodes.unfilled.size();
            if (limit == 0 || limit >= total) continue;
            sortBySize(nodes.spare);
            nodes.sorted = true;
            // Each move lets one instance serve a spare and an unfilled node, so the total falls
            // by one, smallest windows first. With a limit of 3, two spare and two unfilled nodes,
            // the total is 4: the first move brings it to 3, the loop stops, and one node is left
            // to create.
            for (size_t k = 0; k < nodes.spare.size() && k < nodes.unfilled.size(); ++k) {
                move(nodes.spare[k], nodes.unfilled[k]);
                --left;
                if (limit >= total - (k + 1)) break;
            }
        }
        return left;
    }

    // The pool of instances: spare windows of a type fill its unfilled
    // nodes, and the smallest spare windows go when that is not enough.
    void keepPoolLimit(int32_t left) {
        // Instances in use plus those still to be created, less the pool size. With 3 places free
        // and 5 nodes left, the excess is 2, so two moves or deletions are wanted. Zero or less
        // means everything fits.
        int32_t excess = int32_t(manager.usedInstances()) + left - int32_t(WindowManager::kPoolSize);
        for (uint16_t t = 0; t < WindowTypeRegistry::kMaxTypes && excess >= 1; ++t) {
            TypeNodes& nodes = types[t];
            if (nodes.spare.empty()) continue;
            if (!nodes.sorted) sortBySize(nodes.spare);
            nodes.sorted = true;
            size_t j = 0;
            for (uint16_t u : nodes.unfilled) {
                if (excess < 1) break;
                if (result.node(u).widget) continue;
                // j only moves forward through the type's spare nodes, past those that already
                // hold placeholders and past dying windows.
                while (j < nodes.spare.size() && !isUsableWindow(result.node(nodes.spare[j]).widget.get()))
                    ++j;
                if (j >= nodes.spare.size()) break;
                move(nodes.spare[j++], u);
                --excess;
            }
        }
        if (excess < 1) return;
        // Deletion goes by size across all types. If the usable windows run out, the loop ends
        // with the excess still above zero.
        sortBySize(spare);
        for (uint16_t s : spare) {
            if (excess < 1) break;
            QVWidget* w = result.node(s).widget.get();
            if (!isUsableWindow(w)) continue;
            w->removeAndDelete();
            --excess;
        }
    }
};

// A copy of a record of another set, appended nowhere yet.
uint16_t copyRecord(WindowSet& into, const WindowSetNode& from) {
    const uint16_t h = into.allocateNode();
    if (h != kNone) into.node(h) = from;
    return h;
}

} // namespace

void matchFloatingWindows(WindowSet& result, WindowSet& current, uint16_t holding, int32_t pass) {
    for (uint16_t c = result.firstChild(result.root()); c != kNone; c = result.nextSibling(c)) {
        WindowSetNode& n = result.node(c);
        // Nodes filled in an earlier pass are skipped, so with the passes run in order, windows
        // with their own viewport choose first.
        if (n.kind != Kind::Window || n.widget) continue;
        if ((pass == 0 && !n.viewport) || (pass == 1 && n.viewport)) continue;
        uint16_t best = kNone;
        int64_t bestDistance = 0;
        for (uint16_t h = current.firstChild(holding); h != kNone; h = current.nextSibling(h)) {
            if (current.node(h).id != n.id) continue;
            const int64_t d = centreDistance(n, current.node(h));
            // Strictly nearer, so the first of equals wins: distances 400, 100, 100 pick the
            // second held node.
            if (best == kNone || d < bestDistance) {
                best = h;
                bestDistance = d;
            }
        }
        if (best == kNone) continue;
        // The widget is taken before its record goes. Removing the record keeps the window from
        // being matched twice.
        n.widget = current.node(best).widget;
        current.removeSubtree(best);
    }
}

void placeWindows(WindowManager& manager, WindowSet& result) {
    Placement placement{manager, result, {}, {}, {}};
    placement.collect(result.root(), false);
    placement.keepPoolLimit(placement.keepTypeLimits());
}

void mergeAndPlace(WindowManager& manager, WindowSet& current, const WindowSet& target, WindowSet& result) {
    // The holding node belongs to current but is not linked under its root, so a walk from the
    // root does not meet the floating windows during the merge. If it cannot be allocated,
    // current's windows stay in place and result is untouched.
    const uint16_t holding = current.allocateNode();
    if (holding == kNone) return;
    for (uint16_t c = current.firstChild(current.root()); c != kNone;) {
        const uint16_t next = current.nextSibling(c);
        if (current.node(c).kind == Kind::Window) {
            current.unlink(c);
            current.appendChild(holding, c);
            current.node(c).applyFlags &= uint8_t(~kNew);
        }
        c = next;
    }
    WindowSetMerge(current, target, manager.registry())
        .buildResult(result, WindowSetMerge::TwinWindows::kNotKept);
    // Noted before the target's windows are appended, so that the carried ones can be put in
    // between later.
    const uint16_t last = result.lastChild(result.root());
    for (uint16_t c = target.firstChild(target.root()); c != kNone; c = target.nextSibling(c)) {
        if (target.node(c).kind != Kind::Window) continue;
        const uint16_t h = copyRecord(result, target.node(c));
        if (h == kNone) break;
        result.node(h).applyFlags = uint8_t((result.node(h).applyFlags | kNew) & ~(kRemoved | kPlaced));
        result.appendChild(result.root(), h);
    }
    for (int32_t pass = 0; pass < 3; ++pass) matchFloatingWindows(result, current, holding, pass);
    // What no target window took is carried over, in order, before the
    // target's floating windows.
    while (current.lastChild(holding) != kNone) {
        // Taken from the back and each inserted directly after last: held A, B, C go in as C, B, A
        // and end up as A, B, C.
        const uint16_t held = current.lastChild(holding);
        const uint16_t h = copyRecord(result, current.node(held));
        // Removed before the handle is tested, so the loop still advances when result has no node
        // left to give.
        current.removeSubtree(held);
        if (h == kNone) continue;
        // The removed mark makes collect list these windows as spare.
        result.node(h).applyFlags = uint8_t((result.node(h).applyFlags | kRemoved) & ~kNew);
        result.insertAfter(result.root(), h, last);
    }
    current.removeSubtree(holding);
    // No window is handed on here: a real window moves to another node
    // only where the placement's instance limits make it.
    placeWindows(manager, result);
}

} // namespace qv
