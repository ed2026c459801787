#include "audio_ui/waveform_decimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace qv {
namespace {

using Decimator = void (*)(const float*, uint32_t, SampleRange, PixelColumns&, int32_t,
                           const PositionMapping*);

std::vector<float> ramp(size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i) + 1.0f;
    return x;
}

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) v = d(rng);
    return x;
}

PixelColumns run(Decimator f, const std::vector<float>& x, SampleRange r, size_t columns, int32_t limit = 0,
                 const PositionMapping* mapping = nullptr) {
    PixelColumns out(columns);
    f(x.data(), static_cast<uint32_t>(x.size()), r, out, limit, mapping);
    return out;
}

PixelColumn exactScan(const std::vector<float>& x, size_t from, size_t to) {
    const auto [lo, hi] = std::minmax_element(x.begin() + from, x.begin() + to);
    return {*lo, *hi};
}

TEST(WaveformDecimation, RingWrapsNegativePositionsAndLinearDataClamps) {
    const std::vector<float> x = ramp(8); // x[i] = i + 1
    struct Case {
        Decimator f;
        std::vector<float> expected;
    } cases[] = {
        {decimateWrapLinear, {7, 8, 1, 2, 3, 4, 5, 6}},
        {decimateWrapStep, {7, 8, 1, 2, 3, 4, 5, 6}},
        {decimateLinear, {1, 1, 1, 2, 3, 4, 5, 6}},
        {decimateStep, {1, 1, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        const PixelColumns out = run(c.f, x, {-2.0, 6.0}, 8);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i].first, c.expected[i]) << i;
            EXPECT_FLOAT_EQ(out[i].second, c.expected[i]) << i;
        }
    }
}

TEST(WaveformDecimation, ScanLimitCountsFromTheColumnsFirstSample) {
    const std::vector<float> x = noise(1000, 3);
    for (Decimator f : {decimateLinear, decimateWrapLinear, decimateStep, decimateSpline}) {
        const PixelColumns limited = run(f, x, {0.0, 1000.0}, 1, 40);
        const PixelColumn first40 = exactScan(x, 0, 40);
        EXPECT_EQ(limited[0].first, first40.first);
        EXPECT_EQ(limited[0].second, first40.second);
        const PixelColumns all = run(f, x, {0.0, 1000.0}, 1, 0);
        const PixelColumn whole = exactScan(x, 0, 1000);
        EXPECT_EQ(all[0].first, whole.first);
        EXPECT_EQ(all[0].second, whole.second);
    }
}

TEST(WaveformDecimation, OneSamplePerColumnInterpolatesAndMoreScans) {
    const std::vector<float> x = {0.0f, 4.0f, 2.0f, 8.0f, 6.0f};
    // Span exactly 1: the value halfway between two samples.
    const PixelColumns exact = run(decimateLinear, x, {0.5, 4.5}, 4);
    const float halves[] = {2.0f, 3.0f, 5.0f, 7.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(exact[i].first, halves[i]);
        EXPECT_FLOAT_EQ(exact[i].second, halves[i]);
    }
    // Span 1.0001: the column scans x[0] and x[1].
    const PixelColumns wider = run(decimateLinear, x, {0.5, 1.5001}, 1);
    EXPECT_FLOAT_EQ(wider[0].first, 0.0f);
    EXPECT_FLOAT_EQ(wider[0].second, 4.0f);
}

TEST(WaveformDecimation, SplineAtASampleIsTheWeightedNeighbourhood) {
    const std::vector<float> x = {1.0f, 7.0f, -2.0f, 5.0f, 3.0f};
    for (Decimator f : {decimateSpline, decimateWrapSpline}) {
        const PixelColumns out = run(f, x, {1.0, 4.0}, 3);
        for (int k = 1; k <= 3; ++k) {
            const float expected = (x[k - 1] + 4.0f * x[k] + x[k + 1]) / 6.0f;
            EXPECT_NEAR(out[k - 1].first, expected, 1e-5f) << k;
        }
    }
}

TEST(WaveformDecimation, WildPositionsFinishWithTheClampedReads) {
    const std::vector<float> x = noise(64, 9);
    const PixelColumn whole = exactScan(x, 0, x.size());
    const PositionMapping nanMapping = [](double) { return std::numeric_limits<double>::quiet_NaN(); };
    const PositionMapping far = [](double a) { return a * 1e12; };
    // NaN maps to the most negative index, which clamps to the first sample.
    PixelColumns out = run(decimateStep, x, {0.0, 4.0}, 4, 0, &nanMapping);
    for (const PixelColumn& c : out) EXPECT_EQ(c.first, x[0]);
    // A column at 1e12 reads the last sample, with or without a scan limit.
    for (int32_t limit : {0, 40}) {
        out = run(decimateLinear, x, {1e12, 2e12}, 2, limit);
        for (const PixelColumn& c : out) EXPECT_EQ(c.second, x.back());
    }
    // A column from -1e12 to 1e12 covers every sample once.
    out = run(decimateLinear, x, {-1.0, 1.0}, 1, 0, &far);
    EXPECT_EQ(out[0].first, whole.first);
    EXPECT_EQ(out[0].second, whole.second);
    // A ring column wider than the ring reads the whole ring.
    out = run(decimateWrapLinear, x, {-1e12, 1e12}, 1, 0);
    EXPECT_EQ(out[0].first, whole.first);
    EXPECT_EQ(out[0].second, whole.second);
    out = run(decimateWrapStep, x, {10.0, 200.0}, 1, 0);
    EXPECT_EQ(out[0].first, whole.first);
    EXPECT_EQ(out[0].second, whole.second);
}

// A range moved by whole turns of the ring gives the same columns, however
// far from zero it starts (column bounds are not summed from the start).
TEST(WaveformDecimation, RangesMovedByWholeTurnsGiveTheSameColumns) {
    const std::vector<float> x = noise(100, 9);
    for (Decimator f : {decimateWrapStep, decimateWrapLinear, decimateWrapSpline}) {
        const PixelColumns near0 = run(f, x, {94.0, 94.0 + 2205.0}, 500, 40);
        for (const double shift : {32700.0, 64800.0, 1048500.0}) {
            const PixelColumns far = run(f, x, {94.0 + shift, 94.0 + shift + 2205.0}, 500, 40);
            for (size_t i = 0; i < near0.size(); ++i) {
                ASSERT_EQ(far[i].first, near0[i].first) << shift << " " << i;
                ASSERT_EQ(far[i].second, near0[i].second) << shift << " " << i;
            }
        }
    }
}

TEST(WaveformDecimation, RingScanMatchesTheModuloReads) {
    const std::vector<float> x = noise(50, 4);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-300.0, 300.0);
    for (int trial = 0; trial < 200; ++trial) {
        const double a = pos(rng), w = std::abs(pos(rng)) / 4.0 + 1.5;
        const PixelColumns out = run(decimateWrapStep, x, {a, a + w}, 1, trial % 2 ? 7 : 0);
        int64_t k = static_cast<int64_t>(a);
        int64_t end = static_cast<int64_t>(std::ceil(a + w));
        if (trial % 2) end = std::min(end, k + 7);
        float lo = x[((k % 50) + 50) % 50], hi = lo;
        for (int64_t j = k + 1; j < end; ++j) {
            lo = std::min(lo, x[((j % 50) + 50) % 50]);
            hi = std::max(hi, x[((j % 50) + 50) % 50]);
        }
        EXPECT_EQ(out[0].first, lo) << a << " " << w;
        EXPECT_EQ(out[0].second, hi) << a << " " << w;
    }
}

TEST(WaveformDecimation, EmptyDataLeavesColumnsAndChannelsFollowTheData) {
    PixelColumns c0(4, PixelColumn{7.0f, 9.0f}), c1(4, PixelColumn{7.0f, 9.0f});
    const std::vector<float> x = ramp(8), y = ramp(8);
    PlotDataDescriptor empty{x.data(), y.data(), 2, 0};
    decimateChannels(empty, {0.0, 8.0}, c0, c1, false, kDrawModeLinear, 40, nullptr);
    EXPECT_EQ(c0[2].first, 7.0f);
    EXPECT_EQ(c1[3].second, 9.0f);
    PlotDataDescriptor mono{x.data(), y.data(), 1, 8};
    decimateChannels(mono, {-2.0, 6.0}, c0, c1, true, kDrawModeLinear, 40, nullptr);
    EXPECT_FLOAT_EQ(c0[0].first, 7.0f); // x[6] and x[7] around the ring
    EXPECT_FLOAT_EQ(c0[0].second, 8.0f);
    EXPECT_FLOAT_EQ(c0[1].first, 1.0f);
    EXPECT_EQ(c1[0].first, 7.0f); // channel 1 untouched
    EXPECT_EQ(c1[0].second, 9.0f);
}

TEST(WaveformDecimation, FillToModes) {
    struct Case {
        int32_t mode;
        PixelColumn in, out;
    } cases[] = {
        {kFillToZero, {0.2f, 0.5f}, {0.0f, 0.5f}},
        {kFillToZero, {-0.5f, -0.2f}, {-0.5f, 0.0f}},
        {kFillToZero, {-0.1f, 0.3f}, {-0.1f, 0.3f}},
        {kFillToBottom, {0.2f, 0.5f}, {-1.0f, 0.5f}},
        {kFillToTop, {0.2f, 0.5f}, {0.2f, 1.0f}},
        {kFillToNone, {0.2f, 0.5f}, {0.2f, 0.5f}},
        {7, {0.2f, 0.5f}, {0.2f, 0.5f}},
    };
    for (const Case& c : cases) {
        PixelColumns cols{c.in};
        applyTraceFill(c.mode, cols, -1.0f, 1.0f);
        EXPECT_EQ(cols[0].first, c.out.first) << c.mode;
        EXPECT_EQ(cols[0].second, c.out.second) << c.mode;
    }
}

TEST(WaveformDecimation, SaturatingConversion) {
    EXPECT_EQ(saturatingToInt32(std::nan("")), INT32_MIN);
    EXPECT_EQ(saturatingToInt32(-1e300), INT32_MIN);
    EXPECT_EQ(saturatingToInt32(1e300), INT32_MAX);
    EXPECT_EQ(saturatingToInt32(-2.7), -2);
    EXPECT_EQ(saturatingToInt32(2147483647.5), INT32_MAX);
}

} // namespace
} // namespace qv
