#pragma once
// The docking library's start-up registration: "QVDockContainer",
// "QVDockWindow" and "QVDockContainerWindow" become creatable from
// resource text.

namespace qv {

class WidgetFactoryRegistry;

// Registers the three classes (once; a name already there keeps its entry).
void registerDockingWidgets(WidgetFactoryRegistry& registry);
// Adds the docking batch to the process's start-up batches.
void installDockingWidgetTypes();

} // namespace qv
