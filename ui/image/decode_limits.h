#pragma once
// How many pixels the bytes of a raster file may claim before a decoder is
// asked for them. A claim past these is refused from the header alone:
// decoders allocate the whole picture before they know the data is there.
#include <cstdint>

#include "ui/image/image_decode.h"

namespace qv {

// No supported format packs more than 16384 pixels into a byte (deflate
// stops near 1032:1, at 8 pixels a byte; a JPEG block of 64 pixels takes
// at least 2 bits).
constexpr uint64_t kMaxPixelsPerByte = 16384;
// The most pixels one picture of these bytes may have.
inline uint64_t claimablePixels(const uint8_t*, uint64_t length) {
    const uint64_t perByte = kMaxPixelsPerByte;
    const uint64_t most = uint64_t(kMaxDecodedPixels);
    return length >= most / perByte ? most : length * perByte;
}

} // namespace qv
