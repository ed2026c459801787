/*
 * Turns a drag on the grip into new sizes for the parent window. resizableWindow decides on each
 * event whether the grip acts at all; after that a press may pass the gesture to the platform, and
 * captured moves set the window's rectangle. Changed events follow the capture, not the single
 * size changes.
 */
#include "ui/widgets/resizer.h"

#include <algorithm>

#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/window.h"

namespace qv {

QV_CSS_TYPE_NAMED(QVResizer)

QVResizer::QVResizer() {
    flags2 &= ~uint32_t(kParentBackground);
}

int32_t QVResizer::hitTest(WidgetPoint point, bool touch) {
    // Above the diagonal through the corner the window underneath takes the pointer.
    if (point.x < getRect().width - point.y - 3) return 0;
    return QVWidget::hitTest(point, touch);
}

CursorInfo QVResizer::getCursor() {
    return {kCursorSeResize, nullptr};
}

void QVResizer::sendProgress(bool inProgress) {
    WidgetEvent changed(kEventChanged);
    changed.repeat = inProgress ? 1 : 0;
    invokeEvent(this, changed);
}

void QVResizer::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (enabled_) sendProgress(captured);
}

void QVResizer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling during a capture sends the end at once; the later loss of capture then sends
    // nothing, because enabled_ is already false.
    if (parent && getCapturedWidget() == this) sendProgress(enabled);
}

QVWindow* QVResizer::resizableWindow() const {
    if (!enabled_) return nullptr;
    auto* window = jx::typedObjectCast<QVWindow>(parent);
    if (!window || window->hasSetting(QVBaseWindow::kMaximised)) return nullptr;
    return window;
}

bool QVResizer::onEvent(WidgetEvent& event) {
    QVWindow* window = resizableWindow();
    if (!window || event.target != this) return false;
    if (event.type == kEventMouseDown && event.button == 1) {
        Viewport* own = window->hasSetting(QVBaseWindow::kHostedByRoot) ? window->getViewport() : nullptr;
        WidgetContext* c = WidgetContext::current();
        if (own && c && c->viewports && !own->resizing) c->viewports->beginPlatformResize(own);
        return true;
    }
    if (event.type != kEventMouseMove || getCapturedWidget() != this) return false;
    // The platform drives the size of a window in its own viewport, so moves are left alone here.
    if (window->hasSetting(QVBaseWindow::kHostedByRoot) && window->getViewport()) return false;
    const WidgetPoint origin = getDragOrigin();
    jx::Rect r = window->getRect();
    const WidgetSize minimum = window->getMinimumSize();
    r.width = std::max(r.width + event.x - origin.x, minimum.width);
    r.height = std::max(r.height + event.y - origin.y, minimum.height);
    window->setRect(r);
    return true;
}

} // namespace qv
