#pragma once
// The library's private copy of stb_image and stb_image_write (compiled
// static into one unit, so no other user in the process shares its
// settings): PNG, BMP and GIF; no JPEG. Pictures wider or taller than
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

// stb_image_write's PNG settings; process-wide, guarded by the caller.
int& pngCompressionLevel();
int& pngForcedFilter();
// A PNG file in a block to free with freeImage, or null; channels 4
// (RGBA8) or 1 (grey).
uint8_t* writePngToMemory(const uint8_t* pixels, int stride, int w, int h, int& length, int channels = 4);

} // namespace qv::stb
