#pragma once
// Unicode simple case folding: the one-code-point mappings under which two
// texts that differ only in case compare equal ("Труба" and "труба",
// "STRASSE" and "strasse", but not "ß" and "ss"). Names stored by the
// program (tags, the natural order) keep their ASCII folding; this is for
// searches over what the user reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jx {

namespace detail {
struct CaseFoldRun {
    uint32_t first;
    uint16_t count;
    uint8_t stride;
    int32_t delta;
};
extern const CaseFoldRun kCaseFoldRuns[];
extern const size_t kCaseFoldRunCount;
} // namespace detail

// The simple case folding of one code point; code points without one are
// returned unchanged.
uint32_t simpleCaseFold(uint32_t cp) noexcept;
// A UTF-8 text with every code point folded. Bytes that are not valid UTF-8
// are kept as they are.
std::string caseFoldUtf8(std::string_view text);

} // namespace jx
