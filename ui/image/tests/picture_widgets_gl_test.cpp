// The picture widgets drawn by the GL renderer (EGL surfaceless on Mesa)
// and read back: the image widget's fit modes on a striped PNG, the
// shape's stroke over its fill, and the SVG widget's
// render-target path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/file_test_support.h"
#include "render/bitmap_fragments.h"
#include "render/gl/tests/gl_drawing_layer.h"
#include "render/gl/tests/gl_fixture.h"
#include "render/reduced_levels.h"
#include "render/renderer_access.h"
#include "ui/image/image_library.h"
#include "ui/image/image_widget.h"
#include "ui/image/picture_widgets.h"
#include "ui/image/shape_widget.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/image/svg_widget.h"
#include "ui/image/tests/image_test_support.h"
#include "ui/style/paint_props.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 255};

// 200 x 100: four 50-pixel stripes, red, green, blue, white.
std::vector<uint8_t> stripes() {
    std::vector<uint8_t> rgb(200 * 100 * 3);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 3; ++c) rgb[size_t(y * 200 + x) * 3 + c] = colours[x / 50][c];
    return test::writeReferencePng({200, 100, PNG_COLOR_TYPE_RGB, 8}, rgb);
}

class PicturesOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        layer.install(context, &renderer, 1);
        installImageLibrary();
        setPictureImageTable(&table);
        files.add("/stripes.png", stripes());
        setSize(100, 100);
        viewport.clearColor = 0xFF000000u;
    }
    void TearDown() override {
        widgets.clear();
        setPictureImageTable(nullptr);
        if (context) table.destroy();
        layer.uninstall();
        GLTest::TearDown();
    }
    template <class T> T& make() {
        widgets.push_back(std::make_unique<T>());
        widgets.back()->rect = {0, 0, 100, 100};
        return static_cast<T&>(*widgets.back());
    }
    // An SVG widget showing the document at `scale` in a 240 x 120 frame,
    // drawn through the given cache.
    QVSVGWidget& cachedDocument(const char* svg, double scale, uint64_t cache, const char* hidden = nullptr) {
        files.add("/doc.svg", std::vector<uint8_t>(svg, svg + std::strlen(svg)));
        setSize(240, 120);
        QVSVGWidget& w = make<QVSVGWidget>();
        w.setFilePath(jx::ImmutableString("/doc.svg"));
        w.setScale(scale);
        QVSVGWidget::Params p;
        p.textureCache = cache;
        if (hidden) p.hiddenClasses = jx::ImmutableString(hidden);
        w.setParams(p);
        return w;
    }
    void paint(QVWidget& w) {
        list().clear();
        w.onPaint(list(), props);
        ASSERT_TRUE(capture());
    }

    test::GLDrawingLayer layer;
    ImageRepTable table;
    test::MountedFiles files;
    std::vector<std::unique_ptr<QVWidget>> widgets;
    PaintProps props;
};

struct Probe {
    int x, y;
    Rgba colour;
};

TEST_F(PicturesOnGL, ImageFitModesPlaceTheStripes) {
    const struct {
        ImageFit fit;
        int16_t padding;
        std::vector<Probe> probes;
    } cases[] = {
        {ImageFit::Fit,
         0,
         {{12, 50, kRed},
          {37, 50, kGreen},
          {62, 50, kBlue},
          {87, 50, kWhite},
          {37, 26, kGreen},
          {12, 73, kRed},
          {50, 10, kClear},
          {50, 23, kClear},
          {50, 90, kClear}}},
        {ImageFit::Fill, 0, {{5, 5, kGreen}, {45, 95, kGreen}, {55, 5, kBlue}, {95, 95, kBlue}}},
        {ImageFit::Stretch, 0, {{12, 2, kRed}, {37, 97, kGreen}, {62, 50, kBlue}, {87, 97, kWhite}}},
        {ImageFit::None, 0, {{25, 2, kRed}, {25, 97, kRed}, {75, 50, kGreen}}},
        {ImageFit::Fit,
         10,
         {{20, 50, kRed}, {40, 50, kGreen}, {60, 50, kBlue}, {80, 50, kWhite}, {50, 25, kClear}}},
        {ImageFit::Fill,
         10,
         {{30, 50, kGreen}, {70, 50, kBlue}, {5, 50, kClear}, {50, 5, kClear}, {95, 95, kClear}}},
        {ImageFit::Stretch, 10, {{20, 15, kRed}, {80, 85, kWhite}, {5, 50, kClear}}},
        {ImageFit::None, 10, {{25, 2, kRed}, {75, 50, kGreen}}},
    };
    for (const auto& c : cases) {
        QVImageWidget& w = make<QVImageWidget>();
        w.setPadding(c.padding, c.padding, c.padding, c.padding);
        w.setFit(c.fit);
        w.setFilePath(jx::FilePath::fromCString("/stripes.png"));
        ASSERT_EQ(w.image.size().width, 200);
        paint(w);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(at(p.x, p.y), p.colour, 3))
                << "fit " << int(c.fit) << " padding " << c.padding << " at " << p.x << ", " << p.y;
    }
}

// A file named in capitals, X.SVG, is drawn as the SVG it is: a green
// left half and a blue right half filling the widget.
TEST_F(PicturesOnGL, AnImageWidgetDrawsAnSvgNamedInCapitals) {
    const char* svg = "<svg width=\"20\" height=\"20\"><rect width=\"10\" height=\"20\" fill=\"#0F0\"/>"
                      "<rect x=\"10\" width=\"10\" height=\"20\" fill=\"#00F\"/></svg>";
    files.add("/X.SVG", std::vector<uint8_t>(svg, svg + std::strlen(svg)));
    QVImageWidget& w = make<QVImageWidget>();
    w.setFit(ImageFit::Stretch);
    w.setFilePath(jx::FilePath::fromCString("/X.SVG"));
    paint(w);
    for (const Probe& p : {Probe{20, 50, kGreen}, Probe{80, 50, kBlue}, Probe{45, 10, kGreen}})
        EXPECT_TRUE(near(at(p.x, p.y), p.colour, 8)) << p.x << ", " << p.y;
}

// Without children the stroke goes over the fill only for the orders 0
// and 4; the others fill over the inner half of the stroke.
TEST_F(PicturesOnGL, WithoutChildrenOnlyOrders0And4StrokeOverTheFill) {
    const struct {
        ShapePaintOrder order;
        Rgba edge;
    } cases[] = {
        {ShapePaintOrder::FillStrokeChildren, kRed},  {ShapePaintOrder::StrokeFillChildren, kBlue},
        {ShapePaintOrder::FillChildrenStroke, kBlue}, {ShapePaintOrder::StrokeChildrenFill, kBlue},
        {ShapePaintOrder::ChildrenFillStroke, kRed},  {ShapePaintOrder::ChildrenStrokeFill, kBlue},
    };
    for (const auto& c : cases) {
        QVShape& s = make<QVShape>();
        s.shape.paintOrder = c.order;
        s.fill.color = jx::Color(0, 0, 255, 255);
        s.stroke.color = jx::Color(255, 0, 0, 255);
        s.stroke.width = 10;
        paint(s);
        EXPECT_TRUE(near(at(2, 50), c.edge, 3)) << int(c.order);
        EXPECT_TRUE(near(at(50, 50), kBlue, 3)) << int(c.order);
        EXPECT_TRUE(near(at(50, 97), c.edge, 3)) << int(c.order);
    }
}

// A clipping shape inside a clipping shape: its children show only where
// both shapes cover, while the outer one's other children show inside it.
TEST_F(PicturesOnGL, ClippingShapeInsideAClippingShapeClipsToBoth) {
    QVShape& outer = make<QVShape>();
    outer.shape.type = ShapeType::Ellipse; // centre (50, 50), radius 50
    outer.shape.clipPath = true;
    outer.fill.type = ShapeFillType::None;
    outer.stroke.type = ShapeStrokeType::None;
    auto shape = [](jx::Rect rect, ShapeFillType fill, jx::Color colour) {
        auto* s = new QVShape();
        s->rect = rect;
        s->fill.type = fill;
        s->fill.color = colour;
        s->stroke.type = ShapeStrokeType::None;
        return s;
    };
    outer.insertChild(shape({0, 0, 100, 100}, ShapeFillType::Color, jx::Color(255, 0, 0, 255)), 0, nullptr,
                      0);
    QVShape* inner = shape({50, 0, 50, 100}, ShapeFillType::None, jx::Color()); // the right half
    inner->shape.clipPath = true;
    inner->insertChild(shape({-50, 0, 100, 100}, ShapeFillType::Color, jx::Color(0, 255, 0, 255)), 0, nullptr,
                       0);
    outer.insertChild(inner, 0, nullptr, 0);
    list().clear();
    outer.paintWithLayerCache(list(), props);
    ASSERT_TRUE(capture());
    for (const Probe& p :
         {Probe{75, 50, kGreen}, Probe{60, 20, kGreen}, Probe{25, 50, kRed}, Probe{45, 90, kRed},
          Probe{97, 3, kClear}, Probe{97, 97, kClear}, Probe{3, 3, kClear}, Probe{3, 97, kClear}})
        EXPECT_TRUE(near(at(p.x, p.y), p.colour, 3)) << p.x << ", " << p.y;
    outer.deleteAllChildren();
}

// The raster cache: the document rasterised at the drawn size, so an edge
// through the middle of a pixel covers half of it, at any scale.
TEST_F(PicturesOnGL, RasterCacheDrawsTheDocumentWithExactEdgeCoverage) {
    const char* svg =
        "<svg width=\"100\" height=\"50\"><rect x=\"21\" width=\"40\" height=\"50\" fill=\"#F00\"/>"
        "<rect class=\"deco\" x=\"70\" width=\"20\" height=\"50\" fill=\"#00F\"/></svg>";
    QVSVGWidget& w = cachedDocument(svg, 0.5, QVSVGWidget::kRasterCache, "deco");
    paint(w);
    EXPECT_EQ(w.renderTarget, QVSVGWidget::kNone) << "no render target";
    EXPECT_EQ(w.rasterCount, 1u);
    EXPECT_EQ(w.rasterWidth, 50);
    EXPECT_EQ(w.rasterHeight, 25);
    // x 21..61 at half scale: 10.5..30.5.
    EXPECT_NEAR(at(10, 12).r, 128, 20) << "the left edge covers half its pixel";
    EXPECT_TRUE(near(at(20, 12), kRed, 3));
    EXPECT_NEAR(at(30, 12).r, 128, 20) << "the right edge covers half its pixel";
    EXPECT_TRUE(near(at(9, 12), kClear, 3));
    EXPECT_TRUE(near(at(31, 12), kClear, 3));
    EXPECT_TRUE(near(at(40, 12), kClear, 3)) << "hidden by its class";
    paint(w);
    EXPECT_EQ(w.rasterCount, 1u) << "unchanged: drawn from the image";
    w.setScale(1.0);
    paint(w);
    EXPECT_EQ(w.rasterCount, 2u) << "a new size rasterises again";
    EXPECT_TRUE(near(at(40, 12), kRed, 3));
}

// The rendering parameters apply with the raster cache value set: a case
// whose parameters change how shapes are filled or stroked draws through
// the render target, one that only hides classes is rasterised; either
// way the picture agrees with the layer drawn directly on every pixel
// that the shapes cover wholly or not at all, and a probe shows the
// parameter took effect.
TEST_F(PicturesOnGL, TheRasterCacheValueDrawsTheRenderingParameters) {
    const char* svg = "<svg width=\"100\" height=\"50\"><rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" "
                      "fill=\"#F00\" stroke=\"#00F\" stroke-width=\"4\"/><rect class=\"deco\" x=\"60\" "
                      "y=\"10\" width=\"20\" height=\"30\" fill=\"#0F0\"/></svg>";
    using Params = QVSVGWidget::Params;
    const struct {
        const char* what;
        void (*set)(Params&);
        bool rasterised;
        Probe probe;
    } cases[] = {
        {"as drawn", [](Params&) {}, true, {9, 25, kBlue}},
        {"hidden classes",
         [](Params& p) { p.hiddenClasses = jx::ImmutableString("deco"); },
         true,
         {70, 25, kClear}},
        {"no-fill", [](Params& p) { p.noFill = true; }, false, {25, 25, kClear}},
        {"no-stroke", [](Params& p) { p.noStroke = true; }, false, {8, 25, kClear}},
        {"width-multiply", [](Params& p) { p.widthMultiply = 3; }, false, {5, 25, kBlue}},
        {"replace-fill-with-stroke",
         [](Params& p) {
             p.replaceFillWithStroke = true;
             p.noStroke = true;
             p.widthMultiply = 6;
         },
         false,
         {25, 25, kClear}},
        {"stroke-join bevel",
         [](Params& p) {
             p.widthMultiply = 3;
             p.overrideStrokeJoin = true;
             p.strokeJoin = 2;
         },
         false,
         {5, 5, kClear}},
        {"no antialiasing",
         [](Params& p) {
             p.noFillAntialias = true;
             p.noStrokeAntialias = true;
         },
         false,
         {70, 25, kGreen}},
    };
    for (const auto& c : cases) {
        QVSVGWidget& w = cachedDocument(svg, 1.0, 0);
        Params p;
        c.set(p);
        w.setParams(p);
        paint(w);
        const std::vector<uint8_t> direct = pixels;
        p.textureCache = QVSVGWidget::kRasterCache;
        w.setParams(p);
        paint(w);
        EXPECT_EQ(w.rasterCount, c.rasterised ? 1u : 0u) << c.what;
        EXPECT_EQ(w.renderTarget != QVSVGWidget::kNone, !c.rasterised) << c.what;
        EXPECT_TRUE(near(at(c.probe.x, c.probe.y), c.probe.colour, 3)) << c.what;
        ASSERT_EQ(pixels.size(), direct.size());
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const uint8_t* d = &direct[i];
            if ((d[0] % 255) || (d[1] % 255) || (d[2] % 255)) continue;
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(pixels[i + k] - d[k]));
        }
        EXPECT_LE(worst, 8) << c.what << ": the picture shows what the layer draws";
    }
}

// Through the render target an antialiased edge shows what the layer
// draws: the target holds premultiplied colour, and it is drawn as such
// (not multiplied by its alpha once more).
TEST_F(PicturesOnGL, TheRenderTargetKeepsAntialiasedEdgesAsTheLayerDrawsThem) {
    const char* svg = "<svg width=\"100\" height=\"50\"><rect x=\"10\" y=\"10\" width=\"30\" "
                      "height=\"30\" fill=\"#0F0\"/></svg>";
    QVSVGWidget& w = cachedDocument(svg, 1.0, 0);
    paint(w);
    // The layer's fringe: half a pixel out from the edge at x = 10.
    const Rgba direct = at(9, 25);
    ASSERT_GT(direct.g, 90);
    ASSERT_LT(direct.g, 165);
    QVSVGWidget::Params p;
    p.textureCache = 1;
    w.setParams(p);
    paint(w);
    ASSERT_NE(w.renderTarget, QVSVGWidget::kNone);
    EXPECT_NEAR(at(9, 25).g, direct.g, 3) << "the fringe drawn through the texture";
    EXPECT_TRUE(near(at(25, 25), kGreen, 3));
    p.textureCache = QVSVGWidget::kRasterCache;
    w.setParams(p);
    paint(w);
    EXPECT_EQ(w.renderTarget, QVSVGWidget::kNone);
    EXPECT_TRUE(near(at(9, 25), kClear, 3)) << "rasterised: nothing outside the edge";
    EXPECT_TRUE(near(at(10, 25), kGreen, 3));
}

// An image placed with its reduced levels draws, made smaller, as one
// whose levels the renderer builds: the levels follow the pixels in the
// order the renderer reads them.
TEST_F(PicturesOnGL, ImagesGivenTheirLevelsDrawLikeImagesWhoseLevelsAreBuilt) {
    constexpr int32_t w = 64, h = 32;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : uint8_t((i * 2654435761u) >> 13);
    ReducedLevels levels;
    ASSERT_TRUE(levels.build(rgba.data(), w, h));
    std::vector<uint8_t> payload = rgba;
    payload.insert(payload.end(), levels.texels(), levels.texels() + ReducedLevels::byteSize(w, h));
    ImageId built = kNoImage, given = kNoImage;
    ASSERT_TRUE(
        placeImage(packImageSize(w, h), w * 4, rgba.data(), kPlaceTexture | kPlaceUncompressed, built));
    ASSERT_TRUE(placeImageWithLevels(packImageSize(w, h), payload.data(), given));
    for (const float size : {32.0f, 16.0f, 8.0f}) {
        list().clear();
        list().drawImageRegion(built, 0, 0, size, size / 2, 0, 0, w, h, 0xffffffff, 0);
        list().drawImageRegion(given, 50, 0, size, size / 2, 0, 0, w, h, 0xffffffff, 0);
        ASSERT_TRUE(capture());
        for (int y = 0; y < int(size / 2); ++y)
            for (int x = 0; x < int(size); ++x) {
                const Rgba a = at(x, y), b = at(50 + x, y);
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b)
                    << "at " << x << ", " << y << " drawn " << size;
            }
    }
    releaseImageValue(built);
    releaseImageValue(given);
}

// The raster cache on disk: a start that finds the raster reads it and
// draws what a start without it drew; a damaged or foreign file is a miss
// whose raster replaces it; a folder that cannot be made still draws.
class RasterCacheOnGL : public PicturesOnGL {
protected:
    static constexpr const char* kSvg =
        "<svg width=\"100\" height=\"50\"><rect x=\"21.3\" y=\"3.7\" width=\"40\" height=\"40\" "
        "fill=\"#F80\"/><circle cx=\"70\" cy=\"25\" r=\"17.5\" fill=\"#08F\" opacity=\"0.6\"/>"
        "<rect class=\"deco\" x=\"80\" width=\"20\" height=\"50\" fill=\"#0F0\"/></svg>";
    void SetUp() override {
        PicturesOnGL::SetUp();
        if (IsSkipped() || HasFailure()) return;
        ASSERT_FALSE(dir.path().empty());
        root = dir.path();
        setSvgRasterCacheFolder(root + "/rasters");
    }
    void TearDown() override {
        setSvgRasterCacheFolder("");
        PicturesOnGL::TearDown();
    }
    // A new widget's first frame (a start of the program), its pixels, and
    // the raster it handed to the cache's writer thread written.
    QVSVGWidget& start(void (*set)(QVSVGWidget::Params&) = nullptr, float magnification = 1.5f) {
        QVSVGWidget& w = cachedDocument(kSvg, 1.3, QVSVGWidget::kRasterCache, "deco");
        if (set) {
            QVSVGWidget::Params p = w.getParams();
            set(p);
            w.setParams(p);
        }
        props.scale = magnification;
        paint(w);
        finishSvgRasterStores();
        return w;
    }
    std::string onlyFile() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root + "/rasters"))
            names.push_back(e.path());
        return names.size() == 1 ? names[0] : std::string();
    }
    filetest::TempDir dir;
    std::string root;
};

TEST_F(RasterCacheOnGL, AHitDrawsTheMissesPixelsAndBadFilesAreReplaced) {
    QVSVGWidget& cold = start();
    ASSERT_EQ(cold.rasterCount, 1u);
    EXPECT_EQ(cold.rasterCacheHits, 0u);
    EXPECT_EQ(cold.rasterCacheStores, 1u);
    const std::vector<uint8_t> drawn = pixels;
    EXPECT_TRUE(near(at(60, 40), Rgba{255, 136, 0, 255}, 3)) << "the orange square is drawn";
    const std::string file = onlyFile();
    ASSERT_FALSE(file.empty());
    const std::vector<uint8_t> good = test::readFileBytes(file);
    QVSVGWidget& warm = start();
    EXPECT_EQ(warm.rasterCount, 0u) << "read, not rasterised";
    EXPECT_EQ(warm.rasterCacheHits, 1u);
    EXPECT_EQ(warm.rasterCacheStores, 0u);
    EXPECT_EQ(warm.document, nullptr) << "drawn without parsing the document";
    EXPECT_EQ(pixels, drawn) << "the same pixels from the cache";
    PreferredSize coldSize, warmSize;
    cold.calculateContentPreferredSize(coldSize, {});
    warm.calculateContentPreferredSize(warmSize, {});
    EXPECT_EQ(warmSize.prefWidth, coldSize.prefWidth) << "laid out by the size the file names";
    EXPECT_EQ(warmSize.prefHeight, coldSize.prefHeight);
    EXPECT_EQ(warm.document, nullptr);
    // Other hidden classes: no file for them, so the document is parsed
    // and rasterised as without a cache.
    QVSVGWidget::Params shown = warm.getParams();
    shown.hiddenClasses = jx::ImmutableString();
    warm.setParams(shown);
    paint(warm);
    EXPECT_NE(warm.document, nullptr);
    EXPECT_EQ(warm.rasterCount, 1u);
    EXPECT_TRUE(near(at(117, 40), kGreen, 3)) << "the shape of the class no longer hidden";
    EXPECT_TRUE(near(at(60, 40), Rgba{255, 136, 0, 255}, 3));

    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 1;
    std::vector<uint8_t> otherKey = good;
    otherKey[12] ^= 1; // another rasteriser's file
    const struct {
        std::vector<uint8_t> bytes;
        const char* what;
    } cases[] = {{std::vector<uint8_t>(good.begin(), good.end() - 100), "truncated"},
                 {flipped, "a pixel changed"},
                 {otherKey, "another rasteriser's"},
                 {std::vector<uint8_t>(5000, 0x55), "garbage"}};
    for (const auto& c : cases) {
        test::writeFileBytes(file, c.bytes);
        QVSVGWidget& w = start();
        EXPECT_EQ(w.rasterCacheHits, 0u) << c.what;
        EXPECT_EQ(w.rasterCount, 1u) << c.what;
        EXPECT_EQ(w.rasterCacheStores, 1u) << c.what;
        EXPECT_EQ(pixels, drawn) << c.what;
        EXPECT_EQ(test::readFileBytes(file), good) << c.what << ": replaced";
    }
}

// Parameters that change how shapes are drawn send the drawing through the
// render target; its first picture is read back and kept, and the next
// start draws that without parsing. The rasteriser's picture of the same
// document never stands in for it, nor it for the rasteriser's.
TEST_F(RasterCacheOnGL, TheRenderTargetsFirstPictureServesTheNextStart) {
    using Params = QVSVGWidget::Params;
    const struct {
        const char* what;
        void (*set)(Params&);
    } cases[] = {
        {"no-fill-antialias", [](Params& p) { p.noFillAntialias = true; }},
        {"replace-fill-with-stroke",
         [](Params& p) {
             p.replaceFillWithStroke = true;
             p.widthMultiply = 4;
         }},
    };
    start(nullptr, 1);
    const std::vector<uint8_t> rasterised = pixels;
    for (const auto& c : cases) {
        QVSVGWidget& cold = start(c.set, 1);
        EXPECT_NE(cold.renderTarget, QVSVGWidget::kNone) << c.what;
        EXPECT_EQ(cold.rasterCount, 0u) << c.what;
        EXPECT_EQ(cold.rasterCacheHits, 0u) << c.what << ": not the rasteriser's picture";
        EXPECT_EQ(cold.rasterCacheStores, 1u) << c.what;
        const std::vector<uint8_t> drawn = pixels;
        EXPECT_NE(drawn, rasterised) << c.what << ": the parameters change the picture";
        QVSVGWidget& warm = start(c.set, 1);
        EXPECT_EQ(warm.rasterCacheHits, 1u) << c.what;
        EXPECT_EQ(warm.document, nullptr) << c.what << ": drawn without parsing";
        EXPECT_EQ(warm.renderTarget, QVSVGWidget::kNone) << c.what;
        ASSERT_EQ(pixels.size(), drawn.size());
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(pixels[i] - drawn[i]));
        EXPECT_LE(worst, 2) << c.what << ": the kept picture shows what the target drew";
    }
    QVSVGWidget& asParsed = start(nullptr, 1);
    EXPECT_EQ(asParsed.rasterCacheHits, 1u) << "the rasteriser's own file";
    EXPECT_EQ(pixels, rasterised);
}

TEST_F(RasterCacheOnGL, AFolderThatCannotBeMadeStillDraws) {
    setSvgRasterCacheFolder("");
    start();
    const std::vector<uint8_t> drawn = pixels;
    test::writeFileBytes(root + "/plain", {1});
    setSvgRasterCacheFolder(root + "/plain/rasters");
    const uint64_t failed = svgRasterStoreCounts().failed;
    QVSVGWidget& w = start();
    EXPECT_EQ(w.rasterCount, 1u);
    EXPECT_EQ(w.rasterCacheStores, 1u) << "handed to the writer";
    EXPECT_EQ(svgRasterStoreCounts().failed, failed + 1) << "which could not write it";
    EXPECT_EQ(pixels, drawn);
}

TEST_F(PicturesOnGL, TextureCacheDrawsThroughAMagnifiedRenderTarget) {
    const char* svg = "<svg width=\"100\" height=\"50\"><rect width=\"100\" height=\"50\" fill=\"#F00\"/>"
                      "<rect x=\"50\" width=\"50\" height=\"25\" fill=\"#00F\"/></svg>";
    files.add("/doc.svg", std::vector<uint8_t>(svg, svg + std::strlen(svg)));
    setSize(240, 120);
    QVSVGWidget& w = make<QVSVGWidget>();
    w.setFilePath(jx::ImmutableString("/doc.svg"));
    w.setScale(2.0);
    QVSVGWidget::Params p;
    p.textureCache = 1;
    w.setParams(p);
    props.scale = 1.5f;
    paint(w);
    ASSERT_FALSE(w.textureFailed);
    ASSERT_NE(w.renderTarget, QVSVGWidget::kNone);
    EXPECT_EQ(w.targetWidth, 300);
    EXPECT_EQ(w.targetHeight, 150);
    EXPECT_EQ(w.targetRenderCount, 1u);
    EXPECT_TRUE(near(at(20, 80), kRed, 3));
    EXPECT_TRUE(near(at(180, 20), kBlue, 3)) << "upright: the blue quarter at the top right";
    EXPECT_TRUE(near(at(180, 80), kRed, 3));
    EXPECT_TRUE(near(at(220, 50), kClear, 3)) << "shown at 200 x 100";
    EXPECT_TRUE(near(at(50, 110), kClear, 3));
    paint(w);
    EXPECT_EQ(w.targetRenderCount, 1u) << "unchanged: drawn from the texture";
    w.setParams(p);
    paint(w);
    EXPECT_EQ(w.targetRenderCount, 2u) << "re-recorded";
    props.scale = 1;
    paint(w);
    EXPECT_EQ(w.targetRenderCount, 3u) << "resized";
    EXPECT_EQ(w.targetWidth, 200);
    EXPECT_TRUE(near(at(180, 20), kBlue, 3));
}

} // namespace
} // namespace qv
