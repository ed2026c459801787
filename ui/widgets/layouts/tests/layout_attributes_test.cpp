// The flex box and the grid read from resource text: their own attributes,
// their children's item attributes, their class tables and registration,
// and a panel of both laid out, painted and clicked.
#include <gtest/gtest.h>

#include "base/process_services.h"
#include "render/draw_list.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_loading.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/grid.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

class LayoutAttributesTest : public StandardWidgetsTest {
protected:
    // Gives null when the loaded root is not a T, so callers assert on the result before using it.
    template <class T> T* loadAs(const std::string& text) { return jx::typedObjectCast<T>(load(text)); }
};

TEST_F(LayoutAttributesTest, FlexBoxAndItemAttributes) {
    // The text mixes plain values with ones that must be adjusted or refused: a capitalized name,
    // a fractional gap, and grow and shrink factors out of range.
    auto* box =
        loadAs<QVFlexBox>("QVFlexBox\n\tdirection column-reverse\n\twrap wrap-reverse\n"
                          "\tjustify-content space-evenly\n\talign-items end\n\talign-content Center\n"
                          "\tmain-gap 8px\n\tcross-gap 7.9\n"
                          "\tQVButton\n\t\tflex-grow 2\n\t\torder -1\n"
                          "\tQVButton\n\t\tflex-grow 300\n\t\tflex-shrink -1\n\t\talign-self center\n"
                          "\t\tflex-basis 40\n");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getDirection(), QVFlexBox::kColumnReverse);
    EXPECT_EQ(box->getWrap(), QVFlexBox::kWrapReverse);
    EXPECT_EQ(box->getJustifyContent(), QVFlexBox::kJustifySpaceEvenly);
    EXPECT_EQ(box->getAlignItems(), QVFlexBox::kItemsEnd);
    EXPECT_EQ(box->getAlignContent(), QVFlexBox::kContentStretch) << "names are case-sensitive";
    EXPECT_EQ(box->getMainGap(), 8);
    // Gaps are whole pixels and the fraction is cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(box->getCrossGap(), 7);
    QVWidget* a = box->firstChild();
    QVWidget* b = box->lastChild();
    EXPECT_EQ(getFlexGrow(a), 2.0f);
    EXPECT_EQ(getFlexOrder(a), -1);
    // The first button sets only its grow factor and order. Its shrink factor must still read 1
    // and its basis -1, not zeros from freshly created item data.
    EXPECT_EQ(getFlexShrink(a), 1.0f) << "the first setter starts from the defaults";
    EXPECT_EQ(getFlexBasis(a), -1);
    // Out-of-range factors are clamped: 300 stops at the upper limit and -1 is raised to 0. The
    // limit is an exact binary fraction, so comparing floats for equality works.
    EXPECT_EQ(getFlexGrow(b), 255.98828125f);
    EXPECT_EQ(getFlexShrink(b), 0.0f);
    EXPECT_EQ(getFlexAlignSelf(b), 3);
    EXPECT_EQ(getFlexBasis(b), 40);

    // Gaps: a word stores 0, an empty text changes nothing, no DPI scaling.
    box->setScale(2.0f, true);
    auto* gaps = loadAs<QVFlexBox>("QVFlexBox\n\tmain-gap wide\n\tcross-gap 8\n");
    ASSERT_NE(gaps, nullptr);
    EXPECT_EQ(gaps->getMainGap(), 0);
    EXPECT_EQ(gaps->getCrossGap(), 8);
    // The gap is 0 at this point, so it is set to 5 first. Otherwise an empty text that wrongly
    // stored 0 would go unnoticed.
    gaps->setMainGap(5);
    QVNode* node = QVNode::create("QVFlexBox");
    // The node is built by hand and holds just this one attribute with an empty value. Passing it
    // to onInflate applies it to the existing box, whose earlier value can then be compared.
    node->addChild("main-gap")->value().setString(jx::ImmutableString(""));
    ResourceNode info;
    info.node = node;
    jx::Logger& logger = threadLogger();
    info.logger = &logger;
    gaps->onInflate(&info);
    EXPECT_EQ(gaps->getMainGap(), 5);
    // The test created this node and frees it, but only after onInflate has finished reading
    // through info.
    delete node;
}

TEST_F(LayoutAttributesTest, GridAndItemAttributesInReadingOrder) {
    // In both buttons the column lines come before grid-area in the text, so the area name meets
    // lines that are already stored. "b" replaces them, while "nowhere" matches no area and leaves
    // them alone.
    auto* grid = loadAs<QVGrid>(
        "QVGrid\n\tgrid-template-columns 100px 10em 1fr\n\tgrid-template-rows repeat(2, 30px)\n"
        "\tgrid-auto-columns 100px 200px\n\tgrid-auto-rows bad\n"
        "\tgrid-template-areas a a b / a a b\n\tgrid-auto-flow column-dense\n"
        "\tjustify-items center\n\talign-items end\n\tjustify-content space-around\n"
        "\talign-content stretch\n\tcolumn-gap 6\n\trow-gap 4px\n"
        "\tQVButton\n\t\tgrid-column-start 2\n\t\tgrid-area b\n\t\tjustify-self end\n\t\torder 5000\n"
        "\tQVButton\n\t\tgrid-column-start 2\n\t\tgrid-column-end 4\n\t\tgrid-area nowhere\n"
        "\t\tgrid-row-start -200\n\t\talign-self start\n");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->templateColumns.size(), 2u) << "the tracks before the fault stay";
    // The unit "em" is the fault, but the number before it has already been taken as a plain
    // length of 10.
    EXPECT_EQ(grid->templateColumns[1].maximum.value, 10.0f);
    EXPECT_EQ(grid->templateRows.size(), 2u);
    // The automatic size is a single track size, so only the first of the two listed tracks is
    // used.
    EXPECT_EQ(grid->autoColumns.minimum.value, 100.0f);
    EXPECT_EQ(grid->autoRows.minimum.kind, kBreadthAuto) << "a bad list leaves the auto size";
    ASSERT_EQ(grid->areas.size(), 2u);
    EXPECT_EQ(grid->getAutoFlow(), QVGrid::kFlowColumnDense);
    EXPECT_EQ(grid->getJustifyItems(), QVGrid::kItemsCenter);
    EXPECT_EQ(grid->getAlignItems(), QVGrid::kItemsEnd);
    EXPECT_EQ(grid->getJustifyContent(), QVGrid::kContentSpaceAround);
    EXPECT_EQ(grid->getAlignContent(), QVGrid::kContentStretch);
    EXPECT_EQ(grid->getColumnGap(), 6);
    EXPECT_EQ(grid->getRowGap(), 4);
    QVWidget* a = grid->firstChild();
    QVWidget* b = grid->lastChild();
    EXPECT_EQ(getGridColumnStart(a), 3) << "a named area wins over the lines";
    EXPECT_EQ(getGridColumnEnd(a), 4);
    EXPECT_EQ(getGridRowStart(a), 1);
    EXPECT_EQ(getGridRowEnd(a), 3);
    EXPECT_EQ(getGridJustifySelf(a), 4);
    EXPECT_EQ(getFlexOrder(a), 2047);
    EXPECT_EQ(getGridColumnStart(b), 2) << "an unknown area keeps the lines";
    EXPECT_EQ(getGridColumnEnd(b), 4);
    EXPECT_EQ(getGridRowStart(b), -127);
    EXPECT_EQ(getGridAlignSelf(b), 2);
}

TEST_F(LayoutAttributesTest, TablesAndRegistration) {
    // One expected property. The value is the text read from a container or child on which nothing
    // has been set, so it pins the default. Rows are compared by position, so their order here
    // must follow the order in the property tables.
    struct Row {
        const char* key;
        const char* name;
        const char* description;
        const char* value;
    };
    const Row flexOwn[] = {
        {"direction", "Direction", "Main axis direction for flex layout.", "row"},
        {"wrap", "Wrap", "Whether flex items wrap onto multiple lines.", "nowrap"},
        {"justify-content", "Justify Content", "Distribution of items along the main axis.", "start"},
        {"align-items", "Align Items", "Default cross-axis alignment for items.", "stretch"},
        {"align-content", "Align Content", "Distribution of lines along the cross axis.", "stretch"},
        {"main-gap", "Main Gap", "Gap between items along the main axis.", "0"},
        {"cross-gap", "Cross Gap", "Gap between lines along the cross axis.", "0"},
    };
    const Row flexChild[] = {
        {"flex-grow", "Flex Grow", "Flex grow factor for this item.", "0"},
        {"flex-shrink", "Flex Shrink", "Flex shrink factor for this item.", "1"},
        {"flex-basis", "Flex Basis", "Initial main size before flex distribution (-1 = auto).", "-1"},
        {"align-self", "Align Self", "Cross-axis alignment override for this item.", "auto"},
        {"order", "Order", "Layout order override for this item.", "0"},
    };
    const Row gridOwn[] = {
        {"grid-auto-flow", "Auto Flow", "Direction and density of auto-placement algorithm.", "row"},
        {"justify-items", "Justify Items", "Default inline-axis alignment for grid items.", "stretch"},
        {"align-items", "Align Items", "Default block-axis alignment for grid items.", "stretch"},
        {"justify-content", "Justify Content", "Distribution of columns within the container.", "start"},
        {"align-content", "Align Content", "Distribution of rows within the container.", "start"},
        {"column-gap", "Column Gap", "Gap between columns.", "0"},
        {"row-gap", "Row Gap", "Gap between rows.", "0"},
    };
    // Align-self and order also occur among the flex box's child rows, but align-self has a
    // different description here, so the two lists cannot share that row.
    const Row gridChild[] = {
        {"grid-column-start", "Column Start",
         "Grid column start line (0=auto, positive=line, negative=span).", "0"},
        {"grid-column-end", "Column End", "Grid column end line (0=auto, positive=line, negative=span).",
         "0"},
        {"grid-row-start", "Row Start", "Grid row start line (0=auto, positive=line, negative=span).", "0"},
        {"grid-row-end", "Row End", "Grid row end line (0=auto, positive=line, negative=span).", "0"},
        {"justify-self", "Justify Self", "Inline-axis alignment override for this item.", "auto"},
        {"align-self", "Align Self", "Block-axis alignment override for this item.", "auto"},
        {"order", "Order", "Layout order override for this item.", "0"},
    };
    // Compares one container with its expected rows. A failed ASSERT ends only this lambda, so the
    // other container is still checked.
    auto check = [](QVWidget& container, const Row* own, size_t ownCount, const Row* child, size_t childCount,
                    const char* owner) {
        const PropertyTable* table = container.getProperties();
        // A container's own list starts with the properties common to widgets, and its additions
        // follow them. The expected count and the index of each own row are therefore offset by
        // base.size(). The child-layout list has no such prefix.
        const PropertyList& base = widgetPropertyTable()->ownProperties();
        ASSERT_EQ(table->ownProperties().size(), base.size() + ownCount) << owner;
        ASSERT_EQ(table->childLayoutProperties().size(), childCount) << owner;
        // Child rows are read from a child within its container, so a button is inserted before
        // the loop runs.
        auto* kid = new QVButton;
        container.insertChild(kid, 0, nullptr, 0);
        PropertyContext c;
        // One index runs through both lists, own rows first. For the flex box, i = 6 is its last
        // own row and i = 7 is child[0].
        for (size_t i = 0; i < ownCount + childCount; ++i) {
            const bool isChild = i >= ownCount;
            const Row& r = isChild ? child[i - ownCount] : own[i];
            const PropertyBase* p = isChild ? table->childLayoutProperties().at(uint32_t(i - ownCount))
                                            : table->ownProperties().at(uint32_t(base.size() + i));
            EXPECT_EQ(p->key(), r.key);
            EXPECT_EQ(p->displayName(), r.name);
            EXPECT_EQ(p->description(), r.description);
            // Child-layout rows name QVWidget as their owner, not the container that provides
            // them.
            EXPECT_EQ(p->ownerClassName(), isChild ? "QVWidget" : owner) << r.key;
            EXPECT_EQ(p->isChildLayout(), isChild) << r.key;
            if (isChild)
                c.initForWidget(kid, &container, p, 0);
            else
                c.initForWidget(&container, nullptr, p, 0);
            jx::ImmutableString text;
            p->getValueText(c, text, false);
            EXPECT_EQ(text.sv(), r.value) << r.key;
        }
        // A child-layout row writes through to the child's word.
        const PropertyBase* last = table->childLayoutProperties().at(uint32_t(childCount - 1));
        c.initForWidget(kid, &container, last, 0);
        jx::Variant v;
        v.setInt(-3);
        EXPECT_TRUE(last->setValueVariant(c, v));
        // The last child row is "order" in both tables, which is why getFlexOrder can read the
        // result for the grid too.
        EXPECT_EQ(getFlexOrder(kid), -3);
    };
    // The counts passed below are written by hand, because the arrays reach the lambda as pointers
    // without a length. Adding a property means changing the array and its count together.
    QVFlexBox flex;
    check(flex, flexOwn, 7, flexChild, 5, "QVFlexBox");
    QVGrid grid;
    check(grid, gridOwn, 7, gridChild, 7, "QVGrid");

    WidgetFactoryRegistry& registry = processWidgetFactories();
    const WidgetFactoryEntry* f = registry.findFactory("QVFlexBox");
    const WidgetFactoryEntry* g = registry.findFactory("QVGrid");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(f->valueType, 0);
    EXPECT_EQ(f->properties, flexBoxPropertyTable());
    EXPECT_EQ(g->properties, gridPropertyTable());
    EXPECT_EQ(g->typeId, QVGrid::staticTypeId());
    // Subtracting the pointers is meaningful only because both entries lie in one contiguous
    // array. The test fixes their registration order as well as their presence.
    EXPECT_EQ(int32_t(g - f), 1) << "the grid right after the flex box";
    QVID id;
    EXPECT_EQ(flex.getCssTypeId(id), QVID("QVFlexBox"));
    EXPECT_EQ(grid.getCssTypeId(id), QVID("QVGrid"));
    // The flow direction is a field of several bits inside flags2, so it is masked out and shifted
    // down before the comparison.
    EXPECT_EQ((flex.flags2 & QVWidget::kFlowDirectionMask) >> QVWidget::kFlowDirectionShift, 1u);
    EXPECT_EQ(grid.getGravity(), 15u);
}

// Two roots in one text. The flex box holds eight buttons of 100 by 50, and only the last may
// grow; its maximum width of 1000 is well above the 240 it reaches. The grid's three widgets have
// no size of their own and are placed by area name. The expected numbers in checkPanel are derived
// from these values.
constexpr const char* kPanel =
    "QVFlexBox\n\tid tiles\n\tdirection row\n\twrap wrap\n\tmain-gap 10\n\tcross-gap 10\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n"
    "\tQVButton\n\t\tid last\n\t\tflex-grow 1\n\t\tlp\n\t\t\twidth 100\n\t\t\theight 50\n\t\t\tmax-width "
    "1000\n"
    "QVGrid\n\tid form\n\tgrid-template-columns 100px 1fr 2fr\n\tcolumn-gap 10\n"
    "\tgrid-template-areas head head head / side main main\n"
    "\tQVWidget\n\t\tid head\n\t\tgrid-area head\n"
    "\tQVWidget\n\t\tid side\n\t\tgrid-area side\n"
    "\tQVWidget\n\t\tid main\n\t\tgrid-area main\n";

// Loads the same panel with and without padding. Widget rectangles are enlarged by pad on each
// side and child positions are read relative to the content area, so one set of expected numbers
// serves both tests.
class LayoutPanelTest : public StandardWidgetsTest {
protected:
    // pad must have its final value before this runs, since the outer rectangles are computed from
    // it. The content areas are then 350 by 200 for the box and 330 by 100 for the grid. The grid
    // starts at y = 300, below the box, so the two do not overlap when a button is clicked.
    void loadPanel() {
        ASSERT_TRUE(widgetsReader().loadResourceText(panel, kPanel));
        box = jx::typedObjectCast<QVFlexBox>(panel->getWidget(QVID("tiles")));
        grid = jx::typedObjectCast<QVGrid>(panel->getWidget(QVID("form")));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(grid, nullptr);
        box->setRect({0, 0, 350 + pad * 2, 200 + pad * 2});
        grid->setRect({0, 300, 330 + pad * 2, 100 + pad * 2});
        settle();
    }
    // Runs a layout and then a paint pass. The draw list is thrown away; the tests look only at
    // the resulting rectangles and events.
    void settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    jx::Rect inContent(QVWidget* w) const {
        const jx::Rect r = w->getRect();
        return {r.x - pad, r.y - pad, r.width, r.height};
    }
    // Expects the box at the width loadPanel gave it and leaves it wider, so it is meant to run
    // once per loaded panel.
    void checkPanel() {
        QVWidget* last = box->getWidget(QVID("last"));
        EXPECT_EQ(inContent(box->firstChild()), (jx::Rect{0, 0, 100, 60}));
        EXPECT_EQ(inContent(box->getChildAt(3)).y, 70) << "lines of 3, 3 and 2";
        EXPECT_EQ(inContent(box->getChildAt(6)).y, 140);
        // The last line uses 100 + 10 + 100 = 210 of 350. The one growing button takes the other
        // 140, ending at 240 wide.
        EXPECT_EQ(inContent(last), (jx::Rect{110, 140, 240, 60}));
        // The header spans the three columns and both gaps. Its height is 0 because nothing in its
        // row has a height.
        EXPECT_EQ(inContent(grid->getWidget(QVID("head"))), (jx::Rect{0, 0, 330, 0}));
        const jx::Rect side = inContent(grid->getWidget(QVID("side")));
        const jx::Rect main = inContent(grid->getWidget(QVID("main")));
        EXPECT_EQ(side.x, 0);
        EXPECT_EQ(side.width, 100);
        // The main area starts after the 100 wide column and one gap, and runs to the right edge
        // of the content.
        EXPECT_EQ(main.x, 110);
        EXPECT_EQ(main.x + main.width, 330);
        EXPECT_EQ(main.y, side.y);

        // The click is given in root coordinates, while the rectangles compared above are relative
        // to the parent.
        const jx::Rect r = last->getRectInRoot();
        click(r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ(panel->countFrom(kEventClick, last), 1);

        // At 460 four buttons fit, 4 * 100 + 3 * 10 = 430, and a fifth would need 540. The eight
        // buttons then form two lines of four, with child 4 opening the line that ends with the
        // last button.
        box->setRect({0, 0, 460 + pad * 2, 200 + pad * 2});
        settle();
        EXPECT_EQ(inContent(box->getChildAt(3)).y, 0) << "four children on each line";
        EXPECT_EQ(inContent(box->getChildAt(4)).y, inContent(last).y);
    }
    QVFlexBox* box = nullptr;
    QVGrid* grid = nullptr;
    // Padding per side that the style sheet in use gives the box and the grid; 0 when there is
    // none.
    int32_t pad = 0;
};

TEST_F(LayoutPanelTest, FlexAndGridPanelWithoutStyles) {
    loadPanel();
    checkPanel();
    // The grid's columns by their tracks: 100, 70 and 140 at 0, 110 and 190.
    GridTracks tracks;
    // Repeats the column calculation on a separate track list. Positions follow from the sizes, so
    // the order is build, expand, align. After the fixed column and two gaps, 330 - 100 - 20 = 210
    // is left for three fractions, 70 each. The positions are 100 + 10 = 110 and 110 + 70 + 10 =
    // 190.
    buildGridTracks(tracks, 3, grid->templateColumns, grid->autoColumns);
    expandFlexibleTracks(tracks, 330, 10);
    alignGridTracks(tracks, 330, 10, 0);
    EXPECT_EQ(tracks[0].baseSize, 100);
    EXPECT_EQ(tracks[1].baseSize, 70);
    EXPECT_EQ(tracks[2].baseSize, 140);
    EXPECT_EQ(tracks[1].position, 110);
    EXPECT_EQ(tracks[2].position, 190);
}

TEST_F(LayoutPanelTest, FlexAndGridPanelStyledByTheEngine) {
    css::StyleContextHolder holder;
    panel->flags2 |= QVWidget::kOwnStyleContext;
    // The flag is set first and the context created next, because the style sheet below is loaded
    // into holder.context.
    holder.ensureOwnContext(*panel);
    ASSERT_TRUE(css::loadStyleSheetText(static_cast<css::EngineStyleContext*>(holder.context),
                                        "QVFlexBox { padding: 5px } QVGrid { padding: 5px }", 1));
    // Must equal the padding in the style sheet and be set before loadPanel, which sizes both
    // widgets from it.
    pad = 5;
    loadPanel();
    panel->resolveStyle();
    // loadPanel has already done a layout, but the styles are resolved after it. The children must
    // be laid out again with the padding before their positions are checked.
    settle();
    EXPECT_EQ(box->padding[0], 5) << "the type selector reached the box";
    EXPECT_EQ(grid->padding[1], 5);
    checkPanel();
    // The holder is local to this test while the panel belongs to the fixture and lives longer, so
    // the two are separated before the holder is destroyed.
    holder.detach(*panel);
}

} // namespace
} // namespace qv::test
