// The standalone KMOstrel's audio settings window as a player meets it
// under Xvfb, driven through the GUI driver and checked in its
// screenshots: the meters' row has its caption, and the Midi tab tells
// why it offers nothing where the machine has no MIDI sequencer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/standalone_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

// Starts the program with `args`, turns the frame counter off and opens the
// audio settings window (Ctrl+Comma); `window` is its box.
bool openSettings(GUIClient& client, const TempFolder& dir, const TempFolder& config,
                  const std::vector<std::string>& args, Box& window) {
    if (!launchStandalone(client, KMO_STANDALONE_PROGRAM, dir, config, args)) return false;
    if (ask(client, "FPS off") != "OK {\"show\":false}\n" || ask(client, "KEY_PRESS comma ctrl") != "OK\n")
        return false;
    return waitForSettingsWindow(client, true, window);
}

// Started without --no-midi: the program tries the ALSA sequencer, which
// a machine without /dev/snd/seq lacks.
TEST(AudioSettingsE2E, TheMetersRowIsCaptionedAndTheMidiTabSaysWhyItIsEmpty) {
    const bool sequencer = std::filesystem::exists("/dev/snd/seq");
    TempFolder dir, config;
    GUIClient client;
    Box window;
    ASSERT_TRUE(openSettings(client, dir, config, {"--null-audio"}, window));
    ask(client, "WAIT 10");

    // Its rows are laid out over frames of their own (many on a loaded
    // machine).
    Box caption;
    waitUntil(client, [&] { return pickedBox(client, "text", "Levels In / Out", caption); });
    ASSERT_TRUE(pickedBox(client, "text", "Levels In / Out", caption)) << "the meters' row has no caption";
    EXPECT_TRUE(inside(caption, window));
    const test::Picture device = screenshot(client);
    ASSERT_GT(device.width, 0);
    EXPECT_GT(markedShare(device, caption), 0.05) << "the caption is not drawn";

    Box tab;
    settledPick(client, "PICK by=type val=QVTabButton nth=1");
    ASSERT_TRUE(pickedBox(client, "type", "QVTabButton", tab, 1)) << "no second tab";
    EXPECT_EQ(jsonOf(ask(client, "PICK by=type val=QVTabButton nth=1"))["text"].get<std::string>(), "Midi");
    ASSERT_TRUE(clickCentre(client, tab));
    // The Midi page is laid out a few frames after the click (many on a
    // loaded machine).
    Box shownLine;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !pickedBox(client, "id", "midi_status", shownLine) && std::chrono::steady_clock::now() < until;)
        ask(client, "WAIT 1");
    ask(client, "WAIT 2");
    const nlohmann::json first = e2e::jsonOf(ask(client, "PICK by=id val=midi_status"));
    const nlohmann::json second = e2e::jsonOf(ask(client, "PICK by=id val=midi_status_2"));
    if (!sequencer) {
        EXPECT_EQ(first["text"].get<std::string>(), "No ALSA sequencer (/dev/snd/seq is absent):");
        EXPECT_EQ(second["text"].get<std::string>(), "running without MIDI ports.");
    }
    Box line1, line2;
    // What the tab and the line were when the page did not come up: a click
    // lost on a loaded machine, or a page that was never laid out.
    ASSERT_TRUE(pickedBox(client, "id", "midi_status", line1))
        << "tab " << ask(client, "PICK by=type val=QVTabButton nth=1") << "line "
        << ask(client, "PICK by=id val=midi_status") << "clicked at " << tab.x + tab.w / 2 << ","
        << tab.y + tab.h / 2;
    ASSERT_TRUE(pickedBox(client, "id", "midi_status_2", line2));
    EXPECT_TRUE(inside(line1, window) && inside(line2, window));
    EXPECT_GT(line2.y, line1.y);
    EXPECT_EQ(line2.x, line1.x) << "the lines do not start at one edge";
    const test::Picture midi = screenshot(client);
    for (const Box& line : {line1, line2}) {
        EXPECT_GT(markedShare(midi, line), 0.05) << "a status line is not drawn";
        EXPECT_GT(differingShare(device, midi, line), 0.03) << "the Midi page did not come up";
    }
    EXPECT_EQ(client.quit(30000), 0);
}

// The settings' combo boxes are border-box with a 24 px minimum height and
// no margins: inside their one-pixel border they are 24 px tall, on the
// screen as in the widget tree.
TEST(AudioSettingsE2E, TheComboBoxesAreAsTallAsTheThemeSays) {
    TempFolder dir, config;
    GUIClient client;
    Box window;
    ASSERT_TRUE(openSettings(client, dir, config, {"--null-audio", "--no-midi"}, window));
    settledPick(client, "PICK by=type val=QVComboBox nth=0");
    Box combo;
    ASSERT_TRUE(pickedBox(client, "type", "QVComboBox", combo)) << "no combo box";
    EXPECT_EQ(combo.h, 24);
    // On the screen: the border's top and bottom rows lie 24 rows apart
    // inside, in a column left of the text (past the rounded corner).
    const test::Picture shot = screenshot(client);
    ASSERT_GT(shot.width, combo.x + 6);
    const int x = combo.x + 5;
    const uint32_t edge = shot.at(x, combo.y - 1) & 0xFFFFFF;
    EXPECT_NE(edge, shot.at(x, combo.y + combo.h / 2) & 0xFFFFFF) << "no border above the box";
    int bottom = -1;
    for (int y = combo.y; y < std::min(combo.y + 40, shot.height); ++y)
        if ((shot.at(x, y) & 0xFFFFFF) == edge) {
            bottom = y;
            break;
        }
    EXPECT_EQ(bottom - combo.y, 24) << "the drawn box is not 24 px tall inside its border";
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
