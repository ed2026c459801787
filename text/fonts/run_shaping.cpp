/*
 * Finds the stretches of a UTF-8 line that cannot be laid out one code point at a time, judging by
 * fixed code point ranges and not by a font. findComplexClusters walks the text with
 * decodeCodePointAt and lets the range tests decide whether a cluster goes on. The shaping entry
 * points leave their arguments untouched and answer nothing.
 */
#include "text/fonts/run_shaping.h"

#include "base/text_functions.h"

namespace qv {

namespace {

bool isRegionalIndicator(uint32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// What may follow a zero width joiner inside one cluster.
bool joinsAfterZwj(uint32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0x2139 || (c >= 0x2194 && c <= 0x21AA) ||
           (c >= 0x2300 && c <= 0x23FF) || c == 0x24C2 || (c >= 0x2600 && c <= 0x27BF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || isCombiningMark(c);
}

} // namespace

uint32_t decodeCodePointAt(const char* s, int32_t& pos, int32_t n) {
    const char* c = s + pos;
    const uint32_t cp = jx::utf8Decode(c, s + n);
    // A pointer that did not move means nothing was decoded; the one-byte step keeps the callers'
    // loops advancing.
    if (c == s + pos) {
        ++pos;
        return 0xFFFFFFFFu;
    }
    pos = int32_t(c - s);
    return cp;
}

bool isCombiningMark(uint32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5BD) ||
           (c >= 0x610 && c <= 0x61A) || (c >= 0x64B && c <= 0x65F) || c == 0x670 ||
           (c >= 0x6D6 && c <= 0x6DC) || (c >= 0xE31 && c <= 0xE3A) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || c == 0xFE0E ||
           c == 0xFE0F || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

void findComplexClusters(jx::StringView text, std::vector<std::pair<int32_t, int32_t>>& ranges) {
    const char* s = text.data();
    const int32_t n = int32_t(text.length());
    int32_t pos = 0;
    while (pos < n) {
        const int32_t start = pos;
        uint32_t prev = decodeCodePointAt(s, pos, n);
        bool riPending = isRegionalIndicator(prev);
        int32_t codePoints = 1;
        while (pos < n) {
            // Looks ahead on a copy, so a code point that does not continue the cluster is decoded
            // again as the start of the next.
            int32_t next = pos;
            const uint32_t c = decodeCodePointAt(s, next, n);
            const bool continues = prev == 0x200D
                                       ? joinsAfterZwj(c)
                                       : isCombiningMark(c) || (riPending && isRegionalIndicator(c));
            if (!continues) break;
            // Indicators pair up: the second clears the flag, so four in a row (16 bytes) give (0,
            // 8) and (8, 16).
            riPending = isRegionalIndicator(c) && !riPending;
            prev = c;
            pos = next;
            ++codePoints;
        }
        // "e" followed by U+0301 is 3 bytes and gives (0, 3); a plain letter gives nothing.
        if (codePoints > 1) ranges.emplace_back(start, pos);
    }
}

int32_t shapeRun(Font&, jx::StringView, int32_t, int32_t, int32_t, float&, GlyphRun&, int32_t*) {
    return 0;
}

void collectLigatureRanges(Face&, jx::StringView, std::vector<std::pair<int32_t, int32_t>>&) {}

} // namespace qv
