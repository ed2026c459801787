// The widget core's share of a UI context's frame, the gamepad repeat
// schedule and the base window's owned-window list.
#include <algorithm>

#include "ui/core/base_window.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
bool hiddenSelf(const QVWidget* w) {
    return w->getVisibility() != QVWidget::kVisible || !(w->opacity > 0.0f);
}

// Could the widget be hit: input on, enabled, alive, visible, not transparent.
bool couldBeHit(const QVWidget* w) {
    if ((w->flags & QVWidget::kIgnoreInput) || !QVWidget::isEnabledInTree(w) || QVWidget::isDyingInTree(w))
        return false;
    for (const QVWidget* a = w; a; a = a->parent)
        if (hiddenSelf(a)) return false;
    return true;
}
} // namespace

void WidgetContext::scheduleGamepadRepeat(int32_t key, double due) {
    cancelGamepadRepeat(key);
    auto at = std::upper_bound(gamepadRepeats.begin(), gamepadRepeats.end(), due,
                               [](double d, const GamepadRepeat& r) { return d < r.due; });
    gamepadRepeats.insert(at, {key, due});
}

void WidgetContext::cancelGamepadRepeat(int32_t key) {
    gamepadRepeats.erase(std::remove_if(gamepadRepeats.begin(), gamepadRepeats.end(),
                                        [key](const GamepadRepeat& r) { return r.key == key; }),
                         gamepadRepeats.end());
}

void WidgetContext::gamepadButtonChanged(int32_t key, bool pressed) {
    if (gamepadRepeatKeeper) {
        gamepadRepeatKeeper(key, pressed);
    } else if (pressed) {
        scheduleGamepadRepeat(key, clock + config.gamepadRepeatStartDelay);
    } else {
        cancelGamepadRepeat(key);
    }
}

QVWidget* WidgetContext::pointerTargetShown() const {
    for (QVWidget* w = captured ? captured : hovered; w; w = w->parent)
        if (couldBeHit(w)) return w;
    return nullptr;
}

namespace {
// Runs f with the context current.
template <class F> void asCurrent(WidgetContext* ctx, F&& f) {
    WidgetContext* previous = WidgetContext::current();
    WidgetContext::setCurrent(ctx);
    f();
    WidgetContext::setCurrent(previous);
}
} // namespace

void WidgetContext::upkeepHover() {
    if (!hovered || captured) return;
    asCurrent(this, [&] {
        for (QVWidget* a = hovered; a; a = a->parent)
            if (hiddenSelf(a)) {
                QVWidget::setHoveredWidget(nullptr, false);
                break;
            }
    });
}

void WidgetContext::rehoverUnderStillPointer() {
    if (inputArrived || captured || (core && core->pointerLockViewport) || !viewports ||
        !viewports->isLive(inputViewport) || !inputViewport->root)
        return;
    asCurrent(this, [&] {
        QVWidget::setHoveredWidget(
            inputViewport->root->getWidgetAt(pointerState.x, pointerState.y, true, nullptr), true);
    });
}

void WidgetContext::upkeepFocus() {
    if (!focused) return;
    asCurrent(this, [&] {
        QVWidget* lowestShown = nullptr;
        bool hidden = false;
        for (QVWidget* a = focused; a; a = a->parent)
            if (hiddenSelf(a)) {
                hidden = true;
                lowestShown = a->parent;
            }
        if (!hidden) return;
        if (!lowestShown || (!lowestShown->parent && hiddenSelf(lowestShown)))
            QVWidget::setFocusedWidget(nullptr, 0);
        else if (!moveFocusSequential(lowestShown, false, 44) || (focused && hiddenSelf(focused)))
            QVWidget::setFocusedWidget(nullptr, 0);
    });
}

bool WidgetContext::pointerCursor(CursorRecord& cursor) {
    QVWidget* shown = pointerTargetShown();
    if (!shown) return false;
    cursor = CursorRecord();
    const CursorInfo info = QVWidget::resolveCursor(shown);
    cursor.shape = info.kind;
    cursor.handle = info.cursor;
    return true;
}

void WidgetContext::releaseCapture() {
    WidgetContext* previous = current();
    setCurrent(this);
    QVWidget::setCapturedWidget(nullptr, 1, false);
    setCurrent(previous);
}

void WidgetContext::findPointerTarget() {
    if (!core) return;
    if (QVWidget* shown = pointerTargetShown()) {
        const CursorInfo ci = QVWidget::resolveCursor(shown);
        core->cursorKind = ci.kind;
        core->cursorData = ci.cursor;
        core->cursorViewport = viewports ? viewports->getViewportOfWidget(shown) : nullptr;
    } else {
        core->cursorKind = 0;
        core->cursorData = nullptr;
        core->cursorViewport = viewports ? viewports->getActiveViewport() : nullptr;
    }
}

void WidgetContext::frameUpdate() {
    // Gamepad repeats that are due.
    if (core && viewports)
        while (!gamepadRepeats.empty() && gamepadRepeats.front().due <= clock) {
            const int32_t k = gamepadRepeats.front().key;
            gamepadRepeats.erase(gamepadRepeats.begin());
            scheduleGamepadRepeat(k, clock + config.gamepadRepeatInterval);
            core->postKey(viewports->getActiveViewport(), k, true, 0, true, 0, 0, 0);
        }
    processDeferredDeletes();
    upkeepHover();
    upkeepFocus();
    rehoverUnderStillPointer();
    findPointerTarget();
    if (viewports) {
        viewports->destroyRequested();
        viewports->announcedFocusedViewport = viewports->focusedViewport();
    }
    inputArrived = false;
}

} // namespace qv
