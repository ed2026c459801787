// The standalone KMOstrel as a new player meets it under Xvfb, with the
// real pointer (XTest motion in small steps, the wheel as its buttons 4
// and 5) and the real keyboard, each case checked in the screenshots'
// pixels: the wheel over a fader moves its cap; a new bank's status says
// it was made; the learn item says it cannot complete without MIDI; a
// Ctrl-drag copies the dragged row alone; a name saved changed says the
// name it went under; the Viewports page's test window gives its controls
// their sizes; the import dialog opens where the last dialog chose after
// a restart; and the settings window lies whole in the program's window
// at 96 and 144.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

using namespace e2e;

// The mean row of the pixels that differ between the two pictures inside
// the box, -1 when none does.
double meanChangedRow(const test::Picture& a, const test::Picture& b, const Box& box) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(box.y, 0); y < std::min({box.y + box.h, a.height, b.height}); ++y)
        for (int x = std::max(box.x, 0); x < std::min({box.x + box.w, a.width, b.width}); ++x)
            if (differingShare(a, b, {x, y, 1, 1}) > 0) sum += y, ++n;
    return n > 0 ? sum / n : -1;
}

class PlayerMeetsSeven : public ManagedPresets {
protected:
    // VOICE 1 LEVEL: the first of the mixer's tall faders.
    Box firstTallFader() {
        for (int nth = 0; nth < 64; ++nth) {
            const nlohmann::json f = pickNth("type", "OstSlider", nth);
            if (f.is_null()) break;
            const Box b = boxOf(f);
            if (b.h > 3 * b.w) return b;
        }
        return {};
    }
    // Turns the wheel a notch at a time (4 away from the player, 5
    // towards), a frame drawn after each.
    void turn(unsigned button, int notches) {
        for (int i = 0; i < notches; ++i) {
            pointer.click(button);
            ask(client, "WAIT 2");
        }
    }
    // The first screenshot whose box differs from `from`.
    test::Picture changedFrom(const test::Picture& from, const Box& box) {
        test::Picture shot;
        waitUntil(client, [&] {
            shot = screenshot(client);
            return differingShare(from, shot, box) > 0.002;
        });
        return shot;
    }
};

// The wheel steps the panel's faders: three notches towards the player
// move VOICE 1 LEVEL's cap down from the top, three more further down, and
// six away bring it back where it was.
TEST_F(PlayerMeetsSeven, TheWheelOverAFaderMovesItsCapAndBack) {
    const Box fader = firstTallFader();
    ASSERT_GT(fader.h, 0);
    pointer.moveTo(ox + fader.x + fader.w / 2, oy + fader.y + fader.h - 4);
    ask(client, "WAIT 2");
    pointer.moveTo(ox + fader.x + fader.w / 2, oy + fader.y + fader.h / 2);
    ask(client, "WAIT 5");
    const test::Picture start = screenshot(client);
    turn(5, 3);
    const test::Picture lower = changedFrom(start, fader);
    ASSERT_GT(differingShare(start, lower, fader), 0.002) << "the wheel moved nothing at " << show(fader);
    const double firstBand = meanChangedRow(start, lower, fader);
    turn(5, 3);
    const test::Picture lowest = changedFrom(lower, fader);
    ASSERT_GT(differingShare(lower, lowest, fader), 0.002);
    EXPECT_GT(meanChangedRow(lower, lowest, fader), firstBand) << "the cap goes down with the wheel";
    turn(4, 6);
    test::Picture back;
    EXPECT_TRUE(waitUntil(client,
                          [&] {
                              back = screenshot(client);
                              return differingShare(start, back, fader) < 0.002;
                          }))
        << "six notches away bring the cap back: " << differingShare(start, back, fader);
}

// NEW BANK, a name typed and Enter: the status says a bank was made.
TEST_F(PlayerMeetsSeven, ANewBankNamedWithEnterSaysItWasMade) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("NEW BANK"));
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json e = find("class", "inline-editor");
        return !e.is_null() && e["visible"].get<bool>();
    })) << "no name field";
    ask(client, "KEY_PRESS ctrl+a");
    ask(client, "TYPE Strings");
    ask(client, "KEY_PRESS enter");
    expectStatusDrawn("made bank Strings");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Strings"));
}

// Started with --no-midi: the fader's menu says that learning cannot
// complete, drawn whole in the menu, before and after it is armed.
TEST_F(PlayerMeetsSeven, LearnWithoutMidiSaysItCannotComplete) {
    const std::string learn = "Learn MIDI CC (no MIDI input: cannot complete)";
    const Box f = firstTallFader();
    ASSERT_GT(f.h, 0);
    const auto openMenu = [&] {
        pointer.moveTo(ox + f.x + f.w / 2, oy + f.y + f.h / 3 + 60);
        click({f.x + f.w / 2 - 1, f.y + f.h / 3 - 1, 2, 2}, 3);
        return waitUntil(client, [&] { return !find("type", "QVMenuWindow").is_null(); });
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before arming" : "armed");
        ASSERT_TRUE(openMenu()) << "no menu";
        nlohmann::json item;
        ASSERT_TRUE(waitUntil(client, [&] { return !(item = exact(learn)).is_null(); }));
        item = jsonOf(settledPick(client, "PICK by=text val=\"" + learn + "\""));
        const Box row = boxOf(item);
        const Box menu = boxOf(find("type", "QVMenuWindow"));
        std::pair<int, int> ink{-1, -1};
        EXPECT_TRUE(waitUntil(client,
                              [&] {
                                  ink = inkColumns(screenshot(client), row);
                                  return ink.first >= 0 && ink.second - ink.first >= int(learn.size()) * 5;
                              }))
            << "the item drawn over columns " << ink.first << ".." << ink.second << " of " << show(row);
        EXPECT_LE(row.x + row.w, menu.x + menu.w + 1) << show(row) << " in " << show(menu);
        click(row);
        ASSERT_TRUE(waitUntil(client, [&] { return find("type", "QVMenuWindow").is_null(); }));
    }
}

// Pad is selected; Ctrl held, Keys One is dragged onto Pads: only Keys One
// is copied there.
TEST_F(PlayerMeetsSeven, ACtrlDragCopiesOnlyTheDraggedRow) {
    openManager();
    showUser();
    ASSERT_TRUE(clickExact("Pad"));
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("Keys One").is_null(); }));
    const Box from = boxOf(exact("Keys One"));
    const nlohmann::json pads = exact("Pads  1");
    ASSERT_FALSE(pads.is_null());
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    pointer.key(XK_Control_L, true);
    drag(from, boxOf(pads));
    pointer.key(XK_Control_L, false);
    expectStatusDrawn("1 copied to Pads");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Pads/Keys One.ostrelpreset"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Pads/Pad.ostrelpreset"));
}

// "a/b" typed into the save dialog is saved as "a b": the dialog stays and
// its status line says so, drawn whole.
TEST_F(PlayerMeetsSeven, ANameSavedChangedSaysTheNameItWentUnder) {
    ASSERT_TRUE(clickExact("SAVE"));
    Box save;
    ASSERT_TRUE(waitUntil(client, [&] { return pickedBox(client, "class", "pm-save", save); }));
    ask(client, "WAIT 5");
    ask(client, "KEY_PRESS ctrl+a");
    ask(client, "TYPE a/b");
    ASSERT_TRUE(waitUntil(client, [&] { return !exact("a/b").is_null(); })) << "the name is not typed";
    click(save);
    const std::string said = "saved as \"a b\": a file name cannot hold the name as typed";
    nlohmann::json line;
    ASSERT_TRUE(waitUntil(client, [&] {
        for (int nth = 0; nth < 4; ++nth) {
            line = pickNth("class", "pm-status", nth);
            if (line.is_null()) return false;
            if (line["visible"].get<bool>() && line["text"].get<std::string>() == said) return true;
        }
        return false;
    })) << "the status does not say the name";
    EXPECT_TRUE(std::filesystem::exists(folder + "/a b.ostrelpreset"));
    const Box box = boxOf(line);
    std::pair<int, int> ink{-1, -1};
    EXPECT_TRUE(waitUntil(client,
                          [&] {
                              ink = inkColumns(screenshot(client), box);
                              return ink.first >= 0 &&
                                     ink.second - ink.first >= std::min(box.w - 8, int(said.size()) * 5);
                          }))
        << "drawn over columns " << ink.first << ".." << ink.second << " of " << show(box);
}

// Debug Info, Viewports, Create Window with the real pointer: the test
// window's Alpha slider, Flags field and check mark have their sizes and
// draw there.
TEST_F(PlayerMeetsSeven, TheViewportTestWindowsControlsGetTheirSizes) {
    ASSERT_EQ(ask(client, "KEY_PRESS i ctrl+shift"), "OK\n");
    ASSERT_TRUE(waitUntil(client, [&] { return !find("type", "QVDebugWindow").is_null(); }));
    settledPick(client, "PICK by=type val=QVDebugWindow");
    nlohmann::json tab;
    for (int nth = 0; nth < 16 && tab.is_null(); ++nth) {
        const nlohmann::json b = pickNth("type", "QVTabButton", nth);
        if (b.is_null()) break;
        if (b["text"] == "Viewports") tab = b;
    }
    ASSERT_FALSE(tab.is_null()) << "no Viewports tab";
    click(boxOf(tab));
    ASSERT_TRUE(clickWhenThere("id", "create"));
    ASSERT_TRUE(waitForViewport(client, true, [](GUIClient& c) { return viewportTitled(c, "Test Window"); }))
        << ask(client, "LIST_VIEWPORTS");
    settledPick(client, "PICK by=id val=alpha");
    const Box alpha = boxOf(find("id", "alpha")), flags = boxOf(find("id", "flags_text"));
    const Box mark = boxOf(find("type", "QVCheckmark"));
    EXPECT_GE(alpha.w, 100) << show(alpha);
    EXPECT_GE(alpha.h, 10) << show(alpha);
    EXPECT_GE(flags.w, 100) << show(flags);
    EXPECT_GE(mark.w, 8) << show(mark);
    EXPECT_GE(mark.h, 8) << show(mark);
    const test::Picture shot = screenshot(client);
    EXPECT_GT(markedShare(shot, alpha), 0.05) << "the slider is drawn at " << show(alpha);
    EXPECT_GT(markedShare(shot, mark), 0.05) << "the mark's box is drawn at " << show(mark);
    ask(client, "SELECT_VIEWPORT main");
}

// ---- the dialog folder across a restart ----

// One run of the program without a session bus (its own file dialogs),
// HOME and the configuration those of the test, the pointer on its window.
struct ProgramRun {
    ProgramRun(const TempFolder& config, const TempFolder& home, const TempFolder& runtime) {
        started = pointer.open() && client.openFolder(dir.path) &&
                  client.launch(KMO_STANDALONE_PROGRAM, {"--null-audio", "--no-midi"},
                                {"QV2_GUI_DRIVER_DIR=" + dir.path, "XDG_CONFIG_HOME=" + config.path,
                                 "HOME=" + home.path, "XDG_RUNTIME_DIR=" + runtime.path,
                                 "XDG_DATA_HOME=" + home.path + "/data",
                                 "DBUS_SESSION_BUS_ADDRESS=", "QV2_GUI_DRIVER_REAL_FRAMES=1"},
                                30000);
        if (!started) return;
        ask(client, "FPS off");
        ask(client, "CURSOR hide");
        started = pointer.waitForWindow("KM-Ostrel", ox, oy);
        ask(client, "WAIT 10");
    }
    ~ProgramRun() {
        if (client.pid() > 0) {
            ask(client, "SELECT_VIEWPORT main");
            EXPECT_EQ(client.quit(30000), 0);
        }
    }
    void click(const Box& b) {
        pointer.moveTo(ox + b.x + b.w / 2, oy + b.y + b.h / 2);
        ask(client, "WAIT 2");
        pointer.press(1, true);
        ask(client, "WAIT 2");
        pointer.press(1, false);
        ask(client, "WAIT 2");
    }
    bool clickWhenThere(const std::string& by, const std::string& val) {
        Box b;
        if (!waitUntil(client, [&] { return pickedBox(client, by, val, b); })) return false;
        click(b);
        return true;
    }
    // IMPORT's dialog opened from the manager, the pointer and the driver
    // on it; the folder its path field shows.
    std::string importFolder() {
        if (!clickWhenThere("class", "qva-library") || !clickWhenThere("text", "IMPORT"))
            return "(no IMPORT)";
        const std::string title = "Import a bank";
        if (!waitForViewport(client, true, [&](GUIClient& c) { return viewportTitled(c, title); }))
            return "(no dialog)";
        ask(client, "WAIT 10");
        if (!pointer.waitForWindow(title.c_str(), ox, oy)) return "(no window)";
        nlohmann::json path;
        if (!waitUntil(client, [&] { return !(path = pickNth(client, "id", "path_edit")).is_null(); }))
            return "(no path field)";
        std::string shown = path["text"].get<std::string>();
        while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
        return shown;
    }
    TempFolder dir;
    GUIClient client;
    Pointer pointer;
    bool started = false;
    int ox = 0, oy = 0;
};

// The import dialog opens in HOME; the player goes into Banks and chooses
// a bank file there (one the import refuses: the folder counts, not the
// bank). After a restart the import dialog opens in Banks.
TEST(PlayerMeetsSevenRestart, TheImportDialogOpensWhereTheLastDialogChose) {
    TempFolder config, home, runtime;
    const std::string banks = home.path + "/Banks";
    ASSERT_TRUE(writeFile(banks + "/Old.ostrelbank", "not a bank"));
    {
        ProgramRun run(config, home, runtime);
        ASSERT_TRUE(run.started);
        ASSERT_EQ(run.importFolder(), home.path);
        // Into Banks with a double click, then the file and Open.
        Box folderRow;
        ASSERT_TRUE(waitUntil(run.client, [&] { return pickedBox(run.client, "text", "Banks", folderRow); }));
        run.pointer.moveTo(run.ox + folderRow.x + folderRow.w / 2, run.oy + folderRow.y + folderRow.h / 2);
        ask(run.client, "WAIT 2");
        run.pointer.click(1);
        run.pointer.click(1);
        ASSERT_TRUE(run.clickWhenThere("text", "Old.ostrelbank")) << "Banks is not listed";
        ASSERT_TRUE(run.clickWhenThere("text", "Open"));
        ASSERT_TRUE(waitForViewport(run.client, false, [&](GUIClient& c) {
            return viewportTitled(c, "Import a bank");
        })) << "the dialog closes";
        ask(run.client, "SELECT_VIEWPORT main");
        ASSERT_TRUE(waitUntil(run.client, [&] {
            return managerStatus(run.client).rfind("not imported", 0) == 0;
        })) << managerStatus(run.client);
    }
    ProgramRun again(config, home, runtime);
    ASSERT_TRUE(again.started);
    EXPECT_EQ(again.importFolder(), banks) << "the import dialog opened elsewhere after the restart";
    Box cancel;
    ASSERT_TRUE(pickedBox(again.client, "text", "Cancel", cancel));
    again.click(cancel);
}

// ---- the settings window at 144 ----

class PlayerMeetsSevenAt144 : public DesktopScaleE2E {};

// At 144 (and 96) the Audio Settings window (Ctrl+Comma) lies whole in
// the program's window, its lower edge drawn: at the default size, after
// the program's window shrank to 1728x555 (1152x370) while it was open,
// and opened again there.
TEST_F(PlayerMeetsSevenAt144, TheSettingsWindowsLowerEdgeIsWhole) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        ASSERT_TRUE(start(dpi));
        GUIClient& c = *client;
        const auto expectInside = [&](const char* when) {
            Box window;
            const nlohmann::json main = mainViewport(c);
            const int width = main["logical_width"].get<int>(), height = main["logical_height"].get<int>();
            EXPECT_TRUE(waitUntil(c,
                                  [&] {
                                      return settingsWindowIn(ask(c, "QUERY_TREE"), window) &&
                                             window.y >= 0 && window.y + window.h <= height &&
                                             window.x + window.w <= width;
                                  }))
                << when << ": " << show(window) << " in " << width << "x" << height;
            // The lowest rows are the window's frame and panel, not the
            // instrument's panel behind it, once its drawing has settled
            // there (the first frames after it opens or moves may still
            // show what was behind it).
            const Box bottom{window.x + 8, window.y + window.h - 6, window.w - 16, 6};
            double marked = 1;
            EXPECT_TRUE(waitUntil(c, [&] { return (marked = markedShare(screenshot(c), bottom)) < 0.5; }))
                << when << ": the lower edge at " << show(bottom) << " is " << marked << " marked";
        };
        const int w = dpi == 96 ? 1152 : 1728, h = dpi == 96 ? 370 : 555;
        EXPECT_EQ(ask(c, "KEY_PRESS comma ctrl"), "OK\n");
        Box window;
        ASSERT_TRUE(waitForSettingsWindow(c, true, window));
        expectInside("opened");
        ASSERT_TRUE(pointer->resize("KM-Ostrel", w, h));
        ASSERT_TRUE(waitUntil(c, [&] { return mainViewport(c)["logical_height"].get<int>() == h; }))
            << mainViewport(c).dump();
        expectInside("after the window shrank");
        EXPECT_EQ(ask(c, "KEY_PRESS comma ctrl"), "OK\n");
        ASSERT_TRUE(waitForSettingsWindow(c, false, window));
        EXPECT_EQ(ask(c, "KEY_PRESS comma ctrl"), "OK\n");
        ASSERT_TRUE(waitForSettingsWindow(c, true, window));
        expectInside("opened in the smaller window");
        stop();
    }
}

} // namespace
} // namespace qv
#endif
