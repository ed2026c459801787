// The styled text document over 100 KB (2,000 lines) of DejaVu Sans at 12
// pixels, wrapped at 600 pixels: setting the text with its full layout,
// typing one character in the middle, and painting the visible part into a
// draw list through a listener that draws as an owner does.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "base/virtual_file_system.h"
#include "bench/ui/text/bench_font.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/core/widget.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_draw.h"

namespace {

struct Setup {
    Setup() {
        if (!font.open()) return;
        description = font.registry.defaultFont();
        description.fillDefaults();
        std::mt19937 random(121);
        const char* words[] = {"the",    "filter",     "cutoff", "resonance",   "envelope",
                               "voice",  "oscillator", "drift",  "a",           "of",
                               "sweeps", "and",        "(slow)", "tone-colour", "x2"};
        while (text.size() < 100 * 1024) {
            std::string line;
            while (line.size() < 48) line += std::string(words[random() % 15]) + ' ';
            text += line + '\n';
        }
        ok = true;
    }
    static Setup& instance() {
        static Setup s;
        return s;
    }
    void open(qv::StyleEdit& doc) {
        doc.setMultiline(true);
        doc.setWrap(true);
        doc.setCrLf(false);
        doc.setVisibleSize(600, 400);
        doc.setFont(description);
    }
    qv::bench::BenchFont font;
    jx::FontDescription description;
    std::string text;
    bool ok = false;
};

void BM_StyleEditSetText(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::StyleEdit doc;
    s.open(doc);
    for (auto _ : state) {
        doc.setText(s.text);
        benchmark::DoNotOptimize(doc.contentHeight);
    }
    state.counters["blocks"] = double(doc.blockCount());
}
BENCHMARK(BM_StyleEditSetText)->Unit(benchmark::kMillisecond);

void BM_StyleEditTypeInTheMiddle(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::StyleEdit doc;
    s.open(doc);
    doc.setText(s.text);
    const int32_t middle = int32_t(s.text.size() / 2);
    for (auto _ : state) {
        state.PauseTiming();
        doc.setCaretOffset(middle, true, false);
        state.ResumeTiming();
        doc.insertCodepoint('k', 0);
        state.PauseTiming();
        doc.handleKey(qv::kKeyBackspace, 0, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StyleEditTypeInTheMiddle)->Unit(benchmark::kMicrosecond);

// Draws as the edit field does: text runs through drawText, rectangles filled.
struct DrawListListener : qv::StyleEditListener {
    qv::DrawList* list = nullptr;
    void invalidate(const jx::Rect&) override {}
    void drawString(qv::QVWidget*, jx::Vec2F p, qv::Font* f, uint32_t c, jx::StringView t) override {
        qv::TextDrawParams params;
        params.initWithFont2(f);
        params.colour = c;
        qv::drawText(*list, params, p.x, p.y, t);
    }
    void drawCaretCharacter(qv::QVWidget*, jx::Vec2F, qv::Font*, jx::StringView) override {}
    void strokeRect(qv::QVWidget*, const jx::Rect&, uint32_t, float) override {}
    void fillRect(qv::QVWidget*, const jx::Rect& r, uint32_t c) override { list->fillRectInt(r, c); }
    void paintSelectionRect(qv::QVWidget*, const jx::Rect& r, int32_t) override {
        list->fillRectInt(r, 0x40FF0000u);
    }
    void paintMarkerRect(qv::QVWidget*, const jx::Rect& r, int32_t) override {
        list->fillRectInt(r, 0x40FF0000u);
    }
    void paintGutterBackground(qv::QVWidget*, const jx::Rect&) override {}
    void paintCaret(qv::QVWidget*, const jx::Rect& r) override { list->fillRectInt(r, 0xFF000000u); }
    void scrollBy(int32_t, int32_t, int32_t) override {}
    void onContentChanged(uint32_t) override {}
    void startCaretBlink() override {}
    void stopCaretBlink() override {}
    void onSelectionPress(bool) override {}
};

void BM_StyleEditPaintVisible(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::DrawContext* context = qv::DrawContext::create(nullptr, nullptr);
    qv::DrawContext::setCurrent(context);
    qv::DrawList list;
    list.listHandle = context->allocateList(0);
    DrawListListener listener;
    listener.list = &list;
    {
        qv::StyleEdit doc;
        s.open(doc);
        doc.setText(s.text);
        doc.setListener(&listener);
        doc.scrollY = doc.contentHeight / 2;
        doc.selectRange(int32_t(s.text.size() / 2), int32_t(s.text.size() / 2) + 400);
        for (auto _ : state) {
            list.clear();
            doc.paint(nullptr, {0, 0, 600, 400}, doc.fontDescription, 0xFF000000u);
        }
        doc.setListener(nullptr);
    }
    list.clear();
    qv::DrawContext::setCurrent(nullptr);
    context->destroy();
}
BENCHMARK(BM_StyleEditPaintVisible)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
