#pragma once
// Clipboard images as bitmap files: the bytes of a device-independent
// bitmap (or a whole image/bmp file from another program) are checked and
// given a 14-byte file header whose pixel offset follows the real header,
// mask and palette sizes. Another program's bitmap is never trusted: a
// header, palette or pixel area that does not fit the bytes is refused.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::platform {

// The largest side and the largest pixel area (as 32-bit pixels) of an
// image taken from the clipboard; larger ones are refused before decoding.
constexpr int32_t kMaxClipboardImageSide = 1 << 15;
constexpr uint64_t kMaxClipboardImageBytes = uint64_t(256) << 20;

// The image the clipboard holds: format 0 nothing, 2 a bitmap file.
struct ClipboardImage {
    int32_t format = 0;
    std::vector<uint8_t> bytes;
};

// The layout of a checked bitmap header.
struct BitmapLayout {
    uint32_t headerSize = 0;
    int32_t width = 0, height = 0; // height < 0: rows top to bottom
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t maskBytes = 0;    // colour masks after a 40-byte header
    uint32_t paletteBytes = 0; // 4 per palette entry
    uint64_t pixelBytes = 0;   // the pixel area the header asks for
};

// Checks a device-independent bitmap (header, masks, palette, pixels);
// false for a malformed one.
bool checkBitmapHeader(const uint8_t* dib, size_t size, BitmapLayout& layout);
// A bitmap file made from the bytes of a device-independent bitmap.
bool bitmapFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>& file);
// A bitmap file checked and rebuilt from an image/bmp file: the pixels are
// taken from the file's own pixel offset when that lies past the palette.
bool bitmapFileFromBmp(const uint8_t* bmp, size_t size, std::vector<uint8_t>& file);
// A 32-bit bitmap file of RGBA pixels given top row first.
std::vector<uint8_t> bitmapFileFromRgba(const uint8_t* rgba, int32_t width, int32_t height);
// The RGBA pixels (top row first) of a checked bitmap file of 1, 4, 8, 16,
// 24 or 32 bits, uncompressed or with colour masks.
bool decodeBitmapFile(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, int32_t& width,
                      int32_t& height);

} // namespace qv::platform
