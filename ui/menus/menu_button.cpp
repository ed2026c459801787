// QVMenuButton and QVMenuBar: opening triggers, the menu, focus return and
// the bar's keys.
#include "ui/menus/menu_button.h"

#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/creation/item_readers.h"
#include "ui/menus/menu_window.h"

namespace qv {

namespace {

constexpr int32_t kFocusReasonArrow = 148;
constexpr uint32_t kFocusReturnFlag = 0x100;

bool arrowKeysChangeFocus() {
    WidgetContext* c = WidgetContext::current();
    return c && c->config.arrowKeysChangeFocus != 0;
}

QVMenuWindow* openMenuAmong(QVWidget* parent, const QVWidget* anchor) {
    for (QVWidget* w = parent->firstChild(); w; w = w->nextSibling())
        if (auto* m = jx::typedObjectCast<QVMenuWindow>(w);
            m && m->getTarget() == anchor && !m->isClosing() && !QVWidget::isDyingInTree(m))
            return m;
    return nullptr;
}

// The anchor's open menu among the root's children, or inside a widget
// among them that hosts popups (a popup's parent override).
QVMenuWindow* findMenuOf(QVWidget* root, const QVWidget* anchor) {
    if (!root) return nullptr;
    if (QVMenuWindow* m = openMenuAmong(root, anchor)) return m;
    for (QVWidget* w = root->firstChild(); w; w = w->nextSibling())
        if (!jx::typedObjectCast<QVPopupWindow>(w))
            if (QVMenuWindow* m = openMenuAmong(w, anchor)) return m;
    return nullptr;
}

} // namespace

QVMenuButton::QVMenuButton() {
    groupId = QVID("menu_button");
    setToggleMode(true);
    label.flags |= kIgnoreInput;
    flags &= ~kClickOnCommitKey;
    ItemSourceViewer::setSource(&items);
}

QVMenuButton::~QVMenuButton() {
    ItemSourceViewer::setSource(nullptr);
}

QVID QVMenuButton::getCssTypeId(QVID& out) {
    out = QVID("QVMenuButton");
    return out;
}

jx::ImmutableString& QVMenuButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVMenuButton");
    return out;
}

PropertyTable* QVMenuButton::getProperties() {
    return menuButtonPropertyTable();
}

QVMenuWindow* QVMenuButton::findOpenMenu() {
    if (QVMenuWindow* m = findMenuOf(getRoot(), this)) return m;
    WidgetContext* c = WidgetContext::current();
    ViewportManager* vm = c ? c->viewports : nullptr;
    QVMenuWindow* found = nullptr;
    if (vm && vm->isPlatformWindowed())
        vm->forEach([&](Viewport& v) {
            if (!found && v.root) found = findMenuOf(v.root, this);
        });
    return found;
}

bool QVMenuButton::isOpenTrigger(const WidgetEvent& e) const {
    if (e.target != this) return false;
    switch (e.type) {
    case kEventMouseDown:
        return e.button == 1;
    case kEventKeyDown:
        if (e.repeat || e.modifiers != 0) return false;
        return e.key == key::kEnter || (e.key == key::kDown && !arrowKeysChangeFocus());
    case kEventKeyPressed:
        return !e.repeat && e.key == key::kGamepadCommit;
    default:
        return false;
    }
}

bool QVMenuButton::openFromTrigger(const WidgetEvent& e) {
    setCancelClick(true);
    setValue(1);
    setFocusVisible(false);
    WidgetSafePtrT<QVWidget> alive(this);
    WidgetEvent menu(kEventMenu);
    invokeEvent(this, menu);
    if (!alive) return e.type == kEventKeyDown;
    if (e.type != kEventMouseDown) {
        QVMenuWindow* m = findOpenMenu();
        if (m && !(m->flags & kDying))
            m->setValue(0);
        else
            setValue(0);
    }
    return e.type == kEventKeyDown || e.type == kEventKeyUp;
}

bool QVMenuButton::openMenu() {
    auto* menu = new QVMenuWindow(this, id, QVPopupWindow::kTargetIsInside);
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    request.placement.matchTargetWidth = 1;
    request.placement.maxWidth = -1;
    request.source = &items;
    request.root = items.rootIndex();
    request.initialRow = -1;
    request.focusList = true;
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive) {
        delete menu;
        return false;
    }
    return true;
}

bool QVMenuButton::onEvent(WidgetEvent& e) {
    if (isOpenTrigger(e)) return openFromTrigger(e);
    switch (e.type) {
    case kEventMenu:
        if (e.target == this) {
            const bool pending =
                (items.getItemFlags(items.rootIndex()) & MenuItemSource::kRootChildrenPending) != 0;
            if (items.childCount(items.rootIndex()) > 0 || pending) {
                openMenu();
                return false;
            }
        }
        break;
    case kEventMouseMove:
        if (getCapturedWidget() == this) return true;
        break;
    case kEventClick:
        if (e.target == this) return false;
        break;
    case kEventHoverChanged:
        if (e.target == this && e.entered && jx::typedObjectCast<QVMenuButton>(getFocusedWidget()) &&
            findOpenMenu()) {
            setFocusedWidget(this, kFocusReasonArrow);
            return true;
        }
        break;
    default:
        break;
    }
    return QVButton::onEvent(e);
}

void QVMenuButton::onFocusChanged(bool focused, int32_t reason) {
    QVButton::onFocusChanged(focused, reason);
}

QVWidget* QVMenuButton::getFocusRedirect() {
    QVWidget* back = focusReturn.get();
    focusReturn.set(nullptr);
    return back;
}

QVWidget* QVMenuButton::getFocusTarget(uint32_t reasonFlags) {
    if (reasonFlags & kFocusReturnFlag) {
        QVWidget* back = focusReturn.get();
        focusReturn.set(nullptr);
        return back ? back : this;
    }
    // Focus is about to come here: remember where it was.
    QVWidget* focused = getFocusedWidget();
    if (focused && focused != this && !findOpenMenu()) {
        QVWidget* back = focused;
        for (QVWidget* w = focused; w; w = w->parent)
            if (auto* popup = jx::typedObjectCast<QVPopupWindow>(w)) {
                back = popup->getFocusReturnWidget();
                break;
            }
        if (back != this) focusReturn.set(back);
    }
    return this;
}

void QVMenuButton::onInflate(const ResourceNode* info) {
    if (info && info->node)
        if (QVNode* list = info->node->getNodeByPath("items"))
            for (QVNode* n = list->firstChild(); n; n = n->nextSibling())
                if (n->nameView() == jx::StringView("item")) readMenuItem(*info, n, &items, nullptr);
    QVButton::onInflate(info);
}

// ---- the bar ----

QVMenuBar::QVMenuBar() : QVBoxLayout(kAxisX) {
    flags &= ~kFocusable;
    setIsGroupRoot(true);
    setDistribution(2);
    setMainAxisAlign(0);
    setGravity(kGravityLeft | kGravityRight | kGravityTop);
    flags2 |= kParentBackground;
    flags2 &= ~kSubclassOption;
}

QVID QVMenuBar::getCssTypeId(QVID& out) {
    out = QVID("QVMenuBar");
    return out;
}

jx::ImmutableString& QVMenuBar::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVMenuBar");
    return out;
}

bool QVMenuBar::onEvent(WidgetEvent& e) {
    QVWidget* focused = getFocusedWidget();
    if (e.type != kEventKeyDown || !focused) return QVBoxLayout::onEvent(e);
    if ((e.key == key::kLeft || e.key == key::kRight) && focused->parent == this &&
        jx::typedObjectCast<QVMenuButton>(focused)) {
        const bool forward = e.key == key::kRight;
        QVWidget* next = nullptr;
        for (QVWidget* w = forward ? focused->nextSibling() : focused->previousSibling(); w && !next;
             w = forward ? w->nextSibling() : w->previousSibling())
            if (jx::typedObjectCast<QVMenuButton>(w)) next = w;
        if (!next && !arrowKeysChangeFocus())
            for (QVWidget* w = forward ? firstChild() : lastChild(); w && !next;
                 w = forward ? w->nextSibling() : w->previousSibling())
                if (jx::typedObjectCast<QVMenuButton>(w)) next = w;
        if (next && next != focused) {
            setFocusedWidget(next, kFocusReasonArrow);
            return true;
        }
    } else if ((e.key == key::kLeftAlt || e.key == key::kRightAlt) && e.modifiers == kModAlt) {
        setFocusedWidget(nullptr, 4);
        setFocusVisible(false);
    }
    return QVBoxLayout::onEvent(e);
}

void QVMenuBar::onInflate(const ResourceNode* info) {
    const uint32_t gravity = getGravity();
    QVBoxLayout::onInflate(info);
    if (info && info->node && !info->node->getNodeByPath("gravity")) setGravity(gravity);
}

} // namespace qv
