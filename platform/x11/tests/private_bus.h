#pragma once
// A session bus of a test's own (a private dbus-daemon in a temporary
// folder, no services to activate) and a scope that points
// DBUS_SESSION_BUS_ADDRESS at it. Without /usr/bin/dbus-daemon the
// address is empty and the test skips.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::platform::x11::xtest {

// A session bus of the test's own: no services to activate.
class PrivateBus {
public:
    PrivateBus() {
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) return;
        char dir[] = "/tmp/kmo-bus-XXXXXX";
        if (!mkdtemp(dir)) return;
        dir_ = dir;
        std::string config = dir_ + "/bus.conf";
        FILE* f = std::fopen(config.c_str(), "w");
        if (!f) return;
        std::fprintf(f,
                     "<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                     dir_.c_str());
        std::fclose(f);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            std::string arg = "--config-file=" + config;
            std::string print = "--print-address=" + fd;
            execl("/usr/bin/dbus-daemon", "dbus-daemon", arg.c_str(), print.c_str(), "--nofork",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(fds[0]);
        pid_ = pid;
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) {
            std::string rm = "rm -rf " + dir_;
            int r = std::system(rm.c_str());
            (void)r;
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string dir_, address_;
};

class BusAddress {
public:
    explicit BusAddress(const std::string& address) {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~BusAddress() {
        if (had_)
            setenv("DBUS_SESSION_BUS_ADDRESS", old_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace qv::platform::x11::xtest
