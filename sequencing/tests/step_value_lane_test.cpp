// The step value lane: values from the pointer's height, runs across
// columns in one undo step, the followed row, the none zone, the readout
// and the bars.
#include <gtest/gtest.h>

#include <cstdio>

#include "seq_fixture.h"
#include "sequencing/step_grid.h"
#include "sequencing/step_value_lane.h"

namespace qv::test {
namespace {

using seq::StepEditModel;

class StepValueLaneTest : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        // The grid starts 10 pixels to the right of the lane, so a lane that ignored the grid's
        // position would hit or draw the wrong columns.
        grid = make<QVStepGrid>({10, 0, 16 * 24, 12 * 16});
        lane = make<QVStepValueLane>({0, 200, 400, 100});
        grid->setModel(&model);
        lane->setGrid(grid);
        lane->setOnChanged([this] { ++changes; });
        for (int c = 0; c < 16; c += 1)
            if (c != 4) model.addStep(c, 3, 50, false);
        // Fixes the lane to row 3, whatever row the grid is on; -1 makes it follow the grid again.
        // Column 4 is left without a step there.
        lane->setLaneRow(3);
    }
    // The lane's x of a column's middle (the grid sits 10 pixels right).
    int32_t columnMiddle(int32_t c) const { return 10 + grid->columnX(c) + 12; }
    // Returns -1 for a missing step, which no velocity used here can be mistaken for.
    int velocityAt(int c) const {
        const int32_t i = model.findStep(c, 3);
        return i < 0 ? -1 : model.steps[size_t(i)].velocity;
    }
    StepEditModel model{16, 12};
    QVStepGrid* grid = nullptr;
    QVStepValueLane* lane = nullptr;
    int changes = 0;
};

TEST_F(StepValueLaneTest, HeightGivesTheValue) {
    // The values fit a straight line from 127 at y = 2 to 1 at y = 100. At 51 that is 49 / 98, or
    // half way: 1 + 63 = 64. At 99 it is 1 + 126 / 98, about 2.3, so 2.
    for (auto [y, want] : {std::pair{2, 127}, {99, 2}, {51, 64}}) {
        click(columnMiddle(2), 200 + y);
        EXPECT_EQ(velocityAt(2), want) << "y = " << y;
    }
    EXPECT_GE(changes, 3);
    // The bottom edge itself, one past the last row of pixels.
    WidgetEvent down(kEventMouseDown);
    // The event goes straight to the lane, so y is counted from the lane's top and not from the
    // root. The result is 1, not 0.
    down.target = lane, down.button = 1, down.x = columnMiddle(2), down.y = 100;
    EXPECT_TRUE(lane->onEvent(down));
    EXPECT_EQ(velocityAt(2), 1);
    WidgetEvent up(kEventMouseUp);
    EXPECT_TRUE(lane->onEvent(up));
}

TEST_F(StepValueLaneTest, OneMoveWritesEveryColumnBetweenInOneUndoStep) {
    const size_t undo = model.undoStack.size();
    press(columnMiddle(2), 230);
    EXPECT_TRUE(lane->editing());
    EXPECT_EQ(lane->readoutColumn(), 2);
    // The pointer jumps from column 2 to 7, and the lane has to fill in the columns between by
    // itself.
    move(columnMiddle(7), 230);
    release(columnMiddle(7), 230);
    EXPECT_FALSE(lane->editing());
    EXPECT_EQ(lane->readoutColumn(), -1);
    const int v = velocityAt(2);
    EXPECT_NE(v, 50);
    for (int c = 2; c <= 7; ++c) {
        if (c != 4) {
            EXPECT_EQ(velocityAt(c), v) << c;
        }
    }
    EXPECT_EQ(velocityAt(4), -1) << "a column without a step stays empty";
    EXPECT_EQ(velocityAt(8), 50);
    // All columns written between press and release share one entry, so a single undo restores
    // them.
    EXPECT_EQ(model.undoStack.size(), undo + 1);
    model.undo();
    EXPECT_EQ(velocityAt(5), 50);
}

TEST_F(StepValueLaneTest, FollowsTheGridsCurrentRow) {
    lane->setLaneRow(-1);
    // In paint mode the click below would erase the step.
    grid->paintMode = false;
    model.addStep(0, 6, 100, false);
    click(10 + grid->columnX(0) + 12, grid->rowY(6) + 8);
    EXPECT_EQ(lane->row(), 6) << "pressing a grid step switches the lane";
    click(columnMiddle(0), 202);
    // Column 0 has a step on row 3 as well, so finding 127 on row 6 shows that the lane writes to
    // the row it follows.
    EXPECT_EQ(model.steps[size_t(model.findStep(0, 6))].velocity, 127);
}

TEST_F(StepValueLaneTest, NoneZoneAltAndReadouts) {
    StepValueChannel channel;
    channel.name = jx::ImmutableString("Octave");
    channel.minimum = 0;
    channel.maximum = 10;
    channel.allowNone = true;
    // 99 is neither none nor within 0 to 10, so a setter that was not called would show.
    int32_t written = 99;
    channel.getter = [](const seq::EditStep& s) { return int(s.octave); };
    // The setter records the value and leaves the model alone. It refers to a local variable, so
    // the channel must not be used after this test ends.
    channel.setter = [&](StepEditModel&, int32_t, int32_t, int32_t v) { written = v; };
    lane->setChannel(std::move(channel));
    // 90 of 100 pixels down lies inside the none zone, which starts at 82. None is written as -1,
    // below the channel's minimum.
    press(columnMiddle(1), 200 + 90);
    EXPECT_EQ(written, -1) << "the bottom 18 percent";
    EXPECT_EQ(lane->readoutText(lane->readoutValue()).sv(), "none");
    release(columnMiddle(1), 290);
    // Near the top this height would give a high value, but Alt overrides it.
    click(columnMiddle(1), 210, kModAlt);
    EXPECT_EQ(written, -1) << "Alt anywhere";
    click(columnMiddle(1), 202);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(lane->readoutText(7).sv(), "7");
    StepValueChannel formatted = StepValueChannel::velocity();
    formatted.formatter = [](int32_t v, char* text, size_t n) { std::snprintf(text, n, "v%d", v); };
    lane->setChannel(std::move(formatted));
    EXPECT_EQ(lane->readoutText(12).sv(), "v12");
}

TEST_F(StepValueLaneTest, BarsAlignWithTheGridAndNeverVanish) {
    model.setVelocity(0, 3, 1);
    paint(lane);
    const auto bars = fillsOf(lane->barColor);
    // Sixteen columns less the empty column 4.
    ASSERT_EQ(bars.size(), 15u);
    EXPECT_FLOAT_EQ(bars[0].x, 10 + 3) << "the grid's column plus the inset";
    EXPECT_FLOAT_EQ(bars[0].h, 1) << "velocity 1: one device pixel";
    EXPECT_FLOAT_EQ(bars[0].y, 100);
    // These 15 are the inner boundaries between 16 columns, so the empty column makes no
    // difference here.
    EXPECT_EQ(fillsOf(lane->dividerColor).size(), 15u);
    EXPECT_FLOAT_EQ(fillsOf(lane->dividerColor)[0].x, 10 + 24 - 0.5f);
    press(columnMiddle(0), 250);
    paint(lane);
    const auto glyphs = rec.glyphs();
    EXPECT_FALSE(glyphs.empty()) << "the readout while editing";
    // The edit ends before the grid is taken away.
    release(columnMiddle(0), 250);
    lane->setGrid(nullptr);
    paint(lane);
    EXPECT_EQ(rec.rects().size(), 1u) << "without a grid only the background";
}

} // namespace
} // namespace qv::test
