// Text: measuring 10,000 distinct labels in DejaVu Sans 12 px (kerning on)
// beside HarfBuzz's hb_shape of the same strings over the same font data;
// breaking one long line into wrapped rows;
// the first and a repeated size calculation of 10,000 labels, alone and
// as the children of one vertical box laid out whole; and
// rasterising the printable ASCII glyphs at 16 px beside FreeType's
// unhinted rendering. Skips itself without fonts-dejavu-core.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/font_registry.h"
#include "base/virtual_file_system.h"
#include "bench/side_by_side.h"
#include "text_bench_support.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/text/fonts/font_renderer_stb.h"
#include "ui/text/label.h"
#include "ui/text/text_draw.h"

namespace {

// Compares the toolkit's text code with HarfBuzz and FreeType on the same strings and the same
// font file. The measuring and label benchmarks share one Fonts object, built on first use, whose
// registry reaches the widgets through a global pointer and a source hook. The glyph benchmarks
// read only the path from it and build their own back end or FreeType face. Setup stays ahead of
// the timed loops or in paused stretches, and counters turn iterations into rates.
constexpr uint32_t kRegular = 5u | (1u << 5) | (5u << 7);

// Opening the file is the test: an unreadable font gives an empty string, which the benchmarks
// take as the signal to skip.
std::string fontPath() {
    const char* p = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return std::ifstream(p).good() ? p : "";
}

const std::vector<std::string>& labels() {
    return qv::bench::distinctLabels();
}

// Holds the registry and the 12 px font shared between benchmarks; font stays null when the file
// is absent, so callers test it before use.
struct Fonts {
    Fonts() {
        // Mounts the defaults only when no memory file system exists yet, so an earlier mount is
        // kept.
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
        path = fontPath();
        if (path.empty()) return;
        // The renderer is registered before the font, and the font before the family id is looked
        // up for getFont.
        registry.addRenderer(new qv::FontRendererSTB());
        registry.addFont("DejaVu Sans", kRegular, jx::StringView(path), 0);
        registry.setDefaultFont("DejaVu Sans", 12);
        jx::FontDescription d;
        d.familyId = registry.familyIdOf("DejaVu Sans");
        d.setSize(12);
        font = registry.getFont(d, 7);
    }
    static Fonts& instance() {
        // Built on the first call and kept until the process exits, so later benchmarks meet the
        // same registry and whatever it holds by then.
        static Fonts f;
        return f;
    }
    std::string path;
    qv::FontRegistry registry;
    qv::Font* font = nullptr;
};

void BM_MeasureText(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    if (!f.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::TextDrawParams p;
    // The shared font gains one reference each time it is handed to a set of draw parameters.
    f.font->addRef();
    p.initWithFont(f.font, 17);
    p.renderMode = 0;
    for (auto _ : state)
        for (const std::string& s : labels()) benchmark::DoNotOptimize(qv::measureText(p, jx::StringView(s)));
    // kIsRate divides the total by the measured time: one pass over 10,000 labels in 5 ms reads as
    // 2,000,000 labels per second.
    state.counters["labels_per_second"] =
        benchmark::Counter(double(labels().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMillisecond);

// One long log line (64 to 512 KiB of words) broken into rows 600 pixels
// wide, eight rows a call, as a wrapped text area does: the time per KiB
// stays flat as the line grows.
void BM_BreakALongLine(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    if (!f.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::TextDrawParams p;
    f.font->addRef();
    p.initWithFont(f.font, 17);
    // The label picked is the current length modulo 10,000, so the text is the same in every run.
    // A label with its space is at most 29 bytes (24 + 4 digits + 1), so the line ends at most 28
    // bytes over the wanted size.
    std::string line;
    while (line.size() < size_t(state.range(0)) * 1024) line += labels()[line.size() % labels().size()] + ' ';
    int64_t rows = 0;
    for (auto _ : state) {
        qv::TextRow out[8];
        const char* at = line.data();
        const char* end = line.data() + line.size();
        while (at < end) {
            const int32_t got = qv::breakTextRows(p, jx::StringView(at, size_t(end - at)), 600, out, 8);
            // Leaves the loop when no row came back or the last row does not lead past the current
            // position; otherwise the same text would be broken forever. After a full call the
            // next one starts at out[7].next.
            if (got <= 0 || !out[got - 1].next || out[got - 1].next <= at) break;
            rows += got;
            at = out[got - 1].next;
        }
    }
    state.counters["KiB_per_second"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The passes break the same line, so the total over the iterations gives the rows of one pass.
    state.counters["rows"] = double(rows) / double(state.iterations());
}
BENCHMARK(BM_BreakALongLine)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzShape(benchmark::State& state) {
    const std::string path = fontPath();
    if (path.empty()) return state.SkipWithError("fonts-dejavu-core is not installed");
    // The file is loaded and the shaper built once, outside the timed loop.
    qv::bench::HarfBuzzShaper hb(path.c_str());
    // 12 * 64 = 768 units per em puts positions in 64ths of a pixel at 12 px, instead of the
    // font's own units.
    hb_font_set_scale(hb.font, 12 * 64, 12 * 64);
    for (auto _ : state) benchmark::DoNotOptimize(hb.shape(labels()));
    state.counters["labels_per_second"] =
        benchmark::Counter(double(labels().size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HarfBuzzShape)->Unit(benchmark::kMillisecond);

// The source lambdas below capture nothing and read the registry from here, so this is set before
// the hook is installed.
qv::FontRegistry* gRegistry = nullptr;

// 10,000 new labels sized once (fonts resolved, texts measured), and the
// same labels sized again with their texts unchanged.
void BM_LabelSizes(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    if (!f.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    gRegistry = &f.registry;
    qv::QVWidget::fontRegistrySource = [] { return gRegistry; };
    const bool repeated = state.range(0) != 0;
    std::vector<std::unique_ptr<qv::QVLabel>> kept;
    auto make = [&] {
        std::vector<std::unique_ptr<qv::QVLabel>> out;
        for (const std::string& s : labels()) {
            out.push_back(std::make_unique<qv::QVLabel>());
            out.back()->setText(jx::ImmutableString(jx::StringView(s)));
        }
        return out;
    };
    // Sizes the labels once before timing, so the first timed pass already finds them measured.
    if (repeated) {
        kept = make();
        qv::PreferredSize size;
        for (auto& l : kept) l->calculateContentPreferredSize(size, {});
    }
    for (auto _ : state) {
        // New labels for each iteration, made with the clock stopped; the assignment also destroys
        // the previous 10,000 in the pause.
        if (!repeated) {
            state.PauseTiming();
            kept = make();
            state.ResumeTiming();
        }
        qv::PreferredSize size;
        for (auto& l : kept) {
            l->calculateContentPreferredSize(size, {});
            benchmark::DoNotOptimize(size.prefWidth);
        }
    }
    // The labels go first, while the registry source is still set.
    kept.clear();
    qv::QVWidget::fontRegistrySource = nullptr;
}
// Argument 0 times new labels in each iteration, argument 1 the same labels over and over.
BENCHMARK(BM_LabelSizes)->Arg(0)->Arg(1)->ArgNames({"repeated"})->Unit(benchmark::kMillisecond);

// 10,000 labels in one vertical box: the first layout (fonts resolved,
// texts measured, children placed), and a repeated layout of the whole box
// with the texts unchanged.
void BM_LabelsInABox(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    if (!f.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    gRegistry = &f.registry;
    qv::QVWidget::fontRegistrySource = [] { return gRegistry; };
    qv::ScopedWidgetContext scoped;
    const bool repeated = state.range(0) != 0;
    std::unique_ptr<qv::QVBoxLayout> box;
    // Replaces the whole box, so the previous one is destroyed here too; in the timed loop this
    // runs with the clock stopped.
    auto make = [&] {
        box = std::make_unique<qv::QVBoxLayout>(qv::QVBoxLayout::kAxisY);
        for (const std::string& s : labels()) {
            auto* l = new qv::QVLabel();
            l->setText(jx::ImmutableString(jx::StringView(s)));
            box->insertChild(l, 0, nullptr, 0);
        }
        // 200,000 px over 10,000 labels allows 20 px for each.
        box->setRect({0, 0, 400, 200000});
    };
    // The first layout happens here, untimed, so the loop sees only repeated ones.
    if (repeated) {
        make();
        box->relayoutAtSize();
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Either a new box or the old one with its layout invalidated; both are prepared in the
        // pause, leaving relayoutAtSize alone on the clock.
        if (!repeated)
            make();
        else
            box->invalidateLayout(3, false);
        state.ResumeTiming();
        box->relayoutAtSize();
        benchmark::DoNotOptimize(box->lastChild()->rect.y);
    }
    const qv::QVWidget* last = box->lastChild();
    // With equal heights the last label has 9,999 above it: at 15 px its top must be at 149,985 or
    // lower. The check comes before box.reset(), as last points into the box.
    if (last->rect.height <= 0 || last->rect.y < 9999 * last->rect.height)
        state.SkipWithError("the box did not stack the labels");
    box.reset();
    qv::QVWidget::fontRegistrySource = nullptr;
}
BENCHMARK(BM_LabelsInABox)->Arg(0)->Arg(1)->ArgNames({"repeated"})->Unit(benchmark::kMillisecond);

// The printable ASCII glyphs of DejaVu Sans at 16 px through our back end.
struct PortableAscii {
    // The members are initialised in declaration order, so backEnd must stay ahead of face, and
    // face ahead of font. Handles are looked up here, which keeps the lookup out of rasterizeAll.
    // Code points 33 to 126 make 94 glyphs; the space is left out.
    explicit PortableAscii(const std::string& path)
        : face(backEnd.createFaceFromFile(jx::StringView(path), 0, kRegular)),
          font(backEnd.createFont(*face, 16)) {
        for (uint32_t cp = 33; cp < 127; ++cp) handles.push_back(face->glyphForCodePoint(cp));
        font->growGlyphs();
    }
    void rasterizeAll() {
        for (qv::GlyphHandle h : handles) {
            qv::AsyncGlyphResult r;
            qv::FontGlyph g;
            benchmark::DoNotOptimize(backEnd.rasterizeGlyph(*font, r, g, *face->glyph(h)));
        }
    }
    qv::FontRendererSTB backEnd;
    std::unique_ptr<qv::Face> face;
    qv::Font* font;
    std::vector<qv::GlyphHandle> handles;
};

// The same glyphs through FreeType alone, unhinted.
struct FreeTypeAscii {
    explicit FreeTypeAscii(const std::string& path) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
        // A width of 0 means the same as the height, so both are 16 px.
        FT_Set_Pixel_Sizes(face, 0, 16);
    }
    ~FreeTypeAscii() {
        // The face belongs to the library and is released before it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    void rasterizeAll() {
        for (uint32_t cp = 33; cp < 127; ++cp) {
            // NO_BITMAP asks for the outline even if the font carries a bitmap at this size, so
            // the render call has to rasterise. The slot is reused: each load replaces the
            // previous glyph's bitmap.
            FT_Load_Char(face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Library library;
    FT_Face face;
};

void BM_RasterizeAsciiPortable(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    // Tests the path and not the font, since only the file is needed here.
    if (f.path.empty()) return state.SkipWithError("fonts-dejavu-core is not installed");
    PortableAscii ours(f.path);
    for (auto _ : state) ours.rasterizeAll();
    state.counters["glyphs_per_second"] = benchmark::Counter(
        double(ours.handles.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeAsciiPortable)->Unit(benchmark::kMicrosecond);

void BM_RasterizeAsciiFreeType(benchmark::State& state) {
    const std::string path = fontPath();
    if (path.empty()) return state.SkipWithError("fonts-dejavu-core is not installed");
    FreeTypeAscii reference(path);
    for (auto _ : state) reference.rasterizeAll();
    // 94 is the number of code points from 33 to 126, the same set PortableAscii holds in handles.
    state.counters["glyphs_per_second"] =
        benchmark::Counter(94.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeAsciiFreeType)->Unit(benchmark::kMicrosecond);

// Goal: the printable ASCII glyphs at 16 px in at most 1.1x FreeType's time,
// the two rasterising the whole set in turn.
void BM_RasterizeAsciiVsFreeType(benchmark::State& state) {
    Fonts& f = Fonts::instance();
    if (f.path.empty()) return state.SkipWithError("fonts-dejavu-core is not installed");
    // Both sides are built before the comparison, so the two callbacks only rasterise.
    PortableAscii ours(f.path);
    FreeTypeAscii reference(f.path);
    kmo_bench::sideBySide(
        state, 1.1, 4, [&] { ours.rasterizeAll(); }, [&] { reference.rasterizeAll(); });
}
BENCHMARK(BM_RasterizeAsciiVsFreeType)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
