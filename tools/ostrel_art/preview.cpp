// The review picture: what the editor shows at design size, drawn the way
// the panel's controls draw themselves, with every parameter at its default;
// and the probe points read from it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/instrument/instrument_parameters.h"
#include "tools/ostrel_art/art_outputs.h"
#include "tools/ostrel_art/panel_layout.h"
#include "ui/image/svg/svg_image.h"
#include "ui/image/svg/svg_rasterizer.h"

namespace ostrel_art {

namespace {

// The product is about 55.5, rounded up to whole rows; 2618 is the width of the visible part.
constexpr int kStripRows = 56; // 64 strip units at the strip's base scale 2618 / 3018

bool hasClass(const char* classes, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = classes; (p = std::strstr(p, name)) != nullptr; p += n) {
        // Only a whole word between spaces or string ends counts. In "no-renders no-render" the
        // first hit is followed by an s and rejected, and the search goes on behind it.
        const bool starts = p == classes || p[-1] == ' ', ends = p[n] == 0 || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// The drawing's visible layer over the canvas: design guides hidden.
bool compositeDrawing(Canvas& c, const std::string& drawing) {
    // The parser is handed a writable, null-terminated copy, so the caller's string stays as it
    // is.
    std::vector<char> text(drawing.begin(), drawing.end());
    text.push_back(0);
    std::unique_ptr<qv::SvgImage, void (*)(qv::SvgImage*)> image(qv::parseSvg(text.data(), "px", 96.0f),
                                                                 qv::deleteSvgImage);
    // The drawing is rasterized at scale 1 and laid over the canvas pixel for pixel, so its size
    // must match exactly.
    if (!image || image->width != kDrawingWidth || image->height != kDrawingHeight) return false;
    // The guides have to lose their visible flag before the image is rasterized.
    for (qv::SvgShape* s = image->shapes; s; s = s->next)
        if (hasClass(s->classes, "no-render")) s->flags &= uint8_t(~qv::kSvgShapeVisible);
    qv::SvgRasterizer* r = qv::createSvgRasterizer();
    if (!r) return false;
    std::vector<uint8_t> px(size_t(kDrawingWidth) * kDrawingHeight * 4);
    qv::rasterizeSvg(r, image.get(), 0, 0, 1.0f, px.data(), kDrawingWidth, kDrawingHeight, kDrawingWidth * 4);
    qv::deleteSvgRasterizer(r);
    for (int y = 0; y < kDrawingHeight; ++y)
        for (int x = 0; x < kDrawingWidth; ++x) {
            const uint8_t* p = &px[(size_t(y) * kDrawingWidth + x) * 4];
            if (p[3]) c.blend(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f}, 1.0f);
        }
    return true;
}

void samplePremultiplied(const Canvas& sheet, const SpriteRow& r, float u, float v, float out[4]) {
    // Pixel centres lie at half units, hence the 0.5. The clamp keeps the sample inside its own
    // row, because the next row follows without a gap: in row 1, v = 278.2 becomes 277.7 and is
    // pulled back to 278.
    u = std::min(std::max(u - 0.5f, float(r.sx)), float(r.sx + r.sw - 1));
    v = std::min(std::max(v - 0.5f, float(r.sy)), float(r.sy + r.sh - 1));
    const int x0 = int(u), y0 = int(v);
    const int x1 = std::min(x0 + 1, r.sx + r.sw - 1), y1 = std::min(y0 + 1, r.sy + r.sh - 1);
    const float fx = u - float(x0), fy = v - float(y0);
    for (int i = 0; i < 4; ++i) {
        const float a = sheet.at(x0, y0)[i] + (sheet.at(x1, y0)[i] - sheet.at(x0, y0)[i]) * fx;
        const float b = sheet.at(x0, y1)[i] + (sheet.at(x1, y1)[i] - sheet.at(x0, y1)[i]) * fx;
        // Colour and alpha are interpolated alike, which works because the colour is
        // premultiplied: a transparent neighbour adds no tint at the edges.
        out[i] = a + (b - a) * fy;
    }
}

// One sprite drawn the way the controls draw it: the cell scaled so that the
// row's body takes the given size, centred on the point.
void drawSprite(Canvas& c, const Canvas& sheet, int row, double cx, double cy, double bodyW, double bodyH) {
    const SpriteRow& r = kSpriteRows[row];
    // The cell is larger than the body and grows with it. A round cap of row 0 with a body 50 wide
    // is drawn from a cell 50 / 39 * 139 = 178.2 wide, so its pixels reach well beyond the
    // control's rectangle.
    const double dw = bodyW / r.bodyW * r.cellW, dh = bodyH / r.bodyH * r.cellH;
    const double x0 = cx - dw / 2, y0 = cy - dh / 2;
    const Box box = c.clipped(x0, y0, x0 + dw, y0 + dh);
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            float p[4];
            // The centre of the canvas pixel is mapped to the matching place in the row's source
            // rectangle.
            samplePremultiplied(sheet, r, float(r.sx + (x + 0.5 - x0) / dw * r.sw),
                                float(r.sy + (y + 0.5 - y0) / dh * r.sh), p);
            if (p[3] > 0) c.blendPremultiplied(x, y, p);
        }
}

double defaultOf(const Control& k) {
    // The control must have a parameter row. The keyboard keeps -1 and must not be passed here;
    // paintPreview sends it to drawKeys.
    return ostrel::parameterTable()[k.paramRow].defaultValue;
}

void drawSlider(Canvas& c, const Canvas& sheet, const Control& k) {
    const double offset = k.horizontal ? k.x : k.y, length = k.horizontal ? k.w : k.h;
    // The travel ends become fractions of the control's length, and the default moves the thumb
    // linearly between them. For tune-1 they are 0.930 and 0.070, which leaves a thumb of 39.338,
    // and a default of 0.5 would put it in the middle.
    const double ts = (k.travelA - offset) / length, te = (k.travelB - offset) / length;
    const double along = length, across = k.horizontal ? k.h : k.w;
    const double thumb = (1 - std::fabs(ts - te)) * along, pos = te + (ts - te) * defaultOf(k);
    const double cx = k.horizontal ? k.x + along * pos : k.cx(),
                 cy = k.horizontal ? k.cy() : k.y + along * pos;
    drawSprite(c, sheet, k.sprite, cx, cy, k.horizontal ? thumb : across, k.horizontal ? across : thumb);
}

bool capLit(const Control& k) {
    const long v = std::lround(defaultOf(k));
    // A toggle is lit at any value that does not round to 0, a radio cap only when the rounded
    // value is its own index.
    return k.kind == Kind::Toggle ? v != 0 : v == k.index;
}

void drawCap(Canvas& c, const Canvas& sheet, const Control& k) {
    const bool lit = capLit(k);
    drawSprite(c, sheet, k.sprite + (lit ? 1 : 0), k.cx(), k.cy(), k.w, k.h);
    if (k.options == "square-red") {
        const LampPlace l = lampOf(k);
        // The lamp is drawn from row 12 when dark and 13 when lit, always in step with the cap.
        drawSprite(c, sheet, lit ? 13 : 12, l.cx, l.cy, l.w, l.h);
    }
}

void drawKeys(Canvas& c, const Canvas& sheet, const Control& k) {
    // The dark backing goes down first and shows through the gaps between the keys.
    fillShape(
        c, c.clipped(k.x, k.y, k.x + k.w, k.y + k.h),
        [&](float x, float y) {
            return sdRoundRect(x, y, float(k.cx()), float(k.cy()), float(k.w / 2), float(k.h / 2), 0);
        },
        [](float, float, float) { return rgb(0x101012); });
    // The clip leaves room below for the part of the cells that reaches past the keys, but cuts
    // them off at the other three sides.
    c.setClip(c.clipped(k.x, k.y, k.x + k.w, k.y + k.h * 1.15));
    const double kw = k.w / whiteKeyCount();
    int n = 0;
    for (int i = 0; i < kKeyCount; ++i) {
        const int note = kFirstNote + i, pc = note % 12;
        if (isBlackNote(note)) continue;
        // The row depends on the black neighbours: C and F have one only on the right, E and B
        // only on the left, and D, G and A on both sides. The last key has no neighbour above it,
        // so it takes row 14 although it is a C.
        const int row = i == kKeyCount - 1 ? 14 : pc == 0 || pc == 5 ? 18 : pc == 4 || pc == 11 ? 16 : 20;
        drawSprite(c, sheet, row, k.x + n * kw + kw / 2, k.cy(), kw * 0.974, k.h);
        ++n;
    }
    // Black keys overlap the white ones and need a second pass. Here n is the number of white keys
    // already passed, so a black key is centred on the boundary after them: note 42 comes after
    // one white key and sits at 600 + 68 = 668.
    n = 0;
    for (int i = 0; i < kKeyCount; ++i) {
        if (!isBlackNote(kFirstNote + i)) {
            ++n;
            continue;
        }
        drawSprite(c, sheet, 22, k.x + n * kw, k.y + k.h * 0.630137 / 2, kw * 0.5531915, k.h * 0.630137);
    }
    // The volume fader and the power switch come after the keyboard in the list and would
    // otherwise be clipped away.
    c.resetClip();
}

void probe(std::string& out, const Canvas& preview, const char* name, double x, double y) {
    const int px = int(std::floor(x)), py = int(std::floor(y));
    // The printed position stays in drawing units while the pixel is read from the cropped
    // preview: (660, 470) is read at (643, 465). The point must lie in the visible part.
    const int ex = px - int(kVisibleLeft), ey = py - int(kVisibleTop);
    const float* p = preview.at(ex, ey);
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d #%02x%02x%02x\n", name, px, py,
                  unsigned(std::lround(p[0] * 255)), unsigned(std::lround(p[1] * 255)),
                  unsigned(std::lround(p[2] * 255)));
    out += line;
}

const Control& controlNamed(const char* id) {
    for (const Control& c : panelControls())
        if (c.id == id) return c;
    // An id that matches nothing yields the first control in the list, tune-1.
    return panelControls().front();
}

std::string probesOf(const Canvas& preview) {
    std::string out = "# Probe points of the panel preview at the parameters' defaults.\n"
                      "# name, x and y of the pixel in drawing units (the editor shows drawing unit\n"
                      "# (x, y) at design point (x - 17, y - 5)), and its colour.\n";
    probe(out, preview, "plate-voices", 660, 470);
    probe(out, preview, "plate-mixer", 1600, 250); // between the unison and strings switches
    probe(out, preview, "plate-output", 2470, 640);
    const Control& vol = controlNamed("volume");
    // The same linear step as in drawSlider, but directly in drawing units, so the probe follows
    // the thumb if the default changes.
    const double volPos = vol.travelB + (vol.travelA - vol.travelB) * defaultOf(vol);
    probe(out, preview, "volume-thumb", vol.cx(), volPos);
    probe(out, preview, "volume-thumb-face", vol.cx(), volPos + 6); // beside its centre line
    probe(out, preview, "voice-1-on-lit", controlNamed("voice-1-on").cx(), controlNamed("voice-1-on").cy());
    probe(out, preview, "voice-2-on-dark", controlNamed("voice-2-on").cx(), controlNamed("voice-2-on").cy());
    const Control& keys = controlNamed("keyboard");
    const double kw = keys.w / whiteKeyCount();
    // The black keys end at 0.63 of the height, so 0.8 is clear of them. The black key probe uses
    // the boundary after the first white key, where note 42 is centred.
    probe(out, preview, "white-key", keys.x + kw * 0.5, keys.y + keys.h * 0.8);
    probe(out, preview, "black-key", keys.x + kw, keys.y + keys.h * 0.3);
    return out;
}

} // namespace

bool paintPreview(const Canvas& plate, const Canvas& sheet, const std::string& drawing, Canvas& preview,
                  std::string& probes) {
    // Works on a copy, so the plate itself stays unpainted. If the drawing is refused, preview and
    // probes are left as they were.
    Canvas full = plate;
    if (!compositeDrawing(full, drawing)) return false;
    // The controls go on after the drawing and therefore cover any legend or scale beneath them.
    for (const Control& k : panelControls()) {
        if (k.kind == Kind::Slider)
            drawSlider(full, sheet, k);
        else if (k.kind == Kind::Keyboard)
            drawKeys(full, sheet, k);
        else
            drawCap(full, sheet, k);
    }
    const int w = int(kVisibleRight - kVisibleLeft), h = int(kVisibleBottom - kVisibleTop);
    // The visible part is 2618 by 785, and the strip rows bring the height to 841. Those rows lie
    // below the copied area and are filled with opaque black.
    preview = Canvas(w, h + kStripRows);
    for (int y = 0; y < h + kStripRows; ++y)
        for (int x = 0; x < w; ++x) {
            const float black[4] = {0, 0, 0, 1};
            const float* p = y < h ? full.at(x + int(kVisibleLeft), y + int(kVisibleTop)) : black;
            float* q = preview.at(x, y);
            for (int i = 0; i < 4; ++i) q[i] = p[i];
        }
    // The probes subtract the visible origin, so they must read the cropped picture and not the
    // full canvas.
    probes = probesOf(preview);
    return true;
}

} // namespace ostrel_art
