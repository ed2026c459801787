/*
 * Checks how a StyleSheet stores its records and what finalizeRules() derives from them.
 * SheetBuilder writes selectors, declarations and rules straight into the tables without a parser,
 * and the tests that use it call finalizeRules() before they read the sorted rules, the indexes or
 * the summary. The remaining tests mostly call the pools directly and pin the ids they hand out,
 * their limits and what an unknown id reads as. Records refer to each other by position, so simple
 * selectors go in before their compound, compounds before their selector, and a selector before
 * the rule that names it.
 */
#include <gtest/gtest.h>

#include "base/text_id.h"
#include "ui/css/style_sheet.h"

using namespace qv::css;

namespace {

// Builds selectors and rules straight into a sheet: each compound is a list
// of simple selectors, the combinator on every compound after the first.
struct SheetBuilder {
    StyleSheet sheet;
    // Grows by one with each rule and serves as the source order that breaks ties in specificity.
    uint16_t order = 0;

    // This helper and the next two put the kind into the bits and the hashed name into the key.
    // Lookups in the tests therefore have to use QVID of the same name.
    static SimpleSelector type(const char* n) {
        return {SimpleSelector::kindBits(kSimpleType), QVID(n).value};
    }
    static SimpleSelector cls(const char* n) {
        return {SimpleSelector::kindBits(kSimpleClass), QVID(n).value};
    }
    static SimpleSelector id(const char* n) { return {SimpleSelector::kindBits(kSimpleId), QVID(n).value}; }
    // Sets state bits without a kind and leaves the key 0, so pseudo(0) asks for nothing and
    // stands for the universal selector.
    static SimpleSelector pseudo(uint32_t bits) { return {bits, 0}; }

    // Returns the position of the stored selector, which is what rule() takes. For "a ~ b" in an
    // empty sheet, firstCompound is 0, compoundCount is 2, and the compounds start at simple
    // selectors 0 and 1.
    uint16_t selector(std::initializer_list<std::pair<uint8_t, std::vector<SimpleSelector>>> parts,
                      uint32_t specificity = 0) {
        SelectorRecord sel;
        sel.firstCompound = uint16_t(sheet.compounds.size());
        for (const auto& [combinator, simples] : parts) {
            // The start offset is the table's size before the loop below appends, so the compound
            // covers exactly the simple selectors added for it.
            CompoundSelector c{combinator, uint16_t(sheet.simpleSelectors.size()), uint16_t(simples.size())};
            for (const SimpleSelector& s : simples) EXPECT_TRUE(sheet.addSimpleSelector(s));
            EXPECT_TRUE(sheet.addCompound(c));
            ++sel.compoundCount;
        }
        sel.specificity = specificity;
        return sheet.addSelector(sel);
    }
    // A rule with one declaration (or none) of the given value.
    bool rule(uint16_t selector, int declarations = 1, StyleValue value = StyleValue::integer(1)) {
        // Read before the declarations go in, so the rule covers one contiguous range. With 0
        // declarations the range is empty but the rule is still stored.
        const uint16_t first = uint16_t(sheet.declarations.size());
        for (int i = 0; i < declarations; ++i) sheet.addDeclaration({0, 0, value});
        return sheet.addRule({selector, first, uint16_t(declarations), order++, 0});
    }
};

} // namespace

TEST(StyleSheetStore, EmptySheetFinalizesEmpty) {
    StyleSheet sheet;
    // Set by hand because no rule was added; otherwise the check for 0 at the end would prove
    // little.
    sheet.rulesDirty = 1;
    sheet.finalizeRules();
    // Starts out true and is cleared only by a selector that breaks the condition, so a sheet
    // without rules keeps it.
    EXPECT_EQ(sheet.summary.simpleLaterSiblings, 1);
    EXPECT_EQ(sheet.summary.ancestorClassBloom | sheet.summary.subjectTypeBloom |
                  sheet.summary.combinedSubjectIds,
              0u);
    EXPECT_TRUE(sheet.rulesByType.empty() && sheet.rulesByClass.empty() && sheet.rulesById.empty());
    EXPECT_TRUE(sheet.unkeyedRules.empty());
    EXPECT_EQ(sheet.rulesDirty, 0);
}

TEST(StyleSheetStore, PoolsRefuseEmptyListsAndReadUnknownIdsAsEmpty) {
    StyleSheet sheet;
    EXPECT_EQ(sheet.addShadows({}), kNoId);
    EXPECT_TRUE(sheet.shadows(kNoId).empty());
    const ShadowValue a[2] = {{1, 2, 3, 4, 0xFF0000FFu, 0}, {5, 6, 7, 8, 0, 1}};
    const ShadowValue b[1] = {{9, 9, 9, 9, 0, 0}};
    EXPECT_EQ(sheet.addShadows(a), 0);
    // Ids count lists, not records: the first list holds two shadows, yet the second list gets id
    // 1.
    EXPECT_EQ(sheet.addShadows(b), 1);
    ASSERT_EQ(sheet.shadows(0).size(), 2u);
    EXPECT_EQ(sheet.shadows(0)[1].offsetY, 6);
    ASSERT_EQ(sheet.shadows(1).size(), 1u);
    EXPECT_EQ(sheet.shadows(1)[0].offsetX, 9);
    EXPECT_TRUE(sheet.shadows(2).empty());
    EXPECT_EQ(sheet.gradient(kNoId), nullptr);
    EXPECT_TRUE(sheet.stopsOf(0, 0).empty());
}

TEST(StyleSheetStore, TablesHold65535RecordsAndRefuseTheNext) {
    StyleSheet sheet;
    // addRule() refuses a selector position that is not stored, so selector 0 has to exist before
    // the loop.
    ASSERT_EQ(sheet.addSelector({}), 0);
    for (uint32_t i = 0; i < 65535; ++i) ASSERT_TRUE(sheet.addRule({0, 0, 0, uint16_t(i), 0}));
    EXPECT_EQ(sheet.overflowed, 0);
    EXPECT_FALSE(sheet.addRule({0, 0, 0, 0, 0}));
    EXPECT_EQ(sheet.overflowed, 1);
    EXPECT_EQ(sheet.rules.size(), 65535u);

    StyleSheet other;
    EXPECT_FALSE(other.addRule({0, 0, 0, 0, 0})) << "selector not stored";
    EXPECT_EQ(other.overflowed, 1);
    // These take ids 0 to 65533 and the next call gets 65534, the last one. The value 65535 is
    // left for kNoId.
    for (uint32_t i = 0; i < 65534; ++i) other.addSelector({});
    EXPECT_EQ(other.addSelector({}), 65534);
    EXPECT_EQ(other.addSelector({}), kNoId);
    for (uint32_t i = 0; i < 65535; ++i) ASSERT_NE(other.addDeclaration({}), kNoId);
    EXPECT_EQ(other.addDeclaration({}), kNoId);
    // Handles start at 1 because 0 reports a refusal. The values take handles 1 to 65534, so this
    // pool holds one record fewer than the tables above.
    for (uint32_t i = 0; i < 65534; ++i)
        ASSERT_EQ(other.addNestedValue(StyleValue::integer(1)), uint16_t(i + 1));
    EXPECT_EQ(other.addNestedValue(StyleValue::integer(1)), 0);
}

TEST(StyleSheetStore, RulesSortBySpecificityThenSourceOrder) {
    SheetBuilder b;
    const uint16_t low1 = b.selector({{0, {SheetBuilder::cls("a")}}}, 0x100);
    const uint16_t high = b.selector({{0, {SheetBuilder::id("x")}}}, 0x10000);
    const uint16_t low2 = b.selector({{0, {SheetBuilder::cls("b")}}}, 0x100);
    // The strongest rule goes in first, so source order alone would give the wrong result. Sorting
    // is ascending: the two 0x100 rules come first, with orders 1 and 2, and the 0x10000 rule
    // moves to the end.
    b.rule(high);
    b.rule(low1);
    b.rule(low2);
    b.sheet.finalizeRules();
    ASSERT_EQ(b.sheet.rules.size(), 3u);
    EXPECT_EQ(b.sheet.rules[0].selector, low1);
    EXPECT_EQ(b.sheet.rules[1].selector, low2);
    EXPECT_EQ(b.sheet.rules[2].selector, high);
}

TEST(StyleSheetStore, IndexesKeyTheSubjectByIdThenClassThenType) {
    SheetBuilder b;
    using S = SheetBuilder;
    b.rule(b.selector({{0, {S::id("a"), S::cls("b")}}}));  // #a.b
    b.rule(b.selector({{0, {S::cls("b"), S::cls("c")}}})); // .b.c
    b.rule(b.selector({{0, {S::pseudo(0)}}}));             // *
    b.rule(b.selector({{0, {S::pseudo(kPseudoHover)}}}));  // :hover
    b.rule(b.selector({{0, {S::type("button")}}}));        // button
    b.rule(b.selector({{0, {S::type("x")}}}), 0);          // no declarations
    const uint16_t unsupported = b.selector({{0, {S::type("y")}}});
    // The flag must be set before finalizeRules(), which leaves rules with such a selector out of
    // the indexes.
    b.sheet.selectors[unsupported].unsupported = 1;
    b.rule(unsupported);
    b.sheet.finalizeRules();
    ASSERT_EQ(b.sheet.rulesWithId(QVID("a")).size(), 1u);
    // A rule is filed under a single key. #a.b sits under its id, so class b lists only .b.c, and
    // that rule is not listed again under c.
    EXPECT_TRUE(b.sheet.rulesWithClass(QVID("b")).size() == 1 && b.sheet.rulesWithClass(QVID("c")).empty());
    // The index stores a rule's position after sorting. Specificity is 0 throughout, so source
    // order holds: .b.c is 1, and the two rules without a key are 2 and 3.
    EXPECT_EQ(b.sheet.rulesWithClass(QVID("b"))[0].rule, 1);
    EXPECT_EQ(b.sheet.unkeyedRules, (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(b.sheet.rulesWithType(QVID("button")).size(), 1u);
    EXPECT_TRUE(b.sheet.rulesWithType(QVID("x")).empty());
    EXPECT_TRUE(b.sheet.rulesWithType(QVID("y")).empty());
}

TEST(StyleSheetStore, LaterKeyframesWin) {
    StyleSheet sheet;
    const KeyframeRecord one[1] = {{0.0f, 0, 0}};
    const KeyframeRecord two[2] = {{0.0f, 0, 0}, {1.0f, 0, 0}};
    EXPECT_EQ(sheet.addKeyframes(QVID("spin"), one), 0);
    // Both lists stay stored under the same name. The first one used record 0, so the winning list
    // starts at record 1.
    EXPECT_EQ(sheet.addKeyframes(QVID("spin"), two), 1);
    const KeyframesEntry* e = sheet.findKeyframes(QVID("spin"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->firstKeyframe, 1);
    EXPECT_EQ(e->keyframeCount, 2);
    EXPECT_EQ(sheet.findKeyframes(QVID("other")), nullptr);
}

TEST(StyleSheetStore, NestedValuesAreOneBased) {
    StyleSheet sheet;
    // The returned handle is one more than the position nestedValue() takes: handle 1 is read back
    // at position 0. A position past the end reads as a default value.
    EXPECT_EQ(sheet.addNestedValue(StyleValue::integer(4, kUnitPx)), 1);
    EXPECT_EQ(sheet.nestedValue(0), StyleValue::integer(4, kUnitPx));
    EXPECT_EQ(sheet.nestedValue(1), StyleValue());
}

TEST(StyleSheetStore, LaterSiblingChainsClearTheShortcut) {
    using S = SheetBuilder;
    SheetBuilder plain;
    plain.rule(plain.selector({{0, {S::type("a")}}, {kCombinatorLater, {S::type("b")}}}));
    plain.sheet.finalizeRules();
    EXPECT_EQ(plain.sheet.summary.simpleLaterSiblings, 1);
    // The key recorded is the compound on the left of the combinator, here a, not the subject b.
    EXPECT_EQ(plain.sheet.summary.laterSiblingKeys, (std::vector<uint32_t>{QVID("a").value}));
    EXPECT_EQ(plain.sheet.summary.subjectAfterLaterSibling, 1);

    SheetBuilder chain;
    chain.rule(chain.selector(
        {{0, {S::type("a")}}, {kCombinatorLater, {S::type("b")}}, {kCombinatorLater, {S::type("c")}}}));
    chain.sheet.finalizeRules();
    // Two later-sibling combinators in a row make a run of 2, which is enough to clear the flag.
    EXPECT_EQ(chain.sheet.summary.simpleLaterSiblings, 0);
    EXPECT_EQ(chain.sheet.summary.longestSiblingRun, 2);
}

TEST(StyleSheetStore, SummaryRecordsAncestorsStatesAndInherit) {
    using S = SheetBuilder;
    SheetBuilder b;
    // .panel:hover > .label   and   :focus .x   and   .y { color: inherit }
    const uint16_t s1 =
        b.selector({{0, {S::cls("panel"), S::pseudo(kPseudoHover)}}, {kCombinatorChild, {S::cls("label")}}});
    b.rule(s1);
    b.rule(b.selector({{0, {S::pseudo(kPseudoFocus)}}, {kCombinatorDescendant, {S::cls("x")}}}));
    b.rule(b.selector({{0, {S::cls("y")}}}), 1, StyleValue::inherit());
    b.sheet.finalizeRules();
    const SelectorSummary& m = b.sheet.summary;
    EXPECT_EQ(m.hasChildCombinator, 1);
    // Only panel appears: label, x and y are subjects, and the :focus ancestor has no class to
    // add.
    EXPECT_EQ(m.ancestorClassBloom, bloomBit(QVID("panel")));
    EXPECT_EQ(b.sheet.selectors[s1].ancestorKeyBloom, bloomBit(QVID("panel")));
    EXPECT_EQ(m.stateAncestorClassKeys, (std::vector<uint32_t>{QVID("panel").value}));
    // Runs parallel to the key list above: entry 0 pairs panel with hover.
    EXPECT_EQ(m.stateAncestorClassStates, (std::vector<uint32_t>{kPseudoHover}));
    // The :focus compound has no id, class or type to file its state under, so the state is kept
    // here instead.
    EXPECT_EQ(m.keylessAncestorStates, kPseudoFocus);
    // Covers subjects of selectors with a combinator, so y, which stands alone, is missing.
    EXPECT_EQ(m.combinedSubjectClasses, bloomBit(QVID("label")) | bloomBit(QVID("x")));
    EXPECT_EQ(m.hasInheritRules, 1);
    EXPECT_EQ(m.inheritSubjectClasses, bloomBit(QVID("y")));
    EXPECT_EQ(m.hasKeylessInheritRule, 0);
}

TEST(StyleSheetStore, MediaConditionListsStayBelowBit15) {
    StyleSheet sheet;
    const uint16_t codes[3] = {1, 2, 0x4103};
    EXPECT_EQ(sheet.addMediaConditionList({}), kNoId);
    // The result is an offset into one flat table, and reading needs only that offset, so the
    // length is stored with the list.
    EXPECT_EQ(sheet.addMediaConditionList(codes), 0);
    const auto list = sheet.mediaConditionList(0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], 0x4103);
    std::vector<uint16_t> big(1000, 7);
    uint16_t last = 0;
    // Each round adds 1000 codes, and the table has to stay below 32768 entries, so at most 32
    // rounds succeed before kNoId ends the loop. An accepted offset must leave bit 15 clear.
    for (;;) {
        const uint16_t off = sheet.addMediaConditionList(big);
        if (off == kNoId) break;
        EXPECT_EQ(off & 0x8000, 0);
        last = off;
    }
    EXPECT_LT(sheet.mediaConditionLists.size(), 0x8000u);
    EXPECT_EQ(sheet.mediaConditionList(last).size(), 1000u);
}

TEST(StyleSheetStore, GradientsKeepAtMost255Stops) {
    StyleSheet sheet;
    std::vector<GradientStop> stops(300, GradientStop{0xFF0000FFu, 10});
    const uint16_t id = sheet.addGradient({}, stops);
    ASSERT_EQ(id, 0);
    // 300 stops go in and 255 are kept, the largest count one byte can hold. The surplus is
    // dropped without refusing the gradient.
    EXPECT_EQ(sheet.gradient(id)->stopCount, 255);
    EXPECT_EQ(sheet.stopsOf(sheet.gradient(id)->firstStop, sheet.gradient(id)->stopCount).size(), 255u);
}
