// The class table and resource-text reader of the hierarchical list view.
#include "base/process_services.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/lists/list_view.h"
#include "ui/lists/lists_library.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

using View = QVListView;

// Works only where a table named `table` is in scope. Each use defines a static detail object,
// because the table is given its address and outlives the function that fills it. The decltype
// arguments let one template serve setters and getters of different types.
#define VIEW_PROPERTY(var, key, setter, getter, label, description)                                          \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVListView");                            \
    table.addProperty(&describeProperty(var, label, description))

// The table is built on top of the list box's, so inherited properties stay reachable through it.
// Filling runs once, at the first call; later calls return the same pointer. The lambda needs no
// capture because `table` is static.
PropertyTable* listViewPropertyTable() {
    static PropertyTable table(listBoxPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        VIEW_PROPERTY(p0, "click-expand", &View::setClickExpand, &View::getClickExpand, "Click Expand",
                      "Expand tree with a single click");
        VIEW_PROPERTY(p1, "tree", &View::setTree, &View::getTree, "Is Tree", nullptr);
        VIEW_PROPERTY(p2, "select-on-hover", &View::setSelectOnHover, &View::getSelectOnHover,
                      "Select On Hover", nullptr);
        VIEW_PROPERTY(p3, "selectable", &View::setSelectable, &View::getSelectable, "Selectable", nullptr);
        VIEW_PROPERTY(p4, "multiselect", &View::setMultiselect, &View::getMultiselect, "Multiselect",
                      nullptr);
        VIEW_PROPERTY(p5, "key-cycle", &View::setKeyCycle, &View::getKeyCycle, "Key Cycle", nullptr);
        VIEW_PROPERTY(p6, "gamepad-cycle", &View::setGamepadCycle, &View::getGamepadCycle, "Gamepad Cycle",
                      nullptr);
        VIEW_PROPERTY(p7, "consume-arrows", &View::setConsumeArrows, &View::getConsumeArrows,
                      "Consume Arrow Keys", nullptr);
        VIEW_PROPERTY(p8, "tree-lines", &View::setTreeLines, &View::getTreeLines, "Tree Lines", nullptr);
        VIEW_PROPERTY(
            p9, "indent-first-level", &View::setIndentFirstLevel, &View::getIndentFirstLevel,
            "Indent First Level",
            "Indent level-1 rows under their level-0 parents. Off for grouped lists whose top level "
            "is a heading.");
        VIEW_PROPERTY(p10, "no-key-focus-items", &View::setNoKeyFocusItems, &View::getNoKeyFocusItems,
                      "No Key Focus Items", nullptr);
    });
    return &table;
}

#undef VIEW_PROPERTY

// Virtual access to the shared table: one table serves all views, so nothing in it may depend on a
// single instance.
PropertyTable* QVListView::getProperties() {
    return listViewPropertyTable();
}

// Each attribute is read with the view's present value as its fallback, so one that is absent from
// the resource leaves the setting as it was. Values go through the setters rather than into the
// fields, so whatever a setter does besides storing also happens here.
void QVListView::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        // The caller's logger is used when there is one; otherwise messages about bad values go to
        // the thread's own.
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        readStringItems(*info, &node, &itemList);
        setClickExpand(node.readBool("click-expand", clickExpand, logger));
        setTree(node.readBool("tree", tree, logger));
        setSelectOnHover(node.readBool("select-on-hover", selectOnHover, logger));
        setSelectable(node.readBool("selectable", selectable, logger));
        setMultiselect(node.readBool("multiselect", multiselect, logger));
        setKeyCycle(node.readBool("key-cycle", keyCycle, logger));
        setGamepadCycle(node.readBool("gamepad-cycle", gamepadCycle, logger));
        setTreeLines(node.readBool("tree-lines", treeLines, logger));
        setConsumeArrows(node.readBool("consume-arrows", consumeArrows, logger));
        setNoKeyFocusItems(node.readBool("no-key-focus-items", getNoKeyFocusItems(), logger));
        // The attribute is text, matched against the enum's name table. The present distribution
        // is the fallback here too.
        setRowDistribution(LayoutDistribution(
            readEnumAttribute<uint32_t>(&node, "row-distribution", uint32_t(getRowDistribution()),
                                        EnumNames<LayoutDistribution>::table(), logger)));
        if (QVNode* layout = node.getNodeByPath("list-layout")) {
            // The flag marks children added to rowLayout while its part is inflated. The earlier
            // value is put back instead of false, so an inflation that starts inside another
            // insertion does not end the outer one's state.
            const bool was = insertingRow;
            insertingRow = true;
            inflatePart(rowLayout, layout, *info);
            insertingRow = was;
        }
    }
    // Runs last and also without a node, so the base class gets its turn even when there is
    // nothing to read here.
    QVListBoxBase::onInflate(info);
}

} // namespace qv
