// Any bytes as an SVG document: parsed, then rasterised into at most
// 256 x 256 pixels. A success must give a size within that box.
#include <cstdint>
#include <cstdlib>

#include "render/image_buffer.h"
#include "ui/image/svg/svg_rasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    qv::ImageBuffer image;
    const uint64_t box = qv::ImageBuffer::packSize(256, 256);
    if (qv::rasterizeSvgToBuffer(data, size, 96, image, box) == 0) {
        if (image.width() < 1 || image.height() < 1 || image.width() > 256 || image.height() > 256)
            std::abort();
        const auto* p = static_cast<const uint8_t*>(image.pixels());
        volatile uint8_t last = p[uint64_t(image.width()) * uint64_t(image.height()) * 4 - 1];
        (void)last;
    }
    return 0;
}
