// Any bytes through the raster decoder (PNG, JPEG, BMP, GIF). A decoded
// image must be within the side and pixel limits and own its pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/image_buffer.h"
#include "ui/image/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    qv::ImageBuffer image;
    if (qv::decodeRgbaImage(copy.get(), size, image) == qv::kImageDecoded) {
        if (image.width() <= 0 || image.height() <= 0 || image.width() > 16384 || image.height() > 16384 ||
            int64_t(image.width()) * image.height() > qv::kMaxDecodedPixels)
            std::abort();
        const auto* p = static_cast<const uint8_t*>(image.pixels());
        volatile uint8_t last = p[image.byteSize() - 1];
        (void)last;
    }
    return 0;
}
