// Background images, layers and border images as draw-list commands.
#include "ui/css/css_image_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/process_services.h"
#include "render/bitmap_fragments.h"
#include "ui/css/css_bitmap_cache.h"
#include "ui/css/css_blend.h"
#include "ui/css/tests/draw_list_support.h"

namespace qv::css {
namespace {

using testing::Command;

constexpr uint32_t kAtlasImage = 1, kTextureImage = 2, kBorderImage = 3;

struct LineSink : jx::LogSink {
    LineSink() : jx::LogSink(jx::kLogTrace) {}
    std::vector<std::string> lines;
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.sv()); }
    size_t count(const std::string& text) const {
        return size_t(std::count(lines.begin(), lines.end(), text));
    }
};

struct ImagePaint : testing::PaintFixture {
    ImagePaint() {
        logger.addSink(&sink, false);
        qv::setThreadLogger(&logger);
        add(kAtlasImage, 10, 10, kPlaceAtlas);
        add(kTextureImage, 10, 10, kPlaceTexture);
        add(kBorderImage, 30, 30, kPlaceAtlas);
        rearmTilingWarningsForTesting();
    }
    ~ImagePaint() {
        images.releaseAll();
        qv::setThreadLogger(nullptr);
        logger.removeSink(&sink);
    }
    void add(uint32_t key, int32_t w, int32_t h, uint32_t mode) {
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF2040A0u);
        ASSERT_NE(images.addFromPixels(key, packImageSize(w, h), w * 4, px.data(), mode), nullptr);
    }
    void paintImages(const ComputedStyle& s, jx::Rect box = {0, 0, 100, 50}) { paint(s, box, 1, &images); }
    // Destination rectangles of the region draws (x, y, w, h).
    std::vector<jx::RectF> regionDraws() {
        std::vector<jx::RectF> out;
        for (const Command& c : only(kOpRegionImageRegion)) out.push_back({c.f(1), c.f(2), c.f(3), c.f(4)});
        return out;
    }
    jx::Logger logger{jx::ImmutableString("test"), jx::kLogTrace};
    LineSink sink;
    ImageFragmentTable images;
};

ComputedStyle imageStyle(uint32_t key, uint32_t repeat) {
    ComputedStyle s;
    s.backgroundImage = key;
    s.backgroundRepeat = repeat;
    return s;
}

TEST(BackgroundSize, ModesLengthsAndAspect) {
    struct Case {
        uint32_t mode;
        float sx, sy;
        bool xp, yp;
        float iw, ih, bw, bh, scale, w, h;
    };
    const Case cases[] = {
        {46, -1, -1, false, false, 10, 10, 100, 50, 1, 100, 100}, // cover
        {47, -1, -1, false, false, 10, 10, 100, 50, 1, 50, 50},   // contain
        {1, 20, -1, false, false, 10, 5, 100, 50, 2, 40, 20},     // width only keeps the aspect
        {1, -1, 10, false, false, 10, 5, 100, 50, 1, 20, 10},     // height only
        {1, 50, 100, true, true, 10, 5, 100, 50, 1, 50, 50},      // percentages of the box
        {1, -1, -1, false, false, 10, 5, 100, 50, 3, 10, 5},      // auto: the pixel size, unscaled
        {46, -1, -1, false, false, 0, 5, 100, 50, 1, 0, 5},       // no image size
    };
    for (const Case& c : cases) {
        float w = 0, h = 0;
        resolveBackgroundSize(c.mode, c.sx, c.sy, c.xp, c.yp, c.iw, c.ih, c.bw, c.bh, c.scale, w, h);
        EXPECT_FLOAT_EQ(w, c.w) << c.mode << " " << c.sx << " " << c.sy;
        EXPECT_FLOAT_EQ(h, c.h) << c.mode << " " << c.sx << " " << c.sy;
    }
}

TEST(BackgroundImages, AtlasRepeatIsCutToTheBudgetAndWarnsOnce) {
    ImagePaint f;
    const ComputedStyle s = imageStyle(kAtlasImage, 23);
    f.paintImages(s, {0, 0, 1000, 1000});
    const std::vector<jx::RectF> tiles = f.regionDraws();
    EXPECT_EQ(tiles.size(), 4000u) << "100 columns, 40 rows";
    float lowest = 0;
    for (const jx::RectF& t : tiles) lowest = std::max(lowest, t.y + t.height);
    EXPECT_FLOAT_EQ(lowest, 400) << "the bottom stays empty";
    f.list.clear();
    f.paintImages(s, {0, 0, 1000, 1000});
    EXPECT_EQ(f.sink.count("CSS: a repeating background-image is atlas-packed and needs more tiles than the "
                           "per-frame budget, so it is painted only in part. It could not be promoted to a "
                           "standalone texture - check that its url() resolves."),
              1u);
}

TEST(BackgroundImages, CoverNoRepeatAndPercentPositions) {
    ImagePaint f;
    ComputedStyle s = imageStyle(kAtlasImage, 26);
    s.backgroundSizeMode = 46;
    s.backgroundClip = kKwBorderBox;
    f.paintImages(s, {0, 0, 100, 50});
    std::vector<jx::RectF> draws = f.regionDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].width, 100) << "cover on 100 x 50 is 100 x 100, clipped to the box";
    EXPECT_FLOAT_EQ(draws[0].height, 50);

    f.list.clear();
    s = imageStyle(kAtlasImage, 26);
    s.backgroundClip = kKwBorderBox;
    s.backgroundPositionX = 100, s.backgroundPositionXIsPercent = 1;
    s.backgroundPositionY = 50, s.backgroundPositionYIsPercent = 1;
    f.paintImages(s);
    draws = f.regionDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].x + draws[0].width, 100) << "flush with the right edge";
    EXPECT_FLOAT_EQ(draws[0].y, 20);
}

TEST(BackgroundImages, RepeatXStaysInsideTheOriginRowAndOffTheBorder) {
    ImagePaint f;
    ComputedStyle s = imageStyle(kAtlasImage, 24);
    s.borderTopWidth = s.borderRightWidth = s.borderBottomWidth = s.borderLeftWidth = 5;
    s.backgroundOrigin = kKwPaddingBox;
    s.backgroundClip = kKwBorderBox;
    f.paintImages(s);
    const std::vector<jx::RectF> tiles = f.regionDraws();
    ASSERT_EQ(tiles.size(), 9u);
    float covered = 0;
    for (const jx::RectF& t : tiles) {
        EXPECT_GE(t.x, 5);
        EXPECT_LE(t.x + t.width, 95.001f);
        EXPECT_FLOAT_EQ(t.y, 5);
        EXPECT_FLOAT_EQ(t.height, 10) << "one image height";
        covered += t.width;
    }
    EXPECT_FLOAT_EQ(covered, 90) << "the whole padding width";
}

TEST(BackgroundImages, TexturesRepeatThroughAPatternAndRoundWithTheBox) {
    ImagePaint f;
    ComputedStyle s = imageStyle(kTextureImage, 23);
    s.backgroundClip = kKwBorderBox;
    f.paintImages(s);
    EXPECT_EQ(f.only(kOpImagePattern).size(), 1u);
    ASSERT_EQ(f.only(kOpFillPaintTinted).size(), 1u);
    EXPECT_EQ(f.only(kOpFillPaintTinted)[0].u(1), 0xFFFFFFFFu) << "white tint";
    EXPECT_EQ(f.only(kOpRect).size(), 1u);
    f.list.clear();
    s.borderTopLeftRadius = 8;
    s.iconColor = 0xFF00FF00u, s.iconColorSet = 1;
    f.paintImages(s);
    ASSERT_EQ(f.only(kOpRoundedRectVarying).size(), 1u);
    EXPECT_FLOAT_EQ(f.only(kOpRoundedRectVarying)[0].f(4), 8) << "the clip box's corner";
    EXPECT_EQ(f.only(kOpFillPaintTinted)[0].u(1), 0xFF00FF00u) << "icon colour tint";
}

TEST(BackgroundImages, LayersPaintLastFirstInsideTheRoundedClip) {
    ImagePaint f;
    const BackgroundLayer layers[3] = {{kAtlasImage, 0}, {999, 0}, {kTextureImage, 0}};
    ComputedStyle s = imageStyle(0, 22);
    s.backgroundLayers = layers, s.backgroundLayerCount = 3;
    s.borderTopLeftRadius = 4;
    f.paintImages(s);
    const std::vector<Command> all = f.commands();
    std::vector<uint32_t> ops;
    for (const Command& c : all)
        if (c.opcode == kOpPushClipRoundedRect || c.opcode == kOpPopClipRoundedRect ||
            c.opcode == kOpTextureImage || c.opcode == kOpRegionImage)
            ops.push_back(c.opcode);
    EXPECT_EQ(ops, (std::vector<uint32_t>{kOpPushClipRoundedRect, kOpTextureImage, kOpRegionImage,
                                          kOpPopClipRoundedRect}))
        << "the missing layer is skipped";
    f.list.clear();
    paintStyledBox(f.list, {0, 0, 100, 50}, &s, nullptr, 1);
    EXPECT_TRUE(f.only(kOpPushClipRoundedRect).empty()) << "no table: no images";
}

TEST(BorderImages, SlicesAreClampedToTheImage) {
    ImagePaint f;
    BorderImageValue v;
    v.imageKey = kBorderImage;
    for (float& x : v.slice) x = 100;
    v.slicePercentBits = 0;
    ComputedStyle s;
    s.borderImage = &v;
    s.borderTopWidth = s.borderRightWidth = s.borderBottomWidth = s.borderLeftWidth = 10;
    s.borderTopStyle = s.borderRightStyle = s.borderBottomStyle = s.borderLeftStyle = kKwSolid;
    s.borderTopColor = s.borderRightColor = s.borderBottomColor = s.borderLeftColor = 0xFF0000FFu;
    f.paintImages(s);
    const std::vector<Command> nine = f.only(kOpRegionNineSlice);
    ASSERT_EQ(nine.size(), 1u);
    auto half = [&](int i) { return readField<uint16_t>(nine[0].payload, 20 + 2 * i); };
    EXPECT_EQ(half(0), 0) << "left gives way to right";
    EXPECT_EQ(half(1), 30) << "top";
    EXPECT_EQ(half(2), 30) << "right";
    EXPECT_EQ(half(3), 0) << "bottom gives way to top";
    EXPECT_TRUE(f.only(kOpStrokeColor).empty()) << "the border image replaces the borders";

    f.list.clear();
    v.imageKey = 4242;
    f.paintImages(s);
    EXPECT_TRUE(f.only(kOpRegionNineSlice).empty());
    EXPECT_FALSE(f.only(kOpStrokeColor).empty()) << "a missing image falls back to the borders";
}

TEST(BorderImages, EdgeTilingModes) {
    ImagePaint f;
    BorderImageFrame frame;
    frame.id = 0xFFFF0000u | 1;
    frame.widths[0] = 10, frame.slice[0] = 10;
    struct Case {
        uint32_t mode;
        std::vector<float> starts, lengths;
    };
    const Case cases[] = {
        {48, {0, 33.333f, 66.667f}, {33.333f, 33.333f, 33.333f}},
        {49, {0, 35, 70}, {30, 30, 30}},
        {23, {0, 20, 50, 80}, {20, 30, 30, 20}},
    };
    for (const Case& c : cases) {
        f.list.clear();
        tileBorderImageEdge(f.list, frame, 0, c.mode, 0, 100, 30, 0, 10);
        const std::vector<jx::RectF> tiles = f.regionDraws();
        ASSERT_EQ(tiles.size(), c.starts.size()) << c.mode;
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_NEAR(tiles[i].x, c.starts[i], 0.01f) << c.mode << " tile " << i;
            EXPECT_NEAR(tiles[i].width, c.lengths[i], 0.01f) << c.mode << " tile " << i;
        }
    }
    const std::vector<Command> repeat = f.only(kOpRegionImageRegion);
    EXPECT_NEAR(repeat[0].f(5), 10 * 10 / 30.0f, 0.01f) << "the cut first tile shows the end of its source";

    const std::string warning =
        "CSS: a tiled border-image needs more tiles per edge than the budget allows; "
        "the tile was grown to fit. Use a larger border-image-width or a larger slice.";
    for (int frameNo = 0; frameNo < 2; ++frameNo) {
        f.list.clear();
        tileBorderImageEdge(f.list, frame, 0, 48, 0, 10000, 1, 0, 10);
        const std::vector<jx::RectF> tiles = f.regionDraws();
        ASSERT_EQ(tiles.size(), 512u);
        EXPECT_NEAR(tiles[0].width, 19.53f, 0.01f);
    }
    EXPECT_EQ(f.sink.count(warning), 1u);
}

// A multiplied image over a translucent white, clipped to the border box.
ComputedStyle blendedStyle(uint32_t repeat) {
    ComputedStyle s = imageStyle(kAtlasImage, repeat);
    s.backgroundBlendModes = kBlendMultiply;
    s.backgroundColor = 0x80FFFFFFu;
    s.backgroundClip = kKwBorderBox;
    return s;
}

TEST(BoxPainter, ACompositeCutsAHoleOnlyInATranslucentColour) {
    ImagePaint f;
    installBitmapCache();
    ComputedStyle s = blendedStyle(26);
    f.paintImages(s);
    std::vector<Command> fills = f.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(0), 21u) << "the composite's rectangle is left out";
    EXPECT_EQ(f.only(kOpRect).size(), 2u);
    f.list.clear();
    s.backgroundColor = 0xFFFFFFFFu;
    f.paintImages(s);
    fills = f.only(kOpFillColor);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].u(0), 4u) << "an opaque colour is filled whole, under the composite too";
    EXPECT_EQ(f.only(kOpRect).size(), 1u);
    f.list.clear();
    CSSBitmapCache::forgetOwner(&f.images);
}

// A repeated composite drawn at no size covers nothing: the background
// colour is painted as if there were none (without a hole).
TEST(BoxPainter, ARepeatedCompositeOfNoSizeLeavesTheColourWhole) {
    ImagePaint f;
    installBitmapCache();
    ComputedStyle s = blendedStyle(23);
    s.backgroundSizeMode = 1;
    s.backgroundSizeX = s.backgroundSizeY = 0;
    f.paintImages(s);
    EXPECT_EQ(f.only(kOpFillColor).size() + f.only(kOpFillRect).size(), 1u) << "the colour is painted";
    for (const Command& c : f.only(kOpFillColor)) EXPECT_EQ(c.u(0), 4u) << "without a hole";
    f.list.clear();
    // Drawn at a size, the same composite covers its box, and the colour
    // under it is left out where the box fills the clip.
    s.backgroundSizeX = s.backgroundSizeY = -1;
    f.paintImages(s);
    EXPECT_EQ(f.only(kOpFillColor).size() + f.only(kOpFillRect).size(), 0u);
    f.list.clear();
    CSSBitmapCache::forgetOwner(&f.images);
}

} // namespace
} // namespace qv::css
