// The manager's deletes go to the desktop's Trash, whichever way they are
// asked for (the Delete key on a Ctrl+A selection, the list's menu, the
// DELETE buttons' second press); what the Trash cannot take asks for a
// second delete, which deletes it for good. Also the details pane once the
// selection is gone, and what paste, a refused drop and a bank rename say.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_shell/tests/preset_manager_fixture.h"
#include "ui/core/drag_drop.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class PresetTrashTest : public PresetManagerTest {
protected:
    // User: Lead (tagged Lead, rated 4), Bass. Pads: Warm.
    void buildLibrary() {
        for (const char* n : {"Lead", "Bass", "Pads/Warm"}) home.savePresetFile(n);
        build();
        open();
        layout();
        const int32_t lead = userPreset("Lead");
        lib().data.presets[size_t(lead)].meta.tags = {uint16_t(lib().data.tagIndex("Lead", true))};
        lib().data.presets[size_t(lead)].meta.fields["rating"] = "4";
        lib().saveMetadata();
        m().refreshFromLibrary();
    }
    PresetManager& m() { return *manager(); }
    int32_t bank(const std::string& id) { return lib().data.bankIndexById(id); }
    void selectAllOfUser() {
        selectScope(bank("User"));
        QVWidget::setFocusedWidget(&m().presetList, 2);
        tap(key::kA, kModCtrl);
    }
    // The file manager's Restore of a trashed preset of the user bank.
    void restore(const std::string& file) {
        fs::rename(home.trash + "/files/" + file, home.root + "/" + file);
        fs::remove(home.trash + "/info/" + file + ".trashinfo");
        lib().rescan();
        m().refreshFromLibrary();
    }
    void sendMenuClick(uint32_t id) {
        WidgetEvent e(kEventClick);
        e.target = &m().presetList;
        e.refId = id;
        m().onEvent(e);
    }
};

TEST_F(PresetTrashTest, EveryDeleteGoesToTheTrashAndComesBackWithItsMetadata) {
    struct Case {
        const char* how;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Ctrl+A, Delete", [this] { tap(key::kDel); }},
        {"the list's Delete", [this] { sendMenuClick(0x6D06); }},
        {"DELETE twice",
         [this] {
             clickOn(m().presetButtons[3]);
             EXPECT_EQ(text(m().presetButtons[3]), "SURE?");
             EXPECT_TRUE(fs::exists(home.root + "/Lead.ostrelpreset")) << "one press deletes nothing";
             clickOn(m().presetButtons[3]);
         }},
    };
    buildLibrary();
    runUntil(50);
    for (const Case& c : cases) {
        selectAllOfUser();
        std::vector<int32_t> sel;
        m().selectedPresets(sel);
        ASSERT_EQ(sel.size(), 2u) << c.how;
        c.run();
        EXPECT_EQ(status(), "2 moved to the trash") << c.how;
        EXPECT_LT(userPreset("Lead"), 0) << c.how;
        for (const char* f : {"Lead.ostrelpreset", "Bass.ostrelpreset"}) {
            EXPECT_TRUE(fs::exists(home.trash + "/files/" + f)) << c.how << ": " << f;
            EXPECT_TRUE(fs::exists(home.trash + "/info/" + std::string(f) + ".trashinfo"))
                << c.how << ": " << f;
        }
        restore("Lead.ostrelpreset");
        restore("Bass.ostrelpreset");
        const int32_t lead = userPreset("Lead");
        ASSERT_GE(lead, 0) << c.how;
        EXPECT_EQ(lib().data.presets[size_t(lead)].meta.fields["rating"], "4") << c.how;
        EXPECT_EQ(lib().data.presets[size_t(lead)].meta.tags.size(), 1u) << c.how;
        selectScope(bank("User"));
        EXPECT_EQ(m().rows.size(), 2u) << c.how << ": both listed again";
    }
}

TEST_F(PresetTrashTest, ABankGoesToTheTrashByButtonOrMenu) {
    buildLibrary();
    runUntil(50);
    selectScope(bank("Pads"));
    clickOn(m().bankButtons[3]);
    EXPECT_TRUE(fs::exists(home.root + "/Pads"));
    clickOn(m().bankButtons[3]);
    EXPECT_EQ(status(), "Pads moved to the trash");
    EXPECT_TRUE(fs::exists(home.trash + "/files/Pads/Warm.ostrelpreset"));
    fs::rename(home.trash + "/files/Pads", home.root + "/Pads");
    fs::remove(home.trash + "/info/Pads.trashinfo");
    lib().rescan();
    m().refreshFromLibrary();
    selectScope(bank("Pads"));
    sendMenuClick(0x6D0B); // Delete Bank: no question
    EXPECT_EQ(status(), "Pads moved to the trash");
    EXPECT_LT(bank("Pads"), 0);
}

// No Trash can be made: the delete asks again, whichever way it came; a
// second delete within the time deletes for good, a later one asks anew.
TEST_F(PresetTrashTest, WhatTheTrashCannotTakeAsksForASecondDelete) {
    buildLibrary();
    runUntil(50);
    presets_test::writeFile(home.temp() + "/blocked", "x");
    setenv("XDG_DATA_HOME", (home.temp() + "/blocked/data").c_str(), 1);
    const std::string asked =
        "the trash cannot take 1 preset (no trash folder can be made): delete again within 5 s to delete it "
        "for good";
    QVButton* del = m().presetButtons[3];
    selectScope(bank("User"));
    selectRows({userPreset("Bass")});
    QVWidget::setFocusedWidget(&m().presetList, 2);
    tap(key::kDel);
    EXPECT_EQ(status(), asked);
    EXPECT_EQ(text(del), "SURE?");
    EXPECT_TRUE(fs::exists(home.root + "/Bass.ostrelpreset"));
    tap(key::kDel);
    EXPECT_EQ(status(), "1 deleted");
    EXPECT_EQ(text(del), "DELETE");
    EXPECT_FALSE(fs::exists(home.root + "/Bass.ostrelpreset"));
    // The button: its second press asks once more, the third deletes.
    selectRows({userPreset("Lead")});
    clickOn(del);
    clickOn(del);
    EXPECT_EQ(status(), asked);
    EXPECT_EQ(text(del), "SURE?");
    EXPECT_TRUE(fs::exists(home.root + "/Lead.ostrelpreset"));
    clickOn(del);
    EXPECT_EQ(status(), "1 deleted");
    EXPECT_FALSE(fs::exists(home.root + "/Lead.ostrelpreset"));
    // A bank: asked, then deleted for good by the second Delete Bank.
    selectScope(bank("Pads"));
    sendMenuClick(0x6D0B);
    EXPECT_EQ(
        status(),
        "the trash cannot take Pads (no trash folder can be made): delete again within 5 s to delete it "
        "for good");
    EXPECT_TRUE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
    EXPECT_EQ(text(m().bankButtons[3]), "SURE?");
    sendMenuClick(0x6D0B);
    EXPECT_EQ(status(), "deleted Pads");
    EXPECT_FALSE(fs::exists(home.root + "/Pads"));
    setenv("XDG_DATA_HOME", (home.temp() + "/data").c_str(), 1);
}

// The second delete deletes for good only the presets the first one
// asked about, all of them: a selection that holds more, or others, is
// asked about anew.
TEST_F(PresetTrashTest, OnlyTheSamePresetsAreDeletedForGood) {
    buildLibrary();
    runUntil(50);
    presets_test::writeFile(home.temp() + "/blocked", "x");
    setenv("XDG_DATA_HOME", (home.temp() + "/blocked/data").c_str(), 1);
    const auto asked = [](int n) {
        return "the trash cannot take " + std::to_string(n) + (n == 1 ? " preset" : " presets") +
               " (no trash folder can be made): delete again within 5 s to delete " +
               (n == 1 ? "it" : "them") + " for good";
    };
    selectScope(bank("User"));
    QVWidget::setFocusedWidget(&m().presetList, 2);
    struct Case {
        std::vector<std::string> rows;
        std::string status;
    };
    for (const Case& c : {Case{{"Bass"}, asked(1)}, Case{{"Bass", "Lead"}, asked(2)},
                          Case{{"Lead"}, asked(1)}, Case{{"Lead"}, "1 deleted"}}) {
        std::vector<int32_t> rows;
        for (const std::string& name : c.rows) rows.push_back(userPreset(name));
        selectRows(rows);
        tap(key::kDel);
        EXPECT_EQ(status(), c.status) << c.rows.size() << " " << c.rows.front();
    }
    EXPECT_TRUE(fs::exists(home.root + "/Bass.ostrelpreset"));
    EXPECT_FALSE(fs::exists(home.root + "/Lead.ostrelpreset"));
    setenv("XDG_DATA_HOME", (home.temp() + "/data").c_str(), 1);
}

// A search that hides the selected preset takes the details with it: the
// pane shows the scope, empty and disabled, and takes no edits.
TEST_F(PresetTrashTest, TheDetailsFollowTheSelectionAway) {
    buildLibrary();
    selectScope(bank("User"));
    selectRows({userPreset("Lead")});
    ASSERT_EQ(text(&m().nameField), "Lead");
    m().searchField.setText(jx::ImmutableString("zzz"));
    WidgetEvent changed(kEventChanged);
    changed.target = &m().searchField;
    m().onEvent(changed);
    EXPECT_EQ(status(), "0 presets");
    EXPECT_EQ(text(&m().nameField), "");
    EXPECT_TRUE(m().nameField.getReadOnly());
    EXPECT_EQ(text(&m().captionLabel), "User");
    for (QVButton* b : m().tagButtons) {
        EXPECT_EQ(b->getValue(), 0);
        EXPECT_TRUE(b->widgetState & QVWidget::kStateDisabled);
    }
    for (QVWidget* w : m().fieldWidgets) {
        EXPECT_TRUE(w->widgetState & QVWidget::kStateDisabled);
        if (auto* f = jx::typedObjectCast<qva::PmField>(w)) {
            EXPECT_EQ(f->getText().length(), 0u);
            EXPECT_TRUE(f->getReadOnly());
        }
    }
}

TEST_F(PresetTrashTest, TheFavouriteToggleReadsOnInBothStates) {
    buildLibrary();
    selectScope(bank("User"));
    selectRows({userPreset("Bass")});
    QVWidget* fav = m().fieldWidgets.front();
    ASSERT_EQ(lib().data.fieldDefs.front().key, lib().favouriteKey);
    EXPECT_EQ(text(fav), "ON");
    EXPECT_EQ(fav->getValue(), 0);
    m().markFavourites();
    EXPECT_EQ(text(fav), "ON");
    EXPECT_EQ(fav->getValue(), 1);
}

// A paste says where it went; a drop on a read-only bank says why nothing
// happens; a bank is never named after the tree's own rows.
TEST_F(PresetTrashTest, RedirectsAndRefusalsSayWhy) {
    buildLibrary();
    const int32_t factory = bank("Factory");
    selectScope(factory);
    m().clipboard = {{-1, home.root + "/Pads/Warm.ostrelpreset"}};
    m().clipboardIsCut = false;
    m().pasteClipboard();
    EXPECT_EQ(status(), "1 pasted into User (Factory is read-only)");

    selectScope(bank("User"));
    TreeDragData data;
    data.sourceView = &m().presetList;
    data.targetView = &m().bankTree;
    for (size_t r = 0; r < m().rows.size(); ++r)
        if (m().rows[r].preset == userPreset("Lead"))
            data.items.emplace_back(m().presetSource.childAt(int32_t(r), m().presetList.rootItem()));
    ASSERT_EQ(data.items.size(), 1u);
    DropVerdict verdict;
    m().bankDnd.evaluateDrop(verdict, data, m().bankSource.indexOfScope(factory), 0, 0);
    EXPECT_FALSE(verdict.accept);
    EXPECT_EQ(status(), "Factory is read-only: nothing can be dropped into it");

    m().pendingBankRename = {true, "Pads", "All Presets"};
    frame();
    EXPECT_EQ(status(), "not renamed: the bank tree keeps the name All Presets for a row of its own");
    EXPECT_GE(bank("Pads"), 0);
}

// The strip deletes a preset while the manager shows a selection: the
// library's indices moved, so the manager's rows no longer say which
// presets are selected; its DELETE then deletes nothing rather than
// another preset (or reads past the list).
TEST_F(PresetTrashTest, AfterTheStripChangedTheLibraryAStaleSelectionDeletesNothing) {
    buildLibrary();
    runUntil(50);
    selectScope(bank("User"));
    selectRows({userPreset("Lead")});
    // What the strip's DELETE does: Bass, listed before Lead, goes.
    ASSERT_EQ(lib().trashPresets({userPreset("Bass")}).moved, 1);
    clickOn(m().presetButtons[3]);
    clickOn(m().presetButtons[3]);
    EXPECT_TRUE(fs::exists(home.root + "/Lead.ostrelpreset"));
    EXPECT_TRUE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
    EXPECT_EQ(status(), "nothing selected");
}

} // namespace
} // namespace qv::test
