#!/usr/bin/env python3
"""Builds the developer tools' icon font from our SVG icons.

Each icon of ICON_FOLDER (devtools/resources/icons) is one 1000 x 1000
SVG document whose single path is made of straight segments (M, L, H, V
and Z, absolute or relative) filled even-odd. The script turns every icon into a TrueType glyph (the y axis
flipped, contours oriented by nesting so that holes stay holes under the
non-zero rule of TrueType), maps it at its code points, and writes the font
file and a C++ source that carries its bytes.

Usage: make_icon_font.py ICON_FOLDER FONT_OUT CPP_OUT
Needs fontTools (Debian: python3-fonttools).
"""
import re
import sys
import xml.etree.ElementTree as ET

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "DebugIcons"
# Icon file name -> code points. The private-use points are the ones the
# debug style sheet names; U+F00D and U+F054 are the close and chevron
# glyphs of the render statistics window.
ICONS = {
    "close": [0xE000, 0xF00D],
    "chevron-right": [0xE001, 0xF054],
    "chevron-left": [0xE002],
    "pin": [0xE003],
    "inspect": [0xE004],
    "magnifier": [0xE005],
    "case-sensitive": [0xE006],
    "arrow-up": [0xE007],
    "arrow-down": [0xE008],
    "remove": [0xE009],
}
EM = 1000
ASCENT, DESCENT = 850, -150
# SVG y (down, 0..1000) to font y (up): 0 -> ASCENT.
def font_y(y):
    return ASCENT - y


def parse_contours(d):
    """The closed polygons of a path of straight segments."""
    tokens = re.findall(r"[MmLlHhVvZz]|-?\d*\.?\d+(?:[eE][-+]?\d+)?", d)
    contours, current = [], []
    x = y = 0.0
    command = None
    i = 0
    def number():
        nonlocal i
        value = float(tokens[i])
        i += 1
        return value
    while i < len(tokens):
        t = tokens[i]
        if t.isalpha():
            command = t
            i += 1
            if command in "Zz":
                if current:
                    contours.append(current)
                current = []
                continue
        if command is None:
            raise ValueError("path data must start with a command")
        if command in "Mm":
            if current:
                contours.append(current)
            dx, dy = number(), number()
            x, y = (x + dx, y + dy) if command == "m" else (dx, dy)
            current = [(x, y)]
            command = "l" if command == "m" else "L"
        elif command in "Ll":
            dx, dy = number(), number()
            x, y = (x + dx, y + dy) if command == "l" else (dx, dy)
            current.append((x, y))
        elif command in "Hh":
            v = number()
            x = x + v if command == "h" else v
            current.append((x, y))
        elif command in "Vv":
            v = number()
            y = y + v if command == "v" else v
            current.append((x, y))
        else:
            raise ValueError("unsupported path command " + command)
    if current:
        contours.append(current)
    return [c for c in contours if len(c) >= 3]


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def inside(point, polygon):
    px, py = point
    result = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            result = not result
    return result


def glyph_of(contours):
    pen = TTGlyphPen(None)
    for index, contour in enumerate(contours):
        points = [(round(x), round(font_y(y))) for x, y in contour]
        depth = sum(1 for j, other in enumerate(contours) if j != index and inside(contour[0], other))
        # TrueType fills clockwise outlines: outer contours clockwise
        # (negative area with y up), holes the other way.
        clockwise = signed_area(points) < 0
        if clockwise != (depth % 2 == 0):
            points.reverse()
        pen.moveTo(points[0])
        for p in points[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def read_icon(path):
    root = ET.parse(path).getroot()
    paths = [e for e in root.iter() if e.tag.endswith("path")]
    if len(paths) != 1:
        raise ValueError(path + ": one path expected")
    return parse_contours(paths[0].get("d", ""))


def build(icon_folder):
    order = [".notdef"] + ["icon-" + name for name in ICONS]
    empty = TTGlyphPen(None)
    glyphs = {".notdef": empty.glyph()}
    cmap = {}
    for name, points in ICONS.items():
        glyphs["icon-" + name] = glyph_of(read_icon("%s/%s.svg" % (icon_folder, name)))
        for p in points:
            cmap[p] = "icon-" + name
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    metrics = {}
    for name in order:
        glyph = glyphs[name]
        glyph.recalcBounds(fb.font["glyf"])
        metrics[name] = (EM if name != ".notdef" else 500, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.setupHead(unitsPerEm=EM)
    # A fixed build date keeps the output the same from build to build.
    fb.font["head"].created = fb.font["head"].modified = 0
    return fb.font


def write_cpp(path, data):
    lines = []
    for at in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[at:at + 16]) + ",")
    with open(path, "w") as out:
        out.write("// Generated by tools/icon_font/make_icon_font.py from devtools/resources/icons.\n")
        out.write("#include <cstddef>\n\nnamespace qv {\n\n")
        out.write("extern const unsigned char kDebugIconFontData[];\nextern const size_t kDebugIconFontSize;\n\n")
        out.write("const unsigned char kDebugIconFontData[] = {\n%s\n};\n" % "\n".join(lines))
        out.write("const size_t kDebugIconFontSize = sizeof kDebugIconFontData;\n\n} // namespace qv\n")


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    font = build(argv[1])
    font.save(argv[2])
    with open(argv[2], "rb") as f:
        data = f.read()
    write_cpp(argv[3], data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
