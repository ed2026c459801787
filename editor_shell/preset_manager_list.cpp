// The preset manager's list and details: the rows of the scope or of a
// search, the chips and details widgets made from the vocabulary, the
// details of the first selected preset, and the commands that change
// marks, fields and names.
#include <algorithm>
#include <set>
#include <string_view>

#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"

namespace qv {

namespace {

jx::ImmutableString textOf(std::string_view s) {
    return jx::ImmutableString(jx::StringView(s));
}

// An empty string gives true as well, so an empty search field and one holding nothing but spaces
// both count as no search. A tab is not a space here.
bool onlySpaces(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string foldedAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return out;
}

bool isButtonKind(qva::FieldKind k) {
    return k == qva::FieldKind::Toggle || k == qva::FieldKind::Rating;
}

// A missing key and a stored empty value read the same. The result may refer into the meta's own
// map, so it must not be used after that entry is erased.
const std::string& fieldValue(const qva::PresetMeta& meta, const std::string& key) {
    static const std::string empty;
    const auto it = meta.fields.find(key);
    return it == meta.fields.end() ? empty : it->second;
}

} // namespace

std::string PresetManager::bankKeyOf(int32_t scope) const {
    // The literal is in two parts because a hex escape takes in all the hex digits that follow it:
    // in one piece, the f and the a of favourites would become part of the escape. Scope -1 and
    // indices out of range give an empty key, which refreshFromLibrary reads back as scope -1.
    if (scope == -2) return std::string("\x01") + "favourites";
    if (!library || scope < 0 || size_t(scope) >= library->data.banks.size()) return std::string();
    return library->data.banks[size_t(scope)].id;
}

void PresetManager::selectedPresets(std::vector<int32_t>& out) {
    out.clear();
    // Rows built before the library's last scan (the strip deleted or
    // saved a preset meanwhile) name presets by indices that are no longer
    // theirs: nothing is selected until the list is built again.
    if (!library || rowsScan != library->scanCount) return;
    std::vector<ItemIndex> items;
    presetList.getSelectedItems(items);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const ItemIndex& item : items) {
        if (item.source != &presetSource || item.row < 0 || size_t(item.row) >= rows.size()) continue;
        const int32_t p = rows[size_t(item.row)].preset;
        if (p >= 0) pairs.emplace_back(item.row, p);
    }
    // Sorting by row puts the selection in list order, whatever order the view returns it in.
    // Callers rely on that when they take the first entry: the details show the topmost selected
    // preset, and marking and tagging go by it.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& pr : pairs) out.push_back(pr.second);
}

// library must be set. Scope -2 is not a bank: it becomes bank -1 with the favourites field
// required. With the favourites button on inside bank 4, the query keeps bank 4 and requires the
// field too.
PresetQuery PresetManager::scopeQuery() const {
    PresetQuery query;
    const bool validBank = currentBank >= 0 && size_t(currentBank) < library->data.banks.size();
    query.bank = validBank ? currentBank : -1;
    if (currentBank == -2 || favouritesOnlyButton->getValue() != 0)
        query.requiredField = library->favouriteKey;
    return query;
}

// scopeQuery leaves out the search text and the checked tags, so typing does not make chips come
// and go. Checked tags are added at the end even if no preset in the scope carries them; otherwise
// a filter could be on with no chip to switch it off.
std::vector<bool> PresetManager::chipsShown() const {
    std::vector<bool> shown(library ? library->data.tagNames.size() : 0, false);
    if (!library) return shown;
    std::vector<int32_t> inScope;
    searchPresets(library->data, scopeQuery(), inScope);
    for (int32_t p : inScope)
        for (uint16_t t : library->data.presets[size_t(p)].meta.tags)
            if (t < shown.size()) shown[t] = true;
    for (int32_t t : checkedTags())
        if (t >= 0 && size_t(t) < shown.size()) shown[size_t(t)] = true;
    return shown;
}

void PresetManager::rebuildList(bool keepScroll) {
    if (!library) return;
    rowsScan = library->scanCount;
    const qva::LibraryData& data = library->data;
    PresetQuery query = scopeQuery();
    query.text = std::string(searchField.getText().sv());
    query.tags = checkedTags();
    const bool validBank = query.bank >= 0;
    rows.clear();
    // The bank's own rows are shown when nothing narrows the list. One checked tag, one letter of
    // search text or the favourites button is enough to switch to search results, and so is a
    // scope that is not a bank.
    const bool bankView =
        onlySpaces(query.text) && query.tags.empty() && query.requiredField.empty() && validBank;
    if (bankView) {
        bankRows(data, currentBank, rows);
    } else {
        searchPresets(data, query, matchedPresets);
        for (int32_t p : matchedPresets)
            rows.push_back({p, data.presets[size_t(p)].bank, uint32_t(data.presets[size_t(p)].slot)});
    }
    // presetSource is given a bare pointer to the elements of rows and a count, so rows must not
    // change without another reset that renews both between beginReset and endReset.
    presetSource.beginReset();
    presetSource.library = &library->data;
    presetSource.showBankId = !bankView;
    presetSource.loadedPreset = currentPresetOf ? currentPresetOf() : -1;
    presetSource.favouriteKey = library->favouriteKey;
    presetSource.rows = rows.data();
    presetSource.rowCount = rows.size();
    presetSource.endReset();
    if (!keepScroll) scrollToRow = 0;
    writeSummary(!bankView, bankView ? currentBank : -1);
    enableBankButtons();
    if (chipsShown() != shownChips) layoutPanel(); // the scope or a chip changed which chips show
    // The reset took the selection with it: the details follow.
    refreshDetails();
}

void PresetManager::enableBankButtons() {
    const qva::LibraryData& data = library->data;
    const int32_t b = currentBank;
    const bool valid = b >= 0 && size_t(b) < data.banks.size();
    const bool writable = valid && !data.banks[size_t(b)].readOnly;
    const bool user = valid && b == data.bankIndexById(library->userBankName);
    // Duplicating and exporting are off for scopes -1 and -2 but stay on for a read-only bank.
    // Renaming and deleting also need the bank to be writable and not the one that userBankName
    // names.
    bankButtons[1]->setStateBits(kStateDisabled, b < 0);
    bankButtons[2]->setStateBits(kStateDisabled, !writable || user);
    bankButtons[3]->setStateBits(kStateDisabled, !writable || user);
    bankButtons[5]->setStateBits(kStateDisabled, b < 0);
}

std::vector<int32_t> PresetManager::checkedTags() const {
    std::vector<int32_t> out;
    // A chip's position is its tag's index, and tags past the last chip are kept in
    // hiddenTagFilter. With chips 2 and 5 on and 130 in hiddenTagFilter, the result is {2, 5,
    // 130}.
    for (size_t i = 0; i < chipButtons.size(); ++i)
        if (chipButtons[i]->getValue() != 0) out.push_back(int32_t(i));
    out.insert(out.end(), hiddenTagFilter.begin(), hiddenTagFilter.end());
    return out;
}

void PresetManager::toggleTagFilter(int32_t tag) {
    if (!library || tag < 0 || size_t(tag) >= library->data.tagNames.size()) return;
    if (size_t(tag) < chipButtons.size()) {
        ++quietDepth;
        chipButtons[size_t(tag)]->setValue(chipButtons[size_t(tag)]->getValue() != 0 ? 0 : 1);
        --quietDepth;
    } else if (const auto at = std::find(hiddenTagFilter.begin(), hiddenTagFilter.end(), tag);
               at != hiddenTagFilter.end()) {
        hiddenTagFilter.erase(at);
    } else {
        hiddenTagFilter.push_back(tag);
    }
    layoutPanel();
    rebuildList(false);
}

// The list is not rebuilt here: the caller has to do that afterwards, as revealCurrentPreset does.
void PresetManager::clearTagFilter() {
    ++quietDepth;
    for (QVButton* c : chipButtons) c->setValue(0);
    --quietDepth;
    hiddenTagFilter.clear();
}

// Tags in first head the menu without regard to include or the search text; the others follow in
// index order. tagMenuTags is left holding the tags in the order of the rows. library must be set.
void PresetManager::fillTagMenu(MenuItemSource& items, const std::vector<int32_t>& first,
                                const std::function<bool(int32_t)>& include,
                                const std::function<bool(int32_t)>& checked, bool enabled, bool filters) {
    const qva::LibraryData& data = library->data;
    const std::string text = foldedAscii(searchField.getText().sv());
    // Spaces at both ends are cut off: for "  warm pad " from is 2 and the last other character is
    // at 9, so 9 + 1 - 2 = 8 characters remain. They are looked for as one piece, not word by
    // word.
    const size_t from = text.find_first_not_of(' ');
    const std::string words =
        from == std::string::npos ? std::string() : text.substr(from, text.find_last_not_of(' ') + 1 - from);
    // A long vocabulary is narrowed by the search text.
    const bool anyWord = !words.empty() && data.tagNames.size() > kMaxTagMenuRows;
    const auto holdsText = [&](const std::string& name) {
        return !anyWord || foldedAscii(name).find(words) != std::string::npos;
    };
    tagMenuTags.clear();
    std::vector<bool> listed(data.tagNames.size());
    for (int32_t t : first)
        if (t >= 0 && size_t(t) < listed.size() && !listed[size_t(t)] &&
            tagMenuTags.size() < kMaxTagMenuRows) {
            // A tag is marked as listed when it gets a row. One from first that finds the menu
            // full stays unmarked, so the loop below meets it again and can count it in left.
            listed[size_t(t)] = true;
            tagMenuTags.push_back(t);
        }
    size_t left = 0;
    for (size_t i = 0; i < data.tagNames.size(); ++i) {
        if (listed[i] || !include(int32_t(i)) || !holdsText(data.tagNames[i])) continue;
        if (tagMenuTags.size() < kMaxTagMenuRows)
            tagMenuTags.push_back(int32_t(i));
        else
            ++left;
    }
    for (size_t row = 0; row < tagMenuTags.size(); ++row) {
        const int32_t t = tagMenuTags[row];
        const uint32_t flags =
            kItemCheckBox | (checked(t) ? kItemChecked : 0u) | (enabled ? 0u : kItemDisabled);
        // Ids for marking are split at 768: tag 767 gets kTagIdBase + 767 and tag 768 gets
        // kMarkTagIdBase + 768. onEvent turns the second kind back into a tag by its offset.
        const uint32_t id = filters   ? kFilterTagIdBase + uint32_t(t)
                            : t < 768 ? kTagIdBase + uint32_t(t)
                                      : kMarkTagIdBase + uint32_t(t);
        items.appendItem(
            new MenuItem(jx::ImmutableString(jx::StringView(data.tagNames[size_t(t)])), QVID(id), flags));
    }
    // Both notes are disabled rows with the same id, which does not clash because they exclude
    // each other: the first needs tags left over, the second a menu without tags.
    if (left > 0)
        items.appendItem(new MenuItem(
            jx::ImmutableString(std::to_string(left) + " more: type part of a name in the search field"),
            QVID(kMenuIdBase + 15), kItemDisabled));
    else if (tagMenuTags.empty())
        items.appendItem(new MenuItem(
            jx::ImmutableString(anyWord ? "no other tag holds the search text" : "no other tags"),
            QVID(kMenuIdBase + 15), kItemDisabled));
}

void PresetManager::showTagFilterMenu() {
    if (!library) return;
    const std::vector<int32_t> on = checkedTags();
    // The tags some preset in the scope carries (or that are on) whose chips
    // are not in the row; those that are on first.
    const auto hidden = [this](int32_t t) {
        if (size_t(t) >= shownChips.size() || !shownChips[size_t(t)]) return false;
        return size_t(t) >= chipButtons.size() || chipButtons[size_t(t)]->getRect().width == 0;
    };
    std::vector<int32_t> first;
    for (int32_t t : on)
        if (hidden(t)) first.push_back(t);
    contextItems.clearItems();
    tagItems.clearItems();
    fillTagMenu(
        contextItems, first, hidden,
        [&on](int32_t t) { return std::find(on.begin(), on.end(), t) != on.end(); }, true, true);
    openContextMenu(moreTagsChip, {0, moreTagsChip->getRect().height}, contextItems);
}

void PresetManager::rebuildChips() {
    if (!library) return;
    // The checked tags are read before clearBuilt, since they come from the values of the chips
    // about to be replaced. They are carried over by index.
    const std::vector<int32_t> on = checkedTags();
    clearBuilt();
    const qva::LibraryData& data = library->data;
    hiddenTagFilter.clear();
    for (int32_t t : on)
        if (size_t(t) >= kMaxTagWidgets && size_t(t) < data.tagNames.size()) hiddenTagFilter.push_back(t);
    for (size_t i = 0; i < data.tagNames.size() && i < kMaxTagWidgets; ++i) {
        auto make = [&](const char* tooltip) {
            auto* b = new QVButton();
            b->flags &= ~kFocusable;
            b->addClass(QVID("pm-chip"));
            b->setToggleMode(true);
            b->setText(textOf(data.tagNames[i]));
            setTooltip(b, jx::ImmutableString(tooltip));
            return b;
        };
        QVButton* chip = make("Only presets with this tag");
        ++quietDepth;
        if (std::find(on.begin(), on.end(), int32_t(i)) != on.end()) chip->setValue(1);
        --quietDepth;
        insertChild(chip, 0, nullptr, 0);
        // One chip and one tag button are made per tag and pushed in step, so both vectors are
        // indexed by tag. checkedTags, toggleTagFilter and onButtonClick depend on that.
        chipButtons.push_back(chip);
        QVButton* tag = make("Tag the selected presets");
        detailsContent.insertChild(tag, 0, nullptr, 0);
        tagButtons.push_back(tag);
    }
    for (size_t i = 0; i < data.fieldDefs.size(); ++i) {
        const qva::FieldDef& def = data.fieldDefs[i];
        auto* caption = new QVLabel();
        caption->addClass(QVID("pm-caption"));
        caption->flags |= kIgnoreInput;
        caption->setText(textOf(def.label));
        detailsContent.insertChild(caption, 0, nullptr, 0);
        fieldCaptions.push_back(caption);
        QVWidget* editor = nullptr;
        if (isButtonKind(def.kind)) {
            // A toggle reads "ON" in both states: its checked look says
            // which it is in.
            auto* b = new QVButton();
            b->flags &= ~kFocusable;
            b->addClass(QVID("pm-chip"));
            // A rating button stays an ordinary one: its press comes as a Click, and
            // applyFieldToSelection works out the next value instead of reading the button's
            // state.
            b->setToggleMode(def.kind == qva::FieldKind::Toggle);
            b->setText(jx::ImmutableString(def.kind == qva::FieldKind::Toggle ? "ON" : "-"));
            editor = b;
        } else {
            auto* f = new qva::PmField();
            f->addClass(QVID("pm-field"));
            if (def.kind == qva::FieldKind::LongText) f->setMultiline(true);
            f->onCommit = [this, i] { applyFieldToSelection(int32_t(i)); };
            f->commitOnFocusLoss = true;
            editor = f;
        }
        detailsContent.insertChild(editor, 0, nullptr, 0);
        fieldWidgets.push_back(editor);
    }
    layoutPanel();
}

void PresetManager::refreshDetails() {
    if (!library) return;
    const qva::LibraryData& data = library->data;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    const int32_t p = sel.empty() ? -1 : sel.front();
    const qva::PresetRec* rec = p >= 0 ? &data.presets[size_t(p)] : nullptr;
    nameField.setText(rec ? textOf(rec->name) : jx::ImmutableString());
    nameField.setReadOnly(!rec || rec->program >= 0);
    std::string caption;
    if (!rec) {
        caption = currentBank == -2 ? "Favourites" : currentBank < 0 ? "All Presets" : bankKeyOf(currentBank);
    } else {
        caption = rec->bank >= 0 ? data.banks[size_t(rec->bank)].id : std::string();
        if (sel.size() > 1) caption += "   (+" + std::to_string(sel.size() - 1) + " more)";
    }
    captionLabel.setText(textOf(caption));
    // Without the quiet section, the setValue calls below would look like presses to onEvent, and
    // showing a preset would change the tags and fields of the selection.
    ++quietDepth;
    for (size_t i = 0; i < tagButtons.size(); ++i) {
        const bool carries = rec && std::find(rec->meta.tags.begin(), rec->meta.tags.end(), uint16_t(i)) !=
                                        rec->meta.tags.end();
        tagButtons[i]->setValue(carries ? 1 : 0);
        tagButtons[i]->setStateBits(kStateDisabled, !rec);
    }
    for (size_t i = 0; i < fieldWidgets.size() && i < data.fieldDefs.size(); ++i) {
        const qva::FieldDef& def = data.fieldDefs[i];
        const std::string value = rec ? fieldValue(rec->meta, def.key) : std::string();
        QVWidget* w = fieldWidgets[i];
        if (def.kind == qva::FieldKind::Toggle && !jx::typedObjectCast<qva::PmField>(w))
            w->setValue(!value.empty() && value != "0" ? 1 : 0);
        else if (!jx::typedObjectCast<qva::PmField>(w))
            w->setText(textOf(ratingStars(value)));
        else
            w->setText(textOf(value));
        if (auto* field = jx::typedObjectCast<qva::PmField>(w)) field->setReadOnly(!rec);
        w->setStateBits(kStateDisabled, !rec);
    }
    --quietDepth;
}

void PresetManager::refreshFromLibrary(bool keepScroll) {
    if (!library) return;
    qva::LibraryData& data = library->data;
    // The id of the bank now at currentBank wins over currentBankKey. After a new scan the caller
    // must first correct currentBank, as commitBankRename does, or set it to -1 so that the key
    // counts, as refreshSelecting does.
    const std::string key = currentBank >= 0 && size_t(currentBank) < data.banks.size()
                                ? data.banks[size_t(currentBank)].id
                                : currentBankKey;
    // Expansion is saved by bank id, from the banks the tree still shows, before setBanks changes
    // them; an index may mean another bank afterwards. While bankSource has no banks, the ids
    // already in expandedBankIds are used.
    if (!bankSource.banks.empty()) {
        expandedBankIds.clear();
        for (size_t i = 0; i < bankSource.banks.size(); ++i)
            if (bankTree.isExpandedOrDefault(bankSource.indexOfScope(int32_t(i))))
                expandedBankIds.push_back(bankSource.banks[i].id);
    }
    bankSource.setBanks(&data.banks);
    for (const std::string& id : expandedBankIds)
        if (const int32_t b = data.bankIndexById(id); b >= 0)
            bankTree.setExpanded(bankSource.indexOfScope(b), true);
    if (key == bankKeyOf(-2))
        currentBank = -2;
    else if (key.empty())
        currentBank = -1;
    else
        currentBank = data.bankIndexById(key);
    currentBankKey = bankKeyOf(currentBank);
    // The chips come before the list, since rebuildList reads the checked tags from them.
    rebuildChips();
    rebuildList(keepScroll);
    refreshDetails();
}

// Program and path still identify a preset after a scan, when its index may not. The keys have to
// be taken before the scan: afterwards selectedPresets gives nothing until the list is rebuilt.
// refreshSelecting then uses them.
void PresetManager::selectedPresetKeys(PresetKeys& out) {
    out.clear();
    if (!library) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    for (int32_t p : sel) {
        const qva::PresetRec& rec = library->data.presets[size_t(p)];
        out.emplace_back(rec.program, rec.path);
    }
}

void PresetManager::refreshSelecting(const PresetKeys& keys) {
    if (!library) return;
    // The library was scanned again under the views: the scope is found by
    // the id of the bank the tree showed, not by its index, which may now
    // be another bank's (a bank folder came or went).
    if (currentBank >= 0 && size_t(currentBank) < bankSource.banks.size()) {
        currentBankKey = bankSource.banks[size_t(currentBank)].id;
        currentBank = -1;
    }
    refreshFromLibrary(true);
    const std::vector<qva::PresetRec>& presets = library->data.presets;
    std::set<std::pair<int32_t, std::string_view>> wanted;
    for (const auto& [program, path] : keys) wanted.emplace(program, path);
    // The first match replaces whatever is selected and the others are added to it. If no row
    // matches, because the presets are gone or filtered out, nothing is selected here.
    bool first = true;
    for (size_t r = 0; r < rows.size() && !keys.empty(); ++r) {
        const int32_t p = rows[r].preset;
        if (p < 0) continue;
        if (wanted.count({presets[size_t(p)].program, presets[size_t(p)].path}) == 0) continue;
        presetList.selectItemWithAction(presetSource.childAt(int32_t(r), presetList.rootItem()),
                                        first ? SelectActionReplace : SelectActionAdd, SelectReason::Unknown);
        first = false;
    }
}

// The library must not have been scanned since the list was built, as presets are found again by
// index. A preset that the rebuild leaves out also leaves the selection: one unmarked in the
// favourites scope has no row any more.
void PresetManager::reselectPresets() {
    std::vector<int32_t> sel;
    selectedPresets(sel);
    rebuildList(true);
    const std::set<int32_t> wanted(sel.begin(), sel.end());
    bool first = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].preset < 0 || wanted.count(rows[r].preset) == 0) continue;
        presetList.selectItemWithAction(presetSource.childAt(int32_t(r), presetList.rootItem()),
                                        first ? SelectActionReplace : SelectActionAdd, SelectReason::Unknown);
        first = false;
    }
}

// ---- tags, favourites and fields ----

void PresetManager::makeTag() {
    if (!library) return;
    const std::string name = qva::normaliseTag(std::string(searchField.getText().sv()));
    if (name.empty()) {
        setStatus("type the new tag's name in the search field, then press +");
        return;
    }
    if (refuseMetadataEdit("tag " + name + " not made")) return;
    const int32_t i = library->data.tagIndex(name, true);
    // Left in the field, the new tag's name would act as search text in the rebuild below and
    // narrow the list just when presets are to be picked for it.
    searchField.setText(jx::ImmutableString());
    rebuildChips();
    rebuildList(false);
    refreshDetails();
    const std::string stored = i >= 0 ? library->data.tagNames[size_t(i)] : name;
    saveMetadataAndReport("tag " + stored + " made: select presets and press it on the right");
}

void PresetManager::markFavourites() {
    if (!library) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (sel.empty()) {
        setStatus("select presets to mark");
        return;
    }
    if (refuseMetadataEdit("favourites not changed")) return;
    qva::LibraryData& data = library->data;
    const std::string& key = library->favouriteKey;
    const std::string& first = fieldValue(data.presets[size_t(sel.front())].meta, key);
    // The first selected preset decides for all: with the values "1", none and "1", all three end
    // up unmarked. first may refer into a map that the loop below changes, so mark is worked out
    // before it.
    const bool mark = first.empty() || first == "0";
    for (int32_t p : sel) {
        if (mark)
            data.presets[size_t(p)].meta.fields[key] = "1";
        else
            data.presets[size_t(p)].meta.fields.erase(key);
        // The search text has to follow the change before reselectPresets rebuilds the list, since
        // a search may depend on it.
        data.buildSearchText(p);
    }
    reselectPresets();
    refreshDetails();
    saveMetadataAndReport(std::to_string(sel.size()) + (mark ? " marked favourite" : " no longer favourite"));
}

void PresetManager::toggleTagOnSelection(int32_t tag) {
    if (!library || tag < 0 || size_t(tag) >= library->data.tagNames.size()) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    if (sel.empty() || refuseMetadataEdit("tag " + library->data.tagNames[size_t(tag)] + " not changed"))
        return;
    qva::LibraryData& data = library->data;
    const auto carries = [&](int32_t p) {
        const auto& tags = data.presets[size_t(p)].meta.tags;
        return std::find(tags.begin(), tags.end(), uint16_t(tag));
    };
    // The topmost selected preset decides the direction. When adding, presets that already carry
    // the tag are skipped, so that it does not end up twice on one preset.
    const bool adding = carries(sel.front()) == data.presets[size_t(sel.front())].meta.tags.end();
    for (int32_t p : sel) {
        auto& tags = data.presets[size_t(p)].meta.tags;
        const auto at = carries(p);
        if (adding && at == tags.end()) tags.push_back(uint16_t(tag));
        if (!adding && at != tags.end()) tags.erase(at);
        data.buildSearchText(p);
    }
    refreshDetails();
    reselectPresets();
    saveMetadataAndReport(std::string(adding ? "tagged " : "untagged ") + std::to_string(sel.size()) +
                          " with " + data.tagNames[size_t(tag)]);
}

void PresetManager::applyFieldToSelection(int32_t field) {
    if (!library) return;
    std::vector<int32_t> sel;
    selectedPresets(sel);
    qva::LibraryData& data = library->data;
    if (sel.empty() || field < 0 || size_t(field) >= data.fieldDefs.size()) return;
    const qva::FieldDef def = data.fieldDefs[size_t(field)];
    if (refuseMetadataEdit(def.label + " not set")) return;
    QVWidget* w = size_t(field) < fieldWidgets.size() ? fieldWidgets[size_t(field)] : nullptr;
    std::string value;
    // A toggle has already switched when this runs, so its new state is what gets stored. A rating
    // goes on from the first preset's value, and all selected presets get that same result,
    // whatever they had before.
    if (w && !jx::typedObjectCast<qva::PmField>(w))
        value = def.kind == qva::FieldKind::Toggle
                    ? (w->getValue() != 0 ? "1" : "")
                    : nextRating(fieldValue(data.presets[size_t(sel[0])].meta, def.key));
    else if (w)
        value = std::string(w->getText().sv());
    for (int32_t p : sel) {
        // An empty value removes the entry instead of storing an empty string; fieldValue reads
        // both the same way.
        if (value.empty())
            data.presets[size_t(p)].meta.fields.erase(def.key);
        else
            data.presets[size_t(p)].meta.fields[def.key] = value;
        data.buildSearchText(p);
    }
    refreshDetails();
    reselectPresets();
    saveMetadataAndReport(def.label + " set on " + std::to_string(sel.size()));
}

} // namespace qv
