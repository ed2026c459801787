/*
 * Converts enumeration values to and from text, and implements the property whose choices come
 * from a provider at call time. Reads go through getMappedValue, where noneValue becomes an empty
 * optional; text, Variant and storage reads build on that. Writes end in the setter callback, and
 * only setValueVariant checks the value against the provider's rows first.
 */
#include "ui/properties/property_detail.h"

namespace qv {

namespace property_detail {

void enumText(const VirtualEnumInfoI& info, int64_t value, jx::ImmutableString& out) {
    info.writeText(value, out, " ");
}
bool parseEnumVariant(const VirtualEnumInfoI& info, const jx::Variant& in, int64_t& out) {
    if (in.type() != jx::kVariantString) return false;
    const jx::StringView text = in.stringRef().view();
    // variantToStored handles empty flag text before calling here and keeps the current value, so
    // this zero reaches only direct callers.
    if (info.isFlags() && text.length() == 0) {
        out = 0;
        return true;
    }
    // A match answers the same value whatever the fallback.
    const int64_t v = info.parseText(text, 0);
    // Zero may be a real row or the fallback, so a second parse with fallback 1 decides: a row
    // worth 0 answers 0 again, unknown text answers 1 and is refused.
    if (v == 0 && info.parseText(text, 1) == 1) return false;
    out = v;
    return true;
}

} // namespace property_detail

PropertyVirtualEnum::PropertyVirtualEnum(const jx::ImmutableString& key, const VirtualEnumInfoI* info,
                                         Setter setter, Getter getter, int64_t noneValue)
    : EnumPropertyBase(key, kPropertyEnum, false, false, true), setter_(setter), getter_(getter),
      noneValue_(noneValue) {
    // Only the pointer is kept, so the provider must outlive this property.
    enumInfo_ = info;
    setInPlaceReadable(false);
    setInPlaceWritable(false);
    setDisplayName(key);
}

std::optional<int64_t> PropertyVirtualEnum::getMappedValue(const PropertyContext& context, bool) const {
    if (!context.widget || !getter_) return std::nullopt;
    const int64_t v = getter_(context.widget);
    if (v == noneValue_) return std::nullopt;
    return v;
}

void PropertyVirtualEnum::setMappedValue(const PropertyContext& context, const int64_t& value) const {
    if (context.widget && setter_) setter_(context.widget, value);
}

void PropertyVirtualEnum::getValueText(const PropertyContext& context, jx::ImmutableString& out,
                                       bool display) const {
    const std::optional<int64_t> v = getMappedValue(context, display);
    if (!v || !enumInfo_) {
        out.clearForReuse();
        return;
    }
    out = enumInfo_->nameOfValue(*v);
}

void PropertyVirtualEnum::getValueVariant(const PropertyContext& context, jx::Variant& out,
                                          bool display) const {
    jx::ImmutableString text;
    getValueText(context, text, display);
    out.clear();
    // With nothing chosen the result is still a string Variant, whereas PropertyValueLayer leaves
    // it cleared.
    out.setString(text);
}

bool PropertyVirtualEnum::setValueVariant(const PropertyContext& context, const jx::Variant& in) const {
    if (!enumInfo_) return false;
    int64_t v = 0;
    switch (in.type()) {
    case jx::kVariantString: {
        const int32_t row = enumInfo_->indexOfName(in.stringRef().view());
        if (row < 0) return false;
        setMappedValue(context, enumInfo_->valueAt(row));
        return true;
    }
    case jx::kVariantDouble: {
        const double d = in.getDouble();
        // Written as a negated range test so that NaN is refused too; the bounds keep the cast
        // within int64_t.
        if (!(d > -9.2e18 && d < 9.2e18)) return false;
        v = static_cast<int64_t>(d);
        break;
    }
    case jx::kVariantInt:
        v = in.getInt();
        break;
    case jx::kVariantUInt64:
        v = static_cast<int64_t>(in.getUInt64());
        break;
    default:
        return false;
    }
    // noneValue needs no row of its own. With noneValue -1 and rows worth 3 and 7, -1 and 7 pass
    // while 5 is refused.
    bool known = v == noneValue_;
    for (int32_t row = 0, n = enumInfo_->count(); !known && row < n; ++row)
        known = enumInfo_->valueAt(row) == v;
    if (!known) return false;
    setMappedValue(context, v);
    return true;
}

// Unlike PropertyDetailT, which writes the current record back, this discards the choice.
void PropertyVirtualEnum::commitValue(const PropertyContext& context) const {
    if (context.widget && setter_) setter_(context.widget, noneValue_);
}

// Storage must hold an int64_t, even for a by-reference request; it stays untouched when nothing
// is chosen.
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

bool PropertyVirtualEnum::transferAlongPath(const PropertyContext& context, const PropertyContext*, int32_t,
                                            int32_t op, void* argument) const {
    return transferValue(context, op, argument);
}

} // namespace qv
