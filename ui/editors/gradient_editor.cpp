// The gradient strip: geometry, pointer and key input, painting.
#include "ui/editors/gradient_editor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/draw_list.h"
#include "ui/editors/color_picker.h"

namespace qv {

namespace {

// Key code that onEvent treats like Delete.
constexpr int32_t kBackspaceKey = 14;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

void raiseMaxima(PreferredSize& out) {
    out.maxWidth = std::max(out.maxWidth, kUnlimitedSize);
    out.maxHeight = std::max(out.maxHeight, kUnlimitedSize);
}

} // namespace

// Each band runs from the colour at its left edge to the colour at its right edge, so looked-up
// colours are exact at the band edges and approximated in between.
void paintGradientStrip(DrawList& p, const jx::Rect& r, const GradientStops& stops, float scale) {
    paintCheckerboard(p, r, 5.0f * scale);
    // One band for every two pixels, within limits: a width of 100 gives 50 bands of 2 pixels, a
    // width of 400 gives 128 bands of 3.125.
    const int32_t n = std::clamp(r.width / 2, 32, 128);
    const float band = float(r.width) / float(n);
    uint32_t left = stops.colorAt(0.0f).packed();
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t right = stops.colorAt(float(j + 1) / float(n)).packed();
        // The extra pixel of width runs under the next band, so fractional band edges leave no
        // seams.
        p.fillRectCornerColors(float(r.x) + float(j) * band, float(r.y), band + 1.0f, float(r.height), left,
                               right, right, left);
        // The next band starts on the colour this one ended with, which keeps the strip continuous
        // and saves a second lookup.
        left = right;
    }
}

// ---- editor -----------------------------------------------------------------------------------

QVGradientEditor::QVGradientEditor() {
    gradient = defaultGradient();
    // onEvent asks for focus on mouse down, so that the delete keys can reach this widget
    // afterwards.
    flags |= kFocusable;
}

QVID QVGradientEditor::getCssTypeId(QVID& out) {
    out = QVID("QVGradientEditor");
    return out;
}

jx::ImmutableString& QVGradientEditor::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVGradientEditor");
    return out;
}

void QVGradientEditor::notifyChanged() {
    invalidate();
    WidgetEvent changed(kEventChanged);
    // Listeners tell a step within a drag (1) from a finished change (0) by this byte, so
    // inProgress has to be set before the call.
    changed.repeat = inProgress;
    invokeEvent(this, changed);
}

int32_t QVGradientEditor::insertStopAt(float position) {
    inProgress = 0;
    // Stops are kept sorted, so the list decides the index. The new stop becomes the selection,
    // and the index is returned for callers that go on to change it.
    selected = gradient.stops.insertStopAt(position);
    notifyChanged();
    return selected;
}

void QVGradientEditor::deleteSelectedStop() {
    // Refuses to go below two stops, the fewest that form a segment.
    if (gradient.stops.count() <= 2 || !hasSelection()) return;
    inProgress = 0;
    gradient.stops.removeStop(selected);
    // The stop after the removed one moves into its index and becomes selected. Removing index 3
    // of 4 selects 2, the new last stop.
    selected = std::min(selected, int32_t(gradient.stops.count()) - 1);
    notifyChanged();
}

void QVGradientEditor::reverseStops() {
    inProgress = 0;
    gradient.stops.reverse();
    const int32_t n = int32_t(gradient.stops.count());
    // Keeps the same stop selected at its mirrored index: of four stops, index 1 becomes 2.
    selected = n > 0 ? std::clamp(n - 1 - selected, 0, n - 1) : 0;
    notifyChanged();
}

void QVGradientEditor::setGradient(const Gradient& g) {
    inProgress = 0;
    gradient = g;
    const int32_t n = int32_t(gradient.stops.count());
    // The selection keeps its index where the new gradient has one, else moves to the last stop.
    // With no stops it is 0 and hasSelection() is false.
    selected = n > 0 ? std::clamp(selected, 0, n - 1) : 0;
    notifyChanged();
}

void QVGradientEditor::setStopColor(int32_t index, jx::Color colour) {
    // A change through a setter counts as finished, so the flag is cleared first. No Changed goes
    // out if the index is out of range or the colour stays the same.
    inProgress = 0;
    if (gradient.stops.setStopColor(index, colour)) notifyChanged();
}

void QVGradientEditor::setStopMidpoint(int32_t index, float midpoint) {
    inProgress = 0;
    if (gradient.stops.setStopMidpoint(index, midpoint)) notifyChanged();
}

void QVGradientEditor::setStopPosition(int32_t index, float position) {
    inProgress = 0;
    // The stop list limits the position to the neighbours' range, so the index still names the
    // same stop afterwards.
    if (gradient.stops.setStopPosition(index, position)) notifyChanged();
}

void QVGradientEditor::setType(GradientType type) {
    inProgress = 0;
    if (gradient.type == type) return;
    gradient.type = type;
    notifyChanged();
}

int32_t QVGradientEditor::stopX(float position) const {
    const jx::Rect r = getContentRect();
    // Rounds to the nearest pixel: position 0.25 in a strip 200 wide starting at 10 gives 60.
    // Painting and hit tests share this, so handles are hit where they are drawn.
    return r.x + int32_t(std::lround(double(r.width) * double(position)));
}

float QVGradientEditor::positionFromX(int32_t px) const {
    const jx::Rect r = getContentRect();
    // An empty strip would divide by zero. Pixels outside the strip clamp to its ends, so a drag
    // may leave the widget.
    if (r.width <= 0) return 0.0f;
    return std::clamp(float(px - r.x) / float(r.width), 0.0f, 1.0f);
}

int32_t QVGradientEditor::hitStop(WidgetPoint p) const {
    const jx::Rect r = getContentRect();
    const float cy = float(r.y) + float(r.height) / 2.0f;
    int32_t best = -1;
    float bestDistance = 0;
    for (uint32_t i = 0; i < gradient.stops.count(); ++i) {
        // The drawn radius plus 3 units of slack, so the selected handle reaches 11 and the others
        // 9 at scale 1. The first part must match onPaint.
        const float radius = (int32_t(i) == selected ? 8.0f : 6.0f) * scale + 3.0f * scale;
        const float d = std::hypot(float(p.x - stopX(gradient.stops[i].position)), float(p.y) - cy);
        // The nearest handle within reach wins; at equal distance the lower index stays.
        if (d > radius || (best >= 0 && d >= bestDistance)) continue;
        best = int32_t(i);
        bestDistance = d;
    }
    return best;
}

// Returns the index of the stop that starts the segment, which is also the stop that stores the
// midpoint, or -1. Where ticks overlap, the first segment wins.
int32_t QVGradientEditor::hitMidpoint(WidgetPoint p) const {
    const uint32_t n = gradient.stops.count();
    if (n < 2) return -1;
    const jx::Rect r = getContentRect();
    const float cy = float(r.y) + float(r.height) / 2.0f;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const GradientStop& a = gradient.stops[i];
        // Stops at 0.2 and 0.6 with midpoint 0.25 put the tick at 0.3.
        const float at = a.position + (gradient.stops[i + 1].position - a.position) * a.midpoint;
        if (std::fabs(float(p.x - stopX(at))) <= 4.0f * scale && std::fabs(float(p.y) - cy) <= 10.0f * scale)
            return int32_t(i);
    }
    return -1;
}

void QVGradientEditor::dragTo(int32_t px) {
    if (dragKind == 1) {
        // The stop cannot pass its neighbours, so dragIndex stays right for the whole drag. Moves
        // that change nothing send nothing.
        if (gradient.stops.setStopPosition(dragIndex, positionFromX(px))) notifyChanged();
        return;
    }
    // The stops may change while a drag runs, so the segment is checked again before both of its
    // ends are read.
    if (dragKind != 2 || dragIndex < 0 || uint32_t(dragIndex) + 1 >= gradient.stops.count()) return;
    const int32_t sx0 = stopX(gradient.stops[uint32_t(dragIndex)].position);
    const int32_t sx1 = stopX(gradient.stops[uint32_t(dragIndex) + 1].position);
    // The pointer's share of the segment: with ends at 100 and 300, pixel 150 gives 0.25. Ends on
    // the same pixel give 0.5 instead of a division by zero.
    const float t = sx0 < sx1 ? float(px - sx0) / float(sx1 - sx0) : 0.5f;
    if (gradient.stops.setStopMidpoint(dragIndex, t)) notifyChanged();
}

bool QVGradientEditor::onDelete() {
    // With two stops or fewer the key is reported as not handled.
    if (gradient.stops.count() < 3 || selected < 0) return false;
    if (!hasSelection()) return true;
    gradient.stops.removeStop(selected);
    selected = std::min(selected, int32_t(gradient.stops.count()) - 1);
    inProgress = 0;
    notifyChanged();
    return true;
}

bool QVGradientEditor::onEvent(WidgetEvent& e) {
    if (e.type == kEventKeyDown && (e.key == key::kDel || e.key == kBackspaceKey)) return onDelete();
    // Moves count as dragging only while this widget holds the capture.
    if (e.type == kEventMouseMove && getCapturedWidget() == this) {
        dragTo(e.x);
        return true;
    }
    if (e.type != kEventMouseDown) return QVWidget::onEvent(e);
    setFocusedWidget(this, 0);
    const WidgetPoint p{e.x, e.y};
    // Handles are tested before ticks, so a stop wins where the two overlap.
    if (const int32_t stop = hitStop(p); stop >= 0) {
        selected = stop;
        dragKind = 1;
        dragIndex = stop;
        inProgress = 1;
        notifyChanged();
    } else if (const int32_t segment = hitMidpoint(p); segment >= 0) {
        dragKind = 2;
        dragIndex = segment;
        // No Changed yet, as neither the selection nor the gradient has changed; dragTo sends it
        // once the midpoint moves.
        inProgress = 1;
    } else if (e.count % 2 == 0) {
        // Reached only away from handles and ticks. An even click count inserts a stop, so counts
        // 2 and 4 insert while 1 and 3 do not.
        dragKind = 0;
        insertStopAt(positionFromX(e.x));
    } else {
        dragKind = 0;
    }
    return true;
}

void QVGradientEditor::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    // Losing the capture ends the drag. Without a drag in progress there is nothing to close.
    if (captured || !inProgress) return;
    inProgress = 0;
    dragKind = 0;
    // Sent directly and not through notifyChanged(), since the last step has already repainted.
    WidgetEvent changed(kEventChanged);
    changed.repeat = 0;
    invokeEvent(this, changed);
}

void QVGradientEditor::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculateContentPreferredSize(out, available);
    // The scaled defaults are lower bounds, so a larger size from the base class is kept.
    out.prefWidth = std::max(out.prefWidth, getDpi().scaleLength(240));
    out.prefHeight = std::max(out.prefHeight, getDpi().scaleLength(48));
    raiseMaxima(out);
}

void QVGradientEditor::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width <= 0 || r.height <= 0) return;
    // Painted from back to front: strip, centre line, midpoint ticks, then handles, so that the
    // handles stay visible on top.
    paintGradientStrip(p, r, gradient.stops, scale);
    const float cy = float(r.y) + float(r.height) / 2.0f;
    p.beginPath();
    p.moveTo(float(r.x), cy);
    p.lineTo(float(r.x + r.width), cy);
    p.strokeColor(0xA0FFFFFFu, scale, 0);
    const uint32_t n = gradient.stops.count();
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const GradientStop& a = gradient.stops[i];
        const float x = float(stopX(a.position + (gradient.stops[i + 1].position - a.position) * a.midpoint));
        p.beginPath();
        p.moveTo(x, cy - 5.0f * scale);
        p.lineTo(x, cy + 5.0f * scale);
        p.strokeColor(0xC8000000u, 1.5f * scale, 0);
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float x = float(stopX(gradient.stops[i].position));
        const float radius = (int32_t(i) == selected ? 8.0f : 6.0f) * scale;
        jx::Color opaque = gradient.stops[i].colour;
        // The handle shows the stop's colour without its alpha; a fully transparent stop would
        // otherwise have an empty handle.
        opaque.a = 255;
        p.beginPath();
        p.circle(x, cy, radius);
        p.fillColor(opaque.packed(), 0);
        p.beginPath();
        // The black ring is wider and lies further out, and the white ring then covers its inner
        // part, so the handle stands out on light and dark colours.
        p.circle(x, cy, radius + 0.75f * scale);
        p.strokeColor(kBlack, 2.25f * scale, 0);
        p.beginPath();
        p.circle(x, cy, radius);
        p.strokeColor(kWhite, 1.5f * scale, 0);
    }
}

// ---- swatch -----------------------------------------------------------------------------------

QVID QVGradientSwatch::getCssTypeId(QVID& out) {
    out = QVID("QVGradientSwatch");
    return out;
}

jx::ImmutableString& QVGradientSwatch::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVGradientSwatch");
    return out;
}

void QVGradientSwatch::setGradient(const Gradient& g) {
    // An equal gradient costs no repaint. Unlike the editor, the swatch sends no Changed.
    if (g == gradient) return;
    gradient = g;
    invalidate();
}

void QVGradientSwatch::onPaint(DrawList& p, PaintProps& props) {
    QVWidget::onPaint(p, props);
    const jx::Rect r = getContentRect();
    if (r.width > 0 && r.height > 0) paintGradientStrip(p, r, gradient.stops, scale);
}

void QVGradientSwatch::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculateContentPreferredSize(out, available);
    const DpiScale dpi = getDpi();
    // These replace the base class's minimum and preferred sizes; the maxima stay as the base left
    // them.
    out.minWidth = dpi.scaleLength(60);
    out.prefWidth = dpi.scaleLength(120);
    out.minHeight = dpi.scaleLength(14);
    out.prefHeight = dpi.scaleLength(16);
}

} // namespace qv
