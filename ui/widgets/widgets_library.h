#pragma once
// The standard widgets library's start-up registration: its install
// function adds the batch that registers the library's widget types, in
// the framework's registration order, after the widget core's.
#include "ui/core/widget.h"

namespace qv {

class WidgetFactoryRegistry;

// A plain widget under its own type name (grids of resource text).
class QVGridWidget : public QVWidget {
    QVOBJECT(QVGridWidget, QVWidget)
};

// Registers the library's types; runs once however often it is called.
void registerStandardWidgets(WidgetFactoryRegistry& registry);
// Adds registerStandardWidgets to the start-up batches.
void installStandardWidgetTypes();

} // namespace qv
