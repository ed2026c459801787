#include <gtest/gtest.h>

#include "base/variant.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_context.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/property_view.h"

using namespace qv;

namespace {

struct InstalledTables {
    InstalledTables() { installPropertyTables(); }
};

struct BoxTable : ::testing::Test {
    InstalledTables tables;
    ScopedWidgetContext scoped;
    QVBoxLayout box{QVBoxLayout::kAxisX};
    PropertyView view = makePropertyView(&box);

    const PropertyBase& row(const char* name) {
        const int32_t i = view.ownProperties->findByName(jx::StringView(name));
        EXPECT_GE(i, 0) << name;
        return *view.ownProperties->at(uint32_t(i));
    }
    PropertyContext contextFor(const PropertyBase& p) { return view.context.withProperty(&p, 0); }
    std::string text(const char* name, bool display = false) {
        const PropertyBase& p = row(name);
        jx::ImmutableString out;
        p.getValueText(contextFor(p), out, display);
        return std::string(out.data(), out.size());
    }
    bool writeText(const char* name, const char* value) {
        const PropertyBase& p = row(name);
        jx::Variant v;
        v.setString(jx::ImmutableString(value));
        return p.setValueVariant(contextFor(p), v);
    }
    bool writeInt(const char* name, int32_t value) {
        const PropertyBase& p = row(name);
        jx::Variant v;
        v.setInt(value);
        return p.setValueVariant(contextFor(p), v);
    }
};

} // namespace

TEST_F(BoxTable, BaseRowsThenTheBoxSettingsInOrder) {
    const PropertyTable* table = box.getProperties();
    ASSERT_EQ(table, boxLayoutPropertyTable());
    EXPECT_EQ(table->category(), PropertyTable::kCategoryNone);
    const PropertyList& base = widgetPropertyTable()->ownProperties();
    const PropertyList& own = table->ownProperties();
    const char* const keys[] = {"spacing",          "cross-axis-size", "cross-axis-align", "overflow",
                                "overflow-fadeout", "paint-spaces",    "distribution",     "main-axis-align",
                                "reverse-order",    "ignore-max-main", "ignore-max-cross", "drag-resize"};
    ASSERT_EQ(own.size(), base.size() + 12u);
    for (uint32_t i = 0; i < base.size(); ++i) EXPECT_EQ(own.at(i), base.at(i));
    for (uint32_t i = 0; i < 12; ++i) {
        const PropertyBase* p = own.at(base.size() + i);
        EXPECT_EQ(p->key(), keys[i]);
        EXPECT_EQ(p->ownerClassName(), "QVBoxLayout");
        EXPECT_FALSE(p->isOptional() || p->isList() || p->isChildLayout()) << keys[i];
    }
    EXPECT_EQ(row("drag-resize").displayName(), "Gap Dragging");
    EXPECT_EQ(row("spacing").hints() & 0x30u, 0x30u);
    EXPECT_EQ(row("overflow").kind(), kPropertyEnum);
    EXPECT_EQ(row("paint-spaces").kind(), kPropertyBool);
    EXPECT_EQ(row("spacing").kind(), kPropertyInt);
    // A plain widget keeps the root table.
    QVWidget plain;
    EXPECT_EQ(plain.getProperties(), widgetPropertyTable());
}

TEST_F(BoxTable, SpacingReadsAsNoValueAtTheDefaultAndShowsTheEffectiveOne) {
    EXPECT_EQ(text("spacing"), "") << "-5555 is the declared default";
    EXPECT_TRUE(row("spacing").isDefaultValue(contextFor(row("spacing"))));
    EXPECT_EQ(text("spacing", true), "5") << "editors show the style's spacing";
    box.scale = 1.5f;
    EXPECT_EQ(text("spacing", true), "8");

    EXPECT_TRUE(writeInt("spacing", 12));
    EXPECT_EQ(box.getSpacing(), 12);
    EXPECT_EQ(text("spacing"), "12");
    EXPECT_EQ(text("spacing", true), "12");
    EXPECT_TRUE(writeInt("spacing", kUnsetLength));
    EXPECT_EQ(box.getSpacing(), kUnsetLength) << "the default drops the explicit spacing";
    EXPECT_EQ(box.getEffectiveSpacing(), 8);
    EXPECT_EQ(text("spacing"), "");
}

TEST_F(BoxTable, SettingsAreWrittenAndReadByName) {
    EXPECT_EQ(text("overflow"), "scroll");
    EXPECT_EQ(text("distribution"), "gravity");
    EXPECT_EQ(text("cross-axis-align"), "center");
    EXPECT_EQ(text("paint-spaces"), "true");

    EXPECT_TRUE(writeText("overflow", "clip-end"));
    EXPECT_EQ(box.getOverflow(), QVBoxLayout::kOverflowClipEnd);
    EXPECT_FALSE(writeText("overflow", "wobble"));
    EXPECT_EQ(box.getOverflow(), QVBoxLayout::kOverflowClipEnd) << "an unknown name keeps the value";

    EXPECT_TRUE(writeText("main-axis-align", "parent-center"));
    EXPECT_EQ(box.getMainAxisAlign(), QVBoxLayout::kMainParentCenter);
    EXPECT_EQ(text("main-axis-align"), "parent-center");

    // Gap dragging goes through the setter: the class and the child weights follow.
    auto* child = new QVWidget();
    box.insertChild(child, 0, nullptr, 0);
    EXPECT_TRUE(writeText("drag-resize", "adaptive"));
    EXPECT_TRUE(box.hasClass("gap-drag"));
    EXPECT_EQ(box.getChildWeight(child), 1.0);
    EXPECT_TRUE(writeText("drag-resize", "off"));
    EXPECT_FALSE(box.hasClass("gap-drag"));

    jx::Variant on;
    on.setBool(true);
    const PropertyBase& reverse = row("reverse-order");
    EXPECT_TRUE(reverse.setValueVariant(contextFor(reverse), on));
    EXPECT_TRUE(box.getReverseOrder());
    EXPECT_EQ(text("reverse-order"), "true");
}
