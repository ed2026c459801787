#pragma once
// BC7 (BPTC) block decoding: 16-byte blocks of 4 x 4 pixels to RGBA8, bit
// for bit as the format defines it (the same format OpenGL names
// GL_COMPRESSED_RGBA_BPTC_UNORM). Blocks may sit at any address.
#include <cstdint>

namespace qv::texcomp {

// Decodes one block into 4 rows of 4 RGBA pixels, `stride` bytes apart,
// starting at `out` (the block's top-left pixel). A block whose first byte
// is 0 (the reserved mode) gives transparent black.
void decodeBc7Block(const uint8_t* block, uint8_t* out, int32_t stride);

// Decodes height / 4 rows of width / 4 blocks (both multiples of 4) taken
// in order into a packed width x height RGBA8 image.
void decodeBc7Blocks(const void* blocks, uint32_t width, uint32_t height, uint8_t* out);

} // namespace qv::texcomp
