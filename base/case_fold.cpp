/*
 * Maps code points to their folded form through a table of runs, each covering count code points
 * spaced stride apart and shifted by delta. The binary search needs the runs sorted by first.
 * caseFoldUtf8 folds a string one code point at a time.
 */
#include "base/case_fold.h"

#include <algorithm>

#include "base/text_functions.h"

namespace jx {

uint32_t simpleCaseFold(uint32_t cp) noexcept {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    const detail::CaseFoldRun* begin = detail::kCaseFoldRuns;
    const detail::CaseFoldRun* end = begin + detail::kCaseFoldRunCount;
    // The last run that starts at or before cp.
    const detail::CaseFoldRun* run = std::upper_bound(
        begin, end, cp, [](uint32_t c, const detail::CaseFoldRun& r) { return c < r.first; });
    if (run == begin) return cp;
    --run;
    const uint32_t offset = cp - run->first;
    // A run with first 0x100, stride 2 and count 3 would cover 0x100, 0x102 and 0x104; 0x101 falls
    // between the steps and 0x106 past the end, so both stay as they are.
    if (offset % run->stride != 0 || offset / run->stride >= run->count) return cp;
    return uint32_t(int64_t(cp) + run->delta);
}

std::string caseFoldUtf8(std::string_view text) {
    std::string out;
    // Only a first guess, since a folded code point can differ in byte length.
    out.reserve(text.size());
    const char* cursor = text.data();
    const char* end = cursor + text.size();
    while (cursor < end) {
        const unsigned char lead = static_cast<unsigned char>(*cursor);
        if (lead < 0x80) {
            out.push_back(lead >= 'A' && lead <= 'Z' ? char(lead + 32) : char(lead));
            ++cursor;
            continue;
        }
        const char* start = cursor;
        const uint32_t cp = utf8Decode(cursor, end);
        if (cursor == start) { // not valid UTF-8: the byte as it is
            out.push_back(char(lead));
            ++cursor;
            continue;
        }
        const uint32_t folded = simpleCaseFold(cp);
        if (folded == cp) {
            out.append(start, size_t(cursor - start));
        } else {
            char bytes[4];
            out.append(bytes, size_t(utf8Encode(folded, bytes)));
        }
    }
    return out;
}

} // namespace jx
