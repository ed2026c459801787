// kmo_gui_client [--dir D] [--pid N | --launch PROGRAM ARGS... --] COMMAND...
// Sends each command to a running program (the only one, or --pid N) or to
// one it starts, and prints each reply. A launched program is ended with
// QUIT afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devtools/gui_driver/client/gui_client.h"

namespace {

int usage() {
    fprintf(stderr, "usage: kmo_gui_client [--dir D] [--pid N | --launch PROGRAM ARGS... --] "
                    "COMMAND...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = qv::PrivateFolder::defaultPath();
    int pid = 0;
    std::string program;
    std::vector<std::string> programArgs, commands;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (word == "--pid" && i + 1 < argc) {
            pid = atoi(argv[++i]);
        } else if (word == "--launch" && i + 1 < argc) {
            // "--launch app -x -- CMD" gives the program app, the argument -x and the command CMD.
            // Without the closing "--" all remaining words go to the program.
            program = argv[++i];
            while (i + 1 < argc && strcmp(argv[i + 1], "--") != 0) programArgs.push_back(argv[++i]);
            ++i; // the "--"
        } else {
            commands.push_back(word);
        }
    }
    // Checked before anything is opened or launched, so a call without commands has no effect.
    if (commands.empty()) return usage();
    qv::GUIClient client;
    if (!client.openFolder(dir)) {
        fprintf(stderr, "kmo_gui_client: %s is not a private folder of this user\n", dir.c_str());
        return 1;
    }
    if (!program.empty()) {
        if (!client.launch(program, programArgs, {})) {
            fprintf(stderr, "kmo_gui_client: %s did not start its GUI driver\n", program.c_str());
            return 1;
        }
    } else {
        // Zero stands for no --pid. The choice is then made only if exactly one program is
        // running; none or several end with an error.
        if (pid == 0) {
            const auto apps = client.listApps();
            if (apps.size() != 1) {
                fprintf(stderr, "kmo_gui_client: %zu programs are running; give --pid\n", apps.size());
                return 1;
            }
            pid = apps[0].pid;
        }
        if (!client.attach(pid)) {
            fprintf(stderr, "kmo_gui_client: no GUI driver record for pid %d\n", pid);
            return 1;
        }
    }
    int status = 0;
    for (const std::string& command : commands) {
        std::string reply;
        // The first command without a reply ends the sequence and the rest are not sent, but a
        // launched program is still ended below.
        if (!client.send(command, reply)) {
            fprintf(stderr, "kmo_gui_client: no reply to %s\n", command.c_str());
            status = 1;
            break;
        }
        fputs(reply.c_str(), stdout);
    }
    // A program that was merely attached to keeps running. For a launched one, a nonzero result of
    // quit() makes the exit status 1 even if every command was answered.
    if (!program.empty() && client.quit() != 0) status = 1;
    return status;
}
