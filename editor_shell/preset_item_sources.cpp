/*
 * Presents banks as a tree and presets as a flat list through ItemSource indexes, and builds the
 * row widget both share. The tree puts the bank's number into an index's key, while the list
 * leaves the key 0 and goes by the row; bankOf, rowOf and presetOf turn an index back into a
 * record or refuse it. Text, icons and inline editing start from those lookups. The tree works on
 * a copy of the bank records taken by setBanks, whereas the list reads the library at each call. A
 * finished inline edit changes no record here: the new name goes to a callback.
 */
#include "editor_shell/preset_item_sources.h"

#include "ui/text/edit_field.h"

namespace qv {

namespace {

constexpr uint32_t kSourceCapabilities = 1;

// The root carries its source, which sets it apart from the empty index {} used for "no item";
// nextSibling and previousSibling of the tree test exactly that.
ItemIndex rootOf(ItemSource* source) {
    return {ItemIndex::kRootKey, source, 0, 0};
}

// Works in both directions because a reused row widget may still carry the class of the row it
// showed before.
void setClass(QVWidget* w, const char* name, bool on) {
    if (!w) return;
    if (on)
        w->addClass(QVID(name));
    else
        w->removeClass(QVID(name));
}

// A reused widget still holds its former row's content, so the caller has to set the icon and text
// again.
BankItemWidget* rowWidget(QVWidget* reuse) {
    if (auto* w = jx::typedObjectCast<BankItemWidget>(reuse)) return w;
    return new BankItemWidget();
}

// The whole name starts selected, so typing replaces it.
QVWidget* nameEditor(const std::string& name) {
    auto* field = new QVEditField();
    field->setText(jx::ImmutableString(jx::StringView(name)));
    field->selectAll();
    return field;
}

jx::Variant textValue(const std::string& text) {
    jx::Variant v;
    v.setString(jx::ImmutableString(jx::StringView(text)));
    return v;
}

} // namespace

// ---- BankItemWidget ----

BankItemWidget::BankItemWidget() : QVBoxLayout(kAxisX) {
    setSpacing(6);
    setCrossAxisAlign(0);
    setGravity(kGravityLeft | kGravityRight);
    flags |= kIgnoreInput;
    favourite.flags |= kIgnoreInput;
    // Bank rows leave this at 2; PresetListSource sets it to 0 when it fills in the favourite
    // icon.
    favourite.setVisibility(2);
    icon.flags |= kIgnoreInput;
    text.setTextAlign(1); // left
    text.setSqueezable(true);
    text.setOverflowEllipsis(true);
    text.setTextSelect(false);
    text.setGravity(kGravityLeft | kGravityRight);
    insertChild(&favourite, 0, nullptr, 0);
    insertChild(&icon, 0, nullptr, 0);
    insertChild(&text, 0, nullptr, 0);
}

// The three children are members and are destroyed before the base class destructor runs, so they
// are taken out of the child list first. The parent test skips one that no longer belongs to this
// row.
BankItemWidget::~BankItemWidget() {
    for (QVWidget* w :
         {static_cast<QVWidget*>(&text), static_cast<QVWidget*>(&icon), static_cast<QVWidget*>(&favourite)})
        if (w->parent == this) removeChild(w, 0);
}

// ---- BankTreeSource ----

void BankTreeSource::setBanks(const std::vector<qva::BankRec>* source) {
    // Indexes carry bank numbers, which may mean other banks after the change, so the whole swap
    // happens between beginReset and endReset.
    beginReset();
    // Later changes to the caller's vector show only after another setBanks; null empties the
    // tree.
    banks = source ? *source : std::vector<qva::BankRec>();
    rootBanks.clear();
    // banksOnly is applied here, so it must be set before this call. With bank 0 at the top, bank
    // 1 inside it and bank 2 at the top but read-only, rootBanks becomes {0, 2}, or {0} with
    // banksOnly.
    for (size_t b = 0; b < banks.size(); ++b)
        if (banks[b].parent < 0 && !(banksOnly && banks[b].readOnly)) rootBanks.push_back(int32_t(b));
    endReset();
}

// Gives -1 for the root, the two scope rows, another source's index and a number past the end.
// With three banks, key kBankKeyBase + 2 gives 2 and kBankKeyBase + 3 gives -1.
int32_t BankTreeSource::bankOf(const ItemIndex& index) const {
    if (index.source != this || !index.isValid() || index.isRoot() || index.itemKey < kBankKeyBase) return -1;
    const uint64_t b = index.itemKey - kBankKeyBase;
    return b < banks.size() ? int32_t(b) : -1;
}

// Scopes are bank numbers from 0 up, -2 for the favourites and -1 for all presets, which is also
// the answer for the root and an invalid index. The bank number is not compared with the number of
// banks here.
int32_t BankTreeSource::scopeOf(const ItemIndex& index) {
    if (!index.isValid() || index.isRoot()) return -1;
    if (index.itemKey >= kBankKeyBase) return int32_t(index.itemKey - kBankKeyBase);
    return index.itemKey == kFavouritesKey ? -2 : -1;
}

// Goes from a scope number back to its index. The row must agree with what childAt gives for the
// same item, since the sibling methods count on from it.
ItemIndex BankTreeSource::indexOfScope(int32_t scope) {
    if (banks.empty()) return {};
    if (scope < 0) {
        if (banksOnly) return {};
        return scope == -2 ? ItemIndex{kFavouritesKey, this, 1, 0} : ItemIndex{kAllKey, this, 0, 0};
    }
    if (size_t(scope) >= banks.size()) return {};
    const qva::BankRec& bank = banks[size_t(scope)];
    int32_t row = 0;
    if (bank.parent >= 0 && size_t(bank.parent) < banks.size()) {
        const auto& siblings = banks[size_t(bank.parent)].children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == scope) row = int32_t(i);
    } else {
        // Top-level banks come after the scope rows: with rootBanks {0, 2} and two scope rows,
        // bank 2 gets row 1 + 2 = 3, and childAt turns row 3 back into bank 2.
        for (size_t i = 0; i < rootBanks.size(); ++i)
            if (rootBanks[i] == scope) row = int32_t(i) + scopeRows();
    }
    return {kBankKeyBase + uint64_t(scope), this, row, 0};
}

ItemIndex BankTreeSource::childAt(int32_t row, ItemIndex parent) {
    // Without banks the tree is entirely empty; even the scope rows are left out, as in
    // childCount.
    if (banks.empty() || row < 0 || parent.source != this) return {};
    if (parent.isRoot()) {
        if (row < scopeRows()) return {row == 0 ? kAllKey : kFavouritesKey, this, row, 0};
        const size_t r = size_t(row - scopeRows());
        if (r >= rootBanks.size()) return {};
        return {kBankKeyBase + uint64_t(rootBanks[r]), this, row, 0};
    }
    // bankOf answers -1 for the scope rows, so they have no children.
    const int32_t b = bankOf(parent);
    if (b < 0 || size_t(row) >= banks[size_t(b)].children.size()) return {};
    return {kBankKeyBase + uint64_t(banks[size_t(b)].children[size_t(row)]), this, row, 0};
}

int32_t BankTreeSource::childCount(ItemIndex parent) {
    if (banks.empty() || parent.source != this) return 0;
    if (parent.isRoot()) return int32_t(rootBanks.size()) + scopeRows();
    const int32_t b = bankOf(parent);
    return b < 0 ? 0 : int32_t(banks[size_t(b)].children.size());
}

ItemIndex BankTreeSource::parentOf(ItemIndex index) {
    if (banks.empty() || index.source != this || !index.isValid() || index.isRoot()) return {};
    const int32_t b = bankOf(index);
    // Only a nested bank has a bank as parent; top-level banks and scope rows hang from the root.
    if (b >= 0 && banks[size_t(b)].parent >= 0) return indexOfScope(banks[size_t(b)].parent);
    return rootOf(this);
}

ItemIndex BankTreeSource::nextSibling(ItemIndex index) {
    const ItemIndex parent = parentOf(index);
    return parent.source ? childAt(index.row + 1, parent) : ItemIndex{};
}

// At row 0 this asks childAt for row -1, which yields the empty index.
ItemIndex BankTreeSource::previousSibling(ItemIndex index) {
    const ItemIndex parent = parentOf(index);
    return parent.source ? childAt(index.row - 1, parent) : ItemIndex{};
}

// A bank "Brass" with 12 presets reads "Brass  12", or "Brass  12/32" if its layout has 32 slots.
// With no presets it reads "Brass  0/32" with slots and plain "Brass" without.
std::string BankTreeSource::itemText(const ItemIndex& index) const {
    const int32_t b = bankOf(index);
    if (b < 0)
        return std::string(index.isValid() && index.itemKey == kFavouritesKey ? qva::kFavouritesName
                                                                              : qva::kAllPresetsName);
    const qva::BankRec& bank = banks[size_t(b)];
    const bool slotted = bank.layout && bank.layout->slotCount > 0;
    if (bank.presets.empty() && !slotted) return bank.name;
    std::string text = bank.name + "  " + std::to_string(bank.presets.size());
    if (slotted) text += "/" + std::to_string(bank.layout->slotCount);
    return text;
}

const char* BankTreeSource::iconOf(const ItemIndex& index) const {
    const int32_t b = bankOf(index);
    if (b >= 0) return banks[size_t(b)].readOnly ? "qva-folder-lock" : "qva-folder";
    return index.isValid() && index.itemKey == kFavouritesKey ? "qva-star" : "qva-all";
}

jx::Variant BankTreeSource::getItemValue(ItemIndex index, int32_t) {
    return textValue(itemText(index));
}

uint32_t BankTreeSource::getItemFlags(ItemIndex index) {
    const int32_t b = bankOf(index);
    return b >= 0 && !banks[size_t(b)].children.empty() ? kItemExpandable : 0u;
}

uint32_t BankTreeSource::getItemCapabilities(ItemIndex, int32_t) {
    return kSourceCapabilities;
}

QVWidget* BankTreeSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                           ItemSourceViewer*, int32_t&) {
    if (column != 0) return nullptr;
    BankItemWidget* w = rowWidget(reuse);
    w->icon.setIcon(QVID(iconOf(index)));
    w->text.setText(jx::ImmutableString(jx::StringView(itemText(index))));
    return w;
}

void BankTreeSource::updateItemWidget(uint32_t, ItemIndex index, QVWidget* widget, ItemSourceViewer*) {
    const int32_t b = bankOf(index);
    setClass(widget, "pm-readonly", b >= 0 && banks[size_t(b)].readOnly);
}

// Null means the item can't be renamed: scope rows, read-only banks and the bank whose id is
// lockedBankId. The field gets the bare name, not itemText, or the preset count would end up in
// the new name.
QVWidget* BankTreeSource::createInlineEditor(ItemIndex index, int32_t) {
    const int32_t b = bankOf(index);
    if (b < 0 || banks[size_t(b)].readOnly || banks[size_t(b)].id == lockedBankId) return nullptr;
    return nameEditor(banks[size_t(b)].name);
}

// True means only that the callback was given the text, not that the bank took the name.
bool BankTreeSource::applyInlineEditor(ItemIndex index, int32_t, QVWidget* editor) {
    const int32_t b = bankOf(index);
    if (b < 0 || !editor || !onRenameBank) return false;
    onRenameBank(b, std::string(editor->getText().sv()));
    return true;
}

// ---- PresetListSource ----

const PresetRow* PresetListSource::rowOf(const ItemIndex& index) const {
    // List indexes are made with key 0, so another key is refused. A negative row turns into a
    // huge size_t and fails the rowCount test below.
    if (index.source != this || !index.isValid() || index.isRoot() || index.itemKey != 0) return nullptr;
    return size_t(index.row) < rowCount ? &rows[index.row] : nullptr;
}

// Null also for an empty slot, whose preset is negative. The pointer leads into library->presets
// and must not be kept across changes to that vector.
const qva::PresetRec* PresetListSource::presetOf(const ItemIndex& index) const {
    const PresetRow* r = rowOf(index);
    if (!r || !library || r->preset < 0 || size_t(r->preset) >= library->presets.size()) return nullptr;
    return &library->presets[size_t(r->preset)];
}

ItemIndex PresetListSource::childAt(int32_t row, ItemIndex parent) {
    if (parent.source != this || !parent.isRoot() || row < 0 || size_t(row) >= rowCount) return {};
    return {0, this, row, 0};
}

int32_t PresetListSource::childCount(ItemIndex parent) {
    return parent.source == this && parent.isRoot() ? int32_t(rowCount) : 0;
}

ItemIndex PresetListSource::parentOf(ItemIndex index) {
    return rowOf(index) ? rootOf(this) : ItemIndex{};
}

ItemIndex PresetListSource::nextSibling(ItemIndex index) {
    return rowOf(index) ? childAt(index.row + 1, rootOf(this)) : ItemIndex{};
}

ItemIndex PresetListSource::previousSibling(ItemIndex index) {
    return rowOf(index) ? childAt(index.row - 1, rootOf(this)) : ItemIndex{};
}

std::string PresetListSource::rowText(const ItemIndex& index) const {
    const PresetRow* r = rowOf(index);
    if (!r || !library) return {};
    // An empty slot shows its layout's label and a dash: label "A05" gives "A05  -". Without a
    // known bank or a label only the dash part remains.
    if (r->preset < 0) {
        if (r->bank < 0 || size_t(r->bank) >= library->banks.size()) return "  -";
        const qva::BankLayout* layout = library->banks[size_t(r->bank)].layout;
        const std::string label =
            layout && layout->slotLabel ? layout->slotLabel(int32_t(r->slot)) : std::string();
        return label + "  -";
    }
    const qva::PresetRec* p = presetOf(index);
    if (!p) return {};
    std::string text = library->displayName(r->preset);
    if (text.empty()) text = "(unnamed)";
    if (showBankId && p->bank >= 0 && size_t(p->bank) < library->banks.size())
        text += "   " + library->banks[size_t(p->bank)].id;
    return text;
}

const char* PresetListSource::iconOf(const ItemIndex& index) const {
    const PresetRow* r = rowOf(index);
    const qva::PresetRec* p = presetOf(index);
    if (!p) return "qva-blank";
    const bool bankKnown = r->bank >= 0 && size_t(r->bank) < library->banks.size();
    // A row without a valid bank is shown locked.
    if (p->program >= 0 || !bankKnown || library->banks[size_t(r->bank)].readOnly) return "qva-preset-lock";
    return "qva-preset";
}

// The field counts as set unless it is missing, empty or "0"; "1" and "yes" both give the filled
// icon.
const char* PresetListSource::favouriteIconOf(const ItemIndex& index) const {
    const qva::PresetRec* p = presetOf(index);
    if (!p || favouriteKey.empty()) return "qva-fav-off";
    const auto it = p->meta.fields.find(favouriteKey);
    return it != p->meta.fields.end() && !it->second.empty() && it->second != "0" ? "qva-fav" : "qva-fav-off";
}

jx::Variant PresetListSource::getItemValue(ItemIndex index, int32_t) {
    return textValue(rowText(index));
}

uint32_t PresetListSource::getItemCapabilities(ItemIndex, int32_t) {
    return kSourceCapabilities;
}

QVWidget* PresetListSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                             ItemSourceViewer*, int32_t&) {
    if (column != 0) return nullptr;
    BankItemWidget* w = rowWidget(reuse);
    w->favourite.setVisibility(0);
    w->favourite.setIcon(QVID(favouriteIconOf(index)));
    w->icon.setIcon(QVID(iconOf(index)));
    w->text.setText(jx::ImmutableString(jx::StringView(rowText(index))));
    return w;
}

void PresetListSource::updateItemWidget(uint32_t, ItemIndex index, QVWidget* widget, ItemSourceViewer*) {
    const PresetRow* r = rowOf(index);
    setClass(widget, "pm-empty", r && r->preset < 0);
    // The test for preset >= 0 keeps an empty slot from being marked as loaded when loadedPreset
    // is negative too.
    setClass(widget, "pm-loaded", r && r->preset >= 0 && r->preset == loadedPreset);
}

QVWidget* PresetListSource::createInlineEditor(ItemIndex index, int32_t) {
    const PresetRow* r = rowOf(index);
    const qva::PresetRec* p = presetOf(index);
    // A non-null p implies a non-null r, since presetOf starts from rowOf; that is why r is read
    // without a test of its own.
    if (!p || p->program >= 0 || r->bank < 0 || size_t(r->bank) >= library->banks.size() ||
        library->banks[size_t(r->bank)].readOnly)
        return nullptr;
    // The stored name is edited, without the bank id or the "(unnamed)" that rowText may show.
    return nameEditor(p->name);
}

bool PresetListSource::applyInlineEditor(ItemIndex index, int32_t, QVWidget* editor) {
    const PresetRow* r = rowOf(index);
    if (!r || r->preset < 0 || !editor || !onRenamePreset) return false;
    onRenamePreset(r->preset, std::string(editor->getText().sv()));
    return true;
}

} // namespace qv
