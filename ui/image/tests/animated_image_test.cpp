/*
 * Tests GIF decoding at two levels: the frame decoder on its own, and the animated image that
 * turns its output into a texture and a timed sequence. Input files are written in memory, and the
 * expected pixels and delays come from a second reader of the same bytes, so a mistake in the
 * decoder cannot hide in its own expectations. Playback runs on a fake clock: a test loads,
 * starts, moves the time and lets the message queue deliver what is due. The recording drawing
 * environment shows which textures are still held.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/image_buffer.h"
#include "testing/ui_env/recording_drawing_env.h"
#include "ui/image/animated_image.h"
#include "ui/image/image_decode.h"
#include "ui/image/tests/allocation_probe.h"
#include "ui/image/tests/gif_test_support.h"

namespace {

using namespace qv;
using qv::test::GifFrameSpec;

// Values stay in 0 to 15, for a palette of 16. A step of one in `seed` shifts every pixel by 3
// modulo 16, so neighbouring frames differ everywhere: pixel 8 is 41 % 16 = 9 for seed 0 and 44 %
// 16 = 12 for seed 1.
std::vector<uint8_t> frameIndices(int w, int h, int seed) {
    std::vector<uint8_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t((i * 5 + size_t(seed) * 3 + i / 7) % 16);
    return v;
}

// Makes one frame per delay and seeds its picture with the frame's index. Delays are in hundredths
// of a second, while the decoders report milliseconds: 5 here reads back as 50.
std::vector<uint8_t> gif(int w, int h, const std::vector<int>& centiseconds) {
    std::vector<GifFrameSpec> frames;
    for (size_t i = 0; i < centiseconds.size(); ++i)
        frames.push_back({frameIndices(w, h, int(i)), centiseconds[i]});
    return qv::test::writeGif(w, h, frames);
}

TEST(GifFrames, MatchGiflibsOwnReading) {
    const std::vector<uint8_t> file = gif(13, 9, {5, 7, 3, 12});
    std::vector<uint8_t> want;
    std::vector<int> wantDelays;
    int wantFrames = 0;
    ASSERT_TRUE(qv::test::readGif(file, want, wantDelays, wantFrames));
    GifFrames frames;
    // A result of 0 means decoded and 2 refused. The last argument limits the pixels of the whole
    // animation; 0 sets no limit of the caller's, so these 13 * 9 * 4 = 468 pixels pass.
    ASSERT_EQ(decodeGifFrames(file.data(), file.size(), frames, 0), 0);
    EXPECT_EQ(frames.frameCount, wantFrames);
    EXPECT_EQ(frames.width, 13);
    EXPECT_EQ(frames.height, 9);
    EXPECT_EQ(frames.pixels, want);
    EXPECT_EQ(frames.delays, (std::vector<int32_t>(wantDelays.begin(), wantDelays.end())));
    EXPECT_EQ(frames.delays[0], 50);
    // The still-image road takes the first frame.
    ImageBuffer image;
    ASSERT_EQ(decodeRgbaImage(file.data(), file.size(), image), kImageDecoded);
    EXPECT_EQ(std::memcmp(image.pixels(), want.data(), 13 * 9 * 4), 0);
}

TEST(GifFrames, RestoringThePreviousPictureReadsTheFramesAlreadyDecoded) {
    // Disposal 3 makes stb_image read the picture two frames back; its own
    // loop pointed that before its buffer and kept it across reallocs.
    std::vector<GifFrameSpec> specs;
    // Six frames cover both situations: the first two have no picture two frames back, the later
    // ones do.
    for (int i = 0; i < 6; ++i) specs.push_back({frameIndices(8, 8, i), 2, DISPOSE_PREVIOUS});
    const std::vector<uint8_t> file = qv::test::writeGif(8, 8, specs);
    std::vector<uint8_t> want;
    std::vector<int> delays;
    int count = 0;
    ASSERT_TRUE(qv::test::readGif(file, want, delays, count));
    GifFrames frames;
    ASSERT_EQ(decodeGifFrames(file.data(), file.size(), frames, 0), 0);
    EXPECT_EQ(frames.frameCount, 6);
    EXPECT_EQ(frames.pixels, want) << "opaque whole-screen frames: disposal changes nothing";
}

TEST(GifFrames, LimitsAreCheckedBeforeDecoding) {
    const std::vector<uint8_t> file = gif(10, 10, {1, 1, 1});
    GifFrames frames;
    // The limit counts the pixels of the frames together and is inclusive: 10 * 10 * 3 = 300 fails
    // at 299 and passes at 300.
    EXPECT_EQ(decodeGifFrames(file.data(), file.size(), frames, 299), 2);
    EXPECT_EQ(decodeGifFrames(file.data(), file.size(), frames, 300), 0);
    // A small file claiming a 16000 x 16000 screen with three images: past
    // 0x1FFFFFFF pixels, refused without decoding a frame.
    std::vector<uint8_t> huge = file;
    // Bytes 6 to 9 hold the screen's width and height, low byte first, so 0x80 0x3E reads as
    // 0x3E80 = 16000. One such picture has 256,000,000 pixels, below the bound; three make
    // 768,000,000, so the frame count has to enter the check.
    huge[6] = huge[8] = 0x80;
    huge[7] = huge[9] = 0x3E;
    EXPECT_EQ(decodeGifFrames(huge.data(), huge.size(), frames, 0), 2);
    // The data stops after the width, before the header is complete.
    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
    EXPECT_EQ(decodeGifFrames(junk, sizeof junk, frames, 0), 2);
    EXPECT_EQ(decodeGifFrames(nullptr, 0, frames, 0), 2);
}

class AnimatedImageTest : public ::testing::Test {
protected:
    // Takes the time since `start`, not a step from the last call, then delivers the messages that
    // are due.
    void advanceTo(double seconds) {
        env.backend.now = start + seconds;
        queue.processMessages();
    }
    kmo_test::RecordingDrawingEnv env;
    MessageQueue queue;
    double start = 1000.0;
    void SetUp() override { env.backend.now = start; }
};

TEST_F(AnimatedImageTest, FramesAndTheirDisplayTimes) {
    const std::vector<uint8_t> file = gif(10, 10, {0, 5, 2});
    AnimatedImage image(&queue);
    ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(image.frameCount(), 3);
    EXPECT_EQ(image.pixels().size(), 1200u);
    // A delay of 0 in the file becomes 100 ms.
    EXPECT_EQ(image.delays(), (std::vector<int32_t>{100, 50, 20}));
    std::vector<uint8_t> want;
    std::vector<int> delays;
    int frames = 0;
    ASSERT_TRUE(qv::test::readGif(file, want, delays, frames));
    EXPECT_EQ(std::memcmp(image.pixels().data() + 800, want.data() + 800, 400), 0) << "frame 2 from byte 800";
    EXPECT_NE(image.texture(), 0xFFFF);
    EXPECT_FALSE(image.playing()) << "plays only after start";

    image.start(nullptr);
    image.start(nullptr); // no second timer
    advanceTo(0.099);
    EXPECT_EQ(image.currentFrame(), 0);
    advanceTo(0.101);
    EXPECT_EQ(image.currentFrame(), 1) << "one timer: one step";
    // The probes hold whether a delay counts from the due time or from the late delivery. Frame 1
    // ends at 0.150 or 0.151, between 0.149 and 0.152; frame 2 ends at 0.170 or 0.172, before
    // 0.173.
    advanceTo(0.149);
    EXPECT_EQ(image.currentFrame(), 1);
    advanceTo(0.152);
    EXPECT_EQ(image.currentFrame(), 2);
    advanceTo(0.173);
    EXPECT_EQ(image.currentFrame(), 0) << "repeats";
    advanceTo(0.274);
    EXPECT_EQ(image.currentFrame(), 1);
}

TEST_F(AnimatedImageTest, LoadingAgainStopsTheAnimation) {
    const std::vector<uint8_t> first = gif(4, 4, {1, 1});
    const std::vector<uint8_t> second = gif(6, 3, {2, 2, 2});
    AnimatedImage image(&queue);
    ASSERT_TRUE(image.loadFromMemory(first.data(), first.size()));
    image.start(nullptr);
    // Shows that a message was pending, without which finding none after the second load would
    // prove nothing.
    ASSERT_NE(image.findMessage(QVID(AnimatedImage::kFrameMessage)), nullptr);
    ASSERT_TRUE(image.loadFromMemory(second.data(), second.size()));
    EXPECT_FALSE(image.playing());
    EXPECT_EQ(image.findMessage(QVID(AnimatedImage::kFrameMessage)), nullptr);
    EXPECT_EQ(image.width(), 6);
    EXPECT_EQ(env.layer.sizes.size(), 1u) << "the first texture was released";
    // Far past the first file's 10 ms delay, so a leftover message would have moved the new
    // animation on.
    advanceTo(1.0);
    EXPECT_EQ(image.currentFrame(), 0);
    image.start(nullptr);
    // 30 ms after the restart falls between the first step at 20 ms and the second at 40 ms.
    advanceTo(1.03);
    EXPECT_EQ(image.currentFrame(), 1);
}

TEST_F(AnimatedImageTest, StillOrRejectedGifsDoNotLoad) {
    const std::vector<uint8_t> still = gif(4, 4, {1});
    AnimatedImage image(&queue);
    EXPECT_FALSE(image.loadFromMemory(still.data(), still.size()));
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(image.loadFromMemory(junk, sizeof junk));
    EXPECT_FALSE(image.load("/no/such.gif"));
    EXPECT_EQ(image.frameCount(), 0);
    EXPECT_TRUE(env.layer.sizes.empty());
    image.start(nullptr);
    EXPECT_FALSE(image.playing());
}

// stb_image composes every frame at the screen's size, whatever the images
// cover: a few bytes can claim a picture of gigabytes. Both roads, the
// still picture (first frame) and the animation (every frame), refuse such
// a claim from the file's header, before allocating it.
TEST_F(AnimatedImageTest, ScreenClaimsPastTheDecodersLimitAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // The still road can differ from the animation: 1025 frames exceed the limit together, but
        // the first alone is 65,536 pixels.
        bool stillDecodes;
    };
    const Case cases[] = {
        {"a 16 KB file claiming a 16384 x 16384 screen", qv::test::sparseGif(16384, 16384, 2, 16384), false},
        {"a 1 KB file claiming 4096 x 4096, more pixels a byte than LZW codes fill",
         qv::test::sparseGif(4096, 4096, 2, 1100), false},
        {"1025 frames of 256 x 256, together past the limit", qv::test::sparseGif(256, 256, 1025), true},
    };
    ASSERT_GT(int64_t(256) * 256 * 1025, kMaxDecodedPixels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.file.size(), 1000u);
        // Created after the case files are built, so their memory is not counted, and alive across
        // both decodes.
        qv::test::LargestAllocation largest;
        ImageBuffer still;
        EXPECT_EQ(decodeRgbaImage(c.file.data(), c.file.size(), still),
                  c.stillDecodes ? kImageDecoded : kImageUndecodable);
        AnimatedImage image(&queue);
        EXPECT_FALSE(image.loadFromMemory(c.file.data(), c.file.size()));
        EXPECT_EQ(image.frameCount(), 0);
        // Without the sanitizer hook the probe reads 0 and the bound would pass untested. The
        // bound of 4 MiB leaves room for the third case's still picture of 262,144 bytes, while
        // one 4096 x 4096 picture takes 64 MiB.
        if (qv::test::LargestAllocation::available()) {
            EXPECT_LT(largest.bytes(), size_t(4) << 20) << "refused before the frames were allocated";
        }
    }
    // Within the limit the same shapes load.
    const std::vector<uint8_t> small = qv::test::sparseGif(256, 256, 3);
    AnimatedImage image(&queue);
    ASSERT_TRUE(image.loadFromMemory(small.data(), small.size()));
    EXPECT_EQ(image.pixels().size(), 256u * 256 * 4 * 3);
}

TEST_F(AnimatedImageTest, DeletingDropsThePendingFrame) {
    const std::vector<uint8_t> file = gif(4, 4, {1, 1});
    auto image = std::make_unique<AnimatedImage>(&queue);
    ASSERT_TRUE(image->loadFromMemory(file.data(), file.size()));
    image->start(nullptr);
    // Deleted while its 10 ms frame message is pending; the destructor has to release the texture
    // and withdraw the message from the queue, which outlives the image.
    image.reset();
    EXPECT_TRUE(env.layer.sizes.empty());
    advanceTo(1.0); // nothing left to deliver to the deleted object (ASan)
}

} // namespace
