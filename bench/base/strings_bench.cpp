/*
 * Times copying, building and formatting strings, turning numbers and ids to and from text, UTF-8
 * conversion and variant parsing. Fixed inputs are prepared before the timed loop, and a result of
 * each pass goes through DoNotOptimize so the compiler cannot drop the work. The benchmarks are
 * independent and share only a constant label. Some form pairs: the two copies use the same label,
 * and the two formatters write similar text by different routes.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "base/immutable_string.h"
#include "base/string_builder.h"
#include "base/string_format.h"
#include "base/text_id.h"
#include "base/utf16.h"
#include "base/variant.h"

namespace {

const char kLongText[] = "A reasonably long widget label that is well beyond any small-string buffer";

// Copies share the block: the cost is one atomic increment and decrement.
void BM_ImmutableStringCopy(benchmark::State& state) {
    jx::ImmutableString s(kLongText);
    for (auto _ : state) {
        jx::ImmutableString copy = s;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ImmutableStringCopy);

void BM_StdStringCopy(benchmark::State& state) {
    std::string s(kLongText);
    for (auto _ : state) {
        // The label is too long for the in-place buffer of the common standard libraries, so each
        // copy allocates, copies the characters and frees.
        std::string copy = s;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy);

void BM_BuilderAppendChar(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // A new builder per pass, so growth from empty is timed along with the appends.
        jx::StringBuilder b;
        for (size_t i = 0; i < n; ++i) b.appendChar('x');
        jx::ImmutableString s = b.take();
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_BuilderAppendChar)->Arg(64)->Arg(4096);

void BM_FormatImmutable(benchmark::State& state) {
    jx::ImmutableString name("Cutoff");
    int i = 0;
    for (auto _ : state) {
        // The rising number changes the text on each pass, so the same result is not formatted
        // over and over.
        jx::ImmutableString s = jx::formatImmutable("{} = {} Hz ({})", name, i++, 0.125);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatImmutable);

void BM_SetFormattedPrintf(benchmark::State& state) {
    jx::ImmutableString s;
    int i = 0;
    for (auto _ : state) {
        // Writes into one string that lives across passes, unlike the benchmark above, which makes
        // a new one each time. The first pass gives "Cutoff = 0 Hz (0.125)".
        jx::ImmutableString::setFormatted(s, "%s = %d Hz (%g)", "Cutoff", i++, 0.125);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_SetFormattedPrintf);

void BM_FromDouble(benchmark::State& state) {
    double v = 0.1;
    for (auto _ : state) {
        jx::ImmutableString s = jx::ImmutableString::fromDouble(v);
        // Moves through 0.1, 1.35, 2.6 and onwards, so the conversion sees a new value on each
        // pass.
        v += 1.25;
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FromDouble);

void BM_TextIdRunTime(benchmark::State& state) {
    // Held in a string object, so the id is computed from its text in the loop and not from a
    // literal.
    jx::ImmutableString s("background-color");
    for (auto _ : state) benchmark::DoNotOptimize(QVID(s).value);
}
BENCHMARK(BM_TextIdRunTime);

void BM_Utf8ToWide(benchmark::State& state) {
    std::string text;
    // Every third character takes two bytes, which mixes the ASCII and multi-byte paths. For 32
    // characters, 11 are two-byte and 21 are ASCII, making 43 bytes of UTF-8.
    for (int i = 0; i < state.range(0); ++i) text += (i % 3 == 0) ? "\xC3\xA9" : "a";
    // Reused between passes, so memory it already has can serve the next conversion.
    std::u16string target;
    for (auto _ : state) {
        jx::utf8ToWideInto(text, target);
        benchmark::DoNotOptimize(target.data());
    }
    // Counts UTF-8 bytes read, not UTF-16 units written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToWide)->Arg(32)->Arg(4096);

void BM_VariantParse(benchmark::State& state) {
    const jx::ImmutableString texts[] = {jx::ImmutableString("42"), jx::ImmutableString("-3.5"),
                                         jx::ImmutableString("true"), jx::ImmutableString("1, 2, 3, 4"),
                                         jx::ImmutableString("some label")};
    jx::Variant v;
    size_t i = 0;
    for (auto _ : state) {
        // Takes the texts in turn, so the result averages over the five kinds. The 5 has to match
        // the length of the array. The variant is reused, so a parse also replaces the value left
        // by the one before.
        v.parse(texts[i++ % 5]);
        benchmark::DoNotOptimize(v.type());
    }
}
BENCHMARK(BM_VariantParse);

} // namespace
BENCHMARK_MAIN();
