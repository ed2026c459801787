// GSUB tables of any bytes through the contextual-alternates compiler: the
// reader, the match graph, the table writer and the matcher over a fixed
// text. The matcher's ranges must be sorted, disjoint and inside the text.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/text/fonts/ligatures.h"
#include "ui/text/gsub/gsub_reader.h"
#include "ui/text/gsub/ligature_tables.h"

namespace {

// Glyph ids 1 to 40 for the text's characters, as the seed tables use them.
uint16_t glyphOf(void*, uint32_t cp) {
    return uint16_t(cp % 40 + 1);
}

const char kText[] = "a -> b != c <= d == e ||| f ::= g <!-- h --> \xC3\xA9=>\xE2\x86\x92 www 0xFF ABBA";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qv::GsubLookup> lookups;
    std::vector<uint16_t> calt;
    qv::readGsubCalt(data, size, lookups, calt);
    qv::LigatureTables tables;
    qv::compileLigatureTables(tables, data, size, nullptr);
    qv::LigatureRanges ranges;
    const jx::StringView text(kText, sizeof(kText) - 1);
    for (int pass = 0; pass < 2; ++pass) {
        qv::findLigatureRanges(tables, text, &glyphOf, nullptr, ranges);
        for (size_t i = 0; i < ranges.size(); ++i) {
            const auto& r = ranges[i];
            if (r.first < 0 || r.first >= r.second || r.second > int32_t(text.size())) std::abort();
            if (i > 0 && ranges[i - 1].second > r.first) std::abort();
        }
    }
    return 0;
}
