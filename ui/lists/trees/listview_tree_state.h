#pragma once
// Expansion and visible rows of a tree over an item source. Only expanded
// or otherwise touched items have a state node; every node keeps the rows
// its expanded descendants add, so row lookups walk the sorted child nodes
// of one level after another and count the items without nodes by their
// rows. Display order: the root item's children in row order, each expanded
// item followed by its children's rows; the root item itself has no row.
#include <cstdint>
#include <functional>

#include "ui/core/item_source.h"
#include "ui/core/widget_listener.h"
#include "ui/lists/trees/hindex_map.h"

namespace qv {

class SelectionRangeSet;

struct ListviewTreeNodeState {
    static constexpr float kNoAnimation = -1e30f;

    WidgetSafePtrT<QVWidget> rowWidget;
    int32_t itemChildCount = 0;
    // Rows the expanded children add below their own rows.
    int32_t expandedRows = 0;
    // Rows the subtree occupies while an expand or collapse animation runs.
    float animatedRows = kNoAnimation;
    uint8_t revealMode = 0; // 0 top-first, 1 drawer
    bool expanded = false;
};

class ListviewTreeState : public HIndexMapT<ListviewTreeNodeState> {
public:
    using NodeCallback = std::function<void(Node)>;

    struct RowLocation {
        ItemIndex item;
        Node parentNode;
        Node itemNode;
        bool isValid() const { return item.isValid(); }
    };

    ListviewTreeState() = default;
    ~ListviewTreeState() override;

    NodeCallback nodeDetachingCallback;
    NodeCallback nodeRemovedCallback;

    void onNodeAdded(Node n) override;
    void onNodeDetaching(Node n) override;
    void onNodeRemoved(Node n) override;

    // ---- expansion and counts ----
    bool isExpanded(const ItemIndex& item);
    Node setExpanded(const ItemIndex& item, bool expanded);
    void setNodeExpanded(Node n, bool expanded);
    void setChildCount(Node n, int32_t count);
    void adjustExpandedRows(Node n, int32_t delta);
    void refreshRootChildCount();
    int32_t visibleRowCount();
    int32_t subtreeRowCount(const ItemIndex& item);
    static int32_t contribution(Node n);

    // ---- root item and source ----
    ItemIndex rootItem() const;
    bool isRootItem(const ItemIndex& item) const;
    void setRootItem(const ItemIndex& item);
    void setSource(ItemSource* source);

    // ---- rows ----
    RowLocation itemAtRow(int32_t row);
    RowLocation locationOfItem(const ItemIndex& item);
    RowLocation parentLocation(const RowLocation& loc);
    int32_t rowOfItem(const ItemIndex& item);
    int32_t rowOfLocation(const RowLocation& loc);
    int32_t rowSpan(const ItemIndex& first, const ItemIndex& last);
    int32_t rowSpanOfLocations(const RowLocation& a, const RowLocation& b);
    ItemIndex nearestVisibleItem(const ItemIndex& item);
    ItemIndex lastVisibleDescendant(const ItemIndex& item);
    ItemIndex nextVisibleItem(const ItemIndex& item);
    ItemIndex previousVisibleItem(const ItemIndex& item);
    ItemIndex nextNavigableItem(const ItemIndex& item);
    ItemIndex previousNavigableItem(const ItemIndex& item);
    void rangesOfAllRows(SelectionRangeSet& out);

    // ---- selection ranges over the display order ----
    static void rangesBetween(ListviewTreeState& state, ItemIndex a, ItemIndex b, SelectionRangeSet& out);
    static bool collectRowsUntil(ListviewTreeState& state, Node node, SelectionRangeSet& out,
                                 const ItemIndex& stop, const ItemIndex& stopParent);
    static bool collectRowsDownTo(ListviewTreeState& state, Node node, SelectionRangeSet& out,
                                  const ItemIndex& stop);

    // ---- animation support ----
    double animatedSubtreeRows(Node n);
    double animatedToRealOffset(Node n, double offset, bool& animatedOut);

    // ---- reactions to the source ----
    void endReset();
    void endInsert(const ItemIndex& parent);
    void endRemove(const ItemIndex& parent);
    void endReorder();

private:
    void dropCache() { lastDescendantKey_.release(); }
    int32_t childCountOf(const ItemIndex& item) const;
    int32_t contributionsBefore(Node parent, int32_t row);
    double mapThroughChildren(Node n, double x, bool down, bool inherited, bool& out);
    double animatedRowsOf(Node c);

    ItemRef rootItem_;
    ItemRef lastDescendantKey_;
    ItemRef lastDescendantValue_;
};

} // namespace qv
