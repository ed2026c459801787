/*
 * Checks how single component values become StyleValue objects and how var() references are later
 * replaced. Parsing alone turns a reference into a varRef value, while resolved() follows it
 * through the sheet's custom properties, so those must be added before the call. Diagnostics
 * gather in the same sheet. For that reason the checks for silent input come before the ones that
 * provoke a message.
 */
#include <gtest/gtest.h>

#include "base/text_id.h"
#include "css_test_support.h"

using namespace qv::css;
using qv::css::testing::ValueParser;

TEST(ComponentValues, NumbersAndUnits) {
    ValueParser vp;
    // The spelling decides between integer and number: 10px is an integer, while 10.0px and 1e1px
    // are numbers of equal size. Units are folded where possible: 1in is 96px, 1.5s is 1500
    // milliseconds, 0.5turn is 180 degrees. Integers beyond 32 bits saturate instead of wrapping.
    // The lowest one is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* text;
        StyleValue value;
    } cases[] = {
        {"10px", StyleValue::integer(10, kUnitPx)},
        {"10.0px", StyleValue::number(10, kUnitPx)},
        {"1e1px", StyleValue::number(10, kUnitPx)},
        {"1in", StyleValue::number(96, kUnitPx)},
        {"2PX", StyleValue::integer(2, kUnitPx)},
        {"3rem", StyleValue::integer(3, kUnitRem)},
        {"1.5em", StyleValue::number(1.5f, kUnitEm)},
        {"1.5s", StyleValue::integer(1500)},
        {"250ms", StyleValue::integer(250)},
        {"0.5turn", StyleValue::number(180)},
        {"50%", StyleValue::number(50, kUnitPercent)},
        {"-7", StyleValue::integer(-7)},
        {"3000000000", StyleValue::integer(2147483647)},
        {"-3000000000", StyleValue::integer(-2147483647 - 1)},
        {"\"\"", StyleValue::ident(0)},
        {"'Label'", StyleValue::ident(QVID("Label").value)},
        {"fancy", StyleValue::ident(QVID("fancy").value)},
        {"@accent", StyleValue::varRef(QVID("accent").value, 0)},
        {"inherit", StyleValue::inherit()},
        {"currentColor", StyleValue::keyword(kKeywordCurrentColor)},
        {"AUTO", StyleValue::keyword(kKeywordAuto)},
        {"RED", StyleValue::color(0xFF0000FFu)},
        {"Red", StyleValue::color(0xFF0000FFu)},
        {"transparent", StyleValue::color(0)},
        {"url(a.png)", StyleValue::ident(QVID("a.png").value)},
        {"url(a b)", StyleValue::none()},
        {"thin", StyleValue::none()},
        {"rotate(0.25turn)", StyleValue::number(90)},
        {"frobnicate(a, (b), c)", StyleValue::none()},
    };
    for (const auto& c : cases) EXPECT_EQ(vp.value(c.text), c.value) << c.text;
    // The rows that yield none, such as thin or an unknown function, must also be silent. This has
    // to run before the next line, which does report something.
    EXPECT_TRUE(vp.sheet.diagnostics.empty());
    EXPECT_EQ(vp.value("5vw"), StyleValue::none());
    EXPECT_EQ(vp.lastMessage(), "Unknown dimension unit");
}

TEST(ComponentValues, SkippedFunctionsConsumeTheirArguments) {
    ValueParser vp;
    // The ")" after b closes just the inner pair, so skipping has to count parentheses to stop
    // after c.
    CSSParser& p = vp.on("frobnicate(a, (b), c) next");
    EXPECT_EQ(p.parseComponentValue(), StyleValue::none());
    EXPECT_EQ(p.peek().view(), "next");
}

TEST(ComponentValues, LineWidthKeywordsOnlyWhereAllowed) {
    ValueParser vp;
    CSSParser& p = vp.on("thin");
    // With the flag unset, as in the table above, thin has no value; with it set, the keyword
    // becomes one pixel.
    p.lineWidthKeywords = 1;
    EXPECT_EQ(p.parseComponentValue(), StyleValue::integer(1, kUnitPx));
}

TEST(ComponentValues, UrlsGoToTheDependencies) {
    ValueParser vp;
    SheetDependencies deps;
    vp.text = "url('img/a.png')";
    // init() is called directly so that a SheetDependencies can be passed. It receives a bare
    // pointer and length, so the text is kept in vp.text, which outlives the parse.
    vp.parser.init(vp.text.data(), vp.text.size(), &vp.sheet, nullptr, &deps);
    EXPECT_EQ(vp.parser.parseComponentValue(), StyleValue::ident(QVID("img/a.png").value));
    // Asserted rather than expected, since the next line indexes the first entry.
    ASSERT_EQ(deps.urls.size(), 1u);
    EXPECT_EQ(deps.urls[0].sv(), "img/a.png");
}

TEST(Variables, FallbacksDefinitionsAndCycles) {
    ValueParser vp;
    EXPECT_EQ(vp.resolved("var(--a, 4px)"), StyleValue::integer(4, kUnitPx));
    // A missing property without a fallback gives no value, and it is not an error.
    EXPECT_EQ(vp.resolved("var(--a)"), StyleValue::none());
    EXPECT_TRUE(vp.sheet.diagnostics.empty());

    vp.sheet.customProperties.add(QVID("name"), StyleValue::color(0xFF00FF00u));
    // The @ form looks the name up as written, without leading dashes.
    EXPECT_EQ(vp.resolved("@name"), StyleValue::color(0xFF00FF00u));

    // Each property refers to the other. The 1px fallback is not used in that case: a cycle is an
    // error, unlike a missing property.
    vp.sheet.customProperties.add(QVID("--a"), StyleValue::varRef(QVID("--b"), 0));
    vp.sheet.customProperties.add(QVID("--b"), StyleValue::varRef(QVID("--a"), 0));
    EXPECT_EQ(vp.resolved("var(--a, 1px)"), StyleValue::none());
    EXPECT_EQ(vp.lastMessage(), "Cyclic or too deeply nested var() reference");

    // A chain of eight substitutions resolves.
    ValueParser chain;
    // Seven links lead from --v0 to --v7. Together with the final lookup of --v7 that makes eight
    // substitutions.
    for (int i = 0; i < 7; ++i)
        chain.sheet.customProperties.add(
            QVID(("--v" + std::to_string(i)).c_str()),
            StyleValue::varRef(QVID(("--v" + std::to_string(i + 1)).c_str()), 0));
    chain.sheet.customProperties.add(QVID("--v7"), StyleValue::integer(3));
    EXPECT_EQ(chain.resolved("var(--v0)"), StyleValue::integer(3));
    EXPECT_TRUE(chain.sheet.diagnostics.empty());
}

TEST(Variables, ReferenceForms) {
    ValueParser vp;
    const StyleValue ref = vp.value("var(--w, 10px)");
    ASSERT_EQ(ref.type, kValueVarRef);
    EXPECT_EQ(ref.payload, QVID("--w").value);
    // aux is a one-based index of the fallback in the sheet's nested values, so 1 means
    // nestedValue(0), and 0 is left free to mean no fallback.
    ASSERT_EQ(ref.aux, 1);
    EXPECT_EQ(vp.sheet.nestedValue(0), StyleValue::integer(10, kUnitPx));
    // Stray text before the ")" does not spoil the reference, whereas a ";" before it does.
    EXPECT_EQ(vp.value("var(--w junk)").type, kValueVarRef);
    EXPECT_EQ(vp.value("var(--w; x"), StyleValue::none());
    EXPECT_EQ(vp.lastMessage(), "unterminated var(): expected ')'");
    // A var() that names nothing is said so too; its ")" closes it, so what
    // follows is read on.
    ValueParser empty;
    CSSParser& p = empty.on("var() 4px");
    EXPECT_EQ(p.parseComponentValue(), StyleValue::none());
    EXPECT_EQ(empty.lastMessage(), "unterminated var(): expected ')'");
    // The second call goes on from where the first stopped, which shows that the ")" was consumed.
    EXPECT_EQ(p.parseComponentValue(), StyleValue::integer(4, kUnitPx));
}
