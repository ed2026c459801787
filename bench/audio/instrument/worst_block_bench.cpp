// The cost of the instrument's single blocks, as a host with small buffers
// meets it: every factory program at 48 kHz in 128-frame blocks through the
// plug-in runtime, at each oversampling factor, playing a legato line with
// a note change every second (the next note pressed, then the held one
// released, at a different offset in the block each time; the line jumps
// across the keyboard). The first note's first second is not timed. Each
// block is timed on its own in the thread's CPU time (what other programs
// on the core take is not the instrument's).
// Every render computes the same audio, so a block's cost is the least of
// its renders: what a render took beyond that is the machine's (another
// program's time slice, caches it emptied, a neighbour on the core). The
// renders are passes over everything the run measures, one render of each
// program and factor a pass (KMO_WORST_BLOCK_PASSES, 5 unless set): the
// renders of one block lie minutes apart, so a stretch of load on the
// machine slows one of them, not all (three renders in a row let one such
// stretch set a program's worst blocks). Load that lasts the whole run
// still slows every render: on a shared machine compare runs made under
// the same load.
// Reported per program and factor, as shares of the block's duration
// (2.67 ms): the mean block, the 99.9th-percentile block and the worst
// block, and the worst block's distance after the last note change. Three
// figures tell what the slow blocks are: "change" is the largest, over the
// note changes, of the first 8 blocks after a change against the settled
// blocks (64 on) of the same note (1.0: a note change costs nothing of its
// own); "notes" is the settled cost of the dearest note over the cheapest;
// "work" is the solver work (the three circuits' Newton iterations and
// steps) of the blocks from the 99.9th percentile up over the mean block's.
// The goal: the 99.9th-percentile block under 75 % of the block's duration
// and the worst block under 90 %; the run says per program whether it was
// met, and a summary follows the table (with the 99.9th percentile over
// the mean). KMO_WORST_BLOCK_SECONDS sets the seconds played per program
// (12 unless set); KMO_WORST_BLOCK_TRACE lists the blocks above 1.5 x the
// mean, with their cost in each render; KMO_WORST_BLOCK_ATTACK times the first note's first second as well;
// KMO_WORST_BLOCK_WORK prints, per held note of the first render, its mean
// and dearest block and each circuit's Newton iterations and steps per
// sample.
// Run it pinned to one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "audio/instrument/ostrel_dsp_impl.h"
#include "bench/audio/instrument/program_stream.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 128;
// The goal: the 99.9th-percentile block and the worst block within these
// shares of the block's duration (a host's buffer needs the rest).
constexpr double kGoalP999 = 0.75;
constexpr double kGoalWorst = 0.90;
// KMO_WORST_BLOCK_TRACE lists the blocks above this many mean blocks.
constexpr double kTraceRatio = 1.5;
constexpr uint64_t kBlocksPerChange = static_cast<uint64_t>(kRate) / kBlock; // 375: one second
// The first note sounds for a second before the timing starts: its attack
// is a note's start, not a change. KMO_WORST_BLOCK_ATTACK times it too.
uint64_t untimedBlocks() {
    return std::getenv("KMO_WORST_BLOCK_ATTACK") ? 0 : kBlocksPerChange;
}

int positiveFromEnv(const char* name, int otherwise) {
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : otherwise;
}

int secondsPlayed() {
    return positiveFromEnv("KMO_WORST_BLOCK_SECONDS", 12);
}

int passes() {
    return positiveFromEnv("KMO_WORST_BLOCK_PASSES", 5);
}

struct BlockFigures {
    double mean = 0.0, p999 = 0.0, worst = 0.0; // shares of the block's duration
    long worstAfterChange = 0;                  // blocks after the last note change
    // The largest over the note changes of the mean of the first blocks
    // after a change over the mean of the settled blocks of the same note.
    double changeSpike = 0.0;
    // The settled cost of the dearest note over the cheapest one.
    double noteSpread = 0.0;
    // The solver work of the blocks from the 99.9th percentile up over the
    // mean block's.
    double slowWork = 0.0;
    bool met = false;
};

// The line of notes: jumps of up to three octaves, up and down.
uint8_t noteOf(uint64_t change) {
    static const uint8_t kLine[] = {36, 72, 48, 84, 41, 67, 55, 79, 38, 60, 74, 43};
    return kLine[change % (sizeof kLine)];
}

// The calling thread's CPU time: what a block costs, without the time other
// programs on the same core took from it.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What follows each note change: its first kChangeBlocks blocks against the
// blocks from kSettledFrom on, while the same note is held.
constexpr long kChangeBlocks = 8;
constexpr long kSettledFrom = 64;

void settledFigures(const std::vector<double>& cost, const std::vector<long>& sinceChange,
                    BlockFigures& fig) {
    double early = 0.0, settled = 0.0;
    long earlyCount = 0, settledCount = 0;
    double dearest = 0.0, cheapest = 0.0;
    auto closeNote = [&] {
        if (earlyCount > 0 && settledCount > 0) {
            const double s = settled / static_cast<double>(settledCount);
            fig.changeSpike = std::max(fig.changeSpike, early / static_cast<double>(earlyCount) / s);
            dearest = std::max(dearest, s);
            cheapest = cheapest == 0.0 ? s : std::min(cheapest, s);
        }
        early = settled = 0.0;
        earlyCount = settledCount = 0;
    };
    for (size_t i = 0; i < cost.size(); ++i) {
        if (sinceChange[i] == 0) closeNote();
        if (sinceChange[i] < kChangeBlocks) {
            early += cost[i];
            ++earlyCount;
        } else if (sinceChange[i] >= kSettledFrom) {
            settled += cost[i];
            ++settledCount;
        }
    }
    closeNote();
    fig.noteSpread = cheapest > 0.0 ? dearest / cheapest : 0.0;
}

// The three circuits' solver work so far: Newton iterations (each
// evaluates the devices) and steps (each factorises the system).
double solverWork(qva::PluginRuntime& runtime) {
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(runtime.processor());
    if (!dsp) return 0.0;
    const ostrel::OstrelDSP::Impl& s = dsp->impl();
    double work = 0.0;
    for (const ostrel::circuit::CircuitEngine* e :
         {&s.envelope.engine(), &s.filter.engine(), &s.amplifier.engine()})
        work += static_cast<double>(e->stats.iterations + e->stats.steps);
    return work;
}

// The three circuits' solver counters, for the per-note work figures.
struct CircuitCounters {
    ostrel::circuit::SolverStats stats[3];
};

CircuitCounters circuitCounters(qva::PluginRuntime& runtime) {
    CircuitCounters c;
    const auto* dsp = dynamic_cast<const ostrel::OstrelDSP*>(runtime.processor());
    if (!dsp) return c;
    const ostrel::OstrelDSP::Impl& s = dsp->impl();
    c.stats[0] = s.envelope.engine().stats;
    c.stats[1] = s.filter.engine().stats;
    c.stats[2] = s.amplifier.engine().stats;
    return c;
}

// One held note's figures (KMO_WORST_BLOCK_WORK): its mean and dearest block
// and, per circuit, Newton iterations and steps per circuit sample.
void printNoteWork(uint32_t program, int oversample, int note, const CircuitCounters& from,
                   const CircuitCounters& to, double costSum, double costMax, long blocks) {
    if (blocks <= 0) return;
    const double blockSeconds = kBlock / kRate;
    std::fprintf(stderr, "program %u oversample %d note %3d: mean %5.1f %% worst %5.1f %%", program,
                 oversample, note, 100.0 * costSum / static_cast<double>(blocks) / blockSeconds,
                 100.0 * costMax / blockSeconds);
    const char* names[3] = {"envelope", "filter", "amplifier"};
    for (int c = 0; c < 3; ++c) {
        const auto& a = from.stats[c];
        const auto& b = to.stats[c];
        const double n = b.samples > a.samples ? static_cast<double>(b.samples - a.samples) : 1.0;
        std::fprintf(stderr, "  %s %.2f it %.2f st", names[c],
                     static_cast<double>(b.iterations - a.iterations) / n,
                     static_cast<double>(b.steps - a.steps) / n);
    }
    std::fprintf(stderr, "\n");
}

// One render of the line, per timed block: its cost in seconds, how many
// blocks it came after the last note change, and its solver work.
struct Timeline {
    std::vector<double> cost, work;
    std::vector<long> sinceChange;
};

void renderLine(uint32_t program, int oversample, uint64_t timed, Timeline& line, bool printWork) {
    qva::PluginRuntime runtime;
    if (!ostrel::bench::startProgram(runtime, program, static_cast<float>(oversample), kRate, kBlock)) return;

    std::vector<float> left(kBlock), right(kBlock);
    float* outs[2] = {left.data(), right.data()};
    qva::TransportInfo transport;
    line.cost.assign(timed, 0.0);
    line.work.assign(timed, 0.0);
    line.sinceChange.assign(timed, 0);
    uint64_t changes = 0;
    int held = -1;
    long lastChange = 0;
    const uint64_t untimed = untimedBlocks();
    CircuitCounters noteStart;
    double noteSum = 0.0, noteMax = 0.0;
    long noteBlocks = 0;
    for (uint64_t b = 0; b < untimed + timed; ++b) {
        qva::EventRecord ev[2];
        uint32_t count = 0;
        // The first note at the first block, then one change a second.
        if (b == 0 || (b >= untimed && (b - untimed) % kBlocksPerChange == 0)) {
            if (printWork) {
                const CircuitCounters now = circuitCounters(runtime);
                printNoteWork(program, oversample, held, noteStart, now, noteSum, noteMax, noteBlocks);
                noteStart = now;
                noteSum = noteMax = 0.0;
                noteBlocks = 0;
            }
            const uint8_t next = noteOf(changes);
            const uint32_t offset = static_cast<uint32_t>((changes * 37) % kBlock);
            ev[count++] = {offset, qva::kEventNoteOn, next, 0, 0, 0.8f};
            if (held >= 0) ev[count++] = {offset, qva::kEventNoteOff, static_cast<uint8_t>(held), 0, 0, 0.0f};
            held = next;
            ++changes;
            lastChange = static_cast<long>(b);
        }
        const double w0 = solverWork(runtime);
        const double t0 = threadSeconds();
        runtime.process(nullptr, outs, kBlock, transport, ev, count, nullptr, 0);
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(left.data());
        if (b < untimed) continue;
        line.cost[b - untimed] = t1 - t0;
        line.work[b - untimed] = solverWork(runtime) - w0;
        line.sinceChange[b - untimed] = static_cast<long>(b) - lastChange;
        noteSum += t1 - t0;
        noteMax = std::max(noteMax, t1 - t0);
        ++noteBlocks;
    }
    if (printWork)
        printNoteWork(program, oversample, held, noteStart, circuitCounters(runtime), noteSum, noteMax,
                      noteBlocks);
}

// What the run measures: one program at one factor, its blocks' costs in
// every render so far and the least of them, and its figures from them.
struct Job {
    uint32_t program;
    int oversample;
    Timeline line;                            // the first render's, with the least cost of each block
    std::vector<std::vector<double>> renders; // every render's block costs
    double seconds = 0;                       // the CPU time of its renders' timed blocks
    BlockFigures fig;
};

// KMO_WORST_BLOCK_TRACE: the blocks whose least cost is above the bound,
// with their cost in every render.
void traceSlowBlocks(const Job& job, double bound) {
    const double blockSeconds = kBlock / kRate;
    const std::vector<double>& cost = job.line.cost;
    for (size_t i = 0; i < cost.size(); ++i) {
        if (cost[i] <= bound) continue;
        std::fprintf(stderr, "program %u oversample %d: block %zu, %ld after a change: %.1f %% (renders:",
                     job.program, job.oversample, i, job.line.sinceChange[i], 100.0 * cost[i] / blockSeconds);
        for (const std::vector<double>& r : job.renders)
            std::fprintf(stderr, " %.1f", 100.0 * r[i] / blockSeconds);
        std::fprintf(stderr, ")\n");
    }
}

// Figures of the least costs over the renders.
BlockFigures figuresOf(const Job& job) {
    const Timeline& line = job.line;
    const std::vector<double>& cost = line.cost;
    const std::vector<long>& sinceChange = line.sinceChange;
    BlockFigures fig;
    if (cost.empty()) return fig;
    const double blockSeconds = kBlock / kRate;
    double sum = 0.0;
    size_t worstAt = 0;
    for (size_t i = 0; i < cost.size(); ++i) {
        sum += cost[i];
        if (cost[i] > cost[worstAt]) worstAt = i;
    }
    fig.mean = sum / static_cast<double>(cost.size()) / blockSeconds;
    fig.worst = cost[worstAt] / blockSeconds;
    fig.worstAfterChange = sinceChange[worstAt];
    if (std::getenv("KMO_WORST_BLOCK_TRACE"))
        traceSlowBlocks(job, kTraceRatio * sum / static_cast<double>(cost.size()));
    settledFigures(cost, sinceChange, fig);
    std::vector<double> sorted = cost;
    const size_t rank =
        std::min(sorted.size() - 1, static_cast<size_t>(0.999 * static_cast<double>(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(rank), sorted.end());
    fig.p999 = sorted[rank] / blockSeconds;
    double slowWork = 0.0, allWork = 0.0;
    long slow = 0;
    for (size_t i = 0; i < cost.size(); ++i) {
        allWork += line.work[i];
        if (cost[i] >= sorted[rank]) {
            slowWork += line.work[i];
            ++slow;
        }
    }
    fig.slowWork = allWork > 0.0
                       ? slowWork / static_cast<double>(slow) / (allWork / static_cast<double>(cost.size()))
                       : 0.0;
    fig.met = fig.p999 < kGoalP999 && fig.worst < kGoalWorst;
    return fig;
}

// One render of the job's line; its blocks' costs lower the least ones.
void renderPass(Job& job, bool first) {
    const uint64_t timed = static_cast<uint64_t>(secondsPlayed()) * kBlocksPerChange;
    Timeline again;
    renderLine(job.program, job.oversample, timed, first ? job.line : again,
               first && std::getenv("KMO_WORST_BLOCK_WORK") != nullptr);
    const std::vector<double>& cost = first ? job.line.cost : again.cost;
    for (size_t i = 0; i < job.line.cost.size() && i < cost.size(); ++i) {
        job.seconds += cost[i];
        job.line.cost[i] = std::min(job.line.cost[i], cost[i]);
    }
    job.renders.push_back(cost);
}

std::vector<Job>& jobs() {
    static std::vector<Job> j;
    return j;
}

// Passes over every job, each rendering every job once in turn.
void measureJobs() {
    const int count = passes();
    for (int p = 0; p < count; ++p) {
        for (Job& job : jobs()) renderPass(job, p == 0);
        std::fprintf(stderr, "worst_block_bench: pass %d of %d done\n", p + 1, count);
    }
    for (Job& job : jobs()) job.fig = figuresOf(job);
}

std::string benchmarkName(uint32_t program, int oversample) {
    return "worstBlock/program:" + std::to_string(program) + "/oversample:" + std::to_string(oversample) +
           "/iterations:1/manual_time";
}

// The jobs of the benchmarks the filter selects (as Google Benchmark reads
// it: a regular expression, "-" before it for those it does not match).
void selectJobs() {
    std::string filter = benchmark::GetBenchmarkFilter();
    bool negate = false;
    if (filter.empty() || filter == "all") filter = ".";
    if (filter[0] == '-') {
        negate = true;
        filter = filter.substr(1);
    }
    const std::regex re(filter, std::regex::extended);
    for (int os : {0, 1, 2})
        for (uint32_t p = 0; p < ostrel::kFactoryProgramCount; ++p)
            if (std::regex_search(benchmarkName(p, os), re) != negate)
                jobs().push_back({p, os, {}, {}, 0.0, {}});
}

const Job* jobOf(uint32_t program, int oversample) {
    for (const Job& j : jobs())
        if (j.program == program && j.oversample == oversample) return &j;
    return nullptr;
}

// Reports a job's figures (measured before the benchmarks run); its time
// is the CPU time of one render's timed blocks.
void worstBlock(benchmark::State& state) {
    const auto program = static_cast<uint32_t>(state.range(0));
    const int oversample = static_cast<int>(state.range(1));
    const Job* job = jobOf(program, oversample);
    if (!job) {
        state.SkipWithError("not measured");
        for (auto _ : state) {
        }
        return;
    }
    const BlockFigures& fig = job->fig;
    for (auto _ : state) state.SetIterationTime(job->seconds / passes());
    state.counters["mean_pct"] = 100.0 * fig.mean;
    state.counters["p999_pct"] = 100.0 * fig.p999;
    state.counters["worst_pct"] = 100.0 * fig.worst;
    state.counters["p999_x_mean"] = fig.mean > 0.0 ? fig.p999 / fig.mean : 0.0;
    state.counters["worst_after"] = static_cast<double>(fig.worstAfterChange);
    state.counters["change_x"] = fig.changeSpike;
    state.counters["note_spread"] = fig.noteSpread;
    state.counters["slow_work_x"] = fig.slowWork;
    state.counters["goal_met"] = fig.met ? 1.0 : 0.0;
    state.counters["passes"] = passes();
    state.SetLabel(std::string(ostrel::factoryPrograms()[program].name) +
                   (fig.met ? "  goal met" : "  goal NOT met"));
}

void programArgs(benchmark::internal::Benchmark* b) {
    for (int os : {0, 1, 2})
        for (int p = 0; p < static_cast<int>(ostrel::kFactoryProgramCount); ++p) b->Args({p, os});
    b->ArgNames({"program", "oversample"});
    b->Unit(benchmark::kSecond);
    b->Iterations(1);
    b->UseManualTime();
}

BENCHMARK(worstBlock)->Apply(programArgs);

// The program's name up to its translation in brackets.
std::string shortName(uint32_t program) {
    const std::string name = ostrel::factoryPrograms()[program].name;
    const size_t cut = name.find(" (");
    return cut == std::string::npos ? name : name.substr(0, cut);
}

void printSummary() {
    std::printf("\n%-22s %3s %8s %8s %8s %10s %8s %8s %8s  %s\n", "program", "os", "mean%", "p99.9%",
                "worst%", "p99.9/mean", "change", "notes", "work", "goal (p99.9 < 75 %, worst < 90 %)");
    int unmet = 0;
    for (const Job& j : jobs()) {
        const BlockFigures& f = j.fig;
        std::printf("%-22s %2dx %8.1f %8.1f %8.1f %10.2f %8.2f %8.2f %8.2f  %s\n",
                    shortName(j.program).c_str(), 1 << j.oversample, 100.0 * f.mean, 100.0 * f.p999,
                    100.0 * f.worst, f.mean > 0.0 ? f.p999 / f.mean : 0.0, f.changeSpike, f.noteSpread,
                    f.slowWork, f.met ? "met" : "NOT met");
        if (!f.met) ++unmet;
    }
    std::printf("goal %s: %d of %zu runs miss it (least of %d renders per block)\n",
                unmet == 0 ? "met" : "NOT met", unmet, jobs().size(), passes());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    selectJobs();
    measureJobs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!jobs().empty()) printSummary();
    return 0;
}
