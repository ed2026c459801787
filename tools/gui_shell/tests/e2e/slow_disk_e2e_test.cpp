// The standalone KMOstrel on a slow disk, as a user meets it at 96 and 144
// dpi: every fsync in the preset folder takes 1.5 s (a library loaded into
// the program slows the system's fsync). The strip's SAVE and the dialog's
// SAVE, pressed by the real pointer, hand the preset to the writer: the
// window goes on drawing and answering while the disk works, the strip
// says the disk is slow, drawn whole at the desktop's scale, and then that
// the preset is saved, once its file is there. A failing disk (each fsync
// EIO) has the strip say which file and why, drawn whole, its tooltip the
// whole text, and no file is reported saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/gui_shell/tests/e2e/desktop_scale.h"
#include "tools/gui_shell/tests/e2e/managed_presets.h"
#include "tools/gui_shell/tests/e2e/save_dialog_probe.h"

#if defined(KMO_STANDALONE_PROGRAM) && defined(KMO_SLOW_FSYNC_LIBRARY)
namespace qv::e2e {
namespace {

class SlowDiskE2E : public DesktopScaleE2E, public ::testing::WithParamInterface<int> {
protected:
    // Moves there in small steps, then presses and releases with frames
    // drawn between.
    void click(const Box& b) {
        pointer->moveTo(originX + b.x + b.w / 2, originY + b.y + b.h / 2);
        ask(*client, "WAIT 2");
        pointer->press(1, true);
        ask(*client, "WAIT 2");
        pointer->press(1, false);
        ask(*client, "WAIT 2");
    }
    // The program's environment for the slow disk below the folder. A
    // sanitizer runtime that must come first in the program's libraries
    // lets the preloaded one stand before it.
    static std::vector<std::string> slowDisk(const std::string& folder, int failWith = 0) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {"LD_PRELOAD=" KMO_SLOW_FSYNC_LIBRARY, "KMO_SLOW_FSYNC_UNDER=" + folder,
                "KMO_SLOW_FSYNC_MS=" + std::string(failWith ? "0" : "1500"),
                "KMO_SLOW_FSYNC_ERRNO=" + std::to_string(failWith),
                "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
    }
    // Opens the dialog from the strip's SAVE and saves under the name it
    // offers: that name.
    std::string saveThroughTheDialog() {
        GUIClient& c = *client;
        Box save;
        EXPECT_TRUE(waitUntil(c, [&] { return (save = stripWord(c, "SAVE")).w > 0; }));
        click(save);
        Box dialogSave;
        EXPECT_TRUE(shownInDialog(c, "class", "pm-save", dialogSave)) << "the dialog did not open";
        const std::string name = dialogNameText(c);
        click(dialogSave);
        EXPECT_TRUE(saveDialogHidden(c)) << "SAVE did not save: " << dialogStatus(c);
        return name;
    }
    // The strip's notice is drawn whole in its place.
    void expectTheNoticeWhole(const std::string& text) {
        Box shown;
        ASSERT_TRUE(pickedBox(*client, "class", "strip-notice", shown));
        const test::Picture shot = screenshot(*client);
        const auto [first, last] = inkColumns(shot, shown);
        // Some 0.6 of the 26-unit face a letter, at the strip's scale.
        EXPECT_GT(last - first, int(text.size() * shown.h * 0.3)) << "the notice is not drawn whole";
        EXPECT_LT(last, std::min(shown.x + shown.w, shot.width) - 2) << "the notice runs past its place";
    }
    // A tooltip shown in any of the program's windows (a wide one gets a
    // window of its own); the main window is the driver's target again.
    bool shownTooltip(nlohmann::json& out) {
        GUIClient& c = *client;
        const nlohmann::json list = jsonOf(ask(c, "LIST_VIEWPORTS"));
        int main = -1;
        out = nlohmann::json();
        for (const nlohmann::json& v : list["viewports"]) {
            if (v["is_main"].get<bool>()) main = v["handle"].get<int>();
            ask(c, "SELECT_VIEWPORT " + std::to_string(v["handle"].get<int>()));
            const nlohmann::json t = jsonOf(ask(c, "PICK by=type val=QVTooltip"));
            if (!t.is_null() && t["visible"].get<bool>()) out = t;
        }
        if (main >= 0) ask(c, "SELECT_VIEWPORT " + std::to_string(main));
        return !out.is_null();
    }
    std::string notice() {
        const nlohmann::json w = pickNth(*client, "class", "strip-notice", 0);
        return w.is_null() ? std::string("(no notice)") : w["text"].get<std::string>();
    }
};

TEST_P(SlowDiskE2E, ASaveOnASlowDiskLeavesTheWindowAndSaysWhenItIsSaved) {
    std::string folder;
    ASSERT_TRUE(start(GetParam(), [&](const std::string& config) {
        folder = config + "/KM-Ostrel/presets";
        moreEnv = slowDisk(folder);
        return std::filesystem::create_directories(folder);
    })) << mainViewport(*client).dump();
    GUIClient& c = *client;
    const std::string name = saveThroughTheDialog();
    ASSERT_FALSE(name.empty());
    // Said only while the write runs: the window answered meanwhile.
    const std::string slow = "saving " + name + ": the disk is slow";
    ASSERT_TRUE(stripNoticeReads(c, slow)) << notice();
    expectTheNoticeWhole(slow);
    ASSERT_TRUE(stripNoticeReads(c, "saved " + name)) << notice();
    EXPECT_TRUE(presetSaved(*config, name));
}

TEST_P(SlowDiskE2E, ASaveOnAFailingDiskSaysWhichFileAndWhy) {
    std::string folder;
    ASSERT_TRUE(start(GetParam(), [&](const std::string& config) {
        folder = config + "/KM-Ostrel/presets";
        moreEnv = slowDisk(folder, EIO);
        return std::filesystem::create_directories(folder);
    })) << mainViewport(*client).dump();
    GUIClient& c = *client;
    const std::string name = saveThroughTheDialog();
    ASSERT_FALSE(name.empty());
    const std::string said =
        "not saved: " + name + ".ostrelpreset: the bytes did not reach the disk (Input/output error)";
    ASSERT_TRUE(stripNoticeReads(c, said)) << notice();
    expectTheNoticeWhole(said);
    // The whole text, with the file's path, in the tooltip under the real
    // pointer.
    Box shown;
    ASSERT_TRUE(pickedBox(c, "class", "strip-notice", shown));
    pointer->place(originX + shown.x + shown.w / 2, originY + shown.y - shown.h);
    pointer->moveTo(originX + shown.x + shown.w / 2, originY + shown.y + shown.h / 2);
    nlohmann::json tip;
    ASSERT_TRUE(waitUntil(c, [&] { return shownTooltip(tip); })) << "no tooltip over the notice";
    EXPECT_EQ(
        tip["text"].get<std::string>(),
        name + " not saved: could not write " + folder + "/" + name +
            ".ostrelpreset: the bytes did not reach the disk (Input/output error); kept, and written as "
            "soon as it can be");
    EXPECT_FALSE(presetSaved(*config, name));
}

// The strip's DELETE, pressed twice by the real pointer while the saved
// preset's file is still on the slow disk: the preset leaves the strip at
// once and the strip says it is on its way to the Trash, drawn whole,
// while the disk works; once the file is there it goes to the Trash, and
// the strip says so.
TEST_P(SlowDiskE2E, ADeleteOnASlowDiskLeavesTheWindowAndSaysWhenItIsDone) {
    std::string folder;
    ASSERT_TRUE(start(GetParam(), [&](const std::string& config) {
        folder = config + "/KM-Ostrel/presets";
        moreEnv = slowDisk(folder);
        return std::filesystem::create_directories(folder);
    })) << mainViewport(*client).dump();
    GUIClient& c = *client;
    const std::string name = saveThroughTheDialog();
    ASSERT_FALSE(name.empty());
    Box del;
    ASSERT_TRUE(waitUntil(c, [&] { return (del = stripWord(c, "DELETE")).w > 0; }));
    click(del);
    ASSERT_TRUE(waitUntil(c, [&] { return stripWord(c, "SURE?").w > 0; }));
    click(del);
    const std::string moving = "moving " + name + " to the trash";
    ASSERT_TRUE(stripNoticeReads(c, moving)) << notice();
    expectTheNoticeWhole(moving);
    EXPECT_FALSE(presetSaved(*config, name) &&
                 std::filesystem::exists(home->path + "/data/Trash/files/" + name + ".ostrelpreset"))
        << "the press waited for the disk";
    ASSERT_TRUE(stripNoticeReads(c, name + " moved to the trash")) << notice();
    EXPECT_TRUE(std::filesystem::exists(home->path + "/data/Trash/files/" + name + ".ostrelpreset"));
    EXPECT_FALSE(presetSaved(*config, name));
}

INSTANTIATE_TEST_SUITE_P(Dpi, SlowDiskE2E, ::testing::Values(96, 144));

} // namespace
} // namespace qv::e2e
#endif
