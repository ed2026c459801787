#include "platform/clipboard_png.h"

#include <climits>

#include "platform/clipboard_bitmap.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS (1 << 15)
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace qv::platform {

bool bitmapFileFromPng(const uint8_t* png, size_t size, std::vector<uint8_t>& file) {
    if (!png || size == 0 || size > size_t(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(png, int(size), &w, &h, &channels, 4);
    if (!rgba) return false;
    file = bitmapFileFromRgba(rgba, w, h);
    stbi_image_free(rgba);
    return !file.empty();
}

} // namespace qv::platform
