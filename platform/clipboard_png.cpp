#include "platform/clipboard_png.h"

#include <climits>
#include <cstring>

#include <zlib.h>

#include "platform/clipboard_bitmap.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS (1 << 15)
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace qv::platform {

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr uint32_t chunkType(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint8_t(t[3]);
}

// The bytes of the filtered scanlines an image header asks for.
uint64_t rawSize(uint32_t w, uint32_t h, uint32_t bitsPerPixel, bool interlaced) {
    auto pass = [&](uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) -> uint64_t {
        uint64_t pw = w > x0 ? (w - x0 + dx - 1) / dx : 0, ph = h > y0 ? (h - y0 + dy - 1) / dy : 0;
        if (pw == 0 || ph == 0) return 0;
        return ph * (1 + (pw * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) return pass(0, 0, 1, 1);
    return pass(0, 0, 8, 8) + pass(4, 0, 8, 8) + pass(0, 4, 4, 8) + pass(2, 0, 4, 4) + pass(0, 2, 2, 4) +
           pass(1, 0, 2, 2) + pass(0, 1, 1, 2);
}

struct PngLayout {
    uint64_t raw = 0;          // inflated size the header asks for
    std::vector<uint8_t> idat; // the compressed stream, joined
};

// Walks the chunks: a header first, with sides and area inside the
// clipboard's image limits, every chunk up to the end chunk whole inside
// the bytes, image data that does not start with an empty chunk.
bool scanPng(const uint8_t* png, size_t size, PngLayout& out) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 + 25 || std::memcmp(png, kSignature, 8) != 0) return false;
    size_t at = 8;
    bool header = false, end = false;
    while (!end) {
        // Bytes that do not make a whole chunk before the end chunk would
        // have the decoder allocate for the length they claim.
        if (size - at < 12) return false;
        const uint32_t length = be32(png + at), type = be32(png + at + 4);
        if (length > uint32_t(INT_MAX) || length > size - at - 12) return false;
        const uint8_t* data = png + at + 8;
        if (!header) {
            if (type != chunkType("IHDR") || length != 13) return false;
            const uint32_t w = be32(data), h = be32(data + 4);
            static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            if (w == 0 || h == 0 || w > uint32_t(kMaxClipboardImageSide) ||
                h > uint32_t(kMaxClipboardImageSide) || data[9] > 6 || kChannels[data[9]] == 0)
                return false;
            if (uint64_t(w) * h * 4 > kMaxClipboardImageBytes) return false;
            out.raw = rawSize(w, h, uint32_t(data[8]) * kChannels[data[9]], data[12] == 1);
            header = true;
        } else if (type == chunkType("IDAT")) {
            if (length == 0 && out.idat.empty()) return false;
            out.idat.insert(out.idat.end(), data, data + length);
        } else if (type == chunkType("IEND")) {
            end = true;
        }
        at += 12 + size_t(length);
    }
    return header && !out.idat.empty();
}

// True when the compressed stream ends after at most the header's raw
// size: a stream that inflates past it is refused before the decoder
// allocates for it.
bool inflatesWithin(const std::vector<uint8_t>& stream, uint64_t raw) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    uint8_t sink[16384];
    uint64_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK && produced <= raw) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        status = inflate(&z, Z_NO_FLUSH);
        produced += sizeof sink - z.avail_out;
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && produced <= raw;
}

} // namespace

bool bitmapFileFromPng(const uint8_t* png, size_t size, std::vector<uint8_t>& file) {
    if (!png || size == 0 || size > size_t(INT_MAX)) return false;
    PngLayout layout;
    if (!scanPng(png, size, layout) || !inflatesWithin(layout.idat, layout.raw)) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(png, int(size), &w, &h, &channels, 4);
    if (!rgba) return false;
    file = bitmapFileFromRgba(rgba, w, h);
    stbi_image_free(rgba);
    return !file.empty();
}

} // namespace qv::platform
