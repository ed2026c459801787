// The union of match nodes: transitions on the same glyphs are combined so
// that each glyph leads to one state, the states met on shared glyphs are
// merged recursively, and of competing matches the earlier subtable (then
// the earlier rule) wins. A transition split into parts gets a deep copy of
// its target per part, so later merges into one part leave the others be.
//
// The receiving side is never shared: what the giver brings in is copied,
// and a state that several glyphs of the receiving node lead to (a rule's
// lookahead or backtrack coverage reaches one state) is copied for the one
// glyph merged into. A merge into a shared state would hand one glyph's
// new rules to all of them.
#include <algorithm>

#include "ui/text/gsub/match_graph.h"

namespace qv {

namespace {

bool mayNest(const MatchGraph& graph) {
    return graph.depth < kMatchGraphDepth && !graph.full();
}

CloneMemo& threadCloneMemo() {
    thread_local CloneMemo memo;
    return memo;
}

// Adds a transition from part to its own fresh copy of target, per part.
void addCopies(MatchGraph& graph, uint32_t node, const std::vector<GlyphItem>& parts, uint32_t target) {
    for (const GlyphItem& part : parts) {
        const uint32_t copy = freshCopy(graph, target);
        graph.node(node).addTransition(part, copy);
    }
}

// How many transitions of the receiving node lead to each of its states,
// as it was when the merge began (states added since are its own).
using InDegrees = std::unordered_map<uint32_t, uint32_t>;

InDegrees inDegrees(const MatchNode& node) {
    InDegrees counts;
    for (const SingleTransition& t : node.singles) ++counts[t.target];
    for (const RangeTransition& r : node.ranges) ++counts[r.target];
    return counts;
}

// The target of a's single transition on g, made its own first when other
// transitions share it.
uint32_t ownTarget(MatchGraph& graph, uint32_t a, uint16_t g, uint32_t target, InDegrees& counts) {
    auto it = counts.find(target);
    if (it == counts.end() || it->second <= 1) return target;
    --it->second;
    const uint32_t copy = freshCopy(graph, target);
    graph.node(a).setSingle(g, copy);
    return copy;
}

// Step 1 of a node merge: one single transition of b (g -> sB).
void mergeSingle(MatchGraph& graph, uint32_t a, uint16_t g, uint32_t sB, MergeVisited& visited,
                 InDegrees& counts) {
    MatchNode& node = graph.node(a);
    const int64_t sA = node.singleTarget(g);
    if (sA >= 0) {
        mergeStates(graph, ownTarget(graph, a, g, uint32_t(sA), counts), sB, visited);
        return;
    }
    for (size_t i = 0; i < node.ranges.size(); ++i) {
        const RangeTransition r = node.ranges[i];
        if (g < r.first || g >= r.end) continue;
        node.ranges.erase(node.ranges.begin() + ptrdiff_t(i));
        const uint32_t v = freshCopy(graph, sB);
        node.setSingle(g, v);
        mergeStates(graph, v, freshCopy(graph, r.target), visited);
        addCopies(graph, a, splitItemByGlyph(g, GlyphItem::span(r.first, r.end)).onlySecond, r.target);
        return;
    }
    const uint32_t v = freshCopy(graph, sB);
    graph.node(a).setSingle(g, v);
}

// Step 2.2: the ranges of a against the pieces of one range of b.
void mergeRangePieces(MatchGraph& graph, uint32_t a, uint32_t sB, std::vector<GlyphItem>& pieces,
                      MergeVisited& visited) {
    for (size_t i = 0; i < graph.node(a).ranges.size();) {
        const RangeTransition r = graph.node(a).ranges[i];
        const GlyphItem rA = GlyphItem::span(r.first, r.end);
        size_t k = 0;
        std::optional<ItemSplit> split;
        for (; k < pieces.size(); ++k) {
            if (pieces[k].isRange) {
                split = splitItems(pieces[k], rA);
                if (split->common) break;
                split.reset();
            } else if (rA.contains(pieces[k].first)) {
                break;
            }
        }
        if (k == pieces.size()) {
            ++i;
            continue;
        }
        graph.node(a).ranges.erase(graph.node(a).ranges.begin() + ptrdiff_t(i));
        if (split) {
            const uint32_t u = freshCopy(graph, r.target);
            graph.node(a).addTransition(*split->common, u);
            mergeStates(graph, u, freshCopy(graph, sB), visited);
            addCopies(graph, a, split->onlySecond, r.target);
            pieces.erase(pieces.begin() + ptrdiff_t(k));
            pieces.insert(pieces.begin() + ptrdiff_t(k), split->onlyFirst.begin(), split->onlyFirst.end());
        } else {
            const uint16_t g = pieces[k].first;
            const uint32_t v = freshCopy(graph, sB);
            graph.node(a).setSingle(g, v);
            mergeStates(graph, v, freshCopy(graph, r.target), visited);
            addCopies(graph, a, splitItemByGlyph(g, rA).onlySecond, r.target);
            pieces.erase(pieces.begin() + ptrdiff_t(k));
        }
    }
}

// Step 2 of a node merge: one range transition of b (rB -> sB).
void mergeRange(MatchGraph& graph, uint32_t a, const RangeTransition& rB, MergeVisited& visited,
                InDegrees& counts) {
    std::vector<GlyphItem> pieces{GlyphItem::span(rB.first, rB.end)};
    mergeRangePieces(graph, a, rB.target, pieces, visited);
    std::vector<uint16_t> glyphs;
    for (const SingleTransition& t : graph.node(a).singles) glyphs.push_back(t.glyph);
    for (uint16_t w : glyphs) {
        auto piece =
            std::find_if(pieces.begin(), pieces.end(), [&](const GlyphItem& p) { return p.contains(w); });
        if (piece == pieces.end()) continue;
        if (piece->isRange) {
            const std::vector<GlyphItem> parts = splitItemByGlyph(w, *piece).onlySecond;
            const ptrdiff_t at = piece - pieces.begin();
            pieces.erase(piece);
            pieces.insert(pieces.begin() + at, parts.begin(), parts.end());
        } else {
            pieces.erase(piece);
        }
        const int64_t target = graph.node(a).singleTarget(w);
        if (target >= 0)
            mergeStates(graph, ownTarget(graph, a, w, uint32_t(target), counts), freshCopy(graph, rB.target),
                        visited);
    }
    addCopies(graph, a, pieces, rB.target);
}

} // namespace

ItemSplit splitItemByGlyph(uint16_t g, const GlyphItem& r) {
    ItemSplit s;
    if (!r.contains(g)) {
        s.onlyFirst.push_back(GlyphItem::single(g));
        s.onlySecond.push_back(r);
        return s;
    }
    s.common = GlyphItem::single(g);
    if (r.isRange) {
        if (r.first < g) s.onlySecond.push_back(GlyphItem::span(r.first, g));
        if (uint32_t(g) + 1 < r.end) s.onlySecond.push_back(GlyphItem::span(uint32_t(g) + 1, r.end));
    }
    return s;
}

ItemSplit splitItems(const GlyphItem& a, const GlyphItem& b) {
    ItemSplit s;
    const uint32_t aEnd = a.last() + 1, bEnd = b.last() + 1;
    if (a.first < bEnd && b.first < aEnd)
        s.common = GlyphItem::span(std::max(a.first, b.first), std::min(aEnd, bEnd));
    if (a.first < b.first) s.onlyFirst.push_back(GlyphItem::span(a.first, std::min<uint32_t>(aEnd, b.first)));
    if (b.first < a.first)
        s.onlySecond.push_back(GlyphItem::span(b.first, std::min<uint32_t>(bEnd, a.first)));
    if (bEnd < aEnd) s.onlyFirst.push_back(GlyphItem::span(std::max<uint32_t>(a.first, bEnd), aEnd));
    if (aEnd < bEnd) s.onlySecond.push_back(GlyphItem::span(std::max<uint32_t>(b.first, aEnd), bEnd));
    return s;
}

uint32_t cloneState(MatchGraph& graph, uint32_t s, CloneMemo& memo) {
    if (auto it = memo.find(s); it != memo.end()) return it->second;
    const uint32_t c = graph.newState();
    memo.emplace(s, c);
    if (mayNest(graph)) {
        ++graph.depth;
        if (const int32_t f = graph.state(s).forwardNode; f >= 0)
            graph.state(c).forwardNode = int32_t(cloneNode(graph, uint32_t(f), memo));
        if (const int32_t b = graph.state(s).backwardNode; b >= 0)
            graph.state(c).backwardNode = int32_t(cloneNode(graph, uint32_t(b), memo));
        --graph.depth;
    }
    if (graph.state(s).match && graph.charge(graph.state(s).match->outputs.size()))
        graph.state(c).match = graph.state(s).match;
    return c;
}

uint32_t cloneNode(MatchGraph& graph, uint32_t n, CloneMemo& memo) {
    const uint32_t m = graph.newNode();
    const MatchNode& from = graph.node(n);
    if (!graph.charge(from.singles.size() + from.ranges.size())) return m;
    for (uint32_t i = 0; i < from.singles.size(); ++i) {
        const SingleTransition t = from.singles[i];
        const uint32_t c = cloneState(graph, t.target, memo);
        graph.node(m).setSingle(t.glyph, c);
    }
    for (size_t i = 0; i < from.ranges.size(); ++i) {
        const RangeTransition t = from.ranges[i];
        const uint32_t c = cloneState(graph, t.target, memo);
        graph.node(m).ranges.push_back({t.first, t.end, c});
    }
    return m;
}

uint32_t freshCopy(MatchGraph& graph, uint32_t s) {
    CloneMemo& memo = threadCloneMemo();
    memo.clear();
    return cloneState(graph, s, memo);
}

void mergeStates(MatchGraph& graph, uint32_t a, uint32_t b, MergeVisited& visited) {
    if (!visited.insert(uint64_t(a) << 32 | b).second) return;
    MatchState& sa = graph.state(a);
    const MatchState& sb = graph.state(b);
    if (sb.match && (!sa.match || sb.match->betterThan(*sa.match)) && graph.charge(sb.match->outputs.size()))
        sa.match = sb.match;
    for (const bool forward : {true, false}) {
        const int32_t from = forward ? graph.state(b).forwardNode : graph.state(b).backwardNode;
        int32_t& to = forward ? graph.state(a).forwardNode : graph.state(a).backwardNode;
        if (from < 0) continue;
        if (to < 0) {
            CloneMemo& memo = threadCloneMemo();
            memo.clear();
            const int32_t copy = int32_t(cloneNode(graph, uint32_t(from), memo));
            (forward ? graph.state(a).forwardNode : graph.state(a).backwardNode) = copy;
        } else
            mergeNodes(graph, uint32_t(to), uint32_t(from), visited);
    }
}

void mergeNodes(MatchGraph& graph, uint32_t a, uint32_t b, MergeVisited& visited) {
    if (!mayNest(graph)) return;
    ++graph.depth;
    const jx::SmallVector<SingleTransition, 8> singles = graph.node(b).singles;
    const std::vector<RangeTransition> ranges = graph.node(b).ranges;
    InDegrees counts = inDegrees(graph.node(a));
    for (const SingleTransition& t : singles) mergeSingle(graph, a, t.glyph, t.target, visited, counts);
    for (const RangeTransition& r : ranges) mergeRange(graph, a, r, visited, counts);
    --graph.depth;
}

uint32_t unionNodes(MatchGraph& graph, const std::vector<uint32_t>& startNodes) {
    const uint32_t node = graph.newNode();
    MergeVisited visited;
    for (uint32_t n : startNodes) mergeNodes(graph, node, n, visited);
    return node;
}

} // namespace qv
