/*
 * Runs popup menus that can share one full-size layer over the anchor's root, so a menu and its
 * submenus can open as a single moving picture. Showing the first menu creates the layer, submenus
 * find it through the parent override they inherit, and the layer disposes of itself once its last
 * menu leaves. The layer's end-of-animation time ties the parts together: until it passes,
 * submenus neither animate their own opening nor glide to a new place. A preset path of rows is
 * worked off during layout passes, each menu handing the rest to its submenu.
 */
#include "presets/strip_menu.h"

#include <utility>

#include "base/animation_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

// ---- MenuLayer ----

MenuLayer::MenuLayer() {
    // Only its menus take the pointer; elsewhere input passes to the editor.
    flags |= kIgnoreDirectInput;
}

void MenuLayer::onChildRemoved(QVWidget* child, InvokeInfo info) {
    QVWidget::onChildRemoved(child, info);
    if (!firstChild() && !isDyingInTree(this)) WidgetAnimations::deleteAfterAnimations(this);
}

// ---- StripMenu ----

QV_CSS_TYPE(StripMenu, "QVMenuWindow")

StripMenu::StripMenu(QVWidget* anchor, QVID id, const StripMenuOptions* opts, int32_t popupFlags)
    : QVMenuWindow(anchor, id, popupFlags), options(opts ? opts : &stripMenuOptions()) {
    // A negative gap keeps the base class's distance. The options are held by pointer, so a record
    // passed in must outlive the menu and its submenus.
    if (options->submenuGap >= 0) submenuDistance = options->submenuGap;
}

bool StripMenu::showMenu(const MenuShowRequest& request) {
    MenuShowRequest r = request;
    if (options->anchorGap >= 0 && !getParentMenuWindow()) r.placement.distance = options->anchorGap;
    QVWidget* anchor = getTarget();
    QVWidget* top = anchor ? anchor->getRoot() : nullptr;
    // A submenu inherits its parent's host and joins that menu's layer.
    const bool joinsLayer = jx::typedObjectCast<MenuLayer>(parentOverride.get()) != nullptr;
    if (!options->useLayer || !top || top == anchor || joinsLayer) return QVMenuWindow::showMenu(r);
    auto* layer = new MenuLayer();
    top->insertChild(layer, 0, nullptr, 0);
    layer->setRect({0, 0, top->getRect().width, top->getRect().height});
    // The base call may empty the layer, which then arranges its own deletion, so the layer is
    // touched again only if the watch still holds.
    WidgetSafePtrT<QVWidget> watch(layer);
    parentOverride.set(layer);
    const bool shown = QVMenuWindow::showMenu(r);
    // If the menu did not land in the layer, no child will leave it later and trigger its
    // deletion, so it is taken down here, once the override pointing to it is cleared.
    if (watch && parent != layer) {
        parentOverride.set(nullptr);
        if (watch->parent) watch->parent->removeChild(layer, 0);
        delete layer;
    }
    return shown;
}

void StripMenu::setOpenPath(std::vector<int32_t> rows) {
    openPath = std::move(rows);
    openPathDone = false;
    openTries = 0;
}

void StripMenu::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVMenuWindow::layoutChildren(context, force, underTransform);
    advanceOpenPath();
}

void StripMenu::advanceOpenPath() {
    if (openPathDone || openPath.empty() || isDyingInTree(this)) return;
    if (++openTries == 1) setCurrentRow(openPath.front(), true);
    if (openPath.size() > 1 && !getOpenSubmenu()) {
        // The flag tells createSubmenuWindow that the path, not the user, opens this submenu. Path
        // {2, 0} sets row 2 here and hands {0} to the submenu.
        openingSubmenu = true;
        WidgetSafePtrT<QVWidget> alive(this);
        openSubmenuOfCurrent(false);
        if (!alive) return;
        openingSubmenu = false;
    }
    // Each pass without an open submenu asks for another until the tries run out.
    if (!getOpenSubmenu() && openTries <= kMaxOpenTries)
        invalidate();
    else
        openPathDone = true;
}

QVMenuWindow* StripMenu::createSubmenuWindow(QVWidget* anchor, QVID id) {
    auto* sub = new StripMenu(anchor, id, options, 0);
    if (openingSubmenu && openPath.size() > 1) sub->setOpenPath({openPath.begin() + 1, openPath.end()});
    return sub;
}

void StripMenu::onWidgetEvent(QVWidget* target, const WidgetEvent& event, bool& handled) {
    const bool press = event.type == kEventMouseDown || event.type == kEventTouchDown;
    // A press on the anchor of an open menu only closes it. The click is cancelled so that the
    // same press does not also count as a click on the anchor.
    if (press && !isDyingInTree(this) && !isClosing() && target && isWithinAnchorWidget(target)) {
        setCancelClick(true);
        close();
        handled = true;
        return;
    }
    QVMenuWindow::onWidgetEvent(target, event, handled);
}

} // namespace qv

namespace qv {

namespace {

double nowSeconds() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->clock : 0.0;
}

} // namespace

MenuLayer* StripMenu::layer() const {
    return parent ? jx::typedObjectCast<MenuLayer>(parent) : nullptr;
}

void StripMenu::startOpening(QVWidget& w, float pivotX, float pivotY) {
    AnimationManager* m = animationManagerIfAny();
    RenderTransform end;
    end.originX = pivotX;
    end.originY = pivotY;
    // The pivot is the same at both ends, so only scale and offset change: with the default
    // options and a menu scale of 1, from 0.97 and 12 units down to rest.
    RenderTransform start = end;
    start.scale = options->startScale;
    start.translateY = options->rise * scale;
    w.setOpacityAsLayer(true);
    m->startAnimationWithCurve(new WidgetAnimationOpacity(&w, 0.001f, 1.0f, false), &stripEaseOut,
                               kOpenSeconds);
    m->startAnimationWithCurve(new WidgetAnimationRenderTransform(&w, start, end, false), &stripEaseOut,
                               kOpenSeconds);
}

bool StripMenu::animateShow() {
    if (!options->useLayer) return QVMenuWindow::animateShow();
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0 || isClosing()) return false;
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationOpacity::staticTypeId());
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationRenderTransform::staticTypeId());
    const float k = options->rise >= 0 ? 1.0f : 0.0f;
    if (MenuLayer* l = layer()) {
        if (!getParentMenuWindow()) {
            const jx::Rect lr = l->getRect();
            // The pivot is a share of the layer's size, set at the menu's bottom or top centre. A
            // menu at x 300, 200 wide, on a layer 1000 wide gives 0.4.
            const float px = lr.width < 1 ? 0.5f : (float(rect.x) + float(rect.width) / 2) / float(lr.width);
            const float py =
                lr.height < 1 ? 0.5f : (float(rect.y) + k * float(rect.height)) / float(lr.height);
            l->animatingUntil = nowSeconds() + kOpenSeconds;
            startOpening(*l, px, py);
            return true;
        }
        // The layer's motion already carries this submenu; an animation of its own would add to
        // it.
        if (l->animatingUntil > nowSeconds()) return false;
    }
    startOpening(*this, 0.5f, k);
    return true;
}

bool StripMenu::animateHide() {
    if (!options->useLayer || !options->animateClose) return QVMenuWindow::animateHide();
    // A closing fade already under way finishes the close.
    if (auto* f = static_cast<WidgetAnimationOpacity*>(
            WidgetAnimations::findAnimation(this, WidgetAnimationOpacity::staticTypeId()));
        f && f->deleteAfter)
        return true;
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0) return false;
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationOpacity::staticTypeId());
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationRenderTransform::staticTypeId());
    // Closing starts from the transform and opacity the menu has now, so a menu closed during its
    // own opening carries on from there.
    const RenderTransform* now = getRenderTransform();
    const RenderTransform from = now ? *now : RenderTransform();
    RenderTransform to;
    to.scale = kCloseScale;
    to.translateY = options->rise * 0.6f * scale;
    to.originX = 0.5f;
    to.originY = options->rise >= 0 ? 1.0f : 0.0f;
    setOpacityAsLayer(true);
    m->startAnimationWithCurve(new WidgetAnimationOpacity(this, opacity, 0.001f, true), &stripEaseOut,
                               kCloseSeconds);
    m->startAnimationWithCurve(new WidgetAnimationRenderTransform(this, from, to, false), &stripEaseOut,
                               kCloseSeconds);
    return true;
}

void StripMenu::updateRect(bool animate) {
    const MenuLayer* l = layer();
    QVMenuWindow::updateRect(l && l->animatingUntil > nowSeconds() ? false : animate);
}

} // namespace qv
