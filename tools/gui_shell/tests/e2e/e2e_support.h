#pragma once
// What the end-to-end tests share: a private folder for the driver's files,
// one command and its reply, a JSON reply, and a widget's centre.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "devtools/gui_driver/client/gui_client.h"

namespace qv::e2e {

// A fresh private folder, removed at the end.
struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/qv2-e2e-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        if (system(("rm -rf '" + path + "'").c_str()) != 0) ADD_FAILURE() << path;
    }
    std::string path;
};

// A loaded machine runs a debug build at a few frames a second: a command
// after a WAIT may take seconds to be answered.
inline std::string ask(GUIClient& client, const std::string& command, int32_t timeoutMs = 30000) {
    std::string reply;
    EXPECT_TRUE(client.send(command, reply, timeoutMs)) << command;
    return reply;
}

inline nlohmann::json jsonOf(const std::string& reply) {
    EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply.substr(0, 200);
    return nlohmann::json::parse(reply.size() > 3 ? reply.substr(3) : "null");
}

// Lets the program draw frames until `done` holds, or until `timeoutMs` of
// wall time went by: what an idle machine does in a few frames (a window the
// server maps, a job of the thread pool, an animation that runs by the
// clock) may take seconds on a loaded one, and frames alone may come in a
// few milliseconds each. True when `done` held.
template <class Done> bool waitUntil(GUIClient& client, Done done, int32_t timeoutMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        ask(client, "WAIT 2");
    }
    return true;
}

// A widget's rectangle from QUERY_RECT.
// The answer of a PICK once it stays the same over looks a few frames and
// at least a fifth of a second apart: a window that has just opened may
// still be placed and laid out (on a loaded machine frames come in
// milliseconds while the server's word of the window's final size takes
// longer), and a click aimed at where one of its widgets was would land
// elsewhere.
inline std::string settledPick(GUIClient& client, const std::string& pick) {
    using Clock = std::chrono::steady_clock;
    std::string last = ask(client, pick);
    Clock::time_point since = Clock::now();
    waitUntil(client, [&] {
        ask(client, "WAIT 3");
        std::string now = ask(client, pick);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
            return false;
        }
        return Clock::now() - since >= std::chrono::milliseconds(200);
    });
    return last;
}

inline bool rectOf(GUIClient& client, const std::string& id, int& x, int& y, int& w, int& h) {
    const std::string rect = ask(client, "QUERY_RECT " + id);
    return sscanf(rect.c_str(), "OK rect=%d,%d,%d,%d", &x, &y, &w, &h) == 4;
}

// The centre of a widget from QUERY_RECT.
inline bool centreOf(GUIClient& client, const std::string& id, int& x, int& y) {
    int rx = 0, ry = 0, w = 0, h = 0;
    if (!rectOf(client, id, rx, ry, w, h)) return false;
    x = rx + w / 2, y = ry + h / 2;
    return true;
}

// The frame figures of `seconds` of the program left alone (FRAMES reset,
// a sleep, FRAMES query), the wall time that took, and the whole seconds
// that covers at least: a loaded machine answers the two commands further
// apart.
struct FrameCount {
    nlohmann::json stats;
    double seconds = 0;
    int secondsUp = 0;
};

inline FrameCount countFramesOver(GUIClient& client, int seconds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(jsonOf(ask(client, "FRAMES reset"))["frames"].get<int>(), 0);
    sleep(unsigned(seconds));
    FrameCount count;
    count.stats = jsonOf(ask(client, "FRAMES query"));
    count.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    count.secondsUp = std::max(seconds, int(std::ceil(count.seconds)));
    return count;
}

// An unchanging standalone window's figures: it looks at its instrument
// every 16 ms (an update that finds nothing changed draws nothing) and
// draws for the CPU readout's change once a second at most. The updates
// also hold the one that answered the reset and the one that reads the
// query; a loaded machine's scheduler wakes the timed waits late, never
// early by much: some 63 updates a second at most, never a busy window's
// thousands, and at least a few dozen, never a sleeping window's few.
inline void expectAnUnchangingWindow(const FrameCount& count) {
    const nlohmann::json& s = count.stats;
    EXPECT_LE(s["lists_total"].get<int>(), count.secondsUp) << s.dump() << " in " << count.seconds << " s";
    EXPECT_LE(s["whole_frames"].get<int>() + s["damaged_frames"].get<int>(), count.secondsUp + 1)
        << s.dump() << " in " << count.seconds << " s";
    EXPECT_LE(s["frames"].get<int>(), 70 * count.secondsUp + 2)
        << s.dump() << " in " << count.seconds << " s";
    EXPECT_GE(s["frames"].get<int>(), int(10 * count.seconds))
        << "the instrument was not polled: " << s.dump() << " in " << count.seconds << " s";
}

// Waits until the program draws nothing for a fifth of a second (what input
// set moving has come to rest), for at most `limitMs` of wall time.
inline void waitForTheDrawingToStop(GUIClient& client, int limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < until) {
        ask(client, "FRAMES reset");
        usleep(200000);
        if (jsonOf(ask(client, "FRAMES query"))["lists_total"].get<int>() == 0) return;
    }
}

// Starts `program` (the standalone) with real frames (the driver forces
// none) and silent audio; the frame-rate overlay, which changes each
// frame, and the crosshair are off, and the first frames drawn.
// `extraEnv` is one more environment entry ("DISPLAY=:140"), or empty;
// `args` the program's arguments, `moreEnv` further entries.
inline bool launchWithRealFrames(GUIClient& client, const char* program, const TempFolder& dir,
                                 const TempFolder& config, const std::string& extraEnv = std::string(),
                                 const std::vector<std::string>& args = {"--null-audio", "--no-midi"},
                                 const std::vector<std::string>& moreEnv = {}) {
    std::vector<std::string> env = {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                    "QV2_GUI_DRIVER_REAL_FRAMES=1"};
    if (!extraEnv.empty()) env.push_back(extraEnv);
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    if (!client.openFolder(dir.path) || !client.launch(program, args, env, 30000)) return false;
    ask(client, "FPS hide");
    ask(client, "CURSOR hide");
    ask(client, "WAIT 10");
    return true;
}

} // namespace qv::e2e
