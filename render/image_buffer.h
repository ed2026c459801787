#pragma once
// ImageBuffer: decoded pixels on their way from a decoder to the atlas or a
// texture. The memory is owned (C allocator) or borrowed with a release
// callback.
#include <cstdint>

namespace qv {

class ImageBuffer {
public:
    using ReleaseFn = void (*)(void* userData);
    static constexpr uint64_t kFormatRGBA8 = 0;
    static constexpr uint64_t kFormatBC7 = 4;

    ImageBuffer() = default;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ImageBuffer(ImageBuffer&& other) noexcept { moveAssign(other); }
    ImageBuffer& operator=(ImageBuffer&& other) noexcept {
        moveAssign(other);
        return *this;
    }
    ~ImageBuffer() { release(); }

    static uint64_t packSize(int32_t w, int32_t h) {
        return uint64_t(uint32_t(w)) | uint64_t(uint32_t(h)) << 32;
    }

    void release();
    void moveAssign(ImageBuffer& other);
    void* detachPixels(uint64_t& outByteSize);
    // Takes a C-allocator block: w x h x 4 bytes for RGBA8, whole blocks of
    // 16 bytes (ceil(w / 4) x ceil(h / 4) x 16) for BC7. Never fails.
    int32_t adoptPixels(uint64_t size, void* pixels, uint64_t format);
    void adoptExternal(uint64_t size, void* pixels, uint64_t format, void* userData, ReleaseFn release);
    bool resize(uint64_t size, uint64_t format);

    int32_t width() const { return int32_t(uint32_t(size_)); }
    int32_t height() const { return int32_t(uint32_t(size_ >> 32)); }
    uint64_t size() const { return size_; }
    void* pixels() const { return pixels_; }
    uint64_t byteSize() const { return byteSize_; }
    uint64_t format() const { return format_; }
    bool borrowed() const { return release_ != nullptr; }
    // BC7 blocks followed at once by their reduced levels (RGBA8, as a
    // texture's kTextureLevelsFollow hands them over), with texels: their
    // decoded texels first (kTextureTexelsFollow); cleared whenever the
    // pixels change hands.
    bool levelsFollow() const { return levelsFollow_; }
    bool texelsFollow() const { return texelsFollow_; }
    void setLevelsFollow(bool follow, bool texels = false) {
        levelsFollow_ = follow && pixels_ && format_ == kFormatBC7;
        texelsFollow_ = levelsFollow_ && texels;
    }

private:
    uint64_t size_ = 0;
    void* pixels_ = nullptr;
    uint64_t byteSize_ = 0;
    uint64_t format_ = 0;
    void* userData_ = nullptr;
    ReleaseFn release_ = nullptr;
    bool levelsFollow_ = false, texelsFollow_ = false;
};

} // namespace qv
