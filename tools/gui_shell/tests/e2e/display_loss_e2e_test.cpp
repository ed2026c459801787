// The standalone KMOstrel when its X server goes away under it: the program
// ends by itself as closing its window ends it (its state written, the exit
// status of a normal quit), with nothing for the sanitizers to report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/gui_shell/tests/e2e/e2e_support.h"
#include "tools/gui_shell/tests/e2e/wide_screen.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using e2e::ask;
using e2e::TempFolder;
using e2e::WideScreen;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DisplayLossE2E, TheProgramEndsAsAQuitEndsItWhenItsXServerGoesAway) {
    WideScreen screen;
    ASSERT_TRUE(screen.ready());
    TempFolder dir;
    TempFolder config;
    const std::string errors = dir.path + "/stderr.txt";
    GUIClient client;
    ASSERT_TRUE(client.openFolder(dir.path));
    // Through a shell that replaces itself with the program, for its
    // standard error in a file of the test's own.
    ASSERT_TRUE(client.launch(
        "/bin/sh",
        {"-c", "exec \"$0\" \"$@\" 2>'" + errors + "'", KMO_STANDALONE_PROGRAM, "--null-audio", "--no-midi"},
        {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path, screen.displayEntry()}, 30000));
    // Frames drawn: the window is up and the UI thread's connection in use.
    EXPECT_EQ(ask(client, "WAIT 10").rfind("OK", 0), 0u);
    const std::string state = config.path + "/KM-Ostrel/state.qva";
    ASSERT_FALSE(std::filesystem::exists(state)) << "the state is written at the end only";

    screen.stop();
    // Within a few seconds even on a loaded machine; the bound is only
    // there so that a program that never ends fails the test.
    const int32_t status = client.waitForExit(120000);
    const std::string text = readText(errors);
    EXPECT_EQ(status, 0) << text;
    for (const char* report : {"Sanitizer", "runtime error", "double free", "XIO:", "broken (explicit kill"})
        EXPECT_EQ(text.find(report), std::string::npos) << report << " in:\n" << text;
    EXPECT_NE(text.find("The connection to the X display"), std::string::npos) << text;
    EXPECT_GT(std::filesystem::exists(state) ? std::filesystem::file_size(state) : 0u, 0u);
}

} // namespace
} // namespace qv
#endif
