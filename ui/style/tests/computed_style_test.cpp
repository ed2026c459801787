// Property application of computed styles: the rows, the keyword rule of
// lengths, "initial", "unset", "all" and the byte comparison.
#include "ui/style/computed_style.h"

#include <gtest/gtest.h>

namespace {

using qv::css::ComputedStyle;
using qv::css::kInitialComputedStyle;
using qv::css::kUnitPercent;
using qv::css::kUnitPx;
using qv::css::StyleValue;

// Starts from the initial record, applies one declaration and returns the result by value, so a
// test can go on calling applyValue on its own copy.
ComputedStyle applied(uint8_t id, StyleValue v) {
    ComputedStyle s;
    qv::css::initComputedStyle(s);
    s.applyValue(id, v);
    return s;
}

// The weight code sits in the low five bits of fontBits, below the style bits (5 and 6), the four
// bits of property 55 and the size.
uint32_t weightCode(const ComputedStyle& s) {
    return s.fontBits & 0x1F;
}
// The size is a 16-bit count of quarter units from bit 11 up, so the largest size it can hold is
// 65535 / 4 = 16383.75.
float fontSize(const ComputedStyle& s) {
    return float((s.fontBits >> 11) & 0xFFFF) * 0.25f;
}

TEST(ComputedStyle, NumbersAreClampedIntoTheirFields) {
    // A percentage is divided by 100 before the clamp: 150% becomes 1.5 and is cut to 1, while 50%
    // is stored as 0.5.
    EXPECT_EQ(applied(71, StyleValue::number(150, kUnitPercent)).opacity, 1.0f);
    EXPECT_EQ(applied(71, StyleValue::integer(-2)).opacity, 0.0f);
    EXPECT_EQ(applied(71, StyleValue::number(50, kUnitPercent)).opacity, 0.5f);
    // zIndex saturates at the limits of a signed byte instead of wrapping, and a fraction is
    // dropped, not rounded: 3.9 gives 3.
    EXPECT_EQ(applied(103, StyleValue::integer(1000)).zIndex, 127);
    EXPECT_EQ(applied(103, StyleValue::integer(-1000)).zIndex, -128);
    EXPECT_EQ(applied(103, StyleValue::number(3.9f)).zIndex, 3);
    // 20000 would need 80000 quarter units, more than 16 bits hold, so it stops at 65535. 13.3 is
    // 53.2 quarters, stored as 53, which reads back as 13.25.
    EXPECT_EQ(fontSize(applied(52, StyleValue::number(20000))), 16383.75f);
    EXPECT_EQ(fontSize(applied(52, StyleValue::number(-3))), 0.0f);
    EXPECT_EQ(fontSize(applied(52, StyleValue::number(13.3f))), 13.25f);
    // The blur is also kept in quarter units: 2.5 is stored as 10, and 20000 saturates at 0xFFFF.
    EXPECT_EQ(applied(93, StyleValue::integer(20000)).backdropBlur, 0xFFFF);
    EXPECT_EQ(applied(93, StyleValue::integer(-1)).backdropBlur, 0);
    EXPECT_EQ(applied(93, StyleValue::number(2.5f)).backdropBlur, 10);
}

// The upper end of a band belongs to it: 100 is still code 1 and 101 is code 2. Fractions go
// before the band is chosen, so 700.9 counts as 700 and gets code 8, while 701 gets 9. Keywords 9
// and 8 map to the same codes as 700.9 and 350.
TEST(ComputedStyle, FontWeightsFallIntoBands) {
    const struct {
        StyleValue v;
        uint32_t code;
    } cases[] = {
        {StyleValue::integer(350), 5},  {StyleValue::integer(50), 1},    {StyleValue::integer(100), 1},
        {StyleValue::integer(101), 2},  {StyleValue::number(700.9f), 8}, {StyleValue::integer(701), 9},
        {StyleValue::integer(900), 10}, {StyleValue::keyword(9), 8},     {StyleValue::keyword(8), 5},
    };
    for (const auto& c : cases) EXPECT_EQ(weightCode(applied(53, c.v)), c.code) << c.v.payload;
    ComputedStyle s = applied(54, StyleValue::keyword(10));
    EXPECT_EQ((s.fontBits >> 5) & 3, 3u);
    // 0x17 is wider than the four-bit field at bit 7. Without the mask its top bit would land in
    // bit 11, the lowest bit of the font size; only 7 may be stored.
    s.applyValue(55, StyleValue::integer(0x17));
    EXPECT_EQ((s.fontBits >> 7) & 0xF, 7u);
    EXPECT_EQ((s.fontBits >> 5) & 3, 3u); // the style bits stay
}

TEST(ComputedStyle, LineHeightTakesPercentagesAndPlainNumbers) {
    // lineHeight is a factor, so a pixel length has no place in it: the factor becomes 0, yet the
    // property still counts as set.
    ComputedStyle px = applied(61, StyleValue::number(20, kUnitPx));
    EXPECT_EQ(px.lineHeight, 0.0f);
    EXPECT_EQ(px.lineHeightSet, 1);
    EXPECT_FLOAT_EQ(applied(61, StyleValue::number(150, kUnitPercent)).lineHeight, 1.5f);
    EXPECT_FLOAT_EQ(applied(61, StyleValue::number(1.2f)).lineHeight, 1.2f);
    ComputedStyle normal = applied(61, StyleValue::keyword(8));
    EXPECT_EQ(normal.lineHeight, 0.0f);
    EXPECT_EQ(normal.lineHeightSet, 1);
}

// Where a row takes a number, any other value stores 0 over what an
// earlier declaration left ("z-index: auto" after "z-index: 5").
TEST(ComputedStyle, ANonNumberStoresZeroInTheNumberRows) {
    const StyleValue others[] = {StyleValue::keyword(1), StyleValue::keyword(0),
                                 StyleValue::color(0xFF0000FFu), StyleValue::ident(7)};
    for (const StyleValue& v : others) {
        ComputedStyle s;
        qv::css::initComputedStyle(s);
        s.applyValue(103, StyleValue::integer(5));
        // The rows get a non-zero number first. A row that merely ignored the other value would
        // keep its 4 or 5 and fail below.
        for (uint8_t id : {12, 13, 59, 60, 61}) s.applyValue(id, StyleValue::number(4));
        for (uint8_t id : {103, 12, 13, 59, 60, 61}) s.applyValue(id, v);
        EXPECT_EQ(s.zIndex, 0) << int(v.type);
        EXPECT_EQ(s.rowGap, 0.0f) << int(v.type);
        EXPECT_EQ(s.columnGap, 0.0f) << int(v.type);
        EXPECT_EQ(s.letterSpacing, 0.0f) << int(v.type);
        EXPECT_EQ(s.wordSpacing, 0.0f) << int(v.type);
        EXPECT_EQ(s.lineHeight, 0.0f) << int(v.type);
        // The three flags add up to 3 because a value stored as 0 still marks its property as set.
        EXPECT_EQ(s.lineHeightSet + s.letterSpacingSet + s.wordSpacingSet, 3) << int(v.type);
    }
    // "normal" on a gap is no gap given.
    ComputedStyle gap = applied(12, StyleValue::number(4));
    gap.applyValue(12, StyleValue::keyword(8));
    EXPECT_EQ(gap.rowGap, 0.0f);
    EXPECT_EQ(gap.rowGapSet, 0);
}

TEST(ComputedStyle, KeywordRuleOfLengths) {
    // Keyword 1 is auto and 0 is none. On a margin auto stores 0 and none leaves the 7 alone; the
    // field is written directly so that the old value is known.
    ComputedStyle m;
    m.marginLeft = 7;
    m.applyValue(7, StyleValue::keyword(1));
    EXPECT_EQ(m.marginLeft, 0.0f);
    m.marginLeft = 7;
    m.applyValue(7, StyleValue::keyword(0));
    EXPECT_EQ(m.marginLeft, 7.0f);
    // For a minimum width none and auto mean the same, no limit, which is stored as -1.
    for (uint32_t kw : {0u, 1u}) {
        ComputedStyle s;
        s.minWidth = 30;
        s.applyValue(8, StyleValue::keyword(kw));
        EXPECT_EQ(s.minWidth, -1.0f);
    }
    // The fade size turns the margin rule round: auto keeps the old value and none stores 0.
    ComputedStyle fade;
    fade.scrollFadeSize = 12;
    fade.applyValue(80, StyleValue::keyword(1));
    EXPECT_EQ(fade.scrollFadeSize, 12.0f);
    fade.applyValue(80, StyleValue::keyword(0));
    EXPECT_EQ(fade.scrollFadeSize, 0.0f);

    // A width is written to width and prefWidth together. Going back to auto must also clear the
    // percent flag, or the -1 would be left marked as a percentage.
    ComputedStyle w = applied(100, StyleValue::number(50, kUnitPercent));
    EXPECT_EQ(w.width, 50.0f);
    EXPECT_EQ(w.widthIsPercent, 1);
    EXPECT_EQ(w.prefWidth, 50.0f);
    w.applyValue(100, StyleValue::keyword(1));
    EXPECT_EQ(w.width, -1.0f);
    EXPECT_EQ(w.prefWidth, -1.0f);
    EXPECT_EQ(w.widthIsPercent, 0);

    ComputedStyle inset = applied(96, StyleValue::number(10, kUnitPercent));
    EXPECT_EQ(inset.top, 10.0f);
    EXPECT_EQ(inset.topIsPercent, 1);
    EXPECT_EQ(inset.topSet, 1);
    // For an inset, auto is expressed by the cleared topSet flag.
    inset.applyValue(96, StyleValue::keyword(1));
    EXPECT_EQ(inset.topSet, 0);
    // Other keywords and types change nothing on a length.
    ComputedStyle p = applied(0, StyleValue::integer(4));
    p.applyValue(0, StyleValue::keyword(8));
    p.applyValue(0, StyleValue::color(0xFF0000FFu));
    EXPECT_EQ(p.paddingTop, 4.0f);
}

TEST(ComputedStyle, InitialAndUnsetCopyTheInitialRecord) {
    ComputedStyle s = applied(50, StyleValue::color(0xFF112233u));
    // The flag is set by hand, so the checks below do not depend on applyValue marking a colour as
    // set. "initial" then leaves the flag at 1, while "unset" restores the same colour and clears
    // it.
    s.colorSet = 1;
    s.applyValue(50, StyleValue::keyword(30));
    EXPECT_EQ(s.color, 0xff000000u);
    EXPECT_EQ(s.colorSet, 1);
    s.color = 0xFF112233u;
    s.applyValue(50, StyleValue::keyword(31));
    EXPECT_EQ(s.color, 0xff000000u);
    EXPECT_EQ(s.colorSet, 0);
    ComputedStyle ls = applied(59, StyleValue::integer(3));
    EXPECT_EQ(ls.letterSpacingSet, 1);
    ls.applyValue(59, StyleValue::keyword(31));
    EXPECT_EQ(ls.letterSpacing, 0.0f);
    EXPECT_EQ(ls.letterSpacingSet, 0);
    // Size and weight share fontBits, so resetting the size has to mask its own bits instead of
    // copying the whole word from the initial record.
    ComputedStyle size = applied(52, StyleValue::integer(20));
    size.applyValue(53, StyleValue::keyword(9));
    size.applyValue(52, StyleValue::keyword(30));
    EXPECT_EQ(fontSize(size), 0.0f);
    EXPECT_EQ(weightCode(size), 8u); // only the size bits went back
}

TEST(ComputedStyle, AllResetsAndKeepsTheTextProperties) {
    auto styled = [] {
        ComputedStyle s;
        s.applyValue(50, StyleValue::color(0xFF0000FFu));
        s.colorSet = 1;
        s.applyValue(59, StyleValue::integer(2));
        s.applyValue(57, StyleValue::keyword(6));
        s.applyValue(52, StyleValue::integer(18));
        s.applyValue(0, StyleValue::integer(9));
        s.applyValue(40, StyleValue::color(0xFF00FF00u));
        return s;
    };
    // Under "unset" the text properties keep their values but lose their set flags; padding and
    // background go back to their initial values.
    ComputedStyle unset = styled();
    unset.applyValue(104, StyleValue::keyword(31));
    EXPECT_EQ(unset.color, 0xFF0000FFu);
    EXPECT_EQ(unset.letterSpacing, 2.0f);
    EXPECT_EQ(unset.textAlign, 6);
    EXPECT_EQ(fontSize(unset), 18.0f);
    EXPECT_EQ(unset.colorSet, 0);
    EXPECT_EQ(unset.letterSpacingSet, 0);
    EXPECT_EQ(unset.paddingTop, 0.0f);
    EXPECT_EQ(unset.backgroundColor, 0u);
    // "initial" also resets the text properties and flags, which leaves a record equal to the
    // initial one.
    ComputedStyle initial = styled();
    initial.applyValue(104, StyleValue::keyword(30));
    EXPECT_TRUE(initial.equals(kInitialComputedStyle));
    // "inherit" on "all" must change nothing, neither through applyValue nor through copyProperty,
    // even though the record offered as the parent differs.
    ComputedStyle inherit = styled();
    inherit.applyValue(104, StyleValue::inherit());
    inherit.copyProperty(104, kInitialComputedStyle);
    EXPECT_TRUE(inherit.equals(styled()));
}

TEST(ComputedStyle, ContentBackdropAndColoursByRow) {
    // The integer 1 means content without a character, so the code point stays 0; 0x41 is stored
    // as a character, and 0 removes the content again.
    ComputedStyle c = applied(72, StyleValue::integer(1));
    EXPECT_EQ(c.hasContent, 1);
    EXPECT_EQ(c.contentCodepoint, 0u);
    c.applyValue(72, StyleValue::integer(0x41));
    EXPECT_EQ(c.contentCodepoint, 0x41u);
    c.applyValue(72, StyleValue::integer(0));
    EXPECT_EQ(c.hasContent, 0);
    ComputedStyle attr = applied(73, StyleValue::ident(0x1234));
    EXPECT_EQ(attr.contentAttr, 0x1234u);
    EXPECT_EQ(attr.hasContent, 1);

    ComputedStyle border = applied(18, StyleValue::color(0xFF0000FFu));
    EXPECT_EQ(border.borderTopColor, 0xFF0000FFu);
    EXPECT_EQ(border.borderTopStyle, 0); // stored with style none
    // A colour on a padding and a string on "color" change nothing.
    EXPECT_TRUE(applied(0, StyleValue::color(0xFF0000FFu)).equals(kInitialComputedStyle));
    EXPECT_TRUE(applied(50, StyleValue::ident(77)).equals(kInitialComputedStyle));
    // Rows that store 0 for another type.
    ComputedStyle rot;
    rot.rotate = 45;
    rot.applyValue(74, StyleValue::keyword(1));
    EXPECT_EQ(rot.rotate, 0.0f);
    // A keyword is stored as the mode itself. A number replaces it with mode 1 and puts the length
    // and its percent flag in their own fields.
    ComputedStyle bg = applied(43, StyleValue::keyword(46));
    EXPECT_EQ(bg.backgroundSizeMode, 46u);
    bg.applyValue(43, StyleValue::number(30, kUnitPercent));
    EXPECT_EQ(bg.backgroundSizeMode, 1u);
    EXPECT_EQ(bg.backgroundSizeX, 30.0f);
    EXPECT_EQ(bg.backgroundSizeXIsPercent, 1);
    // Two properties share this field: keyword 11 of property 67 gives 2 in the low bits, and
    // property 68 puts its 3 four bits higher, 0x32 together.
    ComputedStyle deco = applied(67, StyleValue::keyword(11));
    deco.applyValue(68, StyleValue::keyword(3));
    EXPECT_EQ(deco.textDecoration, 2u | (3u << 4));
}

TEST(ComputedStyle, InheritCopiesThePropertysFields) {
    // The chosen ids have companion fields: percent flags, set flags and a preferred size. The
    // whole-record comparison at the end would expose a companion that was not copied.
    ComputedStyle parent;
    parent.applyValue(26, StyleValue::number(30, kUnitPercent));
    parent.applyValue(97, StyleValue::integer(4));
    parent.applyValue(101, StyleValue::integer(80));
    parent.applyValue(12, StyleValue::integer(6));
    ComputedStyle child;
    for (uint8_t id : {26, 97, 101, 12}) child.copyProperty(id, parent);
    EXPECT_EQ(child.borderTopLeftRadius, 30.0f);
    EXPECT_EQ(child.borderTopLeftRadiusIsPercent, 1);
    EXPECT_EQ(child.left, 4.0f);
    EXPECT_EQ(child.leftSet, 1);
    EXPECT_EQ(child.height, 80.0f);
    EXPECT_EQ(child.prefHeight, 80.0f);
    EXPECT_EQ(child.rowGap, 6.0f);
    EXPECT_EQ(child.rowGapSet, 1);
    EXPECT_TRUE(child.equals(parent));
    // The transition and animation ids copy nothing.
    ComputedStyle other;
    for (uint8_t id : {106, 112, 119}) other.copyProperty(id, parent);
    EXPECT_TRUE(other.equals(kInitialComputedStyle));
}

TEST(ComputedStyle, RecordsBuiltApartCompareEqual) {
    auto* a = new ComputedStyle;
    auto* b = static_cast<ComputedStyle*>(::operator new(sizeof(ComputedStyle)));
    // The raw memory is filled with 0xAB, so bytes that initComputedStyle failed to write, padding
    // included, would make the byte comparison fail.
    std::memset(static_cast<void*>(b), 0xAB, sizeof(ComputedStyle));
    qv::css::initComputedStyle(*b);
    for (ComputedStyle* s : {a, b}) {
        s->applyValue(3, StyleValue::integer(5));
        s->applyValue(51, StyleValue::integer(3));
        // The reference counts differ on purpose: equals must leave them out.
        s->refCount = s == a ? 1 : 9;
    }
    EXPECT_TRUE(a->equals(*b));
    b->applyValue(51, StyleValue::integer(4));
    EXPECT_FALSE(a->equals(*b));
    // Each record is released the way it was obtained: a came from new, b from a bare operator
    // new.
    delete a;
    ::operator delete(b);
}

} // namespace
