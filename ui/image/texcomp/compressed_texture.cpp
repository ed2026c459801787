#include "ui/image/texcomp/compressed_texture.h"

#include <cstdlib>
#include <cstring>

#include "render/image_buffer.h"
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
    const uint64_t expected = uint64_t((w + 3) / 4) * uint64_t((h + 3) / 4) * 16;
    if (readU32(data + 16) != expected) return false;
    if (size - kContainerHeaderSize < expected) return false;
    out = {w, h, expected};
    return true;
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
        void* copy = std::malloc(header.dataSize);
        if (!copy) return false;
        std::memcpy(copy, blocks, header.dataSize);
        image.adoptPixels(packed, copy, ImageBuffer::kFormatBC7);
        return true;
    }
    const uint32_t paddedW = (header.width + 3) & ~3u, paddedH = (header.height + 3) & ~3u;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(paddedW) * paddedH * 4));
    if (!pixels) return false;
    decodeBc7Blocks(blocks, paddedW, paddedH, pixels);
    if (paddedW != header.width) {
        const size_t rowBytes = size_t(header.width) * 4, paddedBytes = size_t(paddedW) * 4;
        for (uint32_t y = 1; y < header.height; ++y)
            std::memmove(pixels + y * rowBytes, pixels + y * paddedBytes, rowBytes);
    }
    image.adoptPixels(packed, pixels, ImageBuffer::kFormatRGBA8);
    return true;
}

} // namespace qv::texcomp
