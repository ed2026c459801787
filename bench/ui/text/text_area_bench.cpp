// Painting a text area that holds 1 MB of the log view's "ansi" text
// (records with a level colour, some bold words, about 20,000 lines) in
// DejaVu Sans at 12 pixels, scrolled to the middle: a 400-pixel paint clip
// and a 40-pixel one (a few rows changed). Only the rows the clip meets are
// laid out and the formatted runs of the visible range are found by
// halving, so both stay far below a millisecond (about 270 and 40 us on
// the build machines) and the small clip costs a fraction of the large one.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "base/virtual_file_system.h"
#include "bench/ui/text/bench_font.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "ui/style/paint_props.h"
#include "ui/text/formatted_text.h"
#include "ui/text/text_area.h"

namespace {

struct Setup {
    Setup() {
        if (!font.open()) return;
        static const char* const kLevels[] = {"\x1b[90m", "\x1b[37m", "\x1b[33m", "\x1b[31;1m"};
        static const char* const kWords[] = {"voice",    "filter", "cutoff", "envelope", "buffer",
                                             "underrun", "preset", "loaded", "midi",     "note"};
        std::mt19937 rng(7);
        while (text.size() < (1u << 20)) {
            text += kLevels[rng() % 4];
            text += "12:04:05.123 ";
            for (int w = 0, n = 4 + int(rng() % 8); w < n; ++w) {
                if (rng() % 10 == 0) text += "\x1b[1m";
                text += kWords[rng() % 10];
                if (rng() % 10 == 0) text += "\x1b[22m";
                text += ' ';
            }
            text += "\x1b[0m\n";
        }
        ok = true;
    }
    static Setup& instance() {
        static Setup s;
        return s;
    }
    qv::bench::BenchFont font;
    std::string text;
    bool ok = false;
};

void BM_TextAreaPaintScrolled(benchmark::State& state) {
    Setup& s = Setup::instance();
    if (!s.ok) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::DrawContext* context = qv::DrawContext::create(nullptr, nullptr);
    qv::DrawContext::setCurrent(context);
    qv::DrawList list;
    list.listHandle = context->allocateList(0);
    {
        qv::QVTextArea area;
        area.setRect({0, 0, 600, 400});
        area.setTextFormat(qv::kTextFormatAnsi);
        area.setText(jx::ImmutableString(jx::StringView(s.text)));
        area.updateFont();
        area.ensureLines();
        area.contentOffset.y = area.lineHeight() * int32_t(area.lines.size() / 2);
        qv::PaintProps props;
        props.textColor = 0xFF000000u;
        props.clip = {0, 0, 600, int32_t(state.range(0))};
        for (auto _ : state) {
            list.clear();
            area.onPaint(list, props);
        }
        state.counters["lines"] = double(area.lines.size());
    }
    list.clear();
    qv::DrawContext::setCurrent(nullptr);
    context->destroy();
}
BENCHMARK(BM_TextAreaPaintScrolled)->Arg(400)->Arg(40)->ArgNames({"clip"})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
