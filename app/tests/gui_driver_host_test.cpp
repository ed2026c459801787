// The program's side of the GUI driver: started from a UI context, it
// answers commands in that context's frames and quits it.
#include <gtest/gtest.h>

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

TEST(GUIDriverHost, TheDriverRunsInTheUIContextsFramesAndQuitsIt) {
    char pattern[] = "/tmp/qv2-host-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
    char program[] = "/opt/kmo/KMOstrel";
    char flag[] = "--gui-driver";
    char* argv[] = {program, flag, nullptr};
    qv::ProcessEnv::instance().setCommandLine(2, argv);
    qv::installGUIDriverHost();
    {
        kmo_test::InitializedEnv e;
        qv::UIContext* context = e.env.allocateUIContextSlot();
        qv::setCurrentUIContext(context);
        qv::GUIDriver* driver = qv::GUIDriver::createIfRequested();
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(context->perFrame.count(), 1);
        EXPECT_EQ(context->config().showFrameRate, 1);
        const std::string pid = std::to_string(getpid());
        const std::string cmd = dir + "/qv2_pid_" + pid + "_cmd.txt";
        const std::string record = dir + "/qv2_apps/" + pid + ".json";
        EXPECT_NE(readWhole(record).find("\"title\":\"KMOstrel\""), std::string::npos);
        {
            std::ofstream out(cmd);
            out << "#req 3\nQUERY_TREE\nQUIT\n";
        }
        context->perFrame.emit();
        EXPECT_EQ(readWhole(dir + "/qv2_pid_" + pid + "_resp.txt"), "#req 3\nOK\n");
        EXPECT_TRUE(context->quitRequested());
        qv::stopGUIDriver();
        EXPECT_FALSE(driver->isActive());
        EXPECT_EQ(context->perFrame.count(), 0);
        EXPECT_TRUE(readWhole(record).empty());
        qv::GUIDriver::destroyInstance();
        qv::setCurrentUIContext(nullptr);
    }
    qv::setGUIDriverHost(nullptr);
    qv::ProcessEnv::instance().setCommandLine(0, nullptr);
    unsetenv("QV2_GUI_DRIVER_DIR");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

// CLOSE through the program: the active viewport's close request goes
// through the input queue as a platform close does. An application that
// refuses keeps the program running and the next line runs in the next
// frame; without the refusal the context ends and the rest is not run.
TEST(GUIDriverHost, CloseAsksTheApplicationThroughTheInputQueue) {
    char pattern[] = "/tmp/qv2-host-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("QV2_GUI_DRIVER_DIR", dir.c_str(), 1);
    char program[] = "kmo_app_tests";
    char flag[] = "--gui-driver";
    char* argv[] = {program, flag, nullptr};
    qv::ProcessEnv::instance().setCommandLine(2, argv);
    qv::installGUIDriverHost();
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
        const std::string pid = std::to_string(getpid());
        const std::string cmd = dir + "/qv2_pid_" + pid + "_cmd.txt";
        const std::string resp = dir + "/qv2_pid_" + pid + "_resp.txt";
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
    qv::setGUIDriverHost(nullptr);
    qv::ProcessEnv::instance().setCommandLine(0, nullptr);
    unsetenv("QV2_GUI_DRIVER_DIR");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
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
