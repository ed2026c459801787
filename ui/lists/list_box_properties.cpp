// The class tables and resource-text readers of the list box base, the list
// box and the list row, and the registration of the list widget types.
#include <cstring>
#include <vector>

#include "base/process_services.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/lists/list_box.h"
#include "ui/lists/list_view.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/lists/lists_library.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/item_data.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

// Editor hint of a length kept in device pixels and scaled by the DPI when read.
constexpr uint32_t kHintDpiLength = 0x10;

using Base = QVListBoxBase;

int32_t getColumnSpacing(const Base* lb) {
    return lb->reportedColumnSpacing();
}
int32_t getRowSpacing(const Base* lb) {
    return lb->reportedRowSpacing();
}
void setPaintRowSpaces(Base* lb, bool on) {
    lb->setPaintRowSpaces(on);
}
std::vector<ListColumn>& columnList(Base* lb) {
    return lb->columns();
}
void setRowDistribution(QVListBox* lb, LayoutDistribution d) {
    lb->setRowDistribution(d);
}
LayoutDistribution getRowDistribution(const QVListBox* lb) {
    return lb->getRowDistribution();
}
void setChildSpan(QVWidget* child, QVListRow* row, int32_t span) {
    row->setChildColumnSpan(child, span);
}
int32_t childSpan(const QVWidget* child, const QVListRow*) {
    return QVListRow::childColumnSpan(child);
}
void setChildExclude(QVWidget* child, QVListRow* row, bool on) {
    row->setChildColumnExclude(child, on);
}
bool childExclude(const QVWidget* child, const QVListRow*) {
    return QVListRow::childColumnExclude(child);
}

#define LIST_PROPERTY(var, key, setter, getter, owner)                                                       \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

void addSpacing(PropertyTable& table, PropertyDetailT<void (Base::*)(int32_t), int32_t (*)(const Base*)>& p,
                const char* label, const char* description) {
    p.setDefaultValue(kUnsetLength);
    p.setHints(kHintDpiLength);
    table.addProperty(&describeProperty(p, label, description));
}

} // namespace

PropertyTable* listBoxBasePropertyTable() {
    static PropertyTable table(scrollContainerPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kOwner = "QVListBoxBase";
        LIST_PROPERTY(columnSpacing, "column-spacing", &Base::setColumnSpacing, &getColumnSpacing, kOwner);
        addSpacing(table, columnSpacing, "Column Spacing",
                   "Spacing between columns. Default uses skin spacing.");
        LIST_PROPERTY(rowSpacing, "row-spacing", &Base::setRowSpacing, &getRowSpacing, kOwner);
        addSpacing(table, rowSpacing, "Row Spacing", "Spacing between rows. Default uses skin spacing.");
        LIST_PROPERTY(sizing, "column-sizing", &Base::setColumnSizing, &Base::getColumnSizing, kOwner);
        table.addProperty(&describeProperty(sizing, "Column Sizing", "Column resize mode via mouse."));
        LIST_PROPERTY(showHeader, "show-header", &Base::setShowHeader, &Base::getShowHeader, kOwner);
        table.addProperty(&describeProperty(showHeader, "Show Header", "Show the column header."));
        LIST_PROPERTY(rowSpaces, "paint-row-spaces", &setPaintRowSpaces, &Base::getPaintRowSpaces, kOwner);
        table.addProperty(
            &describeProperty(rowSpaces, "Paint Row Spaces", "Paint row spaces if supported by the skin."));
        LIST_PROPERTY(columnSpaces, "paint-column-spaces", &Base::setPaintColumnSpaces,
                      &Base::getPaintColumnSpaces, kOwner);
        table.addProperty(&describeProperty(columnSpaces, "Paint Column Spaces",
                                            "Paint column spaces if supported by the skin."));
        LIST_PROPERTY(distribution, "column-distribution", &Base::setColumnDistribution,
                      &Base::getColumnDistribution, kOwner);
        table.addProperty(
            &describeProperty(distribution, "Column Distribution", "Column layout distribution."));
        static auto* columns = newColumnListProperty("columns", &columnList, kOwner);
        columns->setApplicableByDefault(false);
        table.addProperty(&describeProperty(*columns, "Columns", "Column definitions for the list."));
        static auto headerTarget = makeInflateTarget("header", &QVListBoxBase::header, 0);
        table.addInflateTarget(&headerTarget);
    });
    return &table;
}

PropertyTable* listBoxPropertyTable() {
    static PropertyTable table(listBoxBasePropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        LIST_PROPERTY(rows, "row-distribution", &setRowDistribution, &getRowDistribution, "QVListBox");
        table.addProperty(&describeProperty(rows, "Row Distribution", nullptr));
        static auto layoutTarget = makeInflateTarget("list-layout", &QVListBox::rowLayout, 0);
        table.addInflateTarget(&layoutTarget);
    });
    return &table;
}

PropertyTable* listRowPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryOnOff);
        constexpr const char* kOwner = "QVListRow";
        LIST_PROPERTY(size, "cross-axis-size", &QVListRow::setCrossAxisSize, &QVListRow::getCrossAxisSize,
                      kOwner);
        table.addProperty(&describeProperty(size, "Cross-Axis Size", "Cross-axis size of child widgets."));
        LIST_PROPERTY(align, "cross-axis-align", &QVListRow::setCrossAxisAlign, &QVListRow::getCrossAxisAlign,
                      kOwner);
        table.addProperty(
            &describeProperty(align, "Cross-Axis Alignment", "Cross-axis alignment of child widgets."));
        LIST_PROPERTY(exclude, "column-exclude", &setChildExclude, &childExclude, "QVWidget");
        table.addProperty(&describeProperty(exclude, "Column Exclude", nullptr));
        LIST_PROPERTY(span, "column-span", &setChildSpan, &childSpan, "QVWidget");
        table.addProperty(&describeProperty(span, "Column Span", nullptr));
    });
    return &table;
}

#undef LIST_PROPERTY

PropertyTable* QVListBoxBase::getProperties() {
    return listBoxBasePropertyTable();
}
PropertyTable* QVListBox::getProperties() {
    return listBoxPropertyTable();
}
PropertyTable* QVListRow::getProperties() {
    return listRowPropertyTable();
}

// ---- readers ----

namespace {

void readSpacing(QVListBoxBase& lb, QVNode& node, const char* key, jx::Logger& logger, bool column) {
    bool present = false;
    const jx::ImmutableString text = reader_detail::attributeText(&node, key, logger, present);
    if (!present || text.empty()) return;
    const int32_t v = lb.parseLengthText(text.view(), kUnsetLength);
    column ? lb.setColumnSpacing(v) : lb.setRowSpacing(v);
}

void readColumns(QVListBoxBase& lb, QVNode& columns, jx::Logger& logger) {
    std::vector<ColumnInfo> list;
    for (QVNode* c = columns.firstChild(); c; c = c->nextSibling()) {
        if (!c->name() || std::strcmp(c->name(), "column") != 0) continue;
        ColumnInfo& d = list.emplace_back();
        d.name = c->readStringInto("name", jx::ImmutableString(), logger);
        d.setExpand(c->readBool("expand", false, logger));
        d.setHidden(c->readBool("hidden", false, logger));
        if (c->readBool("no-text-select", false, logger)) d.flags |= kColumnNoTextSelect;
    }
    if (!list.empty()) lb.setColumns(list);
}

} // namespace

void QVListBoxBase::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        readSpacing(*this, node, "column-spacing", logger, true);
        readSpacing(*this, node, "row-spacing", logger, false);
        setColumnSizing(ColumnSizing(readEnumAttribute<int32_t>(&node, "column-sizing", int32_t(columnSizing),
                                                                EnumNames<ColumnSizing>::table(), logger)));
        setColumnDistribution(LayoutDistribution(
            readEnumAttribute<uint32_t>(&node, "column-distribution", uint32_t(columnDistribution),
                                        EnumNames<LayoutDistribution>::table(), logger)));
        setShowHeader(node.readBool("show-header", showHeader, logger));
        setPaintRowSpaces(node.readBool("paint-row-spaces", paintRowSpaces, logger));
        setPaintColumnSpaces(node.readBool("paint-column-spaces", paintColumnSpaces, logger));
        if (QVNode* h = node.getNodeByPath("header")) inflatePart(header, h, *info);
        if (QVNode* c = node.getNodeByPath("columns")) readColumns(*this, *c, logger);
    }
    QVScrollContainer::onInflate(info);
}

void QVListBox::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        setRowDistribution(LayoutDistribution(
            readEnumAttribute<uint32_t>(&node, "row-distribution", uint32_t(getRowDistribution()),
                                        EnumNames<LayoutDistribution>::table(), logger)));
        if (QVNode* layout = node.getNodeByPath("list-layout")) inflatePart(rowLayout, layout, *info);
    }
    QVListBoxBase::onInflate(info);
}

void QVListRow::onInflate(const ResourceNode* info) {
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        setCrossAxisSize(
            CrossAxisSize(readEnumAttribute<uint32_t>(&node, "cross-axis-size", uint32_t(getCrossAxisSize()),
                                                      EnumNames<CrossAxisSize>::table(), logger)));
        setCrossAxisAlign(CrossAxisAlign(
            readEnumAttribute<uint32_t>(&node, "cross-axis-align", uint32_t(getCrossAxisAlign()),
                                        EnumNames<CrossAxisAlign>::table(), logger)));
    }
    QVWidget::onInflate(info);
}

// ---- registration ----

void registerListWidgets(WidgetFactoryRegistry& registry) {
    if (registry.findFactory("QVListRow")) return;
    registry.registerClass<QVListRow>("QVListRow", 0);
    registry.registerClass<QVListBoxLayout>("QVListBoxLayout", 0);
    registry.registerClass<QVListBox>("QVListBox", 0);
    registry.registerClass<QVListView>("QVListView", 0);
    registry.registerClass<QVListViewVirtual>("QVListViewVirtual", 4);
    registry.registerClass<QVTreeView>("QVTreeView", 4);
}

void installListWidgetTypes() {
    addStartupWidgetBatch(&registerListWidgets);
}

} // namespace qv
