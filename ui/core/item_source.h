#pragma once
// Item sources: the item model behind lists, menus, combo boxes and trees.
// A source is a tree of items under one root; each item has a value per
// column, a flag word, an id, an image, a data value and optional children.
// Items are addressed by ItemIndex values; because their rows go stale when
// rows move, the source keeps a private index of reference-counted nodes
// (ItemSourceIndex) and an ItemRef always yields the item's current index.
// Viewers observe a source and hear every change as a begin/end batch.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/text_id.h"
#include "base/typed_object.h"
#include "base/variant.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class ItemSource;
class ItemSourceIndex;
class ItemSourceViewer;

// Column flags (also the flag word of a list column).
enum : uint32_t {
    kColumnExpand = 0x1,
    kColumnHidden = 0x2,
    kColumnNoTextSelect = 0x4,
    kColumnReadOnly = 0x8,
    kColumnEmpty = 0x10, // no row of the source uses the column
};

struct ListColumn;

struct ColumnInfo {
    jx::ImmutableString name;
    uint32_t flags = 0;

    // Overwrites the column's name and flags and leaves the rest (defined
    // in ui/core/list_column.h).
    void assign(ListColumn& column) const;

    void setExpand(bool on) { flags = on ? (flags | kColumnExpand) : (flags & ~kColumnExpand); }
    void setHidden(bool on) { flags = on ? (flags | kColumnHidden) : (flags & ~kColumnHidden); }
    void setReadOnly(bool on) { flags = on ? (flags | kColumnReadOnly) : (flags & ~kColumnReadOnly); }
    bool isHidden() const { return flags & kColumnHidden; }
    bool isReadOnly() const { return flags & kColumnReadOnly; }
    void setEmpty(bool on) { flags = on ? (flags | kColumnEmpty) : (flags & ~kColumnEmpty); }
    bool isEmpty() const { return flags & kColumnEmpty; }
};

// ---- the private index ----

struct ItemRefNode : jx::LinkOf<ItemRefNode> {
    int32_t refcount = 0;
    ItemIndex index;
    jx::LinkListOf<ItemRefNode> children;
    ItemRefNode* parent = nullptr;
    bool childrenSorted = true;

    // The node of a valid index (created on first use), null otherwise.
    static ItemRefNode* acquire(const ItemIndex& index);
};

// Holds one node; always reports the item's current index.
class ItemRef {
public:
    ItemRef() = default;
    ItemRef(const ItemIndex& index);
    ItemRef(const ItemRef& other);
    ItemRef& operator=(const ItemRef& other);
    ItemRef& operator=(const ItemIndex& index);
    ~ItemRef() { release(); }

    const ItemIndex& index() const;
    bool isEmpty() const { return node_ == nullptr; }
    ItemRefNode* node() const { return node_; }
    void release();

    // The row of the child of `ancestor` on the path from `node` up; -1 when
    // `ancestor` is null, is `node` or is not above it.
    static int32_t rowUnder(const ItemRefNode* ancestor, const ItemRefNode* node);

private:
    ItemRefNode* node_ = nullptr;
};

using ItemRefList = std::vector<ItemRef>;

// Rows that travel with the notifications: removal lists of [first, last]
// pairs (inclusive) or insertion lists of (position, count) pairs.
class ItemRangeList {
public:
    using Pair = std::pair<int32_t, int32_t>;
    ItemRangeList() = default;
    ItemRangeList(std::initializer_list<Pair> pairs) : needsNormalize(true), pairs_(pairs) {}

    void add(int32_t a, int32_t b) {
        pairs_.emplace_back(a, b);
        needsNormalize = true;
    }
    bool empty() const { return pairs_.empty(); }
    void clear() {
        pairs_.clear();
        needsNormalize = false;
    }
    void assign(std::vector<Pair> pairs, bool unsorted) {
        pairs_ = std::move(pairs);
        needsNormalize = unsorted;
    }
    void pushBack(Pair p) { pairs_.push_back(p); }
    Pair& at(size_t i) { return pairs_[i]; }
    Pair& back() { return pairs_.back(); }
    size_t size() const { return pairs_.size(); }
    const Pair& operator[](size_t i) const { return pairs_[i]; }
    const std::vector<Pair>& pairs() const { return pairs_; }

    // Needs a normalised list.
    bool contains(int32_t row) const;
    // Whether the child of `parent` on the path up from `item` lies in a range.
    bool coversItem(const ItemIndex& parent, const ItemIndex& item) const;
    // As coversItem; `selfRow` is tested when `item` is `parent` itself.
    bool coversItem(const ItemIndex& parent, const ItemIndex& item, int32_t selfRow) const;
    // For removal ranges in ascending order under `parent`: whether `item`,
    // or its ancestor whose parent is `parent`, stands at a removed row;
    // `row` is the item's own row. False when the item is not below `parent`.
    bool adjustIndex(const ItemIndex& parent, const ItemIndex& item, int32_t row) const;
    int32_t totalCount() const;
    int32_t countBefore(int32_t position) const;
    // Sorts, drops pairs with a negative first row and merges touching pairs.
    void normalize();

    bool needsNormalize = false;

private:
    std::vector<Pair> pairs_;
};

struct UpdateBatch {
    enum : int32_t { kReset = 1, kInsert = 3, kRemove = 4, kReorder = 5 };
    ItemIndex parent;
    ItemIndex spare1, spare2;
    ItemRefList refs;
    ItemRangeList removedRanges;
    ItemRangeList insertedRanges;
    int32_t kind = 0;
    int32_t spareA = -1, spareB = -1;
    int32_t expectedChildCount = 0;
};

class ItemSourceIndex {
public:
    explicit ItemSourceIndex(ItemSource* source) : source_(source) {}
    ~ItemSourceIndex() { invalidateAll(); }
    ItemSourceIndex(const ItemSourceIndex&) = delete;
    ItemSourceIndex& operator=(const ItemSourceIndex&) = delete;

    static uint64_t hashKey(const ItemIndex& index);

    ItemSource* source() const { return source_; }
    void detachSource() { source_ = nullptr; }
    size_t nodeCount() const { return map_.size(); }
    ItemRefNode* find(const ItemIndex& index) const;
    // Appends every node that holds a valid index.
    void collectNodes(std::vector<ItemRefNode*>& out) const {
        for (const auto& [key, node] : map_) out.push_back(node);
    }

    ItemRefNode* acquire(const ItemIndex& index);
    void release(ItemRefNode* node);

    void prepareInsert(const ItemIndex& parent, const ItemRangeList& ranges);
    void applyInsert();
    void prepareRemove(const ItemIndex& parent, const ItemRangeList& ranges);
    void applyRemove();
    void reorderChildren(const ItemIndex& parent);
    // Re-keys every referenced item top-down (a reorder of the whole tree).
    void reorderAll();
    // Moves the nodes keyed by `oldIndexes[i]` to `newIndexes[i]` (both
    // lists of one length); a node whose new index is invalid goes invalid.
    void applyReorder(std::span<const ItemIndex> oldIndexes, std::span<const ItemIndex> newIndexes);
    void invalidateAll();

private:
    struct Hasher {
        size_t operator()(const ItemIndex& i) const { return size_t(hashKey(i)); }
    };
    struct Shift {
        ItemRefNode* node;
        int32_t delta;
    };

    ItemRefNode* create(const ItemIndex& index);
    void insertNode(ItemRefNode* node);
    void freeNode(ItemRefNode* node);
    void dropNode(ItemRefNode* node);
    void pruneUnused(ItemRefNode* from);
    void unlinkFromParent(ItemRefNode* node);
    void detachChildren(ItemRefNode* node);
    void eraseEntry(ItemRefNode* node);
    void sortChildren(ItemRefNode* node);
    void applyShifts(std::vector<Shift>& shifts);

    ItemSource* source_;
    std::unordered_map<ItemIndex, ItemRefNode*, Hasher> map_;
    std::vector<std::vector<Shift>> pendingShifts_;
    std::vector<std::vector<ItemRefNode*>> pendingRemovals_;
};

// Viewer delegate: answers item services in the viewer's place.
class ItemViewerDelegate {
public:
    virtual ~ItemViewerDelegate() = default;
    virtual QVWidget* createItemWidget(ItemSource* source, ItemSourceViewer* viewer, ItemIndex index,
                                       int32_t column, QVWidget* reuse, int32_t& extra) = 0;
    virtual void updateItemWidget(ItemSource* source, ItemSourceViewer* viewer, uint32_t changeFlags,
                                  ItemIndex index, QVWidget* widget) = 0;
    virtual QVWidget* createInlineEditor(ItemSource* source, ItemSourceViewer* viewer, ItemIndex index,
                                         int32_t column) = 0;
    virtual bool applyInlineEditor(ItemSource* source, ItemSourceViewer* viewer, ItemIndex index,
                                   int32_t column, QVWidget* editor) = 0;
    virtual bool sourceHasCapability2(ItemSource* source, ItemSourceViewer* viewer) = 0;
    virtual uint32_t getAdornmentMask(ItemSource* source, ItemSourceViewer* viewer, ItemIndex index) = 0;
    virtual QVWidget* createAdornment(ItemSource* source, ItemSourceViewer* viewer, ItemIndex index,
                                      uint32_t bit, QVWidget* reuse) = 0;
};

class ItemSource : public jx::TypedObject {
    QVOBJECT(ItemSource, jx::TypedObject)

public:
    ItemSource();
    ~ItemSource() override;
    ItemSource(const ItemSource&) = delete;
    ItemSource& operator=(const ItemSource&) = delete;

    virtual jx::Variant getItemValue(ItemIndex index, int32_t column) = 0;
    virtual int32_t getColumnCount();
    virtual void describeColumn(int32_t column, ColumnInfo& out);
    virtual uint32_t getItemFlags(ItemIndex index);
    virtual ItemSource* getSubSource(ItemIndex index);
    virtual QVID getItemImage(ItemIndex index, int32_t column);
    virtual QVID getItemId(ItemIndex index);
    virtual jx::Variant getItemData(ItemIndex index);
    virtual QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                       ItemSourceViewer* viewer, int32_t& extra);
    virtual ItemIndex mapToSource(ItemIndex index);
    virtual bool setItemFlags(ItemIndex index, uint32_t flags, bool on);
    virtual void fetchChildren(ItemIndex index);
    virtual void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                                  ItemSourceViewer* viewer);
    virtual uint32_t getAdornmentMask(ItemIndex index, ItemSourceViewer* viewer);
    virtual QVWidget* createAdornment(ItemIndex index, uint32_t bit, QVWidget* reuse,
                                      ItemSourceViewer* viewer);
    // Asked when a view activates an item, with the row widget that shows
    // it (null when none), the view's viewer and the input's modifiers;
    // true when the source took the activation.
    virtual bool activateItem(ItemIndex index, QVWidget* row = nullptr, ItemSourceViewer* viewer = nullptr,
                              int32_t modifiers = 0);
    virtual uint32_t getItemCapabilities(ItemIndex index, int32_t column);
    virtual QVWidget* createInlineEditor(ItemIndex index, int32_t column);
    virtual bool applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor);
    virtual bool setItemValue(ItemIndex index, int32_t column, const jx::Variant& value);
    virtual bool isSortable();
    virtual bool sortByColumn(int32_t order, int32_t column);
    virtual ItemIndex childAt(int32_t row, ItemIndex parent);
    virtual ItemIndex nextSibling(ItemIndex index);
    virtual ItemIndex previousSibling(ItemIndex index);
    virtual ItemIndex parentOf(ItemIndex index);
    virtual ItemIndex firstChild(ItemIndex parent);
    virtual ItemIndex lastChild(ItemIndex parent);
    virtual int32_t childCount(ItemIndex parent);
    virtual bool hasChildren(ItemIndex parent);

    ItemIndex rootIndex() { return {ItemIndex::kRootKey, this, 0, 0}; }

    // Searches among the root's direct children.
    ItemIndex findItemByPrefix(const jx::ImmutableString& text);
    ItemIndex findItemById(QVID id);
    ItemIndex findItemByData(const jx::Variant& value);
    ItemIndex findChildByData(const jx::Variant& value, ItemIndex parent);
    jx::ImmutableString getItemString(ItemIndex index, int32_t column);
    int32_t getItemDepth(ItemIndex index);
    bool isItemOrAncestor(ItemIndex item, ItemIndex candidate);
    ItemIndex commonAncestor(ItemIndex a, ItemIndex b);

    // ---- change notification ----
    void beginInsert(ItemIndex parent, const ItemRangeList& ranges);
    void endInsert();
    void beginRemove(ItemIndex parent, const ItemRangeList& ranges);
    void endRemove();
    void beginReset();
    void endReset();
    void beginReorder(std::span<const ItemRef> parents);
    void endReorder();
    void notifyChanged(ItemIndex parent, const ItemRangeList& ranges);
    void notifyItemChanged(ItemIndex index);
    // Runs once: tells every viewer the source is going and detaches it.
    void detachViewers();

    ItemSourceIndex& index() { return *index_; }
    size_t openBatchCount() const { return batches_.size(); }
    const UpdateBatch* topBatch() const { return batches_.empty() ? nullptr : &batches_.back(); }

    // How inline editing makes an editor for a value; the editor widgets
    // install it. Without one no inline editor is made.
    static inline QVWidget* (*valueEditorFactory)(const jx::Variant& value) = nullptr;
    // Whether an editor is a colour button, and its colour; the colour
    // button installs it.
    static inline bool (*colorOfEditor)(QVWidget* editor, jx::Color& out) = nullptr;

private:
    friend class ItemSourceViewer;
    template <class F> void toViewersBeginOrder(F&& f);
    template <class F> void toViewersEndOrder(F&& f);

    jx::LinkListOf<ItemSourceViewer> viewers_;
    ItemSourceIndex* index_;
    std::vector<UpdateBatch> batches_;
    bool viewersDetached_ = false;
};

class ItemSourceViewer : public jx::LinkOf<ItemSourceViewer> {
public:
    ItemSourceViewer() = default;
    virtual ~ItemSourceViewer();
    ItemSourceViewer(const ItemSourceViewer&) = delete;
    ItemSourceViewer& operator=(const ItemSourceViewer&) = delete;

    // The id a widget that is also a viewer answers in its interface query.
    static jx::TypeId interfaceTypeId() {
        static const char marker = 0;
        return &marker;
    }

    virtual QVWidget* getViewerWidget() { return nullptr; }
    virtual void onSourceDeleted() = 0;
    virtual void beforeSourceChange() = 0;
    virtual void afterSourceChange() = 0;
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
    virtual void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) = 0;
    virtual void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) = 0;
    virtual void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) = 0;
    virtual void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) = 0;
    virtual void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) = 0;
    virtual void beginReorder(std::span<const ItemRef> parents) = 0;
    virtual void endReorder(std::span<const ItemRef> parents) = 0;

    void setSource(ItemSource* source, ItemViewerDelegate* delegate = nullptr);
    void setSourceAndDelegate(ItemSource* source, ItemViewerDelegate* delegate, bool notify);
    ItemSource* source() const { return source_; }
    ItemViewerDelegate* delegate() const { return delegate_; }

    // Item services: the delegate's answer when there is one, else the source's.
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, int32_t& extra);
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget);
    QVWidget* createInlineEditor(ItemIndex index, int32_t column);
    bool applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor);
    uint32_t getAdornmentMask(ItemIndex index);
    QVWidget* createAdornment(ItemIndex index, uint32_t bit, QVWidget* reuse);
    bool sourceHasCapability2();

private:
    friend class ItemSource;
    ItemSource* source_ = nullptr;
    ItemViewerDelegate* delegate_ = nullptr;
};

} // namespace qv
