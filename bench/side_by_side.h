#pragma once
// Ours and a reference timed in one benchmark, run by run in turn (the side
// that goes first alternates) so that both see the same machine. Times are
// the thread's CPU time, so a benchmark core shared with other processes
// charges neither side for their turns. Counters: the medians of ours and
// the reference per run (in microseconds), their ratio and the goal; the
// label says whether the ratio meets the goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace kmo_bench {

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

inline double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Each run calls ours and the reference `repeats` times.
template <class Ours, class Reference>
void sideBySide(benchmark::State& state, double goal, int repeats, Ours&& ours, Reference&& reference) {
    std::vector<double> a, b;
    bool oursFirst = true;
    auto timed = [repeats](auto& f) {
        const double t0 = threadSeconds();
        for (int i = 0; i < repeats; ++i) f();
        return (threadSeconds() - t0) / repeats;
    };
    for (auto _ : state) {
        if (oursFirst) {
            a.push_back(timed(ours));
            b.push_back(timed(reference));
        } else {
            b.push_back(timed(reference));
            a.push_back(timed(ours));
        }
        oursFirst = !oursFirst;
    }
    const double mine = median(a), theirs = median(b);
    const double ratio = theirs > 0 ? mine / theirs : 0;
    state.counters["ours_us"] = mine * 1e6;
    state.counters["reference_us"] = theirs * 1e6;
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
    state.SetLabel(ratio <= goal ? "goal met" : "goal NOT met");
}

} // namespace kmo_bench
