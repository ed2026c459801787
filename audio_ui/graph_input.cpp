/*
 * Stateless helpers that sort raw events into press, drag, release and menu click, so that graphs
 * treat mouse and touch alike.
 */
#include "audio_ui/graph_input.h"

#include "ui/menus/menus_library.h"

namespace qv {

float scaledLength(const QVWidget& widget, float length) {
    if (length == 0.0f || length <= -5555.0f) return length;
    return widget.getDpi().scaleLengthF(length);
}

bool isGraphPress(const QVWidget& widget, const WidgetEvent& e) {
    // Events aimed at another widget, such as a child, do not start a gesture.
    if (e.target != &widget) return false;
    return (e.type == kEventMouseDown && e.button == 1 && !e.touch) || e.type == kEventTouchDown;
}

bool isGraphDrag(const QVWidget& widget, const WidgetEvent& e) {
    // Touch-flagged mouse moves are dropped; touch drags count only through touch move events.
    if (e.type == kEventMouseMove && e.touch) return false;
    if (e.type != kEventMouseMove && e.type != kEventTouchMove) return false;
    return InputEvent::getPointerRecord(&widget, e);
}

bool isGraphRelease(const WidgetEvent& e) {
    return (e.type == kEventMouseUp && e.button == 1 && !e.touch) || e.type == kEventTouchUp;
}

bool isPopupMenuClick(const WidgetEvent& e, uint32_t& command) {
    // command is written only on a match, so callers must test the result first.
    if (e.type != kEventClick || !e.target || e.target->id != QVID("popupmenu")) return false;
    command = e.refId;
    return true;
}

bool openGraphMenu(QVWidget* owner, MenuItemSource* items, WidgetPoint at) {
    if (!owner) return false;
    return openMenuFor(owner, QVID("popupmenu"), items, true, owner->convertToRoot(at));
}

} // namespace qv
