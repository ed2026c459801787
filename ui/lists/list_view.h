#pragma once
// The hierarchical list view: a list box whose every row is a real widget
// tree, showing the children of the source's root as a flat list or, with
// "tree", as a tree with expand buttons and indentation. Each item shown
// has one QVSubtreeLayout: its row widget (a QVListRow whose first cell, a
// QVFirstColumnItemWrapper, holds the expand button and the indentation)
// above a layout with the rows of the item's children, built the first
// time the item expands. Source notifications are recorded per parent item
// and applied to the rows in one pass before the next layout, measurement,
// query or input (list_view_sync.cpp).
#include <cstdint>
#include <functional>

#include "ui/core/item_source_array_list.h"
#include "ui/lists/item_selection.h"
#include "ui/lists/list_box.h"
#include "ui/lists/list_view_row_store.h"
#include "ui/lists/trees/listview_tree_state.h"
#include "ui/widgets/button.h"

namespace qv {

class QVListView;
class QVSubtreeLayout;

// The first cell of a list view row: the expand button (tree mode) and
// the item widget of column 0, shifted right by the row's indentation.
class QVFirstColumnItemWrapper : public QVBoxLayout {
    QVOBJECT(QVFirstColumnItemWrapper, QVBoxLayout)

public:
    explicit QVFirstColumnItemWrapper(QVSubtreeLayout* owner);
    ~QVFirstColumnItemWrapper() override;

    int32_t hitTest(WidgetPoint point, bool touch) override;
    jx::Rect getContentRect() const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setHasChildren(bool on);
    // The item widget of column 0 (the child after the expand button), or null.
    QVWidget* itemWidget() const;
    int32_t indentation() const;

    bool showsExpander = false;
    QVToggleButton expandButton;
    QVSubtreeLayout* subtree;
    int32_t level = 0;
};

class QVSubtreeLayout : public QVListBoxLayout {
    QVOBJECT(QVSubtreeLayout, QVListBoxLayout)

public:
    QVSubtreeLayout(QVListView* view, int32_t level, bool showsExpander);
    ~QVSubtreeLayout() override;

    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    ItemIndex getItemIndex() override { return item; }
    int32_t hitTest(WidgetPoint point, bool touch) override;
    QVWidget* getContentRoot() override { return &childrenLayout; }
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    void setExpanded(bool expanded, bool animate);
    void expandToDepth(bool animate, int32_t depth);
    int32_t level() const { return int32_t((row.rowFlags >> QVListRow::kLevelShift) & 0x3FFu); }
    bool shows(const ItemIndex& i) const { return item == i; }

    // ---- display-order walks ----
    QVSubtreeLayout* parentRow() const;
    QVSubtreeLayout* firstChildRow(bool onlyExpanded) const;
    QVSubtreeLayout* lastChildRow(bool onlyExpanded) const;
    QVSubtreeLayout* lastVisibleDescendantRow(bool onlyExpanded) const;
    QVSubtreeLayout* nextRowInOrder(bool onlyExpanded) const;
    QVSubtreeLayout* previousRowInOrder(bool onlyExpanded) const;
    QVSubtreeLayout* nextNavigableRow(bool onlyExpanded) const;
    QVSubtreeLayout* previousNavigableRow(bool onlyExpanded) const;
    QVSubtreeLayout* nextSiblingRow() const;
    QVSubtreeLayout* previousSiblingRow() const;

    ItemIndex item;
    uint32_t itemFlags = 0;
    bool isPlaceholder = false;
    QVListView* view;
    QVListRow row;
    QVListBoxLayout childrenLayout;
    QVFirstColumnItemWrapper firstCell{this};
    bool expanded = false;
    bool childrenBuilt = false;

private:
    bool handlePointerEvent(WidgetEvent& event);
    bool onExpandButtonChanged();
    bool skippedInWalks() const;
};

class QVListView : public QVListBox, public ItemSourceViewer, public ItemSelectionViewer {
    QVOBJECT(QVListView, QVListBox)

public:
    using ItemHandler = std::function<void(QVListView*, ItemIndex, bool)>;
    static constexpr uint32_t kStateSelected = 0x400;
    static constexpr uint32_t kStateChildFocused = 0x10;
    static constexpr uint32_t kNotNavigable = 0x63;
    static constexpr int32_t kIndentStep = 14;
    enum : uint32_t { kFillItem = 2, kFillFlags = 8, kFillAll = 0xFFFFFFFFu };

    QVListView();
    ~QVListView() override;

    // ---- widget overrides ----
    // The view answers for its item-source viewer too.
    bool isOfTypeIdOrInterface(jx::TypeId id) const override;
    void* queryInterface(jx::TypeId id) override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onInflate(const ResourceNode* info) override;
    QVWidget* getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded = nullptr) override;
    void setValue(int32_t row) override;
    int32_t getValue() const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void setPaintRowSpaces(bool on) override;
    void onRowSpacingChanged(int32_t spacing) override;
    bool acceptsRowChild(QVListBoxLayout* layout, QVWidget* child) override;

    // ---- own virtual operations ----
    virtual void setTree(bool on);
    virtual bool notifyItemClicked(QVSubtreeLayout* row, int32_t modifiers);
    virtual bool notifyItemActivated(QVSubtreeLayout* row, int32_t modifiers);
    virtual bool sendSelectionChanged(SelectReason reason);
    virtual void onColumnsChanged() {}
    virtual bool handleKey(WidgetEvent& event);
    virtual bool startDrag(bool touch);
    virtual bool onRowsRebuilt() { return true; }

    // ---- properties ----
    bool getTree() const { return tree; }
    void setSelectable(bool on);
    bool getSelectable() const { return selectable; }
    void setIndentFirstLevel(bool on);
    bool getIndentFirstLevel() const { return indentFirstLevel; }
    void setNoKeyFocusItems(bool on);
    bool getNoKeyFocusItems() const { return rowLayout.flags2 & kNavigationLeaf; }
    void setClickExpand(bool on) { clickExpand = on; }
    bool getClickExpand() const { return clickExpand; }
    void setSelectOnHover(bool on) { selectOnHover = on; }
    bool getSelectOnHover() const { return selectOnHover; }
    void setMultiselect(bool on) { multiselect = on; }
    bool getMultiselect() const { return multiselect; }
    void setKeyCycle(bool on) { keyCycle = on; }
    bool getKeyCycle() const { return keyCycle; }
    void setGamepadCycle(bool on) { gamepadCycle = on; }
    bool getGamepadCycle() const { return gamepadCycle; }
    void setConsumeArrows(bool on) { consumeArrows = on; }
    bool getConsumeArrows() const { return consumeArrows; }
    void setTreeLines(bool on) { treeLines = on; }
    bool getTreeLines() const { return treeLines; }
    void setItemHandler(ItemHandler handler) { itemHandler = std::move(handler); }

    // ---- operations other code calls ----
    ItemIndex rootItem() const;
    QVSubtreeLayout* rowOfItem(const ItemIndex& item, bool build);
    ItemIndex itemOfWidget(QVWidget* widget);
    ItemIndex normalizeItemIndex(const ItemIndex& item);
    ItemIndex hoveredItem();
    QVSubtreeLayout* selectedRow();
    int32_t selectedItemId();
    void expandAll(bool animate);
    // Scrolls the row widget into view by the reveal kinds per axis (0 not
    // on that axis, 1 its start, 2 its end, 3 the nearer edge, 4 centred).
    void scrollToRow(QVSubtreeLayout* row, int32_t xKind, int32_t yKind, bool animated);
    void scrollSelectedRowIntoView(bool animated);
    // A full rebuild at the next synchronisation.
    void requestFullRebuild();
    int32_t indentForLevel(int32_t level) const;
    bool isItemNavigable(const ItemIndex& item) const;
    bool isItemExpandable(const ItemIndex& item) const;
    static bool isRowInteractive(const QVWidget* widget);

    // ---- rows (list_view_rows.cpp) ----
    void buildChildRows(const ItemIndex& item, QVListBoxLayout* target, int32_t level);
    QVSubtreeLayout* createRow(const ItemIndex& item, int32_t level);
    void fillRow(QVSubtreeLayout* row, const ItemIndex& item, uint32_t mask);
    void fillRowParts(QVSubtreeLayout* row, const ItemIndex& item, uint32_t mask);
    void setHoverRow(QVListRow* row, bool touch);
    // Adds a row the view made to a row layout; other children are refused.
    void insertRow(QVListBoxLayout* layout, QVSubtreeLayout* row, QVWidget* before);
    void setRowState(QVWidget* widget, uint32_t bits, bool on);

    // ---- synchronisation (list_view_sync.cpp) ----
    bool syncRows();
    bool rebuildAllRows();
    bool applyModifications(QVListBoxLayout* layout, int32_t depth, ListViewRowStore::Node node);
    void removeRowRange(QVListBoxLayout* layout, const ItemRangeList& ranges);
    void insertPlaceholderRows(QVListBoxLayout* layout, int32_t level, const ItemRangeList& ranges);
    void updateRowRange(QVListBoxLayout* layout, const ItemIndex& parent, int32_t first, int32_t last);
    int32_t refreshSelectedStates();
    void syncCurrentRow();
    void syncSelectedRow();
    // Whether the rows can be searched by item without a synchronisation:
    // no full rebuild pending and no recorded change.
    bool rowsSearchable() const;

    // ---- input (list_view_input.cpp) ----
    bool moveToNextRow(const WidgetEvent& event);
    bool moveToPreviousRow(const WidgetEvent& event);
    bool collapseOrMoveToParent(const WidgetEvent& event);
    bool expandOrMoveToChild(const WidgetEvent& event);
    bool activateCurrentRow(const WidgetEvent& event);
    bool selectRowByKey(QVSubtreeLayout* row, int32_t modifiers);
    bool selectItemByKey(const ItemIndex& item, int32_t modifiers);
    bool selectItemByClick(const ItemIndex& item, int32_t modifiers);
    bool selectAll(SelectReason reason);
    bool selectFirstSelectable(SelectReason reason);
    void selectItemWithKind(const ItemIndex& item, QVSubtreeLayout* row, SelectReason reason, int32_t kind);
    void selectItemInLevel(const ItemIndex& item, SelectReason reason, int32_t kind) {
        selectItemWithKind(item, nullptr, reason, kind);
    }
    void selectItemById(QVID id);

    // ---- item source viewer ----
    QVWidget* getViewerWidget() override { return this; }
    void onSourceDeleted() override;
    void beforeSourceChange() override;
    void afterSourceChange() override;
    void beginReset() override;
    void endReset() override;
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginReorder(std::span<const ItemRef> parents) override;
    void endReorder(std::span<const ItemRef> parents) override;

    // ---- selection viewer ----
    void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                          SelectReason reason) override;
    void currentItemChanged(const ItemIndex& oldItem, const ItemIndex& newItem, SelectReason reason) override;

    // ---- members ----
    WidgetSafePtrT<QVWidget> dragSource;
    WidgetSafePtrT<QVWidget> dropTarget;
    ItemRef firstSelectedItemRef;
    WidgetSafePtrT<QVSubtreeLayout> currentRow;
    WidgetSafePtrT<QVSubtreeLayout> firstSelectedRow;
    WidgetSafePtrT<QVSubtreeLayout> actionRow;
    WidgetSafePtrT<QVListRow> hoveredRow;
    ItemSelectionSource selection;
    ContextHighlightTerm highlight;
    StringItemSource itemList;
    ItemRef rootItemRef;
    ListViewRowStore rowStore;
    ListviewTreeState treeState;
    ItemHandler itemHandler;
    bool selectable = true;
    bool multiselect = false;
    bool clickExpand = false;
    bool selectOnHover = false;
    bool tree = false;
    bool keyCycle = false;
    bool gamepadCycle = false;
    bool treeLines = false;
    bool indentFirstLevel = true;
    bool consumeArrows = true;
    bool expandNewRows = false;
    bool selectionStatesStale = false;
    // Rows the view inserts pass the inner layouts' guard while this is set.
    bool insertingRow = false;
    bool foreignChildLogged = false;
    bool missingRowLogged = false;

private:
    void clearRowReferences();
    void dragAutoScroll();
    void applyToRowLayouts(QVWidget* from, const std::function<void(QVListBoxLayout&)>& apply);
    bool moveTo(QVSubtreeLayout* target, const WidgetEvent& event);
    bool ensureCurrentRow();
    void finishKeyMove(QVSubtreeLayout* row, bool wholeSubtree);
    bool sortByHeader(WidgetEvent& event);
};

PropertyTable* listViewPropertyTable();

} // namespace qv
