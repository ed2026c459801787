// The meter scale's labels and geometry, and the needle meter's mapping,
// dial, attributes and ballistics.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio_ui/meter_scale.h"
#include "base/logger.h"
#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"

namespace qv::test {
namespace {

// The outer labels are centred on their ticks, so half of each label's width is cut from the
// length: 200 - 20 / 2 - 8 / 2 = 186.
TEST(MeterScale, DefaultLabelsAndLengthCallback) {
    QVMeterScale s;
    s.setRect({0, 0, 200, 12});
    std::vector<float> lengths;
    s.scale.lengthChanged = [&](float l) { lengths.push_back(l); };
    s.scale.rebuildLabels();
    EXPECT_EQ(s.scale.labels, (std::vector<std::string>{"-60", "-48", "-36", "-24", "-12", "0"}));
    s.scale.labelWidths = {20, 20, 20, 20, 20, 8}; // as a font would measure them
    // The widths were written by hand, so the dirty flag has to be set for the next update to use
    // them.
    s.scale.geometryDirty = true;
    s.scale.updateGeometry();
    EXPECT_FLOAT_EQ(s.scale.leftMargin, 10);
    EXPECT_FLOAT_EQ(s.scale.usableLength, 186);
    EXPECT_FLOAT_EQ(s.scale.tickX(0), 10) << "the first label centred half its width in";
    EXPECT_FLOAT_EQ(s.scale.tickX(5), 196);
    s.scale.geometryDirty = true;
    s.scale.updateGeometry();
    EXPECT_EQ(lengths, (std::vector<float>{186})) << "told only when the length changes";
    // The widget's label drops the fraction towards zero, while the default label of the bare
    // scale keeps two decimals.
    EXPECT_EQ(QVMeterScale::labelOf(-12.7f), "-12");
    EXPECT_EQ(MeterScale::defaultLabel(1.5f), "1.50");
}

class NeedleInflate : public ::testing::Test {
protected:
    NeedleMeterState read(const char* text) {
        std::unique_ptr<QVNode> node(QVNode::create("QVNeedleMeter"));
        EXPECT_TRUE(node->readData(text));
        ResourceNode info;
        info.node = node.get();
        info.logger = &logger;
        QVNeedleMeter m;
        m.onInflate(&info);
        NeedleMeterState s = m.state;
        // The state is copied out because the meter dies on return. Its font is released here so
        // that the copy does not hold on to it.
        s.font.reset();
        return s;
    }
    jx::Logger logger{jx::ImmutableString("needle"), jx::kLogError};
};

TEST_F(NeedleInflate, AttributesAndTheirLimits) {
    // A maximum that is not above the minimum becomes the minimum plus 1, and a rise time of 0
    // becomes 1 ms.
    NeedleMeterState s = read("range\n\tmin 5\n\tmax 5\nballistics\n\trise-ms 0\n\tfall-ms 200\n"
                              "label VU\nunit dB\nminor-ticks 3\nreversed 1\n");
    EXPECT_FLOAT_EQ(s.minimum, 5);
    EXPECT_FLOAT_EQ(s.maximum, 6);
    EXPECT_FLOAT_EQ(s.riseTime, 1);
    EXPECT_FLOAT_EQ(s.fallTime, 200);
    EXPECT_EQ(s.label, "VU");
    EXPECT_EQ(s.unit, "dB");
    EXPECT_EQ(s.minorTicks, 3);
    EXPECT_TRUE(s.reversed);
    // Each read starts from a new meter, so 120 is the default rise time and not a leftover.
    s = read("label\n");
    EXPECT_EQ(s.label, "") << "an empty label is not taken";
    EXPECT_FLOAT_EQ(s.riseTime, 120);
}

TEST(NeedleMeter, AnglesTicksAndNumbers) {
    NeedleMeterState s;
    const float deg = float(M_PI / 180);
    // The needle swings 38 degrees to either side, and values beyond the range stop at the ends.
    // Reversing only swaps the sign.
    EXPECT_NEAR(s.valueToAngle(-5), -38 * deg, 1e-6);
    EXPECT_NEAR(s.valueToAngle(40), 38 * deg, 1e-6);
    s.reversed = true;
    EXPECT_NEAR(s.valueToAngle(-5), 38 * deg, 1e-6);
    s.minorTicks = 0;
    EXPECT_EQ(s.dial().size(), 6u) << "major ticks only";
    s.minorTicks = 3;
    const std::vector<DialTick> d = s.dial();
    // Six major ticks leave five gaps with three minor ticks in each. Majors are 4 apart, so index
    // 4 is the next major.
    ASSERT_EQ(d.size(), 6u + 5u * 3u);
    EXPECT_FLOAT_EQ(d[1].value, 1);
    EXPECT_FLOAT_EQ(d[3].value, 3);
    EXPECT_FALSE(d[1].major);
    EXPECT_TRUE(d[4].major);
    EXPECT_EQ(NeedleMeterState::tickText(2.5f), "2.5");
    EXPECT_EQ(NeedleMeterState::tickText(12.25f), "12");
    EXPECT_EQ(NeedleMeterState::tickText(4), "4");
}

// After one time constant a first-order needle has covered 1 - 1/e of the way, about 0.632. Times
// are stored in ms while step takes seconds, hence the division by 1000.
TEST(NeedleMeter, FirstOrderBallisticsSettleAndStop) {
    NeedleMeterState s;
    s.target = 10;
    EXPECT_TRUE(s.step(1.0)) << "the first step records the time";
    EXPECT_FLOAT_EQ(s.displayed, 0);
    EXPECT_TRUE(s.step(1.0 + s.riseTime / 1000));
    EXPECT_NEAR(s.displayed / 10, 0.632, 0.01);
    s.displayed = 10;
    s.target = 0;
    s.lastUpdateTime = 5;
    s.step(5 + s.fallTime / 1000);
    EXPECT_NEAR((10 - s.displayed) / 10, 0.632, 0.01);
    double t = 6;
    // The bound on paints ends the loop if the needle never settles.
    int paints = 0;
    while (s.step(t += 0.1) && paints < 1000) ++paints;
    EXPECT_LT(paints, 1000);
    // The exponential only comes closer and closer to the target, so the exact 0 needs the snap,
    // and the snap is what lets step return false.
    EXPECT_EQ(s.displayed, 0) << "snapped to the target";
    EXPECT_FALSE(s.step(t + 1)) << "a settled needle asks for no paints";
    QVNeedleMeter m;
    m.setValueDouble(12);
    m.setValueDouble(std::nan(""));
    EXPECT_FLOAT_EQ(m.state.target, 12) << "a NaN target changes nothing";
}

} // namespace
} // namespace qv::test
