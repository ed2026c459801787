#include "image/stb_codecs.h"

#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wtype-limits"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace qv::stb {

static_assert(kMaxImageSide == STBI_MAX_DIMENSIONS);

uint8_t* loadRgba(const uint8_t* bytes, int length, int& w, int& h) {
    int channels = 0;
    return stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
}

uint8_t* loadGifFrames(const uint8_t* bytes, int length, int*& delays, int& w, int& h, int& frames) {
    int channels = 0;
    delays = nullptr;
    return stbi_load_gif_from_memory(bytes, length, &delays, &w, &h, &frames, &channels, 4);
}

void freeImage(void* block) {
    stbi_image_free(block);
}

int& pngCompressionLevel() {
    return stbi_write_png_compression_level;
}

int& pngForcedFilter() {
    return stbi_write_force_png_filter;
}

uint8_t* writePngToMemory(const uint8_t* pixels, int stride, int w, int h, int& length) {
    length = 0;
    return stbi_write_png_to_mem(pixels, stride, w, h, 4, &length);
}

} // namespace qv::stb
