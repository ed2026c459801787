#include "ui/image/image_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "base/byte_buffer.h"
#include "base/virtual_file_system.h"
#include "render/image_buffer.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace qv {

namespace {

constexpr uint64_t kMaxPixelsPerByte = 16384;

uint32_t readBigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// stb_image grows its compressed-data buffer to a chunk's claimed length
// before reading the chunk, so a PNG whose chunk claims more bytes than
// the file holds is refused here (a truncated file, or a 2 GiB claim in a
// few bytes). It also copies from a null buffer when the first image data
// chunk is empty, which no encoder writes. Other formats pass unchanged.
bool pngChunksFit(const uint8_t* bytes, uint64_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 8 || std::memcmp(bytes, kSignature, 8) != 0) return true;
    if (length >= 26 && std::memcmp(bytes + 12, "IHDR", 4) == 0) {
        // Deflate never inflates a byte to more than 1032: image data
        // larger than that times the whole file is a size claim.
        static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        const uint64_t w = readBigEndian(bytes + 16), h = readBigEndian(bytes + 20);
        const uint64_t bits = uint64_t(bytes[24]) * (bytes[25] < 7 ? kChannels[bytes[25]] : 4);
        if (w <= 0xFFFFFFu && h <= 0xFFFFFFu && h * ((w * bits + 7) / 8 + 1) > length * 1032) return false;
    }
    bool sawData = false;
    for (uint64_t at = 8; at + 8 <= length;) {
        const uint64_t chunk = readBigEndian(bytes + at);
        if (chunk + 12 > length - at) return false;
        const uint8_t* type = bytes + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!sawData && chunk == 0) return false;
            sawData = true;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + chunk;
    }
    return true;
}

// stb_image adds up a JPEG Huffman table's 16 code counts without a bound
// and writes that many entries into tables of 256 (memory past them is
// overwritten). This walks the markers as stb_image reads them (padding
// and fill bytes skipped, a table segment read table by table while its
// length lasts, zeros past the end) and refuses a table of more than 256
// codes, also one between the scans of a progressive file.
bool jpegHuffmanTablesFit(const uint8_t* bytes, uint64_t length) {
    uint64_t at = 0;
    auto next = [&]() -> uint32_t { return at < length ? bytes[at++] : (++at, 0u); };
    auto marker = [&]() -> int {
        if (next() != 0xFF) return -1;
        uint32_t m = 0xFF;
        while (m == 0xFF && at < length) m = next();
        return m == 0xFF ? -1 : int(m);
    };
    if (marker() != 0xD8) return true; // not a JPEG
    while (at < length) {
        const int m = marker();
        if (m < 0) continue; // stb_image looks on for a marker
        if (m == 0xD9) return true;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        int64_t left = int64_t(next() << 8 | next()) - 2;
        if (m != 0xC4) {
            at += uint64_t(left > 0 ? left : 0);
        } else {
            while (left > 0) {
                next(); // table class and number
                uint32_t codes = 0;
                for (int i = 0; i < 16; ++i) codes += next();
                if (codes > 256) return false;
                at += codes;
                left -= 17 + int64_t(codes);
            }
        }
        if (m == 0xDA) // entropy-coded data up to the next marker
            while (at + 1 < length && !(bytes[at] == 0xFF && bytes[at + 1] != 0 &&
                                        !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7)))
                ++at;
    }
    return true;
}

void deleteOpenFile(void* file) {
    delete static_cast<jx::FileSystemFileI*>(file);
}

// Step 1 of the keep-compressed road: 1 when nothing opens the path, 0 when
// the file's own memory holds a valid container (adopted without a copy),
// -1 to go on reading the file.
int32_t adoptMappedContainer(jx::StringView path, ImageBuffer& image) {
    jx::FileSystemFileI* file = jx::virtualFileSystem().openRead(path);
    if (!file) return kImageUnreadable;
    const jx::ByteView view = file->data();
    uint32_t w = 0, h = 0;
    const uint8_t* blocks =
        view.data ? texcomp::compressedTextureBlocks(view.data, uint64_t(view.size), w, h) : nullptr;
    if (!blocks) {
        delete file;
        return -1;
    }
    image.adoptExternal(ImageBuffer::packSize(int32_t(w), int32_t(h)), const_cast<uint8_t*>(blocks),
                        ImageBuffer::kFormatBC7, file, &deleteOpenFile);
    return kImageDecoded;
}

} // namespace

int32_t decodeRgbaImage(const uint8_t* bytes, uint64_t length, ImageBuffer& image) {
    if (!bytes || length == 0 || length > uint64_t(INT_MAX)) return kImageUndecodable;
    int w = 0, h = 0;
    // stb_image allocates the whole picture (16-bit PNGs at twice the size)
    // before it knows the data is there. No supported format packs more
    // than 16384 pixels into a byte (deflate stops near 1032:1, at 8 pixels
    // a byte), so a larger claim is refused unread.
    if (!pngChunksFit(bytes, length) || !jpegHuffmanTablesFit(bytes, length) ||
        !stb::imageInfo(bytes, int(length), w, h) || w <= 0 || h <= 0 ||
        uint64_t(w) * uint64_t(h) > length * kMaxPixelsPerByte)
        return kImageUndecodable;
    uint8_t* pixels = stb::loadRgba(bytes, int(length), w, h);
    if (!pixels || w <= 0 || h <= 0) {
        stb::freeImage(pixels);
        return kImageUndecodable;
    }
    image.adoptPixels(ImageBuffer::packSize(w, h), pixels, ImageBuffer::kFormatRGBA8);
    return kImageDecoded;
}

int32_t decodeImageFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                        bool keepCompressed) {
    if (keepCompressed) {
        const int32_t mapped = adoptMappedContainer(path, image);
        if (mapped >= 0) return mapped;
    }
    jx::ByteBuffer bytes;
    if (!bytes.appendFromFile(path)) return kImageUnreadable;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint64_t length = uint64_t(bytes.length());
    if (texcomp::isCompressedTexture(data, length))
        return texcomp::loadCompressedTexture(data, length, keepCompressed, image) ? kImageDecoded
                                                                                   : kImageUndecodable;
    if (isSvgPath(path)) return rasterizeSvgToBuffer(data, length, dpi, image, maxSize);
    return decodeRgbaImage(data, length, image);
}

} // namespace qv
