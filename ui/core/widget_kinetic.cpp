// The widget core's side of kinetic scrolling: finding, acquiring, stopping
// and returning the pooled scrollers of containers, and the default kinetic
// hooks of WidgetServices, which pointer, touch and touch-pad input call.
// The pool belongs to the UI context (WidgetContext::kineticScrollPool).
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

void markKineticContainer(QVWidget* container, bool bound) {
    if (bound)
        container->flags2 |= QVWidget::kHasKineticScroller;
    else
        container->flags2 &= ~QVWidget::kHasKineticScroller;
}

KineticScrollPool* pool() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->kineticScrollPool : nullptr;
}

// The scroller found for a widget flings when it is dragging.
void flingIfDragging(QVWidget* widget) {
    KineticScroller* k = QVWidget::findKineticScroller(widget);
    if (k && k->state() == KineticScroller::kDragging) k->fling(0.8);
}

} // namespace

void QVWidget::installKineticScrollHooks() {
    KineticScroller::markContainer = &markKineticContainer;
}

KineticScroller* QVWidget::getScrollPoolEntry(QVWidget* widget) {
    KineticScrollPool* p = pool();
    if (!p || !widget || !(widget->flags2 & kHasKineticScroller)) return nullptr;
    return p->at(p->findByContainer(widget));
}

void QVWidget::releaseScrollPoolEntry(QVWidget* widget) {
    if (!widget || !(widget->flags2 & kHasKineticScroller)) return;
    if (KineticScrollPool* p = pool()) p->release(p->findByContainer(widget));
}

KineticScroller* QVWidget::findKineticScroller(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent)
        if (KineticScroller* k = getScrollPoolEntry(w)) return k;
    return nullptr;
}

KineticScroller* QVWidget::getKineticScroller(QVWidget* container) {
    if (!container) return nullptr;
    if (KineticScroller* k = getScrollPoolEntry(container)) return k;
    KineticScrollPool* p = pool();
    if (!p) return nullptr;
    installKineticScrollHooks();
    return p->acquire(container);
}

KineticScroller* QVWidget::getScrollerFor(QVWidget* widget) {
    if (KineticScroller* k = findKineticScroller(widget)) return k;
    QVWidget* container = findScrollableAncestor(widget, false);
    return container ? getKineticScroller(container) : nullptr;
}

int32_t QVWidget::stopKineticScroll(QVWidget* widget, bool settle) {
    KineticScroller* k = findKineticScroller(widget);
    if (!k) return KineticScroller::kIdle;
    const int32_t previous = k->state();
    if (settle) {
        if (previous == KineticScroller::kDragging) k->fling(0.8);
        if (k->state() != KineticScroller::kIdle) return previous;
    }
    if (KineticScrollPool* p = pool()) p->releaseScroller(k);
    return previous;
}

void QVWidget::endKineticDrag(QVWidget* widget) {
    if (!widget || !(widget->flags & kKineticDrag)) return;
    if (WidgetContext* c = WidgetContext::current())
        c->service().flingKineticDrag(widget);
    else
        flingIfDragging(widget);
    widget->flags &= ~kKineticDrag;
}

// ---- the default kinetic hooks ----

void WidgetServices::releaseKineticScroller(QVWidget* widget) {
    QVWidget::releaseScrollPoolEntry(widget);
}

void WidgetServices::endKineticDrag(QVWidget* widget) {
    KineticScroller* k = QVWidget::findKineticScroller(widget);
    if (!k) return;
    k->endDrag();
    if (k->state() == KineticScroller::kIdle)
        if (KineticScrollPool* p = pool()) p->releaseScroller(k);
}

void WidgetServices::flingKineticDrag(QVWidget* widget) {
    flingIfDragging(widget);
}

void WidgetServices::dragToScroll(QVWidget* widget, int32_t dx, int32_t dy, WidgetPoint travel) {
    QVWidget::dragToScroll(widget, {dx, dy}, travel, 0);
}

bool WidgetServices::isKineticFlinging(QVWidget* widget) {
    KineticScroller* k = QVWidget::getScrollPoolEntry(widget);
    return k && k->state() == KineticScroller::kFlinging;
}

bool WidgetServices::scrollByDrag(QVWidget* widget, int32_t dx, int32_t dy, WidgetPoint travel,
                                  int32_t mode) {
    return QVWidget::dragToScroll(widget, {dx, dy}, travel, mode);
}

void WidgetServices::stopKineticScroll(QVWidget* widget) {
    QVWidget::stopKineticScroll(widget, true);
}

QVWidget* WidgetServices::beginTouchPadDrag(QVWidget* widget) {
    QVWidget* container = QVWidget::findScrollableAncestor(widget, false);
    if (!container || (container->getScrollOptions().options0 & QVWidget::kScrollNoTouchPadDrag))
        return nullptr;
    KineticScroller* k = QVWidget::getScrollerFor(widget);
    if (!k) return nullptr;
    k->beginDrag();
    return k->container();
}

bool WidgetServices::flingKinetic(QVWidget* container, double factor) {
    KineticScroller* k = QVWidget::findKineticScroller(container);
    if (!k) return false;
    k->fling(factor);
    return true;
}

bool WidgetServices::beginKineticPinch(QVWidget* container, WidgetPoint at) {
    KineticScroller* k = QVWidget::getKineticScroller(container);
    if (!k) return false;
    k->beginPinch(at);
    return true;
}

bool WidgetServices::applyKineticPinch(QVWidget* container, double scale, double ratioX, double ratioY,
                                       WidgetPoint centre, WidgetPoint) {
    KineticScroller* k = QVWidget::findKineticScroller(container);
    return k && k->pinchZoom(scale, ratioX, ratioY, centre);
}

} // namespace qv
