// The SVG document: one forward pass over the text with an attribute stack,
// numbers and lengths, the root element, and the final mapping into pixels.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/image/svg/svg_parser.h"

namespace qv {
namespace svg {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNumberStart(char c) {
    return c == '+' || c == '-' || c == '.' || isDigit(c);
}

// Scans the token syntax from s; copies at most 63 of its characters into
// buf and returns the end of the whole token.
static const char* scanNumberToken(const char* s, char* buf) {
    int n = 0;
    auto take = [&](char c) {
        // Characters past the 63rd are read but not stored, so the returned end still lies behind
        // the whole token and the terminator always fits the 64-byte buffer.
        if (n < 63) buf[n++] = c;
    };
    if (*s == '+' || *s == '-') take(*s++);
    while (isDigit(*s)) take(*s++);
    if (*s == '.') {
        take(*s++);
        while (isDigit(*s)) take(*s++);
    }
    // An e followed by m or x starts a unit, not an exponent: "2em" stops after the 2 and leaves
    // "em" for parseCoordinateRaw.
    if ((*s == 'e' || *s == 'E') && s[1] != 'm' && s[1] != 'x') {
        take(*s++);
        if (*s == '+' || *s == '-') take(*s++);
        while (isDigit(*s)) take(*s++);
    }
    buf[n] = 0;
    return s;
}

// Converting a double beyond float's range is undefined in C++, so such values become infinities
// explicitly. NaN fails both comparisons and passes through.
static float toFloat(double v) {
    if (v > double(FLT_MAX)) return INFINITY;
    if (v < -double(FLT_MAX)) return -INFINITY;
    return float(v);
}

// sign x (integer digits + fraction digits / 10^count) x 10^exponent.
static float evaluateNumberToken(const char* s) {
    // Works in double throughout. "-1.25e2" gives sign -1, whole 1, frac 25 over scale 100, so
    // 1.25, then times 10^2 for -125.
    double sign = 1;
    if (*s == '+' || *s == '-') sign = *s++ == '-' ? -1 : 1;
    double whole = 0;
    while (isDigit(*s)) whole = whole * 10 + (*s++ - '0');
    if (*s == '.') {
        ++s;
        double frac = 0, scale = 1;
        while (isDigit(*s)) {
            frac = frac * 10 + (*s++ - '0');
            scale *= 10;
        }
        whole += frac / scale;
    }
    if (*s == 'e' || *s == 'E') {
        ++s;
        int esign = 1;
        if (*s == '+' || *s == '-') esign = *s++ == '-' ? -1 : 1;
        int e = 0;
        while (isDigit(*s)) {
            // Digits stop counting once e reaches 100000, which keeps the int from overflowing;
            // the rest are still consumed. An exponent that large already drives pow to infinity
            // or zero.
            if (e < 100000) e = e * 10 + (*s - '0');
            ++s;
        }
        // Zero skips the power because 0 times infinity would be NaN; "0e999" stays 0.
        if (whole != 0) whole *= std::pow(10.0, double(esign * e));
    }
    return toFloat(sign * whole);
}

// Scans first, then evaluates the copied token. Text that does not start a number returns 0 with
// the end left at s, so a loop that calls this must have another way to finish or advance.
float parseNumber(const char* s, const char** end) {
    char buf[64];
    const char* e = scanNumberToken(s, buf);
    if (end) *end = e;
    return evaluateNumberToken(buf);
}

// A null string or one starting with a blank yields 0 in user units. Otherwise the suffix directly
// after the number picks the unit: "12pt" gives 12 and kUnitPt, while an unknown suffix keeps user
// units.
Coordinate parseCoordinateRaw(const char* s) {
    Coordinate c{0, kUnitUser};
    if (!s || isBlank(*s)) return c;
    const char* u = nullptr;
    c.value = parseNumber(s, &u);
    static const struct {
        char a, b;
        Units units;
    } kSuffixes[] = {{'p', 'x', kUnitPx}, {'p', 't', kUnitPt}, {'p', 'c', kUnitPc}, {'m', 'm', kUnitMm},
                     {'c', 'm', kUnitCm}, {'i', 'n', kUnitIn}, {'e', 'm', kUnitEm}, {'e', 'x', kUnitEx}};
    if (u[0] == '%') {
        c.units = kUnitPercent;
        return c;
    }
    // The second character is read only when the first matched a letter, so the lookup never goes
    // past the terminator.
    for (const auto& k : kSuffixes)
        if (u[0] == k.a && u[1] == k.b) c.units = k.units;
    return c;
}

// Absolute units go through dpi: 36pt at 96 dpi is 36 / 72 * 96 = 48. A percentage is taken of
// length and shifted by origin: 50% with origin 10 and length 200 is 110. Font units use the
// current top of the attribute stack, so the result depends on when this is called. User units and
// px pass unchanged.
float convertToPixels(const Parser& p, Coordinate c, float origin, float length) {
    const Attrib& a = p.attr[p.attrHead];
    switch (c.units) {
    case kUnitPt:
        return c.value / 72.0f * p.dpi;
    case kUnitPc:
        return c.value / 6.0f * p.dpi;
    case kUnitMm:
        return c.value / 25.4f * p.dpi;
    case kUnitCm:
        return c.value / 2.54f * p.dpi;
    case kUnitIn:
        return c.value * p.dpi;
    case kUnitPercent:
        return origin + c.value / 100.0f * length;
    case kUnitEm:
        return c.value * a.fontSize;
    case kUnitEx:
        return c.value * a.fontSize * 0.52f;
    default:
        return c.value;
    }
}

float parseCoordinate(const Parser& p, const char* s, float origin, float length) {
    return convertToPixels(p, parseCoordinateRaw(s), origin, length);
}

// The factor is 1 / sqrt(2), so a square view gives its own side. A 300 by 400 view gives 500 *
// 0.7071, about 353.6.
float diagonalLength(const Parser& p) {
    return std::sqrt(p.viewWidth * p.viewWidth + p.viewHeight * p.viewHeight) * 0.70710677f;
}

void xformIdentity(float* t) {
    t[0] = 1, t[1] = 0, t[2] = 0, t[3] = 1, t[4] = 0, t[5] = 0;
}

// A matrix maps x to x * t[0] + y * t[2] + t[4], and y likewise with the odd entries. The new even
// entries wait in locals because the odd ones are still computed from the old t[0], t[2] and t[4].
// s must not be t itself, since t[1] is overwritten while s is still being read.
void xformMultiply(float* t, const float* s) {
    const float t0 = t[0] * s[0] + t[1] * s[2];
    const float t2 = t[2] * s[0] + t[3] * s[2];
    const float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

// The product is built in a copy, so s stays untouched and only t receives the result.
void xformPremultiply(float* t, const float* s) {
    float s2[6];
    std::memcpy(s2, s, sizeof s2);
    xformMultiply(s2, t);
    std::memcpy(t, s2, sizeof s2);
}

void xformPoint(float& dx, float& dy, float x, float y, const float* t) {
    dx = x * t[0] + y * t[2] + t[4];
    dy = x * t[1] + y * t[3] + t[5];
}

Attrib& topAttrib(Parser& p) {
    return p.attr[p.attrHead];
}

// The new top starts as a copy of its parent, which is how children inherit. At the full stack
// nothing is copied; the push is only counted so that its pop can be matched.
void pushAttrib(Parser& p) {
    if (p.attrHead < kStackSize - 1) {
        ++p.attrHead;
        p.attr[p.attrHead] = p.attr[p.attrHead - 1];
    } else {
        ++p.deadPushes;
    }
}

// Counted pushes are undone first, as they are the innermost ones. Surplus pops stop at entry 0,
// which holds the document defaults.
void popAttrib(Parser& p) {
    if (p.deadPushes > 0)
        --p.deadPushes;
    else if (p.attrHead > 0)
        --p.attrHead;
}

} // namespace svg

using namespace svg;

// Scaling by 2 with a shift of 10 in x has det 4 and inverts to scale 0.5 and shift -5. out must
// be a different array from t, because t is read after the first results are written.
void svgInverseTransform(float out[6], const float t[6]) {
    const double det = double(t[0]) * t[3] - double(t[2]) * t[1];
    // A matrix this close to singular becomes the identity instead of dividing by almost zero. A
    // NaN determinant fails the test and spreads into the result, where finiteXform can catch it.
    if (det > -1e-6 && det < 1e-6) {
        xformIdentity(out);
        return;
    }
    const double inv = 1.0 / det;
    out[0] = float(t[3] * inv);
    out[2] = float(-t[2] * inv);
    out[4] = float((double(t[2]) * t[5] - double(t[3]) * t[4]) * inv);
    out[1] = float(-t[1] * inv);
    out[3] = float(t[0] * inv);
    out[5] = float((double(t[1]) * t[4] - double(t[0]) * t[5]) * inv);
}

namespace {

// Zeroed memory supplies the other defaults: empty lists, stack entry 0 on top, and view sizes of
// 0, which scaleToViewBox takes as not given. Defaults that are not zero have to be set here.
// Returns null, with nothing left allocated, if either allocation fails.
Parser* createParser(float dpi) {
    auto* p = static_cast<Parser*>(std::calloc(1, sizeof(Parser)));
    if (!p) return nullptr;
    p->image = static_cast<SvgImage*>(std::calloc(1, sizeof(SvgImage)));
    if (!p->image) {
        std::free(p);
        return nullptr;
    }
    Attrib& a = p->attr[0];
    xformIdentity(a.xform);
    a.opacity = a.fillOpacity = a.strokeOpacity = 1;
    a.strokeWidth = 1;
    a.miterLimit = 4;
    a.stopOpacity = 1;
    a.hasFill = 1;
    a.visible = 1;
    a.paintOrder = 24;
    p->dpi = dpi;
    p->lookupBudget = kLookupBudget;
    return p;
}

// Frees everything the parser still owns, including paths not yet handed to a shape. The image
// goes too, unless the caller has cleared p->image first, as parseSvg does.
void deleteParser(Parser* p) {
    for (ClassRule* r = p->classRules; r;) {
        ClassRule* next = r->next;
        std::free(r->name);
        std::free(r->decl);
        std::free(r);
        r = next;
    }
    for (GradientData* g = p->gradients; g;) {
        GradientData* next = g->next;
        freeGradientData(g);
        g = next;
    }
    for (SvgPath* path = p->plist; path;) {
        SvgPath* next = path->next;
        std::free(path->pts);
        std::free(path);
        path = next;
    }
    std::free(p->pts);
    deleteSvgImage(p->image);
    std::free(p);
}

// "xMin" / "xMid" / "xMax" (first match in that order), and the same for y
// written "yMin" or, as in "xMidYMax", "YMin".
int32_t alignment(const char* s, char axis) {
    static const char* const kWhere[] = {"Min", "Mid", "Max"};
    for (int32_t i = 0; i < 3; ++i) {
        // One axis letter, three more letters and the terminator fill the five bytes exactly. The
        // zero-filled rest gives strcat its end to append at.
        char name[5] = {axis, 0};
        std::strcat(name, kWhere[i]);
        if (std::strstr(s, name)) return i;
        name[0] = char(axis - 'a' + 'A');
        if (axis == 'y' && std::strstr(s, name)) return i;
    }
    // Tells parseRoot to keep the alignment it already has for this axis.
    return -1;
}

// Blanks, commas and percent signs separate the numbers, so "0,0 100 50" fills all four slots. A
// shorter list leaves the remaining slots as they were.
void parseViewBox(Parser& p, const char* s) {
    float* slots[4] = {&p.viewMinX, &p.viewMinY, &p.viewWidth, &p.viewHeight};
    for (float* slot : slots) {
        while (*s && (isBlank(*s) || *s == ',' || *s == '%')) ++s;
        if (!*s) return;
        *slot = parseNumber(s, &s);
    }
}

void parseRoot(Parser& p, const char** attr) {
    for (int i = 0; attr[i]; i += 2) {
        // A nonzero result means the attribute was consumed as a general one; only the others are
        // compared with the root's own names.
        if (parseAttribute(p, attr[i], attr[i + 1])) continue;
        const char* v = attr[i + 1];
        if (std::strcmp(attr[i], "width") == 0) {
            // With origin and length 0 a percentage comes out as 0, so width="100%" counts as not
            // given and scaleToViewBox fills it from the view.
            p.image->width = parseCoordinate(p, v, 0, 0);
        } else if (std::strcmp(attr[i], "height") == 0) {
            p.image->height = parseCoordinate(p, v, 0, 0);
        } else if (std::strcmp(attr[i], "viewBox") == 0) {
            parseViewBox(p, v);
        } else if (std::strcmp(attr[i], "preserveAspectRatio") == 0) {
            if (std::strstr(v, "none")) {
                // Type 0 lets the two axes scale independently. Type 1 takes the smaller scale so
                // that the whole view fits, type 2 the larger so that the view covers the image.
                p.alignType = 0;
                continue;
            }
            const int32_t ax = alignment(v, 'x');
            const int32_t ay = alignment(v, 'y');
            if (ax >= 0) p.alignX = ax;
            if (ay >= 0) p.alignY = ay;
            p.alignType = std::strstr(v, "slice") ? 2 : 1;
        }
    }
}

void applyGroupAttributes(Parser& p, const char** attr) {
    for (int i = 0; attr[i]; i += 2) parseAttribute(p, attr[i], attr[i + 1]);
}

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Gradients, stops and style sheets, read inside "defs" and outside alike.
bool startDefinition(Parser& p, const char* el, const char** attr) {
    // Returns true when the element was handled here, which tells startElement to look no further.
    if (is(el, "linearGradient"))
        parseGradient(p, attr, kSvgPaintLinear);
    else if (is(el, "radialGradient"))
        parseGradient(p, attr, kSvgPaintRadial);
    else if (is(el, "stop"))
        parseStop(p, attr);
    else if (is(el, "style"))
        p.styleFlag = true;
    else
        return false;
    return true;
}

void startElement(Parser& p, const char* el, const char** attr) {
    // Definitions come first so that they are read inside defs too; any other element there is
    // passed over and draws nothing.
    if (startDefinition(p, el, attr) || p.defsFlag) return;
    if (is(el, "g")) {
        pushAttrib(p);
        applyGroupAttributes(p, attr);
        return;
    }
    static const char* const kShapes[] = {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"};
    for (const char* shape : kShapes) {
        if (!is(el, shape)) continue;
        // The shape's attributes go into a pushed copy that is popped right after parsing, so they
        // cannot reach the siblings. endElement therefore has no pop for shapes.
        pushAttrib(p);
        if (is(el, "path"))
            parsePath(p, attr);
        else if (is(el, "rect"))
            parseRect(p, attr);
        else if (is(el, "circle"))
            parseCircle(p, attr);
        else if (is(el, "ellipse"))
            parseEllipse(p, attr);
        else if (is(el, "line"))
            parseLine(p, attr);
        else
            parsePoly(p, attr, is(el, "polygon"));
        popAttrib(p);
        return;
    }
    // No push is made for svg, and endElement makes no pop for it.
    if (is(el, "defs"))
        p.defsFlag = true;
    else if (is(el, "svg"))
        parseRoot(p, attr);
}

void endElement(Parser& p, const char* el) {
    if (is(el, "g"))
        popAttrib(p);
    else if (is(el, "defs"))
        p.defsFlag = false;
    else if (is(el, "style"))
        p.styleFlag = false;
}

// One tag's text (between "<" and ">"), written into.
void parseElement(Parser& p, char* s) {
    // Room for kMaxAttributes name and value pairs plus the closing pair of nulls. The entries
    // point into the tag's own text, so a handler must copy what it wants to keep beyond the life
    // of that buffer.
    const char* attr[kMaxAttributes * 2 + 2];
    int nattr = 0;
    bool start = false, end = false;
    while (isBlank(*s)) ++s;
    if (*s == '/') {
        ++s;
        end = true;
    } else {
        start = true;
    }
    // Empty tags, processing instructions, comments and doctype declarations end here.
    if (!*s || *s == '?' || *s == '!') return;
    const char* name = s;
    while (*s && !isBlank(*s)) ++s;
    if (*s) *s++ = 0;
    while (*s) {
        while (isBlank(*s)) ++s;
        if (!*s) break;
        // A slash where an attribute name would begin marks an empty element, so both the start
        // and the end handler run for it.
        if (*s == '/') {
            end = true;
            break;
        }
        const char* an = s;
        while (*s && !isBlank(*s) && *s != '=') ++s;
        if (*s) *s++ = 0;
        while (*s && *s != '"' && *s != '\'') ++s;
        if (!*s) break;
        // The value runs to the same kind of quote that opened it, so it may hold blanks, slashes
        // and the other quote.
        const char quote = *s++;
        const char* av = s;
        while (*s && *s != quote) ++s;
        if (*s) *s++ = 0;
        // Pairs beyond the limit are still scanned but dropped, which keeps the parse position
        // right and leaves space for the nulls.
        if (nattr < kMaxAttributes * 2) {
            attr[nattr++] = an;
            attr[nattr++] = av;
        }
    }
    attr[nattr] = nullptr;
    attr[nattr + 1] = nullptr;
    // Start must run before end, so that an empty group pushes its attributes before popping them.
    if (start) startElement(p, name, attr);
    if (end) endElement(p, name);
}

// mark is the start of the current run of text or tag. Each delimiter is overwritten with a zero
// to end that run in place, and the loop's own increment then steps past the zero, so the walk
// goes on. Text after the last tag is ignored.
void walkText(Parser& p, char* s) {
    char* mark = s;
    bool inTag = false;
    for (; *s; ++s) {
        if (!inTag && *s == '<') {
            *s = 0;
            char* content = mark;
            while (isBlank(*content)) ++content;
            // Any text that is not blank is passed on, whatever element it stands in; styleFlag is
            // not tested here.
            if (*content) parseClassRules(p, content);
            mark = s + 1;
            inTag = true;
        } else if (inTag && *s == '>') {
            *s = 0;
            parseElement(p, mark);
            mark = s + 1;
            inTag = false;
        }
    }
}

// Takes stored points back through inv into the shape's own space and boxes them there. The first
// point seeds the box, so the origin is not drawn in; a shape without points gets an all-zero box.
void localBounds(float* b, const SvgShape& shape, const float* inv) {
    bool first = true;
    for (const SvgPath* path = shape.paths; path; path = path->next) {
        for (int32_t i = 0; i < path->npts; ++i) {
            float x, y;
            xformPoint(x, y, path->pts[i * 2], path->pts[i * 2 + 1], inv);
            if (first) {
                b[0] = b[2] = x;
                b[1] = b[3] = y;
                first = false;
            }
            b[0] = std::fmin(b[0], x), b[1] = std::fmin(b[1], y);
            b[2] = std::fmax(b[2], x), b[3] = std::fmax(b[3], y);
        }
    }
    if (first) b[0] = b[1] = b[2] = b[3] = 0;
}

void resolvePaint(Parser& p, SvgShape& shape, SvgPaint& paint, const char* id) {
    if (paint.type != kSvgPaintUnresolved) return;
    // Set before the lookups so that every early return leaves the paint as none. The real type is
    // stored only together with a gradient to go with it.
    paint.type = kSvgPaintNone;
    if (!id[0]) return;
    float inv[6], bounds[4];
    svgInverseTransform(inv, shape.xform);
    localBounds(bounds, shape, inv);
    uint8_t type = kSvgPaintNone;
    SvgGradient* g = createGradient(p, id, bounds, shape.xform, type);
    if (!g) return;
    paint.gradient = g;
    paint.type = type;
}

// Runs after the whole text is read, so a shape may refer to a gradient defined later. It must
// also precede scaleToViewBox, which moves the points out of the space that shape.xform describes.
void resolveGradients(Parser& p) {
    for (SvgShape* s = p.image->shapes; s; s = s->next) {
        resolvePaint(p, *s, s->fill, s->fillGradient);
        resolvePaint(p, *s, s->stroke, s->strokeGradient);
    }
}

void unionBounds(float* b, const float* s, bool first) {
    // The first box replaces b instead of merging with its zeros; otherwise a drawing spanning 10
    // to 20 would be measured from 0.
    if (first) {
        std::memcpy(b, s, 4 * sizeof(float));
        return;
    }
    b[0] = std::fmin(b[0], s[0]), b[1] = std::fmin(b[1], s[1]);
    b[2] = std::fmax(b[2], s[2]), b[3] = std::fmax(b[3], s[3]);
}

bool finiteXform(const float* t) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(t[i])) return false;
    return true;
}

// Gradient space to user space, then into pixels; stored inverted. A
// transform that is not finite drops the gradient.
void scaleGradient(SvgPaint& paint, float tx, float ty, float sx, float sy) {
    if (paint.type != kSvgPaintLinear && paint.type != kSvgPaintRadial) return;
    SvgGradient* g = paint.gradient;
    const float t[6] = {1, 0, 0, 1, tx, ty};
    const float s[6] = {sx, 0, 0, sy, 0, 0};
    // Shift before scale, the same order in which scaleToViewBox maps the points, so the gradient
    // stays in place on its shape.
    xformMultiply(g->xform, t);
    xformMultiply(g->xform, s);
    float inv[6];
    svgInverseTransform(inv, g->xform);
    std::memcpy(g->xform, inv, sizeof inv);
    if (!finiteXform(g->xform)) {
        std::free(g);
        // Type and pointer are both cleared after the free, so deleteSvgImage will not free the
        // gradient again.
        paint.type = kSvgPaintNone;
        paint.gradient = nullptr;
    }
}

// Space left over on one axis, in image pixels: size 200 with view 50 at scale 2 leaves 100, so
// the middle position gets 50 and the far one 100. When the scaled view is larger than the image
// the result is negative and shifts the overflow out evenly or on one side.
float freeSpace(int32_t align, float size, float view, float s) {
    if (align == 1) return (size - view * s) * 0.5f;
    if (align == 2) return size - view * s;
    return 0;
}

void scaleToViewBox(Parser& p, const char* units) {
    SvgImage& img = *p.image;
    float b[4] = {0, 0, 0, 0};
    bool first = true;
    for (SvgShape* s = img.shapes; s; s = s->next, first = false) unionBounds(b, s->bounds, first);
    // Each axis falls back separately: the viewBox size, then the image size, then the extent of
    // the shapes, which also sets the minimum. An image size still 0 afterwards takes the view
    // size, giving scale 1 on that axis, so these steps must stay in this order.
    if (p.viewWidth == 0) {
        if (img.width > 0) {
            p.viewWidth = img.width;
        } else {
            p.viewMinX = b[0];
            p.viewWidth = b[2] - b[0];
        }
    }
    if (p.viewHeight == 0) {
        if (img.height > 0) {
            p.viewHeight = img.height;
        } else {
            p.viewMinY = b[1];
            p.viewHeight = b[3] - b[1];
        }
    }
    if (img.width == 0) img.width = p.viewWidth;
    if (img.height == 0) img.height = p.viewHeight;
    float tx = -p.viewMinX, ty = -p.viewMinY;
    float sx = p.viewWidth > 0 ? img.width / p.viewWidth : 0;
    float sy = p.viewHeight > 0 ? img.height / p.viewHeight : 0;
    // Measures one output unit in pixels by parsing text such as "1mm", about 3.78 at 96 dpi;
    // dividing by it below gives coordinates in that unit. Null units leave "1", a factor of 1. At
    // most two letters are appended, well within the buffer.
    char one[8] = "1";
    std::strncat(one, units ? units : "", 2);
    const float us = convertToPixels(p, parseCoordinateRaw(one), 0, 1);
    if (p.alignType == 1 || p.alignType == 2) {
        sx = sy = p.alignType == 1 ? std::fmin(sx, sy) : std::fmax(sx, sy);
        if (sx > 0) {
            // The offset is applied before scaling, so the free pixels are divided by the scale. A
            // 100 by 100 view covering a 200 by 100 image has scale 2; centred in y, (100 - 200) /
            // 2 = -50 pixels becomes -25 view units.
            tx += freeSpace(p.alignX, img.width, p.viewWidth, sx) / sx;
            ty += freeSpace(p.alignY, img.height, p.viewHeight, sy) / sy;
        }
    }
    const float kx = sx / us, ky = sy / us;
    auto mapBounds = [&](float* bb) {
        bb[0] = (bb[0] + tx) * kx, bb[1] = (bb[1] + ty) * ky;
        bb[2] = (bb[2] + tx) * kx, bb[3] = (bb[3] + ty) * ky;
    };
    // Strokes have one width for both directions, so they use the mean of the two scales: 2 and 1
    // give 1.5.
    const float avg = (sx + sy) / us * 0.5f;
    for (SvgShape* s = img.shapes; s; s = s->next) {
        mapBounds(s->bounds);
        for (SvgPath* path = s->paths; path; path = path->next) {
            mapBounds(path->bounds);
            for (int32_t i = 0; i < path->npts; ++i) {
                path->pts[i * 2] = (path->pts[i * 2] + tx) * kx;
                path->pts[i * 2 + 1] = (path->pts[i * 2 + 1] + ty) * ky;
            }
        }
        scaleGradient(s->fill, tx, ty, kx, ky);
        scaleGradient(s->stroke, tx, ty, kx, ky);
        s->strokeWidth *= avg;
        s->strokeDashOffset *= avg;
        for (float& d : s->strokeDashArray) d *= avg;
    }
}

} // namespace

// Writes into text while parsing, so the buffer must be modifiable and is no longer the original
// document afterwards. Null text gives an empty image; null is returned only when createParser
// cannot allocate. The caller owns the result and releases it with deleteSvgImage.
SvgImage* parseSvg(char* text, const char* units, float dpi) {
    Parser* p = createParser(dpi);
    if (!p) return nullptr;
    if (text) walkText(*p, text);
    resolveGradients(*p);
    scaleToViewBox(*p, units);
    SvgImage* image = p->image;
    // Detached first, because deleteParser frees whatever image the parser still holds.
    p->image = nullptr;
    deleteParser(p);
    return image;
}

void deleteSvgImage(SvgImage* image) {
    if (!image) return;
    for (SvgShape* s = image->shapes; s;) {
        SvgShape* next = s->next;
        for (SvgPath* path = s->paths; path;) {
            SvgPath* pn = path->next;
            std::free(path->pts);
            std::free(path);
            path = pn;
        }
        // The pointer is owned only while the type names a gradient, so the type decides whether
        // to free it.
        if (s->fill.type == kSvgPaintLinear || s->fill.type == kSvgPaintRadial) std::free(s->fill.gradient);
        if (s->stroke.type == kSvgPaintLinear || s->stroke.type == kSvgPaintRadial)
            std::free(s->stroke.gradient);
        std::free(s);
        s = next;
    }
    std::free(image);
}

} // namespace qv
