// The level meters: the playback meters' latch, held peak and history, and
// what the horizontal and the volume meter draw.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_ui/level_meters.h"

namespace qv::test {
namespace {

// The times given to setLevelAt are in nanoseconds. Passing them in by hand lets the tests cross
// the hold time without waiting.
constexpr int64_t kMs = 1000000;

// The vertical meter drops a NaN altogether. The horizontal one stores it in value, but its level
// and history stay as they were, so both counts remain 1 from the -12 alone.
TEST(PlaybackMeter, NanChangesOnlyTheHorizontalValue) {
    HorizontalPlaybackMeter h;
    VerticalPlaybackMeter v;
    h.setLevelAt(-12, 0);
    v.setLevelAt(-12, 0);
    h.setLevelAt(std::nan(""), kMs);
    v.setLevelAt(std::nan(""), kMs);
    EXPECT_TRUE(std::isnan(h.value));
    EXPECT_FLOAT_EQ(h.level, -12);
    EXPECT_FLOAT_EQ(v.value, -12);
    EXPECT_FLOAT_EQ(v.level, -12);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(v.count, 1);
    QVHorizontalPlaybackMeter widget;
    widget.setValueDouble(std::nan(""));
    EXPECT_TRUE(std::isnan(widget.getValueDouble()));
    EXPECT_EQ(widget.meter.count, 0);
}

TEST(PlaybackMeter, ClipLatchStaysOnceTheMaximumIsReached) {
    HorizontalPlaybackMeter h;
    // Just below 0 dB does not latch, and exactly 0 does. The later -50 shows that a quiet level
    // never clears the latch.
    h.setLevelAt(-0.01, 0);
    EXPECT_FALSE(h.clipLatch);
    h.setLevelAt(0, kMs);
    EXPECT_TRUE(h.clipLatch);
    h.setLevelAt(-50, 2 * kMs);
    EXPECT_TRUE(h.clipLatch);
    EXPECT_FLOAT_EQ(h.highestPeak, 0);
}

TEST(PlaybackMeter, HistoryKeepsTheLast256WithinTheHoldTime) {
    VerticalPlaybackMeter v;
    v.setLevelAt(-1, 0); // the loudest, first in
    // 257 levels go in within 256 ms, so none is old enough to expire. Only the limit of 256
    // entries can push out the -1, which leaves the last level, -37.44, as the loudest.
    for (int i = 1; i <= 256; ++i) v.setLevelAt(-40 + i * 0.01, i * kMs);
    EXPECT_EQ(v.count, 256);
    EXPECT_NEAR(v.heldPeak, -40 + 2.56, 1e-4) << "the oldest was dropped";
    // Levels older than 600 ms leave at the next value; without one the peak stays.
    v.setLevelAt(-50, 2000 * kMs);
    EXPECT_EQ(v.count, 1);
    EXPECT_FLOAT_EQ(v.heldPeak, -50);
    HorizontalPlaybackMeter h;
    h.setLevelAt(-20, 0);
    // At 599 ms the -20 is still held. At 601 ms it has expired, and the -30, only 2 ms old, takes
    // over.
    h.setLevelAt(-30, 599 * kMs);
    EXPECT_FLOAT_EQ(h.heldPeak, -20);
    h.setLevelAt(-70, 601 * kMs);
    EXPECT_FLOAT_EQ(h.heldPeak, -30);
    h.setLevelAt(-70, 1300 * kMs);
    EXPECT_FLOAT_EQ(h.heldPeak, -60) << "the horizontal meter's floor";
}

TEST(PlaybackMeter, HorizontalPlan) {
    HorizontalPlaybackMeter h;
    // The width of 108 splits into a 100 wide bar, a gap of 2 and a clip square as wide as the
    // height of 6, so the square starts at 10 + 100 + 2 = 112.
    h.x = 10, h.y = 5, h.width = 108, h.height = 6;
    MeterFill f[5];
    ASSERT_EQ(h.plan(f), 2) << "a silent meter: no bar and no held-peak line";
    EXPECT_EQ((std::vector<float>{f[0].x, f[0].y, f[0].w, f[0].h}), (std::vector<float>{10, 5, 100, 6}));
    EXPECT_EQ((std::vector<float>{f[1].x, f[1].y, f[1].w, f[1].h}), (std::vector<float>{112, 5, 6, 6}));
    EXPECT_EQ(f[1].colour, h.colours.clipOff);
    struct Case {
        float level;
        uint32_t held;
    };
    const Case cases[] = {{-54, h.colours.low}, {-30, h.colours.mid}, {-6, h.colours.high}};
    for (const Case& c : cases) {
        // Each case works on a copy of the silent meter, so no held peak carries over from the
        // case before.
        HorizontalPlaybackMeter m = h;
        m.setLevelAt(c.level, 0);
        ASSERT_EQ(m.plan(f), 5);
        EXPECT_TRUE(f[2].gradient);
        // -54 gives 6 pixels, -30 gives 50 and -6 gives 90.
        EXPECT_EQ(f[2].w, std::floor((c.level + 60) / 60 * 100));
        EXPECT_EQ(f[2].colour, m.colours.low);
        EXPECT_EQ(f[2].endColour, m.colours.high);
        // The gradient ends at the full bar's right edge, 10 + 100, and not at the end of the
        // filled part, so a colour keeps its place whatever the level.
        EXPECT_EQ(f[2].x1, 110);
        EXPECT_EQ(f[3].colour, c.held) << c.level;
        EXPECT_EQ(f[3].w, 1);
        EXPECT_EQ(f[4].colour, m.colours.highestPeakLine);
    }
}

TEST(VolumeMeter, LimitsLevelsAndIgnoresNan) {
    QVVolumeMeter m;
    m.setValueDouble(20);
    EXPECT_FLOAT_EQ(m.level(), 10);
    EXPECT_TRUE(m.clipLit());
    m.setValueDouble(-70);
    EXPECT_FLOAT_EQ(m.level(), -60);
    m.setValueDouble(-30);
    m.setValueDouble(std::nan(""));
    EXPECT_FLOAT_EQ(m.level(), -30);
}

TEST(VolumeMeter, BarAndScaleGeometry) {
    QVVolumeMeter m;
    m.setRect({0, 0, 30, 128}); // bar 10 wide, length 120
    m.setValueDouble(-30);
    MeterFill f[3];
    ASSERT_EQ(m.plan(f), 3);
    // The bar keeps 4 pixels free above and below. The end cap takes the top 4 of its 120, which
    // leaves 116 for the fill.
    EXPECT_EQ((std::vector<float>{f[0].x, f[0].y, f[0].w, f[0].h}), (std::vector<float>{0, 4, 10, 120}));
    EXPECT_EQ((std::vector<float>{f[1].y, f[1].h}), (std::vector<float>{4, 4}));
    EXPECT_EQ(f[1].colour, m.colours().endCap);
    EXPECT_EQ((std::vector<float>{f[2].y, f[2].h}), (std::vector<float>{124 - 58, 58})) << "half of 116";
    EXPECT_EQ(f[2].colour, m.colours().gradientStart);
    VolumeMeterTick t[32];
    // Ticks run upward from the bottom of the bar, and label holds the number without its minus
    // sign.
    ASSERT_EQ(m.ticks(t, 32), 21);
    EXPECT_TRUE(t[0].major);
    EXPECT_EQ(t[0].label, 60);
    EXPECT_EQ(t[0].y, 124);
    EXPECT_EQ(t[0].x, 12);
    EXPECT_EQ(t[0].length, 5);
    EXPECT_FALSE(t[1].major);
    EXPECT_EQ(t[1].length, 2);
    EXPECT_EQ(t[20].label, 0);
    EXPECT_EQ(t[20].y, 8) << "0 dB at the top of the filled length";
}

} // namespace
} // namespace qv::test
