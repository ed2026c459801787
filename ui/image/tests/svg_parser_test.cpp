// The SVG parser: the document walk and attribute stack, presentation
// attributes and class rules, shapes, path data and gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ui/image/svg/svg_parser.h"
#include "ui/image/tests/svg_test_support.h"

namespace {

using namespace qv;
using qv::test::parseSvgText;
using qv::test::pathCount;
using qv::test::shapeAt;
using qv::test::shapeCount;
using qv::test::SvgPtr;

// Red sits in the lowest byte, as in the parser's colours, with alpha in the top byte left at 0.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

uint32_t fillRgb(const SvgShape* s) {
    EXPECT_EQ(s->fill.type, kSvgPaintColor);
    // Alpha is masked off, so callers compare colour whatever the opacity.
    return s->fill.color & 0xFFFFFFu;
}

// The closing tags are fixed, so open has to be a g element of some kind.
std::string nested(int depth, const std::string& open, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += "</g>";
    return s;
}

TEST(SvgParser, DocumentWithoutRootTakesTheShapesBounds) {
    SvgPtr img = parseSvgText("<rect x='10' y='20' width='5' height='6'/><circle cx='20' cy='30' r='2'/>");
    ASSERT_TRUE(img);
    EXPECT_EQ(shapeCount(*img), 2);
    // The rect covers 10 to 15 by 20 to 26 and the circle 18 to 22 by 28 to 32. Together they span
    // 12 by 12, and the shapes are moved so that this box starts at 0, 0.
    EXPECT_FLOAT_EQ(img->width, 12);
    EXPECT_FLOAT_EQ(img->height, 12);
    EXPECT_FLOAT_EQ(img->shapes->bounds[0], 0);
    EXPECT_FLOAT_EQ(img->shapes->bounds[1], 0);
    EXPECT_FLOAT_EQ(img->shapes->bounds[2], 5);

    SvgPtr empty = parseSvgText("");
    // Empty text is a valid picture without shapes, not a failure, so callers must expect a null
    // shape list.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->shapes, nullptr);
    EXPECT_EQ(empty->width, 0);
}

TEST(SvgParser, DefsHideShapesAndSymbolsDoNot) {
    SvgPtr img = parseSvgText("<svg width='10' height='10'><defs><rect width='3' height='3'/></defs>"
                              "<symbol id='s'><rect width='4' height='4'/></symbol>"
                              "<text>hi</text><use href='#s'/></svg>");
    // The 3 x 3 rect in defs is left out. The one in symbol is drawn where it stands, while text
    // and use add nothing, so the 4 x 4 rect appears once.
    ASSERT_EQ(shapeCount(*img), 1);
    EXPECT_FLOAT_EQ(img->shapes->bounds[2], 4);
}

TEST(SvgParser, RootSizesAndViewBox) {
    SvgPtr pct = parseSvgText(
        "<svg width='100%' height='30' viewBox='0 0 50 40'><rect width='50' height='40'/></svg>");
    // A width in percent takes the width of the view box, 50. The height is given and stays 30.
    EXPECT_FLOAT_EQ(pct->width, 50);
    EXPECT_FLOAT_EQ(pct->height, 30);
    // Stretched: y scales by 30 / 40.
    EXPECT_FLOAT_EQ(pct->shapes->bounds[3], 30);

    SvgPtr units = parseSvgText("<svg width='1in' height='72pt' viewBox='10,10,48,48'>"
                                "<rect x='10' y='10' width='48' height='48'/></svg>");
    // One inch and 72 points are both 96 pixels here. The view box of 48 units is thus scaled by
    // 2, and its corner at 10, 10 moves to the origin.
    EXPECT_FLOAT_EQ(units->width, 96);
    EXPECT_FLOAT_EQ(units->height, 96);
    EXPECT_FLOAT_EQ(units->shapes->bounds[0], 0);
    EXPECT_FLOAT_EQ(units->shapes->bounds[2], 96);
}

TEST(SvgParser, PreserveAspectRatio) {
    auto bounds = [](const char* w, const char* h, const char* par) {
        SvgPtr img = parseSvgText(std::string("<svg width='") + w + "' height='" + h +
                                  "' viewBox='0 0 10 10' preserveAspectRatio='" + par +
                                  "'><rect width='10' height='10'/></svg>");
        // The bounds point into the picture, which is freed when the lambda returns, so they are
        // copied out.
        const float* b = img->shapes->bounds;
        return std::vector<float>{b[0], b[1], b[2], b[3]};
    };
    // Slice scales by 2; xMax moves the overflow of 10 out to the left.
    EXPECT_EQ(bounds("10", "20", "xMax yMid slice"), (std::vector<float>{-10, 0, 10, 20}));
    // yMid centres the overflow along y.
    EXPECT_EQ(bounds("20", "10", "xMax yMid slice"), (std::vector<float>{0, -5, 20, 15}));
    // Meet scales by 1 and centres along y.
    EXPECT_EQ(bounds("10", "20", "xMin yMid meet"), (std::vector<float>{0, 5, 10, 15}));
    // Without meet or slice the picture is fitted inside: the scale is 1, and yMax pushes it down
    // by 20 - 10 = 10.
    EXPECT_EQ(bounds("10", "20", "xMin yMax"), (std::vector<float>{0, 10, 10, 20}));
    // The usual written form, y capitalised, aligns alike.
    EXPECT_EQ(bounds("20", "10", "xMaxYMid slice"), (std::vector<float>{0, -5, 20, 15}));
    EXPECT_EQ(bounds("10", "20", "xMidYMax"), (std::vector<float>{0, 10, 10, 20}));
    // "none" anywhere stretches.
    EXPECT_EQ(bounds("10", "20", "xMax none slice"), (std::vector<float>{0, 0, 10, 20}));
}

TEST(SvgParser, DisplayNoneHidesButCountsForBounds) {
    SvgPtr img =
        parseSvgText("<g display='none'><rect width='30' height='5'/></g><rect width='4' height='4'/>");
    ASSERT_EQ(shapeCount(*img), 2);
    // The hidden rect stays in the list with its visible flag clear, so code that draws has to
    // test the flag. Its width of 30 still sets the picture's width.
    EXPECT_EQ(img->shapes->flags & kSvgShapeVisible, 0);
    EXPECT_EQ(img->shapes->next->flags & kSvgShapeVisible, kSvgShapeVisible);
    EXPECT_FLOAT_EQ(img->width, 30);
}

TEST(SvgParser, DeepNestingKeepsEveryEnclosingGroup) {
    // 200 groups go deeper than the attribute stack. The closing tags past its depth must not
    // remove entries of the outer groups, or the green and red rects would lose their fill.
    const std::string deep = nested(200, "<g fill='#0000ff'>", "<rect width='1' height='1'/>");
    SvgPtr img = parseSvgText("<svg width='10' height='10'><g fill='#ff0000'><g fill='#00ff00'>" + deep +
                              "<rect width='2' height='2'/></g><rect width='3' height='3'/></g>"
                              "<rect width='4' height='4'/></svg>");
    ASSERT_EQ(shapeCount(*img), 4);
    EXPECT_EQ(fillRgb(shapeAt(*img, 0)), rgb(0, 0, 255));
    EXPECT_EQ(fillRgb(shapeAt(*img, 1)), rgb(0, 255, 0));
    EXPECT_EQ(fillRgb(shapeAt(*img, 2)), rgb(255, 0, 0));
    // Outside all groups the default fill, black, is back.
    EXPECT_EQ(fillRgb(shapeAt(*img, 3)), rgb(0, 0, 0));
}

TEST(SvgParser, DeepGroupsShareTheTopEntry) {
    // Past the stack's depth the inner groups change one shared entry.
    const std::string deep = nested(130, "<g>", "<g fill='#00ff00'/><rect width='1' height='1'/>");
    SvgPtr img = parseSvgText(deep);
    ASSERT_EQ(shapeCount(*img), 1);
    EXPECT_EQ(fillRgb(img->shapes), rgb(0, 255, 0));
}

TEST(SvgParser, EmLengthsNeedAFontSize) {
    SvgPtr img = parseSvgText("<svg width='50' height='50'><rect width='2em' height='10'/>"
                              "<g font-size='10'><rect width='2em' height='1ex'/></g></svg>");
    // Without a font size 2em is 0, and a rect of no width makes no shape. With a size of 10, 2em
    // is 20 and 1ex is 0.52 * 10 = 5.2.
    ASSERT_EQ(shapeCount(*img), 1);
    EXPECT_FLOAT_EQ(img->shapes->bounds[2], 20);
    EXPECT_FLOAT_EQ(img->shapes->bounds[3], 5.2f);
}

TEST(SvgParser, ElementsAndAttributesAtTheirLimits) {
    std::string attrs;
    // The filler attributes come before width and height and use up the places, so the first rect
    // ends up without a size and is dropped. The second shows that parsing goes on.
    for (int i = 0; i < 130; ++i) attrs += " a" + std::to_string(i) + "='1'";
    SvgPtr many = parseSvgText("<rect" + attrs + " width='3' height='3'/><rect width='2' height='2'/>");
    ASSERT_EQ(shapeCount(*many), 1) << "attributes past the 127th are dropped";
    const std::string longId(100, 'x');
    SvgPtr ids = parseSvgText("<g id='" + longId + "' class='" + std::string(200, 'c') +
                              "'><rect width='2' height='2'/></g>");
    // Ids are cut to 63 characters and class lists to 127. The shape takes both from the group
    // around it.
    EXPECT_EQ(std::string(ids->shapes->id), std::string(63, 'x'));
    EXPECT_EQ(std::string(ids->shapes->classes).size(), 127u);
    // Comments, declarations, unbalanced and unknown tags pass by.
    SvgPtr junk = parseSvgText("<?xml version='1.0'?><!-- c --></g></defs><foo bar='1'><rect width='2' "
                               "height='2'/></foo><rect/ width='3' height='3'>");
    // The one shape is the rect inside foo. The last tag, with a slash ahead of its attributes,
    // adds none.
    EXPECT_EQ(shapeCount(*junk), 1);
}

TEST(SvgStyle, ClassRulesApplyInTheOrderMet) {
    auto fillOf = [](const std::string& style, const std::string& rect) {
        SvgPtr img = parseSvgText("<svg width='5' height='5'><style>" + style + "</style>" + rect + "</svg>");
        return fillRgb(img->shapes);
    };
    const uint32_t red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
    const std::string rect = "<rect class='a' width='2' height='2'/>";
    // When two rules name the same class, the earlier one decides.
    EXPECT_EQ(fillOf(".a{fill:#f00} .a{fill:#00f}", rect), red);
    const std::string ab = ".a{fill:#f00} .b{fill:#00f}";
    // With different classes the order in the class attribute decides and not the order of the
    // rules: the class named last wins.
    EXPECT_EQ(fillOf(ab, "<rect class='a b' width='2' height='2'/>"), blue);
    EXPECT_EQ(fillOf(ab, "<rect class='b a' width='2' height='2'/>"), red);
    // Rules are applied at the moment the class attribute is read. A fill before it is overwritten
    // and a fill after it overrides the rule, so attribute order matters.
    EXPECT_EQ(fillOf(".a{fill:#f00}", "<rect fill='#00f' class='a' width='2' height='2'/>"), red);
    EXPECT_EQ(fillOf(".a{fill:#f00}", "<rect class='a' fill='#00f' width='2' height='2'/>"), blue);
    // One class in a selector list is enough for a match, and spaces around names and values are
    // ignored.
    EXPECT_EQ(fillOf("rect, g.x, .c, .a { fill : #00f ; }", rect), blue);
    // A rule naming its own class does not apply itself again.
    EXPECT_EQ(fillOf(".a{class:a; fill:#00f}", rect), blue);
    // Naming the class through the style attribute leaves the fill at the default black.
    EXPECT_EQ(fillOf(".a{class:a; fill:#00f}", "<rect style='class:a' width='2' height='2'/>"), 0u);
    // Rules after an element do not reach it; classes accumulate.
    SvgPtr later = parseSvgText("<g class='outer'><rect class='a' width='2' height='2'/></g>"
                                "<style>.a{fill:#00f}</style>");
    // The style element comes after the rect, which was finished with the rules known by then.
    EXPECT_EQ(fillRgb(later->shapes), 0u);
    EXPECT_STREQ(later->shapes->classes, "outer a");
}

TEST(SvgStyle, StrokeAttributes) {
    SvgPtr img =
        parseSvgText("<svg width='10' height='10'>"
                     "<line x2='5' stroke='red' stroke-linecap='Round' stroke-linejoin='bevel'"
                     " stroke-dasharray='0 0' stroke-miterlimit='-3' paint-order='stroke'/>"
                     "<line x2='5' style='stroke:blue; stroke-linecap : square;"
                     " stroke-dasharray:1,2 3 4 5 6 7 8 9; paint-order:stroke fill markers'/></svg>");
    const SvgShape* a = shapeAt(*img, 0);
    const SvgShape* b = shapeAt(*img, 1);
    // Keywords are compared with case, so Round is not recognised and the cap stays at its
    // default, 0.
    EXPECT_EQ(a->strokeLineCap, 0);
    EXPECT_EQ(a->strokeLineJoin, 2);
    // Dashes that add up to 0 would never advance along the line, so the stroke counts as solid.
    EXPECT_EQ(a->strokeDashCount, 0);
    // A negative miter limit is raised to 0.
    EXPECT_EQ(a->miterLimit, 0);
    EXPECT_EQ(a->paintOrder, 24);
    EXPECT_EQ(b->strokeLineCap, 2);
    // Nine lengths are given and the first eight are kept. Commas and spaces both separate them.
    EXPECT_EQ(b->strokeDashCount, 8);
    EXPECT_FLOAT_EQ(b->strokeDashArray[7], 8);
    EXPECT_EQ(b->paintOrder, 18);
    EXPECT_EQ(b->stroke.color, rgb(0, 0, 255) | 0xFF000000u);
}

TEST(SvgStyle, Colors) {
    const struct {
        const char* text;
        uint32_t color;
    } cases[] = {
        {"#ABC", rgb(170, 187, 204)},
        {"#12345", rgb(0x12, 0x34, 0x05)},
        {"#11223344", rgb(0x11, 0x22, 0x33)},
        {"#12", rgb(128, 128, 128)},
        {"rgb(100%, 50%, 0%)", rgb(255, 128, 0)},
        {"rgb(300, 0, 0)", rgb(255, 0, 0)},
        {"rgb(10%, 20)", rgb(128, 128, 128)},
        {"rgb(1,2,  3)", rgb(1, 2, 3)},
        {"  white", rgb(255, 255, 255)},
        {"green", rgb(0, 128, 0)},
        {"Red", rgb(128, 128, 128)},
    };
    for (const auto& c : cases) EXPECT_EQ(svg::parseColor(c.text), c.color) << c.text;
}

TEST(SvgStyle, Opacities) {
    SvgPtr img =
        parseSvgText("<rect opacity='1.5' width='2' height='2'/><rect opacity='-0.2' fill-opacity='0.5'"
                     " width='2' height='2'/>");
    EXPECT_EQ(shapeAt(*img, 0)->opacity, 1);
    // The shape's opacity is limited to 0 to 1 and kept apart from the alpha of the fill.
    EXPECT_EQ(shapeAt(*img, 1)->opacity, 0);
    // 0.5 * 255 is 127.5 and is cut to 127, whereas colour percentages are rounded.
    EXPECT_EQ(shapeAt(*img, 1)->fill.color >> 24, 127u);
}

TEST(SvgStyle, Transforms) {
    auto map = [](const char* text, float x, float y) {
        float t[6], ox, oy;
        svg::parseTransform(t, text);
        svg::xformPoint(ox, oy, x, y, t);
        return std::pair<float, float>(ox, oy);
    };
    auto near = [](std::pair<float, float> p, float x, float y) {
        return std::fabs(p.first - x) < 1e-4f && std::fabs(p.second - y) < 1e-4f;
    };
    // The function written last acts first: (1, 1) is scaled to (2, 2) and then moved to (12, 2).
    // A single value for translate leaves y alone.
    EXPECT_TRUE(near(map("translate(10) scale(2)", 1, 1), 12, 2));
    // With y pointing down, the point 10 to the right of the centre turns to 10 below it.
    EXPECT_TRUE(near(map("rotate(90 10 10)", 20, 10), 10, 20));
    EXPECT_TRUE(near(map("matrix(1 0 0 1 5 6)", 1, 1), 6, 7));
    EXPECT_TRUE(near(map("skewX(45)", 0, 2), 2, 2));
    EXPECT_TRUE(near(map("skewY(45)", 2, 0), 2, 2));
    // A minus sign starts a new number even without a separator, so -1-1 is a pair.
    EXPECT_TRUE(near(map("scale(2,3)translate(-1-1)", 1, 1), 0, 0));
    // Malformed functions add nothing.
    EXPECT_TRUE(near(map("translate(1 2 3) rotate(5 6) scale translate(4", 1, 1), 1, 1));
}

TEST(SvgShapes, RectRadii) {
    SvgPtr img = parseSvgText("<svg width='20' height='20'><rect width='10' height='4' rx='3'/>"
                              "<rect width='10' height='4' rx='0.00005' ry='0.5'/>"
                              "<rect width='10' height='4' rx='0.5' ry='0.00005'/>"
                              "<rect width='0' height='4'/><rect x='5' width='-2' height='4'/></svg>");
    // Of the five rects the one of width 0 is dropped, while the one of width -2 still makes a
    // shape.
    ASSERT_EQ(shapeCount(*img), 4);
    const SvgPath* p = shapeAt(*img, 0)->paths;
    // Paths are chains of cubic curves that share their end points, so n segments take 3n + 1
    // points: nine give 28. A lone rx also sets ry, and ry = 3 is then limited to half the height,
    // 2.
    EXPECT_EQ(p->npts, 28);                 // four lines, four corners and the closing line
    EXPECT_FLOAT_EQ(p->pts[0], 3);          // starts at x + rx
    EXPECT_FLOAT_EQ(p->pts[6 * 2 + 0], 10); // end of the first corner: (w, ry)
    EXPECT_FLOAT_EQ(p->pts[6 * 2 + 1], 2);
    // The same tiny radius still rounds the corners as rx but squares them as ry, where 13 points
    // are four straight sides. The two cutoffs differ.
    EXPECT_EQ(shapeAt(*img, 1)->paths->npts, 28);
    EXPECT_EQ(shapeAt(*img, 2)->paths->npts, 13);
    EXPECT_TRUE(shapeAt(*img, 0)->paths->closed);
}

TEST(SvgShapes, CirclesEllipsesLinesAndPolylines) {
    SvgPtr img = parseSvgText("<svg width='20' height='20'><circle r='0'/><ellipse rx='2' ry='0'/>"
                              "<line x1='3' y1='3' x2='3' y2='3'/><polyline points='0,0 10,0 10 '/>"
                              "<polygon points='0,0 x,5 5'/><ellipse cx='5' cy='5' rx='2' ry='1'/></svg>");
    // The circle and the ellipse with a zero radius make no shape. The line whose ends coincide
    // does, as does everything after it.
    ASSERT_EQ(shapeCount(*img), 4);
    EXPECT_EQ(shapeAt(*img, 0)->paths->npts, 4); // the zero-length line
    EXPECT_EQ(shapeAt(*img, 1)->paths->npts, 4); // one line, the odd value ignored
    EXPECT_FALSE(shapeAt(*img, 1)->paths->closed);
    const SvgPath* poly = shapeAt(*img, 2)->paths;
    // Two points and the closing line: 1 + 3 * 2 = 7. The value 5 left over at the end has no
    // partner and is ignored.
    EXPECT_EQ(poly->npts, 7);
    EXPECT_FLOAT_EQ(poly->pts[7], 5); // the stray letter reads 0: (0, 5)
    EXPECT_FLOAT_EQ(poly->pts[6], 0);
    const float* b = shapeAt(*img, 3)->bounds;
    EXPECT_NEAR(b[0], 3, 1e-5);
    EXPECT_NEAR(b[1], 4, 1e-5);
    EXPECT_NEAR(b[2], 7, 1e-5);
    EXPECT_NEAR(b[3], 6, 1e-5);
}

SvgPtr pathDoc(const std::string& d) {
    // The document has no view box, so path coordinates come out unchanged and can be compared
    // directly.
    return parseSvgText("<svg width='50' height='50'><path d='" + d + "'/></svg>");
}

TEST(SvgShapes, PathData) {
    // Further pairs after M are lines. As a cubic the line has four points, and pts[6] is the x of
    // its end.
    SvgPtr implicitLine = pathDoc("M10 10 20 20");
    ASSERT_EQ(shapeCount(*implicitLine), 1);
    EXPECT_EQ(implicitLine->shapes->paths->npts, 4);
    EXPECT_FLOAT_EQ(implicitLine->shapes->paths->pts[6], 20);

    // Drawing before the first M has no starting point and is skipped, so the path begins at 0, 0.
    SvgPtr leading = pathDoc("L 5 5 M 0 0 L 1 1");
    EXPECT_FLOAT_EQ(leading->shapes->paths->pts[0], 0);
    EXPECT_EQ(leading->shapes->paths->npts, 4);

    // After z the current point is the start of the closed part, 0, 0. The relative m therefore
    // leads to 5, 5 and not to 15, 15.
    SvgPtr sub = pathDoc("M0 0 H10 V10 z m5 5 l1 1");
    ASSERT_EQ(pathCount(*sub->shapes), 2);
    const SvgPath* second = sub->shapes->paths; // paths are kept newest first
    EXPECT_FLOAT_EQ(second->pts[0], 5);
    EXPECT_FLOAT_EQ(second->pts[1], 5);
    EXPECT_FALSE(second->closed);
    EXPECT_TRUE(second->next->closed);
    EXPECT_EQ(second->next->npts, 10); // two lines and the closing one

    // The two arc flags may be written without a separator: 01 is large 0 and sweep 1, followed by
    // the end point 5, 5.
    SvgPtr flags = pathDoc("M0 0 a10 10 0 01 5 5");
    const SvgPath* arc = flags->shapes->paths;
    EXPECT_NEAR(arc->pts[(arc->npts - 1) * 2], 5, 1e-4);
    EXPECT_NEAR(arc->pts[(arc->npts - 1) * 2 + 1], 5, 1e-4);

    SvgPtr curves = pathDoc("M0 0 C 0 10 10 10 10 0 S 20 -10 20 0 Q 25 10 30 0 T 40 0 x 7 8");
    const SvgPath* c = curves->shapes->paths;
    // Four curves, quadratic ones included, give 1 + 3 * 4 = 13 points. The unknown command x adds
    // nothing, and neither do its numbers.
    EXPECT_EQ(c->npts, 13);
    EXPECT_FLOAT_EQ(c->pts[4 * 2], 10); // S reflects the control point (10,10) about (10,0)
    EXPECT_FLOAT_EQ(c->pts[4 * 2 + 1], -10);
    // A cubic from 0 to 0 with both controls at 10 peaks at three quarters of that, 7.5. The
    // reflected curve reaches -7.5 in the same way.
    EXPECT_NEAR(c->bounds[3], 7.5f, 1e-4); // the curve's own extreme, not its control points
    EXPECT_NEAR(c->bounds[1], -7.5f, 1e-4);
}

TEST(SvgShapes, ArcsOfDegenerateKinds) {
    SvgPtr same = pathDoc("M5 5 A10 10 0 0 1 5 5");
    ASSERT_EQ(shapeCount(*same), 1);
    // An arc that ends where it starts, or that has a zero radius, is replaced by a straight line,
    // here one of no length.
    EXPECT_EQ(same->shapes->paths->npts, 4);
    SvgPtr flat = pathDoc("M0 0 A0 10 0 0 1 10 0");
    EXPECT_EQ(flat->shapes->paths->npts, 4);
    EXPECT_FLOAT_EQ(flat->shapes->paths->pts[6], 10);
    // A half circle of radius 5 reaches y = 5 below the chord.
    SvgPtr half = pathDoc("M0 0 A5 5 0 0 1 10 0");
    // With sweep 1 the arc bulges towards negative y, so it is the lower bound that reaches -5.
    EXPECT_NEAR(half->shapes->bounds[1], -5, 1e-3);
    SvgPtr small = pathDoc("M0 0 A1 1 0 1 0 10 0"); // radii scaled up to fit
    // Radius 1 cannot span a chord of 10, so it grows to 5. Sweep 0 puts this arc on the other
    // side, at positive y.
    EXPECT_NEAR(small->shapes->bounds[3], 5, 1e-3);
}

TEST(SvgGradients, StopsReferencesAndMisses) {
    SvgPtr img = parseSvgText(
        "<svg width='10' height='10' viewBox='0 0 10 10'><defs>"
        "<linearGradient id='base'><stop offset='0.8' stop-color='#00f'/><stop offset='20%' "
        "stop-color='#f00'/>"
        "<stop offset='0.5' style='stop-color:#0f0; stop-opacity:0.5'/></linearGradient>"
        "<radialGradient id='user' xlink:href='#base' gradientUnits='userSpaceOnUse' r='4'/>"
        "<linearGradient id='ring1' xlink:href='#ring2'/><linearGradient id='ring2' xlink:href='#ring1'/>"
        "</defs><rect width='10' height='10' fill='url(#base)'/><rect width='10' height='10' "
        "fill='url(#user)'/>"
        "<rect width='10' height='10' fill='url(#ring1)'/><rect width='10' height='10' fill='url(#nothing)'"
        " stroke='url(#base)'/></svg>");
    ASSERT_EQ(shapeCount(*img), 4);
    const SvgPaint& lin = shapeAt(*img, 0)->fill;
    ASSERT_EQ(lin.type, kSvgPaintLinear);
    // The stops are written as 0.8, 20% and 0.5 and come out sorted by offset, with the percentage
    // read as 0.2.
    ASSERT_EQ(lin.gradient->nstops, 3);
    EXPECT_FLOAT_EQ(lin.gradient->stops[0].offset, 0.2f);
    EXPECT_FLOAT_EQ(lin.gradient->stops[1].offset, 0.5f);
    EXPECT_FLOAT_EQ(lin.gradient->stops[2].offset, 0.8f);
    // Stop opacity goes into the top byte, where 0.5 becomes 127.
    EXPECT_EQ(lin.gradient->stops[1].color, rgb(0, 255, 0) | 127u << 24);
    // The linear gradient runs along x over the box: pixel x maps to y = x / 10.
    EXPECT_NEAR(lin.gradient->xform[1] * 5 + lin.gradient->xform[5], 0.5f, 1e-5);

    const SvgPaint& rad = shapeAt(*img, 1)->fill;
    ASSERT_EQ(rad.type, kSvgPaintRadial);
    // The radial gradient has no stops of its own and finds the three of base through its
    // reference.
    EXPECT_EQ(rad.gradient->nstops, 3);
    // Its own units: user space, centre 50 % of the view box, radius 4.
    EXPECT_NEAR(rad.gradient->xform[0] * 9 + rad.gradient->xform[4], 1.0f, 1e-5);

    // The two ring gradients refer to each other and never reach a stop. The search must end all
    // the same, and a gradient without stops paints nothing.
    EXPECT_EQ(shapeAt(*img, 2)->fill.type, kSvgPaintNone);
    EXPECT_EQ(shapeAt(*img, 3)->fill.type, kSvgPaintNone);
    // The missing fill does not affect the stroke, which finds base as usual.
    EXPECT_EQ(shapeAt(*img, 3)->stroke.type, kSvgPaintLinear);
}

TEST(SvgParser, NonFiniteNumbersLoseOnlyTheirParts) {
    EXPECT_TRUE(std::isinf(svg::parseNumber("1e39999", nullptr)));
    // A zero mantissa wins over a huge exponent; multiplying 0 by infinity would give NaN.
    EXPECT_EQ(svg::parseNumber("0e99999", nullptr), 0);
    EXPECT_FLOAT_EQ(svg::parseNumber("-1.5e+2", nullptr), -150);
    EXPECT_FLOAT_EQ(svg::parseNumber(std::string(80, '1').c_str(), nullptr), 1.1111111e62);
    // 1e39 and 1e40 are beyond the float range, which ends near 3.4e38. The first line is dropped
    // and the next two are kept, hence 7 points; the second subpath has nothing else and vanishes.
    SvgPtr big = pathDoc("M0 0 L1e39 0 L10 10 L20 0 M0 0 L0 1e40");
    ASSERT_EQ(shapeCount(*big), 1);
    ASSERT_EQ(pathCount(*big->shapes), 1);
    EXPECT_EQ(big->shapes->paths->npts, 7);
    for (const SvgPath* p = big->shapes->paths; p; p = p->next)
        for (int i = 0; i < p->npts * 2; ++i) EXPECT_TRUE(std::isfinite(p->pts[i]));
    SvgPtr nan =
        parseSvgText("<svg width='10' height='10'><rect transform='rotate(1e39)' width='2' height='2'/>"
                     "<rect transform='scale(1e30) scale(1e30)' width='2' height='2'/>"
                     "<path transform='matrix(1e38 0 0 1e38 0 0)' d='M0 0 A 5 5 0 0 1 10 10'/>"
                     "<rect width='2' height='2' fill='url(#g)'/>"
                     "<linearGradient id='g' gradientTransform='scale(1e39)'><stop/></linearGradient>"
                     "</svg>");
    // The first three shapes are lost to their transforms: an infinite angle, a product of 1e60,
    // and points of 10 * 1e38. The last rect survives, but its gradient has an infinite matrix and
    // so gives no fill.
    ASSERT_EQ(shapeCount(*nan), 1);
    EXPECT_EQ(nan->shapes->fill.type, kSvgPaintNone);
}

} // namespace
