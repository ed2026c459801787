#pragma once
// An X server of our own, wide enough for the program's default 1400 x 449
// window (the suite's screen is 1280 pixels wide, where the program opens
// smaller): an Xvfb on a free display, started for one test and ended
// with it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::e2e {

class WideScreen {
public:
    WideScreen() {
        for (int n = 140 + getpid() % 50; n < 240 && pid_ <= 0; ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            struct stat st;
            if (stat(lock.c_str(), &st) == 0) continue;
            display_ = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i) usleep(50000);
            if (stat(socket.c_str(), &st) != 0) stop();
        }
    }
    ~WideScreen() { stop(); }
    WideScreen(const WideScreen&) = delete;
    WideScreen& operator=(const WideScreen&) = delete;

    bool ready() const { return pid_ > 0; }
    // The environment entry that sends a program to this screen.
    std::string displayEntry() const { return "DISPLAY=" + display_; }
    // Its display name (":141").
    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace qv::e2e
