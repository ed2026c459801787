#include "editor_shell/preset_save_dialog.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/wake_up.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"
#include "presets/strip_caps.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

constexpr uint32_t kDimColour = 0x96000000;

jx::ImmutableString textOf(std::string_view s) {
    return jx::ImmutableString(jx::StringView(s));
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string ratingText(int32_t rating) {
    return rating > 0 ? std::string(size_t(rating), '*') : "-";
}

void setUpButton(QVButton& b, const char* text, const char* tooltip) {
    b.flags &= ~QVWidget::kFocusable;
    b.addClass(QVID("pm-btn"));
    b.setText(jx::ImmutableString(text));
    if (tooltip) QVWidget::setTooltip(&b, jx::ImmutableString(tooltip));
}

void setUpCaption(QVLabel& l, const char* text) {
    l.addClass(QVID("pm-caption"));
    l.flags |= QVWidget::kIgnoreInput;
    l.setText(jx::ImmutableString(text));
}

// A chip of the box: a tag (its name), the favourite toggle ("ON", its
// checked state drawn by the style) or a rating (its stars).
QVButton* makeChip(const std::string& text, bool toggle) {
    auto* b = new QVButton();
    b->flags &= ~QVWidget::kFocusable;
    b->addClass(QVID("pm-btn"));
    b->addClass(QVID("pm-chip"));
    b->setToggleMode(toggle);
    b->setText(textOf(text));
    return b;
}

bool isButtonKind(qva::FieldKind k) {
    return k == qva::FieldKind::Toggle || k == qva::FieldKind::Rating;
}

// The folder part of a path, "/" for a file at the top.
std::string folderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
}

// Why a preset file of `bytes` bytes cannot be written at `path`, as the
// system says it when asked about the path, its folder and the folder's
// file system; empty when none of these tells.
std::string writeFailureReason(const std::string& path, uint64_t bytes) {
    const std::string folder = folderPart(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (path.size() >= PATH_MAX) return "the path is too long";
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && name.size() > size_t(nameMax)) return "the name is too long";
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode))
        return "it is not a regular file";
    if (::stat(folder.c_str(), &entry) != 0)
        return errno == ENAMETOOLONG ? "the path is too long" : "its folder is not there";
    if (!S_ISDIR(entry.st_mode)) return "its folder is a file";
    if (::access(folder.c_str(), W_OK) != 0) {
        std::string said = std::strerror(errno);
        if (!said.empty() && said[0] >= 'A' && said[0] <= 'Z') said[0] = char(said[0] - 'A' + 'a');
        return said;
    }
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) == 0 &&
        uint64_t(space.f_bavail) * uint64_t(space.f_frsize) < bytes + uint64_t(space.f_frsize))
        return "no space left on the device";
    return {};
}

} // namespace

// ---- state file ----

void parseSaveDialogState(std::string_view text, SaveDialogState& state) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "tree") {
            state.treeShown = value == "1";
        } else if (key == "bank") {
            state.bank = std::string(value);
            state.hasBank = true;
        } else if (key.substr(0, 6) == "field.") {
            state.values[std::string(key.substr(6))] = std::string(value);
        }
    }
}

std::string writeSaveDialogState(const SaveDialogState& state) {
    std::string out = std::string("tree=") + (state.treeShown ? "1" : "0") + "\nbank=" + state.bank + "\n";
    for (const auto& [key, value] : state.values) {
        std::string v = value;
        std::replace(v.begin(), v.end(), '\n', ' ');
        out += "field." + key + "=" + v + "\n";
    }
    return out;
}

// ---- construction ----

PresetSaveDialog::PresetSaveDialog() {
    flags |= kFocusable;
    setVisibility(1);
    ensureIcons();
    box.addClass(QVID("pm-root"));
    box.addClass(QVID("pm-dialog"));
    insertChild(&box, 0, nullptr, 0);
    titleLabel.addClass(QVID("pm-caption"));
    titleLabel.addClass(QVID("pm-title"));
    titleLabel.flags |= kIgnoreInput;
    titleLabel.setText(jx::ImmutableString("SAVE PRESET"));
    setUpCaption(nameCaption, "NAME");
    setUpCaption(tagsCaption, "TAGS");
    setUpCaption(saveToCaption, "SAVE TO");
    whereLabel.addClass(QVID("pm-where"));
    whereLabel.setSqueezable(true);
    statusLabel.addClass(QVID("pm-status"));
    statusLabel.setSqueezable(true);
    for (qva::PmField* f : {&nameField, &tagField}) {
        f->addClass(QVID("pm-field"));
        f->onEscape = [this](WidgetEvent&) { close(); };
    }
    nameField.setFocusSelectAll(true);
    nameField.onCommit = [this] { save(); };
    tagField.setPlaceholder(jx::ImmutableString("+ tag"));
    tagField.onCommit = [this] { addTag(); };
    setUpButton(closeButton, "x", "Close without saving (Esc)");
    setUpButton(chooseButton, "CHOOSE...", "Show the banks, to save somewhere else");
    chooseButton.setToggleMode(true);
    setUpButton(cancelButton, "CANCEL", "Close without saving (Esc)");
    setUpButton(saveButton, "SAVE", "Write the patch playing now (Enter)");
    saveButton.addClass(QVID("pm-save"));
    bankSource.banksOnly = true;
    bankTree.addClass(QVID("pm-banks"));
    bankTree.setTree(true);
    bankTree.setSelectMode(ItemSelectMode::Single);
    bankTree.setSingleClickExpand(true);
    bankTree.setExpandAnim(true);
    bankTree.setSource(&bankSource);
    // A bank is chosen with a click, and the name field keeps the keyboard:
    // the letters typed after the click go on into the name, and Enter
    // saves under it.
    bankTree.flags &= ~kFocusable;
    // The dialog holds the keyboard after a click on a chip, but Tab walks
    // its fields only: past the last one it comes back to the name.
    flags2 |= kSkipInNavigation;
    bandBar.setAxis(1);
    bandBar.setWheel(true);
    bandBar.flags &= ~kFocusable;
    for (QVWidget* w : std::initializer_list<QVWidget*>{
             &titleLabel, &closeButton, &nameCaption, &nameField, &tagsCaption, &tagField, &saveToCaption,
             &whereLabel, &chooseButton, &bankTree, &statusLabel, &cancelButton, &saveButton, &bandBar})
        box.insertChild(w, 0, nullptr, 0);
}

PresetSaveDialog::~PresetSaveDialog() {
    clearBuilt();
    bankTree.setSource(nullptr);
    while (QVWidget* w = box.firstChild()) box.removeChild(w, 0);
    if (box.parent == this) removeChild(&box, 0);
}

void PresetSaveDialog::clearBuilt() {
    for (QVButton* c : tagChips) {
        box.removeChild(c, 0);
        delete c;
    }
    for (QVWidget* w : fieldEditors) {
        box.removeChild(w, 0);
        delete w;
    }
    for (QVLabel* l : fieldCaptions) {
        box.removeChild(l, 0);
        delete l;
    }
    tagChips.clear();
    fieldEditors.clear();
    fieldCaptions.clear();
}

// ---- opening and closing ----

std::string PresetSaveDialog::statePath() const {
    return library ? library->rootFolder() + "/" + stateFileName : std::string();
}

void PresetSaveDialog::open(const jx::Rect& area) {
    if (!library) return;
    library->rescan();
    loadState();
    bankSource.setBanks(&library->data.banks);
    rebuild();
    chosenBank = library->data.bankIndexById(rememberedBank);
    if (chosenBank < 0 || library->data.banks[size_t(chosenBank)].readOnly)
        chosenBank = library->data.bankIndexById(library->userBankName);
    chooseButton.setValue(treeShown ? 1 : 0);
    revealBank();
    resetSaveButton();
    setStatus("");
    setRect(area);
    // A remembered tree is in sight from the start.
    bandOffset_ = 0;
    revealTree_ = treeShown;
    layoutDialog();
    setVisibility(0);
    setFocusedWidget(&nameField, 2);
    nameField.setText(textOf(defaultName()));
    nameField.selectAll();
    openedTags_ = checkedTags();
    openedFields_.clear();
    collectFields(openedFields_);
}

void PresetSaveDialog::hideAndReport() {
    if (!isShown()) return;
    setVisibility(1);
    if (onClosed) onClosed();
}

void PresetSaveDialog::close() {
    hideAndReport();
}

std::string PresetSaveDialog::defaultName() const {
    if (!library) return "User 1";
    for (int32_t n = 1;; ++n) {
        const std::string name = "User " + std::to_string(n);
        const bool taken =
            std::any_of(library->data.presets.begin(), library->data.presets.end(),
                        [&](const qva::PresetRec& p) { return p.program < 0 && p.name == name; });
        if (!taken) return name;
    }
}

// The line is as wide as the layout leaves it: a longer text ends in an
// ellipsis and the tooltip holds it whole.
void PresetSaveDialog::setStatus(const std::string& text) {
    statusLabel.setText(textOf(text));
    QVWidget::setTooltip(&statusLabel, textOf(text));
    // A text longer than the room beside the buttons takes a line of its own.
    if (isShown()) layoutDialog();
}

void PresetSaveDialog::resetSaveButton() {
    replaceArmedUntil = 0;
    folderGoneArmedUntil = 0;
    saveButton.setText(jx::ImmutableString("SAVE"));
}

void PresetSaveDialog::updateFrame() {
    if (replaceArmedUntil <= 0 || currentTime() < replaceArmedUntil) return;
    resetSaveButton();
    setStatus("not replaced: SAVE was not pressed again within 5 s");
}

// ---- state ----

void PresetSaveDialog::loadState() {
    rememberedValues.clear();
    std::vector<uint8_t> bytes;
    if (!library || !qva::readFileToVector(statePath(), bytes)) return;
    SaveDialogState state;
    state.treeShown = treeShown;
    state.bank = rememberedBank;
    parseSaveDialogState(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), state);
    treeShown = state.treeShown;
    rememberedBank = state.bank;
    rememberedValues = std::move(state.values);
}

void PresetSaveDialog::saveState() {
    if (!library) return;
    SaveDialogState state;
    state.treeShown = treeShown;
    state.bank = rememberedBank;
    state.values = rememberedValues;
    const std::string text = writeSaveDialogState(state);
    // A state that could not be written is not worth a message. A link in
    // its place is replaced, never written through. With the editor's
    // writer its thread writes it, after the preset saved before it.
    const std::string path = statePath();
    if (jx::BackgroundWriter* writer = library->metadataWriter) {
        writer->run(path, [path, text](std::string& why) {
            return qva::writeFileInTree(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        &why);
        });
        return;
    }
    qva::writeFileInTree(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// ---- the built part ----

void PresetSaveDialog::rebuild() {
    clearBuilt();
    if (!library) return;
    for (const std::string& tag : library->data.tagNames) {
        QVButton* chip = makeChip(tag, true);
        tagChips.push_back(chip);
        box.insertChild(chip, 0, nullptr, 0);
    }
    const std::vector<qva::FieldDef>& defs = library->data.fieldDefs;
    ratings.assign(defs.size(), 0);
    for (const qva::FieldDef& def : defs) {
        auto* caption = new QVLabel();
        setUpCaption(*caption, upperAscii(def.label).c_str());
        fieldCaptions.push_back(caption);
        box.insertChild(caption, 0, nullptr, 0);
        QVWidget* editor = nullptr;
        if (isButtonKind(def.kind)) {
            const bool toggle = def.kind == qva::FieldKind::Toggle;
            editor = makeChip(toggle ? "ON" : "-", toggle);
        } else {
            auto* field = new qva::PmField();
            field->addClass(QVID("pm-field"));
            if (def.kind == qva::FieldKind::LongText)
                field->setMultiline(true);
            else
                field->onCommit = [this] { save(); };
            field->onEscape = [this](WidgetEvent&) { close(); };
            if (const auto it = rememberedValues.find(def.key); it != rememberedValues.end())
                field->setText(textOf(it->second));
            editor = field;
        }
        fieldEditors.push_back(editor);
        box.insertChild(editor, 0, nullptr, 0);
    }
}

void PresetSaveDialog::updateWhere() {
    if (!library || chosenBank < 0 || size_t(chosenBank) >= library->data.banks.size()) {
        whereLabel.setText(jx::ImmutableString("(no bank)"));
        return;
    }
    const qva::BankRec& bank = library->data.banks[size_t(chosenBank)];
    std::string text = bank.id;
    if (bank.layout && bank.layout->slotCount > 0) {
        const int32_t slot = library->data.firstFreeSlot(chosenBank, 0);
        text += slot < 0 ? "   (full)"
                         : "   slot " +
                               (bank.layout->slotLabel ? bank.layout->slotLabel(slot) : std::to_string(slot));
    }
    whereLabel.setText(textOf(text));
}

void PresetSaveDialog::revealBank() {
    updateWhere();
    if (chosenBank < 0 || size_t(chosenBank) >= bankSource.banks.size()) return;
    std::vector<int32_t> chain;
    for (int32_t b = bankSource.banks[size_t(chosenBank)].parent;
         b >= 0 && size_t(b) < bankSource.banks.size() && chain.size() < bankSource.banks.size();
         b = bankSource.banks[size_t(b)].parent)
        chain.push_back(b);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        bankTree.setExpanded(bankSource.indexOfScope(*it), true);
    const ItemIndex item = bankSource.indexOfScope(chosenBank);
    if (!item.isValid()) return;
    bankTree.selectItem(item, SelectReason::Unknown);
    bankTree.scrollItemIntoView(item);
}

// ---- tags and saving ----

void PresetSaveDialog::addTag() {
    if (!library) return;
    const std::string tag = qva::normaliseTag(std::string(tagField.getText().sv()));
    if (tag.empty()) return;
    std::vector<bool> checked = checkedTags();
    const int32_t index = library->data.tagIndex(tag, true);
    std::string error;
    const bool written = library->saveMetadata(&error);
    if (index >= 0 && size_t(index) >= checked.size()) checked.resize(size_t(index) + 1, false);
    if (index >= 0) checked[size_t(index)] = true;
    std::vector<std::string> texts;
    std::vector<int32_t> values;
    for (QVWidget* e : fieldEditors) {
        texts.emplace_back(e->getText().sv());
        values.push_back(e->getValue());
    }
    const std::vector<int32_t> keptRatings = ratings;
    rebuild();
    const std::vector<qva::FieldDef>& defs = library->data.fieldDefs;
    for (size_t i = 0; i < fieldEditors.size() && i < texts.size(); ++i) {
        const qva::FieldKind kind = defs[i].kind;
        if (kind == qva::FieldKind::Rating) {
            ratings[i] = keptRatings[i];
            fieldEditors[i]->setText(textOf(ratingText(ratings[i])));
        } else if (kind == qva::FieldKind::Toggle) {
            fieldEditors[i]->setValue(values[i]);
        } else {
            fieldEditors[i]->setText(textOf(texts[i]));
        }
    }
    for (size_t i = 0; i < tagChips.size() && i < checked.size(); ++i)
        tagChips[i]->setValue(checked[i] ? 1 : 0);
    tagField.setText(jx::ImmutableString());
    layoutDialog();
    const std::string made = "tag " + (index >= 0 ? library->data.tagNames[size_t(index)] : tag) + " made";
    setStatus(written ? made : made + " - not saved: " + error);
}

void PresetSaveDialog::collectFields(std::vector<std::pair<std::string, std::string>>& out) const {
    const std::vector<qva::FieldDef>& defs = library->data.fieldDefs;
    for (size_t i = 0; i < fieldEditors.size() && i < defs.size(); ++i) {
        std::string value;
        switch (defs[i].kind) {
        case qva::FieldKind::Toggle:
            value = fieldEditors[i]->getValue() != 0 ? "1" : "";
            break;
        case qva::FieldKind::Rating:
            value = ratings[i] != 0 ? std::to_string(ratings[i]) : "";
            break;
        default:
            value = std::string(fieldEditors[i]->getText().sv());
        }
        out.emplace_back(defs[i].key, std::move(value));
    }
}

std::vector<bool> PresetSaveDialog::checkedTags() const {
    std::vector<bool> out;
    for (const QVButton* c : tagChips) out.push_back(c->getValue() != 0);
    return out;
}

void PresetSaveDialog::applyToPreset(int32_t preset,
                                     const std::vector<std::pair<std::string, std::string>>& pairs,
                                     bool replacing) {
    qva::LibraryData& data = library->data;
    qva::PresetMeta& meta = data.presets[size_t(preset)].meta;
    for (size_t t = 0; t < data.tagNames.size(); ++t) {
        const bool want = t < tagChips.size() && tagChips[t]->getValue() != 0;
        const bool opened = t < openedTags_.size() && openedTags_[t];
        if (replacing && want == opened) continue;
        const auto at = std::find(meta.tags.begin(), meta.tags.end(), uint16_t(t));
        if (want && at == meta.tags.end()) meta.tags.push_back(uint16_t(t));
        if (!want && at != meta.tags.end()) meta.tags.erase(at);
        data.buildSearchText(preset);
    }
    for (const auto& [key, value] : pairs) {
        const auto shown = std::find_if(openedFields_.begin(), openedFields_.end(),
                                        [&key = key](const auto& f) { return f.first == key; });
        if (replacing && shown != openedFields_.end() && shown->second == value) continue;
        if (value.empty())
            meta.fields.erase(key);
        else
            meta.fields[key] = value;
        data.buildSearchText(preset);
    }
}

void PresetSaveDialog::save() {
    if (!library) return;
    qva::LibraryData& data = library->data;
    if (chosenBank < 0 || size_t(chosenBank) >= data.banks.size()) {
        setStatus("pick a bank to save into");
        return;
    }
    const qva::BankRec& bank = data.banks[size_t(chosenBank)];
    const bool slotted = bank.layout && bank.layout->slotCount > 0;
    const std::string typed(nameField.getText().sv());
    const std::string cleaned = qva::cleanFileName(typed);
    if (!slotted && cleaned.empty()) {
        setStatus("a preset needs a name");
        return;
    }
    const double now = currentTime();
    // The preset folder went (moved away, removed) while the program ran:
    // a save would make a new one in its place, so it asks first.
    if (library->rootFolderGone() && now >= folderGoneArmedUntil) {
        folderGoneArmedUntil = now + kReplaceSeconds;
        setStatus("the preset folder " + library->rootFolder() +
                  " is gone (moved or removed): SAVE again to make a new one");
        return;
    }
    bool replace = false;
    const auto askToReplace = [&] {
        replaceArmedUntil = now + kReplaceSeconds;
        saveButton.setText(jx::ImmutableString("REPLACE?"));
        setStatus("\"" + cleaned + "\" is in " + bank.id + " already: SAVE again to replace it");
    };
    if (!slotted) {
        const std::string target = bank.folder + "/" + cleaned + library->presetExtension;
        // Armed by a save that found the name taken on disk, or listed. A
        // press while SAVE reads "REPLACE?" replaces, however late: the
        // per-frame upkeep gives a lapsed button its caption back.
        if (replaceArmedUntil > 0) {
            replace = true;
        } else if (library->findUserPreset(target) >= 0) {
            askToReplace();
            return;
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    collectFields(pairs);
    std::string error;
    bool nameTaken = false;
    const int32_t preset = library->savePreset(chosenBank, -1, typed, replace, error, &nameTaken);
    resetSaveButton();
    // Another program saved the name first (since the scan, or while this
    // one wrote): asked as for any name that is there.
    if (preset < 0 && nameTaken && !slotted && !replace) {
        askToReplace();
        return;
    }
    if (preset < 0) {
        // The writer's reason, or a plainer one where the place shows it
        // (a full disk, a missing folder).
        const size_t cut = error.rfind(": ");
        const std::string reason =
            error.rfind("could not write ", 0) == 0 && cut > 16 && library->runtime
                ? writeFailureReason(error.substr(16, cut - 16), library->runtime->stateSize())
                : std::string();
        setStatus("not saved: " + (reason.empty() ? error : error.substr(0, cut + 2) + reason));
        return;
    }
    applyToPreset(preset, pairs, replace);
    const bool metadataWritten = library->saveMetadata(&error);
    for (const auto& [key, value] : pairs)
        if (std::find(rememberedFields.begin(), rememberedFields.end(), key) != rememberedFields.end())
            rememberedValues[key] = value;
    const int32_t savedBank = data.presets[size_t(preset)].bank;
    if (savedBank >= 0 && size_t(savedBank) < data.banks.size())
        rememberedBank = data.banks[size_t(savedBank)].id;
    saveState();
    // The preset is saved; the dialog stays to say that its tags and
    // fields are not written yet, or under which name it went where a file
    // name could not hold the name as typed.
    const std::string savedName = data.presets[size_t(preset)].name;
    if (!metadataWritten)
        setStatus("saved, but not its tags and fields - " + error);
    else if (!slotted && savedName != typed)
        setStatus("saved as \"" + savedName + "\": a file name cannot hold the name as typed");
    else
        hideAndReport();
    if (onSaved) onSaved(preset);
}

// ---- events and painting ----

void PresetSaveDialog::stepRating(size_t editor) {
    ratings[editor] = (ratings[editor] + 1) % 6;
    fieldEditors[editor]->setText(textOf(ratingText(ratings[editor])));
}

bool PresetSaveDialog::onEvent(WidgetEvent& event) {
    QVWidget* t = event.target;
    if (event.type == kEventKeyDown && event.key == key::kEsc) {
        hideAndReport();
        return true;
    }
    // The chips and buttons take no keyboard focus, so after a click on one
    // the dialog holds it; an Enter there saves, as the SAVE button promises.
    // The fields answer Enter themselves: the name and one-line fields save,
    // the tag field adds its tag, and the comment breaks its line.
    if (event.type == kEventKeyDown && event.key == key::kEnter && !event.repeat &&
        !(event.modifiers & (kModCtrl | kModAlt)) && isShown() && !(t && t->isOfType<qva::PmField>())) {
        save();
        return true;
    }
    if (event.type == kEventChanged && t == &nameField) {
        resetSaveButton();
        return false;
    }
    if (event.type == kEventChanged && t == &bandBar) {
        const int32_t offset = int32_t(std::lround(bandBar.getValueDouble()));
        if (offset != bandOffset_) {
            bandOffset_ = offset;
            layoutDialog();
        }
        return true;
    }
    // Rows that do not fit scroll under the wheel, where no widget of them
    // (the tree, a long text field) scrolled itself.
    if (event.type == kEventWheel && isShown() && bandScrollMax_ > 0 && event.wheelY != 0 &&
        !(event.modifiers & (kModCtrl | kModAlt))) {
        scrollBand(event.wheelY > 0 ? 1 : -1);
        return true;
    }
    // The typing keyboard plays nothing while the dialog is open: keys no
    // widget of it took end here. Releases go on, so a note held before it
    // opened still ends.
    // Tab and the other focus keys still move between the fields.
    if ((event.type == kEventKeyDown || event.type == kEventKeyChar) && isShown())
        return !event.isFocusNavigationKey();
    // The toggle takes its own click and reports the new value.
    if ((event.type == kEventChanged || event.type == kEventClick) && t == &chooseButton) {
        if ((chooseButton.getValue() != 0) != treeShown) {
            treeShown = chooseButton.getValue() != 0;
            saveState();
            if (treeShown) revealBank();
            revealTree_ = treeShown;
            layoutDialog();
        }
        return event.type == kEventClick;
    }
    if (event.type == kEventChanged && t == &bankTree) {
        const ItemIndex current = bankTree.currentItem();
        const int32_t scope = BankTreeSource::scopeOf(current);
        if (current.isValid() && current.itemKey >= BankTreeSource::kBankKeyBase && scope != chosenBank) {
            chosenBank = scope;
            resetSaveButton();
            updateWhere();
        }
        return false;
    }
    if (event.type == kEventClick && event.refId == 0) {
        if (t == &closeButton || t == &cancelButton) {
            close();
            return true;
        }
        if (t == &saveButton) {
            save();
            return true;
        }
        const auto at = std::find(fieldEditors.begin(), fieldEditors.end(), t);
        if (at != fieldEditors.end() && library) {
            const size_t i = size_t(at - fieldEditors.begin());
            if (library->data.fieldDefs[i].kind == qva::FieldKind::Rating) stepRating(i);
            return true;
        }
    }
    const bool pointer = event.type == kEventClick || event.type == kEventMouseDown ||
                         event.type == kEventMouseUp || event.type == kEventWheel ||
                         event.type == kEventContextMenu;
    return pointer && t == this;
}

QVWidget* PresetSaveDialog::getFocusTarget(uint32_t reasonFlags) {
    if (!isShown()) return QVWidget::getFocusTarget(reasonFlags);
    QVWidget* focused = getFocusedWidget();
    if (focused && focused != this && isAncestorOf(this, focused)) return focused;
    return &nameField;
}

void PresetSaveDialog::onPaint(DrawList& painter, PaintProps& props) {
    painter.fillRect(0, 0, float(rect.width), float(rect.height), kDimColour);
    QVWidget::onPaint(painter, props);
}

// A new size lays the rows out as opening the dialog at that size would: a
// shown tree is scrolled into sight.
void PresetSaveDialog::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    revealTree_ = treeShown;
    layoutDialog();
}

// ---- layout ----

// The box fits the dialog: where the rows below the name (tags, fields,
// bank and tree) need more room than the dialog leaves between the name and
// the SAVE row, the tree takes the room that is left (three rows at least),
// then the long text fields shrink to one row and the gaps between the rows
// to half, and what still does not fit
// scrolls under the wheel in whole rows (a row not wholly inside its band is
// hidden). The title, the name and the SAVE row stay in sight.
void PresetSaveDialog::layoutDialog() {
    // The box's rows are placed by hand, but a new box size moves and
    // stretches them by their gravity (the tree, which stretches, would
    // grow past the SAVE row and the window): once the box has its size,
    // the rows are placed again.
    const jx::Rect before = box.getRect();
    placeRows();
    const jx::Rect after = box.getRect();
    if (after.width != before.width || after.height != before.height) placeRows();
}

void PresetSaveDialog::placeRows() {
    const double s = layoutScale();
    const auto R = [s](double v) { return int32_t(std::lround(v * s)); };
    const int32_t pad = R(14), row = R(24), gap = R(8), L = R(84), margin = R(12);
    const int32_t W = std::min(R(600), std::max(rect.width - 2 * margin, 0));
    const int32_t F = pad + L, FW = std::max(W - pad - L - pad, 0), E = W - pad;
    titleLabel.setRect({pad, pad, W - 2 * pad - row, row});
    closeButton.setRect({W - row - pad, pad, row, row});
    int32_t y = pad + row + gap + R(4);
    nameCaption.setRect({pad, y, L, row});
    nameField.setRect({F, y, FW, row});
    y += row + gap;
    const int32_t bandTop = y;
    // The status beside CANCEL and SAVE, or on a line of its own above them
    // when its text needs more room than that.
    const int32_t statusRoom = std::max(E - 2 * gap - R(80) - R(72) - pad, 0);
    const bool statusLine = R(double(statusLabel.getText().length()) * 7.5 + 8) > statusRoom;
    const int32_t footer = R(4) + row + pad + (statusLine ? row + R(4) : 0);
    const int32_t view = std::max(rect.height - bandTop - footer, 0);
    // The tree keeps three rows, or the whole band where that is less.
    const int32_t fullTree = R(190), leastTree = std::max(std::min(3 * row, view - gap), row);
    bool compact = false;
    int32_t treeHeight = fullTree;
    int32_t end = layoutBand(bandTop, FW, compact, treeHeight);
    if (end - bandTop > view) {
        // The rows without the tree's own height (its gap is counted).
        const auto rest = [&] { return layoutBand(bandTop, FW, compact, 0) - bandTop; };
        if (rest() + (treeShown ? leastTree : 0) > view) compact = true;
        treeHeight = std::clamp(view - rest(), leastTree, fullTree);
        end = layoutBand(bandTop, FW, compact, treeHeight);
    }
    bandScrollMax_ = std::max(end - bandTop - view, 0);
    if (revealTree_) bandOffset_ = bandScrollMax_;
    revealTree_ = false;
    bandOffset_ = std::clamp(bandOffset_, 0, bandScrollMax_);
    for (QVWidget* w : bandWidgets()) {
        jx::Rect r = w->getRect();
        r.y -= bandOffset_;
        w->setRect(r);
        const bool wanted = w != &bankTree || treeShown;
        const bool inBand = r.y >= bandTop && r.y + r.height <= bandTop + view;
        w->setVisibility(wanted && inBand ? 0 : 1);
    }
    placeBandBar(bandTop, std::min(end - bandTop, view), end - bandTop, W);
    y = bandTop + std::min(end - bandTop, view) + R(4);
    if (statusLine) {
        statusLabel.setRect({pad, y, std::max(W - 2 * pad, 0), row});
        y += row + R(4);
    }
    saveButton.setRect({E - R(72), y, R(72), row});
    cancelButton.setRect({E - R(80) - R(72) - gap, y, R(80), row});
    if (!statusLine) statusLabel.setRect({pad, y, statusRoom, row});
    const int32_t H = std::min(y + row + pad, rect.height);
    box.setRect({std::max((rect.width - W) / 2, 0), std::max((rect.height - H) / 2, 0), W, H});
}

int32_t PresetSaveDialog::layoutBand(int32_t y, int32_t fieldWidth, bool compact, int32_t treeHeight) {
    const double s = layoutScale();
    const auto R = [s](double v) { return int32_t(std::lround(v * s)); };
    const int32_t pad = R(14), row = R(24), L = R(84), small = R(4), gap = compact ? small : R(8);
    const int32_t W = fieldWidth + pad + L + pad;
    const int32_t F = pad + L, FW = fieldWidth, E = W - pad;
    tagsCaption.setRect({pad, y, L, row});
    int32_t x = F;
    const auto flow = [&](QVWidget& w, int32_t width) {
        if (x + width > E && x > F) {
            x = F;
            y += small + row;
        }
        w.setRect({x, y, width, row});
        x += width + small;
    };
    for (QVButton* chip : tagChips) flow(*chip, R(double(chip->getText().length()) * 7.5 + 16));
    flow(tagField, R(96));
    y += row + gap;
    layoutFields(y, FW, compact);
    y += R(4);
    saveToCaption.setRect({pad, y, L, row});
    const int32_t C = R(double(chooseButton.getText().length()) * 7.5 + 16);
    chooseButton.setRect({E - C, y, C, row});
    whereLabel.setRect({F, y, std::max(FW - C - gap, 0), row});
    y += gap + row;
    if (treeShown) {
        bankTree.setRect({F, y, FW, treeHeight});
        y += gap + treeHeight;
    }
    return y;
}

std::vector<QVWidget*> PresetSaveDialog::bandWidgets() {
    std::vector<QVWidget*> out{&tagsCaption};
    out.insert(out.end(), tagChips.begin(), tagChips.end());
    out.push_back(&tagField);
    for (size_t i = 0; i < fieldEditors.size() && i < fieldCaptions.size(); ++i) {
        out.push_back(fieldCaptions[i]);
        out.push_back(fieldEditors[i]);
    }
    for (QVWidget* w :
         std::initializer_list<QVWidget*>{&saveToCaption, &chooseButton, &whereLabel, &bankTree})
        out.push_back(w);
    return out;
}

// In the box's right margin beside the band, shown only while the band
// scrolls.
void PresetSaveDialog::placeBandBar(int32_t top, int32_t view, int32_t content, int32_t boxWidth) {
    if (bandScrollMax_ <= 0) {
        bandBar.setVisibility(1);
        return;
    }
    const double s = layoutScale();
    const int32_t width = std::max(int32_t(std::lround(8 * s)), 4);
    bandBar.setRect({boxWidth - width - int32_t(std::lround(3 * s)), top, width, view});
    bandBar.setLimits(0, double(content), double(view));
    bandBar.setValue(double(bandOffset_), false);
    bandBar.setVisibility(0);
}

void PresetSaveDialog::scrollBand(int32_t rows) {
    const int32_t step = int32_t(std::lround(32 * layoutScale()));
    const int32_t next = std::clamp(bandOffset_ + rows * step, 0, bandScrollMax_);
    if (next == bandOffset_) return;
    bandOffset_ = next;
    layoutDialog();
}

double PresetSaveDialog::layoutScale() const {
    const float scale = getScale();
    return scale > 0 ? double(scale) : 1.0;
}

void PresetSaveDialog::layoutFields(int32_t& y, int32_t fieldWidth, bool compact) {
    if (!library) return;
    const double s = layoutScale();
    const auto R = [s](double v) { return int32_t(std::lround(v * s)); };
    const int32_t pad = R(14), row = R(24), gap = compact ? R(4) : R(8), L = R(84), F = pad + L;
    const std::vector<qva::FieldDef>& defs = library->data.fieldDefs;
    bool rowOpen = false;
    int32_t x = F;
    for (size_t i = 0; i < defs.size() && i < fieldEditors.size(); ++i) {
        QVLabel& caption = *fieldCaptions[i];
        QVWidget& editor = *fieldEditors[i];
        if (isButtonKind(defs[i].kind)) {
            if (!rowOpen) {
                caption.setRect({pad, y, L, row});
                x = F;
            } else {
                const int32_t cw = R(double(caption.getText().length()) * 7.5 + 10);
                caption.setRect({x, y, cw, row});
                x += cw;
            }
            editor.setRect({x, y, R(64), row});
            x += R(64) + R(24);
            rowOpen = true;
            continue;
        }
        if (rowOpen) y += gap + row;
        rowOpen = false;
        const int32_t h = defs[i].kind == qva::FieldKind::LongText && !compact ? R(8) + 2 * row : row;
        caption.setRect({pad, y, L, row});
        editor.setRect({F, y, fieldWidth, h});
        y += gap + h;
    }
    if (rowOpen) y += gap + row;
}

} // namespace qv
