#pragma once
// The plain list box and its parts: QVListBox, whose rows are ordinary
// widgets in an inner vertical row layout; QVListBoxLayout, a box layout
// that knows the list box it belongs to (it binds its rows, lets layouts
// nested in rows find the list box, relayouts rows when the columns change,
// reaches into the row gaps for hits and paints column separators); and
// QVListRow, whose children are cells placed on the list box's columns.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/lists/list_box_base.h"

namespace qv {

class QVListRow;

class QVListBoxLayout : public QVBoxLayout {
    QVOBJECT(QVListBoxLayout, QVBoxLayout)

public:
    QVListBoxLayout();
    QVListBoxLayout(QVListBoxBase* listBox, bool topLevel);
    ~QVListBoxLayout() override;

    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onLayoutUpdated() override;
    void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    void layoutWithSize(int32_t width, int32_t height) override;
    void paintSpaces(DrawList& painter, PaintProps& props, QVWidget* firstToPaint) override;

    void setListBox(QVListBoxBase* listBox);

    QVListBoxLayout* next = nullptr;
    QVListBoxLayout* previous = nullptr;
    QVListBoxBase* listBox = nullptr;
    uint16_t seenGeneration = 0xFFFF;
    uint8_t topLevel = 0;
    uint8_t pushedListBox = 0;
    // Set on the row layouts of a view whose rows come from an item
    // source: the list box decides which children may go in.
    uint8_t guardRows = 0;

private:
    void applyListSettings();
    void adopt();
    bool linked() const;
    void unlink();
};

class QVListRow : public QVWidget {
    QVOBJECT(QVListRow, QVWidget)

public:
    enum : uint16_t { kRelayoutPending = 1, kCrossSizeShift = 1, kCrossAlignShift = 3, kLevelShift = 6 };

    QVListRow();
    ~QVListRow() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    PropertyTable* getProperties() override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onChildAdded(QVWidget* child, InvokeInfo info) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override;
    // True but for its own children whose layout value is negative.
    bool isLayoutContainer(QVWidget* child) override;
    void onInflate(const ResourceNode* info) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setCrossAxisSize(CrossAxisSize size);
    CrossAxisSize getCrossAxisSize() const { return CrossAxisSize((rowFlags >> kCrossSizeShift) & 3u); }
    void setCrossAxisAlign(CrossAxisAlign align);
    CrossAxisAlign getCrossAxisAlign() const { return CrossAxisAlign((rowFlags >> kCrossAlignShift) & 7u); }
    void setChildColumnSpan(QVWidget* child, int32_t span);
    void setChildColumnExclude(QVWidget* child, bool exclude);
    static int32_t childColumnSpan(const QVWidget* child);
    static bool childColumnExclude(const QVWidget* child);
    void setListBox(QVListBoxBase* listBox);
    void applyColumnLayout(QVListBoxBase* listBox);
    QVListBoxBase::CellInsets cellInsets() const;

    QVListBoxBase* listBox = nullptr;
    int32_t xOffset = kUnsetLength;
    int32_t indent = 0;
    uint16_t rowFlags = 4;
    uint16_t seenGeneration = 0;
    // How many times the cells were placed (the benchmark's and tests' count).
    uint32_t placements = 0;

private:
    void invalidateUnlessPending();
};

class QVListBox : public QVListBoxBase {
    QVOBJECT(QVListBox, QVListBoxBase)

public:
    QVListBox();
    ~QVListBox() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    PropertyTable* getProperties() override;
    void onInflate(const ResourceNode* info) override;

    void setPaintRowSpaces(bool on) override;
    QVWidget* getRowContainer() override { return &rowLayout; }
    void setHeaderLayoutSuspended(bool) override {}
    void onRowSpacingChanged(int32_t spacing) override;

    LayoutDistribution getRowDistribution() const { return LayoutDistribution(rowLayout.getDistribution()); }
    void setRowDistribution(LayoutDistribution d) { rowLayout.setDistribution(int32_t(d)); }

    QVListBoxLayout rowLayout{this, true};
};

} // namespace qv
