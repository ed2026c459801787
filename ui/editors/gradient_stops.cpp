/*
 * Keeps colour stops sorted by position and works out the colour between them. Inserting finds the
 * sorted place, moving stops at the neighbours, and reversing mirrors the whole list, so the order
 * that colorAt() walks by holds after each edit. Positions and midpoints are clamped on the way
 * in. The setters return true only for a real change, which the editor uses to decide whether to
 * notify.
 */
#include "ui/editors/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

float clampMidpoint(float m) {
    // std::clamp would let NaN through, so it is tested first. The limits keep the logarithm in
    // colorAt() finite and away from zero.
    return std::isnan(m) ? 0.0001f : std::clamp(m, 0.0001f, 0.9999f);
}

float clampPosition(float p) {
    return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
}

} // namespace

int32_t GradientStops::insertStop(float position, jx::Color colour, float midpoint) {
    const float p = clampPosition(position);
    // Passes equal positions too: inserting 0.5 into 0, 0.5, 1 returns index 2.
    uint32_t at = 0;
    while (at < stops_.size() && !(stops_[at].position > p)) ++at;
    stops_.insert(at, GradientStop{colour, p, clampMidpoint(midpoint)});
    return static_cast<int32_t>(at);
}

int32_t GradientStops::insertStopAt(float position) {
    const float p = clampPosition(position);
    return insertStop(p, colorAt(p), 0.5f);
}

void GradientStops::removeStop(int32_t index) {
    if (valid(index)) stops_.erase(uint32_t(index));
}

void GradientStops::reverse() {
    const uint32_t n = stops_.size();
    if (n == 0) return;
    if (n == 1) {
        stops_[0].position = 1.0f - stops_[0].position;
        return;
    }
    // The loop reads from the far end while it overwrites the near one, so it needs a copy.
    const jx::SmallVector<GradientStop, 8> old = stops_;
    for (uint32_t i = 0; i < n; ++i) {
        const GradientStop& from = old[n - 1 - i];
        stops_[i].colour = from.colour;
        stops_[i].position = 1.0f - from.position;
        // A midpoint belongs to the segment after its stop, hence the shifted index. With three
        // stops, the new first takes old stop 1's midpoint, 0.25 becoming 0.75.
        stops_[i].midpoint = i + 1 < n ? 1.0f - old[n - 2 - i].midpoint : 0.5f;
    }
}

bool GradientStops::setStopColor(int32_t index, jx::Color colour) {
    if (!valid(index) || stops_[uint32_t(index)].colour == colour) return false;
    stops_[uint32_t(index)].colour = colour;
    return true;
}

bool GradientStops::setStopMidpoint(int32_t index, float midpoint) {
    if (!valid(index)) return false;
    const float m = clampMidpoint(midpoint);
    if (stops_[uint32_t(index)].midpoint == m) return false;
    stops_[uint32_t(index)].midpoint = m;
    return true;
}

bool GradientStops::setStopPosition(int32_t index, float position) {
    if (!valid(index) || std::isnan(position)) return false;
    const uint32_t i = uint32_t(index);
    const float lower = i > 0 ? stops_[i - 1].position : 0.0f;
    const float upper = i + 1 < stops_.size() ? stops_[i + 1].position : 1.0f;
    // Between neighbours at 0.2 and 0.8, a request for 0.9 gives 0.8; equal positions are allowed.
    const float p = position > upper ? upper : std::max(lower, position);
    if (stops_[i].position == p) return false;
    stops_[i].position = p;
    return true;
}

jx::Color GradientStops::colorAt(float position) const {
    if (stops_.empty()) return jx::Color(0, 0, 0, 0);
    if (stops_.size() == 1) return stops_[0].colour;
    const float x = clampPosition(position);
    if (x <= stops_[0].position) return stops_[0].colour;
    if (x >= stops_.back().position) return stops_.back().colour;
    for (uint32_t i = 0; i + 1 < stops_.size(); ++i) {
        const GradientStop& a = stops_[i];
        const GradientStop& b = stops_[i + 1];
        if (!(a.position <= x && x <= b.position)) continue;
        const float width = b.position - a.position;
        // Stops this close form a hard edge, and dividing by the width would be unstable.
        if (!(width > 1e-6f)) return b.colour;
        float t = (x - a.position) / width;
        const float m = clampMidpoint(a.midpoint);
        // Bends t so that it reaches 0.5 at the midpoint: m = 0.25 gives exponent 0.5, and 0.25 to
        // that power is 0.5. Near 0.5 the exponent is about 1 and is skipped.
        if (std::fabs(m - 0.5f) > 0.0001f) t = std::pow(t, -0.6931472f / std::log(m));
        return jx::mixColors(a.colour, b.colour, t);
    }
    return stops_.back().colour;
}

bool GradientStops::operator==(const GradientStops& other) const {
    // Passing both end iterators makes lists of different lengths unequal.
    return std::equal(stops_.begin(), stops_.end(), other.stops_.begin(), other.stops_.end(),
                      [](const GradientStop& a, const GradientStop& b) {
                          return a.colour == b.colour && a.position == b.position && a.midpoint == b.midpoint;
                      });
}

Gradient defaultGradient() {
    Gradient g;
    g.stops.insertStop(0.0f, jx::Color::fromPacked(0xFF0000FFu), 0.5f);
    g.stops.insertStop(0.5f, jx::Color::fromPacked(0xFF00C800u), 0.5f);
    g.stops.insertStop(1.0f, jx::Color::fromPacked(0xFFFFDC00u), 0.5f);
    return g;
}

} // namespace qv
