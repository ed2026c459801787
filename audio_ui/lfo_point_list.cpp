/*
 * Stores the breakpoints and computes the waveform between them. Lookups scan from the front and
 * rely on ascending x. insertPoint keeps that order, but setPoint does not check it, so whoever
 * moves a point must keep it between its neighbours.
 */
#include <algorithm>
#include <cmath>

#include "audio_ui/lfo_graph.h"

namespace qv {

// At t = 0.5, c = 0.5 gives 0.71 and c = -0.5 gives 0.25.
float lfoCurveShape(float t, float c) {
    if (std::fabs(c) < 1e-4f) return t;
    return std::pow(t, std::exp2(-2.0f * c));
}

float LfoPointList::evaluate(float p) const {
    if (count <= 0) return 0;
    if (count == 1 || p <= points[0].x) return points[0].y;
    if (p >= points[count - 1].x) return points[count - 1].y;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const LfoPoint &a = points[i], &b = points[i + 1];
        // Open on the left, closed on the right: exactly at a vertical jump the first point's y
        // applies, and the second takes over just after it.
        if (!(a.x < p && p <= b.x)) continue;
        const float t = a.x >= b.x ? 0.0f : (p - a.x) / (b.x - a.x);
        return a.y + (b.y - a.y) * lfoCurveShape(t, a.curvature);
    }
    return points[count - 1].y;
}

int32_t LfoPointList::insertPoint(float x, float y) {
    if (count >= kCapacity) return -1;
    x = std::clamp(x, 0.0f, 1.0f), y = std::clamp(y, 0.0f, 1.0f);
    int32_t at = 0;
    while (at < count && points[at].x < x) ++at;
    // Runs from the back so that no point is overwritten before it is copied.
    for (int32_t i = count; i > at; --i) points[i] = points[i - 1];
    // Clears the curvature and markers left over from the point that was shifted.
    points[at] = LfoPoint{};
    points[at].x = x, points[at].y = y;
    ++count;
    if (marked >= at) ++marked;
    return at;
}

void LfoPointList::removePoint(int32_t index) {
    if (index < 0 || index >= count) return;
    if (marked == index)
        marked = -1;
    else if (marked > index)
        --marked;
    for (int32_t i = index; i + 1 < count; ++i) points[i] = points[i + 1];
    points[--count] = LfoPoint{};
    // The removed point may have been the last with a marker, so the flag is recomputed.
    hasSpans = 0;
    for (int32_t i = 0; i < count; ++i)
        if (points[i].horizontalMarker >= 0 || points[i].verticalMarker >= 0) hasSpans = 1;
}

LfoPoint LfoPointList::getPoint(int32_t index) const {
    return index >= 0 && index < count ? points[index] : LfoPoint{};
}

void LfoPointList::setPoint(int32_t index, float x, float y) {
    if (index < 0 || index >= count) return;
    points[index].x = std::clamp(x, 0.0f, 1.0f);
    points[index].y = std::clamp(y, 0.0f, 1.0f);
}

int32_t LfoPointList::findFirstAt(float x) const {
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(points[i].x - x) <= 1e-4f) return i;
    return -1;
}

int32_t LfoPointList::findLastAt(float x) const {
    for (int32_t i = count - 1; i >= 0; --i)
        if (std::fabs(points[i].x - x) <= 1e-4f) return i;
    return -1;
}

int32_t LfoPointList::segmentAt(float u) const {
    if (count < 2) return -1;
    if (u < points[0].x) return 0;
    // Closed on the left, unlike evaluate: at a jump this picks the segment after it.
    for (int32_t i = 0; i + 1 < count; ++i)
        if (points[i].x <= u && u < points[i + 1].x) return i;
    return count - 2;
}

} // namespace qv
