/*
 * Declares the view that links an item source, the state kept for its nodes and the row widgets
 * showing them. Source changes arrive at the private Viewer, which holds a reference to the view,
 * while the engine and the row container are each constructed with a pointer back to it. Much of
 * the state is public and is used directly from outside: the reveal geometry reads treeState and
 * averageRowHeight straight from the view. Changing a field here therefore means checking the
 * engine code as well.
 */
#pragma once
// QVTreeView: shows an item source as a tree of pooled rows. This part
// holds the row pool (acquiring, binding and releasing rows, child
// containers), the settings the rows read and the tree state.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/lists/item_selection.h"
#include "ui/lists/list_box_base.h"
#include "ui/properties/enum_types.h"
#include "ui/trees/listview_tree_state.h"
#include "ui/trees/tree_row_engine.h"
#include "ui/trees/tree_rows.h"

namespace qv {

struct StickyRowEntry {
    WidgetSafePtrT<QVWidget> row;
    int32_t y = 0;
};

class QVTreeView : public QVListBoxBase {
    QVOBJECT(QVTreeView, QVListBoxBase)

public:
    static constexpr int32_t kMaxFreeRows = 128;
    static constexpr int32_t kIndentPerLevel = 20;
    static constexpr uint32_t kStateSelected = 0x400;
    // kBindAll also contains bit 4, which has no name here: the three named bits add up to 11, not
    // 15. Combining the names is therefore not the same as passing kBindAll.
    enum : uint32_t { kBindFull = 1, kBindItem = 2, kBindFlags = 8, kBindAll = 15 };

    QVTreeView();
    ~QVTreeView() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    // The container is a member of the view, so callers get a pointer they don't own.
    QVWidget* getRowContainer() override { return &rowContainer; }
    void setHeaderLayoutSuspended(bool) override {}
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    void onScrollChanged(WidgetPoint oldScroll) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    void placeScrolledContent(const jx::Rect& rect) override;
    void updateScrollLimits(int32_t contentWidth, int32_t contentHeight) override;
    WidgetSize getScrolledContentSize() override;
    void onRowSpacingChanged(int32_t spacing) override;
    // The row engine owns the vertical range.
    void setVerticalRange(int64_t maximum, int64_t position);
    // Runs the row engine's pass when one is pending.
    void flushPendingRowUpdates();
    void scrollItemIntoView(const ItemIndex& item);

    // ---- own virtual operations ----
    virtual void setTree(bool on);
    virtual void onRowBound(QVVirtualTreeRow* row);
    virtual void onRowExpansionChanged(QVVirtualTreeRow* row);

    // ---- source ----
    void setSource(ItemSource* source);
    // The source is held by viewer_ alone; the view keeps no second pointer that could get out of
    // step.
    ItemSource* source() const { return viewer_.source(); }
    ItemSourceViewer& viewer() { return viewer_; }
    ItemIndex rootItem() const { return treeState.rootItem(); }

    // ---- rows ----
    QVVirtualTreeRow* acquireRow(const ItemIndex& item, uint32_t depth);
    void bindRow(QVVirtualTreeRow* row, const ItemIndex& item, uint32_t changeBits);
    void releaseRow(QVVirtualTreeRow* row);
    void giveBackRow(QVVirtualTreeRow* row) { engine.giveBackRow(row); }
    // The row's state node forgets it, and the row its node.
    void detachRowNode(QVVirtualTreeRow* row);
    // The current, first-selected and hovered row caches forget the row.
    void forgetRow(QVVirtualTreeRow* row);
    void releaseChildContainer(QVVirtualTreeRow* row);
    void createChildContainer(QVVirtualTreeRow* row);
    void collapseRow(QVVirtualTreeRow* row);
    void noteStructureChange();
    // A released widget, deleted at the next layout pass.
    void retireWidget(QVWidget* widget);
    void destroyRetiredWidgets();

    bool isExpanderShown(const ItemIndex& item);
    int32_t rowIndent(const QVVirtualTreeRow* row);
    int32_t rowContentIndent(QVVirtualTreeRow* row);
    int32_t indentStep() const;
    int32_t ghostRowsHeight(const QVVirtualTreeRow*) const { return 0; }

    QVVirtualTreeRow* firstVisibleRow();
    QVVirtualTreeRow* lastVisibleRow();
    // Caller is the row container; logs a refused widget once per view.
    void noteRefusedChild(QVWidget* child);

    // ---- settings ----
    bool getTree() const { return tree; }
    void setTreeLines(bool on);
    void setIgnoreHideFlag(bool on);
    void setShowExpanderWhenUnknown(bool on);
    void setExpanderIndent(ExpanderIndent mode);
    void setCacheExtents(int32_t minimum, int32_t maximum);
    // These two setters move the other bound when needed, so the minimum passed on does not exceed
    // the maximum. From 40 and 200, a minimum of 300 gives 300 and 300, and a maximum of 10 gives
    // 40 and 40.
    void setMinCacheExtent(int32_t v) { setCacheExtents(v, std::max(v, maxCacheExtent)); }
    void setMaxCacheExtent(int32_t v) { setCacheExtents(minCacheExtent, std::max(v, minCacheExtent)); }
    void setCacheExtent(int32_t v) { setCacheExtents(v, v); }
    int32_t scaledExtent(int32_t v) const;
    ExpanderIndent getExpanderIndent() const { return expanderIndent; }

    // Members are initialised in declaration order, so the container and the engine receive this
    // before treeState and the fields below exist; their constructors must not read those through
    // it. Destruction runs in reverse: treeState and the row lists are gone before the engine and
    // the container are destroyed, so cleanup that needs both sides has to happen earlier, at the
    // latest in the destructor's body.
    QVTreeViewContainer rowContainer{this, 0, true};
    TreeRowEngine engine{this};
    ListviewTreeState treeState;
    ItemSelectionSource selection;
    // Raw pointers, here and in rowsToDestroy: clearing or destroying either vector deletes no
    // widget, so each one must be deleted explicitly.
    std::vector<QVVirtualTreeRow*> freeRows;
    std::vector<QVWidget*> rowsToDestroy;
    WidgetSafePtrT<QVVirtualTreeRow> currentRow, firstSelectedRow, hoveredRow;
    ItemRef hoveredItem;
    ItemRef pendingExpandItem;
    int32_t structureGeneration = 0;
    int32_t indentPerLevel = kIndentPerLevel;
    ExpanderIndent expanderIndent = ExpanderIndent::All;
    uint8_t tree = 1;
    uint8_t treeLines = 0;
    uint8_t ignoreHideFlag = 0;
    uint8_t showExpanderWhenUnknown = 0;
    uint8_t autoExpand = 0;
    uint8_t refusedLogged = 0;
    uint8_t layoutFromBottom = 0;
    uint8_t stickToBottom = 0;
    uint8_t stickToTop = 0;
    uint8_t stickyScroll = 1;
    int32_t stickyScrollMaxRows = 7;
    int32_t minCacheExtent = 0, maxCacheExtent = 0;
    int32_t minCacheExtentPx = 0, maxCacheExtentPx = 0;
    // Starts at 0, so readers must allow for having no average yet. drawerOverlap raises it to at
    // least 1 before rounding; 22.4 gives 22.
    double averageRowHeight = 0;
    // 64 bits because row heights can add up past the 32-bit limit: 200 million rows of 20 make
    // 4,000,000,000, above 2,147,483,647. Narrowing it for an int32_t parameter needs a bound
    // first.
    int64_t contentHeight = 0;
    int64_t lastScrollY = 0;
    int32_t stickyHeight = 0;
    std::vector<StickyRowEntry> stickyRows;

private:
    // Adapts source notifications to the view. Inserts, removals and reorders come as begin and
    // end calls around the change, so the begin call is the last chance to use the old item
    // positions.
    class Viewer : public ItemSourceViewer {
    public:
        explicit Viewer(QVTreeView& view) : view_(view) {}
        QVWidget* getViewerWidget() override { return &view_; }
        void onSourceDeleted() override;
        void beforeSourceChange() override;
        void afterSourceChange() override;
        // Nothing is done at the start of a reset; the work is left to endReset.
        void beginReset() override {}
        void endReset() override;
        void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void endInsert(const ItemIndex& parent, const ItemRangeList&) override;
        void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
        void endRemove(const ItemIndex& parent, const ItemRangeList&) override;
        void beginReorder(std::span<const ItemRef> parents) override;
        void endReorder(std::span<const ItemRef>) override;

    private:
        QVTreeView& view_;
    };

    void applyCachedStates(QVVirtualTreeRow* row);
    void buildCells(QVVirtualTreeRow* row, const ItemIndex& item);
    void releaseCell(QVListRow* inner, QVWidget* cell);
    void refreshExpanders();
    // Declared last so that it is constructed after the other members and destroyed before them.
    // Everything a notification might touch through the view therefore exists for the viewer's
    // whole lifetime.
    Viewer viewer_{*this};
};

} // namespace qv
