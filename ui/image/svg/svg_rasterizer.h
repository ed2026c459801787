#pragma once
// Rasterising an SVG document into RGBA8 pixels: a scanline coverage
// rasteriser with five subsamples per row and 1/1024-pixel horizontal
// coverage. A rasteriser keeps no shared state: use one per thread.
#include <cstdint>

namespace qv {

// The version of the pixels the parser and the rasteriser make of a
// document: rasters kept on disk (svg_raster_cache.h) name it, so any
// change to either that changes a pixel must raise it.
constexpr uint32_t kSvgRasterizerVersion = 2;

class ImageBuffer;
struct SvgImage;
struct SvgRasterizer;

// Parses the SVG bytes and renders them at dpi / 96 times the document's
// size, or at the largest scale that fits maxSize (width low, height high,
// both above 0) whatever the DPI. 0 on success, 2 for empty or unreadable
// input, an output size outside 1..8192 or a failed allocation.
int32_t rasterizeSvgToBuffer(const uint8_t* data, uint64_t length, uint32_t dpi, ImageBuffer& buffer,
                             uint64_t maxSize);

// Null when memory cannot be had.
SvgRasterizer* createSvgRasterizer();
void deleteSvgRasterizer(SvgRasterizer* rasterizer);
// Renders the image scaled by scale, then moved by (offsetX, offsetY)
// pixels, into an RGBA8 bitmap (cleared first; not premultiplied after).
void rasterizeSvg(SvgRasterizer* rasterizer, const SvgImage* image, float offsetX, float offsetY, float scale,
                  uint8_t* bitmap, int32_t width, int32_t height, int32_t stride);

} // namespace qv
