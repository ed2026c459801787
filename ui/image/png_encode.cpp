/*
 * Encodes RGBA or grey pixels as PNG, into memory or a file, and appends bytes as Base64 text.
 */
#include "ui/image/png_encode.h"

#include "base/platform_file_system.h"
#include "platform/png_codec.h"

namespace qv {

namespace {

platform::PngEffort effortOf(int32_t mode) {
    // Any mode other than kPngFastMode means the small setting.
    return mode == kPngFastMode ? platform::PngEffort::Fast : platform::PngEffort::Small;
}

bool writeEncodedPng(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode,
                     int32_t channels) {
    if (!path) return false;
    std::vector<uint8_t> png;
    // The picture is encoded in memory first, so a failure here leaves an existing file untouched.
    if (!platform::encodePng(pixels, width, height, channels, effortOf(mode), png)) return false;
    // A fresh temporary file beside the path, renamed over it when whole.
    jx::ImmutableString error;
    // The error text is dropped; callers learn only whether the write succeeded.
    return jx::writeFileAtomically(jx::StringView(path), png.data(), png.size(), error);
}

} // namespace

bool encodePngToMemory(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& output,
                       int32_t mode) {
    return platform::encodePng(pixels, width, height, 4, effortOf(mode), output);
}

bool writePngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode) {
    return writeEncodedPng(path, pixels, width, height, mode, 4);
}

bool writeGreyPngFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t mode) {
    return writeEncodedPng(path, pixels, width, height, mode, 1);
}

// Text is added after what output already holds. The bytes must not lie inside output, since
// growing it can move its memory.
void appendBase64(std::vector<uint8_t>& output, const uint8_t* bytes, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    output.reserve(output.size() + (length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes become four 6-bit indices, highest first: 1, 2, 3 gives "AQID".
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) output.push_back(uint8_t(kAlphabet[(v >> shift) & 63]));
    }
    if (i == length) return;
    // One or two bytes remain, and the missing bits are zero: 1 alone gives "AQ==", 1 and 2 give
    // "AQI=".
    const bool pair = length - i == 2;
    const uint32_t v = uint32_t(bytes[i]) << 16 | (pair ? uint32_t(bytes[i + 1]) << 8 : 0);
    output.push_back(uint8_t(kAlphabet[v >> 18]));
    output.push_back(uint8_t(kAlphabet[(v >> 12) & 63]));
    output.push_back(pair ? uint8_t(kAlphabet[(v >> 6) & 63]) : uint8_t('='));
    output.push_back('=');
}

} // namespace qv
