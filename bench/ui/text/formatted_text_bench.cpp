// The "ansi" parser over 1 MB of log text: records with a level colour
// sequence in front, some bold words and resets, as the log view shows
// them. Bytes per second is the figure; the floor is 50 MB/s.
// The "bbcode" parser over hostile text: 100,000 "[b]" then 100,000
// "[/i]" (closes of a kind the stack never holds), and 1 MB of '['; both
// are linear, the goal is under 50 ms each in release.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "ui/text/formatted_text.h"

namespace {

const std::string& logText() {
    static const std::string text = [] {
        static const char* const kLevels[] = {"\x1b[90m", "\x1b[37m", "\x1b[33m", "\x1b[31;1m"};
        static const char* const kWords[] = {"voice",    "filter", "cutoff", "envelope", "buffer",
                                             "underrun", "preset", "loaded", "midi",     "note"};
        std::mt19937 rng(7);
        std::string s;
        s.reserve(1 << 20);
        while (s.size() < (1u << 20)) {
            s += kLevels[rng() % 4];
            s += "12:04:05.123 ";
            for (int w = 0, n = 4 + int(rng() % 8); w < n; ++w) {
                if (rng() % 10 == 0) s += "\x1b[1m";
                s += kWords[rng() % 10];
                if (rng() % 10 == 0) s += "\x1b[22m";
                s += ' ';
            }
            s += "\x1b[0m\n";
        }
        s.resize(1u << 20);
        return s;
    }();
    return text;
}

using Parser = void (*)(jx::StringView, jx::StringBuilder&, std::vector<qv::FormattedRun>&);

// Parses the text once per iteration; the run count of the last parse.
size_t run(benchmark::State& state, Parser parse, const std::string& text) {
    jx::StringBuilder display;
    std::vector<qv::FormattedRun> runs;
    for (auto _ : state) {
        parse(jx::StringView(text), display, runs);
        benchmark::DoNotOptimize(display.length());
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    return runs.size();
}

void BM_AnsiParse1MB(benchmark::State& state) {
    state.counters["runs"] = double(run(state, qv::parseAnsiText, logText()));
}
BENCHMARK(BM_AnsiParse1MB)->Unit(benchmark::kMillisecond);

void BM_BbcodeUnmatchedCloses(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "[b]";
    for (int i = 0; i < 100000; ++i) text += "[/i]";
    run(state, qv::parseBbcodeText, text);
}
BENCHMARK(BM_BbcodeUnmatchedCloses)->Unit(benchmark::kMillisecond);

void BM_BbcodeOpenBrackets1MB(benchmark::State& state) {
    run(state, qv::parseBbcodeText, std::string(size_t(1) << 20, '['));
}
BENCHMARK(BM_BbcodeOpenBrackets1MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
