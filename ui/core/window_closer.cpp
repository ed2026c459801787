#include "ui/core/window_closer.h"

#include "ui/core/base_window.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

constexpr QVID kContinueClose("ContinueClose");

// Depth first, children from the topmost down, each child's subtree before
// the child: the first window without an owner that shows its title bar
// and is closable (the root itself does not count).
QVBaseWindow* findClosable(QVWidget* root) {
    for (QVWidget* c = root->lastChild(); c; c = c->previousSibling()) {
        if (c->flags & QVWidget::kDying) continue;
        if (QVBaseWindow* inner = findClosable(c)) return inner;
        auto* w = jx::typedObjectCast<QVBaseWindow>(c);
        if (w && !w->ownerWindow && w->hasSetting(QVBaseWindow::kTitleBarOpen | QVBaseWindow::kClosable))
            return w;
    }
    return nullptr;
}

// Ends a closed window's fade at once: the aborted fade would leave the
// dying window in its tree, so its deletion is queued as the fade's end would.
void finishClosing(QVWidget* w) {
    WidgetSafePtrT<QVWidget> held(w);
    WidgetAnimations::finishAnimationsOf(w);
    if (held && (w->flags & QVWidget::kDying)) WidgetAnimations::deleteAfterAnimations(w);
}

} // namespace

WindowCloser::~WindowCloser() {
    unlink();
}

ViewportManager* WindowCloser::viewports() const {
    return context_ ? context_->viewports : nullptr;
}

void WindowCloser::forgetWaited() {
    unlink();
    waitedFor_ = nullptr;
}

void WindowCloser::closeViewport(Viewport* v) {
    ViewportManager* vm = viewports();
    if (!vm || !vm->isLive(v)) return;
    if (waitedFor_ || closingAll_) cancel(nullptr);
    forgetWaited();
    if (v->id == vm->activeId()) {
        closingAll_ = 1;
        viewport_ = pickNextViewport();
    } else {
        viewport_ = v;
    }
    if (viewport_) viewport_->closing = true;
    closeNextWindow(viewport_);
}

Viewport* WindowCloser::pickNextViewport() {
    ViewportManager* vm = viewports();
    if (!vm) return nullptr;
    Viewport* marked = nullptr;
    Viewport* last = nullptr;
    vm->forEach([&](Viewport& v) {
        if (v.id == vm->activeId() || !v.root || v.closeRequested) return;
        if (v.closing && !marked) marked = &v;
        last = &v;
    });
    if (marked) return marked;
    if (!closingAll_) return nullptr;
    return last ? last : vm->getActiveViewport();
}

void WindowCloser::closeNextWindow(Viewport* v) {
    ViewportManager* vm = viewports();
    // Each viewport leaves the sequence once it has no window left, so the
    // walk visits every viewport once and ends.
    for (int guard = 0; v && vm && !waitedFor_ && guard < 4096; ++guard) {
        QVBaseWindow* w = v->root ? findClosable(v->root) : nullptr;
        if (w) {
            WidgetSafePtrT<QVWidget> held(w);
            w->close();
            if (!held) continue;
            if (QVWidget::isDyingInTree(w)) {
                finishClosing(w);
                continue;
            }
            if (!viewport_) return; // the close was refused: the sequence is over
            waitedFor_ = w;
            w->addListener(this);
            return;
        }
        viewport_ = nullptr;
        v->closing = false;
        if (v->id == vm->activeId()) {
            closingAll_ = 0;
            if (context_) context_->quitRequested = true;
            return;
        }
        vm->markForClose(v);
        v = viewport_ = pickNextViewport();
        if (v) v->closing = true;
    }
}

void WindowCloser::onWidgetDelete(QVWidget* widget) {
    if (widget != waitedFor_) return;
    waitedFor_ = nullptr;
    postMessage(kContinueClose);
}

bool WindowCloser::onWidgetDying(QVWidget* widget) {
    if (widget != waitedFor_) return false;
    forgetWaited();
    WidgetAnimations::finishAnimationsOf(widget);
    postMessage(kContinueClose);
    return false;
}

void WindowCloser::onMessageReceived(Message& message) {
    if (message.id != kContinueClose || waitedFor_) return;
    Viewport* v = viewport_ ? viewport_ : pickNextViewport();
    if (!v) {
        cancel(nullptr);
        return;
    }
    viewport_ = v;
    v->closing = true;
    closeNextWindow(v);
}

void WindowCloser::cancel(QVWidget* widget) {
    ViewportManager* vm = viewports();
    if (!closingAll_ && widget && widget != waitedFor_ && viewport_ && vm &&
        vm->getViewportOfWidget(widget) != viewport_)
        return;
    deleteAllMessages();
    forgetWaited();
    viewport_ = nullptr;
    closingAll_ = 0;
    if (vm) vm->forEach([](Viewport& v) { v.closing = false; });
}

void WindowCloser::forgetViewport(Viewport* v) {
    if (viewport_ == v) viewport_ = nullptr;
}

} // namespace qv
