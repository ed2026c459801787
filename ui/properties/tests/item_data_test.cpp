#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/properties/item_data.h"
#include "ui/properties/tests/inert_multi_property.h"

namespace qv {
namespace {

struct Owner : proptest::InertMultiProperty {
    Owner() : InertMultiProperty("items", true, 0) {}
};

std::vector<std::string> keys(const Owner& o) {
    std::vector<std::string> out;
    for (const auto& e : o.ownSubProperties()) out.emplace_back(e.property->key().sv());
    return out;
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
    EXPECT_EQ(keys(strings), (std::vector<std::string>{"text", "id", "image", "selectable", "checked", "check-kind",
                                                       "disabled"}));
    EXPECT_EQ(keys(menus), (std::vector<std::string>{"text", "id", "image", "shortcut", "widget", "selectable",
                                                     "checked", "check-kind", "disabled"}));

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

} // namespace
} // namespace qv
