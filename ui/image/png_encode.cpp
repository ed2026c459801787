#include "ui/image/png_encode.h"

#include <mutex>

#include "base/platform_file_system.h"
#include "ui/image/stb_codecs.h"

namespace qv {

namespace {

std::mutex& settingsLock() {
    static std::mutex lock;
    return lock;
}

// Encodes under the settings lock, restoring the settings on every path.
uint8_t* encodeLocked(const uint8_t* pixels, int32_t width, int32_t height, int32_t mode, int& length,
                      int channels = 4) {
    length = 0;
    if (!pixels || width < 1 || height < 1) return nullptr;
    // stb_image_write sizes its buffers in int.
    if (uint64_t(width) * uint64_t(height) * uint64_t(channels) > 0x3FFFFFFFu) return nullptr;
    std::lock_guard<std::mutex> hold(settingsLock());
    int& level = stb::pngCompressionLevel();
    int& filter = stb::pngForcedFilter();
    const int savedLevel = level, savedFilter = filter;
    if (mode == kPngFastMode) {
        level = 5;
        filter = 0;
    }
    uint8_t* png = stb::writePngToMemory(pixels, width * channels, width, height, length, channels);
    level = savedLevel;
    filter = savedFilter;
    return png;
}

} // namespace

bool encodePngToMemory(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& output,
                       int32_t mode) {
    output.clear();
    if (!pixels || width < 1 || height < 1) return false;
    int length = 0;
    uint8_t* png = encodeLocked(pixels, width, height, mode, length);
    if (!png) return false;
    output.reserve(size_t(width) * size_t(height) / 2);
    output.assign(png, png + length);
    stb::freeImage(png);
    return true;
}

namespace {

bool writeEncodedPng(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode,
                     int channels) {
    if (!path || !pixels || width < 1 || height < 1) return false;
    int length = 0;
    uint8_t* png = encodeLocked(pixels, width, height, mode, length, channels);
    if (!png) return false;
    // A fresh temporary file beside the path, renamed over it when whole.
    jx::ImmutableString error;
    const bool ok = jx::writeFileAtomically(jx::StringView(path), png, size_t(length), error);
    stb::freeImage(png);
    return ok;
}

} // namespace

bool writePngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode) {
    return writeEncodedPng(path, pixels, width, height, mode, 4);
}

bool writeGreyPngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode) {
    return writeEncodedPng(path, pixels, width, height, mode, 1);
}

void appendBase64(std::vector<uint8_t>& output, const uint8_t* bytes, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    output.reserve(output.size() + (length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) output.push_back(uint8_t(kAlphabet[(v >> shift) & 63]));
    }
    if (i == length) return;
    const bool pair = length - i == 2;
    const uint32_t v = uint32_t(bytes[i]) << 16 | (pair ? uint32_t(bytes[i + 1]) << 8 : 0);
    output.push_back(uint8_t(kAlphabet[v >> 18]));
    output.push_back(uint8_t(kAlphabet[(v >> 12) & 63]));
    output.push_back(pair ? uint8_t(kAlphabet[(v >> 6) & 63]) : uint8_t('='));
    output.push_back('=');
}

PngSettings currentPngSettings() {
    std::lock_guard<std::mutex> hold(settingsLock());
    return {stb::pngCompressionLevel(), stb::pngForcedFilter()};
}

} // namespace qv
