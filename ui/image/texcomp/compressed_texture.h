#pragma once
// The compressed texture container: a 24-byte header ("QVTX", version 1,
// format 1 = BC7, width and height 1 to 65532, the data size) followed by
// BC7 blocks, block rows top first, blocks left to right. All integers are
// little-endian. Bytes after the blocks are ignored.
#include <cstdint>

namespace qv {
class ImageBuffer;
}

namespace qv::texcomp {

constexpr uint32_t kContainerHeaderSize = 24;
constexpr uint32_t kContainerMaxSide = 65532;

// At least 24 bytes starting with the magic; nothing else is checked.
bool isCompressedTexture(const uint8_t* data, uint64_t size);

// The first block of a valid container, in place; its width and height go
// to the out-parameters. Null (out-parameters untouched) for a bad header
// or a file too short for its blocks.
const uint8_t* compressedTextureBlocks(const uint8_t* data, uint64_t size, uint32_t& width, uint32_t& height);

// Fills the image with a heap copy of the blocks (format 4) when
// keepCompressed is set, else with the decoded RGBA8 pixels (format 0,
// rows of width x 4 bytes). False, with the image untouched, for a bad
// header or a failed allocation.
bool loadCompressedTexture(const uint8_t* data, uint64_t size, bool keepCompressed, ImageBuffer& image);

} // namespace qv::texcomp
