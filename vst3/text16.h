#pragma once
// The texts exchanged with a VST3 host: UTF-8 inside, 128-unit UTF-16
// strings outside.

#include <cstddef>

namespace qva {

// UTF-8 to a 128-unit string: at most 127 units, cut at a code-point
// boundary (a surrogate pair is never split), then a zero unit. Malformed
// UTF-8 becomes U+FFFD. A null text gives the empty string.
void toString128(const char* utf8, char16_t* out);

// A host string to UTF-8: at most its first 127 units are read (the 128th
// of a host's string is its terminating zero), stopping at the first zero;
// unpaired surrogates become U+FFFD, and so does a high surrogate whose
// pair the cut leaves out. The output is always terminated and cut at a
// code-point boundary when it does not fit (385 bytes hold any 128 units).
// A null text gives the empty string.
void fromString128(const char16_t* text, char* out, size_t size);

inline constexpr size_t kString128Utf8Size = 128 * 3 + 1;

} // namespace qva
