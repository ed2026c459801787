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
