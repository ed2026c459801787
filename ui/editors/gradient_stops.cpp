#include "ui/editors/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

float clampMidpoint(float m) {
    return std::isnan(m) ? 0.0001f : std::clamp(m, 0.0001f, 0.9999f);
}

} // namespace

uint32_t GradientStops::insertStop(float position, jx::Color colour, float midpoint) {
    const float p = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    auto at = std::upper_bound(stops_.begin(), stops_.end(), p,
                               [](float v, const GradientStop& s) { return v < s.position; });
    at = stops_.insert(at, GradientStop{colour, p, clampMidpoint(midpoint)});
    return static_cast<uint32_t>(at - stops_.begin());
}

jx::Color GradientStops::colorAt(float position) const {
    if (stops_.empty()) return jx::Color(0, 0, 0, 0);
    if (stops_.size() == 1) return stops_[0].colour;
    const float x = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    if (x <= stops_.front().position) return stops_.front().colour;
    if (x >= stops_.back().position) return stops_.back().colour;
    for (size_t i = 0; i + 1 < stops_.size(); ++i) {
        const GradientStop& a = stops_[i];
        const GradientStop& b = stops_[i + 1];
        if (!(a.position <= x && x <= b.position)) continue;
        const float width = b.position - a.position;
        if (!(width > 1e-6f)) return b.colour;
        float t = (x - a.position) / width;
        const float m = clampMidpoint(a.midpoint);
        if (std::fabs(m - 0.5f) > 0.0001f) t = std::pow(t, -0.6931472f / std::log(m));
        return jx::mixColors(a.colour, b.colour, t);
    }
    return stops_.back().colour;
}

bool GradientStops::operator==(const GradientStops& other) const {
    return std::equal(stops_.begin(), stops_.end(), other.stops_.begin(), other.stops_.end(),
                      [](const GradientStop& a, const GradientStop& b) {
                          return a.colour.packed() == b.colour.packed() && a.position == b.position &&
                                 a.midpoint == b.midpoint;
                      });
}

} // namespace qv
