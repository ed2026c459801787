/*
 * Turns SVG strings into either a parsed shape list or a finished pixel buffer. Parsing hands back
 * an owning pointer, and the shape and path helpers walk the linked lists inside that image, so
 * what shapeAt returns is valid only while the owner lives. rasterizeText runs the whole way from
 * text to pixels and frees the image and rasteriser itself.
 */
#pragma once
// SVG test helpers: documents parsed from string literals, shapes counted
// and picked, and documents rasterised into RGBA8 bitmaps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace qv::test {

struct SvgDeleter {
    void operator()(SvgImage* image) const { deleteSvgImage(image); }
};
using SvgPtr = std::unique_ptr<SvgImage, SvgDeleter>;

inline SvgPtr parseSvgText(const std::string& text) {
    // The parser gets a writable, null-terminated copy, so the caller's string stays untouched.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    return SvgPtr(parseSvg(copy.data(), "px", 96));
}

inline int shapeCount(const SvgImage& image) {
    int n = 0;
    for (const SvgShape* s = image.shapes; s; s = s->next) ++n;
    return n;
}

// Returns null when the list ends before the index.
inline const SvgShape* shapeAt(const SvgImage& image, int index) {
    const SvgShape* s = image.shapes;
    for (int i = 0; s && i < index; ++i) s = s->next;
    return s;
}

inline int pathCount(const SvgShape& shape) {
    int n = 0;
    for (const SvgPath* p = shape.paths; p; p = p->next) ++n;
    return n;
}

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // No bounds check; at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* at(int x, int y) const { return &rgba[size_t(y * width + x) * 4]; }
    uint8_t alpha(int x, int y) const { return at(x, y)[3]; }
};

// The document rasterised at a scale into a bitmap of the given size.
inline Bitmap rasterizeText(const std::string& text, int width, int height, float scale = 1) {
    Bitmap b;
    b.width = width, b.height = height;
    // A non-zero fill makes pixels the rasteriser leaves unwritten stand out from transparent
    // ones.
    b.rgba.assign(size_t(width * height) * 4, 0xAB);
    SvgPtr image = parseSvgText(text);
    SvgRasterizer* r = createSvgRasterizer();
    rasterizeSvg(r, image.get(), 0, 0, scale, b.rgba.data(), width, height, width * 4);
    deleteSvgRasterizer(r);
    return b;
}

inline std::string svgDoc(int w, int h, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\">" + body + "</svg>";
}

} // namespace qv::test
