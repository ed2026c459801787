#pragma once
// QVTreeView: shows an item source as a tree of pooled rows. This part
// holds the row pool (acquiring, binding and releasing rows, child
// containers), the settings the rows read and the tree state.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/easing.h"
#include "ui/core/item_source_array_list.h"
#include "ui/lists/item_selection.h"
#include "ui/lists/list_box_base.h"
#include "ui/lists/trees/listview_tree_state.h"
#include "ui/lists/trees/tree_drag.h"
#include "ui/lists/trees/tree_expand_anim.h"
#include "ui/lists/trees/tree_expansion_signal.h"
#include "ui/lists/trees/tree_row_anim.h"
#include "ui/lists/trees/tree_row_engine.h"
#include "ui/lists/trees/tree_rows.h"
#include "ui/properties/enum_types.h"

namespace qv {

struct StickyRowEntry {
    WidgetSafePtrT<QVWidget> row;
    int32_t y = 0;
};

class QVTreeView : public QVListBoxBase, public ItemSelectionViewer {
    QVOBJECT(QVTreeView, QVListBoxBase)

public:
    static constexpr int32_t kMaxFreeRows = 128;
    static constexpr int32_t kIndentPerLevel = 20;
    static constexpr uint32_t kStateSelected = 0x400;
    enum : uint32_t { kBindFull = 1, kBindItem = 2, kBindFlags = 8, kBindAll = 15 };

    QVTreeView();
    ~QVTreeView() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    QVWidget* getRowContainer() override { return &rowContainer; }
    void setHeaderLayoutSuspended(bool on) override { header.setLayoutPassFlag(on); }
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    void onScrollChanged(WidgetPoint oldScroll) override;
    // While the kinetic scroller drags, the pointer moves from a widget in
    // a row to the view.
    void takeCaptureWhileDragging();
    void settleHandedOverDrag();
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    // Rows paint with the source's filter text (or the own text) as the
    // context highlight term.
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    // While sticky headers are pinned the top fade lies below them: the row
    // container paints it (paintPinnedAreaFade) and the view leaves it out.
    void paintOverflowFadeout(DrawList& painter) override;
    void paintPinnedAreaFade(DrawList& painter, const jx::Rect& box);
    void onScaleChanged(float oldScale) override;
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    void placeScrolledContent(const jx::Rect& rect) override;
    void updateScrollLimits(int32_t contentWidth, int32_t contentHeight) override;
    WidgetSize getScrolledContentSize() override;
    void onRowSpacingChanged(int32_t spacing) override;
    // Invalidates the layout of every realised row and its nested rows,
    // then the row container: one upward propagation for the whole walk.
    void relayoutRowWidgets();
    // The row engine owns the vertical range.
    void setVerticalRange(int64_t maximum, int64_t position);
    // Runs the row engine's pass when one is pending.
    void flushPendingRowUpdates();
    // Scrolls so that the item's row shows with the focus padding, after
    // expanding its collapsed ancestors without animation: at once, or
    // animated by the view's kinetic scroller. While expand animations run
    // the animated scroll waits for them in the row engine; while scrolls
    // are instant it is the immediate one.
    void scrollItemIntoView(const ItemIndex& item);
    void animateScrollToItem(const ItemIndex& item);
    // The row engine set a new scroll range: a running scroll to the target
    // item is aimed at where the engine now puts the row (or, while expand
    // animations run, stopped and left to the engine for after them).
    void retargetScrollToItem();
    // Stops a running scroll to the target item where it is and releases
    // the target.
    void stopScrollToItem();
    // Whether a scroll to the target item runs. A target whose scroll ended,
    // or that a drag, a press, a wheel or a key scroll took over, is
    // released here.
    bool scrollToItemRunning();
    // A vertical shift asked for by a descendant (a horizontal part is
    // refused); applied at the next layout or update pass.
    bool acceptScrollDelta(QVWidget* descendant, int32_t dx, int32_t dy) override;
    void applyScrollCompensation();

    // ---- input (tree_view_input.cpp) ----
    bool onEvent(WidgetEvent& event) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    QVWidget* getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded = nullptr) override;
    void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                          SelectReason reason) override;
    void currentItemChanged(const ItemIndex& oldItem, const ItemIndex& newItem, SelectReason reason) override;
    static SelectReason selectReasonFromId(QVID id);
    bool onPointer(WidgetEvent& event);
    bool onKey(WidgetEvent& event);
    void setHoverRow(QVVirtualTreeRow* row, bool touch);
    bool activateItem(const ItemIndex& item, QVVirtualTreeRow* row, int32_t count, int32_t modifiers);
    bool activateCurrent(const WidgetEvent& event);
    bool selectByClick(const ItemIndex& item, int32_t modifiers);
    bool moveCurrentByKey(const ItemIndex& item, int32_t modifiers);
    virtual ItemIndex navigationTarget(const ItemIndex& item, bool forward);
    // Expands or collapses an item: through its row when it is realised,
    // else in the tree state (the source hears prepare-expand first).
    void setExpanded(const ItemIndex& item, bool on);
    // The state a running expand or collapse of the item heads for, else
    // the tree state's.
    bool isExpanded(const ItemIndex& item);
    bool isItemSelected(const ItemIndex& item) { return selection.isItemSelected(item); }
    // False when the reason may not select or nothing was selected.
    bool selectAll(SelectReason reason);
    // The value is the row of the first selected item (-1 none); setting
    // it selects that child of the root item.
    void setValue(int32_t row) override;
    int32_t getValue() const override;
    void scrollCurrentIntoView();
    ItemIndex currentItem() const;
    QVVirtualTreeRow* rowOfWidget(QVWidget* widget);
    bool isNavigable(const ItemIndex& item) const;

    // ---- own virtual operations ----
    virtual void setTree(bool on);
    // Everything is rebuilt at the next pass; the scroll range empties.
    void resetView();
    // The source goes away (`gone`) or is about to be replaced: the view
    // forgets its items and rows and leaves the source.
    void dropSource(bool gone);
    // The new source's columns, tree state, selection and top level.
    void takeSource();
    // After an insertion, removal or reorder: cached positions are stale
    // and running animations take the change at their next pass.
    void noteSourceEdit();
    virtual void onInlineEditEnded(const ItemIndex& item, int32_t column, bool committed);
    virtual void onRowBound(QVVirtualTreeRow* row);
    virtual void onRowExpansionChanged(QVVirtualTreeRow* row);
    // The cell's rectangle (the inner row's without a cell) in the content
    // root's coordinates, scrolled.
    virtual jx::Rect rowRectOf(QVVirtualTreeRow* row, int32_t column, QVWidget* cell);

    // ---- inline editing (tree_view_editing.cpp) ----
    // Lays the source's editor over the item's cell; false when editing is
    // off or the source gives no editor.
    bool startInlineEdit(const ItemIndex& item, int32_t column);
    void finishInlineEdit(bool commit, bool refocus);
    bool isInlineEditing() const { return editColumn >= 0; }
    QVWidget* inlineEditor() const { return editor.get(); }
    void onLayoutUpdated() override;
    // The cell widget that shows a column (the expander never counts), and
    // the column of the cell holding a widget (-1 outside the cells).
    QVWidget* cellOfColumn(QVVirtualTreeRow* row, int32_t column);
    int32_t columnOfCell(QVVirtualTreeRow* row, QVWidget* widget);

    // ---- drag and drop (tree_view_drag.cpp) ----
    // The owner clears the handler before deleting it.
    void setDragAndDrop(TreeDragAndDrop* handler);
    TreeDragAndDrop* dragAndDrop() const { return dragHandler; }
    // Drop feedback on an item's row (owners handling other payloads); an
    // invalid item clears it.
    void setDropTarget(const ItemIndex& item, int32_t position);
    void clearDropTarget();
    // The row under the event's target, its drop position and item.
    bool rowItemFromEvent(const WidgetEvent& event, ItemIndex& item, int32_t& position);
    // True when the drag operation took the pointer capture.
    bool startRowDrag(const ItemIndex& item, bool touch);
    // Whether the last press held Ctrl and added its row to the selection
    // (it was not selected before): a drag from that press is of that row.
    bool pressAddedItsRow() const { return pressAddedRow; }
    QVWidget* dropMarkerWidget() const { return dropMarker.get(); }
    QVVirtualTreeRow* dropTargetRowWidget() const { return dropTargetRow.get(); }

    // ---- operations ----
    bool selectItem(const ItemIndex& item, SelectReason reason);
    bool selectItemWithAction(const ItemIndex& item, SelectAction action, SelectReason reason);
    void getSelectedItems(std::vector<ItemIndex>& out) { selection.getSelectedItems(out); }
    QVVirtualTreeRow* rowWidgetOf(const ItemIndex& item);

    // ---- source ----
    void setSource(ItemSource* source, ItemViewerDelegate* delegate = nullptr);
    // Shows the children of `root` (an item of the source; an invalid one
    // shows the source's own root).
    void setSource(ItemSource* source, const ItemIndex& root, ItemViewerDelegate* delegate = nullptr);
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

    // ---- expand and collapse animations ----
    static constexpr int32_t kMaxExpandAnimations = 16;
    bool isExpandAnimationEnabled();
    // Starts, reverses or keeps the run of the row's item; false when
    // nothing can be animated (the caller changes the rows at once).
    bool startExpandAnimation(QVVirtualTreeRow* row, bool expanding);
    // Stops the row animations inside the `rows` display rows below an item.
    void stopRowAnimationsInBlock(const ItemIndex& item, double rows);
    TreeExpandAnim* findExpandAnimation(const ItemIndex& item);
    // The visible index of a run's item, cached per structure generation.
    int32_t expandAnimationIndex(TreeExpandAnim* animation);
    TreeExpandAnim* expandAnimationOfRow(QVVirtualTreeRow* row);
    void cancelExpandAnimation(TreeExpandAnim* animation);
    // finalRelayout false (the view dies): the runs end without asking for
    // the row pass and view relayout that follow a finished run.
    void stopExpandAnimation(TreeExpandAnim* animation, bool allowScrollFix, bool finalRelayout = true);
    void stopAllExpandAnimations(bool allowScrollFix, bool finalRelayout = true);
    // advance > 0: the run starts that many seconds in the past (a run
    // re-planned in its own step goes on at once).
    void scheduleExpandAnimation(TreeExpandAnim* animation, double advance = 0);
    void finishExpandAnimation(TreeExpandAnim* animation, bool allowScrollFix, bool finalRelayout = true);
    void completeExpandAnimation(TreeExpandAnim* animation);
    bool removeExpandAnimation(TreeExpandAnim* animation);
    double expandRowCap(QVVirtualTreeRow* row, double rows);
    // Asks for a row pass and a view relayout after an animation step.
    void requestAnimatedPass();
    // Children that arrive under the item expanded last, while its window
    // is open, animate open.
    // Rows inserted inside the shown part of an opening or closing subtree
    // show at once: the block does not jump.
    void growRevealsForInsert(const ItemIndex& parent, const ItemRangeList& ranges);
    // The tree state's node-removal callback.
    void onTreeNodeRemoved(ListviewTreeState::Node n);
    void notePendingExpand(QVVirtualTreeRow* row);
    void onChildrenArrived(const ItemIndex& parent);
    // Items that open by default but were realised inside an animating
    // subtree wait here and open after the animations (or at their next
    // step); the pass-time form runs inside the row pass.
    void queuePendingExpansion(const ItemIndex& item);
    void processPendingExpansions();
    void expandQueuedItems();
    // Whether the item's display row lies in the run's shown window.
    bool inShownWindow(TreeExpandAnim* animation, int32_t visibleIndex);
    // Adds rows to the run's shown count, bounded by its cap and subtree.
    void addShownRows(TreeExpandAnim* animation, double rows);
    // The runs of the item's ancestors whose shown window holds its row;
    // they take the rows it gains or loses (shiftShownRows), so the outer
    // blocks keep still; with replan they continue from there as new runs.
    std::vector<TreeExpandAnim*> ancestorRunsShowing(TreeExpandAnim* animation);
    void shiftShownRows(const std::vector<TreeExpandAnim*>& runs, double rows, bool replan);
    // ---- row insert and remove animations (tree_view_row_anim.cpp) ----
    static constexpr int32_t kMaxAnimations = 16;
    bool isRowAnimationEnabled(bool inserting);
    bool startInsertAnimation(const ItemIndex& first, const ItemIndex& last, int32_t rowCount);
    TreeRowAnim* createRemoveAnimation(QVVirtualTreeRow* host, bool below);
    bool addGhostRow(TreeRowAnim* animation, QVVirtualTreeRow* row);
    void startRemoveAnimation(TreeRowAnim* animation);
    bool retargetRowAnimation(TreeRowAnim* animation) { return animation->retarget(); }
    void stopRowAnimation(TreeRowAnim* animation);
    void stopAllRowAnimations();
    // Insert animations inside an item's subtree stop (it collapses).
    void stopInsertAnimationsUnder(const ItemIndex& item);
    // Ghost animations hosted by the row stop (the row is released).
    void stopGhostAnimationsOf(QVVirtualTreeRow* row);
    void growInsertAnimationsForInsert(const ItemIndex& parent, const ItemRangeList& ranges);
    void shrinkInsertAnimationsForRemove(const ItemIndex& parent, const ItemRangeList& ranges);
    // After a removal: the insert animations that lost rows take the items
    // at their survivors' rows as their first and last.
    void resolveInsertAnimationsAfterRemove(const ItemIndex& parent);
    RowAnimEffect insertEffectOfRow(QVVirtualTreeRow* row);
    // The height override a growing block gives the row (-1 none); sets
    // or clears the row's override, opacity and scale.
    int32_t applyInsertEffect(QVVirtualTreeRow* row, int32_t fullHeight);
    // Ghost heights and looks at the animation's extent; whether its rows
    // could be laid out.
    bool layoutRowAnimation(TreeRowAnim* animation);
    void relayoutRowAnimation(TreeRowAnim* animation);
    void releaseGhosts(TreeRowAnim* animation);
    bool removeRowAnimation(TreeRowAnim* animation);
    int32_t rowAnimationIndex(TreeRowAnim* animation);
    int32_t animationCount() const { return int32_t(expandAnimations.size() + rowAnimations.size()); }
    // A released widget, deleted at the next layout pass.
    void retireWidget(QVWidget* widget);
    void destroyRetiredWidgets();

    bool isExpanderShown(const ItemIndex& item);
    // The stored expansion, or "auto-expand" for an item without state.
    bool isExpandedOrDefault(const ItemIndex& item);
    int32_t rowIndent(const QVVirtualTreeRow* row);
    int32_t rowContentIndent(QVVirtualTreeRow* row);
    int32_t indentStep() const;
    // The heights of the ghosts the row carries: side 0 above its own
    // row, side 1 between it and its children, -1 both.
    int32_t ghostRowsHeight(const QVVirtualTreeRow* row, int32_t side = -1) const;

    // The first and last rows whose own parts reach into the viewport
    // grown by extent pixels above and below.
    QVVirtualTreeRow* firstVisibleRow(int32_t extent = 0);
    QVVirtualTreeRow* lastVisibleRow(int32_t extent = 0);
    // Searches by viewport y from a row: down in display order to the first
    // shown row whose own part ends below y, up to the first shown row
    // whose inner row starts above y (the last row when the walk leaves
    // the rows). Parked rows are passed over.
    QVVirtualTreeRow* findRowDownFrom(QVVirtualTreeRow* row, int32_t y);
    QVVirtualTreeRow* findRowUpFrom(QVVirtualTreeRow* row, int32_t y);
    // Caller is the row container; logs a refused widget once per view.
    void noteRefusedChild(QVWidget* child);

    // ---- settings ----
    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* info) override;
    void inflateOwnAttributes(QVNode& node, jx::Logger& logger);
    bool getTree() const { return tree; }
    bool getTreeLines() const { return treeLines; }
    bool getIgnoreHideFlag() const { return ignoreHideFlag; }
    bool getShowExpanderWhenUnknown() const { return showExpanderWhenUnknown; }
    int32_t getCacheExtent() const { return minCacheExtent; }
    int32_t getMinCacheExtent() const { return minCacheExtent; }
    int32_t getMaxCacheExtent() const { return maxCacheExtent; }
    void setStickyScroll(bool on);
    bool getStickyScroll() const { return stickyScroll; }
    void setStickyScrollMaxRows(int32_t rows);
    int32_t getStickyScrollMaxRows() const { return stickyScrollMaxRows; }
    void setFocusScrollPadding(int32_t v) { focusScrollPadding = int16_t(std::clamp(v, 0, 32767)); }
    int32_t getFocusScrollPadding() const { return focusScrollPadding; }
#define QV_TREE_FLAG(Name, field)                                                                            \
    void set##Name(bool on) {                                                                                \
        field = on ? 1 : 0;                                                                                  \
    }                                                                                                        \
    bool get##Name() const {                                                                                 \
        return field;                                                                                        \
    }
    QV_TREE_FLAG(LayoutFromBottom, layoutFromBottom)
    QV_TREE_FLAG(StickToBottom, stickToBottom)
    QV_TREE_FLAG(StickToTop, stickToTop)
    QV_TREE_FLAG(ConsumeArrows, consumeArrows)
    QV_TREE_FLAG(KeyCycle, keyCycle)
    QV_TREE_FLAG(GamepadCycle, gamepadCycle)
    QV_TREE_FLAG(SelectOnHover, selectOnHover)
    QV_TREE_FLAG(SelectOnPageNav, selectOnPageNav)
    QV_TREE_FLAG(AutoExpand, autoExpand)
    QV_TREE_FLAG(SingleClickExpand, singleClickExpand)
    QV_TREE_FLAG(DragContentOnly, dragContentOnly)
    QV_TREE_FLAG(Editing, editing)
    QV_TREE_FLAG(ExpandAnim, expandAnim)
    QV_TREE_FLAG(InsertAnim, insertAnim)
    QV_TREE_FLAG(RemoveAnim, removeAnim)
#undef QV_TREE_FLAG
#define QV_TREE_VALUE(Name, Type, field)                                                                     \
    void set##Name(Type v) {                                                                                 \
        field = v;                                                                                           \
    }                                                                                                        \
    Type get##Name() const {                                                                                 \
        return field;                                                                                        \
    }
    QV_TREE_VALUE(SelectMode, ItemSelectMode, selectMode)
    QV_TREE_VALUE(ClickMode, TreeClickMode, clickMode)
    QV_TREE_VALUE(ExpandAnimDuration, double, expandAnimDuration)
    QV_TREE_VALUE(ExpandAnimEasing, jx::Easing, expandAnimEasing)
    QV_TREE_VALUE(ExpandAnimMaxHeight, float, expandAnimMaxHeight)
    QV_TREE_VALUE(ExpandAnimPendingWindow, double, expandAnimPendingWindow)
    QV_TREE_VALUE(ExpandRevealMode, ExpandRevealMode, expandRevealMode)
    QV_TREE_VALUE(RowAnimDuration, double, rowAnimDuration)
    QV_TREE_VALUE(RowAnimEasing, jx::Easing, rowAnimEasing)
    QV_TREE_VALUE(RowAnimEffect, RowAnimEffect, rowAnimEffect)
#undef QV_TREE_VALUE
    void setTreeLines(bool on);
    // The rows paint the row rule in their spacing.
    void setPaintRowSpaces(bool on) override;
    void setIgnoreHideFlag(bool on);
    void setShowExpanderWhenUnknown(bool on);
    void setExpanderIndent(ExpanderIndent mode);
    void setCacheExtents(int32_t minimum, int32_t maximum);
    void setMinCacheExtent(int32_t v) {
        setCacheExtents(v, std::max(v, maxCacheExtent));
    }
    void setMaxCacheExtent(int32_t v) {
        setCacheExtents(minCacheExtent, std::max(v, minCacheExtent));
    }
    // "cache-extent" shows the minimum: given that, it changes nothing (a
    // resource text or an inspector that writes back what it read keeps
    // the maximum).
    void setCacheExtent(int32_t v) {
        if (v != minCacheExtent) setCacheExtents(v, v);
    }
    int32_t scaledExtent(int32_t v) const;
    // The device-pixel cache extents at the current scale; true when they
    // changed.
    bool scaleCacheExtents();
    ExpanderIndent getExpanderIndent() const {
        return expanderIndent;
    }

    // The engine before the row container: the container reports its
    // layout invalidations to the engine from its own constructor on, and
    // gives back its change tracker to it when it goes.
    TreeRowEngine engine{this};
    QVTreeViewContainer rowContainer{this, 0, true};
    ListviewTreeState treeState;
    ItemSelectionSource selection;
    std::vector<QVVirtualTreeRow*> freeRows;
    std::vector<QVWidget*> rowsToDestroy;
    WidgetSafePtrT<QVVirtualTreeRow> currentRow, firstSelectedRow, hoveredRow;
    // The selection changed while source changes waited for the pass.
    uint8_t rowStatesStale = 0;
    ItemRef hoveredItem;
    // The root item given with the source, and the one a source change
    // in progress brings.
    ItemRef sourceRoot;
    ItemIndex nextSourceRoot;
    ItemRef pendingExpandItem;
    double pendingExpandDeadline = 0;
    std::vector<TreeExpandAnim*> expandAnimations;
    std::vector<ItemRef> pendingExpansions;
    std::vector<TreeRowAnim*> rowAnimations;
    int32_t structureGeneration = 1;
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
    double averageRowHeight = 0;
    int64_t contentHeight = 0;
    int64_t lastScrollY = 0;
    int32_t stickyHeight = 0;
    std::vector<StickyRowEntry> stickyRows;
    // Told with the row's item after a row expanded or collapsed.
    TreeExpansionSignal expansionChanged;
    ContextHighlightTerm highlight;
    ItemSelectMode selectMode = ItemSelectMode::Multi;
    TreeClickMode clickMode = TreeClickMode::ContentDown;
    uint8_t consumeArrows = 1;
    uint8_t keyCycle = 0;
    uint8_t gamepadCycle = 0;
    uint8_t selectOnHover = 0;
    uint8_t selectOnPageNav = 1;
    uint8_t singleClickExpand = 0;
    uint8_t dragContentOnly = 0;
    uint8_t editing = 0;
    uint8_t expandAnim = 0;
    uint8_t insertAnim = 0;
    uint8_t removeAnim = 0;
    double expandAnimDuration = 0;
    jx::Easing expandAnimEasing = jx::Easing::Default;
    float expandAnimMaxHeight = 2.0f;
    double expandAnimPendingWindow = 0.3;
    ExpandRevealMode expandRevealMode = ExpandRevealMode::Drawer;
    double rowAnimDuration = 0;
    jx::Easing rowAnimEasing = jx::Easing::Default;
    RowAnimEffect rowAnimEffect = RowAnimEffect::Collapse;
    int16_t focusScrollPadding = 0;
    int32_t pendingScrollDelta = 0;
    // The item an animated scroll moves to (empty: none), its padding in
    // device pixels and the position the scroller was last aimed at.
    ItemRef scrollTargetItem;
    int32_t scrollTargetPadding = 0;
    int64_t scrollTargetY = 0;
    // Items read from resource text.
    StringItemSource itemList;
    // Inline editing: the edited cell (column -1 = none), the editor, a
    // request carried out after the next layout pass (1 commit, 2 cancel,
    // 3 apply and keep editing, 4 cancel without taking the focus back).
    ItemRef editItem;
    int32_t editColumn = -1;
    WidgetSafePtrT<QVWidget> editor;
    uint8_t editRequest = 0;
    bool editorHadFocus = false;
    bool finishing = false;
    // Drag and drop: `dropMode` 0 before, on and after, 1 on only, 2 before
    // and after only; `dragImageClass` goes on the row image.
    int32_t dropMode = 0;
    QVID dragImageClass;
    bool useRowDragImage = false;
    bool pressOnContent = false;
    bool pressAddedRow = false;
    bool dragTried = false;
    bool dropTargetActive = false;
    ItemRef autoExpandItem;
    double hoverSince = 0;
    WidgetSafePtrT<QVVirtualTreeRow> dropTargetRow;
    WidgetSafePtrT<QVWidget> dropMarker;
    // The widget whose drag the view took over.
    WidgetSafePtrT<QVWidget> dragHandedOver;

private:
    class Viewer : public ItemSourceViewer {
    public:
        explicit Viewer(QVTreeView& view) : view_(view) {}
        QVWidget* getViewerWidget() override { return &view_; }
        void onSourceDeleted() override;
        void beforeSourceChange() override;
        void afterSourceChange() override;
        void beginReset() override;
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

    // Runs the pending passes and reveals the item; whether the reveal
    // names it (a nested item of a flat view, the root or an item of
    // another source does not).
    bool revealForScroll(const ItemIndex& item);
    // Starts or re-aims the kinetic scroller at the item's scroll target,
    // judged from a position (below 0: the current one); false (the target
    // released) without a scroll range or a scroller.
    bool aimScrollAt(const ItemIndex& item, int32_t padding, int64_t from);
    struct PointerFlags {
        bool select = false, activate = false, doublePress = false;
    };
    PointerFlags pointerFlags(const WidgetEvent& event, QVVirtualTreeRow* row);
    bool selectable(SelectReason reason) const;
    bool selectWithModifiers(const ItemIndex& item, int32_t mods, SelectReason reason);
    bool contextMenuOnRow(WidgetEvent& event);
    bool sortByHeader(WidgetEvent& event);
    ItemIndex firstNavigable();
    ItemIndex lastNavigable();
    bool afterMove(bool changed);
    bool moveVertical(const WidgetEvent& event, bool down);
    bool moveHorizontal(const WidgetEvent& event, bool right);
    void pageMove(bool down);
    bool homeEnd(bool end);
    void refreshRowStates();
    void refreshStaleRowStates();
    QVVirtualTreeRow* previousRowInOrder(QVVirtualTreeRow* row);
    void applyCachedStates(QVVirtualTreeRow* row);
    void buildCells(QVVirtualTreeRow* row, const ItemIndex& item);
    void releaseCell(QVListRow* inner, QVWidget* cell);
    void refreshExpanders();
    void placeInlineEditor(QVVirtualTreeRow* row);
    // Without `scroll` the item is not scrolled back into view (the view
    // resets or goes away).
    void endInlineEdit(bool commit, bool refocus, bool scroll);
    void requestInlineEdit(uint8_t request);
    bool onEditingEvent(WidgetEvent& event);
    bool editByKey();
    void runInlineEditRequests();
    void notePressForDrag(const WidgetEvent& event, QVVirtualTreeRow* row);
    bool beginDragIfMoved(const WidgetEvent& event, QVVirtualTreeRow* row);
    QVWidget* buildDragLabel(const std::vector<ItemIndex>& items);
    QVWidget* buildRowDragImage(const std::vector<ItemIndex>& items, TreeDragInfo& info);
    void loseDropHighlight();
    void deleteDropMarker();
    void showDropFeedback(QVVirtualTreeRow* row, int32_t position);
    jx::Rect ownPartRect(QVVirtualTreeRow* row);
    bool evaluateWithRedirects(TreeDragData& data, ItemIndex& item, int32_t& position, int32_t modifiers,
                               DropVerdict& verdict);
    int32_t currentModifiers() const;
    bool onDragEvent(WidgetEvent& event);
    bool dragOver(WidgetEvent& event);
    bool dropRows(WidgetEvent& event);
    bool dragLeave(WidgetEvent& event);
    void dragUpkeep();
    void autoScrollDuringDrag();
    TreeDragAndDrop* dragHandler = nullptr;
    Viewer viewer_{*this};
};

} // namespace qv
