#pragma once
// The menus library's start-up share: "QVComboBox", "QVMenuButton" and
// "QVMenuBar" for resource text (placed among the standard widgets through
// their registration hooks), the text areas' context-menu maker and the tab
// container's chevron maker.
#include "base/text_id.h"
#include "ui/core/widget_types.h"

namespace qv {

class WidgetFactoryRegistry;
class QVWidget;
class MenuItemSource;

void registerMenuWidgets(WidgetFactoryRegistry& registry);
// Adds registerMenuWidgets to the start-up batches and installs the makers.
void installMenuWidgetTypes();

// Opens a menu of the items for a target: at a point of the target's root
// when asked, else below the target. The chosen item comes back as the
// item's action or as a Click from the menu (whose id is menuId) that
// travels to the target. False when the menu could not be shown.
bool openMenuFor(QVWidget* target, QVID menuId, MenuItemSource* items, bool atPoint, WidgetPoint point);

} // namespace qv
