/*
 * Feeds small style sheets through SheetParse and compares the stored records with literal
 * property ids, packed values and message texts. Tests of whole sheets look at rules, media tags,
 * imports and keyframes; the shorthand tests mostly use pushed(), which wraps one declaration in a
 * rule and returns the longhands in stored order. List-valued properties store an index into the
 * sheet, so storedListOf() and similar helpers follow the payload to the entries. Property ids are
 * written as numbers, so renumbering the property table means changing the expectations here.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "base/font_registry.h"
#include "base/text_id.h"
#include "sheet_text_support.h"
#include "ui/css/css_tables.h"

using namespace qv::css;
using qv::css::testing::SheetParse;

// One block with a selector list gives one rule for each selector, and the rules point at the same
// run of declarations: orders 0 and 1 have an equal firstDeclaration.
TEST(SheetText, RulesShareTheirDeclarations) {
    SheetParse p;
    p.parse("a, b { color: red; padding-top: 2px }");
    EXPECT_TRUE(p.ok) << p.messages();
    ASSERT_EQ(p.sheet.rules.size(), 2u);
    EXPECT_EQ(p.ruleInOrder(0)->firstDeclaration, p.ruleInOrder(1)->firstDeclaration);
    EXPECT_EQ(p.ruleInOrder(1)->declarationCount, 2);
    const auto d = p.declarationsOf(0);
    EXPECT_EQ(d[0].property, 50);
    // Colours are packed with alpha in the top byte and red in the lowest: red is 0xFF0000FF and
    // blue is 0xFFFF0000.
    EXPECT_EQ(d[0].value, StyleValue::color(0xFF0000FFu));

    // One unreadable selector in the list drops the whole rule, a included. The dropped rule takes
    // no order number, so the blue block of b is order 0.
    SheetParse bad;
    bad.parse("a, $ { color: red } b { color: blue }");
    ASSERT_EQ(bad.sheet.rules.size(), 1u);
    EXPECT_EQ(bad.declarationsOf(0)[0].value, StyleValue::color(0xFFFF0000u));
    // The selector reads well up to the '!', so the complaint is about the missing brace. ok turns
    // false although a rule is still stored: it reports on the messages, not on whether the sheet
    // is usable.
    SheetParse brace;
    brace.parse("div, .x! { color: red } p {}");
    EXPECT_TRUE(brace.reported("Expected '{' after selector"));
    EXPECT_EQ(brace.sheet.rules.size(), 1u);
    EXPECT_FALSE(brace.ok);
}

// mediaTag packs the conditions a rule needs. The first code sits in the low byte and a second one
// in the high byte: dark is 2 and more contrast is 3, so both together give 3 * 256 + 2 = 770.
// `not` adds 0x40, which turns the 5 of reduced motion into 0x45. Zero means no condition, and
// that is what `not print` and `only screen` come to.
TEST(SheetText, MediaConditions) {
    const struct {
        const char* query;
        uint16_t tag;
    } cases[] = {
        {"(prefers-color-scheme: dark)", 2},
        {"screen and (prefers-color-scheme: dark) and (prefers-contrast: more)", 770},
        {"(prefers-color-scheme: dark) and (prefers-reduced-motion: reduce)", 0x0502},
        {"not (prefers-reduced-motion: reduce)", 0x45},
        {"not print", 0},
        {"only screen", 0},
    };
    for (const auto& c : cases) {
        SheetParse p;
        p.parse(std::string("@media ") + c.query + " { a { color: red } }");
        ASSERT_EQ(p.sheet.rules.size(), 1u) << c.query;
        EXPECT_EQ(p.sheet.rules[0].mediaTag, c.tag) << c.query;
        EXPECT_TRUE(p.ok) << c.query << p.messages();
    }
    // A query that cannot match drops its rules without a message: a is gone, b is stored with tag
    // 0, and ok stays true.
    SheetParse print;
    print.parse("@media print { a { color: red } } b { color: red }");
    ASSERT_EQ(print.sheet.rules.size(), 1u);
    EXPECT_EQ(print.sheet.rules[0].mediaTag, 0);
    EXPECT_TRUE(print.ok);

    // Alternatives separated by a comma are kept outside the tag. Bit 0x8000 marks the tag as a
    // list, and the low 15 bits are the index for mediaConditionList(), which returns one code for
    // each alternative: 2 for dark and 4 for less contrast.
    SheetParse list;
    list.parse("@media (prefers-color-scheme: dark), (prefers-contrast: less) { a { color: red } }");
    ASSERT_EQ(list.sheet.rules.size(), 1u);
    const uint16_t tag = list.sheet.rules[0].mediaTag;
    ASSERT_TRUE(tag & 0x8000);
    const auto codes = list.sheet.mediaConditionList(tag & 0x7FFF);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[1], 4);

    // Nested blocks add up their conditions. a needs dark and more contrast, 0x0302; b would need
    // three conditions and is not stored; c is back under dark alone. b uses up no order number,
    // so c is order 1.
    SheetParse nested;
    nested.parse("@media (prefers-color-scheme: dark) { @media (prefers-contrast: more) { a { color: red }"
                 " @media (prefers-reduced-motion: reduce) { b { color: red } } } c { color: red } }");
    ASSERT_EQ(nested.sheet.rules.size(), 2u);
    EXPECT_EQ(nested.ruleInOrder(0)->mediaTag, 0x0302);
    EXPECT_EQ(nested.ruleInOrder(1)->mediaTag, 2);
}

// Nested rule blocks are parsed to kMaxRuleBlockDepth; a deeper block is
// dropped with a message and the rules around it are kept.
TEST(SheetText, RuleBlockNestingIsBounded) {
    // Each level opens a block with one rule in it; then all blocks are closed and a blue rule z
    // follows outside. nest(2) gives "@media screen { a0 { color: red } @media screen { a1 {
    // color: red } }} z { color: blue }", so n levels hold n + 1 rules.
    auto nest = [](int levels) {
        std::string t;
        for (int i = 0; i < levels; ++i) t += "@media screen { a" + std::to_string(i) + " { color: red } ";
        return t + std::string(size_t(levels), '}') + " z { color: blue }";
    };
    SheetParse atLimit;
    atLimit.parse(nest(kMaxRuleBlockDepth));
    EXPECT_TRUE(atLimit.ok) << atLimit.messages();
    EXPECT_EQ(atLimit.sheet.rules.size(), size_t(kMaxRuleBlockDepth) + 1);

    SheetParse deeper;
    deeper.parse(nest(kMaxRuleBlockDepth + 3));
    EXPECT_TRUE(deeper.reported("@media nesting too deep"));
    EXPECT_FALSE(deeper.ok);
    // Three levels too many lose only their own three rules: kMaxRuleBlockDepth of the red ones
    // stay, plus z. z therefore has order kMaxRuleBlockDepth, and finding its blue there shows
    // that the braces of the dropped blocks were still paired, so that reading resumed at the
    // right place.
    EXPECT_EQ(deeper.sheet.rules.size(), size_t(kMaxRuleBlockDepth) + 1);
    // Checked first because declarationsOf() returns an empty vector for an absent rule, and
    // indexing that would be undefined.
    ASSERT_NE(deeper.ruleInOrder(uint16_t(kMaxRuleBlockDepth)), nullptr);
    EXPECT_EQ(deeper.declarationsOf(uint16_t(kMaxRuleBlockDepth))[0].value, StyleValue::color(0xFFFF0000u));

    // The text ends with 100000 blocks still open. The depth limit has to take effect long before
    // the end, and the parse has to return normally; the blocks hold no rules, so none is stored.
    std::string unclosed;
    for (int i = 0; i < 100000; ++i) unclosed += "@media screen{";
    SheetParse hostile;
    hostile.parse(unclosed);
    EXPECT_TRUE(hostile.reported("@media nesting too deep"));
    EXPECT_TRUE(hostile.sheet.rules.empty());

    // An import inside blocks continues their depth.
    SheetParse imported;
    imported.files["deep.css"] = nest(8);
    // The first "} }" is where the innermost rule closes just before its block does, so adding 2
    // puts the import inside the innermost block, after that rule. With D for the limit, the outer
    // sheet gives D - 4 rules and its z. Four of the file's eight levels still fit and give four
    // rules, and the file's own z lies outside them: (D - 3) + 5 = D + 2.
    std::string outer = nest(kMaxRuleBlockDepth - 4);
    outer.insert(outer.find("} }") + 2, "@import 'deep.css'; ");
    imported.parse(outer);
    EXPECT_TRUE(imported.reported("@media nesting too deep"));
    EXPECT_EQ(imported.sheet.rules.size(), size_t(kMaxRuleBlockDepth) + 2);
}

TEST(SheetText, Imports) {
    SheetParse p;
    p.files["a.css"] = "a { color: red }";
    // Both spellings name the same file, so it is fetched and read once: one resolver call, one
    // dependency and one copy of its rule beside that of b.
    p.parse("@import \"a.css\"; @import url(a.css); b { color: blue }");
    EXPECT_EQ(p.resolverCalls, 1);
    EXPECT_EQ(p.sheet.rules.size(), 2u);
    EXPECT_EQ(p.ruleInOrder(0)->declarationCount, 1);
    ASSERT_EQ(p.deps.imports.size(), 1u);
    EXPECT_EQ(p.deps.imports[0].name.sv(), "a.css");
    EXPECT_TRUE(p.ok);

    // x imports y, which imports x again. The import that closes the circle is passed over
    // silently, so the parse ends with two rules and ok stays true.
    SheetParse cycle;
    cycle.files["x.css"] = "@import 'y.css'; x { color: red }";
    cycle.files["y.css"] = "@import 'x.css'; y { color: red }";
    cycle.parse("@import 'x.css';");
    EXPECT_TRUE(cycle.ok) << cycle.messages();
    EXPECT_EQ(cycle.sheet.rules.size(), 2u);

    // f0 to f16 all exist, so it is the depth that stops the chain and not an absent file. The
    // resolver answers for f0 to f15, which makes 16 calls; the import of f16 is refused before
    // the resolver is asked.
    SheetParse chain;
    for (int i = 0; i < 17; ++i)
        chain.files["f" + std::to_string(i)] = "@import 'f" + std::to_string(i + 1) + "'; r { color: red }";
    chain.parse("@import 'f0';");
    EXPECT_TRUE(chain.reported("@import nesting too deep (cycle?)"));
    EXPECT_EQ(chain.resolverCalls, 16);
    EXPECT_FALSE(chain.ok);

    // A failed import costs only itself: the rule after it is still stored.
    SheetParse missing;
    missing.parse("@import 'nowhere.css'; a { color: red }");
    EXPECT_TRUE(missing.reported("@import target could not be resolved"));
    EXPECT_EQ(missing.sheet.rules.size(), 1u);

    // A message raised inside an imported file carries that file's name, and its offset refers to
    // that file's text, here 17 characters long, and not to the importing sheet.
    SheetParse named;
    named.files["n.css"] = "a { colour: red }";
    named.parse("@import 'n.css';");
    ASSERT_EQ(named.sheet.diagnostics.size(), 1u);
    EXPECT_EQ(named.sheet.diagnostics[0].source.sv(), "n.css");
    EXPECT_EQ(named.sheet.diagnostics[0].message.sv(), "Unknown property");
    EXPECT_LE(named.sheet.diagnostics[0].offset, named.files["n.css"].size());

    // The condition after the name is put on the imported rules, as if the file's text stood
    // inside an @media block.
    SheetParse media;
    media.files["m.css"] = "a { color: red }";
    media.parse("@import 'm.css' (prefers-color-scheme: dark);");
    ASSERT_EQ(media.sheet.rules.size(), 1u);
    EXPECT_EQ(media.sheet.rules[0].mediaTag, 2);
}

TEST(SheetText, Keyframes) {
    SheetParse p;
    // Keyframes are stored sorted by offset, not in source order: `to` is written first but lands
    // last, with its one declaration still attached. The repeated 50% is not merged, so the blocks
    // give four records at 0, 0.5, 0.5 and 1.
    p.parse("@keyframes k { to { opacity: 1 } 0% { } 50%, 50% { } } @keyframes j { 50%, to { opacity: 0 } }");
    const KeyframesEntry* k = p.sheet.findKeyframes(QVID("k"));
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->keyframeCount, 4);
    const float expected[4] = {0, 0.5f, 0.5f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p.sheet.keyframes[k->firstKeyframe + i].offset, expected[i]);
    EXPECT_EQ(p.sheet.keyframes[k->firstKeyframe + 3].declarationCount, 1);
    // Keyframe selectors that share a block also share its declarations, as the rules of a
    // selector list do.
    const KeyframesEntry* j = p.sheet.findKeyframes(QVID("j"));
    ASSERT_EQ(j->keyframeCount, 2);
    EXPECT_EQ(p.sheet.keyframes[j->firstKeyframe].firstDeclaration,
              p.sheet.keyframes[j->firstKeyframe + 1].firstDeclaration);
    EXPECT_TRUE(p.ok);

    // A bare 10 is not a keyframe selector; it needs the percent sign.
    SheetParse bad;
    bad.parse("@keyframes k { 10 { } }");
    EXPECT_TRUE(bad.reported("Expected keyframe selector or '{'"));
    // Without a name the whole block is skipped, and reading goes on with the next rule.
    SheetParse unnamed;
    unnamed.parse("@keyframes { } a { color: red }");
    EXPECT_TRUE(unnamed.reported("Expected animation name after @keyframes"));
    EXPECT_EQ(unnamed.sheet.rules.size(), 1u);
}

TEST(SheetText, DefineColorAndUnknownAtRules) {
    SheetParse p;
    p.parse(
        "@define-color x; @define-color accent #00f; a { color: @accent; border-top-color: var(accent) }");
    // A name without a colour is still defined, with the value none, so find() returns an entry
    // for x. `@accent` stays a reference in the stored declaration; the colour it leads to is kept
    // in customProperties.
    const CustomPropertyEntry* x = p.sheet.customProperties.find(QVID("x"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value, StyleValue::none());
    EXPECT_EQ(p.sheet.customProperties.find(QVID("accent"))->value, StyleValue::color(0xFFFF0000u));
    EXPECT_EQ(p.declarationsOf(0)[0].value.type, kValueVarRef);
    EXPECT_TRUE(p.ok) << p.messages();

    SheetParse bad;
    bad.parse("@define-color 5 red; a { color: red }");
    EXPECT_TRUE(bad.reported("@define-color expects a name"));
    EXPECT_EQ(bad.sheet.rules.size(), 1u);

    // An unknown at-rule is skipped without a message, whether it ends at a semicolon or with a
    // block, and the braces nested in that block are skipped along with it.
    SheetParse other;
    other.parse("@foo bar; @foo { a { b: c } } a { color: red }");
    EXPECT_TRUE(other.ok) << other.messages();
    EXPECT_EQ(other.sheet.rules.size(), 1u);
}

TEST(SheetText, Declarations) {
    // A declaration takes the values its grammar can use, and what is left over is read as the
    // start of the next one. So `margin-top: 1px 2px` complains that 2px is no property name. The
    // importance mark must match as a whole word, so `importantx` fails just as `importent` does.
    // In the last block the line break ends the string before its closing quote.
    const struct {
        const char* block;
        const char* message; // null: no message
    } messages[] = {
        {";;", nullptr},
        {": red", "Expected property name"},
        {"color red; padding-top: 1px", "Expected ':' after property name"},
        {"colour: red", "Unknown property"},
        {"--accent: 1px solid", "Unsupported: multi-token custom property value"},
        {"--x: 1px 2px;", "Unsupported: multi-token custom property value"},
        {"padding-top: thick", "Expected value"},
        {"color: red !importent", "Expected 'important' after '!'"},
        {"color: red !importantx", "Expected 'important' after '!'"},
        {"margin-top: 1px 2px;", "Expected property name"},
        {"gap: ;", "Expected 1-2 values for gap"},
        {"background-position-x: auto", "background-position expects a length, percentage or keyword"},
        {"content: \"broken\n; color: red", "Bad string/url token in declaration"},
    };
    for (const auto& c : messages) {
        SheetParse p;
        p.parse(std::string("a { ") + c.block + " }");
        if (c.message) {
            EXPECT_TRUE(p.reported(c.message)) << c.block << ": " << p.messages();
        } else {
            // A null message asks for more than the absence of one text: there must be no
            // diagnostic at all.
            EXPECT_TRUE(p.sheet.diagnostics.empty()) << c.block << ": " << p.messages();
        }
    }
}

TEST(SheetText, DeclarationValues) {
    SheetParse p;
    p.parse("a { COLOR: red; --pref-width: 4px; margin: 1px 2px 3px; border-top-width: thick;"
            " font-size: inherit; background-image: none; gap: 2px 3px; color: blue !important;"
            " margin-top: 1px 2px; font-weight: semibold; background-position-y: 12 }");
    const auto d = p.declarationsOf(0);
    std::vector<std::pair<uint8_t, StyleValue>> got;
    for (const Declaration& x : d) got.emplace_back(x.property, x.value);
    const StyleValue px1 = StyleValue::integer(1, kUnitPx), px2 = StyleValue::integer(2, kUnitPx);
    // The expected list follows the block in source order with the shorthands already spread.
    // margin: 1px 2px 3px fills ids 4 to 7 with 1, 2, 3, 2, the left side taking the value of the
    // right. `thick` is 5px, `semibold` is 600 and the bare 12 becomes 12px. --pref-width does not
    // count as a custom property but is stored under id 75. background-image: none writes three
    // ids. A repeated property is appended, not merged, so color and margin-top appear twice.
    const std::vector<std::pair<uint8_t, StyleValue>> want = {
        {50, StyleValue::color(0xFF0000FFu)},
        {75, StyleValue::integer(4, kUnitPx)},
        {4, px1},
        {5, px2},
        {6, StyleValue::integer(3, kUnitPx)},
        {7, px2},
        {14, StyleValue::integer(5, kUnitPx)},
        {52, StyleValue::inherit()},
        {41, StyleValue::keyword(kKeywordNone)},
        {49, StyleValue::keyword(kKeywordNone)},
        {47, StyleValue::integer(65535)},
        {12, px2},
        {13, StyleValue::integer(3, kUnitPx)},
        {50, StyleValue::color(0xFFFF0000u)},
        {4, px1},
        {53, StyleValue::integer(600)},
        {66, StyleValue::integer(12, kUnitPx)},
    };
    EXPECT_EQ(got, want);
    ASSERT_EQ(d.size(), want.size());
    // Index 13 is the second color, the one marked !important. Index 12 is the second gap value
    // just before it, which must not pick up the mark.
    EXPECT_EQ(d[13].important, 1);
    EXPECT_EQ(d[12].important, 0);
}

TEST(SheetText, CustomPropertiesAreSheetWide) {
    SheetParse p;
    p.parse(":root { --ink: #fff } .x { --ink: #000; --gap: var(--ink) !important }"
            " @media (prefers-color-scheme: dark) { .y { --ink: red } }");
    EXPECT_TRUE(p.ok) << p.messages();
    // Custom properties do not become declarations of the rule that sets them. They go into one
    // table for the sheet, whatever the selector, so the rules here have a count of 0.
    for (const RuleRecord& r : p.sheet.rules) EXPECT_EQ(r.declarationCount, 0);
    const auto& entries = p.sheet.customProperties;
    const CustomPropertyEntry* gap = p.sheet.customProperties.find(QVID("--gap"));
    ASSERT_NE(gap, nullptr);
    // A custom property may refer to another one. The reference itself is stored, not the colour
    // that --ink has at that point.
    EXPECT_EQ(gap->value.type, kValueVarRef);
    size_t inks = 0;
    for (const CustomPropertyEntry& e : entries.entries())
        if (e.id == QVID("--ink").value) ++inks;
    EXPECT_EQ(inks, 2u) << "one without condition (the later wins), one under the dark scheme";
}

// A sheet holds at most 65535 declarations, the largest uint16_t. Of the 70000 written here 4465
// are dropped; the rule itself stays, and both ok and the message tell the caller that the sheet
// is incomplete.
TEST(SheetText, TooLargeSheetsSayTheyDroppedRecords) {
    std::string decl = "a {";
    for (int i = 0; i < 70000; ++i) decl += "color:red;";
    decl += "}";
    SheetParse p;
    p.parse(decl);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.reported("Style sheet too large: rules or values were dropped"));
    EXPECT_EQ(p.sheet.declarations.size(), 65535u);
    EXPECT_EQ(p.sheet.rules.size(), 1u);

    SheetParse fine;
    fine.parse("a { color: red }");
    EXPECT_TRUE(fine.ok);
    EXPECT_TRUE(fine.sheet.diagnostics.empty());
}

namespace {

using Pushed = std::vector<std::pair<uint8_t, StyleValue>>;

// Parses the declaration alone in a rule and returns what was stored as pairs of id and value, in
// stored order. The importance flag is left out. An empty result means that nothing was stored for
// the rule, which the checks use to recognise a refused value. messages, when given, is
// overwritten with the joined diagnostics.
Pushed pushed(const std::string& declaration, std::string* messages = nullptr) {
    SheetParse p;
    p.parse("a { " + declaration + " }");
    if (messages) *messages = p.messages();
    Pushed out;
    for (const Declaration& d : p.declarationsOf(0)) out.emplace_back(d.property, d.value);
    return out;
}

// Repeats one value for several ids. The ids must be given in the order in which the shorthand
// stores them, because the vectors are compared element by element.
Pushed sameFor(std::initializer_list<uint8_t> ids, StyleValue v) {
    Pushed out;
    for (uint8_t id : ids) out.emplace_back(id, v);
    return out;
}

// The left side comes by value and is the copy that grows. The right side is left as it was, so a
// shared constant such as otherChannels can be appended again and again.
Pushed operator+(Pushed a, const Pushed& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Shorthands, BorderFamily) {
    const StyleValue red = StyleValue::color(0xFF0000FFu), solid = StyleValue::keyword(2);
    const StyleValue current = StyleValue::keyword(kKeywordCurrentColor);
    auto px = [](int v) { return StyleValue::integer(v, kUnitPx); };
    // The border longhands come in groups of four: widths in 14 to 17, styles in 22 to 25 and
    // colours in 18 to 21, stored in that order. A part that is not given gets a default, so
    // `solid` alone has a width of 3px and the current colour.
    EXPECT_EQ(pushed("border: 2px solid red"), sameFor({14, 15, 16, 17}, px(2)) +
                                                   sameFor({22, 23, 24, 25}, solid) +
                                                   sameFor({18, 19, 20, 21}, red));
    EXPECT_EQ(pushed("border: solid"), sameFor({14, 15, 16, 17}, px(3)) + sameFor({22, 23, 24, 25}, solid) +
                                           sameFor({18, 19, 20, 21}, current));
    // With a colour alone the width becomes 0 and no style is stored, so 8 longhands come out
    // instead of 12.
    EXPECT_EQ(pushed("border: red"), sameFor({14, 15, 16, 17}, px(0)) + sameFor({18, 19, 20, 21}, red));
    // The style none forces the width to 0, over the 4px that was written.
    EXPECT_EQ(pushed("border: 4px none"), sameFor({14, 15, 16, 17}, px(0)) +
                                              sameFor({22, 23, 24, 25}, StyleValue::keyword(kKeywordNone)) +
                                              sameFor({18, 19, 20, 21}, current));
    // The left side is the last of each group: width 17, style 25 and colour 21.
    EXPECT_EQ(pushed("border-left: thick dashed"),
              (Pushed{{17, px(5)}, {25, StyleValue::keyword(3)}, {21, current}}));
    EXPECT_EQ(pushed("outline: inherit"), sameFor({30, 32, 31}, StyleValue::inherit()));
    // The reference has no definition in this sheet, yet all 12 longhands are stored, ending with
    // the left colour.
    EXPECT_EQ(pushed("border: var(--missing)").size(), 12u);
    EXPECT_EQ(pushed("border: var(--missing)")[11],
              (std::pair<uint8_t, StyleValue>{21, StyleValue::keyword(31)}));
    std::string messages;
    // The first three words fill width, style and colour, so all 12 longhands are there in spite
    // of the message.
    EXPECT_EQ(pushed("border: 1px solid red blue", &messages).size(), 12u);
    // The stray word starts the next declaration, which lacks its colon.
    EXPECT_NE(messages.find("Expected ':' after property name"), std::string::npos);
}

TEST(Shorthands, RulesFadeAndDecoration) {
    const StyleValue current = StyleValue::keyword(kKeywordCurrentColor),
                     none = StyleValue::keyword(kKeywordNone);
    const StyleValue blue = StyleValue::color(0xFFFF0000u), dotted = StyleValue::keyword(4);
    const StyleValue px2 = StyleValue::integer(2, kUnitPx), px3 = StyleValue::integer(3, kUnitPx);
    // Unlike border, a column-rule without a style stores none and keeps its width of 2px.
    // gap-rule writes the same three values twice, to 34, 36, 35 and to 37, 39, 38; the width it
    // was not given becomes 3px in both.
    EXPECT_EQ(pushed("column-rule: 2px"), (Pushed{{34, px2}, {36, none}, {35, current}}));
    EXPECT_EQ(pushed("gap-rule: dotted blue"),
              (Pushed{{34, px3}, {36, dotted}, {35, blue}, {37, px3}, {39, dotted}, {38, blue}}));
    // none stores only a zero size under 80. The colour, 81, is written when one is given and is
    // otherwise left alone.
    EXPECT_EQ(pushed("scroll-fade: none"), (Pushed{{80, StyleValue::number(0)}}));
    EXPECT_EQ(pushed("scroll-fade: 12px red"),
              (Pushed{{80, StyleValue::integer(12, kUnitPx)}, {81, StyleValue::color(0xFF0000FFu)}}));
    // wavy is stored as keyword 2, the same number that solid has in the border test above. The
    // colour and the last longhand get their defaults.
    EXPECT_EQ(pushed("text-decoration: underline wavy"), (Pushed{{67, StyleValue::keyword(11)},
                                                                 {68, StyleValue::keyword(2)},
                                                                 {69, current},
                                                                 {70, StyleValue::number(0)}}));
}

namespace {

// The list (transitions, animations) a declaration stored under `property`,
// read from the sheet by `read`.
template <typename Entry, typename Read>
std::vector<Entry> storedListOf(SheetParse& p, const std::string& declaration, uint8_t property, Read read,
                                bool* stored) {
    // p belongs to the caller because custom properties put into its sheet beforehand take part in
    // the parse, and because its messages and other declarations can be examined afterwards.
    p.parse("a { " + declaration + " }");
    // stored tells apart two kinds of empty result: the declaration is absent, or it is present
    // with an empty list, as for none. It is cleared here before the search, so the value the
    // caller preset does not matter.
    if (stored) *stored = false;
    for (const Declaration& d : p.declarationsOf(0))
        if (d.property == property) {
            if (stored) *stored = true;
            // The payload is only the index of the list in the sheet. The entries are copied out,
            // so the result does not depend on the sheet's storage.
            const auto span = read(p.sheet, uint16_t(d.value.payload));
            return std::vector<Entry>(span.begin(), span.end());
        }
    return {};
}

std::vector<TransitionEntry> transitionsOf(SheetParse& p, const std::string& declaration, uint8_t property,
                                           bool* stored = nullptr) {
    return storedListOf<TransitionEntry>(
        p, declaration, property, [](auto& sheet, uint16_t i) { return sheet.transitions(i); }, stored);
}

} // namespace

TEST(Transitions, Shorthand) {
    SheetParse p;
    // The first time in an item is the duration and the second the delay, both stored in
    // milliseconds: 0.3s 100ms gives 300 and 100. ease-in is the curve (0.42, 0, 1, 1). An item
    // without a timing keyword gets ease, recognised here by its y1 of 0.1.
    auto list = transitionsOf(p, "transition: opacity 200ms ease-in, transform 0.3s 100ms", 106);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].property, 71);
    EXPECT_EQ(list[0].duration, 200);
    EXPECT_EQ(list[0].delay, 0);
    EXPECT_FLOAT_EQ(list[0].timing.x1, 0.42f);
    EXPECT_FLOAT_EQ(list[0].timing.x2, 1.0f);
    EXPECT_EQ(list[1].property, 74);
    EXPECT_EQ(list[1].duration, 300);
    EXPECT_EQ(list[1].delay, 100);
    EXPECT_FLOAT_EQ(list[1].timing.y1, 0.1f);
    // The shorthand stores four longhands, 106 to 109. The first and the last carry the same
    // value, which means they share one list instead of having a copy each.
    const auto d = p.declarationsOf(0);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3].property, 109);
    EXPECT_EQ(d[3].value, d[0].value);

    SheetParse border;
    // border opens into 8 entries that all have the one duration; the last is 17, the left width.
    list = transitionsOf(border, "transition: border 1s", 106);
    ASSERT_EQ(list.size(), 8u);
    for (const TransitionEntry& e : list) EXPECT_EQ(e.duration, 1000);
    EXPECT_EQ(list[7].property, 17);
    // An item with only a timing keyword gives an empty list. none is empty too, and the check on
    // stored shows that its declaration is nevertheless present.
    SheetParse easing;
    EXPECT_TRUE(transitionsOf(easing, "transition: ease-in", 106).empty());
    SheetParse none;
    bool stored = false;
    EXPECT_TRUE(transitionsOf(none, "transition: none", 107, &stored).empty());
    EXPECT_TRUE(stored);
}

TEST(Transitions, Longhands) {
    SheetParse a;
    // A bare number counts as milliseconds: 2 stays 2, whereas 2s becomes 2000.
    auto list = transitionsOf(a, "transition-duration: 2", 107);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].duration, 2);
    SheetParse b;
    list = transitionsOf(b, "transition-duration: 2s, 500ms", 107);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].duration, 2000);
    EXPECT_EQ(list[1].duration, 500);
    SheetParse c;
    // Timing arguments out of range are clamped, not refused. steps(0) becomes one step, and a
    // step count without a position jumps at the end. In cubic-bezier the x values are held to the
    // range 0 to 1, so 1.5 becomes 1 and -1 becomes 0, while y may overshoot and the 2 stays.
    list = transitionsOf(
        c, "transition-timing-function: steps(4, jump-both), steps(0), cubic-bezier(1.5, 2, -1, 0)", 108);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].timing.kind, kTimingSteps);
    EXPECT_EQ(list[0].timing.stepCount, 4);
    EXPECT_EQ(list[0].timing.jumpTerm, kJumpBoth);
    EXPECT_EQ(list[1].timing.stepCount, 1);
    EXPECT_EQ(list[1].timing.jumpTerm, kJumpEnd);
    EXPECT_FLOAT_EQ(list[2].timing.x1, 1.0f);
    EXPECT_FLOAT_EQ(list[2].timing.y1, 2.0f);
    EXPECT_FLOAT_EQ(list[2].timing.x2, 0.0f);
    SheetParse d;
    // An unknown timing keyword leaves no declaration at all, which is different from storing an
    // empty list.
    bool stored = true;
    transitionsOf(d, "transition-timing-function: bounce", 108, &stored);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(d.reported("Unknown transition-timing-function keyword"));
    SheetParse e;
    // A name that is no property is left out, and the rest of the list is kept.
    list = transitionsOf(e, "transition-property: foo, opacity", 106);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].property, 71);
    SheetParse sh;
    // Shorthand names are expanded in place and in list order: padding to 0 to 3, color to 50, and
    // gap to 12 and 13.
    list = transitionsOf(sh, "transition-property: padding, color, gap", 106);
    const uint8_t expanded[] = {0, 1, 2, 3, 50, 12, 13};
    ASSERT_EQ(list.size(), std::size(expanded));
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].property, expanded[i]) << i;
    SheetParse f;
    // The text holds 301 items. A list keeps at most 255 of them, and the rest is dropped.
    std::string many = "transition-duration: 1ms";
    for (int i = 0; i < 300; ++i) many += ", 1ms";
    EXPECT_EQ(transitionsOf(f, many, 107).size(), 255u);
    SheetParse g;
    // These entries must be in the sheet before the parse, because the shorthand resolves both
    // references while it is being read: the first becomes the property name, and the second the
    // timing keyword ease-out, the curve (0, 0, 0.58, 1).
    g.sheet.customProperties.add(QVID("--what"), StyleValue::ident(QVID("opacity")));
    g.sheet.customProperties.add(QVID("--ease"), StyleValue::ident(QVID("ease-out")));
    list = transitionsOf(g, "transition: var(--what) 1s var(--ease)", 106);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].property, 71);
    EXPECT_FLOAT_EQ(list[0].timing.x1, 0.0f);
    EXPECT_FLOAT_EQ(list[0].timing.x2, 0.58f);
}

namespace {

std::vector<AnimationEntry> animationsOf(SheetParse& p, const std::string& declaration, uint8_t property,
                                         bool* stored = nullptr) {
    return storedListOf<AnimationEntry>(
        p, declaration, property, [](auto& sheet, uint16_t i) { return sheet.animations(i); }, stored);
}

} // namespace

TEST(Animations, Shorthand) {
    SheetParse a;
    auto list = animationsOf(a, "animation: spin 2s", 112);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QVID("spin").value);
    EXPECT_EQ(list[0].duration, 2000);
    EXPECT_EQ(list[0].delay, 0);
    // Iterations are fixed-point numbers with 256 for one run. The default is one run, 256; a
    // count of 3 gives 768; and 2px, taken as a plain 2, gives 512.
    EXPECT_EQ(list[0].iterations, 256u);
    EXPECT_FLOAT_EQ(list[0].timing.y1, 0.1f);
    // The shorthand stores eight longhands, 112 to 119. The next case reads its list through 119
    // and so shows that the last of them leads to the same kind of entry.
    EXPECT_EQ(a.declarationsOf(0).size(), 8u);
    SheetParse b;
    list = animationsOf(b, "animation: 1s 2s 3", 119);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].duration, 1000);
    EXPECT_EQ(list[0].delay, 2000);
    EXPECT_EQ(list[0].iterations, 768u);
    SheetParse c;
    EXPECT_EQ(animationsOf(c, "animation: 2px", 112).at(0).iterations, 512u);
    SheetParse d;
    list = animationsOf(d, "animation: slide 1s, fade 2s infinite", 112);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].iterations, kIterationInfinite);
    EXPECT_EQ(list[1].name, QVID("fade").value);
    SheetParse e;
    bool stored = false;
    EXPECT_TRUE(animationsOf(e, "animation: none", 112, &stored).empty());
    EXPECT_TRUE(stored);
    SheetParse f;
    // inherit is matched without regard to case and fills all eight longhands, up to the last one
    // at index 7.
    f.parse("a { animation: INHERIT }");
    ASSERT_EQ(f.declarationsOf(0).size(), 8u);
    EXPECT_EQ(f.declarationsOf(0)[7].value, StyleValue::inherit());
    SheetParse g;
    // ease is taken as the timing keyword, so no word is left to be the name and the name id is 0.
    list = animationsOf(g, "animation: ease", 112);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, 0u);
    SheetParse h;
    // With its capital letter Reverse is not the direction keyword, so it becomes the animation's
    // name, spelled as written.
    EXPECT_EQ(animationsOf(h, "animation: Reverse", 112).at(0).name, QVID("Reverse").value);
    // A separate "-" makes the next number a negative time, a bare number in ms.
    SheetParse neg;
    list = animationsOf(neg, "animation: spin 1s - 500", 112);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].duration, 1000);
    EXPECT_EQ(list[0].delay, -500);
    EXPECT_EQ(list[0].iterations, 256u);
    SheetParse neg2;
    // Here the minus applies to the first time, the duration, which cannot be negative and is
    // clamped to 0. The 2s is used up by that and does not turn into the delay.
    list = animationsOf(neg2, "animation: - 2s spin", 112);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].duration, 0);
    EXPECT_EQ(list[0].delay, 0);
    SheetParse i;
    // Each word finds its own field: reverse is direction 1, both is fill mode 3 and paused is
    // play state 1. The step count is clamped from 100000 to 65535.
    list = animationsOf(i, "animation: pulse 1s reverse both paused steps(100000, start)", 112);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].direction, 1);
    EXPECT_EQ(list[0].fillMode, 3);
    EXPECT_EQ(list[0].playState, 1);
    EXPECT_EQ(list[0].timing.stepCount, 65535);
    EXPECT_EQ(list[0].timing.jumpTerm, kJumpStart);
}

TEST(Animations, Longhands) {
    SheetParse a;
    bool stored = true;
    animationsOf(a, "animation-timing-function: bounce", 114, &stored);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(a.reported("Unknown animation-timing-function keyword"));
    SheetParse b;
    // A negative duration is clamped to 0. A negative delay is kept, because it has a meaning of
    // its own: the animation starts part of the way through.
    EXPECT_EQ(animationsOf(b, "animation-duration: -1s", 113).at(0).duration, 0);
    SheetParse c;
    EXPECT_EQ(animationsOf(c, "animation-delay: -1s", 115).at(0).delay, -1000);
    SheetParse d;
    // The same clamping as for transitions: the x values 2 and -1 are held to 1 and 0, while the y
    // values 3 and 4 pass unchanged.
    auto t = animationsOf(d, "animation-timing-function: cubic-bezier(2, 3, -1, 4)", 114).at(0).timing;
    EXPECT_FLOAT_EQ(t.x1, 1);
    EXPECT_FLOAT_EQ(t.y1, 3);
    EXPECT_FLOAT_EQ(t.x2, 0);
    EXPECT_FLOAT_EQ(t.y2, 4);
    SheetParse e;
    // none and ease keep their places in the list with name 0, so three words give three entries.
    // transition-property, by contrast, leaves out a name it does not know.
    auto list = animationsOf(e, "animation-name: none, spin, ease", 112);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, 0u);
    EXPECT_EQ(list[1].name, QVID("spin").value);
    EXPECT_EQ(list[2].name, 0u);
    SheetParse f;
    EXPECT_EQ(animationsOf(f, "animation-iteration-count: infinite", 116).at(0).iterations,
              kIterationInfinite);
}

// initial and unset are words like any other in the list longhands: an
// animation longhand keeps one default item (its timing reports an unknown
// keyword and stores nothing), a transition longhand an empty list (its
// timing, too, reports and stores nothing).
TEST(Animations, LonghandsReadInitialAndUnsetAsWords) {
    // One of the words is in upper case, so the outcome must not depend on the spelling.
    for (const char* word : {"initial", "UNSET"}) {
        for (uint8_t id = 112; id <= 119; ++id) {
            SheetParse p;
            const std::string declaration = std::string(propertyName(id)) + ": " + word;
            bool stored = false;
            const auto list = animationsOf(p, declaration, id, &stored);
            // 114 is the timing longhand of the animations, and 108 in the loop below is that of
            // the transitions. They are the two ids for which nothing may be stored.
            if (id == 114) {
                EXPECT_FALSE(stored) << declaration;
                EXPECT_TRUE(p.reported("Unknown animation-timing-function keyword")) << declaration;
                continue;
            }
            ASSERT_EQ(list.size(), 1u) << declaration;
            const AnimationEntry& a = list[0];
            EXPECT_EQ(a.name, 0u) << declaration;
            EXPECT_EQ(a.duration + a.delay, 0) << declaration;
            EXPECT_EQ(a.iterations, 256u) << declaration;
            EXPECT_EQ(a.direction + a.fillMode + a.playState, 0) << declaration;
            // The default timing of an item is a curve, not a step function, even though no timing
            // was written.
            EXPECT_EQ(a.timing.kind, kTimingCubicBezier) << declaration;
            EXPECT_EQ(p.messages(), "") << declaration;
        }
        for (uint8_t id = 106; id <= 109; ++id) {
            SheetParse p;
            const std::string declaration = std::string(propertyName(id)) + ": " + word;
            bool stored = false;
            const auto list = transitionsOf(p, declaration, id, &stored);
            EXPECT_TRUE(list.empty()) << declaration;
            EXPECT_EQ(stored, id != 108) << declaration;
            EXPECT_EQ(p.reported("Unknown transition-timing-function keyword"), id == 108) << declaration;
        }
    }
}

TEST(Animations, KeyframeBlocksTakeTheirTiming) {
    SheetParse p;
    // The timing written in a block sets the timing of that keyframe record, and the later of two
    // wins: steps(3) replaces ease-in.
    p.parse("@keyframes k { from { animation-timing-function: ease-in; animation-timing-function: steps(3) }"
            " to { opacity: 1 } }");
    const KeyframesEntry* k = p.sheet.findKeyframes(QVID("k"));
    ASSERT_NE(k, nullptr);
    const KeyframeRecord& from = p.sheet.keyframes[k->firstKeyframe];
    EXPECT_EQ(from.hasTiming, 1);
    EXPECT_EQ(from.timing.kind, kTimingSteps);
    EXPECT_EQ(from.timing.stepCount, 3);
    // A block without a timing keeps the default contents of the timing field, so a reader has to
    // look at hasTiming before using it.
    const KeyframeRecord& to = p.sheet.keyframes[k->firstKeyframe + 1];
    EXPECT_EQ(to.hasTiming, 0);
    EXPECT_EQ(to.timing.kind, kTimingEasing);
    EXPECT_EQ(to.timing.jumpTerm, kJumpEnd);
}

namespace {

// Returns a copy of the list behind the box-shadow declaration, id 110. stored receives the raw
// value, so that a test can tell an absent list, 0xFFFF, from a keyword. It is left untouched when
// no such declaration was stored.
std::vector<ShadowValue> shadowsOf(SheetParse& p, const std::string& value, StyleValue* stored = nullptr) {
    p.parse("a { box-shadow: " + value + " }");
    for (const Declaration& d : p.declarationsOf(0))
        if (d.property == 110) {
            if (stored) *stored = d.value;
            const auto span = p.sheet.shadows(uint16_t(d.value.payload));
            return std::vector<ShadowValue>(span.begin(), span.end());
        }
    return {};
}

} // namespace

TEST(BoxShadows, Lists) {
    StyleValue v;
    SheetParse a;
    EXPECT_TRUE(shadowsOf(a, "none", &v).empty());
    // 0xFFFF is the index that stands for no list. A value with nothing in it, as in the next
    // case, gives the same result as none.
    EXPECT_EQ(v, StyleValue::integer(0xFFFF));
    SheetParse b;
    EXPECT_TRUE(shadowsOf(b, ";", &v).empty());
    EXPECT_EQ(v, StyleValue::integer(0xFFFF));
    SheetParse c;
    // Two lengths are the least a shadow needs; the single length of the next case gives no entry.
    // The colour defaults to opaque black.
    auto s = shadowsOf(c, "2px 3px");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].offsetX, 2);
    EXPECT_EQ(s[0].offsetY, 3);
    EXPECT_EQ(s[0].color, 0xFF000000u);
    EXPECT_EQ(s[0].inset, 0);
    SheetParse d;
    EXPECT_TRUE(shadowsOf(d, "2px").empty());
    SheetParse e;
    // Lengths are read in the order x, y, blur, spread, and a zero needs no unit. The alpha of 0.5
    // is 127.5 out of 255 and rounds up to 128.
    s = shadowsOf(e, "inset 0 1px 2px -1px rgba(0,0,0,0.5), 0 0 4px red");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].inset, 1);
    EXPECT_EQ(s[0].spread, -1);
    EXPECT_EQ(s[0].color >> 24, 128u);
    EXPECT_EQ(s[1].blur, 4);
    EXPECT_EQ(s[1].color, 0xFF0000FFu);
    SheetParse f;
    // Offsets are whole pixels, and halves are rounded away from zero: 1.5 gives 2 and -1.5 gives
    // -2.
    s = shadowsOf(f, "1.5px -1.5px 4px");
    EXPECT_EQ(s.at(0).offsetX, 2);
    EXPECT_EQ(s.at(0).offsetY, -2);
    SheetParse g;
    // A negative blur is clamped to 0 and does not invalidate the shadow.
    EXPECT_EQ(shadowsOf(g, "0 0 -3px red").at(0).blur, 0);
    SheetParse h;
    // The unit is not converted: the 2 of 2em is stored as it stands.
    EXPECT_EQ(shadowsOf(h, "1em 2em").at(0).offsetY, 2);
    SheetParse i;
    // The unsupported calc() still takes its place, with the value 0. So 3px remains the y offset
    // and 4px the blur, instead of each moving up by one.
    s = shadowsOf(i, "calc(2px) 3px 4px");
    EXPECT_TRUE(i.reported("calc() is not supported in a box-shadow length"));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].offsetX, 0);
    EXPECT_EQ(s[0].offsetY, 3);
    EXPECT_EQ(s[0].blur, 4);
    SheetParse j;
    // The colour refers to a property that is not defined, and this makes the whole declaration
    // unset, not just its colour.
    shadowsOf(j, "0 0 4px var(--shadow-colour)", &v);
    EXPECT_EQ(v, StyleValue::keyword(kKeywordUnset));
}

TEST(BorderImages, Records) {
    // Returns a pointer into the sheet of p, so p must stay alive and must not be parsed again
    // while the record is in use. It is null when no declaration with id 111 was stored.
    auto imageOf = [](SheetParse& p, const std::string& value) -> const BorderImageValue* {
        p.parse("a { border-image: " + value + " }");
        for (const Declaration& d : p.declarationsOf(0))
            if (d.property == 111) return p.sheet.borderImage(uint16_t(d.value.payload));
        return nullptr;
    };
    SheetParse a;
    // The slashes separate slice, width and outset. One value serves all four edges, which is why
    // the checks pick a different index in each group.
    const BorderImageValue* r = imageOf(a, "url(frame.png) 30 / 10px / 2px round");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->imageKey, QVID("frame.png").value);
    EXPECT_FLOAT_EQ(r->slice[3], 30);
    EXPECT_EQ(r->slicePercentBits, 0);
    EXPECT_FLOAT_EQ(r->widths[2], 10);
    EXPECT_EQ(r->widthUnits, 0);
    EXPECT_FLOAT_EQ(r->outsets[1], 2);
    EXPECT_EQ(r->repeatMode, 48);
    SheetParse b;
    // Bit i of slicePercentBits marks slice[i] as a percentage. 25% 10 spreads to 25%, 10, 25%,
    // 10, which sets bits 0 and 2 and gives 0b0101.
    r = imageOf(b, "url(frame.png) 25% 10 fill");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->slicePercentBits, 0b0101);
    EXPECT_FLOAT_EQ(r->slice[1], 10);
    EXPECT_EQ(r->fill, 1);
    SheetParse c;
    // A relative unit in the width drops the whole declaration, image and slice included, so the
    // rule ends up with none.
    EXPECT_EQ(imageOf(c, "url(frame.png) 30 / 2em"), nullptr);
    EXPECT_TRUE(c.reported("border-image-width needs an absolute length unit"));
    EXPECT_TRUE(c.declarationsOf(0).empty());
    // A missing image is handled differently from a refused value: the declaration is stored, but
    // with 0xFFFF in place of a record index.
    SheetParse d;
    d.parse("a { border-image: 30 round }");
    ASSERT_EQ(d.declarationsOf(0).size(), 1u);
    EXPECT_EQ(d.declarationsOf(0)[0].value, StyleValue::integer(0xFFFF));
    SheetParse e;
    // 1 2 spreads over the edges as 1, 2, 1, 2. widthUnits uses two bits for each edge, and 01
    // marks a plain number, so four of them give 0b01010101, where the px widths above gave 0.
    r = imageOf(e, "url(a.png) 10 / 1 2");
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->widths[0], 1);
    EXPECT_FLOAT_EQ(r->widths[1], 2);
    EXPECT_FLOAT_EQ(r->widths[2], 1);
    EXPECT_EQ(r->widthUnits, 0b01010101);
    EXPECT_EQ(r->hasWidths, 1);
}

TEST(Transforms, Channels) {
    // Collects what transform stored by id, so the checks do not depend on the order of the
    // channels. If an id were stored twice, the later value would win.
    auto channels = [](const std::string& value, std::string* messages = nullptr) {
        std::map<uint8_t, StyleValue> out;
        for (const auto& [id, v] : pushed("transform: " + value, messages)) out[id] = v;
        return out;
    };
    // none writes the identity into the channels, so rotation and translation are 0 and the scale
    // is 1.
    auto none = channels("none");
    EXPECT_EQ(none[74], StyleValue::number(0));
    EXPECT_EQ(none[82], StyleValue::number(0, kUnitPercent));
    EXPECT_EQ(none[84], StyleValue::number(1));
    EXPECT_EQ(none[89], StyleValue::number(0));
    auto t = channels("translate(10px) rotate(90deg)");
    EXPECT_EQ(t[82], StyleValue::integer(10, kUnitPx));
    // A translate with one argument sets y to 0px, not to the 0% that none stores.
    EXPECT_EQ(t[83], StyleValue::integer(0, kUnitPx));
    EXPECT_EQ(t[74], StyleValue::number(90));
    // 85 is the vertical scale, which a single argument sets as well. Functions overwrite their
    // channel instead of multiplying: scale(2) scaley(3) ends at 3, not at 6. scalex(2) leaves 85
    // at 1.
    EXPECT_EQ(channels("scale(2)")[85], StyleValue::number(2));
    EXPECT_EQ(channels("scale(2) scaley(3)")[85], StyleValue::number(3));
    EXPECT_EQ(channels("scalex(2)")[85], StyleValue::number(1));
    // Angles are stored in degrees, so a quarter turn is 0.25 * 360 = 90.
    EXPECT_EQ(channels("rotate(0.25turn)")[74], StyleValue::number(90));
    EXPECT_NEAR(channels("rotate(3.14159rad)")[74].asFloat(), 180, 0.01);
    // The matrix is taken apart into the separate channels. Its first column is (0, 1), so the
    // rotation is atan2(1, 0), or 90 degrees, and both scales come out as 1. The last two
    // arguments are the translation in px. The results go through floating-point functions, so the
    // checks allow a small error.
    auto m = channels("matrix(0, 1, -1, 0, 5, 6)");
    EXPECT_NEAR(m[74].asFloat(), 90, 1e-3);
    EXPECT_NEAR(m[84].asFloat(), 1, 1e-6);
    EXPECT_NEAR(m[85].asFloat(), 1, 1e-6);
    EXPECT_NEAR(m[88].asFloat(), 0, 1e-4);
    EXPECT_EQ(m[82], StyleValue::number(5, kUnitPx));
    EXPECT_EQ(m[83], StyleValue::number(6, kUnitPx));
    std::string messages;
    // The determinant is 1 * 4 - 2 * 2 = 0, so the matrix cannot be taken apart. A message is
    // given and the scale stays at 1.
    auto singular = channels("matrix(1, 2, 2, 4, 0, 0)", &messages);
    EXPECT_NE(messages.find("matrix() is singular (determinant 0)"), std::string::npos);
    EXPECT_EQ(singular[84], StyleValue::number(1));
    // An angle without a function around it is accepted as a rotation.
    EXPECT_EQ(channels("45deg")[74], StyleValue::number(45));
    EXPECT_EQ(channels("inherit")[74], StyleValue::inherit());

    // One keyword sets its own axis, and the other axis is centred at 50%.
    EXPECT_EQ(pushed("transform-origin: right"), (Pushed{{86, StyleValue::number(100, kUnitPercent)},
                                                         {87, StyleValue::number(50, kUnitPercent)}}));
    EXPECT_TRUE(pushed("transform-origin: auto", &messages).empty());
    EXPECT_NE(messages.find("transform-origin expects a length, percentage or keyword"), std::string::npos);
}

TEST(Transforms, FiltersAndFlags) {
    SheetParse p;
    p.parse("a { filter: blur(4px) grayscale(50%) drop-shadow(2px 3px 4px red) }");
    // filter is stored as three longhands: the blur radius in 90, the list of the other functions
    // in 91 and the shadows in 92. So blur does not appear in the filter list, and drop-shadow
    // uses the same shadow records as box-shadow.
    const auto d = p.declarationsOf(0);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].value, StyleValue::number(4));
    const auto f = p.sheet.filters(uint16_t(d[1].value.payload));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].function, kFilterGrayscale);
    EXPECT_FLOAT_EQ(f[0].amount, 0.5f);
    const auto s = p.sheet.shadows(uint16_t(d[2].value.payload));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].offsetX, 2);
    EXPECT_EQ(s[0].offsetY, 3);
    EXPECT_EQ(s[0].blur, 4);
    EXPECT_EQ(s[0].color, 0xFF0000FFu);
    SheetParse o;
    // A function without an argument gets the amount 1.0.
    o.parse("a { filter: opacity() }");
    const auto of = o.sheet.filters(uint16_t(o.declarationsOf(0)[1].value.payload));
    ASSERT_EQ(of.size(), 1u);
    EXPECT_EQ(of[0].function, kFilterOpacity);
    EXPECT_FLOAT_EQ(of[0].amount, 1.0f);
    // url() contributes nothing, so the three longhands hold their neutral values: no blur and no
    // lists.
    EXPECT_EQ(pushed("filter: url(#f)"), (Pushed{{90, StyleValue::number(0)},
                                                 {91, StyleValue::integer(0xFFFF)},
                                                 {92, StyleValue::integer(0xFFFF)}}));
    // An undefined shadow colour reaches beyond the shadow: the first longhand, the blur radius,
    // becomes unset.
    EXPECT_EQ(pushed("filter: drop-shadow(1px 1px var(--nope))")[0],
              (std::pair<uint8_t, StyleValue>{90, StyleValue::keyword(kKeywordUnset)}));
    // A negative radius is clamped to 0. backdrop-filter stores the radius alone, under 93.
    EXPECT_EQ(pushed("backdrop-filter: blur(-3px)"), (Pushed{{93, StyleValue::number(0)}}));
    // will-change is stored as a flag, not as a list of names: the list with transform in it gives
    // 1, and auto gives 0.
    EXPECT_EQ(pushed("will-change: scroll-position, transform"), (Pushed{{94, StyleValue::number(1)}}));
    EXPECT_EQ(pushed("will-change: auto"), (Pushed{{94, StyleValue::number(0)}}));
}

TEST(Backgrounds, Shorthand) {
    const StyleValue none = StyleValue::keyword(kKeywordNone), autoValue = StyleValue::keyword(kKeywordAuto);
    // Neither of the two full cases below sets these four longhands, so they end with the same
    // defaults.
    const Pushed tail = {
        {43, autoValue}, {44, autoValue}, {45, StyleValue::keyword(29)}, {46, StyleValue::keyword(45)}};
    // The shorthand writes all 11 longhands, the named ones and the defaults, so a plain `red`
    // also resets image, repeat and position. right top becomes 100% and 0%, while a position that
    // is not given is 0px on both axes.
    EXPECT_EQ(pushed("background: #fff url(a.png) no-repeat right top"),
              (Pushed{{40, StyleValue::color(0xFFFFFFFFu)},
                      {41, StyleValue::ident(QVID("a.png").value)},
                      {42, StyleValue::keyword(26)},
                      {65, StyleValue::number(100, kUnitPercent)},
                      {66, StyleValue::number(0, kUnitPercent)},
                      {49, none},
                      {47, StyleValue::integer(65535)}} +
               tail));
    EXPECT_EQ(pushed("background: red"), (Pushed{{40, StyleValue::color(0xFF0000FFu)},
                                                 {41, none},
                                                 {42, StyleValue::keyword(23)},
                                                 {65, StyleValue::number(0, kUnitPx)},
                                                 {66, StyleValue::number(0, kUnitPx)},
                                                 {49, none},
                                                 {47, StyleValue::integer(65535)}} +
                                          tail));
    // Picks the two position longhands, 65 for x and 66 for y, out of the eleven.
    auto positions = [](const std::string& v) {
        std::pair<StyleValue, StyleValue> xy;
        for (const auto& [id, value] : pushed("background: " + v)) {
            if (id == 65) xy.first = value;
            if (id == 66) xy.second = value;
        }
        return xy;
    };
    // A single position value centres the other axis at 50%.
    EXPECT_EQ(positions("center"),
              std::make_pair(StyleValue::number(50, kUnitPercent), StyleValue::number(50, kUnitPercent)));
    EXPECT_EQ(positions("10px"),
              std::make_pair(StyleValue::integer(10, kUnitPx), StyleValue::number(50, kUnitPercent)));
    const auto g = pushed("background: linear-gradient(red, blue) white");
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g[0].first, 49) << "the gradient reader records its declaration first";
    // The default none for 49 must not follow, because a later declaration of the same property
    // would override the gradient stored before it.
    for (size_t i = 1; i < g.size(); ++i) EXPECT_NE(g[i].first, 49);
    // A component that read tokens and gave no value drops the declaration:
    // no defaults are pushed in its place, and a gradient read before it
    // goes too.
    for (const char* spoiled : {"background: red 10zz", "background: red nosuch(1 2) url(a.png)",
                                "background: linear-gradient(red, blue) 10zz"}) {
        SheetParse p;
        p.parse(std::string("a { ") + spoiled + "; color: blue }");
        const auto d = p.declarationsOf(0);
        ASSERT_EQ(d.size(), 1u) << spoiled;
        EXPECT_EQ(d[0].property, 50) << spoiled << ": the next declaration is read";
    }
    // One that read nothing ends the components, and the defaults follow.
    EXPECT_EQ(pushed("background: red, blue").size(), 11u);
}

// The wide keywords as each grammar reads them: "inherit" as a whole value
// reaches every longhand of a shorthand only where the grammar says so;
// elsewhere the words are tokens like any other, and "initial" and "unset"
// have no meaning of their own in a shorthand.
TEST(SheetText, WideKeywordsAsEachGrammarReadsThem) {
    // noList is the index 0xFFFF, which a list longhand stores when it has no list.
    const StyleValue inherit = StyleValue::inherit(), initial = StyleValue::keyword(kKeywordInitial),
                     unset = StyleValue::keyword(kKeywordUnset), none = StyleValue::keyword(kKeywordNone),
                     noList = StyleValue::integer(0xFFFF), autoSize = StyleValue::keyword(kKeywordAuto);
    // The six transform channels other than 74, at their identity values. A wide keyword lands in
    // 74 alone.
    const Pushed otherChannels = {{82, StyleValue::number(0, kUnitPercent)},
                                  {83, StyleValue::number(0, kUnitPercent)},
                                  {84, StyleValue::number(1)},
                                  {85, StyleValue::number(1)},
                                  {88, StyleValue::number(0)},
                                  {89, StyleValue::number(0)}};
    // There are three outcomes to tell apart. The keyword itself is stored, as for margin; the
    // grammar's default is stored as if the word meant nothing, as for filter and content; or
    // nothing is stored, as for font with initial. One property can show two of them:
    // transition-property keeps inherit as a keyword but turns initial into an empty list.
    const struct {
        const char* declaration;
        Pushed want;
    } cases[] = {

        {"background-size: inherit", {{43, autoSize}, {44, autoSize}}},
        {"box-shadow: inherit", {{110, noList}}},
        {"text-shadow: unset", {{63, noList}}},
        {"border-image: initial", {{111, noList}}},
        {"filter: inherit", {{90, StyleValue::number(0)}, {91, noList}, {92, noList}}},
        {"transform: inherit", Pushed{{74, inherit}} + otherChannels},
        {"transform: initial", Pushed{{74, initial}} + otherChannels},
        {"background-image: inherit", {{41, inherit}, {49, none}, {47, noList}}},
        {"background-image: unset", {{41, unset}, {49, none}, {47, noList}}},
        {"backdrop-filter: inherit", {{93, StyleValue::number(0)}}},
        {"will-change: inherit", {{94, StyleValue::number(0)}}},
        {"will-change: initial", {{94, StyleValue::number(0)}}},
        {"font-feature-settings: inherit", {{56, noList}}},
        {"font-variant-ligatures: unset", {{56, noList}}},
        {"font-variant: inherit", {{56, noList}}},
        {"background-blend-mode: inherit", {{48, StyleValue::integer(0)}}},
        {"content: inherit", {{72, StyleValue::integer(0)}}},
        {"content: initial", {{72, StyleValue::integer(0)}}},
        {"content: unset", {{72, StyleValue::integer(0)}}},
        {"font-stretch: unset", {}},
        {"font: initial", {}},
        {"font: unset", {}},
        {"font: inherit", sameFor({52, 54, 53, 61, 51}, inherit)},
        {"transform-origin: inherit", sameFor({86, 87}, inherit)},
        {"background-position-x: initial", {{65, initial}}},
        {"margin: initial", sameFor({4, 5, 6, 7}, initial)},
        {"transition-property: initial", {{106, noList}}},
        {"transition-duration: unset", {{107, noList}}},
        {"transition-delay: initial", {{109, noList}}},
        {"transition-property: inherit", {{106, inherit}}},
    };
    for (const auto& c : cases) {
        std::string messages;
        EXPECT_EQ(pushed(c.declaration, &messages), c.want) << c.declaration;
        EXPECT_EQ(messages, "") << c.declaration;
    }
    // No side, no length: nothing is stored, and the word is left to the
    // block reader as the next declaration.
    for (const char* d : {"background-position: inherit", "background-position: INITIAL"}) {
        std::string messages;
        EXPECT_EQ(pushed(d, &messages), Pushed{}) << d;
        // The whole message text is compared, so this one complaint is required and a second one
        // would fail the test.
        EXPECT_EQ(messages, "Expected ':' after property name; ") << d;
    }
    // No timing keyword: nothing is stored, so an earlier rule's stays.
    for (const char* d : {"transition-timing-function: initial", "transition-timing-function: unset"}) {
        std::string messages;
        EXPECT_EQ(pushed(d, &messages), Pushed{}) << d;
        EXPECT_NE(messages.find("Unknown transition-timing-function keyword"), std::string::npos) << d;
    }
}

// Every property read as a single value takes inherit, initial and unset
// as that value, without a message.
TEST(SheetText, SingleValuePropertiesTakeTheWideKeywords) {
    // The ids with a grammar of their own (the table above).
    auto ownGrammar = [](int id) {
        // An id belongs here when its grammar reads the words in a way of its own. A new property
        // of that kind has to be added, or the loop below fails for it. The two ranges in the
        // return cover the transition and animation longhands.
        static constexpr int kIds[] = {41, 43, 48, 51, 55, 56, 63, 64, 72, 74, 90, 93, 94, 110, 111};
        return (id >= 106 && id <= 109) || id >= 112 ||
               std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
    };
    for (int id = 0; id < 120; ++id) {
        const std::string name(propertyName(uint8_t(id)));
        // An id with an empty name cannot be written in a sheet, so there is nothing to parse for
        // it.
        if (name.empty() || name.starts_with("-qv-") || ownGrammar(id)) continue;
        for (const char* word : {"inherit", "initial", "unset"}) {
            // The third letter tells the three words apart: h in inherit, i in initial and s in
            // unset.
            const bool inherit = word[2] == 'h';
            std::string messages;
            const Pushed got = pushed(name + ": " + word, &messages);
            EXPECT_EQ(messages, "") << name << ": " << word;
            const StyleValue want =
                inherit ? StyleValue::inherit()
                        : StyleValue::keyword(word[2] == 'i' ? kKeywordInitial : kKeywordUnset);
            ASSERT_FALSE(got.empty()) << name << ": " << word << " pushes nothing";
            // Only the first pair is compared; what a property may store after its own value is
            // left open.
            EXPECT_EQ(got[0], (std::pair<uint8_t, StyleValue>{uint8_t(id), want})) << name << ": " << word;
        }
    }
}

TEST(Backgrounds, ImagesPositionsBlendAndContent) {
    SheetParse p;
    p.parse("a { background-image: url(a.png), url(b.png), url(c.png) }");
    // The first image goes to 41 and the others into a layer list behind 47. Three images
    // therefore make two layers, and layers[1] is the third image, c.png. 49, where a gradient
    // would be stored, is written as well.
    const auto d = p.declarationsOf(0);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].value, StyleValue::ident(QVID("a.png").value));
    EXPECT_EQ(d[1].property, 49);
    const auto layers = p.sheet.backgroundLayers(uint16_t(d[2].value.payload));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].imageKey, QVID("c.png").value);
    EXPECT_EQ(pushed("background-position-x: right"), (Pushed{{65, StyleValue::number(100, kUnitPercent)}}));
    EXPECT_EQ(pushed("background-position-y: 12"), (Pushed{{66, StyleValue::integer(12, kUnitPx)}}));
    // Blend modes take four bits for each layer, with the first layer lowest: multiply is 1 and
    // screen is 2, which gives 0x21. An unknown name counts as 0 but keeps its place, so multiply
    // in second position gives 0x10.
    EXPECT_EQ(pushed("background-blend-mode: multiply, screen"), (Pushed{{48, StyleValue::integer(0x21)}}));
    EXPECT_EQ(pushed("background-blend-mode: foo, multiply"), (Pushed{{48, StyleValue::integer(0x10)}}));
    // content is stored as one code point. none is 0 and the empty string is 1, so the two stay
    // distinct. 110000 lies beyond the last code point, 10FFFF, and D800 is a surrogate, so both
    // become FFFD, as do UTF-8 sequences that are cut short. Of a longer string only the first
    // character is kept: E2 82 AC gives 20AC, and the exclamation mark is lost. attr() goes to a
    // property of its own, 73, as the id of the attribute's name.
    const struct {
        std::string text;
        uint8_t id;
        int32_t value;
    } content[] = {
        {"content: \"\\f0da\"", 72, 0xF0DA},
        {"content: \"\"", 72, 1},
        {"content: \"\\110000\"", 72, 0xFFFD},
        {"content: \"\\D800\"", 72, 0xFFFD},
        {"content: \"\xC3\"", 72, 0xFFFD},
        {"content: \"\xE2\x82\"", 72, 0xFFFD},
        {"content: \"\xE2\x82\xAC!\"", 72, 0x20AC},
        {"content: \"x\"", 72, 'x'},
        {"content: none", 72, 0},
        {"content: attr(title)", 73, int32_t(QVID("title").value)},
    };
    for (const auto& c : content)
        EXPECT_EQ(pushed(c.text), (Pushed{{c.id, StyleValue::integer(c.value)}})) << c.text;
}

TEST(Gradients, LinearRadialConic) {
    auto gradientOf = [](SheetParse& p, const std::string& value) -> const GradientValue* {
        p.parse("a { background-image: " + value + " }");
        // The type has to be checked too: background-image: none stores a keyword under 49, and
        // the payload of a keyword is not a gradient index.
        for (const Declaration& d : p.declarationsOf(0))
            if (d.property == 49 && d.value.type == kValueInt)
                return p.sheet.gradient(uint16_t(d.value.payload));
        return nullptr;
    };
    auto stops = [](SheetParse& p, const GradientValue* g) {
        std::vector<float> out;
        for (const GradientStop& s : p.sheet.stopsOf(g->firstStop, g->stopCount)) out.push_back(s.position);
        return out;
    };
    SheetParse a;
    const GradientValue* g = gradientOf(a, "linear-gradient(red, blue)");
    ASSERT_NE(g, nullptr);
    // Without a direction a gradient runs downwards, at 180 degrees, and two stops without
    // positions are placed at 0 and 100.
    EXPECT_FLOAT_EQ(g->angle, 180);
    EXPECT_EQ(stops(a, g), (std::vector<float>{0, 100}));
    // Angles count clockwise in degrees with 0 pointing up, so to top right is 45 and to left is
    // 270. Half a turn is 180, and a bare 90 is read as degrees.
    const struct {
        const char* text;
        float angle;
    } angles[] = {{"linear-gradient(to top right, red, blue)", 45},
                  {"linear-gradient(0.5turn, red, blue)", 180},
                  {"linear-gradient(90, red, blue)", 90},
                  {"linear-gradient(to left, red, blue)", 270}};
    for (const auto& c : angles) {
        SheetParse p;
        const GradientValue* r = gradientOf(p, c.text);
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_FLOAT_EQ(r->angle, c.angle) << c.text;
    }
    SheetParse b;
    // Stop positions are kept as percentages. A bare number is a fraction, so 0.5 becomes 50, just
    // as if 50% had been written.
    g = gradientOf(b, "linear-gradient(red 0.5, blue 80%)");
    EXPECT_EQ(stops(b, g), (std::vector<float>{50, 80}));
    SheetParse c;
    // A px position keeps its number and loses its unit: 20px is stored as 20, in the same field
    // as a percentage.
    g = gradientOf(c, "linear-gradient(red 20px, blue)");
    EXPECT_EQ(stops(c, g), (std::vector<float>{20, 100}));
    SheetParse h;
    // A position standing alone between two colours becomes a stop of its own, so the list has
    // three.
    g = gradientOf(h, "linear-gradient(red, 30%, blue)");
    EXPECT_EQ(stops(h, g), (std::vector<float>{0, 30, 100}));
    SheetParse r;
    // at sets the centre in percent, closest-side is stored as a size of 50, and circle clears the
    // ellipse flag.
    g = gradientOf(r, "radial-gradient(circle closest-side at 20% 30%, red, blue)");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kGradientRadial);
    EXPECT_FLOAT_EQ(g->centerX, 20);
    EXPECT_FLOAT_EQ(g->centerY, 30);
    EXPECT_FLOAT_EQ(g->sizeX, 50);
    EXPECT_EQ(g->ellipse, 0);
    SheetParse rr;
    EXPECT_EQ(gradientOf(rr, "repeating-radial-gradient(red, blue)")->repeating, 1);
    SheetParse none;
    // A direction without any colour stops is no gradient, and the declaration is dropped as a
    // whole.
    EXPECT_EQ(gradientOf(none, "linear-gradient(to left)"), nullptr);
    EXPECT_TRUE(none.declarationsOf(0).empty());
    SheetParse k;
    g = gradientOf(k, "conic-gradient(from 90deg at 25% 75%, red, blue)");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kGradientConic);
    EXPECT_FLOAT_EQ(g->angle, 90);
    EXPECT_FLOAT_EQ(g->centerX, 25);
    EXPECT_FLOAT_EQ(g->centerY, 75);
    SheetParse k2;
    // from sets the start angle. Stops given as angles become percentages of a full turn, 180 /
    // 360 = 50, and the check allows for rounding in that conversion.
    g = gradientOf(k2, "conic-gradient(from 0.25turn, red 0deg, blue 180deg)");
    EXPECT_FLOAT_EQ(g->angle, 90);
    const auto ks = stops(k2, g);
    ASSERT_EQ(ks.size(), 2u);
    EXPECT_NEAR(ks[1], 50, 1e-3);
    SheetParse k3;
    EXPECT_EQ(gradientOf(k3, "repeating-conic-gradient(red, blue 10%)")->repeating, 1);
}

TEST(TextShadows, Lists) {
    SheetParse p;
    p.parse("a { text-shadow: 1px 2px red, 3px 4px 5px }");
    const auto d = p.declarationsOf(0);
    ASSERT_EQ(d.size(), 1u);
    // text-shadow uses the same records as box-shadow, in the order x, y, blur. A blur that is not
    // given is 0, and a missing colour is opaque black.
    const auto s = p.sheet.shadows(uint16_t(d[0].value.payload));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].color, 0xFF0000FFu);
    EXPECT_EQ(s[0].blur, 0);
    EXPECT_EQ(s[1].blur, 5);
    EXPECT_EQ(s[1].color, 0xFF000000u);
    SheetParse r;
    // 2.5 has to give 3. Rounding halves to the even neighbour would give 2, whereas 1.5 gives 2
    // under either rule.
    r.parse("a { text-shadow: 1.5px 2.5px }");
    const auto rs = r.sheet.shadows(uint16_t(r.declarationsOf(0)[0].value.payload));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].offsetX, 2);
    EXPECT_EQ(rs[0].offsetY, 3);
    // One length is too few for a shadow. The declaration is still stored, with the index that
    // means no list.
    EXPECT_EQ(pushed("text-shadow: 1px"), (Pushed{{63, StyleValue::integer(0xFFFF)}}));
    std::string messages;
    pushed("text-shadow: calc(1px) 2px", &messages);
    EXPECT_NE(messages.find("calc() is not supported in a text-shadow length"), std::string::npos);
}

TEST(Fonts, Shorthand) {
    // Two families in the process's registry; the generic names answer the default one.
    qv::FontRegistry& registry = qv::processFontRegistry();
    registry.addFont("Test Sans", 0, "/nonexistent/test-sans.ttf", 0);
    registry.addFont("Test Mono", 0, "/nonexistent/test-mono.ttf", 0);
    registry.setDefaultFont("Test Sans", 12);
    const uint16_t sans = registry.familyIdOf("Test Sans"), mono = registry.familyIdOf("Test Mono");
    // Without two usable and different ids, the family comparisons below could succeed by
    // accident.
    ASSERT_LT(sans, 0xFFFE);
    ASSERT_NE(sans, mono);
    const uint16_t serif = sans;
    // The stored order is size, style, weight, line height, family, which differs from the written
    // one. The first family is unknown and is passed over, so sans-serif supplies the id. bold
    // stays a keyword, whereas 600 and semibold in the next cases both come out as the integer 600
    // at index 2.
    EXPECT_EQ(pushed("font: italic bold 12px/1.5 \"No Such Face\", sans-serif"),
              (Pushed{{52, StyleValue::integer(12, kUnitPx)},
                      {54, StyleValue::keyword(10)},
                      {53, StyleValue::keyword(9)},
                      {61, StyleValue::number(1.5f)},
                      {51, StyleValue::integer(sans)}}));
    EXPECT_EQ(pushed("font: 600 14px serif")[2],
              (std::pair<uint8_t, StyleValue>{53, StyleValue::integer(600)}));
    EXPECT_EQ(pushed("font: semibold 10px Arial")[2],
              (std::pair<uint8_t, StyleValue>{53, StyleValue::integer(600)}));
    // Size and family are both required. If either is missing nothing is stored, not even the
    // parts that were read correctly.
    EXPECT_TRUE(pushed("font: 12px").empty());
    EXPECT_TRUE(pushed("font: bold serif").empty());
    // A token no component reads is left to the family part, which skips it:
    // the size after it is never seen.
    EXPECT_TRUE(pushed("font: , 12px serif").empty());
    EXPECT_TRUE(pushed("font: italic ) 12px serif").empty());
    EXPECT_EQ(pushed("font: inherit").size(), 5u);
    EXPECT_EQ(pushed("font-family: NoSuchFont, serif"), (Pushed{{51, StyleValue::integer(serif)}}));
    EXPECT_EQ(pushed("font-family: NoSuchFont, \"Test Mono\", serif"),
              (Pushed{{51, StyleValue::integer(mono)}}));
    // On its own, font-family stores nothing when it knows none of the names. The font shorthand
    // in the next check goes on to store a family all the same.
    EXPECT_TRUE(pushed("font-family: NoSuchFont").empty());
    EXPECT_EQ(pushed("font: 10px NoSuchFont")[4],
              (std::pair<uint8_t, StyleValue>{51, StyleValue::integer(sans)}))
        << "an unknown family takes the default font's";
    // bolder is a fixed 700 here and does not depend on the weight of the parent element.
    EXPECT_EQ(pushed("font-weight: bolder"), (Pushed{{53, StyleValue::integer(700)}}));
}

TEST(Fonts, StretchFeaturesAndVariants) {
    // Stretch is stored as one of nine steps. 106.25% lies exactly between 100%, step 5, and
    // 112.5%, step 6, and takes the lower one, as 175% does between 150%, step 8, and 200%, step
    // 9. 176% is past the middle and gives 9.
    const struct {
        const char* value;
        int code;
    } stretch[] = {{"100%", 5}, {"106.25%", 5}, {"175%", 8}, {"176%", 9}, {"50%", 1}, {"expanded", 7}};
    for (const auto& c : stretch)
        EXPECT_EQ(pushed(std::string("font-stretch: ") + c.value),
                  (Pushed{{55, StyleValue::integer(c.code)}}))
            << c.value;
    EXPECT_TRUE(pushed("font-stretch: wide").empty());

    // Returns pairs of tag and value in stored order. The result is also empty when the rule does
    // not hold exactly one declaration with id 56, so an empty result alone does not show which of
    // the two happened.
    auto features = [](const std::string& declaration) {
        SheetParse p;
        p.parse("a { " + declaration + " }");
        std::vector<std::pair<uint32_t, int32_t>> out;
        const auto d = p.declarationsOf(0);
        if (d.size() != 1 || d[0].property != 56) return out;
        for (const FontFeatureRecord& f : p.sheet.fontFeatures(uint16_t(d[0].value.payload)))
            out.emplace_back(f.tag, f.value);
        return out;
    };
    // A tag is four ASCII characters packed into 32 bits with the first in the top byte: l, i, g,
    // a are 6c, 69, 67, 61.
    constexpr uint32_t liga = 0x6c696761, tnum = 0x746e756d, zero = 0x7a65726f, kern = 0x6b65726e;
    // A tag without a value is switched on, which is stored as 1; the word `on` in the next check
    // gives the same.
    EXPECT_EQ(features("font-feature-settings: \"liga\" 0, \"tnum\""),
              (std::vector<std::pair<uint32_t, int32_t>>{{liga, 0}, {tnum, 1}}));
    // "ab" is too short to be a tag and is skipped, while the setting before it is kept.
    EXPECT_EQ(features("font-feature-settings: \"kern\" on, \"ab\" 1"),
              (std::vector<std::pair<uint32_t, int32_t>>{{kern, 1}}));
    // The words of font-variant-numeric are translated into the same feature records that
    // font-feature-settings produces, one for each word.
    EXPECT_EQ(features("font-variant-numeric: tabular-nums slashed-zero"),
              (std::vector<std::pair<uint32_t, int32_t>>{{tnum, 1}, {zero, 1}}));
    EXPECT_TRUE(features("font-variant: normal").empty());
    // 300 equal settings show that the list is cut at 255 entries, and the trailing comma does no
    // harm.
    std::string many = "font-feature-settings: ";
    for (int i = 0; i < 300; ++i) many += "\"liga\" 1, ";
    EXPECT_EQ(features(many).size(), 255u);
    // Thousands of settings (outside input): the first 255 are kept in order.
    std::string thousands = "font-feature-settings: ";
    // These tags have five characters and are cut to four: t1000 is stored as t100, which is
    // 0x74313030. Ten neighbours in a row therefore share one tag, and finding the value 254 at
    // index 254 shows that repeated tags are kept as separate entries and not merged.
    for (int i = 0; i < 5000; ++i)
        thousands += "\"t" + std::to_string(1000 + i) + "\" " + std::to_string(i) + ",";
    const auto kept = features(thousands);
    ASSERT_EQ(kept.size(), 255u);
    EXPECT_EQ(kept[0], (std::pair<uint32_t, int32_t>{0x74313030, 0}));
    EXPECT_EQ(kept[254].second, 254);
}
