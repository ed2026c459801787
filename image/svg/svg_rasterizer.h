#pragma once
// Rasterising an SVG document into RGBA8 pixels.
#include <cstdint>

namespace qv {

class ImageBuffer;

// Renders the SVG bytes at dpi / 96 times the document's size, or at the
// largest scale that fits maxSize (width low, height high; 0 for none).
// 0 on success, 2 for a document it cannot rasterise. The SVG parser and
// rasteriser are not part of the library yet, so every document is 2.
int32_t rasterizeSvgToBuffer(const uint8_t* data, uint64_t length, uint32_t dpi, ImageBuffer& buffer,
                             uint64_t maxSize);

} // namespace qv
