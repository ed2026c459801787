/*
 * Holds one pending menu per thread and completes it from a row number. The table is emptied
 * before anything runs; the source then gets the row first, and only if it does not handle it does
 * the target receive a Click.
 */
#include "ui/menus/native_menu.h"

#include "ui/core/item_records.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget.h"
#include "ui/core/widget_event.h"

namespace qv {

NativeMenuTable& pendingNativeMenu() {
    thread_local NativeMenuTable table;
    return table;
}

void finishNativeMenu(int32_t choice) {
    NativeMenuTable& pending = pendingNativeMenu();
    // Taken first: the action may open the next menu.
    NativeMenuTable menu;
    menu.source = pending.source;
    menu.rows.swap(pending.rows);
    menu.menuId = pending.menuId;
    menu.target.set(pending.target.get());
    pending.source = nullptr;
    pending.menuId = QVID();
    pending.target.set(nullptr);
    // A choice of -1 or past the last row ends here, with the table already emptied.
    if (choice < 0 || size_t(choice) >= menu.rows.size() || !menu.source) return;
    const ItemIndex row = menu.rows[size_t(choice)];
    const MenuItem* item = menu.source->itemOf(row);
    if (!item || menu.source->activateItem(row)) return;
    QVWidget* target = menu.target.get();
    if (!target || QVWidget::isDyingInTree(target)) return;
    WidgetEvent click(kEventClick);
    click.count = 1;
    click.item = row;
    click.refId = item->id.value;
    QVWidget::invokeEvent(target, click);
}

} // namespace qv
