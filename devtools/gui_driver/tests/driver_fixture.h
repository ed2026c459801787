#pragma once
// A fake program for the GUI driver: a command line, a widget context with
// its Core, a per-frame signal, a test CPU clock and a fresh private folder
// named by QV2_GUI_DRIVER_DIR.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/tests/fake_driver_host.h"
#include "ui/core/core.h"
#include "ui/core/widget_context.h"

namespace qv::test {

inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The folder, the paths and the fake program over any test base.
template <class Base> class DriverFixtureT : public Base {
protected:
    DriverFixtureT() {
        char pattern[] = "/tmp/qv2-test-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        unsetenv("QV2_GUI_DRIVER_REAL_FRAMES");
        setGUIDriverHost(&host);
        const std::string pid = std::to_string(getpid());
        cmd = dir + "/qv2_pid_" + pid + "_cmd.txt";
        resp = dir + "/qv2_pid_" + pid + "_resp.txt";
        record = dir + "/qv2_apps/" + pid + ".json";
    }
    ~DriverFixtureT() override {
        GUIDriver::destroyInstance();
        setGUIDriverHost(nullptr);
        unsetenv("QV2_GUI_DRIVER_DIR");
        std::string command = "rm -rf '" + dir + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
    }
    // Writes the command file as a client does (a .tmp name, then a rename).
    void send(const std::string& text) {
        const std::string tmp = cmd + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary);
            out << text;
        }
        ASSERT_EQ(rename(tmp.c_str(), cmd.c_str()), 0);
    }
    void frame() { host.perFrame.emit(); }
    std::string response() { return readWhole(resp); }

    FakeDriverHost host;
    std::string dir, cmd, resp, record;
};

class DriverFixture : public DriverFixtureT<::testing::Test> {
protected:
    DriverFixture() {
        context.core = &core;
        host.context = &context;
    }
    Core core;
    WidgetContext context;
};

} // namespace qv::test
