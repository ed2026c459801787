// The ruler: ticks of each kind and type, pixel and time labels, the
// internal logarithmic scale, dragging through Core, the reader and table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/properties/property_view.h"
#include "ui/widgets/grid_scroll_container.h"
#include "ui/widgets/ruler.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Paints a ruler into a recorder and compares tick rectangles, colours and label texts as plain
// data; the drag tests instead send pointer input and read back the visible range and the changed
// events that reached the panel. The recorder only appends, so a test that paints twice must empty
// it or know that the first paint added nothing. Expected positions follow from the ruler's width
// and visible range.
struct Recorded : RulerOutput {
    struct Tick {
        jx::Rect r;
        uint32_t colour;
    };
    std::vector<Tick> ticks;
    std::vector<std::string> labels;
    void tick(const jx::Rect& r, uint32_t colour) override { ticks.push_back({r, colour}); }
    void label(int32_t, int32_t, std::string_view text) override { labels.emplace_back(text); }
};

std::string timeLabel(double value, double step) {
    char text[64];
    formatRulerTime(value, step, text, sizeof text);
    return text;
}

class RulerTest : public StandardWidgetsTest {
protected:
    RulerTest() { registerExtraStandardWidgets(processWidgetFactories()); }
    QVRuler* ruler(jx::Rect r) { return place<QVRuler>(panel, r); }
};

// Three decimals are shown whatever the step. 65.25 splits into one minute and 5.250 s, and
// -0.0001 rounds to zero milliseconds and must then lose its minus sign.
TEST_F(RulerTest, TimeLabelsRoundToWholeMilliseconds) {
    const struct {
        double value, step;
        const char* text;
    } cases[] = {{-1.5, 0.5, "-0:01.500"},
                 {65.25, 0.25, "1:05.250"},
                 {0.58, 0.02, "0:00.580"},
                 {0.0, 0.1, "0:00.000"},
                 {-0.0001, 0.5, "0:00.000"}};
    for (const auto& c : cases) EXPECT_EQ(timeLabel(c.value, c.step), c.text) << c.value;
}

TEST_F(RulerTest, EmptyRangeDrawsNothingAndTicksHaveTheirKinds) {
    QVRuler* r = ruler({0, 0, 100, 20});
    Recorded out;
    r->paintScale({0, 0, 100, 20}, 0xFF202020u, out, true);
    EXPECT_TRUE(out.ticks.empty());
    EXPECT_TRUE(out.labels.empty());

    r->setType(RulerType::Pixels);
    r->setVisibleRange({0, 99}, {0, 1000});
    r->paintScale({0, 0, 100, 20}, 0xFF202020u, out, true);
    // 10 design px span 9.9 values: steps of 10^(0 + 1) = 10 values.
    ASSERT_EQ(out.ticks.size(), 10u);
    const jx::Rect major = out.ticks[0].r, middle = out.ticks[5].r, minor = out.ticks[1].r;
    EXPECT_EQ(major, (jx::Rect{0, 20 - 5 - 1, 1, 5})) << "at the bottom, 5 long";
    EXPECT_EQ(middle.height, 3);
    EXPECT_EQ(minor.height, 2);
    EXPECT_EQ(minor.x, 10);
    // The alpha is rounded to a byte: 0.7 × 255 = 178.5 gives 0xB3 (179) and 0.5 × 255 = 127.5
    // gives 0x80 (128). The other bytes stay as passed.
    EXPECT_EQ(out.ticks[0].colour, 0xB3202020u) << "alpha 0.7";
    EXPECT_EQ(out.ticks[1].colour, 0x80202020u) << "alpha 0.5";
    EXPECT_EQ(out.ticks[5].colour, 0x80202020u);
    ASSERT_FALSE(out.labels.empty());
    EXPECT_EQ(out.labels[0], "0");

    r->setTicksAtBottom(false);
    // Without this the first entry would still be the bottom-aligned tick of the paint before.
    out.ticks.clear();
    r->paintScale({0, 0, 100, 20}, 0xFF202020u, out, false);
    EXPECT_EQ(out.ticks[0].r.y, 0) << "against the top edge";
}

TEST_F(RulerTest, TimeTicksAndLabelsSubdivideTheDecade) {
    QVRuler* r = ruler({0, 0, 1000, 20});
    r->setVisibleRange({0, 10}, {0, 60});
    Recorded out;
    r->paintScale({0, 0, 1000, 20}, 0xFF000000u, out, true);
    // Ticks: a decade of 1 s is 100 px, at least 5 × 10 px: steps of 0.2 s.
    ASSERT_EQ(out.ticks.size(), 50u);
    EXPECT_EQ(out.ticks[1].r.x, 20);
    // Ten ticks form a group of one long, one middle and eight short ones, so 50 ticks give 5, 5
    // and 40.
    int kinds[3] = {0, 0, 0};
    for (const auto& t : out.ticks) ++kinds[t.r.height == 5 ? 2 : t.r.height == 3 ? 1 : 0];
    EXPECT_EQ(kinds[2], 5);
    EXPECT_EQ(kinds[1], 5);
    EXPECT_EQ(kinds[0], 40);
    // Labels: a decade of 10 s is 1000 px, over 5 × 100 px: every 2 s.
    const std::vector<std::string> want{"0:00.000", "0:02.000", "0:04.000", "0:06.000", "0:08.000"};
    EXPECT_EQ(out.labels, want);
}

TEST_F(RulerTest, PixelLabelsRoundToTheStep) {
    QVRuler* r = ruler({0, 0, 640, 20});
    r->setType(RulerType::Pixels);
    // The range starts off the step grid: the first label is the step at or below -3, which is
    // -200, though it lies left of the view. The step after 800 would be 1000, past 997.
    r->setVisibleRange({-3, 997}, {-3, 2000});
    Recorded out;
    r->paintScale({0, 0, 640, 20}, 0xFF000000u, out, true);
    // 64 px of 1000 / 640 = 100 → step 1000; 640 px > 5 × 64 → 200.
    const std::vector<std::string> want{"-200", "0", "200", "400", "600", "800"};
    EXPECT_EQ(out.labels, want);
}

TEST_F(RulerTest, LogarithmicFrequencyTicksStopAboveTheMaximum) {
    QVRuler* r = ruler({0, 0, 400, 20});
    r->setType(RulerType::Frequency);
    r->setVisibleRange({0, 1000}, {0, 20000});
    Recorded out;
    r->paintScale({0, 0, 400, 20}, 0xFF000000u, out, true);
    EXPECT_TRUE(out.ticks.empty()) << "linear frequency draws nothing";

    r->setLogarithmic(true);
    // Switching the scale converts the stored range to logarithmic units, and zero has no
    // logarithm, hence the floor.
    EXPECT_NEAR(r->getVisibleRange().min, std::log2(1e-8 / 440) + 5.75, 1e-9) << "zero raised to 1e-8";
    r->setVisibleRange({20, 1000}, {20, 20000});
    r->paintScale({0, 0, 400, 20}, 0xFF000000u, out, true);
    // 10, 100, 200, 400, 800; 1600 lies above 1000 Hz.
    ASSERT_EQ(out.ticks.size(), 5u);
    // The tick at 10 lies below the visible 20 Hz but is still emitted, as the short one. The
    // last, at 800, falls at 400 × log2(40) / log2(50), about 377.
    const int heights[] = {2, 3, 3, 3, 3};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out.ticks[i].r.height, heights[i]) << i;
    EXPECT_TRUE(out.labels.empty());
    EXPECT_EQ(out.ticks.back().r.x,
              int32_t(std::lround(400 * std::log2(800.0 / 20) / std::log2(1000.0 / 20))));
}

TEST_F(RulerTest, DragsPanAlongAndForceZoomOneAcross) {
    QVRuler* r = ruler({0, 100, 200, 20});
    r->setVisibleRange({10, 20}, {0, 100});
    press(100, 110);
    move(100, 130);
    EXPECT_EQ(r->getVisibleRange(), (jx::RangeD{0, 100})) << "max zoom 1: the full span";
    EXPECT_EQ(panel->countFrom(kEventChanged, r), 1);
    release(100, 130);

    // A limit of 10 lets a tenth of the full 0..100 be shown, so the 10 wide range survives the
    // next drag instead of being widened to everything.
    r->setMaxZoom(10);
    r->setDragZoom(false);
    r->setVisibleRange({10, 20}, {0, 100});
    press(100, 110);
    move(80, 110);
    // 20 px of 200 is a tenth of the 10 visible: pans by +1.
    EXPECT_NEAR(r->getVisibleRange().min, 11, 1e-9);
    EXPECT_NEAR(r->getVisibleRange().max, 21, 1e-9);
    EXPECT_EQ(panel->countFrom(kEventChanged, r), 2);
    move(80, 140);
    EXPECT_EQ(panel->countFrom(kEventChanged, r), 2) << "across without zoom changes nothing";
    release(80, 140);
    r->setVisibleRange({90, 100}, {0, 100});
    press(100, 110);
    // 50 px would pan by 2.5 to 92.5..102.5, which passes the upper end.
    move(50, 110);
    EXPECT_EQ(r->getVisibleRange(), (jx::RangeD{90, 100})) << "kept inside the full range";
    release(50, 110);
}

// A zoom drag keeps the value under the pointer in place, wherever the
// ruler sits in its window.
TEST_F(RulerTest, AZoomDragIsAnchoredAtThePointerOnAMovedRuler) {
    // The ruler starts at x = 300, so pointer x 350 is 50 px into its 200. Using the window
    // position as it is would anchor the zoom at another value.
    QVRuler* r = ruler({300, 100, 200, 20});
    r->setMaxZoom(10);
    r->setDragPan(false);
    r->setVisibleRange({0, 100}, {0, 100});
    press(350, 110); // a quarter along: the value 25
    for (int32_t y = 112; y <= 140; y += 2) move(350, y);
    const jx::RangeD v = r->getVisibleRange();
    // The untouched range 0..100 also has 25 at a quarter, so the anchor check means something
    // only once the span has shrunk.
    EXPECT_LT(v.max - v.min, 90.0) << "zoomed in";
    EXPECT_NEAR(v.min + 0.25 * (v.max - v.min), 25.0, 1e-6) << "the value under the pointer stays";
    release(350, 140);
}

TEST_F(RulerTest, ReaderTableAndClampedRanges) {
    auto* r = jx::typedObjectCast<QVRuler>(
        load("QVRuler\n\ttype frequency\n\tticks-at-bottom 0\n\tdrag-pan false\n"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getType(), RulerType::Frequency);
    EXPECT_FALSE(r->getTicksAtBottom());
    EXPECT_FALSE(r->getDragPan());
    EXPECT_TRUE(r->getDragZoom());
    EXPECT_TRUE(r->hasClass(QVID("window-background")));
    auto* kept = jx::typedObjectCast<QVRuler>(load("QVRuler\n\ttype seconds\n"));
    EXPECT_EQ(kept->getType(), RulerType::Time) << "an unknown name keeps the type";

    // The wanted range lies wholly below the full one. It is moved to the lower end and left a
    // tiny span of 1e-8 rather than an empty one.
    r->setVisibleRangeClamped({-5, -4}, {0, 10}, true);
    EXPECT_EQ(r->getVisibleRange().min, 0);
    EXPECT_NEAR(r->getVisibleRange().max, 1e-8, 1e-15);

    const PropertyTable* table = rulerPropertyTable();
    EXPECT_EQ(r->getProperties(), table);
    // The table's own list begins with the base widget's rows, so the ruler's two are looked up
    // after that count.
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 2);
    EXPECT_EQ(table->ownProperties().at(first)->key().sv(), "drag-zoom");
    EXPECT_EQ(table->ownProperties().at(first)->displayName().sv(), "Drag Zoom");
    EXPECT_EQ(table->ownProperties().at(first + 1)->key().sv(), "drag-pan");
    EXPECT_EQ(table->ownProperties().at(first + 1)->displayName().sv(), "Drag Pan");
}

} // namespace
} // namespace qv::test
