// Compiling and evaluating the texts a number field applies: ours
// (evaluateExpression) beside muparser's SetExpr plus Eval over the same
// 64 expressions of their common grammar. Floor: ours is not slower.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <string>
#include <vector>

#include "ui/editors/expression.h"

namespace {

// Built once and shared, so both evaluators get identical texts and the string building stays
// outside the timed loops.
const std::vector<std::string>& expressions() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        const char* shapes[] = {"1.5*(2+3)/4",      "sqrt(2)*sin(0.5)+cos(0.25)", "(1+2)*(3+4)*(5+6)",
                                "exp(1.5)-ln(2.5)", "abs(3.25-7.5)/tan(0.75)",    "100/3",
                                "0.5+0.25+0.125",   "sin(cos(tan(0.1)))"};
        // Each of the eight shapes occurs eight times, with a different number added: i = 9 gives
        // "sqrt(2)*sin(0.5)+cos(0.25)+9". No two texts are equal.
        for (int i = 0; i < 64; ++i) out.push_back(std::string(shapes[i % 8]) + "+" + std::to_string(i));
        return out;
    }();
    return texts;
}

void BM_OurEvaluator(benchmark::State& state) {
    const auto& texts = expressions();
    double sum = 0;
    for (auto _ : state)
        for (const std::string& t : texts) sum += qv::evaluateExpression(t.c_str());
    // Using the sum keeps the evaluations from being optimised away.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}
BENCHMARK(BM_OurEvaluator);

void BM_Muparser(benchmark::State& state) {
    const auto& texts = expressions();
    // Created outside the loop, so setting up the parser and its built-in functions is not
    // counted.
    mu::Parser parser;
    double sum = 0;
    for (auto _ : state)
        for (const std::string& t : texts) {
            // A new expression discards the compiled form, and the next Eval parses again, so
            // compiling is part of each measured evaluation.
            parser.SetExpr(t);
            sum += parser.Eval();
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}
BENCHMARK(BM_Muparser);

} // namespace

BENCHMARK_MAIN();
