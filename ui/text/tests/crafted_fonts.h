#pragma once
// Small fonts made byte by byte for the tests of hostile input: an sfnt of
// the tables given, the tables every face needs, 'glyf' glyphs, and a CFF
// table laid out from its charstrings and subroutines (with the places of
// its parts, for tests that damage one of them).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv::test::crafted {

using Bytes = std::vector<uint8_t>;

inline void add8(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
}
inline void add16(Bytes& b, uint32_t v) {
    add8(b, v >> 8), add8(b, v);
}
inline void add32(Bytes& b, uint32_t v) {
    add16(b, v >> 16), add16(b, v & 0xFFFF);
}
inline void append(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

struct Table {
    const char* tag;
    Bytes bytes;
};

// An sfnt of the tables in the order given, each at a 4-byte boundary.
inline Bytes sfnt(uint32_t version, const std::vector<Table>& tables) {
    Bytes out;
    add32(out, version);
    add16(out, uint32_t(tables.size())), add16(out, 0), add16(out, 0), add16(out, 0);
    uint32_t at = 12 + 16 * uint32_t(tables.size());
    for (const Table& t : tables) {
        out.insert(out.end(), t.tag, t.tag + 4);
        add32(out, 0), add32(out, at), add32(out, uint32_t(t.bytes.size()));
        at += (uint32_t(t.bytes.size()) + 3) & ~3u;
    }
    for (const Table& t : tables) {
        append(out, t.bytes);
        while (out.size() % 4) out.push_back(0);
    }
    return out;
}

inline Bytes head(uint16_t unitsPerEm, uint16_t locFormat) {
    Bytes b;
    add32(b, 0x00010000), add32(b, 0), add32(b, 0), add32(b, 0x5F0F3CF5);
    add16(b, 0), add16(b, unitsPerEm);
    b.resize(50, 0);
    add16(b, locFormat), add16(b, 0);
    return b;
}

inline Bytes hhea(uint16_t longMetrics) {
    Bytes b;
    add32(b, 0x00010000), add16(b, 800), add16(b, uint16_t(-200)), add16(b, 0);
    b.resize(34, 0);
    add16(b, longMetrics);
    return b;
}

inline Bytes maxp(uint16_t glyphs) {
    Bytes b;
    add32(b, 0x00005000), add16(b, glyphs);
    return b;
}

inline Bytes hmtx(uint16_t glyphs) {
    Bytes b;
    for (uint16_t i = 0; i < glyphs; ++i) add16(b, 500), add16(b, 0);
    return b;
}

// A format 4 cmap: 'A', 'B', ... to glyphs 1, 2, ... (count of them).
inline Bytes cmap(uint16_t count) {
    Bytes b;
    add16(b, 0), add16(b, 1), add16(b, 3), add16(b, 1), add32(b, 12);
    add16(b, 4), add16(b, 32), add16(b, 0), add16(b, 4), add16(b, 4), add16(b, 1), add16(b, 0);
    add16(b, 'A' + count - 1), add16(b, 0xFFFF), add16(b, 0);
    add16(b, 'A'), add16(b, 0xFFFF);
    add16(b, uint16_t(1 - 'A')), add16(b, 1), add16(b, 0), add16(b, 0);
    return b;
}

// A 'glyf' font of the glyphs given (glyph 0 first), long loca.
inline Bytes glyfFont(const std::vector<Bytes>& glyphs, uint16_t unitsPerEm = 1000) {
    Bytes glyf, loca;
    for (const Bytes& g : glyphs) {
        add32(loca, uint32_t(glyf.size()));
        append(glyf, g);
    }
    add32(loca, uint32_t(glyf.size()));
    const uint16_t n = uint16_t(glyphs.size());
    return sfnt(0x00010000, {{"cmap", cmap(uint16_t(n - 1))},
                             {"glyf", glyf},
                             {"head", head(unitsPerEm, 1)},
                             {"hhea", hhea(n)},
                             {"hmtx", hmtx(n)},
                             {"loca", loca},
                             {"maxp", maxp(n)}});
}

inline void glyphHeader(Bytes& b, int16_t contours, const int16_t box[4]) {
    add16(b, uint16_t(contours));
    for (int i = 0; i < 4; ++i) add16(b, uint16_t(box[i]));
}

// A simple glyph of one contour through on-curve points (x, y pairs).
inline Bytes simpleGlyph(const std::vector<int16_t>& xy, const int16_t box[4]) {
    Bytes b;
    glyphHeader(b, 1, box);
    add16(b, uint32_t(xy.size() / 2 - 1)), add16(b, 0);
    for (size_t i = 0; i < xy.size(); i += 2) add8(b, 1);
    for (size_t axis = 0; axis < 2; ++axis) {
        int previous = 0;
        for (size_t i = axis; i < xy.size(); i += 2) {
            add16(b, uint16_t(xy[i] - previous)); // word deltas
            previous = xy[i];
        }
    }
    return b;
}

// A simple glyph of one contour of `points` points all at the origin: a
// few bytes of repeated flags.
inline Bytes pointsAtOrigin(uint32_t points) {
    const int16_t box[4] = {0, 0, 100, 100};
    Bytes b;
    glyphHeader(b, 1, box);
    add16(b, points - 1), add16(b, 0);
    for (uint32_t left = points; left > 0;) {
        const uint32_t run = left < 256 ? left : 256;
        add8(b, 0x39), add8(b, run - 1); // on curve, x and y repeated, repeat flag
        left -= run;
    }
    return b;
}

// A composite glyph of the component glyphs given, each at its place.
inline Bytes compositeGlyph(const std::vector<uint16_t>& components, const int16_t box[4]) {
    Bytes b;
    glyphHeader(b, -1, box);
    for (size_t i = 0; i < components.size(); ++i) {
        const bool more = i + 1 < components.size();
        add16(b, 0x0003 | (more ? 0x0020 : 0)); // word x and y offsets
        add16(b, components[i]), add16(b, 0), add16(b, 0);
    }
    return b;
}

// CFF: INDEXes, dicts and charstrings.
inline Bytes cffIndex(const std::vector<Bytes>& entries, uint32_t offSize = 4) {
    Bytes b;
    add16(b, uint32_t(entries.size()));
    if (entries.empty()) return b;
    add8(b, offSize);
    uint32_t offset = 1;
    auto put = [&](uint32_t v) {
        for (uint32_t k = offSize; k-- > 0;) add8(b, v >> (8 * k));
    };
    put(offset);
    for (const Bytes& e : entries) put(offset += uint32_t(e.size()));
    for (const Bytes& e : entries) append(b, e);
    return b;
}

// A dict entry: operands as 5-byte integers, then the operator (an
// escaped one as 0x0C00 | its second byte).
inline void dictEntry(Bytes& b, std::initializer_list<uint32_t> operands, uint32_t op) {
    for (uint32_t v : operands) add8(b, 29), add32(b, v);
    if (op > 0xFF) add8(b, 12);
    add8(b, op & 0xFF);
}

// Charstring operands: an integer, or 16.16 fixed.
inline void num(Bytes& b, int v) {
    if (v >= -107 && v <= 107) {
        add8(b, uint32_t(v + 139));
    } else if (v >= 108 && v <= 1131) {
        add8(b, uint32_t(247 + (v - 108) / 256)), add8(b, uint32_t((v - 108) % 256));
    } else if (v >= -1131 && v <= -108) {
        add8(b, uint32_t(251 + (-v - 108) / 256)), add8(b, uint32_t((-v - 108) % 256));
    } else {
        add8(b, 28), add16(b, uint16_t(int16_t(v)));
    }
}
inline void fixed(Bytes& b, double v) {
    add8(b, 255), add32(b, uint32_t(int32_t(v * 65536)));
}

enum Op : uint8_t {
    kHstem = 0x01,
    kRlineto = 0x05,
    kRrcurveto = 0x08,
    kCallsubr = 0x0A,
    kReturn = 0x0B,
    kEndchar = 0x0E,
    kRmoveto = 0x15,
    kCallgsubr = 0x1D,
};

// A charstring of integer operands and operators: values 0x10000 | op are
// operators, the rest operands.
inline Bytes charstring(std::initializer_list<int> items) {
    Bytes b;
    for (int v : items) {
        if (v >= 0x10000)
            add8(b, uint32_t(v & 0xFF));
        else
            num(b, v);
    }
    return b;
}
constexpr int op(Op o) {
    return 0x10000 | o;
}

struct CffFont {
    std::vector<Bytes> charStrings, globalSubrs, localSubrs;
    // CID-keyed: each font dict's local subroutines, and FDSelect.
    std::vector<std::vector<Bytes>> fontDictSubrs;
    Bytes fdSelect;
};

// Where the parts of a CFF table lie, from its start.
struct CffLayout {
    uint32_t topDicts = 0, globalSubrs = 0, charStrings = 0, privateDict = 0, localSubrs = 0;
    uint32_t fontDicts = 0, fdSelect = 0;
    std::vector<uint32_t> fontDictPrivates, fontDictSubrs;
};

// A Private dict whose Subrs INDEX follows it.
inline Bytes privateDict() {
    Bytes b;
    dictEntry(b, {6}, 19);
    return b;
}

inline Bytes topDict(const CffFont& f, const CffLayout& at, uint32_t privateSize) {
    Bytes d;
    dictEntry(d, {at.charStrings}, 17);
    if (f.fontDictSubrs.empty()) {
        dictEntry(d, {privateSize, at.privateDict}, 18);
    } else {
        dictEntry(d, {at.fontDicts}, 0x0C24);
        dictEntry(d, {at.fdSelect}, 0x0C25);
    }
    return d;
}

// The parts after the top dict INDEX, from `at` on; fills the layout.
inline Bytes cffBody(const CffFont& f, uint32_t at, CffLayout& l) {
    Bytes b;
    auto place = [&](uint32_t& where, const Bytes& part) {
        where = at + uint32_t(b.size());
        append(b, part);
    };
    uint32_t strings = 0;
    place(strings, cffIndex({}));
    place(l.globalSubrs, cffIndex(f.globalSubrs));
    place(l.charStrings, cffIndex(f.charStrings));
    const uint32_t privateSize = uint32_t(privateDict().size());
    if (f.fontDictSubrs.empty()) {
        place(l.privateDict, privateDict());
        place(l.localSubrs, cffIndex(f.localSubrs));
        return b;
    }
    std::vector<Bytes> dicts(f.fontDictSubrs.size(), Bytes(11, 0));
    const uint32_t fontDictsSize = uint32_t(cffIndex(dicts).size());
    l.fontDictPrivates.clear(), l.fontDictSubrs.clear();
    uint32_t next = at + uint32_t(b.size()) + fontDictsSize;
    for (size_t i = 0; i < dicts.size(); ++i) {
        dicts[i].clear();
        dictEntry(dicts[i], {privateSize, next}, 18);
        l.fontDictPrivates.push_back(next), l.fontDictSubrs.push_back(next + privateSize);
        next += privateSize + uint32_t(cffIndex(f.fontDictSubrs[i]).size());
    }
    place(l.fontDicts, cffIndex(dicts));
    for (const std::vector<Bytes>& subrs : f.fontDictSubrs) {
        append(b, privateDict());
        append(b, cffIndex(subrs));
    }
    place(l.fdSelect, f.fdSelect);
    return b;
}

// A CFF table: header, name, top dict, string and global subroutine
// INDEXes, CharStrings, then the Private dict and its subroutines (or the
// font dicts, each with its own, and FDSelect).
inline Bytes cffTable(const CffFont& f, CffLayout* layout = nullptr) {
    const Bytes header = {1, 0, 4, 4};
    const Bytes names = cffIndex({Bytes{'t', 'e', 's', 't'}});
    CffLayout l;
    l.topDicts = uint32_t(header.size() + names.size());
    const uint32_t privateSize = uint32_t(privateDict().size());
    const uint32_t topDictsSize = uint32_t(cffIndex({topDict(f, l, privateSize)}).size());
    cffBody(f, l.topDicts + topDictsSize, l); // the places; sizes do not depend on them
    Bytes out = header;
    append(out, names);
    append(out, cffIndex({topDict(f, l, privateSize)}));
    append(out, cffBody(f, l.topDicts + topDictsSize, l));
    if (layout) *layout = l;
    return out;
}

// An 'OTTO' font of a CFF table, `glyphs` glyphs by maxp.
inline Bytes cffFont(const Bytes& cff, uint16_t glyphs) {
    return sfnt(0x4F54544F, {{"CFF ", cff},
                             {"cmap", cmap(uint16_t(glyphs - 1))},
                             {"head", head(1000, 0)},
                             {"hhea", hhea(glyphs)},
                             {"hmtx", hmtx(glyphs)},
                             {"maxp", maxp(glyphs)}});
}

} // namespace qv::test::crafted
