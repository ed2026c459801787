#pragma once
// A compound property that holds nothing itself: every value operation does
// nothing or answers false. Tests hang real sub-properties below it.
#include "ui/properties/property_base.h"

namespace qv::proptest {

struct InertMultiProperty : MultiPropertyBase {
    InertMultiProperty(const char* key, bool list, int32_t elements)
        : MultiPropertyBase(jx::ImmutableString(key), kPropertyMulti, false, list, false),
          elements_(elements) {}
    void getValueText(const PropertyContext&, jx::ImmutableString&, bool) const override {}
    void getValueVariant(const PropertyContext&, jx::Variant&, bool) const override {}
    bool setValueVariant(const PropertyContext&, const jx::Variant&) const override { return false; }
    void commitValue(const PropertyContext&) const override {}
    bool isDefaultValue(const PropertyContext&) const override { return true; }
    int32_t getElementCount(const PropertyContext&) const override { return elements_; }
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

private:
    int32_t elements_;
};

} // namespace qv::proptest
