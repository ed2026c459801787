#pragma once
// Checks of a TrueType or OpenType font against the length of its data,
// made before stb_truetype reads it: the table directory, every table stb
// reads (head, hhea, maxp, hmtx, the cmap subtable it will use, loca against
// glyf, or the CFF table) and the optional kern and GPOS tables, which are
// dropped when they do not fit. Glyph outlines are checked one glyph at a
// time, composite references walked with a depth limit. All arithmetic is
// 64-bit, so no offset or count can wrap.
#include <cstdint>

namespace qv::truetype {

struct TableRange {
    uint32_t offset = 0; // from the start of the data
    uint32_t length = 0;
    bool found = false;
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
// points and its components, at most 8 levels and 256 components deep; CFF
// fonts are bounded by stb's own buffers). False for a glyph id at or above
// the glyph count.
bool checkGlyph(const uint8_t* data, uint64_t size, const CheckedFont& font, uint32_t glyph);

// The 'glyf' header box of a glyph (all 0 for a glyph without an outline);
// false when the glyph does not pass checkGlyph.
bool glyphHeaderBox(const uint8_t* data, uint64_t size, const CheckedFont& font, uint32_t glyph,
                    int16_t box[4]);
// The same box for a 'glyf' glyph that passed checkGlyph already.
void readableGlyphBox(const uint8_t* data, const CheckedFont& font, uint32_t glyph, int16_t box[4]);

} // namespace qv::truetype
