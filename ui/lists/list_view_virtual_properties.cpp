// The class table and resource-text reader of the virtual list view.
#include "base/process_services.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/lists/lists_library.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

using View = QVListViewVirtual;

// Expands to two statements, a static descriptor and its registration. The descriptor has to be
// static because the table is handed an address obtained from it and outlives the lambda that
// fills it. Each use needs its own variable name, since the expansions share one scope. The key is
// also the attribute name that onInflate reads, so the two lists have to stay in step.
#define VIEW_PROPERTY(var, key, setter, getter, label, description)                                          \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVListViewVirtual");                     \
    table.addProperty(&describeProperty(var, label, description))

PropertyTable* listViewVirtualPropertyTable() {
    // Constructed on the first call with the base class's table as its argument, then shared by
    // every instance through getProperties.
    static PropertyTable table(listBoxBasePropertyTable());
    static TableFillOnce filled;
    // The lambda needs no capture because table has static storage duration. Later calls pass here
    // too, so it is filled that keeps the properties from being registered twice.
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        VIEW_PROPERTY(p0, "layout-from-bottom", &View::setLayoutFromBottom, &View::getLayoutFromBottom,
                      "Layout from bottom", nullptr);
        VIEW_PROPERTY(p1, "stick-to-bottom", &View::setStickToBottom, &View::getStickToBottom,
                      "Stick to bottom", nullptr);
        VIEW_PROPERTY(p2, "stick-to-top", &View::setStickToTop, &View::getStickToTop, "Stick to top",
                      nullptr);
        VIEW_PROPERTY(p3, "cache-extent", &View::setCacheExtent, &View::getCacheExtent, "Cache Extent",
                      "The size of the area before and after the visible area, in which items are laid out");
        VIEW_PROPERTY(p4, "select-mode", &View::setSelectMode, &View::getSelectMode, "Select Mode", nullptr);
        VIEW_PROPERTY(p5, "consume-arrows", &View::setConsumeArrows, &View::getConsumeArrows,
                      "Consume Arrow Keys", nullptr);
        VIEW_PROPERTY(p6, "key-cycle", &View::setKeyCycle, &View::getKeyCycle, "Key Cycle", nullptr);
        VIEW_PROPERTY(p7, "gamepad-cycle", &View::setGamepadCycle, &View::getGamepadCycle, "Gamepad Cycle",
                      nullptr);
        VIEW_PROPERTY(p8, "select-on-hover", &View::setSelectOnHover, &View::getSelectOnHover,
                      "Select On Hover", nullptr);
        VIEW_PROPERTY(p9, "select-on-pagenav", &View::setSelectOnPageNav, &View::getSelectOnPageNav,
                      "Select On PageNav", nullptr);
        VIEW_PROPERTY(p10, "click-mode", &View::setClickMode, &View::getClickMode, "Click Mode", nullptr);
    });
    return &table;
}

#undef VIEW_PROPERTY

PropertyTable* QVListViewVirtual::getProperties() {
    return listViewVirtualPropertyTable();
}

// A null info or a null node skips the attribute reads, but the base class still gets its call.
void QVListViewVirtual::onInflate(const ResourceNode* info) {
    bool ownItems = false;
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        // Counting before and after the read tells items added by this node from items that were
        // there already. With 2 children before and 5 after, ownItems becomes true; with 2 and 2
        // it stays false and the list is not attached here.
        const int32_t before = itemList.childCount(itemList.rootIndex());
        readStringItems(*info, &node, &itemList);
        ownItems = itemList.childCount(itemList.rootIndex()) > before;
        // The current value is handed over as the fallback, here and in the reads below, so that a
        // setting made before inflation is not replaced by a fixed default when the node lacks the
        // attribute.
        setLayoutFromBottom(node.readBool("layout-from-bottom", getLayoutFromBottom(), logger));
        setStickToBottom(node.readBool("stick-to-bottom", getStickToBottom(), logger));
        setStickToTop(node.readBool("stick-to-top", getStickToTop(), logger));
        setCacheExtent(node.readInt("cache-extent", getCacheExtent(), logger));
        // The enum travels as int32_t, the type readEnumAttribute is instantiated with, and is
        // cast back before the setter sees it.
        setSelectMode(ItemSelectMode(readEnumAttribute<int32_t>(&node, "select-mode", int32_t(selectMode),
                                                                EnumNames<ItemSelectMode>::table(), logger)));
        setConsumeArrows(node.readBool("consume-arrows", consumeArrows, logger));
        setKeyCycle(node.readBool("key-cycle", keyCycle, logger));
        setGamepadCycle(node.readBool("gamepad-cycle", gamepadCycle, logger));
        setSelectOnHover(node.readBool("select-on-hover", selectOnHover, logger));
        setSelectOnPageNav(node.readBool("select-on-pagenav", selectOnPageNav, logger));
        setClickMode(ListClickMode(readEnumAttribute<int32_t>(&node, "click-mode", int32_t(clickMode),
                                                              EnumNames<ListClickMode>::table(), logger)));
    }
    // Items written in the resource text are shown until code attaches
    // another source; attached before the base attributes so that a
    // "value" selects one of them.
    if (ownItems && !source()) setSourceAndRoot(&itemList, itemList.rootIndex(), nullptr);
    QVListBoxBase::onInflate(info);
}

} // namespace qv
