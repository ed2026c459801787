#include "ui/text/gsub/ligature_tables.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <unordered_map>

#include "base/logger.h"
#include "ui/text/gsub/gsub_reader.h"
#include "ui/text/gsub/match_graph.h"
#include "ui/text/gsub/subtable_compile.h"

namespace qv {

namespace {

constexpr uint64_t kTransitionLimit = 0x100000;
constexpr uint32_t kRangeStepLimit = 0x100000;

struct TableWriter {
    LigatureTables& tables;
    MatchGraph& graph;
    std::unordered_map<uint32_t, uint32_t> written; // graph state -> states index
    int32_t depth = 0;
    bool overflow = false;

    uint32_t writeState(uint32_t s);
    std::pair<uint32_t, uint16_t> writeNode(uint32_t n);
};

uint32_t TableWriter::writeState(uint32_t s) {
    if (auto it = written.find(s); it != written.end()) return it->second;
    const uint32_t index = uint32_t(tables.states.size());
    tables.states.push_back({});
    written.emplace(s, index);
    if (depth >= kMatchGraphDepth) return index;
    ++depth;
    CompiledState out;
    const MatchState& state = graph.state(s);
    if (state.match) {
        const MatchInfo& m = *state.match;
        out.matchIndex = int32_t(tables.matches.size());
        const uint32_t offset = uint32_t(tables.outputGlyphs.size());
        for (const StepOutput& o : m.outputs)
            tables.outputGlyphs.push_back(o.hasSubstitute ? o.glyph : LigatureTables::kKeep);
        tables.matches.push_back({m.inputLength, m.subtableOrdinal, m.ruleOrdinal, m.backtrackStart,
                                  m.forwardEnd, offset,
                                  uint16_t(std::min<size_t>(m.outputs.size(), 0xFFFF))});
    }
    if (state.forwardNode >= 0) {
        const auto span = writeNode(uint32_t(state.forwardNode));
        out.forwardOffset = span.first, out.forwardCount = span.second;
    }
    if (state.backwardNode >= 0) {
        const auto span = writeNode(uint32_t(state.backwardNode));
        out.backwardOffset = span.first, out.backwardCount = span.second;
    }
    tables.states[index] = out;
    --depth;
    return index;
}

std::pair<uint32_t, uint16_t> TableWriter::writeNode(uint32_t n) {
    jx::SmallVector<GlyphTransition, 64> scratch;
    const MatchNode& node = graph.node(n);
    for (uint32_t i = 0; i < node.singles.size(); ++i) {
        const SingleTransition t = node.singles[i];
        scratch.push_back({t.glyph, writeState(t.target)});
    }
    for (size_t i = 0; i < node.ranges.size() && !overflow; ++i) {
        const RangeTransition r = node.ranges[i];
        const uint32_t target = writeState(r.target);
        for (uint32_t g = r.first; g < r.end; ++g) {
            if (tables.transitions.size() + scratch.size() >= kTransitionLimit) {
                overflow = true;
                break;
            }
            scratch.push_back({uint16_t(g), target});
        }
    }
    std::stable_sort(scratch.begin(), scratch.end(),
                     [](const GlyphTransition& a, const GlyphTransition& b) { return a.glyph < b.glyph; });
    uint32_t distinct = 0;
    for (uint32_t i = 0; i < scratch.size(); ++i) {
        if (distinct > 0 && scratch[distinct - 1].glyph == scratch[i].glyph)
            scratch[distinct - 1].targetState = scratch[i].targetState;
        else
            scratch[distinct++] = scratch[i];
    }
    const uint32_t offset = uint32_t(tables.transitions.size());
    const uint16_t count = uint16_t(std::min<uint32_t>(distinct, 0xFFFF));
    tables.transitions.insert(tables.transitions.end(), scratch.begin(), scratch.begin() + count);
    return {offset, count};
}

bool cancelled(const volatile uint8_t* flag) {
    return flag && *flag;
}

// The start nodes of one lookup's subtables, in group order.
std::vector<uint32_t> compileLookup(const GsubLookup& lookup, const std::vector<GsubLookup>& lookups,
                                    MatchGraph& graph) {
    std::vector<uint32_t> nodes;
    if (lookup.lookupType == 6) {
        for (size_t i = 0; i < lookup.chainFormat1.size(); ++i)
            nodes.push_back(compileChainFormat1(lookup.chainFormat1[i], int32_t(i), lookups, graph));
        for (size_t i = 0; i < lookup.chainFormat2.size(); ++i)
            nodes.push_back(compileChainFormat2(lookup.chainFormat2[i], int32_t(i), lookups, graph));
        for (size_t i = 0; i < lookup.chainFormat3.size(); ++i)
            nodes.push_back(compileChainFormat3(lookup.chainFormat3[i], int32_t(i), lookups, graph));
    } else {
        for (size_t i = 0; i < lookup.reverseChains.size(); ++i)
            nodes.push_back(compileReverseChain(lookup.reverseChains[i], int32_t(i), lookups, graph));
    }
    return nodes;
}

struct StartIndex {
    StartGlyphs glyphs;
    std::bitset<0x10000> seen;
    uint32_t rangeSteps = 0;

    void take(uint32_t glyph, uint32_t ordinal) {
        if (seen[glyph]) return;
        seen[glyph] = true;
        glyphs[glyph].push_back(ordinal);
    }
    void addLookup(const MatchNode& start, uint32_t ordinal) {
        seen.reset();
        for (const SingleTransition& t : start.singles) take(t.glyph, ordinal);
        for (const RangeTransition& r : start.ranges)
            for (uint32_t g = r.first; g < r.end; ++g) {
                if (rangeSteps > kRangeStepLimit) return;
                ++rangeSteps;
                take(g, ordinal);
            }
    }
};

} // namespace

LigatureTables& compileLigatureTables(LigatureTables& tables, const uint8_t* bytes, uint64_t length,
                                      const volatile uint8_t* cancelFlag) {
    std::vector<GsubLookup> lookups;
    std::vector<uint16_t> calt;
    bool refused = false;
    readGsubCalt(bytes, length, lookups, calt, &refused);
    if (refused)
        jx::reportError("contextual alternates: the GSUB table of %llu bytes reads into more records than "
                        "its size allows; the font is used without them\n",
                        static_cast<unsigned long long>(length));
    if (cancelled(cancelFlag)) return tables;
    auto graph = std::make_unique<MatchGraph>();
    auto index = std::make_unique<StartIndex>();
    std::vector<LigatureStart> starts;
    for (uint16_t i : calt) {
        if (cancelled(cancelFlag)) return tables;
        if (i >= lookups.size()) continue;
        const GsubLookup& lookup = lookups[i];
        if (lookup.lookupType != 6 && lookup.lookupType != 8) continue;
        // At its size or work bound the graph stops growing: the rules laid
        // so far stay, the rest of this lookup and the later ones add
        // nothing (each step tests the bound first, so they cost little).
        const uint32_t start = unionNodes(*graph, compileLookup(lookup, lookups, *graph));
        const uint32_t ordinal = uint32_t(starts.size());
        index->addLookup(graph->node(start), ordinal);
        starts.push_back({start, uint8_t(lookup.lookupType != 8)});
    }
    writeLigatureTables(tables, starts, *graph, index->glyphs);
    tables.lookupRanges.assign(tables.lookups.size(), {-1, -1});
    return tables;
}

void writeLigatureTables(LigatureTables& tables, const std::vector<LigatureStart>& starts, MatchGraph& graph,
                         const StartGlyphs& startGlyphs) {
    TableWriter writer{tables, graph, {}, 0, false};
    tables.lookups.reserve(starts.size());
    for (const LigatureStart& s : starts) {
        const auto span = writer.writeNode(s.node);
        tables.lookups.push_back({span.first, span.second, s.isForward});
    }
    if (startGlyphs.empty()) return;
    const uint16_t low = startGlyphs.begin()->first, high = startGlyphs.rbegin()->first;
    tables.firstGlyph = low;
    tables.glyphTable.assign(size_t(high - low) + 1, {});
    for (const auto& [glyph, list] : startGlyphs) {
        GlyphLookups& e = tables.glyphTable[size_t(glyph - low)];
        e.offset = uint32_t(tables.glyphLookupOrdinals.size());
        e.count = uint16_t(std::min<size_t>(list.size(), 0xFFFF));
        tables.glyphLookupOrdinals.insert(tables.glyphLookupOrdinals.end(), list.begin(),
                                          list.begin() + e.count);
    }
}

void addAffectedRange(LigatureRanges& list, int32_t start, int32_t end) {
    if (list.empty() || start > list.back().second) {
        list.push_back({start, end});
        return;
    }
    if (start == list.back().second) {
        list.back().second = std::max(list.back().second, end);
        return;
    }
    if (list.back().first <= start && end <= list.back().second) return;
    bool merging = false;
    for (size_t i = 0; i < list.size();) {
        LigatureRange& r = list[i];
        if (!merging) {
            if (end <= r.first) {
                list.insert(list.begin() + ptrdiff_t(i), {start, end});
                return;
            }
            if (end <= r.second) {
                r.first = std::min(r.first, start);
                return;
            }
            if (start < r.second) {
                r.first = std::min(r.first, start);
                merging = true;
            }
            ++i;
            continue;
        }
        LigatureRange& previous = list[i - 1];
        if (end <= r.first) {
            previous.second = end;
            return;
        }
        if (end <= r.second) {
            previous.second = std::max(end, r.second);
            list.erase(list.begin() + ptrdiff_t(i));
            return;
        }
        list.erase(list.begin() + ptrdiff_t(i));
    }
    if (merging)
        list.back().second = end;
    else
        list.push_back({start, end});
}

} // namespace qv
