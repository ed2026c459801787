#pragma once
// QVWidget's class table: the attributes every widget class starts from, in
// the order editors list them, and the widget setters the table and the
// resource reader share.
#include "ui/properties/property_base.h"

namespace qv {

class QVWidget;
struct FontStyleHelper;

// Fills the root table (run once by widgetPropertyTable).
void fillWidgetPropertyTable(PropertyTable& table);

// ---- setters shared by the table and the resource reader ----
// Whether the widget inherits its font from its parent; a change passes
// the inheritance down to the children and marks the resolved font stale.
void setWidgetInheritsFont(QVWidget* widget, bool inherits);
bool getWidgetInheritsFont(const QVWidget* widget);
// The "font" value: the description and the text-decoration bits.
void setWidgetFontStyle(QVWidget* widget, const FontStyleHelper& style);
FontStyleHelper getWidgetFontStyle(const QVWidget* widget);
// The font the widget draws with (its own parts, the rest inherited), in
// design units.
FontStyleHelper getWidgetEffectiveFontStyle(const QVWidget* widget);

} // namespace qv
