#pragma once
// The library's private copy of stb_image (compiled static into one unit):
// BMP and GIF for the image loader, PNG for tests that read their own
// pictures; no JPEG. PNG files are written and loaded through the platform
// library's codec (platform/png_codec.h). Pictures wider or taller than
// kMaxImageSide are refused, by the image loader's other decoders too.
#include <cstdint>

namespace qv::stb {

constexpr int kMaxImageSide = 16384;

// RGBA8 rows of w x 4 bytes, or null; free with freeImage.
uint8_t* loadRgba(const uint8_t* bytes, int length, int& w, int& h);
// The size a file claims, from its header alone; false when stb_image
// does not know the format.
bool imageInfo(const uint8_t* bytes, int length, int& w, int& h);
// Every frame of a GIF as RGBA8, frame after frame, with the delays in
// milliseconds (free both with freeImage), or null; null as well when the
// frames would pass maxPixels.
uint8_t* loadGifFrames(const uint8_t* bytes, int length, int*& delays, int& w, int& h, int& frames,
                       uint64_t maxPixels);
void freeImage(void* block);

} // namespace qv::stb
