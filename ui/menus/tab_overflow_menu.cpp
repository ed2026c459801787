/*
 * Lists the container's pages in the chevron's menu and turns a Click on one of those items back
 * into a page switch; the item id carries the page index both ways.
 */
#include "ui/menus/tab_overflow_menu.h"

#include "ui/widgets/tab_container.h"

namespace qv {

void QVTabOverflowButton::fillOverflowMenu() {
    items.clearItems();
    QVWidget* pages = container_->getContentRoot();
    for (QVWidget* p = pages ? pages->firstChild() : nullptr; p; p = p->nextSibling()) {
        if (p->flags & kDying) continue;
        const int32_t index = container_->getPageIndex(p);
        if (index < 0) continue;
        items.appendItem(new MenuItem(container_->getPageTabText(p), QVID(uint32_t(index)), 0));
    }
}

bool QVTabOverflowButton::onEvent(WidgetEvent& e) {
    // Refilled before the base class handles the event, so the menu shows the pages as they are
    // now.
    if (e.type == kEventMenu && e.target == this) fillOverflowMenu();
    if (e.type == kEventClick && e.target != this && e.item.source == &items) {
        const int32_t index = int32_t(e.refId);
        container_->setCurrentIndex(index, false);
        container_->scrollTabIntoView(index);
        return true;
    }
    return QVMenuButton::onEvent(e);
}

void installTabOverflowMenu() {
    QVTabContainer::overflowButtonMaker = [](QVTabContainer* c) -> QVButton* {
        return new QVTabOverflowButton(c);
    };
}

} // namespace qv
