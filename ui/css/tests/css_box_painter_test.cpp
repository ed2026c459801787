/*
 * Paints boxes into a recording draw list and checks the opcodes and arguments that come out. The
 * geometry helpers are tested first, since radii, inner boxes and visibility decide what the
 * painters emit. Shadows, borders, outlines and whole boxes follow. A PaintFixture gathers the
 * commands of everything painted into it, so most cases take a new one; where a style is reused,
 * its earlier settings carry over. Command arguments are read by position, as floats with f() and
 * as integers with u().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/css/css_box_geometry.h"
#include "ui/css/css_box_paint.h"
#include "ui/css/tests/draw_list_support.h"

namespace qv::css {
namespace {

using testing::Command;
using testing::PaintFixture;

// Gives all four sides the same width, style and colour, which is what lets the border painter
// take its uniform path. Tests then change single sides to leave it.
ComputedStyle styleWithBorder(float w, uint8_t style, uint32_t colour) {
    ComputedStyle s;
    s.borderTopWidth = s.borderRightWidth = s.borderBottomWidth = s.borderLeftWidth = w;
    s.borderTopStyle = s.borderRightStyle = s.borderBottomStyle = s.borderLeftStyle = style;
    s.borderTopColor = s.borderRightColor = s.borderBottomColor = s.borderLeftColor = colour;
    return s;
}

TEST(BoxGeometry, RadiiResolveAndClamp) {
    ComputedStyle s;
    // Two radii of 60 need 120 along a top edge of 100, so they shrink by 100/120 to 50.
    s.borderTopLeftRadius = s.borderTopRightRadius = 60;
    float r[4];
    outerRadii(s, {0, 0, 100, 200}, 1, r);
    EXPECT_FLOAT_EQ(r[0], 50);
    EXPECT_FLOAT_EQ(r[1], 50);
    EXPECT_FLOAT_EQ(r[2], 0);

    ComputedStyle p;
    p.borderBottomLeftRadius = 50;
    p.borderBottomLeftRadiusIsPercent = 1;
    // Half of the shorter side, 40, is 20. The scale of 2 is not applied to it, whereas the pixel
    // radius below does grow, from 4 to 6.
    outerRadii(p, {0, 0, 100, 40}, 2, r);
    EXPECT_FLOAT_EQ(r[3], 20) << "a percentage resolves against the shorter side, unscaled";

    ComputedStyle px;
    px.borderTopLeftRadius = 4;
    outerRadii(px, {0, 0, 100, 40}, 1.5f, r);
    EXPECT_FLOAT_EQ(r[0], 6);
}

TEST(BoxGeometry, InnerBoxesAndRadii) {
    ComputedStyle s = styleWithBorder(4, kKwNone, 0xFF000000u);
    float outer[4] = {0, 0, 0, 0}, inner[4];
    // A width of 4 at scale 2 insets each side by 8, leaving 100 - 16 by 50 - 16.
    jx::RectF clip = innerBox(s, {0, 0, 100, 50}, kKwPaddingBox, 2, outer, inner);
    EXPECT_EQ(clip, (jx::RectF{8, 8, 84, 34})) << "stored widths count whatever the style";
    clip = innerBox(s, {0, 0, 100, 50}, 0, 2, outer, inner);
    EXPECT_EQ(clip, (jx::RectF{8, 8, 84, 34})) << "unset is padding-box";
    clip = innerBox(s, {0, 0, 100, 50}, kKwBorderBox, 2, outer, inner);
    EXPECT_EQ(clip, (jx::RectF{0, 0, 100, 50}));
    s.paddingLeft = 1;
    clip = innerBox(s, {0, 0, 100, 50}, kKwContentBox, 1, outer, inner);
    // The left inset is border 4 plus padding 1, so the width is 100 - 5 - 4 = 91.
    EXPECT_EQ(clip, (jx::RectF{5, 4, 91, 42}));

    ComputedStyle r;
    r.borderTopLeftRadius = 10;
    r.borderLeftWidth = 4, r.borderTopWidth = 6;
    float o[4];
    // The outer radii have to be resolved first, because innerBox derives the inner ones from
    // them.
    outerRadii(r, {0, 0, 100, 50}, 1, o);
    innerBox(r, {0, 0, 100, 50}, kKwPaddingBox, 1, o, inner);
    // The corner lies between insets of 4 and 6, so 10 - 6 = 4 remains.
    EXPECT_FLOAT_EQ(inner[0], 4) << "shrinks by the larger adjacent inset";

    // Insets larger than the box must stop at an empty size and not turn it negative.
    ComputedStyle huge = styleWithBorder(1e30f, kKwSolid, 0xFF000000u);
    clip = innerBox(huge, {0, 0, 100, 50}, kKwPaddingBox, 1, o, inner);
    EXPECT_EQ(clip.width, 0);
    EXPECT_EQ(clip.height, 0);
}

TEST(BoxGeometry, VisibilityQuestions) {
    // The checks build on one another: only the left side ever gets a visible style, so making its
    // colour transparent hides the whole border again.
    ComputedStyle s = styleWithBorder(2, kKwNone, 0xFF000000u);
    EXPECT_FALSE(hasVisibleBorder(s));
    s.borderLeftStyle = kKwHidden;
    EXPECT_FALSE(hasVisibleBorder(s));
    s.borderLeftStyle = kKwSolid;
    EXPECT_TRUE(hasVisibleBorder(s));
    s.borderLeftColor = 0x00FFFFFFu;
    EXPECT_FALSE(hasVisibleBorder(s));
    EXPECT_FALSE(hasCornerRadius(s));
    s.borderBottomRightRadius = 0.5f;
    EXPECT_TRUE(hasCornerRadius(s));

    BorderImageValue bi;
    // A border image needs a pointer, a nonzero key and something to cover: either the fill flag
    // or a side with a resulting width. The lines below supply these one at a time.
    ComputedStyle b = styleWithBorder(0, kKwSolid, 0xFF000000u);
    EXPECT_FALSE(hasVisibleBorderImage(b));
    b.borderImage = &bi;
    EXPECT_FALSE(hasVisibleBorderImage(b)) << "image key 0";
    bi.imageKey = 7;
    EXPECT_FALSE(hasVisibleBorderImage(b)) << "no border width";
    bi.fill = 1;
    EXPECT_TRUE(hasVisibleBorderImage(b));
    // 1 << 4 marks the width of side 2 as a factor, and 3 times a border of 0 is 0. With the unit
    // bits cleared, the same 3 counts as a length by itself.
    bi.fill = 0, bi.hasWidths = 1, bi.widths[2] = 3, bi.widthUnits = 1 << 4;
    EXPECT_FALSE(hasVisibleBorderImage(b)) << "a multiple of a zero border width";
    bi.widthUnits = 0;
    EXPECT_TRUE(hasVisibleBorderImage(b));
    // A border hidden on all sides suppresses the image even though it has a width.
    b.borderTopStyle = b.borderRightStyle = b.borderBottomStyle = b.borderLeftStyle = kKwHidden;
    EXPECT_FALSE(hasVisibleBorderImage(b));
}

TEST(BoxGeometry, DarkenBorderColor) {
    EXPECT_EQ(darkenBorderColor(0xFF000000u), 0xFF000000u);
    // m = 1: channels × 0.67.
    EXPECT_EQ(darkenBorderColor(0x80FFFFFFu), 0x80ABABABu);
    EXPECT_EQ(darkenBorderColor(0xFF000033u), 0xFF000000u) << "dark enough goes to black";
}

TEST(BoxShadows, SpreadBlurAndOrder) {
    PaintFixture f;
    ShadowValue sh;
    // Spread acts on both sides, so a width of 4 becomes 4 - 6 = -2.
    sh.spread = -3;
    float r[4] = {0, 0, 0, 0};
    paintOuterBoxShadow(f.list, {0, 0, 4, 20}, sh, r, false, 1);
    EXPECT_TRUE(f.commands().empty()) << "negative width draws nothing";

    sh = ShadowValue{};
    sh.blur = 4;
    float corner[4] = {20, 0, 0, 0};
    paintOuterBoxShadow(f.list, {0, 0, 100, 50}, sh, corner, true, 1);
    auto shadows = f.only(kOpBoxShadow);
    ASSERT_EQ(shadows.size(), 1u);
    // One radius of 20 and three of 0 average to 5, since the shadow command carries a single
    // radius.
    EXPECT_FLOAT_EQ(shadows[0].f(4), 5) << "the mean radius";
    EXPECT_FLOAT_EQ(shadows[0].f(5), 2) << "half the blur";
    EXPECT_EQ(shadows[0].u(7), 0u);

    PaintFixture g;
    ShadowValue list[2];
    // Shadows without blur become plain fills, so their colours show the painting order: the first
    // entry is drawn last and ends up on top.
    list[0].color = 0xFF0000FFu, list[0].offsetY = 1;
    list[1].color = 0xFF00FF00u, list[1].offsetY = 2;
    ComputedStyle s;
    s.boxShadows = list, s.boxShadowCount = 2;
    g.paint(s);
    auto fills = g.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].u(1), 0xFF00FF00u) << "last entry first";
    EXPECT_EQ(fills[1].u(1), 0xFF0000FFu);

    PaintFixture h;
    ShadowValue inset;
    inset.inset = 1;
    paintInsetBoxShadow(h.list, {0, 0, 10, 10}, inset, r, 1);
    EXPECT_TRUE(h.commands().empty()) << "no spread, offset or blur";
    // The opening moves in by the spread and sideways by the offset: its left edge is 2 + 1 = 3
    // and its width 10 - 2 * 2 = 6.
    inset.spread = 2, inset.offsetX = 1;
    paintInsetBoxShadow(h.list, {0, 0, 10, 10}, inset, r, 1);
    auto in = h.only(kOpBoxShadow);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_FLOAT_EQ(in[0].f(0), 3);
    EXPECT_FLOAT_EQ(in[0].f(2), 6);
    EXPECT_EQ(in[0].u(7), 1u);
    EXPECT_FLOAT_EQ(in[0].f(11), -1);
}

TEST(Borders, UniformDoubleAndStyles) {
    struct Case {
        uint8_t style;
        float width;
        std::vector<uint32_t> strokes;
        float strokeWidth;
    };
    // A double border is two lines of a third of the width each, so 6 gives two strokes of 2. At a
    // width of 2 it falls back to one stroke of the full width.
    const Case cases[] = {
        {kKwDouble, 2, {kOpStrokeColor}, 2},       {kKwDouble, 6, {kOpStrokeColor, kOpStrokeColor}, 2},
        {kKwDashed, 2, {kOpStrokeColorDashed}, 2}, {kKwDotted, 2, {kOpStrokeColorDashed}, 2},
        {kKwSolid, 3, {kOpStrokeColor}, 3},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.paint(styleWithBorder(c.width, c.style, 0xFF0000FFu));
        std::vector<uint32_t> strokes;
        float width = 0;
        // Collects both stroke opcodes in drawing order. The width kept is that of the last
        // stroke.
        for (const Command& cmd : f.commands())
            if (cmd.opcode == kOpStrokeColor || cmd.opcode == kOpStrokeColorDashed)
                strokes.push_back(cmd.opcode), width = cmd.f(0);
        EXPECT_EQ(strokes, c.strokes) << int(c.style) << " " << c.width;
        EXPECT_FLOAT_EQ(width, c.strokeWidth);
    }
    PaintFixture d;
    d.paint(styleWithBorder(2, kKwDotted, 0xFF0000FFu));
    auto dots = d.only(kOpStrokeColorDashed);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].u(1), 21u);
}

TEST(Borders, DifferingSides) {
    PaintFixture f;
    ComputedStyle s = styleWithBorder(2, kKwSolid, 0xFF0000FFu);
    // A single differing colour is enough to leave the uniform path. Sides are then drawn
    // clockwise from the top, which puts the right one at index 1.
    s.borderRightColor = 0xFF00FF00u;
    f.paint(s);
    auto strokes = f.only(kOpStrokeColor);
    ASSERT_EQ(strokes.size(), 4u) << "one colour differs: side by side";
    EXPECT_EQ(strokes[1].u(2), 0xFF00FF00u);
    auto moves = f.only(kOpMoveTo);
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_FLOAT_EQ(moves[0].f(1), 1) << "top line along its centre";

    PaintFixture g;
    ComputedStyle r = styleWithBorder(0, kKwSolid, 0xFF0000FFu);
    // Only the top and left sides have a width, so two strokes are expected, although the style is
    // solid all round.
    r.borderTopWidth = 1, r.borderLeftWidth = 5;
    r.borderTopLeftRadius = 10;
    r.borderLeftColor = 0xFF00FF00u;
    g.paint(r);
    strokes = g.only(kOpStrokeColor);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_FLOAT_EQ(strokes[0].f(0), 5) << "the top side is stroked at the largest width";
    EXPECT_EQ(strokes[0].u(2), 0xFF0000FFu);
    EXPECT_EQ(strokes[1].u(2), 0xFF00FF00u);
    EXPECT_EQ(g.only(kOpArcTo).size(), 2u) << "the rounded corner is arced by both sides";
}

TEST(Borders, Beveled) {
    PaintFixture f;
    // Darkening black gives black again, so all the fills share one colour. The white border that
    // follows is what tells the light halves from the dark ones.
    f.paint(styleWithBorder(4, kKwGroove, 0xFF000000u));
    auto fills = f.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 8u) << "two halves per side";
    for (const Command& c : fills) {
        EXPECT_EQ(c.u(1), 0xFF000000u);
        EXPECT_EQ(c.u(0), 4u) << "square corners";
    }

    PaintFixture g;
    g.paint(styleWithBorder(4, kKwGroove, 0xFFFFFFFFu));
    fills = g.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 8u);
    // Each side emits its outer half and then its inner one, so index 2 is the outer half of the
    // right side.
    EXPECT_EQ(fills[0].u(1), darkenBorderColor(0xFFFFFFFFu)) << "top outer half is dark";
    EXPECT_EQ(fills[1].u(1), 0xFFFFFFFFu);
    EXPECT_EQ(fills[2].u(1), 0xFFFFFFFFu) << "right outer half is plain";

    PaintFixture h;
    ComputedStyle s = styleWithBorder(0, kKwInset, 0xFF808080u);
    // With a width on the top side alone, no neighbour shares the rounded corner. The shape
    // therefore starts at the curve's far end on the left edge, at (0, 8).
    s.borderTopWidth = 4;
    s.borderTopLeftRadius = 8;
    h.paint(s);
    fills = h.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(0), 5u) << "a rounded end corner";
    auto moves = h.only(kOpMoveTo);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_FLOAT_EQ(moves[0].f(0), 0) << "the corner curve belongs wholly to the top side";
    EXPECT_FLOAT_EQ(moves[0].f(1), 8);
}

TEST(BorderFrames, CornerCurvesAndSegments) {
    BorderFrame fr;
    fr.width = 10, fr.height = 10;
    // Only the top-right corner is curved, and its radii differ: its curve runs from (6, 0) to
    // (10, 2).
    fr.rx[1] = 4, fr.ry[1] = 2;
    jx::Vec2F p[4];
    EXPECT_FALSE(cornerCurvePoints(fr, 0, p));
    // Without a radius the function returns false but still fills the points, here with the corner
    // itself.
    EXPECT_EQ(p[3].x, 0);
    ASSERT_TRUE(cornerCurvePoints(fr, 1, p));
    EXPECT_FLOAT_EQ(p[0].x, 6);
    // 0.44771528 is 1 - 0.55228475, the usual control point distance when a cubic curve stands in
    // for a quarter ellipse.
    EXPECT_FLOAT_EQ(p[1].x, 10 - 4 * 0.44771528f);
    EXPECT_FLOAT_EQ(p[3].y, 2);

    PaintFixture f;
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Side 0 is the top. Traced backward, it passes the top-right curve first and then runs
    // straight to the left corner, which has no curve to add.
    addBorderSideSegment(f.list, fr, half, 0, true, true);
    auto cmds = f.commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].opcode, uint32_t(kOpMoveTo));
    EXPECT_EQ(cmds[1].opcode, uint32_t(kOpBezierTo));
    EXPECT_FLOAT_EQ(cmds[1].f(4), 6) << "backward: back to the start of the top-right curve";
    EXPECT_EQ(cmds[2].opcode, uint32_t(kOpLineTo));
    EXPECT_FLOAT_EQ(cmds[2].f(0), 0);
}

TEST(BoxPainter, NothingToPaintAndEmptyBoxes) {
    PaintFixture f;
    f.paint(styleWithBorder(3, kKwNone, 0xFF000000u));
    EXPECT_TRUE(f.commands().empty());
    // A null style is accepted and paints nothing.
    paintStyledBox(f.list, {0, 0, 10, 10}, nullptr, 1);
    EXPECT_TRUE(f.commands().empty());

    PaintFixture g;
    ComputedStyle s = styleWithBorder(2, kKwSolid, 0xFF0000FFu);
    s.backgroundColor = 0xFF336699u;
    // In a box of zero width the border is still stroked, but the background has no area to fill.
    g.paint(s, {0, 0, 0, 10});
    EXPECT_FALSE(g.only(kOpStrokeColor).empty());
    EXPECT_TRUE(g.only(kOpFillRect).empty());
    EXPECT_TRUE(g.only(kOpFillColor).empty());

    PaintFixture h;
    ComputedStyle b;
    b.backgroundColor = 0xFF336699u;
    h.paint(b, {0, 0, 0, 10});
    EXPECT_TRUE(h.commands().empty());
    // The same style in the fixture's default box, which is 100 wide, shows that the empty result
    // above came from the box and not from the style.
    h.paint(b);
    auto rects = h.only(kOpFillRect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].f(2), 100);
}

TEST(BoxPainter, BackgroundBlur) {
    PaintFixture f;
    ComputedStyle s;
    s.backgroundColor = 0xFF336699u;
    s.filterBlur = 2;
    f.paint(s);
    // A blurred background colour is drawn as a box gradient instead of a plain rectangle.
    EXPECT_EQ(f.only(kOpBoxGradient).size(), 1u);

    PaintFixture g;
    // The blur is still set here, so the added image is what switches back to the plain rectangle.
    s.backgroundImage = 5;
    g.paint(s);
    EXPECT_TRUE(g.only(kOpBoxGradient).empty()) << "hard edges under an image";
    EXPECT_EQ(g.only(kOpFillRect).size(), 1u);

    PaintFixture h;
    // Sits exactly on the threshold, which must not yet count as a blur.
    s.backgroundImage = 0, s.filterBlur = 0.5f;
    h.paint(s);
    EXPECT_TRUE(h.only(kOpBoxGradient).empty()) << "strictly above half a pixel";
}

TEST(BoxPainter, FiltersApplyToPaintedColours) {
    PaintFixture f;
    ComputedStyle s = styleWithBorder(2, kKwSolid, 0xFF000040u);
    s.backgroundColor = 0xFF102030u;
    s.outlineStyle = kKwSolid, s.outlineWidth = 1, s.outlineColor = 0xFF000001u;
    // Brightness 2 doubles channels, so the expected values can be read off: 0x10, 0x20, 0x30
    // become 0x20, 0x40, 0x60. The style stores only a pointer, so the filter has to outlive the
    // paint call.
    const FilterFunction bright{kFilterBrightness, 2};
    s.filterFunctions = &bright, s.filterFunctionCount = 1;
    ShadowValue sh;
    sh.color = 0xFF000011u;
    s.boxShadows = &sh, s.boxShadowCount = 1;
    f.paint(s);
    auto rects = f.only(kOpFillRect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].u(4), 0xFF204060u);
    auto fills = f.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(1), 0xFF000011u) << "shadow colours are used as stored";
    auto strokes = f.only(kOpStrokeColor);
    ASSERT_EQ(strokes.size(), 2u);
    // The border is stroked before the outline: 0x40 doubles to 0x80, then 1 to 2.
    EXPECT_EQ(strokes[0].u(2), 0xFF000080u);
    EXPECT_EQ(strokes[1].u(2), 0xFF000002u);
}

TEST(BoxPainter, TransformRestoresState) {
    PaintFixture f;
    ComputedStyle s;
    s.backgroundColor = 0xFF336699u;
    s.rotate = 45;
    // Both values are taken before painting, because the painter must leave the list as it found
    // it, or later boxes would inherit the rotation.
    const uint8_t depth = f.list.saveDepth;
    const int16_t mark = f.list.transformMark;
    f.paint(s, {10, 20, 100, 50});
    EXPECT_EQ(f.list.saveDepth, depth);
    EXPECT_EQ(f.list.transformMark, mark);
    auto cmds = f.commands();
    ASSERT_GE(cmds.size(), 5u);
    EXPECT_EQ(cmds.front().opcode, uint32_t(kOpSave));
    EXPECT_EQ(cmds.back().opcode, uint32_t(kOpRestore));
    auto moves = f.only(kOpTranslate);
    ASSERT_EQ(moves.size(), 2u);
    // Rotation is about the centre of the box: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_FLOAT_EQ(moves[0].f(0), 60);
    EXPECT_FLOAT_EQ(moves[0].f(1), 45);
    EXPECT_TRUE(f.only(kOpFillRect).empty()) << "a transformed list fills a path";
}

TEST(Outline, DoubleAndStyles) {
    struct Case {
        uint32_t style;
        float width;
        size_t strokes;
        float strokeWidth;
    };
    // Outlines split into thirds like borders, though here a width of 3 already gives two lines of
    // 1.
    const Case cases[] = {{kKwDouble, 2, 1, 2}, {kKwDouble, 3, 2, 1}, {kKwSolid, 1, 1, 1}};
    const float square[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        PaintFixture f;
        paintCSSOutline(f.list, 0, 0, 10, 10, c.width, 0xFF000000u, 0, c.style, square);
        auto strokes = f.only(kOpStrokeColor);
        ASSERT_EQ(strokes.size(), c.strokes);
        EXPECT_FLOAT_EQ(strokes[0].f(0), c.strokeWidth);
    }
    PaintFixture g;
    const float round[4] = {2, 0, 0, 0};
    paintCSSOutline(g.list, 0, 0, 10, 10, 2, 0xFF000000u, 1, kKwSolid, round);
    auto rr = g.only(kOpRoundedRectVarying);
    ASSERT_EQ(rr.size(), 1u);
    // The stroke runs along its centre line, offset 1 plus half the width outside the box, hence
    // -2. The radius of 2 grows by the same 2 to 4.
    EXPECT_FLOAT_EQ(rr[0].f(0), -2);
    EXPECT_FLOAT_EQ(rr[0].f(4), 4);
    PaintFixture h;
    // A NaN width has to be turned away before it gets into any coordinate.
    paintCSSOutline(h.list, 0, 0, 10, 10, std::nanf(""), 0xFF000000u, 0, kKwSolid, square);
    EXPECT_TRUE(h.commands().empty());
}

TEST(BoxPainter, NaNAndHugeValuesStayFinite) {
    PaintFixture f;
    ComputedStyle s = styleWithBorder(std::nanf(""), kKwSolid, 0xFF0000FFu);
    s.borderTopLeftRadius = 1e30f;
    s.backgroundColor = 0xFF336699u;
    f.paint(s);
    // The huge radius must be clamped to the box before it reaches the list, so that the rectangle
    // and all four radii stay finite.
    for (const Command& c : f.only(kOpRoundedRectVarying))
        for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(c.f(i))) << i;
    EXPECT_TRUE(f.only(kOpStrokeColor).empty()) << "a NaN width is no border";
}

} // namespace
} // namespace qv::css
