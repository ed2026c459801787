// Convex fills (triangle fans, plain and with a one-fringe-wide soft edge)
// and band strips (the filled area between two value sequences sampled at a
// constant x step), plain and anti-aliased.
#include "vector/stroke_common.h"

namespace qv {

using namespace stroke_detail;

namespace {

inline void putTri(Stroker& s, uint32_t a, uint32_t b, uint32_t c) {
    uint16_t* ix = s.indices + s.indexCount;
    ix[0] = uint16_t(a);
    ix[1] = uint16_t(b);
    ix[2] = uint16_t(c);
    s.indexCount += 3;
}

inline uint32_t putVertex(Stroker& s, V2 p, uint32_t colour) {
    uint32_t i = s.vertexCount++;
    s.positions[i] = toPoint(p);
    s.colors[i] = colour;
    return i;
}

// Unit direction from a to b; squared length at most 1e-12 gives (1, 0).
inline V2 direction(const MeshPoint& a, const MeshPoint& b) {
    V2 d;
    float l2;
    segment(a, b, d, l2);
    return d;
}

} // namespace

void Stroker::convexFill(const MeshPoint* pts, uint32_t n, MeshCallback cb) {
    vertexCount = 0;
    indexCount = 0;
    if (n < 3 || !pts || refusesLimit(kMinFillBatch)) return;
    const uint32_t M = maxBatchVertices;
    if (n <= M) {
        // One batch over the caller's points: only the indices are written.
        ensureIndices(3 * (n - 2));
        for (uint32_t k = 1; k + 1 < n; ++k) putTri(*this, 0, k, k + 1);
        MeshBatch b{pts, nullptr, nullptr, indices, n, indexCount};
        cb(b);
        indexCount = 0;
        return;
    }
    // Runs of P0, Pi and the next r points; each run shares its first vertex
    // with the end of the previous one.
    for (uint32_t i = 1; i + 1 < n; i += M - 2) {
        const uint32_t r = std::min(M - 2, n - 1 - i);
        vertexCount = 0;
        indexCount = 0;
        ensureVertices(r + 2);
        ensureIndices(3 * r);
        positions[vertexCount++] = pts[0];
        for (uint32_t k = 0; k <= r; ++k) positions[vertexCount++] = pts[i + k];
        for (uint32_t k = 1; k <= r; ++k) putTri(*this, 0, k, k + 1);
        flush(cb, false, false);
    }
    vertexCount = 0;
    indexCount = 0;
}

void Stroker::convexFillAA(const MeshPoint* pts, uint32_t n, uint32_t colour, MeshCallback cb) {
    vertexCount = 0;
    indexCount = 0;
    if (n < 3 || !pts || refusesLimit(kMinAAFillBatch)) return;
    const uint32_t M = maxBatchVertices;
    const uint32_t clear = colour & 0x00FFFFFFu;
    const V2 p0 = toV2(pts[0]);
    const float cr = (pts[1].x - p0.x) * (pts[2].y - p0.y) - (pts[1].y - p0.y) * (pts[2].x - p0.x);
    const float h = (cr >= 0.0f ? 0.5f : -0.5f) * fringeWidth;

    auto fan = [&]() {
        const uint32_t pairs = vertexCount / 2;
        for (uint32_t j = 1; j + 1 < pairs; ++j) putTri(*this, 0, 2 * j, 2 * j + 2);
    };
    // The edge directions out of points i .. i + kAhead and the averaged
    // normals at those points, worked out ahead in loops of their own (their
    // square roots and divisions overlap there): dirs[0] is the edge into
    // point i (the one out of its predecessor), dirs[k + 1] the edge out of
    // point i + k, and the normal at i + k is the joint's m of dirs[k] and
    // dirs[k + 1].
    constexpr uint32_t kAhead = 32;
    V2 dirs[kAhead + 1];
    Joint joints[kAhead];
    uint32_t aheadAt = 0, aheadCount = 0;
    dirs[kAhead] = direction(pts[n - 1], pts[0]);
    auto offsetOf = [&](uint32_t i) __attribute__((always_inline)) {
        if (i - aheadAt >= aheadCount) {
            dirs[0] = dirs[aheadCount == 0 ? kAhead : aheadCount];
            aheadAt = i;
            aheadCount = std::min(kAhead, n - i);
            V2* ahead = dirs + 1;
            uint32_t k = 0;
#if defined(__SSE2__)
            float len2[4];
            for (; k + 4 <= aheadCount && i + k + 4 < n; k += 4)
                if (!segments4(pts + i + k, ahead + k, len2))
                    for (uint32_t q = k; q < k + 4; ++q) ahead[q] = direction(pts[i + q], pts[i + q + 1]);
#endif
            for (; k < aheadCount; ++k) ahead[k] = direction(pts[i + k], pts[i + k + 1 == n ? 0 : i + k + 1]);
            k = 0;
#if defined(__SSE2__)
            for (; k + 4 <= aheadCount; k += 4) joints4(dirs + k, joints + k);
#endif
            for (; k < aheadCount; ++k) joints[k] = analyseJoint(dirs[k], dirs[k + 1]);
        }
        return h * joints[i - aheadAt].m;
    };

    if (2 * uint64_t(n) <= M) {
        // One batch: the room is reserved once and the pairs, bands, ring
        // closure and fan are written through local pointers.
        ensureVertices(2 * n);
        ensureIndices(6 * n + 3 * n);
        MeshPoint* pos = positions;
        uint32_t* col = colors;
        uint16_t* ix = indices;
        auto tri = [&ix](uint32_t a, uint32_t b, uint32_t c) {
            ix[0] = uint16_t(a);
            ix[1] = uint16_t(b);
            ix[2] = uint16_t(c);
            ix += 3;
        };
        for (uint32_t i = 0; i < n; ++i) {
            const V2 p = toV2(pts[i]);
            const V2 off = offsetOf(i);
            pos[2 * i] = toPoint(p + off);
            pos[2 * i + 1] = toPoint(p - off);
            col[2 * i] = colour;
            col[2 * i + 1] = clear;
            if (i != 0) {
                const uint32_t a = 2 * i - 2;
                tri(a, a + 1, a + 3);
                tri(a, a + 3, a + 2);
            }
        }
        const uint32_t last = 2 * n - 2;
        tri(last, last + 1, 1);
        tri(last, 1, 0);
        for (uint32_t j = 1; j + 1 < n; ++j) tri(0, 2 * j, 2 * j + 2);
        vertexCount = 2 * n;
        indexCount = uint32_t(ix - indices);
        flush(cb, true, false);
        return;
    }
    // Each batch restarts with the pair of P0 so that the fan and the ring
    // closure can refer to indices 0 and 1.
    V2 p0In{}, p0Out{};
    for (uint32_t i = 0; i < n; ++i) {
        if (vertexCount + 2 > M && vertexCount > 4) {
            const MeshPoint prevIn = positions[vertexCount - 2], prevOut = positions[vertexCount - 1];
            ensureIndices(3 * (vertexCount / 2));
            fan();
            flush(cb, true, false);
            ensureVertices(4);
            putVertex(*this, p0In, colour);
            putVertex(*this, p0Out, clear);
            putVertex(*this, toV2(prevIn), colour);
            putVertex(*this, toV2(prevOut), clear);
        }
        ensureVertices(2);
        ensureIndices(6);
        const V2 p = toV2(pts[i]);
        const V2 off = offsetOf(i);
        const uint32_t b = putVertex(*this, p + off, colour);
        putVertex(*this, p - off, clear);
        if (i == 0) {
            p0In = p + off;
            p0Out = p - off;
        } else {
            const uint32_t a = b - 2;
            putTri(*this, a, a + 1, b + 1);
            putTri(*this, a, b + 1, b);
        }
    }
    const uint32_t last = vertexCount - 2;
    ensureIndices(6 + 3 * (vertexCount / 2));
    putTri(*this, last, last + 1, 1);
    putTri(*this, last, 1, 0);
    fan();
    flush(cb, true, false);
}

void Stroker::lineStrip(const float* samples, uint32_t count, float x0, float step, uint32_t secondColour,
                        uint32_t firstColour, MeshCallback cb) {
    vertexCount = 0;
    indexCount = 0;
    if (count < 2 || !samples || refusesLimit(kMinAAFillBatch)) return;
    const uint32_t M = maxBatchVertices;
    for (uint32_t i = 0; i < count; ++i) {
        if (vertexCount + 2 > M && vertexCount > 2) {
            const MeshPoint b = positions[vertexCount - 2], a = positions[vertexCount - 1];
            flush(cb, true, false);
            ensureVertices(2);
            putVertex(*this, toV2(b), secondColour);
            putVertex(*this, toV2(a), firstColour);
        }
        ensureVertices(2);
        ensureIndices(6);
        const float x = x0 + step * float(i);
        const uint32_t L = putVertex(*this, {x, samples[2 * i + 1]}, secondColour);
        putVertex(*this, {x, samples[2 * i]}, firstColour);
        if (L >= 2) {
            putTri(*this, L - 2, L, L + 1);
            putTri(*this, L - 2, L + 1, L - 1);
        }
    }
    flush(cb, true, false);
}

namespace {

// Normal of one curve of a band at sample i, of the form sign * (-dy, dx).
V2 bandSampleNormal(const float* samples, uint32_t count, uint32_t i, uint32_t which, float step, float sign,
                    float e) {
    // Value differences are taken in double precision so that far-apart
    // values do not overflow.
    auto value = [&](uint32_t k) { return double(samples[2 * k + which]); };
    auto nrm = [&](double sx, double sy) {
        const V2 d = unitDouble(sx, sy);
        return V2{-sign * d.y, sign * d.x};
    };
    if (i == 0) return nrm(step, value(1) - value(0));
    if (i + 1 == count) return nrm(step, value(i) - value(i - 1));
    const double inY = value(i) - value(i - 1), outY = value(i + 1) - value(i);
    const V2 nin = nrm(step, inY), nout = nrm(step, outY);
    V2 m = 0.5f * (nin + nout);
    const float L = dot(m, m);
    const double shorter = double(step) * step + std::min(inY * inY, outY * outY);
    if (L * 16.0f >= 1.0f && (1.0 + shorter / (double(e) * e)) * L >= 1.0) {
        if (L > 1e-6f) m = std::min(1.0f / L, 100.0f) * m;
        return m;
    }
    return nrm(2.0 * step, value(i + 1) - value(i - 1));
}

} // namespace

void Stroker::lineStripAA(const float* samples, uint32_t count, float x0, float step, uint32_t secondColour,
                          uint32_t firstColour, MeshCallback cb) {
    vertexCount = 0;
    indexCount = 0;
    if (count < 2 || !samples || refusesLimit(kMinAAFillBatch)) return;
    const uint32_t M = maxBatchVertices;
    const float e = std::max(fringeWidth, 1.0f);
    const uint32_t secondClear = secondColour & 0x00FFFFFFu, firstClear = firstColour & 0x00FFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        if (vertexCount + 4 > M && vertexCount > 4) {
            MeshPoint p[4];
            uint32_t c[4];
            for (int k = 0; k < 4; ++k) {
                p[k] = positions[vertexCount - 4 + k];
                c[k] = colors[vertexCount - 4 + k];
            }
            flush(cb, true, false);
            ensureVertices(4);
            for (int k = 0; k < 4; ++k) putVertex(*this, toV2(p[k]), c[k]);
        }
        ensureVertices(4);
        ensureIndices(18);
        const float x = x0 + step * float(i);
        const V2 b{x, samples[2 * i + 1]}, a{x, samples[2 * i]};
        const V2 nb = bandSampleNormal(samples, count, i, 1, step, 1.0f, e);
        const V2 na = bandSampleNormal(samples, count, i, 0, step, -1.0f, e);
        const uint32_t J = putVertex(*this, b + e * nb, secondClear);
        putVertex(*this, b, secondColour);
        putVertex(*this, a, firstColour);
        putVertex(*this, a + e * na, firstClear);
        if (J >= 4) {
            putTri(*this, J - 4, J, J + 1);
            putTri(*this, J - 4, J + 1, J - 3);
            putTri(*this, J - 3, J + 1, J + 2);
            putTri(*this, J - 3, J + 2, J - 2);
            putTri(*this, J - 2, J + 2, J + 3);
            putTri(*this, J - 2, J + 3, J - 1);
        }
    }
    flush(cb, true, false);
}

} // namespace qv
