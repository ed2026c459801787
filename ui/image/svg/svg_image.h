#pragma once
// The parsed SVG document: shapes with their paints and cubic Bezier paths,
// already mapped into image pixels. The rasteriser turns it into pixels and
// the SVG widget draws it as vector paths.
//
// A transform is an affine matrix [a, b, c, d, e, f] mapping (x, y) to
// (a x + c y + e, b x + d y + f). A packed colour holds red in the low byte,
// then green, blue, and alpha in the high byte.
#include <cstdint>

namespace qv {

struct SvgGradientStop {
    uint32_t color;
    float offset;
};

struct SvgGradient {
    float xform[6]; // image pixels to gradient space (linear: along y 0..1; radial: radius 1)
    uint8_t spread; // 0 pad, 1 reflect, 2 repeat
    float fx, fy;
    int32_t nstops;
    SvgGradientStop* stops; // nstops records, in the same block as the gradient
};

enum SvgPaintType : uint8_t {
    kSvgPaintNone = 0,
    kSvgPaintColor = 1,
    kSvgPaintLinear = 2,
    kSvgPaintRadial = 3,
    kSvgPaintUnresolved = 255, // a gradient reference, while parsing only
};

struct SvgPaint {
    uint8_t type;
    union {
        uint32_t color;
        SvgGradient* gradient; // owned, for the two gradient types
    };
};

struct SvgPath {
    float* pts;   // x, y pairs: the first point, then three per cubic segment
    int32_t npts; // 1 + 3k
    uint8_t closed;
    float bounds[4]; // min x, min y, max x, max y of the curves
    SvgPath* next;
};

struct SvgShape {
    char id[64];
    char classes[128];
    SvgPaint fill;
    SvgPaint stroke;
    float opacity;
    float strokeWidth;
    float strokeDashOffset;
    float strokeDashArray[8];
    uint8_t strokeDashCount; // 0: solid
    uint8_t strokeLineJoin;  // 0 miter, 1 round, 2 bevel
    uint8_t strokeLineCap;   // 0 butt, 1 round, 2 square
    float miterLimit;
    uint8_t fillRule;   // 0 nonzero, 1 even-odd
    uint8_t paintOrder; // three 2-bit items (fill 0, markers 1, stroke 2); 24 normal
    uint8_t flags;      // bit 0: visible
    float bounds[4];
    char fillGradient[64];
    char strokeGradient[64];
    float xform[6]; // in force when parsed, before the view-box mapping
    SvgPath* paths;
    SvgShape* next;
};

constexpr uint8_t kSvgShapeVisible = 1;

struct SvgImage {
    float width;
    float height;
    SvgShape* shapes; // document order
};

// Parses NUL-terminated SVG text, writing into it (pass a private copy).
// units names the unit of the result ("px"), dpi the pixels per inch. Null
// only when memory for the parser or the image cannot be had.
SvgImage* parseSvg(char* text, const char* units, float dpi);
// Frees the image with everything it owns; null is accepted.
void deleteSvgImage(SvgImage* image);
// The inverse of t into out; the identity when t's determinant lies within
// +-1e-6.
void svgInverseTransform(float out[6], const float t[6]);

} // namespace qv
