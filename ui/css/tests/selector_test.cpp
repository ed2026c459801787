/*
 * Checks how selector text becomes records: compounds, simple selectors, combinators, specificity
 * and state bits, and which messages a bad selector gives. One wraps a selector in a rule with a
 * single declaration, parses it and walks from the stored rule to its selector, compounds and
 * simple selectors. Those accessors index without a check, so a test that is unsure of the rule
 * asserts stored() first. Rejected selectors are examined through the messages and the sheet of
 * the parse instead.
 */
#include <gtest/gtest.h>

#include "base/text_id.h"
#include "sheet_text_support.h"

using namespace qv::css;
using qv::css::testing::SheetParse;

namespace {

// Parses "<selector> { color: red }" and gives its compounds and simples.
struct One {
    SheetParse p;
    explicit One(const std::string& selector) { p.parse(selector + " { color: red }"); }
    // Exactly one rule, so a selector list such as "a, b", which stores one rule per selector,
    // does not count as stored.
    bool stored() const { return p.sheet.rules.size() == 1; }
    const SelectorRecord& sel() const { return p.sheet.selectors[p.sheet.rules[0].selector]; }
    // Compounds count from 0 in the order they are written. A compound's combinator is the one in
    // front of it: in "a > .b" the child combinator sits on compound 1.
    const CompoundSelector& compound(int i) const { return p.sheet.compounds[sel().firstCompound + i]; }
    const SimpleSelector& simple(int c, int i) const {
        return p.sheet.simpleSelectors[compound(c).firstSimple + i];
    }
};

} // namespace

TEST(Selectors, CompoundsAndCombinators) {
    One ab("a.b");
    ASSERT_TRUE(ab.stored());
    EXPECT_EQ(ab.sel().compoundCount, 1);
    EXPECT_EQ(ab.compound(0).simpleCount, 2);
    One desc("a .b");
    EXPECT_EQ(desc.sel().compoundCount, 2);
    EXPECT_EQ(desc.compound(1).combinator, kCombinatorDescendant);
    One child("a > .b");
    EXPECT_EQ(child.compound(1).combinator, kCombinatorChild);
    // A comment is not white space, so "a" and ".b" stay in one compound.
    One comment("a/**/.b");
    EXPECT_EQ(comment.sel().compoundCount, 1);
    // "*" and a type name each begin a new compound even without a space, and the parts are joined
    // as descendants: "a*b" reads like "a * b".
    One star("a*b");
    ASSERT_EQ(star.sel().compoundCount, 3);
    EXPECT_EQ(star.simple(1, 0).kind(), kSimpleUniversal);
    EXPECT_EQ(star.compound(2).combinator, kCombinatorDescendant);
    One later("a ~ b + c");
    EXPECT_EQ(later.compound(1).combinator, kCombinatorLater);
    EXPECT_EQ(later.compound(2).combinator, kCombinatorNext);
    One typed("Button:hover.primary");
    // The state is a flag on the simple selector before it, not a simple selector of its own, so
    // the compound has two and not three.
    ASSERT_EQ(typed.compound(0).simpleCount, 2);
    EXPECT_EQ(typed.simple(0, 0).flags, SimpleSelector::kindBits(kSimpleType) | kPseudoHover);
    EXPECT_EQ(typed.simple(0, 1).value, QVID("primary").value);
}

TEST(Selectors, Specificity) {
    // An id counts 0x10000 and a class or pseudo-class 0x100: 0x10000 + 2 * 0x100 = 66048.
    EXPECT_EQ(One("#x.a:hover").sel().specificity, 66048u);
    EXPECT_EQ(One("Button::after").sel().specificity, 2u);
    // The pseudo-element counts 1 like a type. The universal selector that fills the otherwise
    // empty compound adds nothing.
    One before("::before");
    EXPECT_EQ(before.sel().specificity, 1u);
    EXPECT_EQ(before.sel().pseudoElement, 1);
    EXPECT_EQ(before.simple(0, 0).kind(), kSimpleUniversal);
    EXPECT_EQ(One("[data]").sel().specificity, 0x100u);
}

TEST(Selectors, NthChild) {
    const struct {
        const char* text;
        int a, b;
    } cases[] = {{":NTH-CHILD(2N+1)", 2, 1},      {":nth-child(odd)", 2, 1},   {":nth-child(even)", 2, 0},
                 {":nth-child(n)", 1, 0},         {":nth-child(-n+3)", -1, 3}, {":nth-child(5)", 0, 5},
                 {":nth-last-child(3n-2)", 3, -2}};
    for (const auto& c : cases) {
        One o(c.text);
        ASSERT_TRUE(o.stored()) << c.text << o.p.messages();
        const SimpleSelector& s = o.simple(0, 0);
        // Both numbers share one value, a in the upper and b in the lower 16 bits. The casts bring
        // the sign back: -n+3 is stored as 0xFFFF0003, and 0xFFFF reads as -1.
        EXPECT_EQ(int16_t(s.value >> 16), c.a) << c.text;
        EXPECT_EQ(int16_t(s.value & 0xFFFF), c.b) << c.text;
    }
    EXPECT_TRUE(One(":nth-last-child(1)").simple(0, 0).flags & kPseudoNthLastChild);
    // A rejected argument is reported and the selector stays without the
    // test: alone it matches any element, in a compound the rest stays.
    for (const char* text :
         {":nth-child(2n+)", ":nth-last-child(x)", ":nth-child()", "a:nth-child(n-)", "a.b:nth-child(+)"}) {
        One bad(text);
        EXPECT_TRUE(bad.p.reported("Invalid :nth-child() argument")) << text;
        ASSERT_TRUE(bad.stored()) << text << bad.p.messages();
        for (uint16_t i = 0; i < bad.compound(0).simpleCount; ++i)
            EXPECT_EQ(bad.simple(0, i).flags & (kPseudoNthChild | kPseudoNthLastChild), 0u) << text;
    }
    One alone(":nth-child(2n+)");
    // A compound must not be left empty, so a universal selector takes the place of the rejected
    // test; it adds no specificity.
    ASSERT_EQ(alone.compound(0).simpleCount, 1);
    EXPECT_EQ(alone.simple(0, 0).kind(), kSimpleUniversal);
    EXPECT_EQ(alone.sel().specificity, 0u);
    One typed("a.b:nth-child(+)");
    ASSERT_EQ(typed.compound(0).simpleCount, 2);
    EXPECT_EQ(typed.simple(0, 0).value, QVID("a").value);
    EXPECT_EQ(typed.simple(0, 1).value, QVID("b").value);
    // The rest of the list and the next rule are read as usual.
    One listed(":nth-child(2n+) .c, d");
    // The list stores two rules, one for each selector.
    EXPECT_EQ(listed.p.sheet.rules.size(), 2u);
}

TEST(Selectors, NotAndAttributes) {
    // Two classes make a compound argument. This is refused with a message and the whole rule is
    // dropped, unlike a bad :nth-child() argument, which costs only the test itself.
    One compound(":not(.a.b)");
    EXPECT_TRUE(compound.p.reported("Unsupported: compound :not() argument"));
    EXPECT_FALSE(compound.stored());
    // States are not decided while matching, so there is no result that :not() could turn round;
    // structural pseudo-classes do have one.
    One state(":not(:hover)");
    EXPECT_TRUE(state.p.reported("Only structural pseudo-classes are supported inside :not()"));
    EXPECT_FALSE(state.stored());
    One structural("a:not(:first-child)");
    ASSERT_TRUE(structural.stored());
    EXPECT_TRUE(structural.simple(0, 1).negated());
    // The mask keeps the low 20 bits, so that marks held above them do not disturb the comparison.
    EXPECT_EQ(structural.simple(0, 1).flags & 0xFFFFF, kPseudoFirstChild);

    One x("[data=x]"), quoted("[data=\"x\"]"), bare("[data]");
    const AttributeSelector& ax = x.p.sheet.attributeSelectors.at(0);
    const AttributeSelector& aq = quoted.p.sheet.attributeSelectors.at(0);
    // Quoted and bare values give equal ids, even from two separate sheets. Without a value,
    // hasValue is what tells "[data]" from a comparison.
    EXPECT_EQ(ax.name, aq.name);
    EXPECT_EQ(ax.value, aq.value);
    EXPECT_EQ(ax.hasValue, 1);
    EXPECT_EQ(bare.p.sheet.attributeSelectors.at(0).hasValue, 0);
}

TEST(Selectors, StateBitsAcrossCombinators) {
    One sibling("A:hover + B");
    ASSERT_TRUE(sibling.stored());
    // A state is filed by the combinator that leads on from its compound: "+" puts it under
    // siblingStates, and ">" further down puts it under ancestorStates.
    EXPECT_EQ(sibling.sel().siblingStates, kPseudoHover);
    EXPECT_EQ(sibling.sel().ancestorStates, 0u);
    One keyless(":hover + B");
    EXPECT_TRUE(keyless.p.reported(
        "Unsupported: state pseudo-class on a sibling source with no class/id/type token"));
    ASSERT_EQ(keyless.p.sheet.selectors.size(), 1u);
    // The selector record stays in the sheet but is marked, and the rule is entered neither under
    // the type "B" nor among the unkeyed rules, so a lookup for a "B" element does not find it.
    EXPECT_EQ(keyless.p.sheet.selectors[0].unsupported, 1);
    EXPECT_TRUE(keyless.p.sheet.unkeyedRules.empty() && keyless.p.sheet.rulesWithType(QVID("B")).empty());
    // The hovered element stands two siblings before the subject; only the directly adjacent one
    // may carry a state.
    One far("A:hover + B + C");
    EXPECT_TRUE(far.p.reported("Unsupported: state pseudo-class on a non-adjacent sibling segment"));
    EXPECT_FALSE(far.stored());
    One ancestor("A:hover > B:focus");
    EXPECT_EQ(ancestor.sel().ancestorStates, kPseudoHover);
    EXPECT_EQ(ancestor.sel().subjectStates, kPseudoFocus);
}

TEST(Selectors, MessagesDropTheRule) {
    const struct {
        const char* selector;
        const char* message;
    } cases[] = {
        {".", "Expected class name after '.'"},
        {"[", "Expected attribute name after '['"},
        {"[a=]", "Expected value after '=' in attribute selector"},
        {"[a~=b]", "Expected ']' to close attribute selector"},
        {"a::", "Expected pseudo-element name after '::'"},
        {"a::marker", "Unknown pseudo-element"},
        {"a::before b", "Unsupported: selector continues after a pseudo-element"},
        {"a:5", "Expected pseudo-class name after ':'"},
        {"a:hovered", "Unknown pseudo-class"},
        {"a:drop(passive)", "Invalid :drop() argument (expected active)"},
        {"a:is(b)", "Unsupported functional pseudo-class"},
        {"a >", "Expected a selector after the combinator"},
    };
    for (const auto& c : cases) {
        One o(c.selector);
        EXPECT_TRUE(o.p.reported(c.message)) << c.selector << ": " << o.p.messages();
        EXPECT_FALSE(o.stored()) << c.selector;
        // One bad selector is enough to make the result of the whole parse false.
        EXPECT_FALSE(o.p.ok);
    }
    // A name missing inside :not() drops that rule alone: its ")" still
    // closes the argument, and the rules after it are read.
    SheetParse missing;
    missing.parse("a:not(:) {} b { color: red } c { color: red }");
    EXPECT_TRUE(missing.reported("Expected pseudo-class name after ':'")) << missing.messages();
    // The rules for "b" and "c" remain. If the ")" did not close the argument, the parser would
    // run on into the text after it.
    EXPECT_EQ(missing.sheet.rules.size(), 2u);
    // An unknown pseudo-element that more selector follows gives both words.
    One marker("a::marker b");
    EXPECT_TRUE(marker.p.reported("Unknown pseudo-element"));
    // Parsing goes on after the first error, so both messages appear for the one dropped rule.
    EXPECT_TRUE(marker.p.reported("Unsupported: selector continues after a pseudo-element"))
        << marker.p.messages();
    EXPECT_FALSE(marker.stored());
    One drop("a:drop(active)");
    ASSERT_TRUE(drop.stored());
    // The argument does not become a simple selector: like a state, it ends as a flag on "a".
    EXPECT_EQ(drop.simple(0, 0).flags & kPseudoDropActive, kPseudoDropActive);
}
