#pragma once
// Checks of a TrueType or OpenType font against the length of its data,
// made before stb_truetype reads it: the table directory, every table stb
// reads (head, hhea, maxp, hmtx, the cmap subtable it will use, loca against
// glyf, or every INDEX and dict of the CFF table stb walks) and the optional
// kern and GPOS tables, which are dropped when they do not fit. Glyph
// outlines are checked one glyph at a time, composite references walked
// with a depth limit and CFF charstrings run as stb runs them, both within
// a budget. All arithmetic is 64-bit, so no offset or count can wrap.
#include <cstdint>

namespace qv::truetype {

// The most points a 'glyf' glyph may have, its components' points summed:
// stb copies a composite's growing vertex array once per component.
constexpr uint64_t kMaxGlyphPoints = 65536;
// The most operands and operators stb's interpreter may run for one CFF
// glyph, its subroutines' included: calls nest ten deep, so a few hundred
// bytes can ask for billions.
constexpr uint32_t kMaxCharstringSteps = 1u << 18;

struct TableRange {
    uint32_t offset = 0; // from the start of the data
    uint32_t length = 0;
    bool found = false;
};

// A CFF INDEX that passed its checks: its bytes (count, offset size,
// offsets and data) from the start of the CFF table, and its count.
struct CffIndex {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint16_t count = 0;
};

// The parts of a CFF table stb reads, each checked whole. A CID-keyed font
// also has font dicts (every one FDSelect names exists, and its Private
// dict's subroutines were checked) and FDSelect, which stb reads to the end
// of the table.
struct CffParts {
    CffIndex charStrings, globalSubrs, localSubrs, fontDicts;
    uint32_t fdSelect = 0; // from the start of the CFF table; 0 when not CID-keyed
};

struct CheckedFont {
    TableRange head, hhea, maxp, hmtx, cmap, loca, glyf, kern, gpos, cff;
    uint32_t indexMap = 0; // the cmap subtable stb uses, from the start of the data
    uint16_t numGlyphs = 0;
    uint16_t longMetrics = 0;
    uint16_t unitsPerEm = 0;
    int16_t ascender = 0, descender = 0, lineGap = 0;
    uint16_t indexToLocFormat = 0;
    bool kernUsable = false;        // stb may read the kern table
    bool gposUsable = false;        // stb may read the GPOS table
    bool horizontalKerning = false; // first kern subtable horizontal format 0 with pairs
    CffParts cffParts;              // CFF fonts
};

inline uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline int16_t s16(const uint8_t* p) {
    return int16_t(u16(p));
}
inline uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The offset of face `index` of a font file or collection; -1 when the data
// holds no such face (or its table directory does not fit).
int64_t faceOffset(const uint8_t* data, uint64_t size, int32_t index);

// Checks the font that starts at fontStart. False when a required table is
// missing or does not fit; optional tables that do not fit are reported
// unusable.
bool checkFont(const uint8_t* data, uint64_t size, uint32_t fontStart, CheckedFont& out);

// Whether stb may read the outline of a glyph ('glyf' fonts: its range, its
// points and its components, at most 8 levels and 256 components deep and
// kMaxGlyphPoints points; CFF fonts: its charstring, run as stb runs it
// within kMaxCharstringSteps, reaches its end with the pen inside stb's
// 16-bit vertices). False for a glyph id at or above the glyph count (or
// the CharStrings count).
bool checkGlyph(const uint8_t* data, uint64_t size, const CheckedFont& font, uint32_t glyph);

// The local subroutines stb runs a glyph of a checked CFF font with: the
// top dict's, or in a CID-keyed font those of the font dict FDSelect gives
// the glyph (none when it gives none).
CffIndex cffLocalSubrs(const uint8_t* data, const CheckedFont& font, uint32_t glyph);

// The 'glyf' header box of a glyph (all 0 for a glyph without an outline);
// false when the glyph does not pass checkGlyph.
bool glyphHeaderBox(const uint8_t* data, uint64_t size, const CheckedFont& font, uint32_t glyph,
                    int16_t box[4]);
// The same box for a 'glyf' glyph that passed checkGlyph already.
void readableGlyphBox(const uint8_t* data, const CheckedFont& font, uint32_t glyph, int16_t box[4]);

} // namespace qv::truetype
