#!/usr/bin/env python3
"""X11 probes for the host GUI tests, through libX11 and libXtst alone.

  xprobe.py shot X Y W H OUT.png   grabs a screen rectangle, writes it as a
                                   PNG and prints "W H COLOURS" (the number
                                   of distinct colours in it)
  xprobe.py title TEXT             prints "ID X Y W H" of the first mapped
                                   top-level window whose name holds TEXT;
                                   exit status 2 when there is none
  xprobe.py child TEXT             the same for the largest mapped window
                                   inside that top-level that another client
                                   made (a plug-in's editor); status 2 when
                                   there is no such top-level, 3 when it has
                                   no such child
  xprobe.py panel X Y W H PROBES OUT.png [any]
                                   grabs the editor's rectangle, writes it
                                   and checks the probe colours of PROBES (a
                                   panel-probes.txt) in it; status 1 when the
                                   panel is not there; with a last word
                                   "any", whatever program it shows
  xprobe.py point X Y W H UX UY    prints where drawing unit UX UY of the
                                   panel shows in the editor at X Y W H
  xprobe.py drag X0 Y0 X1 Y1       presses the left button at X0 Y0, moves
                                   to X1 Y1 in steps and releases it there
  xprobe.py press X Y              moves the pointer from where it is to
                                   X Y in steps and presses the left
                                   button there, and leaves it down
  xprobe.py glide X Y              moves the pointer from where it is to
                                   X Y in steps of a few pixels, buttons as
                                   they are
  xprobe.py release                releases the left button where it is
  xprobe.py pointer                prints "X Y" of the pointer
  xprobe.py close TEXT             asks that top-level to close as a window
                                   manager does (WM_DELETE_WINDOW)
  xprobe.py hold TEXT SECONDS KEYSYM...
                                   gives that top-level the keyboard focus,
                                   holds the keys for SECONDS and lets them
                                   go
  xprobe.py key TEXT KEYSYM...     gives the top-level whose name holds TEXT
                                   the keyboard focus and presses the keys
                                   together (e.g. Control_L s)
  xprobe.py resize TEXT W H        resizes that top-level as a window
                                   manager would
  xprobe.py raise TEXT             raises that top-level above the others
  xprobe.py click X Y BUTTON COUNT moves the pointer from where it is to
                                   X Y in steps and clicks BUTTON COUNT
                                   times there (2: a double-click)
  xprobe.py find TEXT RRGGBB MINW [ROWS]
                                   prints "X Y W H" of the largest patch of
                                   the top-level whose name holds TEXT (in
                                   its first ROWS rows) drawn in RRGGBB, at
                                   least MINW pixels wide, where no other
                                   top-level covers it; a colour, not a
                                   grey, matches in its shades too (a
                                   gradient of it); status 3 when none
  xprobe.py find-all TEXT RRGGBB MINW [ROWS]
                                   the same for every such patch, one a
                                   line, left to right
  xprobe.py menu TEXT              prints "ID X Y W H" of the largest mapped
                                   pop-up (override-redirect) top-level
                                   of the client of the top-level whose
                                   name holds TEXT (the host's menu);
                                   status 2 when there is none
  xprobe.py choose TEXT K          in that menu: the pointer enters its
                                   first item, the item's height is read
                                   from its highlight, and the pointer
                                   moves to item K (0 the first; items
                                   before a separator) and clicks it;
                                   prints "ROW_HEIGHT"
  xprobe.py popup ID               prints "ID X Y W H" of the largest mapped
                                   top-level of the client of window ID
                                   (the editor's own menu); status 2 if
                                   none
  xprobe.py changed X Y W H BEFORE.png [TOLERANCE]
                                   prints "X Y W H" of what differs in the
                                   rectangle from BEFORE (a picture of it
                                   this tool wrote) by more than TOLERANCE
                                   (48) in a channel; status 3 when nothing
  xprobe.py resources TEXT         sets the screen's resources (the root's
                                   RESOURCE_MANAGER) to TEXT, as a
                                   desktop does for its Xft.dpi

Coordinates are the root window's. DISPLAY names the server, which must run
with -maxclients 256: a window's client is then its id's bits above 21.
"""
import ctypes
import ctypes.util
import os
import struct
import sys
import time
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def load(name, soname):
    return ctypes.CDLL(ctypes.util.find_library(name) or soname)


x11 = load("X11", "libX11.so.6")
xtst = load("Xtst", "libXtst.so.6")
Ulong, Int, Ptr = ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p
for name, res, args in [
    ("XOpenDisplay", Ptr, [ctypes.c_char_p]),
    ("XDefaultRootWindow", Ulong, [Ptr]),
    ("XGetImage", ctypes.POINTER(XImage), [Ptr, Ulong, Int, Int, ctypes.c_uint, ctypes.c_uint, Ulong, Int]),
    ("XSync", Int, [Ptr, Int]),
    ("XFlush", Int, [Ptr]),
    ("XCloseDisplay", Int, [Ptr]),
    ("XQueryTree", Int, [Ptr, Ulong, ctypes.POINTER(Ulong), ctypes.POINTER(Ulong),
                         ctypes.POINTER(ctypes.POINTER(Ulong)), ctypes.POINTER(ctypes.c_uint)]),
    ("XFetchName", Int, [Ptr, Ulong, ctypes.POINTER(ctypes.c_char_p)]),
    ("XGetWindowAttributes", Int, [Ptr, Ulong, ctypes.POINTER(XWindowAttributes)]),
    ("XTranslateCoordinates", Int, [Ptr, Ulong, Ulong, Int, Int, ctypes.POINTER(Int), ctypes.POINTER(Int),
                                    ctypes.POINTER(Ulong)]),
    ("XSetInputFocus", Int, [Ptr, Ulong, Int, Ulong]),
    ("XResizeWindow", Int, [Ptr, Ulong, ctypes.c_uint, ctypes.c_uint]),
    ("XRaiseWindow", Int, [Ptr, Ulong]),
    ("XStringToKeysym", Ulong, [ctypes.c_char_p]),
    ("XKeysymToKeycode", ctypes.c_ubyte, [Ptr, Ulong]),
    ("XSetErrorHandler", Ptr, [Ptr]),
    ("XInternAtom", Ulong, [Ptr, ctypes.c_char_p, Int]),
    ("XChangeProperty", Int, [Ptr, Ulong, Ulong, Ulong, Int, Int, ctypes.c_char_p, Int]),
    ("XSendEvent", Int, [Ptr, Ulong, Int, ctypes.c_long, Ptr]),
    ("XQueryPointer", Int, [Ptr, Ulong, ctypes.POINTER(Ulong), ctypes.POINTER(Ulong), ctypes.POINTER(Int),
                            ctypes.POINTER(Int), ctypes.POINTER(Int), ctypes.POINTER(Int),
                            ctypes.POINTER(ctypes.c_uint)]),
]:
    getattr(x11, name).restype = res
    getattr(x11, name).argtypes = args
xtst.XTestFakeMotionEvent.argtypes = [Ptr, Int, Int, Int, Ulong]
xtst.XTestFakeButtonEvent.argtypes = [Ptr, ctypes.c_uint, Int, Ulong]
xtst.XTestFakeKeyEvent.argtypes = [Ptr, ctypes.c_uint, Int, Ulong]
kZPixmap, kAllPlanes, kIsViewable, kRevertToParent = 2, 0xFFFFFFFF, 2, 2
kXaString, kPropModeReplace = 31, 0
kClientShift = 21
# Windows may go while they are walked: their errors are ignored.
ErrorHandler = ctypes.CFUNCTYPE(Int, Ptr, Ptr)
ignore_errors = ErrorHandler(lambda display, event: 0)


def open_display():
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the X display")
    x11.XSetErrorHandler(ctypes.cast(ignore_errors, Ptr))
    return display


def children(display, window):
    root, parent = Ulong(), Ulong()
    kids, count = ctypes.POINTER(Ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                          ctypes.byref(count)):
        return []
    return [kids[i] for i in range(count.value)]


def geometry(display, window):
    """(x, y, w, h) on the root window of a viewable window, else None."""
    a = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(a)) or a.map_state != kIsViewable:
        return None
    x, y, child = Int(), Int(), Ulong()
    x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), 0, 0, ctypes.byref(x),
                              ctypes.byref(y), ctypes.byref(child))
    return (x.value, y.value, a.width, a.height)


def name_of(display, window):
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return ""
    return name.value.decode("latin-1")


def top_level(display, text):
    for window in children(display, x11.XDefaultRootWindow(display)):
        if text in name_of(display, window) and geometry(display, window):
            return window
    return None


def descendants(display, window):
    for kid in children(display, window):
        yield kid
        yield from descendants(display, kid)


def print_window(window, box):
    print("0x%x %d %d %d %d" % ((window,) + box))


def open_top_level(text):
    """The display and the top-level whose name holds text; exits with
    status 2 when there is none."""
    display = open_display()
    top = top_level(display, text)
    if top is None:
        sys.exit(2)
    return display, top


def title(args):
    display, top = open_top_level(args[0])
    print_window(top, geometry(display, top))


def child(args):
    display, top = open_top_level(args[0])
    best, best_box = None, None
    for window in descendants(display, top):
        box = geometry(display, window)
        if box and window >> kClientShift != top >> kClientShift:
            if best is None or box[2] * box[3] > best_box[2] * best_box[3]:
                best, best_box = window, box
    if best is None:
        sys.exit(3)
    print_window(best, best_box)


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def grab(x, y, w, h):
    """The rectangle's pixels as rows of (r, g, b) bytes."""
    display = open_display()
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, w, h, kAllPlanes, kZPixmap)
    if not image:
        sys.exit("XGetImage failed for %dx%d+%d+%d" % (w, h, x, y))
    im = image.contents
    if im.bits_per_pixel != 32:
        sys.exit("unsupported %d bits per pixel" % im.bits_per_pixel)
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    shifts = [shift_of(m) for m in (im.red_mask, im.green_mask, im.blue_mask)]
    order = "<" if im.byte_order == 0 else ">"
    rows = []
    for row in range(im.height):
        if order == "<" and shifts == [16, 8, 0]:
            # B, G, R, X bytes: taken by slices.
            line = raw[row * im.bytes_per_line:row * im.bytes_per_line + 4 * im.width]
            rgb = bytearray(3 * im.width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(bytes(rgb))
            continue
        words = struct.unpack_from(order + "%dI" % im.width, raw, row * im.bytes_per_line)
        rows.append(bytes(b for p in words for b in ((p >> shifts[0]) & 255, (p >> shifts[1]) & 255,
                                                        (p >> shifts[2]) & 255)))
    x11.XCloseDisplay(display)
    return rows


def write_png(path, w, h, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


def colour_count(rows):
    colours = set()
    for r in rows:
        colours.update(r[i:i + 3] for i in range(0, len(r), 3))
    return len(colours)


def shot(args):
    x, y, w, h = map(int, args[:4])
    rows = grab(x, y, w, h)
    write_png(args[4], w, h, rows)
    print(w, h, colour_count(rows))


def read_probes(path):
    """name -> (x, y, (r, g, b)) in the editor's drawing units."""
    probes = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 4 and not words[0].startswith("#") and words[3].startswith("#"):
                c = int(words[3][1:], 16)
                probes[words[0]] = (int(words[1]), int(words[2]), (c >> 16, (c >> 8) & 255, c & 255))
    return probes


def near(a, b, tolerance):
    return max(abs(p - q) for p, q in zip(a, b)) <= tolerance


def pixel(rows, x, y):
    return tuple(rows[y][3 * x:3 * x + 3])


def share(rows, colour, step=3):
    """The share of the pixels near colour, read in every STEP-th row and
    column."""
    sample = [r[i:i + 3] for r in rows[::step] for i in range(0, len(r), 3 * step)]
    return sum(1 for p in sample if near(p, colour, 24)) / float(len(sample) or 1)


def found_near(rows, cx, cy, colour, radius):
    for y in range(max(0, cy - radius), min(len(rows), cy + radius + 1)):
        for x in range(max(0, cx - radius), min(len(rows[0]) // 3, cx + radius + 1)):
            if near(pixel(rows, x, y), colour, 16):
                return True
    return False


# The editor is 2618 by 840.5176 drawing units and shows unit (x, y) at
# design point (x - 17, y - 5).
kDesignWidth, kDesignHeight = 2618.0, 840.5176


def panel_mapping(w, h):
    """The scale and offset of the panel in a view of w x h pixels: it keeps
    its aspect, centred where the view's aspect differs."""
    scale = min(w / kDesignWidth, h / kDesignHeight)
    return scale, (w - kDesignWidth * scale) / 2, (h - kDesignHeight * scale) / 2


def point(args):
    x, y, w, h, ux, uy = map(int, args[:6])
    scale, ox, oy = panel_mapping(w, h)
    print(int(x + ox + (ux - 17) * scale), int(y + oy + (uy - 5) * scale))


def panel(args):
    x, y, w, h = map(int, args[:4])
    probes = read_probes(args[4])
    rows = grab(x, y, w, h)
    write_png(args[5], w, h, rows)
    scale, ox, oy = panel_mapping(w, h)
    faults = []
    colours = colour_count(rows)
    if colours < 64:
        faults.append("the picture has only %d colours" % colours)
    for name, least in [("plate-voices", 0.05), ("plate-mixer", 0.005), ("plate-output", 0.005)]:
        if name in probes and share(rows, probes[name][2]) < least:
            faults.append("%s covers %.2f%% of the picture" % (name, 100 * share(rows, probes[name][2])))
    # The voices' switches show the default program; "any" leaves them out.
    marks = ["white-key", "black-key"] if args[6:] == ["any"] else ["voice-1-on-lit", "voice-2-on-dark", "white-key",
                                                                    "black-key"]
    for name in marks:
        if name in probes:
            px, py, colour = probes[name]
            if not found_near(rows, int(ox + (px - 17) * scale), int(oy + (py - 5) * scale), colour, 4):
                faults.append("no %s near its place" % name)
    print("%d x %d, %d colours" % (w, h, colours))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


def move(display, x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XSync(display, 0)
    time.sleep(0.03)


def button(display, down):
    xtst.XTestFakeButtonEvent(display, 1, 1 if down else 0, 0)
    x11.XSync(display, 0)
    time.sleep(0.05)


def drag(args):
    x0, y0, x1, y1 = map(int, args[:4])
    display = open_display()
    move(display, x0, y0)
    button(display, True)
    steps = 20
    for i in range(1, steps + 1):
        move(display, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.05)
    button(display, False)
    x11.XCloseDisplay(display)


def key(args):
    hold([args[0], "0"] + args[1:])


def press(args):
    display = open_display()
    glide(display, int(args[0]), int(args[1]), 4)
    button(display, True)
    x11.XCloseDisplay(display)


def glide_to(args):
    display = open_display()
    glide(display, int(args[0]), int(args[1]), 4)
    x11.XCloseDisplay(display)


def release(args):
    display = open_display()
    button(display, False)
    x11.XCloseDisplay(display)


def where(args):
    display = open_display()
    print("%d %d" % pointer(display))
    x11.XCloseDisplay(display)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close(args):
    display, top = open_top_level(args[0])
    e = XClientMessageEvent()
    e.type, e.window, e.format = 33, top, 32  # ClientMessage
    e.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    e.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, top, 0, 0, ctypes.byref(e))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def hold(args):
    """Focuses the top-level named args[0], presses the keys args[2:]
    together, holds them for args[1] seconds and lets them go."""
    display, top = open_top_level(args[0])
    x11.XSetInputFocus(display, top, kRevertToParent, 0)
    x11.XSync(display, 0)
    time.sleep(0.2)
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(k.encode())) for k in args[2:]]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        x11.XSync(display, 0)
        time.sleep(0.05)
    time.sleep(float(args[1]))
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XSync(display, 0)
        time.sleep(0.05)
    x11.XCloseDisplay(display)


def resize(args):
    display, top = open_top_level(args[0])
    x11.XResizeWindow(display, top, int(args[1]), int(args[2]))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def raise_top(args):
    display, top = open_top_level(args[0])
    x11.XRaiseWindow(display, top)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def pointer(display):
    root, kid, rx, ry, wx, wy, mask = Ulong(), Ulong(), Int(), Int(), Int(), Int(), ctypes.c_uint()
    x11.XQueryPointer(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(kid),
                      ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
    return rx.value, ry.value


def glide(display, x1, y1, step=25):
    """The pointer from where it is to x1 y1 in steps of about STEP pixels."""
    x0, y0 = pointer(display)
    steps = max(8, min(1000 // step, max(abs(x1 - x0), abs(y1 - y0)) // step))
    for i in range(1, steps + 1):
        move(display, x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)


def click(args):
    x, y, which, count = map(int, args[:4])
    display = open_display()
    glide(display, x, y)
    time.sleep(0.1)
    for _ in range(count):
        xtst.XTestFakeButtonEvent(display, which, 1, 0)
        x11.XSync(display, 0)
        time.sleep(0.04)
        xtst.XTestFakeButtonEvent(display, which, 0, 0)
        x11.XSync(display, 0)
        time.sleep(0.06)
    x11.XCloseDisplay(display)


def mapped_tops(display):
    """The mapped top-levels, bottom first: (window, box, override-redirect)."""
    tops = []
    for window in children(display, x11.XDefaultRootWindow(display)):
        a = XWindowAttributes()
        box = geometry(display, window)
        if box and x11.XGetWindowAttributes(display, window, ctypes.byref(a)):
            tops.append((window, box, bool(a.override_redirect)))
    return tops


def shade_of(p, colour, tolerance=6):
    """Whether pixel p is colour made darker or a little lighter; for a
    grey, every grey would be: it is then that grey."""
    if max(colour) - min(colour) < 24:
        return near(p, colour, tolerance)
    k = sum(a * b for a, b in zip(p, colour)) / float(sum(b * b for b in colour) or 1)
    return 0.6 <= k <= 1.15 and max(abs(a - k * b) for a, b in zip(p, colour)) <= tolerance


def runs_in_row(rows, y, inside, minw):
    """The runs of pixels of row y inside the colour, at least minw long,
    as (start, end) pairs."""
    runs, start = [], None
    for x in range(len(rows[y]) // 3 + 1):
        hit = x < len(rows[y]) // 3 and inside(x, y)
        if hit and start is None:
            start = x
        if not hit and start is not None:
            if x - start >= minw:
                runs.append((start, x))
            start = None
    return runs


def patches_of(args):
    """The patches of find, as (x, y, w, h) on the root window."""
    display, top = open_top_level(args[0])
    c = int(args[1].lstrip("#"), 16)
    colour, minw = (c >> 16, (c >> 8) & 255, c & 255), int(args[2])
    tops = mapped_tops(display)
    x11.XCloseDisplay(display)
    order = [t[0] for t in tops]
    tx, ty, tw, th = next(t[1] for t in tops if t[0] == top)
    if len(args) > 3:
        th = max(1, min(th, int(args[3])))
    above = [t[1] for t in tops[order.index(top) + 1:]]
    rows = grab(tx, ty, tw, th)

    shades = {}  # pixel -> whether it is a shade of the colour

    def inside(x, y):
        gx, gy = tx + x, ty + y
        if any(bx <= gx < bx + bw and by <= gy < by + bh for bx, by, bw, bh in above):
            return False
        p = rows[y][3 * x:3 * x + 3]
        if p not in shades:
            shades[p] = shade_of(tuple(p), colour)
        return shades[p]
    # Rows of a patch may lack a long run where text crosses it: a patch
    # spans gaps of up to 12 rows between runs that overlap.
    patches = []
    for y in range(th):
        for run in runs_in_row(rows, y, inside, minw):
            p = next((p for p in reversed(patches) if y - p[3] <= 12 and run[0] < p[2] and p[0] < run[1]), None)
            if p:
                p[0], p[2], p[3] = min(p[0], run[0]), max(p[2], run[1]), y
            else:
                patches.append([run[0], y, run[1], y])
    return [(tx + p[0], ty + p[1], p[2] - p[0], p[3] - p[1] + 1) for p in patches]


def find(args):
    patches = patches_of(args)
    if not patches:
        sys.exit(3)
    print(*max(patches, key=lambda p: p[2] * p[3]))


def find_all(args):
    patches = patches_of(args)
    if not patches:
        sys.exit(3)
    for p in sorted(patches, key=lambda p: (p[0], p[1])):
        print(*p)


def client_of(window):
    return window >> kClientShift


def largest(tops):
    return max(tops, key=lambda t: t[1][2] * t[1][3]) if tops else None


def host_menu(display, text):
    top = top_level(display, text)
    if top is None:
        return None
    # A menu has rows; a tooltip is one line.
    return largest([t for t in mapped_tops(display)
                    if t[2] and t[1][3] >= 48 and client_of(t[0]) == client_of(top)])


def menu(args):
    display = open_display()
    found = host_menu(display, args[0])
    if found is None:
        sys.exit(2)
    print_window(found[0], found[1])


def popup(args):
    display = open_display()
    found = largest([t for t in mapped_tops(display) if client_of(t[0]) == client_of(int(args[0], 0))])
    if found is None:
        sys.exit(2)
    print_window(found[0], found[1])


def highlight(column, y, background):
    """The run of rows around y that differ from the menu's background."""
    def lit(k):
        return 0 <= k < len(column) and max(abs(a - b) for a, b in zip(pixel(column, 0, k), background)) > 24
    if not lit(y):
        return None
    top, bottom = y, y
    while lit(top - 1):
        top -= 1
    while lit(bottom + 1):
        bottom += 1
    return top, bottom - top + 1


def wait_lit(x, y, h, at, background, seconds=3.0):
    deadline = time.time() + seconds
    while time.time() < deadline:
        band = highlight(grab(x, y, 1, h), at, background)
        if band and band[1] >= 8:
            return band
        time.sleep(0.05)
    return None


def choose(args):
    display = open_display()
    found = host_menu(display, args[0])
    if found is None:
        sys.exit(2)
    k = int(args[1])
    mx, my, mw, mh = found[1]
    column = mx + 4
    background = pixel(grab(column, my + mh - 3, 1, 1), 0, 0)
    glide(display, mx + mw // 3, my + 6)
    band = wait_lit(column, my, mh, 6, background)
    if band is None:
        sys.exit("the menu's first item does not light under the pointer")
    top, height = band
    target = top + k * height + height // 2
    glide(display, mx + mw // 3, my + target)
    if wait_lit(column, my, mh, target, background) is None:
        sys.exit("item %d of the menu does not light under the pointer" % k)
    button(display, True)
    button(display, False)
    x11.XCloseDisplay(display)
    print(height)


def read_png(path):
    """The rows of a PNG that write_png wrote (8-bit RGB, no filters)."""
    data = open(path, "rb").read()
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        size, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            w, h = struct.unpack_from(">II", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw = zlib.decompress(idat)
    return [raw[r * (3 * w + 1) + 1:(r + 1) * (3 * w + 1)] for r in range(h)]


def changed(args):
    x, y, w, h = map(int, args[:4])
    before, now = read_png(args[4]), grab(x, y, w, h)
    tolerance = int(args[5]) if len(args) > 5 else 48
    box = None
    for row in range(min(h, len(before))):
        a, b = before[row], now[row]
        if a == b[:len(a)]:
            continue
        for col in range(min(w, len(a) // 3)):
            if max(abs(p - q) for p, q in zip(a[3 * col:3 * col + 3], b[3 * col:3 * col + 3])) > tolerance:
                box = [col, row, col, row] if box is None else [min(box[0], col), box[1], max(box[2], col), row]
    if box is None:
        sys.exit(3)
    print(x + box[0], y + box[1], box[2] - box[0] + 1, box[3] - box[1] + 1)


def resources(args):
    display = open_display()
    text = args[0].encode("utf-8")
    x11.XChangeProperty(display, x11.XDefaultRootWindow(display), x11.XInternAtom(display, b"RESOURCE_MANAGER", 0),
                        kXaString, 8, kPropModeReplace, text, len(text))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    commands = {"shot": (shot, 5), "title": (title, 1), "child": (child, 1), "panel": (panel, 6), "point": (point, 6),
                "drag": (drag, 4), "resize": (resize, 3), "raise": (raise_top, 1), "click": (click, 4), "find": (find, 3), "menu": (menu, 1),
                "find-all": (find_all, 3), "choose": (choose, 2), "popup": (popup, 1), "resources": (resources, 1),
                "changed": (changed, 5), "press": (press, 2), "glide": (glide_to, 2), "release": (release, 0),
                "pointer": (where, 0), "close": (close, 1)}
    if len(sys.argv) >= 5 and sys.argv[1] == "hold":
        hold(sys.argv[2:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "key":
        key(sys.argv[2:])
    elif len(sys.argv) == 8 and sys.argv[1] == "changed":
        changed(sys.argv[2:])
    elif len(sys.argv) == 9 and sys.argv[1] == "panel":
        panel(sys.argv[2:])
    elif len(sys.argv) == 6 and sys.argv[1] in ("find", "find-all"):
        (find if sys.argv[1] == "find" else find_all)(sys.argv[2:])
    elif len(sys.argv) < 2 or sys.argv[1] not in commands or len(sys.argv) - 2 != commands[sys.argv[1]][1]:
        sys.exit(__doc__)
    else:
        commands[sys.argv[1]][0](sys.argv[2:])
