// The note names, the frequency and level ticks, and the grid layer's
// paint: its lines, labels and the crosshair readout.
#include "analyzers/spectrum_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "analyzers/tests/plot_layer_test_support.h"
#include "render/draw_commands.h"
#include "ui/style/computed_style.h"

namespace qv {
namespace {

// Turns hertz into a MIDI note number: 440 Hz is 69 and each doubling adds 12. 436 Hz gives 69 -
// 0.16 = 68.84, which the table below expects as G#4 +84.
float noteOf(double hz) {
    return float(12.0 * std::log2(hz / 440.0) + 69.0);
}

std::string nameOf(float note) {
    std::string s;
    formatNoteName(s, note);
    return s;
}

TEST(NoteNames, TheNoteBelowWithCentsAboveIt) {
    const struct {
        float note;
        const char* text;
    } cases[] = {
        {60.0f, "C4"},
        {69.0f, "A4"},
        {127.0f, "G9"},
        {-1.0f, "B-2"},
        {68.96f, "G#4 +96"},
        {noteOf(436), "G#4 +84"},
        {noteOf(439), "G#4 +96"},
        {noteOf(445), "A4 +20"},
        {68.99999f, "G#4 +100"},
        {69.004f, "A4"},
        {61.5f, "C#4 +50"},
        {60.25f, "C4 +25"},
        {0.0f, "C-1"},
        {-13.0f, "B-3"},
        {-0.5f, "B-2 +50"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameOf(c.note), c.text) << c.note;
    EXPECT_EQ(wholeNoteName(70), "A#4");
}

// Zero and negative frequencies have no logarithm, so their readout ends after the unit with no
// note. -3.25 lies exactly between two tenths and is expected as -3.2, the tie going to the even
// digit.
TEST(NoteNames, ReadoutText) {
    EXPECT_EQ(PlotLayerLogFreqGrid::frequencyReadout(440.0), "440.0 Hz / A4");
    EXPECT_EQ(PlotLayerLogFreqGrid::frequencyReadout(445.0), "445.0 Hz / A4 +20");
    EXPECT_EQ(PlotLayerLogFreqGrid::frequencyReadout(0.0), "0.0 Hz");
    EXPECT_EQ(PlotLayerLogFreqGrid::frequencyReadout(-3.25), "-3.2 Hz");
}

// Rounds because a logarithmic tick can miss the whole hertz by a floating-point error. The set
// shows which frequencies occur, not their order or number.
std::set<long> roundedFrequencies(const FrequencyTicks& t, bool major) {
    std::set<long> out;
    for (const auto& l : t.lines)
        if (l.major == major) out.insert(std::lround(l.frequency));
    return out;
}

// Three decades share 1000 pixels, so a factor of ten is 333.3 pixels wide and 100 Hz lies at 1000
// * log10(100 / 20) / 3 = 233. Majors are the 1s and 2s of each decade, minors the steps between.
TEST(FrequencyTicksTest, LogarithmicDecadesOnAThousandPixels) {
    FrequencyTicks t;
    t.update(20, 20000, 1000, 100, true);
    t.rebuild();
    EXPECT_EQ(roundedFrequencies(t, true), (std::set<long>{20, 100, 200, 1000, 2000, 10000, 20000}));
    // 30 .. 90, 300 .. 900, 3000 .. 9000 and 110 .. 190, 1100 .. 1900, 11000 .. 19000.
    std::set<long> want;
    for (long k = 3; k <= 9; ++k) want.insert({k * 10, k * 100, k * 1000});
    for (long k = 11; k <= 19; ++k) want.insert({k * 10, k * 100, k * 1000});
    EXPECT_EQ(roundedFrequencies(t, false), want);
    for (const auto& l : t.lines) {
        EXPECT_GE(l.frequency, 19.999);
        EXPECT_GE(l.offset, -1e-6);
        EXPECT_LE(l.offset, 1000 + 1e-6);
    }
    EXPECT_TRUE(std::is_sorted(t.lines.begin(), t.lines.end(),
                               [](const auto& a, const auto& b) { return a.offset < b.offset; }));
    EXPECT_NEAR(t.lines.front().offset, 0.0, 1e-9) << "20 Hz at the left edge";
}

// 1000 pixels for 20000 Hz is 0.05 pixel per hertz, so a 500 Hz step is 25 pixels. Both ends get a
// line, hence 20000 / 500 + 1 = 41, and every tenth line is major.
TEST(FrequencyTicksTest, LinearAxisEvery500Hz) {
    FrequencyTicks t;
    t.update(0, 20000, 1000, 100, false);
    t.rebuild();
    ASSERT_EQ(t.lines.size(), 41u);
    for (size_t i = 0; i < t.lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(t.lines[i].frequency, 500.0 * double(i));
        EXPECT_NEAR(t.lines[i].offset, 25.0 * double(i), 1e-9);
    }
    EXPECT_EQ(roundedFrequencies(t, true), (std::set<long>{0, 5000, 10000, 15000, 20000}));
}

TEST(FrequencyTicksTest, NoWidthNoTicksAndRebuiltOnlyOnChange) {
    FrequencyTicks t;
    t.update(20, 20000, 0, 100, true);
    t.rebuild();
    EXPECT_TRUE(t.lines.empty());
    t.update(20, 20000, 1000, 100, true);
    t.rebuild();
    // The count is read after the first build with a width, so the checks below do not depend on
    // whether the empty build was counted.
    const uint32_t builds = t.builds;
    t.update(20, 20000, 1000, 100, true);
    t.rebuild();
    EXPECT_EQ(t.builds, builds) << "nothing changed";
    // Each step from here changes one argument and keeps the others, so a rise of exactly one
    // belongs to that argument alone.
    t.update(20, 10000, 1000, 100, true);
    t.rebuild();
    EXPECT_EQ(t.builds, builds + 1) << "range";
    t.update(20, 10000, 800, 100, true);
    t.rebuild();
    EXPECT_EQ(t.builds, builds + 2) << "size";
    t.update(20, 10000, 800, 100, false);
    t.rebuild();
    EXPECT_EQ(t.builds, builds + 3) << "axis mode";
}

// The range from -120 to 6 is 126 dB on 300 pixels, so a 30 dB step takes 71.4 pixels. Lines run
// from the lowest level up while offsets count from the top: the last line, 0 dB, is 6 dB down at
// 300 * 6 / 126 = 14.3.
TEST(LevelTicksTest, ThirtyDbStepsOnThreeHundredPixels) {
    LevelTicks t;
    t.update(-120, 6, 300, 60);
    t.rebuild();
    ASSERT_EQ(t.lines.size(), 5u);
    std::vector<double> values, majors;
    for (const auto& l : t.lines) {
        values.push_back(l.value);
        if (l.major) majors.push_back(l.value);
    }
    EXPECT_EQ(values, (std::vector<double>{-120, -90, -60, -30, 0}));
    EXPECT_EQ(majors, (std::vector<double>{-120, -60, 0}));
    EXPECT_NEAR(t.lines.back().offset, 300.0 * 6.0 / 126.0, 1e-9);
}

class GridLayerTest : public kmo_test::PlotLayerFixture {
protected:
    void SetUp() override {
        PlotLayerFixture::SetUp();
        root.addLayer(&grid);
    }
    PlotLayerLogFreqGrid grid;
};

TEST_F(GridLayerTest, LinesAndLabelsAsPainted) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    grid.paintUnder(rec.list, plot());
    // Painted rectangles are told apart by colour: 0x28FFFFFF for major frequency lines,
    // 0x14FFFFFF for major level lines and 0x0AFFFFFF for the minor lines of both.
    const auto majors = rectsOf(0x28FFFFFFu);
    ASSERT_EQ(majors.size(), 7u);
    for (const auto& r : majors) {
        EXPECT_EQ(r.w, 1);
        EXPECT_EQ(r.h, 300);
    }
    const double f[] = {20, 100, 200, 1000, 2000, 10000, 20000};
    for (size_t i = 0; i < 7; ++i) {
        const double x = std::round(root.valueToPixelX(f[i], plot()));
        EXPECT_NEAR(majors[i].x, x, 1.0) << f[i];
        const std::string label = std::to_string(long(f[i]));
        const auto runs = runsOf(label);
        ASSERT_EQ(runs.size(), 1u) << label;
        EXPECT_NEAR(runs[0].x, majors[i].x + 5, 0.5) << label;
        EXPECT_NEAR(runs[0].y, 5, 1.0) << label;
        EXPECT_EQ(runs[0].colour, 0x3CFFFFFFu);
    }
    EXPECT_EQ(runsOf("-120 dB").size(), 1u);
    EXPECT_EQ(runsOf("-60 dB").size(), 1u);
    // The 0 dB line lies at 14.3, rounded to y = 14, too close to the frequency labels that start
    // at y = 5. Its label is left out, but its line stays.
    EXPECT_TRUE(runsOf("0 dB").empty()) << "would touch the frequency labels";
    const auto levelMajors = rectsOf(0x14FFFFFFu);
    ASSERT_EQ(levelMajors.size(), 3u);
    EXPECT_EQ(levelMajors[2].y, 14) << "0 dB";
    const auto minors = rectsOf(0x0AFFFFFFu);
    // Three decades give 7 minors each from 3 to 9 and 9 each from 11 to 19; with the two level
    // lines that is 21 + 27 + 2 = 50.
    EXPECT_EQ(minors.size(), 7u * 3 + 9u * 3 + 2u) << "frequency minors and -90, -30 dB";
}

// At a UI scale of 1.5 the lines are round(1.5) = 2 pixels wide and the
// labels round(7.5) = 8 pixels from their line and the top.
TEST_F(GridLayerTest, ScaledLinesAndLabelOffsets) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    root.setScale(1.5f, true);
    grid.paintUnder(rec.list, plot());
    const auto majors = rectsOf(0x28FFFFFFu);
    ASSERT_FALSE(majors.empty());
    for (const auto& r : majors) EXPECT_EQ(r.w, 2);
    for (const auto& r : rectsOf(0x14FFFFFFu)) EXPECT_EQ(r.h, 2);
    // Rounds the offset inside the plot and then adds the plot's left edge, which gives the whole
    // pixel that the label's 8 pixels are counted from.
    const int32_t x = roundAway(root.valueToPixelX(1000.0, plot()) - plot().x) + plot().x;
    const auto runs = runsOf("1000");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].x, x + 8, 0.5);
    EXPECT_NEAR(runs[0].y, plot().y + 8, 1.0);
    root.setScale(1.0f, true);
}

TEST_F(GridLayerTest, ReadoutFollowsThePointerInsideThePlotOnly) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    grid.paintOver(rec.list, plot());
    EXPECT_TRUE(rec.opcodes().empty()) << "no pointer";
    hover(400, 120);
    grid.paintOver(rec.list, plot());
    const auto boxes = roundedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const std::string hz = PlotLayerLogFreqGrid::frequencyReadout(root.pixelToValueXInRect(400, plot()));
    const qv::TextSize size = measureLayerText(grid.font.get(), hz);
    // The frequency box starts 9 pixels right of the pointer, with its text 7 in and 3 down: 400 +
    // 9 + 7 = 416 and 5 + 3 = 8. The same padding on the far sides gives the 14 and 6 added to the
    // text size.
    EXPECT_FLOAT_EQ(boxes[0].x, 409);
    EXPECT_FLOAT_EQ(boxes[0].y, 5);
    EXPECT_FLOAT_EQ(boxes[0].w, float(size.width + 14));
    EXPECT_FLOAT_EQ(boxes[0].h, float(size.height + 6));
    EXPECT_FLOAT_EQ(boxes[0].radius, 3);
    // The level box keeps to the left edge and sits 5 pixels below the crosshair's row: 120 + 5 =
    // 125.
    EXPECT_FLOAT_EQ(boxes[1].x, 9);
    EXPECT_FLOAT_EQ(boxes[1].y, 125);
    const auto hzRuns = runsOf(hz);
    ASSERT_EQ(hzRuns.size(), 1u);
    EXPECT_NEAR(hzRuns[0].x, 416, 0.5);
    EXPECT_NEAR(hzRuns[0].y, 8, 1.0);
    EXPECT_EQ(hzRuns[0].colour, 0x96FFFFFFu);
    char level[32];
    std::snprintf(level, sizeof level, "%.1f dB", root.pixelToValueY(120));
    EXPECT_EQ(runsOf(level).size(), 1u);
    // The crosshair shares the colour of the major frequency lines. Only paintOver has drawn into
    // this list, so both rectangles found are the crosshair's.
    const auto bars = rectsOf(0x28FFFFFFu);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].y, 120);
    EXPECT_EQ(bars[0].h, 1);
    EXPECT_EQ(bars[0].w, 1000);
    EXPECT_EQ(bars[1].x, 400);
    EXPECT_EQ(bars[1].w, 1);
    // Outside the plot, or over another widget: nothing.
    for (auto [x, y] : {std::pair{400, 300}, {1000, 10}}) {
        // Row 300 and column 1000 are the first ones past the plot, whose right and bottom edges
        // do not belong to it. The list is emptied first so that older commands cannot count as
        // this paint's.
        rec.list.clear();
        hover(x, y);
        grid.paintOver(rec.list, plot());
        EXPECT_TRUE(rec.opcodes().empty()) << x << ", " << y;
    }
    rec.list.clear();
    QVWidget other;
    // The pointer goes back to a spot inside the plot, so only the hovered widget can be what
    // stops the paint.
    QVWidget::setHoveredWidget(&other, false);
    QVWidget::setPointerPosition({400, 120});
    grid.paintOver(rec.list, plot());
    EXPECT_TRUE(rec.opcodes().empty()) << "another widget's pointer";
    // The static hover pointer is cleared here because other is a local and is about to go out of
    // scope.
    QVWidget::setHoveredWidget(nullptr, false);
}

// Counts the style changes it hears.
class CountingLayer : public PlotLayer {
public:
    void onStyleChanged() override { ++changes; }
    int changes = 0;
};

TEST_F(GridLayerTest, StyleChangesReachEveryLayerOnceAndColoursAreReadThen) {
    CountingLayer a, b;
    root.addLayer(&a);
    root.addLayer(&b);
    grid.paintUnder(rec.list, plot());
    grid.paintUnder(rec.list, plot());
    EXPECT_EQ(grid.styleReads, 1u) << "read once for the first generation";
    EXPECT_NE(grid.font.get(), nullptr);
    const uint32_t before = root.styleGeneration();
    css::ComputedStyle style;
    // The change raises the generation, tells the layers and drops the cached font; the grid does
    // not read its new style until its next paint.
    root.onComputedStyleChanged(&style);
    EXPECT_EQ(root.styleGeneration(), before + 1);
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    EXPECT_EQ(grid.font.get(), nullptr) << "the cached font is dropped";
    grid.paintUnder(rec.list, plot());
    grid.paintUnder(rec.list, plot());
    EXPECT_EQ(grid.styleReads, 2u) << "read again once";
    // Both layers are locals that were linked by address, so they are unlinked before they go out
    // of scope.
    root.removeLayer(&a);
    root.removeLayer(&b);
    root.onComputedStyleChanged(&style);
    EXPECT_EQ(a.changes, 1) << "unlinked layers hear nothing";
}

} // namespace
} // namespace qv
