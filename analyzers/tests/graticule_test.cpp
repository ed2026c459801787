// The graticule: time labels, the user colour's derived colours, and the
// bars of the grid with its centre ticks.
#include "analyzers/graticule.h"

#include <gtest/gtest.h>

#include <set>

#include "analyzers/tests/plot_layer_test_support.h"

namespace qv {
namespace {

TEST(Graticule, TimePerDivisionText) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{2, "2 s/div"},      {1, "1 s/div"},         {0.005, "5 ms/div"},
                 {0.1, "100 ms/div"}, {0.1486, "149 ms/div"}, {0.00005, "50 \xC2\xB5s/div"}};
    for (const auto& c : cases) EXPECT_EQ(timePerDivisionText(c.seconds), c.text) << c.seconds;
    char small[4];
    formatTimePerDivision(2, small, sizeof small);
    EXPECT_STREQ(small, "2 s");
}

TEST(Graticule, UserColourDerivesTheThreeColours) {
    const GraticuleColours style{0x18FFFFFFu, 0x30FFFFFFu, 0x60FFFFFFu};
    const GraticuleColours plain = graticuleColours(0x00FFFFFFu, style);
    EXPECT_EQ(plain.major, 0x18FFFFFFu);
    EXPECT_EQ(plain.center, 0x30FFFFFFu);
    EXPECT_EQ(plain.label, 0x60FFFFFFu);
    const GraticuleColours user = graticuleColours(0x8000FF00u, style);
    EXPECT_EQ(user.major, 0x4D00FF00u);
    EXPECT_EQ(user.center, 0x8000FF00u);
    EXPECT_EQ(user.label, 0xCD00FF00u);
    EXPECT_EQ(graticuleColours(0xC0112233u, style).label, 0xFF112233u);
}

TEST(Graticule, BarsOfA500By400Plot) {
    const jx::Rect r{10, 20, 500, 400};
    for (bool split : {false, true}) {
        const std::vector<GraticuleBar> bars = graticuleBars(r, 1, 2, split);
        std::set<int32_t> vertical, centerV, horizontal, centerH;
        int32_t ticks = 0;
        for (const GraticuleBar& b : bars) {
            if (b.rect.height == r.height)
                (b.center ? centerV : vertical).insert(b.rect.x - r.x);
            else if (b.rect.width == r.width)
                (b.center ? centerH : horizontal).insert(b.rect.y - r.y);
            else {
                ++ticks;
                EXPECT_TRUE(b.center);
                EXPECT_TRUE((b.rect.width == 1 && b.rect.height == 4) ||
                            (b.rect.width == 4 && b.rect.height == 1));
            }
        }
        EXPECT_EQ(vertical, (std::set<int32_t>{50, 100, 150, 200, 300, 350, 400, 450}));
        EXPECT_EQ(centerV, std::set<int32_t>{250});
        if (split)
            EXPECT_EQ(centerH, (std::set<int32_t>{100, 300}));
        else
            EXPECT_EQ(centerH, std::set<int32_t>{200});
        EXPECT_EQ(horizontal.size() + centerH.size(), 7u);
        // 40 ticks per horizontal centre line, 32 on the vertical one.
        EXPECT_EQ(ticks, (split ? 2 : 1) * 40 + 32);
    }
    // A tick every 10 px on the horizontal centre line, 2 px either side.
    const std::vector<GraticuleBar> bars = graticuleBars(r, 1, 2, false);
    std::set<int32_t> tickX;
    for (const GraticuleBar& b : bars)
        if (b.rect.height == 4) {
            EXPECT_EQ(b.rect.y, r.y + 200 - 2);
            tickX.insert(b.rect.x - r.x);
        }
    EXPECT_TRUE(tickX.count(10) && tickX.count(490) && !tickX.count(50));
}

// The two labels stand on the lower left corner, inset by the margin (and
// by the phosphor's bend), the second three spaces after the first.
class GraticuleLabelsTest : public kmo_test::PlotLayerFixture {};

TEST_F(GraticuleLabelsTest, TheLabelsStandOnTheLowerLeftCorner) {
    if (!hasFonts) GTEST_SKIP() << "no DejaVu Sans";
    PlotLayerGraticule g;
    root.addLayer(&g);
    g.secondsPerDivision = 0.005;
    g.fullScalePerDivision = 0.25;
    for (const float inset : {0.0f, 0.07f}) {
        g.labelInset = inset;
        g.refreshStyle();
        ASSERT_NE(g.font.get(), nullptr);
        const jx::Rect r{10, 20, 500, 300};
        rec.list.clear();
        g.paintGrid(rec.list, r);
        const auto a = runsOf("5 ms/div"), b = runsOf("0.25 FS/div");
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        const int32_t line = measureLayerText(g.font.get(), "5 ms/div").height;
        const float bottom = float(r.y + r.height - 5) - inset * float(r.height);
        EXPECT_NEAR(a[0].y + float(line), bottom, 1.5f) << "its bottom on the corner, inset " << inset;
        EXPECT_NEAR(b[0].y, a[0].y, 0.01f);
        const float left = float(r.x + 5) + inset * float(r.width);
        EXPECT_NEAR(a[0].x, left, 1.5f);
        const float gap = float(measureLayerText(g.font.get(), "5 ms/div").width +
                                measureLayerText(g.font.get(), "   ").width);
        EXPECT_NEAR(b[0].x - a[0].x, gap, 1.5f);
    }
    root.layers().removeAll();
}

} // namespace
} // namespace qv
