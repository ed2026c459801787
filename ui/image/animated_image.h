#pragma once
// Animated GIF images: every frame decoded at load time, one renderer
// texture that a frame timer (a delayed message of the UI context's queue)
// refreshes with the next frame before asking its widget to repaint. UI
// thread only.
#include <cstdint>
#include <vector>

#include "base/immutable_string.h"
#include "base/message_queue.h"

namespace qv {

class QVWidget;

struct GifFrames {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
    std::vector<uint8_t> pixels; // RGBA8 frames, each width x height x 4 bytes
    std::vector<int32_t> delays; // milliseconds, each at least 1
};

// Every frame of a GIF: 0, or 2 for bytes stb_image rejects, images of
// more than 0x1FFFFFFF pixels over all frames (or past a positive
// pixelLimit), or a screen larger than one picture of the image loader may
// be or than the file's bytes can fill. The sizes are checked from the
// file's structure before any frame is decoded.
int32_t decodeGifFrames(const uint8_t* bytes, uint64_t length, GifFrames& frames, int64_t pixelLimit);

class AnimatedImage : public MessageHandler {
public:
    static constexpr uint32_t kFrameMessage = 0x261C1CEB;
    // The sampling flags of its texture.
    static constexpr uint32_t kTextureFlags = 0x56;

    AnimatedImage() = default;
    explicit AnimatedImage(MessageQueue* queue) : MessageHandler(queue) {}
    // Stops the timer and releases the texture.
    ~AnimatedImage() override;

    // Reads the whole file through the virtual file system; false when it
    // cannot be read or is not an animation of 2 frames or more.
    bool load(jx::StringView path);
    // Stops and empties the image, then takes the frames of the GIF; false
    // (the image stays empty) for one frame, a rejected GIF, sides above
    // 65535 or more than kMaxDecodedPixels over all frames (refused before
    // they are decoded). A texture that cannot be made does not fail the
    // load.
    bool loadFromMemory(const uint8_t* bytes, uint64_t length);
    // Starts playing, repainting the widget at each frame; nothing while
    // playing or with fewer than 2 frames.
    void start(QVWidget* widget);
    void onMessageReceived(Message& message) override;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t frameCount() const { return frameCount_; }
    int32_t currentFrame() const { return currentFrame_; }
    uint16_t texture() const { return texture_; }
    bool playing() const { return playing_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const std::vector<int32_t>& delays() const { return delays_; }

private:
    void stop();
    void scheduleNextFrame();

    std::vector<uint8_t> pixels_;
    std::vector<int32_t> delays_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frameCount_ = 0;
    int32_t currentFrame_ = 0;
    uint16_t texture_ = 0xFFFF;
    QVWidget* widget_ = nullptr;
    bool playing_ = false;
};

} // namespace qv
