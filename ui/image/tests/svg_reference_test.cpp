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

#include "render/image_buffer.h"
#include "ui/image/png_encode.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/image/tests/svg_reference_support.h"

namespace {

using namespace qv;
using qv::test::compare;
using qv::test::Difference;
using qv::test::kThreadSanitizer;
using qv::test::renderReference;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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
