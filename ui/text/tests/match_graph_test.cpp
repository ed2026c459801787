#include "ui/text/gsub/match_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qv {
namespace {

GsubLookup singleLookup(SingleSubst subst) {
    GsubLookup l;
    l.lookupType = 1;
    l.singleSubsts.push_back(std::move(subst));
    return l;
}

SingleSubst rangeSubst(uint16_t first, uint16_t last, uint16_t format, uint16_t delta,
                       std::vector<uint16_t> substitutes = {}) {
    SingleSubst s;
    s.format = format;
    s.coverage.format = 2;
    s.coverage.ranges.push_back({first, last, 0});
    s.deltaGlyphId = delta;
    s.substitutes = std::move(substitutes);
    return s;
}

MatchInfo info(int32_t subtable, int32_t rule = 0) {
    MatchInfo m;
    m.subtableOrdinal = subtable, m.ruleOrdinal = rule, m.inputLength = 1, m.forwardEnd = 1;
    return m;
}

TEST(MatchGraph, RangeInputUnderSingleSubstitutions) {
    MatchGraph graph;
    const std::vector<SequenceLookup> rule{{0, 0}};
    std::vector<std::pair<uint32_t, StepOutput>> results;
    {
        const std::vector<GsubLookup> lookups{singleLookup(rangeSubst(100, 199, 1, 1))};
        const uint32_t node = graph.newNode();
        addInputStep(graph, node, rule, lookups, 0, GlyphItem::span(100, 200), results);
        ASSERT_EQ(results.size(), 100u);
        EXPECT_EQ(graph.node(node).singles.size(), 100u);
        EXPECT_TRUE(graph.node(node).ranges.empty());
        for (uint32_t i = 0; i < 100; ++i) {
            EXPECT_EQ(graph.node(node).singles[i].glyph, 100 + i);
            EXPECT_TRUE(results[i].second.hasSubstitute);
            EXPECT_EQ(results[i].second.glyph, 101 + i);
        }
    }
    {
        results.clear();
        const std::vector<GsubLookup> lookups{
            singleLookup(rangeSubst(100, 199, 2, 0, std::vector<uint16_t>(100, 7)))};
        const uint32_t node = graph.newNode();
        addInputStep(graph, node, rule, lookups, 0, GlyphItem::span(100, 200), results);
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(graph.node(node).ranges.size(), 1u);
        EXPECT_EQ(graph.node(node).ranges[0].first, 100);
        EXPECT_EQ(graph.node(node).ranges[0].end, 200);
        EXPECT_EQ(results[0].second.glyph, 7);
        EXPECT_TRUE(results[0].second.hasSubstitute);
    }
    {
        // Part of the range substituted: runs with and without value.
        results.clear();
        const std::vector<GsubLookup> lookups{singleLookup(rangeSubst(12, 13, 1, 5))};
        const uint32_t node = graph.newNode();
        addInputStep(graph, node, rule, lookups, 0, GlyphItem::span(10, 20), results);
        ASSERT_EQ(results.size(), 4u);
        EXPECT_FALSE(results[0].second.hasSubstitute);
        EXPECT_EQ(results[1].second.glyph, 17);
        EXPECT_EQ(results[2].second.glyph, 18);
        EXPECT_FALSE(results[3].second.hasSubstitute);
        EXPECT_EQ(graph.node(node).ranges.size(), 2u);
        EXPECT_EQ(graph.node(node).singles.size(), 2u);
    }
}

TEST(MatchGraph, ItemsOfClassesAndCoverages) {
    ClassDef classes;
    classes.format = 2;
    classes.ranges = {{0xFF00, 0xFFFF, 3}, {5, 5, 3}, {6, 9, 4}};
    const std::vector<GlyphItem> items = classItems(classes, 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].isRange);
    EXPECT_EQ(items[0].first, 0xFF00);
    EXPECT_EQ(items[0].end, 0xFFFF);
    EXPECT_FALSE(items[1].isRange);
    EXPECT_EQ(items[1].first, 0xFFFF);
    EXPECT_FALSE(items[2].isRange);
    EXPECT_EQ(items[2].first, 5);

    const std::vector<ItemRun> runs = splitByClass(classes, GlyphItem::span(4, 11));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_FALSE(runs[0].hasValue);
    EXPECT_EQ(runs[1].value, 3);
    EXPECT_EQ(runs[2].value, 4);
    EXPECT_EQ(runs[2].item.first, 6);
    EXPECT_EQ(runs[2].item.end, 10);
    EXPECT_FALSE(runs[3].hasValue);

    Coverage c;
    c.format = 2;
    c.ranges = {{20, 22, 5}};
    const std::vector<IndexedItem> perGlyph = coverageItems(c, true);
    ASSERT_EQ(perGlyph.size(), 3u);
    EXPECT_EQ(perGlyph[2].item.first, 22);
    EXPECT_EQ(perGlyph[2].index, 7u);
    EXPECT_EQ(coverageItems(c, false).size(), 1u);
}

TEST(MatchGraph, LigatureLookupGivesNoSubstitute) {
    MatchGraph graph;
    GsubLookup ligature;
    ligature.lookupType = 4;
    const std::vector<GsubLookup> lookups{ligature};
    std::vector<std::pair<uint32_t, StepOutput>> results;
    addInputStep(graph, graph.newNode(), {{0, 0}}, lookups, 0, GlyphItem::single(5), results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].second.hasSubstitute);
    // A lookup index past the list, or another position, changes nothing either.
    results.clear();
    addInputStep(graph, graph.newNode(), {{0, 9}, {1, 0}}, lookups, 0, GlyphItem::single(5), results);
    EXPECT_FALSE(results[0].second.hasSubstitute);
}

TEST(MatchGraph, ElementsNeverMoveAndTheSizeLimitStopsInput) {
    MatchGraph graph;
    const uint32_t first = graph.newState();
    MatchState* address = &graph.state(first);
    const uint32_t node = graph.newNode();
    MatchNode* nodeAddress = &graph.node(node);
    for (int i = 0; i < 5000; ++i) graph.newState(), graph.newNode();
    EXPECT_EQ(address, &graph.state(first));
    EXPECT_EQ(nodeAddress, &graph.node(node));
    EXPECT_EQ(graph.newState(), 5001u) << "ids are the creation order";
    graph.state(4000).forwardNode = 7;
    EXPECT_EQ(graph.state(4000).forwardNode, 7);

    while (graph.nodeCount() + graph.stateCount() < kMatchGraphLimit) graph.newState();
    Frontier frontier{{first, {}}};
    const uint64_t nodes = graph.nodeCount();
    stepInput(graph, frontier, {GlyphItem::single(1)}, 1, {}, {});
    EXPECT_TRUE(frontier.empty());
    EXPECT_EQ(graph.nodeCount(), nodes);
}

TEST(MatchGraph, ContextStepsShareOneNodePerState) {
    MatchGraph graph;
    const uint32_t s = graph.newState();
    Frontier frontier{{s, {{9, 1}}}, {s, {{9, 1}}}};
    stepForward(graph, frontier, {GlyphItem::single(3), GlyphItem::span(10, 12)});
    ASSERT_EQ(frontier.size(), 1u) << "a repeated state is stepped once";
    const int32_t ahead = graph.state(s).forwardNode;
    ASSERT_GE(ahead, 0);
    EXPECT_EQ(graph.node(uint32_t(ahead)).singles.size(), 1u);
    EXPECT_EQ(graph.node(uint32_t(ahead)).ranges.size(), 1u);
    stepBackward(graph, frontier, {GlyphItem::single(4)});
    finishRule(graph, frontier, info(2));
    const MatchState& end = graph.state(frontier[0].state);
    ASSERT_TRUE(end.match);
    ASSERT_EQ(end.match->outputs.size(), 1u);
    EXPECT_EQ(end.match->outputs[0].glyph, 9);
    EXPECT_EQ(end.match->subtableOrdinal, 2);
}

// Union: a fixture of two nodes a and b built by hand.
struct Union : ::testing::Test {
    uint32_t stateWith(int32_t subtable, int32_t rule = 0) {
        const uint32_t s = g.newState();
        g.state(s).match = info(subtable, rule);
        return s;
    }
    // The target of glyph in node n (single first, then ranges).
    int64_t target(uint32_t n, uint16_t glyph) {
        const MatchNode& node = g.node(n);
        if (int64_t t = node.singleTarget(glyph); t >= 0) return t;
        for (const RangeTransition& r : node.ranges)
            if (glyph >= r.first && glyph < r.end) return r.target;
        return -1;
    }
    const MatchInfo* matchOf(uint32_t n, uint16_t glyph) {
        const int64_t t = target(n, glyph);
        return t >= 0 && g.state(uint32_t(t)).match ? &*g.state(uint32_t(t)).match : nullptr;
    }
    MatchGraph g;
};

TEST_F(Union, EmptyListAndPriorities) {
    const uint32_t empty = unionNodes(g, {});
    EXPECT_TRUE(g.node(empty).singles.empty() && g.node(empty).ranges.empty());

    const uint32_t a = g.newNode(), b = g.newNode();
    g.node(a).setSingle(1, stateWith(1));
    g.node(b).setSingle(1, stateWith(0));
    const uint32_t u = unionNodes(g, {a, b});
    ASSERT_EQ(g.node(u).singles.size(), 1u);
    EXPECT_EQ(matchOf(u, 1)->subtableOrdinal, 0);

    // Equal ordinals: the earlier operand keeps its match.
    const uint32_t c = g.newNode(), d = g.newNode();
    const uint32_t first = stateWith(0, 0);
    g.state(first).match->inputLength = 11;
    g.node(c).setSingle(2, first);
    g.node(d).setSingle(2, stateWith(0, 0));
    const uint32_t v = unionNodes(g, {c, d});
    EXPECT_EQ(matchOf(v, 2)->inputLength, 11);
    // A smaller rule ordinal wins within one subtable.
    const uint32_t e = g.newNode(), f = g.newNode();
    g.node(e).setSingle(3, stateWith(0, 2));
    g.node(f).setSingle(3, stateWith(0, 1));
    EXPECT_EQ(matchOf(unionNodes(g, {e, f}), 3)->ruleOrdinal, 1);
}

TEST_F(Union, SingleInsideARange) {
    const uint32_t a = g.newNode(), b = g.newNode();
    const uint32_t T = stateWith(5), U = stateWith(1);
    g.node(a).ranges.push_back({10, 20, T});
    g.node(b).setSingle(15, U);
    MergeVisited visited;
    mergeNodes(g, a, b, visited);
    const MatchNode& n = g.node(a);
    ASSERT_GE(n.singleTarget(15), 0);
    EXPECT_NE(n.singleTarget(15), int64_t(U)) << "the giver's state is copied in";
    EXPECT_EQ(matchOf(a, 15)->subtableOrdinal, 1)
        << "U's copy merged with a copy of T keeps its better match";
    ASSERT_EQ(n.ranges.size(), 2u);
    EXPECT_EQ(n.ranges[0].first, 10);
    EXPECT_EQ(n.ranges[0].end, 15);
    EXPECT_EQ(n.ranges[1].first, 16);
    EXPECT_EQ(n.ranges[1].end, 20);
    EXPECT_NE(n.ranges[0].target, T);
    EXPECT_NE(n.ranges[0].target, n.ranges[1].target) << "each part has its own copy";
    EXPECT_EQ(matchOf(a, 12)->subtableOrdinal, 5);
}

TEST_F(Union, RangeOverTwoRanges) {
    const uint32_t a = g.newNode(), b = g.newNode();
    const uint32_t T1 = stateWith(3), T2 = stateWith(4), U = stateWith(2);
    g.node(a).ranges.push_back({10, 20, T1});
    g.node(a).ranges.push_back({30, 40, T2});
    g.node(b).ranges.push_back({0, 50, U});
    MergeVisited visited;
    mergeNodes(g, a, b, visited);
    std::vector<std::pair<uint16_t, uint16_t>> spans;
    for (const RangeTransition& r : g.node(a).ranges) spans.push_back({r.first, r.end});
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans,
              (std::vector<std::pair<uint16_t, uint16_t>>{{0, 10}, {10, 20}, {20, 30}, {30, 40}, {40, 50}}));
    EXPECT_EQ(matchOf(a, 15)->subtableOrdinal, 2) << "old target's copy merged with U's copy";
    EXPECT_EQ(matchOf(a, 35)->subtableOrdinal, 2);
    EXPECT_EQ(matchOf(a, 5)->subtableOrdinal, 2);
    std::set<int64_t> targets;
    for (uint16_t g0 : {5, 15, 25, 35, 45}) targets.insert(target(a, g0));
    EXPECT_EQ(targets.size(), 5u) << "no part shares its state";
    EXPECT_FALSE(targets.count(T1) || targets.count(T2) || targets.count(U));
}

TEST_F(Union, RangeMeetingASingleAndARange) {
    const uint32_t a = g.newNode(), b = g.newNode();
    const uint32_t T = stateWith(1), R = stateWith(6), U = stateWith(0);
    g.node(a).setSingle(10, T);
    g.node(a).ranges.push_back({11, 20, R});
    g.node(b).ranges.push_back({10, 12, U});
    MergeVisited visited;
    mergeNodes(g, a, b, visited);
    const MatchNode& n = g.node(a);
    EXPECT_EQ(n.singleTarget(10), int64_t(T)) << "glyph 10 keeps T";
    EXPECT_EQ(g.state(T).match->subtableOrdinal, 0) << "merged with a copy of U";
    ASSERT_GE(n.singleTarget(11), 0) << "11 split off the range";
    EXPECT_EQ(matchOf(a, 11)->subtableOrdinal, 0);
    EXPECT_EQ(matchOf(a, 15)->subtableOrdinal, 6);
    ASSERT_EQ(n.ranges.size(), 1u);
    EXPECT_EQ(n.ranges[0].first, 12);
}

TEST_F(Union, SharedStatesCopiedOnceAndPairsMergedOnce) {
    // S reachable from n along two transitions.
    const uint32_t root = stateWith(0), n = g.newNode(), S = stateWith(1);
    g.state(root).forwardNode = int32_t(n);
    g.node(n).setSingle(1, S);
    g.node(n).setSingle(2, S);
    const uint64_t before = g.stateCount();
    const uint32_t copy = freshCopy(g, root);
    EXPECT_EQ(g.stateCount() - before, 2u) << "root and S once each";
    const MatchNode& copied = g.node(uint32_t(g.state(copy).forwardNode));
    EXPECT_EQ(copied.singles[0].target, copied.singles[1].target);
    EXPECT_NE(copied.singles[0].target, S);

    MergeVisited visited;
    const uint32_t x = stateWith(3), y = stateWith(2);
    mergeStates(g, x, y, visited);
    EXPECT_EQ(g.state(x).match->subtableOrdinal, 2);
    g.state(y).match->subtableOrdinal = 0;
    mergeStates(g, x, y, visited);
    EXPECT_EQ(g.state(x).match->subtableOrdinal, 2) << "a pair is merged only once";
}

// Two glyphs of the receiving node lead to one state (one rule's context
// coverage); a rule merged in on one of them must not reach the other.
TEST_F(Union, AStateSharedByTwoGlyphsIsCopiedForTheOneMergedInto) {
    const uint32_t a = g.newNode(), b = g.newNode();
    const uint32_t S = stateWith(3);
    g.node(a).setSingle('x', S);
    g.node(a).setSingle('y', S);
    const uint32_t T = g.newState(), ahead = g.newNode();
    g.state(T).forwardNode = int32_t(ahead);
    g.node(ahead).setSingle('q', stateWith(0));
    g.node(b).setSingle('x', T);
    MergeVisited visited;
    mergeNodes(g, a, b, visited);
    EXPECT_EQ(target(a, 'y'), int64_t(S));
    EXPECT_EQ(g.state(S).forwardNode, -1) << "y does not continue with q";
    const int64_t x = target(a, 'x');
    ASSERT_NE(x, int64_t(S));
    ASSERT_GE(g.state(uint32_t(x)).forwardNode, 0);
    EXPECT_EQ(g.state(uint32_t(x)).match->subtableOrdinal, 3);
    EXPECT_NE(g.state(uint32_t(x)).forwardNode, int32_t(ahead)) << "the giver's node is copied, not shared";
}

TEST_F(Union, DepthLimit) {
    const uint32_t a = g.newNode(), b = g.newNode();
    g.node(b).setSingle(1, stateWith(0));
    g.depth = kMatchGraphDepth;
    MergeVisited visited;
    mergeNodes(g, a, b, visited);
    EXPECT_TRUE(g.node(a).singles.empty());
    const uint32_t s = stateWith(4), n = g.newNode();
    g.state(s).forwardNode = int32_t(n);
    const uint32_t c = freshCopy(g, s);
    EXPECT_EQ(g.state(c).forwardNode, -1);
    ASSERT_TRUE(g.state(c).match);
    EXPECT_EQ(g.state(c).match->subtableOrdinal, 4);
    g.depth = 0;
}

} // namespace
} // namespace qv
