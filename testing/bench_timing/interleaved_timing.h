#pragma once
// Interleaved timing for benchmarks that compare implementations: each
// round times one batch of every function in turn, so a slow phase of the
// machine touches all of them alike, and the result is each one's median
// time per run. Time is CPU time of the calling thread, so the other work
// of a shared core is not counted.
#include <functional>
#include <vector>

namespace kmo_testing {

// CPU time of the calling thread in nanoseconds.
double threadCpuNanoseconds();

// Median nanoseconds per run of each function over `rounds` rounds of
// batches of `runsPerBatch` runs (at least three make each batch run on a
// warm cache).
std::vector<double> interleavedMedians(const std::vector<std::function<void()>>& fns, int runsPerBatch,
                                       int rounds);

// Runs per batch that make a batch of a few milliseconds for a transform-like
// cost of n log2 n.
int runsPerBatchFor(double n);

// Prints one goal row: what, size, both times in microseconds, the ratio
// ours / reference and whether it is at most `goal`; returns that.
bool printGoalRow(const char* what, unsigned size, double oursNs, double referenceNs, double goal);

} // namespace kmo_testing
