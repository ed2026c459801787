#pragma once
// Taking the live docks apart before a window set is applied: windows stay
// alive but detached, and the sub layouts, tab containers and tab buttons
// wait in pools to be built in again. What no rebuild takes is deleted
// with the DockRebuild. Also where windows of a set may be placed.
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "docking/window_set.h"

namespace qv {

class QVBoxLayout;
class QVDockSubLayout;
class QVDockTabButton;
class QVDockTabContainer;
class QVWidget;
class WindowManager;

// How applied window sets animate; read whenever an animation starts.
struct DockLayoutAnimationSettings {
    // Scales the expand, contract and window-move durations (not fades).
    double layoutAnimTimeScale = 1.0;
    double layoutExpandDuration = 0.5;
    int32_t layoutExpandEasing = 21; // EaseOutSine
    double layoutContractDuration = 0.5;
    int32_t layoutContractEasing = 21;
    double windowMoveDuration = 0.5;
    int32_t windowMoveEasing = 21;
};
// The process's settings, edited by the window layouts dialog.
DockLayoutAnimationSettings& dockLayoutAnimationSettings();

// Where floating windows of a set go: the main dock container's content
// rectangle (else the desktop's) in root coordinates, inset by 10 design
// pixels, each side at least 40.
jx::Rect windowPlacementArea(WindowManager& manager);
// The node's rectangle (the window's when the node's is empty), at least
// 30 by 30 design pixels, moved and clipped into the area.
jx::Rect windowTargetRect(const jx::Rect& area, const WindowSetNode& node, const QVWidget* window);

class DockRebuild {
public:
    explicit DockRebuild(WindowManager& manager);
    // Deletes every pooled widget that was not built in again.
    ~DockRebuild();
    DockRebuild(const DockRebuild&) = delete;
    DockRebuild& operator=(const DockRebuild&) = delete;

    // Detaches the dock widgets the current set names from their parents
    // (the desktop, the main container and windows in their own platform
    // viewports stay), pooling layouts, tab containers and tab buttons;
    // the set's Layout and Tabs nodes forget their widgets.
    void dismantle(WindowSet& current);

    // Builds the dock widgets the merged result describes, reusing pooled
    // pieces and live windows and creating what is missing, then animates:
    // kept windows move, new ones grow and fade in, removed ones contract
    // and fade out and are deleted.
    void rebuild(WindowSet& result);

    // Panes caught in the middle of a layout animation at capture go on
    // from where they were (their captured progress); 0 starts them over.
    uint8_t resume = 1;

    // From the back of the pools; null when a pool is used up.
    QVDockSubLayout* takeLayout();
    QVDockTabContainer* takeTabContainer();
    QVDockTabButton* takeTabButton();
    size_t pooledLayouts() const { return layoutPool_.size(); }
    size_t pooledTabContainers() const { return tabContainerPool_.size(); }
    size_t pooledTabButtons() const { return tabButtonPool_.size(); }

private:
    void dismantleNode(WindowSet& set, uint16_t h);
    void clearMainContainer();
    void buildRootChild(WindowSet& set, uint16_t h);
    void buildChildren(WindowSet& set, uint16_t h, QVWidget* into);
    QVWidget* buildChild(WindowSet& set, uint16_t h);
    QVWidget* buildTabs(WindowSet& set, uint16_t h);
    QVWidget* buildWindow(WindowSet& set, uint16_t h);
    void animateRootChild(WindowSet& set, uint16_t h, const jx::Rect& area);
    void animateNested(WindowSet& set, uint16_t h, bool parentNew, bool parentRemoved);
    void expand(const WindowSetNode& node, QVWidget* widget, bool isNew, bool hasSibling);
    void contract(const WindowSetNode& node, QVWidget* widget, bool parentRemoved);
    bool staysAttached(QVWidget* widget) const;
    bool resumesTrack(const WindowSetNode& node, const QVBoxLayout* box) const;

    WindowManager& manager_;
    std::vector<WidgetSafePtrT<QVDockSubLayout>> layoutPool_;
    std::vector<WidgetSafePtrT<QVDockTabContainer>> tabContainerPool_;
    std::vector<WidgetSafePtrT<QVDockTabButton>> tabButtonPool_;
};

} // namespace qv
