#pragma once
// The widgets a tree view shows its items with. QVVirtualTreeRow holds an
// inner row (the item's cells in the view's columns), an expander toggle
// and, once expanded, a child QVTreeViewContainer with the rows of the
// item's children; the view's own container holds the top-level rows.
// Rows are pooled by the view: acquired for an item, bound, released into
// the recycled list and rebound to other items.
#include <cstdint>

#include "ui/core/widget_array_based.h"
#include "ui/lists/list_box.h"
#include "ui/lists/trees/listview_tree_state.h"
#include "ui/widgets/button.h"

namespace qv {

class QVTreeView;
class QVVirtualTreeRow;

// A widget's layout constraints (its layout parameters applied).
inline PreferredSize measureWidget(QVWidget& widget, AvailableSize available) {
    PreferredSize p;
    return widget.calculateLayoutConstraints(p, available);
}

class QVTreeViewContainer : public QVWidgetArrayBased {
    QVOBJECT(QVTreeViewContainer, QVWidgetArrayBased)

public:
    QVTreeViewContainer(QVTreeView* view, uint32_t depth, bool topLevel);
    ~QVTreeViewContainer() override;

    void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onLayoutUpdated() override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    WidgetPoint getChildTranslation() const override;
    // The top container's paint while sticky headers are pinned.
    void paintUnderPinnedHeaders(DrawList& painter, PaintProps& props);
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    ItemIndex parentItem() const;
    // The height the owner row's running expand animation reveals.
    int32_t animatedHeight(AvailableSize available);
    void releaseAllRows();
    QVVirtualTreeRow* rowAtIndex(int32_t index) const;
    QVVirtualTreeRow* rowAtOrAfterIndex(int32_t index) const;
    QVVirtualTreeRow* lastRowInOrder(bool skipGone) const;
    QVVirtualTreeRow* rowAt(int32_t position) const;
    // firstIndex, lastIndex and sparse from the first and last rows.
    void recountIndices();
    // Inserts a row the view acquired at its place among the rows.
    void placeRow(QVVirtualTreeRow* row, QVWidget* before);

    // Rows given back one by one: while a RowRecycling lives (from its
    // first detach()), the child array is left alone, and at its end the
    // array takes the child list again in one step, instead of an erase
    // and a shift for every row taken from the front.
    class RowRecycling {
    public:
        explicit RowRecycling(QVTreeViewContainer& container) : container_(container) {}
        ~RowRecycling();
        RowRecycling(const RowRecycling&) = delete;
        RowRecycling& operator=(const RowRecycling&) = delete;
        void detach();

    private:
        QVTreeViewContainer& container_;
        std::vector<QVWidget*>* array_ = nullptr;
    };

    QVTreeView* view = nullptr;
    int32_t origin = 0;
    int32_t revealLimit = -1;
    int32_t firstIndex = -1;
    int32_t lastIndex = -1;
    uint32_t depth = 0;
    uint16_t trackerHandle = 0xFFFF;
    uint8_t layoutDirty = 1;
    uint8_t sparse = 0;
    uint8_t topLevel = 0;
    uint8_t animating = 0;

private:
    bool acceptsChild(QVWidget* child);
    uint8_t admitting_ = 0;
    uint8_t pushedView_ = 0;
};

class QVVirtualTreeInnerRow : public QVListRow {
    QVOBJECT(QVVirtualTreeInnerRow, QVListRow)

public:
    ItemIndex getItemIndex() override;
};

class QVVirtualTreeRow : public QVWidget {
    QVOBJECT(QVVirtualTreeRow, QVWidget)

public:
    static constexpr uint32_t kMaxDepth = 1023;

    explicit QVVirtualTreeRow(QVTreeView* view);
    ~QVVirtualTreeRow() override;

    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    ItemIndex getItemIndex() override { return item; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // Places the inner row, the expander, the ghosts and the children
    // container.
    void placeParts();
    void placeGhosts(int32_t ownPart);
    void setExpanded(bool expanded, bool allowAnimation);
    void setExpandedMark(bool expanded);
    // The expansion in the view's state map, the node created when absent.
    void storeExpansion(bool expanded);
    void collapseQuietly();
    void setParked(bool parked);
    // The expander's checked value, without a Changed event.
    void setExpanderQuietly(bool checked);
    bool canExpand();
    int32_t ownHeight();
    int32_t ownPreferredHeight();
    int32_t stickyHeaderHeight();
    void pinSticky(int32_t offset);
    void unpinSticky();
    ListviewTreeState::RowLocation rowLocation();
    QVVirtualTreeRow* nextRowInOrder(bool skipHidden);
    QVVirtualTreeRow* firstChildRow(bool skipGone);
    QVTreeViewContainer* ownerContainer() const;
    QVVirtualTreeRow* parentRow() const;
    bool showsChildren() const;
    uint32_t depth() const { return depth_; }
    void setDepth(uint32_t d) { depth_ = d > kMaxDepth ? kMaxDepth : d; }
    // Cleared back to an unbound row, ready for the recycled list.
    void resetForPool();

    QVVirtualTreeInnerRow innerRow;
    QVToggleButton expander;
    QVTreeView* view = nullptr;
    int32_t contentIndent = 0;
    ItemIndex item;
    uint32_t itemFlags = 0;
    uint16_t node = 0xFFFF; // handle in the view's tree state
    QVTreeViewContainer* childContainer = nullptr;
    int32_t pinnedOffset = 0;
    int32_t heightOverride = -1;
    uint8_t ghostHost = 0;
    // The height override comes from a growing insert block.
    uint8_t insertEffect = 0;
    uint8_t pinned = 0;
    uint8_t layoutValid = 0;
    uint8_t expanded = 0;
    uint8_t parked = 0;

private:
    friend class QVTreeView;
    void paintTreeLines(DrawList& painter);
    void paintRowRule(DrawList& painter);
    void orderInnerRow(bool last);
    void relayoutNow();
    uint32_t depth_ = 0;
    uint8_t quietExpander_ = 0;
};

} // namespace qv
