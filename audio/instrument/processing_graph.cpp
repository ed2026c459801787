/*
 * Turns the nodes and enabled edges into a run order and executes it. compile finds the strongly
 * connected components with Tarjan's algorithm, then orders them so that a component runs after
 * those that feed it. evaluate walks that order, giving whole blocks to acyclic nodes and single
 * samples to the members of cycles. It works from the tables of the last compile, so added nodes
 * or changed edges take effect only after another one.
 */
#include "audio/instrument/processing_graph.h"

#include <algorithm>
#include <utility>

namespace ostrel {

int32_t ProcessingGraph::addNode(const char* name, Body body) {
    nodes_.push_back({name, std::move(body)});
    // The index identifies the node in edges and also breaks ties in the run order.
    return static_cast<int32_t>(nodes_.size()) - 1;
}

void ProcessingGraph::visit(int32_t v) {
    visitIndex_[v] = lowLink_[v] = nextVisit_++;
    tarjanStack_.push_back(v);
    onStack_[v] = true;
    dfs_.push_back({v, 0});
}

// Tarjan's depth-first search with dfs_ in place of recursion; each frame remembers the next
// successor to look at. A successor already off tarjanStack_ belongs to a finished component and
// must not lower the low link.
void ProcessingGraph::strongConnect(int32_t v) {
    visit(v);
    while (!dfs_.empty()) {
        Frame& top = dfs_.back();
        const int32_t u = top.node;
        if (top.next < successors_[u].size()) {
            const int32_t w = successors_[u][top.next++];
            if (visitIndex_[w] < 0)
                visit(w); // may reallocate dfs_; top is not used afterwards
            else if (onStack_[w])
                lowLink_[u] = std::min(lowLink_[u], visitIndex_[w]);
            continue;
        }
        // No path from u leads back to an earlier open node, so everything above u on the stack,
        // and u itself, forms one component.
        if (lowLink_[u] == visitIndex_[u]) {
            componentStart_.push_back(static_cast<int32_t>(memberList_.size()));
            for (;;) {
                const int32_t w = tarjanStack_.back();
                tarjanStack_.pop_back();
                onStack_[w] = false;
                component_[w] = componentCount_;
                memberList_.push_back(w);
                if (w == u) break;
            }
            ++componentCount_;
        }
        dfs_.pop_back();
        // Stands in for the return from a recursive call: the parent inherits how far back its
        // child could reach.
        if (!dfs_.empty()) {
            const int32_t p = dfs_.back().node;
            lowLink_[p] = std::min(lowLink_[p], lowLink_[u]);
        }
    }
}

int32_t ProcessingGraph::componentSize(int32_t c) const {
    const int32_t end =
        c + 1 < componentCount_ ? componentStart_[c + 1] : static_cast<int32_t>(memberList_.size());
    return end - componentStart_[c];
}

std::vector<int32_t> ProcessingGraph::members(int32_t c) const {
    const int32_t begin = componentStart_[c];
    return {memberList_.begin() + begin, memberList_.begin() + begin + componentSize(c)};
}

void ProcessingGraph::compile() {
    const size_t n = nodes_.size();
    // Tables are sized only when the node count changes, so recompiling after an edge switch
    // reuses their storage. Per-component tables also get n entries, as there are at most n
    // components.
    if (visitIndex_.size() != n) {
        successors_.assign(n, {});
        visitIndex_.assign(n, -1);
        lowLink_.assign(n, 0);
        onStack_.assign(n, false);
        component_.assign(n, -1);
        selfLoop_.assign(n, false);
        inDegree_.assign(n, 0);
        smallestMember_.assign(n, 0);
        scheduled_.assign(n, false);
        tarjanStack_.reserve(n);
        memberList_.reserve(n);
        componentStart_.reserve(n);
        order_.reserve(n);
        dfs_.reserve(n);
    }
    for (auto& s : successors_) s.clear();
    std::fill(selfLoop_.begin(), selfLoop_.end(), false);
    for (const Edge& e : edges_) {
        if (!e.enabled) continue;
        // A self-edge does not affect the order, but evaluate needs the flag to run a lone node
        // sample by sample.
        if (e.from == e.to)
            selfLoop_[e.from] = true;
        else
            successors_[e.from].push_back(e.to);
    }
    std::fill(visitIndex_.begin(), visitIndex_.end(), -1);
    std::fill(component_.begin(), component_.end(), -1);
    tarjanStack_.clear();
    componentStart_.clear();
    memberList_.clear();
    nextVisit_ = 0;
    componentCount_ = 0;
    for (size_t v = 0; v < n; ++v)
        if (visitIndex_[v] < 0) strongConnect(static_cast<int32_t>(v));

    for (int32_t c = 0; c < componentCount_; ++c) {
        auto first = memberList_.begin() + componentStart_[c];
        auto last = first + componentSize(c);
        // Insertion sort; components are small.
        for (auto it = first + 1; it < last; ++it)
            for (auto k = it; k > first && *(k - 1) > *k; --k) std::iter_swap(k - 1, k);
        smallestMember_[c] = *first;
        inDegree_[c] = 0;
        scheduled_[c] = false;
    }
    // Parallel edges count separately here and are subtracted separately below, so the counts
    // still reach zero.
    for (size_t v = 0; v < n; ++v)
        for (int32_t s : successors_[v])
            if (component_[s] != component_[v]) ++inDegree_[component_[s]];

    order_.clear();
    for (int32_t round = 0; round < componentCount_; ++round) {
        int32_t pick = -1;
        for (int32_t c = 0; c < componentCount_; ++c) {
            if (scheduled_[c] || inDegree_[c] != 0) continue;
            // Among ready components the one with the lowest node index goes first, which makes
            // the order repeatable. With nodes 0, 1, 2 and one edge 2 to 0, the order is 1, 2, 0.
            if (pick < 0 || smallestMember_[c] < smallestMember_[pick]) pick = c;
        }
        if (pick < 0) break;
        scheduled_[pick] = true;
        order_.push_back(pick);
        const int32_t begin = componentStart_[pick];
        for (int32_t i = begin; i < begin + componentSize(pick); ++i) {
            const int32_t m = memberList_[i];
            for (int32_t s : successors_[m])
                if (component_[s] != pick) --inDegree_[component_[s]];
        }
    }
}

void ProcessingGraph::evaluate(uint32_t count) {
    for (int32_t c : order_) {
        const int32_t begin = componentStart_[c];
        const int32_t size = componentSize(c);
        if (size == 1 && !selfLoop_[memberList_[begin]]) {
            nodes_[memberList_[begin]].body(0, count);
            continue;
        }
        // A cycle of nodes 1 and 3 over two samples runs 1, 3 at sample 0, then 1, 3 at sample 1.
        // Node 1 therefore finds node 3's output only up to the previous sample.
        for (uint32_t j = 0; j < count; ++j)
            for (int32_t i = begin; i < begin + size; ++i) nodes_[memberList_[i]].body(j, 1);
    }
}

} // namespace ostrel
