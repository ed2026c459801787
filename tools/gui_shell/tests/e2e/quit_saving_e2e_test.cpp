// The standalone KMOstrel where its files cannot be saved, as a user meets
// it at 96 and 144 dpi: a folder where state.qva should be. The start says
// so in a dialog over the window, which the real pointer closes; the
// window's close asks before it goes, with the file and the reason, and
// "Stay" keeps the program; "Quit anyway" ends it with a non-zero status.
// A graphics driver's cache the start switched off is said in the notice.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv::e2e {
namespace {

class QuitSavingE2E : public DesktopScaleE2E {
protected:
    // The open window other than the main one, selected as the driver's
    // target, with its screen position; false when none opens.
    bool waitForDialog(nlohmann::json& out) {
        out = nlohmann::json();
        const bool found = waitUntil(*client, [&] {
            const nlohmann::json list = jsonOf(ask(*client, "LIST_VIEWPORTS"));
            for (const nlohmann::json& v : list["viewports"])
                if (!v["is_main"].get<bool>()) out = v;
            return !out.is_null();
        });
        return found &&
               ask(*client, "SELECT_VIEWPORT " + std::to_string(out["handle"].get<int>())).rfind("OK", 0) ==
                   0;
    }
    bool dialogGone() {
        return waitUntil(*client, [&] {
            const nlohmann::json list = jsonOf(ask(*client, "LIST_VIEWPORTS"));
            for (const nlohmann::json& v : list["viewports"])
                if (!v["is_main"].get<bool>()) return false;
            return true;
        });
    }
    // The dialog's message holds the text, drawn and whole in its window;
    // its button with that caption is in sight, drawn, and clicked by the
    // real pointer.
    void checkAndPress(const nlohmann::json& dialog, const std::string& text, const std::string& button) {
        ask(*client, "WAIT 3");
        const nlohmann::json message = pickNth(*client, "text", text);
        ASSERT_FALSE(message.is_null()) << text;
        const test::Picture shot = screenshot(*client);
        const Box window{0, 0, shot.width, shot.height};
        const Box shown = boxOf(message);
        EXPECT_TRUE(inside(shown, window)) << show(shown) << " in " << show(window);
        EXPECT_GT(markedShare(shot, shown), 0.03) << "the message is not drawn";
        const nlohmann::json b = shownWithText(*client, button);
        ASSERT_FALSE(b.is_null()) << button;
        const Box at = boxOf(b);
        EXPECT_TRUE(inside(at, window)) << button << " " << show(at);
        EXPECT_GT(markedShare(shot, at), 0.03) << button << " is not drawn";
        const int x = dialog["pos"]["x"].get<int>(), y = dialog["pos"]["y"].get<int>();
        pointer->moveTo(x + at.x + at.w / 2, y + at.y + at.h / 2);
        ask(*client, "WAIT 2");
        pointer->press(1, true);
        ask(*client, "WAIT 2");
        pointer->press(1, false);
    }
};

TEST_F(QuitSavingE2E, TheStartAndTheQuitSayWhatCannotBeSavedAndTheQuitAsks) {
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        std::string folder;
        ASSERT_TRUE(start(dpi, [&](const std::string& config) {
            folder = config + "/KM-Ostrel";
            return std::filesystem::create_directories(folder + "/state.qva");
        }));
        nlohmann::json notice;
        ASSERT_TRUE(waitForDialog(notice)) << "the start says nothing";
        ASSERT_NO_FATAL_FAILURE(checkAndPress(notice, "A folder is where " + folder + "/state.qva", "OK"));
        ASSERT_TRUE(dialogGone()) << "OK leaves the notice open";

        // The close asks; Stay keeps the program.
        ask(*client, "SELECT_VIEWPORT main");
        ask(*client, "CLOSE");
        nlohmann::json question;
        ASSERT_TRUE(waitForDialog(question)) << "the close asks nothing";
        ASSERT_NO_FATAL_FAILURE(
            checkAndPress(question, folder + "/state.qva: it is not a regular file", "Stay"));
        ASSERT_TRUE(dialogGone()) << "Stay leaves the question open";
        ask(*client, "WAIT 5");
        EXPECT_NE(pointer->window("KM-Ostrel"), 0u) << "Stay closed the window";

        // Asked again, Quit anyway ends it, not as a clean end.
        ask(*client, "SELECT_VIEWPORT main");
        ask(*client, "CLOSE");
        ASSERT_TRUE(waitForDialog(question));
        ASSERT_NO_FATAL_FAILURE(checkAndPress(question, "it is not a regular file", "Quit anyway"));
        EXPECT_EQ(client->waitForExit(60000), 1);
        stop();
    }
}

// A cache folder the graphics driver cannot use (here a file where its
// folder would be; on a full disk it says the disk is full): the start
// switches the driver's cache off and says so in the window's notice,
// drawn whole, and the real pointer closes it.
TEST_F(QuitSavingE2E, TheStartSaysTheDriversShaderCacheIsOff) {
    const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
    if (off && *off) GTEST_SKIP() << "the driver's cache is off in this environment";
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        TempFolder blocked;
        const std::string file = blocked.path + "/not-a-folder";
        std::ofstream(file) << "x";
        moreEnv = {"MESA_SHADER_CACHE_DIR=" + file};
        ASSERT_TRUE(start(dpi));
        nlohmann::json notice;
        ASSERT_TRUE(waitForDialog(notice)) << "the start says nothing";
        ASSERT_NO_FATAL_FAILURE(checkAndPress(notice, file + "/mesa_shader_cache", "OK"));
        ASSERT_TRUE(dialogGone()) << "OK leaves the notice open";
        stop();
    }
}

// A signal while the start's notice is open: the notice goes with the
// window, and the end says it did not save the state (status 1).
TEST_F(QuitSavingE2E, ASignalEndsTheProgramWithItsNoticeOpen) {
    ASSERT_TRUE(start(96, [&](const std::string& config) {
        return std::filesystem::create_directories(config + "/KM-Ostrel/state.qva");
    }));
    nlohmann::json notice;
    ASSERT_TRUE(waitForDialog(notice)) << "the start says nothing";
    ASSERT_EQ(kill(client->pid(), SIGTERM), 0);
    EXPECT_EQ(client->waitForExit(60000), 1);
}

} // namespace
} // namespace qv::e2e
#endif
