// The control sprite sheet: caps, the power rocker, fader thumbs, the pilot
// lamp and the keys, each centred in its cell at the table's body size, lit
// from the upper left, with shadows and glows in the cell's margin.
#include <cmath>
#include <functional>

#include "tools/ostrel_art/art_outputs.h"
#include "tools/ostrel_art/panel_layout.h"

namespace ostrel_art {

namespace {

using Sdf = std::function<float(float, float)>;

// Carries what a painter needs to draw one cell. It holds the canvas by reference, so it must not
// outlive it. The painters below follow one order: build the body's distance function (negative
// inside), return if silhouette() drew it, lay shadow or glow, then fill the body and its details
// over them.
struct Sprite {
    Canvas& c;
    Box cell;
    float cx, cy, bw, bh; // body centre and size in sheet pixels
    bool bodyOnly;

    // The body's bounding box grown by margin on each side. A shape that reaches past the body
    // must ask for enough margin here, or its outer part is cut off.
    Box around(float margin) const {
        return c.clipped(cx - bw / 2 - margin, cy - bh / 2 - margin, cx + bw / 2 + margin,
                         cy + bh / 2 + margin);
    }
    // Draws the silhouette alone (the measurable body) when asked for bodies.
    bool silhouette(const Sdf& sdf) const {
        // The caller must return when this yields true, so that a body sheet holds plain white
        // shapes with no shadow, glow or shading to widen them.
        if (!bodyOnly) return false;
        fillShape(c, around(2), sdf, [](float, float, float) { return rgb(0xffffff); });
        return true;
    }
    // Sampling at (x - dx, y - dy) moves the shape by (+dx, +dy), right and down, away from the
    // light. The margin allows twice the blur plus the larger offset: a push cap with offset 5, 8
    // and blur 9 gets 26 pixels.
    void shadow(const Sdf& sdf, float dx, float dy, float blur, float alpha) const {
        softShape(
            c, around(blur * 2 + std::max(std::fabs(dx), std::fabs(dy))),
            [&](float x, float y) { return sdf(x - dx, y - dy); }, rgb(0x000000, alpha), blur);
    }
    // Taking 0.4 of the spread off the distance pushes the outline outwards before it is softened:
    // a spread of 22 grows the body by 8.8 pixels and works in a 44 pixel margin.
    void glow(const Sdf& sdf, float spread, Color colour) const {
        softShape(
            c, around(spread * 2), [&](float x, float y) { return sdf(x, y) - spread * 0.4f; }, colour,
            spread);
    }
};

// Soft specular spot relative to the body centre.
void specular(const Sprite& s, float ox, float oy, float rx, float ry, float alpha) {
    // Offsets and radii are fractions of the full body size, so one setting suits bodies of
    // different sizes. Negative offsets move the spot left and up.
    const float hx = s.cx + ox * s.bw, hy = s.cy + oy * s.bh;
    fillShape(
        s.c, s.around(0), [&](float x, float y) { return sdEllipse(x, y, hx, hy, rx * s.bw, ry * s.bh); },
        [&](float x, float y, float d) {
            (void)x, (void)y;
            // Opacity rises from zero at the ellipse's edge with depth inside it, which leaves the
            // spot without a hard outline.
            return rgb(0xffffff, alpha * clamp01(-d / (rx * s.bw * 0.8f)));
        });
}

void pushCap(const Sprite& s, bool round, bool lit) {
    // The corner radius follows the smaller half size, so it stays in proportion when the body is
    // not square. The dish reuses it at 0.7.
    const float rx = s.bw / 2, ry = s.bh / 2, r = std::min(rx, ry) * 0.38f;
    const Sdf body = round ? Sdf([=](float x, float y) { return sdEllipse(x, y, s.cx, s.cy, rx, ry); })
                           : Sdf([=](float x, float y) { return sdRoundRect(x, y, s.cx, s.cy, rx, ry, r); });
    if (s.silhouette(body)) return;
    s.shadow(body, 5, 8, 9, 0.7f);
    if (lit) s.glow(body, 22, rgb(0xff9a30, 0.55f));
    const Color rim = lit ? rgb(0xc25a18) : rgb(0x1f1a17), mid = lit ? rgb(0xffb64a) : rgb(0x4a3f37);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float) {
        // The gradient's centre sits up and left of the body's. With these numbers the body centre
        // gets t = 0.31, squared to about 0.1 of the rim colour, while the right edge reaches the
        // full rim colour and the left edge only about 0.42 of it.
        const float t = clamp01(std::hypot((x - s.cx) / rx + 0.25f, (y - s.cy) / ry + 0.3f) * 0.8f);
        return mix(mid, rim, t * t);
    });
    // The dished top, a little off centre towards the light.
    const float dx = rx * 0.76f, dy = ry * 0.72f, ccx = s.cx - rx * 0.04f, ccy = s.cy - ry * 0.06f;
    const Sdf dish =
        round ? Sdf([=](float x, float y) { return sdEllipse(x, y, ccx, ccy, dx, dy); })
              : Sdf([=](float x, float y) { return sdRoundRect(x, y, ccx, ccy, dx, dy, r * 0.7f); });
    const Color a = lit ? rgb(0xffe9a8) : rgb(0x3a312b), b = lit ? rgb(0xff9c34) : rgb(0x584b41);
    fillShape(s.c, s.around(0), dish, [&](float x, float y, float) {
        // Blends along the diagonal from a at the upper left to b at the lower right, with an even
        // mix in the middle. Unlit, a is the darker one, the reverse of the rim's shading, so the
        // top reads as hollow; lit, a is the brighter one.
        return mix(a, b, clamp01(((x - ccx) / dx + (y - ccy) / dy) * 0.35f + 0.5f));
    });
    specular(s, -0.2f, -0.26f, 0.16f, 0.1f, lit ? 0.45f : 0.32f);
}

void rocker(const Sprite& s, bool on) {
    const float rx = s.bw / 2, ry = s.bh / 2;
    const Sdf body = [=](float x, float y) { return sdRoundRect(x, y, s.cx, s.cy, rx, ry, ry * 0.35f); };
    if (s.silhouette(body)) return;
    s.shadow(body, 4, 7, 8, 0.7f);
    if (on) s.glow(body, 14, rgb(0xff3a20, 0.35f));
    const Color base = on ? rgb(0xd8302a) : rgb(0x7a1519);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float) {
        // The pressed half lies lower and darker; the raised half catches the light.
        const bool right = x > s.cx;
        const bool raised = on ? right : !right;
        const float across = (y - s.cy) / ry;
        // across runs from -1 at the top to 1 at the bottom, so the raised half goes from 1.4 down
        // to 0.9 and the pressed half from 0.84 to 0.6. The seam line below overrides both with a
        // flat 0.5.
        float k = raised ? 1.15f - 0.25f * across : 0.72f - 0.12f * across;
        if (std::fabs(x - s.cx) < 1.5f) k = 0.5f;
        return scaled(base, k);
    });
    // "O" on the left, "I" on the right.
    const float ox = s.cx - rx * 0.5f, ix = s.cx + rx * 0.5f, h = ry * 0.42f;
    // The absolute value of the distance turns the filled ellipse into a ring: points within 1.4
    // pixels of its outline count as inside, a stroke 2.8 pixels wide, the same as the bar of the
    // "I".
    fillShape(
        s.c, s.around(0),
        [=](float x, float y) { return std::fabs(sdEllipse(x, y, ox, s.cy, h * 0.7f, h)) - 1.4f; },
        [](float, float, float) { return rgb(0xf0e8e0, 0.75f); });
    fillShape(
        s.c, s.around(0), [=](float x, float y) { return sdRoundRect(x, y, ix, s.cy, 1.4f, h, 1.0f); },
        [](float, float, float) { return rgb(0xf0e8e0, 0.75f); });
    // The highlight is centred on whichever half the shading above treats as raised.
    specular(s, on ? 0.1f : -0.32f, -0.3f, 0.14f, 0.12f, 0.3f);
}

// The colours of a fader thumb and its centre line. metal adds streaked noise to the body and
// makes the grip ridges fainter.
struct ThumbStyle {
    Color base;
    Color line;
    bool metal;
};

void thumb(const Sprite& s, bool horizontalTravel, const ThumbStyle& st) {
    const float rx = s.bw / 2, ry = s.bh / 2, r = std::min(rx, ry) * 0.16f;
    const Sdf body = [=](float x, float y) { return sdRoundRect(x, y, s.cx, s.cy, rx, ry, r); };
    if (s.silhouette(body)) return;
    s.shadow(body, 6, 10, 10, 0.75f);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float d) {
        const float v = (y - s.cy) / ry, u = (x - s.cx) / rx;
        float k = 1.12f - 0.3f * v - 0.06f * u;
        // The outer 4 pixels are split along the diagonal u + v = 0: edges facing the upper left
        // are brightened, those facing the lower right darkened.
        if (-d < 4.0f) k *= (u + v < 0) ? 1.18f : 0.72f; // bevelled edge
        // Noise sampled coarsely in x and finely in y gives long horizontal streaks, like brushed
        // metal.
        if (st.metal) k *= 0.94f + 0.1f * valueNoise(x / 30.0f, y * 0.9f, 0x6d6574u);
        // Grip ridges parallel to the centre line.
        const float along = horizontalTravel ? x - s.cx : y - s.cy;
        const float acrossT = horizontalTravel ? std::fabs(v) : std::fabs(u);
        // Ridges repeat every 8 pixels, mirrored about the centre. The offset of 2 puts the dark
        // bands at 6 to 8, 14 to 16 and so on, clear of the centre line, which is 1.6 pixels to
        // either side.
        const float phase = std::fmod(std::fabs(along) + 2.0f, 8.0f);
        if (acrossT < 0.7f && std::fabs(along) > 5 && phase < 2.0f) k *= st.metal ? 0.85f : 0.8f;
        return scaled(st.base, k);
    });
    const Sdf line =
        horizontalTravel
            ? Sdf([=](float x, float y) { return sdRoundRect(x, y, s.cx, s.cy, 1.6f, ry * 0.86f, 1.0f); })
            : Sdf([=](float x, float y) { return sdRoundRect(x, y, s.cx, s.cy, rx * 0.88f, 1.6f, 1.0f); });
    fillShape(s.c, s.around(0), line, [&](float, float, float) { return st.line; });
    specular(s, -0.25f, -0.3f, 0.2f, 0.12f, 0.22f);
}

void lamp(const Sprite& s, bool on) {
    const float rx = s.bw / 2, ry = s.bh / 2;
    const Sdf body = [=](float x, float y) { return sdEllipse(x, y, s.cx, s.cy, rx, ry); };
    if (s.silhouette(body)) return;
    // A lit lamp gets a glow in place of the shadow, not on top of it.
    if (on)
        s.glow(body, 12, rgb(0xff3a1e, 0.7f));
    else
        s.shadow(body, 1, 2, 2, 0.5f);
    const Color a = on ? rgb(0xffd0a8) : rgb(0x6a1410), b = on ? rgb(0xe0200c) : rgb(0x2a0606);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float) {
        return mix(a, b, clamp01(std::hypot((x - s.cx) / rx + 0.2f, (y - s.cy) / ry + 0.3f) * 0.85f));
    });
    specular(s, -0.2f, -0.25f, 0.16f, 0.14f, on ? 0.6f : 0.45f);
}

// side: bit 0 a black key on the left, bit 1 on the right.
void whiteKey(const Sprite& s, int sides, bool held) {
    const float left = s.cx - s.bw / 2, top = s.cy - s.bh / 2, bottom = s.cy + s.bh / 2;
    // The body is 0.974 of the key pitch, so half the gap lies outside each edge. The notch is
    // measured from the pitch boundary, less that half gap, plus one pixel of clearance: for a
    // pitch of 100 it cuts 27.4 pixels into the body.
    const float keyW = s.bw / 0.974f, notch = -(keyW - s.bw) / 2 + keyW * 0.5531915f / 2 + 1.0f;
    const float zone = top + s.bh * 0.630137f + 1.0f;
    const Sdf body = [=](float x, float y) {
        float d = sdRoundRect(x, y, s.cx, s.cy, s.bw / 2, s.bh / 2, 3.0f);
        // Taking the maximum with a negated distance subtracts the rectangle. It overshoots the
        // top and the side by 4 pixels or more, so no sliver is left there, while its inner edges
        // fall exactly at notch and zone.
        if (sides & 1)
            d = std::max(
                d, -sdRoundRect(x, y, left - 2, (top + zone) / 2 - 2, notch + 2, (zone - top) / 2 + 2, 0));
        if (sides & 2)
            d = std::max(d, -sdRoundRect(x, y, left + s.bw + 2, (top + zone) / 2 - 2, notch + 2,
                                         (zone - top) / 2 + 2, 0));
        return d;
    };
    if (s.silhouette(body)) return;
    s.shadow(body, 0, held ? 3.0f : 9.0f, held ? 3.0f : 6.0f, held ? 0.45f : 0.6f);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float d) {
        const float fromTop = (y - top) / s.bh;
        // Shade at the back of the key fades quickly: the factor starts at 0.84, or 0.7 when held,
        // and a quarter of the way down about a tenth of the darkening is left.
        float k = 1.0f - (held ? 0.3f : 0.16f) * std::exp(-fromTop * 9.0f);
        if (bottom - y < 9) k *= 1.04f - 0.12f * (1.0f - (bottom - y) / 9.0f); // rounded front lip
        if (-d < 2.0f) k *= 0.86f;
        k *= 0.985f + 0.03f * valueNoise(x / 2.0f, y / 40.0f, 0x6b657973u);
        return scaled(rgb(0xf1ead8), k * (held ? 0.86f : 1.0f));
    });
}

void blackKey(const Sprite& s, bool held) {
    const float top = s.cy - s.bh / 2, bottom = s.cy + s.bh / 2;
    const Sdf body = [=](float x, float y) {
        return sdRoundRect(x, y, s.cx, s.cy, s.bw / 2, s.bh / 2, 2.5f);
    };
    if (s.silhouette(body)) return;
    s.shadow(body, 2, held ? 2.0f : 7.0f, held ? 2.0f : 5.0f, 0.7f);
    // The front face shrinks when the key is held, as if it had tipped down out of sight.
    const float lip = s.bh * (held ? 0.06f : 0.11f);
    fillShape(s.c, s.around(1), body, [&](float x, float y, float d) {
        const float t = (y - top) / s.bh;
        Color c = mix(rgb(0x0c0c0e), rgb(0x2a2a2f), t);
        if (bottom - y < lip) c = mix(rgb(0x3c3c44), rgb(0x18181b), 1.0f - (bottom - y) / lip);
        // A thin sheen line left of centre, stopped 4 pixels short of the front face so that the
        // two do not touch.
        if (std::fabs(x - (s.cx - s.bw * 0.24f)) < 1.8f && bottom - y > lip + 4 && t > 0.06f)
            c = mix(c, rgb(0xffffff), held ? 0.08f : 0.16f);
        if (-d < 1.5f) c = scaled(c, 0.7f);
        return scaled(c, held ? 0.82f : 1.0f);
    });
}

void drawRow(const Sprite& s, int row) {
    const ThumbStyle red{rgb(0xb2343b), rgb(0xf4efe6), false}, yellow{rgb(0xd6ae3a), rgb(0x2a2418), false},
        blue{rgb(0x2f84c6), rgb(0xf4efe6), false}, metal{rgb(0xc9ccd1), rgb(0x141414), true},
        black{rgb(0x262628), rgb(0xf4efe6), false};
    // The row numbers must agree with the order of kSpriteRows, which supplies each cell and body
    // size. In the paired rows the odd one is the lit, on or held state.
    switch (row) {
    case 0:
    case 1:
        pushCap(s, true, row == 1);
        break;
    case 2:
    case 3:
        pushCap(s, false, row == 3);
        break;
    case 4:
    case 5:
        rocker(s, row == 5);
        break;
    case 6:
        thumb(s, true, red);
        break;
    case 7:
        thumb(s, true, yellow);
        break;
    case 8:
        thumb(s, false, red);
        break;
    case 9:
        thumb(s, false, blue);
        break;
    case 10:
        thumb(s, false, metal);
        break;
    case 11:
        thumb(s, false, black);
        break;
    case 12:
    case 13:
        lamp(s, row == 13);
        break;
    case 14:
    case 15:
        whiteKey(s, 0, row == 15);
        break;
    case 16:
    case 17:
        whiteKey(s, 1, row == 17);
        break;
    case 18:
    case 19:
        whiteKey(s, 2, row == 19);
        break;
    case 20:
    case 21:
        whiteKey(s, 3, row == 21);
        break;
    // Takes rows 22 and 23. Any row added to the table needs a case of its own, or it is drawn as
    // a black key.
    default:
        blackKey(s, row == 23);
        break;
    }
}

} // namespace

Canvas paintSheet(bool bodiesOnly) {
    Canvas c(kSheetWidth, kSheetHeight);
    for (int row = 0; row < 24; ++row) {
        const SpriteRow& r = kSpriteRows[row];
        const float k = float(r.scale());
        // The cell is inset by one pixel on each side and set as the clip, which keeps wide glows
        // and shadows out of the neighbouring sprites.
        const Box cell{r.sx + 1, r.sy + 1, r.sx + r.sw - 1, r.sy + r.sh - 1};
        c.setClip(cell);
        const Sprite s{c,
                       cell,
                       float(r.sx + r.sw / 2.0),
                       float(r.sy + r.sh / 2.0),
                       float(r.bodyW) * k,
                       float(r.bodyH) * k,
                       bodiesOnly};
        drawRow(s, row);
    }
    c.resetClip();
    return c;
}

} // namespace ostrel_art
