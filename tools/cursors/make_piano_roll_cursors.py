#!/usr/bin/env python3
"""Draws the piano roll's ten tool cursors at 32 x 32 and 64 x 64,
anti-aliased, as a dark glyph with a light outline, and writes them as
Windows cursor files into a C++ source (the build writes
piano_roll_cursor_data.cpp of the sequencing library with it). With
--cursors FOLDER it also writes each one as FOLDER/NAME.cur, to look at:
    make_piano_roll_cursors.py CPP_OUT [--cursors FOLDER]
Shapes are laid out on a 32-unit grid; the tool's point sits on the hot
spot (doubled at 64).
"""
import argparse
import math
import os
import struct

OUTLINE = 1.6  # units of the 32 grid
DARK = (0x1C, 0x1C, 0x22)
LIGHT = (0xF4, 0xF4, 0xF0)


def seg(ax, ay, bx, by, r):
    def d(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy or 1)))
        return math.hypot(x - ax - t * vx, y - ay - t * vy) - r
    return d


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def poly(pts):
    def d(x, y):
        inside = False
        best = 1e9
        for i in range(len(pts)):
            (ax, ay), (bx, by) = pts[i], pts[i - 1]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            best = min(best, seg(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return d


def arrow():
    # The pointer of the tools that act at (3, 2).
    return [poly([(3, 2), (3, 17), (7, 13.5), (10, 19.5), (12.5, 18.5), (9.5, 12.5), (14, 12.5)])]


def plus(cx, cy, s):
    return [seg(cx - s, cy, cx + s, cy, 1.1), seg(cx, cy - s, cx, cy + s, 1.1)]


def speaker(x0, cy):
    return [poly([(x0, cy - 3), (x0 + 4, cy - 3), (x0 + 10, cy - 8), (x0 + 10, cy + 8), (x0 + 4, cy + 3),
                  (x0, cy + 3)])]


def brush(tx, ty, hx, hy):
    return [seg(tx + 0.3 * (hx - tx), ty + 0.3 * (hy - ty), hx, hy, 1.4),
            poly([(tx, ty), (tx + 0.12 * (hx - tx) - 2.8, ty + 0.12 * (hy - ty) - 2.8),
                  (tx + 0.34 * (hx - tx), ty + 0.34 * (hy - ty)),
                  (tx + 0.12 * (hx - tx) + 2.8, ty + 0.12 * (hy - ty) + 2.8)])]


SHAPES = {
    'draw': ((2, 30), [seg(6, 26, 26, 6, 2.6), poly([(2, 30), (3.2, 23.5), (8.5, 28.8)]),
                       seg(24, 4, 28, 8, 2.2)]),
    'paint': ((2, 30), brush(2, 30, 27, 5)),
    'paintdrum': ((3, 2), arrow() + brush(14, 29, 29, 14) + plus(25, 25, 4)),
    'delete': ((3, 2), arrow() + [ring(22, 22, 7, 2.2), seg(17, 27, 27, 17, 1.1)]),
    'mute': ((3, 2), arrow() + speaker(14, 23) + [seg(26, 19, 31, 27, 1.0), seg(26, 27, 31, 19, 1.0)]),
    'slice': ((10, 30), [poly([(10, 30), (19, 4), (24, 5), (14, 30.5)]), seg(19, 4, 23, 2, 1.6)]),
    'select': ((3, 2), arrow() + [seg(x, 16, x + 2.5, 16, 0.8) for x in (14, 20, 26)]
               + [seg(x, 29, x + 2.5, 29, 0.8) for x in (14, 20, 26)]
               + [seg(14, y, 14, y + 2.5, 0.8) for y in (19, 24)] + [seg(29, y, 29, y + 2.5, 0.8) for y in (19, 24)]),
    'zoom': ((12, 12), [ring(12, 12, 8, 2.4), seg(18, 18, 28, 28, 2.2)] + plus(12, 12, 3.5)),
    'play': ((4, 16), speaker(4, 16) + [ring(14, 16, 5, 1.6), ring(14, 16, 10, 1.6)]),
    'copy': ((3, 2), arrow() + plus(23, 23, 6)),
}
# The waves of "play" are arcs to the right of the speaker only.
_rings = SHAPES['play'][1][1:]
SHAPES['play'] = ((4, 16), SHAPES['play'][1][:1] + [
    (lambda r: (lambda x, y: r(x, y) if x > 16 else 9.0))(r) for r in _rings])


def render(prims, n):
    unit = 32.0 / n
    px = []
    for j in range(n):
        row = []
        for i in range(n):
            g = o = 0
            for sy in range(4):
                for sx in range(4):
                    x, y = (i + (sx + 0.5) / 4) * unit, (j + (sy + 0.5) / 4) * unit
                    d = min(p(x, y) for p in prims)
                    g += d <= 0
                    o += d <= OUTLINE
            g, o = g / 16.0, o / 16.0
            if o == 0:
                row.append(None)
                continue
            col = tuple(int(round((DARK[k] * g + LIGHT[k] * (o - g)) / o)) for k in range(3))
            row.append(col + (int(round(255 * o)),))
        px.append(row)
    return px


def bmp32(px, n):
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(struct.pack('<BBBB', p[2], p[1], p[0], p[3]) if p else b'\0\0\0\0'
                   for row in reversed(px) for p in row)
    stride = ((n + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        bits = bytearray(stride)
        for i, p in enumerate(row):
            if not p:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    return header + xor + mask


def cursor_file(hot, prims):
    images = [(n, bmp32(render(prims, n), n)) for n in (32, 64)]
    out = struct.pack('<HHH', 0, 2, len(images))
    offset = 6 + 16 * len(images)
    body = b''
    for n, data in images:
        k = n // 32
        out += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, hot[0] * k, hot[1] * k, len(data),
                           offset + len(body))
        body += data
    return out + body


def main():
    parser = argparse.ArgumentParser(description='Writes the piano roll\'s tool cursors.')
    parser.add_argument('cpp_out', help='the C++ source to write')
    parser.add_argument('--cursors', metavar='FOLDER', help='also write each cursor as FOLDER/NAME.cur')
    args = parser.parse_args()
    lines = ['// Generated by tools/cursors/make_piano_roll_cursors.py: the ten tool',
             '// cursors of the piano roll as Windows cursor files (32 x 32 and 64 x 64,',
             '// 32-bit with masks).',
             '#include <cstddef>', '#include <cstdint>', '', 'namespace qv::pianoroll {', '', 'namespace {']
    names = list(SHAPES)
    for name in names:
        hot, prims = SHAPES[name]
        data = cursor_file(hot, prims)
        if args.cursors:
            with open(os.path.join(args.cursors, name + '.cur'), 'wb') as f:
                f.write(data)
        lines.append(f'const uint8_t k_{name}[{len(data)}] = {{')
        for i in range(0, len(data), 20):
            lines.append('    ' + ' '.join(f'{b},' for b in data[i:i + 20]))
        lines.append('};')
    lines += ['} // namespace', '',
              '// The cursor file of tool cursor kind 1..10; false for other kinds.',
              'bool toolCursorFile(int32_t kind, const uint8_t*& data, size_t& size) {',
              '    switch (kind) {']
    for k, name in enumerate(names, 1):
        lines.append(f'    case {k}:')
        lines.append(f'        data = k_{name}, size = sizeof k_{name};')
        lines.append('        return true;')
    lines += ['    default:', '        return false;', '    }', '}', '', '} // namespace qv::pianoroll', '']
    with open(args.cpp_out, 'w') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
