#pragma once
// QVSVGWidget: shows an SVG document as vector drawing. The parsed shapes
// become draw-list paths, fills and strokes, the document's text runs are
// drawn with the framework's fonts as glyph outlines, and all of it is
// recorded once into a cached layer that is replayed at the widget's scale
// (or, with the texture cache set, drawn through a render-target texture;
// with it set to kRasterCache, rasterised by the SVG rasteriser at the
// drawn size into an image of its own, which gives exact edge coverage at
// every size).
// Parameters hide shapes by class, switch fills or strokes off and override
// stroke joins and widths.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/immutable_string.h"
#include "ui/core/widget.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/image/svg/svg_text.h"
#include "ui/properties/shape_values.h"

namespace qv {

class QVSVGWidget : public QVWidget {
    QVOBJECT(QVSVGWidget, QVWidget)

public:
    using Params = SVGParams;
    static constexpr uint16_t kNone = 0xFFFF;
    // The texture flags of the render target (those of animated images).
    static constexpr uint32_t kTargetFlags = 0x56;
    // The texture cache value that rasterises the document with the SVG
    // rasteriser at the drawn size: exact edge coverage at every size,
    // where the layer's fills (drawn directly or through the render
    // target) carry a one-pixel fringe outside every edge that widens
    // small glyph outlines by about a pixel. It draws the shapes as parsed,
    // less the hidden classes: a document with text runs, or parameters
    // that change how shapes are filled or stroked, draws through the
    // render target, whose first picture (read back) the raster disk cache
    // keeps in the same way.
    static constexpr uint64_t kRasterCache = 2;

    QVSVGWidget() = default;
    ~QVSVGWidget() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    QVSVGWidget(const QVSVGWidget&) = delete;
    QVSVGWidget& operator=(const QVSVGWidget&) = delete;

    static PropertyTable* propertyTable();
    PropertyTable* getProperties() override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onInflate(const ResourceNode* info) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setFilePath(const jx::ImmutableString& path);
    jx::ImmutableString getFilePath() const { return path; }
    using QVWidget::setScale;
    void setScale(double value);
    double getSvgScale() const { return svgScale; }
    void setParams(const Params& value);
    const Params& getParams() const { return params; }

    // Whether any blank-separated word of `hidden` (1 to 63 bytes) stands in
    // `classes` as a whole word.
    static bool hiddenByClasses(std::string_view classes, std::string_view hidden);

    bool dirty = true;
    bool allHidden = false;
    bool textureFailed = false;
    uint16_t layer = kNone;
    uint16_t textureLayer = kNone;
    uint16_t renderTarget = kNone;
    uint16_t targetWidth = 0, targetHeight = 0;
    // The rasterised document (an image id, 0xFFFFFFFF none) and its size.
    uint32_t rasterImage = 0xFFFFFFFFu;
    int32_t rasterWidth = 0, rasterHeight = 0;
    uint32_t rasterCount = 0;
    // Rasters read from the disk cache, and handed to its writer thread
    // (storeSvgRasterLater). A widget writes the first raster of each
    // document and set of hidden classes only: a window being resized
    // does not write a file at every size.
    uint32_t rasterCacheHits = 0, rasterCacheStores = 0;
    bool rasterStoreDone = false;
    // The hash of the document's bytes (svgSourceHash).
    uint64_t sourceHash = 0;
    // With a raster cache folder set, the file's bytes (and a terminator)
    // until the document is first needed: a start that finds the raster
    // on disk draws it without parsing. The document's size meanwhile
    // comes from the raster's file; rasterStale: the raster image is of
    // other parameters than the current ones.
    std::vector<char> deferredText;
    SvgRasterSize deferredSize;
    bool rasterStale = true;
    bool hasDocument() const { return document || !deferredText.empty(); }
    SvgImage* document = nullptr;
    double svgScale = 1;
    Params params;
    jx::ImmutableString path;
    std::vector<SvgTextRun> textRuns;
    std::vector<char> textBuffer;
    std::vector<SvgTextGradient> textGradients;
    // Recordings of the layer and renders of the target so far.
    uint32_t recordCount = 0;
    uint32_t targetRenderCount = 0;

private:
    void clearDocument();
    // The document, parsed now if its parse waited (null for none).
    SvgImage* parsed();
    // The document's own size, from the cache file while the parse waits;
    // false for no document.
    bool documentSize(double& width, double& height);
    void destroyRenderTarget();
    void record(DrawList& list);
    bool recordShape(DrawList& list, const SvgShape& shape);
    bool recordTextRun(DrawList& list, const SvgTextRun& run);
    // The drawn size (document pixels times the widget's scale) and the
    // pixel size of a cached picture of it; false when either is below 1.
    struct CachedSize {
        double drawnWidth = 0, drawnHeight = 0;
        uint16_t width = 0, height = 0;
    };
    bool cachedSize(const PaintProps& props, CachedSize& out);
    bool drawThroughTexture(DrawList& painter, const PaintProps& props, bool recorded);
    bool drawThroughRaster(DrawList& painter, const PaintProps& props, bool recorded);
    bool drawDeferred(DrawList& painter, const PaintProps& props);
    void drawRaster(DrawList& painter, const CachedSize& size);
    bool placeCachedRaster(int32_t width, int32_t height);
    void takeRaster(uint32_t image, int32_t width, int32_t height);
    bool rasterise(int32_t width, int32_t height);
    void rasteriseInto(std::vector<uint8_t>& pixels, int32_t width, int32_t height);
    void releaseRaster();
    // No parameter but the hidden classes changes how shapes are drawn:
    // what the rasteriser draws of the parsed shapes.
    bool rastersAsParsed() const;
    // The disk cache's key of the picture at width x height: the
    // rasteriser's when it draws the document, else that of the render
    // target's pixels for these parameters.
    SvgRasterKey rasterKey(int32_t width, int32_t height) const;
    void keepTargetPicture(int32_t width, int32_t height);
    bool hidden(std::string_view classes) const {
        return hiddenByClasses(classes, params.hiddenClasses.sv());
    }
};

} // namespace qv
