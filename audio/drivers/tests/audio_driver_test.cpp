/*
 * Tests the helpers shared by audio drivers: the sample rate list, the endpoint id table, the FIFO
 * between two audio streams and the planar sample buffer. The FIFO tests write numbered frames, so
 * a sample's value tells which frame was delivered, skipped or dropped. A FIFO must be allocated
 * before it carries audio, and it returns silence until enough frames have gathered. The buffer
 * test follows one storage block through several size changes.
 */
#include "audio/drivers/audio_driver.h"
#include "audio/drivers/buffer_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qva {
namespace {

TEST(StandardRates, NativeRateJoinsTheListOnceInOrder) {
    const std::vector<uint32_t> standard = standardRatesWith(44100);
    ASSERT_EQ(standard.size(), 11u);
    EXPECT_EQ(standard.front(), 8000u);
    EXPECT_EQ(standard.back(), 192000u);

    const std::vector<uint32_t> odd = standardRatesWith(37800);
    ASSERT_EQ(odd.size(), 12u);
    auto at = std::find(odd.begin(), odd.end(), 37800u);
    ASSERT_NE(at, odd.end());
    EXPECT_EQ(*(at - 1), 32000u);
    EXPECT_EQ(*(at + 1), 44100u);
    EXPECT_TRUE(std::is_sorted(odd.begin(), odd.end()));

    // A rate above the highest standard one goes last, and zero adds nothing.
    EXPECT_EQ(standardRatesWith(384000).back(), 384000u);
    EXPECT_EQ(standardRatesWith(0).size(), 11u);
}

TEST(EndpointIdTable, IdsAreOneBasedAndStable) {
    EndpointIdTable table;
    EXPECT_EQ(table.lookup(0), nullptr);
    EXPECT_EQ(table.lookup(1), nullptr);
    EXPECT_EQ(table.getOrAdd("default"), 1u);
    EXPECT_EQ(table.getOrAdd("hw:CARD=PCH,DEV=0"), 2u);
    EXPECT_EQ(table.getOrAdd("default"), 1u); // seen again: same id
    EXPECT_EQ(table.getOrAdd("plughw:1,0"), 3u);
    ASSERT_NE(table.lookup(2), nullptr);
    EXPECT_EQ(*table.lookup(2), "hw:CARD=PCH,DEV=0");
    EXPECT_EQ(table.lookup(4), nullptr);
    // The loopback id is reserved outside the table, so it finds no name.
    EXPECT_EQ(table.lookup(kLoopbackDeviceId), nullptr);
    // 64-bit FNV-1a.
    EXPECT_EQ(EndpointIdTable::hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(EndpointIdTable::hash("a"), 0xaf63dc4c8601ec8cull);
}

// Writes frames numbered from `first` (channel 1 negated).
void writeRamp(DuplexFifo& fifo, uint32_t first, uint32_t frames) {
    std::vector<float> planar(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        planar[i] = float(first + i);
        planar[frames + i] = -float(first + i);
    }
    fifo.write(planar.data(), frames);
}

TEST(DuplexFifo, PrimesAfterThresholdThenDeliversInOrder) {
    DuplexFifo fifo;
    ASSERT_TRUE(fifo.allocate(2, 100, 16, 48));
    EXPECT_EQ(fifo.capacity(), 128u);
    std::vector<float> out(2 * 16, 7.0f);

    // The threshold is the read size plus the third allocate argument. The failed read consumes
    // nothing, so once 8 more frames make 32, delivery starts at frame 1.
    writeRamp(fifo, 1, 24); // fewer than 16 + 16 frames: not primed yet
    EXPECT_EQ(fifo.read(out.data(), 16), 0);
    EXPECT_FALSE(fifo.primed());
    for (float v : out) EXPECT_EQ(v, 0.0f);

    writeRamp(fifo, 25, 8);
    EXPECT_EQ(fifo.read(out.data(), 16), 0);
    EXPECT_TRUE(fifo.primed());
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], float(1 + i));
        EXPECT_EQ(out[16 + i], -float(1 + i));
    }
}

TEST(DuplexFifo, SkipsOldestWhenOverfullAndUnprimesWhenDry) {
    DuplexFifo fifo;
    ASSERT_TRUE(fifo.allocate(2, 64, 8, 16));
    std::vector<float> out(2 * 8);
    // The 24 newest frames stay, so output starts at frame 36; reading 8 leaves 16. The result 1
    // reports the skip.
    writeRamp(fifo, 0, 60); // 60 > 8 + 16: skip the oldest 36
    EXPECT_EQ(fifo.read(out.data(), 8), 1);
    EXPECT_EQ(out[0], 36.0f);
    EXPECT_EQ(out[7], 43.0f);
    EXPECT_EQ(fifo.available(), 16u);

    EXPECT_EQ(fifo.read(out.data(), 8), 0);
    // This empties the FIFO exactly, which is not running dry: it stays primed, so the next read
    // delivers its 3 frames instead of waiting for the threshold.
    EXPECT_EQ(fifo.read(out.data(), 8), 0);
    writeRamp(fifo, 100, 3);
    EXPECT_EQ(fifo.read(out.data(), 8), 2); // ran dry: 3 frames then zeros
    EXPECT_EQ(out[2], 102.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[8 + 2], -102.0f);
    EXPECT_EQ(out[8 + 3], 0.0f);
    EXPECT_FALSE(fifo.primed());
}

TEST(DuplexFifo, DropsWhatDoesNotFitAndWrapsAround) {
    DuplexFifo fifo;
    ASSERT_TRUE(fifo.allocate(1, 16, 0, 16));
    std::vector<float> in(40);
    for (int i = 0; i < 40; ++i) in[i] = float(i);
    // The earliest frames are kept, 0 to 15, and the later ones are dropped.
    fifo.write(in.data(), 40); // only 16 fit
    EXPECT_EQ(fifo.available(), 16u);
    std::vector<float> out(10);
    EXPECT_EQ(fifo.read(out.data(), 10), 0);
    EXPECT_EQ(out[9], 9.0f);
    // Frames 10 to 15 are still waiting, so these ten fill the FIFO again and must follow them:
    // index 5 holds 15 and index 6 holds 20.
    fifo.write(in.data() + 20, 10); // wraps past the end of the storage
    std::vector<float> rest(16);
    EXPECT_EQ(fifo.read(rest.data(), 16), 0);
    EXPECT_EQ(rest[5], 15.0f);
    EXPECT_EQ(rest[6], 20.0f);
    EXPECT_EQ(rest[15], 29.0f);

    DuplexFifo empty; // never allocated: reads silence
    out.assign(10, 3.0f);
    EXPECT_EQ(empty.read(out.data(), 10), 0);
    EXPECT_EQ(empty.available(), 0u);
}

TEST(BufferView, FillRepeatsSourcesAndZeroFramesKeepTheStorage) {
    BufferView view;
    ASSERT_TRUE(view.setSize(2, 100));
    EXPECT_EQ(view.capacityBytes(), 1024u); // 800 bytes rounded up to 256
    const float* storage = view.storage();
    std::vector<float> mono(100, 0.5f);
    const float* sources[1] = {mono.data()};
    // One source feeds two channels, so channel 1 repeats it.
    view.fill(sources, 1, 100);
    EXPECT_TRUE(view.dirty());
    EXPECT_EQ(view.channel(0)[99], 0.5f);
    EXPECT_EQ(view.channel(1)[0], 0.5f);
    EXPECT_EQ(view.channel(1), view.channel(0) + 100);

    ASSERT_TRUE(view.setSize(2, 0));
    EXPECT_EQ(view.channel(0), nullptr);
    EXPECT_EQ(view.channel(1), nullptr);
    EXPECT_EQ(view.storage(), storage); // kept for the next block
    ASSERT_TRUE(view.setSize(2, 64));
    EXPECT_EQ(view.storage(), storage);
    // This is float 127 of the storage, which fill had set to 0.5, so zero shows that resizing
    // clears old samples.
    EXPECT_EQ(view.channel(1)[63], 0.0f);
    // Two channels of 2^30 four-byte samples make 2^33 bytes, which would become 0 in 32-bit
    // arithmetic.
    EXPECT_FALSE(view.setSize(2, 0x40000000u)); // 8 GiB: refused, not wrapped
}

} // namespace
} // namespace qva
