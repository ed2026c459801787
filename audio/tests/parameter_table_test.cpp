#include <gtest/gtest.h>

#include "audio/channel_layout.h"
#include "audio/parameter_table.h"

namespace {

TEST(CurveKinds, MapBothWaysConsistently) {
    // Rows of every curve kind: a value survives to-normalised and back.
    qva::ParameterRow log;
    log.minimum = 20, log.maximum = 20000, log.curve = qva::CurveKind::Logarithmic;
    EXPECT_NEAR(qva::toNormalizedRow(log, 632.455f), 0.5f, 1e-4);
    qva::ParameterRow kinds[5];
    kinds[0].curve = qva::CurveKind::SquareRoot;
    kinds[1].curve = qva::CurveKind::Square;
    kinds[2].curve = qva::CurveKind::Power, kinds[2].curveParameter = 3;
    kinds[3].curve = qva::CurveKind::OffsetLog, kinds[3].curveParameter = 0.1f;
    kinds[4].curve = qva::CurveKind::BipolarPower, kinds[4].curveParameter = 2;
    for (qva::ParameterRow& r : kinds) {
        r.minimum = -1, r.maximum = 3;
        for (float x : {-1.0f, 0.0f, 0.7f, 2.5f, 3.0f}) {
            const float n = qva::toNormalizedRow(r, x);
            EXPECT_GE(n, 0.0f);
            EXPECT_LE(n, 1.0f);
            EXPECT_NEAR(qva::fromNormalizedRow(r, n), x, 1e-4) << static_cast<int>(r.curve) << " " << x;
        }
    }
    EXPECT_NEAR(qva::toNormalizedRow(log, 20000.0f), 1.0f, 1e-6);
    EXPECT_NEAR(qva::fromNormalizedRow(log, 0.5f), 632.455f, 0.01f);
    qva::ParameterRow piece; // logarithmic below 1, linear above
    piece.minimum = 0.25f, piece.maximum = 3, piece.curve = qva::CurveKind::LogBelowOne;
    EXPECT_NEAR(qva::toNormalizedRow(piece, 1.0f), 0.5f, 1e-6);
    EXPECT_NEAR(qva::fromNormalizedRow(piece, 0.5f), 1.0f, 1e-6);
    EXPECT_NEAR(qva::fromNormalizedRow(piece, 1.0f), 3.0f, 1e-6);
}

TEST(ChannelLayouts, TableAndCounts) {
    EXPECT_STREQ(qva::channelLayoutInfo(200).name, "None");
    EXPECT_STREQ(qva::channelLayoutInfo(3).name, "Stereo");
    EXPECT_EQ(qva::channelLayoutInfo(14).channels, 16);
    EXPECT_EQ(qva::channelLayoutInfo(16).speakers[8], 19);
    EXPECT_EQ(qva::busLayoutCode(0), 0);
    EXPECT_EQ(qva::busLayoutCode(1), 2);
    EXPECT_EQ(qva::busLayoutCode(2), 3);
    EXPECT_EQ(qva::busLayoutCode(6), 1);

    qva::PluginDescriptor d;
    d.mainInputs = 2, d.mainOutputs = 2;
    const uint16_t configs[] = {0x0303, 0x0302, 0x0707};
    d.busConfigs = configs, d.busConfigCount = 3;
    EXPECT_TRUE(d.validateLayouts());
    EXPECT_EQ(d.findLayout(2, 3), 1);
    EXPECT_EQ(d.channelLayouts(9), 0x0303);
    const uint16_t bad[] = {0x0302}; // mono input on a stereo-input descriptor
    d.busConfigs = bad, d.busConfigCount = 1;
    EXPECT_FALSE(d.validateLayouts());
    const uint16_t noInput[] = {0x0303, 0x0300}; // input code 0 with main inputs
    d.busConfigs = noInput, d.busConfigCount = 2;
    EXPECT_FALSE(d.validateLayouts());
    d.busConfigs = nullptr;
    EXPECT_FALSE(d.validateLayouts());

    qva::ParameterGroup groups[] = {{1, "a", -1}, {2, "b", 0}, {2, "c", 0}};
    qva::PluginDescriptor g;
    g.groups = groups, g.groupCount = 2;
    EXPECT_TRUE(g.validateGroups());
    g.groupCount = 3; // duplicate id
    EXPECT_FALSE(g.validateGroups());
    groups[1].parent = 1; // a group may only hang below an earlier one
    g.groupCount = 2;
    EXPECT_FALSE(g.validateGroups());
}

} // namespace
