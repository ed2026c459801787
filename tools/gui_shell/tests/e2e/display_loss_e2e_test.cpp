// The standalone KMOstrel when its X server goes away under it: the program
// ends by itself as closing its window ends it (its state written, the exit
// status of a normal quit), with nothing for the sanitizers to report.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::TempFolder;
using e2e::WideScreen;

// The leak checker's suppressions for a start that loses its display, in
// a file of the folder: what libXrandr keeps, and what the GL driver made
// on a connection lost early (libXext's records, its presentation GC): the
// display is kept, never closed, and the driver that held them is
// unloaded. Any start may lose its display that early on a loaded machine.
std::string lostDisplaySuppressions(const TempFolder& dir) {
    const std::string path = dir.path + "/lsan.supp";
    std::ofstream(path) << "leak:libXrandr.so\nleak:libXext.so\nleak:XCreateGC\n";
    return path;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DisplayLossE2E, TheProgramEndsAsAQuitEndsItWhenItsXServerGoesAway) {
    WideScreen screen;
    ASSERT_TRUE(screen.ready());
    TempFolder dir;
    TempFolder config;
    const std::string errors = dir.path + "/stderr.txt";
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    // Through a shell that replaces itself with the program, for its
    // standard error in a file of the test's own.
    ASSERT_TRUE(client.launch(
        "/bin/sh",
        {"-c", "exec \"$0\" \"$@\" 2>'" + errors + "'", KMO_STANDALONE_PROGRAM, "--null-audio", "--no-midi"},
        {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path, screen.displayEntry()}, 30000));
    // Frames drawn: the window is up and the UI thread's connection in use.
    EXPECT_EQ(ask(client, "WAIT 10").rfind("OK", 0), 0u);
    const std::string state = config.path + "/KM-Ostrel/state.qva";
    ASSERT_FALSE(std::filesystem::exists(state)) << "the state is written at the end only";

    screen.stop();
    // Within a few seconds even on a loaded machine; the bound is only
    // there so that a program that never ends fails the test.
    const int32_t status = client.waitForExit(120000);
    const std::string text = readText(errors);
    EXPECT_EQ(status, 0) << text;
    for (const char* report : {"Sanitizer", "runtime error", "double free", "XIO:", "broken (explicit kill"})
        EXPECT_EQ(text.find(report), std::string::npos) << report << " in:\n" << text;
    EXPECT_NE(text.find("The connection to the X display"), std::string::npos) << text;
    EXPECT_GT(std::filesystem::exists(state) ? std::filesystem::file_size(state) : 0u, 0u);
}

// The program on a screen of its own, its standard error read as it comes.
class StartedProgram {
public:
    StartedProgram(const std::string& display, const std::string& config, const std::string& suppressions) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_CACHE_HOME", (config + "/cache").c_str(), 1);
            // libXrandr drops a record when its reply never comes.
            setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
            execl(KMO_STANDALONE_PROGRAM, KMO_STANDALONE_PROGRAM, "--null-audio", "--no-midi",
                  "--log-startup", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        errors_ = fds[0];
    }
    ~StartedProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (errors_ >= 0) close(errors_);
    }

    // Reads standard error until `text` has come (true) or it ends.
    bool readUntil(const std::string& text, std::chrono::steady_clock::time_point limit) {
        while (text_.find(text) == std::string::npos) {
            if (!readSome(limit)) return false;
        }
        return true;
    }
    // The exit status once the program ended by itself (standard error
    // read to its end), or -1 when it is still running at the limit.
    int waitForExit(std::chrono::steady_clock::time_point limit) {
        while (readSome(limit)) {
        }
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= limit) return -1;
            poll(nullptr, 0, 10);
        }
    }
    const std::string& errors() const { return text_; }

private:
    bool readSome(std::chrono::steady_clock::time_point limit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (errors_ < 0 || left.count() <= 0) return false;
        pollfd fd{errors_, POLLIN, 0};
        if (poll(&fd, 1, int(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(errors_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    std::string text_;
};

// Ends the program's X server `delay` ms after its first connection and
// checks what every such end must be: a quit's status within a minute,
// the loss told in its one line, none of a start gone wrong's reports.
// Answers the program's standard error.
std::string endTheServerUnderIt(StartedProgram& program, WideScreen& screen, int delay) {
    const auto minute = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(60); };
    // Generous bounds: they only turn a hang into a failure.
    EXPECT_TRUE(program.readUntil("display opened", minute())) << program.errors();
    poll(nullptr, 0, delay);
    screen.stop();
    const int status = program.waitForExit(minute());
    const std::string& text = program.errors();
    EXPECT_NE(status, -1) << "still running a minute after its display went:\n" << text;
    EXPECT_EQ(status, 0) << text;
    const std::string loss = "The connection to the X display \"" + screen.display() + "\" was lost.\n";
    const size_t told = text.find(loss);
    EXPECT_NE(told, std::string::npos) << text;
    if (told != std::string::npos) {
        EXPECT_EQ(text.find(loss, told + 1), std::string::npos) << "told twice:\n" << text;
    }
    for (const char* report : {"Sanitizer", "runtime error", "running headless", "cannot be opened"})
        EXPECT_EQ(text.find(report), std::string::npos) << report << " in:\n" << text;
    return text;
}

// The server goes at any moment of the start-up (its first connection
// made; the window's connection, the window, the GL device opening ahead,
// the UI thread, the first frame): the program ends as a later loss ends
// it, its state written, the loss told in one line.
TEST(DisplayLossE2E, AServerGoneDuringTheStartEndsTheProgramAsALaterLossDoes) {
    const int delaysMs[] = {0, 30, 45, 60, 80, 100, 130, 160, 200};
    TempFolder dir;
    const std::string suppressions = lostDisplaySuppressions(dir);
    for (const int delay : delaysMs) {
        SCOPED_TRACE("the server ended " + std::to_string(delay) +
                     " ms after the program's first connection");
        WideScreen screen;
        ASSERT_TRUE(screen.ready());
        TempFolder config;
        StartedProgram program(screen.display(), config.path, suppressions);
        const std::string text = endTheServerUnderIt(program, screen, delay);
        const std::string state = config.path + "/KM-Ostrel/state.qva";
        EXPECT_GT(std::filesystem::exists(state) ? std::filesystem::file_size(state) : 0u, 0u) << text;
    }
}

// The server gone some 10 ms after the program's first connection, while
// the window's connection and the GL device's open: every start ends with
// the one line that names the display and status 0, and a state saved
// before is as it was.
TEST(DisplayLossE2E, AServerGoneTenMsAfterTheStartEndsWithTheLineAndKeepsTheState) {
    TempFolder dir;
    const std::string suppressions = lostDisplaySuppressions(dir);
    // A saved state: what a start that lost its display later wrote.
    std::string saved;
    {
        WideScreen screen;
        ASSERT_TRUE(screen.ready());
        TempFolder config;
        StartedProgram program(screen.display(), config.path, suppressions);
        ASSERT_TRUE(
            program.readUntil("display opened", std::chrono::steady_clock::now() + std::chrono::seconds(60)));
        poll(nullptr, 0, 300);
        screen.stop();
        ASSERT_EQ(program.waitForExit(std::chrono::steady_clock::now() + std::chrono::seconds(60)), 0)
            << program.errors();
        saved = readText(config.path + "/KM-Ostrel/state.qva");
        ASSERT_FALSE(saved.empty());
    }
    const int delaysMs[] = {6, 8, 10, 12, 14, 10, 8, 10, 12, 10, 9, 11};
    for (const int delay : delaysMs) {
        SCOPED_TRACE("the server ended " + std::to_string(delay) +
                     " ms after the program's first connection");
        WideScreen screen;
        ASSERT_TRUE(screen.ready());
        TempFolder config;
        std::filesystem::create_directories(config.path + "/KM-Ostrel");
        std::ofstream(config.path + "/KM-Ostrel/state.qva", std::ios::binary) << saved;
        StartedProgram program(screen.display(), config.path, suppressions);
        const std::string text = endTheServerUnderIt(program, screen, delay);
        EXPECT_EQ(readText(config.path + "/KM-Ostrel/state.qva"), saved) << "the saved state changed:\n"
                                                                         << text;
    }
}

} // namespace
} // namespace qv
#endif
