// The preset road end to end in the program's window: SAVE in the strip
// names and writes a user preset, a fader drag marks it modified, the
// library drawer's search finds it, EXPORT writes the user bank to a bank
// file and IMPORT reads it back as a bank of its own (both file dialogs
// answered by the harness's scripted dialogs), and the strip's DELETE (two
// presses) takes the preset and its metadata away. Every step is the
// pointer or the keys through XTest; what the editor shows is read on the
// UI thread. A failed step keeps its screenshot under the build tree.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "editor_shell/ost_root.h"
#include "editor_shell/preset_manager.h"
#include "editor_shell/preset_save_dialog.h"
#include "editor_shell/status_strip.h"
#include "instrument_ui/ostrel_ui.h"
#include "instrument_ui/tests/gl/editor_e2e.h"
#include "presets/preset_bank.h"
#include "presets/preset_field.h"
#include "ui/core/widget.h"
// Xlib last: its macros clash with other names.
#include "app/tests/gl/x11_screenshot.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using kmo_test::x11::keepScreenshot;
using kmo_test::x11::Screenshot;
using kmo_test::x11::takeScreenshot;

// What the road looks at, as the UI thread sees it.
struct RoadView {
    // Becomes true only once the well, SAVE, DELETE and the library button all exist, so the rects
    // read with it belong to real widgets.
    bool shown = false;
    ostrel_e2e::PanelPlace place;
    jx::Rect save{}, del{}, library{};
    std::string well;        // the well's text as drawn, with its mark
    // Empty when the first row or no row is loaded.
    std::string previousRow; // the name of the row before the loaded one
    std::string deleteCaption;
    bool dialogShown = false;
    std::string dialogName;
    // Both stay -1 while no dialog is read, so an absent dialog can't pass for a selection of
    // 0..0.
    int32_t nameSelStart = -1, nameSelEnd = -1;
    jx::Rect nameField{}, padChip{}; // the dialog's name and its "Pad" tag chip
    bool padChecked = false;
    // managerGone starts true so that a drawer that does not exist counts as gone. While the
    // drawer is closing but still visible, managerOpen and managerGone are both false, so waiting
    // for one is not the same as waiting for the other to end.
    bool managerOpen = false, managerGone = true, searchFocused = false;
    jx::Rect closeButton{};
    std::string searchText, status;
    // One entry per row shown, with an empty string for a row without a valid preset, so the size
    // is still the row count.
    std::vector<std::string> rows; // the presets' names
    jx::Rect userRow{}, importButton{}, exportButton{};
    std::string currentBank;                                   // its id
    // Keyed by name, so two banks of the same name would have their presets joined in one list.
    std::map<std::string, std::vector<std::string>> userBanks; // name: its presets' names
};

// Makes a copy of the characters, so the view owns its text and can be read on another thread
// after the widget's text has changed.
std::string textOf(const jx::ImmutableString& s) {
    return std::string(s.sv());
}

// The browser's and the drawer's part of the view.
void readBrowser(qv::OstRoot& root, RoadView& v) {
    qva::PresetBank& bank = root.presetBank;
    // Leaves the view at its defaults, shown included, until all four widgets exist; the test's
    // first wait relies on that.
    if (!bank.well || !bank.saveWord || !bank.deleteWord || !bank.libraryCap) return;
    v.shown = true;
    v.save = bank.saveWord->getRectInRoot();
    v.del = bank.deleteWord->getRectInRoot();
    v.library = bank.libraryCap->getRectInRoot();
    // The callback answers 0 for whatever string it is handed, so no real text measurement enters
    // the result.
    v.well = bank.well->shownText([](std::string_view) { return 0.0f; });
    // With row 3 loaded this is the name of row 2; with row 0, or a negative row, there is none
    // before it and the name is empty.
    v.previousRow = bank.currentRow > 0 ? bank.presetName(bank.currentRow - 1) : std::string();
    v.deleteCaption = textOf(bank.deleteWord->getText());
}

// A null or hidden dialog leaves dialogShown false and the name empty, which is how the save step
// sees that the dialog has closed.
void readDialog(qv::PresetSaveDialog* dialog, RoadView& v) {
    if (!dialog || !dialog->isShown()) return;
    v.dialogShown = true;
    v.dialogName = textOf(dialog->nameField.getText());
    v.nameField = dialog->nameField.getRectInRoot();
    dialog->nameField.getSelectionRange(v.nameSelStart, v.nameSelEnd);
    // The chip is found by its caption. If none reads "Pad", padChip keeps its zero width, and the
    // save step tests that width before clicking.
    for (qv::QVButton* chip : dialog->tagChips)
        if (textOf(chip->getText()) == "Pad") {
            v.padChip = chip->getRectInRoot();
            v.padChecked = chip->getValue() != 0;
        }
}

// Reads the drawer's bank side. The buttons come before the library test, so their places are
// known even while no library is loaded; a null button leaves its rect zero.
void readBanks(qv::PresetManager& m, RoadView& v) {
    if (m.bankButtons[4]) v.importButton = m.bankButtons[4]->getRectInRoot();
    if (m.bankButtons[5]) v.exportButton = m.bankButtons[5]->getRectInRoot();
    if (!m.library) return;
    const qva::LibraryData& data = m.library->data;
    // Goes from the user bank's index to its place in the tree and then to the widget drawn for
    // it; without such a widget userRow stays zero.
    if (qv::QVWidget* row = m.bankTree.rowWidgetOf(m.bankSource.indexOfScope(m.library->userBankIndex())))
        v.userRow = row->getRectInRoot();
    // The sign is tested first because a negative index cast to size_t would become a huge number.
    if (m.currentBank >= 0 && size_t(m.currentBank) < data.banks.size())
        v.currentBank = data.banks[size_t(m.currentBank)].id;
    for (const qva::BankRec& bank : data.banks) {
        // Banks without a folder are left out, so userBanks lists only those that have one.
        if (bank.folder.empty()) continue;
        // The lookup creates the entry even when the bank has no presets, so an empty bank still
        // appears in a failure message with a count of 0.
        std::vector<std::string>& names = v.userBanks[bank.name];
        for (int32_t p : bank.presets)
            if (p >= 0 && size_t(p) < data.presets.size()) names.push_back(data.presets[size_t(p)].name);
    }
}

// A null drawer keeps the view's defaults, which read as gone and not open.
void readManager(qv::PresetManager* m, RoadView& v) {
    if (!m) return;
    v.managerGone = m->getVisibility() != 0;
    v.managerOpen = !v.managerGone && !m->isClosing();
    if (m->closeButton) v.closeButton = m->closeButton->getRectInRoot();
    // Compares addresses: the keyboard must be in this very search field, not just somewhere in
    // the drawer.
    v.searchFocused = qv::QVWidget::getFocusedWidget() == &m->searchField;
    v.searchText = textOf(m->searchField.getText());
    v.status = m->statusText();
    readBanks(*m, v);
    // The rows' presets by name (a search row adds its bank after it).
    for (const qv::PresetRow& r : m->rows)
        v.rows.push_back(m->library && r.preset >= 0 && size_t(r.preset) < m->library->data.presets.size()
                             ? m->library->data.presets[size_t(r.preset)].name
                             : std::string());
}

// Builds a new view from defaults each time, so nothing from an earlier frame lingers in it. It
// touches live widgets and is therefore called from host.publish. If the editor is of another
// type, or its root or strip is missing, the default view comes back with shown false.
RoadView readRoad(qva::PluginApp& app) {
    RoadView v;
    auto* editor = dynamic_cast<ostrel::OstrelUI*>(app.editor);
    if (!editor || !editor->root || !editor->strip) return v;
    v.place = ostrel_e2e::panelPlace(app);
    readBrowser(*editor->root, v);
    readDialog(editor->root->saveDialog, v);
    readManager(editor->root->presetManager, v);
    return v;
}

// A file that can't be opened gives an empty string, not an error, so callers can poll for content
// before the file exists. Binary mode keeps the bytes as they are on disk for the header checks.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture joins two sides: host.publish stores a fresh RoadView, and the steps poll copies of
// it through view() while they send pointer and key events. The steps depend on one another and
// run in their numbered order, each using the preset, bank or file the one before it left. What
// goes wrong is gathered in failures and reported after the program has ended.
class PresetRoad : public ostrel_e2e::EditorE2ETest {
protected:
    void SetUp() override {
        ostrel_e2e::EditorE2ETest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        probes = ostrel_e2e::readProbes();
        // dragVolume looks this point up with at(), which would throw if it were missing.
        ASSERT_EQ(probes.count("volume-thumb"), 1u) << "no probe points in " << KMO_ART_DIR;
        presets = home + "/.config/KM-Ostrel/presets";
        music = home + "/Music/KM-Ostrel";
        // Must be set before runProgram starts the program. The widgets are read outside the lock
        // and only the finished view is moved in under it, so a polling step is never held up by
        // the reading.
        host.publish = [this](qva::PluginApp& app) {
            RoadView v = readRoad(app);
            std::lock_guard<std::mutex> lock(mutex);
            published = std::move(v);
        };
    }

    // Returns a copy, so a caller's view stays the same while newer ones are published. Two calls
    // in a row may therefore differ.
    RoadView view() {
        std::lock_guard<std::mutex> lock(mutex);
        return published;
    }
    // Each try takes one whole view, so conditions joined in a predicate must hold together in the
    // same published state, not one after another.
    bool waitFor(const std::function<bool(const RoadView&)>& done, double seconds = 30) {
        return waitUntil([&] { return done(view()); }, seconds);
    }
    // Aims at the middle: a rect at x 100 with width 40 is clicked at 120. A rect that was never
    // filled in would be clicked at 0, 0.
    void click(Display* d, const jx::Rect& r) { clickAt(d, r.x + r.width / 2, r.y + r.height / 2); }
    // A failed step: what went wrong and where its picture is kept.
    void fail(Display* d, const std::string& what, const char* picture) {
        Screenshot shot;
        takeScreenshot(d, Window(host.window.load()), shot);
        failures.push_back(what + " (" + keepScreenshot(shot, KMO_TEST_ARTEFACT_DIR, picture) + ")");
    }
    // Hands ok back so the caller can choose: steps that the rest depends on return false at once,
    // others note the failure and carry on. The message is built before the call even when ok is
    // true, and a view() inside it may be newer than the one the wait saw.
    bool check(Display* d, bool ok, const std::string& what, const char* picture) {
        if (!ok) fail(d, what, picture);
        return ok;
    }

    // 1: SAVE, "Warm Pad" typed over the proposed name, Enter.
    bool saveWarmPad(Display* d);
    // 2: VOLUME dragged down a little.
    bool dragVolume(Display* d);
    // 3: the library drawer and its search.
    bool searchWarm(Display* d);
    // 4: EXPORT of "User", answered with "Mine" in the music folder.
    bool exportUser(Display* d);
    // 5: IMPORT of that file.
    bool importMine(Display* d);
    // 6: the drawer closed, DELETE pressed twice.
    bool deleteWarmPad(Display* d);

    std::map<std::string, ostrel_e2e::ProbePoint> probes;
    // exported is set by exportUser and read by importMine, so the import can't run before the
    // export.
    std::string presets, music, exported;
    std::vector<std::string> failures;
    // Guards published and nothing else.
    std::mutex mutex;
    RoadView published;
};

bool PresetRoad::saveWarmPad(Display* d) {
    click(d, view().save);
    const bool opened = waitFor([](const RoadView& v) { return v.dialogShown; });
    if (!check(d, opened, "SAVE opens no save dialog", "preset_road_save")) return false;
    // Kept for the rest of the dialog's life: the chip and name field rects used below come from
    // this moment.
    const RoadView v = view();
    // "User 1" has six characters, so 0..6 is the whole name.
    check(d, v.dialogName == "User 1" && v.nameSelStart == 0 && v.nameSelEnd == 6,
          "the dialog proposes \"" + v.dialogName + "\" selected " + std::to_string(v.nameSelStart) + ".." +
              std::to_string(v.nameSelEnd) + ", not \"User 1\" all selected",
          "preset_road_save");
    // The field isn't cleared first. The typing replaces the selected proposal, so without that
    // selection the name would not come out as "Warm Pad".
    typeText(d, "Warm Pad");
    const bool typed = waitFor([](const RoadView& r) { return r.dialogName == "Warm Pad"; });
    check(d, typed, "the name field reads \"" + view().dialogName + "\" after typing", "preset_road_save");
    // A tag, so the preset has a metadata section for DELETE to take; the
    // click takes the keyboard from the name, a click on it gives it back.
    if (check(d, v.padChip.width > 0, "the dialog offers no \"Pad\" tag", "preset_road_save")) {
        click(d, v.padChip);
        check(d, waitFor([](const RoadView& r) { return r.padChecked; }), "the \"Pad\" chip does not check",
              "preset_road_save");
        click(d, v.nameField);
    }
    tap(d, XK_Return);
    const std::string path = presets + "/Warm Pad.ostrelpreset";
    const bool written = waitUntil([&] { return std::filesystem::exists(path); });
    if (!check(d, written, "Enter writes no " + path, "preset_road_save")) return false;
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    check(d, readFile(path).rfind("SAVQ", 0) == 0, "the preset file does not begin \"SAVQ\"",
          "preset_road_save");
    const bool closed = waitFor([](const RoadView& r) { return !r.dialogShown && r.well == "Warm Pad"; });
    return check(d, closed, "after the save the well shows \"" + view().well + "\", not \"Warm Pad\"",
                 "preset_road_save");
}

bool PresetRoad::dragVolume(Display* d) {
    const ostrel_e2e::ProbePoint& thumb = probes.at("volume-thumb");
    int32_t x = 0, y = 0;
    // The probe names a whole pixel; adding 0.5 aims at its centre before the panel's place turns
    // it into window coordinates in x and y.
    ostrel_e2e::toWindow(view().place, thumb.x + 0.5, thumb.y + 0.5, x, y);
    movePointer(d, x, y);
    button(d, true);
    // Four moves of 10 pixels make 40 in all. Xlib buffers requests, so each is flushed, and the
    // two frames between let the program handle them as separate moves.
    for (int step = 0; step < 4; ++step) {
        XTestFakeRelativeMotionEvent(d, 0, 10, CurrentTime);
        XFlush(d);
        waitFrames(2);
    }
    button(d, false);
    // The fader held the pointer locked; its release puts it back where
    // the press was, a little later.
    waitForPointerAt(d, x, y);
    const bool marked = waitFor([](const RoadView& v) { return v.well == "Warm Pad *"; });
    return check(d, marked, "after the drag the well shows \"" + view().well + "\", not \"Warm Pad *\"",
                 "preset_road_modified");
}

bool PresetRoad::searchWarm(Display* d) {
    click(d, view().library);
    // The focus is part of the wait because typed keys go to whichever widget holds it.
    const bool open = waitFor([](const RoadView& v) { return v.managerOpen && v.searchFocused; });
    if (!check(d, open, "the library button opens no drawer with the search focused", "preset_road_drawer"))
        return false;
    typeText(d, "warm");
    // The query is lower case and the preset is "Warm Pad", so this also needs a match that
    // ignores case. Exactly one row must remain, and the status must use the singular.
    const bool found = waitFor([](const RoadView& v) {
        return v.searchText == "warm" && v.rows.size() == 1 && v.rows[0] == "Warm Pad" &&
               v.status == "1 preset";
    });
    const RoadView v = view();
    std::string rows;
    for (const std::string& r : v.rows) rows += "\"" + r + "\" ";
    return check(d, found,
                 "the search \"" + v.searchText + "\" shows " + std::to_string(v.rows.size()) + " rows " +
                     rows + "with the status \"" + v.status + "\"",
                 "preset_road_search");
}

// Puts a request on one line for failure messages. A filter reads like "Banks" (ostrelbank ), with
// a space after each pattern.
std::string describe(const ostrel_e2e::AskedDialog& a) {
    std::string out = "\"" + a.title + "\" in " + a.folder + " proposing \"" + a.fileName + "\" with";
    for (const auto& [name, patterns] : a.filters) {
        out += " \"" + name + "\" (";
        for (const std::string& p : patterns) out += p + " ";
        out += ")";
    }
    return out;
}

bool PresetRoad::exportUser(Display* d) {
    click(d, view().userRow);
    if (!check(d, waitFor([](const RoadView& v) { return v.currentBank == "User"; }),
               "a click on \"User\" does not make it current", "preset_road_export"))
        return false;
    // A cancelled dialog first: nothing written, the status as it was.
    const std::string statusBefore = view().status;
    // The answer is scripted before the click, so it is ready when the dialog is asked for.
    dialogs.script("");
    click(d, view().exportButton);
    // Expects exactly one request in the whole run, so no earlier step may open a file dialog.
    const bool askedOnce = waitUntil([&] { return dialogs.asked().size() == 1; });
    // Something that should not happen can't be waited for, so a few frames are given for a wrong
    // write or status to show.
    waitFrames(5);
    check(d,
          askedOnce && view().status == statusBefore && !std::filesystem::exists(music + "/User.ostrelbank"),
          "the cancelled export changed the status to \"" + view().status + "\" or wrote a file",
          "preset_road_export");
    // Counted after the cancelled request, so here it is 1 when that went well and the real export
    // must bring it to 2.
    const size_t before = dialogs.asked().size();
    // The answer has no extension, yet the file is expected as Mine.ostrelbank: the program has to
    // add it.
    dialogs.script(music + "/Mine");
    click(d, view().exportButton);
    exported = music + "/Mine.ostrelbank";
    const std::string status = "written " + exported;
    const bool written = waitFor([&](const RoadView& v) { return v.status == status; });
    const std::vector<ostrel_e2e::AskedDialog> asked = dialogs.asked();
    // Tested before the status, although the status was waited for first, because a dialog that
    // was never asked for explains a missing file. It also ensures asked.back() has an element.
    if (!check(d, asked.size() == before + 1, "EXPORT asks no file dialog", "preset_road_export"))
        return false;
    const ostrel_e2e::AskedDialog& a = asked.back();
    // The folder may come with or without a closing slash. The pattern is the bare extension,
    // without a dot or star.
    const bool offered = a.title == "Export User" && (a.folder == music || a.folder == music + "/") &&
                         a.fileName == "User.ostrelbank" && a.filters.size() == 1 &&
                         a.filters[0].first == "Bank file (.ostrelbank)" &&
                         a.filters[0].second == std::vector<std::string>{"ostrelbank"};
    check(d, offered, "EXPORT asks " + describe(a), "preset_road_export");
    check(d, std::filesystem::is_directory(music), "the export's folder " + music + " was not made",
          "preset_road_export");
    if (!check(d, written, "the export reads \"" + view().status + "\", not \"" + status + "\"",
               "preset_road_export"))
        return false;
    const std::string bytes = readFile(exported);
    return check(d, bytes.rfind("APBANK1\n", 0) == 0, exported + " does not begin 41 50 42 41 4E 4B 31 0A",
                 "preset_road_export");
}

// Needs the file from exportUser. The bank is compared as a whole list, so it passes only if "Warm
// Pad" was the sole preset exported.
bool PresetRoad::importMine(Display* d) {
    const size_t before = dialogs.asked().size();
    dialogs.script(exported);
    click(d, view().importButton);
    // Only the start of the status is compared. The bank is looked up with find because the view
    // is const and operator[] would have to insert.
    const bool imported = waitFor([](const RoadView& v) {
        const auto mine = v.userBanks.find("Mine");
        return v.status.rfind("imported into ", 0) == 0 && mine != v.userBanks.end() &&
               mine->second == std::vector<std::string>{"Warm Pad"};
    });
    const std::vector<ostrel_e2e::AskedDialog> asked = dialogs.asked();
    // The request is looked at only when the count has grown by one, so back() is never called on
    // an empty list.
    if (check(d, asked.size() == before + 1, "IMPORT asks no file dialog", "preset_road_import")) {
        const ostrel_e2e::AskedDialog& a = asked.back();
        check(d,
              a.title == "Import a bank" && !a.filters.empty() && a.filters[0].first == "Banks" &&
                  a.filters[0].second.size() >= 1 && a.filters[0].second[0] == "ostrelbank",
              "IMPORT asks " + describe(a), "preset_road_import");
    }
    const RoadView v = view();
    std::string banks;
    for (const auto& [name, names] : v.userBanks)
        banks += "\"" + name + "\" (" + std::to_string(names.size()) + ") ";
    return check(d, imported,
                 "the import reads \"" + v.status + "\" with the user banks " + banks +
                     "- not a bank \"Mine\" holding \"Warm Pad\"",
                 "preset_road_import");
}

bool PresetRoad::deleteWarmPad(Display* d) {
    click(d, view().closeButton);
    // Waits until the drawer is no longer visible, not just closing, before the strip's buttons
    // are pressed.
    const bool gone = waitFor([](const RoadView& v) { return v.managerGone; });
    if (!check(d, gone, "the drawer's x does not close it", "preset_road_close")) return false;
    const std::string path = presets + "/Warm Pad.ostrelpreset";
    // Must be read before the delete, which changes what is loaded; it names the preset the well
    // should show at the end.
    const std::string previous = view().previousRow;
    const std::string metadata = presets + "/.library";
    const std::string section = "[Warm Pad.ostrelpreset]\n";
    // The metadata goes to disk off the UI thread: wait for its file.
    check(d, waitUntil([&] { return readFile(metadata).find(section) != std::string::npos; }),
          "the metadata file has no section of the tagged preset", "preset_road_delete");
    // The file must still be there once the caption has changed; a first press that deleted at
    // once would fail here.
    click(d, view().del);
    const bool armed = waitFor([](const RoadView& v) { return v.deleteCaption == "SURE?"; });
    check(d, armed && std::filesystem::exists(path), "the first DELETE press does not only arm",
          "preset_road_delete");
    click(d, view().del);
    const bool deleted = waitUntil([&] { return !std::filesystem::exists(path); });
    if (!check(d, deleted, "the second DELETE press leaves " + path, "preset_road_delete")) return false;
    // The preset goes to the desktop's Trash; its metadata stays, marked,
    // so that a restore brings the tags back.
    check(d, std::filesystem::exists(home + "/.local/share/Trash/files/Warm Pad.ostrelpreset"),
          "the deleted preset is not in the desktop's Trash", "preset_road_delete");
    // Cuts out one section, from its header to the next line that starts with a bracket. A header
    // at 10 and the next break at 60 give 50 characters. In the last section find returns npos,
    // and substr stops at the end of the text. Without the cut, a mark in a later section would
    // count for this one. The file is read again on each try, as it is written in the background.
    const auto trashedSection = [&] {
        const std::string meta = readFile(metadata);
        const size_t at = meta.find(section);
        return at == std::string::npos ? std::string() : meta.substr(at, meta.find("\n[", at) - at);
    };
    check(d, waitUntil([&] { return trashedSection().find(".trashed") != std::string::npos; }),
          "the metadata file does not keep the trashed preset's section, marked", "preset_road_delete");
    // The imported bank lives in a subfolder with a preset file of the same name, so this shows
    // that the delete went by path and not by name alone.
    check(d, std::filesystem::exists(presets + "/Mine/Warm Pad.ostrelpreset"),
          "the delete took the imported copy in \"Mine\" too", "preset_road_delete");
    // An empty previous never satisfies this, so having had no row before the loaded one is
    // reported as a failure instead of matching an empty well.
    const bool moved = waitFor([&](const RoadView& v) { return !previous.empty() && v.well == previous; });
    return check(d, moved,
                 "after the delete the well shows \"" + view().well + "\", not \"" + previous + "\"",
                 "preset_road_delete");
}

TEST_F(PresetRoad, SaveMarkFindExportImportAndDeleteAPresetInTheWindow) {
    bool reached = false;
    const int32_t result = runProgram([&](Display* d) {
        // A positive scale shows that the panel has been laid out; dragVolume needs it to turn
        // probe points into window coordinates.
        reached = waitFor([](const RoadView& v) { return v.shown && v.place.scale > 0; });
        if (!reached) return;
        waitFrames(10);
        // The chain stops at the first step that returns false, since the later ones would work on
        // a preset, bank or file that isn't there. The results themselves aren't needed: what
        // failed is already in failures.
        if (saveWarmPad(d) && dragVolume(d) && searchWarm(d) && exportUser(d) && importMine(d))
            deleteWarmPad(d);
    });
    EXPECT_EQ(result, 0);
    // Asked before the test of reached, so a machine without a GL context is reported as skipped
    // and not as an editor that never appeared.
    if (skipWithoutGL())
        GTEST_SKIP() << "no EGL OpenGL context on Xvfb (Mesa's libegl-mesa0 and libgl1-mesa-dri)";
    ASSERT_TRUE(reached) << "the window never showed the editor";
    // Reports every failure gathered on the road, each with its picture, and not just the first.
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

} // namespace
