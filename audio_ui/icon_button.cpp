/*
 * Draws small vector icons as strokes and fills in a square of any size above 1. Painting starts
 * in onPaint, which lets the button paint itself first, picks the colour and centres a square in
 * the content rectangle. drawIcon then checks id and side and sets up a pen that maps unit
 * coordinates to that square, and drawShape issues the strokes and fills for the id. The pen lives
 * for a single call, so a repaint builds the icon again from the stored id.
 */
#include "audio_ui/icon_button.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/color.h"
#include "base/font_face.h"
#include "render/draw_list.h"
#include "ui/style/paint_props.h"

namespace qv {

namespace {
constexpr uint32_t kFillFlags = 4, kRoundStroke = 25;
constexpr float kTwoPi = 6.28318530718f;

struct P {
    float u, v;
};

// Unit-square drawing of one icon.
class IconPen {
public:
    // The stroke is 9% of the side but never thinner than 1: a side of 20 gives 1.8, while a side
    // of 10 would give 0.9 and gets 1.
    IconPen(DrawList& d, float x, float y, float s, uint32_t colour)
        : d_(d), x_(x), y_(y), s_(s), colour_(colour), lw_(std::max(1.0f, 0.09f * s)) {}
    float lw() const { return lw_; }
    // Points are unit coordinates, but width is in the units of the draw list; 0 or less picks the
    // pen's own width. The path stays open, so a closed outline has to repeat its first point.
    void polyline(std::initializer_list<P> points, float width = 0) {
        d_.beginPath();
        bool first = true;
        for (const P& p : points) {
            if (first)
                d_.moveTo(X(p.u), Y(p.v));
            else
                d_.lineTo(X(p.u), Y(p.v));
            first = false;
        }
        d_.strokeColor(colour_, width > 0 ? width : lw_, kRoundStroke);
    }
    void triangle(P a, P b, P c) {
        d_.beginPath();
        d_.moveTo(X(a.u), Y(a.v));
        d_.lineTo(X(b.u), Y(b.v));
        d_.lineTo(X(c.u), Y(c.v));
        d_.closePath();
        d_.fillColor(colour_, kFillFlags);
    }
    void box(float u, float v, float w, float h) { fillRoundedBox(X(u), Y(v), w * s_, h * s_, colour_); }
    // Takes coordinates that are already mapped, unlike box, so levelGrid can subtract its gaps in
    // final units.
    void fillRoundedBox(float x, float y, float w, float h, uint32_t colour) {
        d_.beginPath();
        d_.roundedRect(x, y, w, h, 0.15f * std::min(w, h));
        d_.fillColor(colour, kFillFlags);
    }
    void disc(float u, float v, float r) {
        d_.beginPath();
        d_.circle(X(u), Y(v), r * s_);
        d_.fillColor(colour_, kFillFlags);
    }
    void sine() {
        d_.beginPath();
        for (int i = 0; i <= 20; ++i) {
            // One full period in 20 segments. The minus sign sends the first half towards smaller
            // v, which is up: u = 0.25 gives v = 0.14, u = 0.75 gives 0.86.
            const float u = float(i) / 20.0f, v = 0.5f - 0.36f * std::sin(kTwoPi * u);
            if (i == 0)
                d_.moveTo(X(u), Y(v));
            else
                d_.lineTo(X(u), Y(v));
        }
        d_.strokeColor(colour_, lw_, kRoundStroke);
    }
    void levelGrid() {
        static constexpr float kAlpha[12] = {0.3f, 0.65f, 1.0f, 0.45f, 0.85f, 0.35f,
                                             0.6f, 1.0f,  0.5f, 1.0f,  0.3f,  0.75f};
        // The gap comes off the right and lower side of a cell: at side 40 it is 1.8, leaving
        // cells 8.2 wide. The colour's own alpha scales the table, so a translucent colour fades
        // the whole grid in proportion.
        const float g = std::max(1.0f, 0.045f * s_), a = float(colour_ >> 24) / 255.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const uint32_t colour =
                    jx::Color::fromPacked(colour_).withAlpha(a * kAlpha[4 * r + c]).packed();
                fillRoundedBox(x_ + float(c) * s_ / 4, y_ + float(r) * s_ / 3, s_ / 4 - g, s_ / 3 - g,
                               colour);
            }
    }

private:
    float X(float u) const { return x_ + s_ * u; }
    float Y(float v) const { return y_ + s_ * v; }
    DrawList& d_;
    float x_, y_, s_;
    uint32_t colour_;
    float lw_;
};

void drawSliders(IconPen& pen) {
    const float rows[3] = {0.2f, 0.5f, 0.8f}, knobs[3] = {0.68f, 0.3f, 0.55f};
    for (int i = 0; i < 3; ++i) {
        // The line goes first so that the disc covers it where they cross.
        pen.polyline({{0, rows[i]}, {1, rows[i]}}, std::max(1.0f, 0.75f * pen.lw()));
        pen.disc(knobs[i], rows[i], 0.12f);
    }
}

// The icon table: ids 1..17.
void drawShape(IconPen& pen, uint8_t id) {
    switch (id) {
    case 1:
        pen.polyline({{0, 0.9f},
                      {0.14f, 0.5f},
                      {0.28f, 0.62f},
                      {0.42f, 0.14f},
                      {0.58f, 0.52f},
                      {0.74f, 0.44f},
                      {0.88f, 0.76f},
                      {1, 0.9f}});
        break;
    case 2:
        pen.levelGrid();
        break;
    case 3:
        pen.sine();
        break;
    case 4:
        pen.box(0.2f, 0.1f, 0.2f, 0.8f);
        pen.box(0.6f, 0.1f, 0.2f, 0.8f);
        break;
    case 5:
        drawSliders(pen);
        break;
    case 6:
        pen.disc(0.5f, 0.5f, 0.3f);
        break;
    case 7:
        pen.box(0.22f, 0.22f, 0.56f, 0.56f);
        break;
    case 8:
        pen.triangle({0.26f, 0.16f}, {0.84f, 0.5f}, {0.26f, 0.84f});
        break;
    case 9:
        pen.polyline({{0.62f, 0.18f}, {0.32f, 0.5f}, {0.62f, 0.82f}});
        break;
    case 10:
        pen.polyline({{0.38f, 0.18f}, {0.68f, 0.5f}, {0.38f, 0.82f}});
        break;
    case 11:
        pen.box(0.2f, 0.2f, 0.14f, 0.6f);
        pen.triangle({0.82f, 0.2f}, {0.38f, 0.5f}, {0.82f, 0.8f});
        break;
    case 12:
        pen.box(0.66f, 0.2f, 0.14f, 0.6f);
        pen.triangle({0.18f, 0.2f}, {0.62f, 0.5f}, {0.18f, 0.8f});
        break;
    case 13:
        pen.polyline({{0.2f, 0.78f}, {0.8f, 0.78f}});
        break;
    case 14:
        pen.polyline({{0.24f, 0.24f}, {0.76f, 0.76f}});
        pen.polyline({{0.76f, 0.24f}, {0.24f, 0.76f}});
        break;
    case 15:
        pen.polyline({{0.14f, 0.24f}, {0.86f, 0.24f}});
        pen.polyline({{0.38f, 0.24f}, {0.4f, 0.12f}, {0.6f, 0.12f}, {0.62f, 0.24f}});
        pen.polyline({{0.24f, 0.34f}, {0.3f, 0.9f}, {0.7f, 0.9f}, {0.76f, 0.34f}});
        pen.polyline({{0.42f, 0.44f}, {0.43f, 0.78f}});
        pen.polyline({{0.58f, 0.44f}, {0.57f, 0.78f}});
        break;
    case 16:
        pen.polyline({{0.5f, 0.1f}, {0.9f, 0.5f}});
        pen.polyline({{0.36f, 0.34f}, {0.66f, 0.64f}});
        pen.polyline({{0.62f, 0.22f}, {0.45f, 0.45f}, {0.55f, 0.55f}, {0.78f, 0.38f}});
        pen.polyline({{0.5f, 0.5f}, {0.14f, 0.86f}});
        break;
    case 17:
        pen.polyline({{0.38f, 0.34f}, {0.86f, 0.34f}, {0.86f, 0.9f}, {0.38f, 0.9f}, {0.38f, 0.34f}});
        // The sheet behind stays open where the front sheet would cover it.
        pen.polyline({{0.26f, 0.72f}, {0.14f, 0.72f}, {0.14f, 0.1f}, {0.62f, 0.1f}, {0.62f, 0.22f}});
        break;
    default:
        break;
    }
}
} // namespace

QVIconButton::QVIconButton() {
    // The base constructor has already run, so this overrides whatever it chose for the flag.
    flags &= ~kFocusable;
    setSqueezable(true);
}

QVID QVIconButton::getCssTypeId(QVID& out) {
    out = QVID("QVIconButton");
    return out;
}

jx::ImmutableString& QVIconButton::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVIconButton");
    return out;
}

void QVIconButton::setIcon(uint8_t id) {
    // Ids are stored unchecked; one above kIconCount simply paints no icon. The preferred size
    // comes from the font and not from the icon, so a repaint is enough.
    if (id == icon_) return;
    icon_ = id;
    invalidate();
}

bool QVIconButton::drawIcon(DrawList& painter, uint8_t id, float x, float y, float s, uint32_t colour) {
    if (id == 0 || id > kIconCount || s <= 1) return false;
    IconPen pen(painter, x, y, s, colour);
    drawShape(pen, id);
    return true;
}

void QVIconButton::onPaint(DrawList& painter, PaintProps& props) {
    QVButton::onPaint(painter, props);
    if (icon_ == 0 || icon_ > kIconCount) return;
    uint32_t colour = props.textColor;
    // A toggle button that is off is dimmed until the pointer is over it; plain buttons keep the
    // full text colour.
    if (getToggleMode() && getValue() == 0 && getHoveredWidget() != this)
        colour = jx::Color::fromPacked(colour).withAlpha(0.5f).packed();
    const jx::Rect c = getContentRect();
    // The icon takes 80% of the shorter side: a 40 x 24 content rectangle gives a side of 19.2,
    // inset by 10.4 and 2.4.
    const float s = 0.8f * float(std::min(c.width, c.height));
    drawIcon(painter, icon_, float(c.x) + (float(c.width) - s) * 0.5f,
             float(c.y) + (float(c.height) - s) * 0.5f, s, colour);
}

void QVIconButton::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    Font* font = getFont();
    if (!font) return QVButton::calculateContentPreferredSize(out, available);
    // Sized like a line of text: a line height of 17.2 gives h = 18 and a preferred width of 26
    // (25.2 rounded up), which may shrink to a square of 18.
    const int32_t h = int32_t(std::ceil(font->lineHeight()));
    // getFont hands over a reference that is given back here, after the last use of the font.
    font->release();
    out.minWidth = h;
    out.prefWidth = int32_t(std::ceil(1.4 * h));
    out.minHeight = out.prefHeight = h;
    out.maxWidth = out.maxHeight = 10000;
}

} // namespace qv
