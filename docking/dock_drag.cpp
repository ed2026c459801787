#include "base/animation_manager.h"
#include "docking/dock_container.h"
#include "docking/dock_preview.h"
#include "docking/dock_window.h"

namespace qv {

void QVDockWindow::showSlotButtons(uint32_t mask) {
    hideDockPreview();
    QVWidget* t = dropTarget.get();
    if (!t || !t->parent) return;
    auto* cross = new QVDockSlotButtonContainer(this, t);
    cross->applyMask(mask);
    PreferredSize size;
    cross->calculateLayoutConstraints(size, AvailableSize{});
    const jx::Rect r = t->getRectInRoot();
    slotButtons.set(cross);
    t->getRoot()->insertChild(cross, 0, nullptr, 0);
    cross->setRect({r.x + r.width / 2 - size.prefWidth / 2, r.y + r.height / 2 - size.prefHeight / 2,
                    size.prefWidth, size.prefHeight});
}

void QVDockWindow::showRegionIndicator(bool on) {
    auto* hovered = jx::typedObjectCast<QVDockSlotButton>(hoveredSlotButton.get());
    if (hovered) hovered->setStateBits(kStateHovered, on);
    if (QVWidget* indicator = regionIndicator.get()) {
        regionIndicator.set(nullptr);
        indicator->removeAndDelete();
    }
    if (!on || !hovered || !hovered->target) return;
    regionIndicator.set(new QVDockRegionIndicator(hovered->getRoot(), int32_t(hovered->side),
                                                  hovered->target.get(), hovered->outer, this));
}

void QVDockWindow::hideDockPreview() {
    if (QVWidget* hovered = hoveredSlotButton.get()) hovered->setStateBits(kStateHovered, false);
    if (QVWidget* indicator = regionIndicator.get()) {
        regionIndicator.set(nullptr);
        indicator->removeAndDelete();
    }
    hoveredSlotButton.set(nullptr);
    if (auto* cross = jx::typedObjectCast<QVDockSlotButtonContainer>(slotButtons.get())) {
        slotButtons.set(nullptr);
        cross->deleteAllMessages();
        cross->flags |= kIgnoreInput;
        if (cross->parent) cross->parent->removeChild(cross, 0);
        delete cross;
    }
    slotButtons.set(nullptr);
}

void QVDockWindow::hideSideButtonsOf() {
    if (auto* owner = jx::typedObjectCast<QVDockContainer>(sideButtonsOwner.get())) owner->hideSideButtons();
    if (auto* owner = jx::typedObjectCast<QVDockContainer>(pendingSideButtonsOwner.get()))
        owner->hideSideButtons();
}

bool QVDockWindow::dropOnHoveredButton() {
    auto* button = jx::typedObjectCast<QVDockSlotButton>(hoveredSlotButton.get());
    if (!button || !canDock()) return false;
    QVWidget* t = button->target.get();
    const uint32_t side = button->side;
    WidgetSafePtrT<QVDockWindow> self(this);
    hideDockPreview();
    hideSideButtonsOf();
    if (auto* container = jx::typedObjectCast<QVDockContainer>(t)) {
        activateWindowOf(this, kActivateNoRestack, 0);
        if (self) container->dockAtSide(this, side);
        return true;
    }
    if (auto* window = jx::typedObjectCast<QVDockWindow>(t))
        dockBeside(window, side);
    else if (auto* layout = jx::typedObjectCast<QVDockSubLayout>(t))
        dockIntoLayout(layout, false, nullptr);
    else
        return false;
    if (self) activateWindowOf(this, kActivateRestoreFocus, 0);
    return true;
}

} // namespace qv
