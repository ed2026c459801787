// The preset manager's event routing, preview on select, the two-press
// DELETE, its closing, show and hide animation, the opening reveal of the
// loaded preset and the upkeep it does once per frame.
#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/wake_up.h"
#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_event.h"
#include "ui/lists/trees/tree_rows.h"

namespace qv {

namespace {

bool inside(const QVWidget* outer, const QVWidget* w) {
    return w && (w == outer || QVWidget::isAncestorOf(outer, w));
}

// s is the UI scale: at 1.5 the manager sits 42 units lower, while 0.985 is a ratio and needs no
// scaling. The origin is the same as in shownTransform, so an animation between the two changes
// nothing but scale and offset.
RenderTransform hiddenTransform(float s) {
    RenderTransform t;
    t.scale = 0.985f;
    t.translateY = 28.0f * s;
    t.originX = 0.5f;
    t.originY = 1.0f;
    return t;
}

RenderTransform shownTransform() {
    RenderTransform t;
    t.originX = 0.5f;
    t.originY = 1.0f;
    return t;
}

} // namespace

// The first test that fits takes the event, so the order matters. The clicks of the list and of
// the menu id ranges have to be dealt with before the last Click test, which returns whatever
// onButtonClick says, and that method knows nothing but button pointers.
bool PresetManager::onEvent(WidgetEvent& event) {
    QVWidget* t = event.target;
    if (takeFileDrop(event)) return true;
    if (event.type == kEventKeyDown && event.key == key::kEsc) {
        // Escape undoes one layer per press: a running long edit is cancelled first, then the
        // search text is cleared, and with neither left the manager closes. Text made of spaces
        // has a length too and takes a press of its own.
        if (longEdit) {
            cancelLongEdit();
        } else if (searchField.getText().length() == 0) {
            closeManager();
        } else {
            searchField.setText(jx::ImmutableString());
            rebuildList(false);
        }
        return true;
    }
    if (event.type == kEventChanged && t == &searchField) {
        rebuildList(false);
        return true;
    }
    if (event.type == kEventChanged && t == &bankTree) {
        const ItemIndex current = bankTree.currentItem();
        const int32_t scope = current.isValid() ? BankTreeSource::scopeOf(current) : -1;
        // The comparison keeps a selection made in code from rebuilding the list a second time:
        // revealCurrentPreset sets currentBank before it selects the bank's row, so a Changed
        // event from that row finds the scope unchanged. An invalid current item stands for scope
        // -1, all presets.
        if (scope != currentBank) {
            currentBank = scope;
            currentBankKey = bankKeyOf(scope);
            rebuildList(false);
            refreshDetails();
        }
        return true;
    }
    if (event.type == kEventChanged && t == &presetList) {
        refreshDetails();
        // refId carries the reason for the selection here. Code that restores a selection passes
        // SelectReason::Unknown, which previewSelection turns away, so no preset is loaded by it;
        // stepFromSearch passes Key and is treated like a step made in the list itself.
        previewSelection(QVTreeView::selectReasonFromId(QVID(event.refId)));
        return true;
    }
    if (event.type == kEventClick && t == &presetList && event.refId < 0x6D00 &&
        event.item.source == &presetSource && event.item.row >= 0 && size_t(event.item.row) < rows.size()) {
        const int32_t p = rows[size_t(event.item.row)].preset;
        // A count of 0, or of 2 and more, loads at once, whether or not preview is on. A count of
        // 1 is left to the preview rules below, and a negative one loads nothing. A row whose
        // preset is below 0 does not stand for a preset.
        if (p >= 0 && event.count >= 0 && event.count != 1 && onLoadPreset) onLoadPreset(p);
        // A single click on the row already selected (a paste or a drop
        // selected it) loads it as a click that selects it does.
        if (p >= 0 && event.count == 1) {
            std::vector<int32_t> sel;
            selectedPresets(sel);
            if (sel.size() == 1 && sel.front() == p) previewSelection(SelectReason::Click);
        }
        return true;
    }
    if (event.type == kEventContextMenu) return routeContextMenu(event);
    if (event.type == kEventClick && event.refId >= kMenuIdBase && event.refId - kMenuIdBase <= 1023) {
        runMenuCommand(int32_t(event.refId - kMenuIdBase));
        return true;
    }
    if (event.type == kEventClick && event.refId >= kFilterTagIdBase &&
        event.refId < kMarkTagIdBase + 0x10000) {
        // The filter ids lie below the mark ids and the offset is the tag's index:
        // kFilterTagIdBase + 5 toggles the filter for tag 5, kMarkTagIdBase + 800 toggles tag 800
        // on the selection. fillTagMenu hands out these ids, so both places must change together.
        const bool filters = event.refId < kMarkTagIdBase;
        const auto tag = int32_t(event.refId - (filters ? kFilterTagIdBase : kMarkTagIdBase));
        if (filters)
            toggleTagFilter(tag);
        else
            toggleTagOnSelection(tag);
        return true;
    }
    if (event.type == kEventKeyDown && (event.key == key::kUp || event.key == key::kDown) &&
        inside(&searchField, t)) {
        stepFromSearch(event.key == key::kDown);
        return true;
    }
    if (event.type == kEventShortcut && inside(&presetList, t) && runShortcut(event.refId)) return true;
    // A toggle-mode button takes its own click and reports its new value
    // with a Changed event; values set by the manager itself are not presses.
    if (event.type == kEventChanged && isOwnToggle(t)) return quietDepth > 0 || onButtonClick(t);
    if (event.type == kEventClick) return onButtonClick(t);
    return false;
}

// Files dragged in from another program are bank files to import, as
// IMPORT imports the one chosen in its dialog; each one dropped is read
// into a new bank.
bool PresetManager::takeFileDrop(WidgetEvent& event) {
    DragSession* session = getDragFiles(event);
    auto* files = session ? jx::typedObjectCast<DragFileList>(session->dragData) : nullptr;
    if (!files || event.type == kEventDragLeave) return false;
    // Without a library to import into, or with an empty path list, the drag is answered with
    // kDropNone. It still counts as handled, and a drop then does nothing.
    const bool accepted = library && !files->paths.empty();
    if (event.type != kEventDragDrop) {
        session->setDropEffect(accepted ? kDropCopy : kDropNone);
        return true;
    }
    if (accepted) importDroppedFiles(files->paths);
    return true;
}

bool PresetManager::runShortcut(uint32_t id) {
    if (id == QVID("copy").value || id == QVID("cut").value) {
        copySelection(id == QVID("cut").value);
    } else if (id == QVID("paste").value) {
        pasteClipboard();
    } else if (id == QVID("delete").value) {
        deleteSelectedPresets();
    } else {
        return false;
    }
    return true;
}

bool PresetManager::routeContextMenu(WidgetEvent& event) {
    QVWidget* t = event.target;
    if (t != &presetList && t != &bankTree) {
        // A row's own widgets: the view sends the menu request for the row.
        for (QVWidget* w = t; w && w != this; w = w->parent)
            if (jx::typedObjectCast<QVVirtualTreeRow>(w)) return true;
    }
    if (inside(&presetList, t)) {
        showPresetMenu(event);
        return true;
    }
    if (inside(&bankTree, t)) {
        showBankMenu(event);
        return true;
    }
    return false;
}

// A rating button is not in toggle mode, so it fails here and its press reaches onButtonClick as a
// Click instead. The const_cast serves the type test alone; nothing is written through it.
bool PresetManager::isOwnToggle(const QVWidget* t) const {
    auto* b = jx::typedObjectCast<QVButton>(const_cast<QVWidget*>(t));
    if (!b || !b->getToggleMode()) return false;
    return t == previewButton || t == favouritesOnlyButton ||
           std::find(chipButtons.begin(), chipButtons.end(), t) != chipButtons.end() ||
           std::find(tagButtons.begin(), tagButtons.end(), t) != tagButtons.end() ||
           std::find(fieldWidgets.begin(), fieldWidgets.end(), t) != fieldWidgets.end();
}

bool PresetManager::onButtonClick(QVWidget* t) {
    if (!t) return false;
    if (t == closeButton) {
        closeManager();
    } else if (t == previewButton) {
        setStatus(previewButton->getValue() != 0 ? "preview on: a selected preset loads"
                                                 : "preview off: Enter or a double click loads");
    } else if (t == favouritesOnlyButton) {
        rebuildList(false);
    } else if (t == makeTagButton) {
        makeTag();
    } else if (t == moreTagsChip) {
        showTagFilterMenu();
    } else if (t == bankButtons[2]) {
        if (currentBank >= 0) bankTree.startInlineEdit(bankSource.indexOfScope(currentBank), 0);
    } else if (t == bankButtons[0]) {
        makeNewBank();
    } else if (t == bankButtons[1]) {
        duplicateCurrentBank();
    } else if (t == bankButtons[3]) {
        confirmThenRun(bankButtons[3], [this] { deleteCurrentBank(); });
    } else if (t == bankButtons[4]) {
        importBank();
    } else if (t == bankButtons[5]) {
        exportBank();
    } else if (t == presetButtons[0] || t == presetButtons[1]) {
        copySelection(t == presetButtons[1]);
    } else if (t == presetButtons[2]) {
        pasteClipboard();
    } else if (t == presetButtons[3]) {
        pressPresetDelete();
    } else if (t == presetButtons[4]) {
        markFavourites();
    } else if (std::find(chipButtons.begin(), chipButtons.end(), t) != chipButtons.end()) {
        rebuildList(false);
    } else if (const auto at = std::find(tagButtons.begin(), tagButtons.end(), t); at != tagButtons.end()) {
        // rebuildChips adds the tag buttons in the order of tagNames, so a button's position is
        // its tag's index: the button at position 3 works on tag 3. The field widgets below follow
        // fieldDefs in the same way.
        toggleTagOnSelection(int32_t(at - tagButtons.begin()));
    } else if (const auto f = std::find(fieldWidgets.begin(), fieldWidgets.end(), t);
               f != fieldWidgets.end() && !jx::typedObjectCast<qva::PmField>(t)) {
        applyFieldToSelection(int32_t(f - fieldWidgets.begin()));
    } else {
        return std::find(std::begin(bankButtons), std::end(bankButtons), t) != std::end(bankButtons) ||
               std::find(std::begin(presetButtons), std::end(presetButtons), t) != std::end(presetButtons);
    }
    return true;
}

void PresetManager::previewSelection(SelectReason reason) {
    if (previewButton->getValue() == 0 || (reason != SelectReason::Key && reason != SelectReason::Click))
        return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (sel.size() != 1 || !onLoadPreset) return;
    // Selecting the preset that is already loaded does not load it again. A double click does,
    // because onEvent then calls onLoadPreset itself and skips these tests.
    if (currentPresetOf && currentPresetOf() == sel.front()) return;
    onLoadPreset(sel.front());
}

void PresetManager::stepFromSearch(bool down) {
    if (rows.empty()) return;
    const ItemIndex current = presetList.currentItem();
    const int32_t n = int32_t(rows.size());
    // With no current row, Down starts at the first row and Up at the last. Rows with a negative
    // preset are then stepped over: with presets {-1, 7, -1, 9} and row 1 current, Down tries row
    // 2, skips it and lands on row 3. Past either end the method returns and the selection stays.
    int32_t r = current.isValid() && current.source == &presetSource ? current.row + (down ? 1 : -1)
                                                                     : (down ? 0 : n - 1);
    while (r >= 0 && r < n && rows[size_t(r)].preset < 0) r += down ? 1 : -1;
    if (r < 0 || r >= n) return;
    const ItemIndex item = presetSource.childAt(r, presetList.rootItem());
    presetList.selectItem(item, SelectReason::Key);
    presetList.scrollItemIntoView(item);
}

// A press on a button that reads "SURE?" runs the action, however late it
// comes: the upkeep gives a lapsed button its caption back, and until it
// has, the button says that the press acts.
void PresetManager::confirmThenRun(QVButton* button, const std::function<void()>& action) {
    if (button == armedButton) {
        // The caption is put back and armedButton cleared before the action runs, so the action
        // starts with no button armed and lapseConfirmation cannot later replace its status
        // message with "nothing deleted".
        button->setText(armedCaption);
        armedButton = nullptr;
        action();
        return;
    }
    if (armedButton) armedButton->setText(armedCaption);
    armedButton = nullptr;
    armButton(button, currentTime() + kConfirmSeconds);
    // The 5 s here and in lapseConfirmation is plain text, so a change to kConfirmSeconds has to
    // be made in both messages as well.
    setStatus("press DELETE again within 5 s to " + whatDeleteDoes(button));
}

std::string PresetManager::whatDeleteDoes(const QVButton* button) {
    if (button == bankButtons[3]) {
        const bool known = library && currentBank >= 0 && size_t(currentBank) < library->data.banks.size();
        return "move " + (known ? library->data.banks[size_t(currentBank)].id : std::string("the bank")) +
               " and everything in it to the trash";
    }
    if (!library) return "delete the selected presets";
    std::vector<int32_t> sel;
    selectedPresets(sel);
    size_t n = 0;
    for (int32_t p : sel) {
        const qva::PresetRec& rec = library->data.presets[size_t(p)];
        // Factory programs, presets without a bank and those in a read-only bank are not counted.
        // Four selected presets, one of them a factory program and one in a read-only bank, give
        // "move 2 presets to the trash".
        n += rec.program < 0 && rec.bank >= 0 && !library->data.banks[size_t(rec.bank)].readOnly ? 1 : 0;
    }
    return "move " + std::to_string(n) + (n == 1 ? " preset" : " presets") + " to the trash";
}

void PresetManager::lapseConfirmation(double now) {
    if (armedButton && now >= armedUntil) {
        armedButton->setText(armedCaption);
        armedButton = nullptr;
        setStatus("nothing deleted: DELETE was not pressed again within 5 s");
    }
    if (deleteForGood.until > 0 && now >= deleteForGood.until) deleteForGood = {};
}

void PresetManager::armButton(QVButton* button, double until) {
    // Arming the button that is already armed moves the deadline and nothing else. Reading its
    // caption again would store "SURE?" as armedCaption, and the button could not get its real
    // text back.
    if (armedButton != button) {
        if (armedButton) armedButton->setText(armedCaption);
        // A delete waiting for its second press was another button's.
        deleteForGood = {};
        armedCaption = button->getText();
        armedButton = button;
    }
    armedUntil = until;
    button->setText(jx::ImmutableString("SURE?"));
}

// ---- closing, animation and opening ----

void PresetManager::closeManager() {
    if (getVisibility() != 0 || closing) return;
    if (presetList.inlineEditor()) presetList.finishInlineEdit(false, true);
    if (bankTree.inlineEditor()) bankTree.finishInlineEdit(false, true);
    // Input is cut off as the hide begins, but the manager stays visible until updateFrame finds
    // hideDeadline passed and makes it invisible. onClosed is therefore called at the start of the
    // animation, not at its end.
    flags |= kIgnoreInput;
    closing = true;
    animateVisibility(false);
    if (onClosed) onClosed();
}

void PresetManager::animateVisibility(bool show) {
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationOpacity::staticTypeId());
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationRenderTransform::staticTypeId());
    AnimationManager* m = animationManagerIfAny();
    const double now = currentTime();
    if (!m || m->instantDepth() > 0) {
        // With no animation to wait for, the deadline is now, and the next updateFrame finishes a
        // closing. When showing, the value has no effect, as updateFrame looks at it while closing
        // is set.
        hideDeadline = now;
        return;
    }
    const float s = float(uiScale());
    const jx::EasingFunction curve = show ? &managerShowEasing : &managerHideEasing;
    // A hide starts from the opacity the manager has at that moment, so if a show was stopped at
    // 0.4 the fade goes on from 0.4 instead of jumping to 1 first.
    const float from = show ? 0.001f : opacity;
    m->startAnimationWithCurve(new WidgetAnimationOpacity(this, from, show ? 1.0f : 0.001f, false), curve,
                               kAnimSeconds);
    const RenderTransform a = show ? hiddenTransform(s) : shownTransform();
    const RenderTransform b = show ? shownTransform() : hiddenTransform(s);
    m->startAnimationWithCurve(new WidgetAnimationRenderTransform(this, a, b, false), curve, kAnimSeconds);
    if (!show) hideDeadline = now + kAnimSeconds;
}

void PresetManager::revealCurrentPreset() {
    if (!currentPresetOf || !library) return;
    const int32_t p = currentPresetOf();
    qva::LibraryData& data = library->data;
    if (p < 0 || size_t(p) >= data.presets.size()) return;
    const int32_t bank = data.presets[size_t(p)].bank;
    if (bank < 0 || size_t(bank) >= data.banks.size()) return;
    currentBank = bank;
    currentBankKey = data.banks[size_t(bank)].id;
    searchField.setText(jx::ImmutableString());
    clearTagFilter();
    // While quietDepth is above 0, onEvent swallows the Changed event of the manager's own
    // toggles. Without it, switching the favourites button off here would set off a list rebuild
    // before the tree is ready.
    ++quietDepth;
    favouritesOnlyButton->setValue(0);
    --quietDepth;
    std::vector<int32_t> chain;
    // The chain is kept no longer than the number of banks, so parent links that form a loop end
    // the walk instead of hanging it. For a bank with parent 2 and grandparent 0 the chain is {2,
    // 0}, and the reversed loop below expands 0, then 2.
    for (int32_t b = data.banks[size_t(bank)].parent;
         b >= 0 && size_t(b) < data.banks.size() && chain.size() < data.banks.size();
         b = data.banks[size_t(b)].parent)
        chain.push_back(b);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        bankTree.setExpanded(bankSource.indexOfScope(*it), true);
    bankTree.selectItem(bankSource.indexOfScope(bank), SelectReason::Unknown);
    // This call sets scrollToRow to 0, so the search for the preset's row has to come after it and
    // overwrite the value. The scrolling itself waits for updateFrame.
    rebuildList(false);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].preset != p) continue;
        presetList.selectItem(presetSource.childAt(int32_t(r), presetList.rootItem()), SelectReason::Unknown);
        scrollToRow = int32_t(r);
        break;
    }
    scrollToBankPending = true;
    refreshDetails();
}

// ---- renames ----

bool PresetManager::commitPresetRename() {
    // The request is cleared before it is tried, so a rename that fails is not tried again on the
    // next frame. The preset is looked up by key, because its index may have changed since the
    // name was typed. The caller must have checked library.
    const PendingRename pending = pendingPresetRename;
    pendingPresetRename = {};
    const int32_t p = library->findUserPreset(pending.key);
    return p >= 0 && renameAndReport(p, pending.name);
}

bool PresetManager::renameAndReport(int32_t preset, const std::string& name) {
    std::string error;
    int32_t renamed = -1;
    if (library->data.presets[size_t(preset)].program >= 0) {
        setStatus("not renamed: a factory program cannot be renamed");
        return false;
    }
    if (!library->renamePreset(preset, name, error, &renamed)) {
        setStatus("not renamed: " + error);
        return false;
    }
    refreshFromLibrary();
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].preset != renamed) continue;
        presetList.selectItemWithAction(presetSource.childAt(int32_t(r), presetList.rootItem()),
                                        SelectActionAdd, SelectReason::Unknown);
        scrollToRow = int32_t(r);
    }
    if (currentBank >= 0 || currentBank == -2)
        bankTree.selectItem(bankSource.indexOfScope(currentBank), SelectReason::Unknown);
    refreshDetails();
    setEditStatus("renamed");
    return true;
}

void PresetManager::renameFromNameField() {
    if (!library) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (!sel.empty()) renameAndReport(sel.front(), std::string(nameField.getText().sv()));
}

void PresetManager::commitBankRename() {
    const PendingRename pending = pendingBankRename;
    pendingBankRename = {};
    // The name typed for a bank NEW BANK just made names a new bank.
    const bool made = !newBankKey.empty() && pending.key == newBankKey;
    newBankKey.clear();
    const int32_t i = library->data.bankIndexById(pending.key);
    const size_t slash = pending.key.rfind('/');
    // The new name replaces the part after the last slash: key "User/Pads" and name "Leads" give
    // the prefix "User/" and the key "User/Leads". A key without a slash has an empty prefix.
    const std::string prefix = slash == std::string::npos ? std::string() : pending.key.substr(0, slash + 1);
    std::string error;
    if (i < 0 || !library->renameBank(i, pending.name, error)) {
        setStatus(made ? "made " + pending.key + ", not named: " + error : "not renamed: " + error);
        return;
    }
    currentBankKey = prefix + qva::cleanFileName(pending.name);
    // refreshFromLibrary prefers a valid currentBank to currentBankKey, so the index has to be
    // looked up again here; one from before the rename could lead it to another bank.
    currentBank = library->data.bankIndexById(currentBankKey);
    refreshFromLibrary();
    if (currentBank >= 0 || currentBank == -2)
        bankTree.selectItem(bankSource.indexOfScope(currentBank), SelectReason::Unknown);
    refreshDetails();
    setEditStatus(made ? "made bank " + currentBankKey : "bank renamed");
}

// ---- per frame ----

namespace {

bool laidOut(const QVWidget& view) {
    return view.getRect().height > 0 && view.pendingLayoutLevel() == 0;
}

} // namespace

void PresetManager::updateFrame() {
    // A long edit goes on while the drawer is closed too, and so does
    // the upkeep its end left, a part a frame.
    if (settlingLongEdit()) {
        if (library->runDeferredUpkeep()) requestWakeUp();
    } else {
        stepLongEdit(true);
    }
    if (closing && currentTime() >= hideDeadline) {
        closing = false;
        // The frame clock that drives the animations may lag the framework
        // clock: a hide animation still running now would set its last
        // values over the rest state.
        WidgetAnimations::abortAnimationsOf(this, WidgetAnimationOpacity::staticTypeId());
        WidgetAnimations::abortAnimationsOf(this, WidgetAnimationRenderTransform::staticTypeId());
        setVisibility(kInvisible);
        setOpacity(1.0f);
        RenderTransform rest;
        rest.originX = 0.5f;
        rest.originY = 0.5f;
        setRenderTransform(rest);
    }
    lapseConfirmation(currentTime());
    if (detailsLaidOutWidth != detailsPane.getRect().width ||
        detailsLaidOutHeight != detailsPane.getRect().height) {
        const double s = uiScale();
        layoutDetails(s, int32_t(std::lround(s * 24)));
    }
    // What comes before this line runs while the manager is hidden as well; what follows needs it
    // on show. A rename still waiting when the manager closes is therefore kept until it is open
    // again.
    if (getVisibility() != 0 || closing || !currentPresetOf || !library) return;
    // With the selection gone the details take no edits: a field of theirs
    // that kept the keyboard gives it to the search field (a rebuild that
    // selects the same presets again keeps it where it is).
    if (QVWidget* focused = getFocusedWidget(); focused && isAncestorOf(&detailsPane, focused)) {
        std::vector<int32_t> sel;
        selectedPresets(sel);
        if (sel.empty()) setFocusedWidget(&searchField, 0);
    }
    if (editNewBankPending) {
        editNewBankPending = false;
        if (currentBank >= 0) {
            const ItemIndex item = bankSource.indexOfScope(currentBank);
            bankTree.scrollItemIntoView(item);
            bankTree.startInlineEdit(item, 0);
        }
    }
    // A rename typed meanwhile is done once the long edit has ended.
    if (pendingPresetRename.present && !longEdit && !commitPresetRename()) return;
    // A preset rename that failed has already ended this frame's work above. Its request is
    // cleared by then, so the next frame gets as far as this line.
    if (pendingBankRename.present && !longEdit) commitBankRename();
    // Rows are scrolled into view once the views have their size: the frame
    // that opens the manager runs this before the manager is laid out.
    const bool viewsPlaced = laidOut(bankTree) && laidOut(presetList);
    if (scrollToBankPending && viewsPlaced) {
        scrollToBankPending = false;
        if (currentBank >= 0 || currentBank == -2)
            bankTree.scrollItemIntoView(bankSource.indexOfScope(currentBank));
    }
    if (scrollToRow >= 0 && viewsPlaced) {
        if (size_t(scrollToRow) < rows.size())
            presetList.scrollItemIntoView(presetSource.childAt(scrollToRow, presetList.rootItem()));
        scrollToRow = -1;
    }
    const int32_t loaded = currentPresetOf();
    if (loaded != presetSource.loadedPreset) {
        presetSource.loadedPreset = loaded;
        // An empty list is skipped, because its range would run from 0 to -1. Reporting all rows
        // covers both the row of the preset loaded before and that of the one loaded now.
        if (!rows.empty()) presetSource.notifyChanged(presetList.rootItem(), {{0, int32_t(rows.size()) - 1}});
    }
}

} // namespace qv
