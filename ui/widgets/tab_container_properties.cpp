// The tab container's class table, its reader of resource text and the
// content root's reading of each page's "tab-title".
#include "base/process_services.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/number_limits.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/tab_container.h"

namespace qv {

namespace {

using T = QVTabContainer;

// PropertyDetailT gets its types from the accessors' signatures, while the container's own setters
// and getters use int32_t for these settings. Each use writes a pair of free functions that cast
// between the two, such as setAlign(T*, Align) and getAlign(const T*).
#define TAB_ENUM_ACCESS(Name, Enum)                                                                          \
    void set##Name(T* c, Enum v) {                                                                           \
        c->set##Name(int32_t(v));                                                                            \
    }                                                                                                        \
    Enum get##Name(const T* c) {                                                                             \
        return Enum(c->get##Name());                                                                         \
    }
TAB_ENUM_ACCESS(Align, Align)
TAB_ENUM_ACCESS(TextDirection, TextDirection)
TAB_ENUM_ACCESS(TabDistribution, LayoutDistribution)
TAB_ENUM_ACCESS(TabOverflow, TabOverflowMode)
#undef TAB_ENUM_ACCESS

jx::ImmutableString tabTitle(QVWidget* page, T* c) {
    // The page comes first and its container second, since the title is a property of the page but
    // the container answers for it. Without a container, reading gives an empty string and writing
    // does nothing.
    return c ? c->getPageTabText(page) : jx::ImmutableString();
}
void setTabTitle(QVWidget* page, T* c, jx::ImmutableString text) {
    if (c) c->setPageTabText(page, text);
}

// Upper limit of "value", given as a function because the number of tabs changes at run time. Four
// tabs give 3, an empty container gives -1, and a widget of another type gives 0.
double lastTabIndex(const PropertyContext& context) {
    auto* c = static_cast<QVWidget*>(context.widget);
    auto* tabs = jx::typedObjectCast<T>(c);
    return tabs ? double(tabs->getTabCount() - 1) : 0.0;
}

// The property object is a function-local static because the table receives its address, which has
// to stay valid after the filling function returns.
#define TAB_PROPERTY(var, key, setter, getter)                                                               \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVTabContainer")

// Called from the guarded fill in tabContainerPropertyTable(). Rows stand in the order of the
// addProperty calls, so a property put in the middle shifts the ones after it.
void addFlags(PropertyTable& table) {
    TAB_PROPERTY(keys, "keyboard-navigation", &T::setKeyboardNavigation, &T::getKeyboardNavigation);
    table.addProperty(
        &describeProperty(keys, "Keyboard Navigation",
                          "Tab container processes Ctrl+Tab / gamepad shoulders for tab navigation."));
    TAB_PROPERTY(wrap, "wrap-navigation", &T::setWrapNavigation, &T::getWrapNavigation);
    table.addProperty(&describeProperty(wrap, "Wrap Navigation",
                                        "Wrap around when navigating past the last or first tab."));
    TAB_PROPERTY(movable, "movable-tabs", &T::setMovableTabs, &T::getMovableTabs);
    table.addProperty(&describeProperty(movable, "Movable Tabs", "Allow tabs to be reordered by dragging."));
    TAB_PROPERTY(moveAnim, "movable-tabs-animation", &T::setMovableTabsAnimation,
                 &T::getMovableTabsAnimation);
    table.addProperty(
        &describeProperty(moveAnim, "Movable Tabs Animation",
                          "Animate the source-slot collapse and target-slot grow on tab reorder."));
}

// The two enum properties go through the casting functions above; the others bind the container's
// member functions directly.
void addSizing(PropertyTable& table) {
    TAB_PROPERTY(distribution, "tab-distribution", &setTabDistribution, &getTabDistribution);
    table.addProperty(&describeProperty(distribution, "Tab Distribution",
                                        "Main-axis distribution applied to the tab button layout."));
    TAB_PROPERTY(overflow, "tab-overflow", &setTabOverflow, &getTabOverflow);
    table.addProperty(&describeProperty(
        overflow, "Tab Overflow",
        "Strategy when there are more tabs than fit: scroll, dropdown chevron, or shrink."));
    TAB_PROPERTY(minWidth, "min-tab-width", &T::setMinTabWidth, &T::getMinTabWidth);
    table.addProperty(
        &describeProperty(minWidth, "Min Tab Width",
                          "Minimum tab width (DIPs) before TabOverflowMode::Shrink falls back to scroll."));
    TAB_PROPERTY(maxWidth, "max-tab-width", &T::setMaxTabWidth, &T::getMaxTabWidth);
    table.addProperty(&describeProperty(maxWidth, "Max Tab Width",
                                        "Maximum tab width (DIPs). A tab never measures below its label up "
                                        "to this cap, so a full strip scrolls "
                                        "instead of squashing every label. 0 disables the cap."));
    TAB_PROPERTY(animated, "scroll-tab-into-view-animated", &T::setScrollTabIntoViewAnimated,
                 &T::getScrollTabIntoViewAnimated);
    table.addProperty(&describeProperty(animated, "Animate Scroll-Into-View",
                                        "Tween the tab strip scroll when scrollTabIntoView is called."));
    TAB_PROPERTY(detachable, "detachable-tabs", &T::setDetachableTabs, &T::getDetachableTabs);
    table.addProperty(&describeProperty(
        detachable, "Detachable Tabs",
        "Allow dragging tabs outside the strip to detach them. Requires onTabDetach override."));
    TAB_PROPERTY(closable, "tabs-closable", &T::setTabsClosable, &T::getTabsClosable);
    table.addProperty(&describeProperty(closable, "Tabs Closable", "Show a close button on each tab."));
}

// "tab-overflow": the names' table has byte-wide values.
int32_t readOverflowMode(QVNode& node, int32_t current, jx::Logger& logger) {
    // An absent attribute and an unknown name both keep the current mode. The match is exact in
    // case and length, and the length comes from the table row, so the comparison does not rely on
    // a terminator.
    bool present = false;
    const jx::ImmutableString text = reader_detail::attributeText(&node, "tab-overflow", logger, present);
    if (!present) return current;
    const auto& table = EnumNames<TabOverflowMode>::table();
    for (int32_t i = 0; i < table.count; ++i)
        if (text.sv() == std::string_view(table.rows[i].name, table.rows[i].length))
            return table.rows[i].value;
    return current;
}

} // namespace

PropertyTable* tabContainerPropertyTable() {
    // The table is built on the widget table, and TableFillOnce guards the filling, so repeated
    // calls return the same address without adding the rows twice.
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        // No row is added for "value" here; only its limits are set, from 0 to the last tab, with
        // the upper one computed on request.
        table.editLimits("value").setMin(0).setMaxProvider(&lastTabIndex);
        TAB_PROPERTY(align, "align", &setAlign, &getAlign);
        table.addProperty(&describeProperty(align, "Tab Alignment", ""));
        TAB_PROPERTY(direction, "text-direction", &setTextDirection, &getTextDirection);
        table.addProperty(&describeProperty(direction, "Text Direction", "Direction of the tab text."));
        addFlags(table);
        addSizing(table);
        // Static for the same reason as the properties: the table is handed their addresses. The
        // names are those of the child nodes that onInflate() looks up, so both places have to
        // change together.
        static auto tabsTarget = makeInflateTarget("tabs", &T::tabBar, 1);
        static auto contentTarget = makeInflateTarget("content", &T::contentRootPart, 0);
        static auto rootTarget = makeInflateTarget("root", &T::rootLayout, 0);
        table.addInflateTarget(&tabsTarget);
        table.addInflateTarget(&contentTarget);
        table.addInflateTarget(&rootTarget);
        // Unlike the other rows, this one names "QVWidget" as its class and has accessors that
        // take a page and its container, since a page of any widget type can carry a title.
        static PropertyDetailT<decltype(&setTabTitle), decltype(&tabTitle)> title(
            jx::ImmutableString("tab-title"), &setTabTitle, &tabTitle, "QVWidget");
        table.addProperty(&describeProperty(title, "Tab Title", ""));
    });
    return &table;
}

#undef TAB_PROPERTY

PropertyTable* QVTabContainer::getProperties() {
    return tabContainerPropertyTable();
}

// The base attributes come first, then the parts, then the container's own settings, so a setter
// that works on existing tabs finds the ones created from the text. Each read gets the current
// value as its fallback, so an attribute left out sets again what is already there.
void QVTabContainer::onInflate(const ResourceNode* info) {
    QVWidget::onInflate(info);
    if (!info || !info->node) return;
    QVNode& node = *info->node;
    jx::Logger& logger = info->logger ? *info->logger : threadLogger();
    if (QVNode* tabs = node.getNodeByPath("tabs")) {
        WidgetsReader& reader = info->reader ? *info->reader : widgetsReader();
        // The "tabs" node serves twice: its children become widgets in the strip, then
        // inflatePart() applies the node to the strip itself. "content" and "root" go through
        // inflatePart() alone.
        reader.inflateChildren(&tabBar, tabs, info->observer);
        inflatePart(tabBar, tabs, *info);
    }
    inflatePart(contentRoot, node.getNodeByPath("content"), *info);
    inflatePart(rootLayout, node.getNodeByPath("root"), *info);
    setAlign(
        readEnumAttribute<uint32_t>(&node, "align", uint32_t(align_), EnumNames<qv::Align>::table(), logger));
    setTextDirection(readEnumAttribute<int32_t>(&node, "text-direction", getTextDirection(),
                                                EnumNames<qv::TextDirection>::table(), logger));
    setKeyboardNavigation(node.readBool("keyboard-navigation", keyboardNavigation_, logger));
    // Read as a number, so any value other than 0 turns wrapping on. The current flag is passed as
    // 1 or 0 to serve as the fallback.
    setWrapNavigation(node.readInt("wrap-navigation", wrapNavigation_ ? 1 : 0, logger) != 0);
    setMovableTabs(node.readBool("movable-tabs", movableTabs_, logger));
    setMovableTabsAnimation(node.readBool("movable-tabs-animation", movableTabsAnimation_, logger));
    setTabDistribution(
        int32_t(readEnumAttribute<uint32_t>(&node, "tab-distribution", uint32_t(getTabDistribution()),
                                            EnumNames<qv::LayoutDistribution>::table(), logger)));
    setTabOverflow(readOverflowMode(node, overflowMode_, logger));
    setMinTabWidth(node.readInt("min-tab-width", minTabWidth_, logger));
    setMaxTabWidth(node.readInt("max-tab-width", maxTabWidth_, logger));
    setScrollTabIntoViewAnimated(node.readBool("scroll-tab-into-view-animated", scrollAnimated_, logger));
    setDetachableTabs(node.readBool("detachable-tabs", detachableTabs_, logger));
    setTabsClosable(node.readBool("tabs-closable", tabsClosable_, logger));
}

// Uses the call to copy the page's "tab-title" to its tab button, with "Tab" as the fallback text.
// The button must exist by now and the page must be a direct child, or nothing happens. A button
// that is already being destroyed is skipped too, so no text is set on a dying widget.
void QVTabContainerContentRoot::placeChildByGravity(QVWidget* child, const ResourceNode* info) {
    if (!child || child->parent != this || !info || !info->node) return;
    QVTabContainer* c = container();
    QVButton* tab = c ? c->getTabButtonOfPage(child) : nullptr;
    if (!tab || QVWidget::isDyingInTree(tab)) return;
    jx::Logger& logger = info->logger ? *info->logger : threadLogger();
    tab->setText(info->node->readStringInto("tab-title", jx::ImmutableString("Tab"), logger));
}

} // namespace qv
