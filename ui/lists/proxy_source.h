/*
 * Translates between proxy rows and input rows through a tree of row maps, one per level in use,
 * while a nested viewer of the input keeps those maps current. A proxy index carries the address
 * of a row map, so destroying or rebuilding maps makes the indexes made from them stale, and held
 * references have to be saved before and updated after. Insertions, removals and reorders of the
 * input arrive as a begin and an end call. The begin half leaves state in members that the end
 * half consumes, so the halves must stay paired and must not overlap with another operation of the
 * same kind.
 */
#pragma once
// An item source that shows another one, its input, with the rows of every
// level filtered by a text and ordered by the values of one column. One
// row map per input parent whose children were asked for says which input
// children show and in which order; it is built on first use. Changes of
// the filter, the sort and the input reach the proxy's viewers as its own
// insertions, removals, changes, reorders and resets, in proxy rows.
//
// A proxy item is {its parent's row map, the proxy, proxy row, 0}; the
// proxy's root stands for the input's root.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/immutable_string.h"
#include "base/message_queue.h"
#include "ui/core/item_source.h"

namespace qv {

class ProxySourceFilterSort : public ItemSource, public MessageHandler {
    QVOBJECT(ProxySourceFilterSort, ItemSource)

public:
    // The two row tables are inverses of each other: proxyToInput[p] is r exactly when
    // inputToProxy[r] is p. With four input rows of which 3 and 1 show, in that order,
    // proxyToInput is {3, 1} and inputToProxy is {-1, 1, -1, 0}.
    struct ProxyRowMap {
        std::vector<int32_t> proxyToInput;
        std::vector<int32_t> inputToProxy; // -1 for a hidden row
        // The itemKey and tag of each input row, hidden rows included. It runs parallel to
        // inputToProxy, so code that inserts or removes input rows has to resize and shift both
        // together.
        std::vector<std::pair<uint64_t, int32_t>> inputItems;
        ItemIndex inputParent;
        ProxyRowMap* parentMap = nullptr;
        // Row maps of the level's children, each listed with the child's input index. The row in
        // that index goes out of date when siblings are inserted or removed before it;
        // rekeyChildMaps brings it up to date.
        std::vector<std::pair<ItemIndex, ProxyRowMap*>> childMaps;
        bool childMapsSorted = true;
    };

    ProxySourceFilterSort();
    ~ProxySourceFilterSort() override;

    void setInput(ItemSource* input);
    ItemSource* input() const { return inputViewer_.source(); }
    void setFilterText(const jx::ImmutableString& text);
    // Applies the text after `delaySeconds` through the "filter" message;
    // a later call replaces a pending one.
    void setFilterTextDeferred(const jx::ImmutableString& text, double delaySeconds);
    jx::ImmutableString getFilterText();
    void setFilterMode(bool keepAncestorsOfMatches);
    bool keepsAncestorsOfMatches() const { return keepAncestorsOfMatches_; }
    // Re-filter and re-order a row when the input reports it changed (on).
    void setLiveUpdates(bool on) { liveUpdates_ = on; }
    // Show the descendants of matching items too (off).
    void setShowDescendantsOfMatches(bool on);
    // Both arguments are int32_t and the order comes first, so swapped arguments compile without a
    // warning.
    bool sort(int32_t order, int32_t column);
    int32_t sortColumn() const { return sortColumn_; }
    int32_t sortOrder() const { return sortOrder_; }

    ItemIndex mapFromSource(const ItemIndex& inputItem);
    ItemIndex mapRowToSource(const ItemIndex& proxyItem) const;

    virtual bool filterAcceptsItem(const ItemIndex& inputItem);
    virtual bool isFilterTextEmpty(const jx::ImmutableString& text) { return text.length() == 0; }

    // The key of the row maps: the splitmix64 finaliser of
    // handle + row x 0x9E3779B97F4A7C15.
    static uint64_t rowMapKey(const ItemIndex& item);
    size_t rowMapCount() const { return rowMaps_ ? rowMaps_->size() : 0; }

    // ---- ItemSource ----
    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override;
    void describeColumn(int32_t column, ColumnInfo& out) override;
    uint32_t getItemFlags(ItemIndex index) override;
    ItemSource* getSubSource(ItemIndex index) override;
    QVID getItemImage(ItemIndex index, int32_t column) override;
    QVID getItemId(ItemIndex index) override;
    jx::Variant getItemData(ItemIndex index) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex mapToSource(ItemIndex index) override { return mapRowToSource(index); }
    // Refuses each change; nothing is passed on to the input.
    bool setItemFlags(ItemIndex, uint32_t, bool) override { return false; }
    void fetchChildren(ItemIndex index) override;
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                          ItemSourceViewer* viewer) override;
    uint32_t getAdornmentMask(ItemIndex index, ItemSourceViewer* viewer) override;
    QVWidget* createAdornment(ItemIndex index, uint32_t bit, QVWidget* reuse,
                              ItemSourceViewer* viewer) override;
    bool activateItem(ItemIndex index, QVWidget* row = nullptr, ItemSourceViewer* viewer = nullptr,
                      int32_t modifiers = 0) override;
    uint32_t getItemCapabilities(ItemIndex index, int32_t column) override;
    bool setItemValue(ItemIndex index, int32_t column, const jx::Variant& value) override;
    bool isSortable() override { return true; }
    bool sortByColumn(int32_t order, int32_t column) override { return sort(order, column); }
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;

    void onMessageReceived(Message& message) override;

private:
    // The calls that arrive here come from the input and speak of input rows. The proxy's own
    // beginReset, beginInsert, endReorder and so on have the same names but go out to the proxy's
    // viewers, which is why the bodies go through owner_.
    class InputViewer : public ItemSourceViewer {
    public:
        explicit InputViewer(ProxySourceFilterSort* owner) : owner_(owner) {}
        void onSourceDeleted() override;
        void beforeSourceChange() override;
        void afterSourceChange() override;
        void beginReset() override;
        void endReset() override;
        void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;
        // The pairs of an insertion are {position, count}, with positions counted before the
        // insertion. In itemsChanged and the removal calls the same list type holds {first row,
        // last row}.
        void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void beginReorder(std::span<const ItemRef> parents) override;
        void endReorder(std::span<const ItemRef> parents) override;

    private:
        ProxySourceFilterSort* owner_;
    };
    // The row takes part in the hash, so an entry can't be found again under an index whose row
    // has shifted. Row maps must be rekeyed after such a shift.
    struct KeyHash {
        size_t operator()(const ItemIndex& i) const { return size_t(rowMapKey(i)); }
    };
    using RowMaps = std::unordered_map<ItemIndex, std::unique_ptr<ProxyRowMap>, KeyHash>;
    // Ties a proxy index to the input item behind it, so that updateRefs can find the item's new
    // proxy place once the rows have moved or the maps were rebuilt.
    struct SavedRef {
        ItemRef input;
        ItemIndex proxy;
    };
    // Keeps the accept cache for one outermost operation.
    class CacheScope {
    public:
        explicit CacheScope(ProxySourceFilterSort& p);
        ~CacheScope();

    private:
        ProxySourceFilterSort& p_;
        // finishInsert holds one scope while inputItemsChanged opens another inside it. The inner
        // scope has to leave this false, so that its end does not end the cache the outer one
        // still uses.
        bool owns_ = false;
    };

    // ---- resolving and addressing ----
    bool resolve(const ItemIndex& proxyItem, ItemIndex& out) const;
    ItemIndex inputItem(const ProxyRowMap& m, int32_t row) const;
    // The handle is the address of the map itself, so the index means nothing once that map is
    // destroyed.
    ItemIndex proxyItem(ProxyRowMap* m, int32_t proxyRow) {
        return {uint64_t(uintptr_t(m)), this, proxyRow, 0};
    }
    ProxyRowMap* mapOfHandle(uint64_t handle) const;

    // ---- show decisions ----
    bool qualifies(const ItemIndex& x);
    bool ancestorMatches(const ItemIndex& x);
    // finishRemove passes as `excluded` the child it has just found should not show, while it asks
    // the same question of the parent.
    bool shouldShow(const ItemIndex& x, const ItemIndex& excluded = {});

    // ---- row maps ----
    ProxyRowMap* findMap(const ItemIndex& x) const;
    ProxyRowMap* createRowMap(const ItemIndex& x, ProxyRowMap* parent);
    ProxyRowMap* getOrCreateRowMap(const ItemIndex& x);
    ProxyRowMap* rowMapForShownItem(const ItemIndex& x);
    bool isInputItemShown(const ItemIndex& x);
    void destroyRowMap(ProxyRowMap* m);
    void destroyAllMaps();
    void sortChildMaps(ProxyRowMap& m);
    void buildRowMap(ProxyRowMap& m);
    void sortRows(std::vector<int32_t>& rows, const ProxyRowMap& m);
    bool comesBefore(const ProxyRowMap& m, int32_t a, int32_t b, const jx::Variant* ka,
                     const jx::Variant* kb) const;
    jx::Variant keyOf(const ProxyRowMap& m, int32_t row) const;
    // With sorting on, callers pass `rows` already put in order by sortRows. `notify` is false
    // inside a reorder, where beginReorder and endReorder already cover the change.
    void insertRows(ProxyRowMap& m, const std::vector<int32_t>& rows, bool notify);
    void removeRows(ProxyRowMap& m, const std::vector<int32_t>& rows, bool notify);
    // Reads the map as it stands, so it must be called after earlier removals and moves for the
    // ranges to match what viewers hold.
    ItemRangeList proxyRangesOf(const ProxyRowMap& m, const std::vector<int32_t>& rows) const;
    void dropChildMaps(ProxyRowMap& m, const std::vector<int32_t>& rows);
    // Each move is {position in childMaps, new input row}. Call sortChildMaps before collecting
    // the positions, since sorting afterwards would make them point at other entries.
    void rekeyChildMaps(ProxyRowMap& m, const std::vector<std::pair<int32_t, int32_t>>& moves);
    void refilter(const ItemIndex& x, int32_t kind);
    void refilterMap(ProxyRowMap& m, int32_t kind);
    void resortAll();
    std::vector<SavedRef> saveRefs();
    void updateRefs(std::vector<SavedRef>& refs);

    // ---- following the input ----
    void inputResetBegins();
    void inputResetEnds();
    bool clampRange(const ProxyRowMap& m, int32_t& first, int32_t& last);
    ItemRangeList clampedRemoval(const ProxyRowMap& m, const ItemRangeList& ranges);
    void inputItemsChanged(const ItemIndex& parent, int32_t first, int32_t last);
    void prepareInsert(const ItemIndex& parent);
    void finishInsert(const ItemIndex& parent, const ItemRangeList& entries);
    void applyInsert(const ItemIndex& parent, const ItemRangeList& entries);
    void prepareRemove(const ItemIndex& parent, const ItemRangeList& ranges);
    void finishRemove(const ItemIndex& parent, const ItemRangeList& ranges);
    void prepareReorder(std::span<const ItemRef> parents);
    void finishReorder();
    bool needsResort(const ProxyRowMap& m, const std::vector<int32_t>& rows) const;
    bool inPendingRemoval(const ItemIndex& x) const;

    std::vector<SavedRef> reorderRefs_;
    InputViewer inputViewer_{this};
    bool removalPending_ = false;
    // Meaningful while removalPending_ is set: prepareRemove fills the ranges and the parent,
    // finishRemove clears them.
    ItemRangeList pendingRemovalRanges_;
    ItemIndex pendingRemovalParent_;
    jx::ImmutableString filterText_;
    jx::ImmutableString pendingFilterText_;
    // Set by prepareInsert when rows go in under a parent that does not show: the highest item on
    // the way up that lies below a level with a row map, or below the root. finishInsert takes it
    // and releases it.
    ItemRef hiddenInsertAncestor_;
    // Null without an input and during a reset. Most handlers of input notifications test it
    // before they work.
    std::unique_ptr<RowMaps> rowMaps_;
    std::unordered_set<const ProxyRowMap*> liveMaps_;
    int32_t sortOrder_ = 1;
    // Negative when no column is sorted by; needsResort then reports that nothing has to move.
    int32_t sortColumn_ = -1;
    bool keepAncestorsOfMatches_ = false;
    // While set, inserted rows show without a call to shouldShow, and finishRemove does not look
    // for ancestors to hide.
    bool filterInactive_ = true;
    bool insertParentShown_ = false;
    bool reorderIgnored_ = false;
    bool liveUpdates_ = true;
    bool showDescendantsOfMatches_ = false;
    bool acceptCacheActive_ = false;
    // Shared by clampRange and applyInsert, so a bad range logged by one also silences the other.
    bool clampLogged_ = false;
    std::unordered_map<ItemIndex, bool, KeyHash> acceptCache_;
    std::vector<unsigned __int128> sortScratch_;
};

} // namespace qv
