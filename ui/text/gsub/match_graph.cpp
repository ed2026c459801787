#include "ui/text/gsub/match_graph.h"

namespace qv {

namespace {

template <class ValueOf> std::vector<ItemRun> splitRuns(const GlyphItem& item, ValueOf valueOf) {
    std::vector<ItemRun> runs;
    uint16_t value = 0;
    if (!item.isRange) {
        const bool has = valueOf(item.first, value);
        runs.push_back({item, has ? value : uint16_t(0), uint8_t(has)});
        return runs;
    }
    uint32_t runStart = item.first;
    uint16_t runValue = 0;
    bool runHas = valueOf(item.first, runValue);
    for (uint32_t g = uint32_t(item.first) + 1; g <= uint32_t(item.end); ++g) {
        bool has = false;
        if (g < item.end) has = valueOf(uint16_t(g), value);
        if (g < item.end && has == runHas && (!has || value == runValue)) continue;
        runs.push_back({GlyphItem::span(runStart, g), runHas ? runValue : uint16_t(0), uint8_t(runHas)});
        runStart = g, runValue = value, runHas = has;
    }
    return runs;
}

// The substitute a rule's lookups give one glyph at a position.
bool findSubstitute(const std::vector<SequenceLookup>& ruleLookups, const std::vector<GsubLookup>& lookups,
                    uint32_t position, uint16_t glyph, uint16_t& out) {
    for (const SequenceLookup& s : ruleLookups) {
        if (s.sequenceIndex != position || s.lookupListIndex >= lookups.size()) continue;
        for (const SingleSubst& subst : lookups[s.lookupListIndex].singleSubsts)
            if (subst.substitute(glyph, out)) return true;
    }
    return false;
}

// The runs of a range under the first single substitution that changes a
// glyph of it; the range itself without substitute when none does.
std::vector<ItemRun> substituteRuns(const std::vector<SequenceLookup>& ruleLookups,
                                    const std::vector<GsubLookup>& lookups, uint32_t position,
                                    const GlyphItem& item) {
    for (const SequenceLookup& s : ruleLookups) {
        if (s.sequenceIndex != position || s.lookupListIndex >= lookups.size()) continue;
        for (const SingleSubst& subst : lookups[s.lookupListIndex].singleSubsts) {
            std::vector<ItemRun> runs = splitBySubstitute(subst, item);
            for (const ItemRun& r : runs)
                if (r.hasValue) return runs;
        }
    }
    return {{item, 0, 0}};
}

} // namespace

void appendSourceRange(std::vector<GlyphItem>& items, uint16_t first, uint16_t last) {
    if (first > last) return;
    if (first == last) {
        items.push_back(GlyphItem::single(first));
    } else if (last == 0xFFFF) {
        items.push_back(GlyphItem::span(first, 0xFFFF));
        items.push_back(GlyphItem::single(0xFFFF));
    } else {
        items.push_back(GlyphItem::span(first, uint32_t(last) + 1));
    }
}

void MatchNode::setSingle(uint16_t glyph, uint32_t state) {
    uint32_t lo = 0, hi = singles.size();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (singles[mid].glyph < glyph)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < singles.size() && singles[lo].glyph == glyph)
        singles[lo].target = state;
    else
        singles.insert(lo, {glyph, state});
}

int64_t MatchNode::singleTarget(uint16_t glyph) const {
    uint32_t lo = 0, hi = singles.size();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (singles[mid].glyph < glyph)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < singles.size() && singles[lo].glyph == glyph ? int64_t(singles[lo].target) : -1;
}

void MatchNode::addTransition(const GlyphItem& item, uint32_t state) {
    if (item.isRange)
        ranges.push_back({item.first, item.end, state});
    else
        setSingle(item.first, state);
}

std::vector<IndexedItem> coverageItems(const Coverage& coverage, bool perGlyph) {
    std::vector<IndexedItem> out;
    if (coverage.format == 1) {
        out.reserve(coverage.glyphs.size());
        for (size_t i = 0; i < coverage.glyphs.size(); ++i)
            out.push_back({GlyphItem::single(coverage.glyphs[i]), uint32_t(i)});
    } else if (coverage.format == 2) {
        std::vector<GlyphItem> items;
        for (const CoverageRange& r : coverage.ranges) {
            if (!perGlyph) {
                items.clear();
                appendSourceRange(items, r.startGlyph, r.endGlyph);
                for (const GlyphItem& item : items) out.push_back({item, r.startCoverageIndex});
                continue;
            }
            for (uint32_t g = r.startGlyph; g <= r.endGlyph; ++g) {
                uint32_t index = 0;
                coverage.indexOf(uint16_t(g), index);
                out.push_back({GlyphItem::single(uint16_t(g)), index});
            }
        }
    }
    return out;
}

std::vector<GlyphItem> coverageGlyphItems(const Coverage& coverage) {
    std::vector<GlyphItem> out;
    for (const IndexedItem& i : coverageItems(coverage, false)) out.push_back(i.item);
    return out;
}

std::vector<GlyphItem> classItems(const ClassDef& classes, uint16_t value) {
    std::vector<GlyphItem> out;
    for (const ClassRange& r : classes.rangesOfClass(value)) appendSourceRange(out, r.startGlyph, r.endGlyph);
    return out;
}

std::vector<ItemRun> splitByClass(const ClassDef& classes, const GlyphItem& item) {
    if (classes.format != 2) return {{item, 0, 0}};
    return splitRuns(item, [&](uint16_t g, uint16_t& v) { return classes.classOf(g, v); });
}

std::vector<ItemRun> splitBySubstitute(const SingleSubst& subst, const GlyphItem& item) {
    return splitRuns(item, [&](uint16_t g, uint16_t& v) { return subst.substitute(g, v); });
}

void addInputStep(MatchGraph& graph, uint32_t nodeId, const std::vector<SequenceLookup>& ruleLookups,
                  const std::vector<GsubLookup>& lookups, uint32_t position, const GlyphItem& item,
                  std::vector<std::pair<uint32_t, StepOutput>>& results) {
    MatchNode& node = graph.node(nodeId);
    if (!item.isRange) {
        const int64_t existing = node.singleTarget(item.first);
        uint32_t state = 0;
        if (existing >= 0) {
            state = uint32_t(existing);
        } else {
            state = graph.newState();
            node.setSingle(item.first, state);
        }
        uint16_t substitute = 0;
        const bool has = findSubstitute(ruleLookups, lookups, position, item.first, substitute);
        results.push_back({state, {has ? substitute : uint16_t(0), uint8_t(has)}});
        return;
    }
    for (const ItemRun& run : substituteRuns(ruleLookups, lookups, position, item)) {
        const uint32_t state = graph.newState();
        node.addTransition(run.item, state);
        results.push_back({state, {run.value, run.hasValue}});
    }
}

void stepInput(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items, uint32_t position,
               const std::vector<SequenceLookup>& ruleLookups, const std::vector<GsubLookup>& lookups) {
    Frontier next;
    std::vector<std::pair<uint32_t, StepOutput>> results;
    for (const FrontierEntry& entry : frontier) {
        if (graph.full() || !graph.charge(items.size())) break;
        const uint32_t node = graph.newNode();
        graph.state(entry.state).forwardNode = int32_t(node);
        results.clear();
        for (const GlyphItem& item : items)
            addInputStep(graph, node, ruleLookups, lookups, position, item, results);
        if (!graph.charge(results.size() * (entry.outputs.size() + 1))) break;
        for (const auto& [state, output] : results) {
            FrontierEntry& e = next.emplace_back(FrontierEntry{state, entry.outputs});
            e.outputs.push_back(output);
        }
    }
    frontier = std::move(next);
}

namespace {

void stepAside(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items, bool forward) {
    Frontier next;
    std::unordered_set<uint32_t> seen;
    for (const FrontierEntry& entry : frontier) {
        if (!seen.insert(entry.state).second) continue;
        // Each entry lays a node, a state, the items and a copy of its outputs.
        if (graph.full() || !graph.charge(items.size() + entry.outputs.size())) break;
        MatchState& s = graph.state(entry.state);
        int32_t& link = forward ? s.forwardNode : s.backwardNode;
        if (link < 0) link = int32_t(graph.newNode());
        MatchNode& node = graph.node(uint32_t(link));
        const uint32_t v = graph.newState();
        for (const GlyphItem& item : items) node.addTransition(item, v);
        next.push_back({v, entry.outputs});
    }
    frontier = std::move(next);
}

} // namespace

void stepForward(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items) {
    stepAside(graph, frontier, items, true);
}

void stepBackward(MatchGraph& graph, Frontier& frontier, const std::vector<GlyphItem>& items) {
    stepAside(graph, frontier, items, false);
}

void finishRule(MatchGraph& graph, const Frontier& frontier, const MatchInfo& info) {
    for (const FrontierEntry& entry : frontier) {
        if (!graph.charge(entry.outputs.size() + 1)) return;
        MatchInfo m = info;
        m.outputs = entry.outputs;
        graph.state(entry.state).match = std::move(m);
    }
}

} // namespace qv
