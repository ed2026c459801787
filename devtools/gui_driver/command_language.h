#pragma once
// The GUI driver's command language: words, key=value options, numbers, and
// the key, modifier and button names of its commands. Every function reads
// outside input and stays within the text it is given.
#include <cstdint>

#include "base/byte_buffer.h"
#include "base/immutable_string.h"

namespace qv {

inline bool isDriverBlank(char c) {
    return c == ' ' || c == '\t';
}

// The next word of `text` (a longest run of non-blanks); `text` moves past
// it. The empty text, with `text` emptied, when no word is left.
jx::StringView nextWord(jx::StringView& text);
// The value of the first key=value word whose key equals `key` ignoring
// case; a value starting with a double quote runs to the next one (an
// unclosed quote ends the scan: that option and later ones are absent).
// `found` tells an empty value from an absent one.
jx::StringView findOption(jx::StringView text, jx::StringView key, bool* found = nullptr);
// The first 31 characters at most read as a signed decimal number (0
// without digits); the low 32 bits are kept by the callers.
int64_t parseDriverInteger(jx::StringView word);
float parseDriverReal(jx::StringView word);
// Key codes of the framework's key events; 0 when the word names no key.
int32_t parseKeyName(jx::StringView word);
// Bits 1 ctrl, 2 shift, 4 alt, 8 super/cmd/meta; parts split at "+" and "|".
int32_t parseModifiers(jx::StringView word);
// 1 left, 2 middle, 3 right; any other word 1.
int32_t parseButton(jx::StringView word);
bool equalsIgnoreCase(jx::StringView a, jx::StringView b);
// The code point of the UTF-8 sequence at `at` and its length in bytes; 0
// (and the code point 0) when no valid sequence starts there.
int decodeUtf8(jx::StringView text, size_t at, uint32_t& codePoint);

// Appends `text` as a JSON string literal: the quote, backslash and control
// bytes escaped, a byte sequence that is not valid UTF-8 as \ufffd, every
// other byte (127 included) copied. `quoted` false leaves out the
// surrounding quotes (for reply formats that carry their own).
void appendJsonString(jx::ByteBuffer& out, jx::StringView text, bool quoted = true);
void appendText(jx::ByteBuffer& out, jx::StringView text);

} // namespace qv
