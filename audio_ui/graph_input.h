#pragma once
// What the kit's editable graphs share: lengths in design pixels scaled by
// the widget's DPI, the press, drag and release tests of pointer and touch
// input, and their popup menus at a point.
#include <cstdint>

#include "ui/core/widget.h"
#include "ui/core/widget_event.h"

namespace qv {

class MenuItemSource;

// A length of design pixels in device pixels; 0 and lengths at or below
// -5555 pass unchanged.
float scaledLength(const QVWidget& widget, float length);

// Pointer down with the primary button, or touch down, on the widget.
bool isGraphPress(const QVWidget& widget, const WidgetEvent& event);
// A pointer or touch move of a pointer the widget holds.
bool isGraphDrag(const QVWidget& widget, const WidgetEvent& event);
// Pointer up with the primary button, or touch up.
bool isGraphRelease(const WidgetEvent& event);
// A Click from the graphs' popup menu ("popupmenu"); its command id.
bool isPopupMenuClick(const WidgetEvent& event, uint32_t& command);

// Opens a "popupmenu" menu window over the items, anchored at a point of
// the owner (below it, left aligned); false when it could not be shown.
bool openGraphMenu(QVWidget* owner, MenuItemSource* items, WidgetPoint at);

} // namespace qv
