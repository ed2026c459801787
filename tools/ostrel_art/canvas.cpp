/*
 * Implements the float canvas, the distance functions that shapes are cut from, and the seeded
 * noise. Pixels stay premultiplied while drawing, so both blend functions use the same source-over
 * sum, and only bytes() divides the alpha out again. The clip always lies within the canvas, which
 * lets the blend functions use the unchecked at() after testing the clip alone. Noise depends on
 * nothing but coordinates and seed, so it repeats from run to run.
 */
#include "tools/ostrel_art/canvas.h"

namespace ostrel_art {

Color rgb(uint32_t hex, float alpha) {
    return {float((hex >> 16) & 255) / 255.0f, float((hex >> 8) & 255) / 255.0f, float(hex & 255) / 255.0f,
            alpha};
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color scaled(Color c, float k) {
    return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a};
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), clip_{0, 0, width, height}, px_(size_t(width) * height * 4, 0.0f) {}

void Canvas::setClip(Box clip) {
    // A clip wholly outside the canvas ends up empty or inverted, and blend then rejects every
    // pixel.
    clip_ = {std::max(0, clip.x0), std::max(0, clip.y0), std::min(w_, clip.x1), std::min(h_, clip.y1)};
}

// Rounds outwards so that partly covered edge pixels are kept: 10.2 to 12.1 gives columns 10 to
// 12, with x1 = 13. Without overlap the box is inverted and loops over it do nothing.
Box Canvas::clipped(double x0, double y0, double x1, double y1) const {
    Box b{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
    b.x0 = std::max(b.x0, clip_.x0);
    b.y0 = std::max(b.y0, clip_.y0);
    b.x1 = std::min(b.x1, clip_.x1);
    b.y1 = std::min(b.y1, clip_.y1);
    return b;
}

void Canvas::blend(int x, int y, Color c, float cov) {
    if (x < clip_.x0 || y < clip_.y0 || x >= clip_.x1 || y >= clip_.y1) return;
    const float a = clamp01(c.a * cov);
    float* p = at(x, y);
    const float k = 1.0f - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

// Does not clamp, unlike blend: s must already be premultiplied, with its alpha in 0..1.
void Canvas::blendPremultiplied(int x, int y, const float* s) {
    if (x < clip_.x0 || y < clip_.y0 || x >= clip_.x1 || y >= clip_.y1) return;
    float* p = at(x, y);
    const float k = 1.0f - s[3];
    for (int i = 0; i < 4; ++i) p[i] = s[i] + p[i] * k;
}

std::vector<uint8_t> Canvas::bytes() const {
    std::vector<uint8_t> out(px_.size());
    for (size_t i = 0; i < px_.size(); i += 4) {
        const float a = clamp01(px_[i + 3]);
        for (int k = 0; k < 3; ++k) {
            // A fully transparent pixel has no colour to recover, so it becomes black instead of
            // dividing by zero.
            const float v = a > 0 ? clamp01(px_[i + k] / a) : 0.0f;
            out[i + k] = uint8_t(std::lround(v * 255.0f));
        }
        out[i + 3] = uint8_t(std::lround(a * 255.0f));
    }
    return out;
}

float sdRoundRect(float px, float py, float cx, float cy, float hw, float hh, float r) {
    // A radius above the smaller half-size is cut to it, giving round ends. With half-sizes 10 and
    // 5 and radius 2, the centre yields -3 - 2 = -5, the distance to the nearest side.
    r = std::min(r, std::min(hw, hh));
    const float qx = std::fabs(px - cx) - hw + r, qy = std::fabs(py - cy) - hh + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float sdEllipse(float px, float py, float cx, float cy, float rx, float ry) {
    // Scaled circle distance, corrected by the gradient length: exact enough
    // for antialiasing and blurs at the aspect ratios used here.
    const float dx = (px - cx) / rx, dy = (py - cy) / ry;
    const float k = std::sqrt(dx * dx + dy * dy);
    // The gradient is zero at the centre, so the nearest edge is returned directly.
    if (k == 0) return -std::min(rx, ry);
    const float gx = dx / rx, gy = dy / ry;
    const float g = std::sqrt(gx * gx + gy * gy);
    return (k - 1.0f) * k / std::max(g, 1e-6f);
}

namespace {

uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

} // namespace

float hashNoise(int x, int y, uint32_t seed) {
    // 24 bits fit a float exactly, so both 0 and 1 can occur.
    return float(hash3(x, y, seed) & 0xffffff) / float(0xffffff);
}

float valueNoise(float x, float y, uint32_t seed) {
    // floor, not a cast, keeps cells even below zero: -0.25 lies in cell -1 at 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    const float c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, otherwise all of them would agree at the origin, where
        // scaling changes nothing.
        sum += valueNoise(x, y, seed + uint32_t(i) * 101u) * amp;
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

} // namespace ostrel_art
