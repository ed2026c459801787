/*
 * Feeds CSS text to the parser's shorthand methods and compares the declarations they leave in
 * pendingDeclarations. The box helper does this for padding, border widths and radii, while the
 * background tests call the parser directly. Rejected text must leave that list empty, and the box
 * tests also check the reported message. A ValueParser can be reused, since each parse starts with
 * an empty list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_id.h"
#include "css_test_support.h"

using namespace qv::css;
using qv::css::testing::ValueParser;

namespace {

// Ids in the order parseBoxShorthand stores its values, so the declaration at index i carries
// sides[i].
constexpr uint8_t kPadding[4] = {0, 1, 2, 3};
constexpr uint8_t kBorderWidth[4] = {14, 15, 16, 17};
constexpr uint8_t kRadius[4] = {26, 27, 28, 29};

// An empty result means the text was rejected. The keyword switch is set on every call because a
// reused parser would keep it from the call before.
std::vector<StyleValue> box(ValueParser& vp, const std::string& text, const uint8_t* sides,
                            bool slash = false, bool lineWidths = false) {
    CSSParser& p = vp.on(text);
    p.lineWidthKeywords = lineWidths;
    p.parseBoxShorthand(sides, slash);
    std::vector<StyleValue> out;
    for (const Declaration& d : p.pendingDeclarations) out.push_back(d.value);
    return out;
}

StyleValue px(int v) {
    return StyleValue::integer(v, kUnitPx);
}
StyleValue pct(float v) {
    return StyleValue::number(v, kUnitPercent);
}

} // namespace

TEST(BoxShorthand, SidesFollowTheShorthandRule) {
    ValueParser vp;
    // With three values the fourth side copies the second; with two, the sides alternate. A lone
    // var() is stored as a reference on all four sides.
    EXPECT_EQ(box(vp, "1px 2px 3px", kPadding), (std::vector<StyleValue>{px(1), px(2), px(3), px(2)}));
    EXPECT_EQ(box(vp, "4px", kPadding), (std::vector<StyleValue>{px(4), px(4), px(4), px(4)}));
    EXPECT_EQ(box(vp, "1px 2px 3px 4px !important", kPadding)[3], px(4));
    EXPECT_EQ(vp.parser.pendingDeclarations[3].important, 1);
    EXPECT_EQ(vp.parser.pendingDeclarations[2].property, 2);
    const StyleValue gap = StyleValue::varRef(QVID("--gap"), 0);
    EXPECT_EQ(box(vp, "var(--gap)", kPadding), (std::vector<StyleValue>{gap, gap, gap, gap}));
    EXPECT_EQ(box(vp, "thin medium", kBorderWidth, false, true),
              (std::vector<StyleValue>{px(1), px(3), px(1), px(3)}));
    EXPECT_TRUE(vp.sheet.diagnostics.empty());
}

// A leading digit selects the radius ids and the slash form. The word thin fails because line
// width keywords are off, and 10px followed by a bare slash fails without storing the radius
// already read.
TEST(BoxShorthand, ErrorsStoreNothing) {
    for (const char* text : {";", "thin", "10px /"}) {
        ValueParser vp;
        EXPECT_TRUE(box(vp, text, text[0] == '1' ? kRadius : kPadding, text[0] == '1').empty()) << text;
        EXPECT_EQ(vp.lastMessage(), "Expected 1-4 values") << text;
    }
}

// Each corner keeps one radius, the smaller of the two lists once both are expanded: 10 0 10 0
// against 5 5 5 5 gives 5 0 5 0. A length and a percentage can't be compared here, so the value
// before the slash stays.
TEST(BoxShorthand, BorderRadiusSlashForm) {
    ValueParser vp;
    EXPECT_EQ(box(vp, "10px / 20px", kRadius, true),
              (std::vector<StyleValue>{px(10), px(10), px(10), px(10)}));
    EXPECT_EQ(box(vp, "10px 0 / 5px", kRadius, true),
              (std::vector<StyleValue>{px(5), StyleValue::integer(0), px(5), StyleValue::integer(0)}));
    EXPECT_EQ(box(vp, "10px / 50%", kRadius, true)[0], px(10));
    EXPECT_TRUE(vp.sheet.diagnostics.empty());
    // Unlike the plain form, which stores the reference, a var() in the slash form makes every
    // corner unset.
    const StyleValue unset = StyleValue::keyword(kKeywordUnset);
    EXPECT_EQ(box(vp, "4px / var(--missing)", kRadius, true),
              (std::vector<StyleValue>{unset, unset, unset, unset}));
    ValueParser five;
    EXPECT_TRUE(box(five, "1px / 1px 2px 3px 4px 5px", kRadius, true).empty());
}

// Keywords may come in either order, a missing axis is centred at 50%, and bare numbers count as
// pixels.
TEST(BackgroundPosition, KeywordsAndLengths) {
    const struct {
        const char* text;
        StyleValue x, y;
    } cases[] = {
        {"top", pct(50), pct(0)},     {"bottom left", pct(0), pct(100)}, {"10 20", px(10), px(20)},
        {"30% top", pct(30), pct(0)}, {"right", pct(100), pct(50)},      {"center", pct(50), pct(50)},
    };
    for (const auto& c : cases) {
        ValueParser vp;
        CSSParser& p = vp.on(c.text);
        p.parseBackgroundPosition();
        ASSERT_EQ(p.pendingDeclarations.size(), 2u) << c.text;
        EXPECT_EQ(p.pendingDeclarations[0].property, 65);
        EXPECT_EQ(p.pendingDeclarations[0].value, c.x) << c.text;
        EXPECT_EQ(p.pendingDeclarations[1].value, c.y) << c.text;
    }
    // A var() on one axis becomes unset but still yields both declarations, whereas an unknown
    // word yields none.
    ValueParser vp;
    CSSParser& p = vp.on("var(--missing) top");
    p.parseBackgroundPosition();
    ASSERT_EQ(p.pendingDeclarations.size(), 2u);
    EXPECT_EQ(p.pendingDeclarations[0].value, StyleValue::keyword(kKeywordUnset));
    CSSParser& q = vp.on("nowhere");
    q.parseBackgroundPosition();
    EXPECT_TRUE(q.pendingDeclarations.empty());
}

// A keyword such as contain is one declaration, while lengths always make two, width first, with
// auto for a missing height. Lengths are expected as number values here, not the integers px()
// builds.
TEST(BackgroundSize, KeywordsAndAxes) {
    ValueParser vp;
    CSSParser& p = vp.on("contain");
    p.parseBackgroundSize();
    ASSERT_EQ(p.pendingDeclarations.size(), 1u);
    EXPECT_EQ(p.pendingDeclarations[0].value, StyleValue::keyword(kKeywordContain));
    const StyleValue autoValue = StyleValue::keyword(kKeywordAuto);
    const struct {
        const char* text;
        StyleValue w, h;
    } cases[] = {
        {"10px", StyleValue::number(10, kUnitPx), autoValue},
        {"auto 50%", autoValue, pct(50)},
        {"1px 2em", StyleValue::number(1, kUnitPx), StyleValue::number(2, kUnitEm)},
    };
    for (const auto& c : cases) {
        CSSParser& q = vp.on(c.text);
        q.parseBackgroundSize();
        ASSERT_EQ(q.pendingDeclarations.size(), 2u) << c.text;
        EXPECT_EQ(q.pendingDeclarations[0].value, c.w) << c.text;
        EXPECT_EQ(q.pendingDeclarations[1].property, 44);
        EXPECT_EQ(q.pendingDeclarations[1].value, c.h) << c.text;
    }
}
