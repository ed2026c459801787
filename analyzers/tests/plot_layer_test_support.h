#pragma once
// The plot layers' tests: a plot root of a given size on the logarithmic
// axis with a spectrum, painted into a recording list; DejaVu Sans as the
// widgets' font; readers of filled rectangles, path boxes and text runs
// (with the texts compared through the glyphs the font lays out).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "analyzers/plot_layer_support.h"
#include "audio_ui/waveform_plot_root.h"
#include "base/font_face.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/text/text_draw.h"

namespace kmo_test {

struct Box {
    float x = 0, y = 0, w = 0, h = 0, radius = 0;
};

class PlotLayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hasFonts = fonts.open();
        root.setRect({0, 0, 1000, 300});
        root.setLogFrequency(true);
        root.setRangeY(-120.0f, 6.0f);
        showRange(20.0, 20000.0);
        if (hasFonts) setFontSize(12);
    }
    void TearDown() override {
        qv::QVWidget::setHoveredWidget(nullptr, false);
        root.layers().removeAll();
    }
    void showRange(double lo, double hi) { root.setVisibleValueRange(lo, hi); }
    void setFontSize(double px) {
        jx::FontDescription d = fonts.registry.defaultFont();
        d.setSize(px);
        root.setFontDescription(d);
    }
    void hover(int32_t x, int32_t y) {
        qv::QVWidget::setHoveredWidget(&root, false);
        qv::QVWidget::setPointerPosition({x, y});
    }
    jx::Rect plot() const { return root.getPlotRect(); }
    // A full paint of the root (columns, layers and trace).
    void paintRoot() {
        rec.list.clear();
        qv::PaintProps props;
        root.onPaint(rec.list, props);
    }
    std::vector<qv::test::RectCommand> rectsOf(uint32_t colour) const {
        std::vector<qv::test::RectCommand> out;
        for (const auto& r : rec.rects())
            if (r.colour == colour) out.push_back(r);
        return out;
    }
    std::vector<Box> roundedBoxes() const {
        std::vector<Box> out;
        for (const auto& f : rec.floatsOf(qv::kOpRoundedRect, 5))
            out.push_back({f[0], f[1], f[2], f[3], f[4]});
        return out;
    }
    // The glyphs the root's font lays out for a text.
    std::vector<uint16_t> glyphsFor(const std::string& text, float size) {
        qv::TextDrawParams p;
        jx::FontDescription d = fonts.registry.defaultFont();
        d.setSize(size);
        p.initWithFont(fonts.registry.getFont(d, 7), 17);
        qv::GlyphRun run;
        qv::layoutGlyphRun(run, p, 0, jx::StringView(text.data(), text.size()));
        std::vector<uint16_t> out;
        for (const auto& g : run.glyphs) out.push_back(g.glyph);
        return out;
    }
    // The text runs that read the text (in the font size given), with the
    // translations followed; y is the run's top (its baseline less the ascent).
    std::vector<qv::test::GlyphCommand> runsOf(const std::string& text, float size = 12) {
        const std::vector<uint16_t> want = glyphsFor(text, size);
        std::vector<qv::test::GlyphCommand> out;
        std::vector<std::pair<float, float>> stack;
        float tx = 0, ty = 0;
        rec.each([&](uint32_t op, const uint8_t* p, const qv::DrawListRecord& r) {
            if (op == qv::kOpSave) stack.push_back({tx, ty});
            if (op == qv::kOpRestore && !stack.empty()) std::tie(tx, ty) = stack.back(), stack.pop_back();
            if (op == qv::kOpTranslate) tx += qv::readField<float>(p, 0), ty += qv::readField<float>(p, 4);
            if (op != qv::kOpGlyphs) return;
            auto* font = qv::readField<qv::Font*>(p, 0);
            qv::test::GlyphCommand g{tx + qv::readField<float>(p, 8),
                                     ty + qv::readField<float>(p, 12) - (font ? font->ascent() : 0.0f),
                                     qv::readField<uint32_t>(p, 16),
                                     {}};
            const uint32_t offset = qv::readField<uint32_t>(p, 20), count = qv::readField<uint32_t>(p, 24);
            std::vector<uint16_t> got;
            for (uint32_t i = 0; i < count; ++i) {
                const auto glyph = qv::readField<qv::GlyphRecord>(r.glyphs, offset + 8 * i);
                if (i == 0) g.x += glyph.pen; // the pen of the first glyph is where the text starts
                got.push_back(glyph.glyph);
            }
            if (got == want) out.push_back(g);
        });
        return out;
    }

    qv::ScopedWidgetContext scoped;
    qv::test::LabelFonts fonts;
    bool hasFonts = false;
    qv::test::RecordingList rec;
    qv::QVWaveformPlotRoot root;
};

} // namespace kmo_test
