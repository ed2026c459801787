// Applying a window set onto the live docks: capture, take apart, merge,
// place and rebuild, with the focus and the active window given back.
#include "base/process_services.h"
#include "docking/dock_container.h"
#include "docking/dock_rebuild.h"
#include "docking/window_manager.h"
#include "docking/window_set_capture.h"
#include "docking/window_set_place.h"
#include "ui/core/base_window.h"

namespace qv {

void WindowManager::applyWindowSet(const WindowSet& target) {
    if (!desktop() || applying_) return;
    applying_ = true;
    currentSetId_ = target.id();
    WidgetSafePtrT<QVWidget> focused(QVWidget::getFocusedWidget());
    WidgetSafePtrT<QVWidget> active(QVBaseActivatingWidget::getActive());
    {
        DockRebuild rebuild(*this);
        WindowSet current, result;
        if (QVDockContainer* container = mainDockContainer()) container->layoutWindowTree();
        captureWindowSet(*this, current, false);
        current.setName(jx::ImmutableString());
        current.setId(0);
        current.node(current.root()).id = 0;
        rebuild.dismantle(current);
        mergeAndPlace(*this, current, target, result);
        rebuild.rebuild(result);
        if (QVDockContainer* container = mainDockContainer()) container->layoutWindowTree();
    }
    if (active && jx::typedObjectCast<QVBaseActivatingWidget>(active.get()))
        activateWindowOf(active.get(), 0, 6);
    if (focused) QVWidget::setFocusedWidget(focused.get(), 0);
    applying_ = false;
}

bool WindowManager::applyWindowSetById(uint32_t id) {
    const WindowSet* set = findWindowSet(id);
    if (!set || applying_ || !desktop()) return false;
    // The merge and the rebuild take only valid shapes.
    if (!validateWindowSet(*set, threadLogger())) return false;
    applyWindowSet(*set);
    currentChanged();
    return true;
}

} // namespace qv
