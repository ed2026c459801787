// Tokenizing and parsing a generated style sheet of about 1 MiB: type,
// class and id selectors with descendant and child combinators, :hover
// and :focus, ::before, custom properties and var(), @media blocks,
// calc(), colour functions, transitions, shadows and gradients.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/css/css_parser.h"

namespace {

// Appends whole blocks until the size is reached. The size is tested before a block is added, so
// the text ends with a complete rule and may exceed the request by part of one block. The running
// number makes the panel, row and item class names differ from block to block.
std::string generatedSheet(size_t bytes) {
    std::string s = ":root { --gap: 4px; --ink: #334455; --accent: rgb(40 120 200); }\n";
    for (int i = 0; s.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        s += ".panel-" + n + " > Button.tool:hover, #main .row-" + n + " Label:focus {\n";
        s += "  padding: 2px var(--gap) 3px; margin: calc(100% - 2 * 4px) 0;\n";
        s += "  color: color-mix(in srgb, var(--accent) 40%, white); background-color: hsl(" + n +
             " 50% 40%);\n";
        s += "  border-radius: 4px / 2px; background-position: right 10%; opacity: 0.9;\n";
        s += "  transition: opacity 200ms ease-in, transform 0.3s 100ms;\n";
        s += "  box-shadow: inset 0 1px 2px -1px rgba(0, 0, 0, 0.5), 0 0 4px red;\n}\n";
        s += "Tree .item-" + n +
             "::before { content: \"x\"; background-image: linear-gradient(red, blue); }\n";
        // Blocks 0, 16, 32 and so on also get a media rule.
        if (i % 16 == 0)
            s += "@media (prefers-color-scheme: dark) { .panel-" + n +
                 " { color: rgb(from var(--ink) r g b / 50%); } }\n";
    }
    return s;
}

// Built on the first call and kept, so both benchmarks read the same bytes. They call this before
// their loops, which keeps the generation out of the measured time.
const std::string& sheetText() {
    static const std::string text = generatedSheet(1 << 20);
    return text;
}

void BM_TokenizeSheet(benchmark::State& state) {
    const std::string& text = sheetText();
    for (auto _ : state) {
        qv::css::CSSTokenizer tz;
        tz.init(text.data(), text.size());
        // The count gives the loop a result that the compiler must keep.
        size_t n = 0;
        while (tz.consume().type != qv::css::CSSTokenType::Eof) ++n;
        benchmark::DoNotOptimize(n);
    }
    // Bytes per iteration times iterations, reported as throughput, which stays comparable if the
    // sheet's size changes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenizeSheet)->Unit(benchmark::kMillisecond);

void BM_ParseSheet(benchmark::State& state) {
    const std::string& text = sheetText();
    for (auto _ : state) {
        // A new sheet for each iteration, so rules do not pile up; its destruction is timed too.
        qv::css::StyleSheet sheet;
        qv::css::parseStyleSheetText(text.data(), text.size(), sheet, nullptr, nullptr, nullptr, false,
                                     nullptr);
        benchmark::DoNotOptimize(sheet.rules.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
