#pragma once
// PageWidgetTree: the Debug Info window's "Widget Tree" page. The left
// half is the live widget tree under one root; the right half shows the
// selected widget: its selector text and the tabs "Properties" (the
// property tree behind a filter field and a grouping choice), "CSS
// Styles" and "CSS Computed". While the picker is armed, the next press
// anywhere outside the debug window selects the widget under the pointer
// and is swallowed with its release and click; the inspect overlay
// follows the widget under the pointer while armed, otherwise the widget
// of the tree row under the pointer.
#include <cstdint>

#include "base/slot.h"
#include "devtools/inspector/css_panels.h"
#include "devtools/inspector/inspect_overlay.h"
#include "devtools/inspector/property_tree_source.h"
#include "devtools/inspector/widget_tree_source.h"
#include "ui/core/base_window.h"
#include "ui/lists/proxy_source.h"

namespace qv {

class QVButton;
class QVLabel;
class QVListView;
class QVTabContainer;
struct WidgetEvent;

class PageWidgetTree : public QVWindowPanel {
    QVOBJECT(PageWidgetTree, QVWindowPanel)

public:
    static constexpr int32_t kScrollFrames = 30;

    PageWidgetTree();
    ~PageWidgetTree() override;

    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onVisibilityChanged() override;
    void onAddedToParent(InvokeInfo info) override;

    void setInspectArmed(bool on);
    bool isInspectArmed() const { return armed_; }
    void setInspectedRoot(QVWidget* root);
    QVWidget* inspectedRoot() const { return inspectedRoot_.get(); }
    // The selected widget to the panels, the identity line and the properties.
    void updatePanels();
    void onPickEvent(QVWidget* target, const WidgetEvent& event, bool& handled);
    void onFrame();
    void connectSignals();
    bool isConnected() const;
    // The widget of the tree's selected row (the root marker stands for the root).
    QVWidget* selectedWidget();
    InspectOverlay* overlay() const { return overlay_.get(); }
    QVWidget* hoverTarget() const { return hoverTarget_.get(); }
    int32_t scrollCountdown() const { return scrollCountdown_; }

    ItemSourceWidgetTree treeSource;
    PropertyTreeItemSource propertySource;
    ProxySourceFilterSort propertyProxy;
    CSSStylesPanel stylesPanel;
    CSSComputedPanel computedPanel;
    QVListView* treeList = nullptr;
    QVListView* propertyList = nullptr;
    QVTabContainer* rightTabs = nullptr;
    QVLabel* identityLabel = nullptr;
    // The debug window's "inspect_arm" toggle, switched off when a pick ends.
    QVButton* inspectToggle = nullptr;

private:
    void disconnectSignals();
    QVWidget* debugWindow() const;
    bool treeShowsSource() const;
    void pick(QVWidget* target);
    void updateHoverTarget();
    void updateTreeHover();
    void updateOverlay();
    void stepScroll();

    jx::Slot<QVWidget*, bool, int32_t> focusSlot_;
    jx::Slot<QVWidget*, const WidgetEvent&, bool&> pickSlot_;
    jx::Slot<> frameSlot_;
    WidgetSafePtrT<InspectOverlay> overlay_;
    int64_t overlayStyleGeneration_ = -1;
    WidgetSafePtrT<QVWidget> treeHover_;
    WidgetSafePtrT<QVWidget> hoverTarget_;
    WidgetSafePtrT<QVWidget> inspectedRoot_;
    bool armed_ = false;
    bool swallowing_ = false;
    int32_t scrollCountdown_ = 0;
};

} // namespace qv
