#pragma once
// librsvg (the reference) rendering SVG text into premultiplied RGBA, and
// the comparison of a picture of ours with it.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qv::test {

// librsvg is not built for the thread sanitizer: its comparisons are left
// out of that build.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// Premultiplied RGBA from librsvg into a w x h cairo surface.
inline bool renderReference(const std::string& text, int w, int h, std::vector<uint8_t>& out) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), gsize(text.size()), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(w), double(h)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    if (error) g_error_free(error);
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    out.resize(size_t(w * h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, data + y * stride + x * 4, 4);
            uint8_t* p = &out[size_t(y * w + x) * 4];
            p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v), p[3] = uint8_t(v >> 24);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}

struct Difference {
    double meanAbs = 0;     // levels per channel
    double farFraction = 0; // pixels more than 48 levels off in a channel
    double alphaRatio = 1;  // our total alpha over the reference's
};

inline Difference compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& ref) {
    Difference d;
    double sum = 0, alphaOurs = 0, alphaRef = 0;
    size_t far = 0;
    const size_t pixels = ref.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* o = &ours[i * 4];
        const uint8_t* r = &ref[i * 4];
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int ov = c == 3 ? o[3] : (o[c] * o[3] + 127) / 255;
            const int diff = std::abs(ov - int(r[c]));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 48;
        alphaOurs += o[3];
        alphaRef += r[3];
    }
    d.meanAbs = sum / double(pixels * 4);
    d.farFraction = double(far) / double(pixels);
    d.alphaRatio = alphaRef > 0 ? alphaOurs / alphaRef : (alphaOurs > 0 ? 2 : 1);
    return d;
}

} // namespace qv::test
