/*
 * Loads a cursor or icon file and decodes one of its images into premultiplied ARGB pixels with a
 * hotspot. readCursorPath fetches the bytes under a size limit, and cursorFromFilePath hands them
 * to cursorFromFileBytes. readCursorFile works on bytes in memory: chooseEntry picks a directory
 * entry, the bitmap header is checked against that entry's length, and then colour rows and mask
 * rows are combined pixel by pixel.
 */
#include "platform/cursor_file.h"

#include "platform/window_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv::platform {

namespace {

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Each product is rounded to the nearest value: r = 200 at a = 128 gives (25600 + 127) / 255 =
// 100. With alpha 0 the whole pixel becomes 0.
uint32_t premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool fail(std::string& error, const char* reason) {
    error = reason;
    return false;
}

// The directory entry of the image to read: the one nearest the wanted
// size (the larger of two as near), else the largest; then the deepest.
// Null when no entry points at a whole bitmap header inside the file.
const uint8_t* chooseEntry(const uint8_t* data, size_t size, uint16_t count, int32_t wantedSize) {
    const uint8_t* best = nullptr;
    uint64_t bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        uint32_t length = u32(e + 8), offset = u32(e + 12);
        // Subtracting after the first test avoids a 32-bit overflow of offset + length. The
        // minimum of 40 covers the header fields read here and in readCursorFile.
        if (offset > size || length > size - offset || length < 40) continue;
        const uint8_t* bmp = data + offset;
        // The width has one byte in the directory, where 0 stands for 256.
        const uint32_t w = e[0] ? e[0] : 256;
        // Sizes beyond any image are as far as the farthest one.
        const uint32_t distance =
            wantedSize > 0 ? std::min(uint32_t(std::abs(int32_t(w) - wantedSize)), 511u) : 0;
        // Nearness fills the high half, then width, then bit depth, so each part decides only when
        // those above are equal. For a wanted size of 40, widths 32 and 48 both score 504 for
        // nearness and 48 wins. Equal scores keep the earlier entry.
        const uint64_t score = (uint64_t(512 - distance) << 32) | (uint64_t(w) << 16) | u16(bmp + 14);
        if (!best || score > bestScore) {
            best = e;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

bool readCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string& error,
                    int32_t wantedSize) {
    if (!data || size < 6) return fail(error, "too short for a cursor file");
    uint16_t type = u16(data + 2), count = u16(data + 4);
    if (u16(data) != 0 || (type != 1 && type != 2)) return fail(error, "not a cursor or icon file");
    if (count == 0) return fail(error, "no images");
    if (size < 6 + size_t(count) * 16) return fail(error, "directory truncated");
    const uint8_t* entry = chooseEntry(data, size, count, wantedSize);
    if (!entry) return fail(error, "no image inside the file");
    // chooseEntry has already shown that offset and length lie inside the data.
    const uint8_t* bmp = data + u32(entry + 12);
    size_t length = u32(entry + 8);
    if (std::memcmp(bmp, "\x89PNG", 4) == 0) return fail(error, "PNG images are not supported");
    uint32_t headerSize = u32(bmp);
    int32_t width = int32_t(u32(bmp + 4)), height2 = int32_t(u32(bmp + 8));
    uint16_t bits = u16(bmp + 14);
    uint32_t compression = u32(bmp + 16), colours = u32(bmp + 32);
    if (headerSize < 40 || headerSize > length) return fail(error, "bad bitmap header");
    if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512 || height2 % 2)
        return fail(error, "bad size");
    if (compression != 0) return fail(error, "compressed bitmaps are not supported");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return fail(error, "bad bit depth");
    // The stored height counts the colour rows and the mask rows together, so a 32-pixel image
    // says 64.
    int32_t height = height2 / 2;
    // A count of zero, or one above what the depth can index, falls back to the full palette.
    size_t paletteCount = bits <= 8 ? (colours && colours <= (1u << bits) ? colours : (1u << bits)) : 0;
    size_t xorStride = ((size_t(width) * bits + 31) / 32) * 4;
    // The mask has one bit per pixel, with rows padded to four bytes: 48 pixels need 2 words, so 8
    // bytes.
    size_t andStride = ((size_t(width) + 31) / 32) * 4;
    // Covers every byte the pixel loops read, so it must be checked before they run.
    size_t need = headerSize + paletteCount * 4 + xorStride * height + andStride * height;
    if (need > length) return fail(error, "bitmap truncated");
    const uint8_t* palette = bmp + headerSize;
    const uint8_t* xorBits = palette + paletteCount * 4;
    const uint8_t* andBits = xorBits + xorStride * height;

    // When no 32-bit pixel has alpha, the mask decides instead; taking the zeros as alpha would
    // make the whole image invisible.
    bool anyAlpha = false;
    if (bits == 32)
        for (int32_t y = 0; y < height && !anyAlpha; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (xorBits[y * xorStride + x * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
    // The output is first written here, so a refused file leaves the caller's image as it was.
    out.width = width;
    out.height = height;
    out.hotX = u16(entry + 4);
    out.hotY = u16(entry + 6);
    // The hotspot comes straight from the file and is held inside the image.
    if (out.hotX >= width) out.hotX = width - 1;
    if (out.hotY >= height) out.hotY = height - 1;
    out.pixels.assign(size_t(width) * height, 0);
    for (int32_t row = 0; row < height; ++row) {
        // Bitmap rows run bottom to top.
        const uint8_t* src = xorBits + size_t(height - 1 - row) * xorStride;
        const uint8_t* mask = andBits + size_t(height - 1 - row) * andStride;
        for (int32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted by 5. A set bit
            // means transparent.
            bool clear = (mask[x / 8] >> (7 - x % 8)) & 1;
            uint32_t r, g, b, a = clear ? 0 : 255;
            if (bits >= 24) {
                const uint8_t* p = src + size_t(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
                // Real alpha replaces the value from the mask.
                if (bits == 32 && anyAlpha) a = p[3];
            } else {
                uint32_t index;
                if (bits == 8)
                    index = src[x];
                else if (bits == 4)
                    index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                else
                    index = (src[x / 8] >> (7 - x % 8)) & 1;
                // The palette may be shorter than the depth allows, so an index past it takes
                // entry 0.
                if (index >= paletteCount) index = 0;
                b = palette[index * 4];
                g = palette[index * 4 + 1];
                r = palette[index * 4 + 2];
            }
            out.pixels[size_t(row) * width + x] = premultiplied(r, g, b, a);
        }
    }
    return true;
}

bool readCursorPath(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // A fifo or a device never stalls the caller: the open does not wait,
    // and anything but a regular file is refused before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // The size test refuses empty and oversized files before any memory is reserved.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              uint64_t(st.st_size) <= kMaxCursorFileBytes;
    if (ok) bytes.reserve(size_t(st.st_size));
    uint8_t buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again; other errors end the loop as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // The file may have grown since fstat.
        ok = bytes.size() + size_t(n) <= kMaxCursorFileBytes;
        if (ok) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // Swapping with an empty vector also gives back the reserved memory, which clear would keep.
    if (!ok) std::vector<uint8_t>().swap(bytes);
    // A file emptied after fstat reads without error but still counts as a failure.
    return ok && !bytes.empty();
}

uint64_t WindowLayerI::cursorFromFilePath(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A file that cannot be read gives 0.
    return readCursorPath(path, bytes) ? cursorFromFileBytes(bytes.data(), bytes.size()) : 0;
}

} // namespace qv::platform
