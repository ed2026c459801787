// Text through the system back end (FreeType, fontconfig, HarfBuzz) in
// DejaVu Sans 12 px: a 100 KB document of 80-byte Latin lines with a combining
// sequence, a flag or a ZWJ sequence about every 40 bytes measured line by
// line with shaping mode 1, beside hb_shape of the same lines; shapeRun of
// a cached 8-byte range beside a miss; and measuring 10,000 distinct labels.
// Skips itself without fonts-dejavu-core.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/virtual_file_system.h"
#include "text_bench_support.h"
#include "ui/text/fonts/font_renderer_freetype.h"
#include "ui/text/fonts/run_shaping.h"
#include "ui/text/text_draw.h"

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FaceDeleter {
    void operator()(qv::Face* f) const { delete f; }
};

// DejaVu Sans at 12 px through the system back end (the machine's
// configuration, for fallback faces).
struct System {
    System() {
        if (!std::ifstream(kSans).good()) return;
        if (!jx::virtualFileSystem().memoryFileSystem()) jx::virtualFileSystem().mountDefaults();
        backEnd = std::make_unique<qv::FontRendererFreeType>();
        face.reset(backEnd->createFaceFromFile(jx::StringView(kSans), 0, 0));
        if (face) font = backEnd->createFont(*face, 12);
    }
    static System& instance() {
        static System s;
        return s;
    }
    void params(qv::TextDrawParams& p, uint8_t shapingMode) const {
        font->addRef();
        p.initWithFont(font, 17);
        p.renderMode = 0;
        p.shapingMode = shapingMode;
    }
    std::unique_ptr<qv::FontRendererFreeType> backEnd;
    std::unique_ptr<qv::Face, FaceDeleter> face;
    qv::Font* font = nullptr;
};

const std::vector<std::string>& document() {
    static const std::vector<std::string> lines = [] {
        const char* words[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                               "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                               "incididunt", "ut",    "labore", "et"};
        const char* clusters[] = {"e\xCC\x81",                                     // e + combining acute
                                  "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",              // a flag
                                  "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"}; // ZWJ sequence
        std::mt19937 random(11);
        std::vector<std::string> out;
        size_t total = 0;
        while (total < 100 * 1024) {
            std::string line;
            size_t sinceCluster = 0;
            while (line.size() < 80) {
                const std::string w = words[random() % 16];
                line += w + ' ';
                sinceCluster += w.size() + 1;
                if (sinceCluster >= 40) line += std::string(clusters[random() % 3]) + ' ', sinceCluster = 0;
            }
            total += line.size();
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

void BM_MeasureDocumentShaped(benchmark::State& state) {
    System& s = System::instance();
    if (!s.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::TextDrawParams p;
    s.params(p, 1);
    for (auto _ : state)
        for (const std::string& line : document())
            benchmark::DoNotOptimize(qv::measureText(p, jx::StringView(line)));
    state.counters["lines"] = double(document().size());
}
BENCHMARK(BM_MeasureDocumentShaped)->Unit(benchmark::kMillisecond);

void BM_HarfBuzzShapeDocument(benchmark::State& state) {
    if (!std::ifstream(kSans).good()) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::bench::HarfBuzzShaper hb(kSans);
    for (auto _ : state) benchmark::DoNotOptimize(hb.shape(document()));
}
BENCHMARK(BM_HarfBuzzShapeDocument)->Unit(benchmark::kMillisecond);

// An 8-byte range shaped again and again (a cache hit), and a new one
// every time (a miss: 100,000 distinct ranges, far more than the cache).
void BM_ShapeRun(benchmark::State& state) {
    System& s = System::instance();
    if (!s.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    const bool miss = state.range(0) != 0;
    std::vector<std::string> texts;
    for (int i = 0; i < (miss ? 100000 : 1); ++i) {
        std::string t = "e\xCC\x81" + std::to_string(10000 + i);
        texts.push_back(t.substr(0, 8));
    }
    qv::GlyphRun run;
    size_t next = 0;
    for (auto _ : state) {
        const std::string& t = texts[next];
        next = next + 1 == texts.size() ? 0 : next + 1;
        run.glyphs.clear();
        float pen = 0;
        benchmark::DoNotOptimize(qv::shapeRun(*s.font, jx::StringView(t), 0, 8, 0, pen, run, nullptr));
    }
    state.SetLabel(miss ? "miss" : "hit");
}
BENCHMARK(BM_ShapeRun)->Arg(0)->Arg(1)->ArgNames({"miss"})->Unit(benchmark::kNanosecond);

void BM_MeasureLabels(benchmark::State& state) {
    System& s = System::instance();
    if (!s.font) return state.SkipWithError("fonts-dejavu-core is not installed");
    qv::TextDrawParams p;
    s.params(p, 0);
    for (auto _ : state)
        for (const std::string& label : qv::bench::distinctLabels())
            benchmark::DoNotOptimize(qv::measureText(p, jx::StringView(label)));
    state.counters["labels"] = double(qv::bench::distinctLabels().size());
}
BENCHMARK(BM_MeasureLabels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
