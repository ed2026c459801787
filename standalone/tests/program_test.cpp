// The program as a user starts it: headless on the null driver, ended by a
// signal, with its files in a temporary configuration folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio/instrument/ostrel_dsp.h"
#include "audio/plugin_runtime.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs the program with the arguments and XDG_CONFIG_HOME; with waitFor it
// waits until that text was printed, then sends SIGTERM.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& config,
                      const std::string& waitFor) {
    const std::string out = config + "/output.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        unsetenv("DISPLAY");
        FILE* f = std::freopen(out.c_str(), "w", stderr);
        if (!f || !std::freopen(out.c_str(), "a", stdout)) _exit(127);
        std::vector<char*> argv;
        std::string program = KMO_STANDALONE_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProgramRun r;
    if (!waitFor.empty()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(out).find(waitFor) == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, SIGTERM);
    }
    waitpid(pid, &r.status, 0);
    r.output = readFile(out);
    return r;
}

std::string tempFolder() {
    char name[] = "/tmp/kmo_program_XXXXXX";
    const char* made = mkdtemp(name);
    return made ? made : "";
}

TEST(Program, HeadlessOnTheNullDriverEndsBySigtermAndWritesItsFiles) {
    const std::string config = tempFolder();
    ASSERT_FALSE(config.empty());
    const ProgramRun r = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.output;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    EXPECT_NE(r.output.find("null driver"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("audio: Null, "), std::string::npos) << r.output;
    const std::string state = readFile(config + "/KM-Ostrel/state.qva");
    EXPECT_EQ(state.substr(0, 4), "SAVQ");
    const std::string audio = readFile(config + "/KM-Ostrel/audio.qva");
    ASSERT_EQ(audio.size(), 408u);
    EXPECT_EQ(audio.substr(0, 8), std::string("DAVQ\x02\0\0\0", 8));
    EXPECT_EQ(audio.substr(8, 4), std::string("\xe8\x03\0\0", 4)); // driver type 1000

    // A second run restores the state and leaves it as it was.
    const ProgramRun again = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(again.status), 0) << again.output;
    EXPECT_EQ(readFile(config + "/KM-Ostrel/state.qva"), state);
}

TEST(Program, AProgramChosenOnTheCommandLineIsSavedWithTheState) {
    const std::string config = tempFolder();
    const ProgramRun r =
        runProgram({"--headless", "--null-audio", "--no-midi", "--program", "5"}, config, " Hz, ");
    ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    const std::string state = readFile(config + "/KM-Ostrel/state.qva");
    qva::PluginRuntime runtime;
    ASSERT_TRUE(runtime.initialize(ostrel::pluginEntryPoints()));
    ASSERT_TRUE(runtime.readState(reinterpret_cast<const uint8_t*>(state.data()), state.size()));
    EXPECT_EQ(runtime.currentProgram(), 5);
}

TEST(Program, ABadOptionPrintsTheUsageAndExitsWith2) {
    const std::string config = tempFolder();
    const ProgramRun r = runProgram({"--bogus"}, config, "");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    EXPECT_NE(r.output.find("usage: KMOstrel"), std::string::npos);
    const ProgramRun badRate = runProgram({"--rate", "12x"}, config, "");
    EXPECT_EQ(WEXITSTATUS(badRate.status), 2);
}

TEST(Program, ListDevicesListsAndExits) {
    const std::string config = tempFolder();
    const ProgramRun r = runProgram({"--list-devices", "--null-audio"}, config, "");
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.output.find("driver: Null (type 1000)"), std::string::npos) << r.output;
}

TEST(Program, ARejectedStateFileIsKeptAside) {
    const std::string config = tempFolder();
    const std::string folder = config + "/KM-Ostrel";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/state.qva", std::ios::binary) << "not a state blob";
    const ProgramRun r = runProgram({"--headless", "--null-audio"}, config, " Hz, ");
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.output;
    EXPECT_EQ(readFile(folder + "/state.qva.bad"), "not a state blob");
    EXPECT_NE(r.output.find("was not accepted"), std::string::npos) << r.output;
    EXPECT_EQ(readFile(folder + "/state.qva").substr(0, 4), "SAVQ");
}

} // namespace
