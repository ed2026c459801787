// The save preset dialog over a real library on a temporary preset folder:
// typed names, the replace confirmation, the state file, tags, ratings,
// refusals, its layout and the strip selecting what it saved. Text is typed
// and buttons are clicked through posted events.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "base/platform_file_system.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/preset_save_dialog.h"
#include "editor_shell/tests/editor_root_fixture.h"
#include "presets/preset_field.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class SaveDialogTest : public EditorRootTest {
protected:
    void SetUp() override {
        EditorRootTest::SetUp();
        if (IsSkipped()) return;
        lib().layoutFor = [](const qva::BankRec& b) {
            return b.id == "Slots" ? &presets_test::testLayout() : nullptr;
        };
        dialog = place<PresetSaveDialog>(panel, {0, 0, 800, 600});
        dialog->library = &lib();
        dialog->onClosed = [this] { ++closed; };
        dialog->onSaved = [this](int32_t p) { saved = p; };
    }
    qva::PresetLibrary& lib() { return home.lib; }
    void open() { dialog->open({0, 0, 800, 600}); }
    using EditorRootTest::clickOn;
    void clickOn(QVWidget& w) { clickOn(&w); }
    // Replaces the focused field's text by typing.
    void typeInto(QVEditFieldCustom& field, const std::string& text) {
        QVWidget::setFocusedWidget(&field, 2);
        field.selectAll();
        for (unsigned char c : text) {
            core.postChar(main, c, 0, 0);
            core.drainInputQueue();
        }
    }
    std::string status() const { return std::string(dialog->statusLabel.getText().sv()); }
    std::string stateFile() const { return presets_test::readFile(home.root + "/.savedialog"); }
    QVWidget& editorFor(const char* key) {
        const auto& defs = lib().data.fieldDefs;
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].key == key) return *dialog->fieldEditors[i];
        ADD_FAILURE() << "no field " << key;
        return *dialog;
    }
    const qva::PresetRec& presetAt(const std::string& relative) {
        const int32_t p = lib().findUserPreset(home.root + "/" + relative + ".ostrelpreset");
        EXPECT_GE(p, 0) << relative;
        return lib().data.presets[size_t(std::max(p, 0))];
    }

    PresetSaveDialog* dialog = nullptr;
    int closed = 0;
    int32_t saved = -1;
};

TEST_F(SaveDialogTest, TheDefaultNameTakesTheFirstFreeUserNumber) {
    home.savePresetFile("User 1");
    home.savePresetFile("User 3");
    lib().rescan();
    for (qva::PresetRec& p : lib().data.presets)
        if (p.program == 1) p.name = "User 2";
    EXPECT_EQ(dialog->defaultName(), "User 2");
    open();
    EXPECT_EQ(std::string(dialog->nameField.getText().sv()), "User 2");
    EXPECT_TRUE(dialog->isShown());
}

TEST_F(SaveDialogTest, AFirstSaveWritesTheStateFile) {
    open();
    typeInto(dialog->nameField, "Fresh");
    clickOn(dialog->saveButton);
    EXPECT_TRUE(fs::exists(home.root + "/Fresh.ostrelpreset"));
    EXPECT_EQ(stateFile(), "tree=0\nbank=User\nfield.author=\n");
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(saved, lib().findUserPreset(home.root + "/Fresh.ostrelpreset"));

    open();
    auto& author = static_cast<qva::PmField&>(editorFor("author"));
    author.setMultiline(true);
    author.setText(jx::ImmutableString("Ann\nBee"));
    typeInto(dialog->nameField, "Second");
    clickOn(dialog->saveButton);
    EXPECT_EQ(stateFile(), "tree=0\nbank=User\nfield.author=Ann Bee\n");
    EXPECT_EQ(presetAt("Second").meta.fields.at("author"), "Ann\nBee");
}

// A name a file name cannot hold is saved changed: the dialog stays and
// says the name it went under; a name that fits closes it.
TEST_F(SaveDialogTest, ANameSavedChangedSaysTheNameItWentUnder) {
    struct Case {
        const char* typed;
        const char* saved; // null: saved as typed, the dialog closes
    };
    const Case cases[] = {{"a/b", "a b"}, {".hidden", "hidden"}, {"Plain", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = closed;
        open();
        typeInto(dialog->nameField, c.typed);
        clickOn(dialog->saveButton);
        const std::string name = c.saved ? c.saved : c.typed;
        EXPECT_TRUE(fs::exists(home.root + "/" + name + ".ostrelpreset"));
        EXPECT_EQ(saved, lib().findUserPreset(home.root + "/" + name + ".ostrelpreset"));
        if (c.saved) {
            EXPECT_EQ(status(), "saved as \"" + name + "\": a file name cannot hold the name as typed");
            EXPECT_TRUE(dialog->isShown());
            EXPECT_EQ(closed, before);
            dialog->close();
        } else {
            EXPECT_FALSE(dialog->isShown());
            EXPECT_EQ(closed, before + 1);
        }
    }
}

TEST_F(SaveDialogTest, TheStateFileChoosesTreeBankAndAuthor) {
    home.savePresetFile("Pads/Warm");
    struct Case {
        const char* text;
        bool tree;
        const char* bank;
        const char* author;
    };
    const Case cases[] = {
        {"tree=1\nbank=Pads\nfield.author=Me", true, "Pads", "Me"},
        {"tree=yes\nbank=Factory\n", false, "User", ""},
        {"tree=1\nbank=Gone\nnonsense\nfield.author=A\nfield.author=B\n", true, "User", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialog->treeShown = false;
        dialog->rememberedBank.clear();
        presets_test::writeFile(home.root + "/.savedialog", c.text);
        open();
        EXPECT_EQ(dialog->treeShown, c.tree);
        EXPECT_EQ(dialog->chooseButton.getValue(), c.tree ? 1 : 0);
        EXPECT_EQ(dialog->bankTree.getVisibility(), c.tree ? 0 : 1);
        ASSERT_GE(dialog->chosenBank, 0);
        EXPECT_EQ(lib().data.banks[size_t(dialog->chosenBank)].id, c.bank);
        EXPECT_EQ(std::string(editorFor("author").getText().sv()), c.author);
        dialog->close();
    }
}

TEST_F(SaveDialogTest, AnExistingNameAsksBeforeReplacing) {
    home.savePresetFile("Pad");
    open();
    typeInto(dialog->nameField, "Pad");
    runUntil(50);
    clickOn(dialog->saveButton);
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
    EXPECT_EQ(status(), "\"Pad\" is in User already: SAVE again to replace it");
    EXPECT_TRUE(dialog->isShown());

    // Editing the name re-arms the check.
    typeInto(dialog->nameField, "Pad");
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "SAVE");
    clickOn(dialog->saveButton);
    EXPECT_TRUE(dialog->isShown());
    // So does waiting: the upkeep turns the button back and says so.
    runUntil(56);
    dialog->updateFrame();
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "SAVE");
    EXPECT_EQ(status(), "not replaced: SAVE was not pressed again within 5 s");
    clickOn(dialog->saveButton);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
    // A press while it reads REPLACE? replaces, however late it comes
    // before the upkeep saw the time run out.
    runUntil(62);
    clickOn(dialog->saveButton);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_GE(saved, 0);
    EXPECT_EQ(lib().data.presets[size_t(saved)].path, home.root + "/Pad.ostrelpreset");
    EXPECT_FALSE(fs::exists(home.root + "/Pad 2.ostrelpreset"));
}

// Another program saves the same new name while this one writes: the
// dialog asks as for a name that is there, and replaces only when told.
TEST_F(SaveDialogTest, ASaveThatLosesTheRaceForANameAsksToReplace) {
    open();
    typeInto(dialog->nameField, "Twin");
    {
        presets_test::MountedOver racing(new presets_test::RacingSave("Twin.ostrelpreset"));
        clickOn(dialog->saveButton);
    }
    EXPECT_EQ(presets_test::readFile(home.root + "/Twin.ostrelpreset"), "theirs");
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
    EXPECT_EQ(status(), "\"Twin\" is in User already: SAVE again to replace it");
    EXPECT_EQ(saved, -1);
    clickOn(dialog->saveButton);
    EXPECT_FALSE(dialog->isShown());
    ASSERT_GE(saved, 0);
    EXPECT_EQ(lib().data.presets[size_t(saved)].path, home.root + "/Twin.ostrelpreset");
    EXPECT_NE(presets_test::readFile(home.root + "/Twin.ostrelpreset"), "theirs");
}

// The preset folder moved away while the program runs: a save does not
// quietly make a new one beside the moved one; it asks, and a second SAVE
// makes it.
TEST_F(SaveDialogTest, ASaveWhereThePresetFolderWentAsksFirst) {
    home.savePresetFile("Old");
    lib().rescan();
    fs::rename(home.root, home.root + ".moved");
    lib().rescan();
    open();
    typeInto(dialog->nameField, "Fresh");
    runUntil(50);
    clickOn(dialog->saveButton);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(status(),
              "the preset folder " + home.root + " is gone (moved or removed): SAVE again to make a new one");
    EXPECT_FALSE(fs::exists(home.root));
    clickOn(dialog->saveButton);
    EXPECT_FALSE(dialog->isShown()) << status();
    EXPECT_TRUE(fs::exists(home.root + "/Fresh.ostrelpreset"));
    fs::remove_all(home.root + ".moved");
}

// A new HOME has no preset folder yet: the first save makes it unasked.
TEST_F(SaveDialogTest, TheFirstSaveOnANewHomeMakesThePresetFolder) {
    fs::remove_all(home.root);
    lib().data.presets.clear();
    lib().rescan();
    open();
    typeInto(dialog->nameField, "First");
    clickOn(dialog->saveButton);
    EXPECT_FALSE(dialog->isShown()) << status();
    EXPECT_TRUE(fs::exists(home.root + "/First.ostrelpreset"));
}

// The section of one preset in the library file, its header line included.
std::string sectionOf(const std::string& libraryText, const std::string& key) {
    const std::string head = "[" + key + "]\n";
    const size_t at = libraryText.find(head);
    if (at == std::string::npos) return {};
    const size_t end = libraryText.find("\n[", at);
    return libraryText.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// A replace keeps the replaced preset's metadata, byte for byte, except
// what the user changed in the dialog (the author it remembered and
// showed is no change).
TEST_F(SaveDialogTest, AReplaceKeepsTheMetadataTheDialogLeftAlone) {
    const std::string before = "[Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\ncomment=warm\n"
                               "favorite=1\nrating=4\n";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string after;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, before},
        {"the favourite clicked on", [&] { clickOn(editorFor("favorite")); }, before},
        {"two rating clicks",
         [&] {
             clickOn(editorFor("rating"));
             clickOn(editorFor("rating"));
         },
         "[Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\ncomment=warm\nfavorite=1\nrating=2\n"},
        {"a comment typed", [&] { typeInto(static_cast<qva::PmField&>(editorFor("comment")), "cold"); },
         "[Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\ncomment=cold\nfavorite=1\nrating=4\n"},
        {"the Keys chip checked", [&] { clickOn(dialog->tagChips[2]); },
         "[Lead.ostrelpreset]\ntags=Bass,Pad,Keys\nauthor=Ann\ncomment=warm\nfavorite=1\nrating=4\n"},
    };
    home.savePresetFile("Lead");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presets_test::writeFile(home.root + "/.library", "[Lead.ostrelpreset]\ntags=Bass,Pad\nauthor=Ann\n"
                                                         "comment=warm\nfavorite=1\nrating=4\n");
        presets_test::writeFile(home.root + "/.savedialog", "bank=User\nfield.author=Me\n");
        lib().data.presets.clear();
        lib().rescan();
        ASSERT_EQ(sectionOf(writeMetadataText(lib().data), "Lead.ostrelpreset"), before);
        open();
        ASSERT_EQ(lib().data.tagNames[2], "Keys");
        c.change();
        typeInto(dialog->nameField, "Lead");
        clickOn(dialog->saveButton);
        ASSERT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
        clickOn(dialog->saveButton);
        ASSERT_FALSE(dialog->isShown()) << status();
        EXPECT_EQ(sectionOf(presets_test::readFile(home.root + "/.library"), "Lead.ostrelpreset"), c.after);
    }
}

bool failWrite(const std::string&, const uint8_t*, size_t, std::string*) {
    return false;
}

// A write that fails says why: what the place shows (the replaced file
// turned into a folder meanwhile), else what the writer was told (a disk
// whose fsync fails); the status line's tooltip holds the whole text,
// which is wider than the line.
TEST_F(SaveDialogTest, AFailedWriteSaysWhyWithTheWholeTextInTheTooltip) {
    const std::string lead = home.savePresetFile("Lead");
    lib().rescan();
    struct Case {
        const char* what;
        const char* name;
        std::function<void()> meanwhile;
        std::string said;
    };
    qva::FileAccess refusing = qva::virtualFileAccess();
    refusing.writeAtomic = failWrite;
    const Case cases[] = {
        {"the file became a folder", "Lead",
         [&] {
             fs::remove(lead);
             fs::create_directory(lead);
         },
         "not saved: could not write " + lead + ": it is not a regular file"},
        {"a refused write", "Fresh", [&] { qva::setFileAccess(&refusing); },
         "not saved: could not write " + home.root + "/Fresh.ostrelpreset: the write failed"},
        {"a failing disk", "Fresh",
         [&] {
             jx::setWriteFaults({0, EIO, 0, 0, home.root});
         },
         "not saved: could not write " + home.root +
             "/Fresh.ostrelpreset: the bytes did not reach the disk (Input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        typeInto(dialog->nameField, c.name);
        if (lib().findUserPreset(home.root + "/" + c.name + ".ostrelpreset") >= 0)
            clickOn(dialog->saveButton);
        c.meanwhile();
        clickOn(dialog->saveButton);
        qva::setFileAccess(nullptr);
        jx::clearWriteFaults();
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(status(), c.said);
        EXPECT_EQ(std::string(QVWidget::getTooltip(&dialog->statusLabel).sv()), c.said);
        dialog->close();
    }
}

// A metadata file over its cap: the preset is saved, and the dialog stays
// to say that its tags and fields are not, and why; the file keeps its
// bytes.
TEST_F(SaveDialogTest, AMetadataFileOverItsCapIsNeverReportedAsSaved) {
    std::string big = "tags=Lead\n[Gone.ostrelpreset]\ncomment=";
    big.resize(qva::PresetLibrary::kMaxMetadataBytes + 1, 'c');
    presets_test::writeFile(home.root + "/.library", big);
    testing::internal::CaptureStderr();
    lib().rescan();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lib().metadataBlocked());
    open();
    typeInto(dialog->nameField, "Fresh");
    clickOn(dialog->saveButton);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(status(),
              "saved, but not its tags and fields - the metadata file .library is larger than 4 MiB; "
              "it is left as it is");
    EXPECT_TRUE(fs::exists(home.root + "/Fresh.ostrelpreset"));
    EXPECT_EQ(presets_test::readFile(home.root + "/.library"), big);
}

// A folder or a link to nothing of the preset's name: the refusal names
// what is there, and leaves it.
TEST_F(SaveDialogTest, SavingOverAFolderOrALinkNamesWhatIsThere) {
    fs::create_directories(home.root + "/Lead.ostrelpreset");
    fs::create_symlink(home.root + "/nowhere", home.root + "/Gone.ostrelpreset");
    lib().rescan();
    const std::pair<const char*, std::string> cases[] = {
        {"Lead", "not saved: occupied by a folder of that name, Lead.ostrelpreset"},
        {"Gone", "not saved: occupied by a link to nothing of that name, Gone.ostrelpreset"},
    };
    for (const auto& [name, said] : cases) {
        open();
        typeInto(dialog->nameField, name);
        clickOn(dialog->saveButton);
        EXPECT_TRUE(dialog->isShown()) << name;
        EXPECT_EQ(status(), said);
        dialog->close();
    }
    EXPECT_TRUE(fs::is_directory(home.root + "/Lead.ostrelpreset"));
    EXPECT_TRUE(fs::is_symlink(home.root + "/Gone.ostrelpreset"));
}

TEST_F(SaveDialogTest, RefusalsLeaveTheDialogOpen) {
    open();
    typeInto(dialog->nameField, " ..  ");
    clickOn(dialog->saveButton);
    EXPECT_EQ(status(), "a preset needs a name");
    typeInto(dialog->nameField, "Fine");
    dialog->chosenBank = -1;
    clickOn(dialog->saveButton);
    EXPECT_EQ(status(), "pick a bank to save into");
    dialog->chosenBank = lib().data.bankIndexById("Factory");
    clickOn(dialog->saveButton);
    EXPECT_EQ(status(), "not saved: the factory banks are read-only");
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(std::string(dialog->nameField.getText().sv()), "Fine");
}

TEST_F(SaveDialogTest, AddingAKnownTagKeepsEverythingElse) {
    open();
    ASSERT_GE(dialog->tagChips.size(), 2u);
    clickOn(*dialog->tagChips[0]);
    clickOn(editorFor("favorite"));
    clickOn(editorFor("rating"));
    clickOn(editorFor("rating"));
    static_cast<qva::PmField&>(editorFor("comment")).setText(jx::ImmutableString("dark"));
    const std::string second = lib().data.tagNames[1];
    std::string typed = second;
    for (char& ch : typed) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    typeInto(dialog->tagField, typed);
    tap(key::kEnter);
    EXPECT_EQ(status(), "tag " + second + " made");
    EXPECT_EQ(dialog->tagChips[0]->getValue(), 1);
    EXPECT_EQ(dialog->tagChips[1]->getValue(), 1);
    for (size_t i = 2; i < dialog->tagChips.size(); ++i) EXPECT_EQ(dialog->tagChips[i]->getValue(), 0);
    EXPECT_EQ(editorFor("favorite").getValue(), 1);
    EXPECT_EQ(std::string(editorFor("rating").getText().sv()), "**");
    EXPECT_EQ(std::string(editorFor("comment").getText().sv()), "dark");
    EXPECT_EQ(std::string(dialog->tagField.getText().sv()), "");

    typeInto(dialog->nameField, "Tagged");
    clickOn(dialog->saveButton);
    const qva::PresetRec& p = presetAt("Tagged");
    EXPECT_EQ(p.meta.tags, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(p.meta.fields.at("favorite"), "1");
    EXPECT_EQ(p.meta.fields.at("rating"), "2");
    EXPECT_EQ(p.meta.fields.at("comment"), "dark");
}

TEST_F(SaveDialogTest, SixRatingClicksComeBackToNone) {
    open();
    for (int i = 0; i < 6; ++i) clickOn(editorFor("rating"));
    EXPECT_EQ(std::string(editorFor("rating").getText().sv()), "-");
    typeInto(dialog->nameField, "Unrated");
    clickOn(dialog->saveButton);
    EXPECT_EQ(presetAt("Unrated").meta.fields.count("rating"), 0u);
}

// The favourite's chip reads "ON" whichever state it is in; its checked
// state is the toggle's value (drawn by the style).
TEST_F(SaveDialogTest, TheFavouriteToggleReadsOnAndTogglesItsValue) {
    open();
    QVWidget& favourite = editorFor("favorite");
    const auto text = [&] { return std::string(favourite.getText().sv()); };
    for (int32_t want : {0, 1, 0}) {
        EXPECT_EQ(favourite.getValue(), want);
        EXPECT_EQ(text(), "ON") << "with the value " << want;
        clickOn(favourite);
    }
}

TEST_F(SaveDialogTest, AFullSlotBankSaysSoInAdvance) {
    for (int s = 1; s <= 128; ++s) {
        char name[16];
        snprintf(name, sizeof name, "Slots/%03d x", s % 1000);
        home.savePresetFile(name);
    }
    home.savePresetFile("Part/003 y");
    presets_test::writeFile(home.root + "/.savedialog", "bank=Slots\n");
    open();
    EXPECT_EQ(std::string(dialog->whereLabel.getText().sv()), "Slots   (full)");
    clickOn(dialog->saveButton);
    EXPECT_EQ(status().rfind("not saved: ", 0), 0u) << status();
}

TEST_F(SaveDialogTest, TheBoxIsLaidOutByHand) {
    panel->setRect({0, 0, 1400, 449});
    dialog->open({0, 0, 1400, 449});
    EXPECT_EQ(dialog->box.getRect(), (jx::Rect{400, 34, 600, 380}));
    EXPECT_EQ(dialog->tagField.getRect(), (jx::Rect{98, 110, 96, 24}));
    EXPECT_EQ(dialog->saveButton.getRect(), (jx::Rect{514, 342, 72, 24}));
    EXPECT_EQ(dialog->cancelButton.getRect(), (jx::Rect{426, 342, 80, 24}));
    EXPECT_EQ(dialog->nameField.getRect(), (jx::Rect{98, 50, 488, 24}));
    clickOn(dialog->cancelButton);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(closed, 1);
}

TEST_F(SaveDialogTest, ASavedPresetLoadsInTheStrip) {
    panel->setRect({0, 0, 1400, 600});
    buildEditor({0, 0, 1400, 600}, {0, 536, 1400, 64});
    editor->openSaveDialog();
    ASSERT_NE(editor->saveDialog, nullptr);
    PresetSaveDialog& d = *editor->saveDialog;
    EXPECT_EQ(d.getRect(), (jx::Rect{0, 0, 1400, 600}));
    typeInto(d.nameField, "Kept");
    clickOn(d.saveButton);
    EXPECT_FALSE(d.isShown());
    EXPECT_EQ(std::string(editor->presetBank.well->text.sv()), "Kept");
    EXPECT_EQ(home.runtime.currentProgram(), 16);
    EXPECT_EQ(QVWidget::getFocusedWidget(), editor);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(SaveDialogTest, ChoosingAnotherBankDisarmsTheReplace) {
    home.savePresetFile("Pad");
    home.savePresetFile("Pads/Warm");
    open();
    typeInto(dialog->nameField, "Pad");
    clickOn(dialog->saveButton);
    ASSERT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
    clickOn(dialog->chooseButton);
    EXPECT_TRUE(dialog->treeShown);
    EXPECT_EQ(dialog->bankTree.getVisibility(), 0);
    EXPECT_EQ(stateFile().rfind("tree=1\n", 0), 0u);
    const int32_t pads = lib().data.bankIndexById("Pads");
    dialog->bankTree.selectItem(dialog->bankSource.indexOfScope(pads), SelectReason::Click);
    EXPECT_EQ(dialog->chosenBank, pads);
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "SAVE");
    EXPECT_EQ(std::string(dialog->whereLabel.getText().sv()), "Pads");
    clickOn(dialog->saveButton);
    EXPECT_TRUE(fs::exists(home.root + "/Pads/Pad.ostrelpreset"));
    EXPECT_EQ(stateFile(), "tree=1\nbank=Pads\nfield.author=\n");
}

// The chips and the Toggle and Rating editors take no keyboard focus, so a
// click on one leaves the focus with the dialog: Enter still saves, with the
// chip's choice.
TEST_F(SaveDialogTest, EnterSavesAfterAChipOrAButtonEditorWasClicked) {
    struct Case {
        const char* name;
        bool tagChip; // else the favourite toggle
    };
    const Case cases[] = {{"Chipped", true}, {"Toggled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        ASSERT_FALSE(dialog->tagChips.empty());
        typeInto(dialog->nameField, c.name);
        clickOn(c.tagChip ? *dialog->tagChips[0] : editorFor("favorite"));
        tap(key::kEnter);
        EXPECT_FALSE(dialog->isShown());
        ASSERT_TRUE(fs::exists(home.root + "/" + c.name + ".ostrelpreset"));
        const qva::PresetRec& p = presetAt(c.name);
        EXPECT_EQ(p.meta.tags, c.tagChip ? std::vector<uint16_t>{0} : std::vector<uint16_t>{});
        EXPECT_EQ(p.meta.fields.count("favorite"), c.tagChip ? 0u : 1u);
    }
    // Enter in the tag field still adds the tag and saves nothing.
    open();
    clickOn(*dialog->tagChips[0]);
    typeInto(dialog->tagField, "Fresh tag");
    tap(key::kEnter);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(status(), "tag Fresh tag made");
}

// Enter in the comment breaks its line and saves nothing; the name field's
// Enter then saves the comment with both lines.
TEST_F(SaveDialogTest, EnterInTheCommentBreaksTheLineAndSavesNothing) {
    open();
    typeInto(dialog->nameField, "Commented");
    auto& comment = static_cast<qva::PmField&>(editorFor("comment"));
    typeInto(comment, "one");
    tap(key::kEnter);
    for (unsigned char c : std::string("two")) {
        core.postChar(main, c, 0, 0);
        core.drainInputQueue();
    }
    EXPECT_TRUE(dialog->isShown());
    EXPECT_FALSE(fs::exists(home.root + "/Commented.ostrelpreset"));
    const std::string typed(comment.getText().sv());
    EXPECT_EQ(typed.substr(0, 3), "one");
    EXPECT_NE(typed.find("two"), std::string::npos);
    EXPECT_LT(typed.find('\n'), typed.find("two")) << "two on a line of its own";
    QVWidget::setFocusedWidget(&dialog->nameField, 2);
    tap(key::kEnter);
    EXPECT_FALSE(dialog->isShown());
    ASSERT_TRUE(fs::exists(home.root + "/Commented.ostrelpreset"));
    EXPECT_EQ(presetAt("Commented").meta.fields.at("comment"), typed);
}

// Tab and Shift+Tab leave the comment as they leave every field, and type
// no tab into it (a keyboard sends the tab character after the key).
TEST_F(SaveDialogTest, TabAndShiftTabLeaveTheComment) {
    open();
    auto& comment = static_cast<qva::PmField&>(editorFor("comment"));
    typeInto(comment, "warm");
    for (const int32_t mods : {0, int32_t(kModShift)}) {
        SCOPED_TRACE(mods);
        QVWidget::setFocusedWidget(&comment, 2);
        tap(key::kTab, mods);
        core.postChar(main, '\t', mods, 0);
        core.drainInputQueue();
        EXPECT_EQ(QVWidget::getFocusedWidget(), mods ? &editorFor("author") : &dialog->nameField)
            << "Tab comes back to the name, Shift+Tab goes back to the author";
        EXPECT_EQ(std::string(comment.getText().sv()).find('\t'), std::string::npos);
    }
    EXPECT_EQ(std::string(comment.getText().sv()).substr(0, 4), "warm");
}

TEST_F(SaveDialogTest, EscapeClosesFromTheFields) {
    open();
    tap(key::kEsc);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(closed, 1);
    open();
    QVWidget::setFocusedWidget(&dialog->tagField, 2);
    tap(key::kEsc);
    EXPECT_EQ(closed, 2);
    tap(key::kEsc);
    EXPECT_EQ(closed, 2) << "a hidden dialog reports nothing";
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

TEST_F(SaveDialogTest, TheEditorsFrameKeepsTheDialogOverTheRoot) {
    buildEditor({0, 0, 800, 600}, {0, 536, 800, 64});
    editor->refreshPresets(); // no dialog yet
    EXPECT_EQ(editor->saveDialog, nullptr);
    // The strip's SAVE opens it.
    clickOn(*editor->presetBank.saveWord);
    ASSERT_NE(editor->saveDialog, nullptr);
    EXPECT_TRUE(editor->saveDialog->isShown());
    editor->setRect({0, 0, 700, 500});
    editor->refreshPresets();
    EXPECT_EQ(editor->saveDialog->getRect(), (jx::Rect{0, 0, 700, 500}));
    editor->saveDialog->close();
    editor->setRect({0, 0, 600, 400});
    editor->refreshPresets();
    EXPECT_EQ(editor->saveDialog->getRect(), (jx::Rect{0, 0, 700, 500})) << "a hidden dialog stays";
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The box and what it holds, in the dialog's coordinates.
jx::Rect inDialog(const PresetSaveDialog& d, const QVWidget& w) {
    const jx::Rect b = d.box.getRect(), r = w.getRect();
    return {b.x + r.x, b.y + r.y, r.width, r.height};
}

bool within(const jx::Rect& inner, const jx::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string show(const jx::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// With the bank tree shown, the dialog fits the window it is in at every
// size down to the smallest the window allows (and below) and at every
// scale: the title, the name and the SAVE row always in sight, the rows
// between never over them, and the tree reachable.
TEST_F(SaveDialogTest, TheBoxFitsTheDialogWithTheTreeAtEverySize) {
    struct Case {
        int32_t width, height;
        float scale;
        int32_t extraTags;
    };
    const Case cases[] = {{1400, 449, 1, 0},    {900, 289, 1, 0},  {1350, 434, 1.5f, 0}, {1800, 578, 2, 0},
                          {2100, 674, 1.5f, 0}, {900, 289, 1, 30}, {700, 200, 1, 0},     {1400, 900, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.scale) + " with " + std::to_string(c.extraTags) + " more tags");
        for (int32_t t = 0; t < c.extraTags; ++t) lib().data.tagIndex("tag" + std::to_string(t), true);
        ASSERT_TRUE(lib().saveMetadata());
        presets_test::writeFile(home.root + "/.savedialog", "tree=1\n");
        dialog->setScale(c.scale, true);
        dialog->open({0, 0, c.width, c.height});
        PresetSaveDialog& d = *dialog;
        const jx::Rect whole{0, 0, c.width, c.height};
        const jx::Rect box = d.box.getRect();
        EXPECT_TRUE(within(box, whole)) << show(box);
        for (const QVWidget* w :
             std::initializer_list<const QVWidget*>{&d.titleLabel, &d.closeButton, &d.nameField,
                                                    &d.saveButton, &d.cancelButton, &d.statusLabel}) {
            EXPECT_EQ(w->getVisibility(), 0);
            EXPECT_TRUE(within(inDialog(d, *w), box)) << show(inDialog(d, *w)) << " in " << show(box);
        }
        const int32_t top = d.nameField.getRect().y + d.nameField.getRect().height;
        const int32_t bottom = d.saveButton.getRect().y;
        const auto bandInSight = [&] {
            int32_t shown = 0;
            for (QVWidget* w :
                 {static_cast<QVWidget*>(&d.tagsCaption), static_cast<QVWidget*>(&d.tagField),
                  static_cast<QVWidget*>(&d.chooseButton), static_cast<QVWidget*>(&d.bankTree)}) {
                if (w->getVisibility() != 0) continue;
                ++shown;
                const jx::Rect r = w->getRect();
                EXPECT_GE(r.y, top) << show(r);
                EXPECT_LE(r.y + r.height, bottom) << show(r);
            }
            for (QVWidget* w : d.fieldEditors)
                if (w->getVisibility() == 0) {
                    EXPECT_LE(w->getRect().y + w->getRect().height, bottom);
                }
            return shown;
        };
        // Every row comes into sight at some scroll position.
        std::vector<QVWidget*> rows(d.tagChips.begin(), d.tagChips.end());
        rows.insert(rows.end(), d.fieldEditors.begin(), d.fieldEditors.end());
        for (QVWidget* w : std::initializer_list<QVWidget*>{&d.tagField, &d.chooseButton, &d.whereLabel})
            rows.push_back(w);
        std::vector<bool> seen(rows.size(), false);
        // A remembered tree opens in sight.
        if (c.height >= 289 * c.scale) {
            EXPECT_EQ(d.bankTree.getVisibility(), 0);
        }
        d.scrollBand(-1000);
        for (;;) {
            bandInSight();
            for (size_t i = 0; i < rows.size(); ++i) seen[i] = seen[i] || rows[i]->getVisibility() == 0;
            const int32_t before = d.bandOffset();
            d.scrollBand(1);
            if (d.bandOffset() == before) break;
        }
        if (c.height >= 289 * c.scale) {
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_TRUE(seen[i]) << "row " << i << " never in sight";
            }
        }
        // Scrolled to the end, the tree is in sight, at least three rows tall.
        d.scrollBand(1000);
        if (c.height >= 289 * c.scale) {
            EXPECT_EQ(d.bankTree.getVisibility(), 0);
            EXPECT_GE(d.bankTree.getRect().height, int32_t(std::lround(72 * c.scale)));
            EXPECT_EQ(d.chooseButton.getVisibility(), 0) << "the tree's button beside it";
        }
        if (c.extraTags == 0 && c.height >= 449 * c.scale) {
            EXPECT_EQ(d.bandScrollMax(), 0);
        }
        d.close();
        dialog->treeShown = false;
    }
    dialog->setScale(1, true);
}

// CHOOSE... on the open dialog shows the tree in the room the rows leave,
// (brought in by the wheel where the rows do not fit), and hides it again:
// the box grows and shrinks around it, and at every
// size and scale the tree lies between the name and the SAVE row, at least
// three rows tall, and the box inside the window.
TEST_F(SaveDialogTest, ChooseShowsTheTreeInTheRoomTheRowsLeave) {
    struct Case {
        int32_t width, height;
        float scale;
    };
    const Case cases[] = {{1400, 449, 1},    {900, 289, 1},  {2100, 674, 1.5f},
                          {1350, 434, 1.5f}, {2800, 898, 2}, {1800, 578, 2}};
    buildEditor({0, 0, 1400, 449}, {0, 385, 1400, 64});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.scale));
        presets_test::writeFile(home.root + "/.savedialog", "tree=0\n");
        const jx::Rect whole{0, 0, c.width, c.height};
        panel->setRect(whole);
        editor->setRect(whole);
        panel->setScale(c.scale, true);
        editor->openSaveDialog();
        PresetSaveDialog& d = *editor->saveDialog;
        ASSERT_TRUE(d.isShown());
        ASSERT_FALSE(d.treeShown);
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE("press " + std::to_string(press));
            // Where the rows do not fit, the wheel brings CHOOSE... in.
            if (d.chooseButton.getVisibility() != 0) d.scrollBand(1000);
            ASSERT_EQ(d.chooseButton.getVisibility(), 0);
            clickOn(&d.chooseButton);
            const bool shown = press % 2 == 1;
            ASSERT_EQ(d.treeShown, shown);
            EXPECT_TRUE(within(d.box.getRect(), whole)) << show(d.box.getRect());
            if (!shown) {
                EXPECT_NE(d.bankTree.getVisibility(), 0);
                continue;
            }
            const jx::Rect tree = d.bankTree.getRect();
            EXPECT_EQ(d.bankTree.getVisibility(), 0);
            EXPECT_GE(tree.y, d.nameField.getRect().y + d.nameField.getRect().height) << show(tree);
            EXPECT_LE(tree.y + tree.height, d.saveButton.getRect().y)
                << show(tree) << " runs under the SAVE row at " << d.saveButton.getRect().y;
            EXPECT_GE(tree.height, int32_t(std::lround(72 * c.scale))) << show(tree);
        }
        d.close();
    }
    panel->setScale(1, true);
}

// Where the rows do not fit, the long comment takes one row and the gaps
// between the rows half; where they do, the rows are as laid out by hand.
TEST_F(SaveDialogTest, RowsCloseUpOnlyWhereTheyDoNotFit) {
    dialog->open({0, 0, 1400, 449});
    EXPECT_EQ(editorFor("comment").getRect().height, 56);
    const int32_t roomy = editorFor("comment").getRect().y - editorFor("author").getRect().y;
    dialog->close();
    dialog->open({0, 0, 900, 289});
    EXPECT_EQ(editorFor("comment").getRect().height, 24);
    EXPECT_EQ(editorFor("comment").getRect().y - editorFor("author").getRect().y, roomy - 4);
    EXPECT_TRUE(within(inDialog(*dialog, dialog->saveButton), dialog->box.getRect()));
}

// The rows that do not fit scroll under the wheel, in whole rows; a row
// not wholly in sight is hidden, and CHOOSE... scrolls the tree into sight.
TEST_F(SaveDialogTest, RowsThatDoNotFitScrollUnderTheWheel) {
    for (int32_t t = 0; t < 40; ++t) lib().data.tagIndex("tag" + std::to_string(t), true);
    ASSERT_TRUE(lib().saveMetadata());
    panel->setRect({0, 0, 900, 289});
    dialog->setRect({0, 0, 900, 289});
    dialog->open({0, 0, 900, 289});
    ASSERT_GT(dialog->bandScrollMax(), 0);
    EXPECT_EQ(dialog->bandOffset(), 0);
    EXPECT_NE(dialog->fieldEditors.back()->getVisibility(), 0) << "the last row is out of sight";
    const jx::Rect at = dialog->tagsCaption.getRectInRoot();
    // A positive step (the X server's button 5, the wheel turned down)
    // scrolls towards the end, as in every scroll container.
    core.postWheel(main, at.x + 4, at.y + 4, 0, 1, 0);
    core.drainInputQueue();
    EXPECT_EQ(dialog->bandOffset(), 32);
    core.postWheel(main, at.x + 4, at.y + 4, 0, -1, 0);
    core.drainInputQueue();
    EXPECT_EQ(dialog->bandOffset(), 0);
    dialog->scrollBand(1000);
    ASSERT_EQ(dialog->chooseButton.getVisibility(), 0);
    clickOn(dialog->chooseButton);
    ASSERT_TRUE(dialog->treeShown);
    EXPECT_EQ(dialog->bandOffset(), dialog->bandScrollMax());
    EXPECT_EQ(dialog->bankTree.getVisibility(), 0);
    EXPECT_EQ(QVWidget::getFocusedWidget(), &dialog->nameField);
}

// While the dialog is open its name field keeps the keyboard: a click on
// CHOOSE..., a bank of the tree, a chip, a rating or the dimmed editor
// leaves the focus where it was, letters typed then go on into the field,
// and the typing keyboard plays nothing.
TEST_F(SaveDialogTest, WhileOpenTheFieldsKeepTheKeyboardAndNothingPlays) {
    panel->setRect({0, 0, 1400, 449});
    buildEditor({0, 0, 1400, 449}, {0, 385, 1400, 64});
    auto* toggle = place<QVButton>(panel, {0, 0, 10, 10});
    toggle->setToggleMode(true);
    toggle->setValue(1);
    editor->keyboard.setRuntime(&home.runtime);
    editor->keyboard.setTarget(toggle);
    QVWidget::setFocusedWidget(editor, 2);
    constexpr int32_t kA = 69;
    key(kA, true);
    ASSERT_EQ(editor->keyboard.heldCount(), 1) << "the typing keyboard plays outside the dialog";
    key(kA, false);
    editor->openSaveDialog();
    PresetSaveDialog& d = *editor->saveDialog;
    ASSERT_TRUE(d.isShown());
    ASSERT_FALSE(d.tagChips.empty());
    d.nameField.setText(jx::ImmutableString());
    size_t ratingIndex = 0, authorIndex = 0;
    const std::vector<qva::FieldDef>& defs = d.library->data.fieldDefs;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].key == "rating") ratingIndex = i;
        if (defs[i].key == "author") authorIndex = i;
    }
    const auto typeChar = [&](char c) {
        core.postChar(main, uint8_t(c), 0, 0);
        core.drainInputQueue();
    };
    struct Step {
        const char* what;
        QVWidget* clicked;
    };
    const Step steps[] = {{"CHOOSE...", &d.chooseButton},
                          {"a bank of the tree", &d.bankTree},
                          {"a tag chip", d.tagChips[0]},
                          {"the rating", nullptr},
                          {"the dimmed editor", &d}};
    std::string typed;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.clicked == &d) {
            clickAt({40, 200});
        } else if (s.clicked == &d.bankTree) {
            // Its first row.
            const jx::Rect r = d.bankTree.getRectInRoot();
            clickAt({r.x + 24, r.y + 10});
        } else {
            clickOn(s.clicked ? s.clicked : d.fieldEditors[ratingIndex]);
        }
        EXPECT_EQ(QVWidget::getFocusedWidget(), &d.nameField);
        if (s.clicked == &d.chooseButton) {
            EXPECT_TRUE(d.treeShown);
        }
        key(kA, true);
        EXPECT_EQ(editor->keyboard.heldCount(), 0);
        key(kA, false);
        typeChar('x');
        typed += "x";
        EXPECT_EQ(std::string(d.nameField.getText().sv()), typed);
    }
    // Another field keeps the keyboard through a chip click.
    QVWidget* author = d.fieldEditors[authorIndex];
    QVWidget::setFocusedWidget(author, 2);
    clickOn(d.tagChips[0]);
    EXPECT_EQ(QVWidget::getFocusedWidget(), author);
    // The tree takes no keyboard, and still nothing plays.
    ASSERT_EQ(d.bankTree.getVisibility(), 0);
    EXPECT_FALSE(QVWidget::setFocusedWidget(&d.bankTree, 2));
    EXPECT_EQ(QVWidget::getFocusedWidget(), author);
    key(kA, true);
    EXPECT_EQ(editor->keyboard.heldCount(), 0);
    key(kA, false);
    d.close();
    key(kA, true);
    EXPECT_EQ(editor->keyboard.heldCount(), 1) << "plays again once the dialog is closed";
    key(kA, false);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

struct FaultsCleared {
    ~FaultsCleared() { jx::clearWriteFaults(); }
};

class BackgroundSaveTest : public SaveDialogTest {
protected:
    void SetUp() override {
        SaveDialogTest::SetUp();
        if (IsSkipped()) return;
        panel->setRect({0, 0, 1400, 600});
        buildEditor({0, 0, 1400, 600}, {0, 536, 1400, 64});
        editor->useMetadataWriter();
    }
    // The editor's own library.
    qva::PresetLibrary& editorLib() { return editor->library; }
    std::string notice() const { return std::string(editor->presetBank.noticeLabel->getText().sv()); }
    void saveAs(const std::string& name) {
        editor->openSaveDialog();
        typeInto(editor->saveDialog->nameField, name);
        clickOn(editor->saveDialog->saveButton);
    }
    std::vector<int32_t> found(const std::string& text) {
        std::vector<int32_t> out;
        PresetQuery query;
        query.text = text;
        searchPresets(editorLib().data, query, out);
        return out;
    }
};

// The save hands the file to the writer: the click is over while the disk
// has not taken it, the preset is listed, found and loaded at once, the
// strip says it is being saved, then that it is saved once the file is
// there; a slow disk shows while it works.
TEST_F(BackgroundSaveTest, ASaveLeavesTheUIThreadAndSaysWhenItIsSaved) {
    const std::string path = home.root + "/Slow.ostrelpreset";
    std::vector<uint8_t> state(size_t(home.runtime.stateSize()));
    state.resize(size_t(home.runtime.writeState(state.data(), state.size())));
    {
        WriterGate gate;
        gate.hold(editor->metadataWriter);
        saveAs("Slow");
        EXPECT_FALSE(editor->saveDialog->isShown());
        EXPECT_FALSE(fs::exists(path)) << "the click wrote the file itself";
        const int32_t p = editorLib().findUserPreset(path);
        ASSERT_GE(p, 0);
        EXPECT_EQ(found("slow"), std::vector<int32_t>{p});
        EXPECT_EQ(std::string(editor->presetBank.well->text.sv()), "Slow");
        EXPECT_EQ(home.runtime.currentProgram(), 16);
        EXPECT_EQ(notice(), "saving Slow");
        // Another scan (the strip's, the library's) still lists it.
        editorLib().rescan();
        EXPECT_GE(editorLib().findUserPreset(path), 0);
        ASSERT_TRUE(editor->presetBank.selectPresetPath(path));
        frame();
        EXPECT_EQ(notice(), "saving Slow");
        gate.open();
        ASSERT_TRUE(followUntil([&] { return notice() == "saved Slow"; }));
    }
    std::vector<uint8_t> onDisk;
    ASSERT_TRUE(qva::readFileToVector(path, onDisk));
    EXPECT_EQ(onDisk, state);
    EXPECT_EQ(editorLib().pendingFileWrites(), 0u);

    // A slow disk: frames go on while it works, and the strip says so.
    FaultsCleared cleared;
    jx::setWriteFaults({0, 0, 1500, 0, home.root});
    saveAs("Slower");
    EXPECT_EQ(notice(), "saving Slower");
    int frames = 0;
    ASSERT_TRUE(followUntil([&] { return notice().find("the disk is slow") != std::string::npos; }, &frames));
    EXPECT_EQ(notice(), "saving Slower: the disk is slow");
    EXPECT_GT(frames, 1);
    ASSERT_TRUE(followUntil([&] { return notice() == "saved Slower"; }));
    EXPECT_TRUE(fs::exists(home.root + "/Slower.ostrelpreset"));
}

// The strip's DELETE of a preset whose save is still on a slow disk: the
// press returns with the preset off the list and the strip saying the move
// is under way, the save is not said as saved, and the Trash takes the
// file once it is written. What the Trash refuses still asks first.
TEST_F(BackgroundSaveTest, TheStripsDeleteOnASlowDiskLeavesTheUIThread) {
    const std::string path = home.root + "/Doomed.ostrelpreset";
    const std::string entry = home.trash + "/files/Doomed.ostrelpreset";
    FaultsCleared cleared;
    jx::setWriteFaults({0, 0, 400, 0, home.root});
    saveAs("Doomed");
    EXPECT_EQ(notice(), "saving Doomed");
    QVWidget* del = editor->presetBank.deleteWord;
    clickOn(del);
    EXPECT_EQ(std::string(del->getText().sv()), "SURE?");
    clickOn(del);
    EXPECT_FALSE(fs::exists(entry)) << "the press waited for the disk";
    EXPECT_GT(editor->metadataWriter.unfinished(), 0u);
    EXPECT_EQ(notice(), "moving Doomed to the trash");
    EXPECT_LT(editorLib().findUserPreset(path), 0);
    EXPECT_EQ(std::string(del->getText().sv()), "DELETE");
    int frames = 0;
    ASSERT_TRUE(followUntil([&] { return notice() == "Doomed moved to the trash"; }, &frames)) << notice();
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_LT(editorLib().findUserPreset(path), 0);
    jx::clearWriteFaults();

    // No Trash can be made: asked as before, nothing handed to the writer.
    saveAs("Kept");
    ASSERT_TRUE(followUntil([&] { return notice() == "saved Kept"; }));
    presets_test::writeFile(home.temp() + "/blocked", "x");
    setenv("XDG_DATA_HOME", (home.temp() + "/blocked/data").c_str(), 1);
    clickOn(del);
    clickOn(del);
    EXPECT_EQ(notice(), "not to the trash (no trash folder can be made): DELETE again deletes Kept for good");
    EXPECT_EQ(std::string(del->getText().sv()), "SURE?");
    EXPECT_GE(editorLib().findUserPreset(home.root + "/Kept.ostrelpreset"), 0);
    setenv("XDG_DATA_HOME", (home.temp() + "/data").c_str(), 1);
}

// What the place shows before the write is said at once, in the dialog, as
// a save in place says it: the preset file turned into a folder.
TEST_F(BackgroundSaveTest, AFileThatBecameAFolderIsRefusedAtOnce) {
    const std::string path = home.root + "/Lead.ostrelpreset";
    presets_test::writeFile(path, "the old bytes");
    editorLib().refresh();
    saveAs("Lead");
    fs::remove(path);
    fs::create_directory(path);
    clickOn(editor->saveDialog->saveButton); // REPLACE?
    EXPECT_TRUE(editor->saveDialog->isShown());
    EXPECT_EQ(std::string(editor->saveDialog->statusLabel.getText().sv()),
              "not saved: could not write " + path + ": it is not a regular file");
    EXPECT_EQ(editorLib().pendingFileWrites(), 0u);
}

// A failing disk: the strip says which file and why, the old file keeps its
// bytes, the preset stays listed and is written by the next try; at the
// end what still waits is written in place, or said with its reason.
TEST_F(BackgroundSaveTest, AFailedSaveSaysWhyKeepsTheOldFileAndIsTriedAgain) {
    const std::string path = home.root + "/Lead.ostrelpreset";
    presets_test::writeFile(path, "the old bytes");
    editorLib().refresh();
    FaultsCleared cleared;
    jx::setWriteFaults({0, EIO, 0, 0, home.root});
    saveAs("Lead");
    clickOn(editor->saveDialog->saveButton); // REPLACE?
    const std::string reason = "the bytes did not reach the disk (Input/output error)";
    ASSERT_TRUE(followUntil([&] { return notice() == "not saved: Lead.ostrelpreset: " + reason; }));
    EXPECT_EQ(std::string(QVWidget::getTooltip(editor->presetBank.noticeLabel).sv()),
              "Lead not saved: could not write " + path + ": " + reason +
                  "; kept, and written as soon as it can be");
    EXPECT_EQ(presets_test::readFile(path), "the old bytes");
    EXPECT_EQ(editorLib().failedFileWrites(), 1u);
    EXPECT_GE(editorLib().findUserPreset(path), 0);

    // The next try, once the disk takes it.
    jx::clearWriteFaults();
    EXPECT_EQ(editorLib().retryFileWrites(), 1u);
    ASSERT_TRUE(followUntil([&] { return notice() == "saved Lead"; }));
    EXPECT_NE(presets_test::readFile(path), "the old bytes");
    EXPECT_EQ(editorLib().pendingFileWrites(), 0u);

    // At the end: a failed save is written in place, or said.
    const std::string fresh = home.root + "/Fresh.ostrelpreset";
    jx::setWriteFaults({0, EIO, 0, 0, home.root});
    saveAs("Fresh");
    ASSERT_TRUE(followUntil([&] { return editorLib().failedFileWrites() == 1; }));
    std::string why;
    EXPECT_FALSE(editor->writePendingMetadata(&why));
    EXPECT_EQ(
        why.rfind("could not write " + fresh + ": the bytes did not reach the disk (Input/output error)", 0),
        0u)
        << why;
    EXPECT_FALSE(fs::exists(fresh));
    jx::clearWriteFaults();
    EXPECT_TRUE(editor->writePendingMetadata(&why)) << why;
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(editorLib().pendingFileWrites(), 0u);
}

} // namespace
} // namespace qv::test
