// The plate: graphite enamel face with a brushed grain, wooden end cheeks,
// recessed fader slots and cap wells, the keyboard well with its felt strip,
// chrome screws and the pilot lamp's bezel. Light comes from the upper left.
#include <cmath>

#include "tools/ostrel_art/art_outputs.h"
#include "tools/ostrel_art/panel_layout.h"

namespace ostrel_art {

namespace {

constexpr int kCheekWidth = 75;
// The first column of the right cheek, 2577; the face covers the columns from 75 up to but not
// including it.
constexpr int kFaceRight = kDrawingWidth - kCheekWidth;
constexpr uint32_t kGrainSeed = 0x6f737472u, kWoodSeed = 0x776f6f64u, kFeltSeed = 0x66656c74u;

Color faceAt(int x, int y) {
    const float fx = float(x), fy = float(y);
    // The weights add up to 1. The first two noises change far more slowly along x than along y,
    // which draws the grain out into horizontal streaks, while the last adds a fine speckle per
    // pixel.
    const float streak = valueNoise(fx / 190.0f, fy * 0.85f, kGrainSeed) * 0.65f +
                         valueNoise(fx / 23.0f, fy * 1.7f, kGrainSeed + 7) * 0.2f +
                         hashNoise(x, y, kGrainSeed + 13) * 0.15f;
    // The light falls from 1.07 in the upper left corner to about 0.91 in the lower right.
    const float light = 1.07f - 0.07f * fx / kDrawingWidth - 0.09f * fy / kDrawingHeight;
    const Color base = rgb(0x26282b);
    // The grain shifts the brightness by only a few percent: a streak of 0 gives the factor 0.955
    // and a streak of 1 gives 1.045.
    const float k = light * (0.955f + 0.09f * streak);
    return scaled(base, k);
}

Color woodAt(int x, int y, bool left) {
    // u counts from the outer edge of either cheek, so both share one set of formulas: on the
    // right one x = 2651 gives 0 and x = 2577 gives 74.
    const float u = float(left ? x : kDrawingWidth - 1 - x), v = float(y);
    // Long grain running down the cheek, wavering slowly.
    const float warp = fbm(u / 40.0f, v / 260.0f, kWoodSeed + (left ? 0 : 99), 4);
    // A ring spans 7.5 units of u where the warp is constant. The warp bends the rings and the
    // small v term lets them drift down the cheek.
    const float t = u / 7.5f + warp * 6.0f + v * 0.002f;
    const float ring = t - std::floor(t);
    const float late = smooth(0.55f, 0.8f, ring) * (1.0f - smooth(0.85f, 1.0f, ring));
    const float fine = valueNoise(u / 1.1f, v / 24.0f, kWoodSeed + 5);
    Color c = mix(rgb(0x9c5a2a), rgb(0x5a2c12), 0.25f + 0.55f * late + 0.2f * fine);
    if (hashNoise(x, y, kWoodSeed + 17) > 0.985f) c = scaled(c, 0.7f); // pores
    // Rounded edges: the face-side edge turns away from the light on the left
    // cheek and towards it on the right one.
    const float edge = float(kCheekWidth) - u; // distance to the face side
    // The effect fades within a few units. In the column next to the face the distance is 1 and
    // the exponential 0.87, so the left cheek is darkened to about 0.70 and the right one lifted
    // to about 1.22.
    const float round = std::exp(-edge / 7.0f);
    const float sheen = 1.0f + 0.06f * std::sin(v / 140.0f);
    return scaled(c, sheen * (left ? 1.0f - 0.35f * round : 1.0f + 0.25f * round));
}

void paintBase(Canvas& c) {
    for (int y = 0; y < kDrawingHeight; ++y)
        for (int x = 0; x < kDrawingWidth; ++x) {
            const bool left = x < kCheekWidth, right = x >= kFaceRight;
            Color col = left || right ? woodAt(x, y, left) : faceAt(x, y);
            if (!left && !right) {
                // The cheeks cast a soft shadow onto the face.
                const float dl = float(x - kCheekWidth), dr = float(kFaceRight - 1 - x);
                // The left shadow is deeper and wider than the right one. The first face column
                // keeps 0.45 of its brightness, and six units further in it is back to about 0.80;
                // the last column keeps 0.7.
                col =
                    scaled(col, (1.0f - 0.55f * std::exp(-dl / 6.0f)) * (1.0f - 0.3f * std::exp(-dr / 4.0f)));
            }
            c.blend(x, y, {col.r, col.g, col.b, 1.0f}, 1.0f);
        }
}

// A recess: a light lip below and right, the dark hollow, and an inner shadow
// falling from the upper left.
template <class Sdf> void recess(Canvas& c, Box box, Sdf sdf, Color hollow, float depth) {
    // The lip is the same shape moved right and down. It has to come first, since the hollow then
    // covers it except for a thin crescent.
    fillShape(
        c, box, [&](float x, float y) { return sdf(x - 1.2f, y - 1.6f); },
        [](float, float, float) { return rgb(0x50535a, 0.75f); });
    fillShape(c, box, sdf, [&](float x, float y, float) {
        const float shade = clamp01(-sdf(x + depth * 0.6f, y + depth) / (depth * 2.0f));
        return mix(scaled(hollow, 0.35f), hollow, shade);
    });
}

void sliderSlot(Canvas& c, const Control& s) {
    // Value 1 may lie at either end, so the ends are sorted before the slot is measured.
    const double lo = std::min(s.travelA, s.travelB), hi = std::max(s.travelA, s.travelB);
    const double thumb = thumbLength(s);
    // The slot runs 0.3 of a thumb past the outermost thumb centres. As the thumb reaches 0.5 past
    // them, it hides the slot's end when it stands there. The half width of 5 also serves as
    // corner radius, which makes the ends round.
    const float half = float((hi - lo) / 2 + thumb * 0.3), mid = float((hi + lo) / 2), hw = 5.0f;
    const float cx = s.horizontal ? mid : float(s.cx()), cy = s.horizontal ? float(s.cy()) : mid;
    const float ax = s.horizontal ? half : hw, ay = s.horizontal ? hw : half;
    const Box box = c.clipped(cx - ax - 4, cy - ay - 4, cx + ax + 4, cy + ay + 4);
    recess(
        c, box, [=](float x, float y) { return sdRoundRect(x, y, cx, cy, ax, ay, hw); }, rgb(0x16171a), 3.0f);
}

void capWell(Canvas& c, const Control& k) {
    // The well leaves 5 units free around the cap; a round cap 50 wide gets a half width of 30.
    const float cx = float(k.cx()), cy = float(k.cy()), hw = float(k.w / 2 + 5), hh = float(k.h / 2 + 5);
    const Box box = c.clipped(cx - hw - 4, cy - hh - 4, cx + hw + 4, cy + hh + 4);
    if (k.options == "round")
        recess(
            c, box, [=](float x, float y) { return sdEllipse(x, y, cx, cy, hw, hh); }, rgb(0x141518), 4.0f);
    else
        recess(
            c, box, [=](float x, float y) { return sdRoundRect(x, y, cx, cy, hw, hh, 9.0f); }, rgb(0x141518),
            4.0f);
}

void keyboardWell(Canvas& c, const Control& keys) {
    const float x0 = float(keys.x - 10), x1 = float(keys.x + keys.w + 10), y0 = float(keys.y - 12);
    // The shape reaches 20 units below the drawing, so its lower rounded corners fall outside the
    // canvas and the well appears to run off the bottom edge.
    const float cx = (x0 + x1) / 2, hw = (x1 - x0) / 2, cy = (y0 + kDrawingHeight + 20) / 2,
                hh = (kDrawingHeight + 20 - y0) / 2;
    const Box box = c.clipped(x0 - 4, y0 - 4, x1 + 4, kDrawingHeight);
    recess(
        c, box, [=](float x, float y) { return sdRoundRect(x, y, cx, cy, hw, hh, 6.0f); }, rgb(0x121214),
        14.0f);
    // The felt strip the keys rest against.
    const float fy0 = float(keys.y - 10), fy1 = float(keys.y + 1);
    fillShape(
        c, c.clipped(keys.x - 2, fy0, keys.x + keys.w + 2, fy1),
        [=](float x, float y) {
            return sdRoundRect(x, y, cx, (fy0 + fy1) / 2, hw - 8, (fy1 - fy0) / 2, 1.5f);
        },
        [](float x, float y, float) {
            const float fuzz = hashNoise(int(x), int(y), kFeltSeed) * 0.5f +
                               valueNoise(x / 3.0f, y / 2.0f, kFeltSeed + 3) * 0.5f;
            return scaled(rgb(0x6e2026), 0.75f + 0.45f * fuzz);
        });
}

void screw(Canvas& c, float cx, float cy, float r, float angle) {
    const Box box = c.clipped(cx - r - 6, cy - r - 6, cx + r + 6, cy + r + 6);
    // The shadow, the head and the slot are painted in this order, each over the one before.
    softShape(
        c, box, [=](float x, float y) { return std::hypot(x - cx - 1.5f, y - cy - 2.0f) - r; },
        rgb(0x000000, 0.6f), 2.5f);
    fillShape(
        c, box, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
        [=](float x, float y, float) {
            // The highlight sits up and to the left of the centre, on the side the light comes
            // from, and the head darkens with the square of the distance towards its rim.
            const float hx = x - (cx - r * 0.35f), hy = y - (cy - r * 0.4f);
            const float spot = std::exp(-(hx * hx + hy * hy) / (r * r * 0.25f));
            const float rim = std::hypot(x - cx, y - cy) / r;
            Color col = mix(rgb(0xc9ccd1), rgb(0x5c5f65), clamp01(rim * rim * 0.9f));
            return mix(col, rgb(0xffffff), spot * 0.7f);
        });
    const float ca = std::cos(angle), sa = std::sin(angle);
    fillShape(
        c, box,
        [=](float x, float y) {
            const float dx = x - cx, dy = y - cy;
            // The offset from the centre is turned into the slot's own frame, so a plain upright
            // rectangle can describe a slot at any angle. For r = 7.5 it is 12 long and 2.2 wide.
            return sdRoundRect(dx * ca + dy * sa, -dx * sa + dy * ca, 0, 0, r * 0.8f, 1.1f, 1.0f);
        },
        [](float, float, float) { return rgb(0x1c1d20); });
}

void lampBezel(Canvas& c, const LampPlace& l) {
    const float cx = float(l.cx), cy = float(l.cy), rx = float(l.w / 2 + 6), ry = float(l.h / 2 + 6);
    const Box box = c.clipped(cx - rx - 6, cy - ry - 6, cx + rx + 6, cy + ry + 6);
    softShape(
        c, box, [=](float x, float y) { return sdEllipse(x, y, cx + 1.5f, cy + 2.0f, rx, ry); },
        rgb(0x000000, 0.55f), 3.0f);
    fillShape(
        c, box, [=](float x, float y) { return sdEllipse(x, y, cx, cy, rx, ry); },
        [=](float x, float y, float) {
            // t grows from the upper left to the lower right and is 0.5 at the centre. The inner
            // ring below uses the same t with light and dark exchanged, so it seems to slope
            // inwards.
            const float t = clamp01(((x - cx) / rx + (y - cy) / ry) * 0.5f + 0.5f);
            return mix(rgb(0xe0e3e8), rgb(0x55585e), t);
        });
    fillShape(
        c, box, [=](float x, float y) { return sdEllipse(x, y, cx, cy, rx - 4, ry - 4); },
        [=](float x, float y, float) {
            const float t = clamp01(((x - cx) / rx + (y - cy) / ry) * 0.5f + 0.5f);
            return mix(rgb(0x44474c), rgb(0xb8bbc0), t);
        });
    // Taking off the 6 units added above leaves a hole of exactly the lamp's size, which the
    // preview later fills with the lamp sprite.
    fillShape(
        c, box, [=](float x, float y) { return sdEllipse(x, y, cx, cy, rx - 6, ry - 6); },
        [](float, float, float) { return rgb(0x0d0707); });
}

void groove(Canvas& c, int y) {
    // Two dark rows and a lighter one beneath them read as a cut with a lit lower edge. The cheeks
    // are left out.
    for (int x = kCheekWidth; x < kFaceRight; ++x) {
        c.blend(x, y, rgb(0x0b0c0d, 0.9f), 1.0f);
        c.blend(x, y + 1, rgb(0x0b0c0d, 0.6f), 1.0f);
        c.blend(x, y + 2, rgb(0x4a4d52, 0.6f), 1.0f);
    }
}

} // namespace

Canvas paintPlate() {
    Canvas c(kDrawingWidth, kDrawingHeight);
    paintBase(c);
    // The base paints the whole canvas opaque, so whatever is cut into the face has to follow it.
    groove(c, 496);
    for (const Control& k : panelControls()) {
        if (k.kind == Kind::Slider) sliderSlot(c, k);
        if (k.kind == Kind::Radio || k.kind == Kind::Toggle) capWell(c, k);
        if (k.kind == Kind::Keyboard) keyboardWell(c, k);
        // The power switch is a toggle as well, so it gets both a cap well and this bezel.
        if (k.id == "power") lampBezel(c, lampOf(k));
    }
    static const float screws[][2] = {{1225, 13}, {1670, 13}, {2250, 13}, {37, 40},
                                      {37, 764},  {2615, 40}, {2615, 764}};
    for (size_t i = 0; i < sizeof screws / sizeof screws[0]; ++i)
        screw(c, screws[i][0], screws[i][1], 7.5f, 0.4f + float(i) * 0.7f);
    return c;
}

} // namespace ostrel_art
