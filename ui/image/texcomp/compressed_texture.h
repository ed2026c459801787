#pragma once
// The compressed texture container: a 24-byte header ("QVTX", version 1,
// format 1 = BC7, width and height 1 to 65532, the data size) followed by
// BC7 blocks, block rows top first, blocks left to right. All integers are
// little-endian. Bytes after the blocks are ignored, except one trailing
// section a container may carry: the reduced levels of its picture.
//
// Reduced levels: right after the blocks, levels 1 and on of the padded
// picture as ReducedLevels builds them from the decoded blocks (RGBA8
// rows, each level right after the one above), or levels 0 and on (the
// decoded blocks first), then a 16-byte trailer that ends the file:
// "QVLV", u32 the first level held (1 or 0), u32 the levels held, u32
// zero. They are taken only when the file's size is exactly that of the
// header, the blocks, the levels and the trailer.
#include <cstdint>
#include <vector>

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

// Fills the image with a heap copy of the blocks (format 4, the levels
// after them with them when the container carries them) when
// keepCompressed is set, else with the decoded RGBA8 pixels (format 0,
// rows of width x 4 bytes). False, with the image untouched, for a bad
// header or a failed allocation.
bool loadCompressedTexture(const uint8_t* data, uint64_t size, bool keepCompressed, ImageBuffer& image);

constexpr uint32_t kLevelsTrailerSize = 16;
constexpr uint32_t kNoLevels = 0xFFFFFFFF;

// The first level a valid container carries after its blocks (1: the
// reduced levels, 0: the decoded picture and its reduced levels), or
// kNoLevels.
uint32_t containerLevels(const uint8_t* data, uint64_t size);

// Appends the reduced levels (withTexels: the decoded picture and its
// reduced levels) and their trailer to a container held whole (header and
// blocks, nothing after them); false, the bytes untouched, for an invalid
// container or when the memory cannot be had.
bool appendReducedLevels(std::vector<uint8_t>& container, bool withTexels = false);

} // namespace qv::texcomp
