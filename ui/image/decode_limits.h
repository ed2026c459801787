#pragma once
// How many pixels the bytes of a raster file may claim before a decoder is
// asked for them. A claim past these is refused from the header alone:
// decoders allocate the whole picture before they know the data is there.
#include <cstdint>
#include <cstring>

#include "ui/image/image_decode.h"

namespace qv {

// No supported format packs more than 16384 pixels into a byte (deflate
// stops near 1032:1, at 8 pixels a byte; a JPEG block of 64 pixels takes
// at least 2 bits).
constexpr uint64_t kMaxPixelsPerByte = 16384;
// GIF frames are composed at the size of the logical screen, whatever the
// images cover. An LZW code of b bits stands for at most 2^b pixels, so a
// byte of image data holds at most 4096 x 8 / 12 (about 2731): a screen
// larger than 4096 pixels for each byte of the file is a size claim, not a
// picture.
constexpr uint64_t kGifScreenPixelsPerByte = 4096;

inline bool isGif(const uint8_t* bytes, uint64_t length) {
    return bytes && length >= 6 && std::memcmp(bytes, "GIF8", 4) == 0;
}

// The most pixels one picture (one frame of a GIF) of these bytes may have.
inline uint64_t claimablePixels(const uint8_t* bytes, uint64_t length) {
    const uint64_t perByte = isGif(bytes, length) ? kGifScreenPixelsPerByte : kMaxPixelsPerByte;
    const uint64_t most = uint64_t(kMaxDecodedPixels);
    return length >= most / perByte ? most : length * perByte;
}

} // namespace qv
