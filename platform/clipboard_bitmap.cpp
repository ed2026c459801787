/*
 * Turns clipboard image bytes into bitmap files, and bitmap files into RGBA pixels. checkLayout
 * reads a header into a BitmapLayout and works out how many bytes the tables and pixels need;
 * checkBitmapHeader adds the test that the pixels fit as well. The functions that take bitmap
 * bytes pass these checks before touching a pixel, and their later offsets rest on the layout.
 * Files built here put the pixels directly after header, masks and palette, and decodeBitmapFile
 * counts on that instead of reading the offset in the file header.
 */
#include "platform/clipboard_bitmap.h"

#include <cstring>

namespace qv::platform {

namespace {

// Little-endian, assembled byte by byte, so p needs no alignment and the host's byte order does
// not matter.
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr int32_t kMaxSide = kMaxClipboardImageSide;

// Everything before the pixels: header, masks and palette.
uint64_t tableEnd(const BitmapLayout& l) {
    return uint64_t(l.headerSize) + l.maskBytes + l.paletteBytes;
}

// Proves only that header, masks and palette fit in size; the pixel area may still run past the
// end. bitmapFileFromBmp relies on that, since its pixels may sit behind a gap. After false, l may
// be partly filled.
bool checkLayout(const uint8_t* dib, size_t size, BitmapLayout& l) {
    if (!dib || size < 40) return false;
    l = BitmapLayout{};
    l.headerSize = u32(dib);
    if (l.headerSize != 40 && l.headerSize != 52 && l.headerSize != 56 && l.headerSize != 108 &&
        l.headerSize != 124)
        return false;
    if (l.headerSize > size) return false;
    l.width = int32_t(u32(dib + 4));
    l.height = int32_t(u32(dib + 8));
    uint16_t planes = u16(dib + 12);
    l.bitCount = u16(dib + 14);
    l.compression = u32(dib + 16);
    uint32_t imageSize = u32(dib + 20);
    uint32_t colorsUsed = u32(dib + 32);
    // The lower bound on height also rules out INT32_MIN, so negating a height later cannot
    // overflow.
    if (planes != 1 || l.width <= 0 || l.width > kMaxSide || l.height == 0 || l.height < -kMaxSide ||
        l.height > kMaxSide)
        return false;
    switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    switch (l.compression) {
    case kRgb:
        break;
    case kRle8:
        if (l.bitCount != 8 || l.height < 0) return false;
        break;
    case kRle4:
        if (l.bitCount != 4 || l.height < 0) return false;
        break;
    case kBitfields:
        if (l.bitCount != 16 && l.bitCount != 32) return false;
        // A plain header is followed by three masks; larger headers hold them.
        if (l.headerSize == 40) l.maskBytes = 12;
        break;
    default:
        return false;
    }
    if (l.bitCount <= 8) {
        // A zero count means the full palette: at 4 bits that is 16 entries or 64 bytes, while a
        // count of 10 gives 40 bytes and 17 is refused.
        uint32_t full = 1u << l.bitCount;
        if (colorsUsed > full) return false;
        l.paletteBytes = 4 * (colorsUsed ? colorsUsed : full);
    } else {
        // Deeper images may still carry a palette; it has to be counted because the pixels start
        // after it.
        if (colorsUsed > 256) return false;
        l.paletteBytes = 4 * colorsUsed;
    }
    if (tableEnd(l) > size) return false;
    uint64_t rows = uint64_t(l.height < 0 ? -int64_t(l.height) : l.height);
    if (l.compression == kRle8 || l.compression == kRle4) {
        // Run-length data has no size that follows from the sides, so the header has to state it.
        l.pixelBytes = imageSize;
        if (imageSize == 0) return false;
    } else {
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, rounded up to 4 words,
        // so 16 bytes. The largest image at 32 bits needs 2^32 bytes, hence the 64-bit arithmetic.
        uint64_t stride = (uint64_t(l.width) * l.bitCount + 31) / 32 * 4;
        l.pixelBytes = stride * rows;
    }
    return true;
}

void writeFileHeader(uint8_t* p, uint64_t fileSize, uint64_t pixelOffset) {
    put16(p, 0x4D42);
    put32(p + 2, uint32_t(fileSize));
    put16(p + 6, 0);
    put16(p + 8, 0);
    put32(p + 10, uint32_t(pixelOffset));
}

// The colour of a masked pixel value as an 8-bit channel.
uint8_t channel(uint32_t value, uint32_t mask) {
    // With no bit set, the shift loop below would find nothing to stop at.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t bits = mask >> shift;
    uint32_t v = (value & mask) >> shift;
    // Scales with rounding to 0..255: for mask 0x7C00, bits is 31, and a value of 16 gives (4080 +
    // 15) / 31 = 132. The product is 64-bit because a mask may cover all 32 bits.
    return uint8_t(bits ? (uint64_t(v) * 255 + bits / 2) / bits : 0);
}

} // namespace

bool checkBitmapHeader(const uint8_t* dib, size_t size, BitmapLayout& layout) {
    if (!checkLayout(dib, size, layout)) return false;
    return tableEnd(layout) + layout.pixelBytes <= size;
}

bool bitmapFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>& file) {
    BitmapLayout l;
    // The size field of the file header has 32 bits, so the 14 added bytes must still fit in it.
    if (!checkBitmapHeader(dib, size, l) || size > 0xFFFFFFFFu - 14) return false;
    file.assign(14 + size, 0);
    writeFileHeader(file.data(), 14 + uint64_t(size), 14 + tableEnd(l));
    std::memcpy(file.data() + 14, dib, size);
    return true;
}

bool bitmapFileFromBmp(const uint8_t* bmp, size_t size, std::vector<uint8_t>& file) {
    if (!bmp || size < 14 + 40 || u16(bmp) != 0x4D42) return false;
    const uint8_t* dib = bmp + 14;
    size_t dibSize = size - 14;
    BitmapLayout l;
    if (!checkLayout(dib, dibSize, l)) return false;
    uint64_t tables = tableEnd(l);
    uint64_t declared = u32(bmp + 10);
    // Default position, kept when the declared offset points into the tables or leaves too few
    // bytes for the pixels.
    uint64_t pixels = 14 + tables;
    // A gap between the palette and the pixels is allowed; the rebuilt file has none.
    if (declared > pixels && declared + l.pixelBytes <= size) pixels = declared;
    if (pixels + l.pixelBytes > size) return false;
    // Copying tables and pixels separately drops the gap and any bytes after the pixels.
    std::vector<uint8_t> joined(size_t(tables + l.pixelBytes));
    std::memcpy(joined.data(), dib, size_t(tables));
    std::memcpy(joined.data() + tables, bmp + pixels, size_t(l.pixelBytes));
    return bitmapFileFromDib(joined.data(), joined.size(), file);
}

std::vector<uint8_t> bitmapFileFromRgba(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width <= 0 || height <= 0) return {};
    uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
    if (pixelBytes > 0xFFFFFF00u - 54) return {};
    std::vector<uint8_t> file(size_t(54 + pixelBytes), 0);
    writeFileHeader(file.data(), file.size(), 54);
    uint8_t* h = file.data() + 14;
    // Fields not written here stay zero from the vector's fill, which checkLayout reads as
    // uncompressed and without a palette.
    put32(h, 40);
    put32(h + 4, uint32_t(width));
    put32(h + 8, uint32_t(-height)); // top row first
    put16(h + 12, 1);
    put16(h + 14, 32);
    put32(h + 20, uint32_t(pixelBytes));
    uint8_t* out = file.data() + 54;
    for (uint64_t i = 0; i < uint64_t(width) * uint64_t(height); ++i) {
        // Bitmap pixels are stored blue first, so red and blue change places.
        out[4 * i + 0] = rgba[4 * i + 2];
        out[4 * i + 1] = rgba[4 * i + 1];
        out[4 * i + 2] = rgba[4 * i + 0];
        out[4 * i + 3] = rgba[4 * i + 3];
    }
    return file;
}

bool decodeBitmapFile(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, int32_t& width,
                      int32_t& height) {
    if (file.size() < 14 + 40 || u16(file.data()) != 0x4D42) return false;
    const uint8_t* dib = file.data() + 14;
    BitmapLayout l;
    if (!checkBitmapHeader(dib, file.size() - 14, l)) return false;
    // Run-length bitmaps pass the header check but are not decoded here.
    if (l.compression != kRgb && l.compression != kBitfields) return false;
    uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF, aMask = 0;
    if (l.bitCount == 16) {
        // Uncompressed 16-bit pixels hold five bits per channel; the top bit is ignored.
        rMask = 0x7C00;
        gMask = 0x3E0;
        bMask = 0x1F;
    }
    if (l.compression == kBitfields) {
        // The masks start at byte 40 either way: right after a 40-byte header or inside a larger
        // one. An alpha mask exists only from 56 bytes on.
        const uint8_t* m = dib + 40;
        rMask = u32(m);
        gMask = u32(m + 4);
        bMask = u32(m + 8);
        if (l.headerSize >= 56) aMask = u32(m + 12);
    } else if (l.bitCount == 32) {
        aMask = 0xFF000000u;
    }
    const uint8_t* palette = dib + l.headerSize + l.maskBytes;
    uint32_t paletteCount = l.paletteBytes / 4;
    const uint8_t* pixels = dib + tableEnd(l);
    width = l.width;
    height = l.height < 0 ? -l.height : l.height;
    uint64_t stride = (uint64_t(l.width) * l.bitCount + 31) / 32 * 4;
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // A positive height stores the bottom row first, so output row 0 then comes from the last
        // stored row.
        const uint8_t* row = pixels + stride * uint64_t(l.height < 0 ? y : height - 1 - y);
        uint8_t* out = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            if (l.bitCount <= 8) {
                uint32_t bitPos = uint32_t(x) * l.bitCount;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitPos 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                uint32_t v = (row[bitPos / 8] >> (8 - l.bitCount - bitPos % 8)) & ((1u << l.bitCount) - 1);
                // Entry 0 exists at these depths, because checkLayout never leaves their palette
                // empty.
                if (v >= paletteCount) v = 0;
                const uint8_t* c = palette + 4 * v;
                out[0] = c[2];
                out[1] = c[1];
                out[2] = c[0];
                out[3] = 255;
                continue;
            }
            if (l.bitCount == 24) {
                const uint8_t* p = row + 3 * x;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
                continue;
            }
            uint32_t v = l.bitCount == 16 ? u16(row + 2 * x) : u32(row + 4 * x);
            out[0] = channel(v, rMask);
            out[1] = channel(v, gMask);
            out[2] = channel(v, bMask);
            out[3] = aMask ? channel(v, aMask) : 255;
            if (aMask && out[3]) anyAlpha = true;
        }
    }
    // A 32-bit image whose alpha is zero everywhere carries no alpha.
    if (aMask && !anyAlpha)
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

} // namespace qv::platform
