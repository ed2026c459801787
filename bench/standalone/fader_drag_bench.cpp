// One fader of the standalone program dragged up and down for a few
// seconds, as a user without a GPU driver meets it: under a private Xvfb
// on Mesa's software rasteriser (llvmpipe), driven through the GUI driver.
// The fader is the longest one: a semitone fader moves its cap once a
// step, not once a pointer move. Reported: frames painted a second and,
// of those, frames that drew anything (the driver's frame statistics; a
// frame whose drawing did not change draws and presents nothing), the
// process's CPU over the drag (/proc/PID/stat: 100 is one core) and the
// pixels a drawn frame drew. Without Xvfb or the program the benchmark is
// skipped with the reason. KMO_STANDALONE names another build of the
// program to measure (an older one, for a comparison). The goal: at
// least 50 frames a second that change pixels, the process under 150 %
// CPU; the run says whether it was met.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/standalone/private_xvfb.h"
#include "devtools/gui_driver/client/gui_client.h"

namespace {

std::string tempFolder() {
    char pattern[] = "/tmp/kmo-fader-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

// User and system CPU of a process in clock ticks.
long long cpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

nlohmann::json jsonReply(qv::GUIClient& client, const std::string& command) {
    std::string reply;
    if (!client.send(command, reply, 30000) || reply.rfind("OK {", 0) != 0) return nullptr;
    return nlohmann::json::parse(reply.substr(3), nullptr, false);
}

// The fader with the longest travel. The short horizontal faders tune in
// semitones: their value, and so their cap, moves only once per step, a
// few times a second whatever the pointer does. The long ones are smooth.
nlohmann::json longestFader(qv::GUIClient& client) {
    nlohmann::json best;
    int bestLength = 0;
    for (int nth = 0; nth < 64; ++nth) {
        const nlohmann::json fader =
            jsonReply(client, "PICK by=type val=OstSlider nth=" + std::to_string(nth));
        if (fader.is_null() || !fader.contains("rect")) break;
        const nlohmann::json& rect = fader["rect"];
        const int length = std::max(rect.value("w", 0), rect.value("h", 0));
        if (length > bestLength) best = fader, bestLength = length;
    }
    return best;
}

void BM_StandaloneFaderDrag(benchmark::State& state) {
    kmo_bench::Xvfb x;
    if (x.display().empty()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    const std::string folder = tempFolder(), config = tempFolder();
    const char* other = std::getenv("KMO_STANDALONE");
    const std::string program = other && *other ? other : KMO_STANDALONE_PROGRAM;
    qv::GUIClient client;
    if (!client.openFolder(folder) ||
        !client.launch(program, {"--null-audio", "--no-midi"},
                       {"DISPLAY=" + x.display(), "LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe",
                        "QV2_GUI_DRIVER_DIR=" + folder, "XDG_CONFIG_HOME=" + config,
                        "QV2_GUI_DRIVER_REAL_FRAMES=1"},
                       60000)) {
        state.SkipWithError("the standalone program did not start");
        return;
    }
    std::string reply;
    for (const char* c : {"FPS hide", "CURSOR hide", "WAIT 10"}) client.send(c, reply, 30000);
    const nlohmann::json fader = longestFader(client);
    if (fader.is_null()) {
        state.SkipWithError("no fader on the panel");
        return;
    }
    const nlohmann::json& rect = fader["rect"];
    const int cx = rect.value("x", 0) + rect.value("w", 0) / 2,
              cy = rect.value("y", 0) + rect.value("h", 0) / 2;
    // The fader moves a 500th of its range per pixel along it: the pointer
    // sweeps a wave whose moves carry the cap a pixel or more each, within
    // the panel (1400 x 449).
    const bool across = rect.value("w", 0) > rect.value("h", 0);
    const int at = across ? cx : cy, end = across ? 1392 : 440;
    const int reach = std::max(8, std::min({120, at - 8, end - at}));
    const double seconds = double(state.range(0));
    double fps = 0, drawn = 0, cpu = 0, share = 0;
    for (auto _ : state) {
        client.send("MOUSE_DOWN " + std::to_string(cx) + " " + std::to_string(cy), reply, 30000);
        client.send("FRAMES reset", reply, 30000);
        const long long ticks0 = cpuTicks(client.pid());
        const auto t0 = std::chrono::steady_clock::now();
        // Pointer moves at 120 a second, a wave up and down.
        int step = 0;
        for (auto now = t0; std::chrono::duration<double>(now - t0).count() < seconds;
             now = std::chrono::steady_clock::now()) {
            const double t = std::chrono::duration<double>(now - t0).count();
            const int d = int(std::lround(reach * std::sin(t * 8.0)));
            client.send("MOUSE_MOVE " + std::to_string(across ? cx + d : cx) + " " +
                            std::to_string(across ? cy : cy + d),
                        reply, 30000);
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(8333 * ++step));
        }
        const nlohmann::json stats = jsonReply(client, "FRAMES query");
        const long long ticks1 = cpuTicks(client.pid());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        client.send("MOUSE_UP " + std::to_string(cx) + " " + std::to_string(cy), reply, 30000);
        if (stats.is_null()) {
            state.SkipWithError("no frame statistics");
            break;
        }
        std::fprintf(stderr, "frame statistics over the drag: %s\n", stats.dump().c_str());
        const double lists = stats.value("lists_total", 0.0);
        fps = lists / elapsed;
        // A build without damage figures draws every painted frame whole.
        const double damaged = stats.value("damaged_frames", lists);
        drawn = damaged / elapsed;
        cpu = 100.0 * double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / elapsed;
        share = damaged > 0 ? stats.value("damaged_px_total", -damaged) / damaged : 0;
    }
    std::fprintf(stderr, "goal (at least 50 drawn frames a second, under 150 %% CPU): %s\n",
                 drawn >= 50 && cpu < 150 ? "met" : "missed");
    state.counters["frames_per_s"] = fps;
    state.counters["drawn_frames_per_s"] = drawn;
    state.counters["cpu_percent"] = cpu;
    state.counters["px_per_drawn_frame"] = share;
    client.quit(30000);
    if (std::system(("rm -rf '" + folder + "' '" + config + "'").c_str()) != 0)
        std::fprintf(stderr, "%s and %s are left behind\n", folder.c_str(), config.c_str());
}
BENCHMARK(BM_StandaloneFaderDrag)
    ->ArgNames({"seconds"})
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
