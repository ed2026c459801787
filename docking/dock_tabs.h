#pragma once
// Dock tab groups: a tab container whose pages are dock windows and whose
// tabs can be closed or dragged out (the window then floats under the
// pointer). A group left with one page gives its place to that page.
#include <cstdint>

#include "base/message_queue.h"
#include "ui/widgets/tab_container.h"

namespace qv {

class QVDockWindow;

class QVDockTabContainer : public QVTabContainer, public MessageHandler {
    QVOBJECT(QVDockTabContainer, QVTabContainer)

public:
    QVDockTabContainer();
    ~QVDockTabContainer() override;

    // Adds the window as a page, docked, current, titled on its tab.
    void addTab(QVDockWindow* window);
    QVButton* createTabButton(QVWidget* page) override;
    void onPageRemoved(QVWidget* page) override;
    void calculatePreferredSize(PreferredSize& out, AvailableSize available) override;

    // With "movable-tabs" on, the strip drags the tabs: a tab torn off the
    // strip ("detachable-tabs") lets its window float where it was dropped.
    bool onTabDetach(QVWidget* page, WidgetPoint pointerInRoot) override;
    void onTabDragEnd() override;
    void onMessageReceived(Message& message) override;
    // Once the work in hand is done: gives the group's place to its page
    // when one is left (after a rebuild dropped the others).
    void dissolveLater();

private:
    // Gives the group's place to its last page once one is left.
    void dissolveIfSingle();
};

class QVDockTabButton : public QVButton {
    QVOBJECT(QVDockTabButton, QVButton)

public:
    enum : int32_t { kHitClose = 1, kHitTab = 2 };

    QVDockTabButton();
    ~QVDockTabButton() override;

    bool onEvent(WidgetEvent& event) override;
    int32_t hitTest(WidgetPoint point, bool touch) override;
    bool animateHide() override;

    WidgetPoint windowOffset;
    WidgetSafePtrT<QVWidget> draggedWindow;
    QVButton closeButton;

private:
    bool dragCarried(const WidgetEvent& event);
    bool tearOff(const WidgetEvent& event);
    bool dropCarried();
};

// The dock tab group a tab button belongs to, or null.
QVDockTabContainer* getDockTabContainerOfButton(const QVWidget* button);
// The same, also while the group's strip drags the button above the strip.
QVDockTabContainer* getDockTabGroupOfButton(const QVWidget* button);

} // namespace qv
