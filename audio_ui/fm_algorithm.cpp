/*
 * Turns a row of the layout table into pixel geometry and draws it. setValue picks the row,
 * fmAlgorithmGeometry fits its grid into the content rectangle, and paintAlgorithm draws links,
 * carrier lines, output bus and feedback loop from that one geometry, with the operator boxes
 * last. Sizes derive from the cell length, so the picture scales as a whole.
 */
#include "audio_ui/fm_algorithm.h"

#include <algorithm>

#include "base/font_registry.h"
#include "render/draw_list.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {
constexpr uint32_t kRoundStroke = 25, kPlainFill = 0;
constexpr int32_t kCentredDigit = kTextCentre | kTextMiddle;

void line(DrawList& d, float x0, float y0, float x1, float y1, uint32_t colour, float width) {
    d.beginPath();
    d.moveTo(x0, y0);
    d.lineTo(x1, y1);
    d.strokeColor(colour, width, kRoundStroke);
}

// The two arrowhead strokes meet at the bus end, each reaching back 0.15 of a cell.
void paintOutput(DrawList& d, const FmAlgorithmGeometry& g, uint32_t colour) {
    const float c = g.cell, e = g.busEndX, b = g.busY;
    d.beginPath();
    d.moveTo(g.busStartX, b);
    d.lineTo(e, b);
    d.moveTo(e - 0.15f * c, b - 0.1f * c);
    d.lineTo(e, b);
    d.lineTo(e - 0.15f * c, b + 0.1f * c);
    d.strokeColor(colour, g.lineWidth, kRoundStroke);
}

// The loop leaves the right side of operator 1, passes over its top and returns on the left. With
// h = 0.28 cell it reaches 0.45 cell up and 0.42 cell sideways from the centre, so it stays inside
// the operator's own cell.
void paintFeedback(DrawList& d, const FmAlgorithmGeometry& g, uint32_t colour) {
    const float px = g.centreX[0], py = g.centreY[0], h = g.box / 2;
    const float low = py - 0.4f * h, high = py - 1.6f * h;
    d.beginPath();
    d.moveTo(px + h, low);
    d.lineTo(px + 1.5f * h, low);
    d.lineTo(px + 1.5f * h, high);
    d.lineTo(px - 1.5f * h, high);
    d.lineTo(px - 1.5f * h, low);
    d.lineTo(px - h, low);
    d.strokeColor(colour, g.lineWidth, kRoundStroke);
}

void paintOperators(DrawList& d, const FmAlgorithmLayout& layout, const FmAlgorithmGeometry& g,
                    const QVFmAlgorithm::Colours& colours) {
    const float b = g.box;
    TextDrawParams digits;
    digits.initWithFamily(processFontRegistry().defaultFont().familyId, 0.55f * b, colours.text,
                          kCentredDigit);
    for (int i = 0; i < 4; ++i) {
        const bool carrier = (layout.carrierMask >> i) & 1;
        const float x = g.centreX[i] - b / 2, y = g.centreY[i] - b / 2;
        d.beginPath();
        d.roundedRect(x, y, b, b, 0.18f * b);
        d.fillColor(carrier ? colours.carrier : colours.modulator, kPlainFill);
        d.beginPath();
        d.roundedRect(x, y, b, b, 0.18f * b);
        d.strokeColor(colours.text, g.lineWidth, kRoundStroke);
        const char digit[2] = {char('1' + i), 0};
        digits.colour = carrier ? colours.carrierText : colours.text;
        drawText(d, digits, g.centreX[i], g.centreY[i], jx::StringView(digit, 1));
    }
}
} // namespace

// Links count operators from 0 and the mask uses the same bits: 10 is binary 1010, so operators 2
// and 4 are carriers. Link pairs beyond linkCount are padding and are not drawn. Each link runs to
// a column further right, which the drawing of links relies on. Fractional rows centre an operator
// between two others.
const FmAlgorithmLayout kFmAlgorithms[8] = {
    {{0, 1, 2, 3}, {0, 0, 0, 0}, 3, {{0, 1}, {1, 2}, {2, 3}}, 8},
    {{0, 0, 1, 2}, {0, 1, 0.5f, 0.5f}, 3, {{0, 2}, {1, 2}, {2, 3}}, 8},
    {{1, 0, 1, 2}, {0, 1, 1, 0.5f}, 3, {{0, 3}, {1, 2}, {2, 3}}, 8},
    {{0, 1, 1, 2}, {0, 0, 1, 0.5f}, 3, {{0, 1}, {1, 3}, {2, 3}}, 8},
    {{0, 1, 0, 1}, {0, 0, 1, 1}, 2, {{0, 1}, {2, 3}, {0, 0}}, 10},
    {{0, 1, 1, 1}, {1, 0, 1, 2}, 3, {{0, 1}, {0, 2}, {0, 3}}, 14},
    {{0, 1, 1, 1}, {0, 0, 1, 2}, 1, {{0, 1}, {0, 0}, {0, 0}}, 14},
    {{0, 1, 2, 3}, {0, 0, 0, 0}, 0, {{0, 0}, {0, 0}, {0, 0}}, 15},
};

// Example: the first algorithm in 100 x 60 has 4 columns and 1.35 rows, so the cell is min(100 /
// 5, 60 / 1.5) = 20. Operator 1 is centred at (10, 26.5), the box is 11.2 wide, and the bus lies
// at y = 41.1 from x = 70 to 92.
FmAlgorithmGeometry fmAlgorithmGeometry(const FmAlgorithmLayout& l, float x, float y, float w, float h) {
    FmAlgorithmGeometry g;
    for (int i = 0; i < 4; ++i) {
        g.columns = std::max(g.columns, l.x[i] + 1);
        g.rows = std::max(g.rows, l.y[i] + 1);
    }
    // Room below the lowest row for the bus, which ends up 0.45 cell under the lowest box.
    g.rows += 0.35f;
    // The extra column leaves space for the arrow, which ends 0.6 cell past the last column. The
    // floor of 1.5 only affects layouts with a single row, whose count is 1.35.
    const float c = std::min(w / (g.columns + 1), h / std::max(g.rows, 1.5f));
    g.cell = c;
    g.originX = x + (w - c * (g.columns + 1)) / 2;
    g.originY = y + (h - c * g.rows) / 2;
    for (int i = 0; i < 4; ++i) {
        g.centreX[i] = g.originX + c * (l.x[i] + 0.5f);
        g.centreY[i] = g.originY + c * (l.y[i] + 0.5f);
    }
    g.box = 0.56f * c;
    g.lineWidth = std::max(1.0f, 0.04f * c);
    g.busY = g.originY + c * g.rows - 0.12f * c;
    g.busEndX = g.originX + c * (g.columns + 0.6f);
    // Starting from the right end lets the minimum find the leftmost carrier; an empty mask would
    // give a bus of zero length.
    g.busStartX = g.busEndX;
    for (int i = 0; i < 4; ++i)
        if ((l.carrierMask >> i) & 1) g.busStartX = std::min(g.busStartX, g.centreX[i]);
    return g;
}

QVFmAlgorithm::QVFmAlgorithm() {
    flags |= kIgnoreDirectInput;
}

QVID QVFmAlgorithm::getCssTypeId(QVID& out) {
    out = QVID("QVFmAlgorithm");
    return out;
}

jx::ImmutableString& QVFmAlgorithm::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVFmAlgorithm");
    return out;
}

void QVFmAlgorithm::setValue(int32_t value) {
    // Masking keeps algorithm_ a valid index into kFmAlgorithms for any input: 9 selects 1 and -1
    // selects 7.
    const int32_t next = value & 7;
    if (next == algorithm_) return;
    algorithm_ = next;
    invalidate();
}

void QVFmAlgorithm::setFeedback(bool on) {
    if (uint8_t(on) == feedback_) return;
    feedback_ = on;
    invalidate();
}

QVFmAlgorithm::Colours QVFmAlgorithm::colours(uint32_t t) const {
    Colours c;
    c.text = t;
    c.carrier = getStyleLengthById(QVID("--fm-carrier"), t);
    // The default keeps the low 24 bits of the text colour and replaces the high byte with 0x30.
    c.modulator = getStyleLengthById(QVID("--fm-modulator"), (t & 0xffffffu) | 0x30000000u);
    c.carrierText = getStyleLengthById(QVID("--fm-carrier-text"), t);
    return c;
}

void QVFmAlgorithm::paintAlgorithm(DrawList& d, const FmAlgorithmLayout& l, const jx::RectF& r,
                                   const Colours& colours, bool feedback) {
    if (r.width <= 0 || r.height <= 0) return;
    const FmAlgorithmGeometry g = fmAlgorithmGeometry(l, r.x, r.y, r.width, r.height);
    const float half = g.box / 2;
    for (int i = 0; i < l.linkCount; ++i) {
        const int s = l.links[i][0], t = l.links[i][1];
        // From the source's right edge to the destination's left edge, so the line does not cross
        // either box.
        line(d, g.centreX[s] + half, g.centreY[s], g.centreX[t] - half, g.centreY[t], colours.text,
             g.lineWidth);
    }
    // Each carrier drops a vertical line from its box to the bus; a mask of 15 gives four of them.
    for (int i = 0; i < 4; ++i)
        if ((l.carrierMask >> i) & 1)
            line(d, g.centreX[i], g.centreY[i] + half, g.centreX[i], g.busY, colours.text, g.lineWidth);
    paintOutput(d, g, colours.text);
    if (feedback) paintFeedback(d, g, colours.text);
    paintOperators(d, l, g, colours);
}

void QVFmAlgorithm::onPaint(DrawList& painter, PaintProps& props) {
    // The base class paints first so that the diagram lies on top of whatever it draws.
    QVWidget::onPaint(painter, props);
    const jx::Rect c = getContentRect();
    const jx::RectF r{float(c.x), float(c.y), float(c.width), float(c.height)};
    paintAlgorithm(painter, kFmAlgorithms[algorithm_], r, colours(props.textColor), feedback_ != 0);
}

} // namespace qv
