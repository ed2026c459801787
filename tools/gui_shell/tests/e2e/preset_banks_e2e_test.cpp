// Bank files as a player meets them in the standalone KMOstrel under Xvfb,
// driven through the GUI driver: the preset manager's EXPORT of the user
// bank and the IMPORT of that file back, and the import of hostile bank
// files, checked in the screenshots and in the preset folder on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/gui_shell/tests/e2e/bank_files.h"
#include "tools/gui_shell/tests/e2e/standalone_support.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// Every entry below the folder, as paths relative to it, in order.
// The folder's entries, but for the lock file a metadata write takes.
std::vector<std::string> treeOf(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename() != ".library.lock") out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The left end of the status line, where its text is drawn: the share of
// ink there does not hang on how long the text is.
Box textStart(Box status) {
    status.w = std::min(status.w, 320);
    return status;
}

// The state with the first parameter's value changed: another preset.
std::string otherState(std::string state) {
    if (state.size() < 24) return state;
    float value = 0;
    std::memcpy(&value, state.data() + 20, 4);
    value = value == 0.0f ? 1.0f : 0.0f;
    std::memcpy(state.data() + 20, &value, 4);
    return state;
}

// The program with the framework's own file dialogs, its user bank
// holding Lead (tagged) and Pad (a favourite), and the preset manager open.
class BankFilesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string& state = savedState();
        ASSERT_GT(state.size(), 16u) << "no saved state to make presets of";
        presets = config.path + "/KM-Ostrel/presets";
        ASSERT_TRUE(writeFile(presets + "/Lead.ostrelpreset", state));
        ASSERT_TRUE(writeFile(presets + "/Pad.ostrelpreset", otherState(state)));
        ASSERT_TRUE(writeFile(presets + "/.library",
                              "# preset metadata: tags and fields, by the preset's path under the preset "
                              "folder\ntags=Bass,Shiny\n[Lead.ostrelpreset]\ntags=Bass,Shiny\n"
                              "[Pad.ostrelpreset]\nauthor=Ann\nfavorite=1\n"));
        ASSERT_TRUE(e2e::launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime))
            << "the preset manager did not open";
        ASSERT_EQ(ask(client, "FPS off"), "OK {\"show\":false}\n");
    }
    void TearDown() override {
        ask(client, "SELECT_VIEWPORT main");
        EXPECT_EQ(client.quit(30000), 0);
    }

    std::string status() {
        const std::string reply = ask(client, "PICK by=class val=pm-status");
        return reply.rfind("OK {", 0) == 0 ? e2e::jsonOf(reply)["text"].get<std::string>() : std::string();
    }
    bool clickText(const std::string& text, const char* command = "MOUSE_CLICK") {
        Box b;
        return pickedBox(client, "text", text, b) && clickCentre(client, b, command);
    }
    bool openDialog(const std::string& button, const std::string& title) {
        if (!clickText(button)) return false;
        return waitForViewport(client, true, [&](GUIClient& c) { return viewportTitled(c, title); });
    }
    bool dialogClosed(const std::string& title) {
        const bool closed =
            waitForViewport(client, false, [&](GUIClient& c) { return viewportTitled(c, title); });
        ask(client, "SELECT_VIEWPORT main");
        return closed;
    }
    // IMPORT, the file's path typed into the open dialog's path field, Open;
    // answers the status line the import left.
    std::string importTyped(const std::string& path) {
        const std::string before = status();
        if (!openDialog("IMPORT", "Import a bank")) return "no import dialog";
        Box field;
        if (!pickedBox(client, "id", "path_edit", field) || !clickCentre(client, field))
            return "no path field";
        ask(client, "KEY_PRESS a ctrl");
        ask(client, "TYPE " + path);
        ask(client, "WAIT 10");
        if (!clickText("Open")) return "no Open button";
        if (!dialogClosed("Import a bank")) return "the import dialog stayed open";
        // The import's files are the writer's: its status says "saving"
        // until they are on the disk.
        const std::string saving = " - saving";
        waitUntil(client, [&] {
            const std::string now = status();
            return now != before && (now.size() < saving.size() ||
                                     now.compare(now.size() - saving.size(), saving.size(), saving) != 0);
        });
        return status();
    }

    TempFolder dir, config, home, runtime;
    GUIClient client;
    std::string presets;
};

// EXPORT of the user bank proposes User with the bank extension; the file
// it writes imports back into a new bank of its own name, "User (2)",
// with every preset byte for byte, its tags and its favourite, and leaves
// no folder the user bank would swallow.
TEST_F(BankFilesE2E, TheUserBanksExportImportsBackIntoANewBank) {
    ASSERT_TRUE(clickText("User"));
    ask(client, "WAIT 5");
    ASSERT_TRUE(openDialog("EXPORT", "Export User")) << "no export dialog for the user bank";
    const nlohmann::json name = e2e::jsonOf(ask(client, "PICK by=id val=name_field"));
    EXPECT_EQ(name["text"].get<std::string>(), "User.ostrelbank");
    ASSERT_TRUE(clickText("Save"));
    ASSERT_TRUE(dialogClosed("Export User"));
    const std::string file = home.path + "/Music/KM-Ostrel/User.ostrelbank";
    ASSERT_TRUE(waitUntil(client, [&] { return status().rfind("written ", 0) == 0; })) << status();
    EXPECT_EQ(status(), "written " + file);
    ASSERT_TRUE(fs::exists(file));

    Box statusBox;
    ASSERT_TRUE(pickedBox(client, "class", "pm-status", statusBox));
    statusBox = textStart(statusBox);
    const test::Picture exported = screenshot(client);
    EXPECT_EQ(importTyped(file), "imported into User (2)");
    // The player reads the new status line once a frame draws it.
    test::Picture imported;
    waitUntil(client, [&] {
        imported = screenshot(client);
        return markedShare(imported, statusBox) > 0.03 &&
               differingShare(exported, imported, statusBox) > 0.02;
    });
    ASSERT_GT(imported.width, 0);
    EXPECT_GT(markedShare(imported, statusBox), 0.03) << "the status line is not drawn";
    EXPECT_GT(differingShare(exported, imported, statusBox), 0.02) << "the status line did not change";
    Box row;
    ASSERT_TRUE(pickedBox(client, "text", "User (2)", row)) << "the new bank has no row";
    EXPECT_GT(markedShare(imported, row), 0.03) << "the new bank's row is not drawn";

    const std::string bank = presets + "/User (2)";
    EXPECT_FALSE(fs::exists(presets + "/User")) << "a folder the user bank swallows";
    EXPECT_EQ(treeOf(bank), (std::vector<std::string>{"Lead.ostrelpreset", "Pad.ostrelpreset"}));
    for (const char* p : {"Lead.ostrelpreset", "Pad.ostrelpreset"})
        EXPECT_EQ(readFile(bank + "/" + p), readFile(presets + "/" + p)) << p;
    EXPECT_NE(readFile(bank + "/Lead.ostrelpreset"), readFile(bank + "/Pad.ostrelpreset"));
    const std::string meta = readFile(presets + "/.library");
    EXPECT_NE(meta.find("[User (2)/Lead.ostrelpreset]\ntags=Bass,Shiny\n"), std::string::npos) << meta;
    EXPECT_NE(meta.find("[User (2)/Pad.ostrelpreset]\nauthor=Ann\nfavorite=1\n"), std::string::npos) << meta;
}

// A bank file of 100000 records is refused before anything is written,
// naming the cap; a record whose name is not UTF-8 becomes a file whose
// name is. Both files are chosen in the dialog's list with a double click.
TEST_F(BankFilesE2E, HostileBankFilesAreRefusedOrCleaned) {
    std::vector<std::pair<std::string, std::string>> many(100000, {"P", "x"});
    ASSERT_TRUE(writeFile(home.path + "/Huge.ostrelbank", bankFile(many, 100000)));
    ASSERT_TRUE(writeFile(home.path + "/Odd.ostrelbank", bankFile({{"\xff\xfe bad utf8", savedState()}}, 1)));
    const std::vector<std::string> before = treeOf(presets);
    Box statusBox;
    ASSERT_TRUE(pickedBox(client, "class", "pm-status", statusBox));
    statusBox = textStart(statusBox);
    test::Picture shown = screenshot(client);

    const struct {
        const char* file;
        std::string status;
    } cases[] = {
        {"Huge.ostrelbank", "not imported: the bank file holds 100000 presets; an import makes at most 4096"},
        {"Odd.ostrelbank", "imported into Odd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string old = status();
        ASSERT_TRUE(openDialog("IMPORT", "Import a bank"));
        // The folder is read off the UI thread.
        Box listed;
        waitUntil(client, [&] { return pickedBox(client, "text", c.file, listed); });
        ASSERT_TRUE(clickText(c.file, "MOUSE_DOUBLE_CLICK")) << "the file is not listed";
        ASSERT_TRUE(dialogClosed("Import a bank"));
        waitUntil(client, [&] { return status() != old; });
        EXPECT_EQ(status(), c.status);
        // The player reads the new status line.
        test::Picture now;
        waitUntil(client, [&] {
            now = screenshot(client);
            return markedShare(now, statusBox) > 0.03 && differingShare(shown, now, statusBox) > 0.02;
        });
        EXPECT_GT(markedShare(now, statusBox), 0.03) << "the status line is not drawn";
        EXPECT_GT(differingShare(shown, now, statusBox), 0.02) << "the status line did not change";
        shown = now;
    }
    // The refused file made nothing; the odd name was cleaned.
    std::vector<std::string> after = before;
    for (const char* added : {"Odd", "Odd/bad utf8.ostrelpreset"}) after.push_back(added);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(treeOf(presets), after);
    EXPECT_EQ(readFile(presets + "/Odd/bad utf8.ostrelpreset"), savedState());
}

// A vocabulary of 65,535 tags, the most the metadata file holds: the
// manager opens at once with a bounded chip row and a "+N" chip; typing a
// tag's name and choosing it in that chip's menu (reached with the pointer
// moving in small steps) filters the list by it, as the status line and
// the chip's own text show.
TEST(TagChipsE2E, ALongVocabularyIsReachedThroughTheMoreChip) {
    const std::string& state = savedState();
    ASSERT_GT(state.size(), 16u) << "no saved state to make presets of";
    TempFolder dir, config, home, runtime;
    const std::string presets = config.path + "/KM-Ostrel/presets";
    ASSERT_TRUE(writeFile(presets + "/Lead.ostrelpreset", state));
    ASSERT_TRUE(writeFile(presets + "/Pad.ostrelpreset", otherState(state)));
    std::string tags = "tags=";
    for (int i = 0; i < 0xFFFF; ++i) tags += (i ? ",t" : "t") + std::to_string(i);
    // Lead carries every tag, so each has its chip or its row of the "+N"
    // chip's menu.
    ASSERT_TRUE(writeFile(presets + "/.library",
                          "# preset metadata\n" + tags + "\n[Lead.ostrelpreset]\n" + tags + "\n"));
    GUIClient client;
    ASSERT_TRUE(launchWithPresetManager(client, KMO_STANDALONE_PROGRAM, dir, config, home, runtime))
        << "the preset manager did not open";
    const auto status = [&] {
        const std::string reply = ask(client, "PICK by=class val=pm-status");
        return reply.rfind("OK {", 0) == 0 ? jsonOf(reply)["text"].get<std::string>() : std::string();
    };
    const auto chipText = [&] {
        const std::string reply = ask(client, "PICK by=class val=pm-more");
        return reply.rfind("OK {", 0) == 0 ? jsonOf(reply)["text"].get<std::string>() : std::string();
    };
    // The chips of the presets of every bank (the factory bank's carry no tags).
    Box all;
    ASSERT_TRUE(pickedBox(client, "text", "All Presets", all) && clickCentre(client, all));
    Box more, search;
    waitUntil(client, [&] { return pickedBox(client, "class", "pm-more", more); });
    ASSERT_TRUE(pickedBox(client, "class", "pm-more", more));
    const std::string before = chipText();
    ASSERT_EQ(before.rfind("+", 0), 0u) << before;
    EXPECT_GT(std::stoi(before.substr(1)), 65000) << before;
    ASSERT_TRUE(pickedBox(client, "class", "pm-search", search) && clickCentre(client, search));
    ask(client, "TYPE t60000");
    ask(client, "WAIT 5");
    // Towards the chip in small steps, then a click.
    const int tx = more.x + more.w / 2, ty = more.y + more.h / 2;
    for (int k = 0; k <= 10; ++k)
        ask(client, "MOUSE_MOVE " + std::to_string(search.x + (tx - search.x) * k / 10) + " " +
                        std::to_string(search.y + (ty - search.y) * k / 10));
    const test::Picture closed = screenshot(client);
    ASSERT_TRUE(clickCentre(client, more));
    // The menu's row: the text below the chip (the search field holds it too).
    Box row;
    const bool shown = waitUntil(client, [&] {
        for (int nth = 0; nth < 4; ++nth)
            if (pickedBox(client, "text", "t60000", row, nth) && row.y >= more.y + more.h) return true;
        return false;
    });
    ASSERT_TRUE(shown) << "the tag is not in the chip's menu";
    // The menu's row as drawn: its text over the panel it covers.
    test::Picture open;
    waitUntil(client, [&] {
        open = screenshot(client);
        return markedShare(open, row) > 0.02 && differingShare(closed, open, row) > 0.05;
    });
    EXPECT_GT(markedShare(open, row), 0.02) << "the menu row shows no text";
    EXPECT_GT(differingShare(closed, open, row), 0.05) << "the menu is not drawn";
    for (int k = 0; k <= 6; ++k)
        ask(client, "MOUSE_MOVE " + std::to_string(tx + (row.x + row.w / 3 - tx) * k / 6) + " " +
                        std::to_string(ty + (row.y + row.h / 2 - ty) * k / 6));
    ASSERT_TRUE(clickCentre(client, {row.x + row.w / 3, row.y, 1, row.h}));
    waitUntil(client, [&] { return chipText().find("(1 on)") != std::string::npos; });
    EXPECT_NE(chipText().find("(1 on)"), std::string::npos) << chipText();
    EXPECT_EQ(status(), "1 preset");
    ask(client, "SELECT_VIEWPORT main");
    EXPECT_EQ(client.quit(30000), 0);
}

} // namespace
} // namespace qv
#endif
