// The anti-aliasing fringe of a concave fill: a band of fringe width along a
// closed contour on the right (-N) side of each segment, opaque on the
// contour and fully transparent at its outer edge. It is the one-sided form
// of the polyline stroke's joints: a miter where the fringe side turns
// outward, a bevel where it turns sharply, and on the inner side of a turn
// either the averaged offset or, when the neighbouring segments are too short
// for it, two separate offsets.
#include "vector/stroke_common.h"
#include "vector/stroker.h"

namespace qv {

using namespace stroke_detail;

void Stroker::contourFringe(const MeshPoint* points, uint32_t count, uint32_t colour, MeshCallback callback) {
    if (!points || count == 0) return;
    const float w = fringeWidth;
    const uint32_t opaque = colour;
    const uint32_t clear = colour & 0x00FFFFFFu;
    const float invW2 = w > 0.0f ? 1.0f / (w * w) : 0.0f;

    V2 d0;
    float len0;
    segment(points[count - 1], points[0], d0, len0);

    uint32_t prevL = 0, prevR = 0;   // previous outgoing pair
    uint32_t firstL = 0, firstR = 0; // first incoming pair
    V2 firstPos[2] = {};
    bool handedOn = false;

    auto put = [&](V2 p, uint32_t c) {
        positions[vertexCount] = toPoint(p);
        colors[vertexCount] = c;
        return vertexCount++;
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices[indexCount++] = uint16_t(a);
        indices[indexCount++] = uint16_t(b);
        indices[indexCount++] = uint16_t(c);
    };

    for (uint32_t i = 0; i < count; ++i) {
        if (vertexCount + 8 > maxBatchVertices) {
            // Hand the batch on and carry the previous pair into the next one.
            MeshPoint keep[2] = {};
            uint32_t keepColour[2] = {};
            if (i > 0) {
                keep[0] = positions[prevL];
                keep[1] = positions[prevR];
                keepColour[0] = colors[prevL];
                keepColour[1] = colors[prevR];
            }
            flush(callback, true, false);
            if (i > 0) {
                handedOn = true;
                ensureVertices(2);
                positions[0] = keep[0];
                colors[0] = keepColour[0];
                positions[1] = keep[1];
                colors[1] = keepColour[1];
                vertexCount = 2;
                prevL = 0;
                prevR = 1;
            }
        }
        ensureVertices(8);
        ensureIndices(12);

        const V2 p = toV2(points[i]);
        V2 d1;
        float len1;
        segment(points[i], points[i + 1 == count ? 0 : i + 1], d1, len1);
        const Joint j = analyseJoint(d0, d1);
        uint32_t inL, inR, outL, outR;
        bool bevel = false;
        if (j.sigma > 0.0f) {
            if (3.0f * j.m2 >= 1.0f) {
                inL = outL = put(p, opaque);
                inR = outR = put(p - w * j.m, clear);
            } else {
                inL = outL = put(p, opaque);
                inR = put(p - w * leftNormal(d0), clear);
                outR = put(p - w * leftNormal(d1), clear);
                bevel = true;
            }
        } else if ((1.0f + std::min(len0, len1) * invW2) * j.m2 < 1.0f) {
            inR = put(p - w * leftNormal(d0), clear);
            inL = outL = put(p, opaque);
            outR = put(p - w * leftNormal(d1), clear);
        } else {
            inR = outR = put(p - w * j.m, clear);
            inL = outL = put(p, opaque);
        }
        if (i == 0) {
            firstL = inL;
            firstR = inR;
            firstPos[0] = toV2(positions[inL]);
            firstPos[1] = toV2(positions[inR]);
        } else {
            tri(prevL, prevR, inR);
            tri(prevL, inR, inL);
        }
        if (bevel) tri(inL, inR, outR);
        prevL = outL;
        prevR = outR;
        d0 = d1;
        len0 = len1;
    }

    // Close the ring. When the first pair went out with an earlier batch,
    // copies of it are appended so the band has no gap there.
    ensureVertices(2);
    ensureIndices(6);
    if (handedOn) {
        firstL = put(firstPos[0], opaque);
        firstR = put(firstPos[1], clear);
    }
    tri(prevL, prevR, firstR);
    tri(prevL, firstR, firstL);
}

} // namespace qv
