#pragma once
// The key routing the virtual list and the tree view share. A key aimed at
// a widget inside the rows is that widget's, except an arrow key pressed
// there, which takes the keyboard to the view (the next press moves its
// current item). A key or shortcut aimed anywhere else inside the view is
// sent again with the view as its target; the view's own keys go to its key
// handler, and a key it took that left the focus elsewhere gives the focus
// back to the view unless the view lets it stay (an inline editor the key
// opened keeps it).
#include <optional>

#include "ui/core/widget.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_listener.h"

namespace qv::view_keys {

bool isKeyEvent(uint32_t type);
// An arrow key (keyboard or gamepad) pressed on a widget inside a row: the
// view takes the keyboard. True when taken.
bool takeArrowToView(QVWidget& view, const WidgetEvent& event);
// The event again, with the view as its target.
void resendToView(QVWidget& view, const WidgetEvent& event);
// After the view's key handler took a key: the focus back to the view.
void refocusView(QVWidget& view);

} // namespace qv::view_keys

namespace qv {

// Routes an event reaching `view` whose target is the view or lies inside
// it; `rows` holds the rows. `onKey(event)` is the view's own key handler,
// `focusMayStay()` whether a key it took may leave the focus elsewhere.
// Answers whether the event was taken, or nothing when it is no key or
// shortcut of the view's (the view passes it to its base class).
template <class OnKey, class FocusMayStay>
std::optional<bool> routeViewKey(QVWidget& view, const QVWidget& rows, WidgetEvent& event, OnKey&& onKey,
                                 FocusMayStay&& focusMayStay) {
    const bool key = view_keys::isKeyEvent(event.type);
    if (key && event.target != &view && QVWidget::isAncestorOf(&rows, event.target)) {
        if (view_keys::takeArrowToView(view, event)) return true;
        return std::nullopt;
    }
    if (!key && event.type != kEventShortcut) return std::nullopt;
    if (event.target != &view) {
        view_keys::resendToView(view, event);
        return true;
    }
    WidgetSafePtrT<QVWidget> alive(&view);
    const bool handled = onKey(event);
    if (!alive) return true;
    if (handled && !focusMayStay() && QVWidget::getFocusedWidget() != &view) view_keys::refocusView(view);
    return handled;
}

} // namespace qv
