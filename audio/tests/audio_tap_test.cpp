#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_tap.h"

namespace {

using qva::AudioTap;

std::vector<float> ramp(uint32_t from, uint32_t count) {
    std::vector<float> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<float>(from + i);
    return v;
}

TEST(AudioTap, KeepsTheMostRecentSamples) {
    auto tap = std::make_unique<AudioTap>();
    // 40000 samples in blocks of 1000.
    for (uint32_t b = 0; b < 40; ++b) {
        const std::vector<float> block = ramp(b * 1000, 1000);
        const float* ch[2] = {block.data(), block.data()};
        tap->write(ch, 2, 1000);
    }
    EXPECT_EQ(tap->writePosition(), 40000u);
    std::vector<float> out(40000, -1.0f);
    tap->readSamples(0, out.data(), 0, 40000);
    for (uint32_t i = 0; i < 7232; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    for (uint32_t i = 7232; i < 40000; ++i) ASSERT_EQ(out[i], static_cast<float>(i)) << i;

    // Reading past the write position gives zeros for the missing part.
    std::vector<float> tail(10, -1.0f);
    tap->readSamples(1, tail.data(), 39995, 10);
    EXPECT_EQ(tail[4], 39999.0f);
    EXPECT_EQ(tail[5], 0.0f);
    tap->readSamples(1, tail.data(), 50000, 10);
    EXPECT_EQ(tail[0], 0.0f);
}

TEST(AudioTap, DuplicatesMonoAndConfigures) {
    auto tap = std::make_unique<AudioTap>();
    tap->configure(48000.0, 256, 5);
    EXPECT_EQ(tap->channelCount(), 2u);
    tap->configure(48000.0, 256, 0);
    EXPECT_EQ(tap->channelCount(), 1u);
    EXPECT_EQ(tap->blockSize(), 256u);
    const std::vector<float> mono = ramp(1, 8);
    const float* ch[1] = {mono.data()};
    tap->write(ch, 1, 8);
    float right[8];
    tap->readSamples(1, right, 0, 8);
    EXPECT_EQ(right[7], 8.0f);
    tap->write(nullptr, 1, 8);
    tap->write(ch, 0, 8);
    EXPECT_EQ(tap->writePosition(), 8u);
    tap->configure(44100.0, 64, 2);
    EXPECT_EQ(tap->writePosition(), 0u);
}

// A reader on another thread that takes the write position and reads the
// frames just before it must find both channels of them written.
TEST(AudioTap, BothChannelsAreWrittenBeforeThePositionMoves) {
    auto tap = std::make_unique<AudioTap>();
    constexpr uint32_t kBlock = 4096, kRead = 256;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(kBlock), right(kBlock);
        for (uint64_t at = 0; !done.load(std::memory_order_relaxed); at += kBlock) {
            for (uint32_t j = 0; j < kBlock; ++j) left[j] = right[j] = float((at + j) & 0xFFFF);
            const float* ch[2] = {left.data(), right.data()};
            tap->write(ch, 2, kBlock);
        }
    });
    std::vector<float> l(kRead), r(kRead);
    int checked = 0, wrong = 0;
    while (checked < 2000) {
        const uint64_t end = tap->writePosition();
        if (end < kRead) continue;
        const uint64_t start = end - kRead;
        tap->readSamples(0, l.data(), start, kRead);
        tap->readSamples(1, r.data(), start, kRead);
        // The writer lapped the ring while we read: the frames are gone. A
        // block it is writing has not moved the position yet but already
        // overwrites up to a block beyond it.
        if (tap->writePosition() + kBlock - start > AudioTap::kRingSize) continue;
        ++checked;
        for (uint32_t i = 0; i < kRead; ++i)
            if (l[i] != float((start + i) & 0xFFFF) || r[i] != l[i]) ++wrong;
    }
    done = true;
    audio.join();
    EXPECT_EQ(wrong, 0);
}

struct CountingConsumer final : qva::TapConsumer {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::chrono::milliseconds hold{0};
    uint32_t lastCount = 0;
    void consume(const qva::TapBlock& b) override {
        inside = true;
        lastCount = b.channelCount;
        std::this_thread::sleep_for(hold);
        ++calls;
        inside = false;
    }
};

TEST(AudioTap, ConsumerGetsTwoChannelsAndTheRestIsZeroed) {
    auto tap = std::make_unique<AudioTap>();
    std::vector<std::vector<float>> chans(4, std::vector<float>(16, 1.0f));
    float* ptrs[4] = {chans[0].data(), chans[1].data(), chans[2].data(), chans[3].data()};
    EXPECT_FALSE(tap->feedConsumer(ptrs, 4, 16));
    EXPECT_EQ(chans[3][0], 1.0f); // untouched without a consumer
    CountingConsumer consumer;
    tap->setConsumer(&consumer);
    EXPECT_TRUE(tap->feedConsumer(ptrs, 4, 16));
    EXPECT_EQ(consumer.lastCount, 2u);
    EXPECT_EQ(chans[1][5], 1.0f);
    for (int c = 2; c < 4; ++c)
        for (float s : chans[c]) EXPECT_EQ(s, 0.0f);
    tap->setConsumer(nullptr);
}

TEST(AudioTap, RemovingTheConsumerWaitsForTheRunningCall) {
    auto tap = std::make_unique<AudioTap>();
    CountingConsumer consumer;
    consumer.hold = std::chrono::milliseconds(50);
    tap->setConsumer(&consumer);
    std::vector<float> a(8), b(8);
    float* ptrs[2] = {a.data(), b.data()};
    std::thread audio([&] { tap->feedConsumer(ptrs, 2, 8); });
    while (!consumer.inside) std::this_thread::yield();
    tap->setConsumer(nullptr);
    // The call has ended by the time the removal returns.
    EXPECT_EQ(consumer.calls.load(), 1);
    EXPECT_FALSE(consumer.inside.load());
    audio.join();
}

TEST(AudioTap, WatcherSeesEveryWrittenBlock) {
    struct Watcher final : qva::TapWatcher {
        int blocks = 0;
        uint32_t channels = 0;
        const float* second = nullptr;
        int32_t wantedChannels(const float* const*, uint32_t, uint32_t) override { return 1; }
        void block(const qva::TapBlock& b) override {
            ++blocks;
            channels = b.channelCount;
            second = b.channels[1];
        }
    } watcher;
    auto tap = std::make_unique<AudioTap>();
    EXPECT_FALSE(tap->hasWatcher());
    tap->setWatcher(&watcher);
    const std::vector<float> mono(4, 0.5f);
    const float* ch[1] = {mono.data()};
    tap->write(ch, 1, 4);
    EXPECT_EQ(watcher.blocks, 1);
    EXPECT_EQ(watcher.channels, 1u);
    EXPECT_EQ(watcher.second, mono.data());
    tap->setWatcher(nullptr);
    tap->write(ch, 1, 4);
    EXPECT_EQ(watcher.blocks, 1);
}

} // namespace
