// The panel's legends as the editor shows them at its default size: each
// one rasterised alone at the editor's scale is tall enough to read, and the
// legends keep clear of each other, of the panel's edge and of the bare
// plate the probe points sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "instrument_ui/ostrel_ui.h"
#include "tools/ostrel_art/panel_layout.h"
#include "tools/ostrel_art/tests/art_test_support.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel_art::testing {
namespace {

// The standalone program opens its editor at 1400 x 449 pixels.
double defaultScale() {
    return std::min(1400.0 / ostrel::kCanvasDesignWidth, 449.0 / ostrel::canvasDesignHeight());
}

// 9 px type of the panel's font has capitals of 0.729 of that.
constexpr double kMinCapitalsPx = 9 * 0.729;

struct Legend {
    qv::SvgShape* shape;
    double x0, y0, x1, y1;
};

using ImagePtr = std::unique_ptr<qv::SvgImage, void (*)(qv::SvgImage*)>;

ImagePtr parsedDrawing() {
    std::string svg = drawingText();
    return ImagePtr(qv::parseSvg(svg.data(), "px", 96), qv::deleteSvgImage);
}

std::vector<Legend> legendsOf(const qv::SvgImage& image) {
    std::vector<Legend> out;
    for (qv::SvgShape* s = image.shapes; s; s = s->next)
        if (std::strstr(s->classes, "legend"))
            out.push_back({s, s->bounds[0], s->bounds[1], s->bounds[2], s->bounds[3]});
    return out;
}

// Rows of the legend's own raster at the scale whose ink covers half a pixel.
int renderedRows(qv::SvgImage& image, qv::SvgShape* only, double scale) {
    for (qv::SvgShape* s = image.shapes; s; s = s->next)
        s->flags = uint8_t(s == only ? s->flags | qv::kSvgShapeVisible : s->flags & ~qv::kSvgShapeVisible);
    const int w = int(kDrawingWidth * scale) + 1, h = int(kDrawingHeight * scale) + 1;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    qv::SvgRasterizer* r = qv::createSvgRasterizer();
    qv::rasterizeSvg(r, &image, 0, 0, float(scale), px.data(), w, h, w * 4);
    qv::deleteSvgRasterizer(r);
    int rows = 0;
    for (int y = 0; y < h; ++y) {
        bool ink = false;
        for (int x = 0; x < w && !ink; ++x) ink = px[(size_t(y) * w + x) * 4 + 3] >= 128;
        rows += ink ? 1 : 0;
    }
    return rows;
}

TEST(Legends, EachReadsAsNinePixelTypeAtTheDefaultSize) {
    ImagePtr image = parsedDrawing();
    ASSERT_TRUE(image);
    const std::vector<Legend> legends = legendsOf(*image);
    ASSERT_GT(legends.size(), 150u) << "every legend, scale number and frame title";
    const double scale = defaultScale();
    EXPECT_NEAR(scale, 0.534, 0.002);
    for (const Legend& l : legends) {
        const double heightPx = (l.y1 - l.y0) * scale;
        EXPECT_GE(heightPx, kMinCapitalsPx) << "legend at " << l.x0 << "," << l.y0;
        EXPECT_GE(renderedRows(*image, l.shape, scale), 6) << "legend at " << l.x0 << "," << l.y0;
    }
}

TEST(Legends, KeepApartInsideThePanel) {
    ImagePtr image = parsedDrawing();
    ASSERT_TRUE(image);
    const std::vector<Legend> legends = legendsOf(*image);
    ASSERT_FALSE(legends.empty());
    for (size_t i = 0; i < legends.size(); ++i) {
        const Legend& a = legends[i];
        EXPECT_GE(a.x0, kVisibleLeft);
        EXPECT_GE(a.y0, kVisibleTop);
        EXPECT_LE(a.x1, kVisibleRight);
        EXPECT_LE(a.y1, kVisibleBottom);
        for (size_t j = i + 1; j < legends.size(); ++j) {
            const Legend& b = legends[j];
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << "legends at " << a.x0 << "," << a.y0 << " and " << b.x0 << "," << b.y0;
        }
    }
}

TEST(Legends, LeaveTheBarePlateProbesAndTheControlsFree) {
    ImagePtr image = parsedDrawing();
    ASSERT_TRUE(image);
    const std::vector<Legend> legends = legendsOf(*image);
    std::istringstream probes(readText(std::string(KMO_ART_DIR) + "/panel-probes.txt"));
    int plates = 0;
    for (std::string line; std::getline(probes, line);) {
        std::istringstream fields(line);
        std::string name;
        double x = 0, y = 0;
        if (!(fields >> name >> x >> y) || name.rfind("plate-", 0) != 0) continue;
        ++plates;
        for (const Legend& l : legends) {
            const bool clear = x < l.x0 - 3 || x > l.x1 + 3 || y < l.y0 - 3 || y > l.y1 + 3;
            EXPECT_TRUE(clear) << name << " lies under the legend at " << l.x0 << "," << l.y0;
        }
    }
    EXPECT_EQ(plates, 3);
    // Captions stay off the caps and faders (the scale numbers may reach
    // under a neighbour's travel end, as printed scales do).
    for (const Legend& l : legends) {
        if (l.x1 - l.x0 < 20 && l.y1 - l.y0 < 16) continue; // one scale number
        for (const Control& c : panelControls()) {
            const bool apart = l.x1 <= c.x || c.x + c.w <= l.x0 || l.y1 <= c.y || c.y + c.h <= l.y0;
            EXPECT_TRUE(apart) << c.id << " under the legend at " << l.x0 << "," << l.y0;
        }
    }
}

} // namespace
} // namespace ostrel_art::testing
