// The save preset dialog over a real library on a temporary preset folder:
// typed names, the replace confirmation, the state file, tags, ratings,
// refusals, its layout and the strip selecting what it saved. Text is typed
// and buttons are clicked through posted events.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    // So does waiting.
    runUntil(56);
    clickOn(dialog->saveButton);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(std::string(dialog->saveButton.getText().sv()), "REPLACE?");
    runUntil(58);
    clickOn(dialog->saveButton);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_GE(saved, 0);
    EXPECT_EQ(lib().data.presets[size_t(saved)].path, home.root + "/Pad.ostrelpreset");
    EXPECT_FALSE(fs::exists(home.root + "/Pad 2.ostrelpreset"));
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

bool failWrite(const std::string&, const uint8_t*, size_t) {
    return false;
}

// A write that fails says why where the system tells (the replaced file
// turned into a folder meanwhile) and nothing more where it does not (a
// write refused below the file system); the status line's tooltip holds
// the whole text, which is wider than the line.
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
         "not saved: could not write " + home.root + "/Fresh.ostrelpreset"},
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
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(status(), c.said);
        EXPECT_EQ(std::string(QVWidget::getTooltip(&dialog->statusLabel).sv()), c.said);
        dialog->close();
    }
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
