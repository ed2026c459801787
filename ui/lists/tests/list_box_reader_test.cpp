// The class tables and resource-text readers of the list box base, the
// list box, the row layout and the list row, and their registrations.
#include <gtest/gtest.h>

#include <string>

#include "list_box_fixture.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_view.h"

namespace qv::test {
namespace {

// Searches the table's own properties first, then the ones it defines for children, so a key
// present in both lists gives the own property. The scan compares text through sv() and returns
// null when neither list has the key. The result points into the table and must not be deleted.
const PropertyBase* findProperty(const PropertyTable* table, const char* key) {
    const PropertyList& own = table->ownProperties();
    for (uint32_t i = 0; i < own.size(); ++i)
        if (own.at(i)->key().sv() == key) return own.at(i);
    const PropertyList& child = table->childLayoutProperties();
    for (uint32_t i = 0; i < child.size(); ++i)
        if (child.at(i)->key().sv() == key) return child.at(i);
    return nullptr;
}

// Builds a property context for the widget and lets the property itself judge whether the value is
// its default. An unknown key gives false, so a misspelt key fails an EXPECT_TRUE instead of
// passing unnoticed.
bool atDefault(QVWidget* w, const char* key) {
    const PropertyBase* p = findProperty(w->getProperties(), key);
    if (!p) return false;
    PropertyContext c;
    c.initForWidget(w, nullptr, p, -1);
    return p->isDefaultValue(c);
}

// Positions are counted from the size of the scroll container's table, so the eight rows must sit
// at first to first + 7 in exactly this order. A property added to the scroll container moves both
// sides and leaves the test valid; one inserted between these rows breaks it.
TEST_F(ListBoxTest, TheBaseTableListsItsRowsAfterTheScrollContainers) {
    const PropertyTable* table = listBoxBasePropertyTable();
    const uint32_t first = scrollContainerPropertyTable()->ownProperties().size();
    const char* const rows[][3] = {
        {"column-spacing", "Column Spacing", "Spacing between columns. Default uses skin spacing."},
        {"row-spacing", "Row Spacing", "Spacing between rows. Default uses skin spacing."},
        {"column-sizing", "Column Sizing", "Column resize mode via mouse."},
        {"show-header", "Show Header", "Show the column header."},
        {"paint-row-spaces", "Paint Row Spaces", "Paint row spaces if supported by the skin."},
        {"paint-column-spaces", "Paint Column Spaces", "Paint column spaces if supported by the skin."},
        {"column-distribution", "Column Distribution", "Column layout distribution."},
        {"columns", "Columns", "Column definitions for the list."},
    };
    // Asserted rather than expected, because the loop below indexes up to first + 7.
    ASSERT_EQ(table->ownProperties().size(), first + 8);
    for (uint32_t i = 0; i < 8; ++i) {
        const PropertyBase* p = table->ownProperties().at(first + i);
        EXPECT_EQ(p->key().sv(), rows[i][0]);
        EXPECT_EQ(p->displayName().sv(), rows[i][1]);
        EXPECT_EQ(p->description().sv(), rows[i][2]);
    }
    EXPECT_EQ(findProperty(table, "column-spacing")->hints(), 0x10u);
    // Index first + 7 is the last of the rows above, "columns".
    EXPECT_TRUE(table->ownProperties().at(first + 7)->isList());
    ASSERT_EQ(table->inflateTargets().size(), 1u);
    EXPECT_EQ(table->inflateTargets()[0]->name().sv(), "header");

    const PropertyTable* box = listBoxPropertyTable();
    // The list box repeats the base's layout and appends one property: first + 8 entries from the
    // base, then "row-distribution" at index first + 8.
    ASSERT_EQ(box->ownProperties().size(), first + 9);
    EXPECT_EQ(box->ownProperties().at(first + 8)->key().sv(), "row-distribution");
    ASSERT_EQ(box->inflateTargets().size(), 2u);
    EXPECT_EQ(box->inflateTargets()[1]->name().sv(), "list-layout");
    EXPECT_NE(findProperty(listRowPropertyTable(), "column-span"), nullptr);
    // "column-exclude" must be a child layout property because it is written on a cell inside the
    // row, not on the row itself.
    EXPECT_TRUE(findProperty(listRowPropertyTable(), "column-exclude")->isChildLayout());
}

// The table gives the reported and the effective spacing separately, since they differ when no
// explicit value is set: "wide" reports kUnsetLength while the effective spacing is the skin's 5.
// With scale 1.5, "4" becomes 4 * 1.5 = 6, but "4px" stays 4.
TEST_F(ListBoxTest, SpacingsReadAsLengthsAndReportTheSkinAsUnset) {
    QVListBox fresh;
    EXPECT_TRUE(atDefault(&fresh, "column-spacing")) << "omitted from the property text";
    EXPECT_TRUE(atDefault(&fresh, "row-spacing"));
    struct Case {
        const char* text;
        float scale;
        int32_t reported, effective;
    } cases[] = {
        {"4", 1.5f, 6, 6},               // design pixels scaled by the DPI
        {"4px", 1.5f, 4, 4},             // device pixels as they stand
        {"wide", 1.0f, kUnsetLength, 5}, // not a number: the skin spacing
        {"", 1.0f, 9, 9},                // an empty value changes nothing
    };
    for (const Case& c : cases) {
        // A new list box for each case keeps the scale and spacing of one case out of the next.
        QVListBox lb;
        lb.setScale(c.scale, true);
        // The 9 is there to tell a reset from no change: a reset shows the skin's 5, an ignored
        // value still shows 9. It is set after the scale, and before the text is read.
        lb.setColumnSpacing(9);
        ASSERT_TRUE(inflate(&lb, std::string("column-spacing ") + c.text + "\n")) << c.text;
        EXPECT_EQ(lb.reportedColumnSpacing(), c.reported) << c.text;
        EXPECT_EQ(lb.getColumnSpacing(), c.effective) << c.text;
    }
}

TEST_F(ListBoxTest, ColumnsAreReadByNameAndASecondReadingRenamesOnlyTheFirst) {
    // Four children stand under "columns", but "columnx" is not an exact match, so three columns
    // result and Date takes index 2 rather than 3.
    auto* lb = jx::typedObjectCast<QVListBox>(load("QVListBox\n\tcolumns\n\t\tcolumn\n\t\t\tname Name\n"
                                                   "\t\tcolumn\n\t\t\tname Size\n\t\t\texpand true\n"
                                                   "\t\tcolumnx\n\t\t\tname Skipped\n"
                                                   "\t\tcolumn\n\t\t\tname Date\n\t\t\thidden true\n"));
    ASSERT_NE(lb, nullptr);
    ASSERT_EQ(lb->columnCount(), 3);
    EXPECT_EQ(lb->columns()[0].name.sv(), "Name");
    EXPECT_EQ(lb->columns()[1].name.sv(), "Size");
    EXPECT_EQ(lb->columns()[2].name.sv(), "Date");
    EXPECT_FALSE(lb->columns()[0].isExpand());
    EXPECT_TRUE(lb->columns()[1].isExpand());
    EXPECT_TRUE(lb->columns()[2].isHidden());
    // One description against three columns: column 0 gets the new name, the count stays 3, and
    // Size keeps both its name and its expand flag. Reading never shortens the list here.
    ASSERT_TRUE(inflate(lb, "columns\n\tcolumn\n\t\tname Title\n"));
    ASSERT_EQ(lb->columnCount(), 3);
    EXPECT_EQ(lb->columns()[0].name.sv(), "Title");
    EXPECT_EQ(lb->columns()[1].name.sv(), "Size");
    EXPECT_TRUE(lb->columns()[1].isExpand());
    ASSERT_TRUE(inflate(lb, "columns\n\tother 1\n"));
    EXPECT_EQ(lb->columnCount(), 3) << "no column children: nothing changes";
}

TEST_F(ListBoxTest, EnumerationsMatchNamesExactly) {
    // The two "column" children carry no properties, yet each still makes a column, which gives
    // the weight checks below something to look at.
    auto* lb = jx::typedObjectCast<QVListBox>(load("QVListBox\n\tcolumns\n\t\tcolumn\n\t\tcolumn\n"
                                                   "\tcolumn-sizing full-adaptive\n"
                                                   "\tcolumn-distribution Gravity\n"));
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->getColumnSizing(), ColumnSizing::FullAdaptive);
    for (const ListColumn& c : lb->columns()) EXPECT_DOUBLE_EQ(c.sizeOrWeight, 1.0);
    EXPECT_EQ(lb->getColumnDistribution(), LayoutDistribution::Gravity) << "\"Gravity\" keeps the value";
    // 0.5 is a marker that differs from the 1.0 seen above. Moving from full-adaptive to
    // header-adaptive stays among the adaptive modes, so the weights must survive; a reset would
    // bring back 1.0.
    for (ListColumn& c : lb->columns()) c.sizeOrWeight = 0.5;
    ASSERT_TRUE(inflate(lb, "column-sizing header-adaptive\ncolumn-distribution equal\n"));
    EXPECT_EQ(lb->getColumnSizing(), ColumnSizing::HeaderAdaptive);
    for (const ListColumn& c : lb->columns()) EXPECT_DOUBLE_EQ(c.sizeOrWeight, 0.5) << "same class";
    EXPECT_EQ(lb->getColumnDistribution(), LayoutDistribution::Equal);
    // The capitals keep this from matching, so the mode set by the previous text stays in force.
    ASSERT_TRUE(inflate(lb, "column-sizing Full-Fixed\n"));
    EXPECT_EQ(lb->getColumnSizing(), ColumnSizing::HeaderAdaptive);
}

// The reader applies the stored showHeader to the header even when the text does not mention it.
// Acting only when "show-header" is present would leave the header hidden here.
TEST_F(ListBoxTest, AnAbsentShowHeaderStillAppliesTheHeadersVisibility) {
    QVListBox lb;
    // Writing the field directly bypasses setShowHeader, which is how the flag and the header's
    // visibility come to disagree.
    lb.showHeader = 1; // stored, but the header was never shown
    ASSERT_EQ(lb.header.getVisibility(), QVWidget::kGone);
    ASSERT_TRUE(inflate(&lb, "paint-column-spaces true\n"));
    EXPECT_EQ(lb.header.getVisibility(), QVWidget::kVisible);
    EXPECT_TRUE(lb.getPaintColumnSpaces());
}

TEST_F(ListBoxTest, TheListBoxReadsItsRowLayoutAndTheHeaderAsInnerParts) {
    // "list-layout" and "header" configure parts the list box already contains, while "QVListRow"
    // creates a new child. The column properties are written on the cells, but it is the row that
    // reads them back.
    auto* lb = jx::typedObjectCast<QVListBox>(load("QVListBox\n\trow-distribution equal\n"
                                                   "\tlist-layout\n\t\tspacing 7px\n\t\tpadding 3px\n"
                                                   "\theader\n\t\tid head\n"
                                                   "\tpaint-row-spaces true\n"
                                                   "\tQVListRow\n\t\tcross-axis-align end\n"
                                                   "\t\tQVWidget\n\t\t\tcolumn-span 2\n"
                                                   "\t\tQVWidget\n\t\t\tcolumn-exclude true\n"));
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->getRowDistribution(), LayoutDistribution::Equal);
    EXPECT_EQ(lb->rowLayout.getEffectiveSpacing(), 7);
    EXPECT_EQ(lb->header.id, QVID("head"));
    // "paint-row-spaces" is set on the list box, yet it takes effect on the inner row layout.
    EXPECT_TRUE(lb->rowLayout.getPaintSpaces());
    // A count of 1 also shows that the "list-layout" and "header" nodes added no child of their
    // own.
    ASSERT_EQ(lb->rowLayout.childCount(), 1) << "children land in the row layout";
    auto* row = jx::typedObjectCast<QVListRow>(lb->rowLayout.firstChild());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->listBox, lb);
    EXPECT_EQ(row->getCrossAxisAlign(), CrossAxisAlign::End);
    EXPECT_EQ(QVListRow::childColumnSpan(row->getChildAt(0)), 2);
    EXPECT_TRUE(QVListRow::childColumnExclude(row->getChildAt(1)));
    // The first cell has no "column-exclude", so this checks the default and that the second
    // cell's value did not spread.
    EXPECT_FALSE(QVListRow::childColumnExclude(row->getChildAt(0)));
}

TEST_F(ListBoxTest, TheThreeTypesAreRegisteredInOrderWithTheirTables) {
    const WidgetFactoryRegistry& r = processWidgetFactories();
    const WidgetFactoryEntry* row = r.findFactory("QVListRow");
    const WidgetFactoryEntry* layout = r.findFactory("QVListBoxLayout");
    const WidgetFactoryEntry* box = r.findFactory("QVListBox");
    // Asserted because the lines below dereference all three entries.
    ASSERT_TRUE(row && layout && box);
    // Entry addresses stand in for registration order, which means something only while the
    // registry keeps its entries in one array.
    EXPECT_LT(row, layout);
    EXPECT_LT(layout, box);
    EXPECT_EQ(row->valueType, 0);
    EXPECT_EQ(box->valueType, 0);
    EXPECT_EQ(row->properties, listRowPropertyTable());
    EXPECT_EQ(box->properties, listBoxPropertyTable());
    // The layout type registers with the plain box layout's table. Only the table's address is
    // compared, so a temporary object is enough to obtain it.
    EXPECT_EQ(layout->properties, QVBoxLayout().getProperties());
    // The factory hands back a raw pointer without a parent, so the test deletes it itself.
    QVWidget* made = box->create();
    EXPECT_EQ(made->getTypeId(), QVListBox::staticTypeId());
    const std::vector<const char*> chain = made->typeNameChain();
    // The base class sits at index 4 of six names, directly before the last; the size is asserted
    // so that the index is valid.
    ASSERT_EQ(chain.size(), 6u);
    EXPECT_STREQ(chain[4], "QVListBoxBase");
    delete made;
    // The fixture's constructor has already registered the types, so this repeat must add nothing.
    // The same rule lets the fixture register them for each test in one process-wide registry.
    const size_t before = r.entryCount();
    registerListWidgets(processWidgetFactories());
    EXPECT_EQ(r.entryCount(), before) << "once";
}

} // namespace
} // namespace qv::test
