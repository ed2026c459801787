// The removed-node passes of the merge: a container the target drops stays
// where most of its surviving content went, with its removed content
// inside, and a container that changes its split keeps its old grouping as
// removed copies while the new split expands.
#include <vector>

#include "docking/window_set_merge.h"

namespace qv {

using namespace window_set_ops;

namespace {
constexpr uint16_t kNone = WindowSet::kNone;
constexpr uint8_t kNew = WindowSetNode::kApplyNew;
constexpr uint8_t kRemoved = WindowSetNode::kApplyRemoved;
constexpr uint8_t kPlaced = WindowSetNode::kApplyPlaced;
} // namespace

const EditRecord* WindowSetMerge::recordOf(const std::vector<EditRecord>& script, const WindowSet& set,
                                           uint16_t h) const {
    if (h == kNone) return nullptr;
    const int32_t i = set.node(h).diffIndex;
    if (i < 0 || size_t(i) >= script.size()) return nullptr;
    const EditRecord& r = script[size_t(i)];
    const WindowSetRef self{&set, h};
    return r.a == self || r.b == self || r.result == self ? &r : nullptr;
}

EditRecord* WindowSetMerge::recordOf(std::vector<EditRecord>& script, const WindowSet& set,
                                     uint16_t h) const {
    return const_cast<EditRecord*>(recordOf(const_cast<const std::vector<EditRecord>&>(script), set, h));
}

double WindowSetMerge::keptWeight(const std::vector<EditRecord>& script, const WindowSet& set, uint16_t n,
                                  uint16_t limit, uint16_t& reported, int32_t depth) const {
    reported = kNone;
    const EditRecord* rec = recordOf(script, set, n);
    if (!rec || depth > kWindowSetMaxDepth) return 0;
    double sum = 0, best = 0;
    uint16_t bestReported = kNone;
    bool any = false;
    for (uint16_t c = set.firstChild(n); c != kNone; c = set.nextSibling(c)) {
        const EditRecord* cr = recordOf(script, set, c);
        if (!cr || (limit != kNone && !isAncestorOrSelf(*result_, limit, cr->result.handle))) continue;
        uint16_t r = kNone;
        const double v = keptWeight(script, set, c, limit, r, depth + 1);
        sum += v;
        if (!any || v > best) {
            best = v;
            bestReported = r;
            any = true;
        }
    }
    const uint16_t own = rec->result.handle;
    if ((result_->node(own).applyFlags & (kNew | kRemoved)) ||
        (limit != kNone && !isAncestorOrSelf(*result_, limit, own))) {
        reported = bestReported;
        return best;
    }
    reported = own;
    const bool isCurrent = rec->a == WindowSetRef{&set, n};
    return sum + (isCurrent ? currentWeights_[n].cost : targetWeights_[rec->b.handle].cost);
}

uint16_t WindowSetMerge::heaviestKeptChild(const std::vector<EditRecord>& script, const WindowSet& set,
                                           uint16_t n, uint16_t limit) const {
    double best = 0;
    uint16_t found = kNone;
    for (uint16_t c = set.firstChild(n); c != kNone; c = set.nextSibling(c)) {
        if (!recordOf(script, set, c)) continue;
        uint16_t r = kNone;
        const double v = keptWeight(script, set, c, limit, r, 1);
        if (v > best && r != kNone) {
            best = v;
            found = r;
        }
    }
    return found;
}

uint16_t WindowSetMerge::removedCopy(EditRecord& record) {
    const uint16_t copy = result_->allocateNode();
    if (copy == kNone) return kNone;
    const uint16_t kept = record.result.handle;
    WindowSetNode& c = result_->node(copy);
    c = current_.node(record.a.handle);
    c.applyFlags = kRemoved | kPlaced;
    c.diffIndex = result_->node(kept).diffIndex;
    WindowSetNode& k = result_->node(kept);
    k.widget = nullptr;
    resetLayoutState(k);
    k.applyFlags = kNew | kPlaced;
    k.diffIndex = -1;
    k.layoutState.sizeWeight = k.dragScale;
    record.result = {result_, copy};
    return copy;
}

void WindowSetMerge::rehomeChildren(std::vector<EditRecord>& script, uint16_t a, uint16_t r, uint16_t stop,
                                    bool duplicate, int32_t depth) {
    if (r == kNone || depth > kWindowSetMaxDepth) return;
    result_->node(r).applyFlags |= kPlaced;
    for (uint16_t c = current_.firstChild(a); c != kNone; c = current_.nextSibling(c)) {
        EditRecord* cr = recordOf(script, current_, c);
        if (!cr) continue;
        cr->rehomed = 1;
        const uint16_t rc = cr->result.handle;
        const uint8_t f = result_->node(rc).applyFlags;
        if ((f & kNew) || isAncestorOrSelf(*result_, rc, r)) continue;
        if (f & kRemoved) {
            result_->unlink(rc);
            result_->appendChild(r, rc);
            if (!(f & kPlaced)) rehomeChildren(script, c, rc, stop, duplicate, depth + 1);
        } else if (duplicate && rc != stop) {
            const uint16_t copy = removedCopy(*cr);
            if (copy == kNone) return;
            result_->appendChild(r, copy);
            rehomeChildren(script, c, copy, stop, duplicate, depth + 1);
        } else {
            result_->unlink(rc);
            result_->appendChild(r, rc);
            for (uint16_t p = result_->parent(rc); p != kNone; p = result_->parent(p))
                result_->node(p).applyFlags &= uint8_t(~kRemoved);
        }
    }
}

void WindowSetMerge::rehomeInto(std::vector<EditRecord>& script, uint16_t a, uint16_t r, uint16_t reference,
                                uint16_t stop) {
    bool moved = false;
    uint16_t previous = kNone;
    auto place = [&](uint16_t h) {
        if (previous != kNone)
            result_->insertAfter(r, h, previous);
        else if (reference == kNone)
            result_->appendChild(r, h);
        else
            insertBefore(*result_, r, h, reference);
        previous = h;
        moved = true;
    };
    for (uint16_t c = current_.firstChild(a); c != kNone; c = current_.nextSibling(c)) {
        EditRecord* cr = recordOf(script, current_, c);
        if (!cr) continue;
        const uint16_t rc = cr->result.handle;
        if (reference == kNone) {
            if (isAncestorOrSelf(*result_, r, rc)) continue;
        } else if (!isAncestorOrSelf(*result_, reference, rc)) {
            if (moved) break;
            continue;
        }
        if (rc == stop) {
            if (reference != kNone && result_->parent(reference) == r) previous = reference;
            continue;
        }
        if (isAncestorOrSelf(*result_, rc, r)) continue;
        if (result_->node(rc).applyFlags & kRemoved) {
            result_->unlink(rc);
            result_->node(rc).applyFlags |= kPlaced;
            place(rc);
            continue;
        }
        const uint16_t copy = removedCopy(*cr);
        if (copy == kNone) return;
        place(copy);
        rehomeChildren(script, c, copy, stop, true, 1);
    }
}

void WindowSetMerge::removedContainerPass(std::vector<EditRecord>& script) {
    for (int32_t i = int32_t(script.size()) - 2; i >= 0; --i) {
        EditRecord& rec = script[size_t(i)];
        if (rec.op != kDiffDelete || rec.rehomed) continue;
        rec.rehomed = 1;
        const uint16_t a = rec.a.handle, own = rec.result.handle;
        const uint16_t count = current_.childCount(a);
        if (count == 0 || (result_->node(own).applyFlags & kPlaced)) continue;
        if (count == 1) {
            const EditRecord* only = recordOf(script, current_, current_.firstChild(a));
            if (!only || only->op != kDiffDelete) continue;
        }
        const uint16_t heaviest = heaviestKeptChild(script, current_, a, kNone);
        // Tab pages are windows: a split does not go in among them, and a
        // tab group, which never dissolves itself, does not go around the
        // window that stays (it would stay a group of one page).
        if (result_->node(own).kind == WindowSetNode::Kind::Tabs ||
            (heaviest != kNone && result_->parent(heaviest) != kNone &&
             result_->node(result_->parent(heaviest)).kind == WindowSetNode::Kind::Tabs))
            continue;
        if (heaviest != kNone && !isAncestorOrSelf(*result_, own, heaviest)) {
            result_->unlink(own);
            insertBefore(*result_, result_->parent(heaviest), own, heaviest);
        }
        rehomeChildren(script, a, own, heaviest, true, 1);
    }
}

void WindowSetMerge::regroupChange(std::vector<EditRecord>& script, EditRecord& rec) {
    const uint16_t a = rec.a.handle, rn = rec.result.handle;
    const uint32_t axis = current_.node(a).axis;
    if (axis == result_->node(rn).axis || current_.childCount(a) < 2) return;
    if (target_.childCount(rec.b.handle) <= 1) {
        result_->node(rn).axis = axis;
        return;
    }
    rec.regrouped = 1;
    const uint16_t heaviest = heaviestKeptChild(script, current_, a, rn);
    if (heaviest == kNone) {
        const uint16_t copy = result_->allocateNode();
        if (copy == kNone) return;
        result_->node(copy) = current_.node(a);
        result_->node(copy).applyFlags = kRemoved | kPlaced;
        result_->node(copy).diffIndex = -1;
        result_->node(copy).widget = nullptr;
        result_->insertAfter(result_->parent(rn), copy, rn);
        rehomeChildren(script, a, copy, kNone, true, 1);
    } else if (axis == 1) {
        const uint16_t w = wrapNodeInLayout(*result_, rn, axis, WindowSetNode::kAutoDeleteOne);
        if (w != kNone) rehomeInto(script, a, w, rn, heaviest);
    } else {
        const uint16_t w = wrapNodeInLayout(*result_, heaviest, axis, WindowSetNode::kAutoDeleteOne);
        if (w != kNone) rehomeChildren(script, a, w, heaviest, true, 1);
    }
}

bool WindowSetMerge::staysTogether(const std::vector<EditRecord>& script, uint16_t o) const {
    uint16_t previous = kNone, shared = kNone;
    const uint32_t axis = current_.node(o).axis;
    for (uint16_t c = current_.firstChild(o); c != kNone; c = current_.nextSibling(c)) {
        const EditRecord* cr = recordOf(script, current_, c);
        if (!cr) continue;
        const uint16_t rc = cr->result.handle;
        if (previous != kNone) {
            const uint16_t lca = commonAncestor(*result_, previous, rc);
            if (lca == kNone || result_->node(lca).axis != axis) return false;
            const bool plain = result_->node(previous).gravity == WindowSetNode::kGravityAll &&
                               result_->node(rc).gravity == WindowSetNode::kGravityAll;
            if (plain && shared != kNone && lca != shared) return false;
            shared = lca;
        }
        previous = rc;
    }
    return true;
}

void WindowSetMerge::regroupInsert(std::vector<EditRecord>& script, EditRecord& rec) {
    const uint16_t rn = rec.result.handle;
    std::vector<uint16_t> children;
    for (uint16_t x = result_->firstChild(rn); x != kNone; x = result_->nextSibling(x)) children.push_back(x);
    uint16_t lastParent = kNone;
    for (uint16_t x : children) {
        const EditRecord* xr = recordOf(script, *result_, x);
        if (!xr || xr->op == kDiffInsert || (result_->node(x).applyFlags & kNew) || !xr->a.set) continue;
        const uint16_t o = current_.parent(xr->a.handle);
        if (o == kNone || o == lastParent) continue;
        lastParent = o;
        EditRecord* orec = recordOf(script, current_, o);
        if (current_.childCount(o) <= 1 || !orec || orec->regrouped || staysTogether(script, o)) continue;
        uint16_t stop = orec->b.set ? heaviestKeptChild(script, target_, orec->b.handle, rn)
                                    : heaviestKeptChild(script, current_, o, rn);
        for (uint16_t c = current_.firstChild(o); stop == kNone && c != kNone; c = current_.nextSibling(c)) {
            const EditRecord* cr = recordOf(script, current_, c);
            if (cr && isAncestorOrSelf(*result_, rn, cr->result.handle)) stop = cr->result.handle;
        }
        const uint16_t oResult = orec->result.handle;
        if (stop == kNone || stop == oResult) continue;
        uint16_t reference = kNone;
        if (isAncestorOrSelf(*result_, oResult, stop))
            for (reference = stop; result_->parent(reference) != oResult;)
                reference = result_->parent(reference);
        rehomeInto(script, o, oResult, reference, stop);
    }
}

void WindowSetMerge::regroupPass(std::vector<EditRecord>& script) {
    for (int32_t i = int32_t(script.size()) - 2; i >= 0; --i) {
        EditRecord& rec = script[size_t(i)];
        if (rec.rehomed || (result_->node(rec.result.handle).applyFlags & kPlaced)) continue;
        if (rec.op == kDiffChange || rec.op == kDiffKeep)
            regroupChange(script, rec);
        else if (rec.op == kDiffInsert)
            regroupInsert(script, rec);
    }
}

} // namespace qv
