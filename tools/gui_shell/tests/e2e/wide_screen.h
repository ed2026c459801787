#pragma once
// An X server of our own, wide enough for the program's default 1400 x 449
// window (the suite's screen is 1280 pixels wide, where the program opens
// smaller): an Xvfb on a free display, started for one test and ended
// with it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::e2e {

class WideScreen {
public:
    // Xvfb picks a free display itself and writes its number once it takes
    // connections, so screens started side by side never collide. A server
    // that never resets keeps the root's properties (a desktop's resources)
    // when the client that set them leaves.
    explicit WideScreen(const char* screen = "1600x900x24", bool neverResets = false) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   neverResets ? "-noreset" : "-reset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) stop();
        display_ = ":" + number;
    }
    ~WideScreen() { stop(); }
    WideScreen(const WideScreen&) = delete;
    WideScreen& operator=(const WideScreen&) = delete;

    bool ready() const { return pid_ > 0; }
    // The environment entry that sends a program to this screen.
    std::string displayEntry() const { return "DISPLAY=" + display_; }
    // Its display name (":141").
    const std::string& display() const { return display_; }

    // Ends the server (a test of a program that loses its display).
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace qv::e2e
