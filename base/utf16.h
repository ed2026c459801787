#pragma once
// UTF-8 <-> UTF-16 conversion for interfaces that take wide text.
//
// Malformed UTF-8 becomes U+FFFD (one per invalid byte) instead of failing;
// unpaired surrogates in UTF-16 become U+FFFD as well. The byte length of a
// UTF-8 view is explicit, so NUL bytes inside it are converted too.
#include <string>

#include "base/immutable_string.h"

namespace jx {

constexpr char16_t kReplacementChar = 0xFFFD;

// A new wide string (empty for empty input).
std::u16string utf8ToWide(StringView text);
// Converts into target, reusing its storage; true on success or for empty
// input (target emptied).
bool utf8ToWideInto(StringView text, std::u16string& target);
// NUL-terminated UTF-16 to a new string; empty for null or empty input.
ImmutableString wideToUtf8(const char16_t* text);
ImmutableString wideToUtf8(std::u16string_view text);
// The same into target; true when the result is not empty, and for null or
// empty input (target set empty).
bool wideToUtf8Into(const char16_t* text, ImmutableString& target);

} // namespace jx
