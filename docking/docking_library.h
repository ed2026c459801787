#pragma once
// The docking library's start-up registration: "QVDockContainer",
// "QVDockWindow", "QVDockContainerWindow" and, among the framework's
// extra classes, "QVWindowSetSelectDropdown" become creatable from
// resource text.

namespace qv {

class WidgetFactoryRegistry;

// Registers the three classes (once; a name already there keeps its entry).
void registerDockingWidgets(WidgetFactoryRegistry& registry);
// Adds the docking batch to the process's start-up batches, and the
// window-set dropdown to the framework's extra widget classes.
void installDockingWidgetTypes();

} // namespace qv
