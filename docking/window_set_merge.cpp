// The window-set merge: node and subtree merging over the diff's edit
// script, placing removed nodes, side strips, run ordering and the
// finishing pass that settles flags and sizes.
#include "docking/window_set_merge.h"

#include <algorithm>

#include "base/text_id.h"

namespace qv {

using namespace window_set_ops;

namespace {
using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;
constexpr uint8_t kNew = WindowSetNode::kApplyNew;
constexpr uint8_t kRemoved = WindowSetNode::kApplyRemoved;

// Fills r from a current node a and a target node b, either of which may be null. With no usable
// b, r becomes a copy of a marked removed. Otherwise r describes the target but takes over a's
// widget, and the target's own layout state is dropped in favour of a's. When a is missing or is
// itself still new there is no state to carry over, so r is marked new.
void mergeNode(const WindowSetNode* a, const WindowSetNode* b, WindowSetNode& r) {
    if (!b || (b->applyFlags & kRemoved)) {
        if (a) r = *a;
        r.diffIndex = -1;
        r.applyFlags = kRemoved;
        return;
    }
    r = *b;
    resetLayoutState(r);
    r.diffIndex = -1;
    r.applyFlags = 0;
    if (a) r.widget = a->widget;
    if (a && !(a->applyFlags & kNew))
        r.layoutState = a->layoutState;
    else
        r.applyFlags = kNew;
}

const WindowSetNode* nodeOrNull(const WindowSet& set, uint16_t h) {
    return h == kNone ? nullptr : &set.node(h);
}
} // namespace

// Works on copies because the merge writes diffIndex into both sets. Both go through the same
// tidying and normalising, so that they are compared in the same form.
WindowSetMerge::WindowSetMerge(const WindowSet& current, const WindowSet& target,
                               const WindowTypeRegistry& registry)
    : registry_(registry) {
    copyWindowSet(current_, current);
    copyWindowSet(target_, target);
    tidyWindowSet(current_, current_.root());
    tidyWindowSet(target_, target_.root());
    normaliseWindowSet(current_);
    normaliseWindowSet(target_);
}

// Copies the children of node, not node itself, below under, and gives each copy the same flags. A
// diffIndex of -1 says that a copy belongs to no edit record. When the set has no handle left, the
// branch ends early and keeps what was copied so far.
void WindowSetMerge::copySubtree(const WindowSet& from, uint16_t node, uint16_t under, uint8_t flags) {
    for (uint16_t c = from.firstChild(node); c != kNone; c = from.nextSibling(c)) {
        const uint16_t h = result_->allocateNode();
        if (h == kNone) return;
        result_->node(h) = from.node(c);
        result_->node(h).diffIndex = -1;
        result_->node(h).applyFlags = flags;
        result_->appendChild(under, h);
        copySubtree(from, c, h, flags);
    }
}

// Makes one result node per edit record. The script is in postorder, so walking it backwards meets
// parents before children and right siblings before left ones, and prepending restores the order:
// children at records 2 and 4 of a parent at 5 are prepended as 4, then 2. The walk starts at the
// last but one record because the last is the root pair, whose result already exists. Deleted
// nodes are created here but stay unlinked until placeRemoved.
void WindowSetMerge::createResultNodes(std::vector<EditRecord>& script) {
    for (int32_t i = int32_t(script.size()) - 2; i >= 0; --i) {
        EditRecord& rec = script[size_t(i)];
        const uint16_t h = result_->allocateNode();
        if (h == kNone) return;
        rec.result = {result_, h};
        WindowSetNode& r = result_->node(h);
        if (rec.op == kDiffDelete) {
            r = current_.node(rec.a.handle);
            r.applyFlags = kRemoved;
        } else {
            r = target_.node(rec.b.handle);
            r.applyFlags = 0;
            resetLayoutState(r);
            if (rec.op == kDiffInsert) {
                r.widget = nullptr;
                r.applyFlags = kNew;
            } else {
                const WindowSetNode& a = current_.node(rec.a.handle);
                r.widget = a.widget;
                r.layoutState = a.layoutState;
                // With fewer than two children in the target the axis arranges nothing, so the
                // current axis stays while the current container still has several children to lay
                // out.
                if (target_.childCount(rec.b.handle) < 2 && current_.childCount(rec.a.handle) > 1)
                    r.axis = a.axis;
            }
            // The target parent was visited earlier in this walk, or is the root pair set up by
            // mergeSubtree, so its diffIndex already names its record.
            const int32_t p = target_.node(target_.parent(rec.b.handle)).diffIndex;
            result_->prependChild(script[size_t(p)].result.handle, h);
        }
        r.diffIndex = i;
        if (rec.a.set) current_.node(rec.a.handle).diffIndex = i;
        if (rec.b.set) target_.node(rec.b.handle).diffIndex = i;
        if (r.kind == Kind::DockContainerMain) result_->dockContainerMainHandle = h;
    }
}

// Links the deleted nodes into the result. The first choice of parent is the result of the node's
// current parent; if that parent is deleted too and already placed, the node goes beside it
// instead of into it. The nearest earlier record that is not a delete can then pull the node into
// a deeper container, recognised by its lower diffIndex, since children precede parents in the
// script.
void WindowSetMerge::placeRemoved(std::vector<EditRecord>& script) {
    auto di = [&](uint16_t h) { return result_->node(h).diffIndex; };
    auto parentOf = [&](int32_t k) { return result_->parent(script[size_t(k)].result.handle); };
    for (int32_t i = int32_t(script.size()) - 2; i >= 0; --i) {
        EditRecord& rec = script[size_t(i)];
        if (rec.op != kDiffDelete) continue;
        const EditRecord& up = script[size_t(current_.node(current_.parent(rec.a.handle)).diffIndex)];
        uint16_t candidate = up.result.handle;
        if (up.op == kDiffDelete && result_->parent(candidate) != kNone)
            candidate = result_->parent(candidate);
        int32_t j = i - 1;
        while (j >= 0 && script[size_t(j)].op == kDiffDelete) --j;
        bool deferred = false;
        if (j >= 0 && parentOf(j) != kNone && di(parentOf(j)) < di(candidate)) {
            const uint16_t first = candidate;
            const uint16_t p = parentOf(j);
            candidate = p;
            // The earlier neighbour and its container are both inserted, so they say little about
            // where the old node stood. The scan goes back over the inserts to the nearest matched
            // record, climbing to outer parents on the way. It falls back to the first choice once
            // it climbs as far as that, and a delete ends it without a matched record.
            if (script[size_t(j)].op == kDiffInsert && di(p) >= 0 &&
                script[size_t(di(p))].op == kDiffInsert) {
                bool changed = false;
                int32_t stopAt = -1;
                for (int32_t k = j - 1; k >= 0; --k) {
                    const uint8_t op = script[size_t(k)].op;
                    if (op == kDiffDelete) break;
                    if (op == kDiffChange || op == kDiffKeep) {
                        stopAt = k;
                        break;
                    }
                    const uint16_t pk = parentOf(k);
                    if (pk == kNone || di(pk) <= di(candidate)) continue;
                    if (pk == first || di(pk) >= di(first)) {
                        candidate = first;
                        changed = false;
                        break;
                    }
                    candidate = pk;
                    changed = true;
                }
                const uint16_t ps = stopAt >= 0 ? parentOf(stopAt) : kNone;
                // With stopAt 2, j 4 and i 6, the deletes at 5 and 6 move to 3 and 4 and the
                // inserts to 5 and 6. When the walk reaches 4, the nearest record before the
                // deletes is the matched one at 2, so a delete is not deferred a second time.
                if (stopAt >= 0 && (changed || ps == kNone || di(ps) < di(candidate))) {
                    // The deletes after the scanned run go in front of it
                    // and are placed when the visit reaches them there.
                    std::rotate(script.begin() + stopAt + 1, script.begin() + j + 1, script.begin() + i + 1);
                    // Parents are looked up by diffIndex in the current set and compared by it in
                    // the result, so the moved records must be renumbered in all the sets before
                    // the walk goes on.
                    for (int32_t k = stopAt + 1; k <= i; ++k) {
                        EditRecord& moved = script[size_t(k)];
                        if (moved.a.set) current_.node(moved.a.handle).diffIndex = k;
                        if (moved.b.set) target_.node(moved.b.handle).diffIndex = k;
                        result_->node(moved.result.handle).diffIndex = k;
                    }
                    deferred = true;
                }
            }
        }
        if (!deferred) insertByDiffIndex(*result_, candidate, rec.result.handle);
    }
}

// Merges what lies below a and b into r, which the caller has already created and filled. If one
// side is missing, the other is copied whole as new or removed, and the distance counts as 0.
double WindowSetMerge::mergeSubtree(uint16_t a, uint16_t b, uint16_t r) {
    if (a == kNone || b == kNone) {
        if (b != kNone) copySubtree(target_, b, r, kNew);
        if (a != kNone) copySubtree(current_, a, r, kRemoved);
        return 0;
    }
    std::vector<EditRecord> script;
    const double distance =
        subtreeDistance({&current_, a}, {&target_, b}, currentWeights_, targetWeights_, script);
    if (script.empty()) return distance;
    const int32_t last = int32_t(script.size()) - 1;
    // The root pair must be entered before createResultNodes, because the top-level nodes find
    // their result parent through the diffIndex of the target root.
    script.back().result = {result_, r};
    current_.node(a).diffIndex = last;
    target_.node(b).diffIndex = last;
    result_->node(r).diffIndex = last;
    createResultNodes(script);
    placeRemoved(script);
    removedContainerPass(script);
    regroupPass(script);
    // Strips come through here as well; only the script of the content layout is kept, with the
    // changes the passes above made to it.
    if (a == current_.dockContainerMainHandle) script_ = script;
    return distance;
}

// Wraps the strips around the content from the inside out. Each new wrapper encloses the previous
// one, the first encloses the main dock container, so the order of the edit records decides the
// nesting.
void WindowSetMerge::mergeStrips() {
    std::vector<StripEditRecord> strips;
    stripDistance(currentStrips_, targetStrips_, currentWeights_, targetWeights_, strips);
    const uint32_t outerId = QVID("Outer").value;
    uint16_t wrapper = kNone;
    int32_t lastSide = -1;
    // The last record is left out. Writing k + 1 on the left keeps an empty list from wrapping the
    // unsigned size.
    for (size_t k = 0; k + 1 < strips.size(); ++k) {
        const StripEditRecord& s = strips[k];
        const uint16_t ta = s.a == kNone ? kNone : currentStrips_.tree.nodeData[s.a].setHandle;
        const uint16_t tb = s.b == kNone ? kNone : targetStrips_.tree.nodeData[s.b].setHandle;
        const int32_t side =
            s.b != kNone ? targetStrips_.tree.nodeData[s.b].side : currentStrips_.tree.nodeData[s.a].side;
        const uint32_t axis = side == 2 || side == 3 ? 1 : 0;
        const uint16_t h = result_->allocateNode();
        if (h == kNone) return;
        mergeNode(nodeOrNull(current_, ta), nodeOrNull(target_, tb), result_->node(h));
        // Flipping the lowest bit gives the opposite side: 0 and 1 are left and right, 2 and 3 top
        // and bottom. A right strip after a left one therefore shares its wrapper, while a top
        // strip opens a new one. Content and two strips make three children, after which the
        // wrapper is full.
        const bool reuse = wrapper != kNone && lastSide >= 0 &&
                           axis == ((lastSide == 2 || lastSide == 3) ? 1u : 0u) && side == (lastSide ^ 1) &&
                           result_->childCount(wrapper) < 3;
        if (!reuse) {
            const uint16_t inner = wrapper == kNone ? result_->dockContainerMainHandle : wrapper;
            const uint16_t w = wrapNodeInLayout(*result_, inner, axis, WindowSetNode::kAutoDeleteOne);
            if (w == kNone) {
                // The strip's node is not linked anywhere yet, so it has to be removed by hand.
                result_->removeSubtree(h);
                return;
            }
            wrapper = w;
            result_->node(w).id = outerId;
        }
        WindowSetNode& n = result_->node(h);
        n.diffIndex = -1;
        n.applyFlags = ta == kNone ? kNew : tb == kNone ? kRemoved : 0;
        // Right and bottom strips follow the content, left and top ones precede it.
        if (side == 1 || side == 3)
            result_->appendChild(wrapper, h);
        else
            result_->prependChild(wrapper, h);
        mergeSubtree(ta, tb, h);
        lastSide = side;
    }
}

// Groups neighbouring children of one class into runs and, where a removed and a new run meet,
// puts the lighter one first. Children are handled before their parent because classOf reads the
// live-content flag that the recursive call sets at its end.
void WindowSetMerge::orderRuns(uint16_t node) {
    for (uint16_t c = result_->firstChild(node); c != kNone; c = result_->nextSibling(c)) orderRuns(c);
    // 0 removed, 1 new, 2 live.
    auto classOf = [&](uint16_t h) {
        const uint8_t f = result_->node(h).applyFlags;
        if (f & kRemoved) return 0;
        if ((f & kNew) && !(f & WindowSetNode::kApplyHasLiveContent)) return 1;
        return 2;
    };
    struct Run {
        std::vector<uint16_t> nodes;
        int cls;
        double weight = 0;
    };
    std::vector<Run> runs;
    bool live = false;
    for (uint16_t c = result_->firstChild(node); c != kNone; c = result_->nextSibling(c)) {
        const int cls = classOf(c);
        // Removed children count as well; only a node whose children are all plainly new stays
        // without the flag.
        live |= cls != 1;
        if (runs.empty() || runs.back().cls != cls) runs.push_back({{}, cls});
        runs.back().nodes.push_back(c);
        runs.back().weight += resultWeights_[c].windowWeight + resultWeights_[c].cost;
    }
    size_t earlier = 0;
    for (size_t k = 1; k < runs.size(); ++k) {
        const Run& e = runs[earlier];
        const Run& later = runs[k];
        // A removed run of weight 300 before a new run of 100 is overtaken by it; equal weights
        // stay put. After a move, earlier keeps its value, because the heavier run now stands
        // directly before the next one.
        if (e.cls != 2 && later.cls != 2 && e.cls != later.cls && e.weight > later.weight) {
            for (uint16_t h : later.nodes) {
                result_->unlink(h);
                insertBefore(*result_, node, h, e.nodes.front());
            }
        } else {
            earlier = k;
        }
    }
    WindowSetNode& n = result_->node(node);
    if ((n.applyFlags & kRemoved) || (n.kind == Kind::Window && !(n.applyFlags & kNew)) || live)
        n.applyFlags |= WindowSetNode::kApplyHasLiveContent;
}

// Settles flags and extents from the leaves up, so each container reads final values from its
// children. The live-content flag left by orderRuns is cleared and set anew here, now meaning that
// some child stays.
void WindowSetMerge::finalise(uint16_t node) {
    for (uint16_t c = result_->firstChild(node); c != kNone; c = result_->nextSibling(c)) finalise(c);
    WindowSetNode& n = result_->node(node);
    constexpr uint8_t kOld = WindowSetNode::kApplyHasOldContent, kLive = WindowSetNode::kApplyHasLiveContent,
                      kEmptied = WindowSetNode::kApplyEmptied;
    n.applyFlags &= uint8_t(~(kOld | kLive | kEmptied));
    // A node without children never counts as emptied.
    bool emptied = result_->childCount(node) > 0;
    for (uint16_t c = result_->firstChild(node); c != kNone; c = result_->nextSibling(c)) {
        const WindowSetNode& x = result_->node(c);
        if (!(x.applyFlags & kNew) || (x.applyFlags & kOld)) n.applyFlags |= kOld;
        if (!(x.applyFlags & kRemoved) || (x.applyFlags & kLive)) n.applyFlags |= kLive;
        const bool gone =
            (x.applyFlags & kRemoved) ||
            ((x.applyFlags & kEmptied) && (x.autoDelete != 0 || x.kind == Kind::DockContainerMain));
        emptied &= gone;
    }
    if (emptied) n.applyFlags |= kEmptied;
    if (n.kind == Kind::Root || n.kind == Kind::DockContainer) return;
    if (n.layoutState.extentX == WindowSetNode::kUnknownExtent) {
        double x = 0, y = 0;
        int32_t known = 0;
        uint16_t lastKnown = kNone;
        for (uint16_t c = result_->firstChild(node); c != kNone; c = result_->nextSibling(c)) {
            const WindowSetNode::LayoutState& s = result_->node(c).layoutState;
            if (s.extentX == WindowSetNode::kUnknownExtent || s.extentY == WindowSetNode::kUnknownExtent)
                continue;
            ++known;
            lastKnown = c;
            // Extents add up along the axis and take the maximum across it: children of 300 by 200
            // and 100 by 250 give 400 by 250 on axis 0. Children with an unknown extent are passed
            // over.
            const bool sumX = n.kind != Kind::Tabs && n.axis != 1, sumY = n.kind != Kind::Tabs && n.axis == 1;
            x = sumX ? x + s.extentX : std::max(x, s.extentX);
            y = sumY ? y + s.extentY : std::max(y, s.extentY);
        }
        // A single known child, or the last known one in tabs, hands its whole layout state up to
        // the container. The child keeps only its extents and gets its dragScale as weight.
        if (known == 1 || (known > 0 && n.kind == Kind::Tabs)) {
            WindowSetNode& child = result_->node(lastKnown);
            n.layoutState = child.layoutState;
            const double cx = child.layoutState.extentX, cy = child.layoutState.extentY;
            resetLayoutState(child);
            child.layoutState.extentX = cx;
            child.layoutState.extentY = cy;
            child.layoutState.sizeWeight = child.dragScale;
        } else if (known > 1) {
            n.layoutState.extentX = x;
            n.layoutState.extentY = y;
        }
    }
    // Leaves keep the new or removed flag the merge gave them.
    if (result_->childCount(node) == 0) return;
    // A container whose children all go, goes with them; one that was
    // removed already stays removed even when it never deletes itself.
    if (emptied && (n.autoDelete != 0 || (n.applyFlags & kRemoved))) {
        n.applyFlags = uint8_t((n.applyFlags | kRemoved) & ~kNew);
    } else {
        // A surviving container is new only if it holds nothing old: an inserted container around
        // a kept window loses its new flag.
        n.applyFlags &= uint8_t(~(kRemoved | kNew));
        if (!(n.applyFlags & kOld)) n.applyFlags |= kNew;
    }
}

// The helpers reach the caller's set through result_, which is valid only during this call. The
// order is fixed: strips are collected with the weights, the content is merged before strips wrap
// it, and orderRuns must precede finalise, which rewrites the flag it uses. The returned distance
// covers the content layout alone, not the strips.
double WindowSetMerge::buildResult(WindowSet& result, TwinWindows twins) {
    result.clear();
    result_ = &result;
    result.setName(target_.name());
    result.setId(target_.id());
    computeNodeWeights(currentWeights_, current_, false, registry_);
    computeNodeWeights(targetWeights_, target_, false, registry_);
    collectStrips(currentStrips_, current_, currentWeights_);
    collectStrips(targetStrips_, target_, targetWeights_);
    const uint16_t dc = result.allocateNode();
    const uint16_t dcm = result.allocateNode();
    mergeNode(nodeOrNull(current_, current_.dockContainerHandle),
              nodeOrNull(target_, target_.dockContainerHandle), result.node(dc));
    result.appendChild(result.root(), dc);
    result.dockContainerHandle = dc;
    mergeNode(nodeOrNull(current_, current_.dockContainerMainHandle),
              nodeOrNull(target_, target_.dockContainerMainHandle), result.node(dcm));
    result.appendChild(dc, dcm);
    result.dockContainerMainHandle = dcm;
    const double distance =
        mergeSubtree(current_.dockContainerMainHandle, target_.dockContainerMainHandle, dcm);
    mergeStrips();
    // Weights are indexed by result handle, so they are computed once the strips have added their
    // nodes. Positions are ignored, so they do not influence which run is lighter.
    computeNodeWeights(resultWeights_, result, true, registry_);
    orderRuns(result.root());
    tidyWindowSet(result, result.root());
    finalise(result.root());
    if (twins == TwinWindows::kNotKept) joinTwinWindows(result, registry_);
    result_ = nullptr;
    return distance;
}

} // namespace qv
