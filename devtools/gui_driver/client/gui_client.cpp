/*
 * Starts or finds a program that takes commands through files, and talks to it from outside.
 * openFolder comes first; launch or attach then picks a program by the JSON record it leaves in
 * the folder and remembers its command and response file names. send writes a numbered request and
 * polls the response file until that number comes back, and quit or waitForExit ends the session
 * and clears the names. child_ tells a process started here, which must be reaped with waitpid,
 * from one merely attached to. The waits poll every 2 ms against a monotonic deadline.
 */
#include "devtools/gui_driver/client/gui_client.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {

namespace {

void sleepMs(int32_t ms) {
    // tv_nsec has to stay below one second, so 1500 ms becomes 1 s and 500,000,000 ns. A signal
    // may cut the sleep short, which the callers tolerate because they check the clock themselves.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

int64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The JSON string after "\"key\":" (escapes undone), or false.
bool stringMember(const std::string& text, const char* key, std::string& out) {
    // Expects no space around the colon. Quotes within a value are written with a backslash, so
    // the marker does not match inside one.
    const std::string marker = std::string("\"") + key + "\":\"";
    size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    out.clear();
    for (at += marker.size(); at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') return true;
        if (c == '\\') {
            if (++at >= text.size()) return false;
            c = text[at];
            switch (c) {
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'u':
                // Only control bytes and U+FFFD are written this way.
                if (at + 4 >= text.size()) return false;
                c = char(strtol(text.substr(at + 1, 4).c_str(), nullptr, 16) & 0xFF);
                at += 4;
                break;
            default:
                break;
            }
        }
        out += c;
    }
    // The text ended before the closing quote; out may hold the part read so far.
    return false;
}

bool numberMember(const std::string& text, const char* key, int64_t& out) {
    const std::string marker = std::string("\"") + key + "\":";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    char* end = nullptr;
    out = strtoll(text.c_str() + at + marker.size(), &end, 10);
    return end != text.c_str() + at + marker.size();
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isAlive(int32_t pid) {
    // Signal 0 delivers nothing and just tests for the process. An error other than ESRCH, such as
    // a lack of permission, still means that it exists. Zero and negative values are kept out
    // because kill would address process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

int64_t microsecondsSince1970() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The number of a response's "#req" line; false without one.
bool responseNumber(const std::string& text, int64_t& out) {
    if (text.compare(0, 5, "#req ") != 0) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno alone, so it is cleared first. The newline is
    // required as well, so a number that is only partly written is not taken for a whole one.
    errno = 0;
    out = strtoll(text.c_str() + 5, &end, 10);
    return errno == 0 && end != text.c_str() + 5 && *end == '\n';
}

} // namespace

bool parseGUIAppRecord(const std::string& text, GUIAppRecord& out) {
    int64_t pid = 0;
    // The range is checked in 64 bits before the cast below narrows the value.
    if (!numberMember(text, "pid", pid) || pid <= 0 || pid > INT32_MAX) return false;
    out.pid = int32_t(pid);
    numberMember(text, "started", out.started);
    stringMember(text, "id", out.id);
    stringMember(text, "title", out.title);
    stringMember(text, "argv0", out.argv0);
    stringMember(text, "cwd", out.cwd);
    // Besides pid, only these two are required; the other members keep their defaults when absent.
    return stringMember(text, "cmd", out.cmd) && stringMember(text, "resp", out.resp);
}

GUIClient::~GUIClient() {
    // A launched program still running (a test that stopped early) ends too.
    if (child_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool GUIClient::openFolder(const std::string& path) {
    return folder_.open(path) && apps_.openSubfolder(folder_, "qv2_apps");
}

std::vector<GUIAppRecord> GUIClient::listApps() const {
    std::vector<GUIAppRecord> apps;
    apps_.forEachEntry([&](const std::string& name) {
        // Six characters are the least that leave a name in front of ".json".
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0) return;
        jx::ByteBuffer text;
        if (apps_.readFile(name, text, nullptr) != PrivateFolder::ReadResult::Read) return;
        GUIAppRecord record;
        if (parseGUIAppRecord(std::string(text.data(), size_t(text.length())), record) && isAlive(record.pid))
            apps.push_back(record);
    });
    return apps;
}

bool GUIClient::attach(int32_t pid) {
    for (const GUIAppRecord& record : listApps()) {
        if (record.pid != pid) continue;
        pid_ = pid;
        // Only the last path component is kept, since both files are opened relative to folder_.
        cmdName_ = baseName(record.cmd);
        respName_ = baseName(record.resp);
        chooseFirstRequest();
        return true;
    }
    return false;
}

void GUIClient::chooseFirstRequest() {
    // Starting from the clock puts numbers above those of earlier clients. If the response file
    // still holds a higher one, say 500, counting starts at 501 at the least, so a leftover reply
    // cannot match. INT64_MAX is excluded because adding 1 would overflow.
    nextRequest_ = std::max(nextRequest_, microsecondsSince1970());
    jx::ByteBuffer response;
    int64_t held = 0;
    if (folder_.readFile(respName_, response, nullptr) == PrivateFolder::ReadResult::Read &&
        responseNumber(std::string(response.data(), size_t(response.length())), held) && held < INT64_MAX)
        nextRequest_ = std::max(nextRequest_, held + 1);
}

bool GUIClient::waitForRecord(int32_t pid, int32_t timeoutMs) {
    const int64_t end = nowMs() + timeoutMs;
    while (true) {
        if (attach(pid)) return true;
        // A child that exits before its record appears ends the wait at once instead of using up
        // the timeout.
        if (child_ && waitpid(pid, nullptr, WNOHANG) == pid) return false;
        if (nowMs() >= end) return false;
        sleepMs(2);
    }
}

bool GUIClient::launch(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int32_t timeoutMs) {
    if (!apps_.isOpen()) return false;
    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    words.push_back("--gui-driver");
    std::vector<char*> argv;
    // Pointers are taken once words is complete; a later push_back could move the strings and
    // leave them dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // putenv keeps the pointer rather than a copy, so the entries must be writable and stay
        // alive until execvp.
        for (std::string& entry : envCopy) putenv(entry.data());
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves out the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    pid_ = int32_t(child);
    child_ = true;
    if (waitForRecord(pid_, timeoutMs)) return true;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    pid_ = 0;
    child_ = false;
    return false;
}

bool GUIClient::send(const std::string& command, std::string& reply, int32_t timeoutMs) {
    if (cmdName_.empty()) return false;
    // The number is used up even if the request fails, so a late reply to it cannot pass for the
    // next one's.
    lastRequest_ = nextRequest_++;
    const std::string header = "#req " + std::to_string(lastRequest_) + "\n";
    // Several lines: only the last one's reply carries the number.
    const size_t lastLine = command.rfind('\n');
    // For request 41, "A\nB" is sent as "#req -1\nA\n#req 41\nB\n".
    const std::string text = lastLine == std::string::npos ? header + command + "\n"
                                                           : "#req -1\n" + command.substr(0, lastLine + 1) +
                                                                 header + command.substr(lastLine + 1) + "\n";
    if (!folder_.writeFile(cmdName_, text.data(), int64_t(text.size()))) return false;
    const int64_t end = nowMs() + timeoutMs;
    jx::ByteBuffer response;
    while (true) {
        if (folder_.readFile(respName_, response, nullptr) == PrivateFolder::ReadResult::Read) {
            const std::string got(response.data(), size_t(response.length()));
            // Only this request's reply: an older one carries a smaller number.
            if (got.compare(0, header.size(), header) == 0) {
                reply = got.substr(header.size());
                return true;
            }
        }
        if (nowMs() >= end) return false;
        sleepMs(2);
    }
}

int32_t GUIClient::quit(int32_t timeoutMs) {
    if (pid_ <= 0) return -1;
    std::string reply;
    // The result is ignored, as the program may exit before it answers; its exit is what counts.
    // Both calls get the full timeout, so quit can take about twice as long.
    send("QUIT", reply, timeoutMs);
    return waitForExit(timeoutMs);
}

int32_t GUIClient::waitForExit(int32_t timeoutMs) {
    if (pid_ <= 0) return -1;
    const int64_t end = nowMs() + timeoutMs;
    int32_t result = -1;
    while (true) {
        if (child_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Death by a signal is reported as a shell does: signal 9 gives 137.
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
        } else if (!isAlive(pid_)) {
            // The exit status of a process that is not a child cannot be read, so its
            // disappearance counts as 0.
            result = 0;
            break;
        }
        if (nowMs() >= end) {
            // On a timeout a child is killed and reaped, while an attached program is left
            // running. Either way the result stays -1.
            if (child_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            break;
        }
        sleepMs(2);
    }
    // With the names and pid cleared, a further send or quit fails at once until the next launch
    // or attach.
    pid_ = 0;
    child_ = false;
    cmdName_.clear();
    respName_.clear();
    return result;
}

} // namespace qv
