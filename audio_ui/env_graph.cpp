/*
 * Draws an envelope as an editable graph and reports edits through callbacks. geometry works out
 * the layout, time scale and corner points afresh from the current values, and both painting and
 * pointer handling start from it, so what is drawn and what can be grabbed agree. A press picks
 * one thing to drag, kept in draggedPoint, draggedCurve or zoomDragging; drags change its value,
 * and release ends it. Point and curve drags are bracketed by begin and end gesture calls, while a
 * zoom drag stays inside the widget. The curve functions serve the outline and its handles alike.
 */
#include "audio_ui/env_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio_ui/graph_input.h"
#include "base/c_numbers.h"
#include "render/draw_list.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr uint32_t kRoundStroke = 25, kConcaveFill = 5, kPlainFill = 0, kAntialiasedFill = 4;
constexpr int32_t kCurvePieces = 18;
constexpr int32_t kLabelCentreTop = 18, kLabelLeftTop = 17;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Below the minimum gives the minimum, else the smaller of value and maximum.
float clampTime(float v, float lo, float hi) {
    return v < lo ? lo : std::min(v, hi);
}

// Divides the top byte, the alpha, by four and keeps the colour: 0x80 becomes 0x20.
uint32_t quarterAlpha(uint32_t c) {
    return (((c >> 24) / 4) << 24) | (c & 0xffffffu);
}

// The right and bottom edges are outside, so rectangles that touch share no point.
bool inside(const jx::RectF& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

// Turns a curve setting of -1 to 1 into the exponent for envCurveShape. The clamp keeps atanh
// finite: a setting of 1 gives about 54.65. A setting of 0 is not quite straight, as p is then
// 0.01 and k about 0.097.
float envCurveK(float c) {
    const double p = std::clamp(double(c) + 0.01 * (1.0 - double(c) * c), -0.99996, 0.99996);
    double k = std::atanh(p) * 10.102;
    if (p > 0) k *= 1.0 - 0.04 * (1.0 - p * p);
    return float(k);
}

// Maps progress t to a share of the level change, with both ends exact. Positive k moves fast at
// first, negative k late: at t = 0.5, k = 2 gives about 0.73 and k = -2 about 0.27.
float envCurveShape(float t, float k) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Near k = 0 both formulas approach 0 / 0, so a straight line takes over.
    if (k > -0.0001f && k < 0.0001f) return t;
    if (k > 0) return float((1.0 - std::exp(-double(k) * t)) / (1.0 - std::exp(-double(k))));
    // The same curve multiplied through by exp(k), which keeps the exponents at or below zero for
    // negative k.
    return float((std::exp(double(k)) - std::exp((1.0 - t) * k)) / (std::exp(double(k)) - 1.0));
}

QVEnvGraph::QVEnvGraph() = default;

// Puts the widget's own values in the form the comparisons use, so cornerPoints and tracePath can
// serve both.
EnvShape QVEnvGraph::mainShape() const {
    return {attack, hold, decay, sustain, release, attackCurve, decayCurve, releaseCurve};
}

// Needs g.graph and g.pixelsPerMs to be set. Start and end levels come from the widget whichever
// shape is passed, so comparison curves share them.
jx::Vec2F QVEnvGraph::cornerPoints(const EnvGeometry& g, const EnvShape& s, jx::Vec2F p[6]) const {
    const float px = g.pixelsPerMs, bottom = g.graph.y + g.graph.height, h = g.graph.height;
    p[0] = {g.graph.x, bottom - h * clamp01(startLevel)};
    p[1] = {p[0].x + s.attack * px, g.graph.y};
    p[2] = {p[1].x + s.hold * px, g.graph.y};
    p[3] = {p[2].x + s.decay * px, g.graph.y + h * (1 - clamp01(s.sustain))};
    // Sustain takes no time on the graph; the doubled point lets release start at an even index,
    // as attack and decay do.
    p[4] = p[3];
    p[5] = {p[4].x + s.release * px, bottom - h * clamp01(endLevel)};
    return p[0];
}

EnvGeometry QVEnvGraph::geometry() const {
    EnvGeometry g;
    const jx::Rect c = getContentRect();
    g.content = {float(c.x), float(c.y), float(c.width), float(c.height)};
    const float label = scaledLength(*this, 10), nine = scaledLength(*this, 9), four = scaledLength(*this, 4);
    g.graph = {g.content.x + 6, g.content.y + 6, g.content.width - 12, g.content.height - label - 12};
    // With the lock on, the whole envelope fills the width. Unlocked, zoom shortens the visible
    // span: 1000 ms across 300 pixels is 0.3 pixels per ms, and at zoom 2 it is 0.6. The floors
    // prevent division by zero when all the times are 0.
    float total = std::max(0.001f, attack + hold + decay + release);
    if (!fitLock) total /= std::max(zoom, 0.001f);
    g.pixelsPerMs = std::max(1e-6f, g.graph.width / std::max(0.001f, total));
    // Comes after the graph rectangle and the time scale, which it reads.
    cornerPoints(g, mainShape(), g.p);
    const float side = std::trunc(nine);
    g.lock = {std::trunc(g.content.x + g.content.width - nine - four), std::trunc(g.content.y + four), side,
              side};
    const float stripY = g.lock.y + side + four;
    g.zoomStrip = {g.lock.x, stripY, side,
                   std::max(4.0f, g.content.y + g.content.height - label - stripY - 6)};
    return g;
}

// The index into candidates is the point number that gesture and dragPoint expect, so the order
// must match theirs. The nearest point within the radius wins, or the later one on a tie: with
// attack 0 and start level 1 the first two corners coincide and the start level is taken.
int32_t QVEnvGraph::pointAt(const EnvGeometry& g, float x, float y) const {
    const float r = scaledLength(*this, 11);
    const jx::Vec2F candidates[4] = {g.p[1], g.p[3], g.p[5], g.p[0]};
    float best = r * r;
    int32_t found = -1;
    for (int32_t i = 0; i < 4; ++i) {
        const float dx = x - candidates[i].x, dy = y - candidates[i].y;
        if (dx * dx + dy * dy <= best) best = dx * dx + dy * dy, found = i;
    }
    return found;
}

// The handle lies on the drawn curve halfway through the segment's time, so it moves up or down as
// the curve bends. segment must be 0 to 2, for attack, decay or release.
jx::Vec2F QVEnvGraph::curveHandle(const EnvGeometry& g, int32_t segment) const {
    static constexpr int32_t kFrom[3] = {0, 2, 4};
    const float curves[3] = {attackCurve, decayCurve, releaseCurve};
    const jx::Vec2F a = g.p[kFrom[segment]], b = g.p[kFrom[segment] + 1];
    return {(a.x + b.x) / 2, a.y + (b.y - a.y) * envCurveShape(0.5f, envCurveK(curves[segment]))};
}

// Returns the first handle within reach, not the nearest, so attack goes before decay and decay
// before release.
int32_t QVEnvGraph::curveHandleAt(const EnvGeometry& g, float x, float y) const {
    const float r = scaledLength(*this, 8);
    for (int32_t s = 0; s < 3; ++s) {
        const jx::Vec2F h = curveHandle(g, s);
        if ((x - h.x) * (x - h.x) + (y - h.y) * (y - h.y) <= r * r) return s;
    }
    return -1;
}

int32_t QVEnvGraph::hitTest(WidgetPoint p, bool touch) {
    if (QVWidget::hitTest(p, touch) == 0) return 0;
    const jx::Rect c = getContentRect();
    return p.x >= 0 && p.x < c.width && p.y >= 0 && p.y < c.height ? 2 : 0;
}

void QVEnvGraph::tellValue(int32_t index, float value) {
    if (valueCallback) valueCallback(index, value);
}

void QVEnvGraph::gesture(int32_t point, bool begin) {
    if (!gestureCallback) return;
    // Lists the values each point changes, with -1 for no second one. It must agree with
    // dragPoint, or a value would be reported outside its begin and end calls.
    static constexpr int32_t kIndices[4][2] = {
        {kAttack, -1}, {kDecay, kSustain}, {kRelease, kEndLevel}, {kStartLevel, -1}};
    for (int32_t index : kIndices[point])
        if (index >= 0) gestureCallback(index, begin);
}

bool QVEnvGraph::openMenu(const WidgetEvent& e) {
    // The items are made at the first opening and then reused, so menuToggleText must be set
    // before that.
    if (menuItems_.childCount(menuItems_.rootIndex()) == 0) {
        auto* grid = new MenuItem(jx::ImmutableString("Tempo Grid"), QVID("env-grid"), 0);
        grid->setCheckKind(ItemCheckKind::Checkmark);
        menuItems_.appendItem(grid);
        if (!menuToggleText.sv().empty()) {
            auto* toggle = new MenuItem(menuToggleText, QVID("env-menu-toggle"), 0);
            toggle->setCheckKind(ItemCheckKind::Checkmark);
            menuItems_.appendItem(toggle);
        }
    }
    // tempoGrid and the queried state can change between openings, so the check marks are set each
    // time.
    for (int32_t i = 0; i < menuItems_.childCount(menuItems_.rootIndex()); ++i) {
        MenuItem* item = menuItems_.itemOf(menuItems_.childAt(i, menuItems_.rootIndex()));
        if (!item) continue;
        if (item->id == QVID("env-grid")) item->setChecked(tempoGrid);
        if (item->id == QVID("env-menu-toggle")) item->setChecked(menuToggleQuery && menuToggleQuery());
    }
    openGraphMenu(e.target, &menuItems_, {e.x, e.y});
    return true;
}

// The order of the tests is the order of priority where targets overlap: points, curve handles,
// lock, then the zoom strip, which responds while the lock is off. Returning false leaves no drag
// started.
bool QVEnvGraph::onPress(const WidgetEvent& e) {
    const EnvGeometry g = geometry();
    const float x = float(e.x), y = float(e.y);
    draggedPoint = pointAt(g, x, y);
    if (draggedPoint >= 0) {
        gesture(draggedPoint, true);
        return true;
    }
    draggedCurve = curveHandleAt(g, x, y);
    if (draggedCurve >= 0) {
        const float curves[3] = {attackCurve, decayCurve, releaseCurve};
        // Later moves are measured from this start, so after running past a limit the value
        // returns at the same pointer position.
        curveDragStartY = y;
        curveDragStartValue = curves[draggedCurve];
        if (curveGestureCallback) curveGestureCallback(draggedCurve, true);
        return true;
    }
    if (inside(g.lock, x, y)) {
        fitLock = !fitLock;
        // Unlocking later therefore starts from the fitted view.
        if (fitLock) zoom = 1.0f;
        invalidate();
        return true;
    }
    if (!fitLock && inside(g.zoomStrip, x, y)) {
        zoomDragging = true;
        zoomAtDragStart = zoom;
        zoomDragStartY = y;
        return true;
    }
    return false;
}

// Times are measured from the corner where the segment begins, so the decay point ignores attack
// and hold. At 0.3 pixels per ms, 60 pixels right of the start make an attack of 200 ms, before
// its limits apply.
void QVEnvGraph::dragPoint(const EnvGeometry& g, float x, float y) {
    const float px = g.pixelsPerMs;
    // The top of the graph is level 1 and the bottom 0; pointers beyond either are held there.
    const float level = clamp01(1 - (y - g.graph.y) / std::max(1.0f, g.graph.height));
    switch (draggedPoint) {
    case 0:
        attack = clampTime((x - g.p[0].x) / px, attackMin, attackMax);
        tellValue(kAttack, attack);
        break;
    case 1:
        decay = clampTime((x - g.p[2].x) / px, decayMin, decayMax);
        sustain = level;
        tellValue(kDecay, decay);
        tellValue(kSustain, sustain);
        break;
    case 2:
        release = clampTime((x - g.p[4].x) / px, releaseMin, releaseMax);
        endLevel = level;
        tellValue(kRelease, release);
        tellValue(kEndLevel, endLevel);
        break;
    case 3:
        startLevel = level;
        tellValue(kStartLevel, startLevel);
        break;
    default:
        break;
    }
}

void QVEnvGraph::onDrag(const WidgetEvent& e) {
    const EnvGeometry g = geometry();
    const float x = float(e.x), y = float(e.y);
    if (zoomDragging) {
        // Zoom is exponential: dragging up by the full graph height multiplies it by 8, by half
        // the height about 2.8.
        const float steps = (zoomDragStartY - y) / std::max(1.0f, g.graph.height);
        zoom = std::clamp(zoomAtDragStart * std::pow(8.0f, steps), 1.0f, 200.0f);
    } else if (draggedPoint >= 0) {
        dragPoint(g, x, y);
    } else {
        static constexpr int32_t kFrom[3] = {0, 2, 4};
        const jx::Vec2F a = g.p[kFrom[draggedCurve]], b = g.p[kFrom[draggedCurve] + 1];
        // The sign makes the handle follow the pointer on rising and falling segments. On a rising
        // attack in a graph 200 pixels high, 50 pixels up add 1.6 x 50 / 200 = 0.4 to the curve;
        // on a falling decay they subtract 0.4.
        const float d = b.y < a.y ? 1.0f : -1.0f;
        const float value = std::clamp(curveDragStartValue +
                                           1.6f * (curveDragStartY - y) * d / std::max(1.0f, g.graph.height),
                                       -1.0f, 1.0f);
        float* curves[3] = {&attackCurve, &decayCurve, &releaseCurve};
        *curves[draggedCurve] = value;
        if (curveCallback) curveCallback(draggedCurve, value);
    }
    invalidate();
}

bool QVEnvGraph::onEvent(WidgetEvent& e) {
    uint32_t command = 0;
    if (e.type == kEventContextMenu && e.target == this) return openMenu(e);
    if (isPopupMenuClick(e, command)) {
        if (command == QVID("env-grid").value) {
            tempoGrid = !tempoGrid;
            invalidate();
            return true;
        }
        if (command == QVID("env-menu-toggle").value && menuToggleAction) {
            menuToggleAction();
            return true;
        }
        return false;
    }
    if (isGraphPress(*this, e)) return onPress(e);
    if (isGraphDrag(*this, e)) {
        // A drag whose press took hold of nothing is left to others; onDrag relies on this, as its
        // last branch uses draggedCurve as an index.
        if (!zoomDragging && draggedPoint < 0 && draggedCurve < 0) return false;
        onDrag(e);
        return true;
    }
    if (isGraphRelease(e)) {
        if (zoomDragging) {
            zoomDragging = false;
        } else if (draggedPoint >= 0) {
            gesture(draggedPoint, false);
            draggedPoint = -1;
        } else if (draggedCurve >= 0) {
            const int32_t segment = draggedCurve;
            // Cleared before the callback, so code that it runs finds the curve drag already over.
            draggedCurve = -1;
            if (curveGestureCallback) curveGestureCallback(segment, false);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// A positive beat length gives a count of beats, otherwise milliseconds or seconds: 250 gives "250
// ms", 1500 gives "1.5 s", and 250 with a beat of 500 gives "0.5".
int32_t formatEnvGridLabel(float t, float beat, char (&out)[24]) {
    int n;
    if (beat > 0)
        n = jx::snprintfC(out, sizeof out, "%g", double(t / beat));
    else if (t < 1000)
        n = jx::snprintfC(out, sizeof out, "%g ms", double(t));
    else
        n = jx::snprintfC(out, sizeof out, "%g s", double(t / 1000));
    // snprintf may return a negative value on error, or the full length of a text it had to cut;
    // the result must not exceed the 23 characters stored.
    return std::clamp(n, 0, int32_t(sizeof out) - 1);
}

float QVEnvGraph::gridStep(float span, float& beat) const {
    beat = 0;
    if (!tempoGrid) {
        // Aims at about five divisions, with steps of 1, 2, 5 or 10 times a power of ten: a span
        // of 1000 ms gives u = 200, m = 100 and n = 2, so the step is 200 ms.
        const double u = span / 5.0, m = std::pow(10.0, std::floor(std::log10(std::max(u, 0.001))));
        const double n = u / m, factor = n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10;
        return float(std::max(0.001, factor * m));
    }
    beat = 60000.0f / std::max(tempo, 1.0f);
    // At tempo 120 a beat lasts 500 ms; a span of 4000 ms gives n = 1.6, and the first factor that
    // reaches it is 2, so lines stand 1000 ms apart. Past 16 the factor stays 32.
    const double n = span / beat / 5.0;
    double factor = 32;
    for (double f : {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0, 16.0})
        if (f >= n) {
            factor = f;
            break;
        }
    return float(std::max(0.001, factor * beat));
}

void QVEnvGraph::paintGrid(DrawList& d, const EnvGeometry& g) {
    const float span = g.visibleSpan();
    float beat = 0;
    const float step = gridStep(span, beat);
    Font* font = getFont();
    TextDrawParams text;
    if (font) text.initWithFont(font, kLabelCentreTop); // the record keeps the reference
    text.colour = textColour;
    text.flags = kLabelCentreTop;
    const float labelY = g.graph.y + g.graph.height + scaledLength(*this, 1), gap = scaledLength(*this, 4);
    // Far enough left that the first label has nothing to collide with.
    float previousRight = -1e9f;
    for (float t = step; t < span; t += step) {
        const float x = g.graph.x + t * g.pixelsPerMs;
        d.beginPath();
        d.rect(x, g.graph.y, 1, g.graph.height);
        d.fillColor(gridColour, kAntialiasedFill);
        if (!font) continue;
        char label[24];
        const jx::StringView view(label, size_t(formatEnvGridLabel(t, beat, label)));
        const float width = measureText(text, view);
        // A label that would touch the previous one is left out, though its line has been drawn.
        if (x - width / 2 < previousRight + gap) continue;
        drawText(d, text, x, labelY, view);
        previousRight = x + width / 2;
    }
    if (font && tempoGrid) {
        text.flags = kLabelLeftTop;
        drawText(d, text, g.graph.x + 1, labelY, jx::StringView("beats", 5));
    }
}

// Builds the outline and leaves it to the caller to fill or stroke. Each curve omits its start,
// which is already on the path, and its last piece has t = 1, so it ends exactly on the corner.
void QVEnvGraph::tracePath(DrawList& d, const jx::Vec2F p[6], const EnvShape& s) const {
    auto curve = [&](jx::Vec2F a, jx::Vec2F b, float c) {
        const float k = envCurveK(c);
        for (int32_t i = 1; i <= kCurvePieces; ++i) {
            const float t = float(i) / kCurvePieces;
            d.lineTo(a.x + t * (b.x - a.x), a.y + envCurveShape(t, k) * (b.y - a.y));
        }
    };
    d.beginPath();
    d.moveTo(p[0].x, p[0].y);
    curve(p[0], p[1], s.attackCurve);
    d.lineTo(p[2].x, p[2].y);
    curve(p[2], p[3], s.decayCurve);
    d.lineTo(p[4].x, p[4].y);
    curve(p[4], p[5], s.releaseCurve);
}

void QVEnvGraph::paintHandles(DrawList& d, const EnvGeometry& g) {
    for (int32_t i : {1, 3, 5}) {
        d.beginPath();
        d.circle(g.p[i].x, g.p[i].y, scaledLength(*this, 3.4f));
        d.fillColor(handleColour, kPlainFill);
    }
    for (int32_t s = 0; s < 3; ++s) {
        const jx::Vec2F h = curveHandle(g, s);
        d.beginPath();
        d.circle(h.x, h.y, scaledLength(*this, 2.9f));
        d.strokeColor(handleColour, scaledLength(*this, 1.3f), kRoundStroke);
    }
}

void QVEnvGraph::paintMarkers(DrawList& d, const EnvGeometry& g) {
    // Keeps a count set from outside within the marker array.
    const int32_t n = std::clamp(markerCount, 0, kMaxMarkers);
    for (int32_t i = 0; i < n; ++i) {
        const EnvMarker& m = markers[i];
        const int32_t s = std::clamp(m.segment, 0, 3);
        // The corner pairs for attack, decay, sustain and release; hold has none. The sustain pair
        // shares one x, so position has no effect there. The height comes from the marker's own
        // level, not from the curve.
        static constexpr int32_t kEnds[4][2] = {{0, 1}, {2, 3}, {3, 4}, {4, 5}};
        const float xa = g.p[kEnds[s][0]].x, xb = g.p[kEnds[s][1]].x;
        const float x = xa + (xb - xa) * clamp01(m.position);
        const float y = g.graph.y + g.graph.height * (1 - clamp01(m.level));
        d.beginPath();
        d.circle(x, y, scaledLength(*this, 5.2f));
        d.fillColor(quarterAlpha(markerColour), kPlainFill);
        d.beginPath();
        d.circle(x, y, scaledLength(*this, 2.6f));
        d.fillColor(markerColour, kPlainFill);
    }
}

void QVEnvGraph::paintLock(DrawList& d, const EnvGeometry& g) {
    const float s = g.lock.width, stroke = scaledLength(*this, 1.1f);
    const float cx = g.lock.x + s / 2, w = 0.78f * s, h = 0.52f * s, top = g.lock.y + s - 0.52f * s;
    d.beginPath();
    // Eight chords from pi to two pi; as y grows downwards, this is the upper half of a circle and
    // forms the shackle.
    for (int32_t k = 0; k <= 8; ++k) {
        const double a = (1.0 + k / 8.0) * 3.14159265358979;
        const float x = cx + float(0.34 * w * std::cos(a)), y = top + float(0.34 * w * std::sin(a));
        if (k == 0)
            d.moveTo(x, y);
        else
            d.lineTo(x, y);
    }
    d.strokeColor(textColour, stroke, kRoundStroke);
    d.beginPath();
    d.roundedRect(cx - w / 2, top, w, h, scaledLength(*this, 1.3f));
    if (fitLock)
        d.fillColor(textColour, kPlainFill);
    else
        d.strokeColor(textColour, stroke, kRoundStroke);
    // The arrows appear while the lock is off, which is when onPress accepts the strip.
    if (fitLock) return;
    const jx::RectF& r = g.zoomStrip;
    const float zx = r.x + r.width / 2, a = 0.28f * r.width;
    const float y1 = r.y + 0.16f * r.height, y2 = r.y + 0.84f * r.height;
    d.beginPath();
    d.moveTo(zx - a, y1 + a);
    d.lineTo(zx, y1);
    d.lineTo(zx + a, y1 + a);
    d.moveTo(zx - a, y2 - a);
    d.lineTo(zx, y2);
    d.lineTo(zx + a, y2 - a);
    d.strokeColor(textColour, stroke, kRoundStroke);
}

void QVEnvGraph::onPaint(DrawList& d, PaintProps&) {
    const EnvGeometry g = geometry();
    if (g.graph.width <= 4 || g.graph.height <= 4) return;
    paintGrid(d, g);
    // Cuts off what a zoomed curve runs past the sides, but uses the full content height so that
    // handles on the top or bottom edge stay whole. The grid comes before the clip and the lock
    // after it, so neither is cut.
    d.pushClipRoundedRect(g.graph.x, g.content.y, g.graph.width, g.content.height, 0, 0, 0, 0);
    const int32_t ghosts = std::clamp(comparisonCount, 0, kMaxComparisons);
    // Comparisons are painted first and so lie beneath the main curve.
    for (int32_t i = 0; i < ghosts; ++i) {
        jx::Vec2F p[6];
        cornerPoints(g, comparisons[i], p);
        tracePath(d, p, comparisons[i]);
        d.strokeColor(ghostColour, scaledLength(*this, lineWidth * 0.7f), kRoundStroke);
    }
    tracePath(d, g.p, mainShape());
    d.fillColor(fillColour, kConcaveFill);
    tracePath(d, g.p, mainShape());
    d.strokeColor(strokeColour, scaledLength(*this, lineWidth), kRoundStroke);
    paintHandles(d, g);
    paintMarkers(d, g);
    d.popClipRoundedRect();
    paintLock(d, g);
}

} // namespace qv
