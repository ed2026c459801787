// Any bytes as a compressed texture container and as BC7 blocks: the
// header checks must refuse everything that does not hold its blocks, the
// reduced levels are taken only when they fit exactly, and decoding must
// stay inside the buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/image_buffer.h"
#include "ui/image/texcomp/bc7_decode.h"
#include "ui/image/texcomp/compressed_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    uint32_t w = 0, h = 0;
    const uint8_t* blocks = qv::texcomp::compressedTextureBlocks(copy.get(), size, w, h);
    if (blocks) {
        const uint64_t bytes = uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
        if (blocks != copy.get() + 24 || 24 + bytes > size) std::abort();
    }
    // Reduced levels only with a valid container, and then exactly up to
    // the trailer at the end.
    const uint32_t first = qv::texcomp::containerLevels(copy.get(), size);
    const bool levels = first != qv::texcomp::kNoLevels;
    if ((levels && !blocks) || (levels && first > 1)) std::abort();
    for (bool keep : {false, true}) {
        qv::ImageBuffer image;
        const bool loaded = qv::texcomp::loadCompressedTexture(copy.get(), size, keep, image);
        if (loaded != (blocks != nullptr)) std::abort();
        if (loaded && (image.width() != int32_t(w) || image.height() != int32_t(h))) std::abort();
        if (image.levelsFollow() != (keep && levels) || image.texelsFollow() != (keep && first == 0))
            std::abort();
        if (image.levelsFollow() &&
            std::memcmp(image.pixels(), copy.get() + 24, size - 24 - qv::texcomp::kLevelsTrailerSize) != 0)
            std::abort();
    }
    // Every whole 16 bytes as one block, with an exact-size output.
    uint8_t out[64];
    for (size_t at = 0; at + 16 <= size; at += 16) qv::texcomp::decodeBc7Block(copy.get() + at, out, 16);
    return 0;
}
