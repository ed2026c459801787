#include "ui/text/fonts/truetype_check.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <vector>

namespace qv::truetype {

namespace {

constexpr int kMaxComponentDepth = 8;
constexpr int kMaxComponents = 256;

// A bounded view of one table: fits(o, n) says whether bytes o .. o + n - 1
// lie inside it.
struct Span {
    const uint8_t* p = nullptr;
    uint64_t n = 0;
    bool fits(uint64_t offset, uint64_t count) const { return offset <= n && count <= n - offset; }
    uint16_t at16(uint64_t offset) const { return u16(p + offset); }
};

Span spanOf(const uint8_t* data, const TableRange& t) {
    return {data + t.offset, t.length};
}

bool isFontTag(const uint8_t* p) {
    return (p[0] == '1' && p[1] == 0 && p[2] == 0 && p[3] == 0) || std::memcmp(p, "typ1", 4) == 0 ||
           std::memcmp(p, "OTTO", 4) == 0 || (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) ||
           std::memcmp(p, "true", 4) == 0;
}

// The first directory entry with the tag, as stb looks tables up.
TableRange findTable(const uint8_t* data, uint64_t size, uint32_t fontStart, const char* tag) {
    TableRange t;
    const uint32_t count = u16(data + fontStart + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + fontStart + 12 + 16 * uint64_t(i);
        if (std::memcmp(e, tag, 4) != 0) continue;
        t.offset = u32(e + 8);
        t.length = u32(e + 12);
        t.found = uint64_t(t.offset) + t.length <= size;
        if (!t.found) t.offset = t.length = 0;
        return t;
    }
    return t;
}

// The cmap subtable stb picks (the last Unicode record), checked for every
// read stb's lookup of its format can make.
bool checkFormat4(const Span& s) {
    if (!s.fits(0, 14)) return false;
    const uint64_t segs = s.at16(6) >> 1;
    uint64_t searchRange = s.at16(8) >> 1;
    const uint64_t selector = s.at16(10);
    const uint64_t rangeShift = s.at16(12) >> 1;
    if (segs == 0 || !s.fits(14, segs * 8 + 2)) return false;
    // The binary search reads relative to endCount (offset 14); follow the
    // path that reaches furthest.
    if (!s.fits(14 + rangeShift * 2, 2)) return false;
    uint64_t search = 14 + rangeShift * 2 - 2;
    for (uint64_t k = 0; k < selector && searchRange; ++k) {
        searchRange >>= 1;
        if (!s.fits(search + searchRange * 2, 2)) return false;
        search += searchRange * 2;
    }
    const uint64_t lastItem = (search + 2 - 14) >> 1;
    const uint64_t idRangeBase = 14 + segs * 6 + 2;
    if (!s.fits(idRangeBase + 2 * lastItem, 2)) return false;
    for (uint64_t item = 0; item <= lastItem; ++item) {
        const uint16_t start = s.at16(14 + segs * 2 + 2 + 2 * item);
        const uint16_t last = s.at16(14 + 2 * item);
        const uint16_t offset = s.at16(idRangeBase + 2 * item);
        if (offset == 0 || last < start) continue;
        const uint64_t first = idRangeBase + 2 * item + offset;
        if (!s.fits(first, (uint64_t(last) - start) * 2 + 2)) return false;
    }
    return true;
}

bool checkCmapSubtable(const Span& s) {
    if (!s.fits(0, 2)) return false;
    switch (s.at16(0)) {
    case 0:
        return s.fits(0, 6) && s.fits(0, s.at16(2));
    case 6:
        return s.fits(0, 10) && s.fits(10, uint64_t(s.at16(8)) * 2);
    case 4:
        return checkFormat4(s);
    case 12:
    case 13:
        return s.fits(0, 16) && s.fits(16, uint64_t(u32(s.p + 12)) * 12);
    default:
        return true; // stb reads nothing more of other formats
    }
}

bool chooseCmap(const uint8_t* data, CheckedFont& f) {
    const Span cmap = spanOf(data, f.cmap);
    if (!cmap.fits(0, 4)) return false;
    const uint64_t count = cmap.at16(2);
    if (!cmap.fits(4, count * 8)) return false;
    uint64_t chosen = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t r = 4 + 8 * i;
        const uint16_t platform = cmap.at16(r), encoding = cmap.at16(r + 2);
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            chosen = u32(cmap.p + r + 4);
    }
    if (chosen == 0 || chosen >= cmap.n) return false;
    if (!checkCmapSubtable({cmap.p + chosen, cmap.n - chosen})) return false;
    f.indexMap = uint32_t(f.cmap.offset + chosen);
    return true;
}

// The kern table as stb reads it: the first subtable's header, and its
// pairs when it is horizontal format 0.
void checkKern(const uint8_t* data, CheckedFont& f) {
    const Span k = spanOf(data, f.kern);
    if (!f.kern.found || !k.fits(0, 4)) return;
    if (k.at16(2) < 1) {
        f.kernUsable = true;
        return;
    }
    if (!k.fits(0, 10)) return;
    if (k.at16(8) != 1) {
        f.kernUsable = true;
        return;
    }
    if (!k.fits(0, 12) || !k.fits(18, uint64_t(k.at16(10)) * 6)) return;
    f.kernUsable = true;
    f.horizontalKerning = k.at16(10) != 0;
}

// Coverage table: fits, and the largest coverage index it can give.
bool checkCoverage(const Span& t, uint64_t& maxIndex) {
    maxIndex = 0;
    if (!t.fits(0, 2)) return false;
    const uint16_t format = t.at16(0);
    if (format != 1 && format != 2) return true;
    if (!t.fits(0, 4)) return false;
    const uint64_t count = t.at16(2);
    if (!t.fits(4, count * (format == 1 ? 2 : 6))) return false;
    if (format == 1) {
        maxIndex = count ? count - 1 : 0;
        return true;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t r = 4 + 6 * i;
        const uint16_t start = t.at16(r), end = t.at16(r + 2);
        if (end >= start) maxIndex = std::max<uint64_t>(maxIndex, uint64_t(t.at16(r + 4)) + end - start);
    }
    return true;
}

bool checkClassDef(const Span& t) {
    if (!t.fits(0, 2)) return false;
    switch (t.at16(0)) {
    case 1:
        return t.fits(0, 6) && t.fits(6, uint64_t(t.at16(4)) * 2);
    case 2:
        return t.fits(0, 4) && t.fits(4, uint64_t(t.at16(2)) * 6);
    default:
        return true;
    }
}

bool checkPairSubtable(const Span& g, uint64_t at) {
    if (!g.fits(at, 4)) return false;
    const Span t{g.p + at, g.n - at};
    const uint16_t format = t.at16(0);
    uint64_t maxCoverage = 0;
    if (!checkCoverage({t.p + t.at16(2), t.n >= t.at16(2) ? t.n - t.at16(2) : 0}, maxCoverage)) return false;
    if (format != 1 && format != 2) return true;
    if (!t.fits(0, 8) || t.at16(4) != 4 || t.at16(6) != 0) return true;
    if (format == 1) {
        if (!t.fits(0, 10) || !t.fits(10, maxCoverage * 2 + 2)) return false;
        // stb reads a pair set's count before it compares the coverage
        // index with the set count.
        const uint64_t sets = t.at16(8);
        for (uint64_t i = 0; i <= maxCoverage; ++i) {
            const uint64_t set = t.at16(10 + 2 * i);
            if (!t.fits(set, 2) || (i < sets && !t.fits(set + 2, uint64_t(t.at16(set)) * 4))) return false;
        }
        return true;
    }
    if (!t.fits(0, 16)) return false;
    const uint64_t c1 = t.at16(8), c2 = t.at16(10);
    if (c1 > t.n || c2 > t.n || !checkClassDef({t.p + c1, t.n - c1}) || !checkClassDef({t.p + c2, t.n - c2}))
        return false;
    return t.fits(16, uint64_t(t.at16(12)) * t.at16(14) * 2);
}

// GPOS as stb's pair adjustment walks it: the lookup list, every lookup's
// header, and the subtables of pair-adjustment lookups.
void checkGpos(const uint8_t* data, CheckedFont& f) {
    const Span g = spanOf(data, f.gpos);
    if (!f.gpos.found || !g.fits(0, 4)) return;
    if (g.at16(0) != 1 || g.at16(2) != 0) {
        f.gposUsable = true;
        return;
    }
    if (!g.fits(0, 10)) return;
    const uint64_t list = g.at16(8);
    if (!g.fits(list, 2)) return;
    const uint64_t lookups = g.at16(list);
    if (!g.fits(list + 2, lookups * 2)) return;
    for (uint64_t i = 0; i < lookups; ++i) {
        const uint64_t lookup = list + g.at16(list + 2 + 2 * i);
        if (!g.fits(lookup, 6)) return;
        if (g.at16(lookup) != 2) continue;
        const uint64_t subtables = g.at16(lookup + 4);
        if (!g.fits(lookup + 6, subtables * 2)) return;
        for (uint64_t s = 0; s < subtables; ++s)
            if (!checkPairSubtable(g, lookup + g.at16(lookup + 6 + 2 * s))) return;
    }
    f.gposUsable = true;
}

// The byte range of a glyph in 'glyf' (relative to the table); false when
// loca points outside the table or backwards. An empty range has no outline.
bool glyphRange(const uint8_t* data, const CheckedFont& f, uint32_t glyph, uint64_t& g1, uint64_t& g2) {
    if (glyph >= f.numGlyphs || f.indexToLocFormat >= 2) return false;
    const uint8_t* loca = data + f.loca.offset;
    if (f.indexToLocFormat == 0) {
        g1 = uint64_t(u16(loca + glyph * 2)) * 2;
        g2 = uint64_t(u16(loca + glyph * 2 + 2)) * 2;
    } else {
        g1 = u32(loca + uint64_t(glyph) * 4);
        g2 = u32(loca + uint64_t(glyph) * 4 + 4);
    }
    return g1 <= g2 && g2 <= f.glyf.length;
}

// The extent of a glyph's vertex coordinates as stb computes them (the
// control points included); empty for a glyph without vertices.
struct VertexBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(double x, double y) {
        if (empty) {
            x0 = x1 = x, y0 = y1 = y, empty = false;
            return;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
};

// One axis of a simple glyph's points as stb decodes them: short or word
// deltas summed in 32 bits, each stored as a 16-bit value.
void pointValues(const Span& g, uint64_t& at, const std::vector<uint8_t>& flags, uint8_t shortBit,
                 uint8_t sameBit, std::vector<int16_t>& out) {
    int32_t v = 0;
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] & shortBit) {
            const int32_t d = g.p[at++];
            v += (flags[i] & sameBit) ? d : -d;
        } else if (!(flags[i] & sameBit)) {
            v += int16_t(g.at16(at));
            at += 2;
        }
        out[i] = int16_t(uint16_t(uint32_t(v)));
    }
}

// The bytes of a simple glyph's contours, instructions, flags and points.
bool checkSimpleGlyph(const Span& g, int16_t contours, VertexBox& box) {
    const uint64_t endPts = 10;
    if (!g.fits(endPts, uint64_t(contours) * 2 + 2)) return false;
    const uint64_t points = uint64_t(g.at16(endPts + uint64_t(contours) * 2 - 2)) + 1;
    const uint64_t instructions = g.at16(endPts + uint64_t(contours) * 2);
    uint64_t at = endPts + uint64_t(contours) * 2 + 2 + instructions;
    uint64_t xBytes = 0, yBytes = 0;
    uint8_t flags = 0;
    uint32_t repeat = 0;
    std::vector<uint8_t> pointFlags(points);
    for (uint64_t i = 0; i < points; ++i) {
        if (repeat == 0) {
            if (!g.fits(at, 1)) return false;
            flags = g.p[at++];
            if (flags & 8) {
                if (!g.fits(at, 1)) return false;
                repeat = g.p[at++];
            }
        } else {
            --repeat;
        }
        pointFlags[i] = flags;
        xBytes += (flags & 2) ? 1 : (flags & 16) ? 0 : 2;
        yBytes += (flags & 4) ? 1 : (flags & 32) ? 0 : 2;
    }
    if (!g.fits(at, xBytes + yBytes)) return false;
    std::vector<int16_t> xs(points), ys(points);
    pointValues(g, at, pointFlags, 2, 16, xs);
    pointValues(g, at, pointFlags, 4, 32, ys);
    box.add(0, 0); // moves and lines carry a control point of 0
    for (uint64_t i = 0; i < points; ++i) box.add(xs[i], ys[i]);
    // The contour starts as stb walks them: a start reads the next contour
    // end (at most one per contour, or its vertex array overflows), and an
    // off-curve start reads the point after it, which must exist.
    uint64_t next = 0, starts = 0;
    for (uint64_t i = 0; i < points; ++i) {
        if (i != next) continue;
        if (!(pointFlags[i] & 1)) {
            if (i + 1 >= points) return false;
            if (pointFlags[i + 1] & 1) ++i;
        }
        if (starts >= uint64_t(contours)) return false;
        next = uint64_t(g.at16(endPts + 2 * starts)) + 1;
        ++starts;
    }
    return true;
}

bool checkGlyfGlyph(const uint8_t* data, const CheckedFont& f, uint32_t glyph, int depth, int& components,
                    VertexBox& box);

// One composite record as stb reads it: flags, glyph and the matrix of its
// offsets and scale.
struct Component {
    uint16_t flags = 0;
    uint16_t glyph = 0;
    double mtx[6] = {1, 0, 0, 1, 0, 0};
};

// The record at `at`, which moves past it; false when it does not fit.
bool readComponent(const Span& g, uint64_t& at, Component& c) {
    if (!g.fits(at, 4)) return false;
    const uint16_t flags = c.flags = g.at16(at);
    c.glyph = g.at16(at + 2);
    at += 4;
    double* mtx = c.mtx;
    auto word = [&](uint64_t o) { return double(int16_t(g.at16(o))); };
    if (flags & 2) {
        if (!g.fits(at, (flags & 1) ? 4 : 2)) return false;
        mtx[4] = (flags & 1) ? word(at) : double(int8_t(g.p[at]));
        mtx[5] = (flags & 1) ? word(at + 2) : double(int8_t(g.p[at + 1]));
        at += (flags & 1) ? 4 : 2;
    }
    const uint64_t scaleBytes = (flags & (1 << 3)) ? 2 : (flags & (1 << 6)) ? 4 : (flags & (1 << 7)) ? 8 : 0;
    if (!g.fits(at, scaleBytes)) return false;
    if (flags & (1 << 3)) {
        mtx[0] = mtx[3] = word(at) / 16384.0, mtx[1] = mtx[2] = 0;
    } else if (flags & (1 << 6)) {
        mtx[0] = word(at) / 16384.0, mtx[1] = mtx[2] = 0, mtx[3] = word(at + 2) / 16384.0;
    } else if (flags & (1 << 7)) {
        for (int k = 0; k < 4; ++k) mtx[k] = word(at + 2 * uint64_t(k)) / 16384.0;
    }
    at += scaleBytes;
    return true;
}

// Composite records as stb reads them, and each component glyph. stb moves
// a component's vertices through its matrix into 16-bit values; every
// corner of the component's extent must land inside that range.
bool checkCompositeGlyph(const uint8_t* data, const CheckedFont& f, const Span& g, int depth, int& components,
                         VertexBox& box) {
    uint64_t at = 10;
    for (bool more = true; more;) {
        Component c;
        if (!readComponent(g, at, c)) return false;
        if (++components > kMaxComponents || depth >= kMaxComponentDepth) return false;
        VertexBox part;
        if (!checkGlyfGlyph(data, f, c.glyph, depth + 1, components, part)) return false;
        const double* mtx = c.mtx;
        if (!part.empty) {
            const double m = std::sqrt(mtx[0] * mtx[0] + mtx[1] * mtx[1]);
            const double n = std::sqrt(mtx[2] * mtx[2] + mtx[3] * mtx[3]);
            for (double x : {part.x0, part.x1})
                for (double y : {part.y0, part.y1}) {
                    const double tx = m * (mtx[0] * x + mtx[2] * y + mtx[4]);
                    const double ty = n * (mtx[1] * x + mtx[3] * y + mtx[5]);
                    if (!(tx > -32767 && tx < 32766 && ty > -32767 && ty < 32766)) return false;
                    box.add(std::trunc(tx), std::trunc(ty));
                }
        }
        more = (c.flags & (1 << 5)) != 0;
    }
    return true;
}

// A glyph's bytes: false when its range or its header does not fit; an
// empty range (no outline) gives an empty span.
bool glyphSpan(const uint8_t* data, const CheckedFont& f, uint32_t glyph, Span& g) {
    uint64_t g1 = 0, g2 = 0;
    if (!glyphRange(data, f, glyph, g1, g2)) return false;
    g = Span{data + f.glyf.offset + g1, g2 - g1};
    return g.n == 0 || g.fits(0, 10);
}

bool checkGlyfGlyph(const uint8_t* data, const CheckedFont& f, uint32_t glyph, int depth, int& components,
                    VertexBox& box) {
    Span g;
    if (!glyphSpan(data, f, glyph, g)) return false;
    if (g.n == 0) return true;
    const int16_t contours = s16(g.p);
    if (contours > 0) return checkSimpleGlyph(g, contours, box);
    if (contours < 0) return checkCompositeGlyph(data, f, g, depth, components, box);
    return true;
}

// The points of a glyph and its components, from each simple glyph's last
// contour end alone, before any point is read: false past kMaxGlyphPoints
// (or where the records, their depth or count fail the check proper).
bool glyphPoints(const uint8_t* data, const CheckedFont& f, uint32_t glyph, int depth, int& components,
                 uint64_t& points) {
    Span g;
    if (!glyphSpan(data, f, glyph, g)) return false;
    if (g.n == 0) return true;
    const int16_t contours = s16(g.p);
    if (contours > 0) {
        const uint64_t lastEnd = 10 + uint64_t(contours) * 2 - 2;
        if (!g.fits(lastEnd, 2)) return false;
        points += uint64_t(g.at16(lastEnd)) + 1;
        return points <= kMaxGlyphPoints;
    }
    uint64_t at = 10;
    for (bool more = contours < 0; more;) {
        Component c;
        if (!readComponent(g, at, c) || ++components > kMaxComponents || depth >= kMaxComponentDepth ||
            !glyphPoints(data, f, c.glyph, depth + 1, components, points))
            return false;
        more = (c.flags & (1 << 5)) != 0;
    }
    return true;
}

// CFF: stb reads the table through bounded cursors that give 0 past their
// end and stop at the end when sent past it; the reads below mirror them,
// so each check sees the bytes stb will see.
struct CffReader {
    const uint8_t* p = nullptr;
    uint64_t n = 0;
    uint64_t at = 0;
    uint8_t get8() { return at < n ? p[at++] : 0; }
    uint8_t peek8() const { return at < n ? p[at] : 0; }
    uint32_t get(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | get8();
        return v;
    }
    void seek(uint64_t offset) { at = std::min(offset, n); }
};

CffReader readerOf(const Span& s) {
    return {s.p, s.n, 0};
}

// An integer of a dict or charstring after its first byte b0, as stb reads
// it; a byte that starts no integer gives 0.
uint32_t cffInt(CffReader& r, int b0) {
    if (b0 >= 32 && b0 <= 246) return uint32_t(b0 - 139);
    if (b0 >= 247 && b0 <= 250) return uint32_t((b0 - 247) * 256 + r.get8() + 108);
    if (b0 >= 251 && b0 <= 254) return uint32_t(-(b0 - 251) * 256 - r.get8() - 108);
    if (b0 == 28) return r.get(2);
    if (b0 == 29) return r.get(4);
    return 0;
}

void skipOperand(CffReader& r) {
    if (r.peek8() != 30) {
        cffInt(r, r.get8());
        return;
    }
    r.get8(); // a real number: nibbles up to the one of 15
    while (r.at < r.n) {
        const uint8_t v = r.get8();
        if ((v & 15) == 15 || (v >> 4) == 15) break;
    }
}

// The first `count` operands of a dict's first entry for `key` (an escaped
// operator as 0x100 | its second byte), found and read as stb does; out
// keeps its values where the dict has none.
void dictInts(const Span& dict, int key, int count, uint32_t* out) {
    CffReader r = readerOf(dict);
    while (r.at < r.n) {
        const uint64_t start = r.at;
        while (r.peek8() >= 28) skipOperand(r);
        const uint64_t end = r.at;
        int op = r.get8();
        if (op == 12) op = r.get8() | 0x100;
        if (op != key) continue;
        CffReader operands{dict.p + start, end - start, 0};
        for (int i = 0; i < count && operands.at < operands.n; ++i)
            out[i] = cffInt(operands, operands.get8());
        return;
    }
}

uint64_t cffOffset(const uint8_t* p, unsigned size) {
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = v << 8 | p[i];
    return v;
}

uint64_t endOf(const CffIndex& index) {
    return uint64_t(index.offset) + index.length;
}

// The INDEX at `at` of the table: its count, an offset size of 1 to 4,
// offsets that fit, start at 1 and never go back, and data that ends inside
// the table. With everyOffset false only the header and the last offset
// are read (for an INDEX checked whole before).
bool cffIndexAt(const Span& cff, uint64_t at, CffIndex& out, bool everyOffset = true) {
    out = CffIndex{};
    if (!cff.fits(at, 2)) return false;
    const uint64_t count = cff.at16(at);
    out.offset = uint32_t(at), out.length = 2, out.count = uint16_t(count);
    if (count == 0) return true;
    if (!cff.fits(at + 2, 1)) return false;
    const unsigned size = cff.p[at + 2];
    const uint64_t offsets = at + 3;
    if (size < 1 || size > 4 || !cff.fits(offsets, (count + 1) * size)) return false;
    for (uint64_t i = 0, previous = 1; everyOffset && i <= count; ++i) {
        const uint64_t o = cffOffset(cff.p + offsets + i * size, size);
        if ((i == 0 && o != 1) || o < previous) return false;
        previous = o;
    }
    const uint64_t last = cffOffset(cff.p + offsets + count * size, size);
    const uint64_t end = offsets + (count + 1) * size - 1 + last;
    if (last < 1 || end > cff.n) return false;
    out.length = uint32_t(end - at);
    return true;
}

// Entry i (below the count) of an INDEX checked whole.
Span cffEntry(const Span& cff, const CffIndex& index, uint32_t i) {
    const unsigned size = cff.p[index.offset + 2];
    const uint8_t* offsets = cff.p + index.offset + 3;
    const uint8_t* base = offsets + (uint64_t(index.count) + 1) * size - 1;
    const uint64_t a = cffOffset(offsets + uint64_t(i) * size, size);
    const uint64_t b = cffOffset(offsets + (uint64_t(i) + 1) * size, size);
    return {base + a, b - a};
}

// The Subrs INDEX of a top or font dict's Private dict, found as stb finds
// it: none without a Private dict or Subrs. False when the Private dict or
// the INDEX is not inside the table.
bool privateSubrs(const Span& cff, const Span& dict, CffIndex& out, bool everyOffset = true) {
    out = CffIndex{};
    uint32_t where[2] = {0, 0}, subrs = 0; // the Private dict's size, then its offset
    dictInts(dict, 18, 2, where);
    if (where[0] == 0 || where[1] == 0) return true;
    if (!cff.fits(where[1], where[0])) return false;
    dictInts({cff.p + where[1], where[0]}, 19, 1, &subrs);
    // Subrs lie `subrs` bytes from the Private dict, summed in 32 bits.
    return subrs == 0 || cffIndexAt(cff, uint32_t(where[1] + subrs), out, everyOffset);
}

// The font dict FDSelect gives a glyph, -1 for none: format 0 holds one
// byte a glyph, format 3 ranges, as stb reads them.
int fontDictOf(const Span& cff, uint32_t fdSelect, uint32_t glyph) {
    CffReader r{cff.p + fdSelect, cff.n - fdSelect, 0};
    const uint8_t format = r.get8();
    if (format == 0) {
        r.seek(1 + uint64_t(glyph));
        return r.get8();
    }
    if (format != 3) return -1;
    const uint32_t ranges = r.get(2);
    uint32_t start = r.get(2);
    for (uint32_t i = 0; i < ranges; ++i) {
        const uint8_t fd = r.get8();
        const uint32_t end = r.get(2);
        if (glyph >= start && glyph < end) return fd;
        start = end;
    }
    return -1;
}

// Every font dict FDSelect can give a glyph below the glyph count (all
// its ranges' dicts, whether a glyph falls in them or not).
std::bitset<256> namedFontDicts(const Span& cff, uint32_t fdSelect, uint32_t glyphs) {
    std::bitset<256> named;
    CffReader r{cff.p + fdSelect, cff.n - fdSelect, 0};
    const uint8_t format = r.get8();
    if (format == 0) {
        for (uint32_t g = 0; g < glyphs; ++g) named.set(r.get8());
    } else if (format == 3) {
        const uint32_t ranges = r.get(2);
        r.get(2); // the first glyph
        for (uint32_t i = 0; i < ranges; ++i) {
            named.set(r.get8());
            r.get(2); // the range's end
        }
    }
    return named;
}

// A CID-keyed font's FDArray, FDSelect and the Private dict subroutines of
// every font dict FDSelect names (which must exist).
bool checkFontDicts(const Span& cff, CheckedFont& f, uint32_t fdArray, uint32_t fdSelect) {
    CffParts& parts = f.cffParts;
    if (fdSelect == 0 || fdSelect >= cff.n || !cffIndexAt(cff, fdArray, parts.fontDicts)) return false;
    parts.fdSelect = fdSelect;
    const std::bitset<256> named = namedFontDicts(cff, fdSelect, f.numGlyphs);
    for (uint32_t fd = 0; fd < named.size(); ++fd) {
        CffIndex subrs;
        if (named[fd] &&
            (fd >= parts.fontDicts.count || !privateSubrs(cff, cffEntry(cff, parts.fontDicts, fd), subrs)))
            return false;
    }
    return true;
}

// The CFF table as stb's initialisation walks it: the header, the name, top
// dict, string and global subroutine INDEXes in turn, then the CharStrings
// and Private dict the top dict names, and a CID-keyed font's font dicts.
bool checkCff(const uint8_t* data, CheckedFont& f) {
    const Span cff = spanOf(data, f.cff);
    // stb keeps offsets in int: sums of two stay below 2^31.
    if (cff.n >= 0x40000000 || !cff.fits(0, 3)) return false;
    CffParts& parts = f.cffParts;
    CffIndex names, topDicts, strings;
    if (!cffIndexAt(cff, cff.p[2], names) || !cffIndexAt(cff, endOf(names), topDicts) ||
        !cffIndexAt(cff, endOf(topDicts), strings) || !cffIndexAt(cff, endOf(strings), parts.globalSubrs) ||
        topDicts.count == 0)
        return false;
    const Span top = cffEntry(cff, topDicts, 0);
    uint32_t charStrings = 0, type = 2, fdArray = 0, fdSelect = 0;
    dictInts(top, 17, 1, &charStrings);
    dictInts(top, 0x106, 1, &type);
    dictInts(top, 0x124, 1, &fdArray);
    dictInts(top, 0x125, 1, &fdSelect);
    if (type != 2 || charStrings == 0 || !privateSubrs(cff, top, parts.localSubrs) ||
        !cffIndexAt(cff, charStrings, parts.charStrings))
        return false;
    return fdArray == 0 || checkFontDicts(cff, f, fdArray, fdSelect);
}

// stb's Type 2 charstring interpreter without its drawing: the same
// operators, stack, hint mask bytes, subroutine calls (with their bias) and
// errors, and the pen in the same float sums, so a glyph passes exactly
// when stb's run of it ends at endchar. It also must end within
// kMaxCharstringSteps, and every point stb makes a vertex of must fit that
// vertex's 16-bit coordinates (stb converts the pen to int first).
class CharstringRun {
public:
    CharstringRun(const Span& cff, const CffIndex& global, const CffIndex& local)
        : cff_(cff), global_(global), local_(local) {}
    bool run(const Span& charstring);

private:
    enum Result { kClear, kKeep, kEnd, kFail }; // kClear: the operator empties the stack
    Result step(uint8_t op);
    Result mask();
    Result move(uint8_t op);
    Result lines(uint8_t op);
    Result curves(uint8_t op);
    Result alignedCurves(uint8_t op);
    Result flex(uint8_t op);
    Result flex1();
    Result call(const CffIndex& subrs);
    Result ret();
    Result push(uint8_t op);

    static bool fits16(float v) { return v > -32769.0f && v < 32768.0f; }
    void point(float x, float y) { inRange_ = inRange_ && fits16(x) && fits16(y); }
    void closeShape() {
        if (firstX_ != x_ || firstY_ != y_) point(firstX_, firstY_);
    }
    void moveTo(float dx, float dy) {
        closeShape();
        firstX_ = x_ = x_ + dx;
        firstY_ = y_ = y_ + dy;
        point(x_, y_);
    }
    void lineTo(float dx, float dy) {
        x_ += dx, y_ += dy;
        point(x_, y_);
    }
    void curveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
        const float cx1 = x_ + dx1, cy1 = y_ + dy1, cx2 = cx1 + dx2, cy2 = cy1 + dy2;
        x_ = cx2 + dx3, y_ = cy2 + dy3;
        point(x_, y_), point(cx1, cy1), point(cx2, cy2);
    }
    void curveAt(int i) { curveTo(s_[i], s_[i + 1], s_[i + 2], s_[i + 3], s_[i + 4], s_[i + 5]); }

    Span cff_;
    CffIndex global_, local_;
    CffReader code_, calls_[10];
    int depth_ = 0;
    float s_[48] = {};
    int sp_ = 0;
    bool inHeader_ = true;
    int maskBits_ = 0;
    float x_ = 0, y_ = 0, firstX_ = 0, firstY_ = 0;
    bool inRange_ = true;
    uint32_t steps_ = 0;
};

bool CharstringRun::run(const Span& charstring) {
    code_ = readerOf(charstring);
    while (code_.at < code_.n) {
        if (++steps_ > kMaxCharstringSteps) return false;
        const Result r = step(code_.get8());
        if (r == kFail || !inRange_) return false;
        if (r == kEnd) return true;
        if (r == kClear) sp_ = 0;
    }
    return false; // no endchar
}

CharstringRun::Result CharstringRun::step(uint8_t op) {
    switch (op) {
    case 0x13: // hintmask
    case 0x14: // cntrmask
        return mask();
    case 0x01: // hstem
    case 0x03: // vstem
    case 0x12: // hstemhm
    case 0x17: // vstemhm
        maskBits_ += sp_ / 2;
        return kClear;
    case 0x15: // rmoveto
    case 0x04: // vmoveto
    case 0x16: // hmoveto
        return move(op);
    case 0x05: // rlineto
    case 0x06: // hlineto
    case 0x07: // vlineto
        return lines(op);
    case 0x08: // rrcurveto
    case 0x18: // rcurveline
    case 0x19: // rlinecurve
        return curves(op);
    case 0x1A: // vvcurveto
    case 0x1B: // hhcurveto
    case 0x1E: // vhcurveto
    case 0x1F: // hvcurveto
        return alignedCurves(op);
    case 0x0A: // callsubr
        return call(local_);
    case 0x1D: // callgsubr
        return call(global_);
    case 0x0B: // return
        return ret();
    case 0x0E: // endchar
        closeShape();
        return kEnd;
    case 0x0C: // escape
        return flex(code_.get8());
    default:
        return push(op);
    }
}

// The hint mask's bytes: one bit per stem, the stems of the header counted
// from the stack as they stand.
CharstringRun::Result CharstringRun::mask() {
    if (inHeader_) maskBits_ += sp_ / 2;
    inHeader_ = false;
    code_.seek(code_.at + uint64_t(maskBits_ + 7) / 8);
    return kClear;
}

CharstringRun::Result CharstringRun::move(uint8_t op) {
    inHeader_ = false;
    if (sp_ < (op == 0x15 ? 2 : 1)) return kFail;
    if (op == 0x15)
        moveTo(s_[sp_ - 2], s_[sp_ - 1]);
    else if (op == 0x04)
        moveTo(0, s_[sp_ - 1]);
    else
        moveTo(s_[sp_ - 1], 0);
    return kClear;
}

CharstringRun::Result CharstringRun::lines(uint8_t op) {
    if (sp_ < (op == 0x05 ? 2 : 1)) return kFail;
    if (op == 0x05) {
        for (int i = 0; i + 1 < sp_; i += 2) lineTo(s_[i], s_[i + 1]);
        return kClear;
    }
    bool horizontal = op == 0x06;
    for (int i = 0; i < sp_; ++i, horizontal = !horizontal) {
        if (horizontal)
            lineTo(s_[i], 0);
        else
            lineTo(0, s_[i]);
    }
    return kClear;
}

CharstringRun::Result CharstringRun::curves(uint8_t op) {
    int i = 0;
    if (op == 0x08) {
        if (sp_ < 6) return kFail;
        for (; i + 5 < sp_; i += 6) curveAt(i);
    } else if (op == 0x18) {
        if (sp_ < 8) return kFail;
        for (; i + 5 < sp_ - 2; i += 6) curveAt(i);
        if (i + 1 >= sp_) return kFail;
        lineTo(s_[i], s_[i + 1]);
    } else {
        if (sp_ < 8) return kFail;
        for (; i + 1 < sp_ - 6; i += 2) lineTo(s_[i], s_[i + 1]);
        if (i + 5 >= sp_) return kFail;
        curveAt(i);
    }
    return kClear;
}

CharstringRun::Result CharstringRun::alignedCurves(uint8_t op) {
    if (sp_ < 4) return kFail;
    int i = 0;
    if (op == 0x1A || op == 0x1B) {
        float first = (sp_ & 1) ? s_[i++] : 0.0f;
        for (; i + 3 < sp_; i += 4, first = 0.0f) {
            if (op == 0x1B)
                curveTo(s_[i], first, s_[i + 1], s_[i + 2], s_[i + 3], 0.0f);
            else
                curveTo(first, s_[i], s_[i + 1], s_[i + 2], 0.0f, s_[i + 3]);
        }
        return kClear;
    }
    for (bool vertical = op == 0x1E; i + 3 < sp_; i += 4, vertical = !vertical) {
        const float last = sp_ - i == 5 ? s_[i + 4] : 0.0f;
        if (vertical)
            curveTo(0.0f, s_[i], s_[i + 1], s_[i + 2], s_[i + 3], last);
        else
            curveTo(s_[i], 0.0f, s_[i + 1], s_[i + 2], last, s_[i + 3]);
    }
    return kClear;
}

// The escaped operators stb knows: the flex curves, drawn as two curves.
CharstringRun::Result CharstringRun::flex(uint8_t op) {
    const float* s = s_;
    switch (op) {
    case 0x22: // hflex
        if (sp_ < 7) return kFail;
        curveTo(s[0], 0.0f, s[1], s[2], s[3], 0.0f);
        curveTo(s[4], 0.0f, s[5], -s[2], s[6], 0.0f);
        return kClear;
    case 0x23: // flex
        if (sp_ < 13) return kFail;
        curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
        curveTo(s[6], s[7], s[8], s[9], s[10], s[11]);
        return kClear;
    case 0x24: // hflex1
        if (sp_ < 9) return kFail;
        curveTo(s[0], s[1], s[2], s[3], s[4], 0.0f);
        curveTo(s[5], 0.0f, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        return kClear;
    case 0x25:
        return flex1();
    default:
        return kFail;
    }
}

CharstringRun::Result CharstringRun::flex1() {
    if (sp_ < 11) return kFail;
    const float* s = s_;
    const float dx = s[0] + s[2] + s[4] + s[6] + s[8], dy = s[1] + s[3] + s[5] + s[7] + s[9];
    float dx6 = s[10], dy6 = s[10];
    if (std::fabs(dx) > std::fabs(dy))
        dy6 = -dy;
    else
        dx6 = -dx;
    curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
    curveTo(s[6], s[7], s[8], s[9], dx6, dy6);
    return kClear;
}

// A subroutine call: its number from the stack plus the bias the INDEX's
// count gives, at most ten calls deep; an empty subroutine is an error.
CharstringRun::Result CharstringRun::call(const CffIndex& subrs) {
    if (sp_ < 1) return kFail;
    const int number = int(s_[--sp_]);
    if (depth_ >= 10) return kFail;
    const int bias = subrs.count >= 33900 ? 32768 : subrs.count >= 1240 ? 1131 : 107;
    const int n = number + bias;
    if (n < 0 || n >= subrs.count) return kFail;
    const Span body = cffEntry(cff_, subrs, uint32_t(n));
    if (body.n == 0) return kFail;
    calls_[depth_++] = code_;
    code_ = readerOf(body);
    return kKeep;
}

CharstringRun::Result CharstringRun::ret() {
    if (depth_ <= 0) return kFail;
    code_ = calls_[--depth_];
    return kKeep;
}

// An operand: 16.16 fixed after 255, else an integer; bytes below 32
// other than 28 are reserved operators.
CharstringRun::Result CharstringRun::push(uint8_t op) {
    if (op != 255 && op != 28 && op < 32) return kFail;
    const float v = op == 255 ? float(int32_t(code_.get(4))) / 0x10000 : float(int16_t(cffInt(code_, op)));
    if (sp_ >= 48) return kFail;
    s_[sp_++] = v;
    return kKeep;
}

bool checkCffGlyph(const uint8_t* data, const CheckedFont& f, uint32_t glyph) {
    const CffParts& parts = f.cffParts;
    if (glyph >= parts.charStrings.count) return false;
    const Span cff = spanOf(data, f.cff);
    CharstringRun run(cff, parts.globalSubrs, cffLocalSubrs(data, f, glyph));
    return run.run(cffEntry(cff, parts.charStrings, glyph));
}

} // namespace

int64_t faceOffset(const uint8_t* data, uint64_t size, int32_t index) {
    if (!data || size < 12 || index < 0) return -1;
    int64_t offset = -1;
    if (isFontTag(data)) {
        offset = index == 0 ? 0 : -1;
    } else if (std::memcmp(data, "ttcf", 4) == 0) {
        const uint32_t version = u32(data + 4);
        if (version != 0x00010000 && version != 0x00020000) return -1;
        const uint64_t count = u32(data + 8);
        if (uint64_t(index) >= count || 12 + 4 * (uint64_t(index) + 1) > size) return -1;
        offset = u32(data + 12 + 4 * uint64_t(index));
    }
    if (offset < 0 || uint64_t(offset) + 12 > size) return -1;
    if (uint64_t(offset) + 12 + 16 * uint64_t(u16(data + offset + 4)) > size) return -1;
    return offset;
}

bool checkFont(const uint8_t* data, uint64_t size, uint32_t fontStart, CheckedFont& f) {
    f = CheckedFont{};
    if (!data || size > 0x7FFFFFFF || uint64_t(fontStart) + 12 > size) return false;
    if (uint64_t(fontStart) + 12 + 16 * uint64_t(u16(data + fontStart + 4)) > size) return false;
    auto table = [&](const char* tag) { return findTable(data, size, fontStart, tag); };
    f.cmap = table("cmap"), f.loca = table("loca"), f.head = table("head"), f.glyf = table("glyf");
    f.hhea = table("hhea"), f.hmtx = table("hmtx"), f.kern = table("kern"), f.gpos = table("GPOS");
    f.maxp = table("maxp"), f.cff = table("CFF ");
    if (!f.cmap.found || !f.head.found || !f.hhea.found || !f.hmtx.found || !f.maxp.found) return false;
    if (f.head.length < 54 || f.hhea.length < 36 || f.maxp.length < 6) return false;
    const uint8_t* head = data + f.head.offset;
    const uint8_t* hhea = data + f.hhea.offset;
    f.unitsPerEm = u16(head + 18);
    f.indexToLocFormat = u16(head + 50);
    f.ascender = s16(hhea + 4), f.descender = s16(hhea + 6), f.lineGap = s16(hhea + 8);
    f.longMetrics = u16(hhea + 34);
    f.numGlyphs = u16(data + f.maxp.offset + 4);
    if (f.unitsPerEm == 0 || f.longMetrics == 0 || uint64_t(f.longMetrics) * 4 > f.hmtx.length) return false;
    if (f.glyf.found) {
        if (!f.loca.found) return false;
        const uint64_t entry = f.indexToLocFormat == 0 ? 2 : 4;
        if (f.indexToLocFormat < 2 && (uint64_t(f.numGlyphs) + 1) * entry > f.loca.length) return false;
        f.cff = TableRange{};
    } else if (!f.cff.found || f.cff.length == 0) {
        return false;
    }
    if (f.cff.found && !checkCff(data, f)) return false;
    if (!chooseCmap(data, f)) return false;
    checkKern(data, f);
    checkGpos(data, f);
    return true;
}

bool checkGlyph(const uint8_t* data, uint64_t size, const CheckedFont& f, uint32_t glyph) {
    if (!data || glyph >= f.numGlyphs) return false;
    if (!f.glyf.found)
        return f.cff.found && uint64_t(f.cff.offset) + f.cff.length <= size && checkCffGlyph(data, f, glyph);
    // stb copies a composite's growing vertex array once per component:
    // the points of all its components are bounded together.
    int components = 0;
    uint64_t points = 0;
    if (!glyphPoints(data, f, glyph, 0, components, points)) return false;
    components = 0;
    VertexBox box;
    return checkGlyfGlyph(data, f, glyph, 0, components, box);
}

bool glyphHeaderBox(const uint8_t* data, uint64_t size, const CheckedFont& f, uint32_t glyph,
                    int16_t box[4]) {
    box[0] = box[1] = box[2] = box[3] = 0;
    if (!f.glyf.found || !checkGlyph(data, size, f, glyph)) return false;
    readableGlyphBox(data, f, glyph, box);
    return true;
}

void readableGlyphBox(const uint8_t* data, const CheckedFont& f, uint32_t glyph, int16_t box[4]) {
    box[0] = box[1] = box[2] = box[3] = 0;
    uint64_t g1 = 0, g2 = 0;
    glyphRange(data, f, glyph, g1, g2);
    if (g1 == g2) return;
    const uint8_t* g = data + f.glyf.offset + g1;
    for (int i = 0; i < 4; ++i) box[i] = s16(g + 2 + 2 * i);
}

CffIndex cffLocalSubrs(const uint8_t* data, const CheckedFont& f, uint32_t glyph) {
    const CffParts& parts = f.cffParts;
    if (parts.fdSelect == 0) return parts.localSubrs;
    const Span cff = spanOf(data, f.cff);
    const int fd = fontDictOf(cff, parts.fdSelect, glyph);
    CffIndex subrs;
    if (fd < 0 || fd >= parts.fontDicts.count ||
        !privateSubrs(cff, cffEntry(cff, parts.fontDicts, uint32_t(fd)), subrs, false))
        return CffIndex{};
    return subrs;
}

} // namespace qv::truetype
