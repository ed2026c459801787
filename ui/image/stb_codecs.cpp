#include "ui/image/stb_codecs.h"

#include <cstdlib>
#include <cstring>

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
// BMP and GIF for the image loader, PNG for the tests that read their own
// pictures; no other parser (no JPEG, whose table building
// writes past its arrays on damaged files, nor TGA, PSD, PIC, PNM or HDR)
// is reachable from outside input. The image loader reads PNG and JPEG
// through libpng and libjpeg.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS 16384
// A damaged file must be refused or decoded, never end the program, so
// stb_image's asserts are off in every build, as in release builds.
#define STBI_ASSERT(x) ((void)0)
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace qv::stb {

static_assert(kMaxImageSide == STBI_MAX_DIMENSIONS);

uint8_t* loadRgba(const uint8_t* bytes, int length, int& w, int& h) {
    int channels = 0;
    return stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
}

bool imageInfo(const uint8_t* bytes, int length, int& w, int& h) {
    int channels = 0;
    return stbi_info_from_memory(bytes, length, &w, &h, &channels) != 0;
}

// stb_image's own all-frames loop points the "two frames back" picture
// before its buffer and keeps it across a realloc (a read after free on
// any GIF of three frames or more that restores the previous picture);
// this loop takes that picture from the frames already copied, and stops
// at the pixel limit before growing.
uint8_t* loadGifFrames(const uint8_t* bytes, int length, int*& delays, int& w, int& h, int& frames,
                       uint64_t maxPixels) {
    delays = nullptr;
    w = h = frames = 0;
    stbi__context s;
    stbi__start_mem(&s, bytes, length);
    if (!stbi__gif_test(&s)) return nullptr;
    stbi__gif g;
    std::memset(&g, 0, sizeof g);
    uint8_t* out = nullptr;
    size_t layers = 0, stride = 0;
    bool failed = false;
    for (;;) {
        uint8_t* twoBack = layers >= 2 ? out + (layers - 2) * stride : nullptr;
        int comp = 0;
        uint8_t* frame = stbi__gif_load_next(&s, &g, &comp, 4, twoBack);
        if (!frame || frame == reinterpret_cast<uint8_t*>(&s)) break;
        const uint64_t area = uint64_t(g.w) * uint64_t(g.h);
        // An empty picture has nothing to keep (and growing by nothing
        // would free the frames already copied).
        if (area == 0 || (layers && size_t(area) * 4 != stride)) {
            failed = true;
            break;
        }
        stride = size_t(area) * 4;
        if (area * (layers + 1) > maxPixels) {
            failed = true;
            break;
        }
        auto* grown = static_cast<uint8_t*>(std::realloc(out, stride * (layers + 1)));
        auto* grownDelays =
            grown ? static_cast<int*>(std::realloc(delays, sizeof(int) * (layers + 1))) : nullptr;
        if (grown) out = grown;
        if (grownDelays) delays = grownDelays;
        if (!grown || !grownDelays) {
            failed = true;
            break;
        }
        std::memcpy(out + layers * stride, frame, stride);
        delays[layers] = g.delay;
        ++layers;
        w = g.w;
        h = g.h;
    }
    STBI_FREE(g.out);
    STBI_FREE(g.history);
    STBI_FREE(g.background);
    if (failed || layers == 0) {
        std::free(out);
        std::free(delays);
        delays = nullptr;
        w = h = 0;
        return nullptr;
    }
    frames = int(layers);
    return out;
}

void freeImage(void* block) {
    stbi_image_free(block);
}

} // namespace qv::stb
