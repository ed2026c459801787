#pragma once
// The list box base: a scroll container with a vector of columns laid out
// by the column solver, an embedded column header with one button per
// column, divider dragging to resize columns (in the header, or over the
// rows too), row and column spacing that follow the skin until set, column
// separator painting and the context-highlight term item views publish
// while their rows paint. Rows and the header place their children, one
// per column, with measureCellsInColumns and placeCellsInColumns.
#include <cstdint>
#include <span>
#include <vector>

#include "base/immutable_string.h"
#include "ui/lists/column_solver.h"
#include "ui/lists/list_columns.h"
#include "ui/properties/enum_types.h"
#include "ui/widgets/button.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/small_widgets.h"

namespace qv {

class QVListBoxBase;
class QVListBoxLayout;
class ItemSource;

// The cell word every child of a row or of the header keeps in its layout
// value (parentData): bits 0-29 the column it was placed in, bit 30 its own
// invisible state remembered while its column is hidden, bit 31 column
// exclude, bits 32-63 the column span.
struct CellWord {
    static constexpr uint64_t kColumnMask = (1ull << 30) - 1;
    static constexpr uint64_t kInvisible = 1ull << 30;
    static constexpr uint64_t kExclude = 1ull << 31;
    static constexpr uint64_t kDefault = 1ull << 32; // column 0, span 1

    // A child whose layout value is not a 64-bit integer reads as the default.
    static uint64_t read(const QVWidget* child);
    static bool present(const QVWidget* child);
    static void write(QVWidget* child, uint64_t word);
    static int32_t column(uint64_t w) { return int32_t(w & kColumnMask); }
    static int64_t span(uint64_t w) { return int64_t(w >> 32); }
    static uint64_t withSpan(uint64_t w, int32_t span) {
        return (w & 0xFFFFFFFFull) | (uint64_t(uint32_t(span)) << 32);
    }
};

// The list boxes being measured or laid out on this thread (its UI
// context): bound row layouts push theirs so that layouts nested inside
// rows can find the list box whose columns they follow.
std::vector<QVListBoxBase*>& activeListBoxes();

// The term an item view highlights in its rows: its own text, else the
// filter text of a filtering proxy source, with a generation that changes
// whenever the term does.
struct ContextHighlightTerm {
    jx::ImmutableString term;
    jx::ImmutableString ownText;
    uint32_t generation = 0;
    // Replaces the own text; true when it changed.
    bool setText(const jx::ImmutableString& text);
};
// Pushes {term, generation} on the thread's text-entry stack when there is
// a term (true); otherwise empties the current term (false).
bool pushContextHighlight(ContextHighlightTerm& highlight, ItemSource* source);
void popContextHighlight(bool pushed);

class QVColumnButton : public QVButton {
    QVOBJECT(QVColumnButton, QVButton)

public:
    QVColumnButton();
    ~QVColumnButton() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;

    // 0 none, 1 ascending ("up"), 2 descending ("down").
    void setSortDirection(uint32_t direction);
    uint32_t getSortDirection() const { return sortDirection; }

    int32_t columnIndex = 0;
    QVIcon sortArrow;
    uint32_t sortDirection = 0;
};

class QVListHeader : public QVWidget {
    QVOBJECT(QVListHeader, QVWidget)

public:
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    // headerFlags
    enum : uint32_t {
        kRelayoutPending = 1u << 0,
        kCrossSizeShift = 1,
        kCrossAlignShift = 3,
        kButtonsStale = 1u << 7,
        kLayoutSuspended = 1u << 8,
        kGenerationShift = 9,
    };
    static constexpr int32_t kFocusReasonArrow = 148;

    explicit QVListHeader(QVListBoxBase* owner);
    ~QVListHeader() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;

    virtual QVColumnButton* createColumnButton(const ListColumn& column, int32_t index);
    void rebuildColumnButtons();
    void layoutButtons();
    void updateColumnOffset();
    void setSortIndicator(int32_t column, int32_t direction);
    void setLayoutPassFlag(bool on);
    // The computed gap between two buttons.
    int32_t computeHeaderGap() const;
    int32_t getHeaderGap();

    QVListBoxBase* owner;
    uint32_t headerFlags = 4;
    int32_t xOffset = kUnsetLength;
    int32_t headerGap = kUnsetLength;
    int32_t sortColumn = -1;
    int32_t sortDirection = 1;

private:
    bool buttonsNeedRebuild() const;
    QVColumnButton* focusedButton() const;
    QVWidget* focusableButtonFrom(QVWidget* start, bool forward) const;
    void moveButtonFocus(bool forward);
};

class QVListBoxBase : public QVScrollContainer {
    QVOBJECT(QVListBoxBase, QVScrollContainer)

public:
    QVListBoxBase();
    ~QVListBoxBase() override;

    // ---- own virtual operations ----
    virtual void setPaintRowSpaces(bool on) { paintRowSpaces = on; }
    virtual QVWidget* getRowContainer() = 0;
    virtual void setHeaderLayoutSuspended(bool on) = 0;
    virtual void onRowSpacingChanged(int32_t /*spacing*/) {}
    // Whether a guarded row layout of this list box takes the child.
    virtual bool acceptsRowChild(QVListBoxLayout* /*layout*/, QVWidget* /*child*/) { return true; }

    // ---- overrides ----
    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* info) override;
    CursorInfo getCursor() override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    QVWidget* getContentRoot() override { return getRowContainer(); }
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;

    // ---- spacings ----
    void setColumnSpacing(int32_t spacing);
    void setRowSpacing(int32_t spacing);
    int32_t getColumnSpacing();
    int32_t getRowSpacing();
    // The property values: the explicit spacing, or -5555.
    int32_t reportedColumnSpacing() const { return columnSpacingExplicit ? columnSpacing : kUnsetLength; }
    int32_t reportedRowSpacing() const { return rowSpacingExplicit ? rowSpacing : kUnsetLength; }
    int32_t skinColumnGap() const;
    int32_t skinRowGap() const;

    // ---- settings ----
    void setColumnSizing(ColumnSizing sizing);
    ColumnSizing getColumnSizing() const { return columnSizing; }
    void setColumnDistribution(LayoutDistribution distribution);
    LayoutDistribution getColumnDistribution() const { return columnDistribution; }
    void setShowHeader(bool on);
    bool getShowHeader() const { return showHeader; }
    bool getPaintRowSpaces() const { return paintRowSpaces; }
    void setPaintColumnSpaces(bool on);
    bool getPaintColumnSpaces() const { return paintColumnSpaces; }

    // ---- columns ----
    std::vector<ListColumn>& columns() { return columnVector.columns(); }
    int32_t columnCount() const { return int32_t(columnVector.columns().size()); }
    void setColumns(std::span<const ColumnInfo> descriptions);
    void clearColumns();
    // Makes the columns the source's: one per column it describes, weight 1
    // each under adaptive sizing, else sized by its cells.
    void takeColumnsFrom(ItemSource& source);
    void resetColumnWidths();
    void invalidateColumns();
    void accumulateColumnConstraints(int64_t index, int32_t minWidth, int32_t prefWidth, int32_t maxWidth,
                                     uint32_t gravity);
    void updateColumnsMeasure();
    PreferredSize getColumnsWidthRange();
    void updateColumnLayout();
    // Point in list box coordinates, pointer kind 0 mouse, 1 touch.
    int32_t columnDividerAt(WidgetPoint point, int32_t pointerKind);
    // Called with a row or the header and one of its children.
    static int32_t columnIndexOfWidget(const QVWidget* owner, const QVWidget* child);
    static QVListBoxBase* listBoxOf(const QVWidget* owner);

    // ---- cells of rows and of the header ----
    struct CellInsets {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    PreferredSize measureCellsInColumns(QVWidget* owner, AvailableSize constraint, const CellInsets& insets,
                                        int32_t xOffset);
    void placeCellsInColumns(QVWidget* owner, WidgetSize size, const CellInsets& insets, int32_t xOffset,
                             CrossAxisSize crossSize, CrossAxisAlign crossAlign, int32_t leftExtension,
                             int32_t rightExtension);
    // The style's column rule of the widget: width (device pixels) and colour; width 0 for none.
    static void styleColumnRule(const QVWidget* widget, int32_t& width, uint32_t& colour);
    void paintColumnSeparators(DrawList& painter, const QVWidget* widget, int32_t gap, int32_t ruleWidth,
                               uint32_t ruleColour, int32_t xOffset);

    // ---- state ----
    ListColumnVector columnVector;
    uint16_t layoutGeneration = 0;
    int32_t firstVisibleColumn = 0;
    int32_t lastVisibleColumn = 0;
    int32_t laidOutWidth = 0;
    int32_t visibleSpan = 0;
    int32_t columnsMinWidth = 0, columnsPrefWidth = 0, columnsMaxWidth = kUnlimitedSize;
    uint8_t columnsDirty = 1;
    uint8_t measureDirty = 1;
    QVListHeader header{this};
    int32_t rowSpacing = kUnsetLength;
    int32_t columnSpacing = kUnsetLength;
    int32_t resizeColumn = 0;
    int32_t grabOffset = 0;
    uint8_t showHeader = 0;
    uint8_t resizing = 0;
    uint8_t rowSpacingExplicit = 0;
    uint8_t columnSpacingExplicit = 0;
    uint8_t paintColumnSpaces = 0;
    uint8_t paintRowSpaces = 0;
    uint8_t columnGravityFromCells = 1;
    LayoutDistribution columnDistribution = LayoutDistribution::Gravity;
    ColumnSizing columnSizing = ColumnSizing::HeaderFixed;
    QVListBoxLayout* boundLayouts = nullptr;
    WidgetPoint columnOrigin;

private:
    int32_t rowContainerWidth();
    ColumnSolverParams solverParams();
    bool onResizeEvent(WidgetEvent& event);
    void refreshSkinSpacings(bool rowFirst);
    void placeOneCell(QVWidget* cell, const jx::Rect& content, int32_t x, int32_t width, CrossAxisSize size,
                      CrossAxisAlign align);
};

} // namespace qv
