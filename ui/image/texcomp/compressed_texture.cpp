/*
 * Checks a texture container, hands out or loads its BC7 blocks, and reads or appends the section
 * of levels behind them. validate runs first in each function that uses the blocks, and later size
 * arithmetic relies on what it has proved. A load either copies blocks and levels in one
 * allocation, or decodes to RGBA8 and closes up the padding. The appender and firstLevelCarried
 * share levelBytes and the level count, so they have to change together.
 */
#include "ui/image/texcomp/compressed_texture.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "render/image_buffer.h"
#include "render/reduced_levels.h"
#include "ui/image/texcomp/bc7_decode.h"

namespace qv::texcomp {

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t readU16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

struct Header {
    uint32_t width, height;
    uint64_t dataSize;
};

bool validate(const uint8_t* data, uint64_t size, Header& out) {
    if (!isCompressedTexture(data, size)) return false;
    if (readU16(data + 4) != 1 || readU16(data + 6) != 1) return false;
    const uint32_t w = readU32(data + 8), h = readU32(data + 12);
    if (w == 0 || h == 0 || w > kContainerMaxSide || h > kContainerMaxSide) return false;
    // Partly covered blocks count whole: 5 x 3 pixels take 2 x 1 blocks, 32 bytes. The side limit
    // keeps w + 3 from wrapping and the largest result, 16383 x 16383 x 16, within the 32-bit size
    // field.
    const uint64_t expected = uint64_t((w + 3) / 4) * uint64_t((h + 3) / 4) * 16;
    if (readU32(data + 16) != expected) return false;
    // isCompressedTexture has already required a full header, so this subtraction cannot wrap.
    if (size - kContainerHeaderSize < expected) return false;
    out = {w, h, expected};
    return true;
}

uint32_t paddedSide(uint32_t side) {
    return (side + 3) & ~3u;
}

// The bytes of the levels (from level `first`, 0 or 1) that may follow
// the blocks, without the trailer.
uint64_t levelBytes(const Header& h, uint32_t first) {
    const int32_t w = int32_t(paddedSide(h.width)), hh = int32_t(paddedSide(h.height));
    return ReducedLevels::byteSize(w, hh) + (first == 0 ? uint64_t(w) * uint64_t(hh) * 4 : 0);
}

// The first level the container carries after its blocks: 0 or 1, or
// kNoLevels.
uint32_t firstLevelCarried(const uint8_t* data, uint64_t size, const Header& h) {
    // Needs a header from validate: the file then holds at least the header and blocks, and the
    // difference cannot go below zero.
    if (size - kContainerHeaderSize - h.dataSize < kLevelsTrailerSize) return kNoLevels;
    const uint8_t* trailer = data + size - kLevelsTrailerSize;
    const uint32_t first = readU32(trailer + 4);
    const uint32_t count =
        ReducedLevels::count(int32_t(paddedSide(h.width)), int32_t(paddedSide(h.height))) + (first == 0);
    // The level number is checked before levelBytes uses it, and the size must match exactly, so
    // unrelated trailing bytes give kNoLevels instead of being read as texels.
    if (std::memcmp(trailer, "QVLV", 4) != 0 || first > 1 || readU32(trailer + 8) != count ||
        size - kContainerHeaderSize - h.dataSize != levelBytes(h, first) + kLevelsTrailerSize)
        return kNoLevels;
    return first;
}

void putU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

} // namespace

bool isCompressedTexture(const uint8_t* data, uint64_t size) {
    return data && size >= kContainerHeaderSize && std::memcmp(data, "QVTX", 4) == 0;
}

const uint8_t* compressedTextureBlocks(const uint8_t* data, uint64_t size, uint32_t& width,
                                       uint32_t& height) {
    Header header;
    if (!validate(data, size, header)) return nullptr;
    width = header.width;
    height = header.height;
    return data + kContainerHeaderSize;
}

bool loadCompressedTexture(const uint8_t* data, uint64_t size, bool keepCompressed, ImageBuffer& image) {
    Header header;
    if (!validate(data, size, header)) return false;
    const uint8_t* blocks = data + kContainerHeaderSize;
    const uint64_t packed = ImageBuffer::packSize(int32_t(header.width), int32_t(header.height));
    if (keepCompressed) {
        const uint32_t first = firstLevelCarried(data, size, header);
        // The trailer stays out of the copy; setLevelsFollow passes on what it said.
        const uint64_t bytes = header.dataSize + (first != kNoLevels ? levelBytes(header, first) : 0);
        void* copy = std::malloc(bytes);
        if (!copy) return false;
        std::memcpy(copy, blocks, bytes);
        image.adoptPixels(packed, copy, ImageBuffer::kFormatBC7);
        image.setLevelsFollow(first != kNoLevels, first == 0);
        return true;
    }
    const uint32_t paddedW = paddedSide(header.width), paddedH = paddedSide(header.height);
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(paddedW) * paddedH * 4));
    if (!pixels) return false;
    decodeBc7Blocks(blocks, paddedW, paddedH, pixels);
    // Blocks decode to padded rows, which are packed in place. At width 5, row 1 moves from byte
    // 32 to byte 20 and its 20 bytes overlap their old place, hence memmove. Going top down, no
    // row is overwritten before it has moved. Row 0 already fits, and padding rows below the
    // height stay unused at the end.
    if (paddedW != header.width) {
        const size_t rowBytes = size_t(header.width) * 4, paddedBytes = size_t(paddedW) * 4;
        for (uint32_t y = 1; y < header.height; ++y)
            std::memmove(pixels + y * rowBytes, pixels + y * paddedBytes, rowBytes);
    }
    image.adoptPixels(packed, pixels, ImageBuffer::kFormatRGBA8);
    return true;
}

uint32_t containerLevels(const uint8_t* data, uint64_t size) {
    Header header;
    return validate(data, size, header) ? firstLevelCarried(data, size, header) : kNoLevels;
}

bool appendReducedLevels(std::vector<uint8_t>& container, bool withTexels) {
    Header h;
    // Any byte after the blocks is refused, so a second append to the same container returns
    // false.
    if (!validate(container.data(), container.size(), h) ||
        container.size() != kContainerHeaderSize + h.dataSize)
        return false;
    const int32_t w = int32_t(paddedSide(h.width)), hh = int32_t(paddedSide(h.height));
    const uint32_t first = withTexels ? 0 : 1;
    std::vector<uint8_t> decoded;
    ReducedLevels levels;
    // Everything that can run out of memory happens in this block, before the first insert. The
    // reserve covers levels and trailer, so the inserts below do not reallocate and a failure
    // leaves the container as it was.
    try {
        decoded.resize(size_t(w) * size_t(hh) * 4);
        decodeBc7Blocks(container.data() + kContainerHeaderSize, uint32_t(w), uint32_t(hh), decoded.data());
        if (!levels.build(decoded.data(), w, hh)) return false;
        container.reserve(container.size() + levelBytes(h, first) + kLevelsTrailerSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (withTexels) container.insert(container.end(), decoded.begin(), decoded.end());
    container.insert(container.end(), levels.texels(), levels.texels() + ReducedLevels::byteSize(w, hh));
    container.insert(container.end(), {'Q', 'V', 'L', 'V'});
    putU32(container, first);
    putU32(container, ReducedLevels::count(w, hh) + (withTexels ? 1 : 0));
    putU32(container, 0);
    return true;
}

} // namespace qv::texcomp
