#pragma once
// Compiles one subtable of a 'calt' lookup into the match graph: each rule
// of the subtable laid in from a start node, and one start node returned
// from which all of the subtable's rules match. Formats 1 and 2 join their
// rules' start nodes by union (the first rule wins where rules overlap);
// format 3 and reverse chaining subtables hold one rule.
#include <cstdint>
#include <vector>

#include "ui/text/gsub/gsub_reader.h"
#include "ui/text/gsub/match_graph.h"

namespace qv {

uint32_t compileChainFormat1(const ChainContextFormat1& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph);
uint32_t compileChainFormat2(const ChainContextFormat2& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph);
uint32_t compileChainFormat3(const ChainContextFormat3& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph);
uint32_t compileReverseChain(const ReverseChainSingle& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph);

} // namespace qv
