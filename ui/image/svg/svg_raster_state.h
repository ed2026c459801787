#pragma once
// The rasteriser's own state, shared by the fill and the stroke units.
#include <cstdint>

#include "ui/image/svg/svg_image.h"

namespace qv {

namespace svg {

// Edges one fill or one stroke may add, and pieces (points, edges and dash
// cuts) it may make; past either, the shape draws what it has.
constexpr int32_t kMaxShapeEdges = 4 << 20;
constexpr int64_t kMaxShapeWork = int64_t(2) << 20;
// Subsample lines crossed by the edges of one fill or stroke, summed: four
// edges a pixel on average (the scan then costs what painting costs), and
// at least this many.
constexpr double kMinShapeScanWork = double(1 << 22);
constexpr double kScanWorkPerPixel = 4 * 5;
// Edge x stays within this many pixels of the origin.
constexpr double kEdgeBand = double(1 << 20);

enum PointFlags : uint8_t { kPointCorner = 1, kPointBevel = 2, kPointLeft = 4 };

struct Edge {
    float x0, y0, x1, y1;
    int32_t dir;
};

struct Point {
    float x, y, dx, dy, len, dmx, dmy;
    uint8_t flags;
};

struct ActiveEdge {
    int64_t x, dx; // 1/1024 pixel
    float ey;
    int32_t dir;
};

struct PointList {
    Point* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

} // namespace svg

struct SvgRasterizer {
    // Curve flattening tolerance (also sets the points of round caps and
    // joins).
    float tessTol = 0.25f;
    float distTol = 0.01f;
    svg::Edge* edges = nullptr;
    int32_t nedges = 0, cedges = 0;
    svg::PointList points, points2;
    svg::ActiveEdge* active = nullptr;
    int32_t cactive = 0;
    uint8_t* scanline = nullptr; // coverage of one row, then the run marks (one byte more)
    uint8_t* runs = nullptr;     // +51 where a run of full cells starts, -51 past its end
    int32_t cscanline = 0;
    uint8_t* bitmap = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    int32_t* rowSpans = nullptr; // per bitmap row, the first and last column painted
    int32_t crowSpans = 0;
    float offsetX = 0, offsetY = 0; // of the current call, applied as edges are added
    bool full = false;              // this fill or stroke reached a bound
    int64_t work = 0;
    double scanWork = 0;
};

namespace svg {

void addPoint(SvgRasterizer& r, float x, float y, uint8_t flags);
void flattenCubic(SvgRasterizer& r, const float* c, int level, uint8_t flags);
void addEdge(SvgRasterizer& r, float x0, float y0, float x1, float y1);
void flattenStroke(SvgRasterizer& r, const SvgShape& shape, float scale);
bool spendWork(SvgRasterizer& r);
// The 256 colours of a paint (only the first for a colour) at an opacity.
void buildPaintTable(const SvgPaint& paint, float opacity, uint32_t* colors);

} // namespace svg

} // namespace qv
