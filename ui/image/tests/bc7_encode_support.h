#pragma once
// Generated pictures for the BC7 encoder's tests and their PSNR after a
// round trip through the decoder.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "render/image_buffer.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/texcomp/bc7_decode.h"
#include "ui/image/texcomp/bc7_encode.h"

namespace qv::test {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Red rising along x, green along y, blue along the diagonal; alpha rising
// along x when `alpha` is set, else 255.
inline Picture gradient(uint32_t w, uint32_t h, bool alpha) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
            px[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
            px[2] = uint8_t((x + y) * 255 / (w + h > 2 ? w + h - 2 : 1));
            px[3] = alpha ? px[0] : 255;
        }
    return p;
}

inline Picture noise(uint32_t w, uint32_t h, uint32_t seed, bool alpha) {
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    std::mt19937 random(seed);
    for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = (i % 4 == 3 && !alpha) ? 255 : uint8_t(random());
    return p;
}

// Decodes the blocks and crops them to the picture's size.
inline std::vector<uint8_t> decodeCropped(const CompressedImage& c, uint32_t w, uint32_t h) {
    std::vector<uint8_t> padded(size_t(c.paddedWidth) * c.paddedHeight * 4), out(size_t(w) * h * 4);
    texcomp::decodeBc7Blocks(c.blocks.data(), c.paddedWidth, c.paddedHeight, padded.data());
    for (uint32_t y = 0; y < h; ++y)
        for (size_t i = 0; i < size_t(w) * 4; ++i)
            out[size_t(y) * w * 4 + i] = padded[size_t(y) * c.paddedWidth * 4 + i];
    return out;
}

// PSNR over R, G and B, or over all four channels with `alpha`.
inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool alpha) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3 && !alpha) continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

inline bool hasTransparency(const Picture& p) {
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        if (p.rgba[i] != 255) return true;
    return false;
}

// Gradients with and without alpha, seeded noise, and odd sizes.
inline std::vector<Picture> testPictures() {
    std::vector<Picture> out;
    out.push_back(gradient(256, 256, false));
    out.push_back(gradient(256, 256, true));
    out.push_back(noise(64, 64, 1234, false));
    out.push_back(noise(64, 64, 4321, true));
    for (uint32_t h : {125u, 128u, 129u}) out.push_back(gradient(37, h, false));
    out.push_back(gradient(6, 5, true));
    out.push_back(Picture{1, 1, {200, 100, 50, 255}});
    return out;
}

// The panel-like fixture rasterised at scale 1.
inline Picture panelPicture() {
    Picture p;
    FILE* f = std::fopen(KMO_SVG_FIXTURES "/panel.svg", "rb");
    if (!f) return p;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    ImageBuffer image;
    if (rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 96, image, 0) != 0)
        return p;
    p.width = uint32_t(image.width());
    p.height = uint32_t(image.height());
    const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels());
    p.rgba.assign(pixels, pixels + size_t(p.width) * p.height * 4);
    return p;
}

} // namespace qv::test
