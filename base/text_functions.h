#pragma once
// Byte-wise and case-insensitive text helpers, Latin case folding and the
// UTF-8 decoding and stepping used by text editing and fonts.
//
// Case-insensitive operations fold ASCII letters only (as the C locale does).
// Invalid UTF-8 never stops decoding: each bad byte yields 0xFFFF and one
// byte of progress.
#include <cstddef>
#include <cstdint>

#include "base/immutable_string.h"

namespace jx {

// The code point an invalid UTF-8 sequence decodes to.
constexpr uint32_t kInvalidCodepoint = 0xFFFFu;

constexpr char asciiToLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char asciiToUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Same length and every byte equal after ASCII lower-casing.
bool equalsIgnoreCase(StringView a, StringView b) noexcept;
// First place in text where needle matches, ASCII letters compared
// case-insensitively. text itself for a null or empty needle or a null text;
// null when there is no match.
const char* findIgnoreCase(const char* text, const char* needle) noexcept;
// Length of a NUL-terminated text (0 for null).
size_t cStringLength(const char* text) noexcept;
// Bounded comparison as strncmp.
int cStringCompareN(const char* a, const char* b, size_t n) noexcept;

// Latin-1 / Latin Extended case mapping (the OE ligature and Y-diaeresis
// included); every other code point, ASCII too, is returned unchanged.
uint32_t codepointToLower(uint32_t cp) noexcept;
uint32_t codepointToUpper(uint32_t cp) noexcept;

// Decodes the code point at cursor and advances it. 0 at the end (cursor
// not moved). An invalid sequence gives 0xFFFF and leaves the cursor.
uint32_t utf8Decode(const char*& cursor, const char* end) noexcept;
// Decodes the code point at position and advances position by the bytes
// consumed, at least 1.
uint32_t utf8Step(const char* text, int32_t& position, int32_t length) noexcept;
// Number of code points up to the end or the first NUL; each invalid byte
// counts as one.
size_t utf8Length(const char* text, size_t length) noexcept;
// Writes 1 to 4 bytes and returns their number; above U+10FFFF writes U+FFFF.
int utf8Encode(uint32_t cp, char* out) noexcept;
// Moves position to the previous / next sequence boundary.
void utf8StepBack(const char* text, int32_t& position) noexcept;
void utf8Next(const char* text, int32_t& position, int32_t length) noexcept;

} // namespace jx
