#pragma once
// QVGrid: a layout widget that places its visible children on column and
// row tracks, in the manner of a CSS grid. Explicit tracks come from track
// lists, implicit ones from one auto track size per axis, named areas from
// template areas; each child names its lines or spans in its layout word
// (QVWidget::parentData) or is placed by row or column flow, sparse or dense.
#include <cstdint>
#include <string_view>

#include "ui/core/widget.h"
#include "ui/widgets/layouts/grid_tracks.h"

namespace jx {
class Logger;
}

namespace qv {

class QVNode;

// One visible child during a layout pass or a measurement; ranges are
// half-open and 0-based, -1 while automatic.
struct GridItem {
    QVWidget* widget = nullptr;
    int32_t columnFirst = -1, columnLast = -1, rowFirst = -1, rowLast = -1;
    int32_t prefWidth = 0, prefHeight = 0, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int16_t order = 0;
    int32_t justifySelf = 0, alignSelf = 0;
    // Spans of automatic axes.
    int32_t columnSpan = 1, rowSpan = 1;
};
using GridItems = jx::SmallVector<GridItem, 16>;

struct GridTrack {
    float baseSize = 0, growthLimit = 0, position = 0;
    GridTrackSize size;
    uint8_t infiniteLimit = 0;
    uint8_t flexible = 0; // an fr track not yet frozen by the expansion
};
using GridTracks = jx::SmallVector<GridTrack, 8>;

class QVGrid : public QVWidget {
    QVOBJECT(QVGrid, QVWidget)

public:
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    enum AutoFlow : int32_t { kFlowRow = 0, kFlowColumn = 1, kFlowRowDense = 2, kFlowColumnDense = 3 };
    enum AlignItems : int32_t { kItemsStretch = 0, kItemsStart = 1, kItemsCenter = 2, kItemsEnd = 3 };
    enum AlignContent : int32_t {
        kContentStart = 0,
        kContentCenter = 1,
        kContentEnd = 2,
        kContentStretch = 3,
        kContentSpaceBetween = 4,
        kContentSpaceAround = 5,
        kContentSpaceEvenly = 6
    };
    enum : uint32_t { kLayoutPending = 1u };

    QVGrid();

    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void onScaleChanged(float oldScale) override;
    // A padding change (also from a style) lays the children out again.
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override {
        inflateChildLayout(child, node);
    }
    void onInflate(const ResourceNode* node) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void inflateChildLayout(QVWidget* child, const ResourceNode* node);
    void layoutAtSize(AvailableSize constraint);
    bool layoutPending() const { return gridFlags & kLayoutPending; }

    void setAutoFlow(int32_t v) { setField(1, 3, v); }
    int32_t getAutoFlow() const { return field(1, 3); }
    void setJustifyItems(int32_t v) { setField(3, 7, v); }
    int32_t getJustifyItems() const { return field(3, 7); }
    void setAlignItems(int32_t v) { setField(6, 7, v); }
    int32_t getAlignItems() const { return field(6, 7); }
    void setJustifyContent(int32_t v) { setField(9, 7, v); }
    int32_t getJustifyContent() const { return field(9, 7); }
    void setAlignContent(int32_t v) { setField(12, 7, v); }
    int32_t getAlignContent() const { return field(12, 7); }
    void setColumnGap(int32_t gap);
    int32_t getColumnGap() const { return columnGap; }
    void setRowGap(int32_t gap);
    int32_t getRowGap() const { return rowGap; }

    // Parse the text and keep whatever tracks were read, also after an error.
    void setTemplateColumns(std::string_view text);
    void setTemplateRows(std::string_view text);
    void setAutoColumns(const GridTrackSize& size);
    void setAutoRows(const GridTrackSize& size);
    void setTemplateAreas(const GridAreaList& areas);
    const GridArea* findArea(std::string_view name) const;

    uint32_t gridFlags = kLayoutPending;
    int16_t columnGap = 0;
    int16_t rowGap = 0;
    GridTrackList templateColumns;
    GridTrackList templateRows;
    GridTrackSize autoColumns;
    GridTrackSize autoRows;
    GridAreaList areas;

private:
    int32_t field(uint32_t shift, uint32_t mask) const { return int32_t((gridFlags >> shift) & mask); }
    void setField(uint32_t shift, uint32_t mask, int32_t value);
    void buildItems(GridItems& items, AvailableSize constraint);
};

// The grid's class table, built on first use.
PropertyTable* gridPropertyTable();

// ---- the grid item value (a child's layout word); 0 when it has none ----
uint64_t gridItemValue(const QVWidget* child);
void setGridColumnStart(QVWidget* child, int32_t line);
int32_t getGridColumnStart(const QVWidget* child);
void setGridColumnEnd(QVWidget* child, int32_t line);
int32_t getGridColumnEnd(const QVWidget* child);
void setGridRowStart(QVWidget* child, int32_t line);
int32_t getGridRowStart(const QVWidget* child);
void setGridRowEnd(QVWidget* child, int32_t line);
int32_t getGridRowEnd(const QVWidget* child);
void setGridJustifySelf(QVWidget* child, int32_t align);
int32_t getGridJustifySelf(const QVWidget* child);
void setGridAlignSelf(QVWidget* child, int32_t align);
int32_t getGridAlignSelf(const QVWidget* child);
// The order shares the flex item's field; getFlexOrder reads it.
void setGridOrder(QVWidget* child, int32_t order);

// A start and end line pair decoded to a half-open 0-based range; false
// when the axis is placed automatically (span set).
bool decodeGridLines(int32_t start, int32_t end, int32_t& first, int32_t& last, int32_t& span);
// Places the items on tracks; columns and rows receive the track counts.
void placeGridItems(GridItems& items, int32_t autoFlow, int32_t& columns, int32_t& rows);

// Track sizing steps over one axis (0 columns, 1 rows).
void buildGridTracks(GridTracks& tracks, int32_t count, const GridTrackList& templ,
                     const GridTrackSize& autoSize);
void sizeSingleSpanItems(GridTracks& tracks, const GridItems& items, int32_t axis);
void sizeSpanningItems(GridTracks& tracks, const GridItems& items, int32_t axis, float gap);
void expandFlexibleTracks(GridTracks& tracks, float available, float gap);
void alignGridTracks(GridTracks& tracks, float available, float gap, int32_t alignContent);

} // namespace qv
