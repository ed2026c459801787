// The glow fill of a trace: a mesh of quads between colour levels whose y
// positions blend the place in the plot with the distance below the
// (smoothed) upper edge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "audio_ui/waveform_trace.h"
#include "render/draw_list.h"

namespace qv {

namespace {

// Upper bound for what glowLevelTable can produce: its loop stops adding once 17 levels are
// stored, and one closing level at 1 may follow. GlowLevels::add does not check the count, so the
// loop condition and this constant must change together.
constexpr int32_t kMaxGlowLevels = 18;

struct GlowLevels {
    float position[kMaxGlowLevels];
    uint32_t colour[kMaxGlowLevels];
    int32_t count = 0;
    void add(float p, jx::Color c) {
        position[count] = p;
        colour[count] = c.packed();
        ++count;
    }
};

// Turns the stops into levels with strictly rising positions from 0 to 1, because quads are built
// between neighbouring levels. Stops at 0.25 and 0.75 become the levels 0, 0.25, 0.75 and 1, the
// outer two coloured through colorAt.
GlowLevels glowLevelTable(const GradientStops& stops) {
    GlowLevels t;
    if (stops.empty()) return t;
    if (stops[0].position > 0.0f) t.add(0.0f, stops.colorAt(0.0f));
    for (uint32_t i = 0; i < stops.count() && t.count <= 16; ++i) {
        const float p = std::clamp(stops[i].position, 0.0f, 1.0f);
        // Of several stops at one clamped position the first is kept, since equal positions would
        // give a pair of levels with no height between them.
        if (t.count == 0 || p > t.position[t.count - 1]) t.add(p, stops[i].colour);
    }
    if (t.count > 0 && t.position[t.count - 1] < 1.0f) t.add(1.0f, stops.colorAt(1.0f));
    return t;
}

struct GlowScratch {
    std::vector<float> smoothA, smoothB;
    std::vector<jx::Vec2F> positions;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
};

// One set of buffers per thread, kept between calls so that repeated paints reuse the allocated
// capacity.
GlowScratch& glowScratch() {
    thread_local GlowScratch s;
    return s;
}

// One centred moving average of radius r, the window clipped to the columns.
void movingAverage(const float* in, float* out, int32_t count, int32_t r) {
    for (int32_t i = 0; i < count; ++i) {
        // Near the ends fewer values are averaged: with r = 2 the window at i = 0 is columns 0 to
        // 2, divided by 3. Input behind i is still read, so out must be a different buffer.
        const int32_t from = std::max(i - r, 0), to = std::min(i + r, count - 1);
        double sum = 0.0;
        for (int32_t j = from; j <= to; ++j) sum += in[j];
        out[i] = static_cast<float>(sum / (to - from + 1));
    }
}

struct GlowShape {
    float y0, invH, depth, follow, amount;
};

void glowStopLevels(const GlowShape& g, const GlowLevels& t, float a, float b, const float* smoothed,
                    float* y) {
    if (a >= b) {
        std::fill(y, y + t.count, a);
        return;
    }
    // The smoothed edge can fall below the column's lower end and is therefore limited to b.
    // Without smoothing the column's own upper y is the reference.
    const float c = smoothed ? std::min(*smoothed, b) : a;
    const float d = std::max(1.0f, g.depth + (std::max(1.0f, b - c) - g.depth) * g.follow);
    const float X = g.amount;
    // g(y) = (1 - X)(y - y0) invH + X (y - c) / d, linear in y.
    const float slope = (1.0f - X) * g.invH + X / d;
    // g(y) equals slope * y - offset, so a level lies at (position + offset) / slope. With amount
    // 1, c = 20 and d = 40 the slope is 1/40 and the offset 0.5, which puts level 0.5 at y = 40.
    const float offset = (1.0f - X) * g.y0 * g.invH + X * c / d;
    // The first level is pinned to the upper edge so that no gap opens above it.
    y[0] = a;
    for (int32_t l = 1; l < t.count; ++l) y[l] = std::clamp((t.position[l] + offset) / slope, a, b);
}

void flushGlowMesh(DrawList& list, GlowScratch& s) {
    if (!s.indices.empty())
        list.drawMesh(s.positions.data(), nullptr, static_cast<uint32_t>(s.positions.size()),
                      s.colours.data(), static_cast<uint32_t>(s.colours.size()), s.indices.data(),
                      static_cast<uint32_t>(s.indices.size()), 0);
    s.positions.clear();
    s.colours.clear();
    s.indices.clear();
}

} // namespace

void paintGlowBand(DrawList& list, const jx::RectT<int32_t>& rect, const PixelColumn* c, int32_t count,
                   const GradientStops& stops, float amount, float depth, float follow, int32_t smoothing) {
    if (stops.empty() || count < 2 || rect.width <= 0 || rect.height <= 0) return;
    const GlowLevels t = glowLevelTable(stops);
    if (t.count < 2) return;
    GlowScratch& s = glowScratch();
    const float H = static_cast<float>(rect.height);
    const GlowShape g{static_cast<float>(rect.y), 1.0f / H, std::max(1.0f, std::clamp(depth, 0.0f, 1.0f) * H),
                      std::clamp(follow, 0.0f, 1.0f), amount};
    const bool smooth = smoothing > 0 && amount > 0.0f;
    if (smooth) {
        s.smoothA.resize(static_cast<size_t>(count));
        s.smoothB.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) s.smoothB[i] = c[i].first;
        movingAverage(s.smoothB.data(), s.smoothA.data(), count, smoothing);
        // The second pass runs back from A to B, so the column loop reads its result from smoothB.
        movingAverage(s.smoothA.data(), s.smoothB.data(), count, smoothing);
    }
    // Quads stay under the batch limit so the 16-bit indices never overflow.
    const uint32_t limit =
        std::min<uint32_t>(list.getBatchVertexLimit() ? list.getBatchVertexLimit() : 65536, 65536);
    const float x0 = static_cast<float>(rect.x), step = static_cast<float>(rect.width) / count;
    float left[kMaxGlowLevels], right[kMaxGlowLevels];
    glowStopLevels(g, t, c[0].first, c[0].second, smooth ? &s.smoothB[0] : nullptr, left);
    flushGlowMesh(list, s);
    for (int32_t i = 0; i + 1 < count; ++i) {
        glowStopLevels(g, t, c[i + 1].first, c[i + 1].second, smooth ? &s.smoothB[i + 1] : nullptr, right);
        const float xl = x0 + static_cast<float>(i) * step, xr = x0 + static_cast<float>(i + 1) * step;
        for (int32_t l = 0; l + 1 < t.count; ++l) {
            // A quad that is flat on one side still covers a triangle; it is dropped when both
            // sides are flat.
            if (left[l] >= left[l + 1] && right[l] >= right[l + 1]) continue;
            // At a limit of 65536 the largest base is 65532, and base + 3 is 65535, the last
            // 16-bit index.
            if (s.positions.size() + 4 > limit) flushGlowMesh(list, s);
            const uint16_t base = static_cast<uint16_t>(s.positions.size());
            s.positions.insert(s.positions.end(),
                               {{xl, left[l]}, {xr, right[l]}, {xr, right[l + 1]}, {xl, left[l + 1]}});
            s.colours.insert(s.colours.end(), {t.colour[l], t.colour[l], t.colour[l + 1], t.colour[l + 1]});
            s.indices.insert(s.indices.end(),
                             {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                              static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
        }
        std::copy(right, right + t.count, left);
    }
    flushGlowMesh(list, s);
}

} // namespace qv
