#pragma once
// Properties that hold nothing themselves: every value operation does
// nothing or answers false. Tests hang real sub-properties below the
// compound one, or override the few operations they watch.
#include "ui/properties/property_base.h"

namespace qv::proptest {

// The inert value operations over either base of the property family.
template <class Base> struct InertPropertyT : Base {
    using Base::Base;
    void getValueText(const PropertyContext&, jx::ImmutableString&, bool) const override {}
    void getValueVariant(const PropertyContext&, jx::Variant&, bool) const override {}
    bool setValueVariant(const PropertyContext&, const jx::Variant&) const override { return false; }
    void commitValue(const PropertyContext&) const override {}
    bool isDefaultValue(const PropertyContext&) const override { return true; }
    int32_t getElementCount(const PropertyContext&) const override { return 1; }
    bool appendListItem(const PropertyContext&) const override { return false; }
    bool getValueInto(const PropertyContext&, void*, bool, bool) const override { return false; }
    void setValueFrom(const PropertyContext&, const void*) const override {}
    bool transferAlongPath(const PropertyContext&, const PropertyContext*, int32_t, int32_t,
                           void*) const override {
        return false;
    }
    bool transferInParentValue(void*, const PropertyContext*, int32_t, int32_t, void*) const override {
        return false;
    }
    void* getSubValueAddress(void*, int32_t, int32_t) const override { return nullptr; }
};

struct InertMultiProperty : InertPropertyT<MultiPropertyBase> {
    InertMultiProperty(const char* key, bool list, int32_t elements)
        : InertPropertyT(jx::ImmutableString(key), kPropertyMulti, false, list, false), elements_(elements) {}
    int32_t getElementCount(const PropertyContext&) const override { return elements_; }

private:
    int32_t elements_;
};

} // namespace qv::proptest
