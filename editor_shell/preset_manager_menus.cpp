// The preset manager's two context menus: the bank tree's and the preset
// list's. Each is built when it is asked for, from the manager's state at
// that moment; a chosen entry comes back to the manager as a Click whose id
// is 0x6D00 plus the command number, and runMenuCommand runs it against
// the manager's current state (not the point that was clicked).
#include <algorithm>

#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "presets/strip_menu.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// Each value is the offset a menu entry adds to kMenuIdBase and the number runMenuCommand switches
// on, so the two stay in step only through this list. The order of entries on screen comes from
// the addCommandItem calls, not from these values.
enum Command : int32_t {
    kLoad = 0,
    kRenamePreset = 1,
    kFavourite = 2,
    kCopy = 3,
    kCut = 4,
    kPasteHere = 5,
    kDelete = 6,
    kShowInBank = 7,
    kNewBank = 8,
    kRenameBank = 9,
    kDuplicate = 10,
    kDeleteBank = 11,
    kImport = 12,
    kExport = 13,
    kPasteIntoBank = 14,
    // Tag t has command 256 + t, so 259 toggles tag 3. The range runs through 1023, which gives
    // tag indexes 0 to 767 a command.
    kFirstTag = 256,
    kLastCommand = 1023,
};

} // namespace

// A disabled entry is still appended, so a menu keeps its shape whatever the state. With the base
// 0x6D00, kExport (13) gets the id 0x6D0D.
MenuItem* PresetManager::addCommandItem(MenuItemSource& items, const char* text, int32_t n, bool enabled) {
    auto* item = new MenuItem(jx::ImmutableString(text), QVID(kMenuIdBase + uint32_t(n)),
                              enabled ? 0u : kItemDisabled);
    items.appendItem(item);
    return item;
}

void PresetManager::showBankMenu(WidgetEvent& event) {
    int32_t c = -1;
    const ItemIndex hit = event.item;
    // Beside the rows c stays -1, which leaves only New Bank and Import enabled. A row that was
    // hit is selected now because the commands later work from the tree's current item and
    // currentBank, not from this event.
    if (hit.isValid() && hit.source == &bankSource && hit.row >= 0) {
        c = scopeOfItem(hit);
        bankTree.selectItem(hit, SelectReason::Click);
    }
    const qva::LibraryData& data = library->data;
    // The range check comes first in the chain: `writable` indexes data.banks only when `bank`
    // holds.
    const bool bank = c >= 0 && size_t(c) < data.banks.size();
    const bool writable = bank && !data.banks[size_t(c)].readOnly;
    // The user bank can be pasted into, duplicated and exported, but neither renamed nor deleted.
    const bool user = bank && c == data.bankIndexById(library->userBankName);
    contextItems.clearItems();
    addCommandItem(contextItems, "New Bank", kNewBank, true);
    addCommandItem(contextItems, "Rename  (F2)", kRenameBank, writable && !user);
    addCommandItem(contextItems, "Duplicate", kDuplicate, bank);
    addCommandItem(contextItems, "Paste into Bank", kPasteIntoBank, writable && !clipboard.empty());
    addCommandItem(contextItems, "Export...", kExport, bank);
    addCommandItem(contextItems, "Import...", kImport, true);
    addCommandItem(contextItems, "Delete Bank", kDeleteBank, writable && !user);
    openContextMenu(event.target, {event.x, event.y}, contextItems);
}

void PresetManager::showPresetMenu(WidgetEvent& event) {
    const ItemIndex hit = event.item;
    // The bound against rows.size() is what allows rows[hit.row] to be indexed further down.
    const bool onRow =
        hit.isValid() && hit.source == &presetSource && hit.row >= 0 && size_t(hit.row) < rows.size();
    contextItems.clearItems();
    tagItems.clearItems();
    if (!onRow) {
        // With no row to name a bank, pasteTargetBank decides whether there is somewhere to paste;
        // on a row, that row's own bank decides.
        addCommandItem(contextItems, "Paste here  (Cmd-V)", kPasteHere,
                       !clipboard.empty() && pasteTargetBank() >= 0);
        openContextMenu(event.target, {event.x, event.y}, contextItems);
        return;
    }
    // A click inside a multiple selection keeps it, so the commands apply to all of it. This must
    // come before selectedPresets, or the entries would be enabled for the previous selection.
    if (!presetList.selection.isItemSelected(hit)) presetList.selectItem(hit, SelectReason::Unknown);
    std::vector<int32_t> sel;
    selectedPresets(sel);
    const qva::LibraryData& data = library->data;
    const auto writableBank = [&](int32_t b) {
        return b >= 0 && size_t(b) < data.banks.size() && !data.banks[size_t(b)].readOnly;
    };
    const bool any = !sel.empty(), one = sel.size() == 1;
    const qva::PresetRec* first = any ? &data.presets[size_t(sel.front())] : nullptr;
    // Rename, Cut and Delete are judged by the first selected preset: it needs a negative program
    // and a writable bank. A preset with program 5 leaves them disabled even in a writable bank.
    const bool firstUser = first && first->program < 0 && writableBank(first->bank);
    const bool rowWritable = writableBank(rows[size_t(hit.row)].bank);
    const bool favourite = first && library->isFavourite(sel.front());
    // The tags the first preset carries, then the vocabulary's others.
    std::vector<int32_t> carried;
    if (first)
        for (uint16_t t : first->meta.tags) carried.push_back(t);
    const auto carries = [first](int32_t t) {
        return first && std::find(first->meta.tags.begin(), first->meta.tags.end(), uint16_t(t)) !=
                            first->meta.tags.end();
    };
    // A vocabulary of at most kMaxTagMenuRows tags passes an empty list, so no tag is put ahead; a
    // longer one passes the carried tags to lead.
    const bool firstInOrder = data.tagNames.size() <= kMaxTagMenuRows;
    fillTagMenu(
        tagItems, firstInOrder ? std::vector<int32_t>() : carried, [](int32_t) { return true; }, carries, any,
        false);
    addCommandItem(contextItems, "Load", kLoad, one);
    addCommandItem(contextItems, "Rename  (F2)", kRenamePreset, one && firstUser);
    addCommandItem(contextItems, favourite ? "Remove from Favourites" : "Add to Favourites", kFavourite, any);
    auto* tags = new MenuItem();
    // The submenu refers to tagItems by pointer, so that source has to outlive this call, as
    // contextItems does.
    tags->initSubmenu(jx::ImmutableString("Tags"), &tagItems);
    contextItems.appendItem(tags);
    addCommandItem(contextItems, "Copy  (Cmd-C)", kCopy, any);
    addCommandItem(contextItems, "Cut  (Cmd-X)", kCut, any && firstUser);
    addCommandItem(contextItems, "Paste here  (Cmd-V)", kPasteHere, !clipboard.empty() && rowWritable);
    addCommandItem(contextItems, "Delete", kDelete, any && firstUser);
    // Left out rather than disabled when the list shows no bank ids.
    if (presetSource.showBankId) addCommandItem(contextItems, "Show in its bank", kShowInBank, one);
    openContextMenu(event.target, {event.x, event.y}, contextItems);
}

void PresetManager::openContextMenu(QVWidget* view, WidgetPoint point, MenuItemSource& items) {
    if (!menuStyle || !view) return;
    // The point arrives in the clicked view's coordinates and goes through the root's into the
    // manager's own.
    const WidgetPoint at = convertFromRoot(view->convertToRoot(point));
    auto* menu = new StripMenu(this, QVID("pm-context-menu"), menuStyle, 0);
    menu->defaultLimit.set(menuHost.get());
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt(at, 3);
    request.source = &items;
    request.root = items.rootIndex();
    const QVWidget* top = this;
    while (top->parent) top = top->parent;
    top->makeCreationScope();
    // showMenu may destroy the menu or give it a parent even when it fails. It is deleted here
    // only if it failed, still exists and has no parent; dropping a check would risk a double
    // delete.
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive && !menu->parent) delete menu;
}

void PresetManager::runMenuCommand(int32_t n) {
    // The selection is read again because it may differ from the one the menu was built for, which
    // is why Load and Show in its bank test for a single preset once more.
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (n >= kFirstTag && n <= kLastCommand) {
        toggleTagOnSelection(n - kFirstTag);
        return;
    }
    switch (n) {
    case kLoad:
        if (sel.size() == 1 && onLoadPreset) onLoadPreset(sel.front());
        break;
    case kRenamePreset:
        presetList.startInlineEdit(presetList.currentItem(), 0);
        break;
    case kFavourite:
        markFavourites();
        break;
    case kCopy:
    case kCut:
        copySelection(n == kCut);
        break;
    case kPasteHere:
    case kPasteIntoBank:
        // Both paste entries end in the same call, which is given no row or bank: the target
        // follows from the manager's state.
        pasteClipboard();
        break;
    case kDelete:
        deleteSelectedPresets();
        break;
    case kShowInBank:
        if (sel.size() == 1) showInItsBank(sel.front());
        break;
    case kNewBank:
        makeNewBank();
        break;
    case kRenameBank:
        bankTree.startInlineEdit(bankTree.currentItem(), 0);
        break;
    case kDuplicate:
        // currentBank is negative when no single bank is current, so this and Delete Bank check it
        // again here.
        if (currentBank >= 0) duplicateCurrentBank();
        break;
    case kDeleteBank:
        if (currentBank >= 0) deleteCurrentBank();
        break;
    case kImport:
        importBank();
        break;
    case kExport:
        exportBank();
        break;
    default: // 15 to 255 name nothing
        break;
    }
}

// The index must be valid, as it is used unchecked. Search text, tag filter and favourites filter
// are cleared first, since any of them could keep the preset out of the refreshed list and so from
// being selected.
void PresetManager::showInItsBank(int32_t preset) {
    searchField.setText(jx::ImmutableString());
    clearTagFilter();
    ++quietDepth;
    favouritesOnlyButton->setValue(0);
    --quietDepth;
    currentBank = library->data.presets[size_t(preset)].bank;
    // Derived from currentBank, so it is set after it, and both before the refresh.
    currentBankKey = bankKeyOf(currentBank);
    refreshAndSelect(std::string(), preset);
}

} // namespace qv
