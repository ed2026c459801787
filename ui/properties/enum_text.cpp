/*
 * Turns property values into text or Variants by passing enumerations to their VirtualEnumInfoI
 * and writing the other types directly.
 */
#include "ui/properties/enum_text.h"

namespace qv {

void gravityToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep) {
    enumInfo<Gravity>().writeText(value, out, sep);
}
void widgetStateToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep) {
    enumInfo<WidgetState>().writeText(value, out, sep);
}
void adaptContentToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep) {
    enumInfo<AdaptContent>().writeText(value, out, sep);
}
void adaptToContentToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep) {
    enumInfo<AdaptToContent>().writeText(value, out, sep);
}

void boolToText(bool value, jx::ImmutableString& out) {
    out.assign(value ? "true" : "false");
}

void enumTextToVariant(const VirtualEnumInfoI& info, int64_t value, jx::Variant& out) {
    // Flag names are joined with a space because parseText splits flag sets at spaces, so the
    // stored text can be read back.
    jx::ImmutableString text = info.toText(value, " ");
    // Only a value of another type is cleared; an existing string is left for takeString to
    // replace.
    if (out.type() != jx::kVariantString) out.clear();
    out.takeString(text);
}

void stringToVariant(const jx::ImmutableString& value, jx::Variant& out) {
    out.setString(value);
}

void qvidToVariant(QVID id, jx::Variant& out) {
    if (!out.isNone()) out.clear();
    out.setUInt(id.value);
}

} // namespace qv
