// The bank tree's and the preset list's context menus: their entries, ids,
// texts and enabled states for what was right-clicked, the menu window they
// open, what happens without a menu style, and the dispatch of the ids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor_shell/tests/preset_manager_fixture.h"
#include "presets/preset_library.h"
#include "presets/strip_menu.h"
#include "ui/lists/trees/tree_rows.h"

namespace qv::test {
namespace {

// One menu entry cut down to what the tests compare. The defaulted equality lets a whole menu be
// checked as one vector, so a missing, extra or reordered entry fails as well as a wrong text, id
// or enabled state. Check marks are not part of it; tests read those from the item's flags.
struct Entry {
    std::string text;
    uint32_t id = 0;
    bool enabled = false;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print entries readably. Ids come out in hex, to match the constants
// below, and the stream is set back to decimal afterwards.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{\"" << e.text << "\", 0x" << std::hex << e.id << std::dec
              << (e.enabled ? ", on}" : ", off}");
}

// Walks the top level only, from the root's first child through its siblings. A submenu therefore
// counts as one entry, and its own entries need a separate call on their source.
std::vector<Entry> entriesOf(MenuItemSource& items) {
    std::vector<Entry> out;
    for (ItemIndex i = items.firstChild(items.rootIndex()); i.isValid(); i = items.nextSibling(i)) {
        const MenuItem* m = items.itemOf(i);
        out.push_back({std::string(m->text.sv()), m->id.value, !(m->flags & kItemDisabled)});
    }
    return out;
}

std::vector<std::string> enabledTexts(MenuItemSource& items) {
    std::vector<std::string> out;
    for (const Entry& e : entriesOf(items))
        if (e.enabled) out.push_back(e.text);
    return out;
}

// Fixture for the menu tests. The indices stay at -1 until buildLibrary has run, so each test
// calls that first.
class PresetManagerMenus : public PresetManagerTest {
protected:
    // User: A and B; Pads: Deep; the factory bank; the tag Pad.
    void buildLibrary() {
        // The preset files are written before the editor is built, since nothing in this function
        // asks the library to look at the folder again.
        for (const char* n : {"A", "B", "Pads/Deep"}) home.savePresetFile(n);
        build();
        open();
        a = userPreset("A");
        b = userPreset("B");
        deep = userPreset("Pads/Deep");
        // These indices describe the library as it is now. A test that changes the library looks a
        // bank up again by its id before relying on it.
        user = lib().data.bankIndexById("User");
        pads = lib().data.bankIndexById("Pads");
        factory = lib().data.bankIndexById("Factory");
        ASSERT_TRUE(a >= 0 && b >= 0 && deep >= 0 && user >= 0 && pads >= 0 && factory >= 0);
        layout();
    }
    PresetManager& m() { return *manager(); }
    WidgetPoint centreOf(QVWidget* w) {
        const jx::Rect r = w->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void rightClickAt(WidgetPoint p) {
        move(p.x, p.y);
        press(p.x, p.y, 3);
        release(p.x, p.y, 3);
    }
    // Right-clicks the row of an item of a view.
    void rightClickItem(QVTreeView& view, const ItemIndex& item) {
        // Scrolling and layout come before the lookup, so that the item has a row widget and its
        // rectangle is current when the click point is taken from it.
        view.scrollItemIntoView(item);
        layout();
        QVVirtualTreeRow* row = view.rowWidgetOf(item);
        ASSERT_NE(row, nullptr);
        rightClickAt(centreOf(row));
    }
    // Right-clicks below the view's last row.
    void rightClickEmpty(QVTreeView& view) {
        layout();
        const jx::Rect r = view.getRectInRoot();
        // The point lies 6 above the view's bottom edge: a view at y 100 with height 300 is
        // clicked at 394. This hits empty space only while the rows end above that point.
        rightClickAt({r.x + r.width / 2, r.y + r.height - 6});
    }
    // Finds the preset among the rows now listed, so the scope must be chosen first. A preset that
    // is not listed gives a default index.
    ItemIndex rowOf(int32_t preset) {
        for (size_t r = 0; r < m().rows.size(); ++r)
            if (m().rows[r].preset == preset)
                return m().presetSource.childAt(int32_t(r), m().presetList.rootItem());
        return {};
    }
    // The preset must be listed in the current scope, because the copy goes through the list's
    // selection. That selection is left changed.
    void fillClipboard(int32_t preset) {
        selectRows({preset});
        m().copySelection(false);
        ASSERT_FALSE(m().clipboard.empty());
    }
    // Uses the tag's index as its position in the submenu, which holds because the submenu lists
    // the vocabulary in order.
    const MenuItem* tagItem(int32_t tag) {
        return m().tagItems.itemOf(m().tagItems.childAt(tag, m().tagItems.rootIndex()));
    }
    // Sends a command as a click event from the status label, with no menu open. Only the id in
    // the event tells the manager what to do.
    void sendMenuClick(uint32_t id) {
        WidgetEvent e(kEventClick);
        e.refId = id;
        QVWidget::invokeEvent(&m().statusLabel, e);
    }
    int32_t a = -1, b = -1, deep = -1, user = -1, pads = -1, factory = -1;
};

// The entries in display order, which is not id order. All are marked enabled because the
// comparison first sets that flag on the actual entries, leaving text, id and order to be checked.
const std::vector<Entry> kBankEntries = {
    {"New Bank", 0x6D08, true},        {"Rename  (F2)", 0x6D09, true}, {"Duplicate", 0x6D0A, true},
    {"Paste into Bank", 0x6D0E, true}, {"Export...", 0x6D0D, true},    {"Import...", 0x6D0C, true},
    {"Delete Bank", 0x6D0B, true},
};

TEST_F(PresetManagerMenus, TheBankMenuEnablesWhatTheHitBankAllows) {
    buildLibrary();
    struct Case {
        const char* what;
        // The value -3 is only this table's mark for a click on empty space and is not passed on
        // as a scope; -2 and -1 are real scopes of the tree.
        int32_t scope; // -3: empty space
        bool clipboard;
        std::vector<std::string> enabled;
    };
    const std::vector<std::string> always = {"New Bank", "Import..."};
    const Case cases[] = {
        {"empty space", -3, true, always},
        {"Favourites", -2, true, always},
        {"All Presets", -1, true, always},
        {"User", user, true, {"New Bank", "Duplicate", "Paste into Bank", "Export...", "Import..."}},
        {"User, nothing copied", user, false, {"New Bank", "Duplicate", "Export...", "Import..."}},
        {"a factory bank", factory, true, {"New Bank", "Duplicate", "Export...", "Import..."}},
        {"Pads",
         pads,
         true,
         {"New Bank", "Rename  (F2)", "Duplicate", "Paste into Bank", "Export...", "Import...",
          "Delete Bank"}},
    };
    for (const Case& c : cases) {
        // The User bank is shown first so that A has a row to copy from.
        selectScope(user);
        if (c.clipboard)
            fillClipboard(a);
        else
            m().clipboard.clear();
        // Every case starts from Pads. A click on User must then move the current bank there,
        // while a click on empty space must leave it at Pads.
        selectScope(pads);
        if (c.scope == -3)
            rightClickEmpty(m().bankTree);
        else
            rightClickItem(m().bankTree, m().bankSource.indexOfScope(c.scope));
        EXPECT_EQ(enabledTexts(m().contextItems), c.enabled) << c.what;
        EXPECT_EQ(m().currentBank, c.scope == -3 ? pads : c.scope) << c.what;
        ASSERT_NE(topMenu(), nullptr) << c.what;
        EXPECT_EQ(topMenu()->id, QVID("pm-context-menu"));
        EXPECT_NE(jx::typedObjectCast<StripMenu>(topMenu()), nullptr);
        std::vector<Entry> all = entriesOf(m().contextItems);
        for (Entry& e : all) e.enabled = true;
        EXPECT_EQ(all, kBankEntries) << c.what;
        // Closing without animation keeps this menu from lingering as the top menu when the next
        // case looks for its own.
        InstantAnimationScope instant;
        topMenu()->close();
    }
}

TEST_F(PresetManagerMenus, ThePresetMenuFollowsTheSelectionAndItsFirstPreset) {
    buildLibrary();
    const int32_t pad = lib().data.tagIndex("Pad", true);
    // B gets the tag while A is the one clicked, so the unchecked mark below shows that marks
    // follow the selected preset.
    lib().data.presets[size_t(b)].meta.tags = {uint16_t(pad)};
    lib().saveMetadata();
    // The library data was edited directly, so the manager has to be told to take up the change.
    m().refreshFromLibrary();
    selectScope(user);
    rightClickItem(m().presetList, rowOf(a));
    std::vector<int32_t> sel;
    m().selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{a})) << "the hit row became the selection";
    // Paste is off because this test has copied nothing. Tags has id 0: it leads to the submenu,
    // whose entries carry ids of their own.
    EXPECT_EQ(entriesOf(m().contextItems), (std::vector<Entry>{{"Load", 0x6D00, true},
                                                               {"Rename  (F2)", 0x6D01, true},
                                                               {"Add to Favourites", 0x6D02, true},
                                                               {"Tags", 0, true},
                                                               {"Copy  (Cmd-C)", 0x6D03, true},
                                                               {"Cut  (Cmd-X)", 0x6D04, true},
                                                               {"Paste here  (Cmd-V)", 0x6D05, false},
                                                               {"Delete", 0x6D06, true}}));
    // One check entry per tag of the vocabulary, in its order.
    std::vector<Entry> tags;
    for (size_t i = 0; i < lib().data.tagNames.size(); ++i)
        tags.push_back({lib().data.tagNames[i], 0x6E00 + uint32_t(i), true});
    EXPECT_EQ(entriesOf(m().tagItems), tags);
    EXPECT_FALSE(tagItem(pad)->flags & kItemChecked) << "A carries no tag";
    {
        InstantAnimationScope instant;
        topMenu()->close();
    }
    // A right click inside a multiple selection keeps it. The favourite
    // entry and the tag marks follow the first selected preset (A, in row
    // order) whatever B is.
    struct Case {
        const char* what;
        bool firstMarked;
    };
    for (const Case& c : {Case{"B alone marked", false}, Case{"A marked too", true}}) {
        for (int32_t p : {a, b}) {
            // B is marked in both passes and A only in the second. The menu must change from Add
            // to Remove between them, which it would not do if it followed the clicked row B.
            const bool marked = p == b || c.firstMarked;
            auto& fields = lib().data.presets[size_t(p)].meta.fields;
            if (marked)
                fields[lib().favouriteKey] = "1";
            else
                fields.erase(lib().favouriteKey);
            lib().data.presets[size_t(p)].meta.tags =
                marked ? std::vector<uint16_t>{uint16_t(pad)} : std::vector<uint16_t>{};
        }
        selectRows({a, b});
        rightClickItem(m().presetList, rowOf(b));
        m().selectedPresets(sel);
        EXPECT_EQ(sel, (std::vector<int32_t>{a, b})) << c.what;
        const std::vector<Entry> two = entriesOf(m().contextItems);
        ASSERT_EQ(two.size(), 8u) << c.what;
        EXPECT_FALSE(two[0].enabled) << "Load, " << c.what;
        EXPECT_FALSE(two[1].enabled) << "Rename, " << c.what;
        EXPECT_EQ(two[2].text, c.firstMarked ? "Remove from Favourites" : "Add to Favourites") << c.what;
        const MenuItem* padItem = tagItem(pad);
        EXPECT_EQ(bool(padItem->flags & kItemChecked), c.firstMarked) << c.what;
        // Check boxes rather than radio marks, since a preset holds a list of tags and may carry
        // several.
        EXPECT_TRUE(padItem->flags & kItemCheckBox);
        EXPECT_FALSE(padItem->flags & kItemRadio);
        ASSERT_NE(topMenu(), nullptr);
        InstantAnimationScope instant;
        topMenu()->close();
    }
}

TEST_F(PresetManagerMenus, FactoryProgramsFirstCannotBeCutOrDeleted) {
    buildLibrary();
    // The clipboard stays filled for the whole test, so whether Paste is enabled depends only on
    // where the click lands.
    fillClipboard(a);
    selectScope(-1); // every bank: rows carry their bank id
    int32_t program = -1;
    // Takes the first preset with a program number of 0 or more, which is how this test tells a
    // factory program from a user preset.
    for (size_t i = 0; i < lib().data.presets.size() && program < 0; ++i)
        if (lib().data.presets[i].program >= 0) program = int32_t(i);
    ASSERT_GE(program, 0);
    struct Case {
        const char* what;
        std::vector<int32_t> selected;
        int32_t hit;
        bool cutAndDelete, paste;
    };
    // In the first case A alone could be cut, but the factory program ahead of it in the selection
    // turns Cut and Delete off. Paste is off there because the hit row lies in a factory bank.
    const Case cases[] = {
        {"a factory program, then a user preset", {program, a}, program, false, false},
        {"a user preset alone", {a}, a, true, true},
    };
    for (const Case& c : cases) {
        selectRows(c.selected);
        rightClickItem(m().presetList, rowOf(c.hit));
        const std::vector<Entry> e = entriesOf(m().contextItems);
        // The usual eight entries plus "Show in its bank", which appears here with all banks
        // listed and is enabled for a single selected preset only.
        ASSERT_EQ(e.size(), 9u) << c.what;
        EXPECT_EQ(e[5].text, "Cut  (Cmd-X)");
        EXPECT_EQ(e[5].enabled, c.cutAndDelete) << c.what;
        EXPECT_EQ(e[7].text, "Delete");
        EXPECT_EQ(e[7].enabled, c.cutAndDelete) << c.what;
        EXPECT_EQ(e[6].enabled, c.paste) << c.what << ": the hit row's bank";
        EXPECT_EQ(e[8], (Entry{"Show in its bank", 0x6D07, c.selected.size() == 1})) << c.what;
        ASSERT_NE(topMenu(), nullptr) << c.what;
        InstantAnimationScope instant;
        topMenu()->close();
    }
    // Over empty space only Paste is offered.
    selectScope(pads);
    rightClickEmpty(m().presetList);
    EXPECT_EQ(entriesOf(m().contextItems), (std::vector<Entry>{{"Paste here  (Cmd-V)", 0x6D05, true}}));
}

TEST_F(PresetManagerMenus, WithoutAMenuStyleNothingOpensButTheHitIsSelected) {
    buildLibrary();
    m().menuStyle = nullptr;
    selectScope(user);
    rightClickItem(m().bankTree, m().bankSource.indexOfScope(pads));
    EXPECT_EQ(menuCount(), 0);
    EXPECT_EQ(m().currentBank, pads);
    // Deep has a row here only because the right click on Pads switched the list to that bank.
    rightClickItem(m().presetList, rowOf(deep));
    EXPECT_EQ(menuCount(), 0);
    std::vector<int32_t> sel;
    m().selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{deep}));
}

TEST_F(PresetManagerMenus, TheMenuOpensBelowThePointAndAChosenEntryRunsItsCommand) {
    buildLibrary();
    std::vector<int32_t> loads;
    m().onLoadPreset = [&](int32_t p) { loads.push_back(p); };
    selectScope(user);
    const ItemIndex row = rowOf(b);
    rightClickItem(m().presetList, row);
    const WidgetPoint at = centreOf(m().presetList.rowWidgetOf(row));
    QVMenuWindow* menu = topMenu();
    ASSERT_NE(menu, nullptr);
    layout();
    const jx::Rect r = menu->getRectInRoot();
    // The menu's left edge may be 12 off the click point, and its top from 12 above to 24 below: a
    // click at y 200 allows 188 to 224.
    EXPECT_LE(std::abs(r.x - at.x), 12) << r.x << " for " << at.x;
    EXPECT_GE(r.y, at.y - 12);
    EXPECT_LE(r.y, at.y + 24) << r.y << " for " << at.y;
    clickAt(rowCentre(menu, 0)); // Load
    // Collecting the calls in a vector shows that Load ran exactly once, and for B.
    EXPECT_EQ(loads, (std::vector<int32_t>{b}));
}

TEST_F(PresetManagerMenus, TheIdsDispatchFromAnyWidgetAndUnusedNumbersDoNothing) {
    buildLibrary();
    const int32_t pad = lib().data.tagIndex("Pad", true);
    lib().saveMetadata();
    m().refreshFromLibrary();
    selectScope(-1);
    // The filter is set so that "Show in its bank" has something to clear later on.
    m().searchField.setText(jx::ImmutableString("deep"));
    m().rebuildList(false);
    selectRows({deep});
    // Read after the metadata was saved, so any later difference would come from the unused ids.
    const std::string before = presets_test::readFile(home.root + "/.library");
    m().setStatus("unchanged");
    // These give 0x6D0F, 0x6D10, 0x6D64 and 0x6DFF: from just past the last command, 0x6D0E, to
    // the last number before the tag ids begin.
    for (uint32_t n : {15u, 16u, 100u, 255u}) sendMenuClick(0x6D00 + n);
    EXPECT_EQ(status(), "unchanged");
    EXPECT_EQ(presets_test::readFile(home.root + "/.library"), before);
    std::vector<int32_t> sel;
    m().selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{deep}));
    sendMenuClick(0x6E00 + uint32_t(pad)); // tag 0 by its submenu id
    EXPECT_EQ(status(), "tagged 1 with Pad");
    sendMenuClick(0x6D02);
    EXPECT_EQ(status(), "1 marked favourite");
    sendMenuClick(0x6D07); // Show in its bank
    EXPECT_EQ(m().searchField.getText().length(), 0);
    EXPECT_EQ(m().currentBank, pads);
    m().selectedPresets(sel);
    EXPECT_EQ(sel, (std::vector<int32_t>{deep}));
    EXPECT_EQ(m().bankTree.currentItem(), m().bankSource.indexOfScope(pads));
    // The bank entries act on the current bank; Delete Bank asks nothing.
    sendMenuClick(0x6D03); // Copy
    // Paste goes into the current bank, so the scope changes between the copy and the paste. The
    // copy took Deep, still selected from the step before.
    selectScope(user);
    sendMenuClick(0x6D0E); // Paste into Bank
    EXPECT_EQ(status(), "1 pasted into User");
    // The path has no folder: the pasted copy lies in the root, beside A and B, while the original
    // stays under Pads.
    EXPECT_GE(userPreset("Deep"), 0);
    // Looked up again because the paste has added a preset to the library since the index was
    // stored.
    selectScope(lib().data.bankIndexById("Pads"));
    sendMenuClick(0x6D0B);
    EXPECT_EQ(status(), "Pads moved to the trash");
    EXPECT_LT(lib().data.bankIndexById("Pads"), 0);
}

} // namespace
} // namespace qv::test
