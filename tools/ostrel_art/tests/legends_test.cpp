// The panel's legends as the editor shows them at its default size: each
// one rasterised alone at the editor's scale is tall enough to read, and the
// legends keep clear of each other, of the panel's edge and of the bare
// plate the probe points sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instrument_ui/ostrel_ui.h"
#include "render/image_buffer.h"
#include "tools/ostrel_art/drawing.h"
#include "tools/ostrel_art/panel_layout.h"
#include "tools/ostrel_art/tests/art_test_support.h"
#include "ui/image/image_decode.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel_art::testing {
namespace {

// The standalone program opens its editor at 1400 x 449 pixels.
double defaultScale() {
    return std::min(1400.0 / ostrel::kCanvasDesignWidth, 449.0 / ostrel::canvasDesignHeight());
}

// The least a legend stands at the default size, capitals included.
constexpr double kMinCapitalsPx = 7;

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

TEST(Legends, EachStandsSevenPixelsTallAtTheDefaultSize) {
    ImagePtr image = parsedDrawing();
    ASSERT_TRUE(image);
    const std::vector<Legend> legends = legendsOf(*image);
    ASSERT_GT(legends.size(), 150u) << "every legend, scale number and frame title";
    const double scale = defaultScale();
    EXPECT_NEAR(scale, 0.534, 0.002);
    for (const Legend& l : legends) {
        const double heightPx = (l.y1 - l.y0) * scale;
        EXPECT_GE(heightPx, kMinCapitalsPx) << "legend at " << l.x0 << "," << l.y0;
        EXPECT_GE(renderedRows(*image, l.shape, scale), 7) << "legend at " << l.x0 << "," << l.y0;
    }
}

// The text and font of each legend, in drawing order, from its attributes.
struct LegendText {
    std::string text, font;
};

std::string attributeOf(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return std::string();
    const size_t from = at + key.size(), to = tag.find('"', from);
    std::string value = tag.substr(from, to - from);
    for (const auto& [entity, ch] :
         {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&amp;", "&"}})
        for (size_t p; (p = value.find(entity)) != std::string::npos;) value.replace(p, entity.size(), ch);
    return value;
}

std::vector<LegendText> legendTexts(const std::string& svg) {
    std::vector<LegendText> out;
    const std::string open = "<path class=\"legend\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::string tag = svg.substr(at, svg.find('>', at) - at);
        out.push_back({attributeOf(tag, "data-text"), attributeOf(tag, "data-font")});
    }
    return out;
}

// The outline bounds of a text laid out at 100 units, unnarrowed.
struct Extent {
    double w = 0, h = 0;
};

Extent naturalExtent(const OutlineFont& font, const std::string& text) {
    std::string d;
    font.append(d, text, 0, 0, 100);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"400\"><path d=\"" +
                      d + "\"/></svg>";
    ImagePtr image(qv::parseSvg(svg.data(), "px", 96), qv::deleteSvgImage);
    if (!image || !image->shapes) return {};
    const float* b = image->shapes->bounds;
    return {b[2] - b[0], b[3] - b[1]};
}

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(double r, double g, double b) {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The brightest plate under a box of the drawing.
double brightestPlate(const qv::ImageBuffer& plate, double x0, double y0, double x1, double y1) {
    const auto* p = static_cast<const uint8_t*>(plate.pixels());
    double most = 0;
    for (int y = std::max(0, int(y0)); y <= std::min(plate.height() - 1, int(y1)); ++y)
        for (int x = std::max(0, int(x0)); x <= std::min(plate.width() - 1, int(x1)); ++x) {
            const uint8_t* q = p + (size_t(y) * plate.width() + x) * 4;
            most = std::max(most, luminance(q[0] / 255.0, q[1] / 255.0, q[2] / 255.0));
        }
    return most;
}

// What a player reads at the default size: every legend, measured on its
// outline against the same text laid out in its font unnarrowed, has
// capitals of 7 px at least and keeps 85 % of its width at least, and its
// ink stands out from the brightest plate under it by 4.5:1 at least.
TEST(Legends, HaveSevenPixelCapitalsLittleNarrowingAndContrast) {
    const std::string svg = drawingText();
    ImagePtr image = parsedDrawing();
    ASSERT_TRUE(image);
    const std::vector<Legend> legends = legendsOf(*image);
    const std::vector<LegendText> texts = legendTexts(svg);
    ASSERT_EQ(texts.size(), legends.size()) << "every legend names its text and font";
    OutlineFont condensed, bold;
    ASSERT_TRUE(condensed.load(std::string(KMO_FONT_DIR) + "/DejaVuSansCondensed-Bold.ttf"));
    ASSERT_TRUE(bold.load(std::string(KMO_FONT_DIR) + "/DejaVuSans-Bold.ttf"));
    const std::string plateBytes = readText(std::string(KMO_ART_DIR) + "/plate.png");
    qv::ImageBuffer plate;
    ASSERT_EQ(
        qv::decodeRgbaImage(reinterpret_cast<const uint8_t*>(plateBytes.data()), plateBytes.size(), plate),
        0);
    const double ink = luminance(0xe6 / 255.0, 0xe1 / 255.0, 0xd2 / 255.0);
    const double scale = defaultScale();
    // The least of each figure for each font and size, printed for review.
    struct Least {
        double capitals = 1e9, width = 1e9, contrast = 1e9;
        int count = 0;
    };
    std::map<std::pair<std::string, int>, Least> groups;
    for (size_t i = 0; i < legends.size(); ++i) {
        const Legend& l = legends[i];
        const std::string& text = texts[i].text;
        ASSERT_TRUE(texts[i].font == "condensed" || texts[i].font == "bold") << text;
        const OutlineFont& font = texts[i].font == "bold" ? bold : condensed;
        const Extent natural = naturalExtent(font, text), capital = naturalExtent(font, "H");
        ASSERT_GT(natural.h, 0) << text;
        // The outline's height gives its size: narrowing changes only widths.
        const double size = 100 * (l.y1 - l.y0) / natural.h;
        const double capitals = size / 100 * capital.h * scale;
        const double width = (l.x1 - l.x0) / (natural.w * size / 100);
        const double contrast = (ink + 0.05) / (brightestPlate(plate, l.x0, l.y0, l.x1, l.y1) + 0.05);
        EXPECT_GE(capitals, 7.0) << "\"" << text << "\" at " << l.x0 << "," << l.y0;
        EXPECT_GE(width, 0.85) << "\"" << text << "\" at " << l.x0 << "," << l.y0;
        EXPECT_GE(contrast, 4.5) << "\"" << text << "\" at " << l.x0 << "," << l.y0;
        Least& g = groups[{texts[i].font, int(std::lround(size))}];
        g.capitals = std::min(g.capitals, capitals);
        g.width = std::min(g.width, width);
        g.contrast = std::min(g.contrast, contrast);
        ++g.count;
    }
    for (const auto& [key, g] : groups)
        std::printf("legends %s %d: %d, capitals >= %.2f px, width >= %.3f, contrast >= %.2f:1\n",
                    key.first.c_str(), key.second, g.count, g.capitals, g.width, g.contrast);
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
