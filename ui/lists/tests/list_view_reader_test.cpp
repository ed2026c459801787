// The list view's class table and resource-text reader, its registration,
// and the view end to end: read through the widgets reader, laid out in a
// 300 x 250 viewport of the headless back end, painted, and driven by
// posted pointer and key events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_view_fixture.h"
#include "ui/core/item_flags.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/lists/lists_library.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/text/label.h"
#include "ui/text/tests/draw_record.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/scroll_container.h"

namespace qv::test {
namespace {

class ListViewReader : public ListViewTest {};

// A table's own list begins with the rows of its base table, so the list box's size is the index
// of the first key that the view adds. Inserting or reordering keys shifts the positions tested
// here.
TEST_F(ListViewReader, TheTableAddsElevenBoolKeysAfterTheListBoxRows) {
    const PropertyTable* table = listViewPropertyTable();
    const size_t first = listBoxPropertyTable()->ownProperties().size();
    const char* keys[] = {
        "click-expand",      "tree",          "select-on-hover", "selectable", "multiselect",
        "key-cycle",         "gamepad-cycle", "consume-arrows",  "tree-lines", "indent-first-level",
        "no-key-focus-items"};
    ASSERT_EQ(table->ownProperties().size(), first + 11);
    for (size_t i = 0; i < 11; ++i) {
        const PropertyBase* p = table->ownProperties().at(first + i);
        EXPECT_EQ(p->key().sv(), keys[i]) << i;
        EXPECT_EQ(p->kind(), kPropertyBool) << keys[i];
    }
    const PropertyBase* click = table->ownProperties().at(first);
    EXPECT_EQ(click->displayName().sv(), "Click Expand");
    EXPECT_EQ(click->description().sv(), "Expand tree with a single click");
    EXPECT_EQ(table->ownProperties().at(first + 9)->description().sv(),
              "Indent level-1 rows under their level-0 parents. Off for grouped lists whose top level is a "
              "heading.");
    EXPECT_EQ(table->ownProperties().at(first + 1)->displayName().sv(), "Is Tree");
}

// The two entry pointers are compared as addresses, which gives the registration order as long as
// the entries lie in one array.
TEST_F(ListViewReader, RegisteredWithValueTypeZeroBeforeTheVirtualList) {
    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVListView");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(e->properties, listViewPropertyTable());
    EXPECT_LT(e, processWidgetFactories().findFactory("QVListViewVirtual"));
    // The created view is never put into a panel, so the smart pointer is its sole owner.
    std::unique_ptr<QVWidget> w(e->create());
    EXPECT_NE(jx::typedObjectCast<QVListView>(w.get()), nullptr);
}

// The main value of each class as the property system reports it: the
// views' is the current row (a choice index), a row's its on/off state,
// the list boxes have none.
TEST_F(ListViewReader, TablesGiveTheMainValueCategory) {
    const struct {
        const char* name;
        PropertyTable* table;
        int32_t category;
    } cases[] = {
        {"QVListBoxBase", listBoxBasePropertyTable(), PropertyTable::kCategoryNone},
        {"QVListBox", listBoxPropertyTable(), PropertyTable::kCategoryNone},
        {"QVListView", listViewPropertyTable(), PropertyTable::kCategoryChoice},
        {"QVListViewVirtual", listViewVirtualPropertyTable(), PropertyTable::kCategoryChoice},
        {"QVTreeView", treeViewPropertyTable(), PropertyTable::kCategoryChoice},
        {"QVListRow", listRowPropertyTable(), PropertyTable::kCategoryOnOff},
    };
    // Naming the class in the message tells which row of the table failed.
    for (const auto& c : cases) EXPECT_EQ(c.table->category(), c.category) << c.name;
}

TEST_F(ListViewReader, KeysItemsAndTheInnerLayoutAreRead) {
    makeView();
    // The "items" key fills the view's own itemList, so that list has to be the source for the two
    // items to turn into rows.
    view->setSourceAndDelegate(&view->itemList, &cells, true);
    // Most values differ from what a plain view is likely to show by chance, and "list-layout" is
    // a nested block whose spacing of 3px has to arrive at the view's inner row layout.
    ASSERT_TRUE(inflate(view, "items\n\titem\n\t\ttext one\n\titem\n\t\ttext two\n"
                              "tree true\nmultiselect true\nclick-expand true\nkey-cycle true\n"
                              "gamepad-cycle true\ntree-lines true\nconsume-arrows false\n"
                              "select-on-hover true\nno-key-focus-items false\nrow-distribution available\n"
                              "list-layout\n\tspacing 3px\nindent-first-level false\n"));
    EXPECT_TRUE(view->getTree());
    EXPECT_TRUE(view->getMultiselect());
    EXPECT_TRUE(view->getClickExpand());
    EXPECT_TRUE(view->getKeyCycle());
    EXPECT_TRUE(view->getGamepadCycle());
    EXPECT_TRUE(view->getTreeLines());
    EXPECT_FALSE(view->getConsumeArrows());
    EXPECT_TRUE(view->getSelectOnHover());
    EXPECT_FALSE(view->getNoKeyFocusItems());
    EXPECT_EQ(view->getRowDistribution(), LayoutDistribution::Available);
    EXPECT_EQ(view->rowLayout.getSpacing(), 3);
    // "indent-first-level" is a property only.
    EXPECT_TRUE(view->getIndentFirstLevel());
    layout();
    // Two items were read and neither has children, so tree mode adds no further rows.
    EXPECT_EQ(rows().size(), 2u);
}

// Of the list tables only the two spacings declare a default (a fresh
// list's -5555 reads as no value); every other row of a fresh widget has a
// value, shown by the inspector and written in text. The list row's tables
// declare none.
TEST_F(ListViewReader, OnlyTheSpacingsDeclareADefault) {
    // Nothing is set on these widgets, so what they report are their initial values.
    QVListView fresh;
    QVListViewVirtual freshVirtual;
    QVListRow row;
    // Each table is paired with the one it extends. The virtual view extends the list box base
    // directly, so its base differs from that of the plain view.
    const struct {
        QVWidget* widget;
        PropertyTable* table;
        PropertyTable* base;
    } cases[] = {
        {&fresh, listBoxBasePropertyTable(), scrollContainerPropertyTable()},
        {&fresh, listBoxPropertyTable(), listBoxBasePropertyTable()},
        {&fresh, listViewPropertyTable(), listBoxPropertyTable()},
        {&freshVirtual, listViewVirtualPropertyTable(), listBoxBasePropertyTable()},
        {&row, listRowPropertyTable(), widgetPropertyTable()},
    };
    std::vector<std::string> atDefault;
    for (const auto& c : cases) {
        PropertyContext at;
        at.initForWidget(c.widget, nullptr, nullptr, 0);
        const PropertyList& own = c.table->ownProperties();
        // Inherited rows come first in a table's list; starting after the base's rows tests each
        // table's additions only, so a spacing is not collected again for the classes derived from
        // the one that declares it.
        for (uint32_t i = c.base->ownProperties().size(); i < own.size(); ++i) {
            const PropertyBase* p = own.at(i);
            // Child layouts and lists are left out of the comparison, which is about rows that
            // hold a single value.
            if (p->isChildLayout() || p->isList()) continue;
            if (p->isDefaultValue(at.withProperty(p, 0))) atDefault.emplace_back(p->key().sv());
        }
    }
    // The vectors are compared whole: one more key at its default fails the test, and so does a
    // change in the order of the two spacings.
    EXPECT_EQ(atDefault, (std::vector<std::string>{"column-spacing", "row-spacing"}));
    for (const char* key : {"column-exclude", "column-span"}) {
        bool found = false;
        const PropertyList& child = listRowPropertyTable()->childLayoutProperties();
        for (uint32_t k = 0; k < child.size(); ++k) {
            const PropertyBase* p = child.at(k);
            if (p->key().sv() != key) continue;
            found = true;
            // The cast that does not fit gives null, so the check works whether the key is a bool
            // or an integer. Its default has to be false or 0, and a key of some other type fails.
            const auto* b = dynamic_cast<const PropertyT<bool>*>(p);
            const auto* n = dynamic_cast<const PropertyT<int32_t>*>(p);
            EXPECT_TRUE((b && !b->defaultValue()) || (n && !n->defaultValue())) << key;
        }
        // Without this a renamed key would pass unnoticed, because the loop would simply skip
        // everything.
        EXPECT_TRUE(found) << key;
    }
}

// As clearing the selection does, "selectable false" keeps the current item.
TEST_F(ListViewReader, SelectableFalseEndsWithNoSelectionAndKeepsTheCurrentItem) {
    add("A");
    add("B");
    makeView();
    view->setValue(1);
    layout();
    // Row 1 is selected when the key is read, so there is a selection for it to clear.
    ASSERT_TRUE(inflate(view, "selectable false\n"));
    EXPECT_TRUE(view->selection.isSelectionEmpty());
    EXPECT_EQ(current(), item(1));
    // The value follows the selection and not the current item: it reads -1 although row 1 is
    // still current.
    EXPECT_EQ(view->getValue(), -1);
}

// A list view takes rows from its source only. The stray button must be gone from the panel, the
// view must have noted the refusal, and the item given beside it must still become a row.
TEST_F(ListViewReader, AButtonGivenInResourceTextIsRefusedAndDeleted) {
    QVWidget* w = load("QVListView\n\tid v\n\titems\n\t\titem\n\t\t\ttext a\n\tQVButton\n\t\tid stray\n");
    // The view is kept in a local and the fixture's `view` stays null, so the fixture's destructor
    // does not touch it.
    auto* v = jx::typedObjectCast<QVListView>(w);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(panel->getWidget(QVID("stray")), nullptr);
    EXPECT_TRUE(v->foreignChildLogged);
    // Rows are built during layout, so the child count means nothing before this.
    root()->layoutWindowTree();
    ASSERT_EQ(v->rowLayout.childCount(), 1);
    EXPECT_NE(jx::typedObjectCast<QVSubtreeLayout>(v->rowLayout.firstChild()), nullptr);
}

// ---- end to end ----

class LabelCellsDelegate : public FixedCellDelegate {
public:
    // Rows get a real label, so that painting gives glyphs to count, and separators a plain bar
    // without text. A widget offered for reuse is kept only if it is of the right kind: a label is
    // not reused for a separator, nor a bar for a text row.
    QVWidget* createItemWidget(ItemSource* source, ItemSourceViewer*, ItemIndex index, int32_t,
                               QVWidget* reuse, int32_t&) override {
        if (source->getItemFlags(index) & kItemSeparator) {
            if (reuse && !jx::typedObjectCast<QVLabel>(reuse)) return reuse;
            auto* bar = new QVWidget;
            // The bar has no content to take a size from, so it is given a fixed one.
            bar->setLayoutParams(fixedSize(100, 6));
            return bar;
        }
        auto* label = jx::typedObjectCast<QVLabel>(reuse);
        if (!label) label = new QVLabel;
        label->setText(source->getItemString(index, 0));
        return label;
    }
};

// Built on the list box fixture and not on the list view one, because here the view comes from
// resource text and shows its own item list, and input is posted through the root.
class ListViewEndToEnd : public ListBoxTest {
protected:
    void SetUp() override {
        // Skipping here leaves `view` null and the test body is not run, but TearDown() still is,
        // which is why it checks the pointer.
        if (!fonts.open()) GTEST_SKIP() << "no DejaVu Sans";
        setFrame(main, 0, 0, 300, 250);
        panel->setRect({0, 0, 300, 250});
        // Two closed groups: Colours with Red, Green and Blue, and Shapes with Circle, a separator
        // and Square. The later counts of glyph runs depend on exactly these items.
        view = jx::typedObjectCast<QVListView>(load(
            "QVListView\n\tid list\n\ttree true\n\tmultiselect true\n\ttree-lines true\n\titems\n"
            "\t\titem\n\t\t\ttext Colours\n\t\t\titem\n\t\t\t\ttext Red\n\t\t\titem\n\t\t\t\ttext Green\n"
            "\t\t\titem\n\t\t\t\ttext Blue\n"
            "\t\titem\n\t\t\ttext Shapes\n\t\t\titem\n\t\t\t\ttext Circle\n\t\t\titem\n\t\t\t\ttext -\n"
            "\t\t\titem\n\t\t\t\ttext Square\n"));
        ASSERT_NE(view, nullptr);
        view->setRect({0, 0, 300, 250});
        ASSERT_EQ(view->source(), &view->itemList);
        // The source stays the one the reader attached; the call is made to bring in the label
        // delegate.
        view->setSourceAndDelegate(&view->itemList, &labels, true);
        view->addEventHandler(
            [this](QVWidget* w, const WidgetEvent& e) {
                if (w == view) seen.push_back(e);
                return false;
            },
            this);
        layout();
    }
    // The panel's children are deleted here, while the fonts and the label delegate, members of
    // the fixture, still exist.
    void TearDown() override {
        if (view) view->removeEventHandlers(this);
        panel->deleteAllChildren();
    }
    ItemIndex item(int32_t row, ItemIndex parent = {}) {
        StringItemSource& s = view->itemList;
        return s.childAt(row, parent.isValid() ? parent : s.rootIndex());
    }
    QVSubtreeLayout* rowOf(const ItemIndex& i) { return view->rowOfItem(i, false); }
    // The centre of a widget in root coordinates, moved sideways by `dx`. It reads the widget's
    // rect, so a layout must have placed the widget first.
    WidgetPoint inside(QVWidget* w, int32_t dx = 0) {
        return QVWidget::convertBetween(w, {w->rect.width / 2 + dx, w->rect.height / 2}, root());
    }
    // The layout at the end makes rows that the click opened or closed current before the next
    // check.
    void clickAt(WidgetPoint p, int32_t mods = 0) {
        press(p.x, p.y, 1, mods);
        release(p.x, p.y, 1, mods);
        layout();
    }
    // Sends the press and the release of the key, then lays out, so a following lookup sees the
    // result.
    void keyDown(int32_t k, int32_t mods = 0, int32_t character = 0) {
        key(k, true, mods, character);
        key(k, false, mods, character);
        layout();
    }
    // Paints the whole window into a recording and counts the glyph operations that are not empty.
    // With one label per text row, the result is the number of text rows shown.
    size_t glyphRuns() {
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        size_t runs = 0;
        rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
            if (op == kOpGlyphs && readField<uint32_t>(p, 24) > 0) ++runs;
        });
        return runs;
    }
    // Only this row's own paint method is called, so rectangles drawn by rows elsewhere in the
    // list are not counted.
    size_t lineRects(QVSubtreeLayout* r) {
        RecordingList rec;
        PaintProps props;
        r->onPaint(rec.list, props);
        return rec.rects().size();
    }
    int32_t count(uint32_t type, int32_t clicks = -1) {
        int32_t n = 0;
        for (const WidgetEvent& e : seen)
            if (e.type == type && (clicks < 0 || e.count == clicks)) ++n;
        return n;
    }

    LabelFonts fonts;
    LabelCellsDelegate labels;
    QVListView* view = nullptr;
    std::vector<WidgetEvent> seen;
};

// One long session: each step starts from the expansion, selection and focus that the previous one
// left, so steps cannot be reordered or removed alone.
TEST_F(ListViewEndToEnd, ReadLaidOutPaintedAndDrivenByPostedInput) {
    const ItemIndex colours = item(0), shapes = item(1);
    ASSERT_EQ(view->rowLayout.childCount(), 2);
    // Both groups start closed, so just Colours and Shapes are drawn.
    EXPECT_EQ(glyphRuns(), 2u);
    QVSubtreeLayout* c = rowOf(colours);
    ASSERT_NE(c, nullptr);

    // A double click on Colours expands it and activates it.
    const WidgetPoint pc = inside(c->firstCell.itemWidget());
    // Two presses at the same point with no time passing between them are taken as a double click,
    // which is sent once as a click with count 2.
    press(pc.x, pc.y);
    release(pc.x, pc.y);
    press(pc.x, pc.y);
    release(pc.x, pc.y);
    layout();
    EXPECT_TRUE(c->expanded);
    EXPECT_EQ(count(kEventClick, 2), 1);
    // The two groups plus Red, Green and Blue make 5.
    EXPECT_EQ(glyphRuns(), 5u);
    EXPECT_GE(lineRects(c), 1u) << "the vertical tree line of Colours";

    // A click on Green selects it with the Click reason.
    seen.clear();
    QVSubtreeLayout* green = rowOf(item(1, colours));
    ASSERT_NE(green, nullptr);
    clickAt(inside(green->firstCell.itemWidget()));
    EXPECT_TRUE(view->selection.isItemSelected(item(1, colours)));
    bool clickReason = false;
    // The reason for a selection travels as the refId of the changed event, so the record is
    // searched for that id.
    for (const WidgetEvent& e : seen)
        if (e.type == kEventChanged && e.refId == QVID("SelectReasonClick").value) clickReason = true;
    EXPECT_TRUE(clickReason);

    // Shift+Down extends to Blue.
    QVWidget::setFocusedWidget(view, 0);
    // Posted keys go to the focused widget, so the view was given the focus first. The anchor is
    // Green, from the click before, and the range therefore holds Green and Blue.
    keyDown(key::kDown, kModShift);
    EXPECT_TRUE(view->selection.isItemSelected(item(1, colours)));
    EXPECT_TRUE(view->selection.isItemSelected(item(2, colours)));

    // The expand button of Shapes expands it.
    QVSubtreeLayout* s = rowOf(shapes);
    ASSERT_NE(s, nullptr);
    // Without a style sheet the button has no size of its own.
    s->firstCell.expandButton.setLayoutParams(fixedSize(12, 12));
    // The button gets its new size in this layout; the click point computed next is taken from
    // that size.
    layout();
    clickAt(inside(&s->firstCell.expandButton));
    EXPECT_TRUE(s->expanded);
    // Opening Shapes adds Circle and Square to the 5 runs from before, which gives 7.
    EXPECT_EQ(glyphRuns(), 7u) << "the separator draws no text";

    // A click on Circle and Down land on Square.
    clickAt(inside(rowOf(item(0, shapes))->firstCell.itemWidget()));
    // The separator lies between the two, so Down goes from child row 0 to child row 2.
    keyDown(key::kDown);
    EXPECT_EQ(view->selection.currentItem().index(), item(2, shapes));
    // Left moves to Shapes, Left again collapses it.
    keyDown(key::kLeft);
    EXPECT_EQ(view->selection.currentItem().index(), shapes);
    keyDown(key::kLeft);
    EXPECT_FALSE(s->expanded);

    // Ctrl+A selects every visible row.
    keyDown(key::kA, kModCtrl, 'a');
    // Shapes has just been closed, so five rows are visible: Colours, its three children and
    // Shapes. The children of Shapes are not checked.
    for (const ItemIndex& i : {colours, item(0, colours), item(1, colours), item(2, colours), shapes})
        EXPECT_TRUE(view->selection.isItemSelected(i)) << i.row;
}

} // namespace
} // namespace qv::test
