#include "ui/properties/property_view.h"

#include "ui/core/widget.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/widget_properties.h"

namespace qv {

namespace {

const PropertyTable& emptyTable() {
    static PropertyTable table;
    return table;
}

} // namespace

PropertyTable* widgetPropertyTable() {
    static PropertyTable table;
    static TableFillOnce filled;
    filled.run([] { fillWidgetPropertyTable(table); });
    return &table;
}

void installWidgetPropertyTable() {
    setWidgetPropertyTableSource(&widgetPropertyTable);
}

void installPropertyTables() {
    installWidgetPropertyTable();
    installBoxLayoutPropertyTable();
}

QVWidget* findLayoutContainer(QVWidget* widget) {
    if (!widget || !widget->parent) return nullptr;
    QVWidget* const parent = widget->parent;
    QVWidget* found = nullptr;
    for (QVWidget* a = parent; a; a = a->parent)
        if (a->getContentRoot() == parent) found = a;
    return found;
}

PropertyView makePropertyView(QVWidget* widget) {
    PropertyView view;
    const PropertyTable& none = emptyTable();
    view.ownProperties = &none.ownProperties();
    view.childLayoutProperties = &none.childLayoutProperties();
    view.inflateTargets = &none.inflateTargets();
    if (!widget) return view;
    if (const PropertyTable* table = widget->getProperties()) {
        view.ownProperties = &table->ownProperties();
        view.inflateTargets = &table->inflateTargets();
        view.category = table->category();
    }
    view.layoutContainer = findLayoutContainer(widget);
    if (view.layoutContainer)
        if (const PropertyTable* table = view.layoutContainer->getProperties())
            view.childLayoutProperties = &table->childLayoutProperties();
    view.context.initForWidget(widget, view.layoutContainer, nullptr, 0);
    return view;
}

WidgetPropertyScope getWidgetPropertyScope(QVWidget* widget) {
    const PropertyView view = makePropertyView(widget);
    WidgetPropertyScope scope;
    scope.target = view.context;
    scope.ownProperties = view.ownProperties;
    scope.childLayoutProperties = view.childLayoutProperties;
    scope.inflateTargets = view.inflateTargets;
    scope.classTag = view.category;
    return scope;
}

namespace {
bool widgetValueTypeIs(const PropertyContext& context, uint32_t type) {
    if (context.kind != PropertyContext::kWidgetContext || !context.widget) return false;
    return static_cast<const QVWidget*>(context.widget)->getValueType(QVID()) == type;
}
} // namespace

bool appliesToIntValue(const PropertyContext& context) {
    return widgetValueTypeIs(context, jx::kVariantInt);
}
bool appliesToDoubleValue(const PropertyContext& context) {
    return widgetValueTypeIs(context, jx::kVariantDouble);
}
bool appliesToBoolValue(const PropertyContext& context) {
    return widgetValueTypeIs(context, jx::kVariantBool);
}

int32_t viewEntryIndex(const PropertyView& view, const PropertyBase* property) {
    if (!property) return -1;
    return (property->isChildLayout() ? view.childLayoutProperties : view.ownProperties)->indexOf(property);
}

} // namespace qv
