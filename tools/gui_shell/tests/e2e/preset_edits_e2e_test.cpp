// The standalone KMOstrel's preset edits as a player makes them under Xvfb,
// with the real pointer (XTest motion in small steps) and typed text: a
// preset replaced from the save dialog keeps its metadata in the library
// file, the strip keeps the loaded preset when the manager renames it, and
// the manager's DELETE with nothing selected says so and arms nothing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tools/gui_shell/tests/e2e/preset_program.h"

#ifdef KMO_STANDALONE_PROGRAM
namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The section of one preset in the library file, its header line included.
std::string sectionOf(const std::string& text, const std::string& key) {
    const size_t at = text.find("[" + key + "]\n");
    if (at == std::string::npos) return {};
    const size_t end = text.find("\n[", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The program on a preset folder of its own, the pointer over its window.
class Presets : public PresetProgram {
protected:
    void SetUp() override {
        folder = config.path + "/KM-Ostrel/presets";
        // A saved state that sets nothing: tag, version 1, state version 1,
        // no parameters, no processor section.
        const std::string state("SAVQ\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0", 20);
        for (const char* name : {"Bright Lead", "Pad"})
            ASSERT_TRUE(writeFile(folder + "/" + name + ".ostrelpreset", state));
        ASSERT_TRUE(writeFile(folder + "/.library", std::string(kLeadSection)));
        launch(KMO_STANDALONE_PROGRAM);
    }
    // The strip's DELETE can delete: a user preset is loaded.
    bool stripDeleteEnabled() {
        for (int nth = 0; nth < 8; ++nth) {
            const nlohmann::json b =
                jsonOf(ask(client, "PICK by=class val=\"strip-compact\" nth=" + std::to_string(nth)));
            if (b.is_null()) return false;
            if (b["text"].get<std::string>() == "DELETE") return b["enabled"].get<bool>();
        }
        return false;
    }

    // Waits until one of the status lines (the dialog's or the manager's)
    // reads the text; status is the last one looked at.
    bool statusReads(const std::string& text, nlohmann::json& status) {
        return waitUntil(client, [&] {
            for (int nth = 0; nth < 4; ++nth) {
                status = jsonOf(ask(client, "PICK by=class val=\"pm-status\" nth=" + std::to_string(nth)));
                if (status.is_null()) return false;
                if (status["text"].get<std::string>() == text) return true;
            }
            return false;
        });
    }
    // The pointer over the line's first letters, still, until the tooltip
    // comes: its text, empty when none came.
    std::string tooltipOver(const Box& line) {
        pointer.moveTo(ox + line.x + 12, oy + line.y + line.h / 2);
        nlohmann::json tip;
        const bool shown = waitUntil(client, [&] {
            tip = jsonOf(ask(client, "PICK by=type val=QVTooltip"));
            return !tip.is_null() && tip["visible"].get<bool>();
        });
        return shown ? tip["text"].get<std::string>() : std::string();
    }

    static constexpr const char* kLeadSection = "[Bright Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\n"
                                                "comment=warm\nfavorite=1\nrating=4\n";
    std::string folder;
};

// SAVE, the preset's own name typed, SAVE and REPLACE?: the preset's
// section of the library file is as it was, byte for byte.
TEST_F(Presets, AReplaceFromTheSaveDialogKeepsThePresetsMetadata) {
    const std::string before = sectionOf(readFile(folder + "/.library"), "Bright Lead.ostrelpreset");
    ASSERT_EQ(before, kLeadSection);
    ASSERT_TRUE(clickPicked("text", "SAVE"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("class", "pm-save").is_null(); })) << "no dialog";
    ask(client, "WAIT 5");
    // The name field has the keyboard with its text selected.
    ask(client, "TYPE Bright Lead");
    ask(client, "WAIT 2");
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    ASSERT_TRUE(waitUntil(client, [&] { return textOf("class", "pm-save") == "REPLACE?"; }))
        << textOf("class", "pm-status");
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    ASSERT_TRUE(waitUntil(client, [&] {
        const nlohmann::json d = pick("type", "PresetSaveDialog");
        return d.is_null() || !d["visible"].get<bool>();
    })) << textOf("class", "pm-status");
    EXPECT_EQ(sectionOf(readFile(folder + "/.library"), "Bright Lead.ostrelpreset"), before);
}

// Pad loaded from the manager, then renamed there with F2: the strip
// still has it loaded (its DELETE can delete it), under its new file.
TEST_F(Presets, TheStripKeepsAPresetTheManagerRenames) {
    ASSERT_FALSE(stripDeleteEnabled()) << "a factory program is loaded at first";
    ASSERT_TRUE(clickPicked("class", "qva-library"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "EXPORT").is_null(); }));
    ask(client, "WAIT 10");
    ASSERT_TRUE(clickPicked("text", "User"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Pad").is_null(); }));
    ask(client, "WAIT 5");
    ASSERT_TRUE(clickPicked("text", "Pad"));
    ask(client, "KEY_PRESS enter");
    ASSERT_TRUE(waitUntil(client, [&] { return stripDeleteEnabled(); })) << "Pad did not load";
    ASSERT_TRUE(pointer.focus("KM-Ostrel"));
    typeKey(XK_F2);
    ask(client, "TYPE Warm Pad");
    ask(client, "KEY_PRESS enter");
    ASSERT_TRUE(waitUntil(client, [&] { return fs::exists(folder + "/Warm Pad.ostrelpreset"); }))
        << textOf("class", "pm-status");
    ask(client, "WAIT 10");
    EXPECT_TRUE(stripDeleteEnabled()) << "the strip lost the renamed preset";
    EXPECT_FALSE(fs::exists(folder + "/Pad.ostrelpreset"));
}

// The save dialog's status line: a write that fails says why (the preset
// file turned into a folder between SAVE and REPLACE?), and the message,
// wider than the line, shows whole in its tooltip under the pointer.
TEST_F(Presets, TheSaveDialogsStatusSaysWhyAWriteFailedAndShowsWhole) {
    ASSERT_TRUE(clickPicked("text", "SAVE"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("class", "pm-save").is_null(); })) << "no dialog";
    ask(client, "WAIT 5");
    ask(client, "TYPE Pad");
    ask(client, "WAIT 2");
    nlohmann::json status;
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    ASSERT_TRUE(statusReads("\"Pad\" is in User already: SAVE again to replace it", status)) << status.dump();
    fs::remove(folder + "/Pad.ostrelpreset");
    fs::create_directory(folder + "/Pad.ostrelpreset");
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    const std::string said =
        "not saved: could not write " + folder + "/Pad.ostrelpreset: it is not a regular file";
    ASSERT_TRUE(statusReads(said, status)) << status.dump();
    const Box line = boxOf(status);
    ASSERT_LT(line.w, int(said.size()) * 7) << "the line has room for the whole text";
    EXPECT_EQ(tooltipOver(line), said) << "no tooltip over the status line, or another text";
}

// SAVE under a name a folder holds: the status names what is there, drawn
// whole in the tooltip under the pointer, and the folder stays.
TEST_F(Presets, SavingOverAFolderNamesWhatIsThere) {
    fs::create_directory(folder + "/Organ.ostrelpreset");
    ASSERT_TRUE(clickPicked("text", "SAVE"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("class", "pm-save").is_null(); })) << "no dialog";
    ask(client, "WAIT 5");
    ask(client, "TYPE Organ");
    ask(client, "WAIT 2");
    ASSERT_TRUE(clickPicked("class", "pm-save"));
    const std::string said = "not saved: occupied by a folder of that name, Organ.ostrelpreset";
    nlohmann::json status;
    ASSERT_TRUE(statusReads(said, status)) << status.dump();
    EXPECT_EQ(tooltipOver(boxOf(status)), said) << "no tooltip over the status line, or another text";
    EXPECT_TRUE(fs::is_directory(folder + "/Organ.ostrelpreset"));
}

// All Presets searched for "bright" lists a user preset; with none
// selected, two presses of the preset DELETE say "nothing selected",
// the button never reads SURE?, and the preset stays.
TEST_F(Presets, DeleteWithNothingSelectedSaysSoAndArmsNothing) {
    ASSERT_TRUE(clickPicked("class", "qva-library"));
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "EXPORT").is_null(); }));
    ask(client, "WAIT 10");
    ASSERT_TRUE(clickPicked("text", "All Presets"));
    ASSERT_TRUE(clickPicked("type", "QVEditField"));
    ask(client, "TYPE bright");
    ASSERT_TRUE(waitUntil(client, [&] { return !pick("text", "Bright Lead").is_null(); }));
    ask(client, "WAIT 5");
    // The preset DELETE: the preset buttons' one reading DELETE.
    Box del;
    for (int nth = 0; nth < 8 && del.w == 0; ++nth) {
        const nlohmann::json b =
            jsonOf(ask(client, "PICK by=class val=\"pm-presetbtn\" nth=" + std::to_string(nth)));
        if (b.is_null()) break;
        if (b["text"].get<std::string>() == "DELETE") del = boxOf(b);
    }
    ASSERT_GT(del.w, 0) << "no preset DELETE";
    for (int press = 0; press < 2; ++press) {
        click(del);
        ASSERT_TRUE(waitUntil(client, [&] { return textOf("class", "pm-status") == "nothing selected"; }))
            << "press " << press << ": " << textOf("class", "pm-status");
        EXPECT_TRUE(pick("text", "SURE?").is_null()) << "press " << press;
    }
    EXPECT_TRUE(fs::exists(folder + "/Bright Lead.ostrelpreset"));
}

} // namespace
} // namespace qv
#endif
