#include "ui/text/gsub/gsub_reader.h"

#include <gtest/gtest.h>

#include "ui/text/tests/gsub_writer.h"

namespace qv {
namespace {

using namespace qv::test;

uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}

// The absolute position of subtable s of lookup l.
size_t subtablePosition(const std::vector<uint8_t>& b, size_t l, size_t s) {
    const size_t list = be16(b, 8);
    const size_t lookupAt = list + be16(b, list + 2 + 2 * l);
    return lookupAt + be16(b, lookupAt + 6 + 2 * s);
}

// A 'calt' feature of one format 3 lookup (A B -> A B') and a single
// substitution lookup it calls.
std::vector<uint8_t> simpleCalt(uint16_t major = 1, uint16_t minor = 0) {
    return gsub({{"calt", {0}}},
                {lookup(6, {chain3({}, {coverage1({1}), coverage1({2})}, {}, {{1, 1}})}),
                 lookup(1, {single1(coverage1({2}), 10)})},
                major, minor);
}

TEST(GsubReader, HeaderChecksGiveNothing) {
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    const std::vector<uint8_t> good = simpleCalt();
    readGsubCalt(good.data(), 9, lookups, calt);
    EXPECT_TRUE(lookups.empty() && calt.empty());
    readGsubCalt(nullptr, 100, lookups, calt);
    EXPECT_TRUE(lookups.empty() && calt.empty());
    for (uint16_t major : {0, 2}) {
        const std::vector<uint8_t> b = simpleCalt(major);
        readGsubCalt(b.data(), b.size(), lookups, calt);
        EXPECT_TRUE(lookups.empty() && calt.empty()) << major;
    }
    const std::vector<uint8_t> minor1 = simpleCalt(1, 1);
    readGsubCalt(minor1.data(), minor1.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(calt, std::vector<uint16_t>{0});
    EXPECT_EQ(lookups[0].lookupType, 6);
    ASSERT_EQ(lookups[0].chainFormat3.size(), 1u);
    EXPECT_EQ(lookups[0].chainFormat3[0].inputCoverages.size(), 2u);
    EXPECT_EQ(lookups[1].singleSubsts.size(), 1u);
    // Reading again clears what was there.
    readGsubCalt(nullptr, 0, lookups, calt);
    EXPECT_TRUE(lookups.empty() && calt.empty());
}

TEST(GsubReader, OnlyTheExactCaltTagCounts) {
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    for (const char* tag : {"CALT", "cal ", "calT", "liga"}) {
        const std::vector<uint8_t> b = gsub({{tag, {0}}}, {lookup(6, {})});
        readGsubCalt(b.data(), b.size(), lookups, calt);
        EXPECT_TRUE(calt.empty()) << tag;
        EXPECT_TRUE(lookups.empty()) << tag;
    }
}

TEST(GsubReader, CaltIndicesOfEveryRecordSortedAndDistinct) {
    std::vector<BlobPtr> four;
    for (int i = 0; i < 4; ++i) four.push_back(lookup(6, {}));
    const std::vector<uint8_t> b = gsub({{"calt", {3, 1}}, {"liga", {2}}, {"calt", {3, 5}}}, four);
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), lookups, calt);
    EXPECT_EQ(calt, (std::vector<uint16_t>{1, 3, 5}));
    EXPECT_EQ(lookups.size(), 4u) << "index 5 past the list stays listed";
}

TEST(GsubReader, ExtensionLookupsReadThroughTheirOffsets) {
    BlobPtr rule = chain3({}, {coverage1({4})}, {coverage1({5})}, {});
    const std::vector<uint8_t> b =
        gsub({{"calt", {0}}}, {extensionLookup(6, {rule, chain3({}, {coverage1({7})}, {}, {})})});
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].lookupType, 6);
    ASSERT_EQ(lookups[0].chainFormat3.size(), 2u);
    EXPECT_EQ(lookups[0].chainFormat3[0].lookaheadCoverages[0].glyphs, std::vector<uint16_t>{5});

    // The second extension record points past the end: only it is skipped.
    std::vector<uint8_t> broken = b;
    const size_t ext = subtablePosition(broken, 0, 1);
    broken[ext + 4] = 0x7F;
    readGsubCalt(broken.data(), broken.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].lookupType, 6);
    ASSERT_EQ(lookups[0].chainFormat3.size(), 1u);
    EXPECT_EQ(lookups[0].chainFormat3[0].inputCoverages[0].glyphs, std::vector<uint16_t>{4});
}

TEST(GsubReader, Format3WithLookaheadPastTheEndIsDropped) {
    std::vector<uint8_t> b =
        gsub({{"calt", {0}}},
             {lookup(6, {chain3({}, {coverage1({1})}, {}, {}), chain3({}, {coverage1({2})}, {}, {})})});
    const size_t sub = subtablePosition(b, 0, 0);
    ASSERT_EQ(be16(b, sub), 3);
    // backtrack count 0 at +2, input count 1 and its offset, lookahead count at +8.
    b[sub + 8] = 0xFF, b[sub + 9] = 0xFF;
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].lookupType, 6);
    ASSERT_EQ(lookups[0].chainFormat3.size(), 1u);
    EXPECT_EQ(lookups[0].chainFormat3[0].inputCoverages[0].glyphs, std::vector<uint16_t>{2});
}

TEST(GsubReader, ClassDefinitions) {
    struct Case {
        const char* what;
        BlobPtr table;
        std::vector<ClassRange> ranges;
    };
    const std::vector<Case> cases = {
        {"format 1 near the end of the glyph ids",
         classDef1(0xFFFE, {1, 2, 3, 4, 5}),
         {{0xFFFE, 0xFFFE, 1}, {0xFFFF, 0xFFFF, 2}}},
        {"class 0 makes no range", classDef1(3, {0, 2, 0}), {{4, 4, 2}}},
        {"equal neighbours join", classDef1(10, {4, 4, 4, 0, 4, 5}), {{10, 12, 4}, {14, 14, 4}, {15, 15, 5}}},
        {"format 2 as stored", classDef2({{30, 20, 1}, {5, 9, 0}}), {{30, 20, 1}, {5, 9, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> b = serialise(c.table);
        const ClassDef d = readClassDef(b.data(), b.size(), 0);
        EXPECT_EQ(d.format, 2) << c.what;
        ASSERT_EQ(d.ranges.size(), c.ranges.size()) << c.what;
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(d.ranges[i].startGlyph, c.ranges[i].startGlyph) << c.what;
            EXPECT_EQ(d.ranges[i].endGlyph, c.ranges[i].endGlyph) << c.what;
            EXPECT_EQ(d.ranges[i].classValue, c.ranges[i].classValue) << c.what;
        }
    }
    const std::vector<uint8_t> b = serialise(classDef1(10, {4, 4, 4}));
    const ClassDef truncated = readClassDef(b.data(), b.size() - 1, 0);
    EXPECT_EQ(truncated.format, 1);
    EXPECT_TRUE(truncated.ranges.empty());
    uint16_t value = 0;
    EXPECT_FALSE(truncated.classOf(10, value));
    const ClassDef d = readClassDef(b.data(), b.size(), 0);
    EXPECT_TRUE(d.classOf(11, value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(d.classOf(13, value)) << "no implied class 0";
    EXPECT_EQ(readClassDef(b.data(), 3, 0).format, 0);
}

TEST(GsubReader, CoverageIndicesAndSingleSubstitution) {
    const std::vector<uint8_t> c2 = serialise(coverage2({{20, 29, 5}, {23, 40, 100}}));
    const Coverage coverage = readCoverage(c2.data(), c2.size(), 0);
    uint32_t index = 0;
    ASSERT_TRUE(coverage.indexOf(23, index));
    EXPECT_EQ(index, 8u) << "the first range holding the glyph";
    ASSERT_TRUE(coverage.indexOf(35, index));
    EXPECT_EQ(index, 112u);
    EXPECT_FALSE(coverage.indexOf(19, index));
    const Coverage cut = readCoverage(c2.data(), c2.size() - 1, 0);
    EXPECT_EQ(cut.format, 2);
    EXPECT_FALSE(cut.indexOf(23, index));

    const std::vector<uint8_t> s1 = serialise(single1(coverage1({0, 5}), 0xFFFF));
    const SingleSubst delta = readSingleSubst(s1.data(), s1.size(), 0);
    uint16_t out = 0;
    ASSERT_TRUE(delta.substitute(0, out));
    EXPECT_EQ(out, 0xFFFF);
    ASSERT_TRUE(delta.substitute(5, out));
    EXPECT_EQ(out, 4);
    EXPECT_FALSE(delta.substitute(6, out));

    const std::vector<uint8_t> s2 = serialise(single2(coverage1({8, 9, 10}), {80, 90}));
    const SingleSubst listed = readSingleSubst(s2.data(), s2.size(), 0);
    ASSERT_TRUE(listed.substitute(9, out));
    EXPECT_EQ(out, 90);
    EXPECT_FALSE(listed.substitute(10, out)) << "index past the substitutes";
}

TEST(GsubReader, ChainRules) {
    for (uint16_t inputCount : {0, 1}) {
        const std::vector<uint8_t> b = {0, 0, uint8_t(inputCount >> 8), uint8_t(inputCount), 0, 0, 0, 0};
        ChainRule rule;
        ASSERT_TRUE(readChainRule(b.data(), b.size(), 0, rule)) << inputCount;
        EXPECT_TRUE(rule.input.empty());
        EXPECT_TRUE(rule.lookups.empty());
    }
    const std::vector<uint8_t> full = serialise(chainRule({{1, 2}, {3}, {4, 5, 6}, {{0, 7}, {1, 8}}}));
    ChainRule rule;
    ASSERT_TRUE(readChainRule(full.data(), full.size(), 0, rule));
    EXPECT_EQ(rule.backtrack, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(rule.input, (std::vector<uint16_t>{3}));
    EXPECT_EQ(rule.lookahead, (std::vector<uint16_t>{4, 5, 6}));
    ASSERT_EQ(rule.lookups.size(), 2u);
    EXPECT_EQ(rule.lookups[1].lookupListIndex, 8);
    for (size_t n = 0; n < full.size(); ++n) EXPECT_FALSE(readChainRule(full.data(), n, 0, rule)) << n;
}

TEST(GsubReader, RuleSetsAbsentOrPartial) {
    const std::vector<uint8_t> b =
        gsub({{"calt", {0}}},
             {lookup(6, {chain1(coverage1({1, 2, 3}), {std::nullopt, std::vector<Rule>{{{}, {4}, {}, {}}},
                                                       RuleSet(std::vector<Rule>{})}),
                         chain2(coverage1({1}), classDef2({}), classDef1(1, {1}), classDef2({}),
                                {std::nullopt, std::vector<Rule>{{{}, {1, 1}, {}, {{0, 0}}}}})})});
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), lookups, calt);
    ASSERT_EQ(lookups.size(), 1u);
    const GsubLookup& l = lookups[0];
    ASSERT_EQ(l.chainFormat1.size(), 1u);
    ASSERT_EQ(l.chainFormat1[0].ruleSets.size(), 3u);
    EXPECT_FALSE(l.chainFormat1[0].ruleSets[0]);
    ASSERT_TRUE(l.chainFormat1[0].ruleSets[1]);
    EXPECT_EQ((*l.chainFormat1[0].ruleSets[1])[0].input, std::vector<uint16_t>{4});
    ASSERT_TRUE(l.chainFormat1[0].ruleSets[2]);
    EXPECT_TRUE(l.chainFormat1[0].ruleSets[2]->empty());
    ASSERT_EQ(l.chainFormat2.size(), 1u);
    EXPECT_EQ(l.chainFormat2[0].inputClasses.ranges.size(), 1u);
    ASSERT_TRUE(l.chainFormat2[0].classSets[1]);
    EXPECT_EQ((*l.chainFormat2[0].classSets[1])[0].input.size(), 2u);
}

// Every prefix of a table with every subtable kind reads without touching a
// byte past it, and never yields more than the whole table.
TEST(GsubReader, EveryTruncationStaysInside) {
    const std::vector<uint8_t> b = gsub(
        {{"calt", {0, 1, 2, 3}}},
        {lookup(6, {chain1(coverage2({{1, 3, 0}}), {std::vector<Rule>{{{2}, {3}, {4}, {{0, 3}}}}}),
                    chain2(coverage1({1}), classDef1(1, {1, 2}), classDef2({{1, 5, 1}}), classDef1(3, {1}),
                           {std::nullopt, std::vector<Rule>{{{1}, {1}, {1}, {{1, 3}}}}})}),
         extensionLookup(6, {chain3({coverage1({1})}, {coverage1({2})}, {coverage1({3})}, {{0, 3}})}),
         lookup(8, {reverse1(coverage1({4, 5}), {coverage1({6})}, {coverage1({7})}, {40, 50})}),
         lookup(1, {single1(coverage1({2}), 1), single2(coverage2({{3, 4, 0}}), {30, 31})})});
    std::vector<GsubLookup> whole, cut;
    std::vector<uint16_t> calt;
    readGsubCalt(b.data(), b.size(), whole, calt);
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[1].lookupType, 6);
    EXPECT_EQ(whole[2].reverseChains.size(), 1u);
    EXPECT_EQ(whole[3].singleSubsts.size(), 2u);
    for (size_t n = 0; n < b.size(); ++n) {
        // A copy of exactly n bytes, so AddressSanitizer sees any read past it.
        const std::vector<uint8_t> prefix(b.begin(), b.begin() + ptrdiff_t(n));
        readGsubCalt(prefix.data(), prefix.size(), cut, calt);
        EXPECT_LE(cut.size(), whole.size());
    }
}

// Tables whose offsets all name one sub-table, laid out by hand (the
// writer copies a shared child per link): the header, one 'calt' feature
// of lookup 0 and the LookupList at 26.
struct HandTable {
    std::vector<uint8_t> b;
    size_t u16(uint32_t v) {
        b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v));
        return b.size() - 2;
    }
    void u16s(uint32_t count, uint32_t v) {
        for (uint32_t i = 0; i < count; ++i) u16(v);
    }
    HandTable() {
        for (uint32_t v : {1, 0, 10, 12, 26, 0, 1}) u16(v);
        b.insert(b.end(), {'c', 'a', 'l', 't'});
        for (uint32_t v : {8, 0, 1, 0}) u16(v);
    }
};

// A format 3 subtable of n input coverages that are all one coverage of m
// glyphs (at the end of the table).
void sharedInputs(HandTable& t, uint32_t n, uint32_t m) {
    for (uint32_t v : {3u, 0u, n}) t.u16(v);
    t.u16s(n, 10 + 2 * n);
    t.u16(0), t.u16(0);
    t.u16(1), t.u16(m);
    for (uint32_t g = 0; g < m; ++g) t.u16(g);
}

// n lookups that are all one lookup of a format 3 subtable over m glyphs.
std::vector<uint8_t> sharedLookups(uint32_t n, uint32_t m) {
    HandTable t;
    t.u16(n);
    t.u16s(n, 2 + 2 * n);
    for (uint32_t v : {6, 0, 1, 8}) t.u16(v);
    sharedInputs(t, 1, m);
    return t.b;
}

std::vector<uint8_t> sharedCoverages(uint32_t n, uint32_t m) {
    HandTable t;
    for (uint32_t v : {1, 4, 6, 0, 1, 8}) t.u16(v);
    sharedInputs(t, n, m);
    return t.b;
}

// A format 1 subtable of n rule sets that are all one set of n rules that
// are all one rule with a lookahead of m glyphs.
std::vector<uint8_t> sharedRules(uint32_t n, uint32_t m) {
    HandTable t;
    for (uint32_t v : {1, 4, 6, 0, 1, 8}) t.u16(v);
    t.u16(1), t.u16(6 + 2 * n), t.u16(n);
    t.u16s(n, 12 + 2 * n);
    t.u16(1), t.u16(1), t.u16(1); // the coverage of glyph 1
    t.u16(n);
    t.u16s(n, 2 + 2 * n);
    t.u16(0), t.u16(1), t.u16(m);
    for (uint32_t g = 0; g < m; ++g) t.u16(g);
    t.u16(0);
    return t.b;
}

// The glyph ids and rules the records of a lookup hold.
uint64_t recordSize(const GsubLookup& l) {
    uint64_t n = 0;
    for (const ChainContextFormat3& f : l.chainFormat3)
        for (const Coverage& c : f.inputCoverages) n += 1 + c.glyphs.size();
    for (const ChainContextFormat1& f : l.chainFormat1)
        for (const ChainRuleSet& set : f.ruleSets)
            if (set)
                for (const ChainRule& r : *set) n += 1 + r.lookahead.size();
    return n;
}

// Shared sub-tables read into records that grow with the product of the
// counts: a small table of that shape reads, a larger one (16 kilobytes
// that would read into 32 megabytes; the same shapes at 64 kilobytes need
// half a gigabyte, nested rules far more) is refused, and a lookup read on
// its own stops within a budget linear in the length.
TEST(GsubReader, SharedSubtablesStayLinear) {
    const struct {
        const char* name;
        std::vector<uint8_t> (*make)(uint32_t, uint32_t);
        uint32_t large;
    } cases[] = {{"lookups", &sharedLookups, 4000},
                 {"coverages", &sharedCoverages, 4000},
                 {"rule sets", &sharedRules, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GsubLookup> lookups;
        std::vector<uint16_t> calt;
        bool refused = true;
        const std::vector<uint8_t> small = c.make(8, 8);
        readGsubCalt(small.data(), small.size(), lookups, calt, &refused);
        EXPECT_FALSE(refused);
        ASSERT_FALSE(lookups.empty());
        EXPECT_EQ(calt, std::vector<uint16_t>{0});
        uint64_t read = 0;
        for (const GsubLookup& l : lookups) read += recordSize(l);
        EXPECT_GE(read, 8u * 8u);

        const std::vector<uint8_t> large = c.make(c.large, c.large);
        readGsubCalt(large.data(), large.size(), lookups, calt, &refused);
        EXPECT_TRUE(refused);
        EXPECT_TRUE(lookups.empty());
        EXPECT_TRUE(calt.empty());
        const GsubLookup alone = readLookup(large.data(), large.size(), 26 + be16(large, 28));
        EXPECT_LE(recordSize(alone), gsubReadBudget(large.size()));
    }
}

} // namespace
} // namespace qv
