// PropertyBase::transferValue on the two kinds without a typed value: Get
// and Set refuse, the variant operations still reach the property.
#include <gtest/gtest.h>

#include "ui/properties/property_base.h"
#include "ui/properties/tests/inert_multi_property.h"

using namespace qv;

namespace {

// A Void property whose variant is a fixed number and that counts the
// typed operations that reach it.
struct VoidProperty : proptest::InertPropertyT<PropertyBase> {
    VoidProperty() : InertPropertyT(jx::ImmutableString("void"), kPropertyVoid, false, false, false) {}
    void getValueVariant(const PropertyContext&, jx::Variant& out, bool) const override { out.setInt(17); }
    bool setValueVariant(const PropertyContext&, const jx::Variant&) const override {
        ++variantWrites;
        return true;
    }
    bool getValueInto(const PropertyContext&, void*, bool, bool) const override {
        ++typed;
        return true;
    }
    void setValueFrom(const PropertyContext&, const void*) const override { ++typed; }

    mutable int typed = 0;
    mutable int variantWrites = 0;
};

} // namespace

TEST(TransferValue, VoidAndMultiRefuseTypedValuesButMoveVariants) {
    VoidProperty voidProperty;
    proptest::InertMultiProperty multi("multi", false, 1);
    int widget = 0;
    for (const PropertyBase* p :
         {static_cast<const PropertyBase*>(&voidProperty), static_cast<const PropertyBase*>(&multi)}) {
        SCOPED_TRACE(p->kind());
        PropertyContext c;
        c.init(p, &widget, PropertyContext::kWidgetContext, 0);
        int64_t destination = 5;
        PropertyTransferGet get{&destination, false};
        EXPECT_FALSE(p->transferValue(c, kTransferGet, &get));
        EXPECT_EQ(destination, 5) << "the destination is left untouched";
        const int64_t value = 9;
        EXPECT_FALSE(p->transferValue(c, kTransferSet, const_cast<int64_t*>(&value)));
        jx::Variant v;
        EXPECT_TRUE(p->transferValue(c, kTransferToVariant, &v));
        int32_t count = 0;
        EXPECT_TRUE(p->transferValue(c, kTransferCount, &count));
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(voidProperty.typed, 0) << "Get and Set never reach a Void property";
    jx::Variant v;
    PropertyContext c;
    c.init(&voidProperty, &widget, PropertyContext::kWidgetContext, 0);
    ASSERT_TRUE(voidProperty.transferValue(c, kTransferToVariant, &v));
    EXPECT_EQ(v.getInt(), 17) << "the property's own conversion";
    EXPECT_TRUE(voidProperty.transferValue(c, kTransferFromVariant, &v));
    EXPECT_EQ(voidProperty.variantWrites, 1);
    c.init(&multi, &widget, PropertyContext::kWidgetContext, 0);
    EXPECT_FALSE(multi.transferValue(c, kTransferFromVariant, &v)) << "the property's answer is handed on";
}
