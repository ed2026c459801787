// The SVG rasteriser and stroke expansion, pixel by pixel on small
// hand-written documents, and the .svg branch of the image loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "render/image_buffer.h"
#include "render/image_rep.h"
#include "testing/ui_env/recording_drawing_env.h"
#include "ui/image/image_decode.h"
#include "ui/image/image_library.h"
#include "ui/image/svg/svg_raster_state.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/image/tests/svg_test_support.h"

namespace {

using namespace qv;
using qv::test::Bitmap;
using qv::test::rasterizeText;
using qv::test::svgDoc;

// At 96 dpi one unit is one pixel, and the square covers 4 to 20 on both axes, so pixel (10, 10)
// is well inside it.
const std::string kIcon24 = "<svg width='24' height='24' viewBox='0 0 24 24'>"
                            "<path d='M4 4h16v16H4z' fill='#336699'/></svg>";

// Returns the rasteriser's own code: 0 for a finished bitmap, 2 for a failure. maxSize is a packed
// width and height, and 0 sets no box.
int32_t rasterize(const std::string& text, uint32_t dpi, ImageBuffer& out, uint64_t maxSize = 0) {
    return rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), dpi, out,
                                maxSize);
}

TEST(SvgRaster, OutputSizes) {
    ImageBuffer out;
    ASSERT_EQ(rasterize(kIcon24, 96, out), 0);
    EXPECT_EQ(out.width(), 24);
    EXPECT_EQ(out.height(), 24);
    // 96 dpi is a scale of 1, so 192 dpi doubles both sides.
    ASSERT_EQ(rasterize(kIcon24, 192, out), 0);
    EXPECT_EQ(out.width(), 48);
    EXPECT_EQ(out.height(), 48);
    // With a box, the resolution no longer matters. The icon takes the smaller of 16 / 24 and 32 /
    // 24, so it keeps its shape and becomes 16 x 16, not 16 x 32.
    for (uint32_t dpi : {96u, 192u, 0x10000u + 96u}) {
        ASSERT_EQ(rasterize(kIcon24, dpi, out, ImageBuffer::packSize(16, 32)), 0);
        EXPECT_EQ(out.width(), 16);
        EXPECT_EQ(out.height(), 16);
    }
    // Fractional sizes go to the nearest whole pixel with halves upwards: 10.5 gives 11 and 3.49
    // gives 3.
    ASSERT_EQ(rasterize("<svg width='10.5' height='3.49'><rect width='9' height='3'/></svg>", 96, out), 0);
    EXPECT_EQ(out.width(), 11);
    EXPECT_EQ(out.height(), 3);
}

TEST(SvgRaster, FailuresAreTwoAndLeaveNothingHalfDone) {
    ImageBuffer out;
    EXPECT_EQ(rasterizeSvgToBuffer(nullptr, 5, 96, out, 0), 2);
    EXPECT_EQ(rasterize("", 96, out), 2);
    // A width of 0.4 rounds to no pixels at all, which is a failure and not an empty bitmap.
    EXPECT_EQ(rasterize("<svg width='0.4' height='10'/>", 96, out), 2);
    EXPECT_EQ(rasterize("<svg width='8193' height='10'/>", 96, out), 2);
    // 8192 is the largest side that is accepted, one less than the line above.
    EXPECT_EQ(rasterize("<svg width='8192' height='1'/>", 96, out), 0);
    // 1e39 is beyond the range of a float. As the document's width it leaves no usable size and
    // fails; in a viewBox or a path, as below, the bitmap is still made.
    EXPECT_EQ(rasterize("<svg width='1e39' height='10'/>", 96, out), 2);
    EXPECT_EQ(rasterize("<svg width='10' height='10' viewBox='0 0 1e39 1'/>", 96, out), 0);
    EXPECT_EQ(rasterize("not an image", 96, out), 2);
    EXPECT_EQ(rasterize("<svg width='10' height='10'><path d='M1e39 0 L10 10'/></svg>", 96, out), 0);
    EXPECT_EQ(rasterize("<path transform='scale(1e30) scale(1e30)' d='M0 0 L10 10 L0 10z'/>", 96, out), 2);
}

TEST(SvgRaster, NothingToPaintLeavesTheBitmapClear) {
    const Bitmap none = rasterizeText(svgDoc(8, 8,
                                             "<rect width='8' height='8' fill='none' stroke='none'/>"
                                             "<rect width='8' height='8' fill='none' stroke='#fff'"
                                             " stroke-width='0.005'/>"),
                                      8, 8);
    // Every channel is checked, not only alpha: a stroke this thin must not even leave colour in
    // the pixels it would touch.
    for (uint8_t b : none.rgba) ASSERT_EQ(b, 0);
}

TEST(SvgRaster, CoverageAndOpacity) {
    const Bitmap b = rasterizeText(svgDoc(8, 8,
                                          "<rect x='2' y='2' width='4' height='4' fill='#fff'"
                                          " fill-opacity='0.5'/><rect x='0.5' y='7' width='1' height='1'/>"),
                                   8, 8);
    // The colour comes back undivided by the opacity, full white, while alpha is 255 x 0.5 rounded
    // down to 127. The bitmap is thus not premultiplied.
    const uint8_t* full = b.at(3, 3);
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(full[1], 255);
    EXPECT_EQ(full[2], 255);
    EXPECT_EQ(full[3], 127);
    // The rect covers columns 2 to 5, so this column is outside even though its neighbour is
    // painted.
    EXPECT_EQ(b.alpha(1, 3), 0);
    EXPECT_EQ(b.alpha(6, 3), 0);
    // Half a pixel wide: half coverage in each of two columns.
    EXPECT_NEAR(b.alpha(0, 7), 127, 2);
    EXPECT_NEAR(b.alpha(1, 7), 127, 2);
}

TEST(SvgRaster, HolesUnderBothFillRules) {
    const std::string outer = "M1 1 H15 V15 H1 Z";
    // The outer square runs clockwise on screen. innerSame runs the same way and innerReversed the
    // other way, and the direction is what the nonzero rule looks at.
    const std::string innerSame = "M5 5 H11 V11 H5 Z", innerReversed = "M5 5 V11 H11 V5 Z";
    for (const char* rule : {"nonzero", "evenodd"}) {
        // With the inner square reversed the winding is 1 - 1 = 0 and the edges crossed are 2, so
        // both rules see a hole.
        const Bitmap b = rasterizeText(
            svgDoc(16, 16, "<path fill-rule='" + std::string(rule) + "' d='" + outer + innerReversed + "'/>"),
            16, 16);
        EXPECT_EQ(b.alpha(3, 3), 255) << rule;
        EXPECT_EQ(b.alpha(8, 8), 0) << rule;
    }
    // With both squares in one direction the winding is 2, so the default nonzero rule fills the
    // middle. The two crossings still make a hole under evenodd.
    const Bitmap same = rasterizeText(svgDoc(16, 16, "<path d='" + outer + innerSame + "'/>"), 16, 16);
    EXPECT_EQ(same.alpha(8, 8), 255);
    const Bitmap odd =
        rasterizeText(svgDoc(16, 16, "<path fill-rule='evenodd' d='" + outer + innerSame + "'/>"), 16, 16);
    EXPECT_EQ(odd.alpha(8, 8), 0);
}

TEST(SvgRaster, GradientTable) {
    // Gradient and stops share one zeroed block, with the stops right behind the struct, so the
    // single free at the end releases both.
    SvgGradient* g =
        static_cast<SvgGradient*>(std::calloc(1, sizeof(SvgGradient) + 2 * sizeof(SvgGradientStop)));
    g->stops = reinterpret_cast<SvgGradientStop*>(g + 1);
    g->nstops = 2;
    // Red sits in the lowest byte of a colour and alpha in the highest, so this ramp goes from
    // opaque red to opaque blue.
    g->stops[0] = {0xFF0000FFu, 0.2f};
    g->stops[1] = {0xFFFF0000u, 0.8f};
    SvgPaint paint{};
    paint.type = kSvgPaintLinear;
    paint.gradient = g;
    uint32_t table[256];
    svg::buildPaintTable(paint, 1, table);
    // The table spreads offsets 0 to 1 over entries 0 to 255. The stop at 0.2 lands on 51 and the
    // one at 0.8 on 204, and outside them the end colours continue.
    for (int i = 0; i <= 50; ++i) ASSERT_EQ(table[i], 0xFF0000FFu) << i;
    for (int i = 204; i < 256; ++i) ASSERT_EQ(table[i], 0xFFFF0000u) << i;
    EXPECT_EQ(table[51], 0xFF0000FFu); // the ramp's first entry is the first colour
    // Along the ramp red may only fall and blue may only rise; a wrapped or overshooting channel
    // would break the order.
    for (int i = 52; i < 204; ++i) {
        ASSERT_LE(table[i] & 0xFF, table[i - 1] & 0xFF) << i;
        ASSERT_GE(table[i] >> 16 & 0xFF, table[i - 1] >> 16 & 0xFF) << i;
    }
    // Entry 127 is (127 - 51) / 153, or about 0.497, of the way, which leaves red near 128 and
    // blue near 127.
    EXPECT_NEAR(table[127] & 0xFF, 128, 2);
    EXPECT_NEAR(table[127] >> 16 & 0xFF, 127, 2);
    EXPECT_GT(table[203] >> 16 & 0xFF, 250u);
    // The opacity goes into the table's alpha: 255 x 0.5 is rounded down to 127.
    svg::buildPaintTable(paint, 0.5f, table);
    EXPECT_EQ(table[0] >> 24, 127u);
    // A gradient without stops has to write transparent entries, not leave those of the previous
    // call in the table.
    g->nstops = 0;
    svg::buildPaintTable(paint, 1, table);
    EXPECT_EQ(table[100], 0u);
    std::free(g);
}

TEST(SvgRaster, LinearAndRadialGradientsSampleAtThePixelCorner) {
    const Bitmap b = rasterizeText(
        svgDoc(
            256, 2,
            "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' x2='255'><stop stop-color='#000'/>"
            "<stop offset='1' stop-color='#fff'/></linearGradient><rect width='256' height='1' "
            "fill='url(#g)'/>"
            "<radialGradient id='r' cx='0' cy='1' r='255' gradientUnits='userSpaceOnUse'>"
            "<stop stop-color='#000'/><stop offset='1' stop-color='#fff'/></radialGradient>"
            "<rect y='1' width='256' height='1' fill='url(#r)'/>"),
        256, 2);
    // The ramp is 255 units long, so a sample at a pixel's left edge gives a grey equal to its
    // column. The radial centre lies at y = 1, the top edge of the second row, which makes the
    // distance there equal to x as well.
    for (int x : {0, 10, 100, 200, 255}) {
        EXPECT_NEAR(b.at(x, 0)[0], x, 1) << x;
        EXPECT_NEAR(b.at(x, 1)[0], x, 1) << x;
    }
}

// A linearGradient that names none of x1, y1, y2 has them at 0 % of the
// box: over a rect at x 50..150 it starts at the rect's left edge, not at
// the document's origin, and runs along x only.
TEST(SvgRaster, ALinearGradientsDefaultsArePercentagesOfTheBox) {
    const Bitmap b = rasterizeText(svgDoc(200, 20,
                                          "<linearGradient id='g' x2='100%'><stop stop-color='#000'/>"
                                          "<stop offset='1' stop-color='#fff'/></linearGradient>"
                                          "<rect x='50' y='10' width='100' height='10' fill='url(#g)'/>"),
                                   200, 20);
    for (int x : {50, 75, 100, 149}) {
        // Column 75 is a quarter of the way into the box and expects 25 x 255 / 100 = 63. A ramp
        // that started at the document's origin would be far off that.
        EXPECT_NEAR(b.at(x, 12)[0], (x - 50) * 255 / 100, 4) << x;
        EXPECT_EQ(b.at(x, 12)[0], b.at(x, 19)[0]) << x << ": no change along y";
    }
}

TEST(SvgRaster, TransparentPixelsTakeTheirNeighboursColour) {
    const Bitmap col = rasterizeText(svgDoc(3, 3, "<rect width='1' height='3' fill='#f00'/>"), 3, 3);
    // The neighbour of a painted column takes its colour and stays transparent, so that filtered
    // sampling at the edge does not blend towards black. The next column, two pixels off, keeps
    // zero.
    EXPECT_EQ(col.at(1, 1)[0], 255);
    EXPECT_EQ(col.at(1, 1)[3], 0);
    EXPECT_EQ(col.at(2, 1)[0], 0);
    // The same fringe downwards, because rows and columns are separate directions to reach a
    // neighbour in.
    const Bitmap row = rasterizeText(svgDoc(3, 3, "<rect width='3' height='1' fill='#0f0'/>"), 3, 3);
    EXPECT_EQ(row.at(1, 1)[1], 255);
    EXPECT_EQ(row.at(1, 1)[3], 0);
    EXPECT_EQ(row.at(1, 2)[1], 0);
}

TEST(SvgRaster, TranslucentColoursComeBackFromEveryAlpha) {
    // One column per opacity, in rows whose widths leave remainders past
    // groups of four; every alpha's colour returns within the rounding of
    // its premultiplied form.
    for (const int width : {37, 40}) {
        std::string body;
        for (int x = 0; x < width; ++x) {
            char rect[160];
            // The opacity rises evenly from 0.01 in the first column to 0.99 in the last, so faint
            // and nearly solid pixels both occur in one row.
            std::snprintf(rect, sizeof rect,
                          "<rect x='%d' y='1' width='1' height='2' fill='#c87d1e' fill-opacity='%.4f'/>", x,
                          0.01 + 0.98 * x / (width - 1));
            body += rect;
        }
        const Bitmap b = rasterizeText(svgDoc(width, 4, body), width, 4);
        const int want[3] = {0xc8, 0x7d, 0x1e};
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = b.at(x, 2);
            ASSERT_GT(px[3], 0) << x;
            // Both the premultiplied channel and its return are rounded down.
            const double slack = 255.0 / px[3] + 1;
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(int(px[c]) - want[c]), slack)
                    << width << " column " << x << " alpha " << int(px[3]);
        }
        // The transparent rows above and below take the colour; their alpha stays 0.
        EXPECT_EQ(b.alpha(width / 2, 0), 0);
        // The last column is nearly opaque, so its colour came back with little loss and the
        // fringe can be held to 2.
        EXPECT_NEAR(b.at(width - 1, 0)[0], 0xc8, 2);
        EXPECT_NEAR(b.at(width - 1, 3)[1], 0x7d, 2);
    }
    // A span in the middle of a row: its fringe reaches one pixel around it.
    const Bitmap mid =
        rasterizeText(svgDoc(24, 6, "<rect x='10' y='2' width='3' height='2' fill='#08f'/>"), 24, 6);
    EXPECT_EQ(mid.at(9, 2)[2], 255) << "left of the span";
    EXPECT_EQ(mid.at(13, 3)[1], 136) << "right of the span";
    EXPECT_EQ(mid.at(11, 4)[2], 255) << "below the span";
    EXPECT_EQ(mid.at(11, 1)[1], 136) << "above the span";
    EXPECT_EQ(mid.at(8, 2)[2], 0) << "two pixels off";
    EXPECT_EQ(mid.at(11, 5)[2], 0);
}

TEST(SvgRaster, OffsetScaleAndStride) {
    SvgRasterizer* r = createSvgRasterizer();
    qv::test::SvgPtr img = qv::test::parseSvgText(svgDoc(4, 4, "<rect width='2' height='2' fill='#00f'/>"));
    // Each row has 40 bytes of pixels and 16 of padding. The filler value makes both visible: the
    // canvas has to be cleared and the padding must not be touched.
    std::vector<uint8_t> px(12 * (10 * 4 + 16), 0x5A);
    // Offset (3, 2) and scale 2 turn the 2 x 2 rect into columns 3 to 6 and rows 2 to 5. Pixel (7,
    // 5) is the first one past its right edge and must read 0, not the filler.
    rasterizeSvg(r, img.get(), 3, 2, 2, px.data(), 10, 12, 10 * 4 + 16);
    auto alpha = [&](int x, int y) { return px[size_t(y * (10 * 4 + 16) + x * 4 + 3)]; };
    EXPECT_EQ(alpha(3, 2), 255);
    EXPECT_EQ(alpha(6, 5), 255);
    EXPECT_EQ(alpha(7, 5), 0);
    EXPECT_EQ(alpha(2, 2), 0);
    EXPECT_EQ(px[10 * 4], 0x5A) << "the padding past each row stays";
    deleteSvgRasterizer(r);
}

// Columns with alpha above half along one row.
std::string coveredColumns(const Bitmap& b, int y) {
    std::string s;
    // The test is strictly above 127, so a pixel covered by exactly half counts as empty.
    for (int x = 0; x < b.width; ++x) s += b.alpha(x, y) > 127 ? '#' : '.';
    return s;
}

TEST(SvgStroke, Caps) {
    auto line = [](const char* cap) {
        return rasterizeText(svgDoc(24, 8,
                                    std::string("<path d='M4 4 H20' stroke='#000' stroke-width='4'"
                                                " stroke-linecap='") +
                                        cap + "' fill='none'/>"),
                             24, 8);
    };
    EXPECT_EQ(coveredColumns(line("butt"), 3), "....################....");
    // A square cap adds half the stroke width at each end: the line from 4 to 20 grows by 2 to
    // cover 2 to 22.
    EXPECT_EQ(coveredColumns(line("square"), 3), "..####################..");
    EXPECT_EQ(line("butt").alpha(4, 1), 0);
    EXPECT_EQ(line("butt").alpha(4, 2), 255);
    const Bitmap round = line("round");
    // Half discs of ncap points over the half turn: 4 for w = 2 at the
    // flattening tolerance of 0.25.
    const double tol = SvgRasterizer{}.tessTol;
    ASSERT_FLOAT_EQ(tol, 0.25);
    // acos(2 / 2.25) is about 0.476, and pi / 0.952 is about 3.3, which rounds up to 4 points.
    const int ncap = int(std::ceil(M_PI / (2 * std::acos(2.0 / (2.0 + tol)))));
    ASSERT_EQ(ncap, 4);
    // Four points over the half turn make three triangles with two sides of 2 and an angle of 60
    // degrees. Their area is about 5.20, where a true half disc would have 6.28.
    const double capArea = (ncap - 1) * 0.5 * 4 * std::sin(M_PI / (ncap - 1));
    // The line's body covers columns 4 to 19, so the four columns on each side hold nothing but
    // the caps, and their summed coverage is the cap's area.
    double left = 0, right = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            left += round.alpha(x, y) / 255.0, right += round.alpha(20 + x, y) / 255.0;
    EXPECT_NEAR(left, capArea, 0.05);
    EXPECT_NEAR(right, capArea, 0.05);
    EXPECT_EQ(round.alpha(3, 3), 255);
    EXPECT_GT(round.alpha(2, 3), 100);
    EXPECT_EQ(round.alpha(2, 1), 0);
}

TEST(SvgStroke, ZeroLengthPathsDrawNothing) {
    const Bitmap b = rasterizeText(svgDoc(8, 8,
                                          "<path d='M4 4 L4 4' stroke='#000' stroke-width='3'"
                                          " stroke-linecap='round'/><line x1='2' y1='2' x2='2' y2='2'"
                                          " stroke='#000' stroke-linecap='square'/>"),
                                   8, 8);
    // Alpha alone is checked, at every fourth byte. Round and square caps are the ones that could
    // have left a dot at such a point.
    for (size_t i = 3; i < b.rgba.size(); i += 4) ASSERT_EQ(b.rgba[i], 0);
}

TEST(SvgStroke, Joins) {
    auto corner = [](const char* join, const char* d = "M4 20 H20 V4", const char* limit = "4",
                     const char* width = "4") {
        // The defaults draw a right angle, 4 wide, whose corner is at (20, 20); the optional
        // arguments change one thing at a time.
        return rasterizeText(svgDoc(32, 32,
                                    std::string("<path d='") + d +
                                        "' fill='none' stroke='#000'"
                                        " stroke-width='" +
                                        width + "' stroke-miterlimit='" + limit + "' stroke-linejoin='" +
                                        join + "'/>"),
                             32, 32);
    };
    // The outer corner of the right angle at (20, 20) spans 20..22.
    EXPECT_EQ(corner("miter").alpha(21, 21), 255);
    // The bevel runs from (22, 20) to (20, 22).
    EXPECT_EQ(corner("bevel").alpha(21, 21), 0);
    // The bevel's edge passes through (22, 20) and (21, 21), which cuts this pixel along its
    // diagonal.
    EXPECT_NEAR(corner("bevel").alpha(21, 20), 127, 3);
    EXPECT_EQ(corner("bevel").alpha(20, 20), 255);
    // A round join fills more of the corner pixel than a bevel and less than a miter.
    const uint8_t round = corner("round").alpha(21, 21);
    EXPECT_GT(round, corner("bevel").alpha(21, 21));
    EXPECT_LT(round, 255);
    // A round join takes ceil(|da| / pi x ncap) points: the right angle at
    // w = 8 (ncap 7) a fan of 4 over the quarter turn, alone in the
    // quadrant right of and below the corner.
    const Bitmap wide = corner("round", "M4 20 H20 V4", "4", "16");
    double fan = 0;
    for (int y = 20; y < 32; ++y)
        for (int x = 20; x < 32; ++x) fan += wide.alpha(x, y) / 255.0;
    // Three triangles of radius 8 and 30 degrees give 3 x 16 = 48; a true quarter disc would have
    // about 50.3.
    EXPECT_NEAR(fan, 3 * 0.5 * 64 * std::sin(M_PI / 6), 0.1);
    // Under a limit of 1 the right angle is bevelled too.
    EXPECT_EQ(corner("miter", "M4 20 H20 V4", "1").alpha(21, 21), corner("bevel").alpha(21, 21));
    // A very sharp corner (|dm|^2 x 16 < 1) is bevelled: nothing past its tip.
    const Bitmap sharp = corner("miter", "M2 14 L28 16 L2 18");
    // The tip is at (28, 16). The stroke is solid shortly before it, and a full miter would have
    // run on to the right over column 31.
    EXPECT_GT(sharp.alpha(26, 16), 200);
    EXPECT_EQ(sharp.alpha(31, 16), 0);
}

TEST(SvgStroke, Dashes) {
    auto dashed = [](const char* pattern, const char* offset) {
        return coveredColumns(
            rasterizeText(svgDoc(24, 4,
                                 std::string("<path d='M0 2 H20' stroke='#000' stroke-width='2'"
                                             " stroke-dasharray='") +
                                     pattern + "' stroke-dashoffset='" + offset + "'/>"),
                          24, 4),
            1);
    };
    // A list with an odd count is used twice over, so 5 means 5 on and 5 off. The path ends at 20,
    // and the last four columns stay empty.
    EXPECT_EQ(dashed("5", "0"), "#####.....#####.........");
    // The offset eats 2 from the first dash and leaves 3. A negative offset wraps around the
    // period of 10, so -8 gives the same picture below.
    EXPECT_EQ(dashed("5, 5", "2"), "###.....#####.....##....");
    EXPECT_EQ(dashed("5 5", "-8"), "###.....#####.....##....");
    // An offset that ends in a gap starts with that gap.
    EXPECT_EQ(dashed("5 5", "7"), "...#####.....#####......");
    // 4 2 2 doubles to 4 2 2 4 2 2 with a period of 16. Offset 11 falls one unit before the end of
    // the second gap of the round, so the line starts with a gap of 1 and then a dash of 2, a gap
    // of 2 and a dash of 4.
    EXPECT_EQ(dashed("4 2 2", "11"), ".##..####..##....##.....");
}

TEST(SvgStroke, DashedClosedSquareHasNoJoinAtItsStart) {
    const std::string square = "<rect x='10' y='10' width='20' height='20' fill='none' stroke='#000'"
                               " stroke-width='4'";
    const Bitmap solid = rasterizeText(svgDoc(40, 40, square + "/>"), 40, 40);
    EXPECT_EQ(solid.alpha(8, 8), 255);
    // The outline is 80 long, so 30 and 10 repeat exactly twice. The first dash takes the top side
    // and 10 of the right one, and the last gap covers the 10 before the start, so nothing meets
    // the first dash at (10, 10).
    const Bitmap dashed = rasterizeText(svgDoc(40, 40, square + " stroke-dasharray='30 10'/>"), 40, 40);
    EXPECT_EQ(dashed.alpha(8, 8), 0) << "no join where the path starts";
    EXPECT_EQ(dashed.alpha(9, 11), 0) << "the gap before the start";
    EXPECT_EQ(dashed.alpha(31, 9), 255) << "the join inside the first dash";
    EXPECT_EQ(dashed.alpha(31, 21), 0) << "the first dash ends with a butt cap at y = 20";
    const Bitmap capped =
        rasterizeText(svgDoc(40, 40, square + " stroke-dasharray='30 10' stroke-linecap='square'/>"), 40, 40);
    // The cap carries the dash from y = 20 to 22, half the width further, and so covers row 21.
    EXPECT_EQ(capped.alpha(31, 21), 255) << "square caps at the dash ends";
}

TEST(SvgRaster, FarOffEdgesGiveTheClippedShapesPixels) {
    // The edges from x = -1e7 cross x = -1000 at these heights.
    const double rise = 8.0 * (1e7 - 1000) / (1e7 + 60), ya = 8 - rise, yb = 8 + rise;
    char clipped[200];
    // The second path is the same shape with its far tip cut off at x = -1000, where the edges are
    // at about 0.0009 and 15.9991. Nine decimals keep the cut on the original edges.
    std::snprintf(clipped, sizeof clipped, "M-1000 %.9f L60 0 L60 16 L-1000 %.9f Z", ya, yb);
    const Bitmap far = rasterizeText(svgDoc(64, 16, "<path d='M-1e7 8 L60 0 L60 16 Z'/>"), 64, 16);
    const Bitmap near = rasterizeText(svgDoc(64, 16, std::string("<path d='") + clipped + "'/>"), 64, 16);
    // Whole bitmaps are compared, so an edge that starts ten million units away must not lose even
    // one level of coverage on the canvas.
    EXPECT_EQ(far.rgba, near.rgba);
    EXPECT_EQ(far.alpha(10, 8), 255);
    // 3e9 does not fit a signed 32-bit integer, and 1e30 is far past a 64-bit one, so edges must
    // be cut down before they become whole-number coordinates.
    const Bitmap huge = rasterizeText(svgDoc(16, 16,
                                             "<path d='M-3e9 -3e9 L3e9 8 L-3e9 3e9 Z'/>"
                                             "<path d='M0 4 L1e30 4.000001 L0 5 Z' fill='#f00'/>"),
                                      16, 16);
    EXPECT_EQ(huge.alpha(8, 8), 255);
}

TEST(SvgRaster, UnboundedWorkStopsAtItsBounds) {
    // A billion dash pieces, a stroke wider than any bitmap, and curves
    // far beyond the canvas each end at the shape's bounds.
    const Bitmap dash = rasterizeText(svgDoc(64, 8,
                                             "<path d='M0 4 H10000' stroke='#000' stroke-dasharray='1e-5'/>"
                                             "<path d='M0 6 H10000' stroke='#000' stroke-dasharray='0 1e-5'"
                                             " stroke-linecap='round'/><rect width='2' height='2'/>"),
                                      64, 8);
    // Giving up on a shape must end that shape alone; the rect after the two dashed paths still
    // appears.
    EXPECT_EQ(dash.alpha(0, 0), 255) << "later shapes still draw";
    const Bitmap wide = rasterizeText(svgDoc(16, 16,
                                             "<path d='M2 2 L10 10 L2 14' stroke='#000' stroke-width='1e30'"
                                             " stroke-linecap='round' stroke-linejoin='round'/>"),
                                      16, 16);
    // Half the width reaches past every edge of the bitmap, so the middle is solid whatever the
    // caps and joins do.
    EXPECT_EQ(wide.alpha(8, 8), 255);
    // Tiny dashes of a huge width: each a band over the whole bitmap.
    const Bitmap bands =
        rasterizeText(svgDoc(256, 171,
                             "<line x2='1e4' stroke='#000' stroke-dasharray='1e-2'"
                             " stroke-width='1e30'/><rect width='2' height='2' fill='#f00'/>"),
                      256, 171);
    // The rect is red because the bands are black: the red channel tells that the later shape was
    // drawn over them.
    EXPECT_EQ(bands.at(0, 0)[0], 255) << "later shapes still draw";
    // No pixel is expected here. What counts is that flattening curves with control points a
    // billion units away comes to an end.
    const Bitmap curves =
        rasterizeText(svgDoc(16, 16, "<path d='M0 0 C 1e9 1e9 -1e9 1e9 16 16' stroke='#000'/>"), 16, 16);
    (void)curves;
}

TEST(SvgRaster, ThreadsKeepNoSharedState) {
    std::string body;
    // The circles are 3 apart with a radius of 10, so many overlap, and every thread works through
    // the same long list of edges.
    for (int i = 0; i < 40; ++i)
        body += "<circle cx='" + std::to_string(i * 3) + "' cy='32' r='10' fill='#4080c0' stroke='#000'/>";
    const std::string doc = svgDoc(128, 64, body);
    const Bitmap one = rasterizeText(doc, 128, 64);
    // The vector has its full size before any thread starts, so each one writes its own element
    // and nothing is moved under it.
    std::vector<Bitmap> results(4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run; the document and
    // the results are shared by reference until the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[size_t(t)] = rasterizeText(doc, 128, 64); });
    for (auto& t : threads) t.join();
    for (const Bitmap& b : results) EXPECT_EQ(b.rgba, one.rgba);
}

TEST(SvgLoader, SvgFilesThroughTheImageLoader) {
    qv::test::MountedFiles files;
    files.add("/icon.svg", std::vector<uint8_t>(kIcon24.begin(), kIcon24.end()));
    // An opening tag alone is no complete document, and the loader must report it as undecodable.
    files.add("/broken.svg", std::vector<uint8_t>{'<', 's', 'v', 'g', '>'});
    ImageBuffer image;
    ASSERT_EQ(decodeImageFile("/icon.svg", 96, image, 0, false), kImageDecoded);
    EXPECT_EQ(image.width(), 24);
    EXPECT_EQ(image.format(), ImageBuffer::kFormatRGBA8);
    // Alpha of pixel (10, 10): 10 rows of 24 and 10 more make 250 pixels, times 4 bytes, plus 3.
    // That pixel lies inside the icon's square.
    EXPECT_EQ(static_cast<const uint8_t*>(image.pixels())[(10 * 24 + 10) * 4 + 3], 255);
    ASSERT_EQ(decodeImageFile("/icon.svg", 192, image, 0, true), kImageDecoded);
    EXPECT_EQ(image.width(), 48);
    EXPECT_EQ(image.height(), 48);
    // The box has priority over the 24 x 24 that 96 dpi would give, just as in a direct call of
    // the rasteriser.
    ASSERT_EQ(decodeImageFile("/icon.svg", 96, image, ImageBuffer::packSize(16, 16), false), kImageDecoded);
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 16);
    EXPECT_EQ(decodeImageFile("/broken.svg", 96, image, 0, false), kImageUndecodable);
}

TEST(SvgLoader, ImageTableMakesTexturesPerScale) {
    // Declared first, so it is destroyed last and is still there when the table and the image
    // references go.
    kmo_test::RecordingDrawingEnv env;
    qv::test::MountedFiles files;
    installImageLibrary();
    files.add("/icons/icon.svg", std::vector<uint8_t>(kIcon24.begin(), kIcon24.end()));
    ImageRepTable table;
    // One path is asked for at two resolutions. Each gets its own raster and texture, which the
    // count of two texture calls confirms, and the larger one is not made by stretching the
    // smaller.
    ImageRepPtr one = table.getOrLoad(jx::ImmutableString("/icons/icon.svg"), 96);
    ImageRepPtr two = table.getOrLoad(jx::ImmutableString("/icons/icon.svg"), 192);
    ASSERT_NE(one.texture(), kInvalidTexture);
    ASSERT_NE(two.texture(), kInvalidTexture);
    EXPECT_EQ(one.size().width, 24);
    EXPECT_EQ(one.size().height, 24);
    EXPECT_EQ(two.size().width, 48);
    EXPECT_EQ(two.size().height, 48);
    EXPECT_EQ(env.layer.textureCalls, 2);
}

TEST(SvgRaster, SpreadAndFocusAreNotUsed) {
    // Reflect and repeat continue the end colours like pad, and the focal
    // point leaves the radial ramp centred.
    auto doc = [](const std::string& extra, const std::string& focus = "") {
        // The linear ramp fills only x 16 to 32 and the radial one a radius of 8, so most of the
        // bitmap lies outside both, where the spread method would show.
        return svgDoc(64, 8,
                      "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='16' x2='32' " + extra +
                          "><stop stop-color='#f00'/><stop offset='1' stop-color='#00f'/></linearGradient>"
                          "<radialGradient id='r' gradientUnits='userSpaceOnUse' cx='32' cy='6' r='8' " +
                          extra + focus +
                          "><stop stop-color='#f00'/><stop offset='1' stop-color='#00f'/></radialGradient>"
                          "<rect width='64' height='4' fill='url(#g)'/><rect y='4' width='64' height='4'"
                          " fill='url(#r)'/>");
    };
    const Bitmap pad = rasterizeText(doc(""), 64, 8);
    // At x = 2 the ramp's position is -0.875. Repeating would give 0.125 and reflecting 0.875,
    // nearly blue, while continuing the end colour gives plain red.
    EXPECT_EQ(rasterizeText(doc("spreadMethod='reflect'"), 64, 8).rgba, pad.rgba);
    EXPECT_EQ(rasterizeText(doc("spreadMethod='repeat'", " fx='30' fy='5'"), 64, 8).rgba, pad.rgba);
    EXPECT_EQ(pad.at(60, 1)[2], 255);
    EXPECT_EQ(pad.at(2, 1)[0], 255);
}

TEST(SvgRaster, WhatIsLeftOutStaysOut) {
    // KMO_SVG_FIXTURES has to be a string macro naming the fixture folder. A file that cannot be
    // opened reads as empty text, which the assertion below catches before any pixel is compared.
    std::ifstream in(std::string(KMO_SVG_FIXTURES) + "/own_left_out.svg", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const Bitmap b = rasterizeText(text, 64, 32);
    EXPECT_EQ(b.at(3, 3)[0], 255) << "the symbol's rect, red, where it stands";
    EXPECT_EQ(b.alpha(24, 24), 0) << "use draws nothing";
    EXPECT_EQ(b.alpha(12, 29), 0) << "text draws nothing";
    EXPECT_EQ(b.at(60, 2)[2], 255) << "reflect continues the last colour";
    EXPECT_EQ(b.at(20, 2)[1], 0) << "selectors other than classes do nothing";
    EXPECT_EQ(b.at(34, 17)[2], 255) << "repeat continues the last colour";
    // Both pixels lie on one row on either side of the centre; a ramp that followed the focal
    // point would give them different reds.
    EXPECT_NEAR(b.at(52, 24)[0], b.at(44, 24)[0], 3) << "the focus leaves the ramp centred";
}

} // namespace
