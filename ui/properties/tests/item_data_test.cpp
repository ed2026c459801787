#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/properties/item_data.h"
#include "ui/properties/tests/inert_multi_property.h"

namespace qv {
namespace {

struct Owner : proptest::InertMultiProperty {
    Owner() : InertMultiProperty("items", true, 0) {}
};

std::vector<std::string> keys(const PropertyList& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.emplace_back(e.property->key().sv());
    return out;
}
std::vector<std::string> keys(const MultiPropertyBase& o) {
    return keys(o.ownSubProperties());
}

const PropertyBase* byKey(const Owner& o, const char* key) {
    for (const auto& e : o.ownSubProperties())
        if (e.property->key().sv() == key) return e.property;
    return nullptr;
}

TEST(ItemDataTest, FieldsInOrderAndEditedInPlace) {
    Owner strings, menus;
    SubPropertyRegistration<StringItem>::run(strings);
    SubPropertyRegistration<MenuItem>::run(menus);
    EXPECT_EQ(keys(strings), (std::vector<std::string>{"text", "id", "image", "selectable", "checked",
                                                       "check-kind", "disabled", "submenu"}));
    EXPECT_EQ(keys(menus),
              (std::vector<std::string>{"text", "id", "image", "shortcut", "widget", "selectable", "checked",
                                        "check-kind", "disabled", "submenu"}));

    StringItem item;
    EXPECT_TRUE(item.isSelectable()); // a new item's flag word is 0
    PropertyContext at;
    at.subValue = &item;
    jx::Variant v;
    v.setString("-");
    at.property = byKey(strings, "text");
    ASSERT_TRUE(at.property->setValueVariant(at, v));
    EXPECT_EQ(item.flags, kItemSeparator);
    v.setString("File");
    ASSERT_TRUE(at.property->setValueVariant(at, v));
    EXPECT_EQ(item.flags, 0u);
    item.setCheckKind(ItemCheckKind::Radio);
    EXPECT_EQ(item.flags, kItemCheckBox | kItemRadio);
    item.setCheckKind(ItemCheckKind(7));
    EXPECT_EQ(item.getCheckKind(), ItemCheckKind::None);
}

// ---- owners of item and column lists ----

struct TestComboBox : QVWidget {
    StringItemSource source;
};
StringItemSource& comboSource(TestComboBox* c) {
    return c->source;
}
// The drop-down's source may be missing.
struct TestEditableComboBox : QVWidget {
    StringItemSource* source = nullptr;
};
StringItemSource* editableSource(TestEditableComboBox* c) {
    return c->source;
}
struct TestMenuButton : QVWidget {
    MenuItemSource source;
};
MenuItemSource& menuSource(TestMenuButton* m) {
    return m->source;
}
struct TestListBox : QVWidget {
    std::vector<ListColumn> columns;
};
std::vector<ListColumn>& listColumns(TestListBox* l) {
    return l->columns;
}

using ComboItems = ItemSourceList<&comboSource>;
using EditableItems = ItemSourceList<&editableSource>;
using MenuItems = ItemSourceList<&menuSource>;

// Built once per process, like the class tables that will hold them.
const ComboItems::Property& comboItems() {
    static const auto* p = ComboItems::newProperty("items", "QVComboBox");
    return *p;
}
const EditableItems::Property& editableItems() {
    static const auto* p = EditableItems::newProperty("items", "QVEditableComboBox");
    return *p;
}
const MenuItems::Property& menuItems() {
    static const auto* p = MenuItems::newProperty("items", "QVMenuButton");
    return *p;
}
const PropertyBase& columnsProperty() {
    static const auto* p = newColumnListProperty("columns", &listColumns, "QVListBoxBase");
    return *p;
}

const PropertyBase* sub(const PropertyBase& compound, const char* key) {
    const PropertyList* list = compound.getSubProperties();
    const int32_t i = list ? list->findByName(key) : -1;
    return i < 0 ? nullptr : list->at(uint32_t(i));
}

PropertyContext top(const PropertyBase& p, QVWidget* owner, int32_t index) {
    PropertyContext c;
    c.initForWidget(owner, nullptr, &p, index);
    return c;
}

class RecordingViewer : public ItemSourceViewer {
public:
    std::vector<std::string> log;
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override { log.push_back("reset"); }
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex& parent, const ItemRangeList& r) override {
        log.push_back("insert " + std::to_string(parent.isRoot()) + " " + std::to_string(r[0].first) + "+" +
                      std::to_string(r[0].second));
    }
    void endInsert(const ItemIndex&, const ItemRangeList&) override { log.push_back("inserted"); }
    void beginRemove(const ItemIndex&, const ItemRangeList&) override {}
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}
};

TEST(ItemListTest, AttributesAndTheNestedVocabulary) {
    const std::vector<std::string> stringKeys{"text",    "id",         "image",    "selectable",
                                              "checked", "check-kind", "disabled", "submenu"};
    EXPECT_EQ(keys(comboItems()), stringKeys);
    EXPECT_EQ(keys(editableItems()), stringKeys);
    EXPECT_EQ(keys(menuItems()),
              (std::vector<std::string>{"text", "id", "image", "shortcut", "widget", "selectable", "checked",
                                        "check-kind", "disabled", "submenu"}));
    for (const PropertyBase* p :
         {static_cast<const PropertyBase*>(&comboItems()), static_cast<const PropertyBase*>(&menuItems())}) {
        EXPECT_TRUE(p->isList());
        EXPECT_EQ(p->kind(), kPropertyMulti);
        EXPECT_EQ(p->itemName(), "item");
    }
    EXPECT_EQ(comboItems().ownerClassName(), "QVComboBox");
    EXPECT_EQ(keys(*columnsProperty().getSubProperties()),
              (std::vector<std::string>{"name", "expand", "hidden", "no-text-select"}));
    EXPECT_EQ(columnsProperty().itemName(), "column");
    EXPECT_EQ(sub(columnsProperty(), "no-text-select")->displayName(), "No Text-Select");

    // The first nested list is shared by both combo boxes and holds the
    // whole vocabulary with a second nested list, which holds nothing itself
    // and reads the first one's list: every depth below uses the same
    // descriptors as the first nested level.
    const auto* nested = static_cast<const MultiPropertyBase*>(sub(comboItems(), "submenu"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(sub(editableItems(), "submenu"), nested);
    EXPECT_TRUE(nested->isList());
    EXPECT_EQ(keys(*nested), stringKeys);
    const auto* deeper = static_cast<const MultiPropertyBase*>(sub(*nested, "submenu"));
    ASSERT_NE(deeper, nullptr);
    EXPECT_NE(deeper, nested);
    EXPECT_TRUE(deeper->ownSubProperties().empty());
    EXPECT_EQ(deeper->getSubProperties(), &nested->ownSubProperties());
    EXPECT_EQ(sub(*deeper, "submenu"), deeper);
    EXPECT_EQ(sub(*deeper, "text"), sub(*nested, "text"));
    const auto* menuNested = sub(menuItems(), "submenu");
    ASSERT_NE(menuNested, nullptr);
    EXPECT_EQ(keys(*static_cast<const MultiPropertyBase*>(menuNested)), keys(menuItems()));
    EXPECT_NE(sub(*menuNested, "submenu"), menuNested);
    EXPECT_EQ(sub(*sub(*menuNested, "submenu"), "submenu"), sub(*menuNested, "submenu"));
}

TEST(ItemListTest, ItemsThreeLevelsDeepAreReadEditedAndGrown) {
    ScopedWidgetContext scoped;
    TestComboBox combo;
    combo.source.addString(jx::ImmutableString("File"), true);
    StringItem* file = combo.source.rootItem().childAt(0);
    ASSERT_TRUE(adoptChildItem(file, new StringItem(jx::ImmutableString("Recent"))));
    StringItem* recent = file->childAt(0);
    ASSERT_TRUE(adoptChildItem(recent, new StringItem(jx::ImmutableString("a.txt"))));

    const PropertyBase* nested = sub(comboItems(), "submenu");
    const PropertyBase* deeper = sub(*nested, "submenu");
    const PropertyContext level1 = top(comboItems(), &combo, 0);
    const PropertyContext level2 = level1.withProperty(nested, 0);
    const PropertyContext level3 = level2.withProperty(deeper, 0);
    EXPECT_EQ(comboItems().getElementCount(level1), 1);
    EXPECT_EQ(nested->getElementCount(level2), 1);
    EXPECT_EQ(deeper->getElementCount(level3), 1);

    // The deepest item's text through the descriptor every level shares.
    auto* text = static_cast<const PropertyT<jx::ImmutableString>*>(sub(*deeper, "text"));
    text->setValue(level3.withProperty(text, 0), jx::ImmutableString("-"));
    StringItem* leaf = recent->childAt(0);
    EXPECT_EQ(leaf->text, "-");
    EXPECT_EQ(leaf->flags, kItemSeparator);
    EXPECT_EQ(text->getValue(level2.withProperty(text, 0), false), jx::ImmutableString("Recent"));

    // Adding to a nested list links the new item to the item that owns it.
    ASSERT_TRUE(deeper->appendListItem(level3));
    ASSERT_EQ(recent->childCount(), 2);
    EXPECT_EQ(recent->childAt(1)->parent, recent);
    EXPECT_TRUE(recent->childAt(1)->text.empty());
    // One level further down the same descriptor serves again.
    EXPECT_EQ(deeper->getElementCount(level3.withProperty(deeper, 0)), 0) << "no children list yet";
    ASSERT_TRUE(deeper->appendListItem(level3.withProperty(deeper, 0)))
        << "a list that does not exist yet is made";
    ASSERT_EQ(leaf->childCount(), 1);
    EXPECT_EQ(leaf->childAt(0)->parent, leaf);
    // Without an owning item there is nothing to add to or count.
    PropertyContext loose;
    loose.property = nested;
    EXPECT_FALSE(nested->appendListItem(loose));
    EXPECT_EQ(nested->getElementCount(loose), 0);

    // An element read as a value is a copy without children.
    const auto* items = &comboItems();
    std::optional<StringItem> copy = items->getValue(level1, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text, "File");
    EXPECT_EQ(copy->childCount(), 0);
    EXPECT_EQ(copy->parent, nullptr);
    StringItem into;
    ASSERT_TRUE(items->getValueInto(level1, &into, false, false));
    EXPECT_EQ(into.text, "File");
    EXPECT_EQ(into.childCount(), 0);
    // Writing an element copies the fields; the item keeps its place and children.
    StringItem given(jx::ImmutableString("Edit"));
    given.id = QVID("edit");
    items->setValue(level1, given);
    EXPECT_EQ(file->text, "Edit");
    EXPECT_EQ(file->id, QVID("edit"));
    EXPECT_EQ(file->childAt(0), recent);
    EXPECT_EQ(file->parent, &combo.source.rootItem());
    items->setValue(level1, *file); // the item itself: nothing happens
    EXPECT_EQ(file->text, "Edit");
    const PropertyContext past = top(comboItems(), &combo, 1);
    EXPECT_FALSE(items->getValue(past, false)) << "no element at that index";
    EXPECT_TRUE(items->isDefaultValue(past));
    items->setValue(past, given);
    EXPECT_EQ(combo.source.rootItem().childCount(), 1);
}

// Adding to "items" goes through the owner's item source: its viewers hear
// one inserted row at the end, the new item's parent is the source's root,
// and item references stay valid and keep following their items.
template <class Items, class Owner, class Source>
void checkAddThroughSource(const typename Items::Property& items, Owner& owner, Source& source) {
    using Item = typename Items::Item;
    source.appendItem(source.rootIndex(), new Item(jx::ImmutableString("one")), true);
    source.appendItem(source.rootIndex(), new Item(jx::ImmutableString("two")), true);
    RecordingViewer viewer;
    viewer.setSource(&source);
    ItemRef second(source.childAt(1, source.rootIndex()));

    const PropertyContext c = top(items, &owner, 0);
    ASSERT_TRUE(items.appendListItem(c));
    EXPECT_EQ(viewer.log, (std::vector<std::string>{"insert 1 2+1", "inserted"}));
    EXPECT_EQ(items.getElementCount(c), 3);
    Item* added = source.rootItem().childAt(2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent, &source.rootItem());
    const ItemIndex addedIndex = source.indexOfItem(added);
    ASSERT_TRUE(addedIndex.isValid());
    EXPECT_EQ(addedIndex.row, 2);
    ItemRef third(addedIndex);
    EXPECT_EQ(second.index().row, 1);

    source.insertItemBefore(source.childAt(0, source.rootIndex()), new Item(jx::ImmutableString("zero")),
                            false);
    EXPECT_EQ(second.index().row, 2);
    EXPECT_EQ(third.index().row, 3);
    EXPECT_EQ(source.itemOf(third.index()), added);
    viewer.setSource(nullptr);
}

TEST(ItemListTest, AddingItemsGoesThroughTheSource) {
    ScopedWidgetContext scoped;
    {
        TestComboBox combo;
        checkAddThroughSource<ComboItems>(comboItems(), combo, combo.source);
    }
    {
        TestEditableComboBox editable;
        EXPECT_FALSE(editableItems().appendListItem(top(editableItems(), &editable, 0))) << "no source yet";
        EXPECT_EQ(editableItems().getElementCount(top(editableItems(), &editable, 0)), 0);
        StringItemSource source;
        editable.source = &source;
        checkAddThroughSource<EditableItems>(editableItems(), editable, source);
    }
    {
        TestMenuButton menu;
        checkAddThroughSource<MenuItems>(menuItems(), menu, menu.source);
    }
}

TEST(ItemListTest, ColumnsAppendDefaultsAndAreWrittenWhole) {
    ScopedWidgetContext scoped;
    TestListBox box;
    const PropertyBase& columns = columnsProperty();
    ASSERT_TRUE(columns.appendListItem(top(columns, &box, 0)));
    ASSERT_EQ(box.columns.size(), 1u);
    EXPECT_EQ(box.columns[0].sizeOrWeight, 1.0);
    EXPECT_EQ(box.columns[0].maxWidth, 10000);
    EXPECT_EQ(box.columns[0].flags, 0u);
    const PropertyContext first = top(columns, &box, 0);
    for (const char* key : {"name", "expand", "hidden", "no-text-select"})
        EXPECT_TRUE(sub(columns, key)->isDefaultValue(first.withProperty(sub(columns, key), 0))) << key;
    // The string read of the column's name delivers it, also the empty
    // default that getValue leaves out.
    const PropertyBase* name = sub(columns, "name");
    for (const bool byReference : {false, true}) {
        jx::ImmutableString text("stale");
        ASSERT_TRUE(name->getValueInto(first.withProperty(name, 0), &text, false, byReference))
            << byReference;
        EXPECT_TRUE(text.empty()) << byReference;
    }

    auto* hidden = static_cast<const PropertyT<bool>*>(sub(columns, "hidden"));
    hidden->setValue(first.withProperty(hidden, 0), true);
    EXPECT_EQ(box.columns[0].flags, kColumnHidden);
    EXPECT_EQ(hidden->getValue(first.withProperty(hidden, 0), false), true);

    // Writing a column copies every field over the one at the index.
    ListColumn given;
    given.setName(jx::ImmutableString("Size"));
    given.setExpand(true);
    given.width = 40;
    const auto& typed = static_cast<const PropertyT<ListColumn>&>(columns);
    typed.setValue(first, given);
    EXPECT_EQ(box.columns[0].name.data(), given.name.data()) << "the name is shared";
    EXPECT_EQ(box.columns[0].flags, kColumnExpand);
    EXPECT_EQ(box.columns[0].width, 40);
    typed.setValue(first, box.columns[0]); // the column itself: nothing happens
    EXPECT_EQ(box.columns[0].name, "Size");
    typed.setValue(top(columns, &box, 3), given);
    EXPECT_EQ(box.columns.size(), 1u);
}

} // namespace
} // namespace qv
