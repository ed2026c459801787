#include "vector/path_tessellator.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv {

namespace {

// The MeshCallback that fills and strokes give to the Stroker: drops empty
// batches and adds the colour the sink expects.
struct AdapterContext {
    MeshSink sink;
    uint8_t antiAlias;
    uint32_t colour;
};

void adaptMeshBatch(void* user, const MeshBatch& b) {
    const AdapterContext& ctx = *static_cast<const AdapterContext*>(user);
    if (b.vertexCount == 0) return;
    if (ctx.antiAlias && b.colors)
        ctx.sink.fn(ctx.sink.userData, b.positions, b.vertexCount, b.colors, b.vertexCount, b.indices,
                    b.indexCount, b.distances);
    else
        ctx.sink.fn(ctx.sink.userData, b.positions, b.vertexCount, &ctx.colour, 1, b.indices, b.indexCount,
                    b.distances);
}

} // namespace

PathTessellator* PathTessellator::create(vgu::AllocatorI* allocator, uint32_t maxBatchVertices) {
    void* mem = allocator->reallocate(nullptr, sizeof(PathTessellator), 0);
    if (!mem) return nullptr;
    PathTessellator* t = new (mem) PathTessellator();
    t->allocator = allocator;
    t->path = VectorPath::create(allocator);
    t->stroker = Stroker::create(allocator, maxBatchVertices);
    t->thinStrokeWidth = 1.0f;
    if (!t->path || !t->stroker) {
        t->destroy();
        return nullptr;
    }
    return t;
}

void PathTessellator::destroy() {
    vgu::AllocatorI* a = allocator;
    if (path) path->destroy();
    if (stroker) stroker->destroy();
    if (transformed) a->reallocate(transformed, 0, 16);
    if (ownSubPaths) a->reallocate(ownSubPaths, 0, 0);
    this->~PathTessellator();
    a->reallocate(this, 0, 0);
}

void PathTessellator::setScale(float scale, float tolerance, float fringeWidth) {
    path->reset(scale, tolerance);
    stroker->setParams(scale, tolerance, fringeWidth);
    thinStrokeWidth = fringeWidth;
    transformedValid = 0;
}

const MeshPoint* PathTessellator::transformedPoints(const DrawState& state) {
    const uint32_t count = path->pointCount();
    // The cache belongs to the path as it was when first transformed; a path
    // that changed since (a command after a fill or stroke) is transformed
    // again, so the sub-path records never reach past the cached points.
    if (transformedValid && count == transformedPointCount && path->subPathCount() == transformedPathSubPaths)
        return transformed;
    if (transformedCapacity < count) {
        transformed = static_cast<MeshPoint*>(
            allocator->reallocate(transformed, size_t(count) * sizeof(MeshPoint), 16));
        transformedCapacity = count;
    }
    transformedSubPathsPtr = path->subPaths();
    transformedSubPathCount_ = path->subPathCount();

    // Transformed as transformPoints does, each point checked on the way:
    // within the limit on both axes (a NaN fails the comparison, an infinity
    // the limit); the report of the first bad point comes from the slow path.
    const float a = state.m[0], b = state.m[1], c = state.m[2], d = state.m[3], e = state.m[4],
                f = state.m[5];
    const MeshPoint* in = path->points();
    uint32_t usable = 1;
    uint32_t i = 0;
#if defined(__SSE2__)
    // Two points a lane pair each, the same products and sums.
    const __m128 ab = _mm_setr_ps(a, b, a, b), cd = _mm_setr_ps(c, d, c, d), ef = _mm_setr_ps(e, f, e, f);
    const __m128 limit = _mm_set1_ps(kMaxMeshCoordinate),
                 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 within = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 2 <= count; i += 2) {
        const __m128 xy = _mm_loadu_ps(&in[i].x);
        const __m128 xx = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 yy = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ab, xx), _mm_mul_ps(cd, yy)), ef);
        _mm_storeu_ps(&transformed[i].x, q);
        within = _mm_and_ps(within, _mm_cmple_ps(_mm_and_ps(q, magnitude), limit));
    }
    if (_mm_movemask_ps(within) != 0xF) usable = 0;
#endif
    for (; i < count; ++i) {
        const float x = in[i].x, y = in[i].y;
        const MeshPoint q{a * x + c * y + e, b * x + d * y + f};
        transformed[i] = q;
        usable &=
            uint32_t(std::fabs(q.x) <= kMaxMeshCoordinate) & uint32_t(std::fabs(q.y) <= kMaxMeshCoordinate);
    }
    const bool allUsable = usable != 0;
    if (!allUsable) {
        // A huge path, or a finite one under a huge or broken matrix: compact
        // the points that survived into records of our own.
        const uint32_t n = path->subPathCount();
        if (ownSubPathCapacity < n) {
            ownSubPaths =
                static_cast<SubPath*>(allocator->reallocate(ownSubPaths, size_t(n) * sizeof(SubPath), 0));
            ownSubPathCapacity = n;
        }
        const SubPath* src = path->subPaths();
        uint32_t w = 0;
        for (uint32_t k = 0; k < n; ++k) {
            SubPath sp{w, 0, src[k].closed};
            for (uint32_t i = src[k].firstPoint; i < src[k].firstPoint + src[k].pointCount; ++i) {
                const MeshPoint p = transformed[i];
                if (!meshCoordinatesUsable(p.x, p.y)) continue;
                transformed[w++] = p;
                ++sp.pointCount;
            }
            ownSubPaths[k] = sp;
        }
        transformedSubPathsPtr = ownSubPaths;
    }
    transformedValid = 1;
    transformedPointCount = count;
    transformedPathSubPaths = path->subPathCount();
    return transformed;
}

void PathTessellator::fill(const DrawState& state, uint32_t fillFlags, uint8_t antiAlias, uint32_t colour,
                           MeshSink sink) {
    const MeshPoint* pts = transformedPoints(state);
    const SubPath* subs = transformedSubPathsPtr;
    const uint32_t n = transformedSubPathCount_;
    AdapterContext ctx{sink, antiAlias, colour};
    MeshCallback cb{&ctx, &adaptMeshBatch};
    if (fillFlags & FillFlags::kConcave) {
        const bool evenOdd = (fillFlags & FillFlags::kEvenOdd) != 0;
        stroker->beginConcaveFill();
        for (uint32_t k = 0; k < n; ++k)
            if (subs[k].pointCount > 2) stroker->addContour(pts + subs[k].firstPoint, subs[k].pointCount);
        if (antiAlias)
            stroker->finishConcaveFillAA(colour, evenOdd, cb);
        else
            stroker->finishConcaveFill(evenOdd, cb);
        return;
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (subs[k].pointCount <= 2) continue;
        if (antiAlias)
            stroker->convexFillAA(pts + subs[k].firstPoint, subs[k].pointCount, colour, cb);
        else
            stroker->convexFill(pts + subs[k].firstPoint, subs[k].pointCount, cb);
    }
}

float PathTessellator::deviceWidth(const DrawState& state, float width, uint32_t strokeFlags) const {
    if (strokeFlags & StrokeFlags::kDeviceWidth) return width;
    return std::clamp(width * state.scale, 0.0f, 1000.0f);
}

uint32_t PathTessellator::thinStrokeColor(const DrawState& state, float width, uint32_t strokeFlags,
                                          uint32_t colour) const {
    const float w = deviceWidth(state, width, strokeFlags);
    if (!(w <= thinStrokeWidth)) return colour; // wider than the fringe, or not a number
    // A thin line fades with its covered area: alpha x w^2 in device pixels,
    // so a half-pixel line keeps a quarter of its alpha.
    float v = float(colour >> 24) * w * w;
    // Only the low 8 bits of the integer part are kept; a width far out of
    // range (in device units, or under a huge fringe) keeps them too.
    if (!(v < 4294967296.0f)) v = std::isfinite(v) ? std::fmod(v, 256.0f) : 0.0f;
    const uint32_t alpha = static_cast<uint32_t>(v) & 0xFFu;
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

void PathTessellator::stroke(const DrawState& state, float width, uint32_t strokeFlags, uint8_t antiAlias,
                             uint32_t colour, const void* dash, MeshSink sink) {
    const float w = deviceWidth(state, width, strokeFlags);
    if (!std::isfinite(w)) return;
    const bool thin = thinStrokeWidth >= w;
    const float variantWidth = std::max(thinStrokeWidth, w);
    const uint32_t cap = (strokeFlags >> StrokeFlags::kCapShift) & 3u;
    const uint32_t join = strokeFlags & StrokeFlags::kJoinMask;
    const uint8_t pathDistance = dash != nullptr ? 1 : 0;

    const MeshPoint* pts = transformedPoints(state);
    const SubPath* subs = transformedSubPathsPtr;
    const uint32_t n = transformedSubPathCount_;
    AdapterContext ctx{sink, antiAlias, colour};
    MeshCallback cb{&ctx, &adaptMeshBatch};
    for (uint32_t k = 0; k < n; ++k) {
        const SubPath& sp = subs[k];
        if (sp.pointCount == 0 || (sp.pointCount == 1 && cap == kCapButt)) continue;
        const MeshPoint* p = pts + sp.firstPoint;
        if (!antiAlias)
            stroker->stroke(p, sp.pointCount, sp.closed, variantWidth, cap, join, state.miterLimit,
                            pathDistance, cb);
        else if (thin)
            stroker->strokeThinAA(p, sp.pointCount, sp.closed, colour, cap, join, state.miterLimit,
                                  pathDistance, cb);
        else
            stroker->strokeAA(p, sp.pointCount, sp.closed, colour, variantWidth, cap, join, state.miterLimit,
                              pathDistance, cb);
    }
}

} // namespace qv
