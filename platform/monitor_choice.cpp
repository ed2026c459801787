#include <algorithm>

#include "platform/window_layer.h"

namespace qv::platform {

const MonitorRecord* monitorNearestRect(const std::vector<MonitorRecord>& monitors, int32_t x, int32_t y,
                                        int32_t width, int32_t height) {
    // An empty window counts as its origin's pixel.
    const int64_t right = int64_t(x) + std::max(width, 1), bottom = int64_t(y) + std::max(height, 1);
    const MonitorRecord* best = nullptr;
    int64_t bestOverlap = 0, bestDistance = 0;
    for (const MonitorRecord& m : monitors) {
        const int64_t mr = int64_t(m.x) + m.width, mb = int64_t(m.y) + m.height;
        const int64_t ox = std::min(right, mr) - std::max<int64_t>(x, m.x);
        const int64_t oy = std::min(bottom, mb) - std::max<int64_t>(y, m.y);
        const int64_t overlap = ox > 0 && oy > 0 ? ox * oy : 0;
        // The gap between the two rectangles along each axis.
        const int64_t gx = std::max<int64_t>({0, m.x - right, int64_t(x) - mr});
        const int64_t gy = std::max<int64_t>({0, m.y - bottom, int64_t(y) - mb});
        const int64_t distance = gx * gx + gy * gy;
        if (!best || overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &m;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace qv::platform
