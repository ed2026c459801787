#pragma once
// Scroll containers: QVScrollContainerBase owns a scroll position and
// limits, two scroll bars in bar boxes along the bottom and right edges, a
// corner filler, a header area that scrolls only horizontally and a content
// root whose children move by the position. It measures the scrolled
// content, decides which bars show, places content and bars, keeps the bars
// in step, handles bar, wheel and key input and paints the clip and the
// overflow fade. Drags, flings and animated scrolls go through the
// container's pooled kinetic scroller. QVScrollContainer is the plain
// subclass whose content root's first child is the scrolled content.
#include <cstdint>

#include "ui/core/box_layout.h"
#include "ui/core/widget.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_types.h"
#include "ui/widgets/scroll_bar.h"

namespace qv {

class QVScrollContainerBase;
class PropertyTable;

// The inner widget of a container's header root and content root: its
// children are translated by the owner's position (less the fixed axes)
// and fill its content rectangle.
class QVScrollContainerRoot : public QVWidget {
    QVOBJECT(QVScrollContainerRoot, QVWidget)

public:
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize) override {}
    int32_t onLayoutInvalidated(int32_t level) override;
    void placeChildByGravity(QVWidget* child, const ResourceNode* node) override;
    WidgetPoint getChildTranslation() const override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    QVScrollContainerBase* owner = nullptr;
    bool fixedHorizontal = false;
    bool fixedVertical = false;
};

class QVScrollContainerBase : public QVWidget {
    QVOBJECT(QVScrollContainerBase, QVWidget)

public:
    QVScrollContainerBase();
    ~QVScrollContainerBase() override;

    // ---- overrides ----
    PropertyTable* getProperties() override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onLayoutUpdated() override;
    void onPaintChildren(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    int32_t onLayoutInvalidated(int32_t level) override;
    void onInflate(const ResourceNode* info) override;
    QVWidget* getContentRoot() override { return contentRoot; }
    // The one way the position changes; the flag clamps it into the range.
    void scrollTo(WidgetPoint offset, bool clamp) override;
    ScrollInfo getScrollInfo() override { return info_; }
    ScrollOptions getScrollOptions() override;
    ZoomInfo getZoomInfo() override { return {}; }
    void zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool clamp) override;
    QVWidget* getScrollTarget() override { return contentRoot; }
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    // ---- own operations ----
    // The content's sizes for the constraints, and a cap pair (0 = none);
    // false without content.
    virtual bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available,
                                              WidgetSize& cap) = 0;
    virtual void applyZoom(double zoomX, double zoomY, WidgetPoint anchor, bool flag, bool& changed);
    virtual void placeScrolledContent(const jx::Rect& rect);
    virtual void updateScrollLimits(int32_t contentWidth, int32_t contentHeight);
    virtual WidgetSize getScrolledContentSize() = 0;
    virtual WidgetSize getViewportSize();
    virtual jx::Rect getViewportRect();
    virtual void paintOverflowFadeout(DrawList& painter);
    virtual void updateScrollBars();
    virtual void paintContentBackground(DrawList& painter, PaintProps& props);

    void setScrollAxisOptions(const ScrollAxisOptions& options);
    void setScrollAxisX(const ScrollAxisOptions& options);
    void setScrollAxisY(const ScrollAxisOptions& options);
    const ScrollAxisOptions& getScrollAxisX() const { return xOptions; }
    const ScrollAxisOptions& getScrollAxisY() const { return yOptions; }
    void setOverflowFadeout(bool on);
    bool getOverflowFadeout() const { return overflowFadeout; }
    void setClipAlways(bool on);
    bool getClipAlways() const { return clipAlways; }
    // Runs the owed layout of content and bars at the container's size.
    void runPendingLayout();

    // ---- inner parts, in their order of creation ----
    QVScrollContainerRoot headerRoot;
    QVBoxLayout hBarBox{QVBoxLayout::kAxisX};
    QVBoxLayout vBarBox{QVBoxLayout::kAxisY};
    QVScrollBar hBar;
    QVScrollBar vBar;
    QVWidget corner;

    ScrollAxisOptions xOptions;
    ScrollAxisOptions yOptions;
    WidgetPoint contentOrigin;
    QVWidget* contentRoot = nullptr;
    WheelScrolling wheelMode = WheelScrolling::On;
    bool layoutPending = false;
    bool overflowFadeout = true;
    bool clipAlways = false;
    bool resizeScroll = false;
    bool disableOverscroll = false;
    bool predominantAxis = false;
    bool keepBarVisibility = false;
    bool barRequestLatch = false;
    // Set while updateScrollBars feeds the bars: their Changed events are
    // the container's own doing.
    bool updatingBars = false;
    int32_t fadeDelay = -1;

protected:
    ScrollInfo info_;

private:
    void applyOverlayStyling();
    static bool inAnimationCallback();
    void startBarFade(QVBoxLayout& box, const ScrollAxisOptions& options);
    bool barCounts(const ScrollAxisOptions& options, const QVBoxLayout& box) const;
    bool onWheel(WidgetEvent& event);
    bool onKeyDown(WidgetEvent& event);
    void paintFades(DrawList& painter, const jx::Rect& box, const ScrollInfo& range);
};

class QVScrollContainer : public QVScrollContainerBase {
    QVOBJECT(QVScrollContainer, QVScrollContainerBase)

public:
    QVScrollContainer();
    ~QVScrollContainer() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;

    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;
    void placeScrolledContent(const jx::Rect& rect) override;
    WidgetSize getScrolledContentSize() override;
    // The first child of the content root that is not gone, or null.
    QVWidget* contentWidget() const;

    QVScrollContainerRoot root;
};

PropertyTable* scrollContainerPropertyTable();

} // namespace qv
