#pragma once
// The one entry that turns an image file into pixels: compressed texture
// containers (by their magic, whatever the name), SVG documents (by the
// exact extension ".svg"), PNG through libpng, JPEG through libjpeg, and
// BMP and GIF (first frame) through stb_image. Stateless; runs on the UI
// thread and on pool workers alike.
#include <cstdint>

#include "base/file_path.h"
#include "base/immutable_string.h"

namespace qv {

class ImageBuffer;

enum ImageDecodeResult : int32_t {
    kImageDecoded = 0,
    kImageUnreadable = 1, // no file system opens the path, or its read failed
    kImageUndecodable = 2,
};

// The most pixels a picture may decode to, every frame of an animation
// together: 8192 x 8192, a 256 MiB RGBA8 buffer, the largest picture the
// SVG rasteriser draws. A file claiming more is refused from its header,
// before anything is allocated.
constexpr int64_t kMaxDecodedPixels = int64_t(8192) * 8192;

// maxSize (width low, height high) bounds SVG rasters only, when both are
// above 0. keepCompressed lets a container stay BC7 blocks (format 4),
// straight from the file's memory when the file lies in memory. On 1 and 2
// the image's content is not to be used.
int32_t decodeImageFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                        bool keepCompressed);
// decodeImageFile for a file taken as SVG whatever its name says (a
// container is still a container).
int32_t decodeSvgFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                      bool keepCompressed);

// An in-memory PNG, JPEG, BMP or GIF (first frame) to RGBA8 (format 0): 0,
// or 2 with the image untouched. Pictures wider or taller than 16384, of
// more than kMaxDecodedPixels, or claiming more pixels than their bytes can
// hold are refused before they are allocated.
int32_t decodeRgbaImage(const uint8_t* bytes, uint64_t length, ImageBuffer& image);

} // namespace qv
