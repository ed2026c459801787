#pragma once
// The preset library as rows of the framework's views: BankTreeSource gives
// a tree view the scopes "All Presets" and "Favourites" and the bank tree
// (or, in banks-only mode, the banks a preset can be saved into);
// PresetListSource shows an ordered list of preset and empty-slot rows that
// its owner builds; BankItemWidget is the row widget of both.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "presets/preset_library.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_source.h"
#include "ui/text/text_area.h"
#include "ui/widgets/button.h"

namespace qv {

// The flag of an item whose children the tree may expand.
constexpr uint32_t kItemExpandable = 0x800;

// A row: an optional favourite mark, an icon and one line of text.
class BankItemWidget : public QVBoxLayout {
    QVOBJECT(BankItemWidget, QVBoxLayout)

public:
    BankItemWidget();
    ~BankItemWidget() override;

    QVIcon favourite;
    QVIcon icon;
    QVTextArea text;
};

class BankTreeSource : public ItemSource {
    QVOBJECT(BankTreeSource, ItemSource)

public:
    static constexpr uint64_t kAllKey = 1, kFavouritesKey = 2, kBankKeyBase = 16;

    // Replaces the bank copy (none: an empty one) in one reset batch.
    void setBanks(const std::vector<qva::BankRec>* source);
    // The item of a scope: -2 Favourites, another negative number All
    // Presets (invalid in banks-only mode), else a bank index.
    ItemIndex indexOfScope(int32_t scope);
    // The scope of an item: -2 Favourites, -1 All Presets, else a bank index.
    static int32_t scopeOf(const ItemIndex& index);

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    uint32_t getItemFlags(ItemIndex index) override;
    uint32_t getItemCapabilities(ItemIndex index, int32_t column) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                          ItemSourceViewer* viewer) override;
    QVWidget* createInlineEditor(ItemIndex index, int32_t column) override;
    bool applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override { return childAt(childCount(parent) - 1, parent); }
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }

    // The text and icon class of an item.
    std::string itemText(const ItemIndex& index) const;
    const char* iconOf(const ItemIndex& index) const;

    bool banksOnly = false;
    std::function<void(int32_t bank, const std::string& name)> onRenameBank;
    std::string lockedBankId;
    std::vector<qva::BankRec> banks;
    std::vector<int32_t> rootBanks;

private:
    // The bank of an item of this source, -1 for a scope, the root or another source.
    int32_t bankOf(const ItemIndex& index) const;
    int32_t scopeRows() const { return banksOnly ? 0 : 2; }
};

struct PresetRow {
    int32_t preset = -1; // a library preset, negative: an empty slot
    int32_t bank = -1;   // the bank the row is shown for
    uint32_t slot = 0;   // the slot of an empty-slot row
};

class PresetListSource : public ItemSource {
    QVOBJECT(PresetListSource, ItemSource)

public:
    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    uint32_t getItemCapabilities(ItemIndex index, int32_t column) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                          ItemSourceViewer* viewer) override;
    QVWidget* createInlineEditor(ItemIndex index, int32_t column) override;
    bool applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override { return childAt(int32_t(rowCount) - 1, parent); }
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }

    std::string rowText(const ItemIndex& index) const;
    const char* iconOf(const ItemIndex& index) const;
    const char* favouriteIconOf(const ItemIndex& index) const;

    // Owned by the one who shows them; kept alive and unchanged while shown.
    const PresetRow* rows = nullptr;
    size_t rowCount = 0;
    const qva::LibraryData* library = nullptr;
    bool showBankId = false;
    int32_t loadedPreset = -1;
    std::string favouriteKey;
    std::function<void(int32_t preset, const std::string& name)> onRenamePreset;

private:
    const PresetRow* rowOf(const ItemIndex& index) const;
    // The row's library preset, or null (empty slot, invalid, no library).
    const qva::PresetRec* presetOf(const ItemIndex& index) const;
};

} // namespace qv
