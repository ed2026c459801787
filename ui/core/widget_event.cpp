// Event delivery: listeners, the event hook, the value binding, handlers,
// the widget's own onEvent and bubbling to the event parents.
#include "ui/core/widget_event.h"

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_value.h"

namespace qv {

namespace {
const char* const kEventNames[kEventTypeCount] = {
    "Click",      "LongClick",   "MouseDown",    "MouseUp",       "MouseMove",   "TouchDown", "TouchUp",
    "TouchMove",  "TouchCancel", "Wheel",        "Changed",       "Edit",        "KeyDown",   "KeyUp",
    "KeyPressed", "KeyChar",     "HoverChanged", "Shortcut",      "ContextMenu", "Menu",      "DragEnter",
    "DragOver",   "DragLeave",   "DragDrop",     "AnimationStop", "Custom",
};
} // namespace

const char* eventTypeName(uint32_t type) {
    return type < kEventTypeCount ? kEventNames[type] : nullptr;
}

const StandardShortcut kStandardShortcuts[18] = {
    {QVID("delete"), kShortcutKeyCode + key::kDel, kModNone},
    {QVID("cut"), 'x', kModCtrl},
    {QVID("copy"), 'c', kModCtrl},
    {QVID("paste"), 'v', kModCtrl},
    {QVID("paste"), kShortcutKeyCode + key::kInsert, kModCtrl},
    {QVID("selectall"), 'a', kModCtrl},
    {QVID("undo"), 'z', kModCtrl},
    {QVID("undo"), 'y', kModCtrl | kModShift},
    {QVID("redo"), 'z', kModCtrl | kModShift},
    {QVID("redo"), 'y', kModCtrl},
    {QVID("new"), 'n', kModCtrl},
    {QVID("open"), 'o', kModCtrl},
    {QVID("save"), 's', kModCtrl},
    {QVID("close"), 'w', kModCtrl},
    {QVID("prev_doc"), kShortcutKeyCode + key::kPgUp, kModCtrl},
    {QVID("next_doc"), kShortcutKeyCode + key::kPgDn, kModCtrl},
    {QVID("find"), 'f', kModCtrl},
    {QVID("close"), kShortcutKeyCode + key::kEsc, kModNone},
};

uint32_t findStandardShortcut(uint32_t shortcutKey, uint32_t modifiers) {
    for (const StandardShortcut& row : kStandardShortcuts)
        if (row.key == shortcutKey && row.modifiers == modifiers) return row.command;
    return 0;
}

uint32_t shortcutKeyFor(int32_t keyCode, int32_t character) {
    if (character != 0) return uint32_t(character);
    if (keyCode >= key::kA && keyCode <= key::kZ) return uint32_t(keyCode + 28);
    if (keyCode >= key::kDigit0 && keyCode <= key::kDigit9) return uint32_t(keyCode - 11);
    return kShortcutKeyCode + uint32_t(keyCode);
}

bool QVWidget::invokeEvent(QVWidget* target, WidgetEvent& event) {
    if (!target) return false;
    target->makeCreationScope();
    event.target = target;
    // Empty at once only for a destroyed widget: one in its closing
    // animation still gets the event.
    WidgetSafePtrT<QVWidget> alive(target);
    bool handled = target->notifyListenersInvokeEvent(event);
    if (!alive) return true;
    if (WidgetContext* ctx = WidgetContext::current()) ctx->eventHook.emit(target, event, handled);
    if (handled || !alive) return true;
    if (target->flags & kWidgetEventBarrier) return false;
    if (event.type == kEventChanged)
        if (WidgetExtension* e = target->getExtension())
            if (e->value) {
                e->takeFromWidget(target);
                if (!alive) return true;
            }
    // A handler that took the event keeps it from onEvent and from the parents.
    if (target->runEventHandlers(event) || !alive) return true;
    if (target->onEvent(event) || !alive) return true;
    for (QVWidget* w = target->getEventParent(); w && !(w->flags & kWidgetEventBarrier);) {
        WidgetSafePtrT<QVWidget> up(w);
        if (w->runEventHandlers(event) || !up) return true;
        if (w->onEvent(event) || !up) return true;
        w = w->getEventParent();
    }
    return false;
}

void QVWidget::addEventHandler(const EventHandler& handler, const void* owner) {
    eventHandlers.push_back({handler, owner});
}

void QVWidget::removeEventHandlers(const void* owner) {
    for (size_t i = 0; i < eventHandlers.size();) {
        if (eventHandlers[i].owner != owner) {
            ++i;
            continue;
        }
        eventHandlers[i].owner = nullptr;
        eventHandlers[i].handler = nullptr;
        if (i + 1 != eventHandlers.size()) eventHandlers[i] = std::move(eventHandlers.back());
        eventHandlers.pop_back();
    }
}

bool QVWidget::runEventHandlers(const WidgetEvent& event) {
    if (eventHandlers.empty()) return false;
    WidgetSafePtrT<QVWidget> alive(this);
    bool answer = false;
    for (size_t i = 0; i < eventHandlers.size(); ++i) {
        if (!eventHandlers[i].handler) continue;
        // A copy: the handler may change the list while it runs.
        EventHandler h = eventHandlers[i].handler;
        answer |= h(this, event);
        if (!alive) return true;
    }
    return answer;
}

} // namespace qv
