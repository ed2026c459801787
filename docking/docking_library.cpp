/*
 * Passes two registration callbacks to the framework, one that fills a widget factory registry
 * with the dock classes and one for the window-set dropdown.
 */
#include "docking/docking_library.h"

#include "docking/dock_container.h"
#include "docking/dock_window.h"
#include "docking/window_set_dropdown.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/filebrowser/extra_widget_classes.h"

namespace qv {

void registerDockingWidgets(WidgetFactoryRegistry& registry) {
    // The first name stands for all three: a registry that already has it is left as it is,
    // without a look at the other two.
    if (registry.findFactory("QVDockContainer")) return;
    registry.registerClass<QVDockContainer>("QVDockContainer", 0);
    registry.registerClass<QVDockWindow>("QVDockWindow", 0);
    registry.registerClass<QVDockContainerWindow>("QVDockContainerWindow", 0);
}

void installDockingWidgetTypes() {
    addStartupWidgetBatch(&registerDockingWidgets);
    addExtraWidgetRegistration(ExtraWidgetClassPlace::WindowSetSelectDropdown,
                               &registerWindowSetSelectDropdown);
}

} // namespace qv
