// The class table and resource-text reader of the tree view.
#include "base/process_services.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/lists/lists_library.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

using View = QVTreeView;

#define TREE_PROPERTY(var, key, setter, getter, label, description)                                          \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVTreeView");                            \
    table.addProperty(&describeProperty(var, label, description))

namespace {

void addLayoutRows(PropertyTable& table) {
    TREE_PROPERTY(p0, "layout-from-bottom", &View::setLayoutFromBottom, &View::getLayoutFromBottom,
                  "Layout from bottom", nullptr);
    TREE_PROPERTY(p1, "stick-to-bottom", &View::setStickToBottom, &View::getStickToBottom, "Stick to bottom",
                  nullptr);
    TREE_PROPERTY(p2, "stick-to-top", &View::setStickToTop, &View::getStickToTop, "Stick to top", nullptr);
    TREE_PROPERTY(p3, "cache-extent", &View::setCacheExtent, &View::getCacheExtent, "Cache Extent",
                  "The size of the area before and after the visible area, in which items are laid out");
    TREE_PROPERTY(p4, "min-cache-extent", &View::setMinCacheExtent, &View::getMinCacheExtent,
                  "Min Cache Extent",
                  "Fill band: new rows are laid out up to this distance beyond the visible area");
    TREE_PROPERTY(p5, "max-cache-extent", &View::setMaxCacheExtent, &View::getMaxCacheExtent,
                  "Max Cache Extent",
                  "Trim band: laid out rows are kept until this distance beyond the visible area");
    TREE_PROPERTY(p6, "sticky-scroll", &View::setStickyScroll, &View::getStickyScroll, "Sticky Scroll",
                  nullptr);
    TREE_PROPERTY(p7, "sticky-scroll-max-rows", &View::setStickyScrollMaxRows, &View::getStickyScrollMaxRows,
                  "Max Sticky Rows", nullptr);
}

void addInputRows(PropertyTable& table) {
    TREE_PROPERTY(p8, "select-mode", &View::setSelectMode, &View::getSelectMode, "Select Mode", nullptr);
    TREE_PROPERTY(p9, "consume-arrows", &View::setConsumeArrows, &View::getConsumeArrows,
                  "Consume Arrow Keys", nullptr);
    TREE_PROPERTY(p10, "key-cycle", &View::setKeyCycle, &View::getKeyCycle, "Key Cycle", nullptr);
    TREE_PROPERTY(p11, "gamepad-cycle", &View::setGamepadCycle, &View::getGamepadCycle, "Gamepad Cycle",
                  nullptr);
    TREE_PROPERTY(p12, "select-on-hover", &View::setSelectOnHover, &View::getSelectOnHover, "Select On Hover",
                  nullptr);
    TREE_PROPERTY(p13, "select-on-pagenav", &View::setSelectOnPageNav, &View::getSelectOnPageNav,
                  "Select On PageNav", nullptr);
    TREE_PROPERTY(p14, "click-mode", &View::setClickMode, &View::getClickMode, "Click Mode", nullptr);
    TREE_PROPERTY(p15, "ignore-hide-flag", &View::setIgnoreHideFlag, &View::getIgnoreHideFlag,
                  "Ignore Hide Flag", nullptr);
    TREE_PROPERTY(p16, "auto-expand", &View::setAutoExpand, &View::getAutoExpand, "Auto Expand items",
                  nullptr);
    TREE_PROPERTY(p17, "tree", &View::setTree, &View::getTree, "Is Tree",
                  "When false, acts as a flat list without tree functionality.");
    TREE_PROPERTY(p18, "single-click-expand", &View::setSingleClickExpand, &View::getSingleClickExpand,
                  "Single Click Expand",
                  "Expand/collapse subtrees with single click instead of double click.");
    TREE_PROPERTY(p19, "drag-content-only", &View::setDragContentOnly, &View::getDragContentOnly,
                  "Drag From Content Only",
                  "Start a drag only from a row's icon or text, not from empty row space.");
    TREE_PROPERTY(p20, "tree-lines", &View::setTreeLines, &View::getTreeLines, "Tree Lines",
                  "Draw connector lines between parent and child rows.");
    TREE_PROPERTY(p21, "editing", &View::setEditing, &View::getEditing, "Editing Enabled",
                  "Allow inline value editing when the item source supports it.");
}

void addAnimationRows(PropertyTable& table) {
    TREE_PROPERTY(p22, "expand-anim", &View::setExpandAnim, &View::getExpandAnim, "Expand Animation",
                  "Animate expand/collapse of subtrees.");
    TREE_PROPERTY(p23, "expand-anim-duration", &View::setExpandAnimDuration, &View::getExpandAnimDuration,
                  "Expand Animation Duration",
                  "Duration for expand/collapse animation in seconds. 0 uses global default.");
    TREE_PROPERTY(p24, "expand-anim-easing", &View::setExpandAnimEasing, &View::getExpandAnimEasing,
                  "Expand Animation Easing",
                  "Easing function for expand/collapse animation. Default uses global default.");
    TREE_PROPERTY(p25, "expand-anim-max-height", &View::setExpandAnimMaxHeight, &View::getExpandAnimMaxHeight,
                  "Expand Animation Max Height",
                  "Max animated subtree height in viewport heights; taller subtrees toggle instantly. <= 0 "
                  "removes the cap.");
    TREE_PROPERTY(p26, "expand-anim-pending-window", &View::setExpandAnimPendingWindow,
                  &View::getExpandAnimPendingWindow, "Expand Anim Pending Window",
                  "Seconds to wait for async children after expanding a loading node; arrivals within the "
                  "window animate open. <= 0 disables.");
    TREE_PROPERTY(p27, "show-expander-when-unknown", &View::setShowExpanderWhenUnknown,
                  &View::getShowExpanderWhenUnknown, "Show Expander When Unknown",
                  "Show the expand arrow when children are not loaded yet, not only when present.");
    TREE_PROPERTY(
        p28, "expand-reveal-mode", &View::setExpandRevealMode, &View::getExpandRevealMode,
        "Expand Reveal Mode",
        "Reveal order while animating: top-first wipes down, drawer slides out from under the parent.");
    TREE_PROPERTY(
        p29, "expander-indent", &View::setExpanderIndent, &View::getExpanderIndent, "Expander Indent",
        "Which rows reserve the expander column: all (classic), branch (leaves reclaim it), or none (no "
        "column, arrows hidden).");
    TREE_PROPERTY(p30, "insert-anim", &View::setInsertAnim, &View::getInsertAnim, "Insert Anim",
                  "Animate rows inserted into the source (grow in). Only in-viewport inserts animate");
    TREE_PROPERTY(p31, "remove-anim", &View::setRemoveAnim, &View::getRemoveAnim, "Remove Anim",
                  "Animate rows removed from the source (ghost shrinks out on a neighbor row)");
    TREE_PROPERTY(p32, "row-anim-duration", &View::setRowAnimDuration, &View::getRowAnimDuration,
                  "Row Anim Duration",
                  "Insert/remove animation duration in seconds. 0 falls back to the expand anim duration");
    TREE_PROPERTY(p33, "row-anim-easing", &View::setRowAnimEasing, &View::getRowAnimEasing, "Row Anim Easing",
                  nullptr);
    TREE_PROPERTY(p34, "row-anim-effect", &View::setRowAnimEffect, &View::getRowAnimEffect, "Row Anim Effect",
                  nullptr);
    TREE_PROPERTY(
        p35, "focus-scroll-padding", &View::setFocusScrollPadding, &View::getFocusScrollPadding,
        "Focus Scroll Padding",
        "Extra margin kept around a row when it is scrolled into view (e.g. keyboard row navigation), "
        "in logical pixels. 0 = flush with the edge.");
}

// An enumeration attribute by whole value name; an unknown name keeps the
// current value.
template <class E> E readEnum(QVNode& node, const char* key, E current, jx::Logger& logger) {
    bool present = false;
    const jx::ImmutableString text = reader_detail::attributeText(&node, key, logger, present);
    if (!present || text.empty()) return current;
    return static_cast<E>(enumInfo<E>().parseText(text.view(), static_cast<int64_t>(current)));
}

} // namespace

#undef TREE_PROPERTY

PropertyTable* treeViewPropertyTable() {
    static PropertyTable table(listBoxBasePropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        addLayoutRows(table);
        addInputRows(table);
        addAnimationRows(table);
    });
    return &table;
}

PropertyTable* QVTreeView::getProperties() {
    return treeViewPropertyTable();
}

void QVTreeView::inflateOwnAttributes(QVNode& node, jx::Logger& logger) {
    setTree(node.readBool("tree", getTree(), logger));
    setLayoutFromBottom(node.readBool("layout-from-bottom", getLayoutFromBottom(), logger));
    setStickToBottom(node.readBool("stick-to-bottom", getStickToBottom(), logger));
    setStickToTop(node.readBool("stick-to-top", getStickToTop(), logger));
    setCacheExtent(node.readInt("cache-extent", getCacheExtent(), logger));
    setMinCacheExtent(node.readInt("min-cache-extent", getMinCacheExtent(), logger));
    setMaxCacheExtent(node.readInt("max-cache-extent", getMaxCacheExtent(), logger));
    setStickyScroll(node.readBool("sticky-scroll", getStickyScroll(), logger));
    setStickyScrollMaxRows(node.readInt("sticky-scroll-max-rows", getStickyScrollMaxRows(), logger));
    setSelectMode(readEnum(node, "select-mode", getSelectMode(), logger));
    setConsumeArrows(node.readBool("consume-arrows", getConsumeArrows(), logger));
    setKeyCycle(node.readBool("key-cycle", getKeyCycle(), logger));
    setGamepadCycle(node.readBool("gamepad-cycle", getGamepadCycle(), logger));
    setSelectOnHover(node.readBool("select-on-hover", getSelectOnHover(), logger));
    setSelectOnPageNav(node.readBool("select-on-pagenav", getSelectOnPageNav(), logger));
    setClickMode(readEnum(node, "click-mode", getClickMode(), logger));
    setIgnoreHideFlag(node.readBool("ignore-hide-flag", getIgnoreHideFlag(), logger));
    setAutoExpand(node.readBool("auto-expand", getAutoExpand(), logger));
    setSingleClickExpand(node.readBool("single-click-expand", getSingleClickExpand(), logger));
    setDragContentOnly(node.readBool("drag-content-only", getDragContentOnly(), logger));
    setTreeLines(node.readBool("tree-lines", getTreeLines(), logger));
    setExpandAnim(node.readBool("expand-anim", getExpandAnim(), logger));
    setExpandAnimDuration(node.readDouble("expand-anim-duration", getExpandAnimDuration(), logger));
    setExpandAnimEasing(readEnum(node, "expand-anim-easing", getExpandAnimEasing(), logger));
    setExpandAnimMaxHeight(
        float(node.readDouble("expand-anim-max-height", double(getExpandAnimMaxHeight()), logger)));
    setExpandRevealMode(readEnum(node, "expand-reveal-mode", getExpandRevealMode(), logger));
    setExpanderIndent(readEnum(node, "expander-indent", getExpanderIndent(), logger));
}

void QVTreeView::onInflate(const ResourceNode* info) {
    bool ownItems = false;
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        const int32_t before = itemList.childCount(itemList.rootIndex());
        readStringItems(*info, &node, &itemList);
        ownItems = itemList.childCount(itemList.rootIndex()) > before;
        inflateOwnAttributes(node, logger);
    }
    // Items written in the resource text show until code attaches a source;
    // bound first, so that the columns the text gives them stay.
    if (ownItems && !source()) setSource(&itemList);
    QVListBoxBase::onInflate(info);
}

} // namespace qv
