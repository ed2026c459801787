// Loading and saving layouts documents of the hostile kinds, each near the
// 4 MiB a layouts file may hold: a quarter million empty sets; sets of
// 130,000 distinct window type names, a few large ones or the most sets a
// document keeps (each failing its read and kept with what was read); and
// the most sets of one registered type. Floor: each loads and saves within
// 1 s. The "peak_mib" counter is the memory loading the document from its
// file takes at its peak (in a child process, over what it held at its
// start), "per_byte" that peak over the document's size: at most 16 for
// every kind (the sets the document gives take most of it: its text is
// read a set at a time, each set's nodes going once the set is read).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/node_tree.h"
#include "base/virtual_file_system.h"
#include "docking/window_manager.h"

namespace {

std::string emptySets(size_t bytes) {
    std::string text = "layouts\n";
    for (int i = 0; text.size() < bytes; ++i) text += "\twindow_layout " + std::to_string(i) + "\n";
    text.resize(text.rfind('\n', bytes - 1) + 1);
    return text;
}

// Sets of `perSet` windows, each of a type of its own (`distinct`) or all
// of the registered type "WindowA".
std::string windowSets(size_t bytes, int perSet, bool distinct) {
    std::string text = "layouts\n";
    int k = 0;
    for (int s = 0; text.size() < bytes; ++s) {
        text += "\twindow_layout S" + std::to_string(s) +
                "\n\t\titem DockContainer\n\t\t\titem DockContainerMain\n";
        for (int w = 0; w < perSet && text.size() < bytes; ++w, ++k)
            text += "\t\t\t\titem Window\n\t\t\t\t\tid " + (distinct ? "N" + std::to_string(k) : "WindowA") +
                    "\n";
    }
    text.resize(text.rfind('\n', bytes - 1) + 1);
    return text;
}

// The process's resident memory now and at its peak so far ("VmRSS" and
// "VmHWM"), in KiB.
long statusKib(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    const size_t n = std::strlen(field);
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atol(line + n + 1);
    if (f) std::fclose(f);
    return kib;
}

// One load of the text, then a save.
int32_t loadAndSaveOnce(const std::string& text) {
    std::unique_ptr<qv::QVNode> document(qv::QVNode::create("layouts_document"));
    if (!document->readData(jx::StringView(text.data(), text.size()), qv::QVNode::kReadNoDirectives))
        return -1;
    qv::WindowManager manager;
    manager.registerWindowType(jx::ImmutableString("WindowA"), nullptr, 0, 0);
    manager.loadLayouts(document.get(), false);
    document.reset();
    std::unique_ptr<qv::QVNode> saved(qv::QVNode::create("layouts_document"));
    manager.saveLayouts(saved.get());
    benchmark::DoNotOptimize(saved.get());
    return manager.windowSetCount();
}

// The file a user loads: the text in a file of the temporary folder.
std::string writeTemporaryFile(const std::string& text) {
    char path[] = "/tmp/kmo-layouts-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::string();
    const bool whole = write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    if (!whole) unlink(path);
    return whole ? path : std::string();
}

// The peak of loading the file as a user does, in a child, over what the
// child held at its start (KiB); -1 when the document did not load.
long childPeakKib(const std::string& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    // What earlier runs freed goes back to the system, so the child's
    // allocations take pages of their own.
    malloc_trim(0);
    const pid_t child = fork();
    if (child == 0) {
        const long start = statusKib("VmRSS");
        jx::VirtualFileSystem files = jx::virtualFileSystem();
        if (!files.memoryFileSystem()) files.mountDefaults();
        qv::WindowManager manager;
        manager.registerWindowType(jx::ImmutableString("WindowA"), nullptr, 0, 0);
        const long peak = manager.loadLayoutsFile(path) ? statusKib("VmHWM") - start : -1;
        _exit(write(pipeEnds[1], &peak, sizeof peak) == sizeof peak ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    long peak = -1;
    if (child < 0 || read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return peak;
}

void loadAndSave(benchmark::State& state, const std::string& text) {
    const std::string path = writeTemporaryFile(text);
    const long peak = path.empty() ? -1 : childPeakKib(path);
    if (!path.empty()) unlink(path.c_str());
    int32_t sets = 0;
    for (auto _ : state) sets = loadAndSaveOnce(text);
    if (sets < 0 || peak < 0) {
        state.SkipWithError("the document does not read");
        return;
    }
    state.counters["sets"] = double(sets);
    state.counters["bytes"] = double(text.size());
    state.counters["peak_mib"] = double(peak) / 1024.0;
    state.counters["per_byte"] = double(peak) * 1024.0 / double(text.size());
}

constexpr size_t kBytes = qv::WindowManager::kMaxLayoutsFileSize;

void BM_EmptySets(benchmark::State& state) {
    loadAndSave(state, emptySets(kBytes));
}
BENCHMARK(BM_EmptySets)->Unit(benchmark::kMillisecond);

void BM_ManyWindowNames(benchmark::State& state) {
    loadAndSave(state, windowSets(kBytes, 1000, true));
}
BENCHMARK(BM_ManyWindowNames)->Unit(benchmark::kMillisecond);

void BM_ManyWindowNamesInTheMostSets(benchmark::State& state) {
    loadAndSave(state, windowSets(kBytes, 126, true));
}
BENCHMARK(BM_ManyWindowNamesInTheMostSets)->Unit(benchmark::kMillisecond);

void BM_OneRegisteredTypeInTheMostSets(benchmark::State& state) {
    loadAndSave(state, windowSets(kBytes, 110, false));
}
BENCHMARK(BM_OneRegisteredTypeInTheMostSets)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
