#pragma once
// Text and Variant forms of the scalar value kinds (numbers, colours, ids,
// bools, strings) and the conversions from a Variant to each stored type.
// A conversion that refuses its Variant answers false and leaves the output
// as it was.
#include <cstdint>

#include "base/color.h"
#include "base/immutable_string.h"
#include "base/text_id.h"
#include "base/variant.h"

namespace qv {

// ---- text ----
void intToText(int32_t value, jx::ImmutableString& out);     // "%d"
void numberToText(double value, jx::ImmutableString& out);   // "%.4g"
void colorToText(jx::Color value, jx::ImmutableString& out); // #RRGGBB, #RRGGBBAA unless opaque
void idToText(QVID id, jx::ImmutableString& out);            // "%d" of the 32-bit id (signed)

// An id as an editor hands it back: the signed ("%d") and the unsigned
// decimal forms both name the id they print; any other text names the id
// of the text itself, and the empty text the id 0.
QVID idFromEditedText(jx::StringView text);

// ---- Variant to stored type ----
// Numbers: a double (truncated toward zero for ints), an int or a 64-bit int
// (low 32 bits); strings and bools are refused.
bool variantToInt(const jx::Variant& in, int32_t& out);
bool variantToDouble(const jx::Variant& in, double& out);
bool variantToFloat(const jx::Variant& in, float& out);
// Everything but none and a colour.
bool variantToBool(const jx::Variant& in, bool& out);
// Everything but none, as its text form.
bool variantToString(const jx::Variant& in, jx::ImmutableString& out);
// A colour, an int (the packed colour) or "#" with 3, 4, 6 or 8 hex digits.
bool variantToColor(const jx::Variant& in, jx::Color& out);
// An id, an int, a string (idFromEditedText) or none (no id, as a default
// id reads); every other Variant is refused so that a value of a wrong type
// never clears an id.
bool variantToId(const jx::Variant& in, QVID& out);

// ---- stored type to Variant ----
inline void valueToVariant(int32_t v, jx::Variant& out) {
    out.setInt(v);
}
inline void valueToVariant(uint8_t v, jx::Variant& out) {
    out.setInt(v);
}
inline void valueToVariant(int16_t v, jx::Variant& out) {
    out.setInt(v);
}
inline void valueToVariant(float v, jx::Variant& out) {
    out.setDouble(v);
}
inline void valueToVariant(double v, jx::Variant& out) {
    out.setDouble(v);
}
inline void valueToVariant(bool v, jx::Variant& out) {
    out.setBool(v);
}
inline void valueToVariant(jx::Color v, jx::Variant& out) {
    out.setColor(v);
}
inline void valueToVariant(QVID v, jx::Variant& out) {
    out.setUInt(v.value);
}
void valueToVariant(const jx::ImmutableString& v, jx::Variant& out);

// ---- stored type to text ----
inline void valueToText(int32_t v, jx::ImmutableString& out) {
    intToText(v, out);
}
inline void valueToText(uint8_t v, jx::ImmutableString& out) {
    intToText(v, out);
}
inline void valueToText(int16_t v, jx::ImmutableString& out) {
    intToText(v, out);
}
inline void valueToText(float v, jx::ImmutableString& out) {
    numberToText(v, out);
}
inline void valueToText(double v, jx::ImmutableString& out) {
    numberToText(v, out);
}
void valueToText(bool v, jx::ImmutableString& out);
inline void valueToText(jx::Color v, jx::ImmutableString& out) {
    colorToText(v, out);
}
inline void valueToText(QVID v, jx::ImmutableString& out) {
    idToText(v, out);
}
inline void valueToText(const jx::ImmutableString& v, jx::ImmutableString& out) {
    out = v;
}

// ---- Variant to stored type, by overload ----
bool variantToValue(const jx::Variant& in, int32_t& out);
bool variantToValue(const jx::Variant& in, uint8_t& out);
bool variantToValue(const jx::Variant& in, int16_t& out);
inline bool variantToValue(const jx::Variant& in, float& out) {
    return variantToFloat(in, out);
}
inline bool variantToValue(const jx::Variant& in, double& out) {
    return variantToDouble(in, out);
}
inline bool variantToValue(const jx::Variant& in, bool& out) {
    return variantToBool(in, out);
}
inline bool variantToValue(const jx::Variant& in, jx::Color& out) {
    return variantToColor(in, out);
}
inline bool variantToValue(const jx::Variant& in, QVID& out) {
    return variantToId(in, out);
}
inline bool variantToValue(const jx::Variant& in, jx::ImmutableString& out) {
    return variantToString(in, out);
}

} // namespace qv
