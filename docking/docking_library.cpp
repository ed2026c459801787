#include "docking/docking_library.h"

#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "ui/core/widget_factory_registry.h"

namespace qv {

void registerDockingWidgets(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVDockContainer")) return;
    registry.registerClass<QVDockContainer>("QVDockContainer", 0);
    registry.registerClass<QVDockWindow>("QVDockWindow", 0);
    registry.registerClass<QVDockContainerWindow>("QVDockContainerWindow", 0);
}

void installDockingWidgetTypes() {
    addStartupWidgetBatch(&registerDockingWidgets);
}

} // namespace qv
