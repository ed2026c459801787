#pragma once
// The QVWidget class table (the root every class table copies) and the
// property view of one widget: its class's properties, inflate targets and
// category, the child-layout properties its layout container offers it, and
// the context property editors start from.
#include "ui/properties/property_base.h"

namespace qv {

class QVWidget;

// The QVWidget class's table, filled once on first use (thread-safe; a call
// from inside the fill gets the partly filled table).
PropertyTable* widgetPropertyTable();
// Makes QVWidget::getProperties answer widgetPropertyTable (callable again
// after a test replaced it).
void installWidgetPropertyTable();

struct PropertyView {
    const PropertyList* ownProperties = nullptr;
    const PropertyList* childLayoutProperties = nullptr;
    const jx::SmallVector<const InflateTargetBase*, 4>* inflateTargets = nullptr;
    int32_t category = 0;
    QVWidget* layoutContainer = nullptr;
    PropertyContext context;
};

// The farthest ancestor whose content root is the widget's parent, or null.
QVWidget* findLayoutContainer(QVWidget* widget);

// The view of a widget; with no widget, or a widget without a table, the
// lists are shared empty lists and the context names nothing.
PropertyView makePropertyView(QVWidget* widget);

// What an inspector acts on for one widget: a widget context for it with
// its layout container as second widget, its class's own properties, the
// child-layout properties of the container's class (a shared empty list
// without a container), the inflate targets and the class category. No
// widget gives an empty context and the shared empty lists.
struct WidgetPropertyScope {
    PropertyContext target;
    const PropertyList* ownProperties = nullptr;
    const PropertyList* childLayoutProperties = nullptr;
    const jx::SmallVector<const InflateTargetBase*, 4>* inflateTargets = nullptr;
    int32_t classTag = 0;
};
WidgetPropertyScope getWidgetPropertyScope(QVWidget* widget);

// Applicability of the widget base's three value properties: a widget
// context whose widget answers the value type (Variant codes 4 int, 2
// double, 3 bool).
bool appliesToIntValue(const PropertyContext& context);
bool appliesToDoubleValue(const PropertyContext& context);
bool appliesToBoolValue(const PropertyContext& context);

// The entry index of a top-level property in the view's list for it.
int32_t viewEntryIndex(const PropertyView& view, const PropertyBase* property);

} // namespace qv
