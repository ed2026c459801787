#pragma once
// How the editor opens its menus. The editor builds the items; the menu
// window belongs to the standard windows, which install an opener at
// start-up. Without an opener no menu opens (openEditorMenu answers false).
#include "base/text_id.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class MenuItemSource;

struct MenuOpenRequest {
    // Receives the menu's Click events (the item's id in refId).
    QVWidget* target = nullptr;
    QVID menuId;
    MenuItemSource* items = nullptr;
    // At a point of the target's root, else the standard placement
    // against the target.
    bool atPoint = false;
    WidgetPoint point;
};

using EditorMenuOpener = bool (*)(const MenuOpenRequest& request);
// Installs (or with null removes) the opener.
void setEditorMenuOpener(EditorMenuOpener opener);
bool openEditorMenu(const MenuOpenRequest& request);

} // namespace qv
