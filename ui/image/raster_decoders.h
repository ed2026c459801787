#pragma once
// JPEG through libjpeg (libjpeg-turbo), to RGBA8 (PNG is the platform
// library's codec, platform/png_codec.h): grey, YCbCr and RGB files, and
// CMYK and YCCK files as the inverted inks their writers store. Stateless
// and silent; may run on several threads at once.
//
// The decoder gives RGBA8 rows of w x 4 bytes in a block to free with
// std::free, or null for a file its library cannot decode. A picture wider
// or taller than maxSide, or of more than maxPixels pixels, is refused from
// its header, before anything of its size is allocated.
#include <cstdint>

namespace qv {

// The start-of-image marker that opens every JPEG file.
bool isJpeg(const uint8_t* bytes, uint64_t length);
uint8_t* decodeJpegRgba(const uint8_t* bytes, uint64_t length, int maxSide, uint64_t maxPixels, int& w,
                        int& h);

} // namespace qv
