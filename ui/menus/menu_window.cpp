// QVMenuWindow: construction, showing, the list's choice and current-row
// changes, keys, submenus, placement and width.
#include "ui/menus/menu_window.h"

#include <algorithm>
#include <cstdio>

#include "ui/core/widget_context.h"
#include "ui/menus/menu_button.h"
#include "ui/menus/menu_group.h"

namespace qv {

namespace {

const QVID kOpenSubMenu("OpenSubMenu");
const QVID kCloseSubMenu("CloseSubMenu");
const QVID kCloseFirstMenu("CloseFirstMenu");
constexpr int32_t kKeyHome = 21, kKeyEnd = 22;
constexpr int32_t kFocusReturn = 256;

const UIConfig* config() {
    WidgetContext* c = WidgetContext::current();
    return c ? &c->config : nullptr;
}

} // namespace

bool menuTraceOn() {
    return menuTraceEnabled();
}

QVMenuWindow::QVMenuWindow(QVWidget* anchor, QVID menuId, int32_t options) : QVPopupWindow(anchor, options) {
    setRect({0, 0, 300, 10000});
    setId(menuId);
    if (const UIConfig* c = config()) fitContent_ = c->menuFitContent != 0;
    ScrollAxisOptions x;
    x.scrollbar = ScrollbarMode::Off;
    x.align = AlignContent::Start;
    x.adaptContent = AdaptContent::All;
    x.adaptToContent = AdaptToContent::All;
    ScrollAxisOptions y;
    y.scrollbar = ScrollbarMode::Auto;
    y.align = AlignContent::Start;
    y.adaptContent = AdaptContent::None;
    y.adaptToContent = AdaptToContent::All;
    list.setScrollAxisX(x);
    list.setScrollAxisY(y);
    list.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    list.setSelectOnHover(true);
    list.setKeyCycle(true);
    list.setOverflowFadeout(false);
    list.setShowHeader(false);
    list.setClickMode(ListClickMode::Click);
    list.setStickToTop(true);
    list.setSelectMode(ItemSelectMode::Single);
    list.setConsumeArrows(false);
    // Enter and the pad's A key are the menu's own (they activate once).
    list.flags &= ~kClickOnCommitKey;
    list.addClass(QVID("menu-list"));
    insertChild(&list, 0, nullptr, 1);
    list.setRect(getContentRect());
    for (QVMenuScrollArrow* a : {&arrowUp_, &arrowDown_}) {
        a->setVisibility(kGone);
        insertChild(a, 0, nullptr, 1);
    }
    list.setHandlerFunction([this](QVListViewVirtual*, ItemIndex item, bool) { onItemClicked(item); });
    flags |= kIgnoreDirectInput;
}

QVMenuWindow::~QVMenuWindow() {
    deleteAllMessages();
    list.setSourceAndRoot(nullptr, ItemIndex::invalid(), nullptr);
    submenuItem_.release();
    openSubmenu_.set(nullptr);
    for (QVMenuScrollArrow* a : {&arrowUp_, &arrowDown_})
        if (a->parent == this) removeChild(a, 1);
    if (list.parent == this) removeChild(&list, 1);
}

QVID QVMenuWindow::getCssTypeId(QVID& out) {
    out = QVID("QVMenuWindow");
    return out;
}

jx::ImmutableString& QVMenuWindow::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVMenuWindow");
    return out;
}

void QVMenuWindow::setSource(ItemSource* source, const ItemIndex& root) {
    list.setSourceAndRoot(source, root, nullptr);
}

bool QVMenuWindow::showMenu(const MenuShowRequest& request) {
    if (request.passInputThrough) setOptions(getOptions() | kPassInputThrough);
    ++busy_;
    // The rows are made and the maximum width converted at the scale the
    // menu is shown at, not at that of the widget whose event opened it.
    takeHostScale();
    resolveFont();
    QVWidget* anchor = getTarget();
    {
        std::unique_ptr<WidgetBatchScope> batch(anchor ? new WidgetBatchScope(anchor) : nullptr);
        list.setDisplayMode(request.displayMode);
        setSource(request.source, request.root);
        if (request.initialRow >= 0) list.selectRow(request.initialRow, SelectReason::Unknown);
    }
    PopupPlacement p = request.placement;
    if (p.maxWidth < 0) {
        const UIConfig* c = config();
        const int32_t design = c ? c->menuRequestDefault : 0;
        p.maxWidth = design > 0 ? getDpi().scaleLength(design) : 0;
    }
    widestWidth_ = 0;
    WidgetSafePtrT<QVWidget> alive(this);
    const bool shown = show(p);
    if (alive && shown && request.focusList) focusListGuarded();
    if (!alive) return false;
    --busy_;
    if (shown)
        if (QVWidget* hovered = getHoveredWidget()) {
            bool veto = false;
            vetoOutsideHover(hovered, veto);
            if (veto) setHoveredWidget(nullptr, false);
        }
    return shown;
}

void QVMenuWindow::focusListGuarded() {
    QVWidget* anchor = getTarget();
    std::unique_ptr<WidgetBatchScope> batch(anchor ? new WidgetBatchScope(anchor) : nullptr);
    setFocusedWidget(&list, 4);
}

bool QVMenuWindow::isInMenuChain(const QVWidget* widget) const {
    for (const QVMenuWindow* m = this; m; m = m->getParentMenuWindow())
        if (isLogicalAncestorOf(m, widget)) return true;
    return false;
}

QVMenuWindow* QVMenuWindow::createSubmenuWindow(QVWidget* anchor, QVID menuId) {
    return new QVMenuWindow(anchor, menuId, 0);
}

QVMenuWindow* QVMenuWindow::getParentMenuWindow() const {
    QVBaseActivatingWidget* w = QVBaseActivatingWidget::getLogicalParentWindow(getTarget(), false);
    if (!w) w = QVBaseActivatingWidget::getParentWindow(getTarget(), false);
    return w ? jx::typedObjectCast<QVMenuWindow>(w) : nullptr;
}

QVMenuWindow* QVMenuWindow::getRootMenuWindow() {
    QVMenuWindow* m = this;
    while (QVMenuWindow* up = m->getParentMenuWindow()) m = up;
    return m;
}

ItemIndex QVMenuWindow::getCurrentItem() const {
    const ItemRef& cur = list.selection.currentItem();
    return cur.isEmpty() ? ItemIndex::invalid() : cur.index();
}

QVID QVMenuWindow::getCurrentItemId() const {
    const ItemIndex item = getCurrentItem();
    return item.isValid() ? item.source->getItemId(item) : QVID();
}

bool QVMenuWindow::isWithinAnchorWidget(const QVWidget* widget) const {
    const QVWidget* anchor = getTarget();
    return anchor && widget && (widget == anchor || isAncestorOf(anchor, widget));
}

int32_t QVMenuWindow::getRowCount() const {
    ItemSource* s = list.source();
    return s ? s->childCount(list.rootItem()) : 0;
}

void QVMenuWindow::setCurrentItemWithReason(const ItemIndex& item, SelectReason reason, bool scroll) {
    WidgetSafePtrT<QVWidget> alive(this);
    list.selectItem(item, reason);
    if (!alive || !scroll) return;
    // Until the player moves in the menu, every layout pass keeps the row
    // shown: a menu still being placed, or whose rows are still taking
    // their heights, scrolls only as far as its final rows need.
    keepCurrentShown_ = true;
    if (isShowing()) showCurrentRow();
}

void QVMenuWindow::showCurrentRow() {
    // Clear of the scroll arrows, which cover the list's ends while rows lie beyond them.
    const int32_t a = getDpi().scaleLength(kScrollArrowHeight);
    list.scrollItemIntoView(getCurrentItem(), a, a);
}

void QVMenuWindow::setCurrentItem(const ItemIndex& item, bool scroll) {
    setCurrentItemWithReason(item, SelectReason::Unknown, scroll);
}

void QVMenuWindow::setCurrentRow(int32_t row, bool scroll) {
    ItemSource* s = list.source();
    if (s) setCurrentItem(s->childAt(row, list.rootItem()), scroll);
}

bool QVMenuWindow::itemHasSubmenu(const ItemIndex& item) const {
    return item.isValid() && (item.source->getSubSource(item) || item.source->hasChildren(item));
}

bool QVMenuWindow::passesInputThrough(const WidgetEvent& event) const {
    return getParentMenuWindow() != nullptr || QVPopupWindow::passesInputThrough(event);
}

// ---- the choice ----

void QVMenuWindow::onItemClicked(const ItemIndex& item) {
    if (menuTraceOn()) std::fprintf(stderr, "[menu-trace] menu %p ITEM CLICKED\n", static_cast<void*>(this));
    if (flags & kDying) return;
    if (itemHasSubmenu(item)) {
        ++busy_;
        WidgetSafePtrT<QVWidget> alive(this);
        openSubmenuOfCurrent(true);
        if (alive) --busy_;
        return;
    }
    QVMenuWindow* root = getRootMenuWindow();
    ++root->busy_;
    root->postMessage(kCloseFirstMenu);
}

bool QVMenuWindow::activateCurrent() {
    const ItemIndex item = getCurrentItem();
    if (!item.isValid()) return false;
    WidgetSafePtrT<QVWidget> alive(this);
    list.activateItem(item, 1);
    if (alive) openSubmenuOfCurrent(true);
    return true;
}

void QVMenuWindow::onMessageReceived(Message& message) {
    const QVID id(message.id);
    if (id == kOpenSubMenu)
        openSubmenuOfCurrent(false);
    else if (id == kCloseSubMenu)
        closeSubmenu();
    else if (id == kCloseFirstMenu)
        close();
    else if (id == aimRestMessageId())
        onAimRest();
    else if (id == scrollArrowMessageId())
        scrollByArrow(arrowScrolling_, getDpi().scaleLength(kScrollStep));
}

bool QVMenuWindow::onCurrentChanged(WidgetEvent& e) {
    const ItemIndex item = getCurrentItem();
    bool submenuItem = false;
    QVMenuWindow* open = getOpenSubmenu();
    if (itemHasSubmenu(item)) {
        if (open && !(open->flags & kDying) && !submenuItem_.isEmpty() && submenuItem_.index() == item)
            deleteMessage(kCloseSubMenu);
        submenuItem = true;
    }
    if (QVMenuWindow* parentMenu = getParentMenuWindow())
        if (parentMenu->getOpenSubmenu() == this && !parentMenu->submenuItem_.isEmpty())
            parentMenu->list.selectItem(parentMenu->submenuItem_.index(), selectReasonFromId(QVID(e.refId)));
    const bool submenuShown =
        open && !(open->flags & kDying) && !submenuItem_.isEmpty() && submenuItem_.index() == item;
    if (!submenuItem) {
        deleteMessage(kOpenSubMenu);
        if (!findMessage(kCloseSubMenu)) postMessageDelayed(kCloseSubMenu, nullptr, kCloseSubmenuDelay);
    } else if (!submenuShown && !keyResend_ && !(flags & kDying)) {
        if (open && !findMessage(kCloseSubMenu))
            postMessageDelayed(kCloseSubMenu, nullptr, kCloseSubmenuDelay);
        deleteMessage(kOpenSubMenu);
        postMessageDelayed(kOpenSubMenu, nullptr, kOpenSubmenuDelay);
    }
    QVMenuWindow* root = getRootMenuWindow();
    if (root != this || e.target == &list) {
        WidgetSafePtrT<QVWidget> alive(root);
        ++root->busy_;
        WidgetEvent copy = e;
        copy.target = root;
        if (!keyResend_ && list.getSelectOnHover() &&
            selectReasonFromId(QVID(e.refId)) == SelectReason::Click)
            copy.refId = selectReasonToId(SelectReason::Hover).value;
        invokeEvent(root, copy);
        if (alive) {
            --root->busy_;
            root->onFocusChanged(getFocusedWidget(), true, 0);
        }
    }
    return true;
}

// ---- submenus ----

void QVMenuWindow::openSubmenuOfCurrent(bool activate) {
    if (flags & kDying) return;
    deleteMessage(kCloseSubMenu);
    deleteMessage(kOpenSubMenu);
    const ItemIndex item = getCurrentItem();
    if (!item.isValid()) return;
    ItemSource* content = item.source->getSubSource(item);
    ItemIndex contentRoot = ItemIndex::invalid();
    if (!content && item.source->hasChildren(item)) content = item.source, contentRoot = item;
    if (!content) return;
    QVWidget* row = list.currentRow;
    if (!row) return;
    QVMenuWindow* open = getOpenSubmenu();
    if (open && !(open->flags & kDying) && !submenuItem_.isEmpty() && submenuItem_.index() == item) return;
    if (open) {
        open->close();
        openSubmenu_.set(nullptr);
        submenuItem_.release();
    }
    QVMenuWindow* sub = createSubmenuWindow(row, QVID("submenu"));
    openSubmenu_.set(sub);
    submenuItem_ = item;
    sub->setOwnerWindow(this);
    sub->submenuDistance = submenuDistance;
    sub->defaultDistance = submenuDistance;
    if (getPlacement().limit)
        sub->defaultLimit.set(getPlacement().limit.get());
    else if (defaultLimit)
        sub->defaultLimit.set(defaultLimit.get());
    if (parentOverride) sub->parentOverride.set(parentOverride.get());
    savedSelectMode_ = list.getSelectMode();
    list.setSelectMode(ItemSelectMode::SingleNoDeselect);
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(PopupPlacement::kRight);
    request.placement.matchTargetWidth = 1;
    request.placement.maxWidth = -1;
    request.source = content;
    request.root = contentRoot;
    request.displayMode = list.getDisplayMode();
    request.initialRow = activate ? 0 : -1;
    request.focusList = true;
    WidgetSafePtrT<QVWidget> subAlive(sub);
    sub->showMenu(request);
    if (subAlive) sub->updatePlacement(false);
}

void QVMenuWindow::closeSubmenu() {
    deleteMessage(kCloseSubMenu);
    endAim();
    if (QVMenuWindow* open = getOpenSubmenu(); open && !(open->flags & kDying)) open->close();
    openSubmenu_.set(nullptr);
    submenuItem_.release();
    list.setSelectMode(savedSelectMode_);
}

// ---- keys ----

bool QVMenuWindow::handOverToNeighbour(bool forward, bool wrap) {
    QVMenuWindow* root = getRootMenuWindow();
    auto* button = jx::typedObjectCast<QVMenuButton>(root->getTarget());
    if (!button) return false;
    QVWidget* next = neighbourInGroup(button, forward, wrap);
    if (!next || next == button) return false;
    next->setValue(1);
    WidgetEvent menu(kEventMenu);
    invokeEvent(next, menu);
    if (QVWidget* f = getFocusedWidget())
        if (auto* l = jx::typedObjectCast<QVListViewVirtual>(f))
            if (l->parent && jx::typedObjectCast<QVMenuWindow>(l->parent)) l->setValue(0);
    return true;
}

bool QVMenuWindow::onKeyDown(WidgetEvent& e) {
    switch (e.key) {
    case key::kLeftAlt:
    case key::kRightAlt:
        close();
        return true;
    case key::kEnter:
        if (e.modifiers != 0 || e.repeat) return false;
        activateCurrent();
        return true;
    case key::kUp:
    case key::kDown:
    case kKeyHome:
    case kKeyEnd:
    case key::kPgUp:
    case key::kPgDn:
    case key::kGamepadUp:
    case key::kGamepadDown:
        return true;
    case key::kLeft:
    case key::kGamepadLeft:
        if (getParentMenuWindow()) {
            close();
            return true;
        }
        if (jx::typedObjectCast<QVMenuButton>(getTarget()))
            return handOverToNeighbour(false, e.key == key::kLeft) || true;
        return false;
    case key::kRight:
    case key::kGamepadRight: {
        if (e.modifiers != 0) return false;
        const bool hadCurrent = getCurrentItem().isValid();
        WidgetSafePtrT<QVWidget> alive(this);
        if (hadCurrent) openSubmenuOfCurrent(true);
        if (!alive) return true;
        QVMenuWindow* open = getOpenSubmenu();
        bool tookOver = false;
        if (!open || (open->flags & kDying)) tookOver = handOverToNeighbour(true, e.key == key::kRight);
        return hadCurrent || tookOver;
    }
    default:
        return false;
    }
}

bool QVMenuWindow::onEvent(WidgetEvent& e) {
    if (isDyingInTree(this) || !parent) return QVPopupWindow::onEvent(e);
    switch (e.type) {
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventKeyPressed:
        if (e.target == this && !eventGuard_) {
            eventGuard_ = true;
            WidgetSafePtrT<QVWidget> alive(this);
            WidgetEvent copy = e;
            invokeEvent(&list, copy);
            if (alive) eventGuard_ = false;
            return true;
        }
        if (e.type == kEventKeyDown && onKeyDown(e)) return true;
        if (e.type == kEventKeyPressed) {
            if (e.key == key::kGamepadCommit) {
                activateCurrent();
                return true;
            }
            if (e.key == key::kGamepadCommit + 1) {
                close();
                return true;
            }
        }
        break;
    case kEventClick:
        if (e.target == &list) {
            WidgetEvent click(kEventClick);
            click.count = 1;
            click.item = e.item;
            click.refId = e.refId;
            invokeEvent(this, click);
            return true;
        }
        // The rows' own clicks: the list has answered them.
        if (isAncestorOf(&list, e.target)) return true;
        break;
    case kEventMouseMove:
        if (draggedIn_) return true;
        break;
    case kEventWheel:
    case kEventHoverChanged:
        return true;
    case kEventChanged:
        if (e.target == &list) return onCurrentChanged(e);
        break;
    case kEventShortcut:
        if (keepShortcuts_) return false;
        close();
        return true;
    default:
        break;
    }
    return QVPopupWindow::onEvent(e);
}

// ---- placement and width ----

int32_t QVMenuWindow::submenuRowOffset() const {
    const QVWidget* row = list.rowContainer.firstChild();
    if (!row) return list.getRect().y + list.getContentRect().y;
    return row->convertToAncestor({0, 0}, this).y;
}

void QVMenuWindow::updatePlacement(bool keep) {
    // A submenu whose first row moved jumps to line up with its anchor row
    // again; otherwise a kept placement glides to its new rectangle.
    bool moved = false;
    if (getParentMenuWindow() && !(settings & kHostedByRoot)) {
        const int32_t offset = submenuRowOffset();
        moved = offset != placedRowOffset_;
        placement().crossOffset = -offset;
        placedRowOffset_ = offset;
    }
    placingMenu_ = true;
    QVPopupWindow::updateRect(keep && !moved);
    placingMenu_ = false;
}

void QVMenuWindow::fitWidth() {
    if (!fitContent_ || (flags & kDying) || !parent) return;
    // Rows realised by the list's last pass may be wider than the cached size.
    flags &= ~kSizeCacheValid;
    list.flags &= ~kSizeCacheValid;
    // After a change of scale the list still lies in the rectangle placed
    // at the old one: a bar shown because that is too small for the rows
    // at the new scale is not the menu's. The list decides again once laid
    // out in its new rectangle.
    if (rescaled_ && list.vBarBox.getVisibility() == kVisible) list.vBarBox.setVisibility(kInvisible);
    PreferredSize ps;
    calculateLayoutConstraints(ps, AvailableSize{});
    if (ps.prefWidth <= widestWidth_) return;
    if (menuTraceOn())
        std::fprintf(stderr, "[menu-trace] menu %p fit width %d -> %d (rect %dx%d)\n",
                     static_cast<void*>(this), widestWidth_, ps.prefWidth, getRect().width, getRect().height);
    widestWidth_ = ps.prefWidth;
    // The measured width holds the margins and borders, which the layout
    // adds around the minimum width again: kept in, each pass would widen
    // the menu by them.
    const jx::EdgeInset around = getStyleInsets();
    const int32_t outside = around.left + around.right;
    int32_t width = std::max(0, widestWidth_ - outside);
    // A maximum of 0 or less means no limit.
    if (getPlacement().maxWidth > 0) {
        const jx::Rect content = getContentRect();
        const int32_t chrome = getRect().width - content.width;
        width = std::min(width, std::max(0, getPlacement().maxWidth - chrome));
    }
    const int32_t design = getDpi().unscaleLength(width);
    LayoutParams lp = getLayoutParams() ? *getLayoutParams() : LayoutParams{};
    if (lp.minWidth == kUnsetLength || design > lp.minWidth) {
        lp.minWidth = design;
        setLayoutParams(lp);
        if (isShowing() && !placingMenu_) replacePending_ = true;
    }
}

void QVMenuWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    const bool rescaled = rescaled_;
    fitWidth();
    if (replacePending_ && !(flags & kDying)) {
        replacePending_ = false;
        if (menuTraceOn())
            std::fprintf(stderr, "[menu-trace] menu %p re-place from onProcess (rect %dx%d)\n",
                         static_cast<void*>(this), getRect().width, getRect().height);
        updatePlacement(true);
    }
    QVPopupWindow::layoutChildren(context, force, underTransform);
    if (rescaled) rescaled_ = false;
    if (keepCurrentShown_ && isShowing() && !(flags & kDying)) showCurrentRow();
    if (getParentMenuWindow() && !(flags & kDying) && !(settings & kHostedByRoot) &&
        submenuRowOffset() != placedRowOffset_)
        updatePlacement(false);
}

int32_t QVMenuWindow::onLayoutInvalidated(int32_t level) {
    if (level > 2 && parent && !(flags & kDying) && !placingMenu_ && isShowing()) replacePending_ = true;
    return QVPopupWindow::onLayoutInvalidated(level);
}

// A menu whose scale changes while open fits its width again from the new
// scale, as a menu opened at it does: the widest width and the minimum
// width it set were measured at the old one.
void QVMenuWindow::onScaleChanged(float oldScale) {
    QVPopupWindow::onScaleChanged(oldScale);
    if (!fitContent_ || !isShowing() || (flags & kDying) || getScale() == oldScale) return;
    widestWidth_ = 0;
    // The list's columns only grow as rows are measured: taken again from
    // the source, they are measured at the new scale, as at opening.
    if (ItemSource* source = list.source()) {
        list.clearColumns();
        list.takeColumnsFrom(*source);
    }
    if (const LayoutParams* current = getLayoutParams(); current && current->minWidth != kUnsetLength) {
        LayoutParams lp = *current;
        lp.minWidth = kUnsetLength;
        setLayoutParams(lp);
    }
    rescaled_ = true;
    replacePending_ = true;
}

// ---- end of life ----

void QVMenuWindow::onRemovedFromParent(InvokeInfo info) {
    if ((flags2 & kContainsFocused) && getParentMenuWindow()) {
        QVMenuWindow* up = getParentMenuWindow();
        setFocusedWidget(&up->list, kFocusReturn);
        up->list.setValue(up->list.getValue());
    }
    QVPopupWindow::onRemovedFromParent(info);
}

void QVMenuWindow::onDie() {
    deleteAllMessages();
    disconnectSignals();
    const bool focusInside = (flags2 & kContainsFocused) != 0;
    QVMenuWindow* up = getParentMenuWindow();
    if (focusInside && up && !(up->flags & kDying)) {
        setFocusedWidget(&up->list, kFocusReturn);
        up->list.setValue(up->list.getValue());
    }
    if (flags2 & kContainsCaptured)
        if (QVWidget* anchor = getTarget()) setCapturedWidget(anchor, 1, false);
    if (auto* button = jx::typedObjectCast<QVMenuButton>(getTarget())) {
        button->setValue(0);
        setFocusVisible(false);
    }
    if (focusInside && !up)
        if (QVWidget* back = getFocusReturnWidget()) setFocusedWidget(back, kFocusReturn);
    QVPopupWindow::onDie();
}

} // namespace qv
