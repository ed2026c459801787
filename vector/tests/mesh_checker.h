#pragma once
// Test helpers: a recording MeshCallback / MeshSink and checks on recorded
// meshes (index ranges, batch limits, areas and point coverage).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vector/mesh.h"
#include "vector/stroker.h"

namespace qv::test {

struct RecordedBatch {
    const MeshPoint* rawPositions = nullptr;
    std::vector<MeshPoint> pos;
    std::vector<uint32_t> colors; // per vertex, empty when the batch had none
    std::vector<float> dist;      // per vertex, empty when the batch had none
    std::vector<uint16_t> idx;
    uint32_t colorCount = 0; // sink recordings only
};

struct Recorder {
    std::vector<RecordedBatch> batches;

    MeshCallback callback() { return MeshCallback{this, &Recorder::onBatch}; }
    MeshSink sink() { return MeshSink{this, &Recorder::onSink}; }

    static void onBatch(void* u, const MeshBatch& b) {
        auto* r = static_cast<Recorder*>(u);
        RecordedBatch rb;
        rb.rawPositions = b.positions;
        rb.pos.assign(b.positions, b.positions + b.vertexCount);
        if (b.colors) rb.colors.assign(b.colors, b.colors + b.vertexCount);
        if (b.distances) rb.dist.assign(b.distances, b.distances + b.vertexCount);
        rb.idx.assign(b.indices, b.indices + b.indexCount);
        r->batches.push_back(std::move(rb));
    }
    static void onSink(void* u, const MeshPoint* p, uint32_t vc, const uint32_t* c, uint32_t cc,
                       const uint16_t* ix, uint32_t ic, const float* d) {
        auto* r = static_cast<Recorder*>(u);
        RecordedBatch rb;
        rb.rawPositions = p;
        rb.pos.assign(p, p + vc);
        rb.colorCount = cc;
        rb.colors.assign(c, c + cc);
        if (d) rb.dist.assign(d, d + vc);
        rb.idx.assign(ix, ix + ic);
        r->batches.push_back(std::move(rb));
    }

    uint32_t vertices() const {
        uint32_t n = 0;
        for (auto& b : batches) n += uint32_t(b.pos.size());
        return n;
    }
    uint32_t indices() const {
        uint32_t n = 0;
        for (auto& b : batches) n += uint32_t(b.idx.size());
        return n;
    }
    void clear() { batches.clear(); }
};

// Every batch: a non-empty triangle list whose indices stay below its vertex
// count, at most `limit` vertices, finite positions, colours (when present)
// and distances (when present) for every vertex.
inline testing::AssertionResult wellFormed(const Recorder& r, uint32_t limit) {
    for (size_t k = 0; k < r.batches.size(); ++k) {
        const RecordedBatch& b = r.batches[k];
        if (b.pos.empty()) return testing::AssertionFailure() << "batch " << k << " is empty";
        if (b.pos.size() > limit)
            return testing::AssertionFailure()
                   << "batch " << k << " holds " << b.pos.size() << " > " << limit;
        if (b.idx.size() % 3 != 0) return testing::AssertionFailure() << "batch " << k << " index count";
        for (uint16_t i : b.idx)
            if (i >= b.pos.size())
                return testing::AssertionFailure() << "batch " << k << " index " << i << " out of range";
        for (const MeshPoint& p : b.pos)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return testing::AssertionFailure() << "batch " << k << " has a non-finite position";
        if (b.colorCount == 0 && !b.colors.empty() && b.colors.size() != b.pos.size())
            return testing::AssertionFailure() << "batch " << k << " colour count";
        if (!b.dist.empty() && b.dist.size() != b.pos.size())
            return testing::AssertionFailure() << "batch " << k << " distance count";
    }
    return testing::AssertionSuccess();
}

inline double triArea(MeshPoint a, MeshPoint b, MeshPoint c) {
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

inline double alphaOf(const RecordedBatch& b, uint16_t i) {
    if (b.colors.empty()) return 1.0;
    uint32_t c = b.colors.size() == 1 ? b.colors[0] : b.colors[i];
    return double(c >> 24) / 255.0;
}

// Integral of the interpolated alpha over all triangles (exact for a mesh
// without overlaps; overlapping triangles count twice).
inline double weightedArea(const Recorder& r) {
    double sum = 0.0;
    for (const RecordedBatch& b : r.batches)
        for (size_t t = 0; t + 2 < b.idx.size(); t += 3) {
            double a = std::fabs(triArea(b.pos[b.idx[t]], b.pos[b.idx[t + 1]], b.pos[b.idx[t + 2]]));
            sum += a * (alphaOf(b, b.idx[t]) + alphaOf(b, b.idx[t + 1]) + alphaOf(b, b.idx[t + 2])) / 3.0;
        }
    return sum;
}

inline double signedArea(const Recorder& r) {
    double sum = 0.0;
    for (const RecordedBatch& b : r.batches)
        for (size_t t = 0; t + 2 < b.idx.size(); t += 3)
            sum += triArea(b.pos[b.idx[t]], b.pos[b.idx[t + 1]], b.pos[b.idx[t + 2]]);
    return sum;
}

// Number of triangles with area that cover (x, y) strictly inside.
inline int coverCount(const Recorder& r, double x, double y) {
    int n = 0;
    const MeshPoint p{float(x), float(y)};
    for (const RecordedBatch& b : r.batches)
        for (size_t t = 0; t + 2 < b.idx.size(); t += 3) {
            const MeshPoint a = b.pos[b.idx[t]], c1 = b.pos[b.idx[t + 1]], c2 = b.pos[b.idx[t + 2]];
            const double A = triArea(a, c1, c2);
            if (std::fabs(A) < 1e-9) continue;
            const double w0 = triArea(c1, c2, p) / A, w1 = triArea(c2, a, p) / A, w2 = triArea(a, c1, p) / A;
            if (w0 > 1e-9 && w1 > 1e-9 && w2 > 1e-9) ++n;
        }
    return n;
}

// Scanline check against an inside test: samples on a grid of the given
// step over [x0, x1] x [y0, y1] (offset by an irrational fraction so that no
// sample falls on a mesh edge); counts samples whose covered state differs
// from inside(x, y), and samples covered more than once when `overlapFree`.
template <class Inside>
int coverageMismatches(const Recorder& r, double x0, double y0, double x1, double y1, double step,
                       Inside inside, bool overlapFree) {
    int bad = 0;
    for (double y = y0 + step * 0.371; y < y1; y += step)
        for (double x = x0 + step * 0.613; x < x1; x += step) {
            const int c = coverCount(r, x, y);
            if ((c > 0) != inside(x, y)) ++bad;
            if (overlapFree && c > 1) ++bad;
        }
    return bad;
}

// Distance from p to the segment a-b.
inline double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// A Stroker made on the default allocator, destroyed with the fixture.
struct StrokerHolder {
    Stroker* s;
    explicit StrokerHolder(uint32_t limit = 65535)
        : s(Stroker::create(&vgu::DefaultAllocator::instance(), limit)) {}
    ~StrokerHolder() { s->destroy(); }
    Stroker* operator->() { return s; }
};

} // namespace qv::test
