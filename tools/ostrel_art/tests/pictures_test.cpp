// The plate and the sprite sheet: their containers as the deliverables embed
// them, and every sprite row's placement, body size and lit or held state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/virtual_file_system.h"
#include "render/image_buffer.h"
#include "render/reduced_levels.h"
#include "tools/ostrel_art/panel_layout.h"
#include "tools/ostrel_art/tests/art_test_support.h"
#include "ui/image/image_decode.h"
#include "ui/image/texcomp/compressed_texture.h"

namespace ostrel_art::testing {
namespace {

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

Rgba decodePng(const std::string& name) {
    const std::string bytes = readText(std::string(KMO_ART_DIR) + "/" + name);
    qv::ImageBuffer image;
    Rgba out;
    if (qv::decodeRgbaImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image) != 0)
        return out;
    out.w = image.width();
    out.h = image.height();
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    out.px.assign(p, p + size_t(out.w) * out.h * 4);
    return out;
}

const Rgba& sheet() {
    static const Rgba s = decodePng("controls.png");
    return s;
}

TEST(Plate, IsAnOpaqueContainerOfTheDrawingsSize) {
    jx::virtualFileSystem().mountDefaults();
    qv::ImageBuffer kept;
    ASSERT_EQ(qv::decodeImageFile("/resources/ostrel/plate.png", 96, kept, 0, true), 0);
    EXPECT_EQ(kept.format(), uint64_t(qv::ImageBuffer::kFormatBC7));
    EXPECT_EQ(kept.width(), 2652);
    EXPECT_EQ(kept.height(), 804);
    std::unique_ptr<jx::FileSystemFileI> file(
        jx::virtualFileSystem().openRead("/resources/ostrel/plate.png"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 24 + 2132208 + size_t(2652) * 804 * 4 + qv::ReducedLevels::byteSize(2652, 804) +
                                qv::texcomp::kLevelsTrailerSize)
        << "a 24-byte header, 663 x 201 blocks, their texels and the reduced levels";
    EXPECT_EQ(qv::texcomp::containerLevels(file->data().data, uint64_t(file->data().size)), 0u);
    EXPECT_TRUE(kept.levelsFollow() && kept.texelsFollow());
    qv::ImageBuffer rgba;
    ASSERT_EQ(qv::decodeImageFile("/resources/ostrel/plate.png", 96, rgba, 0, false), 0);
    const auto* p = static_cast<const uint8_t*>(rgba.pixels());
    size_t translucent = 0;
    for (size_t i = 0; i < size_t(2652) * 804; ++i) translucent += p[i * 4 + 3] != 255;
    EXPECT_EQ(translucent, 0u);
}

TEST(Sheet, ReadsBackAt320By6926) {
    jx::virtualFileSystem().mountDefaults();
    qv::ImageBuffer kept;
    ASSERT_EQ(qv::decodeImageFile("/resources/ostrel/controls.png", 96, kept, 0, true), 0);
    EXPECT_EQ(kept.width(), 320);
    EXPECT_EQ(kept.height(), 6926);
    EXPECT_TRUE(kept.levelsFollow() && kept.texelsFollow()) << "the sheet carries its texels and levels";
    ASSERT_EQ(sheet().w, 320);
    ASSERT_EQ(sheet().h, 6926);
}

bool insideAnyRow(int x, int y) {
    for (const SpriteRow& r : kSpriteRows)
        if (x >= r.sx && x < r.sx + r.sw && y >= r.sy && y < r.sy + r.sh) return true;
    return false;
}

TEST(Sheet, ArtStaysInsideItsCellsWithATransparentEdge) {
    const Rgba& s = sheet();
    ASSERT_EQ(s.w, 320);
    size_t outside = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y)[3] != 0 && !insideAnyRow(x, y)) ++outside;
    EXPECT_EQ(outside, 0u);
    for (int row = 0; row < 24; ++row) {
        const SpriteRow& r = kSpriteRows[row];
        size_t edge = 0, art = 0;
        for (int y = r.sy; y < r.sy + r.sh; ++y)
            for (int x = r.sx; x < r.sx + r.sw; ++x) {
                const bool border = x == r.sx || y == r.sy || x == r.sx + r.sw - 1 || y == r.sy + r.sh - 1;
                const uint8_t a = s.at(x, y)[3];
                edge += border && a != 0;
                art += a != 0;
            }
        EXPECT_EQ(edge, 0u) << "row " << row;
        EXPECT_GT(art, size_t(r.sw)) << "row " << row;
    }
}

TEST(Sheet, BodiesMeasureTheTablesSizeAndAreCentred) {
    const Rgba bodies = decodePng("controls-bodies.png");
    ASSERT_EQ(bodies.w, 320);
    for (int row = 0; row < 24; ++row) {
        const SpriteRow& r = kSpriteRows[row];
        int x0 = r.sx + r.sw, y0 = r.sy + r.sh, x1 = -1, y1 = -1;
        for (int y = r.sy; y < r.sy + r.sh; ++y)
            for (int x = r.sx; x < r.sx + r.sw; ++x)
                if (bodies.at(x, y)[3] >= 128) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
        const double k = r.scale();
        EXPECT_NEAR(x1 - x0, r.bodyW * k, 1.0) << "row " << row;
        EXPECT_NEAR(y1 - y0, r.bodyH * k, 1.0) << "row " << row;
        EXPECT_NEAR((x0 + x1) / 2.0, r.sx + r.sw / 2.0, 1.0) << "row " << row;
        EXPECT_NEAR((y0 + y1) / 2.0, r.sy + r.sh / 2.0, 1.0) << "row " << row;
    }
}

TEST(Sheet, TheEmbeddedContainerKeepsTheCellEdgesClear) {
    jx::virtualFileSystem().mountDefaults();
    qv::ImageBuffer image;
    ASSERT_EQ(qv::decodeImageFile("/resources/ostrel/controls.png", 96, image, 0, false), 0);
    ASSERT_EQ(image.width(), 320);
    const auto* p = static_cast<const uint8_t*>(image.pixels());
    for (int row = 0; row < 24; ++row) {
        const SpriteRow& r = kSpriteRows[row];
        int worst = 0;
        for (int y = r.sy; y < r.sy + r.sh; ++y)
            for (int x = r.sx; x < r.sx + r.sw; ++x)
                if (x == r.sx || y == r.sy || x == r.sx + r.sw - 1 || y == r.sy + r.sh - 1)
                    worst = std::max(worst, int(p[(size_t(y) * 320 + x) * 4 + 3]));
        EXPECT_EQ(worst, 0) << "row " << row << ": nothing bleeds into the next row";
    }
}

// Mean luminance of the sheet inside the row's body rectangle.
double bodyLuminance(int row) {
    const SpriteRow& r = kSpriteRows[row];
    const double k = r.scale(), cx = r.sx + r.sw / 2.0, cy = r.sy + r.sh / 2.0;
    const int x0 = int(cx - r.bodyW * k / 2), x1 = int(cx + r.bodyW * k / 2);
    const int y0 = int(cy - r.bodyH * k / 2), y1 = int(cy + r.bodyH * k / 2);
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = sheet().at(x, y);
            sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) * p[3] / 255.0;
            ++n;
        }
    return sum / n;
}

TEST(Sheet, LitRowsAreBrighterAndHeldRowsDarker) {
    for (int lit : {1, 3, 5, 13})
        EXPECT_GT(bodyLuminance(lit), bodyLuminance(lit - 1) * 1.1) << "row " << lit;
    for (int held : {15, 17, 19, 21, 23})
        EXPECT_LT(bodyLuminance(held), bodyLuminance(held - 1)) << "row " << held;
}

} // namespace
} // namespace ostrel_art::testing
