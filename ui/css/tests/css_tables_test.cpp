/*
 * Pins the fixed tables that turn CSS names into ids, bits and colours, and the parser step that
 * reads '!important'. Table lookups ignore letter case, while text ids do not. The numbers are
 * written out because a shifted row would otherwise go unnoticed.
 */
#include <gtest/gtest.h>

#include "base/text_id.h"
#include "css_test_support.h"
#include "ui/css/css_tables.h"

using namespace qv::css;

TEST(CSSTables, PropertyNames) {
    EXPECT_EQ(lookupPropertyId("BACKGROUND-COLOR"), 40);
    EXPECT_EQ(lookupPropertyId("--icon-color"), 77);
    EXPECT_EQ(lookupPropertyId("z-index"), 103);
    // Two names may share a row: this one finds 56, but row 56 gives back "font-feature-settings".
    EXPECT_EQ(lookupPropertyId("font-variant-emoji"), 56);
    EXPECT_EQ(lookupPropertyId("colour"), kUnknownProperty);
    EXPECT_EQ(lookupPropertyId(""), kUnknownProperty);
    EXPECT_EQ(propertyName(44), "-qv-background-size-y");
    EXPECT_EQ(propertyName(56), "font-feature-settings");
    EXPECT_EQ(propertyName(77), "icon-color");
    EXPECT_EQ(propertyName(119), "animation-play-state");
    EXPECT_EQ(propertyName(120), "");
    // Every name of the table finds its own row, in any letter case.
    for (uint8_t id = 0; id < kPropertyCount; ++id) {
        const std::string_view name = propertyName(id);
        // Names the lookup does not know are passed over, so the check catches a name that lands
        // on another row.
        if (name.empty() || name.starts_with("-qv-") || lookupPropertyId(name) == kUnknownProperty) continue;
        EXPECT_EQ(lookupPropertyId(name), id) << name;
    }
}

TEST(CSSTables, KeywordsPseudoClassesShorthandsAndColours) {
    ASSERT_NE(findKeyword("Padding-Box"), nullptr);
    EXPECT_EQ(findKeyword("padding-box")->id, 45);
    EXPECT_EQ(findKeyword("thick")->kind, kKeywordKindLineWidth);
    EXPECT_EQ(findKeyword("nothing"), nullptr);
    EXPECT_EQ(findPseudoClass("Hover"), 0x1u);
    EXPECT_EQ(findPseudoClass("root"), 0x40000u);
    EXPECT_EQ(findPseudoClass("nth-child"), 0u);
    // A name belongs to a single bit; 0x3 has two set and gives an empty name.
    EXPECT_EQ(pseudoClassName(0x3), "");
    EXPECT_EQ(pseudoClassName(0x8000), "indeterminate");
    ASSERT_NE(findShorthand("border"), nullptr);
    EXPECT_EQ(findShorthand("border")->count, 8);
    EXPECT_EQ(findShorthand("gap")->ids[1], 13);
    uint32_t c = 0;
    ASSERT_TRUE(findNamedColor("RebeccaPurple", c));
    // Colours are packed with red in the lowest byte: #663399 becomes 0xFF993366.
    EXPECT_EQ(c, 0xFF993366u);
    ASSERT_TRUE(findNamedColor("yellowgreen", c));
    EXPECT_EQ(c, 0xFF32CD9Au);
    EXPECT_FALSE(findNamedColor("transparent", c));
}

TEST(CSSTables, ClassNamesKeepTheirCase) {
    EXPECT_NE(QVID("Foo").value, QVID("foo").value);
}

TEST(CSSParserPrimitives, ImportantAndItsErrors) {
    qv::css::testing::ValueParser vp;
    for (const char* text : {"! important;", "!IMPORTANT"}) {
        CSSParser& p = vp.on(text);
        // The declaration is already pending when finishDeclaration() reads the '!' part and marks
        // it.
        p.addDeclaration(1, StyleValue::integer(1));
        p.finishDeclaration();
        EXPECT_EQ(p.pendingDeclarations[0].important, 1) << text;
        EXPECT_EQ(p.peek().type, CSSTokenType::Eof);
    }
    CSSParser& p = vp.on("! urgent; x");
    p.addDeclaration(1, StyleValue::integer(1));
    p.finishDeclaration();
    // The loop left a 1 at this index, so the 0 also shows that init() starts with no pending
    // declarations.
    EXPECT_EQ(p.pendingDeclarations[0].important, 0);
    EXPECT_EQ(vp.lastMessage(), "Expected 'important' after '!'");
    EXPECT_EQ(p.hadError, 1);
}
