// SVG shape elements and path data become cubic Bezier paths in the point
// buffer, closed into paths with the current transform; gradient elements
// collect their stops and are resolved into paints after the walk.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/image/svg/svg_parser.h"

namespace qv::svg {

namespace {

// Capacity starts at 8 and doubles in addPoint, so 21 doublings land exactly on this limit and the
// int32_t capacity cannot overflow.
constexpr int32_t kMaxPathPoints = 1 << 24;

bool finite2(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

// Doubles the buffer when it is full, so long paths need few reallocations. On failure the old
// buffer, count and capacity stay valid, because the result of realloc goes to a local first.
bool addPoint(Parser& p, float x, float y) {
    if (p.npts + 1 > p.cpts) {
        if (p.cpts >= kMaxPathPoints) return false;
        const int32_t cap = p.cpts ? p.cpts * 2 : 8;
        auto* grown = static_cast<float*>(std::realloc(p.pts, size_t(cap) * 2 * sizeof(float)));
        if (!grown) return false;
        p.pts = grown;
        p.cpts = cap;
    }
    p.pts[p.npts * 2] = x;
    p.pts[p.npts * 2 + 1] = y;
    ++p.npts;
    return true;
}

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Grows a box (min x, min y, max x, max y) to take in one point. Merging another box takes two
// calls, one for each of its opposite corners.
void widen(float* b, float x, float y) {
    b[0] = std::fmin(b[0], x), b[1] = std::fmin(b[1], y);
    b[2] = std::fmax(b[2], x), b[3] = std::fmax(b[3], y);
}

double evalBezier(double t, double p0, double p1, double p2, double p3) {
    const double it = 1.0 - t;
    return it * it * it * p0 + 3.0 * it * it * t * p1 + 3.0 * it * t * t * p2 + t * t * t * p3;
}

} // namespace

// Keeps the buffer for reuse and leaves the finished paths in p.plist alone.
void resetPath(Parser& p) {
    p.npts = 0;
}

// With points already present this moves the last one instead of opening a second subpath, so the
// buffer holds one connected run; call resetPath first for a new one. If the buffer is left empty,
// lineTo and cubicTo add nothing.
void moveTo(Parser& p, float x, float y) {
    if (!finite2(x, y)) return;
    if (p.npts > 0) {
        p.pts[(p.npts - 1) * 2] = x;
        p.pts[(p.npts - 1) * 2 + 1] = y;
    } else {
        addPoint(p, x, y);
    }
}

// Stores a line as a cubic with its controls at one and two thirds, so later stages handle a
// single segment kind: from 0 to 9 the controls are 3 and 6.
void lineTo(Parser& p, float x, float y) {
    if (p.npts <= 0 || !finite2(x, y)) return;
    const float px = p.pts[(p.npts - 1) * 2], py = p.pts[(p.npts - 1) * 2 + 1];
    const float dx = x - px, dy = y - py;
    cubicTo(p, px + dx / 3.0f, py + dy / 3.0f, x - dx / 3.0f, y - dy / 3.0f, x, y);
}

// Keeps the point count at 1 + 3k, which addPath relies on. If memory fails after two of the three
// points are added to 4, the count of 6 becomes 1 + 5 / 3 * 3 = 4 again.
void cubicTo(Parser& p, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (p.npts <= 0 || !finite2(c1x, c1y) || !finite2(c2x, c2y) || !finite2(x, y)) return;
    if (p.npts + 3 > kMaxPathPoints) return;
    if (addPoint(p, c1x, c1y) && addPoint(p, c2x, c2y) && addPoint(p, x, y)) return;
    p.npts = 1 + (p.npts - 1) / 3 * 3; // a segment that did not fit is taken back
}

void curveBounds(float* bounds, const float* v) {
    bounds[0] = std::fmin(v[0], v[6]), bounds[1] = std::fmin(v[1], v[7]);
    bounds[2] = std::fmax(v[0], v[6]), bounds[3] = std::fmax(v[1], v[7]);
    auto inside = [&](float x, float y) {
        return x >= bounds[0] && x <= bounds[2] && y >= bounds[1] && y <= bounds[3];
    };
    // A Bezier curve stays within the hull of its four points, so controls inside the endpoints'
    // box cannot push the curve out of it.
    if (inside(v[2], v[3]) && inside(v[4], v[5])) return;
    for (int axis = 0; axis < 2; ++axis) {
        const double p0 = v[axis], p1 = v[2 + axis], p2 = v[4 + axis], p3 = v[6 + axis];
        // Coefficients of the derivative a*t*t + b*t + c, whose zeros are the curve's extremes on
        // this axis. For 0, 1, 1, 0 they are 0, -6 and 3, so the linear branch gives t = 0.5 and
        // the bound grows to 0.75.
        const double a = -3 * p0 + 9 * p1 - 9 * p2 + 3 * p3;
        const double b = 6 * p0 - 12 * p1 + 6 * p2;
        const double c = 3 * p1 - 3 * p0;
        double roots[2];
        int count = 0;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12) roots[count++] = -c / b;
        } else {
            const double disc = b * b - 4 * a * c;
            // When the discriminant is about zero the derivative touches zero without changing
            // sign, so the curve does not turn back there.
            if (disc > 1e-12) {
                roots[count++] = (-b + std::sqrt(disc)) / (2 * a);
                roots[count++] = (-b - std::sqrt(disc)) / (2 * a);
            }
        }
        for (int i = 0; i < count; ++i) {
            // The ends are already in the box, and the negated test also rejects a NaN root.
            if (!(roots[i] > 1e-12 && roots[i] < 0.999999999999)) continue;
            const float val = float(evalBezier(roots[i], p0, p1, p2, p3));
            bounds[axis] = std::fmin(bounds[axis], val);
            bounds[2 + axis] = std::fmax(bounds[2 + axis], val);
        }
    }
}

// Turns the buffer into a finished path at the head of p.plist. Fewer than four points means no
// complete segment, so a lone moveTo yields nothing; any failure drops the whole path.
void addPath(Parser& p, bool closed) {
    if (p.npts < 4) return;
    if (closed) lineTo(p, p.pts[0], p.pts[1]);
    if ((p.npts - 1) % 3 != 0) return;
    auto* path = static_cast<SvgPath*>(std::calloc(1, sizeof(SvgPath)));
    if (!path) return;
    path->pts = static_cast<float*>(std::malloc(size_t(p.npts) * 2 * sizeof(float)));
    if (!path->pts) {
        std::free(path);
        return;
    }
    // The transform is baked into the points here, so an element's own attributes must be parsed
    // before its path is added.
    const float* t = topAttrib(p).xform;
    for (int32_t i = 0; i < p.npts; ++i) {
        xformPoint(path->pts[i * 2], path->pts[i * 2 + 1], p.pts[i * 2], p.pts[i * 2 + 1], t);
        if (!finite2(path->pts[i * 2], path->pts[i * 2 + 1])) { // a transform out of range
            std::free(path->pts);
            std::free(path);
            return;
        }
    }
    path->npts = p.npts;
    path->closed = closed ? 1 : 0;
    for (int32_t i = 0; i + 3 < p.npts; i += 3) {
        float b[4];
        curveBounds(b, &path->pts[i * 2]);
        // The first segment seeds the box; widening the zeros left by calloc would wrongly pull in
        // the origin.
        if (i == 0)
            std::memcpy(path->bounds, b, sizeof b);
        else
            widen(path->bounds, b[0], b[1]), widen(path->bounds, b[2], b[3]);
    }
    path->next = p.plist;
    p.plist = path;
}

// Gathers the paths waiting in p.plist into one shape with a snapshot of the current attributes.
// With no paths waiting it does nothing, so callers need not check whether addPath succeeded.
void addShape(Parser& p) {
    if (!p.plist) return;
    auto* shape = static_cast<SvgShape*>(std::calloc(1, sizeof(SvgShape)));
    if (!shape) return;
    const Attrib& a = topAttrib(p);
    std::memcpy(shape->id, a.id, sizeof shape->id);
    std::memcpy(shape->classes, a.classes, sizeof shape->classes);
    std::memcpy(shape->fillGradient, a.fillGradient, sizeof shape->fillGradient);
    std::memcpy(shape->strokeGradient, a.strokeGradient, sizeof shape->strokeGradient);
    std::memcpy(shape->xform, a.xform, sizeof shape->xform);
    shape->opacity = a.opacity;
    shape->strokeLineJoin = a.strokeLineJoin;
    shape->strokeLineCap = a.strokeLineCap;
    shape->miterLimit = a.miterLimit;
    shape->fillRule = a.fillRule;
    shape->paintOrder = a.paintOrder;
    shape->strokeDashCount = uint8_t(a.strokeDashCount);
    shape->flags = a.visible ? kSvgShapeVisible : 0;
    const float* t = a.xform;
    // The points are already transformed but the stroke lengths are not, so they are scaled by the
    // mean of the two axis scales: with scales 2 and 4, a width of 1 becomes 3.
    const float scale = (std::sqrt(t[0] * t[0] + t[2] * t[2]) + std::sqrt(t[1] * t[1] + t[3] * t[3])) / 2.0f;
    shape->strokeWidth = a.strokeWidth * scale;
    shape->strokeDashOffset = a.strokeDashOffset * scale;
    for (int i = 0; i < 8; ++i) shape->strokeDashArray[i] = a.strokeDashArray[i] * scale;
    auto paint = [](SvgPaint& out, uint8_t has, uint32_t color, float opacity) {
        // Values of has above 1 mark a gradient, which stays unresolved here and is found later
        // through the copied gradient id. For a plain colour the opacity goes into the top byte:
        // 0.5 gives 127.
        out.type = has == 0 ? kSvgPaintNone : has == 1 ? kSvgPaintColor : kSvgPaintUnresolved;
        if (has == 1) out.color = color | uint32_t(255.0f * opacity) << 24;
    };
    paint(shape->fill, a.hasFill, a.fillColor, a.fillOpacity);
    paint(shape->stroke, a.hasStroke, a.strokeColor, a.strokeOpacity);
    shape->paths = p.plist;
    // The shape owns the paths now; clearing the list keeps the next shape from claiming them too.
    p.plist = nullptr;
    std::memcpy(shape->bounds, shape->paths->bounds, sizeof shape->bounds);
    for (const SvgPath* path = shape->paths->next; path; path = path->next) {
        widen(shape->bounds, path->bounds[0], path->bounds[1]);
        widen(shape->bounds, path->bounds[2], path->bounds[3]);
    }
    // Appending at the tail keeps the shapes in document order.
    if (p.lastShape)
        p.lastShape->next = shape;
    else
        p.image->shapes = shape;
    p.lastShape = shape;
}

namespace {

// How a geometry attribute reads: along x or y as a position (origin at the
// view's minimum) or a size, or along the diagonal; radii as magnitudes.
enum Axis { kPosX, kPosY, kSizeX, kSizeY, kDiagonal };

// One attribute to look for and the variable it fills. That variable must already hold the
// default, since an absent attribute leaves it untouched.
struct Geometry {
    const char* name;
    float* out;
    Axis axis;
    bool magnitude;
};

// Walks name and value pairs up to the null name. Attributes that parseAttribute accepts are done;
// the others are matched against the slots, and a repeated one overwrites the earlier value.
void readGeometry(Parser& p, const char** attr, const Geometry* slots, int count) {
    for (int i = 0; attr[i]; i += 2) {
        if (parseAttribute(p, attr[i], attr[i + 1])) continue;
        for (int k = 0; k < count; ++k) {
            const Geometry& g = slots[k];
            if (!is(attr[i], g.name)) continue;
            const float origin = g.axis == kPosX ? p.viewMinX : (g.axis == kPosY ? p.viewMinY : 0);
            const float length = g.axis == kPosX || g.axis == kSizeX   ? p.viewWidth
                                 : g.axis == kPosY || g.axis == kSizeY ? p.viewHeight
                                                                       : diagonalLength(p);
            const float v = parseCoordinate(p, attr[i + 1], origin, length);
            *g.out = g.magnitude ? std::fabs(v) : v;
        }
    }
}

} // namespace

void parseRect(Parser& p, const char** attr) {
    // A radius of -1 means not given. Given radii are read as magnitudes, so they cannot be
    // mistaken for it.
    float x = 0, y = 0, w = 0, h = 0, rx = -1, ry = -1;
    const Geometry slots[] = {{"x", &x, kPosX, false},      {"y", &y, kPosY, false},
                              {"width", &w, kSizeX, false}, {"height", &h, kSizeY, false},
                              {"rx", &rx, kSizeX, true},    {"ry", &ry, kSizeY, true}};
    readGeometry(p, attr, slots, 6);
    // A single given radius serves both axes, but an explicit 0 stays 0 and leaves the corners
    // square.
    if (rx < 0 && ry > 0) rx = ry;
    if (ry < 0 && rx > 0) ry = rx;
    if (rx < 0) rx = 0;
    if (ry < 0) ry = 0;
    // Radii stop at half the side so that opposite corners cannot overlap: width 20 with rx 15
    // gives 10.
    if (rx > w / 2) rx = w / 2;
    if (ry > h / 2) ry = h / 2;
    if (w == 0 || h == 0) return;
    resetPath(p);
    if (rx < 0.00001f || ry < 0.0001f) {
        moveTo(p, x, y);
        lineTo(p, x + w, y);
        lineTo(p, x + w, y + h);
        lineTo(p, x, y + h);
    } else {
        // The distance of a control point from the corner, as a share of the radius: with rx 10 it
        // lies about 4.48 from the corner and 5.52 from where the arc starts.
        const float k = 1.0f - 0.5522848f;
        moveTo(p, x + rx, y);
        lineTo(p, x + w - rx, y);
        cubicTo(p, x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
        lineTo(p, x + w, y + h - ry);
        cubicTo(p, x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx, y + h);
        lineTo(p, x + rx, y + h);
        cubicTo(p, x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
        lineTo(p, x, y + ry);
        cubicTo(p, x, y + ry * k, x + rx * k, y, x + rx, y);
    }
    addPath(p, true);
    addShape(p);
}

namespace {

// Four cubics, one for each quarter, starting and ending at the rightmost point.
void ellipsePath(Parser& p, float cx, float cy, float rx, float ry) {
    const float k = 0.5522848f;
    resetPath(p);
    moveTo(p, cx + rx, cy);
    cubicTo(p, cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    cubicTo(p, cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    cubicTo(p, cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    cubicTo(p, cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    addPath(p, true);
    addShape(p);
}

} // namespace

void parseCircle(Parser& p, const char** attr) {
    float cx = 0, cy = 0, r = 0;
    const Geometry slots[] = {
        {"cx", &cx, kPosX, false}, {"cy", &cy, kPosY, false}, {"r", &r, kDiagonal, true}};
    readGeometry(p, attr, slots, 3);
    if (r > 0) ellipsePath(p, cx, cy, r, r);
}

void parseEllipse(Parser& p, const char** attr) {
    float cx = 0, cy = 0, rx = 0, ry = 0;
    const Geometry slots[] = {{"cx", &cx, kPosX, false},
                              {"cy", &cy, kPosY, false},
                              {"rx", &rx, kSizeX, true},
                              {"ry", &ry, kSizeY, true}};
    readGeometry(p, attr, slots, 4);
    if (rx > 0 && ry > 0) ellipsePath(p, cx, cy, rx, ry);
}

void parseLine(Parser& p, const char** attr) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const Geometry slots[] = {{"x1", &x1, kPosX, false},
                              {"y1", &y1, kPosY, false},
                              {"x2", &x2, kPosX, false},
                              {"y2", &y2, kPosY, false}};
    readGeometry(p, attr, slots, 4);
    resetPath(p);
    moveTo(p, x1, y1);
    lineTo(p, x2, y2);
    addPath(p, false);
    addShape(p);
}

// Numbers are taken in pairs: the first pair moves, later pairs draw lines, and an odd number at
// the end is dropped. A character that cannot start a number counts as a coordinate of 0.
void parsePoly(Parser& p, const char** attr, bool closed) {
    resetPath(p);
    for (int i = 0; attr[i]; i += 2) {
        if (parseAttribute(p, attr[i], attr[i + 1]) || !is(attr[i], "points")) continue;
        const char* s = attr[i + 1];
        float pending = 0;
        int count = 0;
        while (*s) {
            while (isBlank(*s) || *s == ',') ++s;
            if (!*s) break;
            float v = 0;
            if (isNumberStart(*s))
                v = parseNumber(s, &s);
            else
                ++s;
            // The first number of a pair waits in pending. For "0,0 10,0" the count is 2 at the
            // second number, which moves, and 4 at the fourth, which draws.
            if (count++ % 2 == 0) {
                pending = v;
            } else if (count == 2) {
                moveTo(p, pending, v);
            } else {
                lineTo(p, pending, v);
            }
        }
    }
    // Added only after the loop, so a transform attribute that follows the points still applies.
    addPath(p, closed);
    addShape(p);
}

namespace {

// Signed angle from u to v, negative when their cross product is. The cosine is clamped because
// rounding can push it just past 1, where acos gives NaN; a zero vector still gives NaN, which
// pathArcTo checks for.
float vectorAngle(float ux, float uy, float vx, float vy) {
    const double r = (double(ux) * vx + double(uy) * vy) / (std::sqrt(double(ux) * ux + double(uy) * uy) *
                                                            std::sqrt(double(vx) * vx + double(vy) * vy));
    const double c = r < -1 ? -1 : (r > 1 ? 1 : r);
    const double a = std::acos(c);
    return float((double(ux) * vy - double(uy) * vx) < 0 ? -a : a);
}

// Converts the arc's endpoint form (radii, rotation, two flags, end point) to a centre, a start
// angle and a sweep, then emits cubics. The current point is updated on every way out.
void pathArcTo(Parser& p, float& cpx, float& cpy, const float* args, bool relative) {
    float rx = std::fabs(args[0]), ry = std::fabs(args[1]);
    const float rotx = args[2] * 0.017453294f;
    const bool largeArc = std::fabs(args[3]) > 1e-6f, sweep = std::fabs(args[4]) > 1e-6f;
    const float x1 = cpx, y1 = cpy;
    const float x2 = relative ? cpx + args[5] : args[5], y2 = relative ? cpy + args[6] : args[6];
    float dx = x1 - x2, dy = y1 - y2;
    const float d = std::sqrt(dx * dx + dy * dy);
    auto straight = [&] {
        lineTo(p, x2, y2);
        cpx = x2, cpy = y2;
    };
    if (d < 1e-6f || rx < 1e-6f || ry < 1e-6f) return straight();
    const float sinrx = std::sin(rotx), cosrx = std::cos(rotx);
    const float x1p = cosrx * dx / 2.0f + sinrx * dy / 2.0f;
    const float y1p = -sinrx * dx / 2.0f + cosrx * dy / 2.0f;
    // Above 1 the ellipse is too small to reach both ends, so the radii grow until it just does:
    // radii of 1 with ends 4 apart give 4, and both radii become 2.
    const float lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
    float sa = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const float sb = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    if (sa < 0) sa = 0;
    float s = sb > 0 ? std::sqrt(sa / sb) : 0;
    // Two ellipses of this size pass through both ends; the sign picks the centre that matches the
    // two flags.
    if (largeArc == sweep) s = -s;
    const float cxp = s * rx * y1p / ry, cyp = s * -ry * x1p / rx;
    const float cx = (x1 + x2) / 2.0f + cosrx * cxp - sinrx * cyp;
    const float cy = (y1 + y2) / 2.0f + sinrx * cxp + cosrx * cyp;
    const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const float vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const float a1 = vectorAngle(1, 0, ux, uy);
    float da = vectorAngle(ux, uy, vx, vy);
    // vectorAngle gives the shorter turn, so a full turn is added or taken off when its direction
    // disagrees with the sweep flag.
    if (sweep && da < 0)
        da += float(2 * M_PI);
    else if (!sweep && da > 0)
        da -= float(2 * M_PI);
    if (!std::isfinite(a1) || !std::isfinite(da) || !finite2(cx, cy) || !finite2(rx, ry)) return straight();
    // Cuts the arc into pieces of at most about a quarter turn, where a cubic fits closely. A
    // sweep of 2 radians gives int(2.27) = 2 pieces, so hda is 0.5.
    const int n = int(std::fabs(da) * 0.63661975f + 1.0f);
    const float hda = da / float(n) / 2.0f;
    // Length of the control arm relative to the radius, about 0.34 for hda 0.5. For tiny angles
    // the limit hda / 2 replaces a quotient that tends to 0 / 0.
    float kappa = std::fabs(hda) < 1e-3f ? std::fabs(4.0f / 3.0f * hda / 2.0f)
                                         : std::fabs(4.0f / 3.0f * (1.0f - std::cos(hda)) / std::sin(hda));
    if (da < 0) kappa = -kappa;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= n; ++i) {
        const float a = a1 + da * (float(i) / float(n));
        const float ex = std::cos(a) * rx, ey = std::sin(a) * ry;
        const float x = cx + cosrx * ex - sinrx * ey, y = cy + sinrx * ex + cosrx * ey;
        const float tx = -std::sin(a) * rx * kappa, ty = std::cos(a) * ry * kappa;
        const float tanx = cosrx * tx - sinrx * ty, tany = sinrx * tx + cosrx * ty;
        if (i > 0) cubicTo(p, px + ptanx, py + ptany, x - tanx, y - tany, x, y);
        px = x, py = y, ptanx = tanx, ptany = tany;
    }
    // Takes the exact end point rather than the last computed one, so rounding does not build up
    // along the path.
    cpx = x2, cpy = y2;
}

int argsPerCommand(char c) {
    switch (c) {
    case 'A':
    case 'a':
        return 7;
    case 'C':
    case 'c':
        return 6;
    case 'H':
    case 'h':
    case 'V':
    case 'v':
        return 1;
    case 'L':
    case 'l':
    case 'M':
    case 'm':
    case 'T':
    case 't':
        return 2;
    case 'Q':
    case 'q':
    case 'S':
    case 's':
        return 4;
    case 'Z':
    case 'z':
        return 0;
    default:
        return -1;
    }
}

struct PathState {
    float cpx = 0, cpy = 0;   // current point
    // Smooth commands mirror this about the current point. Commands other than curves set it to
    // the current point, so mirroring then yields the current point itself.
    float cpx2 = 0, cpy2 = 0; // remembered control point
    bool started = false;
};

// Runs one command whose arguments are complete. It takes cmd by reference because a move changes
// it for the numbers that follow.
void runCommand(Parser& p, PathState& st, char& cmd, const float* a) {
    const bool rel = cmd >= 'a';
    const float ox = rel ? st.cpx : 0, oy = rel ? st.cpy : 0;
    switch (cmd) {
    case 'M':
    case 'm':
        st.cpx = ox + a[0], st.cpy = oy + a[1];
        moveTo(p, st.cpx, st.cpy);
        // Further pairs after a move are lines, so "M 0 0 10 0" draws a line to (10, 0).
        cmd = rel ? 'l' : 'L';
        st.started = true;
        break;
    case 'L':
    case 'l':
        st.cpx = ox + a[0], st.cpy = oy + a[1];
        lineTo(p, st.cpx, st.cpy);
        break;
    case 'H':
    case 'h':
        st.cpx = ox + a[0];
        lineTo(p, st.cpx, st.cpy);
        break;
    case 'V':
    case 'v':
        st.cpy = oy + a[0];
        lineTo(p, st.cpx, st.cpy);
        break;
    case 'C':
    case 'c':
        cubicTo(p, ox + a[0], oy + a[1], ox + a[2], oy + a[3], ox + a[4], oy + a[5]);
        st.cpx2 = ox + a[2], st.cpy2 = oy + a[3];
        st.cpx = ox + a[4], st.cpy = oy + a[5];
        return;
    case 'S':
    case 's': {
        const float c1x = 2 * st.cpx - st.cpx2, c1y = 2 * st.cpy - st.cpy2;
        cubicTo(p, c1x, c1y, ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
        st.cpx2 = ox + a[0], st.cpy2 = oy + a[1];
        st.cpx = ox + a[2], st.cpy = oy + a[3];
        return;
    }
    case 'Q':
    case 'q':
    case 'T':
    case 't': {
        const bool smooth = cmd == 'T' || cmd == 't';
        const float cx = smooth ? 2 * st.cpx - st.cpx2 : ox + a[0];
        const float cy = smooth ? 2 * st.cpy - st.cpy2 : oy + a[1];
        const float x = ox + a[smooth ? 0 : 2], y = oy + a[smooth ? 1 : 3];
        // Raises the quadratic to an equal cubic, each control two thirds of the way from an end
        // to the single control: ends 0 and 9 with control 6 give 4 and 7.
        cubicTo(p, st.cpx + 2.0f / 3.0f * (cx - st.cpx), st.cpy + 2.0f / 3.0f * (cy - st.cpy),
                x + 2.0f / 3.0f * (cx - x), y + 2.0f / 3.0f * (cy - y), x, y);
        st.cpx2 = cx, st.cpy2 = cy;
        st.cpx = x, st.cpy = y;
        return;
    }
    case 'A':
    case 'a':
        pathArcTo(p, st.cpx, st.cpy, a, rel);
        break;
    default:
        break;
    }
    st.cpx2 = st.cpx, st.cpy2 = st.cpy;
}

// The next token: a number (copied into item) or one command character.
const char* nextPathToken(const char* s, char* item, bool arcFlag) {
    while (*s && (isBlank(*s) || *s == ',')) ++s;
    if (!*s) {
        item[0] = 0;
        return s;
    }
    // Arc flags are one digit each and may be written without separators, so "01" must be read as
    // two flags, not as the number 1.
    if (arcFlag && (*s == '0' || *s == '1')) {
        item[0] = *s, item[1] = 0;
        return s + 1;
    }
    if (isNumberStart(*s)) {
        const char* start = s;
        parseNumber(s, &s);
        size_t n = size_t(s - start);
        // item holds 64 bytes with the terminator. A longer number is cut, but s has already
        // passed all of it, so its tail is not read as another number.
        if (n > 63) n = 63;
        if (n == 0) n = 1, ++s; // a lone sign or point
        std::memcpy(item, start, n);
        item[n] = 0;
        return s;
    }
    item[0] = *s, item[1] = 0;
    return s + 1;
}

// Collects numbers until the current command has enough, then runs it. The command stays in force,
// so repeated argument groups need no new letter.
void parsePathData(Parser& p, const char* s) {
    PathState st;
    char cmd = 0;
    float args[10];
    int nargs = 0, rargs = 0;
    bool closedFlag = false;
    char item[64];
    resetPath(p);
    while (*s) {
        s = nextPathToken(s, item, (cmd == 'A' || cmd == 'a') && (nargs == 3 || nargs == 4));
        if (!item[0]) break;
        if (cmd && isNumberStart(item[0])) {
            if (nargs < 10) args[nargs++] = parseNumber(item, nullptr);
            if (nargs >= rargs) {
                runCommand(p, st, cmd, args);
                nargs = 0;
            }
            continue;
        }
        cmd = item[0];
        if (cmd == 'M' || cmd == 'm') {
            // A new move ends the subpath before it, which is kept as open.
            if (p.npts > 0) addPath(p, closedFlag);
            resetPath(p);
            closedFlag = false;
            nargs = 0;
        } else if (!st.started) {
            // Drawing commands before the first move have no start point and are ignored along
            // with their numbers.
            cmd = 0;
        }
        if (cmd == 'Z' || cmd == 'z') {
            if (p.npts > 0) {
                st.cpx = st.cpx2 = p.pts[0];
                st.cpy = st.cpy2 = p.pts[1];
                addPath(p, true);
            }
            resetPath(p);
            // Drawing may go on after a close without a move, so the next subpath begins at the
            // old start. If nothing follows, addPath rejects the lone point.
            moveTo(p, st.cpx, st.cpy);
            closedFlag = false;
            nargs = 0;
        }
        rargs = argsPerCommand(cmd);
        // An unknown letter clears the command, so the numbers after it are skipped until a known
        // one comes.
        if (rargs < 0) cmd = 0, rargs = 0;
    }
    if (p.npts > 0) addPath(p, closedFlag);
}

} // namespace

// The path data is held back until the other attributes are parsed, because addPath applies the
// transform at once.
void parsePath(Parser& p, const char** attr) {
    const char* d = nullptr;
    for (int i = 0; attr[i]; i += 2) {
        if (is(attr[i], "d"))
            d = attr[i + 1];
        else
            parseAttribute(p, attr[i], attr[i + 1]);
    }
    if (d) parsePathData(p, d);
    addShape(p);
}

} // namespace qv::svg
