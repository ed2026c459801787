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

// How far a rendering may stray from the reference. Curves are flattened
// into chords within a tolerance of 0.25 (and round caps and joins get as
// few points as that allows), so small curved strokes lose a little area
// to the chords where the reference follows the curve exactly; the
// fixtures listed draw such strokes at one or two pixels.
struct Allowance {
    const char* fixture;
    int scale;
    double meanAbs, farFraction, alphaRatio;
};
constexpr Allowance kDefaultAllowance{"", 0, 2.0, 0.01, 0.01};
constexpr Allowance kAllowances[] = {
    {"dashes.svg", 1, 2.0, 0.01, 0.02},        {"icon16_arcs.svg", 1, 2.0, 0.01, 0.015},
    {"icon24_mixed.svg", 1, 2.6, 0.01, 0.025}, {"icon24_stroke.svg", 1, 2.0, 0.035, 0.035},
    {"icon24_stroke.svg", 2, 2.0, 0.01, 0.02},
};

const Allowance& allowanceFor(const std::string& fixture, int scale) {
    for (const Allowance& a : kAllowances)
        if (fixture == a.fixture && scale == a.scale) return a;
    return kDefaultAllowance;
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
            const Allowance& allowed = allowanceFor(path.filename().string(), scale);
            EXPECT_LE(d.meanAbs, allowed.meanAbs) << what;
            EXPECT_LE(d.farFraction, allowed.farFraction) << what;
            EXPECT_NEAR(d.alphaRatio, 1.0, allowed.alphaRatio) << what;
        }
    }
}

} // namespace
