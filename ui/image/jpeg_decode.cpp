#include "ui/image/raster_decoders.h"

#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace qv {

namespace {

// Far more scans than an encoder writes (a progressive file has about ten):
// each scan may walk every block of the picture again, so thousands of tiny
// scans would keep one small file decoding for minutes.
constexpr int kMaxScans = 256;

// libjpeg reports a fatal error by calling error_exit, which must not
// return. It jumps back to decodeJpegRgba's frame; only libjpeg's own C
// frames and the plain-data callbacks below lie between, so the jump
// leaves no destructor unrun.
struct ErrorTrap {
    jpeg_error_mgr manager; // first: libjpeg holds a jpeg_error_mgr pointer
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings (a truncated file, bytes between segments) are not errors, and
// the decoder never prints.
void ignoreMessage(j_common_ptr) {}

void limitScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) jumpOut(info);
}

// Ink files store inverted CMYK (libjpeg turns YCCK into it): a colour is
// its ink times the black, x * k / 255 rounded.
uint8_t inkTimesBlack(uint32_t x, uint32_t k) {
    const uint32_t t = x * k + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

void inksToRgba(uint8_t* p, uint32_t w) {
    for (uint32_t x = 0; x < w; ++x, p += 4) {
        const uint32_t k = p[3];
        p[0] = inkTimesBlack(p[0], k);
        p[1] = inkTimesBlack(p[1], k);
        p[2] = inkTimesBlack(p[2], k);
        p[3] = 255;
    }
}

// The colour space asked of libjpeg for a file's, or JCS_UNKNOWN for one
// this decoder does not take (two components, or more than four).
J_COLOR_SPACE outputSpace(J_COLOR_SPACE file) {
    switch (file) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        return JCS_EXT_RGBA;
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        return JCS_UNKNOWN;
    }
}

uint8_t* giveUp(jpeg_decompress_struct& info, uint8_t* pixels) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return nullptr;
}

} // namespace

bool isJpeg(const uint8_t* bytes, uint64_t length) {
    return bytes && length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// Everything in this frame is plain data: a jump back to setjmp skips no
// destructor. What changes after setjmp and is read after the jump is
// volatile.
uint8_t* decodeJpegRgba(const uint8_t* bytes, uint64_t length, int maxSide, uint64_t maxPixels, int& w,
                        int& h) {
    if (!isJpeg(bytes, length) || length > ULONG_MAX || maxSide <= 0) return nullptr;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorTrap trap;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    uint8_t* volatile pixels = nullptr;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = &jumpOut;
    trap.manager.output_message = &ignoreMessage;
    if (setjmp(trap.jump)) return giveUp(info, pixels);
    jpeg_create_decompress(&info);
    progress.progress_monitor = &limitScans;
    info.progress = &progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return giveUp(info, pixels);
    const uint32_t width = info.image_width, height = info.image_height;
    if (width == 0 || height == 0 || width > uint32_t(maxSide) || height > uint32_t(maxSide) ||
        uint64_t(width) * height > maxPixels)
        return giveUp(info, pixels);
    info.out_color_space = outputSpace(info.jpeg_color_space);
    if (info.out_color_space == JCS_UNKNOWN) return giveUp(info, pixels);
    const bool inks = info.out_color_space == JCS_CMYK;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || info.output_width != width || info.output_height != height)
        return giveUp(info, pixels);
    const size_t stride = size_t(width) * 4;
    pixels = static_cast<uint8_t*>(std::malloc(stride * height));
    if (!pixels) return giveUp(info, pixels);
    while (info.output_scanline < height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        // A memory source never suspends: no row is an error, not a wait.
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return giveUp(info, pixels);
        if (inks) inksToRgba(row, width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    w = int(width);
    h = int(height);
    return pixels;
}

} // namespace qv
