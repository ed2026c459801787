// The preset manager's New Bank, bank import and bank export on a
// temporary preset folder and music folder, with file dialogs answered by
// a scripted presenter (a path or a cancel).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/platform_file_system.h"
#include "editor_shell/tests/preset_manager_fixture.h"
#include "platform/file_dialog_request.h"
#include "ui/core/drag_drop.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class PresetBanksTest : public PresetManagerTest {
protected:
    void SetUp() override {
        PresetManagerTest::SetUp();
        if (IsSkipped()) return;
        setFileDialogPresenter([this](FileDialogRequest& r) {
            shown.push_back(r);
            return true;
        });
    }
    void TearDown() override {
        setFileDialogPresenter(nullptr);
        shown.clear();
        PresetManagerTest::TearDown();
    }
    // User: Lead. Pads: Warm, Soft (Pads/Deep inside). Factory: 16 programs.
    void buildLibrary() {
        for (const char* n : {"Lead", "Pads/Warm", "Pads/Soft", "Pads/Deep/Low"}) home.savePresetFile(n);
        build();
        open();
    }
    PresetManager& m() { return *manager(); }
    int32_t bank(const std::string& id) { return lib().data.bankIndexById(id); }
    std::string tempHome() { return fs::path(home.root).parent_path().parent_path().parent_path().string(); }
    std::string music() { return tempHome() + "/Music/KM-Ostrel"; }
    // The user answers the last dialog with a path or cancels it.
    void answer(const std::string& path) {
        ASSERT_FALSE(shown.empty());
        const jx::ImmutableString p{jx::StringView(path)};
        shown.back().deliverResult(true, std::span<const jx::ImmutableString>(&p, 1));
    }
    void cancel() {
        ASSERT_FALSE(shown.empty());
        shown.back().deliverResult(false, {});
    }
    std::vector<std::string> filter(size_t i) {
        std::vector<std::string> out{std::string(shown.back().options().filters[i].name.sv())};
        for (const auto& p : shown.back().options().filters[i].patterns) out.emplace_back(p.sv());
        return out;
    }
    // A bank file of Pads' presets at the path.
    void writeBank(const std::string& path) {
        std::string error;
        ASSERT_TRUE(lib().writeBankFile(bank("Pads"), path, error)) << error;
    }

    std::vector<FileDialogRequest> shown;
};

// ---- new bank ----

TEST_F(PresetBanksTest, NewBankGoesToTheTopUnlessAUserBankIsCurrent) {
    buildLibrary();
    struct Case {
        int32_t scope;
        const char* made;
    };
    const Case cases[] = {{-2, "New Bank"},
                          {-1, "New Bank"},
                          {bank("Factory"), "New Bank"},
                          {bank("User"), "New Bank"},
                          {bank("Pads"), "Pads/New Bank"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        m().currentBank = c.scope;
        m().makeNewBank();
        EXPECT_EQ(status(), std::string("made ") + c.made + " - type its name, Enter");
        const int32_t made = bank(c.made);
        ASSERT_GE(made, 0);
        EXPECT_EQ(m().currentBank, made);
        EXPECT_EQ(m().bankTree.currentItem(), m().bankSource.indexOfScope(made));
        EXPECT_TRUE(m().editNewBankPending);
        std::string error;
        ASSERT_TRUE(lib().deleteBank(made, error)) << error;
        m().editNewBankPending = false;
    }
}

TEST_F(PresetBanksTest, ANewBankInASlottedBankGoesBesideIt) {
    home.savePresetFile("Pads/S/001 One");
    build();
    lib().layoutFor = [](const qva::BankRec& b) {
        return b.id == "Pads/S" ? &presets_test::testLayout() : nullptr;
    };
    lib().rescan(); // the layout takes effect
    open();
    m().currentBank = bank("Pads/S");
    m().makeNewBank();
    EXPECT_EQ(status(), "made Pads/New Bank - type its name, Enter");
}

TEST_F(PresetBanksTest, NewBanksOpenTheirRenameEditorOnTheNextFrame) {
    buildLibrary();
    layout();
    selectScope(bank("User"));
    clickOn(m().bankButtons[0]);
    EXPECT_EQ(status(), "made New Bank - type its name, Enter");
    EXPECT_EQ(m().bankTree.inlineEditor(), nullptr);
    frame();
    EXPECT_FALSE(m().editNewBankPending);
    layout();
    EXPECT_NE(m().bankTree.inlineEditor(), nullptr);
    m().bankTree.finishInlineEdit(false, false);
    // The new bank is current: the next one goes inside it.
    m().makeNewBank();
    EXPECT_EQ(status(), "made New Bank/New Bank - type its name, Enter");
    frame();
    m().bankTree.finishInlineEdit(false, false);
    selectScope(bank("User"));
    m().makeNewBank();
    EXPECT_EQ(status(), "made New Bank (2) - type its name, Enter");
    EXPECT_TRUE(fs::is_directory(home.root + "/New Bank (2)"));
    frame();
    layout();
    EXPECT_NE(m().bankTree.inlineEditor(), nullptr);
    // The typed name is committed on the next frame, and the status says
    // a bank was made (not renamed: the player never named it before).
    m().bankTree.inlineEditor()->setText(jx::ImmutableString("Strings"));
    m().bankTree.finishInlineEdit(true, false);
    layout();
    EXPECT_LT(bank("Strings"), 0);
    frame();
    EXPECT_EQ(status(), "made bank Strings");
    EXPECT_GE(bank("Strings"), 0);
    EXPECT_EQ(m().currentBank, bank("Strings"));
    // Renaming it later is a rename.
    m().bankSource.onRenameBank(bank("Strings"), "Bows");
    frame();
    EXPECT_EQ(status(), "bank renamed");
    EXPECT_GE(bank("Bows"), 0);
    // A name the library refuses leaves the new bank under its first name.
    m().makeNewBank();
    frame();
    m().bankSource.onRenameBank(bank("Bows/New Bank"), "///");
    frame();
    EXPECT_EQ(status(), "made Bows/New Bank, not named: a bank needs a name");
}

// ---- import ----

TEST_F(PresetBanksTest, ImportAsksForABankFileAndReportsWhatItRead) {
    buildLibrary();
    const std::string good = tempHome() + "/Good.ostrelbank", cut = tempHome() + "/Cut.ostrelbank",
                      junk = tempHome() + "/Junk.ostrelbank";
    writeBank(good);
    const std::string bytes = presets_test::readFile(good);
    presets_test::writeFile(cut, bytes.substr(0, bytes.size() - 40));
    presets_test::writeFile(junk, "not a bank at all");
    struct Case {
        std::string path, status, bank;
    };
    const Case cases[] = {
        {good, "imported into Good", "Good"},
        {cut, "imported into Cut - the bank file is damaged; what could be read was imported", "Cut"},
        {junk, "not imported: not a bank file", ""},
    };
    for (const Case& c : cases) {
        clickOn(m().bankButtons[4]);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().options().title.sv(), "Import a bank");
        EXPECT_EQ(shown.back().options().kind, int32_t(FileDialogKind::OpenFile));
        ASSERT_EQ(shown.back().options().filters.size(), 1u);
        EXPECT_EQ(filter(0), (std::vector<std::string>{"Banks", "ostrelbank"}));
        answer(c.path);
        EXPECT_EQ(status(), c.status);
        if (!c.bank.empty()) {
            EXPECT_EQ(m().currentBank, bank(c.bank));
            EXPECT_FALSE(lib().data.banks[size_t(bank(c.bank))].presets.empty());
        }
    }
    EXPECT_EQ(lib().data.banks[size_t(bank("Good"))].presets.size(), 2u);
    EXPECT_EQ(lib().data.banks[size_t(bank("Cut"))].presets.size(), 1u);
}

// Files dragged in from another program over the preset list are taken as
// a copy and imported as IMPORT imports them, one bank each; a file no
// format reads makes nothing, and the status line names every file with
// what it went into or why it did not.
TEST_F(PresetBanksTest, FilesDroppedFromAnotherProgramAreImported) {
    buildLibrary();
    const std::string good = tempHome() + "/Good.ostrelbank", other = tempHome() + "/Other.ostrelbank",
                      notes = tempHome() + "/notes.txt", third = tempHome() + "/Third.ostrelbank",
                      pipe = tempHome() + "/Pipe.ostrelbank", zero = tempHome() + "/Zero.ostrelbank";
    writeBank(good);
    writeBank(other);
    writeBank(third);
    presets_test::writeFile(notes, "a text");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const jx::Rect r = m().presetList.getRectInRoot();
    const int32_t x = r.x + r.width / 2, y = r.y + r.height / 2;
    struct Case {
        std::vector<std::string> paths;
        std::string status;
        std::vector<std::string> banks;
    };
    const Case cases[] = {
        {{good}, "imported Good.ostrelbank into Good", {"Good"}},
        {{notes}, "not imported: notes.txt (no format reads this file)", {}},
        {{notes, other},
         "imported Other.ostrelbank into Other; not imported: notes.txt (no format reads this file)",
         {"Other"}},
        {{pipe, third, zero},
         "imported Third.ostrelbank into Third; not imported: Pipe.ostrelbank (a pipe, not a file), "
         "Zero.ostrelbank (a device, not a file)",
         {"Third"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<jx::ImmutableString> paths;
        for (const std::string& p : c.paths) paths.emplace_back(jx::StringView(p));
        const size_t banks = lib().data.banks.size();
        core.postDragEnter(main, paths, x, y, 0);
        core.drainInputQueue();
        EXPECT_EQ(core.dropEffect, int32_t(kDropCopy));
        EXPECT_EQ(lib().data.banks.size(), banks) << "a drag that only passes imports nothing";
        core.postFileDrop(main, paths, x, y);
        core.drainInputQueue();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(lib().data.banks.size(), banks + c.banks.size());
        for (const std::string& b : c.banks) {
            ASSERT_GE(bank(b), 0) << b;
            EXPECT_EQ(lib().data.banks[size_t(bank(b))].presets.size(), 2u) << b;
        }
        if (!c.banks.empty()) {
            EXPECT_EQ(m().currentBank, bank(c.banks.back()));
        }
    }
}

// A dropped bank file of more presets than a step is imported as IMPORT
// imports it, a step a frame while the status counts it, and the drop's
// next files follow it; Escape ends it with what was written and leaves
// the files after it.
TEST_F(PresetBanksTest, ABigDroppedBankIsImportedAStepAFrameAndTheNextFilesFollow) {
    buildLibrary();
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 1;
    for (size_t i = 0; i < n; ++i) home.savePresetFile("Many/M" + std::to_string(i));
    lib().refresh();
    std::string error;
    const std::string big = tempHome() + "/Big.ostrelbank", small = tempHome() + "/Small.ostrelbank",
                      notes = tempHome() + "/notes.txt";
    ASSERT_TRUE(lib().writeBankFile(bank("Many"), big, error)) << error;
    writeBank(small);
    presets_test::writeFile(notes, "a text");
    const jx::Rect r = m().presetList.getRectInRoot();
    const std::vector<jx::ImmutableString> paths = {jx::ImmutableString(jx::StringView(big)),
                                                    jx::ImmutableString(jx::StringView(notes)),
                                                    jx::ImmutableString(jx::StringView(small))};
    const std::string counts = std::to_string(step) + " of " + std::to_string(n);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Escape" : "to the end");
        core.postFileDrop(main, paths, r.x + r.width / 2, r.y + r.height / 2);
        core.drainInputQueue();
        EXPECT_EQ(status(), "importing " + counts + " - Esc cancels");
        EXPECT_TRUE(m().longEditRunning());
        if (cancel) {
            QVWidget::setFocusedWidget(&m().searchField, 2);
            tap(key::kEsc);
        }
        // Its syncs run on a thread of their own: frames until it ends.
        ASSERT_TRUE(followUntil([&] { return !m().longEditRunning(); }));
        if (cancel) {
            EXPECT_EQ(status(),
                      "imported Big.ostrelbank into Big (2) (cancelled after " + counts +
                          " presets); not imported: notes.txt (cancelled), Small.ostrelbank (cancelled)");
            EXPECT_EQ(lib().data.banks[size_t(bank("Big (2)"))].presets.size(), step);
            EXPECT_LT(bank("Small (2)"), 0);
        } else {
            EXPECT_EQ(status(),
                      "imported Big.ostrelbank into Big, Small.ostrelbank into Small; not imported: "
                      "notes.txt (no format reads this file)");
            EXPECT_EQ(lib().data.banks[size_t(bank("Big"))].presets.size(), n);
            EXPECT_EQ(lib().data.banks[size_t(bank("Small"))].presets.size(), 2u);
            EXPECT_EQ(m().currentBank, bank("Small"));
        }
    }
}

TEST_F(PresetBanksTest, ACancelledOrOrphanedDialogChangesNothing) {
    buildLibrary();
    const std::string good = tempHome() + "/Good.ostrelbank";
    writeBank(good);
    m().setStatus("as it was");
    m().importBank();
    cancel();
    selectScope(bank("Pads"));
    m().setStatus("as it was");
    m().exportBank();
    cancel();
    EXPECT_EQ(status(), "as it was");
    EXPECT_LT(bank("Good"), 0);
    // The manager goes while the dialog is open: its answer runs nothing.
    m().importBank();
    editor->presetManager = nullptr;
    panel->deleteAllChildren();
    editor = nullptr;
    answer(good);
    home.lib.rescan();
    EXPECT_LT(home.lib.data.bankIndexById("Good"), 0);
}

// ---- export ----

TEST_F(PresetBanksTest, ExportProposesTheBankInTheMusicFolder) {
    buildLibrary();
    selectScope(bank("Pads"));
    ASSERT_FALSE(fs::exists(music()));
    clickOn(m().bankButtons[5]);
    ASSERT_FALSE(shown.empty());
    const platform::FileDialogOptions& o = shown.back().options();
    EXPECT_EQ(o.title.sv(), "Export Pads");
    EXPECT_EQ(o.kind, int32_t(FileDialogKind::SaveFile));
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(filter(0), (std::vector<std::string>{"Bank file (.ostrelbank)", "ostrelbank"}));
    EXPECT_TRUE(fs::is_directory(music()));
    EXPECT_EQ(fs::path(std::string(o.folder.sv())), fs::path(music() + "/"));
    EXPECT_EQ(o.fileName.sv(), "Pads.ostrelbank");
    // Nested banks propose their own name; nothing for the scopes.
    selectScope(bank("Pads/Deep"));
    m().exportBank();
    EXPECT_EQ(shown.back().options().fileName.sv(), "Deep.ostrelbank");
    const size_t asked = shown.size();
    for (int32_t scope : {-1, -2}) {
        m().currentBank = scope;
        m().exportBank();
    }
    EXPECT_EQ(shown.size(), asked);
}

TEST_F(PresetBanksTest, ExportStartsInTheXdgMusicFolder) {
    presets_test::writeFile(tempHome() + "/config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    buildLibrary();
    selectScope(bank("Pads"));
    m().exportBank();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(fs::is_directory(tempHome() + "/Tunes/KM-Ostrel"));
    EXPECT_EQ(fs::path(std::string(shown.back().options().folder.sv())),
              fs::path(tempHome() + "/Tunes/KM-Ostrel/"));
}

TEST_F(PresetBanksTest, ExportAddsTheExtensionUnlessThePathEndsWithIt) {
    buildLibrary();
    fs::create_directories(music());
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"Mine", "Mine.ostrelbank"},
        {"Loud.txt", "Loud.txt.ostrelbank"},
        {"Caps.OSTRELBANK", "Caps.OSTRELBANK"},
        {"Mixed.OstrelBank", "Mixed.OstrelBank"},
        {"ostrelbank", "ostrelbank.ostrelbank"},
    };
    for (const Case& c : cases) {
        selectScope(bank("Pads"));
        m().exportBank();
        answer(music() + "/" + c.chosen);
        const std::string written = music() + "/" + c.written;
        EXPECT_EQ(status(), "written " + written) << c.chosen;
        EXPECT_EQ(presets_test::readFile(written).substr(0, 8), "APBANK1\n") << c.chosen;
    }
}

TEST_F(PresetBanksTest, ExportNeverReplacesAFileTheDialogDidNotOffer) {
    buildLibrary();
    fs::create_directories(music());
    const std::string extended = music() + "/Pads.ostrelbank";
    presets_test::writeFile(extended, "keep me");
    selectScope(bank("Pads"));
    // Typed without the extension: the dialog asked about "Pads" only.
    m().exportBank();
    answer(music() + "/Pads");
    EXPECT_EQ(status(), "not written: " + extended + " is there already");
    EXPECT_EQ(presets_test::readFile(extended), "keep me");
    // A link to nothing at the extended name was not offered either.
    const std::string dangling = music() + "/Gone.ostrelbank";
    fs::create_symlink(music() + "/nowhere", dangling);
    m().exportBank();
    answer(music() + "/Gone");
    EXPECT_EQ(status(), "not written: " + dangling + " is there already");
    EXPECT_TRUE(fs::is_symlink(dangling));
    // Chosen with the extension: the dialog asked, so it is replaced.
    m().exportBank();
    answer(extended);
    EXPECT_EQ(status(), "written " + extended);
    EXPECT_EQ(presets_test::readFile(extended).substr(0, 8), "APBANK1\n");
    // A folder that cannot be written.
    m().exportBank();
    presets_test::writeFile(music() + "/file", "x");
    answer(music() + "/file/Sub.ostrelbank");
    EXPECT_EQ(status().rfind("not written: ", 0), 0u) << status();
}

TEST_F(PresetBanksTest, ExportWritesTheBankThatWasCurrentWhenAsked) {
    buildLibrary();
    fs::create_directories(music());
    selectScope(bank("Pads/Deep"));
    m().exportBank();
    selectScope(bank("User"));
    // A new bank sorts before Pads/Deep: the indices move.
    std::string error;
    ASSERT_GE(lib().createBank(-1, "AAA", error), 0);
    m().refreshFromLibrary();
    answer(music() + "/Deep.ostrelbank");
    EXPECT_EQ(status(), "written " + music() + "/Deep.ostrelbank");
    const int32_t imported = lib().importFile(music() + "/Deep.ostrelbank", error);
    ASSERT_GE(imported, 0) << error;
    ASSERT_EQ(lib().data.banks[size_t(imported)].presets.size(), 1u);
    EXPECT_EQ(lib().data.presets[size_t(lib().data.banks[size_t(imported)].presets[0])].name, "Low");
}

// With the editor's writer the export is written by its thread: the answer
// returns while the disk has not taken it and the status says "saving" until the
// file is there; a failing disk's reason reaches the status, and the file
// that was there keeps its bytes.
TEST_F(PresetBanksTest, AnExportLeavesTheUIThreadAndSaysHowItWent) {
    buildLibrary();
    editor->useMetadataWriter();
    fs::create_directories(music());
    const std::string file = music() + "/Pads.ostrelbank";
    struct Cleared {
        ~Cleared() { jx::clearWriteFaults(); }
    } cleared;
    WriterGate gate;
    gate.hold(editor->metadataWriter);
    selectScope(bank("Pads"));
    m().exportBank();
    answer(file);
    EXPECT_EQ(status(), "writing " + file + " - saving");
    EXPECT_FALSE(fs::exists(file)) << "the answer wrote the file itself";
    frame();
    EXPECT_EQ(status(), "writing " + file + " - saving");
    gate.open();
    ASSERT_TRUE(followUntil([&] { return status() != "writing " + file + " - saving"; }));
    EXPECT_EQ(status(), "written " + file);
    const std::string written = presets_test::readFile(file);
    EXPECT_EQ(written.substr(0, 8), "APBANK1\n");

    jx::setWriteFaults({0, EIO, 0, 0, music()});
    selectScope(bank("User"));
    m().exportBank();
    answer(file);
    ASSERT_TRUE(followUntil([&] { return status() != "writing " + file + " - saving"; }));
    EXPECT_EQ(status(), "not written: could not write " + file +
                            ": the bytes did not reach the disk (Input/output error)");
    EXPECT_EQ(presets_test::readFile(file), written);
}

} // namespace
} // namespace qv::test
