#include "image/svg/svg_rasterizer.h"

namespace qv {

int32_t rasterizeSvgToBuffer(const uint8_t*, uint64_t, uint32_t, ImageBuffer&, uint64_t) {
    return 2;
}

} // namespace qv
