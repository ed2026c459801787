/*
 * Turns a plot rectangle into filled bars and two text labels, drawn either straight into the
 * plot's draw list or into a cached texture. Both routes, paintOver and renderToTexture, call
 * refreshStyle before the shared paintGrid, so colours and font are settled before drawing. The
 * texture is reused while its stored key matches; a key of width 0 can match no request, because
 * sizes below 1 are refused.
 */
#include "analyzers/graticule.h"

#include <algorithm>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/color.h"
#include "base/font_face.h"
#include "render/draw_list.h"
#include "render/layer_pool.h"
#include "render/renderer_access.h"
#include "ui/properties/enum_types.h"

namespace qv {

void formatTimePerDivision(double seconds, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    if (seconds >= 1.0) {
        jx::snprintfC(out, capacity, "%.3g s/div", seconds);
        return;
    }
    // 0.005 s prints as 5 ms; 0.00005 s makes ms 0.05 and prints as 50 µs. Zero and negative
    // values also end in the µs branch.
    const double ms = seconds * 1000.0;
    if (ms >= 1.0)
        jx::snprintfC(out, capacity, "%.3g ms/div", ms);
    else
        jx::snprintfC(out, capacity, "%.3g \xC2\xB5s/div", ms * 1000.0);
}

std::string timePerDivisionText(double seconds) {
    char text[32];
    formatTimePerDivision(seconds, text, sizeof text);
    return text;
}

GraticuleColours graticuleColours(uint32_t userColour, const GraticuleColours& style) {
    const uint32_t a = userColour >> 24;
    if (a == 0) return style;
    const float x = float(a) / 255.0f;
    const jx::Color c = jx::Color::fromPacked(userColour);
    // The min matters from a = 160 up, where 1.6 x passes 1 and labels become opaque. For a = 128,
    // x is about 0.5, so lines get alpha 0.3 and labels 0.8.
    return {c.withAlpha(x * 0.6f).packed(), userColour, c.withAlpha(std::min(1.0f, x * 1.6f)).packed()};
}

std::vector<GraticuleBar> graticuleBars(const jx::Rect& r, int32_t t, int32_t s, bool split) {
    std::vector<GraticuleBar> bars;
    const auto at = [](int32_t origin, int32_t i, int32_t length, int32_t n) {
        // Each position is worked out from the origin, not from the line before it, so rounding
        // errors do not add up across the grid.
        return origin + roundAway(double(i) * length / n);
    };
    for (int32_t i = 1; i <= 9; ++i) bars.push_back({{at(r.x, i, r.width, 10), r.y, t, r.height}, i == 5});
    const auto isZeroLine = [split](int32_t j) { return split ? j == 2 || j == 6 : j == 4; };
    for (int32_t j = 1; j <= 7; ++j)
        bars.push_back({{r.x, at(r.y, j, r.height, 8), r.width, t}, isZeroLine(j)});
    for (int32_t j = 1; j <= 7; ++j) {
        if (!isZeroLine(j)) continue;
        const int32_t y = at(r.y, j, r.height, 8);
        // 50 steps over ten divisions make five per division; multiples of 5 are skipped because a
        // division line already stands there.
        for (int32_t l = 1; l <= 49; ++l)
            if (l % 5) bars.push_back({{at(r.x, l, r.width, 50), y - s, t, 2 * s}, true});
    }
    const int32_t x = at(r.x, 5, r.width, 10);
    for (int32_t l = 1; l <= 39; ++l)
        if (l % 5) bars.push_back({{x - s, at(r.y, l, r.height, 40), 2 * s, t}, true});
    return bars;
}

void PlotLayerGraticule::onStyleChanged() {
    // refreshStyle fetches a font only when none is held, so letting go here makes the next paint
    // take the new one.
    font.release();
}

void PlotLayerGraticule::setColor(uint32_t packed) {
    color = packed;
    // The colours mix this colour with the style's, so the generation is reset to make
    // refreshStyle work them out again.
    styleGeneration = -1;
    cached_.width = 0;
}

uint16_t PlotLayerGraticule::renderToTexture(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return 0xFFFF;
    refreshStyle();
    const CacheKey key{w, h, secondsPerDivision, fullScalePerDivision, split, labelInset, colours};
    if (renderTarget != 0xFFFF && key == cached_) return renderTargetTexture(renderTarget);
    if (renderTarget == 0xFFFF || w != cached_.width || h != cached_.height) {
        if (renderTarget != 0xFFFF) destroyRenderTarget(renderTarget);
        // The key is cleared before the new target exists. If a later step returns early, the old
        // key could otherwise match a target that was never painted.
        cached_ = {};
        renderTarget = createRenderTarget({uint16_t(w), uint16_t(h), 1, 0, 0x56});
        if (renderTarget == 0xFFFF) return 0xFFFF;
    }
    LayerPool* pool = LayerPool::current();
    if (!pool) return 0xFFFF;
    if (layerId == 0xFFFF || !pool->isLive(layerId)) layerId = pool->allocate(2);
    if (layerId == 0xFFFF) return 0xFFFF;
    DrawList& list = pool->slot(layerId);
    list.clear();
    list.save();
    // Copy makes the transparent fill replace the old pixels; blended, it would leave the previous
    // grid showing.
    list.setBlendMode(uint32_t(BlendMode::Copy));
    list.fillRect(0, 0, float(w), float(h), 0);
    list.restore();
    paintGrid(list, {0, 0, w, h});
    drawRenderTarget(&list, renderTarget, RenderTargetSize{uint32_t(w), uint32_t(h)}, 0, 0);
    ++targetRenders;
    // Stored only after the drawing, so a call that returned early is tried again.
    cached_ = key;
    return renderTargetTexture(renderTarget);
}

void PlotLayerGraticule::releaseTarget() {
    if (renderTarget != 0xFFFF) destroyRenderTarget(renderTarget);
    renderTarget = 0xFFFF;
    // The pool may be gone or may have dropped the layer already, so only a live layer is given
    // back.
    if (layerId != 0xFFFF)
        if (LayerPool* pool = LayerPool::current(); pool && pool->isLive(layerId)) pool->release(layerId);
    layerId = 0xFFFF;
    cached_ = {};
}

void PlotLayerGraticule::refreshStyle() {
    QVWaveformPlotRoot* root = plotRoot();
    if (root && styleGenerationChanged(*root, styleGeneration, styleReads)) {
        const GraticuleColours style{root->getStyleLengthById(QVID(kMajorLineName), 0x18FFFFFFu),
                                     root->getStyleLengthById(QVID(kCenterLineName), 0x30FFFFFFu),
                                     root->getStyleLengthById(QVID(kLabelName), 0x60FFFFFFu)};
        colours = graticuleColours(color, style);
    } else if (!root && styleGeneration != 0) {
        // Without a root, generation 0 marks the default colours as applied, so they are computed
        // once until setColor resets it.
        styleGeneration = 0;
        colours = graticuleColours(color, {0x18FFFFFFu, 0x30FFFFFFu, 0x60FFFFFFu});
    }
    QVWidget* from = owner ? owner : root;
    if (!font.get() && from) font.adopt(from->getFont());
}

void PlotLayerGraticule::paintGrid(DrawList& list, const jx::Rect& r) {
    const LayerScale sc = layerScaleOf(owner ? owner : plotRoot());
    list.save();
    list.clipRectInt(r);
    for (const GraticuleBar& bar : graticuleBars(r, sc.lineWidth(), sc.px(2), split)) {
        const uint32_t c = bar.center ? colours.center : colours.major;
        if (isVisibleColour(c)) list.fillRectInt(bar.rect, c);
    }
    if (font.get() && secondsPerDivision > 0 && isVisibleColour(colours.label)) {
        char b[32];
        jx::snprintfC(b, sizeof b, "%.3g FS/div", fullScalePerDivision);
        const std::string a = timePerDivisionText(secondsPerDivision);
        const int32_t d = sc.px(5);
        // labelInset is a fraction of the rectangle: 0.1 on a width of 1000 moves the text 100
        // pixels right, beyond the margin d.
        const float x = float(r.x + d) + labelInset * float(r.width);
        const float y = float(r.y + r.height - d) - labelInset * float(r.height);
        drawLayerText(list, font.get(), colours.label, x, y, a, kLayerTextBottomFlags);
        const float bx =
            x + float(measureLayerText(font.get(), a).width + measureLayerText(font.get(), "   ").width);
        drawLayerText(list, font.get(), colours.label, bx, y, b, kLayerTextBottomFlags);
    }
    list.restore();
}

void PlotLayerGraticule::paintOver(DrawList& list, const jx::Rect& plotRect) {
    if (plotRect.width <= 0 || plotRect.height <= 0 || drawnByPhosphor) return;
    refreshStyle();
    paintGrid(list, plotRect);
}

} // namespace qv
