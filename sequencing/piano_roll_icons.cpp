// The piano roll's 23 vector icons, drawn in fractions of their rectangle.
#include "render/draw_list.h"
#include "sequencing/piano_roll.h"

namespace qv {

namespace {
// Draws one small picture per icon number, in a single colour, straight into the draw list. Shapes
// are given in fractions of the icon's rectangle, and Pen turns them into coordinates, so the same
// numbers serve every size. Each path is begun, built and then filled or stroked before the next
// one starts. Nothing is kept between calls, and an unknown number draws nothing.
constexpr uint32_t kFillConvex = 4, kFillAny = 5, kStrokeMiter = 16, kStrokeRound = 21;

// Made for one icon. Positions and sizes are fractions, but sw and the width arguments are in the
// draw list's own units and do not grow with the rectangle.
struct Pen {
    DrawList& d;
    float x, y, w, h, sw;
    uint32_t colour;

    // With x = 10 and w = 20, the fraction 0.25 gives 15. Values outside 0 to 1 are not clamped.
    float X(float f) const { return x + f * w; }
    float Y(float f) const { return y + f * h; }
    // Takes x, y pairs and needs at least one, since the first is read unchecked. The flags matter
    // only when filling.
    void polygon(std::initializer_list<float> pts, bool fill, uint32_t flags) {
        d.beginPath();
        const float* p = pts.begin();
        d.moveTo(X(p[0]), Y(p[1]));
        for (size_t i = 2; i + 1 < pts.size(); i += 2) d.lineTo(X(p[i]), Y(p[i + 1]));
        d.closePath();
        if (fill)
            d.fillColor(colour, flags);
        else
            d.strokeColor(colour, sw, kStrokeMiter);
    }
    void line(float x0, float y0, float x1, float y1, float width) {
        d.beginPath();
        d.moveTo(X(x0), Y(y0));
        d.lineTo(X(x1), Y(y1));
        d.strokeColor(colour, width, kStrokeRound);
    }
    void rect(float fx, float fy, float fw, float fh, uint32_t c) {
        d.fillRect(X(fx), Y(fy), fw * w, fh * h, c);
    }
    // The radius scales with the width alone, so the circle stays round in a rectangle that is not
    // square; ellipse() scales each radius by its own side.
    void circle(float cx, float cy, float r, bool fill) {
        d.beginPath();
        d.circle(X(cx), Y(cy), r * w);
        if (fill)
            d.fillColor(colour, kFillConvex);
        else
            d.strokeColor(colour, sw, kStrokeRound);
    }
    void ellipse(float cx, float cy, float rx, float ry) {
        d.beginPath();
        d.ellipse(X(cx), Y(cy), rx * w, ry * h);
        d.fillColor(colour, kFillConvex);
    }
    // The outline turns inward where the box meets the cone, so it is filled as a general shape,
    // not a convex one. It ends at 0.55, leaving the right side for the cross or the wave.
    void speaker() {
        polygon({0.08f, 0.35f, 0.3f, 0.35f, 0.55f, 0.1f, 0.55f, 0.9f, 0.3f, 0.65f, 0.08f, 0.65f}, true,
                kFillAny);
    }
    void brush() {
        line(0.9f, 0.08f, 0.42f, 0.56f, 1.5f * sw);
        ellipse(0.27f, 0.74f, 0.2f, 0.18f);
    }
};

void drawSelectFrame(Pen& p) {
    const float t = p.sw;
    for (int k = 0; k < 3; ++k) {
        // The dashes start at 0.08, 0.40 and 0.72 and are 0.2 long, so the last one ends at 0.92,
        // level with the opposite side.
        const float s = 0.08f + 0.32f * float(k);
        p.d.fillRect(p.X(s), p.Y(0.08f), 0.2f * p.w, t, p.colour);
        // Subtracting the thickness keeps the far sides inside the frame.
        p.d.fillRect(p.X(s), p.Y(0.92f) - t, 0.2f * p.w, t, p.colour);
        p.d.fillRect(p.X(0.08f), p.Y(s), t, 0.2f * p.h, p.colour);
        p.d.fillRect(p.X(0.92f) - t, p.Y(s), t, 0.2f * p.h, p.colour);
    }
}

void drawCurve(Pen& p, float x0, float y0, float c1x, float c1y, float c2x, float c2y, float x1, float y1,
               float width) {
    p.d.beginPath();
    p.d.moveTo(p.X(x0), p.Y(y0));
    p.d.bezierTo(p.X(c1x), p.Y(c1y), p.X(c2x), p.Y(c2y), p.X(x1), p.Y(y1));
    p.d.strokeColor(p.colour, width, kStrokeRound);
}
} // namespace

void QVPianoRoll::drawIcon(DrawList& d, int32_t kind, const jx::Rect& r, uint32_t colour) {
    // A rectangle 13 wide gets strokes of 1.6, one 12 wide gets 1.3.
    Pen p{d, float(r.x), float(r.y), float(r.width), float(r.height), r.width > 12 ? 1.6f : 1.3f, colour};
    const float sw = p.sw;
    switch (kind) {
    case 0:
        p.polygon({0.25f, 0.15f, 0.85f, 0.5f, 0.25f, 0.85f}, true, kFillConvex);
        break;
    case 1:
        p.circle(0.68f, 0.32f, 0.24f, false);
        p.line(0.5f, 0.5f, 0.12f, 0.88f, 1.6f * sw);
        break;
    case 2:
        d.beginPath();
        d.moveTo(p.X(0.2f), p.Y(0.1f));
        d.lineTo(p.X(0.2f), p.Y(0.55f));
        // The control points lie on the bottom edge, but the curve itself reaches down only to
        // about 0.89.
        d.bezierTo(p.X(0.2f), p.Y(1), p.X(0.8f), p.Y(1), p.X(0.8f), p.Y(0.55f));
        d.lineTo(p.X(0.8f), p.Y(0.1f));
        d.strokeColor(colour, 1.7f * sw, kStrokeRound);
        break;
    case 3:
        p.ellipse(0.36f, 0.78f, 0.24f, 0.17f);
        d.beginPath();
        d.moveTo(p.X(0.58f), p.Y(0.78f));
        d.lineTo(p.X(0.58f), p.Y(0.08f));
        d.lineTo(p.X(0.9f), p.Y(0.3f));
        d.strokeColor(colour, sw, kStrokeRound);
        break;
    case 4:
        for (float y : {0.12f, 0.42f, 0.72f}) p.rect(0.1f, y, 0.8f, 0.17f, colour);
        break;
    case 5:
        drawCurve(p, 0.85f, 0.85f, 0.9f, 0.25f, 0.45f, 0.25f, 0.2f, 0.45f, sw);
        // The corner of this open path sits by the curve's left end and forms the arrow head.
        d.beginPath();
        d.moveTo(p.X(0.1f), p.Y(0.2f));
        d.lineTo(p.X(0.16f), p.Y(0.52f));
        d.lineTo(p.X(0.48f), p.Y(0.5f));
        d.strokeColor(colour, sw, kStrokeRound);
        break;
    case 6:
        // Drawn as an outline, so the flags argument is unused.
        p.polygon({0.1f, 0.9f, 0.2f, 0.6f, 0.72f, 0.08f, 0.92f, 0.28f, 0.4f, 0.8f}, false, 0);
        break;
    case 7:
        p.brush();
        break;
    case 8:
        p.brush();
        d.fillRect(p.X(0.62f), p.Y(0.78f), 0.34f * p.w, sw, colour);
        d.fillRect(p.X(0.78f), p.Y(0.62f), sw, 0.34f * p.h, colour);
        break;
    case 9:
        p.circle(0.5f, 0.5f, 0.4f, false);
        // The ends lie about 0.396 from the centre, just within the ring's radius of 0.4 when the
        // rectangle is square.
        p.line(0.22f, 0.78f, 0.78f, 0.22f, sw);
        break;
    case 10:
        p.speaker();
        p.line(0.68f, 0.32f, 0.96f, 0.68f, sw);
        p.line(0.96f, 0.32f, 0.68f, 0.68f, sw);
        break;
    case 11:
        p.line(0.05f, 0.9f, 0.95f, 0.1f, sw);
        // Both sides use the width, which keeps the end handles square.
        d.fillRect(p.X(0.05f), p.Y(0.82f), 0.14f * p.w, 0.14f * p.w, colour);
        d.fillRect(p.X(0.82f), p.Y(0.04f), 0.14f * p.w, 0.14f * p.w, colour);
        break;
    case 12:
        p.polygon({0.15f, 0.9f, 0.9f, 0.05f, 0.62f, 0.62f}, true, kFillConvex);
        break;
    case 13:
        drawSelectFrame(p);
        break;
    case 14:
        p.circle(0.42f, 0.42f, 0.32f, false);
        p.line(0.66f, 0.66f, 0.94f, 0.94f, 1.5f * sw);
        break;
    case 15:
        p.speaker();
        drawCurve(p, 0.7f, 0.25f, 0.95f, 0.4f, 0.95f, 0.6f, 0.7f, 0.75f, sw);
        break;
    case 16:
        p.polygon({0.2f, 0.08f, 0.9f, 0.5f, 0.2f, 0.92f}, true, kFillConvex);
        break;
    case 17:
        p.rect(0.18f, 0.1f, 0.24f, 0.8f, colour);
        p.rect(0.58f, 0.1f, 0.24f, 0.8f, colour);
        break;
    case 18:
        d.strokeRect(p.X(0.05f), p.Y(0.1f), 0.5f * p.w, 0.5f * p.h, colour, sw);
        d.strokeRect(p.X(0.45f), p.Y(0.4f), 0.5f * p.w, 0.5f * p.h, colour, sw);
        break;
    case 19:
        // Replaces the top byte with 0x70 and keeps the other three: 0xFF204060 becomes
        // 0x70204060. The second bar uses the colour as given.
        p.rect(0.05f, 0.2f, 0.7f, 0.25f, (colour & 0x00FFFFFFu) | 0x70000000u);
        p.rect(0.3f, 0.58f, 0.65f, 0.25f, colour);
        break;
    case 20:
        p.polygon({0, 1, 1, 1, 1, 0}, true, kFillConvex);
        break;
    case 21:
        drawCurve(p, 0, 0.9f, 0.6f, 0.9f, 0.4f, 0.1f, 1, 0.1f, sw);
        break;
    case 22:
        p.polygon({0.1f, 0.3f, 0.9f, 0.3f, 0.5f, 0.8f}, true, kFillConvex);
        break;
    default:
        break;
    }
}

} // namespace qv
