// Gradient elements and their stops while parsing, and the gradient paint
// a shape's reference resolves into after the walk.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/image/svg/svg_parser.h"

namespace qv::svg {

namespace {

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// One budget is shared by all look-ups of a document and pays for each record examined, which
// bounds the total work when many shapes refer to many gradients.
bool spend(Parser& p) {
    if (p.lookupBudget <= 0) return false;
    --p.lookupBudget;
    return true;
}

// The newest record with the id, or null (also once the look-up budget is
// spent).
GradientData* findGradient(Parser& p, const char* id) {
    // Gradients without an id store an empty one, so an empty reference would otherwise match the
    // first of them.
    if (!id[0]) return nullptr;
    for (GradientData* g = p.gradients; g; g = g->next) {
        if (!spend(p)) return nullptr;
        if (is(g->id, id)) return g;
    }
    return nullptr;
}

// The first record along the reference chain that has stops.
const GradientData* stopsSource(Parser& p, const GradientData* g) {
    for (int steps = 0; g; ++steps) {
        if (g->nstops > 0) return g;
        // A self-reference ends at once; a longer loop, such as a to b to a, ends at the step
        // limit.
        if (steps >= 32 || !g->ref[0] || is(g->ref, g->id)) return nullptr;
        g = findGradient(p, g->ref);
    }
    return nullptr;
}

// Both kinds share five slots: x1, y1, x2, y2 for linear and cx, cy, r, fx, fy for radial. The two
// arrays run in parallel and must be edited together.
int slotIndex(const char* name) {
    static const char* const kNames[] = {"x1", "cx", "y1", "cy", "x2", "r", "y2", "fx", "fy"};
    static const int kSlots[] = {0, 0, 1, 1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 9; ++i)
        if (is(name, kNames[i])) return kSlots[i];
    return -1;
}

} // namespace

// The stops are a block of their own here, unlike those of a finished SvgGradient.
void freeGradientData(GradientData* g) {
    std::free(g->stops);
    std::free(g);
}

void parseGradient(Parser& p, const char** attr, uint8_t kind) {
    // Zeroed memory gives an empty id and reference, no stops and pad spreading.
    auto* g = static_cast<GradientData*>(std::calloc(1, sizeof(GradientData)));
    if (!g) return;
    g->kind = kind;
    g->units = 1;
    xformIdentity(g->xform);
    if (kind == kSvgPaintLinear) {
        g->slot[0] = g->slot[1] = g->slot[3] = {0, kUnitPercent};
        g->slot[2] = {100, kUnitPercent};
    } else {
        g->slot[0] = g->slot[1] = g->slot[2] = {50, kUnitPercent};
    }
    for (int i = 0; attr[i]; i += 2) {
        const char* n = attr[i];
        const char* v = attr[i + 1];
        if (is(n, "id")) {
            // Handled before parseAttribute, so the id always reaches this record. Longer ids are
            // cut to 63 characters and the terminator.
            size_t len = std::strlen(v);
            if (len > 63) len = 63;
            std::memcpy(g->id, v, len);
            g->id[len] = 0;
            continue;
        }
        if (parseAttribute(p, n, v)) continue;
        const int slot = slotIndex(n);
        if (slot >= 0) {
            g->slot[slot] = parseCoordinateRaw(v);
        } else if (is(n, "gradientUnits")) {
            // Any other value selects the view box as the reference area.
            g->units = is(v, "objectBoundingBox") ? 1 : 0;
        } else if (is(n, "gradientTransform")) {
            parseTransform(g->xform, v);
        } else if (is(n, "spreadMethod")) {
            if (is(v, "pad"))
                g->spread = 0;
            else if (is(v, "reflect"))
                g->spread = 1;
            else if (is(v, "repeat"))
                g->spread = 2;
        } else if (is(n, "xlink:href")) {
            // Skips the leading "#", so "#glow" is stored as "glow". The test on v[0] keeps strlen
            // from starting past the terminator of an empty value.
            size_t len = v[0] ? std::strlen(v + 1) : 0;
            if (len > 62) len = 62;
            if (len) std::memcpy(g->ref, v + 1, len);
            g->ref[len] = 0;
        }
    }
    // Prepending makes the head the newest gradient: parseStop adds its stops there, and among
    // equal ids the last one parsed wins.
    g->next = p.gradients;
    p.gradients = g;
}

void parseStop(Parser& p, const char** attr) {
    Attrib& a = topAttrib(p);
    // Resets to a black, opaque stop at offset 0, so nothing carries over from earlier attributes.
    a.stopColor = 0;
    a.stopOpacity = 1;
    a.stopOffset = 0;
    for (int i = 0; attr[i]; i += 2) parseAttribute(p, attr[i], attr[i + 1]);
    GradientData* g = p.gradients;
    if (!g || g->nstops >= kMaxStops) return;
    if (g->nstops == g->capStops) {
        // Capacity grows 4, 8, 16 and so on. If realloc fails, the old array stays valid and only
        // this stop is dropped.
        const int32_t cap = g->capStops ? g->capStops * 2 : 4;
        auto* grown =
            static_cast<SvgGradientStop*>(std::realloc(g->stops, size_t(cap) * sizeof(SvgGradientStop)));
        if (!grown) return;
        g->stops = grown;
        g->capStops = cap;
    }
    const Attrib& top = topAttrib(p);
    // The shift binds tighter than the OR, so opacity lands in the high byte: red 0x000000FF at
    // opacity 0.5 gives 127 and thus 0x7F0000FF.
    const SvgGradientStop stop{top.stopColor | uint32_t(top.stopOpacity * 255.0f) << 24, top.stopOffset};
    int32_t at = g->nstops;
    for (int32_t i = 0; i < g->nstops; ++i) {
        // Keeps the stops sorted. The strict comparison puts an equal offset after the existing
        // ones: adding 0.5 to 0, 0.5, 1 inserts at index 2, so document order survives at a hard
        // colour edge.
        if (g->stops[i].offset > stop.offset) {
            at = i;
            break;
        }
    }
    std::memmove(g->stops + at + 1, g->stops + at, size_t(g->nstops - at) * sizeof(SvgGradientStop));
    g->stops[at] = stop;
    ++g->nstops;
}

// Null means no such gradient, no stops along its chain or no memory; paintType is then left
// unchanged. The result copies all it needs from the parser's records.
SvgGradient* createGradient(Parser& p, const char* id, const float* localBounds, const float* xform,
                            uint8_t& paintType) {
    const GradientData* data = findGradient(p, id);
    if (!data) return nullptr;
    const GradientData* source = stopsSource(p, data);
    if (!source) return nullptr;
    float ox, oy, sw, sh;
    if (data->units == 1) {
        ox = localBounds[0], oy = localBounds[1];
        sw = localBounds[2] - localBounds[0], sh = localBounds[3] - localBounds[1];
    } else {
        ox = p.viewMinX, oy = p.viewMinY, sw = p.viewWidth, sh = p.viewHeight;
    }
    // The diagonal divided by the square root of 2, the reference length for a percentage radius:
    // a 300 x 400 area gives about 353.6.
    const float sl = std::sqrt(sw * sw + sh * sh) * 0.70710677f;
    const size_t bytes = sizeof(SvgGradient) + size_t(source->nstops) * sizeof(SvgGradientStop);
    auto* grad = static_cast<SvgGradient*>(std::calloc(1, bytes));
    if (!grad) return nullptr;
    // The stops follow the record in the same block, so a single free releases both.
    grad->stops = reinterpret_cast<SvgGradientStop*>(grad + 1);
    if (data->kind == kSvgPaintLinear) {
        const float x1 = convertToPixels(p, data->slot[0], ox, sw);
        const float y1 = convertToPixels(p, data->slot[1], oy, sh);
        const float x2 = convertToPixels(p, data->slot[2], ox, sw);
        const float y2 = convertToPixels(p, data->slot[3], oy, sh);
        const float dx = x2 - x1, dy = y2 - y1;
        // Maps gradient space to the shape: (0, 0) goes to the start and (0, 1) to the end. From
        // (10, 20) to (110, 20) it is [0, -100, 100, 0, 10, 20], which sends (0, 1) to (110, 20).
        // No inverse is taken here.
        const float g[6] = {dy, -dx, dx, dy, x1, y1};
        std::memcpy(grad->xform, g, sizeof g);
    } else {
        const float cx = convertToPixels(p, data->slot[0], ox, sw);
        const float cy = convertToPixels(p, data->slot[1], oy, sh);
        const float fx = convertToPixels(p, data->slot[3], ox, sw);
        const float fy = convertToPixels(p, data->slot[4], oy, sh);
        // The radius is a length, so it takes no origin offset.
        const float r = convertToPixels(p, data->slot[2], 0, sl);
        const float g[6] = {r, 0, 0, r, cx, cy};
        std::memcpy(grad->xform, g, sizeof g);
        grad->fx = r != 0 ? fx / r : 0;
        grad->fy = r != 0 ? fy / r : 0;
    }
    // The gradient's own transform comes before the shape's; matrix products do not commute, so
    // the order matters.
    xformMultiply(grad->xform, data->xform);
    xformMultiply(grad->xform, xform);
    grad->spread = data->spread;
    // Only the stops come from the referenced gradient; geometry, units, spread and transform are
    // those of the gradient named by id.
    grad->nstops = source->nstops;
    std::memcpy(grad->stops, source->stops, size_t(source->nstops) * sizeof(SvgGradientStop));
    paintType = data->kind;
    return grad;
}

} // namespace qv::svg
