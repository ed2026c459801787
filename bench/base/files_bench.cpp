// Throughput of the node-tree text parser, path normalisation and opens
// in the memory file system.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/memory_file_system.h"
#include "base/node_text_parser.h"

namespace {

// A widget-tree text of the kind resource files hold.
std::string widgetText(int blocks) {
    // Each block is a layout at the left margin with a label and a button one tab deeper, their
    // properties two tabs deep. The block number goes into the label text and the button id, so
    // blocks are not identical.
    std::string t;
    for (int i = 0; i < blocks; ++i) {
        t += "QVBoxLayout\n\taxis y\n\tpadding 3 8 3 8\n\tcss-class: \"flat narrow\"\n";
        t += "\tQVLabel\n\t\ttext: \"Label number " + std::to_string(i) +
             "\"\n\t\tlp: width: 20, height: 14\n";
        t += "\t# a comment line\n\tQVButton\n\t\tid: @button" + std::to_string(i) + "\n\t\tcolor: #ff8800\n";
    }
    return t;
}

// Receives the parser's callbacks and does almost nothing in them, so the time measured is the
// parser's own.
class CountingTarget : public jx::ParserTarget {
public:
    void onError(const jx::TextPosition&, jx::StringView) override {}
    void onComment(const jx::TextPosition&, jx::StringView) override {}
    void onToken(const jx::TextPosition&, jx::StringView, jx::Variant&) override { ++tokens; }
    void enter() override {}
    void leave() override {}
    int64_t tokens = 0;
};

void BM_ParseNodeText(benchmark::State& state) {
    const std::string text = widgetText(int(state.range(0)));
    jx::NodeTextParser parser;
    for (auto _ : state) {
        // A new stream and target per pass start reading and counting from the beginning, while
        // the parser object is reused. The stream is given a pointer into text, which has to stay
        // unchanged meanwhile.
        jx::DataParserStream stream(text.data(), int32_t(text.size()));
        CountingTarget target;
        parser.parseStream(stream, target);
        benchmark::DoNotOptimize(target.tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseNodeText)->Arg(16)->Arg(1024);

void BM_NormalizePath(benchmark::State& state) {
    // The mix covers plain absolute paths, doubled slashes with dot segments, a drive path with
    // backslashes, and leading parent steps.
    const std::vector<std::string> paths = {"/resources/ostrel/strip.css", "a//b/./c/../d/",
                                            "C:\\Users\\x\\AppData", "../../x/y/z.txt",
                                            "/resources/qvaudio/cursors/knob.cur"};
    size_t i = 0;
    for (auto _ : state) {
        // Takes the paths in turn, so the result is an average over the five and not the cost of
        // one kind.
        jx::FilePath p = jx::FilePath::fromView(paths[i++ % paths.size()]);
        benchmark::DoNotOptimize(p.text().data());
    }
}
BENCHMARK(BM_NormalizePath);

void BM_MemoryLookup(benchmark::State& state) {
    jx::MemoryFileSystem fs;
    std::vector<std::string> names;
    static const char kData[] = "x";
    for (int i = 0; i < state.range(0); ++i) {
        // Spreads the files over 16 directories with unique names: 17 becomes
        // /resources/set1/file17.css. With 4,096 files each directory holds 256.
        names.push_back("/resources/set" + std::to_string(i % 16) + "/file" + std::to_string(i) + ".css");
        // The entries share the same static byte; length 1 leaves out the terminating zero.
        fs.addBlock(names.back(), kData, 1);
    }
    size_t i = 0;
    for (auto _ : state) {
        // Each name was added above, so failed lookups are not measured. The caller owns the
        // returned file, and its deletion is part of the time.
        jx::FileSystemFileI* f = fs.openRead(names[i++ % names.size()]);
        benchmark::DoNotOptimize(f);
        delete f;
    }
}
BENCHMARK(BM_MemoryLookup)->Arg(64)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
