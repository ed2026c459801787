#include "platform/png_codec.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>

namespace qv::platform {

namespace {

uint32_t readBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A PNG whose chunk claims more bytes than the file holds is a truncated
// file or a size claim: refused unread. So is one whose header claims more
// image data than its file could inflate to, before the picture is
// allocated.
bool chunksFit(const uint8_t* bytes, uint64_t length) {
    if (length >= 26 && std::memcmp(bytes + 12, "IHDR", 4) == 0) {
        static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        const uint64_t w = readBigEndian(bytes + 16), h = readBigEndian(bytes + 20);
        const uint64_t bits = uint64_t(bytes[24]) * (bytes[25] < 7 ? kChannels[bytes[25]] : 4);
        if (w <= 0xFFFFFFu && h <= 0xFFFFFFu && h * ((w * bits + 7) / 8 + 1) > length * 1032) return false;
    }
    for (uint64_t at = 8; at + 8 <= length;) {
        const uint64_t chunk = readBigEndian(bytes + at);
        if (chunk + 12 > length - at) return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
        at += 12 + chunk;
    }
    return true;
}

// libpng reports a fatal error through the error callback, which must not
// return: it jumps back to the frame that called setjmp over libpng's own
// C frames and the plain-data callbacks, leaving no destructor unrun.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk) do not stop the picture.
void ignoreWarning(png_structp, png_const_charp) {}

struct Reader {
    const uint8_t* bytes;
    uint64_t length;
    uint64_t at;
};

void readBytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->length - r->at) png_error(png, "truncated");
    std::memcpy(out, r->bytes + r->at, n);
    r->at += n;
}

uint8_t* giveUp(png_structp png, png_infop info, uint8_t* pixels, png_bytep* rows) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(pixels);
    return nullptr;
}

// Appends to the output; a failed growth is a libpng error, raised once
// the exception is over.
void writeBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

} // namespace

bool isPng(const uint8_t* bytes, uint64_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && length >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

// Everything in this frame is plain data: a jump back to setjmp skips no
// destructor. What changes after setjmp and is read after the jump is
// volatile.
uint8_t* decodePngRgba(const uint8_t* bytes, uint64_t length, const PngLimits& limits, int32_t& w,
                       int32_t& h) {
    if (!isPng(bytes, length) || limits.maxSide <= 0 || !chunksFit(bytes, length)) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignoreWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) return giveUp(png, nullptr, nullptr, nullptr);
    Reader reader{bytes, length, 0};
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) return giveUp(png, info, pixels, rows);
    // IHDR past the side limit is an error of libpng's own. Checksums are
    // not checked (a damaged chunk decodes as it stands); the data is
    // still read with every other check.
    png_set_user_limits(png, png_uint_32(limits.maxSide), png_uint_32(limits.maxSide));
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(png, &reader, &readBytes);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || uint64_t(width) * height > limits.maxPixels)
        return giveUp(png, info, pixels, rows);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // What libpng forgives from here on (data past the picture, a damaged
    // chunk after it) fails the decode; damaged chunks before it do not.
    if (limits.exactImageData) png_set_benign_errors(png, 0);
    const size_t stride = size_t(width) * 4;
    if (png_get_rowbytes(png, info) != stride) return giveUp(png, info, pixels, rows);
    pixels = static_cast<uint8_t*>(std::malloc(stride * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) return giveUp(png, info, pixels, rows);
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + stride * y;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    w = int32_t(width);
    h = int32_t(height);
    return pixels;
}

// The same rule as the decoder's frame: plain data only; the output is
// emptied after a jump.
bool encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, PngEffort effort,
               std::vector<uint8_t>& output) {
    output.clear();
    if (!pixels || width < 1 || height < 1 || (channels != 1 && channels != 4)) return false;
    if (uint64_t(width) * uint64_t(height) * uint64_t(channels) > kMaxPngEncodeBytes) return false;
    // A first guess at the file's size: an eighth of the pixels' bytes.
    output.reserve(size_t(width) * size_t(height) * size_t(channels) / 8);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        output.clear();
        return false;
    }
    png_set_write_fn(png, &output, &writeBytes, &flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (effort == PngEffort::Fast) {
        png_set_compression_level(png, 5);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    const size_t stride = size_t(width) * size_t(channels);
    for (int32_t y = 0; y < height; ++y) png_write_row(png, pixels + stride * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace qv::platform
