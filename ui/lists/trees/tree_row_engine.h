#pragma once
// The tree view's virtual-row engine: it realises rows only for the items
// in a band around the viewport, places them around an anchor row, trims
// what leaves the band, estimates everything else from an average row
// height, records source changes per row container and applies them in its
// next pass, and owns the vertical scroll range of the view.
#include <cstdint>
#include <vector>

#include "ui/core/item_source.h"
#include "ui/core/widget.h"
#include "ui/lists/row_range_tracker.h"
#include "ui/lists/selection_range.h"
#include "ui/lists/trees/listview_tree_state.h"

namespace qv {

class QVTreeView;
class QVTreeViewContainer;
class QVVirtualTreeRow;
class TreeExpandAnim;
class TreeRowEngine;
class TreeRowAnim;

// Per-container change records under 16-bit handles; at most 1023 live.
class RowRangeTrackerStore {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr int32_t kMaxRecords = 1023;

    struct Record {
        RowRangeTracker tracker;
        QVTreeViewContainer* container = nullptr;
    };

    uint16_t allocate(QVTreeViewContainer* container);
    Record* at(uint16_t handle);
    void free(uint16_t handle);
    void detachAll();
    void releaseForContainer(uint16_t handle);
    int32_t liveCount() const { return int32_t(live_.size()); }
    int32_t capacity() const { return capacity_; }
    // The live handles, newest last.
    const std::vector<uint16_t>& live() const { return live_; }

private:
    void grow();
    std::vector<Record> records_;
    std::vector<uint16_t> live_;
    std::vector<uint16_t> position_; // index into live_, kNone when free
    int32_t capacity_ = 0;
};

// A pass's trace: compiled in and off; while off, passes only pay the test.
struct TreePassTrace {
    bool enabled = false;
    int32_t depth = 0;
    const char* reason = "";
    bool quiet = false;
    std::vector<ItemRef> createdItems, releasedItems;
    uint32_t rowsCreated = 0, rowsReleased = 0;
    int32_t suppressed = 0;
    uint32_t churn = 0;
    uint64_t churnTotal = 0;

    void begin(const char* why, bool resetPending);
    void end();
    void noteCreated(const ItemIndex& item);
    void noteReleased(const ItemIndex& item);
};

// What measureBand found about the realised rows.
struct LaidOutBand {
    double rowsInBand = 0;
    double measuredRowHeight = 0;
    uint8_t firstItemRealised = 0;
    uint8_t lastItemRealised = 0;
    QVVirtualTreeRow* firstRow = nullptr;
    QVVirtualTreeRow* lastRow = nullptr;
    QVVirtualTreeRow* firstVisibleRow = nullptr;
    QVVirtualTreeRow* lastVisibleRow = nullptr;
    bool empty() const { return !firstVisibleRow || !lastVisibleRow; }
};

// Holds layout propagation at a row container's parent while rows move.
struct HoldPropagation {
    explicit HoldPropagation(QVWidget& container) : widget(container.parent) {
        if (!widget) return;
        saved = widget->flags2 & QVWidget::kPropagationBoundary;
        widget->flags2 |= QVWidget::kPropagationBoundary;
    }
    ~HoldPropagation() {
        if (widget) widget->flags2 = (widget->flags2 & ~uint32_t(QVWidget::kPropagationBoundary)) | saved;
    }
    QVWidget* widget;
    uint32_t saved = 0;
};

struct RowBand {
    int32_t top = 0;
    int32_t bottom = 0;
};

// What an opening or closing container shows of its subtree, in rows.
struct RevealState {
    double shown = 0;
    double target = 0;
    uint8_t drawer = 0;
    uint8_t capped = 0;
    uint8_t overshoot = 0;
};

// The visible indices the running expand animations let the fills realise.
struct AnimatedWindow {
    static constexpr int32_t kNoFirst = -2147483647 - 1, kNoLast = 2147483647;
    int32_t lastAllowed = kNoLast;
    int32_t firstAllowed = kNoFirst;
    bool hasFirst() const { return firstAllowed != kNoFirst; }
    bool hasLast() const { return lastAllowed != kNoLast; }
};

// What a fill found of the realised row at its window's first index: its
// own height (-1 none), the bottom of its own part in the filled
// container's row coordinates and its visible index.
struct FillRecord {
    int32_t firstHeight = -1;
    int32_t firstBottom = 0;
    int32_t firstIndex = -1;
    bool found() const { return firstHeight >= 0; }
};

// One step of a reveal profile: rows and their height in pixels.
struct ProfileSegment {
    double rows = 0;
    double pixels = 0;
};

// One pass's view of the selection, fetched at its first use in the pass:
// the selection model's committed set when it can lend it, else a copy of
// the effective set. Rows the pass realises take their selected looks from
// it with a search cursor carried from row to row, so one pass asks the
// selection model once. A pass inside another uses the outer one's.
class RowPassContext {
public:
    explicit RowPassContext(TreeRowEngine& engine);
    ~RowPassContext();
    RowPassContext(const RowPassContext&) = delete;
    RowPassContext& operator=(const RowPassContext&) = delete;

    bool isSelected(const ItemIndex& item);
    // The selection changed: the next use fetches it again.
    void forget();

private:
    TreeRowEngine& engine_;
    bool installed_ = false;
    bool fetched_ = false;
    const SelectionRangeSet* ranges_ = nullptr;
    SelectionRangeSet copy_;
    ItemIndex cursorParent_;
    int32_t cursor_ = -1;
};

class TreeRowEngine {
public:
    explicit TreeRowEngine(QVTreeView* view);
    ~TreeRowEngine();

    // ---- pool (the view's acquire and give-back call these) ----
    QVVirtualTreeRow* reclaimDeferredRow(const ItemIndex& item);
    void giveBackRow(QVVirtualTreeRow* row);
    void recycleDeferredRows();

    // ---- realising and placing ----
    QVVirtualTreeRow* ensureRowFor(const ListviewTreeState::RowLocation& loc, bool isTarget);
    void layoutAround(QVVirtualTreeRow* anchor, int32_t mode, RowBand band);
    void fillDownward(RowBand band, QVTreeViewContainer* c, QVVirtualTreeRow* fromRow, bool isAnchor,
                      FillRecord* record = nullptr);
    void fillUpward(RowBand band, QVTreeViewContainer* c, QVVirtualTreeRow* fromRow,
                    FillRecord* record = nullptr);
    bool trimAbove(int32_t limit, QVTreeViewContainer* c);
    bool trimBelow(int32_t limit, QVTreeViewContainer* c, QVVirtualTreeRow* owner);
    bool closeGapAbove();
    bool closeGapBelow();
    void alignFirstItem();
    int32_t edgeGap();
    void fillAndTrim(int32_t direction);
    void relayoutKeepingAnchor(int32_t direction, bool structural);
    // The first recorded candidate that still shows a valid item in the
    // view (null for none), and its recorded viewport y.
    QVVirtualTreeRow* liveAnchorCandidate(int32_t& y);
    // Before changes are applied: the first visible row and those after it
    // in its container, at their viewport y after the scroll since the
    // last pass (Y the clamped scroll position).
    void recordAnchorCandidates(int64_t Y);
    // A row given back to the pool is no candidate any more, even when it
    // is bound to another item in the same pass.
    void forgetAnchorCandidate(const QVWidget* row);
    // Lays out around the row and keeps it at its viewport y, or at
    // wantedY when one is given (then it becomes the kept row, restored
    // once more after the scroll range is recomputed).
    bool layoutKeeping(QVVirtualTreeRow* anchor, int32_t mode, const int32_t* wantedY = nullptr);
    // Some container between the widget and the top-level one opens or
    // closes animated.
    static bool isInAnimatingContainer(QVWidget* w);
    QVTreeViewContainer* animatingAncestor(QVVirtualTreeRow* row, bool openingOnly);
    void restackFrom(QVTreeViewContainer* c);
    bool restackBlock(QVVirtualTreeRow* first, int32_t lastIndex);
    static int32_t offsetInView(QVWidget* widget, QVTreeViewContainer* top);

    // ---- node binding ----
    bool opensByDefault(const ItemIndex& item);
    ListviewTreeState::Node attachRowNode(QVVirtualTreeRow* row, ListviewTreeState::Node n);
    ListviewTreeState::Node bindRowNode(QVVirtualTreeRow* row);
    void refreshRowExpansion(QVVirtualTreeRow* row);
    void attachAnimatingRow(QVVirtualTreeRow* row, TreeExpandAnim* animation);

    // ---- measuring and estimates ----
    int32_t heightAboveChildren(QVVirtualTreeRow* row);
    LaidOutBand measureBand();
    QVVirtualTreeRow* firstRealisedRow();
    double estimatedRowPosition(const ItemIndex& item);
    // The estimate of a visible index, and the visible index (at most last)
    // whose estimated row covers a position.
    double estimatedPositionOfIndex(double v);
    int32_t indexAtEstimatedPosition(double p, int32_t last);
    double estimatedRowCount();
    double estimatedRowCountNow();
    void collectCollapseSpans();
    void collectInsertSpans();
    bool animationsRunning() const;
    double estimatedSpan(QVVirtualTreeRow* a, QVVirtualTreeRow* b);
    ItemIndex lastItem();
    ItemIndex childAtVisibleIndex(const ItemIndex& parent, int32_t n);
    ItemIndex childAtSubtreeEnd(const ItemIndex& parent, int32_t n);
    int32_t subtreeEndIndex(const ItemIndex& item);
    int32_t visibleIndex(const ItemIndex& item);

    // ---- opening and closing containers ----
    // How far a drawer-mode container's rows reach below its band: the
    // downward fill and the trim below extend the band by it.
    int32_t drawerOverlap(QVTreeViewContainer* c);
    bool isDrawerAnimating(QVTreeViewContainer* c);
    RevealState containerRevealState(QVTreeViewContainer* c);
    AnimatedWindow animatedWindow(QVTreeViewContainer* c);
    // The cut at the top of a drawer's first shown row.
    int32_t partialRowOffset(QVTreeViewContainer* c, const RevealState& state);
    // Sets origin and revealLimit of an animating container after a fill
    // from its start; the result is the new origin.
    int32_t placeAnimatedContainer(QVTreeViewContainer* c, int32_t bandBottom, const FillRecord& record);
    // The reveal profile over a container's realised rows, from the end
    // that shows first; false when the container holds no row.
    bool revealProfile(QVTreeViewContainer* c, std::vector<ProfileSegment>& out);
    double profilePixels(const std::vector<ProfileSegment>& profile, double rows) const;

    // ---- change tracking ----
    void onItemsChanged(const ItemIndex& parent, const ItemRangeList& ranges);
    void onItemsInserted(const ItemIndex& parent, const ItemRangeList& ranges);
    void onItemsRemoved(const ItemIndex& parent, const ItemRangeList& ranges);
    void requestReset();
    void applyChanges();

    // ---- passes ----
    bool passPending() const {
        return changesPending || relayoutRequested || extentsChanged || animationsChanged || heightUnsettled;
    }
    void update();
    // ---- the row kept in place while expand animations run ----
    void setAnchorRow(QVVirtualTreeRow* row);
    void refreshAnchorItemY();
    bool anchorItemLaidOut();
    bool keepAnchorItem(int64_t Y);
    void settleExpandAnimations();
    void anchorItemTop(const ItemIndex& item, int32_t y);
    void scrollIntoView(const ItemIndex& item, int32_t margin);
    // The scroll position that shows the item with the margin, judged from
    // a scroll position (`from`; below 0 the current one): the position
    // itself when the row shows there.
    int64_t scrollTargetFor(const ItemIndex& item, int32_t margin, int64_t from = -1);
    int64_t rowScrollTarget(QVVirtualTreeRow* row, int32_t margin, int64_t from = -1);
    int64_t estimatedScrollTarget(const ItemIndex& item, int32_t margin, int64_t from = -1);
    int32_t estimatedStickyHeight(const ItemIndex& item);
    // The position a target is judged from: `from` within the range, or
    // the clamped position when it is below 0.
    int64_t judgedFrom(int64_t from) const;
    ListviewTreeState::RowLocation revealItem(const ItemIndex& item);
    void updateScrollExtents(const LaidOutBand* band);
    void applyScrollRange(int64_t maximum, int64_t position, int64_t overscroll);
    void updateStickyRows();
    void unpinAllSticky();
    void jumpToEstimate(bool fromTop);
    void placeItemAt(const ItemIndex& item, int32_t mode, int32_t y);

    // ---- geometry helpers ----
    int32_t viewportWidth() const;
    int32_t viewportHeight() const;
    int32_t paddingTop() const;
    int32_t paddingBottom() const;
    int64_t clampedY() const;
    int64_t overscroll() const;
    int32_t& layoutOffset();
    QVTreeViewContainer& top() const;
    void placeRow(QVVirtualTreeRow* row, int32_t y);
    int32_t preferredRowHeight(QVVirtualTreeRow* row);
    void setRowRect(QVVirtualTreeRow* row, int32_t y, int32_t h);
    void refreshExpander(QVVirtualTreeRow* row);
    bool fillsChildren(QVVirtualTreeRow* row);
    bool childrenCutAtEnd(QVVirtualTreeRow* row);
    QVVirtualTreeRow* realisedRowOf(const ItemIndex& item);
    int32_t rowViewportY(QVVirtualTreeRow* row);
    QVVirtualTreeRow* firstRowInOrder(bool skipParked);

    // Rows given back while the outermost pass runs wait in deferredRows
    // and are recycled when it ends.
    struct DeferralScope {
        explicit DeferralScope(TreeRowEngine& e) : engine(e), owner(!e.deferring && !e.resetPending) {
            if (owner) engine.deferring = 1;
        }
        ~DeferralScope() {
            if (!owner) return;
            engine.deferring = 0;
            engine.recycleDeferredRows();
        }
        TreeRowEngine& engine;
        bool owner;
    };

    // Marks a pass as running for its whole length (passes nest).
    struct PassMark {
        explicit PassMark(TreeRowEngine& e) : engine(e) { ++engine.passDepth; }
        ~PassMark() { --engine.passDepth; }
        TreeRowEngine& engine;
    };
    bool insidePass() const { return passDepth > 0; }

    // The selected look of a row the engine realises: from the open pass's
    // snapshot, else from the selection model.
    bool isItemSelected(const ItemIndex& item);

    QVTreeView* view = nullptr;
    RowRangeTrackerStore trackers;
    // The open pass's selection snapshot (null between passes) and how
    // often passes fetched one.
    RowPassContext* passContext = nullptr;
    uint32_t selectionFetches = 0;
    TreePassTrace trace;
    // Pending flags.
    uint8_t extentsChanged = 0;
    uint8_t relayoutRequested = 0;
    uint8_t resetPending = 0;
    uint8_t changesPending = 0;
    uint8_t insertRemovePending = 0;
    uint8_t animationsChanged = 0;
    uint8_t changesApplied = 0;
    uint8_t freeScroll = 0;
    uint8_t heightUnsettled = 0;

    static constexpr int32_t kAnchorCandidates = 6;
    WidgetSafePtrT<QVWidget> anchorCandidates[kAnchorCandidates];
    int32_t anchorCandidateY[kAnchorCandidates] = {};
    int32_t anchorCandidateCount = 0;
    uint8_t haveAnchorCandidates = 0;

    WidgetSafePtrT<QVWidget> keptRow;
    int32_t keptRowY = 0;
    uint8_t keepRowPending = 0;

    int32_t keptExtentAbove = 0, keptExtentBelow = 0;
    int32_t passExtentAbove = 0, passExtentBelow = 0;
    int32_t cachedEndIndex = -1;
    uint32_t cachedEndGeneration = 0;
    int32_t measuredFirstIndex = 0;
    int32_t measuredLastIndex = 2147483647;
    ItemRef anchorItem;
    int32_t anchorItemY = 0;
    ItemRef pendingScrollItem;
    int32_t pendingScrollMargin = 0;
    std::vector<ItemRef> rowsToRefresh;
    std::vector<ItemRef> collapsedItems;
    int32_t extraBand = 0;
    int32_t lastPaddingTop = 0;
    std::vector<QVVirtualTreeRow*> deferredRows;
    uint8_t deferring = 0;
    uint8_t spansDirty = 1;
    int32_t passDepth = 0;
    // Rows hidden by running animations ({start, length}) and rows ghosts
    // add ({position, extra, adjusted position}), in row units.
    static constexpr size_t kMaxCollapseSpans = 32, kMaxInsertSpans = 16;
    struct CollapseSpan {
        double start = 0, length = 0;
    };
    struct InsertSpan {
        double position = 0, extra = 0, adjusted = 0;
    };
    std::vector<CollapseSpan> collapseSpans;
    std::vector<InsertSpan> insertSpans;
    // The structure generation the realised rows' expansion last followed.
    int32_t syncedGeneration = 0;

private:
    void giveBackFrom(QVWidget* w, bool forward);
    void fillChildrenUpward(QVVirtualTreeRow* row, RowBand band, int32_t bottom, int32_t keepLine,
                            FillRecord* record);
    QVWidget* keepExtraRows(QVWidget* w, ItemIndex expected, int32_t y, const AnimatedWindow& window,
                            bool downward);
    void appendProfile(QVTreeViewContainer* c, bool drawer, std::vector<ProfileSegment>& out);
    QVVirtualTreeRow* probeRow(QVTreeViewContainer* c);
    int32_t partialCut(int32_t height, double hidden, int32_t offsetInSubtree);
    void computeBand();
    void updateKeptExtents();
    void anchorRows(int64_t Y, int64_t delta, bool resetWasPending);
    void placeFirstAtTop(int32_t originY);
    void placeLastAtBottom(int64_t Y);
    bool anchorLayoutFromBottom();
    void endPassFlags();
    void finishPass();
    void updateAverage(const LaidOutBand& b);
    double estimatedFirstRow(const LaidOutBand& b, double cutTop);
    void scrollIntoViewNow(const ItemIndex& item, int32_t margin);
    QVVirtualTreeRow* lastRowShown();
    RowRangeTrackerStore::Record* trackerFor(const ItemIndex& parent);
    void overflowToReset();
    void recordStructural(const ItemIndex& parent, const ItemRangeList& ranges, bool insert);
    void invalidateTop();
    void applyTracker(RowRangeTrackerStore::Record& record);
    void refreshChangedRows(QVTreeViewContainer* c, const ItemRangeList& ranges);
    bool rowOnScreen(QVVirtualTreeRow* row, bool wholeRow);
    std::vector<TreeRowAnim*> ghostRemovedRows(QVTreeViewContainer* c, const ItemRangeList& removed);
    void animateInsertedRanges(QVTreeViewContainer* c, const ItemIndex& parent,
                               const ItemRangeList& inserted);
    bool updateAnimations();
    bool stopRunsWithoutRows();
    bool queueForAnimatedParent(QVVirtualTreeRow* row);
    void processQueuedItems();
    void rebindRow(QVVirtualTreeRow* row, const ItemIndex& item);
};

} // namespace qv
