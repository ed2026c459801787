#pragma once
// Typed property values as text and as Variants: enumeration and flag-set
// names, bools, strings and ids. Single names refer to the static table
// text; a flag-set text costs one allocation.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/text_id.h"
#include "base/variant.h"
#include "ui/properties/enum_tables.h"

namespace qv {

// Flag-set text of the four flag sets the widget base uses (value 0 empties
// the output for reuse).
void gravityToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep);
void widgetStateToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep);
void adaptContentToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep);
void adaptToContentToText(uint32_t value, jx::ImmutableString& out, jx::StringView sep);

// The name of the first row with the value; the output is emptied for reuse
// when no row has it. Flag sets are written as their flag-set text.
template <class E> void enumValueToText(E value, jx::ImmutableString& out, jx::StringView sep = " ") {
    enumInfo<E>().writeText(static_cast<int64_t>(value), out, sep);
}

void boolToText(bool value, jx::ImmutableString& out);

// Stores the value's text as a string (type 1), also when it is empty.
void enumTextToVariant(const VirtualEnumInfoI& info, int64_t value, jx::Variant& out);
template <class E> void enumValueToVariant(E value, jx::Variant& out) {
    enumTextToVariant(enumInfo<E>(), static_cast<int64_t>(value), out);
}

// Shares the string's block.
void stringToVariant(const jx::ImmutableString& value, jx::Variant& out);
// The id as type 7 (an unsigned 32-bit integer).
void qvidToVariant(QVID id, jx::Variant& out);

} // namespace qv
