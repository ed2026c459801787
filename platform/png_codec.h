#pragma once
// The one PNG codec of the program, over libpng: files decoded to RGBA8
// within limits the caller sets, and RGBA8 or 8-bit grey rows encoded.
// Stateless and silent (libpng's warnings are dropped); any number of
// threads may decode and encode at once.
#include <cstdint>
#include <vector>

namespace qv::platform {

// The eight-byte PNG signature.
bool isPng(const uint8_t* bytes, uint64_t length);

struct PngLimits {
    int32_t maxSide = 0;    // the widest and tallest picture
    uint64_t maxPixels = 0; // the largest area
    // Refuses image data that inflates past the picture (read as it stands
    // otherwise), and any other fault from the image data on.
    bool exactImageData = false;
};

// Every colour type and depth to RGBA8: palettes and transparency
// expanded, 16-bit channels cut to their high byte, interlaced files
// deinterlaced; checksums are not checked. Rows of w x 4 bytes in a block
// to free with std::free, or null for a file that does not decode. Refused
// before anything of the picture's size is allocated: a chunk that claims
// more bytes than follow it, a header that claims more image data than the
// file could inflate to (deflate makes at most 1032 bytes of one), a side
// past maxSide and an area past maxPixels.
uint8_t* decodePngRgba(const uint8_t* bytes, uint64_t length, const PngLimits& limits, int32_t& w,
                       int32_t& h);

enum class PngEffort : int32_t {
    Small, // libpng's defaults: zlib's default level, each row's best filter
    Fast,  // zlib level 5, no filter on any row
};

// The PNG file of rows of width x channels bytes, top row first (channels
// 4: RGBA8, 1: 8-bit grey); false, with the output empty, without pixels,
// for a side below 1, more than kMaxPngEncodeBytes of pixels or another
// channel count.
constexpr uint64_t kMaxPngEncodeBytes = 0x3FFFFFFF;
bool encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, PngEffort effort,
               std::vector<uint8_t>& output);

} // namespace qv::platform
