#pragma once
// The pending native popup menu: the rows a platform menu shows, the
// menu's id and the widget its Click goes to. A menu-closed notice from
// the platform completes it: a chosen row runs its action or sends a Click
// with the row and its id to the target; any other choice only dismisses.
// This platform shows no native menus, so nothing fills the table today.
#include <cstdint>
#include <vector>

#include "base/text_id.h"
#include "ui/core/widget_listener.h"
#include "ui/core/widget_types.h"

namespace qv {

class MenuItemSource;

struct NativeMenuTable {
    MenuItemSource* source = nullptr;
    std::vector<ItemIndex> rows;
    QVID menuId;
    WidgetSafePtrT<QVWidget> target;
};

// The calling thread's pending native menu (empty when none is open).
NativeMenuTable& pendingNativeMenu();
// Completes the pending native menu with the chosen row (-1: none) and
// empties the table.
void finishNativeMenu(int32_t choice);

} // namespace qv
