#pragma once
// A small deterministic painter for the generator: a premultiplied float
// RGBA canvas, shapes given by signed distance functions (antialiased over
// one pixel, or blurred for shadows and glows), and seeded value noise for
// the procedural materials.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrel_art {

struct Color {
    float r, g, b, a;
};
Color rgb(uint32_t hex, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
Color scaled(Color c, float k); // colour channels times k, alpha kept

struct Box {
    int x0, y0, x1, y1; // pixel rows and columns, x1 and y1 excluded
};

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }
    // Drawing only touches pixels inside the clip (the whole canvas unless set).
    void setClip(Box clip);
    void resetClip() { clip_ = {0, 0, w_, h_}; }
    Box clipped(double x0, double y0, double x1, double y1) const;
    // Source-over with straight-alpha colour c at coverage cov.
    void blend(int x, int y, Color c, float cov);
    // Source-over of a premultiplied pixel.
    void blendPremultiplied(int x, int y, const float* p);
    const float* at(int x, int y) const { return &px_[(size_t(y) * w_ + x) * 4]; }
    float* at(int x, int y) { return &px_[(size_t(y) * w_ + x) * 4]; }
    // Straight-alpha RGBA8, rounded.
    std::vector<uint8_t> bytes() const;

private:
    int w_, h_;
    Box clip_;
    std::vector<float> px_;
};

inline float clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
inline float smooth(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Signed distances (negative inside).
float sdRoundRect(float px, float py, float cx, float cy, float hw, float hh, float r);
float sdEllipse(float px, float py, float cx, float cy, float rx, float ry);

// Fills the pixels of box where the shape covers them: sdf(x, y) gives the
// distance at a pixel centre, paint(x, y, d) the colour there. feather is the
// width of the edge ramp in pixels (1 for a crisp antialiased edge).
template <class Sdf, class Paint>
void fillShape(Canvas& c, Box box, Sdf sdf, Paint paint, float feather = 1.0f) {
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float d = sdf(fx, fy);
            const float cov = clamp01(0.5f - d / feather);
            if (cov <= 0) continue;
            c.blend(x, y, paint(fx, fy, d), cov);
        }
}

// A soft shadow or glow: the shape's coverage blurred over radius blur.
template <class Sdf> void softShape(Canvas& c, Box box, Sdf sdf, Color colour, float blur) {
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const float d = sdf(float(x) + 0.5f, float(y) + 0.5f);
            const float cov = 1.0f - smooth(-blur, blur, d);
            if (cov <= 0) continue;
            c.blend(x, y, colour, cov);
        }
}

// Seeded value noise in 0..1 (smooth between integer lattice points).
float valueNoise(float x, float y, uint32_t seed);
float hashNoise(int x, int y, uint32_t seed); // per-pixel white noise in 0..1
float fbm(float x, float y, uint32_t seed, int octaves);

} // namespace ostrel_art
