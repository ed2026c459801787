#pragma once
// The GSUB table reader: the part of a font's glyph substitution table that
// contextual alternates need, read into plain records. It reads the header,
// the FeatureList (the lookups of every 'calt' feature record) and the whole
// LookupList with its single substitution, chaining contextual (formats 1
// to 3), extension and reverse chaining single substitution subtables, and
// their Coverage and ClassDef tables. Font data is outside input: every
// structure is checked against the data's length (in 64-bit arithmetic)
// and whatever does not fit is left out, without a report.
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct CoverageRange {
    uint16_t startGlyph = 0;
    uint16_t endGlyph = 0;
    uint16_t startCoverageIndex = 0;
};

struct Coverage {
    uint16_t format = 0; // 1 or 2; anything else covers nothing
    std::vector<uint16_t> glyphs;
    std::vector<CoverageRange> ranges;

    // The coverage index of a glyph; false when the glyph is not covered.
    bool indexOf(uint16_t glyph, uint32_t& index) const;
};

struct ClassRange {
    uint16_t startGlyph = 0;
    uint16_t endGlyph = 0;
    uint16_t classValue = 0;
};

// Always held as ranges: format 2 after a successful read of either stored
// format, 1 for a truncated format 1 table, otherwise the value read or 0.
struct ClassDef {
    uint16_t format = 0;
    std::vector<ClassRange> ranges;

    // The class of the first range holding the glyph; false when none does
    // (there is no implied class 0) or the format is not 2.
    bool classOf(uint16_t glyph, uint16_t& value) const;
    // The ranges of one class value, in stored order.
    std::vector<ClassRange> rangesOfClass(uint16_t value) const;
};

struct SingleSubst {
    uint16_t format = 0;
    Coverage coverage;
    uint16_t deltaGlyphId = 0;
    std::vector<uint16_t> substitutes;

    bool substitute(uint16_t glyph, uint16_t& out) const;
};

struct SequenceLookup {
    uint16_t sequenceIndex = 0;
    uint16_t lookupListIndex = 0;
};

// A ChainSubRule (glyph ids) or ChainSubClassRule (class values); `input`
// leaves out the first input element.
struct ChainRule {
    std::vector<uint16_t> backtrack; // nearest preceding glyph first
    std::vector<uint16_t> input;
    std::vector<uint16_t> lookahead;
    std::vector<SequenceLookup> lookups;
};

// Absent when its offset is 0 or its header or offsets do not fit.
using ChainRuleSet = std::optional<std::vector<ChainRule>>;

struct ChainContextFormat1 {
    Coverage coverage;
    std::vector<ChainRuleSet> ruleSets; // by coverage index
};

struct ChainContextFormat2 {
    Coverage coverage;
    ClassDef backtrackClasses, inputClasses, lookaheadClasses;
    std::vector<ChainRuleSet> classSets; // by the first glyph's input class
};

struct ChainContextFormat3 {
    std::vector<Coverage> backtrackCoverages, inputCoverages, lookaheadCoverages;
    std::vector<SequenceLookup> lookups;
};

struct ReverseChainSingle {
    Coverage coverage;
    std::vector<Coverage> backtrackCoverages, lookaheadCoverages;
    std::vector<uint16_t> substitutes;
};

// One entry of the LookupList, at its LookupList index. An extension lookup
// carries the type its first subtable names.
struct GsubLookup {
    uint16_t lookupType = 0;
    std::vector<SingleSubst> singleSubsts;
    std::vector<ChainContextFormat1> chainFormat1;
    std::vector<ChainContextFormat2> chainFormat2;
    std::vector<ChainContextFormat3> chainFormat3;
    std::vector<ReverseChainSingle> reverseChains;
};

// Reads the whole table (bytes may be null): every lookup of the
// LookupList (once any 'calt' lookup exists) and the sorted, distinct
// lookup indices of the 'calt' feature records. Sub-tables may be shared
// by any number of offsets, so the records laid out are bounded by a
// budget linear in the table's length; a table whose records would pass
// it yields nothing, with refused (when given) set.
void readGsubCalt(const uint8_t* bytes, uint64_t length, std::vector<GsubLookup>& lookups,
                  std::vector<uint16_t>& caltLookupIndices, bool* refused = nullptr);
// That budget, in 16-bit units (a glyph id, or part of a record), for a
// table of this length: programming fonts take under 4 per byte.
uint64_t gsubReadBudget(uint64_t length);

// Record readers at an absolute position of the table, each within a
// budget of its own (a record left partly filled where it runs out).
GsubLookup readLookup(const uint8_t* bytes, uint64_t length, uint64_t position);
Coverage readCoverage(const uint8_t* bytes, uint64_t length, uint64_t position);
ClassDef readClassDef(const uint8_t* bytes, uint64_t length, uint64_t position);
bool readChainRule(const uint8_t* bytes, uint64_t length, uint64_t position, ChainRule& rule);
SingleSubst readSingleSubst(const uint8_t* bytes, uint64_t length, uint64_t position);

} // namespace qv
