// The bank tree and preset list sources over a real library on a temporary
// preset folder: rows, texts, icons, state classes and inline editors.
#include <gtest/gtest.h>

#include <string>

#include "editor_shell/preset_item_sources.h"
#include "presets/tests/library_fixture.h"
#include "ui/text/edit_field.h"

namespace {

using namespace presets_test;
using qv::BankTreeSource;
using qv::ItemIndex;
using qv::PresetListSource;
using qv::PresetRow;

// Gives each test the same small library, so expected row texts can be worked out from the files
// saved in SetUp. The sources under test read lib.data directly, and preset and bank numbers are
// indices into it, so the tests look them up by name instead of writing them down.
class ItemSourcesTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Only B gets a layout, which makes it a bank of numbered slots; the others stay plain
        // lists. It has to be set before the rescan below, which is where layouts take effect.
        lib.layoutFor = [](const qva::BankRec& b) { return b.id == "B" ? &testLayout() : nullptr; };
        // Pads gets three presets of its own plus a nested bank, Pads/Soft. Own has no folder and
        // so lands in the User bank.
        for (const char* n : {"Pads/One", "Pads/Two", "Pads/Three", "Pads/Soft/Warm", "Own"})
            savePresetFile(n);
        // Number 005 is left out on purpose, so B has a hole that a list row can stand for.
        for (const char* n : {"B/001 a", "B/002 b", "B/003 c", "B/004 d", "B/006 f"}) savePresetFile(n);
        lib.rescan();
    }
    ItemIndex rootItem(qv::ItemSource& s) { return s.rootIndex(); }
    std::string textAt(BankTreeSource& s, const ItemIndex& i) {
        return std::string(s.getItemValue(i, 0).getString().sv());
    }
    // The root row of a bank in the tree with the two scopes shown.
    int32_t rowOf(BankTreeSource& s, const std::string& id) { return s.indexOfScope(bank(id)).row; }
};

TEST_F(ItemSourcesTest, TheTreeShowsScopesThenBanks) {
    BankTreeSource tree;
    tree.setBanks(&lib.data.banks);
    const ItemIndex root = tree.rootIndex();
    const ItemIndex all = tree.childAt(0, root), fav = tree.childAt(1, root);
    EXPECT_EQ(textAt(tree, all), "All Presets");
    EXPECT_STREQ(tree.iconOf(all), "qva-all");
    EXPECT_EQ(textAt(tree, fav), "Favourites");
    EXPECT_STREQ(tree.iconOf(fav), "qva-star");
    EXPECT_EQ(BankTreeSource::scopeOf(fav), -2);
    // The two scopes, -1 for all presets and -2 for favourites, take rows 0 and 1, hence the 2
    // added here and the lower bound on the Pads row below.
    EXPECT_EQ(tree.childCount(root), int32_t(tree.rootBanks.size()) + 2);

    const ItemIndex pads = tree.indexOfScope(bank("Pads"));
    EXPECT_GE(pads.row, 2);
    EXPECT_EQ(tree.childAt(pads.row, root), pads);
    // The count covers the bank's own presets only: One, Two and Three, not Warm in Pads/Soft.
    EXPECT_EQ(textAt(tree, pads), "Pads  3");
    EXPECT_STREQ(tree.iconOf(pads), "qva-folder");
    EXPECT_EQ(tree.getItemFlags(pads), qv::kItemExpandable);
    // A slotted bank shows filled slots out of all its slots: five files were saved for B.
    EXPECT_EQ(textAt(tree, tree.indexOfScope(bank("B"))), "B  5/128");

    // A nested bank's row is its place among its parent's children.
    const ItemIndex soft = tree.childAt(0, pads);
    EXPECT_EQ(BankTreeSource::scopeOf(soft), bank("Pads/Soft"));
    EXPECT_EQ(tree.parentOf(soft), pads);
    EXPECT_EQ(tree.indexOfScope(bank("Pads/Soft")), soft);
    EXPECT_EQ(tree.getItemFlags(soft), 0u);
    EXPECT_FALSE(tree.nextSibling(soft).isValid());
    EXPECT_EQ(tree.parentOf(pads), root);

    const ItemIndex factory = tree.indexOfScope(bank("Factory"));
    EXPECT_STREQ(tree.iconOf(factory), "qva-folder-lock");
    // One widget is used for both banks, because an update must also take away the class that an
    // earlier item left on it.
    qv::QVWidget row;
    tree.updateItemWidget(0, factory, &row, nullptr);
    EXPECT_TRUE(row.hasClass(QVID("pm-readonly")));
    tree.updateItemWidget(0, pads, &row, nullptr);
    EXPECT_FALSE(row.hasClass(QVID("pm-readonly")));

    int32_t extra = 0;
    // Column 0 is the only one with a widget.
    EXPECT_EQ(tree.createItemWidget(pads, 1, nullptr, nullptr, extra), nullptr);
    auto* w =
        jx::typedObjectCast<qv::BankItemWidget>(tree.createItemWidget(pads, 0, nullptr, nullptr, extra));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->icon.getIcon(), QVID("qva-folder"));
    EXPECT_EQ(std::string(w->text.getText().sv()), "Pads  3");
    EXPECT_EQ(w->favourite.getVisibility(), 2);
    // Passing an existing widget refills and returns that same one, so the icon changes from
    // folder to star. The test owns it and deletes it once.
    EXPECT_EQ(tree.createItemWidget(fav, 0, w, nullptr, extra), w);
    EXPECT_EQ(w->icon.getIcon(), QVID("qva-star"));
    delete w;
}

TEST_F(ItemSourcesTest, BanksOnlyModeLeavesOutWhatCannotBeSavedInto) {
    BankTreeSource tree;
    tree.banksOnly = true;
    tree.setBanks(&lib.data.banks);
    const ItemIndex root = tree.rootIndex();
    // The scope is used as an index into the banks without a check, which holds only while this
    // mode has no rows for -1 and -2.
    for (int32_t r = 0; r < tree.childCount(root); ++r)
        EXPECT_FALSE(lib.data.banks[size_t(BankTreeSource::scopeOf(tree.childAt(r, root)))].readOnly);
    // Rows start at 0 without the scopes.
    EXPECT_GE(BankTreeSource::scopeOf(tree.childAt(0, root)), 0);
    // Going from scope to row and back must agree here too, where rows are not shifted by the two
    // scopes and read-only banks are skipped.
    EXPECT_EQ(tree.childAt(tree.indexOfScope(bank("User")).row, root), tree.indexOfScope(bank("User")));
    EXPECT_FALSE(tree.indexOfScope(-1).isValid());
    EXPECT_GE(tree.childCount(root), 3);

    // With a read-only bank alone, nothing is left to show and the root is empty.
    std::vector<qva::BankRec> onlyFactory(1);
    onlyFactory[0].id = onlyFactory[0].name = "Factory";
    onlyFactory[0].readOnly = true;
    tree.setBanks(&onlyFactory);
    EXPECT_EQ(tree.childCount(root), 0);

    // Without banks even the scope rows are gone, although banksOnly is not set on this tree.
    BankTreeSource none;
    none.setBanks(nullptr);
    EXPECT_EQ(none.childCount(none.rootIndex()), 0);
    EXPECT_FALSE(none.childAt(0, none.rootIndex()).isValid());
    EXPECT_FALSE(none.indexOfScope(-2).isValid());
}

TEST_F(ItemSourcesTest, ListRowsNameIconAndMarkTheirPresets) {
    const int32_t one = preset("Pads/One"), two = preset("Pads/Two"), own = preset("Own");
    lib.data.presets[size_t(one)].name.clear();
    // A stored "0" must count as not a favourite, just like the missing field of Own; having the
    // field is not enough.
    lib.data.presets[size_t(one)].meta.fields["favorite"] = "0";
    lib.data.presets[size_t(two)].meta.fields["favorite"] = "1";
    // The check for an empty bank avoids reading element 0 of nothing; -1 then fails the assertion
    // with its message.
    const int32_t factory = lib.data.banks[size_t(bank("Factory"))].presets.empty()
                                ? -1
                                : lib.data.banks[size_t(bank("Factory"))].presets[0];
    ASSERT_GE(factory, 0) << "the factory bank lists the programs";
    // Each row is a preset index, its bank and a slot. Preset -1 marks an empty slot, and slots
    // count from 0, so slot 4 of B is shown as "005  -".
    const PresetRow rows[] = {
        {one, bank("Pads"), 0}, {two, bank("Pads"), 0},        {own, bank("User"), 0},
        {-1, bank("B"), 4},     {factory, bank("Factory"), 0},
    };
    PresetListSource list;
    list.rows = rows;
    list.rowCount = std::size(rows);
    list.library = &lib.data;
    list.favouriteKey = "favorite";
    list.loadedPreset = two;
    // A null text means the row's text is not compared, as for the factory program.
    struct Case {
        int32_t row;
        const char* text;
        const char* icon;
        const char* favourite;
        bool empty, loaded;
    };
    const Case cases[] = {
        {0, "(unnamed)", "qva-preset", "qva-fav-off", false, false},
        {1, "Two", "qva-preset", "qva-fav", false, true},
        {2, "Own", "qva-preset", "qva-fav-off", false, false},
        {3, "005  -", "qva-blank", "qva-fav-off", true, false},
        {4, nullptr, "qva-preset-lock", "qva-fav-off", false, false},
    };
    const ItemIndex root = list.rootIndex();
    EXPECT_EQ(list.childCount(root), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ItemIndex i = list.childAt(c.row, root);
        if (c.text) {
            EXPECT_EQ(list.rowText(i), c.text);
        }
        EXPECT_STREQ(list.iconOf(i), c.icon);
        EXPECT_STREQ(list.favouriteIconOf(i), c.favourite);
        qv::QVWidget w;
        list.updateItemWidget(0, i, &w, nullptr);
        EXPECT_EQ(w.hasClass(QVID("pm-empty")), c.empty);
        EXPECT_EQ(w.hasClass(QVID("pm-loaded")), c.loaded);
    }
    // Switched on only after the loop, since it adds the bank's id to the row text and the cases
    // expect the name alone.
    list.showBankId = true;
    EXPECT_EQ(list.rowText(list.childAt(1, root)), "Two   Pads");
    // Five rows end at index 4, so 5 is the first one past the end. The invalid item it gives must
    // still be accepted by rowText, which answers with an empty string.
    EXPECT_FALSE(list.childAt(5, root).isValid());
    EXPECT_EQ(list.rowText(list.childAt(5, root)), "");
    // Row 0 still names a preset, but without a library it cannot be looked up, so the blank icon
    // is used.
    list.library = nullptr;
    EXPECT_STREQ(list.iconOf(list.childAt(0, root)), "qva-blank");
}

TEST_F(ItemSourcesTest, OnlyEditableRowsOfferAnEditor) {
    BankTreeSource tree;
    // User is not read-only, so this lock is what refuses it an editor. Factory is refused as
    // read-only, and a scope has no bank to rename.
    tree.lockedBankId = "User";
    tree.setBanks(&lib.data.banks);
    std::string renamed;
    // The callback only records its arguments. Nothing in the library is renamed, so bank("Pads")
    // still finds the bank afterwards.
    tree.onRenameBank = [&](int32_t b, const std::string& name) { renamed = std::to_string(b) + ":" + name; };
    EXPECT_EQ(tree.createInlineEditor(tree.indexOfScope(bank("User")), 0), nullptr);
    EXPECT_EQ(tree.createInlineEditor(tree.indexOfScope(bank("Factory")), 0), nullptr);
    EXPECT_EQ(tree.createInlineEditor(tree.indexOfScope(-2), 0), nullptr);
    qv::QVWidget* editor = tree.createInlineEditor(tree.indexOfScope(bank("Pads")), 0);
    ASSERT_NE(editor, nullptr);
    // The editor starts from the bare name, not from the row's text "Pads  3", or the count would
    // end up in the new name.
    EXPECT_EQ(std::string(editor->getText().sv()), "Pads");
    editor->setText(jx::ImmutableString("Keys"));
    EXPECT_TRUE(tree.applyInlineEditor(tree.indexOfScope(bank("Pads")), 0, editor));
    EXPECT_EQ(renamed, std::to_string(bank("Pads")) + ":Keys");
    // A scope has no bank, so applying the same editor there is turned down.
    EXPECT_FALSE(tree.applyInlineEditor(tree.indexOfScope(-1), 0, editor));
    delete editor;

    const int32_t factory = lib.data.banks[size_t(bank("Factory"))].presets.at(0);
    // One row of each kind: a user preset that can be renamed, a read-only factory program and an
    // empty slot with nothing to name.
    const PresetRow rows[] = {
        {preset("Own"), bank("User"), 0}, {factory, bank("Factory"), 0}, {-1, bank("B"), 4}};
    PresetListSource list;
    list.rows = rows;
    list.rowCount = std::size(rows);
    list.library = &lib.data;
    const ItemIndex root = list.rootIndex();
    EXPECT_EQ(list.createInlineEditor(list.childAt(1, root), 0), nullptr);
    EXPECT_EQ(list.createInlineEditor(list.childAt(2, root), 0), nullptr);
    qv::QVWidget* field = list.createInlineEditor(list.childAt(0, root), 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->getText().sv()), "Own");
    // No rename callback was set on this list, so applying reports false instead of calling an
    // empty function.
    EXPECT_FALSE(list.applyInlineEditor(list.childAt(0, root), 0, field)) << "no callback";
    delete field;
}

} // namespace
