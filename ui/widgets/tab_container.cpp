#include "ui/widgets/tab_container.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "ui/core/base_window.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

const QVID& tabGroup() {
    static const QVID id("tab");
    return id;
}
const QVID& closeId() {
    static const QVID id("tab-close");
    return id;
}

const UIConfig& config() {
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? *c : defaults;
}

bool isLive(const QVWidget* w) {
    return w && !QVWidget::isDyingInTree(w);
}

TabItemReference* referenceOf(const QVWidget* page) {
    return jx::typedObjectCast<TabItemReference>(page ? page->parentData.getObject() : nullptr);
}

int32_t tabRound(double v) {
    return int32_t(std::lround(v));
}

} // namespace

// ---- QVTabButton ----

bool QVTabButton::animateShow() {
    auto* bar = jx::typedObjectCast<QVTabButtonLayout>(parent);
    if (!bar) return false;
    bar->showChildAnimated(this, true, int32_t(config().windowAnimEasingDock),
                           config().windowAnimDurationDock);
    return true;
}

bool QVTabButton::animateHide() {
    auto* bar = jx::typedObjectCast<QVTabButtonLayout>(parent);
    if (!bar) return false;
    bar->animateChildVisibility(this, 2, int32_t(config().windowAnimEasingUndock),
                                config().windowAnimDurationUndock);
    return true;
}

void QVTabButton::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVButton::calculatePreferredSize(out, available);
    QVTabContainer* c = getTabContainerOfTabButton(this);
    if (!c) return;
    const bool alongWidth = c->getTabBar().textDirection == 0;
    int32_t& minimum = alongWidth ? out.minWidth : out.minHeight;
    int32_t& preferred = alongWidth ? out.prefWidth : out.prefHeight;
    int32_t& maximum = alongWidth ? out.maxWidth : out.maxHeight;
    const double s = getScale();
    const int32_t cap = c->getMaxTabWidth() > 0 ? tabRound(c->getMaxTabWidth() * s) : preferred;
    const int32_t floor =
        c->getTabOverflow() == QVTabContainer::kOverflowShrink ? tabRound(c->getMinTabWidth() * s) : 0;
    const int32_t size = cap >= preferred ? std::max(preferred, std::min(floor, cap)) : cap;
    minimum = preferred = size;
    maximum = std::max(maximum, size);
}

// ---- QVTabButtonLayout ----

QV_CSS_TYPE_NAMED(QVTabButtonLayout)

void QVTabButtonLayout::setTextAlign(int32_t align) {
    if (align == textAlign) return;
    textAlign = align;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (isLive(c) && c->groupId == tabGroup()) c->setTextAlign(align);
}

void QVTabButtonLayout::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVBoxLayout::calculateContentPreferredSize(out, available);
    // The strip never widens its container: its tabs scroll instead.
    if (getAxis() == kAxisX) {
        out.minWidth = std::min(out.minWidth, 1);
        out.prefWidth = std::min(out.prefWidth, 1);
    } else {
        out.minHeight = std::min(out.minHeight, 1);
        out.prefHeight = std::min(out.prefHeight, 1);
    }
}

// ---- QVTabContainerContentRoot ----

QVTabContainer* QVTabContainerContentRoot::container() const {
    QVWidget* root = parent;
    return root ? jx::typedObjectCast<QVTabContainer>(root->parent) : nullptr;
}

void QVTabContainerContentRoot::insertChild(QVWidget* child, int32_t relation, QVWidget* reference,
                                            InvokeInfo info) {
    if (!child) return;
    if (!referenceOf(child)) child->parentData.setObject(new TabItemReference);
    placeInContent(child);
    QVWidget::insertChild(child, relation, reference, info);
}

void QVTabContainerContentRoot::replaceChild(QVWidget* newChild, QVWidget* oldChild, InvokeInfo info) {
    QVTabContainer* c = container();
    if (!newChild || !oldChild || oldChild->parent != this || !c) {
        QVWidget::replaceChild(newChild, oldChild, info);
        return;
    }
    QVWidget* tab = c->getTabButtonOfPage(oldChild);
    QVTabContainer::linkPageToTab(oldChild, nullptr);
    QVTabContainer::linkPageToTab(newChild, tab);
    if (c->currentPage.get() == oldChild) c->currentPage = newChild;
    insertChild(newChild, 1, oldChild, info);
    removeChild(oldChild, info);
}

void QVTabContainerContentRoot::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    if (replacePending) {
        replacePending = false;
        QVTabContainer* c = container();
        if (c && c->currentPage && c->currentPage->parent == this) placeInContent(c->currentPage.get());
    }
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVTabContainerContentRoot::onChildAdded(QVWidget* child, InvokeInfo info) {
    QVWidget::onChildAdded(child, info);
    if (info == 0)
        if (QVTabContainer* c = container()) c->onPageAdded(child);
}

void QVTabContainerContentRoot::onChildRemoving(QVWidget* child, InvokeInfo info) {
    if (info == 0)
        if (QVTabContainer* c = container()) c->onPageRemoving(child);
    QVWidget::onChildRemoving(child, info);
}

void QVTabContainerContentRoot::onChildRemoved(QVWidget* child, InvokeInfo info) {
    QVWidget::onChildRemoved(child, info);
    if (info == 0)
        if (QVTabContainer* c = container()) c->onPageRemoved(child);
}

void QVTabContainerContentRoot::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    replacePending = false;
    QVTabContainer* c = container();
    if (c && c->currentPage && c->currentPage->parent == this) placeInContent(c->currentPage.get());
}

int32_t QVTabContainerContentRoot::onLayoutInvalidated(int32_t level) {
    if (level >= 2) replacePending = true;
    return QVWidget::onLayoutInvalidated(level);
}

// ---- QVTabContainer: construction ----

QV_CSS_TYPE_NAMED(QVTabContainer)

QVTabContainer::QVTabContainer() {
    tabBar.setIsGroupRoot(true);
    tabBar.groupId = tabGroup();
    // A press on the strip between tabs never starts a text selection.
    tabBar.flags2 &= ~uint32_t(kSubclassOption);
    setGravity(kAllSides);
    rootLayout.setGravity(kAllSides);
    rootLayout.setRectInMargins(getContentRect());
    rootLayout.setDistribution(QVBoxLayout::kDistributeGravity);
    rootLayout.insertChild(&contentRoot, 0, nullptr, 0);
    rootLayout.insertChild(&tabBar, 0, nullptr, 0);
    rootLayout.setOverflow(QVBoxLayout::kOverflowClip);
    tabBar.setDistribution(QVBoxLayout::kDistributeEqual);
    tabBar.setMainAxisAlign(0);
    tabBar.setCrossAxisAlign(QVBoxLayout::kAlignEnd);
    tabBar.setCrossAxisSize(2);
    tabBar.setOverflowFadeout(true);
    insertChild(&rootLayout, 0, nullptr, 0);
    setAlign(kAlignTop);
    overflowButton.setId(QVID("tab_overflow_menu"));
    overflowButton.setText(jx::ImmutableString("\xE2\x96\xBE"));
    overflowButton.addClass(QVID("tab-overflow"));
    overflowButton.setVisibility(kGone);
    insertChild(&overflowButton, 0, nullptr, 0);
}

QVButton* QVTabContainer::makeOverflowButton(QVTabContainer* container) {
    QVButton* made = overflowButtonMaker ? overflowButtonMaker(container) : nullptr;
    return made ? made : new QVButton;
}

QVTabContainer::~QVTabContainer() {
    closeDragPreview();
    if (overflowButton.parent == this) removeChild(&overflowButton, 1);
    if (contentRoot.parent == &rootLayout) rootLayout.removeChild(&contentRoot, 1);
    if (tabBar.parent == &rootLayout) rootLayout.removeChild(&tabBar, 1);
    if (rootLayout.parent == this) removeChild(&rootLayout, 1);
}

// ---- pages and tabs ----

bool QVTabContainer::isTab(const QVWidget* w) const {
    return w && w->parent == &tabBar && w->groupId == tabGroup() && jx::typedObjectCast<QVButton>(w);
}

int32_t QVTabContainer::getTabCount() const {
    int32_t n = 0;
    for (QVWidget* c = contentRoot.firstChild(); c; c = c->nextSibling())
        if (isLive(c)) ++n;
    return n;
}

QVWidget* QVTabContainer::getPage(int32_t index) const {
    if (index < 0) return nullptr;
    for (QVWidget* c = contentRoot.firstChild(); c; c = c->nextSibling())
        if (isLive(c) && index-- == 0) return c;
    return nullptr;
}

QVButton* QVTabContainer::getTabButtonSkipping(int32_t index, const QVWidget* skipped) const {
    if (index < 0) return nullptr;
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling())
        if (c != skipped && isLive(c) && isTab(c) && index-- == 0) return static_cast<QVButton*>(c);
    return nullptr;
}

int32_t QVTabContainer::getPageIndex(const QVWidget* page) const {
    if (!isLive(page)) return -1;
    int32_t i = 0;
    for (QVWidget* c = contentRoot.firstChild(); c; c = c->nextSibling()) {
        if (c == page) return i;
        if (isLive(c)) ++i;
    }
    return -1;
}

int32_t QVTabContainer::getTabIndex(const QVWidget* tab) const {
    if (!isLive(tab)) return -1;
    int32_t i = 0;
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling()) {
        if (c == tab) return i;
        if (isLive(c) && isTab(c)) ++i;
    }
    return -1;
}

QVWidget* QVTabContainer::getLastPage() const {
    for (QVWidget* c = contentRoot.lastChild(); c; c = c->previousSibling())
        if (isLive(c)) return c;
    return nullptr;
}

QVButton* QVTabContainer::getTabButtonOfPage(const QVWidget* page) const {
    if (!page || page->parent != &contentRoot) return nullptr;
    TabItemReference* r = referenceOf(page);
    return r ? jx::typedObjectCast<QVButton>(r->tab.get()) : nullptr;
}

QVWidget* QVTabContainer::findPageForButton(const QVWidget* tab) const {
    if (!tab) return nullptr;
    for (QVWidget* c = contentRoot.firstChild(); c; c = c->nextSibling()) {
        TabItemReference* r = referenceOf(c);
        if (isLive(c) && r && r->tab.get() == tab) return c;
    }
    return nullptr;
}

jx::ImmutableString QVTabContainer::getPageTabText(const QVWidget* page) const {
    QVButton* tab = getTabButtonOfPage(page);
    return tab ? tab->getText() : jx::ImmutableString();
}

bool QVTabContainer::setPageTabText(QVWidget* page, const jx::ImmutableString& text) {
    QVButton* tab = getTabButtonOfPage(page);
    if (!tab) return false;
    tab->setText(text);
    return true;
}

void QVTabContainer::linkPageToTab(QVWidget* page, QVWidget* tab) {
    if (!page) return;
    TabItemReference* r = referenceOf(page);
    if (!r) {
        r = new TabItemReference;
        page->parentData.setObject(r);
    }
    r->tab = tab;
}

void QVTabContainer::replaceTabButton(QVWidget* newWidget, QVWidget* oldTab) {
    if (!newWidget || !oldTab || oldTab->parent != &tabBar) return;
    QVWidget* page = findPageForButton(oldTab);
    tabBar.replaceChild(newWidget, oldTab, 1);
    if (page) linkPageToTab(page, newWidget);
}

bool QVTabContainer::moveTabButton(QVWidget* placeholder, QVWidget* tab) {
    if (!placeholder || !tab || placeholder == tab || tab->parent != &tabBar) return false;
    QVWidget* page = findPageForButton(tab);
    tabBar.insertChild(placeholder, 1, tab, 1);
    tabBar.removeChild(tab, 1);
    if (page) linkPageToTab(page, placeholder);
    return true;
}

QVButton* QVTabContainer::getFirstLiveTabButton() const {
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling())
        if (auto* tab = jx::typedObjectCast<QVButton>(c); tab && isLive(c) && findPageForButton(c))
            return tab;
    return nullptr;
}

QVButton* QVTabContainer::createTabButton(QVWidget*) {
    auto* tab = new QVTabButton;
    tab->groupId = tabGroup();
    tab->setClickOnOnly(true);
    tab->setTextDirection(tabBar.textDirection);
    tab->setTextAlign(getTextAlign());
    if (movableTabs_)
        tab->extraFlags |= QVButton::kGroupDragDisabled;
    else
        tab->extraFlags &= uint8_t(~QVButton::kGroupDragDisabled);
    tab->setSqueezable(true);
    if (tabsClosable_) addCloseButton(tab);
    return tab;
}

void QVTabContainer::addPage(QVWidget* page, const jx::ImmutableString& title) {
    if (!page) return;
    QVButton* tab = createTabButton(page);
    tab->setText(title);
    tabBar.insertChild(tab, 0, nullptr, 0);
    linkPageToTab(page, tab);
    contentRoot.placeInContent(page);
    contentRoot.insertChild(page, 0, nullptr, 0);
}

QVWidget* QVTabContainer::liveSibling(QVWidget* page, bool forward) const {
    for (QVWidget* s = forward ? page->nextSibling() : page->previousSibling(); s;
         s = forward ? s->nextSibling() : s->previousSibling())
        if (isLive(s)) return s;
    return nullptr;
}

void QVTabContainer::insertTabInPageOrder(QVWidget* page, QVWidget* tab) {
    QVWidget* before = liveSibling(page, false);
    if (QVButton* t = getTabButtonOfPage(before); t && t->parent == &tabBar) {
        tabBar.insertChild(tab, 1, t, 0);
        return;
    }
    QVWidget* after = liveSibling(page, true);
    QVButton* t = getTabButtonOfPage(after);
    tabBar.insertChild(tab, 0, t && t->parent == &tabBar ? t : nullptr, 0);
}

void QVTabContainer::sendChanged() {
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVTabContainer::showAsCurrent(QVWidget* page) {
    page->setVisibility(kVisible);
    contentRoot.placeInContent(page);
    if (QVButton* tab = getTabButtonOfPage(page)) tab->setValue(1);
}

void QVTabContainer::onPageAdded(QVWidget* page) {
    if (auto* window = jx::typedObjectCast<QVBaseWindow>(page))
        window->setSetting(QVBaseWindow::kDocked, true);
    QVButton* tab = getTabButtonOfPage(page);
    if (!tab) {
        tab = createTabButton(page);
        linkPageToTab(page, tab);
        insertTabInPageOrder(page, tab);
    }
    invalidateIndex();
    if (currentPage) {
        page->setVisibility(kGone);
        tab->setValue(0);
        return;
    }
    currentPage = page;
    showAsCurrent(page);
    sendChanged();
}

void QVTabContainer::onPageRemoving(QVWidget* page) {
    if (currentPage.get() == page) {
        QVWidget* next = liveSibling(page, false);
        if (!next) next = liveSibling(page, true);
        currentPage = next;
        if (next) showAsCurrent(next);
    }
    if (QVButton* tab = getTabButtonOfPage(page)) {
        if (currentPage) tab->setValue(0);
        linkPageToTab(page, nullptr);
        tab->removeAndDelete();
    }
    invalidateIndex();
    sendChanged();
}

void QVTabContainer::setCurrentIndex(int32_t index, bool force) {
    QVWidget* page = getPage(index);
    if (force || page != currentPage.get()) {
        if (!page) page = getLastPage();
        setCurrentTabWidget(page, force);
        return;
    }
    cachedIndex_ = index;
    cachedValid_ = true;
}

void QVTabContainer::setCurrentTabWidget(QVWidget* page, bool force) {
    if (!force && page == currentPage.get()) return;
    if (QVWidget* old = currentPage.get()) {
        if (QVButton* tab = getTabButtonOfPage(old)) tab->setValue(0);
        old->setVisibility(kGone);
    }
    currentPage = page;
    if (page) showAsCurrent(page);
    invalidateIndex();
    sendChanged();
}

int32_t QVTabContainer::getValue() const {
    if (!cachedValid_) {
        cachedIndex_ = currentPage ? getPageIndex(currentPage.get()) : -1;
        cachedValid_ = true;
    }
    return cachedIndex_;
}

void QVTabContainer::onInflated(const ResourceNode*) {
    // "value" arrived before the pages existed: apply it now.
    setValue(cachedIndex_);
}

bool QVTabContainer::onTabDetach(QVWidget*, WidgetPoint) {
    return false;
}

void QVTabContainer::closeTab(QVWidget* page) {
    if (page && page->parent == &contentRoot) contentRoot.removeChild(page, 0);
}

// ---- properties ----

const char* QVTabContainer::getAlignClassName() const {
    switch (align_) {
    case kAlignLeft:
        return "tab-left";
    case kAlignRight:
        return "tab-right";
    case kAlignBottom:
        return "tab-bottom";
    default:
        return "tab-top";
    }
}

void QVTabContainer::setAlign(int32_t align) {
    static constexpr uint32_t kBarGravity[4] = {13, 7, 14, 11};
    if (align < kAlignLeft || align > kAlignBottom) return;
    if (align != align_) {
        if (align_ >= 0) removeClass(QVID(getAlignClassName()));
        align_ = align;
        addClass(QVID(getAlignClassName()));
    }
    const bool vertical = align == kAlignTop || align == kAlignBottom;
    rootLayout.setAxis(vertical ? QVBoxLayout::kAxisY : QVBoxLayout::kAxisX);
    rootLayout.setReverseOrder(align == kAlignTop || align == kAlignLeft);
    tabBar.setAxis(vertical ? QVBoxLayout::kAxisX : QVBoxLayout::kAxisY);
    tabBar.setMainAxisAlign(0);
    contentRoot.setGravity(kAllSides);
    tabBar.setGravity(kBarGravity[align]);
    tabBar.relayoutAtSize();
}

void QVTabContainer::setTextDirection(int32_t direction) {
    tabBar.textDirection = direction;
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling())
        if (isLive(c) && isTab(c)) static_cast<QVButton*>(c)->setTextDirection(direction);
}

void QVTabContainer::setMovableTabs(bool on) {
    if (on == movableTabs_) return;
    movableTabs_ = on;
    if (!on && pressedTab_) endTabDrag(false);
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling()) {
        if (!isLive(c) || !isTab(c)) continue;
        auto* tab = static_cast<QVButton*>(c);
        tab->extraFlags = on ? uint8_t(tab->extraFlags | QVButton::kGroupDragDisabled)
                             : uint8_t(tab->extraFlags & ~QVButton::kGroupDragDisabled);
    }
}

void QVTabContainer::setTabDistribution(int32_t distribution) {
    if (overflowMode_ == kOverflowShrink)
        storedDistribution_ = distribution;
    else
        tabBar.setDistribution(distribution);
}

int32_t QVTabContainer::getTabDistribution() const {
    return overflowMode_ == kOverflowShrink ? storedDistribution_ : tabBar.getDistribution();
}

void QVTabContainer::invalidateTabSizes() {
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling())
        if (isLive(c) && isTab(c)) c->invalidateLayout(3, true);
    invalidateLayout(3, true);
}

void QVTabContainer::setTabOverflow(int32_t mode) {
    if (mode == overflowMode_ || mode < kOverflowScroll || mode > kOverflowShrink) return;
    if (overflowMode_ == kOverflowShrink) tabBar.setDistribution(storedDistribution_);
    overflowMode_ = mode;
    tabBar.setOverflowFadeout(mode != kOverflowDropdown);
    if (mode != kOverflowDropdown) overflowButton.setVisibility(kGone);
    if (mode == kOverflowShrink) {
        storedDistribution_ = tabBar.getDistribution();
        tabBar.setDistribution(QVBoxLayout::kDistributeEqualAvailable);
    }
    invalidateTabSizes();
}

void QVTabContainer::setMinTabWidth(int32_t width) {
    if (width == minTabWidth_) return;
    minTabWidth_ = width;
    if (overflowMode_ == kOverflowShrink) invalidateTabSizes();
}

void QVTabContainer::setMaxTabWidth(int32_t width) {
    if (width == maxTabWidth_) return;
    maxTabWidth_ = width;
    invalidateTabSizes();
}

void QVTabContainer::setScrollTabIntoViewAnimated(bool on) {
    scrollAnimated_ = on;
    if (!on && scrollRunning_) {
        scrollRunning_ = false;
        tabBar.setScrollOffset(scrollTo_, true);
    }
}

void QVTabContainer::addCloseButton(QVButton* tab) {
    if (!tab || tab->layout.getWidget(closeId())) return;
    auto* close = new QVButton;
    close->setId(closeId());
    close->addClass(closeId());
    tab->layout.insertChild(close, 0, nullptr, 0);
    // A button is hit as a whole; the close button inside must be reachable.
    tab->flags &= ~uint32_t(kHitSelfOnly);
}

void QVTabContainer::setTabsClosable(bool on) {
    if (on == tabsClosable_) return;
    tabsClosable_ = on;
    for (QVWidget* c = tabBar.firstChild(); c; c = c->nextSibling()) {
        if (!isLive(c) || !isTab(c)) continue;
        auto* tab = static_cast<QVButton*>(c);
        if (on) {
            addCloseButton(tab);
        } else if (QVWidget* close = tab->getWidget(closeId())) {
            close->parent->removeChild(close, 0);
            delete close;
            tab->flags |= kHitSelfOnly;
        }
    }
}

} // namespace qv
