/*
 * Manages one pixel block that is either owned and given back with std::free, or borrowed and
 * given back through release_. A non-null release_ is what tells the two apart, so freeing,
 * detaching and resizing all branch on it. Taking over another block first releases the current
 * one, then describes the new one.
 */
#include "render/image_buffer.h"

#include <cstdlib>

namespace qv {

void ImageBuffer::release() {
    if (release_)
        release_(userData_);
    else
        std::free(pixels_);
    // A second call does nothing more, since release_ is then null and std::free ignores null.
    // size_ and format_ are left to the caller.
    pixels_ = nullptr;
    byteSize_ = 0;
    userData_ = nullptr;
    release_ = nullptr;
    levelsFollow_ = texelsFollow_ = false;
}

void ImageBuffer::moveAssign(ImageBuffer& other) {
    // Without this test a self-move would free the very block it is about to take over.
    if (&other == this) return;
    release();
    size_ = other.size_;
    pixels_ = other.pixels_;
    byteSize_ = other.byteSize_;
    format_ = other.format_;
    userData_ = other.userData_;
    release_ = other.release_;
    levelsFollow_ = other.levelsFollow_;
    texelsFollow_ = other.texelsFollow_;
    other.levelsFollow_ = other.texelsFollow_ = false;
    other.size_ = 0;
    other.pixels_ = nullptr;
    other.byteSize_ = 0;
    other.format_ &= ~uint64_t(0xFFFFFFFF);
    other.userData_ = nullptr;
    other.release_ = nullptr;
}

void* ImageBuffer::detachPixels(uint64_t& outByteSize) {
    // The receiver gets a block it must free itself, so a borrowed one is refused and stays in
    // place.
    if (width() <= 0 || height() <= 0 || !pixels_ || release_) {
        outByteSize = 0;
        return nullptr;
    }
    void* p = pixels_;
    outByteSize = byteSize_;
    size_ = 0;
    pixels_ = nullptr;
    byteSize_ = 0;
    format_ &= ~uint64_t(0xFFFFFFFF);
    levelsFollow_ = texelsFollow_ = false;
    return p;
}

int32_t ImageBuffer::adoptPixels(uint64_t size, void* pixels, uint64_t format) {
    release();
    size_ = size;
    pixels_ = pixels;
    format_ = format;
    // The byte count follows from the dimensions: 5 x 5 pixels are 100 bytes as RGBA8, but 2 x 2
    // blocks or 64 bytes as BC7.
    const int64_t w = width(), h = height();
    if (w <= 0 || h <= 0)
        byteSize_ = 0;
    else if (format == kFormatBC7)
        // Whole 4 x 4 blocks of 16 bytes: what a compressed block copy holds.
        byteSize_ = uint64_t((w + 3) / 4) * uint64_t((h + 3) / 4) * 16;
    else
        byteSize_ = uint64_t(w) * uint64_t(h) * 4;
    return width();
}

void ImageBuffer::adoptExternal(uint64_t size, void* pixels, uint64_t format, void* userData,
                                ReleaseFn release) {
    this->release();
    size_ = size;
    pixels_ = pixels;
    format_ = format;
    userData_ = userData;
    release_ = release;
    byteSize_ = 0;
}

bool ImageBuffer::resize(uint64_t size, uint64_t format) {
    levelsFollow_ = texelsFollow_ = false;
    if (release_) {
        release_(userData_);
        pixels_ = nullptr;
        byteSize_ = 0;
        userData_ = nullptr;
        release_ = nullptr;
    }
    const int32_t w = int32_t(uint32_t(size)), h = int32_t(uint32_t(size >> 32));
    // A negative height is refused like a zero one: its byte count would
    // wrap around.
    if (w < 1 || h <= 0) {
        size_ = 0;
        format_ = format;
        return true;
    }
    uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
    // The block only grows, in steps of 256 bytes: 10 x 10 pixels need 400 and get 512.
    if (byteSize_ < bytes) {
        bytes = (bytes + 255) & ~uint64_t(255);
        void* grown = std::realloc(pixels_, bytes);
        // A failed realloc leaves the old block allocated, so pixels_ must keep it.
        if (!grown) return false;
        pixels_ = grown;
        byteSize_ = bytes;
    }
    size_ = size;
    format_ = format;
    return true;
}

} // namespace qv
