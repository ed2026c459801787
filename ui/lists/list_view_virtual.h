#pragma once
// The virtual list view: a flat list of the children of one root item of
// an item source, where only the rows inside a band around the visible
// area exist as widgets. Rows leaving the band go back to a pool and are
// bound again to items entering it. The row container owns the vertical
// scroll range: it keeps an average-pitch estimate of the whole list and
// derives the scroll position from the rows it has realised.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/core/item_source_array_list.h"
#include "ui/lists/item_selection.h"
#include "ui/lists/list_box.h"
#include "ui/lists/row_range_tracker.h"

namespace qv {

class QVListViewVirtual;

// A row bound to one item; reused for other items as the list scrolls.
class QVVirtualListRow : public QVListRow {
    QVOBJECT(QVVirtualListRow, QVListRow)

public:
    QVVirtualListRow();
    ~QVVirtualListRow() override;
    ItemIndex getItemIndex() override { return item; }
    // A change of the row's size (a cell's style arriving, its text
    // changing) reaches the row engine, which places every row itself.
    int32_t onLayoutInvalidated(int32_t level) override;

    ItemIndex item;
    uint32_t itemFlags = 0;
};

// The scrolled content of the view: its children are exactly the realised
// rows, in row order, translated by rowOffset.
class QVListViewVirtualContainer : public QVWidget {
    QVOBJECT(QVListViewVirtualContainer, QVWidget)

public:
    explicit QVListViewVirtualContainer(QVListViewVirtual* view) : owner(view) {}
    ~QVListViewVirtualContainer() override;

    void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    WidgetPoint getChildTranslation() const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    // Rows whose height changed above the view shift it: vertical deltas
    // are kept for the next pass.
    bool acceptScrollDelta(QVWidget* descendant, int32_t dx, int32_t dy) override;
    void onLayoutUpdated() override;
    void onScaleChanged(float oldScale) override;
    // Consumes the kept vertical shift: the scroll position and the rows
    // move by it together.
    void applyScrollCompensation();

    // The update pass: applies what the tracker collected, then lays out.
    void applyPendingChanges();
    void layoutPass();
    QVVirtualListRow* rowWidgetAt(int32_t row) const;
    QVVirtualListRow* rowWidgetOfItem(const ItemIndex& item) const;
    int32_t viewportHeight() const { return rect.height > 1 ? rect.height : 1; }
    void forgetRealisedRange() { firstRealisedRow = lastRealisedRow = -1; }
    bool trackerBusy() const {
        return tracker.resetPending || !tracker.removed.empty() || !tracker.inserted.empty();
    }

    RowRangeTracker tracker;
    QVListViewVirtual* owner;
    // Rows counted inside the band at the last estimate, and their average pitch.
    double measuredRowCount = 0;
    double averagePitch = 0;
    int32_t rowOffset = 0;
    int32_t firstRealisedRow = -1, lastRealisedRow = -1;
    int64_t contentHeight = 0;
    int32_t cacheExtentPx = 0;
    int32_t cacheExtent = 0;
    int64_t appliedScrollY = 0;
    int32_t pendingScrollDelta = 0;
    int32_t lastViewportHeight = 0;
    // The paddings the realised rows were placed with.
    int32_t lastPadTop = 0, lastPadBottom = 0;
    uint16_t columnGeneration = 0xFFFF;
    bool relayoutAll = false;
    bool inListBoxLayout = false;
    bool atTop = true, atBottom = true;
    bool layoutFromBottom = false, stickToBottom = false, stickToTop = false;
    bool useColumns = true;
    bool insertAllowed = false;
    bool refusalLogged = false;
    bool inPass = false;

private:
    friend class QVListViewVirtual;
    struct Geometry {
        int32_t V, CE, gap, padTop, padBottom;
        int64_t P;
    };
    Geometry geometry() const;
    int32_t anchorMode() const;
    int32_t pitchOf(const QVWidget* row, int32_t gap) const;
    int32_t measureRow(QVVirtualListRow* row);
    QVVirtualListRow* bindNewRow(const ItemIndex& item, QVWidget* before);
    void recycleAllRows();
    void clearEmpty();
    struct RebuildBand {
        int64_t S = 0, R = 0, overshoot = 0, B = 0, E = 0;
        bool pastEnd = false, toEnd = false;
    };
    RebuildBand rebuildBand(const Geometry& g) const;
    void rebuildFromEstimate(const Geometry& g);
    void buildDownward(const Geometry& g, const RebuildBand& b, int32_t i, double c, int64_t bandTop,
                       int64_t fill);
    void buildUpward(const Geometry& g, const RebuildBand& b, int32_t i, double d);
    QVVirtualListRow* reuseOrBind(const ItemIndex& item, QVWidget*& cursor, bool upward);
    void recycleRowsOutside(int32_t from, int32_t to);
    int32_t bandCoverAbove(const Geometry& g) const;
    void measureAveragePitch(const Geometry& g);
    void fillBand(const Geometry& g);
    bool clampToEnds(const Geometry& g);
    void trimBand(const Geometry& g);
    // Re-measures and restacks the realised rows; answers the correction
    // of the scroll shift (a list laid out from its bottom keeps its bottom).
    int64_t remeasureRows(const Geometry& g);
    void updateRealisedRange();
    void updateScrollEstimate(const Geometry& g);
    // The update pass's steps (virtual_list_changes.cpp). A realised row
    // that stays, with its row in the source's current numbering.
    struct Survivor {
        QVVirtualListRow* row;
        int32_t current;
    };
    std::vector<Survivor> survivors_;
    void applyRemovedRanges(int32_t anchor, const Geometry& g);
    void applyInsertedRanges(int32_t anchor, const Geometry& g);
    void applyChangedRanges();
    void rebindSurvivors();
};

class QVListViewVirtual : public QVListBoxBase, public ItemSourceViewer, public ItemSelectionViewer {
    QVOBJECT(QVListViewVirtual, QVListBoxBase)

public:
    using Handler = std::function<void(QVListViewVirtual*, ItemIndex, bool)>;
    static constexpr size_t kRowPoolCap = 128;
    static constexpr uint32_t kNotNavigable = 0x63;

    QVListViewVirtual();
    ~QVListViewVirtual() override;

    // ---- operations ----
    void setSourceAndRoot(ItemSource* source, const ItemIndex& root, ItemViewerDelegate* delegate);
    ItemIndex rootItem() const;
    bool selectItem(const ItemIndex& item, SelectReason reason);
    void selectRow(int32_t row, SelectReason reason);
    void setValue(int32_t row) override;
    int32_t getValue() const override;
    // The value is the first selected row, an integer.
    uint32_t getValueType(QVID) const override { return 4; }
    bool activateItem(const ItemIndex& item, int32_t count);
    bool scrollItemIntoView(const ItemIndex& item, int32_t marginTop = 0, int32_t marginBottom = 0);
    bool scrollToCurrentItem();
    // Scrolls so that the item's row starts `offset` pixels below the top
    // of the visible rows (from the pitch estimate while it is not
    // realised); false for an item of another source or while the rows
    // wait for their update.
    bool scrollItemToOffset(const ItemIndex& item, int32_t offset);
    ItemIndex itemOfWidget(QVWidget* widget);
    QVVirtualListRow* rowOfWidget(QVWidget* widget);
    void syncRows();
    void resetView();
    void setHighlightText(const jx::ImmutableString& text);
    void setHandlerFunction(Handler handler) { this->handler = std::move(handler); }
    void setVisibleRowCount(int32_t count);
    void setDisplayMode(uint32_t mode) { displayMode = mode; }
    uint32_t getDisplayMode() const { return displayMode; }
    bool isItemNavigable(const ItemIndex& item) const;

    // ---- input ----
    bool handlePointer(WidgetEvent& event);
    bool handleKey(WidgetEvent& event);
    void setHoveredRow(QVVirtualListRow* row, bool touch);
    bool activateItemAt(const ItemIndex& item, QVVirtualListRow* row, int32_t count, int32_t modifiers);
    bool selectByClick(const ItemIndex& item, int32_t modifiers);
    bool selectByKey(const ItemIndex& item, int32_t modifiers);
    bool moveToNextItem(const WidgetEvent& event) { return moveToItem(event, true); }
    bool moveToPreviousItem(const WidgetEvent& event) { return moveToItem(event, false); }
    void pageDown() { pageMove(true); }
    void pageUp() { pageMove(false); }
    bool activateCurrentItem(const WidgetEvent& event);
    bool selectAll(SelectReason reason);

    // ---- properties ----
    void setLayoutFromBottom(bool on) { rowContainer.layoutFromBottom = on; }
    bool getLayoutFromBottom() const { return rowContainer.layoutFromBottom; }
    void setStickToBottom(bool on) { rowContainer.stickToBottom = on; }
    bool getStickToBottom() const { return rowContainer.stickToBottom; }
    void setStickToTop(bool on) { rowContainer.stickToTop = on; }
    bool getStickToTop() const { return rowContainer.stickToTop; }
    void setCacheExtent(int32_t extent);
    int32_t getCacheExtent() const { return rowContainer.cacheExtent; }
    void setSelectMode(ItemSelectMode m) { selectMode = m; }
    ItemSelectMode getSelectMode() const { return selectMode; }
    void setConsumeArrows(bool on) { consumeArrows = on; }
    bool getConsumeArrows() const { return consumeArrows; }
    void setKeyCycle(bool on) { keyCycle = on; }
    bool getKeyCycle() const { return keyCycle; }
    void setGamepadCycle(bool on) { gamepadCycle = on; }
    bool getGamepadCycle() const { return gamepadCycle; }
    void setSelectOnHover(bool on) { selectOnHover = on; }
    bool getSelectOnHover() const { return selectOnHover; }
    void setSelectOnPageNav(bool on) { selectOnPageNav = on; }
    bool getSelectOnPageNav() const { return selectOnPageNav; }
    void setClickMode(ListClickMode m) { clickMode = m; }
    ListClickMode getClickMode() const { return clickMode; }
    // The design length converted with the DPI pair; 0 and unset lengths unchanged.
    static int32_t scaleExtent(int32_t value, DpiScale dpi);

    // ---- widget overrides ----
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    // While the kinetic scroller drags and a row's widget holds the
    // pointer, the view takes it over; true when it did.
    bool takeOverDrag(WidgetEvent& event);
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onFocusChanged(bool focused, int32_t reason) override;
    void onScrollChanged(WidgetPoint oldScroll) override;
    void onInflate(const ResourceNode* info) override;
    QVWidget* getWidgetAt(int32_t x, int32_t y, bool deep, QVWidget* excluded = nullptr) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    void placeScrolledContent(const jx::Rect& rect) override;
    void updateScrollLimits(int32_t contentWidth, int32_t contentHeight) override;
    WidgetSize getScrolledContentSize() override;
    QVWidget* getRowContainer() override { return &rowContainer; }
    void setHeaderLayoutSuspended(bool on) override;
    void onRowSpacingChanged(int32_t spacing) override;
    virtual void onRowPrepared(QVVirtualListRow* /*row*/) {}

    // ---- item source viewer ----
    QVWidget* getViewerWidget() override { return this; }
    void onSourceDeleted() override { beforeSourceChange(); }
    void beforeSourceChange() override;
    void afterSourceChange() override;
    void beginReset() override;
    void endReset() override {}
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override { beginReset(); }
    void endReorder(std::span<const ItemRef>) override {}

    // ---- selection viewer ----
    void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                          SelectReason reason) override;
    void currentItemChanged(const ItemIndex& oldItem, const ItemIndex& newItem, SelectReason reason) override;

    // ---- rows (the row engine's side of the view) ----
    QVVirtualListRow* obtainRow(const ItemIndex& item);
    void buildRowCells(QVVirtualListRow* row, const ItemIndex& item);
    void recycleRow(QVVirtualListRow* row);
    void retireCellWidget(QVWidget* widget);
    // "selected" from the selection model, as every binding pass takes it.
    void applySelectedState(QVVirtualListRow* row);
    void refreshRowPointers();
    // The vertical range the row engine derived.
    void setVerticalRange(int64_t maximum, int64_t position);
    ScrollInfo& scrollInfo() { return info_; }

    ContextHighlightTerm highlight;
    QVVirtualListRow* firstSelectedRow = nullptr;
    QVVirtualListRow* currentRow = nullptr;
    QVVirtualListRow* hoveredRow = nullptr;
    ItemRef firstSelectedItemRef;
    ItemRef currentItemRef;
    ItemRef hoveredItemRef;
    ItemRef rootItemRef;
    ItemSelectionSource selection;
    StringItemSource itemList;
    QVListViewVirtualContainer rowContainer{this};
    std::vector<QVWidget*> retiredWidgets;
    std::vector<QVVirtualListRow*> rowPool;
    int32_t visibleRowCount = 0;
    ItemSelectMode selectMode = ItemSelectMode::Multi;
    bool selectOnHover = false;
    bool consumeArrows = true;
    bool keyCycle = false;
    bool gamepadCycle = false;
    bool selectOnPageNav = true;
    ListClickMode clickMode = ListClickMode::ContentDown;
    uint32_t displayMode = 0;
    Handler handler;

private:
    void forgetRows();
    void setRowState(QVVirtualListRow* row, uint32_t bit, bool on);
    void applySelectionToRows(const SelectionRangeSet& ranges, bool on);
    bool dragStartFrom(WidgetEvent& event, QVVirtualListRow* row);
    bool selectWithModifiers(const ItemIndex& item, int32_t modifiers, SelectReason reason);
    ItemIndex firstNavigableChild();
    ItemIndex navigableSibling(ItemIndex from, bool forward);
    bool moveToItem(const WidgetEvent& event, bool forward);
    void pageMove(bool down);
};

PropertyTable* listViewVirtualPropertyTable();

} // namespace qv
