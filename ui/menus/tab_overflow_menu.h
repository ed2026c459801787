#pragma once
// The tab container's dropdown chevron as a menu button: its menu lists
// every live page (hidden ones too) with the page index as item id, and
// the chosen page becomes current with its tab scrolled into view.
#include "ui/menus/menu_button.h"

namespace qv {

class QVTabContainer;

class QVTabOverflowButton : public QVMenuButton {
    QVOBJECT(QVTabOverflowButton, QVMenuButton)

public:
    explicit QVTabOverflowButton(QVTabContainer* container) : container_(container) {}
    bool onEvent(WidgetEvent& event) override;
    // The items: one per live page, in page order.
    void fillOverflowMenu();

private:
    QVTabContainer* container_;
};

// Makes every tab container made from now on use the menu button chevron.
void installTabOverflowMenu();

} // namespace qv
