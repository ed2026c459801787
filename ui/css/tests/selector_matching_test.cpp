// Selector matching on element records: combinator walks with their
// cut-offs, structural pseudo-classes, attributes, state bits and variant sets.
#include "ui/css/selector_matching.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/text_id.h"
#include "node_tree_support.h"
#include "ui/css/css_parser.h"
#include "ui/css/engine_variant_set.h"
#include "ui/css/style_engine.h"

namespace {

using qv::CssNode;
using qv::css::StyleSheet;

using Tree = qv::css::testing::NodeTree;

// A style sheet parsed from text, asked about its first rule only. The parser's messages are not
// collected, so a dropped rule shows up only when matches looks for it.
struct Sheet {
    StyleSheet sheet;
    explicit Sheet(const std::string& text) {
        qv::css::parseStyleSheetText(text.data(), text.size(), sheet, nullptr, nullptr, nullptr, false,
                                     nullptr);
    }
    // Whether the first rule's selector matches the node.
    bool matches(const CssNode& n) const {
        // at() throws when the text gave no rule. A selector that failed to parse therefore cannot
        // pass for one that does not match.
        const qv::css::SelectorRecord& sel = sheet.selectors[sheet.rules.at(0).selector];
        return qv::css::matchSelector(n, sel, sheet, nullptr);
    }
};

TEST(SelectorMatching, DescendantWalkStopsAfterTheNearestCandidate) {
    Tree t;
    CssNode& root = t.add(nullptr, "x");
    CssNode& b1 = t.add(&root, "b");
    CssNode& b2 = t.add(&b1, "b");
    CssNode& c = t.add(&b2, "c");
    // The nearest "b" fits but has no "a" above it. Trying the higher "b" could not help, because
    // its ancestors are all ancestors of the nearer one too.
    EXPECT_FALSE(Sheet("a b c {color:red}").matches(c));
    EXPECT_TRUE(Sheet("b c {color:red}").matches(c));
    EXPECT_TRUE(Sheet("x b c {color:red}").matches(c));
}

TEST(SelectorMatching, ChildCombinatorRetriesHigherAncestors) {
    Tree t;
    CssNode& a = t.add(nullptr, "a");
    CssNode& high = t.add(&a, "b");
    CssNode& mid = t.add(&high, "x");
    CssNode& low = t.add(&mid, "b");
    CssNode& c = t.add(&low, "c");
    // The nearest "b" above "c" has "x" as its parent, so the walk must go on to the higher "b",
    // whose parent is "a". Stopping at the first candidate, as a pure descendant walk may, would
    // lose this match.
    EXPECT_TRUE(Sheet("a > b c {color:red}").matches(c));
    // Here the child combinators fix each step: above "x" stands "b", not "a".
    EXPECT_FALSE(Sheet("a > x > b > c {color:red}").matches(c));
    EXPECT_TRUE(Sheet("a > b > x > b > c {color:red}").matches(c));
}

TEST(SelectorMatching, AdjacentThenGeneralSiblingRetriesFartherSiblings) {
    Tree t;
    CssNode& p = t.add(nullptr, "p");
    t.add(&p, "a");
    t.add(&p, "b"); // follows a
    t.add(&p, "x");
    t.add(&p, "b"); // nearer, follows x
    CssNode& c = t.add(&p, "c");
    // The nearer "b" follows "x" and fails; the farther one follows "a" and matches. As with the
    // child combinator, one failed candidate does not settle the answer.
    EXPECT_TRUE(Sheet("a + b ~ c {color:red}").matches(c));
    EXPECT_FALSE(Sheet("y + b ~ c {color:red}").matches(c));
    EXPECT_TRUE(Sheet("b + c {color:red}").matches(c));
}

TEST(SelectorMatching, StructuralPseudoClasses) {
    Tree t;
    // A node without a parent. It counts as the first child and as the first from the end, yet not
    // as :last-child or :only-child, so :last-child and :nth-last-child(1) are not interchangeable
    // here.
    CssNode& lone = t.add(nullptr, "w");
    for (const char* s : {"w:first-child{color:red}", "w:nth-child(1){color:red}",
                          "w:nth-last-child(1){color:red}", "w:root{color:red}", "w:empty{color:red}"})
        EXPECT_TRUE(Sheet(s).matches(lone)) << s;
    for (const char* s : {"w:last-child{color:red}", "w:only-child{color:red}"})
        EXPECT_FALSE(Sheet(s).matches(lone)) << s;
    CssNode& p = t.add(nullptr, "p");
    CssNode* kids[5];
    for (CssNode*& k : kids) k = &t.add(&p, "w");
    // -n+3 gives 3, 2 and 1 for n = 0, 1 and 2, then nothing positive: the first three children.
    // 0n+2 gives 2 whatever n is, which is index 1.
    const Sheet firstThree("w:nth-child(-n+3){color:red}"), second("w:nth-child(0n+2){color:red}");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(firstThree.matches(*kids[i]), i < 3) << i;
        EXPECT_EQ(second.matches(*kids[i]), i == 1) << i;
    }
    EXPECT_TRUE(Sheet("w:last-child{color:red}").matches(*kids[4]));
    // Counted from the end, kids[4] is 1 and kids[3] is 2.
    EXPECT_TRUE(Sheet("w:nth-last-child(2){color:red}").matches(*kids[3]));
    EXPECT_FALSE(Sheet("w:root{color:red}").matches(*kids[0]));
    EXPECT_TRUE(Sheet("w:not(:first-child){color:red}").matches(*kids[2]));
}

TEST(SelectorMatching, PartsOfOneWidgetMatchOnlyEmpty) {
    Tree t;
    CssNode& p = t.add(nullptr, "p");
    CssNode& part = t.add(&p, "w");
    int fakeOwner = 0;
    // Parent and child get the same owner, which makes them parts of one widget. Only the address
    // counts: an int lies behind it, so matching must compare the pointer and not read through it.
    p.owner = part.owner = reinterpret_cast<qv::QVWidget*>(&fakeOwner);
    // By its links the part is the first and only child, but a position inside its own widget does
    // not count.
    EXPECT_FALSE(Sheet("w:first-child{color:red}").matches(part));
    EXPECT_FALSE(Sheet("w:only-child{color:red}").matches(part));
    EXPECT_TRUE(Sheet("w:empty{color:red}").matches(part));
    EXPECT_TRUE(Sheet("w{color:red}").matches(part));
}

TEST(SelectorMatching, AttributesNeverMatchWithoutPooledAttributes) {
    Tree t;
    CssNode& n = t.add(nullptr, "w");
    EXPECT_FALSE(Sheet("w[x=\"1\"]{color:red}").matches(n));
    EXPECT_FALSE(Sheet("w[x]{color:red}").matches(n));
    EXPECT_TRUE(Sheet("w:not(.x){color:red}").matches(n));
}

TEST(SelectorMatching, StatesAreNotMatchedButMapped) {
    Tree t;
    CssNode& p = t.add(nullptr, "p", {"row"});
    CssNode& c = t.add(&p, "w", {"cell"});
    Sheet hover(".row:hover > .cell:focus {color:red}");
    // Nothing is hovered or focused, and the selector still matches. The states are reported
    // apart, as a requirement that joins those of the ancestor and of the subject.
    EXPECT_TRUE(hover.matches(c));
    const auto& sel = hover.sheet.selectors[hover.sheet.rules[0].selector];
    EXPECT_EQ(qv::css::selectorStateRequirement(sel), 0x8000u | 0x4u);
    // A structural pseudo-class is decided while matching, so it has no state bit.
    EXPECT_EQ(qv::css::mapStateBits(qv::css::kPseudoFirstChild), 0u);
    EXPECT_EQ(qv::css::mapStateBits(0x1 | 0x20 | 0x4000), 0x4000u | 0x1u | 0x20000u);
}

TEST(VariantSet, RelevantBitsSizeTheSlots) {
    qv::css::EngineStyleContext c;
    qv::css::EngineVariantSet five(&c);
    // Five bits are asked for, at positions 0, 2, 5, 10 and 14, but only the lowest four are kept.
    // That gives 2^4 = 16 slots, and bitNumbers[3] is 10.
    five.setRelevantStateBits(0x1 | 0x4 | 0x20 | 0x400 | 0x4000);
    EXPECT_EQ(five.variantCount, 16);
    EXPECT_EQ(five.bitCount, 4);
    EXPECT_EQ(five.bitNumbers[3], 10);
    qv::css::ComputedStyle s;
    five.setVariant(15, &s);
    EXPECT_EQ(five.variantAt(15), &s);
    // Slots run from 0 to 15.
    five.setVariant(16, &s); // ignored
    five.releaseExtension(&c);
    qv::css::EngineVariantSet orphan(nullptr);
    // Without a context only two of the three bits are kept, hence 2^2 = 4 slots. Slot 5 lies
    // outside them: the write is dropped and the read gives null.
    orphan.setRelevantStateBits(0x1 | 0x4 | 0x20);
    EXPECT_EQ(orphan.bitCount, 2);
    EXPECT_EQ(orphan.variantCount, 4);
    orphan.setVariant(5, &s);
    EXPECT_EQ(orphan.variantAt(5), nullptr);
    qv::css::ComputedStyle all;
    qv::css::TransitionEntry entry; // property "all"
    all.transitions = &entry, all.transitionCount = 1;
    orphan.setVariant(0, &all);
    orphan.analyzeVariants(nullptr, false);
    // A transition on "all" covers the font size too, so the flag is set although no entry names
    // that property.
    EXPECT_TRUE(orphan.fontSizeAnimated);
    EXPECT_TRUE(orphan.has(qv::StyleVariantSet::kHasTransitions));
}

} // namespace
