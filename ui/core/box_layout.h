#pragma once
// QVBoxLayout: the linear layout container. It places its visible
// children one after another along x or y, distributes the main-axis
// space among them (box_distribution.h), sizes and aligns them across,
// scrolls or clips content that does not fit and paints rules into the
// gaps.
#include <cstdint>

#include "ui/core/box_distribution.h"
#include "ui/core/layout_animation.h"
#include "ui/core/widget_array_based.h"

namespace jx {
class Logger;
}

namespace qv {

class QVNode;
class AnimationManager;

class QVBoxLayout : public QVWidgetArrayBased {
    QVOBJECT(QVBoxLayout, QVWidgetArrayBased)

public:
    // Values of the layout settings (the names resource text uses are in
    // the comments; boxEnumNames lists them).
    enum Axis : int32_t { kAxisX = 0, kAxisY = 1 };
    enum CrossSize : int32_t { kCrossGravity = 0, kCrossPreferred = 1, kCrossAvailable = 2 };
    enum CrossAlign : int32_t { kAlignCenter = 0, kAlignStart = 1, kAlignEnd = 2, kAlignGravity = 3 };
    enum Overflow : int32_t {
        kOverflowScroll = 0,
        kOverflowScrollEnd = 1,
        kOverflowClip = 2,
        kOverflowClipEnd = 3,
        kOverflowSqueeze = 4
    };
    enum Distribution : int32_t {
        kDistributePreferred = 0,
        kDistributeAvailable = 1,
        kDistributeGravity = 2,
        kDistributeEqual = 3,
        kDistributeEqualAvailable = 4
    };
    enum MainAlign : int32_t { kMainStart = 0, kMainCenter = 1, kMainParentCenter = 2, kMainEnd = 3 };
    enum GapDrag : int32_t { kGapDragOff = 0, kGapDragAdaptive = 1, kGapDragFixed = 2 };

    // boxFlags, from the lowest bit up.
    enum : uint32_t {
        kLayoutDirty = 1u << 0,
        kCrossSizeShift = 1,
        kCrossAlignShift = 3,
        kOverflowShift = 6,
        kDistributionShift = 9,
        kMainAlignShift = 12,
        kGapDragShift = 15,
        kAxisShift = 17,
        kReverseOrder = 1u << 19,
        kOverflowFadeout = 1u << 20,
        kPaintSpaces = 1u << 21,
        kExplicitSpacing = 1u << 22,
        kIgnoreMaxMain = 1u << 23,
        kIgnoreMaxCross = 1u << 24,
        kGapHover = 1u << 25,
        kGapDragging = 1u << 26,
    };

    explicit QVBoxLayout(int32_t axis = kAxisX);
    ~QVBoxLayout() override;

    // ---- overrides ----
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void insertChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    void removeChild(QVWidget* child, InvokeInfo info) override;
    void replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info) override;
    void deleteAllChildren() override;
    void removeAllChildren() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override;
    WidgetPoint getChildTranslation() const override;
    void scrollTo(WidgetPoint offset, bool clamp) override;
    ScrollInfo getScrollInfo() override;
    void setAxis(int32_t axis) override;
    int32_t getAxis() const override { return int32_t((boxFlags >> kAxisShift) & 3u); }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    bool onComputedStyleChanged(const css::ComputedStyle* style) override;
    bool isLayoutContainer(QVWidget* child) override;
    // The box's class table when the property layer has installed one
    // (setBoxLayoutPropertyTableSource), else the widget base table.
    PropertyTable* getProperties() override;
    // Reads the box's own attributes (through boxAttributesHook), then the base ones.
    void onInflate(const ResourceNode* info) override;
    // Installed by widget creation: hands the node and logger of the
    // information to inflateAttributes.
    static inline void (*boxAttributesHook)(QVBoxLayout& box, const ResourceNode& info) = nullptr;
    // With "drag-resize" on, a gap under the point makes the box itself the target.
    int32_t hitTest(WidgetPoint point, bool touch) override;
    CursorInfo getCursor() override;

    // ---- own virtual operations ----
    virtual void setSpacing(int32_t spacing);
    virtual void setScrollOffset(int32_t offset, bool clamp);
    virtual void layoutWithSize(int32_t width, int32_t height);
    virtual void paintSpaces(DrawList& painter, PaintProps& props, QVWidget* firstToPaint);

    // ---- settings ----
    int32_t getSpacing() const { return (boxFlags & kExplicitSpacing) ? explicitSpacing : kUnsetLength; }
    int32_t getEffectiveSpacing() const;
    int32_t getCrossAxisSize() const { return field(kCrossSizeShift, 3); }
    void setCrossAxisSize(int32_t v) { setField(kCrossSizeShift, 3, v, 2); }
    int32_t getCrossAxisAlign() const { return field(kCrossAlignShift, 7); }
    void setCrossAxisAlign(int32_t v) { setField(kCrossAlignShift, 7, v, 2); }
    int32_t getOverflow() const { return field(kOverflowShift, 7); }
    void setOverflow(int32_t v) { setField(kOverflowShift, 7, v, 2); }
    int32_t getDistribution() const { return field(kDistributionShift, 7); }
    void setDistribution(int32_t v) { setField(kDistributionShift, 7, v, 3); }
    int32_t getMainAxisAlign() const { return field(kMainAlignShift, 7); }
    void setMainAxisAlign(int32_t v) { setField(kMainAlignShift, 7, v, 2); }
    int32_t getDragResize() const { return field(kGapDragShift, 3); }
    void setDragResize(int32_t mode);
    bool getOverflowFadeout() const { return boxFlags & kOverflowFadeout; }
    void setOverflowFadeout(bool on) { setBit(kOverflowFadeout, on, 0); }
    bool getPaintSpaces() const { return boxFlags & kPaintSpaces; }
    void setPaintSpaces(bool on) { setBit(kPaintSpaces, on, 0); }
    bool getReverseOrder() const { return boxFlags & kReverseOrder; }
    void setReverseOrder(bool on);
    bool getIgnoreMaxMain() const { return boxFlags & kIgnoreMaxMain; }
    void setIgnoreMaxMain(bool on) { setBit(kIgnoreMaxMain, on, 3); }
    bool getIgnoreMaxCross() const { return boxFlags & kIgnoreMaxCross; }
    void setIgnoreMaxCross(bool on) { setBit(kIgnoreMaxCross, on, 3); }
    int32_t getScrollOffset() const { return scrollOffset; }
    int32_t getScrollLimit() const { return scrollLimit; }

    // Reads the box's attributes from a resource node, each with the
    // current value as its default; "spacing" is a length in design pixels
    // ("px" for device pixels, anything that is not a number: the style's spacing).
    void inflateAttributes(QVNode& node, jx::Logger& logger);

    // ---- animated child visibility ----
    // Shows a child growing from nothing (from its current extent unless
    // it was gone, the animation is new or startCollapsed is set).
    void showChildAnimated(QVWidget* child, bool startCollapsed, int32_t easing, double duration);
    // Hides a child by collapsing it; at the end 0 sets it gone, 1 removes
    // it, 2 deletes it. Without a running manager this happens at once.
    void animateChildVisibility(QVWidget* child, int32_t endAction, int32_t easing, double duration);
    void cancelChildAnimation(QVWidget* child);
    // Creates and starts the layout animation on the manager (the thread's when null).
    WidgetAnimationLayout* ensureLayoutAnimation(AnimationManager* manager = nullptr);
    void stopLayoutAnimation();
    // True pauses the running animation, false resumes it.
    void setLayoutAnimationRunning(bool paused);
    double getChildAnimationProgress(const QVWidget* child) const;
    // The layout animation's state record for a child; false (and the
    // record of a child without a track) when no animation runs.
    bool getChildAnimationState(const QVWidget* child, WidgetAnimationLayout::State& state) const;
    // Whether the running layout animation has a track for the child;
    // `removing` tells whether that track hides it.
    bool getAnimatedChildRect(const QVWidget* child, bool& removing) const;

    // Lays out at the current size (each side clamped to 0..30000).
    void relayoutAtSize();
    // A child's weight with gap dragging on, 0 with it off.
    double getChildWeight(const QVWidget* child) const;
    // Stores a child's weight or dragged size (in the layout animation's
    // entry while one runs) and lays out again when it changed.
    void setChildLayoutValue(QVWidget* child, double value);
    QVWidget* firstVisibleChild() const;
    QVWidget* nextVisibleChild(const QVWidget* child) const;
    QVWidget* previousVisibleChild(const QVWidget* child) const;
    BoxChildWalk childWalk() const;
    bool layoutDirty() const { return boxFlags & kLayoutDirty; }

    // The edge-shadow bands (start x, end x, start y, end y) of a rectangle
    // scrolled as the range says, for a shadow of `size` pixels.
    static void computeEdgeShadowRects(const jx::Rect& box, const ScrollInfo& range, int32_t size,
                                       jx::Rect out[4]);
    // Fills the four bands as gradients from the colour at the edge to the
    // same colour with alpha 0 inward.
    static void paintEdgeShadowBands(DrawList& painter, const jx::Rect bands[4], uint32_t colour);
    // The band an overscroll uncovers in a box (an offset below 0 or above
    // the limit on the main axis): between the content's end and the box's
    // edge, as wide as the overscroll, across the whole box; empty otherwise.
    static jx::Rect computeOverscrollBand(const jx::Rect& box, int32_t axis, int32_t offset, int32_t limit);

    // ---- fields ----
    WidgetAnimationLayout* layoutAnimation = nullptr;
    uint32_t boxFlags = 0;
    int32_t explicitSpacing = kUnsetLength;
    int32_t scrollLimit = 0;
    int32_t scrollOffset = 0;

private:
    int32_t field(uint32_t shift, uint32_t mask) const { return int32_t((boxFlags >> shift) & mask); }
    void setField(uint32_t shift, uint32_t mask, int32_t value, int32_t level);
    void setBit(uint32_t bit, bool on, int32_t level);
    void writeFlowDirection();
    void seedLayoutValue(QVWidget* child);
    AnimationManager* layoutAnimationManager_ = nullptr;
    // Set while replaceChild hands the old child's entry to the new one.
    bool replacing_ = false;
};

// Where QVBoxLayout's class table comes from (installed by the property
// layer, like the widget base table).
void setBoxLayoutPropertyTableSource(PropertyTableSource source);

// Names of the box layout's enumerated settings in value order, for
// readers of resource text: "axis", "cross-axis-size", "cross-axis-align",
// "overflow", "distribution", "main-axis-align" and "drag-resize". Null
// for another key; `count` receives the number of names.
const char* const* boxEnumNames(const char* key, int32_t& count);

} // namespace qv
