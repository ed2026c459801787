// The preset manager's commands on a temporary preset folder: its own
// clipboard, deleting presets and banks, duplicating a bank, the buttons
// and edit shortcuts that run them, and the drag and drop of its two views
// with what each drop does.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/platform_file_system.h"
#include "editor_shell/tests/preset_manager_fixture.h"
#include "ui/core/drag_drop.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The helpers look banks and presets up by id, path or name at each use, because an edit that
// refreshes the library can renumber both. A test that keeps an index across such an edit has to
// fetch it again.
class PresetCommandsTest : public PresetManagerTest {
protected:
    // User: Lead, Bass. Pads: Warm, Soft. Keys: Piano. Factory: 16 programs.
    void buildLibrary() {
        // The part before the slash becomes the folder, and so the bank; a bare name such as Lead
        // lands in User. The files are written before build() so that the library it sets up
        // already lists them.
        for (const char* n : {"Lead", "Bass", "Pads/Warm", "Pads/Soft", "Keys/Piano"}) home.savePresetFile(n);
        build();
        open();
    }
    // Dereferences without a check, so it may be called once build() has made the manager and not
    // before.
    PresetManager& m() { return *manager(); }
    int32_t bank(const std::string& id) { return lib().data.bankIndexById(id); }
    // The names are sorted so that an expectation does not depend on the order the bank lists them
    // in. An unknown bank gives an empty list, just as an empty bank does, so a check that has to
    // tell the two apart must look at bank(id) as well.
    std::vector<std::string> namesIn(const std::string& id) {
        std::vector<std::string> out;
        const int32_t b = bank(id);
        if (b >= 0)
            for (int32_t p : lib().data.banks[size_t(b)].presets)
                out.push_back(lib().data.presets[size_t(p)].name);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The first factory programs, n of them.
    std::vector<int32_t> factoryPrograms(size_t n) {
        // Returns indices into the library's presets, not program numbers. User presets carry a
        // negative program and are passed over; fewer than n come back if the library holds fewer.
        std::vector<int32_t> out;
        for (size_t i = 0; i < lib().data.presets.size() && out.size() < n; ++i)
            if (lib().data.presets[i].program >= 0) out.push_back(int32_t(i));
        return out;
    }
    ItemIndex rowItem(int32_t row) { return m().presetSource.childAt(row, m().presetList.rootItem()); }
    // Searches the rows listed now, so the preset's bank has to be the selected scope or the
    // search has to match it. A preset that is not listed gives a default ItemIndex, which the
    // callers pass on unchecked.
    ItemIndex rowOfPreset(int32_t preset) {
        for (size_t r = 0; r < m().rows.size(); ++r)
            if (m().rows[r].preset == preset) return rowItem(int32_t(r));
        return {};
    }
    // Takes a lower-case letter: 'c' is two after 'a', so it gives key::kA + 2.
    static int32_t letterKey(char c) { return key::kA + (c - 'a'); }
    // A scope is a bank index, or -1 for All Presets, or -2 for Favourites.
    ItemIndex scopeItem(int32_t scope) { return m().bankSource.indexOfScope(scope); }
    // A drag of these items that started in the view.
    std::unique_ptr<TreeDragData> dragFrom(QVTreeView& view, const std::vector<ItemIndex>& items) {
        // Both views are set to the view the drag started in. The tests hand the drag straight to
        // bankDnd or listDnd, so the handler they choose, not targetView, decides whose rules are
        // tried.
        auto d = std::make_unique<TreeDragData>();
        d->sourceView = &view;
        d->targetView = &view;
        for (const ItemIndex& i : items) d->items.emplace_back(i);
        return d;
    }
    // The presets must be listed when the drag is built, since their row items are taken from the
    // current list. Select their bank first, and build the drag anew after an edit has changed the
    // rows.
    std::unique_ptr<TreeDragData> presetDrag(const std::vector<int32_t>& presets) {
        std::vector<ItemIndex> items;
        for (int32_t p : presets) items.push_back(rowOfPreset(p));
        return dragFrom(m().presetList, items);
    }
    DropVerdict evaluate(PresetManager::Dnd& dnd, TreeDragData& d, const ItemIndex& target, int32_t position,
                         int32_t mods = 0) {
        DropVerdict v;
        dnd.evaluateDrop(v, d, target, position, mods);
        return v;
    }
    // Counts through all folders below the library's root, so a copy made in whichever bank
    // changes the number.
    size_t presetFiles() {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(home.root))
            if (e.path().extension() == ".ostrelpreset") ++n;
        return n;
    }
};

// ---- clipboard ----

TEST_F(PresetCommandsTest, CopyAndPasteReportCountsAndCopyIntoAnotherBank) {
    buildLibrary();
    selectScope(bank("User"));
    // An empty selection still runs the copy and reports a count of zero; the clipboard it leaves
    // is empty, which the paste then reports in words of its own rather than as zero pasted.
    selectRows({});
    m().copySelection(false);
    EXPECT_EQ(status(), "0 copied: pick a bank (and a slot) and PASTE");
    m().pasteClipboard();
    EXPECT_EQ(status(), "nothing to paste");

    selectRows({userPreset("Lead"), userPreset("Bass")});
    m().copySelection(false);
    EXPECT_EQ(status(), "2 copied: pick a bank (and a slot) and PASTE");
    ASSERT_EQ(m().clipboard.size(), 2u);
    // A program of -1 marks a user preset, which the entry identifies by its path; a factory
    // program carries its number instead.
    EXPECT_EQ(m().clipboard[0].program, -1);

    selectScope(bank("Keys"));
    m().pasteClipboard();
    EXPECT_EQ(status(), "2 pasted into Keys");
    m().pasteClipboard(); // a copy pastes again and again
    EXPECT_EQ(status(), "2 pasted into Keys");
    // The first paste adds Lead and Bass beside Piano. The second finds both names taken and
    // writes "Lead (2)" and "Bass (2)", so five presets are left and none was overwritten.
    EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Bass", "Bass (2)", "Lead", "Lead (2)", "Piano"}));
    EXPECT_EQ(m().currentBank, bank("Keys"));
    std::vector<int32_t> sel;
    m().selectedPresets(sel);
    ASSERT_EQ(sel.size(), 1u); // the first pasted preset
    EXPECT_EQ(lib().data.presets[size_t(sel[0])].bank, bank("Keys"));

    // Into the presets' own bank: nothing to copy.
    selectScope(bank("User"));
    // The clipboard still holds Lead and Bass, whose bank is User itself. Both are skipped, so the
    // count is zero and no "Lead (2)" appears there.
    m().pasteClipboard();
    EXPECT_EQ(status(), "0 pasted into User");
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"Bass", "Lead"}));
}

// The clipboard finds its presets at the indices they were copied from
// while the library holds them there, else by path (or program); an
// entry whose preset went is skipped.
TEST_F(PresetCommandsTest, TheClipboardFindsItsPresetsWhereverTheLibraryHoldsThem) {
    buildLibrary();
    selectScope(bank("User"));
    selectRows({userPreset("Lead"), userPreset("Bass")});
    m().copySelection(false);
    const int32_t bass = userPreset("Bass"), lead = userPreset("Lead");
    const auto program = std::find_if(lib().data.presets.begin(), lib().data.presets.end(),
                                      [](const qva::PresetRec& p) { return p.program >= 0; });
    ASSERT_NE(program, lib().data.presets.end());
    const int32_t factory = int32_t(program - lib().data.presets.begin());
    std::vector<int32_t> out;
    m().resolveClipboard(out);
    // The selection named Lead first, yet Bass comes out first: the clipboard takes the presets in
    // the order of the list's rows, not in the order they were picked.
    EXPECT_EQ(out, (std::vector<int32_t>{bass, lead}));
    const std::vector<ClipboardEntry> copied = m().clipboard;
    ASSERT_EQ(copied.size(), 2u);
    // Indices that now hold other presets, or none.
    m().clipboard = {{-1, copied[0].path, lead},
                     {-1, copied[1].path, int32_t(lib().data.presets.size())},
                     {-1, home.root + "/Gone.ostrelpreset", bass},
                     {program->program, std::string(), bass},
                     {-1, copied[0].path, factory}};
    m().resolveClipboard(out);
    EXPECT_EQ(out, (std::vector<int32_t>{bass, lead, factory, bass}));
}

// The pasted row is selected; a single click on it loads it, as a click
// that selects a row does.
TEST_F(PresetCommandsTest, ASingleClickOnThePastedRowLoadsIt) {
    buildLibrary();
    std::vector<int32_t> loads;
    // Replacing the callback takes the load away from whoever handled it, so the recorder passes
    // it on to the editor. The last click below relies on the preset really being the loaded one.
    m().onLoadPreset = [&](int32_t p) {
        loads.push_back(p);
        editor->loadLibraryPreset(p);
    };
    selectScope(bank("User"));
    selectRows({userPreset("Lead")});
    m().copySelection(false);
    selectScope(bank("Keys"));
    m().pasteClipboard();
    EXPECT_EQ(status(), "1 pasted into Keys");
    const int32_t pasted = userPreset("Keys/Lead");
    ASSERT_GE(pasted, 0);
    std::vector<int32_t> sel;
    m().selectedPresets(sel);
    EXPECT_EQ(sel, std::vector<int32_t>{pasted});
    // Pasting selects the new row without loading it, so a paste does not replace the sound being
    // edited. That leaves a selected row that is not loaded, which is the state the first click
    // below starts from.
    EXPECT_EQ(loads, std::vector<int32_t>{});
    // The row needs a widget before it can be clicked, and rowWidgetOf can return null for a row
    // that has none, so the view is laid out after the paste has rebuilt the list.
    layout();
    QVVirtualTreeRow* row = m().presetList.rowWidgetOf(rowOfPreset(pasted));
    ASSERT_NE(row, nullptr);
    // The clock moves on before each click so that the two clicks carry different times.
    ctx().clock += 10;
    clickOn(row);
    EXPECT_EQ(loads, std::vector<int32_t>{pasted});
    ctx().clock += 10;
    clickOn(row);
    EXPECT_EQ(loads, std::vector<int32_t>{pasted}) << "the loaded preset is not loaded again";
}

TEST_F(PresetCommandsTest, CutPastesOnceAndMoves) {
    buildLibrary();
    selectScope(bank("Pads"));
    selectRows({userPreset("Pads/Warm"), userPreset("Pads/Soft")});
    // True asks for a cut. The files stay where they are until the paste moves them, so a cut that
    // is never pasted loses nothing.
    m().copySelection(true);
    EXPECT_EQ(status(), "2 cut: pick a bank (and a slot) and PASTE");
    EXPECT_EQ(namesIn("Pads").size(), 2u); // a cut removes nothing yet
    selectScope(bank("Keys"));
    m().pasteClipboard();
    EXPECT_EQ(status(), "2 pasted into Keys");
    // The paste of a cut empties the clipboard, unlike the paste of a copy: the presets have left
    // the paths the entries name, so there is nothing left to paste a second time.
    EXPECT_TRUE(m().clipboard.empty());
    EXPECT_TRUE(namesIn("Pads").empty());
    EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Piano", "Soft", "Warm"}));
    m().pasteClipboard();
    EXPECT_EQ(status(), "nothing to paste");
}

TEST_F(PresetCommandsTest, PasteGoesToTheUserBankUnlessAWritableBankIsCurrent) {
    buildLibrary();
    const int32_t factory = bank("Factory");
    ASSERT_GE(factory, 0);
    // Pairs a scope with the id of the bank a paste should go to from there. The scopes without a
    // writable bank, which are Favourites (-2), All Presets (-1) and Factory, fall back to User.
    struct Case {
        int32_t scope;
        const char* into;
    };
    const Case cases[] = {{-2, "User"}, {-1, "User"}, {factory, "User"}, {bank("Keys"), "Keys"}};
    for (const Case& c : cases) {
        m().clipboard = {{-1, home.root + "/Pads/Warm.ostrelpreset"}};
        m().clipboardIsCut = false;
        // The scope is set directly because pasteTargetBank() is asked alone here; nothing is
        // pasted in the loop, so the bank indices taken for the table stay valid throughout.
        m().currentBank = c.scope;
        EXPECT_EQ(lib().data.banks[size_t(m().pasteTargetBank())].id, c.into) << c.scope;
    }
    // A factory program pastes into User as a file of its own.
    m().currentBank = factory;
    const int32_t program = factoryPrograms(1).front();
    // A factory program has no file, so its entry holds the program number and an empty path. The
    // paste has to write a new preset file from it.
    m().clipboard = {{lib().data.presets[size_t(program)].program, ""}};
    const size_t before = namesIn("User").size();
    m().pasteClipboard();
    // The bank that was current is named with the reason, since the presets went somewhere other
    // than where the user was looking.
    EXPECT_EQ(status(), "1 pasted into User (Factory is read-only)");
    EXPECT_EQ(namesIn("User").size(), before + 1);
    EXPECT_EQ(m().currentBank, bank("User"));
}

TEST_F(PresetCommandsTest, PastingBesideARowOfAnotherBankTakesTheFirstFreeSlot) {
    // The number in a file name is the slot plus one: 001, 002 and 004 fill slots 0, 1 and 3,
    // which leaves slot 2 as the first free one.
    for (const char* n : {"S/001 One", "S/002 Two", "S/004 Four"}) home.savePresetFile(n);
    home.savePresetFile("Lead");
    build();
    // Only S gets a layout; a null result leaves the other banks without slots. The hook is set
    // after build(), which has scanned already, so the banks have to be scanned again.
    lib().layoutFor = [](const qva::BankRec& b) {
        return b.id == "S" ? &presets_test::testLayout() : nullptr;
    };
    lib().rescan(); // the layout takes effect
    open();
    const int32_t s = bank("S");
    ASSERT_GE(s, 0);
    const std::string lead = home.root + "/Lead.ostrelpreset";
    // The current row is slot 5 of S: the paste starts there.
    selectScope(s);
    // A bank with a layout has a row for each slot, filled or not, so row 5 is slot 5. The preset
    // pasted there gets the file name "006 Lead".
    m().presetList.selectItem(rowItem(5), SelectReason::Unknown);
    m().clipboard = {{-1, lead}};
    m().pasteClipboard();
    EXPECT_EQ(status(), "1 pasted into S");
    EXPECT_EQ(lib().data.presets[size_t(lib().findUserPreset(home.root + "/S/006 Lead.ostrelpreset"))].slot,
              5);
    // A search row of another bank is current: the first free slot.
    m().searchField.setText(jx::ImmutableString("lead"));
    // The list now shows matches from the whole library. Lead's row belongs to User, so it says
    // nothing about a slot in S.
    m().rebuildList(false);
    m().presetList.selectItem(rowOfPreset(lib().findUserPreset(lead)), SelectReason::Unknown);
    // Set after the row was selected, so that the bank pasted into and the bank of the current row
    // differ. Slots 0, 1, 3 and 5 are taken by now, so the copy goes to slot 2 as "003 Lead".
    m().currentBank = s;
    m().pasteClipboard();
    EXPECT_GE(lib().findUserPreset(home.root + "/S/003 Lead.ostrelpreset"), 0);
}

// ---- long pastes ----

// A paste of more presets than a step writes at most a step's presets a
// frame, says how far it is, keeps the list as it was and holds other
// edits back until it ends; Escape ends it early and keeps what was
// pasted.
TEST_F(PresetCommandsTest, ALongPasteRunsAStepAFrameAndEscapeEndsItKeepingWhatWasPasted) {
    buildLibrary();
    // Two full steps and five more: the command itself writes the first step, the next frame the
    // second, and the frame after that the last five.
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 5;
    const std::string lead = home.root + "/Lead.ostrelpreset", keys = home.root + "/Keys";
    // Counts the files on disk, while namesIn() reads the library's list. The two differ as long
    // as the paste runs, and the checks below rely on that.
    const auto filesInKeys = [&] {
        size_t k = 0;
        for (const auto& e : fs::directory_iterator(keys))
            if (e.path().extension() == ".ostrelpreset") ++k;
        return k;
    };
    const auto of = [&](size_t done) { return std::to_string(done) + " of " + std::to_string(n); };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        // Each run starts from a folder with Piano alone. The library and then the drawer are
        // refreshed, so that both have forgotten the copies of the run before when the bank is
        // selected.
        fs::remove_all(keys);
        fs::create_directories(keys);
        home.savePresetFile("Keys/Piano");
        lib().refresh();
        m().refreshFromLibrary();
        selectScope(bank("Keys"));
        // The same source n times is enough for a long paste, since each copy gets a free name of
        // its own.
        m().clipboard.assign(n, ClipboardEntry{-1, lead});
        m().clipboardIsCut = false;
        m().pasteClipboard();
        EXPECT_EQ(status(), "pasting " + of(step) + " into Keys - Esc cancels");
        EXPECT_EQ(filesInKeys(), 1 + step);
        EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Piano"})) << "the list as before";
        EXPECT_TRUE(m().longEditRunning());
        // A command given while a long edit runs is refused with the progress so far. It is not
        // queued, so nothing of it happens later either.
        m().pasteClipboard();
        EXPECT_EQ(status(), "pasting " + of(step) + ": wait until it ends, or Esc to cancel it");
        EXPECT_EQ(filesInKeys(), 1 + step) << "a second paste waits";
        frame();
        EXPECT_EQ(status(), "pasting " + of(2 * step) + " into Keys - Esc cancels");
        EXPECT_EQ(filesInKeys(), 1 + 2 * step);
        if (cancel) {
            // The focus is put on a field of the drawer so that the key reaches it. Escape can
            // also close the drawer, and the visibility check below shows that the running paste
            // took the key first.
            QVWidget::setFocusedWidget(&m().searchField, 2);
            tap(key::kEsc);
            EXPECT_EQ(status(), "paste cancelled after " + of(2 * step) + ": " + std::to_string(2 * step) +
                                    " pasted into Keys");
            EXPECT_EQ(m().getVisibility(), 0) << "Escape ended the paste, not the drawer";
        } else {
            frame();
            EXPECT_EQ(status(), std::to_string(n) + " pasted into Keys");
        }
        // A cancelled paste keeps its two finished steps; the other run has all n. Piano is the
        // one more in the counts that follow.
        const size_t pasted = cancel ? 2 * step : n;
        EXPECT_FALSE(m().longEditRunning());
        EXPECT_EQ(filesInKeys(), 1 + pasted);
        EXPECT_EQ(namesIn("Keys").size(), 1 + pasted);
        frame();
        EXPECT_EQ(filesInKeys(), 1 + pasted) << "nothing more after the end";
    }
}

// The longest step of a big paste or import, counted in presets written,
// stays at a step's whatever their number.
TEST_F(PresetCommandsTest, NoStepOfABigPasteOrImportWritesMoreThanAStep) {
    buildLibrary();
    const size_t step = PresetManager::kLongEditStep, n = 10 * step + 3;
    const std::string keys = home.root + "/Keys";
    // Looks for the extension anywhere in the path instead of at its end, so that a temporary file
    // whose name goes on after it is counted too. A folder that does not exist yet counts as zero.
    const auto presetsUnder = [&](const std::string& folder) {
        size_t k = 0;
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder))
                k += e.path().string().find(".ostrelpreset") != std::string::npos;
        return k;
    };
    selectScope(bank("Keys"));
    m().clipboard.assign(n, ClipboardEntry{-1, home.root + "/Lead.ostrelpreset"});
    size_t before = presetsUnder(keys), longest = 0, steps = 0;
    // The paste's first step runs in the loop's first clause, so each pass measures what was
    // written since the one before and then lets a frame write more. The limit on steps ends the
    // loop if the paste should never finish.
    for (m().pasteClipboard(); m().longEditRunning() && steps < 2 * n; frame(), ++steps) {
        longest = std::max(longest, presetsUnder(keys) - before);
        before = presetsUnder(keys);
    }
    // The frame that ends the paste also ends the loop before its files are measured, so they are
    // measured here.
    longest = std::max(longest, presetsUnder(keys) - before);
    EXPECT_EQ(longest, step);
    EXPECT_EQ(status(), std::to_string(n) + " pasted into Keys");

    // The pasted bank as a bank file, imported: its records are written
    // under temporary names a step at a time.
    std::string error;
    // The bank file is put beside the library's folder, not inside it, so that it does not become
    // part of the library being tested.
    const std::string file = home.root + "/../Many.ostrelbank";
    ASSERT_TRUE(lib().writeBankFile(bank("Keys"), file, error)) << error;
    m().finishImport(file);
    // The bank holds Piano as well as the n copies, so the import counts n + 1 presets.
    EXPECT_EQ(status(),
              "importing " + std::to_string(step) + " of " + std::to_string(n + 1) + " - Esc cancels");
    // Until it ends: its syncs run on a thread of their own, the frames
    // meanwhile write nothing.
    before = presetsUnder(home.root + "/Many"), longest = before;
    // How many frames pass depends on when the syncing thread is done, so the loop has no frame
    // limit. Yielding gives that thread a chance to run between frames.
    for (; m().longEditRunning(); frame()) {
        longest = std::max(longest, presetsUnder(home.root + "/Many") - before);
        before = presetsUnder(home.root + "/Many");
        sched_yield();
    }
    EXPECT_EQ(longest, step);
    EXPECT_EQ(status(), "imported into Many");
    EXPECT_EQ(lib().data.banks[size_t(bank("Many"))].presets.size(), n + 1);

    // Escape after the first step: the records written get their names
    // and make the bank, the rest are left out.
    m().finishImport(file);
    const std::string counts = std::to_string(step) + " of " + std::to_string(n + 1);
    QVWidget::setFocusedWidget(&m().searchField, 2);
    tap(key::kEsc);
    // Escape stops the writing but does not end the edit: the records written still have temporary
    // names. The long edit therefore goes on running until they have their own, and the loop below
    // waits for that.
    EXPECT_EQ(status(), "cancelling the import after " + counts + " presets: naming those written");
    for (; m().longEditRunning(); sched_yield()) frame();
    EXPECT_EQ(status(), "import cancelled after " + counts + " presets: imported into Many (2)");
    ASSERT_GE(bank("Many (2)"), 0);
    EXPECT_EQ(lib().data.banks[size_t(bank("Many (2)"))].presets.size(), step);
    // The count includes temporary names, so one file left behind would make it larger than the
    // step.
    EXPECT_EQ(presetsUnder(home.root + "/Many (2)"), step) << "no temporary file left";
}

// The frame that ends a long paste or import takes its presets into the
// drawer's lists and says so; the strip's list and the metadata's save
// follow in the next two frames, and a quit in between saves it all.
TEST_F(PresetCommandsTest, TheEndOfALongEditLeavesTheStripAndTheSaveToTheFramesAfterIt) {
    buildLibrary();
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 1;
    const std::string lead = home.root + "/Lead.ostrelpreset";
    // The comment gives each copy something to save. Without metadata the check of the saved
    // sections at the end would have nothing to count.
    lib().data.presets[size_t(lib().findUserPreset(lead))].meta.fields["comment"] = "bright";
    ASSERT_TRUE(lib().saveMetadata());
    const std::string metadata = home.root + "/" + lib().metadataFileName;
    // Reads the editor's own list of preset paths, which is kept apart from the library's and so
    // can lag behind it.
    const auto stripHas = [&](const std::string& relative) {
        const std::vector<std::string>& paths = editor->presetBank.userPresetPaths;
        return std::find(paths.begin(), paths.end(), home.root + "/" + relative + ".ostrelpreset") !=
               paths.end();
    };
    // The bracket has no closing partner in the search text, so "[Keys/Lead" matches the section
    // of Lead and those of "Lead (2)" and the rest. The source preset's section lies outside Keys
    // and is not counted.
    const auto sectionsOf = [&](const std::string& text) {
        size_t k = 0;
        for (size_t at = text.find("[Keys/Lead"); at != std::string::npos;
             at = text.find("[Keys/Lead", at + 1))
            ++k;
        return k;
    };
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "a quit after the end" : "frames after the end");
        // Empties the bank so that each run finds the name Lead free and its copies are called
        // Lead, "Lead (2)" and so on up to "Lead (n)".
        lib().deletePresets(lib().data.banks[size_t(bank("Keys"))].presets);
        selectScope(bank("Keys"));
        m().clipboard.assign(n, ClipboardEntry{-1, lead});
        m().clipboardIsCut = false;
        m().pasteClipboard();
        int frames = 0;
        for (; m().longEditRunning() && frames < int(n); ++frames) frame();
        ASSERT_FALSE(m().longEditRunning());
        EXPECT_EQ(status(), std::to_string(n) + " pasted into Keys");
        EXPECT_EQ(namesIn("Keys").size(), n);
        EXPECT_TRUE(m().settlingLongEdit());
        // The library lists the new presets in the frame that ended the edit, but the editor's
        // list does not yet. The two are updated in different frames so that no single frame bears
        // the whole cost.
        EXPECT_FALSE(stripHas("Keys/Lead (3)")) << "the strip's list waits a frame";
        if (quit) {
            // Stands in for the quit: without another frame it has to finish both parts of the
            // work left over, the strip's list and the save.
            ASSERT_TRUE(editor->writePendingMetadata());
        } else {
            for (frames = 0; m().settlingLongEdit() && frames < 5; ++frames) frame();
            EXPECT_EQ(frames, 2) << "a frame for the strip, one for the save";
        }
        EXPECT_FALSE(m().settlingLongEdit());
        EXPECT_TRUE(stripHas("Keys/Lead") && stripHas("Keys/Lead (3)") &&
                    stripHas("Keys/Lead (" + std::to_string(n) + ")"));
        EXPECT_FALSE(lib().metadataUnsaved());
        EXPECT_EQ(sectionsOf(presets_test::readFile(metadata)), n) << "every copy's comment saved";
    }
}

// A paste longer than a part is planned a part a frame before its files
// are written (the command plans the first and leaves the next to the
// next frame), and taken in a part a frame after them; Escape does not cut
// the take-in short, and every copy keeps the metadata it was pasted with.
// A delete into the Trash is taken in the same way.
TEST_F(PresetCommandsTest, ABigPasteIsPlannedAndTakenInAPartAFrameAndSoIsABigDelete) {
    buildLibrary();
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 1;
    const std::string lead = home.root + "/Lead.ostrelpreset";
    lib().data.presets[size_t(lib().findUserPreset(lead))].meta.fields["comment"] = "bright";
    ASSERT_TRUE(lib().saveMetadata());
    const size_t part = lib().longEditPart;
    // The part is made small so that planning and taking in need several frames. The counts below
    // depend on it and on the step: seven parts of five hold 31 to 35 presets, and both n = 2 *
    // step + 1 and the n + 1 deleted later must fit, which is so for a step of 15 or 16. Another
    // step needs other numbers.
    lib().longEditPart = 5;
    selectScope(bank("Keys"));
    const size_t before = namesIn("Keys").size();
    m().clipboard.assign(n, ClipboardEntry{-1, lead});
    m().clipboardIsCut = false;
    m().pasteClipboard();
    const std::string counts = " of " + std::to_string(n) + " into Keys";
    // The command has planned its first part and written no file, so the progress starts at zero,
    // not at a full step as in a paste that fits into one part.
    EXPECT_EQ(status(), "pasting 0" + counts + " - Esc cancels");
    // Each frame is sorted by the status it leaves: still zero is planning, all n with "listing
    // them" is taking in, and anything else while the edit runs is writing. The frame that ends
    // the edit is in none of them.
    int planning = 0, writing = 0, takingIn = 0;
    for (int frames = 0; m().longEditRunning() && frames < 100; ++frames) {
        frame();
        if (status() == "pasting 0" + counts + " - Esc cancels") {
            ++planning;
        } else if (status() == "pasting " + std::to_string(n) + counts + " - listing them") {
            // The increment counts every take-in frame, but its old value is 0 in the first one
            // only, so Escape is pressed once, right at the start of the take-in. By then all
            // files are written and there is nothing left to cancel.
            if (takingIn++ > 0) continue;
            QVWidget::setFocusedWidget(&m().searchField, 2);
            tap(key::kEsc);
            EXPECT_TRUE(m().longEditRunning()) << "Escape leaves the take-in running";
        } else if (m().longEditRunning()) {
            ++writing;
        }
    }
    // The usual part is put back before the checks, so that what follows does not run with the
    // small one.
    lib().longEditPart = part;
    EXPECT_EQ(planning, 6) << "seven parts of five: one in the command, six in frames";
    EXPECT_EQ(writing, 2) << "two steps of " << step << ", the last file in the frame the take-in starts";
    EXPECT_EQ(takingIn, 11) << "seven parts, the take-in's end in four, then the lists, a frame each";
    EXPECT_EQ(status(), std::to_string(n) + " pasted into Keys");
    EXPECT_EQ(namesIn("Keys").size(), before + n);
    for (int frames = 0; m().settlingLongEdit() && frames < 5; ++frames) frame();
    size_t comments = 0;
    // Piano is in the bank too but has no comment, so the sum is n although the bank holds one
    // preset more.
    for (int32_t p : lib().data.banks[size_t(bank("Keys"))].presets)
        comments += lib().data.presets[size_t(p)].meta.fields.count("comment");
    EXPECT_EQ(comments, n);
    EXPECT_FALSE(lib().metadataUnsaved());

    // The bank's presets deleted into the Trash: moved a step a frame,
    // then taken in a part a frame.
    lib().longEditPart = 5;
    // A key is a program number and a path, with -1 for a user preset. Unlike an index it still
    // names the same preset after a refresh, which is what refreshSelecting() needs to select the
    // rows again.
    PresetManager::PresetKeys keys;
    for (int32_t p : lib().data.banks[size_t(bank("Keys"))].presets)
        keys.emplace_back(-1, lib().data.presets[size_t(p)].path);
    m().refreshSelecting(keys);
    m().deleteSelectedPresets();
    const std::string all = std::to_string(keys.size());
    takingIn = 0;
    for (int frames = 0; m().longEditRunning() && frames < 100; ++frames) {
        frame();
        takingIn += status() == "moving " + all + " of " + all + " to the trash - listing them";
    }
    lib().longEditPart = part;
    EXPECT_EQ(takingIn, 11) << "seven parts of five, the take-in's end in four, then the lists, a frame each";
    EXPECT_TRUE(namesIn("Keys").empty());
}

// ---- delete and duplicate ----

// A rebuild keeps the banks that were expanded, by id, even when the bank
// indices move, and through a rebuild that finds no bank at all (a scan of
// a folder that was away for a moment).
TEST_F(PresetCommandsTest, ExpandedBanksStayExpandedThroughRebuilds) {
    // Gives Pads a bank inside it, so that expanding its row in the tree means something.
    home.savePresetFile("Pads/Deep/Low");
    buildLibrary();
    // Looks the id up at each call, because the index moves between the calls. A bank that is
    // missing counts as not expanded instead of asking the tree about scope -1.
    const auto expanded = [&](const std::string& id) {
        return bank(id) >= 0 && m().bankTree.isExpanded(m().bankSource.indexOfScope(bank(id)));
    };
    m().bankTree.setExpanded(m().bankSource.indexOfScope(bank("Pads")), true);
    std::string error;
    ASSERT_GE(lib().createBank(-1, "AAA", error), 0) << error; // sorts first: the indices move
    m().refreshFromLibrary();
    EXPECT_TRUE(expanded("Pads"));
    EXPECT_FALSE(expanded("Keys"));
    // The library's data is set aside and emptied to stand for the scan that found nothing, then
    // put back as it was.
    const qva::LibraryData kept = lib().data;
    lib().data = qva::LibraryData();
    m().refreshFromLibrary();
    // The second refresh starts from a tree that shows no bank. If the expanded ids were simply
    // read back from the tree each time, this is where they would be lost.
    m().refreshFromLibrary();
    lib().data = kept;
    m().refreshFromLibrary();
    EXPECT_TRUE(expanded("Pads"));
    // Keys was never expanded; without this check a rebuild that expands every bank would pass as
    // well.
    EXPECT_FALSE(expanded("Keys"));
}

TEST_F(PresetCommandsTest, DeletingPresetsSkipsFactoryPrograms) {
    buildLibrary();
    const int32_t factory = bank("Factory");
    selectScope(factory);
    selectRows(factoryPrograms(2));
    m().deleteSelectedPresets();
    EXPECT_EQ(status(), "nothing deleted (factory programs cannot be)");
    // A delete that removes nothing leaves the scope alone.
    EXPECT_EQ(m().currentBank, factory);
    selectScope(bank("Pads"));
    selectRows({userPreset("Pads/Warm"), userPreset("Pads/Soft")});
    m().deleteSelectedPresets();
    EXPECT_EQ(status(), "2 moved to the trash");
    EXPECT_FALSE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
    // Pads stays the current bank with no rows left, since deleting its presets does not delete
    // the bank.
    EXPECT_EQ(m().currentBank, bank("Pads"));
    EXPECT_TRUE(m().rows.empty());
}

TEST_F(PresetCommandsTest, DeletingABankLeavesNoBankCurrent) {
    buildLibrary();
    selectScope(bank("Pads"));
    m().deleteCurrentBank();
    EXPECT_EQ(status(), "Pads moved to the trash");
    EXPECT_EQ(m().currentBank, -1);
    // The key has to go along with the index: either of them left over would still name a bank
    // that no longer exists. The layout and the frame below check that nothing brings it back.
    EXPECT_TRUE(m().currentBankKey.empty());
    EXPECT_LT(bank("Pads"), 0);
    EXPECT_FALSE(fs::exists(home.root + "/Pads"));
    layout();
    frame();
    EXPECT_EQ(m().currentBank, -1);
    selectScope(bank("User"));
    m().deleteCurrentBank();
    // User is the library's own root bank, and its presets lie directly in the root folder. The
    // command refuses it and leaves the files alone.
    EXPECT_EQ(status(), "this bank cannot be deleted");
    EXPECT_GE(bank("User"), 0);
    EXPECT_TRUE(fs::exists(home.root + "/Lead.ostrelpreset"));
}

TEST_F(PresetCommandsTest, DuplicatingABankReportsTheCopyOrTheFailure) {
    buildLibrary();
    selectScope(bank("Pads"));
    m().duplicateCurrentBank();
    EXPECT_EQ(status(), "copied to Pads copy");
    EXPECT_EQ(m().currentBank, bank("Pads copy"));
    EXPECT_EQ(namesIn("Pads copy"), namesIn("Pads"));
    // The tree's current row has to follow the change of bank, or the tree and the list would show
    // different banks.
    EXPECT_EQ(m().bankTree.currentItem(), scopeItem(m().currentBank));
    // A file where the copy's folder would go.
    presets_test::writeFile(home.root + "/Keys copy", "x");
    selectScope(bank("Keys"));
    m().duplicateCurrentBank();
    EXPECT_EQ(status(), "not duplicated: could not make " + home.root + "/Keys copy");
    EXPECT_EQ(m().currentBank, bank("Keys"));
}

// ---- buttons and shortcuts ----

TEST_F(PresetCommandsTest, ButtonsAndEditShortcutsRunTheCommands) {
    buildLibrary();
    layout();
    selectScope(bank("User"));
    selectRows({userPreset("Lead")});
    // The preset buttons are copy, cut, paste and delete in this order; of the bank buttons, 1
    // duplicates and 3 deletes. The tests reach them by position, so a new button put between them
    // shifts these indices.
    clickOn(m().presetButtons[0]);
    EXPECT_EQ(status(), "1 copied: pick a bank (and a slot) and PASTE");
    // A cut right after a copy replaces the clipboard and its kind, so the paste below moves Lead
    // out of User instead of copying it.
    clickOn(m().presetButtons[1]);
    EXPECT_EQ(status(), "1 cut: pick a bank (and a slot) and PASTE");
    EXPECT_TRUE(m().clipboardIsCut);
    selectScope(bank("Keys"));
    clickOn(m().presetButtons[2]);
    EXPECT_EQ(status(), "1 pasted into Keys");
    EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Lead", "Piano"}));
    clickOn(m().bankButtons[1]);
    EXPECT_EQ(status(), "copied to Keys copy");

    // The edit shortcuts while the list has the focus.
    selectScope(bank("Pads"));
    selectRows({userPreset("Pads/Warm")});
    QVWidget::setFocusedWidget(&m().presetList, 2);
    tap(letterKey('c'), kModCtrl);
    EXPECT_EQ(status(), "1 copied: pick a bank (and a slot) and PASTE");
    tap(letterKey('x'), kModCtrl);
    EXPECT_EQ(status(), "1 cut: pick a bank (and a slot) and PASTE");
    selectScope(bank("User"));
    // The focus is set again after each change of scope or selection, because the shortcuts go to
    // the widget that has it.
    QVWidget::setFocusedWidget(&m().presetList, 2);
    tap(letterKey('v'), kModCtrl);
    EXPECT_EQ(status(), "1 pasted into User");
    EXPECT_TRUE(namesIn("Pads").size() == 1 && fs::exists(home.root + "/Warm.ostrelpreset"));
    selectRows({userPreset("Warm")});
    QVWidget::setFocusedWidget(&m().presetList, 2);
    // The key deletes at the first press, while the DELETE button asks for a second one.
    tap(key::kDel);
    EXPECT_EQ(status(), "1 moved to the trash");
    EXPECT_FALSE(fs::exists(home.root + "/Warm.ostrelpreset"));
    EXPECT_TRUE(fs::exists(home.trash + "/files/Warm.ostrelpreset"));
}

TEST_F(PresetCommandsTest, TheDeleteButtonsDeleteOnTheSecondPress) {
    buildLibrary();
    layout();
    runUntil(50);
    selectScope(bank("Pads"));
    selectRows({userPreset("Pads/Warm")});
    QVButton* presetDelete = m().presetButtons[3];
    clickOn(presetDelete);
    // The first press just arms the button and changes its label; the file must still be there.
    // The second press deletes and puts the label back.
    EXPECT_EQ(text(presetDelete), "SURE?");
    EXPECT_TRUE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
    clickOn(presetDelete);
    EXPECT_EQ(status(), "1 moved to the trash");
    EXPECT_EQ(text(presetDelete), "DELETE");
    QVButton* bankDelete = m().bankButtons[3];
    selectScope(bank("Pads"));
    clickOn(bankDelete);
    EXPECT_TRUE(fs::exists(home.root + "/Pads"));
    clickOn(bankDelete);
    EXPECT_EQ(status(), "Pads moved to the trash");
    EXPECT_FALSE(fs::exists(home.root + "/Pads"));
    // The bank goes to the trash as a folder with what it still held. Warm had gone there on its
    // own before, so Soft is the one found inside.
    EXPECT_TRUE(fs::exists(home.trash + "/files/Pads/Soft.ostrelpreset"));
}

// A press of the preset DELETE that can delete nothing says why and does
// not arm: a second press deletes nothing either and says the same.
TEST_F(PresetCommandsTest, ThePresetDeleteArmsOnlyWhenItsPressCanDelete) {
    buildLibrary();
    layout();
    runUntil(50);
    QVButton* presetDelete = m().presetButtons[3];
    // One way to press DELETE with nothing it could delete, and the status that both presses
    // should leave.
    struct Case {
        const char* what;
        int32_t scope;
        std::vector<int32_t> rows;
        const char* said;
    };
    const Case cases[] = {
        {"nothing selected in All Presets", -1, {}, "nothing selected"},
        {"nothing selected in a user bank", bank("Pads"), {}, "nothing selected"},
        {"factory programs", bank("Factory"), factoryPrograms(2),
         "nothing deleted (factory programs cannot be)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectScope(c.scope);
        selectRows(c.rows);
        // Two presses in a row, because a button that had armed at the first would show "SURE?" or
        // act at the second.
        for (int press = 0; press < 2; ++press) {
            clickOn(presetDelete);
            EXPECT_EQ(status(), c.said);
            EXPECT_EQ(text(presetDelete), "DELETE");
        }
        EXPECT_TRUE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
    }
    // An armed button that then meets an empty selection is disarmed.
    selectScope(bank("Pads"));
    selectRows({userPreset("Pads/Warm")});
    clickOn(presetDelete);
    EXPECT_EQ(text(presetDelete), "SURE?");
    // Clearing the selection between the two presses takes away what the first was meant for. The
    // second press then disarms the button and reports the empty selection.
    selectRows({});
    clickOn(presetDelete);
    EXPECT_EQ(text(presetDelete), "DELETE");
    EXPECT_EQ(status(), "nothing selected");
    EXPECT_TRUE(fs::exists(home.root + "/Pads/Warm.ostrelpreset"));
}

// ---- drag and drop ----

TEST_F(PresetCommandsTest, DropVerdictsOfBothViews) {
    buildLibrary();
    const int32_t pads = bank("Pads"), keys = bank("Keys"), factory = bank("Factory");
    PresetManager::Dnd& tree = m().bankDnd;
    PresetManager::Dnd& list = m().listDnd;
    selectScope(pads);
    // Built while Pads is listed, since the rows are looked up in the current list.
    const auto presets = presetDrag({userPreset("Pads/Warm")});
    const auto padsBank = dragFrom(m().bankTree, {scopeItem(pads)});
    // One drop on the bank tree. For a refused drop the effect in the table is a filler, as the
    // loop compares it for accepted drops alone.
    struct Case {
        const char* what;
        TreeDragData* drag;
        int32_t target, position, mods;
        bool accept;
        int32_t effect;
    };
    // Presets are linked to Favourites, moved to a writable bank, or copied there with Ctrl. A
    // whole bank is copied even without Ctrl. Refused are drops between rows, on All Presets, on
    // the read-only Factory and of a bank on itself or on Favourites.
    const Case cases[] = {
        {"presets onto Favourites", presets.get(), -2, kDropOnRow, 0, true, int32_t(kDropLink)},
        {"presets onto a bank", presets.get(), keys, kDropOnRow, 0, true, int32_t(kDropMove)},
        {"presets with Ctrl", presets.get(), keys, kDropOnRow, kModCtrl, true, int32_t(kDropCopy)},
        {"presets beside a bank", presets.get(), keys, kDropBeforeRow, 0, false, int32_t(kDropMove)},
        {"presets onto All Presets", presets.get(), -1, kDropOnRow, 0, false, int32_t(kDropMove)},
        {"presets onto a read-only bank", presets.get(), factory, kDropOnRow, 0, false, int32_t(kDropMove)},
        {"a bank onto a bank", padsBank.get(), keys, kDropOnRow, 0, true, int32_t(kDropCopy)},
        {"a bank onto Favourites", padsBank.get(), -2, kDropOnRow, 0, false, int32_t(kDropMove)},
        {"a bank onto itself", padsBank.get(), pads, kDropOnRow, 0, false, int32_t(kDropMove)},
        {"a bank onto All Presets", padsBank.get(), -1, kDropOnRow, 0, false, int32_t(kDropMove)},
        {"a bank onto a read-only bank", padsBank.get(), factory, kDropOnRow, 0, false, int32_t(kDropMove)},
    };
    for (const Case& c : cases) {
        const DropVerdict v = evaluate(tree, *c.drag, scopeItem(c.target), c.position, c.mods);
        EXPECT_EQ(v.accept, c.accept) << c.what;
        if (v.accept) {
            EXPECT_EQ(v.dropEffect, c.effect) << c.what;
        }
    }
    // Into the list: rows of a writable bank take presets, a bank never.
    EXPECT_TRUE(evaluate(list, *presets, rowItem(0), kDropAfterRow).accept);
    EXPECT_FALSE(evaluate(list, *padsBank, rowItem(0), kDropAfterRow).accept);
    selectScope(factory);
    EXPECT_FALSE(evaluate(list, *presets, rowItem(0), kDropBeforeRow).accept);
    // Only rows of presets and banks drag.
    EXPECT_TRUE(tree.canDrag(&m().bankTree, scopeItem(factory)));
    EXPECT_FALSE(tree.canDrag(&m().bankTree, scopeItem(-1)));
    EXPECT_FALSE(tree.canDrag(&m().bankTree, scopeItem(-2)));
    EXPECT_TRUE(list.canDrag(&m().presetList, rowItem(0)));
}

TEST_F(PresetCommandsTest, PresetsDroppedOnFavouritesAreMarkedNotCopied) {
    buildLibrary();
    selectScope(bank("Pads"));
    const int32_t warm = userPreset("Pads/Warm"), soft = userPreset("Pads/Soft");
    selectRows({warm, soft});
    const auto d = presetDrag({warm, soft});
    const size_t files = presetFiles();
    m().bankDnd.performDrop(*d, scopeItem(-2), kDropOnRow, 0);
    EXPECT_EQ(status(), "2 marked favourite");
    EXPECT_TRUE(lib().isFavourite(warm));
    EXPECT_TRUE(lib().isFavourite(soft));
    // A favourite is a mark in the metadata, so the number of files must not change. The mark is
    // read back from the library's file below, which shows that the drop saved it and did not just
    // keep it in memory.
    EXPECT_EQ(presetFiles(), files);
    EXPECT_NE(presets_test::readFile(home.root + "/.library").find("favorite"), std::string::npos);
}

// Many presets dropped on a bank move a step a frame as a paste does, and
// Escape ends the move early, what moved staying where it went.
TEST_F(PresetCommandsTest, ManyPresetsDroppedOnABankMoveAStepAFrame) {
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 3;
    for (size_t i = 0; i < n; ++i) home.savePresetFile("Many/M" + std::to_string(i));
    buildLibrary();
    // The cancelled run comes first and moves one step out of Many. The second run then takes the
    // step + 3 presets left: a step in the drop itself and three in a frame.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        selectScope(bank("Many"));
        std::vector<int32_t> many;
        // Collected afresh in each run, because the move before it changed the rows and the preset
        // indices.
        for (const PresetRow& r : m().rows) many.push_back(r.preset);
        const size_t count = many.size(), keys = namesIn("Keys").size();
        const std::string of = " of " + std::to_string(count);
        const auto d = presetDrag(many);
        m().bankDnd.performDrop(*d, scopeItem(bank("Keys")), kDropOnRow, 0);
        EXPECT_EQ(status(), "moving " + std::to_string(step) + of + " to Keys - Esc cancels");
        EXPECT_EQ(namesIn("Keys").size(), keys) << "the list as before";
        if (cancel) {
            QVWidget::setFocusedWidget(&m().searchField, 2);
            tap(key::kEsc);
            EXPECT_EQ(status(), "move cancelled after " + std::to_string(step) + of + ": " +
                                    std::to_string(step) + " moved to Keys");
            // What is listed in both banks is right as soon as Escape is handled; no further frame
            // is needed.
            EXPECT_EQ(namesIn("Many").size(), count - step);
            EXPECT_EQ(namesIn("Keys").size(), keys + step);
            continue;
        }
        while (m().longEditRunning()) frame();
        EXPECT_EQ(status(), std::to_string(count) + " moved to Keys");
        EXPECT_TRUE(namesIn("Many").empty());
        EXPECT_EQ(namesIn("Keys").size(), keys + count);
    }
}

// Many presets deleted go to the Trash a step a frame; Escape ends the
// delete early, what went staying in the Trash.
TEST_F(PresetCommandsTest, ManyPresetsDeletedGoToTheTrashAStepAFrame) {
    const size_t step = PresetManager::kLongEditStep, n = 2 * step + 3;
    for (size_t i = 0; i < n; ++i) home.savePresetFile("Many/M" + std::to_string(i));
    buildLibrary();
    // The trash folder may not exist before the first delete, which counts as zero.
    const auto trashed = [&] {
        size_t k = 0;
        if (fs::is_directory(home.trash + "/files"))
            for (const auto& e : fs::directory_iterator(home.trash + "/files"))
                k += e.path().extension() == ".ostrelpreset";
        return k;
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        selectScope(bank("Many"));
        std::vector<int32_t> many;
        for (const PresetRow& r : m().rows) many.push_back(r.preset);
        selectRows(many);
        const size_t count = many.size(), before = trashed();
        const std::string of = " of " + std::to_string(count);
        m().deleteSelectedPresets();
        EXPECT_EQ(status(), "moving " + std::to_string(step) + of + " to the trash - Esc cancels");
        EXPECT_EQ(namesIn("Many").size(), count) << "the list as before";
        EXPECT_EQ(trashed(), before + step);
        if (cancel) {
            QVWidget::setFocusedWidget(&m().searchField, 2);
            tap(key::kEsc);
            EXPECT_EQ(status(), "delete cancelled after " + std::to_string(step) + of + ": " +
                                    std::to_string(step) + " moved to the trash");
            EXPECT_EQ(namesIn("Many").size(), count - step);
            continue;
        }
        while (m().longEditRunning()) frame();
        EXPECT_EQ(status(), std::to_string(count) + " moved to the trash");
        EXPECT_TRUE(namesIn("Many").empty());
        // Both runs together: the cancelled one put a step into the trash and the second the
        // remaining step + 3, which makes 2 * step + 3, the whole of n.
        EXPECT_EQ(trashed(), n);
    }
}

TEST_F(PresetCommandsTest, DropsOnABankCopyWithCtrlAndMoveWithout) {
    buildLibrary();
    struct Case {
        int32_t mods;
        const char* target;
        const char* status;
        std::vector<std::string> inTarget, leftInUser;
    };
    // The copy has to come first, as it leaves Lead and Bass in User for the move. The other way
    // round, the second case would find nothing there to drag.
    const Case cases[] = {
        {kModCtrl, "Pads", "2 copied to Pads", {"Bass", "Lead", "Soft", "Warm"}, {"Bass", "Lead"}},
        {0, "Keys", "2 moved to Keys", {"Bass", "Lead", "Piano"}, {}},
    };
    for (const Case& c : cases) {
        selectScope(bank("User"));
        const auto d = presetDrag({userPreset("Lead"), userPreset("Bass")});
        m().bankDnd.performDrop(*d, scopeItem(bank(c.target)), kDropOnRow, c.mods);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(namesIn(c.target), c.inTarget) << c.status;
        EXPECT_EQ(namesIn("User"), c.leftInUser) << c.status;
        EXPECT_EQ(m().currentBank, bank(c.target)) << c.status;
    }
}

// Lead is selected; Ctrl pressed on Bass picks it out and asks for a
// copy: dragged onto Pads, only Bass is copied there.
TEST_F(PresetCommandsTest, ACtrlDragOfAnotherRowCopiesThatRowAlone) {
    buildLibrary();
    selectScope(bank("User"));
    layout();
    selectRows({userPreset("Lead")});
    layout();
    QVVirtualTreeRow* from = m().presetList.rowWidgetOf(rowOfPreset(userPreset("Bass")));
    QVVirtualTreeRow* onto = m().bankTree.rowWidgetOf(scopeItem(bank("Pads")));
    ASSERT_NE(from, nullptr);
    ASSERT_NE(onto, nullptr);
    const jx::Rect a = from->getRectInRoot(), b = onto->getRectInRoot();
    // Starts a little inside the left edge of Bass's row, at half its height, and aims for the
    // middle of the row of Pads.
    const int32_t x0 = a.x + 20, y0 = a.y + a.height / 2, x1 = b.x + b.width / 2, y1 = b.y + b.height / 2;
    ctx().clock += 10;
    press(x0, y0, 1, kModCtrl);
    // Ten even moves with Ctrl held, the last one exactly on the target, so that the drag has
    // begun and has passed over the tree before the release.
    for (int32_t i = 1; i <= 10; ++i) move(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, kModCtrl);
    release(x1, y1, 1, kModCtrl);
    // A count of one shows that the selected Lead did not come along: had Ctrl added Bass to the
    // selection, the drop would have copied two.
    EXPECT_EQ(status(), "1 copied to Pads");
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"Bass", "Soft", "Warm"}));
    EXPECT_EQ(namesIn("User"), (std::vector<std::string>{"Bass", "Lead"}));
}

TEST_F(PresetCommandsTest, ABankDroppedOnABankCopiesItsPresets) {
    buildLibrary();
    const auto d = dragFrom(m().bankTree, {scopeItem(bank("Pads"))});
    m().bankDnd.performDrop(*d, scopeItem(bank("Keys")), kDropOnRow, 0); // no Ctrl: still a copy
    EXPECT_EQ(status(), "copied the bank's presets into Keys");
    EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Piano", "Soft", "Warm"}));
    // Pads keeps both presets although no Ctrl was given, unlike single presets dropped without
    // it.
    EXPECT_EQ(namesIn("Pads"), (std::vector<std::string>{"Soft", "Warm"}));
    EXPECT_EQ(m().currentBank, bank("Keys"));
}

TEST_F(PresetCommandsTest, ADropAfterASlotRowTargetsTheNextSlot) {
    for (const char* n : {"S/001 One", "S/002 Two"}) home.savePresetFile(n);
    build();
    lib().layoutFor = [](const qva::BankRec& b) {
        return b.id == "S" ? &presets_test::testLayout() : nullptr;
    };
    lib().rescan(); // the layout takes effect
    open();
    selectScope(bank("S"));
    // The list shows all slots of the layout, the empty ones too, so a row's number is its slot.
    ASSERT_EQ(m().rows.size(), 128u);
    const auto d = presetDrag({userPreset("S/001 One")});
    // After row 1 means slot 2, whose file name starts with 003. Ctrl makes it a copy, so One also
    // stays in slot 0.
    m().listDnd.performDrop(*d, rowItem(1), kDropAfterRow, kModCtrl);
    EXPECT_EQ(status(), "1 copied to S");
    const int32_t placed = lib().findUserPreset(home.root + "/S/003 One.ostrelpreset");
    ASSERT_GE(placed, 0);
    EXPECT_EQ(lib().data.presets[size_t(placed)].slot, 2);
    EXPECT_GE(userPreset("S/001 One"), 0);
    EXPECT_EQ(m().currentBank, bank("S"));
}

TEST_F(PresetCommandsTest, ADropBetweenRowsOfABankWithoutSlotsPlacesThePresets) {
    for (const char* n : {"B/A", "B/C", "B/D"}) home.savePresetFile(n);
    build();
    open();
    selectScope(bank("B"));
    ASSERT_EQ(m().rows.size(), 3u);
    // The rows are A, C and D. D is dropped before row 1, which is C, so the order becomes A, D, C
    // although the names sort otherwise.
    const auto d = presetDrag({userPreset("B/D")});
    // Before the second row: between A and C.
    m().listDnd.performDrop(*d, rowItem(1), kDropBeforeRow, 0);
    EXPECT_EQ(status(), "1 moved to B");
    std::vector<std::string> order;
    for (const PresetRow& r : m().rows) order.push_back(lib().data.presets[size_t(r.preset)].name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "D", "C"}));
    // The place is kept in each preset's metadata. All presets of the bank get an "order" field,
    // not just the moved one.
    for (int32_t p : lib().data.banks[size_t(bank("B"))].presets)
        EXPECT_EQ(lib().data.presets[size_t(p)].meta.fields.count("order"), 1u)
            << lib().data.presets[size_t(p)].name;
}

TEST_F(PresetCommandsTest, PresetsDraggedWithThePointerOntoABankMove) {
    buildLibrary();
    layout();
    selectScope(bank("User"));
    layout();
    const int32_t lead = userPreset("Lead");
    const ItemIndex row = rowOfPreset(lead);
    m().presetList.selectItem(row, SelectReason::Click);
    layout();
    QVWidget* from = m().presetList.rowWidgetOf(row);
    QVWidget* to = m().bankTree.rowWidgetOf(scopeItem(bank("Keys")));
    if (!from || !to) GTEST_SKIP() << "rows not realised";
    const jx::Rect a = from->getRectInRoot(), b = to->getRectInRoot();
    const int32_t x = a.x + 20, y = a.y + a.height / 2, tx = b.x + 20, ty = b.y + b.height / 2;
    press(x, y);
    // Two short moves near the row let the press turn into a drag before the pointer goes over to
    // the tree. One more move after the layout puts it on the target again before the release.
    move(x, y + 10);
    move(x, y + 20);
    move(tx, ty);
    layout();
    move(tx, ty + 1);
    release(tx, ty + 1);
    EXPECT_EQ(status(), "1 moved to Keys");
    EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Lead", "Piano"}));
}

// With the editor's writer the copies are written by its thread: the new
// bank lists them at once and its edit says "saving" until they are on
// disk; a failing disk names each file and its reason, and the copies stay
// listed for the next try.
TEST_F(PresetCommandsTest, CopiesLeaveTheUIThreadAndSayHowTheyWent) {
    buildLibrary();
    editor->useMetadataWriter();
    const std::string copy = home.root + "/Pads copy";
    {
        // Holding the writer keeps the copies from reaching the disk, so the state in between can
        // be checked without depending on how fast the thread is.
        WriterGate gate;
        gate.hold(editor->metadataWriter);
        selectScope(bank("Pads"));
        m().duplicateCurrentBank();
        EXPECT_EQ(status(), "copied to Pads copy - saving");
        EXPECT_EQ(namesIn("Pads copy"), namesIn("Pads"));
        // The library lists the copy already, but the file must not exist while the writer is
        // held; if it did, the UI thread would have written it itself.
        EXPECT_FALSE(fs::exists(copy + "/Warm.ostrelpreset")) << "the copy was written in place";
        frame();
        EXPECT_EQ(status(), "copied to Pads copy - saving");
        gate.open();
        ASSERT_TRUE(followUntil([&] { return status() == "copied to Pads copy"; })) << status();
    }
    EXPECT_EQ(presets_test::readFile(copy + "/Warm.ostrelpreset"),
              presets_test::readFile(home.root + "/Pads/Warm.ostrelpreset"));
    EXPECT_TRUE(fs::exists(copy + "/Soft.ostrelpreset"));

    // The write faults outlast this test unless they are cleared. A destructor does it even when
    // an ASSERT returns early, so they cannot reach the tests that follow.
    struct Cleared {
        ~Cleared() { jx::clearWriteFaults(); }
    } cleared;
    // The copy's folder fails; the metadata file beside it does not.
    jx::setWriteFaults({0, EIO, 0, 0, home.root + "/Keys copy"});
    selectScope(bank("Keys"));
    m().duplicateCurrentBank();
    const std::string piano = home.root + "/Keys copy/Piano.ostrelpreset";
    ASSERT_TRUE(followUntil([&] { return lib().failedFileWrites() == 1; }));
    // The writer's failure is known to the library first; a frame then brings it into the status
    // line.
    frame();
    EXPECT_EQ(status(),
              "copied to Keys copy - Piano not saved: could not write " + piano +
                  ": the bytes did not reach the disk (Input/output error); kept, and written as soon "
                  "as it can be");
    EXPECT_FALSE(fs::exists(piano));
    EXPECT_EQ(namesIn("Keys copy"), std::vector<std::string>{"Piano"});
    jx::clearWriteFaults();
    // The failed copy is still waiting to be written, so with the fault gone a retry finishes it
    // without the user duplicating the bank again.
    lib().retryFileWrites();
    ASSERT_TRUE(followUntil([&] { return lib().pendingFileWrites() == 0; }));
    EXPECT_TRUE(fs::exists(piano));
}

// A rename with the editor's writer: the list shows the new name at once
// and the file moves on the writer's thread, after the metadata written
// ahead of it; a move that cannot be made (another program took the name
// meanwhile) says why, and the preset stays where it was with its fields;
// a move by a drop goes the same way.
TEST_F(PresetCommandsTest, RenamesLeaveTheUIThreadAndAFailedOneStaysWhereItWas) {
    buildLibrary();
    editor->useMetadataWriter();
    // A missing preset gives "(none)", so that a preset lost by a rename can be told from one that
    // lost its author.
    const auto author = [&](const char* name) {
        const int32_t p = userPreset(name);
        return p < 0 ? std::string("(none)") : lib().data.presets[size_t(p)].meta.fields["author"];
    };
    const auto file = [&](const char* name) { return home.root + "/" + name + ".ostrelpreset"; };
    lib().data.presets[size_t(userPreset("Lead"))].meta.fields["author"] = "Ann";
    lib().saveMetadata();
    // The author has to be on disk and the writer idle before the rename starts, so that the gate
    // below holds back the rename and not this save.
    ASSERT_TRUE(followUntil([&] { return !lib().metadataWriteUnderWay(); }));
    {
        WriterGate gate;
        gate.hold(editor->metadataWriter);
        m().presetSource.onRenamePreset(userPreset("Lead"), "Solo");
        frame();
        EXPECT_EQ(status(), "renamed - saving");
        // The library knows the preset under its new name only, while the file still has the old
        // one: list and disk disagree until the gate opens.
        EXPECT_LT(userPreset("Lead"), 0);
        EXPECT_EQ(author("Solo"), "Ann");
        EXPECT_TRUE(fs::exists(file("Lead"))) << "the rename moved the file itself";
        EXPECT_FALSE(fs::exists(file("Solo")));
        gate.open();
        ASSERT_TRUE(followUntil([&] { return status() == "renamed"; })) << status();
    }
    EXPECT_FALSE(fs::exists(file("Lead")));
    EXPECT_TRUE(fs::exists(file("Solo")));
    // The library below reads the metadata from disk, so the write has to be done first.
    ASSERT_TRUE(followUntil([&] { return !lib().metadataWriteUnderWay(); }));
    // The next start finds the preset with its fields under the new name.
    qva::PresetLibrary next;
    qva::configureLibrary(next);
    // The second library shares nothing with the first but its settings, which have to be in place
    // before the scan so that it reads the same folder.
    next.runtime = lib().runtime;
    next.folderOverride = lib().folderOverride;
    next.rescan();
    const int32_t solo = next.findUserPreset(file("Solo"));
    ASSERT_GE(solo, 0);
    EXPECT_EQ(next.data.presets[size_t(solo)].meta.fields["author"], "Ann");

    {
        WriterGate gate;
        gate.hold(editor->metadataWriter);
        m().presetSource.onRenamePreset(userPreset("Solo"), "Duo");
        frame();
        EXPECT_EQ(status(), "renamed - saving");
        // Written while the writer is held: the name was free when the rename was asked for and is
        // taken by the time the file is to be moved.
        presets_test::writeFile(file("Duo"), "theirs");
        gate.open();
        ASSERT_TRUE(followUntil([&] { return status() != "renamed - saving"; }));
    }
    EXPECT_EQ(status(), "renamed - Duo not moved: could not move " + file("Solo") + " to " + file("Duo") +
                            ": something of that name is there already; it stays where it was");
    // The preset is back under its old name with its author, and the other program's file below
    // keeps its contents, so the failed move overwrote nothing.
    EXPECT_EQ(author("Solo"), "Ann");
    EXPECT_EQ(presets_test::readFile(file("Duo")), "theirs");
    EXPECT_TRUE(fs::exists(file("Solo")));

    // A drop on another bank moves the same way: listed there at once, on
    // disk once the writer has moved it.
    {
        WriterGate gate;
        gate.hold(editor->metadataWriter);
        selectScope(bank("User"));
        // Built after User is selected, since the drag takes Bass's row from the current list.
        const auto d = presetDrag({userPreset("Bass")});
        m().bankDnd.performDrop(*d, scopeItem(bank("Keys")), kDropOnRow, 0);
        EXPECT_EQ(status(), "1 moved to Keys - saving");
        EXPECT_EQ(namesIn("Keys"), (std::vector<std::string>{"Bass", "Piano"}));
        EXPECT_TRUE(fs::exists(file("Bass"))) << "the drop moved the file itself";
        gate.open();
        // The move counts as done once the suffix is gone from the status; the two checks after it
        // read the disk.
        ASSERT_TRUE(followUntil([&] { return status() == "1 moved to Keys"; })) << status();
    }
    EXPECT_FALSE(fs::exists(file("Bass")));
    EXPECT_TRUE(fs::exists(home.root + "/Keys/Bass.ostrelpreset"));
}

} // namespace
} // namespace qv::test
