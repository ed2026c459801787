/*
 * Adapts the file decoder and the BC7 codec to the function pointers that the renderer's image
 * services and the image table call. installImageLibrary fills in those pointers, and the code
 * keeps no state of its own. A large BC7 image is split into bands for the parallel loop of the
 * same services; without such a loop the calling thread decodes it whole.
 */
#include "ui/image/image_library.h"

#include <algorithm>

#include "render/bitmap_fragments.h"
#include "render/image_rep.h"
#include "render/renderer_access.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/image/image_decode.h"
#include "ui/image/picture_widgets.h"
#include "ui/image/texcomp/bc7_decode.h"
#include "ui/image/texcomp/bc7_encode.h"

namespace qv {

namespace {

// The box is passed on as maxSize, so it bounds SVG rasters only.
int32_t decodeForPlacement(std::string_view path, uint16_t dpi, ImageBuffer& out, uint64_t box,
                           bool allowMapped) {
    return decodeImageFile(path, dpi, out, box, allowMapped);
}

} // namespace

namespace {

// One band of block rows of a BC7 image being decoded.
struct Bc7Bands {
    const uint8_t* blocks;
    uint8_t* out;
    uint32_t width, blockRows, rowsPerBand;
};

// Decodes one band. Bands read and write separate ranges, so they can run at once without a lock.
void decodeBand(void* user, uint32_t band) {
    const Bc7Bands& b = *static_cast<const Bc7Bands*>(user);
    const uint32_t first = band * b.rowsPerBand;
    // The last band may be short: with 100 block rows in bands of 64, band 1 gets 36.
    const uint32_t rows = std::min(b.rowsPerBand, b.blockRows - first);
    // A 4 x 4 block takes 16 bytes. At width 256, block row 64 starts 64 * 64 * 16 = 65536 bytes
    // into the blocks and 64 * 4 * 256 * 4 = 262144 bytes into the pixels.
    texcomp::decodeBc7Blocks(b.blocks + size_t(first) * (b.width / 4) * 16, b.width, rows * 4,
                             b.out + size_t(first) * 4 * size_t(b.width) * 4);
}

} // namespace

bool decodeBc7Image(const void* blocks, int32_t w, int32_t h, uint8_t* out) {
    if (!blocks || !out || w <= 0 || h <= 0 || w % 4 != 0 || h % 4 != 0) return false;
    // Bands of about 64K pixels: small images are one band on this thread.
    constexpr uint64_t kBandPixels = 65536;
    const uint32_t width = uint32_t(w), blockRows = uint32_t(h) / 4;
    // Width 1024 gives 65536 / 4096 = 16 block rows. Above width 16384 the division yields 0, and
    // the lower limit of 1 keeps the next line from dividing by it.
    const uint32_t rowsPerBand = uint32_t(std::max<uint64_t>(1, kBandPixels / (uint64_t(width) * 4)));
    const uint32_t bands = (blockRows + rowsPerBand - 1) / rowsPerBand;
    const auto forEach = imageServices().forEachParallel;
    if (bands <= 1 || !forEach) {
        texcomp::decodeBc7Blocks(blocks, width, uint32_t(h), out);
        return true;
    }
    // The bands share this stack object by pointer, so the loop must not return before its last
    // band is done.
    Bc7Bands b{static_cast<const uint8_t*>(blocks), out, width, blockRows, rowsPerBand};
    forEach(bands, &decodeBand, &b);
    return true;
}

namespace {

bool encodeBlocks(const void* pixels, int32_t w, int32_t h, int32_t rowStride, uint32_t mode,
                  std::vector<uint8_t>& blocks, int32_t& encodedW, int32_t& encodedH) {
    if (w <= 0 || h <= 0 || rowStride <= 0) return false;
    // Modes above 255 all become 2; the rest pass through by value.
    const auto compression = TextureCompression(mode > 255 ? 2 : mode);
    CompressedImage image;
    if (!texcomp::encodeBC7(static_cast<const uint8_t*>(pixels), uint32_t(w), uint32_t(h),
                            uint64_t(rowStride), compression, image))
        return false;
    // The outputs are written only on success. The size handed back is the padded one, which the
    // blocks cover, not w x h.
    blocks = std::move(image.blocks);
    encodedW = image.paddedWidth;
    encodedH = image.paddedHeight;
    return true;
}

uint32_t compressionEnabled() {
    return uint32_t(texcomp::texcompEnabled());
}

} // namespace

void installImageLibrary() {
    ImageServices& services = imageServices();
    services.decodeImageFile = &decodeForPlacement;
    services.decodeBc7Blocks = &decodeBc7Image;
    services.rendererSupportsFormat = &rendererSupportsFormat;
    services.encodeBC7 = &encodeBlocks;
    services.texcompEnabled = &compressionEnabled;
    ImageRepTable::setDecoder(&decodeImageFile);
    ImageRepTable::setSvgDecoder(&decodeSvgFile);
    // The picture widgets join the start-up registration after the widget
    // core's own batch, so "QVWidget" stays the registry's first type.
    installWidgetCoreTypes();
    addStartupWidgetBatch(&registerPictureWidgetClasses);
}

} // namespace qv
