#!/usr/bin/env python3
"""Writes the small TrueType fixtures of the text tests and the font fuzz
corpus: a four-glyph font of our own (an empty .notdef, a triangle 'A', a
composite 'B' made of 'A', and a space), with a format 4 character map, a
horizontal metrics table shorter than the glyph count and a kern table; a
collection of two such fonts; the same font with a GSUB table whose 'calt'
lookups turn "AB" into "BA"; and GSUB tables of every subtable kind that
contextual alternates read, as the seed corpus of the GSUB fuzz target.
The outputs are committed beside the files found by fuzzing and the fonts
made otherwise (ui/text/tests/fixtures, fuzz/corpus/font, fuzz/corpus/gsub);
run it by hand after changing a fixture here. With --check it writes
nothing and fails when a committed fixture differs from what it makes (a
test of the text library runs it so).

    python3 tools/font_fixtures/make_font_fixtures.py [--check]
"""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
UNITS = 1000


def glyph_triangle():
    # One contour of three on-curve points, coordinates as words.
    contours = struct.pack(">h4h", 1, 50, 0, 550, 700)
    end_points = struct.pack(">H", 2)
    instructions = struct.pack(">H", 0)
    flags = bytes([0x01, 0x01, 0x01])
    xs = struct.pack(">3h", 50, 500, -250)
    ys = struct.pack(">3h", 0, 0, 700)
    return contours + end_points + instructions + flags + xs + ys


def glyph_composite(component):
    header = struct.pack(">h4h", -1, 100, 0, 600, 700)
    # ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES, one component.
    return header + struct.pack(">HHhh", 0x0003, component, 50, 0)


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def name_table(family):
    strings = [(1, family), (2, "Regular"), (4, family + " Regular")]
    data = b""
    records = b""
    for name_id, text in strings:
        raw = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(raw), len(data))
        data += raw
    return struct.pack(">HHH", 0, len(strings), 6 + 12 * len(strings)) + records + data


def cmap_format4(segs):
    n = len(segs)
    search = 2 * (1 << (n.bit_length() - 1))
    selector = n.bit_length() - 1
    sub = struct.pack(">HHHHHHH", 4, 16 + 8 * n, 0, 2 * n, search, selector, 2 * n - search)
    sub += b"".join(struct.pack(">H", s[1]) for s in segs) + b"\0\0"
    sub += b"".join(struct.pack(">H", s[0]) for s in segs)
    sub += b"".join(struct.pack(">h", (s[2] + 0x8000) % 0x10000 - 0x8000) for s in segs)
    sub += b"".join(struct.pack(">H", 0) for _ in segs)
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def colr_tables():
    # Glyph 4 (U+1F680) and glyph 5 (U+1F6F8): two layers each, the
    # triangle (glyph 1) in palette colour 0 and the composite (glyph 2)
    # in palette colour 1.
    bases = [(4, 0, 2), (5, 2, 2)]
    layers = [(1, 0), (2, 1), (2, 0), (1, 1)]
    colr = struct.pack(">HHIIH", 0, len(bases), 14, 14 + 6 * len(bases), len(layers))
    colr += b"".join(struct.pack(">HHH", *b) for b in bases)
    colr += b"".join(struct.pack(">HH", *l) for l in layers)
    # CPAL: one palette of two colours, blue-green-red-alpha: opaque red
    # and half-transparent blue.
    colours = [(0, 0, 255, 255), (255, 0, 0, 128)]
    cpal = struct.pack(">HHHHIH", 0, len(colours), 1, len(colours), 14, 0)
    cpal += b"".join(struct.pack(">BBBB", *c) for c in colours)
    return colr, cpal


def cmap_with_format12(segs, groups):
    # A Unicode BMP format 4 subtable and a full-repertoire format 12 one.
    fmt4 = cmap_format4(segs)[12:]
    all_groups = [(s[0], s[1], (s[0] + s[2]) % 0x10000) for s in segs if s[0] != 0xFFFF] + groups
    all_groups.sort()
    fmt12 = struct.pack(">HHIII", 12, 0, 16 + 12 * len(all_groups), 0, len(all_groups))
    fmt12 += b"".join(struct.pack(">III", *g) for g in all_groups)
    header = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 3, 1, 20) + struct.pack(">HHI", 3, 10, 20 + len(fmt4))
    return header + fmt4 + fmt12


class Blob:
    """A table with links to its sub-tables; children are placed after
    their parent, offsets relative to the parent's start."""

    def __init__(self):
        self.data = bytearray()
        self.links = []

    def u16(self, *values):
        for v in values:
            self.data += struct.pack(">H", v & 0xFFFF)
        return self

    def tag(self, t):
        self.data += t.encode("ascii")
        return self

    def off16(self, child):
        if child is not None:
            self.links.append((len(self.data), child, False))
        return self.u16(0)

    def off32(self, child):
        self.links.append((len(self.data), child, True))
        self.data += b"\0\0\0\0"
        return self

    def counted(self, values):
        return self.u16(len(values), *values)


def place(blob, out):
    start = len(out)
    out += blob.data
    for at, child, wide in blob.links:
        offset = place(child, out) - start
        struct.pack_into(">I" if wide else ">H", out, start + at, offset)
    return start


def coverage(glyphs):
    return Blob().u16(1).counted(glyphs)


def coverage_ranges(ranges):
    b = Blob().u16(2, len(ranges))
    for first, last, index in ranges:
        b.u16(first, last, index)
    return b


def class_def(start, classes):
    return Blob().u16(1, start).counted(classes)


def chain_rule(backtrack, inputs, lookahead, records):
    b = Blob().counted(backtrack).u16(len(inputs) + 1, *inputs).counted(lookahead).u16(len(records))
    for seq, index in records:
        b.u16(seq, index)
    return b


def rule_sets(b, sets):
    b.u16(len(sets))
    for rules in sets:
        if rules is None:
            b.off16(None)
            continue
        s = Blob().u16(len(rules))
        for r in rules:
            s.off16(chain_rule(*r))
        b.off16(s)
    return b


def chain3(backtrack, inputs, lookahead, records):
    b = Blob().u16(3)
    for coverages in (backtrack, inputs, lookahead):
        b.u16(len(coverages))
        for c in coverages:
            b.off16(c)
    b.u16(len(records))
    for seq, index in records:
        b.u16(seq, index)
    return b


def reverse_chain(cov, backtrack, lookahead, substitutes):
    b = Blob().u16(1).off16(cov)
    for coverages in (backtrack, lookahead):
        b.u16(len(coverages))
        for c in coverages:
            b.off16(c)
    return b.counted(substitutes)


def lookup(kind, subtables):
    b = Blob().u16(kind, 0, len(subtables))
    for s in subtables:
        b.off16(s)
    return b


def extension(kind, subtables):
    return lookup(7, [Blob().u16(1, kind).off32(s) for s in subtables])


def gsub(features, lookups):
    features_blob = Blob().u16(len(features))
    for t, indices in features:
        features_blob.tag(t).off16(Blob().u16(0).counted(indices))
    lookup_list = Blob().u16(len(lookups))
    for l in lookups:
        lookup_list.off16(l)
    root = Blob().u16(1, 0).off16(Blob().u16(0)).off16(features_blob).off16(lookup_list)
    out = bytearray()
    place(root, out)
    return bytes(out)


def gsub_seeds():
    """GSUB tables of every subtable kind, over glyph ids 1 to 40."""
    single = lookup(1, [Blob().u16(1).off16(coverage([1, 2, 3])).u16(10)])
    listed = lookup(1, [Blob().u16(2).off16(coverage_ranges([(4, 6, 0)])).counted([24, 25, 26])])
    format1 = Blob().u16(1).off16(coverage([1, 2]))
    rule_sets(format1, [[([3], [2], [4], [(1, 1)])], None])
    format2 = Blob().u16(2).off16(coverage([1, 4])).off16(class_def(1, [1, 2, 3])).off16(
        class_def(1, [1, 1, 2, 2])).off16(coverage_ranges([(1, 9, 1), (10, 12, 2)]))
    rule_sets(format2, [None, [([1], [2], [1], [(0, 1)])], [([], [1, 1], [], [(2, 2)])]])
    format3 = chain3([coverage([5])], [coverage([1]), coverage_ranges([(2, 4, 0)])], [coverage([6])],
                     [(0, 1), (1, 2)])
    reverse = reverse_chain(coverage([7, 8, 9]), [coverage([1])], [coverage([2, 7])], [17, 18])
    return {
        "chain_format1.bin": gsub([("calt", [0])], [lookup(6, [format1]), single]),
        "chain_format2.bin": gsub([("calt", [0])], [lookup(6, [format2]), single, listed]),
        "chain_format3.bin": gsub([("calt", [0]), ("liga", [1])], [lookup(6, [format3]), single, listed]),
        "reverse_chain.bin": gsub([("calt", [0])], [lookup(8, [reverse])]),
        "extension.bin": gsub([("calt", [1, 0])], [extension(6, [format3, format1]), single, listed]),
        "every_kind.bin": gsub([("calt", [0, 3, 4]), ("calt", [0])],
                               [lookup(6, [format1, format2, format3]), single, listed,
                                lookup(8, [reverse]), extension(6, [format3])]),
    }


def calt_gsub():
    """'calt' of the tiny font: an A (glyph 1) before B (glyph 2) becomes B
    and that B becomes A, so "AB" draws as "BA"."""
    to_b = lookup(1, [Blob().u16(2).off16(coverage([1])).counted([2])])
    to_a = lookup(1, [Blob().u16(2).off16(coverage([2])).counted([1])])
    rule = chain3([], [coverage([1]), coverage([2])], [], [(0, 1), (1, 2)])
    return gsub([("calt", [0])], [lookup(6, [rule]), to_b, to_a])


def make_font(family_weight=400, family=None, extra_code_point=None, colour=False, gsub_table=None):
    glyphs = [b"", glyph_triangle(), glyph_composite(1), b""]
    if colour:
        glyphs += [b"", b""]  # the colour glyphs draw through their layers
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += pad4(g)
    loca.append(len(glyf))
    num_glyphs = len(glyphs)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS,
                       0, 0, 0, 0, 600, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">I3hH3h3h4hhH", 0x00010000, 800, -200, 90, 650, 0, 0, 600, 1, 0, 0,
                       0, 0, 0, 0, 0, 3)
    maxp = struct.pack(">IH", 0x00005000, num_glyphs)
    # Three long metrics for four glyphs: the space takes the last advance.
    hmtx = struct.pack(">HhHhHhh", 500, 0, 600, 50, 650 if family_weight == 400 else 700, 100, 0)
    if colour:
        hmtx += struct.pack(">hh", 0, 0)
    # Format 4: ' ' -> 3, 'A'..'B' -> 1..2, an extra code point -> 1, and
    # the closing 0xFFFF segment.
    segs = [(0x20, 0x20, 3 - 0x20), (0x41, 0x42, 1 - 0x41)]
    if extra_code_point is not None:
        segs.append((extra_code_point, extra_code_point, 1 - extra_code_point))
    segs.append((0xFFFF, 0xFFFF, 1))
    cmap = cmap_format4(segs)
    if colour:
        cmap = cmap_with_format12(segs, [(0x1F680, 0x1F680, 4), (0x1F6F8, 0x1F6F8, 5)])
    kern = struct.pack(">HHHHHHHHHHHh", 0, 1, 0, 14 + 6, 1, 1, 6, 0, 0, 1, 2, -50)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"kern": kern, b"loca": b"".join(struct.pack(">H", o // 2) for o in loca),
              b"maxp": maxp}
    if family is not None:
        tables[b"name"] = name_table(family)
    if colour:
        tables[b"COLR"], tables[b"CPAL"] = colr_tables()
    if gsub_table is not None:
        tables[b"GSUB"] = gsub_table
    tags = sorted(tables)
    directory = struct.pack(">IHHHH", 0x00010000, len(tags), 128, 3, len(tags) * 16 - 128)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += tag + struct.pack(">III", 0, offset + len(body), len(data))
        body += pad4(data)
    return directory + body


def make_collection(fonts):
    out = bytearray(b"ttcf" + struct.pack(">II", 0x00010000, len(fonts)) + b"\0" * (4 * len(fonts)))
    for i, f in enumerate(fonts):
        while len(out) % 4:
            out += b"\0"
        base = len(out)
        struct.pack_into(">I", out, 12 + 4 * i, base)
        f = bytearray(f)
        count = struct.unpack_from(">H", f, 4)[0]
        for t in range(count):
            at = 12 + 16 * t + 8
            struct.pack_into(">I", f, at, struct.unpack_from(">I", f, at)[0] + base)
        out += f
    return bytes(out)


def fixtures():
    """Every fixture the script makes: source-root relative path -> bytes."""
    out = {}
    tiny = make_font()
    pair = make_collection([tiny, make_font(700)])
    for folder in ("ui/text/tests/fixtures", "fuzz/corpus/font"):
        out[folder + "/tiny.ttf"] = tiny
        out[folder + "/tiny_pair.ttc"] = pair
    colour = make_font(family="KMO Colour", colour=True)
    for folder in ("ui/text/tests/fixtures", "fuzz/corpus/font"):
        out[folder + "/colour.ttf"] = colour
    calt = make_font(family="KMO Calt", gsub_table=calt_gsub())
    for folder in ("ui/text/tests/fixtures", "fuzz/corpus/font"):
        out[folder + "/tiny_calt.ttf"] = calt
    for name, table in gsub_seeds().items():
        out["fuzz/corpus/gsub/" + name] = table
    out["fuzz/corpus/gsub/tiny_calt.bin"] = calt_gsub()
    # 33 one-character fonts for the fallback slots: U+E000 .. U+E020.
    for i in range(33):
        font = make_font(family="KMO Fallback %02d" % i, extra_code_point=0xE000 + i)
        out["ui/text/tests/fixtures/fallback/fallback_%02d.ttf" % i] = font
    return out


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def stale(path, data):
    try:
        with open(path, "rb") as f:
            return f.read() != data
    except OSError:
        return True


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        sys.exit("usage: make_font_fixtures.py [--check]")
    made = fixtures()
    if not check:
        for name, data in made.items():
            write(os.path.join(ROOT, name), data)
        return 0
    differing = [name for name, data in made.items() if stale(os.path.join(ROOT, name), data)]
    for name in differing:
        print(f"{name}: differs from what tools/font_fixtures/make_font_fixtures.py makes")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
