/*
 * Times several functions against each other and prints how their ratio compares with a goal.
 * Batches of the functions alternate within each round, so a slow change in machine speed affects
 * them alike, and the median drops stray rounds.
 */
#include "testing/bench_timing/interleaved_timing.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kmo_testing {

double threadCpuNanoseconds() {
    timespec t{};
    // CPU time of the calling thread only: waiting and work on other threads are not counted.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

std::vector<double> interleavedMedians(const std::vector<std::function<void()>>& fns, int runsPerBatch,
                                       int rounds) {
    std::vector<std::vector<double>> times(fns.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t f = 0; f < fns.size(); ++f) {
            const double start = threadCpuNanoseconds();
            for (int i = 0; i < runsPerBatch; ++i) {
                fns[f]();
                asm volatile("" ::: "memory"); // results count as read
            }
            times[f].push_back((threadCpuNanoseconds() - start) / runsPerBatch);
        }
    std::vector<double> medians;
    for (std::vector<double>& t : times) {
        std::sort(t.begin(), t.end());
        // With an even count this is the upper middle value, index 2 of 4; no rounds give 0.
        medians.push_back(t.empty() ? 0.0 : t[t.size() / 2]);
    }
    return medians;
}

int runsPerBatchFor(double n) {
    // Fewer runs as n log n grows: n = 1024 gives 2.0e7 / 10240, so 1953 runs.
    return std::max(3, int(2.0e7 / (n * std::log2(std::max(n, 2.0)))));
}

bool printGoalRow(const char* what, unsigned size, double oursNs, double referenceNs, double goal) {
    const double ratio = oursNs / referenceNs;
    const bool met = ratio <= goal;
    std::printf("%-34s %6u | %10.1f %10.1f | %6.3f | <= %4.2f  %s\n", what, size, oursNs / 1000.0,
                referenceNs / 1000.0, ratio, goal, met ? "met" : "NOT met");
    return met;
}

} // namespace kmo_testing
