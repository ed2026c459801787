// The standalone program's first frame under a private Xvfb on Mesa's
// software rasteriser (llvmpipe): N starts of the program with
// "--log-startup", each timed from the spawn to the log's first-present
// line, and each start-up phase the log names, as wall time at its end
// (since the log began) and the CPU time of the thread that ran it. The
// program is ended after its first present. Printed: each start with its
// threads' time on a processor and time ready but queued for one, up to the
// first present (/proc/PID/task/*/schedstat: a start far longer than its
// threads' run times waited on the machine or the server), the medians of
// the phases, of each thread's time on a processor and of the process's
// CPU, and the median from the spawn against the goal (at most
// 100 ms, or 150 ms pinned to one processor). Without Xvfb or the program
// the benchmark is skipped with the reason. KMO_STANDALONE names another
// build of the program to measure (an older one, for a comparison),
// KMO_FIRST_FRAME_STARTS another number of starts than 5 (up to 100); the
// run inherits this program's processor affinity and environment
// (LP_NUM_THREADS included), so `taskset -c 13,14 env LP_NUM_THREADS=1
// first_frame_bench` pins both. The starts share a cache folder of the run
// (XDG_CACHE_HOME: the driver's shader cache and the program's linked
// programs), which the start left out fills: the figures are of starts
// with a warm cache, as every start but a user's first is.
// KMO_FIRST_FRAME_DROP names a folder inside the cache folder (as
// "KMOstrel/svg-rasters") removed before each start: the figures of starts
// with that part of the cache cold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/standalone/private_xvfb.h"

namespace {

// The goal with several processors, and pinned to one (taskset -c N),
// where every thread's work adds up on it.
constexpr double kGoalMs = 100.0, kOneProcessorGoalMs = 150.0;

double goalMs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1 ? kOneProcessorGoalMs
                                                                               : kGoalMs;
}
constexpr const char* kFirstPresent = "(first present)";
// The line the log ends with, right after the first present's.
constexpr const char* kLogEnd = "this thread in all";

struct Phase {
    std::string name;
    double wallMs = 0, cpuMs = 0;
};

// A thread's time on a processor and waiting for one (ready, not running).
struct ThreadTime {
    std::string name;
    double runMs = 0, queuedMs = 0;
};

struct Start {
    double spawnToPresentMs = -1;
    // User and system time of every thread, ended ones too (clock ticks).
    double processCpuMs = 0;
    std::vector<Phase> phases;
    std::vector<ThreadTime> threads;
};

std::string readSmallFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[1024];
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.assign(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Every thread of the process, from /proc/PID/task/TID/{comm,schedstat}.
std::vector<ThreadTime> threadTimes(pid_t pid) {
    std::vector<ThreadTime> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return out;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + e->d_name;
        ThreadTime t;
        t.name = readSmallFile(task + "/comm");
        while (!t.name.empty() && t.name.back() == '\n') t.name.pop_back();
        unsigned long long run = 0, queued = 0;
        if (std::sscanf(readSmallFile(task + "/schedstat").c_str(), "%llu %llu", &run, &queued) != 2)
            continue;
        t.runMs = double(run) * 1e-6;
        t.queuedMs = double(queued) * 1e-6;
        out.push_back(t);
    }
    closedir(dir);
    return out;
}

// "startup   12.3 ms wall  GL device      4.5 ms cpu  GL device opened ..."
bool parsePhase(const std::string& line, Phase& out) {
    double wall = 0, cpu = 0;
    int thread = 0, phase = 0;
    if (std::sscanf(line.c_str(), "startup %lf ms wall  %n", &wall, &thread) != 1 || !thread) return false;
    // The thread's label may hold spaces: the CPU figure follows it.
    const char* rest = line.c_str() + thread;
    const char* ms = std::strstr(rest, " ms cpu  ");
    if (!ms) return false;
    const char* number = ms;
    while (number > rest && number[-1] != ' ') --number;
    if (std::sscanf(number, "%lf ms cpu  %n", &cpu, &phase) != 1 || !phase) return false;
    std::string who(rest, size_t(number - rest));
    while (!who.empty() && who.back() == ' ') who.pop_back();
    out.name = who + ": " + std::string(number + phase);
    out.wallMs = wall;
    out.cpuMs = cpu;
    return true;
}

// The process's user and system time so far, its ended threads' included
// (/proc/PID/stat, in clock ticks).
double processCpuMs(pid_t pid) {
    const std::string text = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = text.rfind(')');
    unsigned long long user = 0, system = 0;
    if (close == std::string::npos ||
        std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2)
        return 0;
    return double(user + system) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

void removeFolder(const std::string& folder) {
    if (std::system(("rm -rf '" + folder + "'").c_str()) != 0)
        std::fprintf(stderr, "%s is left behind\n", folder.c_str());
}

// Reads the program's log until the first-present line, for at most 20 s.
Start runOnce(const std::string& program, const std::string& display, const std::string& cache) {
    Start result;
    char folder[] = "/tmp/kmo-first-frame-XXXXXX";
    int fds[2];
    if (!mkdtemp(folder) || pipe(fds) != 0) return result;
    const auto spawned = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder, 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        execl(program.c_str(), program.c_str(), "--null-audio", "--no-midi", "--log-startup",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string pending;
    char buffer[4096];
    pollfd p{fds[0], POLLIN, 0};
    bool ended = false;
    while (pid > 0 && !ended && poll(&p, 1, 20000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        const auto now = std::chrono::steady_clock::now();
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            Phase phase;
            if (!parsePhase(line, phase)) continue;
            result.phases.push_back(phase);
            ended = ended || line.find(kLogEnd) != std::string::npos;
            if (line.find(kFirstPresent) == std::string::npos) continue;
            result.spawnToPresentMs = std::chrono::duration<double, std::milli>(now - spawned).count();
            result.threads = threadTimes(pid);
            result.processCpuMs = processCpuMs(pid);
        }
    }
    close(fds[0]);
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    removeFolder(folder);
    return result;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Each phase's median wall time at its end and CPU time, in the order the
// first start logged them.
void printPhases(const std::vector<Start>& starts) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> walls, cpus;
    for (const Start& s : starts)
        for (const Phase& p : s.phases) {
            if (!walls.count(p.name)) order.push_back(p.name);
            walls[p.name].push_back(p.wallMs);
            cpus[p.name].push_back(p.cpuMs);
        }
    std::fprintf(stderr,
                 "phase medians over %zu starts (wall at the end since the log began, cpu of the phase):\n",
                 starts.size());
    for (const std::string& name : order)
        std::fprintf(stderr, "  %7.1f ms wall %7.1f ms cpu  %s\n", median(walls[name]), median(cpus[name]),
                     name.c_str());
}

// Each thread's median time on a processor up to the first present, by
// name (threads of one name added up: a pool's workers, the rasteriser's),
// with those the log names no phase of (the main thread before the UI
// thread starts, the rasteriser's threads), and the whole process's CPU.
void printThreads(const std::vector<Start>& starts) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> runs;
    std::vector<double> process;
    for (const Start& s : starts) {
        std::map<std::string, double> byName;
        for (const ThreadTime& t : s.threads) {
            if (!byName.count(t.name) && !runs.count(t.name)) order.push_back(t.name);
            byName[t.name] += t.runMs;
        }
        for (const auto& [name, ms] : byName) runs[name].push_back(ms);
        process.push_back(s.processCpuMs);
    }
    std::fprintf(stderr, "thread medians up to the first present (run on a processor; ended threads are "
                         "only in the process's total):\n");
    for (const std::string& name : order) {
        std::vector<double>& v = runs[name];
        // A start without the thread counts as none of its time.
        v.resize(starts.size(), 0.0);
        if (const double ms = median(v); ms >= 0.5)
            std::fprintf(stderr, "  %7.1f ms cpu  %s\n", ms, name.c_str());
    }
    std::fprintf(stderr, "  %7.1f ms cpu  the process in all (its ended threads included)\n",
                 median(process));
}

void BM_StandaloneFirstFrame(benchmark::State& state) {
    kmo_bench::Xvfb x;
    if (x.display().empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const char* other = std::getenv("KMO_STANDALONE");
    const std::string program = other && *other ? other : KMO_STANDALONE_PROGRAM;
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("no standalone program");
        return;
    }
    char cache[] = "/tmp/kmo-first-frame-cache-XXXXXX";
    if (!mkdtemp(cache)) {
        state.SkipWithError("no cache folder");
        return;
    }
    // A start the figures leave out: the server's, the file cache's and the
    // cache folder's first use.
    runOnce(program, x.display(), cache);
    int count = int(state.range(0));
    if (const char* starts = std::getenv("KMO_FIRST_FRAME_STARTS"); starts && std::atoi(starts) > 0)
        count = std::min(100, std::atoi(starts));
    const char* drop = std::getenv("KMO_FIRST_FRAME_DROP");
    if (drop && (!*drop || *drop == '/' || std::strstr(drop, ".."))) {
        removeFolder(cache);
        state.SkipWithError("KMO_FIRST_FRAME_DROP names no folder inside the cache folder");
        return;
    }
    std::vector<Start> starts;
    std::vector<double> spans;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            if (drop) removeFolder(std::string(cache) + "/" + drop);
            Start s = runOnce(program, x.display(), cache);
            if (s.spawnToPresentMs < 0) {
                removeFolder(cache);
                state.SkipWithError("the program presented no frame (no first-present line in its log)");
                return;
            }
            std::fprintf(stderr,
                         "start %d: %.1f ms from the spawn to the first present, %.0f ms CPU in all; threads "
                         "(run/queued ms):",
                         i + 1, s.spawnToPresentMs, s.processCpuMs);
            for (const ThreadTime& t : s.threads)
                if (t.runMs >= 0.5)
                    std::fprintf(stderr, " %s %.1f/%.1f", t.name.c_str(), t.runMs, t.queuedMs);
            std::fputc('\n', stderr);
            spans.push_back(s.spawnToPresentMs);
            starts.push_back(std::move(s));
        }
        state.SetIterationTime(median(spans) * 1e-3);
    }
    removeFolder(cache);
    printPhases(starts);
    printThreads(starts);
    const double mid = median(spans), goal = goalMs();
    const auto [low, high] = std::minmax_element(spans.begin(), spans.end());
    std::fprintf(
        stderr,
        "spawn to first present: median %.1f ms (%.1f-%.1f) over %d starts; goal (at most %.0f ms): %s\n",
        mid, *low, *high, count, goal, mid <= goal ? "met" : "missed");
    state.counters["median_ms"] = mid;
    state.counters["min_ms"] = *low;
    state.counters["max_ms"] = *high;
    state.counters["goal_met"] = mid <= goal ? 1 : 0;
    std::vector<double> cpu;
    for (const Start& s : starts) cpu.push_back(s.processCpuMs);
    state.counters["median_cpu_ms"] = median(cpu);
}
BENCHMARK(BM_StandaloneFirstFrame)
    ->ArgNames({"starts"})
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
