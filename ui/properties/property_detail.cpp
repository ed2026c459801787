#include "ui/properties/property_detail.h"

namespace qv {

namespace property_detail {

void enumText(const VirtualEnumInfoI& info, int64_t value, jx::ImmutableString& out) {
    info.writeText(value, out, " ");
}
void scalarText(const bool& v, jx::ImmutableString& out) {
    boolToText(v, out);
}
void scalarText(const jx::ImmutableString& v, jx::ImmutableString& out) {
    out = v;
}
void scalarVariant(const bool& v, jx::Variant& out) {
    out.setBool(v);
}
void scalarVariant(const jx::ImmutableString& v, jx::Variant& out) {
    stringToVariant(v, out);
}

bool scalarFromVariant(const jx::Variant& in, bool& out) {
    switch (in.type()) {
    case jx::kVariantBool:
    case jx::kVariantInt:
    case jx::kVariantUInt64:
    case jx::kVariantDouble:
        out = in.getBool();
        return true;
    default:
        return false;
    }
}

bool scalarFromVariant(const jx::Variant& in, jx::ImmutableString& out) {
    if (in.type() != jx::kVariantString) return false;
    out = in.stringRef();
    return true;
}

} // namespace property_detail

PropertyVirtualEnum::PropertyVirtualEnum(const jx::ImmutableString& key, const VirtualEnumInfoI* info,
                                         Setter setter, Getter getter, void* user)
    : EnumPropertyBase(key, kPropertyEnum, false, false, true), setter_(setter), getter_(getter),
      user_(user) {
    enumInfo_ = info;
    setInPlaceReadable(false);
    setInPlaceWritable(false);
    setDisplayName(key);
}

std::optional<int64_t> PropertyVirtualEnum::getMappedValue(const PropertyContext& context, bool) const {
    return getter_ ? getter_(context, user_) : std::nullopt;
}

void PropertyVirtualEnum::setMappedValue(const PropertyContext& context, const int64_t& value) const {
    if (setter_) setter_(context, value, user_);
}

void PropertyVirtualEnum::getValueText(const PropertyContext& context, jx::ImmutableString& out,
                                       bool display) const {
    out.clear();
    const std::optional<int64_t> v = getMappedValue(context, display);
    if (v && enumInfo_) property_detail::enumText(*enumInfo_, *v, out);
}

void PropertyVirtualEnum::getValueVariant(const PropertyContext& context, jx::Variant& out,
                                          bool display) const {
    out.clear();
    const std::optional<int64_t> v = getMappedValue(context, display);
    if (v && enumInfo_) enumTextToVariant(*enumInfo_, *v, out);
}

bool PropertyVirtualEnum::setValueVariant(const PropertyContext& context, const jx::Variant& in) const {
    if (in.type() != jx::kVariantString || !enumInfo_) return false;
    const int32_t row = enumInfo_->indexOfName(in.stringRef().view());
    if (row < 0) return false;
    setMappedValue(context, enumInfo_->valueAt(row));
    return true;
}

void PropertyVirtualEnum::commitValue(const PropertyContext& context) const {
    if (setter_) setter_(context, std::nullopt, user_);
}

bool PropertyVirtualEnum::getValueInto(const PropertyContext& context, void* storage, bool display,
                                       bool) const {
    const std::optional<int64_t> v = getMappedValue(context, display);
    if (!v) return false;
    *static_cast<int64_t*>(storage) = *v;
    return true;
}

void PropertyVirtualEnum::setValueFrom(const PropertyContext& context, const void* value) const {
    setMappedValue(context, *static_cast<const int64_t*>(value));
}

} // namespace qv
