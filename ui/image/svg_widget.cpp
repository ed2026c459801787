/*
 * Draws an SVG document as a widget, either by replaying recorded vector commands, through a
 * render target, or from a raster that a disk cache can keep. setFilePath loads the bytes, scans
 * gradients and text runs, and then parses at once or, when a cache folder is set, leaves the text
 * for parsed() to handle later. onPaint tries the cached pictures first and falls back step by
 * step to replaying the layer. Loading and parameter changes set dirty, which makes the layer be
 * recorded again, while a scale change is noticed by comparing pixel sizes. rasterStoreDone limits
 * storing to one picture per document and drawing parameters.
 */
#include "ui/image/svg_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/byte_buffer.h"
#include "base/font_registry.h"
#include "base/node_tree.h"
#include "render/bitmap_fragments.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "render/reduced_levels.h"
#include "render/renderer_access.h"
#include "ui/creation/widgets_reader.h"
#include "ui/image/svg/svg_raster_cache.h"
#include "ui/image/svg/svg_rasterizer.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr uint32_t kFillConcave = 1, kFillAntialias = 4, kFillEvenOdd = 16;
// The producer of the cached pictures read back from the render target (in
// the rasteriser version's place in their keys: the two never mix).
constexpr uint32_t kTargetPictureProducer = 0x52540001u;

// A hash of the parameters that change how the shapes are drawn (the hidden
// classes are keyed on their own).
uint64_t drawingHash(const SVGParams& p) {
    // The float is hashed by its bit pattern, so the slightest change of widthMultiply counts; a
    // cast to an integer would make 1.0 and 1.4 equal.
    uint32_t width = 0;
    std::memcpy(&width, &p.widthMultiply, 4);
    const uint64_t words[] = {uint64_t(p.replaceFillWithStroke), uint64_t(p.noFill),
                              uint64_t(p.noFillAntialias),       uint64_t(p.noStroke),
                              uint64_t(p.noStrokeAntialias),     uint64_t(p.overrideStrokeJoin),
                              uint64_t(uint32_t(p.strokeJoin)),  uint64_t(width)};
    uint64_t h = 0xcbf29ce484222325ull;
    // A word is xored in before the multiplication, so its position matters: noFill alone and
    // noStroke alone give different hashes. A new parameter that affects drawing has to join the
    // list above, or pictures drawn with different settings would share one cache key.
    for (const uint64_t w : words) h = (h ^ w) * 0x100000001b3ull;
    return h;
}

// Premultiplied RGBA (what a render target holds) made straight, as images
// are, in place; then every transparent pixel takes the average colour of
// its non-transparent neighbours (left, right, above, below), so that the
// picture's filtered edges do not fade towards black.
void unpremultiply(std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Alpha 0 is left for the second pass, which also avoids a division by zero. A stored 64
        // at alpha 128 becomes 64 * 255 / 128 = 127; the cap at 255 catches a colour that is
        // larger than its alpha.
        const uint32_t a = rgba[i + 3];
        if (a)
            for (size_t c = 0; c < 3; ++c)
                rgba[i + c] = uint8_t(std::min<uint32_t>(255, rgba[i + c] * 255u / a));
    }
    const auto px = [&](int32_t x, int32_t y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
    // This can run in place because it writes pixels with alpha 0 and reads neighbours with a
    // non-zero alpha, so a filled pixel is never the source of another. Alpha itself stays 0.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = px(x, y);
            if (p[3]) continue;
            uint32_t sum[3] = {}, n = 0;
            const int32_t around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : around) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= width || q[1] >= height) continue;
                const uint8_t* o = px(q[0], q[1]);
                if (!o[3]) continue;
                for (int c = 0; c < 3; ++c) sum[c] += o[c];
                ++n;
            }
            // With two visible neighbours whose red is 200 and 100, the pixel gets red 150.
            // Without a visible neighbour it keeps its colour, and the division by zero is
            // avoided.
            if (n)
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(sum[c] / n);
        }
}

// These bits belong to the stroke calls and overlap the fill bits with other meanings: 16 is
// antialiasing here but even-odd there, and 4 is a round cap here but antialiasing there. The two
// sets must not be mixed.
constexpr uint32_t kStrokeAntialias = 16, kJoinRound = 1, kJoinBevel = 2, kCapRound = 4, kCapSquare = 8;
// Sizes the local colour and offset arrays below, so stop counts are clamped to it before they are
// filled.
constexpr int32_t kMaxGradientStops = 8;

uint32_t scaledAlpha(uint32_t colour, uint32_t alpha) {
    // Multiplies the two alphas and keeps the colour bits: alpha 128 on a colour of alpha 128
    // gives 128 * 128 / 255 = 64. The argument must not exceed 255, or the product would no longer
    // fit the top byte.
    return (colour & 0x00FFFFFFu) | ((alpha * (colour >> 24) / 255) << 24);
}

// Turns a glyph outline (y up, origin at the pen) into path commands at a
// position in the document (y down).
class OutlineToPath : public GlyphOutlineSink {
public:
    OutlineToPath(DrawList& list, float x, float y) : list_(list), x_(x), y_(y) {}
    // Besides starting a contour, this notes that something was drawn. The flag is not reset
    // between glyphs, so after a run it tells whether at least one glyph had an outline.
    void moveTo(float x, float y) override { list_.moveTo(x_ + x, y_ - y), emitted = true; }
    void lineTo(float x, float y) override { list_.lineTo(x_ + x, y_ - y); }
    void quadTo(float cx, float cy, float x, float y) override {
        list_.quadTo(x_ + cx, y_ - cy, x_ + x, y_ - y);
    }
    void cubicTo(float ax, float ay, float bx, float by, float x, float y) override {
        list_.bezierTo(x_ + ax, y_ - ay, x_ + bx, y_ - by, x_ + x, y_ - y);
    }
    void close() override { list_.closePath(); }
    // Moves the pen position for the next glyph; the baseline is shared by the whole run, so y
    // stays as constructed.
    void moveOrigin(float x) { x_ = x; }

    bool emitted = false;

private:
    DrawList& list_;
    float x_, y_;
};

// The paint of a parsed gradient, its stops faded by the shape's alpha.
PaintHandle gradientPaint(DrawList& list, const SvgPaint& paint, uint32_t alpha) {
    // The gradient is dereferenced unchecked, so callers test isGradient first.
    const SvgGradient& g = *paint.gradient;
    uint32_t colours[kMaxGradientStops] = {};
    float offsets[kMaxGradientStops] = {};
    // At least one entry is kept so that index n - 1 is valid. With no stops, the loop copies
    // nothing and the zeroed arrays give a fully transparent paint.
    const int32_t n = std::clamp(g.nstops, 1, kMaxGradientStops);
    for (int32_t i = 0; i < n && i < g.nstops; ++i) {
        colours[i] = scaledAlpha(g.stops[i].color, alpha);
        offsets[i] = g.stops[i].offset;
    }
    float m[6];
    // The inverse maps gradient space back to the document: (m[4], m[5]) is where the origin
    // lands, and adding m[2], m[3] gives the end of the unit y axis, along which a linear gradient
    // runs. For m = {1, 0, 0, 50, 10, 20} the line goes from (10, 20) to (10, 70).
    svgInverseTransform(m, g.xform);
    if (paint.type == kSvgPaintRadial) {
        // The radius scale is the length of the transformed x axis. With m[0] = 30 and m[1] = 40
        // it is 50, so offsets 0.2 and 1 become radii 10 and 50. The call takes two colours, so
        // the first and last stops are the ones used.
        const float s = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        return list.radialGradient(m[4], m[5], s * offsets[0], s * offsets[n - 1], colours[0],
                                   colours[n - 1]);
    }
    // A single stop becomes a gradient with the same colour at both ends.
    if (n == 1) return list.linearGradient(m[4], m[5], m[2] + m[4], m[3] + m[5], colours[0], colours[0]);
    return list.linearGradientStops(m[4], m[5], m[2] + m[4], m[3] + m[5], colours, offsets, uint32_t(n),
                                    g.spread != 0);
}

bool isGradient(const SvgPaint& p) {
    // The pointer test is part of the answer because gradientPaint reads through it; a gradient
    // type without a gradient is simply not painted.
    return (p.type == kSvgPaintLinear || p.type == kSvgPaintRadial) && p.gradient;
}

} // namespace

QVSVGWidget::~QVSVGWidget() {
    deleteSvgImage(document);
    document = nullptr;
    // Layers belong to the pool, so they are given back to it, and there may be no current pool
    // left when the widget dies.
    if (LayerPool* pool = LayerPool::current()) {
        if (layer != kNone) pool->release(layer);
        if (textureLayer != kNone) pool->release(textureLayer);
    }
    destroyRenderTarget();
    releaseRaster();
}

PropertyTable* QVSVGWidget::propertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNone);
        // The property objects are static because the table is given their addresses and is itself
        // static.
        static PropertyDetailT<decltype(&QVSVGWidget::setFilePath), decltype(&QVSVGWidget::getFilePath)> file(
            jx::ImmutableString("filepath"), &QVSVGWidget::setFilePath, &QVSVGWidget::getFilePath,
            "QVSVGWidget");
        file.setDisplayName(jx::ImmutableString("File Path"));
        file.setDescription(jx::ImmutableString("SVG file path."));
        file.setHints(0x4);
        table.addProperty(&file);
        using ScaleSetter = void (QVSVGWidget::*)(double);
        // The declared pointer type selects the setScale that takes a double, should the name be
        // overloaded.
        const ScaleSetter setter = &QVSVGWidget::setScale;
        static PropertyDetailT<ScaleSetter, decltype(&QVSVGWidget::getSvgScale)> scale(
            jx::ImmutableString("scale"), setter, &QVSVGWidget::getSvgScale, "QVSVGWidget");
        scale.setDisplayName(jx::ImmutableString("Scale"));
        scale.setDescription(jx::ImmutableString("SVG image scale."));
        // This is a range for dragging in an editor, not a limit: setScale stores whatever value
        // it is given.
        scale.limits().dragRange = std::pair<double, double>(0.1, 10);
        table.addProperty(&scale);
        static PropertyDetailT<decltype(&QVSVGWidget::setParams), decltype(&QVSVGWidget::getParams)> params(
            jx::ImmutableString("params"), &QVSVGWidget::setParams, &QVSVGWidget::getParams, "QVSVGWidget");
        params.setDisplayName(jx::ImmutableString("Rendering params"));
        params.setDescription(jx::ImmutableString("SVG rendering parameters."));
        table.addProperty(&params);
    });
    return &table;
}

PropertyTable* QVSVGWidget::getProperties() {
    return propertyTable();
}

// Style sheets select the class by its own name.
QVID QVSVGWidget::getCssTypeId(QVID& out) {
    out = QVID("QVSVGWidget");
    return out;
}

jx::ImmutableString& QVSVGWidget::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVSVGWidget");
    return out;
}

// Tells whether one of the space-separated words in hidden occurs as a whole word in classes. For
// classes "icon-big icon" and hidden "icon", the hit at 0 is refused because '-' follows it, and
// the search goes on to the match at 9.
bool QVSVGWidget::hiddenByClasses(std::string_view classes, std::string_view hidden) {
    auto isWordAt = [&](size_t at, size_t n) {
        return (at == 0 || classes[at - 1] == ' ') && (at + n == classes.size() || classes[at + n] == ' ');
    };
    size_t start = 0;
    while (start < hidden.size()) {
        size_t end = hidden.find(' ', start);
        if (end == std::string_view::npos) end = hidden.size();
        const std::string_view word = hidden.substr(start, end - start);
        // Empty words come from repeated spaces and must be skipped: an empty word would match an
        // empty class list and hide shapes that have no class. Words of 64 characters or more are
        // ignored.
        if (!word.empty() && word.size() < 64)
            for (size_t at = classes.find(word); at != std::string_view::npos;
                 at = classes.find(word, at + 1))
                if (isWordAt(at, word.size())) return true;
        start = end + 1;
    }
    return false;
}

// Resets what depends on the source text. Runs hold offsets into textBuffer and indices into
// textGradients, so the three are emptied together. Clearing rasterStoreDone lets the next
// document be stored, and the layer handle stays for reuse.
void QVSVGWidget::clearDocument() {
    textRuns.clear();
    textBuffer.clear();
    textGradients.clear();
    deleteSvgImage(document);
    document = nullptr;
    deferredText.clear();
    deferredSize = SvgRasterSize{};
    dirty = true;
    path = jx::ImmutableString();
    sourceHash = 0;
    rasterStoreDone = false;
    rasterStale = true;
    releaseRaster();
}

// Parses on first need. parseSvg writes into the text, so the buffer is spent afterwards; swapping
// it with an empty vector frees its memory and also means that a parse that returned null is not
// tried again.
SvgImage* QVSVGWidget::parsed() {
    if (!document && !deferredText.empty()) {
        document = parseSvg(deferredText.data(), "px", 96);
        std::vector<char>().swap(deferredText);
    }
    return document;
}

// Looks for the size in order of cost: the parsed document, a size already read, the cached
// raster's file, and at last the parse. Calling this can therefore create the document, which
// drawDeferred has to allow for. When it returns false the two outputs are not meaningful.
bool QVSVGWidget::documentSize(double& width, double& height) {
    if (!document && !deferredText.empty() && !(deferredSize.width > 0) &&
        !readSvgRasterDocumentSize(rasterKey(0, 0), deferredSize))
        parsed();
    if (document) {
        width = document->width, height = document->height;
        return true;
    }
    width = deferredSize.width, height = deferredSize.height;
    return !deferredText.empty();
}

void QVSVGWidget::setFilePath(const jx::ImmutableString& file) {
    // Asked before clearDocument wipes the state; if the new file cannot be loaded, the layout
    // still has to be redone because the old picture is gone.
    const bool shown = hasDocument();
    clearDocument();
    path = file;
    jx::ByteBuffer bytes;
    if (file.empty() || !bytes.appendFromFile(file.view())) {
        if (shown) invalidateLayout(3, true);
        return;
    }
    // The scanners read exactly the file's bytes; the parser needs a
    // terminator after them, which the buffer does not have of its own.
    const auto length = size_t(bytes.length());
    if (!bytes.append("", 1)) {
        if (shown) invalidateLayout(3, true);
        return;
    }
    // Taken from the untouched bytes, without the terminator, since the parser changes the buffer.
    // The hash identifies the document in the raster cache's keys.
    sourceHash = svgSourceHash(bytes.data(), length);
    // Gradients come first because extractSvgTextRuns stores indices into this list in the runs.
    scanSvgGradients(bytes.data(), length, textGradients);
    extractSvgTextRuns(bytes.data(), length, textRuns, textBuffer, textGradients);
    // With a raster cache the parse waits: a start that finds the raster
    // lays the widget out by the size its file names and never parses.
    if (svgRasterCacheFolder().empty())
        document = parseSvg(bytes.data(), "px", 96);
    else
        deferredText.assign(bytes.data(), bytes.data() + length + 1);
    dirty = true;
    invalidateLayout(3, true);
}

// Does not set dirty: the layer is recorded in document units and scaled when drawn, and the
// cached pictures notice their new pixel size through cachedSize.
void QVSVGWidget::setScale(double value) {
    if (value == svgScale) return;
    svgScale = value;
    if (hasDocument()) invalidateLayout(3, true);
}

void QVSVGWidget::setParams(const Params& value) {
    // Compared before params is overwritten. A change that leaves the drawing alone, such as
    // another textureCache mode, does not permit a second store of the same picture.
    if (value.hiddenClasses.sv() != params.hiddenClasses.sv() || drawingHash(value) != drawingHash(params))
        rasterStoreDone = false;
    params = value;
    dirty = true;
    rasterStale = true;
    // A repaint is enough because the parameters have no part in the widget's size.
    if (hasDocument()) invalidate();
}

void QVSVGWidget::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    double width = 0, height = 0;
    if (!documentSize(width, height)) {
        QVWidget::calculateContentPreferredSize(out, available);
        return;
    }
    // The widget's own scale and the SVG scale multiply: a document 24 units wide at getScale()
    // 1.5 and svgScale 2 asks for 72. Minimum, preferred and maximum are set equal, which makes
    // the size fixed.
    const double k = double(getScale()) * svgScale;
    const auto w = int32_t(std::clamp(std::round(width * k), 0.0, double(kMaxLayoutLength)));
    const auto h = int32_t(std::clamp(std::round(height * k), 0.0, double(kMaxLayoutLength)));
    out = PreferredSize{};
    out.minWidth = out.prefWidth = out.maxWidth = w;
    out.minHeight = out.prefHeight = out.maxHeight = h;
}

bool QVSVGWidget::recordShape(DrawList& list, const SvgShape& s) {
    list.beginPath();
    for (const SvgPath* p = s.paths; p; p = p->next) {
        if (p->npts < 1) continue;
        list.moveTo(p->pts[0], p->pts[1]);
        // Points are one start followed by groups of three per cubic curve, so 7 points give
        // curves at i = 1 and i = 4. The bound skips an incomplete last group, and c counts in
        // floats, two per point.
        for (int32_t i = 1; i + 2 < p->npts; i += 3) {
            const float* c = p->pts + 2 * i;
            list.bezierTo(c[0], c[1], c[2], c[3], c[4], c[5]);
        }
        if (p->closed) list.closePath();
    }
    list.setMiterLimit(s.miterLimit);
    // Rounded to the nearest step, so opacity 0.5 becomes 128, and clamped to the range
    // scaledAlpha needs.
    const auto alpha = uint32_t(std::clamp(std::lround(s.opacity * 255.0), 0L, 255L));
    const bool strokeOn = !params.noStroke && s.stroke.type != kSvgPaintNone;
    if (!params.noFill && s.fill.type != kSvgPaintNone) {
        // A solid, fully opaque stroke at least one unit wide is drawn over the fill's edge, so
        // that edge needs no smoothing of its own. A translucent or gradient stroke does not count
        // as covering.
        const bool covered = strokeOn && s.stroke.type == kSvgPaintColor && alpha == 255 &&
                             s.strokeWidth >= 1 && (s.stroke.color >> 24) == 255;
        const bool antialias = !params.noFillAntialias && !covered;
        const uint32_t flags =
            kFillConcave | (antialias ? kFillAntialias : 0) | (s.fillRule == 1 ? kFillEvenOdd : 0);
        if (s.fill.type == kSvgPaintColor) {
            // In the replacement mode widthMultiply is the line width itself, not a factor,
            // because the fill has no width to multiply. Gradient fills are still filled.
            const uint32_t colour = scaledAlpha(s.fill.color, alpha);
            if (params.replaceFillWithStroke)
                list.strokeColor(colour, params.widthMultiply, antialias ? kStrokeAntialias : 0);
            else
                list.fillColor(colour, flags);
        } else if (isGradient(s.fill)) {
            list.fillPaint(gradientPaint(list, s.fill, alpha), flags);
        }
    }
    if (!strokeOn) return true;
    const float width = s.strokeWidth * params.widthMultiply;
    const int32_t join = params.overrideStrokeJoin ? params.strokeJoin : s.strokeLineJoin;
    const uint32_t flags = (params.noStrokeAntialias ? 0 : kStrokeAntialias) |
                           (join == 1   ? kJoinRound
                            : join == 2 ? kJoinBevel
                                        : 0) |
                           (s.strokeLineCap == 1   ? kCapRound
                            : s.strokeLineCap == 2 ? kCapSquare
                                                   : 0);
    // Dashes are reduced to one dash and one gap: the first two array entries, or the first one
    // twice if it is alone. The array {6, 2} with offset -3 gives period 8, on 0.75 and turns
    // -0.375, and subtracting the floor makes the phase 0.625. A period of 0 leaves the stroke
    // solid.
    float period = 0, on = 0, phase = 0;
    if (s.strokeDashCount > 0) {
        period = s.strokeDashArray[0] + (s.strokeDashCount > 1 ? s.strokeDashArray[1] : s.strokeDashArray[0]);
        if (period > 0) {
            on = s.strokeDashArray[0] / period;
            const float turns = s.strokeDashOffset / period;
            phase = turns - std::floor(turns);
        }
    }
    const bool dashed = period > 0;
    if (s.stroke.type == kSvgPaintColor) {
        const uint32_t colour = scaledAlpha(s.stroke.color, alpha);
        if (dashed)
            list.strokeColorDashed(colour, width, flags, period, on, phase);
        else
            list.strokeColor(colour, width, flags);
    } else if (isGradient(s.stroke)) {
        const PaintHandle paint = gradientPaint(list, s.stroke, alpha);
        if (dashed)
            list.strokePaintDashed(paint, width, flags, period, on, phase);
        else
            list.strokePaint(paint, width, flags);
    }
    return true;
}

// Draws a text run as filled glyph outlines in document units, so it scales with the shapes. It
// returns false when no font or renderer can be had, and true when there was simply nothing to
// draw.
bool QVSVGWidget::recordTextRun(DrawList& list, const SvgTextRun& run) {
    FontRegistry* registry = fontRegistrySource ? fontRegistrySource() : nullptr;
    if (!registry) return false;
    // The run's text, family and classes are ranges of one unterminated buffer, so they must be
    // passed with their lengths.
    const std::string_view text(textBuffer.data() + run.textOffset, run.textLength);
    jx::FontDescription d;
    if (run.familyLength)
        d.familyId =
            registry->findFamily(jx::StringView(textBuffer.data() + run.familyOffset, run.familyLength));
    d.setSize(std::clamp(double(run.fontSize), 0.0, jx::FontDescription::kMaxSize));
    d.setWeightCode(uint32_t(jx::FontDescription::codeOfWeight(run.weight)));
    d.setStyle(run.italic ? jx::FontDescription::kStyleItalic : jx::FontDescription::kStyleNormal);
    Font* font = registry->getFont(d, FontRegistry::kFallbackToDefault | FontRegistry::kCreate);
    if (!font) return false;
    Face* face = font->face();
    FontRendererI* renderer = face ? face->renderer() : nullptr;
    TextDrawParams p;
    p.initWithFontColorFlags(font, run.color, 17);
    if (!renderer) return false;
    p.letterSpacing = run.letterSpacing;
    const jx::StringView view(text.data(), text.size());
    // Measured after the letter spacing is set, since the anchor shift depends on it. With x = 100
    // and a width of 40, a middle anchor starts at 80 and an end anchor at 60.
    const float width = measureText(p, view);
    const float x = run.x - (run.anchor == 1 ? width / 2 : run.anchor == 2 ? width : 0);
    GlyphRun laid;
    layoutGlyphRun(laid, p, 0, view);
    list.beginPath();
    OutlineToPath sink(list, x, run.y);
    // The outlines of the whole run go into one path, so a single fill paints them and a gradient
    // spans the run instead of restarting at each glyph. Glyphs marked 0xFFFF or without a record
    // are skipped.
    for (const GlyphRecord& g : laid.glyphs) {
        const FaceGlyph* record = g.glyph == 0xFFFF ? nullptr : face->glyph(g.glyph);
        if (!record) continue;
        sink.moveOrigin(x + g.pen);
        renderer->glyphOutline(*font, *record, sink);
    }
    // A run of blanks has no outlines, and filling an empty path is avoided.
    if (!sink.emitted) return true;
    const uint32_t flags = kFillConcave | kFillAntialias;
    if (run.gradient < 0 || size_t(run.gradient) >= textGradients.size()) {
        list.fillColor(run.color, flags);
        return true;
    }
    const SvgTextGradient& g = textGradients[size_t(run.gradient)];
    float x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
    if (!g.userSpace) {
        // Coordinates relative to the bounding box need a box, and this one is estimated from the
        // font size: with fontSize 20 and y = 100 it reaches from 84 to 104.4. Horizontally it is
        // the measured width.
        const float top = run.y - 0.8f * run.fontSize, h = 1.02f * run.fontSize;
        x1 = x + g.x1 * width, x2 = x + g.x2 * width;
        y1 = top + g.y1 * h, y2 = top + g.y2 * h;
    }
    // A gradient needs two stops; one stop is a flat colour, and none falls back to the run's own
    // colour.
    if (g.stopCount <= 1) {
        list.fillColor(g.stopCount == 1 ? g.stops[0].color : run.color, flags);
        return true;
    }
    uint32_t colours[kMaxGradientStops];
    float offsets[kMaxGradientStops];
    const int32_t n = std::min(g.stopCount, kMaxGradientStops);
    for (int32_t i = 0; i < n; ++i) colours[i] = g.stops[i].color, offsets[i] = g.stops[i].offset;
    list.fillPaint(list.linearGradientStops(x1, y1, x2, y2, colours, offsets, uint32_t(n), 0), flags);
    return true;
}

void QVSVGWidget::record(DrawList& list) {
    ++recordCount;
    bool anyShown = false;
    // The first recording of a deferred document parses it here. Shapes are recorded before text,
    // so text lies on top whatever the order in the document.
    if (parsed())
        for (const SvgShape* s = document->shapes; s; s = s->next) {
            if (!(s->flags & kSvgShapeVisible) || hidden(s->classes)) continue;
            anyShown = true;
            recordShape(list, *s);
        }
    for (const SvgTextRun& run : textRuns) {
        if (run.textLength == 0) continue;
        if (hidden(std::string_view(textBuffer.data() + run.classOffset, run.classLength))) continue;
        anyShown = true;
        recordTextRun(list, run);
    }
    // Also true for an empty document. onPaint uses it to drop the cached pictures and draw
    // nothing.
    allHidden = !anyShown;
}

void QVSVGWidget::destroyRenderTarget() {
    // The qualifier reaches the free function, which the member of the same name hides.
    if (renderTarget != kNone) qv::destroyRenderTarget(renderTarget);
    renderTarget = kNone;
    targetWidth = targetHeight = 0;
}

bool QVSVGWidget::cachedSize(const PaintProps& props, CachedSize& out) {
    double width = 0, height = 0;
    if (!documentSize(width, height)) return false;
    const double k = double(getScale()) * svgScale;
    out.drawnWidth = width * k, out.drawnHeight = height * k;
    // Written as negated comparisons so that a NaN fails them too. Pictures drawn smaller than one
    // unit are not cached, and the positive size protects later divisions.
    if (!(out.drawnWidth >= 1) || !(out.drawnHeight >= 1) || !(width > 0) || !(height > 0)) return false;
    // Separates the drawn size from the texture size: 100 units at k = 1.5 are drawn 150 wide, and
    // with props.scale 2 the texture has 300 pixels. A scale near zero counts as 1, and the limit
    // of 8192 fits the 16-bit fields.
    const double z = props.scale > 0.01f ? double(props.scale) : 1.0;
    out.width = uint16_t(std::clamp(std::round(z * out.drawnWidth), 1.0, 8192.0));
    out.height = uint16_t(std::clamp(std::round(z * out.drawnHeight), 1.0, 8192.0));
    return true;
}

bool QVSVGWidget::drawThroughTexture(DrawList& painter, const PaintProps& props, bool recorded) {
    CachedSize size;
    if (!cachedSize(props, size)) return false;
    const double dw = size.drawnWidth, dh = size.drawnHeight;
    const uint16_t tw = size.width, th = size.height;
    // The target is redrawn after a new recording, on creation and after a resize; otherwise its
    // pixels are reused.
    bool fresh = recorded;
    if (renderTarget == kNone) {
        RenderTargetDesc desc;
        desc.width = tw, desc.height = th, desc.sampling = kTargetFlags;
        renderTarget = createRenderTarget(desc);
        if (renderTarget == kNone) {
            // Remembered so that onPaint stops asking for a target and replays the layer instead.
            textureFailed = true;
            return false;
        }
        fresh = true;
    } else if (tw != targetWidth || th != targetHeight) {
        if (!resizeRenderTarget(renderTarget, tw, th)) {
            destroyRenderTarget();
            textureFailed = true;
            return false;
        }
        fresh = true;
    }
    targetWidth = tw, targetHeight = th;
    LayerPool* pool = LayerPool::current();
    if (fresh) {
        // Giving up here does not leave a blank target in use: on false, onPaint destroys it, and
        // the next attempt starts fresh.
        if (!pool) return false;
        if (textureLayer == kNone || !pool->isLive(textureLayer)) textureLayer = pool->allocate(2);
        if (textureLayer == kNone) return false;
        DrawList& target = pool->slot(textureLayer);
        target.clear();
        // The target's old pixels are replaced, transparent ones included.
        target.save();
        target.setBlendMode(uint32_t(BlendMode::Copy));
        target.fillRect(0, 0, tw, th, 0);
        target.restore();
        target.save();
        // The axes are scaled separately because the two pixel sizes were rounded separately. This
        // needs the parsed document, which onPaint checks before calling.
        target.scale(float(tw / double(document->width)), float(th / double(document->height)));
        target.drawLayer(layer);
        target.restore();
        drawRenderTarget(&target, renderTarget, RenderTargetSize{tw, th}, 0, 0);
        ++targetRenderCount;
        // Must come after the draw into the target, as it reads the pixels back.
        if (params.textureCache == kRasterCache) keepTargetPicture(tw, th);
    }
    const uint16_t texture = renderTargetTexture(renderTarget);
    if (!textureIsValid(texture)) return false;
    const float dst[4] = {0, 0, float(dw), float(dh)};
    const float upright[4] = {0, 0, float(tw), float(th)};
    // A negative height reads the source from the bottom up, for renderers whose targets are
    // stored upside down: with th = 64 it starts at 64 and runs to 0.
    const float flipped[4] = {0, float(th), float(tw), -float(th)};
    // The target holds premultiplied colour (drawn over a cleared target).
    painter.save();
    painter.setPremultipliedBlend();
    painter.drawImageRect(dst, renderTargetsFlipY() ? flipped : upright, texture);
    painter.restore();
    return true;
}

// May be called repeatedly, because the handle is reset after its release.
void QVSVGWidget::releaseRaster() {
    if (rasterImage != kNoImage) releaseImageValue(rasterImage);
    rasterImage = kNoImage;
    rasterWidth = rasterHeight = 0;
}

// The visible shapes at width x height pixels, hidden classes left out,
// followed by their reduced levels (what the texture is made of).
void QVSVGWidget::rasteriseInto(std::vector<uint8_t>& payload, int32_t width, int32_t height) {
    // Failure is reported through rasterCount, which rises at the very end: an early return leaves
    // it unchanged, and rasterise compares it.
    if (!document) return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // The full-size pixels come first and the reduced levels follow directly after them, in one
    // block that is both uploaded and stored.
    payload.assign(bytes + size_t(ReducedLevels::byteSize(width, height)), 0);
    SvgRasterizer* r = createSvgRasterizer();
    if (!r) return;
    // Hidden classes are applied by clearing the visible flag for the length of the call. Shapes
    // that were already invisible are not collected, so restoring the flag does not reveal them.
    std::vector<SvgShape*> hiddenShapes;
    for (SvgShape* s = document->shapes; s; s = s->next)
        if ((s->flags & kSvgShapeVisible) && hidden(s->classes)) {
            s->flags &= uint8_t(~kSvgShapeVisible);
            hiddenShapes.push_back(s);
        }
    rasterizeSvg(r, document, 0, 0, float(double(width) / document->width), payload.data(), width, height,
                 width * 4);
    deleteSvgRasterizer(r);
    // Has to run before the possible return below, or the hidden shapes would stay invisible after
    // their class is shown again.
    for (SvgShape* s : hiddenShapes) s->flags |= kSvgShapeVisible;
    ReducedLevels levels;
    if (!levels.build(payload.data(), width, height)) return;
    std::memcpy(payload.data() + bytes, levels.texels(), payload.size() - bytes);
    ++rasterCount;
}

// The raster at width x height from the disk cache, placed; false for a
// miss.
bool QVSVGWidget::placeCachedRaster(int32_t width, int32_t height) {
    jx::CacheFileBytes file;
    const uint8_t* payload = nullptr;
    ImageId id = kNoImage;
    if (!loadSvgRaster(rasterKey(width, height), file, payload) ||
        !placeImageWithLevels(packImageSize(width, height), payload, id))
        return false;
    ++rasterCacheHits;
    // Reached after the picture was placed, so on a miss the current raster stays untouched.
    takeRaster(id, width, height);
    return true;
}

void QVSVGWidget::takeRaster(uint32_t image, int32_t width, int32_t height) {
    // The widget owns the image from here on and frees the previous one. The release also zeroes
    // the sizes, so they are set after it.
    releaseRaster();
    rasterImage = image;
    rasterWidth = width, rasterHeight = height;
    rasterStale = false;
}

// The raster at width x height: from the disk cache when it holds it,
// else rasterised (and, the first time, stored: the cache's writer thread
// takes the pixels, and the frame does not wait for the disk).
bool QVSVGWidget::rasterise(int32_t width, int32_t height) {
    if (placeCachedRaster(width, height)) return true;
    std::vector<uint8_t> payload;
    const uint32_t before = rasterCount;
    rasteriseInto(payload, width, height);
    if (rasterCount == before) return false;
    ImageId id = kNoImage;
    // Placed before the store, because storing moves the pixels away.
    const bool placed = placeImageWithLevels(packImageSize(width, height), payload.data(), id);
    if (!rasterStoreDone) {
        // Set whatever the store answers, so that a refused store is not repeated at each new
        // size.
        rasterStoreDone = true;
        const SvgRasterKey key = rasterKey(width, height);
        if (storeSvgRasterLater(key, SvgRasterSize{document->width, document->height}, std::move(payload)))
            ++rasterCacheStores;
    }
    if (!placed) return false;
    takeRaster(id, width, height);
    return true;
}

void QVSVGWidget::drawRaster(DrawList& painter, const CachedSize& size) {
    // The source rectangle is the full texture, so the raster held must have exactly the pixel
    // size given in size; both callers see to that first.
    painter.drawImageRegion(rasterImage, 0, 0, float(size.drawnWidth), float(size.drawnHeight), 0, 0,
                            float(size.width), float(size.height), 0xffffffff, 0);
}

bool QVSVGWidget::drawThroughRaster(DrawList& painter, const PaintProps& props, bool recorded) {
    CachedSize size;
    if (!cachedSize(props, size)) return false;
    const int32_t w = size.width, h = size.height;
    // A new recording means the shapes or parameters changed, so a raster of the right size is
    // redone as well. On failure onPaint goes on to its next way of drawing.
    if ((recorded || w != rasterWidth || h != rasterHeight || rasterImage == kNoImage) && !rasterise(w, h))
        return false;
    drawRaster(painter, size);
    return true;
}

// Before the parse: the raster from the disk cache, or false (the
// document is parsed and drawn as it would be without a cache).
bool QVSVGWidget::drawDeferred(DrawList& painter, const PaintProps& props) {
    CachedSize size;
    // The order matters: cachedSize may have to parse to learn the size, and document is tested
    // after it. Once parsed, the normal path takes over.
    if (!cachedSize(props, size) || document) return false;
    const int32_t w = size.width, h = size.height;
    // rasterStale stands in here for the recorded flag, since this path does not record and leaves
    // dirty set.
    if ((rasterStale || w != rasterWidth || h != rasterHeight || rasterImage == kNoImage) &&
        !placeCachedRaster(w, h))
        return false;
    drawRaster(painter, size);
    return true;
}

SvgRasterKey QVSVGWidget::rasterKey(int32_t width, int32_t height) const {
    SvgRasterKey key = svgRasterKey(sourceHash, params.hiddenClasses.sv(), width, height);
    // The same condition lets onPaint use the rasteriser. Other pictures come from the render
    // target and depend on the drawing parameters, so their key gets another producer and the
    // drawing hash mixed in.
    if (rastersAsParsed() && textRuns.empty()) return key;
    key.rasterizer = kTargetPictureProducer;
    key.classes = (key.classes ^ drawingHash(params)) * 0x100000001b3ull;
    return key;
}

// The first picture the render target holds of a document and its
// parameters, read back and handed to the disk cache's writer thread: the
// next start draws it without parsing.
void QVSVGWidget::keepTargetPicture(int32_t width, int32_t height) {
    if (rasterStoreDone || svgRasterCacheFolder().empty() || !document) return;
    std::vector<uint8_t> payload;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A failed read returns before rasterStoreDone is set, so a later redraw of the target may try
    // again.
    if (!readRenderTarget(renderTarget, payload) || payload.size() != bytes) return;
    rasterStoreDone = true;
    // Done before the resize, since unpremultiply walks the whole vector, and before the levels
    // are built, so that they are made from straight colours.
    unpremultiply(payload, width, height);
    payload.resize(bytes + size_t(ReducedLevels::byteSize(width, height)));
    ReducedLevels levels;
    if (!levels.build(payload.data(), width, height)) return;
    std::memcpy(payload.data() + bytes, levels.texels(), payload.size() - bytes);
    const SvgRasterSize size{document->width, document->height};
    if (storeSvgRasterLater(rasterKey(width, height), size, std::move(payload))) ++rasterCacheStores;
}

bool QVSVGWidget::rastersAsParsed() const {
    // The rasteriser draws the document as parsed and knows none of these settings. A parameter
    // added to drawingHash belongs here too; otherwise the raster would ignore it.
    return !params.replaceFillWithStroke && !params.noFill && !params.noFillAntialias && !params.noStroke &&
           !params.noStrokeAntialias && !params.overrideStrokeJoin && params.widthMultiply == 1.0f;
}

void QVSVGWidget::onPaint(DrawList& painter, PaintProps& props) {
    LayerPool* pool = LayerPool::current();
    if (!pool) return;
    if (layer == kNone) {
        // The drawing is recorded once and replayed every frame: its list
        // keeps its tessellated geometry (culled, geometry-cached).
        layer = pool->allocate(3);
        dirty = true;
    }
    // The layer's slot may no longer exist in the pool, and nothing can be recorded or replayed
    // without it.
    if (!pool->isLive(layer)) return;
    // Tried before recording, since record() would parse. On a hit dirty stays set, so the layer
    // is recorded on the first frame that misses.
    if (!document && !deferredText.empty() && params.textureCache == kRasterCache &&
        drawDeferred(painter, props)) {
        destroyRenderTarget();
        return;
    }
    // Kept in a local because dirty is cleared before the cached paths need to know that their
    // pictures are out of date.
    const bool recorded = dirty;
    if (dirty) {
        dirty = false;
        DrawList& list = pool->slot(layer);
        list.clear();
        list.layerFlags = 1;
        record(list);
    }
    if (allHidden) {
        destroyRenderTarget();
        releaseRaster();
        return;
    }
    // Text runs rule this path out because the rasteriser draws shapes alone; a document with text
    // goes through the render target.
    if (params.textureCache == kRasterCache && rastersAsParsed() && document && textRuns.empty() &&
        drawThroughRaster(painter, props, recorded)) {
        destroyRenderTarget();
        return;
    }
    // From here on the raster is not drawn, so its image is freed rather than held beside the
    // target.
    releaseRaster();
    if (params.textureCache && document && !textureFailed && drawThroughTexture(painter, props, recorded))
        return;
    destroyRenderTarget();
    // The last resort replays the layer at the widget's scale, which turns document units into the
    // size reported to the layout.
    const auto k = float(double(getScale()) * svgScale);
    painter.save();
    painter.scale(k, k);
    painter.drawLayer(layer);
    painter.restore();
}

void QVSVGWidget::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* node = info->node;
        jx::Logger& logger = *info->logger;
        const jx::ImmutableString file = node->readString("filepath", logger);
        if (!file.empty()) setFilePath(file);
        // The current value is passed as the fallback for each attribute, so one that is absent
        // changes nothing.
        setScale(node->readDouble("scale", svgScale, logger));
        // Changes are gathered in a copy and applied by one setParams, which compares old with new
        // once. Fields that are not read here, such as hiddenClasses and textureCache, keep their
        // values through the copy.
        Params p = params;
        p.replaceFillWithStroke = node->readBool("replace-fill-with-stroke", p.replaceFillWithStroke, logger);
        p.noFill = node->readBool("no-fill", p.noFill, logger);
        p.noFillAntialias = node->readBool("no-fill-antialias", p.noFillAntialias, logger);
        p.noStroke = node->readBool("no-stroke", p.noStroke, logger);
        p.noStrokeAntialias = node->readBool("no-stroke-antialias", p.noStrokeAntialias, logger);
        p.overrideStrokeJoin = node->readBool("override-stroke-join", p.overrideStrokeJoin, logger);
        p.strokeJoin = node->readInt("stroke-join", p.strokeJoin, logger);
        p.widthMultiply = node->readFloat("width-multiply", p.widthMultiply, logger);
        setParams(p);
    }
    QVWidget::onInflate(info);
}

} // namespace qv
