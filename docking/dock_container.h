#pragma once
// QVDockContainer: the widget dock windows are arranged in. Its main layout
// fills it and always holds one child: the content layout (where widgets
// added to the container land) or a split layout whose subtree holds it.
// Windows docked at an outer side go into side layouts around it.
#include <cstdint>

#include "docking/dock_sub_layout.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVDockWindow;
class WidgetFactoryRegistry;

class QVDockContainer : public QVWidget {
    QVOBJECT(QVDockContainer, QVWidget)

public:
    // It places its children itself.
    bool isLayoutContainer(QVWidget*) override { return true; }
    // A drop target shown while a window is dragged: a container's side
    // button (outer) or a button of the five-button cross. It handles no
    // events; the drag finds it by hit testing.
    class QVDockSlotButton : public QVWidget {
        QVOBJECT(QVDockSlotButton, QVWidget)

    public:
        QVID getCssTypeId(QVID& out) override;
        jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
        bool animateHide() override;

        WidgetSafePtrT<QVWidget> target;
        uint32_t side = kDockMiddle;
        uint8_t outer = 0;
    };

    QVDockContainer();
    ~QVDockContainer() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    QVWidget* getContentRoot() override { return &contentLayout; }
    void onResized(WidgetSize oldSize) override;

    // Docks the window at an outer side (left, right, top or bottom).
    void dockAtSide(QVDockWindow* window, uint32_t side);
    void showSideButtons();
    void hideSideButtons();
    // Back to the constructed shape: the content layout alone in the main
    // layout, everything else deleted.
    void resetLayouts();

    QVDockSlotButton* getSideButton(int32_t index) const { return sideButtons[index].get(); }

    QVDockSubLayout mainLayout;
    QVDockSubLayout contentLayout;
    // Left, top, right, bottom.
    WidgetSafePtrT<QVDockSlotButton> sideButtons[4];

private:
    QVDockSubLayout* edgeLayoutFor(uint32_t side, bool vertical, bool front);
    QVDockSubLayout* wrapInSplit(QVWidget* inner, bool vertical);
    void showSideButton(uint32_t side, int32_t slot, const jx::Rect& area);
};

using QVDockSlotButton = QVDockContainer::QVDockSlotButton;

} // namespace qv
