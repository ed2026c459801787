// Random 'calt' lookups of chaining contextual subtables (formats 1, 2 and
// 3), compiled into tables and walked, against a direct reading of their
// rules: at every position of every glyph string, the best match the tables
// reach is the first subtable's (then the first rule's) that holds there,
// and it writes the glyphs the rule's single substitution gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

#include "ui/text/gsub/ligature_tables.h"
#include "ui/text/tests/gsub_writer.h"

namespace qv {
namespace {

using test::BlobPtr;
using Glyphs = std::vector<uint16_t>;
constexpr uint16_t kGlyphs = 6; // glyph ids 1 .. 6
constexpr uint16_t kDelta = 10; // the single substitution's delta

// A glyph set written as a format 1 coverage or as format 2 ranges.
struct Cov {
    Glyphs glyphs; // sorted, distinct
    bool ranged = false;
    bool has(uint16_t g) const { return std::binary_search(glyphs.begin(), glyphs.end(), g); }
    BlobPtr blob() const {
        if (!ranged) return test::coverage1(glyphs);
        std::vector<test::Range3> r;
        for (size_t i = 0, index = 0; i < glyphs.size();) {
            size_t j = i;
            while (j + 1 < glyphs.size() && glyphs[j + 1] == glyphs[j] + 1) ++j;
            r.push_back({glyphs[i], glyphs[j], uint16_t(index)});
            index += j - i + 1;
            i = j + 1;
        }
        return test::coverage2(r);
    }
};

Cov randomCov(std::mt19937& rng) {
    Cov c;
    for (uint16_t g = 1; g <= kGlyphs; ++g)
        if (rng() % 3 == 0) c.glyphs.push_back(g);
    if (c.glyphs.empty()) c.glyphs.push_back(uint16_t(1 + rng() % kGlyphs));
    c.ranged = rng() % 2;
    return c;
}

// Per glyph a class value or none (-1), written as format 2 ranges (class
// 0 ranges included: a glyph of no range has no class at all).
struct Classes {
    int value[kGlyphs + 1] = {};
    int of(uint16_t g) const { return g <= kGlyphs ? value[g] : -1; }
    BlobPtr blob() const {
        std::vector<test::Range3> r;
        for (uint16_t g = 1; g <= kGlyphs; ++g) {
            if (value[g] < 0) continue;
            if (!r.empty() && r.back().last + 1 == g && r.back().value == value[g])
                r.back().last = g;
            else
                r.push_back({g, g, uint16_t(value[g])});
        }
        return test::classDef2(r);
    }
};

Classes randomClasses(std::mt19937& rng) {
    Classes c;
    for (uint16_t g = 1; g <= kGlyphs; ++g) c.value[g] = int(rng() % 4) - 1;
    return c;
}

// One input, lookahead or backtrack position: whether glyph g fits it.
using Fits = std::function<bool(uint16_t)>;

// Whether a rule's positions hold at c of s; input[0] is the first glyph.
bool ruleHolds(const Glyphs& s, int c, const std::vector<Fits>& input, const std::vector<Fits>& ahead,
               const std::vector<Fits>& back) {
    std::vector<Fits> forward = input;
    forward.insert(forward.end(), ahead.begin(), ahead.end());
    for (size_t i = 0; i < forward.size(); ++i)
        if (size_t(c) + i >= s.size() || !forward[i](s[size_t(c) + i])) return false;
    for (size_t i = 0; i < back.size(); ++i)
        if (c - 1 - int(i) < 0 || !back[i](s[size_t(c - 1 - int(i))])) return false;
    return true;
}

// Which input positions of a rule go through the single substitution.
std::vector<std::pair<uint16_t, uint16_t>> randomLookups(std::mt19937& rng, size_t inputs,
                                                         std::vector<uint8_t>& substituted) {
    std::vector<std::pair<uint16_t, uint16_t>> lookups;
    substituted.clear();
    for (size_t i = 0; i < inputs; ++i) {
        substituted.push_back(rng() % 2);
        if (substituted.back()) lookups.push_back({uint16_t(i), 1});
    }
    return lookups;
}

struct Expected {
    int subtable = -1, rule = -1;
    std::vector<uint8_t> substituted; // per input position of the rule
};

// A random lookup: its GSUB bytes (the lookup 0 of 'calt' and, as lookup 1,
// the single substitution over `substCoverage`) and the direct reading.
struct Model {
    std::vector<uint8_t> bytes;
    Cov substCoverage;
    std::function<Expected(const Glyphs&, int)> best;
};

Glyphs randomGlyphs(std::mt19937& rng, size_t most, uint16_t values) {
    Glyphs g(rng() % (most + 1));
    for (uint16_t& v : g) v = uint16_t(1 + rng() % values);
    return g;
}

std::vector<uint8_t> lookupBytes(const std::vector<BlobPtr>& subtables, const Cov& substCoverage) {
    return test::gsub({{"calt", {0}}}, {test::lookup(6, subtables),
                                        test::lookup(1, {test::single1(substCoverage.blob(), kDelta)})});
}

Model format3Model(std::mt19937& rng) {
    struct Sub {
        std::vector<Cov> back, input, ahead;
        std::vector<uint8_t> substituted;
    };
    auto subs = std::make_shared<std::vector<Sub>>(1 + rng() % 4);
    Model m{{}, randomCov(rng), {}};
    std::vector<BlobPtr> blobs;
    for (Sub& sub : *subs) {
        sub.input.resize(1 + rng() % 3), sub.ahead.resize(rng() % 3), sub.back.resize(rng() % 3);
        const auto lookups = randomLookups(rng, sub.input.size(), sub.substituted);
        std::vector<BlobPtr> lists[3];
        for (int k = 0; k < 3; ++k)
            for (Cov& c : *std::array{&sub.back, &sub.input, &sub.ahead}[size_t(k)]) {
                c = randomCov(rng);
                lists[k].push_back(c.blob());
            }
        blobs.push_back(test::chain3(lists[0], lists[1], lists[2], lookups));
    }
    m.bytes = lookupBytes(blobs, m.substCoverage);
    const auto fits = [](const std::vector<Cov>& covs) {
        std::vector<Fits> out;
        for (const Cov& c : covs) out.push_back([c](uint16_t g) { return c.has(g); });
        return out;
    };
    m.best = [subs, fits](const Glyphs& s, int c) {
        for (size_t i = 0; i < subs->size(); ++i) {
            const Sub& sub = (*subs)[i];
            if (ruleHolds(s, c, fits(sub.input), fits(sub.ahead), fits(sub.back)))
                return Expected{int(i), 0, sub.substituted};
        }
        return Expected{};
    };
    return m;
}

// Rules of glyph ids (format 1) or class values (format 2) from the second
// input position on.
struct RuleModel {
    test::Rule rule;
    std::vector<uint8_t> substituted;
};

std::vector<RuleModel> randomRules(std::mt19937& rng, uint16_t values) {
    std::vector<RuleModel> rules(rng() % 4);
    for (RuleModel& r : rules) {
        r.rule.input = randomGlyphs(rng, 2, values);
        r.rule.lookahead = randomGlyphs(rng, 1, values);
        r.rule.backtrack = randomGlyphs(rng, 2, values);
        for (const auto& [position, index] : randomLookups(rng, r.rule.input.size() + 1, r.substituted))
            r.rule.lookups.push_back({position, index});
    }
    return rules;
}

std::vector<test::RuleSet> ruleSetsOf(const std::vector<std::optional<std::vector<RuleModel>>>& sets) {
    std::vector<test::RuleSet> out;
    for (const auto& set : sets) {
        if (!set) {
            out.push_back(std::nullopt);
            continue;
        }
        std::vector<test::Rule> rules;
        for (const RuleModel& r : *set) rules.push_back(r.rule);
        out.push_back(rules);
    }
    return out;
}

// The first rule of a set that holds at c; value(kind, v) fits a position
// of kind 0 input, 1 lookahead, 2 backtrack to the rule's value v.
int firstRule(const std::vector<RuleModel>& rules, const Glyphs& s, int c,
              const std::function<Fits(int, uint16_t)>& value) {
    for (size_t r = 0; r < rules.size(); ++r) {
        const test::Rule& rule = rules[r].rule;
        std::vector<Fits> input{[](uint16_t) { return true; }}, ahead, back;
        for (uint16_t v : rule.input) input.push_back(value(0, v));
        for (uint16_t v : rule.lookahead) ahead.push_back(value(1, v));
        for (uint16_t v : rule.backtrack) back.push_back(value(2, v));
        if (ruleHolds(s, c, input, ahead, back)) return int(r);
    }
    return -1;
}

using RuleSets = std::vector<std::optional<std::vector<RuleModel>>>;

Model format1Model(std::mt19937& rng) {
    struct Sub {
        Cov coverage;
        RuleSets sets;
    };
    auto subs = std::make_shared<std::vector<Sub>>(1 + rng() % 3);
    Model m{{}, randomCov(rng), {}};
    std::vector<BlobPtr> blobs;
    for (Sub& sub : *subs) {
        sub.coverage = randomCov(rng);
        for (size_t k = 0; k < sub.coverage.glyphs.size(); ++k)
            sub.sets.push_back(rng() % 5 ? std::optional(randomRules(rng, kGlyphs)) : std::nullopt);
        blobs.push_back(test::chain1(sub.coverage.blob(), ruleSetsOf(sub.sets)));
    }
    m.bytes = lookupBytes(blobs, m.substCoverage);
    m.best = [subs](const Glyphs& s, int c) {
        const auto same = [](int, uint16_t v) { return Fits([v](uint16_t g) { return g == v; }); };
        for (size_t i = 0; i < subs->size(); ++i) {
            const Sub& sub = (*subs)[i];
            const Glyphs& g = sub.coverage.glyphs;
            const auto at = std::lower_bound(g.begin(), g.end(), s[size_t(c)]);
            if (at == g.end() || *at != s[size_t(c)]) continue;
            const auto& set = sub.sets[size_t(at - g.begin())];
            if (!set) continue;
            if (const int r = firstRule(*set, s, c, same); r >= 0)
                return Expected{int(i), r, (*set)[size_t(r)].substituted};
        }
        return Expected{};
    };
    return m;
}

Model format2Model(std::mt19937& rng) {
    struct Sub {
        Cov coverage;
        Classes classes[3]; // input, lookahead, backtrack
        RuleSets sets;      // by the first glyph's input class
    };
    auto subs = std::make_shared<std::vector<Sub>>(1 + rng() % 3);
    Model m{{}, randomCov(rng), {}};
    std::vector<BlobPtr> blobs;
    for (Sub& sub : *subs) {
        sub.coverage = randomCov(rng);
        for (Classes& c : sub.classes) c = randomClasses(rng);
        sub.sets.resize(rng() % 4);
        for (auto& set : sub.sets)
            if (rng() % 5) set = randomRules(rng, 3);
        for (auto& set : sub.sets)
            if (set)
                for (RuleModel& r : *set)
                    for (Glyphs* g : {&r.rule.input, &r.rule.lookahead, &r.rule.backtrack})
                        for (uint16_t& v : *g) --v; // class values 0 .. 2
        blobs.push_back(test::chain2(sub.coverage.blob(), sub.classes[2].blob(), sub.classes[0].blob(),
                                     sub.classes[1].blob(), ruleSetsOf(sub.sets)));
    }
    m.bytes = lookupBytes(blobs, m.substCoverage);
    m.best = [subs](const Glyphs& s, int c) {
        for (size_t i = 0; i < subs->size(); ++i) {
            const Sub& sub = (*subs)[i];
            const int first = sub.classes[0].of(s[size_t(c)]);
            if (!sub.coverage.has(s[size_t(c)]) || first < 0 || size_t(first) >= sub.sets.size() ||
                !sub.sets[size_t(first)])
                continue;
            const auto inClass = [&sub](int kind, uint16_t v) {
                const Classes& classes = sub.classes[kind];
                return Fits([&classes, v](uint16_t g) { return classes.of(g) == int(v); });
            };
            const auto& set = *sub.sets[size_t(first)];
            if (const int r = firstRule(set, s, c, inClass); r >= 0)
                return Expected{int(i), r, set[size_t(r)].substituted};
        }
        return Expected{};
    };
    return m;
}

// Every match the tables reach from c: forward over the input and lookahead
// glyphs, and from each state with a backward span over the backtrack
// glyphs (nearest first); the best by subtable, then rule.
struct Walker {
    const LigatureTables& t;
    const Glyphs& s;
    int c;
    int best = -1;

    int64_t find(uint32_t offset, uint16_t count, uint16_t g) const {
        for (uint16_t i = 0; i < count; ++i)
            if (t.transitions[offset + i].glyph == g) return t.transitions[offset + i].targetState;
        return -1;
    }
    void take(uint32_t state) {
        const int m = t.states[state].matchIndex;
        if (m < 0) return;
        const CompiledMatch &a = t.matches[size_t(m)], *b = best < 0 ? nullptr : &t.matches[size_t(best)];
        if (!b || a.subtableOrdinal < b->subtableOrdinal ||
            (a.subtableOrdinal == b->subtableOrdinal && a.ruleOrdinal < b->ruleOrdinal))
            best = m;
    }
    void backward(uint32_t state, int p) {
        take(state);
        const CompiledState& st = t.states[state];
        if (p < 0 || !st.backwardCount) return;
        const int64_t n = find(st.backwardOffset, st.backwardCount, s[size_t(p)]);
        if (n >= 0) backward(uint32_t(n), p - 1);
    }
    void forward(uint32_t offset, uint16_t count, int d) {
        if (d >= int(s.size())) return;
        const int64_t n = find(offset, count, s[size_t(d)]);
        if (n < 0) return;
        const CompiledState& st = t.states[size_t(n)];
        take(uint32_t(n));
        if (st.backwardCount && c > 0)
            if (const int64_t b = find(st.backwardOffset, st.backwardCount, s[size_t(c - 1)]); b >= 0)
                backward(uint32_t(b), c - 2);
        if (st.forwardCount) forward(st.forwardOffset, st.forwardCount, d + 1);
    }
};

// The tables' best match at c of s against the model's.
void checkPosition(const LigatureTables& t, const Model& model, const Glyphs& s, int c) {
    const Expected expected = model.best(s, c);
    Walker w{t, s, c};
    w.forward(t.lookups[0].startOffset, t.lookups[0].startCount, c);
    ASSERT_EQ(w.best < 0 ? -1 : t.matches[size_t(w.best)].subtableOrdinal, expected.subtable);
    if (w.best < 0) return;
    const CompiledMatch& m = t.matches[size_t(w.best)];
    ASSERT_EQ(m.ruleOrdinal, expected.rule);
    ASSERT_EQ(m.outputCount, expected.substituted.size());
    for (size_t i = 0; i < expected.substituted.size(); ++i) {
        const uint16_t g = s[size_t(c) + i];
        const bool changes = expected.substituted[i] && model.substCoverage.has(g);
        EXPECT_EQ(t.outputGlyphs[m.outputOffset + i], changes ? uint16_t(g + kDelta) : LigatureTables::kKeep)
            << "input position " << i;
    }
}

TEST(CaltDifferential, TablesAgreeWithTheRules) {
    const struct {
        const char* format;
        Model (*make)(std::mt19937&);
    } cases[] = {{"format 1", &format1Model}, {"format 2", &format2Model}, {"format 3", &format3Model}};
    for (const auto& k : cases) {
        std::mt19937 rng(12345);
        for (int round = 0; round < 300; ++round) {
            const Model model = k.make(rng);
            LigatureTables t;
            compileLigatureTables(t, model.bytes.data(), model.bytes.size(), nullptr);
            ASSERT_EQ(t.lookups.size(), 1u);
            for (int n = 0; n < 20; ++n) {
                const Glyphs s = randomGlyphs(rng, 7, kGlyphs);
                for (int c = 0; c < int(s.size()); ++c) {
                    SCOPED_TRACE(testing::Message() << k.format << ", round " << round << ", position " << c);
                    ASSERT_NO_FATAL_FAILURE(checkPosition(t, model, s, c));
                }
            }
        }
    }
}

} // namespace
} // namespace qv
