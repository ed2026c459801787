/*
 * Ties a setter and getter pair to a property named scale and converts the double behind them to
 * text and from variants.
 */
#pragma once
// The "scale" property of the scale containers: a double shown with four
// significant digits ("%.4g") that takes only numbers.
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/c_numbers.h"
#include "ui/properties/property_detail.h"

namespace qv {

template <class SetFuncT, class GetFuncT>
class ScaleFactorPropertyT : public PropertyDetailT<SetFuncT, GetFuncT> {
    using Base = PropertyDetailT<SetFuncT, GetFuncT>;

public:
    ScaleFactorPropertyT(SetFuncT setter, GetFuncT getter, const char* ownerClassName)
        : Base(jx::ImmutableString("scale"), setter, getter, ownerClassName) {}
    void getValueText(const PropertyContext& context, jx::ImmutableString& out, bool display) const override {
        const std::optional<double> v = this->getValue(context, display);
        // With no value to show, the text comes back empty instead of as a zero.
        if (!v) return out.clearForReuse();
        char text[32];
        // 1.23456 becomes 1.235, and 2 stays 2 without trailing zeros.
        jx::snprintfC(text, sizeof text, "%.4g", *v);
        out.assign(jx::StringView(text, std::strlen(text)));
    }
    bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const override {
        const uint32_t t = in.type();
        // The type is tested before the conversion, so a variant of another kind is refused and
        // the setter isn't reached.
        if (t != jx::kVariantDouble && t != jx::kVariantInt && t != jx::kVariantUInt64) return false;
        double v = 0;
        if (!in.tryGetDouble(v)) return false;
        this->setValue(context, v);
        return true;
    }
};

} // namespace qv
