#pragma once
// A face's compiled contextual alternates: the 'calt' lookups of its GSUB
// table compiled once (in the background) into flat tables that the range
// matcher walks for every string, and the matcher's working buffers that
// travel with them. compileLigatureTables is the whole compile: read the
// table, compile every chaining (type 6) and reverse chaining (type 8)
// 'calt' lookup into one start node, index which lookups can start at
// which glyph, and write the graph out.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/small_vector.h"

namespace qv {

class MatchGraph;

struct CompiledState {
    int32_t matchIndex = -1; // into matches, -1 for none
    uint32_t forwardOffset = 0;
    uint32_t backwardOffset = 0;
    uint16_t forwardCount = 0;
    uint16_t backwardCount = 0;
};

struct GlyphTransition {
    uint16_t glyph;
    uint32_t targetState;
};

struct CompiledMatch {
    int32_t inputLength = 0;
    int32_t subtableOrdinal = 0;
    int32_t ruleOrdinal = 0;
    int32_t backtrackStart = 0;
    int32_t forwardEnd = 0;
    uint32_t outputOffset = 0;
    uint16_t outputCount = 0;
};

struct LookupEntry {
    uint32_t startOffset = 0;
    uint16_t startCount = 0;
    uint8_t isForward = 1; // 0: reverse chaining, applied from the run's end
};

struct GlyphLookups {
    uint16_t count = 0;
    uint32_t offset = 0;
};

using LigatureRange = std::pair<int32_t, int32_t>;
using LigatureRanges = std::vector<LigatureRange>;

class LigatureTables {
public:
    static constexpr uint16_t kKeep = 0xFFFF; // an output glyph that stays

    std::vector<CompiledState> states;
    std::vector<GlyphTransition> transitions; // spans sorted by glyph
    std::vector<CompiledMatch> matches;
    std::vector<uint16_t> outputGlyphs;
    std::vector<LookupEntry> lookups; // by lookup ordinal
    std::vector<uint32_t> glyphLookupOrdinals;
    std::vector<GlyphLookups> glyphTable; // from firstGlyph
    uint16_t firstGlyph = 0;

    // The matcher's working buffers (UI thread only, once compiled).
    jx::SmallVector<uint16_t, 128> glyphs;
    jx::SmallVector<uint32_t, 129> byteOffsets;
    std::vector<LigatureRange> lookupRanges; // per lookup; (-1, -1) while idle
    jx::SmallVector<uint32_t, 16> activeLookups;
    int32_t asciiGlyphs[128] = {};
    uint8_t asciiReady = 0;
};

// Fills freshly constructed tables (bytes may be null). cancelFlag, when
// given, is a byte another thread may set; it is read before the first and
// before each lookup, and a set flag leaves the tables empty. A table whose
// records pass the reader's budget is refused with a report line, the
// tables left empty (the face goes without alternates). The graph's size
// and work bounds are silent: past them the graph stops growing and what
// was compiled up to there is written.
LigatureTables& compileLigatureTables(LigatureTables& tables, const uint8_t* gsubBytes, uint64_t length,
                                      const volatile uint8_t* cancelFlag);

struct LigatureStart {
    uint32_t node;
    uint8_t isForward;
};
// Per glyph the (ascending) ordinals of the lookups that can start there.
using StartGlyphs = std::map<uint16_t, std::vector<uint32_t>>;
// The table writer's entry: the lookups' start nodes, the graph and the
// start glyphs.
void writeLigatureTables(LigatureTables& tables, const std::vector<LigatureStart>& starts, MatchGraph& graph,
                         const StartGlyphs& startGlyphs);

// Inserts [start, end) into disjoint ranges sorted by start, joining what
// it overlaps.
void addAffectedRange(LigatureRanges& list, int32_t start, int32_t end);

} // namespace qv
