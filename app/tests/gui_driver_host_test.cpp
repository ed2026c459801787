// The program's side of the GUI driver: started from a UI context, it
// answers commands in that context's frames and quits it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/gui_driver_host.h"
#include "app/process_env.h"
#include "app/ui_context.h"
#include "devtools/gui_driver/gui_driver.h"
#include "process_test_support.h"

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A private driver folder and a command line with "--gui-driver" for the
// lifetime of a test, with the driver's host installed; all undone after.
class DriverSetup {
public:
    explicit DriverSetup(const char* programName) : program_(programName) {
        char pattern[] = "/tmp/qv2-host-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) ADD_FAILURE() << "no temporary folder";
        dir = made ? made : "/nonexistent";
        setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
        argv_[0] = program_.data();
        argv_[1] = flag_.data();
        qv::ProcessEnv::instance().setCommandLine(2, argv_);
        qv::installGUIDriverHost();
    }
    ~DriverSetup() {
        qv::setGUIDriverHost(nullptr);
        qv::ProcessEnv::instance().setCommandLine(0, nullptr);
        unsetenv("QV2_GUI_DRIVER_DIR");
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        EXPECT_FALSE(error) << error.message();
    }
    // A file of this process in the folder: "cmd", "resp".
    std::string pidFile(const char* kind) const {
        return dir + "/qv2_pid_" + std::to_string(getpid()) + "_" + kind + ".txt";
    }

    std::string dir;

private:
    std::string program_;
    std::string flag_ = "--gui-driver";
    char* argv_[3] = {nullptr, nullptr, nullptr};
};

TEST(GUIDriverHost, TheDriverRunsInTheUIContextsFramesAndQuitsIt) {
    DriverSetup setup("/opt/kmo/KMOstrel");
    {
        kmo_test::InitializedEnv e;
        qv::UIContext* context = e.env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        qv::GUIDriver* driver = qv::GUIDriver::createIfRequested();
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(context->perFrame.count(), 1);
        EXPECT_EQ(context->config().showFrameRate, 1);
        const std::string cmd = setup.pidFile("cmd");
        const std::string record = setup.dir + "/qv2_apps/" + std::to_string(getpid()) + ".json";
        EXPECT_NE(readWhole(record).find("\"title\":\"KMOstrel\""), std::string::npos);
        {
            std::ofstream out(cmd);
            out << "#req 3\nQUERY_TREE\nQUIT\n";
        }
        context->perFrame.emit();
        EXPECT_EQ(readWhole(setup.pidFile("resp")), "#req 3\nOK\n");
        EXPECT_TRUE(context->quitRequested());
        qv::stopGUIDriver();
        EXPECT_FALSE(driver->isActive());
        EXPECT_EQ(context->perFrame.count(), 0);
        EXPECT_TRUE(readWhole(record).empty());
        qv::GUIDriver::destroyInstance();
        qv::setCurrentUIContext(nullptr);
    }
}

// CLOSE through the program: the active viewport's close request goes
// through the input queue as a platform close does. An application that
// refuses keeps the program running and the next line runs in the next
// frame; without the refusal the context ends and the rest is not run.
TEST(GUIDriverHost, CloseAsksTheApplicationThroughTheInputQueue) {
    DriverSetup setup("kmo_app_tests");
    {
        kmo_test::InitializedEnv e;
        qv::UIContext* context = e.env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        context->viewports().getActiveViewport()->visible = true;
        context->attach();
        auto* app = static_cast<kmo_test::RecordingApp*>(context->application());
        ASSERT_NE(app, nullptr);
        app->vetoClose = 1;
        qv::GUIDriver* driver = qv::GUIDriver::createIfRequested();
        ASSERT_NE(driver, nullptr);
        const std::string cmd = setup.pidFile("cmd");
        const std::string resp = setup.pidFile("resp");
        auto send = [&](const char* text) {
            std::ofstream out(cmd);
            out << text;
        };
        send("#req 1\nCLOSE\n#req 2\nQUERY_FOCUSED\n");
        qv::processInputQueue(e.env);
        EXPECT_EQ(readWhole(resp), "#req 1\nOK\n");
        EXPECT_EQ(e.env.core().inputQueue.size(), 1u) << "the close request is queued";
        qv::processInputQueue(e.env);
        EXPECT_EQ(readWhole(resp), "#req 2\nOK none\n");
        EXPECT_FALSE(context->quitRequested());
        send("REQUEST_QUIT\n");
        qv::processInputQueue(e.env);
        EXPECT_EQ(readWhole(resp), "OK vetoed\n");
        EXPECT_FALSE(context->quitRequested());

        app->vetoClose = 0;
        send("#req 3\nCLOSE\nQUERY_FOCUSED\n");
        qv::processInputQueue(e.env);
        qv::processInputQueue(e.env);
        EXPECT_TRUE(context->quitRequested());
        EXPECT_TRUE(driver->isEnding());
        EXPECT_EQ(readWhole(resp), "#req 3\nOK\n");
        qv::stopGUIDriver();
        qv::GUIDriver::destroyInstance();
        context->detach();
        qv::setCurrentUIContext(nullptr);
    }
}

TEST(GUIDriverHost, WithoutACommandLineTheProcessArgumentsCount) {
    qv::ProcessEnv::instance().setCommandLine(0, nullptr);
    qv::installGUIDriverHost();
    const auto [argc, argv] = qv::guiDriverHost()->commandLine();
    ASSERT_GE(argc, 1);
    ASSERT_NE(argv, nullptr);
    EXPECT_NE(std::string(argv[0]).find("kmo_app_tests"), std::string::npos);
    EXPECT_EQ(argv[argc], nullptr);
    qv::setGUIDriverHost(nullptr);
}

} // namespace
