#pragma once
// The SVG parser's own state and readers, shared by its three units
// (document and scanning, attributes and styling, shapes and gradients).
// Not for other users; the tests reach the readers through it.
#include <cstdint>

#include "ui/image/svg/svg_image.h"

namespace qv::svg {

constexpr int kStackSize = 128;
constexpr int kMaxAttributes = 127;
constexpr int kMaxStops = 1024; // per gradient; the ramp has 256 entries
// Work the class rules and gradient look-ups of one document may cost (rule
// and record comparisons plus applied declaration bytes); past it, classes
// apply no more rules and references resolve to none.
constexpr int64_t kLookupBudget = int64_t(1) << 26;

struct Attrib {
    char id[64];
    char classes[128];
    float xform[6];
    uint32_t fillColor;
    uint32_t strokeColor;
    float opacity;
    float fillOpacity;
    float strokeOpacity;
    char fillGradient[64];
    char strokeGradient[64];
    float strokeWidth;
    float strokeDashOffset;
    float strokeDashArray[8];
    int32_t strokeDashCount;
    uint8_t strokeLineJoin;
    uint8_t strokeLineCap;
    float miterLimit;
    uint8_t fillRule;
    float fontSize;
    uint32_t stopColor;
    float stopOpacity;
    float stopOffset;
    uint8_t hasFill; // 0 none, 1 colour, 2 gradient reference
    uint8_t hasStroke;
    uint8_t visible;
    uint8_t paintOrder;
};

enum Units : int32_t {
    kUnitUser = 0,
    kUnitPx,
    kUnitPt,
    kUnitPc,
    kUnitMm,
    kUnitCm,
    kUnitIn,
    kUnitPercent,
    kUnitEm,
    kUnitEx,
};

struct Coordinate {
    float value;
    int32_t units;
};

struct ClassRule {
    char* name;
    char* decl;
    ClassRule* next;
};

struct GradientData {
    char id[64];
    char ref[64];
    uint8_t kind;       // 2 linear, 3 radial
    Coordinate slot[5]; // x1|cx, y1|cy, x2|r, y2|fx, fy
    uint8_t spread;
    uint8_t units; // 1 object bounding box, 0 user space
    float xform[6];
    int32_t nstops;
    int32_t capStops;
    SvgGradientStop* stops;
    GradientData* next;
};

struct Parser {
    Attrib attr[kStackSize];
    int32_t attrHead;
    int32_t deadPushes; // pushes at the full stack, each undone by its pop
    float* pts;
    int32_t npts; // points (pairs) in the buffer
    int32_t cpts; // capacity in points
    SvgPath* plist;
    SvgImage* image;
    SvgShape* lastShape;
    ClassRule* classRules;
    GradientData* gradients;
    float viewMinX, viewMinY, viewWidth, viewHeight;
    int32_t alignX, alignY, alignType;
    float dpi;
    bool defsFlag;
    bool styleFlag;
    int64_t lookupBudget;
};

// Numbers and lengths.
// Reads one number token at s (sign, digits, fraction, exponent); *end
// (when given) is set past it. Non-finite when the exponent is too large.
float parseNumber(const char* s, const char** end);
bool isNumberStart(char c);
bool isBlank(char c);
Coordinate parseCoordinateRaw(const char* s);
float convertToPixels(const Parser& p, Coordinate c, float origin, float length);
float parseCoordinate(const Parser& p, const char* s, float origin, float length);
float diagonalLength(const Parser& p);

// Transforms: t = t followed by s; t = s followed by t.
void xformIdentity(float* t);
void xformMultiply(float* t, const float* s);
void xformPremultiply(float* t, const float* s);
void xformPoint(float& dx, float& dy, float x, float y, const float* t);

// Attributes and styling.
Attrib& topAttrib(Parser& p);
void pushAttrib(Parser& p);
void popAttrib(Parser& p);
int parseAttribute(Parser& p, const char* name, const char* value);
void parseStyle(Parser& p, const char* text);
void parseClassRules(Parser& p, char* text);
uint32_t parseColor(const char* s);
void parseTransform(float* xform, const char* s);
uint8_t parsePaintOrder(const char* s);

// Shapes, paths and gradients.
void resetPath(Parser& p);
void moveTo(Parser& p, float x, float y);
void lineTo(Parser& p, float x, float y);
void cubicTo(Parser& p, float c1x, float c1y, float c2x, float c2y, float x, float y);
void addPath(Parser& p, bool closed);
void addShape(Parser& p);
void parseRect(Parser& p, const char** attr);
void parseCircle(Parser& p, const char** attr);
void parseEllipse(Parser& p, const char** attr);
void parseLine(Parser& p, const char** attr);
void parsePoly(Parser& p, const char** attr, bool closed);
void parsePath(Parser& p, const char** attr);
void parseGradient(Parser& p, const char** attr, uint8_t kind);
void parseStop(Parser& p, const char** attr);
SvgGradient* createGradient(Parser& p, const char* id, const float* localBounds, const float* xform,
                            uint8_t& paintType);
void curveBounds(float* bounds, const float* curve);
void freeGradientData(GradientData* g);

} // namespace qv::svg
