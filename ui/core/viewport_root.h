#pragma once
// QVViewportRoot: the root widget of a viewport. It hosts one window at a
// time (a placeholder panel while it hosts none), keeps the other windows
// reachable when it is resized, remembers the widget that last had focus in
// it, and turns drags on the hosted window into platform moves and resizes.
#include "ui/core/base_window.h"
#include "ui/core/widget.h"
#include "ui/core/widget_listener.h"

namespace qv {

struct Viewport;

class QVViewportRoot : public QVWidget, public WidgetListener {
    QVOBJECT(QVViewportRoot, QVWidget)
public:
    explicit QVViewportRoot(Viewport* viewport);
    ~QVViewportRoot() override;

    bool onEvent(WidgetEvent& event) override;
    void onChildRemoving(QVWidget* child, InvokeInfo info) override;
    void onResized(WidgetSize oldSize) override;
    QVWidget* getContentRoot() override;
    void onWidgetDelete(QVWidget* widget) override;
    bool onWidgetDying(QVWidget* widget) override;

    void setActiveWindow(QVBaseWindow* window);
    QVBaseWindow* getActiveWindow() const { return activeWindow; }
    QVWidget* coveringWindow();
    bool needsRepaintFromCover();
    void syncWindowSettings();
    Viewport* getViewport() const { return viewport; }

    QVWindowPanel panel;
    WidgetSafePtrT<QVWidget> lastFocusedWidget;
    Viewport* viewport = nullptr;
    QVBaseWindow* activeWindow = nullptr;
};

// A grip that moves a widget: dragging it with the primary button moves its
// target (its parent without one) inside the target's parent, the grabbed
// point never leaving that parent, while it is enabled. When the target is
// the window a viewport root hosts and both drag flags are set, the drag is
// left to the root, which moves the platform window instead.
class QVMover : public QVWidget {
    QVOBJECT(QVMover, QVWidget)
public:
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;

    void setTarget(QVWidget* target) { target_.set(target); }
    // The target, else the parent.
    QVWidget* getTarget() const { return target_ ? target_.get() : parent; }
    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }
    // Whether the viewport root turns the drag into a platform move.
    bool movesPlatformWindow() const;

    bool enabled = true;
    bool dragMoves = true;
    bool dragMovesPlatform = true;

private:
    WidgetSafePtrT<QVWidget> target_;
};

} // namespace qv
