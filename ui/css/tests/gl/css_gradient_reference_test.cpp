// CSS gradients painted by the box painter and the GL renderer, compared
// with cairo's image-surface rendering of the same geometry and stops
// (cairo is a reference of the tests only).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <vector>

#include "render/gl/tests/gl_fixture.h"
#include "ui/css/css_box_paint.h"

namespace qv::css {
namespace {

using test::GLTest;
using test::Rgba;

constexpr int kW = 96, kH = 64;

// Positions are percentages, as in GradientStop; cairo wants fractions, hence the division by 100
// below.
struct Stop {
    float position; // percent
    uint8_t r, g, b;
};

// Red goes into the lowest byte: the stop 255, 200, 0 becomes 0xFF00C8FF.
uint32_t packed(const Stop& s) {
    return 0xFF000000u | uint32_t(s.b) << 16 | uint32_t(s.g) << 8 | s.r;
}

// The reference: cairo's rendering of a pattern over the whole surface.
struct CairoFrame {
    // The renderer evaluates paints at the pixel's lower-right corner, so
    // the reference samples there too (half a pixel on from its centres).
    explicit CairoFrame(cairo_pattern_t* pattern, const std::vector<Stop>& stops) {
        // The pattern may already carry a matrix, as the ellipse's does, so the shift is added to
        // it instead of replacing it. Cairo applies the new shift first: the centre of pixel (0,
        // 0), at 0.5, 0.5, is looked up at 1, 1.
        cairo_matrix_t m;
        cairo_pattern_get_matrix(pattern, &m);
        cairo_matrix_translate(&m, 0.5, 0.5);
        cairo_pattern_set_matrix(pattern, &m);
        for (const Stop& s : stops)
            cairo_pattern_add_color_stop_rgb(pattern, s.position / 100.0, s.r / 255.0, s.g / 255.0,
                                             s.b / 255.0);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Cairo may hold back drawing, so the surface is flushed before its bytes are read
        // directly.
        cairo_surface_flush(surface);
        // The constructor takes over the caller's reference, which is why the tests never destroy
        // their patterns.
        cairo_pattern_destroy(pattern);
    }
    ~CairoFrame() { cairo_surface_destroy(surface); }
    Rgba at(int x, int y) const {
        // Rows are stride bytes apart, which can be more than 4 * kW.
        const uint8_t* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        uint32_t p;
        // Cairo stores a pixel as a native 32-bit word with alpha on top, so shifting the whole
        // word works in either byte order. The stops are opaque, so premultiplied colours equal
        // the plain ones.
        std::memcpy(&p, row + 4 * x, 4);
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), 255};
    }
    cairo_surface_t* surface = nullptr;
};

class GradientReference : public GLTest {
protected:
    // Paints the style's gradient over the whole viewport and compares it
    // with the reference pixel by pixel, away from the stops' bands edges
    // (`edge` tells whether a pixel centre lies within 1.5 px of one).
    template <class EdgeTest> void compare(const ComputedStyle& s, const CairoFrame& ref, EdgeTest edge) {
        setSize(kW, kH);
        viewport.clearColor = 0xFF000000u;
        paintStyledBox(list(), {0, 0, kW, kH}, &s, 1);
        ASSERT_TRUE(capture());
        int compared = 0, worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Pixel x, y is sampled at its lower-right corner, so the distance to a stop is
                // measured from there.
                if (edge(x + 1.0f, y + 1.0f)) continue;
                const Rgba a = at(x, y), b = ref.at(x, y);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                worst = std::max(worst, d);
                ++compared;
                if (d > 3) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": (" << a.r << ", " << a.g << ", " << a.b
                                  << ") against cairo's (" << b.r << ", " << b.g << ", " << b.b << ")";
                    // One differing pixel is enough; going on could report thousands more.
                    return;
                }
            }
        // An edge test that skips too much would let anything pass, so over 3072 of the 6144
        // pixels must have been compared.
        EXPECT_GT(compared, kW * kH / 2);
        EXPECT_LE(worst, 3);
    }
};

const std::vector<Stop> kSixStops = {{0, 255, 0, 0},   {20, 255, 200, 0}, {40, 0, 160, 60},
                                     {60, 0, 80, 255}, {80, 140, 0, 200}, {100, 30, 30, 30}};

// The style only points at the stops, so the caller owns the vector and must keep it alive and
// unchanged until the box is painted.
ComputedStyle gradientStyle(std::vector<GradientStop>& stops, const std::vector<Stop>& from, uint8_t kind) {
    stops.clear();
    for (const Stop& s : from) stops.push_back({packed(s), s.position});
    ComputedStyle s;
    // With clip and origin both at the border box, the gradient is laid out over and fills the
    // whole painted box.
    s.backgroundClip = kKwBorderBox;
    s.backgroundOrigin = kKwBorderBox;
    s.hasGradient = 1, s.gradientKind = kind;
    s.gradientStops = stops.data(), s.gradientStopCount = uint8_t(stops.size());
    return s;
}

TEST_F(GradientReference, LinearAtThreeAngles) {
    for (const float angle : {0.0f, 45.0f, 90.0f}) {
        SCOPED_TRACE(angle);
        std::vector<GradientStop> stops;
        ComputedStyle s = gradientStyle(stops, kSixStops, kGradientLinear);
        s.gradientAngle = angle;
        const float a = angle * 3.14159265f / 180, sn = std::sin(a), cs = std::cos(a);
        // L is the length of the CSS gradient line, which makes the end colours meet the corners:
        // 64 at 0 degrees, about 113.1 at 45 and 96 at 90. Angle 0 points up, so y0 is 64 and y1
        // is 0.
        const float L = kW * std::fabs(sn) + kH * std::fabs(cs), cx = kW / 2.0f, cy = kH / 2.0f;
        const float x0 = cx - sn * L / 2, y0 = cy + cs * L / 2, x1 = cx + sn * L / 2, y1 = cy - cs * L / 2;
        const CairoFrame ref(cairo_pattern_create_linear(x0, y0, x1, y1), kSixStops);
        compare(s, ref, [&](float x, float y) {
            // Projects the point onto the gradient line, in percent of its length. Multiplying a
            // difference by L / 100 turns it back into pixels for the 1.5 px limit.
            const float t = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (L * L) * 100;
            for (const Stop& st : kSixStops)
                if (std::fabs(t - st.position) * L / 100 < 1.5f) return true;
            return false;
        });
        // Empties the list so that the next angle is not painted on top of this one.
        list().clear();
    }
}

const std::vector<Stop> kThreeStops = {{0, 250, 250, 40}, {50, 40, 120, 220}, {100, 90, 20, 60}};

TEST_F(GradientReference, RadialCircleAndEllipse) {
    const float cx = kW / 2.0f, cy = kH / 2.0f;
    {
        SCOPED_TRACE("circle");
        std::vector<GradientStop> stops;
        ComputedStyle s = gradientStyle(stops, kThreeStops, kGradientRadial);
        s.gradientEllipse = 0;
        // The radius reaches the farthest corner: half the diagonal of 96 by 64, about 57.7.
        const float e = std::sqrt((kW * kW + kH * kH) * 0.25f);
        const CairoFrame ref(cairo_pattern_create_radial(cx, cy, 0, cx, cy, e), kThreeStops);
        compare(s, ref, [&](float x, float y) {
            const float d = std::hypot(x - cx, y - cy);
            for (const Stop& st : kThreeStops)
                if (std::fabs(d - st.position / 100 * e) < 1.5f) return true;
            return false;
        });
        list().clear();
    }
    {
        SCOPED_TRACE("ellipse");
        std::vector<GradientStop> stops;
        ComputedStyle s = gradientStyle(stops, kThreeStops, kGradientRadial);
        s.gradientEllipse = 1;
        // An ellipse with the box's proportions passes through the corners when each radius is the
        // half side times the square root of 2: about 67.9 and 45.3.
        const float rx = kW * 0.70710678f, ry = kH * 0.70710678f, e = std::max(rx, ry);
        cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, e);
        cairo_matrix_t m;
        // The matrix leads from the surface to the pattern, and cairo applies the last step added
        // first: move the centre to the origin, scale, move back. Here y is stretched by 1.5, so a
        // point 45.3 below the centre lands on the circle's radius of 67.9.
        cairo_matrix_init_translate(&m, cx, cy);
        cairo_matrix_scale(&m, e / rx, e / ry);
        cairo_matrix_translate(&m, -cx, -cy);
        cairo_pattern_set_matrix(p, &m);
        const CairoFrame ref(p, kThreeStops);
        compare(s, ref, [&](float x, float y) {
            const float d = std::hypot((x - cx) * e / rx, (y - cy) * e / ry);
            // Distances are measured in the stretched space, where a vertical pixel counts 1.5, so
            // the band grows by the same factor to cover at least 1.5 px on screen in every
            // direction.
            for (const Stop& st : kThreeStops)
                if (std::fabs(d - st.position / 100 * e) < 1.5f * e / std::min(rx, ry)) return true;
            return false;
        });
    }
}

} // namespace
} // namespace qv::css
