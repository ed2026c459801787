#include "image/image_library.h"

#include "image/image_decode.h"
#include "image/texcomp/bc7_decode.h"
#include "render/bitmap_fragments.h"
#include "render/image_rep.h"
#include "render/renderer_access.h"

namespace qv {

namespace {

int32_t decodeForPlacement(std::string_view path, uint16_t dpi, ImageBuffer& out, uint64_t box,
                           bool allowMapped) {
    return decodeImageFile(path, dpi, out, box, allowMapped);
}

bool decodeBlocks(const void* blocks, int32_t w, int32_t h, uint8_t* out) {
    if (!blocks || !out || w <= 0 || h <= 0 || w % 4 != 0 || h % 4 != 0) return false;
    texcomp::decodeBc7Blocks(blocks, uint32_t(w), uint32_t(h), out);
    return true;
}

} // namespace

void installImageLibrary() {
    ImageServices& services = imageServices();
    services.decodeImageFile = &decodeForPlacement;
    services.decodeBc7Blocks = &decodeBlocks;
    services.rendererSupportsFormat = &rendererSupportsFormat;
    ImageRepTable::setDecoder(&decodeImageFile);
}

} // namespace qv
