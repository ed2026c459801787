#include "ui/image/raster_decoders.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace qv {

namespace {

struct Reader {
    const uint8_t* bytes;
    uint64_t length;
    uint64_t at;
};

// libpng reports a fatal error through the error callback, which must not
// return: it jumps back to decodePngRgba's frame over libpng's own C frames
// and the plain-data read callback, leaving no destructor unrun.
[[noreturn]] void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// The decoder never prints; warnings (a damaged ancillary chunk) do not
// stop the picture.
void ignoreWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->length - r->at) png_error(png, "truncated");
    std::memcpy(out, r->bytes + r->at, n);
    r->at += n;
}

uint8_t* giveUp(png_structp png, png_infop info, uint8_t* pixels, png_bytep* rows) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(pixels);
    return nullptr;
}

} // namespace

bool isPng(const uint8_t* bytes, uint64_t length) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && length >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

// Everything in this frame is plain data: a jump back to setjmp skips no
// destructor. What changes after setjmp and is read after the jump is
// volatile.
uint8_t* decodePngRgba(const uint8_t* bytes, uint64_t length, int maxSide, uint64_t maxPixels, int& w,
                       int& h) {
    if (!isPng(bytes, length) || maxSide <= 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignoreWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) return giveUp(png, nullptr, nullptr, nullptr);
    Reader reader{bytes, length, 0};
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) return giveUp(png, info, pixels, rows);
    // IHDR past the side limit is an error of libpng's own. Checksums are
    // not checked (a damaged chunk decodes as it stands); the data is
    // still read with every other check.
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(png, &reader, &readBytes);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || uint64_t(width) * height > maxPixels)
        return giveUp(png, info, pixels, rows);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = size_t(width) * 4;
    if (png_get_rowbytes(png, info) != stride) return giveUp(png, info, pixels, rows);
    pixels = static_cast<uint8_t*>(std::malloc(stride * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) return giveUp(png, info, pixels, rows);
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + stride * y;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    w = int(width);
    h = int(height);
    return pixels;
}

} // namespace qv
