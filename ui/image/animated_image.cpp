/*
 * Decodes a GIF into memory as full RGBA frames and plays them through one texture. The block
 * structure is walked first, so the size of all frames is checked before stb_image allocates them,
 * and the result is checked again afterwards. A successful load leaves frame 0 in the texture.
 * Starting posts a delayed message, and each message received shows the next frame and posts
 * another, until stopping clears the playing flag that every step tests.
 */
#include "ui/image/animated_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/byte_buffer.h"
#include "render/renderer_access.h"
#include "ui/core/widget.h"
#include "ui/image/decode_limits.h"
#include "ui/image/image_decode.h"
#include "ui/image/stb_codecs.h"

namespace qv {

namespace {

constexpr uint64_t kMaxGifPixels = 0x1FFFFFFF;
// stb_image composes every frame at the full screen size. A GIF holding
// fewer than one byte per 65536 pixels of its frames is a size claim, not
// a picture: refused before the frames are allocated.
constexpr uint64_t kGifPixelsPerByte = 65536;

// Walks a GIF's blocks without decoding them: the logical screen size
// (every frame stb_image gives has it) and the number of images. False for
// a file that is not a GIF; a truncated or broken tail just ends the count.
bool scanGif(const uint8_t* p, uint64_t n, uint32_t& width, uint32_t& height, uint64_t& images) {
    // The signature takes 6 bytes and the screen descriptor 7, so the fields read below all lie
    // within the first 13.
    if (n < 13 || std::memcmp(p, "GIF8", 4) != 0) return false;
    width = uint32_t(p[6] | p[7] << 8);
    height = uint32_t(p[8] | p[9] << 8);
    images = 0;
    uint64_t at = 13;
    // The low three bits give the size of the colour table: a value of 7 means 3 << 8 = 768 bytes,
    // 256 colours of 3 bytes.
    if (p[10] & 0x80) at += 3u << ((p[10] & 7) + 1);
    // Each sub-block is a length byte and that many bytes, and a zero length ends the chain. The
    // position may end up past n on a truncated file, which the conditions of both loops catch.
    auto skipSubBlocks = [&] {
        while (at < n && p[at] != 0) at += 1u + p[at];
        ++at;
    };
    while (at < n) {
        const uint8_t kind = p[at++];
        if (kind == 0x2C) {
            // The image descriptor has 9 bytes after its marker, the last being the packed field.
            // An image without a full descriptor is not counted.
            if (at + 9 > n) break;
            const uint8_t packed = p[at + 8];
            at += 9;
            if (packed & 0x80) at += 3u << ((packed & 7) + 1);
            ++at; // LZW minimum code size
            skipSubBlocks();
            // An image whose data is cut short still counts, since its frame could still be
            // allocated at full size.
            ++images;
        } else if (kind == 0x21) {
            ++at; // label
            skipSubBlocks();
        } else {
            break; // trailer or a broken file
        }
    }
    return true;
}

bool withinLimits(uint64_t w, uint64_t h, uint64_t images, int64_t pixelLimit) {
    // Sides below 2^16 and fewer images than bytes: the product cannot wrap.
    const uint64_t pixels = w * h * (images ? images : 1);
    return pixels <= kMaxGifPixels && (pixelLimit <= 0 || pixels <= uint64_t(pixelLimit));
}

} // namespace

int32_t decodeGifFrames(const uint8_t* bytes, uint64_t length, GifFrames& frames, int64_t pixelLimit) {
    if (!bytes || length == 0 || length > uint64_t(INT_MAX)) return 2;
    uint32_t screenW = 0, screenH = 0;
    uint64_t images = 0;
    if (!scanGif(bytes, length, screenW, screenH, images)) return 2;
    // Three bounds apply: all frames together, one screen, and all frames against the file's
    // length. For 1000 bytes, one screen may have at most 4096000 pixels and all frames 65536000.
    if (!withinLimits(screenW, screenH, images, pixelLimit) ||
        uint64_t(screenW) * screenH > claimablePixels(bytes, length) ||
        uint64_t(screenW) * screenH * (images ? images : 1) > length * kGifPixelsPerByte)
        return 2;
    // The decoder gets the total limits too, so it does not depend on the number of images counted
    // above.
    uint64_t maxPixels = std::min(kMaxGifPixels, length * kGifPixelsPerByte);
    if (pixelLimit > 0) maxPixels = std::min(maxPixels, uint64_t(pixelLimit));
    int w = 0, h = 0, count = 0;
    int* delays = nullptr;
    uint8_t* pixels = stb::loadGifFrames(bytes, int(length), delays, w, h, count, maxPixels);
    // Negative values become 0 before the cast; as unsigned numbers they would turn into huge
    // sizes.
    const uint64_t total =
        uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0) * uint64_t(count > 0 ? count : 0);
    if (!pixels || w <= 0 || h <= 0 || count <= 0 || total > kMaxGifPixels ||
        (pixelLimit > 0 && total > uint64_t(pixelLimit))) {
        stb::freeImage(pixels);
        stb::freeImage(delays);
        return 2;
    }
    frames.width = w;
    frames.height = h;
    frames.frameCount = count;
    frames.pixels.assign(pixels, pixels + total * 4);
    // Every frame starts at 100 ms and only delays of at least 1 replace that: 0 and 50 become 100
    // and 50.
    frames.delays.assign(size_t(count), 100);
    for (int i = 0; i < count; ++i)
        if (delays && delays[i] >= 1) frames.delays[size_t(i)] = delays[i];
    stb::freeImage(pixels);
    stb::freeImage(delays);
    return 0;
}

AnimatedImage::~AnimatedImage() {
    stop();
    if (texture_ != 0xFFFF) releaseTexture(texture_);
}

bool AnimatedImage::load(jx::StringView path) {
    jx::ByteBuffer bytes;
    if (!bytes.appendFromFile(path)) return false;
    return loadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), uint64_t(bytes.length()));
}

bool AnimatedImage::loadFromMemory(const uint8_t* bytes, uint64_t length) {
    // The old animation is dropped before the new bytes are looked at, so a failed load leaves an
    // empty image and not the previous one.
    stop();
    if (texture_ != 0xFFFF) releaseTexture(texture_);
    texture_ = 0xFFFF;
    pixels_.clear();
    delays_.clear();
    width_ = height_ = frameCount_ = currentFrame_ = 0;
    GifFrames frames;
    if (decodeGifFrames(bytes, length, frames, kMaxDecodedPixels) != 0 || frames.frameCount < 2 ||
        frames.width > 65535 || frames.height > 65535)
        return false;
    pixels_ = std::move(frames.pixels);
    delays_ = std::move(frames.delays);
    width_ = frames.width;
    height_ = frames.height;
    frameCount_ = frames.frameCount;
    // The pixel data begins with frame 0, which matches the current frame reset above.
    if (width_ > 0 && height_ > 0 && !pixels_.empty())
        texture_ = createTexture(uint16_t(width_), uint16_t(height_), pixels_.data(), 1, kTextureFlags);
    return true;
}

void AnimatedImage::start(QVWidget* widget) {
    // A second start while playing would post a second chain of messages and advance the frames
    // twice as often.
    if (playing_ || frameCount_ < 2) return;
    widget_ = widget;
    playing_ = true;
    scheduleNextFrame();
}

// Clearing the flag makes a message that still arrives do nothing. The current frame is kept, so a
// later start goes on from there.
void AnimatedImage::stop() {
    playing_ = false;
    deleteMessage(QVID(kFrameMessage));
}

void AnimatedImage::scheduleNextFrame() {
    if (!playing_ || frameCount_ <= 1) return;
    // The delay belongs to the frame now on show; 50 ms are posted as 0.05 seconds.
    const int32_t delay = delays_[size_t(currentFrame_)];
    postMessageDelayed(QVID(kFrameMessage), nullptr, (delay < 1 ? 100 : delay) * 0.001);
}

void AnimatedImage::onMessageReceived(Message& message) {
    if (message.id.value != kFrameMessage || !playing_) return;
    // The last frame is followed by the first: with 3 frames, 2 becomes 0. Playing requires at
    // least 2 frames, so the divisor is never 0.
    currentFrame_ = (currentFrame_ + 1) % frameCount_;
    if (texture_ != 0xFFFF) {
        const size_t frameBytes = size_t(width_) * size_t(height_) * 4;
        updateTextureRegion(texture_, 0, 0, width_, height_,
                            pixels_.data() + size_t(currentFrame_) * frameBytes);
    }
    if (widget_) widget_->invalidate();
    scheduleNextFrame();
}

} // namespace qv
