// The rasteriser against librsvg (the reference) on every comparable
// fixture at scales 1 and 2, compared premultiplied. Fixtures whose names
// begin with "own_" use what the rasteriser leaves out or does its own way
// and are checked by the other tests only.
#include <cairo.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/png_encode.h"
#include "image/svg/svg_rasterizer.h"
#include "render/image_buffer.h"

namespace {

using namespace qv;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Premultiplied RGBA from librsvg into a w x h cairo surface.
bool renderReference(const std::string& text, int w, int h, std::vector<uint8_t>& out) {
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

Difference compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& ref) {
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

// KMO_SVG_DUMP=<folder> writes both renderings as PNG files, to look at.
void dump(const char* dir, const std::filesystem::path& path, int scale, const uint8_t* ours,
          std::vector<uint8_t> ref, int w, int h) {
    for (size_t i = 0; i < ref.size(); i += 4)
        for (int c = 0; c < 3 && ref[i + 3]; ++c) ref[i + c] = uint8_t(ref[i + c] * 255 / ref[i + 3]);
    const std::string base = std::string(dir) + "/" + path.stem().string() + "_x" + std::to_string(scale);
    writePngFile((base + "_ours.png").c_str(), ours, w, h, kPngFastMode);
    writePngFile((base + "_ref.png").c_str(), ref.data(), w, h, kPngFastMode);
}

std::vector<std::filesystem::path> comparableFixtures() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KMO_SVG_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".svg" && name.rfind("own_", 0) != 0) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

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

TEST(SvgReference, EveryComparableFixtureMatchesLibrsvg) {
    // One thread, and librsvg is not built for the thread sanitizer.
    if (kThreadSanitizer) GTEST_SKIP() << "no threads to check";
    const auto files = comparableFixtures();
    ASSERT_GE(files.size(), 20u);
    for (const auto& path : files) {
        const std::string text = readFile(path);
        for (int scale : {1, 2}) {
            ImageBuffer ours;
            ASSERT_EQ(rasterizeSvgToBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                           uint32_t(96 * scale), ours, 0),
                      0)
                << path;
            const int w = ours.width(), h = ours.height();
            std::vector<uint8_t> ref;
            ASSERT_TRUE(renderReference(text, w, h, ref)) << path;
            const auto* px = static_cast<const uint8_t*>(ours.pixels());
            const Difference d = compare(std::vector<uint8_t>(px, px + size_t(w * h) * 4), ref);
            if (const char* dir = std::getenv("KMO_SVG_DUMP")) dump(dir, path, scale, px, ref, w, h);
            const std::string what = path.filename().string() + " at scale " + std::to_string(scale);
            std::printf("%-32s x%d  mean %.3f  far %.4f%%  alpha %.4f\n", path.filename().c_str(), scale,
                        d.meanAbs, d.farFraction * 100, d.alphaRatio);
            EXPECT_LE(d.meanAbs, 2.0) << what;
            EXPECT_LE(d.farFraction, 0.01) << what;
            EXPECT_NEAR(d.alphaRatio, 1.0, 0.01) << what;
        }
    }
}

} // namespace
