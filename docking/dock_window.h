#pragma once
// QVDockWindow: a framework window that floats, docks into a dock
// container's layouts or becomes a page of a dock tab group.
// QVDockContainerWindow groups several docked windows into one floating
// window; the undock placeholder closes the gap a leaving window leaves.
#include <cstdint>

#include "docking/dock_sub_layout.h"
#include "ui/widgets/windows/window.h"

namespace qv {

class QVDockContainer;
class QVDockContainerWindow;
class QVDockTabContainer;

class QVDockWindow : public QVWindow {
    QVOBJECT(QVDockWindow, QVWindow)

public:
    QVDockWindow();
    ~QVDockWindow() override;

    // ---- own operations ----
    virtual void dockIntoLayout(QVDockSubLayout* layout, bool after, QVWidget* reference);
    virtual void dockIntoContainer(QVDockContainer* container);
    virtual bool dockBeside(QVDockWindow* target, uint32_t side);
    virtual void undock(bool instant, WidgetPoint offset);
    virtual void leaveUndockPlaceholder(bool instant);
    virtual void animateDockedIn(bool animate);
    virtual void setDocked(bool on);
    virtual bool isDockTarget() const { return dockTarget != 0; }
    virtual void setDockTarget(bool on) { dockTarget = on ? 1 : 0; }
    virtual bool canDock() const;
    virtual void setDockable(bool on) { dockable = on ? 1 : 0; }
    virtual bool acceptsDropAt(uint32_t side, QVDockWindow* dragged) {
        return acceptsSide(side) && acceptsDrop(dragged);
    }
    virtual bool acceptsDrop(QVDockWindow* dragged);
    virtual bool acceptsSide(uint32_t side);

    // ---- widget and window slots ----
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onMoved(WidgetPoint oldPosition) override;
    void onRemovedFromParent(InvokeInfo info) override;
    bool animateShow() override;
    bool animateHide() override;
    void setText(const jx::ImmutableString& text) override;
    const PreferredSize& calculateLayoutConstraints(PreferredSize& out, AvailableSize available) override;

    // ---- dragging by the title bar ----
    // A move of the window while something in it holds the pointer: a
    // floating window dragged out of its root gets a platform window.
    virtual void onCapturedMove();
    // The drop target, cross, side buttons and preview follow the pointer.
    void dragMove();
    void updateDropTarget(WidgetPoint pointer, QVWidget* root);
    // Hosted as the content of a platform viewport of its own.
    bool isViewportHosted() const { return hasSetting(kHostedByRoot); }

    // ---- the drop preview while dragged ----
    void showSlotButtons(uint32_t mask);
    void showRegionIndicator(bool on);
    void hideDockPreview();
    void hideSideButtonsOf();
    // Docks where the hovered slot button says; false without one.
    bool dropOnHoveredButton();

    // Keeps the rectangle while the window floats directly under the root.
    void saveFloatingRect();
    bool isDocked() const { return docked != 0; }

    WidgetSafePtrT<QVWidget> dropTarget;
    WidgetSafePtrT<QVWidget> pendingDropTarget;
    WidgetSafePtrT<QVWidget> sideButtonsOwner;
    WidgetSafePtrT<QVWidget> pendingSideButtonsOwner;
    WidgetSafePtrT<QVWidget> slotButtons;
    WidgetSafePtrT<QVWidget> hoveredSlotButton;
    WidgetSafePtrT<QVWidget> regionIndicator;
    jx::Rect floatingRect;
    double hoverStartTime = 0;
    uint8_t docked = 0;
    uint8_t dockTarget = 1;
    uint8_t dockable = 1;
    uint8_t titleDragActive = 0;

private:
    bool dockedInLayoutOrTabs() const;
    void passActivationOn();
    bool isTitleBarPart(const QVWidget* widget) const;
    bool titleBarCaptured() const;
    // Takes the preview and side buttons away and forgets the targets.
    void resetDropState();
    bool pressTitle(WidgetEvent& event);
    bool moveTitle(WidgetEvent& event);
    void releaseTitle();
    bool leaveGroupByTitle(WidgetPoint offset, bool touch);
    void keepCrossCentred();
    void chooseDropCandidate(QVWidget* hit, QVWidget*& candidate, QVDockContainer*& owner, uint32_t& mask);
    // The container window this window's tab group is the only content of.
    QVDockContainerWindow* carrierOfGroup() const;
};

class QVDockContainerWindow : public QVDockWindow {
    QVOBJECT(QVDockContainerWindow, QVDockWindow)

public:
    QVDockContainerWindow();
    ~QVDockContainerWindow() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void addChild(QVWidget* child, int32_t relation, QVWidget* reference, InvokeInfo info) override;
    QVWidget* getContentRoot() override { return &layout; }
    void setAxis(int32_t axis) override { layout.setAxis(axis); }
    int32_t getAxis() const override { return layout.getAxis(); }
    void onContentRectChanged(const jx::Rect& oldContentRect) override;
    bool acceptsSide(uint32_t side) override;

    QVDockSubLayout layout;
    uint8_t dissolveOnDock = 0;
};

class QVUndockAnimationPlaceHolder : public QVWidget {
    QVOBJECT(QVUndockAnimationPlaceHolder, QVWidget)

public:
    QVUndockAnimationPlaceHolder();
    bool animateHide() override;
};

// Wraps a window (or a docked tab group) in a container window that takes
// its place and dissolves when it is docked (a container window comes back
// unchanged).
QVDockContainerWindow* wrapInContainerWindow(QVWidget* window);
// The dock tab group the window is a page of, or null.
QVDockTabContainer* dockTabContainerOf(const QVWidget* window);
bool isDockContainerWindow(const QVWidget* widget);

} // namespace qv
