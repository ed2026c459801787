/*
 * Checks a min/max pyramid over stereo samples against a direct scan of the same samples. Seeded
 * random data goes through build, and the columns or ranges read back are compared with exact(),
 * which visits the samples themselves. Reads on block edges must match exactly, while others may
 * only be wider than the scan, never narrower. Further tests cover refused sizes, memory use,
 * reads outside the data and pyramids whose levels are too short. The last one checks when
 * decimateChannelsFromPeaks reads the pyramid and when it turns to the sample decimators.
 */
#include "audio_ui/peak_pyramid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qv {
namespace {

struct Stereo {
    std::vector<float> left, right;
    // The descriptor points into the two vectors, so it is valid while this object lives and
    // neither vector is resized. The count comes from left, so right must be as long.
    PlotDataDescriptor data() const {
        return {left.data(), right.data(), 2, static_cast<uint32_t>(left.size())};
    }
    const std::vector<float>& channel(uint32_t c) const { return c == 0 ? left : right; }
};

// The fixed seed makes a failure repeatable. The right channel is drawn separately and is twice as
// loud, so a read from the wrong channel shows up as a different value.
Stereo randomStereo(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, 0.3f);
    Stereo s{std::vector<float>(n), std::vector<float>(n)};
    for (size_t i = 0; i < n; ++i) {
        s.left[i] = d(rng);
        s.right[i] = d(rng) * 2.0f;
    }
    return s;
}

// The min/max of samples from..to - 1, both clamped into the data.
PixelColumn exact(const std::vector<float>& x, int64_t from, int64_t to) {
    // After clamping, at least one sample is left to scan: with 1000 samples, 1200..1300 becomes
    // 999..1000, the last sample. x must not be empty.
    const int64_t n = static_cast<int64_t>(x.size());
    from = std::clamp<int64_t>(from, 0, n - 1);
    to = std::clamp<int64_t>(to, from + 1, n);
    const auto [lo, hi] = std::minmax_element(x.begin() + from, x.begin() + to);
    return {*lo, *hi};
}

TEST(PeakPyramid, BuildRefusesBadSizesAndLaysOutChannels) {
    const Stereo s = randomStereo(1000, 1);
    PeakPyramid p;
    // 24 and 15 are not powers of two, and 8 is one but is still refused as a base block. A shift
    // of 0 would group blocks by one, so the levels would never shrink.
    for (auto [base, shift] : {std::pair{8u, 2u}, {24u, 2u}, {15u, 1u}, {16u, 0u}}) {
        EXPECT_FALSE(p.build(s.data(), base, shift)) << base << " " << shift;
        EXPECT_FALSE(p.usable());
    }
    // Refused with valid block sizes: the descriptor has no samples, and no pointer for its second
    // channel.
    EXPECT_FALSE(p.build(PlotDataDescriptor{s.left.data(), nullptr, 2, 0}, 16, 2));
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    // 1000 samples: 63 blocks (the last partial), then 16, 4, 1 per channel.
    ASSERT_EQ(p.levels.size(), 4u);
    // Entries for both channels together: 2 x 63, 2 x 16, 2 x 4 and 2 x 1. A level holds the first
    // channel's blocks and then the second's, hence the index c * 63 + 62 below.
    const size_t expected[] = {126, 32, 8, 2};
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(p.levels[k].size(), expected[k]);
    EXPECT_TRUE(p.usable());
    for (uint32_t c = 0; c < 2; ++c) {
        const PixelColumn whole = exact(s.channel(c), 0, 1000);
        EXPECT_EQ(p.levels[3][c].min, whole.first);
        EXPECT_EQ(p.levels[3][c].max, whole.second);
        // The 63rd block starts at 62 x 16 = 992 and has 8 samples left instead of 16.
        const PixelColumn tail = exact(s.channel(c), 992, 1000);
        EXPECT_EQ(p.levels[0][c * 63 + 62].min, tail.first);
        EXPECT_EQ(p.levels[0][c * 63 + 62].max, tail.second);
    }
}

TEST(PeakPyramid, TakesAboutASixthOfTheSamplesMemory) {
    const Stereo s = randomStereo(1 << 18, 2);
    PeakPyramid p;
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    size_t floats = 0;
    for (const auto& level : p.levels) floats += level.size() * 2;
    // Per channel, 262144 samples give 16384 + 4096 + ... + 1 = 21845 blocks of two floats. 43690
    // / 262144 is about 1/6.
    const double ratio = static_cast<double>(floats) / (2.0 * s.left.size());
    EXPECT_GT(ratio, 1.0 / 6.5);
    EXPECT_LT(ratio, 1.0 / 5.5);
}

TEST(PeakPyramid, ColumnsBracketTheExactScan) {
    const Stereo s = randomStereo(100000, 3);
    PeakPyramid p;
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    std::mt19937 rng(5);
    // Views may begin before the data or end after it. A column spans from under one sample (20 /
    // 300) up to 150000, so widths both below and far above the base block occur.
    std::uniform_int_distribution<int32_t> first(-20000, 110000), span(20, 150000), count(1, 300);
    PixelColumns out;
    for (int view = 0; view < 300; ++view) {
        const int32_t z = first(rng), w = span(rng), n = count(rng);
        const double d = static_cast<double>(w) / n;
        for (uint32_t c = 0; c < 2; ++c) {
            p.columns(z, w, n, c, out);
            ASSERT_EQ(out.size(), static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const double a = d * i + z, b = d * (i + 1) + z;
                if (a < 0.0 || b > 100000.0) continue; // partly outside: zero or clipped
                // The scan takes in the samples that the column touches in part. The cast rounds a
                // down because the check above has ruled out negative values.
                const PixelColumn e =
                    exact(s.channel(c), static_cast<int64_t>(a), static_cast<int64_t>(std::ceil(b)));
                // Blocks may reach past the column's ends, so the result may be wider than the
                // scan but must not miss a peak.
                EXPECT_LE(out[i].first, e.first) << view << " " << i;
                EXPECT_GE(out[i].second, e.second) << view << " " << i;
            }
        }
    }
}

TEST(PeakPyramid, ColumnsOnBlockEdgesEqualTheExactScan) {
    const Stereo s = randomStereo(1 << 17, 4);
    PeakPyramid p;
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    PixelColumns out;
    for (int32_t d : {16, 32, 64, 128, 256, 1024, 4096, 16384}) {
        // Keeps the last column inside the data: for d = 16384, n is 8 - 3 = 5 and the columns run
        // from 32768 to 114688 of 131072 samples.
        const int32_t n = std::min(200, (1 << 17) / d - 3);
        const int32_t z = 2 * d;
        // Start and width are multiples of d, so the columns consist of whole blocks and the
        // bracket becomes an equality.
        p.columns(z, d * n, n, 1, out);
        for (int32_t i = 0; i < n; ++i) {
            const PixelColumn e = exact(s.right, z + int64_t{d} * i, z + int64_t{d} * (i + 1));
            ASSERT_EQ(out[i].first, e.first) << d << " " << i;
            ASSERT_EQ(out[i].second, e.second) << d << " " << i;
        }
        const PixelColumn r = p.range(z, z + d, 1);
        EXPECT_EQ(r.first, out[0].first);
        EXPECT_EQ(r.second, out[0].second);
    }
}

TEST(PeakPyramid, ColumnsOutsideTheDataAreZero) {
    const Stereo s = randomStereo(4096, 6);
    PeakPyramid p;
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    PixelColumns out;
    p.columns(-1024, 8192, 8, 0, out); // 1024 samples per column
    // Column 0 covers -1024..0, columns 1 to 4 cover the 4096 samples, and 5 to 7 lie past the
    // end.
    for (int i : {0, 5, 6, 7}) {
        EXPECT_EQ(out[i].first, 0.0f) << i;
        EXPECT_EQ(out[i].second, 0.0f) << i;
    }
    const PixelColumn e = exact(s.left, 0, 1024);
    EXPECT_EQ(out[1].first, e.first);
    EXPECT_EQ(out[1].second, e.second);
    // A view of zero width gives zero columns too.
    p.columns(0, 0, 4, 0, out);
    EXPECT_EQ(out[3].second, 0.0f);
    p.columns(0, 4096, 4, 2, out); // no such channel
    EXPECT_EQ(out[0].first, 0.0f);
    EXPECT_EQ(p.range(0, 4096, 2).second, 0.0f);
}

TEST(PeakPyramid, LevelsWithoutABlockPerChannelReadNothing) {
    PeakPyramid p;
    p.channelCount = 2;
    p.sampleCount = 64;
    p.baseBlock = 16;
    p.levelShift = 2;
    // 64 samples in blocks of 16 need 4 entries per channel, but the level has one in total. Its
    // values are not zero, so reading it would show in the results.
    p.levels = {PeakPyramid::Level(1, PeakPyramid::Pair{-1.0f, 1.0f})};
    EXPECT_FALSE(p.usable());
    for (uint32_t c = 0; c < 2; ++c) {
        const PixelColumn r = p.range(0, 64, c);
        EXPECT_EQ(r.first, 0.0f);
        EXPECT_EQ(r.second, 0.0f);
    }
    PixelColumns out;
    p.columns(0, 64, 2, 1, out);
    EXPECT_EQ(out[1].second, 0.0f);
}

TEST(PeakPyramid, PathTakenFromTheBaseBlockSizeOn) {
    const Stereo s = randomStereo(1 << 16, 7);
    PeakPyramid p;
    ASSERT_TRUE(p.build(s.data(), 16, 2));
    const size_t columns = 100;
    PixelColumns c0(columns), c1(columns), e0(columns), e1(columns);
    // 15.9 samples per column: the linear-data decimators, not the ring ones.
    SampleRange below{-100.0, -100.0 + 15.9 * columns};
    decimateChannelsFromPeaks(s.data(), p, below, c0, c1, kDrawModeLinear, 40, nullptr);
    decimateLinear(s.left.data(), 1 << 16, below, e0, 40, nullptr);
    decimateLinear(s.right.data(), 1 << 16, below, e1, 40, nullptr);
    for (size_t i = 0; i < columns; ++i) {
        EXPECT_EQ(c0[i].first, e0[i].first);
        EXPECT_EQ(c1[i].second, e1[i].second);
    }
    // 16 per column: the pyramid.
    SampleRange at{32.3, 32.3 + 16.0 * columns};
    decimateChannelsFromPeaks(s.data(), p, at, c0, c1, kDrawModeLinear, 40, nullptr);
    // The range 32.3..1632.3 is widened to whole samples, 32..1633, before the pyramid is asked
    // for its columns.
    p.columns(32, 1633 - 32, static_cast<int32_t>(columns), 1, e1);
    for (size_t i = 0; i < columns; ++i) EXPECT_EQ(c1[i].second, e1[i].second);
    // With a mapping each column reads the range of its mapped ends.
    const PositionMapping f = [](double a) { return 2.0 * a + 5.5; };
    SampleRange mapped{10.0, 3210.0};
    decimateChannelsFromPeaks(s.data(), p, mapped, c0, c1, kDrawModeLinear, 40, &f);
    const double step = 3200.0 / columns;
    double a = 10.0;
    // A column is 32 positions wide. The first runs from 10 to 42, which maps to 25.5..89.5 and so
    // reads samples 25..90.
    for (size_t i = 0; i < columns; ++i) {
        const double u = f(a);
        a += step;
        const double w = f(a);
        const PixelColumn r =
            p.range(static_cast<int64_t>(std::floor(u)), static_cast<int64_t>(std::ceil(w)), 0);
        EXPECT_EQ(c0[i].first, r.first) << i;
        EXPECT_EQ(c0[i].second, r.second) << i;
    }
    // An unusable pyramid falls back to the decimators.
    PeakPyramid broken = p;
    // The top level had one entry per channel. With a single one left the pyramid is unusable,
    // although the range used below is wide enough for it.
    broken.levels.back().resize(1);
    decimateChannelsFromPeaks(s.data(), broken, at, c0, c1, kDrawModeLinear, 40, nullptr);
    decimateLinear(s.left.data(), 1 << 16, at, e0, 40, nullptr);
    for (size_t i = 0; i < columns; ++i) EXPECT_EQ(c0[i].first, e0[i].first);
}

} // namespace
} // namespace qv
