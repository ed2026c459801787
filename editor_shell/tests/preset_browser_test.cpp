// The strip's preset browser built by the editor root against the real
// runtime and a temporary preset folder: segment places, stepping through
// the rows, the modified mark, the program index the host may set, the
// preset menu and DELETE's two presses. Clicks are posted events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/process_services.h"
#include "editor_shell/tests/editor_root_fixture.h"
#include "presets/preset_field.h"
#include "presets/preset_files.h"
#include "presets/strip_caps.h"
#include "presets/strip_menu.h"
#include "ui/core/item_flags.h"

namespace qv::test {
namespace {

constexpr uint32_t kVolume = 0;

class LogLines : public jx::LogSink {
public:
    LogLines() : jx::LogSink(jx::kLogTrace) { threadLogger().addSink(this, false); }
    void write(const jx::LogRecord& r) override { lines.emplace_back(r.text.sv()); }
    std::vector<std::string> lines;
};

class PresetBrowserTest : public EditorRootTest {
protected:
    // The editor root over the panel with a 3018 x 64 strip at its top.
    void build() { buildEditor({0, 0, 3018, 600}, {0, 0, 3018, 64}); }
    qva::PresetBank& bank() { return editor->presetBank; }
    std::string wellText() const { return std::string(editor->presetBank.well->text.sv()); }
    bool disabled(QVWidget* w) const { return (w->widgetState & QVWidget::kStateDisabled) != 0; }
    int32_t program() const { return home.runtime.currentProgram(); }
};

// The six segments of the browser, and after them the label where DELETE
// says what it could not do.
TEST_F(PresetBrowserTest, TheSixSegmentsSitInStripUnits) {
    build();
    const jx::Rect expected[] = {{24, 13, 40, 38},  {70, 13, 40, 38},   {110, 13, 440, 38}, {550, 13, 40, 38},
                                 {590, 13, 84, 38}, {674, 13, 110, 38}, {784, 13, 1500, 38}};
    ASSERT_EQ(strip->left.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(strip->left[i].widget->getRect(), expected[i]) << i;
    EXPECT_EQ(strip->left[6].widget, bank().noticeLabel);
    EXPECT_EQ(std::string(bank().noticeLabel->getText().sv()), "");
    EXPECT_EQ(strip->left[2].widget, bank().well);
    EXPECT_EQ(bank().firstItemId, 44560);
    EXPECT_EQ(bank().presetExtension, ".ostrelpreset");
    EXPECT_EQ(std::string(QVWidget::getTooltip(bank().deleteWord).sv()), "Delete the loaded user preset");
    EXPECT_TRUE(bank().libraryCap->icon.hasClass(QVID("qva-library")));
    EXPECT_TRUE(bank().previousCap->icon.hasClass(QVID("qva-chevron-left")));
    EXPECT_FALSE(bank().previousCap->icon.hasClass(QVID("qva-chevron-right")));
}

TEST_F(PresetBrowserTest, StepsWrapAroundTheFactoryPrograms) {
    build();
    ASSERT_EQ(bank().presetCount(), 16);
    const std::string first = bank().presetName(0);
    EXPECT_EQ(first, "Init");
    ASSERT_TRUE(bank().selectPreset(15));
    clickOn(bank().nextCap);
    EXPECT_EQ(program(), 0);
    EXPECT_EQ(wellText(), first);
    clickOn(bank().previousCap);
    EXPECT_EQ(program(), 15);
    EXPECT_EQ(wellText(), bank().presetName(15));
    EXPECT_TRUE(disabled(bank().deleteWord));
}

TEST_F(PresetBrowserTest, OnlyRealChangesMarkThePreset) {
    build();
    ASSERT_TRUE(bank().selectPreset(3));
    frame();
    auto& rt = home.runtime;
    const float volume = rt.parameters().plain(kVolume);
    struct Step {
        const char* what;
        uint32_t row;
        float value;
        bool marked;
    };
    const float os = rt.parameters().row(42).maximum;
    const Step steps[] = {
        {"Power off", 41, 0.0f, false},
        {"Oversample up", 42, os, false},
        {"volume moved a hair", kVolume, volume + std::max(std::fabs(volume), 1.0f) * 0.00005f, false},
        {"volume moved", kVolume, volume + 0.1f, true},
        {"volume back", kVolume, volume, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        rt.setParameter(s.row, s.value);
        frame();
        EXPECT_EQ(bank().well->modified, s.marked);
    }
}

TEST_F(PresetBrowserTest, NoProgramShowsNoPresetAndStepsFromRowZero) {
    build();
    home.runtime.setCurrentProgram(-1);
    frame();
    EXPECT_EQ(wellText(), "(no preset)");
    EXPECT_TRUE(disabled(bank().deleteWord));
    clickOn(bank().nextCap);
    EXPECT_EQ(program(), 1);
    home.runtime.setCurrentProgram(99);
    frame();
    EXPECT_EQ(wellText(), "(no preset)");
    clickOn(bank().previousCap);
    EXPECT_EQ(program(), 15);
}

TEST_F(PresetBrowserTest, DeleteAsksFirstAndMovesThePresetToTheTrash) {
    const std::string path = home.savePresetFile("Mine");
    build();
    ASSERT_TRUE(bank().selectPresetPath(path));
    EXPECT_FALSE(disabled(bank().deleteWord));
    // The preset carries a tag in the metadata file.
    qva::PresetLibrary& lib = editor->library;
    const int32_t p = lib.findUserPreset(path);
    ASSERT_GE(p, 0);
    lib.data.presets[size_t(p)].meta.tags.push_back(uint16_t(lib.data.tagIndex("Bright", true)));
    lib.saveMetadata();
    ASSERT_NE(presets_test::readFile(home.root + "/.library").find("Mine"), std::string::npos);

    runUntil(100);
    clickOn(bank().deleteWord);
    EXPECT_EQ(std::string(bank().deleteWord->getText().sv()), "SURE?");
    EXPECT_TRUE(presets_test::fs::exists(path));
    runUntil(106); // too late: the press only arms again
    frame();
    EXPECT_EQ(std::string(bank().deleteWord->getText().sv()), "DELETE");
    clickOn(bank().deleteWord);
    EXPECT_TRUE(presets_test::fs::exists(path));
    runUntil(110);
    clickOn(bank().deleteWord);
    EXPECT_FALSE(presets_test::fs::exists(path));
    EXPECT_EQ(std::string(bank().deleteWord->getText().sv()), "DELETE");
    // It went to the desktop's Trash, its metadata kept for its return.
    EXPECT_TRUE(presets_test::fs::exists(home.trash + "/files/Mine.ostrelpreset"));
    EXPECT_TRUE(presets_test::fs::exists(home.trash + "/info/Mine.ostrelpreset.trashinfo"));
    const std::string metadata = presets_test::readFile(home.root + "/.library");
    EXPECT_NE(metadata.find("Bright"), std::string::npos);
    EXPECT_NE(metadata.find(".trashed"), std::string::npos) << metadata;
    // It was the last row: the row before it, the last factory program, loads.
    EXPECT_EQ(program(), 15);
    EXPECT_EQ(wellText(), bank().presetName(15));
    EXPECT_TRUE(disabled(bank().deleteWord));
}

// The loaded preset renamed, cut and pasted, dragged into another bank, or
// in a bank that is renamed: the strip still shows it, under its new name
// and path, and DELETE still deletes it.
TEST_F(PresetBrowserTest, TheStripFollowsTheLoadedPresetToItsNewNameAndBank) {
    const std::string path = home.savePresetFile("Mine");
    home.savePresetFile("Pads/Warm");
    home.savePresetFile("Keys/Soft");
    build();
    qva::PresetLibrary& lib = editor->library;
    lib.rescan();
    ASSERT_TRUE(bank().selectPresetPath(path));
    const auto bankOf = [&](const char* id) { return lib.data.bankIndexById(id); };
    struct Step {
        const char* what;
        std::function<bool(int32_t preset)> edit;
        const char* name;
        const char* relative;
    };
    std::string error;
    std::vector<int32_t> out;
    const Step steps[] = {
        {"renamed", [&](int32_t p) { return lib.renamePreset(p, "Bright", error); }, "Bright", "Bright"},
        {"cut and pasted into Pads",
         [&](int32_t p) {
             lib.transferPresets(out, {p}, nullptr, bankOf("Pads"), -1, true, false, error);
             return out.size() == 1;
         },
         "Bright", "Pads/Bright"},
        {"dragged into Keys",
         [&](int32_t p) {
             lib.placePresets(out, {p}, bankOf("Keys"), 0, true, error);
             return out.size() == 1;
         },
         "Bright", "Keys/Bright"},
        {"its bank renamed", [&](int32_t) { return lib.renameBank(bankOf("Keys"), "Keyboards", error); },
         "Bright", "Keyboards/Bright"},
    };
    std::string at = path;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int32_t p = lib.findUserPreset(at);
        ASSERT_GE(p, 0);
        ASSERT_TRUE(step.edit(p)) << error;
        frame();
        at = home.root + "/" + step.relative + ".ostrelpreset";
        std::string current;
        bank().currentUserPath(current);
        EXPECT_EQ(current, at);
        EXPECT_EQ(wellText(), step.name);
        EXPECT_FALSE(disabled(bank().deleteWord));
        EXPECT_FALSE(bank().modified);
    }
}

// The Trash cannot take the loaded preset: the strip says so, and why,
// before the press that deletes it for good, and after it that it did.
TEST_F(PresetBrowserTest, WhatTheTrashCannotTakeIsSaidBeforeTheFinalPress) {
    const std::string path = home.savePresetFile("Mine");
    build();
    ASSERT_TRUE(bank().selectPresetPath(path));
    presets_test::writeFile(home.temp() + "/blocked", "x");
    setenv("XDG_DATA_HOME", (home.temp() + "/blocked/data").c_str(), 1);
    const auto caption = [&] { return std::string(bank().deleteWord->getText().sv()); };
    const auto tip = [&](QVWidget* w) { return std::string(QVWidget::getTooltip(w).sv()); };
    const auto notice = [&] { return std::string(bank().noticeLabel->getText().sv()); };
    const std::string said =
        "not to the trash (no trash folder can be made): DELETE again deletes Mine for good";

    // Said, and a late press only arms again.
    runUntil(100);
    clickOn(bank().deleteWord);
    clickOn(bank().deleteWord);
    EXPECT_TRUE(presets_test::fs::exists(path));
    EXPECT_EQ(notice(), said);
    EXPECT_EQ(wellText(), "Mine");
    EXPECT_EQ(tip(bank().deleteWord), said);
    EXPECT_EQ(caption(), "SURE?");
    runUntil(106);
    frame();
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(caption(), "DELETE");
    EXPECT_EQ(tip(bank().deleteWord), "Delete the loaded user preset");
    clickOn(bank().deleteWord);
    EXPECT_TRUE(presets_test::fs::exists(path));
    EXPECT_EQ(caption(), "SURE?");

    // Said, and the press in time deletes it for good, which is said too.
    clickOn(bank().deleteWord);
    EXPECT_EQ(notice(), said);
    clickOn(bank().deleteWord);
    EXPECT_FALSE(presets_test::fs::exists(path));
    EXPECT_EQ(notice(), "Mine deleted for good");
    EXPECT_EQ(program(), 15);
    EXPECT_EQ(wellText(), bank().presetName(15));
    EXPECT_EQ(caption(), "DELETE");
    runUntil(112);
    frame();
    EXPECT_EQ(notice(), "");
    unsetenv("XDG_DATA_HOME");
}

// The editor's start clears what the writes of a killed program left.
TEST_F(PresetBrowserTest, TheStartRemovesTheTemporaryFilesOfAKilledProgram) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string left = home.root + "/Lead.ostrelpreset.tmp" + std::to_string(child) + "-0";
    const std::string running = home.root + "/Lead.ostrelpreset.tmp1-0";
    presets_test::writeFile(left, "x");
    presets_test::writeFile(running, "x");
    build();
    EXPECT_FALSE(presets_test::fs::exists(left));
    EXPECT_TRUE(presets_test::fs::exists(running));
}

TEST_F(PresetBrowserTest, ArmedDeleteDoesNotCarryOverToAnotherPreset) {
    const std::string a = home.savePresetFile("A"), b = home.savePresetFile("B");
    build();
    ASSERT_TRUE(bank().selectPresetPath(a));
    runUntil(10);
    clickOn(bank().deleteWord);
    clickOn(bank().nextCap);
    clickOn(bank().deleteWord);
    EXPECT_TRUE(presets_test::fs::exists(a));
    EXPECT_TRUE(presets_test::fs::exists(b));
}

TEST_F(PresetBrowserTest, ARefusedPresetFileIsReportedAndLeavesTheWell) {
    const std::string path = home.savePresetFile("Broken");
    presets_test::writeFile(path, "not a state file");
    build();
    ASSERT_TRUE(bank().selectPreset(2));
    LogLines log;
    EXPECT_FALSE(bank().selectPresetPath(path));
    EXPECT_EQ(program(), 2);
    EXPECT_EQ(wellText(), bank().presetName(2));
    ASSERT_EQ(log.lines.size(), 1u) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_NE(log.lines[0].find("preset " + path + " could not be loaded"), std::string::npos)
        << log.lines[0];
}

TEST_F(PresetBrowserTest, TheMenuListsProgramsThenFolders) {
    home.savePresetFile("Own");
    home.savePresetFile("Pads/Pad");
    build();
    ASSERT_TRUE(bank().selectPresetPath(home.root + "/Pads/Pad.ostrelpreset"));
    clickOn(bank().well);
    layout();
    // The loaded item's submenu opened along the open path.
    EXPECT_EQ(menuCount(), 2);
    // The top-level menu, inside the layer it opened in (its submenu joins it).
    StripMenu* menu = nullptr;
    for (QVWidget* w = root()->firstChild(); w && !menu; w = w->nextSibling())
        if (jx::typedObjectCast<MenuLayer>(w))
            for (QVWidget* c = w->firstChild(); c && !menu; c = c->nextSibling())
                menu = jx::typedObjectCast<StripMenu>(c);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getOpenSubmenu(), nullptr);
    EXPECT_EQ(menu->getOpenSubmenu()->parent, menu->parent);
    EXPECT_EQ(menu->id, QVID("ostrel-preset-menu"));
    MenuItemSource& top = *bank().menuSources[0];
    const ItemIndex root = top.rootIndex();
    // The programs, the two folders, a separator and "Browse..." (the manager).
    ASSERT_EQ(top.childCount(root), 20);
    EXPECT_EQ(std::string(top.getItemString(top.childAt(19, root), 1).sv()), "Browse...");
    for (int32_t r = 0; r < 16; ++r)
        EXPECT_EQ(top.getItemId(top.childAt(r, root)), QVID(uint32_t(44560 + r)));
    const ItemIndex pads = top.childAt(16, root), user = top.childAt(17, root);
    EXPECT_EQ(std::string(top.getItemString(pads, 1).sv()), "Pads");
    EXPECT_EQ(std::string(top.getItemString(user, 1).sv()), "User");
    EXPECT_TRUE(top.getItemFlags(pads) & kItemChecked);
    EXPECT_FALSE(top.getItemFlags(user) & kItemChecked);
    EXPECT_EQ(menu->openPath, (std::vector<int32_t>{16, 0}));
    ItemSource* sub = top.getSubSource(pads);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->getItemFlags(sub->childAt(0, sub->rootIndex())) & kItemChecked);

    // Pressing the well again closes the menu.
    clickOn(bank().well);
    layout();
    EXPECT_EQ(topMenu(), nullptr);

    // A file added on disk shows at the next opening.
    home.savePresetFile("Newer");
    clickOn(bank().well);
    layout();
    MenuItemSource& again = *bank().menuSources[0];
    ItemSource* users = again.getSubSource(again.childAt(17, again.rootIndex()));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->childCount(users->rootIndex()), 2);
}

TEST_F(PresetBrowserTest, AMenuChoiceLoadsItsRow) {
    build();
    WidgetEvent chosen(kEventClick);
    chosen.refId = 44560 + 7;
    chosen.target = bank().well;
    QVWidget::invokeEvent(bank().well, chosen);
    EXPECT_EQ(program(), 7);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(PresetBrowserTest, OpeningTheMenuAgainReplacesTheOldOne) {
    home.savePresetFile("Pads/Pad");
    build();
    ASSERT_TRUE(bank().selectPresetPath(home.root + "/Pads/Pad.ostrelpreset"));
    bank().openPresetMenu(bank().well);
    layout();
    bank().openPresetMenu(bank().well);
    layout();
    // The menu and its open submenu, once.
    EXPECT_EQ(menuCount(), 2);
    bank().freeMenus();
    EXPECT_EQ(menuCount(), 0);
    EXPECT_TRUE(bank().menuSources.empty());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The folder listings the scans keep (here at once, not after a second)
// never hide a change on disk from the menu: a file made, one removed and
// one renamed show at the next opening, in their places.
TEST_F(PresetBrowserTest, KeptFolderListingsFollowEveryChangeOnDisk) {
    struct KeptAtOnce {
        KeptAtOnce() { qva::setListingSettleNanos(0); }
        ~KeptAtOnce() {
            qva::setListingSettleNanos(-1);
            qva::forgetFolderListings();
        }
    } keptAtOnce;
    home.savePresetFile("Pads/A");
    home.savePresetFile("Pads/B");
    home.savePresetFile("Own");
    build();
    ASSERT_TRUE(bank().selectPresetPath(home.root + "/Own.ostrelpreset"));
    const auto padNames = [&] {
        clickOn(bank().well);
        layout();
        std::vector<std::string> out;
        MenuItemSource& top = *bank().menuSources[0];
        ItemSource* pads = top.getSubSource(top.childAt(16, top.rootIndex()));
        for (int32_t r = 0; pads && r < pads->childCount(pads->rootIndex()); ++r)
            out.emplace_back(pads->getItemString(pads->childAt(r, pads->rootIndex()), 1).sv());
        clickOn(bank().well);
        layout();
        return out;
    };
    EXPECT_EQ(padNames(), (std::vector<std::string>{"A", "B"}));
    const std::string pads = home.root + "/Pads";
    presets_test::waitForTheFileClockToPass(pads);
    home.savePresetFile("Pads/C");
    EXPECT_EQ(padNames(), (std::vector<std::string>{"A", "B", "C"}));
    presets_test::waitForTheFileClockToPass(pads);
    std::filesystem::remove(pads + "/A.ostrelpreset");
    EXPECT_EQ(padNames(), (std::vector<std::string>{"B", "C"}));
    presets_test::waitForTheFileClockToPass(pads);
    std::filesystem::rename(pads + "/B.ostrelpreset", pads + "/D.ostrelpreset");
    EXPECT_EQ(padNames(), (std::vector<std::string>{"C", "D"}));
}

} // namespace
} // namespace qv::test
