#pragma once
// GUIClient: the other end of the GUI driver, for tests and tools. It finds
// running programs through their registry records in the private folder
// (checked as the driver checks it), starts or attaches to one, and sends
// one command per command file: "#req N" and the line are written to a .tmp
// name and renamed into place, and the reply is the response file whose
// first line is "#req N". Request numbers grow across runs (the first is the
// microseconds since 1970, and above the number of the reply the response
// file holds when the client attaches), so a reply an earlier run left, or
// one that arrives late for an earlier request, never passes for this one.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "devtools/gui_driver/private_folder.h"

namespace qv {

struct GUIAppRecord {
    int32_t pid = 0;
    int64_t started = 0;
    std::string id, title, argv0, cwd, cmd, resp;
};

// Reads one registry record; false when it is not one.
bool parseGUIAppRecord(const std::string& text, GUIAppRecord& out);

class GUIClient {
public:
    GUIClient() = default;
    // Kills a launched program that is still running.
    ~GUIClient();
    GUIClient(const GUIClient&) = delete;
    GUIClient& operator=(const GUIClient&) = delete;

    // The driver's folder (PrivateFolder::defaultPath by default).
    bool openFolder(const std::string& path = PrivateFolder::defaultPath());
    const PrivateFolder& folder() const { return folder_; }
    // The records of running programs (records of dead pids are skipped).
    std::vector<GUIAppRecord> listApps() const;
    // Talks to the program whose record names `pid`.
    bool attach(int32_t pid);
    // Starts `program` with `args` and "--gui-driver", the environment
    // entries "NAME=value" added, and waits for its record.
    bool launch(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, int32_t timeoutMs = 10000);
    // Sends one command line and waits for its reply (the response after
    // the "#req" line); false on a timeout. A command of several lines is
    // sent as one file whose last line alone carries the request number:
    // the reply is that line's.
    bool send(const std::string& command, std::string& reply, int32_t timeoutMs = 5000);
    // Sends QUIT and waits for the program to end; answers its exit status
    // (a launched child), 0 for an attached program that ended, or -1. A
    // child still running after the timeout is killed.
    int32_t quit(int32_t timeoutMs = 5000);
    // Waits for the program to end (after a command that ends it); the
    // status as quit answers it.
    int32_t waitForExit(int32_t timeoutMs = 5000);
    int32_t pid() const { return pid_; }
    // The number of the last request sent; 0 before the first.
    int64_t lastRequest() const { return lastRequest_; }

private:
    bool waitForRecord(int32_t pid, int32_t timeoutMs);
    // Starts the numbers above the clock's and the response file's.
    void chooseFirstRequest();

    PrivateFolder folder_;
    PrivateFolder apps_;
    int32_t pid_ = 0;
    bool child_ = false;
    int64_t nextRequest_ = 1;
    int64_t lastRequest_ = 0;
    std::string cmdName_, respName_;
};

} // namespace qv
