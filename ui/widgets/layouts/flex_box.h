#pragma once
// QVFlexBox: a layout widget that arranges its visible children in one or
// more lines along a main axis, in the manner of a CSS flexible box. Each
// child keeps its item settings (grow, shrink, basis, order, align-self)
// packed into its layout word (QVWidget::parentData); the free functions
// below read and write them.
#include <algorithm>
#include <cstdint>

#include "base/small_vector.h"
#include "ui/core/widget.h"

namespace qv {

// One visible child of a flex box during a layout pass or a measurement.
struct FlexItem {
    QVWidget* widget = nullptr;
    float grow = 0, shrink = 0;
    int32_t baseSize = 0, mainSize = 0, crossSize = 0, crossMin = 0, crossMax = 0;
    int32_t mainPos = 0, crossPos = 0;
    int16_t order = 0;
    int32_t mainMin = 0, mainMax = 0;
    int32_t alignSelf = 0;
};
using FlexItems = jx::SmallVector<FlexItem, 16>;

struct FlexLine {
    uint32_t first = 0, count = 0;
    int32_t crossSize = 0, crossPos = 0;
};
using FlexLines = jx::SmallVector<FlexLine, 4>;

class QVFlexBox : public QVWidget {
    QVOBJECT(QVFlexBox, QVWidget)

public:
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    enum Direction : int32_t { kRow = 0, kRowReverse = 1, kColumn = 2, kColumnReverse = 3 };
    enum Wrap : int32_t { kNoWrap = 0, kWrap = 1, kWrapReverse = 2 };
    enum Justify : int32_t {
        kJustifyStart = 0,
        kJustifyCenter = 1,
        kJustifyEnd = 2,
        kJustifySpaceBetween = 3,
        kJustifySpaceAround = 4,
        kJustifySpaceEvenly = 5
    };
    enum AlignItems : int32_t { kItemsStretch = 0, kItemsStart = 1, kItemsCenter = 2, kItemsEnd = 3 };
    enum AlignContent : int32_t {
        kContentStretch = 0,
        kContentStart = 1,
        kContentCenter = 2,
        kContentEnd = 3,
        kContentSpaceBetween = 4,
        kContentSpaceAround = 5
    };
    // flexFlags
    enum : uint32_t { kLayoutPending = 1u };

    QVFlexBox();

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
    // The child-inflate slot: reads the child's item attributes; the box's
    // own layout places the child later.
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override {
        inflateChildLayout(child, node);
    }
    void onInflate(const ResourceNode* node) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void inflateChildLayout(QVWidget* child, const ResourceNode* node);
    // The layout pass; does nothing while no layout is pending.
    void layoutAtSize(AvailableSize constraint);
    bool layoutPending() const { return flexFlags & kLayoutPending; }

    void setDirection(int32_t v) { setField(1, 3, v); }
    int32_t getDirection() const { return field(1, 3); }
    void setWrap(int32_t v) { setField(3, 3, v); }
    int32_t getWrap() const { return field(3, 3); }
    void setJustifyContent(int32_t v) { setField(5, 7, v); }
    int32_t getJustifyContent() const { return field(5, 7); }
    void setAlignItems(int32_t v) { setField(8, 7, v); }
    int32_t getAlignItems() const { return field(8, 7); }
    void setAlignContent(int32_t v) { setField(11, 7, v); }
    int32_t getAlignContent() const { return field(11, 7); }
    void setMainGap(int32_t gap);
    int32_t getMainGap() const { return mainGap; }
    void setCrossGap(int32_t gap);
    int32_t getCrossGap() const { return crossGap; }

    uint32_t flexFlags = kLayoutPending;
    int16_t mainGap = 0;
    int16_t crossGap = 0;

private:
    int32_t field(uint32_t shift, uint32_t mask) const { return int32_t((flexFlags >> shift) & mask); }
    void setField(uint32_t shift, uint32_t mask, int32_t value);
    bool horizontal() const { return getDirection() < 2; }
    void buildItems(FlexItems& items, AvailableSize constraint, bool withMargins);
};

// ---- the flex item value (a child's layout word) ----
// The word with every field at its default: grow 0, shrink 1, basis auto.
constexpr uint64_t kDefaultFlexItemValue = (uint64_t(256) << 16) | (uint64_t(0xFFFF) << 32);
// The child's word; the default when it holds no 64-bit integer.
uint64_t flexItemValue(const QVWidget* child);
void setFlexGrow(QVWidget* child, float grow);
float getFlexGrow(const QVWidget* child);
void setFlexShrink(QVWidget* child, float shrink);
float getFlexShrink(const QVWidget* child);
void setFlexBasis(QVWidget* child, int32_t basis);
int32_t getFlexBasis(const QVWidget* child);
void setFlexAlignSelf(QVWidget* child, int32_t align);
int32_t getFlexAlignSelf(const QVWidget* child);
void setFlexOrder(QVWidget* child, int32_t order);
int32_t getFlexOrder(const QVWidget* child);

// A gap in design units at the widget's scale, rounded half away from zero.
int32_t scaleLayoutGap(int32_t gap, float scale);
// Sorts items by their order field, keeping child order among equal orders,
// when some order is non-zero; small lists sort in place without memory.
template <class Items> void sortItemsByOrder(Items& items) {
    bool any = false;
    for (const auto& it : items) any |= it.order != 0;
    if (!any) return;
    auto less = [](const auto& a, const auto& b) { return a.order < b.order; };
    if (items.size() > 64) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    for (uint32_t i = 1; i < items.size(); ++i) {
        auto moving = items[i];
        uint32_t j = i;
        for (; j > 0 && less(moving, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = moving;
    }
}

// The steps of one line, exposed for the grid and the tests.
void resolveFlexLengths(FlexItem* items, uint32_t count, int32_t available, int32_t gap);
void justifyFlexLine(FlexItem* items, uint32_t count, int32_t available, int32_t gap, int32_t justify);
void alignFlexItemsCross(FlexItem* items, uint32_t count, int32_t crossStart, int32_t crossSize,
                         int32_t alignItems);

// The flex box's class table, built on first use.
PropertyTable* flexBoxPropertyTable();

} // namespace qv
