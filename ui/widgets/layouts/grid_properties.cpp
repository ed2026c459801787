// The grid's class table (its own settings and the child-layout rows it
// offers its children) and its resource-text readers.
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"
#include "ui/widgets/layouts/layout_readers.h"

namespace qv {

namespace {

// Connects the grid to the property system and to resource text. Free accessor functions turn the
// integers used by the grid's setters into enum-typed values, gridPropertyTable registers them in
// one shared table built on the widget's, and getProperties hands that table out. Resource text
// takes another path: onInflate reads the grid's own attributes and inflateChildLayout those of a
// child, and both fall back on the current value where an attribute gives nothing. A child's
// grid-area name is looked up in the grid, so the template areas have to be set before the
// children are read.
#define GRID_ENUM_ACCESSORS(Name, Enum)                                                                      \
    Enum get##Name(const QVGrid* grid) {                                                                     \
        return static_cast<Enum>(uint32_t(grid->get##Name()));                                               \
    }                                                                                                        \
    void set##Name(QVGrid* grid, Enum value) {                                                               \
        grid->set##Name(int32_t(value));                                                                     \
    }
// Property details take their types from these signatures through decltype, so the enum has to
// appear here instead of the plain integer that the grid's own setters accept. Both axes share an
// enum: GridAlignItems serves the two item alignments and GridAlignContent the two content
// alignments.
GRID_ENUM_ACCESSORS(AutoFlow, GridAutoFlow)
GRID_ENUM_ACCESSORS(JustifyItems, GridAlignItems)
GRID_ENUM_ACCESSORS(AlignItems, GridAlignItems)
GRID_ENUM_ACCESSORS(JustifyContent, GridAlignContent)
GRID_ENUM_ACCESSORS(AlignContent, GridAlignContent)
#undef GRID_ENUM_ACCESSORS

// Child-layout accessors: the child and the grid whose layout reads the value.
#define GRID_CHILD_INT(Name)                                                                                 \
    int32_t child##Name(QVWidget* c, QVGrid*) {                                                              \
        return getGrid##Name(c);                                                                             \
    }                                                                                                        \
    void setChild##Name(QVWidget* c, QVGrid*, int32_t v) {                                                   \
        setGrid##Name(c, v);                                                                                 \
    }
GRID_CHILD_INT(ColumnStart)
GRID_CHILD_INT(ColumnEnd)
GRID_CHILD_INT(RowStart)
GRID_CHILD_INT(RowEnd)
#undef GRID_CHILD_INT
GridAlignSelf childJustifySelf(QVWidget* c, QVGrid*) {
    // The value is read from the child alone. The unnamed grid parameter is there so that the
    // child accessors all have the same shape.
    return static_cast<GridAlignSelf>(uint32_t(getGridJustifySelf(c)));
}
void setChildJustifySelf(QVWidget* c, QVGrid*, GridAlignSelf v) {
    setGridJustifySelf(c, int32_t(v));
}
GridAlignSelf childAlignSelf(QVWidget* c, QVGrid*) {
    return static_cast<GridAlignSelf>(uint32_t(getGridAlignSelf(c)));
}
void setChildAlignSelf(QVWidget* c, QVGrid*, GridAlignSelf v) {
    setGridAlignSelf(c, int32_t(v));
}
// Order is read through the flex box's getter but written through the grid's setter, so the two
// must agree on how a child keeps it. inflateChildLayout relies on the same pair.
int32_t childOrder(QVWidget* c, QVGrid*) {
    return getFlexOrder(c);
}
void setChildOrder(QVWidget* c, QVGrid*, int32_t v) {
    setGridOrder(c, v);
}

// The detail is a static local because the table is given its address and outlives the lambda that
// fills it; an automatic variable would leave a dangling pointer. The owner names the class whose
// object the accessors take first.
#define GRID_PROPERTY(var, key, setter, getter, owner)                                                       \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

} // namespace

// The table and its fill guard are function-local statics, so they are built on the first call and
// every later call returns the same pointer. The lambda needs no capture to reach the table, since
// statics are visible to it.
PropertyTable* gridPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kGrid = "QVGrid";
        GRID_PROPERTY(flow, "grid-auto-flow", &setAutoFlow, &getAutoFlow, kGrid);
        table.addProperty(
            &describeProperty(flow, "Auto Flow", "Direction and density of auto-placement algorithm."));
        GRID_PROPERTY(justifyItems, "justify-items", &setJustifyItems, &getJustifyItems, kGrid);
        table.addProperty(&describeProperty(justifyItems, "Justify Items",
                                            "Default inline-axis alignment for grid items."));
        GRID_PROPERTY(alignItems, "align-items", &setAlignItems, &getAlignItems, kGrid);
        table.addProperty(
            &describeProperty(alignItems, "Align Items", "Default block-axis alignment for grid items."));
        GRID_PROPERTY(justifyContent, "justify-content", &setJustifyContent, &getJustifyContent, kGrid);
        table.addProperty(&describeProperty(justifyContent, "Justify Content",
                                            "Distribution of columns within the container."));
        GRID_PROPERTY(alignContent, "align-content", &setAlignContent, &getAlignContent, kGrid);
        table.addProperty(
            &describeProperty(alignContent, "Align Content", "Distribution of rows within the container."));
        // The gaps are plain values without an enum, so the grid's member functions are registered
        // directly and need no adapter.
        GRID_PROPERTY(columnGap, "column-gap", &QVGrid::setColumnGap, &QVGrid::getColumnGap, kGrid);
        table.addProperty(&describeProperty(columnGap, "Column Gap", "Gap between columns."));
        GRID_PROPERTY(rowGap, "row-gap", &QVGrid::setRowGap, &QVGrid::getRowGap, kGrid);
        table.addProperty(&describeProperty(rowGap, "Row Gap", "Gap between rows."));

        // From here on the owner is the widget class, because these accessors act on a child and
        // not on the grid. The rows sit in the grid's table since only a grid parent gives them a
        // meaning.
        constexpr const char* kChild = "QVWidget";
        GRID_PROPERTY(cs, "grid-column-start", &setChildColumnStart, &childColumnStart, kChild);
        table.addProperty(&describeProperty(
            cs, "Column Start", "Grid column start line (0=auto, positive=line, negative=span)."));
        GRID_PROPERTY(ce, "grid-column-end", &setChildColumnEnd, &childColumnEnd, kChild);
        table.addProperty(&describeProperty(ce, "Column End",
                                            "Grid column end line (0=auto, positive=line, negative=span)."));
        GRID_PROPERTY(rs, "grid-row-start", &setChildRowStart, &childRowStart, kChild);
        table.addProperty(&describeProperty(rs, "Row Start",
                                            "Grid row start line (0=auto, positive=line, negative=span)."));
        GRID_PROPERTY(re, "grid-row-end", &setChildRowEnd, &childRowEnd, kChild);
        table.addProperty(
            &describeProperty(re, "Row End", "Grid row end line (0=auto, positive=line, negative=span)."));
        GRID_PROPERTY(js, "justify-self", &setChildJustifySelf, &childJustifySelf, kChild);
        table.addProperty(
            &describeProperty(js, "Justify Self", "Inline-axis alignment override for this item."));
        GRID_PROPERTY(as, "align-self", &setChildAlignSelf, &childAlignSelf, kChild);
        table.addProperty(
            &describeProperty(as, "Align Self", "Block-axis alignment override for this item."));
        GRID_PROPERTY(order, "order", &setChildOrder, &childOrder, kChild);
        table.addProperty(&describeProperty(order, "Order", "Layout order override for this item."));
    });
    return &table;
}

#undef GRID_PROPERTY

// All grids share one table; nothing in it belongs to a single instance.
PropertyTable* QVGrid::getProperties() {
    return gridPropertyTable();
}

namespace {

// The first track of an auto track list, when it parses and has one.
bool readAutoTrack(QVNode& node, const char* key, jx::Logger& logger, GridTrackSize& out) {
    // Takes only the first track: "100px 1fr" gives the 100px one. A later malformed track still
    // rejects the whole text, so "100px foo" returns false although the parser has already stored
    // 100px in the list.
    const jx::ImmutableString text = readLayoutText(node, key, logger);
    if (text.empty()) return false;
    GridTrackList list;
    // Parsing succeeds with an empty list when the text holds nothing but line names, as in "[a]",
    // so the emptiness check is needed before list[0]. `out` is untouched on failure.
    if (!parseGridTrackList(text.sv(), list) || list.empty()) return false;
    out = list[0];
    return true;
}

} // namespace

// Without a node or a logger the grid's attributes are skipped, but the base class is still called
// at the end, after the grid's own settings are in place.
void QVGrid::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode& node = *info->node;
        jx::Logger& logger = *info->logger;
        jx::ImmutableString text = readLayoutText(node, "grid-template-columns", logger);
        // Empty text leaves the present columns as they are, so an empty attribute cannot clear
        // them. The rows below follow the same rule.
        if (!text.empty()) setTemplateColumns(text.sv());
        text = readLayoutText(node, "grid-template-rows", logger);
        if (!text.empty()) setTemplateRows(text.sv());
        // One variable serves both calls. Each setter runs only after its own successful read, so
        // the column track cannot leak into the rows.
        GridTrackSize track;
        if (readAutoTrack(node, "grid-auto-columns", logger, track)) setAutoColumns(track);
        if (readAutoTrack(node, "grid-auto-rows", logger, track)) setAutoRows(track);
        text = readLayoutText(node, "grid-template-areas", logger);
        if (!text.empty()) {
            GridAreaList list;
            // The area parser has no failure result, so any text that is not empty replaces the
            // areas, even with an empty list when it names none.
            parseGridTemplateAreas(text.sv(), list);
            setTemplateAreas(list);
        }
        // The current value goes in as the fallback, so a missing or unknown name stores back what
        // was there. The four alignments below work the same way.
        setAutoFlow(readLayoutEnum<GridAutoFlow>(node, "grid-auto-flow", getAutoFlow(), logger));
        setJustifyItems(readLayoutEnum<GridAlignItems>(node, "justify-items", getJustifyItems(), logger));
        setAlignItems(readLayoutEnum<GridAlignItems>(node, "align-items", getAlignItems(), logger));
        setJustifyContent(
            readLayoutEnum<GridAlignContent>(node, "justify-content", getJustifyContent(), logger));
        setAlignContent(readLayoutEnum<GridAlignContent>(node, "align-content", getAlignContent(), logger));
        int32_t gap = 0;
        // A false result skips the setter, so an absent or empty gap keeps its value, while an
        // explicit 0 is applied.
        if (readLayoutGap(node, "column-gap", logger, gap)) setColumnGap(gap);
        if (readLayoutGap(node, "row-gap", logger, gap)) setRowGap(gap);
    }
    QVWidget::onInflate(info);
}

// Reads everything into locals before it writes anything. That lets a named area replace all four
// lines before they reach the child, and an attribute that is left out writes back the child's
// present value.
void QVGrid::inflateChildLayout(QVWidget* child, const ResourceNode* info) {
    if (!child || !info || !info->node || !info->logger) return;
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    int32_t cs = node.readInt("grid-column-start", getGridColumnStart(child), logger);
    int32_t ce = node.readInt("grid-column-end", getGridColumnEnd(child), logger);
    int32_t rs = node.readInt("grid-row-start", getGridRowStart(child), logger);
    int32_t re = node.readInt("grid-row-end", getGridRowEnd(child), logger);
    const jx::ImmutableString area = readLayoutText(node, "grid-area", logger);
    // The name is resolved only when the child already belongs to this grid. An unknown name
    // leaves the separately read lines in force.
    if (!area.empty() && child->parent == this)
        if (const GridArea* a = findArea(area.sv())) {
            // A found area overrides the individual line attributes, all four together. An area
            // over the first two columns of the first row gives columns 1 to 3 and rows 1 to 2, as
            // end lines are exclusive.
            cs = a->columnStart, ce = a->columnEnd, rs = a->rowStart, re = a->rowEnd;
        }
    const int32_t js = readLayoutEnum<GridAlignSelf>(node, "justify-self", getGridJustifySelf(child), logger);
    const int32_t as = readLayoutEnum<GridAlignSelf>(node, "align-self", getGridAlignSelf(child), logger);
    const int32_t order = node.readInt("order", getFlexOrder(child), logger);
    setGridColumnStart(child, cs);
    setGridColumnEnd(child, ce);
    setGridRowStart(child, rs);
    setGridRowEnd(child, re);
    setGridJustifySelf(child, js);
    setGridAlignSelf(child, as);
    setGridOrder(child, order);
}

} // namespace qv
