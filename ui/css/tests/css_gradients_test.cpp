#include "ui/css/css_gradients.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "ui/css/css_blend.h"
#include "ui/css/css_box_paint.h"

namespace qv::css {
namespace {

struct GradientFixture : test::ContextFixture {
    GradientFixture() { list.listHandle = context->allocateList(0); }
    std::vector<std::pair<uint32_t, const uint8_t*>> only(uint32_t opcode) {
        std::vector<std::pair<uint32_t, const uint8_t*>> out;
        CommandReader reader(*context->listRecord(list.listHandle));
        uint32_t op = 0, size = 0;
        const uint8_t* p = nullptr;
        while (reader.next(op, p, size))
            if (op == opcode) out.push_back({size, p});
        return out;
    }
    static float f(const uint8_t* p, uint32_t i) { return readField<float>(p, 4 * i); }
    static uint32_t u(const uint8_t* p, uint32_t i) { return readField<uint32_t>(p, 4 * i); }
    DrawList list;
};

ComputedStyle gradientStyle(uint8_t kind, const std::vector<GradientStop>& stops) {
    ComputedStyle s;
    s.hasGradient = 1, s.gradientKind = kind;
    s.gradientStops = stops.data(), s.gradientStopCount = uint8_t(stops.size());
    return s;
}

TEST(GradientStops, ExpandTransparent) {
    const GradientStop in[3] = {{0xFF0000FFu, 0}, {0x00000000u, 50}, {0xFFFF0000u, 100}};
    GradientStop out[kMaxExpandedStops];
    uint32_t n = 0;
    ASSERT_TRUE(expandTransparentStops(in, 3, out, n));
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(out[0].color, 0xFF0000FFu);
    EXPECT_EQ(out[1].color, 0x000000FFu);
    EXPECT_EQ(out[2].color, 0x00FF0000u);
    EXPECT_EQ(out[1].position, 50);
    EXPECT_EQ(out[2].position, 50);
    EXPECT_EQ(out[3].color, 0xFFFF0000u);

    const GradientStop fade[3] = {{0xFF00FF00u, 0}, {0, 40}, {0, 100}};
    ASSERT_TRUE(expandTransparentStops(fade, 3, out, n));
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(out[1].color, 0x0000FF00u);
    EXPECT_EQ(out[2].color, 0x0000FF00u);

    const GradientStop opaque[2] = {{0xFF000000u, 0}, {0xFFFFFFFFu, 100}};
    EXPECT_FALSE(expandTransparentStops(opaque, 2, out, n));
    const GradientStop clear[2] = {{0, 0}, {0, 100}};
    EXPECT_FALSE(expandTransparentStops(clear, 2, out, n));

    std::vector<GradientStop> many;
    for (int i = 0; i < 200; ++i) many.push_back({i % 2 ? 0u : 0xFF000000u + uint32_t(i), float(i) / 2});
    EXPECT_FALSE(expandTransparentStops(many.data(), 200, out, n)) << "more than 255 stops";
}

TEST(GradientStops, ColorAt) {
    const GradientStop st[3] = {{0xFF000000u, 10}, {0xFF0000FFu, 50}, {0xFF00FF00u, 50}};
    uint32_t hint = 0;
    EXPECT_EQ(gradientColorAt(st, 3, 0, hint), 0xFF000000u);
    EXPECT_EQ(gradientColorAt(st, 3, 30, hint), 0xFF000080u) << "half of 255 rounds away from zero";
    EXPECT_EQ(gradientColorAt(st, 3, 90, hint), 0xFF00FF00u);
    hint = 7;
    EXPECT_EQ(gradientColorAt(st, 3, 30, hint), 0xFF000080u) << "a stale hint is ignored";
    EXPECT_EQ(gradientColorAt(nullptr, 0, 5, hint), 0u);
}

TEST(LinearGradient, DirectionsAndSampling) {
    struct Case {
        float angle;
        float sx, sy, ex, ey;
    };
    const Case cases[] = {{90, 0, 25, 100, 25}, {0, 50, 50, 50, 0}, {180, 50, 0, 50, 50}};
    const std::vector<GradientStop> stops = {{0xFF0000FFu, 0}, {0xFFFF0000u, 100}};
    for (const Case& c : cases) {
        GradientFixture f;
        ComputedStyle s = gradientStyle(kGradientLinear, stops);
        s.gradientAngle = c.angle;
        s.backgroundOrigin = kKwBorderBox;
        paintStyledBox(f.list, {0, 0, 100, 50}, &s, 1);
        auto paints = f.only(kOpLinearGradientStops);
        ASSERT_EQ(paints.size(), 1u);
        const uint8_t* p = paints[0].second;
        EXPECT_NEAR(f.f(p, 0), c.sx, 1e-3) << c.angle;
        EXPECT_NEAR(f.f(p, 1), c.sy, 1e-3) << c.angle;
        EXPECT_NEAR(f.f(p, 2), c.ex, 1e-3) << c.angle;
        EXPECT_NEAR(f.f(p, 3), c.ey, 1e-3) << c.angle;
        EXPECT_EQ(f.only(kOpFillPaint).size(), 1u);
    }
    std::vector<GradientStop> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({0xFF000000u | uint32_t(i * 20), float(i) * 100 / 11});
    GradientFixture f;
    ComputedStyle s = gradientStyle(kGradientLinear, twelve);
    paintStyledBox(f.list, {0, 0, 100, 50}, &s, 1);
    auto paints = f.only(kOpLinearGradientStops);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(f.u(paints[0].second, 4), 8u) << "sampled down to 8";
    EXPECT_EQ(f.u(paints[0].second, 6 + 2 * 7), 0xFF0000DCu) << "the last sample is the last stop";
    EXPECT_NEAR(f.f(paints[0].second, 7 + 2 * 1), 1.0f / 7, 1e-5);
}

TEST(RadialGradient, BandsHolesAndPeriods) {
    GradientFixture f;
    const std::vector<GradientStop> stops = {{0xFF0000FFu, 20}, {0xFFFF0000u, 100}};
    ComputedStyle s = gradientStyle(kGradientRadial, stops);
    s.gradientEllipse = 0;
    s.backgroundOrigin = kKwBorderBox;
    paintStyledBox(f.list, {0, 0, 100, 100}, &s, 1);
    auto fills = f.only(kOpFillPaint);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(f.u(fills[0].second, 0), 21u) << "the disk within 20% is a hole";
    auto ellipses = f.only(kOpEllipse);
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_NEAR(f.f(ellipses[0].second, 2), 0.2f * 70.710678f, 1e-3);

    GradientFixture g;
    const std::vector<GradientStop> fine = {{0xFF0000FFu, 0}, {0xFFFF0000u, 1}};
    ComputedStyle r = gradientStyle(kGradientRadial, fine);
    r.gradientRepeating = 1;
    r.gradientSizeX = r.gradientSizeY = 1;
    r.backgroundOrigin = kKwBorderBox;
    paintStyledBox(g.list, {0, 0, 4000, 4000}, &r, 1);
    fills = g.only(kOpFillPaint);
    EXPECT_EQ(fills.size(), 256u) << "at most 256 periods";
    auto radial = g.only(kOpRadialGradient);
    ASSERT_GE(radial.size(), 2u);
    const float e = 4000 * 0.0070710676f;
    EXPECT_NEAR(f.f(radial[1].second, 2) - f.f(radial[0].second, 2), 0.02f * e, 1e-2) << "period 2%";
    EXPECT_EQ(g.only(kOpPushClipRoundedRect).size(), 1u);
}

TEST(GradientStops, BlendedWithTheBackground) {
    const std::vector<GradientStop> stops = {{0xFF0000FFu, 0}, {0xFFFF0000u, 100}};
    ComputedStyle s = gradientStyle(kGradientLinear, stops);
    s.backgroundColor = 0xFFFFFFFFu;
    uint32_t n = 0;
    EXPECT_EQ(blendGradientStops(s, n), nullptr) << "no blend mode";
    s.backgroundBlendModes = kBlendMultiply;
    const GradientStop* out = blendGradientStops(s, n);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(n, 17u);
    EXPECT_EQ(out[0].color, 0xFF0000FFu) << "multiply over white";
    EXPECT_EQ(out[16].color, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(out[8].position, 50);
    uint32_t again = 0;
    EXPECT_EQ(blendGradientStops(s, again), out) << "cached";
    s.gradientKind = kGradientRadial;
    ASSERT_NE(blendGradientStops(s, n), nullptr);
    EXPECT_EQ(n, 2u) << "one stop per pair for radial gradients";
    std::vector<GradientStop> many(40, GradientStop{0xFF00FF00u, 0});
    ComputedStyle m = gradientStyle(kGradientLinear, many);
    m.backgroundBlendModes = kBlendScreen;
    ASSERT_NE(blendGradientStops(m, n), nullptr);
    EXPECT_LE(n, 128u);

    GradientFixture f;
    s.gradientKind = kGradientLinear;
    paintStyledBox(f.list, {0, 0, 100, 50}, &s, 1);
    auto paints = f.only(kOpLinearGradientStops);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(f.u(paints[0].second, 4), 8u) << "the painter samples the blended stops";
}

TEST(ConicGradient, SegmentsAndRepeat) {
    GradientFixture f;
    const std::vector<GradientStop> stops = {{0xFF0000FFu, 0}, {0xFFFF0000u, 100}};
    ComputedStyle s = gradientStyle(kGradientConic, stops);
    paintStyledBox(f.list, {0, 0, 2, 2}, &s, 1);
    auto meshes = f.only(kOpMesh);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(f.u(meshes[0].second, 0), 26u) << "24 segments: centre plus 25 rim vertices";
}

} // namespace
} // namespace qv::css
