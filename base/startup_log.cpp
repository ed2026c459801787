/*
 * Prints start-up timings against one wall-clock origin shared by all threads and a CPU baseline
 * kept per thread. A mark prints the difference from that baseline and then moves it, so marks on
 * different threads do not disturb each other. One atomic flag gates them all.
 */
#include "base/startup_log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

#include "base/c_numbers.h"
#include "base/thread.h"

namespace jx {

namespace {

std::atomic<bool> gEnabled{false};
std::atomic<int64_t> gOrigin{0};
std::mutex gPrintMutex;
thread_local int64_t tLastCpu = 0;

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* threadLabel() {
    char name[64] = {};
    static thread_local char label[16] = {};
    if (!label[0]) {
        if (gettid() == getpid() || pthread_getname_np(pthread_self(), name, sizeof name) != 0 || !name[0])
            std::snprintf(name, sizeof name, "main");
        // Twelve characters match the column width in printLine and fit the 16-byte label.
        std::snprintf(label, sizeof label, "%.12s", name);
    }
    return label;
}

void printLine(const char* phase, int64_t cpu) {
    char line[256];
    const double wall = double(steadyNanos() - gOrigin.load()) * 1e-9;
    jx::snprintfC(line, sizeof line, "startup %7.1f ms wall  %-12s %7.1f ms cpu  %s\n", wall * 1e3,
                  threadLabel(), double(cpu) * 1e-6, phase);
    const std::lock_guard<std::mutex> lock(gPrintMutex);
    std::fputs(line, stderr);
}

} // namespace

void enableStartupLog(bool on) {
    // Turning the log on twice keeps the first origin.
    if (on && !gEnabled.load()) {
        gOrigin = steadyNanos();
        tLastCpu = threadCpuTime();
    }
    gEnabled = on;
}

bool startupLogEnabled() {
    return gEnabled.load(std::memory_order_relaxed);
}

void startupMark(const char* phase) {
    if (!startupLogEnabled()) return;
    // Read before printing, so the cost of the line falls into the next phase. Marks at 2.0 and
    // 5.5 ms of CPU time print 3.5 ms for the second.
    const int64_t now = threadCpuTime();
    printLine(phase, now - tLastCpu);
    tLastCpu = now;
}

void startupLogDone(const char* phase) {
    if (!startupLogEnabled()) return;
    startupMark(phase);
    printLine("this thread in all", threadCpuTime());
    gEnabled = false;
}

} // namespace jx
