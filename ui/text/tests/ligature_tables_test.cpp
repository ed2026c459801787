#include "ui/text/gsub/ligature_tables.h"

#include <gtest/gtest.h>

#include "base/thread_pool.h"
#include "ui/text/gsub/match_graph.h"
#include "ui/text/gsub/subtable_compile.h"
#include "ui/text/tests/gsub_writer.h"

namespace qv {
namespace {

Coverage cov(std::vector<uint16_t> glyphs) {
    Coverage c;
    c.format = 1;
    c.glyphs = std::move(glyphs);
    return c;
}

GsubLookup mapping(uint16_t from, uint16_t to) {
    GsubLookup l;
    l.lookupType = 1;
    SingleSubst s;
    s.format = 2;
    s.coverage = cov({from});
    s.substitutes = {to};
    l.singleSubsts.push_back(s);
    return l;
}

const uint16_t A = 1, B = 2, C = 3, D = 4, A2 = 11, B2 = 12;

TEST(SubtableCompile, Format3SingleInput) {
    MatchGraph g;
    ChainContextFormat3 f;
    f.inputCoverages = {cov({A})};
    f.lookups = {{0, 0}};
    const uint32_t start = compileChainFormat3(f, 0, {mapping(A, A2)}, g);
    ASSERT_EQ(g.node(start).singles.size(), 1u);
    const MatchState& s = g.state(g.node(start).singles[0].target);
    ASSERT_TRUE(s.match);
    EXPECT_EQ(s.match->inputLength, 1);
    ASSERT_EQ(s.match->outputs.size(), 1u);
    EXPECT_EQ(s.match->outputs[0].glyph, A2);
    EXPECT_EQ(s.match->forwardEnd, 1);
    EXPECT_EQ(s.match->backtrackStart, 0);
    EXPECT_EQ(s.forwardNode, -1);
}

TEST(SubtableCompile, Format3WithContext) {
    MatchGraph g;
    ChainContextFormat3 f;
    f.inputCoverages = {cov({A}), cov({B})};
    f.lookaheadCoverages = {cov({C})};
    f.backtrackCoverages = {cov({D})};
    f.lookups = {{1, 0}};
    const uint32_t start = compileChainFormat3(f, 0, {mapping(B, B2)}, g);
    const MatchState& s0 = g.state(g.node(start).singles[0].target);
    EXPECT_FALSE(s0.match);
    ASSERT_GE(s0.forwardNode, 0);
    const MatchNode& readB = g.node(uint32_t(s0.forwardNode));
    ASSERT_EQ(readB.singles.size(), 1u);
    EXPECT_EQ(readB.singles[0].glyph, B);
    const MatchState& s1 = g.state(readB.singles[0].target);
    EXPECT_FALSE(s1.match);
    const MatchNode& readC = g.node(uint32_t(s1.forwardNode));
    EXPECT_EQ(readC.singles[0].glyph, C);
    const MatchState& s2 = g.state(readC.singles[0].target);
    EXPECT_FALSE(s2.match);
    EXPECT_EQ(s2.forwardNode, -1);
    ASSERT_GE(s2.backwardNode, 0);
    const MatchNode& readD = g.node(uint32_t(s2.backwardNode));
    EXPECT_EQ(readD.singles[0].glyph, D);
    const MatchState& s3 = g.state(readD.singles[0].target);
    ASSERT_TRUE(s3.match);
    ASSERT_EQ(s3.match->outputs.size(), 2u);
    EXPECT_FALSE(s3.match->outputs[0].hasSubstitute);
    EXPECT_EQ(s3.match->outputs[1].glyph, B2);
    EXPECT_EQ(s3.match->inputLength, 2);
    EXPECT_EQ(s3.match->forwardEnd, 3);
    EXPECT_EQ(s3.match->backtrackStart, -1);
}

TEST(SubtableCompile, Format1RulesAndRangeCoverage) {
    MatchGraph g;
    ChainContextFormat1 f;
    f.coverage = cov({A});
    f.ruleSets = {std::vector<ChainRule>{{{}, {B}, {}, {{1, 0}}}, {{}, {C}, {}, {{1, 1}}}}};
    const uint32_t start = compileChainFormat1(f, 0, {mapping(B, 20), mapping(C, 30)}, g);
    ASSERT_EQ(g.node(start).singles.size(), 1u);
    const MatchState& afterA = g.state(g.node(start).singles[0].target);
    const MatchNode& next = g.node(uint32_t(afterA.forwardNode));
    ASSERT_EQ(next.singles.size(), 2u);
    const MatchInfo& ab = *g.state(next.singles[0].target).match;
    const MatchInfo& ac = *g.state(next.singles[1].target).match;
    EXPECT_EQ(ab.ruleOrdinal, 0);
    EXPECT_EQ(ab.outputs[1].glyph, 20);
    EXPECT_EQ(ac.ruleOrdinal, 1);
    EXPECT_EQ(ac.outputs[1].glyph, 30);

    ChainContextFormat1 r;
    r.coverage.format = 2;
    r.coverage.ranges = {{10, 12, 0}};
    for (uint16_t i = 0; i < 3; ++i)
        r.ruleSets.push_back(std::vector<ChainRule>{{{}, {uint16_t(40 + i)}, {}, {}}});
    const uint32_t s = compileChainFormat1(r, 0, {}, g);
    ASSERT_EQ(g.node(s).singles.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        const MatchState& st = g.state(g.node(s).singles[i].target);
        EXPECT_EQ(g.node(uint32_t(st.forwardNode)).singles[0].glyph, 40 + i) << "glyph " << 10 + i;
    }
}

TEST(SubtableCompile, Format2ClassesAndReverseChains) {
    MatchGraph g;
    ChainContextFormat2 f;
    f.coverage = cov({A, B});
    f.inputClasses.format = 2;
    f.inputClasses.ranges = {{A, A, 1}, {B, B, 2}, {C, D, 3}};
    f.classSets = {std::nullopt, std::vector<ChainRule>{{{}, {3}, {}, {}}}, std::nullopt};
    const uint32_t start = compileChainFormat2(f, 4, {}, g);
    ASSERT_EQ(g.node(start).singles.size(), 1u) << "class 2 has no set";
    const MatchState& afterA = g.state(g.node(start).singles[0].target);
    const MatchNode& next = g.node(uint32_t(afterA.forwardNode));
    ASSERT_EQ(next.ranges.size(), 1u);
    EXPECT_EQ(next.ranges[0].first, C);
    EXPECT_EQ(next.ranges[0].end, D + 1);
    EXPECT_EQ(g.state(next.ranges[0].target).match->subtableOrdinal, 4);

    ReverseChainSingle rev;
    rev.coverage = cov({5, 6, 7});
    rev.substitutes = {50};
    rev.lookaheadCoverages = {cov({8})};
    const uint32_t rs = compileReverseChain(rev, 0, {}, g);
    ASSERT_EQ(g.node(rs).singles.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const MatchState& s = g.state(g.node(rs).singles[i].target);
        const MatchState& end = g.state(g.node(uint32_t(s.forwardNode)).singles[0].target);
        ASSERT_TRUE(end.match);
        EXPECT_EQ(end.match->outputs[0].hasSubstitute, i == 0) << i;
        EXPECT_EQ(end.match->forwardEnd, 2);
    }
}

using namespace qv::test;

LigatureTables compile(const std::vector<uint8_t>& b, const volatile uint8_t* cancel = nullptr) {
    LigatureTables t;
    compileLigatureTables(t, b.data(), b.size(), cancel);
    return t;
}

TEST(LigatureTables, FontsWithoutAlternatesGiveNoLookups) {
    LigatureTables none;
    compileLigatureTables(none, nullptr, 0, nullptr);
    EXPECT_TRUE(none.lookups.empty());
    EXPECT_EQ(none.firstGlyph, 0);
    const LigatureTables singles = compile(gsub({{"calt", {0}}}, {lookup(1, {single1(coverage1({1}), 1)})}));
    EXPECT_TRUE(singles.lookups.empty());
    EXPECT_TRUE(singles.glyphTable.empty());
}

TEST(LigatureTables, LookupOrdinalsAndStartGlyphs) {
    std::vector<BlobPtr> lookups(6);
    for (BlobPtr& l : lookups) l = lookup(1, {});
    lookups[2] = lookup(6, {chain3({}, {coverage1({5, 12}), coverage2({{6, 9, 0}})}, {}, {}),
                            chain3({}, {coverage2({{6, 9, 0}})}, {coverage1({3})}, {})});
    lookups[5] = lookup(8, {reverse1(coverage1({12, 14}), {}, {}, {1, 2})});
    const LigatureTables t = compile(gsub({{"calt", {5, 2, 1}}}, lookups));
    ASSERT_EQ(t.lookups.size(), 2u);
    EXPECT_EQ(t.lookups[0].isForward, 1);
    EXPECT_EQ(t.lookups[1].isForward, 0);
    EXPECT_EQ(t.lookupRanges.size(), 2u);
    EXPECT_EQ(t.firstGlyph, 5);
    ASSERT_EQ(t.glyphTable.size(), 10u);
    const auto lookupsAt = [&](uint16_t glyph) {
        const GlyphLookups& e = t.glyphTable[size_t(glyph - t.firstGlyph)];
        return std::vector<uint32_t>(t.glyphLookupOrdinals.begin() + e.offset,
                                     t.glyphLookupOrdinals.begin() + e.offset + e.count);
    };
    for (uint16_t g : {5, 6, 7, 8, 9}) EXPECT_EQ(lookupsAt(g), std::vector<uint32_t>{0}) << g;
    EXPECT_EQ(lookupsAt(12), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(lookupsAt(14), std::vector<uint32_t>{1});
    EXPECT_EQ(t.glyphTable[10 - 5].count, 0);
    EXPECT_EQ(t.glyphTable[11 - 5].count, 0);
    EXPECT_EQ(t.glyphTable[13 - 5].count, 0);
}

TEST(LigatureTables, WriterSharesStatesAndWritesOutputs) {
    MatchGraph g;
    const uint32_t start = g.newNode(), shared = g.newState();
    MatchInfo m;
    m.inputLength = 2, m.forwardEnd = 2;
    m.outputs = {{0, 0}, {812, 1}};
    g.state(shared).match = m;
    g.node(start).setSingle(5, shared);
    g.node(start).ranges.push_back({6, 10, shared});
    LigatureTables t;
    StartGlyphs starts;
    writeLigatureTables(t, {{start, 1}}, g, starts);
    ASSERT_EQ(t.lookups.size(), 1u);
    EXPECT_EQ(t.lookups[0].startCount, 5);
    EXPECT_EQ(t.states.size(), 1u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.transitions[i].glyph, 5 + i);
        EXPECT_EQ(t.transitions[i].targetState, 0u);
    }
    ASSERT_EQ(t.matches.size(), 1u);
    EXPECT_EQ(t.outputGlyphs, (std::vector<uint16_t>{0xFFFF, 812}));
    EXPECT_EQ(t.matches[0].outputCount, 2);
    EXPECT_TRUE(t.glyphTable.empty());
}

TEST(LigatureTables, SpanAndTransitionLimits) {
    MatchGraph g;
    const uint32_t all = g.newNode(), s = g.newState();
    g.node(all).ranges.push_back({0, 0xFFFF, s});
    g.node(all).setSingle(0xFFFF, s);
    LigatureTables t;
    StartGlyphs starts;
    // Seventeen more nodes of 65535 glyphs: the sixteenth fills the
    // transitions to their bound.
    std::vector<LigatureStart> entries{{all, 1}};
    for (int i = 0; i < 17; ++i) {
        const uint32_t n = g.newNode();
        g.node(n).ranges.push_back({0, 0xFFFF, s});
        entries.push_back({n, 1});
    }
    writeLigatureTables(t, entries, g, starts);
    EXPECT_EQ(t.lookups[0].startCount, 0xFFFF);
    EXPECT_EQ(t.transitions[0xFFFE].glyph, 0xFFFE);
    EXPECT_EQ(t.transitions.size(), 0x100000u);
    EXPECT_EQ(t.lookups[16].startCount, 16);
    EXPECT_EQ(t.lookups[17].startCount, 0) << "no range is expanded past the bound";
}

TEST(LigatureTables, CancelBeforeTheFirstLookup) {
    const std::vector<uint8_t> b = gsub({{"calt", {0}}}, {lookup(6, {chain3({}, {coverage1({1})}, {}, {})})});
    EXPECT_EQ(compile(b).lookups.size(), 1u);
    const volatile uint8_t cancel = 1;
    const LigatureTables t = compile(b, &cancel);
    EXPECT_TRUE(t.lookups.empty());
    EXPECT_TRUE(t.states.empty());
}

// A table that would lay gigabytes (each input position multiplies the rule's
// frontier, and every lookahead step copied it whole) stops at the graph's
// bounds in bounded work; what was compiled up to there is written.
TEST(LigatureTables, AGraphAtItsBoundsStopsGrowingAndKeepsWhatItHolds) {
    const std::vector<uint8_t> b = longLookaheadChain();
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 1u);
    ASSERT_EQ(lookups[0].chainFormat3.size(), 1u);
    MatchGraph graph;
    compileChainFormat3(lookups[0].chainFormat3[0], 0, lookups, graph);
    EXPECT_TRUE(graph.full());
    // One step past the bound at most: a node and a state, the items and the outputs.
    EXPECT_LE(graph.nodeCount() + graph.stateCount(), kMatchGraphLimit + 2);
    EXPECT_LE(graph.work(), kMatchGraphWorkLimit + 0x100);

    for (const bool hugeFirst : {false, true}) {
        const LigatureTables t = compile(smallBesideHuge(hugeFirst));
        ASSERT_EQ(t.lookups.size(), 2u) << hugeFirst;
        EXPECT_LE(t.transitions.size(), 0x100000u);
        EXPECT_LE(t.states.size(), kMatchGraphLimit + 2);
        const LookupEntry& small = t.lookups[hugeFirst ? 1 : 0];
        if (hugeFirst) {
            EXPECT_EQ(small.startCount, 0) << "the full graph takes nothing more";
        } else {
            // The lookup compiled before the bound keeps its rule: A -> B.
            ASSERT_EQ(small.startCount, 1);
            const GlyphTransition& tr = t.transitions[small.startOffset];
            EXPECT_EQ(tr.glyph, 'A');
            const int32_t m = t.states[tr.targetState].matchIndex;
            ASSERT_GE(m, 0);
            EXPECT_EQ(t.outputGlyphs[t.matches[size_t(m)].outputOffset], 'B');
        }
    }
    // The same shape, small, compiles.
    EXPECT_EQ(compile(longLookaheadChain(2, 3)).lookups.size(), 1u);
}

TEST(LigatureTables, AffectedRanges) {
    struct Case {
        int32_t start, end;
        LigatureRanges want;
    };
    const std::vector<Case> cases = {
        {3, 12, {{0, 15}}},           {5, 7, {{0, 5}, {5, 7}, {10, 15}}},
        {15, 20, {{0, 5}, {10, 20}}}, {2, 4, {{0, 5}, {10, 15}}},
        {-3, 1, {{-3, 5}, {10, 15}}}, {6, 8, {{0, 5}, {6, 8}, {10, 15}}},
        {-1, 30, {{-1, 30}}},         {20, 22, {{0, 5}, {10, 15}, {20, 22}}},
    };
    for (const Case& c : cases) {
        LigatureRanges list{{0, 5}, {10, 15}};
        addAffectedRange(list, c.start, c.end);
        EXPECT_EQ(list, c.want) << c.start << ", " << c.end;
    }
    LigatureRanges empty;
    addAffectedRange(empty, 4, 6);
    EXPECT_EQ(empty, (LigatureRanges{{4, 6}}));
}

// Lookups nested deeper than the graph's and the writer's limits compile
// on a worker-sized stack without running out of it.
TEST(LigatureTables, DeepChainsStopAtTheLimits) {
    std::vector<BlobPtr> inputs;
    for (int i = 0; i < 700; ++i) inputs.push_back(coverage1({uint16_t(1 + i % 3)}));
    std::vector<BlobPtr> other = inputs;
    other.back() = coverage1({9});
    const std::vector<uint8_t> b =
        gsub({{"calt", {0}}}, {lookup(6, {chain3({}, inputs, {}, {}), chain3({}, other, {}, {})})});
    // On a pool worker, as the background compile runs.
    LigatureTables t;
    async::ThreadPool pool(1);
    pool.enqueue([&] { compileLigatureTables(t, b.data(), b.size(), nullptr); });
    pool.shutdown();
    ASSERT_EQ(t.lookups.size(), 1u);
    EXPECT_GT(t.states.size(), 500u);
    EXPECT_LT(t.states.size(), 1400u);
}

} // namespace
} // namespace qv
