// The preset manager's commands that move presets and banks: its own
// clipboard (copy, cut, paste), deleting presets and the current bank,
// duplicating a bank, the drag and drop of its two views and what a drop
// does. Each command calls one library operation, rebuilds the views from
// the library and leaves one line in the status label.
#include <algorithm>

#include "base/wake_up.h"
#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// A library call can succeed and still fill its error text, so a result line carries both. An
// empty error leaves the text as it is.
std::string withError(std::string text, const std::string& error) {
    if (!error.empty()) text += " - " + error;
    return text;
}

// A bank dropped on a bank: its presets are copied, whatever the modifiers.
void dropBankOnBank(PresetManager& m, int32_t from, int32_t to) {
    // Negative scopes are not banks: -1 for no bank, -2 for the Favourites row. Neither can be
    // copied from or into here.
    if (from < 0 || to < 0) return;
    qva::PresetLibrary& library = *m.library;
    // The id is copied out before the copy runs, because the target's index may differ afterwards;
    // currentBank is then looked up again from it.
    const std::string id = library.data.banks[size_t(to)].id;
    std::string error;
    library.copyBankPresets(from, to, error, false);
    m.currentBank = library.data.bankIndexById(id);
    m.refreshAndSelect(withError("copied the bank's presets into " + id, error), -1);
}

// Presets dropped on Favourites are marked, not copied.
void markFavourite(PresetManager& m, const std::vector<int32_t>& presets) {
    qva::PresetLibrary& library = *m.library;
    // Asked before the first field is written, so a refusal leaves every preset's metadata as it
    // was.
    if (m.refuseMetadataEdit("not marked favourite")) return;
    for (int32_t p : presets) {
        // The field becomes the one-character text "1" whatever it held, so marking a preset twice
        // changes nothing more. The search text is rebuilt for each preset right after its field
        // changes, to keep the two in step.
        library.data.presets[size_t(p)].meta.fields[library.favouriteKey].assign(1, '1');
        library.data.buildSearchText(p);
    }
    m.reselectPresets();
    m.refreshDetails();
    m.saveMetadataAndReport(std::to_string(presets.size()) + " marked favourite");
}

} // namespace

// ---- shared steps ----

int32_t PresetManager::scopeOfItem(const ItemIndex& item) const {
    // Turns a tree item into a bank index that can be used on the banks without another range
    // check. With three banks, scope 3 gives -1 and scope 2 stays 2. Negative scopes pass through,
    // so callers can still tell Favourites (-2) from nothing (-1).
    if (item.source != &bankSource) return -1;
    const int32_t scope = BankTreeSource::scopeOf(item);
    if (scope >= 0 && (!library || size_t(scope) >= library->data.banks.size())) return -1;
    return scope;
}

// The current bank if it can be written, otherwise the user bank. A currentBank of -1 or -2 also
// ends at the user bank. The result is negative if that bank is not found, so callers have to test
// it.
int32_t PresetManager::pasteTargetBank() const {
    if (!library) return -1;
    const qva::LibraryData& data = library->data;
    if (currentBank >= 0 && size_t(currentBank) < data.banks.size() &&
        !data.banks[size_t(currentBank)].readOnly)
        return currentBank;
    return data.bankIndexById(library->userBankName);
}

// Gives current preset indices in clipboard order. Entries that can no longer be found are
// dropped, so the result may be shorter than the clipboard. The stored index is only a hint: if a
// preset copied at index 7 now sits at 9, the path at 7 no longer matches and the search by path
// returns 9.
void PresetManager::resolveClipboard(std::vector<int32_t>& out) const {
    out.clear();
    if (!library) return;
    const std::vector<qva::PresetRec>& presets = library->data.presets;
    out.reserve(clipboard.size());
    for (const ClipboardEntry& e : clipboard) {
        // Still there: the preset it names (and so the first of its path
        // or program, as no two user presets share a path).
        if (e.preset >= 0 && size_t(e.preset) < presets.size() &&
            presets[size_t(e.preset)].program == e.program &&
            (e.program >= 0 || presets[size_t(e.preset)].path == e.path)) {
            out.push_back(e.preset);
            continue;
        }
        // A negative program marks a user preset, which is known by its path; the others are
        // searched for by program number.
        if (e.program < 0) {
            if (const int32_t p = library->data.userPresetAt(e.path); p >= 0) out.push_back(p);
            continue;
        }
        const auto at = std::find_if(presets.begin(), presets.end(),
                                     [&](const qva::PresetRec& p) { return p.program == e.program; });
        if (at != presets.end()) out.push_back(int32_t(at - presets.begin()));
    }
}

// The preset is an index into the library as it is after the change, and -1 selects none. The
// views are rebuilt first because the loop reads rows. The status is set last, so it is the line
// left standing.
void PresetManager::refreshAndSelect(const std::string& status, int32_t preset) {
    refreshFromLibrary();
    if (preset >= 0) {
        // There is no stop at the first match: if a preset stands on several rows, scrollToRow
        // ends at the last of them.
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].preset != preset) continue;
            presetList.selectItem(presetSource.childAt(int32_t(r), presetList.rootItem()),
                                  SelectReason::Unknown);
            scrollToRow = int32_t(r);
        }
    }
    // Real banks and Favourites (-2) have a row to select in the tree; for -1 the tree's selection
    // is left alone.
    if (currentBank >= 0 || currentBank == -2)
        bankTree.selectItem(bankSource.indexOfScope(currentBank), SelectReason::Unknown);
    refreshDetails();
    if (!status.empty()) setEditStatus(status);
}

// Copies and moves the writer makes are not saved before it says so
// (OstRoot follows them).
void PresetManager::setEditStatus(const std::string& text) {
    // Asked after the library operation, so the moves it has just queued count too. lastFileEdit
    // keeps the text without the saving note.
    const bool writing = library && library->transfersUnderWay() > 0;
    if (writing) lastFileEdit = text;
    setStatus(writing ? text + " - " + kSavingNote : text);
}

// ---- clipboard ----

void PresetManager::copySelection(bool cut) {
    // A cut only records the presets and sets the flag; nothing moves until the paste. Each entry
    // keeps program, path and index, which resolveClipboard needs to find the preset again after a
    // rescan.
    if (!library) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    clipboard.clear();
    clipboard.reserve(sel.size());
    for (int32_t p : sel) {
        const qva::PresetRec& rec = library->data.presets[size_t(p)];
        clipboard.push_back({rec.program, rec.path, p});
    }
    clipboardIsCut = cut;
    setStatus(std::to_string(clipboard.size()) + (cut ? " cut" : " copied") +
              ": pick a bank (and a slot) and PASTE");
}

void PresetManager::pasteClipboard() {
    if (!library || refuseWhileBusy()) return;
    if (clipboard.empty()) {
        setStatus("nothing to paste");
        return;
    }
    qva::LibraryData& data = library->data;
    const int32_t b = pasteTargetBank();
    // Stays -1, meaning no particular slot, unless the list's current row belongs to the bank
    // being pasted into. When the paste is diverted to the user bank, a slot number of the
    // read-only bank would mean nothing there.
    int32_t slot = -1;
    const ItemIndex current = presetList.currentItem();
    if (current.isValid() && current.source == &presetSource && current.row >= 0 &&
        size_t(current.row) < rows.size() && rows[size_t(current.row)].bank == b)
        slot = int32_t(rows[size_t(current.row)].slot);
    // The bank is found again by its id: the transfer rescans the library.
    const std::string id = b >= 0 ? data.banks[size_t(b)].id : std::string();
    // Where the presets went, and why there when the current bank could
    // not take them.
    std::string where = b >= 0 ? " into " + id : std::string();
    // If the current bank is a real one and was not chosen, pasteTargetBank passed it over for
    // being read-only. With current bank "A" and user bank "U" the text becomes " into U (A is
    // read-only)".
    if (b >= 0 && b != currentBank && currentBank >= 0 && size_t(currentBank) < data.banks.size())
        where += " (" + data.banks[size_t(currentBank)].id + " is read-only)";
    std::vector<int32_t> list;
    resolveClipboard(list);
    const bool cut = clipboardIsCut;
    // A cut can be pasted once, so its entries go as soon as they are resolved into the list. A
    // copy stays for further pastes.
    if (cut) clipboard.clear();
    startTransfer(list, b, slot, cut, id, {"paste", "pasting", " pasted", where});
}

// ---- delete and duplicate ----

namespace {

// A preset the delete takes: a user preset of a bank that is not read-only.
bool deletable(const qva::LibraryData& data, int32_t p) {
    // A program number of 0 or more means a factory program, which has no file to delete. The
    // bank's sign is tested before it is used as an index.
    const qva::PresetRec& rec = data.presets[size_t(p)];
    return rec.program < 0 && rec.bank >= 0 && !data.banks[size_t(rec.bank)].readOnly;
}

// The presets of the selection the delete takes are those of the paths,
// in their order (compared in place: a selection of thousands is not
// copied to find that nothing was armed).
bool deletesPaths(const qva::LibraryData& data, const std::vector<int32_t>& sel,
                  const std::vector<std::string>& paths) {
    // k counts the paths matched so far. For a selection of user preset A, a factory program and
    // user preset B, the paths {A, B} match, as the program is skipped. {B, A} fails on the first
    // comparison, and {A, B, C} fails at the end with k at 2 of 3.
    size_t k = 0;
    for (int32_t p : sel) {
        if (!deletable(data, p)) continue;
        // The size is tested first, so a selection with more deletable presets than paths never
        // reads past the end.
        if (k == paths.size() || data.presets[size_t(p)].path != paths[k]) return false;
        ++k;
    }
    return k == paths.size();
}

} // namespace

std::string PresetManager::whyNothingToDelete() {
    std::vector<int32_t> sel;
    selectedPresets(sel);
    return whyNothingToDelete(sel);
}

std::string PresetManager::whyNothingToDelete(const std::vector<int32_t>& sel) const {
    // An empty answer means the delete can go ahead. One deletable preset is enough: in a mixed
    // selection the others are simply passed over later.
    if (!library || sel.empty()) return "nothing selected";
    const qva::LibraryData& data = library->data;
    const bool any = std::any_of(sel.begin(), sel.end(), [&](int32_t p) { return deletable(data, p); });
    return any ? std::string() : "nothing deleted (factory programs cannot be)";
}

void PresetManager::pressPresetDelete() {
    // The reason is looked for before the button asks for confirmation, so the user is not asked
    // to confirm a delete that would do nothing.
    QVButton* button = presetButtons[3];
    const std::string reason = whyNothingToDelete();
    if (reason.empty()) {
        confirmThenRun(button, [this] { deleteSelectedPresets(); });
        return;
    }
    // An earlier press may have armed the button for another selection. With nothing to delete
    // now, the arm is withdrawn and the caption put back.
    if (armedButton == button) {
        button->setText(armedCaption);
        armedButton = nullptr;
    }
    setStatus(reason);
}

// Into the Trash; what the Trash cannot take asks for a second delete
// within kConfirmSeconds, which deletes it for good.
void PresetManager::deleteSelectedPresets() {
    if (!library || refuseWhileBusy()) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (const std::string reason = whyNothingToDelete(sel); !reason.empty()) {
        setStatus(reason);
        return;
    }
    // Three things must hold: the arm was made for presets (a bank's arm has a bankId), something
    // was armed at all, and the deletable presets selected are exactly those the trash refused.
    // Any other selection goes to the trash as a first delete.
    const bool forGood = deleteForGood.bankId.empty() && deleteForGood.until > 0 &&
                         deletesPaths(library->data, sel, deleteForGood.paths);
    // Cleared only after forGood is worked out, since that reads the paths, and before either
    // branch, so one arm serves one delete at most.
    deleteForGood = {};
    if (forGood) {
        if (armedButton == presetButtons[3]) {
            armedButton->setText(armedCaption);
            armedButton = nullptr;
        }
        const int32_t n = library->deletePresets(sel);
        refreshAndSelect(n != 0 ? std::to_string(n) + " deleted"
                                : std::string("nothing deleted: the files could not be removed"),
                         -1);
        return;
    }
    startTrash(sel);
}

void PresetManager::reportTrashed(int32_t count, const std::vector<std::string>& refused,
                                  const std::string& why, const std::string& lead) {
    const double now = currentTime();
    // With 3 moved and 2 refused the line reads "3 moved to the trash; the trash cannot take 2
    // presets (...)"; with none moved it starts at "the trash cannot take". The "5 s" is typed
    // out, so a change of kConfirmSeconds has to be carried into this text and
    // deleteCurrentBank's.
    const std::string moved = lead + std::to_string(count) + " moved to the trash";
    if (refused.empty()) {
        refreshAndSelect(moved, -1);
        return;
    }
    const size_t n = refused.size();
    const std::string text = (count > 0 ? moved + "; " : lead) + "the trash cannot take " +
                             std::to_string(n) + (n == 1 ? " preset (" : " presets (") + why +
                             "): delete again within 5 s to delete " + (n == 1 ? "it" : "them") + " for good";
    if (count > 0) {
        // The library was scanned again: what stays is selected, for the
        // second delete.
        PresetKeys keys;
        // -1 stands for the program, as refused presets are user presets known by path. They have
        // to be selected again, because deletesPaths compares the next selection with these paths.
        for (const std::string& path : refused) keys.emplace_back(-1, path);
        refreshSelecting(keys);
    }
    armButton(presetButtons[3], now + kConfirmSeconds);
    deleteForGood.paths = refused;
    deleteForGood.until = now + kConfirmSeconds;
    setStatus(text);
}

void PresetManager::deleteCurrentBank() {
    if (!library || refuseWhileBusy() || currentBank < 0 || size_t(currentBank) >= library->data.banks.size())
        return;
    // A copy, because the id is still needed for the message once the bank is gone.
    const std::string id = library->data.banks[size_t(currentBank)].id;
    const double now = currentTime();
    // An arm made for presets leaves bankId empty with until above 0. Without the test for an
    // empty id, a bank with no id would match that arm and be deleted for good.
    const bool forGood = !id.empty() && deleteForGood.bankId == id && deleteForGood.until > 0;
    deleteForGood = {};
    std::string error;
    if (!forGood) {
        bool refused = false;
        // Only a refusal by the trash leads to the second delete. Success and every other failure
        // end here, with the error text shown if there is one.
        if (library->trashBank(currentBank, error, refused) || !refused) {
            currentBank = -1;
            currentBankKey.clear();
            refreshAndSelect(error.empty() ? id + " moved to the trash" : error, -1);
            return;
        }
        // currentBank is left as it is, so the next delete finds the same bank. If another bank is
        // current by then, its id does not match and it is tried in the trash first.
        armButton(bankButtons[3], now + kConfirmSeconds);
        deleteForGood.bankId = id;
        deleteForGood.until = now + kConfirmSeconds;
        setStatus("the trash cannot take " + id + " (" + error +
                  "): delete again within 5 s to delete it for good");
        return;
    }
    if (armedButton == bankButtons[3]) {
        armedButton->setText(armedCaption);
        armedButton = nullptr;
    }
    library->deleteBank(currentBank, error);
    currentBank = -1;
    currentBankKey.clear();
    refreshAndSelect(error.empty() ? "deleted " + id : error, -1);
}

void PresetManager::duplicateCurrentBank() {
    if (!library || refuseWhileBusy() || currentBank < 0) return;
    std::string error;
    const int32_t i = library->duplicateBank(currentBank, error);
    if (i < 0) {
        setStatus("not duplicated: " + error);
        return;
    }
    // Set before the refresh, which selects currentBank in the tree, so the user ends up on the
    // copy.
    currentBank = i;
    const std::string text = withError("copied to " + library->data.banks[size_t(i)].id, error);
    refreshAndSelect(text, -1);
}

// ---- drops ----

void PresetManager::handleDrop(TreeDragData& data, const ItemIndex& target, int32_t position,
                               int32_t modifiers, bool ontoTree) {
    if (!library || refuseWhileBusy()) return;
    qva::LibraryData& lib = library->data;
    // Every effect other than a plain copy counts as a move.
    const bool move = dropEffectFromModifiers(modifiers) != int32_t(kDropCopy);
    if (data.sourceView.get() == &bankTree) {
        // Only the first dragged bank is taken, and -1 stands for an empty drag. A bank released
        // over the preset list does nothing.
        const int32_t from = data.items.empty() ? -1 : scopeOfItem(data.items.front().index());
        if (ontoTree) dropBankOnBank(*this, from, scopeOfItem(target));
        return;
    }
    if (data.sourceView.get() != &presetList) return;
    std::vector<int32_t> dragged;
    // Row numbers are turned into preset indices here, before any operation can rebuild the rows.
    // Rows with no preset are left out.
    for (const ItemRef& ref : data.items) {
        const ItemIndex i = ref.index();
        if (i.source == &presetSource && i.row >= 0 && size_t(i.row) < rows.size() &&
            rows[size_t(i.row)].preset >= 0)
            dragged.push_back(rows[size_t(i.row)].preset);
    }
    // t is the target bank and s the place in it; s below 0 means no particular place.
    int32_t t = -1, s = -1;
    if (ontoTree) {
        t = scopeOfItem(target);
        if (t == -2) return markFavourite(*this, dragged);
    } else {
        if (target.source != &presetSource || target.row < 0 || size_t(target.row) >= rows.size()) return;
        const PresetRow& row = rows[size_t(target.row)];
        t = row.bank;
        s = int32_t(row.slot);
        // Below the row means the next slot: a drop after slot 4 goes to slot 5. A row without a
        // slot keeps its negative value.
        if (s >= 0 && position == kDropAfterRow) ++s;
        // In a bank without slots the place is the row number, which is used only while the list
        // shows the current bank without bank ids. A drop after row 6 gives 7.
        if (t >= 0 && size_t(t) < lib.banks.size() && !lib.hasSlots(t) && !presetSource.showBankId &&
            t == currentBank)
            s = target.row + (position == kDropAfterRow ? 1 : 0);
    }
    if (t < 0 || size_t(t) >= lib.banks.size() || dragged.empty()) return;
    // Copied before the presets move, because the bank's index is looked up again from it
    // afterwards.
    const std::string id = lib.banks[size_t(t)].id;
    // Onto a bank they go as a paste does, a step a frame.
    if (ontoTree || s < 0) {
        startTransfer(dragged, t, s, move, id,
                      move ? TransferWords{"move", "moving", " moved", " to " + id}
                           : TransferWords{"copy", "copying", " copied", " to " + id});
        return;
    }
    std::vector<int32_t> result;
    std::string error;
    // A drop at a definite place is done at once rather than in steps. The result holds the
    // presets' new indices, and the first of them is selected after the refresh.
    library->placePresets(result, dragged, t, s, move, error);
    currentBank = lib.bankIndexById(id);
    const std::string text =
        withError(std::to_string(result.size()) + (move ? " moved to " : " copied to ") + id, error);
    refreshAndSelect(text, result.empty() ? -1 : result.front());
}

// ---- the views' drag and drop ----

bool PresetManager::Dnd::canDrag(QVTreeView*, const ItemIndex& pressed) {
    // The Favourites row has scope -2 and a row without a preset has a negative index, so neither
    // starts a drag.
    if (!manager || !pressed.isValid()) return false;
    PresetManager& m = *manager;
    if (forBankTree) return pressed.source == &m.bankSource && m.scopeOfItem(pressed) >= 0;
    return pressed.source == &m.presetSource && pressed.row >= 0 && size_t(pressed.row) < m.rows.size() &&
           m.rows[size_t(pressed.row)].preset >= 0;
}

void PresetManager::Dnd::collectDragItems(QVTreeView* view, const ItemIndex& pressed,
                                          std::vector<ItemIndex>& out) {
    out.clear();
    // A Ctrl press that picked the row out of the others drags it alone:
    // Ctrl both adds to the selection and asks for a copy.
    if (view && view->selection.isItemSelected(pressed) && !view->pressAddedItsRow())
        view->getSelectedItems(out);
    // A row outside the selection, or one just picked by Ctrl, is dragged alone; the list is never
    // empty afterwards.
    if (out.empty()) out.push_back(pressed);
}

void PresetManager::Dnd::evaluateDrop(DropVerdict& out, TreeDragData& data, const ItemIndex& target,
                                      int32_t position, int32_t modifiers) {
    // Refusal is the starting point: every early return below leaves it standing.
    out.accept = false;
    out.dropEffect = int32_t(kDropMove);
    if (!manager || !manager->library) return;
    PresetManager& m = *manager;
    const QVTreeView* from = data.sourceView.get();
    int32_t bank = -1;
    if (forBankTree) {
        // The tree takes drops on a row only, never between rows, since a drop there sets no
        // order.
        if (position != kDropOnRow || target.source != &m.bankSource) return;
        bank = m.scopeOfItem(target);
        if (bank == -2) {
            // Favourites takes presets, not banks. The link effect shows that they are marked and
            // stay where they are.
            if (from != &m.presetList) return;
            out.accept = true;
            out.dropEffect = int32_t(kDropLink);
            return;
        }
    } else {
        if (target.source != &m.presetSource || target.row < 0 || size_t(target.row) >= m.rows.size()) return;
        bank = m.rows[size_t(target.row)].bank;
    }
    const std::vector<qva::BankRec>& banks = m.library->data.banks;
    if (bank < 0 || size_t(bank) >= banks.size()) return;
    if (banks[size_t(bank)].readOnly) {
        // Released here, nothing happens: the status line says why.
        if (from == &m.presetList || from == &m.bankTree)
            m.setStatus(banks[size_t(bank)].id + " is read-only: nothing can be dropped into it");
        return;
    }
    if (from == &m.presetList) {
        out.accept = true;
        out.dropEffect = dropEffectFromModifiers(modifiers);
    } else if (from == &m.bankTree && forBankTree && !data.items.empty()) {
        // A bank cannot be dropped on itself, nor can the Favourites row be dragged as one. The
        // effect is a copy whatever the modifiers, matching what dropBankOnBank does.
        const int32_t dragged = m.scopeOfItem(data.items.front().index());
        if (dragged < 0 || dragged == bank) return;
        out.accept = true;
        out.dropEffect = int32_t(kDropCopy);
    }
}

void PresetManager::Dnd::performDrop(TreeDragData& data, const ItemIndex& target, int32_t position,
                                     int32_t modifiers) {
    // forBankTree tells handleDrop which view was dropped on, and so whether the target is a bank
    // or a row of the list.
    if (manager) manager->handleDrop(data, target, position, modifiers, forBankTree);
}

} // namespace qv
