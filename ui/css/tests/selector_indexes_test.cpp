// The selector indexes of a context: the merged summaries, the ancestor
// chain index and chain states, the ancestor-state key sets, state
// sensitivity, and the sharing of style nodes that rests on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text_id.h"
#include "ui/css/css_parser.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/selector_matching.h"
#include "ui/css/style_engine.h"
#include "ui/css/style_sheet.h"

namespace {

using qv::CssNode;
using qv::css::EngineStyleContext;
using qv::css::StyleSheet;

std::unique_ptr<StyleSheet> sheetOf(const std::string& text) {
    auto sheet = std::make_unique<StyleSheet>();
    qv::css::parseStyleSheetText(text.data(), text.size(), *sheet, nullptr, nullptr, nullptr, false, nullptr);
    return sheet;
}

// A context that owns the sheets it is given.
struct Indexed {
    EngineStyleContext context;
    // The context works on raw sheet pointers, so the sheets are owned through unique_ptr: the
    // vector can grow and move its elements without moving a sheet.
    std::vector<std::unique_ptr<StyleSheet>> sheets;
    // Stores the sheet first, so that the pointer handed to the context already has an owner. The
    // tests read the indexes straight after this call, without asking for a rebuild.
    void add(const std::string& text) {
        sheets.push_back(sheetOf(text));
        context.attachSheet(sheets.back().get(), 1, false);
    }
};

// A name's bit in the bloom masks. Names can share a bit, so a clear bit proves a name absent,
// while a set bit only makes it possible.
uint64_t bit(const char* name) {
    return qv::css::bloomBit(QVID(name).value);
}

TEST(SelectorIndexes, WithoutSheetsEverythingIsEmpty) {
    EngineStyleContext c;
    // No sheet is attached here, so the rebuild is asked for directly. The one chain state that
    // remains is the empty one, which has id 0.
    c.rebuildSheetIndexes();
    EXPECT_EQ(c.ancestorClassBloom | c.structuralSubjectClasses | c.combinedSubjectTypes, 0u);
    EXPECT_EQ(c.simpleLaterSiblings, 1);
    EXPECT_EQ(c.chainStates.size(), 1u);
    EXPECT_TRUE(c.chainEntries.empty());
    EXPECT_TRUE(c.chains.empty());
    EXPECT_TRUE(c.ancestorStateKeySets.empty());
    EXPECT_EQ(c.hasDependentSelectors, 0);
}

TEST(SelectorIndexes, EqualAncestorCompoundsShareEntriesAndChains) {
    Indexed s;
    s.add(".a .b > .x { color: red } .a .b > .y { color: blue } .b .z { color: red }");
    // ".a", ".b" once each; ".a .b >" and ".b " are two chains.
    EXPECT_EQ(s.context.chainEntries.size(), 2u);
    ASSERT_EQ(s.context.chains.size(), 2u);
    // Two positions for ".a .b >" and one for ".b ". Entries are shared between chains, positions
    // are not: ".b" has one entry but takes a position in both.
    EXPECT_EQ(s.context.chainBitCount, 3u);
    EXPECT_EQ(s.context.chainPrimaryMask, bit("a") | bit("b"));
    // Rules come in cascade order: ".b " (bit 0) before ".a .b >" (bits 1
    // and 2). Positions followed by a descendant combinator survive to
    // descendants.
    EXPECT_EQ(s.context.chainKeepMask[0], 0b011u);
}

TEST(SelectorIndexes, ARuleThatFindsNoRoomGoesToTheUnindexedMasks) {
    Indexed s;
    std::string text;
    for (int i = 0; i < 64; ++i) text += ".e" + std::to_string(i) + " .x { color: red } ";
    // The id gives this rule the highest specificity, so it is indexed last, when the 64 one-class
    // rules have already filled the table. Its ancestor names and its child combinator must then
    // show up in the unindexed fields, or matching could reject the rule wrongly.
    s.add(text + "#zz > .yy .x { color: blue }");
    EXPECT_EQ(s.context.chainEntries.size(), 64u);
    EXPECT_EQ(s.context.chains.size(), 64u);
    EXPECT_NE(s.context.unindexedAncestorClasses & bit("yy"), 0u);
    EXPECT_NE(s.context.unindexedAncestorIds & bit("zz"), 0u);
    EXPECT_EQ(s.context.unindexedChildCombinator, 1);
    // Plain compounds depend on no state: the rule stays cacheable.
    EXPECT_EQ(s.context.hasDependentSelectors, 0);
    for (uint32_t k : s.context.chainPrimaryKeys) EXPECT_NE(k, QVID("zz").value);
}

TEST(SelectorIndexes, ChainsNeverStraddleAWord) {
    EngineStyleContext c;
    const qv::css::ChainKey key{QVID("a").value, 2, 0};
    const uint32_t e = c.internChainEntry(&key, 1, key.value);
    ASSERT_EQ(e, 0u);
    // A chain of n positions that all use entry e. A code holds the entry index above bit 8 and
    // the combinator in the low 8 bits.
    auto codes = [e](size_t n, uint32_t combinator) {
        return std::vector<uint32_t>(n, (e << 8) | combinator);
    };
    uint32_t start = 99;
    ASSERT_TRUE(c.internChain(codes(62, 1).data(), 62, &start));
    EXPECT_EQ(start, 0u);
    // Positions 0 to 61 are taken. Five more would run from 62 to 66, across the edge at 64, so
    // the chain starts at 64 and bits 62 and 63 stay unused.
    ASSERT_TRUE(c.internChain(codes(5, 1).data(), 5, &start));
    EXPECT_EQ(start, 64u);
    // 64 + 5 = 69 is the next free position, and 69 + 56 = 125 still ends inside the second word.
    ASSERT_TRUE(c.internChain(codes(56, 2).data(), 56, &start));
    EXPECT_EQ(c.chainBitCount, 125u);
    // Combinator 2 makes this a chain not stored before, so it needs room of its own. Positions
    // 125 to 129 would cross the edge at 128, and the call refuses instead of opening a third
    // word.
    EXPECT_FALSE(c.internChain(codes(5, 2).data(), 5));
    // A chain already stored is found again; an entry index of 64 fails.
    EXPECT_TRUE(c.internChain(codes(5, 1).data(), 5, &start));
    EXPECT_EQ(start, 64u);
    // Entry indexes run from 0 to 63, so 64 is the first one out of range. The shift binds tighter
    // than the "|", which gives (64 << 8) | 1.
    const uint32_t full = 64u << 8 | 1;
    EXPECT_FALSE(c.internChain(&full, 1));
}

TEST(SelectorIndexes, StatesAndStructureOfAncestorCompounds) {
    Indexed s;
    s.add(".a.b:hover .x { color: red } .p:first-child .y { color: red }");
    // The hover compound is indexed and gives a key set; the structural one is not.
    EXPECT_EQ(s.context.chains.size(), 1u);
    ASSERT_EQ(s.context.ancestorStateKeySets.size(), 1u);
    EXPECT_EQ(s.context.ancestorStateKeySets[0].keyCount, 2u);
    EXPECT_EQ(s.context.ancestorStateKeySets[0].stateMask, uint32_t(qv::css::kPseudoHover));
    EXPECT_EQ(s.context.hasDependentSelectors, 1);
    // A subject counts as dependent when its ancestor part could not be indexed: "y" sits below
    // the structural compound, "x" below the indexed hover compound.
    EXPECT_NE(s.context.dependentSubjectClasses & bit("y"), 0u);
    EXPECT_EQ(s.context.dependentSubjectClasses & bit("x"), 0u);
    // Only an element with both keys hands its hover down.
    CssNode a, ab;
    a.textClassIds[0] = QVID("a");
    ab.textClassIds[0] = QVID("a"), ab.textClassIds[1] = QVID("b");
    EXPECT_EQ(s.context.descendantStateBits(a), 0u);
    EXPECT_EQ(s.context.descendantStateBits(ab), 0x4000u);
}

TEST(SelectorIndexes, RulesWithoutDeclarationsOrSupportContributeNothing) {
    Indexed s;
    // The first rule has an empty block and the second a pseudo-class the parser does not know.
    // Neither can change a style, so their ancestors must not take up entries or key sets.
    s.add(".a .x {} .b:unknown-thing .y { color: red }");
    EXPECT_TRUE(s.context.chainEntries.empty());
    EXPECT_TRUE(s.context.ancestorStateKeySets.empty());
}

TEST(SelectorIndexes, LaterSiblingKeysAreDistinctAndAtMost64) {
    Indexed s;
    s.add(".k ~ .x { color: red }");
    s.add(".k ~ .y { color: red }");
    EXPECT_EQ(s.context.laterSiblingKeyCount, 1);
    EXPECT_EQ(s.context.simpleLaterSiblings, 1);
    std::string text;
    for (int i = 0; i < 64; ++i) text += ".s" + std::to_string(i) + " ~ .x { color: red } ";
    // With ".k" from the earlier sheets this makes 65 distinct keys, one more than fit. The count
    // stays at 64 and simpleLaterSiblings drops to 0, which tells that the key list is no longer
    // complete.
    s.add(text);
    EXPECT_EQ(s.context.laterSiblingKeyCount, 64);
    EXPECT_EQ(s.context.simpleLaterSiblings, 0);
}

TEST(SelectorIndexes, ChainStatesAreInterned) {
    EngineStyleContext c;
    EXPECT_EQ(c.internChainState(0, 0, 0), 0u);
    const uint32_t a = c.internChainState(5, 0, 0);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(c.internChainState(5, 0, 0), a);
    EXPECT_NE(c.internChainState(5, 0, 7), a);
    // Adds 199 further states, none equal to (5, 0, 0) because the second part is at least 1. An
    // id handed out earlier must survive this growth, since nodes are compared through such ids.
    for (uint64_t i = 1; i < 200; ++i) c.internChainState(i << 3, i, 0);
    EXPECT_EQ(c.internChainState(5, 0, 0), a);
}

TEST(SelectorIndexes, SensitivityOfNamelessAndTypedElements) {
    Indexed s;
    s.add(".x:first-child { color: red } .p .x { color: red }");
    CssNode none, x;
    x.textClassIds[0] = QVID("x");
    EXPECT_EQ(s.context.computeStateSensitivity(none), 0);
    // Only the two low bits are looked at: "x" is the subject of a structural rule and also of a
    // rule with an ancestor part. A node without names is the subject of neither and gives 0.
    EXPECT_EQ(s.context.computeStateSensitivity(x) & 3, 3);
    s.add(":hover > .y { color: red } Button:hover .z { color: red }");
    // ":hover >" names no class, id or type, so it applies to any element, even one without names.
    EXPECT_EQ(s.context.computeStateSensitivity(none), 4);
    // The per-type part is cached for the generation, filled for the sheets' types.
    EXPECT_NE(s.context.typeSensitivity.find(QVID("Button").value), -1);
    CssNode button;
    button.cssTypeId = QVID("Button");
    EXPECT_EQ(s.context.computeStateSensitivity(button), 4);
}

// ---- random trees against plain matching ----

struct Tree {
    // Held by pointer, so that the links between nodes stay valid while the vector grows and when
    // the tree is returned by value.
    std::vector<std::unique_ptr<CssNode>> nodes;
    CssNode* add(CssNode* parent) {
        nodes.push_back(std::make_unique<CssNode>());
        CssNode* n = nodes.back().get();
        if (parent) {
            n->parentNode = parent;
            // The old last child must be read before lastChild is replaced below; otherwise the
            // new node would become its own previous sibling.
            n->previousNode = parent->lastChild;
            if (parent->lastChild)
                parent->lastChild->nextNode = n;
            else
                parent->firstChild = n;
            parent->lastChild = n;
            n->indexInParent = parent->childCount++;
        }
        return n;
    }
};

const char* const kNames[] = {"c0", "c1", "c2", "c3", "c4"};
const char* const kTypes[] = {"T0", "T1"};

// Gives one class and sometimes more, for example "T0.c3:not(.c1):first-child". No state
// pseudo-class is drawn, so a match depends on names and position alone, and plain matching can
// serve as the reference.
std::string randomCompound(std::mt19937& rng) {
    std::string out;
    if (rng() % 3 == 0) out += kTypes[rng() % 2];
    out += std::string(".") + kNames[rng() % 5];
    if (rng() % 4 == 0) out += std::string(":not(.") + kNames[rng() % 5] + ")";
    if (rng() % 8 == 0) out += ":first-child";
    return out;
}

std::string randomSheet(std::mt19937& rng, int rules) {
    std::string text;
    for (int r = 0; r < rules; ++r) {
        const int compounds = 1 + int(rng() % 4);
        std::string sel = randomCompound(rng);
        for (int k = 1; k < compounds; ++k) {
            // Of six equally likely draws, 0 to 2 give a descendant, 3 and 4 a child and 5 an
            // adjacent sibling combinator.
            const uint32_t c = rng() % 6;
            sel += c < 3 ? " " : c < 5 ? " > " : " + ";
            sel += randomCompound(rng);
        }
        char colour[16];
        // The colour is the rule's number plus one, so it identifies the winning rule and is never
        // zero: expectedColour can use 0 for "no rule".
        snprintf(colour, sizeof colour, "#%06x", unsigned(r + 1));
        text += sel + " { color: " + colour + " } ";
    }
    return text;
}

void randomNames(std::mt19937& rng, CssNode& n) {
    n.cssTypeId = QVID(kTypes[rng() % 2]);
    // The slots are cleared first because the function also renames nodes that already have
    // classes; a draw of fewer classes would otherwise leave old ones behind.
    for (auto& c : n.textClassIds) c = QVID();
    const int count = int(rng() % 3);
    for (int i = 0; i < count; ++i) n.textClassIds[i] = QVID(kNames[(rng() % 5)]);
    // Drawing the same class twice, such as c3 and c3, leaves it once in slot 0.
    if (count == 2 && n.textClassIds[0] == n.textClassIds[1]) n.textClassIds[1] = QVID();
}

Tree randomTree(std::mt19937& rng, int size) {
    Tree t;
    CssNode* root = t.add(nullptr);
    randomNames(rng, *root);
    for (int i = 1; i < size; ++i) {
        // The parent is any node made so far, so nodes[0] stays the root and a parent stands
        // before its children in the vector.
        CssNode* parent = t.nodes[rng() % t.nodes.size()].get();
        randomNames(rng, *t.add(parent));
    }
    return t;
}

// The rules an element matches by trying every rule of every sheet.
std::vector<uint16_t> plainMatches(const EngineStyleContext& c, const CssNode& node) {
    std::vector<uint16_t> out;
    for (const qv::css::SheetEntry& e : c.sheetList())
        for (size_t r = 0; r < e.sheet->rules.size(); ++r) {
            const qv::css::RuleRecord& rule = e.sheet->rules[r];
            // Rules are recorded by index alone, without their sheet, so the result is unambiguous
            // only for a context with a single sheet, as the random tests have.
            if (matchSelector(node, e.sheet->selectors[rule.selector], *e.sheet, nullptr))
                out.push_back(uint16_t(r));
        }
    std::sort(out.begin(), out.end());
    return out;
}

// Goes through the context's indexes, which may skip rules early. Sorting puts the result in the
// same order as plainMatches, so that the two lists can be compared directly.
std::vector<uint16_t> indexedMatches(EngineStyleContext& c, const CssNode& node) {
    std::vector<qv::css::MatchedRule> matched;
    c.collectMatchingRules(node, matched);
    std::vector<uint16_t> out;
    for (const auto& m : matched) out.push_back(m.rule);
    std::sort(out.begin(), out.end());
    return out;
}

// The colour of the last rule in cascade order, or 0 without one.
uint32_t expectedColour(const EngineStyleContext& c, const CssNode& node) {
    // Looks at the first sheet only; the caller attaches exactly one.
    const StyleSheet& sheet = *c.sheetList()[0].sheet;
    std::vector<uint16_t> rules = plainMatches(c, node);
    if (rules.empty()) return 0;
    const auto& last = sheet.rules[rules.back()]; // rules are in cascade order
    return sheet.declarations[last.firstDeclaration].value.payload;
}

TEST(SelectorIndexes, ChainRejectionAgreesWithPlainMatching) {
    // The seed is fixed and mt19937 gives the same sequence everywhere, so the round number
    // printed on a failure is enough to find the case again.
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        Indexed s;
        s.add(randomSheet(rng, 30));
        Tree t = randomTree(rng, 40);
        for (auto& n : t.nodes)
            ASSERT_EQ(indexedMatches(s.context, *n), plainMatches(s.context, *n)) << round;
    }
}

// Styles every node parent first, as the widget core's pass does.
void styleAll(EngineStyleContext& c, CssNode& n) {
    c.updateWidgetStyle(n, nullptr);
    // A child is styled after its parent because its style builds on what the parent's pass has
    // left behind.
    for (CssNode* k = n.firstChild; k; k = k->nextNode) styleAll(c, *k);
}

TEST(SelectorIndexes, SharedNodesFollowTheAncestorsNames) {
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        Indexed s;
        s.add(randomSheet(rng, 25));
        Tree t = randomTree(rng, 60);
        for (int change = 0; change < 6; ++change) {
            // Styling comes at the head of the pass, so the first check sees the fresh tree and a
            // later one sees the rename made by the pass before.
            styleAll(s.context, *t.nodes[0]);
            for (auto& n : t.nodes) {
                const qv::css::ComputedStyle* style = n->styleVariants->baseVariant();
                const uint32_t want = expectedColour(s.context, *n);
                if (want)
                    ASSERT_EQ(style->color, want) << round << " " << change;
                else
                    ASSERT_FALSE(style->colorSpecified) << round << " " << change;
            }
            // Rename one node; it and its subtree check themselves again, its
            // following siblings too (what the widget core asks for).
            CssNode& n = *t.nodes[rng() % t.nodes.size()];
            randomNames(rng, n);
            std::vector<CssNode*> stack{&n};
            // Following siblings are included because of "+": in ".c0 + .c1 .c2" a rename of the
            // first element also changes what matches below its neighbour. Earlier siblings and
            // ancestors can stay, since no generated selector looks at names after or below an
            // element.
            for (CssNode* k = n.nextNode; k; k = k->nextNode) stack.push_back(k);
            while (!stack.empty()) {
                CssNode* k = stack.back();
                stack.pop_back();
                // Marks the node's style as out of date, so that the next updateWidgetStyle looks
                // at it again.
                k->resolvedGeneration = 0;
                for (CssNode* c = k->firstChild; c; c = c->nextNode) stack.push_back(c);
            }
        }
        // The nodes give their styles back while the context is still alive.
        for (auto& n : t.nodes) s.context.releaseWidgetStyle(*n);
    }
}

} // namespace
