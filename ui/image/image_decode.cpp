/*
 * Turns an image file, or bytes already in memory, into an ImageBuffer. A path is first tried as a
 * compressed container whose memory can be used in place, if the caller wants it kept compressed.
 * Otherwise the file is read and goes to the container loader, the SVG rasterizer or the raster
 * decoders, in that order. The buffer takes over the decoded pixels, or the open file that holds
 * them.
 */
#include "ui/image/image_decode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/byte_buffer.h"
#include "base/virtual_file_system.h"
#include "platform/png_codec.h"
#include "render/image_buffer.h"
#include "ui/image/decode_limits.h"
#include "ui/image/raster_decoders.h"
#include "ui/image/stb_codecs.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace qv {

namespace {

// BMP and GIF (its first frame) through stb_image, the size read first.
uint8_t* decodeWithStb(const uint8_t* bytes, uint64_t length, uint64_t maxPixels, int& w, int& h) {
    // The caller has already limited the length to INT_MAX, so the casts to int keep its value.
    // The sides are multiplied as 64-bit numbers because their product may not fit an int.
    if (!stb::imageInfo(bytes, int(length), w, h) || w <= 0 || h <= 0 ||
        uint64_t(w) * uint64_t(h) > maxPixels)
        return nullptr;
    return stb::loadRgba(bytes, int(length), w, h);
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
        // Nothing has adopted the file yet, so it is closed here, and the caller reads the path
        // again from the start.
        delete file;
        return -1;
    }
    // The blocks point into the file's own memory, so the file must live as long as the buffer
    // uses them. It is handed over together with the function that deletes it.
    image.adoptExternal(ImageBuffer::packSize(int32_t(w), int32_t(h)), const_cast<uint8_t*>(blocks),
                        ImageBuffer::kFormatBC7, file, &deleteOpenFile);
    // Reduced levels the container carries follow the blocks in the same memory.
    const uint32_t first = texcomp::containerLevels(view.data, uint64_t(view.size));
    image.setLevelsFollow(first != texcomp::kNoLevels, first == 0);
    return kImageDecoded;
}

} // namespace

int32_t decodeRgbaImage(const uint8_t* bytes, uint64_t length, ImageBuffer& image) {
    if (!bytes || length == 0 || length > uint64_t(INT_MAX)) return kImageUndecodable;
    const uint64_t maxPixels = claimablePixels(bytes, length);
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    // The format is chosen from the content and not from a file name; whatever is neither PNG nor
    // JPEG goes to stb_image.
    if (platform::isPng(bytes, length))
        pixels = platform::decodePngRgba(bytes, length, {stb::kMaxImageSide, maxPixels}, w, h);
    else if (isJpeg(bytes, length))
        pixels = decodeJpegRgba(bytes, length, stb::kMaxImageSide, maxPixels, w, h);
    else
        pixels = decodeWithStb(bytes, length, maxPixels, w, h);
    if (!pixels || w <= 0 || h <= 0) {
        // All three decoders' results are released with free, so a new decoder has to allocate its
        // pixels with malloc. A null pointer is fine here.
        std::free(pixels);
        return kImageUndecodable;
    }
    image.adoptPixels(ImageBuffer::packSize(w, h), pixels, ImageBuffer::kFormatRGBA8);
    return kImageDecoded;
}

namespace {

int32_t decodeFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                   bool keepCompressed, bool svg) {
    if (keepCompressed) {
        const int32_t mapped = adoptMappedContainer(path, image);
        // Both final answers end here, success as well as a path that cannot be opened; only -1
        // goes on to reading the bytes.
        if (mapped >= 0) return mapped;
    }
    jx::ByteBuffer bytes;
    if (!bytes.appendFromFile(path)) return kImageUnreadable;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint64_t length = uint64_t(bytes.length());
    // The container test comes before the SVG flag, so a compressed texture is recognised even
    // under a path treated as SVG.
    if (texcomp::isCompressedTexture(data, length))
        return texcomp::loadCompressedTexture(data, length, keepCompressed, image) ? kImageDecoded
                                                                                   : kImageUndecodable;
    // SVG is decided by the caller's flag and not by the bytes. Only this branch uses the dpi and
    // the maximum size.
    if (svg) return rasterizeSvgToBuffer(data, length, dpi, image, maxSize);
    return decodeRgbaImage(data, length, image);
}

} // namespace

int32_t decodeImageFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                        bool keepCompressed) {
    return decodeFile(path, dpi, image, maxSize, keepCompressed, isSvgPath(path));
}

// Treats the content as SVG whatever the path is called, where decodeImageFile goes by isSvgPath.
int32_t decodeSvgFile(jx::StringView path, uint16_t dpi, ImageBuffer& image, uint64_t maxSize,
                      bool keepCompressed) {
    return decodeFile(path, dpi, image, maxSize, keepCompressed, true);
}

} // namespace qv
