#pragma once
// The standard widgets library's start-up registration: its install
// function adds the batch that registers the library's widget types, in
// the framework's registration order, after the widget core's.
#include "ui/core/widget.h"

namespace qv {

class WidgetFactoryRegistry;
class QVBoxLayout;
class ResourceNode;

// A plain widget under its own type name (grids of resource text).
class QVGridWidget : public QVWidget {
    QVOBJECT(QVGridWidget, QVWidget)
};

// Registers the library's types; runs once however often it is called.
void registerStandardWidgets(WidgetFactoryRegistry& registry);
// The menus library's types at their places in that order: the combo boxes
// after "QVStack", the menu button and bar after "QVToggleContainer". The
// menus library installs them at start-up; unset, it registers them later.
inline void (*registerComboBoxTypesHook)(WidgetFactoryRegistry& registry) = nullptr;
inline void (*registerMenuButtonTypesHook)(WidgetFactoryRegistry& registry) = nullptr;
// A box layout's own resource-text attributes, read before the base ones.
void readBoxLayoutAttributes(QVBoxLayout& box, const ResourceNode& info);
// Adds registerStandardWidgets to the start-up batches and installs the
// box layout's attribute reader.
void installStandardWidgetTypes();

} // namespace qv
