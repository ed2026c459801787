#pragma once
// An input method server on a test's display: uim's XIM bridge, started
// with a private home and runtime folder, and a connection to uim's helper
// socket through which the test, as uim's own helper programs do, learns
// which input context has the focus and commits text to it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace qv::e2e {

class UimXim {
public:
    static constexpr const char* kProgram = "/usr/bin/uim-xim";
    static bool installed() { return access(kProgram, X_OK) == 0; }

    // home and runtime are private folders; the server runs until the end.
    UimXim(const std::string& display, const std::string& home, const std::string& runtime)
        : runtime_(runtime) {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("LC_ALL", kLocale, 1);
            execl(kProgram, kProgram, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~UimXim() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    UimXim(const UimXim&) = delete;
    UimXim& operator=(const UimXim&) = delete;

    // The locale the server and its clients speak: one the server takes and
    // the project's machines have.
    static constexpr const char* kLocale = "de_DE.UTF-8";

    // Waits until the server has announced itself on the display and its
    // helper socket takes a connection.
    bool waitReady(Display* d) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && !(announced(d) && connectHelper()))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fd_ >= 0;
    }
    // Waits until the last focus change the server reported is that an
    // input context got the focus.
    bool waitForFocus() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[512];
                const ssize_t n = read(fd_, buffer, sizeof buffer);
                if (n <= 0) return false;
                inbox_.append(buffer, size_t(n));
                continue;
            }
            const size_t in = inbox_.rfind("focus_in\n"), out = inbox_.rfind("focus_out\n");
            if (in != std::string::npos && (out == std::string::npos || out < in)) return true;
        }
        return false;
    }
    // What the server has told so far, for messages.
    const std::string& heard() const { return inbox_; }
    // Commits text (one line) to the focused input context.
    bool commit(const std::string& text) {
        const std::string message = "commit_string\ncharset=UTF-8\n" + text + "\n\n";
        return fd_ >= 0 && write(fd_, message.data(), message.size()) == ssize_t(message.size());
    }

private:
    // The server's name is among the display's XIM servers.
    static bool announced(Display* d) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "XIM_SERVERS", False), 0, 64, False,
                               XA_ATOM, &type, &format, &n, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < n && !found; ++i) {
                char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                found = name && std::string(name) == "@server=uim";
                if (name) XFree(name);
            }
        if (data) XFree(data);
        return found;
    }
    bool connectHelper() {
        const std::string path = runtime_ + "/uim/socket/uim-helper";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

    std::string runtime_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string inbox_;
};

} // namespace qv::e2e
