#include "image/image_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "base/byte_buffer.h"
#include "base/virtual_file_system.h"
#include "image/stb_codecs.h"
#include "image/svg/svg_rasterizer.h"
#include "image/texcomp/compressed_texture.h"
#include "render/image_buffer.h"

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
// overwritten). Every table definition, also those between the scans of a
// progressive file, must hold at most 256 codes.
bool jpegHuffmanTablesFit(const uint8_t* bytes, uint64_t length) {
    if (length < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return true;
    uint64_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF) return true; // stb_image refuses what follows
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD9) return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const uint64_t segment = uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const uint64_t end = std::min(length, at + 2 + segment);
        if (marker == 0xC4) {
            for (uint64_t t = at + 4; t + 17 <= end;) {
                uint32_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += bytes[t + i];
                if (codes > 256) return false;
                t += 17 + codes;
            }
        }
        at = end;
        if (marker == 0xDA) // entropy-coded data up to the next marker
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
