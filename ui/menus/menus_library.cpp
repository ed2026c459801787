/*
 * Plugs the menu widgets into the rest of the UI and builds the popup menus that other code opens.
 * installMenuWidgetTypes sets hooks and queues a startup batch; both lead to the same registration
 * functions, which skip a registry that already has their types. Menus are opened either from a
 * caller's item source or, for text areas, from items the window holds itself. Both paths delete
 * the window if showing fails and it is still alive without a parent.
 */
#include "ui/menus/menus_library.h"

#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/menus/combo_box.h"
#include "ui/menus/editable_combo_box.h"
#include "ui/menus/menu_button.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/tab_overflow_menu.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/item_data.h"
#include "ui/text/text_area_menu.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/widgets_library.h"

namespace qv {

namespace {

MenuItemSource& menuItemsOf(QVMenuButton* button) {
    return button->items;
}

// The text areas' context menu: a menu window that holds its own items.
class TextMenuWindow : public QVMenuWindow, public TextAreaMenuWindowI {
public:
    TextMenuWindow(QVWidget* owner, QVID menuId) : QVMenuWindow(owner, menuId, 0) {}
    // The items are a member of this class, so they are destroyed before the base class's list.
    // Detaching the list first keeps it from pointing at a dead source.
    ~TextMenuWindow() override { list.setSourceAndRoot(nullptr, ItemIndex::invalid(), nullptr); }

    // Entries are appended without clearing, so a second call would add to the rows of the first.
    void open(WidgetPoint at, const std::vector<TextAreaMenuItem>& entries) override {
        for (const TextAreaMenuItem& e : entries)
            items_.appendItem(e.separator ? MenuItem::createSeparator()
                                          : new MenuItem(e.text, e.id, e.flags));
        MenuShowRequest request;
        request.placement = PopupPlacement::initAt(at, PopupPlacement::kBelow);
        request.source = &items_;
        request.root = items_.rootIndex();
        WidgetSafePtrT<QVWidget> alive(this);
        // Showing may already have destroyed this window, so the safe pointer is tested before the
        // parent is read. Nothing may touch members after the delete.
        if (!showMenu(request) && alive && !parent) delete this;
    }

private:
    MenuItemSource items_;
};

TextAreaMenuWindowI* makeTextMenu(QVWidget* owner, QVID menuId) {
    return owner ? new TextMenuWindow(owner, menuId) : nullptr;
}

} // namespace

PropertyTable* menuButtonPropertyTable() {
    static PropertyTable table(buttonPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        auto* items = ItemSourceList<&menuItemsOf>::newProperty("items", "QVMenuButton");
        table.addProperty(&describeProperty(*items, "Menu Items", "Menu items for the button."));
    });
    return &table;
}

bool openMenuFor(QVWidget* target, QVID menuId, MenuItemSource* items, bool atPoint, WidgetPoint point) {
    if (!target || !items) return false;
    auto* menu = new QVMenuWindow(target, menuId, 0);
    MenuShowRequest request;
    // The point arrives in root coordinates and is converted to the target's own; without atPoint
    // it is ignored.
    request.placement = atPoint
                            ? PopupPlacement::initAt(target->convertFromRoot(point), PopupPlacement::kBelow)
                            : PopupPlacement::initUnplaced(PopupPlacement::kBelow);
    request.source = items;
    request.root = items->rootIndex();
    WidgetSafePtrT<QVWidget> alive(menu);
    if (menu->showMenu(request)) return true;
    if (alive && !menu->parent) delete menu;
    return false;
}

namespace {

void registerComboBoxTypes(WidgetFactoryRegistry& registry) {
    // The first name stands for both types, so they must be registered together.
    if (registry.findFactory("QVComboBox")) return;
    registry.registerClass<QVComboBox>("QVComboBox", 4);
    registry.registerClass<QVEditableComboBox>("QVEditableComboBox", 1);
}

void registerMenuButtonTypes(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVMenuButton")) return;
    registry.registerClass<QVMenuButton>("QVMenuButton", 0);
    registry.registerClass<QVMenuBar>("QVMenuBar", 0);
}

} // namespace

void registerMenuWidgets(WidgetFactoryRegistry& registry) {
    // Types the standard batch did not place (it ran before the hooks were set).
    registerComboBoxTypes(registry);
    registerMenuButtonTypes(registry);
}

void installMenuWidgetTypes() {
    registerComboBoxTypesHook = &registerComboBoxTypes;
    registerMenuButtonTypesHook = &registerMenuButtonTypes;
    addStartupWidgetBatch(&registerMenuWidgets);
    textAreaMenuMakers().make = &makeTextMenu;
    installTabOverflowMenu();
}

} // namespace qv
