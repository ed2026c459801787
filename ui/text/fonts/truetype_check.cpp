#include "ui/text/fonts/truetype_check.h"

#include <algorithm>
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

// Composite records as stb reads them, and each component glyph. stb moves
// a component's vertices through its matrix into 16-bit values; every
// corner of the component's extent must land inside that range.
bool checkCompositeGlyph(const uint8_t* data, const CheckedFont& f, const Span& g, int depth, int& components,
                         VertexBox& box) {
    uint64_t at = 10;
    for (bool more = true; more;) {
        if (!g.fits(at, 4)) return false;
        const uint16_t flags = g.at16(at);
        const uint16_t component = g.at16(at + 2);
        at += 4;
        double mtx[6] = {1, 0, 0, 1, 0, 0};
        auto word = [&](uint64_t o) { return double(int16_t(g.at16(o))); };
        if (flags & 2) {
            if (!g.fits(at, (flags & 1) ? 4 : 2)) return false;
            mtx[4] = (flags & 1) ? word(at) : double(int8_t(g.p[at]));
            mtx[5] = (flags & 1) ? word(at + 2) : double(int8_t(g.p[at + 1]));
            at += (flags & 1) ? 4 : 2;
        }
        const uint64_t scaleBytes = (flags & (1 << 3))   ? 2
                                    : (flags & (1 << 6)) ? 4
                                    : (flags & (1 << 7)) ? 8
                                                         : 0;
        if (!g.fits(at, scaleBytes)) return false;
        if (flags & (1 << 3)) {
            mtx[0] = mtx[3] = word(at) / 16384.0, mtx[1] = mtx[2] = 0;
        } else if (flags & (1 << 6)) {
            mtx[0] = word(at) / 16384.0, mtx[1] = mtx[2] = 0, mtx[3] = word(at + 2) / 16384.0;
        } else if (flags & (1 << 7)) {
            for (int k = 0; k < 4; ++k) mtx[k] = word(at + 2 * uint64_t(k)) / 16384.0;
        }
        at += scaleBytes;
        if (++components > kMaxComponents || depth >= kMaxComponentDepth) return false;
        VertexBox part;
        if (!checkGlyfGlyph(data, f, component, depth + 1, components, part)) return false;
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
        more = (flags & (1 << 5)) != 0;
    }
    return true;
}

bool checkGlyfGlyph(const uint8_t* data, const CheckedFont& f, uint32_t glyph, int depth, int& components,
                    VertexBox& box) {
    uint64_t g1 = 0, g2 = 0;
    if (!glyphRange(data, f, glyph, g1, g2)) return false;
    if (g1 == g2) return true;
    const Span g{data + f.glyf.offset + g1, g2 - g1};
    if (!g.fits(0, 10)) return false;
    const int16_t contours = s16(g.p);
    if (contours > 0) return checkSimpleGlyph(g, contours, box);
    if (contours < 0) return checkCompositeGlyph(data, f, g, depth, components, box);
    return true;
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
    if (!chooseCmap(data, f)) return false;
    checkKern(data, f);
    checkGpos(data, f);
    return true;
}

bool checkGlyph(const uint8_t* data, uint64_t size, const CheckedFont& f, uint32_t glyph) {
    if (!data || glyph >= f.numGlyphs) return false;
    if (!f.glyf.found) return f.cff.found && uint64_t(f.cff.offset) + f.cff.length <= size;
    int components = 0;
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

} // namespace qv::truetype
