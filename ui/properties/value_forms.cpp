#include "ui/properties/value_forms.h"

#include <cerrno>
#include <cstdlib>

#include "ui/properties/enum_text.h"

namespace qv {

void intToText(int32_t value, jx::ImmutableString& out) {
    if (!jx::ImmutableString::setFormatted(out, "%d", value)) out.clearForReuse();
}

void numberToText(double value, jx::ImmutableString& out) {
    if (!jx::ImmutableString::setFormatted(out, "%.4g", value)) out.clearForReuse();
}

void colorToText(jx::Color value, jx::ImmutableString& out) {
    value.toHexString(out);
}

void idToText(QVID id, jx::ImmutableString& out) {
    intToText(static_cast<int32_t>(id.value), out);
}

QVID idFromEditedText(jx::StringView text) {
    const size_t n = text.length();
    if (n == 0) return QVID();
    // Only a plain decimal of at most 10 digits, with an optional '-', is a
    // printed id; anything else is a name.
    size_t i = text[0] == '-' ? 1 : 0;
    bool digits = n > i && n - i <= 10;
    for (size_t k = i; digits && k < n; ++k) digits = text[k] >= '0' && text[k] <= '9';
    if (digits) {
        int64_t v = 0;
        for (size_t k = i; k < n; ++k) v = v * 10 + (text[k] - '0');
        if (i == 1) v = -v;
        if (v >= INT32_MIN && v <= int64_t(UINT32_MAX)) return QVID(static_cast<uint32_t>(v));
    }
    return QVID(text);
}

bool variantToInt(const jx::Variant& in, int32_t& out) {
    switch (in.type()) {
    case jx::kVariantDouble:
    case jx::kVariantInt:
    case jx::kVariantUInt64:
        out = in.getInt();
        return true;
    default:
        return false;
    }
}

bool variantToDouble(const jx::Variant& in, double& out) {
    switch (in.type()) {
    case jx::kVariantDouble:
        out = in.getDouble();
        return true;
    case jx::kVariantInt:
        out = in.getInt();
        return true;
    case jx::kVariantUInt64:
        out = static_cast<double>(static_cast<int64_t>(in.getUInt64()));
        return true;
    default:
        return false;
    }
}

bool variantToFloat(const jx::Variant& in, float& out) {
    double d = 0;
    if (!variantToDouble(in, d)) return false;
    out = static_cast<float>(d);
    return true;
}

bool variantToBool(const jx::Variant& in, bool& out) {
    if (in.type() == jx::kVariantNone || in.type() == jx::kVariantColor) return false;
    out = in.getBool();
    return true;
}

bool variantToString(const jx::Variant& in, jx::ImmutableString& out) {
    if (in.type() == jx::kVariantNone) return false;
    out = in.getString();
    return true;
}

bool variantToColor(const jx::Variant& in, jx::Color& out) {
    switch (in.type()) {
    case jx::kVariantColor:
    case jx::kVariantInt:
        out = in.getColor();
        return true;
    case jx::kVariantString: {
        jx::Color c;
        if (!jx::Color::tryParseHex(in.stringRef().view(), c)) return false;
        out = c;
        return true;
    }
    default:
        return false;
    }
}

bool variantToId(const jx::Variant& in, QVID& out) {
    switch (in.type()) {
    case jx::kVariantNone:
        // An id at its default reads as none; none written back is no id.
        out = QVID();
        return true;
    case jx::kVariantUInt:
    case jx::kVariantInt:
        out = QVID(static_cast<uint32_t>(in.getInt()));
        return true;
    case jx::kVariantString:
        out = idFromEditedText(in.stringRef().view());
        return true;
    default:
        return false;
    }
}

void valueToVariant(const jx::ImmutableString& v, jx::Variant& out) {
    stringToVariant(v, out);
}

void valueToText(bool v, jx::ImmutableString& out) {
    boolToText(v, out);
}

bool variantToValue(const jx::Variant& in, int32_t& out) {
    return variantToInt(in, out);
}
bool variantToValue(const jx::Variant& in, uint8_t& out) {
    int32_t v = 0;
    if (!variantToInt(in, v)) return false;
    out = static_cast<uint8_t>(v);
    return true;
}
bool variantToValue(const jx::Variant& in, int16_t& out) {
    int32_t v = 0;
    if (!variantToInt(in, v)) return false;
    out = static_cast<int16_t>(v);
    return true;
}

} // namespace qv
